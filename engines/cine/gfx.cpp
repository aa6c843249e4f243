/*
 * Keeps the 320 x 200 pages, palettes and mouse cursor, and draws sprites, lines and boxes into
 * whichever page the caller passes. The page pointers are null until initPages has run, so it
 * comes before any drawing. Nothing drawn is visible until blitPage copies a page into screenPage
 * and hands it, with the palette of the current colour mode, to g_system. Sprite routines share
 * clipToPage, which limits the loops rather than moving the sprite.
 */
#include "engines/cine/gfx.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/cine/cine.h"
#include "graphics/cursorman.h"

#include <string.h>

namespace Cine {

byte *screenPage = 0;
byte *workPage = 0;
byte *backgroundPage = 0;
byte *collisionPage = 0;
// After initPages, slot 0 and kCollisionSlot are aliases of backgroundPage and collisionPage, not
// pages of their own; the slots between are null.
byte *backgroundSlots[kNumBackgroundSlots];

// blitPage shows activePalette; backgroundPalette is the unchanged source from which
// transformPaletteRange computes it.
uint16 activePalette[16];
uint16 backgroundPalette[16];
byte colorMode256 = 0;
byte palette256[256 * 3];

namespace {

// Remembered so that setMouseCursor can skip the upload when the same cursor is asked for again.
int g_currentCursor = -1;

// Two 16 x 16 planes of 16-bit rows, bit 15 leftmost: the image (white)
// and the outline (black) around it.
struct CursorImage {
	int hotspotX, hotspotY;
	uint16 image[16];
	uint16 outline[16];
};

const CursorImage kCursors[kNumCursors] = {
	// kCursorArrow
	{ 1, 1,
	  { 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000 },
	  { 0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00, 0xFF80, 0xFFC0, 0xFFC0, 0xFE00, 0xFF00, 0xCF00, 0x0780, 0x0780, 0x0380 } },
	// kCursorDisk
	{ 0, 0,
	  { 0x7FFC, 0x9F12, 0x9F12, 0x9F12, 0x9F12, 0x9FE2, 0x8002, 0x9FF2, 0xA00A, 0xA00A, 0xA00A, 0xA00A, 0xA00A, 0xA00A, 0x7FFC, 0x0000 },
	  { 0x7FFC, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0x7FFC, 0x0000 } },
	// kCursorCross
	{ 7, 7,
	  { 0x0000, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0000, 0x7C7C, 0x0000, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0000, 0x0000 },
	  { 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0xFFFE, 0xFEFE, 0xFFFE, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0000 } }
};

// Four bytes a colour: pixel value 0 is black and 1 is white, matching the values setMouseCursor
// writes.
const byte kCursorPalette[2 * 4] = { 0, 0, 0, 255, 255, 255, 255, 255 };

inline int clampComponent(int value) {
	return value < 0 ? 0 : (value > 7 ? 7 : value);
}

// The part of a sprite of width w and height h placed at (x, y) that lies
// on the page.
struct Clip {
	int firstColumn, lastColumn; // sprite columns, lastColumn exclusive
	int firstRow, lastRow;
	bool empty() const { return firstColumn >= lastColumn || firstRow >= lastRow; }
};

// Returns sprite coordinates, not page coordinates. With w = 16, x = -5 gives columns 5 to 15, and
// x = 310 gives columns 0 to 9, since 320 - 310 = 10. Wholly outside, as at x = 330, lastColumn
// becomes -10 and empty() is true.
Clip clipToPage(int x, int y, int w, int h) {
	Clip c;
	c.firstColumn = x < 0 ? -x : 0;
	c.lastColumn = x + w > kScreenWidth ? kScreenWidth - x : w;
	c.firstRow = y < 0 ? -y : 0;
	c.lastRow = y + h > kScreenHeight ? kScreenHeight - y : h;
	return c;
}

} // End of anonymous namespace

static void drawKeyed(const byte *sprite, int keyColor, int widthUnits, int height, byte *page, int x, int y);

void initPages() {
	// The pages live as long as the process; a later engine run reuses them.
	if (!screenPage) {
		screenPage = new byte[kPageSize];
		workPage = new byte[kPageSize];
		backgroundPage = new byte[kPageSize];
		collisionPage = new byte[kPageSize];
	}
	if (!screenPage || !workPage || !backgroundPage || !collisionPage)
		error("Unable to allocate offscreen buffers");
	// screenPage needs no clearing, because blitPage overwrites it whole before showing it.
	clearPage(workPage);
	clearPage(backgroundPage);
	clearPage(collisionPage);
	backgroundSlots[0] = backgroundPage;
	for (int i = 1; i < kCollisionSlot; ++i)
		backgroundSlots[i] = 0;
	backgroundSlots[kCollisionSlot] = collisionPage;
}

void clearPage(byte *page) {
	memset(page, 0, kPageSize);
}

void copyPage(const byte *source, byte *destination) {
	memcpy(destination, source, kPageSize);
}

// Sends palette and pixels to g_system but does not call updateScreen; fadeToBlack does that
// itself after each step.
void blitPage(const byte *page) {
	byte colors[256 * 4];
	if (colorMode256) {
		memcpy(screenPage, page, kPageSize);
		for (int i = 0; i < 256; ++i) {
			colors[i * 4 + 0] = palette256[i * 3 + 0];
			colors[i * 4 + 1] = palette256[i * 3 + 1];
			colors[i * 4 + 2] = palette256[i * 3 + 2];
			colors[i * 4 + 3] = 0;
		}
		g_system->setPalette(colors, 0, 256);
	} else {
		// Eight pixels at a time: a fade blits the page eight times.
		static_assert(kPageSize % 8 == 0, "the page holds whole groups of eight pixels");
		// Only 16 palette entries are set in this mode, so each pixel keeps its low four bits:
		// 0x25 becomes 5. The mask is the same for every byte, so byte order does not matter, and
		// memcpy lets page have any alignment.
		const uint64 lowNibbles = 0x0F0F0F0F0F0F0F0FULL;
		for (int i = 0; i < kPageSize; i += 8) {
			uint64 pixels;
			memcpy(&pixels, page + i, sizeof(pixels));
			pixels &= lowNibbles;
			memcpy(screenPage + i, &pixels, sizeof(pixels));
		}
		for (int i = 0; i < 16; ++i) {
			// Three bits scaled by 32 reach at most 224, not 255. The colour 0x0735 becomes red
			// 224, green 96, blue 160.
			colors[i * 4 + 0] = ((activePalette[i] >> 8) & 7) * 32;
			colors[i * 4 + 1] = ((activePalette[i] >> 4) & 7) * 32;
			colors[i * 4 + 2] = (activePalette[i] & 7) * 32;
			colors[i * 4 + 3] = 0;
		}
		g_system->setPalette(colors, 0, 16);
	}
	g_system->copyRectToScreen(screenPage, kScreenWidth, 0, 0, kScreenWidth, kScreenHeight);
}

void showWorkPage() {
	blitPage(workPage);
}

// The offsets come in the order blue, green, red, the reverse of transformPaletteRange. Each
// component is clamped on its own, so nothing carries into its neighbour: 0x0735 with -1
// everywhere gives 0x0624, and 0x0007 with +2 everywhere gives 0x0227.
uint16 transformColor(uint16 color, int blueOffset, int greenOffset, int redOffset) {
	const int red = clampComponent(((color >> 8) & 7) + redOffset);
	const int green = clampComponent(((color >> 4) & 7) + greenOffset);
	const int blue = clampComponent((color & 7) + blueOffset);
	return (uint16)((red << 8) | (green << 4) | blue);
}

// Starts from backgroundPalette each time, so repeated calls replace one another instead of adding
// up. The change shows at the next blitPage in 16-colour mode; a first above last changes nothing.
void transformPaletteRange(byte first, byte last, int redOffset, int greenOffset, int blueOffset) {
	// The palettes have 16 entries; scripts never name others.
	if (last > 15)
		last = 15;
	for (int i = first; i <= last; ++i)
		activePalette[i] = transformColor(backgroundPalette[i], blueOffset, greenOffset, redOffset);
}

// Darkens the palette being shown in place, so it stays black afterwards until someone refills it;
// backgroundPalette is untouched. The whole work page is sent again at each step because blitPage
// is what passes on the palette.
void fadeToBlack() {
	// In 256-colour mode each of the 8 steps takes an eighth of full scale,
	// rounded up, so that any palette is black after the last one.
	const int step256 = 32;
	// A 256-colour component of 255 is 31 after seven steps and 0 after the eighth. In 16-colour
	// mode the highest value, 7, is already 0 after seven.
	for (int step = 0; step < 8; ++step) {
		if (colorMode256) {
			for (int i = 0; i < 256 * 3; ++i)
				palette256[i] = palette256[i] > step256 ? palette256[i] - step256 : 0;
		} else {
			for (int i = 0; i < 16; ++i)
				activePalette[i] = transformColor(activePalette[i], -1, -1, -1);
		}
		showWorkPage();
		g_system->updateScreen();
		g_system->delayMillis(50);
	}
}

// Each group of 8 bytes holds four planes of two bytes, plane 0 giving bit 0 of the pixel. If only
// planes 0 and 2 have their top bit set, the first pixel is 5. The destination needs widthBytes *
// 2 * height bytes, and widthBytes must be a multiple of 8, since a remainder is neither converted
// nor skipped in the source.
void convertPlanar4(byte *destination, const byte *source, int widthBytes, int height) {
	const int groups = widthBytes / 8;
	for (int row = 0; row < height; ++row) {
		for (int g = 0; g < groups; ++g) {
			for (int half = 0; half < 2; ++half) {
				const byte p0 = source[half], p1 = source[2 + half], p2 = source[4 + half], p3 = source[6 + half];
				for (int bit = 7; bit >= 0; --bit) {
					*destination++ = (byte)(((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) |
					                        (((p2 >> bit) & 1) << 2) | (((p3 >> bit) & 1) << 3));
				}
			}
			source += 8;
		}
	}
}

void drawSpriteRaw(const byte *sprite, const byte *mask, int widthUnits, int height, byte *page, int x, int y) {
	if (!mask)
		warning("drawSpriteRaw: maskPtr == NULL");
	// Operation Stealth draws its raw sprites whole; its masks serve other
	// purposes.
	if (!mask || g_cine->getGameType() == GType_OS) {
		// Pixels are bytes from 0 to 255, so a key of -1 equals none of them and the sprite is
		// drawn as a full rectangle.
		drawKeyed(sprite, -1, widthUnits, height, page, x, y);
		return;
	}
	drawMaskedSprite(sprite, mask, widthUnits, height, page, x, y);
}

// keyColor -1 draws every pixel.
static void drawKeyed(const byte *sprite, int keyColor, int widthUnits, int height, byte *page, int x, int y) {
	const int w = widthUnits * 8;
	const Clip c = clipToPage(x, y, w, height);
	if (c.empty())
		return;
	for (int row = c.firstRow; row < c.lastRow; ++row) {
		const byte *src = sprite + row * w;
		// dst is offset by x, which may be negative; the loop starts at firstColumn, so x + col is
		// never below 0. At x = -5 the first write is dst[5], page column 0.
		byte *dst = page + (y + row) * kScreenWidth + x;
		for (int col = c.firstColumn; col < c.lastColumn; ++col) {
			if (src[col] != keyColor)
				dst[col] = src[col];
		}
	}
}

// Needs no mask: pixels equal to keyColor leave the page as it was.
void drawSpriteRawKeyed(const byte *sprite, byte keyColor, int widthUnits, int height, byte *page, int x, int y) {
	drawKeyed(sprite, keyColor, widthUnits, height, page, x, y);
}

// The mask has the sprite's full, unclipped size, so both advance by w a row. It must not be null
// here; drawSpriteRaw tests that before calling.
void drawMaskedSprite(const byte *sprite, const byte *mask, int widthUnits, int height, byte *page, int x, int y) {
	const int w = widthUnits * 8;
	const Clip c = clipToPage(x, y, w, height);
	if (c.empty())
		return;
	for (int row = c.firstRow; row < c.lastRow; ++row) {
		const byte *src = sprite + row * w;
		const byte *msk = mask + row * w;
		byte *dst = page + (y + row) * kScreenWidth + x;
		for (int col = c.firstColumn; col < c.lastColumn; ++col) {
			if (msk[col] == 0)
				dst[col] = src[col];
		}
	}
}

// Paints the sprite's silhouette in one colour, using the same clipping and mask test as
// drawMaskedSprite.
void fillSpriteMask(const byte *mask, int widthUnits, int height, byte *page, int x, int y, byte color) {
	const int w = widthUnits * 8;
	const Clip c = clipToPage(x, y, w, height);
	if (c.empty())
		return;
	for (int row = c.firstRow; row < c.lastRow; ++row) {
		const byte *msk = mask + row * w;
		byte *dst = page + (y + row) * kScreenWidth + x;
		for (int col = c.firstColumn; col < c.lastColumn; ++col) {
			if (msk[col] == 0)
				dst[col] = color;
		}
	}
}

// Draws vertical and horizontal lines only, both ends included. Whenever x1 and x2 differ, y2 is
// ignored and the line lies on row y1.
void drawLine(int x1, int y1, int x2, int y2, byte color, byte *page) {
	// The games draw inside the page; anything else is cut at its edges.
	if (x1 == x2) {
		if (x1 < 0 || x1 >= kScreenWidth)
			return;
		int top = MIN(y1, y2), bottom = MAX(y1, y2);
		top = MAX(top, 0);
		bottom = MIN(bottom, kScreenHeight - 1);
		for (int y = top; y <= bottom; ++y)
			page[y * kScreenWidth + x1] = color;
	} else {
		if (y1 < 0 || y1 >= kScreenHeight)
			return;
		int left = MIN(x1, x2), right = MAX(x1, x2);
		left = MAX(left, 0);
		right = MIN(right, kScreenWidth - 1);
		for (int x = left; x <= right; ++x)
			page[y1 * kScreenWidth + x] = color;
	}
}

// The corners may come in any order and are part of the box, so equal corners paint one pixel. A
// box wholly off the page ends up with left > right or top > bottom and draws nothing.
void drawPlainBox(int x1, int y1, int x2, int y2, byte color, byte *page) {
	int left = MAX(MIN(x1, x2), 0), right = MIN(MAX(x1, x2), kScreenWidth - 1);
	int top = MAX(MIN(y1, y2), 0), bottom = MIN(MAX(y1, y2), kScreenHeight - 1);
	for (int y = top; y <= bottom; ++y)
		for (int x = left; x <= right; ++x)
			page[y * kScreenWidth + x] = color;
}

// Hides the parts of a sprite that lie behind another mask: the result is a workMask that is also
// transparent wherever the other mask is opaque, while workSprite is a plain copy. With keepWork
// the buffers keep their contents, so several masks can be added in turn; the first call must fill
// them.
void combineSpriteMask(const byte *sprite, const byte *spriteMask, int widthUnits, int height,
                       const byte *otherMask, int otherWidthUnits, int otherHeight,
                       byte *workSprite, byte *workMask, int spriteX, int spriteY, int otherX, int otherY, bool keepWork) {
	const int w = widthUnits * 8, otherW = otherWidthUnits * 8;
	if (w <= 0 || height <= 0)
		return;
	if (!keepWork) {
		memcpy(workSprite, sprite, w * height);
		memcpy(workMask, spriteMask, w * height);
	}
	// Only the overlap is visited. A sprite at x = 10 and another at x = 20, both 16 wide, share
	// columns 20 to 25.
	const int left = MAX(spriteX, otherX), right = MIN(spriteX + w, otherX + otherW);
	const int top = MAX(spriteY, otherY), bottom = MIN(spriteY + height, otherY + otherHeight);
	if (left >= right || top >= bottom)
		return;
	for (int y = top; y < bottom; ++y) {
		byte *dst = workMask + (y - spriteY) * w - spriteX;
		const byte *src = otherMask + (y - otherY) * otherW - otherX;
		// Relies on otherMask holding just 0 and 1: opaque 0 turns into 1 and hides the pixel,
		// transparent 1 turns into 0 and leaves workMask alone.
		for (int x = left; x < right; ++x)
			dst[x] |= src[x] ^ 1;
	}
}

// Width is in pixels here, not in units of 8 as in the drawing routines.
int maskPixelOpaque(int x, int y, const byte *mask, int width, int height) {
	if (x < 0 || y < 0 || x >= width || y >= height)
		return 0;
	return mask[y * width + x] == 0 ? 1 : 0;
}

void setMouseCursor(int cursor) {
	if (cursor < 0 || cursor >= kNumCursors)
		error("Assertion failed cursor >= 0 && cursor < 3 (%s, %d)", "engines/cine/gfx", 109);
	if (cursor == g_currentCursor)
		return;
	g_currentCursor = cursor;
	const CursorImage &c = kCursors[cursor];
	byte image[16 * 16];
	for (int row = 0; row < 16; ++row) {
		for (int col = 0; col < 16; ++col) {
			// The image plane wins over the outline where both have the bit; a pixel in neither
			// gets 255, the key colour passed to replaceCursor.
			const uint16 bit = 0x8000 >> col;
			byte pixel = 255;
			if (c.image[row] & bit)
				pixel = 1;
			else if (c.outline[row] & bit)
				pixel = 0;
			image[row * 16 + col] = pixel;
		}
	}
	Graphics::CursorManager &cursorManager = Graphics::CursorManager::instance();
	cursorManager.replaceCursor(image, 16, 16, c.hotspotX, c.hotspotY, 255, 1);
	cursorManager.replaceCursorPalette(kCursorPalette, 0, 2);
}

int currentMouseCursor() {
	return g_currentCursor;
}

// Leaves the cursor on screen alone, but makes the next setMouseCursor upload its image even if
// the number is unchanged.
void resetMouseCursor() {
	g_currentCursor = -1;
}

} // End of namespace Cine
