#ifndef SAGA_INTERFACE_H
#define SAGA_INTERFACE_H

#include "common/rect.h"
#include "common/types.h"
#include "engines/saga/gfx.h"

namespace Common {
class ReadStream;
class WriteStream;
}

namespace Saga {

class SagaEngine;
class Surface;
struct SpriteSet;

enum PanelModes {
	kPanelNull = 0,
	kPanelMain = 1,
	kPanelOption = 2,
	kPanelSave = 3,
	kPanelQuit = 4,
	kPanelLoad = 6,
	kPanelConverse = 7,
	kPanelPlacard = 9,
	kPanelMap = 10,
	kPanelSceneSubstitute = 11,
	kPanelChapterSelection = 12,
	kPanelCutaway = 13,
	kPanelVideo = 14,
	kPanelBoss = 15
};

enum {
	kStatusTextLength = 128,
	kInventorySize = 24,
	kInventoryColumns = 4
};

enum MouseFlags {
	kMouseMoved = 1,
	kMouseLeftClick = 2,
	kMouseRightClick = 4,
	kMouseWheelUp = 8,
	kMouseWheelDown = 16
};

enum ButtonTypes {
	kPanelButtonVerb = 1,
	kPanelButtonArrow = 2,
	kPanelButtonConverseText = 4,
	kPanelButtonInventory = 8,
	kPanelButtonOption = 16,
	kPanelButtonOptionSlider = 32,
	kPanelButtonOptionSaveFiles = 64,
	kPanelButtonOptionText = 128,
	kPanelButtonQuit = 256,
	kPanelButtonQuitText = 512,
	kPanelButtonLoad = 1024,
	kPanelButtonLoadText = 2048,
	kPanelButtonSave = 4096,
	kPanelButtonSaveText = 8192,
	kPanelButtonSaveEdit = 16384,
	kPanelAllButtons = 0xFFFFF
};

struct ButtonRecord {
	int type;
	int xOffset, yOffset;
	int width, height;
	int id;
	int ascii;
	int state;
	int upSpriteNumber, downSpriteNumber, overSpriteNumber;
};

// A panel of buttons at a place on the screen, with a picture of its own
// for the option dialog.
struct PanelRecord {
	int x, y;
	int width, height;
	byte *image;
	int imageWidth, imageHeight;
	ButtonRecord *currentButton;
	int buttonsCount;
	ButtonRecord *buttons;

	PanelRecord() : x(0), y(0), width(0), height(0), image(0), imageWidth(0), imageHeight(0), currentButton(0),
		buttonsCount(0), buttons(0) {}
	void getRect(Common::Rect &rect) const { rect = Common::Rect(x, y, x + width, y + height); }
	void calcPanelButtonRect(const ButtonRecord *button, Common::Rect &rect) const {
		rect.left = (int16)(x + button->xOffset);
		rect.top = (int16)(y + button->yOffset);
		rect.right = (int16)(rect.left + button->width);
		rect.bottom = (int16)(rect.top + button->height);
	}
	ButtonRecord *hitTest(const Common::Point &mousePoint, int buttonTypes) {
		for (int i = 0; i < buttonsCount; ++i) {
			if (!(buttons[i].type & buttonTypes))
				continue;
			Common::Rect rect;
			calcPanelButtonRect(&buttons[i], rect);
			if (rect.contains(mousePoint))
				return &buttons[i];
		}
		return 0;
	}
	void zeroAllButtonState() {
		for (int i = 0; i < buttonsCount; ++i)
			buttons[i].state = 0;
	}
};

enum {
	kSaveNameFieldLength = 28,
	kConverseMaxTextLines = 64,
	kVerbButtonsCount = 15,
	kConverseMaxWorkString = 128
};

// One line of the player's replies in a conversation.
struct ConverseText {
	char *text;
	int replyNumber;
	int lineNumber;
	uint16 replyId;
	byte replyFlags;
	int16 replyBit;
};

// The player's side of the game: the panel mode, the status line under the
// room and where the mouse goes. The panels themselves (verbs, inventory,
// dialogs) are drawn over this.
class Interface {
public:
	explicit Interface(SagaEngine *vm);
	~Interface();

	void setMode(int mode);
	// Cutaways and placards put the mode aside and bring it back.
	void storeMode();
	void recallMode();
	int getMode() const { return _currentMode; }
	void showStatusText(const char *text, int colour);
	const char *statusText() const { return _statusText; }
	void drawStatusLine();
	// Paints the panels of the current mode, the status line, the portraits
	// and the inventory into the back buffer.
	void redraw();
	void onMouse(const Common::Point &mousePoint, int flags);
	// Scripts take the interface away for their scenes and give it back.
	void lock();
	void unlock();
	bool isLocked() const { return !_unlocked; }
	void setFadeMode(int fadeMode) { _fadeMode = fadeMode; }
	int fadeMode() const { return _fadeMode; }
	// One key press; true when the interface took it.
	bool onKey(int ascii);
	// The option, save, quit and load dialogs, drawn over the room: the
	// option panel under each of the other three.
	void drawOptionPanel();
	void drawQuitPanel();
	void drawLoadPanel();
	void drawSavePanel();
	bool isDialogMode() const {
		return _currentMode == kPanelOption || _currentMode == kPanelSave || _currentMode == kPanelQuit ||
			_currentMode == kPanelLoad;
	}
	int reminderState() const { return _reminderState; }
	// The speakers' faces beside the panel: the protagonist's on the left,
	// the other speaker's on the right (the first game only).
	void setLeftPortrait(int portrait) { _leftPortrait = portrait; }
	void setRightPortrait(int portrait) { _rightPortrait = portrait; }
	int leftPortrait() const { return _leftPortrait; }
	int rightPortrait() const { return _rightPortrait; }
	void setPortraitBgColor(int red, int green, int blue);
	PalEntry portraitBgColor() const { return _portraitBgColor; }
	void loadSpeakerPortraits(int resourceId);
	void loadProtagonistPortraits(int resourceId);
	void drawPortraits();
	// While set, Escape does not cut speeches short.
	void setSpeechSkipBlocked(bool blocked) { _speechSkipBlocked = blocked; }
	bool speechSkipBlocked() const { return _speechSkipBlocked; }
	// A number typed on the status line for a script: the state is
	// 0 while typing, 1 entered, 2 given up.
	void enterNumberInput();
	bool isNumberInput() const { return _numberInput; }
	// The save dialog's name field has the keys.
	bool isTextInput() const { return _textInput && _currentMode == kPanelSave; }
	int numberInputState() const { return _numberInputState; }
	void resetNumberInputState() { _numberInputState = 0; }
	const char *numberInputText() const { return _numberInputString; }
	const char *saveNameText() const { return _textInputString; }
	int optionSaveFileTitleNumber() const { return _optionSaveFileTitleNumber; }
	const PanelRecord &optionPanel() const { return _optionPanel; }
	const PanelRecord &savePanel() const { return _savePanel; }
	void setSaveReminder(int state) { _reminderState = state; }

	// The replies a script offers; true when one could not be added whole.
	void clearReplies();
	bool addReply(const char *text, uint16 replyId, byte replyFlags, int16 replyBit);
	void showRepliesFromTop();
	void scrollReplies(int change);
	void highlightReply(int line);
	void chooseReply(int key);
	int replyLineCount() const { return _converseTextCount; }
	int replyCount() const { return _converseReplyCount; }
	const ConverseText &replyLine(int index) const { return _converseText[index]; }
	int replyStart() const { return _converseStartPos; }
	int replyEnd() const { return _converseEndPos; }
	int selectedReply() const { return _conversePos; }
	void drawConversePanel();

	// The second game's decoy picture; any key leaves it.
	void bossKey();
	// The first game's world map, with a cross-hair where the party is.
	void mapPanelShow();
	void drawMapMarker();
	int modeBeforeBoss() const { return _modeBeforeBoss; }

	// The main panel below the room: its picture and verbs; the inventory
	// with its arrows while the panel is up.
	void drawMainPanel();
	void drawInventory();
	void setVerbHighlight(int verb, int state);
	const ButtonRecord *verbButton(int verb) const;
	// The inventory cell under the point, or null.
	const ButtonRecord *inventoryCellAt(const Common::Point &point);
	bool isMainPanelUp() const { return _mainPanelUp; }
	const PanelRecord &mainPanel() const { return _mainPanel; }

	// The objects the protagonist carries, the newest first.
	void addItem(uint16 objectId);
	void removeItem(uint16 objectId);
	void clearItems();
	int itemIndex(uint16 objectId) const;
	int itemCount() const { return _inventoryCount; }
	uint16 item(int index) const { return _inventory[index]; }
	int itemWindowStart() const { return _inventoryStart; }
	int itemWindowEnd() const { return _inventoryEnd; }
	// Moves the shown part of the inventory by change items, within its ends.
	void scrollItems(int change);
	void fitItemWindow(int position);
	// The inventory in a saved game: its count, then the ids.
	void saveState(Common::WriteStream &out) const;
	// The items of a saved game, checked by its reader.
	void restoreItems(const uint16 *items, int count);

private:
	void loadPanelImage(PanelRecord &panel, int resourceId);
	void initDialogs();
	void initConverse();
	// Every reply line starts with no text, so clearing frees nothing.
	void initReplies();
	void initMainPanel();
	void skipSpeechOrIntro();
	void numberInputKey(int ascii);
	void leaveBoss();
	void leaveMap();
	void fadeThroughFrames(const PalEntry *palette, bool towardsBlack);
	// Into the back buffer at the top left; its palette into palette.
	void showFullScreenPicture(const byte *resource, size_t length, PalEntry palette[256]);
	void leaveSceneSubstitute();
	void chapterSelectionMouseMoved(const Common::Point &mousePoint);
	void chapterSelectionClicked();
	void mainPanelMouseMoved(const Common::Point &mousePoint);
	void mainPanelClicked(const Common::Point &mousePoint);
	bool mainPanelKey(int ascii);
	void drawPanelImage(Surface &surface, const PanelRecord &panel);
	void drawArrow(Surface &surface, PanelRecord &panel, const ButtonRecord &arrow);
	void drawVerbButton(Surface &surface, const ButtonRecord *button);
	void repliesMouseMoved(const Common::Point &mousePoint);
	void repliesClicked(const Common::Point &mousePoint);
	bool converseKey(int ascii);
	void optionPanelClicked(const Common::Point &mousePoint);
	void optionPanelMouseMoved(const Common::Point &mousePoint);
	void dialogMouseMoved(PanelRecord &panel, const Common::Point &mousePoint, int buttonTypes);
	void dialogClicked(PanelRecord &panel, const Common::Point &mousePoint, int buttonTypes);
	void releaseButton(ButtonRecord *button);
	void optionReleased(ButtonRecord *button);
	void saveReleased(ButtonRecord *button);
	void quitReleased(ButtonRecord *button);
	void loadReleased(ButtonRecord *button);
	bool pressDialogKey(PanelRecord &panel, int ascii, int buttonTypes);
	bool editName(int ascii);
	void placeListSlider();
	void fitSaveListToItsLines();
	bool statusLineHidden() const;
	void optionPanelWheel(int direction);
	int saveListLines() const;
	bool saveLineSelected() const;
	void drawDialogPanel(PanelRecord &panel, int textType);
	void drawLabelButton(Surface &surface, PanelRecord &panel, ButtonRecord *button);
	void drawLabel(Surface &surface, PanelRecord &panel, ButtonRecord *button);
	void drawNameField(Surface &surface, PanelRecord &panel, ButtonRecord *button);
	const char *buttonLabel(const ButtonRecord *button) const;
	int dialogFontId() const;

	SagaEngine *_vm;
	int _currentMode;
	int _modeWhileLocked;
	bool _unlocked;
	int _fadeMode;
	char _statusText[kStatusTextLength];
	int _statusColour;
	Common::Point _previousMouse;
	uint16 _inventory[kInventorySize];
	int _inventoryCount;
	int _inventoryStart;
	int _inventoryEnd;
	int _inventoryPos;
	int _reminderState;

	PanelRecord _optionPanel, _quitPanel, _loadPanel, _savePanel;
	ButtonRecord *_optionSaveFileSlider;
	ButtonRecord *_optionSaveFilePanel;
	ButtonRecord *_saveEdit;
	int _visibleSaveLines;
	bool _saveFailed;
	int _optionSaveFileTop;
	int _optionSaveFileTitleNumber;
	int _optionSaveFileMouseOff;
	Common::Rect _optionSaveRectTop, _optionSaveRectSlider, _optionSaveRectBottom;
	char _textInputString[kSaveNameFieldLength];
	int _textInputStringLength;
	int _textInputPos;
	int _textInputMaxWidth;
	bool _textInput;

	int _modeBeforeBoss;
	int _savedMode;
	bool _mapMarkerShown;
	bool _mapFading;
	PalEntry _keptPalette[256];

	PanelRecord _mainPanel;
	ButtonRecord *_verbButtons[kVerbButtonsCount];
	ButtonRecord *_inventoryUpButton;
	ButtonRecord *_inventoryDownButton;
	SpriteSet *_mainPanelSprites;
	Common::Rect _saveReminderRect;
	int _saveReminderSprites[2];

	PanelRecord _conversePanel;
	ConverseText _converseText[kConverseMaxTextLines];
	int _converseTextCount;
	int _converseReplyCount;
	int _converseStartPos;
	int _converseEndPos;
	int _conversePos;
	int _converseMaxLineWidth;
	int _converseLineHeight;
	int _converseVisibleLines;
	bool _mainPanelUp;

	int _leftPortrait;
	int _rightPortrait;
	SpriteSet *_protagonistPortraits;
	SpriteSet *_speakerPortraits;
	PalEntry _portraitBgColor;
	bool _speechSkipBlocked;

	bool _numberInput;
	int _numberInputState;
	char _numberInputString[kStatusTextLength];
	int _numberInputLength;
};

} // End of namespace Saga

#endif
