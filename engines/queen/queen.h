#ifndef QUEEN_QUEEN_H
#define QUEEN_QUEEN_H

#include "common/random.h"
#include "common/types.h"
#include "engines/engine.h"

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
	void enterRoom();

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
