// The mouse cursor: the built-in shapes of the classic games drawn in the
// colour of their number, rectangles grabbed from the screen, and the hand-
// over to the cursor manager.

#include "common/array.h"
#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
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
	// The rectangle must lie in the screen's buffer (a row running past the
	// pitch reads on from the next one); the scroll offset is not added, as
	// the games expect.
	const int row = y - vs->topline;
	if (x < 0 || w < 0 || h < 0 ||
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
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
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
	// Versions 3 and 4 share this class but never animate their cursors;
	// the oldest games draw theirs through the animation step.
	if (_game.version == 3 || _game.version == 4 || !_cursor.animate)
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

namespace {

// The oldest games' cross-hairs, as offsets from their hotspots.
struct CursorOffset {
	int8 dx, dy;
};

// Adds (dx, dy) with every combination of signs; a zero offset once.
void addMirrored(Common::Array<CursorOffset> &out, int dx, int dy) {
	static const int kSigns[2] = {1, -1};
	for (int sx : kSigns)
		for (int sy : kSigns) {
			if ((sx < 0 && !dx) || (sy < 0 && !dy))
				continue;
			const CursorOffset o = {(int8)(sx * dx), (int8)(sy * dy)};
			out.push_back(o);
		}
}

Common::Array<CursorOffset> amigaCrossHair() {
	Common::Array<CursorOffset> out;
	for (int d = 3; d <= 7; d++) {
		addMirrored(out, d, 0);
		addMirrored(out, 0, d);
	}
	for (int j = 1; j <= 2; j++) {
		addMirrored(out, j + 3, j);
		addMirrored(out, j, j + 3);
	}
	return out;
}

Common::Array<CursorOffset> pcCrossHair() {
	Common::Array<CursorOffset> out;
	for (int d = 5; d <= 11; d++)
		addMirrored(out, d, 0);
	for (int d = 3; d <= 10; d++)
		addMirrored(out, 0, d);
	for (int k = 1; k <= 3; k++) {
		addMirrored(out, k + 5, k);
		addMirrored(out, k, k + 3);
	}
	addMirrored(out, 7, 1);
	addMirrored(out, 1, 5);
	return out;
}

struct CrossHair {
	int width, height, hotspotX, hotspotY;
};

const CrossHair kAmigaCrossHair = {15, 15, 7, 7};
const CrossHair kPCCrossHair = {23, 21, 11, 10};
const CrossHair kNESCursor = {8, 8, 0, 0};
const int kNESCursorTile = 250, kNESTileBytes = 16;

} // End of anonymous namespace

void KlermEngine_v2::setBuiltinCursor(int n) {
	const byte color = (_game.version <= 1 ? kBuiltinCursorColorsOldest : kBuiltinCursorColors)[n & 3];
	memset(_cursorImage, kCursorTransparent, sizeof(_cursorImage));
	const bool amiga = _game.platform == Common::kPlatformAmiga;
	const CrossHair &shape = _game.platform == Common::kPlatformNES ? kNESCursor : amiga ? kAmigaCrossHair : kPCCrossHair;
	_cursor.width = shape.width;
	_cursor.height = shape.height;
	_cursor.hotspotX = shape.hotspotX;
	_cursor.hotspotY = shape.hotspotY;
	if (_game.platform == Common::kPlatformNES) {
		// Sprite tile 250 of the costume set, in the sprite colours; the
		// fourth of the colour sets for cursor 3.
		const byte *tile = _nesTiles[0] + kNESCursorTile * kNESTileBytes;
		for (int i = 0; i < shape.height; i++) {
			for (int j = 0; j < shape.width; j++) {
				const int b0 = (tile[i] >> (7 - j)) & 1, b1 = (tile[i + 8] >> (7 - j)) & 1;
				_cursorImage[i * shape.width + j] = _nesPalette[1][b0 | (b1 << 1) | (n == 3 ? 4 : 0)];
			}
		}
	} else {
		const Common::Array<CursorOffset> offsets = amiga ? amigaCrossHair() : pcCrossHair();
		for (uint i = 0; i < offsets.size(); i++) {
			const int x = shape.hotspotX + offsets[i].dx, y = shape.hotspotY + offsets[i].dy;
			_cursorImage[y * shape.width + x] = color;
		}
	}
	updateCursor();
}

namespace {

// The default cursor of versions 6 to 8: 16 x 13, 255 transparent, 0 black,
// 15 white.
const byte kDefaultCursorRowClear[16] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x0f,
                                         0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
const byte kDefaultCursorRowEdge[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0f,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff};
const byte kDefaultCursorRowCentre[16] = {0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f,
                                          0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0x0f, 0xff};
const int kDefaultCursorWidth = 16, kDefaultCursorHeight = 13;

// The HE default arrow: rows 1 to 21 as two 16-bit words, bit 15 the
// leftmost column; the other rows are empty.
const uint16 kHEDefaultCursorRows[21][2] = {
	{0x3800, 0x0000}, {0x7e00, 0x0000}, {0x5f80, 0x0000}, {0x5fe0, 0x0000}, {0x2ff8, 0x0000}, {0x27fe, 0x0000},
	{0x17ff, 0x8000}, {0x13ff, 0xe000}, {0x09ff, 0xf000}, {0x09ff, 0xf800}, {0x04ff, 0xf800}, {0x047f, 0xf000},
	{0x027f, 0xe000}, {0x023f, 0xf000}, {0x011f, 0xf800}, {0x0111, 0xfc00}, {0x0080, 0xfc00}, {0x0084, 0x0c00},
	{0x004a, 0x0800}, {0x0031, 0x1000}, {0x0000, 0xe000}};
const int kHEDefaultCursorSize = 32;
const byte kHECursorBackground = 5, kHECursorDrawn = 254;
// Cursor palette entries 254 (white) and 255 (black).
// Where an object's cursor hotspot and size in pixels are stored: in the
// image header from version 7, else the size in the code header. Values
// are 32 bits wide in version 8, 16 bits before.
struct CursorImageLayout {
	int version;
	bool wide;
	bool sizeInImageHeader;
	int hotspotX, hotspotY, width, height;
};

const CursorImageLayout kCursorImageLayouts[] = {
	{8, true, true, 72, 76, 56, 60},
	{7, false, true, 22, 24, 12, 14},
	{6, false, false, 18, 20, 6, 8},
};

const CursorImageLayout &cursorImageLayout(int version) {
	for (const CursorImageLayout &l : kCursorImageLayouts)
		if (version >= l.version)
			return l;
	return kCursorImageLayouts[ARRAYSIZE(kCursorImageLayouts) - 1];
}

// One value of a header, or -1 when the header is too short to hold it.
int32 cursorHeaderValue(const byte *data, int size, int offset, bool wide) {
	const int width = wide ? 4 : 2;
	if (!data || offset + width > size)
		return -1;
	return wide ? (int32)READ_LE_UINT32(data + offset) : READ_LE_UINT16(data + offset);
}

const uint32 kMaxCursorImageBlock = 8192;

const byte kHECursorPalette[8] = {255, 255, 255, 0, 0, 0, 0, 0};

} // End of anonymous namespace

void KlermEngine_v6::setDefaultCursor() {
	byte image[kDefaultCursorWidth * kDefaultCursorHeight];
	for (int y = 0; y < kDefaultCursorHeight; y++) {
		const byte *row = y == 6 ? kDefaultCursorRowCentre : (y == 5 || y == 7) ? kDefaultCursorRowEdge
		                                                                           : kDefaultCursorRowClear;
		memcpy(image + y * kDefaultCursorWidth, row, kDefaultCursorWidth);
	}
	setCursorHotspot(7, 6);
	grabCursor(image, kDefaultCursorWidth, kDefaultCursorHeight, kDefaultCursorWidth);
}

void KlermEngine_v6::setCursorFromImg(uint img, uint room, uint imgindex) {
	if (room == (uint)-1)
		room = getObjectRoom(img);
	FindObjectInRoom foir;
	findObjectInRoom(&foir, FIND_CODE | FIND_IMAGE, img, room);
	const byte *imhd = findResourceData(MKTAG('I', 'M', 'H', 'D'), foir.obim);
	const int imhdSize = getResourceDataSize(imhd);
	const CursorImageLayout &layout = cursorImageLayout(_game.version);
	const byte *sizes = layout.sizeInImageHeader ? imhd : foir.cdhd;
	const int sizesSize = layout.sizeInImageHeader ? imhdSize : getResourceDataSize(foir.cdhd);
	const int32 width = cursorHeaderValue(sizes, sizesSize, layout.width, layout.wide);
	const int32 height = cursorHeaderValue(sizes, sizesSize, layout.height, layout.wide);
	if (width < 0 || height < 0) {
		warning("setCursorFromImg: object %u has no image size for a cursor", img);
		return;
	}
	if (!(_game.heversion && !layout.sizeInImageHeader)) {
		const int32 x = cursorHeaderValue(imhd, imhdSize, layout.hotspotX, layout.wide);
		const int32 y = cursorHeaderValue(imhd, imhdSize, layout.hotspotY, layout.wide);
		if (x < 0 || y < 0) {
			warning("setCursorFromImg: object %u has no cursor hotspot", img);
			return;
		}
		setCursorHotspot(x, y);
	}
	const int w = width / 8, h = height / 8;
	const byte *data = getObjectImage(foir.obim, imgindex);
	if (!data)
		error("Assertion failed dataptr");
	const uint32 size = READ_BE_UINT32(data + 4);
	if (_game.version == 8) {
		useBompCursor(data, size, w, h);
		return;
	}
	if (size > kMaxCursorImageBlock)
		error("setCursorFromImg: Cursor image too large");
	const byte *bomp = findResource(MKTAG('B', 'O', 'M', 'P'), data);
	if (bomp)
		useBompCursor(bomp, READ_BE_UINT32(bomp + 4), w, h);
	else
		useImageCursor(data, size, w, h);
}

void KlermEngine_v70he::setDefaultCursor() {
	memset(_cursorImage, kHECursorBackground, sizeof(_cursorImage));
	_cursor.hotspotX = _cursor.hotspotY = 2;
	_cursor.width = _cursor.height = kHEDefaultCursorSize;
	for (int row = 0; row < (int)ARRAYSIZE(kHEDefaultCursorRows); row++) {
		for (int column = 0; column < kHEDefaultCursorSize; column++) {
			const uint16 bits = kHEDefaultCursorRows[row][column / 16];
			if (bits & (0x8000 >> (column % 16)))
				_cursorImage[(row + 1) * kHEDefaultCursorSize + column] = kHECursorDrawn;
		}
	}
	Graphics::CursorManager::instance().replaceCursorPalette(kHECursorPalette, kHECursorDrawn, 2);
	updateCursor();
}

void KlermEngine_v5::setBuiltinCursorImage(int n, int character) {
	if (_game.id != GID_LOOM)
		error("o5_cursorCommand: sub-opcode 10 (cursor %d, character %d) draws cursors from font characters, which "
		      "only loom does",
		      n, character);
	if (n < 0 || n >= 4)
		error("Assertion failed index >= 0 && index < 4");
	_charsetRenderer->setCurID(_game.version == 3 ? 0 : 1);
	byte scratch[kGlyphCursorWidth * kGlyphCursorHeight];
	memset(scratch, kGlyphCursorBackground, sizeof(scratch));
	const int w = _charsetRenderer->getCharWidth((uint16)character);
	const int h = _charsetRenderer->getFontHeight();
	if (w > kGlyphCursorWidth || h > kGlyphCursorHeight)
		error("Assertion failed s.w <= 16 && s.h <= 17");
	_charsetRenderer->drawChar(character, scratch, kGlyphCursorWidth, kGlyphCursorWidth, kGlyphCursorHeight);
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
