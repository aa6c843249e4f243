#include "common/debug.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"

namespace Gob {

namespace {

// The version-1 opcode tables. Their handlers join them opcode by opcode;
// an entry without one warns and the script goes on.
const Inter_v1::OpcodeDrawEntryV1 kOpcodesDraw[Inter_v1::kDrawOpcodes] = {};
const Inter_v1::OpcodeFuncEntryV1 kOpcodesFunc[Inter_v1::kFuncOpcodeRows * Inter_v1::kFuncOpcodesPerRow] = {};
const Inter_v1::OpcodeGoblinEntryV1 kOpcodesGoblin[Inter_v1::kGoblinOpcodes] = {};
const int16 kGoblinFuncLookUp[][2] = { { -1, -1 } };

const char *nameOf(const char *desc) {
	return desc ? desc : "";
}

} // End of anonymous namespace

Inter_v1::Inter_v1(GobEngine *vm)
	: Inter(vm), _opcodesDrawV1(0), _opcodesFuncV1(0), _opcodesGoblinV1(0), _goblinFuncLookUp(0),
	  _goblinFuncLookUpCount(0) {
	setupOpcodes();
}

void Inter_v1::setupOpcodes() {
	_opcodesDrawV1 = kOpcodesDraw;
	_opcodesFuncV1 = kOpcodesFunc;
	_opcodesGoblinV1 = kOpcodesGoblin;
	_goblinFuncLookUp = kGoblinFuncLookUp;
	_goblinFuncLookUpCount = 0;
}

void Inter_v1::executeDrawOpcode(byte i) {
	debugChannel(1, kDebugDrawOp, "opcodeDraw %d [0x%X] (%s)", i, i, getDrawOpcodeName(i));
	OpcodeDrawProc op = _opcodesDrawV1[i].proc;
	if (!op) {
		warning("unimplemented opcodeDraw: %d", i);
		return;
	}
	(this->*op)();
}

bool Inter_v1::executeFuncOpcode(byte i, byte j, FuncOpParams &params) {
	debugChannel(1, kDebugFuncOp, "opcodeFunc %d.%d [0x%X.0x%X] (%s)", i, j, i, j, getFuncOpcodeName(i, j));
	if (i < kFuncOpcodeRows && j < kFuncOpcodesPerRow) {
		OpcodeFuncProc op = _opcodesFuncV1[i * kFuncOpcodesPerRow + j].proc;
		if (op)
			return (this->*op)(params);
	}
	warning("unimplemented opcodeFunc: %d.%d", i, j);
	return false;
}

void Inter_v1::executeGoblinOpcode(int i, GoblinOpParams &params) {
	debugChannel(1, kDebugGobOp, "opcodeGoblin %d [0x%X] (%s)", i, i, getGoblinOpcodeName(i));
	for (int row = 0; row < _goblinFuncLookUpCount; row++) {
		if (_goblinFuncLookUp[row][0] != i)
			continue;
		const int entry = _goblinFuncLookUp[row][1];
		OpcodeGoblinProc op = entry >= 0 && entry < kGoblinOpcodes ? _opcodesGoblinV1[entry].proc : 0;
		if (op) {
			(this->*op)(params);
			return;
		}
		break;
	}
	warning("unimplemented opcodeGoblin: %d", i);
	// The goblin call put the parameter count behind the opcode number.
	const int16 count = readInt16();
	for (int k = 0; k < count && _vm->_global->_scriptPtr; k++)
		readInt16();
}

const char *Inter_v1::getDrawOpcodeName(byte i) {
	return nameOf(_opcodesDrawV1[i].desc);
}

const char *Inter_v1::getFuncOpcodeName(byte i, byte j) {
	if (i >= kFuncOpcodeRows || j >= kFuncOpcodesPerRow)
		return "";
	return nameOf(_opcodesFuncV1[i * kFuncOpcodesPerRow + j].desc);
}

const char *Inter_v1::getGoblinOpcodeName(int i) {
	for (int row = 0; row < _goblinFuncLookUpCount; row++)
		if (_goblinFuncLookUp[row][0] == i) {
			const int entry = _goblinFuncLookUp[row][1];
			return entry >= 0 && entry < kGoblinOpcodes ? nameOf(_opcodesGoblinV1[entry].desc) : "";
		}
	return "";
}

} // End of namespace Gob
