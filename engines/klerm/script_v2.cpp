// The opcode set of versions 1 and 2, and their sentences, verbs,
// interface state, cutscenes and rooms.

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

// Builds one table entry from a handler name: the member pointer, cast to the type executeOpcode
// calls through, and the name as text for getOpcodeName.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v2::x), #x }

namespace {

// The opcode byte is the index. Handlers repeat because upper bits of the opcode are operand
// flags: o2_putActor takes three operands with masks 0x80, 0x40 and 0x20, so it fills all eight
// entries from 0x01 to 0xE1. That doesn't hold for every row: 0x18 jumps while 0x98 restarts, and
// 0x40 begins a cutscene while 0xC0 ends it.
const OpcodeEntry kOpcodesV2[256] = {
	/* 00 */ OPCODE(o5_stopObjectCode), OPCODE(o2_putActor), OPCODE(o5_startMusic), OPCODE(o5_getActorRoom),
	/* 04 */ OPCODE(o2_isGreaterEqual), OPCODE(o2_drawObject), OPCODE(o2_getActorElevation), OPCODE(o2_setState08),
	/* 08 */ OPCODE(o5_isNotEqual), OPCODE(o5_faceActor), OPCODE(o2_assignVarWordIndirect), OPCODE(o2_setObjPreposition),
	/* 0C */ OPCODE(o2_resourceRoutines), OPCODE(o5_walkActorToActor), OPCODE(o2_putActorAtObject), OPCODE(o2_ifNotState08),
	/* 10 */ OPCODE(o5_getObjectOwner), OPCODE(o5_animateActor), OPCODE(o2_panCameraTo), OPCODE(o2_actorOps),
	/* 14 */ OPCODE(o5_print), OPCODE(o2_actorFromPos), OPCODE(o5_getRandomNr), OPCODE(o2_clearState02),
	/* 18 */ OPCODE(o5_jumpRelative), OPCODE(o2_doSentence), OPCODE(o5_move), OPCODE(o2_setBitVar),
	/* 1C */ OPCODE(o5_startSound), OPCODE(o2_ifClassOfIs), OPCODE(o2_walkActorTo), OPCODE(o2_ifState02),
	/* 20 */ OPCODE(o5_stopMusic), OPCODE(o2_putActor), OPCODE(o5_saveLoadGame), OPCODE(o2_getActorY),
	/* 24 */ OPCODE(o2_loadRoomWithEgo), OPCODE(o2_drawObject), OPCODE(o5_setVarRange), OPCODE(o2_setState04),
	/* 28 */ OPCODE(o5_equalZero), OPCODE(o2_setOwnerOf), OPCODE(o2_addIndirect), OPCODE(o5_delayVariable),
	/* 2C */ OPCODE(o2_assignVarByte), OPCODE(o2_putActorInRoom), OPCODE(o2_delay), OPCODE(o2_ifNotState04),
	/* 30 */ OPCODE(o2_setBoxFlags), OPCODE(o2_getBitVar), OPCODE(o2_setCameraAt), OPCODE(o2_roomOps),
	/* 34 */ OPCODE(o5_getDist), OPCODE(o2_findObject), OPCODE(o2_walkActorToObject), OPCODE(o2_setState01),
	/* 38 */ OPCODE(o2_isLessEqual), OPCODE(o2_doSentence), OPCODE(o2_subtract), OPCODE(o2_waitForActor),
	/* 3C */ OPCODE(o5_stopSound), OPCODE(o2_setActorElevation), OPCODE(o2_walkActorTo), OPCODE(o2_ifNotState01),
	/* 40 */ OPCODE(o2_cutscene), OPCODE(o2_putActor), OPCODE(o2_startScript), OPCODE(o2_getActorX),
	/* 44 */ OPCODE(o2_isLess), OPCODE(o2_drawObject), OPCODE(o5_increment), OPCODE(o2_clearState08),
	/* 48 */ OPCODE(o5_isEqual), OPCODE(o5_faceActor), OPCODE(o2_chainScript), OPCODE(o2_setObjPreposition),
	/* 4C */ OPCODE(o2_waitForSentence), OPCODE(o5_walkActorToActor), OPCODE(o2_putActorAtObject), OPCODE(o2_ifState08),
	/* 50 */ OPCODE(o2_pickupObject), OPCODE(o5_animateActor), OPCODE(o5_actorFollowCamera), OPCODE(o2_actorOps),
	/* 54 */ OPCODE(o5_setObjectName), OPCODE(o2_actorFromPos), OPCODE(o5_getActorMoving), OPCODE(o2_setState02),
	/* 58 */ OPCODE(o2_beginOverride), OPCODE(o2_doSentence), OPCODE(o2_add), OPCODE(o2_setBitVar),
	/* 5C */ OPCODE(o2_dummy), OPCODE(o2_ifClassOfIs), OPCODE(o2_walkActorTo), OPCODE(o2_ifNotState02),
	/* 60 */ OPCODE(o2_cursorCommand), OPCODE(o2_putActor), OPCODE(o2_stopScript), OPCODE(o5_getActorFacing),
	/* 64 */ OPCODE(o2_loadRoomWithEgo), OPCODE(o2_drawObject), OPCODE(o5_getClosestObjActor), OPCODE(o2_clearState04),
	/* 68 */ OPCODE(o5_isScriptRunning), OPCODE(o2_setOwnerOf), OPCODE(o2_subIndirect), OPCODE(o2_dummy),
	/* 6C */ OPCODE(o2_getObjPreposition), OPCODE(o2_putActorInRoom), OPCODE(o2_dummy), OPCODE(o2_ifState04),
	/* 70 */ OPCODE(o2_lights), OPCODE(o5_getActorCostume), OPCODE(o5_loadRoom), OPCODE(o2_roomOps),
	/* 74 */ OPCODE(o5_getDist), OPCODE(o2_findObject), OPCODE(o2_walkActorToObject), OPCODE(o2_clearState01),
	/* 78 */ OPCODE(o2_isGreater), OPCODE(o2_doSentence), OPCODE(o2_verbOps), OPCODE(o2_getActorWalkBox),
	/* 7C */ OPCODE(o5_isSoundRunning), OPCODE(o2_setActorElevation), OPCODE(o2_walkActorTo), OPCODE(o2_ifState01),
	/* 80 */ OPCODE(o5_breakHere), OPCODE(o2_putActor), OPCODE(o5_startMusic), OPCODE(o5_getActorRoom),
	/* 84 */ OPCODE(o2_isGreaterEqual), OPCODE(o2_drawObject), OPCODE(o2_getActorElevation), OPCODE(o2_setState08),
	/* 88 */ OPCODE(o5_isNotEqual), OPCODE(o5_faceActor), OPCODE(o2_assignVarWordIndirect), OPCODE(o2_setObjPreposition),
	/* 8C */ OPCODE(o2_resourceRoutines), OPCODE(o5_walkActorToActor), OPCODE(o2_putActorAtObject), OPCODE(o2_ifNotState08),
	/* 90 */ OPCODE(o5_getObjectOwner), OPCODE(o5_animateActor), OPCODE(o2_panCameraTo), OPCODE(o2_actorOps),
	/* 94 */ OPCODE(o5_print), OPCODE(o2_actorFromPos), OPCODE(o5_getRandomNr), OPCODE(o2_clearState02),
	/* 98 */ OPCODE(o2_restart), OPCODE(o2_doSentence), OPCODE(o5_move), OPCODE(o2_setBitVar),
	/* 9C */ OPCODE(o5_startSound), OPCODE(o2_ifClassOfIs), OPCODE(o2_walkActorTo), OPCODE(o2_ifState02),
	/* A0 */ OPCODE(o5_stopObjectCode), OPCODE(o2_putActor), OPCODE(o5_saveLoadGame), OPCODE(o2_getActorY),
	/* A4 */ OPCODE(o2_loadRoomWithEgo), OPCODE(o2_drawObject), OPCODE(o5_setVarRange), OPCODE(o2_setState04),
	/* A8 */ OPCODE(o5_notEqualZero), OPCODE(o2_setOwnerOf), OPCODE(o2_addIndirect), OPCODE(o2_switchCostumeSet),
	/* AC */ OPCODE(o2_drawSentence), OPCODE(o2_putActorInRoom), OPCODE(o2_waitForMessage), OPCODE(o2_ifNotState04),
	/* B0 */ OPCODE(o2_setBoxFlags), OPCODE(o2_getBitVar), OPCODE(o2_setCameraAt), OPCODE(o2_roomOps),
	/* B4 */ OPCODE(o5_getDist), OPCODE(o2_findObject), OPCODE(o2_walkActorToObject), OPCODE(o2_setState01),
	/* B8 */ OPCODE(o2_isLessEqual), OPCODE(o2_doSentence), OPCODE(o2_subtract), OPCODE(o2_waitForActor),
	/* BC */ OPCODE(o5_stopSound), OPCODE(o2_setActorElevation), OPCODE(o2_walkActorTo), OPCODE(o2_ifNotState01),
	/* C0 */ OPCODE(o2_endCutscene), OPCODE(o2_putActor), OPCODE(o2_startScript), OPCODE(o2_getActorX),
	/* C4 */ OPCODE(o2_isLess), OPCODE(o2_drawObject), OPCODE(o5_decrement), OPCODE(o2_clearState08),
	/* C8 */ OPCODE(o5_isEqual), OPCODE(o5_faceActor), OPCODE(o2_chainScript), OPCODE(o2_setObjPreposition),
	/* CC */ OPCODE(o5_pseudoRoom), OPCODE(o5_walkActorToActor), OPCODE(o2_putActorAtObject), OPCODE(o2_ifState08),
	/* D0 */ OPCODE(o2_pickupObject), OPCODE(o5_animateActor), OPCODE(o5_actorFollowCamera), OPCODE(o2_actorOps),
	/* D4 */ OPCODE(o5_setObjectName), OPCODE(o2_actorFromPos), OPCODE(o5_getActorMoving), OPCODE(o2_setState02),
	/* D8 */ OPCODE(o5_printEgo), OPCODE(o2_doSentence), OPCODE(o2_add), OPCODE(o2_setBitVar),
	/* DC */ OPCODE(o2_dummy), OPCODE(o2_ifClassOfIs), OPCODE(o2_walkActorTo), OPCODE(o2_ifNotState02),
	/* E0 */ OPCODE(o2_cursorCommand), OPCODE(o2_putActor), OPCODE(o2_stopScript), OPCODE(o5_getActorFacing),
	/* E4 */ OPCODE(o2_loadRoomWithEgo), OPCODE(o2_drawObject), OPCODE(o5_getClosestObjActor), OPCODE(o2_clearState04),
	/* E8 */ OPCODE(o5_isScriptRunning), OPCODE(o2_setOwnerOf), OPCODE(o2_subIndirect), OPCODE(o2_dummy),
	/* EC */ OPCODE(o2_getObjPreposition), OPCODE(o2_putActorInRoom), OPCODE(o2_dummy), OPCODE(o2_ifState04),
	/* F0 */ OPCODE(o2_lights), OPCODE(o5_getActorCostume), OPCODE(o5_loadRoom), OPCODE(o2_roomOps),
	/* F4 */ OPCODE(o5_getDist), OPCODE(o2_findObject), OPCODE(o2_walkActorToObject), OPCODE(o2_clearState01),
	/* F8 */ OPCODE(o2_isGreater), OPCODE(o2_doSentence), OPCODE(o2_verbOps), OPCODE(o2_getActorWalkBox),
	/* FC */ OPCODE(o5_isSoundRunning), OPCODE(o2_setActorElevation), OPCODE(o2_walkActorTo), OPCODE(o2_ifState01),
};

#undef OPCODE

// Variables whose reads go one step further, to the variable they name.
const uint kFirstIndirectVar = 14, kLastIndirectVar = 16;
// Keys the cutscene-exit variable takes for Escape.
const int kEscapeKey = 27;
// The sentence script of these versions, and the one a room entry starts.
const int kSentenceScript = 2;
const int kRoomEntryScript = 5;
// These counts must match the lengths of the two key strings below, since o2_verbOps checks
// against them before it indexes the strings.
const int kNumVerbKeys = 15, kNumNESVerbKeys = 12;
const char kVerbKeys[] = "qwertasdfgzxcvb";
const char kNESVerbKeys[] = "qwerasdfzxcv";
// The limits count visible characters; showSentenceLine leaves '@' out of the count.
const int kSentenceLineChars = 40, kNESSentenceLineChars = 60, kNESSentenceLineBreak = 30;
const int kNESPrepositionCostume = 78;

// The index into texts is the preposition number, 0 to 4. Each text brings its own leading space,
// because drawSentenceLine appends it straight after the object's name.
struct PrepositionTexts {
	int language;
	const char *texts[5];
};

const PrepositionTexts kPrepositions[] = {
	{Common::DE_DEU, {" ", " mit", " mit", " mit", " zu"}},
	{Common::FR_FRA, {" ", " dans", " avec", " sur", " <"}},
	{Common::IT_ITA, {" ", " in", " con", " su", " a"}},
	{Common::ES_ESP, {" ", " en", " con", " en", " a"}},
};
// Used for each language that has no row in kPrepositions.
const char *const kEnglishPrepositions[5] = {" ", " in", " with", " on", " to"};

// The resource type of o2_resourceRoutines by the high nibble of its
// operation; 0: none.
const int kResourceTypes[7] = {0, 0, rtCostume, rtRoom, 0, rtScript, rtSound};

} // End of anonymous namespace

void KlermEngine_v2::setupOpcodes() {
	_opcodes = kOpcodesV2;
}

// The index is a byte and the table has 256 entries, so no range check is needed. The byte isn't
// stored in _opcode here, yet handlers such as o2_dummy read _opcode, so it has to be set before
// this call.
void KlermEngine_v2::executeOpcode(byte i) {
	const OpcodeProc proc = _opcodes[i].proc;
	(this->*proc)();
}

const char *KlermEngine_v2::getOpcodeName(byte i) {
	return _opcodes[i].desc;
}

// Variable numbers take one byte in these scripts. The read goes through readVar, so the
// redirection of variables 14 to 16 applies to operands too.
int KlermEngine_v2::fetchVariableValue() {
	return readVar(fetchScriptByte());
}

void KlermEngine_v2::fetchResultVarNumber() {
	_resultVarNumber = fetchScriptByte();
}

// The script names a variable that holds the number of the target: if variable 20 contains 35, the
// result goes to variable 35. The holder is read directly, without the redirection in readVar.
void KlermEngine_v2::fetchResultVarNumberIndirect() {
	_resultVarNumber = _klermVars[fetchScriptByte()];
}

// Variables 14 to 16 work as pointers for reads: with 40 in variable 14, reading 14 gives the
// value of variable 40. Just one step is followed, so a 14 that holds 15 gives the raw content of
// 15. The range check comes after the step and therefore covers the variable that is really read.
int KlermEngine_v2::readVar(uint var) {
	if (var >= kFirstIndirectVar && var <= kLastIndirectVar)
		var = _klermVars[var];
	checkRange(0, var, _numVariables - 1, "variable (reading)");
	debugChannelMessage(kDebugVars, "readvar(%d) = %d", var, _klermVars[var]);
	return _klermVars[var];
}

// Writes aren't redirected as reads are: writing variable 14 changes which variable it names, not
// the variable it points to.
void KlermEngine_v2::writeVar(uint var, int value) {
	checkRange(0, var, _numVariables - 1, "variable (writing)");
	debugChannelMessage(kDebugVars, "writeVar(%d) = %d", var, value);
	// Other key values that scripts store as the cutscene exit key are turned into Escape, but
	// only where the game has such a variable.
	if (VAR_EXISTS(VAR_CUTSCENEEXIT_KEY) && var == VAR_CUTSCENEEXIT_KEY && (value == 4 || value == 13 || value == 64))
		value = kEscapeKey;
	_klermVars[var] = value;
}

int KlermEngine_v2::checkedVariable(int var, const char *label) const {
	// These opcodes write the variable directly; a number past the table
	// stops as a write through writeVar does.
	checkRange(0, var, _numVariables - 1, label);
	return var;
}

// Bit flags are packed sixteen to a variable. Flag 37 lies in variable 37 >> 4 = 2, at bit 37 & 15
// = 5; the callers work out the bit themselves.
int KlermEngine_v2::bitFlagVariable(int n, const char *label) const {
	return checkedVariable(n >> 4, label);
}

// The jump distance follows the operands in the script and is left for jumpRelative, so a handler
// must have fetched all its operands before it calls this.
void KlermEngine_v2::compare(int condition) {
	jumpRelative(condition != 0);
}

// The operand is on the left of the comparison and the variable on the right: with 5 in the
// variable and an operand of 7 the condition holds. Both are cut to uint16, so -1 compares as
// 65535. The variable's number comes first in the script, which fixes the order of the two fetches
// in all four comparisons.
void KlermEngine_v2::o2_isGreater() {
	const uint16 a = fetchVariableValue();
	const uint16 b = fetchWordOrVariable(0x80);
	compare(b > a);
}

void KlermEngine_v2::o2_isGreaterEqual() {
	const uint16 a = fetchVariableValue();
	const uint16 b = fetchWordOrVariable(0x80);
	compare(b >= a);
}

// Again the operand is tested against the variable: 10 in the variable and an operand of 3 make
// this true.
void KlermEngine_v2::o2_isLess() {
	const uint16 a = fetchVariableValue();
	const uint16 b = fetchWordOrVariable(0x80);
	compare(b < a);
}

void KlermEngine_v2::o2_isLessEqual() {
	const uint16 a = fetchVariableValue();
	const uint16 b = fetchWordOrVariable(0x80);
	compare(b <= a);
}

// The target is read and written directly, so neither the redirection in readVar nor the key
// mapping in writeVar applies. Adding to variable 14 therefore moves the pointer it holds.
void KlermEngine_v2::o2_add() {
	fetchResultVarNumber();
	const int var = checkedVariable(_resultVarNumber, "variable (writing)");
	// The sum is formed in uint32 so that an overflow wraps round; in signed int it would be
	// undefined.
	_klermVars[var] = (int)((uint32)_klermVars[var] + (uint32)fetchWordOrVariable(0x80));
}

void KlermEngine_v2::o2_subtract() {
	fetchResultVarNumber();
	const int var = checkedVariable(_resultVarNumber, "variable (writing)");
	_klermVars[var] = (int)((uint32)_klermVars[var] - (uint32)fetchWordOrVariable(0x80));
}

// As o2_add, but the script names the variable that holds the target's number. The number found
// there is checked before the operand is fetched.
void KlermEngine_v2::o2_addIndirect() {
	fetchResultVarNumberIndirect();
	const int var = checkedVariable(_resultVarNumber, "variable (writing)");
	_klermVars[var] = (int)((uint32)_klermVars[var] + (uint32)fetchWordOrVariable(0x80));
}

void KlermEngine_v2::o2_subIndirect() {
	fetchResultVarNumberIndirect();
	const int var = checkedVariable(_resultVarNumber, "variable (writing)");
	_klermVars[var] = (int)((uint32)_klermVars[var] - (uint32)fetchWordOrVariable(0x80));
}

void KlermEngine_v2::o2_assignVarByte() {
	fetchResultVarNumber();
	setResult(fetchScriptByte());
}

void KlermEngine_v2::o2_assignVarWordIndirect() {
	fetchResultVarNumberIndirect();
	setResult(fetchWordOrVariable(0x80));
}

// The flag number is a base word plus an index. The index is masked to 0 to 255 because it may
// come from a variable with a wider value. Base 32 and index 5 give flag 37, which is bit 5 of
// variable 2. Any value other than zero sets the flag.
void KlermEngine_v2::o2_setBitVar() {
	const int base = fetchScriptWord();
	const int a = fetchByteOrVariable(0x80) & 0xFF;
	const int value = fetchByteOrVariable(0x40);
	const int n = base + a;
	const int var = bitFlagVariable(n, "variable (writing)");
	if (value)
		_klermVars[var] |= 1 << (n & 15);
	else
		_klermVars[var] &= ~(1 << (n & 15));
}

void KlermEngine_v2::o2_getBitVar() {
	fetchResultVarNumber();
	const int base = fetchScriptWord();
	const int a = fetchByteOrVariable(0x80) & 0xFF;
	const int n = base + a;
	const int var = bitFlagVariable(n, "variable (reading)");
	// Brings the flag down to bit 0, so the result is 0 or 1 whatever the other flags in the
	// variable are.
	setResult((_klermVars[var] >> (n & 15)) & 1);
}

void KlermEngine_v2::setObjectStateBits(int bits) {
	const int obj = fetchWordOrVariable(0x80);
	putState(obj, getState(obj) | bits);
}

void KlermEngine_v2::clearObjectStateBits(int bits) {
	const int obj = fetchWordOrVariable(0x80);
	putState(obj, getState(obj) & ~bits);
}

// The value passed to jumpRelative is the condition for going on with the next opcode; the jump is
// taken when it is false. With several bits in the mask, one set bit would be enough to go on.
void KlermEngine_v2::jumpUnlessStateBits(int bits) {
	const int obj = fetchWordOrVariable(0x80);
	jumpRelative((getState(obj) & bits) != 0);
}

void KlermEngine_v2::jumpIfStateBits(int bits) {
	const int obj = fetchWordOrVariable(0x80);
	jumpRelative((getState(obj) & bits) == 0);
}

// Bit 8 is handled apart from the lower bits: a change also marks the object's strips for
// redrawing and empties the queue of object draws, so that the picture follows the new state.
void KlermEngine_v2::o2_setState08() {
	const int obj = fetchWordOrVariable(0x80);
	putState(obj, getState(obj) | 8);
	markObjectStripsDirty(obj);
	clearDrawObjectQueue();
}

void KlermEngine_v2::o2_clearState08() {
	const int obj = fetchWordOrVariable(0x80);
	putState(obj, getState(obj) & ~8);
	markObjectStripsDirty(obj);
	clearDrawObjectQueue();
}

// The bits 4, 2 and 1 change the stored state alone; nothing is redrawn.
void KlermEngine_v2::o2_setState04() { setObjectStateBits(4); }
void KlermEngine_v2::o2_clearState04() { clearObjectStateBits(4); }
void KlermEngine_v2::o2_setState02() { setObjectStateBits(2); }
void KlermEngine_v2::o2_clearState02() { clearObjectStateBits(2); }
void KlermEngine_v2::o2_setState01() { setObjectStateBits(1); }
void KlermEngine_v2::o2_clearState01() { clearObjectStateBits(1); }
void KlermEngine_v2::o2_ifState08() { jumpUnlessStateBits(8); }
void KlermEngine_v2::o2_ifNotState08() { jumpIfStateBits(8); }
void KlermEngine_v2::o2_ifState04() { jumpUnlessStateBits(4); }
void KlermEngine_v2::o2_ifNotState04() { jumpIfStateBits(4); }
void KlermEngine_v2::o2_ifState02() { jumpUnlessStateBits(2); }
void KlermEngine_v2::o2_ifNotState02() { jumpIfStateBits(2); }
void KlermEngine_v2::o2_ifState01() { jumpUnlessStateBits(1); }
void KlermEngine_v2::o2_ifNotState01() { jumpIfStateBits(1); }

// Every bit of the mask must be present in the class byte. With class 0x06, mask 0x02 matches but
// 0x0A doesn't, since 0x06 & 0x0A is 0x02. A mask of 0 matches any object that has code.
void KlermEngine_v2::o2_ifClassOfIs() {
	const int obj = fetchWordOrVariable(0x80);
	const int mask = fetchByteOrVariable(0x40);
	const byte *code = getObjectCodePointer(obj);
	if (!code) {
		// An object without code counts as no match. Returning without this call would leave the
		// jump distance unread in the script, and it would be run as an opcode.
		jumpRelative(false);
		return;
	}
	const byte cls = code[6];
	jumpRelative((cls & mask) == mask);
}

// The preposition takes the upper three bits of byte 12 in the object's code, and the lower five
// must survive. With 0x25 stored and preposition 3, the result is 0x05 | 0x60 = 0x65.
void KlermEngine_v2::o2_setObjPreposition() {
	const int obj = fetchWordOrVariable(0x80);
	const int prep = fetchScriptByte();
	// The test comes after both fetches, so the script stays in step on NES although nothing is
	// stored.
	if (_game.platform == Common::kPlatformNES)
		return;
	if (whereIsObject(obj) != WIO_NOT_FOUND) {
		// The change is made in the object's own code data, where o2_getObjPreposition and
		// drawSentenceLine read it.
		byte *code = const_cast<byte *>(getObjectCodePointer(obj));
		if (code)
			code[12] = (code[12] & 0x1F) | (prep << 5);
	}
}

void KlermEngine_v2::o2_getObjPreposition() {
	fetchResultVarNumber();
	const int obj = fetchWordOrVariable(0x80);
	const byte *code = whereIsObject(obj) != WIO_NOT_FOUND ? getObjectCodePointer(obj) : 0;
	// A stored preposition gives 0 to 7, so 0xFF can't be mistaken for one; it means the object or
	// its code was not found.
	setResult(code ? code[12] >> 5 : 0xFF);
}

void KlermEngine_v2::o2_drawObject() {
	const int obj = fetchWordOrVariable(0x80);
	const int x = fetchByteOrVariable(0x40);
	const int y = fetchByteOrVariable(0x20);
	const int idx = getObjectIndex(obj);
	if (idx == -1)
		return;
	ObjectData &od = _objs[idx];
	// An x of 0xFF draws the object where it already is, and y is then ignored. Other positions
	// are in units of 8 pixels.
	if (x != 0xFF) {
		// The walk point is shifted by the same distance as the object, so it must be updated
		// before od.x is overwritten. An object at 80 with its walk point at 96, drawn at x = 12,
		// moves to 96 and its walk point to 112.
		od.walkX += (int16)(x * 8 - od.x);
		od.x = x * 8;
		od.walkY += (int16)(y * 8 - od.y);
		od.y = y * 8;
	}
	addObjectToDrawQueue(idx);
	// Objects with exactly the same rectangle are alternatives for one place, so bit 8 is cleared
	// on all of them. The drawn object matches itself and loses the bit too, which is why it is
	// set again after the loop.
	for (int i = _numLocalObjects - 1; i >= 0; i--) {
		const ObjectData &o = _objs[i];
		if (o.objectNumber && o.x == od.x && o.y == od.y && o.width == od.width && o.height == od.height)
			putState(o.objectNumber, getState(o.objectNumber) & ~8);
	}
	putState(obj, getState(od.objectNumber) | 8);
}

void KlermEngine_v2::o2_setOwnerOf() {
	const int obj = fetchWordOrVariable(0x80);
	const int owner = fetchByteOrVariable(0x40);
	setOwnerOf(obj, owner);
}

// Scripts give positions in units of 8 pixels across and 2 down; they are scaled to pixels for the
// search.
void KlermEngine_v2::o2_findObject() {
	fetchResultVarNumber();
	const int x = fetchByteOrVariable(0x80) * 8;
	const int y = fetchByteOrVariable(0x40) * 2;
	int obj = findObject(x, y);
	// On NES, when no object is found at the position, the highlighted inventory box may supply
	// one. Boxes count from 0 and inventory entries from 1, so box 2 with a scroll of 4 asks for
	// entry 7.
	if (obj == 0 && _game.platform == Common::kPlatformNES && (_userState & 0x40) && _highlightedBox >= 0 &&
	    _highlightedBox < 4)
		obj = findInventory(VAR(VAR_EGO), _highlightedBox + _inventoryScroll + 1);
	setResult(obj);
}

// The position is passed on unscaled, in the actors' own units, and the actor stays in its current
// room. o2_putActorInRoom is the opcode that changes the room.
void KlermEngine_v2::o2_putActor() {
	const int act = fetchByteOrVariable(0x80);
	const int x = fetchByteOrVariable(0x40);
	const int y = fetchByteOrVariable(0x20);
	Actor *a = derefActor(act, "o2_putActor");
	if (_game.id == GID_MANIAC && _game.version <= 1 && _game.platform != Common::kPlatformNES)
		a->_direction = 180;
	a->putActor(x, y, a->_roomNum);
}

void KlermEngine_v2::o2_putActorInRoom() {
	const int act = fetchByteOrVariable(0x80);
	const int room = fetchByteOrVariable(0x40);
	Actor *a = derefActor(act, "o2_putActorInRoom");
	// For a room other than 0 just the number changes; the position stays, and a script sets it
	// with a separate opcode. Room 0 also goes through putActor, with position 0, 0.
	a->_roomNum = room;
	if (room == 0) {
		if (_game.id == GID_MANIAC && _game.version <= 1 && _game.platform != Common::kPlatformNES)
			a->_direction = 180;
		a->putActor(0, 0, 0);
	}
}

void KlermEngine_v2::o2_putActorAtObject() {
	const int act = fetchByteOrVariable(0x80);
	const int obj = fetchWordOrVariable(0x40);
	putActorAtObject(act, obj, "o2_putActorAtObject");
}

void KlermEngine_v2::putActorAtObject(int act, int obj, const char *label) {
	Actor *a = derefActor(act, label);
	// This point is used when the object can't be found, so the actor is still placed.
	// o2_walkActorToObject has no such fallback and leaves the actor as it is.
	Common::Point p(30, 60);
	if (whereIsObject(obj) != WIO_NOT_FOUND) {
		int x, y, dir;
		getObjectXYPos(obj, x, y, dir);
		byte box;
		// The object's point may lie outside the walkable area, so the nearest point in a box is
		// taken. The box number itself isn't used here.
		p = a->adjustToNearestBox(x, y, &box);
	}
	a->putActor(p.x, p.y, a->_roomNum);
}

void KlermEngine_v2::o2_walkActorTo() {
	int act = fetchByteOrVariable(0x80);
	const int x = fetchByteOrVariable(0x40);
	const int y = fetchByteOrVariable(0x20);
	// A script of this game names the ego by a number that is no actor.
	if (_game.id == GID_ZAK && _game.version == 1 && vm_slot[_currentScript].number == 115 && act == 249)
		act = VAR(VAR_EGO);
	Actor *a = derefActor(act, "o2_walkActorTo");
	// The -1 stands where o2_walkActorToObject passes the direction of the object, as a bare
	// position has none.
	a->startWalkActor(x, y, -1);
}

void KlermEngine_v2::o2_walkActorToObject() {
	const int act = fetchByteOrVariable(0x80);
	const int obj = fetchWordOrVariable(0x40);
	Actor *a = derefActor(act, "o2_walkActorToObject");
	if (whereIsObject(obj) == WIO_NOT_FOUND)
		return;
	int x, y, dir;
	getObjectXYPos(obj, x, y, dir);
	byte box;
	const Common::Point p = a->adjustToNearestBox(x, y, &box);
	a->startWalkActor(p.x, p.y, dir);
}

void KlermEngine_v2::o2_actorOps() {
	const int act = fetchByteOrVariable(0x80);
	const int arg = fetchByteOrVariable(0x40);
	// From here on _opcode holds the sub-operation. Both masked operands have to be fetched before
	// this, because their masks refer to bits of the main opcode.
	_opcode = fetchScriptByte();
	// Actor 0 with operation 5 sets the colour of text slot 0. It must return before derefActor,
	// since no actor is meant.
	if (act == 0 && _opcode == 5) {
		_textSlots[0].color = arg;
		return;
	}
	Actor *a = derefActor(act, "actorOps");
	switch (_opcode) {
	case 1:
		a->_soundList[0] = arg;
		break;
	case 2: {
		// Version 1 has no index byte in the script and uses the actor's number as the entry;
		// version 2 reads one more byte. Reading it in version 1 would put the script out of step.
		const int i = _game.version == 1 ? act : fetchScriptByte();
		a->_colorMap[i] = arg;
		a->_redrawNeeded = true;
		break;
	}
	case 3:
		copyStringToResource(rtActorName, a->_actorNum, 0);
		break;
	case 4:
		a->setActorCostume(arg);
		break;
	case 5:
		a->_speechColor = (_game.id == GID_MANIAC && _game.version == 2 && (_game.features & GF_DEMO) && arg == 1) ? 15 : arg;
		break;
	default:
		error("o2_actorOps: opcode %d not yet supported", _opcode);
	}
}

void KlermEngine_v2::o2_getActorElevation() {
	fetchResultVarNumber();
	setResult(derefActor(fetchByteOrVariable(0x80), "o2_getActorElevation")->_elevation);
}

void KlermEngine_v2::o2_setActorElevation() {
	const int act = fetchByteOrVariable(0x80);
	// The byte is signed: 0xFE means an elevation of -2.
	const int elevation = (int8)fetchByteOrVariable(0x40);
	Actor *a = derefActor(act, "o2_setActorElevation");
	// An unchanged elevation costs no redraw, so scripts may set it repeatedly.
	if (a->_elevation != elevation) {
		a->_elevation = elevation;
		a->_redrawNeeded = true;
	}
}

void KlermEngine_v2::o2_getActorX() {
	fetchResultVarNumber();
	setResult(getObjX(fetchByteOrVariable(0x80)));
}

void KlermEngine_v2::o2_getActorY() {
	fetchResultVarNumber();
	setResult(getObjY(fetchByteOrVariable(0x80)));
}

void KlermEngine_v2::o2_getActorWalkBox() {
	fetchResultVarNumber();
	setResult(derefActor(fetchByteOrVariable(0x80), "o2_getActorWalkbox")->_currentBox);
}

void KlermEngine_v2::o2_actorFromPos() {
	fetchResultVarNumber();
	const int x = fetchByteOrVariable(0x80) * 8;
	const int y = fetchByteOrVariable(0x40) * 2;
	setResult(getActorFromPos(x, y));
}

void KlermEngine_v2::o2_waitForActor() {
	Actor *a = derefActor(fetchByteOrVariable(0x80), "o2_waitForActor");
	if (a->_walkState) {
		// Steps back over the opcode and its operand, one byte each whether it is a number or
		// names a variable. The script then gives up its turn and runs the same test again when it
		// resumes, until the walk has ended.
		_scriptPointer -= 2;
		o5_breakHere();
	}
}

void KlermEngine_v2::o2_startScript() {
	runScript(fetchByteOrVariable(0x80), false, false, 0);
}

void KlermEngine_v2::o2_stopScript() {
	int script = fetchByteOrVariable(0x80);
	// Leaving this room would end a script that the game still needs.
	if (_game.id == GID_MANIAC && _roomResource == 26 && vm_slot[_currentScript].number == 10001 && script == 116 &&
	    isScriptRunning(89))
		return;
	// Script number 0 stands for the script that is running.
	if (script == 0)
		script = vm_slot[_currentScript].number;
	// A script that stops itself goes through stopObjectCode, while any other is stopped by its
	// number.
	if (_currentScript != 0 && vm_slot[_currentScript].number == script)
		stopObjectCode();
	else
		stopScript(script);
}

// Replaces the running script with another. The number has to be fetched first, while the current
// script can still be read. Its slot is then given up, so _currentScript is set to 0xFF before the
// new script starts.
void KlermEngine_v2::o2_chainScript() {
	const int script = fetchByteOrVariable(0x80);
	stopScript(vm_slot[_currentScript].number);
	_currentScript = 0xFF;
	runScript(script, false, false, 0);
}

// The script stores the delay as 24 bits, low byte first, counted down from 0xFFFFFF. The bytes 9B
// FF FF read as 0xFFFF9B and leave a delay of 0x64, or 100. The slot is marked as paused before
// the break gives up the turn.
void KlermEngine_v2::o2_delay() {
	int delay = fetchScriptByte();
	delay |= fetchScriptByte() << 8;
	delay |= fetchScriptByte() << 16;
	ScriptSlot &ss = vm_slot[_currentScript];
	ss.delay = 0xFFFFFF - delay;
	ss.status = ssPaused;
	o5_breakHere();
}

void KlermEngine_v2::o2_restart() {
	restart();
}

// Opcode 0xEE is passed over silently; the other opcodes mapped here also do nothing but are
// reported.
void KlermEngine_v2::o2_dummy() {
	if (_opcode != 0xEE)
		warning("o2_dummy invoked (opcode %d)", _opcode);
}

void KlermEngine_v2::o2_resourceRoutines() {
	const int n = fetchByteOrVariable(0x80);
	const int op = fetchScriptByte();
	// The high nibble gives the type and the low nibble the action: 1 loads, other odd values
	// lock, even ones unlock, and 0 does nothing. So 0x53 locks a script and 0x64 unlocks a sound.
	// The test against 0x70 keeps the index within the seven entries of the table.
	const int type = op < 0x70 ? kResourceTypes[op >> 4] : 0;
	if (!type || !(op & 0x0F))
		return;
	// A music request of this script that the game makes too early.
	if (_game.id == GID_MANIAC && _game.version == 2 && vm_slot[_currentScript].number == 9 && type == rtSound && n == 1)
		return;
	if ((op & 0x0F) == 1)
		ensureResourceLoaded(type, n);
	else if (op & 1)
		_res->lock(type, n);
	else
		_res->unlock(type, n);
}

// On C64 the set number is read and dropped, because the script must move past it. On the
// remaining platforms the opcode has no operand, so nothing is fetched.
void KlermEngine_v2::o2_switchCostumeSet() {
	if (_game.platform == Common::kPlatformNES)
		loadNESCostumeSet(fetchScriptByte());
	else if (_game.platform == Common::kPlatformC64)
		fetchScriptByte();
	else
		o2_dummy();
}

void KlermEngine_v2::o2_setCameraAt() {
	setCameraAtX(fetchByteOrVariable(0x80) * 8);
}

void KlermEngine_v2::o2_panCameraTo() {
	panCameraTo(fetchByteOrVariable(0x80) * 8, 0);
}

void KlermEngine_v2::o2_setBoxFlags() {
	const int box = fetchByteOrVariable(0x80);
	const int flags = fetchScriptByte();
	setBoxFlags(box, flags);
}

// Turns the script's packed text into the form actorTalk takes. Bit 7 of a byte stands for a space
// after it, so 0xC1 becomes "A ". Values up to 7, without that bit, are control codes and get a
// 0xFF in front.
void KlermEngine_v2::decodeParseString() {
	byte buffer[512];
	byte *ptr = buffer;
	// The last byte is the message's end: an item that does not fit before
	// it ends the stored line, and the rest of the script's text is passed over.
	byte *const end = buffer + sizeof(buffer) - 1;
	bool full = false;
	byte b;
	while ((b = fetchScriptByte()) != 0) {
		const byte c = b & 0x7F;
		// Five bytes are the longest item: 0xFF, the code, its argument, a zero and a space.
		byte item[5];
		int length = 0;
		if (c > 7) {
			item[length++] = c;
		} else {
			item[length++] = 0xFF;
			item[length++] = c;
			if (c > 3) {
				// The argument byte belongs to the escape even past the line's end.
				item[length++] = fetchScriptByte();
				// The script holds the argument in one byte; the zero after it makes it two bytes
				// wide in the stored text.
				item[length++] = 0;
			}
		}
		if (b & 0x80)
			item[length++] = ' ';
		// An item is stored whole or not at all, so no control code is cut in two. Once one
		// doesn't fit, later items are dropped even if they are shorter, but the loop goes on to
		// bring the script to the end of the text.
		if (full || end - ptr < length) {
			full = true;
			continue;
		}
		memcpy(ptr, item, length);
		ptr += length;
	}
	*ptr = 0;

	TextSlot &slot = _textSlots[0];
	slot.xpos = 0;
	slot.ypos = 0;
	slot.right = _screenWidth - 1;
	slot.center = false;
	slot.overhead = false;
	// With 0xFF as the printing actor, C64 and the demos set a fixed colour. Otherwise the slot
	// keeps the colour it has, for example one set by o2_actorOps for actor 0.
	if (_game.id == GID_MANIAC && _printActor == 0xFF) {
		if (_game.platform == Common::kPlatformC64)
			slot.color = 14;
		else if (_game.features & GF_DEMO)
			slot.color = _game.version == 2 ? 15 : 1;
	}
	actorTalk(buffer);
}

void KlermEngine_v2::o2_waitForMessage() {
	if (VAR(VAR_HAVE_MSG)) {
		// This opcode has no operands, so one byte back is enough to run it again on the next
		// turn.
		_scriptPointer--;
		o5_breakHere();
	}
}

// Sentences, verbs and the interface.

void KlermEngine_v2::o2_doSentence() {
	const int verb = fetchByteOrVariable(0x80);
	// The verbs 0xFC and 0xFB are commands that end right after the verb. They must return before
	// the object operands are fetched.
	if (verb == 0xFC) {
		_sentenceNum = 0;
		stopScript(kSentenceScript);
		return;
	}
	if (verb == 0xFB) {
		resetSentence();
		return;
	}
	if (!(_sentenceNum < kNumSentences))
		error("Assertion failed _sentenceNum < NUM_SENTENCE");
	// The entry is always filled at the end of the queue first. Sub-operation 0 leaves it there,
	// while 1 and 2 take it off again and act on it at once; st still refers to the same element
	// after the count is lowered.
	SentenceTab &st = _sentence[_sentenceNum++];
	st.verb = verb;
	st.objectA = fetchWordOrVariable(0x40);
	st.objectB = fetchWordOrVariable(0x20);
	st.preposition = st.objectB != 0;
	st.freezeCount = 0;

	_opcode = fetchScriptByte();
	switch (_opcode) {
	case 0:
		break;
	case 1: {
		_sentenceNum--;
		// Verb 0xFE stops the script of the first object instead of starting one.
		if (st.verb == 0xFE) {
			stopObjectScript(st.objectA);
			break;
		}
		bool background = false, special = false;
		// Ordinary verbs are published in the active variables for the object's script. 0xFD and
		// 0xFA leave those variables alone and both run verb 0xFD, with 0xFA in the background;
		// that flag has to be taken before st.verb is overwritten.
		if (st.verb != 0xFD && st.verb != 0xFA) {
			VAR(VAR_ACTIVE_VERB) = st.verb;
			VAR(VAR_ACTIVE_OBJECT1) = st.objectA;
			VAR(VAR_ACTIVE_OBJECT2) = st.objectB;
		} else {
			background = st.verb == 0xFA;
			special = true;
			st.verb = 0xFD;
		}
		// Looks for a slot that already runs this object's script with the same two flags and
		// hands it to runObjectScript. Without a match it stays -1.
		int slot = -1;
		for (int i = 0; i < kNumScriptSlots; i++) {
			const ScriptSlot &ss = vm_slot[i];
			if (ss.number == st.objectA && (bool)ss.freezeResistant == background && (bool)ss.recursive == special &&
			    (ss.where == WIO_INVENTORY || ss.where == WIO_ROOM || ss.where == WIO_FLOBJECT)) {
				slot = i;
				break;
			}
		}
		runObjectScript(st.objectA, st.verb, background, special, 0, slot);
		break;
	}
	case 2:
		_sentenceNum--;
		VAR(VAR_SENTENCE_VERB) = st.verb;
		VAR(VAR_SENTENCE_OBJECT1) = st.objectA;
		VAR(VAR_SENTENCE_OBJECT2) = st.objectB;
		drawSentenceLine();
		break;
	default:
		error("o2_doSentence: unknown subopcode %d", _opcode);
	}
}

void KlermEngine_v2::o2_drawSentence() {
	drawSentenceLine();
}

void KlermEngine_v2::drawSentenceLine() {
	const bool nes = _game.platform == Common::kPlatformNES;
	const int slot = getVerbSlot(VAR(VAR_SENTENCE_VERB), 0);
	// The line is shown only while bit 0x20 of the user state is set; on NES any of the bits 0xE0
	// will do.
	if (!(_userState & 0x20) && !(nes && (_userState & 0xE0)))
		return;
	const byte *verbName = getResourceAddress(rtVerb, slot);
	if (!verbName)
		return;

	Common::String sentence((const char *)verbName);
	const int object1 = VAR(VAR_SENTENCE_OBJECT1);
	if (object1 > 0) {
		const byte *name = getObjOrActorName(object1);
		if (name) {
			sentence += " ";
			sentence += (const char *)name;
		}
	}
	// Here the preposition is worked out once the first object is known. A verb with 0xFF leaves
	// the choice to the object, in the upper three bits of byte 12. The result is kept in the
	// variable, so a later call finds it set and doesn't choose again.
	if (_game.id == GID_MANIAC && _game.version == 1 && !nes && object1 > 0 && VAR(VAR_SENTENCE_PREPOSITION) == 0) {
		if (_verbs[slot].preposition == 0xFF) {
			const byte *code = getObjectCodePointer(object1);
			if (!code)
				error("Assertion failed ptr");
			VAR(VAR_SENTENCE_PREPOSITION) = code[12] >> 5;
		} else {
			VAR(VAR_SENTENCE_PREPOSITION) = _verbs[slot].preposition;
		}
	}
	const int prep = VAR(VAR_SENTENCE_PREPOSITION);
	// Preposition 0 adds no text, and numbers past the table are ignored.
	if (prep > 0 && prep < 5) {
		if (nes) {
			const byte *texts = getResourceAddress(rtCostume, kNESPrepositionCostume);
			// The texts lie 8 bytes apart, starting 2 bytes into the resource: preposition 3 is at
			// offset 26. The text is added only if its start lies inside the resource.
			if (texts && 8 * prep + 2 < (int)getResourceSize(rtCostume, kNESPrepositionCostume))
				sentence += Common::String((const char *)texts + 8 * prep + 2);
		} else {
			sentence += prepositionText(prep);
		}
	}
	const int object2 = VAR(VAR_SENTENCE_OBJECT2);
	if (object2 > 0) {
		const byte *name = getObjOrActorName(object2);
		if (name) {
			sentence += " ";
			sentence += (const char *)name;
		}
	}
	// A sentence too long for the buffer is cut off, and the terminating zero is still written,
	// which showSentenceLine needs to find the end.
	snprintf((char *)_sentenceBuf, sizeof(_sentenceBuf), "%s", sentence.c_str());
	if (nes)
		showSentenceLine(16, 0, kNESSentenceLineChars, kNESSentenceLineBreak, 16);
	else
		showSentenceLine(0, _game.version == 1 ? 16 : 13, kSentenceLineChars, 0, 8);
}

// Expects the sentence in _sentenceBuf, already terminated. A lineBreak of 0 means that the text
// isn't split.
void KlermEngine_v2::showSentenceLine(int x, byte color, int limit, int lineBreak, int height) {
	const VirtScreen &verbScreen = _virtScreens[kVerbVirtScreen];
	TextSlot &text = _textSlots[2];
	text.charset = 1;
	text.ypos = verbScreen.topline;
	text.xpos = x;
	text.right = verbScreen.w - 1;
	text.color = color;

	// The extra bytes leave room for the two-byte line break, which is inserted once at most.
	byte line[sizeof(_sentenceBuf) + 4];
	byte *out = line;
	int count = 0;
	for (const byte *in = _sentenceBuf; *in; in++) {
		if (*in != '@') {
			if (count == limit)
				break;
			count++;
		}
		*out++ = *in;
		// The test for '@' matters: such characters don't raise the count, so an '@' right after
		// the 30th visible character would otherwise insert a second break.
		if (lineBreak && *in != '@' && count == lineBreak) {
			*out++ = 0xFF;
			*out++ = 8;
		}
	}
	*out = 0;

	// The old line is wiped over the full width first, so a shorter sentence leaves nothing of a
	// longer one behind.
	restoreBackground(x, verbScreen.topline, verbScreen.w - 1, verbScreen.topline + height, 0);
	drawString(2, line);
}

// Starts from the English texts and replaces them if the game's language has a row. A number
// outside 0 to 4 gives an empty text.
const char *KlermEngine_v2::prepositionText(int prep) const {
	const char *const *texts = kEnglishPrepositions;
	for (const PrepositionTexts &p : kPrepositions) {
		if (p.language == _language)
			texts = p.texts;
	}
	return prep >= 0 && prep < 5 ? texts[prep] : "";
}

// The verb returns to the backup verb rather than to 0; the objects and the preposition are
// cleared.
void KlermEngine_v2::resetSentence() {
	VAR(VAR_SENTENCE_VERB) = VAR(VAR_BACKUP_VERB);
	VAR(VAR_SENTENCE_OBJECT1) = 0;
	VAR(VAR_SENTENCE_OBJECT2) = 0;
	VAR(VAR_SENTENCE_PREPOSITION) = 0;
}

void KlermEngine_v2::o2_waitForSentence() {
	// Waits while sentences are queued or the sentence script still holds a slot. Testing the
	// queue alone would let the script go on while the last sentence is being carried out.
	if (!_sentenceNum && !isScriptInSlots(kSentenceScript))
		return;
	_scriptPointer--;
	o5_breakHere();
}

// The bits 4, 1 and 2 say which part changes, and other bits carry the new value: 0xE0 for the
// interface, 8 for freezing scripts, 0x10 for the cursor. State 15, as o2_cutscene passes it,
// turns interface and cursor off and freezes the scripts. The verb area and the inventory are
// redrawn on each call, whatever changed.
void KlermEngine_v2::setUserState(byte state) {
	const bool nes = _game.platform == Common::kPlatformNES;
	if (state & 0x04) {
		// On NES _userState also holds the cursor bit 0x10, so the interface bits are merged in.
		// Elsewhere the cursor is kept in _userPut and _cursorState, and the value can be replaced
		// whole.
		if (nes)
			_userState = (_userState & ~0xE0) | (state & 0xE0);
		else
			_userState = state & 0xE0;
	}
	if (state & 0x01) {
		if (state & 0x08)
			freezeScripts(0);
		else
			unfreezeScripts();
	}
	if (state & 0x02) {
		if (nes)
			_userState = (_userState & ~0x10) | (state & 0x10);
		_userPut = _cursorState = (state & 0x10) ? 1 : 0;
	}
	const VirtScreen &verbScreen = _virtScreens[kVerbVirtScreen];
	restoreBackground(nes ? 16 : 0, verbScreen.topline, verbScreen.w - 1, verbScreen.topline + 704, 0);
	redrawVerbs();
	runInventoryScript(1);
}

void KlermEngine_v2::runInventoryScript(int) {
	drawInventoryArea();
}

// A low byte of 0 leaves the cursor variable as it was, and the high byte goes to setUserState.
// The word 0x0FC8 sets the cursor to 200 and the state to 15, the same values o2_cutscene uses.
void KlermEngine_v2::o2_cursorCommand() {
	const int word = fetchWordOrVariable(0x80);
	if (word & 0xFF)
		VAR(VAR_CURSORSTATE) = word & 0xFF;
	setUserState((word >> 8) & 0xFF);
}

void KlermEngine_v2::o2_cutscene() {
	// All four values have to be saved before the calls below change them. The cursor is stored as
	// bit 16, where setUserState expects it.
	vm_cutScene.data[0] = _userState | (_userPut ? 16 : 0);
	vm_cutScene.data[1] = VAR(VAR_CURSORSTATE);
	vm_cutScene.data[2] = _currentRoom;
	vm_cutScene.data[3] = camera._mode;

	VAR(VAR_CURSORSTATE) = 200;
	setUserState(15);
	_sentenceNum = 0;
	stopScript(kSentenceScript);
	resetSentence();
	// Offset 0 means that no override point is set until o2_beginOverride stores one.
	vm_cutScene.scriptOffs[0] = 0;
}

void KlermEngine_v2::o2_endCutscene() {
	vm_cutScene.stackPointer = 0;
	VAR(VAR_OVERRIDE) = 0;
	vm_cutScene.script[0] = 0;
	vm_cutScene.scriptOffs[0] = 0;

	VAR(VAR_CURSORSTATE) = (int16)vm_cutScene.data[1];
	// Adding 7 makes setUserState apply all three parts from the saved value. A saved 0xF0 becomes
	// 0xF7: interface and cursor return, and without bit 8 the scripts are unfrozen.
	setUserState((vm_cutScene.data[0] | 7) & 0xFF);

	if (_game.id == GID_MANIAC && _game.platform != Common::kPlatformNES) {
		camera._mode = (byte)vm_cutScene.data[3];
		// The saved camera mode decides how the game goes on: a following camera goes back to the
		// ego, and otherwise the old room is entered again if the cutscene left it. A fixed camera
		// in the same room stays where it is.
		if (camera._mode == kFollowActorCameraMode)
			actorFollowCamera(VAR(VAR_EGO));
		else if (vm_cutScene.data[2] != _currentRoom)
			startScene(vm_cutScene.data[2], 0, 0);
	} else {
		actorFollowCamera(VAR(VAR_EGO));
	}
}

void KlermEngine_v2::o2_beginOverride() {
	// Taken before the bytes below are skipped, so the stored position is that of the jump. It is
	// an offset from the start of the script, not a pointer.
	vm_cutScene.scriptOffs[0] = _scriptPointer - _scriptOrgPointer;
	vm_cutScene.script[0] = _currentScript;
	// The jump after the override point is taken when the cutscene is skipped.
	fetchScriptByte();
	fetchScriptWord();
}

void KlermEngine_v2::o2_verbOps() {
	const int sub = fetchScriptByte();
	int slot;
	// The first byte selects the form: 0 removes a verb, 0xFF sets the mode of an existing one,
	// and any other value is the id of a verb to be defined. Each form has its own operands.
	if (sub == 0) {
		// Scripts count verbs from 0 while their slots begin at 1, and the check below refuses
		// slot 0.
		slot = fetchByteOrVariable(0x80) + 1;
		if (!(0 < slot && slot < _numVerbs))
			error("Assertion failed 0 < slot && slot < _numVerbs");
		killVerb(slot);
	} else if (sub == 0xFF) {
		const int id = fetchScriptByte();
		const int mode = fetchScriptByte();
		slot = getVerbSlot(id, 0);
		_verbs[slot].mode = mode;
	} else {
		const bool nes = _game.platform == Common::kPlatformNES;
		int x = fetchScriptByte() * 8;
		int y = fetchScriptByte() * 8;
		slot = fetchByteOrVariable(0x80) + 1;
		const int prep = fetchScriptByte();
		if (nes)
			x += 8;
		else if (_game.id == GID_MANIAC && _game.version == 1)
			y += 8;
		if (!(0 < slot && slot < _numVerbs))
			error("Assertion failed 0 < slot && slot < _numVerbs");
		VerbSlot &vs = _verbs[slot];
		vs.rect.left = x;
		vs.rect.top = y;
		vs.verbId = sub;
		if (nes) {
			vs.color = vs.highlightColor = vs.dimColor = 1;
		} else if (_game.version == 1) {
			vs.color = 5;
			vs.highlightColor = 7;
			vs.dimColor = 11;
		} else {
			vs.color = 2;
			vs.highlightColor = 14;
			vs.dimColor = 8;
		}
		// This comes after the general choice of colours, which it overrides for the demo; the
		// highlight and dim colours stay.
		if (_game.id == GID_MANIAC && (_game.features & GF_DEMO))
			vs.color = _game.version == 1 ? 16 : 13;
		vs.type = kTextVerbType;
		vs.charset = _textSlots[0]._default.charset;
		vs.mode = kVerbShown;
		const int keys = nes ? kNumNESVerbKeys : kNumVerbKeys;
		// Slot 1 gets the first letter of the string, 'q'. Slots beyond the string get 0 and so no
		// key.
		vs.key = slot - 1 < keys ? (nes ? kNESVerbKeys : kVerbKeys)[slot - 1] : 0;
		vs.centered = 0;
		vs.saveId = 0;
		vs.imageObject = 0;
		vs.preposition = prep;
		// The verb's name follows the other operands in the script, so it must be copied last.
		copyStringToResource(rtVerb, slot, 0);
	}
	drawVerb(slot, 0);
	verbMouseOver(0);
}

void KlermEngine_v2::o2_loadRoomWithEgo() {
	const int obj = fetchWordOrVariable(0x80);
	const int room = fetchByteOrVariable(0x40);
	// Both bytes are signed so that 0xFF reads as -1; a negative value in either one means that
	// the ego doesn't walk on after entering.
	const int x = (int8)fetchScriptByte();
	const int y = (int8)fetchScriptByte();
	Actor *a = enterRoomWithEgo(obj, room, "o2_loadRoomWithEgo", nullptr);
	if (x >= 0 && y >= 0)
		a->startWalkActor(x, y, -1);
	runScript(kRoomEntryScript, false, false, 0);
}

// Moves the ego into a room at the given object and returns it, so that the caller can start a
// walk. If put isn't null, it receives the point where the ego was placed.
Actor *KlermEngine_v2::enterRoomWithEgo(int obj, int room, const char *label, Common::Point *put) {
	Actor *a = derefActor(VAR(VAR_EGO), label);
	// The ego must be given the new room first, because startScene is called with a->_roomNum.
	a->putActor(0, 0, room);
	_egoPositioned = false;

	startScene(a->_roomNum, a->_actorNum, obj);

	int ox, oy, dir;
	// This has to follow startScene, as the object belongs to the room just entered.
	getObjectXYPos(obj, ox, oy, dir);
	byte box;
	const Common::Point p = a->adjustToNearestBox(ox, oy, &box);
	a->putActor(p.x, p.y, _currentRoom);
	// The ego turns its back on the object it came through: a direction of 90 becomes 270.
	a->setDirection(dir + 180);

	// Actor positions count 8 pixels across and 2 down, hence the factors. Setting the current and
	// target positions together leaves the camera no distance to pan.
	camera._dest.x = camera._cur.x = a->_position.x * 8;
	setCameraAt(a->_position.x * 8, a->_position.y * 2);
	setCameraFollows(a);
	_fullRedraw = true;
	resetSentence();
	if (put)
		*put = p;
	return a;
}

void KlermEngine_v2::o2_roomOps() {
	const int a = fetchByteOrVariable(0x80);
	const int b = fetchByteOrVariable(0x40);
	_opcode = fetchScriptByte();
	switch (_opcode & 0x1F) {
	case 1:
		VAR(VAR_CAMERA_MIN_X) = scrollLimit(a * 8);
		VAR(VAR_CAMERA_MAX_X) = scrollLimit(b * 8);
		break;
	case 2:
		// Version 1 passes two colours, for entries 1 and 2. Version 2 passes one colour in a and
		// its entry in b, which is masked to a byte.
		if (_game.version == 1) {
			_roomPalette[0] = 255;
			_roomPalette[1] = a;
			_roomPalette[2] = b;
		} else {
			_roomPalette[b & 0xFF] = a;
		}
		_fullRedraw = true;
		break;
	// Other sub-operations are ignored, but their operands have already been read, so the script
	// goes on correctly.
	default:
		break;
	}
}

void KlermEngine_v2::o2_lights() {
	const int a = fetchByteOrVariable(0x80);
	const int b = fetchScriptByte();
	const int c = fetchScriptByte();
	// The third operand selects the meaning: 0 sets the lights and ignores b, 1 sets the size of
	// the flashlight in strips. Any other value just causes the redraw.
	if (c == 0) {
		if (_game.id == GID_MANIAC && _game.version == 1 && _game.platform != Common::kPlatformNES)
			VAR(VAR_CURRENT_LIGHTS) = a == 2 ? 11 : (a == 1 ? 4 : 0);
		else
			VAR(VAR_CURRENT_LIGHTS) = a;
	} else if (c == 1) {
		_flashlight.widthStrips = a;
		_flashlight.heightStrips = b;
	}
	_fullRedraw = true;
}

void KlermEngine_v2::o2_pickupObject() {
	if (pickUpObject(fetchWordOrVariable(0x80)) && _game.platform == Common::kPlatformNES)
		_sound->addSoundToQueue(51);
}

// Returns false, with nothing changed, if the object isn't in the local table or is carried
// already. The caller uses this to play the sound just for a real pickup.
bool KlermEngine_v2::pickUpObject(int obj) {
	if (obj < 1)
		error("pickupObject received invalid index %d (script %d)", obj, vm_slot[_currentScript].number);
	if (getObjectIndex(obj) == -1 || whereIsObject(obj) == WIO_INVENTORY)
		return false;
	addObjectToInventory(obj, _roomResource);
	// The object's place in the room is marked for redrawing, as its image has to vanish from
	// there.
	markObjectStripsDirty(obj);
	putOwner(obj, VAR(VAR_EGO));
	// Sets bits 8 and 2 together and keeps the rest: a state of 1 becomes 0x0B.
	putState(obj, getState(obj) | 0x0A);
	clearDrawObjectQueue();
	runInventoryScript(1);
	return true;
}

} // End of namespace Klerm
