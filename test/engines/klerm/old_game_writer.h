#ifndef TEST_ENGINES_KLERM_OLD_GAME_WRITER_H
#define TEST_ENGINES_KLERM_OLD_GAME_WRITER_H

// Small version-2 games, written as the engine reads them: the enhanced
// index "00.LFL" and one untagged room file "NN.LFL" per room, each holding
// its room (objects, boxes, picture, entry and exit code) and the scripts
// that lie in it, scrambled with XOR 0xFF.
//
//   KlermTest::V2Assembler boot;
//   boot.assignVarByte(100, 7).stopObjectCode();
//   KlermTest::V2Game game;
//   game.scripts.push_back({1, 1, boot.code()});
//   game.rooms.push_back(KlermTest::V2Room{1});
//   KlermTest::writeV2Game(dir, game);
//
// Positions of actors and boxes are in the units of these versions: 8
// pixels across, 2 down. Object places and sizes are in pixels (multiples
// of 8).

#include "common/types.h"
#include "test/engines/klerm/box_writer.h"

#include <string>
#include <utility>
#include <vector>

class TempDir;

namespace KlermTest {

// The byte code of versions 1 and 2: variables are single bytes (global
// variables 0 to 255), objects 16-bit words.
class V2Assembler {
public:
	typedef size_t Label;

	V2Assembler &assignVarByte(int var, int value);
	V2Assembler &move(int var, int value);
	V2Assembler &moveVar(int var, int fromVar);
	V2Assembler &add(int var, int value);
	V2Assembler &subtract(int var, int value);
	V2Assembler &addIndirect(int varOfVar, int value);
	V2Assembler &setBitVar(int base, int bit, int value);
	V2Assembler &getBitVar(int var, int base, int bit);
	V2Assembler &startScript(int script);
	V2Assembler &stopScript(int script);
	V2Assembler &breakHere();
	V2Assembler &delay(int ticks);
	V2Assembler &stopObjectCode();
	V2Assembler &loadRoom(int room);
	V2Assembler &loadRoomWithEgo(int object, int room, int x = -1, int y = -1);
	V2Assembler &setCameraAt(int x);
	V2Assembler &lights(int a, int b, int c);
	V2Assembler &roomColor(int a, int b);
	V2Assembler &scrollLimits(int minX, int maxX);
	// Object state bits: 8, 4, 2 or 1.
	V2Assembler &setState(int object, int bit);
	V2Assembler &clearState(int object, int bit);
	V2Assembler &pickupObject(int object);
	V2Assembler &putActor(int actor, int x, int y);
	V2Assembler &putActorInRoom(int actor, int room);
	V2Assembler &actorCostume(int actor, int costume);
	V2Assembler &actorTalkColor(int actor, int color);
	V2Assembler &walkActorTo(int actor, int x, int y);
	V2Assembler &walkActorToObject(int actor, int object);
	V2Assembler &actorFollowCamera(int actor);
	// A message of 7-bit characters for the actor (255: nobody).
	V2Assembler &print(int actor, const std::string &text);
	V2Assembler &waitForMessage();
	// cursorCommand(w): w & 0xFF the cursor state, w >> 8 the user state.
	V2Assembler &cursorCommand(int word);
	V2Assembler &newVerb(int verb, int column, int row, int slot, const std::string &name, int preposition = 0);
	V2Assembler &verbOff(int slot);
	// Sub-opcode 0 queues, 1 runs now, 2 shows in the sentence line.
	V2Assembler &doSentence(int verb, int objectA, int objectB, int sub);
	V2Assembler &doSentenceVars(int verbVar, int objectAVar, int objectBVar, int sub);
	V2Assembler &drawSentence();
	// The object under the point of two variables (in actor units).
	V2Assembler &findObjectAtVars(int var, int xVar, int yVar);
	V2Assembler &walkActorToVars(int actor, int xVar, int yVar);
	V2Assembler &cutscene();
	V2Assembler &endCutscene();
	Label beginOverride();
	V2Assembler &raw(const std::vector<byte> &bytes);

	Label jump();
	// The comparisons continue when the condition holds and jump otherwise.
	Label jumpUnlessEqual(int var, int value);
	Label jumpUnlessGreater(int var, int value);
	Label jumpUnlessLess(int var, int value);
	Label jumpUnlessState(int object, int bit);
	void bind(Label label);
	size_t here() const { return _code.size(); }
	V2Assembler &jumpTo(size_t position);

	const std::vector<byte> &code() const { return _code; }

private:
	V2Assembler &op(byte opcode);
	V2Assembler &word(int value);
	V2Assembler &text(const std::string &s);
	Label placeholder();

	std::vector<byte> _code;
};

struct V2Object {
	int number;
	int x, y, width, height;
	int walkX = 0, walkY = 0;
	// The class byte that o2_ifClassOfIs tests.
	int classes = 0;
	int preposition = 0;
	int parent = 0, parentState = 0;
	int facing = 0;
	std::string name;
	// Verb number and its code.
	std::vector<std::pair<int, std::vector<byte>>> verbs;
	// A picture of width x height in the version-2 stream (v2Picture), of
	// cells in versions 0 and 1 (v1ObjectImage); empty: one of colour 0.
	std::vector<byte> image;
};

// The cells of a version-1 picture: 8 x 8 characters of four 2-bit pixels
// a row (each two pixels wide), column-major cell tables.
struct V1Cells {
	byte colors[3] = {0, 0, 0};
	std::vector<byte> charset;  // 8 bytes a character
	std::vector<byte> cells, cellColors, maskCells;  // column x rows + row
	std::vector<byte> maskCharset;
};

struct V2Room {
	int number;
	int width = 320, height = 128;
	// Version 1: the picture in cells, width / 8 x height / 8 of them.
	V1Cells cells;
	// The version-2 stream of the room's picture and mask; empty: all colour 0.
	std::vector<byte> picture;
	std::vector<V2Object> objects;
	// Boxes in actor units; the matrix of count + count x count bytes
	// (empty: every box reaches every box directly).
	std::vector<Box> boxes;
	std::vector<byte> matrix;
	std::vector<byte> entryCode, exitCode;
	// Scripts the room makes resident.
	std::vector<int> scripts;
};

struct V2Script {
	int number;
	int room;
	std::vector<byte> code;
};

// A sound block as stored in its room file after the scripts: its body
// (without the 4-byte block header the writer puts before it).
struct V2Sound {
	int number;
	int room;
	std::vector<byte> body;
};

// A costume in its room file after the scripts and sounds: its bytes from
// its 16-bit size on.
struct V2Costume {
	int number;
	int room;
	std::vector<byte> bytes;
};

struct V2GlobalObject {
	int number, owner, state;
};

struct V2Game {
	// 1: the classic index (its counts are the game's: give them here) and
	// rooms of cells; 0: the same rooms with version 0's objects and boxes,
	// which v0DiskGame puts on the disk images.
	int version = 2;
	int numGlobalObjects = 100;
	int numRooms = 4, numCostumes = 4, numScripts = 20, numSounds = 4;
	// Owners and states other than 0 of the global objects.
	std::vector<V2GlobalObject> objects;
	std::vector<V2Room> rooms;
	std::vector<V2Script> scripts;
	std::vector<V2Sound> sounds;
	std::vector<V2Costume> costumes;
};

// Column-major pixels (x * height + y, colours 0 to 15) and a mask of one
// byte per 8-pixel column and row (x / 8 * height + y; empty: none set).
std::vector<byte> v2Picture(const std::vector<byte> &pixels, int width, int height,
                            const std::vector<byte> &mask = std::vector<byte>());
// Cells whose characters, colours and fourth colours all differ from their
// neighbours', over a character set of 256 different characters.
V1Cells detailedCells(int columns, int rows);
// An object's cells in versions 0 and 1: its characters, their fourth
// colours and its mask characters, each row by row, in one stream.
std::vector<byte> v1ObjectImage(const std::vector<byte> &characters, const std::vector<byte> &colors,
                                const std::vector<byte> &masks);
// The colour of pixel (x, y) of cells rows high, as the room shows it.
byte v1CellPixel(const V1Cells &cells, int rows, int x, int y);
// The run-length stream of the version-1 tables (and the Commodore 64's).
std::vector<byte> c64Stream(const std::vector<byte> &bytes);
// The boxes and matrix of a room, as the room's box data holds them.
std::vector<byte> v2BoxData(const std::vector<Box> &boxes, const std::vector<byte> &matrix);
// Version 0's: boxes of left, right, top, bottom and flags ended by 0xFF,
// then one row of neighbours per box, each ended by 0xFF (empty matrix:
// every box neighbours every box).
std::vector<byte> v0BoxData(const std::vector<Box> &boxes, const std::vector<byte> &matrix);
// The room file of room n: the room block, then the scripts of game that
// lie in it; offsets receives each script's offset in the file.
std::vector<byte> v2RoomFile(const V2Game &game, const V2Room &room, std::vector<std::pair<int, uint32>> *offsets);
void writeV2Game(const TempDir &dir, const V2Game &game);
// A version-1 game of the classic index with the counts the engine expects
// of maniac or (not maniac) zak, and room 1 of detailed cells; zak's also
// has the room the detection looks for.
V2Game classicV1Game(bool maniac);

} // End of namespace KlermTest

#endif
