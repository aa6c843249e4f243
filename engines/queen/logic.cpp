/*
 * Keeps the game's tables and turns them into what happens on screen: entering a room, placing and
 * dressing Joe, finding the bobs and frames of objects, and starting talks and cutaways.
 * displayRoom carries out a room change: leaveRoom tidies up the old room, buildRoom loads the new
 * one, setupJoeInRoom places Joe, and he may then walk in from an exit. The tables count from 1,
 * and a room's objects are a run of records bounded by two neighbouring entries of _roomData.
 * Joe's frames share fixed slots, with 31 for the pose in use and 35 to 37 for standing, so an
 * outfit's banks must be loaded before joeFace or a grab pose needs them. The game variants at the
 * end differ in how they open the journal and in what roomEntryHook plays in place of the normal
 * room display.
 */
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

// The text getters return references, so the empty result has to be an object that outlives the
// call.
const Common::String kNoText;

// Joe's walking frames: frames 11 to 30 of a walk bank, kept in the frame
// slots of the same number, which the walk plays. Slots 1 to 10 hold the
// panel's and the inventory's frames, so the walk cannot use them.
const uint32 kJoeFirstWalkFrame = 11;
// The last slot stays below 31, which joeFace and the grab poses overwrite, so a new pose leaves
// the walking frames intact.
const uint32 kJoeLastWalkFrame = 30;

} // End of anonymous namespace

// Pointers and counts start at zero, so the destructor can delete a table that was never filled,
// and the getters' asserts catch one that is used too early.
Logic::Logic(QueenEngine *vm)
	: _currentRoom(0), _oldRoom(0), _newRoom(0), _numRooms(0), _roomData(0), _sfxName(0),
	  _itemData(0), _numItems(0), _graphicData(0), _numGraphics(0), _objectData(0), _numObjects(0),
	  _objectDescription(0), _numObjDesc(0), _actorData(0), _numActors(0), _walkOffData(0),
	  _numWalkOffs(0), _furnitureData(0), _numFurniture(0), _graphicAnim(0), _numGraphicAnim(0),
	  _entryObj(0), _numDescriptions(0), _numNames(0), _numAAnim(0), _numAName(0), _numAFile(0),
	  _puzzleAttemptCount(0), _scene(0), _tablesComplete(false), _credits(0), _journal(0), _vm(vm) {
	memset(_jasStringOffset, 0, sizeof(_jasStringOffset));
	memset(&_joe, 0, sizeof(_joe));
	// Scale is a percentage, so 100 is full size; the zero left by memset would not be a usable
	// size.
	_joe.scale = 100;
	memset(_gameState, 0, sizeof(_gameState));
	memset(_talkSelected, 0, sizeof(_talkSelected));
	memset(_inventoryItem, 0, sizeof(_inventoryItem));
	_journal = new Journal(vm, vm->system());
	readQueenJas();
}

Logic::~Logic() {
	delete _journal;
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

// Room 0 is refused here, while oldRoom and newRoom accept it as "no room".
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

// One entry past the last room may be read, because a room's objects end where the next room's
// begin. With 40 in entry 5 and 47 in entry 6, room 5 owns objects 41 to 47.
uint16 Logic::roomData(uint16 room) const {
	assert(_roomData && room <= _numRooms + 1);
	return _roomData[room];
}

// Without a sound table the answer is 0 for each room, so callers need no test of their own.
uint16 Logic::roomSound(uint16 room) const {
	assert(room <= _numRooms);
	return _sfxName ? _sfxName[room] : 0;
}

// Index 0 passes the assert on purpose: setupJoeInRoom falls back on record 0 when there is no
// valid entry object.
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

// Game states count from 0, unlike the tables above, so GAME_STATE_COUNT itself is already out of
// range.
void Logic::gameState(int index, int16 newValue) {
	assert(index >= 0 && index < GAME_STATE_COUNT);
	debug(8, "Logic::gameState() [%d] = %d", index, newValue);
	_gameState[index] = newValue;
}

TalkSelected *Logic::talkSelected(int index) {
	assert(index >= 0 && index < TALK_SELECTED_COUNT);
	return &_talkSelected[index];
}

// start is the list index of a section's first line and n counts from 1: a section starting at 100
// has its third line at 100 + 3 - 1 = 102. An index outside the list gives a warning and the empty
// text instead of stopping the game.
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

// Verb 0 stands for no verb and has no line in the file, so it is answered before textLine, which
// would otherwise return the line just ahead of the verb section.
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

// Each unpacking in this class goes through here, so a bank that failed to load costs a warning
// and the slot is left alone.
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
	// Nothing is displayed yet. The start room is only noted as the room to enter, with no room
	// behind it; restoreAfterLoad ends in the same state.
	_oldRoom = 0;
	_newRoom = _currentRoom;
}

// A hook that returns true has shown a room itself, so the normal display is skipped. The cursor
// is turned on either way, since a hook may have played scenes that hid it.
void Logic::enterNewRoom() {
	if (!roomEntryHook())
		displayRoom(_currentRoom, RDM_FADE_JOE, 100, 1, false);
	_vm->display()->showMouseCursor(true);
}

void Logic::fadeRoomIn() {
	const Bob *joe = _vm->graphics()->bob(0);
	_vm->display()->palFadeIn(_currentRoom, joe->active, joe->x, joe->y);
}

// The mode decides how Joe takes part: RDM_FADE_NOJOE leaves him out and returns early,
// RDM_FADE_JOE_XY takes his position from _joe.x and _joe.y even if they are 0, and RDM_NOFADE_JOE
// skips the fade in.
void Logic::displayRoom(uint16 room, int mode, uint16 scale, int comPanel, bool inCutaway) {
	debug(6, "Logic::displayRoom(%d, %d, %d, %d, %d)", room, mode, scale, comPanel, inCutaway);
	// This has to come before _currentRoom changes, because leaveRoom fades out and resets the
	// room that _currentRoom still names.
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
	// setupJoeInRoom leaves a position here only when he came in by an object with an exit point.
	// He already stands at that point and now walks to the object's own position. The fields are
	// cleared first, so the target is not taken for a start position later.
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
	_vm->graphics()->forgetFurniture();
	_vm->graphics()->eraseAllPersonAnims();

	// Before the first room has been shown there may be no valid room, and then there are no
	// objects to reset.
	if (_currentRoom < 1 || _currentRoom > _numRooms)
		return;
	// An image from -10 down to -3999 is a hidden object that still carries its graphic: -25 means
	// graphic 15. On leaving, it shrinks to -2 if that graphic is animated or -1 if not, which is
	// enough for bobForObject to keep counting it. Objects with name 0 lose their image
	// altogether.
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
		// Furniture beyond the limit is dropped with a warning, because the list has a fixed size;
		// the room is still shown.
		if (count == MAX_ROOM_FURNITURE) {
			warning("Logic::buildRoom() - room %d has more than %d furniture", _currentRoom, MAX_ROOM_FURNITURE);
			break;
		}
		furniture[count++] = _furnitureData[i].graphic;
	}
	_vm->graphics()->prepareRoom(roomName, _currentRoom, furniture, count);
	_vm->display()->requestFullRefresh();
}

// oldx and oldy are where Joe appears; _joe.x and _joe.y are left holding a walk target for
// displayRoom, or 0 for none. A position already in _joe wins over the entry object, and using it
// up clears it.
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

	// Only 1 to 99 forces a size. With 0, or with the usual 100, the size follows the walk area
	// under Joe's feet, and is 100 where there is no area.
	if (scale > 0 && scale < 100) {
		_joe.scale = scale;
	} else {
		const uint16 a = _vm->grid()->areaAt(GS_ROOM, oldx, oldy);
		const Area *area = a ? _vm->grid()->area(_currentRoom, a) : 0;
		_joe.scale = area ? area->scaleForY(oldy) : 100;
	}

	// cutFacing is a one-time order, usually overriding the direction taken from the entry object,
	// and is cleared once used.
	if (_joe.cutFacing != 0) {
		_joe.facing = _joe.cutFacing;
		_joe.cutFacing = 0;
	} else {
		const uint16 state = (_entryObj >= 1 && _entryObj <= _numObjects) ? _objectData[_entryObj].state : 0;
		// The facing bits of the entry object's state pick the entry, so they must stay within 0
		// to 4. With no entry object the state is 0.
		static const uint16 kReversed[5] = { 0, DIR_RIGHT, DIR_LEFT, DIR_BACK, DIR_FRONT };
		_joe.facing = kReversed[StateWord::facing(state)];
	}
	// With both directions equal, the joeFace call below plays no turning frame when the room
	// appears.
	_joe.prevFacing = _joe.facing;
	Bob *joe = _vm->graphics()->bob(0);
	joe->scale = _joe.scale;

	// This room has its own Joe: the camera stops following him, the view is scrolled to 320, and
	// JOE_E.ACT takes over bank 7 from the outfit's standing frames. Because cutFacing stays set,
	// it also decides his direction the next time a room is set up, unless it is changed before
	// then.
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

// Turns Joe to _joe.facing and returns the number of the bank frame put in slot 31. A half turn
// first shows a frame in between: front to back passes through the side view in slot 35, left to
// right through the front view in slot 36. This runs one or two game frames, except in room 108,
// where none are run.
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
		// There is a single side view, facing right; left is the same frame mirrored.
		joe->xflip = (_joe.facing == DIR_LEFT);
		_vm->runFrame(false);
		_joe.prevFacing = _joe.facing;
	}
	// Slot 31 is the working copy that poses may overwrite, while 35 to 37 keep the standing
	// views. Calling joeFace again therefore brings Joe back from a pose.
	joe->frameNum = 31;
	unpackFrame(frame, 31, 7);
	return frame;
}

void Logic::prepareJoe() {
	loadJoeOutfitBanks("JOE_A.BBK", "JOE_B.BBK");
	_joe.facing = _joe.prevFacing = DIR_FRONT;
}

// Bank 13 can be closed at once, since its walking frames are now in their slots. Bank 7 stays
// open because joeFace and playJoeGrabPose keep unpacking from it. Standing frames 1, 3 and 5 are
// the side, front and back views.
void Logic::loadJoeOutfitBanks(const char *walkBank, const char *standBank) {
	BankManager *bm = _vm->bankMan();
	bm->load(walkBank, 13);
	for (uint32 frame = kJoeFirstWalkFrame; frame <= kJoeLastWalkFrame; ++frame)
		unpackFrame(frame, frame, 13);
	bm->close(13);
	bm->load(standBank, 7);
	unpackFrame(1, 35, 7);
	unpackFrame(3, 36, 7);
	unpackFrame(5, 37, 7);
}

// Without the cutaway only the look and the state change, and no clothes are added to the
// inventory, though the dress is removed in both cases. The dressing mode is 0 for clothes, 1 for
// underwear and 2 for the dress; restoreAfterLoad picks the outfit from it.
void Logic::dressJoeInClothes(bool showCutaway) {
	if (showCutaway) {
		_joe.facing = DIR_FRONT;
		joeFace();
		runCutawayFile("CDCLO.CUT");
		addItemToInventory(ITEM_CLOTHES, true);
	}
	_vm->display()->palClothesNormal();
	loadJoeOutfitBanks("JOE_A.BBK", "JOE_B.BBK");
	removeItemFromInventory(ITEM_DRESS, true);
	gameState(VAR_JOE_DRESSING_MODE, 0);
}

void Logic::dressJoeInDress(bool showCutaway) {
	if (showCutaway) {
		_joe.facing = DIR_FRONT;
		joeFace();
		// The mode still describes what Joe wore until now, since it is set to 2 only at the end.
		// The dress item is added only when he comes from his normal clothes.
		if (gameState(VAR_JOE_DRESSING_MODE) != 0) {
			runCutawayFile("CUDRS.CUT");
		} else {
			runCutawayFile("CDRES.CUT");
			addItemToInventory(ITEM_DRESS, true);
		}
	}
	_vm->display()->palClothesDress();
	loadJoeOutfitBanks("JOED_A.BBK", "JOED_B.BBK");
	removeItemFromInventory(ITEM_CLOTHES, true);
	gameState(VAR_JOE_DRESSING_MODE, 2);
}

void Logic::dressJoeInUnderwear() {
	_vm->display()->palClothesNormal();
	loadJoeOutfitBanks("JOEU_A.BBK", "JOEU_B.BBK");
	gameState(VAR_JOE_DRESSING_MODE, 1);
}

// Pose 1 is held for three more game frames after the one that shows it, pose 2 plays a fixed run
// of three steps, and pose 3 shows one frame chosen by direction. Other numbers do nothing. The
// last frame stays in slot 31 until it is replaced, for instance by joeFace.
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

// The input part must know when speech is running, so its flag is updated together with the walk
// state. The test allows a call before that part exists.
void Logic::joeWalk(int walking) {
	_joe.walk = walking;
	if (_vm->input())
		_vm->input()->dialogueRunning(walking == WALK_SPEAK);
}

void Logic::setJoeWalkMode(int mode) {
	_joe.walk = mode;
	_vm->input()->dialogueRunning(mode == WALK_SPEAK);
}

// Scenes can nest, so a counter is kept: with two starts and two stops, the panel turns grey at
// the first start and comes back at the second stop. Each start needs its own stop.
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

// Rebuilds what a saved game does not hold as pictures: music, outfit banks, palette and Joe's
// frame. The banks come first, because slot 31 is filled from bank 7 further down.
void Logic::restoreAfterLoad() {
	if (_vm->sound())
		_vm->sound()->playSong(_vm->sound()->lastOverride());
	switch (gameState(VAR_JOE_DRESSING_MODE)) {
	case 0:
		_vm->display()->palClothesNormal();
		loadJoeOutfitBanks("JOE_A.BBK", "JOE_B.BBK");
		break;
	case 1:
		_vm->display()->palClothesNormal();
		loadJoeOutfitBanks("JOEU_A.BBK", "JOEU_B.BBK");
		break;
	case 2:
		_vm->display()->palClothesDress();
		loadJoeOutfitBanks("JOED_A.BBK", "JOED_B.BBK");
		break;
	default:
		break;
	}
	Bob *joe = _vm->graphics()->bob(0);
	joe->xflip = (_joe.facing == DIR_LEFT);
	// cutFacing carries the saved direction into the coming room setup, where the entry object
	// would otherwise decide it. prevFacing is made equal, so no turn is shown.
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
	// The room is entered afresh. With entry object 0 there is no exit point, so Joe does not walk
	// in from one.
	_oldRoom = 0;
	_newRoom = _currentRoom;
	_entryObj = 0;
	// A game saved during the car chase or the fight plays the scene again
	// from its first step, with the scene's bobs set up afresh.
	ActionScene *scene = _vm->actionScene();
	if (scene && scene->flag() != ActionScene::FLAG_STOPPED)
		scene->prepare();
	drawInventorySlots();
}

// Objects and persons

const GraphicData *Logic::graphicForImage(int16 image) {
	// Numbers above 5000 name the same graphics with 5000 added, so 5012 is graphic 12. A number
	// outside the table gives 0, which callers must check for.
	const int index = image > 5000 ? image - 5000 : image;
	if (index > _numGraphics) {
		warning("Assertion failed img <= _numGraphics (%s, %d): graphic %d is not in the tables", __FILE__, __LINE__, index);
		return 0;
	}
	if (index < 1) {
		warning("Logic: graphic %d is not in the tables", index);
		return 0;
	}
	return &_graphicData[index];
}

// First and last frame both count: 3 to 8 is 6 frames, and a last frame of -8 gives the same.
// Callers first make sure that lastFrame is not 0, as a graphic without animation has no such
// range.
uint16 Logic::graphicFrameCount(const GraphicData *pgd) const {
	return (uint16)(abs(pgd->lastFrame) - pgd->firstFrame + 1);
}

// Counts the persons, images -3 and -4, from the start of the room up to obj, so the third person
// gets 3. It does not test obj itself; callers check its image beforehand.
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
	// The first matching record wins. Object 0 is turned away above, so that it cannot match a
	// record whose entryObj is 0.
	for (uint16 i = 1; i <= _numWalkOffs; ++i)
		if (_walkOffData[i].entryObj == (int16)obj)
			return &_walkOffData[i];
	return 0;
}

// Persons use their number in the room as their bob; other objects are numbered by their rank
// among the room's animated or still objects. A result of 0 means no bob and must be tested for,
// because bob 0 is Joe.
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

	// Hidden objects are counted too, so hiding one does not move the others to different bobs.
	// Animated ones follow the animated furniture: with 2 such pieces, the third animated object
	// gets 4 + 2 + 3 = 9. Still ones start after 19: with 1 piece, the second gets 22.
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
		// Persons have slots 32 to 34 only, since 35 to 37 hold Joe's standing frames; a fourth
		// person gets 0.
		return n <= 3 ? 31 + n : 0;
	}
	const uint16 room = pod->room;
	if (room == 0 || room > _numRooms) {
		warning("Logic::frameForObject() - object %d has no room", obj);
		return 0;
	}
	// Adds up the frames of the objects ahead of this one, while a visible object counts itself as
	// 1, which gives its first frame. After a still object and one with frames 3 to 8, the sum is
	// 1 + 6 + 1 = 8.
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

// The reverse of personNumberInRoom for the current room: takes a number counted from 1 and
// returns the object, or 0 if the room has fewer persons.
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
	// Noted now because the dummy's record may be overwritten by the exchange below.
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
	// The real object takes over the dummy's record, but the dummy gets the old one back only if
	// it had more frames. A dummy with frames 3 to 8 against a still real object is 6 against 1,
	// so they swap; with equal counts the dummy keeps its own record.
	if (dummyFrames > realFrames)
		*pDummy = oldReal;

	// A negative name marks a hidden object. The real one comes out visible whatever it copied,
	// and a dummy that was hidden stays hidden.
	pReal->name = abs(pReal->name);
	if (dummyHidden)
		pDummy->name = -abs(pDummy->name);

	// The exit point moves with the record, so Joe can still enter by the real object. Only the
	// first match is moved.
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
	// noun counts from 1 within the current room, so with 40 in the room's entry, noun 3 is object
	// 43.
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
		// One person can have several actor records in a room. A record applies only while its
		// game state holds the value it asks for, which lets a person change as the story moves
		// on.
		if (pad->gsSlot < 0 || pad->gsSlot >= GAME_STATE_COUNT || _gameState[pad->gsSlot] != pad->gsValue)
			continue;
		if (pad->bobNum == (int16)bobNum)
			return pad;
		if (name && pad->name >= 1 && pad->name <= _numAName && actorNameText(pad->name) == name)
			return pad;
	}
	return 0;
}

// Fills out only when an actor is found; on false it is left as it was. The name and anim pointers
// point into the loaded text lines, so they must not outlive those.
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
	// This matches frameForObject, where person n uses slot 31 + n.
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
		// Descriptions are voiced 40 numbers further on than responses: description 5 uses
		// JOE0045, response 5 uses JOE0005.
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
	// Cleared before the early returns, so a caller that finds a name in next knows a talk really
	// took place.
	next[0] = '\0';
	const int objNum = roomData(_currentRoom) + personInRoom;
	ObjectData *od = (objNum > 0 && objNum <= _numObjects) ? objectData(objNum) : 0;
	if (!od) {
		warning("Logic::talkToPerson() - there is no object %d", objNum);
		return;
	}
	// Hidden objects and those leading to another room are passed over in silence.
	if (od->name <= 0 || od->entryObj > 0)
		return;
	if (StateWord::isMute(od->state)) {
		// The random number runs from 0 to 2 inclusive, so Joe gives one of responses 24 to 26.
		joeSays(24 + _vm->randomizer().getRandomNumber(2));
		return;
	}
	_vm->display()->fullscreen(true);
	_vm->display()->requestFullRefresh();
	Talk::talk(filename, personInRoom, next, _vm);
	// When the talk names a file to play next, the screen stays full, so the panel does not flash
	// up between the two.
	if (next[0] == '\0') {
		_vm->display()->fullscreen(false);
		_vm->display()->requestFullRefresh();
	}
}

void Logic::runCutawayFile(const char *filename, char *nextFilename) {
	char scratch[20];
	// A caller that passes no buffer does not want to know what follows, so the name goes to a
	// local one and is dropped.
	if (!nextFilename) {
		scratch[0] = '\0';
		nextFilename = scratch;
	}
	_vm->display()->eraseTextRows(151, 151);
	Cutaway::run(filename, nextFilename, _vm);
}

// Numbers past the table and empty slots are ignored, so scripts may name a move that this variant
// does not have.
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
	// The room change under way is cancelled before anything plays, so a new one set by a cutaway
	// is not wiped out.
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
				// The whole chain is played before the state becomes 1. The call at the end of
				// this method then finds no cutaway name left and does nothing.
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
		// Three steps on state 93: the first visit leaves Joe in his underwear, the second plays
		// C73B, and later ones repeat C73C.
		if (gameState(93) == 0) {
			runCutawayFile("C73A.CUT", nextCut);
			dressJoeInUnderwear();
			// The outfit change replaced bank 7, but slot 31 still holds the old look until
			// joeFace unpacks it again.
			joeFace();
			gameState(93, 1);
		} else if (gameState(93) == 1) {
			runCutawayFile("C73B.CUT", nextCut);
			gameState(93, 2);
		} else if (gameState(93) == 2) {
			runCutawayFile("C73C.CUT", nextCut);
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

// Plays cutaways for as long as each names another. nextCut must have room for 20 characters, and
// a name with another ending is left in it.
void Logic::playChainedCutaways(char *nextCut) {
	// A cutaway that names itself, or a ring of them, must not play forever.
	for (int played = 0; played < MAX_CHAINED_CUTAWAYS; ++played) {
		nextCut[19] = '\0';
		const size_t len = strlen(nextCut);
		// A name needs at least one character before the ending, which is compared without regard
		// to case.
		if (len <= 4 || !Common::String(nextCut + len - 4).equalsIgnoreCase(".CUT"))
			return;
		char current[20];
		// The cutaway writes its successor into nextCut, so the current name needs a copy of its
		// own. Emptying the buffer makes a cutaway without a successor end the chain.
		memcpy(current, nextCut, sizeof(current));
		nextCut[0] = '\0';
		runCutawayFile(current, nextCut);
	}
	warning("Logic: more than %d cutaways follow each other; the rest is left out", MAX_CHAINED_CUTAWAYS);
	nextCut[0] = '\0';
}

void Logic::runCredits(const char *filename) {
	// There is one credits object at most, so starting new credits removes the old ones and their
	// text.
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
	// Credits that have finished may still exist, so the pointer alone does not tell.
	return _credits && _credits->running();
}

void Logic::frameHook() {
	if (creditsRunning())
		_credits->update();
	// Bit 0 of the debugger's flags turns on the zone outlines.
	if (_vm->debugger() && (_vm->debugger()->flags() & 1))
		_vm->grid()->outlineZones();
}

// Variants

void Logic::startOpeningRoom(uint16 room, const char *cutaway, int gameStateIndex) {
	displayRoom(room, RDM_FADE_JOE, 100, 2, true);
	runCutawayFile(cutaway);
	// With this state set, the entry hooks of the full game and the demo do not play the opening
	// again.
	gameState(gameStateIndex, 1);
	drawInventorySlots();
}

void LogicGame::openJournal() {
	if (_vm->command())
		_vm->command()->clear(false);
	_journal->open();
	_vm->walk()->haltJoe();
}

void LogicGame::playIntroduction() {
	displayRoom(95, RDM_FADE_NOJOE, 100, 2, true);
	runCutawayFile("COPY.CUT");
	runCutawayFile("CLOGO.CUT");
	Resource *res = _vm->resource();
	if (res->getPlatform() != Common::kPlatformAmiga) {
		// The other opening needs both the setting and the CD version; otherwise CDINT.CUT is
		// played. Amiga versions skip both.
		if (Common::ConfigManager::instance().getBool("alt_intro") && res->isCD())
			runCutawayFile("CINTR.CUT");
		else
			runCutawayFile("CDINT.CUT");
	}
	runCutawayFile("CRED.CUT");
	_vm->display()->palSetPanel();
	// Clears any scene count left from the opening, so the next sceneStart is again the outermost
	// one.
	_scene = 0;
	currentRoom(73);
	// Joe is placed in room 73 from object 584, which setupJoeInRoom also uses for his direction
	// unless cutFacing is set.
	_entryObj = 584;
	startOpeningRoom(73, "C70D.CUT", 117);
}

// True tells enterNewRoom that the room has been dealt with. Room 7 shows the panorama on each
// entry, while room 95 plays the opening only while state 117 is 0.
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

void LogicDemo::openJournal() {
	personSays("This is a demo, so I can't load or save games*14", 0, "");
}

bool LogicDemo::roomEntryHook() {
	if (_currentRoom != 95 || gameState(117) != 0)
		return false;
	// The demo's opening shows just the logo in room 79, then joins the full game's start in room
	// 73.
	currentRoom(79);
	displayRoom(79, RDM_FADE_NOJOE, 100, 2, true);
	runCutawayFile("CLOGO.CUT");
	_scene = 0;
	currentRoom(73);
	_entryObj = 584;
	startOpeningRoom(73, "C70D.CUT", 117);
	return true;
}

// The interview has no journal, so a request to open it does nothing.
void LogicInterview::openJournal() {
}

bool LogicInterview::roomEntryHook() {
	if (_currentRoom != 2 || gameState(2) != 0)
		return false;
	currentRoom(6);
	displayRoom(6, RDM_FADE_NOJOE, 100, 2, true);
	runCutawayFile("START.CUT");
	// State 2 plays the part that state 117 has in the other variants: once set, room 2 is
	// displayed normally.
	gameState(2, 1);
	drawInventorySlots();
	return true;
}

} // End of namespace Queen
