/*
 * Sets up, draws and takes input for the main panel: verb buttons, inventory cells and scroll
 * arrows. initMainPanel picks one of two button tables by game type and derives the verb and arrow
 * pointers from it, so it must run before the other methods. Mouse and key input is matched to a
 * button record; verbs and objects are then passed to the script, arrows to scrollItems. The
 * records are shared, writable state: input sets their state field and the panel's currentButton,
 * and drawing reads both back.
 */
#include "engines/saga/interface.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sprite.h"

#include <stdlib.h>

namespace Saga {

namespace {

const int kNoKey = '-';

// Positions count from the panel's origin. The id depends on the type: an index into _verbButtons
// for a verb, a scroll step of -1 or 1 for an arrow. MainLayout refers to the arrows by index, so
// a record inserted before them shifts those.
ButtonRecord kFirstGameMainButtons[] = {
	{ kPanelButtonVerb, 52, 4, 57, 10, 3, 'w', 0, 0, 1, 0 },
	{ kPanelButtonVerb, 52, 15, 57, 10, 2, 'l', 0, 2, 3, 0 },
	{ kPanelButtonVerb, 52, 26, 57, 10, 1, 'p', 0, 4, 5, 0 },
	{ kPanelButtonVerb, 52, 37, 57, 10, 4, 't', 0, 0, 1, 0 },
	{ kPanelButtonVerb, 110, 4, 56, 10, 5, 'o', 0, 6, 7, 0 },
	{ kPanelButtonVerb, 110, 15, 56, 10, 6, 'c', 0, 8, 9, 0 },
	{ kPanelButtonVerb, 110, 26, 56, 10, 8, 'u', 0, 10, 11, 0 },
	{ kPanelButtonVerb, 110, 37, 56, 10, 7, 'g', 0, 12, 13, 0 },
	{ kPanelButtonArrow, 306, 6, 8, 5, -1, 'U', 0, 0, 4, 2 },
	{ kPanelButtonArrow, 306, 41, 8, 5, 1, 'D', 0, 1, 5, 3 },
	{ kPanelButtonInventory, 181, 6, 27, 18, 0, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 213, 6, 27, 18, 1, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 245, 6, 27, 18, 2, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 277, 6, 27, 18, 3, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 181, 27, 27, 18, 4, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 213, 27, 27, 18, 5, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 245, 27, 27, 18, 6, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 277, 27, 27, 18, 7, kNoKey, 0, 0, 0, 0 },
};

ButtonRecord kSecondGameMainButtons[] = {
	{ kPanelButtonVerb, 106, 12, 114, 30, 3, 'w', 0, 0, 1, 0 },
	{ kPanelButtonVerb, 106, 44, 114, 30, 4, 'l', 0, 2, 3, 0 },
	{ kPanelButtonVerb, 106, 76, 114, 30, 5, 'k', 0, 4, 5, 0 },
	{ kPanelButtonVerb, 106, 108, 114, 30, 6, 'u', 0, 6, 7, 0 },
	{ kPanelButtonVerb, 223, 12, 114, 30, 7, 't', 0, 8, 9, 0 },
	{ kPanelButtonVerb, 223, 44, 114, 30, 8, 's', 0, 10, 11, 0 },
	{ kPanelButtonVerb, 223, 76, 114, 30, 9, 'g', 0, 12, 13, 0 },
	{ kPanelButtonVerb, 223, 108, 114, 30, 10, 'p', 0, 14, 15, 0 },
	{ kPanelButtonArrow, 606, 22, 20, 25, -1, '[', 0, 0, 0, 0 },
	{ kPanelButtonArrow, 606, 108, 20, 25, 1, ']', 0, 0, 0, 0 },
	{ kPanelButtonInventory, 357, 18, 54, 54, 0, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 421, 18, 54, 54, 1, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 485, 18, 54, 54, 2, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 549, 18, 54, 54, 3, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 357, 80, 54, 54, 4, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 421, 80, 54, 54, 5, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 485, 80, 54, 54, 6, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonInventory, 549, 80, 54, 54, 7, kNoKey, 0, 0, 0, 0 },
};

struct MainLayout {
	int x, y;
	ButtonRecord *buttons;
	int upIndex, downIndex;
	// In screen coordinates, unlike the button records, because mainPanelClicked tests the mouse
	// point against it directly.
	Common::Rect saveReminder;
	int reminderSprites[2];
};

const MainLayout kMainLayouts[2] = {
	{ 0, 148, kFirstGameMainButtons, 8, 9, Common::Rect(308, 137, 320, 149), { 6, 7 } },
	// The second game's arrows have no sprites of their own: no arrows drawn.
	{ 0, 328, kSecondGameMainButtons, -1, -1, Common::Rect(616, 303, 640, 327), { 0, 1 } },
};

enum {
	// Must equal the length of both button tables: 8 verbs, 2 arrows and 8 cells.
	kMainButtonsCount = 18,
	kInventoryCellColour = 11,
	kFirstGameVerbLabelY = 1,
	kSecondGameVerbLabelY = 12
};

// The first game labels its verbs with the interface's texts, by verb number.
const int kFirstGameVerbTexts[] = { -1, 2, 1, 0, 3, 4, 5, 7, 6 };

} // End of anonymous namespace

void Interface::initMainPanel() {
	const MainLayout &layout = kMainLayouts[_vm->getGameType() == kGameTypeFirst ? 0 : 1];
	_mainPanel.x = layout.x;
	_mainPanel.y = layout.y;
	_mainPanel.buttons = layout.buttons;
	_mainPanel.buttonsCount = kMainButtonsCount;
	_mainPanel.zeroAllButtonState();
	// Verb numbers without a button must stay null, since drawMainPanel skips them by that. The
	// first game uses ids 1 to 8, so slot 0 stays empty.
	for (ButtonRecord *&button : _verbButtons)
		button = 0;
	for (int i = 0; i < _mainPanel.buttonsCount; ++i) {
		ButtonRecord &button = _mainPanel.buttons[i];
		if (button.type == kPanelButtonVerb && button.id >= 0 && button.id < kVerbButtonsCount)
			_verbButtons[button.id] = &button;
	}
	_inventoryUpButton = layout.upIndex >= 0 ? &layout.buttons[layout.upIndex] : 0;
	_inventoryDownButton = layout.downIndex >= 0 ? &layout.buttons[layout.downIndex] : 0;
	_saveReminderRect = layout.saveReminder;
	_saveReminderSprites[0] = layout.reminderSprites[0];
	_saveReminderSprites[1] = layout.reminderSprites[1];

	loadPanelImage(_mainPanel, _vm->getResourceDescription()->mainPanelImage);
	// Needed before the first drawMainPanel, as drawVerbButton reads its count without a null
	// test.
	_mainPanelSprites = new SpriteSet();
	_vm->_sprite->loadList(_vm->getResourceDescription()->mainPanelSprites, *_mainPanelSprites);
}

// A negative verb means none and gives null, as does a verb without a button; a number past the
// table is a fatal error.
const ButtonRecord *Interface::verbButton(int verb) const {
	if (verb > kVerbButtonsCount - 1)
		error("Interface::getPanelButtonByVerbType wrong verb");
	return verb >= 0 ? _verbButtons[verb] : 0;
}

void Interface::setVerbHighlight(int verb, int state) {
	if (verb > kVerbButtonsCount - 1)
		error("Interface::getPanelButtonByVerbType wrong verb");
	ButtonRecord *button = verb >= 0 ? _verbButtons[verb] : 0;
	if (!button)
		return;
	// State 2 asks for the natural state: lit if the mouse is over the button, dark otherwise.
	if (state == 2)
		state = _mainPanel.currentButton == button ? 1 : 0;
	button->state = state;
	redraw();
}

const ButtonRecord *Interface::inventoryCellAt(const Common::Point &point) {
	return _mainPanel.hitTest(point, kPanelButtonInventory);
}

void Interface::mainPanelMouseMoved(const Common::Point &mousePoint) {
	ButtonRecord *verb = _mainPanel.hitTest(mousePoint, kPanelButtonVerb);
	// The old verb is darkened while currentButton still points to it; after the assignments below
	// it could no longer be found.
	if (_mainPanel.currentButton && _mainPanel.currentButton != verb &&
			_mainPanel.currentButton->type == kPanelButtonVerb)
		setVerbHighlight(_mainPanel.currentButton->id, 0);
	if (verb) {
		if (_mainPanel.currentButton != verb)
			setVerbHighlight(verb->id, 1);
		_mainPanel.currentButton = verb;
		return;
	}
	const bool held = _vm->_leftMouseButtonPressed || _vm->_rightMouseButtonPressed;
	// Testing one arrow is enough, as a layout gives either both arrow indexes or neither.
	if (!held && _inventoryUpButton) {
		_inventoryUpButton->state = 0;
		_inventoryDownButton->state = 0;
	}
	ButtonRecord *button = _mainPanel.hitTest(mousePoint, kPanelAllButtons);
	if (button && button->type == kPanelButtonArrow) {
		// A click just marks the arrow as pressed; the scrolling happens here, one step per call
		// while it stays pressed under the mouse.
		if (button->state == 1)
			scrollItems(button->id);
		_mainPanel.currentButton = button;
		redraw();
		return;
	}
	_vm->_script->trackPointer(mousePoint);
	if (_mainPanel.currentButton != button) {
		_mainPanel.currentButton = button;
		redraw();
	}
}

void Interface::mainPanelClicked(const Common::Point &mousePoint) {
	ButtonRecord *button = _mainPanel.hitTest(mousePoint, kPanelAllButtons);
	if (!button) {
		if (_reminderState > 0 && _saveReminderRect.contains(mousePoint))
			setMode(kPanelOption);
		return;
	}
	switch (button->type) {
	case kPanelButtonVerb:
		_vm->_script->selectVerb(button->id);
		break;
	case kPanelButtonArrow:
		button->state = 1;
		break;
	case kPanelButtonInventory: {
		Script *script = _vm->_script;
		// The hovered object is committed first, so that the verb test and performVerb work with
		// what commitObject leaves behind.
		if (script->_hoverObject)
			script->commitObject(_vm->_leftMouseButtonPressed);
		if (script->_queuedVerb > script->getVerbType(kVerbNone)) {
			if (ActorEntry *protagonist = _vm->_actor->protagonist())
				protagonist->_actionKind = kActionWait;
			script->performVerb();
		}
		break;
	}
	default:
		break;
	}
}

// Acts at once, without a pressed state, and returns whether a button has the key. Case matters:
// in the first game 'u' selects verb 8, while 'U' scrolls up.
bool Interface::mainPanelKey(int ascii) {
	for (int i = 0; i < _mainPanel.buttonsCount; ++i) {
		ButtonRecord &button = _mainPanel.buttons[i];
		if (button.ascii != ascii)
			continue;
		if (button.type == kPanelButtonVerb)
			_vm->_script->selectVerb(button.id);
		else if (button.type == kPanelButtonArrow)
			scrollItems(button.id);
		return true;
	}
	return false;
}

void Interface::drawArrow(Surface &surface, PanelRecord &panel, const ButtonRecord &arrow) {
	const bool hot = panel.currentButton == &arrow;
	// The pressed sprite needs both state 1 and the mouse over the arrow; a pressed arrow that the
	// mouse has left shows its up sprite.
	const int sprite = hot ? (arrow.state == 1 ? arrow.downSpriteNumber : arrow.overSpriteNumber) : arrow.upSpriteNumber;
	const SpriteSet &arrows = *_vm->_sprite->_arrowSet;
	if (sprite >= 0 && sprite < arrows.count)
		_vm->_sprite->drawAt(surface, Common::Rect(surface.w, surface.h), arrows, sprite,
			Common::Point(panel.x + arrow.xOffset, panel.y + arrow.yOffset), 256);
}

void Interface::drawVerbButton(Surface &surface, const ButtonRecord *button) {
	Script *script = _vm->_script;
	const ButtonRecord *active = verbButton(script->_activeVerb);
	const ButtonRecord *right = verbButton(script->_rightVerb);
	// Being lit changes just the label's colour. The sprite depends on whether this is the active
	// verb.
	const bool lit = button->state != 0 || button == right;
	const int sprite = button == active ? button->downSpriteNumber : button->upSpriteNumber;
	if (sprite >= 0 && sprite < _mainPanelSprites->count)
		_vm->_sprite->drawAt(surface, Common::Rect(surface.w, surface.h), *_mainPanelSprites, sprite,
			Common::Point(_mainPanel.x + button->xOffset, _mainPanel.y + button->yOffset), 256);
	const bool first = _vm->getGameType() == kGameTypeFirst;
	const char *label;
	if (first) {
		label = button->id > 0 && button->id < (int)ARRAYSIZE(kFirstGameVerbTexts)
			? _vm->interfaceText(kFirstGameVerbTexts[button->id]) : "";
	} else {
		// The strings are numbered from the verb less one: verb 3 takes string 2.
		label = script->_mainTexts.getString(1 + button->id - 2);
	}
	Font *font = _vm->_font;
	const int fontId = font->fontIdFor(kKnownFontVerb);
	const int width = font->textWidth(fontId, label, 0, 0);
	const int colour = _vm->KnownColor2ColorId(lit ? kKnownColorVerbTextActive : kKnownColorVerbText);
	if (first) {
		// Centres the label in the button's width less one: a 20 pixel label on a 57 pixel button
		// starts at (57 - 1 - 20) / 2 + 1 = 19.
		font->drawText(fontId, surface, label,
			Common::Point((int16)(_mainPanel.x + button->xOffset + (button->width - 1 - width) / 2 + 1),
				(int16)(_mainPanel.y + button->yOffset + kFirstGameVerbLabelY)),
			colour, _vm->KnownColor2ColorId(kKnownColorVerbTextShadow), kFontShadow);
	} else {
		font->drawText(fontId, surface, label,
			Common::Point((int16)(_mainPanel.x + button->xOffset + (button->width - width) / 2 + 1),
				(int16)(_mainPanel.y + button->yOffset + kSecondGameVerbLabelY)),
			colour, 0, 0);
	}
}

void Interface::drawPanelImage(Surface &surface, const PanelRecord &panel) {
	if (!panel.image)
		return;
	const Common::Rect rect(panel.x, panel.y, panel.x + panel.imageWidth, panel.y + panel.imageHeight);
	// The picture is not clipped: it is drawn whole or, if a part would fall off the surface, not
	// at all.
	if (rect.left >= 0 && rect.top >= 0 && rect.right <= surface.w && rect.bottom <= surface.h)
		surface.blit(rect, panel.image);
}

void Interface::drawMainPanel() {
	Surface &surface = _vm->_gfx->getBackBuffer();
	// The picture goes first because the verbs are painted over it. The inventory has its own pass
	// in drawInventory.
	drawPanelImage(surface, _mainPanel);
	for (int verb = 0; verb < kVerbButtonsCount; ++verb)
		if (_verbButtons[verb])
			drawVerbButton(surface, _verbButtons[verb]);
}

void Interface::drawInventory() {
	if (!_mainPanelUp)
		return;
	Surface &surface = _vm->_gfx->getBackBuffer();
	const Common::Rect screen(surface.w, surface.h);
	// An arrow appears while there is something to scroll to on its side.
	if (_inventoryUpButton && _inventoryStart != 0)
		drawArrow(surface, _mainPanel, *_inventoryUpButton);
	if (_inventoryDownButton && _inventoryStart != _inventoryEnd)
		drawArrow(surface, _mainPanel, *_inventoryDownButton);
	int item = _inventoryStart;
	for (int i = 0; i < _mainPanel.buttonsCount; ++i) {
		ButtonRecord &cell = _mainPanel.buttons[i];
		if (cell.type != kPanelButtonInventory)
			continue;
		Common::Rect rect;
		_mainPanel.calcPanelButtonRect(&cell, rect);
		rect.clip(screen);
		if (!rect.isEmpty())
			surface.fillRect(rect, kInventoryCellColour);
		// Tested after the fill, so cells beyond the last item are still cleared. With 10 items
		// and a start of 4, six cells show items 4 to 9 and two stay blank.
		if (item >= _inventoryCount)
			continue;
		// The index moves on even for an invalid object, which leaves its cell blank instead of
		// pulling later items forward.
		const uint16 objectId = _inventory[item++];
		if (!_vm->_actor->validObjId(objectId))
			continue;
		const int sprite = _vm->_actor->getObj(objectId)->_spriteResource;
		const SpriteSet &items = *_vm->_sprite->_inventorySet;
		if (sprite >= 0 && sprite < items.count) {
			// Computed again because rect was clipped; centring in a clipped cell would shift the
			// sprite.
			Common::Rect cellRect;
			_mainPanel.calcPanelButtonRect(&cell, cellRect);
			_vm->_sprite->drawCentred(surface, screen, items, sprite, cellRect, 256);
		}
	}
}

} // End of namespace Saga
