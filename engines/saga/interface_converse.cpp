/*
 * Holds the list of replies in a conversation, wraps their text into lines, and turns mouse and
 * key input into a scroll position or a chosen reply. clearReplies empties the list, addReply
 * appends to it, and showRepliesFromTop must follow the last addReply because it works out how far
 * the list can scroll. Mouse and keys both end in chooseReply, which hands the reply to the script
 * and then to an active puzzle. Positions are indexes into _converseText, which holds wrapped
 * lines, so one reply can take up several entries.
 */
#include "engines/saga/interface.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/puzzle.h"
#include "engines/saga/saga.h"
#include "engines/saga/script.h"
#include "engines/saga/sprite.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

namespace Saga {

namespace {

// For a text line the id is its row on the panel; for an arrow it is the scroll step, -1 or 1,
// passed straight to scrollReplies. The tables are not const because the panel works on them
// directly and changes state.
ButtonRecord kFirstGameConverseButtons[] = {
	{ kPanelButtonConverseText, 52, 6, 196, 10, 0, '1', 0, 0, 0, 0 },
	{ kPanelButtonConverseText, 52, 16, 196, 10, 1, '2', 0, 0, 0, 0 },
	{ kPanelButtonConverseText, 52, 26, 196, 10, 2, '3', 0, 0, 0, 0 },
	{ kPanelButtonConverseText, 52, 36, 196, 10, 3, '4', 0, 0, 0, 0 },
	{ kPanelButtonArrow, 257, 6, 9, 6, -1, 'u', 0, 0, 4, 2 },
	{ kPanelButtonArrow, 257, 41, 9, 6, 1, 'd', 0, 1, 5, 3 },
};

// The second game's data gives its conversation panel no usable lines:
// four lines of its own, as wide as its first game's and twice as high.
ButtonRecord kSecondGameConverseButtons[] = {
	{ kPanelButtonConverseText, 117, 18, 392, 20, 0, '1', 0, 0, 0, 0 },
	{ kPanelButtonConverseText, 117, 38, 392, 20, 1, '2', 0, 0, 0, 0 },
	{ kPanelButtonConverseText, 117, 58, 392, 20, 2, '3', 0, 0, 0, 0 },
	{ kPanelButtonConverseText, 117, 78, 392, 20, 3, '4', 0, 0, 0, 0 },
	{ kPanelButtonArrow, 606, 22, 20, 25, -1, '[', 0, 0, 0, 0 },
	{ kPanelButtonArrow, 606, 108, 20, 25, 1, ']', 0, 0, 0, 0 },
};

struct ConverseLayout {
	int x, y;
	ButtonRecord *buttons;
	int maxLineWidth, lineHeight, visibleLines;
};

const ConverseLayout kConverseLayouts[2] = {
	{ 0, 148, kFirstGameConverseButtons, 196, 10, 4 },
	{ 0, 328, kSecondGameConverseButtons, 384, 20, 4 },
};

// kUpArrow and kDownArrow are indexes into the button tables, so the four text lines must stay
// ahead of the arrows there.
enum {
	kConverseButtons = 6,
	kUpArrow = 4,
	kDownArrow = 5,
	kBulletWidth = 8,
	kBulletColour = 186,
	kShadowColour = 15,
	kLineColour = 147,
	kBackgroundColour = 11,
	kSelectedColour = 1,
	kHeldBackgroundColour = 10
};

const char kBullet[] = "\xB7";

} // End of anonymous namespace

void Interface::initConverse() {
	const ConverseLayout &layout = kConverseLayouts[_vm->getGameType() == kGameTypeFirst ? 0 : 1];
	_conversePanel.x = layout.x;
	_conversePanel.y = layout.y;
	_conversePanel.buttons = layout.buttons;
	_conversePanel.buttonsCount = kConverseButtons;
	// The tables are static and outlive the panel, so a pressed state left from earlier use has to
	// be cleared.
	_conversePanel.zeroAllButtonState();
	_converseMaxLineWidth = layout.maxLineWidth;
	_converseLineHeight = layout.lineHeight;
	_converseVisibleLines = layout.visibleLines;
	loadPanelImage(_conversePanel, _vm->getResourceDescription()->conversationPanelImage);
}

// The text pointers must be null before clearReplies runs, since it frees whatever they hold.
void Interface::initReplies() {
	for (ConverseText &line : _converseText)
		line.text = 0;
	clearReplies();
}

void Interface::clearReplies() {
	for (ConverseText &line : _converseText) {
		free(line.text);
		line.text = 0;
		line.replyNumber = -1;
		line.lineNumber = 0;
		line.replyId = 0;
		line.replyFlags = 0;
		line.replyBit = 0;
	}
	_converseTextCount = 0;
	_converseReplyCount = 0;
	_converseStartPos = 0;
	_converseEndPos = 0;
	_conversePos = -1;
}

bool Interface::addReply(const char *text, uint16 replyId, byte replyFlags, int16 replyBit) {
	if (strlen(text) >= kConverseMaxWorkString)
		error("Assertion failed %s (%s, %d)", "strlen(text) < CONVERSE_MAX_WORK_STRING", "engines/saga/interface",
			__LINE__);
	char work[kConverseMaxWorkString];
	strcpy(work, text);
	Font *font = _vm->_font;
	const int fontId = font->fontIdFor(kKnownFontSmall);
	char *rest = work;
	for (int lineNumber = 0;; ++lineNumber) {
		// The longest prefix that ends at a space or at the end and fits.
		size_t length = strlen(rest);
		const size_t whole = length;
		while (font->textWidth(fontId, rest, length, 0) > _converseMaxLineWidth) {
			do
				length--;
			while (length > 0 && rest[length] != ' ');
			if (length == 0)
				return true;
		}
		if (_converseTextCount >= kConverseMaxTextLines)
			return true;
		ConverseText &line = _converseText[_converseTextCount++];
		line.text = (char *)malloc(length + 1);
		memcpy(line.text, rest, length);
		line.text[length] = 0;
		line.replyNumber = _converseReplyCount;
		line.lineNumber = lineNumber;
		line.replyId = replyId;
		line.replyFlags = replyFlags;
		line.replyBit = replyBit;
		if (length == whole)
			break;
		// Steps over the space the line was broken at, so the next line does not begin with it.
		rest += length + 1;
	}
	_converseReplyCount++;
	return false;
}

void Interface::showRepliesFromTop() {
	_converseStartPos = 0;
	// The end is the last allowed start, not the last line: six lines with four visible give 2,
	// and three lines give 0, which rules out scrolling.
	_converseEndPos = MAX(0, _converseTextCount - _converseVisibleLines);
	redraw();
}

// Expects steps of 1 either way: the downward test looks at the current start and not at the size
// of the change.
void Interface::scrollReplies(int change) {
	if ((change < 0 && _converseStartPos + change >= 0) || (change > 0 && _converseStartPos < _converseEndPos)) {
		_converseStartPos += change;
		redraw();
	}
}

// Takes a row on the panel and selects the line shown there, or nothing (-1) when the row lies
// past the last line. The early return saves a redraw while the mouse moves within one row.
void Interface::highlightReply(int line) {
	const int selection = _converseStartPos + line < _converseTextCount ? _converseStartPos + line : -1;
	if (selection == _conversePos)
		return;
	_conversePos = selection;
	redraw();
}

void Interface::chooseReply(int key) {
	const int line = key - '1';
	if (line < 0 || line >= _converseTextCount)
		return;
	highlightReply(line);
	// The line chosen is the one shown there, which scrolling moves; a line
	// past the replies hands nothing over.
	if (_conversePos >= 0) {
		const ConverseText &chosen = _converseText[_conversePos];
		// Copied first because chosen refers into the list, whose entries clearReplies resets; the
		// puzzle then gets the right id whatever the script call does to the list.
		const int replyId = chosen.replyId;
		_vm->_script->finishConversation(chosen.replyId, chosen.replyFlags, chosen.replyBit);
		if (_vm->_puzzle->isActive())
			_vm->_puzzle->handleReply(replyId);
	}
	_conversePos = -1;
}

void Interface::repliesMouseMoved(const Common::Point &mousePoint) {
	// An arrow stays pressed while a mouse button is held, so moving over it keeps scrolling; the
	// first move without a button releases it.
	if (!_vm->_leftMouseButtonPressed && !_vm->_rightMouseButtonPressed) {
		_conversePanel.buttons[kUpArrow].state = 0;
		_conversePanel.buttons[kDownArrow].state = 0;
	}
	ButtonRecord *button = _conversePanel.hitTest(mousePoint, kPanelAllButtons);
	const bool hadHotButton = _conversePanel.currentButton != 0;
	_conversePanel.currentButton = button;
	if (!button) {
		// Cleared before the redraw so that the highlight disappears with it.
		_conversePos = -1;
		if (hadHotButton)
			redraw();
		return;
	}
	if (button->type == kPanelButtonConverseText)
		highlightReply(button->id);
	else if (button->type == kPanelButtonArrow) {
		if (button->state == 1)
			scrollReplies(button->id);
		// The arrow just became the hot button: its hover look shows now.
		redraw();
	}
}

void Interface::repliesClicked(const Common::Point &mousePoint) {
	ButtonRecord *button = _conversePanel.hitTest(mousePoint, kPanelAllButtons);
	_conversePanel.currentButton = button;
	if (!button)
		return;
	if (button->type == kPanelButtonConverseText) {
		chooseReply(button->ascii);
	} else if (button->type == kPanelButtonArrow) {
		// Set before scrolling so that the redraw in scrollReplies already finds the arrow
		// pressed.
		button->state = 1;
		scrollReplies(button->id);
	}
}

bool Interface::converseKey(int ascii) {
	if (ascii >= '1' && ascii <= '4')
		chooseReply(ascii);
	else if (ascii == 'd')
		scrollReplies(1);
	else if (ascii == 'u')
		scrollReplies(-1);
	else if (ascii == 'x') {
		setMode(kPanelMain);
		if (_vm->_puzzle->isActive())
			_vm->_puzzle->exitPuzzle();
	}
	return false;
}

void Interface::drawConversePanel() {
	if (_conversePanel.buttonsCount < kConverseButtons)
		error("Assertion failed %s (%s, %d)", "_conversePanel.buttonsCount >= 6", "engines/saga/interface", __LINE__);
	Surface &surface = _vm->_gfx->getBackBuffer();
	const Common::Rect screen(surface.w, surface.h);
	drawPanelImage(surface, _conversePanel);
	Font *font = _vm->_font;
	const int fontId = font->fontIdFor(kKnownFontSmall);
	ButtonRecord &first = _conversePanel.buttons[0];
	// The bullet column is cleared in one piece for all visible rows, since the loop below fills
	// to the right of it. In the first game it spans x 52 to 60 and y 154 to 194.
	Common::Rect column(_conversePanel.x + first.xOffset, _conversePanel.y + first.yOffset,
		_conversePanel.x + first.xOffset + kBulletWidth,
		_conversePanel.y + first.yOffset + _converseVisibleLines * _converseLineHeight);
	column.clip(screen);
	if (!column.isEmpty())
		surface.fillRect(column, kBackgroundColour);
	// Compares reply numbers rather than lines, so all visible lines of a wrapped reply light up
	// together.
	const int selectedReply = _conversePos >= 0 ? _converseText[_conversePos].replyNumber : -1;
	// The second limit leaves out the two arrows, so a row never takes an arrow's rectangle.
	for (int i = 0; i < _converseVisibleLines && i < kConverseButtons - 2; ++i) {
		const int at = _converseStartPos + i;
		if (at >= _converseTextCount)
			break;
		const ConverseText &line = _converseText[at];
		int foreground = kLineColour, background = kBackgroundColour;
		if (selectedReply >= 0 && line.replyNumber == selectedReply) {
			foreground = kSelectedColour;
			background = _vm->_leftMouseButtonPressed ? kHeldBackgroundColour : kBackgroundColour;
		}
		Common::Rect rect;
		_conversePanel.calcPanelButtonRect(&_conversePanel.buttons[i], rect);
		Common::Rect fill(rect.left + kBulletWidth, rect.top, rect.right, rect.bottom);
		fill.clip(screen);
		if (!fill.isEmpty())
			surface.fillRect(fill, background);
		// Continuation lines get no bullet, which shows where a reply begins.
		if (line.lineNumber == 0)
			font->drawText(fontId, surface, kBullet, Common::Point(rect.left + 2, rect.top), kBulletColour, kShadowColour,
				kFontShadow | kFontDontmap);
		font->drawText(fontId, surface, line.text, Common::Point(rect.left + 9, rect.top), foreground, kShadowColour,
			kFontShadow);
	}
	for (int index : { kUpArrow, kDownArrow }) {
		// An arrow appears while there is something to scroll to on its side; a list that fits the
		// panel has start and end at 0 and shows neither.
		const bool shown = index == kUpArrow ? _converseStartPos != 0 : _converseStartPos != _converseEndPos;
		if (shown)
			drawArrow(surface, _conversePanel, _conversePanel.buttons[index]);
	}
}

} // End of namespace Saga
