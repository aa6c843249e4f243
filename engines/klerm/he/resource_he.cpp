// The index blocks of the HE games from version 70: the global objects with
// their rooms, and the rooms' offsets in the data file kept from the index.

#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

void KlermEngine_v70he::readGlobalObjects() {
	const int num = _fileHandle->readUint16LE();
	if (num != _numGlobalObjects)
		error("Assertion failed num == _numGlobalObjects (%s, %d)", __FILE__, __LINE__);
	if (!_objectStateTable)
		error("Assertion failed _objectStateTable (%s, %d)", __FILE__, __LINE__);
	if (!_objectOwnerTable)
		error("Assertion failed _objectOwnerTable (%s, %d)", __FILE__, __LINE__);
	_fileHandle->read(_objectStateTable, num);
	_fileHandle->read(_objectOwnerTable, num);
	_fileHandle->read(_objectRoomTable, num);
	for (int i = 0; i < num; i++)
		_classData[i] = _fileHandle->readUint32LE();
}

void KlermEngine_v70he::readRoomOffsets() {
	debug(9, "readRoomOffsets()");
	// The block as the index kept it: its 16-bit count, then one offset a
	// room from room 0; what it lacks changes nothing.
	const uint32 size = _heRoomOffsetBlock.size();
	if (size < 2)
		return;
	const uint32 count = READ_LE_UINT16(&_heRoomOffsetBlock[0]);
	for (uint32 i = 0; i < count && 2 + 4 * i + 4 <= size; i++) {
		if ((int)i >= _res->num[rtRoom]) {
			warning("readRoomOffsets: room %u is not in the index", i);
			break;
		}
		_res->roomoffs[rtRoom][i] = READ_LE_UINT32(&_heRoomOffsetBlock[2 + 4 * i]);
	}
}

} // End of namespace Klerm
