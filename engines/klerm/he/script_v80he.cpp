// The opcode set of the HE 80 and 85 games: the HE 72 table with sound
// appending, file sizes, configuration files of the games' own, a dealt
// deck of values, pixel lines and the cursor commands of these games.

#include "common/config-file.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

// The macro pairs a handler's member pointer with its own name as text. Taking the address through
// KlermEngine_v80he lets inherited handlers and those of this class sit in one table.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v80he::x), #x }

namespace {

// An entry's position is its opcode byte, and the comment on each row gives the number of the
// row's first entry. So o80_drawLine, first in row E0, answers opcode 0xE0. Replace entries in
// place: an added or dropped one would shift every opcode after it.
const OpcodeEntry kOpcodesHE80[256] = {
	/* 00 */ OPCODE(o6_pushByte), OPCODE(o6_pushWord), OPCODE(o72_pushDWord), OPCODE(o6_pushWordVar),
	/* 04 */ OPCODE(o72_getScriptString), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_wordArrayRead),
	/* 08 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_wordArrayIndexedRead),
	/* 0C */ OPCODE(o6_dup), OPCODE(o6_not), OPCODE(o6_eq), OPCODE(o6_neq),
	/* 10 */ OPCODE(o6_gt), OPCODE(o6_lt), OPCODE(o6_le), OPCODE(o6_ge),
	/* 14 */ OPCODE(o6_add), OPCODE(o6_sub), OPCODE(o6_mul), OPCODE(o6_div),
	/* 18 */ OPCODE(o6_land), OPCODE(o6_lor), OPCODE(o6_pop), OPCODE(o72_isAnyOf),
	/* 1C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 20 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 24 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 28 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 2C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 30 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 34 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 38 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 3C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 40 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_writeWordVar),
	/* 44 */ OPCODE(o6_invalid), OPCODE(o80_createSound), OPCODE(o80_getFileSize), OPCODE(o6_wordArrayWrite),
	/* 48 */ OPCODE(o80_stringToInt), OPCODE(o80_getSoundVar), OPCODE(o80_localizeArrayToRoom), OPCODE(o6_wordArrayIndexedWrite),
	/* 4C */ OPCODE(o80_sourceDebug), OPCODE(o80_readConfigFile), OPCODE(o80_writeConfigFile), OPCODE(o6_wordVarInc),
	/* 50 */ OPCODE(o72_resetCutscene), OPCODE(o6_invalid), OPCODE(o72_findObjectWithClassOf), OPCODE(o6_wordArrayInc),
	/* 54 */ OPCODE(o72_getObjectImageX), OPCODE(o72_getObjectImageY), OPCODE(o72_captureWizImage), OPCODE(o6_wordVarDec),
	/* 58 */ OPCODE(o72_getTimer), OPCODE(o72_setTimer), OPCODE(o72_getSoundPosition), OPCODE(o6_wordArrayDec),
	/* 5C */ OPCODE(o6_if), OPCODE(o6_ifNot), OPCODE(o72_startScript), OPCODE(o6_startScriptQuick),
	/* 60 */ OPCODE(o72_startObject), OPCODE(o72_drawObject), OPCODE(o72_printWizImage), OPCODE(o72_getArrayDimSize),
	/* 64 */ OPCODE(o72_getNumFreeArrays), OPCODE(o6_stopObjectCode), OPCODE(o6_stopObjectCode), OPCODE(o6_endCutscene),
	/* 68 */ OPCODE(o6_cutscene), OPCODE(o6_invalid), OPCODE(o6_freezeUnfreeze), OPCODE(o80_cursorCommand),
	/* 6C */ OPCODE(o6_breakHere), OPCODE(o6_ifClassOfIs), OPCODE(o6_setClass), OPCODE(o6_getState),
	/* 70 */ OPCODE(o80_setState), OPCODE(o6_setOwner), OPCODE(o6_getOwner), OPCODE(o6_jump),
	/* 74 */ OPCODE(o70_startSound), OPCODE(o6_stopSound), OPCODE(o6_invalid), OPCODE(o6_stopObjectScript),
	/* 78 */ OPCODE(o6_panCameraTo), OPCODE(o6_actorFollowCamera), OPCODE(o6_setCameraAt), OPCODE(o6_loadRoom),
	/* 7C */ OPCODE(o6_stopScript), OPCODE(o6_walkActorToObj), OPCODE(o6_walkActorTo), OPCODE(o6_putActorAtXY),
	/* 80 */ OPCODE(o6_putActorAtObject), OPCODE(o6_faceActor), OPCODE(o6_animateActor), OPCODE(o6_doSentence),
	/* 84 */ OPCODE(o70_pickupObject), OPCODE(o6_loadRoomWithEgo), OPCODE(o6_invalid), OPCODE(o6_getRandomNumber),
	/* 88 */ OPCODE(o6_getRandomNumberRange), OPCODE(o6_invalid), OPCODE(o6_getActorMoving), OPCODE(o6_isScriptRunning),
	/* 8C */ OPCODE(o70_getActorRoom), OPCODE(o6_getObjectX), OPCODE(o6_getObjectY), OPCODE(o6_getObjectOldDir),
	/* 90 */ OPCODE(o6_getActorWalkBox), OPCODE(o6_getActorCostume), OPCODE(o6_findInventory), OPCODE(o6_getInventoryCount),
	/* 94 */ OPCODE(o6_invalid), OPCODE(o6_beginOverride), OPCODE(o6_endOverride), OPCODE(o6_invalid),
	/* 98 */ OPCODE(o6_isSoundRunning), OPCODE(o6_setBoxFlags), OPCODE(o6_invalid), OPCODE(o70_resourceRoutines),
	/* 9C */ OPCODE(o72_roomOps), OPCODE(o72_actorOps), OPCODE(o6_invalid), OPCODE(o6_getActorFromXY),
	/* A0 */ OPCODE(o72_findObject), OPCODE(o6_pseudoRoom), OPCODE(o6_getActorElevation), OPCODE(o6_getVerbEntrypoint),
	/* A4 */ OPCODE(o72_arrayOps), OPCODE(o6_invalid), OPCODE(o6_drawBox), OPCODE(o6_pop),
	/* A8 */ OPCODE(o6_getActorWidth), OPCODE(o6_wait), OPCODE(o6_getActorScaleX), OPCODE(o6_getActorAnimCounter),
	/* AC */ OPCODE(o80_drawWizPolygon), OPCODE(o6_isAnyOf), OPCODE(o72_systemOps), OPCODE(o6_isActorInBox),
	/* B0 */ OPCODE(o6_delay), OPCODE(o6_delaySeconds), OPCODE(o6_delayMinutes), OPCODE(o6_stopSentence),
	/* B4 */ OPCODE(o6_printLine), OPCODE(o6_printText), OPCODE(o6_printDebug), OPCODE(o6_printSystem),
	/* B8 */ OPCODE(o6_printActor), OPCODE(o6_printEgo), OPCODE(o72_talkActor), OPCODE(o72_talkEgo),
	/* BC */ OPCODE(o72_dimArray), OPCODE(o6_stopObjectCode), OPCODE(o6_startObjectQuick), OPCODE(o6_startScriptQuick2),
	/* C0 */ OPCODE(o72_dim2dimArray), OPCODE(o72_traceStatus), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C4 */ OPCODE(o6_abs), OPCODE(o6_distObjectObject), OPCODE(o6_distObjectPt), OPCODE(o6_distPtPt),
	/* C8 */ OPCODE(o72_kernelGetFunctions), OPCODE(o70_kernelSetFunctions), OPCODE(o6_delayFrames), OPCODE(o6_pickOneOf),
	/* CC */ OPCODE(o6_pickOneOfDefault), OPCODE(o6_stampObject), OPCODE(o72_drawWizImage), OPCODE(o72_debugInput),
	/* D0 */ OPCODE(o6_getDateTime), OPCODE(o6_stopTalking), OPCODE(o6_getAnimateVariable), OPCODE(o6_invalid),
	/* D4 */ OPCODE(o6_shuffle), OPCODE(o72_jumpToScript), OPCODE(o6_band), OPCODE(o6_bor),
	/* D8 */ OPCODE(o6_isRoomScriptRunning), OPCODE(o60_closeFile), OPCODE(o72_openFile), OPCODE(o72_readFile),
	/* DC */ OPCODE(o72_writeFile), OPCODE(o72_findAllObjects), OPCODE(o72_deleteFile), OPCODE(o72_rename),
	/* E0 */ OPCODE(o80_drawLine), OPCODE(o72_getPixel), OPCODE(o60_localizeArrayToScript), OPCODE(o80_pickVarRandom),
	/* E4 */ OPCODE(o6_setBoxSet), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* E8 */ OPCODE(o6_invalid), OPCODE(o60_seekFilePos), OPCODE(o72_redimArray), OPCODE(o60_readFilePos),
	/* EC */ OPCODE(o70_copyString), OPCODE(o70_getStringWidth), OPCODE(o70_getStringLen), OPCODE(o70_appendString),
	/* F0 */ OPCODE(o70_concatString), OPCODE(o70_compareString), OPCODE(o70_isResourceLoaded), OPCODE(o72_readINI),
	/* F4 */ OPCODE(o72_writeINI), OPCODE(o70_getStringLenForWidth), OPCODE(o70_getCharIndexInString), OPCODE(o70_findBox),
	/* F8 */ OPCODE(o72_getResourceSize), OPCODE(o72_createDirectory), OPCODE(o72_setSystemMessage), OPCODE(o70_polygonOps),
	/* FC */ OPCODE(o70_polygonHit), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
};

#undef OPCODE

// o80_createSound's sub-opcodes.
enum {
	// Select stores a sound number in _heSndResId, and append and reset then work on it.
	kCreateSoundAppend = 27,
	kCreateSoundReset = 217,
	kCreateSoundSelect = 232,
	kCreateSoundNothing = 255
};

// The value types of the configuration-file opcodes.
enum {
	// Both handlers treat the two codes of a type alike, so 6 and 43 each mean a number and 7 and
	// 77 each mean a string.
	kConfigNumber = 6,
	kConfigNumber2 = 43,
	kConfigString = 7,
	kConfigString2 = 77
};
// The one configuration file the games ship with; the others are the
// games' own, in the save directory.
const char *const kGameConfigFile = "map.ini";

// o80_drawLine's modes.
const struct LineMode {
	// The code is the byte found in the script, the mode is what drawLine takes. Mode 1 has no
	// name of its own because drawLine plots pixels for whatever is neither kLineActor nor
	// kLineWiz.
	byte code;
	int mode;
} kLineModes[] = {{55, 2}, {63, 3}, {66, 1}};
enum {
	kLineActor = 2,
	kLineWiz = 3
};

// drawPixel's flags.
const uint32 kPixelForegroundToBackground = 0x02004000;
// These masks hold several bits and are tested with a plain AND, so one shared bit is enough to
// match. None of them touches the low eight bits, which carry the colour.
const uint32 kPixelBackgroundToForeground = 0x003D2900;
const uint32 kPixelUnsupported = 0x08000000;
const uint32 kPixelBoth = 0x01008000;
const int kPixelScreenWidth = 640;

// o80_cursorCommand's sub-opcodes.
enum {
	kCursorWiz = 0x13,
	kCursorWiz2 = 0x14,
	kCursorWizState = 0x3C,
	kCursorOn = 0x90,
	kCursorOff = 0x91,
	kUserPutOn = 0x92,
	kUserPutOff = 0x93,
	kCursorSoftOn = 0x94,
	kCursorSoftOff = 0x95,
	kUserPutSoftOn = 0x96,
	kUserPutSoftOff = 0x97,
	kCursorCharset = 0x9C,
	kCursorCharsetColors = 0x9D
};

// This is the capacity of the list o80_pickVarRandom takes from the stack.
const int kPickListItems = 100;
// These bits in a variable's number tell o80_pickVarRandom whether a deck belongs to the room or
// to the running script.
const int kRoomVariableBit = 0x8000, kLocalVariableBit = 0x4000;
// Passed to localizeArray in the place where a script number would otherwise go, this marks an
// array as owned by the room.
const int kRoomOwner = 255;

} // End of anonymous namespace

void KlermEngine_v80he::setupOpcodes() {
	_opcodes = kOpcodesHE80;
}

// The Wiz image queue is separate from the queues the base class clears, so it has to be emptied
// here as well.
void KlermEngine_v80he::clearDrawQueues() {
	KlermEngine_v70he::clearDrawQueues();
	_wiz->clearImageQueue();
}

// The chosen sound stays in _heSndResId between calls, so a script must select one before it
// appends or resets. Append takes the sound to add from the stack, while reset passes -1 in its
// place.
void KlermEngine_v80he::o80_createSound() {
	const int code = fetchSubOpcode();
	switch (code) {
	case kCreateSoundSelect:
		_heSndResId = pop();
		break;
	case kCreateSoundAppend:
		appendSound(_heSndResId, pop());
		break;
	case kCreateSoundReset:
		appendSound(_heSndResId, -1);
		break;
	case kCreateSoundNothing:
		break;
	default:
		error("o80_createSound: default case %d", code);
	}
}

// Exactly one value is pushed on every path that returns, so the script's stack stays balanced
// whether or not the file is found.
void KlermEngine_v80he::o80_getFileSize() {
	byte name[256];
	popScriptString(name, sizeof(name));
	// convertFilePath returns an offset into the buffer, so file points inside name and is valid
	// only as long as that array.
	const char *file = (const char *)name + convertFilePath(name, sizeof(name));
	// A file that is not there, or one a script may not name, has no size:
	// -1 tells the script so, where the game itself would have stopped.
	if (!isSafeScriptFileName(file)) {
		push(-1);
		return;
	}
	// Saved files are tried first, so one written by the game hides a file of the same name in the
	// game data. The plain file is opened only when that lookup gives nothing.
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::SeekableReadStream *in = saves ? saves->openForLoading(file) : 0;
	if (!in) {
		Common::File *f = new Common::File();
		if (f->open(file, Common::File::kFileReadMode))
			in = f;
		else
			delete f;
	}
	if (!in) {
		warning("o80_getFileSize: file '%s' not found", file);
		push(-1);
		return;
	}
	push((int)in->size());
	// The stream belongs to this handler whichever of the two sources it came from.
	delete in;
}

void KlermEngine_v80he::o80_stringToInt() {
	const int array = pop();
	const byte *text = getStringAddress(array);
	if (!text)
		error("o80_stringToInt: Reference to zeroed array pointer (%d)", array);
	// atoi stops at the first character that is not part of a number: "12abc" gives 12, and text
	// without leading digits gives 0.
	push(atoi((const char *)text));
}

void KlermEngine_v80he::o80_getSoundVar() {
	// The variable number lies on top of the stack with the sound beneath it. Popping it in a
	// statement of its own fixes that order.
	const int var = pop();
	push(heSound()->getSoundVar(pop(), var));
}

void KlermEngine_v80he::o80_localizeArrayToRoom() {
	localizeArray(pop(), kRoomOwner);
}

// The two double words stand inline in the script. They have to be consumed even though their
// values are not used, or the interpreter would go on to run them as opcodes.
void KlermEngine_v80he::o80_sourceDebug() {
	fetchScriptDWord();
	fetchScriptDWord();
}

// The name is stored in out before it is checked, so it is filled in even when the result is
// false. Callers must test the result before opening anything; o80_readConfigFile still logs the
// refused name.
bool KlermEngine_v80he::configFileName(byte *name, int size, Common::String *out, const char *handler) {
	*out = (const char *)name + convertFilePath(name, size);
	if (!isSafeScriptFileName(out->c_str()))
		return false;
	return true;
}

namespace {

// Both names are checked before they reach getKey or setKey. A failure is only logged, and the
// caller decides what the script gets.
bool validConfigNames(const byte *section, const byte *option, const char *handler) {
	if (Common::ConfigFile::isValidName((const char *)section) && Common::ConfigFile::isValidName((const char *)option))
		return true;
	warning("%s: section '%s' or option '%s' is not a valid name", handler, section, option);
	return false;
}

} // End of anonymous namespace

// The strings come off the stack in reverse order: option, section, then file name. A refused
// name, a missing file and a missing key all leave value empty, so the script receives 0 or an
// empty string instead of an error.
void KlermEngine_v80he::o80_readConfigFile() {
	byte option[128], section[128], name[256];
	popScriptString(option, sizeof(option));
	popScriptString(section, sizeof(section));
	popScriptString(name, sizeof(name));
	const int type = fetchScriptByte();
	if (type != kConfigNumber && type != kConfigNumber2 && type != kConfigString && type != kConfigString2)
		error("o80_readConfigFile: default type %d", type);

	Common::String file, value;
	Common::ConfigFile config;
	if (configFileName(name, sizeof(name), &file, "o80_readConfigFile") &&
	    validConfigNames(section, option, "o80_readConfigFile")) {
		// The shipped file is read from the game data, and other names are looked up among the
		// saved files. The comparison uses the name as convertFilePath left it.
		if (file == kGameConfigFile)
			config.loadFromFile(file);
		else
			config.loadFromSaveFile(file.c_str());
		config.getKey((const char *)option, (const char *)section, value);
	}
	if (type == kConfigNumber || type == kConfigNumber2) {
		push(atoi(value.c_str()));
	} else {
		// Variable 0 is the scratch slot through which the new array's number is handed over, so
		// its former content is lost. The bounds run from 0 to the length inclusive: "abc" gets
		// four elements, of which the copy fills three.
		writeVar(0, 0);
		byte *data = defineArray(0, kHEStringArray, 0, 0, 0, value.size());
		memcpy(data, value.c_str(), value.size());
		push(readVar(0));
	}
	debug(1, "o80_readConfigFile: Filename %s Section %s Option %s Value %s", file.c_str(), section, option,
	      value.c_str());
}

void KlermEngine_v80he::o80_writeConfigFile() {
	// The type has to be read before anything is popped, because it decides whether the value on
	// top of the stack is a number or a string. Option, section and file name lie beneath it.
	const int type = fetchScriptByte();
	byte value[1024];
	switch (type) {
	case kConfigNumber:
	case kConfigNumber2:
		// Numbers are stored as decimal text, the form o80_readConfigFile turns back with atoi.
		snprintf((char *)value, sizeof(value), "%d", pop());
		break;
	case kConfigString:
	case kConfigString2:
		popScriptString(value, sizeof(value));
		break;
	default:
		error("o80_writeConfigFile: default type %d", type);
	}
	byte option[256], section[256], name[256];
	popScriptString(option, sizeof(option));
	popScriptString(section, sizeof(section));
	popScriptString(name, sizeof(name));
	Common::String file;
	// All arguments have been popped by now, so giving up here leaves the stack balanced and no
	// file touched.
	if (!configFileName(name, sizeof(name), &file, "o80_writeConfigFile") ||
	    !validConfigNames(section, option, "o80_writeConfigFile"))
		return;
	Common::ConfigFile config;
	// The present content is loaded first because saving writes out the whole configuration.
	// Without this step the file's other keys would be lost.
	config.loadFromSaveFile(file.c_str());
	config.setKey((const char *)option, (const char *)section, (const char *)value);
	if (!config.saveToSaveFile(file.c_str()))
		warning("o80_writeConfigFile: '%s' could not be written", file.c_str());
	debug(1, "o80_writeConfigFile: Filename %s Section %s Option %s String %s", file.c_str(), section, option, value);
}

void KlermEngine_v80he::o80_setState() {
	const int state = pop();
	const int obj = pop();
	// Only the low 15 bits are kept, so a state of 0x8001 is stored as 1.
	putState(obj, state & 0x7FFF);
	removeObjectFromDrawQueue(getObjectIndex(obj));
}

void KlermEngine_v80he::o80_drawWizPolygon() {
	WizImage wi;
	// Clearing the structure gives every field not set below a value of zero.
	memset(&wi, 0, sizeof(wi));
	// A single popped value fills both coordinates; the image number lies beneath it.
	wi.x1 = wi.y1 = pop();
	wi.resNum = pop();
	wi.flags = kWIFPolygon;
	_wiz->displayWizImage(&wi);
}

// Deals one value per call from a shuffled deck kept in an array. Element 0 holds the index of the
// next card and the cards start at element 1. With three cards and a 2 in element 0, the call
// pushes card 2 and stores 3, the next pushes card 3 and stores 4, and the one after that finds 4
// past the end and reshuffles.
void KlermEngine_v80he::o80_pickVarRandom() {
	int list[kPickListItems];
	// The list is taken off the stack on every call, although only a new deck uses it; otherwise
	// its items would stay behind.
	const int count = getStackList(list, ARRAYSIZE(list));
	const int array = fetchScriptWord();
	// A zero in the variable means that no deck exists yet.
	if (readVar(array) == 0) {
		const int card = dealNewDeck(array, list, count);
		// The deck gets the same owner as the variable that refers to it. A variable with neither
		// bit set leaves its deck unlocalized. The room bit is tested first and wins if both are
		// set.
		if (array & kRoomVariableBit)
			localizeArray(readVar(array), kRoomOwner);
		else if (array & kLocalVariableBit)
			localizeArray(readVar(array), _currentScript);
		push(card);
		return;
	}
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeader(array, &h, &data))
		error("o80_pickVarRandom: invalid array %d", readVar(array));
	const int next = readArray(array, 0, 0);
	if (next >= 0 && next <= h.dim1end) {
		writeArray(array, 0, 0, next + 1);
		push(readArray(array, 0, next));
		return;
	}
	// This is the card dealt last, remembered before the shuffle moves it. An index that points at
	// no card gives 0 instead.
	const int last = next - 1 >= 1 && next - 1 <= h.dim1end ? readArray(array, 0, next - 1) : 0;
	// The shuffle starts at element 1 to leave the index in element 0 alone.
	shuffleArray(array, 1, h.dim1end);
	// If the old last card came out first, it would be dealt twice in a row, so it trades places
	// with the second. After a 7, a shuffle of 7, 4, 9 becomes 4, 7, 9. Decks of one or two cards
	// are left as shuffled.
	if (readArray(array, 0, 1) == last && h.dim1end > 2) {
		const int first = readArray(array, 0, 1);
		writeArray(array, 0, 1, readArray(array, 0, 2));
		writeArray(array, 0, 2, first);
	}
	// Card 1 is dealt by this very call, so the next one starts at 2.
	writeArray(array, 0, 0, 2);
	push(readArray(array, 0, 1));
}

void KlermEngine_v80he::drawPixel(int x, int y, int flags) {
	// A negative row is caught here and does not reach findVirtScreen; it ends in the early return
	// below.
	VirtScreen *vs = y >= 0 ? findVirtScreen(y) : 0;
	// The screen's own width bounds the column: a narrow screen has no
	// pixel at 639.
	if (x < 0 || x >= kPixelScreenWidth || !vs || x >= vs->w)
		return;
	markRectAsDirty((VirtScreenNumber)vs->number, x, x + 1, y, y + 1);
	const int row = y - vs->topline;
	byte *front = vs->getPixels(x, row);
	// A screen may lack a back buffer. The two copying flags then change no pixel, and a plain
	// colour goes to the front only.
	byte *back = vs->backBuf ? vs->getBackPixels(x, row) : 0;
	// The copy flags are tested before the colour is used, so with one of them set the low byte is
	// ignored.
	if (flags & kPixelForegroundToBackground) {
		if (back)
			*back = *front;
	} else if (flags & kPixelBackgroundToForeground) {
		if (back)
			*front = *back;
	} else if (flags & kPixelUnsupported) {
		error("drawPixel: unsupported flag 0x%x", flags);
	} else {
		*front = (byte)flags;
		// Either bit of kPixelBoth is enough. Flags of 0x01008005 put colour 5 in both buffers,
		// while a bare 5 changes the front one only.
		if ((flags & kPixelBoth) && back)
			*back = (byte)flags;
	}
}

// Steps along the longer axis and lets an error sum per axis decide when to move. From (0,0) to
// (4,2) it plots (0,0), (1,0), (2,1), (3,1) and (4,2).
void KlermEngine_v80he::drawLine(int x1, int y1, int x2, int y2, int step, int mode, int id) {
	const int dx = x2 - x1, dy = y2 - y1;
	// A step of 0 would make the remainder below divide by zero, so it counts as 1; for a negative
	// step only the size matters.
	const int s = step == 0 ? 1 : ABS(step);
	const int n = MAX(ABS(dx), ABS(dy));
	// The meaning of id depends on the mode: an actor number, an image number, or the colour and
	// flags for drawPixel. In actor mode the actor itself is moved to each point, so it ends up at
	// the last one plotted.
	const auto drawAt = [&](int x, int y) {
		if (mode == kLineActor) {
			Actor *a = derefActor(id, "drawLine");
			a->putActor(x, y, a->_roomNum);
			drawToBackgroundBuffer(a);
		} else if (mode == kLineWiz) {
			WizImage wi;
			memset(&wi, 0, sizeof(wi));
			wi.resNum = id;
			wi.x1 = x;
			wi.y1 = y;
			_wiz->displayWizImage(&wi);
		} else {
			drawPixel(x, y, id);
		}
	};
	drawAt(x1, y1);
	int ex = 0, ey = 0, k = 0, x = x1, y = y1;
	// The first pass never moves, since neither sum can exceed n yet. That is why the loop runs n
	// + 1 times to make n moves. When both ends coincide, only the point drawn before the loop
	// appears.
	for (int i = 0; i <= n; i++) {
		ex += ABS(dx);
		ey += ABS(dy);
		bool moved = false;
		if (ex > n) {
			ex -= n;
			x += dx >= 0 ? 1 : -1;
			moved = true;
		}
		if (ey > n) {
			ey -= n;
			y += dy >= 0 ? 1 : -1;
			moved = true;
		}
		if (moved) {
			// The end point is drawn even if the step would skip it. With a step of 2, a level
			// line from 0 to 4 is plotted at 0, 1, 3 and 4.
			if (k % s == 0 || i == n)
				drawAt(x, y);
			k++;
		}
	}
}

// The arguments were pushed as x1, y1, x2, y2, id, step and so come off in reverse.
void KlermEngine_v80he::o80_drawLine() {
	const int step = pop();
	const int id = pop();
	const int y2 = pop();
	const int x2 = pop();
	const int y1 = pop();
	const int x1 = pop();
	const int code = fetchSubOpcode();
	// The sub-opcode is translated through the table: 55 draws with an actor, 63 with a Wiz image
	// and 66 with pixels.
	for (const LineMode &m : kLineModes) {
		if (m.code == code) {
			drawLine(x1, y1, x2, y2, step, m.mode, id);
			return;
		}
	}
	error("o80_drawLine: default case %d", code);
}

void KlermEngine_v80he::o80_cursorCommand() {
	const int code = fetchSubOpcode();
	switch (code) {
	case kCursorWiz:
	case kCursorWiz2:
		_wiz->setCursorFromWizImage(pop());
		break;
	case kCursorWizState:
		// The value on top is dropped, but it must be popped to reach the image number beneath it.
		pop();
		_wiz->setCursorFromWizImage(pop());
		break;
	case kCursorOn:
		_cursorState = 1;
		break;
	case kCursorOff:
		_cursorState = 0;
		break;
	case kUserPutOn:
		_userPut = 1;
		break;
	case kUserPutOff:
		_userPut = 0;
		break;
	case kCursorSoftOn:
		// The soft commands count, while the plain ones set 0 or 1 outright. Turning the cursor on
		// softly when it is already at 1 is a fatal script error.
		if (++_cursorState > 1)
			error("%sCursor state greater than 1 in script", _game.heversion >= 100 ? "o100_cursorCommand: " : "");
		break;
	case kCursorSoftOff:
		// There is no lower limit: two soft offs from 1 lead to -1, and it then takes two soft ons
		// to get back to 1.
		_cursorState--;
		break;
	case kUserPutSoftOn:
		_userPut++;
		break;
	case kUserPutSoftOff:
		_userPut--;
		break;
	case kCursorCharset:
		initCharset(pop());
		break;
	case kCursorCharsetColors: {
		int colors[16];
		getStackList(colors, ARRAYSIZE(colors));
		// Each colour goes to the active map and also to the stored map of text slot 1's default
		// charset. The remainder keeps that charset number within the table.
		for (int i = 0; i < 16; i++)
			_charsetColorMap[i] = _charsetData[_textSlots[1]._default.charset % ARRAYSIZE(_charsetData)][i] = (byte)colors[i];
		break;
	}
	default:
		error("o80_cursorCommand: default case %x", code);
	}
	// Scripts see these states through variables, so both are refreshed after every command,
	// including those that changed neither.
	VAR(VAR_CURSORSTATE) = _cursorState;
	VAR(VAR_USERPUT) = _userPut;
}

} // End of namespace Klerm
