#ifndef ENGINES_ENGINE_H
#define ENGINES_ENGINE_H

#include "common/types.h"

class OSystem;

namespace GUI {
class Debugger;
}

// The base class of every game engine. At most one engine exists at a time;
// g_engine points to it from the start of its constructor to the end of its
// destructor, so that the fatal error path can reach it.
class Engine {
public:
	explicit Engine(OSystem *syst);
	virtual ~Engine();

	// Prepares the engine after construction; 0 means success.
	virtual int init() = 0;
	// Runs the game; 0 ends the program, anything else returns to the launcher.
	virtual int go() = 0;

	// Writes the text that error() and the debug output print for the message
	// bufIn into bufOut, which holds bufOutSize bytes (kDebugBufferSize on
	// the error path). The base copies the message unchanged.
	virtual void errorString(const char *bufIn, char *bufOut, int bufOutSize);

	// The engine's debug console, or null.
	virtual GUI::Debugger *getDebugger();

protected:
	OSystem *_system;
};

extern Engine *g_engine;

#endif
