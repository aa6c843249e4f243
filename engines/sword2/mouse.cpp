// The icon bars: their pictures, the ripple that opens and closes them,
// and what they hold: the system icons, the inventory and the subjects.

#include "engines/sword2/mouse.h"

#include "common/endian.h"
#include "common/util.h"
#include "engines/sword2/controls.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/object.h"
#include "common/events.h"
#include "graphics/cursorman.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/mouse";

// The system icons, in pocket order: options, quit, save, restore, restart.
const uint32 kSystemIcons[] = { 344, 335, 366, 364, 342 };
// Pockets of the system bar.
enum { kOptionsPocket = 0, kQuitPocket = 1, kSaveIconPocket = 2, kRestorePocket = 3, kRestartPocket = 4 };

// The object whose script 0 lists what the player carries.
const uint32 kMenuMaster = 44;

// Script variables of the bars.
const uint32 kSubjectCount = 6;
// Non-zero while the held icon is being used on another icon. buildInventoryMenu then draws the
// carried objects in colour, unless an icon is being examined.
const uint32 kCombineIcon = 7;
const uint32 kHeldIcon = 14;

// An icon grows from frame 0, where nothing is drawn, to this frame, where drawBars copies it
// unscaled. Frames between are drawn smaller.
const uint8 kFullFrame = 8;

// Script variables of the pointer.
const uint32 kClickX = 4;
const uint32 kClickY = 5;
const uint32 kChosenSubject = 1;
const uint32 kInConversation = 13;
const uint32 kChooserCount = 15;
const uint32 kLeftButton = 109;
const uint32 kRightButton = 110;
const uint32 kLastClickedObject = 178;
const uint32 kMouseAvailable = 686;
const uint32 kExitClickObject = 710;
// Tells the script whether runChooser picked the lone exit subject by itself (1) or not (0).
// runChooser clears it at the start of each call.
const uint32 kAutoSelected = 1115;

// The pointer the hot spots store as 18.
const int32 kStoredAs18 = 3100;
const uint32 kExitSubject = 65;
// setCursor starts the normal pointer here. Other pointers start at frame 0, and animateCursor
// wraps back to this frame once the last has been shown, so the frames before it play once.
const int kFirstLoopingFrame = 6;
// Pointer frames: a byte above this is a pixel, others skip pixels.
const byte kSkipLimit = 183;

const uint8 kLabelPen = 184;

// Where a pointer's name label goes and how it hangs from that point.
const struct {
	// Compared with the pointer as addHotspot stored it, after its 3100 has become 18. The offsets
	// count from the mouse position, negative being left or up.
	int32 cursor;
	int16 x, y;
	uint8 justification;
} kLabelPlaces[] = {
	{ 17, 15, -10, POSITION_AT_LEFT_OF_BASE },   { 18, 10, -7, POSITION_AT_LEFT_OF_BASE },
	{ 787, 15, -10, POSITION_AT_LEFT_OF_BASE },  { 788, 20, 15, POSITION_AT_LEFT_OF_TOP },
	{ 789, -10, 16, POSITION_AT_RIGHT_OF_TOP },  { 790, -22, 10, POSITION_AT_RIGHT_OF_TOP },
	{ 791, -10, -16, POSITION_AT_RIGHT_OF_BASE }, { 792, 15, -15, POSITION_AT_LEFT_OF_BASE },
	{ 793, 10, -12, POSITION_AT_LEFT_OF_BASE },  { 794, 25, 10, POSITION_AT_LEFT_OF_TOP },
	{ 795, 20, 16, POSITION_AT_LEFT_OF_TOP },    { 796, -10, -20, POSITION_AT_RIGHT_OF_BASE },
	{ 797, 20, 20, POSITION_AT_LEFT_OF_TOP },    { 1440, 20, -20, POSITION_AT_LEFT_OF_BASE },
	{ 1441, -20, -20, POSITION_AT_RIGHT_OF_BASE }, { 3099, 10, -40, POSITION_AT_LEFT_OF_BASE },
	{ 3100, 20, -8, POSITION_AT_LEFT_OF_BASE },
};
const int16 kDefaultLabelX = 10, kDefaultLabelY = -10;
// An animation step after a pause this long comes alone.
const uint32 kLongPauseMs = 250;
// The time allowed for _barIconCount + 8 steps of the ripple, so more icons mean quicker steps:
// with 5 icons, 13 steps share these 750 ms.
const uint32 kRippleMs = 750;

} // End of anonymous namespace

Mouse::Mouse(Sword2Engine *vm)
	: _examiningIcon(false), _cursorOff(false), _menusLocked(false), _chooserShown(false), _showLabels(false), _vm(vm),
	  _barIconCount(0), _lastBarStep(0), _totalTemp(0), _inventoryCount(0), _defaultResponse(0), _curMouse(0),
	  _cursorResource(0), _luggageResource(0), _heldLuggage(0), _cursorFrame(0), _mode(MOUSE_normal), _underCursor(0),
	  _prevUnderCursor(0), _blanked(false), _lastButton(0), _prevButton(0), _labelBlock(0), _idleCycles(0),
	  _pickedPocket(0) {
	memset(&_mouseAnim, 0, sizeof(_mouseAnim));
	memset(&_luggageAnim, 0, sizeof(_luggageAnim));
	for (MouseUnit &u : _hotspots) {
		u.rect = Common::Rect();
		u.priority = u.cursor = u.owner = u.label = 0;
	}
	memset(_nameBuffer, 0, sizeof(_nameBuffer));
	memset(_barIcons, 0, sizeof(_barIcons));
	memset(_barState, 0, sizeof(_barState));
	memset(_pocketFrame, 0, sizeof(_pocketFrame));
	memset(_newInventory, 0, sizeof(_newInventory));
	memset(_inventory, 0, sizeof(_inventory));
	memset(_subjects, 0, sizeof(_subjects));
}

// Frees what the mouse holds as its own copies: the two cursor pictures made by setPicture and the
// icons made by setBarIcon. free accepts the null of an empty pocket.
Mouse::~Mouse() {
	freePicture(_mouseAnim);
	freePicture(_luggageAnim);
	for (int m = 0; m < 2; m++)
		for (int p = 0; p < RDMENU_MAXPOCKETS; p++)
			free(_barIcons[m][p]);
}

// Pockets are 35 by 30 pixels and start every 40 pixels; the bottom bar lies 440 lines under the
// top one. Pocket 2 of menu 1 gives x 104 to 139 and y 445 to 475, with the right and bottom edges
// outside. drawBars and pocketAt repeat these numbers, so change them together.
Common::Rect Mouse::pocketRect(uint8 menu, uint8 pocket) {
	return Common::Rect(pocket * 40 + 24, menu * 440 + 5, pocket * 40 + 59, menu * 440 + 35);
}

// Changes the state alone: stepBars moves the frames and drawBars shows them, both through
// animateBars. A bar that is still closing may be reopened, and it then grows from the frames it
// has reached.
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

// Blanks the pocket in the screen buffer and hands its area back in r. The player sees nothing of
// it until the caller passes r to copyToSystem.
void Mouse::clearPocket(uint8 menu, uint8 pocket, Common::Rect &r) {
	r = pocketRect(menu, pocket);
	byte *screen = _vm->_screen->getScreen();
	for (int y = r.top; y < r.bottom; y++)
		memset(screen + y * SCREEN_WIDTH + r.left, 0, r.width());
}

// Takes a copy of ICON_BYTES from icon, so the caller may release its resource straight
// afterwards. A null icon empties the pocket. When memory runs out the old icon is already gone
// and the pocket stays empty.
int32 Mouse::setBarIcon(uint8 menu, uint8 pocket, const byte *icon) {
	if (menu > MENU_BOTTOM)
		return RDERR_INVALIDMENU;
	if (pocket >= RDMENU_MAXPOCKETS)
		return RDERR_INVALIDPOCKET;
	// The pocket's picture is taken off the screen when it held an icon or
	// is emptied; a new icon in an empty pocket shows with the next frame
	// of the bar.
	if (_barIcons[menu][pocket] || !icon) {
		if (_barIcons[menu][pocket]) {
			free(_barIcons[menu][pocket]);
			_barIcons[menu][pocket] = nullptr;
			// The count has to match the filled pockets of both bars, because animateBars derives
			// its step rate from it.
			_barIconCount--;
		}
		Common::Rect r;
		clearPocket(menu, pocket, r);
		_vm->_screen->copyToSystem(r);
	}
	if (icon) {
		_barIcons[menu][pocket] = (byte *)malloc(ICON_BYTES);
		if (!_barIcons[menu][pocket])
			return RDERR_OUTOFMEMORY;
		memcpy(_barIcons[menu][pocket], icon, ICON_BYTES);
		_barIconCount++;
	}
	return 0;
}

// Skips the closing ripple. The icons stay in their pockets with their frames at 0, so a later
// openBar makes them grow again from nothing.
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

// One step of the ripple. Pocket 0 moves one frame towards the target while the others take over
// the frame of their left neighbour. Opening from zeros, pocket k has reached frame n - k after n
// steps: after 8 steps pocket 0 is at 8 and pocket 7 at 1.
void Mouse::stepBars() {
	for (int m = 0; m < 2; m++) {
		if (_barState[m] != RDMENU_OPENING && _barState[m] != RDMENU_CLOSING)
			continue;
		const uint8 target = _barState[m] == RDMENU_OPENING ? kFullFrame : 0;
		bool allAtTarget = true;
		// Runs from the last pocket down so that each one reads its neighbour's frame from before
		// this step. Counting upwards would spread pocket 0's frame over the whole bar at once.
		for (int p = RDMENU_MAXPOCKETS - 1; p > 0; p--) {
			_pocketFrame[m][p] = _pocketFrame[m][p - 1];
			if (_pocketFrame[m][p] != target)
				allAtTarget = false;
		}
		if (_pocketFrame[m][0] != target) {
			_pocketFrame[m][0] = (uint8)(_pocketFrame[m][0] + (target ? 1 : -1));
		} else if (allAtTarget) {
			// A closed bar does not become hidden directly, since drawBars skips hidden bars. The
			// extra state gives it one more drawing, with the frames at 0, that wipes the last
			// small pictures.
			_barState[m] = _barState[m] == RDMENU_OPENING ? RDMENU_SHOWN : RDMENU_ALMOST_HIDDEN;
		}
	}
}

void Mouse::drawBars() {
	Screen *screen = _vm->_screen;
	for (uint8 m = 0; m < 2; m++) {
		if (_barState[m] == RDMENU_HIDDEN)
			continue;
		// Set before the pockets are drawn: this pass still clears them, and the next one skips
		// the bar.
		if (_barState[m] == RDMENU_ALMOST_HIDDEN)
			_barState[m] = RDMENU_HIDDEN;
		for (uint8 p = 0; p < RDMENU_MAXPOCKETS; p++) {
			const byte *icon = _barIcons[m][p];
			if (!icon)
				continue;
			Common::Rect r;
			// The pocket is cleared first because a scaled picture covers less than its area; a
			// shrinking icon would otherwise leave the rim of its larger frame behind.
			clearPocket(m, p, r);
			const int frame = _pocketFrame[m][p];
			byte *pixels = screen->getScreen();
			if (frame == kFullFrame) {
				for (int y = 0; y < RDMENU_ICONDEEP; y++)
					memcpy(pixels + (r.top + y) * SCREEN_WIDTH + r.left, icon + y * RDMENU_ICONWIDE, RDMENU_ICONWIDE);
			} else if (frame > 0) {
				// The picture is scaled around the middle of the pocket, (41, 20) for pocket 0 of
				// the top bar. Frame 4 gives halves of 4 * 17 / 8 = 8 and 4 * 15 / 8 = 7, thus 16
				// by 14 pixels starting at (33, 13).
				const int halfW = frame * 17 / 8, halfH = frame * 15 / 8;
				const int x = 41 + p * 40 - halfW, y = 20 + m * 440 - halfH;
				screen->scaleNearest(pixels + y * SCREEN_WIDTH + x, SCREEN_WIDTH, (uint16)(2 * halfW), (uint16)(2 * halfH),
				                     icon, RDMENU_ICONWIDE, RDMENU_ICONWIDE, RDMENU_ICONDEEP);
			}
			screen->copyToSystem(r);
		}
	}
}

// Makes as many steps as the time since the last one calls for, so the ripple keeps its pace at
// varying frame rates. The first call, or one after a long pause, makes a single step instead of a
// burst that would jump to the end.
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
		// Advances by the time the steps stand for and not to now, so the rest counts towards the
		// next call. With 4 icons the rate is 12: 100 ms give 1 step, the clock moves on 62 ms and
		// 38 remain. With no step it stays put and the time adds up.
		_lastBarStep += steps * kRippleMs / rate;
	}
	drawBars();
}

// An icon resource holds two pictures of ICON_BYTES, the grey one first and the coloured one
// behind it. Saving is greyed while DEAD is set, to match systemMenuMouse, which ignores a click
// on it then.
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

// Appends to the list that buildInventoryMenu empties just before it runs the menu script. An
// object added at another time is lost at the next rebuild, which starts again from 0.
void Mouse::registerMenuObject(const MenuObject &object) {
	SWORD2_ASSERT(_totalTemp < TOTAL_engine_pockets, kFile);
	_newInventory[_totalTemp++] = object;
}

// Merges what the script lists into the bar without reshuffling it: objects still carried keep
// their order, lost ones drop out and new ones go to the end. With A, B, C in the bar and C, D, A
// from the script, the result is A, C, D. An icon_resource of 0 marks an unused entry.
void Mouse::buildInventoryMenu() {
	for (int i = 0; i < TOTAL_engine_pockets; i++)
		_newInventory[i].icon_resource = 0;
	_totalTemp = 0;
	_vm->_logic->runScriptResource(kMenuMaster, 0);

	for (int i = 0; i < _inventoryCount; i++) {
		int j = 0;
		while (j < TOTAL_engine_pockets && _newInventory[j].icon_resource != _inventory[i].icon_resource)
			j++;
		// A match is struck from the new list so that it is not appended a second time below; an
		// object without a match is no longer carried.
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
		// Cleared before the copy is written back, because source and destination are the same
		// entry as long as no gap has been met. The other way round would erase the object just
		// kept.
		_inventory[i].icon_resource = 0;
		_inventory[_inventoryCount++] = kept;
	}
	for (int i = 0; i < TOTAL_engine_pockets && _inventoryCount < TOTAL_engine_pockets; i++)
		if (_newInventory[i].icon_resource)
			_inventory[_inventoryCount++] = _newInventory[i];

	// The held and combined icons decide the colours: while examining, just the held icon is
	// coloured; while combining, all are; otherwise the held one is grey. Callers must therefore
	// set these variables and _examiningIcon before they rebuild the bar.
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

// Builds the list that runChooser offers, with its length in a script variable. An id of -1 sets
// the reply for a held object that matches no subject, and does not lengthen the list. A count of
// 0 means a new list and clears that reply, so it has to be given after the first subject.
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

// Hot spots.

void Mouse::setHotspotLabel(int32 text) {
	// Labels the slot that the next addHotspot will fill, and does not advance _curMouse. It must
	// come first and from the same object: addHotspot drops a label whose owner differs from the
	// current ID.
	SWORD2_ASSERT(_curMouse < TOTAL_mouse_list, kFile);
	_hotspots[_curMouse].owner = _vm->_logic->getVar(ID);
	_hotspots[_curMouse].label = text;
}

// Uses the next slot for the object whose script is running. The record holds two corners, a
// priority and a pointer; a pointer of 0 means the object cannot be touched and takes no slot.
// With a draw entry the area follows the drawn frame and the corners are ignored.
void Mouse::addHotspot(const byte *mouseRecord, const DrawEntry *entry) {
	SWORD2_ASSERT(_curMouse < TOTAL_mouse_list, kFile);
	const int32 x1 = readField(mouseRecord, 0), y1 = readField(mouseRecord, 4);
	const int32 x2 = readField(mouseRecord, 8), y2 = readField(mouseRecord, 12);
	const int32 priority = readField(mouseRecord, 16), pointer = readField(mouseRecord, 20);
	if (!pointer)
		return;
	MouseUnit &unit = _hotspots[_curMouse];
	// The area reaches one pixel past the frame's right and bottom edges.
	int32 left, top, right, bottom;
	// Rect::contains leaves out the right and bottom edges, hence the added 1. An entry at x 100
	// with a width of 20 gives right = 121 and is hit from 100 to 120.
	if (entry) {
		left = entry->x;
		top = entry->y;
		right = entry->x + entry->drawWidth + 1;
		bottom = entry->y + entry->drawHeight + 1;
	} else {
		left = x1;
		top = y1;
		right = x2 + 1;
		bottom = y2 + 1;
	}
	// An area turned inside out holds no point.
	if (right < left)
		right = left;
	if (bottom < top)
		bottom = top;
	// The constructor of Common::Rect asserts that its edges are in order, which is why the
	// clamping has to come before it.
	unit.rect = Common::Rect((int16)left, (int16)top, (int16)right, (int16)bottom);
	unit.priority = priority;
	unit.cursor = pointer == kStoredAs18 ? 18 : pointer;
	const int32 owner = _vm->_logic->getVar(ID);
	// Slots are reused, so this one may still carry a label from an earlier object. It is kept
	// when setHotspotLabel, or an earlier use by the same object, set the owner.
	if (unit.owner != owner)
		unit.label = 0;
	unit.owner = owner;
	_curMouse++;
}

// Finds the hot spot at a point of the view, which is moved into room coordinates by the scroll
// offset. Priority 0 wins over 1 and so on; within a priority the spot added first wins, and
// priorities outside 0 to 9 are not found. Besides returning the pointer it sets _underCursor to
// the owner, or to 0, and may create the label.
int32 Mouse::lookUp(int x, int y) {
	const int roomX = x + _vm->_screen->_roomInfo.scrollX, roomY = y + _vm->_screen->_roomInfo.scrollY;
	for (int priority = 0; priority < 10; priority++) {
		for (int i = 0; i < _curMouse; i++) {
			const MouseUnit &u = _hotspots[i];
			if (u.priority != priority || !u.rect.contains(roomX, roomY))
				continue;
			_underCursor = (uint32)u.owner;
			if (u.label)
				makeLabel(u.label, u.cursor);
			return u.cursor;
		}
	}
	_underCursor = 0;
	return 0;
}

void Mouse::removeLabel() {
	if (_labelBlock) {
		_vm->_textRenderer->releaseTextBloc(_labelBlock);
		_labelBlock = 0;
	}
}

void Mouse::makeLabel(int32 text, int32 cursor) {
	if (!_showLabels || !text)
		return;
	// _labelBlock remembers a single block, so the former one must be released before its number
	// is overwritten.
	removeLabel();
	int16 dx = kDefaultLabelX, dy = kDefaultLabelY;
	uint8 justification = POSITION_AT_LEFT_OF_BASE;
	for (const auto &place : kLabelPlaces) {
		if (place.cursor == cursor) {
			dx = place.x;
			dy = place.y;
			justification = place.justification;
		}
	}
	const uint32 res = (uint32)text >> 16;
	if (!_vm->_resman->resourceExists(res)) {
		warning("The label of a hot spot names text resource %u, which does not exist", res);
		return;
	}
	ResourceData texts = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
	const byte *line = _vm->textLineOf(texts, (uint32)text & 0xffff) + 2;
	_labelBlock = _vm->_textRenderer->addTextBloc(line, (int16)(positionX() + dx), (int16)(positionY() + dy), SCREEN_WIDTH,
	                                              kLabelPen, RDSPR_TRANS | RDSPR_DISPLAYALIGN,
	                                              _vm->_textRenderer->_speechFont, justification);
	_vm->_resman->releaseResource(res);
}

// The pointer.

int Mouse::positionX() const {
	return _vm->eventManager()->getMousePos().x;
}

int Mouse::positionY() const {
	// Makes 0 the first line of the room view. Negative values lie in the top bar, and values from
	// VIEW_HEIGHT on in the bottom bar; the mode handlers depend on this.
	return _vm->eventManager()->getMousePos().y - MENU_BAND;
}

// Gives the pocket under x, or -1. The gap to the right of an icon counts as part of it: x = 60
// gives (60 - 24) / 40 = 0. With 5 items the last accepted x is 219, in pocket 4; with 0 items no
// x is accepted.
int Mouse::pocketAt(int x, int items) {
	if (x < 24 || x > 24 + 40 * items - 5)
		return -1;
	return (x - 24) / 40;
}

// Zeroing the structure leaves data null, which composeCursor reads as no picture, and makes a
// repeated call harmless.
void Mouse::freePicture(MouseAnim &anim) {
	free(anim.data);
	memset(&anim, 0, sizeof(anim));
}

// Replaces a cursor picture with a private copy of the resource, which can then be released. The
// old picture goes first, so after a failure (result 3) or for resource 0 there is none.
int32 Mouse::setPicture(MouseAnim &anim, uint32 res) {
	freePicture(anim);
	if (!res)
		return 0;
	ResourceData mouse = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
	const byte *header = resourceBytes(mouse, 0, 6);
	anim.runTimeComp = header[0];
	anim.noAnimFrames = header[1];
	anim.xHotSpot = (int8)header[2];
	anim.yHotSpot = (int8)header[3];
	anim.mousew = header[4];
	anim.mouseh = header[5];
	// The frame offsets count from the header: keep all of it.
	anim.size = bytesFrom(mouse, 0);
	// malloc(0) may return null, which would be mistaken for a lack of memory, so at least one
	// byte is requested.
	anim.data = (byte *)malloc(anim.size ? anim.size : 1);
	if (!anim.data) {
		_vm->_resman->releaseResource(res);
		memset(&anim, 0, sizeof(anim));
		return 3;
	}
	memcpy(anim.data, header, anim.size);
	_vm->_resman->releaseResource(res);
	return 0;
}

// Decodes frame n of a pointer picture into buf at (dx, dy).
static void decodeMouseFrame(const MouseAnim &anim, int frame, byte *buf, int pitch, int dx, int dy) {
	// The table of 4-byte frame offsets follows the 6-byte header, and the entry of this frame
	// must lie within the data: frame 2 needs 6 + 4 * 3 = 18 bytes. A frame that fails the test
	// draws nothing.
	if (!anim.noAnimFrames || frame >= anim.noAnimFrames || 6 + 4 * (uint32)(frame + 1) > anim.size)
		return;
	const uint32 at = READ_LE_UINT32(anim.data + 6 + 4 * frame);
	const uint32 pixels = (uint32)anim.mousew * anim.mouseh;
	uint32 done = 0;
	// Skipped pixels leave buf as it was, so what was drawn earlier shows through. A skip may run
	// over the end of a row: at width 10, a byte of 5 after 8 pixels leads to 13, which is row 1,
	// column 3. With a width of 0 the loop ends before it can divide by it.
	for (uint32 i = at; i < anim.size && done < pixels; i++) {
		const byte b = anim.data[i];
		if (b > kSkipLimit) {
			buf[(dy + done / anim.mousew) * pitch + dx + done % anim.mousew] = b;
			done++;
		} else {
			done += b;
		}
	}
}

// Joins the pointer and the carried object into one cursor, since CursorMan shows a single
// picture. It has to run again after a change to either picture or to _cursorFrame. With neither
// picture the cursor is hidden.
void Mouse::composeCursor() {
	const bool pointer = _mouseAnim.data != nullptr, luggage = _luggageAnim.data != nullptr;
	if (!pointer && !luggage) {
		CursorMan.showMouse(false);
		return;
	}
	int width = MAX(pointer ? _mouseAnim.mousew : 0, luggage ? _luggageAnim.mousew : 0);
	int height = MAX(pointer ? _mouseAnim.mouseh : 0, luggage ? _luggageAnim.mouseh : 0);
	int hotX = pointer ? _mouseAnim.xHotSpot : _luggageAnim.xHotSpot;
	int hotY = pointer ? _mouseAnim.yHotSpot : _luggageAnim.yHotSpot;
	int deltaX = 0, deltaY = 0;
	if (pointer && luggage) {
		// Shifts the carried object so that the two hot spots coincide: with the pointer's at 20
		// and the object's at 5, the object starts at column 15. The pointer stays at column 0, so
		// its hot spot may not be nearer the edge than the object's, as the asserts demand.
		deltaX = _mouseAnim.xHotSpot - _luggageAnim.xHotSpot;
		deltaY = _mouseAnim.yHotSpot - _luggageAnim.yHotSpot;
		SWORD2_ASSERT(deltaX >= 0, kFile);
		SWORD2_ASSERT(deltaY >= 0, kFile);
		width += deltaX;
		height += deltaY;
	}
	if (!width || !height)
		return;
	byte *buf = (byte *)calloc(width * height, 1);
	if (!buf)
		return;
	// The carried object is drawn first so that the pointer lies on top of it.
	if (luggage)
		decodeMouseFrame(_luggageAnim, 0, buf, width, deltaX, deltaY);
	if (pointer)
		decodeMouseFrame(_mouseAnim, _cursorFrame, buf, width, 0, 0);
	// Colour 0 is the transparent one, and calloc filled the buffer with it, so places that
	// neither picture covers stay see-through.
	CursorMan.replaceCursor(buf, width, height, hotX, hotY, 0, 1);
	CursorMan.showMouse(true);
	free(buf);
}

int32 Mouse::setCursor(uint32 res) {
	_cursorResource = res;
	const int32 result = setPicture(_mouseAnim, res);
	_cursorFrame = res == NORMAL_MOUSE_ID ? kFirstLoopingFrame : 0;
	// Must follow setPicture, which supplies the frame count. A normal pointer too short for the
	// looping part, or one that failed to load, falls back to frame 0.
	if (_cursorFrame >= _mouseAnim.noAnimFrames)
		_cursorFrame = 0;
	composeCursor();
	return result;
}

int32 Mouse::setCarried(uint32 res) {
	_luggageResource = res;
	const int32 result = setPicture(_luggageAnim, res);
	composeCursor();
	return result;
}

void Mouse::animateCursor() {
	if (!_mouseAnim.data || !_mouseAnim.noAnimFrames)
		return;
	const int old = _cursorFrame;
	// With 10 frames the order is 0 to 9, then 6 to 9 again and again; with 4 frames the whole
	// picture repeats. With exactly 7, frame 6 follows itself and the cursor is not rebuilt.
	if (++_cursorFrame >= _mouseAnim.noAnimFrames)
		_cursorFrame = _mouseAnim.noAnimFrames > kFirstLoopingFrame ? kFirstLoopingFrame : 0;
	if (_cursorFrame != old)
		composeCursor();
}

void Mouse::disableCursor() {
	_vm->_logic->setVar(kMouseAvailable, 0);
	// Makes update skip the mode handlers until giveControl clears it, except while DEAD is set.
	_cursorOff = true;
	setCursor(0);
	setCarried(0);
}

void Mouse::takeControl() {
	disableCursor();
	removeLabel();
	// During a conversation the bottom bar holds the subjects, so it stays open.
	if (!_vm->_logic->getVar(kInConversation))
		closeBar(MENU_BOTTOM);
	if (_mode == MOUSE_system_menu) {
		_mode = MOUSE_normal;
		closeBar(MENU_TOP);
	}
}

void Mouse::giveControl() {
	Logic *logic = _vm->_logic;
	logic->setVar(kMouseAvailable, 1);
	if (_cursorOff) {
		_cursorOff = false;
		// Stands for an object under the pointer, so that updatePointerShape notices a change even
		// over empty ground. Going from 1 to 0 brings back the normal pointer; going from 1 to
		// object 320 blanks it for a cycle and then shows the pointer of 320.
		_underCursor = 1;
	}
	// Without this, normalMouse could take the next click on the same object for a repetition and
	// ignore it.
	logic->setVar(kLastClickedObject, 0);
	_menusLocked = false;
	if (logic->getVar(kHeldIcon)) {
		logic->setVar(kHeldIcon, 0);
		_examiningIcon = false;
		logic->setVar(kCombineIcon, 0);
		setCarried(0);
	}
	// Over the bottom bar a holding mode set by endTalk is kept, so the inventory does not spring
	// open before the pointer has left the bar.
	if (positionY() > VIEW_HEIGHT - 1) {
		if (_mode != MOUSE_holding)
			_mode = MOUSE_normal;
	} else {
		_mode = MOUSE_normal;
	}
	setCursor(NORMAL_MOUSE_ID);
	if (_vm->_debugger->_logicTestMode) {
		static const byte white[4] = { 255, 255, 255, 0 };
		static const byte black[4] = { 0, 0, 0, 0 };
		_vm->_screen->setColours(0, 1, white, RDPAL_INSTANT);
		_vm->_sound->clearEffectQueue(false);
		_vm->_resman->nukeAllObjects(false);
		_vm->_screen->setColours(0, 1, black, RDPAL_INSTANT);
	}
}

void Mouse::beginTalk() {
	if (!_vm->_logic->getVar(kInConversation))
		_vm->_logic->setVar(kChooserCount, 0);
	takeControl();
}

void Mouse::endTalk() {
	closeBar(MENU_BOTTOM);
	// The player has just clicked a subject and the pointer is still over the bar. In normal mode
	// the inventory would open at once; the holding mode waits until the pointer is back in the
	// view.
	if (positionY() > VIEW_HEIGHT - 1)
		_mode = MOUSE_holding;
	_vm->_logic->setVar(kInConversation, 0);
}

// Puts an object in the player's hand without the inventory. The lock keeps normalMouse from
// opening the bars until giveControl lifts it and drops the object.
void Mouse::holdObject(uint32 res) {
	setCarried(res);
	_vm->_logic->setVar(kHeldIcon, (int32)res);
	_menusLocked = true;
	_heldLuggage = res;
}

void Mouse::rebuildInventory() {
	_vm->_logic->setVar(kCombineIcon, 0);
	_examiningIcon = true;
	buildInventoryMenu();
	_examiningIcon = false;
}

void Mouse::checkIdle(int32 seconds) {
	// Counts 12 cycles to the second, so 10 seconds are reached at 120 cycles. The product is
	// taken in 64 bits so that a large number cannot overflow. Success restarts the count.
	if ((int64)_idleCycles >= (int64)seconds * 12) {
		_idleCycles = 0;
		_vm->_logic->setVar(RESULT, 1);
	} else {
		_vm->_logic->setVar(RESULT, 0);
	}
}

void Mouse::suspendCursor() {
	removeLabel();
	// Frees the picture directly instead of calling setCarried(0), which would also forget
	// _luggageResource; resumeCarried needs it to load the picture again. It comes before
	// setCursor(0), whose composeCursor then finds no picture and hides the cursor.
	freePicture(_luggageAnim);
	setCursor(0);
	_underCursor = 1;
}

void Mouse::resumeCarried() {
	if (_vm->_logic->getVar(kHeldIcon))
		setCarried(_luggageResource);
}

const char *Mouse::objectName(uint32 res) {
	if (!_vm->_resman->resourceExists(res))
		return "";
	const Common::String name = ResourceManager::fetchName(_vm->_resman->openResource(res));
	_vm->_resman->releaseResource(res);
	// strncpy may fill its limit without a final zero. The last byte of the buffer is never
	// written here and keeps the zero from the constructor, so a long name is cut but still ended.
	strncpy(_nameBuffer, name.c_str(), sizeof(_nameBuffer) - 1);
	return _nameBuffer;
}

// The per-cycle step.

void Mouse::enterSystemMenu() {
	_mode = MOUSE_system_menu;
	_underCursor = 0;
	setCursor(NORMAL_MOUSE_ID);
	buildTopMenu();
}

void Mouse::enterInventoryMenu() {
	// An object already in hand continues as a drag, so that the next click can combine it or put
	// it back.
	_mode = _vm->_logic->getVar(kHeldIcon) ? MOUSE_drag : MOUSE_menu;
	_underCursor = 0;
	setCursor(NORMAL_MOUSE_ID);
	buildInventoryMenu();
}

void Mouse::update() {
	// Has to come before the handlers, because they take the event.
	if (_vm->hasMouseEvent())
		_idleCycles = 0;
	else
		_idleCycles++;
	// A label lives for one cycle: lookUp makes a new one if the pointer still rests on a labelled
	// spot.
	removeLabel();
	// Tested before _cursorOff, so the system menu works after a death even though a script has
	// taken control.
	if (_vm->_logic->getVar(DEAD)) {
		if (_mode != MOUSE_system_menu)
			enterSystemMenu();
		systemMenuMouse();
		return;
	}
	if (_cursorOff)
		return;
	switch (_mode) {
	case MOUSE_normal:
		normalMouse();
		break;
	case MOUSE_menu:
		menuMouse();
		break;
	case MOUSE_drag:
		dragMouse();
		break;
	case MOUSE_system_menu:
		systemMenuMouse();
		break;
	case MOUSE_holding:
		if (positionY() < VIEW_HEIGHT) {
			_mode = MOUSE_normal;
			debug(5, "   releasing");
		}
		break;
	default:
		break;
	}
}

// Compares the object under the pointer with that of the last cycle and changes the cursor when
// they differ. From nothing to an object, its pointer appears; from an object to nothing, the
// normal one returns. From object 12 straight to 30 there is one cycle without a pointer, then
// that of 30.
void Mouse::updatePointerShape() {
	_prevUnderCursor = _underCursor;
	const int x = positionX(), y = positionY();
	int32 shape = 0;
	if (y < 0 || y > VIEW_HEIGHT - 1)
		_underCursor = 0;
	else
		shape = lookUp(x, y);
	// After a blank cycle the work goes on even with nothing under the pointer, since the cursor
	// has to come back.
	if (_underCursor == _prevUnderCursor && !_blanked)
		return;
	const bool wasBlanked = _blanked;
	_blanked = false;
	if (_underCursor && !_prevUnderCursor && !wasBlanked) {
		if (!shape)
			error("ERROR: mouse.pointer==0 for object %d (%s) - update logic script!", _underCursor, objectName(_underCursor));
		setCursor((uint32)shape);
		if (_vm->_logic->getVar(kHeldIcon))
			setCarried(_heldLuggage);
	} else if (_underCursor && (_prevUnderCursor || wasBlanked)) {
		if (wasBlanked) {
			if (!shape)
				error("ERROR: mouse.pointer==0 for object %d (%s) - update logic script!", _underCursor, objectName(_underCursor));
			setCursor((uint32)shape);
			if (_vm->_logic->getVar(kHeldIcon))
				setCarried(_heldLuggage);
		} else {
			// From one object straight onto another: no pointer for a cycle.
			_underCursor = 0;
			_prevUnderCursor = 0;
			setCursor(0);
			_blanked = true;
		}
	} else {
		setCursor(NORMAL_MOUSE_ID);
	}
}

void Mouse::normalMouse() {
	Logic *logic = _vm->_logic;
	const int y = positionY();
	// The system bar stays shut while an object is held; the inventory below may be opened with
	// one.
	if (y < 0 && !_menusLocked && !logic->getVar(kHeldIcon)) {
		enterSystemMenu();
		return;
	}
	if (y > VIEW_HEIGHT - 1 && !_menusLocked) {
		enterInventoryMenu();
		return;
	}
	updatePointerShape();
	MouseEvent *me = _vm->takeMouseEvent();
	if (!me)
		return;
	const bool left = (me->buttons & RD_LEFTBUTTONDOWN) != 0, right = (me->buttons & RD_RIGHTBUTTONDOWN) != 0;
	if (_vm->_debugger->_rectangleMode) {
		Debugger *d = _vm->_debugger;
		const int roomX = positionX() + _vm->_screen->_roomInfo.scrollX, roomY = y + _vm->_screen->_roomInfo.scrollY;
		if (left || right) {
			// The first click starts a rectangle, which then follows the pointer, the second fixes
			// it and the third clears it. These clicks do not reach the game.
			if (d->_draggingRectangle == 0) {
				d->_rectLeft = d->_rectRight = roomX;
				d->_rectTop = d->_rectBottom = roomY;
				d->_draggingRectangle = 1;
			} else {
				d->_draggingRectangle = d->_draggingRectangle == 1 ? 2 : 0;
			}
		} else if (d->_draggingRectangle == 1) {
			d->_rectRight = roomX;
			d->_rectBottom = roomY;
		}
		return;
	}
	if (!_underCursor || !(left || right))
		return;
	logic->setVar(kLeftButton, left ? 1 : 0);
	logic->setVar(kRightButton, right ? 1 : 0);
	_lastButton = left ? 0 : 1;
	logic->setVar(kClickX, positionX() + _vm->_screen->_roomInfo.scrollX);
	logic->setVar(kClickY, y + _vm->_screen->_roomInfo.scrollY);
	// A left click on the object that kExitClickObject names fades the screen down at once instead
	// of queuing another action.
	if (left && (uint32)logic->getVar(kExitClickObject) == _underCursor) {
		takeControl();
		logic->fnFadeDown(nullptr);
		logic->setVar(EXIT_FADING, 1);
		return;
	}
	// Repeating the same button on the same object would queue its action again, so it is ignored
	// until giveControl clears the last object.
	if (_lastButton == _prevButton && (uint32)logic->getVar(kLastClickedObject) == _underCursor &&
	    _cursorResource != NORMAL_MOUSE_ID)
		return;
	_prevButton = _lastButton;
	logic->setVar(kLastClickedObject, (int32)_underCursor);
	logic->setVar(kExitClickObject, 0);
	logic->setVar(EXIT_FADING, 0);
	logic->queuePlayerAction(PLAYER_OBJECT, _underCursor);
	if (logic->getVar(kHeldIcon))
		debug(2, "Used \"%s\" on \"%s\"", objectName((uint32)logic->getVar(kHeldIcon)), objectName(_underCursor));
	else
		debug(2, left ? "Left-clicked on \"%s\"" : "Right-clicked on \"%s\"", objectName(_underCursor));
}

void Mouse::menuMouse() {
	Logic *logic = _vm->_logic;
	if (positionY() < VIEW_HEIGHT) {
		_mode = MOUSE_normal;
		closeBar(MENU_BOTTOM);
		return;
	}
	MouseEvent *me = _vm->takeMouseEvent();
	if (!me)
		return;
	const int pocket = pocketAt(positionX(), TOTAL_engine_pockets);
	if (pocket < 0 || pocket >= _inventoryCount || !_inventory[pocket].icon_resource)
		return;
	if (me->buttons & RD_RIGHTBUTTONDOWN) {
		// Set before the rebuild, so that the examined icon alone is coloured. It stays set until
		// giveControl or rebuildInventory clears it.
		_examiningIcon = true;
		logic->setVar(kHeldIcon, _inventory[pocket].icon_resource);
		logic->setVar(kExitClickObject, 0);
		logic->queuePlayerAction(PLAYER_OBJECT, kMenuMaster);
		buildInventoryMenu();
		disableCursor();
		debug(2, "Right-click on \"%s\" icon", objectName((uint32)_inventory[pocket].icon_resource));
	} else if (me->buttons & RD_LEFTBUTTONDOWN) {
		_pickedPocket = pocket;
		_mode = MOUSE_drag;
		// Set before the rebuild, which greys the icon that is now in hand.
		logic->setVar(kHeldIcon, _inventory[pocket].icon_resource);
		_heldLuggage = (uint32)_inventory[pocket].luggage_resource;
		logic->setVar(kExitClickObject, 0);
		buildInventoryMenu();
		setCarried(_heldLuggage);
		debug(2, "Left-clicked on \"%s\" icon - switch to drag mode", objectName((uint32)_inventory[pocket].icon_resource));
	}
}

void Mouse::dragMouse() {
	Logic *logic = _vm->_logic;
	if (positionY() < VIEW_HEIGHT) {
		// kHeldIcon is left alone, so the object comes along into the room, where a click uses it
		// on what lies under the pointer.
		_mode = MOUSE_normal;
		closeBar(MENU_BOTTOM);
		return;
	}
	updatePointerShape();
	MouseEvent *me = _vm->takeMouseEvent();
	if (!me || !(me->buttons & RD_LEFTBUTTONDOWN))
		return;
	const int pocket = pocketAt(positionX(), TOTAL_engine_pockets);
	if (pocket < 0 || pocket >= _inventoryCount || !_inventory[pocket].icon_resource)
		return;
	_mode = MOUSE_menu;
	setCarried(0);
	// A click on the pocket it came from puts the object back. On another pocket the two icons go
	// to the menu script, which finds them in kHeldIcon and kCombineIcon.
	if (pocket == _pickedPocket) {
		logic->setVar(kHeldIcon, 0);
		_pickedPocket = 0;
	} else {
		logic->setVar(kCombineIcon, _inventory[pocket].icon_resource);
		logic->queuePlayerAction(PLAYER_OBJECT, kMenuMaster);
		disableCursor();
		debug(2, "Used \"%s\" on \"%s\"", objectName((uint32)logic->getVar(kHeldIcon)),
		      objectName((uint32)_inventory[pocket].icon_resource));
	}
	buildInventoryMenu();
}

void Mouse::systemMenuMouse() {
	// Moving down into the view closes the bar, but not while DEAD is set: the player then has to
	// choose from it.
	if (positionY() > 0 && !_vm->_logic->getVar(DEAD)) {
		_mode = MOUSE_normal;
		closeBar(MENU_TOP);
		return;
	}
	MouseEvent *me = _vm->takeMouseEvent();
	if (!me || !(me->buttons & RD_LEFTBUTTONDOWN) || positionY() >= 1)
		return;
	const int pocket = pocketAt(positionX(), ARRAYSIZE(kSystemIcons));
	if (pocket < 0)
		return;
	if (pocket == kSaveIconPocket && _vm->_logic->getVar(DEAD))
		return;
	runSystemDialog(pocket);
}

void Mouse::runSystemDialog(int pocket) {
	Logic *logic = _vm->_logic;
	Sound *sound = _vm->_sound;
	ResourceManager *resman = _vm->_resman;
	for (int i = 0; i < ARRAYSIZE(kSystemIcons); i++) {
		if (i == pocket)
			continue;
		const uint32 res = kSystemIcons[i];
		ResourceData icon = { resman->openResource(res), resman->fetchLen(res), res };
		setBarIcon(MENU_TOP, (uint8)i, resourceBytes(icon, 0, ICON_BYTES));
		resman->releaseResource(res);
	}
	sound->pauseEffects();
	// The panel's own tune plays under the dialog; the room's comes back
	// afterwards.
	const uint32 looping = sound->loopingMusicId();
	int32 panelTune[] = { kPanelMusic, 1 };
	logic->fnPlayMusic(panelTune);
	sound->setLoopingMusicId(looping);
	// setBarIcon has just cleared the pockets on screen. Drawing here brings up the grey icons
	// before runModal keeps the game loop waiting.
	animateBars();

	switch (pocket) {
	case kOptionsPocket: {
		OptionsDialog dialog(_vm);
		dialog.runModal();
		break;
	}
	case kQuitPocket: {
		QuitDialog dialog(_vm);
		dialog.runModal();
		break;
	}
	case kSaveIconPocket: {
		SaveDialog dialog(_vm);
		dialog.runModal();
		break;
	}
	case kRestorePocket: {
		RestoreDialog dialog(_vm);
		dialog.runModal();
		break;
	}
	case kRestartPocket: {
		RestartDialog dialog(_vm);
		dialog.runModal();
		break;
	}
	}

	// The player is still dead after the dialog, so the bar gets its colours back and stays open
	// for another choice.
	if (logic->getVar(DEAD)) {
		setCursor(NORMAL_MOUSE_ID);
		buildTopMenu();
	} else {
		_mode = MOUSE_normal;
		closeBar(MENU_TOP);
	}
	animateBars();

	RoomInfo &room = _vm->_screen->_roomInfo;
	if (room.paletteFlag == 99) {
		room.paletteFlag = 1;
	} else {
		_vm->_screen->setFullPalette(0);
		room.paletteFlag = 0;
	}

	sound->resumeEffects();
	if (sound->loopingMusicId()) {
		int32 roomTune[] = { (int32)sound->loopingMusicId(), 1 };
		logic->fnPlayMusic(roomTune);
	} else {
		logic->fnStopMusic(nullptr);
	}
}

// Called again and again until it returns something other than -1: the reference of the chosen
// subject. A held object answers at once, and so does a lone exit subject; otherwise the first
// call shows the bar and later ones wait for a click.
int32 Mouse::runChooser() {
	Logic *logic = _vm->_logic;
	logic->setVar(kAutoSelected, 0);
	const int32 held = logic->getVar(kHeldIcon);
	const int32 count = logic->getVar(kSubjectCount);
	if (held) {
		uint32 reply = _defaultResponse;
		// Showing an object in a conversation selects the subject with the same resource; without
		// one, the default reply serves.
		for (int i = 0; i < count && i < MAX_SUBJECT_LIST; i++) {
			if ((int32)_subjects[i].res == held) {
				reply = _subjects[i].ref;
				break;
			}
		}
		logic->setVar(kHeldIcon, 0);
		logic->setVar(kSubjectCount, 0);
		return (int32)reply;
	}
	// When no choice has been counted in this conversation yet, a lone exit subject is taken
	// without bothering the player.
	if (!logic->getVar(kChooserCount) && count == 1 && _subjects[0].res == kExitSubject) {
		logic->setVar(kAutoSelected, 1);
		logic->setVar(kSubjectCount, 0);
		return (int32)_subjects[0].ref;
	}
	if (count < 0 || count > MAX_SUBJECT_LIST)
		error("fnChoose with %d subjects", count);
	ResourceManager *resman = _vm->_resman;
	if (!_chooserShown) {
		if (count == 0)
			error("fnChoose with no subjects");
		for (uint8 p = 0; p < RDMENU_MAXPOCKETS; p++) {
			if (p < count) {
				const uint32 res = _subjects[p].res;
				ResourceData icon = { resman->openResource(res), resman->fetchLen(res), res };
				setBarIcon(MENU_BOTTOM, p, resourceBytes(icon, ICON_BYTES, ICON_BYTES));
				resman->releaseResource(res);
			} else {
				setBarIcon(MENU_BOTTOM, p, nullptr);
			}
		}
		openBar(MENU_BOTTOM);
		setCursor(NORMAL_MOUSE_ID);
		_chooserShown = true;
		return -1;
	}
	MouseEvent *me = _vm->takeMouseEvent();
	if (!me || !(me->buttons & RD_LEFTBUTTONDOWN) || positionY() <= VIEW_HEIGHT - 1)
		return -1;
	// Passing the number of subjects keeps clicks on the empty pockets behind them from counting.
	const int pocket = pocketAt(positionX(), count);
	if (pocket < 0 || pocket >= RDMENU_MAXPOCKETS)
		return -1;
	// Greys the other subjects so that the chosen one stands out. The bar stays open; endTalk
	// closes it.
	for (int p = 0; p < count && p < RDMENU_MAXPOCKETS; p++) {
		if (p == pocket)
			continue;
		const uint32 res = _subjects[p].res;
		ResourceData icon = { resman->openResource(res), resman->fetchLen(res), res };
		setBarIcon(MENU_BOTTOM, (uint8)p, resourceBytes(icon, 0, ICON_BYTES));
		resman->releaseResource(res);
	}
	logic->setVar(kChosenSubject, (int32)_subjects[pocket].res);
	_chooserShown = false;
	// Makes the next addConversationSubject start a new list. The entries themselves are not
	// erased, so the reference can still be read below.
	logic->setVar(kSubjectCount, 0);
	setCursor(0);
	return (int32)_subjects[pocket].ref;
}

} // End of namespace Sword2
