/*
 * Turns pointer moves and clicks into a verb sentence and carries it out. trackPointer finds what
 * lies under the pointer and fills the pointed objects. commitObject copies them to the queued
 * sentence, or waits for a second object, and performVerb then queues the answering script or has
 * the protagonist speak an excuse. clickPlayfield drives these two and decides whether the
 * protagonist walks first. The active verb is the chosen one; the left verb is what a left click
 * would do now, and trackPointer rebuilds it from the active verb on each call.
 */
#include "engines/saga/script.h"

#include "engines/saga/actor.h"
#include "common/events.h"
#include "common/str.h"
#include "common/system.h"
#include "engines/saga/events.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/scene.h"

#include <stdio.h>

#include <initializer_list>

namespace Saga {

namespace {

// The interface texts of the two-object sentences.
const int kTextGiveTo = 42;
const int kTextUseWith = 43;
// performVerb queues no script for a sentence that names this object in the scene below, in the
// first game only.
const uint16 kSceneWithoutScriptsObject = 16419;
const int kSceneWithoutScripts = 278;

} // End of anonymous namespace

// A zone the sentence names, checked against the room's map.
static const HitZone *sentenceZone(SagaEngine *vm, uint16 objectId) {
	// Undoes the numbering of trackPointer, which builds a zone's object id as kHitZoneIdBase plus
	// its index.
	return vm->_scene->_objectMap->getHitZone(objectIdToIndex(objectId));
}

// Isometric zones are drawn on the floor in tile coordinates, so the
// pointer is lowered by the protagonist's height before it is converted.
Common::Point Script::zoneTestPoint(const Common::Point &point) const {
	if (!_vm->_scene->isIsoScene())
		return point;
	// With z at 16, a pointer at y 120 is converted as y 104. Without a protagonist z counts as 0.
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	const int16 z = protagonist ? (int16)protagonist->_place.z : 0;
	const WorldPos tile = _vm->_isoMap->screenPointToTileCoords(Common::Point(point.x, (int16)(point.y - z)));
	return Common::Point((int16)tile.x, (int16)tile.y);
}

// The queue is emptied before the refresh because trackPointer leaves the status line alone while
// a verb is queued.
void Script::clearPendingVerb() {
	_queuedVerb = getVerbType(kVerbNone);
	_pointedObjects[0] = 0;
	refreshPointer();
}

void Script::refreshPointer() {
	if (!_vm->_interface || _vm->_interface->isLocked())
		return;
	// An identifier the pointer never yields, so the status line is redone.
	_hoverObject = 1;
	if (Common::EventManager *events = g_system ? g_system->getEventManager() : 0)
		trackPointer(events->getMousePos());
}

// Sets both verbs, since trackPointer starts from _activeVerb and would undo a change made to
// _leftVerb alone.
void Script::setLeftVerb(int verb) {
	const int previous = _leftVerb;
	_leftVerb = verb;
	_activeVerb = verb;
	highlightVerbs(previous, verb);
}

void Script::setRightVerb(int verb) {
	const int previous = _rightVerb;
	_rightVerb = verb;
	highlightVerbs(previous, verb);
}

void Script::highlightVerbs(int previous, int verb) {
	Interface *panel = _vm->_interface;
	if (previous == verb || !panel || panel->getMode() != kPanelMain)
		return;
	// Only the verb losing the highlight and the one gaining it are touched; kVerbNone is skipped.
	for (int changed : { previous, verb })
		if (changed > getVerbType(kVerbNone))
			panel->setVerbHighlight(changed, 2);
}

void Script::selectVerb(int verb) {
	_pointedObjects[0] = _pointedObjects[1] = 0;
	_pointedFlags[0] = _pointedFlags[1] = 0;
	_queuedObjects[0] = _queuedObjects[1] = 0;
	// trackPointer stores an object's flags only when the object changes, and they can depend on
	// the verb. Forgetting the object makes the next move over it store them again.
	_hoverObject = 0;
	_haveFirstObject = _needSecondObject = false;
	setLeftVerb(verb);
	showVerbText(-1);
}

// Builds the line from _leftVerb, _pointedObjects and _needSecondObject, so callers set these
// first. commitObject passes colour 1 for a queued sentence and -1 for one still being built.
void Script::showVerbText(int colour) {
	Interface *panel = _vm->_interface;
	if (!panel)
		return;
	if (_leftVerb == getVerbType(kVerbNone)) {
		panel->showStatusText("", -1);
		return;
	}
	// A verb the main strings do not name shows as nothing rather than
	// ending the game.
	const int nameIndex = _leftVerb - 1;
	// Verb numbers start at 1 and the texts at 0, so verb 3 reads text 2.
	const char *verbName = "";
	if (nameIndex >= 0 && nameIndex < _mainTexts.stringsCount)
		verbName = _mainTexts.getString(nameIndex);
	else
		warning("StringList::getString wrong index 0x%X (%d)", nameIndex, _mainTexts.stringsCount);
	// A longer line is cut to the status line's length.
	char line[kStatusTextLength];
	if (objectTypeId(_pointedObjects[0]) == kGameObjectNone) {
		snprintf(line, sizeof(line), "%s", verbName);
	} else {
		const char *first = _vm->getObjectName(_pointedObjects[0]);
		if (!first)
			first = "";
		const char *second = _needSecondObject && _pointedObjects[1] ? _vm->getObjectName(_pointedObjects[1]) : "";
		if (!second)
			second = "";
		// For these two verbs the interface text is itself the format and must have places for
		// exactly two strings. The second stays blank until an object is pointed at.
		if (_needSecondObject && _leftVerb == getVerbType(kVerbGive))
			snprintf(line, sizeof(line), _vm->interfaceText(kTextGiveTo), first, second);
		else if (_needSecondObject && _leftVerb == getVerbType(kVerbUse))
			snprintf(line, sizeof(line), _vm->interfaceText(kTextUseWith), first, second);
		else
			snprintf(line, sizeof(line), "%s %s", verbName, first);
	}
	panel->showStatusText(line, colour);
}

// Collects the object, its flags and the right button's verb in locals, and stores them at the end
// only if the object or that verb has changed.
void Script::trackPointer(const Common::Point &point) {
	_leftVerb = _activeVerb;
	int newRight = getVerbType(kVerbNone);
	uint16 id = 0;
	uint16 flags = 0;
	Actor *actors = _vm->_actor;
	ActorEntry *protagonist = actors->protagonist();
	// In this state only an actor can complete the sentence, so inventory cells, objects and zones
	// all end up as no object.
	const bool talkOrGive = _activeVerb == getVerbType(kVerbTalkTo) ||
		(_activeVerb == getVerbType(kVerbGive) && _haveFirstObject);
	if ((!protagonist || protagonist->_actionKind != kActionWalkDir) && point.y >= _vm->_scene->getHeight()) {
		Interface *panel = _vm->_interface;
		const ButtonRecord *cell = talkOrGive ? 0 : panel->inventoryCellAt(point);
		if (cell) {
			// Cells are numbered from the first visible item: with the window starting at item 4,
			// cell 2 is item 6.
			const int slot = panel->itemWindowStart() + cell->id;
			if (slot < panel->itemCount() && panel->item(slot) != 0) {
				id = panel->item(slot);
				newRight = getVerbType(kVerbLookAt);
				// Bit 0 tells commitObject that Use needs a second object.
				flags = actors->validObjId(id) ? actors->getObj(id)->_useFlags & 1 : 0;
			}
		}
		// Over the panel these verbs become Look At, but _activeVerb keeps the choice, so it
		// returns once the pointer is back in the scene.
		if (_activeVerb == getVerbType(kVerbPickUp) || _activeVerb == getVerbType(kVerbTalkTo) ||
				_activeVerb == getVerbType(kVerbWalkTo))
			_leftVerb = getVerbType(kVerbLookAt);
	} else if (!protagonist || protagonist->_actionKind != kActionWalkDir) {
		bool zones = true;
		id = actors->pickAt(point, true);
		if (objectTypeId(id) == kGameObjectObject) {
			newRight = getVerbType(kVerbLookAt);
			if (!talkOrGive)
				zones = false;
		} else if (objectTypeId(id) == kGameObjectActor) {
			newRight = getVerbType(kVerbTalkTo);
			flags = 1;
			// These verbs do not apply to the actor, so the zone behind it is taken instead, or
			// nothing if there is none.
			const bool dropped = _activeVerb == getVerbType(kVerbPickUp) || _activeVerb == getVerbType(kVerbOpen) ||
				_activeVerb == getVerbType(kVerbClose) ||
				(_activeVerb == getVerbType(kVerbGive) && !_haveFirstObject) ||
				(_activeVerb == getVerbType(kVerbUse) && !(actors->getObjectFlags(id) & kActorFollower));
			zones = dropped;
		}
		if (zones) {
			flags = 0;
			ObjectMap *map = _vm->_scene->_objectMap;
			const int index = map->hitTest(zoneTestPoint(point));
			if (index < 0) {
				id = 0;
			} else {
				const HitZone *zone = map->getHitZone((int16)index);
				id = (uint16)(kHitZoneIdBase + zone->getIndex());
				// The low seven bits hold the verb and bit 0x80 marks a zone that Use combines
				// with a second object: 0x83 means verb 3 with the mark set.
				newRight = zone->getRightButtonVerb() & 0x7F;
				if (_vm->getGameType() == kGameTypeFirst) {
					if (newRight == getVerbType(kVerbWalkOnly)) {
						if (_haveFirstObject)
							id = 0;
						else
							_leftVerb = getVerbType(kVerbWalkTo);
					} else if (newRight == getVerbType(kVerbLookOnly)) {
						if (_haveFirstObject)
							id = 0;
						else
							_leftVerb = getVerbType(kVerbLookAt);
					}
					if (newRight >= getVerbType(kVerbOptions))
						newRight = getVerbType(kVerbNone);
				}
				if (talkOrGive)
					id = 0;
				// Tests _leftVerb after the changes above, so a walk-only zone in the first game
				// does not ask for a second object even when Use is active.
				flags = (_leftVerb == getVerbType(kVerbUse) && (zone->getRightButtonVerb() & 0x80)) ? 1 : 0;
			}
		}
	}
	if (id != _hoverObject) {
		_hoverObject = id;
		// Once a first object is held, pointing fills the second slot and leaves the first as it
		// was.
		const int slot = _haveFirstObject ? 1 : 0;
		_pointedObjects[slot] = id;
		_pointedFlags[slot] = flags;
		if (_queuedVerb == getVerbType(kVerbNone))
			showVerbText(-1);
	}
	if (newRight != _rightVerb)
		setRightVerb(newRight);
}

// Either queues a complete sentence or, for a verb that needs two objects, keeps the first and
// waits for the next click.
void Script::commitObject(bool leftButton) {
	const int verb = leftButton ? _leftVerb : _rightVerb;
	if (verb <= getVerbType(kVerbNone))
		return;
	if (_haveFirstObject && _needSecondObject) {
		_queuedVerb = verb;
		_queuedObjects[0] = _pointedObjects[0];
		_queuedObjects[1] = _pointedObjects[1];
		_leftVerb = verb;
		// Must come before _needSecondObject is cleared, or the line would lose its second object.
		showVerbText(verb > getVerbType(kVerbNone) ? 1 : -1);
		_haveFirstObject = _needSecondObject = false;
		return;
	}
	if (!_haveFirstObject) {
		if (verb == getVerbType(kVerbGive) || (verb == getVerbType(kVerbUse) && (_pointedFlags[0] & 1))) {
			_needSecondObject = true;
			_haveFirstObject = true;
		} else {
			_queuedVerb = verb;
			_queuedObjects[0] = _pointedObjects[0];
			_queuedObjects[1] = 0;
			_haveFirstObject = _needSecondObject = false;
		}
	}
	_leftVerb = verb;
	showVerbText(_queuedVerb > getVerbType(kVerbNone) ? 1 : -1);
}

// Finds the script entry and module that answer the queued sentence. An entry of 0 means that
// there is none, and the excuse is tried instead.
void Script::performVerb() {
	int type = objectTypeId(_queuedObjects[0]);
	int entry = 0;
	int module = 0;
	Actor *actors = _vm->_actor;
	if (_queuedVerb == getVerbType(kVerbGive)) {
		// Giving is answered by the receiver's script, not by that of the object given.
		entry = actors->getObjectScriptEntrypointNumber(_queuedObjects[1]);
		module = (actors->getObjectFlags(_queuedObjects[1]) & (kActorProtagonist | kActorFollower | kActorExtended))
			? 0 : _vm->_scene->getScriptModuleNumber();
	} else {
		if (_queuedVerb == getVerbType(kVerbUse)) {
			const int second = objectTypeId(_queuedObjects[1]);
			// The script is looked up on the object with the higher type number, whichever was
			// clicked first: types 1 and 2 are swapped, 2 and 1 stay. The script receives them in
			// the new order.
			if (second > kGameObjectNone && second > type) {
				const uint16 swap = _queuedObjects[0];
				_queuedObjects[0] = _queuedObjects[1];
				_queuedObjects[1] = swap;
				type = second;
			}
		}
		if (type == kGameObjectHitZone) {
			const HitZone *zone = sentenceZone(_vm, _queuedObjects[0]);
			// An exit zone keeps entry at 0, so no script is queued for it here.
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
		// A blocked sentence ends silently, because its entry is above 0 and the excuse below is
		// skipped too.
		if (!blocked) {
			const uint16 actor = type == kGameObjectActor ? _queuedObjects[0] : (uint16)kProtagonistId;
			_vm->_events->queueEvent(scriptEvent(kEventExecNonBlocking, module, entry, _queuedVerb, _queuedObjects[0], _queuedObjects[1], actor));
		}
	}
	if (entry <= 0) {
		Common::String excuse;
		int voice = -1;
		_vm->verbExcuse(_queuedVerb, excuse, voice);
		if (!excuse.empty()) {
			if (!(_vm->getFeatures() & kGameFeatureSpeechForTexts))
				voice = -1;
			// The speech keeps the line's pointer until it ends.
			_excuseText = excuse;
			const char *lines[] = { _excuseText.c_str() };
			actors->speak(kProtagonistId, lines, 1, voice, 0);
		}
	}
	// Only these two verbs are remembered. After any other, such as Open, the pointer falls back
	// to the last of them.
	if (_activeVerb == getVerbType(kVerbWalkTo) || _activeVerb == getVerbType(kVerbLookAt))
		_defaultVerb = _activeVerb;
	// Cleared before refreshPointer, which could not redraw the status line otherwise.
	_queuedVerb = getVerbType(kVerbNone);
	_pointedObjects[0] = _pointedObjects[1] = 0;
	setLeftVerb(_defaultVerb);
	refreshPointer();
}

void Script::clickPlayfield(const Common::Point &point, bool leftButton) {
	Actor *actors = _vm->_actor;
	// A click cuts speech short even when the checks below then ignore it.
	actors->stopSpeech();
	ActorEntry *protagonist = actors->protagonist();
	if (!protagonist)
		return;
	const int action = protagonist->_actionKind;
	if (action != kActionWait && action != kActionFreeze && action != kActionWalkToPoint && action != kActionWalkToLink)
		return;
	// A click made while a sentence is still queued turns the left button into Walk To, so a left
	// click replaces that sentence with a walk.
	if (_queuedVerb > getVerbType(kVerbNone))
		setLeftVerb(getVerbType(kVerbWalkTo));
	if (_hoverObject != 0) {
		commitObject(leftButton);
	} else {
		_queuedVerb = getVerbType(kVerbWalkTo);
		_queuedObjects[0] = _queuedObjects[1] = 0;
	}

	const bool iso = _vm->_scene->isIsoScene();
	// Flat scenes place actors at four units to the pixel: a click at (100, 50) is the place (400,
	// 200).
	WorldPos pickPoint = iso ? _vm->_isoMap->screenPointToTileCoords(point) : WorldPos(point.x * 4, point.y * 4, 0);
	const HitZone *zone = 0;
	if (objectTypeId(_queuedObjects[0]) == kGameObjectHitZone)
		zone = sentenceZone(_vm, _queuedObjects[0]);
	else if (_queuedVerb == getVerbType(kVerbUse) && objectTypeId(_queuedObjects[1]) == kGameObjectHitZone)
		zone = sentenceZone(_vm, _queuedObjects[1]);
	if (zone) {
		// Such a zone is answered on the spot: the protagonist only turns towards the click.
		if (zone->getFlags() & kHitZoneAutoWalk) {
			actors->faceTowardsPoint(kProtagonistId, pickPoint);
			performVerb();
			return;
		}
		// The zone's own point replaces the clicked one as the goal of the walk.
		if (zone->getFlags() & kHitZoneTerminus) {
			Common::Point special;
			if (!zone->getSpecialPoint(special))
				special = Common::Point(0, 0);
			pickPoint = iso ? WorldPos(special.x, special.y, protagonist->_place.z) : WorldPos(special.x * 4, special.y * 4, 0);
		}
	}
	const int verb = _queuedVerb;
	// These verbs start a walk and leave the sentence queued.
	if (verb == getVerbType(kVerbWalkTo) || verb == getVerbType(kVerbPickUp) || verb == getVerbType(kVerbOpen) ||
			verb == getVerbType(kVerbClose) || verb == getVerbType(kVerbUse)) {
		actors->walkTo(kProtagonistId, pickPoint);
	} else if (verb == getVerbType(kVerbLookAt)) {
		// Actors are looked at from where the protagonist stands; anything else is walked to
		// first.
		if (objectTypeId(_queuedObjects[0]) == kGameObjectActor)
			performVerb();
		else
			actors->walkTo(kProtagonistId, pickPoint);
	} else if (verb == getVerbType(kVerbTalkTo) || verb == getVerbType(kVerbGive)) {
		performVerb();
	}
}

} // End of namespace Saga
