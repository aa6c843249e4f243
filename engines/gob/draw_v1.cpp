/*
 * Carries out the version-1 drawing operations and prints text items with them. Callers leave
 * parameters in the member fields; spriteOperation settles slot numbers and offsets, runs
 * drawOperation, then takes the offsets out again. printTotText reads an item's bytes and drives
 * spriteOperation once for each shape, letter or value, so the drawing position lives in _destX
 * and _destY between calls. Drawing on the back-surface slot is also reported to invalidateRect,
 * which brings it to the screen with a later blit.
 */
#include "common/util.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/scenery.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <stdio.h>
#include <string.h>

namespace Gob {

namespace {

enum {
	kScreenWidth = 320,
	kScreenHeight = 200,
	// With the closing zero this fills the 20 bytes of _valueText.
	kMaxValueChars = 19
};

// The commands of a text item's stream.
enum TextCommand {
	kTextEnd = 1,
	kTextPosition = 2,
	kTextFontColor = 3,
	kTextVariable = 0xBA
};

// The shapes a text item draws behind its text, by the command's high nibble.
enum TextShape {
	kShapeLine = 0,
	kShapeOutline = 1,
	kShapeFilled = 2
};

enum {
	// Four words for the corners and one command byte.
	kShapeRecordSize = 9,
	kShapeListEnd = 0xFFFF,
	kVariableRecordSize = 23,
	kVariableFormat = 17,
	kVariableNumber = 18,
	kFormatKindMask = 0x7F,
	kFormatFlowAfter = 0x80,
	kFormatInteger = 0,
	kFormatString = 1
};

// A fixed-point value: decimal digits padded with zeros and the separator
// before the last kind - 1 of them (kind 3: 5 is "00,05", -5 is "-0,05").
void formatFixedPoint(int32 value, int kind, char separator, char *out, size_t outSize) {
	char digits[32];
	snprintf(digits, sizeof(digits), "%d", value);
	const bool negative = value < 0;
	// The sign is cut from the text and put back after the padding, so even the lowest int32 needs
	// no negation.
	Common::String text(digits + (negative ? 1 : 0));
	// The sign counts towards the width, so a negative value gets one zero fewer. Longer numbers
	// are not padded: 123456 with kind 3 becomes "1234,56".
	while ((int)text.size() + (negative ? 1 : 0) - 1 < kind)
		text = "0" + text;
	if (negative)
		text = "-" + text;
	const int comma = (int)text.size() - kind + 1;
	Common::String result(text.c_str(), comma);
	result += separator;
	result += text.c_str() + comma;
	if (result.size() >= outSize)
		warning("Draw: a fixed-point value of %u characters is cut", (uint)result.size());
	snprintf(out, outSize, "%s", result.c_str());
}

} // End of anonymous namespace

void Draw_v1::initScreen() {
	SurfaceDesc *back = _vm->_video->createSurface(_vm->_global->_videoMode, kScreenWidth, kScreenHeight, 0);
	setSurface(_backSurface, back);
}

void Draw_v1::closeScreen() {
}

// Paints nothing, as showCursorFrame gives the picture to the cursor manager; it only ends the
// state 2 that runCursor sets on entry.
void Draw_v1::blitCursor() {
	if (_cursorIndex == -1)
		return;
	if (_cursorState == 2)
		_cursorState = 0;
}

void Draw_v1::animateCursor(int16 cursor) {
	runCursor(cursor, false);
}

// The resource number comes in _rectLeft. Numbers from kExtIdBase up load external data, which
// this method must delete; lower ones index the TOT's resource table, and their data is not
// deleted here.
void Draw_v1::drawSpriteResource() {
	SurfaceDesc *dest = sprite(_destSprite);
	const int16 id = _rectLeft;
	Game &game = *_vm->_game;
	if (id >= Game::kExtIdBase) {
		int16 width = 0, height = 0;
		int32 size = 0;
		byte *data = game.loadExtData(id, &width, &height, &size);
		if (!data)
			return;
		// The size goes back to the caller in these fields even if the destination slot is empty,
		// and it also gives the area to invalidate below.
		_rectRight = width;
		_rectBottom = height;
		if (dest)
			_vm->_video->drawPackedSprite(data, size > 0 ? (uint32)size : 0, width, height, _destX, _destY,
			                              _transparent, dest);
		delete[] data;
	} else {
		// Without a table the count is 0, so every number is refused before the table is touched.
		const int16 count = game._resTable ? game._resTable->count : 0;
		if (id < 0 || id >= count) {
			warning("Trying to load non-existent sprite (id = %d, count = %d)", id, count);
			return;
		}
		const Game::TotResourceItem &item = game._resTable->items[id];
		_rectRight = item.width;
		_rectBottom = item.height;
		const byte *data = game.loadTotResource(id);
		if (!data)
			return;
		if (dest)
			_vm->_video->drawPackedSprite(data, item.size, item.width, item.height, _destX, _destY, _transparent,
			                              dest);
	}
	if (_destSprite == kBackSurface)
		invalidateRect(_destX, _destY, _destX + _rectRight - 1, _destY + _rectBottom - 1);
}

void Draw_v1::drawLetterOperation(SurfaceDesc *dest) {
	const Font *font = _curFont >= 0 && _curFont < kFontCount ? _fonts[_curFont] : 0;
	// A sprite sheet assigned to the font number takes precedence over the font loaded in the same
	// slot.
	if (_curFont >= 0 && _curFont < kSpriteFontCount && _spriteFonts[_curFont].sprite != -1) {
		const FontToSprite &sheet = _spriteFonts[_curFont];
		SurfaceDesc *source = sprite(sheet.sprite);
		if (source && dest && sheet.cellWidth > 0 && sheet.cellHeight > 0) {
			const int16 perRow = source->_width / sheet.cellWidth;
			// A cell wider than the sheet gives 0 per row, which would divide by zero below.
			if (perRow > 0) {
				// With 8 x 8 cells, a sheet 320 wide and firstChar 32, letter 104 has index 72: 72
				// % 40 = 32 gives left 256, and 72 / 40 = 1 gives top 8.
				const int16 index = (int16)_letter - sheet.firstChar;
				const int16 left = (index % perRow) * sheet.cellWidth;
				const int16 top = (index / perRow) * sheet.cellHeight;
				_vm->_video->drawSprite(source, dest, left, top, left + sheet.cellWidth, top + sheet.cellHeight,
				                        _destX, _destY, _transparent);
			}
		}
		if (_destSprite == kBackSurface)
			invalidateRect(_destX, _destY, _destX + sheet.cellWidth, _destY + sheet.cellHeight);
		return;
	}
	if (!font)
		return;
	if (_destSprite == kBackSurface)
		invalidateRect(_destX, _destY, _destX + font->glyphWidth - 1, _destY + font->glyphHeight - 1);
	if (dest)
		_vm->_video->drawLetter(_letter, _destX, _destY, font, _transparent, _fgColor, _bgColor, dest);
}

Draw_v1::Shifts Draw_v1::settleSlotsAndOffsets(int16 operation, bool offsets) {
	// The slot number is rewritten for good, not just for this operation: 101 becomes 21, the back
	// surface.
	if (_srcSprite >= kSpriteAlias)
		_srcSprite -= kSpriteAliasShift;
	if (_destSprite >= kSpriteAlias)
		_destSprite -= kSpriteAliasShift;

	Shifts shifts = { 0, 0, 0, 0 };
	if (offsets && (_drawFlags & kBackOffsets)) {
		// For kOpLoadSprite, _rectLeft is a resource number and no position; an offset would load
		// another resource.
		if (_srcSprite == kBackSurface && operation != kOpLoadSprite) {
			shifts.rectLeft = _backOffsetX;
			shifts.rectTop = _backOffsetY;
		}
		if (_destSprite == kBackSurface) {
			shifts.destX = _backOffsetX;
			shifts.destY = _backOffsetY;
			// These operations take _rectRight and _rectBottom as a corner, which has to move
			// along with the start; for the others they are sizes or distances.
			if (operation == kOpDrawLine || (operation >= kOpDrawRect && operation <= kOpFillRectAny)) {
				_rectRight += _backOffsetX;
				_rectBottom += _backOffsetY;
			}
		}
		_rectLeft += shifts.rectLeft;
		_rectTop += shifts.rectTop;
		_destX += shifts.destX;
		_destY += shifts.destY;
	}
	return shifts;
}

void Draw_v1::spriteOperation(int16 operation) {
	const Shifts shifts = settleSlotsAndOffsets(operation, true);
	drawOperation(operation);
	// The offsets are subtracted and the old values not simply restored, because an operation may
	// move the position. From _destX 10 with offset 100, three glyphs of width 8 run from 110 to
	// 134, and 34 remains.
	_rectLeft -= shifts.rectLeft;
	_rectTop -= shifts.rectTop;
	_destX -= shifts.destX;
	_destY -= shifts.destY;
}

// The meaning of _rectRight and _rectBottom depends on the operation: a size for blits and
// kOpFillRect, the far corner for lines, outlines and the other fills, and a distance for
// kOpInvalidate. A missing surface skips the drawing, yet the back-surface slot is still
// invalidated in most cases.
void Draw_v1::drawOperation(int16 operation) {
	Video &video = *_vm->_video;
	SurfaceDesc *dest = sprite(_destSprite);
	const bool onBack = _destSprite == kBackSurface;
	switch (operation) {
	case kOpBlit: {
		SurfaceDesc *source = sprite(_srcSprite);
		if (!source || !dest)
			break;
		video.drawSprite(source, dest, _rectLeft, _rectTop, _rectLeft + _rectRight - 1, _rectTop + _rectBottom - 1,
		                 _destX, _destY, _transparent);
		if (onBack)
			invalidateRect(_destX, _destY, _destX + _rectRight - 1, _destY + _rectBottom - 1);
		break;
	}
	case kOpPutPixel:
		if (dest)
			video.putPixel(_destX, _destY, _fgColor, dest);
		if (onBack)
			invalidateRect(_destX, _destY, _destX, _destY);
		break;
	case kOpFillRect:
		if (dest)
			video.fillRect(dest, _destX, _destY, _destX + _rectRight - 1, _destY + _rectBottom - 1, _bgColor);
		if (onBack)
			invalidateRect(_destX, _destY, _destX + _rectRight - 1, _destY + _rectBottom - 1);
		break;
	case kOpDrawLine:
		if (dest)
			video.drawLine(dest, _destX, _destY, _rectRight, _rectBottom, _fgColor);
		if (onBack)
			invalidateRect(_destX, _destY, _rectRight, _rectBottom);
		break;
	case kOpInvalidate:
		// The position is the centre: _destX 100 with _rectRight 10 covers x 90 to 110.
		if (onBack)
			invalidateRect(_destX - _rectRight, _destY - _rectBottom, _destX + _rectRight, _destY + _rectBottom);
		break;
	case kOpLoadSprite:
		drawSpriteResource();
		break;
	case kOpPrintText: {
		const Font *font = _curFont >= 0 && _curFont < kFontCount ? _fonts[_curFont] : 0;
		if (!font || !_text)
			break;
		const int16 length = (int16)strlen(_text);
		// Must come before the loop, which moves _destX to the end of the text, where the next
		// output continues.
		if (onBack)
			invalidateRect(_destX, _destY, _destX + length * font->glyphWidth - 1, _destY + font->glyphHeight - 1);
		for (const char *c = _text; *c; c++) {
			if (dest)
				video.drawLetter((byte)*c, _destX, _destY, font, _transparent, _fgColor, _bgColor, dest);
			_destX += font->glyphWidth;
		}
		break;
	}
	case kOpDrawRect:
		if (dest) {
			video.drawLine(dest, _destX, _rectBottom, _rectRight, _rectBottom, _fgColor);
			video.drawLine(dest, _destX, _destY, _destX, _rectBottom, _fgColor);
			video.drawLine(dest, _rectRight, _destY, _rectRight, _rectBottom, _fgColor);
			video.drawLine(dest, _destX, _destY, _rectRight, _destY, _fgColor);
		}
		if (onBack)
			invalidateRect(_destX, _destY, _rectRight, _rectBottom);
		break;
	case kOpFillRectLow:
	case kOpFillRectAny:
		// For kOpFillRectLow, a colour above 15 means no fill, so a text item with such a
		// background byte keeps the picture behind it.
		if (dest && (operation == kOpFillRectAny || _bgColor <= 15))
			video.fillRect(dest, _destX, _destY, _rectRight, _rectBottom, _bgColor);
		if (onBack)
			invalidateRect(_destX, _destY, _rectRight, _rectBottom);
		break;
	case kOpDrawLetter:
		drawLetterOperation(dest);
		break;
	default:
		break;
	}
}

// The record must be whole, as it is read here without a bounds check. The format's top bit sets
// flowAfter and the rest is the kind: 0x83 is a fixed-point value of kind 3 with flow.
void Draw_v1::printVariable(const byte *record, bool &flowAfter, char separator) {
	const byte format = record[kVariableFormat];
	// The number is a little-endian word counting 4-byte variables, so bytes 10 and 0 mean byte
	// offset 40.
	const int32 offset = (int32)(record[kVariableNumber] | (record[kVariableNumber + 1] << 8)) * 4;
	const int kind = format & kFormatKindMask;
	flowAfter = (format & kFormatFlowAfter) != 0;
	Inter &inter = *_vm->_inter;
	if (kind == kFormatInteger) {
		snprintf(_valueText, sizeof(_valueText), "%d", (int32)inter.readVar32(offset));
	} else if (kind == kFormatString) {
		int i = 0;
		for (; i < kMaxValueChars; i++) {
			const byte c = inter.readVar8(offset + i);
			if (!c)
				break;
			_valueText[i] = (char)c;
		}
		_valueText[i] = 0;
	} else {
		formatFixedPoint((int32)inter.readVar32(offset), kind, separator, _valueText, sizeof(_valueText));
	}
	_text = _valueText;
}

uint32 Draw_v1::drawItemFrame(const ItemReader &item, int16 left, int16 top, int16 right, int16 bottom,
                              uint16 &savedFlags) {
	int16 *captures = _vm->_scenery->_captureCounterPtr;
	if (_drawFlags & kCaptureText) {
		// The capture must come before any drawing, or kRestoreText would later bring back the
		// text's own background.
		_vm->_game->capturePush(left, top, right - left + 1, bottom - top + 1);
		if (captures)
			(*captures)++;
	}

	_destX = left;
	_destY = top;
	_rectRight = right;
	_rectBottom = bottom;
	_destSprite = kBackSurface;
	_bgColor = item.byteAt(8);
	_transparent = 1;
	spriteOperation(kOpFillRectLow);

	savedFlags = _drawFlags;
	// The background fill above still obeyed the caller's kNoInvalidate; shapes and letters from
	// here on are always recorded, until the caller restores savedFlags.
	_drawFlags &= ~kNoInvalidate;
	_bgColor = 0;

	uint32 pos = 9;
	for (;;) {
		// The end mark is taken as the next shape's x before it is seen.
		_destX = (int16)item.wordAt(pos);
		// Reads past the end give 0, never the end mark, so the length test is what stops a cut
		// list.
		if (item.wordAt(pos) == kShapeListEnd || !item.has(pos, kShapeRecordSize))
			break;
		_destX = left + (int16)item.wordAt(pos);
		_destY = top + (int16)item.wordAt(pos + 2);
		_rectRight = left + (int16)item.wordAt(pos + 4);
		_rectBottom = top + (int16)item.wordAt(pos + 6);
		const byte command = item.byteAt(pos + 8);
		// The low nibble is the colour: 0x2C fills with colour 12. An unknown shape draws nothing,
		// but its record is still stepped over.
		switch (command >> 4) {
		case kShapeLine:
			_fgColor = command & 0x0F;
			spriteOperation(kOpDrawLine);
			break;
		case kShapeOutline:
			_fgColor = command & 0x0F;
			spriteOperation(kOpDrawRect);
			break;
		case kShapeFilled:
			_bgColor = command & 0x0F;
			spriteOperation(kOpFillRectAny);
			break;
		default:
			break;
		}
		pos += kShapeRecordSize;
	}
	return pos + 2;
}

// Walks the item with two positions: pos runs through the character stream, while records runs
// through the variable records behind it, one for each variable mark in order.
void Draw_v1::printTotText(int16 id) {
	_vm->_cdrom->startTotTrack();
	// The item is read up to its end byte; only the end of the text data
	// bounds the reads.
	uint32 available = 0;
	const byte *data = _vm->_game->textData(id, 0, &available);
	if (!data)
		return;
	const ItemReader item(data, available);
	// The top bit is not part of the coordinate: 0x8010 gives 16.
	const int16 left = (int16)(item.wordAt(0) & 0x7FFF);
	const int16 top = (int16)item.wordAt(2);
	const int16 right = (int16)item.wordAt(4);
	const int16 bottom = (int16)item.wordAt(6);
	uint16 savedFlags = 0;
	uint32 pos = drawItemFrame(item, left, top, right, bottom, savedFlags);
	int16 *captures = _vm->_scenery->_captureCounterPtr;

	// The variable records follow the stream's end byte.
	uint32 records = pos;
	while (item.has(records, 1) && item.byteAt(records) != kTextEnd) {
		const byte command = item.byteAt(records);
		// These lengths must match the steps of the printing loop below, or the records would be
		// looked for in the wrong place. A position takes its command and two words, a font change
		// its command and one byte.
		records += command == kTextPosition ? 5 : command == kTextFontColor ? 2 : 1;
	}
	records++;

	while (item.has(pos, 1) && item.byteAt(pos) != kTextEnd) {
		const byte command = item.byteAt(pos);
		// Looked up anew each time, since a font command may have changed _curFont. Without a font
		// the width is 0 and _destX does not advance.
		const Font *font = _curFont >= 0 && _curFont < kFontCount ? _fonts[_curFont] : 0;
		const int16 glyphWidth = font ? font->glyphWidth : 0;
		if (command == kTextPosition) {
			_destX = left + (int16)item.wordAt(pos + 1);
			_destY = top + (int16)item.wordAt(pos + 3);
			pos += 5;
		} else if (command == kTextFontColor) {
			_curFont = item.byteAt(pos + 1) >> 4;
			_fgColor = item.byteAt(pos + 1) & 0x0F;
			pos += 2;
		} else if (command == kTextVariable) {
			pos++;
			if (!item.has(records, kVariableRecordSize)) {
				warning("Draw::printTotText(): text %d lacks the record of a variable", id);
				break;
			}
			bool flowAfter = false;
			printVariable(item.at(records), flowAfter);
			records += kVariableRecordSize;
			// Printing moves _destX past the value. Without the flow bit, the text goes on one
			// glyph after the mark, whatever the value's length.
			const int16 markX = _destX;
			spriteOperation(kOpPrintText);
			if (!flowAfter) {
				_destX = markX + glyphWidth;
				continue;
			}
			if (item.byteAt(pos) == ' ') {
				// With the flow bit, the text follows the printed value, and a run of spaces after
				// the mark shrinks to the width of one glyph.
				_destX += glyphWidth;
				while (item.has(pos, 1) && item.byteAt(pos) == ' ')
					pos++;
				if (item.byteAt(pos) == kTextPosition && (int16)item.wordAt(pos + 3) == _destY)
					pos += 5;
			} else if (item.byteAt(pos) == kTextPosition && (int16)item.wordAt(pos + 3) == _destY) {
				_destX += glyphWidth;
				pos += 5;
			}
		} else {
			_letter = command;
			spriteOperation(kOpDrawLetter);
			_destX += glyphWidth;
			pos++;
		}
	}

	_drawFlags = savedFlags;
	// The wait comes before the restore, so the text stays until checkCollisions returns. The pop
	// then needs a counted capture, and the counter goes down with it to stay in step.
	if (_drawFlags & kWaitAfterText)
		_vm->_game->checkCollisions(0, 0, 0, 0);
	if ((_drawFlags & kRestoreText) && captures && *captures > 0) {
		(*captures)--;
		_vm->_game->capturePop(1);
	}
}

} // End of namespace Gob
