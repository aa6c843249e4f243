#ifndef SWORD1_SWORD1_H
#define SWORD1_SWORD1_H

#include "common/types.h"
#include "engines/engine.h"

struct EnginePluginRecord;

namespace Sword1 {

class Control;
class Logic;
class Menu;
class Mouse;
class Music;
class ObjectMan;
class ResMan;
class Screen;
class Sound;

enum PanelMode {
	PANEL_NORMAL = 0,
	PANEL_DEATH = 1,
	PANEL_THE_END = 2,
	PANEL_NEW_GAME = 3
};

enum ButtonEdge {
	MOUSE_LEFT_DOWN = 0x02,
	MOUSE_LEFT_UP = 0x04,
	MOUSE_RIGHT_DOWN = 0x08,
	MOUSE_RIGHT_UP = 0x10
};

enum {
	GF_DEMO = 1,
	FRAME_MS = 83,
	TOTAL_ROOMS = 150
};

// Kinds of data file; a kind number is the bit's position.
enum DataFileKind {
	FILE_CD1 = 0x01,
	FILE_CD2 = 0x02,
	FILE_DEMO = 0x04,
	FILE_ESSENTIAL = 0x08,
	FILE_SPEECH1 = 0x10,
	FILE_SPEECH2 = 0x20
};

struct DataFileEntry {
	const char *name;
	uint8 flags;
};

// The engine-wide flags that the logic, the panel, the movies and the sound
// read and write.
struct EngineState {
	bool fromCd;
	uint32 currentCd;
	uint32 restoredGame;
	bool mustQuit;
	uint8 panelMode;
	bool restartRequested;
	bool fadeRooms;
	bool showText;
	uint8 language;
	bool isDemo;
	bool isMac;
};

class SwordEngine : public Engine {
public:
	explicit SwordEngine(OSystem *syst);
	~SwordEngine() override;

	int init() override;
	int go() override;

	// Handles the pending input, then waits until the time has passed,
	// polling every 10 ms; a wait of 0 polls once.
	void pollAndWait(int32 msecs);

	static EngineState _state;

	uint32 _variantFlags;
	int16 _pointerPos[2];
	uint16 _buttonEdges;
	uint8 _lastKey;
	// The volumes from the settings, each at most 255.
	uint32 _musicVolume, _speechVolume, _sfxVolume;

	ResMan *_resMan;
	ObjectMan *_objectMan;
	Mouse *_mouse;
	Screen *_screen;
	Music *_music;
	Sound *_sound;
	Menu *_menu;
	Logic *_logic;
	Control *_control;

	// The rooms one after another until the game ends (0), a saved game
	// was restored (1) or the game restarts (2).
	int roomLoop();
	// Chooses the CD for the room about to be entered.
	void selectCd();
	// A clean state after a room loop ended for a restore or a restart.
	void resetComponents();

private:
	void verifyDataFiles();
	void reportMissingFiles(int kind, const bool *fileExists);
	static void markFileKinds(uint8 flags, bool *kinds);
	const DataFileEntry *dataFiles(int &count) const;
};

EnginePluginRecord *registerPlugin();

} // End of namespace Sword1

#endif
