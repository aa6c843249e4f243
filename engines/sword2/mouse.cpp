// The icon bars: their pictures, the ripple that opens and closes them,
// and what they hold: the system icons, the inventory and the subjects.

#include "engines/sword2/mouse.h"

#include "common/endian.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/mouse";

// The system icons, in pocket order: options, quit, save, restore, restart.
const uint32 kSystemIcons[] = { 344, 335, 366, 364, 342 };
const int kSaveIconPocket = 2;

// The object whose script 0 lists what the player carries.
const uint32 kMenuMaster = 44;

// Script variables of the bars.
const uint32 kSubjectCount = 6;
const uint32 kCombineIcon = 7;
const uint32 kHeldIcon = 14;

const uint8 kFullFrame = 8;
// An animation step after a pause this long comes alone.
const uint32 kLongPauseMs = 250;
const uint32 kRippleMs = 750;

} // End of anonymous namespace

Mouse::Mouse(Sword2Engine *vm)
	: _examiningIcon(false), _vm(vm), _barIconCount(0), _lastBarStep(0), _totalTemp(0), _inventoryCount(0),
	  _defaultResponse(0) {
	memset(_barIcons, 0, sizeof(_barIcons));
	memset(_barState, 0, sizeof(_barState));
	memset(_pocketFrame, 0, sizeof(_pocketFrame));
	memset(_newInventory, 0, sizeof(_newInventory));
	memset(_inventory, 0, sizeof(_inventory));
	memset(_subjects, 0, sizeof(_subjects));
}

Mouse::~Mouse() {
	for (int m = 0; m < 2; m++)
		for (int p = 0; p < RDMENU_MAXPOCKETS; p++)
			free(_barIcons[m][p]);
}

Common::Rect Mouse::pocketRect(uint8 menu, uint8 pocket) {
	return Common::Rect(pocket * 40 + 24, menu * 440 + 5, pocket * 40 + 59, menu * 440 + 35);
}

int32 Mouse::openBar(uint8 menu) {
	if (menu > MENU_BOTTOM)
		return RDERR_INVALIDMENU;
	if (_barState[menu] == RDMENU_SHOWN || _barState[menu] == RDMENU_OPENING)
		return RDERR_ALREADYOPEN;
	_barState[menu] = RDMENU_OPENING;
	return 0;
}

int32 Mouse::closeBar(uint8 menu) {
	if (menu > MENU_BOTTOM)
		return RDERR_INVALIDMENU;
	if (_barState[menu] == RDMENU_HIDDEN || _barState[menu] == RDMENU_CLOSING)
		return RDERR_ALREADYCLOSED;
	_barState[menu] = RDMENU_CLOSING;
	return 0;
}

void Mouse::clearPocket(uint8 menu, uint8 pocket, Common::Rect &r) {
	r = pocketRect(menu, pocket);
	byte *screen = _vm->_screen->getScreen();
	for (int y = r.top; y < r.bottom; y++)
		memset(screen + y * SCREEN_WIDTH + r.left, 0, r.width());
}

int32 Mouse::setBarIcon(uint8 menu, uint8 pocket, const byte *icon) {
	if (menu > MENU_BOTTOM)
		return RDERR_INVALIDMENU;
	if (pocket >= RDMENU_MAXPOCKETS)
		return RDERR_INVALIDPOCKET;
	Common::Rect r;
	if (_barIcons[menu][pocket]) {
		free(_barIcons[menu][pocket]);
		_barIcons[menu][pocket] = nullptr;
		_barIconCount--;
	}
	clearPocket(menu, pocket, r);
	_vm->_screen->copyToSystem(r);
	if (icon) {
		_barIcons[menu][pocket] = (byte *)malloc(ICON_BYTES);
		if (!_barIcons[menu][pocket])
			return RDERR_OUTOFMEMORY;
		memcpy(_barIcons[menu][pocket], icon, ICON_BYTES);
		_barIconCount++;
	}
	return 0;
}

void Mouse::hideBarsAtOnce() {
	for (uint8 m = 0; m < 2; m++) {
		_barState[m] = RDMENU_HIDDEN;
		for (uint8 p = 0; p < RDMENU_MAXPOCKETS; p++) {
			if (_barIcons[m][p]) {
				Common::Rect r;
				clearPocket(m, p, r);
				_vm->_screen->copyToSystem(r);
			}
			_pocketFrame[m][p] = 0;
		}
	}
}

void Mouse::stepBars() {
	for (int m = 0; m < 2; m++) {
		if (_barState[m] != RDMENU_OPENING && _barState[m] != RDMENU_CLOSING)
			continue;
		const uint8 target = _barState[m] == RDMENU_OPENING ? kFullFrame : 0;
		bool allAtTarget = true;
		for (int p = RDMENU_MAXPOCKETS - 1; p > 0; p--) {
			_pocketFrame[m][p] = _pocketFrame[m][p - 1];
			if (_pocketFrame[m][p] != target)
				allAtTarget = false;
		}
		if (_pocketFrame[m][0] != target) {
			_pocketFrame[m][0] = (uint8)(_pocketFrame[m][0] + (target ? 1 : -1));
		} else if (allAtTarget) {
			_barState[m] = _barState[m] == RDMENU_OPENING ? RDMENU_SHOWN : RDMENU_ALMOST_HIDDEN;
		}
	}
}

void Mouse::drawBars() {
	Screen *screen = _vm->_screen;
	for (uint8 m = 0; m < 2; m++) {
		if (_barState[m] == RDMENU_HIDDEN)
			continue;
		if (_barState[m] == RDMENU_ALMOST_HIDDEN)
			_barState[m] = RDMENU_HIDDEN;
		for (uint8 p = 0; p < RDMENU_MAXPOCKETS; p++) {
			const byte *icon = _barIcons[m][p];
			if (!icon)
				continue;
			Common::Rect r;
			clearPocket(m, p, r);
			const int frame = _pocketFrame[m][p];
			byte *pixels = screen->getScreen();
			if (frame == kFullFrame) {
				for (int y = 0; y < RDMENU_ICONDEEP; y++)
					memcpy(pixels + (r.top + y) * SCREEN_WIDTH + r.left, icon + y * RDMENU_ICONWIDE, RDMENU_ICONWIDE);
			} else if (frame > 0) {
				const int halfW = frame * 17 / 8, halfH = frame * 15 / 8;
				const int x = 41 + p * 40 - halfW, y = 20 + m * 440 - halfH;
				screen->scaleNearest(pixels + y * SCREEN_WIDTH + x, SCREEN_WIDTH, (uint16)(2 * halfW), (uint16)(2 * halfH),
				                     icon, RDMENU_ICONWIDE, RDMENU_ICONWIDE, RDMENU_ICONDEEP);
			}
			screen->copyToSystem(r);
		}
	}
}

void Mouse::animateBars() {
	const uint32 now = _vm->getMillis();
	if (_lastBarStep == 0 || now - _lastBarStep > kLongPauseMs) {
		stepBars();
		_lastBarStep = now;
	} else {
		const uint32 rate = _barIconCount + 8;
		const uint32 steps = (now - _lastBarStep) * rate / kRippleMs;
		for (uint32 i = 0; i < steps; i++)
			stepBars();
		_lastBarStep += steps * kRippleMs / rate;
	}
	drawBars();
}

void Mouse::buildTopMenu() {
	ResourceManager *resman = _vm->_resman;
	for (int i = 0; i < ARRAYSIZE(kSystemIcons); i++) {
		const uint32 res = kSystemIcons[i];
		ResourceData icon = { resman->openResource(res), resman->fetchLen(res), res };
		const bool grey = i == kSaveIconPocket && _vm->_logic->getVar(DEAD);
		setBarIcon(MENU_TOP, (uint8)i, resourceBytes(icon, grey ? 0 : ICON_BYTES, ICON_BYTES));
		resman->releaseResource(res);
	}
	openBar(MENU_TOP);
}

void Mouse::registerMenuObject(const MenuObject &object) {
	SWORD2_ASSERT(_totalTemp < TOTAL_engine_pockets, kFile);
	_newInventory[_totalTemp++] = object;
}

void Mouse::buildInventoryMenu() {
	for (int i = 0; i < TOTAL_engine_pockets; i++)
		_newInventory[i].icon_resource = 0;
	_totalTemp = 0;
	_vm->_logic->runScriptResource(kMenuMaster, 0);

	for (int i = 0; i < _inventoryCount; i++) {
		int j = 0;
		while (j < TOTAL_engine_pockets && _newInventory[j].icon_resource != _inventory[i].icon_resource)
			j++;
		if (j < TOTAL_engine_pockets)
			_newInventory[j].icon_resource = 0;
		else
			_inventory[i].icon_resource = 0;
	}
	_inventoryCount = 0;
	for (int i = 0; i < TOTAL_engine_pockets; i++) {
		if (!_inventory[i].icon_resource)
			continue;
		const MenuObject kept = _inventory[i];
		_inventory[i].icon_resource = 0;
		_inventory[_inventoryCount++] = kept;
	}
	for (int i = 0; i < TOTAL_engine_pockets && _inventoryCount < TOTAL_engine_pockets; i++)
		if (_newInventory[i].icon_resource)
			_inventory[_inventoryCount++] = _newInventory[i];

	const int32 held = _vm->_logic->getVar(kHeldIcon), combining = _vm->_logic->getVar(kCombineIcon);
	ResourceManager *resman = _vm->_resman;
	for (uint8 p = 0; p < RDMENU_MAXPOCKETS; p++) {
		const int32 res = _inventory[p].icon_resource;
		if (!res) {
			setBarIcon(MENU_BOTTOM, p, nullptr);
			continue;
		}
		bool coloured;
		if (_examiningIcon)
			coloured = res == held;
		else if (combining)
			coloured = true;
		else
			coloured = res != held;
		ResourceData icon = { resman->openResource((uint32)res), resman->fetchLen((uint32)res), (uint32)res };
		setBarIcon(MENU_BOTTOM, p, resourceBytes(icon, coloured ? ICON_BYTES : 0, ICON_BYTES));
		resman->releaseResource((uint32)res);
	}
	openBar(MENU_BOTTOM);
}

void Mouse::addConversationSubject(int32 id, int32 ref) {
	Logic *logic = _vm->_logic;
	const int32 count = logic->getVar(kSubjectCount);
	if (count == 0)
		_defaultResponse = 0;
	if (id == -1) {
		_defaultResponse = (uint32)ref;
		return;
	}
	debug(5, "fnAddSubject res %d, uid %d", id, ref);
	if (count < 0 || count >= MAX_SUBJECT_LIST)
		error("Conversation subject %d is beyond the %d of the list", count, MAX_SUBJECT_LIST);
	_subjects[count].res = (uint32)id;
	_subjects[count].ref = (uint32)ref;
	logic->setVar(kSubjectCount, count + 1);
}

} // End of namespace Sword2
