#ifndef TEST_ENGINES_TOUCHE_DATA_WRITER_H
#define TEST_ENGINES_TOUCHE_DATA_WRITER_H

// Writers of the Touche file formats, a struct in and bytes out:
//
//   ToucheData data;                       // "touche.dat"
//   data.resources[{kResBackdrop, 0}] = imageBytes(image);
//   data.texts = { "", "Hello" };          // global text n is texts[n]
//   std::vector<byte> file = dataFileBytes(data);
//
// and the little game that the engine's tests, benchmarks and fuzz
// harnesses play (fixtureGame()), described in game_fixture.cpp.

#include "common/types.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ToucheFixture {

typedef std::vector<byte> Bytes;

// An 8-bit image, row by row.
struct Image {
	int width = 0, height = 0;
	Bytes pixels;
};

// 16-bit width and height, then each line run-length coded.
Bytes imageBytes(const Image &image);

// Room header: the backdrop's number and 256 palette entries of 3 bytes.
Bytes roomBytes(int backdropNum, const Bytes &palette768);

// A block of texts: 32-bit offsets from the block's start, then the
// zero-ended strings.
Bytes textBlockBytes(const std::vector<std::string> &texts);

struct ToucheData {
	int backdropWidth = 640, backdropHeight = 400;
	std::vector<std::string> texts;
	// (type, number) -> resource bytes.
	std::map<std::pair<int, int>, Bytes> resources;
};

Bytes dataFileBytes(const ToucheData &data);

// One episode program.
struct Program {
	struct Point { int x, y, z; };
	struct Walk { int point1, point2, clipRect, mask1, mask2; };
	struct Rect { int x, y, w, h; };
	struct Area { Rect r; int sourceX, sourceY, id, state, frameCount, frameIndex; };
	struct Background { Rect r; int sourceX, sourceY, type, offset, parallaxMul, parallaxDiv; };
	struct HitBox { int item, talkNum, state, labelNum, defaultLabelNum; int actions[8]; Rect rects[2]; };
	struct ActionScript { int objectNum, action, targetNum, offset; };
	struct Conversation { int num, offset, msg; };
	struct KeyCharScript { int keyCharNum, offset; };

	std::vector<std::string> texts;
	std::vector<Rect> clipRects;  // the end record is added
	std::vector<Point> points;    // the end record is added
	std::vector<Walk> walks;
	std::vector<Area> areas;
	std::vector<Background> backgrounds;
	std::vector<HitBox> hitBoxes;
	std::vector<ActionScript> actionScripts;
	std::vector<Conversation> conversations;
	std::vector<KeyCharScript> keyCharScripts;
	Bytes code;
};

Bytes programBytes(const Program &program);

// Byte code, with labels for jumps and entry points.
class Script {
public:
	Script &op(int opcode) { _code.push_back((byte)opcode); return *this; }
	Script &w(int v) { _code.push_back(v & 0xFF); _code.push_back((v >> 8) & 0xFF); return *this; }
	Script &op(int opcode, std::initializer_list<int> words) {
		op(opcode);
		for (int v : words)
			w(v);
		return *this;
	}
	int here() const { return (int)_code.size(); }
	// A jump whose target is set later by land().
	Script &jump(int opcode, int &operandAt) {
		op(opcode);
		operandAt = here();
		return w(0);
	}
	Script &land(int operandAt) {
		_code[operandAt] = here() & 0xFF;
		_code[operandAt + 1] = (here() >> 8) & 0xFF;
		return *this;
	}
	const Bytes &code() const { return _code; }

private:
	Bytes _code;
};

// Opcode numbers.
enum {
	kOpNop = 0, kOpJnz = 1, kOpJz = 2, kOpJmp = 3, kOpPush = 6, kOpAdd = 8, kOpSub = 9, kOpDiv = 11,
	kOpMod = 12, kOpTestGreater = 16, kOpTestLower = 18, kOpFetchWord = 19, kOpEndConversation = 27, kOpStopScript = 28,
	kOpGetFlag = 29, kOpSetFlag = 30, kOpLoadRoom = 52, kOpStartTalk = 54, kOpSetKeyCharBox = 55,
	kOpInitKeyCharScript = 56, kOpLoadSprite = 57, kOpLoadSequence = 58, kOpSetKeyCharFrame = 59,
	kOpAddChoice = 62, kOpSetConversationNum = 67, kOpEnableInput = 69, kOpDisableInput = 70,
	kOpAddItem = 83, kOpSetInventoryItem = 65, kOpStartMusic = 112, kOpSleep = 114, kOpSetKeyCharDelay = 116,
	kOpTrue = 4, kOpFalse = 5, kOpTestFalse = 7, kOpMul = 10, kOpAnd = 13, kOpOr = 14, kOpNot = 15,
	kOpTestEquals = 17, kOpTestGreaterOrEquals = 24, kOpTestLowerOrEquals = 25, kOpTestNotEquals = 26,
	kOpFetchByte = 35, kOpStartSound = 47, kOpUpdateRoom = 53, kOpGetCurrentKeyChar = 73, kOpFadePalette = 86,
	kOpUpdateRoomAreas = 80, kOpLockHitBox = 117, kOpRemoveItem = 118, kOpAddRoomArea = 120,
	kOpStartPaletteFadeIn = 132, kOpStartPaletteFadeOut = 133, kOpSetRoomAreaState = 134
};

// A sequence resource: one character's animations. Every animation has the
// same steps in its four directions: frame f of the sprite sheet, moving by
// (dx, dy, dz) a cycle.
struct Sequence {
	struct Step { int frame, dx, dy, dz, delay; };
	std::vector<std::vector<Step>> animations;
	int frameWidth = 20, frameHeight = 40;
};

Bytes sequenceBytes(const Sequence &sequence);

// A sprite sheet of frames of w x h in colours 1..63, with the row and
// column of 64s that mark the frame size for trimming.
Image spriteSheet(int frames, int w, int h, int colourBase);

// A Standard MIDI File (type 0): one note on channel 0 after a channel
// volume of 100, then the end of the track after ticks.
Bytes smfSong(int ticks);

// A VOC file of a square wave of n samples at 10989 Hz (time constant 165).
Bytes vocSound(int samples, int amplitude);

// A plain speech file: 8-byte entries (offset, size) by segment, then the
// segments' data.
Bytes speechFileBytes(const std::vector<Bytes> &segments);

// A compressed speech file ("TOUCHE.SOG", "TOUCHE.SO3"): four bytes not
// read, 140 group offsets (group 0 is the object speech), then each
// group's segment table of 8-byte entries (offset, size) and its segments,
// which are whole Ogg Vorbis or MP3 streams. A group left out has offset 0.
Bytes compressedSpeechFileBytes(const std::map<int, std::vector<Bytes>> &groups);

// The fixture game: see game_fixture.cpp.
struct FixtureGame {
	ToucheData data;
	// Speech files by name ("V1", "OBJ", ...).
	std::map<std::string, Bytes> speech;
};

enum {
	kFixtureBackdropWidth = 1280,
	kFixtureBackdropHeight = 400,
	kFixtureThingItem = 10,
	kFixtureSpeechText = 1,
	kFixtureSong = 1,
	kFixtureStartX = 300,
	kFixtureStartY = 300,
	// The second episode: the player starts higher up, at walk point 4.
	kFixtureSecondEpisode = 91,
	kFixtureHighX = 400,
	kFixtureHighY = 200,
	// Flags the conversation's choices set.
	kFixtureChoiceOneFlag = 501,
	kFixtureChoiceTwoFlag = 502,
	kFixtureLookAction = 5,
	kFixtureAskAction = 6
};

// Where the thing lies in the room.
const int kFixtureThingRect[4] = { 400, 100, 60, 60 };

FixtureGame fixtureGame();
// Its episode programs, 90 and kFixtureSecondEpisode.
Program fixtureProgram(int episode);

// The room's backdrop pixel at (x, y): a detailed picture, not a pattern.
byte fixtureBackdropPixel(int x, int y);

// Inventory icon num and the inventory panel's picture of inventory n, as
// written (colours 1..62, before the engine moves them up to 193..254).
Image fixtureIconImage(int num);
Image fixturePanelImage(int inventory);

} // End of namespace ToucheFixture

#endif
