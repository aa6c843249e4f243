// The floppy images of the Commodore 64 and Apple IIgs releases behind the
// index and room files of the PC releases.

#include "engines/klerm/file.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {


// Where each image's signature stands, and what it reads.
struct DiskLayout {
	int32 platform;
	uint32 disk1Offset, disk2Offset;
	uint16 disk2Signature;
	// The index magic of the version-0 and version-1 readers.
	uint16 indexMagic;
};

const uint16 kDisk1Signature = 0x0A31;

const DiskLayout kDiskLayouts[] = {
	{Common::kPlatformC64, 0, 0, 0x0132, 0x0132},
	{Common::kPlatformApple2GS, 142080, 143104, 0x0032, 0x0032}
};

// The Commodore 64 disk: sectors on each of tracks 1 to 35.
const byte kC64SectorsPerTrack[35] = {
	21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,
	19, 19, 19, 19, 19, 19, 19,
	18, 18, 18, 18, 18, 18,
	17, 17, 17, 17, 17
};
const int kAppleSectorsPerTrack = 16;
const uint32 kSectorSize = 256;

// Blocks in each room's file, by room number.
const byte kManiacResourcesPerFile[55] = {
	0, 11, 1, 3, 9, 12, 1, 13, 10, 6, 4, 1, 7, 1, 1, 2, 7, 8, 19, 9, 6, 9, 2, 6, 8, 4, 16, 8,
	3, 3, 12, 12, 2, 8, 1, 1, 2, 1, 9, 1, 3, 7, 3, 3, 13, 5, 4, 3, 1, 1, 3, 10, 1, 0, 0
};
const byte kZakResourcesPerFile[59] = {
	0, 29, 12, 14, 13, 4, 4, 10, 7, 4, 14, 19, 5, 4, 7, 6, 11, 9, 4, 4, 1, 3, 3, 5, 1, 9, 4, 10, 13, 6,
	7, 10, 2, 6, 1, 11, 2, 5, 7, 1, 7, 1, 4, 2, 8, 6, 6, 6, 4, 13, 3, 1, 2, 1, 2, 1, 10, 1, 1
};

// The game's counts of objects, rooms, costumes, scripts and sounds.
struct DiskGameCounts {
	byte gameId;
	int globalObjects, rooms, costumes, scripts, sounds;
	const byte *resourcesPerFile;
};

const DiskGameCounts kManiacCounts = {GID_MANIAC, 256, 55, 25, 160, 70, kManiacResourcesPerFile};
// Every other game of these releases is "zak".
const DiskGameCounts kZakCounts = {GID_ZAK, 775, 59, 38, 155, 127, kZakResourcesPerFile};

const DiskLayout &diskLayout(int32 platform) {
	for (const DiskLayout &l : kDiskLayouts) {
		if (l.platform == platform)
			return l;
	}
	return kDiskLayouts[0];
}

} // End of anonymous namespace

KlermDiskImage::KlermDiskImage(const char *disk1, const char *disk2, const GameSettings &game)
	: _disk1(disk1), _disk2(disk2), _game(game), _openedDisk(0) {
	const DiskGameCounts &c = game.id == GID_MANIAC ? kManiacCounts : kZakCounts;
	_numGlobalObjects = c.globalObjects;
	_numRooms = c.rooms;
	_numCostumes = c.costumes;
	_numScripts = c.scripts;
	_numSounds = c.sounds;
	_resourcesPerFile = c.resourcesPerFile;
	memset(_roomDisks, 0, sizeof(_roomDisks));
	memset(_roomTracks, 0, sizeof(_roomTracks));
	memset(_roomSectors, 0, sizeof(_roomSectors));
}

byte KlermDiskImage::diskByte() {
	byte b = 0;
	Common::File::read(&b, 1);
	return b;
}

uint16 KlermDiskImage::diskUint16() {
	const byte lo = diskByte();
	return (uint16)(lo | (diskByte() << 8));
}

bool KlermDiskImage::openDisk(char n) {
	if (n == '1')
		n = 1;
	else if (n == '2')
		n = 2;
	if (_openedDisk == n && isOpen())
		return true;
	Common::File::close();
	_openedDisk = 0;
	if (n == 1)
		Common::File::open(_disk1);
	else if (n == 2)
		Common::File::open(_disk2);
	else
		error("KlermDiskImage::open(): wrong disk (%c)", n);
	_openedDisk = n;
	if (!isOpen())
		error("KlermDiskImage::open(): cannot open disk (%d)", n);
	return true;
}

bool KlermDiskImage::open(const Common::String &, AccessMode) {
	const DiskLayout &layout = diskLayout(_game.platform);
	openDisk(1);
	Common::File::seek(layout.disk1Offset, SEEK_SET);
	if (diskUint16() != kDisk1Signature)
		error("KlermDiskImage::open(): signature not found in disk 1!");
	extractIndex(0);
	openDisk(2);
	Common::File::seek(layout.disk2Offset, SEEK_SET);
	if (diskUint16() != layout.disk2Signature)
		error("Error: signature not found in disk 2!\n");
	return true;
}

void KlermDiskImage::close() {
	replaceStream(0, 0);
	Common::File::close();
	_openedDisk = 0;
}


uint32 KlermDiskImage::sectorOffset(int track, int sector) const {
	if (_game.platform == Common::kPlatformApple2GS)
		return (uint32)(kAppleSectorsPerTrack * track + sector) * kSectorSize;
	// Tracks count from 1; track 0 stands for the first.
	if (track > (int)ARRAYSIZE(kC64SectorsPerTrack))
		error("KlermDiskImage: track %d lies past the disk", track);
	uint32 first = 0;
	for (int t = 1; t < track; t++)
		first += kC64SectorsPerTrack[t - 1];
	return (first + sector) * kSectorSize;
}

uint32 KlermDiskImage::indexTableBytes() const {
	return _numGlobalObjects + 3 * _numRooms + 3 * (_numCostumes + _numScripts + _numSounds);
}

uint32 KlermDiskImage::extractIndex(Common::WriteStream *out) {
	const DiskLayout &layout = diskLayout(_game.platform);
	openDisk(1);
	Common::File::seek(layout.disk1Offset, SEEK_SET);
	diskUint16();
	// The PC index holds the disk's tables byte for byte after its magic:
	// the objects, the rooms' disks, their sectors and tracks in pairs, then
	// for the costumes, scripts and sounds a room byte each and an offset
	// of two bytes each. They are read in one read; past the disk's end
	// they read as 0, as single bytes do.
	const uint32 indexBytes = indexTableBytes();
	byte *index = (byte *)calloc(indexBytes, 1);
	Common::File::read(index, indexBytes);
	const byte *rooms = index + _numGlobalObjects;
	for (int i = 0; i < _numRooms; i++) {
		_roomDisks[i] = rooms[i];
		_roomSectors[i] = rooms[_numRooms + 2 * i];
		_roomTracks[i] = rooms[_numRooms + 2 * i + 1];
	}
	const uint32 size = writeScrambledUint16LE(out, layout.indexMagic) + writeScrambledBytes(out, index, indexBytes);
	free(index);
	return size;
}

uint32 KlermDiskImage::extractRoom(Common::WriteStream *out, int room) {
	openDisk((char)_roomDisks[room]);
	Common::File::seek(sectorOffset(_roomTracks[room], _roomSectors[room]), SEEK_SET);
	uint32 size = 0;
	// A block holds at most 65533 bytes after its length; only copying
	// needs them.
	byte *block = out ? (byte *)malloc(0xFFFF) : 0;
	for (int i = 0; i < _resourcesPerFile[room]; i++) {
		const uint16 len = diskUint16();
		// A block shorter than its own length field ends the room there.
		if (len < 2) {
			warning("KlermDiskImage: room %d block %d has length %d", room, i, len);
			break;
		}
		size += writeScrambledUint16LE(out, len);
		const uint32 blockSize = len - 2u;
		if (!out) {
			// Only counted: the next length lies after the block, read or
			// not (past the disk's end it reads as 0 either way).
			Common::File::seek(blockSize, SEEK_CUR);
			size += blockSize;
			continue;
		}
		// The block's bytes in one read; past the disk's end they read as 0,
		// as single bytes do.
		memset(block, 0, blockSize);
		Common::File::read(block, blockSize);
		size += writeScrambledBytes(out, block, blockSize);
	}
	free(block);
	return size;
}

bool KlermDiskImage::openSubFile(const Common::String &name) {
	assert(isOpen());
	const int room = roomFileNumber(name);
	if (room < 0 || room >= _numRooms)
		return false;
	// The index's size is fixed by the game: its 16-bit magic and its
	// tables.
	const uint32 size = room == 0 ? 2 + indexTableBytes() : extractRoom(0, room);
	byte *buf = (byte *)malloc(MAX<uint32>(size, 1));
	Common::MemoryWriteStream out(buf, size);
	if (room == 0)
		extractIndex(&out);
	else
		extractRoom(&out, room);
	replaceStream(buf, size);
	clearIOFailed();
	return true;
}

uint32 KlermDiskImage::write(const void *, uint32) {
	error("KlermDiskImage does not support writing!");
}

} // End of namespace Klerm
