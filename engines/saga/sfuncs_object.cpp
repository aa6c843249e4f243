#include "engines/saga/script.h"

#include "engines/saga/actor.h"
#include "engines/saga/interface.h"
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
	if (obj->_homeScene == kCarriedScene)
		return;
	obj->_homeScene = kCarriedScene;
	_vm->_interface->addItem(objectId);
}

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
	if (obj->_homeScene == kCarriedScene)
		_vm->_interface->removeItem(objectId);
	obj->_homeScene = _vm->_scene->currentSceneNumber();
	obj->_spriteResource = _vm->getGameType() == kGameTypeFirst ? sprite + kFirstGameObjectSpriteBase : sprite;
	obj->_place.x = x;
	obj->_place.y = y;
}

} // End of namespace Saga
