#ifndef TEST_ENGINES_SAGA_SCRIPT_WRITER_H
#define TEST_ENGINES_SAGA_SCRIPT_WRITER_H

// Writers of the Saga script modules: the module table (game resources),
// each module's code with its entry points, and its voice table (both in
// the script file).
//
//   Bytes table = moduleTableBytes({ { 0, 1, 0 } }, 22, false);  // code 0, strings 1, no voices
//   ModuleCodeSpec code;
//   code.code = { 0x01, 0x02 };
//   code.entryOffsets = { 0 };           // into code.code
//   Bytes module = moduleCodeBytes(code, false);

#include "test/engines/saga/resource_writer.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace SagaFixture {

struct ModuleRow {
	uint16 codeResource;
	uint16 textResource;
	uint16 voiceResource;  // 0: none
};

// entrySize 22 or 16; the bytes after the three numbers hold filler.
Bytes moduleTableBytes(const std::vector<ModuleRow> &modules, int entrySize, bool bigEndian, byte filler = 0);

struct ModuleCodeSpec {
	uint16 staticBytes = 0;
	Bytes code;
	std::vector<uint16> entryOffsets;  // into code
};

// The ten header bytes, the code, then the entry table (each entry named by
// its own code).
Bytes moduleCodeBytes(const ModuleCodeSpec &module, bool bigEndian);

Bytes voiceTableBytes(const std::vector<uint16> &voices, bool bigEndian);

// Where a module's code starts: jump targets and entry offsets count from
// the module's first byte, the header's.
const uint16 kModuleCodeStart = 10;

// The byte-code opcodes.
namespace Op {
enum : byte {
	kNextBlock = 1, kDup = 2, kDrop = 3, kZero = 4, kOne = 5, kConstint = 6, kStrlit = 8,
	kGetFlag = 11, kGetInt = 12, kPutFlag = 15, kPutInt = 16, kPutFlagV = 19, kPutIntV = 20,
	kCall = 23, kCcall = 24, kCcallV = 25, kEnter = 26, kReturn = 27, kReturnV = 28,
	kJmp = 29, kJmpTrueV = 30, kJmpFalseV = 31, kJmpTrue = 32, kJmpFalse = 33, kJmpSwitch = 34, kJmpRandom = 36,
	kNegate = 37, kNot = 38, kCompl = 39, kIncV = 40, kDecV = 41, kPostInc = 42, kPostDec = 43,
	kAdd = 44, kSub = 45, kMul = 46, kDiv = 47, kMod = 48, kEq = 51, kNe = 52, kGt = 53, kLt = 54, kGe = 55, kLe = 56,
	kRsh = 63, kLsh = 64, kAnd = 65, kOr = 66, kXor = 67, kLAnd = 68, kLOr = 69, kLXor = 70,
	kSpeak = 83, kDialogBegin = 84, kDialogEnd = 85, kReply = 86, kAnimate = 87
};
}

// A small assembler of module byte code; labels name module offsets and
// may be used before they are placed.
//
//   ScriptAssembler a;
//   a.constint(3).jump(Op::kJmpFalseV, "out").op(Op::kOne).label("out").op(Op::kReturnV);
//   spec.code = a.code();      // then spec.entryOffsets = { 0 }
class ScriptAssembler {
public:
	ScriptAssembler &op(byte opcode);
	ScriptAssembler &constint(int16 value, byte opcode = Op::kConstint);
	// Variable opcodes: the address mode, then the offset or flag number.
	ScriptAssembler &var(byte opcode, byte mode, int16 offset);
	ScriptAssembler &jump(byte opcode, const std::string &target);
	ScriptAssembler &call(byte argumentCount, const std::string &target, byte mode = 2);
	ScriptAssembler &ccall(byte opcode, byte argumentCount, uint16 function);
	ScriptAssembler &enter(int16 frameBytes);
	ScriptAssembler &switchOn(const std::vector<std::pair<uint16, std::string>> &cases, const std::string &otherwise);
	ScriptAssembler &random(int16 total, const std::vector<std::pair<int16, std::string>> &weights);
	ScriptAssembler &speak(byte stringsCount, uint16 actor, byte flags);
	// The flag number is written only when bit 0 of the flags is set.
	ScriptAssembler &reply(byte number, byte flags, int16 flagNumber = 0);
	ScriptAssembler &animate(byte step);
	ScriptAssembler &bytes(const Bytes &raw);
	ScriptAssembler &label(const std::string &name);

	// The module offset of the next byte and of a placed label.
	uint16 here() const { return (uint16)(kModuleCodeStart + _code.size()); }
	uint16 at(const std::string &name) const { return _labels.at(name); }
	// The code with every label resolved.
	Bytes code() const;

private:
	void target(const std::string &name);

	Bytes _code;
	std::map<std::string, uint16> _labels;
	std::vector<std::pair<size_t, std::string>> _fixups;
};

} // End of namespace SagaFixture

#endif
