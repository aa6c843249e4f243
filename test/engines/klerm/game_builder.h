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
//   KlermTest::writeGame(dir, game);
//
// Script numbers and room numbers start at 1; every script lives in the
// disk file's block of its room.

#include "common/types.h"
#include "test/support/temp_dir.h"

#include <string>
#include <vector>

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
	Assembler &quit();
	Assembler &restart();
	Assembler &stopObjectCode();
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
	// Sub-blocks of the ROOM block, each a whole block with its header.
	std::vector<std::vector<byte>> blocks;
	std::string name = "room";
};

struct Game {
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
};

// A whole block: tag, big-endian size with the header, the data.
std::vector<byte> block(const char *tag, const std::vector<byte> &data);

std::vector<byte> indexFile(const Game &game);
std::vector<byte> diskFile(const Game &game);
void scramble(std::vector<byte> &bytes, byte key = 0x69);
// Writes "monkey2.000" and "monkey2.001", scrambled, into dir.
void writeGame(const std::string &dir, const Game &game);
void writeFile(const std::string &path, const std::vector<byte> &bytes);

// The kit's temporary directory, named for this engine's tests.
class TempDir : public ::TempDir {
public:
	TempDir() : ::TempDir("klerm") {}
};

} // End of namespace KlermTest

#endif
