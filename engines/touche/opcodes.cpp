/*
 * Runs the game's scripts: opcode numbers read from _programData lead through kOpcodeTable to
 * handler methods. A script runs in slices. runKeyCharScript or runCurrentKeyCharScript sets up
 * stack and offset in _scriptState, opcodes run until stopMode leaves kStopKeepRunning, and a
 * suspended script's position is kept in its key character. Handlers read operands from the byte
 * code and exchange values through the top stack cell. Walking, talking and waiting for a
 * character are recorded for other code to carry out while the slice is suspended.
 */
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/touche/touche.h"

#include <string.h>

namespace Touche {

namespace {

// Game-script corrections, each for one episode's own fault.
enum {
	kEpisodeBeggarSign = 91,
	kEpisodeRope = 109,
	kEpisodeWaxyKnife = 92,
	kTalkNothing = 750,
	// The table ends with opcode 0x86, which is 134, hence 135 entries. A new opcode at the end
	// needs this count raised as well.
	kOpcodeCount = 135
};

#define OP(name) &ToucheEngine::name

// Opcode number -> handler; null entries are not opcodes.
const OpcodeProc kOpcodeTable[kOpcodeCount] = {
	/* 0x00 */ OP(op_nop), OP(op_jnz), OP(op_jz), OP(op_jmp),
	/* 0x04 */ OP(op_true), OP(op_false), OP(op_push), OP(op_testFalse),
	/* 0x08 */ OP(op_add), OP(op_sub), OP(op_mul), OP(op_div),
	/* 0x0C */ OP(op_mod), OP(op_and), OP(op_or), OP(op_not),
	/* 0x10 */ OP(op_testGreater), OP(op_testEquals), OP(op_testLower), OP(op_fetchScriptWord),
	/* 0x14 */ 0, 0, 0, 0,
	/* 0x18 */ OP(op_testGreaterOrEquals), OP(op_testLowerOrEquals), OP(op_testNotEquals), OP(op_endConversation),
	/* 0x1C */ OP(op_stopScript), OP(op_getFlag), OP(op_setFlag), 0,
	/* 0x20 */ 0, 0, 0, OP(op_fetchScriptByte),
	/* 0x24 */ 0, 0, 0, 0,
	/* 0x28 */ 0, 0, 0, 0,
	/* 0x2C */ 0, 0, OP(op_getKeyCharWalkBox), OP(op_startSound),
	/* 0x30 */ OP(op_moveKeyCharToPos), 0, 0, 0,
	/* 0x34 */ OP(op_loadRoom), OP(op_updateRoom), OP(op_startTalk), OP(op_setKeyCharBox),
	/* 0x38 */ OP(op_initKeyCharScript), OP(op_loadSprite), OP(op_loadSequence), OP(op_setKeyCharFrame),
	/* 0x3C */ OP(op_setKeyCharDirection), OP(op_clearConversationChoices), OP(op_addConversationChoice), OP(op_removeConversationChoice),
	/* 0x40 */ OP(op_getInventoryItem), OP(op_setInventoryItem), OP(op_startEpisode), OP(op_setConversationNum),
	/* 0x44 */ 0, OP(op_enableInput), OP(op_disableInput), OP(op_faceKeyChar),
	/* 0x48 */ OP(op_getKeyCharCurrentAnim), OP(op_getCurrentKeyChar), OP(op_isKeyCharActive), OP(op_setPalette),
	/* 0x4C */ OP(op_changeWalkPath), OP(op_lockWalkPath), OP(op_initializeKeyChar), OP(op_setupWaitingKeyChars),
	/* 0x50 */ OP(op_updateRoomAreas), OP(op_unlockWalkPath), 0, OP(op_addItemToInventoryAndRedraw),
	/* 0x54 */ OP(op_giveItemTo), OP(op_setHitBoxText), OP(op_fadePalette), 0,
	/* 0x58 */ 0, 0, 0, 0,
	/* 0x5C */ 0, 0, 0, 0,
	/* 0x60 */ 0, OP(op_getInventoryItemFlags), OP(op_drawInventory), OP(op_stopKeyCharScript),
	/* 0x64 */ OP(op_restartKeyCharScript), OP(op_getKeyCharCurrentWalkBox), OP(op_getKeyCharPointsDataNum), OP(op_setupFollowingKeyChar),
	/* 0x68 */ OP(op_startAnimation), OP(op_setKeyCharTextColor), 0, 0,
	/* 0x6C */ 0, 0, 0, 0,
	/* 0x70 */ OP(op_startMusic), 0, OP(op_sleep), 0,
	/* 0x74 */ OP(op_setKeyCharDelay), OP(op_lockHitBox), OP(op_removeItemFromInventory), OP(op_unlockHitBox),
	/* 0x78 */ OP(op_addRoomArea), OP(op_setKeyCharFlags), 0, 0,
	/* 0x7C */ 0, 0, 0, 0,
	/* 0x80 */ OP(op_unsetKeyCharFlags), OP(op_drawSpriteOnBackdrop), OP(op_loadSpeechSegment), 0,
	/* 0x84 */ OP(op_startPaletteFadeIn), OP(op_startPaletteFadeOut), OP(op_setRoomAreaState)
};

#undef OP

#define TRACE_OP(name) debugChannel(9, kDebugOpcodes, "ToucheEngine::" name "()")

} // End of anonymous namespace

void ToucheEngine::installOpcodes() {
	// Has to run before the first script: executeScriptOpcode looks up both the count and the
	// handler through these fields.
	_opcodeTable = kOpcodeTable;
	_opcodeCount = kOpcodeCount;
}

// --- the machine

void ToucheEngine::failScript(const char *reason) {
	// Warns for the first failure of a slice only, as later ones find stopMode already changed.
	// The handler that is running is not interrupted; it finishes with the substitute values that
	// the failed read gave it.
	if (_scriptState.stopMode == kStopKeepRunning)
		warning("Script of key character %d at offset 0x%X: %s; the slice ends", _scriptState.currentKeyChar, _scriptState.offset, reason);
	_scriptState.stopMode = kStopRestart;
}

int16 ToucheEngine::readNextWord() {
	// Script offsets are relative to the start of the code inside the program data. Both bytes of
	// the word have to lie within the data; otherwise 0 is returned and the offset stays where it
	// is.
	const uint32 at = _programCodeOffset + _scriptState.offset;
	if (_programCodeOffset > _programDataSize || at + 2 > _programDataSize || at < _programCodeOffset) {
		failScript("byte code ends");
		return 0;
	}
	// Offsets are 16 bits wide and wrap: a word read at 0xFFFE leaves the offset at 0.
	_scriptState.offset = (_scriptState.offset + 2) & 0xFFFF;
	return (int16)READ_LE_UINT16(_programData + at);
}

uint8 ToucheEngine::readNextByte() {
	const uint32 at = _programCodeOffset + _scriptState.offset;
	if (_programCodeOffset > _programDataSize || at + 1 > _programDataSize) {
		failScript("byte code ends");
		return 0;
	}
	_scriptState.offset = (_scriptState.offset + 1) & 0xFFFF;
	return _programData[at];
}

int16 ToucheEngine::readKeyCharOperand() {
	const int16 k = readNextWord();
	// One reserved operand value stands for whichever character the player controls at the moment.
	// Handlers that call readNextWord for a character take the number literally instead.
	return k == kCurrentKeyCharOperand ? (int16)_currentKeyCharNum : k;
}

int16 &ToucheEngine::stackTop() {
	// The stack grows downwards: stackSize - 1 is the starting position and a push lowers the
	// index. There is no empty state, so even a fresh stack has one cell to work in.
	return _scriptState.stack[_scriptState.stackTop];
}

int16 &ToucheEngine::stackBelowTop() {
	static int16 scratch;
	// On underflow the caller still gets a cell it may write to. It is a scratch cell outside the
	// stack, so the result of the operation is dropped.
	if (_scriptState.stackTop + 1 >= _scriptState.stackSize) {
		failScript("stack underflow");
		scratch = 0;
		return scratch;
	}
	return _scriptState.stack[_scriptState.stackTop + 1];
}

void ToucheEngine::pushCell() {
	if (_scriptState.stackTop == 0) {
		failScript("stack overflow");
		return;
	}
	// The new cell is cleared, so a value left from an earlier push does not show through.
	--_scriptState.stackTop;
	stackTop() = 0;
}

void ToucheEngine::popCell() {
	// The last cell is not popped, which keeps stackTop a valid index after an underflow too.
	if (_scriptState.stackTop + 1 < _scriptState.stackSize)
		++_scriptState.stackTop;
}

void ToucheEngine::executeScriptOpcode(int16 keyChar) {
	debugChannel(9, kDebugOpcodes, "ToucheEngine::executeScriptOpcode(%d) offset=%04X", keyChar, _scriptState.offset);
	_scriptState.currentKeyChar = keyChar;
	const uint8 opcode = readNextByte();
	// A failed read returns 0, which is also the number of op_nop; stopMode is what tells the two
	// apart.
	if (_scriptState.stopMode != kStopKeepRunning)
		return;
	_scriptState.lastOpcode = opcode;
	if (opcode >= _opcodeCount || !_opcodeTable[opcode]) {
		warning("Invalid opcode 0x%X", opcode);
		_scriptState.stopMode = kStopRestart;
		return;
	}
	(this->*_opcodeTable[opcode])();
}

namespace {

// Runs opcodes for keyChar until the slice ends, at most limit of them.
template<class Engine>
void runSlice(Engine *engine, int16 keyChar, int limit) {
	// Tests stopMode before each opcode, so the caller has to set kStopKeepRunning first or
	// nothing runs. The limit ends a script that loops without suspending, which would otherwise
	// hold up the whole program.
	for (int n = 0; engine->_scriptState.stopMode == kStopKeepRunning; ++n) {
		if (n >= limit) {
			engine->failScript("the slice runs without end");
			break;
		}
		engine->executeScriptOpcode(keyChar);
	}
}

} // End of anonymous namespace

void ToucheEngine::runKeyCharScript(KeyChar *key) {
	debugChannel(9, kDebugEngine, "ToucheEngine::runKeyCharScript() keyChar=%d", (int)(key - _keyCharsTable));
	// A scriptResume of 0 means that there is no script to run. A stopped or paused script keeps
	// its position and is left alone until its flags are cleared.
	if (key->scriptResume == 0 || (key->flags & (kScriptStopped | kScriptPaused)))
		return;
	// The caller's stack and offset are put back at the end, so a slice can run while another
	// script's state is loaded. stopMode is not put back and keeps the result of this slice.
	int16 *oldStack = _scriptState.stack;
	const int oldSize = _scriptState.stackSize, oldTop = _scriptState.stackTop;
	const uint32 oldOffset = _scriptState.offset;
	_scriptState.stack = key->scriptStack;
	_scriptState.stackSize = kKeyCharStackSize;
	_scriptState.stackTop = CLIP<int>(key->scriptTop, 0, kKeyCharStackSize - 1);
	_scriptState.stopMode = kStopKeepRunning;
	_scriptState.offset = key->scriptResume;
	// Scripts know their character by its table index, which is one less than num.
	runSlice(this, (int16)(key->num - 1), _maxOpcodesPerSlice);
	// A finished or failed script goes back to its start with a fresh stack for the next call. If
	// scriptStart is 0, scriptResume becomes 0 too and the script does not run again.
	if (_scriptState.stopMode == kStopRestart) {
		key->scriptTop = kKeyCharStackSize - 1;
		key->scriptResume = key->scriptStart;
	} else if (_scriptState.stopMode == kStopSuspend) {
		// Keeps stack depth and offset so that the next slice goes on after the suspending opcode.
		// kScriptPaused blocks that slice until the flag is cleared.
		key->scriptTop = _scriptState.stackTop;
		key->scriptResume = _scriptState.offset;
		key->flags = (key->flags | kScriptPaused) & ~kScriptStopped;
	}
	_scriptState.stack = oldStack;
	_scriptState.stackSize = oldSize;
	_scriptState.stackTop = oldTop;
	_scriptState.offset = oldOffset & 0xFFFF;
}

void ToucheEngine::runCurrentKeyCharScript(int mode) {
	debugChannel(9, kDebugEngine, "ToucheEngine::runCurrentKeyCharScript() _currentKeyCharNum=%d mode=%d", _currentKeyCharNum, mode);
	KeyChar *key = &_keyCharsTable[_currentKeyCharNum];
	// Mode 1 runs the code at offset 0 on the player character's own stack. Mode 2 runs whatever
	// runConversationScript has loaded, on the shared stack. Any other mode skips the script and
	// just resets the stack and dispatches the input.
	if (mode == 1) {
		_scriptState.offset = 0;
		_scriptState.stack = key->scriptStack;
		_scriptState.stackSize = kKeyCharStackSize;
		_scriptState.stackTop = CLIP<int>(key->scriptTop, 0, kKeyCharStackSize - 1);
	}
	if (mode == 1 || mode == 2) {
		runSlice(this, 0, _maxOpcodesPerSlice);
		if (mode == 1)
			centerViewOnKeyChar(_currentKeyCharNum);
		if (_scriptState.stopMode == kStopSuspend) {
			// The key's own slices go on with this script: its stack cells
			// move to the key's stack when they ran on the shared one.
			if (_scriptState.stack != key->scriptStack) {
				// Both stacks are filled from their high end, so cells are matched by their
				// distance from it. With the top two cells below the end, depth is 2, three cells
				// are copied and scriptTop becomes kKeyCharStackSize - 3.
				const int depth = _scriptState.stackSize - 1 - _scriptState.stackTop;
				if (depth >= kKeyCharStackSize) {
					warning("Suspended conversation script holds %d stack cells; it restarts instead", depth);
					key->scriptTop = kKeyCharStackSize - 1;
				} else {
					memcpy(&key->scriptStack[kKeyCharStackSize - 1 - depth], &_scriptState.stack[_scriptState.stackTop], (depth + 1) * sizeof(int16));
					key->scriptTop = kKeyCharStackSize - 1 - depth;
				}
			} else {
				key->scriptTop = _scriptState.stackTop;
			}
			key->scriptResume = _scriptState.offset;
			key->flags = (key->flags | kScriptPaused) & ~kScriptStopped;
		}
	}
	// The shared stack is selected again, at its starting position, before input is dispatched;
	// otherwise the key's own stack would stay loaded after mode 1.
	_scriptState.stack = _scriptState.sharedStack;
	_scriptState.stackSize = kScriptStackSize;
	_scriptState.stackTop = kScriptStackSize - 1;
	dispatchMouseInput(1);
}

void ToucheEngine::runConversationScript(uint16 offset) {
	debugChannel(9, kDebugEngine, "ToucheEngine::runConversationScript() offset=0x%X", offset);
	// Needed before the run: runSlice does nothing while the mode still holds the stop of an
	// earlier script.
	_scriptState.stopMode = kStopKeepRunning;
	_scriptState.offset = offset;
	_scriptState.stack = _scriptState.sharedStack;
	_scriptState.stackSize = kScriptStackSize;
	_scriptState.stackTop = kScriptStackSize - 1;
	runCurrentKeyCharScript(2);
}

void ToucheEngine::findConversationByNum(int16 num) {
	debugChannel(9, kDebugEngine, "ToucheEngine::findConversationByNum(%d)", num);
	for (uint i = 0; i < _programConversationsTable.size(); ++i) {
		if (_programConversationsTable[i].num == num) {
			// The old choices go first because the script started below can add new ones through
			// op_addConversationChoice. An unknown number leaves choices and current conversation
			// as they were.
			clearConversationChoices();
			_currentConversationIndex = i;
			runConversationScript(_programConversationsTable[i].offset);
			return;
		}
	}
}

bool ToucheEngine::restartKeyCharScriptOnAction(int action, int objectNum, int targetNum) {
	debugChannel(9, kDebugEngine, "ToucheEngine::restartKeyCharScriptOnAction(%d, %d, %d)", action, objectNum, targetNum);
	for (uint i = 0; i < _programActionScriptsTable.size(); ++i) {
		const ProgramActionScriptRecord &a = _programActionScriptsTable[i];
		if (a.objectNum == objectNum && a.action == action && a.targetNum == targetNum) {
			debug(0, "Found matching action i=%d %d,%d,%d offset=0x%X", i, a.action, a.objectNum, a.targetNum, a.offset);
			KeyChar *key = &_keyCharsTable[_currentKeyCharNum];
			// Only prepares the script; runKeyCharScript executes it later. scriptStart is not
			// changed, so once the action's script ends, the character returns to its usual
			// script. The first matching record wins.
			key->scriptResume = a.offset;
			key->scriptTop = kKeyCharStackSize - 1;
			key->flags &= ~(kScriptStopped | kScriptPaused);
			return true;
		}
	}
	return false;
}

uint16 ToucheEngine::keyCharScriptEntry(int keyChar) {
	for (uint i = 0; i < _programKeyCharScriptsTable.size(); ++i)
		if (_programKeyCharScriptsTable[i].keyCharNum == keyChar)
			return _programKeyCharScriptsTable[i].offset;
	// 0 stands for no script, in line with runKeyCharScript, which runs nothing for a scriptResume
	// of 0.
	return 0;
}

// --- the opcodes

void ToucheEngine::op_nop() {
	TRACE_OP("op_nop");
}

void ToucheEngine::op_jnz() {
	TRACE_OP("op_jnz");
	// The target is read even when the jump is not taken, or the next opcode would be read from
	// the operand. The tested cell stays on the stack.
	const uint16 target = readNextWord();
	if (stackTop() != 0)
		_scriptState.offset = target;
}

void ToucheEngine::op_jz() {
	TRACE_OP("op_jz");
	const uint16 target = readNextWord();
	if (stackTop() == 0)
		_scriptState.offset = target;
}

void ToucheEngine::op_jmp() {
	TRACE_OP("op_jmp");
	// Without the cast a target of 0x8000 or more would be extended as a negative number: 0x9000
	// would become 0xFFFF9000 in the 32-bit offset.
	_scriptState.offset = (uint16)readNextWord();
}

void ToucheEngine::op_true() {
	TRACE_OP("op_true");
	// True is -1, all bits set, so that the bitwise op_not turns it into 0. Like the other loading
	// opcodes this replaces the top cell; a script that still needs the old value runs op_push
	// first.
	stackTop() = -1;
}

void ToucheEngine::op_false() {
	TRACE_OP("op_false");
	stackTop() = 0;
}

void ToucheEngine::op_push() {
	TRACE_OP("op_push");
	pushCell();
}

void ToucheEngine::op_testFalse() {
	TRACE_OP("op_testFalse");
	stackTop() = stackTop() == 0 ? -1 : 0;
}

namespace {

// The two-cell operations: B op A into B, then B is the top.
int16 opAdd(int16 b, int16 a) { return (int16)(b + a); }
// The order of the operands matters here: a script loads 5, pushes, loads 3 and subtracts, which
// gives b = 5, a = 3 and the result 2.
int16 opSub(int16 b, int16 a) { return (int16)(b - a); }
// Results are cut to 16 bits: 300 * 300 = 90000 becomes 24464.
int16 opMul(int16 b, int16 a) { return (int16)(b * a); }
// A zero divisor gives 0 instead of ending the program. Division rounds towards zero, so -7 / 2 is
// -3 and the matching remainder is -1.
int16 opDiv(int16 b, int16 a) { return a == 0 ? 0 : (int16)(b / a); }
int16 opMod(int16 b, int16 a) { return a == 0 ? 0 : (int16)(b % a); }
int16 opAnd(int16 b, int16 a) { return b & a; }
int16 opOr(int16 b, int16 a) { return b | a; }
// The comparisons read from the top cell down: with 5 on top of 2, "greater" asks whether 5 > 2
// and yields -1.
int16 opGreater(int16 b, int16 a) { return a > b ? -1 : 0; }
int16 opEquals(int16 b, int16 a) { return a == b ? -1 : 0; }
int16 opLower(int16 b, int16 a) { return a < b ? -1 : 0; }
int16 opGreaterOrEquals(int16 b, int16 a) { return a >= b ? -1 : 0; }
int16 opLowerOrEquals(int16 b, int16 a) { return a <= b ? -1 : 0; }
int16 opNotEquals(int16 b, int16 a) { return a != b ? -1 : 0; }

} // End of anonymous namespace

// The top value is copied before the cell below is overwritten and the stack popped, so two cells
// become one. On underflow the result goes to the scratch cell and popCell leaves the single cell
// in place.
#define BINARY_OP(name, fn) \
	void ToucheEngine::name() { \
		TRACE_OP(#name); \
		const int16 a = stackTop(); \
		int16 &b = stackBelowTop(); \
		b = fn(b, a); \
		popCell(); \
	}

BINARY_OP(op_add, opAdd)
BINARY_OP(op_sub, opSub)
BINARY_OP(op_mul, opMul)
BINARY_OP(op_div, opDiv)
BINARY_OP(op_mod, opMod)
BINARY_OP(op_and, opAnd)
BINARY_OP(op_or, opOr)
BINARY_OP(op_testGreater, opGreater)
BINARY_OP(op_testEquals, opEquals)
BINARY_OP(op_testLower, opLower)
BINARY_OP(op_testGreaterOrEquals, opGreaterOrEquals)
BINARY_OP(op_testLowerOrEquals, opLowerOrEquals)
BINARY_OP(op_testNotEquals, opNotEquals)

#undef BINARY_OP

void ToucheEngine::op_not() {
	TRACE_OP("op_not");
	// Flips bits and is a logical not for 0 and -1 only: the 1 from op_isKeyCharActive becomes -2,
	// which still counts as true. op_testFalse turns any non-zero value into 0.
	stackTop() = ~stackTop();
}

void ToucheEngine::op_fetchScriptWord() {
	TRACE_OP("op_fetchScriptWord");
	// Overwrites the top cell and does not push.
	stackTop() = readNextWord();
}

void ToucheEngine::op_endConversation() {
	TRACE_OP("op_endConversation");
	_scriptState.stopMode = kStopRestart;
	// Clears the count altogether, however often it was raised before.
	_inputDisableCount = 0;
	_choicesExhausted = true;
}

void ToucheEngine::op_stopScript() {
	TRACE_OP("op_stopScript");
	_scriptState.stopMode = kStopRestart;
}

void ToucheEngine::op_getFlag() {
	TRACE_OP("op_getFlag");
	stackTop() = getFlag((uint16)readNextWord());
}

void ToucheEngine::op_setFlag() {
	TRACE_OP("op_setFlag");
	const uint16 num = readNextWord();
	const int16 value = stackTop();
	// The flag is stored before its side effects run, and the value stays on the stack. The
	// numbers listed below act on the engine as well; the others are plain storage.
	setFlagValue(num, value);
	switch (num) {
	case kFlagCurrentKeyChar:
		// _currentKeyCharNum is used as a table index without a further check, for instance in
		// runCurrentKeyCharScript, so a number out of range must not get in.
		if (value >= 0 && value < NUM_KEYCHARS)
			_currentKeyCharNum = value;
		else
			warning("Key character %d cannot be the player's", value);
		break;
	case kFlagRandomRange:
		// The value is the argument for the random number, and the result arrives in a second
		// flag, which the script then reads with op_getFlag.
		setFlagValue(kFlagRandomValue, getRandomNumber(value));
		break;
	case kFlagScrollX:
	case kFlagScrollY:
		_fullScreenRedraw = 1;
		break;
	case kFlagHideCursor:
		showCursor(value == 0);
		break;
	case kFlagMusic:
		debug(0, "Unknown music flag %d", value);
		break;
	case kFlagSpeechGroup:
		// The speech group's file opens with the group: plain speech
		// files hold one group each.
		res_loadSpeech(value);
		break;
	default:
		break;
	}
}

void ToucheEngine::op_fetchScriptByte() {
	TRACE_OP("op_fetchScriptByte");
	stackTop() = readNextByte();
}

void ToucheEngine::op_getKeyCharWalkBox() {
	TRACE_OP("op_getKeyCharWalkBox");
	KeyChar *key = keyCharAt(readKeyCharOperand());
	stackTop() = key ? key->walkNum : 0;
}

void ToucheEngine::op_startSound() {
	TRACE_OP("op_startSound");
	// Keeps one request, not a list: a second sound asked for before this one is taken replaces
	// it.
	_queuedSoundNum = readNextWord();
	_queuedSoundDelay = readNextWord();
	_queuedSoundPriority = 1;
}

void ToucheEngine::op_moveKeyCharToPos() {
	TRACE_OP("op_moveKeyCharToPos");
	const int16 keyChar = readKeyCharOperand();
	int16 point = readNextWord();
	// -1 announces a third operand, the character whose present point is the destination. That
	// word has to be read here, as the instruction is one word longer in this form.
	if (point == -1) {
		KeyChar *other = keyCharAt(readNextWord());
		if (!other)
			return;
		point = other->pointNum;
	}
	KeyChar *key = keyCharAt(keyChar);
	if (!key)
		return;
	if (point < 0 || point >= (int)_programPointsTable.size()) {
		TOUCHE_ASSERTION_WARNING("idx >= 0 && idx < _size");
		return;
	}
	sortPointsData(-1, point);
	buildWalkPointsList(keyChar);
	// An explicit walk ends any following that op_setupFollowingKeyChar set up.
	key->flags &= ~kFollowing;
	// A script waits only for its own character's walk. When it sends another character off, it
	// runs on at once.
	if (keyChar == _scriptState.currentKeyChar) {
		removeFromTalkTable(keyChar);
		key->awaitedKeyChar = keyChar;
		key->awaitedState[0] = -1;
		// Entry 1 holds the point to be reached, and -1 marks the entries that are not waited for.
		// op_setupWaitingKeyChars fills the same fields.
		key->awaitedState[1] = point;
		key->awaitedState[2] = -1;
		_scriptState.stopMode = kStopSuspend;
	}
}

void ToucheEngine::op_loadRoom() {
	TRACE_OP("op_loadRoom");
	res_loadRoom(readNextWord());
}

void ToucheEngine::op_updateRoom() {
	TRACE_OP("op_updateRoom");
	const int16 area = readNextWord();
	updateRoomAreas(area, 0);
	// In this one episode area 25 is updated as well, after area 19, once flag 2 is set.
	if (_episodeNum == kEpisodeBeggarSign && area == 19 && getFlag(2) != 0) {
		debug(0, "Workaround beggar sign disappearing bug");
		updateRoomAreas(25, 0);
	}
}

void ToucheEngine::op_startTalk() {
	TRACE_OP("op_startTalk");
	// Both operands are read before the test for kTalkNothing, so the offset stands at the next
	// opcode even when nothing is said.
	int16 keyChar = readNextWord();
	int16 num = readNextWord();
	if (num == kTalkNothing)
		return;
	if (keyChar == kCurrentKeyCharOperand) {
		// The second player character's lines follow the first one's.
		keyChar = _currentKeyCharNum;
		if (keyChar & 1)
			++num;
	}
	if (!keyCharAt(keyChar))
		return;
	// The script pauses only if queueTalk reports success; otherwise it goes straight on.
	if (queueTalk(keyChar, num, _scriptState.currentKeyChar))
		_scriptState.stopMode = kStopSuspend;
}

void ToucheEngine::op_setKeyCharBox() {
	TRACE_OP("op_setKeyCharBox");
	const int16 keyChar = readKeyCharOperand();
	const int16 point = readNextWord();
	setKeyCharBox(keyChar, point);
}

void ToucheEngine::op_initKeyCharScript() {
	TRACE_OP("op_initKeyCharScript");
	// Each operand gets its own variable because C++ does not fix the order in which call
	// arguments are evaluated, while the words have to be read in script order.
	const int16 keyChar = readNextWord();
	const int16 color = readNextWord();
	const int16 sprite = readNextWord();
	const int16 seqSlot = readNextWord();
	const int16 seqOffset = readNextWord();
	setKeyCharTextColor(keyChar, color);
	initKeyCharScript(keyChar, sprite, seqSlot, seqOffset);
	// Runs after the normal set-up of character 1 and starts character 3 as well, but only while
	// that character has no script to resume, so a running one is not reset.
	if (_episodeNum == kEpisodeRope && keyChar == 1 && getFlag(500) == 1 && getFlag(501) == 1 && _keyCharsTable[3].scriptResume == 0) {
		debug(0, "Workaround disappearing rope bug");
		initKeyCharScript(3, 3, 3, 0);
	}
}

void ToucheEngine::op_loadSprite() {
	TRACE_OP("op_loadSprite");
	// The byte code gives the slot first and the resource number second; the call takes them the
	// other way round. op_loadSequence does the same.
	const int16 index = readNextWord();
	const int16 num = readNextWord();
	res_loadSprite(num, index);
}

void ToucheEngine::op_loadSequence() {
	TRACE_OP("op_loadSequence");
	const int16 index = readNextWord();
	const int16 num = readNextWord();
	res_loadSequence(num, index);
}

void ToucheEngine::op_setKeyCharFrame() {
	TRACE_OP("op_setKeyCharFrame");
	const int16 keyChar = readKeyCharOperand();
	const int16 type = readNextWord();
	const int16 v1 = readNextWord();
	const int16 v2 = readNextWord();
	setKeyCharFrame(keyChar, type, v1, v2);
}

void ToucheEngine::op_setKeyCharDirection() {
	TRACE_OP("op_setKeyCharDirection");
	const int16 keyChar = readKeyCharOperand();
	setKeyCharDirection(keyChar, readNextWord());
}

void ToucheEngine::op_clearConversationChoices() {
	TRACE_OP("op_clearConversationChoices");
	clearConversationChoices();
}

void ToucheEngine::op_addConversationChoice() {
	TRACE_OP("op_addConversationChoice");
	addConversationChoice(readNextWord());
}

void ToucheEngine::op_removeConversationChoice() {
	TRACE_OP("op_removeConversationChoice");
	removeConversationChoice(readNextWord());
}

void ToucheEngine::op_getInventoryItem() {
	TRACE_OP("op_getInventoryItem");
	KeyChar *key = keyCharAt(readKeyCharOperand());
	// Read as unsigned so that the one test against 8 also catches negative numbers: -1 becomes
	// 65535.
	const uint16 item = readNextWord();
	if (!key || item >= 8) {
		if (key)
			TOUCHE_ASSERTION_WARNING("item < sizeof(_keyCharsTable[keyChar].inventoryItems)");
		stackTop() = 0;
		return;
	}
	stackTop() = *key->itemWord(item);
}

void ToucheEngine::op_setInventoryItem() {
	TRACE_OP("op_setInventoryItem");
	KeyChar *key = keyCharAt(readKeyCharOperand());
	const uint16 item = readNextWord();
	if (!key || item >= 8) {
		if (key)
			TOUCHE_ASSERTION_WARNING("item < sizeof(_keyCharsTable[keyChar].inventoryItems)");
		return;
	}
	// Word 4 holds the money. The amount in hand is returned before the word is overwritten, and
	// the display is refreshed afterwards, when the new amount is in place.
	if (item == 4)
		returnMoneyInHand();
	*key->itemWord(item) = stackTop();
	if (item == 4 && !_inventoryHidden)
		drawMoneyInInventory();
}

void ToucheEngine::op_startEpisode() {
	TRACE_OP("op_startEpisode");
	// Only records the request and ends the slice; no data of the present episode is replaced
	// while its script is still running. The input count is set to 1, not raised by 1.
	_newEpisodeNum = readNextWord();
	setFlagValue(kFlagEpisodeParam, readNextWord());
	_inputDisableCount = 1;
	_scriptState.stopMode = kStopRestart;
}

void ToucheEngine::op_setConversationNum() {
	TRACE_OP("op_setConversationNum");
	_pendingConversationNum = readNextWord();
}

void ToucheEngine::op_enableInput() {
	TRACE_OP("op_enableInput");
	// Despite the method's name this raises the disable count, and op_disableInput lowers it,
	// stopping at 0. The scripts depend on this pairing.
	++_inputDisableCount;
}

void ToucheEngine::op_disableInput() {
	TRACE_OP("op_disableInput");
	if (_inputDisableCount)
		--_inputDisableCount;
}

void ToucheEngine::op_faceKeyChar() {
	TRACE_OP("op_faceKeyChar");
	KeyChar *target = keyCharAt(readKeyCharOperand());
	KeyChar *key = keyCharAt(readNextWord());
	// Facing is 0 when the target lies to the right of the character and 3 otherwise, equal
	// positions included.
	if (target && key)
		key->facing = target->xPos > key->xPos ? 0 : 3;
}

void ToucheEngine::op_getKeyCharCurrentAnim() {
	TRACE_OP("op_getKeyCharCurrentAnim");
	KeyChar *key = keyCharAt(readNextWord());
	stackTop() = key ? key->anim : 0;
}

void ToucheEngine::op_getCurrentKeyChar() {
	TRACE_OP("op_getCurrentKeyChar");
	stackTop() = _currentKeyCharNum;
}

void ToucheEngine::op_isKeyCharActive() {
	TRACE_OP("op_isKeyCharActive");
	KeyChar *key = keyCharAt(readKeyCharOperand());
	stackTop() = (key && key->num != 0) ? 1 : 0;
}

void ToucheEngine::op_setPalette() {
	TRACE_OP("op_setPalette");
	const int16 r = readNextWord();
	const int16 g = readNextWord();
	const int16 b = readNextWord();
	setPaletteRange(0, 240, r, g, b);
}

void ToucheEngine::op_changeWalkPath() {
	TRACE_OP("op_changeWalkPath");
	const int16 p1 = readNextWord();
	const int16 p2 = readNextWord();
	changeWalkPath(p1, p2, readNextWord());
}

void ToucheEngine::op_lockWalkPath() {
	TRACE_OP("op_lockWalkPath");
	const int16 p1 = readNextWord();
	lockWalkPath(p1, readNextWord());
}

void ToucheEngine::op_initializeKeyChar() {
	TRACE_OP("op_initializeKeyChar");
	const int16 keyChar = readKeyCharOperand();
	if (keyCharAt(keyChar))
		initKeyChars(keyChar);
}

void ToucheEngine::op_setupWaitingKeyChars() {
	TRACE_OP("op_setupWaitingKeyChars");
	const int16 keyChar = readKeyCharOperand();
	const int16 index = readNextWord();
	const int16 value = readNextWord();
	// Suspending is assumed first and withdrawn below where the wait could not end.
	_scriptState.stopMode = kStopSuspend;
	// An index of -1 waits on a pair of characters kept in the engine's own fields. The indexes 0
	// to 2 wait for one state of one character, recorded in the script's own character.
	if (index == -1) {
		_waitingKeyCharA = keyChar;
		_waitingKeyCharB = value;
		_waitingScriptKeyChar = _scriptState.currentKeyChar;
		// A wait that nothing can end would hold the script for ever: it
		// goes on.
		if (!keyCharAt(keyChar) || !keyCharAt(value)) {
			_waitingKeyCharA = -1;
			_scriptState.stopMode = kStopKeepRunning;
		}
		return;
	}
	// A wait that cannot be met would hold the script for ever: it goes on.
	const bool stateKnown = index >= 0 && index < 3;
	if (!stateKnown)
		TOUCHE_ASSERTION_WARNING("val1 >= 0 && val1 < 3");
	KeyChar *self = keyCharAt(_scriptState.currentKeyChar);
	if (!stateKnown || !self || !keyCharAt(keyChar)) {
		_scriptState.stopMode = kStopKeepRunning;
		return;
	}
	self->awaitedKeyChar = keyChar;
	// All three entries are cleared first, so a condition left from an earlier wait is not tested
	// along with the new one.
	self->awaitedState[0] = self->awaitedState[1] = self->awaitedState[2] = -1;
	self->awaitedState[index] = value;
}

void ToucheEngine::op_updateRoomAreas() {
	TRACE_OP("op_updateRoomAreas");
	updateRoomAreas(readNextWord(), 1);
}

void ToucheEngine::op_unlockWalkPath() {
	TRACE_OP("op_unlockWalkPath");
	const int16 p1 = readNextWord();
	unlockWalkPath(p1, readNextWord());
}

void ToucheEngine::op_addItemToInventoryAndRedraw() {
	TRACE_OP("op_addItemToInventoryAndRedraw");
	const int16 keyChar = readKeyCharOperand();
	int16 item = stackTop();
	// In this one case the script's item 7 is replaced by item 72, the object that was used. The
	// value on the stack remains 7.
	if (_episodeNum == kEpisodeWaxyKnife && keyChar == 1 && item == 7 && getFlag(kFlagUsedObject) == 72) {
		debug(0, "Workaround waxy knife not re-appearing in the inventory");
		item = 72;
	}
	addItemToInventory(keyChar, item);
	if (keyChar == _currentKeyCharNum && !_inventoryHidden)
		drawInventory(keyChar, true);
}

void ToucheEngine::op_giveItemTo() {
	TRACE_OP("op_giveItemTo");
	_giveItemCounter = 1;
	_giveItemTarget = readNextWord();
	// Remembers whose script asked, since that script is now suspended and currentKeyChar changes
	// as other scripts run.
	_giveItemKeyCharNum = _scriptState.currentKeyChar;
	_scriptState.stopMode = kStopSuspend;
}

void ToucheEngine::op_setHitBoxText() {
	TRACE_OP("op_setHitBoxText");
	const int16 num = readNextWord();
	// Bit 0x4000 marks a character instead of a hit box, with its number in the low byte: 0x4003
	// means character 3.
	if (num & 0x4000) {
		KeyChar *key = keyCharAt(num & 0xFF);
		if (key)
			key->hoverTextNum = 1;
		return;
	}
	for (uint i = 0; i < _programHitBoxesTable.size(); ++i) {
		if (_programHitBoxesTable[i].item == num) {
			_programHitBoxesTable[i].labelNum = _programHitBoxesTable[i].defaultLabelNum;
			return;
		}
	}
}

void ToucheEngine::op_fadePalette() {
	TRACE_OP("op_fadePalette");
	if (readNextWord() != 0)
		fadePalette(0, 240, 255, -2, 128);
	else
		fadePalette(0, 240, 0, 2, 128);
}

void ToucheEngine::op_getInventoryItemFlags() {
	TRACE_OP("op_getInventoryItemFlags");
	const int16 item = readNextWord();
	if (item < 0 || item >= NUM_INVENTORY_ITEMS) {
		warning("Item %d does not exist", item);
		stackTop() = 0;
		return;
	}
	const int16 state = _itemStateTable[item];
	// Bit 0x10 decides which part is returned: 0x13 gives its low four bits, 3, while 0x25 has the
	// bit clear and gives 0x20.
	stackTop() = (state & 0x10) ? (state & 0xF) : (state & ~0xF);
}

void ToucheEngine::op_drawInventory() {
	TRACE_OP("op_drawInventory");
	drawInventory(readNextWord(), true);
}

void ToucheEngine::op_stopKeyCharScript() {
	TRACE_OP("op_stopKeyCharScript");
	KeyChar *key = keyCharAt(readKeyCharOperand());
	if (key)
		key->flags |= kScriptStopped;
}

void ToucheEngine::op_restartKeyCharScript() {
	TRACE_OP("op_restartKeyCharScript");
	KeyChar *key = keyCharAt(readKeyCharOperand());
	if (!key)
		return;
	key->scriptTop = kKeyCharStackSize - 1;
	key->scriptResume = key->scriptStart;
	key->flags &= ~(kScriptStopped | kScriptPaused);
}

void ToucheEngine::op_getKeyCharCurrentWalkBox() {
	TRACE_OP("op_getKeyCharCurrentWalkBox");
	KeyChar *key = keyCharAt(readKeyCharOperand());
	stackTop() = key ? key->walkBox : 0;
}

void ToucheEngine::op_getKeyCharPointsDataNum() {
	TRACE_OP("op_getKeyCharPointsDataNum");
	KeyChar *key = keyCharAt(readKeyCharOperand());
	stackTop() = key ? key->pointNum : 0;
}

void ToucheEngine::op_setupFollowingKeyChar() {
	TRACE_OP("op_setupFollowingKeyChar");
	// The leader comes first in the byte code, then the follower. Nothing changes unless both
	// exist.
	const int16 leader = readNextWord();
	KeyChar *key = keyCharAt(readNextWord());
	if (!key || !keyCharAt(leader))
		return;
	key->followedKeyChar = leader;
	key->followedPoint = -1;
	key->flags |= kFollowing;
}

void ToucheEngine::op_startAnimation() {
	TRACE_OP("op_startAnimation");
	const int16 keyChar = readNextWord();
	const int16 point = readNextWord();
	launchFlyingIcon(stackTop(), point, keyChar, 3);
}

void ToucheEngine::op_setKeyCharTextColor() {
	TRACE_OP("op_setKeyCharTextColor");
	const int16 keyChar = readNextWord();
	setKeyCharTextColor(keyChar, (uint16)readNextWord());
}

void ToucheEngine::op_startMusic() {
	TRACE_OP("op_startMusic");
	_requestedMusicNum = readNextWord();
}

void ToucheEngine::op_sleep() {
	TRACE_OP("op_sleep");
	const int16 cycles = readNextWord();
	// A cycle is two waits of 27 ms, so 20 cycles take about 1080 ms plus the screen updates. The
	// operand is already read at this point, which keeps the script in step when fast mode skips
	// the sleep.
	if (_fastCycleMode || cycles <= 0)
		return;
	// Nothing the player does is acted on while the script sleeps; it waits
	// for the main loop's next poll. A sleep may last up to half an hour, so
	// the window's close request still ends it at once.
	for (int i = 0; i < cycles * 2 && _flagsTable[kFlagQuit] == 0; ++i) {
		_system->delayMillis(27);
		_system->updateScreen();
		holdInputEvents();
	}
}

void ToucheEngine::op_setKeyCharDelay() {
	TRACE_OP("op_setKeyCharDelay");
	const int16 delay = readNextWord();
	KeyChar *self = keyCharAt(_scriptState.currentKeyChar);
	if (self)
		self->scriptDelay = delay;
	// Unlike op_sleep this holds up just the one script: the delay is stored in its character and
	// the slice ends.
	_scriptState.stopMode = kStopSuspend;
}

void ToucheEngine::op_lockHitBox() {
	TRACE_OP("op_lockHitBox");
	setHitBoxLock(readNextWord(), true);
}

void ToucheEngine::op_removeItemFromInventory() {
	TRACE_OP("op_removeItemFromInventory");
	const int16 keyChar = readKeyCharOperand();
	removeItemFromInventory(keyChar, stackTop());
	if (keyChar == _currentKeyCharNum && !_inventoryHidden)
		drawInventory(keyChar, true);
}

void ToucheEngine::op_unlockHitBox() {
	TRACE_OP("op_unlockHitBox");
	setHitBoxLock(readNextWord(), false);
}

void ToucheEngine::op_addRoomArea() {
	TRACE_OP("op_addRoomArea");
	const int16 num = readNextWord();
	addRoomArea(num, readNextWord());
}

void ToucheEngine::op_setKeyCharFlags() {
	TRACE_OP("op_setKeyCharFlags");
	KeyChar *key = keyCharAt(readNextWord());
	const uint16 bits = readNextWord();
	// Scripts can reach only the high byte of the flags: 0x1234 sets 0x1200. The low byte is left
	// as it is, here and in op_unsetKeyCharFlags.
	if (key)
		key->flags |= bits & 0xFF00;
}

void ToucheEngine::op_unsetKeyCharFlags() {
	TRACE_OP("op_unsetKeyCharFlags");
	KeyChar *key = keyCharAt(readNextWord());
	const uint16 bits = readNextWord();
	if (key)
		key->flags &= ~(bits & 0xFF00);
}

void ToucheEngine::op_drawSpriteOnBackdrop() {
	TRACE_OP("op_drawSpriteOnBackdrop");
	const int16 num = readNextWord();
	const int16 x = readNextWord();
	const int16 y = readNextWord();
	drawSpriteOnBackdrop(num, x, y);
}

void ToucheEngine::op_loadSpeechSegment() {
	TRACE_OP("op_loadSpeechSegment");
	res_loadSpeechSegment(readNextWord());
}

void ToucheEngine::op_startPaletteFadeIn() {
	TRACE_OP("op_startPaletteFadeIn");
	// Only fills in the flags that describe the fade and returns; the script is not suspended. The
	// level starts at 0 and the step is taken as the script gives it.
	setFlagValue(kFlagFadeStep, readNextWord());
	setFlagValue(kFlagFadeLevel, 0);
	setFlagValue(kFlagFadeFirst, 0);
	setFlagValue(kFlagFadeCount, 255);
	setFlagValue(kFlagFadeUpperLimit, 255);
	setFlagValue(kFlagFadeLowerLimit, 0);
	setFlagValue(kFlagFlicker, 0);
}

void ToucheEngine::op_startPaletteFadeOut() {
	TRACE_OP("op_startPaletteFadeOut");
	// The mirror of the fade in: the level starts at 255 and the script's step is negated, so an
	// operand of 5 is stored as -5.
	setFlagValue(kFlagFadeStep, -readNextWord());
	setFlagValue(kFlagFadeLevel, 255);
	setFlagValue(kFlagFadeFirst, 0);
	setFlagValue(kFlagFadeCount, 255);
	setFlagValue(kFlagFadeUpperLimit, 255);
	setFlagValue(kFlagFadeLowerLimit, 0);
	setFlagValue(kFlagFlicker, 0);
}

void ToucheEngine::op_setRoomAreaState() {
	TRACE_OP("op_setRoomAreaState");
	const int16 id = readNextWord();
	setRoomAreaState(id, readNextWord());
}

} // End of namespace Touche
