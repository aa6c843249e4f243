#include "engines/queen/logic.h"

#include "common/codes.h"
#include "common/debug.h"
#include "engines/queen/grid.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"

#include <string.h>

namespace Queen {

namespace {

const Common::String kNoText;

// Each table is read into count + 1 records, record 0 staying empty. A
// count that the remaining data cannot hold fails the reader instead.
template<class T>
T *readRecords(TableReader &r, uint16 &count, uint32 recordSize) {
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

Logic::Logic(QueenEngine *vm)
	: _currentRoom(0), _oldRoom(0), _newRoom(0), _numRooms(0), _roomData(0), _sfxName(0),
	  _itemData(0), _numItems(0), _graphicData(0), _numGraphics(0), _objectData(0), _numObjects(0),
	  _objectDescription(0), _numObjDesc(0), _actorData(0), _numActors(0), _walkOffData(0),
	  _numWalkOffs(0), _furnitureData(0), _numFurniture(0), _graphicAnim(0), _numGraphicAnim(0),
	  _entryObj(0), _numDescriptions(0), _numNames(0), _numAAnim(0), _numAName(0), _numAFile(0),
	  _puzzleAttemptCount(0), _scene(0), _tablesComplete(false), _vm(vm) {
	memset(_jasStringOffset, 0, sizeof(_jasStringOffset));
	memset(&_joe, 0, sizeof(_joe));
	_joe.scale = 100;
	memset(_gameState, 0, sizeof(_gameState));
	memset(_talkSelected, 0, sizeof(_talkSelected));
	memset(_inventoryItem, 0, sizeof(_inventoryItem));
	readQueenJas();
}

Logic::~Logic() {
	delete[] _roomData;
	delete[] _sfxName;
	delete[] _itemData;
	delete[] _graphicData;
	delete[] _objectData;
	delete[] _objectDescription;
	delete[] _actorData;
	delete[] _walkOffData;
	delete[] _furnitureData;
	delete[] _graphicAnim;
}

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

	if (!r.holds(_numRooms + 1, 2)) {
		r.fail();
		return false;
	}
	_roomData = new uint16[_numRooms + 2];
	_roomData[0] = 0;
	for (uint16 i = 1; i <= _numRooms + 1; ++i)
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

	// The command tables come next; the engine has no command part to read
	// them yet, so the room tables behind them stay empty.
	return false;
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
	_entryObj = r.readUint16();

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

void Logic::currentRoom(uint16 room) {
	assert(room >= 1 && room <= _numRooms);
	_currentRoom = room;
}

void Logic::oldRoom(uint16 room) {
	assert(room <= _numRooms);
	_oldRoom = room;
}

void Logic::newRoom(uint16 room) {
	assert(room <= _numRooms);
	_newRoom = room;
}

uint16 Logic::roomData(uint16 room) const {
	assert(_roomData && room <= _numRooms + 1);
	return _roomData[room];
}

uint16 Logic::roomSound(uint16 room) const {
	assert(room <= _numRooms);
	return _sfxName ? _sfxName[room] : 0;
}

ObjectData *Logic::objectData(int index) {
	assert(_objectData && index >= 0 && index <= _numObjects);
	return &_objectData[index];
}

ItemData *Logic::itemData(int index) {
	assert(_itemData && index >= 0 && index <= _numItems);
	return &_itemData[index];
}

GraphicData *Logic::graphicData(int index) {
	assert(_graphicData && index >= 0 && index <= _numGraphics);
	return &_graphicData[index];
}

ObjectDescription *Logic::objectDescription(int index) {
	assert(_objectDescription && index >= 0 && index <= _numObjDesc);
	return &_objectDescription[index];
}

ActorData *Logic::actorData(int index) {
	assert(_actorData && index >= 0 && index <= _numActors);
	return &_actorData[index];
}

WalkOffData *Logic::walkOffData(int index) {
	assert(_walkOffData && index >= 0 && index <= _numWalkOffs);
	return &_walkOffData[index];
}

FurnitureData *Logic::furnitureData(int index) {
	assert(_furnitureData && index >= 0 && index <= _numFurniture);
	return &_furnitureData[index];
}

GraphicAnim *Logic::graphicAnim(int index) {
	assert(_graphicAnim && index >= 0 && index <= _numGraphicAnim);
	return &_graphicAnim[index];
}

int16 Logic::gameState(int index) const {
	assert(index >= 0 && index < GAME_STATE_COUNT);
	return _gameState[index];
}

void Logic::gameState(int index, int16 newValue) {
	assert(index >= 0 && index < GAME_STATE_COUNT);
	debug(8, "Logic::gameState() [%d] = %d", index, newValue);
	_gameState[index] = newValue;
}

TalkSelected *Logic::talkSelected(int index) {
	assert(index >= 0 && index < TALK_SELECTED_COUNT);
	return &_talkSelected[index];
}

const Common::String &Logic::textLine(int start, int n) const {
	const int index = start + n - 1;
	if (index < 0 || index >= (int)_jasStringList.size()) {
		warning("QUEEN2.JAS has no line %d", index);
		return kNoText;
	}
	return _jasStringList[index];
}

const Common::String &Logic::objectNameText(uint16 objNum) const {
	assert(objNum >= 1 && objNum <= _numNames);
	return textLine(_jasStringOffset[JSO_OBJECT_NAME], objNum);
}

const Common::String &Logic::objectDescriptionText(uint16 objNum) const {
	assert(objNum >= 1 && objNum <= _numDescriptions);
	return textLine(_jasStringOffset[JSO_OBJECT_DESCRIPTION], objNum);
}

const Common::String &Logic::roomNameText(uint16 roomNum) const {
	assert(roomNum >= 1 && roomNum <= _numRooms);
	return textLine(_jasStringOffset[JSO_ROOM_NAME], roomNum);
}

const Common::String &Logic::verbText(int v) const {
	assert(v >= 0 && v <= 12);
	if (v == 0)
		return kNoText;
	return textLine(_jasStringOffset[JSO_VERB_NAME], v);
}

const Common::String &Logic::joeResponseText(int i) const {
	assert(i >= 1 && i <= JOE_RESPONSE_MAX);
	return textLine(_jasStringOffset[JSO_JOE_RESPONSE], i);
}

const Common::String &Logic::actorAnimText(uint16 num) const {
	assert(num >= 1 && num <= _numAAnim);
	return textLine(_jasStringOffset[JSO_ACTOR_ANIM], num);
}

const Common::String &Logic::actorNameText(uint16 num) const {
	assert(num >= 1 && num <= _numAName);
	return textLine(_jasStringOffset[JSO_ACTOR_NAME], num);
}

const Common::String &Logic::actorBankFileText(uint16 num) const {
	assert(num >= 1 && num <= _numAFile);
	return textLine(_jasStringOffset[JSO_ACTOR_FILE], num);
}

} // End of namespace Queen
