// The sprite table of the HE 90+ games: properties, groups, the frame passes
// that restore, list, draw and animate the sprites, the hit test, and their
// place in saved games.

#include "engines/klerm/he/sprite_he.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/saveload.h"
#include "engines/klerm/util.h"

#include <algorithm>
#include <string.h>

namespace Klerm {

namespace {

// Positions and steps come from scripts: sums and products wrap in 32 bits
// as the games expect rather than overflow.
int32 wrapAdd(int32 a, int32 b) {
	// Signed overflow is undefined, while unsigned sums wrap: 0x7FFFFFFF + 1 becomes the lowest
	// number.
	return (int32)((uint32)a + (uint32)b);
}

// Hot spots come from image files and may be the lowest number.
int32 wrapSub(int32 a, int32 b) {
	return (int32)((uint32)a - (uint32)b);
}

int32 wrapMul(int32 a, int32 b) {
	return (int32)((uint32)a * (uint32)b);
}

// A 32-bit quotient truncated toward zero; a zero divisor gives 0.
int32 divideOrZero(int32 a, int32 b) {
	if (b == 0)
		return 0;
	// The lowest number divided by -1 has no 32-bit quotient and can trap on some processors; the
	// unsigned negation gives the lowest number back.
	if (b == -1)
		return (int32)(0u - (uint32)a);
	return a / b;
}

// Used for a sprite that has no image or that its group's bounds hide completely.
void setEmptyBounds(Common::Rect &r) {
	r.top = r.left = kEmptyBoundsTopLeft;
	r.bottom = r.right = kEmptyBoundsBottomRight;
}

// Edges included: the hit tests take the right and bottom edges as inside.
bool containsInclusive(const Common::Rect &r, int x, int y) {
	return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// Looks at nothing but the priority, and std::sort is not stable, so sprites of equal combined
// priority have no promised order among themselves.
bool activeBefore(const SpriteInfo *a, const SpriteInfo *b) {
	return a->combinedPriority < b->combinedPriority;
}

// Update types of setSpriteFlagUpdateType: which of the two bits each sets.
struct UpdateType {
	// The clear bits go first, then the set bits. The index in the table is the value the scripts
	// pass.
	int32 set, clear;
};
const UpdateType kUpdateTypes[] = {
	{0, kSFUpdateWhereDirty | kSFRestoreAlone},
	{kSFUpdateWhereDirty | kSFRestoreAlone, 0},
	{kSFRestoreAlone, kSFUpdateWhereDirty},
};

// What setSpriteImage gives a sprite that shows an image.
const int32 kImageShownFlags = kSFActive | kSFAutoAnimate | kSFUpdateWhereDirty | kSFRestoreAlone;

// The general properties of the scripts.
enum { kPropExtraDrawFlags = 0x7B, kPropGeneralValue = 0x7D, kPropAnimCountdown = 0x7E };

// The usage bit of a background restored under sprites.
const int kRestoredUsageBit = 95;

// Save versions: the tables exist from the first, and the layout changed at
// the second.
const byte kFirstSpriteSaveVersion = 48;
const byte kFullTablesSaveVersion = 64;

} // namespace

// The tables stay null until allocTables runs. Until then _numSprites is 0, so checkedSprite has
// no id it could accept.
Sprite::Sprite(KlermEngine_v90he *vm)
	: _spriteTable(0), _groupTable(0), _activeList(0), _activeCount(0), _numGroups(0), _numSprites(0), _vm(vm) {
	_drawParams = WizParameters();
}

Sprite::~Sprite() {
	freeTables();
}

// Leaves null pointers, so it may run again. The count goes to 0 with the tables because the
// active list points into _spriteTable.
void Sprite::freeTables() {
	delete[] _spriteTable;
	delete[] _groupTable;
	delete[] _activeList;
	_spriteTable = 0;
	_groupTable = 0;
	_activeList = 0;
	_activeCount = 0;
}

// Negative counts become 0. Each table gets one entry more than its count because ids start at 1;
// entry 0 is there but cannot be addressed by id.
void Sprite::allocTables(int numSprites, int numGroups) {
	freeTables();
	_numSprites = MAX(numSprites, 0);
	_numGroups = MAX(numGroups, 0);
	_spriteTable = new SpriteInfo[_numSprites + 1];
	_groupTable = new SpriteGroup[_numGroups + 1];
	_activeList = new SpriteInfo *[_numSprites + 1];
	clearTables();
	memset(_activeList, 0, sizeof(SpriteInfo *) * (_numSprites + 1));
}

void Sprite::clearTables() {
	if (!_spriteTable)
		return;
	for (int i = 0; i <= _numSprites; i++)
		_spriteTable[i] = SpriteInfo();
	for (int i = 0; i <= _numGroups; i++)
		_groupTable[i] = SpriteGroup();
}

// Emptying the list first means the redraws that resetGroup asks for reach no sprite. resetGroup
// follows the clearing so that the groups end up with multipliers and divisors of 1.
void Sprite::resetTables(bool restoreScreen) {
	_activeCount = 0;
	clearTables();
	for (int i = 1; i < _numGroups; i++)
		resetGroup(i);
	if (restoreScreen)
		_vm->restoreBackgroundRect(Common::Rect(_vm->_screenWidth, _vm->_screenHeight), 0);
}

// The gate for ids that come from scripts. It does not take 0, which is findSprite's answer for no
// sprite.
SpriteInfo &Sprite::checkedSprite(int spriteId) {
	checkRange(1, spriteId, _numSprites, "sprite");
	return _spriteTable[spriteId];
}

// Group 0 means no group in a sprite's record, so it is not accepted here.
SpriteGroup &Sprite::checkedGroup(int spriteGroupId) {
	checkRange(1, spriteGroupId, _numGroups, "sprite group");
	return _groupTable[spriteGroupId];
}

// Getters.

bool Sprite::passesClassTests(const SpriteInfo &spi, int num, const int *classes, bool stopAtFirstFailure) {
	// An entry holds a class number from 1 to 32 in its low 7 bits and the wanted state in bit
	// 0x80: 0x83 asks for class 3 to be set, 0x03 for it to be clear.
	bool passed = true;
	for (int i = 0; i < num; i++) {
		const int code = classes[i] & 0x7F;
		checkRange(1, code, 32, "class");
		const bool has = (spi.classFlags & (1u << (code - 1))) != 0;
		const bool wanted = (classes[i] & 0x80) != 0;
		if (has != wanted) {
			passed = false;
			// Without the early stop the remaining class numbers still go through the range check
			// after a failed test.
			if (stopAtFirstFailure)
				break;
		}
	}
	return passed;
}

// Without any tests it returns the 32 class bits themselves rather than 0 or 1.
int Sprite::getSpriteClass(int spriteId, int num, const int *classes) {
	const SpriteInfo &spi = checkedSprite(spriteId);
	if (num == 0)
		return spi.classFlags;
	return passesClassTests(spi, num, classes, true) ? 1 : 0;
}

int Sprite::getSpriteFlagDrawToBackground(int spriteId) {
	return (checkedSprite(spriteId).flags & kSFDrawToBackground) ? 1 : 0;
}

int Sprite::getSpriteFlagYFlipped(int spriteId) {
	return (checkedSprite(spriteId).flags & kSFFlipY) ? 1 : 0;
}

int Sprite::getSpriteFlagXFlipped(int spriteId) {
	return (checkedSprite(spriteId).flags & kSFFlipX) ? 1 : 0;
}

int Sprite::getSpriteFlagActive(int spriteId) {
	return (checkedSprite(spriteId).flags & kSFActive) ? 1 : 0;
}

int Sprite::getSpriteFlagRemapPalette(int spriteId) {
	return (checkedSprite(spriteId).flags & kSFRemapPalette) ? 1 : 0;
}

int Sprite::getSpriteFlagAutoAnimate(int spriteId) {
	return (checkedSprite(spriteId).flags & kSFAutoAnimate) ? 1 : 0;
}

// Not the inverse of the setter: of its types 0, 1 and 2, just type 1 reads back as 1, the others
// as 0.
int Sprite::getSpriteFlagUpdateType(int spriteId) {
	return (checkedSprite(spriteId).flags & kSFUpdateWhereDirty) ? 1 : 0;
}

// Answers 1 when erasing is off, which is what passing 0 to the setter brings about.
int Sprite::getSpriteFlagEraseType(int spriteId) {
	return (checkedSprite(spriteId).flags & kSFEraseOff) ? 1 : 0;
}

int Sprite::getSpriteImage(int spriteId) {
	return checkedSprite(spriteId).image;
}

int Sprite::getSpriteImageState(int spriteId) {
	return checkedSprite(spriteId).imageState;
}

int Sprite::getSpriteGroup(int spriteId) {
	return checkedSprite(spriteId).group;
}

int Sprite::getSpritePalette(int spriteId) {
	return checkedSprite(spriteId).palette;
}

int Sprite::getSpritePriority(int spriteId) {
	return checkedSprite(spriteId).priority;
}

int Sprite::getSpriteUserValue(int spriteId) {
	return checkedSprite(spriteId).userValue;
}

int Sprite::getSpriteShadow(int spriteId) {
	return checkedSprite(spriteId).shadow;
}

int Sprite::getSpriteImageStateCount(int spriteId) {
	return checkedSprite(spriteId).imageStateCount;
}

int Sprite::getSpriteZoom(int spriteId) {
	return checkedSprite(spriteId).zoom;
}

int Sprite::getSpriteAnimSpeed(int spriteId) {
	return checkedSprite(spriteId).animSpeed;
}

int Sprite::getSpriteSourceImage(int spriteId) {
	return checkedSprite(spriteId).sourceImage;
}

int Sprite::getSpriteMaskImage(int spriteId) {
	return checkedSprite(spriteId).maskImage;
}

// Adds the group's position but neither its scale nor the image's hot spot, so it can differ from
// where spriteOrigin places the picture.
int Sprite::getSpriteDisplayX(int spriteId) {
	const SpriteInfo &spi = checkedSprite(spriteId);
	return spi.group ? wrapAdd(spi.x, _groupTable[spi.group].x) : spi.x;
}

int Sprite::getSpriteDisplayY(int spriteId) {
	const SpriteInfo &spi = checkedSprite(spriteId);
	return spi.group ? wrapAdd(spi.y, _groupTable[spi.group].y) : spi.y;
}

void Sprite::getSpritePosition(int spriteId, int32 &x, int32 &y) {
	const SpriteInfo &spi = checkedSprite(spriteId);
	x = spi.x;
	y = spi.y;
}

void Sprite::getSpriteStep(int spriteId, int32 &dx, int32 &dy) {
	const SpriteInfo &spi = checkedSprite(spriteId);
	dx = spi.stepX;
	dy = spi.stepY;
}

void Sprite::getSpriteImageDim(int spriteId, int32 &w, int32 &h) {
	const SpriteInfo &spi = checkedSprite(spriteId);
	// Image 0 means no image and must not be looked up.
	if (spi.image) {
		_vm->_wiz->getImageSize(spi.image, spi.imageState, w, h);
	} else {
		w = 0;
		h = 0;
	}
}

int Sprite::getSpriteGeneralProperty(int spriteId, int type) {
	debug(0, "getSpriteGeneralProperty: spriteId %d type 0x%x", spriteId, type);
	const SpriteInfo &spi = checkedSprite(spriteId);
	switch (type) {
	case kPropExtraDrawFlags:
		return spi.extraDrawFlags;
	case kPropGeneralValue:
		return spi.generalValue;
	case kPropAnimCountdown:
		return spi.animCountdown;
	default:
		error("getSpriteGeneralProperty: Invalid type %d", type);
	}
}

// Setters.

void Sprite::setSpritePalette(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	// Changes that can alter the picture set kSFMarked, here just when the value is a new one.
	if (spi.palette != value) {
		spi.palette = value;
		spi.flags |= kSFMarked;
	}
}

void Sprite::setSpriteSourceImage(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	if (spi.sourceImage != value) {
		spi.sourceImage = value;
		spi.flags |= kSFMarked;
	}
}

void Sprite::setSpriteMaskImage(int spriteId, int value) {
	// The mask serves the hit tests, not the drawing, so the sprite is not marked.
	checkedSprite(spriteId).maskImage = value;
}

void Sprite::setSpritePosition(int spriteId, int x, int y) {
	SpriteInfo &spi = checkedSprite(spriteId);
	if (spi.x != x || spi.y != y) {
		spi.x = x;
		spi.y = y;
		spi.flags |= kSFMarked;
	}
}

void Sprite::moveSprite(int spriteId, int dx, int dy) {
	SpriteInfo &spi = checkedSprite(spriteId);
	spi.x = wrapAdd(spi.x, dx);
	spi.y = wrapAdd(spi.y, dy);
	if (dx || dy)
		spi.flags |= kSFMarked;
}

void Sprite::setSpriteGroup(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	// The drawing indexes _groupTable with this number without testing it again. 0 takes the
	// sprite out of its group.
	checkRange(0, value, _numGroups, "sprite group");
	spi.group = value;
	spi.flags |= kSFMarked;
}

void Sprite::setSpriteStep(int spriteId, int dx, int dy) {
	SpriteInfo &spi = checkedSprite(spriteId);
	spi.stepX = dx;
	spi.stepY = dy;
}

void Sprite::setSpriteShadow(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	spi.shadow = value;
	// Without an image the shadow cannot be seen, so there is no change to mark.
	if (spi.image)
		spi.flags |= kSFMarked;
}

void Sprite::setSpriteUserValue(int spriteId, int ignored, int value) {
	checkedSprite(spriteId).userValue = value;
}

// Takes effect at the next buildActiveList, which works out the combined priority and sorts.
void Sprite::setSpritePriority(int spriteId, int value) {
	checkedSprite(spriteId).priority = value;
}

// kSFZoomed is set even if the value stays the same. From then on bounds and hit tests take the
// path for transformed images, until the image is set to 0 and the flags are replaced.
void Sprite::setSpriteZoom(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	spi.flags |= kSFZoomed;
	if (spi.zoom != value) {
		spi.zoom = value;
		if (spi.image)
			spi.flags |= kSFMarked;
	}
}

// Works like setSpriteZoom: the flag chooses the transformed path, the value alone decides about
// the mark.
void Sprite::setSpriteAngle(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	spi.flags |= kSFRotated;
	if (spi.angle != value) {
		spi.angle = value;
		if (spi.image)
			spi.flags |= kSFMarked;
	}
}

// Shared by the flips, the palette remap and drawing to the background. Comparing the whole flag
// word means that setting a flag that is already set does not mark the sprite.
void Sprite::setImageFlag(int spriteId, int32 mask, int on) {
	SpriteInfo &spi = checkedSprite(spriteId);
	const int32 old = spi.flags;
	if (on)
		spi.flags |= mask;
	else
		spi.flags &= ~mask;
	if (spi.image && spi.flags != old)
		spi.flags |= kSFMarked;
}

void Sprite::setSpriteFlagDrawToBackground(int spriteId, int value) {
	setImageFlag(spriteId, kSFDrawToBackground, value);
}

void Sprite::setSpriteFlagYFlipped(int spriteId, int value) {
	setImageFlag(spriteId, kSFFlipY, value);
}

void Sprite::setSpriteFlagXFlipped(int spriteId, int value) {
	setImageFlag(spriteId, kSFFlipX, value);
}

void Sprite::setSpriteFlagRemapPalette(int spriteId, int value) {
	setImageFlag(spriteId, kSFRemapPalette, value);
}

// Does not touch the current list; buildActiveList picks the sprite up or leaves it out the next
// time it runs.
void Sprite::setSpriteFlagActive(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	if (value)
		spi.flags |= kSFActive;
	else
		spi.flags &= ~kSFActive;
}

void Sprite::setSpriteFlagAutoAnimate(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	if (value)
		spi.flags |= kSFAutoAnimate;
	else
		spi.flags &= ~kSFAutoAnimate;
}

// Type 0 redraws the sprite in each frame and merges its background restore with that of others.
// Type 1 redraws it where the screen is dirty and restores it alone. Type 2 redraws it in each
// frame and restores it alone.
void Sprite::setSpriteFlagUpdateType(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	if (value < 0 || value >= (int)ARRAYSIZE(kUpdateTypes))
		error("setSpriteFlagUpdateType: Invalid value %d", value);
	spi.flags = (spi.flags & ~kUpdateTypes[value].clear) | kUpdateTypes[value].set;
}

void Sprite::setSpriteFlagEraseType(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	if (value == 0)
		spi.flags |= kSFEraseOff;
	else
		spi.flags &= ~kSFEraseOff;
}

void Sprite::setSpriteAnimSpeed(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	spi.animSpeed = value;
	// Starts the wait again, so the new speed counts from now and not from the rest of the old
	// one.
	spi.animCountdown = value;
}

void Sprite::setSpriteSetClass(int spriteId, int classId, int toggle) {
	SpriteInfo &spi = checkedSprite(spriteId);
	checkRange(1, classId, 32, "class");
	// Unsigned, because class 32 uses the top bit.
	const uint32 bit = 1u << (classId - 1);
	if (toggle)
		spi.classFlags = (int32)((uint32)spi.classFlags | bit);
	else
		spi.classFlags = (int32)((uint32)spi.classFlags & ~bit);
}

void Sprite::setSpriteResetClass(int spriteId) {
	checkedSprite(spriteId).classFlags = 0;
}

void Sprite::setSpriteDrawExtra(int spriteId, int value) {
	checkedSprite(spriteId).drawExtra = value;
}

// Brings the value into the range of the image's states: of 4 states, 9 becomes 3. The second test
// also turns the -1 of an image without states into 0.
void Sprite::setSpriteImageState(int spriteId, int value) {
	SpriteInfo &spi = checkedSprite(spriteId);
	if (!spi.image)
		return;
	if (value >= spi.imageStateCount)
		value = spi.imageStateCount - 1;
	if (value < 0)
		value = 0;
	if (spi.imageState != value) {
		spi.imageState = value;
		spi.flags |= kSFMarked;
	}
}

// Goes back to state 0 even if the image stays the same, so a script that wants another state has
// to set it afterwards.
void Sprite::setSpriteImage(int spriteId, int imageNum) {
	SpriteInfo &spi = checkedSprite(spriteId);
	const int32 oldImage = spi.image;
	const int32 oldStateCount = spi.imageStateCount;
	spi.imageState = 0;
	spi.reserved27 = 0;
	spi.image = imageNum;
	if (imageNum == 0) {
		// What the sprite covered is restored once more before it drops
		// out of the list, unless its background is never restored.
		spi.flags = (spi.flags & kSFEraseOff) ? 0 : (kSFRestorePending | kSFRestoreAlone);
		// kSFActive is gone with the other flags, so that restore happens only if resetBackground
		// runs before the next buildActiveList, which leaves the sprite out.
		spi.imageStateCount = 0;
		// findSprite passes over sprites without a drawn image, so the sprite cannot be hit from
		// now on, even while it is still listed.
		spi.drawnImage = 0;
		spi.drawnState = 0;
		return;
	}
	spi.imageStateCount = _vm->_wiz->getImageStateCount(imageNum);
	// This includes both bits of the update type, so a different type has to be set after the
	// image, not before it.
	spi.flags |= kImageShownFlags;
	if (spi.image != oldImage || spi.imageStateCount != oldStateCount)
		spi.flags |= kSFMarked;
}

void Sprite::resetSprite(int spriteId) {
	SpriteInfo &spi = checkedSprite(spriteId);
	spi.angle = 0;
	spi.zoom = 0;
	// Replaces the whole flag word when given 0, so it has to come before kSFMarked is set below;
	// otherwise the mark would be lost.
	setSpriteImage(spriteId, 0);
	spi.generalValue = 0;
	spi.flags &= ~(kSFFlipX | kSFFlipY);
	spi.flags |= kSFMarked;
	spi.shadow = 0;
	spi.x = spi.y = 0;
	spi.stepX = spi.stepY = 0;
	spi.userValue = 0;
	spi.group = 0;
	spi.animSpeed = 0;
	spi.animCountdown = 0;
	spi.classFlags = 0;
	spi.palette = 0;
	spi.sourceImage = 0;
	spi.maskImage = 0;
	spi.priority = 0;
	spi.drawExtra = 0;
	spi.extraDrawFlags = 0;
}

void Sprite::setSpriteGeneralProperty(int spriteId, int type, int value) {
	debug(0, "setSpriteGeneralProperty: spriteId %d type 0x%x", spriteId, type);
	SpriteInfo &spi = checkedSprite(spriteId);
	switch (type) {
	case kPropExtraDrawFlags:
		spi.extraDrawFlags = value;
		spi.flags |= kSFMarked;
		break;
	case kPropGeneralValue:
		spi.generalValue = value;
		spi.flags |= kSFMarked;
		break;
	case kPropAnimCountdown:
		// The countdown stays between 0 and the speed: with a speed of 5, a value of 9 becomes 5.
		if (value > spi.animSpeed)
			value = spi.animSpeed;
		if (value < 0)
			value = 0;
		spi.animCountdown = value;
		break;
	default:
		error("setSpriteGeneralProperty: Invalid value %d", type);
	}
}

// Groups.

int Sprite::getGroupPriority(int spriteGroupId) {
	return checkedGroup(spriteGroupId).priority;
}

int Sprite::getGroupDstResNum(int spriteGroupId) {
	return checkedGroup(spriteGroupId).dstResNum;
}

int Sprite::getGroupXMul(int spriteGroupId) {
	return checkedGroup(spriteGroupId).xMul;
}

int Sprite::getGroupXDiv(int spriteGroupId) {
	return checkedGroup(spriteGroupId).xDiv;
}

int Sprite::getGroupYMul(int spriteGroupId) {
	return checkedGroup(spriteGroupId).yMul;
}

int Sprite::getGroupYDiv(int spriteGroupId) {
	return checkedGroup(spriteGroupId).yDiv;
}

void Sprite::getGroupPosition(int spriteGroupId, int32 &x, int32 &y) {
	const SpriteGroup &g = checkedGroup(spriteGroupId);
	x = g.x;
	y = g.y;
}

void Sprite::redrawSpriteGroup(int spriteGroupId) {
	// Called for its range check alone.
	checkedGroup(spriteGroupId);
	// Goes through the active list, not the table, so members that are not listed stay unmarked.
	for (int i = 0; i < _activeCount; i++) {
		SpriteInfo *spi = _activeList[i];
		if (spi->group == spriteGroupId)
			spi->flags |= kSFMarked;
	}
}

void Sprite::setGroupBounds(int spriteGroupId, int x1, int y1, int x2, int y2) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	g.bounds.left = x1;
	g.bounds.top = y1;
	g.bounds.right = x2;
	g.bounds.bottom = y2;
	// Bit 1 makes drawSprite clip the members to the bounds.
	g.flags |= 1;
	makeRectExclusive(g.bounds);
	redrawSpriteGroup(spriteGroupId);
}

// Turns the clipping off; the rectangle itself keeps its numbers.
void Sprite::resetGroupBounds(int spriteGroupId) {
	checkedGroup(spriteGroupId).flags &= ~1;
	redrawSpriteGroup(spriteGroupId);
}

void Sprite::setGroupPriority(int spriteGroupId, int value) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	if (g.priority != value) {
		g.priority = value;
		redrawSpriteGroup(spriteGroupId);
	}
}

void Sprite::setGroupPosition(int spriteGroupId, int x, int y) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	if (g.x != x || g.y != y) {
		g.x = x;
		g.y = y;
		redrawSpriteGroup(spriteGroupId);
	}
}

// Moves the group's own offset. The positions stored in the members stay as they are, whereas
// moveGroupMembers changes those and leaves the group alone.
void Sprite::moveGroup(int spriteGroupId, int dx, int dy) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	if (dx || dy) {
		g.x = wrapAdd(g.x, dx);
		g.y = wrapAdd(g.y, dy);
		redrawSpriteGroup(spriteGroupId);
	}
}

void Sprite::setGroupDstResNum(int spriteGroupId, int value) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	if (g.dstResNum != value) {
		g.dstResNum = value;
		redrawSpriteGroup(spriteGroupId);
	}
}

// Equal pairs such as 3/3 count as unscaled, so spriteOrigin skips a multiplication that could
// wrap. Whoever changes one of the four factors has to call this before the next draw.
void Sprite::updateGroupScale(SpriteGroup &g) {
	g.isScaled = (g.xMul != g.xDiv || g.yMul != g.yDiv) ? 1 : 0;
}

void Sprite::setGroupXMul(int spriteGroupId, int value) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	if (g.xMul != value) {
		g.xMul = value;
		updateGroupScale(g);
		redrawSpriteGroup(spriteGroupId);
	}
}

void Sprite::setGroupXDiv(int spriteGroupId, int value) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	// divideOrZero would turn a zero divisor into 0 and put all members at the group's own
	// position.
	if (value == 0)
		error("setGroupXDiv: Divisor must not be 0");
	if (g.xDiv != value) {
		g.xDiv = value;
		updateGroupScale(g);
		redrawSpriteGroup(spriteGroupId);
	}
}

void Sprite::setGroupYMul(int spriteGroupId, int value) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	if (g.yMul != value) {
		g.yMul = value;
		updateGroupScale(g);
		redrawSpriteGroup(spriteGroupId);
	}
}

void Sprite::setGroupYDiv(int spriteGroupId, int value) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	if (value == 0)
		error("setGroupYDiv: Divisor must not be 0");
	if (g.yDiv != value) {
		g.yDiv = value;
		updateGroupScale(g);
		redrawSpriteGroup(spriteGroupId);
	}
}

// Members stay in the group. Its bounds are kept but no longer clip.
void Sprite::resetGroup(int spriteGroupId) {
	SpriteGroup &g = checkedGroup(spriteGroupId);
	g.flags &= ~1;
	g.priority = 0;
	g.x = g.y = 0;
	redrawSpriteGroup(spriteGroupId);
	g.yDiv = 1;
	g.isScaled = 0;
	g.dstResNum = 0;
	g.xMul = g.xDiv = g.yMul = 1;
}

void Sprite::moveGroupMembers(int spriteGroupId, int dx, int dy) {
	checkedGroup(spriteGroupId);
	// Walks the table and not the active list, so members that are not shown move too and keep
	// their place among the others.
	for (int i = 1; i < _numSprites; i++) {
		SpriteInfo &spi = _spriteTable[i];
		if (spi.group != spriteGroupId)
			continue;
		spi.x = wrapAdd(spi.x, dx);
		spi.y = wrapAdd(spi.y, dy);
		if (dx || dy)
			spi.flags |= kSFMarked;
	}
}

void Sprite::setGroupMembersPriority(int spriteGroupId, int value) {
	checkedGroup(spriteGroupId);
	for (int i = 1; i < _numSprites; i++) {
		if (_spriteTable[i].group == spriteGroupId)
			_spriteTable[i].priority = value;
	}
}

void Sprite::setGroupMembersGroup(int spriteGroupId, int value) {
	checkedGroup(spriteGroupId);
	checkRange(0, value, _numGroups, "sprite group");
	for (int i = 1; i < _numSprites; i++) {
		SpriteInfo &spi = _spriteTable[i];
		if (spi.group != spriteGroupId)
			continue;
		spi.group = value;
		spi.flags |= kSFMarked;
	}
}

void Sprite::setGroupMembersUpdateType(int spriteGroupId, int value) {
	checkedGroup(spriteGroupId);
	for (int i = 1; i < _numSprites; i++) {
		if (_spriteTable[i].group == spriteGroupId)
			setSpriteFlagUpdateType(i, value);
	}
}

// resetSprite also sets the group to 0, so the members leave the group.
void Sprite::resetGroupMembers(int spriteGroupId) {
	checkedGroup(spriteGroupId);
	for (int i = 1; i < _numSprites; i++) {
		if (_spriteTable[i].group == spriteGroupId)
			resetSprite(i);
	}
}

void Sprite::setGroupMembersAnimSpeed(int spriteGroupId, int value) {
	checkedGroup(spriteGroupId);
	for (int i = 1; i < _numSprites; i++) {
		SpriteInfo &spi = _spriteTable[i];
		if (spi.group == spriteGroupId) {
			spi.animSpeed = value;
			spi.animCountdown = value;
		}
	}
}

void Sprite::setGroupMembersAutoAnimFlag(int spriteGroupId, int value) {
	checkedGroup(spriteGroupId);
	for (int i = 1; i < _numSprites; i++) {
		SpriteInfo &spi = _spriteTable[i];
		if (spi.group != spriteGroupId)
			continue;
		if (value)
			spi.flags |= kSFAutoAnimate;
		else
			spi.flags &= ~kSFAutoAnimate;
	}
}

void Sprite::setGroupMembersShadow(int spriteGroupId, int value) {
	checkedGroup(spriteGroupId);
	for (int i = 1; i < _numSprites; i++) {
		SpriteInfo &spi = _spriteTable[i];
		if (spi.group != spriteGroupId)
			continue;
		spi.shadow = value;
		if (spi.image)
			spi.flags |= kSFMarked;
	}
}

// The frame passes.

void Sprite::resetBackground() {
	// Works on the bounds noted when each sprite was last drawn, so it has to run before
	// drawSprite overwrites them. Sprites without kSFRestoreAlone share one rectangle around all
	// of them, which also restores the space between.
	Common::Rect merged;
	bool anyMerged = false;
	for (int i = 0; i < _activeCount; i++) {
		SpriteInfo &spi = *_activeList[i];
		// A sprite with erasing off is skipped: what it has drawn stays on the screen.
		if (!(spi.flags & kSFRestorePending) || (spi.flags & kSFEraseOff))
			continue;
		spi.flags &= ~kSFRestorePending;
		if (!spi.bounds.isValidRect())
			continue;
		if (spi.flags & kSFRestoreAlone) {
			_vm->restoreBackgroundRect(spi.bounds, kRestoredUsageBit);
		} else if (!anyMerged) {
			merged = spi.bounds;
			anyMerged = true;
		} else {
			merged.extend(spi.bounds);
		}
		// Restoring has wiped the picture, so a sprite that still has an image must be drawn
		// again.
		if (!(spi.flags & kSFRedrawPending) && spi.image)
			spi.flags |= kSFRedrawPending;
	}
	if (anyMerged) {
		assert(merged.isValidRect());
		_vm->restoreBackgroundRect(merged, kRestoredUsageBit);
	}
}

// The ascending order puts higher priorities on top when drawn, and lets findSprite start at the
// end with the topmost sprite. A sprite of priority 5 in a group of 100 sorts as 105.
void Sprite::buildActiveList() {
	_activeCount = 0;
	for (int i = 1; i < _numSprites; i++) {
		SpriteInfo &spi = _spriteTable[i];
		if (!(spi.flags & kSFActive))
			continue;
		// These sprites do not wait for a dirty screen: they are drawn in this frame and their
		// background is restored at the next resetBackground.
		if (!(spi.flags & kSFUpdateWhereDirty)) {
			spi.flags |= kSFRedrawPending;
			if (!(spi.flags & kSFEraseOff))
				spi.flags |= kSFRestorePending;
		}
		spi.combinedPriority = spi.group ? wrapAdd(spi.priority, _groupTable[spi.group].priority) : spi.priority;
		// findSprite returns this number, as the list holds nothing but pointers.
		spi.id = i;
		_activeList[_activeCount++] = &spi;
	}
	if (_activeCount > 1)
		std::sort(_activeList, _activeList + _activeCount, activeBefore);
}

// Finds the sprites that are drawn where the screen has changed: one touched strip whose dirty
// rows meet the sprite's rows is enough. It needs the list from buildActiveList and the bounds of
// the last draw.
void Sprite::setRedrawFlags(bool onlyNonNegative) {
	const VirtScreen &vs = _vm->_virtScreens[kMainVirtScreen];
	const int numStrips = MIN<int>(_vm->_gdi->_numStrips, kNumDirtyStrips);
	for (int i = 0; i < _activeCount; i++) {
		SpriteInfo &spi = *_activeList[i];
		if ((spi.flags & kSFRedrawPending) || !(spi.flags & kSFUpdateWhereDirty))
			continue;
		if (onlyNonNegative && spi.priority < 0)
			continue;
		// The strips the bounds touch, as a half-open range that stays
		// inside the screen's strips.
		const int first = CLIP<int>(spi.bounds.left / kStripWidth, 0, numStrips);
		// Rounds up so that a partly covered strip counts. If strips are 8 wide, left 10 and right
		// 17 give strips 1 and 2, while right 16 gives strip 1 alone.
		const int last = CLIP<int>((spi.bounds.right + kStripWidth - 1) / kStripWidth, 0, numStrips);
		for (int strip = first; strip < last; strip++) {
			// A strip whose dirty top is not above the screen's height has nothing dirty.
			if (vs.dirtyTop[strip] < vs.h && vs.dirtyTop[strip] <= spi.bounds.bottom && vs.dirtyBottom[strip] >= spi.bounds.top) {
				spi.flags |= kSFRedrawPending;
				break;
			}
		}
	}
}

// Scales the sprite's position by the group's factors, adds the group's position, which is not
// scaled itself, and takes off the image's hot spot. Example: x 10 with factors 3/2, group x 100
// and spot 4 gives 15, then 115, then 111.
void Sprite::spriteOrigin(const SpriteInfo &spi, bool useGroup, int32 &px, int32 &py) {
	int32 spotX = 0, spotY = 0;
	if (spi.image)
		_vm->_wiz->getImageSpot(spi.image, spi.imageState, spotX, spotY);
	int32 x = spi.x, y = spi.y;
	if (useGroup && spi.group) {
		const SpriteGroup &g = _groupTable[spi.group];
		if (g.isScaled) {
			x = divideOrZero(wrapMul(g.xMul, x), g.xDiv);
			y = divideOrZero(wrapMul(g.yMul, y), g.yDiv);
		}
		x = wrapAdd(x, g.x);
		y = wrapAdd(y, g.y);
	}
	px = wrapSub(x, spotX);
	py = wrapSub(y, spotY);
}

void Sprite::imageBounds(const SpriteInfo &spi, int32 px, int32 py, Common::Rect &bound) {
	if (!spi.image) {
		setEmptyBounds(bound);
		return;
	}
	// A turned or zoomed image no longer fills its plain rectangle, so the bounds are the box
	// around its four transformed corners.
	if (spi.flags & (kSFZoomed | kSFRotated)) {
		Common::Point corners[4];
		_vm->_wiz->transformImageCorners(spi.image, spi.imageState, px, py, spi.angle, spi.zoom, corners);
		Wiz::calcPolygonBounds(corners, 4, bound);
		return;
	}
	int32 w = 0, h = 0;
	_vm->_wiz->getImageSize(spi.image, spi.imageState, w, h);
	bound.top = (int16)py;
	bound.left = (int16)px;
	bound.bottom = (int16)wrapAdd(py, h);
	bound.right = (int16)wrapAdd(px, w);
}

// Works from the sprite's present values, so the result can differ from spi.bounds, which holds
// what was last drawn and may be clipped.
void Sprite::getSpriteBounds(int spriteId, bool useGroup, Common::Rect &bound) {
	const SpriteInfo &spi = checkedSprite(spriteId);
	int32 px, py;
	spriteOrigin(spi, useGroup, px, py);
	imageBounds(spi, px, py, bound);
}

// Notes the image, state, angle, zoom, position and flags it draws with. Hit tests and the next
// restore rely on these notes, so they match the screen even if a script changes the sprite
// afterwards.
void Sprite::drawSprite(SpriteInfo &spi) {
	spi.flags &= ~kSFRedrawPending;
	int32 px, py;
	spriteOrigin(spi, true, px, py);
	spi.drawnState = spi.imageState;
	spi.drawnImage = spi.image;
	spi.drawnAngle = spi.angle;
	spi.drawnZoom = spi.zoom;
	spi.drawX = (int16)px;
	spi.drawY = (int16)py;
	imageBounds(spi, px, py, spi.bounds);

	int32 drawFlags = kWIFForeground;
	if (spi.flags & kSFFlipX)
		drawFlags |= kWIFFlipX;
	if (spi.flags & kSFFlipY)
		drawFlags |= kWIFFlipY;
	// Drawing to the background replaces the foreground flag instead of adding to it.
	if (spi.flags & kSFDrawToBackground)
		drawFlags = (drawFlags & ~kWIFForeground) | kWIFRestore;
	// A bit of the games' own that the drawing does not read.
	if (spi.shadow)
		drawFlags |= 0x200;
	if (spi.flags & kSFRemapPalette)
		drawFlags |= kWIFRemap;
	drawFlags |= spi.extraDrawFlags;
	spi.drawnDrawFlags = drawFlags;

	WizParameters &wp = _drawParams;
	// _drawParams is reused for all sprites. Setting this word afresh keeps values an earlier
	// sprite left there, such as its scale or palette, from applying to this one.
	wp.processFlags = kWPFPosition | kWPFNewState | kWPFNewFlags;
	const SpriteGroup *g = spi.group ? &_groupTable[spi.group] : 0;
	if (g && (g->flags & 1)) {
		// Bounds that are not a valid rectangle hide the members completely, like bounds that miss
		// the sprite.
		if (!g->bounds.isValidRect() || !g->bounds.intersects(spi.bounds)) {
			setEmptyBounds(spi.bounds);
			return;
		}
		// The clipped rectangle also becomes what the next restore covers: a sprite from 10 to 60
		// in bounds from 30 to 200 keeps 30 to 60.
		spi.bounds.left = MAX(spi.bounds.left, g->bounds.left);
		spi.bounds.top = MAX(spi.bounds.top, g->bounds.top);
		spi.bounds.right = MIN(spi.bounds.right, g->bounds.right);
		spi.bounds.bottom = MIN(spi.bounds.bottom, g->bounds.bottom);
		wp.box = spi.bounds;
		wp.processFlags |= kWPFClipBox;
	}
	// An active sprite without an image is listed but has nothing to show.
	if (!spi.image)
		return;

	wp.img.resNum = spi.image;
	wp.img.state = spi.drawnState;
	wp.img.x1 = px;
	wp.img.y1 = py;
	wp.img.flags = drawFlags;
	wp.img.shadow = spi.shadow;
	wp.img.palette = spi.palette;
	wp.img.field_390 = spi.drawExtra;
	wp.img.zorder = spi.drawExtra ? spi.priority : 0;
	if (spi.shadow)
		wp.processFlags |= kWPFShadow;
	if (spi.flags & kSFZoomed) {
		wp.scale = spi.zoom;
		wp.processFlags |= kWPFScale;
	}
	if (spi.flags & kSFRotated) {
		wp.angle = spi.angle;
		wp.processFlags |= kWPFRotate;
	}
	if (spi.palette)
		wp.processFlags |= kWPFPalette;
	// The group's members are then drawn into that image.
	if (g && g->dstResNum) {
		wp.dstResNum = g->dstResNum;
		wp.processFlags |= kWPFDstResNum;
	}
	if (spi.sourceImage) {
		wp.sourceImage = spi.sourceImage;
		wp.processFlags |= kWPFSourceImage;
	}
	if (spi.drawExtra)
		wp.processFlags |= kWPFField390;
	_vm->_wiz->displayWizComplexImage(&wp);
}

// Drawing everything takes two calls, first for the negative priorities and then for the rest.
// Because the list is sorted, the first call can stop at the first priority that is not negative.
void Sprite::renderSprites(bool negativeOnly) {
	for (int i = 0; i < _activeCount; i++) {
		SpriteInfo &spi = *_activeList[i];
		if (!(spi.flags & kSFRedrawPending))
			continue;
		if (negativeOnly) {
			if (spi.combinedPriority >= 0)
				break;
		} else if (spi.combinedPriority < 0) {
			continue;
		}
		drawSprite(spi);
	}
}

// Steps and animation are independent: a sprite moves by its step even if it is not animated.
// Sprites outside the active list do neither.
void Sprite::updateAnimations() {
	for (int i = 0; i < _activeCount; i++) {
		SpriteInfo &spi = *_activeList[i];
		if (spi.stepX || spi.stepY) {
			const int32 oldX = spi.x, oldY = spi.y;
			spi.x = wrapAdd(spi.x, spi.stepX);
			spi.y = wrapAdd(spi.y, spi.stepY);
			if (spi.x != oldX || spi.y != oldY)
				spi.flags |= kSFMarked;
		}
		if (!(spi.flags & kSFAutoAnimate))
			continue;
		if (spi.animSpeed) {
			// With a speed of 3 the state changes on each third call; with a speed of 0 this block
			// is skipped and it changes on each call.
			spi.animCountdown = wrapSub(spi.animCountdown, 1);
			if (spi.animCountdown)
				continue;
			spi.animCountdown = spi.animSpeed;
		}
		const int32 oldState = spi.imageState;
		spi.imageState = wrapAdd(spi.imageState, 1);
		if (spi.imageState < spi.imageStateCount) {
			spi.flags |= kSFMarked;
		} else {
			spi.imageState = 0;
			// An image with one state goes from 0 to 0, which is no change to mark.
			if (oldState != 0)
				spi.flags |= kSFMarked;
		}
	}
}

// Hit testing.

bool Sprite::hitTest(const SpriteInfo &spi, int x, int y, int type) {
	// Any type but 0 accepts the whole rectangle; type 0 asks for a pixel that is not transparent.
	if (type)
		return spi.bounds.isValidRect() && containsInclusive(spi.bounds, x, y);

	Wiz *wiz = _vm->_wiz;
	// The drawn position already has the hot spot taken off, so the difference is a point in the
	// image's own coordinates.
	int32 lx = wrapSub(x, spi.drawX);
	int32 ly = wrapSub(y, spi.drawY);
	int state = spi.drawnState;
	int testImage;
	if (!spi.maskImage) {
		if (!spi.bounds.isValidRect() || !containsInclusive(spi.bounds, x, y))
			return false;
		testImage = spi.drawnImage;
	} else {
		// With a mask the bounds are not tested, so a sprite can be hit outside its visible
		// picture.
		const int maskStates = wiz->getImageStateCount(spi.maskImage);
		// A mask with fewer states than the image repeats them: state 7 uses state 1 of a mask
		// with 3.
		state = maskStates ? state % maskStates : 0;
		int32 maskSpotX, maskSpotY, spotX, spotY;
		wiz->getImageSpot(spi.maskImage, state, maskSpotX, maskSpotY);
		wiz->getImageSpot(spi.drawnImage, state, spotX, spotY);
		// Lays the two hot spots over each other to get from image to mask coordinates: a mask
		// spot of 20 and an image spot of 5 add 15.
		lx = wrapAdd(lx, wrapSub(maskSpotX, spotX));
		ly = wrapAdd(ly, wrapSub(maskSpotY, spotY));
		testImage = spi.maskImage;
	}
	if (spi.flags & (kSFZoomed | kSFRotated)) {
		if ((spi.flags & kSFZoomed) && spi.drawnZoom) {
			// Undoes the zoom, in which 256 is the original size: at 512, a distance of 100
			// becomes 50.
			lx = divideOrZero(wrapMul(lx, 256), spi.drawnZoom);
			ly = divideOrZero(wrapMul(ly, 256), spi.drawnZoom);
		}
		if ((spi.flags & kSFRotated) && spi.drawnAngle) {
			Common::Point p((int16)lx, (int16)ly);
			// Turns the point by the rest of the circle, so a sprite drawn at 90 uses 270. The
			// outer remainder makes 0 of 360 and also brings negative angles into range.
			Wiz::rotatePolygonPoints(&p, 1, (360 - spi.drawnAngle % 360) % 360);
			lx = p.x;
			ly = p.y;
		}
		int32 w = 0, h = 0;
		wiz->getImageSize(testImage, state, w, h);
		// Up to here the point was relative to the middle of the transformed image; half the size
		// leads back to its top left corner.
		lx = wrapAdd(lx, w / 2);
		ly = wrapAdd(ly, h / 2);
	}
	return wiz->isWizPixelNonTransparent(testImage, state, lx, ly, spi.drawnDrawFlags) != 0;
}

// Goes from the topmost sprite down and returns the id of the first hit, or 0. A group of 0 and a
// num of 0 place no restriction.
int Sprite::findSprite(int x, int y, int spriteGroup, int type, int num, const int *classes) {
	debug(2, "findSprite: x %d, y %d, spriteGroup %d, type %d, num %d", x, y, spriteGroup, type, num);
	for (int i = _activeCount - 1; i >= 0; i--) {
		const SpriteInfo &spi = *_activeList[i];
		if (!spi.drawnImage)
			continue;
		if (spriteGroup && spi.group != spriteGroup)
			continue;
		if (num > 0 && !passesClassTests(spi, num, classes, false))
			continue;
		if (hitTest(spi, x, y, type))
			return spi.id;
	}
	return 0;
}

// Saved games.

namespace {

void syncRect(Serializer *s, Common::Rect &r) {
	s->sync(r.left, sleInt32, kFirstSpriteSaveVersion);
	s->sync(r.top, sleInt32, kFirstSpriteSaveVersion);
	s->sync(r.right, sleInt32, kFirstSpriteSaveVersion);
	s->sync(r.bottom, sleInt32, kFirstSpriteSaveVersion);
}

// The order of these calls is the layout of the saved game, for reading and writing alike. A field
// added or moved without a version of its own would shift all that follows it in existing saves.
void syncSprite(Serializer *s, SpriteInfo &spi) {
	const byte v = kFirstSpriteSaveVersion;
	s->sync(spi.id, sleInt32, v);
	s->sync(spi.combinedPriority, sleInt32, v);
	s->sync(spi.flags, sleInt32, v);
	s->sync(spi.image, sleInt32, v);
	s->sync(spi.imageState, sleInt32, v);
	s->sync(spi.group, sleInt32, v);
	s->sync(spi.palette, sleInt32, v);
	s->sync(spi.priority, sleInt32, v);
	syncRect(s, spi.bounds);
	s->sync(spi.stepX, sleInt32, v);
	s->sync(spi.stepY, sleInt32, v);
	s->sync(spi.drawX, sleInt32, v);
	s->sync(spi.drawY, sleInt32, v);
	s->sync(spi.x, sleInt32, v);
	s->sync(spi.y, sleInt32, v);
	s->sync(spi.userValue, sleInt32, v);
	s->sync(spi.drawnState, sleInt32, v);
	s->sync(spi.drawnImage, sleInt32, v);
	s->sync(spi.reserved18, sleInt32, v);
	s->sync(spi.shadow, sleInt32, v);
	s->sync(spi.imageStateCount, sleInt32, v);
	s->sync(spi.angle, sleInt32, v);
	s->sync(spi.zoom, sleInt32, v);
	s->sync(spi.animCountdown, sleInt32, v);
	s->sync(spi.drawnAngle, sleInt32, v);
	s->sync(spi.drawnZoom, sleInt32, v);
	s->sync(spi.drawnDrawFlags, sleInt32, v);
	s->sync(spi.reserved27, sleInt32, v);
	s->sync(spi.animSpeed, sleInt32, v);
	s->sync(spi.sourceImage, sleInt32, v);
	s->sync(spi.maskImage, sleInt32, v);
	s->sync(spi.drawExtra, sleInt32, v);
	s->sync(spi.classFlags, sleInt32, v);
	s->sync(spi.extraDrawFlags, sleInt32, v);
	s->sync(spi.generalValue, sleInt32, v);
}

void syncGroup(Serializer *s, SpriteGroup &g) {
	const byte v = kFirstSpriteSaveVersion;
	syncRect(s, g.bounds);
	s->sync(g.priority, sleInt32, v);
	s->sync(g.flags, sleInt32, v);
	s->sync(g.x, sleInt32, v);
	s->sync(g.y, sleInt32, v);
	s->sync(g.dstResNum, sleInt32, v);
	s->sync(g.isScaled, sleInt32, v);
	s->sync(g.xMul, sleInt32, v);
	s->sync(g.xDiv, sleInt32, v);
	s->sync(g.yMul, sleInt32, v);
	s->sync(g.yDiv, sleInt32, v);
}

} // namespace

// Saved numbers serve as table indexes later without another check, so each sprite is tested as
// soon as it is loaded.
bool Sprite::loadedSpriteFits(const SpriteInfo &spi) const {
	// Only the numbers the drawing and hit tests look up must name images: the
	// mask and the shadow only for a sprite that has an image, and the source
	// image never (the game runs with any value there, so its saves must load).
	const int32 numImages = _vm->_res->num[rtImage];
	const int32 images[] = {spi.image, spi.drawnImage, spi.maskImage, spi.shadow};
	// Without an image just the first two entries count, so the order of the array matters.
	const int checked = spi.image ? (int)ARRAYSIZE(images) : 2;
	for (int i = 0; i < checked; i++) {
		if (images[i] < 0 || images[i] >= numImages)
			return false;
	}
	if (spi.group < 0 || spi.group > _numGroups)
		return false;
	// The states are looked up in the image's table of states.
	if (spi.imageStateCount < 0 || (!spi.image && spi.imageStateCount))
		return false;
	// State 0 passes even with a count of 0, as in a sprite without an image. Of 4 states, 3
	// passes and 4 does not.
	if (spi.imageState < 0 || (spi.imageState > 0 && spi.imageState >= spi.imageStateCount))
		return false;
	// The drawn state belongs to the drawn image, whose number of states is not kept, so there is
	// no upper limit to compare with.
	return spi.drawnState >= 0;
}

// Lets the loading ignore an odd destination in a group that would draw nothing. It reads the
// sprite table, so the sprites have to be loaded before the groups.
bool Sprite::groupDrawsSprites(int group) const {
	for (int i = 1; i < _numSprites; i++) {
		if (_spriteTable[i].group == group && _spriteTable[i].image)
			return true;
	}
	return false;
}

void Sprite::saveOrLoadSpriteData(Serializer *s) {
	if (!s->inVersions(kFirstSpriteSaveVersion, CURRENT_VER))
		return;
	// Entry 0 is part of the layout too, hence the + 1.
	int sprites = _numSprites + 1, groups = _numGroups + 1;
	if (s->version() < kFullTablesSaveVersion) {
		// The old layout starts with a table the engine no longer keeps
		// (zeros when written), and lacks the last sprite and group.
		SpriteInfo discarded = SpriteInfo();
		for (int i = 0; i < _numSprites && !s->failed(); i++)
			syncSprite(s, discarded);
		sprites = _numSprites;
		groups = _numGroups;
		// The old layout says nothing about these two entries; without the reset they would keep
		// what the game held before loading.
		if (s->isLoading()) {
			_spriteTable[_numSprites] = SpriteInfo();
			_groupTable[_numGroups] = SpriteGroup();
		}
	}
	for (int i = 0; i < sprites && !s->failed(); i++) {
		syncSprite(s, _spriteTable[i]);
		if (s->isLoading() && !loadedSpriteFits(_spriteTable[i]))
			s->fail("a sprite with an image, state or group the game does not have");
	}
	const int32 numImages = _vm->_res->num[rtImage];
	for (int i = 0; i < groups && !s->failed(); i++) {
		syncGroup(s, _groupTable[i]);
		if (s->isLoading() && groupDrawsSprites(i) &&
		    (_groupTable[i].dstResNum < 0 || _groupTable[i].dstResNum >= numImages))
			s->fail("a sprite group drawing into an image the game does not have");
	}
	// The list still has the order and the members from before loading; at 0 the passes find
	// nothing until buildActiveList fills it again.
	if (s->isLoading())
		_activeCount = 0;
}

} // End of namespace Klerm
