/*
 * Interprets a byte stream of drawing commands and paints it into a buffer where one byte per
 * pixel holds two layers, priority in the high four bits and visual colour in the low four.
 * drawStream resets the pen state, then hands each command to a routine that eats argument bytes
 * until it peeks one of 0xF0 or more. Lines, fills and pen patterns all end in putPixel, which
 * alone writes pixels while drawing and obeys the layer switches. decodePicture wraps this for a
 * numbered picture and logs it, and showPicture copies the finished buffer to the screen.
 */
#include "engines/agi/picture.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"

#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

// kFirstCommand equals the lowest command code, so one comparison tells arguments (0 to 0xEF) from
// commands. kClearedPixel is priority 4 over colour 15, the two values that fillTest treats as
// empty: change one and the other must follow.
enum {
	kCmdVisualColour = 0xF0,
	kCmdVisualOff = 0xF1,
	kCmdPriorityColour = 0xF2,
	kCmdPriorityOff = 0xF3,
	kCmdYCorner = 0xF4,
	kCmdXCorner = 0xF5,
	kCmdAbsoluteLine = 0xF6,
	kCmdRelativeLine = 0xF7,
	kCmdFill = 0xF8,
	kCmdPen = 0xF9,
	kCmdPlotWithPen = 0xFA,
	kFirstCommand = 0xF0,
	kClearedPixel = 0x4F,
	kPatternSplatter = 0x20,
	kPatternSquare = 0x10,
	kPatternSizeMask = 0x07
};

// Circle pens of sizes 0 to 7: (2s + 1) rows of s + 1 columns, bit by bit.
const uint8 kCircle0[] = { 0x80 };
const uint8 kCircle1[] = { 0x30 };
const uint8 kCircle2[] = { 0x5F, 0xF4 };
const uint8 kCircle3[] = { 0x66, 0xFF, 0xF6, 0x60 };
const uint8 kCircle4[] = { 0x23, 0xBF, 0xFF, 0xFF, 0xEE, 0x20 };
const uint8 kCircle5[] = { 0x31, 0xE7, 0x9E, 0xFF, 0xFF, 0xDE, 0x79, 0xE3, 0x00 };
const uint8 kCircle6[] = { 0x38, 0xF9, 0xF3, 0xEF, 0xFF, 0xFF, 0xFF, 0xFE, 0xF9, 0xF3, 0xE3, 0x80 };
// The array lengths follow from the bit count: size 7 needs 15 rows of 8 bits, so 15 bytes, and
// size 5 needs 11 rows of 6, so 66 bits in 9 bytes.
const uint8 kCircle7[] = { 0x18, 0x3C, 0x7E, 0x7E, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x7E, 0x7E, 0x3C, 0x18 };
const uint8 *const kCircleMaps[8] = { kCircle0, kCircle1, kCircle2, kCircle3, kCircle4, kCircle5, kCircle6, kCircle7 };

const uint8 kSplatterMap[32] = {
	0x20, 0x94, 0x02, 0x24, 0x90, 0x82, 0xA4, 0xA2, 0x82, 0x09, 0x0A, 0x22, 0x12, 0x10, 0x42, 0x14,
	0x91, 0x4A, 0x91, 0x11, 0x08, 0x12, 0x25, 0x10, 0x22, 0xA8, 0x14, 0x24, 0x00, 0x50, 0x24, 0x04
};

// The index is a pattern number, and an argument byte is at most 0xEF, so after the halving in
// plotWithPen it is at most 119, the last entry.
const uint8 kSplatterStart[120] = {
	0x00, 0x18, 0x30, 0xC4, 0xDC, 0x65, 0xEB, 0x48, 0x60, 0xBD, 0x89, 0x05, 0x0A, 0xF4, 0x7D, 0x7D, 0x85, 0xB0, 0x8E, 0x95,
	0x1F, 0x22, 0x0D, 0xDF, 0x2A, 0x78, 0xD5, 0x73, 0x1C, 0xB4, 0x40, 0xA1, 0xB9, 0x3C, 0xCA, 0x58, 0x92, 0x34, 0xCC, 0xCE,
	0xD7, 0x42, 0x90, 0x0F, 0x8B, 0x7F, 0x32, 0xED, 0x5C, 0x9D, 0xC8, 0x99, 0xAD, 0x4E, 0x56, 0xA6, 0xF7, 0x68, 0xB7, 0x25,
	0x82, 0x37, 0x3A, 0x51, 0x69, 0x26, 0x38, 0x52, 0x9E, 0x9A, 0x4F, 0xA7, 0x43, 0x10, 0x80, 0xEE, 0x3D, 0x59, 0x35, 0xCF,
	0x79, 0x74, 0xB5, 0xA2, 0xB1, 0x96, 0x23, 0xE0, 0xBE, 0x05, 0xF5, 0x6E, 0x19, 0xC5, 0x66, 0x49, 0xF0, 0xD1, 0x54, 0xA9,
	0x70, 0x4B, 0xA4, 0xE2, 0xE6, 0xE5, 0xAB, 0xE4, 0xD2, 0xAA, 0x4C, 0xE3, 0x06, 0x6F, 0xC6, 0x4A, 0xA4, 0x75, 0x97, 0xE1
};

// Bits count from the top of each byte: index 10 is byte 1, mask 0x20. The caller must keep the
// index inside the map.
inline bool bitAt(const uint8 *map, int index) {
	return (map[index >> 3] & (0x80 >> (index & 7))) != 0;
}

} // End of anonymous namespace

PictureDecoder::PictureDecoder(AgiEngine *vm, GraphicsManager *gfx)
    : _vm(vm), _gfx(gfx), _buffer(nullptr), _data(nullptr), _length(0), _pos(0), _visualOn(false), _priorityOn(false),
      _visualColour(15), _priorityColour(4), _patternCode(0), _patternNumber(0) {
}

void PictureDecoder::putPixel(int x, int y) {
	// This bounds test is what lets relative lines and pen patterns run over an edge without
	// writing outside the buffer.
	if (x < 0 || x >= kPictureWidth || y < 0 || y >= kPictureHeight)
		return;
	// Each layer changes only its own half of the byte. A pixel of 0x4F drawn with visual colour 2
	// becomes 0x42, and with priority 6 switched on as well 0x62.
	uint8 &p = _buffer[y * kPictureWidth + x];
	if (_priorityOn)
		p = (uint8)((p & 0x0F) | (_priorityColour << 4));
	if (_visualOn)
		p = (uint8)((p & 0xF0) | _visualColour);
}

void PictureDecoder::drawLine(int x1, int y1, int x2, int y2) {
	// Only the right and bottom limits are clamped, and only in these copies: callers go on from
	// the unclamped point. Negative coordinates pass through and are dropped pixel by pixel.
	if (x1 >= kPictureWidth)
		x1 = kPictureWidth - 1;
	if (x2 >= kPictureWidth)
		x2 = kPictureWidth - 1;
	if (y1 >= kPictureHeight)
		y1 = kPictureHeight - 1;
	if (y2 >= kPictureHeight)
		y2 = kPictureHeight - 1;

	if (x1 == x2) {
		int from = y1 < y2 ? y1 : y2, to = y1 < y2 ? y2 : y1;
		for (int y = from; y <= to; y++)
			putPixel(x1, y);
		return;
	}
	if (y1 == y2) {
		int from = x1 < x2 ? x1 : x2, to = x1 < x2 ? x2 : x1;
		for (int x = from; x <= to; x++)
			putPixel(x, y1);
		return;
	}
	// The longer axis gains its full length in error on each pass and so steps each time, while
	// the shorter one starts half full to centre its steps. From (0,0) to (4,2) this paints (0,0),
	// (1,1), (2,1), (3,2), (4,2).
	int dx = abs(x2 - x1), dy = abs(y2 - y1);
	int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
	int count, errorX, errorY;
	if (dy > dx) {
		count = dy;
		errorX = dy / 2;
		errorY = 0;
	} else {
		count = dx;
		errorX = 0;
		errorY = dx / 2;
	}
	const int limit = count;
	int x = x1, y = y1;
	putPixel(x, y);
	while (count-- > 0) {
		errorY += dy;
		if (errorY >= limit) {
			errorY -= limit;
			y += sy;
		}
		errorX += dx;
		if (errorX >= limit) {
			errorX -= limit;
			x += sx;
		}
		putPixel(x, y);
	}
}

bool PictureDecoder::fillTest(int x, int y) const {
	if (x < 0 || x >= kPictureWidth || y < 0 || y >= kPictureHeight)
		return false;
	if (!_visualOn && !_priorityOn)
		return false;
	const uint8 p = _buffer[y * kPictureWidth + x];
	// With both layers on, the visual one alone decides. Colour 15 is refused because painted
	// pixels would still look empty and the fill would never run out of work; priority 4 is
	// refused below for the same reason.
	if (_visualOn)
		return (p & 0x0F) == 15 && _visualColour != 15;
	return _priorityColour != 4 && (p >> 4) == 4;
}

void PictureDecoder::floodFill(int startX, int startY) {
	// A start below the picture would wrap round in the 16-bit stack entry
	// onto a point inside it: the test comes first.
	if (!fillTest(startX, startY))
		return;
	int top = 0;
	// A point is packed as x + 320 * y, so (10,20) becomes 6410 and unpacks by remainder and
	// quotient. The largest, (159,167), is 53599 and fits 16 bits.
	_fillStack[top++] = (uint16)(startX + 320 * startY);
	while (top > 0) {
		uint16 value = _fillStack[--top];
		int x = value % 320, y = value / 320;
		// Another span may have painted this point since it was pushed.
		if (!fillTest(x, y))
			continue;
		while (fillTest(x - 1, y))
			x--;
		bool spanAbove = false, spanBelow = false;
		for (; fillTest(x, y); x++) {
			putPixel(x, y);
			// A full stack drops the span: the fill stays bounded, and a
			// picture that needs more pending spans than that is not known.
			if (fillTest(x, y - 1)) {
				// One entry stands for a whole run of open pixels in the next row. The flag drops
				// at a closed pixel, so open columns 3 to 5 and 7 to 9 give two entries.
				if (!spanAbove && top < kFillStackSize) {
					_fillStack[top++] = (uint16)(x + 320 * (y - 1));
					spanAbove = true;
				}
			} else {
				spanAbove = false;
			}
			if (fillTest(x, y + 1)) {
				if (!spanBelow && top < kFillStackSize) {
					_fillStack[top++] = (uint16)(x + 320 * (y + 1));
					spanBelow = true;
				}
			} else {
				spanBelow = false;
			}
		}
	}
}

void PictureDecoder::plotPattern(int x, int y) {
	const int size = _patternCode & kPatternSizeMask;
	if (x < size)
		x = size - 1;
	if (y < size)
		y = size;
	int splatter = kSplatterStart[_patternNumber % 120];
	int circleBit = 0;
	const uint8 *circle = kCircleMaps[size];
	const bool square = (_patternCode & kPatternSquare) != 0;
	const bool splatterPen = (_patternCode & kPatternSplatter) != 0;
	for (int row = y - size; row <= y + size; row++) {
		// The span is size + 1 columns wide, to match the circle maps: size 5 covers x - 3 to x +
		// 2.
		for (int col = x - ((size + 1) >> 1); col <= x + (size >> 1); col++) {
			bool used = square || bitAt(circle, circleBit);
			// Counted before the skip, so that the bit index stays in step with the row and
			// column.
			circleBit++;
			if (!used)
				continue;
			if (splatterPen) {
				if (bitAt(kSplatterMap, splatter))
					putPixel(col, row);
				// The texture moves on for each pixel inside the pen shape, painted or not, and
				// wraps after bit 254.
				splatter = splatter >= 254 ? 0 : splatter + 1;
			} else {
				putPixel(col, row);
			}
		}
	}
}

void PictureDecoder::drawYCorner() {
	drawCorner(true);
}

void PictureDecoder::drawXCorner() {
	drawCorner(false);
}

// Corner lines alternate between vertical and horizontal steps; the two
// commands differ only in which comes first.
void PictureDecoder::drawCorner(bool vertical) {
	if (peekByte() >= kFirstCommand)
		return;
	int x = nextByte();
	if (peekByte() >= kFirstCommand)
		return;
	int y = nextByte();
	putPixel(x, y);
	// The direction flips after each argument. For 10, 20, 30, 40 starting vertically, the lines
	// run from (10,20) to (10,30) and then to (40,30).
	for (;; vertical = !vertical) {
		if (peekByte() >= kFirstCommand)
			return;
		int v = nextByte();
		if (vertical) {
			drawLine(x, y, x, v);
			y = v;
		} else {
			drawLine(x, y, v, y);
			x = v;
		}
	}
}

void PictureDecoder::drawAbsoluteLine() {
	if (peekByte() >= kFirstCommand)
		return;
	int x = nextByte();
	if (peekByte() >= kFirstCommand)
		return;
	int y = nextByte();
	putPixel(x, y);
	for (;;) {
		if (peekByte() >= kFirstCommand)
			return;
		int x2 = nextByte();
		// An x without its y is dropped, and the command byte stays unread for drawStream.
		if (peekByte() >= kFirstCommand)
			return;
		int y2 = nextByte();
		drawLine(x, y, x2, y2);
		x = x2;
		y = y2;
	}
}

void PictureDecoder::drawRelativeLine() {
	if (peekByte() >= kFirstCommand)
		return;
	int x = nextByte();
	if (peekByte() >= kFirstCommand)
		return;
	int y = nextByte();
	putPixel(x, y);
	for (;;) {
		if (peekByte() >= kFirstCommand)
			return;
		int step = nextByte();
		// The high half of the byte is dx and the low half dy, each three bits with a sign bit
		// above. 0x9A gives dx -1 and dy -2.
		int dx = (step >> 4) & 7, dy = step & 7;
		if (step & 0x80)
			dx = -dx;
		if (step & 0x08)
			dy = -dy;
		// The pen may leave the picture past its left or top edge; the pixels
		// out there are dropped by putPixel, and the next step starts from
		// where the pen really is.
		int x2 = x + dx;
		int y2 = y + dy;
		drawLine(x, y, x2, y2);
		x = x2;
		y = y2;
	}
}

void PictureDecoder::fill() {
	for (;;) {
		if (peekByte() >= kFirstCommand)
			return;
		int x = nextByte();
		if (peekByte() >= kFirstCommand)
			return;
		int y = nextByte();
		floodFill(x, y);
	}
}

void PictureDecoder::plotWithPen() {
	for (;;) {
		// With a splatter pen each point is three bytes, the pattern number first; otherwise it is
		// two.
		if (_patternCode & kPatternSplatter) {
			if (peekByte() >= kFirstCommand)
				return;
			_patternNumber = (uint8)(nextByte() >> 1);
		}
		if (peekByte() >= kFirstCommand)
			return;
		int x = nextByte();
		if (peekByte() >= kFirstCommand)
			return;
		int y = nextByte();
		plotPattern(x, y);
	}
}

void PictureDecoder::drawStream(uint8 *buffer, const uint8 *data, uint32 length) {
	_buffer = buffer;
	_data = data;
	// Null data counts as an empty stream. The resets below keep colours and pen from leaking in
	// from the last picture.
	_length = data ? length : 0;
	_pos = 0;
	_patternCode = 0;
	_patternNumber = 0;
	_visualOn = _priorityOn = false;
	_visualColour = 15;
	_priorityColour = 4;

	// Every command, the one-argument ones too, ends at a byte of 0xF0 or
	// more, which is then read as the next command.
	while (_pos < _length) {
		int code = nextByte();
		switch (code) {
		case kCmdVisualColour:
			if (peekByte() >= kFirstCommand)
				break;
			_visualColour = nextByte() & 0x0F;
			_visualOn = true;
			break;
		case kCmdVisualOff:
			_visualOn = false;
			break;
		case kCmdPriorityColour:
			if (peekByte() >= kFirstCommand)
				break;
			_priorityColour = nextByte() & 0x0F;
			_priorityOn = true;
			break;
		case kCmdPriorityOff:
			_priorityOn = false;
			break;
		case kCmdYCorner:
			drawYCorner();
			break;
		case kCmdXCorner:
			drawXCorner();
			break;
		case kCmdAbsoluteLine:
			drawAbsoluteLine();
			break;
		case kCmdRelativeLine:
			drawRelativeLine();
			break;
		case kCmdFill:
			fill();
			break;
		case kCmdPen:
			if (peekByte() >= kFirstCommand)
				break;
			_patternCode = (uint8)nextByte();
			break;
		case kCmdPlotWithPen:
			plotWithPen();
			break;
		default:
			// Any other byte where a command is due, be it a stray argument or 0xFF, ends the
			// picture.
			return;
		}
	}
}

int PictureDecoder::decodePicture(int n, int clear) {
	debugChannel(8, kDebugLevelMain, "(%d)", n);
	if (n < 0 || n >= kMaxDirs)
		return errOK;
	GameState &game = _vm->_game;
	if (!game.sbuf)
		return errOK;
	const AgiPicture &picture = game.pictures[n];
	if (clear)
		memset(game.sbuf, kClearedPixel, kPictureWidth * kPictureHeight);
	drawStream(game.sbuf, picture.data, picture.length);
	if (clear) {
		debugChannel(8, kDebugLevelMain, "Drawing picture");
		// After a clear the earlier drawings no longer show, so the log restarts with this
		// picture.
		_vm->clearDrawingLog();
	}
	_vm->logDrawing(kDrawingPicture, n, clear);
	return errOK;
}

int PictureDecoder::unloadPicture(int n) {
	GameState &game = _vm->_game;
	// The loaded flag guards the free, and a second call does nothing. Nulling the data makes a
	// later decode of this picture draw nothing.
	if (n >= 0 && n < kMaxDirs && (game.dirPic[n].flags & kResLoaded)) {
		free(game.pictures[n].data);
		game.pictures[n].data = nullptr;
		game.pictures[n].length = 0;
		game.dirPic[n].flags &= ~kResLoaded;
	}
	return errOK;
}

void PictureDecoder::showPicture() {
	debugChannel(8, kDebugLevelMain, "Show picture!");
	GameState &game = _vm->_game;
	if (!game.sbuf)
		return;
	// The picture starts below the text rows above it: a lineMinPrint of 1 moves it down 8 pixels.
	const int offset = 8 * game.lineMinPrint;
	for (int y = 0; y < kPictureHeight; y++)
		_gfx->putPictureRow(0, offset + y, kPictureWidth, game.sbuf + y * kPictureWidth);
	_gfx->copyWholeScreen();
}

} // End of namespace Agi
