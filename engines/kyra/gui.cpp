// The first game's control-panel buttons: the menu button, the ten
// inventory slots and the amulet's four jewels, walked once per frame.

#include "engines/kyra/kyra.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"

#include <string.h>

namespace Kyra {

namespace {

// kStatePressed remembers that the mouse button was down over a button and arms its callback for
// the release; kStateShownPressed selects the pressed look. The two are cleared at different
// moments, which is why they are separate bits.
enum {
	kButtonIgnored = 0x8,
	kButtonOnRelease = 0x400,
	kStatePressed = 1 << 0,
	kStateShownPressed = 1 << 2,
	// The slot buttons carry the values 2 to 11, which gives slots 0 to 9 after subtracting this.
	kFirstSlotValue = 2,
	kSlotColour = 12,
	kItemTextColour = 179,
	kSoundSlotEmpty = 54,
	kSoundItemTaken = 53,
	kSoundItemPlaced = 50,
	kMenuPressedColour = 248,
	kMenuShadeColour1 = 249,
	kMenuShadeColour2 = 250
};

// The control panel's buttons as the game defines them.
struct ButtonDef {
	uint16 value;
	uint8 drawType;
	uint16 flags;
	uint16 x, y, width, height;
	Button::Callback callback;
};

// The first entry heads the list that buildButtonList() makes. Both flag values, 0x400 and 0x487,
// contain kButtonOnRelease and lack kButtonIgnored, so all of these buttons fire on release. Draw
// type 0 makes showButtonState() draw nothing for the inventory slots; inventoryButtonCallback()
// paints them itself.
const ButtonDef kControlPanelButtonDefs[kControlPanelButtons] = {
	{ 2, 0, 0x400, 93, 158, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 1, 1, 0x487, 9, 164, 54, 30, &KyraEngine::openGameMenu },
	{ 3, 0, 0x400, 113, 158, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 4, 0, 0x400, 133, 158, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 5, 0, 0x400, 153, 158, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 6, 0, 0x400, 173, 158, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 7, 0, 0x400, 93, 179, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 8, 0, 0x400, 113, 179, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 9, 0, 0x400, 133, 179, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 10, 0, 0x400, 153, 179, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 11, 0, 0x400, 173, 179, 19, 20, &KyraEngine::inventoryButtonCallback },
	{ 21, 1, 0x487, 253, 156, 26, 18, &KyraEngine::amuletButtonCallback },
	{ 22, 1, 0x487, 231, 170, 26, 18, &KyraEngine::amuletButtonCallback },
	{ 23, 1, 0x487, 253, 181, 26, 18, &KyraEngine::amuletButtonCallback },
	{ 24, 1, 0x487, 275, 170, 26, 18, &KyraEngine::amuletButtonCallback }
};

// The state index of a button: 0 normal, 1 shown pressed, 2 pressed but
// not shown so.
int stateIndex(const Button &button) {
	// The mask keeps kStatePressed (1) and kStateShownPressed (4). A held button has 5 and index
	// 1; releasing over it leaves 4, still index 1, until the mouse moves away and the state
	// returns to 0.
	const uint32 bits = button.state & 5;
	if (bits == 1)
		return 2;
	if (bits == 4 || bits == 5)
		return 1;
	return 0;
}

} // End of anonymous namespace

// Also clears shapes, draw callbacks and next links, so shapes have to be assigned after this call
// and buildButtonList() run after it.
void KyraEngine::setupButtonData() {
	debugChannel(9, kDebugMain, "KyraEngine::setupButtonData()");
	// Each engine has its own records: building a list rewrites them.
	memset(_buttonTable, 0, sizeof(_buttonTable));
	for (int i = 0; i < kControlPanelButtons; ++i) {
		const ButtonDef &def = kControlPanelButtonDefs[i];
		Button &b = _buttonTable[i];
		b.value = def.value;
		b.drawType0 = b.drawType1 = b.drawType2 = def.drawType;
		b.flags = def.flags;
		b.x = def.x;
		b.y = def.y;
		b.width = def.width;
		b.height = def.height;
		b.callback = def.callback;
	}
	// The first button is left out because buildButtonList() starts its chain with it; the null at
	// the end stops that method's loop.
	for (int i = 1; i < kControlPanelButtons; ++i)
		_buttonTableList[i - 1] = &_buttonTable[i];
	_buttonTableList[kControlPanelButtons - 1] = 0;
}

// Returns the head of the list, which differs from the one passed in only when that was null. The
// button must not be in the list already, or the chain would close into a ring and the next walk
// to its end would not finish.
Button *KyraEngine::appendButton(Button *list, Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::appendButton(%p, %p)", (const void *)list, (const void *)button);
	if (!button)
		return list;
	if (!list)
		return button;
	Button *last = list;
	while (last->next)
		last = last->next;
	last->next = button;
	return list;
}

// Relies on the next links being null, as setupButtonData() leaves them. Building again over
// linked records would append a button that the chain already contains.
void KyraEngine::buildButtonList() {
	debugChannel(9, kDebugMain, "KyraEngine::buildButtonList()");
	_mainButtonList = &_buttonTable[0];
	for (int i = 0; _buttonTableList[i]; ++i)
		_mainButtonList = appendButton(_mainButtonList, _buttonTableList[i]);
	// Keeps the wheel from scrolling a save list while the control panel is the active list.
	_menuHasScrollButtons = 0;
}

int KyraEngine::runButtonCallback(Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::runButtonCallback(%p)", (const void *)button);
	if (!button->callback)
		return 0;
	return (this->*button->callback)(button);
}

// Tests the buttons from head to tail against the current mouse position. A callback's non-zero
// result ends the walk and is returned, so later buttons are not looked at in that pass; the
// amulet callback does this and the inventory callback does not.
int KyraEngine::handleButtonList(Button *list) {
	debugChannel(9, kDebugMain, "KyraEngine::handleButtonList(%p)", (const void *)list);
	// The wheel scrolls a menu's list as its buttons do.
	if (_menuHasScrollButtons) {
		if (_wheelDirection < 0)
			gui_scrollUp(&_scrollUpButton);
		else if (_wheelDirection > 0)
			gui_scrollDown(&_scrollDownButton);
	}
	// The next link is read after the callback returns, so a callback that redraws a menu and
	// thereby relinks the buttons affects where the walk goes on.
	for (Button *button = list; button; button = button->next) {
		if (button->flags & kButtonIgnored)
			continue;
		KYRA_ASSERT_NAMED(button->dimTableIndex < _screen->screenDimTableCount(), "list->dimTableIndex < _screen->_screenDimTableCount");
		const ScreenDim *dim = _screen->getScreenDim(button->dimTableIndex);
		// sx counts in steps of eight pixels, sy in single pixels.
		const int left = button->x + dim->sx * 8;
		const int top = button->y + dim->sy;
		const Common::Point mouse = getMousePos();
		// Both edges belong to the button. A slot at x 93 with width 19 covers 93 to 112, and its
		// neighbour starts at 113, so the slots touch without overlapping.
		const bool over = mouse.x >= left && mouse.x <= left + button->width && mouse.y >= top && mouse.y <= top + button->height;

		if (!over) {
			if (button->state & kStatePressed) {
				// Dragging off the button disarms it: a release elsewhere does not run the
				// callback.
				button->state &= ~kStatePressed;
				showButtonState(button);
			}
			if (button->state & kStateShownPressed) {
				button->state &= ~kStateShownPressed;
				showButtonState(button);
				_screen->updateScreen();
			}
			continue;
		}
		if (!(button->flags & kButtonOnRelease)) {
			// Without the release flag no press is remembered, so the callback runs on each pass
			// for as long as the mouse button is held.
			if (_mouseButtonDown) {
				if (const int result = runButtonCallback(button))
					return result;
			}
			continue;
		}
		if (_mouseButtonDown) {
			if (!(button->state & kStatePressed)) {
				button->state |= kStatePressed | kStateShownPressed;
				showButtonState(button);
				_screen->updateScreen();
			}
			continue;
		}
		if (button->state & kStatePressed) {
			// Cleared before the callback, which may run a whole menu with button walks of its own
			// and must not find this press still pending.
			button->state &= ~kStatePressed;
			showButtonState(button);
			if (const int result = runButtonCallback(button))
				return result;
		}
	}
	return 0;
}

// Draw type 1 draws the state's shape and type 4 calls the state's draw callback; any other type,
// or a missing shape or callback, draws nothing.
void KyraEngine::showButtonState(Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::showButtonState(%p)", (const void *)button);
	if (!button)
		return;
	KYRA_ASSERT_NAMED(button->dimTableIndex < _screen->screenDimTableCount(), "button->dimTableIndex < _screen->_screenDimTableCount");
	const int index = stateIndex(*button);
	const uint8 drawTypes[3] = { button->drawType0, button->drawType1, button->drawType2 };
	const uint8 *shapes[3] = { button->shape0, button->shape1, button->shape2 };
	const Button::Callback callbacks[3] = { button->drawCallback0, button->drawCallback1, button->drawCallback2 };
	if (drawTypes[index] == 1 && shapes[index])
		_screen->drawShape(_screen->curPage(), shapes[index], button->x, button->y, button->dimTableIndex, kDrawRelativeToDim);
	else if (drawTypes[index] == 4 && callbacks[index])
		(this->*callbacks[index])(button);
}

// Returns a button to its normal look. Bits 0 and 2 are dropped in every case, so stateIndex()
// gives 0; a state of 4, for example, becomes 8 + 16 = 24. A null button is accepted, which lets
// menu callbacks be called without one.
void KyraEngine::resetMenuButton(Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::resetMenuButton(%p)", (const void *)button);
	if (!_menuOpen || !button || (button->flags & kButtonIgnored))
		return;
	uint32 state = button->state & 0xE0;
	if (!(button->state & kStatePressed))
		state |= 1 << 3;
	if (button->state & kStateShownPressed)
		state |= 1 << 4;
	button->state = state;
	showButtonState(button);
}

void KyraEngine::resetAllMenuButtons() {
	debugChannel(9, kDebugMain, "KyraEngine::resetAllMenuButtons()");
	for (Button *button = _activeMenuButtons; button && button->next; button = button->next)
		resetMenuButton(button);
}

int KyraEngine::menuButtonPressedLook(Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::menuButtonPressedLook(%p)", (const void *)button);
	if (!_menuOpen)
		return 0;
	_screen->hideMouse();
	// Stays inside the frame: drawMenu() makes a button one pixel narrower and lower than its
	// item, so x + width is the frame's last column.
	_screen->drawBox(button->x + 1, button->y + 1, button->x + button->width - 1, button->y + button->height - 1, kMenuPressedColour);
	_screen->showMouse();
	return 0;
}

int KyraEngine::menuButtonRaisedLook(Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::menuButtonRaisedLook(%p)", (const void *)button);
	if (!_menuOpen)
		return 0;
	_screen->hideMouse();
	_screen->drawShadedBox(button->x, button->y, button->x + button->width, button->y + button->height, kMenuShadeColour1,
	                       kMenuShadeColour2);
	_screen->showMouse();
	return 0;
}

// Takes, swaps or places an item, depending on whether the hand (-1 when empty) and the slot (0xFF
// when empty) hold one; with both empty only a sound is played. It returns 0 throughout, so the
// button walk continues.
int KyraEngine::inventoryButtonCallback(Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::inventoryButtonCallback(%p)", (const void *)button);
	const int slot = button->value - kFirstSlotValue;
	if (slot < 0 || slot >= kInventorySlots)
		return 0;
	debugChannel(9, kDebugGUI, "KyraEngine::inventoryButtonCallback(%d)", slot);
	const int x = inventorySlotX(slot), y = inventorySlotY(slot);
	// A reference, so the assignments below change the player's inventory directly.
	uint8 &slotItem = _characterList[0].inventoryItems[slot];
	const int carried = _mouseItem;
	if (carried == -1 && slotItem == 0xFF) {
		snd_playSoundEffect(kSoundSlotEmpty);
		return 0;
	}
	if (carried == -1) {
		const int item = slotItem;
		_screen->hideMouse();
		_screen->fillRect(x, y, x + 15, y + 15, kSlotColour);
		snd_playSoundEffect(kSoundItemTaken);
		setMouseItem(item);
		updateSentenceCommand(itemName(item), itemText(kTakenStrings, 0), kItemTextColour);
		_mouseItem = (int8)item;
		_screen->showMouse();
		slotItem = 0xFF;
	} else if (slotItem != 0xFF) {
		// Copied first, because the slot is overwritten with the carried item before this one
		// becomes the new _mouseItem.
		const int item = slotItem;
		snd_playSoundEffect(kSoundItemTaken);
		_screen->hideMouse();
		// The old picture is cleared before the carried item is drawn over it; placing into an
		// empty slot does without this step.
		_screen->fillRect(x, y, x + 15, y + 15, kSlotColour);
		_screen->drawShape(0, itemShape(carried), x, y, 0, 0);
		setMouseItem(item);
		updateSentenceCommand(itemName(item), itemText(kTakenStrings, 1), kItemTextColour);
		_screen->showMouse();
		slotItem = (uint8)carried;
		_mouseItem = (int8)item;
	} else {
		snd_playSoundEffect(kSoundItemPlaced);
		_screen->hideMouse();
		_screen->drawShape(0, itemShape(carried), x, y, 0, 0);
		// The hand is empty afterwards, so the cursor goes back to the first shape.
		_screen->setMouseCursor(1, 1, _shapeTable[0]);
		updateSentenceCommand(itemName(carried), itemText(kPlacedStrings, 0), kItemTextColour);
		_screen->showMouse();
		slotItem = (uint8)carried;
		_mouseItem = -1;
	}
	_screen->updateScreen();
	return 0;
}

namespace {

enum {
	kFlagAmuletShown = 0x2D,
	kFlagAmuletRecovering = 0xF1,
	// Added to a jewel number from 1 to 4, this gives the flags 0x56 to 0x59.
	kFirstJewelFlag = 0x55,
	// One below the first jewel button's value of 21, so that jewels count from 1.
	kFirstJewelValue = 20,
	kDeathHandlerAmulet = 8,
	kFlagWispMade = 0x9E
};

// The player says the first entry of one of the amulet's string lists;
// a release without the list cannot go on.
void sayAmuletList(KyraEngine &vm, int table, const char *listName, int voice) {
	int count = 0;
	const char *const *strings = vm.staticres()->loadStrings(table, count);
	// error() does not return, so strings[0] is read only when the list has an entry.
	if (!strings || count < 1)
		error("Assertion failed %s (%s, %d)", listName, __FILE__, __LINE__);
	vm.characterSays(voice, strings[0], 0, -2);
}

} // End of anonymous namespace

// Checks whether the amulet may act, plays the jewel's press, offers it to the room's script and
// otherwise carries out its power. Each path returns 1, which ends the button walk for that pass.
int KyraEngine::amuletButtonCallback(Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::amuletButtonCallback(%p)", (const void *)button);
	debugChannel(9, kDebugGUI, "KyraEngine::amuletButtonCallback(%d)", button->value);
	if (!(_deathHandler & kDeathHandlerAmulet))
		return 1;
	if (_characterList[0].sceneId == kFinalScene && (_beadState == 4 || _beadState == 6))
		return 1;
	if (!queryGameFlag(kFlagAmuletShown))
		return 1;
	if (_mouseItem != -1) {
		sayAmuletList(*this, kPutDownString, "_putDownFirst", 2000);
		return 1;
	}
	if (queryGameFlag(kFlagAmuletRecovering)) {
		sayAmuletList(*this, kWaitAmuletString, "_waitForAmulet", 2001);
		return 1;
	}
	const int jewel = button->value - kFirstJewelValue;
	if (jewel < 1 || jewel > 4)
		return 1;
	// Without its flag a jewel gives just the press animation and a remark; neither the script nor
	// a power runs.
	if (!queryGameFlag(kFirstJewelFlag + jewel)) {
		_animator->makeBrandonFaceMouse();
		drawJewelPress(jewel, 1);
		sayAmuletList(*this, kBlackJewelString, "_blackJewel", 2002);
		return 1;
	}
	drawJewelPress(jewel, 0);
	drawJewelsFadeOutStart();
	drawJewelsFadeOutEnd(jewel);

	// The room may take the jewel's power itself.
	_scriptInterpreter->initState(&_scriptClick, &_scriptClickData);
	// regs[6] tells script function 4 which jewel was pressed and regs[3] brings back its answer.
	// Clearing regs[3] beforehand ensures that a non-zero value comes from the script, in which
	// case the built-in power is skipped.
	_scriptClick.regs[3] = 0;
	_scriptClick.regs[6] = (int16)jewel;
	runScriptFunction(&_scriptClick, 4);
	if (_scriptClick.regs[3])
		return 1;

	// Set for the length of the power. The cases below leave by break, never by return, so that
	// the reset after the switch is reached.
	_amuletBusy = 1;
	const uint16 status = _brandonStatusBits;
	switch (jewel) {
	case 1:
		// Poison has its own cure. The ordinary healing runs only with no status bit set at all;
		// any other condition makes this jewel do nothing more.
		if (status & kBrandonPoisoned) {
			seq_brandonHealing2();
		} else if (!status) {
			seq_brandonHealing();
			sayAmuletList(*this, kHealingTipString, "_healingTip", 2003);
		}
		break;
	case 2:
		seq_makeBrandonInv();
		break;
	case 3:
		// Poison prevents the change. Otherwise the jewel works as a switch: in the special form
		// it turns the player back, else it makes the wisp.
		if (status & kBrandonPoisoned) {
			sayAmuletList(*this, kWispJewelStrings, "_wispJewelStrings", 2004);
		} else if (status & kBrandonSpecialForm1) {
			seq_makeBrandonNormal2();
		} else {
			const int room = _characterList[0].sceneId;
			// Rooms 109 and 198 are both included. Only there is the score changed, once before
			// the transformation and once after it.
			const bool far = room >= 109 && room <= 198;
			if (far)
				snd_playWanderScoreViaMap(1, 0);
			seq_makeBrandonWisp();
			if (far)
				snd_playWanderScoreViaMap(17, 0);
			setGameFlag(kFlagWispMade);
		}
		break;
	case 4:
		seq_dispelMagicAnimation();
		sayAmuletList(*this, kMagicJewelStrings, "_magicJewelString", 2007);
		break;
	default:
		break;
	}
	_amuletBusy = 0;
	return 1;
}

} // End of namespace Kyra
