/*
 * Writes the state of the actors and objects to a save and brings it back in two stages. saveState
 * puts out the leader state, the actors and then the objects as bare little-endian fields without
 * tags, so the readers must take the same fields in the same order. loadState copies the rest of
 * the stream to memory and parses it through SavedBytes into a SavedActorState, checking counts
 * and places on the way. The live actors change only in restoreState, so a damaged save can be
 * refused before it touches them.
 */
#include "engines/saga/actor.h"

#include "common/array.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/util.h"

#include <initializer_list>
#include <string.h>

namespace Saga {

namespace {

// A saved facing must lie from 0 to kDirectionCount - 1. The stranded values are an index into the
// actor list and the x and y that restoreState gives that actor.
enum {
	kDirectionCount = 8,
	kStrandedActor = 122,
	kStrandedActorX = 130,
	kStrandedActorY = 55
};

// One record takes 38 bytes: 2 for the flags, 24 for the six numbers up to place.z, 4 for the
// screen point and 8 for depth and scale. readObjectRecord mirrors this order, so a field added on
// one side alone shifts everything read after it.
void writeObjectRecord(Common::WriteStream &out, const GameObjectEntry &obj) {
	out.writeUint16LE(obj._recordFlags);
	out.writeSint32LE(obj._nameNumber);
	out.writeSint32LE(obj._homeScene);
	out.writeSint32LE(obj._spriteResource);
	out.writeSint32LE(obj._place.x);
	out.writeSint32LE(obj._place.y);
	out.writeSint32LE(obj._place.z);
	out.writeSint16LE(obj._screenPoint.x);
	out.writeSint16LE(obj._screenPoint.y);
	out.writeSint32LE(obj._depth);
	out.writeSint32LE(obj._scale);
}

// A save's values read from memory without a virtual call for each byte (a
// save holds every actor and object of the game, field by field); past the
// end, as a stream does, the missing bytes read 0 and the failure stays.
class SavedBytes {
public:
	// The bytes are borrowed, not copied, so they must outlive the reader. No read moves _pos
	// beyond _size, which keeps the unsigned _size - _pos from wrapping.
	SavedBytes(const byte *data, uint32 size) : _data(data), _size(size) {}

	byte readByte() {
		if (_pos < _size)
			return _data[_pos++];
		_ioFailed = true;
		return 0;
	}
	// A value the data ends within keeps the bytes it has.
	uint16 readUint16LE() {
		if (_size - _pos >= 2) {
			_pos += 2;
			return READ_LE_UINT16(_data + _pos - 2);
		}
		// The low byte is read in a statement of its own because C++ does not fix the order of two
		// calls joined by |. With only the byte 0x34 left, the result is 0x0034 and the failure is
		// set.
		const uint16 low = readByte();
		return (uint16)(low | (readByte() << 8));
	}
	uint32 readUint32LE() {
		if (_size - _pos >= 4) {
			_pos += 4;
			return READ_LE_UINT32(_data + _pos - 4);
		}
		// With the three bytes 0x11, 0x22, 0x33 left, low is 0x2211 and the upper half 0x0033,
		// giving 0x00332211.
		const uint32 low = readUint16LE();
		return low | ((uint32)readUint16LE() << 16);
	}
	// Count bytes; those past the end read as 0.
	void read(byte *to, uint32 count) {
		// An empty array may pass a null pointer here, which memcpy must not be given even for
		// zero bytes.
		if (count == 0)
			return;
		const uint32 there = MIN(count, _size - _pos);
		memcpy(to, _data + _pos, there);
		_pos += there;
		if (there < count) {
			memset(to + there, 0, count - there);
			_ioFailed = true;
		}
	}
	int16 readSint16LE() { return (int16)readUint16LE(); }
	int32 readSint32LE() { return (int32)readUint32LE(); }

	uint32 size() const { return _size; }
	uint32 pos() const { return _pos; }
	bool ioFailed() const { return _ioFailed; }

private:
	const byte *_data;
	uint32 _size;
	uint32 _pos = 0;
	bool _ioFailed = false;
};

void readObjectRecord(SavedBytes &in, GameObjectEntry &obj) {
	obj._recordFlags = in.readUint16LE();
	obj._nameNumber = in.readSint32LE();
	obj._homeScene = in.readSint32LE();
	obj._spriteResource = in.readSint32LE();
	obj._place.x = in.readSint32LE();
	obj._place.y = in.readSint32LE();
	obj._place.z = in.readSint32LE();
	obj._screenPoint.x = in.readSint16LE();
	obj._screenPoint.y = in.readSint16LE();
	obj._depth = in.readSint32LE();
	obj._scale = in.readSint32LE();
}

void writeWorldPos(Common::WriteStream &out, const WorldPos &pos) {
	out.writeSint32LE(pos.x);
	out.writeSint32LE(pos.y);
	out.writeSint32LE(pos.z);
}

WorldPos readWorldPos(SavedBytes &in) {
	WorldPos pos;
	pos.x = in.readSint32LE();
	pos.y = in.readSint32LE();
	pos.z = in.readSint32LE();
	return pos;
}

// Takes over the saved fields only, so anything else the live entry holds stays as it is. A new
// saved field has to be added here as well as to the record's reader and writer.
void copyObjectRecord(GameObjectEntry &to, const GameObjectEntry &from) {
	to._recordFlags = from._recordFlags;
	to._nameNumber = from._nameNumber;
	to._homeScene = from._homeScene;
	to._spriteResource = from._spriteResource;
	to._place = from._place;
	to._screenPoint = from._screenPoint;
	to._depth = from._depth;
	to._scale = from._scale;
}

// Far past the largest scene or isometric map of either game, and near
// enough that the walking and drawing sums stay within an int.
const int32 kFarthestPlace = 1 << 20;

// Both limits themselves are allowed. Comparing with each bound also works for the lowest int32,
// whose absolute value does not fit the type.
bool onAnyScene(const WorldPos &place) {
	for (int32 coordinate : { place.x, place.y, place.z }) {
		if (coordinate < -kFarthestPlace || coordinate > kFarthestPlace)
			return false;
	}
	return true;
}

// Returns false at the first value it refuses, with state then only partly filled. The actor and
// object counts come from the running game, as the save does not hold them.
bool readSavedState(SavedBytes &in, uint32 version, int actorCount, int objectCount, SavedActorState &state) {
	// Every count is checked against the bytes the file still holds, so a
	// damaged one cannot ask for more memory than the file is long.
	state.leaderState = in.readSint16LE();
	// Clearing first makes resize build new records, so fields that an older version lacks are not
	// left over from an earlier load.
	state.actors.clear();
	state.actors.resize(actorCount);
	for (int i = 0; i < actorCount; ++i) {
		SavedActorRecord &a = state.actors[i];
		readObjectRecord(in, a.object);
		a.motionFlags = in.readUint16LE();
		a.actionKind = in.readSint32LE();
		a.facing = in.readSint32LE();
		a.moveDirection = in.readSint32LE();
		a.actionStep = in.readSint32LE();
		a.watchedObject = in.readUint16LE();
		a.cycleSequence = in.readSint32LE();
		a.cyclePause = in.readByte();
		a.cycleCountdown = in.readByte();
		a.cycleMode = in.readByte();
		// Version 1 goes straight from cycleMode to shownFrame, version 2 adds the three fall
		// values, and later ones the three pursuer bytes too. These tests must follow the order in
		// saveState.
		if (version > 1) {
			a.fallSpeed = in.readSint16LE();
			a.fallGravity = in.readSint16LE();
			a.fallHeight = in.readSint16LE();
		}
		if (version > 2) {
			a.pursuerBaseFrame = in.readByte();
			a.pursuerStepCycle = in.readByte();
			a.pursuerMoveType = in.readByte();
		}
		a.shownFrame = in.readSint32LE();
		const int32 tileCount = in.readSint32LE();
		// A direction takes one byte, so there can be no more of them than bytes left. The sign is
		// tested before the cast, which would turn a negative count into a huge one.
		if (tileCount < 0 || (uint32)tileCount > in.size() - in.pos()) {
			warning("Actor::loadState actor %d has %d tile directions", i, tileCount);
			return false;
		}
		a.tileDirections.resize(tileCount);
		in.read(a.tileDirections.begin(), (uint32)tileCount);
		const int32 stepCount = in.readSint32LE();
		// A step is two 16-bit values, 4 bytes: with 10 bytes left, at most 2 steps are accepted.
		if (stepCount < 0 || (uint32)stepCount > (in.size() - in.pos()) / 4) {
			warning("Actor::loadState actor %d has %d walk steps", i, stepCount);
			return false;
		}
		a.walkSteps.resize(stepCount);
		for (Common::Point &step : a.walkSteps) {
			step.x = in.readSint16LE();
			step.y = in.readSint16LE();
		}
		a.walkStepsCount = in.readSint32LE();
		a.walkStepIndex = in.readSint32LE();
		a.walkGoal = readWorldPos(in);
		a.stepGoal = readWorldPos(in);
		a.walkFrameSet = in.readSint32LE();
		// Tested before the values are judged, so that a save cut short is reported as such and
		// not by the zeros read in place of its missing bytes.
		if (in.ioFailed()) {
			warning("Actor::loadState the file ends in actor %d", i);
			return false;
		}
		if (a.facing < 0 || a.facing >= kDirectionCount) {
			warning("Actor::loadState actor %d faces %d", i, a.facing);
			return false;
		}
		if (a.walkStepsCount < 0 || a.walkStepsCount > stepCount || a.walkStepIndex < 0 ||
				a.walkStepIndex > a.walkStepsCount) {
			warning("Actor::loadState actor %d is at walk step %d of %d (%d stored)", i, a.walkStepIndex, a.walkStepsCount,
				stepCount);
			return false;
		}
		for (const WorldPos *place : { &a.object._place, &a.walkGoal, &a.stepGoal }) {
			if (!onAnyScene(*place)) {
				warning("Actor::loadState actor %d stands or walks at %d,%d,%d, off any scene", i, place->x, place->y, place->z);
				return false;
			}
		}
	}
	state.objects.clear();
	state.objects.resize(objectCount);
	for (int i = 0; i < objectCount; ++i) {
		readObjectRecord(in, state.objects[i]);
		const WorldPos &place = state.objects[i]._place;
		// Once the data has run out, the place may be made of filled-in zeros, so it is not
		// judged. The loop runs on, and the test after it reports the short file.
		if (!in.ioFailed() && !onAnyScene(place)) {
			warning("Actor::loadState object %d lies at %d,%d,%d, off any scene", i, place.x, place.y, place.z);
			return false;
		}
	}
	if (in.ioFailed()) {
		warning("Actor::loadState the file ends in the objects");
		return false;
	}
	return true;
}

} // End of anonymous namespace

// Writes every field whatever its value, which is the layout readSavedState expects for a version
// above 2. The two path arrays carry their lengths in front, since these differ from actor to
// actor.
void Actor::saveState(Common::WriteStream &out) const {
	out.writeSint16LE((int16)_leaderState);
	for (int i = 0; i < _actorCount; ++i) {
		const ActorEntry *actor = _actorList[i];
		writeObjectRecord(out, *actor);
		out.writeUint16LE(actor->_motionFlags);
		out.writeSint32LE(actor->_actionKind);
		out.writeSint32LE(actor->_facing);
		out.writeSint32LE(actor->_moveDirection);
		out.writeSint32LE(actor->_actionStep);
		out.writeUint16LE(actor->_watchedObject);
		out.writeSint32LE(actor->_cycleSequence);
		out.writeByte(actor->_cyclePause);
		out.writeByte(actor->_cycleCountdown);
		out.writeByte(actor->_cycleMode);
		out.writeSint16LE(actor->_fallSpeed);
		out.writeSint16LE(actor->_fallGravity);
		out.writeSint16LE(actor->_fallHeight);
		out.writeByte(actor->_pursuerBaseFrame);
		out.writeByte(actor->_pursuerStepCycle);
		out.writeByte(actor->_pursuerMoveType);
		out.writeSint32LE(actor->_shownFrame);
		out.writeSint32LE((int32)actor->_tileSteps.size());
		for (byte direction : actor->_tileSteps)
			out.writeByte(direction);
		out.writeSint32LE((int32)actor->_walkSteps.size());
		for (const Common::Point &step : actor->_walkSteps) {
			out.writeSint16LE(step.x);
			out.writeSint16LE(step.y);
		}
		out.writeSint32LE(actor->_walkStepsCount);
		out.writeSint32LE(actor->_walkStepIndex);
		writeWorldPos(out, actor->_walkGoal);
		writeWorldPos(out, actor->_stepGoal);
		out.writeSint32LE(actor->_walkFrameSet);
	}
	for (int i = 0; i < _objectCount; ++i)
		writeObjectRecord(out, *_objectList[i]);
}

// Fills state and moves the stream, but changes no actor. The result tells whether state may be
// handed to restoreState.
bool Actor::loadState(Common::SeekableReadStream &in, uint32 version, SavedActorState &state) const {
	const uint32 start = in.pos();
	Common::Array<byte> rest;
	rest.resize(in.size() - start);
	if (!rest.empty())
		in.read(rest.begin(), (uint32)rest.size());
	SavedBytes bytes(rest.begin(), (uint32)rest.size());
	const bool taken = readSavedState(bytes, version, _actorCount, _objectCount, state);
	// The whole rest of the stream was read ahead, so it is set back to the first byte the parser
	// did not use. If 500 bytes were taken from position 100, the caller goes on at 600. On
	// failure it is left where parsing stopped.
	in.seek((int32)(start + bytes.pos()));
	return taken;
}

// Expects a state that loadState accepted, and checks none of the values again. Both loops stop at
// the shorter of the live list and the saved one.
void Actor::restoreState(const SavedActorState &state) {
	setLeaderState(state.leaderState);
	for (int i = 0; i < _actorCount && i < (int)state.actors.size(); ++i) {
		ActorEntry *actor = _actorList[i];
		const SavedActorRecord &a = state.actors[i];
		// A sprite list the game swapped since is loaded again when drawn.
		if (a.object._spriteResource != actor->_spriteResource)
			actor->_sprites.freeMem();
		// This overwrites _spriteResource, so it must come after the comparison above, which needs
		// the old number to see that the sprites have changed.
		copyObjectRecord(*actor, a.object);
		actor->_motionFlags = a.motionFlags;
		actor->_actionKind = a.actionKind;
		actor->_facing = a.facing;
		actor->_moveDirection = a.moveDirection;
		actor->_actionStep = a.actionStep;
		actor->_watchedObject = a.watchedObject;
		actor->_cycleSequence = a.cycleSequence;
		actor->_cyclePause = a.cyclePause;
		actor->_cycleCountdown = a.cycleCountdown;
		actor->_cycleMode = a.cycleMode;
		actor->_fallSpeed = a.fallSpeed;
		actor->_fallGravity = a.fallGravity;
		actor->_fallHeight = a.fallHeight;
		actor->_pursuerBaseFrame = a.pursuerBaseFrame;
		actor->_pursuerStepCycle = a.pursuerStepCycle;
		actor->_pursuerMoveType = a.pursuerMoveType;
		actor->_shownFrame = a.shownFrame;
		actor->_tileSteps = a.tileDirections;
		actor->_walkSteps = a.walkSteps;
		actor->_walkStepsCount = a.walkStepsCount;
		actor->_walkStepIndex = a.walkStepIndex;
		actor->_walkGoal = a.walkGoal;
		actor->_stepGoal = a.stepGoal;
		actor->_walkFrameSet = a.walkFrameSet;
		// The zone it stood in belongs to the scene being left.
		actor->_zoneUnder = 0;
	}
	// In the first game this actor comes back at one spot, whatever the
	// save says.
	if (_vm->getGameType() == kGameTypeFirst && kStrandedActor < _actorCount) {
		// Set after the loop, which would otherwise put the saved place back. Only x and y are
		// replaced; z stays as saved.
		_actorList[kStrandedActor]->_place.x = kStrandedActorX;
		_actorList[kStrandedActor]->_place.y = kStrandedActorY;
	}
	for (int i = 0; i < _objectCount && i < (int)state.objects.size(); ++i)
		copyObjectRecord(*_objectList[i], state.objects[i]);
}

} // End of namespace Saga
