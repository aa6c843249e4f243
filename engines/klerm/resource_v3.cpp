// The index of the old bundle (version 3 of 16 colours, and the layout the
// games of versions 0 to 2 share with it), and the charset files of
// version 3.

#include "common/codes.h"
#include "common/debug.h"
#include "common/file.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// The 32-bit form of a 16-bit offset of 0xFFFF, which marks an entry without data.
const uint32 kNoResourceOffset = 0xFFFFFFFF;
const int kOldBundleMagic = 0x0100;
const int kMaxSplitListCount = 254;

} // End of anonymous namespace

void KlermEngine_v3::readRoomOffsets() {
}

// Takes charsets 0 to 2 from files numbered downwards from 99, so charset 1 comes from 98.LFL.
void KlermEngine_v3::loadCharset(int no) {
	Common::File file;
	openCharsetFile(no, 2, "%02d.LFL", 99 - no, file);
	const uint32 size = file.readUint16LE();
	// Checked before the resource is made, so a bad size ends in an error and not in a half-filled
	// charset.
	if (file.ioFailed() || size > file.size() - file.pos())
		error("loadCharset(%d): charset file %s is shorter than its size %u", no, file.name(), size);
	byte *ptr = _res->createResource(rtCharset, no, size);
	if (file.read(ptr, size) != size)
		error("loadCharset(%d): cannot read %s", no, file.name());
}

void KlermEngine_v3old::readIndexFile() {
	debug(9, "readIndexFile()");
	closeRoom();
	openRoom(0);

	const int magic = _fileHandle->readUint16LE();
	if (magic != kOldBundleMagic)
		error("The magic id doesn't match (0x%X)", magic);
	readSplitIndex(4);
	closeRoom();
}

// Goes over the index twice: first for the counts alone, which must be set before
// allocateArrays(), then from the start again to fill the tables. The object record size is 4
// bytes here and 1 for the enhanced index of version 2.
void KlermEngine_v3old::readSplitIndex(int objectRecordSize) {
	_numGlobalObjects = _fileHandle->readUint16LE();
	_fileHandle->seek(_numGlobalObjects * objectRecordSize, SEEK_CUR);
	_numRooms = _fileHandle->readByte();
	// Each entry takes a byte and a 16-bit offset, so 50 rooms skip 150 bytes.
	_fileHandle->seek(_numRooms * 3, SEEK_CUR);
	_numCostumes = _fileHandle->readByte();
	_fileHandle->seek(_numCostumes * 3, SEEK_CUR);
	_numScripts = _fileHandle->readByte();
	_fileHandle->seek(_numScripts * 3, SEEK_CUR);
	_numSounds = _fileHandle->readByte();

	// A read failure left over from the counting pass must not carry into the second one.
	_fileHandle->clearIOFailed();
	_fileHandle->seek(0, SEEK_SET);
	readMAXS(0);
	allocateArrays();

	// Steps over the magic id again after the rewind.
	_fileHandle->readUint16LE();
	readGlobalObjects();
	readResTypeList(rtRoom);
	readResTypeList(rtCostume);
	readResTypeList(rtScript);
	readResTypeList(rtSound);
}

void KlermEngine_v3old::readResTypeList(int id) {
	debug(9, "readResTypeList(%s)", resourceTypeName(id));
	const int num = _fileHandle->readByte();
	if (num > kMaxSplitListCount)
		error("Too many %ss (%d) in directory", resourceTypeName(id), num);
	// A list longer than the count the index gave would write past the tables.
	if (num > _res->num[id] || !_res->room[id])
		error("Invalid number of %ss (%d) in directory", resourceTypeName(id), num);
	// A room's number is its own index, so the byte stored for each room is skipped.
	if (id == rtRoom) {
		for (int i = 0; i < num; i++)
			_res->room[id][i] = (byte)i;
		_fileHandle->seek(num, SEEK_CUR);
	} else {
		for (int i = 0; i < num; i++)
			_res->room[id][i] = _fileHandle->readByte();
	}
	// The offsets follow as a block of their own, after the bytes of all entries.
	for (int i = 0; i < num; i++) {
		const uint32 offset = _fileHandle->readUint16LE();
		_res->roomOffset[id][i] = offset == 0xFFFF ? kNoResourceOffset : offset;
	}
}

} // End of namespace Klerm
