// The index files of versions 0 to 2: "00.LFL" in the classic layout, whose
// counts each game fixes, or the enhanced one that stores them.

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

const uint32 kNoResourceOffset = 0xFFFFFFFF;

struct ClassicCounts {
	int gameId;
	int version;  // -1: any
	Common::Platform platform;  // kPlatformUnknown: any
	int globalObjects, rooms, costumes, scripts, sounds;
};

// The first row that fits the game.
const ClassicCounts kClassicCounts[] = {
	{GID_MANIAC, 0, Common::kPlatformUnknown, 256, 55, 25, 160, 70},
	{GID_MANIAC, 1, Common::kPlatformNES, 775, 55, 80, 200, 100},
	{GID_MANIAC, -1, Common::kPlatformUnknown, 800, 55, 35, 200, 100},
	{GID_ZAK, -1, Common::kPlatformC64, 775, 59, 38, 155, 127},
	{GID_ZAK, -1, Common::kPlatformUnknown, 775, 61, 37, 155, 120},
};

void requireVersion(bool holds, const char *condition) {
	if (!holds)
		error("Assertion failed %s (%s, %d)", condition, __FILE__, __LINE__);
}

// The offsets of count resources, two bytes each from at; returns where
// they end.
const byte *readOffsets(const byte *at, uint32 *offsets, int count) {
	for (int i = 0; i < count; i++, at += 2) {
		const uint32 offset = READ_LE_UINT16(at);
		offsets[i] = offset == 0xFFFF ? kNoResourceOffset : offset;
	}
	return at;
}

} // End of anonymous namespace

void KlermEngine_v2::readIndexFile() {
	debug(9, "readIndexFile()");
	closeRoom();
	openRoom(0);

	const int magic = _fileHandle->readUint16LE();
	switch (magic) {
	case 0x0100:
		printf("Enhanced V2 game detected\n");
		requireVersion(_game.version == 2, "_game.version == 2");
		readEnhancedIndexFile();
		break;
	case 0x0A31:
		printf("Classic V1 game detected\n");
		requireVersion(_game.version == 1, "_game.version == 1");
		readClassicIndexFile();
		break;
	case 0x4643:
		printf("NES V1 game detected\n");
		if (_game.platform != Common::kPlatformNES)
			error("Use maniac target");
		requireVersion(_game.version == 1, "_game.version == 1");
		readClassicIndexFile();
		break;
	case 0x0132:
		printf("C64 V1 game detected\n");
		if (_game.id == GID_MANIAC)
			requireVersion(_game.version == 0, "_game.version == 0");
		else
			requireVersion(_game.version == 1, "_game.version == 1");
		readClassicIndexFile();
		break;
	case 0x0032:
		printf("Apple II V1 game detected\n");
		requireVersion(_game.version == 0, "_game.version == 0");
		readClassicIndexFile();
		break;
	default:
		error("Unknown magic id (0x%X) - this version is unsupported", magic);
	}
	closeRoom();
}

void KlermEngine_v2::readClassicIndexFile() {
	const ClassicCounts *counts = 0;
	for (const ClassicCounts &row : kClassicCounts) {
		if (row.gameId == _game.id && (row.version < 0 || row.version == _game.version) &&
		    (row.platform == Common::kPlatformUnknown || row.platform == _game.platform)) {
			counts = &row;
			break;
		}
	}
	if (!counts)
		error("The classic index of game id %d has no known counts", _game.id);
	_numGlobalObjects = counts->globalObjects;
	_numRooms = counts->rooms;
	_numCostumes = counts->costumes;
	_numScripts = counts->scripts;
	_numSounds = counts->sounds;

	_fileHandle->seek(0, SEEK_SET);
	readMAXS(0);
	allocateArrays();

	_fileHandle->readUint16LE();
	// The tables after the magic: the objects, the rooms' disks (not kept
	// here), the rooms' offsets, then for the costumes, scripts and sounds
	// a room byte each and an offset each. Each side of the disks is read
	// in one read: byte by byte through the file they took longer than the
	// rest of a restart. Past the file's end they read as 0, as single
	// bytes do.
	static const int kTypes[] = {rtCostume, rtScript, rtSound};
	uint32 tablesSize = 2 * _numRooms;
	for (int type : kTypes)
		tablesSize += 3 * _res->num[type];
	byte *buffer = (byte *)calloc(MAX<uint32>(_numGlobalObjects, tablesSize), 1);
	_fileHandle->read(buffer, _numGlobalObjects);
	for (int i = 0; i < _numGlobalObjects; i++) {
		_objectOwnerTable[i] = buffer[i] & 0x0F;
		_objectStateTable[i] = buffer[i] >> 4;
	}
	for (int i = 0; i < _numRooms; i++)
		_res->room[rtRoom][i] = (byte)i;
	_fileHandle->seek(_numRooms, SEEK_CUR);

	memset(buffer, 0, tablesSize);
	_fileHandle->read(buffer, tablesSize);
	const byte *p = readOffsets(buffer, _res->roomOffset[rtRoom], _numRooms);
	for (int type : kTypes) {
		const int num = _res->num[type];
		for (int i = 0; i < num; i++, p++)
			_res->room[type][i] = *p;
		p = readOffsets(p, _res->roomOffset[type], num);
	}
	free(buffer);
}

void KlermEngine_v2::readEnhancedIndexFile() {
	readSplitIndex(1);
}

void KlermEngine_v2::readGlobalObjects() {
	const int num = _fileHandle->readUint16LE();
	if (num != _numGlobalObjects)
		error("Assertion failed num == _numGlobalObjects (%s, %d)", __FILE__, __LINE__);
	for (int i = 0; i < num; i++) {
		const byte b = _fileHandle->readByte();
		_objectOwnerTable[i] = b & 0x0F;
		_objectStateTable[i] = b >> 4;
	}
}

void KlermEngine_v2::loadCharset(int) {
}

} // End of namespace Klerm
