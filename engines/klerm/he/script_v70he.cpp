// The opcode set of the HE 70 and 71 games: string arrays and their
// operations, finer resource control, sounds started with their parameters
// one by one, walk-box lookup and the configuration the scripts read.

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/object.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <limits.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

namespace Klerm {

// The cast turns a pointer to a member of this class into the common OpcodeProc type that the
// table stores. The second field keeps the handler's name as text next to its address.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v70he::x), #x }

namespace {

// A handler's position in this table is its opcode, and the number at the start of a row is the
// opcode of that row's first entry. In row 74, o70_startSound is 0x74 and o6_stopObjectScript is
// 0x77. Adding or removing an entry would shift the opcodes after it, so unused places hold
// o6_invalid. One handler may serve several opcodes, as o6_pop does for 0x1A and 0xA7.
const OpcodeEntry kOpcodesHE70[256] = {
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
	/* 74 */ OPCODE(o70_startSound), OPCODE(o6_stopSound), OPCODE(o6_startMusic), OPCODE(o6_stopObjectScript),
	/* 78 */ OPCODE(o6_panCameraTo), OPCODE(o6_actorFollowCamera), OPCODE(o6_setCameraAt), OPCODE(o6_loadRoom),
	/* 7C */ OPCODE(o6_stopScript), OPCODE(o6_walkActorToObj), OPCODE(o6_walkActorTo), OPCODE(o6_putActorAtXY),
	/* 80 */ OPCODE(o6_putActorAtObject), OPCODE(o6_faceActor), OPCODE(o6_animateActor), OPCODE(o6_doSentence),
	/* 84 */ OPCODE(o70_pickupObject), OPCODE(o6_loadRoomWithEgo), OPCODE(o6_invalid), OPCODE(o6_getRandomNumber),
	/* 88 */ OPCODE(o6_getRandomNumberRange), OPCODE(o6_invalid), OPCODE(o6_getActorMoving), OPCODE(o6_isScriptRunning),
	/* 8C */ OPCODE(o70_getActorRoom), OPCODE(o6_getObjectX), OPCODE(o6_getObjectY), OPCODE(o6_getObjectOldDir),
	/* 90 */ OPCODE(o6_getActorWalkBox), OPCODE(o6_getActorCostume), OPCODE(o6_findInventory), OPCODE(o6_getInventoryCount),
	/* 94 */ OPCODE(o6_getVerbFromXY), OPCODE(o6_beginOverride), OPCODE(o6_endOverride), OPCODE(o6_setObjectName),
	/* 98 */ OPCODE(o6_isSoundRunning), OPCODE(o6_setBoxFlags), OPCODE(o6_invalid), OPCODE(o70_resourceRoutines),
	/* 9C */ OPCODE(o60_roomOps), OPCODE(o60_actorOps), OPCODE(o6_verbOps), OPCODE(o6_getActorFromXY),
	/* A0 */ OPCODE(o6_findObject), OPCODE(o6_pseudoRoom), OPCODE(o6_getActorElevation), OPCODE(o6_getVerbEntrypoint),
	/* A4 */ OPCODE(o6_arrayOps), OPCODE(o6_saveRestoreVerbs), OPCODE(o6_drawBox), OPCODE(o6_pop),
	/* A8 */ OPCODE(o6_getActorWidth), OPCODE(o6_wait), OPCODE(o6_getActorScaleX), OPCODE(o6_getActorAnimCounter),
	/* AC */ OPCODE(o6_invalid), OPCODE(o6_isAnyOf), OPCODE(o70_systemOps), OPCODE(o6_isActorInBox),
	/* B0 */ OPCODE(o6_delay), OPCODE(o6_delaySeconds), OPCODE(o6_delayMinutes), OPCODE(o6_stopSentence),
	/* B4 */ OPCODE(o6_printLine), OPCODE(o6_printText), OPCODE(o6_printDebug), OPCODE(o6_printSystem),
	/* B8 */ OPCODE(o6_printActor), OPCODE(o6_printEgo), OPCODE(o6_talkActor), OPCODE(o6_talkEgo),
	/* BC */ OPCODE(o6_dimArray), OPCODE(o6_stopObjectCode), OPCODE(o6_startObjectQuick), OPCODE(o6_startScriptQuick2),
	/* C0 */ OPCODE(o6_dim2dimArray), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C4 */ OPCODE(o6_abs), OPCODE(o6_distObjectObject), OPCODE(o6_distObjectPt), OPCODE(o6_distPtPt),
	/* C8 */ OPCODE(o60_kernelGetFunctions), OPCODE(o70_kernelSetFunctions), OPCODE(o6_delayFrames), OPCODE(o6_pickOneOf),
	/* CC */ OPCODE(o6_pickOneOfDefault), OPCODE(o6_stampObject), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* D0 */ OPCODE(o6_getDateTime), OPCODE(o6_stopTalking), OPCODE(o6_getAnimateVariable), OPCODE(o6_invalid),
	/* D4 */ OPCODE(o6_shuffle), OPCODE(o6_jumpToScript), OPCODE(o6_band), OPCODE(o6_bor),
	/* D8 */ OPCODE(o6_isRoomScriptRunning), OPCODE(o60_closeFile), OPCODE(o60_openFile), OPCODE(o60_readFile),
	/* DC */ OPCODE(o60_writeFile), OPCODE(o6_findAllObjects), OPCODE(o60_deleteFile), OPCODE(o60_rename),
	/* E0 */ OPCODE(o60_soundOps), OPCODE(o6_getPixel), OPCODE(o60_localizeArrayToScript), OPCODE(o6_pickVarRandom),
	/* E4 */ OPCODE(o6_setBoxSet), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* E8 */ OPCODE(o6_invalid), OPCODE(o60_seekFilePos), OPCODE(o60_redimArray), OPCODE(o60_readFilePos),
	/* EC */ OPCODE(o70_copyString), OPCODE(o70_getStringWidth), OPCODE(o70_getStringLen), OPCODE(o70_appendString),
	/* F0 */ OPCODE(o70_concatString), OPCODE(o70_compareString), OPCODE(o70_isResourceLoaded), OPCODE(o70_readINI),
	/* F4 */ OPCODE(o70_writeINI), OPCODE(o70_getStringLenForWidth), OPCODE(o70_getCharIndexInString), OPCODE(o70_findBox),
	/* F8 */ OPCODE(o6_invalid), OPCODE(o70_createDirectory), OPCODE(o70_setSystemMessage), OPCODE(o70_polygonOps),
	/* FC */ OPCODE(o70_polygonHit), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
};

#undef OPCODE

// o70_startSound's sub-opcodes.
enum {
	// The number in a flag's name is the bit it sets in the pending flags, not its sub-opcode:
	// code 56 sets bit 16 and code 164 sets bit 2.
	kSoundFlag4 = 9,
	kSoundSetVar = 23,
	kSoundQuickStart = 25,
	kSoundFlag16 = 56,
	kSoundFlag2 = 164,
	kSoundFrequency = 224,
	kSoundChannel = 230,
	kSoundOffset = 231,
	kSoundSelect = 232,
	kSoundFlag1 = 245,
	kSoundStart = 255
};
const int kDefaultSoundFrequency = 11025;

// o70_resourceRoutines's sub-opcodes, by what they do to which type.
enum ResourceAction {
	kResLoad,
	kResNuke,
	kResLock,
	kResUnlock,
	kResLockGlobalScript,
	kResUnlockGlobalScript,
	kResLockRoom,
	kResUnlockRoom,
	kResLoadRoom,
	kResNukeRoom,
	kResLoadCharset,
	kResNukeCharset,
	kResLoadFlObject,
	kResLockFlObject,
	kResUnlockFlObject,
	// Takes its operand off the stack and does nothing more, while kResNothing leaves the stack as
	// it is. Swapping the two would put the script's stack out of step by one value.
	kResDrop,
	kResNothing
};
// Looked up by code with a linear scan, so the rows need no order. The type column is read by the
// plain load, nuke, lock and unlock actions; the more specific actions name their resource types
// themselves in o70_resourceRoutines.
const struct ResourceRoutine {
	byte code;
	ResourceAction action;
	int type;
} kResourceRoutines[] = {
	{100, kResLoad, rtScript}, {101, kResLoad, rtSound}, {102, kResLoad, rtCostume}, {103, kResLoadRoom, rtRoom},
	{104, kResNuke, rtScript}, {105, kResNuke, rtSound}, {106, kResNuke, rtCostume}, {107, kResNukeRoom, rtRoom},
	{108, kResLockGlobalScript, rtScript}, {109, kResLock, rtSound}, {110, kResLock, rtCostume},
	{111, kResLockRoom, rtRoom}, {112, kResUnlockGlobalScript, rtScript}, {113, kResUnlock, rtSound},
	{114, kResUnlock, rtCostume}, {115, kResUnlockRoom, rtRoom}, {116, kResNothing, 0}, {239, kResNothing, 0},
	{117, kResLoadCharset, rtCharset}, {118, kResNukeCharset, rtCharset}, {119, kResLoadFlObject, rtFlObject},
	{120, kResDrop, 0}, {121, kResDrop, 0}, {122, kResDrop, 0}, {123, kResDrop, 0}, {203, kResDrop, 0},
	{159, kResUnlock, rtImage}, {192, kResNuke, rtImage}, {201, kResLoad, rtImage}, {202, kResLock, rtImage},
	{233, kResLockFlObject, rtFlObject}, {235, kResUnlockFlObject, rtFlObject}
};

// o70_systemOps's sub-opcodes.
enum {
	kSystemRestart = 158,
	kSystemQuit = 160,
	kSystemQuit2 = 244,
	kSystemStartExecArray = 250,
	kSystemStartExecInline = 251,
	kSystemStartGameInline = 252,
	kSystemStartGameArray = 253
};

// o70_kernelSetFunctions's sub-functions.
enum {
	kKernelScreenRect = 1,
	kKernelQueueAuxBlock = 20,
	kKernelSkipDrawObjectOn = 21,
	kKernelSkipDrawObjectOff = 22,
	kKernelClearDrawBuffer = 23,
	kKernelSkipActorsOn = 24,
	kKernelSkipActorsOff = 25,
	kKernelHideAuxBlock = 26,
	kKernelActorClipBottom = 30,
	kKernelWizRect = 42,
	kKernelWizRectOff = 43
};
// Bounds the list that o70_kernelSetFunctions takes from the stack, with the sub-function number
// itself counted as the first of the 29 entries.
const int kKernelArguments = 29;

// o70_isResourceLoaded's sub-opcodes: every resource counts as loaded.
const byte kResourceLoadedCodes[] = {18, 226, 227, 228, 229};
const int kFullyLoaded = 100;

// o70_setSystemMessage's sub-opcodes.
const byte kSystemMessageCodes[] = {240, 241, 242};
// Accepted like the other message codes, but its text is not logged.
const int kSystemMessageIgnored = 243;

// o70_polygonOps's sub-opcodes.
const byte kPolygonStoreCodes[] = {68, 69, 246, 248};
const byte kPolygonEraseCodes[] = {28, 247};

// The INI options with fixed answers.
enum {
	// The type a script pushes for o70_readINI and o70_writeINI. It decides whether the setting
	// travels as a plain number or as text.
	kIniNumber = 1,
	kIniString = 2
};
const int kInlineOptionSize = 256;


// The keys the program itself keeps in a game's settings: the scripts
// may read them but never change them.
const char *const kProgramKeys[] = {
	"gameid", "description", "path", "extrapath", "savepath", "language", "platform", "themepath",
	"gfx_mode", "render_mode", "fullscreen", "aspect_ratio", "music_driver", "output_rate", "multi_midi",
	"native_mt32", "enable_gs", "midi_gain", "soundfont", "music_volume", "sfx_volume", "speech_volume",
	"subtitles", "speech_mute", "talkspeed", "autosave_period", "gui_theme", "lastselectedgame",
	"browser_lastpath", "save_slot", "cdrom", "boot_param", "joystick_num", "confirm_exit"
};

} // End of anonymous namespace

void KlermEngine_v70he::resetKlerm() {
	KlermEngine_v60he::resetKlerm();
	// No image of a run before waits to be drawn, and none of its polygons
	// is hit.
	_wiz->clearImageQueue();
	// Clears the whole polygon array as raw bytes; the cast to void pointer tells the compiler
	// that this is intended. It relies on a record of zero bytes being an empty one.
	memset((void *)_wiz->_polygons, 0, sizeof(_wiz->_polygons));
	// The rectangle set by kernel function 42 stays in force until it is switched off, so a
	// restart has to drop it or the new run would begin with it.
	_wiz->_rectOverrideEnabled = false;
}

void KlermEngine_v70he::setupOpcodes() {
	_opcodes = kOpcodesHE70;
}

void KlermEngine_v70he::clearDrawQueues() {
	KlermEngine_v60he::clearDrawQueues();
	// Flagged polygons go at the same moment as the draw queues of the base class, so whoever
	// clears the queues need not remember them.
	_wiz->deleteFlaggedPolygons();
}

void KlermEngine_v70he::initRoomSubBlocksHE(const byte *room) {
	if (_game.heversion == 70) {
		// The table starts as the identity, so a room without a REMP block maps each colour to
		// itself instead of keeping the mapping of the room before.
		for (int i = 0; i < 256; i++)
			_heRemapTable[i] = (byte)i;
		const byte *remp = findResourceData(MKTAG('R', 'E', 'M', 'P'), room);
		if (remp) {
			const int size = getResourceDataSize(remp);
			if (size < 256)
				warning("Room %d: colour remap of %d bytes, not 256", _roomResource, size);
			// A short block replaces just the start of the table. With 200 bytes, colours 0 to 199
			// are remapped and 200 to 255 keep their own numbers. Of a longer block the first 256
			// bytes are used, without a warning.
			memcpy(_heRemapTable, remp, MIN(size, 256));
		}
	}
}

void KlermEngine_v70he::resetRoomSubBlocksHE(const byte *room) {
	// Room polygons are loaded from heversion 80 on. For the 70 and 71 games this method does
	// nothing, and their polygons come from o70_polygonOps.
	if (_game.heversion >= 80) {
		const byte *pold = findResourceData(MKTAG('P', 'O', 'L', 'D'), room);
		if (pold)
			_wiz->loadPolygons(pold, getResourceDataSize(pold));
	}
}

// Floating objects over a room change.

void KlermEngine_v70he::clearRoomObjects() {
	// Begins a new list for this room change. Old records may remain in the array, but nothing
	// past the count is read.
	_numSavedFlObjects = 0;
	for (int i = 0; i < _numLocalObjects; i++) {
		ObjectData &od = _objs[i];
		if (!od.objectNumber)
			continue;
		// The lock decides what happens to a floating object: a locked one has its record put
		// aside for the next room, an unlocked one has its resource freed. Scripts set that lock
		// through kResLockFlObject.
		if (od.flObjectIndex) {
			if (_res->isLocked(rtFlObject, od.flObjectIndex))
				saveFlObject(i);
			else
				_res->nukeResource(rtFlObject, od.flObjectIndex);
		}
		// This must come after saveFlObject, which copies the whole record: the saved copy still
		// needs both the resource index and the object number. Clearing the index here leaves the
		// copy as the holder of the resource, and the zero number makes this loop skip the record
		// next time.
		od.flObjectIndex = 0;
		od.objectNumber = 0;
	}
	// Room 0 builds no objects of its own: the kept ones come back now.
	if (_currentRoom == 0)
		restoreFlObjects();
}

void KlermEngine_v70he::resetRoomObjects() {
	// The base class sets up the new room's objects first, and the kept floating objects then go
	// into the records left over. In the opposite order the set-up could overwrite them.
	KlermEngine_v60he::resetRoomObjects();
	restoreFlObjects();
}

// Copies the record by value, so the caller may clear the original straight away. A full list
// stops the game rather than dropping an object whose resource is still locked.
void KlermEngine_v70he::saveFlObject(int index) {
	if (_numSavedFlObjects >= kSavedFlObjects)
		error("Too many flobjects saved on room transition.");
	_savedFlObjects[_numSavedFlObjects++] = _objs[index];
}

void KlermEngine_v70he::restoreFlObjects() {
	for (int i = 0; i < _numSavedFlObjects; i++) {
		const int slot = findLocalObjectSlot();
		// The new room's objects may leave no record free.
		if (slot == -1)
			error("restoreFlObjects: Local Object Table overflow");
		_objs[slot] = _savedFlObjects[i];
	}
	// With the count back at zero a second call restores nothing, and loadFlObject no longer takes
	// these objects for waiting ones.
	_numSavedFlObjects = 0;
}

// An object that waits in the saved list already has its resource and will get its record back
// from restoreFlObjects. Loading it again would leave two records with the same object number.
void KlermEngine_v70he::loadFlObject(int obj, int room) {
	for (int i = 0; i < _numSavedFlObjects; i++) {
		if (_savedFlObjects[i].objectNumber == obj)
			return;
	}
	KlermEngine_v60he::loadFlObject(obj, room);
}

// Sound.

void KlermEngine_v70he::o70_startSound() {
	// One call handles one sub-opcode, and the parameters gather in _heSndPending between calls.
	// Select with sound 40, then code 56, then code 255 queues sound 40 with offset 0, the default
	// channel and flag 16.
	const int code = fetchScriptByte();
	PendingSound &p = _heSndPending;
	switch (code) {
	case kSoundFlag4:
		p.flags |= 4;
		break;
	case kSoundSetVar: {
		// Operands come off the stack in reverse of the order they were pushed: value, variable,
		// sound. The sound number also becomes the pending sound, so a later start without a
		// select uses it.
		const int value = pop();
		const int var = pop();
		p.sound = pop();
		heSound()->setSoundVar(p.sound, var, value);
		break;
	}
	case kSoundQuickStart:
		// The top operand is dropped. The sound is queued at once with offset 0, channel 0 and
		// flags 8, whatever offset, channel and flags are pending.
		pop();
		p.sound = pop();
		_sound->addSoundToQueue(p.sound, 0, 0, 8);
		p.flags |= 16;
		break;
	case kSoundFlag16:
		p.flags |= 16;
		break;
	case kSoundFlag2:
		p.flags |= 2;
		break;
	case kSoundFrequency:
		p.frequency = pop();
		break;
	case kSoundChannel:
		p.channel = pop();
		break;
	case kSoundOffset:
		p.offset = pop();
		break;
	case kSoundSelect:
		// Selecting a sound puts offset, frequency and channel back to their defaults, so a script
		// has to give its own values after the select. The pending flags are left alone here.
		p.sound = pop();
		p.offset = 0;
		p.frequency = kDefaultSoundFrequency;
		p.channel = VAR(VAR_SOUND_CHANNEL);
		break;
	case kSoundFlag1:
		p.flags |= 1;
		break;
	case kSoundStart:
		_sound->addSoundToQueue(p.sound, p.offset, p.channel, p.flags);
		// Only the flags are reset after a start. Sound, offset and channel stay, so another start
		// without a select queues the same sound again, without the earlier flags.
		p.flags = 0;
		break;
	default:
		error("o70_startSound invalid case %d", code);
	}
}

// Objects and actors.

void KlermEngine_v70he::o70_pickupObject() {
	int room = pop();
	const int obj = pop();
	// Room 0 stands for the room the object belongs to.
	if (room == 0)
		room = getObjectRoom(obj);
	addObjectToInventory(obj, room);
	putOwner(obj, VAR(VAR_EGO));
	// Up to version 70 the engine itself makes the object untouchable, sets its state to 1 and has
	// its part of the screen redrawn. From 71 on this opcode changes just the inventory and the
	// owner.
	if (_game.heversion <= 70) {
		putClass(obj, kUntouchableClass, true);
		putState(obj, 1);
		markObjectStripsDirty(obj);
		clearDrawObjectQueue();
	}
	// Comes last so that the inventory script already finds the object with its new owner and, in
	// version 70, its new class and state.
	runInventoryScript(obj);
}

void KlermEngine_v70he::o70_getActorRoom() {
	const int n = pop();
	// Actors and objects share one number range here: below _numActors the number means an actor,
	// from there on an object.
	if (n < _numActors)
		push(derefActor(n, "o70_getActorRoom")->_roomNum);
	else
		push(getObjectRoom(n));
}

void KlermEngine_v70he::o70_findBox() {
	const int y = pop();
	const int x = pop();
	push(findBoxAtPoint(x, y));
}

// Resources.

void KlermEngine_v70he::o70_resourceRoutines() {
	const int code = fetchScriptByte();
	const ResourceRoutine *routine = 0;
	for (const ResourceRoutine &r : kResourceRoutines) {
		if (r.code == code)
			routine = &r;
	}
	if (!routine)
		error("o70_resourceRoutines: default case %d", code);
	// These codes have no operand, so the return must stay ahead of the pop below, which would
	// otherwise take a value that belongs to another instruction.
	if (routine->action == kResNothing)
		return;
	int n = pop();
	switch (routine->action) {
	case kResLoad:
		ensureResourceLoaded(routine->type, n);
		break;
	case kResNuke:
		_res->nukeResource(routine->type, n);
		break;
	case kResLock:
		_res->lock(routine->type, n);
		break;
	case kResUnlock:
		_res->unlock(routine->type, n);
		break;
	case kResLockGlobalScript:
		// Numbers from _numGlobalScripts up are not global scripts and are passed over without an
		// error, both here and when unlocking.
		if (n < _numGlobalScripts)
			_res->lock(rtScript, n);
		break;
	case kResUnlockGlobalScript:
		if (n < _numGlobalScripts)
			_res->unlock(rtScript, n);
		break;
	case kResLockRoom:
	case kResUnlockRoom:
		// Before version 72 a room number above 0x7F is an alias, and its low seven bits index the
		// resource mapper: 0x85 becomes _resourceMapper[5].
		if (_game.heversion < 72 && n > 0x7F)
			n = _resourceMapper[n & 0x7F];
		if (routine->action == kResLockRoom) {
			// A room and its image are separate resources that are used together, so they are
			// locked, unlocked, loaded and nuked as a pair.
			_res->lock(rtRoom, n);
			_res->lock(rtRoomImage, n);
		} else {
			_res->unlock(rtRoom, n);
			_res->unlock(rtRoomImage, n);
		}
		break;
	case kResLoadRoom:
		ensureResourceLoaded(rtRoomImage, n);
		ensureResourceLoaded(rtRoom, n);
		break;
	case kResNukeRoom:
		_res->nukeResource(rtRoom, n);
		_res->nukeResource(rtRoomImage, n);
		break;
	case kResLoadCharset:
		loadCharset(n);
		break;
	case kResNukeCharset:
		nukeCharset(n);
		break;
	case kResLoadFlObject:
		loadFlObject(n, getObjectRoom(n));
		break;
	case kResLockFlObject:
	case kResUnlockFlObject: {
		// The script names an object, but the lock belongs to the floating-object resource in that
		// object's local record. An object without a record or without such a resource is ignored.
		// The lock set here is what clearRoomObjects tests on a room change.
		const int index = getObjectIndex(n);
		if (index < 0 || !_objs[index].flObjectIndex)
			break;
		if (routine->action == kResLockFlObject)
			_res->lock(rtFlObject, _objs[index].flObjectIndex);
		else
			_res->unlock(rtFlObject, _objs[index].flObjectIndex);
		break;
	}
	case kResDrop:
	case kResNothing:
		break;
	}
}

void KlermEngine_v70he::o70_isResourceLoaded() {
	const int code = fetchScriptByte();
	// The operand is dropped unread, because the answer does not depend on the resource number.
	pop();
	if (!isOneOf(code, kResourceLoadedCodes))
		error("o70_isResourceLoaded: default case %d", code);
	push(kFullyLoaded);
}

// System.

void KlermEngine_v70he::o70_systemOps() {
	const int code = fetchScriptByte();
	switch (code) {
	case kSystemRestart:
		restart();
		break;
	case kSystemQuit:
	case kSystemQuit2:
		quitGame();
		break;
	// Starting another program is just logged. The operand is still popped, so the stack is right
	// for the next instruction, and an array without text is logged as an empty string.
	case kSystemStartExecArray:
	case kSystemStartGameArray: {
		const byte *text = getStringAddress(pop());
		debug(0, code == kSystemStartExecArray ? "Start executable (%s)" : "Start game (%s)",
		      text ? (const char *)text : "");
		break;
	}
	case kSystemStartExecInline:
	case kSystemStartGameInline: {
		byte text[kInlineOptionSize];
		copyInlineText(text, sizeof(text));
		debug(0, code == kSystemStartExecInline ? "Start executable (%s)" : "Start game (%s)", text);
		break;
	}
	default:
		error("o70_systemOps invalid case %d", code);
	}
}

// Handles the sub-functions that do not depend on one handler and returns false for the rest, so
// that the caller can try its own before reporting an error. The handler name goes into the label
// for derefActor, which keeps messages pointing at the opcode that was really running.
bool KlermEngine_v70he::commonKernelSetFunction(const int *args, const char *handler) {
	char label[64];
	switch (args[0]) {
	case kKernelQueueAuxBlock: {
		// The cast further down is unchecked: it relies on an engine with heversion 71 or more
		// being a KlermEngine_v71he.
		snprintf(label, sizeof(label), "%s: 20", handler);
		Actor *a = derefActor(args[1], label);
		// HE 70 keeps no queue of aux blocks.
		if (_game.heversion >= 71)
			static_cast<KlermEngine_v71he *>(this)->queueAuxBlock(a);
		break;
	}
	case kKernelSkipDrawObjectOn:
	case kKernelSkipDrawObjectOff:
		// The on and off codes share one case, and the comparison yields the new value: 21 gives
		// true, 22 gives false.
		_skipDrawObject = args[0] == kKernelSkipDrawObjectOn;
		break;
	case kKernelClearDrawBuffer:
		clearDrawBuffer();
		_fullRedraw = true;
		break;
	case kKernelSkipActorsOn:
	case kKernelSkipActorsOff:
		_noActorDrawing = args[0] == kKernelSkipActorsOn;
		redrawAllActors();
		break;
	case kKernelWizRect: {
		Common::Rect &r = _wiz->_rectOverride;
		// Arguments are cut to 16 bits with their sign, so 65535 becomes -1. The override is
		// enabled after the rectangle is complete and has been through makeRectExclusive.
		r.left = (int16)args[1];
		r.top = (int16)args[2];
		r.right = (int16)args[3];
		r.bottom = (int16)args[4];
		makeRectExclusive(r);
		_wiz->_rectOverrideEnabled = true;
		break;
	}
	case kKernelWizRectOff:
		_wiz->_rectOverrideEnabled = false;
		break;
	default:
		return false;
	}
	return true;
}

void KlermEngine_v70he::o70_kernelSetFunctions() {
	int args[kKernelArguments];
	const int count = getStackList(args, ARRAYSIZE(args));
	// The shared sub-functions get the first try; the switch below sees just the numbers they
	// turned down.
	if (commonKernelSetFunction(args, "o70_kernelSetFunctions"))
		return;
	switch (args[0]) {
	case kKernelScreenRect:
		restoreScreenRect(args[1], args[2], args[3], args[4], args[5]);
		break;
	case kKernelHideAuxBlock: {
		// An empty rectangle (bottom above top) that restores nothing.
		Actor *a = derefActor(args[1], "o70_kernelSetFunctions: 26");
		a->_auxBlock.r.top = a->_auxBlock.r.left = 0;
		a->_auxBlock.r.bottom = -2;
		a->_auxBlock.r.right = -1;
		break;
	}
	case kKernelActorClipBottom:
		derefActor(args[1], "o70_kernelSetFunctions: 30")->_clipRect.bottom = (int16)args[2];
		break;
	default:
		error("o70_kernelSetFunctions: default case %d (param count %d)", args[0], count);
	}
}

void KlermEngine_v70he::o70_setSystemMessage() {
	const int code = fetchScriptByte();
	byte text[255];
	// The text is taken out before the code is examined, so code 243 consumes its message too,
	// although nothing is done with it.
	copyInlineText(text, sizeof(text));
	if (isOneOf(code, kSystemMessageCodes))
		debug(1, "o70_setSystemMessage: (%d) %s", code, text);
	else if (code != kSystemMessageIgnored)
		error("o70_setSystemMessage: default case %d", code);
}

// Polygons.

void KlermEngine_v70he::o70_polygonOps() {
	const int code = fetchScriptByte();
	if (isOneOf(code, kPolygonStoreCodes)) {
		// The corners were pushed from the first to the last, so the fourth comes off first and
		// the id lies below them all. Separate declarators are evaluated from left to right, which
		// guarantees this order; pops written as arguments of one call would not have it.
		const int y4 = pop(), x4 = pop(), y3 = pop(), x3 = pop(), y2 = pop(), x2 = pop(), y1 = pop(), x1 = pop();
		const int id = pop();
		_wiz->polygonStore(id, code == 69 || code == 248, x1, y1, x2, y2, x3, y3, x4, y4);
		return;
	}
	if (isOneOf(code, kPolygonEraseCodes)) {
		// Popped into a variable first because the order in which arguments of a call are
		// evaluated is not fixed: two pops inside the call could swap the ends of the range.
		const int last = pop();
		_wiz->erasePolygons(pop(), last);
		return;
	}
	error("o70_polygonOps: default case %d", code);
}

bool KlermEngine_v70he::objectPolygonContains(int obj, int x, int y) const {
	// Without a _wiz object the answer is simply no, so a caller need not check for one.
	return _wiz && _wiz->hitPolygon(obj, x, y) != 0;
}

void KlermEngine_v70he::o70_polygonHit() {
	const int y = pop();
	const int x = pop();
	push(_wiz->hitPolygon(0, x, y));
}

// Strings.

int KlermEngine_v70he::setupStringArray(int size) {
	// Variable 0 serves as a hand-over place: defineArray leaves the number of the new array
	// there, and the last line returns it. It is zeroed first so that no earlier array number is
	// found in it. Whatever a script kept in variable 0 is lost.
	writeVar(0, 0);
	defineArray(0, kStringArray, 0, size + 1);
	// A zero in the first element makes the new array an empty string, so the first
	// appendSubstring finds length 0 and writes from the start.
	writeArray(0, 0, 0, 0);
	return readVar(0);
}

// Callers use the result without a null test, since a missing array ends in an error here. The
// pointer leads into the array's own resource, so it is not a copy to keep.
byte *KlermEngine_v70he::stringText(int array) {
	byte *text = getStringAddress(array);
	if (!text) {
		// The array read stops the game with the message of the version's
		// arrays.
		writeVar(0, array);
		readArray(0, 0, 0);
		error("readArray: invalid array %d (%d)", 0, array);
	}
	return text;
}

// With a handler name, a missing array is reported under that name; without one, stringText raises
// the error of the array code.
int KlermEngine_v70he::stringLength(int array, const char *handler) {
	const byte *text = handler ? getStringAddress(array) : stringText(array);
	if (!text)
		error("%s: Reference to zeroed array pointer (%d)", handler, array);
	// The bytes from the start of the text to the end of the resource, so the array's header does
	// not count. In a resource of 20 bytes whose text starts at byte 6, the room is 14. It bounds
	// the search for the end of the text, and it is the length itself when messageLength returns a
	// negative value.
	const uint32 room = getResourceSize(rtString, array) - (uint32)(text - getResourceAddress(rtString, array));
	const int length = messageLength(text, room);
	return length < 0 ? (int)room : length;
}

int KlermEngine_v70he::getCharWidth(byte c) {
	const int charset = _textSlots[0]._default.charset;
	if (charset < 0 || charset >= _res->num[rtCharset] || !getResourceAddress(rtCharset, charset))
		error("Assertion failed ptr (%s, %d)", __FILE__, __LINE__);
	// Measuring needs the renderer switched to the charset of text slot 0. The previous one is put
	// back afterwards, or the next text drawn would appear in the wrong font.
	const int saved = _charsetRenderer->getCurID();
	_charsetRenderer->setCurID(charset);
	const int width = _charsetRenderer->getCharWidth(c);
	_charsetRenderer->setCurID(saved);
	return width;
}

void KlermEngine_v70he::appendSubstring(int dst, int src, int first, int last) {
	const byte *source = stringText(src);
	writeVar(0, src);
	const int sourceLength = stringLength(src);
	// A last index of -1 asks for the whole string, and first is then ignored. Otherwise both ends
	// are included: from HELLO, first 1 and last 3 give ELL.
	if (last == -1) {
		first = 0;
		last = sourceLength;
	}
	first = MAX(first, 0);
	last = MIN(last, sourceLength);
	// The source goes through a copy: the destination may be its own array.
	Common::Array<byte> piece;
	for (int i = first; i <= last; i++)
		piece.push_back(source[i]);
	byte *target = stringText(dst);
	// Points variable 0 at the destination, because arrayElementCount below is asked about the
	// array that variable 0 names.
	writeVar(0, dst);
	const int at = stringLength(dst);
	const uint32 room = arrayElementCount(readVar(0));
	int pos = at;
	// Copying stops at a zero byte or when one element is left for the terminator. With room for 8
	// and a text of 5, characters go to positions 5 and 6, and the zero goes to 7. What does not
	// fit is cut off without a message.
	for (uint i = 0; i < piece.size() && piece[i] && (uint32)pos + 1 < room; i++)
		target[pos++] = piece[i];
	if ((uint32)pos < room)
		target[pos] = 0;
}

void KlermEngine_v70he::o70_copyString() {
	const int src = pop();
	const int dst = setupStringArray(stringLength(src) + 1);
	appendSubstring(dst, src, -1, -1);
	push(dst);
}

void KlermEngine_v70he::o70_appendString() {
	const int last = pop();
	const int first = pop();
	const int src = pop();
	// Both ends are included, so first 2 and last 4 need three characters and a terminator: 4 - 2
	// + 2 = 4. The result is a new array holding the piece; the source is not changed.
	const int dst = setupStringArray(MAX(last - first + 2, 0));
	appendSubstring(dst, src, first, last);
	push(dst);
}

void KlermEngine_v70he::o70_concatString() {
	const int second = pop();
	const int first = pop();
	// Sized for both texts together. The second append continues where the first ended, because
	// appendSubstring measures the destination again on each call.
	const int dst = setupStringArray(stringLength(first) + stringLength(second) + 1);
	appendSubstring(dst, first, -1, -1);
	appendSubstring(dst, second, -1, -1);
	push(dst);
}

void KlermEngine_v70he::o70_compareString() {
	const int second = pop();
	const int first = pop();
	const byte *a = getStringAddress(first);
	if (!a)
		error("o70_compareString: Reference to zeroed array pointer (%d)", first);
	const byte *b = getStringAddress(second);
	if (!b)
		error("o70_compareString: Reference to zeroed array pointer (%d)", second);
	const int lengthA = stringLength(first, "o70_compareString"), lengthB = stringLength(second, "o70_compareString");
	int result = 0;
	// The loop also visits the position just after the shorter string, where that string counts as
	// 0. So AB against ABC compares 0 with C at index 2 and gives -1. Bytes are compared as
	// unsigned numbers, and equal strings give 0.
	for (int i = 0; i <= MIN(lengthA, lengthB); i++) {
		const byte ca = i < lengthA ? a[i] : 0, cb = i < lengthB ? b[i] : 0;
		if (ca != cb) {
			result = ca < cb ? -1 : 1;
			break;
		}
	}
	push(result);
}

void KlermEngine_v70he::o70_getStringLen() {
	push(stringLength(pop(), "o70_getStringLen"));
}

void KlermEngine_v70he::o70_getStringWidth() {
	int last = pop();
	int first = pop();
	const int array = pop();
	const byte *text = stringText(array);
	const int length = stringLength(array);
	// The range works as in appendSubstring: -1 means the whole string, and otherwise last is
	// included, so first 0 and last 2 add up three characters.
	if (last == -1) {
		first = 0;
		last = length;
	}
	int width = 0;
	for (int i = MAX(first, 0); i <= last && i < length && text[i]; i++)
		width += getCharWidth(text[i]);
	push(width);
}

void KlermEngine_v70he::o70_getStringLenForWidth() {
	const int width = pop();
	const int first = pop();
	const int array = pop();
	const byte *text = stringText(array);
	const int length = stringLength(array);
	int sum = 0;
	for (int i = MAX(first, 0); i <= length; i++) {
		sum += i < length ? getCharWidth(text[i]) : 0;
		// Pushes the index of the character that brings the sum up to the width. With characters 8
		// wide and a width of 20 the sums are 8, 16 and 24, so the answer is 2 when counting from
		// 0. A text that stays narrower gives its full length.
		if (sum >= width) {
			push(i);
			return;
		}
	}
	push(length);
}

void KlermEngine_v70he::o70_getCharIndexInString() {
	const int chr = pop();
	const int last = pop();
	const int first = pop();
	const int array = pop();
	const byte *text = stringText(array);
	const int length = stringLength(array);
	// Both ends are brought into the range from 0 to the length. The length itself is allowed, so
	// a search can take in the position just after the text.
	const int end = last < 0 ? 0 : MIN(last, length);
	const int start = first < 0 ? 0 : MIN(first, length);
	// When first lies after last, the search runs backwards and finds the last occurrence in the
	// range: in ABCA, searching A from 3 to 0 gives 3.
	const int step = start < end ? 1 : -1;
	for (int i = start;; i += step) {
		if (text[i] == chr) {
			push(i);
			return;
		}
		// Tested after the comparison so that the end position is examined too, and so that a
		// range of one position still gets its one look.
		if (i == end)
			break;
	}
	push(-1);
}

// The configuration.

int KlermEngine_v70he::readConfigNumber(const char *option) {
	const Common::String &value = Common::ConfigManager::instance().get(option);
	if (value.empty())
		return 0;
	char *end = 0;
	// Base 0 lets the prefix choose the number system: 0x10 reads as 16 and 010 as 8. Text after
	// the digits is ignored, so 12abc reads as 12; the warning below is for values that do not
	// begin with a number.
	const long number = strtol(value.c_str(), &end, 0);
	if (end == value.c_str()) {
		warning("Setting '%s' is not a number ('%s'): the game reads 0", option, value.c_str());
		return 0;
	}
	// As the configuration reads integers: beyond an int, its largest.
	return (int)CLIP<long>(number, INT_MIN, INT_MAX);
}

bool KlermEngine_v70he::mayScriptWriteConfig(const char *option, const char *handler) {
	for (const char *key : kProgramKeys) {
		// Case is ignored in the comparison, so Save_Slot is refused just like save_slot. A
		// refusal is a warning and not an error, and the script runs on.
		if (!Common::String(key).compareToIgnoreCase(option)) {
			warning("%s: the game may not change the setting '%s'", handler, option);
			return false;
		}
	}
	return true;
}

int KlermEngine_v70he::readConfigBool(const char *key) {
	const Common::String &value = Common::ConfigManager::instance().get(key);
	// The words must match exactly, in lower case. A value such as True, or an empty one, gives
	// the warning below and reads as 0.
	if (value == "true" || value == "yes" || value == "1")
		return 1;
	if (!(value == "false" || value == "no" || value == "0"))
		warning("Setting '%s' is not a boolean ('%s'): the game reads 0", key, value.c_str());
	return 0;
}

void KlermEngine_v70he::o70_readINI() {
	byte option[kInlineOptionSize];
	copyInlineText(option, sizeof(option));
	const int type = pop();
	switch (type) {
	// NoPrinting answers 1 whatever the settings hold, and TextOn is answered from the program's
	// own subtitles setting. Other names are looked up as they stand.
	case kIniNumber:
		if (!strcmp((const char *)option, "NoPrinting"))
			push(1);
		else if (!strcmp((const char *)option, "TextOn"))
			push(readConfigBool("subtitles"));
		else
			push(readConfigNumber((const char *)option));
		break;
	case kIniString: {
		const Common::String value = Common::ConfigManager::instance().get((const char *)option);
		writeVar(0, 0);
		// The text goes into a new array reached through variable 0, and the script receives the
		// number of that array, not the text.
		byte *data = defineArray(0, kStringArray, 0, value.size());
		memcpy(data, value.c_str(), value.size());
		push(readVar(0));
		break;
	}
	default:
		error("o70_readINI: default type %d", type);
	}
	debug(1, "o70_readINI: Option %s", option);
}

void KlermEngine_v70he::o70_writeINI() {
	const int type = pop();
	// Popped for both types, although the string form makes no use of it and takes its text from
	// the script instead.
	const int value = pop();
	byte option[kInlineOptionSize];
	copyInlineText(option, sizeof(option));
	switch (type) {
	case kIniNumber:
		debug(1, "o70_writeINI: Option %s Value %d", option, value);
		if (mayScriptWriteConfig((const char *)option, "o70_writeINI"))
			Common::ConfigManager::instance().set((const char *)option, value);
		break;
	case kIniString: {
		byte text[kInlineOptionSize];
		// Read before the permission check, so a refused setting consumes the same script data as
		// an accepted one.
		copyInlineText(text, sizeof(text));
		debug(1, "o70_writeINI: Option %s String %s", option, text);
		if (mayScriptWriteConfig((const char *)option, "o70_writeINI"))
			Common::ConfigManager::instance().set((const char *)option, (const char *)text);
		break;
	}
	default:
		error("o70_writeINI: default type %d", type);
	}
}

void KlermEngine_v70he::o70_createDirectory() {
	byte name[100];
	// The name is taken in and logged, but no directory is made, and the script gets no result
	// pushed.
	copyInlineText(name, sizeof(name));
	debug(1, "stub o70_createDirectory(%s)", name);
}

} // End of namespace Klerm
