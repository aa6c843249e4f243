/*
 * Game drawing goes into a working screen of one colour index per byte. copyToDisplay copies
 * finished rectangles to a second buffer, the display screen, and widens a pending rectangle,
 * which flushUpdateArea sends to the system screen and then empties. That rectangle is static, so
 * it is shared by the whole class, while both buffers belong to the object. initScreen and
 * initDisplay have to succeed before drawing shows anything, as the drawing and copying code skips
 * its work when a buffer it needs is null. Text comes from an 8x8 font built once in the
 * constructor.
 */
#include "engines/agi/graphics.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/system.h"
#include "graphics/cursorman.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/surface.h"
#include "engines/agi/agi.h"
#include "engines/agi/font_glyphs.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

// The pending rectangle has inclusive edges. Its empty state has the minimum above the maximum, so
// the first addToUpdateArea call replaces both minimums whatever the coordinates are.
int GraphicsManager::updateX1 = INT_MAX;
int GraphicsManager::updateY1 = INT_MAX;
int GraphicsManager::updateX2 = 0;
int GraphicsManager::updateY2 = 0;

namespace {

// 16 colours, red, green and blue in 6-bit units.
const uint8 kDefaultPalette[16 * 3] = {
	0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x2A, 0x00, 0x00, 0x2A, 0x2A,
	0x33, 0x00, 0x00, 0x2F, 0x1C, 0x37, 0x23, 0x14, 0x00, 0x2F, 0x2F, 0x2F,
	0x15, 0x15, 0x15, 0x00, 0x2F, 0x3F, 0x00, 0x33, 0x15, 0x15, 0x3F, 0x3F,
	0x3F, 0x27, 0x23, 0x3F, 0x15, 0x3F, 0x3B, 0x3B, 0x00, 0x3F, 0x3F, 0x3F
};

// Same layout and 6-bit units as the default table; initScreen picks it when the render mode is
// EGA.
const uint8 kEgaPalette[16 * 3] = {
	0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x2A, 0x00, 0x00, 0x2A, 0x2A,
	0x2A, 0x00, 0x00, 0x2A, 0x00, 0x2A, 0x2A, 0x15, 0x00, 0x2A, 0x2A, 0x2A,
	0x15, 0x15, 0x15, 0x15, 0x15, 0x3F, 0x15, 0x3F, 0x15, 0x15, 0x3F, 0x3F,
	0x3F, 0x15, 0x15, 0x3F, 0x15, 0x3F, 0x3F, 0x3F, 0x15, 0x3F, 0x3F, 0x3F
};

// Each game colour as a pair of screen colours in CGA mode, left first.
const uint8 kCgaMap[16][2] = {
	{ 0, 0 }, { 0, 13 }, { 0, 11 }, { 0, 15 }, { 11, 0 }, { 13, 11 }, { 13, 0 }, { 11, 11 },
	{ 13, 13 }, { 15, 11 }, { 13, 11 }, { 13, 15 }, { 13, 15 }, { 0, 15 }, { 11, 15 }, { 15, 15 }
};

// One word per cursor row, bit 15 the leftmost pixel. Where a bit is set both here and in the
// outline, the fill wins.
const uint16 kCursorFill[16] = {
	0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
	0x7F80, 0x7FC0, 0x7C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0180
};

const uint16 kCursorOutline[16] = {
	0xC000, 0xA000, 0x9000, 0x8800, 0x8400, 0x8200, 0x8100, 0x8080,
	0x8040, 0x8020, 0x8200, 0xA900, 0xC900, 0x0480, 0x0480, 0x0240
};

// Three colours of four bytes each: entries 0 and 1 are black and entry 2 is white, matching the
// outline and fill indices below.
const uint8 kCursorColours[3 * 4] = { 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0 };

enum {
	kCursorSize = 16,
	// Must differ from the fill and outline indices, or those pixels would vanish from the cursor.
	kCursorTransparent = 255,
	kCursorFillColour = 2,
	kCursorOutlineColour = 0,
	// Both the distance in pixels that a shake moves the picture and the thickness of the strips
	// kept by beginShake.
	kShakeStrip = 3
};

} // End of anonymous namespace

// The buffers start null so that the init methods and the destructor can free them without
// checking first.
GraphicsManager::GraphicsManager(AgiEngine *vm)
    : _vm(vm), _workingScreen(nullptr), _displayScreen(nullptr), _shakeTop(nullptr), _shakeLeft(nullptr),
      _agipalFileNumber(0) {
	memset(_palette, 0, sizeof(_palette));
	memset(_agipalPalette, 0, sizeof(_agipalPalette));
	buildFont();
}

GraphicsManager::~GraphicsManager() {
	free(_workingScreen);
	free(_displayScreen);
	free(_shakeTop);
	free(_shakeLeft);
}

// The font's printable characters are drawn from the program's console
// font, centred in the 8x8 cells; the Cyrillic letters and the symbols come
// from the converted table of the same design, and the squares, lines and
// blocks are made here.
void GraphicsManager::buildFont() {
	// The cells must start empty: characters without a source stay blank, and buildBoxDrawing only
	// ORs bits in.
	memset(_font, 0, sizeof(_font));
	const Graphics::Font *console = Graphics::FontManager::instance().getFontByUsage(Graphics::FontManager::kFontUsageConsole);
	if (console) {
		Graphics::Surface cell;
		// One byte per pixel. The surface is as tall as the font when that exceeds 8 rows, so
		// drawing has room, but only the top 8 rows are kept.
		cell.create(8, console->getFontHeight() > 8 ? console->getFontHeight() : 8, 1);
		for (int ch = 0x20; ch < 0x7F; ch++) {
			memset(cell.pixels, 0, cell.pitch * cell.h);
			int width = console->getCharWidth((byte)ch);
			// A glyph 5 pixels wide starts at column (8 - 5) / 2 = 1.
			console->drawChar(&cell, (byte)ch, (8 - width) / 2, 0, 1);
			for (int row = 0; row < 8; row++) {
				uint8 bits = 0;
				const uint8 *src = (const uint8 *)cell.pixels + row * cell.pitch;
				for (int col = 0; col < 8; col++) {
					if (src[col])
						bits |= 0x80 >> col;
				}
				_font[ch * 8 + row] = bits;
			}
		}
		cell.free();
	}
	// Runs after the console font, so a code present in both takes its shape from the table.
	for (const FontGlyph &g : fontGlyphs)
		memcpy(_font + g.code * 8, g.rows, 8);
	buildBoxDrawing();
	// These three cells are written last and so replace anything placed on their codes earlier.
	enum { kFilledCell = 0x7F, kHollowSquare = 0x01, kFilledSquare = 0x02 };
	memset(_font + kFilledCell * 8, 0xFF, 8);
	static const uint8 kHollow[8] = { 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00 };
	static const uint8 kFilled[8] = { 0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x00 };
	memcpy(_font + kHollowSquare * 8, kHollow, 8);
	memcpy(_font + kFilledSquare * 8, kFilled, 8);
}

namespace {

// The box-drawing cells 0xB3-0xDA of the 866 code page: the line going up,
// down, left and right from the centre, 0 none, 1 single, 2 double.
struct BoxCell {
	uint8 up, down, left, right;
};

// Indexed by code minus 0xB3, so the order of the rows matters. 0xC4, for example, is entry 17, {
// 0, 0, 1, 1 }: a single line going left and right.
const BoxCell kBoxCells[0xDA - 0xB3 + 1] = {
	{ 1, 1, 0, 0 }, { 1, 1, 1, 0 }, { 1, 1, 2, 0 }, { 2, 2, 1, 0 }, { 0, 2, 1, 0 }, { 0, 1, 2, 0 }, // B3-B8
	{ 2, 2, 2, 0 }, { 2, 2, 0, 0 }, { 0, 2, 2, 0 }, { 2, 0, 2, 0 }, { 2, 0, 1, 0 }, { 1, 0, 2, 0 }, // B9-BE
	{ 0, 1, 1, 0 }, { 1, 0, 0, 1 }, { 1, 0, 1, 1 }, { 0, 1, 1, 1 }, { 1, 1, 0, 1 }, { 0, 0, 1, 1 }, // BF-C4
	{ 1, 1, 1, 1 }, { 1, 1, 0, 2 }, { 2, 2, 0, 1 }, { 2, 0, 0, 2 }, { 0, 2, 0, 2 }, { 2, 0, 2, 2 }, // C5-CA
	{ 0, 2, 2, 2 }, { 2, 2, 0, 2 }, { 0, 0, 2, 2 }, { 2, 2, 2, 2 }, { 1, 0, 2, 2 }, { 2, 0, 1, 1 }, // CB-D0
	{ 0, 1, 2, 2 }, { 0, 2, 1, 1 }, { 2, 0, 0, 1 }, { 1, 0, 0, 2 }, { 0, 1, 0, 2 }, { 0, 2, 0, 1 }, // D1-D6
	{ 2, 2, 1, 1 }, { 1, 1, 2, 2 }, { 1, 0, 1, 0 }, { 0, 1, 0, 1 }                                  // D7-DA
};

} // End of anonymous namespace

// Shades, lines and blocks of the 866 code page, made from their parts.
void GraphicsManager::buildBoxDrawing() {
	// Two row patterns per shade, alternating down the cell, with 2, 4 and 6 of every 8 pixels
	// set.
	static const uint8 kShades[3][2] = { { 0x88, 0x22 }, { 0xAA, 0x55 }, { 0xEE, 0xBB } };
	for (int s = 0; s < 3; s++)
		for (int row = 0; row < 8; row++)
			_font[(0xB0 + s) * 8 + row] = kShades[s][row & 1];
	for (int c = 0; c <= 0xDA - 0xB3; c++) {
		const BoxCell &b = kBoxCells[c];
		uint8 *g = _font + (0xB3 + c) * 8;
		// Single lines run through column 3 and row 3; double ones through
		// columns 2 and 5 and rows 2 and 5.
		const uint8 vertical = (b.up == 2 || b.down == 2) ? 0x24 : 0x10;
		// A single line gives row 3 twice, so the loop over hRows needs no special case: its
		// second pass ORs the same bits again.
		const int hRows[2] = { (b.left == 2 || b.right == 2) ? 2 : 3, (b.left == 2 || b.right == 2) ? 5 : 3 };
		for (int row = 0; row < 8; row++) {
			// Row 3 belongs to both halves, so a line going up and one going down meet without a
			// gap.
			if ((row <= 3 && b.up) || (row >= 3 && b.down))
				g[row] |= vertical;
		}
		// The left arm covers columns 0-4 and the right arm columns 3-7, overlapping at the
		// centre. For 0xDA, { 0, 1, 0, 1 }, row 3 becomes 0x10 | 0x1F = 0x1F and rows 4-7 are
		// 0x10, a corner opening down and right.
		for (int k = 0; k < 2; k++) {
			uint8 bits = 0;
			if (b.left)
				bits |= 0xF8;
			if (b.right)
				bits |= 0x1F;
			g[hRows[k]] |= bits;
		}
	}
	memset(_font + 0xDB * 8, 0xFF, 8);
	// Half blocks: lower, left, right and upper.
	for (int row = 0; row < 8; row++) {
		_font[0xDC * 8 + row] = row >= 4 ? 0xFF : 0x00;
		_font[0xDD * 8 + row] = 0xF0;
		_font[0xDE * 8 + row] = 0x0F;
		_font[0xDF * 8 + row] = row < 4 ? 0xFF : 0x00;
	}
}

// Can be called again: the old buffer is freed first and the new one starts as colour 0. On
// failure it returns before the palette is applied or the cursor set.
int GraphicsManager::initScreen() {
	loadPalette(_vm->_renderMode == Common::kRenderEGA ? kEgaPalette : kDefaultPalette);
	free(_workingScreen);
	_workingScreen = (uint8 *)calloc(kScreenWidth * kScreenHeight, 1);
	if (!_workingScreen)
		return errNotEnoughMemory;
	applyPalette();

	uint8 cursor[kCursorSize * kCursorSize];
	for (int y = 0; y < kCursorSize; y++) {
		for (int x = 0; x < kCursorSize; x++) {
			uint16 bit = 0x8000 >> x;
			uint8 &pixel = cursor[y * kCursorSize + x];
			// Row 1 has fill 0x4000 and outline 0xA000, giving outline, fill, outline and then
			// transparent pixels.
			if (kCursorFill[y] & bit)
				pixel = kCursorFillColour;
			else if (kCursorOutline[y] & bit)
				pixel = kCursorOutlineColour;
			else
				pixel = kCursorTransparent;
		}
	}
	CursorMan.replaceCursorPalette(kCursorColours, 0, 3);
	// The hotspot (1, 1) is the topmost fill pixel, just inside the outline.
	CursorMan.replaceCursor(cursor, kCursorSize, kCursorSize, 1, 1, kCursorTransparent, 1);
	return errOK;
}

int GraphicsManager::freeScreen() {
	free(_workingScreen);
	_workingScreen = nullptr;
	return errOK;
}

// Also restarts the engine's cycle counter, even when the allocation fails.
int GraphicsManager::initDisplay() {
	free(_displayScreen);
	_displayScreen = (uint8 *)calloc(kScreenWidth * kScreenHeight, 1);
	_vm->_cycleCounter = 0;
	return _displayScreen ? (int)errOK : (int)errNotEnoughMemory;
}

void GraphicsManager::freeDisplay() {
	free(_displayScreen);
	_displayScreen = nullptr;
}

// Takes 48 bytes of 6-bit components and only changes _palette; applyPalette must follow for the
// screen to change.
void GraphicsManager::loadPalette(const uint8 *table16) {
	for (int i = 0; i < 16 * 3; i++) {
		_palette[i] = table16[i];
		// Entries 16-31 are muted versions of 0-15, squeezed into a narrow range: component 0
		// becomes 12 and 63 becomes 111 / 4 = 27.
		_palette[16 * 3 + i] = (uint8)((table16[i] + 48) / 4);
	}
}

void GraphicsManager::applyPalette() {
	uint8 colours[kPaletteColours * 4];
	for (int i = 0; i < kPaletteColours; i++) {
		// Scales 6 bits to 8: 0x3F becomes 252, so the product of a 6-bit value fits in a byte.
		colours[i * 4 + 0] = _palette[i * 3 + 0] * 4;
		colours[i * 4 + 1] = _palette[i * 3 + 1] * 4;
		colours[i * 4 + 2] = _palette[i * 3 + 2] * 4;
		colours[i * 4 + 3] = 0;
	}
	g_system->setPalette(colours, 0, kPaletteColours);
}

// Number 0 keeps the current palette. A file that is missing or too short ends in error(), which
// does not return, so the stored number and palette change only after a complete read.
void GraphicsManager::loadAgipalPalette(int n) {
	if (n == 0)
		return;
	// Just large enough for any int: "pal." is 4 characters, the longest number 11, and the
	// terminator 1.
	char name[16];
	snprintf(name, sizeof(name), "pal.%d", n);
	Common::File file;
	if (!file.open(name))
		error("Couldn't open AGIPAL palette file '%s'", name);
	uint8 colours[16 * 3];
	// The 16 colours are stored as two runs of 8, 24 bytes each, with 24 bytes between them that
	// are skipped.
	bool ok = file.read(colours, 24) == 24;
	file.seek(24, SEEK_CUR);
	ok = ok && file.read(colours + 24, 24) == 24 && !file.ioFailed();
	if (!ok)
		error("Couldn't read AGIPAL palette from '%s'", name);
	// Components are 6-bit values; the file's upper bits mean nothing.
	for (int i = 0; i < 16 * 3; i++)
		_agipalPalette[i] = colours[i] & 0x3F;
	_agipalFileNumber = n;
	loadPalette(_agipalPalette);
	applyPalette();
	debug(1, "Using AGIPAL palette from '%s'", name);
}

// x and count are in picture pixels, each drawn two screen pixels wide, so the row is clipped at
// half the screen width. A row starting left of the screen is dropped whole, not clipped.
void GraphicsManager::putPictureRow(int x, int y, int count, const uint8 *pixels) {
	if (!_workingScreen || y < 0 || y >= kScreenHeight || x < 0)
		return;
	if (x + count > kScreenWidth / 2)
		count = kScreenWidth / 2 - x;
	uint8 *dst = _workingScreen + y * kScreenWidth + 2 * x;
	const bool priority = _vm->_debug.priority != 0;
	const bool cga = _vm->_renderMode == Common::kRenderCGA;
	for (int i = 0; i < count; i++) {
		// Each picture byte carries two values: priority in the high four bits and colour in the
		// low four. 0x4E draws as 14 normally and as 4 in the priority view.
		uint8 c = priority ? pixels[i] >> 4 : pixels[i] & 0x0F;
		if (cga) {
			dst[0] = kCgaMap[c][0];
			dst[1] = kCgaMap[c][1];
		} else {
			dst[0] = dst[1] = c;
		}
		dst += 2;
	}
}

// Keeps one bounding box, not a list. Copies covering columns 0-7 and 100-107 of a row are later
// flushed as 0-107, the untouched part between them included.
void GraphicsManager::addToUpdateArea(int x1, int y1, int x2, int y2) {
	if (x1 < updateX1)
		updateX1 = x1;
	if (y1 < updateY1)
		updateY1 = y1;
	if (x2 > updateX2)
		updateX2 = x2;
	if (y2 > updateY2)
		updateY2 = y2;
}

// Rectangles are clipped to the screen: message windows near an edge ask
// for parts outside it.
void GraphicsManager::copyToDisplay(int x1, int y1, int x2, int y2) {
	if (x1 < 0)
		x1 = 0;
	if (y1 < 0)
		y1 = 0;
	if (x2 >= kScreenWidth)
		x2 = kScreenWidth - 1;
	if (y2 >= kScreenHeight)
		y2 = kScreenHeight - 1;
	if (x1 > x2 || y1 > y2 || !_workingScreen || !_displayScreen)
		return;
	// Recorded after clipping, so the pending rectangle receives only on-screen coordinates from
	// here.
	addToUpdateArea(x1, y1, x2, y2);
	for (int y = y1; y <= y2; y++)
		memcpy(_displayScreen + y * kScreenWidth + x1, _workingScreen + y * kScreenWidth + x1, x2 - x1 + 1);
}

// Sends the rectangle at once, with inclusive edges, and leaves the pending rectangle as it was.
// It reads the display screen, so drawing not yet passed through copyToDisplay does not appear.
void GraphicsManager::flushArea(int x1, int y1, int x2, int y2) {
	if (x1 < 0)
		x1 = 0;
	if (y1 < 0)
		y1 = 0;
	if (x2 > kScreenWidth - 1)
		x2 = kScreenWidth - 1;
	if (y2 > kScreenHeight - 1)
		y2 = kScreenHeight - 1;
	if (x1 > x2 || y1 > y2 || !_displayScreen)
		return;
	g_system->copyRectToScreen(_displayScreen + y1 * kScreenWidth + x1, kScreenWidth, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}

void GraphicsManager::flushUpdateArea() {
	if (updateX1 <= updateX2 && updateY1 <= updateY2)
		flushArea(updateX1, updateY1, updateX2, updateY2);
	// Back to the empty state, so a second flush with no copy in between sends nothing.
	updateX1 = updateY1 = INT_MAX;
	updateX2 = updateY2 = 0;
}

void GraphicsManager::clearScreen(int colour) {
	if (!_workingScreen)
		return;
	memset(_workingScreen, colour, kScreenWidth * kScreenHeight);
	copyWholeScreen();
}

// Changes the working screen only; the caller has to copy the area to the display. A rectangle
// that is empty after clipping draws nothing.
void GraphicsManager::fillRect(int x1, int y1, int x2, int y2, int colour) {
	if (x1 < 0)
		x1 = 0;
	if (y1 < 0)
		y1 = 0;
	if (x2 > kScreenWidth - 1)
		x2 = kScreenWidth - 1;
	if (y2 > kScreenHeight - 1)
		y2 = kScreenHeight - 1;
	if (!_workingScreen)
		return;
	for (int y = y1; y <= y2; y++) {
		for (int x = x1; x <= x2; x++)
			at(x, y) = (uint8)colour;
	}
}

// colour1 is for the top and left edges, colour2 for the bottom and right. The vertical edges are
// drawn second and decide the corners: top right gets colour2, bottom left colour1. Like fillRect,
// it does not copy to the display.
void GraphicsManager::drawFrame(int x1, int y1, int x2, int y2, int colour1, int colour2) {
	if (!_workingScreen)
		return;
	for (int x = x1; x <= x2; x++) {
		if (inside(x, y1))
			at(x, y1) = (uint8)colour1;
		if (inside(x, y2))
			at(x, y2) = (uint8)colour2;
	}
	for (int y = y1; y <= y2; y++) {
		if (inside(x1, y))
			at(x1, y) = (uint8)colour1;
		if (inside(x2, y))
			at(x2, y) = (uint8)colour2;
	}
}

// A positive margin shrinks the box on all sides. The one-pixel frame sits 2 pixels inside the
// filled edge, so a band of the fill colour surrounds it.
void GraphicsManager::drawBox(int x1, int y1, int x2, int y2, int fillColour, int frameColour, int margin) {
	x1 += margin;
	y1 += margin;
	x2 -= margin;
	y2 -= margin;
	fillRect(x1, y1, x2, y2, fillColour);
	drawFrame(x1 + 2, y1 + 2, x2 - 2, y2 - 2, frameColour, frameColour);
	copyToDisplay(x1, y1, x2, y2);
}

// Paints the whole cell, background included, so old text needs no erasing first. Pixels off the
// screen are skipped one by one, which lets a partly visible character be drawn.
void GraphicsManager::drawChar(int x, int y, uint8 ch, int fg, int bg, bool greyed) {
	if (!_workingScreen)
		return;
	const uint8 *bits = glyph(ch);
	for (int row = 0; row < 8; row++) {
		for (int col = 0; col < 8; col++) {
			if (!inside(x + col, y + row))
				continue;
			uint8 c = (bits[row] & (0x80 >> col)) ? (uint8)fg : (uint8)bg;
			// Greyed text is a checkerboard of white over the glyph.
			const bool evenRow = ((y + row) & 1) == 0;
			if (greyed && (evenRow ? (col & 1) == 1 : (col & 1) == 0))
				c = 15;
			at(x + col, y + row) = c;
		}
	}
	copyToDisplay(x, y, x + 7, y + 7);
}

// Highlighting swaps the two colours; pressing moves the label one pixel right and down.
void GraphicsManager::drawButton(int x, int y, const char *label, bool highlighted, bool pressed, int fg, int bg) {
	int len = (int)strlen(label);
	int offset = pressed ? 1 : 0;
	int f = highlighted ? bg : fg;
	int b = highlighted ? fg : bg;
	for (int i = 0; i < len; i++)
		drawChar(x + offset + i * 8, y + offset, (uint8)label[i], f, b, false);
	// drawChar has already copied the letters; this wider copy also brings over what the working
	// screen holds around them. A two-letter label at x = 100 copies columns 95-120.
	copyToDisplay(x - 5, y - 5, x + 8 * len + 4, y + 12);
}

// The hit area reaches 3 pixels beyond the unpressed label on every side: two letters at x = 100
// cover columns 100-115, and 97-118 count as a hit.
bool GraphicsManager::isMouseOverButton(int x, int y, const char *label) const {
	int len = (int)strlen(label);
	const MouseState &m = AgiEngine::_mouse;
	return m.x >= x - 3 && m.x <= x + 8 * len + 2 && m.y >= y - 3 && m.y <= y + 10;
}

// The caller's buffer must hold one byte for each pixel of the unclipped rectangle. Pixels off the
// screen are stored as 0 and still take their place, so restoreArea needs the same coordinates to
// line up.
void GraphicsManager::saveArea(int x1, int y1, int x2, int y2, uint8 *buffer) const {
	const int width = x2 - x1 + 1;
	for (int y = y1; y <= y2; y++) {
		for (int x = x1; x <= x2; x++) {
			uint8 c = (_workingScreen && inside(x, y)) ? _workingScreen[y * kScreenWidth + x] : 0;
			buffer[(y - y1) * width + (x - x1)] = c;
		}
	}
}

void GraphicsManager::restoreArea(int x1, int y1, int x2, int y2, const uint8 *buffer) {
	const int width = x2 - x1 + 1;
	for (int y = y1; y <= y2; y++) {
		for (int x = x1; x <= x2; x++) {
			if (_workingScreen && inside(x, y))
				at(x, y) = buffer[(y - y1) * width + (x - x1)];
		}
	}
	copyToDisplay(x1, y1, x2, y2);
}

void GraphicsManager::beginShake() {
	if (!_workingScreen)
		return;
	_shakeTop = (uint8 *)malloc(kScreenWidth * kShakeStrip);
	if (!_shakeTop)
		return;
	_shakeLeft = (uint8 *)malloc((kScreenHeight - kShakeStrip) * kShakeStrip);
	// Either both strips exist or neither does; endShake depends on having the pair.
	if (!_shakeLeft) {
		free(_shakeTop);
		_shakeTop = nullptr;
		return;
	}
	memcpy(_shakeTop, _workingScreen, kScreenWidth * kShakeStrip);
	for (int y = 0; y < kScreenHeight - kShakeStrip; y++)
		memcpy(_shakeLeft + y * kShakeStrip, _workingScreen + y * kScreenWidth, kShakeStrip);
}

// Moves the working screen only; the caller has to copy it to the display for the movement to be
// seen.
void GraphicsManager::shakeOffset(bool on) {
	if (!_workingScreen)
		return;
	const int w = kScreenWidth - kShakeStrip, h = kScreenHeight - kShakeStrip;
	if (on) {
		// Each row lands 3 rows lower, so the last goes first; from the top, row 0 would overwrite
		// row 3 before it had been moved.
		for (int y = h - 1; y >= 0; y--)
			memmove(_workingScreen + (y + kShakeStrip) * kScreenWidth + kShakeStrip, _workingScreen + y * kScreenWidth, w);
	} else {
		// The opposite direction needs the opposite order, from the top down.
		for (int y = 0; y < h; y++)
			memmove(_workingScreen + y * kScreenWidth, _workingScreen + (y + kShakeStrip) * kScreenWidth + kShakeStrip, w);
	}
}

void GraphicsManager::endShake() {
	// Without the copies (no memory) the screen stays as the shake left it.
	if (_shakeTop && _shakeLeft && _workingScreen) {
		memcpy(_workingScreen, _shakeTop, kScreenWidth * kShakeStrip);
		for (int y = 0; y < kScreenHeight - kShakeStrip; y++)
			memcpy(_workingScreen + y * kScreenWidth, _shakeLeft + y * kShakeStrip, kShakeStrip);
	}
	copyWholeScreen();
	free(_shakeTop);
	free(_shakeLeft);
	// Cleared so that the destructor or another endShake does not free the strips twice.
	_shakeTop = _shakeLeft = nullptr;
}

void GraphicsManager::waitForTick() {
	_vm->waitForTick();
}

int GraphicsManager::readKey() {
	return _vm->readKey();
}

bool GraphicsManager::isKeyWaiting() {
	return _vm->isKeyWaiting();
}

} // End of namespace Agi
