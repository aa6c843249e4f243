#include "engines/engine.h"

#include <stdio.h>

Engine *g_engine = 0;

Engine::Engine(OSystem *syst) : _system(syst) {
	g_engine = this;
}

Engine::~Engine() {
	g_engine = 0;
}

void Engine::errorString(const char *bufIn, char *bufOut, int bufOutSize) {
	if (bufOutSize <= 0)
		return;
	snprintf(bufOut, bufOutSize, "%s", bufIn);
}

GUI::Debugger *Engine::getDebugger() {
	return 0;
}
