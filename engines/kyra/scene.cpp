// Walking in a room: the path planner on the walk mask.

#include "engines/kyra/kyra.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/sprites.h"
#include "engines/kyra/staticres.h"
#include "engines/kyra/wsamovie.h"

#include <stdio.h>

#include <string.h>

namespace Kyra {

namespace {

// One path step per path direction: 0 right, 1 up-right, 2 up, 3 up-left,
// 4 left, 5 down-left, 6 down, 7 down-right.
const int kPathStepX[8] = { 4, 4, 0, -4, -4, -4, 0, 4 };
// With steps of 4 across and 2 up or down a path stays on a grid, and the planner recognises its
// target by plain equality. That is why positions are rounded with & ~3 and & ~1 first.
const int kPathStepY[8] = { 0, -2, -2, -2, 0, 2, 2, 2 };

// By the four bits of getFacingFromPointToPoint.
const int kFacingTable[16] = { 1, 0, 1, 2, 3, 4, 3, 2, 7, 0, 7, 6, 5, 4, 5, 6 };

// The wall follower's two turning senses, by path direction.
const int kTurn[2][8] = { { 7, 0, 1, 2, 3, 4, 5, 6 }, { 1, 2, 3, 4, 5, 6, 7, 0 } };
// Where the search for a free step starts after a step in direction d; the first direction tried
// is one turn further on. In sense 1 a step right, 0, gives 6, so 7, 0, 1 and so on are tried,
// back towards the wall first.
const int kNextFacing[2][8] = { { 2, 4, 4, 6, 6, 0, 0, 2 }, { 6, 6, 0, 0, 2, 2, 4, 4 } };
// A diagonal step that would pass a target one straight step reaches.
const int kOvershootX[2][8] = { { -1, 0, -1, 4, -1, 0, -1, -4 }, { -1, -4, -1, 0, -1, 4, -1, 0 } };
// Added to the position after a diagonal step, these give the point a straight step would have
// reached. In sense 1 direction 1 moves by 4, -2; adding -4, 0 leaves 0, -2, which is the step up
// that kStraight names. The straight directions hold -1 and are not looked up.
const int kOvershootY[2][8] = { { -1, 2, -1, 0, -1, -2, -1, 0 }, { -1, 0, -1, 2, -1, 0, -1, -2 } };
const int kStraight[2][8] = { { -1, 0, -1, 2, -1, 4, -1, 6 }, { -1, 2, -1, 4, -1, 6, -1, 0 } };

const int kOpposite[8] = { 4, 5, 6, 7, 0, 1, 2, 3 };
// Row: the earlier step, column: the later; -1: they do not merge.
const int kMerge[8][8] = {
	{ -1, -1, 1, 2, -1, 6, 7, -1 },
	{ -1, -1, -1, -1, 2, -1, 0, -1 },
	{ 1, -1, -1, -1, 3, 4, -1, 0 },
	{ 2, -1, -1, -1, -1, -1, 4, -1 },
	{ -1, 2, 3, -1, -1, -1, 5, 6 },
	{ 6, -1, 4, -1, -1, -1, -1, -1 },
	{ 7, 0, -1, 4, 5, -1, -1, -1 },
	{ -1, -1, 0, -1, 6, -1, -1, -1 }
};

enum {
	kFlagWalkAnywhere = 0xEF,
	kFlagExitRectangleUsed = 0xEE,
	kRoomWalkAnywhere = 5,
	kLowestWalkableY = 137,
	// Steps through one obstacle before the planner gives up.
	kMaxObstacleSteps = 1000
};

bool isStep(int32 entry) {
	return entry >= 0 && entry < 8;
}

// The nearest surviving entry before or after index, -1 or the end's
// index when there is none.
int previousSurviving(const int32 *table, int index) {
	for (--index; index >= 0; --index)
		if (table[index] != kMoveSkipped)
			return index;
	return -1;
}

// The entry it stops at may itself be removed when it is the last of the table, so the caller
// tests it with isStep.
int nextSurviving(const int32 *table, int index, int size) {
	for (++index; index < size - 1 && table[index] == kMoveSkipped; ++index)
		;
	return index;
}

// Path direction to compass facing and back.
const int kOppositeFacing[8] = { 2, 1, 0, 7, 6, 5, 4, 3 };

// Where characters stand when they are not placed by the scripts.
const uint16 kInitXPos[kCharacterCount] = { 0x3200, 36, 0x2230, 0x2F00, 32, 43, 202, 240, 130, 162, 66 };
const uint8 kDefaultCharY[kCharacterCount] = { 0, 162, 0, 66, 0, 103, 103, 96, 90, 113, 118 };
// Rooms of characters 1 to 4: the first choice, else the second.
const uint16 kDefaultScenes[4][2] = { { 0xFFFF, 4 }, { 0xFFFF, 34 }, { 0xFFFF, 29 }, { 0xFFFF, 0 } };

// The entrance of a room by the facing the player comes in with.
enum EntryExit { kEntryNorth = 0, kEntryEast = 1, kEntrySouth = 2, kEntryWest = 3 };

enum {
	kFlagDarkColours = 0xA0,
	kFirstRoomColour = 228,
	kRoomColourCount = 20
};

// The Amiga release shows a room on a palette of its own: slot 2 is made
// black before the room is copied on, then slot 0, with room-dependent
// colours put in, is shown.
enum {
	kAmigaBlackoutSlot = 2,
	// Set: slot 2 keeps its colours (the room comes in on them).
	kFlagAmigaKeepBlackoutColours = 0xF0,
	kRoomAmigaBlackoutOptional = 117,
	// Set: room 117 comes in on the palette already shown.
	kFlagAmigaNoBlackoutInRoom117 = 0xB3,
	// In room 45 two colour bytes of slot 4 replace slot 0's.
	kRoomAmigaHeldColour = 45,
	kAmigaHeldColourSlot = 4,
	kAmigaHeldColourByte = 36,
	kAmigaHeldColourBytes = 2,
	// Rooms whose first colours a poisoned player sees from the palette
	// block: 64 bytes from 960 bytes past slot 0's start (inside the
	// 1248-byte block of the Amiga palettes) over the start of slot 0.
	kFirstAmigaPoisonRoom = 229,
	kLastAmigaPoisonRoom = 245,
	kAmigaPoisonColoursOffset = 960,
	kAmigaPoisonColoursBytes = 64
};

// One step of a character by compass facing: 0 up, then clockwise.
const int kCharacterStepX[8] = { 0, 4, 4, 4, 0, -4, -4, -4 };
// Not the numbering of the path directions: here 0 is up and 2 right, there 0 is right and 2 up.
// getOppositeFacingDirection converts between them.
const int kCharacterStepY[8] = { -2, -2, 0, 2, 2, 2, 0, -2 };

// The walk cycles in the shape table of the characters that have them:
// the side cycle [first, end), the down and up cycles [first, last].
struct WalkCycle {
	int sideFirst, sideEnd;
	int downFirst, downLast;
	int upFirst, upLast;
};
// Indexed by character, so the rows belong to characters 0, 1 and 2. The player's side frames are
// 8 to 14, down 29 to 34 and up 35 to 40.
const WalkCycle kWalkCycles[] = {
	{ 8, 15, 29, 34, 35, 40 },
	{ 42, 49, 65, 70, 71, 76 },
	{ 78, 85, 101, 106, 107, 112 }
};

// Rooms the player leaves by a fixed walk, whatever the walk-out flag
// says; -1 keeps that coordinate.
struct LeaveWalk {
	uint16 from, to;
	uint8 facing;
	int16 x, y;
};
const LeaveWalk kLeaveWalks[] = {
	{ 1, 0, 0, -1, 84 },
	{ 3, 2, 6, 155, -1 },
	{ 26, 27, 6, 155, -1 },
	{ 44, 45, 2, 192, -1 }
};

// The FM-Towns release keeps its effects in banks by part of the game:
// crossing between these rooms loads the other bank.
struct SoundBankChange {
	uint16 from, to;
	int bank;
};
const SoundBankChange kSoundBankChanges[] = {
	{ 7, 24, 2 }, { 25, 109, 3 }, { 120, 37, 4 }, { 52, 199, 5 }, { 37, 120, 3 }, { 109, 25, 2 }, { 24, 7, 1 }
};

// Rooms whose given entrance is a door: the player steps out of it with
// that facing to a fixed point.
struct FixedEntryWalk {
	uint16 room;
	uint8 facing;
	int16 toX, toY;
};
// Looked up only when an entry point was given, by an exit rectangle for example; entry through a
// screen edge ignores the table.
const FixedEntryWalk kFixedEntryWalks[] = {
	{ 1, 4, 192, 104 },
	{ 3, 2, 204, 94 },
	{ 26, 2, 192, 128 },
	{ 37, 2, 148, 114 },
	{ 44, 6, 156, 96 }
};

enum {
	// Where a walk off or onto the screen starts or ends.
	kWalkInFromSouthY = 142,
	kOffscreenWestX = -16,
	kOffscreenEastX = 336,
	kWalkOutSouthY = 143,
	kWalkOutNorthRise = 6,
	// The player's frame standing still, and in the fixed-frame form.
	kStandingFrame = 7,
	kFixedFormFrame = 88,
	kBrandonFixedFrame = 1 << 4
};

} // End of anonymous namespace

// The direction stays the same and only its numbering changes: path direction 0, right, becomes
// facing 2, and 2, up, becomes 0. The table is its own inverse, so the call works both ways. A
// removed step or another value outside 0 to 7 gives 0.
int KyraEngine::getOppositeFacingDirection(int dir) {
	debugChannel(9, kDebugMain, "KyraEngine::getOppositeFacingDirection(%d)", dir);
	return (dir >= 0 && dir < 8) ? kOppositeFacing[dir] : 0;
}

void KyraEngine::setDefaultCharPosition(int character) {
	debugChannel(9, kDebugMain, "KyraEngine::setDefaultCharPosition(%d)", character);
	KYRA_ASSERT(character >= 0 && character <= 10);
	Character &ch = _characterList[character];
	ch.x1 = ch.x2 = (int16)kInitXPos[character];
	ch.y1 = ch.y2 = kDefaultCharY[character];
}

void KyraEngine::placeCharactersInDefaultRooms() {
	debugChannel(9, kDebugMain, "KyraEngine::placeCharactersInDefaultRooms()");
	for (int c = 1; c <= 4; ++c) {
		// The first choice is 0xFFFF in all four rows, so with the player in a real room these
		// characters get no room. The second is taken only while the player's own sceneId is
		// 0xFFFF: character 1 then goes to room 4.
		const uint16 *choice = kDefaultScenes[c - 1];
		_characterList[c].sceneId = choice[0] == _characterList[0].sceneId ? choice[1] : choice[0];
	}
}

const char *KyraEngine::roomName(int sceneId) {
	debugChannel(9, kDebugMain, "KyraEngine::roomName(%d)", sceneId);
	KYRA_ASSERT(sceneId >= 0 && sceneId < _roomTableSize);
	const int nameIndex = _roomTable[sceneId].nameIndex;
	KYRA_ASSERT(nameIndex < _roomFilenameTableSize);
	return _roomFilenameTable[nameIndex];
}

// Must run while _currentRoom is still the old room, since that decides what is unloaded, and
// before files of the new room are read. 0xFFFF means there is nothing to unload.
void KyraEngine::setupSceneResource(int sceneId) {
	debugChannel(9, kDebugMain, "KyraEngine::setupSceneResource(%d)", sceneId);
	if (!_flags.speech)
		return;
	static const char *const kRoomArchives[] = { ".VRM", ".PAK", ".APK" };
	if (_currentRoom != 0xFFFF) {
		for (const char *ext : kRoomArchives)
			_res->unloadPakFile(Common::String(roomName(_currentRoom)) + ext);
	}
	for (const char *ext : kRoomArchives) {
		const Common::String name = Common::String(roomName(sceneId)) + ext;
		if (Common::File::exists(name.c_str()))
			_res->loadPakFile(name);
	}
}

void KyraEngine::loadRoomMask(int sceneId) {
	debugChannel(9, kDebugMain, "KyraEngine::loadRoomMask(%d)", sceneId);
	_screen->fillRect(0, 0, 319, 199, 0, 5);
	const Common::String name = Common::String(roomName(sceneId)) + ".MSC";
	_screen->loadBitmap(name.c_str(), 3, 5, 0);
}

// Leaves the old room, loads the new one, runs its script and shows it. unk1 asks for a walk out
// of the old room and unk2 for a walk into the new one. brandonAlive is 0 for a change by walking
// and 1 from applySaveGame. The steps that need the old room come before _currentRoom changes.
void KyraEngine::enterNewScene(int sceneId, int facing, int unk1, int unk2, int brandonAlive) {
	debugChannel(9, kDebugMain, "KyraEngine::enterNewScene(%d, %d, %d, %d, %d)", sceneId, facing, unk1, unk2, brandonAlive);
	_screen->hideMouse();
	_walkingForClick = false;
	_abortWalk = false;

	if (_flags.platform == Common::kPlatformFMTowns) {
		for (const SoundBankChange &change : kSoundBankChanges) {
			if (change.from == _currentRoom && change.to == sceneId) {
				_sfxBank = change.bank;
				_sound->loadSoundFile(_sfxBank);
			}
		}
	}

	walkOutOfRoom(sceneId, facing, unk1);

	for (Movie *movie : _movieObjects)
		if (movie)
			movie->close();

	if (!brandonAlive) {
		// Function 5 still belongs to the old room's script, which is unloaded further down.
		_scriptInterpreter->initState(&_scriptClick, &_scriptClickData);
		runScriptFunction(&_scriptClick, 5);
	}

	memset(_entranceMouseCursorTracks, 0xFF, sizeof(_entranceMouseCursorTracks));
	_characterList[0].sceneId = (uint16)sceneId;
	KYRA_ASSERT(sceneId < _roomTableSize);
	const char *name = roomName(sceneId);
	// The old value of _currentRoom tells this call which archives to drop, so it is overwritten
	// only afterwards.
	setupSceneResource(sceneId);
	_currentRoom = (uint16)sceneId;

	RoomEntry entries[4];
	_sprites->loadDat((Common::String(name) + ".DAT").c_str(), entries);
	for (int i = 0; i < 4; ++i) {
		_roomEntries[i].x = entries[i].x;
		_roomEntries[i].y = entries[i].y;
	}
	_sprites->setupSceneAnims();
	_scriptInterpreter->unload(&_scriptClickData);
	loadRoomMask(sceneId);

	const Room &room = _roomTable[sceneId];
	// In the order north, east, south, west, changeScene finds the exit for a facing at half the
	// facing's number.
	setCurrentExits(room.northExit, room.eastExit, room.southExit, room.westExit);
	// A missing exit closes its edge of the walk mask.
	_screen->setShapePages(5, 3);
	// With an upper limit of 40 and no northern exit the top 43 rows are closed, 0 to 42. That is
	// just the band changeScene counts as the northern edge.
	if (room.northExit == 0xFFFF)
		_screen->blockOutRegion(0, 0, 320, (_walkLimits & 0xFF) + 3);
	if (room.eastExit == 0xFFFF)
		_screen->blockOutRegion(312, 0, 8, 139);
	if (room.southExit == 0xFFFF)
		_screen->blockOutRegion(0, 135, 320, 8);
	if (room.westExit == 0xFFFF)
		_screen->blockOutRegion(0, 0, 8, 139);

	if (!brandonAlive)
		updatePlayerItemsForScene();
	// The new script must be loaded before initSceneData, which runs its function 3 and, through
	// showRoomScreen, its function 2.
	startSceneScript(brandonAlive);
	setupSceneItems();
	initSceneData(facing, unk2, brandonAlive);
	_screen->showMouse();
	if (!brandonAlive)
		seq_poisonDeathNow(0);
	updateMousePointer(true);
	_clickChangedScene = true;
}

// The walk takes place in the old room, so this comes before the change. A row of kLeaveWalks wins
// even when walkOut is 0. Otherwise the target follows from the facing; a diagonal facing doesn't
// move the player.
void KyraEngine::walkOutOfRoom(int sceneId, int facing, int walkOut) {
	debugChannel(9, kDebugMain, "KyraEngine::walkOutOfRoom(%d, %d, %d)", sceneId, facing, walkOut);
	const Character &player = _characterList[0];
	for (const LeaveWalk &walk : kLeaveWalks) {
		if (walk.from == _currentRoom && walk.to == sceneId) {
			moveCharacterToPos(0, walk.facing, walk.x < 0 ? player.x1 : walk.x, walk.y < 0 ? player.y1 : walk.y);
			return;
		}
	}
	if (!walkOut)
		return;
	int x = player.x1, y = player.y1;
	switch (facing) {
	case 0: y -= kWalkOutNorthRise; break;
	case 2: x = kOffscreenEastX; break;
	case 4: y = kWalkOutSouthY; break;
	case 6: x = kOffscreenWestX; break;
	default: break;
	}
	moveCharacterToPos(0, facing, x, y);
}

void KyraEngine::setSceneFile(int roomIndex, int nameIndex) {
	debugChannel(9, kDebugMain, "KyraEngine::setSceneFile(%d, %d)", roomIndex, nameIndex);
	KYRA_ASSERT(roomIndex >= 0 && roomIndex < _roomTableSize);
	_roomTable[roomIndex].nameIndex = (uint8)nameIndex;
}

void KyraEngine::transcendScenes(int roomIndex, int nameIndex) {
	debugChannel(9, kDebugMain, "KyraEngine::transcendScenes(%d, %d)", roomIndex, nameIndex);
	KYRA_ASSERT(roomIndex >= 0 && roomIndex < _roomTableSize);
	// Unloaded under the old name, since roomName gives the new one after the next line.
	if (_flags.speech)
		_res->unloadPakFile(Common::String(roomName(roomIndex)) + ".VRM");
	_roomTable[roomIndex].nameIndex = (uint8)nameIndex;
	// The room comes back under its new name in place, dissolved in.
	_sceneFadeColours = 0;
	_sceneDissolve = 1;
	_sceneDissolveArg = 1;
	// Giving the present position as the entry point keeps the player in place; otherwise
	// initSceneData would choose an entrance by the facing.
	_nextEntryX = _characterList[0].x1;
	_nextEntryY = _characterList[0].y1;
	enterNewScene(roomIndex, _characterList[0].facing, 0, 0, 0);
	_sceneDissolveArg = 0;
	_sceneFadeColours = 1;
	_sceneDissolve = 0;
}

void KyraEngine::startSceneScript(int brandonAlive) {
	debugChannel(9, kDebugMain, "KyraEngine::startSceneScript(%d)", brandonAlive);
	const char *name = roomName(_currentRoom);
	_screen->loadBitmap((Common::String(name) + ".CPS").c_str(), 3, 3,
	                    _flags.platform == Common::kPlatformAmiga ? _screen->getPalette(0) : 0);
	_sprites->loadSceneShapes();
	// Defaults that must be in place before function 0 of the script runs, or they would undo what
	// it sets. A scale of 256 gives the full width of 8 in lineIsPassable.
	_scaleMode = 1;
	_exitList = 0;
	for (int i = 0; i < kScaleTableSize; ++i)
		_scaleTable[i] = 256;
	clearNoDropRects();
	memset(&_scriptClick, 0, sizeof(_scriptClick));
	_scriptInterpreter->load((Common::String(name) + ".EMC").c_str(), &_scriptClickData, &_opcodes);
	_scriptInterpreter->initState(&_scriptClick, &_scriptClickData);
	_scriptClick.regs[0] = (int16)_currentRoom;
	_scriptClick.regs[7] = (int16)brandonAlive;
	runScriptFunction(&_scriptClick, 0);
}

void KyraEngine::initSceneData(int facing, int unk1, int brandonAlive) {
	debugChannel(9, kDebugMain, "KyraEngine::initSceneData(%d, %d, %d)", facing, unk1, brandonAlive);
	// The low byte is the upper limit and the high byte the lower one: 0x8828 means 40 and 136.
	const int top = _walkLimits & 0xFF, bottom = _walkLimits >> 8;
	Character &player = _characterList[0];
	int x = 0, y = 0;
	bool entryGiven = false;
	if (_nextEntryX >= 0 && _nextEntryY >= 0) {
		x = _nextEntryX;
		y = _nextEntryY;
		entryGiven = true;
	} else {
		int entry = -1;
		switch (facing) {
		case 0: case 1: case 7: entry = kEntrySouth; break;
		case 2: entry = kEntryWest; break;
		case 3: case 4: case 5: entry = kEntryNorth; break;
		case 6: entry = kEntryEast; break;
		case -1: x = y = -1; break;
		default: break;
		}
		if (entry >= 0) {
			x = _roomEntries[entry].x;
			y = _roomEntries[entry].y;
		}
		// Only the room's own entrances are pulled inside the limits, a given entry point is not.
		// With an upper limit of 40 a y of 41 becomes 44. Facing -1 arrives here with -1, -1 and
		// ends at x 16, 4 below the upper limit.
		if (y <= top + 2)
			y = top + 4;
		if (x > 307)
			x = 304;
		if (y >= bottom - 2)
			y = bottom - 4;
		if (x <= 12)
			x = 16;
	}
	_nextEntryX = _nextEntryY = -1;

	const FixedEntryWalk *fixed = 0;
	if (entryGiven)
		for (const FixedEntryWalk &row : kFixedEntryWalks)
			if (row.room == _currentRoom)
				fixed = &row;

	if (fixed) {
		// These rooms are entered through a door the player steps out of.
		player.facing = fixed->facing;
		// Rounded to the grid of the steps, so that a walk to a rounded target hits it exactly.
		player.x1 = player.x2 = (int16)(x & ~3);
		player.y1 = player.y2 = (int16)(y & ~1);
		initSceneObjectList(brandonAlive);
		if (!brandonAlive)
			moveCharacterToPos(0, fixed->facing, fixed->toX, fixed->toY);
	} else if (!unk1) {
		player.facing = (uint8)facing;
		player.x1 = player.x2 = (int16)(x & ~3);
		player.y1 = player.y2 = (int16)(y & ~1);
		initSceneObjectList(brandonAlive);
	} else {
		// The player starts outside the room and walks in to the entrance.
		int startX = x, startY = y;
		// Facing right, the player starts at x -16 and walks in to the entrance.
		// moveCharacterToPos doesn't ask the walk mask, so this stretch need not be walkable.
		switch (facing) {
		case 0: startY = kWalkInFromSouthY; break;
		case 2: startX = kOffscreenWestX; break;
		case 4: startY = top - 4; break;
		case 6: startX = kOffscreenEastX; break;
		default: break;
		}
		player.facing = (uint8)facing;
		player.x1 = player.x2 = (int16)startX;
		player.y1 = player.y2 = (int16)startY;
		initSceneObjectList(brandonAlive);
		if (!brandonAlive)
			moveCharacterToPos(0, facing, x, y);
	}

	_scriptInterpreter->initState(&_scriptClick, &_scriptClickData);
	_scriptClick.regs[6] = _mouseItem;
	_scriptClick.regs[7] = (int16)brandonAlive;
	runScriptFunction(&_scriptClick, 3);
}

// Sets up the objects of the new room, draws them and has the room shown. The player's position
// and facing must be set before, so initSceneData places the player first.
void KyraEngine::initSceneObjectList(int brandonAlive) {
	debugChannel(9, kDebugMain, "KyraEngine::initSceneObjectList(%d)", brandonAlive);
	ScreenAnimator &animator = *_animator;
	AnimObject *objects = animator.objects();
	for (int i = 0; i < kAnimActors + kAnimSprites + kAnimItems; ++i)
		objects[i].active = 0;

	animator.setupScenePlayerObject();

	// The first of these characters found in the player's room gets an object and ends the search;
	// those after it keep the inactive state set above.
	for (int c = 1; c <= 4; ++c) {
		AnimObject *obj = &animator.actors()[c];
		if (_characterList[c].sceneId != _characterList[0].sceneId) {
			obj->active = 0;
			obj->refreshFlag = obj->bkgdChangeFlag = 0;
			continue;
		}
		obj->active = 1;
		animator.animRefreshNPC(c);
		obj->x2 = obj->x1;
		obj->y2 = obj->y1;
		break;
	}

	// Every animation's object is made ready and queued, playing or not:
	// a script may start one later by switching its object on.
	for (int i = 0; i < kAnimSprites; ++i) {
		const Sprite &anim = _sprites->_anims[i];
		AnimObject *obj = &animator.sprites()[i];
		obj->active = anim.play;
		obj->refreshFlag = obj->bkgdChangeFlag = anim.play;
		obj->width = anim.width + 1;
		obj->height = anim.height;
		obj->extraWidth = anim.extraWidth;
		obj->extraHeight = anim.extraHeight;
		obj->sortY = (int16)anim.sortY;
		obj->x1 = obj->x2 = (int16)anim.x;
		obj->y1 = obj->y2 = (int16)anim.y;
		obj->background = anim.background;
		// One column more than the width, and for extraWidth an eighth of it plus one: width 4
		// with extraWidth 12 counts as 4 + 2 + 1 = 7 columns.
		obj->bkgdSize = (uint16)Screen::getRectSize(anim.width + (anim.extraWidth ? anim.extraWidth / 8 + 1 : 0) + 1,
		                                            anim.height + anim.extraHeight);
		obj->bkgdCapacity = obj->bkgdSize;
		obj->shape = anim.sprite < kSceneShapes ? _sprites->_sceneShapes[anim.sprite] : 0;
		obj->disable = anim.disable;
		obj->flags = (anim.layered ? 0x800 : 0) | (anim.mirrored ? 1 : 0);
		animator.addObjectToQueue(obj);
	}

	const Room &room = _roomTable[_currentRoom];
	for (int place = 0; place < kRoomItemSlots; ++place) {
		if (room.itemsTable[place] == 0xFF) {
			animator.items()[place].active = 0;
			continue;
		}
		animator.setupGameItemObject(place, _currentRoom);
	}

	animator.preserveAnyChangedBackgrounds();
	// An animation that does not play stays unflagged: its object has
	// nothing to show until a script starts it, which flags it then.
	for (int i = 0; i < kAnimActors + kAnimSprites + kAnimItems; ++i)
		if (i == 0 || objects[i].active)
			objects[i].refreshFlag = objects[i].bkgdChangeFlag = 1;
	animator.restoreAllObjectBackground();
	animator.preserveAnyChangedBackgrounds();
	animator.prepDrawAllObjects();
	// The whole room is copied to the screen first and the changed objects after it, or the copy
	// would cover them.
	showRoomScreen(brandonAlive);
	animator.copyChangedObjectsForward(false);
}

// Darkens the room's 20 colours on the screen while the rooms are exchanged. The mix is a quarter
// of the shown colour and half of the room's: 40 and 20 give 20, and 40 and 40 give 30.
void KyraEngine::darkenRoomPalette() {
	debugChannel(9, kDebugMain, "KyraEngine::darkenRoomPalette()");
	uint8 *screenPal = _screen->getPalette(0);
	const uint8 *roomPal = _screen->getPalette(1);
	if (_sceneFadeColours && !queryGameFlag(kFlagDarkColours)) {
		for (int i = kFirstRoomColour * 3; i < (kFirstRoomColour + kRoomColourCount) * 3; ++i)
			screenPal[i] = (uint8)((screenPal[i] + 2 * roomPal[i]) / 4);
		_screen->setScreenPalette(screenPal);
	}
}

// Called after the new room has been copied. With the dark flag set the whole palette goes black,
// not only the room's 20 colours.
void KyraEngine::restoreRoomPalette() {
	debugChannel(9, kDebugMain, "KyraEngine::restoreRoomPalette()");
	if (!_sceneFadeColours || !_roomColoursLoaded)
		return;
	uint8 *screenPal = _screen->getPalette(0);
	if (!queryGameFlag(kFlagDarkColours))
		memcpy(screenPal + kFirstRoomColour * 3, _screen->getPalette(1) + kFirstRoomColour * 3, kRoomColourCount * 3);
	else
		memset(screenPal, 0, kPaletteSize);
	_screen->setScreenPalette(screenPal);
}

void KyraEngine::darkenAmigaRoomPalette() {
	debugChannel(9, kDebugMain, "KyraEngine::darkenAmigaRoomPalette()");
	uint8 *blackout = _screen->getPalette(kAmigaBlackoutSlot);
	if (!queryGameFlag(kFlagAmigaKeepBlackoutColours))
		memset(blackout, 0, kAmigaPaletteSize);
	if (_currentRoom != kRoomAmigaBlackoutOptional || !queryGameFlag(kFlagAmigaNoBlackoutInRoom117))
		_screen->setScreenPalette(blackout);
}

void KyraEngine::restoreAmigaRoomPalette() {
	debugChannel(9, kDebugMain, "KyraEngine::restoreAmigaRoomPalette()");
	uint8 *palette = _screen->getPalette(0);
	if (_currentRoom == kRoomAmigaHeldColour)
		memcpy(palette + kAmigaHeldColourByte, _screen->getPalette(kAmigaHeldColourSlot) + kAmigaHeldColourByte,
		       kAmigaHeldColourBytes);
	if (_currentRoom >= kFirstAmigaPoisonRoom && _currentRoom <= kLastAmigaPoisonRoom && (_brandonStatusBits & kBrandonPoisoned))
		memcpy(palette, palette + kAmigaPoisonColoursOffset, kAmigaPoisonColoursBytes);
	_screen->setScreenPalette(palette);
}

// Copies the finished room from page 2 to the screen between darkening and restoring the colours.
// Script function 2 is required: if it can't be started, the game ends with an error.
void KyraEngine::showRoomScreen(int brandonAlive) {
	debugChannel(9, kDebugMain, "KyraEngine::showRoomScreen(%d)", brandonAlive);
	const bool amiga = _flags.platform == Common::kPlatformAmiga;
	if (amiga)
		darkenAmigaRoomPalette();
	else
		darkenRoomPalette();
	if (_sceneDissolve)
		_screen->shuffleScreen(8, 8, 304, 128, 2, 0, _sceneDissolveArg, false);
	else
		_screen->copyRegion(8, 8, 8, 8, 304, 128, 2, 0);
	if (amiga)
		restoreAmigaRoomPalette();
	else
		restoreRoomPalette();
	_screen->updateScreen();
	_scriptInterpreter->initState(&_scriptClick, &_scriptClickData);
	_scriptClick.regs[7] = (int16)brandonAlive;
	if (!runScriptFunction(&_scriptClick, 2))
		error("Could not start script function 2 of scene script");
	setTextFadeTimerCountdown(-1);
	// Nothing the player carries comes into the final room.
	if (_currentRoom == kFinalScene) {
		_screen->hideMouse();
		magicOutMouseItem(2, -1);
		for (int slot = 0; slot < kInventorySlots; ++slot)
			if (_characterList[0].inventoryItems[slot] != 0xFF)
				magicOutMouseItem(2, slot);
		_screen->showMouse();
	}
}

// Chooses the frame for a step already taken. Characters beyond the walk cycle table keep theirs.
// moveTableCursor may be null; otherwise the entries before and after it are read, so it must not
// stand at either end of the table.
void KyraEngine::setCharacterPositionHelper(int character, int32 *moveTableCursor) {
	debugChannel(9, kDebugMain, "KyraEngine::setCharacterPositionHelper(%d, %p)", character, (void *)moveTableCursor);
	Character &ch = _characterList[character];
	if (character < ARRAYSIZE(kWalkCycles)) {
		const WalkCycle &cycle = kWalkCycles[character];
		++ch.animFrame;
		int facing = ch.facing;
		// A single zig-zag step is walked and stored as the entries around
		// it, removed ones (9) too.
		if (moveTableCursor && moveTableCursor[-1] == moveTableCursor[1] &&
		    moveTableCursor[0] != moveTableCursor[-1]) {
			// In the sequence 0, 1, 0 the middle step is shown as 0. Only the frame is affected,
			// as setCharacterPosition has already moved the player by the true facing.
			facing = getOppositeFacingDirection(moveTableCursor[-1]);
			moveTableCursor[0] = moveTableCursor[-1];
		}
		enum { kSide, kDown, kUp } use = kSide;
		switch (facing) {
		case 0:
			++_walkUpSteps[character];
			use = kUp;
			break;
		case 4:
			++_walkDownSteps[character];
			use = kDown;
			break;
		// A diagonal shows the up frames only when more than two steps straight up have been
		// counted, and then the counts start again. After three steps up the first diagonal still
		// looks upward and the second shows the side.
		case 1:
		case 7:
			if (_walkUpSteps[character] > 2)
				use = kUp;
			_walkUpSteps[character] = _walkDownSteps[character] = 0;
			break;
		case 3:
		case 5:
			if (_walkDownSteps[character] > 2)
				use = kDown;
			_walkUpSteps[character] = _walkDownSteps[character] = 0;
			break;
		default:
			break;
		}
		if (use == kSide) {
			// For the player frame 14 is followed by 8. A frame beyond the side cycle, left from
			// walking up or down, enters at 10, and the standing frame 7 simply goes on to 8.
			if (ch.animFrame == cycle.sideEnd)
				ch.animFrame = (uint16)cycle.sideFirst;
			else if (ch.animFrame > cycle.sideEnd)
				ch.animFrame = (uint16)(cycle.sideFirst + 2);
		} else {
			const int first = use == kUp ? cycle.upFirst : cycle.downFirst;
			const int last = use == kUp ? cycle.upLast : cycle.downLast;
			if (ch.animFrame < first || ch.animFrame > last)
				ch.animFrame = (uint16)first;
		}
	}
	if (character == 0 && (_brandonStatusBits & kBrandonFixedFrame))
		ch.animFrame = kFixedFormFrame;
	_animator->animRefreshNPC(character);
}

// Moves the character one step along its facing without asking the walk mask, so the way must be
// decided before. A character in another room moves too, but gets no new frame. The result is 1
// for the player and 0 for the others.
int KyraEngine::setCharacterPosition(int character, int32 *moveTableCursor) {
	debugChannel(9, kDebugMain, "KyraEngine::setCharacterPosition(%d, %p)", character, (void *)moveTableCursor);
	KYRA_ASSERT(character >= 0 && character < kCharacterCount);
	Character &ch = _characterList[character];
	const int facing = ch.facing & 7;
	ch.x1 += kCharacterStepX[facing];
	ch.y1 += kCharacterStepY[facing];
	if (character == 0) {
		setCharacterPositionHelper(0, moveTableCursor);
		return 1;
	}
	if (ch.sceneId == _characterList[0].sceneId)
		setCharacterPositionHelper(character, 0);
	return 0;
}

void KyraEngine::setCharacterPositionWithUpdate(int character) {
	debugChannel(9, kDebugMain, "KyraEngine::setCharacterPositionWithUpdate(%d)", character);
	setCharacterPosition(character, 0);
	_sprites->updateSceneAnims();
	updateGameTimers();
	_animator->updateAllObjectShapes();
	updateTextFade();
	if (inFinalScene())
		updateGemFading();
}

// Walks in a straight line and returns when the target is reached or the game quits. Only the
// coordinate along the facing is compared: with facing 2 ypos has no effect. A diagonal facing, or
// a target that lies behind, turns the character but makes no step.
void KyraEngine::moveCharacterToPos(int character, int facing, int xpos, int ypos) {
	debugChannel(9, kDebugMain, "KyraEngine::moveCharacterToPos(%d, %d, %d, %d)", character, facing, xpos, ypos);
	KYRA_ASSERT(character >= 0 && character < kCharacterCount);
	Character &ch = _characterList[character];
	ch.facing = (uint8)facing;
	_screen->hideMouse();
	xpos &= ~3;
	ypos &= ~1;
	holdWalkTimers(true);
	for (;;) {
		bool more = false;
		switch (facing) {
		case 0: more = ypos < ch.y1; break;
		case 2: more = ch.x1 < xpos; break;
		case 4: more = ch.y1 < ypos; break;
		case 6: more = xpos < ch.x1; break;
		default: break;
		}
		if (!more || _quitRequested)
			break;
		// Taken before the step, so the time spent on drawing counts towards the delay.
		const uint32 deadline = _system->getMillis() + getTimerDelay(kTimerPlayerWalk + character) * _tickMillis;
		setCharacterPositionWithUpdate(character);
		delayUntil(deadline, true);
	}
	holdWalkTimers(false);
	_screen->showMouse();
}

void KyraEngine::holdWalkTimers(bool hold) {
	debugChannel(9, kDebugMain, "KyraEngine::holdWalkTimers(%d)", hold);
	static const int kHeldTimers[] = { kTimerAmulet, kTimerSpecialForm1, kTimerSpecialForm2 };
	for (int t : kHeldTimers) {
		if (hold)
			disableTimer(t);
		else
			enableTimer(t);
	}
}

// Tests whether the next step leaves the room and, if so, enters the other room at once. After a
// result of 1 the caller's path is no longer valid. An exit rectangle goes before the screen
// edges.
int KyraEngine::changeScene(int facing) {
	debugChannel(9, kDebugMain, "KyraEngine::changeScene(%d)", facing);
	if (queryGameFlag(kFlagWalkAnywhere) && _characterList[0].sceneId == kRoomWalkAnywhere)
		return 0;
	const Character &player = _characterList[0];
	facing &= 7;
	const int nextX = player.x1 + kCharacterStepX[facing];
	const int nextY = player.y1 + kCharacterStepY[facing];
	// From x 12 to 308 a blocked next step can't be an exit. Beyond that the mask isn't asked, so
	// the side edges can still be left.
	if (nextX >= 12 && nextX <= 308 && !lineIsPassable(nextX, nextY))
		return 0;

	if (_exitList && _exitList[0] != -1) {
		// Fields 0 to 3 are the rectangle, 4 and 5 the entry point in the next room, 6 the room, 7
		// the facing, and 8 and 9 ask for the walks out and in. A room of 0xFFFF takes the normal
		// exit on the side of the facing.
		const int16 *exit = _exitList;
		if (player.x1 >= exit[0] && player.x1 <= exit[2] && player.y1 >= exit[1] && player.y1 <= exit[3]) {
			uint16 room = (uint16)exit[6];
			const int exitFacing = exit[7];
			if (room == 0xFFFF) {
				switch (exitFacing) {
				case 0: room = _currentExits[0]; break;
				case 2: room = _currentExits[1]; break;
				case 4: room = _currentExits[2]; break;
				case 6: room = _currentExits[3]; break;
				default: break;
				}
			}
			// A rectangle that leads nowhere is the script's mistake: the
			// walk goes on.
			if (room == 0xFFFF || room >= _roomTableSize) {
				warning("exit rectangle leads to room %d", (int16)room);
				return 0;
			}
			_nextEntryX = exit[4];
			_nextEntryY = exit[5];
			_characterList[0].facing = (uint8)exitFacing;
			_animator->animRefreshNPC(0);
			enterNewScene(room, exitFacing, exit[8], exit[9], 0);
			resetGameFlag(kFlagExitRectangleUsed);
			return 1;
		}
	}

	const int top = _walkLimits & 0xFF, bottom = _walkLimits >> 8;
	// Later tests win, so in a corner west goes before south, and south before east. An x of 304
	// already counts as the eastern edge, because 304 + 4 is more than 307.
	int edge = -1;
	if (nextY <= top + 2 || player.y1 <= top + 2)
		edge = 0;
	if (nextX > 307 || player.x1 + 4 > 307)
		edge = 2;
	if (nextY > bottom - 2 || player.y1 > bottom - 2)
		edge = 4;
	if (nextX <= 12 || player.x1 <= 12)
		edge = 6;
	if (edge < 0)
		return 0;
	// The edge number is also the facing: 2, right, leads to entry 1, the eastern exit.
	const uint16 room = _currentExits[edge / 2];
	if (room == 0xFFFF)
		return 0;
	enterNewScene(room, edge, 1, 1, 0);
	return 1;
}

int KyraEngine::handleSceneChange(int xpos, int ypos, int interruptible, int resetFrame) {
	debugChannel(9, kDebugMain, "KyraEngine::handleSceneChange(%d, %d, %d, %d)", xpos, ypos, interruptible, resetFrame);
	if (queryGameFlag(kFlagWalkAnywhere))
		interruptible = 0;
	_pathEdgeBits = 0;
	const int top = _walkLimits & 0xFF;
	// A click into an edge band walks to that exit's entrance, the other
	// edges closed while the way is planned. The north and south bands go
	// by the height clicked, also in a corner where a west or east band
	// took the click first.
	const int clickedY = ypos;
	if (xpos <= 11 && _currentExits[3] != 0xFFFF) {
		_pathEdgeBits = kEdgeWalkWest;
		xpos = 12;
		ypos = _roomEntries[kEntryWest].y;
	} else if (xpos > 307 && _currentExits[1] != 0xFFFF) {
		_pathEdgeBits = kEdgeWalkEast;
		xpos = 307;
		ypos = _roomEntries[kEntryEast].y;
	}
	if (clickedY <= top + 2 && _currentExits[0] != 0xFFFF) {
		_pathEdgeBits = kEdgeWalkNorth;
		xpos = _roomEntries[kEntryNorth].x;
		ypos = top;
	} else if (clickedY > 135 && _currentExits[2] != 0xFFFF) {
		_pathEdgeBits = kEdgeWalkSouth;
		xpos = _roomEntries[kEntrySouth].x;
		ypos = 136;
	}

	const Character &player = _characterList[0];
	if (ABS(xpos - player.x1) <= 3 && ABS(ypos - player.y1) <= 1)
		return 0;
	const int steps = findWay(player.x1 & ~3, player.y1 & ~1, xpos & ~3, ypos & ~1, _movFacingTable, kMovFacingTableSize);
	// The bits serve the planning only. Left set, they would close edges for lineIsPassable when
	// changeScene calls it during the walk.
	_pathEdgeBits = 0;
	if (steps == 0 || steps == kNoPath)
		return 0;
	return processSceneChange(_movFacingTable, interruptible, resetFrame);
}

// Walks the planned steps one at a time. A pass first asks changeScene, then takes the step, then
// waits for the walk delay while the timers run on. A room change, a click in an interruptible
// walk, _abortWalk or quitting ends it early.
int KyraEngine::processSceneChange(int32 *moveTable, int interruptible, int resetFrame) {
	debugChannel(9, kDebugMain, "KyraEngine::processSceneChange(%p, %d, %d)", (void *)moveTable, interruptible, resetFrame);
	if (queryGameFlag(kFlagWalkAnywhere))
		interruptible = 0;
	_walkClickAbort = 0;
	_abortWalk = false;
	_mouseButtonDown = false;
	Character &player = _characterList[0];
	int32 *cursor = moveTable;
	int32 *const last = moveTable + kMovFacingTableSize - 1;
	int result = 0;
	bool running = true;
	while (running) {
		if (_abortWalk) {
			*cursor = kMoveEnd;
			player.animFrame = kStandingFrame;
			_animator->animRefreshNPC(0);
			processInput();
			return 0;
		}
		bool step = false;
		if (isStep(*cursor)) {
			player.facing = (uint8)getOppositeFacingDirection(*cursor);
			step = true;
		} else if (*cursor == kMoveEnd || cursor == last) {
			// The pass isn't cut off here: changeScene below still runs with the last facing, so a
			// path that ends at an edge leaves the room.
			running = false;
		} else {
			// A removed step takes no step, but the pass still tests the
			// edges with the facing the player has.
			++cursor;
		}
		// Asked before the step, since it tests the point one step ahead. After a room change the
		// step is dropped, so the player isn't moved away from the new entrance.
		result = changeScene(player.facing);
		if (result) {
			_abortWalk = false;
			running = false;
		}
		if (interruptible && _mouseButtonDown) {
			_walkClickAbort = 1;
			running = false;
		}
		if (!step || !running)
			continue;
		// setCharacterPositionHelper reads the entries on both sides, so the first step, the last
		// one and the last slot of the table go without a cursor.
		const bool passCursor = cursor != moveTable && cursor < last && cursor[1] != kMoveEnd;
		setCharacterPosition(0, passCursor ? cursor : 0);
		if (cursor < last)
			++cursor;
		const uint32 deadline = _system->getMillis() + getTimerDelay(kTimerPlayerWalk) * _tickMillis;
		while (_system->getMillis() < deadline && !_quitRequested) {
			updateGameTimers();
			if (inFinalScene()) {
				updateGemFading();
				// The bead's dive or the sequence's end stops the walk.
				if (seq_playEnd() || _beadState == 4 || _beadState == 5) {
					*cursor = kMoveEnd;
					running = false;
					break;
				}
			}
			// The last 9 ms are spent running the timers, so the step is
			// taken on its deadline rather than up to 10 ms after it.
			if (deadline - _system->getMillis() > 9)
				delay(10, true);
		}
		if (_quitRequested)
			running = false;
	}
	if (resetFrame && !(_brandonStatusBits & kBrandonSpecialForm1))
		player.animFrame = kStandingFrame;
	_animator->animRefreshNPC(0);
	_animator->updateAllObjectShapes();
	return result;
}

// Returns a path direction. The index bits are 8 for down, 4 for left, 2 for more vertical than
// horizontal and 1 for close to an axis, where the smaller distance is under half the larger. From
// 0, 100 to 40, 90 the distances are 40 and 10: index 1, direction 0. To 40, 70 they are 40 and
// 30: index 0, direction 1.
int KyraEngine::getFacingFromPointToPoint(int x, int y, int toX, int toY) {
	debugChannel(9, kDebugMain, "KyraEngine::getFacingFromPointToPoint(%d, %d, %d, %d)", x, y, toX, toY);
	const int dy = y - toY;
	const int dx = toX - x;
	const int ady = ABS(dy), adx = ABS(dx);
	int index = 0;
	if (dy < 0)
		index |= 8;
	if (dx < 0)
		index |= 4;
	if (ady > adx)
		index |= 2;
	const int larger = MAX(adx, ady), smaller = MIN(adx, ady);
	if (smaller < (larger + 1) / 2)
		index |= 1;
	return kFacingTable[index];
}

void KyraEngine::changePosTowardsFacing(int &x, int &y, int facing) {
	debugChannel(9, kDebugMain, "KyraEngine::changePosTowardsFacing(%d, %d, %d)", x, y, facing);
	x += kPathStepX[facing & 7];
	y += kPathStepY[facing & 7];
}

int KyraEngine::lineIsPassable(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::lineIsPassable(%d, %d)", x, y);
	if (queryGameFlag(kFlagWalkAnywhere) && _characterList[0].sceneId == kRoomWalkAnywhere)
		return 1;
	if (((_pathEdgeBits & kEdgeEastBlocked) && x >= 312) || ((_pathEdgeBits & kEdgeSouthBlocked) && y > 135) ||
	    ((_pathEdgeBits & kEdgeWestBlocked) && x <= 7))
		return 0;
	// While _npcWalkPlanning is set, points outside the room's area count as free, so a path may
	// begin or end beyond it.
	if (_npcWalkPlanning && (x < 9 || x > 311 || y > 135 || y < (_walkLimits & 0xFF)))
		return 1;
	// This test and the next bring y into 0 to 137 before it serves as an index into _scaleTable.
	if (y > kLowestWalkableY)
		return 0;
	if (y < 0)
		y = 0;
	int width = 8, half = 4;
	if (_scaleMode) {
		// A smaller character needs less room: scale 256 gives 9, cut to 8, and scale 128 gives 5.
		// The loop stops before to, so with scale 128 at x 100 the columns 98 to 101 are tested.
		width = MIN(_scaleTable[y] / 32 + 1, 8);
		half = width / 2;
	}
	const int from = MAX(x - half, 0);
	const int to = MIN(x - half + width - 1, SCREEN_W - 1);
	for (int col = from; col < to; ++col)
		if (!_screen->getShapeFlag1(col, y))
			return 0;
	return 1;
}

// Follows the edge of an obstacle from x, y until it meets toX, toY, turning in one sense
// throughout. The result is the number of steps written, or kNoPath when the start is enclosed,
// the way comes back to its start or maxSteps is used up.
int KyraEngine::findSubPath(int x, int y, int toX, int toY, int32 *moveTable, int sense, int maxSteps) {
	debugChannel(9, kDebugMain, "KyraEngine::findSubPath(%d, %d, %d, %d, %p, %d, %d)", x, y, toX, toY, (void *)moveTable, sense, maxSteps);
	sense &= 1;
	int facing = getFacingFromPointToPoint(x, y, toX, toY);
	int lastX = x, lastY = y;
	int count = 0;
	if (maxSteps <= 0)
		return kNoPath;
	for (;;) {
		int d = facing;
		int posX, posY;
		for (;;) {
			// Turns before testing, so facing itself is the last of the eight directions tried; if
			// that is blocked as well, there is no way out.
			d = kTurn[sense][d];
			posX = lastX;
			posY = lastY;
			changePosTowardsFacing(posX, posY, d);
			if (lineIsPassable(posX, posY))
				break;
			if (d == facing)
				return kNoPath;
		}
		// The target lies beside this diagonal, one straight step away; without this test the walk
		// would pass it and go on round the obstacle.
		if ((d & 1) && posX + kOvershootX[sense][d] == toX && posY + kOvershootY[sense][d] == toY) {
			moveTable[count++] = kStraight[sense][d];
			return count;
		}
		moveTable[count++] = d;
		lastX = posX;
		lastY = posY;
		if (posX == toX && posY == toY)
			return count;
		if (posX == x && posY == y)
			return kNoPath;
		if (count >= maxSteps)
			return kNoPath;
		facing = kNextFacing[sense][d];
	}
}

// Goes straight at the target while that is free; at an obstacle it looks for the next free point
// behind it and takes a detour there. The result is the number of steps after smoothing, 0 when
// there is nothing to walk, or kNoPath, after which the table need not have an end mark. A blocked
// target is no error.
int KyraEngine::findWay(int x, int y, int toX, int toY, int32 *moveTable, int moveTableSize) {
	debugChannel(9, kDebugMain, "KyraEngine::findWay(%d, %d, %d, %d, %p, %d)", x, y, toX, toY, (void *)moveTable, moveTableSize);
	x &= ~3;
	toX &= ~3;
	y &= ~1;
	toY &= ~1;
	if (x == toX && y == toY) {
		moveTable[0] = kMoveEnd;
		return 0;
	}
	// The last step onto the target and the end mark need room after the
	// counted steps; a detour that ends on the target needs room for the
	// end mark only.
	if (moveTableSize < 2)
		return kNoPath;
	const int room = moveTableSize - 2;

	int used = 0;
	int startX = x, startY = y;
	int curX = x, curY = y;
	while (!(curX == toX && curY == toY)) {
		// Straight towards the target while the way is free.
		const int d = getFacingFromPointToPoint(startX, startY, toX, toY);
		changePosTowardsFacing(curX, curY, d);
		if (curX == toX && curY == toY) {
			if (lineIsPassable(curX, curY))
				moveTable[used++] = d;
			break;
		}
		if (lineIsPassable(curX, curY)) {
			if (used >= room)
				return kNoPath;
			moveTable[used++] = d;
			startX = curX;
			startY = curY;
			continue;
		}

		// Through the obstacle to the first free point behind it, then
		// around it the shorter way.
		bool detoured = false;
		// The counter runs on through both loops, so the limit holds for the whole obstacle
		// however often a detour fails.
		for (int steps = 0; !detoured; ++steps) {
			if (steps > kMaxObstacleSteps)
				return kNoPath;
			while (!(curX == toX && curY == toY)) {
				changePosTowardsFacing(curX, curY, getFacingFromPointToPoint(curX, curY, toX, toY));
				if (lineIsPassable(curX, curY))
					break;
				if (++steps > kMaxObstacleSteps)
					return kNoPath;
			}
			if (curX == toX && curY == toY && !lineIsPassable(curX, curY)) {
				// The target lies inside the obstacle: the path ends before it.
				moveTable[used] = kMoveEnd;
				return getMoveTableSize(moveTable, moveTableSize);
			}
			const int first = findSubPath(startX, startY, curX, curY, _pathScratch1, 1, kScratchPathSize);
			const int second = findSubPath(startX, startY, curX, curY, _pathScratch2, 0, kScratchPathSize);
			// The free point can't be reached from here, as with an island inside the obstacle, so
			// the search goes on beyond it. At the target there is nothing beyond.
			if (first == kNoPath && second == kNoPath) {
				if (curX == toX && curY == toY)
					return kNoPath;
				continue;
			}
			// This needs kNoPath to compare greater than a real length, so that a failed detour
			// loses. At equal length sense 0 wins.
			const bool takeSecond = second <= first;
			const int length = takeSecond ? second : first;
			const bool ontoTarget = curX == toX && curY == toY;
			// In a table of 100 entries a detour may fill it up to 98, which leaves one for the
			// last step and one for the end mark. If it ends on the target no further step
			// follows, and 99 are allowed.
			if (used + length > (ontoTarget ? moveTableSize - 1 : room))
				return kNoPath;
			memcpy(moveTable + used, takeSecond ? _pathScratch2 : _pathScratch1, length * sizeof(int32));
			used += length;
			startX = curX;
			startY = curY;
			detoured = true;
		}
	}
	moveTable[used] = kMoveEnd;
	return getMoveTableSize(moveTable, moveTableSize);
}

// Smooths the path in place and returns the number of steps that remain. Opposite neighbours
// cancel, and others merge, as 0 and 2, right and up, become 1. Removed entries stay in the table
// as kMoveSkipped, so whoever walks it must pass over them.
int KyraEngine::getMoveTableSize(int32 *table, int size) {
	debugChannel(9, kDebugMain, "KyraEngine::getMoveTableSize(%p, %d)", (void *)table, size);
	if (size <= 0 || table[0] == kMoveEnd)
		return 0;
	int earlier = table[0] == kMoveSkipped ? nextSurviving(table, 0, size) : 0;
	for (;;) {
		if (!isStep(table[earlier]))
			break;
		const int later = nextSurviving(table, earlier, size);
		if (later >= size || !isStep(table[later]))
			break;
		const int e = table[earlier], l = table[later];
		if (l == kOpposite[e]) {
			table[earlier] = table[later] = kMoveSkipped;
			// A removal brings new neighbours together, so the comparison goes back to the
			// surviving entry before, or to the first surviving one when there is none.
			const int before = previousSurviving(table, earlier);
			earlier = before >= 0 ? before : (table[0] == kMoveSkipped ? nextSurviving(table, 0, size) : 0);
			continue;
		}
		const int merged = kMerge[e][l];
		if (merged != -1) {
			table[earlier] = merged;
			table[later] = kMoveSkipped;
			const int before = previousSurviving(table, earlier);
			if (before >= 0)
				earlier = before;
			continue;
		}
		earlier = later;
	}
	int count = 0;
	for (int i = 0; i < size && table[i] != kMoveEnd; ++i)
		if (isStep(table[i]))
			++count;
	return count;
}

} // End of namespace Kyra
