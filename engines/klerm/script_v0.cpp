// The opcode set of version 0: one-byte operands, the object pointed at as
// an implied operand, the actors' flag bits, resources loaded and locked by
// opcodes of their own, and the sentence kept in engine fields.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"

namespace Klerm {

// Maps the 256 opcode numbers of version 0 to handlers and implements those that differ from the
// shared o2_ and o5_ ones. Handlers take operands from the script stream in the order they are
// stored, with opcode bits choosing between a literal byte and a variable or an implied object.
// Because words are one byte wide here, inherited handlers that read words fit this format too,
// while jump offsets call the base class for two bytes. Conditional opcodes go through jumpUnless,
// and the verb and objects being acted on live in _activeVerb, _activeObject and _activeInventory,
// which the cutscene opcodes reset.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v0::x), #x }

namespace {

// Opcode numbers without a function of their own end the running script.
const OpcodeEntry kOpcodesV0[256] = {
	/* 00 */ OPCODE(o5_stopObjectCode), OPCODE(o2_putActor), OPCODE(o5_startMusic), OPCODE(o_doSentence),
	/* 04 */ OPCODE(o_isGreaterEqual), OPCODE(o_stopCurrentScript), OPCODE(o5_getDist), OPCODE(o5_getActorRoom),
	/* 08 */ OPCODE(o_isNotEqual), OPCODE(o_stopCurrentScript), OPCODE(o_stopCurrentScript), OPCODE(o_setActorBitVar),
	/* 0C */ OPCODE(o_loadSound), OPCODE(o_printEgo_c64), OPCODE(o_putActorAtObject), OPCODE(o2_clearState02),
	/* 10 */ OPCODE(o5_breakHere), OPCODE(o_animateActor), OPCODE(o2_panCameraTo), OPCODE(o_lockCostume),
	/* 14 */ OPCODE(o_print_c64), OPCODE(o5_walkActorToActor), OPCODE(o5_getRandomNr), OPCODE(o_clearState08),
	/* 18 */ OPCODE(o_jumpRelative), OPCODE(o_stopCurrentScript), OPCODE(o5_move), OPCODE(o_getActorBitVar),
	/* 1C */ OPCODE(o5_startSound), OPCODE(o_setBitVar), OPCODE(o2_walkActorTo), OPCODE(o2_ifState04),
	/* 20 */ OPCODE(o5_stopMusic), OPCODE(o2_putActor), OPCODE(o5_saveLoadGame), OPCODE(o_stopCurrentScript),
	/* 24 */ OPCODE(o_unknown2), OPCODE(o5_loadRoom), OPCODE(o_getClosestObjActor), OPCODE(o2_getActorY),
	/* 28 */ OPCODE(o_equalZero), OPCODE(o_setOwnerOf), OPCODE(o2_delay), OPCODE(o_setActorBitVar),
	/* 2C */ OPCODE(o_stopCurrentScript), OPCODE(o2_putActorInRoom), OPCODE(o_print_c64), OPCODE(o2_ifState08),
	/* 30 */ OPCODE(o_loadCostume), OPCODE(o_getBitVar), OPCODE(o2_setCameraAt), OPCODE(o_lockScript),
	/* 34 */ OPCODE(o5_getDist), OPCODE(o_stopCurrentScript), OPCODE(o2_walkActorToObject), OPCODE(o2_clearState04),
	/* 38 */ OPCODE(o_isLessEqual), OPCODE(o_stopCurrentScript), OPCODE(o2_subtract), OPCODE(o_stopCurrentScript),
	/* 3C */ OPCODE(o5_stopSound), OPCODE(o_setBitVar), OPCODE(o2_walkActorTo), OPCODE(o2_ifState02),
	/* 40 */ OPCODE(o_cutscene), OPCODE(o2_putActor), OPCODE(o2_startScript), OPCODE(o_doSentence),
	/* 44 */ OPCODE(o_isLess), OPCODE(o_stopCurrentScript), OPCODE(o5_increment), OPCODE(o2_getActorX),
	/* 48 */ OPCODE(o_isEqual), OPCODE(o_stopCurrentScript), OPCODE(o_loadRoom), OPCODE(o_setActorBitVar),
	/* 4C */ OPCODE(o_loadScript), OPCODE(o_lockRoom), OPCODE(o_putActorAtObject), OPCODE(o2_clearState02),
	/* 50 */ OPCODE(o_nop), OPCODE(o_animateActor), OPCODE(o5_actorFollowCamera), OPCODE(o_lockSound),
	/* 54 */ OPCODE(o_setObjectName), OPCODE(o5_walkActorToActor), OPCODE(o_getActorMoving), OPCODE(o_clearState08),
	/* 58 */ OPCODE(o_beginOverride), OPCODE(o_stopCurrentScript), OPCODE(o2_add), OPCODE(o_getActorBitVar),
	/* 5C */ OPCODE(o5_startSound), OPCODE(o_setBitVar), OPCODE(o2_walkActorTo), OPCODE(o2_ifState04),
	/* 60 */ OPCODE(o_cursorCommand), OPCODE(o2_putActor), OPCODE(o2_stopScript), OPCODE(o_stopCurrentScript),
	/* 64 */ OPCODE(o_ifActiveObject), OPCODE(o_stopCurrentScript), OPCODE(o_getClosestObjActor), OPCODE(o5_getActorFacing),
	/* 68 */ OPCODE(o5_isScriptRunning), OPCODE(o_setOwnerOf), OPCODE(o_stopCurrentScript), OPCODE(o_setActorBitVar),
	/* 6C */ OPCODE(o_stopCurrentScript), OPCODE(o2_putActorInRoom), OPCODE(o2_dummy), OPCODE(o2_ifState08),
	/* 70 */ OPCODE(o_lights), OPCODE(o_getBitVar), OPCODE(o_nop), OPCODE(o5_getObjectOwner),
	/* 74 */ OPCODE(o5_getDist), OPCODE(o_printEgo_c64), OPCODE(o2_walkActorToObject), OPCODE(o2_clearState04),
	/* 78 */ OPCODE(o_isGreater), OPCODE(o_stopCurrentScript), OPCODE(o_stopCurrentScript), OPCODE(o_stopCurrentScript),
	/* 7C */ OPCODE(o5_isSoundRunning), OPCODE(o_setBitVar), OPCODE(o2_walkActorTo), OPCODE(o2_ifNotState02),
	/* 80 */ OPCODE(o_stopCurrentScript), OPCODE(o2_putActor), OPCODE(o_stopCurrentScript), OPCODE(o_doSentence),
	/* 84 */ OPCODE(o_isGreaterEqual), OPCODE(o_stopCurrentScript), OPCODE(o_nop), OPCODE(o5_getActorRoom),
	/* 88 */ OPCODE(o_isNotEqual), OPCODE(o_stopCurrentScript), OPCODE(o_stopCurrentScript), OPCODE(o_setActorBitVar),
	/* 8C */ OPCODE(o_loadSound), OPCODE(o_stopCurrentScript), OPCODE(o_putActorAtObject), OPCODE(o2_setState02),
	/* 90 */ OPCODE(o_pickupObject), OPCODE(o_animateActor), OPCODE(o2_panCameraTo), OPCODE(o_unlockCostume),
	/* 94 */ OPCODE(o5_print), OPCODE(o2_actorFromPos), OPCODE(o_stopCurrentScript), OPCODE(o_setState08),
	/* 98 */ OPCODE(o2_restart), OPCODE(o_stopCurrentScript), OPCODE(o5_move), OPCODE(o_getActorBitVar),
	/* 9C */ OPCODE(o5_startSound), OPCODE(o_setBitVar), OPCODE(o2_walkActorTo), OPCODE(o2_ifNotState04),
	/* A0 */ OPCODE(o5_stopObjectCode), OPCODE(o2_putActor), OPCODE(o5_saveLoadGame), OPCODE(o_stopCurrentScript),
	/* A4 */ OPCODE(o_unknown2), OPCODE(o5_loadRoom), OPCODE(o_stopCurrentScript), OPCODE(o2_getActorY),
	/* A8 */ OPCODE(o_notEqualZero), OPCODE(o_setOwnerOf), OPCODE(o_stopCurrentScript), OPCODE(o_setActorBitVar),
	/* AC */ OPCODE(o_stopCurrentScript), OPCODE(o2_putActorInRoom), OPCODE(o_print_c64), OPCODE(o2_ifNotState08),
	/* B0 */ OPCODE(o_loadCostume), OPCODE(o_getBitVar), OPCODE(o2_setCameraAt), OPCODE(o_unlockScript),
	/* B4 */ OPCODE(o5_getDist), OPCODE(o_stopCurrentScript), OPCODE(o2_walkActorToObject), OPCODE(o2_setState04),
	/* B8 */ OPCODE(o_isLessEqual), OPCODE(o_stopCurrentScript), OPCODE(o2_subtract), OPCODE(o_stopCurrentScript),
	/* BC */ OPCODE(o5_stopSound), OPCODE(o_setBitVar), OPCODE(o2_walkActorTo), OPCODE(o2_ifNotState02),
	/* C0 */ OPCODE(o_endCutscene), OPCODE(o2_putActor), OPCODE(o2_startScript), OPCODE(o_doSentence),
	/* C4 */ OPCODE(o_isLess), OPCODE(o_stopCurrentScript), OPCODE(o5_decrement), OPCODE(o2_getActorX),
	/* C8 */ OPCODE(o_isEqual), OPCODE(o_stopCurrentScript), OPCODE(o_loadRoom), OPCODE(o_setActorBitVar),
	/* CC */ OPCODE(o_loadScript), OPCODE(o_unlockRoom), OPCODE(o_putActorAtObject), OPCODE(o2_setState02),
	/* D0 */ OPCODE(o_nop), OPCODE(o_animateActor), OPCODE(o5_actorFollowCamera), OPCODE(o_unlockSound),
	/* D4 */ OPCODE(o_setObjectName), OPCODE(o2_actorFromPos), OPCODE(o_getActorMoving), OPCODE(o_setState08),
	/* D8 */ OPCODE(o_stopCurrentScript), OPCODE(o_stopCurrentScript), OPCODE(o2_add), OPCODE(o_getActorBitVar),
	/* DC */ OPCODE(o5_startSound), OPCODE(o_setBitVar), OPCODE(o2_walkActorTo), OPCODE(o2_ifNotState04),
	/* E0 */ OPCODE(o_cursorCommand), OPCODE(o2_putActor), OPCODE(o2_stopScript), OPCODE(o_stopCurrentScript),
	/* E4 */ OPCODE(o_ifActiveObject), OPCODE(o_loadRoomWithEgo), OPCODE(o_stopCurrentScript), OPCODE(o5_getActorFacing),
	/* E8 */ OPCODE(o5_isScriptRunning), OPCODE(o_setOwnerOf), OPCODE(o_stopCurrentScript), OPCODE(o_setActorBitVar),
	/* EC */ OPCODE(o_stopCurrentScript), OPCODE(o2_putActorInRoom), OPCODE(o2_dummy), OPCODE(o2_ifNotState08),
	/* F0 */ OPCODE(o_lights), OPCODE(o_getBitVar), OPCODE(o_nop), OPCODE(o5_getObjectOwner),
	/* F4 */ OPCODE(o5_getDist), OPCODE(o_stopCurrentScript), OPCODE(o2_walkActorToObject), OPCODE(o2_setState04),
	/* F8 */ OPCODE(o_isGreater), OPCODE(o_stopCurrentScript), OPCODE(o_stopCurrentScript), OPCODE(o_stopCurrentScript),
	/* FC */ OPCODE(o5_isSoundRunning), OPCODE(o_setBitVar), OPCODE(o2_walkActorTo), OPCODE(o2_ifState02),
};

#undef OPCODE

// The verb of a sentence that has none chosen yet.
const int kWalkToVerb = 13;
// The opcode bit that names the object pointed at instead of a script byte.
const byte kActiveObjectBit = 0x40;

} // End of anonymous namespace

// The table is indexed by the opcode byte and has an entry for each of its 256 values, so no range
// test is needed.
void KlermEngine_v0::setupOpcodes() {
	_opcodes = kOpcodesV0;
}

// Inherited code that asks for a word gets a value from 0 to 255. A variable number read this way
// has none of the high bits that mark indexed, bit or local variables, so fetchResultVarNumber
// does not go on to read an index.
int KlermEngine_v0::fetchScriptWord() {
	return fetchScriptByte();
}

int KlermEngine_v0::fetchWordOrVariable(byte mask) {
	return fetchByteOrVariable(mask);
}

// Opcode 0x57 uses the object pointed at, while 0x17, the same handler, reads the object from the
// script. As the second form consumes a byte, a handler must call this once and keep the answer.
int KlermEngine_v0::getActiveObject() {
	if (_opcode & kActiveObjectBit)
		return _activeObject;
	return fetchScriptByte();
}

// The code after a condition is its body, and the jump leads past it when the condition fails. The
// offset counts from the byte after itself: FD FF is -3, so with the pointer at 20 the script goes
// on at 17.
void KlermEngine_v0::jumpUnless(bool cond) {
	// The base read: offsets are two bytes although words are one.
	const int16 offset = (int16)KlermEngine::fetchScriptWord();
	// The offset has been read by now, which it must be even without a jump, or its bytes would be
	// run as opcodes.
	if (cond)
		return;
	const byte *target = _scriptPointer + offset;
	// A target equal to _scriptEnd is let through; the next fetchScriptByte then reports the end
	// of the code.
	if (target < _scriptOrgPointer || target > _scriptEnd)
		error("Script %d jumps outside its code", vm_slot[_currentScript].number);
	_scriptPointer = target;
}

void KlermEngine_v0::o_jumpRelative() {
	// A condition that is always false makes the jump unconditional.
	jumpUnless(false);
}

KlermEngine_v0::Comparison KlermEngine_v0::fetchComparison() {
	// Both sides are signed 16-bit numbers here; versions 1 and 2 compare
	// them unsigned.
	Comparison c;
	// The variable comes first in the script and the other operand second, so these two reads
	// cannot be swapped. The casts make 0xFFFF count as -1.
	c.a = (int16)fetchVariableValue();
	c.b = (int16)fetchByteOrVariable(0x80);
	return c;
}

// In this and the other comparisons the second operand stands on the left and the variable on the
// right.
void KlermEngine_v0::o_isEqual() {
	const Comparison c = fetchComparison();
	jumpUnless(c.b == c.a);
}

void KlermEngine_v0::o_isNotEqual() {
	const Comparison c = fetchComparison();
	jumpUnless(c.b != c.a);
}

// The body runs if the operand is greater than the variable: for an operand of 7 and a variable
// holding 5 it does.
void KlermEngine_v0::o_isGreater() {
	const Comparison c = fetchComparison();
	jumpUnless(c.b > c.a);
}

void KlermEngine_v0::o_isGreaterEqual() {
	const Comparison c = fetchComparison();
	jumpUnless(c.b >= c.a);
}

// With a variable holding 5 and an operand of 3, 3 < 5 holds and the body runs; with an operand of
// 5 the jump is taken.
void KlermEngine_v0::o_isLess() {
	const Comparison c = fetchComparison();
	jumpUnless(c.b < c.a);
}

void KlermEngine_v0::o_isLessEqual() {
	const Comparison c = fetchComparison();
	jumpUnless(c.b <= c.a);
}

// Has a single operand, the variable, followed straight by the jump offset.
void KlermEngine_v0::o_equalZero() {
	jumpUnless(fetchVariableValue() == 0);
}

void KlermEngine_v0::o_notEqualZero() {
	jumpUnless(fetchVariableValue() != 0);
}

void KlermEngine_v0::setObjectStateBits(int bits) {
	// Kept in a local because the object is needed twice; a second call could take another byte
	// from the script.
	const int obj = getActiveObject();
	putState(obj, getState(obj) | bits);
}

void KlermEngine_v0::clearObjectStateBits(int bits) {
	const int obj = getActiveObject();
	putState(obj, getState(obj) & ~bits);
}

// Runs the body if at least one of the given bits is set. The object byte comes before the jump
// offset, so it has to be read first.
void KlermEngine_v0::jumpUnlessStateBits(int bits) {
	const int obj = getActiveObject();
	jumpUnless((getState(obj) & bits) != 0);
}

// The reverse test: the body runs when none of the bits are set.
void KlermEngine_v0::jumpIfStateBits(int bits) {
	const int obj = getActiveObject();
	jumpUnless((getState(obj) & bits) == 0);
}

// Unlike setObjectStateBits, this also marks the object's strips for redrawing and empties the
// queue of objects to draw, which was filled under the old state.
void KlermEngine_v0::o_setState08() {
	const int obj = getActiveObject();
	putState(obj, getState(obj) | 8);
	markObjectStripsDirty(obj);
	clearDrawObjectQueue();
}

// Needs the same redraw steps as setting the bit, since the object's look may change either way.
void KlermEngine_v0::o_clearState08() {
	const int obj = getActiveObject();
	putState(obj, getState(obj) & ~8);
	markObjectStripsDirty(obj);
	clearDrawObjectQueue();
}

// The bit flags are the bytes of the bit variables, addressed by a byte
// index; a bit number past the byte changes and reads nothing.
void KlermEngine_v0::o_setBitVar() {
	// Each of the three operands may come from a variable, whose value can be wider than a byte;
	// the masks bring them back to 0 to 255.
	const int i = fetchByteOrVariable(0x80) & 0xFF;
	const int n = fetchByteOrVariable(0x40) & 0xFF;
	const int v = fetchByteOrVariable(0x20) & 0xFF;
	// Bit 3 gives mask 8. From bit 8 on the mask is 0, so both the OR and the AND below leave the
	// byte as it was.
	const byte mask = n < 8 ? (byte)(1 << n) : 0;
	if (v)
		_bitVars[i] |= mask;
	else
		_bitVars[i] &= ~mask;
	debug(0, "o_setBitVar (%d, %d %d)", i, n, v);
}

void KlermEngine_v0::o_getBitVar() {
	// The result's variable number is stored ahead of the operands, so it is read first although
	// it is used last.
	fetchResultVarNumber();
	const int i = fetchByteOrVariable(0x80) & 0xFF;
	// Limited to 31 because a shift by the full width of an int is undefined. Bits 8 to 31 of the
	// widened byte are zero, so a limited number still reads 0.
	const int n = MIN(fetchByteOrVariable(0x40) & 0xFF, 31);
	const int bit = (_bitVars[i] >> n) & 1;
	setResult(bit);
	debug(0, "o_getBitVar (%d, %d %d)", i, n, _bitVars[i] & (n < 8 ? 1 << n : 0));
}

void KlermEngine_v0::o_setActorBitVar() {
	const int act = fetchByteOrVariable(0x80) & 0xFF;
	// This operand is a ready mask, not a bit number as in o_setBitVar, and one call may change
	// several flags.
	const int mask = fetchByteOrVariable(0x40);
	const int v = fetchByteOrVariable(0x20);
	ActorC64 *a = static_cast<ActorC64 *>(derefActor(act, "o_setActorBitVar"));
	// Just the low byte decides: a value of 0x100 clears the flags.
	if (v & 0xFF)
		a->_c64Flags |= mask;
	else
		a->_c64Flags &= ~mask;
	debug(0, "o_setActorBitVar(%d, %d, %d)", act, mask, v);
}

void KlermEngine_v0::o_getActorBitVar() {
	fetchResultVarNumber();
	const int act = fetchByteOrVariable(0x80);
	const int mask = fetchByteOrVariable(0x40);
	ActorC64 *a = static_cast<ActorC64 *>(derefActor(act, "o_getActorBitVar"));
	// Reduced to 0 or 1, so a script sees the same answer whichever flag it asks for, and 1 if at
	// least one flag of a wider mask is set.
	setResult((a->_c64Flags & mask) ? 1 : 0);
	debug(0, "o_getActorBitVar(%d, %d, %d)", act, mask, a->_c64Flags & mask);
}

void KlermEngine_v0::o_stopCurrentScript() {
	if (_currentScript != 0)
		stopObjectCode();
	else
		stopScript(vm_slot[_currentScript].number);
}

void KlermEngine_v0::o_nop() {
}

void KlermEngine_v0::o_unknown2() {
	error("STUB: o_unknown2(%d)", fetchScriptByte());
}

// The object in the script is compared with _activeInventory, and the body runs when they match.
void KlermEngine_v0::o_ifActiveObject() {
	const int obj = fetchScriptByte();
	jumpUnless(obj == _activeInventory);
}

void KlermEngine_v0::o_doSentence() {
	const int verb = fetchScriptByte();
	const int obj = fetchScriptByte();
	// The third operand is not used, but it must be consumed so that the next opcode is read from
	// the right place.
	fetchScriptByte();
	runObjectScript(obj, verb, false, false, nullptr);
}

// Rooms, scripts and costumes may be named by a variable, chosen by bit 0x80 of the opcode.
void KlermEngine_v0::o_loadRoom() { ensureResourceLoaded(rtRoom, fetchByteOrVariable(0x80)); }
void KlermEngine_v0::o_loadScript() { ensureResourceLoaded(rtScript, fetchByteOrVariable(0x80)); }
void KlermEngine_v0::o_loadCostume() { ensureResourceLoaded(rtCostume, fetchByteOrVariable(0x80)); }
// A sound is given as a literal byte, so bit 0x80 has no effect: opcodes 0x0C and 0x8C act alike.
void KlermEngine_v0::o_loadSound() { ensureResourceLoaded(rtSound, fetchScriptByte()); }
// The lock and unlock opcodes take a literal byte too; their two forms differ in bit 0x80 of the
// opcode, as with 0x4D and 0xCD for rooms.
void KlermEngine_v0::o_lockRoom() { _res->lock(rtRoom, fetchScriptByte()); }
void KlermEngine_v0::o_unlockRoom() { _res->unlock(rtRoom, fetchScriptByte()); }
void KlermEngine_v0::o_lockScript() { _res->lock(rtScript, fetchScriptByte()); }
void KlermEngine_v0::o_unlockScript() { _res->unlock(rtScript, fetchScriptByte()); }
void KlermEngine_v0::o_lockCostume() { _res->lock(rtCostume, fetchScriptByte()); }
void KlermEngine_v0::o_unlockCostume() { _res->unlock(rtCostume, fetchScriptByte()); }
void KlermEngine_v0::o_lockSound() { _res->lock(rtSound, fetchScriptByte()); }
void KlermEngine_v0::o_unlockSound() { _res->unlock(rtSound, fetchScriptByte()); }

// Keeps the mode in _currentMode and turns it into user state bits: mode 0 gives 15, mode 1 gives
// 31 and mode 3 gives 247. Other modes, 2 among them, give 0.
void KlermEngine_v0::o_cursorCommand() {
	const int mode = fetchScriptByte();
	_currentMode = mode;
	byte state;
	switch (mode) {
	case 0:
		state = 15;
		break;
	case 1:
		state = 31;
		break;
	case 3:
		state = 247;
		break;
	default:
		state = 0;
		break;
	}
	setUserState(state);
	debug(0, "o_cursorCommand(%d)", mode);
}

void KlermEngine_v0::o_lights() {
	const int a = fetchByteOrVariable(0x80);
	// An operand of 2 selects 11 and 1 selects 4; other values select 0. The full redraw is needed
	// because what is already on the screen was drawn under the old light.
	_currentLights = a == 2 ? 11 : (a == 1 ? 4 : 0);
	_fullRedraw = true;
}

// Leaves walk-to as the verb and 0 for both objects, the value that stands for no object.
void KlermEngine_v0::resetSentence() {
	_activeVerb = kWalkToVerb;
	_activeObject = 0;
	_activeInventory = 0;
}

void KlermEngine_v0::o_cutscene() {
	// The state is saved before setUserState changes it, with _userPut folded in as bit 16.
	// Entries 0, 2 and 3 are what o_endCutscene reads back.
	vm_cutScene.data[0] = _userState | (_userPut ? 16 : 0);
	vm_cutScene.data[2] = _currentRoom;
	vm_cutScene.data[3] = camera._mode;
	setUserState(15);
	// Drops the sentences still waiting, so that none of them starts while the cutscene plays.
	_sentenceNum = 0;
	stopScript(2);
	resetSentence();
	// An offset of 0 means that no override has been recorded for this cutscene yet.
	vm_cutScene.scriptOffs[0] = 0;
}

void KlermEngine_v0::o_endCutscene() {
	vm_cutScene.stackPointer = 0;
	VAR(VAR_OVERRIDE) = 0;
	vm_cutScene.script[0] = 0;
	vm_cutScene.scriptOffs[0] = 0;
	// Bits 0 to 2 are switched on whatever was saved: a saved 16 comes back as 23.
	setUserState((vm_cutScene.data[0] | 7) & 0xFF);
	camera._mode = (byte)vm_cutScene.data[3];
	// A camera that followed an actor goes back to the ego, and the saved room is not looked at.
	// Otherwise the room is entered again if the cutscene ended in a different one.
	if (camera._mode == kFollowActorCameraMode)
		actorFollowCamera(VAR(VAR_EGO));
	else if (vm_cutScene.data[2] != _currentRoom)
		startScene(vm_cutScene.data[2], 0, 0);
}

void KlermEngine_v0::o_beginOverride() {
	const int idx = vm_cutScene.stackPointer;
	if (!(0 <= idx && idx < kMaxCutsceneLevels))
		error("Assertion failed 0 <= idx && idx < 5");
	// Recorded before the jump below is read, so the offset points at the jump itself. Taken
	// afterwards, it would point at the cutscene's next opcode.
	vm_cutScene.scriptOffs[idx] = _scriptPointer - _scriptOrgPointer;
	vm_cutScene.script[idx] = _currentScript;
	// The jump taken when the cutscene is skipped: a byte and a 16-bit
	// offset.
	fetchScriptByte();
	// Not the shared override start: its word read would be one byte here.
	KlermEngine::fetchScriptWord();
	VAR(VAR_OVERRIDE) = 0;
}

void KlermEngine_v0::o_setOwnerOf() {
	int obj = fetchWordOrVariable(0x80);
	const int owner = fetchByteOrVariable(0x40);
	// Object 0 stands for the active inventory object here, while in o_pickupObject it stands for
	// the object pointed at.
	if (obj == 0)
		obj = _activeInventory;
	setOwnerOf(obj, owner);
}

void KlermEngine_v0::o_pickupObject() {
	const int obj = fetchScriptByte();
	pickUpObject(obj ? obj : _activeObject);
}

void KlermEngine_v0::o_setObjectName() {
	// Passes on just the object's number; the name that follows in the script is left for
	// setObjectName to read.
	setObjectName(fetchScriptByte());
}

void KlermEngine_v0::o_putActorAtObject() {
	const int act = fetchByteOrVariable(0x80);
	// One byte, never a variable: bit 0x40 of the opcode means nothing here.
	const int obj = fetchScriptByte();
	putActorAtObject(act, obj, "o_putActorAtObject");
}

void KlermEngine_v0::o_animateActor() {
	const int act = fetchByteOrVariable(0x80);
	const int anim = fetchByteOrVariable(0x40);
	// Has no effect beyond the log, but the byte is part of the opcode and has to be read.
	const int unk = fetchScriptByte();
	debug(0, "o_animateActor: unk %d", unk);
	derefActor(act, "o_animateActor")->animateActor(anim);
}

void KlermEngine_v0::o_getActorMoving() {
	fetchResultVarNumber();
	const Actor *a = derefActor(fetchByteOrVariable(0x80), "o_getActorMoving");
	// Both answers are nonzero, 1 for a moving actor and 2 for one at rest, so a script cannot use
	// a test for zero on the result.
	setResult(a->_walkState ? 1 : 2);
}

void KlermEngine_v0::o_getClosestObjActor() {
	fetchResultVarNumber();
	const int act = fetchByteOrVariable(0x80);
	// Opcode 0x66 searches from 25 down and 0x26 from 7 down; number 0 is left out of both.
	const int first = (_opcode & 0x40) ? 25 : 7;
	int closest = 255, best = 255;
	for (int n = first; n >= 1; n--) {
		const int d = getObjActToObjActDist(act, n);
		// The strict comparison keeps the first find on a tie, which is the higher number: with
		// distance 5 at both 7 and 3 the result is 7. If nothing is nearer than 255, the result
		// stays 255.
		if (d < best) {
			best = d;
			closest = n;
		}
	}
	setResult(closest);
}

void KlermEngine_v0::o_loadRoomWithEgo() {
	// The object comes before the room in the script, so these reads keep that order.
	const int obj = fetchScriptByte();
	const int room = fetchScriptByte();
	Common::Point p;
	// Hands back the ego and, through p, the point to walk to; a negative coordinate there means
	// that no walk is wanted.
	Actor *a = enterRoomWithEgo(obj, room, "o_loadRoomWithEgo", &p);
	// No entry script: the ego walks on to where it was put.
	if (p.x >= 0 && p.y >= 0)
		a->startWalkActor(p.x, p.y, -1);
}

// Unpacks the inline text and has it spoken; _printActor must be set before the call. The high bit
// of a byte stands for a space after the character, so 0xC1 becomes "A" and a space, and a slash
// becomes character 13.
void KlermEngine_v0::decodeParseString() {
	byte buffer[512];
	byte *ptr = buffer;
	// The last byte is the message's end.
	byte *const end = buffer + sizeof(buffer) - 1;
	bool full = false;
	byte b;
	while ((b = fetchScriptByte()) != 0) {
		const int length = (b & 0x80) ? 2 : 1;
		// Once something does not fit, the rest is dropped, even a shorter character that still
		// would. Reading goes on to the zero byte, so the script resumes after the text.
		if (full || end - ptr < length) {
			full = true;
			continue;
		}
		const byte c = b & 0x7F;
		*ptr++ = c == '/' ? 13 : c;
		if (b & 0x80)
			*ptr++ = ' ';
	}
	*ptr = 0;

	// The position and layout are set anew for each message, so settings from an earlier one do
	// not carry over.
	TextSlot &slot = _textSlots[0];
	slot.xpos = 0;
	slot.ypos = 0;
	slot.right = _screenWidth - 1;
	slot.center = false;
	slot.overhead = false;
	// Just the speaker number 0xFF gets colour 14; for others the slot's colour is left alone.
	if (_printActor == 0xFF)
		slot.color = 14;
	actorTalk(buffer);
}

void KlermEngine_v0::o_print_c64() {
	// The speaker's byte comes before the text and has to be read first, or it would be taken for
	// the first character.
	_printActor = fetchScriptByte();
	decodeParseString();
}

void KlermEngine_v0::o_printEgo_c64() {
	// The ego is implied, so the text starts right after the opcode.
	_printActor = VAR(VAR_EGO);
	decodeParseString();
}

} // End of namespace Klerm
