#include "engines/queen/logic.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/system.h"
#include "engines/queen/actionscene.h"
#include "engines/queen/bankman.h"
#include "engines/queen/command.h"
#include "engines/queen/credits.h"
#include "engines/queen/cutaway.h"
#include "engines/queen/debug.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/journal.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "engines/queen/talk.h"
#include "engines/queen/walk.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Queen {

namespace {

const Common::String kNoText;

// Records are numbered with 16-bit values, and the engine walks its tables
// up to and including the last number: a table of 65535 would leave those
// loops no number to stop at.
const uint16 kMaxRecords = 0xFFFE;

// Joe's walking frames: bank frames 1 to 20 of a walk bank, played from
// frame slots 11 to 30.
const uint32 kJoeWalkFrames = 20;
const uint32 kJoeFirstWalkSlot = 11;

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

Logic::Logic(QueenEngine *vm)
	: _currentRoom(0), _oldRoom(0), _newRoom(0), _numRooms(0), _roomData(0), _sfxName(0),
	  _itemData(0), _numItems(0), _graphicData(0), _numGraphics(0), _objectData(0), _numObjects(0),
	  _objectDescription(0), _numObjDesc(0), _actorData(0), _numActors(0), _walkOffData(0),
	  _numWalkOffs(0), _furnitureData(0), _numFurniture(0), _graphicAnim(0), _numGraphicAnim(0),
	  _entryObj(0), _numDescriptions(0), _numNames(0), _numAAnim(0), _numAName(0), _numAFile(0),
	  _puzzleAttemptCount(0), _scene(0), _tablesComplete(false), _credits(0), _vm(vm) {
	memset(_jasStringOffset, 0, sizeof(_jasStringOffset));
	memset(&_joe, 0, sizeof(_joe));
	_joe.scale = 100;
	memset(_gameState, 0, sizeof(_gameState));
	memset(_talkSelected, 0, sizeof(_talkSelected));
	memset(_inventoryItem, 0, sizeof(_inventoryItem));
	readQueenJas();
}

Logic::~Logic() {
	delete _credits;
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

void Logic::unpackFrame(uint32 src, uint32 dst, uint32 bank) {
	BankManager *bm = _vm->bankMan();
	if (!bm->isLoaded(bank)) {
		warning("Logic: bank %d is not loaded", bank);
		return;
	}
	bm->unpack(src, dst, bank);
}

// Room entry and display

void Logic::startGame() {
	fillSpecialMoves();
	if (_vm->command())
		_vm->command()->clear(false);
	_vm->display()->loadPanelPicture();
	_vm->graphics()->loadPanelFrames();
	_vm->graphics()->buildPointer();
	prepareJoe();
	_vm->grid()->preparePanelZones();
	initInventory();
	_oldRoom = 0;
	_newRoom = _currentRoom;
}

void Logic::enterNewRoom() {
	if (!roomEntryHook())
		displayRoom(_currentRoom, RDM_FADE_JOE, 100, 1, false);
	_vm->display()->showMouseCursor(true);
}

void Logic::fadeRoomIn() {
	const Bob *joe = _vm->graphics()->bob(0);
	_vm->display()->palFadeIn(_currentRoom, joe->active, joe->x, joe->y);
}

void Logic::displayRoom(uint16 room, int mode, uint16 scale, int comPanel, bool inCutaway) {
	debug(6, "Logic::displayRoom(%d, %d, %d, %d, %d)", room, mode, scale, comPanel, inCutaway);
	leaveRoom();
	if (creditsRunning())
		_credits->nextRoom();
	if (room < 1 || room > _numRooms) {
		warning("Logic::displayRoom() - there is no room %d", room);
		return;
	}
	_currentRoom = room;
	buildRoom(roomNameText(room).c_str(), comPanel, inCutaway);

	if (mode == RDM_FADE_NOJOE) {
		_vm->runFrame(false);
		fadeRoomIn();
		return;
	}
	setupJoeInRoom(mode != RDM_FADE_JOE_XY, scale);
	if (mode != RDM_NOFADE_JOE) {
		_vm->runFrame(false);
		fadeRoomIn();
	}
	if (_joe.x != 0 && _joe.y != 0) {
		const int16 x = _joe.x, y = _joe.y;
		_joe.x = _joe.y = 0;
		_vm->walk()->moveJoe(0, x, y, inCutaway);
	}
}

void Logic::leaveRoom() {
	BankManager *bm = _vm->bankMan();
	bm->eraseFrames(false);
	bm->close(15);
	bm->close(11);
	bm->close(10);
	bm->close(12);
	_vm->display()->palFadeOut(_currentRoom);
	_vm->graphics()->eraseAllPersonAnims();

	if (_currentRoom < 1 || _currentRoom > _numRooms)
		return;
	for (uint16 i = _roomData[_currentRoom] + 1; i <= _roomData[_currentRoom + 1] && i <= _numObjects; ++i) {
		ObjectData *pod = &_objectData[i];
		if (pod->name == 0) {
			pod->image = 0;
		} else if (pod->image > -4000 && pod->image <= -10) {
			const GraphicData *pgd = graphicForImage(-(pod->image + 10));
			pod->image = (pgd && pgd->lastFrame != 0) ? -2 : -1;
		}
	}
}

void Logic::buildRoom(const char *roomName, int comPanel, bool inCutaway) {
	_vm->display()->loadRoomPicture(roomName, _currentRoom);
	_vm->display()->screenMode(comPanel, inCutaway);
	_vm->grid()->setupNewRoom(_currentRoom, _roomData[_currentRoom]);

	int16 furniture[MAX_ROOM_FURNITURE];
	uint16 count = 0;
	for (uint16 i = 1; i <= _numFurniture; ++i) {
		if (_furnitureData[i].room != (int16)_currentRoom)
			continue;
		if (count == MAX_ROOM_FURNITURE) {
			warning("Logic::buildRoom() - room %d has more than %d furniture", _currentRoom, MAX_ROOM_FURNITURE);
			break;
		}
		furniture[count++] = _furnitureData[i].objNum;
	}
	_vm->graphics()->prepareRoom(roomName, _currentRoom, furniture, count);
	_vm->display()->requestFullRefresh();
}

void Logic::setupJoeInRoom(bool autoPosition, uint16 scale) {
	debug(9, "Logic::setupJoeInRoom(%d, %d) joe.x=%d joe.y=%d", autoPosition, scale, _joe.x, _joe.y);
	int16 oldx, oldy;
	if (autoPosition && _joe.x == 0 && _joe.y == 0) {
		const ObjectData *pod = (_entryObj >= 1 && _entryObj <= _numObjects) ? &_objectData[_entryObj] : &_objectData[0];
		const WalkOffData *pwd = exitPointOfObject(_entryObj);
		if (pwd) {
			oldx = pwd->x;
			oldy = pwd->y;
			_joe.x = pod->x;
			_joe.y = pod->y;
		} else {
			oldx = pod->x;
			oldy = pod->y;
		}
	} else {
		oldx = _joe.x;
		oldy = _joe.y;
		_joe.x = _joe.y = 0;
	}
	debug(6, "Logic::setupJoeInRoom() - oldx=%d, oldy=%d scale=%d", oldx, oldy, scale);

	if (scale > 0 && scale < 100) {
		_joe.scale = scale;
	} else {
		const uint16 a = _vm->grid()->areaAt(GS_ROOM, oldx, oldy);
		const Area *area = a ? _vm->grid()->area(_currentRoom, a) : 0;
		_joe.scale = area ? area->scaleForY(oldy) : 100;
	}

	if (_joe.cutFacing != 0) {
		_joe.facing = _joe.cutFacing;
		_joe.cutFacing = 0;
	} else {
		const uint16 state = (_entryObj >= 1 && _entryObj <= _numObjects) ? _objectData[_entryObj].state : 0;
		static const uint16 kReversed[5] = { 0, DIR_RIGHT, DIR_LEFT, DIR_BACK, DIR_FRONT };
		_joe.facing = kReversed[StateWord::facing(state)];
	}
	_joe.prevFacing = _joe.facing;
	Bob *joe = _vm->graphics()->bob(0);
	joe->scale = _joe.scale;

	if (_currentRoom == 108) {
		_vm->graphics()->cameraBob(-1);
		_vm->bankMan()->load("JOE_E.ACT", 7);
		unpackFrame(2, 31, 7);
		_vm->display()->horizontalScroll(320);
		_joe.facing = _joe.prevFacing = _joe.cutFacing = DIR_RIGHT;
	}

	joeFace();
	joe->setPosition(oldx, oldy);
	joe->frameNum = 31;
}

uint16 Logic::joeFace() {
	debug(9, "Logic::joeFace() - curFace = %d, prevFace = %d", _joe.facing, _joe.prevFacing);
	Bob *joe = _vm->graphics()->bob(0);
	uint16 frame;
	if (_currentRoom == 108) {
		frame = 1;
	} else {
		uint16 standing;
		if (_joe.facing == DIR_FRONT) {
			if (_joe.prevFacing == DIR_BACK) {
				joe->frameNum = 35;
				_vm->runFrame(false);
			}
			standing = 36;
			frame = 3;
		} else if (_joe.facing == DIR_BACK) {
			if (_joe.prevFacing == DIR_FRONT) {
				joe->frameNum = 35;
				_vm->runFrame(false);
			}
			standing = 37;
			frame = 5;
		} else {
			if ((_joe.facing == DIR_LEFT && _joe.prevFacing == DIR_RIGHT) ||
			    (_joe.facing == DIR_RIGHT && _joe.prevFacing == DIR_LEFT)) {
				joe->frameNum = 36;
				_vm->runFrame(false);
			}
			standing = 35;
			frame = 1;
		}
		joe->frameNum = standing;
		joe->scale = _joe.scale;
		joe->xflip = (_joe.facing == DIR_LEFT);
		_vm->runFrame(false);
		_joe.prevFacing = _joe.facing;
	}
	joe->frameNum = 31;
	unpackFrame(frame, 31, 7);
	return frame;
}

void Logic::prepareJoe() {
	loadJoeOutfitBanks("JOE_A.BBK", "JOE_B.BBK");
	_joe.facing = _joe.prevFacing = DIR_FRONT;
}

void Logic::loadJoeOutfitBanks(const char *walkBank, const char *standBank) {
	BankManager *bm = _vm->bankMan();
	bm->load(walkBank, 13);
	// A walk bank holds 20 walking frames (1 to 8 sideways, 9 to 14 towards
	// the viewer, 15 to 20 away) and a standing pose; the walk plays them
	// from frame slots 11 to 30, clear of the panel's and the inventory's
	// slots 1 to 10.
	for (uint32 frame = 1; frame <= kJoeWalkFrames; ++frame)
		unpackFrame(frame, frame + kJoeFirstWalkSlot - 1, 13);
	bm->close(13);
	bm->load(standBank, 7);
	unpackFrame(1, 35, 7);
	unpackFrame(3, 36, 7);
	unpackFrame(5, 37, 7);
}

void Logic::dressJoeInClothes(bool showCutaway) {
	if (showCutaway) {
		_joe.facing = DIR_FRONT;
		joeFace();
		runCutawayFile("CDCLO.CUT");
		addItemToInventory(ITEM_CLOTHES, true);
	}
	_vm->display()->palSetJoeNormal();
	loadJoeOutfitBanks("JOE_A.BBK", "JOE_B.BBK");
	removeItemFromInventory(ITEM_DRESS, true);
	gameState(VAR_JOE_DRESSING_MODE, 0);
}

void Logic::dressJoeInDress(bool showCutaway) {
	if (showCutaway) {
		_joe.facing = DIR_FRONT;
		joeFace();
		if (gameState(VAR_JOE_DRESSING_MODE) != 0) {
			runCutawayFile("CUDRS.CUT");
		} else {
			runCutawayFile("CDRES.CUT");
			addItemToInventory(ITEM_DRESS, true);
		}
	}
	_vm->display()->palSetJoeDress();
	loadJoeOutfitBanks("JOED_A.BBK", "JOED_B.BBK");
	removeItemFromInventory(ITEM_CLOTHES, true);
	gameState(VAR_JOE_DRESSING_MODE, 2);
}

void Logic::dressJoeInUnderwear() {
	_vm->display()->palSetJoeNormal();
	loadJoeOutfitBanks("JOEU_A.BBK", "JOEU_B.BBK");
	gameState(VAR_JOE_DRESSING_MODE, 1);
}

void Logic::playJoeGrabPose(int pose) {
	uint16 frames[3];
	int steps = 0;
	switch (pose) {
	case 1:
		frames[steps++] = (_joe.facing == DIR_BACK) ? 9 : 8;
		break;
	case 2:
		frames[steps++] = 5;
		frames[steps++] = 7;
		frames[steps++] = 7;
		break;
	case 3:
		frames[steps++] = (_joe.facing == DIR_BACK) ? 6 : (_joe.facing == DIR_FRONT) ? 4 : 2;
		break;
	default:
		return;
	}
	Bob *joe = _vm->graphics()->bob(0);
	for (int i = 0; i < steps; ++i) {
		unpackFrame(frames[i], 31, 7);
		joe->xflip = (_joe.facing == DIR_LEFT);
		joe->scale = _joe.scale;
		_vm->runFrame(false);
	}
	if (pose == 1) {
		for (int i = 0; i < 3; ++i)
			_vm->runFrame(false);
	}
}

void Logic::joeWalk(int walking) {
	_joe.walk = walking;
	if (_vm->input())
		_vm->input()->dialogueRunning(walking == WALK_SPEAK);
}

void Logic::setJoeWalkMode(int mode) {
	_joe.walk = mode;
	_vm->input()->dialogueRunning(mode == WALK_SPEAK);
}

void Logic::sceneStart() {
	debug(6, "[Logic::sceneStart] _scene = %i", _scene);
	++_scene;
	_vm->display()->showMouseCursor(false);
	if (_scene == 1)
		_vm->display()->palGreyPanel();
	_vm->runFrame(false);
}

void Logic::sceneStop() {
	debug(6, "[Logic::sceneStop] _scene = %i", _scene);
	--_scene;
	if (_scene > 0)
		return;
	_vm->display()->palSetAllDirty();
	_vm->display()->showMouseCursor(true);
	_vm->grid()->preparePanelZones();
}

void Logic::restoreAfterLoad() {
	if (_vm->sound())
		_vm->sound()->playSong(_vm->sound()->lastOverride());
	switch (gameState(VAR_JOE_DRESSING_MODE)) {
	case 0:
		_vm->display()->palSetJoeNormal();
		loadJoeOutfitBanks("JOE_A.BBK", "JOE_B.BBK");
		break;
	case 1:
		_vm->display()->palSetJoeNormal();
		loadJoeOutfitBanks("JOEU_A.BBK", "JOEU_B.BBK");
		break;
	case 2:
		_vm->display()->palSetJoeDress();
		loadJoeOutfitBanks("JOED_A.BBK", "JOED_B.BBK");
		break;
	default:
		break;
	}
	Bob *joe = _vm->graphics()->bob(0);
	joe->xflip = (_joe.facing == DIR_LEFT);
	_joe.prevFacing = _joe.cutFacing = _joe.facing;
	uint16 frame;
	if (_joe.facing == DIR_FRONT) {
		joe->frameNum = 36;
		frame = 3;
	} else if (_joe.facing == DIR_BACK) {
		joe->frameNum = 37;
		frame = 5;
	} else {
		joe->frameNum = 35;
		frame = 1;
	}
	unpackFrame(frame, 31, 7);
	_oldRoom = 0;
	_newRoom = _currentRoom;
	_entryObj = 0;
	drawInventorySlots();
}

// Inventory

uint16 Logic::itemInSlot(int slot) const {
	return (slot >= 0 && slot < 4) ? _inventoryItem[slot] : 0;
}

bool Logic::itemCarried(int item) const {
	return item >= 1 && item <= _numItems && _itemData[item].name > 0;
}

uint16 Logic::nextCarriedItem(int16 first) const {
	// The scan never reaches the last item number.
	for (int i = first + 1; i < _numItems; ++i)
		if (i >= 1 && itemCarried(i))
			return i;
	if (first > 1) {
		for (int i = 1; i < first && i < _numItems; ++i)
			if (itemCarried(i))
				return i;
	}
	return 0;
}

uint16 Logic::previousCarriedItem(int16 first) const {
	for (int i = first - 1; i >= 1; --i)
		if (itemCarried(i))
			return i;
	for (int i = _numItems; i > first && i >= 1; --i)
		if (itemCarried(i))
			return i;
	return 0;
}

uint16 Logic::countCarriedItems() const {
	uint16 count = 0;
	for (int i = 1; i < _numItems; ++i)
		if (itemCarried(i))
			++count;
	return count;
}

void Logic::removeDuplicateItems() {
	for (int i = 0; i < 3; ++i)
		for (int j = i + 1; j < 4; ++j)
			if (_inventoryItem[i] == _inventoryItem[j])
				_inventoryItem[j] = 0;
}

void Logic::addItemToInventory(int16 item, bool refresh) {
	const int num = abs(item);
	if (num < 1 || num > _numItems) {
		warning("Logic::addItemToInventory() - there is no item %d", item);
		return;
	}
	_inventoryItem[0] = num;
	_itemData[num].name = abs(_itemData[num].name);
	for (int i = 1; i < 4; ++i) {
		_inventoryItem[i] = nextCarriedItem(_inventoryItem[i - 1]);
		removeDuplicateItems();
	}
	if (refresh)
		drawInventorySlots();
}

void Logic::removeItemFromInventory(int16 item, bool refresh) {
	const int num = abs(item);
	if (num < 1 || num > _numItems) {
		warning("Logic::removeItemFromInventory() - there is no item %d", item);
		return;
	}
	_itemData[num].name = -abs(_itemData[num].name);
	_inventoryItem[0] = nextCarriedItem(num);
	removeDuplicateItems();
	for (int i = 1; i < 4; ++i) {
		_inventoryItem[i] = nextCarriedItem(_inventoryItem[i - 1]);
		removeDuplicateItems();
	}
	if (refresh)
		drawInventorySlots();
}

void Logic::scrollInventory(int count, bool backwards) {
	if (countCarriedItems() <= 4)
		return;
	for (int n = 0; n < count; ++n) {
		if (backwards) {
			_inventoryItem[3] = _inventoryItem[2];
			_inventoryItem[2] = _inventoryItem[1];
			_inventoryItem[1] = _inventoryItem[0];
			_inventoryItem[0] = previousCarriedItem(_inventoryItem[0]);
		} else {
			_inventoryItem[0] = _inventoryItem[1];
			_inventoryItem[1] = _inventoryItem[2];
			_inventoryItem[2] = _inventoryItem[3];
			_inventoryItem[3] = nextCarriedItem(_inventoryItem[2]);
		}
	}
	drawInventorySlots();
}

void Logic::drawInventorySlots() {
	for (int i = 0; i < 4; ++i) {
		const uint16 item = _inventoryItem[i];
		const uint16 x = 182 + 35 * i;
		if (item >= 1 && item <= _numItems) {
			const uint32 dst = (i == 0) ? 8 : 9;
			unpackFrame(_itemData[item].frame, dst, 14);
			_vm->graphics()->drawInventoryItem(dst, x, 14);
		} else {
			_vm->graphics()->drawInventoryItem(0, x, 14);
		}
	}
}

void Logic::initInventory() {
	_vm->bankMan()->load("OBJECTS.BBK", 14);
	if (_vm->resource()->isInterview()) {
		for (int i = 0; i < 4; ++i)
			_inventoryItem[i] = i + 1;
	} else {
		_inventoryItem[0] = 1;
		_inventoryItem[1] = 2;
		_inventoryItem[2] = 0;
		_inventoryItem[3] = 0;
	}
}

void Logic::dropHotelItems() {
	if (_currentRoom != 1 || gameState(VAR_HOTEL_ITEMS_REMOVED) != 0)
		return;
	static const int16 kHotelItems[] = { 54, 56, 58, 59, 60, 61 };
	for (uint i = 0; i < ARRAYSIZE(kHotelItems); ++i)
		removeItemFromInventory(kHotelItems[i], false);
	gameState(VAR_HOTEL_ITEMS_REMOVED, 1);
	drawInventorySlots();
}

// Objects and persons

const GraphicData *Logic::graphicForImage(int16 image) {
	const int index = image > 5000 ? image - 5000 : image;
	if (index < 1 || index > _numGraphics) {
		warning("Logic: graphic %d is not in the tables", index);
		return 0;
	}
	return &_graphicData[index];
}

uint16 Logic::graphicFrameCount(const GraphicData *pgd) const {
	return (uint16)(abs(pgd->lastFrame) - pgd->firstFrame + 1);
}

uint16 Logic::personNumberInRoom(uint16 obj, uint16 room) const {
	if (room == 0 || room > _numRooms || !_roomData)
		return 0;
	const uint16 first = _roomData[room] + 1;
	if (obj < first || obj > _numObjects)
		return 0;
	uint16 n = 0;
	for (uint16 i = first; i <= obj; ++i) {
		const int16 img = _objectData[i].image;
		if (img == -3 || img == -4)
			++n;
	}
	return n;
}

const WalkOffData *Logic::exitPointOfObject(uint16 obj) const {
	if (obj == 0)
		return 0;
	for (uint16 i = 1; i <= _numWalkOffs; ++i)
		if (_walkOffData[i].entryObj == (int16)obj)
			return &_walkOffData[i];
	return 0;
}

uint16 Logic::bobForObject(uint16 obj) {
	assert(obj <= _numObjects);
	const ObjectData *pod = &_objectData[obj];
	const uint16 room = pod->room;
	if (room > _numRooms) {
		warning("Logic::bobForObject() - object %d is in room %d, past the last room", obj, room);
		return 0;
	}
	if (pod->image == 0 || room == 0)
		return 0;
	if (pod->image == -3 || pod->image == -4)
		return personNumberInRoom(obj, room);

	uint16 animated = 0, statics = 0;
	bool isAnimated = false;
	for (uint16 i = _roomData[room] + 1; i <= obj; ++i) {
		const int16 img = _objectData[i].image;
		bool anim = false, counted = true;
		if (img <= -10) {
			const GraphicData *pgd = graphicForImage(-(img + 10));
			anim = pgd && pgd->lastFrame != 0;
		} else if (img > 0) {
			const GraphicData *pgd = graphicForImage(img);
			anim = pgd && pgd->lastFrame != 0;
		} else if (img == -2) {
			anim = true;
		} else if (img != -1) {
			counted = false;
		}
		if (counted) {
			if (anim)
				++animated;
			else
				++statics;
		}
		if (i == obj)
			isAnimated = anim;
	}
	Graphics *gfx = _vm->graphics();
	if (isAnimated)
		return animated > 0 ? 4 + gfx->numAnimatedFurniture() + animated : 0;
	return statics > 0 ? 19 + gfx->numStaticFurniture() + statics : 0;
}

uint16 Logic::frameForObject(uint16 obj) {
	assert(obj <= _numObjects);
	const ObjectData *pod = &_objectData[obj];
	if (pod->image == -3 || pod->image == -4) {
		const uint16 n = personNumberInRoom(obj, pod->room);
		return n <= 3 ? 31 + n : 0;
	}
	const uint16 room = pod->room;
	if (room == 0 || room > _numRooms) {
		warning("Logic::frameForObject() - object %d has no room", obj);
		return 0;
	}
	uint16 sum = 0;
	for (uint16 i = _roomData[room] + 1; i <= obj; ++i) {
		const int16 img = _objectData[i].image;
		const bool own = (i == obj);
		if (img <= -10) {
			const GraphicData *pgd = graphicForImage(-(img + 10));
			sum += (pgd && pgd->lastFrame != 0) ? graphicFrameCount(pgd) : 1;
		} else if (img == -1) {
			sum += 1;
		} else if (img > 0) {
			if (own) {
				sum += 1;
			} else if (const GraphicData *pgd = graphicForImage(img)) {
				if (pgd->firstFrame < 0)
					sum += abs(pgd->lastFrame);
				else if (pgd->lastFrame != 0)
					sum += graphicFrameCount(pgd);
				else
					sum += 1;
			}
		}
	}
	if (sum == 0)
		return 0;
	Graphics *gfx = _vm->graphics();
	return FRAMES_JOE + gfx->numStaticFurniture() + gfx->numAnimatedFurnitureFrames() + sum;
}

uint16 Logic::personObject(uint16 personNum) {
	if (_currentRoom < 1 || _currentRoom > _numRooms)
		return 0;
	uint16 count = 0;
	for (uint16 i = _roomData[_currentRoom] + 1; i <= _roomData[_currentRoom + 1] && i <= _numObjects; ++i) {
		const int16 img = _objectData[i].image;
		if (img == -3 || img == -4)
			++count;
		if (count == personNum)
			return i;
	}
	return 0;
}

void Logic::copyObjectRecord(int16 dummy, int16 real) {
	if (dummy < 1 || dummy > _numObjects || real < 1 || real > _numObjects) {
		warning("Logic::copyObjectRecord() - objects %d and %d are not both in the tables", dummy, real);
		return;
	}
	ObjectData *pDummy = &_objectData[dummy];
	ObjectData *pReal = &_objectData[real];
	const bool dummyHidden = pDummy->name < 0;

	uint16 realFrames = 1, dummyFrames = 1;
	if (pReal->image > 0) {
		const GraphicData *pgd = graphicForImage(pReal->image);
		if (pgd && pgd->lastFrame != 0)
			realFrames = graphicFrameCount(pgd);
		if (pDummy->image > 0) {
			pgd = graphicForImage(pDummy->image);
			if (pgd && pgd->lastFrame != 0)
				dummyFrames = graphicFrameCount(pgd);
		}
	}

	const ObjectData oldReal = *pReal;
	*pReal = *pDummy;
	if (dummyFrames > realFrames)
		*pDummy = oldReal;

	pReal->name = abs(pReal->name);
	if (dummyHidden)
		pDummy->name = -abs(pDummy->name);

	for (uint16 i = 1; i <= _numWalkOffs; ++i) {
		if (_walkOffData[i].entryObj == dummy) {
			_walkOffData[i].entryObj = real;
			break;
		}
	}
}

const ActorData *Logic::findActor(uint16 noun, const char *name) {
	if (_currentRoom < 1 || _currentRoom > _numRooms)
		return 0;
	const uint32 obj = (uint32)_roomData[_currentRoom] + noun;
	if (obj > _numObjects) {
		warning("Logic::findActor() - object %d is not in the tables", obj);
		return 0;
	}
	const int16 img = _objectData[obj].image;
	if (img != -3 && img != -4) {
		warning("Logic::findActor() - Object %d is not a person", obj);
		return 0;
	}
	const uint16 bobNum = personNumberInRoom(obj, _currentRoom);
	if (bobNum == 0)
		return 0;
	for (uint16 i = 1; i <= _numActors; ++i) {
		const ActorData *pad = &_actorData[i];
		if (pad->room != (int16)_currentRoom)
			continue;
		if (pad->gsSlot < 0 || pad->gsSlot >= GAME_STATE_COUNT || _gameState[pad->gsSlot] != pad->gsValue)
			continue;
		if (pad->bobNum == (int16)bobNum)
			return pad;
		if (name && pad->name >= 1 && pad->name <= _numAName && actorNameText(pad->name) == name)
			return pad;
	}
	return 0;
}

bool Logic::preparePerson(uint16 noun, const char *name, bool loadBank, Person *out) {
	const ActorData *pad = findActor(noun, name);
	if (!pad)
		return false;
	out->actor = pad;
	out->name = (pad->name >= 1 && pad->name <= _numAName) ? actorNameText(pad->name).c_str() : kNoText.c_str();
	out->anim = (pad->anim != 0 && pad->anim <= _numAAnim) ? actorAnimText(pad->anim).c_str() : 0;
	if (loadBank && pad->file != 0) {
		if (pad->file <= _numAFile)
			_vm->bankMan()->load(actorBankFileText(pad->file).c_str(), pad->bankNum);
		else
			warning("Logic::preparePerson() - actor bank file %d is not in the texts", pad->file);
	}
	out->bobFrame = 31 + pad->bobNum;
	return true;
}

// Scripted pieces

void Logic::joeSays(uint16 number, bool objectDescription) {
	const char *text;
	uint16 voice;
	if (objectDescription) {
		if (number < 1 || number > _numDescriptions) {
			warning("Logic::joeSays() - there is no description %d", number);
			return;
		}
		text = objectDescriptionText(number).c_str();
		voice = number + 40;
	} else {
		if (number < 1 || number > JOE_RESPONSE_MAX) {
			warning("Logic::joeSays() - there is no response %d", number);
			return;
		}
		text = joeResponseText(number).c_str();
		voice = number;
	}
	char prefix[20];
	snprintf(prefix, sizeof(prefix), "JOE%04i", voice);
	personSays(text, 0, prefix);
}

void Logic::personSays(const char *sentence, const Person *person, const char *voice) {
	if (_vm->command())
		_vm->command()->clear(false);
	// The talk part may change the person's frame; the caller's record stays.
	Person p;
	if (person)
		p = *person;
	Talk::speak(sentence, person ? &p : 0, voice, _vm);
}

void Logic::talkToPerson(const char *filename, int personInRoom, char *next) {
	next[0] = '\0';
	const int objNum = roomData(_currentRoom) + personInRoom;
	ObjectData *od = (objNum > 0 && objNum <= _numObjects) ? objectData(objNum) : 0;
	if (!od) {
		warning("Logic::talkToPerson() - there is no object %d", objNum);
		return;
	}
	if (od->name <= 0 || od->entryObj > 0)
		return;
	if (StateWord::isMute(od->state)) {
		joeSays(24 + _vm->randomizer().getRandomNumber(2));
		return;
	}
	_vm->display()->fullscreen(true);
	_vm->display()->requestFullRefresh();
	Talk::talk(filename, personInRoom, next, _vm);
	if (next[0] == '\0') {
		_vm->display()->fullscreen(false);
		_vm->display()->requestFullRefresh();
	}
}

void Logic::runCutawayFile(const char *filename, char *nextFilename) {
	char scratch[20];
	if (!nextFilename) {
		scratch[0] = '\0';
		nextFilename = scratch;
	}
	_vm->display()->eraseTextRows(151, 151);
	Cutaway::run(filename, nextFilename, _vm);
}

void Logic::runSpecialMove(uint16 sm) {
	debug(6, "Special move: %d", sm);
	if (sm < SpecialMoveTable::SLOT_COUNT && _specialMoves.slot[sm])
		(this->*_specialMoves.slot[sm])();
}

void Logic::handleSpecialArea(int facing, uint16 areaNum, uint16 walkDataNum) {
	debug(9, "handleSpecialArea(%d, %d, %d)\n", facing, areaNum, walkDataNum);
	_vm->graphics()->bob(0)->animating = false;
	_joe.facing = facing;
	joeFace();
	_newRoom = 0;
	_entryObj = 0;

	char nextCut[20];
	nextCut[0] = '\0';
	switch (_currentRoom) {
	case 4:
		joeSays(16);
		break;
	case 6:
		runCutawayFile("C6C.CUT", nextCut);
		break;
	case 14:
		runCutawayFile("C14B.CUT", nextCut);
		break;
	case 16:
		if (areaNum == 3)
			runCutawayFile("C16A.CUT", nextCut);
		break;
	case 17:
		if (walkDataNum == 4)
			runCutawayFile("C17A.CUT", nextCut);
		else if (walkDataNum == 2)
			runCutawayFile("C17B.CUT", nextCut);
		break;
	case 22:
		runCutawayFile("C22A.CUT", nextCut);
		break;
	case 26:
		runCutawayFile("C26B.CUT", nextCut);
		break;
	case 30:
		runCutawayFile("C30A.CUT", nextCut);
		break;
	case 32:
		runCutawayFile("C32C.CUT", nextCut);
		break;
	case 50:
		if (areaNum == 6) {
			if (gameState(21) == 0) {
				runCutawayFile("C50D.CUT", nextCut);
				playChainedCutaways(nextCut);
				gameState(21, 1);
			} else if (gameState(21) == 1) {
				runCutawayFile("C50H.CUT", nextCut);
			}
		}
		break;
	case 53:
		runCutawayFile("C53B.CUT", nextCut);
		break;
	case 55:
		joeSays(19);
		break;
	case 71:
		joeSays(21);
		break;
	case 73:
		if (gameState(93) == 0) {
			runCutawayFile("C73A.CUT");
			dressJoeInUnderwear();
			joeFace();
			gameState(93, 1);
		} else if (gameState(93) == 1) {
			runCutawayFile("C73B.CUT");
			gameState(93, 2);
		} else if (gameState(93) == 2) {
			runCutawayFile("C73C.CUT");
		}
		break;
	case 100:
		if (areaNum == 7)
			joeSays(17);
		break;
	case 101:
		if (areaNum == 5 && gameState(187) == 0)
			runCutawayFile("C101B.CUT", nextCut);
		break;
	case 103:
		if (areaNum == 3) {
			if (gameState(35) == 0) {
				runCutawayFile("C103B.CUT", nextCut);
				gameState(35, 1);
			} else if (gameState(35) == 1) {
				runCutawayFile("C103E.CUT", nextCut);
			}
		}
		break;
	default:
		break;
	}

	playChainedCutaways(nextCut);
}

void Logic::playChainedCutaways(char *nextCut) {
	// A cutaway that names itself, or a ring of them, must not play forever.
	for (int played = 0; played < MAX_CHAINED_CUTAWAYS; ++played) {
		nextCut[19] = '\0';
		const size_t len = strlen(nextCut);
		if (len <= 4 || !Common::String(nextCut + len - 4).equalsIgnoreCase(".CUT"))
			return;
		char current[20];
		memcpy(current, nextCut, sizeof(current));
		nextCut[0] = '\0';
		runCutawayFile(current, nextCut);
	}
	warning("Logic: more than %d cutaways follow each other; the rest is left out", MAX_CHAINED_CUTAWAYS);
	nextCut[0] = '\0';
}

void Logic::runCredits(const char *filename) {
	endCredits();
	_credits = new Credits(_vm, filename);
}

void Logic::endCredits() {
	if (_credits) {
		_vm->display()->eraseTextRows(0, 199);
		delete _credits;
		_credits = 0;
	}
}

bool Logic::creditsRunning() const {
	return _credits && _credits->running();
}

void Logic::frameHook() {
	if (creditsRunning())
		_credits->update();
	if (_vm->debugger() && (_vm->debugger()->flags() & 1))
		_vm->grid()->outlineZones();
}

// Special moves

bool Logic::cutawayQuitRequested() const {
	return _vm->input() && _vm->input()->cutawayQuit();
}

void Logic::runFrames(int count) {
	for (int i = 0; i < count; ++i)
		_vm->runFrame(false);
}

void Logic::framesWhileMoving(int bobNum) {
	Bob *bob = _vm->graphics()->bob(bobNum);
	while (bob->moving && !cutawayQuitRequested())
		_vm->runFrame(false);
}

void Logic::moveBobX(int bobNum, int16 dx) {
	_vm->graphics()->bob(bobNum)->x += dx;
}

void Logic::unpackIntoBobFrame(uint32 srcFrame, int bobNum) {
	unpackFrame(srcFrame, _vm->graphics()->bob(bobNum)->frameNum, 15);
}

void Logic::showObject(uint16 obj, bool shown) {
	if (obj < 1 || obj > _numObjects) {
		warning("Logic: there is no object %d to show or hide", obj);
		return;
	}
	ObjectData *pod = &_objectData[obj];
	pod->name = shown ? abs(pod->name) : -abs(pod->name);
}

void Logic::scrollTowards(int16 target, int16 step) {
	Display *display = _vm->display();
	int16 scroll = display->horizontalScroll();
	while (scroll != target) {
		if (scroll < target)
			scroll = (scroll + step > target) ? target : scroll + step;
		else
			scroll = (scroll - step < target) ? target : scroll - step;
		display->horizontalScroll(scroll);
		// The display may refuse a scroll past the backdrop.
		if (display->horizontalScroll() != scroll) {
			_vm->runFrame(false);
			return;
		}
		_vm->runFrame(false);
	}
}

void Logic::moveDressJoeInDress() {
	dressJoeInDress(false);
}

void Logic::moveDressJoeInClothes() {
	dressJoeInClothes(false);
}

void Logic::moveDressJoeInUnderwear() {
	dressJoeInUnderwear();
}

void Logic::movePalClothesDress() {
	_vm->display()->palSetJoeDress();
}

void Logic::movePalClothesNormal() {
	_vm->display()->palSetJoeNormal();
}

void Logic::moveStartCarScene() {
	_vm->actionScene()->flag(ActionScene::FLAG_PLAYING);
	_vm->actionScene()->prepare();
}

void Logic::moveStopCarScene() {
	_vm->actionScene()->flag(ActionScene::FLAG_STOPPED);
	if (594 <= _numObjects)
		_vm->graphics()->bob(bobForObject(594))->active = false;
	else
		warning("Logic: there is no object 594 to hide");
	_vm->graphics()->bob(7)->active = false;
}

void Logic::moveStartFightScene() {
	_vm->actionScene()->flag(ActionScene::FLAG_PLAYING);
	_vm->actionScene()->prepare();
	gameState(148, 1);
}

void Logic::moveWaitForFightEnd() {
	ActionScene *scene = _vm->actionScene();
	scene->flag(ActionScene::FLAG_STOP_REQUESTED);
	// The fight ends with its table; one that is not being stepped (another
	// room) would never end, so the wait is bounded by the longest table.
	const int maxFrames = 2 * ActionScene::tableLength(ActionScene::pcFightTable(2));
	for (int i = 0; i < maxFrames && scene->flag() != ActionScene::FLAG_STOPPED; ++i)
		_vm->runFrame(false);
	if (scene->flag() != ActionScene::FLAG_STOPPED) {
		warning("Logic: the fight scene did not end; it is stopped");
		scene->flag(ActionScene::FLAG_STOPPED);
	}
}

void Logic::raiseBob5FromBank15() {
	unpackFrame(1, 38, 15);
	Bob *bob = _vm->graphics()->bob(5);
	bob->frameNum = 38;
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
		bob->active = true;
		bob->x = 160;
		bob->scale = 100;
		for (int16 y = 350; y >= 200; y -= 5) {
			bob->y = y;
			_vm->runFrame(false);
		}
	} else {
		bob->setPosition(160, 200);
		for (uint16 scale = 10; scale <= 98; scale += 4) {
			bob->scale = scale;
			_vm->runFrame(false);
		}
	}
	runFrames(21);
}

void Logic::moveRaiseBob5ThenSwapObjects() {
	raiseBob5FromBank15();
	showObject(521, true);
	showObject(526, true);
	showObject(522, false);
	showObject(525, false);
	showObject(523, false);
	gameState(157, 1);
}

void Logic::moveRaiseBob5ThenHideObjects() {
	raiseBob5FromBank15();
	showObject(524, false);
	showObject(526, false);
}

void Logic::moveShrinkBob6() {
	Bob *bob = _vm->graphics()->bob(6);
	for (int scale = 100; scale >= 35; scale -= 5) {
		bob->scale = scale;
		_vm->runFrame(false);
	}
}

void Logic::moveQuitAfterDelay() {
	runFrames(40);
	_vm->quitGame();
}

void Logic::moveQuitNow() {
	_vm->quitGame();
}

void Logic::moveScrollRight() {
	_vm->graphics()->cameraBob(-1);
	scrollTowards(320, 16);
}

void Logic::moveScrollRightToBob1() {
	moveScrollRight();
	_vm->graphics()->cameraBob(1);
}

void Logic::moveCameraOnJoe() {
	_vm->graphics()->cameraBob(0);
}

void Logic::movePanRightSlowly() {
	Display *display = _vm->display();
	_vm->graphics()->cameraBob(-1);
	_vm->input()->fastMode(true);
	_vm->runFrame(false);
	while (display->horizontalScroll() < 285 && !cutawayQuitRequested()) {
		display->horizontalScroll(display->horizontalScroll() + 1);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::movePanLeftToStart() {
	Display *display = _vm->display();
	_vm->graphics()->cameraBob(-1);
	_vm->input()->fastMode(true);
	while (display->horizontalScroll() > 0 && !cutawayQuitRequested()) {
		const int16 scroll = display->horizontalScroll() - 4;
		display->horizontalScroll(scroll < 0 ? 0 : scroll);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::moveSetGameState167() {
	gameState(167, 1);
}

void Logic::moveLightsOff() {
	_vm->display()->palCustomLightsOff(_currentRoom);
}

void Logic::moveLightsOn() {
	_vm->display()->palCustomLightsOn(_currentRoom);
}

void Logic::moveOpenArea7OfRoom103() {
	Area *area = _vm->grid()->area(103, 7);
	if (!area) {
		warning("Logic: room 103 has no area 7");
		return;
	}
	area->neighbourMask = abs(area->neighbourMask);
}

void Logic::moveScrollToJoe() {
	Display *display = _vm->display();
	_vm->graphics()->cameraBob(-1);
	int16 target = _vm->graphics()->bob(0)->x - 160;
	if (target < 0)
		target = 0;
	else if (target > 320)
		target = 320;
	const int16 start = display->horizontalScroll();
	if (start == target) {
		_vm->runFrame(false);
	} else {
		scrollTowards(target, 16);
		if (start < target)
			_vm->runFrame(false);
	}
	_vm->graphics()->cameraBob(0);
}

void Logic::moveSetGameState85() {
	gameState(85, 1);
}

void Logic::moveScrollLeftTo144() {
	_vm->graphics()->cameraBob(-1);
	if (_vm->display()->horizontalScroll() > 144)
		scrollTowards(144, 8);
}

void Logic::moveBobs5And6CloseInAmiga() {
	Graphics *graphics = _vm->graphics();
	graphics->cameraBob(-1);
	Bob *bob5 = graphics->bob(5);
	Bob *bob6 = graphics->bob(6);
	for (int i = 0; i < 40; ++i) {
		if (bob6->x - bob5->x > 128) {
			bob5->x += 2;
			bob6->x -= 2;
		}
		_vm->runFrame(false);
	}
}

void Logic::moveBobs5And6CloseIn() {
	Graphics *graphics = _vm->graphics();
	Display *display = _vm->display();
	graphics->cameraBob(-1);
	Bob *bob5 = graphics->bob(5);
	Bob *bob6 = graphics->bob(6);
	while (display->horizontalScroll() < 320) {
		const int16 before = display->horizontalScroll();
		display->horizontalScroll(before + 8);
		if (bob6->x - bob5->x > 128) {
			bob5->x += 10;
			bob6->x += 6;
		} else {
			bob5->x += 8;
			bob6->x += 8;
		}
		_vm->runFrame(false);
		if (display->horizontalScroll() == before)
			break;
	}
}

void Logic::moveBob5FliesIn() {
	Graphics *graphics = _vm->graphics();
	Display *display = _vm->display();
	const bool amiga = _vm->resource()->getPlatform() == Common::kPlatformAmiga;
	graphics->cameraBob(-1);
	Bob *bob5 = graphics->bob(5);
	bob5->y = 135;
	bob5->scale = amiga ? 100 : 20;

	int16 wave = 0, waveDir = 1;
	for (int16 n = 497; n >= 5; n -= 6) {
		bob5->x = n + 163;
		bob5->y = 135 + wave;
		wave += waveDir;
		if (wave == 10 || wave == -10)
			waveDir = -waveDir;
		if (bob5->scale < 100)
			++bob5->scale;
		display->horizontalScroll(n < 320 ? n : 320);
		_vm->runFrame(false);
	}

	bob5->scale = 100;
	display->horizontalScroll(0);
	bob5->x += 8;
	bob5->y += 6;
	Bob *bob20 = graphics->bob(20);
	bob20->setPosition(160, 0);
	if (_vm->sound() && _currentRoom >= 1 && _currentRoom <= _numRooms)
		_vm->sound()->playSfx(roomSound(_currentRoom));
	unpackIntoBobFrame(18, 20);
	unpackIntoBobFrame(4, 5);
	Bob *bob6 = graphics->bob(6);
	bob6->animating = true;
	bob6->x = bob5->x;
	bob6->y = bob5->y + 10;
	unpackIntoBobFrame(19, 6);
	_vm->runFrame(false);

	bob5->x = bob6->x = 163;
	bob5->y += 4;
	bob6->y += 4;
	for (int i = 0; i < 20; ++i) {
		unpackIntoBobFrame(1 + i % 3, 5);
		unpackIntoBobFrame(20 + i, 6);
		_vm->runFrame(false);
		bob5->x -= 10;
		bob5->y += 4;
		bob6->x -= 10;
		bob6->y += 4;
	}
	graphics->cameraBob(0);
}

void Logic::moveBob7Recedes() {
	Bob *bob = _vm->graphics()->bob(7);
	const bool pc = _vm->resource()->getPlatform() == Common::kPlatformPC;
	bob->scale = 100;
	if (bob->x <= 150)
		return;
	int32 x0 = bob->x, y0 = bob->y, z = 256;
	do {
		bob->x = (int16)(x0 * 256 / z + 150);
		bob->y = (int16)(y0 * 256 / z + 112);
		if (pc)
			bob->scale = (uint16)(25600 / z);
		++z;
		if (z % 6 == 0)
			--x0;
		_vm->runFrame(false);
	} while (bob->x > 150);
}

void Logic::moveBob20GrowsThenFadeOut() {
	Graphics *graphics = _vm->graphics();
	graphics->bob(7)->active = false;
	Bob *bob20 = graphics->bob(20);
	bob20->setPosition(160, 100);
	if (_vm->resource()->getPlatform() == Common::kPlatformPC) {
		for (uint16 scale = 5; scale <= 100; scale += 5) {
			bob20->scale = scale;
			_vm->runFrame(false);
		}
	}
	runFrames(50);
	_vm->display()->palFadeOut(_currentRoom);
}

void Logic::moveWaitForActionStep60() {
	ActionScene *scene = _vm->actionScene();
	// A scene that is not stepped would never get there; two of the longest
	// tables are more than any scene needs.
	const int maxFrames = 2 * ActionScene::tableLength(ActionScene::pcFightTable(2));
	for (int i = 0; i < maxFrames && scene->stepIndex() != 60; ++i)
		_vm->runFrame(false);
	if (scene->stepIndex() != 60)
		warning("Logic: the action scene never reached step 60");
}

void Logic::moveShakeOnce() {
	_vm->display()->shake(false);
	_vm->runFrame(false);
	_vm->display()->shake(true);
	_vm->runFrame(false);
}

void Logic::moveCountPuzzleAttempt() {
	++_puzzleAttemptCount;
	if (_puzzleAttemptCount >= 4) {
		joeSays(226, true);
		_puzzleAttemptCount = 0;
	}
}

void Logic::moveBob5RisesAmiga() {
	Bob *bob = _vm->graphics()->bob(5);
	bob->setPosition(161, 300);
	bob->scale = 100;
	bob->animating = false;
	while (bob->y > 119) {
		_vm->runFrame(false);
		bob->y -= 4;
	}
}

void Logic::moveBob5Rises() {
	Bob *bob = _vm->graphics()->bob(5);
	bob->setPosition(161, 200);
	bob->animating = false;
	for (uint16 scale = 5; scale <= 100; scale += 5) {
		bob->y -= 4;
		bob->scale = scale;
		_vm->runFrame(false);
	}
}

void Logic::movePanParallaxRight() {
	Graphics *graphics = _vm->graphics();
	graphics->cameraBob(-1);
	_vm->input()->fastMode(true);
	_vm->runFrame(false);

	moveBobX(20, 115);
	moveBobX(21, 160);
	moveBobX(22, 160);
	moveBobX(1, 320);
	moveBobX(23, 320);
	moveBobX(24, 320);
	moveBobX(25, 480);
	moveBobX(26, 480);

	for (int i = 1; i <= 20 && !cutawayQuitRequested(); ++i) {
		_vm->display()->horizontalScroll(8 * i);
		moveBobX(20, -16);
		moveBobX(21, -16);
		moveBobX(22, -16);
		moveBobX(1, -24);
		moveBobX(23, -24);
		moveBobX(24, -24);
		moveBobX(25, -32);
		moveBobX(26, -32);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::moveFlash() {
	_vm->display()->palCustomFlash();
}

void Logic::movePanRightWithBobs() {
	Display *display = _vm->display();
	_vm->graphics()->cameraBob(-1);
	_vm->input()->fastMode(true);
	_vm->runFrame(false);
	moveBobX(20, 560);
	moveBobX(21, 30);
	moveBobX(22, 540);
	while (display->horizontalScroll() < 290 && !cutawayQuitRequested()) {
		display->horizontalScroll(display->horizontalScroll() + 1);
		moveBobX(20, -2);
		moveBobX(21, -1);
		moveBobX(22, -3);
		moveBobX(23, -2);
		moveBobX(24, -2);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::movePanLeftWithBobs() {
	Display *display = _vm->display();
	Bob *bob21 = _vm->graphics()->bob(21);
	_vm->graphics()->cameraBob(-1);
	_vm->input()->fastMode(true);
	while ((display->horizontalScroll() > 0 || bob21->x < 136) && !cutawayQuitRequested()) {
		const int16 before = display->horizontalScroll();
		display->horizontalScroll(before - 5 < 0 ? 0 : before - 5);
		if (before < 277 && bob21->x <= 135)
			bob21->x += 2;
		moveBobX(22, 5);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::moveInterviewFlight() {
	Graphics *graphics = _vm->graphics();
	graphics->cameraBob(5);
	Bob *bob = graphics->bob(5);
	bob->setPosition(-30, 40);
	bob->move(700, 10, 3);
	int a = 450;
	while (bob->moving && !cutawayQuitRequested()) {
		bob->scale = (uint16)(25600 / a);
		_vm->runFrame(false);
		if (a > 256)
			--a;
	}

	bob->scale = 90;
	bob->xflip = true;
	static const struct {
		int16 x, y, speed;
	} kLegs[] = { { 560, 25, 4 }, { 545, 65, 2 }, { 540, 75, 2 } };
	for (uint i = 0; i < ARRAYSIZE(kLegs); ++i) {
		bob->move(kLegs[i].x, kLegs[i].y, kLegs[i].speed);
		framesWhileMoving(5);
	}
	graphics->cameraBob(0);
}

// Room 7

// The map scrolls with the mouse and the two markers follow it.
static Common::Point followPanoramaMouse(Input *input, Display *display, Bob *bob6, Bob *bob7) {
	const Common::Point mouse = input->getMousePos();
	display->horizontalScroll(mouse.x);
	bob6->x = bob7->x = mouse.x * 3 / 4 + 200;
	bob6->frameNum = mouse.x / 36 + 45;
	bob6->animating = bob7->animating = false;
	return mouse;
}

void Logic::runDestinationPanorama() {
	Graphics *graphics = _vm->graphics();
	Display *display = _vm->display();
	Input *input = _vm->input();
	graphics->cameraBob(-1);
	displayRoom(7, RDM_NOFADE_JOE, 100, 2, true);
	if (_currentRoom != 7)
		return;

	Bob *bob6 = graphics->bob(6);
	Bob *bob7 = graphics->bob(7);
	Common::Point mouse = followPanoramaMouse(input, display, bob6, bob7);
	_vm->runFrame(false);
	display->palFadeIn(7, bob6->active, bob6->x, bob6->y);

	_entryObj = 0;
	CommandText text;
	text.init(_vm, _vm->resource()->getLanguage() == Common::HB_ISR, 5);
	text.setVerbWord(VERB_WALK_TO);
	uint16 lastObj = 0;
	for (;;) {
		if (input->mouseButton() != 0) {
			if ((int16)_entryObj > 0)
				break;
			// A click beside every destination is dropped, so that it does
			// not choose the next one hovered.
			input->clearMouseButton();
		}
		_vm->runFrame(false);
		mouse = followPanoramaMouse(input, display, bob6, bob7);
		display->eraseTextRows(5, 5);
		const uint16 zone = _vm->grid()->objectAtCursor(mouse.x, mouse.y);
		if (zone != 0 && zone != lastObj) {
			_entryObj = 0;
			const uint16 obj = zone + _roomData[7];
			if (obj <= _numObjects && _objectData[obj].name > 0) {
				_entryObj = _objectData[obj].entryObj;
				text.showWithObject(INK_PINNACLE_ROOM, objectNameText(obj).c_str(), true);
			}
			lastObj = zone;
		}
	}
	input->clearMouseButton();
	if (_entryObj <= _numObjects)
		_newRoom = _objectData[_entryObj].room;
	else
		warning("Logic: destination %d is not an object", _entryObj);

	// The songs go with the destinations' object numbers; the zone number
	// alone never reaches them.
	static const uint16 kSongs[][2] = { { 42, 3 }, { 41, 16 }, { 47, 6 }, { 44, 7 }, { 43, 3 }, { 48, 3 } };
	const uint16 lastObjNum = lastObj ? lastObj + _roomData[7] : 0;
	for (uint i = 0; i < ARRAYSIZE(kSongs); ++i) {
		if (kSongs[i][0] == lastObjNum) {
			if (_vm->sound())
				_vm->sound()->playSong(kSongs[i][1]);
			break;
		}
	}

	bob6->active = false;
	bob7->active = false;
	display->eraseTextRows(5, 5);
	graphics->cameraBob(0);
	display->palFadeOut(7);
}

// Variants

void Logic::startOpeningRoom(uint16 room, const char *cutaway, int gameStateIndex) {
	displayRoom(room, RDM_FADE_JOE, 100, 2, true);
	runCutawayFile(cutaway);
	gameState(gameStateIndex, 1);
	drawInventorySlots();
}

void LogicGame::openJournal() {
	if (_vm->command())
		_vm->command()->clear(false);
	Journal journal(_vm, _vm->system());
	journal.open();
	_vm->walk()->haltJoe();
}

void LogicGame::playIntroduction() {
	displayRoom(95, RDM_FADE_NOJOE, 100, 2, true);
	runCutawayFile("COPY.CUT");
	runCutawayFile("CLOGO.CUT");
	Resource *res = _vm->resource();
	if (res->getPlatform() != Common::kPlatformAmiga) {
		if (Common::ConfigManager::instance().getBool("alt_intro") && res->isCD())
			runCutawayFile("CINTR.CUT");
		else
			runCutawayFile("CDINT.CUT");
	}
	runCutawayFile("CRED.CUT");
	_vm->display()->palSetPanel();
	_scene = 0;
	currentRoom(73);
	_entryObj = 584;
	startOpeningRoom(73, "C70D.CUT", 117);
}

bool LogicGame::roomEntryHook() {
	if (_currentRoom == 7) {
		runDestinationPanorama();
		return true;
	}
	if (_currentRoom == 95 && gameState(117) == 0) {
		playIntroduction();
		return true;
	}
	return false;
}

void LogicGame::fillSpecialMoves() {
	_specialMoves.clear();
	SpecialMoveTable::Move *s = _specialMoves.slot;
	const bool pc = _vm->resource()->getPlatform() == Common::kPlatformPC;
	s[2] = &LogicGame::moveDressJoeInDress;
	s[3] = &LogicGame::moveDressJoeInClothes;
	s[4] = &LogicGame::moveDressJoeInUnderwear;
	s[7] = &LogicGame::moveStartCarScene;
	s[8] = &LogicGame::moveStopCarScene;
	s[9] = &LogicGame::moveStartFightScene;
	s[10] = &LogicGame::moveWaitForFightEnd;
	s[11] = &LogicGame::moveRaiseBob5ThenSwapObjects;
	s[12] = &LogicGame::moveRaiseBob5ThenHideObjects;
	s[14] = &LogicGame::moveQuitAfterDelay;
	s[15] = &LogicGame::moveScrollRightToBob1;
	s[16] = &LogicGame::moveCameraOnJoe;
	s[19] = &LogicGame::moveSetGameState167;
	s[20] = &LogicGame::moveScrollRight;
	s[21] = &LogicGame::moveLightsOff;
	s[22] = &LogicGame::moveLightsOn;
	s[23] = &LogicGame::moveOpenArea7OfRoom103;
	s[24] = &LogicGame::moveScrollToJoe;
	s[25] = &LogicGame::moveSetGameState85;
	s[26] = &LogicGame::moveScrollLeftTo144;
	s[27] = &LogicGame::moveBobs5And6CloseInAmiga;
	s[28] = &LogicGame::moveBob5FliesIn;
	s[29] = &LogicGame::moveBob7Recedes;
	s[30] = &LogicGame::moveBob20GrowsThenFadeOut;
	s[31] = &LogicGame::moveWaitForActionStep60;
	s[33] = &LogicGame::moveCountPuzzleAttempt;
	s[34] = &LogicGame::moveBob5RisesAmiga;
	if (pc) {
		s[5] = &LogicGame::movePalClothesDress;
		s[6] = &LogicGame::movePalClothesNormal;
		s[13] = &LogicGame::moveShrinkBob6;
		s[17] = &LogicGame::movePanRightSlowly;
		s[18] = &LogicGame::movePanLeftToStart;
		s[27] = &LogicGame::moveBobs5And6CloseIn;
		s[32] = &LogicGame::moveShakeOnce;
		s[34] = &LogicGame::moveBob5Rises;
		s[36] = &LogicGame::movePanParallaxRight;
		s[37] = &LogicGame::moveFlash;
		s[38] = &LogicGame::movePanRightWithBobs;
		s[39] = &LogicGame::movePanLeftWithBobs;
	}
}

void LogicDemo::openJournal() {
	personSays("This is a demo, so I can't load or save games*14", 0, "");
}

bool LogicDemo::roomEntryHook() {
	if (_currentRoom != 95 || gameState(117) != 0)
		return false;
	currentRoom(79);
	displayRoom(79, RDM_FADE_NOJOE, 100, 2, true);
	runCutawayFile("CLOGO.CUT");
	_scene = 0;
	currentRoom(73);
	_entryObj = 584;
	startOpeningRoom(73, "C70D.CUT", 117);
	return true;
}

void LogicDemo::fillSpecialMoves() {
	_specialMoves.clear();
	SpecialMoveTable::Move *s = _specialMoves.slot;
	s[4] = &LogicDemo::moveDressJoeInUnderwear;
	if (_vm->resource()->getPlatform() == Common::kPlatformPC)
		s[5] = &LogicDemo::movePalClothesDress;
	s[14] = &LogicDemo::moveQuitNow;
}

void LogicInterview::openJournal() {
}

bool LogicInterview::roomEntryHook() {
	if (_currentRoom != 2 || gameState(2) != 0)
		return false;
	currentRoom(6);
	displayRoom(6, RDM_FADE_NOJOE, 100, 2, true);
	runCutawayFile("START.CUT");
	gameState(2, 1);
	drawInventorySlots();
	return true;
}

void LogicInterview::fillSpecialMoves() {
	_specialMoves.clear();
	_specialMoves.slot[1] = &LogicInterview::moveInterviewFlight;
	_specialMoves.slot[2] = &LogicInterview::moveQuitNow;
}

} // End of namespace Queen
