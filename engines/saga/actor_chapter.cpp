// The second game's cast and objects, read from the lists each chapter
// names. The lists are checked as they are read: a length that does not
// hold the records, or a record whose walk state is not blank, stops the
// game with a message saying which.

#include "engines/saga/actor.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/saga/rscfile.h"

#include <stdio.h>
#include <stdlib.h>

namespace Saga {

namespace {

const size_t kActorRecordLength = 228;
const size_t kObjectRecordLength = 52;
const size_t kLeaderStateLength = 16;
const size_t kWalkDataLength = 128;
const size_t kActorTailLength = 6;

// The walk state every record must hold blank, checked before any record
// replaces the cast; the first fault, or null.
const char *walkStateFault(const byte *resource, size_t length) {
	static char message[32];
	for (size_t offset = 0; offset + kActorRecordLength <= length; offset += kActorRecordLength) {
		const byte *record = resource + offset;
		if (READ_LE_UINT16(record + 70) != 0)
			return "movementSpeed != 0";
		for (size_t w = 0; w < kWalkDataLength; ++w)
			if (record[72 + w] != 0)
				return "walk[128] != 0";
		if (record[200] != 0)
			return "walkStepCount != 0";
		if (record[201] != 0)
			return "walkStepIndex != 0";
		for (size_t t = 0; t < kActorTailLength; ++t) {
			if (record[222 + t] != 0) {
				snprintf(message, sizeof(message), "acv[%d] != 0", (int)t);
				return message;
			}
		}
	}
	return 0;
}

// What actor and object records begin with alike, up to the sprite list.
void readRecordHead(MemoryReadStreamEndian &readS, GameObjectEntry &record) {
	readS.seek(5, SEEK_CUR);
	record._recordFlags = readS.readByte();
	record._nameNumber = readS.readUint16();
	record._homeScene = readS.readSint32();
	record._place.x = readS.readUint16();
	record._place.y = readS.readUint16();
	record._place.z = readS.readUint16();
	record._screenPoint.x = readS.readSint16();
	record._screenPoint.y = readS.readSint16();
	record._scale = readS.readSint16();
	record._depth = readS.readSint16();
	record._spriteResource = readS.readSint32();
}

} // End of anonymous namespace

void Actor::loadActorList(int protagonistIndex, int actorCount, int actorsResourceId, int leaderStateCount,
	int leaderStatesResourceId) {
	freeActors();
	byte *resource;
	size_t length;
	_vm->_resource->loadResource(_resContext, actorsResourceId, resource, length);
	if (actorCount < 0 || length != (size_t)actorCount * kActorRecordLength) {
		free(resource);
		error("Actor::loadActorList wrong actorlist length");
	}
	if (protagonistIndex < 0 || protagonistIndex >= actorCount) {
		free(resource);
		error("Actor::loadActorList protagonist %d of %d actors", protagonistIndex, actorCount);
	}
	if (const char *fault = walkStateFault(resource, length)) {
		free(resource);
		error("Actor::loadActorList %s", fault);
	}
	_actorCount = actorCount;
	_actorList = new ActorEntry *[_actorCount];
	MemoryReadStreamEndian readS(resource, (uint32)length, false);
	for (int i = 0; i < _actorCount; ++i) {
		ActorEntry *actor = new ActorEntry;
		_actorList[i] = actor;
		actor->_listIndex = i;
		actor->_objectId = (uint16)(kActorIdBase + i);
		debug(4, "init actor id=0x%x index=%d", actor->_objectId, i);
		readRecordHead(readS, *actor);
		actor->_frameListResourceId = readS.readSint32();
		debug(4, "%d: %d, %d [%d]", i, actor->_spriteResource, actor->_frameListResourceId, actor->_nameNumber);
		actor->_scriptEntry = readS.readSint32();
		readS.seek(12, SEEK_CUR);
		actor->_textColor = readS.readByte();
		actor->_actionKind = readS.readByte();
		actor->_facing = readS.readByte();
		actor->_moveDirection = readS.readByte();
		actor->_actionStep = readS.readSint16();
		actor->_shownFrame = readS.readSint16();
		actor->_walkGoal.x = readS.readSint16();
		actor->_walkGoal.y = readS.readSint16();
		actor->_walkGoal.z = readS.readSint16();
		actor->_stepGoal.x = readS.readSint16();
		actor->_stepGoal.y = readS.readSint16();
		actor->_stepGoal.z = readS.readSint16();
		readS.seek(2 + kWalkDataLength + 2 + 12, SEEK_CUR);
		actor->_watchedObject = readS.readUint16();
		actor->_motionFlags = readS.readUint16();
		readS.seek(4 + kActorTailLength, SEEK_CUR);
	}
	free(resource);

	_actorList[protagonistIndex]->_recordFlags |= kActorProtagonist | kActorExtended;
	for (int i = 0; i < _actorCount; ++i)
		loadActorResources(_actorList[i]);
	_protagonist = _cameraActor = _actorList[protagonistIndex];
	_leaderState = 0;

	// A chapter that brings no leader states leaves its protagonist none of
	// the last chapter's to take.
	_leaderStateFrames.clear();
	_leaderStateCount = 0;
	if (leaderStatesResourceId == 0)
		return;
	_vm->_resource->loadResource(_resContext, leaderStatesResourceId, resource, length);
	// States past the resource are not there.
	size_t count = leaderStateCount > 0 ? (size_t)leaderStateCount : 0;
	if (count * kLeaderStateLength > length) {
		warning("Actor::loadActorList %d leader states in %d bytes", leaderStateCount, (int)length);
		count = length / kLeaderStateLength;
	}
	_leaderStateFrames.resize(count);
	_leaderStateCount = (int32)count;
	MemoryReadStreamEndian statesS(resource, (uint32)length, false);
	for (FrameSet &state : _leaderStateFrames) {
		for (FrameRange &range : state.directions) {
			range.frameIndex = statesS.readUint16();
			range.frameCount = statesS.readUint16();
		}
	}
	free(resource);
	if (_leaderStateCount > 0) {
		_protagonist->_frameSets = &_leaderStateFrames[0];
		_protagonist->_frameSetCount = _leaderStateCount;
	}
}

void Actor::loadObjList(int objectCount, int objectsResourceId) {
	freeObjects();
	byte *resource;
	size_t length;
	_vm->_resource->loadResource(_resContext, objectsResourceId, resource, length);
	// Objects the resource does not hold are not made up.
	size_t count = objectCount > 0 ? (size_t)objectCount : 0;
	if (count * kObjectRecordLength > length) {
		warning("Actor::loadObjList %d objects in %d bytes", objectCount, (int)length);
		count = length / kObjectRecordLength;
	}
	_objectCount = (int)count;
	_objectList = new ObjectEntry *[count ? count : 1];
	MemoryReadStreamEndian readS(resource, (uint32)length, false);
	for (int i = 0; i < _objectCount; ++i) {
		ObjectEntry *obj = new ObjectEntry;
		_objectList[i] = obj;
		obj->_listIndex = i;
		obj->_objectId = (uint16)(kObjectIdBase + i);
		debug(9, "init object id=%d index=%d", obj->_objectId, i);
		readRecordHead(readS, *obj);
		if (readS.readUint32() != 0) {
			free(resource);
			error("Actor::loadObjList frameListResourceId != 0");
		}
		obj->_scriptEntry = readS.readSint32();
		readS.seek(12, SEEK_CUR);
		obj->_useFlags = readS.readUint16();
	}
	free(resource);
}

} // End of namespace Saga
