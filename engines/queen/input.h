#ifndef QUEEN_INPUT_H
#define QUEEN_INPUT_H

#include "common/rect.h"
#include "common/types.h"

class OSystem;

namespace Common {
class EventManager;
}

namespace Queen {

class Input {
public:
	enum {
		DELAY_SHORT = 10,
		// The player counts as idle, and the screen blanks, after this long.
		IDLE_TIME_MAX = 300000
	};

	// An unknown language is fatal: it has no verb keys.
	Input(int32 language, OSystem *system);

	// Waits amount ms, polling events and updating the screen all along.
	void delay(uint amount);
	// Turns the last key pressed into a verb or a request; once per frame.
	void checkKeys();

	Common::Point getMousePos() const;

	void fastMode(bool fm) { _fastMode = fm; }
	bool fastMode() const { return _fastMode; }

	void cutawayRunning(bool running) { _cutawayRunning = running; }
	bool cutawayRunning() const { return _cutawayRunning; }
	void canQuit(bool cq) { _canQuit = cq; }
	bool canQuit() const { return _canQuit; }
	bool cutawayQuit() const { return _cutawayQuit; }
	void cutawayQuitReset() { _cutawayQuit = false; }
	void dialogueRunning(bool running) { _dialogueRunning = running; }
	bool dialogueRunning() const { return _dialogueRunning; }
	bool talkQuit() const { return _talkQuit; }
	void talkQuitReset() { _talkQuit = false; }

	bool quickSave() const { return _quickSave; }
	void quickSaveReset() { _quickSave = false; }
	bool quickLoad() const { return _quickLoad; }
	void quickLoadReset() { _quickLoad = false; }
	bool debugger() const { return _debugger; }
	void debuggerReset() { _debugger = false; }

	int keyVerb() const { return _keyVerb; }
	void clearKeyVerb() { _keyVerb = 0; }
	int mouseButton() const { return _mouseButton; }
	void clearMouseButton() { _mouseButton = 0; }
	uint32 idleTime() const { return _idleTime; }

private:
	OSystem *_system;
	Common::EventManager *_eventMan;
	bool _fastMode;
	int _keyVerb;
	bool _cutawayRunning;
	bool _canQuit;
	bool _cutawayQuit;
	bool _dialogueRunning;
	bool _talkQuit;
	bool _quickSave;
	bool _quickLoad;
	bool _debugger;
	int _inKey;
	int _mouseButton;
	uint32 _idleTime;
	const char *_currentCommandKeys;
};

} // End of namespace Queen

#endif
