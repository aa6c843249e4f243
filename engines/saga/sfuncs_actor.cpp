/*
 * Moves, turns, animates and places actors on behalf of scripts. Handlers pop their arguments from
 * the calling thread in a fixed order, look the actor up by id, and either edit its entry directly
 * or hand the work to the actor manager. Lengthy actions are started by setting the action kind
 * and its parameters. The thread may then be parked with waitWalk, unless the script asked to go
 * on at once. The last two handlers move the protagonist on an isometric map and leave it where it
 * is when no map is loaded.
 */
#include "engines/saga/script.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"

namespace Saga {

namespace {

// Bits of the scripts' walk flags. The facing mask covers bits 5 to 8, which sit at the same place
// in an actor's motion flags, so the field is copied across without a shift. The throw and climb
// handlers test kWalkAsync as well.
enum WalkFlags {
	kWalkBackwards = 0x01,
	kWalkAsync = 0x02,
	kWalkUseAngle = 0x04,
	kWalkFacingMask = 0x1E0
};

// Bits of the flags argument of sfCycleFrames. They are numbered apart from the actor's motion
// flags, so that handler translates them one by one and must not copy them over.
enum CycleFlags {
	kCyclePong = 0x01,
	kCycleOnce = 0x02,
	kCycleRandom = 0x04,
	kCycleReverse = 0x08
};

// A facing outside the eight directions would index past the frame sets:
// the actor keeps the one it has, and the rest of the call goes on.
void setFacing(ActorEntry *actor, int16 direction, const char *caller) {
	if (direction < 0 || direction > 7) {
		warning("%s wrong direction %d", caller, direction);
		return;
	}
	// The two directions are written together so that the shown facing and the direction of
	// movement agree.
	actor->_facing = actor->_moveDirection = direction;
}

} // End of anonymous namespace

// Walks with the walk flags' options; the thread waits unless told not to.
static void walkWithFlags(Actor *actors, ScriptThread *thread, uint16 actorId, uint16 objectId, int16 x, int16 y,
	uint16 walkFlags) {
	// The scripts give a target in x and y, so the height is taken from where the actor stands
	// now.
	ActorEntry *actor = actors->getActor(actorId);
	WorldPos target(x, y, actor->_place.z);
	// This adjusts the target in place, so it has to run before walkTo reads it.
	actors->realLocation(target, objectId, walkFlags);
	// A walk ordered by a script ends the following state; sfSetFollower has to be called again to
	// restore it.
	actor->_recordFlags &= ~kActorFollower;
	// The order of the test matters: walkTo runs even for an asynchronous walk, and the thread
	// waits just when the walk was accepted. Parking the thread does not leave this function, so
	// the motion flags below are still set.
	if (actors->walkTo(actorId, target) && !(walkFlags & kWalkAsync))
		thread->waitWalk(actor);
	if (walkFlags & kWalkBackwards)
		actor->_motionFlags |= kMotionBackwards;
	// The old facing field is cleared first, or its bits would mix with the new ones. Walk flags
	// of 0x0A3 contribute 0x0A0 here; the low option bits are masked out.
	actor->_motionFlags = (uint16)((actor->_motionFlags & ~kWalkFacingMask) | (walkFlags & kWalkFacingMask));
}

// Takes the target as given, with no object to measure from and no walk flags, and so leaves the
// motion flags alone here. If walkTo refuses the walk, the script goes straight on instead of
// waiting for an arrival.
void Script::sfScriptWalkTo(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	actor->_recordFlags &= ~kActorFollower;
	if (_vm->_actor->walkTo(actorId, WorldPos(x, y, actor->_place.z)))
		thread->waitWalk(actor);
}

// Starts the same walk as sfScriptWalkTo but ignores the result, so the script goes on at once
// whether or not the actor set off.
void Script::sfScriptWalkToAsync(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	actor->_recordFlags &= ~kActorFollower;
	_vm->_actor->walkTo(actorId, WorldPos(x, y, actor->_place.z));
}

// Passes 0 as the object id, since this walk has no object to be relative to. The flags are popped
// last, after the coordinates.
void Script::sfScriptWalk(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	const uint16 walkFlags = (uint16)thread->pop();
	walkWithFlags(_vm->_actor, thread, actorId, 0, x, y, walkFlags);
}

// The object id comes second on the stack, before the coordinates, unlike in sfScriptWalk;
// walkWithFlags then resolves the position against that object.
void Script::sfScriptWalkRelative(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const uint16 objectId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	const uint16 walkFlags = (uint16)thread->pop();
	walkWithFlags(_vm->_actor, thread, actorId, objectId, x, y, walkFlags);
}

// Does not wait for the arrival and leaves the follower flag as it was. The frame set is stored
// after walkTo, so the script's choice is the one that stands when the handler returns.
void Script::sfScriptSpecialWalk(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	const int16 walkFrameSequence = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	_vm->_actor->walkTo(actorId, WorldPos(x, y, actor->_place.z));
	actor->_walkFrameSet = walkFrameSequence;
}

// Accepts the id of an actor or of an object and changes x and y, keeping the height. An id that
// is neither has no effect, but its arguments are still popped.
void Script::sfScriptMoveTo(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	Actor *actors = _vm->_actor;
	if (actors->validActorId(objectId)) {
		ActorEntry *actor = actors->getActor(objectId);
		actor->_place.x = x;
		actor->_place.y = y;
	} else if (objectId >= kActorIdBase && actors->validObjId(objectId)) {
		ObjectEntry *obj = actors->getObj(objectId);
		obj->_place.x = x;
		obj->_place.y = y;
	}
}

// Puts the actor at the resolved position at once, without walking or waiting. The actor's height
// goes in as the starting z, and the whole result, z included, is stored back.
void Script::sfScriptMoveRelative(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const uint16 objectId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	const uint16 walkFlags = (uint16)thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	WorldPos location(x, y, actor->_place.z);
	_vm->_actor->realLocation(location, objectId, walkFlags);
	actor->_place = location;
	actor->_motionFlags = (uint16)((actor->_motionFlags & ~kWalkFacingMask) | (walkFlags & kWalkFacingMask));
}

// Stops the actor watching an object as well, and does so even when setFacing rejects the
// direction.
void Script::sfSetActorFacing(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 direction = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	setFacing(actor, direction, "sfSetActorFacing");
	actor->_watchedObject = 0;
}

// Records the object to watch and does not turn the actor here. The setting lasts until something
// replaces it, such as sfSetActorFacing or sfPlaceActor, which both reset it to 0.
void Script::sfFaceTowards(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const uint16 objectId = (uint16)thread->pop();
	_vm->_actor->getActor(actorId)->_watchedObject = objectId;
}

// An object id of 0 ends the following and, because the watched object is stored before the test,
// also clears what the actor was watching.
void Script::sfSetFollower(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const uint16 objectId = (uint16)thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	debug(1, "sfSetFollower(%d, %d) [%d]", actorId, objectId, actorId == kProtagonistId ? 0 : objectIdToIndex(actorId));
	actor->_watchedObject = objectId;
	if (objectId != 0) {
		actor->_recordFlags |= kActorFollower;
		// A no-follow bit left from earlier would contradict the follower flag just set.
		actor->_motionFlags &= ~kMotionNoFollow;
	} else {
		actor->_recordFlags &= ~kActorFollower;
	}
}

void Script::sfDoCenterActor(ScriptThread *thread, int nArgs, bool &) {
	_vm->_actor->setCameraActor(_vm->_actor->getActor((uint16)thread->pop()));
}

void Script::sfSetActorState(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 action = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	if (action == kActionWalkToPoint)
		wakeThreadsOn(kWaitTypeWalk, actor);
	actor->_actionKind = action;
	// A backwards bit left by an earlier walk or frame cycle would otherwise carry over into the
	// new action.
	actor->_motionFlags &= ~kMotionBackwards;
}

// Exchanges the positions of two actors and, if one of them is the protagonist, passes that role
// to the other. The flag in the entries and the actor manager's protagonist must change together,
// or the two would disagree about who leads.
void Script::sfSwapActors(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId1 = (uint16)thread->pop();
	const uint16 actorId2 = (uint16)thread->pop();
	Actor *actors = _vm->_actor;
	ActorEntry *actor1 = actors->getActor(actorId1);
	ActorEntry *actor2 = actors->getActor(actorId2);
	// This has to be a copy and not a reference, because the next line overwrites the first
	// actor's place.
	const WorldPos place = actor1->_place;
	actor1->_place = actor2->_place;
	actor2->_place = place;
	if (actor1->_recordFlags & kActorProtagonist) {
		actor1->_recordFlags &= ~kActorProtagonist;
		actor2->_recordFlags |= kActorProtagonist;
		actors->setProtagonist(actor2);
	} else if (actor2->_recordFlags & kActorProtagonist) {
		// The else matters: after the first branch actor2 carries the flag, and a separate test
		// would hand the role straight back.
		actor2->_recordFlags &= ~kActorProtagonist;
		actor1->_recordFlags |= kActorProtagonist;
		actors->setProtagonist(actor1);
	}
	if (_vm->getGameType() != kGameTypeFirst)
		warning("sfSwapActors: incomplete implementation");
}

void Script::sfCycleFrames(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 flags = thread->pop();
	const int16 frameSequence = thread->pop();
	const int16 delay = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	// Pong or cycle is the choice of action, while the other three options become motion flags.
	// For example, flags of 0x0A (once and reverse) give kActionCycleFrames with the backwards bit
	// set and no looping.
	actor->_actionKind = (flags & kCyclePong) ? kActionPongFrames : kActionCycleFrames;
	// Options of an earlier cycle are cleared first, since the lines below can just add bits.
	actor->_motionFlags &= ~(kMotionBackwards | kMotionLoop | kMotionRandom);
	// The sense is inverted here: scripts ask for a single run, while the actor stores the wish to
	// loop.
	if (!(flags & kCycleOnce))
		actor->_motionFlags |= kMotionLoop;
	if (flags & kCycleRandom)
		actor->_motionFlags |= kMotionRandom;
	if (flags & kCycleReverse)
		actor->_motionFlags |= kMotionBackwards;
	actor->_cycleSequence = frameSequence;
	// The countdown and, below, the step start from zero so that the new sequence does not inherit
	// the position of the one it replaces.
	actor->_cycleCountdown = 0;
	// The pause is held in a byte, so delays from 0 to 255 fit.
	actor->_cyclePause = (byte)delay;
	actor->_actionStep = 0;
}

void Script::sfSetFrame(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 frameType = thread->pop();
	const int16 frameOffset = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	const FrameRange &range = _vm->_actor->getActorFrameRange(actorId, frameType);
	// The offset counts from the first frame of the range: with a range starting at frame 40, an
	// offset of 3 shows frame 43.
	actor->_shownFrame = range.frameIndex + frameOffset;
	// A falling actor keeps its fall and merely changes its picture; freezing it would stop it in
	// the air.
	if (actor->_actionKind != kActionFall)
		actor->_actionKind = kActionFreeze;
}

// Sets position and facing, then either freezes the actor on a chosen frame or, for a negative
// frame type, leaves it waiting. The height is not touched.
void Script::sfPlaceActor(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	const int16 direction = thread->pop();
	const int16 frameType = thread->pop();
	const int16 frameOffset = thread->pop();
	debug(1, "sfPlaceActor(id = 0x%x, x=%d, y=%d, dir=%d, frameType=%d, frameOffset=%d)", actorId, x, y, direction,
		frameType, frameOffset);
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	actor->_place.x = x;
	actor->_place.y = y;
	setFacing(actor, direction, "sfPlaceActor");
	// The frame range is looked up below, so an actor without frame sets needs its resources
	// loaded first.
	if (actor->_frameSetCount == 0)
		_vm->_actor->loadActorResources(actor);
	if (frameType >= 0) {
		const FrameRange &range = _vm->_actor->getActorFrameRange(actorId, frameType);
		// Offsets count from 0, so in a range of four frames 3 is the last accepted and 4 ends the
		// program through error.
		if (frameOffset >= range.frameCount)
			error("Wrong frameOffset 0x%X", frameOffset);
		actor->_shownFrame = range.frameIndex + frameOffset;
		actor->_actionKind = kActionFreeze;
	} else {
		actor->_actionKind = kActionWait;
	}
	actor->_watchedObject = 0;
}

void Script::sfSetProtagState(ScriptThread *thread, int nArgs, bool &) {
	_vm->_actor->setLeaderState(thread->pop());
}

void Script::sfThrowActor(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	// The value is unused, but it must be popped so that the steps and flags after it are read
	// from their own places.
	thread->pop();
	const int16 steps = thread->pop();
	const int16 flags = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	actor->_actionKind = kActionFall;
	actor->_fallGravity = -20;
	// The launch speed is half of what gravity takes away over the throw. For 12 steps it is 120,
	// which twelve additions of -20 turn into -120, a symmetrical arc.
	actor->_fallSpeed = (int16)(20 * steps / 2);
	// The fall height is kept in sixteenths of a position unit for finer steps: a z of 10 becomes
	// 160.
	actor->_fallHeight = (int16)(actor->_place.z * 16);
	actor->_walkGoal = WorldPos(x, y, actor->_place.z);
	actor->_actionStep = steps - 1;
	if (!(flags & kWalkAsync))
		thread->waitWalk(actor);
}

// Parks the thread just for walks and falls. In other states the script goes on at once, as there
// is no arrival to wait for.
void Script::sfWaitWalk(ScriptThread *thread, int nArgs, bool &) {
	ActorEntry *actor = _vm->_actor->getActor((uint16)thread->pop());
	if (actor->_actionKind == kActionWalkToPoint || actor->_actionKind == kActionWalkToLink ||
			actor->_actionKind == kActionFall)
		thread->waitWalk(actor);
}

void Script::sfChangeActorScene(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 scene = thread->pop();
	_vm->_actor->getActor(actorId)->_homeScene = scene;
}

// Sets the goal's height alone; its x and y keep their former values. Following ends here as it
// does for a scripted walk, and the thread waits unless kWalkAsync is set.
void Script::sfScriptClimb(ScriptThread *thread, int nArgs, bool &) {
	const uint16 actorId = (uint16)thread->pop();
	const int16 z = thread->pop();
	const int16 frameSequence = thread->pop();
	const int16 flags = thread->pop();
	ActorEntry *actor = _vm->_actor->getActor(actorId);
	actor->_walkGoal.z = z;
	actor->_recordFlags &= ~kActorFollower;
	actor->_actionStep = 1;
	actor->_cycleSequence = frameSequence;
	actor->_actionKind = kActionClimb;
	if (!(flags & kWalkAsync))
		thread->waitWalk(actor);
}

// The counterpart of sfScriptMoveTo for the height: it takes actors and objects alike and ignores
// other ids.
void Script::sfSetActorZ(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	const int16 z = thread->pop();
	Actor *actors = _vm->_actor;
	if (actors->validActorId(objectId))
		actors->getActor(objectId)->_place.z = z;
	else if (objectId >= kActorIdBase && actors->validObjId(objectId))
		actors->getObj(objectId)->_place.z = z;
}

// Returns the coordinate divided by four and rounded down, so 103 reads as 25. sfScriptMoveTo
// stores its arguments unscaled, so a value read here cannot be passed straight back to it.
void Script::sfGetActorX(ScriptThread *thread, int nArgs, bool &) {
	thread->_returnValue = (int16)(_vm->_actor->getActor((uint16)thread->pop())->_place.x >> 2);
}

void Script::sfGetActorY(ScriptThread *thread, int nArgs, bool &) {
	thread->_returnValue = (int16)(_vm->_actor->getActor((uint16)thread->pop())->_place.y >> 2);
}

void Script::sfLockUser(ScriptThread *thread, int nArgs, bool &) {
	if (thread->pop())
		_vm->_interface->lock();
	else
		_vm->_interface->unlock();
}

// Returns control to the player: the camera goes back to the protagonist, if there is one, the
// verb text is reset, and the panel is unlocked before it is switched to the main mode.
void Script::sfMainMode(ScriptThread *thread, int nArgs, bool &) {
	Actor *actors = _vm->_actor;
	if (actors->protagonist())
		actors->setCameraActor(actors->protagonist());
	showVerbText(-1);
	_vm->_interface->unlock();
	_vm->_interface->setMode(kPanelMain);
	if (_vm->getGameType() == kGameTypeFirst)
		refreshPointer();
}

void Script::sfKillActorThreads(ScriptThread *thread, int nArgs, bool &) {
	const int16 actorId = thread->pop();
	for (ScriptThread *other : _threads) {
		// The calling thread is spared even if it belongs to the same actor, so the script that
		// asked can finish.
		if (other != thread && other->_threadVars[kThreadVarActor] == actorId) {
			// The waiting flag is cleared along with setting the aborted one, so the thread is not
			// held by a wait. It stays in the list, which keeps this loop's iteration valid.
			other->_flags &= ~kTFlagWaiting;
			other->_flags |= kTFlagAborted;
		}
	}
}

namespace {

// The tile of the ledges the protagonist climbs out onto.
const int16 kClimbOutTile = 65;
// Random tries before a map without such a tile is given up on.
const int kClimbOutTries = 4096;

} // End of anonymous namespace

// Draws random tiles until one is the ledge tile, then puts the protagonist there. When the tries
// run out, the protagonist keeps its place.
void Script::sfPickClimbOutPos(ScriptThread *thread, int nArgs, bool &) {
	IsoMap *map = _vm->_isoMap;
	ActorEntry *protagonist = _vm->_actor->protagonist();
	if (!protagonist || !map->isLoaded()) {
		warning("sfPickClimbOutPos without an isometric map");
		return;
	}
	for (int tries = 0; tries < kClimbOutTries; ++tries) {
		// The random number runs from 0 to 63 inclusive, so tiles 40 to 103 are tried on both
		// axes.
		const int16 u = (int16)((_vm->_rnd.getRandomNumber(63) & 63) + 40);
		const int16 v = (int16)((_vm->_rnd.getRandomNumber(63) & 63) + 40);
		if (map->getTile(u, v, 6) == kClimbOutTile) {
			// A tile spans 16 position units and the 4 moves the actor in from its corner: tile 50
			// gives 50 * 16 + 4 = 804.
			protagonist->_place = WorldPos(u * 16 + 4, v * 16 + 4, 48);
			return;
		}
	}
	// A map without the ledge would have the search run for ever.
	warning("sfPickClimbOutPos found no tile %d", kClimbOutTile);
}

void Script::sfTossRif(ScriptThread *thread, int nArgs, bool &) {
	ActorEntry *protagonist = _vm->_actor->protagonist();
	if (!protagonist || !_vm->_isoMap->isLoaded())
		return;
	// Turns a position back into a tile number: 804 >> 4 is 50. The search then replaces u and v
	// with the hole's tile and fills in the direction, which has no value before a successful
	// search.
	int16 u = (int16)(protagonist->_place.x >> 4), v = (int16)(protagonist->_place.y >> 4);
	int direction;
	if (!_vm->_isoMap->findNearestHole(u, v, direction))
		return;
	// The fall ends in the chasm, below its floor.
	protagonist->_facing = direction;
	// The goal is the corner of the hole's tile, so tile 50 gives 800.
	protagonist->_walkGoal = WorldPos(u * 16, v * 16, -40);
	// These are the same fields sfThrowActor fills, here with fixed numbers, and the thread is not
	// made to wait for the landing.
	protagonist->_actionKind = kActionFall;
	protagonist->_actionStep = 23;
	protagonist->_fallGravity = -20;
	protagonist->_fallSpeed = 157;
	protagonist->_fallHeight = (int16)(protagonist->_place.z * 16);
}

} // End of namespace Saga
