// Entering a room: the old room's exit code, its blocks and objects go, the
// new room's blocks are found and set up, and its entry code runs.

#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// The ego placement argument of startScene: none.
const int kNoActor = 0;
// The global script versions 1 and 2 run after a room's entry code.
const int kOldRoomEntryScript = 5;
// The tentacle room, bit variable and object of initRoomSubBlocks.
const int kTentacleRoom = 26, kTentacleRoomBit = 69, kTentacleRoomObject = 182;

} // End of anonymous namespace

void KlermEngine::startScene(int room, int actor, int objectNr) {
	debugChannelMessage(kDebugGeneral, "Loading room %d", room);
	// A line still being said belongs to the room being left.
	stopTalk();
	fadeOut(_roomExitEffect);
	_nextFadeInEffect = _roomEntryEffect;

	if (_currentScript != 0xFF) {
		ScriptSlot &ss = vm_slot[_currentScript];
		if (ss.where == WIO_ROOM || ss.where == WIO_FLOBJECT || ss.where == WIO_LOCAL) {
			if (_game.version >= 5 && ss.cutsceneOverrideCount != 0) {
				if (ss.where == WIO_LOCAL)
					error("Script %d stopped with active cutscene/override in exit", ss.number);
				error("Object %d stopped with active cutscene/override in exit", ss.number);
			}
			nukeArrays(_currentScript);
			_currentScript = 0xFF;
		}
	}

	if (VAR_EXISTS(VAR_NEW_ROOM))
		VAR(VAR_NEW_ROOM) = room;
	runExitScript();
	clearRoomScriptsAndNames();
	if (_game.version >= 4 && _game.heversion <= 61)
		stopCycle(0);
	// This game's sounds of the room being left must start before it goes.
	if (_game.id == GID_SAMNMAX)
		_sound->processSound();
	clearDrawQueues();
	if (_roomVars)
		memset(_roomVars, 0, sizeof(int32) * _numRoomVariables);
	nukeArrays(0xFF);
	hideActors();

	if (_game.version <= 6) {
		for (int i = 0; i < 256; i++)
			_roomPalette[i] = (byte)i;
		if (_shadowPalette) {
			for (int i = 0; i < 256; i++)
				_shadowPalette[i] = (byte)i;
		}
		if (_game.features & GF_SMALL_HEADER)
			markPaletteRangeDirty(0, 255);
	} else if (_shadowPalette) {
		// The later versions' shadow table holds no colours of its own:
		// each room builds the shades it uses.
		memset(_shadowPalette, 0, _shadowPaletteSize);
	}

	VAR(VAR_ROOM) = room;
	_fullRedraw = true;
	_res->ageResourceCounters();

	_currentRoom = room;
	VAR(VAR_ROOM) = room;
	_roomResource = (room > 0x7F && _game.version < 7 && _game.heversion <= 71) ? _resourceMapper[room & 0x7F] : room;
	if (VAR_EXISTS(VAR_ROOM_RESOURCE))
		VAR(VAR_ROOM_RESOURCE) = _roomResource;
	if (room != 0)
		ensureResourceLoaded(rtRoom, room);
	clearRoomObjects();

	if (_currentRoom == 0) {
		_entryCodeOffset = _exitCodeOffset = 0;
		_numObjectsInRoom = 0;
		return;
	}

	initRoomSubBlocks();
	resetRoomSubBlocks();
	initRoomBuffers(_roomHeight);
	resetRoomObjects();

	if (VAR_EXISTS(VAR_ROOM_WIDTH) && VAR_EXISTS(VAR_ROOM_HEIGHT)) {
		VAR(VAR_ROOM_WIDTH) = _roomWidth;
		VAR(VAR_ROOM_HEIGHT) = _roomHeight;
	}
	if (VAR_EXISTS(VAR_CAMERA_MIN_X))
		VAR(VAR_CAMERA_MIN_X) = _screenWidth / 2;
	if (VAR_EXISTS(VAR_CAMERA_MAX_X))
		VAR(VAR_CAMERA_MAX_X) = _roomWidth - (_screenWidth / 2);

	if (_game.version >= 7) {
		// The camera moves in both axes within the room's limits.
		VAR(VAR_CAMERA_MIN_Y) = _screenHeight / 2;
		VAR(VAR_CAMERA_MAX_Y) = _roomHeight - _screenHeight / 2;
		setCameraAt(_screenWidth / 2, _screenHeight / 2);
	} else {
		camera._mode = kNormalCameraMode;
		if (_game.version >= 3)
			camera._cur.x = camera._dest.x = _screenWidth / 2;
		camera._cur.y = camera._dest.y = _screenHeight / 2;
	}
	if (_roomResource == 0)
		return;
	memset(gfxUsageBits, 0, sizeof(gfxUsageBits));

	// Before version 5 the room opcode places the ego itself.
	Actor *ego = 0;
	if (actor != kNoActor && _game.version >= 5) {
		ego = derefActor(actor, "startScene");
		const int where = whereIsObject(objectNr);
		if (where != WIO_ROOM && where != WIO_FLOBJECT)
			error("startScene: Object %d is not in room %d", objectNr, _currentRoom);
		int x, y, dir;
		getObjectXYPos(objectNr, x, y, dir);
		ego->putActor(x, y, _currentRoom);
		ego->setDirection(dir + 180);
		ego->stopActorMoving();
		// This game's camera starts on the ego, not in the room's middle.
		if (_game.id == GID_SAMNMAX) {
			camera._cur.x = camera._dest.x = ego->_position.x;
			setCameraAt(ego->_position.x, ego->_position.y);
		}
	}
	showActors();
	_egoPositioned = false;
	runEntryScript();
	// Versions 1 and 2 run one global script after every room's entry.
	if (_game.version == 1 || _game.version == 2)
		runScript(kOldRoomEntryScript, false, false, 0);
	if (ego && !_egoPositioned && _game.version <= 6) {
		int x, y, dir;
		getObjectXYPos(objectNr, x, y, dir);
		ego->putActor(x, y, _currentRoom);
		ego->_walkState = 0;
	}
	if (_game.version >= 7 && camera._followedActor) {
		const Actor *followed = derefActor(camera._followedActor, "startScene: follows");
		setCameraAt(followed->_position.x, followed->_position.y);
	}
	_doEffect = true;
}

const byte *KlermEngine::beginRoomSubBlocks() {
	_entryCodeOffset = _exitCodeOffset = 0;
	_epalOffset = _clutOffset = _palsOffset = 0;
	_roomImageOffset = 0;

	const byte *room = getResourceAddress(rtRoom, _roomResource);
	if (!room || !getRoomCodeResource(_roomResource))
		error("Room %d: data not found (../../../engines/klerm/room:%d)", _roomResource, __LINE__);
	return room;
}

const byte *KlermEngine::getRoomCodeResource(int room) {
	// Version 8 keeps a room's code in a resource of its own.
	return getResourceAddress(_game.version == 8 ? rtRoomScripts : rtRoom, room);
}

void KlermEngine::initRoomSubBlocks() {
	const byte *room = beginRoomSubBlocks();

	// Where the room header keeps the room's size and object count.
	static const struct RoomHeaderLayout {
		byte fromVersion;
		byte width, height, objects;
		bool wide;
	} kRoomHeaderLayouts[] = {{0, 0, 2, 4, false}, {7, 4, 6, 8, false}, {8, 4, 8, 12, true}};
	const RoomHeaderLayout *layout = &kRoomHeaderLayouts[0];
	for (const RoomHeaderLayout &l : kRoomHeaderLayouts) {
		if (_game.version >= l.fromVersion && !_game.heversion)
			layout = &l;
	}
	const byte *rmhd = findResourceData(MKTAG('R', 'M', 'H', 'D'), room);
	if (!rmhd || subBlockDataSize(rmhd) < layout->objects + 1)
		error("Room %d has no room header", _roomResource);
	_roomWidth = layout->wide ? (int32)READ_LE_UINT32(rmhd + layout->width) : READ_LE_UINT16(rmhd + layout->width);
	_roomHeight = layout->wide ? (int32)READ_LE_UINT32(rmhd + layout->height) : READ_LE_UINT16(rmhd + layout->height);
	_numObjectsInRoom = rmhd[layout->objects];
	if (_roomWidth < 0 || _roomHeight < 0)
		error("Room %d has a size of %d x %d", _roomResource, _roomWidth, _roomHeight);
	// The usage bits and the screen's scroll reserve cover rooms up to this
	// width; the main screen's rows hold the room's height.
	if (_roomWidth > kNumUsageStrips * kStripWidth) {
		warning("Room %d is %d pixels wide; only %d are shown", _roomResource, _roomWidth, kNumUsageStrips * kStripWidth);
		_roomWidth = kNumUsageStrips * kStripWidth;
	}
	// Version 8 states the height in 32 bits; the screens of a room hold
	// as many rows as the 16 bits of the other versions reach.
	const int32 kMaxRoomHeight = 0xFFFF;
	if (_roomHeight > kMaxRoomHeight) {
		warning("Room %d is %d pixels tall; only %d are shown", _roomResource, _roomHeight, kMaxRoomHeight);
		_roomHeight = kMaxRoomHeight;
	}

	if (_game.features & GF_SMALL_HEADER) {
		// The room's image is its strip table, a block of the room itself.
		const byte *image = findResourceData(MKTAG('I', 'M', '0', '0'), room);
		if (image)
			_roomImageOffset = image - room;
	} else if (_game.version == 8) {
		// The room's picture is the first image of its image table.
		const byte *image = getObjectImage(room, 1);
		if (image)
			_roomImageOffset = image - room;
	} else {
		const byte *rmim = findResource(MKTAG('R', 'M', 'I', 'M'), room);
		const byte *image = rmim ? findResource(MKTAG('I', 'M', '0', '0'), rmim) : 0;
		if (image)
			_roomImageOffset = image - room;
	}

	// The code blocks: in version 8 the room-scripts resource's.
	const byte *roomPictures = room;
	room = getRoomCodeResource(_roomResource);
	const byte *block = findResourceData(MKTAG('E', 'X', 'C', 'D'), room);
	if (block) {
		_exitCodeOffset = block - room;
		if (_dumpScripts)
			dumpResourceToFile("exit-", _roomResource, block - kBlockHeaderSize, -1);
	}
	block = findResourceData(MKTAG('E', 'N', 'C', 'D'), room);
	if (block) {
		_entryCodeOffset = block - room;
		if (_dumpScripts)
			dumpResourceToFile("entry-", _roomResource, block - kBlockHeaderSize, -1);
	}

	memset(_localScriptOffsets, 0, sizeof(_localScriptOffsets));
	const bool small = (_game.features & GF_SMALL_HEADER) != 0;
	const uint32 header = small ? 6 : kBlockHeaderSize;
	const uint32 total = small ? READ_LE_UINT32(room) : READ_BE_UINT32(room + 4);
	// From HE 90 the local scripts with 32-bit numbers come first, then
	// those with a number byte.
	const bool he90 = _game.heversion >= 90;
	for (int pass = he90 ? 0 : 1; pass < 2; pass++)
	for (uint32 pos = header; pos + header <= total;) {
		const byte *sub = room + pos;
		const uint32 size = small ? READ_LE_UINT32(sub) : READ_BE_UINT32(sub + 4);
		if (size < header || size > total - pos)
			error("Room %d: block '%s' of %u bytes runs past the room", _roomResource,
			      small ? "small" : tagToString(READ_BE_UINT32(sub)), size);
		const uint32 tag = pass == 0 ? MKTAG('L', 'S', 'C', '2') : MKTAG('L', 'S', 'C', 'R');
		const bool local = small ? READ_LE_UINT16(sub + 4) == smallHeaderTag(tag) : READ_BE_UINT32(sub) == tag;
		// The local script's number: a byte before version 7, then 16 and
		// 32 bits.
		const uint32 numberSize = pass == 0 || _game.version == 8 ? 4 : _game.version == 7 ? 2 : 1;
		if (local && size >= header + numberSize) {
			const byte *at = sub + header;
			int number = numberSize == 4 ? (int)READ_LE_UINT32(at) : numberSize == 2 ? READ_LE_UINT16(at) : at[0];
			if (numberSize > 1)
				checkRange(_numGlobalScripts, number, _numGlobalScripts + _numLocalScripts, "local script");
			int index = number - _numGlobalScripts;
			if (index < 0 || index >= (int)ARRAYSIZE(_localScriptOffsets))
				warning("Room %d: local script %d out of range", _roomResource, number);
			else
				_localScriptOffsets[index] = pos + header + numberSize;
			if (_dumpScripts) {
				char prefix[32];
				snprintf(prefix, sizeof(prefix), "room-%d-", _roomResource);
				dumpResourceToFile(prefix, number, sub, -1);
			}
		}
		pos += size;
	}

	room = roomPictures;
	block = findResourceData(MKTAG('E', 'P', 'A', 'L'), room);
	if (block)
		_epalOffset = block - room;
	block = findResourceData(MKTAG('C', 'L', 'U', 'T'), room);
	if (block)
		_clutOffset = block - room;
	if (_game.version >= 6) {
		const byte *pals = findResource(MKTAG('P', 'A', 'L', 'S'), room);
		if (pals)
			_palsOffset = pals - room;
	}

	if (_game.version == 8) {
		// Version 8 keeps the transparent colour in the room header.
		const int kTransparentColorInHeader = 20;
		_gdi->_transparentColor = subBlockDataSize(rmhd) > kTransparentColorInHeader ? rmhd[kTransparentColorInHeader] : 255;
	} else {
		block = findResourceData(MKTAG('T', 'R', 'N', 'S'), room);
		_gdi->_transparentColor = (block && getResourceDataSize(block) >= 1) ? block[0] : 255;
	}
	initRoomSubBlocksHE(room);

	// In one tentacle room an object loses the untouchable class once the
	// game has set its bit.
	if (_game.id == GID_TENTACLE && _roomResource == kTentacleRoom && readVar(0x8000 + kTentacleRoomBit) &&
	    _numGlobalObjects > kTentacleRoomObject && getClass(kTentacleRoomObject, kUntouchableClass))
		putClass(kTentacleRoomObject, kUntouchableClass, false);
	_gdi->roomChanged(_roomResource);
}

void KlermEngine::resetRoomSubBlocks() {
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	if (!room)
		error("Room %d: data not found (../../../engines/klerm/room:%d)", _roomResource, __LINE__);

	memset(_boxDirectionFlags, 0, sizeof(_boxDirectionFlags));
	_res->nukeResource(rtMatrix, 1);
	_res->nukeResource(rtMatrix, 2);
	static const struct {
		uint32 tag;
		int index;
	} kBoxBlocks[] = {{MKTAG('B', 'O', 'X', 'D'), 2}, {MKTAG('B', 'O', 'X', 'M'), 1}};
	if (_game.features & GF_SMALL_HEADER) {
		// One block holds the boxes and, after them, the matrix.
		const byte *data = findResourceData(MKTAG('B', 'O', 'X', 'D'), room);
		const int size = data ? subBlockDataSize(data) : 0;
		if (size >= 1) {
			int boxBytes = data[0] * (_game.version == 3 ? 18 : 20) + 1;
			if (boxBytes > size) {
				warning("Room %d: %d boxes run past their block", _roomResource, data[0]);
				boxBytes = size;
			}
			memcpy(_res->createResource(rtMatrix, 2, boxBytes), data, boxBytes);
			if (size > boxBytes) {
				byte *matrix = _res->createResource(rtMatrix, 1, size - boxBytes);
				room = getResourceAddress(rtRoom, _roomResource);
				memcpy(matrix, findResourceData(MKTAG('B', 'O', 'X', 'D'), room) + boxBytes, size - boxBytes);
			}
			room = getResourceAddress(rtRoom, _roomResource);
		}
	}
	for (uint i = 0; i < ARRAYSIZE(kBoxBlocks) && !(_game.features & GF_SMALL_HEADER); i++) {
		const byte *data = findResourceData(kBoxBlocks[i].tag, room);
		if (!data)
			continue;
		int size = getResourceDataSize(data);
		byte *copy = _res->createResource(rtMatrix, kBoxBlocks[i].index, size);
		// Making a resource may move others: the room is looked up again.
		room = getResourceAddress(rtRoom, _roomResource);
		data = findResourceData(kBoxBlocks[i].tag, room);
		memcpy(copy, data, size);
	}

	// Scale slots 1 to 4 from the room's table of scale, y, scale, y.
	const int scaleSlots = _res->num[rtScaleTable];
	for (int i = 1; i < scaleSlots; i++)
		_res->nukeResource(rtScaleTable, i);
	const byte *scal = findResourceData(MKTAG('S', 'C', 'A', 'L'), room);
	if (scal) {
		// Version 8 counts in 32 bits and sets every slot it lists.
		const bool wide = _game.version == 8;
		const int entrySize = wide ? 16 : 8;
		const int entries = subBlockDataSize(scal) / entrySize;
		for (int i = 1; i < scaleSlots && i <= entries; i++) {
			const byte *e = scal + (i - 1) * entrySize;
			int values[4];
			for (int k = 0; k < 4; k++)
				values[k] = wide ? (int32)READ_LE_UINT32(e + 4 * k) : READ_LE_UINT16(e + 2 * k);
			if (wide || values[0] || values[1] || values[2] || values[3])
				setScaleSlot(i, 0, values[1], values[0], 0, values[3], values[2]);
		}
	}

	if (_game.version >= 4 && _game.heversion <= 61) {
		const byte *cycles = findResourceData(MKTAG('C', 'Y', 'C', 'L'), room);
		if (cycles)
			initColorCycles(cycles, cycles + subBlockDataSize(cycles));
	}
	resetRoomSubBlocksHE(room);
	if (_palsOffset || _clutOffset)
		setCurrentPalette(0);
}

void KlermEngine::runRoomCode(byte firstScriptVar, uint32 codeOffset, int number, byte secondScriptVar) {
	if (VAR_EXISTS(firstScriptVar) && _klermVars[firstScriptVar])
		runScript(_klermVars[firstScriptVar], false, false, 0);
	if (codeOffset) {
		int slot = findFreeScriptSlot();
		ScriptSlot &s = vm_slot[slot];
		// Cleared whole: a cutscene count left by the slot's dead script
		// would otherwise make the room's code fail when it ends.
		memset(&s, 0, sizeof(s));
		s.status = ssRunning;
		s.number = number;
		s.where = WIO_ROOM;
		s.codeOffset = codeOffset;
		s.cycle = 1;
		// An empty exit block of indy3 leaves the prepared slot to die with
		// the room's other code, and its second script unrun.
		if (number == kExitCodeNumber && _game.id == GID_INDY3 && !(_game.features & GF_OLD_BUNDLE)) {
			const byte *room = getResourceAddress(rtRoom, _roomResource);
			const byte *excd = room ? findResourceData(MKTAG('E', 'X', 'C', 'D'), room) : 0;
			if (!excd || subBlockDataSize(excd) < 1) {
				debug(2, "Exit-%d is empty", _roomResource);
				return;
			}
		}
		initializeLocals(slot, 0);
		runScriptNested(slot);
	}
	if (VAR_EXISTS(secondScriptVar) && _klermVars[secondScriptVar])
		runScript(_klermVars[secondScriptVar], false, false, 0);
}

void KlermEngine::runExitScript() {
	runRoomCode(VAR_EXIT_SCRIPT, _exitCodeOffset, kExitCodeNumber, VAR_EXIT_SCRIPT2);
}

void KlermEngine::runEntryScript() {
	runRoomCode(VAR_ENTRY_SCRIPT, _entryCodeOffset, kEntryCodeNumber, VAR_ENTRY_SCRIPT2);
}

namespace {

// Room objects whose new names outlive a visit to their room: the game
// renames them in one room and shows them by that name in another.
const struct KeptObjectName {
	byte gameId;
	uint16 firstObject, lastObject;
} kKeptObjectNames[] = {
	{GID_ATLANTIS, 336, 340},
};

} // End of anonymous namespace

bool KlermEngine::keepsNewName(int obj) const {
	if (obj <= 0 || obj >= _numGlobalObjects)
		return false;
	const int owner = getOwner(obj);
	if (owner != _ownerRoomValue)
		return owner != 0;
	if (_game.version >= 7)
		return true;
	for (const KeptObjectName &kept : kKeptObjectNames) {
		if (kept.gameId == _game.id && obj >= kept.firstObject && obj <= kept.lastObject)
			return true;
	}
	return false;
}

void KlermEngine::clearRoomScriptsAndNames() {
	for (int i = 0; i < kNumScriptSlots; i++) {
		ScriptSlot &ss = vm_slot[i];
		if (ss.where == WIO_ROOM || ss.where == WIO_LOCAL || ss.where == WIO_FLOBJECT) {
			if (ss.cutsceneOverrideCount) {
				if (_game.version >= 5)
					warning("%s %d stopped with active cutscene/override in exit",
					        ss.where == WIO_LOCAL ? "Script" : "Object", ss.number);
				ss.cutsceneOverrideCount = 0;
			}
			nukeArrays(i);
			ss.status = ssDead;
		}
	}
	// The names scripts gave the room's own objects go with the room.
	for (int i = 0; i < _numNewNames; i++) {
		if (_newNames[i] && !keepsNewName(_newNames[i])) {
			_newNames[i] = 0;
			_res->nukeResource(rtObjectName, i);
		}
	}
}

} // End of namespace Klerm
