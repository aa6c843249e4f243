// The index of versions 3 and 4: blocks of a 32-bit size and a two-letter
// tag; the fixed table sizes every game up to version 4 uses; the charset
// files of version 4.

#include "common/codes.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Size and tag.
const uint32 kOldBlockHeaderSize = 6;

uint16 tagOf(char a, char b) {
	return (uint16)((byte)a | ((byte)b << 8));
}

// The rooms' names are stored complemented; they are only shown.
void readRoomNameList(BaseKlermFile *file) {
	for (;;) {
		const int room = file->readByte();
		if (room == 0 || file->ioFailed())
			return;
		char name[10];
		for (int i = 0; i < 9; i++)
			name[i] = (char)(file->readByte() ^ 0xFF);
		name[9] = 0;
		debug(5, "Room %d: '%s'", room, name);
	}
}

} // End of anonymous namespace

void KlermEngine_v4::readIndexFile() {
	debug(9, "readIndexFile()");
	closeRoom();
	openRoom(0);

	const bool townsIndy = _game.id == GID_INDY3 && _game.platform == Common::kPlatformFMTowns;
	while (!_fileHandle->eof()) {
		uint32 blockSize = _fileHandle->readUint32LE();
		const uint16 tag = _fileHandle->readUint16LE();
		if (_fileHandle->ioFailed())
			break;
		// A size inside its own header would step back onto the same block
		// for ever.
		if (blockSize < kOldBlockHeaderSize)
			error("Bad block size %u in the index file", blockSize);
		int32 *count = 0;
		if (tag == tagOf('0', 'R'))
			count = &_numRooms;
		else if (tag == tagOf('0', 'S'))
			count = &_numScripts;
		else if (tag == tagOf('0', 'O'))
			count = &_numGlobalObjects;
		else if (tag == tagOf('0', 'C'))
			count = &_numCostumes;
		else if (tag == tagOf('0', 'N'))
			count = &_numSounds;
		if (count)
			*count = _fileHandle->readUint16LE();
		else if (tag == tagOf('R', 'N'))
			_fileHandle->readUint16LE();
		// The object block of this release carries 32 bytes its size leaves out.
		if (tag == tagOf('0', 'O') && townsIndy)
			blockSize += 32;
		// A size past the file ends the count; one that would wrap around
		// would step back for ever.
		const uint64 next = (uint64)_fileHandle->pos() + blockSize - 8;
		if (next >= _fileHandle->size())
			break;
		_fileHandle->seek((int32)next, SEEK_SET);
	}
	_fileHandle->clearIOFailed();
	_fileHandle->seek(0, SEEK_SET);
	readMAXS(0);
	allocateArrays();

	for (;;) {
		_fileHandle->readUint32LE();
		const byte tag[2] = {_fileHandle->readByte(), _fileHandle->readByte()};
		if (_fileHandle->ioFailed()) {
			closeRoom();
			return;
		}
		const uint16 t = tagOf((char)tag[0], (char)tag[1]);
		if (t == tagOf('R', 'N'))
			readRoomNameList(_fileHandle);
		else if (t == tagOf('0', 'R'))
			readResTypeList(rtRoom);
		else if (t == tagOf('0', 'S'))
			readResTypeList(rtScript);
		else if (t == tagOf('0', 'O'))
			readGlobalObjects();
		else if (t == tagOf('0', 'C'))
			readResTypeList(rtCostume);
		else if (t == tagOf('0', 'N'))
			readResTypeList(rtSound);
		else
			error("Bad ID %c%c found in directory!", tag[0], tag[1]);
	}
}

void KlermEngine_v4::readResTypeList(int id) {
	debug(9, "readResTypeList(%s)", resourceTypeName(id));
	const int num = _fileHandle->readUint16LE();
	if (num != _res->num[id] || !_res->room[id])
		error("Invalid number of %ss (%d) in directory", resourceTypeName(id), num);
	for (int i = 0; i < num; i++) {
		_res->room[id][i] = _fileHandle->readByte();
		_res->roomOffset[id][i] = _fileHandle->readUint32LE();
	}
}

void KlermEngine_v4::readGlobalObjects() {
	const int num = _fileHandle->readUint16LE();
	if (num != _numGlobalObjects)
		error("Assertion failed num == _numGlobalObjects (%s, %d)", __FILE__, __LINE__);
	for (int i = 0; i < num; i++) {
		byte bits[3];
		_fileHandle->read(bits, 3);
		_classData[i] = bits[0] | (bits[1] << 8) | (bits[2] << 16);
		const byte b = _fileHandle->readByte();
		_objectOwnerTable[i] = b & 0x0F;
		_objectStateTable[i] = b >> 4;
	}
	if (_game.id == GID_INDY3 && _game.platform == Common::kPlatformFMTowns)
		_fileHandle->seek(32, SEEK_CUR);
}

void KlermEngine_v4::readMAXS(int) {
	_numVariables = 800;
	_numBitVariables = 4096;
	_numLocalObjects = 200;
	_numArray = 50;
	_numVerbs = 100;
	_numNewNames = 50;
	_numInventory = 80;
	_numFlObject = 50;
	_numGlobalScripts = 200;
	_numCharsets = 9;
	free(_objectRoomTable);
	_objectRoomTable = 0;
	free(_shadowPalette);
	_shadowPaletteSize = 256;
	_shadowPalette = (byte *)calloc(_shadowPaletteSize, 1);
}

void KlermEngine_v4::openCharsetFile(int no, int last, const char *pattern, int fileNumber, Common::File &file) {
	debug(9, "loadCharset(%d)", no);
	memset(_charsetData, 0, sizeof(_charsetData));
	checkRange(0, no, last, "charset");
	closeRoom();

	char name[16];
	snprintf(name, sizeof(name), pattern, fileNumber);
	if (!file.open(name))
		error("loadCharset(%d): Missing file charset: %s", no, name);
}

void KlermEngine_v4::loadCharset(int no) {
	Common::File file;
	openCharsetFile(no, 4, "%03d.LFL", 900 + no, file);
	const uint32 count = file.readUint32LE();
	// The resource is made of what the file holds, whatever its count says.
	if (file.ioFailed() || count > file.size() - file.pos() || file.size() - file.pos() - count < 11)
		error("loadCharset(%d): charset file %s is shorter than its count %u", no, file.name(), count);
	byte *ptr = _res->createResource(rtCharset, no, count + 11);
	if (file.read(ptr, count + 11) != count + 11)
		error("loadCharset(%d): cannot read %s", no, file.name());
}

void KlermEngine_v4::resetKlerm() {
	KlermEngine::resetKlerm();
	// The version-1 games keep their shadow palette as it is.
	if (_game.version != 1 && (_game.features & GF_16COLOR) && _shadowPalette) {
		for (int i = 0; i < 16; i++)
			_shadowPalette[i] = (byte)i;
	}
	if (_game.version == 4)
		loadCharset(1);
	if (_game.features & GF_OLD_BUNDLE)
		loadCharset(0);
	if (_game.id == GID_LOOM)
		_res->createResource(rtString, 21, 12);
}

} // End of namespace Klerm
