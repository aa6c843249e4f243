// The opcode set of versions 3 to 5.

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v5::x), #x }

namespace {

// One entry per opcode byte; the parameter bits of the byte pick the
// operand kinds, so one handler fills several entries.
const OpcodeEntry kOpcodesV5[256] = {
	/* 00 */ OPCODE(o5_stopObjectCode), OPCODE(o5_putActor), OPCODE(o5_startMusic), OPCODE(o5_getActorRoom),
	/* 04 */ OPCODE(o5_isGreaterEqual), OPCODE(o5_drawObject), OPCODE(o5_getActorElevation), OPCODE(o5_setState),
	/* 08 */ OPCODE(o5_isNotEqual), OPCODE(o5_faceActor), OPCODE(o5_startScript), OPCODE(o5_getVerbEntrypoint),
	/* 0C */ OPCODE(o5_resourceRoutines), OPCODE(o5_walkActorToActor), OPCODE(o5_putActorAtObject), OPCODE(o5_getObjectState),
	/* 10 */ OPCODE(o5_getObjectOwner), OPCODE(o5_animateActor), OPCODE(o5_panCameraTo), OPCODE(o5_actorOps),
	/* 14 */ OPCODE(o5_print), OPCODE(o5_actorFromPos), OPCODE(o5_getRandomNr), OPCODE(o5_and),
	/* 18 */ OPCODE(o5_jumpRelative), OPCODE(o5_doSentence), OPCODE(o5_move), OPCODE(o5_multiply),
	/* 1C */ OPCODE(o5_startSound), OPCODE(o5_ifClassOfIs), OPCODE(o5_walkActorTo), OPCODE(o5_isActorInBox),
	/* 20 */ OPCODE(o5_stopMusic), OPCODE(o5_putActor), OPCODE(o5_getAnimCounter), OPCODE(o5_getActorY),
	/* 24 */ OPCODE(o5_loadRoomWithEgo), OPCODE(o5_pickupObject), OPCODE(o5_setVarRange), OPCODE(o5_stringOps),
	/* 28 */ OPCODE(o5_equalZero), OPCODE(o5_setOwnerOf), OPCODE(o5_startScript), OPCODE(o5_delayVariable),
	/* 2C */ OPCODE(o5_cursorCommand), OPCODE(o5_putActorInRoom), OPCODE(o5_delay), OPCODE(o5_ifNotState),
	/* 30 */ OPCODE(o5_matrixOps), OPCODE(o5_getInventoryCount), OPCODE(o5_setCameraAt), OPCODE(o5_roomOps),
	/* 34 */ OPCODE(o5_getDist), OPCODE(o5_findObject), OPCODE(o5_walkActorToObject), OPCODE(o5_startObject),
	/* 38 */ OPCODE(o5_lessOrEqual), OPCODE(o5_doSentence), OPCODE(o5_subtract), OPCODE(o5_getActorScale),
	/* 3C */ OPCODE(o5_stopSound), OPCODE(o5_findInventory), OPCODE(o5_walkActorTo), OPCODE(o5_drawBox),
	/* 40 */ OPCODE(o5_cutscene), OPCODE(o5_putActor), OPCODE(o5_chainScript), OPCODE(o5_getActorX),
	/* 44 */ OPCODE(o5_isLess), OPCODE(o5_drawObject), OPCODE(o5_increment), OPCODE(o5_setState),
	/* 48 */ OPCODE(o5_isEqual), OPCODE(o5_faceActor), OPCODE(o5_startScript), OPCODE(o5_getVerbEntrypoint),
	/* 4C */ OPCODE(o5_soundKludge), OPCODE(o5_walkActorToActor), OPCODE(o5_putActorAtObject), OPCODE(o5_ifState),
	/* 50 */ OPCODE(o5_pickupObjectOld), OPCODE(o5_animateActor), OPCODE(o5_actorFollowCamera), OPCODE(o5_actorOps),
	/* 54 */ OPCODE(o5_setObjectName), OPCODE(o5_actorFromPos), OPCODE(o5_getActorMoving), OPCODE(o5_or),
	/* 58 */ OPCODE(o5_beginOverride), OPCODE(o5_doSentence), OPCODE(o5_add), OPCODE(o5_divide),
	/* 5C */ OPCODE(o5_oldRoomEffect), OPCODE(o5_setClass), OPCODE(o5_walkActorTo), OPCODE(o5_isActorInBox),
	/* 60 */ OPCODE(o5_freezeScripts), OPCODE(o5_putActor), OPCODE(o5_stopScript), OPCODE(o5_getActorFacing),
	/* 64 */ OPCODE(o5_loadRoomWithEgo), OPCODE(o5_pickupObject), OPCODE(o5_getClosestObjActor), OPCODE(o5_getStringWidth),
	/* 68 */ OPCODE(o5_isScriptRunning), OPCODE(o5_setOwnerOf), OPCODE(o5_startScript), OPCODE(o5_debug),
	/* 6C */ OPCODE(o5_getActorWidth), OPCODE(o5_putActorInRoom), OPCODE(o5_stopObjectScript), OPCODE(o5_ifNotState),
	/* 70 */ OPCODE(o5_lights), OPCODE(o5_getActorCostume), OPCODE(o5_loadRoom), OPCODE(o5_roomOps),
	/* 74 */ OPCODE(o5_getDist), OPCODE(o5_findObject), OPCODE(o5_walkActorToObject), OPCODE(o5_startObject),
	/* 78 */ OPCODE(o5_isGreater), OPCODE(o5_doSentence), OPCODE(o5_verbOps), OPCODE(o5_getActorWalkBox),
	/* 7C */ OPCODE(o5_isSoundRunning), OPCODE(o5_findInventory), OPCODE(o5_walkActorTo), OPCODE(o5_drawBox),
	/* 80 */ OPCODE(o5_breakHere), OPCODE(o5_putActor), OPCODE(o5_startMusic), OPCODE(o5_getActorRoom),
	/* 84 */ OPCODE(o5_isGreaterEqual), OPCODE(o5_drawObject), OPCODE(o5_getActorElevation), OPCODE(o5_setState),
	/* 88 */ OPCODE(o5_isNotEqual), OPCODE(o5_faceActor), OPCODE(o5_startScript), OPCODE(o5_getVerbEntrypoint),
	/* 8C */ OPCODE(o5_resourceRoutines), OPCODE(o5_walkActorToActor), OPCODE(o5_putActorAtObject), OPCODE(o5_getObjectState),
	/* 90 */ OPCODE(o5_getObjectOwner), OPCODE(o5_animateActor), OPCODE(o5_panCameraTo), OPCODE(o5_actorOps),
	/* 94 */ OPCODE(o5_print), OPCODE(o5_actorFromPos), OPCODE(o5_getRandomNr), OPCODE(o5_and),
	/* 98 */ OPCODE(o5_systemOps), OPCODE(o5_doSentence), OPCODE(o5_move), OPCODE(o5_multiply),
	/* 9C */ OPCODE(o5_startSound), OPCODE(o5_ifClassOfIs), OPCODE(o5_walkActorTo), OPCODE(o5_isActorInBox),
	/* A0 */ OPCODE(o5_stopObjectCode), OPCODE(o5_putActor), OPCODE(o5_getAnimCounter), OPCODE(o5_getActorY),
	/* A4 */ OPCODE(o5_loadRoomWithEgo), OPCODE(o5_pickupObject), OPCODE(o5_setVarRange), OPCODE(o5_saveLoadVars),
	/* A8 */ OPCODE(o5_notEqualZero), OPCODE(o5_setOwnerOf), OPCODE(o5_startScript), OPCODE(o5_saveRestoreVerbs),
	/* AC */ OPCODE(o5_expression), OPCODE(o5_putActorInRoom), OPCODE(o5_wait), OPCODE(o5_ifNotState),
	/* B0 */ OPCODE(o5_matrixOps), OPCODE(o5_getInventoryCount), OPCODE(o5_setCameraAt), OPCODE(o5_roomOps),
	/* B4 */ OPCODE(o5_getDist), OPCODE(o5_findObject), OPCODE(o5_walkActorToObject), OPCODE(o5_startObject),
	/* B8 */ OPCODE(o5_lessOrEqual), OPCODE(o5_doSentence), OPCODE(o5_subtract), OPCODE(o5_getActorScale),
	/* BC */ OPCODE(o5_stopSound), OPCODE(o5_findInventory), OPCODE(o5_walkActorTo), OPCODE(o5_drawBox),
	/* C0 */ OPCODE(o5_endCutscene), OPCODE(o5_putActor), OPCODE(o5_chainScript), OPCODE(o5_getActorX),
	/* C4 */ OPCODE(o5_isLess), OPCODE(o5_drawObject), OPCODE(o5_decrement), OPCODE(o5_setState),
	/* C8 */ OPCODE(o5_isEqual), OPCODE(o5_faceActor), OPCODE(o5_startScript), OPCODE(o5_getVerbEntrypoint),
	/* CC */ OPCODE(o5_pseudoRoom), OPCODE(o5_walkActorToActor), OPCODE(o5_putActorAtObject), OPCODE(o5_ifState),
	/* D0 */ OPCODE(o5_pickupObjectOld), OPCODE(o5_animateActor), OPCODE(o5_actorFollowCamera), OPCODE(o5_actorOps),
	/* D4 */ OPCODE(o5_setObjectName), OPCODE(o5_actorFromPos), OPCODE(o5_getActorMoving), OPCODE(o5_or),
	/* D8 */ OPCODE(o5_printEgo), OPCODE(o5_doSentence), OPCODE(o5_add), OPCODE(o5_divide),
	/* DC */ OPCODE(o5_oldRoomEffect), OPCODE(o5_setClass), OPCODE(o5_walkActorTo), OPCODE(o5_isActorInBox),
	/* E0 */ OPCODE(o5_freezeScripts), OPCODE(o5_putActor), OPCODE(o5_stopScript), OPCODE(o5_getActorFacing),
	/* E4 */ OPCODE(o5_loadRoomWithEgo), OPCODE(o5_pickupObject), OPCODE(o5_getClosestObjActor), OPCODE(o5_getStringWidth),
	/* E8 */ OPCODE(o5_isScriptRunning), OPCODE(o5_setOwnerOf), OPCODE(o5_startScript), OPCODE(o5_debug),
	/* EC */ OPCODE(o5_getActorWidth), OPCODE(o5_putActorInRoom), OPCODE(o5_stopObjectScript), OPCODE(o5_ifNotState),
	/* F0 */ OPCODE(o5_lights), OPCODE(o5_getActorCostume), OPCODE(o5_loadRoom), OPCODE(o5_roomOps),
	/* F4 */ OPCODE(o5_getDist), OPCODE(o5_findObject), OPCODE(o5_walkActorToObject), OPCODE(o5_startObject),
	/* F8 */ OPCODE(o5_isGreater), OPCODE(o5_doSentence), OPCODE(o5_verbOps), OPCODE(o5_getActorWalkBox),
	/* FC */ OPCODE(o5_isSoundRunning), OPCODE(o5_findInventory), OPCODE(o5_walkActorTo), OPCODE(o5_drawBox),
};

} // End of anonymous namespace

#undef OPCODE

void KlermEngine_v5::setupOpcodes() {
	_opcodes = kOpcodesV5;
}

void KlermEngine_v5::executeOpcode(byte i) {
	const OpcodeProc proc = _opcodes[i].proc;
	(this->*proc)();
}

const char *KlermEngine_v5::getOpcodeName(byte i) {
	return _opcodes[i].desc;
}

namespace {

// Walks to an actor that two games' scripts ask for although it cannot
// happen there; they do nothing.
struct IgnoredActorWalk {
	byte gameId;
	byte version;  // 0: any
	int actorA, actorB, distance, script;
};

const IgnoredActorWalk kIgnoredActorWalks[] = {
	{GID_LOOM, 4, 1, 0, 255, 98},
	{GID_ATLANTIS, 0, 1, 106, 255, 210},
};

// No actor or object lies this far or farther.
const int kFarDistance = 255;
// The pixels of one position unit of versions 0 to 2.
const int kOldUnitWidth = 8, kOldUnitHeight = 2;

} // End of anonymous namespace

void KlermEngine_v5::o5_actorFromPos() {
	fetchResultVarNumber();
	const int x = fetchWordOrVariable(0x80);
	const int y = fetchWordOrVariable(0x40);
	setResult(getActorFromPos(x, y));
}

void KlermEngine_v5::o5_getClosestObjActor() {
	fetchResultVarNumber();
	const int obj = fetchWordOrVariable(0x80);
	int closest = kFarDistance, best = kFarDistance;
	// Downward with a strict comparison: the highest number wins a tie.
	for (int i = VAR(VAR_ACTOR_RANGE_MAX); i >= VAR(VAR_ACTOR_RANGE_MIN); i--) {
		const int dist = getObjActToObjActDist(obj, i);
		if (dist < best) {
			best = dist;
			closest = i;
		}
	}
	setResult(closest);
}

void KlermEngine_v5::o5_getStringWidth() {
	fetchResultVarNumber();
	const int string = fetchByteOrVariable(0x80);
	const byte *ptr = string >= 0 && string < _numArray ? getStringAddress(string) : 0;
	if (!ptr)
		error("Assertion failed ptr");
	// A script may have written over the string's terminator: the width is
	// measured on a copy of the whole string that has one.
	const uint32 size = getResourceSize(rtString, string);
	Common::Array<byte> text;
	text.resize(size + 1);
	memcpy(text.begin(), ptr, size);
	text[size] = 0;
	setResult(_charsetRenderer->getStringWidth(0, text.begin()));
}

void KlermEngine_v5::o5_pickupObjectOld() {
	const int obj = fetchWordOrVariable(0x80);
	if (obj < 1)
		error("pickupObjectOld received invalid index %d (script %d)", obj, vm_slot[_currentScript].number);
	if (getObjectIndex(obj) == -1 || whereIsObject(obj) == WIO_INVENTORY)
		return;
	addObjectToInventory(obj, _roomResource);
	markObjectStripsDirty(obj);
	putOwner(obj, VAR(VAR_EGO));
	putClass(obj, kUntouchableClass, true);
	putState(obj, 1);
	clearDrawObjectQueue();
	runInventoryScript(1);
}

void KlermEngine_v5::o5_walkActorToActor() {
	const int nr = fetchByteOrVariable(0x80);
	const int nr2 = fetchByteOrVariable(0x40);
	int dist = fetchScriptByte();
	const int script = vm_slot[_currentScript].number;
	for (const IgnoredActorWalk &w : kIgnoredActorWalks) {
		if (_game.id == w.gameId && (!w.version || _game.version == w.version) && nr == w.actorA && nr2 == w.actorB &&
		    dist == w.distance && script == w.script)
			return;
	}
	Actor *a = derefActor(nr, "o5_walkActorToActor");
	if (!a->inCurrentRoom())
		return;
	Actor *a2 = derefActor(nr2, "o5_walkActorToActor(2)");
	if (!a2->inCurrentRoom())
		return;
	// Versions up to 2 place actors in units of 8 pixels across and 2 down;
	// the distance is in the across units.
	const bool oldUnits = _game.version <= 2;
	if (oldUnits) {
		dist *= kOldUnitWidth;
	} else if (dist == kFarDistance) {
		// Far enough that the two do not overlap at their scales.
		dist = a2->_scaleH * a2->_actorWidth / 510 + a->_scaleH * a->_actorWidth / 255;
	}
	int x = a2->_position.x;
	int y = a2->_position.y;
	int ownX = a->_position.x;
	if (oldUnits) {
		x *= kOldUnitWidth;
		y *= kOldUnitHeight;
		ownX *= kOldUnitWidth;
	}
	if (x < ownX)
		x += dist;
	else
		x -= dist;
	if (oldUnits) {
		byte box;
		const Common::Point p = a->adjustToNearestBox(x / kOldUnitWidth, y / kOldUnitHeight, &box);
		a->startWalkActor(p.x, p.y, -1);
		return;
	}
	if (_game.version == 3) {
		byte box;
		const Common::Point p = a->adjustToNearestBox(x, y, &box);
		a->startWalkActor(p.x, p.y, -1);
		return;
	}
	a->startWalkActor(x, y, -1);
}

int KlermEngine_v5::fetchVariableValue() {
	return readVar(fetchScriptWord());
}

int KlermEngine_v5::fetchByteOrVariable(byte mask) {
	if (_opcode & mask)
		return fetchVariableValue();
	return fetchScriptByte();
}

int KlermEngine_v5::fetchWordOrVariable(byte mask) {
	if (_opcode & mask)
		return fetchVariableValue();
	return fetchScriptWordSigned();
}

int KlermEngine_v5::fetchArgumentList(int *args) {
	for (int i = 0; i < kMaxArguments; i++)
		args[i] = 0;
	int count = 0;
	while ((_opcode = fetchScriptByte()) != 0xFF) {
		// More values than a script can take are read and dropped.
		int value = fetchWordOrVariable(0x80);
		if (count < kMaxArguments)
			args[count] = value;
		count++;
	}
	return count < kMaxArguments ? count : kMaxArguments;
}

void KlermEngine_v5::jumpRelative(bool cond) {
	int16 offset = (int16)fetchScriptWord();
	if (!cond) {
		const byte *target = _scriptPointer + offset;
		if (target < _scriptOrgPointer || target > _scriptEnd)
			error("Script %d jumps outside its code", vm_slot[_currentScript].number);
		_scriptPointer = target;
	}
}

void KlermEngine::breakHere() {
	saveScriptPointer();
	_currentScript = 0xFF;
}

void KlermEngine_v5::o5_jumpRelative() {
	jumpRelative(false);
}

namespace {

const int kManiacDemoScript = 173;
const int kManiacDemoCount = 180;
const int kManiacDemoMeantCount = 100;

} // End of anonymous namespace

void KlermEngine_v5::o5_isEqual() {
	int var = (_game.version <= 2) ? fetchScriptByte() : fetchScriptWord();
	int16 a = (int16)readVar(var);
	int16 b = (int16)fetchWordOrVariable(0x80);
	// This game's sound-card test wants its own answer for card 5.
	if (_game.id == GID_MONKEY2 && VAR_EXISTS(VAR_SOUNDCARD) && var == VAR_SOUNDCARD && b == 5)
		b = a;
	// The version 2 maniac demo waits in script 173 for a count it never
	// reaches; it meant the one it does.
	if (_game.id == GID_MANIAC && _game.version == 2 && (_game.features & GF_DEMO) && b == kManiacDemoCount &&
	    isScriptRunning(kManiacDemoScript))
		b = kManiacDemoMeantCount;
	jumpRelative(b == a);
}

void KlermEngine_v5::o5_isNotEqual() {
	int16 a = (int16)fetchVariableValue();
	int16 b = (int16)fetchWordOrVariable(0x80);
	jumpRelative(b != a);
}

void KlermEngine_v5::o5_isGreater() {
	int16 a = (int16)fetchVariableValue();
	int16 b = (int16)fetchWordOrVariable(0x80);
	jumpRelative(b > a);
}

void KlermEngine_v5::o5_isGreaterEqual() {
	int16 a = (int16)fetchVariableValue();
	int16 b = (int16)fetchWordOrVariable(0x80);
	jumpRelative(b >= a);
}

void KlermEngine_v5::o5_isLess() {
	int16 a = (int16)fetchVariableValue();
	int16 b = (int16)fetchWordOrVariable(0x80);
	jumpRelative(b < a);
}

void KlermEngine_v5::o5_lessOrEqual() {
	int16 a = (int16)fetchVariableValue();
	int16 b = (int16)fetchWordOrVariable(0x80);
	// Two scripts of the FM-TOWNS indy3 compare with a value that never
	// holds there; they always take the jump.
	const int script = vm_slot[_currentScript].number;
	if (_game.id == GID_INDY3 && _game.platform == Common::kPlatformFMTowns && _roomResource == 70 &&
	    (script == 200 || script == 203) && b == (int16)0xFF00) {
		jumpRelative(false);
		return;
	}
	jumpRelative(b <= a);
}

void KlermEngine_v5::o5_equalZero() {
	jumpRelative((int16)fetchVariableValue() == 0);
}

void KlermEngine_v5::o5_notEqualZero() {
	jumpRelative((int16)fetchVariableValue() != 0);
}

void KlermEngine_v5::o5_move() {
	fetchResultVarNumber();
	setResult(fetchWordOrVariable(0x80));
}

namespace {

// Positions that a script of the version 4 loom adds up for its local
// variable 0 in room 20; the positions the picture needs.
const struct AddedValue {
	int stored, meant;
} kLoomScript210Positions[] = {{130, 170}, {138, 145}, {324, 186}, {342, 227}, {384, 42}, {564, 180}};

} // End of anonymous namespace

void KlermEngine_v5::o5_add() {
	fetchResultVarNumber();
	int a = fetchWordOrVariable(0x80);
	if (_game.id == GID_LOOM && _game.version == 4 && vm_slot[_currentScript].number == 210 && _currentRoom == 20 &&
	    _resultVarNumber == 0x4000) {
		for (const AddedValue &v : kLoomScript210Positions) {
			if (a == v.stored) {
				a = v.meant;
				break;
			}
		}
	}
	setResult((int)((uint32)readVar(_resultVarNumber) + (uint32)a));
}

void KlermEngine_v5::o5_subtract() {
	fetchResultVarNumber();
	int a = fetchWordOrVariable(0x80);
	setResult((int)((uint32)readVar(_resultVarNumber) - (uint32)a));
}

void KlermEngine_v5::o5_multiply() {
	fetchResultVarNumber();
	int a = fetchWordOrVariable(0x80);
	setResult((int)((uint32)readVar(_resultVarNumber) * (uint32)a));
}

void KlermEngine_v5::o5_divide() {
	fetchResultVarNumber();
	int a = fetchWordOrVariable(0x80);
	if (a == 0)
		error("Divide by zero");
	const int value = readVar(_resultVarNumber);
	setResult(a == -1 ? (int)(0u - (uint32)value) : value / a);
}

void KlermEngine_v5::o5_increment() {
	fetchResultVarNumber();
	setResult((int)((uint32)readVar(_resultVarNumber) + 1));
}

void KlermEngine_v5::o5_decrement() {
	fetchResultVarNumber();
	setResult((int)((uint32)readVar(_resultVarNumber) - 1));
}

void KlermEngine_v5::o5_and() {
	fetchResultVarNumber();
	int a = fetchWordOrVariable(0x80);
	setResult(readVar(_resultVarNumber) & a);
}

void KlermEngine_v5::o5_or() {
	fetchResultVarNumber();
	int a = fetchWordOrVariable(0x80);
	setResult(readVar(_resultVarNumber) | a);
}

void KlermEngine_v5::o5_getRandomNr() {
	fetchResultVarNumber();
	setResult(randomUpTo(fetchByteOrVariable(0x80)));
}

namespace {

// The first of the Macintosh indy3's inventory layout variables.
const int kMacInventoryFirstVar = 68;

} // End of anonymous namespace

void KlermEngine_v5::o5_setVarRange() {
	fetchResultVarNumber();
	for (int count = fetchScriptByte(); count > 0; count--) {
		int value = (_opcode & 0x80) ? fetchScriptWordSigned() : fetchScriptByte();
		writeVar(_resultVarNumber, value);
		_resultVarNumber++;
	}
	// The Macintosh indy3 lays its inventory out in variables the scripts
	// leave for the other releases' layout.
	if (_game.id == GID_INDY3 && _game.platform == Common::kPlatformMacintosh) {
		static const int kMacInventoryLayout[] = {0, 0, 168, 0, 168, 0, 168, 0, 176, 176, 184, 184, 192, 192};
		for (int i = 0; i < (int)ARRAYSIZE(kMacInventoryLayout); i++)
			writeVar(kMacInventoryFirstVar + i, kMacInventoryLayout[i]);
	}
}

void KlermEngine_v5::o5_expression() {
	_klermStackPos = 0;
	fetchResultVarNumber();
	uint32 dst = _resultVarNumber;
	while ((_opcode = fetchScriptByte()) != 0xFF) {
		int a, b;
		switch (_opcode & 0x1F) {
		case 1:
			push(fetchWordOrVariable(0x80));
			break;
		// The sums, products and the one quotient that do not fit wrap as
		// the games' machines did.
		case 2:
			a = pop();
			b = pop();
			push((int)((uint32)a + (uint32)b));
			break;
		case 3:
			a = pop();
			b = pop();
			push((int)((uint32)b - (uint32)a));
			break;
		case 4:
			a = pop();
			b = pop();
			push((int)((uint32)a * (uint32)b));
			break;
		case 5:
			a = pop();
			if (a == 0)
				error("Divide by zero");
			b = pop();
			push(a == -1 ? (int)(0u - (uint32)b) : b / a);
			break;
		case 6:
			_opcode = fetchScriptByte();
			executeOpcode(_opcode);
			// The opcode may have ended this very script: nothing more of it
			// runs, the expression's result included.
			if (_currentScript == 0xFF)
				return;
			push(_klermVars[0]);
			break;
		default:
			break;
		}
	}
	_resultVarNumber = dst;
	setResult(pop());
}

void KlermEngine_v5::o5_startScript() {
	int op = _opcode;
	int script = fetchByteOrVariable(0x80);
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	fetchArgumentList(args);
	if (_game.id == GID_ZAK && _game.platform == Common::kPlatformFMTowns && script == 171)
		return;
	runScript(script, (op & 0x20) != 0, (op & 0x40) != 0, args);
}

void KlermEngine_v5::o5_chainScript() {
	int script = fetchByteOrVariable(0x80);
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	fetchArgumentList(args);
	int cur = _currentScript;
	if (_game.id == GID_INDY3 && vm_slot[cur].number == 32 && script == 33)
		args[5] = vm_localvar[cur][5];
	vm_slot[cur].number = 0;
	vm_slot[cur].status = ssDead;
	_currentScript = 0xFF;
	runScript(script, vm_slot[cur].freezeResistant, vm_slot[cur].recursive, args);
}

namespace {

// A script that stops another one while a line is still being spoken: the
// stop waits until the line is over, so the line is not cut off.
const struct StopAfterTalk {
	byte gameId;
	int script, room, runningScript;
} kStopsAfterTalk[] = {
	{GID_ATLANTIS, 164, 50, 213},
};

} // End of anonymous namespace

void KlermEngine_v5::o5_stopScript() {
	const byte *opcodeStart = _scriptPointer - 1;
	int script = fetchByteOrVariable(0x80);
	for (const StopAfterTalk &s : kStopsAfterTalk) {
		if (_game.id == s.gameId && script == s.script && _roomResource == s.room &&
		    vm_slot[_currentScript].number == s.runningScript && VAR(VAR_HAVE_MSG)) {
			_scriptPointer = opcodeStart;
			breakHere();
			return;
		}
	}
	if (!script)
		stopObjectCode();
	else
		stopScript(script);
}

void KlermEngine_v5::o5_stopObjectScript() {
	stopObjectScript(fetchWordOrVariable(0x80));
}

void KlermEngine_v5::o5_stopObjectCode() {
	stopObjectCode();
}

void KlermEngine_v5::o5_isScriptRunning() {
	fetchResultVarNumber();
	setResult(isScriptRunning(fetchByteOrVariable(0x80)) ? 1 : 0);
}

void KlermEngine_v5::o5_breakHere() {
	breakHere();
}

void KlermEngine_v5::o5_delay() {
	int delay = fetchScriptByte();
	delay |= fetchScriptByte() << 8;
	delay |= fetchScriptByte() << 16;
	vm_slot[_currentScript].delay = delay;
	vm_slot[_currentScript].status = ssPaused;
	breakHere();
}

void KlermEngine_v5::o5_delayVariable() {
	vm_slot[_currentScript].delay = fetchVariableValue();
	vm_slot[_currentScript].status = ssPaused;
	breakHere();
}

void KlermEngine_v5::o5_freezeScripts() {
	int flag = fetchByteOrVariable(0x80);
	if (flag)
		freezeScripts(flag);
	else
		unfreezeScripts();
}

void KlermEngine_v5::o5_debug() {
	int a = fetchWordOrVariable(0x80);
	debugChannelMessage(kDebugGeneral, "o5_debug(%d)", a);
}

void KlermEngine_v5::o5_systemOps() {
	byte subOp = fetchScriptByte();
	switch (subOp) {
	case 1:
		restart();
		break;
	case 3:
		quitGame();
		break;
	case 2:
		pauseGame();
		break;
	default:
		error("o5_systemOps: unknown subopcode %d", subOp);
	}
}

void KlermEngine_v5::o5_getAnimCounter() {
	// Version 3 has the scripts' save and load query in this place.
	if (_game.version == 3) {
		o5_saveLoadGame();
		return;
	}
	fetchResultVarNumber();
	setResult(derefActor(fetchByteOrVariable(0x80), "o5_getAnimCounter")->_limbState.markerCount);
}

namespace {

// What o5_saveLoadGame answers the scripts.
enum SaveLoadGameResult {
	kSaveLoadSlots = 100,
	kSaveLoadNotByScripts = 2,
	kSaveLoadLoaded = 3,
	kSaveLoadFailed = 5,
	kSaveLoadSlotUsed = 6,
	kSaveLoadSlotFree = 7
};

} // End of anonymous namespace

void KlermEngine_v5::o5_saveLoadGame() {
	fetchResultVarNumber();
	int a = fetchByteOrVariable(0x80);
	int slot = (a & 0x1F) + (_game.version <= 2 ? 1 : 0);
	// The oldest maniac knows only loading slot 1 and saving.
	if (_game.id == GID_MANIAC && _game.version <= 1) {
		if (a == 2 || (a != 1 && _game.platform == Common::kPlatformNES)) {
			setResult(kSaveLoadNotByScripts);
			return;
		}
		if (a != 1)
			error("o5_saveLoadGame: unknown subopcode %d", a);
		a = 0x40;
		slot = 1;
	}
	switch (a & 0xE0) {
	case 0x00:
		setResult(kSaveLoadSlots);
		break;
	case 0x20:
		setResult(_game.id == GID_INDY3 ? 0 : 1);
		break;
	case 0x40:
		setResult(loadState(slot, true) ? kSaveLoadLoaded : kSaveLoadFailed);
		break;
	case 0x80:
		// Saving is the player's, through the menu.
		setResult(kSaveLoadNotByScripts);
		break;
	case 0xC0:
		setResult(isSaveSlotUsed(slot, kSaveLoadSlots) ? kSaveLoadSlotUsed : kSaveLoadSlotFree);
		break;
	default:
		error("o5_saveLoadGame: unknown subopcode %d", a & 0xE0);
	}
}

namespace {

// The sub-operations of o5_saveLoadVars, by their low five bits.
enum SaveLoadVarsOp {
	kVarsOpRange = 1,
	kVarsOpStrings = 2,
	kVarsOpFileName = 3,
	kVarsOpEnd = 4,
	kVarsOpForgetFile = 31
};

// indy3's IQ-point strings: the episode's (saved) and the series' (loaded).
const int kIndy3EpisodeIQ = 7, kIndy3SeriesIQ = 9;

} // End of anonymous namespace

void KlermEngine_v5::o5_saveLoadVars() {
	// Version 5 keeps no variables outside its saved games.
	if (_game.version >= 5)
		return;
	const bool saving = fetchScriptByte() == 1;
	while ((_opcode = fetchScriptByte()) != 0) {
		switch (_opcode & 0x1F) {
		case kVarsOpRange: {
			fetchResultVarNumber();
			const int first = _resultVarNumber;
			fetchResultVarNumber();
			if (saving)
				debug(0, "stub saveVars: vars %d -> %d", first, _resultVarNumber);
			else
				debug(0, "stub loadVars: vars %d -> %d", first, _resultVarNumber);
			break;
		}
		case kVarsOpStrings: {
			const int a = fetchByteOrVariable(0x80);
			const int b = fetchByteOrVariable(0x40);
			if (saving) {
				if (_game.id == GID_INDY3 && a == kIndy3EpisodeIQ && b == kIndy3EpisodeIQ)
					saveIQPoints();
			} else if (a == kIndy3SeriesIQ && b == kIndy3SeriesIQ) {
				if (_game.id == GID_INDY3)
					loadIQPoints();
			} else {
				fillStringsWithSaveNames(a, b);
			}
			break;
		}
		case kVarsOpFileName:
			// The file these operations name; the IQ file has its own name.
			_scriptPointer += messageLength(0) + 1;
			break;
		case kVarsOpEnd:
			return;
		case kVarsOpForgetFile:
			return;
		default:
			break;
		}
	}
}



bool KlermEngine_v5::waitsForSentence() {
	// A queued sentence that is not frozen will run; a frozen one, or none,
	// leaves the wait to the sentence script still in its slot.
	if (_sentenceNum && !_sentence[_sentenceNum - 1].freezeCount)
		return true;
	return isScriptInSlots(VAR(VAR_SENTENCE_SCRIPT));
}

void KlermEngine_v5::o5_wait() {
	const byte *oldaddr = _scriptPointer - 1;
	// indy3 waits only for messages and writes no sub-opcode, but on the
	// Macintosh.
	if (_game.id == GID_INDY3 && _game.platform != Common::kPlatformMacintosh)
		_opcode = 2;
	else
		_opcode = fetchScriptByte();
	switch (_opcode & 0x1F) {
	case 1: {
		const Actor *a = derefActorSafe(fetchByteOrVariable(0x80), "o5_wait");
		if (a && a->_walkState)
			break;
		return;
	}
	case 2:
		if (VAR(VAR_HAVE_MSG))
			break;
		return;
	case 3:
		if (camera._cur.x / 8 != camera._dest.x / 8)
			break;
		return;
	case 4:
		if (waitsForSentence())
			break;
		return;
	default:
		error("o5_wait: unknown subopcode %d", _opcode & 0x1F);
	}
	// Waiting: the opcode runs again in the next frame.
	_scriptPointer = oldaddr;
	breakHere();
}

void KlermEngine_v5::o5_loadRoom() {
	int room = fetchByteOrVariable(0x80);
	if (!(_game.features & GF_SMALL_HEADER) || room != _currentRoom)
		startScene(room, 0, 0);
	_fullRedraw = true;
}

void KlermEngine_v5::o5_setCameraAt() {
	setCameraAtX(fetchWordOrVariable(0x80));
}

void KlermEngine_v5::o5_panCameraTo() {
	panCameraTo(fetchWordOrVariable(0x80), 0);
}

void KlermEngine_v5::o5_lights() {
	int a = fetchByteOrVariable(0x80);
	int b = fetchScriptByte();
	int c = fetchScriptByte();
	if (c == 0)
		VAR(VAR_CURRENT_LIGHTS) = a;
	else if (c == 1) {
		_flashlight.widthStrips = (uint16)a;
		_flashlight.heightStrips = (uint16)b;
	}
	_fullRedraw = true;
}

namespace {

// The sub-operations of o5_roomOps, by their low five bits.
enum RoomOp {
	kRoomOpScroll = 1,
	kRoomOpColor = 2,
	kRoomOpScreen = 3,
	kRoomOpPalColor = 4,
	kRoomOpShakeOn = 5,
	kRoomOpShakeOff = 6,
	kRoomOpScale = 7,
	kRoomOpIntensity = 8,
	kRoomOpSaveLoad = 9,
	kRoomOpEffect = 10,
	kRoomOpRgbIntensity = 11,
	kRoomOpShadow = 12,
	kRoomOpSaveString = 13,
	kRoomOpLoadString = 14,
	kRoomOpPalManipulate = 15,
	kRoomOpColorCycleDelay = 16
};

// The old room effect of the version 3 FM-TOWNS releases that shows the
// background again.
const int kTownsRestoreScreen = 4;
// A cycle's script delay is in jiffies of 1/76 of the cycle rate's unit.
const int kCycleDelayJiffies = 76;
// The slot of the saves a script asks for (sub-operation 9).
const int kScriptSaveSlot = 99;

} // End of anonymous namespace

namespace {

// Effects of the FM-TOWNS releases made by that machine's hardware; the
// screen changes without them.
const struct EffectRange {
	int first, last;
} kUnhandledTownsEffects[] = {{8, 13}, {16, 22}, {30, 30}};

} // End of anonymous namespace

bool KlermEngine_v5::isUnhandledTownsEffect(int effect) const {
	if (_game.platform != Common::kPlatformFMTowns)
		return false;
	for (const EffectRange &r : kUnhandledTownsEffects) {
		if (effect >= r.first && effect <= r.last)
			return true;
	}
	return false;
}

int KlermEngine_v5::scrollLimit(int x) const {
	// Raised to half a screen, then lowered to half a screen before the
	// room's end: in a room narrower than the screen the second wins.
	const int half = _screenWidth / 2;
	if (x < half)
		x = half;
	if (x > _roomWidth - half)
		x = _roomWidth - half;
	return x;
}

void KlermEngine_v5::setRoomEffects(int effects) {
	if (effects) {
		_roomExitEffect = effects & 0xFF;
		_roomEntryEffect = effects >> 8;
	} else {
		// 0 shows the new room's screen now.
		fadeIn(_nextFadeInEffect);
	}
}

void KlermEngine_v5::o5_oldRoomEffect() {
	_opcode = fetchScriptByte();
	if ((_opcode & 0x1F) != 3)
		return;
	const int effects = fetchWordOrVariable(0x80);
	if (_game.version == 3 && _game.platform == Common::kPlatformFMTowns && effects == kTownsRestoreScreen) {
		// The FM-TOWNS releases show the room's background again at once.
		VirtScreen &vs = _virtscr[kMainVirtScreen];
		restoreBackground(0, vs.topline, vs.w, vs.topline + vs.h);
		vs.setDirtyRange(0, vs.h);
		updateDirtyScreen(kMainVirtScreen);
		return;
	}
	setRoomEffects(effects);
}

void KlermEngine_v5::fetchScalesAndColorRange(int *rgb, int &start, int &end) {
	rgb[0] = fetchWordOrVariable(0x80);
	rgb[1] = fetchWordOrVariable(0x40);
	rgb[2] = fetchWordOrVariable(0x20);
	_opcode = fetchScriptByte();
	start = fetchByteOrVariable(0x80);
	end = fetchByteOrVariable(0x40);
}

void KlermEngine_v5::o5_roomOps() {
	int a = 0, b = 0;
	// Version 3 (but on the PC-Engine) writes two operands before every
	// sub-opcode; the operations of one or two operands take them, those of
	// more read the rest after the sub-opcode.
	const bool operandsFirst = _game.version == 3 && _game.platform != Common::kPlatformPCEngine;
	if (operandsFirst) {
		a = fetchWordOrVariable(0x80);
		b = fetchWordOrVariable(0x40);
	}
	auto ownOperands = [&]() {
		if (!operandsFirst) {
			a = fetchWordOrVariable(0x80);
			b = fetchWordOrVariable(0x40);
		}
	};
	_opcode = fetchScriptByte();
	switch (_opcode & 0x1F) {
	case kRoomOpScroll:
		ownOperands();
		VAR(VAR_CAMERA_MIN_X) = scrollLimit(a);
		VAR(VAR_CAMERA_MAX_X) = scrollLimit(b);
		break;
	case kRoomOpColor:
		ownOperands();
		if (!(_game.features & GF_SMALL_HEADER))
			error("room-color is no longer a valid command");
		checkRange(0, a, 256, "o5_roomOps: 2: room color slot");
		checkRange(0, b, 255, "o5_roomOps: 2: room color slot");
		_roomPalette[b] = (byte)a;
		_fullRedraw = true;
		break;
	case kRoomOpScreen:
		ownOperands();
		initScreens(a, b);
		break;
	case kRoomOpPalColor: {
		if (_game.features & GF_SMALL_HEADER) {
			// The small-header games set a shadow colour here.
			ownOperands();
			checkRange(0, a, 256, "o5_roomOps: 4: room color slot");
			checkRange(0, b, 255, "o5_roomOps: 4: room color slot");
			if (_shadowPalette)
				_shadowPalette[b] = (byte)a;
			markPaletteRangeDirty(b, b);
			break;
		}
		int r = fetchWordOrVariable(0x80);
		int g = fetchWordOrVariable(0x40);
		int bl = fetchWordOrVariable(0x20);
		_opcode = fetchScriptByte();
		int index = fetchByteOrVariable(0x80);
		setPalColor(index, r, g, bl);
		break;
	}
	case kRoomOpShakeOn:
		setShake(1);
		break;
	case kRoomOpShakeOff:
		setShake(0);
		break;
	case kRoomOpIntensity: {
		a = fetchByteOrVariable(0x80);
		int start = fetchByteOrVariable(0x40);
		int end = fetchByteOrVariable(0x20);
		darkenPalette(a, a, a, start, end);
		break;
	}
	case kRoomOpEffect:
		if (!operandsFirst)
			a = fetchWordOrVariable(0x80);
		if (isUnhandledTownsEffect(a)) {
			debug(0, "o5_roomOps: unhandled FM-TOWNS fadeEffect %d", a);
			break;
		}
		setRoomEffects(a);
		break;
	case kRoomOpRgbIntensity: {
		int rgb[3], start, end;
		fetchScalesAndColorRange(rgb, start, end);
		darkenPalette(rgb[0], rgb[1], rgb[2], start, end);
		break;
	}
	case kRoomOpColorCycleDelay:
		if (!operandsFirst) {
			a = fetchByteOrVariable(0x80);
			b = fetchByteOrVariable(0x40);
		}
		checkRange(1, a, kNumColorCycles, "o5_roomOps: 16: color cycle");
		_colorCycles[a - 1].delay = b ? 16384 / (b * kCycleDelayJiffies) : 0;
		break;
	case kRoomOpScale: {
		int scale1 = fetchByteOrVariable(0x80);
		int y1 = fetchByteOrVariable(0x40);
		_opcode = fetchScriptByte();
		int scale2 = fetchByteOrVariable(0x80);
		int y2 = fetchByteOrVariable(0x40);
		_opcode = fetchScriptByte();
		int slot = fetchByteOrVariable(0x40);
		setScaleSlot(slot - 1, 0, y1, scale1, 0, y2, scale2);
		break;
	}
	case kRoomOpSaveString:
	case kRoomOpLoadString: {
		a = fetchByteOrVariable(0x80);
		char filename[256];
		int len = 0;
		byte c;
		while ((c = fetchScriptByte()) != 0) {
			if (len < (int)sizeof(filename) - 1)
				filename[len++] = (char)c;
		}
		filename[len] = 0;
		if ((_opcode & 0x1F) == kRoomOpSaveString)
			saveStringToFile(a, filename);
		else
			loadStringFromFile(a, filename);
		break;
	}
	case kRoomOpSaveLoad:
		// The game's own save request: one slot of its own, kept apart
		// from the player's saves.
		if (!operandsFirst) {
			a = fetchByteOrVariable(0x80);
			fetchByteOrVariable(0x40);
		}
		_saveLoadRequest = a;
		_saveLoadSlot = kScriptSaveSlot;
		_saveLoadTemporary = true;
		break;
	case kRoomOpShadow: {
		int rgb[3], start, end;
		fetchScalesAndColorRange(rgb, start, end);
		buildShadowPalette(rgb[0], rgb[1], rgb[2], start, end, 0, 256);
		break;
	}
	case kRoomOpPalManipulate: {
		a = fetchByteOrVariable(0x80);
		_opcode = fetchScriptByte();
		b = fetchByteOrVariable(0x80);
		int c = fetchByteOrVariable(0x40);
		_opcode = fetchScriptByte();
		int d = fetchByteOrVariable(0x80);
		palManipulateInit(a, b, c, d);
		break;
	}
	default:
		error("o5_roomOps: unknown subopcode %d", _opcode & 0x1F);
	}
}

namespace {

// The sub-operations of o5_verbOps, by their low five bits.
enum VerbOp {
	kVerbOpImage = 1,
	kVerbOpName = 2,
	kVerbOpColor = 3,
	kVerbOpHiColor = 4,
	kVerbOpAt = 5,
	kVerbOpOn = 6,
	kVerbOpOff = 7,
	kVerbOpDelete = 8,
	kVerbOpNew = 9,
	kVerbOpDimColor = 16,
	kVerbOpDim = 17,
	kVerbOpKey = 18,
	kVerbOpCenter = 19,
	kVerbOpNameString = 20,
	kVerbOpImageInRoom = 22,
	kVerbOpBackColor = 23
};

// The sub-operations of o5_cursorCommand.
enum CursorOp {
	kCursorOpShow = 1,
	kCursorOpHide = 2,
	kCursorOpUserPutOn = 3,
	kCursorOpUserPutOff = 4,
	kCursorOpSoftOn = 5,
	kCursorOpSoftOff = 6,
	kCursorOpUserPutSoftOn = 7,
	kCursorOpUserPutSoftOff = 8,
	kCursorOpImage = 10,
	kCursorOpHotspot = 11,
	kCursorOpSet = 12,
	kCursorOpCharset = 13,
	kCursorOpColors = 14
};

const int kNumBuiltinCursors = 4;

// The two pieces of monkey2's music that must not overlap.
const int kWoodtickMusic = 110;
const int kLargoTheme = 151;

// What the FM-TOWNS scripts ask of their CD audio through o5_startMusic:
// whether it is silent, and the sound it plays.
const int kTownsCDIdle = 0;
const int kTownsCDSound = 254;

} // End of anonymous namespace

namespace {

// Verbs that two releases draw elsewhere than their scripts place them.
const struct VerbPlacement {
	byte gameId;
	byte version;                  // 0: any
	Common::Platform platform;     // kPlatformUnknown: any
	uint16 verbs[4];               // 0 ends the list
	int16 dx, dy;
} kVerbPlacements[] = {
	{GID_INDY3, 0, Common::kPlatformMacintosh, {1, 2, 9, 0}, 16, 0},
	{GID_INDY3, 0, Common::kPlatformMacintosh, {4, 5, 8, 0}, 60, 0},
	{GID_INDY3, 0, Common::kPlatformMacintosh, {10, 11, 12, 0}, 36, 0},
	{GID_INDY3, 0, Common::kPlatformMacintosh, {13, 32, 33, 34}, 90, 0},
	{GID_INDY3, 0, Common::kPlatformMacintosh, {107, 0, 0, 0}, -54, 16},
	{GID_INDY3, 0, Common::kPlatformMacintosh, {108, 0, 0, 0}, -54, 8},
	{GID_LOOM, 4, Common::kPlatformUnknown, {90, 91, 0, 0}, 0, -7},
	{GID_LOOM, 4, Common::kPlatformUnknown, {92, 0, 0, 0}, 0, -6},
	{GID_LOOM, 4, Common::kPlatformUnknown, {93, 0, 0, 0}, 0, -4},
	{GID_LOOM, 4, Common::kPlatformUnknown, {94, 0, 0, 0}, 0, -3},
	{GID_LOOM, 4, Common::kPlatformUnknown, {95, 0, 0, 0}, 0, -1},
	{GID_LOOM, 4, Common::kPlatformUnknown, {97, 0, 0, 0}, 0, -5},
};

} // End of anonymous namespace

void KlermEngine_v5::moveVerbForRelease(VerbRect &rect, int verb) const {
	for (const VerbPlacement &p : kVerbPlacements) {
		if (p.gameId != _game.id || (p.version && p.version != _game.version) ||
		    (p.platform != Common::kPlatformUnknown && p.platform != _game.platform))
			continue;
		for (int i = 0; i < 4 && p.verbs[i]; i++) {
			if (p.verbs[i] == verb) {
				rect.left += p.dx;
				rect.top += p.dy;
				return;
			}
		}
	}
}

void KlermEngine_v5::o5_verbOps() {
	int verb = fetchByteOrVariable(0x80);
	int slot = getVerbSlot(verb, 0);
	checkRange(0, slot, _numVerbs - 1, "new verb slot");
	VerbSlot *vs = &_verbs[slot];
	vs->verbId = verb;

	while ((_opcode = fetchScriptByte()) != 0xFF) {
		switch (_opcode & 0x1F) {
		case kVerbOpImage: {
			const int object = fetchWordOrVariable(0x80);
			if (slot) {
				setVerbObject(_roomResource, object, slot);
				vs->type = kImageVerbType;
			}
			break;
		}
		case kVerbOpImageInRoom: {
			const int object = fetchWordOrVariable(0x80);
			const int room = fetchByteOrVariable(0x40);
			if (slot && vs->imageObject != object) {
				setVerbObject(room, object, slot);
				vs->type = kImageVerbType;
				vs->imageObject = object;
			}
			break;
		}
		case kVerbOpName:
			copyStringToResource(rtVerb, slot, 0);
			if (slot == 0)
				_res->nukeResource(rtVerb, slot);
			vs->type = kTextVerbType;
			vs->imageObject = 0;
			break;
		case kVerbOpColor:
			vs->color = fetchByteOrVariable(0x80);
			break;
		case kVerbOpHiColor:
			vs->highlightColor = fetchByteOrVariable(0x80);
			break;
		case kVerbOpAt:
			vs->rect.left = fetchWordOrVariable(0x80);
			vs->rect.top = fetchWordOrVariable(0x40);
			moveVerbForRelease(vs->rect, verb);
			break;
		case kVerbOpOn:
			vs->mode = kVerbShown;
			break;
		case kVerbOpOff:
			vs->mode = kVerbHidden;
			break;
		case kVerbOpDelete:
			killVerb(slot);
			break;
		case kVerbOpNew:
			slot = makeNewVerb(getVerbSlot(verb, 0), verb);
			vs = &_verbs[slot];
			break;
		case kVerbOpDimColor:
			vs->dimColor = fetchByteOrVariable(0x80);
			break;
		case kVerbOpDim:
			vs->mode = kVerbDimmed;
			break;
		case kVerbOpKey:
			vs->key = fetchByteOrVariable(0x80);
			break;
		case kVerbOpCenter:
			vs->centered = 1;
			break;
		case kVerbOpNameString: {
			int string = fetchWordOrVariable(0x80);
			const byte *ptr = string >= 0 && string < _numArray ? getResourceAddress(rtString, string) : 0;
			if (ptr && slot)
				copyStringToResource(rtVerb, slot, ptr, getResourceSize(rtString, string));
			else
				_res->nukeResource(rtVerb, slot);
			vs->type = kTextVerbType;
			vs->imageObject = 0;
			break;
		}
		case kVerbOpBackColor:
			vs->backColor = fetchByteOrVariable(0x80);
			break;
		default:
			error("o5_verbOps: unknown subopcode %d", _opcode & 0x1F);
		}
	}
	drawVerb(slot, 0);
	verbMouseOver(0);
}

void KlermEngine_v5::o5_saveRestoreVerbs() {
	_opcode = fetchScriptByte();
	int first = fetchByteOrVariable(0x80);
	int last = fetchByteOrVariable(0x40);
	int saveId = fetchByteOrVariable(0x20);
	// The whole byte picks the operation, parameter bits too.
	switch (_opcode) {
	case 1:
		for (int v = first; v <= last; v++) {
			int slot = getVerbSlot(v, 0);
			if (slot) {
				_verbs[slot].saveId = saveId;
				drawVerb(slot, 0);
				verbMouseOver(0);
			}
		}
		break;
	case 2:
		for (int v = first; v <= last; v++) {
			int slot = getVerbSlot(v, saveId);
			if (slot) {
				int old = getVerbSlot(v, 0);
				if (old)
					killVerb(old);
				_verbs[slot].saveId = 0;
				drawVerb(slot, 0);
				verbMouseOver(0);
			}
		}
		break;
	case 3:
		for (int v = first; v <= last; v++) {
			int slot = getVerbSlot(v, saveId);
			if (slot)
				killVerb(slot);
		}
		break;
	default:
		error("o5_saveRestoreVerbs: unknown subopcode %d", _opcode);
	}
}

void KlermEngine_v5::o5_cursorCommand() {
	_opcode = fetchScriptByte();
	switch (_opcode & 0x1F) {
	case kCursorOpShow:
		_cursorState = 1;
		verbMouseOver(0);
		break;
	case kCursorOpHide:
		_cursorState = 0;
		verbMouseOver(0);
		break;
	case kCursorOpUserPutOn:
		_userPut = 1;
		break;
	case kCursorOpUserPutOff:
		_userPut = 0;
		break;
	case kCursorOpSoftOn:
		_cursorState++;
		verbMouseOver(0);
		break;
	case kCursorOpSoftOff:
		_cursorState--;
		verbMouseOver(0);
		break;
	case kCursorOpUserPutSoftOn:
		_userPut++;
		break;
	case kCursorOpUserPutSoftOff:
		_userPut--;
		break;
	case kCursorOpCharset:
		initCharset(fetchByteOrVariable(0x80));
		break;
	case kCursorOpImage: {
		const int n = fetchByteOrVariable(0x80);
		const int character = fetchByteOrVariable(0x40);
		setBuiltinCursorImage(n, character);
		break;
	}
	case kCursorOpHotspot: {
		const int n = fetchByteOrVariable(0x80);
		const int x = fetchByteOrVariable(0x40);
		const int y = fetchByteOrVariable(0x20);
		setBuiltinCursorHotspot(n, x, y);
		break;
	}
	case kCursorOpSet: {
		int n = fetchByteOrVariable(0x80);
		if ((uint)n >= (uint)kNumBuiltinCursors)
			error("SO_CURSOR_SET: unsupported cursor id %d", n);
		_builtinCursorNumber = n;
		break;
	}
	case kCursorOpColors: {
		if (_game.version == 3) {
			// Version 3 reads two values here and keeps its colours.
			fetchByteOrVariable(0x80);
			fetchByteOrVariable(0x40);
			break;
		}
		int args[kMaxArguments];
		fetchArgumentList(args);
		const int charset = _textSlots[1]._default.charset;
		for (int i = 0; i < kMaxArguments; i++)
			_charsetColorMap[i] = _charsetData[charset][i] = (byte)args[i];
		break;
	}
	default:
		break;
	}
	if (_game.version >= 4) {
		VAR(VAR_CURSORSTATE) = _cursorState;
		VAR(VAR_USERPUT) = _userPut;
	}
}

namespace {

// The sub-operations of o5_drawObject.
enum DrawObjectOp {
	kDrawObjectAt = 1,
	kDrawObjectState = 2,
	kDrawObjectPlain = 31
};

// A position the script did not give.
const int kNoPosition = 255;
// The sentence verb that empties the queue.
const int kStopSentenceVerb = 254;
// The class an object picked up gets: it can no longer be touched.

} // End of anonymous namespace

void KlermEngine_v5::o5_drawObject() {
	int obj = fetchWordOrVariable(0x80);
	int xpos = kNoPosition, ypos = kNoPosition, state = 1;
	if (_game.features & GF_SMALL_HEADER) {
		// The small-header games always give a position, no sub-opcode.
		xpos = fetchWordOrVariable(0x40);
		ypos = fetchWordOrVariable(0x20);
		drawObjectAt(obj, xpos, ypos, state);
		return;
	}
	_opcode = fetchScriptByte();
	switch (_opcode & 0x1F) {
	case kDrawObjectAt:
		xpos = fetchWordOrVariable(0x80);
		ypos = fetchWordOrVariable(0x40);
		break;
	case kDrawObjectState:
		state = fetchWordOrVariable(0x80);
		break;
	case kDrawObjectPlain:
		break;
	default:
		error("o5_drawObject: unknown subopcode %d", _opcode & 0x1F);
	}
	drawObjectAt(obj, xpos, ypos, state);
}

void KlermEngine_v5::drawObjectAt(int obj, int xpos, int ypos, int state) {
	int idx = getObjectIndex(obj);
	if (idx == -1)
		return;
	ObjectData &od = _objs[idx];
	if (xpos != kNoPosition) {
		od.walkX += (xpos * 8) - od.x;
		od.x = xpos * 8;
		od.walkY += (ypos * 8) - od.y;
		od.y = ypos * 8;
	}
	addObjectToDrawQueue(idx);
	for (int i = _numLocalObjects - 1; i > 0; i--) {
		const ObjectData &other = _objs[i];
		if (other.objectNumber && i != idx && other.x == od.x && other.y == od.y && other.width == od.width &&
		    other.height == od.height)
			putState(other.objectNumber, 0);
	}
	putState(obj, state);
}

void KlermEngine_v5::o5_setState() {
	int obj = fetchWordOrVariable(0x80);
	int state = fetchByteOrVariable(0x40);
	putState(obj, state);
	markObjectStripsDirty(obj);
	if (_bgNeedsRedraw)
		clearDrawObjectQueue();
}

void KlermEngine_v5::o5_getObjectState() {
	// The small-header games test the state with a jump here.
	if (_game.features & GF_SMALL_HEADER) {
		o5_ifState();
		return;
	}
	fetchResultVarNumber();
	setResult(getState(fetchWordOrVariable(0x80)));
}

void KlermEngine_v5::o5_ifState() {
	int obj = fetchWordOrVariable(0x80);
	int state = fetchByteOrVariable(0x40);
	jumpRelative(getState(obj) == state);
}

void KlermEngine_v5::o5_ifNotState() {
	int obj = fetchWordOrVariable(0x80);
	int state = fetchByteOrVariable(0x40);
	jumpRelative(getState(obj) != state);
}

void KlermEngine_v5::o5_setClass() {
	int obj = fetchWordOrVariable(0x80);
	while ((_opcode = fetchScriptByte()) != 0xFF) {
		int cls = fetchWordOrVariable(0x80);
		if (cls == 0) {
			checkRange(0, obj, _numGlobalObjects - 1, "object");
			_classData[obj] = 0;
			// Those games' actors lose the classes' effects with them.
			if ((_game.features & GF_SMALL_HEADER) && obj < _numActors) {
				Actor *a = derefActor(obj, "o5_setClass");
				a->_forcedZPlane = 0;
				a->_ignoreBoxes = false;
			}
		} else
			putClass(obj, cls, (cls & 0x80) != 0);
	}
}

void KlermEngine_v5::o5_ifClassOfIs() {
	int obj = fetchWordOrVariable(0x80);
	bool cond = true;
	while ((_opcode = fetchScriptByte()) != 0xFF) {
		int cls = fetchWordOrVariable(0x80);
		if (getClass(obj, cls) != ((cls & 0x80) != 0))
			cond = false;
	}
	jumpRelative(cond);
}

void KlermEngine_v5::o5_setOwnerOf() {
	int obj = fetchWordOrVariable(0x80);
	int owner = fetchByteOrVariable(0x40);
	setOwnerOf(obj, owner);
}

void KlermEngine_v5::o5_getObjectOwner() {
	fetchResultVarNumber();
	setResult(getOwner(fetchWordOrVariable(0x80)));
}

void KlermEngine_v5::o5_findObject() {
	fetchResultVarNumber();
	int x = fetchByteOrVariable(0x80);
	int y = fetchByteOrVariable(0x40);
	setResult(findObject(x, y));
}

void KlermEngine_v5::o5_findInventory() {
	fetchResultVarNumber();
	int owner = fetchByteOrVariable(0x80);
	int idx = fetchByteOrVariable(0x40);
	setResult(findInventory(owner, idx));
}

void KlermEngine_v5::o5_getInventoryCount() {
	fetchResultVarNumber();
	setResult(getInventoryCount(fetchByteOrVariable(0x80)));
}

void KlermEngine_v5::o5_setObjectName() {
	setObjectName(fetchWordOrVariable(0x80));
}

void KlermEngine_v5::o5_pickupObject() {
	// Before version 5 this opcode draws an object.
	if (_game.version <= 4) {
		o5_drawObject();
		return;
	}
	int obj = fetchWordOrVariable(0x80);
	int room = fetchByteOrVariable(0x40);
	if (room == 0)
		room = _roomResource;
	addObjectToInventory(obj, room);
	putOwner(obj, VAR(VAR_EGO));
	putClass(obj, kUntouchableClass, true);
	putState(obj, 1);
	markObjectStripsDirty(obj);
	clearDrawObjectQueue();
	runInventoryScript(1);
}

void KlermEngine_v5::o5_startObject() {
	int obj = fetchWordOrVariable(0x80);
	int entry = fetchByteOrVariable(0x40);
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	fetchArgumentList(args);
	runObjectScript(obj, entry, false, false, args);
}

void KlermEngine_v5::o5_getVerbEntrypoint() {
	fetchResultVarNumber();
	int obj = fetchWordOrVariable(0x80);
	int verb = fetchWordOrVariable(0x40);
	setResult(findVerbHandlerOffset(obj, verb));
}

void KlermEngine_v5::o5_doSentence() {
	int verb = fetchByteOrVariable(0x80);
	if (verb == kStopSentenceVerb) {
		_sentenceNum = 0;
		stopScript(VAR(VAR_SENTENCE_SCRIPT));
		clearClickedStatus();
		return;
	}
	int objectA = fetchWordOrVariable(0x40);
	int objectB = fetchWordOrVariable(0x20);
	doSentence(verb, objectA, objectB);
}

namespace {

// The sub-operations of o5_matrixOps.
enum MatrixOp {
	kMatrixOpBoxFlags = 1,
	kMatrixOpBoxScale = 2,
	kMatrixOpBoxScaleSlot = 3,
	kMatrixOpCreate = 4
};

// A box scale with this bit names a scale slot.
const int kBoxScaleIsSlot = 0x8000;

} // End of anonymous namespace

void KlermEngine_v5::o5_matrixOps() {
	if (_game.version == 3) {
		// Version 3 only sets box flags: a box and a flags byte.
		const int box = fetchByteOrVariable(0x80);
		setBoxFlags(box, fetchScriptByte());
		return;
	}
	_opcode = fetchScriptByte();
	switch (_opcode & 0x1F) {
	case kMatrixOpBoxFlags: {
		int box = fetchByteOrVariable(0x80);
		setBoxFlags(box, fetchByteOrVariable(0x40));
		break;
	}
	case kMatrixOpBoxScale: {
		int box = fetchByteOrVariable(0x80);
		setBoxScale(box, fetchByteOrVariable(0x40));
		break;
	}
	case kMatrixOpBoxScaleSlot: {
		int box = fetchByteOrVariable(0x80);
		setBoxScale(box, (fetchByteOrVariable(0x40) - 1) | kBoxScaleIsSlot);
		break;
	}
	case kMatrixOpCreate:
		createBoxMatrix();
		break;
	default:
		break;
	}
}

namespace {

// The sub-operations of o5_actorOps.
enum ActorOp {
	kActorOpDummy = 0,
	kActorOpCostume = 1,
	kActorOpWalkSpeed = 2,
	kActorOpSound = 3,
	kActorOpWalkAnim = 4,
	kActorOpTalkAnim = 5,
	kActorOpStandAnim = 6,
	kActorOpIgnored = 7,
	kActorOpInit = 8,
	kActorOpElevation = 9,
	kActorOpDefaultAnims = 10,
	kActorOpPalette = 11,
	kActorOpTalkColor = 12,
	kActorOpName = 13,
	kActorOpInitAnim = 14,
	kActorOpWidth = 16,
	kActorOpScale = 17,
	kActorOpNeverZClip = 18,
	kActorOpAlwaysZClip = 19,
	kActorOpIgnoreBoxes = 20,
	kActorOpFollowBoxes = 21,
	kActorOpAnimSpeed = 22,
	kActorOpShadow = 23
};

} // End of anonymous namespace

namespace {

// The small-header games number the actor operations their own way: their
// code 1 to 20 is the later code in this table (codes outside it stand).
const byte kSmallHeaderActorOps[21] = {0, 1, 0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20};

} // End of anonymous namespace

void KlermEngine_v5::o5_actorOps() {
	Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_actorOps");
	while ((_opcode = fetchScriptByte()) != 0xFF) {
		if (_game.features & GF_SMALL_HEADER) {
			const int code = _opcode & 0x1F;
			if (code >= 1 && code < (int)ARRAYSIZE(kSmallHeaderActorOps))
				_opcode = (_opcode & 0xE0) | kSmallHeaderActorOps[code];
		}
		switch (_opcode & 0x1F) {
		case kActorOpDummy:
			fetchByteOrVariable(0x80);
			break;
		case kActorOpCostume:
			a->setActorCostume(fetchByteOrVariable(0x80));
			break;
		case kActorOpWalkSpeed: {
			int x = fetchByteOrVariable(0x80);
			int y = fetchByteOrVariable(0x40);
			// An actor on its way goes on at the new speed.
			a->setWalkSpeed(x, y);
			break;
		}
		case kActorOpSound:
			a->_soundList[0] = fetchByteOrVariable(0x80);
			break;
		case kActorOpWalkAnim:
			a->_walkAnim = fetchByteOrVariable(0x80);
			break;
		case kActorOpTalkAnim:
			a->_talkStartAnim = fetchByteOrVariable(0x80);
			a->_talkStopAnim = fetchByteOrVariable(0x40);
			break;
		case kActorOpStandAnim:
			a->_standAnim = fetchByteOrVariable(0x80);
			break;
		case kActorOpIgnored:
			fetchByteOrVariable(0x80);
			fetchByteOrVariable(0x40);
			fetchByteOrVariable(0x20);
			break;
		case kActorOpInit:
			a->initActor(0);
			break;
		case kActorOpElevation:
			a->setElevation(fetchWordOrVariable(0x80));
			break;
		case kActorOpDefaultAnims:
			a->setDefaultAnims();
			break;
		case kActorOpPalette: {
			int i = fetchByteOrVariable(0x80);
			int j = fetchByteOrVariable(0x40);
			checkRange(0, i, 31, "o5_actorOps: palette slot");
			a->_colorMap[i] = j;
			a->_redrawNeeded = true;
			break;
		}
		case kActorOpTalkColor:
			a->_speechColor = fetchByteOrVariable(0x80);
			break;
		case kActorOpName:
			copyStringToResource(rtActorName, a->_actorNum, 0);
			break;
		case kActorOpInitAnim:
			a->_initAnim = fetchByteOrVariable(0x80);
			break;
		case kActorOpWidth:
			a->_actorWidth = fetchByteOrVariable(0x80);
			break;
		case kActorOpScale: {
			// Version 4 has one scale for both directions.
			int h = fetchByteOrVariable(0x80);
			int v = _game.version == 4 ? h : fetchByteOrVariable(0x40);
			a->_boxScaleValue = h;
			if (h != -1)
				a->_scaleH = h;
			if (v != -1)
				a->_scaleV = v;
			a->_redrawNeeded = true;
			break;
		}
		case kActorOpNeverZClip:
			a->_forcedZPlane = 0;
			break;
		case kActorOpAlwaysZClip:
			a->_forcedZPlane = fetchByteOrVariable(0x80);
			break;
		case kActorOpIgnoreBoxes:
		case kActorOpFollowBoxes:
			a->_ignoreBoxes = (_opcode & 0x1F) == kActorOpIgnoreBoxes;
			a->_forcedZPlane = 0;
			if (a->inCurrentRoom())
				a->putActor(a->_position.x, a->_position.y, a->_roomNum);
			break;
		case kActorOpAnimSpeed:
			a->_animDelay = fetchByteOrVariable(0x80);
			a->_animTick = 0;
			break;
		case kActorOpShadow:
			a->_shadowKind = fetchByteOrVariable(0x80);
			break;
		default:
			error("o5_actorOps: default case %d", _opcode & 0x1F);
		}
	}
}

void KlermEngine_v5::o5_putActor() {
	Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_putActor");
	int x = fetchWordOrVariable(0x40);
	int y = fetchWordOrVariable(0x20);
	a->putActor(x, y, a->_roomNum);
}

void KlermEngine_v5::o5_putActorInRoom() {
	Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_putActorInRoom");
	int room = fetchByteOrVariable(0x40);
	// A line cannot go on where its speaker has gone.
	if (a->_shown && room != _currentRoom && VAR(VAR_TALK_ACTOR) == a->_actorNum)
		stopTalk();
	a->_roomNum = room;
	if (!room)
		a->putActor(0, 0, 0);
}

namespace {

// Animations that scripts ask of an actor at a moment when the game would
// show it wrongly; they are left out (actor or animation 0: any).
const struct IgnoredAnimation {
	byte gameId;
	byte minVersion, maxVersion;
	int room, script, actor, animation;
} kIgnoredAnimations[] = {
	{GID_ATLANTIS, 0, 8, 17, 206, 31, 0},
	{GID_ATLANTIS, 0, 8, 17, 206, 86, 0},
	{GID_ZAK, 0, 2, 182, 82, 0, 246},
	{GID_ZAK, 3, 3, 182, 131, 0, 246},
};

// Scripts that ask for the room of an actor that does not exist; the
// answer is room 0.
const struct MissingActorRoom {
	byte gameId;
	int room, script;
} kMissingActorRooms[] = {
	{GID_ATLANTIS, 94, 206},
};

// Distances that a script compares against a value it cannot get: a
// distance below atLeast is raised to it, one of from becomes to (objects
// 0: any).
const struct DistanceFix {
	byte gameId;
	int script, a, b;
	int atLeast, from, to;
} kDistanceFixes[] = {
	{GID_MONKEY2, 40, 0, 0, 60, -1, -1},
	{GID_PASS, 205, 1, 307, 0, 2, 3},
	{GID_MONKEY_EGA, 205, 1, 307, 0, 2, 3},
};

} // End of anonymous namespace

void KlermEngine_v5::o5_animateActor() {
	const int act = fetchByteOrVariable(0x80);
	const int anim = fetchByteOrVariable(0x40);
	const int script = vm_slot[_currentScript].number;
	for (const IgnoredAnimation &i : kIgnoredAnimations) {
		if (_game.id == i.gameId && _game.version >= i.minVersion && _game.version <= i.maxVersion && _currentRoom == i.room && script == i.script &&
		    (!i.actor || act == i.actor) && (!i.animation || anim == i.animation))
			return;
	}
	derefActor(act, "o5_animateActor")->animateActor(anim);
}

void KlermEngine_v5::o5_getActorScale() {
	const byte *opcodeStart = _scriptPointer - 1;
	if (_game.id == GID_INDY3) {
		// In indy3 this opcode waits for an actor to stand still.
		const Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_getActorScale (wait)");
		if (a->_walkState) {
			_scriptPointer = opcodeStart;
			breakHere();
		}
		return;
	}
	fetchResultVarNumber();
	setResult(derefActor(fetchByteOrVariable(0x80), "o5_getActorScale")->_scaleH);
}

void KlermEngine_v5::o5_getActorRoom() {
	fetchResultVarNumber();
	const int act = fetchByteOrVariable(0x80);
	for (const MissingActorRoom &m : kMissingActorRooms) {
		if (_game.id == m.gameId && _roomResource == m.room && vm_slot[_currentScript].number == m.script &&
		    !isValidActor(act)) {
			setResult(0);
			return;
		}
	}
	setResult(derefActor(act, "o5_getActorRoom")->_roomNum);
}

// The actor handlers that read one value of an actor.
#define KLERM_ACTOR_GETTER(name, expression) \
	void KlermEngine_v5::name() { \
		fetchResultVarNumber(); \
		const Actor *a = derefActor(fetchByteOrVariable(0x80), #name); \
		setResult(expression); \
	}
KLERM_ACTOR_GETTER(o5_getActorCostume, a->_costumeNum)
KLERM_ACTOR_GETTER(o5_getActorFacing, angleToSimpleDirection(a->_direction))
KLERM_ACTOR_GETTER(o5_getActorMoving, a->_walkState)
KLERM_ACTOR_GETTER(o5_getActorWalkBox, a->_currentBox)
KLERM_ACTOR_GETTER(o5_getActorWidth, (int)a->_actorWidth)
KLERM_ACTOR_GETTER(o5_getActorElevation, a->_elevation)
#undef KLERM_ACTOR_GETTER

int KlermEngine::getObjX(int obj) {
	if (obj < 1)
		return 0;
	if (obj < _numActors)
		return derefActor(obj, "getObjX")->_position.x;
	// A carried object stands where its carrier does; one with no place
	// shown reads as not found.
	int x = -1, y = -1;
	getObjectOrActorXY(obj, x, y);
	return x;
}

int KlermEngine::getObjY(int obj) {
	if (obj < 1)
		return 0;
	if (obj < _numActors)
		return derefActor(obj, "getObjY")->_position.y;
	// A carried object stands where its carrier does; one with no place
	// shown reads as not found.
	int x = -1, y = -1;
	getObjectOrActorXY(obj, x, y);
	return y;
}

int KlermEngine_v5::fetchActorOrObject() {
	// indy3 names actors and objects by a byte, but on the Macintosh.
	if (_game.id == GID_INDY3 && _game.platform != Common::kPlatformMacintosh)
		return fetchByteOrVariable(0x80);
	return fetchWordOrVariable(0x80);
}

void KlermEngine_v5::o5_getActorX() {
	fetchResultVarNumber();
	setResult(getObjX(fetchActorOrObject()));
}

void KlermEngine_v5::o5_getActorY() {
	fetchResultVarNumber();
	const int y = getObjY(fetchActorOrObject());
	// In room 36 of indy3 the scripts wait for a row one above where the
	// actors stand.
	setResult(_game.id == GID_INDY3 && _roomResource == 36 ? y - 1 : y);
}

void KlermEngine_v5::o5_isActorInBox() {
	const Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_isActorInBox");
	int box = fetchByteOrVariable(0x40);
	jumpRelative(isPointInBox(box, a->_position.x, a->_position.y));
}

void KlermEngine_v5::o5_walkActorTo() {
	Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_walkActorTo");
	int x = fetchWordOrVariable(0x40);
	int y = fetchWordOrVariable(0x20);
	a->startWalkActor(x, y, -1);
}

void KlermEngine_v5::o5_walkActorToObject() {
	Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_walkActorToObject");
	int obj = fetchWordOrVariable(0x40);
	if (whereIsObject(obj) != WIO_NOT_FOUND) {
		int x, y, dir;
		getObjectXYPos(obj, x, y, dir);
		a->startWalkActor(x, y, dir);
	}
}

void KlermEngine_v5::o5_actorFollowCamera() {
	actorFollowCamera(fetchByteOrVariable(0x80));
}

void KlermEngine_v5::o5_putActorAtObject() {
	Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_putActorAtObject");
	int obj = fetchWordOrVariable(0x40);
	int x = 240, y = 120, dir;
	if (whereIsObject(obj) != WIO_NOT_FOUND)
		getObjectXYPos(obj, x, y, dir);
	a->putActor(x, y, a->_roomNum);
}

void KlermEngine_v5::o5_faceActor() {
	Actor *a = derefActor(fetchByteOrVariable(0x80), "o5_faceActor");
	a->faceToObject(fetchWordOrVariable(0x40));
}

void KlermEngine_v5::o5_loadRoomWithEgo() {
	int obj = fetchWordOrVariable(0x80);
	int room = fetchByteOrVariable(0x40);
	Actor *a = derefActor(VAR(VAR_EGO), "o5_loadRoomWithEgo");
	a->putActor(a->_position.x, a->_position.y, room);
	const int oldDirection = a->_direction;
	_egoPositioned = false;
	int x = (int16)fetchScriptWord();
	int y = (int16)fetchScriptWord();
	VAR(VAR_WALKTO_OBJ) = obj;
	startScene(a->_roomNum, a->_actorNum, obj);
	VAR(VAR_WALKTO_OBJ) = 0;
	if (_game.version <= 4) {
		// Before version 5 the room change leaves the ego to this opcode:
		// at the object, facing away from it unless the entry code turned it.
		if (whereIsObject(obj) != WIO_ROOM)
			error("o5_loadRoomWithEgo: Object %d is not in room %d", obj, _currentRoom);
		if (!_egoPositioned) {
			int ox, oy, dir;
			getObjectXYPos(obj, ox, oy, dir);
			a->putActor(ox, oy, _currentRoom);
			if (a->_direction == oldDirection)
				a->setDirection(dir + 180);
		}
		a->_walkState = 0;
	}
	camera._cur.x = camera._dest.x = a->_position.x;
	// Two FM-TOWNS games also move the camera there at once.
	if ((_game.id == GID_ZAK || _game.id == GID_LOOM) && _game.platform == Common::kPlatformFMTowns)
		setCameraAt(a->_position.x, a->_position.y);
	setCameraFollows(a);
	_fullRedraw = true;
	if (x != -1)
		a->startWalkActor(x, y, -1);
}

namespace {

// The text sub-operations of the print opcodes, by their low four bits.
enum PrintOp {
	kPrintAt = 0,
	kPrintColor = 1,
	kPrintClipped = 2,
	kPrintErase = 3,
	kPrintCenter = 4,
	kPrintLeft = 6,
	kPrintOverhead = 7,
	kPrintPlayCD = 8,
	kPrintText = 15
};

} // End of anonymous namespace

bool KlermEngine_v5::mendedLine(const byte *text, int len, byte *mended) {
	// A misspelt name in one line of loom.
	static const char kLoomTypo[] = "I am Choas.";
	if (_game.id == GID_LOOM && len == (int)sizeof(kLoomTypo) - 1 && memcmp(text, kLoomTypo, len) == 0) {
		memcpy(mended, "I am Chaos.", sizeof(kLoomTypo));
		return true;
	}
	// A line in atlantis gives the wrong one of two numbers: the digit at
	// its end tells which was meant.
	static const byte kLineStart = 16, kLineLength = 24, kDigit = 22;
	if (_game.id != GID_ATLANTIS || _roomResource != 23 || vm_slot[_currentScript].number != 167 || len != kLineLength ||
	    memcmp(text + kLineStart, "pregod", 6) != 0)
		return false;
	memcpy(mended, text, kLineStart);
	memcpy(mended + kLineStart, text[kDigit] == '8' ? "^18^" : "^19^", 5);
	return true;
}

void KlermEngine_v5::playLoomCDMusic(int offset, int delay) {
	if (offset == 0 && delay == 0) {
		VAR(VAR_MUSIC_TIMER) = 0;
		_sound->stopCDAudio();
		return;
	}
	// The scripts count in frames of the disc's 75 a second, from a point
	// 22650 frames into the track; the track plays a little longer than
	// asked so that its end is not cut.
	const int start = (int)(offset * 7.5 - 22500.0 - 150.0);
	const int duration = (int)(delay * 7.5 + 5.0);
	_sound->playCDTrack(1, 0, start, duration);
}

void KlermEngine_v5::decodeParseString() {
	int textSlot;
	switch (_printActor) {
	case 252:
		textSlot = 3;
		break;
	case 253:
		textSlot = 2;
		break;
	case 254:
		textSlot = 1;
		break;
	default:
		textSlot = 0;
	}
	TextSlot &slot = _textSlots[textSlot];
	slot.loadDefault();
	while ((_opcode = fetchScriptByte()) != 0xFF) {
		switch (_opcode & 0xF) {
		case kPrintAt:
			slot.xpos = fetchWordOrVariable(0x80);
			slot.ypos = fetchWordOrVariable(0x40);
			slot.overhead = false;
			break;
		case kPrintColor:
			slot.color = fetchByteOrVariable(0x80);
			break;
		case kPrintClipped:
			slot.right = fetchWordOrVariable(0x80);
			break;
		case kPrintErase: {
			int w = fetchWordOrVariable(0x80);
			int h = fetchWordOrVariable(0x40);
			error("KlermEngine_v5::decodeParseString: Unhandled case 3: %d, %d", w, h);
		}
		case kPrintCenter:
			slot.center = true;
			slot.overhead = false;
			break;
		case kPrintLeft:
			if (_game.version == 3) {
				slot.height = fetchWordOrVariable(0x80);
				break;
			}
			slot.center = false;
			slot.overhead = false;
			break;
		case kPrintOverhead:
			slot.overhead = true;
			break;
		case kPrintPlayCD: {
			const int offset = (uint16)fetchWordOrVariable(0x80);
			const int delay = (uint16)fetchWordOrVariable(0x40);
			if (_game.id != GID_LOOM || _game.version != 4)
				error("KlermEngine_v5::decodeParseString: Unhandled case 8");
			playLoomCDMusic(offset, delay);
			break;
		}
		case kPrintText: {
			const int len = messageLength(0);
			byte mended[kMendedLineLength + 1];
			printString(textSlot, mendedLine(_scriptPointer, len, mended) ? mended : _scriptPointer);
			_scriptPointer += len + 1;
			// Version 3 starts its next line where this one was put.
			if (_game.version == 3) {
				slot._default.xpos = slot.xpos;
				slot._default.ypos = slot.ypos;
				slot._default.height = slot.height;
				slot._default.color = slot.color;
			}
			return;
		}
		default:
			error("KlermEngine_v5::decodeParseString: Unhandled case %d", _opcode & 0xF);
		}
	}
	slot.saveDefault();
}

void KlermEngine_v5::o5_print() {
	_printActor = fetchByteOrVariable(0x80);
	decodeParseString();
}

void KlermEngine_v5::o5_printEgo() {
	_printActor = (byte)VAR(VAR_EGO);
	decodeParseString();
}

void KlermEngine_v5::o5_cutscene() {
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	fetchArgumentList(args);
	beginCutscene(args);
}

void KlermEngine_v5::o5_endCutscene() {
	endCutscene();
}

void KlermEngine_v5::o5_beginOverride() {
	if (fetchScriptByte() != 0)
		beginOverride();
	else
		endOverride();
}

namespace {

// The sub-operations of o5_stringOps.
enum StringOp {
	kStringOpLoad = 1,
	kStringOpCopy = 2,
	kStringOpSetChar = 3,
	kStringOpGetChar = 4,
	kStringOpCreate = 5
};

} // End of anonymous namespace

void KlermEngine_v5::o5_stringOps() {
	_opcode = fetchScriptByte();
	switch (_opcode & 0x1F) {
	case kStringOpLoad: {
		const int a = fetchByteOrVariable(0x80);
		checkRange(0, a, _numArray - 1, "o5_stringOps: string");
		copyStringToResource(rtString, a, 0);
		break;
	}
	case kStringOpCopy: {
		const int a = fetchByteOrVariable(0x80);
		const int b = fetchByteOrVariable(0x40);
		checkRange(0, a, _numArray - 1, "o5_stringOps: string");
		_res->nukeResource(rtString, a);
		const byte *src = b >= 0 && b < _numArray ? getResourceAddress(rtString, b) : 0;
		if (src) {
			const uint32 size = getResourceSize(rtString, b);
			byte *dst = _res->createResource(rtString, a, size);
			memcpy(dst, getResourceAddress(rtString, b), size);
		}
		break;
	}
	case kStringOpSetChar: {
		const int a = fetchByteOrVariable(0x80);
		const int b = fetchByteOrVariable(0x40);
		const int c = fetchByteOrVariable(0x20);
		byte *ptr = a >= 0 && a < _numArray ? getResourceAddress(rtString, a) : 0;
		if (!ptr)
			error("String %d does not exist", a);
		// A position past the string is a script's fault: nothing is written.
		if (b >= 0 && (uint32)b < getResourceSize(rtString, a))
			ptr[b] = (byte)c;
		else
			warning("o5_stringOps: position %d past string %d", b, a);
		break;
	}
	case kStringOpGetChar: {
		fetchResultVarNumber();
		const int a = fetchByteOrVariable(0x80);
		const int b = fetchByteOrVariable(0x40);
		const byte *ptr = a >= 0 && a < _numArray ? getResourceAddress(rtString, a) : 0;
		if (!ptr)
			error("String %d does not exist", a);
		setResult(b >= 0 && (uint32)b < getResourceSize(rtString, a) ? ptr[b] : 0);
		break;
	}
	case kStringOpCreate: {
		const int a = fetchByteOrVariable(0x80);
		const int b = fetchByteOrVariable(0x40);
		checkRange(0, a, _numArray - 1, "o5_stringOps: string");
		_res->nukeResource(rtString, a);
		if (b) {
			byte *ptr = _res->createResource(rtString, a, b);
			memset(ptr, 0, b);
		}
		break;
	}
	default:
		break;
	}
}

void KlermEngine_v5::o5_drawBox() {
	int x = fetchWordOrVariable(0x80);
	int y = fetchWordOrVariable(0x40);
	_opcode = fetchScriptByte();
	int x2 = fetchWordOrVariable(0x80);
	int y2 = fetchWordOrVariable(0x40);
	int color = fetchByteOrVariable(0x20);
	drawBox(x, y, x2, y2, color);
}

namespace {

// The resource types of o5_resourceRoutines' operations, in their order:
// script, sound, costume, room.
const int kRoutineTypes[4] = {rtScript, rtSound, rtCostume, rtRoom};
// Operations 1-4 load, 5-8 let expire, 9-12 lock, 13-16 unlock.
const int kRoutineLoad = 1, kRoutineExpire = 5, kRoutineLock = 9, kRoutineUnlock = 13, kRoutineNothing = 17;
const int kRoutineLoadCharset = 18, kRoutineNukeCharset = 19, kRoutineLoadFlObject = 20;
// A usage counter past which a resource may go.
const byte kExpireCounter = 127;
// Operations of the FM-TOWNS releases (bit 0x20) that the engine reads and
// passes over: their extra operands.
const struct TownsRoutine {
	int op;
	int extraOperands;  // 1: a byte or variable; 2: that and a byte
} kTownsRoutines[] = {{32, 0}, {33, 0}, {35, 1}, {36, 2}, {37, 1}};

} // End of anonymous namespace

void KlermEngine_v5::o5_resourceRoutines() {
	_opcode = fetchScriptByte();
	const int op = _opcode & 0x3F;
	const bool towns = _game.platform == Common::kPlatformFMTowns;
	if ((_opcode & 0x20) && !towns)
		error("Oops, this shouldn't happen: o5_resourceRoutines opcode %d", _opcode);
	int resid = 0;
	if (op != kRoutineNothing)
		resid = fetchByteOrVariable(0x80);
	for (const TownsRoutine &t : kTownsRoutines) {
		if (op != t.op)
			continue;
		if (t.extraOperands >= 1)
			fetchByteOrVariable(0x40);
		if (t.extraOperands >= 2)
			fetchScriptByte();
		debug(0, "o5_resourceRoutines %d not yet handled (script %d)", op, vm_slot[_currentScript].number);
		return;
	}
	if (op >= kRoutineLoad && op < kRoutineNothing) {
		const int group = (op - 1) / 4 * 4 + 1;
		const int type = kRoutineTypes[(op - 1) % 4];
		// The PC-Engine loom's sounds come from its disc, not the resources.
		if (_game.id == GID_LOOM && _game.platform == Common::kPlatformPCEngine && type == rtSound)
			return;
		if (group == kRoutineExpire && _game.id == GID_ZAK && _game.platform == Common::kPlatformFMTowns)
			error("o5_resourceRoutines %d should not occur in Zak256", op);
		// Pseudo rooms stand for real ones when loading (which maps them
		// itself), locking and unlocking.
		const int index = (type == rtRoom && resid > 0x7F && group != kRoutineExpire) ? _resourceMapper[resid & 0x7F] : resid;
		if (index < 0 || index >= _res->num[type]) {
			warning("o5_resourceRoutines: %d %d is no resource of this game", op, resid);
			return;
		}
		if (group != kRoutineLoad)
			resid = index;
		switch (group) {
		case kRoutineLoad:
			ensureResourceLoaded(type, resid);
			if (type == rtRoom && _game.version == 3 && index != _currentRoom)
				_res->setResourceCounter(rtRoom, index, 1);
			break;
		case kRoutineExpire:
			_res->setResourceCounter(type, resid, kExpireCounter);
			break;
		case kRoutineLock:
			if (type != rtScript || resid < _numGlobalScripts)
				_res->lock(type, resid);
			break;
		case kRoutineUnlock:
			if (type != rtScript || resid < _numGlobalScripts)
				_res->unlock(type, resid);
			break;
		}
		return;
	}
	switch (op) {
	case kRoutineNothing:
		break;
	case kRoutineLoadCharset:
		loadCharset(resid);
		break;
	case kRoutineNukeCharset:
		nukeCharset(resid);
		break;
	case kRoutineLoadFlObject:
		loadFlObject(fetchWordOrVariable(0x40), resid);
		break;
	default:
		error("o5_resourceRoutines: default case %d", op);
	}
}

void KlermEngine_v5::o5_startMusic() {
	// The version 3 FM-TOWNS releases ask about their CD audio here.
	if (_game.platform == Common::kPlatformFMTowns && _game.version == 3) {
		fetchResultVarNumber();
		const int b = fetchByteOrVariable(0x80);
		int result = 0;
		if (b == kTownsCDIdle)
			result = _sound->isCDTrackPlaying() == 0 ? 1 : 0;
		else if (b == kTownsCDSound)
			result = _sound->_cdTrackSound;
		setResult(result);
		debugChannelMessage(kDebugGeneral, "o5_startMusic(%d)", b);
		return;
	}
	_sound->addSoundToQueue(fetchByteOrVariable(0x80));
}

void KlermEngine_v5::o5_startSound() {
	const byte *opcodeStart = _scriptPointer - 1;
	const int sound = fetchByteOrVariable(0x80);
	// Woodtick's music would cut Largo's theme short: the opcode waits,
	// frame by frame, until the theme has ended.
	if (_game.id == GID_MONKEY2 && sound == kWoodtickMusic && _sound->isSoundRunning(kLargoTheme)) {
		debug(1, "Delaying Woodtick music until Largo's theme has finished\n");
		_scriptPointer = opcodeStart;
		o5_breakHere();
		return;
	}
	if (VAR_EXISTS(VAR_MUSIC_TIMER))
		VAR(VAR_MUSIC_TIMER) = 0;
	_sound->addSoundToQueue(sound);
}

void KlermEngine_v5::o5_stopMusic() {
	_sound->stopAllSounds();
}

void KlermEngine_v5::o5_stopSound() {
	_sound->stopSound(fetchByteOrVariable(0x80));
}

void KlermEngine_v5::o5_isSoundRunning() {
	fetchResultVarNumber();
	const int sound = fetchByteOrVariable(0x80);
	setResult(sound ? _sound->isSoundRunning(sound) : 0);
}

void KlermEngine_v5::o5_soundKludge() {
	if (_game.features & GF_SMALL_HEADER) {
		// The small-header games wait here for the sentence machinery, as
		// the wait for a sentence does.
		if (waitsForSentence()) {
			_scriptPointer--;
			breakHere();
		}
		return;
	}
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	const int num = fetchArgumentList(args);
	_sound->soundKludge(args, num);
}

void KlermEngine_v5::o5_getDist() {
	fetchResultVarNumber();
	const int a = fetchWordOrVariable(0x80);
	const int b = fetchWordOrVariable(0x40);
	int dist = getObjActToObjActDist(a, b);
	const int script = vm_slot[_currentScript].number;
	for (const DistanceFix &f : kDistanceFixes) {
		if (_game.id != f.gameId || script != f.script || (f.a && (a != f.a || b != f.b)))
			continue;
		if (dist < f.atLeast)
			dist = f.atLeast;
		if (dist == f.from)
			dist = f.to;
	}
	setResult(dist);
}

void KlermEngine_v5::o5_pseudoRoom() {
	int room = fetchScriptByte();
	int pseudo;
	while ((pseudo = fetchScriptByte()) != 0) {
		if (pseudo >= 0x80)
			_resourceMapper[pseudo & 0x7F] = room;
	}
}

} // End of namespace Klerm
