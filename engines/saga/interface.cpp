/*
 * Switches the game's panels and dialogs, and feeds keys and mouse events to whichever is current.
 * setMode prepares a panel and repaints. onMouse and onKey dispatch on _currentMode, and their
 * handlers may change it. Scripts take control away through lock and give it back through unlock,
 * which puts the earlier mode back, while storeMode and recallMode keep one further mode aside.
 * The status line, typed numbers and the inventory list with its scroll window are also kept here,
 * and redraw paints it all once the game is past its opening.
 */
#include "engines/saga/interface.h"

#include "common/debug.h"
#include "common/events.h"
#include "common/stream.h"
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/puzzle.h"
#include "engines/saga/render.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sprite.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// Compared with currentChapterNumber in statusLineHidden, and for the second game alone.
const int kChapterWithoutStatusLine = 8;

// Two widths are in play: the text is centred in width, while the bar behind it is filled across
// the display's logical width.
struct StatusLayout {
	int x, y, width, height;
	// Counted from the top of the line, not of the screen: 137 + 2 puts the first game's text at
	// row 139.
	int textY;
	// Used while _statusColour is negative; showStatusText can set another colour for its text.
	int textColour;
	int backgroundColour;
};

// By game type: where the status line lies and its colours.
const StatusLayout kStatusLayouts[2] = {
	{ 0, 137, 320, 11, 2, 186, 15 },
	{ 0, 304, 616, 24, 8, 253, 250 },
};

// The control code of a letter is its place in the alphabet, and O is the fifteenth. It arrives in
// onKey as the ascii value.
const int kKeyCtrlO = 15;

// Any type other than the first game gets the second row, so the index stays inside the table.
const StatusLayout &statusLayout(int gameType) {
	return kStatusLayouts[gameType == kGameTypeFirst ? 0 : 1];
}

} // End of anonymous namespace

// The interface starts unlocked in kPanelNull, so that mode alone does not mean a script is
// holding the game; _unlocked has to be tested as well. For the first game the engine's sprite
// object and resource description must exist before this runs, because the portraits are loaded
// here.
Interface::Interface(SagaEngine *vm)
	: _vm(vm), _currentMode(kPanelNull), _modeWhileLocked(kPanelNull), _unlocked(true), _fadeMode(0), _statusColour(-1),
	  _inventoryCount(0), _inventoryStart(0), _inventoryEnd(0), _inventoryPos(0), _reminderState(0),
	  _optionSaveFileSlider(0), _optionSaveFilePanel(0), _saveEdit(0), _visibleSaveLines(0), _saveFailed(false),
	  _optionSaveFileTop(0), _optionSaveFileTitleNumber(0), _optionSaveFileMouseOff(0), _textInputStringLength(0),
	  _textInputPos(1), _textInputMaxWidth(0), _textInput(false), _modeBeforeBoss(-1), _savedMode(-1),
	  _mapMarkerShown(false), _mapFading(false), _inventoryUpButton(0), _inventoryDownButton(0), _mainPanelSprites(0),
	  _converseTextCount(0), _converseReplyCount(0), _converseStartPos(0), _converseEndPos(0), _conversePos(-1),
	  _converseMaxLineWidth(0), _converseLineHeight(0), _converseVisibleLines(0), _mainPanelUp(false),
	  _leftPortrait(0), _rightPortrait(0), _protagonistPortraits(new SpriteSet()), _speakerPortraits(new SpriteSet()),
	  _speechSkipBlocked(false), _numberInput(false), _numberInputState(0), _numberInputLength(0) {
	memset(_keptPalette, 0, sizeof(_keptPalette));
	memset(&_portraitBgColor, 0, sizeof(_portraitBgColor));
	_statusText[0] = 0;
	_numberInputString[0] = 0;
	_textInputString[0] = 0;
	memset(_inventory, 0, sizeof(_inventory));
	initReplies();
	initDialogs();
	initConverse();
	initMainPanel();
	// The second game's protagonist changes with the chapter, which brings
	// the portraits.
	if (_vm->getGameType() == kGameTypeFirst)
		_vm->_sprite->loadList(_vm->getResourceDescription()->portraitSprites, *_protagonistPortraits);
}

// The sprite sets hold memory of their own, which freeMem gives back before the set itself is
// deleted. The panel images are released with free, so whatever fills them has to allocate with
// malloc.
Interface::~Interface() {
	free(_optionPanel.image);
	free(_mainPanel.image);
	free(_conversePanel.image);
	if (_mainPanelSprites)
		_mainPanelSprites->freeMem();
	delete _mainPanelSprites;
	_protagonistPortraits->freeMem();
	delete _protagonistPortraits;
	_speakerPortraits->freeMem();
	delete _speakerPortraits;
	clearReplies();
}

// The main and converse panels return early, since each handles the reminder and _mainPanelUp in
// its own way. The other modes share the path below and leave _mainPanelUp as it was, so a dialog
// does not change what is recorded about the panel beneath it.
void Interface::setMode(int mode) {
	debug(1, "Interface::setMode %i", mode);
	if (mode == kPanelMain) {
		_currentMode = mode;
		_mainPanelUp = true;
		_reminderState = 1;
		// The panel comes back with nothing under the mouse; a verb lit when
		// it went away goes out with it, or it would stay lit beside the next.
		if (_mainPanel.currentButton && _mainPanel.currentButton->type == kPanelButtonVerb)
			_mainPanel.currentButton->state = 0;
		// This must follow the test above, which needs the old button to put its light out.
		_mainPanel.currentButton = 0;
		if (_vm->getGameType() == kGameTypeSecond)
			warning("FIXME: Implement ZIRE differences from ExecuteInventoryPanel");
		redraw();
		return;
	}
	if (mode == kPanelConverse) {
		_reminderState = 0;
		_currentMode = mode;
		_mainPanelUp = false;
		_conversePanel.currentButton = 0;
		// Runs before redraw, so that the panel is painted with the list already back at its top.
		showRepliesFromTop();
		redraw();
		return;
	}
	// The reminder goes out in these modes. It returns when setMode brings the main panel, or in
	// unlock.
	_reminderState = 0;
	_currentMode = mode;
	switch (mode) {
	case kPanelOption:
		_optionPanel.currentButton = 0;
		// The list is read anew each time the options open, as the number of saves may have
		// changed. The line count, the slider and the selected title are then adjusted to it in
		// turn. With 5 visible lines a selected title 7 becomes 4; with none it becomes 0.
		_vm->fillSaveList();
		fitSaveListToItsLines();
		placeListSlider();
		if (_optionSaveFileTitleNumber >= _visibleSaveLines)
			_optionSaveFileTitleNumber = MAX(_visibleSaveLines - 1, 0);
		break;
	case kPanelSave:
		_savePanel.currentButton = 0;
		_textInput = true;
		_textInputMaxWidth = _saveEdit->width - 10;
		// The position counts from 1, so this puts the cursor just after the last character: an
		// empty name gives 1, a name of 4 letters gives 5.
		_textInputPos = _textInputStringLength + 1;
		break;
	case kPanelQuit:
		_quitPanel.currentButton = 0;
		break;
	case kPanelLoad:
		_loadPanel.currentButton = 0;
		break;
	case kPanelMap:
		mapPanelShow();
		break;
	case kPanelSceneSubstitute:
		_vm->_render->setFlag(RF_DEMO_SUBST);
		// Copies the palette in use into _keptPalette on entering this mode; the boss picture sets
		// the same render flag without doing so.
		_vm->_gfx->getCurrentPal(_keptPalette);
		break;
	case kPanelBoss:
		_vm->_render->setFlag(RF_DEMO_SUBST);
		break;
	default:
		break;
	}
	redraw();
}

// There is one slot, with -1 for empty. Storing twice without a recallMode between stops the game
// with an error rather than losing the first mode.
void Interface::storeMode() {
	if (_savedMode != -1)
		error("Assertion failed %s (%s, %d)", "_savedMode == -1", "engines/saga/interface", __LINE__);
	_savedMode = _currentMode;
}

void Interface::recallMode() {
	if (_savedMode == -1)
		error("Assertion failed %s (%s, %d)", "_savedMode != -1", "engines/saga/interface", __LINE__);
	// Assigned directly rather than through setMode, so the panel comes back without its opening
	// steps: its current button, the reminder and the save list are not reset.
	_currentMode = _savedMode;
	_savedMode = -1;
	redraw();
}

// Calls do not nest: one unlock undoes any number of locks. A second lock must return before the
// assignments below, or _modeWhileLocked would become kPanelNull and the player's panel would be
// lost.
void Interface::lock() {
	// The pointer goes with the player's control, even when it was gone already.
	_vm->_gfx->showCursor(false);
	if (!_unlocked)
		return;
	_unlocked = false;
	_modeWhileLocked = _currentMode;
	setMode(kPanelNull);
}

// Without a lock before it, this does no more than show the pointer.
void Interface::unlock() {
	_vm->_gfx->showCursor(true);
	if (_unlocked)
		return;
	_unlocked = true;
	_vm->_script->_skipSpeech = false;
	if (ActorEntry *protagonist = _vm->_actor->protagonist())
		protagonist->_watchedObject = 0;
	// Skips setMode's preparation, as the panel was only hidden. The reminder has to be lit again
	// by hand, because setMode(kPanelNull) in lock had cleared it.
	_currentMode = _modeWhileLocked;
	if (_currentMode == kPanelMain)
		_reminderState = 1;
	redraw();
}

void Interface::redraw() {
	// Nothing in the opening, nor while the room fades out.
	if (!_vm->_scene->isInGame() || _fadeMode == kFadeOut)
		return;
	// The status line is painted in every mode, and the map still has the main panel drawn.
	// Portraits and inventory come after the panel so that they lie on top of it.
	drawStatusLine();
	if (_currentMode == kPanelMain || _currentMode == kPanelMap)
		drawMainPanel();
	else if (_currentMode == kPanelConverse)
		drawConversePanel();
	drawPortraits();
	drawInventory();
}

bool Interface::statusLineHidden() const {
	// The second game's last chapter, the choice of a story, has no status line.
	return _vm->getGameType() == kGameTypeSecond && _vm->_scene &&
		_vm->_scene->currentChapterNumber() == kChapterWithoutStatusLine;
}

// The length limit counts the terminating zero, so it must be checked before the copy. While a
// placard or the map is up the text is dropped, not kept for later, and the previous text stays. A
// negative colour selects the layout's own.
void Interface::showStatusText(const char *text, int colour) {
	if (!text)
		error("Assertion failed %s (%s, %d)", "text != NULL", "engines/saga/interface", __LINE__);
	if (strlen(text) >= kStatusTextLength)
		error("Assertion failed %s (%s, %d)", "strlen(text) < STATUS_TEXT_LEN", "engines/saga/interface", __LINE__);
	if ((_vm->_render->getFlags() & (RF_PLACARD | RF_MAP)) || statusLineHidden())
		return;
	strcpy(_statusText, text);
	_statusColour = colour;
	drawStatusLine();
}

void Interface::drawStatusLine() {
	if (statusLineHidden())
		return;
	const StatusLayout &layout = statusLayout(_vm->getGameType());
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	// Clipped below because the memset writes straight into the back buffer, and the logical width
	// or the line's height might reach past its edge.
	Common::Rect rect(layout.x, layout.y, layout.x + _vm->getDisplayInfo().logicalWidth, layout.y + layout.height);
	rect.clip(Common::Rect(backBuffer.w, backBuffer.h));
	for (int y = rect.top; y < rect.bottom; ++y)
		memset((byte *)backBuffer.getBasePtr(rect.left, y), layout.backgroundColour, rect.width());
	Font *font = _vm->_font;
	const int fontId = font->fontIdFor(kKnownFontSmall);
	// Measured first so the text can be centred: in the first game's 320 columns, a text 100 wide
	// starts at column 110.
	const int width = font->textWidth(fontId, _statusText, 0, 0);
	font->drawText(fontId, backBuffer, _statusText,
		Common::Point((int16)(layout.x + (layout.width - width) / 2), (int16)(layout.y + layout.textY)),
		_statusColour >= 0 ? _statusColour : layout.textColour, 0, 0);
	// The reminder beside the line opens the options when clicked.
	if (_reminderState > 0) {
		// State 1 shows the first reminder sprite and any higher state the second. An index
		// outside the loaded set draws nothing.
		const SpriteSet &reminders = *_vm->_sprite->_reminderSet;
		const int sprite = _saveReminderSprites[_reminderState == 1 ? 0 : 1];
		if (sprite >= 0 && sprite < reminders.count)
			_vm->_sprite->drawCentred(backBuffer, Common::Rect(backBuffer.w, backBuffer.h), reminders, sprite,
				_saveReminderRect, 256);
	}
}

// The flags say whether this is a move, a click or a wheel step, and a click takes precedence in
// the dialogs. Events turned away by the early return do not update _previousMouse, so the next
// accepted one is compared with the last accepted position.
void Interface::onMouse(const Common::Point &mousePoint, int flags) {
	// A click while a script holds the interface ends the current line.
	if (!_unlocked && _currentMode == kPanelNull && (flags & (kMouseLeftClick | kMouseRightClick)))
		_vm->_actor->stopSpeech();
	// While the room fades out the player has nothing to point at.
	if (!_vm->_scene->isInGame() || _fadeMode == kFadeOut || !_unlocked || _numberInput)
		return;
	const bool click = (flags & (kMouseLeftClick | kMouseRightClick)) != 0;
	const int wheel = (flags & kMouseWheelUp) ? -1 : (flags & kMouseWheelDown) ? 1 : 0;
	// One mode takes the event: a click that leaves the map or a picture
	// is not a click in the room too.
	const int mode = _currentMode;
	switch (mode) {
	case kPanelOption:
		if (click)
			optionPanelClicked(mousePoint);
		else if (flags & kMouseMoved)
			optionPanelMouseMoved(mousePoint);
		else if (wheel)
			optionPanelWheel(wheel);
		break;
	case kPanelSave:
		if (click)
			dialogClicked(_savePanel, mousePoint, kPanelButtonSave | kPanelButtonSaveEdit);
		else if (flags & kMouseMoved)
			dialogMouseMoved(_savePanel, mousePoint, kPanelButtonSave | kPanelButtonSaveEdit);
		break;
	case kPanelQuit:
		if (click)
			dialogClicked(_quitPanel, mousePoint, kPanelButtonQuit);
		else if (flags & kMouseMoved)
			dialogMouseMoved(_quitPanel, mousePoint, kPanelButtonQuit);
		break;
	case kPanelLoad:
		if (click)
			dialogClicked(_loadPanel, mousePoint, kPanelButtonLoad);
		else if (flags & kMouseMoved)
			dialogMouseMoved(_loadPanel, mousePoint, kPanelButtonLoad);
		break;
	case kPanelConverse:
		if (click)
			repliesClicked(mousePoint);
		else if (flags & kMouseMoved)
			repliesMouseMoved(mousePoint);
		else if (wheel)
			scrollReplies(wheel);
		// The puzzle gets the same event after the reply list has handled it, wheel steps
		// included.
		if ((click || wheel) && _vm->_puzzle->isActive())
			_vm->_puzzle->handleClick(mousePoint);
		break;
	case kPanelSceneSubstitute:
		if (click)
			leaveSceneSubstitute();
		break;
	case kPanelMap:
		if (click && !_mapFading)
			leaveMap();
		break;
	case kPanelChapterSelection:
		if (click)
			chapterSelectionClicked();
		else if (flags & kMouseMoved)
			chapterSelectionMouseMoved(mousePoint);
		break;
	default:
		break;
	}
	if (mode == kPanelMain) {
		Script *script = _vm->_script;
		const int sceneHeight = _vm->_scene->getHeight();
		// The row at sceneHeight already belongs to the panel: with a height of 137, row 136 is in
		// the room and row 137 is not.
		const bool inRoom = mousePoint.y < sceneHeight;
		const bool wasInRoom = _previousMouse.y < sceneHeight;
		if (flags & kMouseMoved) {
			if (inRoom) {
				// Leaving the panel clears its highlight before the room is looked at.
				if (!wasInRoom)
					mainPanelMouseMoved(mousePoint);
				script->trackPointer(mousePoint);
			} else {
				// Done once, on the move that crosses from room to panel. With a first object
				// already chosen only slot 1 is emptied, so that choice survives the trip to the
				// panel; otherwise slot 0 is emptied.
				if (wasInRoom) {
					script->setRightVerb(script->getVerbType(kVerbNone));
					script->_hoverObject = 0;
					script->_pointedObjects[script->_haveFirstObject ? 1 : 0] = 0;
				}
				mainPanelMouseMoved(mousePoint);
			}
		}
		if (click) {
			if (inRoom)
				script->clickPlayfield(mousePoint, (flags & kMouseLeftClick) != 0);
			else
				mainPanelClicked(mousePoint);
		}
	}
	_previousMouse = mousePoint;
}

// Returns whether the key was taken. In a dialog, processInput relies on this: a refused key goes
// on to the game's own key table. Number input comes first because it takes every key, whatever
// the mode.
bool Interface::onKey(int ascii) {
	if (_numberInput) {
		numberInputKey(ascii);
		return true;
	}
	switch (_currentMode) {
	case kPanelNull:
		if (ascii != Common::KEYCODE_ESCAPE)
			return false;
		skipSpeechOrIntro();
		return true;
	case kPanelMain:
		if (mainPanelKey(ascii))
			return true;
		// Ctrl-O opens the options while the save reminder shows.
		if (ascii == kKeyCtrlO && _reminderState > 0) {
			setMode(kPanelOption);
			return true;
		}
		return false;
	case kPanelOption:
		if (ascii == Common::KEYCODE_ESCAPE || ascii == Common::KEYCODE_RETURN)
			ascii = 'c';
		return pressDialogKey(_optionPanel, ascii, kPanelButtonOption);
	case kPanelSave:
		// The name gets the key before the buttons do, so a letter that editName accepts cannot
		// also press a button. Escape and Return reach the buttons only if editName refuses them.
		if (_textInput && editName(ascii))
			return true;
		if (ascii == Common::KEYCODE_ESCAPE)
			ascii = 'c';
		else if (ascii == Common::KEYCODE_RETURN)
			ascii = 's';
		return pressDialogKey(_savePanel, ascii, kPanelButtonSave);
	case kPanelQuit:
		if (ascii == Common::KEYCODE_ESCAPE)
			ascii = 'c';
		else if (ascii == Common::KEYCODE_RETURN)
			ascii = 'q';
		return pressDialogKey(_quitPanel, ascii, kPanelButtonQuit);
	case kPanelLoad:
		return pressDialogKey(_loadPanel, ascii, kPanelButtonLoad);
	case kPanelConverse:
		return converseKey(ascii);
	case kPanelSceneSubstitute:
		if (ascii == Common::KEYCODE_RETURN)
			leaveSceneSubstitute();
		else if (ascii == 'q' || ascii == 'Q')
			_vm->_quit = true;
		return true;
	case kPanelBoss:
		leaveBoss();
		return true;
	case kPanelMap:
		if (!_mapFading)
			leaveMap();
		return true;
	case kPanelCutaway:
		if (ascii != Common::KEYCODE_ESCAPE)
			return false;
		if (!_speechSkipBlocked)
			_vm->_actor->stopAllSpeech();
		// Set to 1 in the game and to 2 in the opening, even when _speechSkipBlocked has kept the
		// speeches going.
		_vm->_framesEsc = _vm->_scene->isInGame() ? 1 : 2;
		return true;
	case kPanelVideo:
		if (ascii != Common::KEYCODE_ESCAPE)
			return false;
		skipSpeechOrIntro();
		_vm->_framesEsc = _vm->_scene->isInGame() ? 1 : 2;
		return false;
	default:
		return false;
	}
}

// Escape in game cuts the speeches short (unless a script forbids it); in
// the opening it skips the scene.
void Interface::skipSpeechOrIntro() {
	if (_vm->_scene->isInGame()) {
		if (!_speechSkipBlocked)
			_vm->_actor->stopAllSpeech();
	} else if (_vm->_scene->isSceneLoaded() && !_vm->_scene->sceneQueue().empty()) {
		// Needs a loaded scene and a queue with something in it; otherwise the key has no effect.
		_vm->_scene->skip();
	}
}

void Interface::enterNumberInput() {
	_numberInput = true;
	_numberInputState = 0;
	_numberInputLength = 0;
	_numberInputString[0] = 0;
	showStatusText(_numberInputString, -1);
}

// _numberInputState is 0 while typing, 1 after Return and 2 after Escape. It is set before the
// waiting script threads are woken, so they find the answer in place. Escape leaves the typed text
// in the buffer, so the state is what tells the two endings apart.
void Interface::numberInputKey(int ascii) {
	if (ascii == Common::KEYCODE_RETURN || ascii == Common::KEYCODE_ESCAPE) {
		_numberInputState = ascii == Common::KEYCODE_RETURN ? 1 : 2;
		_numberInput = false;
		_vm->_script->wakeThreads(kWaitTypeStatusTextInput);
	} else {
		if (ascii == Common::KEYCODE_BACKSPACE && _numberInputLength > 0)
			_numberInputString[--_numberInputLength] = 0;
		const bool printable = (ascii >= '0' && ascii <= '9') || (ascii >= 'a' && ascii <= 'z') ||
			(ascii >= 'A' && ascii <= 'Z') || ascii == ' ';
		// The text must fit the status line.
		if (printable && _numberInputLength < kStatusTextLength - 1) {
			// The zero is written after each character, since the string is shown again on every
			// key. Letters and spaces are accepted as well as digits.
			_numberInputString[_numberInputLength++] = (char)ascii;
			_numberInputString[_numberInputLength] = 0;
		}
	}
	showStatusText(_numberInputString, -1);
}

// The newest item goes to the front: adding 7 to 5, 9 gives 7, 5, 9. A full inventory ignores the
// item without a message, and the check must precede the memmove, which writes one entry past the
// current count. Duplicates are not looked for.
void Interface::addItem(uint16 objectId) {
	if (_inventoryCount >= kInventorySize)
		return;
	memmove(_inventory + 1, _inventory, _inventoryCount * sizeof(_inventory[0]));
	_inventory[0] = objectId;
	_inventoryCount++;
	_inventoryPos = 0;
	fitItemWindow(0);
	redraw();
}

void Interface::removeItem(uint16 objectId) {
	const int index = itemIndex(objectId);
	if (index < 0)
		return;
	// Closes the gap and keeps the order: taking 5 from 7, 5, 9 moves one entry, giving 7, 9, 9,
	// and the next line clears the last. Of two equal ids, the one nearer the front goes.
	memmove(_inventory + index, _inventory + index + 1, (_inventoryCount - index - 1) * sizeof(_inventory[0]));
	_inventory[--_inventoryCount] = 0;
	fitItemWindow(index);
	redraw();
}

// Does not repaint, unlike addItem and removeItem; the old items stay on screen until the next
// redraw.
void Interface::clearItems() {
	memset(_inventory, 0, sizeof(_inventory));
	_inventoryCount = 0;
	fitItemWindow(0);
}

int Interface::itemIndex(uint16 objectId) const {
	for (int i = 0; i < _inventoryCount; ++i)
		if (_inventory[i] == objectId)
			return i;
	return -1;
}

// Picks the scroll start so that position falls in the second row shown, or in the first when it
// lies in the list's first row. Were there 4 columns, position 9 would give (9 - 4) / 4 * 4 = 4.
void Interface::fitItemWindow(int position) {
	const int columns = kInventoryColumns;
	if (position >= _inventoryCount)
		position = _inventoryCount - 1;
	if (position < 0)
		position = 0;
	_inventoryStart = MAX(0, ((position - columns) / columns) * columns);
	// The furthest start that scrolling down aims for, leaving the last item in the second row.
	// With 4 columns, 8 items give 0 and 9 items give 4. MAX turns the negative result of a short
	// or empty list into 0.
	_inventoryEnd = MAX(0, ((_inventoryCount - columns - 1) / columns) * columns);
}

// Start and end are multiples of the column count, so change should be one whole row, negative for
// up. Upward the result is tested, downward the start before the step; with steps of one row the
// start never passes _inventoryEnd.
void Interface::scrollItems(int change) {
	if ((change < 0 && _inventoryStart + change >= 0) || (change > 0 && _inventoryStart < _inventoryEnd)) {
		_inventoryStart += change;
		redraw();
	}
}

// Writes the count and then the ids from front to back, each as 16 bits, low byte first.
void Interface::saveState(Common::WriteStream &out) const {
	out.writeUint16LE((uint16)_inventoryCount);
	for (int i = 0; i < _inventoryCount; ++i)
		out.writeUint16LE(_inventory[i]);
}

// Takes the ids in the order saveState wrote them, front item first. Entries beyond kInventorySize
// are dropped, and the clearing beforehand leaves the unused slots at 0. Nothing is repainted
// here.
void Interface::restoreItems(const uint16 *items, int count) {
	clearItems();
	_inventoryCount = MIN<int>(count, kInventorySize);
	memcpy(_inventory, items, _inventoryCount * sizeof(_inventory[0]));
	fitItemWindow(0);
}

} // End of namespace Saga
