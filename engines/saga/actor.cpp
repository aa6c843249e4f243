/*
 * Keeps the actors and objects of the game, moves and animates them, and draws them in depth
 * order. The constructor fills both lists for the first game; updateActorsScene() then decides who
 * is present in a scene and sets _protagonist, which getActor() needs before it can resolve the
 * protagonist's id. From then on tick() drives updateActions(), which changes positions and
 * _shownFrame, while drawAll() and pickAt() rebuild _paintOrder from those values. Ordinary scenes
 * hold x and y in quarter pixels and z in pixels; isometric scenes use tile coordinates. Sprites
 * load when first needed, frame tables beforehand.
 */
#include "engines/saga/actor.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/animation.h"
#include "engines/saga/console.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sound.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// The frame direction (right, left, back, front) each facing shows.
const int kDirectionLUT[8] = { 2, 0, 0, 0, 3, 1, 1, 1 };

// Generic frame types by game; -1 has no frames in that game.
const int kFrameTypes[8][2] = {
	{ 0, 0 }, { 1, 4 }, { 2, 1 }, { 3, -1 }, { 4, 3 }, { 5, 2 }, { 6, -1 }, { 7, -1 },
};

// Rows must be in ascending order of index. The constructor walks the table with a single cursor,
// so a row out of order would not match and would hold up the rows after it.
struct FirstGameActorRow {
	int index;
	byte flags;
	byte nameIndex;
	int32 sceneIndex;
	int16 x, y, z;
	int32 spriteListResourceId;
	int32 frameListResourceId;
	byte scriptEntrypointNumber;
	byte speechColor;
	byte currentAction;
	byte facingDirection;
	byte actionDirection;
};

// The actors a player meets; every other row of the table is an actor in
// no scene, off the view, without sprites or frames.
const FirstGameActorRow kFirstGameActors[] = {
	{ 0, 0x21, 0, 1, 0, 0, 0, 37, 135, 0, 1, 0, 0, 0 },
	{ 1, 0x22, 1, 0, 0, 0, 0, 45, 177, 1, 132, 0, 0, 0 },
	{ 2, 0x22, 2, 0, 0, 0, 0, 48, 143, 2, 161, 0, 0, 0 },
	{ 3, 0, 3, 0, 240, 480, 0, 115, 206, 0, 25, 0, 0, 0 },
	{ 11, 0, 20, 49, 744, 824, 0, 63, 156, 19, 112, 0, 4, 4 },
	{ 122, 0, 0, 252, -20, -20, 0, 39, 136, 0, 1, 0, 0, 0 },
	{ 133, 0, 57, 272, 909, 909, 48, 121, 213, 0, 171, 0, 0, 0 },
	{ 139, 0, 47, 250, 640, 360, 0, 114, 205, 0, 186, 10, 2, 2 },
	{ 178, 0, 1, 0, -20, -20, 0, 0, 0, 0, 82, 0, 0, 0 },
	{ 179, 0, 1, 0, -20, -20, 0, 0, 0, 0, 35, 0, 0, 0 },
	{ 180, 0, 9, 74, -20, -20, 0, 51, 145, 0, 5, 0, 0, 0 },
};

// spriteListResourceId becomes the frame number within the main sprite set when the object is
// drawn, unlike the actors' field of that name, which is a resource to load.
struct FirstGameObjectRow {
	byte nameIndex;
	int32 sceneIndex;
	int16 x, y, z;
	int32 spriteListResourceId;
	byte scriptEntrypointNumber;
	uint16 interactBits;
};

// An object's id is kObjectIdBase plus its position here, so moving a row changes the ids of the
// objects it passes.
const FirstGameObjectRow kFirstGameObjects[kFirstGameObjectCount] = {
	{ 8, 49, 1256, 760, 0, 9, 5, 2 }, { 9, 52, 1080, 1864, 0, 68, 4, 1 }, { 10, 259, 744, 524, 0, 79, 42, 1 },
	{ 11, 0, 480, 480, 0, 69, 6, 0 }, { 12, 0, 480, 480, 0, 13, 38, 1 }, { 13, 28, 640, 412, 40, 14, 15, 1 },
	{ 14, 0, 480, 480, 0, 15, 41, 1 }, { 15, 24, 868, 456, 35, 46, 13, 1 }, { 16, 0, 480, 480, 0, 17, 7, 1 },
	{ 17, 249, 320, 476, 45, 18, 44, 0 }, { 18, 0, 480, 480, 0, 19, 20, 0 }, { 19, 19, 600, 480, 0, 20, 8, 0 },
	{ 20, 0, 1012, 568, 80, 44, 10, 1 }, { 21, 0, 480, 480, 0, 22, 9, 0 }, { 22, 0, 480, 480, 0, 23, 21, 0 },
	{ 23, 0, 480, 480, 0, 24, 23, 0 }, { 24, 0, 480, 480, 0, 25, 24, 0 }, { 25, 0, 480, 480, 0, 26, 25, 0 },
	{ 27, 13, 1036, 572, 40, 47, 14, 1 }, { 28, 0, 480, 480, 0, 29, 26, 0 }, { 29, 0, 480, 480, 0, 30, 22, 1 },
	{ 30, 0, 164, 440, 0, 31, 16, 1 }, { 32, 0, 480, 480, 0, 33, 43, 0 }, { 33, 31, 580, 392, 0, 45, 11, 0 },
	{ 35, 0, 468, 480, 0, 36, 12, 1 }, { 37, 0, 480, 480, 0, 38, 45, 1 }, { 38, 25, 332, 328, 0, 48, 19, 0 },
	{ 39, 0, 480, 480, 0, 40, 0, 1 }, { 40, 269, 644, 416, 0, 41, 39, 2 }, { 41, 12, 280, 516, 0, 43, 17, 1 },
	{ 42, 5, 876, 332, 32, 65, 18, 0 }, { 43, 52, 556, 1612, 0, 49, 28, 3 }, { 48, 52, 732, 948, 0, 50, 27, 1 },
	{ 49, 52, 520, 1872, 0, 53, 29, 0 }, { 50, 52, 1012, 1268, 0, 52, 30, 0 }, { 51, 252, -20, -20, 0, 71, 32, 3 },
	{ 53, 252, 1148, 388, 0, 70, 33, 0 }, { 26, 12, 496, 368, 0, 76, 31, 0 }, { 54, 281, 620, 352, 0, 80, 46, 0 },
};

// Ordinary-scene steps of a direction walk, by facing; left is wider than
// right in the games' own table.
const Common::Point kDirectionSteps[8] = {
	Common::Point(0, -4), Common::Point(4, -2), Common::Point(6, 0), Common::Point(4, 2),
	Common::Point(0, 4), Common::Point(-4, 2), Common::Point(-8, 0), Common::Point(-4, -2),
};

// Isometric steps (u, v) of a direction walk, by facing.
const Common::Point kIsoDirectionSteps[8] = {
	Common::Point(1, 1), Common::Point(2, 0), Common::Point(1, -1), Common::Point(0, -2),
	Common::Point(-1, -1), Common::Point(-2, 0), Common::Point(-1, 1), Common::Point(0, 2),
};

// Offsets by 22.5-degree step for walks given as angle and distance.
const Common::Point kAngleSteps[16] = {
	Common::Point(0, -256), Common::Point(98, -237), Common::Point(181, -181), Common::Point(237, -98),
	Common::Point(256, 0), Common::Point(237, 98), Common::Point(181, 181), Common::Point(98, 237),
	Common::Point(0, 256), Common::Point(-98, 237), Common::Point(-181, 181), Common::Point(-237, 98),
	Common::Point(-256, 0), Common::Point(-237, -98), Common::Point(-181, -181), Common::Point(-98, -237),
};

// Stands in for a missing frame type. getActorFrameRange() returns a reference, so this needs to
// outlive the call.
const FrameRange kEmptyRange = { 0, 0 };

// Records with smaller keys are painted first. In ordinary scenes a position further down the
// screen is nearer and covers the ones above: y 400 is painted after y 300. The isometric key is
// negated, so the largest sum of coordinates is painted first.
int sortKey(const GameObjectEntry *record, bool iso) {
	return iso ? -record->_place.x - record->_place.y - record->_place.z : record->_place.y - record->_place.z;
}

} // End of anonymous namespace

Actor::Actor(SagaEngine *vm)
	: _vm(vm), _resContext(0), _actorCount(0), _actorList(0), _objectCount(0), _objectList(0), _tickAccumulator(0),
	  _cameraActor(0), _protagonist(0), _actionRate(kActorActionRate), _leaderState(0), _leaderStateCount(0),
	  _pursuerArmed(true), _pathCells(0), _cellColumns(0), _cellRows(0), _cellStride(0), _numBarriers(0) {
	debug(9, "Actor::Actor()");
	const DisplayLayout &layout = _vm->getDisplayInfo();
	_cellColumns = layout.logicalWidth;
	_cellRows = layout.sceneHeight;
	// The stride leaves room for two columns beyond the scene's width, and the allocation for two
	// rows beyond its height: a width of 320 gives a stride of 322.
	_cellStride = _cellColumns + 2;
	_pathCells = (byte *)malloc((size_t)_cellStride * (_cellRows + 2));
	_pathArea = Common::Rect(0, layout.pathStartY, layout.logicalWidth, layout.sceneHeight);

	_resContext = _vm->_resource->findContext(kFileTypeResources, 0);
	if (!_resContext)
		error("Actor::Actor() resource context not found");
	// For other games the lists stay empty here, with counts of 0.
	if (_vm->getGameType() != kGameTypeFirst)
		return;

	byte *names;
	size_t namesLength;
	_vm->_resource->loadResource(_resContext, _vm->getResourceDescription()->actorNamesStrings, names, namesLength);
	// The names only label actors: without them the game still plays.
	if (_vm->isStringsTable(names, namesLength))
		_vm->loadStrings(_actorNames, names, namesLength);
	else
		warning("Actor::Actor no actor names in resource %d", _vm->getResourceDescription()->actorNamesStrings);
	// The buffer is released whether or not it held a usable string table.
	free(names);

	_actorCount = kFirstGameActorCount;
	_actorList = new ActorEntry *[_actorCount];
	size_t row = 0;
	for (int i = 0; i < _actorCount; ++i) {
		// The cursor advances just on a match. After rows 0 to 3 it waits at the row for index 11,
		// and actors 4 to 10 take the other branch.
		if (row < ARRAYSIZE(kFirstGameActors) && kFirstGameActors[row].index == i) {
			const FirstGameActorRow &a = kFirstGameActors[row++];
			addActorRecord(i, a.flags, a.nameIndex, a.sceneIndex, a.x, a.y, a.z, a.spriteListResourceId,
				a.frameListResourceId, a.scriptEntrypointNumber, a.speechColor, a.currentAction, a.facingDirection,
				a.actionDirection);
			loadActorResources(_actorList[i]);
		} else {
			// An actor in no scene: there are no frames to load for it.
			addActorRecord(i, 0, 0, 0, -20, -20, 0, 0, 0, 0, 1, 0, 0, 0);
		}
	}
	_objectCount = kFirstGameObjectCount;
	_objectList = new ObjectEntry *[_objectCount];
	for (int i = 0; i < _objectCount; ++i) {
		const FirstGameObjectRow &o = kFirstGameObjects[i];
		ObjectEntry *obj = new ObjectEntry;
		obj->_listIndex = i;
		obj->_objectId = (uint16)(kObjectIdBase + i);
		debug(9, "init obj id=%d index=%d", obj->_objectId, i);
		obj->_nameNumber = o.nameIndex;
		obj->_homeScene = o.sceneIndex;
		obj->_place = WorldPos(o.x, o.y, o.z);
		obj->_spriteResource = o.spriteListResourceId;
		obj->_scriptEntry = o.scriptEntrypointNumber;
		obj->_useFlags = o.interactBits;
		_objectList[i] = obj;
	}
}

// Stores the record in _actorList[index], so the list must already be allocated. Index 0 receives
// kProtagonistId instead of an id counted from kActorIdBase.
void Actor::addActorRecord(int index, uint16 flags, int name, int scene, int x, int y, int z, int sprites, int frames,
	int entry, int color, int action, int facing, int direction) {
	ActorEntry *actor = new ActorEntry;
	actor->_listIndex = index;
	actor->_objectId = index == 0 ? (uint16)kProtagonistId : (uint16)(kActorIdBase + index);
	debug(9, "init actor id=%d index=%d", actor->_objectId, index);
	actor->_recordFlags = flags;
	actor->_nameNumber = name;
	actor->_homeScene = scene;
	actor->_place = WorldPos(x, y, z);
	actor->_spriteResource = sprites;
	actor->_frameListResourceId = frames;
	actor->_scriptEntry = entry;
	actor->_textColor = (byte)color;
	actor->_actionKind = action;
	actor->_facing = facing;
	actor->_moveDirection = direction;
	_actorList[index] = actor;
}

Actor::~Actor() {
	debug(9, "Actor::~Actor()");
	free(_pathCells);
	_actorNames.freeList();
	freeActors();
	freeObjects();
}

// Clearing the pointer and count makes a second call harmless. _protagonist and _cameraActor point
// into the list and must go with it.
void Actor::freeActors() {
	for (int i = 0; i < _actorCount; ++i)
		delete _actorList[i];
	delete[] _actorList;
	_actorList = 0;
	_actorCount = 0;
	_protagonist = _cameraActor = 0;
}

void Actor::freeObjects() {
	for (int i = 0; i < _objectCount; ++i)
		delete _objectList[i];
	delete[] _objectList;
	_objectList = 0;
	_objectCount = 0;
}

// An invalid or disabled id ends the game through error(), so callers may use the result unchecked
// but must test doubtful ids with validActorId() first. The protagonist's id yields the actor that
// updateActorsScene() chose by its flag, not simply the first list entry.
ActorEntry *Actor::getActor(uint16 actorId) {
	if (!validActorId(actorId)) {
		warning("Actor::getActor Wrong actorId 0x%X", actorId);
		error("Assertion failed 0 (%s, %d)", "engines/saga/actor", __LINE__);
	}
	if (actorId == kProtagonistId) {
		if (!_protagonist)
			error("_protagonist == NULL");
		return _protagonist;
	}
	ActorEntry *actor = _actorList[objectIdToIndex(actorId)];
	if (actor->_isDisabled)
		error("Actor::getActor disabled actorId 0x%X", actorId);
	return actor;
}

// As with getActor(), a wrong or disabled id does not return.
ObjectEntry *Actor::getObj(uint16 objId) {
	if (!validObjId(objId))
		error("Actor::getObj Wrong objId 0x%X", objId);
	ObjectEntry *obj = _objectList[objectIdToIndex(objId)];
	if (obj->_isDisabled)
		error("Actor::getObj disabled objId 0x%X", objId);
	return obj;
}

int Actor::getObjectScriptEntrypointNumber(uint16 id) {
	switch (objectTypeId(id)) {
	case kGameObjectActor:
		return getActor(id)->_scriptEntry;
	case kGameObjectObject:
		return getObj(id)->_scriptEntry;
	// error() does not return, which is why no value follows the switch.
	default:
		error("Actor::getObjectScriptEntrypointNumber wrong id 0x%X", id);
	}
}

int Actor::getObjectFlags(uint16 id) {
	switch (objectTypeId(id)) {
	case kGameObjectActor:
		return getActor(id)->_recordFlags;
	case kGameObjectObject:
		return getObj(id)->_recordFlags;
	default:
		error("Actor::getObjectFlags wrong id 0x%X", id);
	}
}

// Translates a generic frame type into the row number of the current game's frame tables. Type 1
// is row 1 in the first game and row 4 in the other; type 3 exists in the first game alone and
// raises an error elsewhere.
int Actor::getFrameType(int genericType) const {
	const int game = _vm->getGameType() == kGameTypeFirst ? 0 : 1;
	if (genericType < 0 || genericType >= (int)ARRAYSIZE(kFrameTypes) || kFrameTypes[genericType][game] < 0)
		error("Actor::getFrameType() unknown frame type %d", genericType);
	return kFrameTypes[genericType][game];
}

// Eight facings share four sets of pictures: facings 1 to 3 show the right-hand frames, 5 to 7 the
// left-hand ones, 0 the back and 4 the front. The reference points into the actor's current frame
// sets, so it must not be kept across a reload.
const FrameRange &Actor::getActorFrameRange(uint16 actorId, int frameType) {
	ActorEntry *actor = getActor(actorId);
	if (actor->_isDisabled)
		error("Actor::getActorFrameRange Wrong actorId 0x%X", actorId);
	if (actor->_facing < 0 || actor->_facing > 7)
		error("Actor::getActorFrameRange Wrong direction 0x%X actorId 0x%X", actor->_facing, actorId);
	// A missing type is survivable: the empty range has a count of 0, which callers have to allow
	// for before they divide by it or pick a random frame.
	if (frameType < 0 || frameType >= actor->_frameSetCount) {
		warning("Actor::getActorFrameRange Wrong frameType 0x%X (%d) actorId 0x%X", frameType, actor->_frameSetCount,
			actorId);
		return kEmptyRange;
	}
	return actor->_frameSets[frameType].directions[kDirectionLUT[actor->_facing]];
}

// Reads the frame table but not the sprites, which loadSpriteListFor() fetches later. A resource
// id of 0 leaves the actor's frames as they are and still counts as success.
bool Actor::loadActorResources(ActorEntry *actor) {
	if (actor->_frameListResourceId == 0) {
		warning("Frame List ID = 0 for actor index %d", actor->_listIndex);
		return true;
	}
	debug(9, "Loading frame resource id %d", actor->_frameListResourceId);
	byte *resource;
	size_t length;
	_vm->_resource->loadResource(_resContext, actor->_frameListResourceId, resource, length);
	// A frame set takes 16 bytes, four directions of 4 bytes: a resource of 64 bytes holds 4 sets.
	// Bytes beyond the last full set are ignored.
	const size_t count = length / 16;
	debug(9, "Frame resource contains %d frames (res length is %d)", (int)count, (int)length);
	Common::Array<FrameSet> frames;
	frames.resize((uint)count);
	MemoryReadStreamEndian readS(resource, length, _resContext->isBigEndian);
	const bool first = _vm->getGameType() == kGameTypeFirst;
	for (size_t i = 0; i < count; ++i) {
		debug(9, "frameType %d", (int)i);
		for (FrameRange &range : frames[i].directions) {
			range.frameIndex = readS.readUint16();
			// The first game stores the count as a signed word. The other stores one byte followed
			// by another that is read just to keep the stream aligned.
			if (first) {
				range.frameCount = readS.readSint16();
			} else {
				range.frameCount = readS.readByte();
				readS.readByte();
			}
			if (range.frameCount < 0)
				warning("frameCount < 0 (%d)", range.frameCount);
			debug(9, "frameIndex %d frameCount %d", range.frameIndex, range.frameCount);
		}
	}
	free(resource);
	actor->_ownFrames = frames;
	// _frameSets is separate from _ownFrames because setLeaderState() can point it at the leader's
	// shared frames instead. It must be set after the assignment, since it points into the array.
	actor->_frameSets = actor->_ownFrames.empty() ? 0 : &actor->_ownFrames[0];
	actor->_frameSetCount = (int32)actor->_ownFrames.size();
	if (actor->_spriteResource == 0)
		warning("Sprite List ID = 0 for actor index %d", actor->_listIndex);
	return true;
}

// Finds the highest starting frame in the actor's table, then loads the sprites. Extended actors
// of the first game spread their sprites over consecutive resources, which are appended until that
// frame exists: with a highest frame of 130 and 100 sprites loaded, another 40 give 140 and the
// loop ends.
void Actor::loadSpriteListFor(ActorEntry *actor) {
	int lastFrame = 0;
	for (int i = 0; i < actor->_frameSetCount; ++i)
		for (const FrameRange &range : actor->_frameSets[i].directions)
			lastFrame = MAX<int>(lastFrame, range.frameIndex);
	debug(9, "Loading actor sprite resource id %d", actor->_spriteResource);
	_vm->_sprite->loadList(actor->_spriteResource, actor->_sprites);
	if (_vm->getGameType() != kGameTypeFirst || !(actor->_recordFlags & kActorExtended))
		return;
	// Each appended resource must add sprites, or the list can never reach
	// the frame table's last index.
	int resourceId = actor->_spriteResource;
	while (lastFrame >= actor->_sprites.count && resourceId + 1 < (int)_resContext->count) {
		const int before = actor->_sprites.count;
		// The resource number advances inside the arguments of this call. Removing the debug line
		// would load the same resource again.
		debug(9, "Appending to actor sprite list %d", ++resourceId);
		_vm->_sprite->loadList(resourceId, actor->_sprites);
		if (actor->_sprites.count == before)
			break;
	}
}

// In isometric scenes the signs of dx and dy pick one of four facings. Elsewhere up or down needs
// a height of more than twice the width: (10, 30) faces down, (20, 30) faces right. A point at the
// actor's own spot gives left, or down in an isometric scene.
void Actor::faceTowardsPoint(uint16 actorId, const WorldPos &position) {
	ActorEntry *actor = getActor(actorId);
	const int dx = position.x - actor->_place.x;
	const int dy = position.y - actor->_place.y;
	if (_vm->_scene->isIsoScene()) {
		if (dx > 0)
			actor->_facing = dy > 0 ? kDirUp : kDirRight;
		else
			actor->_facing = dy > 0 ? kDirLeft : kDirDown;
	} else if (ABS(2 * dx) < ABS(dy)) {
		actor->_facing = dy > 0 ? kDirDown : kDirUp;
	} else {
		actor->_facing = dx > 0 ? kDirRight : kDirLeft;
	}
}

// An id that is neither an actor nor an object leaves the facing unchanged.
void Actor::faceTowardsObject(uint16 actorId, uint16 objectId) {
	if (validActorId(objectId))
		faceTowardsPoint(actorId, getActor(objectId)->_place);
	else if (validObjId(objectId))
		faceTowardsPoint(actorId, getObj(objectId)->_place);
}

// Turns a position relative to an object into one in the scene, in place. If the id names neither
// an actor nor an object, nothing is added and the position counts from the origin; z is left
// alone in either case.
void Actor::realLocation(WorldPos &position, uint16 objectId, uint16 walkFlags) {
	debug(8, "Actor::realLocation objectId=%i", objectId);
	// With this flag x is an angle in steps of 22.5 degrees and y a distance, saved first because
	// y is overwritten.
	if (walkFlags & 0x04) {
		const int distance = position.y;
		if (_vm->_scene->isIsoScene()) {
			// The tile axes are turned against the screen, hence two steps of extra angle and the
			// negated y. Angle 4 and distance 10 use entry 6 and give 7 and -8, as the shift
			// rounds down.
			const Common::Point &step = kAngleSteps[(position.x + 2) & 15];
			position.x = (distance * step.x) >> 8;
			position.y = (-(distance * step.y)) >> 8;
		} else {
			const Common::Point &step = kAngleSteps[position.x & 15];
			// The table is scaled by 256, and shifting by 6 instead of 8 leaves the result in
			// quarter pixels. Angle 4 and distance 10 give x = 2560 >> 6 = 40, which is ten
			// pixels.
			position.x = (distance * step.x) >> 6;
			position.y = (distance * step.y) >> 6;
		}
	}
	if (validActorId(objectId)) {
		const ActorEntry *actor = getActor(objectId);
		position.x += actor->_place.x;
		position.y += actor->_place.y;
	} else if (validObjId(objectId)) {
		const ObjectEntry *obj = getObj(objectId);
		position.x += obj->_place.x;
		position.y += obj->_place.y;
	}
}

// Refreshes the record's screen point and scale, and in ordinary scenes its depth, then tells
// whether it is near enough to the view to be drawn. The margin of 64 pixels keeps sprites whose
// anchor lies just outside the picture.
bool Actor::placeOnScreen(GameObjectEntry *record) {
	const DisplayLayout &layout = _vm->getDisplayInfo();
	const int sceneHeight = _vm->_scene->getHeight();
	if (_vm->_scene->isIsoScene()) {
		record->_screenPoint = _vm->_isoMap->tileCoordsToScreenPoint(record->_place);
		record->_scale = 256;
	} else {
		const int middle = sceneHeight - record->_place.y / 4;
		int beginSlope, endSlope;
		_vm->_scene->getSlopes(beginSlope, endSlope);
		// A scene without perspective has its slopes at the height itself.
		record->_depth = endSlope != 0 ? 14 * middle / endSlope + 1 : 1;
		// The scale runs from 256 at the near slope down to 1 at the far one. With slopes 40 and
		// 140 a middle of 90 gives 256 - 50 * 256 / 100 = 128. Equal slopes do not reach the
		// division, because one of the first two tests then holds.
		if (middle <= beginSlope)
			record->_scale = 256;
		else if (middle >= endSlope)
			record->_scale = 1;
		else
			record->_scale = 256 - (middle - beginSlope) * 256 / (endSlope - beginSlope);
		// z is already in pixels, so it is subtracted without dividing.
		record->_screenPoint.x = (int16)(record->_place.x / 4);
		record->_screenPoint.y = (int16)(record->_place.y / 4 - record->_place.z);
	}
	const int x = record->_screenPoint.x, y = record->_screenPoint.y;
	return x > -64 && x < layout.logicalWidth + 64 && y > -64 && y < sceneHeight + 64;
}

// Chooses the sprite set and frame of a record; on false the caller must skip the record. The
// world map shows the protagonist alone, with a fixed frame of the main set.
bool Actor::getSpriteParams(GameObjectEntry *record, int &frameNumber, SpriteSet *&spriteList) {
	if (_vm->_scene->currentSceneResourceId() == kWorldMapSceneResource) {
		if (!(record->_recordFlags & kActorProtagonist))
			return false;
		frameNumber = 8;
		spriteList = &_vm->_sprite->_mainSet;
	} else if (validActorId(record->_objectId)) {
		ActorEntry *actor = static_cast<ActorEntry *>(record);
		// updateActorsScene() drops the sprites on a scene change, so they are loaded here the
		// first time the actor is drawn or picked.
		if (actor->_sprites.count == 0)
			loadSpriteListFor(actor);
		frameNumber = actor->_shownFrame;
		spriteList = &actor->_sprites;
	} else {
		frameNumber = record->_spriteResource;
		spriteList = &_vm->_sprite->_mainSet;
	}
	if (frameNumber < 0 || frameNumber >= spriteList->count) {
		debug(1, "Actor::getSpriteParams frameNumber invalid for %s id 0x%X (%d)",
			validObjId(record->_objectId) ? "object" : "actor", record->_objectId, frameNumber);
		return false;
	}
	return true;
}

void Actor::buildDrawList() {
	// The storage stays from frame to frame.
	_paintOrder.resize(0);
	const bool iso = _vm->_scene->isIsoScene();
	auto insert = [&](GameObjectEntry *record) {
		const int key = sortKey(record, iso);
		int at = 0;
		// Equal keys go behind those already inserted. Actors are inserted first, so on a tie an
		// object is painted over an actor.
		while (at < (int)_paintOrder.size() && key >= sortKey(_paintOrder[at], iso))
			++at;
		_paintOrder.insert_at(at, record);
	};
	for (int i = 0; i < _actorCount; ++i) {
		ActorEntry *actor = _actorList[i];
		if (actor->_isPresent && placeOnScreen(actor))
			insert(actor);
	}
	const int scene = _vm->_scene->currentSceneNumber();
	for (int i = 0; i < _objectCount; ++i) {
		ObjectEntry *obj = _objectList[i];
		if (!obj->_isDisabled && obj->_homeScene == scene && placeOnScreen(obj))
			insert(obj);
	}
}

// During a cutaway the actors are left out but the speech text still appears. Without a scene or
// its entries nothing is drawn, text included.
void Actor::drawAll() {
	if (!_vm->_anim->isCutawayActive()) {
		if (_vm->_scene->currentSceneNumber() <= 0 || _vm->_scene->entryListCount() == 0)
			return;
		buildDrawList();
		Surface &backBuffer = _vm->_gfx->getBackBuffer();
		DepthMask mask;
		// Stays null when the scene has no mask, so the sprites are drawn without one.
		const DepthMask *depthMask = 0;
		if (_vm->_scene->isBGMaskPresent()) {
			byte *buffer;
			size_t length;
			_vm->_scene->getBGMaskInfo(mask.width, mask.height, buffer, length);
			mask.data = buffer;
			depthMask = &mask;
		}
		for (GameObjectEntry *record : _paintOrder) {
			int frameNumber;
			SpriteSet *spriteList;
			if (!getSpriteParams(record, frameNumber, spriteList))
				continue;
			if (_vm->_scene->isIsoScene())
				_vm->_isoMap->drawSprite(backBuffer, *spriteList, frameNumber, record->_place, record->_screenPoint,
					record->_scale);
			else
				_vm->_sprite->drawBehindMask(backBuffer, _vm->_scene->getSceneClip(), *spriteList, frameNumber,
					record->_screenPoint, record->_scale, record->_depth, depthMask);
		}
	}
	drawSpeechText();
}

// Rebuilds the paint order first, so the test uses current positions. The test is on opaque
// pixels, so a click through a gap in a sprite does not count; 0 means nothing was hit.
uint16 Actor::pickAt(const Common::Point &point, bool skipProtagonist) {
	if (!_vm->_scene->getSceneClip().contains(point))
		return 0;
	buildDrawList();
	for (GameObjectEntry *record : _paintOrder) {
		if (skipProtagonist && record == _protagonist)
			continue;
		int frameNumber;
		SpriteSet *spriteList;
		if (!getSpriteParams(record, frameNumber, spriteList))
			continue;
		if (_vm->_sprite->isOpaqueAt(*spriteList, frameNumber, record->_screenPoint, record->_scale, point))
			return record->_objectId;
	}
	return 0;
}

// Actions run at a fixed rate, speech on each call that gets past the first test.
void Actor::tick(uint32 msec) {
	// The game holds still while the player types a number.
	if (_vm->_scene->entryListCount() == 0 || (_vm->_interface && _vm->_interface->isNumberInput()))
		return;
	_tickAccumulator += msec;
	// With a rate of 10 the actions run once more than 100 milliseconds have gathered. The rest is
	// thrown away, so a long delay causes one update, not a burst of them.
	if (_tickAccumulator > 1000 / _actionRate) {
		_tickAccumulator = 0;
		updateActions(msec, false);
	}
	updateSpeech(msec);
}

void Actor::wakeWalkers(ActorEntry *actor) {
	_vm->_script->wakeThreadsOn(kWaitTypeWalk, actor);
}

// Advances the present, enabled actors by one action step. setup is true for the pass that
// updateActorsScene() makes, in which followers must hold the places just given to them.
void Actor::updateActions(uint32 msec, bool setup) {
	(void)msec;
	const bool iso = _vm->_scene->isIsoScene();
	for (int i = 0; i < _actorCount; ++i) {
		ActorEntry *actor = _actorList[i];
		if (!actor->_isPresent || actor->_isDisabled)
			continue;
		// This actor of the first game is moved by its own routine and skips the action switch.
		if (_vm->getGameType() == kGameTypeFirst && i == kPursuerIndex) {
			movePursuer(actor);
			continue;
		}
		const uint16 id = actor->_objectId;
		switch (actor->_actionKind) {
		case kActionWait: {
			if (!setup && (actor->_recordFlags & kActorFollower)) {
				// Following may start a walk; the waiting pose must then not overwrite it.
				followLeader(actor);
				if (actor->_actionKind != kActionWait)
					break;
			}
			if (actor->_watchedObject != 0)
				faceTowardsObject(id, actor->_watchedObject);
			if (actor->_recordFlags & kActorCycle) {
				const FrameRange &range = getActorFrameRange(id, getFrameType(kFrameStand));
				actor->_actionStep = range.frameCount >= 1 ? (actor->_actionStep + 1) % range.frameCount : 0;
				actor->_shownFrame = range.frameIndex + actor->_actionStep;
				break;
			}
			// A pose lasts four updates. Steps 0 to 32 try the waiting frames and 36 to 96 the
			// standing ones, so a round of 100 updates has 9 waiting and 16 standing poses. An
			// actor without waiting frames stands throughout.
			if ((actor->_actionStep & 3) == 0) {
				if (actor->_actionStep > 99)
					actor->_actionStep = 0;
				const FrameRange *range = &getActorFrameRange(id, getFrameType(kFrameWait));
				if (range->frameCount < 1 || actor->_actionStep > 33)
					range = &getActorFrameRange(id, getFrameType(kFrameStand));
				actor->_shownFrame = range->frameIndex;
				if (range->frameCount > 0)
					actor->_shownFrame += _vm->_rnd.getRandomNumber(range->frameCount - 1);
			}
			actor->_actionStep++;
			break;
		}
		case kActionWalkToPoint:
		case kActionWalkToLink:
			walkStep(actor);
			checkZones(actor);
			break;
		// Moves on without a target or a path, so something else has to change the action to stop
		// it. In ordinary scenes the step is doubled: facing 2 moves 12 units, or 3 pixels, per
		// update.
		case kActionWalkDir: {
			if (iso) {
				const Common::Point &step = kIsoDirectionSteps[actor->_moveDirection & 7];
				actor->_place.x += step.x;
				actor->_place.y += step.y;
			} else {
				const Common::Point &step = kDirectionSteps[actor->_moveDirection & 7];
				actor->_place.x += step.x * 2;
				actor->_place.y += step.y * 2;
			}
			const FrameRange &range = getActorFrameRange(id, actor->_walkFrameSet);
			if (++actor->_actionStep >= range.frameCount)
				actor->_actionStep = 0;
			actor->_shownFrame = range.frameIndex + actor->_actionStep;
			checkZones(actor);
			break;
		}
		case kActionSpeak: {
			if (++actor->_actionStep > 63)
				actor->_actionStep = 0;
			const FrameRange &gesture = getActorFrameRange(id, getFrameType(kFrameGesture));
			// The gesture plays once at the start of a round of 64 steps. After it, the mouth
			// changes on even steps.
			if (actor->_actionStep < gesture.frameCount) {
				actor->_shownFrame = gesture.frameIndex + actor->_actionStep;
			} else if ((actor->_actionStep & 1) == 0) {
				const FrameRange &speak = getActorFrameRange(id, getFrameType(kFrameSpeak));
				// The random number includes its upper limit: three speaking frames give 0 to 3,
				// where 0 is the standing frame and 1 to 3 the speaking ones.
				const int k = (int)_vm->_rnd.getRandomNumber(MAX<int>(speak.frameCount, 0));
				actor->_shownFrame = k == 0 ? getActorFrameRange(id, getFrameType(kFrameStand)).frameIndex
				                            : speak.frameIndex + k - 1;
			}
			break;
		}
		case kActionCycleFrames:
		case kActionPongFrames: {
			// The pause counts the updates a frame is held beyond its own: with a pause of 2 each
			// frame lasts three updates.
			if (actor->_cycleCountdown > 0) {
				actor->_cycleCountdown--;
				break;
			}
			actor->_cycleCountdown = actor->_cyclePause;
			actor->_actionStep++;
			const FrameRange &range = getActorFrameRange(id, actor->_cycleSequence);
			int state;
			if (actor->_actionKind == kActionPongFrames) {
				// There and back takes 2 * n - 2 steps, so the end frames are not shown twice.
				// Four frames run 0, 1, 2, 3, 2, 1: step 4 gives 8 - 4 - 2 = 2. Without the loop
				// flag the actor freezes on the frame last shown.
				if (actor->_actionStep >= 2 * range.frameCount - 2) {
					if (!(actor->_motionFlags & kMotionLoop)) {
						actor->_actionKind = kActionFreeze;
						break;
					}
					actor->_actionStep = 0;
				}
				state = actor->_actionStep >= range.frameCount ? 2 * range.frameCount - actor->_actionStep - 2
				                                               : actor->_actionStep;
			} else {
				if (actor->_actionStep >= range.frameCount) {
					if (!(actor->_motionFlags & kMotionLoop)) {
						actor->_actionKind = kActionFreeze;
						break;
					}
					actor->_actionStep = 0;
				}
				state = actor->_actionStep;
			}
			// A random frame replaces the state, but _actionStep still counts, so the animation
			// ends after the same time.
			if ((actor->_motionFlags & kMotionRandom) && range.frameCount > 0)
				state = (int)_vm->_rnd.getRandomNumber(range.frameCount - 1);
			actor->_shownFrame = (actor->_motionFlags & kMotionBackwards)
				? range.frameIndex + range.frameCount - state - 1 : range.frameIndex + state;
			break;
		}
		// _actionStep holds the updates left. Dividing the remaining distance by it makes the fall
		// arrive exactly despite rounding: 10 units in 3 updates go 3, 3, 4. Height and speed are
		// kept in sixteenths, hence the shift by 4.
		case kActionFall:
			if (actor->_actionStep > 0) {
				const int n = actor->_actionStep--;
				actor->_place.x += (actor->_walkGoal.x - actor->_place.x) / n;
				actor->_place.y += (actor->_walkGoal.y - actor->_place.y) / n;
				actor->_fallSpeed = (int16)(actor->_fallSpeed + actor->_fallGravity);
				actor->_fallHeight = (int16)(actor->_fallHeight + actor->_fallSpeed);
				actor->_place.z = actor->_fallHeight >> 4;
			} else {
				// Landing on the goal corrects z, which the speed and gravity need not have met,
				// and releases the scripts that wait for the actor.
				actor->_place = actor->_walkGoal;
				actor->_actionKind = kActionFreeze;
				wakeWalkers(actor);
			}
			break;
		case kActionClimb: {
			// _cyclePause serves as an update counter here, with one step of 8 units on every
			// fourth update. The cycle actions read the same field as their pause.
			if (++actor->_cyclePause % 4 != 0)
				break;
			// Climbing down plays the frames backwards and climbing up forwards. Less than 8 units
			// from the goal, the actor snaps onto it instead of swinging around it.
			if (actor->_place.z >= actor->_walkGoal.z + 8) {
				actor->_place.z -= 8;
				actor->_actionStep--;
			} else if (actor->_place.z <= actor->_walkGoal.z - 8) {
				actor->_place.z += 8;
				actor->_actionStep++;
			} else {
				actor->_place.z = actor->_walkGoal.z;
				actor->_actionKind = kActionFreeze;
				wakeWalkers(actor);
			}
			const FrameRange &range = getActorFrameRange(id, actor->_cycleSequence);
			if (actor->_actionStep < 0)
				actor->_actionStep = range.frameCount - 1;
			if (actor->_actionStep >= range.frameCount)
				actor->_actionStep = 0;
			actor->_shownFrame = range.frameIndex + actor->_actionStep;
			break;
		}
		default:
			break;
		}
	}
}

// Prepares the actors after a scene change. The steps depend on one another: the protagonist must
// be found before it is placed, and placed before the followers line up around it. A negative
// entrance leaves the protagonist where it is, and one past the list uses the first.
void Actor::updateActorsScene(int entrance) {
	Scene *scene = _vm->_scene;
	const int sceneNumber = scene->currentSceneNumber();
	if (sceneNumber == 0)
		error("Actor::updateActorsScene _vm->_scene->currentSceneNumber() == 0");
	if (_vm->_sound)
		_vm->_sound->stopSpeech();
	_speech.stringsCount = 0;
	_speech.showing = false;
	_protagonist = 0;
	const bool worldMap = _vm->getGameType() == kGameTypeFirst && scene->currentSceneResourceId() == kWorldMapSceneResource;
	for (int i = 0; i < _actorCount; ++i) {
		ActorEntry *actor = _actorList[i];
		actor->_isPresent = false;
		// The zones of the last scene are gone.
		actor->_zoneUnder = 0;
		actor->_sprites.freeMem();
		actor->_sprites = SpriteSet();
		if (actor->_isDisabled)
			continue;
		// The protagonist, the followers and the first actor come along into the new scene. On the
		// world map of the first game, just the flagged protagonist does.
		if ((actor->_recordFlags & (kActorProtagonist | kActorFollower)) || i == 0) {
			if (actor->_recordFlags & kActorProtagonist) {
				actor->_walkGoal = actor->_place;
				_protagonist = _cameraActor = actor;
			} else if (worldMap) {
				continue;
			}
			actor->_homeScene = sceneNumber;
		}
		if (actor->_homeScene == sceneNumber) {
			actor->_isPresent = true;
			// Random starting steps keep the waiting actors from changing pose together. They are
			// multiples of 4, so the first updateActions() picks a frame at once instead of
			// leaving the old one.
			actor->_actionStep = (int32)_vm->_rnd.getRandomNumber(7) * 4;
		}
	}
	if (!_protagonist)
		error("Assertion failed _protagonist (%s, %d)", "engines/saga/actor", __LINE__);

	if (entrance >= 0 && scene->entryListCount() > 0) {
		if (entrance >= scene->entryListCount())
			entrance = 0;
		const SceneEntry *entry = scene->getEntry(entrance);
		if (scene->isIsoScene())
			_protagonist->_place = WorldPos(entry->x, entry->y, entry->z);
		else
			_protagonist->_place = WorldPos(entry->x * 4, entry->y * 4, entry->z * 4);
		if (_vm->getGameType() == kGameTypeFirst && sceneNumber >= 53 && sceneNumber <= 66)
			_protagonist->_place.y += 10;
		_protagonist->_facing = _protagonist->_moveDirection = entry->facing;
	}
	_protagonist->_actionKind = kActionWait;
	if (!scene->isIsoScene())
		scene->initDoorsState();
	// The followers stand behind the protagonist on either side. With facing 4, down, the first
	// gets direction 7 and the second 9 & 7 = 1, up left and up right.
	int direction = _protagonist->_facing + 3;
	placeOnScreen(_protagonist);
	for (int i = 0; i < _actorCount; ++i) {
		ActorEntry *actor = _actorList[i];
		if (!(actor->_recordFlags & kActorFollower) || actor->_isDisabled)
			continue;
		actor->_facing = actor->_moveDirection = _protagonist->_facing;
		actor->_walkStepsCount = actor->_walkStepIndex = 0;
		actor->_actionKind = kActionWait;
		actor->_place.z = _protagonist->_place.z;
		if (!scene->isIsoScene()) {
			const Common::Point &step = kDirectionSteps[direction & 7];
			WorldPos p = _protagonist->_place;
			// Walks the spot away from the protagonist for up to 30 steps, sliding along x or y
			// when the diagonal is blocked. Direction 1 on free ground ends 120 units right and 60
			// up, which is 30 and 15 pixels. If the first step is blocked on every side, the
			// follower shares the protagonist's spot.
			for (int n = 0; n < 30; ++n) {
				if (isFollowerSpot(WorldPos(p.x + step.x, p.y + step.y, p.z))) {
					p.x += step.x;
					p.y += step.y;
				} else if (isFollowerSpot(WorldPos(p.x + step.x, p.y, p.z))) {
					p.x += step.x;
				} else if (isFollowerSpot(WorldPos(p.x, p.y + step.y, p.z))) {
					p.y += step.y;
				} else {
					break;
				}
			}
			actor->_place.x = p.x;
			actor->_place.y = p.y;
		} else {
			_vm->_isoMap->placeOnTileMap(_protagonist->_place, actor->_place, 3, (uint16)(direction & 7));
		}
		direction += 2;
	}
	// Gives the actors a current frame before the scene is first drawn.
	updateActions(0, true);
	if (scene->isIsoScene())
		_vm->_isoMap->adjustScroll(true);
}

// The state is recorded even when no frames can be switched.
void Actor::setLeaderState(int state) {
	_leaderState = state;
	// A state the chapter did not bring keeps the frames the leader has.
	if (_vm->getGameType() == kGameTypeFirst || !_protagonist || _leaderStateCount == 0)
		return;
	if (state < 0 || state >= _leaderStateCount) {
		warning("Actor::setProtagState wrong state %d of %d", state, _leaderStateCount);
		return;
	}
	// The leader borrows these frames, so the array must stay in place while they are in use. With
	// 10 sets and state 3, frame type 0 is set 3 and the count is 7, which keeps
	// getActorFrameRange() inside the array.
	_protagonist->_frameSets = &_leaderStateFrames[state];
	// Frame types count on from the state, as far as the states go.
	_protagonist->_frameSetCount = _leaderStateCount - state;
}

void Actor::cmActorWalkTo(int argc, const char **argv) {
	(void)argc;
	// Base 0 lets the id be typed in decimal or as 0x hexadecimal.
	const uint16 actorId = (uint16)strtol(argv[1], 0, 0);
	// getActor() would end the game on a bad id or before a protagonist exists, so a mistyped
	// command is answered here.
	if (!validActorId(actorId) || (actorId == kProtagonistId && !_protagonist)) {
		_vm->_console->consolePrintf("Actor::cmActorWalkTo Invalid actorId 0x%X.\n", actorId);
		return;
	}
	// The coordinates are typed in pixels and converted to quarter pixels.
	walkTo(actorId, WorldPos(atoi(argv[2]) * 4, atoi(argv[3]) * 4, 0));
}

} // End of namespace Saga
