#ifndef TEST_ENGINES_SWORD2_SCRIPT_WRITER_H
#define TEST_ENGINES_SWORD2_SCRIPT_WRITER_H

// Writers of game objects: the byte code of their scripts and the resource
// that carries hub, local variables and scripts.
//
//   Sword2Fixture::Script s;
//   s.pushInt(5).popGlobal(100).call(kFnPause, 2).endScript();
//   Sword2Fixture::ObjectSpec player;
//   player.resource = 8;
//   player.scripts = { idle.code(), boot.code() };
//   game.resource(8) = Sword2Fixture::objectResource(player);

#include "common/types.h"

#include <string>
#include <vector>

namespace Sword2Fixture {

typedef std::vector<byte> Bytes;

enum Opcode {
	CP_END_SCRIPT = 0,
	CP_PUSH_LOCAL_VAR32 = 1,
	CP_PUSH_GLOBAL_VAR32 = 2,
	CP_POP_LOCAL_VAR32 = 3,
	CP_CALL_MCODE = 4,
	CP_PUSH_LOCAL_ADDR = 5,
	CP_PUSH_INT32 = 6,
	CP_SKIPONFALSE = 7,
	CP_SKIPALWAYS = 8,
	CP_SWITCH = 9,
	CP_ADDNPOP_LOCAL_VAR32 = 10,
	CP_SUBNPOP_LOCAL_VAR32 = 11,
	CP_SKIPONTRUE = 12,
	CP_POP_GLOBAL_VAR32 = 13,
	CP_ADDNPOP_GLOBAL_VAR32 = 14,
	CP_SUBNPOP_GLOBAL_VAR32 = 15,
	CP_DEBUGON = 16,
	CP_DEBUGOFF = 17,
	CP_QUIT = 18,
	CP_TERMINATE = 19,
	OP_ISEQUAL = 20,
	OP_PLUS = 21,
	OP_MINUS = 22,
	OP_TIMES = 23,
	OP_DIVIDE = 24,
	OP_NOTEQUAL = 25,
	OP_ANDAND = 26,
	OP_GTTHAN = 27,
	OP_LSTHAN = 28,
	CP_JUMP_ON_RETURNED = 29,
	CP_TEMP_TEXT_PROCESS = 30,
	CP_SAVE_MCODE_START = 31,
	CP_RESTART_SCRIPT = 32,
	CP_PUSH_STRING = 33,
	CP_PUSH_DEREFERENCED_STRUCTURE = 34,
	OP_GTTHANE = 35,
	OP_LSTHANE = 36,
	OP_OROR = 37
};

// Script function numbers the tests call.
enum Function {
	kFnRegisterStartPoint = 2,
	kFnInitBackground = 3,
	kFnSetSession = 4,
	kFnRandom = 10,
	kFnPreLoad = 11,
	kFnInteract = 13,
	kFnStand = 19,
	kFnPause = 21,
	kFnRandomPause = 27,
	kFnSendSync = 30,
	kFnEndSession = 36,
	kFnWeWait = 39,
	kFnTheyDoWeWait = 40,
	kFnTheyDo = 41,
	kFnTotalRestart = 45,
	kFnCheckEventWaiting = 50,
	kFnGosub = 52,
	kFnTimedWait = 53,
	kFnPlayMusic = 56,
	kFnNewScript = 59,
	kFnGetSync = 60,
	kFnWaitSync = 61,
	kFnAddToKillList = 65,
	kFnGetPlayerSaveData = 79,
	kFnPassPlayerSaveData = 80,
	kFnSendEvent = 81,
	kFnCheckForEvent = 84,
	kFnPauseForEvent = 85,
	kFnClearEvent = 86,
	kFnResetGlobals = 95,
	kFnPrepareMusic = 102,
	kFnPlayCredits = 109
};

class Script {
public:
	typedef int Label;

	Script &op(Opcode o) { return u8(o); }
	Script &u8(unsigned v);
	Script &le16(unsigned v);
	Script &le32(uint32 v);

	Script &endScript() { return op(CP_END_SCRIPT); }
	Script &pushInt(int32 v) { return op(CP_PUSH_INT32).le32((uint32)v); }
	Script &pushLocal(int16 offset) { return op(CP_PUSH_LOCAL_VAR32).le16((uint16)offset); }
	Script &popLocal(int16 offset) { return op(CP_POP_LOCAL_VAR32).le16((uint16)offset); }
	Script &pushLocalAddr(int16 offset) { return op(CP_PUSH_LOCAL_ADDR).le16((uint16)offset); }
	Script &pushGlobal(uint16 var) { return op(CP_PUSH_GLOBAL_VAR32).le16(var); }
	Script &popGlobal(uint16 var) { return op(CP_POP_GLOBAL_VAR32).le16(var); }
	Script &addToGlobal(uint16 var) { return op(CP_ADDNPOP_GLOBAL_VAR32).le16(var); }
	Script &call(int function, int argc) { return op(CP_CALL_MCODE).le16((uint16)function).u8(argc); }
	// CP_SAVE_MCODE_START, the pushes, the call: a call that may repeat.
	Script &callAgain(int function, const std::vector<int32> &args);
	Script &pushString(const char *text);
	Script &pushStructure(int32 offset) { return op(CP_PUSH_DEREFERENCED_STRUCTURE).le32((uint32)offset); }
	Script &quit() { return op(CP_QUIT); }

	Label label();
	Script &bind(Label l);
	Script &skipOnFalse(Label l) { return op(CP_SKIPONFALSE).jumpTo(l); }
	Script &skipOnTrue(Label l) { return op(CP_SKIPONTRUE).jumpTo(l); }
	Script &skipAlways(Label l) { return op(CP_SKIPALWAYS).jumpTo(l); }
	// CP_SWITCH with {value, label} cases and a default.
	Script &switchOn(const std::vector<std::pair<int32, Label>> &cases, Label otherwise);
	Script &jumpOnReturned(const std::vector<Label> &targets);

	// The code with every label resolved.
	Bytes code() const;
	size_t size() const { return _code.size(); }

private:
	// A 32-bit displacement from its own position (the CP_* jumps).
	Script &jumpTo(Label l);
	struct Fixup {
		size_t at;
		size_t base;
		Label label;
	};
	Bytes _code;
	std::vector<long> _labels;
	std::vector<Fixup> _fixups;
};

struct ObjectSpec {
	uint8 fileType = 3;
	const char *name = "object";
	uint32 resource = 0;
	uint32 logicLevel = 0;
	// Level 0 runs the object's script 0 unless keys say otherwise.
	std::vector<uint32> keys;
	std::vector<uint32> pcs;
	Bytes localVars;
	std::vector<Bytes> scripts;
	bool badMarker = false;
	bool badChecksum = false;

	// Puts the object at logic level 1 in its own script n (from its
	// entry), over script 0 at level 0, which then serves it every cycle.
	void workAtLevelOne(uint32 n) {
		logicLevel = 1;
		keys = { resource << 16, resource << 16 | n };
		pcs = { 0, n };
	}
};

Bytes objectResource(const ObjectSpec &spec);
// The offset of the hub's program counter of a level, from the resource's
// start; the offset of the first local variable.
enum { kHubAt = 44, kLevelAt = 48, kKeysAt = 64, kPcsAt = 76, kLocalVarsAt = 92 };

} // End of namespace Sword2Fixture

#endif
