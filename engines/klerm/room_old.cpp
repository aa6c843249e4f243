// The rooms and room objects of the old bundle (versions 0 to 2 and the
// 16-colour version 3): no block tags, a header of offsets at fixed places.

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// Loads a room that has a fixed header of offsets instead of tagged blocks, filling the engine's
// room fields, box resources and object records. initRoomSubBlocks reads sizes, script offsets and
// the object count. It has to run first for the same room, because resetRoomObjects loops over
// that count and resetRoomSubBlocks measures the version 3 matrix by _roomImageOffset.
// resetRoomObjects then finds each object's image and code and passes the record to
// resetRoomObject, which decodes the code block.
const int kHeaderSize = 30;
const int kMatrixResource = 1, kBoxResource = 2;
const int kV1V2BoxSize = 8, kV3BoxSize = 18, kV0BoxSize = 5;

} // End of anonymous namespace

void KlermEngine_v3old::initRoomSubBlocks() {
	const byte *room = beginRoomSubBlocks();
	const uint32 size = getResourceSize(rtRoom, _roomResource);
	const int table = objectTableOffset();
	// The furthest fixed read below is the word at 27, so this one check covers every header
	// field.
	if (size < (uint32)kHeaderSize)
		error("Room %d is %u bytes, shorter than its header", _roomResource, size);

	const bool nes = _game.platform == Common::kPlatformNES;
	if (_game.version <= 1) {
		// Versions 0 and 1 give sizes in units of 8 pixels: a width byte of 40 means 320.
		_roomWidth = (nes ? READ_LE_UINT16(room + 4) : room[4]) * 8;
		_roomHeight = (nes ? READ_LE_UINT16(room + 6) : room[5]) * 8;
		if (nes && _roomWidth < 255)
			_roomWidth = 256;
	} else {
		_roomWidth = READ_LE_UINT16(room + 4);
		_roomHeight = READ_LE_UINT16(room + 6);
	}
	if (_roomWidth > kNumUsageStrips * kStripWidth) {
		warning("Room %d is %d pixels wide; only %d are shown", _roomResource, _roomWidth, kNumUsageStrips * kStripWidth);
		_roomWidth = kNumUsageStrips * kStripWidth;
	}
	_numObjectsInRoom = room[20];
	// Versions 0 and 1 take no picture offset from the header; the value already in
	// _roomImageOffset is only range-checked below.
	if (_game.version >= 2)
		_roomImageOffset = READ_LE_UINT16(room + 10);

	// Every offset the header gives must lie inside the room.
	auto inRoom = [&](uint32 offset, const char *what) {
		if (offset >= size) {
			warning("Room %d: %s at %u lies past its %u bytes", _roomResource, what, offset, size);
			return 0u;
		}
		return offset;
	};
	_roomImageOffset = inRoom(_roomImageOffset, "the picture");
	if (_game.version <= 2) {
		_exitCodeOffset = inRoom(READ_LE_UINT16(room + 24), "the exit code");
		_entryCodeOffset = inRoom(READ_LE_UINT16(room + 26), "the entry code");
	} else {
		// Version 3 stores its box offset at 21 as a word, not a byte, so the fields after it sit
		// one byte later than in versions up to 2.
		_exitCodeOffset = inRoom(READ_LE_UINT16(room + 25), "the exit code");
		_entryCodeOffset = inRoom(READ_LE_UINT16(room + 27), "the entry code");
	}
	memset(_localScriptOffsets, 0, sizeof(_localScriptOffsets));
	// Each object has two words in the table, an image offset and a code offset, so 5 objects take
	// 20 bytes and the lists follow.
	const uint32 lists = table + 4 * _numObjectsInRoom;
	// The old version 3 lists its local scripts after two skipped lists:
	// a script number and the offset of its code, up to a number 0.
	const uint32 localTable = _game.version == 3 ? lists + room[23] + room[24] : size;
	// Up to version 2 localTable equals size, so this is false there and no local script is looked
	// for.
	auto localScriptAt = [&](uint32 p) { return p + 3 <= size && room[p]; };
	// The room's code ends where the next piece of it starts: the versions
	// up to 2 state the room's length first, the old version 3 puts its
	// local scripts after the entry code.
	const uint32 roomEnd = _game.version <= 2 ? MIN<uint32>(READ_LE_UINT16(room), size) : size;
	// A next offset that is not after start, or lies past the room's end, is ignored. With start
	// 500 and roomEnd 900, next 620 ends the code at 620, but next 400 ends it at 900.
	auto codeEnd = [&](uint32 start, uint32 next) { return next > start && next <= roomEnd ? next : roomEnd; };
	if (_dumpScripts) {
		if (_exitCodeOffset && _entryCodeOffset > _exitCodeOffset)
			dumpResourceToFile("exit-", _roomResource, room + _exitCodeOffset, _entryCodeOffset - _exitCodeOffset);
		const uint32 firstLocal = localScriptAt(localTable) ? READ_LE_UINT16(room + localTable + 1) : roomEnd;
		if (_entryCodeOffset && _entryCodeOffset < roomEnd)
			dumpResourceToFile("entry-", _roomResource, room + _entryCodeOffset,
			                   codeEnd(_entryCodeOffset, firstLocal) - _entryCodeOffset);
	}
	if (_game.version <= 2) {
		// The sounds and scripts the room needs stay resident while it is shown.
		const int sounds = room[22], scripts = room[23];
		if (lists + sounds + scripts > size)
			error("Room %d: its resource lists run past its %u bytes", _roomResource, size);
		// Both counts are single bytes, so at most 255 + 255 = 510 entries are copied. The copy
		// matters because loading a resource may move the room while the list is still being
		// walked.
		byte list[512];
		memcpy(list, room + lists, sounds + scripts);
		for (int i = 0; i < sounds; i++)
			ensureResourceLoaded(rtSound, list[i]);
		for (int i = 0; i < scripts; i++)
			ensureResourceLoaded(rtScript, list[sounds + i]);
	} else {
		for (uint32 p = localTable; localScriptAt(p); p += 3) {
			const int number = room[p];
			// Local scripts are numbered on from the global ones, so the first number after them
			// gets index 0.
			const int index = number - _numGlobalScripts;
			const uint32 offset = READ_LE_UINT16(room + p + 1);
			if (index < 0 || index >= (int)ARRAYSIZE(_localScriptOffsets) || offset >= size) {
				warning("Room %d: local script %d out of range", _roomResource, number);
				continue;
			}
			_localScriptOffsets[index] = offset;
			if (_dumpScripts) {
				const uint32 next = localScriptAt(p + 3) ? READ_LE_UINT16(room + p + 4) : roomEnd;
				char prefix[32];
				snprintf(prefix, sizeof(prefix), "room-%d-", _roomResource);
				dumpResourceToFile(prefix, number, room + offset, codeEnd(offset, next) - offset);
			}
		}
	}
	_gdi->_transparentColor = 255;
	_gdi->roomChanged(_roomResource);
}

// The old box and matrix resources go first, so a room without boxes ends up with neither instead
// of keeping the last room's.
void KlermEngine_v3old::resetRoomSubBlocks() {
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	if (!room)
		error("Room %d: data not found (../../../engines/klerm/room:%d)", _roomResource, __LINE__);
	const uint32 size = getResourceSize(rtRoom, _roomResource);
	if (_game.version <= 1)
		_roomPalette[0] = 0;

	memset(_boxDirectionFlags, 0, sizeof(_boxDirectionFlags));
	_res->nukeResource(rtMatrix, kMatrixResource);
	_res->nukeResource(rtMatrix, kBoxResource);

	const uint32 boxes = _game.version == 3 ? READ_LE_UINT16(room + 21) : room[21];
	if (boxes && boxes < size) {
		// Boxes and matrix as copies of the room's bytes; a count that runs
		// past the room keeps only what is there.
		byte boxData[1 + 255 * kV3BoxSize + 1];
		uint32 boxBytes = 0, matrixStart = 0, matrixBytes = 0;
		if (_game.version == 0) {
			uint32 p = boxes, count = 0;
			// Version 0 stores no count: records of five bytes run up to a 0xFF. With boxes at 100
			// and the mark at 115, count is 3, boxData gets 1 + 15 + 1 = 17 bytes and the matrix
			// starts at 116.
			while (p + kV0BoxSize <= size && room[p] != 0xFF && count < 255) {
				p += kV0BoxSize;
				count++;
			}
			boxData[0] = (byte)count;
			memcpy(boxData + 1, room + boxes, count * kV0BoxSize);
			boxBytes = 1 + count * kV0BoxSize;
			boxData[boxBytes++] = 0xFF;
			matrixStart = p < size ? p + 1 : size;
			// The matrix has one row per box, each ended by 0xFF; the marks are copied along with
			// the rows.
			uint32 q = matrixStart;
			for (uint32 row = 0; row < count && q < size; row++) {
				while (q < size && room[q] != 0xFF)
					q++;
				if (q < size)
					q++;
			}
			matrixBytes = q - matrixStart;
		} else {
			const uint32 recordSize = _game.version == 3 ? kV3BoxSize : kV1V2BoxSize;
			uint32 count = room[boxes];
			if (boxes + 1 + count * recordSize > size) {
				warning("Room %d: %u boxes run past the room", _roomResource, count);
				// Only whole records are kept: with size 400, boxes at 340 and 8-byte records, 59
				// / 8 leaves 7.
				count = (size - boxes - 1) / recordSize;
			}
			boxData[0] = (byte)count;
			memcpy(boxData + 1, room + boxes + 1, count * recordSize);
			boxBytes = 1 + count * recordSize;
			matrixStart = boxes + boxBytes;
			// Version 3 states no matrix length, so it is taken to reach up to the picture.
			// Earlier versions derive it from the count: 4 boxes give 4 + 16 = 20 bytes.
			if (_game.version == 3)
				matrixBytes = _roomImageOffset > matrixStart ? _roomImageOffset - matrixStart : 0;
			else
				matrixBytes = count + count * count;
			if (matrixStart + matrixBytes > size) {
				warning("Room %d: the box matrix runs past the room", _roomResource);
				matrixBytes = size > matrixStart ? size - matrixStart : 0;
			}
		}
		memcpy(_res->createResource(rtMatrix, kBoxResource, boxBytes), boxData, boxBytes);
		if (matrixBytes) {
			byte *matrix = _res->createResource(rtMatrix, kMatrixResource, matrixBytes);
			// Making a resource may move the room.
			room = getResourceAddress(rtRoom, _roomResource);
			memcpy(matrix, room + matrixStart, matrixBytes);
		}
	}

	const int scaleSlots = _res->num[rtScaleTable];
	for (int i = 1; i < scaleSlots; i++)
		_res->nukeResource(rtScaleTable, i);
}

void KlermEngine_v3old::resetRoomObjects() {
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	if (_numObjectsInRoom == 0)
		return;
	if (_numObjectsInRoom > _numLocalObjects)
		error("More than %d objects in room %d", _numLocalObjects, _roomResource);
	const uint32 size = getResourceSize(rtRoom, _roomResource);
	const int table = objectTableOffset();
	if (table + 4 * _numObjectsInRoom > (int)size)
		error("Room %d: the table of its %d objects runs past the room", _roomResource, _numObjectsInRoom);
	// All image offsets come before all code offsets, so with 3 objects the first code offset is
	// at table + 6.
	const uint32 firstCode = READ_LE_UINT16(room + table + 2 * _numObjectsInRoom);
	for (int i = 0; i < _numObjectsInRoom; i++) {
		const int slot = findLocalObjectSlot();
		if (slot < 0)
			error("Room %d missing object code block(s)", _roomResource);
		ObjectData &od = _objs[slot];
		od.OBIMoffset = READ_LE_UINT16(room + table + 2 * i);
		od.OBCDoffset = READ_LE_UINT16(room + table + 2 * (_numObjectsInRoom + i));
		// In version 0 an image offset equal to the first code block means the object has no
		// image.
		if (_game.version == 0 && od.OBIMoffset == firstCode)
			od.OBIMoffset = 0;
		if (od.OBIMoffset >= size)
			od.OBIMoffset = 0;
		// This must precede the dump, which needs the object number it fills in and the code
		// offset it checks.
		resetRoomObject(&od, room);
		if (_dumpScripts) {
			char prefix[32];
			snprintf(prefix, sizeof(prefix), "roomobj-%d-", _roomResource);
			dumpResourceToFile(prefix, od.objectNumber, room + od.OBCDoffset, -1);
		}
	}
}

void KlermEngine_v4::resetRoomObject(ObjectData *od, const byte *room) {
	if (!room)
		error("Assertion failed room");
	const uint32 size = getResourceSize(rtRoom, _roomResource);
	// The old bundle's code blocks start two bytes later than the offsets
	// of the small-header layout assume.
	const int shift = (_game.features & GF_OLD_BUNDLE) ? -2 : 0;
	// The last byte read is cd[17], hence 18. The second test catches offsets 0 and 1, which the
	// shift of -2 would put before the room.
	if (od->OBCDoffset + shift + 18 > size || (int)od->OBCDoffset + shift < 0)
		error("Room %d: the code of an object at %u lies past the room", _roomResource, od->OBCDoffset);
	const byte *cd = room + od->OBCDoffset + shift;
	od->objectNumber = READ_LE_UINT16(cd + 6);
	const bool pce = _game.id == GID_LOOM && _game.platform == Common::kPlatformPCEngine;
	if (pce) {
		od->x = cd[8] * 8;
		od->y = (cd[9] & 0x7F) * 8;
		od->parentState = (cd[11] & 0x80) ? 1 : 0;
		od->width = cd[10] * 8;
		od->parent = cd[11];
	} else {
		od->x = cd[9] * 8;
		// The top bit of this byte is the parent state, the rest is y: 0x8A gives y 80 and state
		// 1, which becomes 8 up to version 2.
		od->y = (cd[10] & 0x7F) * 8;
		od->parentState = (cd[10] & 0x80) ? 1 : 0;
		if (_game.version <= 2)
			od->parentState *= 8;
		od->width = cd[11] * 8;
		od->parent = cd[12];
	}
	if (_game.version <= 2 || pce) {
		od->walkX = cd[13] * 8;
		od->walkY = (cd[14] & 0x1F) * 8;
		// One byte holds both values: 0x2B gives facing 3 and height 40, the height already being
		// a multiple of 8.
		od->facing = cd[15] & 7;
		od->height = cd[15] & 0xF8;
	} else {
		// Here the walk position is a signed word used unscaled, so 0xFFF8 is -8.
		od->walkX = (int16)READ_LE_UINT16(cd + 13);
		od->walkY = (int16)READ_LE_UINT16(cd + 15);
		od->facing = cd[17] & 7;
		od->height = cd[17] & 0xF8;
	}
	od->flags = 0;
	// Index 0 says that the image offset refers to the room and not to a floating object's
	// resource.
	od->flObjectIndex = 0;
	// The parent is a record number in the object table, so one past its end is dropped to 0;
	// saveOrLoad fails a save that holds such a value.
	if (od->parent >= _numLocalObjects) {
		warning("Object %d has parent record %d of %d", od->objectNumber, od->parent, _numLocalObjects);
		od->parent = 0;
	}
}

} // End of namespace Klerm
