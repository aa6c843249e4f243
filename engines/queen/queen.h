#ifndef QUEEN_QUEEN_H
#define QUEEN_QUEEN_H

#include "common/random.h"
#include "common/str.h"
#include "common/types.h"
#include "engines/engine.h"

namespace Common {
class InSaveFile;
}

namespace Queen {

class ActionScene;
class BankManager;
class Command;
class Debugger;
class Display;
class Graphics;
class Grid;
class Input;
class Logic;
class Resource;
class Sound;
class Walk;

class QueenEngine : public Engine {
public:
	enum {
		FRAME_PERIOD = 100,
		SLOT_QUICKSAVE = 0,
		SLOT_AUTOSAVE = 255
	};

	explicit QueenEngine(OSystem *syst);
	~QueenEngine() override;

	int init() override;
	int go() override;
	GUI::Debugger *getDebugger() override;

	// One frame of at least FRAME_PERIOD ms; checkPlayerInput only from the
	// main loop.
	void runFrame(bool checkPlayerInput);

	// One pass of go's loop: a room change, an action, or a frame.
	void runMainLoopPass();

	bool saveAllowed() const;

	enum {
		SAVESTATE_CUR_VER = 1,
		SAVESTATE_MAX_SIZE = 30000,
		SAVESTATE_MAX_SLOTS = 100
	};

	struct SaveHeader {
		uint32 version;
		uint32 flags;
		uint32 dataSize;
		char description[32];
	};

	// "queen.asd" for the autosave slot, "queen.sNN" otherwise.
	static Common::String saveFileName(uint16 slot);
	// False when the file was not written; the player has been told unless
	// it was the autosave.
	bool saveGame(uint16 slot, const char *description);
	// A save is taken whole or not at all: a short or mis-sized state
	// block leaves the running game untouched.
	void loadGame(uint16 slot);
	// The open file positioned at the state block, or null; the header is
	// all zero when the file lacks the tag.
	Common::InSaveFile *readSaveHeader(uint16 slot, SaveHeader *header);
	void listSaves(bool *marks, char descriptions[][32]);
	// The length of the state block for these tables and this version.
	uint32 saveStateSize(uint32 version) const;

	void registerDefaults();
	void loadSettings();
	void normaliseSettings();
	void storeSettings();

	ActionScene *actionScene() const { return _actionScene; }
	BankManager *bankMan() const { return _bankMan; }
	Command *command() const { return _command; }
	Debugger *debugger() const { return _debugger; }
	Display *display() const { return _display; }
	Graphics *graphics() const { return _graphics; }
	Grid *grid() const { return _grid; }
	Input *input() const { return _input; }
	Logic *logic() const { return _logic; }
	Resource *resource() const { return _resource; }
	Sound *sound() const { return _sound; }
	Walk *walk() const { return _walk; }
	Common::RandomSource &randomizer() { return _randomizer; }
	OSystem *system() const { return _system; }

	int talkSpeed() const { return _talkSpeed; }
	void talkSpeed(int speed) { _talkSpeed = speed; }
	bool subtitles() const { return _subtitles; }
	void subtitles(bool enable) { _subtitles = enable; }
	void quitGame() { _quit = true; }
	bool quitRequested() const { return _quit; }

	enum {
		MIN_TEXT_SPEED = 4,
		MAX_TEXT_SPEED = 100
	};

protected:
	Common::RandomSource _randomizer;
	int _talkSpeed;
	bool _subtitles;
	bool _quit;
	uint32 _lastSaveTime;
	uint32 _lastUpdateTime;

	ActionScene *_actionScene;
	BankManager *_bankMan;
	Command *_command;
	Debugger *_debugger;
	Display *_display;
	Graphics *_graphics;
	Grid *_grid;
	Input *_input;
	Logic *_logic;
	Resource *_resource;
	Sound *_sound;
	Walk *_walk;
};

} // End of namespace Queen

#endif
