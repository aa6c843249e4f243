#ifndef SWORD2_SWORD2_H
#define SWORD2_SWORD2_H

#include "common/random.h"
#include "common/types.h"
#include "engines/engine.h"

struct EnginePluginRecord;

namespace Sword2 {

class Debugger;
class Logic;
class Mouse;
class MemoryManager;
class ResourceManager;
class Screen;
class Sound;
class TextMaker;
struct ResourceData;

enum {
	GF_DEMO = 1
};

// Kinds of input, as bits of the pending mouse record and of the filter.
enum InputKind {
	RD_LEFTBUTTONDOWN = 0x01,
	RD_LEFTBUTTONUP = 0x02,
	RD_RIGHTBUTTONDOWN = 0x04,
	RD_RIGHTBUTTONUP = 0x08,
	RD_WHEELUP = 0x10,
	RD_WHEELDOWN = 0x20,
	RD_KEYDOWN = 0x40
};

struct MouseEvent {
	bool pending;
	uint16 buttons;
};

struct KeyboardEvent {
	bool pending;
	uint16 ascii;
	int keycode;
	int modifiers;
};

// Results of saving and restoring.
enum {
	SR_OK = 0,
	SR_ERR_FILEOPEN = 1,
	SR_ERR_INCOMPATIBLE = 2,
	SR_ERR_WRITEFAIL = 4
};

enum {
	MAX_STARTS = 100,
	MAX_START_DESCRIPTION = 100
};

struct StartUp {
	char description[MAX_START_DESCRIPTION];
	uint32 screenManager;
	uint32 key;
};

class Sword2Engine : public Engine {
public:
	explicit Sword2Engine(OSystem *syst);
	~Sword2Engine() override;

	int init() override;
	int go() override;
	GUI::Debugger *getDebugger() override;

	bool isDemo() const { return (_gameFlags & GF_DEMO) != 0; }
	OSystem *system() const { return _system; }
	Common::EventManager *eventManager() const { return _eventManager; }
	Audio::Mixer *mixer() const { return _mixer; }
	bool shouldQuit() const;

	void gameCycle();
	void startGame();
	// Called by the restart dialog.
	void restartGame();

	void registerSettingDefaults();
	void applySettings();
	void saveSettings();
	void openPersistentResources();

	void pollInput();
	KeyboardEvent *takeKey();
	MouseEvent *takeMouseEvent();
	bool hasMouseEvent() const { return _pendingMouse.pending; }
	uint32 setInputFilter(uint32 mask);

	int cyclesPerSecond() const { return 12 * _speedFactor; }
	uint32 getMillis() const;
	void sleepUntil(uint32 time);
	void requestQuit() { _quitRequested = true; }

	bool collectStartPoints();
	void registerStartPoint(int32 key, const char *description);
	int startPointCount() const { return _totalStartups; }
	int screenManagerCount() const { return _totalScreenManagers; }
	void launchStartPoint(int index);
	const StartUp &startPoint(int n) const { return _startList[n]; }

	// Line lineNo of a text resource: its 2 reference bytes, then the text;
	// a line that is not there reads as a "Missing line" text.
	const byte *textLineOf(const ResourceData &text, uint32 lineNo);
	// The name in a resource's header, read while it is open; empty for a
	// number that names no resource.
	Common::String objectNameOf(uint32 res);

	// Saved games, one file a slot.
	const char *saveFileName(uint16 slot);
	uint32 saveBufferSize();
	static uint32 saveChecksum(const byte *data, uint32 size);
	uint32 storeSlotFile(uint16 slot, const byte *buffer, uint32 size);
	uint32 loadSlotFile(uint16 slot, byte *buffer, uint32 size);
	bool saveSlotExists(uint16 slot);
	bool anySaveExists();
	uint32 readSaveDescription(uint16 slot, byte *description);
	uint32 saveToSlot(uint16 slot, const char *description);
	// Frees the block.
	// A saved resource number (0 = none) that this game holds, of the type.
	bool resourceOfType(uint32 res, uint8 type);
	uint32 restoreFromBlock(byte *buffer, uint32 size);
	uint32 restoreFromSlot(uint16 slot);

	void pauseGame();
	void unpauseGame();
	bool isPaused() const { return _paused; }

	int32 _bootParam;
	int32 _saveSlot;
	bool _subtitlesOn;
	int32 _speedFactor;
	uint32 _inputFilter;
	MouseEvent _pendingMouse;
	KeyboardEvent _pendingKey;
	uint32 _gameFlags;

	MemoryManager *_memory;
	ResourceManager *_resman;
	Screen *_screen;
	TextMaker *_textRenderer;
	Mouse *_mouse;
	Sound *_sound;
	Logic *_logic;
	Debugger *_debugger;

	Common::RandomSource _random;
	bool _traceSfx;
	uint32 _cycleCount;
	bool _paused;
	bool _renderLevelLowered;
	bool _quitRequested;

private:
	void handleKey(const KeyboardEvent &key);
	void showSaveFailure(bool restore, uint32 result);

	StartUp _startList[MAX_STARTS];
	int _totalStartups;
	int _totalScreenManagers;
	uint32 _currentScreenManager;
	// The palette before the pause darkened it.
	byte _pausedPalette[1024];
};

EnginePluginRecord *registerPlugin();

} // End of namespace Sword2

#endif
