#ifndef TEST_ENGINES_KYRA_EMC_WRITER_H
#define TEST_ENGINES_KYRA_EMC_WRITER_H

// EMC script files from a small assembler:
//
//   EmcAssembler a;
//   a.function(0);                       // ORDR entry 0 starts here
//   a.push(3).push(4).eval(EmcAssembler::kAdd).popVar(1);
//   a.label("loop").pushVar(1).ifNotJump("done") ... .jump("loop");
//   a.label("done").ret();               // ends a top-level function
//   a.call(1, "sub");                    // push/call/jump/drop one argument
//   EmcFile file; file.ordr = a.ordr(); file.data = a.words();
//   file.text = { "A.CPS", "B.WSA" };    // TEXT strings, numbered from 0
//   game.writeFile("_STARTUP.EMC", file.bytes());
//
// Words are assembled in the engine's instruction format: bit 15 a jump,
// else the command in bits 8 to 12 with a byte (bit 14) or word (bit 13)
// operand.

#include "common/types.h"

#include <map>
#include <string>
#include <vector>

class EmcAssembler {
public:
	enum Command {
		kJump = 0, kSetRet = 1, kPushRetOrPos = 2, kPush = 3, kPushVar = 5, kPushBPNeg = 6, kPushBPAdd = 7,
		kPopRetOrPos = 8, kPopVar = 9, kPopBPNeg = 10, kPopBPAdd = 11, kAddSP = 12, kSubSP = 13,
		kExecOpcode = 14, kIfNotJump = 15, kNegate = 16, kEval = 17, kSetRetAndJump = 18
	};
	enum Operation {
		kAnd = 0, kOr, kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual,
		kAdd, kSub, kMul, kDiv, kShiftRight, kShiftLeft, kBitAnd, kBitOr, kMod, kXor
	};

	// The command with an operand: a byte form when it fits, else a word.
	EmcAssembler &op(int command, int operand);
	EmcAssembler &word(uint16 w);

	EmcAssembler &function(int number);
	EmcAssembler &label(const std::string &name);
	EmcAssembler &jump(const std::string &label);
	EmcAssembler &ifNotJump(const std::string &label);

	EmcAssembler &push(int v) { return op(kPush, v); }
	EmcAssembler &pushVar(int r) { return op(kPushVar, r); }
	EmcAssembler &popVar(int r) { return op(kPopVar, r); }
	EmcAssembler &eval(int operation) { return op(kEval, operation); }
	EmcAssembler &negate(int kind) { return op(kNegate, kind); }
	EmcAssembler &gameFunction(int number) { return op(kExecOpcode, number); }
	EmcAssembler &pushRet() { return op(kPushRetOrPos, 0); }
	EmcAssembler &popRet() { return op(kPopRetOrPos, 0); }
	EmcAssembler &ret() { return op(kPopRetOrPos, 1); }
	EmcAssembler &addSP(int n) { return op(kAddSP, n); }
	EmcAssembler &subSP(int n) { return op(kSubSP, n); }
	// Calls a function with the arguments pushed before it and drops them.
	EmcAssembler &call(int arguments, const std::string &label);
	// Game function number called with the arguments (pushed last first,
	// so that argument 0 is on top) and dropped afterwards.
	EmcAssembler &callGame(int number, const std::vector<int> &arguments);

	// Labels resolved.
	std::vector<uint16> words() const;
	std::vector<uint16> ordr() const;

private:
	std::vector<uint16> _words;
	std::map<int, uint16> _functions;
	std::map<std::string, uint16> _labels;
	std::vector<std::pair<size_t, std::string> > _fixups;
};

struct EmcFile {
	std::vector<std::string> text;
	bool withText = true;
	std::vector<uint16> ordr;
	std::vector<uint16> data;
	// Chunks that are left out or cut for the error cases.
	bool withOrdr = true;
	bool withData = true;
	bool formTag = true;

	std::vector<byte> bytes() const;
};

#endif
