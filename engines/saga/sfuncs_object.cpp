/*
 * Lets scripts move objects in and out of the inventory, change their look and name, trigger other
 * scripts, and switch zones, doors and panels. An object's home scene doubles as its carried mark,
 * and taking or dropping it updates that field and the interface's item list together. Actions on
 * other things are queued as events and do not run inside the handler. Zone and door handlers
 * first choose the map or scene structure that holds the id they were given.
 */
#include "engines/saga/script.h"

#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"

namespace Saga {

namespace {

// The scene number of an object the protagonist carries.
const int32 kCarriedScene = -1;
// The first game numbers its objects' sprites from here in the main list.
const int32 kFirstGameObjectSpriteBase = 9;

} // End of anonymous namespace

void Script::sfTakeObject(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	ObjectEntry *obj = _vm->_actor->getObj(objectId);
	// Taking a carried object again does nothing, which keeps it from being listed twice in the
	// inventory.
	if (obj->_homeScene == kCarriedScene)
		return;
	obj->_homeScene = kCarriedScene;
	_vm->_interface->addItem(objectId);
}

// The id is checked before the lookup, so an id that is no object simply reads as not carried.
void Script::sfIsCarried(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	thread->_returnValue =
		_vm->_actor->validObjId(objectId) && _vm->_actor->getObj(objectId)->_homeScene == kCarriedScene ? 1 : 0;
}

void Script::sfDropObject(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	const int16 sprite = thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	ObjectEntry *obj = _vm->_actor->getObj(objectId);
	// This must be tested before the home scene is overwritten below, or the item would stay in
	// the inventory list.
	if (obj->_homeScene == kCarriedScene)
		_vm->_interface->removeItem(objectId);
	obj->_homeScene = _vm->_scene->currentSceneNumber();
	// In the first game sprite 4 is stored as 13; sfGetObjImage subtracts the base again, so
	// scripts see 4.
	obj->_spriteResource = _vm->getGameType() == kGameTypeFirst ? sprite + kFirstGameObjectSpriteBase : sprite;
	obj->_place.x = x;
	obj->_place.y = y;
}

void Script::sfSetObjImage(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	const int16 sprite = thread->pop();
	_vm->_actor->getObj(objectId)->_spriteResource = sprite + kFirstGameObjectSpriteBase;
	// The object may be on show in the inventory, so the item window is refitted and the panel
	// redrawn.
	_vm->_interface->fitItemWindow(_vm->_interface->itemCount());
	_vm->_interface->redraw();
}

void Script::sfSetObjName(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	const int16 name = thread->pop();
	_vm->_actor->getObj(objectId)->_nameNumber = name;
}

void Script::sfGetObjImage(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	const int32 sprite = _vm->_actor->getObj(objectId)->_spriteResource;
	thread->_returnValue = (int16)(_vm->getGameType() == kGameTypeFirst ? sprite - kFirstGameObjectSpriteBase : sprite);
}

// Finds the script entry and module belonging to an actor, object or zone and queues its run with
// the given action. Module 0 stands for objects, the protagonist and followers; other actors and
// zones use the current scene's module.
void Script::sfScriptDoAction(ScriptThread *thread, int nArgs, bool &) {
	const uint16 objectId = (uint16)thread->pop();
	const uint16 action = (uint16)thread->pop();
	const uint16 theObject = (uint16)thread->pop();
	const uint16 withObject = (uint16)thread->pop();
	Actor *actors = _vm->_actor;
	int module = 0, entry = 0;
	switch (objectTypeId(objectId)) {
	case kGameObjectActor: {
		ActorEntry *actor = actors->getActor(objectId);
		entry = actor->_scriptEntry;
		// Entries count from 1, so a lower number means there is no script to run and the call
		// ends quietly.
		if (entry < 1)
			return;
		module = (actor->_recordFlags & (kActorProtagonist | kActorFollower)) ? 0 : _vm->_scene->getScriptModuleNumber();
		break;
	}
	case kGameObjectObject:
		entry = actors->getObj(objectId)->_scriptEntry;
		if (entry < 1)
			return;
		break;
	case kGameObjectHitZone:
	case kGameObjectStepZone: {
		// Both zone kinds share this branch, so the type is tested again to pick the map.
		ObjectMap *map = objectTypeId(objectId) == kGameObjectHitZone ? _vm->_scene->_objectMap : _vm->_scene->_actionMap;
		entry = map->getHitZone(objectIdToIndex(objectId))->getScriptNumber();
		module = _vm->_scene->getScriptModuleNumber();
		break;
	}
	default:
		error("Script::sfScriptDoAction wrong object type 0x%X", objectId);
	}
	// The event is queued, so the calling script carries on before the action's script has run.
	_vm->_events->queueEvent(scriptEvent(kEventExecNonBlocking, module, entry, action, theObject, withObject, objectId));
}

void Script::sfEnableZone(ScriptThread *thread, int nArgs, bool &) {
	const uint16 zoneId = (uint16)thread->pop();
	const int16 flag = thread->pop();
	ObjectMap *map = objectTypeId(zoneId) == kGameObjectHitZone ? _vm->_scene->_objectMap : _vm->_scene->_actionMap;
	HitZone *zone = map->getHitZone(objectIdToIndex(zoneId));
	if (flag) {
		zone->setFlag(kHitZoneEnabled);
	} else {
		zone->clearFlag(kHitZoneEnabled);
		// The protagonist may be recorded as standing in the zone just switched off, so that
		// record is reset.
		if (ActorEntry *protagonist = _vm->_actor->protagonist())
			protagonist->_zoneUnder = 0;
	}
}

// The two scene kinds use opposite values: on an isometric map 1 is open and 0 closed, elsewhere 0
// is open and 0xFF closed.
void Script::sfScriptOpenDoor(ScriptThread *thread, int nArgs, bool &) {
	const int16 door = thread->pop();
	if (_vm->_scene->isIsoScene())
		_vm->_isoMap->setTileDoorState(door, 1);
	else
		_vm->_scene->setDoorState(door, 0);
}

void Script::sfScriptCloseDoor(ScriptThread *thread, int nArgs, bool &) {
	const int16 door = thread->pop();
	if (_vm->_scene->isIsoScene())
		_vm->_isoMap->setTileDoorState(door, 0);
	else
		_vm->_scene->setDoorState(door, 0xFF);
}

// The state is passed on unchanged, so the script must use the values that fit the kind of scene
// it runs in.
void Script::sfSetDoorState(ScriptThread *thread, int nArgs, bool &) {
	const int16 door = thread->pop();
	const int16 state = thread->pop();
	if (_vm->_scene->isIsoScene())
		_vm->_isoMap->setTileDoorState(door, state);
	else
		_vm->_scene->setDoorState(door, state);
}

// Compares scene resources, not scene numbers. A negative resource id counts as no match, even if
// the current one were negative too.
void Script::sfSceneEq(ScriptThread *thread, int nArgs, bool &) {
	const int16 sceneNumber = thread->pop();
	const int resource = _vm->_scene->sceneResourceIdOf(sceneNumber);
	thread->_returnValue = resource >= 0 && resource == _vm->_scene->currentSceneResourceId() ? 1 : 0;
}

void Script::sfScriptSceneID(ScriptThread *thread, int nArgs, bool &) {
	thread->_returnValue = (int16)_vm->_scene->currentSceneNumber();
}

void Script::sfStatusBar(ScriptThread *thread, int nArgs, bool &) {
	const int16 stringIndex = thread->pop();
	_vm->_interface->showStatusText(thread->_strings->getString(stringIndex), -1);
}

// Locks the panel and clears old replies before the conversation is set up. The final switch to
// kPanelNull comes after both branches, so the panel ends in that mode either way.
void Script::sfPreDialog(ScriptThread *thread, int nArgs, bool &) {
	Interface *panel = _vm->_interface;
	panel->lock();
	panel->clearReplies();
	if (panel->isMainPanelUp())
		panel->setMode(kPanelConverse);
	else
		panel->showRepliesFromTop();
	panel->setMode(kPanelNull);
}

// Has no effect beyond removing its arguments, however many the script passed, so that the stack
// stays balanced.
void Script::sfShowControls(ScriptThread *thread, int nArgs, bool &) {
	for (int i = 0; i < nArgs; ++i)
		thread->pop();
}

} // End of namespace Saga
