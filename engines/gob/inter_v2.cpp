/*
 * Implements the version-2 script opcodes: static tables pair opcode numbers with handlers, many
 * of them taken over from Inter_v1, and the constructor points the interpreter at them. A handler
 * pulls its arguments from the script in a fixed order, works on the engine's subsystems and
 * reports back through script variables. Since the arguments lie inline in the script, they should
 * be read before a handler gives up on a bad value, or the next opcode would start in the wrong
 * place. Variables carry a parallel array of size tags, which has to be cleared or copied along
 * with their bytes.
 */
#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/imd.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/mult.h"
#include "engines/gob/music.h"
#include "engines/gob/parse.h"
#include "engines/gob/saveload.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace Gob {

namespace {

typedef Inter_v1 I;
typedef Inter_v2 I2;

struct DrawRow {
	int number;
	Inter_v1::OpcodeDrawProc proc;
	const char *desc;
};

struct FuncRow {
	int i, j;
	Inter_v1::OpcodeFuncProc proc;
	const char *desc;
};

// A pointer to an Inter_v2 member does not convert to an Inter_v1 member pointer by itself, hence
// the static_cast. Calling through the result is valid as long as the object really is an
// Inter_v2. #f keeps the handler's name for the description.
#define V2_DRAW(n, f) { n, static_cast<Inter_v1::OpcodeDrawProc>(&I2::f), #f }
#define V2_FUNC(i, j, f) { i, j, static_cast<Inter_v1::OpcodeFuncProc>(&I2::f), #f }
#define V1_DRAW(n, f) { n, &I::f, #f }
#define V1_FUNC(i, j, f) { i, j, &I::f, #f }

// The numbers are indices into the draw table, not positions in this list. Numbers without a row,
// such as 0x03, keep a null handler.
const DrawRow kDrawRows[] = {
	V1_DRAW(0x00, o1_loadMult),
	V2_DRAW(0x01, o2_playMult),
	V1_DRAW(0x02, o1_freeMultKeys),
	V1_DRAW(0x07, o1_initCursor),
	V1_DRAW(0x08, o1_initCursorAnim),
	V1_DRAW(0x09, o1_clearCursorAnim),
	V2_DRAW(0x0A, o2_setRenderFlags),
	V1_DRAW(0x10, o1_loadAnim),
	V1_DRAW(0x11, o1_freeAnim),
	V1_DRAW(0x12, o1_updateAnim),
	V2_DRAW(0x13, o2_multSub),
	V2_DRAW(0x14, o2_initMult),
	V1_DRAW(0x15, o1_freeMult),
	V1_DRAW(0x16, o1_animate),
	V2_DRAW(0x17, o2_loadMultObject),
	V1_DRAW(0x18, o1_getAnimLayerInfo),
	V1_DRAW(0x19, o1_getObjAnimSize),
	V1_DRAW(0x1A, o1_loadStatic),
	V1_DRAW(0x1B, o1_freeStatic),
	V2_DRAW(0x1C, o2_renderStatic),
	V2_DRAW(0x1D, o2_loadCurLayer),
	V2_DRAW(0x20, o2_playCDTrack),
	V2_DRAW(0x21, o2_waitCDTrackEnd),
	V2_DRAW(0x22, o2_stopCD),
	V2_DRAW(0x23, o2_readLIC),
	V2_DRAW(0x24, o2_freeLIC),
	V2_DRAW(0x25, o2_getCDTrackPos),
	V2_DRAW(0x30, o2_loadFontToSprite),
	V1_DRAW(0x31, o1_freeFontToSprite),
	V2_DRAW(0x40, o2_totSub),
	V2_DRAW(0x41, o2_switchTotSub),
	V2_DRAW(0x42, o2_copyVars),
	V2_DRAW(0x43, o2_pasteVars),
	V2_DRAW(0x50, o2_loadMapObjects),
	V2_DRAW(0x51, o2_freeGoblins),
	V2_DRAW(0x52, o2_moveGoblin),
	V2_DRAW(0x53, o2_writeGoblinPos),
	V2_DRAW(0x54, o2_stopGoblin),
	V2_DRAW(0x55, o2_setGoblinState),
	V2_DRAW(0x56, o2_placeGoblin),
	V2_DRAW(0x80, o2_initScreen),
	V2_DRAW(0x81, o2_scroll),
	V2_DRAW(0x82, o2_setScrollOffset),
	V2_DRAW(0x83, o2_playImd),
	V2_DRAW(0x84, o2_getImdInfo),
	V2_DRAW(0x85, o2_openItk),
	V2_DRAW(0x86, o2_closeItk),
	V2_DRAW(0x87, o2_setImdFrontSurf),
	V2_DRAW(0x88, o2_resetImdFrontSurf),
};

// Two numbers select a handler: the row (3, 9) lands at 3 * kFuncOpcodesPerRow + 9 in the flat
// table. j therefore has to stay below kFuncOpcodesPerRow, or the entry would fall into the next
// row.
const FuncRow kFuncRows[] = {
	V1_FUNC(0, 0, o1_callSub),
	V1_FUNC(0, 1, o1_callSub),
	V1_FUNC(0, 2, o1_printTotText),
	V1_FUNC(0, 3, o1_loadCursor),
	V1_FUNC(0, 5, o1_switch),
	V1_FUNC(0, 6, o1_repeatUntil),
	V1_FUNC(0, 7, o1_whileDo),
	V1_FUNC(0, 8, o1_if),
	V2_FUNC(0, 9, o2_evaluateStore),
	V1_FUNC(0, 10, o1_loadSpriteToPos),
	V2_FUNC(1, 1, o2_printText),
	V1_FUNC(1, 2, o1_loadTot),
	V1_FUNC(1, 3, o1_palLoad),
	V1_FUNC(1, 4, o1_keyFunc),
	V1_FUNC(1, 5, o1_capturePush),
	V1_FUNC(1, 6, o1_capturePop),
	V2_FUNC(1, 7, o2_animPalInit),
	V1_FUNC(1, 14, o1_drawOperations),
	V1_FUNC(1, 15, o1_setcmdCount),
	V1_FUNC(2, 0, o1_return),
	V1_FUNC(2, 1, o1_renewTimeInVars),
	V1_FUNC(2, 2, o1_speakerOn),
	V1_FUNC(2, 3, o1_speakerOff),
	V1_FUNC(2, 4, o1_putPixel),
	V2_FUNC(2, 5, o2_goblinFunc),
	V2_FUNC(2, 6, o2_createSprite),
	V1_FUNC(2, 7, o1_freeSprite),
	V1_FUNC(3, 0, o1_returnTo),
	V1_FUNC(3, 1, o1_loadSpriteContent),
	V1_FUNC(3, 2, o1_copySprite),
	V1_FUNC(3, 3, o1_fillRect),
	V1_FUNC(3, 4, o1_drawLine),
	V1_FUNC(3, 5, o1_strToLong),
	V1_FUNC(3, 6, o1_invalidate),
	V1_FUNC(3, 7, o1_setBackDelta),
	V1_FUNC(3, 8, o1_playSound),
	V2_FUNC(3, 9, o2_stopSound),
	V2_FUNC(3, 10, o2_loadSound),
	V1_FUNC(3, 11, o1_freeSoundSlot),
	V1_FUNC(3, 12, o1_waitEndPlay),
	V1_FUNC(3, 13, o1_playComposition),
	V2_FUNC(3, 14, o2_getFreeMem),
	V2_FUNC(3, 15, o2_checkData),
	V1_FUNC(4, 1, o1_prepareStr),
	V1_FUNC(4, 2, o1_insertStr),
	V1_FUNC(4, 3, o1_cutStr),
	V1_FUNC(4, 4, o1_strstr),
	V1_FUNC(4, 5, o1_istrlen),
	V1_FUNC(4, 6, o1_setMousePos),
	V1_FUNC(4, 7, o1_setFrameRate),
	V1_FUNC(4, 8, o1_animatePalette),
	V1_FUNC(4, 9, o1_animateCursor),
	V1_FUNC(4, 10, o1_blitCursor),
	V1_FUNC(4, 11, o1_loadFont),
	V1_FUNC(4, 12, o1_freeFont),
	V2_FUNC(4, 13, o2_readData),
	V2_FUNC(4, 14, o2_writeData),
	V1_FUNC(4, 15, o1_manageDataFile),
};

#undef V2_DRAW
#undef V2_FUNC
#undef V1_DRAW
#undef V1_FUNC

struct GoblinRow {
	int entry;
	Inter_v1::OpcodeGoblinProc proc;
	const char *desc;
};

#define V2_GOBLIN(n, f) { n, static_cast<Inter_v1::OpcodeGoblinProc>(&I2::f), #f }

// The table entries that have a handler.
const GoblinRow kGoblinRows[] = {
	V2_GOBLIN(0, o2_loadInfogramesIns),
	V2_GOBLIN(1, o2_startInfogrames),
	V2_GOBLIN(2, o2_stopInfogrames),
	V2_GOBLIN(9, o2_playInfogrames),
	V2_GOBLIN(39, o2_handleGoblins),
};

#undef V2_GOBLIN

// Goblin opcode numbers, as ranges that go to consecutive table entries.
const int16 kGoblinRanges[][2] = {
	{ 0, 2 }, { 4, 10 }, { 12, 16 }, { 21, 30 }, { 32, 37 }, { 40, 44 }, { 50, 50 }, { 52, 53 }, { 100, 100 },
	{ 152, 152 }, { 200, 204 }, { 250, 252 }, { 500, 500 }, { 502, 503 }, { 600, 605 }, { 1000, 1006 },
	{ 1008, 1011 }, { 1015, 1015 }, { 2005, 2005 }
};

// A lookup pair holds a script's goblin opcode and its table entry. The ranges are numbered
// through in order: 0 to 2 take entries 0 to 2, 4 to 10 take 3 to 9, and so on, which gives opcode
// 10 entry 9 (o2_playInfogrames) and opcode 100 entry 39 (o2_handleGoblins).
struct Tables {
	Inter_v1::OpcodeDrawEntryV1 draw[Inter_v1::kDrawOpcodes];
	Inter_v1::OpcodeFuncEntryV1 func[Inter_v1::kFuncOpcodeRows * Inter_v1::kFuncOpcodesPerRow];
	Inter_v1::OpcodeGoblinEntryV1 goblin[Inter_v1::kGoblinOpcodes];
	int16 goblinLookUp[Inter_v1::kGoblinOpcodes][2];
	int goblinLookUpCount;

	Tables() : goblinLookUpCount(0) {
		memset(draw, 0, sizeof(draw));
		memset(func, 0, sizeof(func));
		memset(goblin, 0, sizeof(goblin));
		for (const DrawRow &row : kDrawRows) {
			draw[row.number].proc = row.proc;
			draw[row.number].desc = row.desc;
		}
		for (const FuncRow &row : kFuncRows) {
			Inter_v1::OpcodeFuncEntryV1 &e = func[row.i * Inter_v1::kFuncOpcodesPerRow + row.j];
			e.proc = row.proc;
			e.desc = row.desc;
		}
		for (const GoblinRow &row : kGoblinRows) {
			goblin[row.entry].proc = row.proc;
			goblin[row.entry].desc = row.desc;
		}
		// Entries are handed out by counting, so a number inserted into kGoblinRanges shifts the
		// entries of the numbers after it, and the rows in kGoblinRows would have to move too.
		for (const int16 *range : kGoblinRanges)
			for (int16 n = range[0]; n <= range[1] && goblinLookUpCount < Inter_v1::kGoblinOpcodes; n++) {
				goblinLookUp[goblinLookUpCount][0] = n;
				goblinLookUp[goblinLookUpCount][1] = (int16)goblinLookUpCount;
				goblinLookUpCount++;
			}
	}
};

// Built on the first call and shared by later ones. setupOpcodes keeps pointers into it, which
// stay valid because a function's static object lives until the program ends.
const Tables &tables() {
	static const Tables t;
	return t;
}

enum {
	kVarKey = 0,
	kVarStatus = 1,
	kVarImdFrame = 11,
	kImdNameChars = 8,
	kLicNameChars = 35,
	kItkNameChars = 27,
	kNoCdBlit = 0x200,
	kImdInfoMode = 2,
	kVarScrollX = 2,
	kVarScrollY = 3,
	kVarSize = 16,
	kVarGoblinResult = 59,
	kFreeMemory = 1000000,
	kCursorBlit = 4,
	kNoGoblinCall = 101,
	kRenderFlagsOr = 0x8000,
	kRenderFlagsAnd = 0x4000,
	kRenderFlagsMask = 0x3FFF,
	kPalRotateSlots = 8,
	kVarVideoMode = 15,
	kVideoModeVGA = 0x13,
	kVideoModeWide = 0x14,
	kScreenWidth = 320,
	kScreenHeight = 200,
	kReadPiece = 32000,
	kFoundById = 0x8000,
	kSoundNameChars = 9,
	kSwitchEnd = -5,
	kDefaultMarker = 4,
	kInfogramesNameChars = 15
};

} // End of anonymous namespace

Inter_v2::Inter_v2(GobEngine *vm) : Inter_v1(vm) {
	setupOpcodes();
}

void Inter_v2::setupOpcodes() {
	const Tables &t = tables();
	_opcodesDrawV1 = t.draw;
	_opcodesFuncV1 = t.func;
	_opcodesGoblinV1 = t.goblin;
	_goblinFuncLookUp = t.goblinLookUp;
	_goblinFuncLookUpCount = t.goblinLookUpCount;
}

// When runGoblinOpcode returns false no handler has consumed the parameters, and skipping them
// keeps the script in step.
void Inter_v2::executeGoblinOpcode(int i, GoblinOpParams &params) {
	debugChannel(1, kDebugGobOp, "opcodeGoblin %d [0x%X] (%s)", i, i, getGoblinOpcodeName(i));
	if (!runGoblinOpcode(i, params))
		skipGoblinParameters();
}

// Fills a sound slot and returns its number. With search nonzero the script gives just an id, and
// a slot already holding it, or else a free one, is used; with search 0 the script names the slot
// first. A match by id sets bit 15, so slot 3 comes back as 0x8003, negative as an int16.
int16 Inter_v2::loadSound(int16 search) {
	Game &game = *_vm->_game;
	int16 slot = 0;
	int16 result = 0;
	int16 type = SoundSample::kTypeSnd;
	int16 id;
	if (search) {
		id = readInt16();
		slot = -1;
		for (int i = 0; i < Game::kSoundSlots; i++)
			if (!game._sounds[i].empty() && game._sounds[i].id == id) {
				slot = (int16)i;
				result = (int16)kFoundById;
				break;
			}
		if (slot < 0) {
			for (int i = Game::kSoundSlots - 1; i >= 0 && slot < 0; i--)
				if (game._sounds[i].empty())
					slot = (int16)i;
			if (slot < 0) {
				warning("Inter_v2::loadSound(): No free slot to load sound (id = %d)", id);
				return 0;
			}
		}
	} else {
		// The sign of the slot picks the type: 3 is a kTypeSnd sound in slot 3, -3 AdLib data in
		// the same slot. Slot 0 has no negative and cannot take AdLib data this way.
		slot = fetchValue();
		if (slot < 0) {
			type = SoundSample::kTypeAdlib;
			slot = (int16)-slot;
		}
		id = readInt16();
	}
	char name[kSoundNameChars + 5];
	// Id -1 means that a file name of nine characters follows in the script. It is read before the
	// slot is checked, so a refused slot does not leave the name to be taken for opcodes. The
	// buffer has room for the four-character extension and the zero.
	if (id == -1) {
		for (int k = 0; k < kSoundNameChars; k++)
			name[k] = (char)fetchScriptByte();
		name[kSoundNameChars] = 0;
	}
	if (slot < 0 || slot >= Game::kSoundSlots) {
		warning("Inter_v2::loadSound(): sound slot %d does not exist", slot);
		return slot;
	}
	game.freeSoundSlot(slot);
	SoundSample &sample = game._sounds[slot];

	byte *data = 0;
	uint32 size = 0;
	int16 source = SoundSample::kSourceOwned;
	// There are three sources: a named file for -1, external data for ids from kExtIdBase on, and
	// a TOT resource for the rest. The source value handed to load must match how the buffer was
	// obtained, so it changes for external data.
	if (id == -1) {
		strcat(name, type == SoundSample::kTypeAdlib ? ".ADL" : ".SND");
		data = _vm->_dataIO->getData(name);
		if (data)
			size = (uint32)MAX<int32>(_vm->_dataIO->getDataSize(name), 0);
	} else if (id >= Game::kExtIdBase) {
		int32 extSize = 0;
		data = game.loadExtData(id, 0, 0, &extSize);
		size = extSize > 0 ? (uint32)extSize : 0;
		source = SoundSample::kSourceExt;
	} else {
		int16 resSize = 0;
		const byte *res = game.loadTotResource(id, &resSize);
		if (res) {
			// A copy: music slots outlive the TOT whose resource it was.
			size = (uint16)resSize;
			data = new byte[size > 0 ? size : 1];
			memcpy(data, res, size);
		}
	}
	if (!data)
		return slot | result;
	if (sample.load(type, source, data, size))
		sample.id = id;
	return slot | result;
}

// Runs the rotations set up by o2_animPalInit. After the first one desc->colors points at
// _palette256, so a second slot works on the result of the first. The retrace is awaited before
// the first change and the palette sent once after the last, however many slots are active; with
// none active nothing is waited for or sent.
void Inter_v2::animPalette() {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	bool rotated = false;
	for (int k = 0; k < kPalRotateSlots; k++) {
		if (_palRotateDir[k] == 0)
			continue;
		const int16 low = _palRotateLow[k], high = _palRotateHigh[k];
		// Ends outside the palette would read and write past it; a range
		// that ends below its start moves no colour between its ends but
		// still carries its saved colour across.
		if (low < 0 || low > 255 || high < 0 || high > 255)
			continue;
		if (!rotated)
			_vm->_video->waitRetrace(true);
		rotated = true;
		PaletteDesc *desc = global._pPaletteDesc;
		const byte *from = desc && desc->colors ? desc->colors : draw._palette256;
		rotateColors(draw._palette256, from, low, high, _palRotateDir[k]);
		if (desc)
			desc->colors = draw._palette256;
	}
	if (rotated && global._pPaletteDesc)
		_vm->_video->setFullPalette(global._pPaletteDesc);
}

// Walks a whole switch table and leaves in *target the start of the block to run, or null if no
// case fits and no default follows. The table is a run of lists, each a count byte, that many case
// values and a block, closed by a count of -5. For value 7 and lists {1, 2} and {7, 9}, the second
// block is chosen. The script pointer ends up behind the table whichever block was picked.
void Inter_v2::evalSwitchTable(const byte **target) {
	Global &global = *_vm->_global;
	*target = 0;
	const byte token = peekScriptByte();
	const int16 offset = _vm->_parse->parseVarIndex();
	int32 value;
	// The token was peeked before parseVarIndex consumed it, as it tells the variable's width. The
	// value is sign-extended, and so are the constants below, so that -1 matches in a byte and in
	// a long alike.
	if (token == Parse::kTokVar8 || token == Parse::kTokArray8)
		value = (int8)readVar8(offset);
	else if (token == Parse::kTokVar32 || token == Parse::kTokArray32)
		value = (int32)readVar32(offset);
	else
		value = (int16)readVar16(offset);
	if (_endOfScript)
		return;

	bool matched = false;
	int8 count = (int8)fetchScriptByte();
	while (count != kSwitchEnd && scriptInData()) {
		bool listMatched = false;
		for (int i = 0; i < count && scriptInData(); i++) {
			const byte t = peekScriptByte();
			const Game &game = *_vm->_game;
			// Constants are decoded here from the raw bytes: token, value and one closing byte,
			// which makes 3, 4 or 6 bytes. If the data ends sooner, the pointer is moved to the
			// end and the walk stops, instead of reading past the buffer.
			const uint32 left = (uint32)(game._totData + game._totSize - global._scriptPtr);
			const uint32 needed = t == Parse::kTokImm16 ? 4 : t == Parse::kTokImm8 ? 3 : t == Parse::kTokImm32 ? 6 : 0;
			if (needed > left) {
				global._scriptPtr += left;
				return;
			}
			int32 caseValue = 0;
			bool constant = true;
			if (t == Parse::kTokImm16) {
				caseValue = (int16)(global._scriptPtr[1] | global._scriptPtr[2] << 8);
				global._scriptPtr += 4;
			} else if (t == Parse::kTokImm8) {
				caseValue = (int8)global._scriptPtr[1];
				global._scriptPtr += 3;
			} else if (t == Parse::kTokImm32) {
				caseValue = (int32)READ_LE_UINT32(global._scriptPtr + 1);
				global._scriptPtr += 6;
			} else {
				constant = false;
			}
			if (!scriptInData())
				return;
			// Once a case has matched, later expressions are passed over without being evaluated.
			// Constants have already been stepped over above, hence the inner test.
			if (matched || listMatched) {
				if (!constant)
					_vm->_parse->skipExpr(Parse::kTokEnd);
				continue;
			}
			if (!constant) {
				evalExpr(0);
				caseValue = global._resultValue;
			}
			if (caseValue == value)
				listMatched = true;
		}
		if (listMatched && !matched) {
			matched = true;
			*target = global._scriptPtr;
		}
		global._scriptPtr = blockEnd(global._scriptPtr);
		count = (int8)fetchScriptByte();
	}
	// An optional default block is marked by a 4 in the upper half of its byte, 0x40 to 0x4F. Its
	// block is passed in either case to leave the pointer behind the table.
	if (scriptInData() && (peekScriptByte() >> 4) == kDefaultMarker) {
		global._scriptPtr++;
		if (!matched)
			*target = global._scriptPtr;
		global._scriptPtr = blockEnd(global._scriptPtr);
	}
}

uint32 Inter_v2::totVariablesSize() const {
	return _vm->_game->totUint32(Game::kTotVariablesCount) * 4;
}

int Inter_v2::saveTypeOf(const char *name) const {
	return _vm->_saveLoad ? _vm->_saveLoad->getSaveType(name) : SaveLoad::kSaveNone;
}

// Draw opcodes

void Inter_v2::o2_playMult() {
	// One word carries two values: bit 0 goes to playMult as a flag and the remaining bits are the
	// index. Word 7 selects index 3 with the flag set.
	const int16 word = readInt16();
	Mult &mult = *_vm->_mult;
	mult.switchMult(word >> 1);
	mult.playMult((int16)variable(Mult::kVarMultFrame), -1, (char)(word & 1), 0);
}

void Inter_v2::o2_multSub() {
	_vm->_mult->multSub((uint16)fetchValue());
}

void Inter_v2::o2_initMult() {
	Mult &mult = *_vm->_mult;
	Global &global = *_vm->_global;
	const bool hadObjects = mult._multObjects != 0;
	const int16 oldCount = mult._objCount;
	initMult(true);
	// Objects are made again only for another count; the ones kept keep
	// their cells and tags.
	if (!mult._multObjects || (hadObjects && mult._objCount == oldCount))
		return;
	// New objects start on the map's first cell, their animation data
	// untagged.
	const uint32 record = 4 * (uint32)global._varRecordSize;
	for (int16 i = 0; i < mult._objCount; i++) {
		Mult::MultObject &obj = mult._multObjects[i];
		obj.cellX = obj.cellY = 1;
		// animData points into the variables block, and its distance from the start is also the
		// position of its size tags. A record that would run past the block is left out.
		const uint32 at = (uint32)((byte *)obj.animData - global._variables);
		if (global._variableSizes && at + record <= global._variablesSize)
			memset(global._variableSizes + at, 0, record);
	}
}

void Inter_v2::o2_setRenderFlags() {
	Draw &draw = *_vm->_draw;
	// The two top bits choose what happens to the flags: 0x8004 adds 4, 0x7FFB removes 4 (and
	// drops bits 14 and 15), and a value with neither bit replaces them.
	const uint16 flags = (uint16)fetchValue();
	if (flags & kRenderFlagsOr)
		draw._drawFlags |= flags & kRenderFlagsMask;
	else if (flags & kRenderFlagsAnd)
		draw._drawFlags &= flags & kRenderFlagsMask;
	else
		draw._drawFlags = flags;
}

void Inter_v2::o2_renderStatic() {
	const int16 scenery = fetchValue();
	const int16 layer = fetchValue();
	_vm->_scenery->renderStatic(scenery, layer);
}

void Inter_v2::o2_loadCurLayer() {
	Scenery &scenery = *_vm->_scenery;
	scenery._shownStatic = fetchValue();
	scenery._shownStaticLayer = fetchValue();
}

void Inter_v2::o2_loadFontToSprite() {
	o1_loadFontToSprite();
}

void Inter_v2::o2_totSub() {
	Global &global = *_vm->_global;
	// Bit 7 of the length byte says that the name comes from an expression; otherwise that many
	// characters follow directly. The low seven bits are checked in both cases, and an
	// expression's string is cut to kTotSubNameChars.
	const byte lengthByte = fetchScriptByte();
	const int length = lengthByte & 0x7F;
	if (length > kTotSubNameChars)
		error("Length in o2_totSub is greater than 13 (%d)", lengthByte);
	char name[kTotSubNameChars + 1];
	if (lengthByte & 0x80) {
		evalExpr(0);
		snprintf(name, sizeof(name), "%.*s", (int)kTotSubNameChars, global._resultString);
	} else {
		for (int k = 0; k < length; k++)
			name[k] = (char)fetchScriptByte();
		name[length] = 0;
	}
	if (!strcasecmp(name, "edit"))
		_vm->_util->forgetMouseButtons(false);
	const byte flags = fetchScriptByte();
	_vm->_game->callTot(flags, name);
}

void Inter_v2::o2_switchTotSub() {
	const int16 index = readInt16();
	const int16 skipPlay = readInt16();
	_vm->_game->switchTot(index, skipPlay);
}

// An entry is n bytes followed by a byte holding n, the same in the value and the tag stack, so
// the two stay in step. Popping reads that byte first to learn the length, so n has to fit in one
// byte. Four bytes pushed at position 0 put the count at 4 and leave the position at 5. A full
// stack refuses the entry and changes nothing.
bool Inter_v2::pushVars(const byte *values, const byte *tags, uint32 n) {
	// The size byte follows the bytes.
	if (_varStackPos < 0 || (uint32)_varStackPos + n + 1 > kVarStackSize) {
		warning("Inter_v2::o2_copyVars(): the variable stack is full");
		return false;
	}
	memcpy(_varStackValues + _varStackPos, values, n);
	memcpy(_varStackSizes + _varStackPos, tags, n);
	_varStackPos += (int16)n;
	_varStackValues[_varStackPos] = _varStackSizes[_varStackPos] = (byte)n;
	_varStackPos++;
	return true;
}

void Inter_v2::o2_copyVars() {
	Global &global = *_vm->_global;
	const byte count = fetchScriptByte();
	for (int item = 0; item < count; item++) {
		const byte token = peekScriptByte();
		// String variables are copied whole, _varRecordSize * 4 bytes together with their tags.
		// One more script byte belongs to the item after its index and is stepped over, even if
		// the copy is then refused.
		if (token == Parse::kTokVarString || token == Parse::kTokArrayString) {
			const int16 offset = _vm->_parse->parseVarIndex();
			fetchScriptByte();
			const uint32 n = (uint32)MAX<int16>(global._varRecordSize, 0) * 4;
			if (!variableFits(offset, n)) {
				warning("Inter_v2::o2_copyVars(): %d bytes at %d lie outside the variables", n, offset);
				continue;
			}
			pushVars(global._variables + offset, global._variableSizes + offset, n);
		} else {
			// What an expression leaves in the result value is pushed with
			// 32-bit tags, whatever its kind.
			evalExpr(0);
			byte value[4], tags[4] = { kSizeLong, 0, 0, 0 };
			const uint32 v = (uint32)global._resultValue;
			for (int k = 0; k < 4; k++)
				value[k] = (byte)(v >> (8 * k));
			pushVars(value, tags, 4);
		}
	}
}

// Takes entries off the stack from the top, so the last item copied is the first one restored and
// scripts must name the variables in reverse order. An entry is removed even when it does not fit
// its variable; otherwise the following ones would get the wrong data.
void Inter_v2::o2_pasteVars() {
	Global &global = *_vm->_global;
	const byte count = fetchScriptByte();
	for (int item = 0; item < count; item++) {
		const int16 offset = _vm->_parse->parseVarIndex();
		if (_varStackPos <= 0) {
			warning("Inter_v2::o2_pasteVars(): the variable stack is empty");
			continue;
		}
		_varStackPos--;
		const byte sizeV = _varStackValues[_varStackPos];
		const byte sizeS = _varStackSizes[_varStackPos];
		if (sizeV != sizeS)
			error("Assertion failed sizeV == sizeS (%s, %d)", __FILE__, __LINE__);
		if (sizeV > _varStackPos) {
			warning("Inter_v2::o2_pasteVars(): the variable stack holds no %d bytes", sizeV);
			_varStackPos = 0;
			continue;
		}
		_varStackPos -= sizeV;
		if (!variableFits(offset, sizeV)) {
			warning("Inter_v2::o2_pasteVars(): %d bytes at %d lie outside the variables", sizeV, offset);
			continue;
		}
		memcpy(global._variables + offset, _varStackValues + _varStackPos, sizeV);
		memcpy(global._variableSizes + offset, _varStackSizes + _varStackPos, sizeV);
	}
}

void Inter_v2::o2_initScreen() {
	Global &global = *_vm->_global;
	Video &video = *_vm->_video;
	Draw &draw = *_vm->_draw;
	// The low byte is the video mode, the high byte the height of the strip at the bottom of the
	// surface.
	const uint16 word = (uint16)readInt16();
	const int16 width = fetchValue();
	const int16 height = fetchValue();
	const byte mode = word & 0xFF;
	const int16 bottom = word >> 8;

	global._reportedVideoMode = mode;
	// Mode 13 of the scripts is the wide 256-colour mode.
	const int16 newMode = mode == 0x0D ? (int16)kVideoModeWide : mode;
	if (newMode == global._videoMode && width == -1)
		return;
	if (width > kMaxScreenSide || height > kMaxScreenSide) {
		warning("Inter_v2::o2_initScreen(): a screen of %d x %d is too large", width, height);
		return;
	}
	if (width > 0)
		video._surfWidth = width;
	if (height > 0)
		video._surfHeight = height;
	// The strip is kept within the surface. With a height of 400 and a strip of 40, _bottomStart
	// is 360 and _topHeight stays at the 200 lines of the screen; with a height of 200 both are
	// 160.
	video._bottomHeight = MIN<int16>(MAX<int16>(bottom, 0), video._surfHeight);
	video._bottomStart = video._surfHeight - video._bottomHeight;
	video._topHeight = MIN<int16>(kScreenHeight, video._surfHeight - video._bottomHeight);

	// The screen is closed before the mode changes and set up again after it, with the new size
	// already stored in the video fields.
	draw.closeScreen();
	_vm->_util->clearPalette();
	memset(global._redPalette, 0, sizeof(global._redPalette));
	memset(global._greenPalette, 0, sizeof(global._greenPalette));
	memset(global._bluePalette, 0, sizeof(global._bluePalette));
	global._videoMode = newMode;
	video.setVideoMode(newMode);
	writeVariable(kVarVideoMode, (uint32)(int32)global._reportedVideoMode);
	global._setAllPalette = true;
	_vm->_util->setMousePos(global._interMouseX, global._interMouseY);
	_vm->_util->clearPalette();
	draw.initScreen();
	_vm->_util->setScrollOffset(-1, -1);
}

void Inter_v2::o2_scroll() {
	Video &video = *_vm->_video;
	Draw &draw = *_vm->_draw;
	int16 pos[4];
	for (int k = 0; k < 4; k++)
		pos[k] = fetchValue();
	const int16 stepX = fetchValue();
	const int16 stepY = fetchValue();
	// The positions arrive as start x, start y, end x, end y. Odd places are therefore limited by
	// maxY and even ones by maxX; a surface 640 wide allows 0 to 320.
	const int16 maxX = MAX<int16>(video._surfWidth - kScreenWidth, 0);
	const int16 maxY = MAX<int16>(video._surfHeight - kScreenHeight, 0);
	for (int k = 0; k < 4; k++)
		pos[k] = CLIP<int16>(pos[k], 0, k % 2 ? maxY : maxX);

	int16 x = pos[0], y = pos[1];
	const int16 endX = pos[2], endY = pos[3];
	while (!_vm->_quitRequested && (x != endX || y != endY)) {
		// MIN and MAX stop the last step at the end: from 0 to 50 by 20 the view shows 20, 40 and
		// 50. A step that points away from the end reaches it at once, as MAX(-5, 50) is 50.
		const int16 nextX = stepX > 0 ? MIN<int16>(x + stepX, endX) : MAX<int16>(x + stepX, endX);
		const int16 nextY = stepY > 0 ? MIN<int16>(y + stepY, endY) : MAX<int16>(y + stepY, endY);
		// A step that moves nothing would show the same window for ever.
		if (nextX == x && nextY == y)
			break;
		x = nextX;
		y = nextY;
		draw._viewScrollX = x;
		draw._viewScrollY = y;
		_vm->_util->setScrollOffset(-1, -1);
	}
}

void Inter_v2::o2_setScrollOffset() {
	Draw &draw = *_vm->_draw;
	const int16 x = fetchValue();
	// x = -1 is a query that reports the present offset in variables 2 and 3. The second argument
	// is fetched and dropped there to keep the script in step.
	if (x == -1) {
		fetchValue();
		writeVariable(kVarScrollX, (uint32)(int32)draw._viewScrollX);
		writeVariable(kVarScrollY, (uint32)(int32)draw._viewScrollY);
	} else {
		draw._viewScrollX = x;
		draw._viewScrollY = fetchValue();
	}
	_vm->_util->setScrollOffset(-1, -1);
	_skipKeyThrottle = true;
}

void Inter_v2::o2_playCDTrack() {
	Draw &draw = *_vm->_draw;
	if (!(draw._drawFlags & kNoCdBlit))
		draw.blitInvalidatedRects();
	evalExpr(0);
	_vm->_cdrom->startTrack(_vm->_global->_resultString);
}

void Inter_v2::o2_waitCDTrackEnd() {
	// A position below zero means that no track is playing. The quit test keeps this wait from
	// holding up the engine's end.
	while (!_vm->_quitRequested && _vm->_cdrom->getTrackPos() >= 0)
		_vm->_util->longDelay(1);
}

void Inter_v2::o2_stopCD() {
	_vm->_cdrom->stopPlaying();
}

void Inter_v2::o2_readLIC() {
	evalExpr(0);
	char name[kLicNameChars + 5];
	snprintf(name, kLicNameChars + 1, "%.*s", (int)kLicNameChars, _vm->_global->_resultString);
	strcat(name, ".LIC");
	_vm->_cdrom->readLIC(name);
}

void Inter_v2::o2_freeLIC() {
	_vm->_cdrom->freeTrackList();
}

void Inter_v2::o2_getCDTrackPos() {
	_vm->_util->longDelay(1);
	const int16 posVar = _vm->_parse->parseVarIndex();
	const int16 nameVar = _vm->_parse->parseVarIndex();
	writeVar32(posVar, (uint32)_vm->_cdrom->getTrackPos());
	writeVarString(nameVar, _vm->_cdrom->getCurTrack());
}

void Inter_v2::o2_openItk() {
	evalExpr(0);
	char name[kItkNameChars + 5];
	snprintf(name, kItkNameChars + 1, "%.*s", (int)kItkNameChars, _vm->_global->_resultString);
	strcat(name, ".ITK");
	_vm->_dataIO->openDataFile(name, true);
}

void Inter_v2::o2_closeItk() {
	_vm->_dataIO->closeDataFile(true);
}

void Inter_v2::o2_playImd() {
	Global &global = *_vm->_global;
	ImdPlayer &player = *_vm->_imdPlayer;
	evalExpr(0);
	char name[kImdNameChars + 1];
	snprintf(name, sizeof(name), "%.*s", (int)kImdNameChars, global._resultString);
	const int16 x = fetchValue();
	const int16 y = fetchValue();
	int16 startFrame = fetchValue();
	int16 lastFrame = fetchValue();
	const int16 breakKey = fetchValue();
	const int16 flags = fetchValue();
	const int16 palStart = fetchValue();
	const int16 palEnd = fetchValue();

	// The arguments have all been read by now, so a video that does not open can return at once;
	// the script sees -1 as the frame.
	if (!player.openImd(name, x, y, startFrame, flags) || !player._imd) {
		writeVariable(kVarImdFrame, (uint32)-1);
		return;
	}
	// A last frame of -1 plays to the end and closes the video; other negative values play to the
	// end and leave it open. A start frame of -2 overrides both.
	bool close = lastFrame == -1;
	if (lastFrame < 0)
		lastFrame = player._imd->frameCount - 1;
	if (startFrame == -2) {
		// The first frame only, the video staying open.
		startFrame = lastFrame = 0;
		close = false;
	}
	// The low six bits of the flags name one bit of the palette command: 3 gives 8. Numbers of 16
	// and more do not fit an int16 and give no command.
	const int shift = flags & 0x3F;
	const int16 palCmd = shift < 16 ? (int16)(1 << shift) : 0;
	for (int16 frame = startFrame; frame <= lastFrame; frame++) {
		player.playFrame(frame, palCmd, palStart, palEnd, 0, lastFrame);
		writeVariable(kVarImdFrame, (uint32)(int32)frame);
		if (_vm->_quitRequested)
			break;
		if (breakKey != 0) {
			_vm->_util->getMouseState(&global._interMouseX, &global._interMouseY, &_vm->_game->_buttonState);
			storeKey(_vm->_util->checkKey());
			// storeKey comes before this test, which looks for the key in variable 0. Leaving
			// through the return below keeps the video open, even if it was to be closed at the
			// end.
			if ((int16)variable(kVarKey) == breakKey) {
				// Only a video whose own sound plays stops the game's sample.
				if (player._soundState == 2)
					_vm->_snd->stopSound(0);
				return;
			}
		}
		if (!player._imd)
			break;
	}
	if (close)
		player.closeImd();
}

void Inter_v2::o2_getImdInfo() {
	Global &global = *_vm->_global;
	ImdPlayer &player = *_vm->_imdPlayer;
	evalExpr(0);
	char name[Global::kResultStringSize];
	memcpy(name, global._resultString, sizeof(name));
	int16 targets[5];
	for (int k = 0; k < 5; k++)
		targets[k] = _vm->_parse->parseVarIndex();
	// The video is loaded just to read its properties and freed again below. A failed load writes
	// -1 to the five variables, which the script names in the order x, y, frame count, width,
	// height.
	ImdFile *imd = player.loadImd(name, 0, kImdInfoMode);
	const int16 values[5] = { imd ? imd->x : (int16)-1, imd ? imd->y : (int16)-1, imd ? imd->frameCount : (int16)-1,
		                      imd ? imd->width : (int16)-1, imd ? imd->height : (int16)-1 };
	for (int k = 0; k < 5; k++)
		writeVar32(targets[k], (uint32)(int32)values[k]);
	if (imd)
		player.freeImd(imd);
}

void Inter_v2::o2_setImdFrontSurf() {
	ImdPlayer &player = *_vm->_imdPlayer;
	Draw &draw = *_vm->_draw;
	// The front slot is where a video sharing the wide screen draws and
	// whose pixels the shown frames toggle; openImd keeps the target slot.
	player._frontSlot = Draw::kBackSurface;
	if (_vm->_global->_videoMode == kVideoModeWide && draw._frontSurface) {
		player._frontPixels = draw._frontSurface->_vidMem;
		draw.blitInvalidatedRects();
		player._frontSlot = Draw::kFrontSurface;
	}
}

void Inter_v2::o2_resetImdFrontSurf() {
	ImdPlayer &player = *_vm->_imdPlayer;
	Draw &draw = *_vm->_draw;
	player._frontSlot = Draw::kBackSurface;
	if (player._frontPixels) {
		if (draw._frontSurface)
			player._frontPixels = draw._frontSurface->_vidMem;
		draw.copyBackFront(false);
	} else {
		draw.copyBackFront(true);
	}
}

void Inter_v2::o2_loadMultObject() {
	// The first bytes of the animation data the script gives, 99 keeping one.
	enum { kScriptedAnimBytes = 11, kKeepByte = 99, kLayerPosition = 1000 };
	const int16 index = fetchValue();
	const int16 x = fetchValue();
	const int16 y = fetchValue();
	debugChannel(4, kDebugGameFlow, "Loading mult object %d", index);
	Mult &mult = *_vm->_mult;
	Mult::MultObject *obj = _vm->_goblin->goblinObject(index);
	// An unknown object gets this scratch array to write to, so the eleven script values are still
	// consumed.
	byte ignored[kScriptedAnimBytes];
	byte *bytes = obj ? (byte *)obj->animData : ignored;
	if (!obj) {
		warning("Inter_v2::o2_loadMultObject(): no mult object %d of %d", index, mult._objCount);
	} else {
		*obj->screenX = x;
		*obj->screenY = y;
	}
	for (int i = 0; i < kScriptedAnimBytes; i++) {
		if (peekScriptByte() == kKeepByte)
			fetchScriptByte();
		else
			bytes[i] = (byte)fetchValue();
	}
	Goblin &goblin = *_vm->_goblin;
	if (!obj || index >= goblin._goblinCount)
		return;

	Mult::MultAnimData &anim = *obj->animData;
	// The scripted bytes have put a state number in the layer field. It is saved here, since the
	// field is given the real layer of that state further down.
	const int16 state = anim.layer;
	const Mult::GobStateEntry *entry = Goblin::stateList(obj, state);
	if ((anim.animationType == Mult_v2::kTypeGoblinWalk || anim.animationType == Mult_v2::kTypeGoblinAnimate) &&
	    !entry) {
		warning("Inter_v2::o2_loadMultObject(): goblin %d has no state %d", index, state);
		return;
	}
	Scenery &scenery = *_vm->_scenery;
	const Map &map = *_vm->_map;
	if (anim.animationType == Mult_v2::kTypeGoblinWalk) {
		// For a walking goblin x and y are cells. Cell, step and goal are made equal, so there is
		// no way left to walk.
		obj->cellX = obj->stepX = obj->goalX = (int8)x;
		obj->cellY = obj->stepY = obj->goalY = (int8)y;
		anim.animation = (byte)entry->animation;
		anim.layer = (byte)entry->layer;
		anim.holdLeft = (int8)anim.holdTicks;
		anim.nextState = 0xFF;
		anim.pendingState = -1;
		anim.walkState = 0;
		anim.busy = 0;
		anim.state = (byte)state;
		// The state number stands for the layer here, as the games have it.
		scenery.updateAnimLayer(state, 0, anim.animation, 0, (int16)(x * map._cellWidth), y, 0);
		// The piece measured by updateAnimLayer is placed with its lower edge on the bottom of the
		// cell: row 4, cells 20 high and a piece 45 high give 100 - 45 = 55. With tall cells 5 / 2
		// = 2 is taken off, giving 53. This also replaces the cell numbers first stored as the
		// screen position.
		int32 top = (obj->cellY + 1) * map._cellHeight - (scenery._firstPieceBottom - scenery._firstPieceTop);
		if (map._tallCells)
			top -= (obj->cellY + 1) / 2;
		*obj->screenX = obj->cellX * map._cellWidth;
		*obj->screenY = top;
	} else if (anim.animationType == Mult_v2::kTypeGoblinAnimate) {
		anim.animation = (byte)entry->animation;
		anim.layer = (byte)entry->layer;
		anim.state = (byte)state;
		anim.nextState = 0xFF;
		anim.pendingState = -1;
		const Scenery::AnimLayer *layer = goblin.animLayer(anim.animation, anim.layer);
		// The pair (1000, 1000) asks for the position stored in the layer; any other pair was
		// already stored as the screen position.
		if (x == kLayerPosition && y == kLayerPosition && layer) {
			*obj->screenX = layer->posX;
			*obj->screenY = layer->posY;
		}
		scenery.updateAnimLayer(state, 0, anim.animation, 0, (int16)*obj->screenX, (int16)*obj->screenY, 0);
	}
}

void Inter_v2::o2_loadMapObjects() {
	_vm->_map->loadMapObjects(0);
}

void Inter_v2::o2_freeGoblins() {
	_vm->_goblin->freeObjects();
}

void Inter_v2::o2_moveGoblin() {
	const int16 goalX = fetchValue();
	const int16 goalY = fetchValue();
	const int16 index = fetchValue();
	_vm->_goblin->moveToTarget(goalX, goalY, index);
}

void Inter_v2::o2_writeGoblinPos() {
	const int16 xVar = _vm->_parse->parseVarIndex();
	const int16 yVar = _vm->_parse->parseVarIndex();
	const int16 index = fetchValue();
	const Mult::MultObject *obj = _vm->_goblin->goblinObject(index);
	if (!obj) {
		warning("Inter_v2::o2_writeGoblinPos(): no goblin object %d", index);
		return;
	}
	writeVar32(xVar, (uint32)(int32)obj->cellX);
	writeVar32(yVar, (uint32)(int32)obj->cellY);
}

void Inter_v2::o2_stopGoblin() {
	const int16 index = fetchValue();
	Mult::MultObject *obj = _vm->_goblin->goblinObject(index);
	if (obj)
		obj->animData->walkState = 4;
}

void Inter_v2::o2_setGoblinState() {
	enum { kAtLayerPosition = 0, kAtCell = 11, kLastKind = 11 };
	const int16 index = fetchValue();
	const int16 state = fetchValue();
	const int16 kind = fetchValue();
	Goblin &goblin = *_vm->_goblin;
	Mult::MultObject *obj = goblin.goblinObject(index);
	if (!obj)
		return;
	Mult::MultAnimData &anim = *obj->animData;
	// The kind is stored even if the state is missing. Below, 0 uses the layer's position, 1, 4
	// and 6 move the object relative to where it is, 11 sets it on its cell, and the other values
	// change nothing more.
	anim.playMode = (byte)kind;
	const Mult::GobStateEntry *entry = Goblin::stateList(obj, state);
	if (!entry || kind < 0 || kind > kLastKind)
		return;

	Scenery &scenery = *_vm->_scenery;
	// The current state's first piece at frame 0, where the object is.
	const auto measure = [&](int16 &width, int16 &height) {
		// Measures whatever anim.state names at the moment, so a call before enter() gives the old
		// size and one after it the new. A missing state or layer gives 0 by 0.
		width = height = 0;
		const Mult::GobStateEntry *current = Goblin::stateList(obj, anim.state);
		if (!current || !goblin.animLayer(current->animation, current->layer))
			return;
		scenery.updateAnimLayer(current->layer, 0, current->animation, 0, (int16)*obj->screenX,
		                        (int16)*obj->screenY, 0);
		width = (int16)(scenery._firstPieceRight - scenery._firstPieceLeft);
		height = (int16)(scenery._firstPieceBottom - scenery._firstPieceTop);
	};
	const auto enter = [&]() {
		anim.state = (byte)state;
		anim.animation = (byte)entry->animation;
		anim.layer = (byte)entry->layer;
		anim.frame = anim.paused = anim.still = 0;
		anim.cycleEnded = (byte)goblin.layerFrames(anim.animation, anim.layer);
	};

	switch (kind) {
	case kAtLayerPosition: {
		enter();
		if (const Scenery::AnimLayer *layer = goblin.animLayer(anim.animation, anim.layer)) {
			*obj->screenX = layer->posX;
			*obj->screenY = layer->posY;
		}
		break;
	}
	case 1:
	case 4:
	case 6: {
		int16 oldWidth, oldHeight, newWidth, newHeight;
		measure(oldWidth, oldHeight);
		// The old layer's deltas are read before enter() replaces animation and layer. Adding the
		// size difference lets the right and lower edges stay in place apart from the deltas: from
		// 40 x 60 to 30 x 50 with deltas 2 and 0 the object moves by (12, 10).
		const Scenery::AnimLayer *before = goblin.animLayer(anim.animation, anim.layer);
		const int16 deltaX = before ? before->deltaX : 0, deltaY = before ? before->deltaY : 0;
		enter();
		measure(newWidth, newHeight);
		*obj->screenX += deltaX + (oldWidth - newWidth);
		*obj->screenY += deltaY + (oldHeight - newHeight);
		break;
	}
	case kAtCell: {
		enter();
		int16 width, height;
		measure(width, height);
		const Map &map = *_vm->_map;
		int32 y = (obj->cellY + 1) * map._cellHeight - height;
		if (map._tallCells)
			y -= (obj->cellY + 1) / 2;
		*obj->screenY = y;
		*obj->screenX = obj->cellX * map._cellWidth;
		break;
	}
	default:
		break;
	}
}

void Inter_v2::o2_placeGoblin() {
	const int16 index = fetchValue();
	const int16 cellX = fetchValue();
	const int16 cellY = fetchValue();
	const int16 state = fetchValue();
	_vm->_goblin->placeObject(0, 0, index, cellX, cellY, state);
}

// Func opcodes

bool Inter_v2::o2_evaluateStore(FuncOpParams &) {
	const byte token = peekScriptByte();
	const int16 dest = _vm->_parse->parseVarIndex();
	int count = 1;
	// An end token after the target is followed by a count, for several expressions stored under
	// the indices 0, 1, 2 and so on; without it there is one.
	if (peekScriptByte() == Parse::kTokEnd) {
		fetchScriptByte();
		count = fetchScriptByte();
	}
	for (int k = 0; k < count; k++) {
		int16 result = 0;
		const byte kind = evalExpr(&result);
		storeResult(token, dest, k, kind, result);
	}
	return false;
}

bool Inter_v2::o2_printText(FuncOpParams &) {
	printText(true);
	return false;
}

bool Inter_v2::o2_animPalInit(FuncOpParams &) {
	const int16 slot = readInt16();
	if (slot == 0) {
		for (int k = 0; k < kPalRotateSlots; k++)
			_palRotateDir[k] = 0;
		fetchValue();
		fetchValue();
		return false;
	}
	// The sign is the direction and the rest the slot, counted from 1: 3 and -3 both use index 2,
	// with directions 1 and -1. The range ends are not tested here but in animPalette.
	const int index = slot > 0 ? slot - 1 : -slot - 1;
	const int16 low = fetchValue();
	const int16 high = fetchValue();
	if (index >= kPalRotateSlots) {
		warning("Inter_v2::o2_animPalInit(): no rotation slot %d", slot);
		return false;
	}
	_palRotateLow[index] = low;
	_palRotateHigh[index] = high;
	_palRotateDir[index] = slot > 0 ? 1 : -1;
	return false;
}

// The name of an Infogrames file: the string variable the script names,
// with the extension; false when the music is off or the name would reach
// outside the game's folders.
static bool infogramesName(Inter_v2 &inter, GobEngine *vm, const char *extension, char *name, uint32 size) {
	// Read before the music test, so that switching the music off does not change how far the
	// script advances.
	const int16 n = inter.readInt16();
	if (vm->_noMusic)
		return false;
	char base[kInfogramesNameChars + 1];
	inter.readVarString(n * 4, base, sizeof(base));
	snprintf(name, size, "%s%s", base, extension);
	if (!Common::isNameInsideFolder(name)) {
		warning("Infogrames file name \"%s\" refused: it names a file outside the game's folders", name);
		return false;
	}
	return true;
}

void Inter_v2::o2_loadInfogramesIns(GoblinOpParams &) {
	char name[kInfogramesNameChars + 5];
	if (!infogramesName(*this, _vm, ".INS", name, sizeof(name)))
		return;
	debugChannel(1, kDebugMusic, "Loading Infogrames instrument file \"%s\"", name);
	_vm->_game->loadInfogramesInstruments(name);
}

void Inter_v2::o2_playInfogrames(GoblinOpParams &) {
	char name[kInfogramesNameChars + 5];
	if (infogramesName(*this, _vm, ".DUM", name, sizeof(name)))
		_vm->_game->playInfogrames(name);
}

void Inter_v2::o2_startInfogrames(GoblinOpParams &) {
	readInt16();
	_vm->_game->startInfogrames();
}

void Inter_v2::o2_stopInfogrames(GoblinOpParams &) {
	readInt16();
	_vm->_game->stopInfogrames();
}

bool Inter_v2::o2_goblinFunc(FuncOpParams &) {
	GoblinOpParams params;
	const int16 number = readInt16();
	// Remembers where the parameter count stands for the time of the call. Number 101 calls no
	// handler; its two words are consumed and nothing else happens.
	_goblinCountPos = _vm->_global->_scriptPtr;
	readInt16();
	// The handlers read their own arguments from the script.
	if (number != kNoGoblinCall)
		executeGoblinOpcode(number, params);
	_goblinCountPos = 0;
	return false;
}

bool Inter_v2::o2_createSprite(FuncOpParams &) {
	Draw &draw = *_vm->_draw;
	const int16 index = readInt16();
	int16 width = readInt16();
	int16 height = readInt16();
	draw.scaleCoords(0, &width, &height);
	const int16 flags = readInt16();
	draw.createSpriteSurface(index, width, height, flags);
	return false;
}

bool Inter_v2::o2_loadSound(FuncOpParams &) {
	loadSound(0);
	return false;
}

bool Inter_v2::o2_stopSound(FuncOpParams &) {
	const int16 arg = fetchValue();
	// Music and sounds share this opcode: a negative number stops the AdLib music, any other goes
	// to stopSound. The end time is cleared in both cases.
	if (arg < 0) {
		if (_vm->_adlib)
			_vm->_adlib->stopMusic();
	} else {
		_vm->_snd->stopSound(arg);
	}
	_soundEndTime = 0;
	return false;
}

bool Inter_v2::o2_getFreeMem(FuncOpParams &) {
	const int16 total = _vm->_parse->parseVarIndex();
	const int16 largest = _vm->_parse->parseVarIndex();
	writeVar32(total, kFreeMemory);
	writeVar32(largest, kFreeMemory);
	writeVariable(kVarSize, totVariablesSize());
	return false;
}

bool Inter_v2::o2_checkData(FuncOpParams &) {
	Global &global = *_vm->_global;
	DataIO &io = *_vm->_dataIO;
	evalExpr(0);
	char name[Global::kResultStringSize];
	memcpy(name, global._resultString, sizeof(name));
	const int16 target = _vm->_parse->parseVarIndex();

	int32 size = -1;
	// For a file the result becomes its handle number, for a save it stays 1, and a size of -1
	// turns either into -1. The handle is closed again at once; opening just shows that the file
	// exists.
	int32 result = 1;
	const int type = saveTypeOf(name);
	if (type == SaveLoad::kSaveNone) {
		const int16 handle = io.openData(name);
		result = handle;
		if (handle < 0) {
			warning("File \"%s\" not found", name);
		} else {
			io.closeData(handle);
			size = io.getDataSize(name);
		}
	} else {
		size = _vm->_saveLoad->getSize((SaveLoad::SaveType)type);
	}
	if (size == -1)
		result = -1;
	debugChannel(2, kDebugFileIO, "Requested size of file \"%s\": %d", name, size);
	writeVar32(target, (uint32)result);
	writeVariable(kVarSize, (uint32)size);
	return false;
}

bool Inter_v2::o2_readData(FuncOpParams &) {
	Global &global = *_vm->_global;
	DataIO &io = *_vm->_dataIO;
	evalExpr(0);
	// Copied out because evalExpr is called again below and writes to the same result buffer.
	char name[Global::kResultStringSize];
	memcpy(name, global._resultString, sizeof(name));
	int32 dest = _vm->_parse->parseVarIndex();
	int32 size = fetchValue();
	evalExpr(0);
	const int32 offset = global._resultValue;
	debugChannel(2, kDebugFileIO, "Read from file \"%s\" (%d, %d bytes at %d)", name, dest, size, offset);

	const int type = saveTypeOf(name);
	if (type != SaveLoad::kSaveNone) {
		// The status starts as 1, failure, and drops to 0 after a complete load, so a failing load
		// needs no code of its own.
		writeVariable(kVarStatus, 1);
		if (_vm->_saveLoad->load((SaveLoad::SaveType)type, (int16)dest, size, offset))
			writeVariable(kVarStatus, 0);
		return false;
	}
	if (size < 0) {
		warning("Attempted to read a raw sprite from file \"%s\"", name);
		return false;
	}
	if (size == 0) {
		// The whole block, as far as it was allocated: the header's count
		// can claim more than the variables hold.
		dest = 0;
		size = (int32)MIN<uint32>(totVariablesSize(), global._variablesSize);
	}
	// room is what lies between dest and the end of the variables; with 300 bytes of variables,
	// dest 290 and size 20, fits is 10. The tags are cleared for just those bytes, and a dest
	// outside the variables gives 0.
	const int32 room = dest >= 0 && (uint32)dest < global._variablesSize ? (int32)global._variablesSize - dest : 0;
	const int32 fits = MIN<int32>(size, room);
	if (fits > 0)
		memset(global._variableSizes + dest, 0, fits);
	if (!name[0]) {
		writeVariable(kVarStatus, (uint32)size);
		return false;
	}
	writeVariable(kVarStatus, 1);
	const int16 handle = io.openData(name);
	if (handle < 0)
		return false;
	_vm->_draw->animateCursor(kCursorBlit);
	// A negative offset p asks for position -p - 1 from the end, which an
	// archive's entry counts from where the entry stands (its start).
	if (offset >= 0)
		io.seekData(handle, offset, SEEK_SET);
	else
		io.seekData(handle, (int32)(-(int64)offset - 1), SEEK_END);

	// Variable 59 is read as a number, not as raw bytes. On platforms other than the PC a value up
	// to 255 has its bytes swapped: 5 becomes 0x05000000.
	if (dest / 4 == kVarGoblinResult && size == 4) {
		uint32 value = io.readDataUint32(handle);
		if (_vm->_platform != Common::kPlatformPC && value <= 255)
			value = SWAP_BYTES_32(value);
		writeVariable(kVarGoblinResult, value);
	} else {
		int32 read = 0;
		while (read < fits) {
			const uint16 piece = (uint16)MIN<int32>(fits - read, kReadPiece);
			const int32 got = io.readData(handle, global._variables + dest + read, piece);
			if (got <= 0)
				break;
			read += got;
		}
		// Compared with the size asked for, not with fits: data cut to the room left in the
		// variables does not count as success.
		if (read == size)
			writeVariable(kVarStatus, 0);
	}
	io.closeData(handle);
	return false;
}

bool Inter_v2::o2_writeData(FuncOpParams &) {
	Global &global = *_vm->_global;
	evalExpr(0);
	char name[Global::kResultStringSize];
	memcpy(name, global._resultString, sizeof(name));
	const int16 dest = _vm->_parse->parseVarIndex();
	const int32 size = fetchValue();
	evalExpr(0);
	const int32 offset = global._resultValue;
	debugChannel(2, kDebugFileIO, "Write to file \"%s\" (%d, %d bytes at %d)", name, dest, size, offset);

	writeVariable(kVarStatus, 1);
	const int type = saveTypeOf(name);
	// Scripts can write to names the save handler knows and to no others; for the rest the status
	// stays 1.
	if (type == SaveLoad::kSaveNone) {
		warning("Attempted to write to file \"%s\"", name);
		return false;
	}
	if (_vm->_saveLoad->save((SaveLoad::SaveType)type, dest, size, offset))
		writeVariable(kVarStatus, 0);
	return false;
}

// Goblin opcodes

void Inter_v2::o2_handleGoblins(GoblinOpParams &) {
	Goblin &goblin = *_vm->_goblin;
	goblin._goblin1NoTurn = variable(readInt16()) != 0;
	goblin._goblin2NoTurn = variable(readInt16()) != 0;
	// These two keep the variable numbers themselves, while the words around them are replaced by
	// the variables' contents. handleGoblins takes no arguments, so the six fields have to be
	// stored before it runs.
	goblin._goblin1IdleVar = readInt16();
	goblin._goblin2IdleVar = readInt16();
	goblin._goblin1Busy = variable(readInt16()) != 0;
	goblin._goblin2Busy = variable(readInt16()) != 0;
	goblin.handleGoblins();
}

} // End of namespace Gob
