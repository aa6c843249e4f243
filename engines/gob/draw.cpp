/*
 * Carries pictures from the back surface to the visible front one. Drawing code reports touched
 * areas to invalidateRect, which merges them into bands of rows, and blitInvalidatedRects later
 * copies the bands and empties the list. A pending palette change takes another way through that
 * function: black screen, whole copy, new palette. runCursor uses the same flush when it moves the
 * cursor while changes are waiting. The surfaces are shared by counted references, so the slots
 * and holders here change through setSurface.
 */
#include "engines/gob/draw.h"

#include "common/util.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "graphics/cursorman.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	// The low bits of an x within its 16-pixel column: clearing them gives the left edge, setting
	// them the right edge, so 37 to 50 becomes 32 to 63.
	kColumnMask = 15,
	kCursorBackend = 4,
	kVideoModeEgaA = 5,
	kVideoModeEgaB = 7,
	kMaxCursorPixels = 320 * 16,
	kCursorPassBit = 1,
	kCursorWaitRows = 49,
	kCursorWaitMillis = 5,
	// Many times the largest scrolling background of the games; the
	// scripts give a sprite's size as they like, and 50 slots of 30000 x
	// 30000 pixels took gigabytes.
	kMaxSpritePixels = 2048 * 2048
};

} // End of anonymous namespace

const int16 Draw::_egaLevelsA[4] = { 0, 17, 34, 51 };
const int16 Draw::_egaLevelsB[4] = { 0, 68, 136, 204 };

Draw::Draw(GobEngine *vm)
	: _drawFlags(0), _curFont(0), _rectLeft(0), _rectTop(0), _rectRight(0), _rectBottom(0), _destX(0), _destY(0),
	  _bgColor(0), _fgColor(0), _transparent(0), _srcSprite(0), _destSprite(0), _letter(0), _text(0),
	  _backOffsetX(0), _backOffsetY(0), _backSurface(0), _frontSurface(0), _invalidCount(0),
	  _nothingInvalid(false), _paletteRegsLoaded(false), _paletteBlacked(false), _paletteDirty(false),
	  _cursorState(0), _cursorIndex(0), _cursorAnimTime(0), _cursorX(0), _cursorY(0), _cursorWidth(0),
	  _cursorHeight(0), _hotspotXVar(-1), _hotspotYVar(-1), _cursorSheet(0), _cursorSheetStore(0),
	  _backendCursor(0), _cursorFrame(0), _scaleMode(kScaleNone), _viewScrollX(0), _viewScrollY(0), _vm(vm) {
	memset(_spriteFonts, 0, sizeof(_spriteFonts));
	memset(_fonts, 0, sizeof(_fonts));
	// The slots must be null before their first setSurface, which drops a reference on whatever
	// the holder contains.
	memset(_sprites, 0, sizeof(_sprites));
	memset(_invalidLefts, 0, sizeof(_invalidLefts));
	memset(_invalidTops, 0, sizeof(_invalidTops));
	memset(_invalidRights, 0, sizeof(_invalidRights));
	memset(_invalidBottoms, 0, sizeof(_invalidBottoms));
	memset(_palette256, 0, sizeof(_palette256));
	memset(_palette16, 0, sizeof(_palette16));
	memset(_paletteRegs, 0, sizeof(_paletteRegs));
	memset(_paletteExtra, 0, sizeof(_paletteExtra));
	// Zero is a real first frame; a cursor without frames is marked by -1.
	memset(_cursorFirstFrame, 0, sizeof(_cursorFirstFrame));
	memset(_cursorLastFrame, 0, sizeof(_cursorLastFrame));
	memset(_cursorFrameDelay, 0, sizeof(_cursorFrameDelay));
	_valueText[0] = 0;
}

// One surface may sit both in a holder and in a slot, each with its own reference, so each place
// gives up its own.
Draw::~Draw() {
	setSurface(_backendCursor, 0);
	setSurface(_cursorSheetStore, 0);
	setSurface(_cursorSheet, 0);
	setSurface(_frontSurface, 0);
	setSurface(_backSurface, 0);
	for (int i = kSpriteCount - 1; i >= 0; i--)
		freeSprite(i);
}

// The new reference is taken before the old one is dropped: if holder already has this surface
// with a count of one, the other order would bring the count to zero in between. A null surface
// empties the holder.
void Draw::setSurface(SurfaceDesc *&holder, SurfaceDesc *surface) {
	if (surface)
		surface->incRef();
	SurfaceDesc *old = holder;
	holder = surface;
	SurfaceDesc::decRef(old);
}

void Draw::setSprite(int16 index, SurfaceDesc *surface) {
	// Taken unsigned, so a negative slot from a script fails the same test.
	if ((uint16)index >= kSpriteCount) {
		warning("Assertion failed index < SPRITES_COUNT (%s, %d)", __FILE__, __LINE__);
		return;
	}
	setSurface(_sprites[index], surface);
}

void Draw::freeSprite(int16 index) {
	setSprite(index, 0);
}

void Draw::freeAllSprites() {
	for (int i = 0; i < kSpriteCount; i++)
		freeSprite(i);
}

// A bad index gives null without a warning, so drawing operations can look up a script's slot
// number and skip the drawing when nothing is there.
SurfaceDesc *Draw::sprite(int16 index) const {
	if (index < 0 || index >= kSpriteCount)
		return 0;
	return _sprites[index];
}

void Draw::scaleCoords(uint8, int16 *, int16 *) const {
	// Only the scale mode that keeps coordinates exists; the callers ask all
	// the same wherever script coordinates meet the screen.
}

// Takes inclusive corners in either order. The list stays sorted by top; a rectangle that shares
// rows with an entry is merged into it, however far apart they are sideways. An entry for rows 10
// to 20 and a new one for 15 to 30 become 10 to 30.
void Draw::invalidateRect(int16 left, int16 top, int16 right, int16 bottom) {
	if (_drawFlags & kNoInvalidate)
		return;
	if (left > right)
		SWAP(left, right);
	if (top > bottom)
		SWAP(top, bottom);
	const int16 width = _vm->_video->_surfWidth;
	const int16 height = _vm->_video->_surfHeight;
	// Must come before the clamping: on a surface of 200 rows, a rectangle at rows 250 to 260
	// would leave the clamps as 250 to 199.
	if (left > width - 1 || right < 0 || top > height - 1 || bottom < 0)
		return;

	_nothingInvalid = false;
	// A full list becomes one rectangle over the whole surface, which already covers the new one.
	// As this is tested before any insertion, the shifting and appending below always have a free
	// place.
	if (_invalidCount >= kMaxInvalidRects) {
		_invalidLefts[0] = 0;
		_invalidTops[0] = 0;
		_invalidRights[0] = width - 1;
		_invalidBottoms[0] = height - 1;
		_invalidCount = 1;
		return;
	}

	// Whole 16-pixel columns: the copies stay aligned.
	right = MIN<int16>(right, width - 1);
	top = MAX<int16>(top, 0);
	bottom = MIN<int16>(bottom, height - 1);
	left = MAX<int16>(left, 0) & ~kColumnMask;
	right |= kColumnMask;

	for (int i = 0; i < _invalidCount; i++) {
		if (top < _invalidTops[i]) {
			if (bottom < _invalidTops[i]) {
				// The new rectangle lies between the earlier entries and this one. The tail moves
				// up from its end, so no entry is overwritten before it is copied.
				for (int j = _invalidCount; j > i; j--) {
					_invalidLefts[j] = _invalidLefts[j - 1];
					_invalidTops[j] = _invalidTops[j - 1];
					_invalidRights[j] = _invalidRights[j - 1];
					_invalidBottoms[j] = _invalidBottoms[j - 1];
				}
				_invalidLefts[i] = left;
				_invalidTops[i] = top;
				_invalidRights[i] = right;
				_invalidBottoms[i] = bottom;
				_invalidCount++;
				return;
			}
			_invalidTops[i] = top;
		} else if (top > _invalidBottoms[i]) {
			continue;
		}
		// Only the first entry sharing rows grows. It may come to overlap the next one, and the
		// shared pixels are then copied twice.
		_invalidBottoms[i] = MAX(_invalidBottoms[i], bottom);
		_invalidLefts[i] = MIN(_invalidLefts[i], left);
		_invalidRights[i] = MAX(_invalidRights[i], right);
		return;
	}
	_invalidLefts[_invalidCount] = left;
	_invalidTops[_invalidCount] = top;
	_invalidRights[_invalidCount] = right;
	_invalidBottoms[_invalidCount] = bottom;
	_invalidCount++;
}

void Draw::blitInvalidatedRects() {
	const int16 mode = _vm->_global->_videoMode;
	// In these modes, loaded palette registers hold back the copy; the list and the dirty flags
	// stay as they are for a later call.
	if (_paletteRegsLoaded && (mode == kVideoModeEgaA || mode == kVideoModeEgaB))
		return;
	if (_cursorIndex == kCursorBackend)
		blitCursor();
	if (_vm->_inter->_endOfScript)
		return;
	// The picture is already on the front surface, so a waiting palette is set without blackening
	// the screen first.
	if (_nothingInvalid) {
		if (_paletteDirty) {
			applyPalette();
			_paletteDirty = false;
		}
		return;
	}

	// Bit 1 takes over bit 0: state 1 becomes 3, and state 2 becomes 0.
	_cursorState = (_cursorState & ~2) | ((_cursorState & 1) << 1);
	if (_paletteDirty) {
		// The order keeps the new picture from showing in the old colours: black first, then the
		// copy, the new palette last. The whole copy stands in for the listed rectangles.
		blackPalette();
		copyBackFront(false);
		applyPalette();
		_paletteDirty = false;
		_nothingInvalid = true;
		_invalidCount = 0;
		return;
	}

	if (_backSurface && _frontSurface) {
		Video &video = *_vm->_video;
		video._rangeClamp = false;
		for (int i = 0; i < _invalidCount; i++)
			video.drawSprite(_backSurface, _frontSurface, _invalidLefts[i], _invalidTops[i], _invalidRights[i],
			                 _invalidBottoms[i], _invalidLefts[i], _invalidTops[i], 0);
		video._rangeClamp = true;
	}
	_invalidCount = 0;
	_paletteDirty = false;
	_nothingInvalid = true;
}

void Draw::copyBackFront(bool toBack) {
	if (!_backSurface || !_frontSurface || _backSurface == _frontSurface)
		return;
	// Slots 20 and 21 must still hold the two screen surfaces; once another surface sits in
	// either, nothing is copied.
	if (_sprites[kBackSurface] != _backSurface || _sprites[kFrontSurface] != _frontSurface)
		return;
	SurfaceDesc *from = toBack ? _frontSurface : _backSurface;
	SurfaceDesc *to = toBack ? _backSurface : _frontSurface;
	_vm->_video->drawSprite(from, to, 0, 0, from->_width - 1, from->_height - 1, 0, 0, 0);
}

void Draw::applyPalette() {
	_vm->validateVideoMode(_vm->_global->_videoMode);
	PaletteDesc *desc = _vm->_global->_pPaletteDesc;
	if (desc) {
		// The descriptor points at this object's arrays and holds no copy, so later changes to
		// them show through it and it must not be used after this object is gone.
		desc->colors = _palette256;
		desc->unused1 = _paletteRegs;
		desc->unused2 = _paletteExtra;
		_vm->_video->setFullPalette(desc);
	}
	_paletteBlacked = false;
}

// Clears the palette once; further calls do nothing until applyPalette resets the flag.
void Draw::blackPalette() {
	if (_paletteBlacked)
		return;
	_vm->_util->clearPalette();
	_paletteBlacked = true;
}

// Replaces the slot's surface with a cleared one. A refused size empties the slot, so later
// operations find null there and not an old surface of another size.
void Draw::createSpriteSurface(int16 index, int16 width, int16 height, int16 flags) {
	if (index < 0 || index >= kSpriteCount) {
		warning("Draw::createSpriteSurface(): sprite slot %d does not exist", index);
		return;
	}
	if (width <= 0 || height <= 0) {
		warning("Draw::createSpriteSurface(): a sprite of %dx%d is empty", width, height);
		freeSprite(index);
		return;
	}
	// Both sides are positive here, so the product is at most 32767 * 32767 = 1073676289 and
	// cannot wrap.
	if ((uint32)width * (uint32)height > kMaxSpritePixels) {
		warning("Draw::createSpriteSurface(): a sprite of %dx%d is too large", width, height);
		freeSprite(index);
		return;
	}
	SurfaceDesc *surface = _vm->_video->createSurface(_vm->_global->_videoMode, width, height, flags);
	setSprite(index, surface);
	_vm->_video->clearSurface(surface);
}

uint32 Draw::getSpriteRectSize(int16 index) const {
	const SurfaceDesc *surface = sprite(index);
	if (!surface)
		return 0;
	return (uint32)surface->_width * surface->_height;
}

void Draw::drawString(const char *str, int16 x, int16 y, int16 color1, int16 color2, int16 transp,
                      SurfaceDesc *dest, const Font *font) {
	if (!str || !dest || !font)
		return;
	for (; *str; str++) {
		// Taken unsigned, since codes from 128 up would be negative where char is signed.
		const byte c = (byte)*str;
		_vm->_video->drawLetter(c, x, y, font, transp, color1, color2, dest);
		x += font->charWidths ? font->charWidth(c) : font->glyphWidth;
	}
}

// The first matching area wins, and a left of -1 ends the list early. Areas with any flag above
// the low four bits are passed over; a low nibble of 3 or more gives cursor 3, and 0 to 2 give
// cursor 1.
int16 Draw::cursorForAreas() const {
	const Game::Collision *areas = _vm->_game->_areas;
	if (!areas)
		return 0;
	const uint16 x = (uint16)_vm->_global->_interMouseX;
	const uint16 y = (uint16)_vm->_global->_interMouseY;
	for (int i = 0; i < Game::kCollisionCount && areas[i].left != -1; i++) {
		const Game::Collision &area = areas[i];
		if (area.flags & 0xFFF0)
			continue;
		if ((uint16)area.left > x || (uint16)area.right < x || (uint16)area.top > y || (uint16)area.bottom < y)
			continue;
		return (area.flags & 0x0F) > 2 ? 3 : 1;
	}
	return 0;
}

const Font *Draw::font(int16 index) const {
	return index >= 0 && index < kFontCount ? _fonts[index] : 0;
}

// Chooses the cursor, advances its animation, hands over the frame and then flushes waiting
// changes. A cursor of -1 means the one the areas under the mouse ask for, with cursor 1 standing
// in if that has no frames.
void Draw::runCursor(int16 cursor, bool laterVersion) {
	const int16 mouseX = _vm->_global->_interMouseX;
	const int16 mouseY = _vm->_global->_interMouseY;
	if (laterVersion)
		_cursorState |= kCursorPassBit;
	else
		_cursorState = 2;

	if (cursor == -1) {
		cursor = cursorForAreas();
		if (_cursorFirstFrame[cursor] == -1)
			cursor = 1;
	}
	if (cursor < 0 || cursor >= kCursorCount) {
		warning("Draw::animateCursor(): cursor %d does not exist", cursor);
		if (laterVersion)
			_cursorState &= ~kCursorPassBit;
		return;
	}
	if (_cursorFirstFrame[cursor] == -1) {
		blitCursor();
		_cursorX = _cursorY = 0;
		if (laterVersion)
			_cursorState &= ~kCursorPassBit;
		return;
	}

	const uint32 now = _vm->_util->getTime();
	if (cursor != _cursorIndex) {
		_cursorIndex = cursor;
		if (_cursorFrameDelay[cursor] != 0) {
			_cursorFrame = _cursorFirstFrame[cursor];
			_cursorAnimTime = now;
		}
	} else if (_cursorFrameDelay[cursor] != 0 && _cursorAnimTime + _cursorFrameDelay[cursor] * 10 <= now) {
		// Delays count tens of getTime's units: a delay of 12 begun at 1000 ends at 1120. Stepping
		// past the last frame is caught by the wrap below.
		_cursorFrame++;
		_cursorAnimTime = now;
	} else if (_nothingInvalid && mouseX == _cursorX && mouseY == _cursorY) {
		_vm->_video->waitRetrace();
		return;
	}

	// A still cursor uses its own number as its frame in the sheet. An animated one uses the
	// running frame, which wraps: with frames 4 to 7, 8 goes back to 4.
	int16 frame = _cursorIndex;
	if (_cursorFrameDelay[_cursorIndex] != 0) {
		if (_cursorFrame > _cursorLastFrame[_cursorIndex] || _cursorFrame < _cursorFirstFrame[_cursorIndex])
			_cursorFrame = _cursorFirstFrame[_cursorIndex];
		frame = _cursorFrame;
	}

	int16 newX = mouseX, newY = mouseY, hotspotX = 0, hotspotY = 0;
	if (_hotspotXVar != -1) {
		// Each cursor has its own pair of script variables: with _hotspotXVar at 100, cursor 3
		// reads variable 103. Only the x base is tested for -1, so both bases must be set
		// together.
		hotspotX = (int16)_vm->_inter->variable(_cursorIndex + _hotspotXVar);
		hotspotY = (int16)_vm->_inter->variable(_cursorIndex + _hotspotYVar);
		newX -= hotspotX;
		newY -= hotspotY;
	}
	showCursorFrame(frame, hotspotX, hotspotY);

	if (_frontSurface != _backSurface) {
		if (!_nothingInvalid) {
			if (!laterVersion)
				_cursorState = 3;
			// An index of -1 keeps blitInvalidatedRects from calling blitCursor during this
			// update; the real index returns right after.
			const int16 index = _cursorIndex;
			_cursorIndex = -1;
			blitInvalidatedRects();
			_cursorIndex = index;
		} else {
			_cursorState = 3;
			_vm->_video->waitRetrace(true);
			// _cursorY still holds the previous position here, so the extra wait applies when the
			// cursor is at or leaves the top 50 rows.
			if (MIN(newY, _cursorY) <= kCursorWaitRows)
				_vm->_util->delay(kCursorWaitMillis);
			if (!laterVersion)
				_cursorState = 0;
		}
	}
	if (laterVersion)
		_cursorState &= ~kCursorPassBit;
	_cursorX = newX;
	_cursorY = newY;
}

// Frames lie side by side in the sheet: at a width of 16, frame 2 covers x 32 to 47. A frame too
// big for the pixel buffer leaves the manager's cursor unchanged.
void Draw::showCursorFrame(int16 frame, int16 hotspotX, int16 hotspotY) {
	if (_backendCursor && _cursorSheet && _cursorWidth > 0 && _cursorHeight > 0) {
		Video &video = *_vm->_video;
		video.clearSurface(_backendCursor);
		video.drawSprite(_cursorSheet, _backendCursor, frame * _cursorWidth, 0, (frame + 1) * _cursorWidth - 1,
		                 _cursorHeight - 1, 0, 0, 0);
		const uint width = MIN<int>(_cursorWidth, _backendCursor->_width);
		const uint height = MIN<int>(_cursorHeight, _backendCursor->_height);
		// The cursor manager takes rows as wide as the frame.
		byte pixels[kMaxCursorPixels];
		if (width * height <= sizeof(pixels)) {
			for (uint row = 0; row < height; row++)
				memcpy(pixels + row * width, _backendCursor->_vidMem + row * _backendCursor->_width, width);
			Graphics::CursorManager::instance().replaceCursor(pixels, width, height, hotspotX, hotspotY, 0, 1);
		}
	}
}

} // End of namespace Gob
