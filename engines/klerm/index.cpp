// Room files, the index file and the loading of resources from them.

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/dialogs.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace Klerm {

namespace {

const uint32 kNoRoomOffset = 0xFFFFFFFF;
const int kNumSpoolBuffers = 9;
const int kSmallHeaderBlockSize = 6;
// The report of a missing file is cut to this length.
const int kDiskMessageSize = 128;
const int kDiskRoomTableOffset = 16;
const int kSmallHeaderDiskRoomTableOffset = 12;

// Which games' index files have a block.
enum IndexBlockGames {
	kEveryIndex,
	kFromVersion7,
	kFromHE70
};

bool hasIndexBlock(const GameSettings &game, IndexBlockGames games) {
	switch (games) {
	case kFromVersion7:
		return game.version >= 7;
	case kFromHE70:
		return game.heversion >= 70;
	default:
		return true;
	}
}

// Tags of the index blocks that carry a resource directory.
struct DirectoryTag {
	uint32 tag;
	int type;
	IndexBlockGames games;
};

const DirectoryTag kDirectoryTags[] = {
	{MKTAG('D', 'C', 'H', 'R'), rtCharset, kEveryIndex}, {MKTAG('D', 'I', 'R', 'F'), rtCharset, kEveryIndex},
	{MKTAG('D', 'C', 'O', 'S'), rtCostume, kEveryIndex}, {MKTAG('D', 'I', 'R', 'C'), rtCostume, kEveryIndex},
	{MKTAG('D', 'R', 'O', 'O'), rtRoom, kEveryIndex}, {MKTAG('D', 'I', 'R', 'R'), rtRoom, kEveryIndex},
	{MKTAG('D', 'S', 'C', 'R'), rtScript, kEveryIndex}, {MKTAG('D', 'I', 'R', 'S'), rtScript, kEveryIndex},
	{MKTAG('D', 'S', 'O', 'U'), rtSound, kEveryIndex}, {MKTAG('D', 'I', 'R', 'N'), rtSound, kEveryIndex},
	{MKTAG('D', 'R', 'S', 'C'), rtRoomScripts, kFromVersion7},
	{MKTAG('D', 'I', 'R', 'I'), rtRoomImage, kFromHE70}, {MKTAG('D', 'I', 'R', 'M'), rtImage, kFromHE70},
	{MKTAG('D', 'I', 'R', 'T'), rtTalkie, kFromHE70}
};

// The other blocks of the later index files and who reads them.
struct IndexBlockReader {
	uint32 tag;
	IndexBlockGames games;
	void (KlermEngine::*read)();
};

const IndexBlockReader kLaterIndexBlocks[] = {
	{MKTAG('A', 'N', 'A', 'M'), kFromVersion7, &KlermEngine::readAudioNames},
	{MKTAG('D', 'I', 'S', 'K'), kFromHE70, &KlermEngine::readRoomDisks},
	{MKTAG('D', 'L', 'F', 'L'), kFromHE70, &KlermEngine::readRoomOffsetBlock},
	{MKTAG('S', 'V', 'E', 'R'), kFromHE70, &KlermEngine::skipIndexBlock},
	{MKTAG('I', 'N', 'I', 'B'), kFromHE70, &KlermEngine::skipInitBlock}
};

// The HE 98 and later games' disks by the rooms' disk table: its letter and
// the PC name made from the game's name.
struct HERoomDisk {
	byte disk;
	char letter;
	const char *pcName;
};

const HERoomDisk kHERoomDisks[] = {
	{1, 'a', "%s.(a)"},
	{2, 'b', "%s.(b)"}
};

const HERoomDisk kHEIndexDisk = {0, '0', "%s.he0"};

// The HE 90 and 99 games with more global scripts: the feature of the
// later HE 98 releases.
const uint32 kManyGlobalScriptsFeature = 0x4000;

// Fixed counts of the later versions' MAXS blocks.
const int kV6NewNames = 50;
const int kHENewNames = 10;
const int kV6GlobalScripts = 200;
const int kV7GlobalScripts = 2000;
const int kV7DemoGlobalScripts = 300;
const int kHE99GlobalScripts = 2048;
const uint32 kV6ShadowPaletteSize = 256;
const uint32 kV7ShadowPaletteSize = 2048;
// The MAXS blocks' sizes, header included.
const int kV6MaxsSize = 38;
const int kHE72MaxsSize = 40;
const int kHE90MaxsSize = 46;
const int kHE99MaxsSize = 52;
const int kV8MaxsNameBytes = 100;
const int kObjectNameSize = 40;
const int kHERoomNameLength = 99;
const uint32 kMaxIndexCount = 0xFFFF;

// The MAXS layouts: the count each field gives, in file order; 0 for the
// fields the engine skips.
const KlermEngine::MaxsCount kV6Counts[] = {
	&KlermEngine::_numVariables, 0, &KlermEngine::_numBitVariables, &KlermEngine::_numLocalObjects,
	&KlermEngine::_numArray, 0, &KlermEngine::_numVerbs, &KlermEngine::_numFlObject, &KlermEngine::_numInventory,
	&KlermEngine::_numRooms, &KlermEngine::_numScripts, &KlermEngine::_numSounds, &KlermEngine::_numCharsets,
	&KlermEngine::_numCostumes, &KlermEngine::_numGlobalObjects
};

const KlermEngine::MaxsCount kV7Counts[] = {
	&KlermEngine::_numVariables, &KlermEngine::_numBitVariables, 0, &KlermEngine::_numGlobalObjects,
	&KlermEngine::_numLocalObjects, &KlermEngine::_numNewNames, &KlermEngine::_numVerbs, &KlermEngine::_numFlObject,
	&KlermEngine::_numInventory, &KlermEngine::_numArray, &KlermEngine::_numRooms, &KlermEngine::_numScripts,
	&KlermEngine::_numSounds, &KlermEngine::_numCharsets, &KlermEngine::_numCostumes
};

const KlermEngine::MaxsCount kV8Counts[] = {
	&KlermEngine::_numVariables, &KlermEngine::_numBitVariables, 0, &KlermEngine::_numScripts,
	&KlermEngine::_numSounds, &KlermEngine::_numCharsets, &KlermEngine::_numCostumes, &KlermEngine::_numRooms, 0,
	&KlermEngine::_numGlobalObjects, 0, &KlermEngine::_numLocalObjects, &KlermEngine::_numNewNames,
	&KlermEngine::_numFlObject, &KlermEngine::_numInventory, &KlermEngine::_numArray, &KlermEngine::_numVerbs
};

const KlermEngine::MaxsCount kHE72Counts[] = {
	&KlermEngine::_numVariables, 0, &KlermEngine::_numBitVariables, &KlermEngine::_numLocalObjects,
	&KlermEngine::_numArray, 0, &KlermEngine::_numVerbs, &KlermEngine::_numFlObject, &KlermEngine::_numInventory,
	&KlermEngine::_numRooms, &KlermEngine::_numScripts, &KlermEngine::_numSounds, &KlermEngine::_numCharsets,
	&KlermEngine::_numCostumes, &KlermEngine::_numGlobalObjects, &KlermEngine::_numImages
};

// The HE 99 layout; the HE 90 one is its first fields.
const KlermEngine::MaxsCount kHE99Counts[] = {
	&KlermEngine::_numVariables, 0, &KlermEngine::_numRoomVariables, &KlermEngine::_numLocalObjects,
	&KlermEngine::_numArray, 0, 0, &KlermEngine::_numFlObject, &KlermEngine::_numInventory, &KlermEngine::_numRooms,
	&KlermEngine::_numScripts, &KlermEngine::_numSounds, &KlermEngine::_numCharsets, &KlermEngine::_numCostumes,
	&KlermEngine::_numGlobalObjects, &KlermEngine::_numImages, &KlermEngine::_numSprites,
	&KlermEngine::_numLocalScripts, 0, &KlermEngine::_numPalettes, &KlermEngine::_numUnk, &KlermEngine::_numTalkies
};
const uint kHE90CountsSize = 19;

// Eight bytes of a name, the first the most significant.
uint64 nameWord(const char *name) {
	const byte *p = (const byte *)name;
	return ((uint64)READ_BE_UINT32(p) << 32) | READ_BE_UINT32(p + 4);
}

// The order of strcmp: the names hold zeros from their end on
// (readGlobalObjects), so they are compared eight bytes at a time.
bool objectNameBefore(const ObjectNameEntry &a, const ObjectNameEntry &b) {
	static_assert(kObjectNameSize % 8 == 0, "names are compared in words of eight bytes");
	for (int at = 0; at < kObjectNameSize; at += 8) {
		const uint64 x = nameWord(a.name + at), y = nameWord(b.name + at);
		if (x != y)
			return x < y;
	}
	return false;
}

} // End of anonymous namespace

bool KlermEngine::openFile(BaseKlermFile &file, const Common::String &filename) {
	if (!_containerFile.empty()) {
		file.close();
		file.open(_containerFile);
		if (!file.isOpen())
			error("Assertion failed file.isOpen()");
		if (file.openSubFile(filename))
			return true;
	}
	file.close();
	return file.open(filename);
}

bool KlermEngine::openResourceFile(const Common::String &filename, byte encByte) {
	debugChannelMessage(kDebugGeneral, "openResourceFile(%s)", filename.c_str());
	// The game file object is made when the engine starts; an engine that
	// did not start has nothing to read through.
	if (!_fileHandle)
		error("openResourceFile: no game file is set up to open '%s'", filename.c_str());
	if (openFile(*_fileHandle, filename)) {
		_fileHandle->setEnc(encByte);
		return true;
	}
	return false;
}

void KlermEngine::askForDisk(const char *filename, int disknum) {
	char text[kDiskMessageSize];
	if (_game.version == 8) {
		// The music and speech stream from the disc that is to be changed.
		if (_sound)
			_sound->stopAllSounds();
		snprintf(text, sizeof(text), "Cannot find file: '%s'\nInsert disc %d into drive %s\nPress OK to retry, Quit to exit",
		         filename, disknum, Common::ConfigManager::instance().get("path").c_str());
		// OK: the caller looks for the file again.
		if (displayMessage("Quit", "%s", text) == 1)
			return;
	} else {
		snprintf(text, sizeof(text), "Cannot find file: '%s'", filename);
		InfoDialog dialog(this, Common::String(text));
		runDialog(dialog);
	}
	error("Cannot find file: '%s'", filename);
}

Common::String KlermEngine::generateFilename(int room) const {
	char buf[128];
	// A room past the index has no disk of its own.
	int diskNumber = (room > 0 && room < _res->num[rtRoom] && _res->room[rtRoom]) ? _res->room[rtRoom][room] : 0;
	if (_game.version == 4) {
		if (room == 0 || room >= 900)
			snprintf(buf, sizeof(buf), "%03d.lfl", room);
		else
			snprintf(buf, sizeof(buf), "disk%02d.lec", diskNumber);
		return buf;
	}
	switch (_filenameGenMethod) {
	case kGenDiskNumber:
		snprintf(buf, sizeof(buf), _filenamePattern.c_str(), diskNumber);
		break;
	case kGenRoomNumber:
		snprintf(buf, sizeof(buf), _filenamePattern.c_str(), room);
		break;
	case kGenUnchanged:
		snprintf(buf, sizeof(buf), "%s", _filenamePattern.c_str());
		break;
	case kGenHEMacParens:
	case kGenHEMacSpace:
	case kGenHEPCFile: {
		char id;
		const HERoomDisk *disk = 0;
		if (room < 0) {
			id = (char)('0' - room);
		} else if (_game.heversion >= 98) {
			disk = &kHEIndexDisk;
			for (const HERoomDisk &d : kHERoomDisks) {
				if ((uint)room < _heRoomDisks.size() && _heRoomDisks[room] == d.disk)
					disk = &d;
			}
			id = disk->letter;
		} else if (_game.heversion >= 70) {
			id = room == 0 ? '0' : '1';
		} else {
			id = (char)('0' + diskNumber);
		}
		if (_filenameGenMethod == kGenHEPCFile && disk)
			snprintf(buf, sizeof(buf), disk->pcName, _filenamePattern.c_str());
		else if (_filenameGenMethod == kGenHEPCFile)
			snprintf(buf, sizeof(buf), "%s.he%c", _filenamePattern.c_str(), id);
		else if (id == '3')
			snprintf(buf, sizeof(buf), "%s", _filenamePattern.c_str());
		else if (_filenameGenMethod == kGenHEMacParens)
			snprintf(buf, sizeof(buf), "%s (%c)", _filenamePattern.c_str(), id);
		else
			snprintf(buf, sizeof(buf), "%s %c", _filenamePattern.c_str(), id);
		break;
	}
	default:
		error("generateFilename: Unsupported genMethod");
	}
	return buf;
}

void KlermEngine::openRoom(int room) {
	debugChannelMessage(kDebugGeneral, "openRoom(%d)", room);
	assert(room >= 0);
	if (_lastLoadedRoom == room)
		return;
	_lastLoadedRoom = room;

	int diskNumber = room ? _res->room[rtRoom][room] : 0;
	uint32 roomOffset = room ? _res->roomOffset[rtRoom][room] : 0;

	while (roomOffset != kNoRoomOffset) {
		if (roomOffset != 0 && room != 0 && _game.heversion < 98) {
			_roomFileOffset = roomOffset;
			return;
		}
		// The index file is disk 0: a room the index puts on no disk would
		// read it as the room's disk, and its bytes as the rooms' offsets.
		if (room != 0 && diskNumber == 0 && _filenameGenMethod == kGenDiskNumber && _game.version >= 5)
			error("Room %d is on no disk of the index", room);
		Common::String filename = generateFilename(room);
		byte encByte = 0;
		if (_game.features & GF_USE_KEY) {
			if (_game.version <= 3)
				encByte = 0xFF;
			else if (_game.version == 4)
				encByte = (room == 0 || room >= 900) ? 0 : 0x69;
			else
				encByte = 0x69;
		}
		// Version 8 tells its scripts which disc a room is on.
		if (_game.version == 8 && room > 0)
			VAR(VAR_CURRENTDISK) = diskNumber;
		if (openResourceFile(filename, encByte)) {
			if (room == 0)
				return;
			deleteRoomOffsets();
			readRoomOffsets();
			_roomFileOffset = _res->roomOffset[rtRoom][room];
			if (_roomFileOffset == 8)
				error("Room %d not in %s", room, filename.c_str());
			return;
		}
		askForDisk(filename.c_str(), diskNumber);
	}

	char buf[16];
	snprintf(buf, sizeof(buf), "%.3d.lfl", room);
	while (!openResourceFile(buf, 0))
		askForDisk(buf, diskNumber);
	deleteRoomOffsets();
	_roomFileOffset = 0;
}

void KlermEngine::closeRoom() {
	if (_lastLoadedRoom != -1) {
		_lastLoadedRoom = -1;
		deleteRoomOffsets();
		_fileHandle->close();
	}
}

void KlermEngine::deleteRoomOffsets() {
	if (!_res->roomOffset[rtRoom])
		return;
	for (int i = 0; i < _numRooms && i < _res->num[rtRoom]; i++) {
		if (_res->roomOffset[rtRoom][i] != kNoRoomOffset)
			_res->roomOffset[rtRoom][i] = 0;
	}
}

void KlermEngine::readRoomOffsets() {
	debug(9, "readRoomOffsets()");
	_fileHandle->seek((_game.features & GF_SMALL_HEADER) ? kSmallHeaderDiskRoomTableOffset : kDiskRoomTableOffset, SEEK_SET);
	int num = _fileHandle->readByte();
	while (num-- > 0 && !_fileHandle->ioFailed()) {
		int room = _fileHandle->readByte();
		uint32 offset = _fileHandle->readUint32LE();
		// A room the index does not know has no entry to update.
		if (room >= _res->num[rtRoom]) {
			warning("readRoomOffsets: room %d is not in the index", room);
			continue;
		}
		if (_res->roomOffset[rtRoom][room] != kNoRoomOffset)
			_res->roomOffset[rtRoom][room] = offset;
	}
}

bool KlermEngine::readBlockHeader(uint32 &tag, uint32 &size) {
	byte header[8] = {};
	_fileHandle->read(header, sizeof(header));
	tag = READ_BE_UINT32(header);
	size = READ_BE_UINT32(header + 4);
	return !_fileHandle->ioFailed();
}

void KlermEngine::readIndexFile() {
	debugChannelMessage(kDebugGeneral, "readIndexFile()");
	closeRoom();
	openRoom(0);

	if (_game.version <= 5) {
		// Version 5 takes the counts of its directories from the directory
		// blocks themselves; the MAXS block does not carry them.
		for (;;) {
			uint32 blocktype, itemsize;
			if (!readBlockHeader(blocktype, itemsize))
				break;
			if (itemsize < (uint32)kBlockHeaderSize || itemsize - kBlockHeaderSize > _fileHandle->size() - _fileHandle->pos())
				error("Bad block size %d of '%s' in index file", itemsize, tagToString(blocktype));
			int32 *count = 0;
			switch (blocktype) {
			case MKTAG('D', 'O', 'B', 'J'):
				count = &_numGlobalObjects;
				break;
			case MKTAG('D', 'R', 'O', 'O'):
				count = &_numRooms;
				break;
			case MKTAG('D', 'S', 'C', 'R'):
				count = &_numScripts;
				break;
			case MKTAG('D', 'C', 'O', 'S'):
				count = &_numCostumes;
				break;
			case MKTAG('D', 'S', 'O', 'U'):
				count = &_numSounds;
				break;
			default:
				break;
			}
			uint32 skip = itemsize - kBlockHeaderSize;
			if (count && skip >= 2) {
				*count = _fileHandle->readUint16LE();
				skip -= 2;
			}
			_fileHandle->seek(skip, SEEK_CUR);
		}
		_fileHandle->clearIOFailed();
		_fileHandle->seek(0, SEEK_SET);
	}

	for (;;) {
		uint32 blocktype, itemsize;
		if (!readBlockHeader(blocktype, itemsize))
			break;
		uint32 blockStart = _fileHandle->pos() - kBlockHeaderSize;
		if (itemsize < (uint32)kBlockHeaderSize || itemsize - kBlockHeaderSize > _fileHandle->size() - _fileHandle->pos())
			error("Bad block size %d of '%s' in index file", itemsize, tagToString(blocktype));
		readIndexBlock(blocktype, itemsize);
		if (_fileHandle->ioFailed())
			error("Block '%s' of the index file is shorter than its contents", tagToString(blocktype));
		// The next block starts where this one's size says, whatever its reader took.
		_fileHandle->seek(blockStart + itemsize, SEEK_SET);
	}
	closeRoom();
	// Without the counts there are no variables, and nothing can run.
	if (!_klermVars)
		error("The index file has no MAXS block");
}

void KlermEngine::readIndexBlock(uint32 blocktype, uint32 itemsize) {
	for (const DirectoryTag &d : kDirectoryTags) {
		if (d.tag == blocktype && hasIndexBlock(_game, d.games)) {
			readResTypeList(d.type);
			return;
		}
	}
	for (const IndexBlockReader &r : kLaterIndexBlocks) {
		if (r.tag == blocktype && hasIndexBlock(_game, r.games)) {
			(this->*r.read)();
			return;
		}
	}
	switch (blocktype) {
	case MKTAG('D', 'O', 'B', 'J'):
		debug(9, "found DOBJ block, reading object table");
		readGlobalObjects();
		break;
	case MKTAG('M', 'A', 'X', 'S'):
		readMAXS(itemsize);
		allocateArrays();
		break;
	case MKTAG('R', 'N', 'A', 'M'):
		readRoomNames();
		break;
	case MKTAG('A', 'A', 'R', 'Y'):
		readArrayFromIndexFile();
		break;
	default:
		error("Bad ID %04X('%s') found in index file directory!", blocktype, tagToString(blocktype));
	}
}

void KlermEngine::readRoomNames() {
	for (;;) {
		// Before HE 80 a byte and nine inverted bytes, then a word and a text.
		const int room = _game.heversion >= 80 ? _fileHandle->readUint16LE() : _fileHandle->readByte();
		if (!room || _fileHandle->ioFailed())
			break;
		char name[kHERoomNameLength + 1];
		memset(name, 0, sizeof(name));
		if (_game.heversion >= 80) {
			int i = 0;
			for (; i < kHERoomNameLength; i++) {
				name[i] = (char)_fileHandle->readByte();
				if (!name[i] || _fileHandle->ioFailed())
					break;
			}
			// A name of the full length is still followed by its end byte.
			if (i == kHERoomNameLength)
				_fileHandle->readByte();
		} else {
			for (int i = 0; i < 9; i++)
				name[i] = (char)(_fileHandle->readByte() ^ 0xFF);
		}
		debug(5, "Room %d: '%s'", room, name);
	}
}

void KlermEngine::readAudioNames() {
	debug(9, "found ANAM block, reading audio names");
	// Entries of 9 bytes, each a name ended by a 0; digital iMUSE plays
	// music resources by their place in it.
	const int count = _fileHandle->readUint16LE();
	if (!_imuseDigital) {
		_fileHandle->seek(count * 9, SEEK_CUR);
		return;
	}
	char *names = (char *)malloc(MAX(count, 1) * 9);
	const uint32 got = _fileHandle->read(names, count * 9);
	if (got != (uint32)count * 9)
		warning("The audio names end early: %u of %d", got / 9, count);
	_imuseDigital->setAudioNames(got / 9, names);
}

void KlermEngine::readRoomDisks() {
	const int count = _fileHandle->readUint16LE();
	_heRoomDisks.clear();
	for (int i = 0; i < count && !_fileHandle->ioFailed(); i++)
		_heRoomDisks.push_back(_fileHandle->readByte());
}

void KlermEngine::readRoomOffsetBlock() {
	// Kept whole, its count first, for the HE rooms' offsets.
	const uint16 count = _fileHandle->readUint16LE();
	_heRoomOffsetBlock.clear();
	_heRoomOffsetBlock.push_back((byte)count);
	_heRoomOffsetBlock.push_back((byte)(count >> 8));
	for (uint32 i = 0; i < count * 4u && !_fileHandle->ioFailed(); i++)
		_heRoomOffsetBlock.push_back(_fileHandle->readByte());
}

void KlermEngine::skipIndexBlock() {
}

void KlermEngine::skipInitBlock() {
	debug(2, "INIB index block not yet handled, skipping");
}

void KlermEngine::readResTypeList(int id) {
	debug(9, "readResTypeList(%s)", resourceTypeName(id));
	int num = (_game.version == 8) ? (int)_fileHandle->readUint32LE() : _fileHandle->readUint16LE();
	if (num != _res->num[id] || !_res->room[id])
		error("Invalid number of %ss (%d) in directory", resourceTypeName(id), num);
	readIndexTable(_res->room[id], num);
	readIndexTable(_res->roomOffset[id], num);
	if (id == rtRoom && _roomStartOffsets)
		memcpy(_roomStartOffsets, _res->roomOffset[id], MIN(num, _numRooms) * sizeof(uint32));
	if (_game.heversion >= 70 && _res->indexSize[id])
		readIndexTable(_res->indexSize[id], num);
}

template<typename T>
void KlermEngine::readIndexTable(T *table, int count) {
	// The tables are read whole: value by value they cost more than the
	// rest of a restart. What the file lacks reads as 0, as a short read
	// of a single value does. The host is little-endian, as the file.
	const uint32 bytes = (uint32)count * sizeof(T);
	const uint32 got = _fileHandle->read(table, bytes);
	if (got < bytes)
		memset((byte *)table + got, 0, bytes - got);
}

void KlermEngine::readMAXS(int) {
	unsupportedVersion();
}

void KlermEngine_v5::readMAXS(int blockSize) {
	debug(9, "KlermEngine_v5 readMAXS: MAXS has blocksize %d", blockSize);
	_numVariables = _fileHandle->readUint16LE();
	_fileHandle->readUint16LE();
	_numBitVariables = _fileHandle->readUint16LE();
	_numLocalObjects = _fileHandle->readUint16LE();
	_fileHandle->readUint16LE();
	_numCharsets = _fileHandle->readUint16LE();
	_fileHandle->readUint16LE();
	_fileHandle->readUint16LE();
	_numInventory = _fileHandle->readUint16LE();
	_numArray = 50;
	_numVerbs = 100;
	_numNewNames = 150;
	_numGlobalScripts = 200;
	_numFlObject = 50;
}

void KlermEngine::setShadowPaletteSize(uint32 size) {
	// A restart asks for the size it had: the table is filled again in place.
	if (!size || !_shadowPalette || size != _shadowPaletteSize) {
		free(_shadowPalette);
		_shadowPalette = 0;
		_shadowPaletteSize = size;
		if (!size)
			return;
		_shadowPalette = (byte *)malloc(size);
	}
	// Each slot of 256 colours starts as the identity.
	static const struct Identity {
		byte colors[256];
		Identity() {
			for (int i = 0; i < 256; i++)
				colors[i] = (byte)i;
		}
	} identity;
	for (uint32 at = 0; at < size; at += sizeof(identity.colors))
		memcpy(_shadowPalette + at, identity.colors, MIN<uint32>(sizeof(identity.colors), size - at));
}

namespace {

// Makes table count places of T, all 0. The table made last serves again,
// cleared, when it has that size (bytes, as made last): a restart asks for
// the sizes it had.
template<typename T>
void renewTable(T *&table, size_t &bytes, size_t count) {
	if (table && bytes == count * sizeof(T)) {
		memset((void *)table, 0, bytes);
		return;
	}
	free((void *)table);
	table = (T *)calloc(count, sizeof(T));
	bytes = count * sizeof(T);
}

// The object-room table of the later versions, one byte per global object.
void makeObjectRoomTable(byte *&table, size_t &bytes, int numGlobalObjects) {
	renewTable(table, bytes, numGlobalObjects + 1);
}

} // End of anonymous namespace

void KlermEngine::readCounts(const MaxsCount *layout, uint count, bool wide) {
	// Read at once; what the file lacks reads as 0, as a short read of a
	// single count does.
	const uint kMostCounts = 32;
	if (count > kMostCounts)
		error("readCounts: a MAXS layout of %u counts", count);
	const uint width = wide ? 4 : 2;
	byte bytes[kMostCounts * 4];
	const uint32 got = _fileHandle->read(bytes, count * width);
	memset(bytes + got, 0, sizeof(bytes) - got);
	for (uint i = 0; i < count; i++) {
		const uint32 value = wide ? READ_LE_UINT32(bytes + 4 * i) : READ_LE_UINT16(bytes + 2 * i);
		// Every table is made from these counts: no game needs more than a
		// 16-bit count gives.
		if (value > kMaxIndexCount)
			error("A count of %u in the index's MAXS block is more than any game has", value);
		if (layout[i])
			this->*layout[i] = (int32)value;
	}
}

void KlermEngine::readMAXSv6(int blockSize) {
	if (blockSize != kV6MaxsSize)
		error("readMAXS(%d) failed to read MAXS data", blockSize);
	readCounts(kV6Counts, ARRAYSIZE(kV6Counts), false);
	_numNewNames = kV6NewNames;
	_numGlobalScripts = kV6GlobalScripts;
	if (_game.heversion >= 70)
		makeObjectRoomTable(_objectRoomTable, _indexTableSizes.objectRooms, _numGlobalObjects);
	setShadowPaletteSize(_game.heversion <= 70 ? kV6ShadowPaletteSize : 0);
}

void KlermEngine_v6::readMAXS(int blockSize) {
	debug(0, "KlermEngine_v6 readMAXS: MAXS has blocksize %d", blockSize);
	readMAXSv6(blockSize);
}

void KlermEngine_v7::readMAXS(int blockSize) {
	debug(9, "KlermEngine_v7 readMAXS: MAXS has blocksize %d", blockSize);
	readCounts(kV7Counts, ARRAYSIZE(kV7Counts), false);
	makeObjectRoomTable(_objectRoomTable, _indexTableSizes.objectRooms, _numGlobalObjects);
	const bool pcDemo = _game.id == GID_FT && (_game.features & GF_DEMO) && _game.platform == Common::kPlatformPC;
	_numGlobalScripts = pcDemo ? kV7DemoGlobalScripts : kV7GlobalScripts;
	setShadowPaletteSize(kV7ShadowPaletteSize);
}

void KlermEngine_v8::readMAXS(int blockSize) {
	debug(9, "KlermEngine_v8 readMAXS: MAXS has blocksize %d", blockSize);
	_fileHandle->seek(kV8MaxsNameBytes, SEEK_CUR);
	readCounts(kV8Counts, ARRAYSIZE(kV8Counts), true);
	makeObjectRoomTable(_objectRoomTable, _indexTableSizes.objectRooms, _numGlobalObjects);
	_numGlobalScripts = kV7GlobalScripts;
	setShadowPaletteSize(kV7ShadowPaletteSize);
}

void KlermEngine_v72he::readMAXS(int blockSize) {
	// A block of another size is an earlier form, which names itself.
	if (blockSize != kHE72MaxsSize) {
		KlermEngine_v71he::readMAXS(blockSize);
		return;
	}
	debug(0, "KlermEngine_v72he readMAXS: MAXS has blocksize %d", blockSize);
	readCounts(kHE72Counts, ARRAYSIZE(kHE72Counts), false);
	// The one count of bit variables stands for the room variables too.
	_numRoomVariables = _numBitVariables;
	_numNewNames = kHENewNames;
	makeObjectRoomTable(_objectRoomTable, _indexTableSizes.objectRooms, _numGlobalObjects);
	_numGlobalScripts = kV6GlobalScripts;
	setShadowPaletteSize(0);
}

void KlermEngine_v90he::readMAXS(int blockSize) {
	// A block of another size is an earlier form, which names itself.
	if (blockSize != kHE90MaxsSize) {
		KlermEngine_v72he::readMAXS(blockSize);
		return;
	}
	debug(0, "KlermEngine_v90he readMAXS: MAXS has blocksize %d", blockSize);
	// The counts of bit variables and verbs are not in this layout: they
	// keep what they were.
	readCounts(kHE99Counts, kHE90CountsSize, false);
	readHE90Tail((_game.features & kManyGlobalScriptsFeature) ? kHE99GlobalScripts : kV6GlobalScripts);
}

void KlermEngine_v90he::readHE90Tail(int globalScripts) {
	_numNewNames = kHENewNames;
	makeObjectRoomTable(_objectRoomTable, _indexTableSizes.objectRooms, _numGlobalObjects);
	_numGlobalScripts = globalScripts;
	setShadowPaletteSize(0);
}

void KlermEngine_v99he::readMAXS(int blockSize) {
	// A block of another size is an earlier form, which names itself.
	if (blockSize != kHE99MaxsSize) {
		KlermEngine_v90he::readMAXS(blockSize);
		return;
	}
	debug(0, "KlermEngine_v99he readMAXS: MAXS has blocksize %d", blockSize);
	readCounts(kHE99Counts, ARRAYSIZE(kHE99Counts), false);
	readHE90Tail(kHE99GlobalScripts);
}

// The object tables were sized by the limits block: an object block of
// another count would write past them.
int KlermEngine::checkedGlobalObjectCount(uint32 num) const {
	if (_numGlobalObjects < 0 || num != (uint32)_numGlobalObjects)
		error("Assertion failed num == _numGlobalObjects (index %u, limits %d)", num, _numGlobalObjects);
	return _numGlobalObjects;
}

void KlermEngine_v7::readGlobalObjects() {
	const int num = checkedGlobalObjectCount(_fileHandle->readUint16LE());
	assert(_objectStateTable);
	assert(_objectOwnerTable);
	assert(_objectRoomTable);
	readIndexTable(_objectStateTable, num);
	readIndexTable(_objectRoomTable, num);
	readIndexTable(_classData, num);
	memset(_objectOwnerTable, 0xFF, num);
}

void KlermEngine_v8::readGlobalObjects() {
	const int num = checkedGlobalObjectCount(_fileHandle->readUint32LE());
	assert(_objectStateTable);
	assert(_objectOwnerTable);
	assert(_objectRoomTable);
	Common::Array<ObjectNameEntry> names;
	// A name, the state, the room and the classes each, read many at a
	// time. The entries stop after the first one the file ends in, whose
	// missing bytes read as 0.
	const uint32 kEntrySize = kObjectNameSize + 2 + 4;
	const int kEntriesPerRead = 64;
	byte entries[kEntriesPerRead * kEntrySize];
	for (int first = 0; first < num && !_fileHandle->ioFailed();) {
		const int count = MIN(kEntriesPerRead, num - first);
		const uint32 got = _fileHandle->read(entries, count * kEntrySize);
		const bool ended = got < count * kEntrySize;
		if (ended)
			memset(entries + got, 0, count * kEntrySize - got);
		const int complete = ended ? MIN<int>(count, got / kEntrySize + 1) : count;
		for (int k = 0; k < complete; k++) {
			const byte *at = entries + k * kEntrySize;
			const int i = first + k;
			ObjectNameEntry entry;
			memcpy(entry.name, at, kObjectNameSize);
			entry.name[kObjectNameSize - 1] = 0;
			const size_t length = strlen(entry.name);
			memset(entry.name + length, 0, kObjectNameSize - length);
			entry.object = i;
			names.push_back(entry);
			_objectStateTable[i] = at[kObjectNameSize];
			_objectRoomTable[i] = at[kObjectNameSize + 1];
			_classData[i] = READ_LE_UINT32(at + kObjectNameSize + 2);
		}
		if (ended)
			break;
		first += count;
	}
	memset(_objectOwnerTable, 0xFF, num);
	// The names of the index read before (a restart reads the same) are
	// sorted already.
	if (names.size() == _objectIdMapAsRead.size() &&
	    (names.empty() || !memcmp(&names[0], &_objectIdMapAsRead[0], names.size() * sizeof(ObjectNameEntry))))
		return;
	_objectIdMapAsRead = names;
	_objectIdMap = names;
	if (!_objectIdMap.empty())
		std::sort(&_objectIdMap[0], &_objectIdMap[0] + _objectIdMap.size(), objectNameBefore);
}

int KlermEngine::findObjectByName(const char *name) const {
	// The names are sorted: halves are searched.
	size_t low = 0, high = _objectIdMap.size();
	while (low < high) {
		const size_t mid = low + (high - low) / 2;
		const int cmp = strcmp(_objectIdMap[mid].name, name);
		if (cmp == 0)
			return _objectIdMap[mid].object;
		if (cmp < 0)
			low = mid + 1;
		else
			high = mid;
	}
	return -1;
}

void KlermEngine::readGlobalObjects() {
	const int num = checkedGlobalObjectCount(_fileHandle->readUint16LE());
	assert(_objectStateTable);
	assert(_objectOwnerTable);
	// A byte each of the state (high nibble) and the owner (low nibble).
	readIndexTable(_objectOwnerTable, num);
	for (int i = 0; i < num; i++) {
		_objectStateTable[i] = _objectOwnerTable[i] >> 4;
		_objectOwnerTable[i] &= 0x0F;
	}
	readIndexTable(_classData, num);
}

void KlermEngine::allocateArrays() {
	// Arrays of a restart replace those of the run before.
	IndexTableSizes &sizes = _indexTableSizes;
	renewTable(_objs, sizes.objs, _numLocalObjects + 1);
	renewTable(_verbs, sizes.verbs, _numVerbs + 1);
	for (int i = 0; i <= _numVerbs; i++)
		_verbs[i].oldRect.left = -1;
	renewTable(_objectOwnerTable, sizes.objectOwners, _numGlobalObjects + 1);
	renewTable(_objectStateTable, sizes.objectStates, _numGlobalObjects + 1);
	renewTable(_classData, sizes.classData, _numGlobalObjects + 1);
	renewTable(_newNames, sizes.newNames, _numNewNames + 1);
	renewTable(_inventory, sizes.inventory, _numInventory + 1);
	renewTable(_roomVars, sizes.roomVars, _numRoomVariables + 1);
	renewTable(_klermVars, sizes.vars, _numVariables + 1);
	renewTable(_bitVars, sizes.bitVars, _numBitVariables / 8 + 1);

	_res->allocResTypeData(rtCostume, (_game.features & GF_NEW_COSTUMES) ? MKTAG('A', 'K', 'O', 'S') : MKTAG('C', 'O', 'S', 'T'),
	                       _numCostumes, "costume", kStaticResTypeMode);
	_res->allocResTypeData(rtRoom, MKTAG('R', 'O', 'O', 'M'), _numRooms, "room", kStaticResTypeMode);
	_res->allocResTypeData(rtRoomImage, MKTAG('R', 'M', 'I', 'M'), _numRooms, "room image", kStaticResTypeMode);
	_res->allocResTypeData(rtRoomScripts, MKTAG('R', 'M', 'S', 'C'), _numRooms, "room script", kStaticResTypeMode);
	_res->allocResTypeData(rtSound, MKTAG('S', 'O', 'U', 'N'), _numSounds, "sound", kSoundResTypeMode);
	_res->allocResTypeData(rtScript, MKTAG('S', 'C', 'R', 'P'), _numScripts, "script", kStaticResTypeMode);
	_res->allocResTypeData(rtCharset, MKTAG('C', 'H', 'A', 'R'), _numCharsets, "charset", kStaticResTypeMode);
	_res->allocResTypeData(rtObjectName, 0, _numNewNames, "new name", kDynamicResTypeMode);
	_res->allocResTypeData(rtInventory, 0, _numInventory, "inventory", kDynamicResTypeMode);
	_res->allocResTypeData(rtTemp, 0, 10, "temp", kDynamicResTypeMode);
	_res->allocResTypeData(rtScaleTable, 0, 5, "scale table", kDynamicResTypeMode);
	_res->allocResTypeData(rtActorName, 0, _numActors, "actor name", kDynamicResTypeMode);
	_res->allocResTypeData(rtVerb, 0, _numVerbs, "verb", kDynamicResTypeMode);
	_res->allocResTypeData(rtString, 0, _numArray, "array", kDynamicResTypeMode);
	_res->allocResTypeData(rtFlObject, 0, _numFlObject, "flobject", kDynamicResTypeMode);
	_res->allocResTypeData(rtMatrix, 0, 10, "boxes", kDynamicResTypeMode);
	_res->allocResTypeData(rtImage, MKTAG('A', 'W', 'I', 'Z'), _numImages, "images", kStaticResTypeMode);
	_res->allocResTypeData(rtTalkie, MKTAG('T', 'L', 'K', 'E'), _numTalkies, "talkie", kStaticResTypeMode);

	if (_game.heversion >= 60)
		renewTable(_arraySlot, sizes.arraySlot, _numArray + 1);
	if (_game.heversion >= 70) {
		_res->allocResTypeData(rtSpoolBuffer, 0, kNumSpoolBuffers, "spool buffer", kStaticResTypeMode);
		renewTable(_roomStartOffsets, sizes.roomStartOffsets, _numRooms + 1);
	}
}

void KlermEngine::readArrayFromIndexFile() {
	error("readArrayFromIndexFile() not supported in pre-V6 games");
}

void KlermEngine::loadCharset(int no) {
	debugChannelMessage(kDebugGeneral, "loadCharset(%d)", no);
	if (_game.id == GID_ATLANTIS && no == 0)
		no = 1;
	// Some HE games have no charset but the unused first one, and ask anyway.
	if (_game.heversion >= 70 && _numCharsets == 1) {
		debug(0, "Not loading charset as it doesn't seem to exist?");
		return;
	}
	assert(no < (int)sizeof(_charsetData) / 16);
	checkRange(1, no, _numCharsets - 1, "charset");
	byte *ptr = getResourceAddress(rtCharset, no);
	if (!ptr || getResourceSize(rtCharset, no) < 29) {
		warning("loadCharset: charset %d is too short", no);
		return;
	}
	for (int i = 0; i < 15; i++)
		_charsetData[no][i + 1] = ptr[i + 14];
}

byte *KlermEngine::getResourceAddress(int type, int index) {
	if (_game.heversion >= 80 && type == rtString)
		index &= ~0x33539000;
	if (!_res->validateResource("getResourceAddress", type, index))
		return 0;
	if (!_res->address[type]) {
		debugChannelMessage(kDebugResource, "getResourceAddress(%s,%d), _res->address[type] == NULL", resourceTypeName(type), index);
		return 0;
	}
	if (_res->mode[type] && !_res->address[type][index])
		ensureResourceLoaded(type, index);
	if (!_res->address[type][index]) {
		debugChannelMessage(kDebugResource, "getResourceAddress(%s,%d) == NULL", resourceTypeName(type), index);
		return 0;
	}
	_res->setResourceCounter(type, index, 1);
	byte *data = _res->dataAddress(type, index);
	debugChannelMessage(kDebugResource, "getResourceAddress(%s,%d) == %p", resourceTypeName(type), index, (void *)data);
	return data;
}

void KlermEngine::ensureResourceLoaded(int type, int index) {
	debugChannelMessage(kDebugResource, "ensureResourceLoaded(%s,%d)", resourceTypeName(type), index);
	if (type == rtRoom && index > 0x7F && _game.version < 7 && _game.heversion < 72)
		index = _resourceMapper[index & 0x7F];
	if (type != rtCharset && index == 0)
		return;
	// A negative number (a script's word) is no resource: loadResource
	// says so.
	if (index >= 0 && index < _res->num[type] && _res->address[type][index])
		return;
	loadResource(type, index);
	if (_game.version == 5 && type == rtRoom && index == _roomResource)
		VAR(VAR_ROOM_FLAG) = 1;
}

int KlermEngine::getResourceRoomNr(int type, int index) {
	if (type == rtRoom && _game.heversion < 70)
		return index;
	// A resource past its type's table (or of a type without rooms) has no
	// room entry to read.
	if (index < 0 || index >= _res->num[type] || !_res->room[type])
		return 0;
	return _res->room[type][index];
}

int KlermEngine::loadResource(int type, int index) {
	debugChannelMessage(kDebugResource, "loadResource(%s,%d)", resourceTypeName(type), index);
	if (type == rtCharset && (_game.features & GF_SMALL_HEADER)) {
		loadCharset(index);
		return 1;
	}
	int roomNr = getResourceRoomNr(type, index);
	if (index < 0 || index >= _res->num[type])
		error("%s %d undefined %d %d", _res->label[type], index, _res->num[type], roomNr);
	if (roomNr == 0)
		roomNr = _roomResource;

	uint32 fileOffs;
	if (type == rtRoom) {
		// Version 8 rooms start past their disk block's header; the HE rooms
		// where the index's room directory says, within the place the room
		// offset block gives their file.
		fileOffs = (_game.version == 8) ? 8 : 0;
		if (_game.heversion >= 70 && _roomStartOffsets && index < _numRooms)
			fileOffs = _roomStartOffsets[index];
	} else {
		fileOffs = _res->roomOffset[type][index];
		if (fileOffs == kNoRoomOffset)
			return 0;
	}
	if (roomNr >= _res->num[rtRoom])
		error("%s %d is in room %d, which the index does not have", _res->label[type], index, roomNr);

	openRoom(roomNr);
	uint32 start = _roomFileOffset + fileOffs;
	// Version 4 counts its offsets from the room block inside the disk's
	// room record.
	if ((_game.features & GF_SMALL_HEADER) && !(_game.features & GF_OLD_BUNDLE) && _game.version == 4)
		start += 8;
	const uint32 headerSize = (_game.features & (GF_SMALL_HEADER | GF_OLD_BUNDLE)) ? (uint32)_resourceHeaderSize : (uint32)kBlockHeaderSize;
	if (start > _fileHandle->size() || _fileHandle->size() - start < headerSize)
		error("%s %d lies past the end of file %s", _res->label[type], index, _fileHandle->name());
	_fileHandle->seek(start, SEEK_SET);
	// The earliest versions keep their sounds as they are, and so do the
	// Amiga's version-3 games, whose player reads the samples and notes
	// of the whole block; from version 3 a sound holds versions for the
	// devices.
	// The small-header sounds of the Amiga and FM-TOWNS releases are
	// their players' own data, kept whole too.
	const bool smallHeaderOnly = (_game.features & GF_SMALL_HEADER) && !(_game.features & GF_OLD_BUNDLE);
	const bool wholeSound = _game.version < 3 || (_game.version == 3 && _game.platform == Common::kPlatformAmiga) ||
	                        (smallHeaderOnly && (_game.platform == Common::kPlatformAmiga ||
	                                             _game.platform == Common::kPlatformFMTowns));
	if (type == rtSound && !wholeSound)
		return (_game.features & GF_SMALL_HEADER) ? readSoundResourceSmallHeader(index) : readSoundResource(index);

	uint32 size;
	if (_game.features & GF_OLD_BUNDLE) {
		size = _fileHandle->readUint16LE();
	} else if (_game.features & GF_SMALL_HEADER) {
		size = _fileHandle->readUint32LE();
	} else {
		uint32 tag = _fileHandle->readUint32BE();
		if (tag != _res->tag[type] && _game.heversion < 70)
			error("%s %d not in room %d at %d+%d in file %s", _res->label[type], index, roomNr, _roomFileOffset, fileOffs,
			      _fileHandle->name());
		size = _fileHandle->readUint32BE();
	}
	if (size < headerSize || size > _fileHandle->size() - start)
		error("%s %d has a bad block size %d in file %s", _res->label[type], index, size, _fileHandle->name());
	_fileHandle->seek(start, SEEK_SET);

	byte *ptr = _res->createResource(type, index, size);
	if (_fileHandle->read(ptr, size) != size || _fileHandle->ioFailed()) {
		_res->nukeResource(type, index);
		error("Cannot read resource");
	}
	if (_dumpScripts && type == rtScript)
		dumpResourceToFile("script-", index, ptr, -1);
	return 1;
}

byte *KlermEngine::getStringAddress(int index) {
	return getResourceAddress(rtString, index);
}

byte *KlermEngine::getStringAddressVar(int var) {
	return getStringAddress(_klermVars[var]);
}

uint32 KlermEngine::getResourceSize(int type, int index) {
	byte *ptr = getResourceAddress(type, index);
	assert(ptr);
	return READ_LE_UINT32(ptr - ResourceManager::kBlockHeaderSize);
}

bool KlermEngine::isResourceInUse(int type, int index) const {
	if (!_res->validateResource("isResourceInUse", type, index))
		return false;
	switch (type) {
	case rtRoom:
	case rtRoomScripts:
	case rtRoomImage:
		return _roomResource == (byte)index;
	case rtScript:
		return isScriptInSlots(index);
	case rtCostume:
		return isCostumeInUse(index);
	case rtCharset:
		// The renderer reads the current charset's glyphs where they lie.
		return _charsetRenderer && _charsetRenderer->getCurID() == index;
	case rtSound:
		return _sound && _sound->isSoundInUse(index);
	case rtImage:
		return _res->isModified(type, index);
	case rtSpoolBuffer:
		return _sound && _sound->isSoundRunning(10000 + index);
	default:
		return false;
	}
}

bool KlermEngine::isCostumeInUse(int costume) const {
	// Without a room no actor is in it.
	if (!_roomResource)
		return false;
	for (int i = 1; i < _numActors; i++) {
		if (_actors[i]->inCurrentRoom() && _actors[i]->_costumeNum == costume)
			return true;
	}
	return false;
}

void KlermEngine::nukeCharset(int n) {
	checkRange(1, n, _numCharsets - 1, "charset");
	_res->nukeResource(rtCharset, n);
}

void KlermEngine::copyStringToResource(int type, int index, const byte *source, uint32 sourceSize) {
	_res->nukeResource(type, index);
	int len = messageLength(source, sourceSize);
	if (len < 0) {
		// A text without its end is taken whole and ended here.
		if (!sourceSize)
			return;
		len = sourceSize - 1;
	}
	len++;
	byte *ptr = _res->createResource(type, index, len);
	if (source) {
		memcpy(ptr, source, len - 1);
		ptr[len - 1] = 0;
	} else {
		ptr[0] = fetchScriptByte();
		memcpy(ptr + 1, _scriptPointer, len - 1);
		_scriptPointer += len - 1;
	}
}

const byte *KlermEngine::findResource(uint32 tag, const byte *block) {
	debugChannelMessage(kDebugResource, "findResource(%s, %lx)", tagToString(tag), (unsigned long)(uintptr_t)block);
	uint32 total, pos;
	if (block) {
		total = READ_BE_UINT32(block + 4);
		pos = kBlockHeaderSize;
	} else {
		// The HE scripts go on from the block found last, up to the end of
		// the block it lies in.
		if (_game.heversion < 70 || !_lastSearchFound)
			error("Assertion failed searchin");
		block = _lastSearchFound;
		total = _lastSearchTotal;
		pos = 0;
	}
	while (pos + kBlockHeaderSize <= total) {
		const byte *sub = block + pos;
		uint32 size = READ_BE_UINT32(sub + 4);
		if (READ_BE_UINT32(sub) == tag) {
			if (size < (uint32)kBlockHeaderSize || size > total - pos)
				error("(%s) Not found in %d... illegal block len %d", tagToString(tag), 0, size);
			_lastSearchFound = sub;
			_lastSearchTotal = total - pos;
			return sub;
		}
		if ((int32)size <= 0)
			error("(%s) Not found in %d... illegal block len %d", tagToString(tag), 0, size);
		// Stepping over a sub-block that runs past the end ends the walk.
		if (size > total - pos)
			break;
		pos += size;
	}
	return 0;
}

const byte *KlermEngine::findResourceData(uint32 tag, const byte *block) {
	if (_game.features & GF_OLD_BUNDLE)
		error("findResourceData must not be used in GF_OLD_BUNDLE games");
	if (!(_game.features & GF_SMALL_HEADER)) {
		const byte *sub = findResource(tag, block);
		return sub ? sub + _resourceHeaderSize : 0;
	}
	const uint16 small = smallHeaderTag(tag);
	if (!small)
		return 0;
	if (!block)
		error("Assertion failed searchin");
	const uint32 total = READ_LE_UINT32(block);
	if (total <= (uint32)kSmallHeaderBlockSize)
		return 0;
	uint32 pos = kSmallHeaderBlockSize;
	while (pos + kSmallHeaderBlockSize <= total) {
		const byte *sub = block + pos;
		const uint32 size = READ_LE_UINT32(sub);
		if (READ_LE_UINT16(sub + 4) == small)
			return sub + _resourceHeaderSize;
		if (size == 0 || (size & 0x80000000))
			error("(%s) Not found in %d... illegal block len %d", tagToString(tag), 0, size);
		if (size > total - pos)
			break;
		pos += size;
	}
	return 0;
}

int KlermEngine::getResourceDataSize(const byte *ptr) const {
	if (!ptr)
		return 0;
	if (_game.features & GF_OLD_BUNDLE)
		return READ_LE_UINT16(ptr) - _resourceHeaderSize;
	if (_game.features & GF_SMALL_HEADER)
		return READ_LE_UINT32(ptr) - _resourceHeaderSize;
	return READ_BE_UINT32(ptr - 4) - _resourceHeaderSize;
}

int KlermEngine::subBlockDataSize(const byte *data) const {
	// The small-header sub-blocks' sizes stand before their tags.
	if ((_game.features & GF_SMALL_HEADER) && !(_game.features & GF_OLD_BUNDLE))
		return (int)READ_LE_UINT32(data - kSmallHeaderBlockSize) - kSmallHeaderBlockSize;
	return getResourceDataSize(data);
}

void KlermEngine::dumpResourceToFile(const char *prefix, int index, const byte *data, int length) {
	if (length < 0 && (_game.features & GF_OLD_BUNDLE))
		length = READ_LE_UINT16(data);
	else if (length < 0 && (_game.features & GF_SMALL_HEADER))
		length = READ_LE_UINT32(data);
	else if (length < 0)
		length = READ_BE_UINT32(data + 4);
	char buf[256];
	snprintf(buf, sizeof(buf), "dumps/%s%d.dmp", prefix, index);
	Common::File out;
	if (!out.open(buf, Common::File::kFileWriteMode))
		return;
	out.write(data, length);
}

} // End of namespace Klerm
