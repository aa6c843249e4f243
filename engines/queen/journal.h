#ifndef QUEEN_JOURNAL_H
#define QUEEN_JOURNAL_H

#include "common/str.h"
#include "common/types.h"

class OSystem;

namespace Queen {

class QueenEngine;

// The game's own options screen: loading and saving in 10 pages of 10
// slots, the talk speed and music volume sliders, the sound switches, the
// version box and giving up. It runs its own event loop until closed.
class Journal {
public:
	enum {
		SAVE_SLOT_COUNT = 100,
		SAVE_DESCRIPTION_SIZE = 32
	};

	Journal(QueenEngine *vm, OSystem *system);
	virtual ~Journal() {}

	void open();

	// What the player sees and has done; for callers that drive the panel.
	int currentPage() const { return _currentSavePage; }
	int currentSlot() const { return _currentSaveSlot; }
	const char *typedText() const { return _textField.text; }
	bool textFieldEnabled() const { return _textField.enabled; }

	void keyPressed(uint16 ascii, int keycode);
	void mousePressed(int x, int y);
	void wheelTurned(int step);

protected:
	// The engine's saved-game and room operations.
	virtual void listSaves(Common::String *descriptions, int count);
	virtual void loadGame(int slot);
	virtual void saveGame(int slot, const char *description);
	// Shows the current room again with Joe where he stood.
	virtual void displayRoomAfterClose();

private:
	enum {
		JOURNAL_BANK = 8,
		JOURNAL_FRAMES = 40,
		JOURNAL_ROOM = 200,
		MAX_PANEL_TEXTS = 8,
		MAX_PANEL_TEXT_LENGTH = 79,
		SAVE_PER_PAGE = 10,
		NUM_SAVE_PAGES = 10,
		TEXT_CURSOR_LENGTH = 6
	};

	enum PanelMode {
		PM_NORMAL = 0,
		PM_INFO_BOX = 1,
		PM_YES_NO = 2
	};

	enum QuitMode {
		QM_LOOP = 0,
		QM_RESTORE = 1,
		QM_CONTINUE = 2
	};

	enum {
		ZN_REVIEW_ENTRY = 1,
		ZN_MAKE_ENTRY = 2,
		ZN_YES = ZN_MAKE_ENTRY,
		ZN_CLOSE = 3,
		ZN_NO = ZN_CLOSE,
		ZN_GIVEUP = 4,
		ZN_TEXT_SPEED = 5,
		ZN_SFX_TOGGLE = 6,
		ZN_MUSIC_VOLUME = 7,
		ZN_DESC_1 = 8,
		ZN_DESC_10 = 17,
		ZN_PAGE_A = 18,
		ZN_PAGE_J = 27,
		ZN_INFO_BOX = 28,
		ZN_MUSIC_TOGGLE = 29,
		ZN_VOICE_TOGGLE = 30,
		ZN_TEXT_TOGGLE = 31
	};

	enum {
		BOB_LEFT_RECT_1 = 1,
		BOB_LEFT_RECT_4 = 4,
		BOB_TALK_SPEED = 5,
		BOB_SFX_TOGGLE = 6,
		BOB_MUSIC_VOLUME = 7,
		BOB_SAVE_DESC = 8,
		BOB_SAVE_PAGE = 9,
		BOB_SPEECH_TOGGLE = 10,
		BOB_TEXT_TOGGLE = 11,
		BOB_MUSIC_TOGGLE = 12,
		BOB_INFO_BOX = 13
	};

	enum {
		TXT_CLOSE = 30,
		TXT_GIVE_UP = 31,
		TXT_MAKE_ENTRY = 32,
		TXT_REVIEW_ENTRY = 33,
		TXT_YES = 34,
		TXT_NO = 35
	};

	void continueGame();
	void setup();
	void redraw();
	void update();
	void showBob(int bobNum, int16 x, int16 y, int frameNum);
	void hideBob(int bobNum);
	void drawSaveDescriptions();
	void drawSaveSlot();
	void enterYesNoPanelMode(int16 prevZoneNum, int titleNum);
	void closeConfirmPanel();
	void enterInfoPanelMode();
	void exitInfoPanelMode();
	void handleMouseWheel(int step);
	void handleInfoBoxClick();
	void handleYesNoClick(int zoneNum);
	void handleNormalClick(int zoneNum, int x);
	void clearPanelTexts();
	void drawPanelText(int y, const char *text);
	void drawCheckBox(bool active, int bobNum, int16 x, int16 y, int frameNum);
	void drawSlideBar(int value, int hi, int lo, int bobNum, int16 x, int16 y, int frameNum);
	void drawPanel(const int *frames, const int *titles, int n);
	void drawNormalPanel();
	void drawYesNoPanel(int titleNum);
	void drawConfigPanel();
	void drawInfoPanel();
	void initTextField(const char *desc);
	void editTextField(uint16 ascii, int keycode);
	void closeTextField();
	void makeSave();

	PanelMode _panelMode;
	QuitMode _quitMode;
	int _currentSavePage;
	int _currentSaveSlot;
	int16 _prevJoeX, _prevJoeY;
	int _panelTextCount;
	int _panelTextY[MAX_PANEL_TEXTS];

	struct {
		bool enabled;
		int posCursor;
		uint textCharsCount;
		char text[SAVE_DESCRIPTION_SIZE];
		int x, y, w, h;
	} _textField;

	int16 _prevZoneNum;
	char _saveDescriptions[SAVE_SLOT_COUNT][SAVE_DESCRIPTION_SIZE];

	OSystem *_system;
	QueenEngine *_vm;
};

} // End of namespace Queen

#endif
