/*
 * Hooks the engine's debug commands to the subsystems that carry them out. The constructor binds
 * each command word to a handler, and the handlers pass control on through the engine pointer to
 * the actor, animation or scene code.
 */
#include "engines/saga/console.h"

#include "engines/saga/actor.h"
#include "engines/saga/animation.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"

namespace Saga {

Console::Console(SagaEngine *vm) : _vm(vm) {
	// Cmd_Exit belongs to the base class, hence the explicit template argument.
	registerCommand<GUI::Debugger>("continue", this, &Console::Cmd_Exit);
	registerCommand("actor_walk_to", this, &Console::cmdActorWalkTo);
	registerCommand("anim_info", this, &Console::cmdAnimInfo);
	registerCommand("scene_change", this, &Console::cmdSceneChange);
	registerCommand("action_map_info", this, &Console::cmdActionMapInfo);
	registerCommand("object_map_info", this, &Console::cmdObjectMapInfo);
}

bool Console::cmdActorWalkTo(int argc, const char **argv) {
	// argc counts the command word itself, so three arguments make 4.
	if (argc != 4)
		consolePrintf("Usage: %s <Actor id> <lx> <ly>\n", argv[0]);
	else
		_vm->_actor->cmActorWalkTo(argc, argv);
	return true;
}

bool Console::cmdAnimInfo(int argc, const char **argv) {
	_vm->_anim->cmdAnimInfo();
	return true;
}

bool Console::cmdSceneChange(int argc, const char **argv) {
	if (argc != 2)
		consolePrintf("Usage: %s <Scene number>\n", argv[0]);
	else
		_vm->_scene->cmdSceneChange(argc, argv);
	return true;
}

bool Console::cmdActionMapInfo(int argc, const char **argv) {
	_vm->_scene->cmdActionMapInfo();
	return true;
}

bool Console::cmdObjectMapInfo(int argc, const char **argv) {
	_vm->_scene->cmdObjectMapInfo();
	return true;
}

} // End of namespace Saga
