// The logic's tables, read from QUEEN.JAS, and the sections of its texts
// in QUEEN2.JAS.

#include "engines/queen/logic.h"

#include "common/codes.h"
#include "common/debug.h"
#include "engines/queen/command.h"
#include "engines/queen/grid.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"

#include <string.h>

namespace Queen {

namespace {

// Records are numbered with 16-bit values, and the engine walks its tables
// up to and including the last number: a table of 65535 would leave those
// loops no number to stop at.
const uint16 kMaxRecords = 0xFFFE;

// Each table is read into count + 1 records, record 0 staying empty. A
// count that the remaining data cannot hold fails the reader instead.
template<class T>
T *readRecords(TableReader &r, uint16 &count, uint32 recordSize) {
	if (count > kMaxRecords) {
		warning("QUEEN.JAS counts %d records in a table, more than the engine can number", count);
		count = 0;
		return 0;
	}
	if (!r.holds(count, recordSize)) {
		r.fail();
		count = 0;
		return 0;
	}
	T *records = new T[count + 1];
	memset(&records[0], 0, sizeof(T));
	for (uint16 i = 1; i <= count; ++i)
		records[i].readFromBE(r);
	return records;
}

} // End of anonymous namespace

void Logic::readQueenJas() {
	uint32 size = 0;
	uint8 *jas = _vm->resource()->loadFile("QUEEN.JAS", 20, &size);
	if (jas) {
		TableReader r(jas, size);
		_tablesComplete = readJasTables(r);
		if (r.failed())
			warning("QUEEN.JAS ends in the middle of its tables");
		delete[] jas;
	}

	_vm->resource()->loadTextFile("QUEEN2.JAS", _jasStringList);
	setupTextSections();
	if (_vm->resource()->getLanguage() == Common::DE_DEU) {
		// The German release misspells this response.
		if (_jasStringList.size() > 295)
			_jasStringList[295] = "Es bringt nicht viel, das festzubinden.";
	}
}

bool Logic::readJasTables(TableReader &r) {
	_numRooms = r.readUint16();
	_numNames = r.readUint16();
	_numObjects = r.readUint16();
	_numDescriptions = r.readUint16();

	_objectData = readRecords<ObjectData>(r, _numObjects, 16);
	if (!_objectData)
		return false;

	if (_numRooms > kMaxRecords) {
		warning("QUEEN.JAS counts %d rooms, more than the engine can number", _numRooms);
		return false;
	}
	if (!r.holds(_numRooms + 1, 2)) {
		r.fail();
		return false;
	}
	_roomData = new uint16[_numRooms + 2];
	_roomData[0] = 0;
	for (uint32 i = 1; i <= (uint32)_numRooms + 1; ++i)
		_roomData[i] = r.readUint16();
	// The last room always ends at the last object, whatever the file says.
	_roomData[_numRooms + 1] = _numObjects;

	Resource *res = _vm->resource();
	const bool hasSounds = !((res->isDemo() && res->getPlatform() == Common::kPlatformPC) ||
	                         (res->isInterview() && res->getPlatform() == Common::kPlatformAmiga));
	if (hasSounds) {
		if (!r.holds(_numRooms, 2)) {
			r.fail();
			return false;
		}
		_sfxName = new uint16[_numRooms + 1];
		_sfxName[0] = 0;
		for (uint16 i = 1; i <= _numRooms; ++i)
			_sfxName[i] = r.readUint16();
	}

	_numItems = r.readUint16();
	_itemData = readRecords<ItemData>(r, _numItems, 10);
	if (!_itemData)
		return false;

	_numGraphics = r.readUint16();
	_graphicData = readRecords<GraphicData>(r, _numGraphics, 10);
	if (!_graphicData)
		return false;

	if (!_vm->grid() || !_vm->grid()->readGridSection(_numObjects, _numRooms, r))
		return false;
	if (!readWalkOffsAndDescriptions(r))
		return false;
	if (!skipCommandTables(r))
		return false;
	return readRoomTables(r);
}

bool Logic::skipCommandTables(TableReader &r) {
	if (_vm->command())
		return _vm->command()->readTables(r);
	// Entries, area changes, object changes, item changes, conditions; a
	// table that counts none still stores one record.
	static const uint32 kRecordSizes[5] = { 20, 6, 6, 6, 8 };
	for (int i = 0; i < 5; ++i) {
		uint16 count = r.readUint16();
		if (count == 0)
			count = 1;
		if (!r.holds(count, kRecordSizes[i])) {
			r.fail();
			return false;
		}
		r.skip(count * kRecordSizes[i]);
	}
	return true;
}

bool Logic::readWalkOffsAndDescriptions(TableReader &r) {
	_numWalkOffs = r.readUint16();
	_walkOffData = readRecords<WalkOffData>(r, _numWalkOffs, 6);
	if (!_walkOffData)
		return false;
	_numObjDesc = r.readUint16();
	_objectDescription = readRecords<ObjectDescription>(r, _numObjDesc, 8);
	return _objectDescription != 0;
}

bool Logic::readRoomTables(TableReader &r) {
	delete[] _furnitureData;
	delete[] _actorData;
	delete[] _graphicAnim;
	_furnitureData = 0;
	_actorData = 0;
	_graphicAnim = 0;
	_numFurniture = _numActors = _numGraphicAnim = 0;

	_entryObj = r.readUint16();
	if (r.failed())
		return false;

	_numFurniture = r.readUint16();
	_furnitureData = readRecords<FurnitureData>(r, _numFurniture, 4);
	if (!_furnitureData)
		return false;

	_numActors = r.readUint16();
	_numAAnim = r.readUint16();
	_numAName = r.readUint16();
	_numAFile = r.readUint16();
	_actorData = readRecords<ActorData>(r, _numActors, 24);
	if (!_actorData)
		return false;

	_numGraphicAnim = r.readUint16();
	if (_numGraphicAnim == 0) {
		// The file holds one record even when it counts none.
		if (!r.holds(1, 6)) {
			r.fail();
			return false;
		}
		_graphicAnim = new GraphicAnim[1];
		_graphicAnim[0].readFromBE(r);
	} else {
		_graphicAnim = readRecords<GraphicAnim>(r, _numGraphicAnim, 6);
		if (!_graphicAnim)
			return false;
	}

	if (_entryObj >= 1 && _entryObj <= _numObjects && _objectData[_entryObj].room >= 1 && _objectData[_entryObj].room <= _numRooms)
		_currentRoom = _objectData[_entryObj].room;
	else
		warning("Logic: entry object %d has no room", _entryObj);
	_entryObj = 0;

	const char *version = _vm->resource()->getJASVersion();
	if (r.remaining() < 5 || memcmp(r.current(), version, 5) != 0)
		warning("Unexpected queen.jas file format");
	return true;
}

void Logic::setupTextSections() {
	_jasStringOffset[JSO_OBJECT_DESCRIPTION] = 0;
	_jasStringOffset[JSO_OBJECT_NAME] = _numDescriptions;
	_jasStringOffset[JSO_ROOM_NAME] = _jasStringOffset[JSO_OBJECT_NAME] + _numNames;
	_jasStringOffset[JSO_VERB_NAME] = _jasStringOffset[JSO_ROOM_NAME] + _numRooms;
	_jasStringOffset[JSO_JOE_RESPONSE] = _jasStringOffset[JSO_VERB_NAME] + 12;
	_jasStringOffset[JSO_ACTOR_ANIM] = _jasStringOffset[JSO_JOE_RESPONSE] + JOE_RESPONSE_MAX;
	_jasStringOffset[JSO_ACTOR_NAME] = _jasStringOffset[JSO_ACTOR_ANIM] + _numAAnim;
	_jasStringOffset[JSO_ACTOR_FILE] = _jasStringOffset[JSO_ACTOR_NAME] + _numAName;
}

} // End of namespace Queen
