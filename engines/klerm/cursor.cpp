// The mouse cursor: the built-in shapes of the classic games drawn in the
// colour of their number, rectangles grabbed from the screen, and the hand-
// over to the cursor manager.

#include "common/array.h"
#include "common/codes.h"
#include "common/debug.h"
#include "graphics/cursorman.h"
#include "engines/klerm/bomp.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// The colour each built-in cursor number draws its shape in.
const byte kBuiltinCursorColors[4] = {15, 15, 7, 8};
const byte kBuiltinCursorColorsOldest[4] = {1, 1, 12, 11};

const int kBuiltinCursorSize = 16;
// The character cursor's scratch surface: a glyph fits 16 x 17 pixels.
const int kGlyphCursorWidth = 16;
const int kGlyphCursorHeight = 17;
const byte kGlyphCursorBackground = 123;

const byte kCursorTransparent = 255;
const byte kCursorTransparentHE80 = 5;
// The NES cursor takes its transparent colour from this pixel of its image.
const int kNESKeyPixel = 63;

} // End of anonymous namespace

void KlermEngine::updateCursor() {
	byte key = kCursorTransparent;
	if (_game.platform == Common::kPlatformNES)
		key = _cursorImage[kNESKeyPixel];
	else if (_game.heversion >= 80)
		key = kCursorTransparentHE80;
	const int scale = _game.heversion == 70 ? 2 : 1;
	Graphics::CursorManager::instance().replaceCursor(_cursorImage, _cursor.width, _cursor.height, _cursor.hotspotX,
	                                                  _cursor.hotspotY, key, scale);
}

void KlermEngine::setCursorHotspot(int x, int y) {
	_cursor.hotspotX = x;
	_cursor.hotspotY = y;
}

void KlermEngine::grabCursor(const byte *ptr, int width, int height, int pitch) {
	if (width < 0 || height < 0 || width * height > kCursorImageSize)
		error("grabCursor: grabbed cursor too big");
	_cursor.animate = 0;
	_cursor.width = width;
	_cursor.height = height;
	byte *dst = _cursorImage;
	for (int y = 0; y < height; y++, dst += width, ptr += pitch)
		memcpy(dst, ptr, width);
	updateCursor();
}

void KlermEngine::grabCursor(int x, int y, int w, int h) {
	VirtScreen *vs = findVirtScreen(y);
	if (!vs) {
		debug(0, "grabCursor: invalid Y %d", y);
		return;
	}
	// The rectangle must lie in the screen's buffer; the scroll offset is
	// not added, as the games expect.
	const int row = y - vs->topline;
	if (x < 0 || w < 0 || h < 0 || x + w > vs->pitch ||
	    (uint32)((row + (h ? h - 1 : 0)) * vs->pitch + x + w) > vs->bufferSize) {
		warning("grabCursor: %d x %d at (%d, %d) is outside the screen", w, h, x, y);
		return;
	}
	grabCursor(vs->pixels + row * vs->pitch + x, w, h, vs->pitch);
}

void KlermEngine::setCursorTransparency(int color) {
	const int size = _cursor.width * _cursor.height;
	for (int i = 0; i < size; i++) {
		if (_cursorImage[i] == color)
			_cursorImage[i] = kCursorTransparent;
	}
	updateCursor();
}

void KlermEngine::useBompCursor(const byte *im, uint32 size, int w, int h) {
	const int width = w * 8, height = h * 8;
	if (w < 0 || h < 0 || width * height > kCursorImageSize)
		error("useBompCursor: cursor too big (%d)", width * height);
	_cursor.animate = 0;
	// The block's header and the image's own before the lines.
	const uint32 skip = _game.version == 8 ? 16 : 18;
	if (size < skip || !width || !height) {
		warning("useBompCursor: an image block of %u bytes holds no lines", size);
		return;
	}
	_cursor.width = width;
	_cursor.height = height;
	if (!decodeBompImage(_cursorImage, im + skip, size - skip, width, height))
		warning("useBompCursor: the image ends before its last line");
	updateCursor();
}

void KlermEngine::useImageCursor(const byte *im, uint32 size, int w, int h) {
	VirtScreen *vs = &_virtscr[kMainVirtScreen];
	const int width = w * 8, height = h * 8;
	if (w <= 0 || h <= 0 || width > vs->w || height > vs->h || !vs->pixels) {
		warning("useImageCursor: an image of %d x %d strips does not fit the screen", w, h);
		return;
	}
	Common::Array<byte> saved;
	for (int y = 0; y < height; y++) {
		const byte *row = vs->getPixels(0, y);
		for (int x = 0; x < width; x++)
			saved.push_back(row[x]);
	}
	// What the image leaves out is transparent.
	fill(vs->getPixels(0, 0), vs->pitch, kCursorTransparent, width, height);
	// Straight into the picture, without masks and without the background.
	const bool twoBuffers = vs->hasTwoBuffers;
	vs->hasTwoBuffers = false;
	_gdi->_masksDisabled = true;
	_gdi->drawBitmap(im, size, vs, _screenStartStrip, 0, width, height, 0, w, 0);
	vs->hasTwoBuffers = twoBuffers;
	_gdi->_masksDisabled = false;
	grabCursor(vs->getPixels(0, 0), width, height, vs->pitch);
	for (int y = 0; y < height; y++)
		memcpy(vs->getPixels(0, y), &saved[y * width], width);
}

void KlermEngine::animateCursor() {
}

void KlermEngine::showCursorByState() {
	Graphics::CursorManager::instance().showMouse(_cursorState > 0);
}

void KlermEngine_v5::animateCursor() {
	if (!_cursor.animate)
		return;
	// Only the colour follows the step: the shape stays the chosen one.
	if (!(_cursor.animationStep & 1))
		setBuiltinCursor((_cursor.animationStep >> 1) & 3);
	_cursor.animationStep++;
}

void KlermEngine_v5::setBuiltinCursor(int n) {
	const byte color = (_game.version <= 1 ? kBuiltinCursorColorsOldest : kBuiltinCursorColors)[n & 3];
	memset(_cursorImage, kCursorTransparent, sizeof(_cursorImage));
	const int shape = _builtinCursorNumber & 3;
	_cursor.hotspotX = _builtinCursorHotspots[shape][0];
	_cursor.hotspotY = _builtinCursorHotspots[shape][1];
	_cursor.width = _cursor.height = kBuiltinCursorSize;
	for (int row = 0; row < kBuiltinCursorSize; row++) {
		const uint16 bits = _builtinCursorShapes[shape][row];
		for (int column = 0; column < kBuiltinCursorSize; column++) {
			if (bits & (0x8000 >> column))
				_cursorImage[row * kBuiltinCursorSize + column] = color;
		}
	}
	updateCursor();
}

void KlermEngine_v5::setBuiltinCursorImage(int n, int character) {
	if (_game.id != GID_LOOM)
		error("o5_cursorCommand: sub-opcode 10 (cursor %d, character %d) draws cursors from font characters, which "
		      "only loom does",
		      n, character);
	if (n < 0 || n >= 4)
		error("Assertion failed index >= 0 && index < 4");
	_charset->setCurID(_game.version == 3 ? 0 : 1);
	byte scratch[kGlyphCursorWidth * kGlyphCursorHeight];
	memset(scratch, kGlyphCursorBackground, sizeof(scratch));
	const int w = _charset->getCharWidth((uint16)character);
	const int h = _charset->getFontHeight();
	if (w > kGlyphCursorWidth || h > kGlyphCursorHeight)
		error("Assertion failed s.w <= 16 && s.h <= 17");
	_charset->drawChar(character, scratch, kGlyphCursorWidth, kGlyphCursorWidth, kGlyphCursorHeight);
	memset(_builtinCursorShapes[n], 0, sizeof(_builtinCursorShapes[n]));
	for (int row = 0; row < kGlyphCursorHeight; row++) {
		for (int column = 0; column < kGlyphCursorWidth; column++) {
			if (scratch[row * kGlyphCursorWidth + column] != kGlyphCursorBackground)
				_builtinCursorShapes[n][row] |= (uint16)(0x8000 >> column);
		}
	}
}

void KlermEngine_v5::setBuiltinCursorHotspot(int n, int x, int y) {
	if (_game.id != GID_LOOM)
		error("o5_cursorCommand: sub-opcode 11 (cursor %d, hotspot %d, %d) is for loom's character cursors", n, x, y);
	if (n < 0 || n >= 4)
		error("Assertion failed index >= 0 && index < 4");
	_builtinCursorHotspots[n][0] = (byte)x;
	_builtinCursorHotspots[n][1] = (byte)y;
}

} // End of namespace Klerm
