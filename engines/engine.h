#ifndef ENGINES_ENGINE_H
#define ENGINES_ENGINE_H

#include "common/str.h"
#include "common/types.h"

class OSystem;

namespace Audio {
class Mixer;
}

namespace Common {
class EventManager;
class SaveFileManager;
class TimerManager;
}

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

	// True when autosaving is on and more than the autosave period has
	// passed since lastSaveTime (a getMillis value).
	bool isAutosaveDue(uint32 lastSaveTime) const;

	// Called before the game's CD audio tracks are used.
	void checkCD();

	// The graphics mode and the full-screen and aspect-ratio features from
	// the configuration; called inside the engine's graphics transaction.
	// defaultTo1XScaler: the engine prefers the unscaled mode when the user
	// chose none.
	void initCommonGraphics(bool defaultTo1XScaler);

	// A modal message box with an "OK" button.
	void showErrorDialog(const Common::String &msg);

	// Tells the player that the save they asked for was not written to the
	// file of that name, in a message box over the game; the game goes on
	// when it is closed. For engines whose game has no message of its own.
	void showSaveFailure(const Common::String &fileName);

protected:
	OSystem *_system;
	Audio::Mixer *_mixer;
	Common::TimerManager *_timerManager;
	Common::EventManager *_eventManager;
	Common::SaveFileManager *_saveFileManager;

	Common::String _target;
	Common::String _gamePath;

	int _autosaveSeconds;
};

extern Engine *g_engine;

#endif
