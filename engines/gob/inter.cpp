/*
 * Runs a script's blocks and keeps its variables. callSub walks from block to block through the
 * shared script pointer and hands function blocks to runFuncBlock, which decodes each opcode for
 * the version's executeFuncOpcode. A null script pointer is the signal that a run of blocks is
 * over, while _endOfScript and _breakActive unwind nested ones. The variable accessors check
 * offsets against the variable block and store low byte first; the tagged writers also record each
 * value's width in a parallel block. The fixed variables bring time, mouse and key to the script
 * through these same writers.
 */
#include "engines/gob/inter.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/detection.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"

#include <string.h>
#include <time.h>

namespace Gob {

namespace {

// Places in the EGA release's scripts where the game waits five seconds,
// so that the player can read what the slow EGA boards drew.
const struct {
	// The name is compared over 10 characters, the full length of each name here; both offsets
	// count from the start of the script data. blockStart is where the block's first command lies,
	// behind the 4-byte header, and command is where the opcode about to run lies.
	const char *totName;
	uint32 blockStart;
	uint32 command;
} kEgaPauses[] = {
	{ "avt005.tot", 0x18B4, 0x1A7F },
	{ "avt006.tot", 0x1299, 0x139A },
	{ "avt012.tot", 0x11C0, 0x12C9 },
	{ "avt016.tot", 0x09F2, 0x0AF3 },
	{ "avt019.tot", 0x0B92, 0x0C93 },
	{ "avt022.tot", 0x17D9, 0x18DA }
};

const uint16 kEgaPauseMillis = 5000;

// Keys as the scripts' key variable holds them.
const struct {
	// The table is searched before the low byte is used, and the order matters: backspace, 0x0E08,
	// would otherwise be stored as 8, which is the value for left.
	int16 key;
	int16 stored;
} kScriptKeys[] = {
	{ 0x4800, 11 }, // up
	{ 0x5000, 10 }, // down
	{ 0x4D00, 9 },  // right
	{ 0x4B00, 8 },  // left
	{ 0x011B, 27 }, // escape
	{ 0x0E08, 25 }, // backspace
	{ 0x5300, 26 }  // delete
};

// Variable numbers, not byte offsets: writeVariable multiplies by 4, so kVarMouseX lies at byte 8.
enum FixedVariable {
	kVarKey = 0,
	kVarSoundPlaying = 1,
	kVarMouseX = 2,
	kVarMouseY = 3,
	kVarMouseButtons = 4,
	kVarYear = 5,
	kVarMonth = 6,
	kVarZero = 7,
	kVarDay = 8,
	kVarHour = 9,
	kVarMinute = 10,
	kVarSecond = 11,
	kVarScriptTime = 12
};

} // End of anonymous namespace

Inter::Inter(GobEngine *vm)
	: _endOfScript(0), _breakTargetLevel(0), _loopDepth(0), _soundEndTime(0), _soundFadeLength(0),
	  _breakActive(false), _varStackPos(0), _skipKeyThrottle(false), _passesPerPoll(kPassesPerPoll), _vm(vm),
	  _ownBreakTargetLevel(-1), _ownLoopDepth(0), _blockNesting(0), _passesSincePoll(0) {
	memset(_palRotateLow, 0, sizeof(_palRotateLow));
	memset(_palRotateHigh, 0, sizeof(_palRotateHigh));
	memset(_palRotateDir, 0, sizeof(_palRotateDir));
	memset(_varStackValues, 0, sizeof(_varStackValues));
	memset(_varStackSizes, 0, sizeof(_varStackSizes));
	// The counters are reached through pointers so that the play loop can put its own in place;
	// until then these members give initControlVars something to write to.
	_breakTargetLevel = &_ownBreakTargetLevel;
	_loopDepth = &_ownLoopDepth;
}

// Resets whichever counters the pointers name at the moment. Only full == 1 also stops the palette
// rotations and forgets the sound's end time; other values leave both running.
void Inter::initControlVars(byte full) {
	*_loopDepth = 0;
	*_breakTargetLevel = -1;
	if (_vm->_scenery->_captureCounterPtr)
		*_vm->_scenery->_captureCounterPtr = 0;
	_breakActive = false;
	_endOfScript = 0;
	if (full == 1) {
		memset(_palRotateDir, 0, sizeof(_palRotateDir));
		_soundEndTime = 0;
	}
}

// The end is exclusive: a pointer just behind the last byte is already outside, so a true result
// allows one byte to be read and no more.
bool Inter::scriptInData() const {
	const Game *game = _vm->_game;
	const byte *ptr = _vm->_global->_scriptPtr;
	return ptr && game->_totData && ptr >= game->_totData && ptr < game->_totData + game->_totSize;
}

int16 Inter::readInt16() {
	if (!scriptInData() || _vm->_global->_scriptPtr + 2 > _vm->_game->_totData + _vm->_game->_totSize) {
		// A word cut off by the end of the script moves the pointer to the end, so that later
		// reads yield 0 too instead of picking up the odd byte left over.
		if (_vm->_game->_totData)
			_vm->_global->_scriptPtr = _vm->_game->_totData + _vm->_game->_totSize;
		return 0;
	}
	const byte *p = _vm->_global->_scriptPtr;
	_vm->_global->_scriptPtr += 2;
	// Low byte first, then taken as signed: the bytes FE FF give -2.
	return (int16)(p[0] | (p[1] << 8));
}

byte Inter::fetchScriptByte() {
	if (!scriptInData())
		return 0;
	return *_vm->_global->_scriptPtr++;
}

byte Inter::peekScriptByte() const {
	return scriptInData() ? *_vm->_global->_scriptPtr : 0;
}

const byte *Inter::blockEnd(const byte *ptr) const {
	const Game &game = *_vm->_game;
	const byte *end = game._totData + game._totSize;
	if (!ptr || ptr < game._totData || end - ptr < 4)
		return end;
	const uint32 size = ptr[2] | (ptr[3] << 8);
	// The size word counts from byte 2 of the block, itself included: a size of 10 ends the block
	// 12 bytes behind ptr. Comparing with the room left, at least 2 here, avoids forming a pointer
	// beyond the script.
	return (uint32)(end - ptr) - 2 < size ? end : ptr + size + 2;
}

// Evaluates the expression at the script pointer and returns its kind. A string or a false result
// gives 0 and a true one 1; for other kinds pRes keeps its old value, so callers should set it
// beforehand or look at the kind.
byte Inter::evalExpr(int16 *pRes) {
	byte type = 0;
	_vm->_parse->printExpr(Parse::kTokEnd);
	_vm->_parse->parseExpr(Parse::kTokEnd, &type);
	if (!pRes)
		return type;
	switch (type) {
	case Parse::kKindInteger:
		*pRes = (int16)_vm->_global->_resultValue;
		break;
	case Parse::kKindString:
	case Parse::kKindFalse:
		*pRes = 0;
		break;
	case Parse::kKindTrue:
		*pRes = 1;
		break;
	default:
		break;
	}
	return type;
}

bool Inter::evalBoolResult() {
	byte type = 0;
	_vm->_parse->printExpr(Parse::kTokEnd);
	_vm->_parse->parseExpr(Parse::kTokEnd, &type);
	// The integer is tested as the parser left it, without evalExpr's cast to 16 bits.
	return type == Parse::kKindTrue || (type == Parse::kKindInteger && _vm->_global->_resultValue != 0);
}

void Inter::waitAtEgaPause(uint32 blockStart) {
	if ((_vm->_features & (kFeatures_v1 | kFeaturesEGA)) != (kFeatures_v1 | kFeaturesEGA))
		return;
	// Holds only while the pointer still stands on the opcode, so runFuncBlock must call this
	// before fetching it.
	const uint32 command = (uint32)(_vm->_global->_scriptPtr - _vm->_game->_totData);
	for (size_t i = 0; i < ARRAYSIZE(kEgaPauses); i++)
		if (!strncmp(_vm->_game->_totName, kEgaPauses[i].totName, 10) && kEgaPauses[i].blockStart == blockStart &&
		    kEgaPauses[i].command == command)
			_vm->_util->longDelay(kEgaPauseMillis);
}

// Runs the block at the script pointer until its count is reached or something unwinds it. The
// pointer is null afterwards, except when an opcode handler returns true: then it stays where the
// handler left it and callSub goes on from there.
void Inter::runFuncBlock(int16 blockKind) {
	Global &global = *_vm->_global;
	if (!global._scriptPtr)
		return;
	_breakActive = false;
	if (!scriptInData() || _vm->_game->_totData + _vm->_game->_totSize - global._scriptPtr < 4) {
		global._scriptPtr = 0;
		return;
	}
	global._scriptPtr++;
	FuncOpParams params;
	params.commandCount = *global._scriptPtr++;
	// Skips the block's size word; the command count alone decides where the block ends.
	global._scriptPtr += 2;
	// The count is compared after a command has run, so an empty block must leave here:
	// executedCount would first equal 0 again after 256 commands.
	if (params.commandCount == 0) {
		global._scriptPtr = 0;
		return;
	}
	if (_blockNesting >= kMaxBlockNesting) {
		warning("Inter::runFuncBlock(): blocks nested %d deep, the script ends", _blockNesting);
		// Enclosing blocks test this flag before their next command, so the whole nest unwinds
		// rather than only this block.
		_endOfScript = 1;
		global._scriptPtr = 0;
		return;
	}
	_blockNesting++;
	const uint32 blockStart = (uint32)(global._scriptPtr - _vm->_game->_totData);
	params.executedCount = 0;
	params.blockKind = blockKind;

	for (;;) {
		if (_endOfScript)
			break;
		// A block running off the end of its script stops there.
		if (!scriptInData())
			break;
		waitAtEgaPause(blockStart);
		const byte opcode = *global._scriptPtr++;
		const byte row = opcode >> 4;
		// High nibbles 12 to 15 select tables 4 to 1, with the low nibble as the entry: 0xF3 gives
		// i = 1, j = 3 and 0xC5 gives i = 4, j = 5. Below 0xC0 the table is 0 and the high nibble
		// is the entry, so 0x35 gives i = 0, j = 3.
		const byte i = row >= 12 ? 16 - row : 0;
		const byte j = row >= 12 ? opcode & 0x0F : row;
		params.executedCount++;
		// params goes by reference, so a handler can change the counts that decide when this loop
		// ends.
		if (executeFuncOpcode(i, j, params)) {
			_blockNesting--;
			return;
		}
		if (_vm->_quitRequested)
			break;
		if (_breakActive) {
			// A break with target level -1 is spent at the nearest subroutine block. With another
			// level, or in another kind of block, the flag stays set for the callers to see.
			if (params.blockKind == kBlockSubroutine && *_breakTargetLevel == -1)
				_breakActive = false;
			break;
		}
		if (params.executedCount == params.commandCount)
			break;
	}
	_blockNesting--;
	global._scriptPtr = 0;
}

void Inter::collisionsBlock() {
	_vm->_game->collisionsBlock();
}

void Inter::callSub(int16 blockKind) {
	Global &global = *_vm->_global;
	while (!_vm->_quitRequested) {
		keepResponsive();
		if (!global._scriptPtr)
			break;
		// The very start of the script data is no block but the mark for the script's end.
		if (global._scriptPtr == _vm->_game->_totData) {
			_endOfScript = 1;
			return;
		}
		if (!scriptInData()) {
			global._scriptPtr = 0;
			break;
		}
		const byte block = *global._scriptPtr;
		if (block == kBlockFunction)
			runFuncBlock(blockKind);
		else if (block == kBlockCollisions)
			collisionsBlock();
		else
			error("Unknown block type %d in Inter::callSub()", block);
	}
	if (global._scriptPtr && global._scriptPtr == _vm->_game->_totData)
		_endOfScript = 1;
}

void Inter::keepResponsive() {
	// With the default of 256, the 256th call polls and the count starts again; a limit of 0 or 1
	// polls on every call.
	if (++_passesSincePoll < _passesPerPoll)
		return;
	_passesSincePoll = 0;
	_vm->_util->processInput();
}

void Inter::renewTimeInVars() {
	const time_t now = time(0);
	const struct tm *t = localtime(&now);
	if (!t)
		return;
	// The C library counts years from 1900 and months from 0, so 95 and 0 become 1995 and 1.
	writeVariable(kVarYear, 1900 + t->tm_year);
	writeVariable(kVarMonth, t->tm_mon + 1);
	writeVariable(kVarZero, 0);
	writeVariable(kVarDay, t->tm_mday);
	writeVariable(kVarHour, t->tm_hour);
	writeVariable(kVarMinute, t->tm_min);
	writeVariable(kVarSecond, t->tm_sec);
}

void Inter::storeMouse() {
	// The scripts see the mouse in their own coordinates.
	int16 x = _vm->_global->_interMouseX, y = _vm->_global->_interMouseY;
	// Works on the local copies, so the global mouse position stays unscaled.
	_vm->_draw->scaleCoords(1, &x, &y);
	writeVariable(kVarMouseX, (uint32)(int32)x);
	writeVariable(kVarMouseY, (uint32)(int32)y);
	writeVariable(kVarMouseButtons, (uint32)(int32)_vm->_game->_buttonState);
}

int16 Inter::keyForScript(int16 key) {
	for (size_t i = 0; i < ARRAYSIZE(kScriptKeys); i++)
		if (kScriptKeys[i].key == key)
			return kScriptKeys[i].stored;
	// An ordinary key is reduced to its character, 0x1E61 to 0x61; a key without one, such as
	// 0x3B00, keeps its full code.
	if (key & 0xFF)
		return key & 0xFF;
	return key;
}

void Inter::storeKey(int16 key) {
	writeVariable(kVarScriptTime, _vm->_util->getTime() - _vm->_game->_startTime);
	storeMouse();
	writeVariable(kVarSoundPlaying, _vm->_snd->_sampleActive);
	const int16 stored = keyForScript(key);
	writeVariable(kVarKey, (uint32)(int32)stored);
	// Without a key, variable 0 still becomes 0, but the key buffer is left alone.
	if (stored != 0)
		_vm->_util->clearKeyBuf();
}

// The whole width must fit: in a block of 400 bytes, 4 bytes fit at 396 but not at 397. The tag
// block is required too, as it is indexed by the same offsets.
bool Inter::variableFits(int32 offset, uint32 width) const {
	const Global &g = *_vm->_global;
	return g._variables && g._variableSizes && offset >= 0 && (uint32)offset + width <= g._variablesSize;
}

// Drops the tags that a write at offset makes untrue: the longs tagged in its group of four bytes,
// and a word that begins one byte before it. For a write at 5, a word tagged at 4 becomes bytes,
// while one at 6 keeps its tag.
void Inter::clearSizeTags(int32 offset) {
	byte *tags = _vm->_global->_variableSizes;
	const int32 group = offset & ~3;
	for (int i = 0; i < 4; i++) {
		if ((uint32)(group + i) >= _vm->_global->_variablesSize)
			break;
		byte &tag = tags[group + i];
		if (tag == kSizeLong || (tag == kSizeWord && (offset & 3) == i + 1))
			tag = kSizeByte;
	}
}

void Inter::writeVar32(int32 offset, uint32 value) {
	if (!variableFits(offset, 4)) {
		warning("Inter: a 32-bit write at %d lies outside the variables", offset);
		return;
	}
	// Must come before the new tags are set, since it would clear the long tag written below.
	clearSizeTags(offset);
	byte *p = _vm->_global->_variables + offset;
	p[0] = value & 0xFF;
	p[1] = (value >> 8) & 0xFF;
	p[2] = (value >> 16) & 0xFF;
	p[3] = value >> 24;
	byte *tags = _vm->_global->_variableSizes + offset;
	tags[0] = kSizeLong;
	tags[1] = tags[2] = tags[3] = kSizeByte;
}

void Inter::writeVar32Untagged(int32 offset, uint32 value) {
	if (!variableFits(offset, 4))
		return;
	byte *p = _vm->_global->_variables + offset;
	p[0] = value & 0xFF;
	p[1] = (value >> 8) & 0xFF;
	p[2] = (value >> 16) & 0xFF;
	p[3] = value >> 24;
}

void Inter::writeVar16(int32 offset, uint16 value) {
	if (!variableFits(offset, 2)) {
		warning("Inter: a 16-bit write at %d lies outside the variables", offset);
		return;
	}
	clearSizeTags(offset);
	_vm->_global->_variables[offset] = value & 0xFF;
	_vm->_global->_variables[offset + 1] = value >> 8;
	_vm->_global->_variableSizes[offset] = kSizeWord;
	_vm->_global->_variableSizes[offset + 1] = kSizeByte;
}

void Inter::writeVar8(int32 offset, byte value) {
	if (!variableFits(offset, 1)) {
		warning("Inter: an 8-bit write at %d lies outside the variables", offset);
		return;
	}
	clearSizeTags(offset);
	_vm->_global->_variables[offset] = value;
	_vm->_global->_variableSizes[offset] = kSizeByte;
}

void Inter::writeVarString(int32 offset, const char *str) {
	if (!variableFits(offset, 1)) {
		warning("Inter: a string write at %d lies outside the variables", offset);
		return;
	}
	// A string longer than the block is cut, still terminated.
	const uint32 room = _vm->_global->_variablesSize - offset;
	// The check above leaves room for at least 1 byte, so room - 1 cannot wrap. With 5 bytes left,
	// "goblin" is stored as "gobl" and its terminator.
	const uint32 length = MIN<uint32>((uint32)strlen(str), room - 1);
	clearSizeTags(offset);
	memcpy(_vm->_global->_variables + offset, str, length);
	_vm->_global->_variables[offset + length] = 0;
	memset(_vm->_global->_variableSizes + offset, kSizeByte, length);
}

// Stops at the terminator, the end of the variables or size - 1 characters. size must be at least
// 1, because the terminator is written even when no character is.
void Inter::readVarString(int32 offset, char *out, uint32 size) const {
	uint32 i = 0;
	for (; i + 1 < size; i++) {
		if (!variableFits(offset + (int32)i, 1))
			break;
		const byte c = readVar8(offset + (int32)i);
		if (!c)
			break;
		out[i] = (char)c;
	}
	out[i] = 0;
}

void Inter::writeVarStringUntagged(int32 offset, const char *str) {
	for (uint32 i = 0;; i++) {
		if (!variableFits(offset + (int32)i, 1))
			return;
		// The byte is copied before it is tested, so the terminator is stored as well.
		_vm->_global->_variables[offset + i] = (byte)str[i];
		if (!str[i])
			return;
	}
}

uint32 Inter::readVar32(int32 offset) const {
	if (!variableFits(offset, 4))
		return 0;
	const byte *p = _vm->_global->_variables + offset;
	// The top byte is widened to unsigned first, as shifting it by 24 as an int could reach the
	// sign bit.
	return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32)p[3] << 24);
}

uint16 Inter::readVar16(int32 offset) const {
	if (!variableFits(offset, 2))
		return 0;
	const byte *p = _vm->_global->_variables + offset;
	return p[0] | (p[1] << 8);
}

byte Inter::readVar8(int32 offset) const {
	if (!variableFits(offset, 1))
		return 0;
	return _vm->_global->_variables[offset];
}

} // End of namespace Gob
