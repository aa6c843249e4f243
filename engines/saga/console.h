#ifndef SAGA_CONSOLE_H
#define SAGA_CONSOLE_H

// The debug console: moving actors, the animations and hit zones of the
// scene, and jumping between scenes. The script interpreter's trace and the
// scripts' own prints show in it too.

#include "gui/debugger.h"

namespace Saga {

class SagaEngine;

class Console : public GUI::Debugger {
public:
	explicit Console(SagaEngine *vm);
	~Console() override {}

private:
	bool cmdActorWalkTo(int argc, const char **argv);
	bool cmdAnimInfo(int argc, const char **argv);
	bool cmdSceneChange(int argc, const char **argv);
	bool cmdActionMapInfo(int argc, const char **argv);
	bool cmdObjectMapInfo(int argc, const char **argv);

	SagaEngine *_vm;
};

} // End of namespace Saga

#endif
