#ifndef ENGINES_SKY_SKY_H
#define ENGINES_SKY_SKY_H

#include "common/types.h"
#include "engines/engine.h"

struct EnginePluginRecord;

namespace Sky {

class CompactDatabase;
class Control;
class Debugger;
class Disk;
class Logic;
class Mouse;
class MusicBase;
class Screen;
class Sound;
class Text;

// The bits of SystemState::flags.
enum SystemFlags {
	FLAG_ROLAND = 0x20,
	FLAG_ADLIB = 0x80,
	FLAG_FX_OFF = 0x800,
	FLAG_MUSIC_OFF = 0x1000,
	FLAG_CHOOSING = 0x4000,
	FLAG_GAME_RESTORED = 0x20000,
	FLAG_PLAY_VOC = 0x200000,
	FLAG_ALLOW_SPEECH = 0x800000,
	FLAG_ALLOW_TEXT = 0x1000000,
	FLAG_MOUSE_LOCKED = 0x8000000
};

// The engine-wide state every Sky component reads and writes.
struct SystemState {
	uint32 flags;
	uint32 dataVersion;
	uint32 pointerFlags;
	uint16 language;
	uint32 paletteId;
	uint16 frameTime;
	uint16 musicPiece;
	bool introDone;
	bool quitRequested;
	bool paused;
};

// One release of the game, told by its dinner table.
struct VersionEntry {
	uint32 dnrEntries;
	int32 dataDiskSize;  // -1: any
	const char *variant;
	uint32 version;
	bool demo;
	bool cd;
};

// Ended by a row of zeros; searched in order, the first match wins.
extern const VersionEntry kVersions[];
// The row of a version number, or null.
const VersionEntry *versionEntry(uint32 version);

class SkyEngine : public Engine {
public:
	enum {
		kItemSlots = 300,
		kSpeedFast = 1,
		kSpeedVeryFast = 2
	};

	explicit SkyEngine(OSystem *syst);
	~SkyEngine() override;

	int init() override;
	int go() override;
	GUI::Debugger *getDebugger() override;

	void waitWithEvents(int32 ms);
	static byte *fetchItem(uint32 slot) { return slot < kItemSlots ? _items[slot] : 0; }
	// The bytes of data in a slot (0 when empty): readers check offsets
	// taken from the game's data against it.
	static uint32 fetchItemSize(uint32 slot) { return slot < kItemSlots && _items[slot] ? _itemSizes[slot] : 0; }
	static bool versionIsDemo();
	static bool versionIsCd();

	static void onTimer(void *engine);

	Disk *disk() { return _disk; }
	CompactDatabase *compacts() { return _compacts; }
	Screen *screen() { return _screen; }
	Logic *logic() { return _logic; }
	Text *text() { return _text; }
	Mouse *mouse() { return _mouse; }
	Sound *sound() { return _sound; }
	MusicBase *music() { return _music; }
	Control *control() { return _control; }
	Debugger *debugger() { return _debugger; }
	uint8 speedMode() const { return _speedMode; }

	static SystemState _state;
	static byte *_items[kItemSlots];
	static uint32 _itemSizes[kItemSlots];

private:
	void processKey();
	void showStartScreen();
	void chooseLanguage();
	void clearItemList();
	void loadResidentItems();
	void loadItem(uint16 file);
	void showWalkGrid();

	uint8 _keyPressed;
	uint8 _keyModifiers;
	bool _alternateIntro;
	Disk *_disk;
	Text *_text;
	Logic *_logic;
	Mouse *_mouse;
	Sound *_sound;
	MusicBase *_music;
	Control *_control;
	Screen *_screen;
	CompactDatabase *_compacts;
	Debugger *_debugger;
	uint8 _speedMode;
	uint32 _lastAutosave;
};

EnginePluginRecord *registerPlugin();

} // End of namespace Sky

#endif
