#ifndef TEST_ENGINES_KLERM_GAME_BUILDER_H
#define TEST_ENGINES_KLERM_GAME_BUILDER_H

// Small version-5 games for the Klerm engine, written as the engine reads
// them: the index "monkey2.000" and the disk "monkey2.001", both scrambled
// with XOR 0x69.
//
//   KlermTest::Game game;
//   KlermTest::Assembler boot;
//   boot.move(100, 7).breakHere().stopObjectCode();
//   game.scripts.push_back({1, 1, boot.code()});   // script 1 in room 1
//   game.rooms.push_back({1, {}});
//   KlermTest::writeGame(dir, game);          // dir: the kit's TempDir
//
// Script numbers and room numbers start at 1; every script lives in the
// disk file's block of its room.

#include "common/types.h"
#include "test/engines/klerm/akos_writer.h"
#include "test/engines/klerm/box_writer.h"
#include "test/engines/klerm/charset_writer.h"
#include "test/engines/klerm/costume_writer.h"
#include "test/engines/klerm/image_writer.h"
#include "test/engines/klerm/object_writer.h"
#include "test/engines/klerm/sound_writer.h"

#include <string>
#include <vector>

class TempDir;

namespace KlermTest {

// The version-5 byte code, one call per instruction. Variables are engine
// variable numbers (0 .. numVariables - 1), 0x4000 | n for local n, 0x8000 | n
// for bit n.
class Assembler {
public:
	typedef size_t Label;

	Assembler &move(int var, int value);
	Assembler &moveVar(int var, int fromVar);
	Assembler &add(int var, int value);
	Assembler &subtract(int var, int value);
	Assembler &multiply(int var, int value);
	Assembler &divide(int var, int value);
	Assembler &divideByVar(int var, int byVar);
	Assembler &increment(int var);
	Assembler &setVarRange(int var, const std::vector<int> &values);
	// push a, push b, then the operator code (2 add, 3 subtract, 4 multiply, 5 divide).
	Assembler &expression(int var, int a, int b, int op);
	Assembler &startScript(int script, const std::vector<int> &args = {}, bool freezeResistant = false,
	                       bool recursive = false);
	Assembler &chainScript(int script, const std::vector<int> &args = {});
	Assembler &stopScript(int script);
	Assembler &isScriptRunning(int var, int script);
	Assembler &breakHere();
	Assembler &delay(int ticks);
	Assembler &freezeScripts(int flag);
	Assembler &waitForMessage();
	Assembler &pseudoRoom(int room, const std::vector<int> &pseudoRooms);
	// The quit opcode and a break after it.
	Assembler &quit();
	Assembler &restart();
	Assembler &stopObjectCode();
	// Rooms and the camera.
	Assembler &loadRoom(int room);
	Assembler &roomScreen(int top, int bottom);
	Assembler &roomScroll(int minX, int maxX);
	Assembler &setPalColor(int index, int r, int g, int b);
	Assembler &shake(bool on);
	Assembler &cycleDelay(int cycle, int delay);
	Assembler &setCameraAt(int x);
	Assembler &panCameraTo(int x);
	Assembler &lights(int value);
	// Objects and sentences; the Var forms take their operands from
	// variables.
	Assembler &setState(int object, int state);
	Assembler &findObjectAt(int resultVar, int xVar, int yVar);
	Assembler &doSentenceVars(int verbVar, int objectVar);
	Assembler &startObjectVars(int objectVar, int verbVar);
	Assembler &createBoxMatrix();
	// Actors.
	Assembler &putActorInRoom(int actor, int room);
	Assembler &putActor(int actor, int x, int y);
	Assembler &actorCostume(int actor, int costume);
	Assembler &walkActorTo(int actor, int x, int y);
	Assembler &walkActorToVars(int actor, int xVar, int yVar);
	Assembler &actorFollowCamera(int actor);
	// Text.
	Assembler &initCharset(int charset);
	// A line for the actor (255: nobody), centred where its text goes.
	Assembler &print(int actor, const std::string &text);
	Assembler &actorTalkColor(int actor, int color);
	Assembler &actorName(int actor, const std::string &name);
	// Cutscenes: the override point is followed by a jump, which a skip of
	// the cutscene takes.
	Assembler &cutscene();
	Assembler &endCutscene();
	Label beginOverride();
	// Input and verbs.
	Assembler &cursorCommand(int subOp);
	// A new verb, shown, at (x, y) with a name and a key (0: none).
	Assembler &newVerb(int verb, int x, int y, const std::string &name, int key = 0, int color = 0,
	                   int highlightColor = 0);
	Assembler &verbOff(int verb);
	// Any byte sequence, for opcodes the assembler has no call for.
	Assembler &raw(const std::vector<byte> &bytes);

	// Jumps: the returned label is patched by bind() to land at the
	// current position.
	Label jump();
	// Jumps when var == value does not hold (the byte code's own sense).
	Label jumpUnlessEqual(int var, int value);
	// Jumps unless var > value.
	Label jumpUnlessAbove(int var, int value);
	Label jumpUnlessZero(int var);
	void bind(Label label);
	// A jump back to a position taken with here().
	size_t here() const { return _code.size(); }
	Assembler &jumpTo(size_t position);

	const std::vector<byte> &code() const { return _code; }

private:
	Assembler &op(byte opcode);
	Assembler &word(int value);
	Assembler &resultVar(int var);
	Assembler &argumentList(const std::vector<int> &args);
	Label jumpPlaceholder();

	std::vector<byte> _code;
};

struct Script {
	int number;
	int room;
	std::vector<byte> code;
};

struct Room {
	int number;
	// Sub-blocks of the ROOM block, each a whole block with its header,
	// after the ones below.
	std::vector<std::vector<byte>> blocks;
	std::string name = "room";
	// A room with a picture gets its header, image, palette, cycles and
	// code blocks; one without (width 0) only the blocks above.
	Picture picture;
	std::vector<MaskPlane> planes;
	// 256 x red, green, blue; empty: none.
	std::vector<byte> palette;
	std::vector<ColorCycle> cycles;
	int transparentColor = -1;
	std::vector<byte> entryCode, exitCode;
	std::vector<Object> objects;
	std::vector<Box> boxes;
	// Empty: no "BOXM" block.
	std::vector<byte> boxMatrix;
	std::vector<ScaleEntry> scales;
};

// A room of the picture's size with the palette of palette() below.
Room pictureRoom(int number, const Picture &picture);
// Colours that differ in every entry: entry i is (i, 255 - i, i * 7).
std::vector<byte> testPalette();

// An array the index declares (versions 6 and 7): held by a variable,
// dim2 + 1 rows of dim1 + 1 elements, type 1 bits, anything else integers.
struct ArrayDeclaration {
	int variable, dim2, dim1, type;
};

// An image resource of the HE games (an AWIZ or MULT block, the Wiz
// writer's), numbered and in a room's block like the scripts.
struct HEImage {
	int number;
	int room;
	std::vector<byte> block;
};

struct Game {
	// 5, or 6 for the stack byte code's games: their MAXS block, object
	// headers and declared arrays.
	int version = 5;
	// The HE games (version 6 with an HE version): their MAXS layout, the
	// resource sizes in the directories and the HE index blocks from 70,
	// the room names of 80.
	int heversion = 0;
	// The object headers' version when it is not the game's: a test that
	// plays the game as a release of another version.
	int objectVersion = 0;
	int numArray = 20;
	int numVerbs = 50;
	int numFlObject = 10;
	std::vector<ArrayDeclaration> arrays;
	int numVariables = 800;
	int numBitVariables = 2048;
	int numLocalObjects = 200;
	int numCharsets = 9;
	int numInventory = 80;
	int numGlobalObjects = 10;
	int numScripts = 20;
	int numSounds = 4;
	int numCostumes = 4;
	int numRooms = 4;
	std::vector<Room> rooms;
	std::vector<Script> scripts;
	std::vector<Costume> costumes;
	// The costumes of versions 7 and 8, numbered with the others.
	std::vector<AkosCostume> akosCostumes;
	std::vector<Charset> charsets;
	std::vector<Sound> sounds;
	// HE 72 and later: the images and their count.
	std::vector<HEImage> images;
	int numImages = 4;
	// HE 90 and later: the sprites; HE 99 and later: the palette slots,
	// the further resources and the talk texts.
	int numSprites = 16;
	int numPalettes = 2;
	int numUnk = 1;
	int numTalkies = 1;
};

// A whole block: tag, big-endian size with the header, the data.
std::vector<byte> block(const char *tag, const std::vector<byte> &data);

std::vector<byte> indexFile(const Game &game);
std::vector<byte> diskFile(const Game &game);
// Both, the disk laid out once for them (each of the two lays it out).
struct GameFilePair {
	std::vector<byte> index, disk;
};
GameFilePair gameFiles(const Game &game);
void scramble(std::vector<byte> &bytes, byte key = 0x69);
// Writes "monkey2.000" and "monkey2.001" (or another game's names before
// ".000" and ".001"), scrambled, into dir.
void writeGame(const TempDir &dir, const Game &game, const std::string &fileStem = "monkey2");

} // End of namespace KlermTest

#endif
