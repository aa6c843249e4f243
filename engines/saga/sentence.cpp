#include "engines/saga/script.h"

#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/scene.h"

namespace Saga {

namespace {

const uint16 kSceneWithoutScriptsObject = 16419;
const int kSceneWithoutScripts = 278;

} // End of anonymous namespace

// A zone the sentence names, checked against the room's map.
static const HitZone *sentenceZone(SagaEngine *vm, uint16 objectId) {
	return vm->_scene->_objectMap->getHitZone(objectIdToIndex(objectId));
}

void Script::clearPendingVerb() {
	_queuedVerb = getVerbType(kVerbNone);
	_pointedObjects[0] = 0;
	// The pointer's object is looked up again once the interface tracks it.
}

void Script::performVerb() {
	int type = objectTypeId(_queuedObjects[0]);
	int entry = 0;
	int module = 0;
	Actor *actors = _vm->_actor;
	if (_queuedVerb == getVerbType(kVerbGive)) {
		entry = actors->getObjectScriptEntrypointNumber(_queuedObjects[1]);
		module = (actors->getObjectFlags(_queuedObjects[1]) & (kActorProtagonist | kActorFollower | kActorExtended))
			? 0 : _vm->_scene->getScriptModuleNumber();
	} else {
		if (_queuedVerb == getVerbType(kVerbUse)) {
			const int second = objectTypeId(_queuedObjects[1]);
			if (second > kGameObjectNone && second > type) {
				const uint16 swap = _queuedObjects[0];
				_queuedObjects[0] = _queuedObjects[1];
				_queuedObjects[1] = swap;
				type = second;
			}
		}
		if (type == kGameObjectHitZone) {
			const HitZone *zone = sentenceZone(_vm, _queuedObjects[0]);
			if (!(zone->getFlags() & kHitZoneExit)) {
				entry = zone->getScriptNumber();
				module = _vm->_scene->getScriptModuleNumber();
			}
		} else if (type == kGameObjectActor || type == kGameObjectObject) {
			entry = actors->getObjectScriptEntrypointNumber(_queuedObjects[0]);
			const bool ownModule = type == kGameObjectActor &&
				!(actors->getObjectFlags(_queuedObjects[0]) & (kActorProtagonist | kActorFollower | kActorExtended));
			module = ownModule ? _vm->_scene->getScriptModuleNumber() : 0;
		}
	}
	if (entry > 0) {
		const bool blocked = _vm->getGameType() == kGameTypeFirst &&
			_vm->_scene->currentSceneNumber() == kSceneWithoutScripts &&
			(_queuedObjects[0] == kSceneWithoutScriptsObject || _queuedObjects[1] == kSceneWithoutScriptsObject);
		if (!blocked) {
			const uint16 actor = type == kGameObjectActor ? _queuedObjects[0] : (uint16)kProtagonistId;
			_vm->_events->queueEvent(scriptEvent(kEventExecNonBlocking, module, entry, _queuedVerb, _queuedObjects[0], _queuedObjects[1], actor));
		}
	}
	// The protagonist says the verb's excuse once actors speak.
	if (_activeVerb == getVerbType(kVerbWalkTo) || _activeVerb == getVerbType(kVerbLookAt))
		_activeVerb = _defaultVerb;
	_queuedVerb = getVerbType(kVerbNone);
	_pointedObjects[0] = _pointedObjects[1] = 0;
	_leftVerb = _defaultVerb;
}

void Script::clickPlayfield(const Common::Point &point, bool leftButton) {
	(void)leftButton;
	Actor *actors = _vm->_actor;
	actors->stopSpeech();
	ActorEntry *protagonist = actors->protagonist();
	if (!protagonist)
		return;
	const int action = protagonist->_actionKind;
	if (action != kActionWait && action != kActionFreeze && action != kActionWalkToPoint && action != kActionWalkToLink)
		return;
	if (_queuedVerb > getVerbType(kVerbNone))
		_leftVerb = getVerbType(kVerbWalkTo);
	// Objects under the pointer join the sentence once the interface tracks
	// the pointer; a click on nothing walks there.
	_queuedVerb = getVerbType(kVerbWalkTo);
	_queuedObjects[0] = _queuedObjects[1] = 0;

	WorldPos pickPoint(point.x * 4, point.y * 4, 0);
	const int verb = _queuedVerb;
	if (verb == getVerbType(kVerbWalkTo) || verb == getVerbType(kVerbPickUp) || verb == getVerbType(kVerbOpen) ||
			verb == getVerbType(kVerbClose) || verb == getVerbType(kVerbUse)) {
		actors->walkTo(kProtagonistId, pickPoint);
	}
}

} // End of namespace Saga
