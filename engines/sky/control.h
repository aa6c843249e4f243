#ifndef ENGINES_SKY_CONTROL_H
#define ENGINES_SKY_CONTROL_H

#include "common/str.h"
#include "common/types.h"

class OSystem;

namespace Common {
class SaveFileManager;
}

namespace Sky {

class CompactDatabase;
class Disk;
class Logic;
class Mouse;
class MusicBase;
class Screen;
class Sound;
class Text;

// A button or picture of the panel: frame _curSprite of a sprite file the
// panel owns, drawn into the panel's picture and sent to the platform.
class ConResource {
public:
	ConResource(const byte *spriteData, uint32 spriteSize, uint32 numSprites, uint32 curSprite, uint16 x, uint16 y,
	            uint32 text, uint8 onClick, OSystem *system, byte *screen);
	virtual ~ConResource() {}

	virtual void paint(bool mask);
	bool containsPointer(uint16 x, uint16 y) const;
	// The pixels of a frame, or null when the sprite file does not hold it.
	const byte *frame(uint32 n, uint16 &width, uint16 &height) const;

	const byte *_spriteData;
	uint32 _spriteSize;
	uint32 _numSprites;
	uint32 _curSprite;
	uint16 _x, _y;
	uint32 _text;
	uint8 _onClick;
	OSystem *_system;
	byte *_screen;
};

// A text sprite that puts back what it covered before it moves.
class TextResource : public ConResource {
public:
	enum { kSavedWidth = 184, kSavedRows = 36, kNothingSaved = 320 };

	TextResource(const byte *spriteData, uint32 spriteSize, uint16 x, uint16 y, OSystem *system, byte *screen);
	~TextResource() override;

	void paint(bool mask) override;
	void restoreBackground();
	void setSprite(const byte *spriteData, uint32 spriteSize) {
		_spriteData = spriteData;
		_spriteSize = spriteSize;
	}

private:
	byte *_oldScreen;
	uint16 _oldX, _oldY;
	uint16 _oldWidth, _oldHeight;
};

// The panel's line of messages from the toggles.
class StatusLine {
public:
	StatusLine(Text *text, OSystem *system, byte *screen);
	~StatusLine();

	void setMessage(uint32 textNr);
	void setMessage(const char *message);
	void paint();

private:
	void show(byte *sprite, uint32 size);

	Text *_text;
	TextResource *_resource;
	byte *_sprite;
};

// The control panel and the saved games: the main panel with its buttons
// and sliders, the save and restore panel, the yes/no box, the game-over
// message; slot files, their name list, the autosave, restoring and
// restarting.
class Control {
public:
	enum {
		CANCEL_PRESSED = 100,
		SHIFTED = 103,
		TOGGLED = 104,
		SPEED_CHANGED = 109,
		QUIT_PANEL = 110,
		GAME_SAVED = 102,
		GAME_RESTORED = 106,
		RESTORE_FAILED = 107,
		SAVE_FAILED = 108,
		kSaveRevision = 6,
		kOldestRevision = 5,
		kSaveBufferSize = 131072,
		kSlots = 999,
		kNameLength = 80,
		kHeaderSize = 32,
		kCompactsAt = 3624
	};

	Control(Common::SaveFileManager *saveFileMan, Screen *screen, Disk *disk, Mouse *mouse, Text *text, MusicBase *music,
	        Logic *logic, Sound *sound, CompactDatabase *compacts, OSystem *system);

	virtual ~Control();

	void runControlPanel();
	// The restore panel alone, for the game's own restore.
	void runSlotPanel();
	void showQuitScreen();

	// Saving is refused during a choice and in the rooms that cannot be
	// restored into.
	bool canSaveNow() const;
	uint16 writeSlotFile();
	void writeAutosave();
	bool hasAutosave();
	uint16 restoreFromSlotFile(bool autosave);
	uint16 restoreSlotDirect(uint32 slot);
	void restartFromStart();
	void readSlotNames(char *names);
	void writeSlotNames(const char *names);

	// The save data; 0 when it does not fit the buffer.
	uint32 packSaveData(byte *buffer);
	uint16 unpackSaveData(const byte *data, uint32 size);

	static Common::String slotFileName(uint32 slot);
	static Common::String autosaveName();

	uint32 _selectedSlot;
	uint32 _savedFont;
	uint32 _savedPointer;

	enum PanelResource {
		kMainPanel, kExitButton, kRestoreButton, kSaveButton, kQuitButton, kRestartButton, kFxButton,
		kMusicButton, kSpeedKnob, kVolumeKnob, kSliderBackground, kCrossPicture, kYesNoBox, kSlotPanel,
		kSaveOkButton, kRestoreOkButton, kCancelButton, kPageDownButton, kLineDownButton, kPageUpButton,
		kLineUpButton, kAutosaveButton, kPanelResourceCount
	};
	enum {
		kFirstPanelFile = 60500,
		kPanelFileCount = 10,
		kMainButtons = 9,
		kSaveButtons = 6,
		kRestoreButtons = 7,
		kVisibleSlots = 9,
		kLargestTopSlot = 990,
		kLabelWidth = 184
	};

private:
	typedef uint16 (Control::*ClickRoutine)(ConResource *button);
	// By routine number (ConResource::_onClick).
	static const ClickRoutine kClickRoutines[];

	void setUpPanel();
	void tearDownPanel();
	void openPanelScreen();
	void closePanelScreen();
	void restoreFont();
	uint16 panelPalette() const;
	void drawMainPanel();
	void drawCross();
	uint16 handleClick(ConResource *button);
	void animClick(ConResource *button);
	void showButtonLabel(ConResource *button);
	bool askYesNo(const char *question);
	uint16 saveRestorePanel(bool allowSave);
	bool cutToLine(char *entry) const;
	void fitSelectedName(char *names);
	void drawSlotPanel(bool allowSave, bool withAutosave, const char *names);
	void editName(char *entry);
	uint16 scrollList(int lines);
	void delay(uint32 ms);
	void displayMessage(const Common::String &text);
	void showSaveFailure();

	uint16 noAction(ConResource *button);
	uint16 openRestorePanel(ConResource *button);
	uint16 openSavePanel(ConResource *button);
	uint16 saveSelected(ConResource *button);
	uint16 restoreSelected(ConResource *button);
	uint16 cancel(ConResource *button);
	uint16 pageDown(ConResource *button);
	uint16 lineDown(ConResource *button);
	uint16 pageUp(ConResource *button);
	uint16 lineUp(ConResource *button);
	uint16 speedSlide(ConResource *button);
	uint16 volumeSlide(ConResource *button);
	uint16 toggleFx(ConResource *button);
	uint16 toggleMusic(ConResource *button);
	uint16 toggleTextAndSpeech(ConResource *button);
	uint16 leavePanel(ConResource *button);
	uint16 restartGame(ConResource *button);
	uint16 quitGame(ConResource *button);
	uint16 restoreAutosave(ConResource *button);

	// Checks the whole of the data (apply false), or restores it (true).
	bool parseCompacts(const byte *data, uint32 size, uint32 revision, uint32 &pos, bool apply, Common::String &problem);

protected:
	// Shows a refused or failed save to the player in a dialog and prints
	// it; a harness that tries thousands of saves a second only prints it.
	virtual void message(const Common::String &text);

private:

	Common::SaveFileManager *_saveFileMan;
	Screen *_screen;
	Disk *_disk;
	Mouse *_mouse;
	Text *_text;
	MusicBase *_music;
	Logic *_logic;
	Sound *_sound;
	CompactDatabase *_compacts;
	OSystem *_system;

	// The panel, while it is open.
	byte *_screenBuf;
	byte *_sprites[kPanelFileCount];
	uint32 _spriteSizes[kPanelFileCount];
	ConResource *_resources[kPanelResourceCount];
	ConResource *_mainPanelButtons[kMainButtons];
	ConResource *_savePanelButtons[kSaveButtons];
	ConResource *_restorePanelButtons[kRestoreButtons];
	StatusLine *_statusLine;
	TextResource *_pointerLabel;
	byte *_textSprite;
	uint32 _curButtonText;
	uint16 _topSlot;
	uint16 _nameWidth;
	bool _clickPending;
	uint8 _keyPressed;
	int _wheelDelta;
};

} // End of namespace Sky

#endif
