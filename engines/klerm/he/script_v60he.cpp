// The opcode set of the HE 60 and 61 games: version 6's table with the
// handlers of their own, the screen-rectangle kernel functions and their
// run-length packing, the script files and the HE timers.

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

// Runs the script opcodes of HE 60 and 61 by looking each opcode byte up in a 256-entry table and
// calling the handler found there. Handlers take arguments from the script stack, last pushed
// first, and read sub-opcodes and inline text from the bytes at _scriptPointer, so a missed pop or
// an unskipped text puts the interpreter out of step. Room and actor handlers peek at the
// sub-opcode and hand those shared with version 6 on unread. Saved screen rectangles and file
// contents travel in byte arrays whose handle passes through variable 0. Script files live in two
// parallel slot tables, one for input and one for output, filled by openScriptFile and emptied by
// o60_closeFile.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v60he::x), #x }

namespace {

// Named by the assertions of the file opcodes.
const char *const kSourceFile = "engines/klerm/he/script_v60he.cpp";

// The position of an entry is its opcode, so one entry added or dropped would shift the meaning of
// all that follow. Unused opcodes hold o6_invalid to keep the places. Several opcodes may share a
// handler: 0x65, 0x66 and 0xBD all stop the object code, 0x1A and 0xA7 both pop.
const OpcodeEntry kOpcodesHE60[256] = {
	/* 00 */ OPCODE(o6_pushByte), OPCODE(o6_pushWord), OPCODE(o6_pushByteVar), OPCODE(o6_pushWordVar),
	/* 04 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayRead), OPCODE(o6_wordArrayRead),
	/* 08 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayIndexedRead), OPCODE(o6_wordArrayIndexedRead),
	/* 0C */ OPCODE(o6_dup), OPCODE(o6_not), OPCODE(o6_eq), OPCODE(o6_neq),
	/* 10 */ OPCODE(o6_gt), OPCODE(o6_lt), OPCODE(o6_le), OPCODE(o6_ge),
	/* 14 */ OPCODE(o6_add), OPCODE(o6_sub), OPCODE(o6_mul), OPCODE(o6_div),
	/* 18 */ OPCODE(o6_land), OPCODE(o6_lor), OPCODE(o6_pop), OPCODE(o6_invalid),
	/* 1C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 20 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 24 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 28 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 2C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 30 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 34 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 38 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 3C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 40 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_writeByteVar), OPCODE(o6_writeWordVar),
	/* 44 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayWrite), OPCODE(o6_wordArrayWrite),
	/* 48 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayIndexedWrite), OPCODE(o6_wordArrayIndexedWrite),
	/* 4C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteVarInc), OPCODE(o6_wordVarInc),
	/* 50 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayInc), OPCODE(o6_wordArrayInc),
	/* 54 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteVarDec), OPCODE(o6_wordVarDec),
	/* 58 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayDec), OPCODE(o6_wordArrayDec),
	/* 5C */ OPCODE(o6_if), OPCODE(o6_ifNot), OPCODE(o6_startScript), OPCODE(o6_startScriptQuick),
	/* 60 */ OPCODE(o6_startObject), OPCODE(o6_drawObject), OPCODE(o6_drawObjectAt), OPCODE(o6_invalid),
	/* 64 */ OPCODE(o6_invalid), OPCODE(o6_stopObjectCode), OPCODE(o6_stopObjectCode), OPCODE(o6_endCutscene),
	/* 68 */ OPCODE(o6_cutscene), OPCODE(o6_stopMusic), OPCODE(o6_freezeUnfreeze), OPCODE(o6_cursorCommand),
	/* 6C */ OPCODE(o6_breakHere), OPCODE(o6_ifClassOfIs), OPCODE(o6_setClass), OPCODE(o6_getState),
	/* 70 */ OPCODE(o60_setState), OPCODE(o6_setOwner), OPCODE(o6_getOwner), OPCODE(o6_jump),
	/* 74 */ OPCODE(o6_startSound), OPCODE(o6_stopSound), OPCODE(o6_startMusic), OPCODE(o6_stopObjectScript),
	/* 78 */ OPCODE(o6_panCameraTo), OPCODE(o6_actorFollowCamera), OPCODE(o6_setCameraAt), OPCODE(o6_loadRoom),
	/* 7C */ OPCODE(o6_stopScript), OPCODE(o6_walkActorToObj), OPCODE(o6_walkActorTo), OPCODE(o6_putActorAtXY),
	/* 80 */ OPCODE(o6_putActorAtObject), OPCODE(o6_faceActor), OPCODE(o6_animateActor), OPCODE(o6_doSentence),
	/* 84 */ OPCODE(o6_pickupObject), OPCODE(o6_loadRoomWithEgo), OPCODE(o6_invalid), OPCODE(o6_getRandomNumber),
	/* 88 */ OPCODE(o6_getRandomNumberRange), OPCODE(o6_invalid), OPCODE(o6_getActorMoving), OPCODE(o6_isScriptRunning),
	/* 8C */ OPCODE(o6_getActorRoom), OPCODE(o6_getObjectX), OPCODE(o6_getObjectY), OPCODE(o6_getObjectOldDir),
	/* 90 */ OPCODE(o6_getActorWalkBox), OPCODE(o6_getActorCostume), OPCODE(o6_findInventory), OPCODE(o6_getInventoryCount),
	/* 94 */ OPCODE(o6_getVerbFromXY), OPCODE(o6_beginOverride), OPCODE(o6_endOverride), OPCODE(o6_setObjectName),
	/* 98 */ OPCODE(o6_isSoundRunning), OPCODE(o6_setBoxFlags), OPCODE(o6_invalid), OPCODE(o6_resourceRoutines),
	/* 9C */ OPCODE(o60_roomOps), OPCODE(o60_actorOps), OPCODE(o6_verbOps), OPCODE(o6_getActorFromXY),
	/* A0 */ OPCODE(o6_findObject), OPCODE(o6_pseudoRoom), OPCODE(o6_getActorElevation), OPCODE(o6_getVerbEntrypoint),
	/* A4 */ OPCODE(o6_arrayOps), OPCODE(o6_saveRestoreVerbs), OPCODE(o6_drawBox), OPCODE(o6_pop),
	/* A8 */ OPCODE(o6_getActorWidth), OPCODE(o6_wait), OPCODE(o6_getActorScaleX), OPCODE(o6_getActorAnimCounter),
	/* AC */ OPCODE(o6_invalid), OPCODE(o6_isAnyOf), OPCODE(o6_systemOps), OPCODE(o6_isActorInBox),
	/* B0 */ OPCODE(o6_delay), OPCODE(o6_delaySeconds), OPCODE(o6_delayMinutes), OPCODE(o6_stopSentence),
	/* B4 */ OPCODE(o6_printLine), OPCODE(o6_printText), OPCODE(o6_printDebug), OPCODE(o6_printSystem),
	/* B8 */ OPCODE(o6_printActor), OPCODE(o6_printEgo), OPCODE(o6_talkActor), OPCODE(o6_talkEgo),
	/* BC */ OPCODE(o6_dimArray), OPCODE(o6_stopObjectCode), OPCODE(o6_startObjectQuick), OPCODE(o6_startScriptQuick2),
	/* C0 */ OPCODE(o6_dim2dimArray), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C4 */ OPCODE(o6_abs), OPCODE(o6_distObjectObject), OPCODE(o6_distObjectPt), OPCODE(o6_distPtPt),
	/* C8 */ OPCODE(o60_kernelGetFunctions), OPCODE(o60_kernelSetFunctions), OPCODE(o6_delayFrames), OPCODE(o6_pickOneOf),
	/* CC */ OPCODE(o6_pickOneOfDefault), OPCODE(o6_stampObject), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* D0 */ OPCODE(o6_getDateTime), OPCODE(o6_stopTalking), OPCODE(o6_getAnimateVariable), OPCODE(o6_invalid),
	/* D4 */ OPCODE(o6_shuffle), OPCODE(o6_jumpToScript), OPCODE(o6_band), OPCODE(o6_bor),
	/* D8 */ OPCODE(o6_isRoomScriptRunning), OPCODE(o60_closeFile), OPCODE(o60_openFile), OPCODE(o60_readFile),
	/* DC */ OPCODE(o60_writeFile), OPCODE(o6_findAllObjects), OPCODE(o60_deleteFile), OPCODE(o60_rename),
	/* E0 */ OPCODE(o60_soundOps), OPCODE(o6_getPixel), OPCODE(o60_localizeArrayToScript), OPCODE(o6_pickVarRandom),
	/* E4 */ OPCODE(o6_setBoxSet), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* E8 */ OPCODE(o6_invalid), OPCODE(o60_seekFilePos), OPCODE(o60_redimArray), OPCODE(o60_readFilePos),
	/* EC */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F0 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F4 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F8 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* FC */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
};

#undef OPCODE

// o60_roomOps's sub-opcodes of its own; the others are version 6's.
enum {
	kRoomOpScreen = 174,
	kRoomOpEffects = 181,
	kRoomOpShadowPalette = 183,
	kRoomOpCopyPalColor = 220,
	kRoomOpSaveLoad = 221,
	kRoomOpSwapObjects = 234,
	kRoomOpRoomPalette = 236
};
// Sub-opcodes that o60_roomOps forwards to o6_roomOps. A code in neither this list nor the enum
// above ends in the handler's default error.
const byte kV6RoomOps[] = {172, 175, 176, 177, 179, 180, 182, 186, 187, 213};

// o60_actorOps's sub-opcodes of its own.
enum {
	kActorOpDefaultClip = 30,
	kActorOpPalette = 86,
	kActorOpShadow = 98,
	kActorOpTalkCharset = 156,
	kActorOpCurrent = 197,
	kActorOpDrawToBackground = 218,
	kActorOpResetBackground = 219,
	kActorOpTalkQueue = 225
};
const byte kV6ActorOps[] = {76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 87, 88, 89, 91, 92, 93, 94,
                             95, 96, 97, 99, 198, 215, 216, 217};

// The kernel functions.
enum {
	kKernelScreenRect = 1
};
// First arguments that o60_kernelSetFunctions accepts without acting on them. Their arguments have
// left the stack by then, so the script carries on in step.
const byte kInertKernelSetFunctions[] = {3, 4, 5, 6, 8};
// Capacity of the argument array handed to getStackList, counting the function number in args[0].
const int kKernelArguments = 29;

// o60_soundOps's sub-opcodes.
enum {
	kSoundOpMusicVolume = 0xDE,
	kSoundOpIgnored = 0xDF,
	kSoundOpOverrideFreq = 0xE0
};

// The colours sub-opcode of the print opcodes.
const int kTextColors = 0xF9;
const int kTextColorList = 31;

// o60_redimArray's types.
const struct RedimType {
	// Pairs the type byte that follows the redim opcode in the script with the array type stored
	// in the array header.
	byte code;
	int type;
} kRedimTypes[] = {{199, KlermEngine_v6::kIntArray}, {202, KlermEngine_v6::kByteArray}};

// File sizes and modes of the HE 60 file opcodes.
enum {
	kFileRead = 1,
	kFileWrite = 2
};
// Buffer size for a file name, terminator included, so at most 99 characters of a name are kept.
const int kInlineNameSize = 100;
// Special sizes of the read and write opcodes: one byte or one 16-bit word goes through the stack
// instead of an array. They are negative so that they can't be mistaken for a byte count.
const int kReadByte = -1, kReadWord = -2;
// Seek whence of the scripts: from the start, the position, the end.
const int kScriptSeekOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};


// One packed row of the screen-rectangle format: runs (odd header) and
// literals (even header) of 1 to 128 pixels.
const int kMaxPacket = 128;

// Emits one literal packet, a header and then the pixels, and moves dst past it. With a null dst
// it writes nothing but still returns the size, which lets the same packing code measure first and
// write later. Three pixels give header 4 and a size of 4; 128 pixels give header 254.
int writeLiteral(byte *&dst, const byte *pixels, int count) {
	if (dst) {
		*dst++ = (byte)(2 * (count - 1));
		memcpy(dst, pixels, count);
		dst += count;
	}
	return count + 1;
}

// Emits a run as an odd header and the repeated value, 2 bytes whatever the length. A run of 3 has
// header 5 and one of 128 has header 255, the largest a byte can hold. A null dst measures, as in
// writeLiteral.
int writeRun(byte *&dst, byte value, int count) {
	if (dst) {
		*dst++ = (byte)(2 * count - 1);
		*dst++ = value;
	}
	return 2;
}

// Packs one row of at least one pixel and returns its packed size. Pixels gather in buffer, where
// streak is the index at which the current stretch of equal pixels begins. The row 1 2 3 3 3
// becomes the literal 02 01 02 and the run 05 03, 5 bytes in all. No state outlives the call, so a
// packet can't cross from one row into the next.
int packRow(const byte *src, int width, byte *&dst) {
	// The pixel under test is stored before the length is checked, so the buffer briefly holds 129
	// entries.
	byte buffer[kMaxPacket + 2];
	int size = 0;
	int n = 1, streak = 0;
	bool run = false;
	buffer[0] = src[0];
	for (int i = 1; i < width; i++) {
		const byte p = src[i], q = src[i - 1];
		buffer[n++] = p;
		if (!run) {
			// The new pixel is the 129th: the 128 before it leave as a full literal and it starts
			// the next packet alone.
			if (n > kMaxPacket) {
				size += writeLiteral(dst, buffer, kMaxPacket);
				buffer[0] = p;
				n = 1;
				streak = 0;
			} else if (p != q) {
				// The pixel differs from the one before, so a new stretch of equal pixels can
				// begin no earlier than here.
				streak = n - 1;
			} else {
				const int length = n - streak;
				// A streak that begins the buffer turns into a run at 2, a
				// later one only at 3: two equal bytes cost no more as a
				// literal.
				if (streak == 0 ? length >= 2 : length > 2) {
					if (streak > 0) {
						size += writeLiteral(dst, buffer, streak);
						// The equal pixels move to the front once the literal before them is out,
						// which leaves streak at 0 for as long as a run lasts. Source and target
						// can overlap: in 1 2 3 3 3, three entries move down by two. That is why
						// this is memmove and not memcpy.
						memmove(buffer, buffer + streak, length);
						n = length;
						streak = 0;
					}
					run = true;
				}
			}
		} else if (p != q || n - streak > kMaxPacket) {
			// The run ends at a different pixel or at its 129th equal one. Either way the current
			// pixel isn't part of the packet, hence the minus one, and it opens a new buffer as a
			// possible literal.
			size += writeRun(dst, q, n - streak - 1);
			buffer[0] = p;
			n = 1;
			streak = 0;
			run = false;
		}
	}
	// At least one pixel is still pending here, because each flush inside the loop leaves the
	// current pixel behind in the buffer.
	if (run)
		size += writeRun(dst, buffer[streak], n - streak);
	else
		size += writeLiteral(dst, buffer, n);
	return size;
}


} // End of anonymous namespace

void KlermEngine_v60he::resetKlerm() {
	KlermEngine_v6::resetKlerm();
	// This game's cursors have their hot spot in the middle.
	if (_game.id == GID_FUNPACK)
		setCursorHotspot(16, 16);
}

void KlermEngine_v60he::setupOpcodes() {
	_opcodes = kOpcodesHE60;
}

// A byte can't index outside the 256 entries, so no range check is needed. Opcodes without a
// handler of their own reach o6_invalid through the table.
void KlermEngine_v60he::executeOpcode(byte i) {
	const OpcodeProc proc = _opcodes[i].proc;
	(this->*proc)();
}

const char *KlermEngine_v60he::getOpcodeName(byte i) {
	return _opcodes[i].desc;
}

SoundHE *KlermEngine_v60he::heSound() {
	// Every HE game's engine makes its sound object a SoundHE.
	return static_cast<SoundHE *>(_sound);
}

void KlermEngine_v60he::heComponentMissing(const char *handler, const char *component) {
	error("Klerm HE %d: %s needs %s, which is not supported yet", _game.heversion, handler, component);
}

// Timers.

void KlermEngine_v60he::setHETimer(int timer) {
	// Timers are numbered 1 to 15; 0 is refused. The slot keeps the moment of the call, and
	// getHETimer subtracts it from the clock later.
	checkRange(1, timer, 15, "setHETimer: Timer");
	_heTimers[timer] = (int32)_system->getMillis();
}

int KlermEngine_v60he::getHETimer(int timer) {
	checkRange(1, timer, 15, "getHETimer: Timer");
	// Returns the milliseconds since setHETimer was called for this timer: set at 5000 and asked
	// at 7500, it gives 2500. Asking doesn't restart the timer.
	return (int32)_system->getMillis() - _heTimers[timer];
}

// Objects, rooms and actors.

void KlermEngine_v60he::o60_setState() {
	const int state = pop();
	const int obj = pop();
	// Bit 15 asks for a quiet change: 0x8001 stores state 1 without marking the object's strips
	// for redrawing. From HE 72 on the object also leaves the draw queue, so a drawing queued
	// earlier isn't carried out.
	if (state & 0x8000) {
		putState(obj, state & 0x7FFF);
		if (_game.heversion >= 72)
			removeObjectFromDrawQueue(getObjectIndex(obj));
		return;
	}
	putState(obj, state);
	markObjectStripsDirty(obj);
	if (_backgroundNeedsRedraw)
		clearDrawObjectQueue();
}

// Exchanges two local objects' entries in _objs, but only when object1 stands after object2. Once
// swapped they are in the wanted order, so repeating the call changes nothing. An object that
// isn't in the list, or the same object given twice, also leaves everything as it was.
void KlermEngine_v60he::swapObjects(int object1, int object2) {
	int idx1 = -1, idx2 = -1;
	for (int i = 0; i < _numLocalObjects; i++) {
		if (_objs[i].objectNumber == object1)
			idx1 = i;
		if (_objs[i].objectNumber == object2)
			idx2 = i;
	}
	if (idx1 == -1 || idx2 == -1 || idx2 >= idx1)
		return;
	// Both objects' scripts are stopped before their entries change places.
	stopObjectScript(object1);
	stopObjectScript(object2);
	const ObjectData tmp = _objs[idx1];
	_objs[idx1] = _objs[idx2];
	_objs[idx2] = tmp;
}

void KlermEngine_v60he::o60_roomOps() {
	const int code = peekSubOpcode();
	// The sub-opcode has only been peeked at, since o6_roomOps reads it itself. Fetching it before
	// this test would make version 6's handler take the next script byte for the code.
	if (isOneOf(code, kV6RoomOps)) {
		o6_roomOps();
		return;
	}
	fetchSubOpcode();
	switch (code) {
	case kRoomOpScreen: {
		const int bottom = pop();
		const int top = pop();
		// Up to HE 70 the script's bottom value counts. Later versions use the full screen height,
		// but the value has been popped all the same.
		initScreens(top, _game.heversion <= 70 ? bottom : _screenHeight);
		break;
	}
	case kRoomOpEffects: {
		// Popped whatever the version, because the script has pushed it either way; games after HE
		// 69 then ignore it.
		const int value = pop();
		if (_game.heversion <= 69)
			setRoomEffects(value);
		break;
	}
	case kRoomOpShadowPalette: {
		const int last = pop();
		const int first = pop();
		const int b = pop();
		const int g = pop();
		const int r = pop();
		// Only HE 60 builds the shadow palette here. The five values are taken off first in every
		// version, to keep the stack level.
		if (_game.heversion == 60)
			buildShadowPalette(r, g, b, first, last, 0, 256);
		break;
	}
	case kRoomOpCopyPalColor: {
		// The destination lies on top of the stack and the source below it. The first pop has a
		// statement of its own because C++ doesn't fix the order in which two arguments of one
		// call are evaluated.
		const int dst = pop();
		copyPalColor(dst, pop());
		break;
	}
	case kRoomOpSaveLoad: {
		// The file name is the one the slot's save gets anyway.
		const int len = messageLength(0);
		// Steps over the inline file name and its terminating zero, so that the interpreter
		// resumes at the next opcode.
		_scriptPointer += len + 1;
		// Nothing is saved or loaded at this point. The handler just records the request, the slot
		// and the temporary flag for code that runs later.
		_saveLoadRequest = pop();
		_saveLoadSlot = 1;
		_saveLoadTemporary = true;
		break;
	}
	case kRoomOpSwapObjects: {
		const int object2 = pop();
		swapObjects(pop(), object2);
		break;
	}
	case kRoomOpRoomPalette: {
		const int room = pop();
		setRoomPaletteHE(pop(), room);
		break;
	}
	default:
		error("o60_roomOps: default case %d", code);
	}
}

// Finds the palette in three steps, from the room resource to its PALS block to the numbered
// palette inside it. Each step needs the one before, and a failure at any of them is a fatal error
// rather than a skipped palette change.
void KlermEngine_v60he::setRoomPaletteHE(int palette, int room) {
	const byte *roomptr = getResourceAddress(rtRoom, room);
	if (!roomptr)
		error("Assertion failed roomptr (%s, %d)", __FILE__, __LINE__);
	const byte *pals = findResource(MKTAG('P', 'A', 'L', 'S'), roomptr);
	if (!pals)
		error("Assertion failed pals (%s, %d)", __FILE__, __LINE__);
	const byte *rgbs = getPaletteFromWrap(pals, palette);
	if (!rgbs)
		error("Assertion failed rgbs (%s, %d)", __FILE__, __LINE__);
	setPaletteFromPtr(rgbs, -1);
}

// Stores a line of speech for an actor along with the speech offset and colour the actor has at
// this moment, so changing them later doesn't affect a line already queued. A slot that is in use
// is overwritten.
void KlermEngine_v60he::fillTalkQueue(Actor *a, int slot, const byte *text) {
	if (slot < 0 || slot >= kTalkQueueEntries) {
		warning("Talk queue slot %d of actor %d out of range", slot, a->_actorNum);
		return;
	}
	// The table is created on first use, with room for every actor at once. It is one flat list:
	// the entries of actor 3 begin at 3 * kTalkQueueEntries.
	if (_heTalkQueues.empty()) {
		const TalkQueueEntry empty = TalkQueueEntry();
		for (int i = 0; i < _numActors * kTalkQueueEntries; i++)
			_heTalkQueues.push_back(empty);
	}
	TalkQueueEntry &e = _heTalkQueues[a->_actorNum * kTalkQueueEntries + slot];
	e.x = a->_speechOffsetX;
	e.y = a->_speechOffsetY;
	e.color = a->_speechColor;
	e.flag = 0;
	// Text too long for the entry is cut. strncpy adds no terminator in that case, so the last
	// byte is set by hand.
	strncpy((char *)e.text, (const char *)text, sizeof(e.text) - 1);
	e.text[sizeof(e.text) - 1] = 0;
}

void KlermEngine_v60he::o60_actorOps() {
	const int code = peekSubOpcode();
	// Selecting the current actor is also left to version 6, and this must come before the lookup
	// below, which depends on _curActor already being valid.
	if (code == kActorOpCurrent || isOneOf(code, kV6ActorOps)) {
		o6_actorOps();
		return;
	}
	fetchSubOpcode();
	Actor *a = derefActorSafe(_curActor, actorOpsLabel("o60_actorOps"));
	if (!a) {
		// The queued line's text follows the opcode: it is passed over, not
		// run.
		if (code == kActorOpTalkQueue)
			_scriptPointer += messageLength(0) + 1;
		return;
	}
	switch (code) {
	case kActorOpDefaultClip: {
		// The script pushes left, top, right, bottom, so they come off in the opposite order.
		_defaultActorClip.bottom = (int16)pop();
		_defaultActorClip.right = (int16)pop();
		_defaultActorClip.top = (int16)pop();
		_defaultActorClip.left = (int16)pop();
		break;
	}
	case kActorOpPalette: {
		const int value = pop();
		const int slot = pop();
		checkRange(0, slot, 255, "o60_actorOps: palette slot");
		// The slot names a colour of the costume's own palette, not a place
		// in the actor's map.
		a->remapActorPaletteColor(slot, value);
		a->_redrawNeeded = true;
		break;
	}
	case kActorOpShadow:
		a->_shadowKind = pop();
		a->_redrawNeeded = true;
		break;
	case kActorOpTalkCharset:
		a->_charsetNum = pop();
		break;
	case kActorOpDrawToBackground:
		drawToBackgroundBuffer(a);
		break;
	case kActorOpResetBackground:
		a->_drawIntoBackground = false;
		// Clearing the flag alone wouldn't change the picture: the background under the actor has
		// to be restored and the actor drawn again.
		a->_bgRestoreNeeded = true;
		a->_redrawNeeded = true;
		break;
	case kActorOpTalkQueue: {
		byte text[sizeof(TalkQueueEntry::text)];
		// The text comes from the script bytes and the slot from the stack, so reading the one
		// doesn't disturb the other.
		copyInlineText(text, sizeof(text));
		fillTalkQueue(a, pop(), text);
		break;
	}
	default:
		error("o60_actorOps: default case %d", code);
	}
}

void KlermEngine_v60he::drawToBackgroundBuffer(Actor *a) {
	a->drawToBackgroundBuffer(a->_position.x, a->_position.y);
}

// Copies the zero-terminated text at the script pointer into dst and moves the pointer past it.
// The pointer advances by the length in the script, not by what fitted into dst, so even a name
// too long for its buffer is skipped as a whole.
void KlermEngine_v60he::copyInlineText(byte *dst, int size) {
	const int len = messageLength(0);
	convertMessageToString(_scriptPointer, dst, size);
	_scriptPointer += len + 1;
}

// The screen rectangles.

int KlermEngine_v60he::saveScreenRect(byte *dst, int x1, int y1, int x2, int y2) {
	VirtScreen &vs = _virtScreens[kMainVirtScreen];
	// A rectangle off the screen keeps to the screen: the restore clips
	// the same way, so the two agree.
	x1 = MAX(x1, 0);
	y1 = MAX(y1, 0);
	x2 = MIN(x2, (int)vs.w - 1);
	y2 = MIN(y2, (int)vs.h - 1);
	// A rectangle wholly off the screen has its corners crossed after clipping, and it counts as
	// empty with size 0. The test also gives packRow the width of at least one pixel that it
	// needs.
	if (y1 > y2 || x1 > x2 || !vs.backBuf)
		return 0;
	// Each row is packed separately, and packRow moves dst on as it writes. With a null dst the
	// loop just adds up the size.
	int size = 0;
	for (int y = y1; y <= y2; y++)
		size += packRow(vs.getBackPixels(x1, y), x2 - x1 + 1, dst);
	return size;
}

// Unpacks an array made by saveScreenRect into both the visible and the back buffer of the main
// screen. The format holds no width or height, so the script has to pass the same corners as for
// saving, or the pixels land in the wrong rows.
void KlermEngine_v60he::restoreScreenRect(int array, int x1, int y1, int x2, int y2) {
	uint32 bytes = 0;
	const byte *src = arrayElements(array, &bytes);
	if (!src) {
		warning("restoreScreenRect: there is no array %d", array);
		return;
	}
	VirtScreen &vs = _virtScreens[kMainVirtScreen];
	x1 = MAX(x1, 0);
	y1 = MAX(y1, 0);
	x2 = MIN(x2, (int)vs.w - 1);
	y2 = MIN(y2, (int)vs.h - 1);
	if (y1 > y2 || x1 > x2 || !vs.backBuf)
		return;
	const byte *end = src + bytes;
	// The packet state lives outside both loops, so decoding goes by pixel count and doesn't care
	// where a row ends.
	int count = 0;
	bool literal = false;
	byte value = 0;
	for (int y = y1; y <= y2; y++) {
		for (int x = x1; x <= x2; x++) {
			if (count == 0) {
				if (src >= end) {
					warning("restoreScreenRect: the packed rectangle ends early");
					// The break leaves just the inner loop; moving y to the last row ends the
					// outer one too. What was drawn so far is still marked dirty below.
					y = y2;
					break;
				}
				const byte h = *src++;
				// Undoes both header forms: 5 gives a run of 3, 4 a literal of 3, and 254 and 255
				// both give 128. The lowest bit tells them apart.
				count = (h >> 1) + 1;
				literal = !(h & 1);
				if (!literal) {
					if (src >= end)
						break;
					value = *src++;
				}
			}
			if (literal) {
				if (src >= end) {
					// Dropping the rest of the literal sends the next pixel through the header
					// branch above, which finds the data used up and ends the restore with its
					// warning.
					count = 0;
					continue;
				}
				value = *src++;
			}
			count--;
			*vs.getPixels(x, y) = value;
			*vs.getBackPixels(x, y) = value;
		}
	}
	markRectAsDirty(kMainVirtScreen, x1, x2, y1, y2 + 1, USAGE_BIT_RESTORED);
}

void KlermEngine_v60he::o60_kernelGetFunctions() {
	int args[kKernelArguments];
	getStackList(args, ARRAYSIZE(args));
	if (args[0] != kKernelScreenRect)
		error("o60_kernelGetFunctions: default case %d", args[0]);
	// First of two passes: a null target makes saveScreenRect measure, so the array can be created
	// before the second call fills it. Both calls must get the same corners, or the data could
	// outgrow the array.
	const int size = saveScreenRect(0, args[1], args[2], args[3], args[4]);
	// Variable 0 carries the handle of the new array from defineArray to the push below. Clearing
	// it first means that defineArray finds no earlier array's handle there.
	writeVar(0, 0);
	byte *data = defineArray(0, kByteArray, 0, size);
	saveScreenRect(data, args[1], args[2], args[3], args[4]);
	push(readVar(0));
}

void KlermEngine_v60he::o60_kernelSetFunctions() {
	int args[kKernelArguments];
	const int count = getStackList(args, ARRAYSIZE(args));
	if (args[0] == kKernelScreenRect) {
		restoreScreenRect(args[1], args[2], args[3], args[4], args[5]);
		return;
	}
	if (!isOneOf(args[0], kInertKernelSetFunctions))
		error("o60_kernelSetFunctions: default case %d (param count %d)", args[0], count);
}

// Sound.

void KlermEngine_v60he::o60_soundOps() {
	const int code = fetchScriptByte();
	// Popped before the switch, so the ignored sub-opcode uses up its argument like the others.
	const int value = pop();
	switch (code) {
	case kSoundOpMusicVolume:
		if (_musicEngine)
			_musicEngine->setMusicVolume(value);
		break;
	case kSoundOpIgnored:
		break;
	case kSoundOpOverrideFreq:
		heSound()->setOverrideFreq(value);
		break;
	default:
		error("o60_soundOps: default case 0x%x", code);
	}
}

// Arrays.

void KlermEngine_v60he::localizeArray(int array, byte slot) {
	if (_game.heversion >= 80)
		array &= ~kArrayHandleTag;
	if (array < 0 || array >= _numArray)
		error("o60_localizeArrayToScript(%d): array slot out of range", array);
	_arraySlot[array] = slot;
}

void KlermEngine_v60he::o60_localizeArrayToScript() {
	localizeArray(pop(), _currentScript);
}

// Gives an existing array a new shape by rewriting its header; the data stay where they are. The
// size in bytes must therefore stay the same: 20 byte elements can become 10 integers, with dim1 =
// 9 and dim2 = 0, because dimensions are given as last indexes. Any other size is a fatal error.
void KlermEngine_v60he::redimArray(int array, int dim2, int dim1, int type) {
	if (readVar(array) == 0)
		error("redimArray: Reference to zeroed array pointer");
	byte *ah = lookUpArray(array);
	if (!ah)
		error("redimArray: Invalid array (%d) reference", readVar(array));
	const int newWidth = type == kIntArray ? 2 : 1;
	const int oldWidth = READ_LE_UINT16(ah + 2) == kIntArray ? 2 : 1;
	// The products are formed in 64 bits so that large dimensions from a script can't overflow and
	// match by accident.
	const int64 newSize = ((int64)dim2 + 1) * ((int64)dim1 + 1) * newWidth;
	const int64 oldSize = (int64)READ_LE_UINT16(ah) * READ_LE_UINT16(ah + 4) * oldWidth;
	// Negative dimensions need a test of their own, since two negative factors can multiply to a
	// plausible positive size.
	if (newSize != oldSize || dim1 < 0 || dim2 < 0)
		error("redimArray: array %d redim mismatch", readVar(array));
	WRITE_LE_UINT16(ah, (uint16)(dim1 + 1));
	WRITE_LE_UINT16(ah + 2, (uint16)type);
	WRITE_LE_UINT16(ah + 4, (uint16)(dim2 + 1));
}

void KlermEngine_v60he::o60_redimArray() {
	const int p1 = pop();
	const int p2 = pop();
	const int code = fetchScriptByte();
	int type = -1;
	for (const RedimType &t : kRedimTypes) {
		if (t.code == code)
			type = t.type;
	}
	if (type < 0)
		error("o60_redimArray: default type %d", code);
	const int array = fetchScriptWord();
	// A zero on top of the stack means a one-dimensional array whose last index is the other
	// value: 9 below 0 gives 10 elements. With 4 on top of 9 the array has 10 rows of 5.
	if (p1 == 0)
		redimArray(array, 0, p2, type);
	else
		redimArray(array, p2, p1, type);
}

// Returns the first element of an array, past its header, and sets bytes to the data size. It
// returns null and leaves bytes untouched when the number is out of range, the resource isn't
// there or it is shorter than a header, so callers must test the pointer first. Number 0 stands
// for no array.
byte *KlermEngine_v60he::arrayElements(int number, uint32 *bytes) {
	if (_game.heversion >= 80)
		number &= ~kArrayHandleTag;
	if (number <= 0 || number >= _numArray)
		return 0;
	byte *ptr = getResourceAddress(rtString, number);
	if (!ptr)
		return 0;
	const uint32 size = getResourceSize(rtString, number);
	if (size < (uint32)kArrayHeaderSize)
		return 0;
	*bytes = size - kArrayHeaderSize;
	return ptr + kArrayHeaderSize;
}

uint32 KlermEngine_v60he::arrayElementCount(int number) {
	uint32 bytes = 0;
	const byte *data = arrayElements(number, &bytes);
	// Multiplies the two dimension counts that redimArray writes at header offsets 0 and 4, found
	// here by counting back from the data. The result is capped at the bytes really present, and
	// is 0 when there is no array.
	return data ? MIN<uint32>((uint32)READ_LE_UINT16(data - 6) * READ_LE_UINT16(data - 2), bytes) : 0;
}

// Text.

void KlermEngine_v60he::decodeParseString(int m, int n) {
	// The sub-opcode is left unread for version 6 unless it is the colour one.
	if (peekSubOpcode() != kTextColors) {
		KlermEngine_v6::decodeParseString(m, n);
		return;
	}
	fetchSubOpcode();
	TextSlot &slot = _textSlots[m];
	const int count = pop();
	if (count == 1) {
		slot.color = pop();
		return;
	}
	// getStackList takes the count from the stack itself, so the count popped for the test above
	// goes back first.
	push(count);
	int colors[kTextColorList];
	getStackList(colors, ARRAYSIZE(colors));
	for (int i = 0; i < 16; i++) {
		// The first 16 colours go into the map in use now and into the row kept for the slot's
		// default charset; longer lists are read but the rest has no effect.
		_charsetColorMap[i] = (byte)colors[i];
		_charsetData[slot._default.charset % ARRAYSIZE(_charsetData)][i] = (byte)colors[i];
	}
	slot.color = (byte)colors[0];
}

// Files.

int KlermEngine_v60he::convertFilePath(byte *path, int size) {
	debug(1, "convertFilePath: original filePath is %s", path);
	int n = messageLength(path, size);
	// A negative length means no end was found within the buffer, so the text is cut at the last
	// byte.
	if (n < 0)
		n = size - 1;
	path[n] = 0;
	const char separator = _game.platform == Common::kPlatformMacintosh ? ':' : '\\';
	for (int i = 0; i < n; i++) {
		if (path[i] == separator)
			path[i] = '/';
	}
	int offset = 0;
	if (n >= 2 && (path[0] == '.' || path[0] == '*') && path[1] == '/') {
		offset = 2;
	} else if (n >= 2 && path[0] == 'c' && path[1] == ':') {
		for (int i = n - 1; i >= 0; i--) {
			if (path[i] == '/') {
				offset = i + 1;
				break;
			}
		}
	}
	debug(1, "convertFilePath: converted filePath is %s", path + offset);
	return offset;
}

bool KlermEngine_v60he::isSafeScriptFileName(const char *name) {
	// Every separator counts, whatever the game's platform: the save manager
	// and the host may take either for one. The program's own files (its
	// settings among them) lie in these folders too.
	if (!Common::isNameInsideFolder(name)) {
		warning("Script file name '%s' refused: it names a place outside the game's folders", name);
		return false;
	}
	if (Common::isNameOfProgramFile(name)) {
		warning("Script file name '%s' refused: it names one of the program's own files", name);
		return false;
	}
	return true;
}

// Opens a file in the first free slot from firstSlot up and returns the slot, or -1 if none is
// free, the name is refused or the file can't be opened. A slot is free when both its tables are
// empty. The table then owns the stream until o60_closeFile deletes it.
int KlermEngine_v60he::openScriptFile(const char *name, int mode, int firstSlot, const char *who) {
	int slot = -1;
	for (int i = firstSlot; i < kFileSlots; i++) {
		if (!_hInFileTable[i] && !_hOutFileTable[i]) {
			slot = i;
			break;
		}
	}
	if (slot == -1)
		return -1;
	if (mode != kFileRead && mode != kFileWrite)
		error("%s(): wrong open file mode %d", who, mode);
	if (!isSafeScriptFileName(name))
		return -1;
	Common::SaveFileManager *saves = _system->getSavefileManager();
	if (mode == kFileRead) {
		// Reading looks among the saved files first and falls back on a plain file, so a file the
		// game has written takes precedence over one of the same name that came with it.
		Common::SeekableReadStream *in = saves ? saves->openForLoading(name) : 0;
		if (!in) {
			Common::File *file = new Common::File();
			if (file->open(name, Common::File::kFileReadMode))
				in = file;
			else
				delete file;
		}
		_hInFileTable[slot] = in;
	} else {
		_hOutFileTable[slot] = saves ? saves->openForSaving(name) : 0;
	}
	// After a failed open the slot holds null in both tables and so stays free for the next call.
	return _hInFileTable[slot] || _hOutFileTable[slot] ? slot : -1;
}

// Returns the stream of a slot opened for reading, and stops with an error for a bad slot or one
// open for writing. The source and line are the caller's, so the message points to the opcode at
// fault.
Common::SeekableReadStream *KlermEngine_v60he::inputFile(int slot, const char *source, int line) {
	if (slot < 0 || slot >= kFileSlots || !_hInFileTable[slot])
		error("Assertion failed _hInFileTable[slot] (%s, %d)", source, line);
	return _hInFileTable[slot];
}

Common::WriteStream *KlermEngine_v60he::outputFile(int slot, const char *source, int line) {
	if (slot < 0 || slot >= kFileSlots || !_hOutFileTable[slot])
		error("Assertion failed _hOutFileTable[slot] (%s, %d)", source, line);
	return _hOutFileTable[slot];
}

void KlermEngine_v60he::o60_openFile() {
	byte name[kInlineNameSize];
	copyInlineText(name, sizeof(name));
	const int offset = convertFilePath(name, sizeof(name));
	debug(1, "Final filename to %s", name + offset);
	const int mode = pop();
	push(openScriptFile((const char *)name + offset, mode, 0, "o60_openFile"));
}

void KlermEngine_v60he::o60_closeFile() {
	const int slot = pop();
	// Closing the -1 of a failed open does nothing, so scripts needn't check before closing.
	if (slot < 0 || slot >= kFileSlots)
		return;
	// At most one of the two is set, and deleting a null pointer has no effect. Setting both to
	// null afterwards is what makes the slot free again.
	delete _hInFileTable[slot];
	delete _hOutFileTable[slot];
	_hInFileTable[slot] = 0;
	_hOutFileTable[slot] = 0;
}

int KlermEngine_v60he::readFileToArray(int slot, int32 size) {
	Common::SeekableReadStream *in = inputFile(slot, kSourceFile, __LINE__);
	const uint32 left = in->size() > in->pos() ? in->size() - in->pos() : 0;
	// Size 0 asks for everything from the current position to the end of the file.
	if (size == 0)
		size = (int32)left;
	if (size < 0)
		error("readFileToArray: size %d", size);
	writeVar(0, 0);
	byte *data = defineArray(0, kByteArray, 0, size);
	// The array has the size asked for even when the file is shorter: with 40 bytes left, a
	// request for 100 makes an array for 100 and reads 40.
	in->read(data, MIN<uint32>((uint32)size, left));
	return readVar(0);
}

void KlermEngine_v60he::writeFileFromArray(int slot, int array) {
	Common::WriteStream *out = outputFile(slot, kSourceFile, __LINE__);
	uint32 bytes = 0;
	const byte *data = arrayElements(array, &bytes);
	if (!data) {
		warning("writeFileFromArray: there is no array %d", array);
		return;
	}
	out->write(data, MIN(bytes, arrayElementCount(array)));
}

void KlermEngine_v60he::o60_readFile() {
	int32 size = pop();
	const int slot = pop();
	// This game's PC scripts use the opposite sign, so their 1 and 2 become the byte and word
	// codes and their -100 a count of 100. The same turn is made in o60_writeFile.
	if (_game.platform == Common::kPlatformPC && !strcmp(_game.gameid, "fbear"))
		size = -size;
	Common::SeekableReadStream *in = inputFile(slot, kSourceFile, __LINE__);
	if (size == kReadByte)
		push(in->readByte());
	else if (size == kReadWord)
		push(in->readUint16LE());
	else
		push(readFileToArray(slot, size));
}

void KlermEngine_v60he::o60_writeFile() {
	int32 size = pop();
	// The value itself for a byte or a word, otherwise the number of the array to write.
	const int value = pop();
	const int slot = pop();
	if (_game.platform == Common::kPlatformPC && !strcmp(_game.gameid, "fbear"))
		size = -size;
	Common::WriteStream *out = outputFile(slot, kSourceFile, __LINE__);
	if (size == kReadByte)
		out->writeByte((byte)value);
	else if (size == kReadWord)
		out->writeUint16LE((uint16)value);
	else
		writeFileFromArray(slot, value);
}

void KlermEngine_v60he::o60_seekFilePos() {
	const int whence = pop();
	const int offset = pop();
	const int slot = pop();
	// A script that failed to open its file passes -1 here. The three arguments are off the stack
	// by now, so returning is harmless.
	if (slot == -1)
		return;
	Common::SeekableReadStream *in = inputFile(slot, kSourceFile, __LINE__);
	if (whence < 1 || whence > ARRAYSIZE(kScriptSeekOrigins))
		error("o60_seekFilePos: default case %d", whence);
	// The scripts count whence from 1, so 1, 2 and 3 select entries 0, 1 and 2 of the table.
	in->seek(offset, kScriptSeekOrigins[whence - 1]);
}

void KlermEngine_v60he::o60_readFilePos() {
	const int slot = pop();
	if (slot == -1) {
		// The script expects a result on the stack even without a file, so 0 is pushed.
		push(0);
		return;
	}
	push(inputFile(slot, kSourceFile, __LINE__)->pos());
}

void KlermEngine_v60he::o60_deleteFile() {
	byte name[kInlineNameSize];
	// The name lies in the script bytes and has to be read past, or the interpreter would take its
	// letters for opcodes.
	copyInlineText(name, sizeof(name));
	const int offset = convertFilePath(name, sizeof(name));
	debug(1, "o60_deleteFile stub (\"%s\")", name + offset);
}

void KlermEngine_v60he::o60_rename() {
	byte oldName[kInlineNameSize], newName[kInlineNameSize];
	// The two names follow each other in the script, old one first, and each call leaves the
	// pointer at the start of the next, so their order matters.
	copyInlineText(oldName, sizeof(oldName));
	copyInlineText(newName, sizeof(newName));
	const int oldOffset = convertFilePath(oldName, sizeof(oldName));
	const int newOffset = convertFilePath(newName, sizeof(newName));
	debug(1, "o60_rename stub (\"%s\" to \"%s\")", oldName + oldOffset, newName + newOffset);
}

} // End of namespace Klerm
