/*
 * Interprets the bytecode of the game scripts, in which a subroutine is a chain of lines and a
 * line is a run of opcodes with their operands. runSubroutine picks the lines to run, runLine
 * decodes one opcode at a time and calls its handler, and the handler pulls its operands through
 * the shared cursor _scriptPos. Handlers answer through the condition and the line result, which
 * runLine resets before each opcode. Because the cursor is shared, a handler has to consume its
 * operands in stored order even when it then does nothing. A handler may start another subroutine
 * or wait for a sync value, and the calling line goes on only when it returns.
 */
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/system.h"
#include "common/endian.h"
#include "common/util.h"

#include <stdio.h>

namespace AGOS {

namespace {

enum {
	// Elvira 1 stores opcodes as words, so its two markers are word values; the byte markers below
	// serve the other games.
	kElvira1EndOfLine = 10000,
	kElvira1Negate = 203,
	kEndOfLine = 255,
	kNegate = 0,
	// A line's result that runs its subroutine again from the first line.
	kRescanResult = -10,
	kMaxState = 30000,
	kStartSubroutine = 101,
	// The script that tidies up after a skipped cut-scene.
	kAbortCutsceneSubroutine = 170,
	// Set while a cut-scene may be skipped (Simon 1 and later).
	kCutsceneSkippableFlag = 9,
	// Set while a click must not cut the speech short.
	kSpeechUnskippableFlag = 14,
	// Elvira 1 takes a skip through this variable, Elvira 2 and Waxworks through this flag.
	kElvira1SkipVar = 105,
	kElvira1SkipValue = 255,
	kElvira2SkipSync = 51,
	kElvira2SkipFlag = 244,
	// Ticks that o_haltAnimation adds to each pending step of Simon's scripts.
	kHaltAnimationDelay = 10,
	// The Feeble Files read the second bank while this flag is set.
	kFeebleSecondBankFlag = 83,
	// Words in this range name a variable instead of a value.
	kVariableWordBase = 30000,
	kVariableWordCount = 512,
	kPuzzlePackVariableWordBase = 60000,
	kPuzzlePackVariableWordCount = 2048
};

// The sync value of the end of a line of speech.
const uint16 kSpeechSync = 200;
// Ticks a sync wait lasts at most.
const uint kSimon1SyncTimeout = 500;
const uint kSyncTimeout = 1000;
// A picture the Amiga Simon 1 does not have.
const uint kSimon1AmigaSkippedPicture = 12701;
const uint kPicture8600 = 8600;

// Simon 1 puts a time event back after the timers are cleared.
const uint16 kSimon1RestartSubroutine = 160;
const uint16 kSimon1RestartSeconds = 3;

} // End of anonymous namespace

// ---------------------------------------------------------------------------
// Operand readers
// ---------------------------------------------------------------------------

byte AGOSEngine::readCodeByte() {
	// Every operand reader ends up here, so this one check covers them all. error() does not
	// return.
	if (_scriptPos < _tableHeap || _scriptPos >= _tableHeap + _tableHeapSize)
		error("Script code runs past the end of the table heap");
	return *_scriptPos++;
}

int16 AGOSEngine::readCodeWord() {
	// The high byte gets its own statement because C++ does not fix the order of two calls within
	// one expression. Bytes 0x01 0x2C give 300, and 0xFF 0xFE give -2.
	const uint hi = readCodeByte();
	return (int16)(hi << 8 | readCodeByte());
}

uint16 AGOSEngine::readCodeWordUnsigned() {
	return (uint16)readCodeWord();
}

// Reads a word that is either a value or the name of a variable. In most games 30005 yields the
// content of variable 5, while in the Puzzle Pack 30005 is a plain value and 60005 names variable
// 5. A negative variable comes back sign-extended to the full uint, so callers that need 16 bits
// cast the result.
uint AGOSEngine::readWordOrVar() {
	const uint w = readCodeWordUnsigned();
	if (getGameType() == kGameTypePuzzlePack) {
		if (w >= kPuzzlePackVariableWordBase && w < kPuzzlePackVariableWordBase + kPuzzlePackVariableWordCount)
			return (uint)readVariable(w - kPuzzlePackVariableWordBase);
	} else if (w >= kVariableWordBase && w < kVariableWordBase + kVariableWordCount) {
		return (uint)readVariable(w - kVariableWordBase);
	}
	return w;
}

uint AGOSEngine::readByteOrVar() {
	if (getGameType() == kGameTypeElvira1)
		return readWordOrVar();
	const byte b = readCodeByte();
	// 255 is an escape: the next byte is a variable number. A literal byte can therefore only be 0
	// to 254.
	if (b == 255)
		return (uint)readVariable(readCodeByte());
	return b;
}

// The variable number may itself come from a variable, which gives scripts indirect access. In the
// games with byte operands, this is also how numbers from 255 up are reached.
uint AGOSEngine::readVarNumber() {
	if (getGameType() == kGameTypeElvira1 || getGameType() == kGameTypePuzzlePack)
		return readWordOrVar();
	return readByteOrVar();
}

// The value is cut to 16 bits without a sign, so -1 arrives as 65535. Signed comparisons have to
// cast it back to int16.
uint AGOSEngine::readVarArgValue() {
	return (uint16)readVariable(readVarNumber());
}

// The caller has computed the value before the variable number is read, so this fits opcodes that
// store their destination last.
void AGOSEngine::writeVarArg(uint value) {
	writeVariable(readVarNumber(), value);
}

// ---------------------------------------------------------------------------
// Variables and bit flags
// ---------------------------------------------------------------------------

int AGOSEngine::readVariable(uint n) const {
	if (n >= (uint)_numVars)
		error("readVariable: Variable %d out of range", n);
	// The default case reads the cell as a signed 16-bit number, so a stored 65535 comes back as
	// -1. The other two cases return the cell without that cast.
	switch (getGameType()) {
	case kGameTypePuzzlePack:
		return _variables[n];
	case kGameTypeFeeble:
		return testBitFlag(kFeebleSecondBankFlag) ? _variables2[n] : _variables[n];
	default:
		return (int16)_variables[n];
	}
}

void AGOSEngine::writeVariable(uint n, uint value) {
	if (n >= (uint)_numVars)
		error("writeVariable: Variable %d out of range", n);
	// The bank is chosen just as in readVariable. Changing the bank flag between a write and a
	// read makes the same number refer to another cell.
	if (getGameType() == kGameTypeFeeble && testBitFlag(kFeebleSecondBankFlag))
		_variables2[n] = (uint16)value;
	else
		_variables[n] = (uint16)value;
}

// Treats the three arrays as one run of 16-bit words, taking off the size of each array it passes.
// Flag 83, for instance, is bit 3 of word 5. The result is null past the last array, and callers
// must check for it.
uint16 *AGOSEngine::bitFlagWord(uint index) const {
	if (index < (uint)_bitArraySize1)
		return _bitFlags1 + index;
	index -= _bitArraySize1;
	if (index < (uint)_bitArraySize2)
		return _bitFlags2 + index;
	index -= _bitArraySize2;
	if (index < (uint)_bitArraySize3)
		return _bitFlags3 + index;
	return nullptr;
}

int AGOSEngine::testBitFlag(uint n) const {
	// Flags past the three arrays read as clear.
	const uint16 *word = bitFlagWord(n / 16);
	if (!word)
		return 0;
	return (*word >> (n % 16)) & 1;
}

void AGOSEngine::changeBitFlag(uint n, int value) {
	uint16 *word = bitFlagWord(n / 16);
	// Writes past the arrays are dropped, which agrees with testBitFlag reading such flags as
	// clear.
	if (!word)
		return;
	if (value)
		*word |= (uint16)(1 << (n % 16));
	else
		*word &= (uint16)~(1 << (n % 16));
}

// ---------------------------------------------------------------------------
// Running subroutines
// ---------------------------------------------------------------------------

void AGOSEngine::runOpcode(uint opcode) {
	(this->*_opcodes[opcode].proc)();
}

// Runs opcodes from _scriptPos until the line ends. A result of 0 lets runSubroutine try the next
// line, and a nonzero one stops its pass over the lines.
int AGOSEngine::runLine() {
	const bool elvira1 = getGameType() == kGameTypeElvira1;
	for (;;) {
		if (_quitRequested)
			return 1;
		if (_dumpOpcodes && _scriptPos >= _tableHeap)
			dumpOpcode(_scriptPos, _tableHeap + _tableHeapSize);
		uint opcode = elvira1 ? readWordOrVar() : readCodeByte();
		if (opcode == (elvira1 ? (uint)kElvira1EndOfLine : (uint)kEndOfLine))
			return 0;
		_currentOpcode = opcode;
		// While this flag stands, each nested runLine gives up at its next opcode, which unwinds
		// the whole chain of running subroutines.
		if (_abortScript)
			return 1;
		bool negate = false;
		// The negate marker is a prefix: the opcode that follows is run with its condition turned
		// round.
		if (opcode == (elvira1 ? (uint)kElvira1Negate : (uint)kNegate)) {
			opcode = elvira1 ? readWordOrVar() : readCodeByte();
			if (opcode == (elvira1 ? (uint)kElvira1EndOfLine : (uint)kEndOfLine))
				return 0;
			negate = true;
		}
		// These defaults let handlers that test nothing simply return, and the line carries on.
		// After a negate prefix, the same default of true stops the line.
		setCondition(true);
		setLineResult(0);
		if (opcode >= _opcodeCount)
			error("Invalid opcode '%d' encountered", opcode);
		// Set again because a negate prefix has been replaced by the real opcode, and o_invalid
		// reports this number.
		_currentOpcode = opcode;
		runOpcode(opcode);
		// The line stops when the condition is false without a prefix or true with one. The result
		// is then normally still 0, so a failed test only moves on to the next line.
		if (getCondition() == negate || getLineResult() != 0)
			return getLineResult();
	}
}

bool AGOSEngine::lineMatchesCommand(ScriptLine *line, Subroutine *sub) const {
	// Only subroutine 0 compares its lines with the player's command; lines of other subroutines
	// run unconditionally.
	if (sub->id != 0)
		return true;
	const int16 lineValues[3] = { line->verb, line->noun1, line->noun2 };
	const int16 commandValues[3] = { _commandVerb, _commandNoun1, _commandNoun2 };
	for (int i = 0; i < 3; i++) {
		// -1 in a line accepts anything, and -2 accepts a command slot that is empty, that is -1.
		// A line of 5, -1, -2 matches verb 5 with any first noun and no second noun.
		if (lineValues[i] == -1)
			continue;
		if (lineValues[i] == commandValues[i] || (lineValues[i] == -2 && commandValues[i] == -1))
			continue;
		return false;
	}
	return true;
}

// Runs the matching lines in order and returns the result of the last one run, or -1 if there is
// no subroutine or no line ran. It is re-entrant, since o_process calls it from the middle of a
// line.
int AGOSEngine::runSubroutine(Subroutine *sub) {
	if (!sub)
		return -1;
	if (_dumpScripts)
		dumpSubroutine(sub);
	// All of this belongs to the caller. Its runLine continues from _scriptPos after the nested
	// run, so a cursor left elsewhere would make it decode the wrong bytes.
	const uint32 savedLoopLine = _classLoopLine;
	const int16 savedLoopMask = _classLoopMask;
	const bool savedLoopSubject = _classLoopSubject, savedLoopObject = _classLoopObject;
	const byte *savedPos = _scriptPos;
	ScriptLine *savedLine = _runningLine;
	Subroutine *savedSub = _runningSubroutine;
	_classLoopLine = 0;
	_classLoopMask = 0;
	_classLoopSubject = _classLoopObject = false;

	// Scripts can call each other in a circle; the limit turns that into a clear error before the
	// native stack runs out.
	if (++_subroutineDepth > kMaxSubroutineDepth)
		error("Recursion error");
	_runningSubroutine = sub;
	int result = -1;
	uint lineOffset = sub->firstLine;
	for (;;) {
		for (ScriptLine *line = lineAt(sub, lineOffset); line && !_quitRequested; line = lineAt(sub, line->nextLine)) {
			_runningLine = line;
			if (lineMatchesCommand(line, sub)) {
				_scriptPos = lineCode(sub, line);
				if (_dumpOpcodes)
					printf("; %d\n", sub->id);
				result = runLine();
				if (result != 0)
					break;
			}
		}
		if (_quitRequested)
			break;
		// A class loop repeats from its own line once per item found, even if a line broke off the
		// pass with a result. The || keeps the object loop waiting until the subject loop has run
		// out of items.
		if (continueClassLoop(_classLoopSubject, _commandItem1) || continueClassLoop(_classLoopObject, _commandItem2)) {
			lineOffset = _classLoopLine;
			continue;
		}
		// Tested only after both class loops are finished, so a rescan request does not cut them
		// short.
		if (result == kRescanResult) {
			delay(0);
			lineOffset = sub->firstLine;
			continue;
		}
		break;
	}

	_subroutineDepth--;
	_classLoopLine = savedLoopLine;
	_classLoopMask = savedLoopMask;
	_classLoopSubject = savedLoopSubject;
	_classLoopObject = savedLoopObject;
	_scriptPos = savedPos;
	_runningLine = savedLine;
	_runningSubroutine = savedSub;
	// This one is cleared, not restored, so an iteration over a class does not carry across the
	// end of a nested subroutine.
	_classIterNext = 0;
	return result;
}

// Both arguments are references into engine state: the next item goes straight into the command
// slot. When no item is left, the slot becomes null and the loop switches itself off.
bool AGOSEngine::continueClassLoop(bool &looping, Item *&item) {
	if (!looping)
		return false;
	item = findNextChildOfClass((uint16)_classLoopMask);
	if (!item) {
		looping = false;
		return false;
	}
	delay(0);
	return true;
}

void AGOSEngine::runStartSubroutine() {
	if (Subroutine *sub = getSubroutineByID(kStartSubroutine))
		runSubroutine(sub);
}

void AGOSEngine::abortCutscene() {
	if (_sound)
		_sound->stopVoice();
	if (Subroutine *sub = getSubroutineByID(kAbortCutsceneSubroutine))
		runSubroutine(sub);
	// Raised only after the tidy-up script has run. Set earlier, it would make runLine abandon
	// that script at its first opcode.
	_abortScript = true;
}

// ---------------------------------------------------------------------------
// Common opcodes
// ---------------------------------------------------------------------------

void AGOSEngine::o_invalid() {
	error("Invalid opcode %d", _currentOpcode);
}

void AGOSEngine::o_at() {
	setCondition(playerItem()->parent == readItemNumberArg());
}

void AGOSEngine::o_notAt() {
	setCondition(playerItem()->parent != readItemNumberArg());
}

void AGOSEngine::o_carried() {
	Item *item = readItemArg();
	// Being carried means having item 1 as parent. A null item is never carried, so o_notCarried
	// reports true for it.
	setCondition(item && item->parent == 1);
}

void AGOSEngine::o_notCarried() {
	Item *item = readItemArg();
	setCondition(!item || item->parent != 1);
}

void AGOSEngine::o_isAt() {
	Item *item = readItemArg();
	const uint parent = readItemNumberArg();
	setCondition(item && item->parent == parent);
}

void AGOSEngine::o_here() {
	Item *item = readItemArg();
	setCondition(item && item->parent == playerItem()->parent);
}

void AGOSEngine::o_is() {
	Item *a = readItemArg();
	// Two null items compare as equal.
	setCondition(a == readItemArg());
}

void AGOSEngine::o_isRoom() {
	setCondition(hasRoomProperty(readItemArg()));
}

void AGOSEngine::o_isObject() {
	setCondition(hasObjectProperty(readItemArg()));
}

void AGOSEngine::o_state() {
	Item *item = readItemArg();
	const uint value = readWordOrVar();
	// Compared on 16 bits, so a state of -1 matches the word 65535.
	setCondition(item && (uint16)item->state == (uint16)value);
}

void AGOSEngine::o_oflag() {
	Item *item = readItemArg();
	const uint bit = readByteOrVar();
	ItemProperty *p = findProperty(item, kObjectType);
	// The bit limit keeps the shift below within 32 bits. Both operands have been consumed by now,
	// so returning early leaves the cursor in place.
	if (!p || bit > 31) {
		setCondition(false);
		return;
	}
	// Elvira 1 has its own object property layout, so the cast has to follow the game.
	const uint32 bits = getGameType() == kGameTypeElvira1 ? static_cast<ObjectPropertyE1 *>(p)->attributeBits
		: static_cast<ObjectProperty *>(p)->attributeBits;
	setCondition((bits >> bit) & 1);
}

void AGOSEngine::o_isClass() {
	Item *item = readItemArg();
	const uint bit = readByteOrVar();
	setCondition(item && bit < 16 && ((item->classBits >> bit) & 1));
}

void AGOSEngine::o_isCalled() {
	Item *item = readItemArg();
	const uint16 name = readCodeWordUnsigned();
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(item, kObjectType));
	setCondition(o && o->nameText == name);
}

void AGOSEngine::o_if1() {
	setCondition(_commandItem1 != nullptr);
}

void AGOSEngine::o_if2() {
	setCondition(_commandItem2 != nullptr);
}

void AGOSEngine::o_chance() {
	const uint p = readWordOrVar();
	// 0 and 100 are absolute: they neither draw a number nor touch the modifier.
	if (p == 0) {
		setCondition(false);
		return;
	}
	if (p == 100) {
		setCondition(true);
		return;
	}
	// The modifier evens out streaks. With a chance of 50 and no modifier, draws of 0 to 49
	// succeed and the modifier becomes -5, so the next try uses 45. A failure from there sets it
	// back to 0, and a further failure raises it to 5.
	const int32 q = (int32)p + _chanceModifier;
	if (q == 0) {
		_chanceModifier = 0;
		setCondition(false);
		return;
	}
	const uint32 r = _rnd.getRandomNumber(99);
	if ((uint32)q > r) {
		setCondition(true);
		_chanceModifier = _chanceModifier <= 0 ? (int16)(_chanceModifier - 5) : 0;
	} else {
		setCondition(false);
		_chanceModifier = _chanceModifier >= 0 ? (int16)(_chanceModifier + 5) : 0;
	}
}

void AGOSEngine::o_zero() {
	setCondition(readVarArgValue() == 0);
}

void AGOSEngine::o_notZero() {
	setCondition(readVarArgValue() != 0);
}

void AGOSEngine::o_eq() {
	// The left operand is read in its own statement because the evaluation order around a
	// comparison is not fixed. The other two-operand tests do the same.
	const uint a = readVarArgValue();
	setCondition((int)a == (int)readWordOrVar());
}

void AGOSEngine::o_notEq() {
	const uint a = readVarArgValue();
	setCondition((int)a != (int)readWordOrVar());
}

void AGOSEngine::o_gt() {
	// Both sides are cast to int16 so that a stored 65535 counts as -1 and lies below 0.
	const int16 a = (int16)readVarArgValue();
	setCondition(a > (int16)readWordOrVar());
}

void AGOSEngine::o_lt() {
	const int16 a = (int16)readVarArgValue();
	setCondition(a < (int16)readWordOrVar());
}

void AGOSEngine::o_eqf() {
	const uint a = readVarArgValue();
	setCondition(a == readVarArgValue());
}

void AGOSEngine::o_notEqf() {
	const uint a = readVarArgValue();
	setCondition(a != readVarArgValue());
}

void AGOSEngine::o_ltf() {
	const int16 a = (int16)readVarArgValue();
	setCondition(a < (int16)readVarArgValue());
}

void AGOSEngine::o_gtf() {
	const int16 a = (int16)readVarArgValue();
	setCondition(a > (int16)readVarArgValue());
}

void AGOSEngine::o_destroy() {
	setItemParent(readItemArg(), nullptr);
}

void AGOSEngine::o_place() {
	Item *item = readItemArg();
	setItemParent(item, readItemArg());
}

void AGOSEngine::o_placeNoIcons() {
	Item *item = readItemArg();
	Item *parent = readItemArg();
	// Up only for this one move, so later moves run with it down again.
	_noInventoryRefresh = true;
	setItemParent(item, parent);
	_noInventoryRefresh = false;
}

void AGOSEngine::o_goto() {
	const uint n = readItemNumberArg();
	Item *room = derefItem(n);
	// Passing null on would take the player out of the item tree, as o_destroy does, so the player
	// stays put instead.
	if (!room) {
		warning("o_goto: no item %d to go to", n);
		return;
	}
	setItemParent(playerItem(), room);
}

void AGOSEngine::o_putBy() {
	Item *item = readItemArg();
	Item *by = readItemArg();
	if (item && by)
		setItemParent(item, derefItem(by->parent));
}

// Copies the item's state to each item named by its chain properties. It goes one level deep and
// does not call itself, so items chained in a ring cause no endless loop. The item must not be
// null.
void AGOSEngine::applyChainRule(Item *item) {
	for (ItemProperty *p = item->properties; p; p = p->next) {
		if (p->type != kChainType)
			continue;
		if (Item *chained = derefItem(static_cast<ChainProperty *>(p)->chainItem))
			storeItemState(chained, item->state);
	}
}

void AGOSEngine::o_setState() {
	Item *item = readItemArg();
	const int value = (int)readWordOrVar();
	if (!item)
		return;
	storeItemState(item, CLIP<int>(value, 0, kMaxState));
	applyChainRule(item);
}

void AGOSEngine::o_inc() {
	Item *item = readItemArg();
	if (!item)
		return;
	// The test comes before the step, so 30000 still becomes 30001 and counting stops there. o_dec
	// likewise stops at -1.
	if (item->state <= kMaxState)
		storeItemState(item, item->state + 1);
	applyChainRule(item);
}

void AGOSEngine::o_dec() {
	Item *item = readItemArg();
	if (!item)
		return;
	if (item->state >= 0)
		storeItemState(item, item->state - 1);
	applyChainRule(item);
}

void AGOSEngine::o_oset() {
	Item *item = readItemArg();
	const uint bit = readByteOrVar();
	ItemProperty *p = findProperty(item, kObjectType);
	// Scripts may change only bits 16 to 31 here and in o_oclear, although o_oflag can test the
	// lower ones too.
	if (!p || bit < 16 || bit > 31)
		return;
	if (getGameType() == kGameTypeElvira1)
		static_cast<ObjectPropertyE1 *>(p)->attributeBits |= 1u << bit;
	else
		static_cast<ObjectProperty *>(p)->attributeBits |= 1u << bit;
}

void AGOSEngine::o_oclear() {
	Item *item = readItemArg();
	const uint bit = readByteOrVar();
	ItemProperty *p = findProperty(item, kObjectType);
	if (!p || bit < 16 || bit > 31)
		return;
	if (getGameType() == kGameTypeElvira1)
		static_cast<ObjectPropertyE1 *>(p)->attributeBits &= ~(1u << bit);
	else
		static_cast<ObjectProperty *>(p)->attributeBits &= ~(1u << bit);
}

void AGOSEngine::o_setClass() {
	Item *item = readItemArg();
	const uint bit = readByteOrVar();
	if (item && bit < 16)
		item->classBits |= (uint16)(1 << bit);
}

void AGOSEngine::o_unsetClass() {
	Item *item = readItemArg();
	const uint bit = readByteOrVar();
	if (item && bit < 16)
		item->classBits &= (uint16)~(1 << bit);
}

void AGOSEngine::o_getParent() {
	Item *item = readItemArg();
	// The item is looked up before the slot selector is read, since the script stores the item
	// first. Selector 1 means the first command item, and any other value the second.
	Item *found = item ? derefItem(item->parent) : nullptr;
	(readByteOrVar() == 1 ? _commandItem1 : _commandItem2) = found;
}

void AGOSEngine::o_getNext() {
	Item *item = readItemArg();
	Item *found = item ? derefItem(item->next) : nullptr;
	(readByteOrVar() == 1 ? _commandItem1 : _commandItem2) = found;
}

void AGOSEngine::o_getChildren() {
	Item *item = readItemArg();
	Item *found = item ? derefItem(item->child) : nullptr;
	(readByteOrVar() == 1 ? _commandItem1 : _commandItem2) = found;
}

void AGOSEngine::o_setDollar() {
	// Here the selector is stored before the item, the reverse of o_getParent and its neighbours.
	const uint which = readByteOrVar();
	(which == 1 ? _commandItem1 : _commandItem2) = readItemArg();
}

void AGOSEngine::o_setAdjNoun() {
	const uint which = readByteOrVar();
	const uint16 adjective = readCodeWordUnsigned();
	// Read as signed because lineMatchesCommand treats -1 as an empty noun.
	const int16 noun = readCodeWord();
	if (which == 1) {
		_commandAdjective1 = adjective;
		_commandNoun1 = noun;
	} else {
		_commandAdjective2 = adjective;
		_commandNoun2 = noun;
	}
}

void AGOSEngine::o_let() {
	const uint var = readVarNumber();
	writeVariable(var, readWordOrVar());
}

void AGOSEngine::o_add() {
	const uint var = readVarNumber();
	// The sum wraps at 16 bits when stored: 32767 plus 1 becomes 32768, which most games read back
	// as -32768.
	writeVariable(var, readVariable(var) + readWordOrVar());
}

void AGOSEngine::o_sub() {
	const uint var = readVarNumber();
	writeVariable(var, readVariable(var) - readWordOrVar());
}

void AGOSEngine::o_addf() {
	const uint var = readVarNumber();
	writeVariable(var, readVariable(var) + (int)readVarArgValue());
}

void AGOSEngine::o_subf() {
	const uint var = readVarNumber();
	writeVariable(var, readVariable(var) - (int)readVarArgValue());
}

void AGOSEngine::o_mul() {
	const uint var = readVarNumber();
	// Multiplying as unsigned avoids signed overflow, and the low 16 bits that are kept are the
	// same either way: -2 times 3 stores 0xFFFA, which is -6.
	writeVariable(var, (uint32)readVariable(var) * readWordOrVar());
}

void AGOSEngine::o_div() {
	const uint var = readVarNumber();
	const uint32 value = (uint32)(int32)(int)readWordOrVar();
	// Division by zero is undefined in C++, so it is turned into an error here and in the three
	// related opcodes.
	if (value == 0)
		error("o_div: Division by zero");
	writeVariable(var, (uint32)(int32)readVariable(var) / value);
}

void AGOSEngine::o_mulf() {
	const uint var = readVarNumber();
	writeVariable(var, (uint32)readVariable(var) * readVarArgValue());
}

void AGOSEngine::o_divf() {
	const uint var = readVarNumber();
	const uint32 value = (uint32)(int32)readVariable(readVarNumber());
	if (value == 0)
		error("o_divf: Division by zero");
	writeVariable(var, (uint32)(int32)readVariable(var) / value);
}

void AGOSEngine::o_mod() {
	const uint var = readVarNumber();
	const uint32 value = (uint32)(int32)(int)readWordOrVar();
	if (value == 0)
		error("o_mod: Division by zero");
	writeVariable(var, (uint32)(int32)readVariable(var) % value);
}

void AGOSEngine::o_modf() {
	const uint var = readVarNumber();
	const uint32 value = (uint32)(int32)readVariable(readVarNumber());
	if (value == 0)
		error("o_modf: Division by zero");
	writeVariable(var, (uint32)(int32)readVariable(var) % value);
}

void AGOSEngine::o_random() {
	const uint var = readVarNumber();
	// getRandomNumber includes its upper limit, so a range of 6 gives 0 to 5.
	const uint16 value = (uint16)readWordOrVar();
	// A range of 0 would ask the source for every number: it gives 0.
	writeVariable(var, value == 0 ? 0 : _rnd.getRandomNumber(value - 1));
}

void AGOSEngine::o_clear() {
	writeVariable(readVarNumber(), 0);
}

void AGOSEngine::o_copyff() {
	// The source comes first in the script and the destination last, unlike o_let.
	const uint value = readVarArgValue();
	writeVarArg(value);
}

void AGOSEngine::o_copysf() {
	Item *item = readItemArg();
	writeVarArg(item ? (uint)(uint16)item->state : 0);
}

void AGOSEngine::o_process() {
	const uint id = readWordOrVar();
	// An unknown id is skipped silently. The result of the subroutine is dropped, so the calling
	// line goes on whatever it was.
	if (Subroutine *sub = getSubroutineByID(id))
		runSubroutine(sub);
}

void AGOSEngine::o_when() {
	const uint timeout = readWordOrVar();
	addTimeEvent((uint16)timeout, (uint16)readWordOrVar());
}

void AGOSEngine::o_clearTimers() {
	killAllTimeEvents();
	if (getGameType() == kGameTypeSimon1)
		addTimeEvent(kSimon1RestartSeconds, kSimon1RestartSubroutine);
}

void AGOSEngine::o_done() {
	// Any nonzero result would do: it ends the line and also keeps runSubroutine from trying the
	// following lines.
	setLineResult(1);
}

void AGOSEngine::o_end() {
	readCodeWord();
	shutdown();
}

void AGOSEngine::o_comment() {
	// The word is unused but must be consumed, or runLine would take its bytes for the next
	// opcode.
	readCodeWord();
}

void AGOSEngine::o_debug() {
	readByteOrVar();
}

void AGOSEngine::o_print() {
	printMessageFormat("%d", readVariable(readVarNumber()));
}

void AGOSEngine::o_message() {
	// The text is passed as an argument, not as the format, so a percent sign in it is harmless.
	printMessageFormat("%s\n", (const char *)fetchString(readCodeWordUnsigned()));
}

void AGOSEngine::o_msg() {
	printMessageFormat("%s", (const char *)fetchString(readCodeWordUnsigned()));
}

void AGOSEngine::o_cls() {
	mouseOff();
	// The icons of the window go with its text.
	if (_currentWindowNum < kScriptWindowCount)
		removeIconArray(_currentWindowNum);
	printMessageFormat("\f");
	_linesPastEnd = _suppressGlyphs = 0;
	mouseOn();
}

void AGOSEngine::o_defWindow() {
	const uint num = readByteOrVar() & 7;
	// Declarators in one statement are evaluated from left to right, so these reads follow the
	// script's order. As arguments of a single call they would have no fixed order.
	const uint x = readWordOrVar(), y = readWordOrVar(), width = readWordOrVar(), height = readWordOrVar();
	const uint flags = readWordOrVar();
	const uint colour = readWordOrVar();
	uint fill = colour, text = 0;
	// The early games pack two colours into one number: 215 means fill 15 and text 2. Later games
	// give only the fill, and text stays 0.
	if (getGameType() <= kGameTypeWaxworks) {
		fill = colour % 100;
		text = colour / 100;
	}
	// Must come before the slot is overwritten, while the table still holds the old window.
	closeWindow(num);
	_windowTable[num] = openWindow(x, y, width, height, flags, fill, text);
	// _outputWindow would otherwise keep pointing at the window just closed.
	if (num == _currentWindowNum) {
		_outputWindow = _windowTable[num];
		resetMessageState();
	}
}

void AGOSEngine::o_window() {
	selectWindow(readByteOrVar() & 7);
}

void AGOSEngine::o_closeWindow() {
	closeWindow(readByteOrVar() & 7);
}

namespace {

// What the thousands of o_addBox's id give as hit-area flags.
struct BoxIdFlag {
	uint thousands, flag;
};

const BoxIdFlag kBoxIdFlags[] = {
	{ 1, kBoxHighlightsUnderPointer }, { 2, kBoxRefreshesVerbs }, { 4, kBoxSelectsFirst }, { 8, kBoxNumbered },
	{ 16, kBoxDragSource }
};

} // End of anonymous namespace

void AGOSEngine::o_addBox() {
	uint id = readWordOrVar();
	uint x = readWordOrVar();
	const uint y = readWordOrVar(), width = readWordOrVar(), height = readWordOrVar();
	Item *item = readItemArgLenient();
	uint verb = readWordOrVar();
	uint flags = 0;
	for (const BoxIdFlag &f : kBoxIdFlags) {
		// The thousands form a bit mask. Id 6012 has 6, which is 2 + 4, so the area refreshes
		// verbs and selects first, and its real id is 12.
		if ((id / 1000) & f.thousands)
			flags |= f.flag;
	}
	id %= 1000;
	// The x coordinate carries a flag too: 1040 means x 40 with kVerbPicksObject added to the
	// verb.
	if (x >= 1000) {
		x -= 1000;
		verb += kVerbPicksObject;
	}
	addHitArea(id, x, y, width, height, flags, verb, item);
}

void AGOSEngine::o_delBox() {
	deleteHitArea(readWordOrVar());
}

void AGOSEngine::o_enableBox() {
	enableHitArea(readWordOrVar());
}

void AGOSEngine::o_disableBox() {
	disableHitArea(readWordOrVar());
}

void AGOSEngine::o_moveBox() {
	const uint id = readWordOrVar();
	const uint x = readWordOrVar();
	moveHitArea(id, x, readWordOrVar());
}

void AGOSEngine::o_isBox() {
	setCondition(isHitAreaEnabled(readWordOrVar()));
}

void AGOSEngine::o_doIcons() {
	Item *item = readItemArg();
	const uint num = readByteOrVar();
	mouseOff();
	drawIconArray(num, item, 0, 0);
	mouseOn();
}

void AGOSEngine::o_doClassIcons() {
	Item *item = readItemArg();
	const uint num = readByteOrVar();
	const uint value = readByteOrVar();
	// Elvira 1 stores the mask itself, the others a bit number: 3 becomes 8. From 16 up the mask
	// is 0, the same value o_doIcons passes.
	const uint mask = getGameType() == kGameTypeElvira1 ? value : (value < 16 ? 1u << value : 0);
	mouseOff();
	drawIconArray(num, item, 0, mask);
	mouseOn();
}

void AGOSEngine::o_restoreIcons() {
	const uint num = readByteOrVar() & 7;
	WindowRecord *window = _windowTable[num];
	// Redraws from the item, line and mask kept with the icons; a closed window or one without
	// icons is left alone.
	if (window && window->iconArray)
		drawIconArray(num, window->iconArray->itemRef, window->iconArray->line, window->iconArray->classMask);
}

void AGOSEngine::o_sync() {
	signalSync((uint16)readWordOrVar());
}

void AGOSEngine::o_waitSync() {
	const uint16 value = (uint16)readWordOrVar();
	_waitingForSpeechSync = value == kSpeechSync;
	// A pending skip cancels one speech wait. It is cleared below after any wait, even one for
	// another value, so it cannot linger until later speech.
	if (!(value == kSpeechSync && _skipSpeechWait))
		waitForSync(value);
	_skipSpeechWait = false;
}

void AGOSEngine::o_defObj() {
	const uint n = readByteOrVar();
	Item *item = readItemArg();
	if (n >= kObjectArrayCount) {
		warning("o_defObj: no animation item %d", n);
		return;
	}
	_objectArray[n] = item;
}

void AGOSEngine::o_picture() {
	const uint picture = readWordOrVar();
	const uint mode = readByteOrVar();
	if (getGameType() == kGameTypeSimon1 && getPlatform() == Common::kPlatformAmiga && picture == kSimon1AmigaSkippedPicture)
		return;
	// Follows the latest picture shown; any other number clears it again. The script gives the
	// picture before the mode, while the call takes them the other way round.
	_picture8600 = picture == kPicture8600;
	setWindowImageEx((uint16)mode, (uint16)picture);
}

void AGOSEngine::o_loadZone() {
	const uint zoneNum = readWordOrVar();
	const bool early = getGameType() <= kGameTypeWaxworks;
	if (early) {
		vc27_reset();
		vc29_stopAllSounds();
	}
	// Held just for the load and then cleared by mask, so the other lock bits keep their state.
	_lockWord |= kLockLoadZone;
	loadZone(zoneNum);
	_lockWord &= ~kLockLoadZone;
	if (early)
		_pictureChangeCount = _partialCopyCountdown = 0;
}

void AGOSEngine::o_killAnimate() {
	_lockWord |= kLockIcon;
	vc27_reset();
	_lockWord &= ~kLockIcon;
}

void AGOSEngine::o_freezeZones() {
	freezeBottom();
}

void AGOSEngine::o_haltAnimation() {
	// The lock stays set after this opcode returns, until o_restartAnimation clears it.
	_lockWord |= kLockDisplay;
	if (getGameType() == kGameTypeSimon1 || getGameType() == kGameTypeSimon2) {
		// The pending script steps wait out the halt.
		for (VgaTimer *t = _vgaTimers; t->delay; t++) {
			if (t->type == kContinueScriptEvent)
				t->delay += kHaltAnimationDelay;
		}
		_scrollFlag = _scrollLastStep = 0;
	}
}

void AGOSEngine::o_restartAnimation() {
	_lockWord &= ~kLockDisplay;
}

void AGOSEngine::o_saveUserGame() {
	// The name is typed: a handheld shows its keyboard meanwhile.
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	saveRestoreDialog(false);
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
}

void AGOSEngine::o_loadUserGame() {
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	saveRestoreDialog(true);
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
}

void AGOSEngine::o_playTune() {
	const uint16 music = (uint16)readWordOrVar();
	const uint16 track = (uint16)readWordOrVar();
	// Asking for the music already recorded changes nothing, even if the track number differs.
	if (music == _lastMusic)
		return;
	_lastMusic = music;
	loadMusic(music);
	_midi.startTrack(track);
}

// Wakes the animation scripts waiting for this value and ends a matching waitForSync. It may
// itself be called while an animation script is running, so that script's position, sprite and
// zone are saved and put back around the wake-up.
void AGOSEngine::signalSync(uint16 value) {
	_lockWord |= kLockIcon;
	const byte *pos = _vgaScriptPos;
	const uint16 id = _vgaCurSpriteId, zone = _vgaScriptZone;
	wakeWaiters(_syncWaits, value);
	// Remembered so that waitForSync can notice a signal that came before the wait began.
	_lastSignalledSync = value;
	// Zero means that nothing is awaited, which is what ends the loop in waitForSync.
	if (_awaitedSync == value)
		_awaitedSync = 0;
	_vgaScriptPos = pos;
	_vgaCurSpriteId = id;
	_vgaScriptZone = zone;
	_lockWord &= ~kLockIcon;
}

// Blocks the script until signalSync reports the value, the player skips, the time limit passes or
// the game quits. Callers cannot tell these outcomes apart.
void AGOSEngine::waitForSync(uint16 value) {
	const uint limit = getGameType() == kGameTypeSimon1 ? kSimon1SyncTimeout : kSyncTimeout;
	// In the Simon 1 talkie, a signal may arrive before the script waits for it. The record is
	// cleared whether or not it matched, so one signal satisfies at most one wait. Speech is
	// excluded and always waits.
	if (getGameType() == kGameTypeSimon1 && (getFeatures() & kFeatureTalkie) && value != kSpeechSync) {
		const bool signalled = _lastSignalledSync == value;
		_lastSignalledSync = 0;
		if (signalled)
			return;
	}
	_awaitedSync = value;
	// Clicks and Escape presses from before the wait are forgotten, so only new input can skip it.
	_leftButtonDown = 0;
	_tickSyncCount = 0;
	_escapePressed = false;
	const int type = getGameType();
	while (_awaitedSync && !_quitRequested) {
		if (_leftButtonDown && value == kSpeechSync && (type == kGameTypeFeeble || !testBitFlag(kSpeechUnskippableFlag))) {
			skipSpeech();
			return;
		}
		if (_escapePressed) {
			if (type == kGameTypeElvira1) {
				// The variable is set only if it is still 0. When it already holds something,
				// Escape does not end the wait.
				if (readVariable(kElvira1SkipVar) == 0) {
					writeVariable(kElvira1SkipVar, kElvira1SkipValue);
					return;
				}
			} else if (type == kGameTypeElvira2 || type == kGameTypeWaxworks) {
				// In these two games Escape works only during the wait for this particular sync
				// value.
				if (value == kElvira2SkipSync) {
					changeBitFlag(kElvira2SkipFlag, 1);
					return;
				}
			} else if (testBitFlag(kCutsceneSkippableFlag)) {
				// This leaves _abortScript set, so the script that was waiting stops at its next
				// opcode once control returns to runLine.
				abortCutscene();
				return;
			}
		}
		handleKeys();
		// Keeps a signal that never comes from hanging the game: the script just carries on after
		// a warning.
		if (_tickSyncCount >= limit) {
			warning("waitForSync: wait timed out");
			return;
		}
		delay(1);
	}
}

} // End of namespace AGOS
