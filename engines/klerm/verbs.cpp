// Verb slots and the frame's click or key turned into a call of the game's
// input script.

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/object.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/verbs.h"

#include <string.h>

namespace Klerm {

namespace {

// Codes below this in _clickStatus are keys; the mouse sets the top bits.
const int kFirstClickCode = 0x200;
const int kMouseClickBits = 0xC000;
const int kLeftClick = 0x8000;
// The input script of versions 0 to 2.
const int kOldInputScript = 4;
// The user state's bit of the versions 0 to 2 that shows the verbs.
const int kUserStateVerbsShown = 0x80;

// The keypad's codes of the digits 0 to 9.
const int kKeypadDigits[10] = {48, 335, 336, 337, 331, 332, 333, 327, 328, 329};
const int kKeyF1 = 315, kKeyF4 = 318, kKeyF5 = 319;
// What F5 is to the FM-TOWNS scripts.
const int kTownsF5 = 0x8005;
// The FM-TOWNS zak's kid keys: F1 to F4 are verbs 37 to 40, allowed while the
// verb of the kids (36) shows and the kid's bit (0x890F on) is clear.
const int kZakKidsVerb = 36;
const int kZakFirstKidKey = 314;
const int kZakKidBarredBits = 0x890E;
const int kZakKidVerbOffset = 278;

// The Macintosh indy3's inventory: six items in verbs 101 to 106 whose
// names show global variables 83 to 88 (the items from the scroll position
// in variable 67 on), and the scroll verbs 107 and 108.
const int kIndy3MacItemsShown = 6;
const int kIndy3MacFirstItemVerb = 101;
const int kIndy3MacScrollUpVerb = 107, kIndy3MacScrollDownVerb = 108;
const int kIndy3MacItemVerbToVar = 18;
const int kIndy3MacScrollVar = 67;
const int kIndy3MacFirstItemVar = 82;

// The object header's width and height, in pixels.
const int kImhdWidth = 12;
const int kImhdHeight = 14;
// Strips drawn as an object's, with transparency kept.
const byte kVerbImageDrawFlags = 9;
// An image verb of the old bundle: the width and height bytes of the
// object's code block, then its image.
const uint32 kOldVerbImageHead = 2;
const uint32 kOldCodeWidth = 9, kOldCodeHeight = 15;
// The small-header code block's width (in strips) and height bytes.
const uint32 kSmallCodeWidth = 11, kSmallCodeHeight = 17;

} // End of anonymous namespace

int KlermEngine::findVerbAtPos(int x, int y) const {
	if (!_verbs)
		return 0;
	for (int i = _numVerbs - 1; i > 0; i--) {
		const VerbSlot &vs = _verbs[i];
		if (vs.mode != kVerbShown || !vs.verbId || vs.saveId || y < vs.rect.top || y >= vs.rect.bottom)
			continue;
		// A centred verb's text is centred on its left edge.
		const int left = vs.centered ? 2 * vs.rect.left - vs.rect.right : vs.rect.left;
		if (x >= left && x < vs.rect.right)
			return i;
	}
	return 0;
}

int KlermEngine::getVerbSlot(int id, int mode) const {
	for (int i = 1; i < _numVerbs; i++) {
		if (_verbs[i].verbId == id && _verbs[i].saveId == mode)
			return i;
	}
	return 0;
}

// What a new verb starts with; version 3 lights it in a colour of its own.
const byte kNewVerbColor = 2;
const byte kNewVerbDimColor = 8;
const byte kNewVerbV3HiColor = 14;

int KlermEngine::makeNewVerb(int slot, int verbId) {
	if (slot == 0) {
		for (slot = 1; slot < _numVerbs; slot++) {
			if (_verbs[slot].verbId == 0)
				break;
		}
		if (slot == _numVerbs)
			error("Too many verbs");
	}
	VerbSlot &vs = _verbs[slot];
	vs.verbId = verbId;
	vs.color = kNewVerbColor;
	vs.highlightColor = _game.version == 3 ? kNewVerbV3HiColor : 0;
	vs.dimColor = kNewVerbDimColor;
	vs.type = kTextVerbType;
	vs.charset = _textSlots[0]._default.charset;
	vs.mode = kVerbHidden;
	vs.saveId = 0;
	vs.key = 0;
	vs.centered = 0;
	vs.imageObject = 0;
	return slot;
}

void KlermEngine::killVerb(int slot) {
	if (slot == 0)
		return;
	VerbSlot &vs = _verbs[slot];
	vs.verbId = 0;
	vs.mode = kVerbHidden;
	_res->nukeResource(rtVerb, slot);
	if (_game.version <= 6 && vs.saveId == 0) {
		drawVerb(slot, 0);
		verbMouseOver(0);
	}
	vs.saveId = 0;
}

byte KlermEngine::verbColor(const VerbSlot &vs, int highlighted) const {
	if (vs.mode == kVerbDimmed)
		return vs.dimColor;
	if (highlighted && vs.highlightColor)
		return vs.highlightColor;
	return vs.color;
}

void KlermEngine::drawVerb(int slot, int highlighted) {
	if (!slot)
		return;
	VerbSlot &vs = _verbs[slot];
	if (!vs.saveId && vs.mode && vs.verbId) {
		if (vs.type == kImageVerbType) {
			drawVerbImage(slot, vs.rect.left, vs.rect.top);
			return;
		}
		restoreVerbBackground(slot);
		TextSlot &text = _textSlots[4];
		text.charset = vs.charset;
		text.xpos = vs.rect.left;
		text.ypos = vs.rect.top;
		text.right = _screenWidth - 1;
		text.center = vs.centered;
		text.color = verbColor(vs, highlighted);
		const byte *name = getResourceAddress(rtVerb, slot);
		if (!name)
			return;
		const bool center = _charsetRenderer->_center;
		drawString(4, name);
		_charsetRenderer->_center = center;
		vs.rect.right = _charsetRenderer->_textBounds.right;
		vs.rect.bottom = _charsetRenderer->_textBounds.bottom;
		vs.oldRect.left = _charsetRenderer->_textBounds.left;
		vs.oldRect.top = _charsetRenderer->_textBounds.top;
		vs.oldRect.right = _charsetRenderer->_textBounds.right;
		vs.oldRect.bottom = _charsetRenderer->_textBounds.bottom;
		_charsetRenderer->_textBounds.left = _charsetRenderer->_textBounds.right;
		return;
	}
	if (_game.id != GID_FT)
		restoreVerbBackground(slot);
}

void KlermEngine::restoreVerbBackground(int slot) {
	VerbSlot &vs = _verbs[slot];
	if (vs.oldRect.left != -1) {
		restoreBackground(vs.oldRect.left, vs.oldRect.top, vs.oldRect.right, vs.oldRect.bottom, vs.backColor);
		vs.oldRect.left = -1;
	}
}

void KlermEngine::drawVerbImage(int slot, int x, int y) {
	VirtScreen *vs = findVirtScreen(y);
	if (!vs)
		return;
	// A verb made from an object that had no picture here has none: the
	// scripts can make one, so it is named, not a reason to stop the game.
	const byte *obim = getResourceAddress(rtVerb, slot);
	if (!obim) {
		warning("Assertion failed obim (%s, %d): image verb %d has no picture", __FILE__, __LINE__, slot);
		return;
	}
	const uint32 size = getResourceSize(rtVerb, slot);
	int width, height;
	const byte *image;
	uint32 imageSize;
	if (_game.features & GF_OLD_BUNDLE) {
		// The object's width and height bytes, then its image.
		if (size < kOldVerbImageHead)
			error("Assertion failed imptr");
		width = obim[0];
		height = obim[1] / kStripWidth;
		image = obim + kOldVerbImageHead;
		imageSize = size - kOldVerbImageHead;
	} else if (_game.features & GF_SMALL_HEADER) {
		// The image block, then the object's code block with its size.
		const uint32 imageBlock = size >= 4 ? READ_LE_UINT32(obim) : 0;
		if (imageBlock < kBlockHeaderSize || imageBlock > size || size - imageBlock < kSmallCodeHeight + 1)
			error("Assertion failed imptr");
		const byte *code = obim + imageBlock;
		width = code[kSmallCodeWidth];
		height = code[kSmallCodeHeight] / kStripWidth;
		image = getObjectImage(obim, 1);
		imageSize = imageBlock - (uint32)(image - obim);
	} else {
		const byte *imhd = findResourceData(MKTAG('I', 'M', 'H', 'D'), obim);
		image = getObjectImage(obim, 1);
		if (!imhd || !image)
			error("Assertion failed imptr");
		width = READ_LE_UINT16(imhd + kImhdWidth) / kStripWidth;
		height = READ_LE_UINT16(imhd + kImhdHeight) / kStripWidth;
		imageSize = READ_BE_UINT32(image + 4);
	}

	// The picture stands in the verb area as drawn: no masks, and no back
	// buffer to restore it from.
	const bool twoBuffers = vs->hasTwoBuffers;
	_gdi->_masksDisabled = true;
	vs->hasTwoBuffers = false;
	if (height > 0) {
		for (int i = 0; i < width; i++)
			_gdi->drawBitmap(image, imageSize, vs, x / kStripWidth + i, y - vs->topline, width * kStripWidth,
			                 height * kStripWidth, i, 1, kVerbImageDrawFlags);
	}
	vs->hasTwoBuffers = twoBuffers;
	_gdi->_masksDisabled = false;

	VerbSlot &verb = _verbs[slot];
	verb.rect.right = verb.rect.left + width * kStripWidth;
	verb.rect.bottom = verb.rect.top + height * kStripWidth;
	verb.oldRect = verb.rect;
}

void KlermEngine::setVerbObject(int room, int object, int slot) {
	// From HE 70 an object's image is taken from its own room.
	if (_game.heversion >= 70)
		room = getObjectRoom(object);
	if (whereIsObject(object) == WIO_FLOBJECT)
		error("Can't grab verb image from flobject");
	const bool oldBundle = (_game.features & GF_OLD_BUNDLE) != 0;
	const bool small = (_game.features & GF_SMALL_HEADER) != 0;
	// The older games make the picture from an object of the room shown.
	if ((oldBundle || small) && getObjectIndex(object) == -1)
		return;
	FindObjectInRoom foir;
	findObjectInRoom(&foir, (oldBundle || small) ? FIND_IMAGE | FIND_CODE : FIND_IMAGE, object, room);
	if (!foir.obim || ((oldBundle || small) && !foir.obcd))
		return;
	const byte *roomptr = foir.roomptr;
	const uint32 roomSize = getResourceSize(rtRoom, room);
	const uint32 imageOffset = (uint32)(foir.obim - roomptr);
	const uint32 codeOffset = foir.obcd ? (uint32)(foir.obcd - roomptr) : 0;
	// Every block copied must end inside the room.
	const auto inRoom = [roomSize](uint32 offset, uint32 size) { return offset <= roomSize && size <= roomSize - offset; };
	uint32 imageSize, codeSize = 0, head = 0;
	if (oldBundle) {
		imageSize = inRoom(imageOffset, 2) ? READ_LE_UINT16(foir.obim) : 0;
		head = kOldVerbImageHead;
		if (!inRoom(codeOffset, kOldCodeHeight + 1))
			imageSize = 0;
	} else if (small) {
		imageSize = inRoom(imageOffset, 4) ? READ_LE_UINT32(foir.obim) : 0;
		codeSize = inRoom(codeOffset, 4) ? READ_LE_UINT32(foir.obcd) : 0;
		if (!inRoom(codeOffset, codeSize))
			imageSize = 0;
	} else {
		imageSize = inRoom(imageOffset, kBlockHeaderSize) ? READ_BE_UINT32(foir.obim + 4) : 0;
	}
	if (!imageSize || !inRoom(imageOffset, imageSize)) {
		warning("setVerbObject: object %d's image runs past the end of room %d", object, room);
		return;
	}
	byte width = 0, height = 0;
	if (oldBundle) {
		width = foir.obcd[kOldCodeWidth];
		height = foir.obcd[kOldCodeHeight];
	}
	byte *copy = _res->createResource(rtVerb, slot, head + imageSize + codeSize);
	// Making the copy may have moved the room.
	roomptr = getResourceAddress(rtRoom, room);
	if (!roomptr)
		error("setVerbObject: room %d is gone", room);
	if (oldBundle) {
		copy[0] = width;
		copy[1] = height;
	}
	memcpy(copy + head, roomptr + imageOffset, imageSize);
	if (codeSize)
		memcpy(copy + head + imageSize, roomptr + codeOffset, codeSize);
}

bool KlermEngine::areVerbsShown() {
	// The oldest games show their verbs by a bit of the user state; the
	// later ones draw them whenever they are there.
	return _game.version >= 3 || (static_cast<KlermEngine_v2 *>(this)->_userState & kUserStateVerbsShown);
}

void KlermEngine::redrawVerbs() {
	if (!areVerbsShown())
		return;
	int verb = _cursorState > 0 ? findVerbAtPos(_mousePos.x, _mousePos.y) : 0;
	for (int i = 0; i < _numVerbs; i++)
		drawVerb(i, i == verb && _verbs[verb].highlightColor);
	_highlightedVerb = verb;
}

void KlermEngine::verbMouseOver(int verb) {
	if (_game.id == GID_FT || _highlightedVerb == verb || !areVerbsShown())
		return;
	if (_verbs[_highlightedVerb].type != kImageVerbType) {
		drawVerb(_highlightedVerb, 0);
		_highlightedVerb = verb;
	}
	if (_verbs[verb].type != kImageVerbType && _verbs[verb].highlightColor) {
		drawVerb(verb, 1);
		_highlightedVerb = verb;
	}
}

void KlermEngine::handleMouseOver(bool) {
	if (_completeScreenRedraw)
		verbMouseOver(0);
	else if (_cursorState > 0)
		verbMouseOver(findVerbAtPos(_mousePos.x, _mousePos.y));
}

void KlermEngine::checkExecVerbs() {
	if (_userPut <= 0 || _clickStatus == 0)
		return;
	if (_clickStatus < kFirstClickCode) {
		int key = _clickStatus;
		if (_game.platform != Common::kPlatformSegaCD) {
			for (int i = 1; i < _numVerbs; i++) {
				const VerbSlot &vs = _verbs[i];
				if (vs.verbId && vs.mode == kVerbShown && !vs.saveId && vs.key == key) {
					runInputScript(kVerbClickArea, vs.verbId, 1);
					return;
				}
			}
		}
		// These games read the digits as the keypad's keys.
		if ((_game.id == GID_PASS || _game.id == GID_ATLANTIS) && key >= '0' && key <= '9')
			key = kKeypadDigits[key - '0'];
		if (_game.platform == Common::kPlatformFMTowns) {
			if ((_game.id == GID_INDY3 || _game.id == GID_ZAK) && key == kKeyF5)
				key = kTownsF5;
			if (_game.id == GID_ZAK && key >= kKeyF1 && key <= kKeyF4) {
				// F1 to F4 pick a kid, while the kids' verb is shown and the
				// game lets that kid be chosen.
				const int kidsVerb = getVerbSlot(kZakKidsVerb, 0);
				if (kidsVerb && _verbs[kidsVerb].mode == kVerbShown &&
				    readVar(kZakKidBarredBits + (key - kZakFirstKidKey)) == 0)
					runInputScript(kVerbClickArea, key - kZakKidVerbOffset, 0);
				return;
			}
		}
		runInputScript(kKeyClickArea, key, 1);
		return;
	}
	if (!(_clickStatus & kMouseClickBits))
		return;
	VirtScreen *zone = findVirtScreen(_mousePos.y);
	if (!zone)
		return;
	const int button = (_clickStatus & kLeftClick) ? 1 : 2;
	// The verb area of versions 1 and 2 holds the sentence line above the
	// verbs and the inventory below them.
	if ((_game.version == 1 || _game.version == 2) && zone->number == kVerbVirtScreen) {
		const bool nes = _game.platform == Common::kPlatformNES;
		if (_mousePos.y <= zone->topline + 8) {
			runInputScript(kSentenceClickArea, 0, 0);
			return;
		}
		if (_mousePos.y > zone->topline + (nes ? 48 : 32)) {
			static_cast<KlermEngine_v2 *>(this)->clickInventoryArea(_mousePos.x, _mousePos.y);
			return;
		}
	}
	int over = findVerbAtPos(_mousePos.x, _mousePos.y);
	if (over)
		runInputScript(kVerbClickArea, _verbs[over].verbId, button);
	else
		runInputScript(zone->number == kMainVirtScreen ? kSceneClickArea : kVerbClickArea, 0, button);
}

bool KlermEngine::isIndy3MacInventory() const {
	return _game.id == GID_INDY3 && _game.platform == Common::kPlatformMacintosh;
}

void KlermEngine::showIndy3MacInventory() {
	int &scroll = _klermVars[kIndy3MacScrollVar];
	if (scroll < 0)
		scroll = 0;
	const int ego = VAR(VAR_EGO);
	int count = getInventoryCount(ego);
	if (count <= kIndy3MacItemsShown)
		scroll = 0;
	const int limit = count > kIndy3MacItemsShown - 1 ? count - kIndy3MacItemsShown : count;
	bool atBottom = false;
	if (scroll >= limit) {
		scroll = limit + (limit & 1);
		atBottom = true;
	}
	for (int j = 1; j <= kIndy3MacItemsShown; j++)
		_klermVars[kIndy3MacFirstItemVar + j] = findInventory(ego, scroll + j);

	for (int id = kIndy3MacFirstItemVerb; id < kIndy3MacFirstItemVerb + kIndy3MacItemsShown; id++) {
		const int slot = getVerbSlot(id, 0);
		if (!slot)
			continue;
		// The name is a message escape that shows the item's variable.
		const byte name[5] = {0xFF, 6, (byte)(id - kIndy3MacItemVerbToVar), 0, 0};
		_res->nukeResource(rtVerb, slot);
		memcpy(_res->createResource(rtVerb, slot, sizeof(name)), name, sizeof(name));
		VerbSlot &vs = _verbs[slot];
		vs.mode = kVerbShown;
		vs.type = kTextVerbType;
		vs.imageObject = 0;
		drawVerb(slot, 0);
	}

	count = getInventoryCount(ego);
	const int up = getVerbSlot(kIndy3MacScrollUpVerb, 0), down = getVerbSlot(kIndy3MacScrollDownVerb, 0);
	if (up)
		_verbs[up].mode = count > kIndy3MacItemsShown && scroll != 0 ? kVerbShown : kVerbHidden;
	if (down)
		_verbs[down].mode = count > kIndy3MacItemsShown && !atBottom ? kVerbShown : kVerbHidden;
	drawVerb(up, 0);
	drawVerb(down, 0);
	verbMouseOver(0);
}

void KlermEngine::runInputScript(int clickArea, int value, int mode) {
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	if (isIndy3MacInventory() && clickArea == kVerbClickArea && value >= kIndy3MacFirstItemVerb &&
	    value <= kIndy3MacScrollDownVerb) {
		if (value == kIndy3MacScrollUpVerb || value == kIndy3MacScrollDownVerb) {
			_klermVars[kIndy3MacScrollVar] += value == kIndy3MacScrollUpVerb ? -2 : 2;
			showIndy3MacInventory();
			return;
		}
		// An item's verb is a click on that item.
		clickArea = kInventoryClickArea;
		value = _klermVars[kIndy3MacFirstItemVar + 1 + (value - kIndy3MacFirstItemVerb)];
	}
	args[0] = clickArea;
	args[1] = value;
	args[2] = mode;
	// Versions 0 to 2 tell their input script the click through variables too.
	if (_game.version <= 2) {
		VAR(VAR_CLICK_AREA) = clickArea;
		if (clickArea == kVerbClickArea)
			VAR(VAR_CLICK_VERB) = value;
		else if (clickArea == kInventoryClickArea)
			VAR(VAR_CLICK_OBJECT) = value;
		runScript(kOldInputScript, false, false, args);
		return;
	}
	// The later HE games' input scripts also get the mouse in the room.
	if (_game.heversion >= 71) {
		args[3] = VAR(VAR_VIRT_MOUSE_X);
		args[4] = VAR(VAR_VIRT_MOUSE_Y);
	}
	if (VAR(VAR_VERB_SCRIPT))
		runScript(VAR(VAR_VERB_SCRIPT), false, false, args);
}

} // End of namespace Klerm
