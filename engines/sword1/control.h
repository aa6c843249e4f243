#ifndef SWORD1_CONTROL_H
#define SWORD1_CONTROL_H

#include "common/types.h"

class OSystem;

namespace Common {
class SaveFileManager;
}

namespace Sword1 {

class Mouse;
class Music;
class ObjectMan;
class ResMan;
class Sound;
struct Compact;
struct FrameHeader;

// What the panel's loop reports to the engine.
enum PanelResult { PANEL_RESULT_NONE = 0, PANEL_RESULT_RESTORED = 1, PANEL_RESULT_RESTART = 2 };

// The panel's buttons by id; a mode of the panel is the id of the button
// that leads to it.
enum PanelButtonId {
	BUTTON_DONE = 1,
	BUTTON_MAIN_PANEL = 2,
	BUTTON_SAVE_PANEL = 3,
	BUTTON_RESTORE_PANEL = 4,
	BUTTON_RESTART = 5,
	BUTTON_QUIT = 6,
	BUTTON_VOLUME_PANEL = 8,
	BUTTON_TEXT = 9,
	BUTTON_SCROLL_UP_FAST = 11,
	BUTTON_SCROLL_UP_SLOW = 12,
	BUTTON_SCROLL_DOWN_SLOW = 13,
	BUTTON_SCROLL_DOWN_FAST = 14,
	BUTTON_SAVE_SELECT1 = 15,
	BUTTON_SAVE_SELECT8 = 22,
	BUTTON_SAVE_RESTORE_OKAY = 23,
	BUTTON_SAVE_CANCEL = 24
};

// Which key a button answers besides the pointer.
enum PanelKeyFlag { KEY_NONE = 0, KEY_ENTER = 1, KEY_ESCAPE = 2 };

enum PanelMouseBits { PANEL_LEFT_DOWN = 2, PANEL_LEFT_UP = 4, PANEL_WHEEL_UP = 0x20, PANEL_WHEEL_DOWN = 0x40 };

enum { PANEL_WIDTH = 640, PANEL_HEIGHT = 480, PANEL_MAX_BUTTONS = 16, PANEL_STRING_COUNT = 20, PANEL_LANGUAGES = 7 };

// One frame of a panel graphic, checked against its resource: its size
// and pixels, or null (with a warning) when the resource does not hold it.
const byte *panelFramePixels(ResMan *resMan, uint32 resId, void *resData, uint32 frameNo, uint16 &width, uint16 &height);

// A button of the panel: a frame set drawn into the panel's buffer, one
// frame per state. A button placed at (0, 0) is centred.
class ControlButton {
public:
	ControlButton(uint16 x, uint16 y, uint32 resId, uint8 id, uint8 flag, ResMan *pResMan, byte *screenBuf, OSystem *system);
	~ControlButton();
	void draw();
	void setPressed(uint8 frame);
	bool hitTest(uint16 mouseX, uint16 mouseY) const;
	bool isSlotButton() const;
	uint16 x() const { return _x; }
	uint16 y() const { return _y; }
	uint8 frame() const { return _frameIdx; }

	uint8 _id;
	uint8 _flag;

private:
	uint8 _frameIdx;
	uint16 _x, _y, _width, _height;
	uint32 _resId;
	ResMan *_resMan;
	byte *_dstBuf;
	OSystem *_system;
};

enum {
	MAX_SAVE_SLOTS = 64,
	SAVE_NAME_LENGTH = 32,  // 31 characters and the terminator
	SAVEGAME_SIZE = 5356,
	SAVE_SECTIONS_SIZE = 300,
	SAVE_VARS_SIZE = 1179 * 4,
	SAVE_PLAYER_SIZE = 340,
	NO_SLOT = 255
};

// The control panel's saved games: the list of names in "SAVEGAME.INF",
// one file per slot, and the restore of a read save into the running game.
class Control {
public:
	Control(Common::SaveFileManager *saveFileMan, ResMan *pResMan, ObjectMan *pObjMan, OSystem *system, Mouse *pMouse,
	        Sound *pSound, Music *pMusic);
	~Control();

	bool anySavedGames();
	void loadSlotNames();
	// False when the list could not be written.
	bool storeSlotNames();
	// Saves the selected slot under its name; false when nothing is
	// selected, the name is empty or the save could not be written (the
	// list then stays as it was).
	bool saveSlot();
	bool restoreSlot();
	bool readSaveFile(uint8 slot);
	// False when the file could not be written whole.
	bool writeSaveFile(uint8 slot);
	void applyRestoredGame();

	// The panel until the player leaves it: a PanelResult. Quit sets the
	// engine's quit flag instead.
	int runPanelLoop();
	// Asks for the engine's current CD until its "cd%d.id" file is there
	// after a key press, or the game quits.
	void promptForDisc();

	// The list in the save and restore panels.
	void scrollSlots(uint8 id, bool saving);
	void pickSlot(uint8 id, bool saving);
	void onSaveNameKey(uint8 key);
	void drawSlotNames();
	void clearSlotSelection();

	// A message dialog with "OK" and, when given, a second button; its result.
	int displayMessage(const char *altButton, const char *format, ...);

	// The list as the save and restore panels keep it.
	uint8 _saveFiles;
	uint8 _saveScrollPos;
	uint8 _selectedSavegame;
	char _saveNames[MAX_SAVE_SLOTS][SAVE_NAME_LENGTH];
	char _oldName[SAVE_NAME_LENGTH];

	// The panel's parts, open while it runs (for its tests).
	byte *_screenBuf;
	ControlButton *_buttons[PANEL_MAX_BUTTONS];
	uint8 _numButtons;
	uint8 _selectedButton;
	uint8 _keyPressed;
	uint16 _mouseX, _mouseY;
	uint8 _mouseState;
	bool _mouseDown;
	bool _cursorVisible;
	uint8 _cursorTick;
	int _panelResult;

	void buildMainScreen();
	void buildSlotScreen(bool saving);
	void buildVolumeScreen();
	bool confirmBox(const char *title);
	// The next mode for a pass's input; 0 stays.
	uint8 takeClicks(uint8 mode);
	uint8 onButton(uint8 id, uint8 mode);
	void onVolumeKnob();
	void drawVolumeBar(int knob);
	void printText(const char *text, uint16 x, uint16 y, uint8 mode);
	uint16 textWidth(const char *text, bool red) const;
	void pumpEvents(uint32 ms);
	void createButton(uint16 x, uint16 y, uint32 resId, uint8 id, uint8 flag);
	void destroyButtons();
	// Draws a whole graphic centred and lets it go.
	void drawCentredPanel(uint32 resId);
	void openPanel();
	void closePanel();
	void showWholeBuffer();

private:
	const char *savePath() const;
	void setEntryFromPlayer(const Compact *player);

	Common::SaveFileManager *_saveFileMan;
	ResMan *_resMan;
	ObjectMan *_objMan;
	OSystem *_system;
	Mouse *_mouse;
	Sound *_sound;
	Music *_music;
	byte *_restoreBuf;
	uint32 _fontId, _redFontId;
	void *_font, *_redFont;
	const char (*_lStrings)[43];
};

} // End of namespace Sword1

#endif
