#ifndef TEST_ENGINES_KLERM_STACK_ASSEMBLER_H
#define TEST_ENGINES_KLERM_STACK_ASSEMBLER_H

// The stack byte code of versions 6 and 7, one call per instruction. Values
// are pushed in the order given; variables are engine variable numbers,
// 0x4000 | n for local n, 0x8000 | n for bit n.
//
//   KlermTest::StackAssembler s;
//   s.push(6).push(7).op(KlermTest::kMul).writeVar(100);   // var 100 = 42
//   KlermTest::StackAssembler::Label skip = s.jumpUnless();  // pops
//   ...
//   s.bind(skip);
//   s.call(0x7B, {1});                                    // o6_loadRoom 1
//   s.breakHere().stopObjectCode();

#include "common/types.h"

#include <string>
#include <vector>

namespace KlermTest {

// The operators without operands of their own.
enum StackOp {
	kNot,
	kEq,
	kNeq,
	kGt,
	kLt,
	kLe,
	kGe,
	kAdd,
	kSub,
	kMul,
	kDiv,
	kLand,
	kLor,
	kBand,
	kBor,
	kAbs,
	kDup,
	kPop
};

// The opcode bytes of the version 6 table that the tests name.
enum StackOpcode : byte {
	kOpStartScript = 0x5E,
	kOpStartScriptQuick = 0x5F,
	kOpStopObjectCode = 0x65,
	kOpCursorCommand = 0x6B,
	kOpBreakHere = 0x6C,
	kOpSetState = 0x70,
	kOpLoadRoom = 0x7B,
	kOpGetRandomNumber = 0x87,
	kOpGetRandomNumberRange = 0x88,
	kOpRoomOps = 0x9C,
	kOpActorOps = 0x9D,
	kOpVerbOps = 0x9E,
	kOpWait = 0xA9,
	kOpIsAnyOf = 0xAD,
	kOpDelay = 0xB0,
	kOpDelaySeconds = 0xB1,
	kOpDelayFrames = 0xCA,
	kOpPickOneOf = 0xCB,
	kOpPickOneOfDefault = 0xCC,
	kOpShuffle = 0xD4,
	kOpPickVarRandom = 0xE3
};

// The type codes of the dimension opcodes.
enum DimCode : byte {
	kDimInt = 199,
	kDimBit = 200,
	kDimNibble = 201,
	kDimByte = 202,
	kDimString = 203,
	kDimFree = 204
};

class StackAssembler {
public:
	typedef size_t Label;

	// Version 8 writes every word in 32 bits, with its own opcode numbers
	// for the same instructions; kHE100 writes the HE 100 games' numbers
	// of the instructions above (the families' sub-opcodes are the
	// caller's).
	enum { kHE100 = 100 };
	explicit StackAssembler(int version = 6) : _version(version) {}

	// A value: a byte push for 0 .. 255, else a word push.
	StackAssembler &push(int value);
	StackAssembler &pushWord(int value);
	StackAssembler &pushVar(int var);
	// Pops into var.
	StackAssembler &writeVar(int var);
	StackAssembler &setVar(int var, int value) { return push(value).writeVar(var); }
	StackAssembler &incVar(int var);
	StackAssembler &decVar(int var);
	StackAssembler &op(StackOp o);
	// A counted list: the items, then their count.
	StackAssembler &list(const std::vector<int> &items);

	// Any opcode after its pushed operands; with a sub-opcode byte when
	// sub is 0 .. 255.
	StackAssembler &call(byte opcode, const std::vector<int> &pushes = {}, int sub = -1);
	StackAssembler &startScript(int script, const std::vector<int> &args = {}, int flags = 0);
	StackAssembler &breakHere() { return call(kOpBreakHere); }
	StackAssembler &stopObjectCode() { return call(kOpStopObjectCode); }
	StackAssembler &loadRoom(int room) { return call(kOpLoadRoom, {room}); }

	// Arrays: the dimension opcodes, element writes and reads (pushing the
	// element), the inline string and the lists.
	StackAssembler &dimArray(DimCode code, int var, int size = 0);
	StackAssembler &dim2dimArray(DimCode code, int var, int dim2, int dim1);
	StackAssembler &arrayWrite(int var, int base, int value);
	StackAssembler &arrayWriteIndexed(int var, int idx, int base, int value);
	StackAssembler &arrayRead(int var, int base);
	StackAssembler &arrayReadIndexed(int var, int idx, int base);
	StackAssembler &assignString(int var, int base, const std::string &text);
	StackAssembler &assignIntList(int var, int base, const std::vector<int> &values);
	StackAssembler &assignRow(int var, int idx, int base, const std::vector<int> &values);
	StackAssembler &pickVarRandom(int var, const std::vector<int> &items);
	// An inline text after an opcode (and its sub-opcode).
	StackAssembler &text(const std::string &s);

	// Jumps: patched by bind() to land at the current position.
	Label jump();
	// Pops a condition; jumps when it is zero.
	Label jumpUnless();
	// Pops a condition; jumps when it is not zero.
	Label jumpIf();
	void bind(Label label);
	size_t here() const { return _code.size(); }
	StackAssembler &jumpTo(size_t position);

	// HE 72 and later: a 32-bit push, and a text put on the string stack
	// (a string argument then pushes -1 for it).
	StackAssembler &pushDWord(int value);
	StackAssembler &pushString(const std::string &s);
	// HE 72 and later: a script started with its flags as a byte after
	// the opcode (0: neither freeze-resistant nor recursive).
	StackAssembler &startScriptHE(int script, const std::vector<int> &args = {}, int flags = 0);

	StackAssembler &raw(const std::vector<byte> &bytes);
	StackAssembler &byte_(int b);
	StackAssembler &word(int w);

	const std::vector<byte> &code() const { return _code; }

	int version() const { return _version; }

private:
	Label jumpPlaceholder(byte opcode);
	// The opcode byte of the version for one of version 6's.
	byte opcodeOf(byte v6) const;
	// A sub-opcode of the version for one of version 6's.
	byte v8Or(byte v6) const;
	StackAssembler &opcode(byte v6) { return byte_(opcodeOf(v6)); }

	int _version;
	std::vector<byte> _code;
};

} // End of namespace KlermTest

#endif
