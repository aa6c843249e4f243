/*
 * Sets up the version-2 screen surfaces, chooses the mouse cursor, carries out sprite operations
 * and prints a script's text items. printTotText walks an item's command stream and gathers
 * characters in _lineText; flushLine then prints the run through spriteOperation, by way of
 * printTextCentered when centring is on. These steps pass their arguments through shared drawing
 * members such as _destX, _destY, _text and _curFont, so a caller sets them before the operation.
 * spriteOperation scales and shifts them for the drawing and then puts them back, apart from
 * _rectBottom and the advance after a text.
 */
#include "common/util.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/scenery.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kCursorSheetWidth = 32,
	kCursorSheetHeight = 16,
	kCursorSheetFlags = 2,
	kBackendCursorSide = 16,
	kCursorPassBit = 1,
	kCursorShownBit = 2,
	kSheetScreenWidth = 320,
	// Background colours that a version-2 fill leaves alone.
	kNoFillA = 16,
	kNoFillB = 144,
	// Set in the first word of an item, which also holds its left edge in the low 15 bits;
	// printTotText masks the flag off before using the position.
	kHiddenItem = 0x8000,
	// The last TOT version whose text streams know only the version-1
	// commands: their bytes 4 to 31 are spaces.
	kOldTextVersion = 0x31,
	kAreaIdBase = 0xD000,
	kAreaFlags = 2,
	kTwoByteMarker = 0xFF,
	kTwoByteMarkerSize = 3,
	kCentringMask = 0x0F,
	kAreaNumberFlag = 0x80,
	kAreaRectFlag = 0x40,
	// Variables the centring function reads: the caller's id, then the
	// rectangle's left, top, width and height.
	kCentringIdVar = 17
};

// The commands of a later text item's stream.
enum TextCommand {
	kTextEnd = 1,
	kTextPosition = 2,
	kTextFontColor = 3,
	kTextColor = 4,
	kTextPositionToo = 5,
	kTextArea = 6,
	kTextCentringOff = 7,
	kTextUnderlineOn = 8,
	kTextUnderlineOff = 9,
	kTextTwoByte = 10,
	kTextVariable = 0xBA
};

enum {
	// The records follow the stream's end byte, and printTotText takes the next one at each
	// kTextVariable, so their order must match the stream's.
	kVariableRecordSize = 23
};

// The bytes a command takes with its arguments, at pos of the stream.
uint32 commandLength(const byte *stream, uint32 size, uint32 pos) {
	const byte command = stream[pos];
	// A command in the last byte has no argument to read, so it counts as 0 and the length still
	// comes out as at least 1, which keeps a walking loop moving.
	const byte argument = pos + 1 < size ? stream[pos + 1] : 0;
	switch (command) {
	case kTextPosition:
	case kTextPositionToo:
		return 5;
	case kTextFontColor:
	case kTextColor:
		return 2;
	case kTextArea:
		// The argument's two top flags announce a 2-byte area number and an 8-byte rectangle: 0xC3
		// gives 2 + 2 + 8 = 12 bytes, 0x03 just 2.
		return 2 + ((argument & kAreaNumberFlag) ? 2 : 0) + ((argument & kAreaRectFlag) ? 8 : 0);
	case kTextTwoByte:
		return 2 + 2 * (uint32)argument;
	default:
		return 1;
	}
}

} // End of anonymous namespace

Draw_v2::Draw_v2(GobEngine *vm) : Draw_v1(vm) {
	// Makes the line an empty string until printTotText fills it with spaces for its first item.
	memset(_lineText, 0, sizeof(_lineText));
}

void Draw_v2::initScreen() {
	Video &video = *_vm->_video;
	_viewScrollX = 0;
	_viewScrollY = 0;

	createSpriteSurface(kBackSurface, video._surfWidth, video._surfHeight, 0);
	setSurface(_backSurface, _sprites[kBackSurface]);
	if (_backSurface)
		video.clearSurface(_backSurface);

	createSpriteSurface(kCursorSurface, kCursorSheetWidth, kCursorSheetHeight, kCursorSheetFlags);
	setSurface(_cursorSheetStore, _sprites[kCursorSurface]);
	setSurface(_cursorSheet, _sprites[kCursorSurface]);
	setSurface(_backendCursor, video.createSurface(_vm->_global->_videoMode, kBackendCursorSide,
	                                               kBackendCursorSide, Video::UNALIGNED_WIDTH));

	// Operations address surfaces by slot number, so the screen and the back surface must both sit
	// in their slots before anything is drawn.
	setSprite(kFrontSurface, _frontSurface);
	setSprite(kBackSurface, _backSurface);
}

void Draw_v2::closeScreen() {
	freeSprite(kCursorSurface);
	// The sheet is held by its slot and by two members, so clearing the slot alone would leave the
	// members set.
	setSurface(_cursorSheet, 0);
	setSurface(_cursorSheetStore, 0);
	setSurface(_backendCursor, 0);
	freeSprite(kBackSurface);
}

void Draw_v2::blitCursor() {
	if (_cursorIndex == -1)
		return;
	// Copies the pass bit into the shown bit and leaves the other bits alone: state 1 becomes 3,
	// state 2 becomes 0. With no cursor chosen the state stays as it was.
	_cursorState = (_cursorState & ~kCursorShownBit) | ((_cursorState & kCursorPassBit) << 1);
}

void Draw_v2::animateCursor(int16 cursor) {
	runCursor(cursor, true);
}

// Returns the cursor for the area under the mouse, or 0 when none asks for one. The first match
// that sets a cursor keeps it against later ones, except that an area with a low flag digit above
// 2 decides at once.
int16 Draw_v2::cursorForAreas() const {
	const Game::Collision *areas = _vm->_game->_areas;
	if (!areas)
		return 0;
	const uint16 x = (uint16)_vm->_global->_interMouseX;
	const uint16 y = (uint16)_vm->_global->_interMouseY;
	int16 cursor = 0;
	// A left edge of -1 ends the list, so entries behind it are not looked at.
	for (int i = 0; i < Game::kCollisionCount && areas[i].left != -1; i++) {
		const Game::Collision &area = areas[i];
		const uint16 flags = (uint16)area.flags;
		// The ids addTextArea passes for small area numbers, 0xD000 and up, contain bit 0x4000, so
		// areas with such ids do not change the cursor.
		if ((flags & 0x0F00) || (area.id & 0x4000))
			continue;
		// Both edges belong to the area. The comparison is unsigned, so a left of -5 counts as
		// 65531 and lies to the right of any ordinary mouse position.
		if ((uint16)area.left > x || (uint16)area.right < x || (uint16)area.top > y || (uint16)area.bottom < y)
			continue;
		if (flags & 0xF000) {
			// An area that names its own cursor in its top four bits.
			if (cursor == 0)
				cursor = flags >> 12;
		} else if ((flags & 0x0F) > 2) {
			// Wins over a cursor found earlier in the list, which is why it returns instead of
			// storing the value.
			return 3;
		} else if ((flags & 0x00F0) != 0x10 && cursor == 0) {
			cursor = 1;
		}
	}
	return cursor;
}

// Runs one operation on the current drawing members. The slots and offsets are settled first, then
// the members are saved, scaled and drawn with; the saved values therefore already contain the
// shifts, which come off again at the end.
void Draw_v2::spriteOperation(int16 operation) {
	const int16 op = operation & kOperationMask;
	const Shifts shifts = settleSlotsAndOffsets(op, !(operation & kNoBackOffsets));

	// The caller's parameters survive the operation; only _rectBottom keeps
	// what a sprite resource set.
	const int16 rectLeft = _rectLeft, rectTop = _rectTop, rectRight = _rectRight;
	const int16 destX = _destX, destY = _destY, destSprite = _destSprite, srcSprite = _srcSprite;
	scaleCoords(0, &_destX, &_destY);
	scaleCoords(0, &_rectRight, &_rectBottom);

	drawOperation(op);

	int16 textAdvance = 0;
	if (op == kOpPrintText && _text) {
		const Font *f = font(_curFont);
		// The advance counts one glyph width for every character, also for a proportional font. It
		// replaces whatever movement drawText made in _destX, and is 0 when the slot has no font.
		textAdvance = (int16)(strlen(_text) * (f ? f->glyphWidth : 0));
	}
	// Taking the shifts off returns the caller's own coordinates; without this, repeated
	// operations would drift by the offsets each time.
	_rectLeft = rectLeft - shifts.rectLeft;
	_rectTop = rectTop - shifts.rectTop;
	_rectRight = rectRight;
	_destX = destX + textAdvance - shifts.destX;
	_destY = destY - shifts.destY;
	_destSprite = destSprite;
	_srcSprite = srcSprite;
}

void Draw_v2::drawOperation(int16 operation) {
	Video &video = *_vm->_video;
	SurfaceDesc *dest = sprite(_destSprite);
	const bool onBack = _destSprite == kBackSurface;
	switch (operation) {
	case kOpInvalidate:
		// _rectRight serves as the radius here, and the invalidated box reaches that far to both
		// sides of the centre, with _rectBottom as its vertical reach.
		if (dest)
			video.drawCircle(dest, _destX, _destY, _rectRight, _fgColor);
		if (onBack)
			invalidateRect(_destX - _rectRight, _destY - _rectBottom, _destX + _rectRight, _destY + _rectBottom);
		break;
	case kOpPrintText:
		drawText(dest);
		break;
	case kOpFillRectLow:
		if (dest && _bgColor != kNoFillA && _bgColor != kNoFillB)
			video.fillRect(dest, _destX, _destY, _rectRight, _rectBottom, _bgColor);
		// The area is invalidated even when the colour is one of the two that leave it unfilled.
		if (onBack)
			invalidateRect(_destX, _destY, _rectRight, _rectBottom);
		break;
	case kOpDrawLetter:
		Draw_v1::drawOperation(kOpBlit);
		break;
	default:
		Draw_v1::drawOperation(operation);
		break;
	}
}

// Draws _text at _destX and _destY in one of four ways: cells of a sprite sheet, a two-byte run, a
// fixed-width string, or letter by letter with a proportional font. Each way moves _destX past the
// text, and that end position sets the right edge of the invalidated area.
void Draw_v2::drawText(SurfaceDesc *dest) {
	if (!_text)
		return;
	const Font *f = font(_curFont);
	const int16 startX = _destX;
	int16 height = f ? f->glyphHeight : 0;

	if (_curFont >= 0 && _curFont < kSpriteFontCount && _spriteFonts[_curFont].sprite != -1) {
		const FontToSprite &sheet = _spriteFonts[_curFont];
		SurfaceDesc *source = sprite(sheet.sprite);
		// The front and back surfaces count as 320 pixels wide whatever their real width, so a
		// font kept on a wider scrolling surface still has its rows laid out for 320.
		const int16 sheetWidth = source == _frontSurface || source == _backSurface ? kSheetScreenWidth
			: source ? source->_width : 0;
		const int16 perRow = sheet.cellWidth > 0 ? sheetWidth / sheet.cellWidth : 0;
		for (const char *c = _text; *c; c++) {
			if (source && dest && perRow > 0 && sheet.cellHeight > 0) {
				// With cells 8 wide on a 320-pixel sheet a row holds 40. If firstChar is 32, 'a'
				// (97) has index 65, which is column 25 of row 1: left 200, top one cell height.
				const int16 index = (int16)(byte)*c - sheet.firstChar;
				const int16 left = (index % perRow) * sheet.cellWidth;
				const int16 top = (index / perRow) * sheet.cellHeight;
				_vm->_video->drawSprite(source, dest, left, top, left + sheet.cellWidth - 1,
				                        top + sheet.cellHeight - 1, _destX, _destY, _transparent);
			}
			_destX += sheet.cellWidth;
		}
		// The invalidated rows are the real font's; a slot without one
		// takes the cells' height.
		if (!f)
			height = sheet.cellHeight;
	} else if (!f) {
		return;
	} else if (!f->charWidths) {
		// The marker is looked for only with a font that has no width table; a proportional font
		// draws byte 0xFF as a letter.
		if ((byte)_text[0] == kTwoByteMarker) {
			drawTwoByteText(dest, f);
		} else {
			drawString(_text, _destX, _destY, _fgColor, _bgColor, _transparent, dest, f);
			_destX += (int16)(strlen(_text) * f->glyphWidth);
		}
	} else {
		for (const char *c = _text; *c; c++) {
			if (dest)
				_vm->_video->drawLetter((byte)*c, _destX, _destY, f, _transparent, _fgColor, _bgColor, dest);
			_destX += (int16)f->charWidth((byte)*c);
		}
	}

	if (_destSprite == kBackSurface)
		invalidateRect(startX, _destY, _destX - 1, _destY + height - 1);
}

// Draws a run whose text is just a marker and a 16-bit offset, low byte first: FF 34 12 points to
// 0x1234 in the text table. A text from elsewhere must hold three bytes before the offset is read.
// _lineText is exempt because flushLine keeps all three, and a zero offset byte would make strlen
// stop early.
void Draw_v2::drawTwoByteText(SurfaceDesc *dest, const Font *f) {
	_vm->validateLanguage();
	// The marker's offset: the second and third bytes, both of them, since
	// a text table longer than 255 bytes keeps its commands beyond that.
	if (_text != _lineText && strlen(_text) < kTwoByteMarkerSize)
		return;
	const Game::TotTexts *texts = _vm->_game->_textTable;
	if (!texts || !texts->data)
		return;
	const uint32 offset = (byte)_text[1] | ((byte)_text[2] << 8);
	// The bound covers the command byte and the count after it, so both can be read below.
	if (offset + 2 > texts->dataSize || texts->data[offset] != kTextTwoByte) {
		warning("Draw: no two-byte text at offset %u", offset);
		return;
	}
	const uint32 count = texts->data[offset + 1];
	// Whole characters left after the two command bytes: with 100 bytes of data and offset 90 this
	// is 4, so a count of 6 draws 4.
	const uint32 available = (texts->dataSize - offset - 2) / 2;
	if (count > available)
		warning("Draw: a two-byte text of %u characters is cut to %u", count, available);
	// The characters side by side, a cell each, as many cells as the
	// command gave the line.
	const byte *codes = texts->data + offset + 2;
	for (uint32 i = 0; i < MIN(count, available); i++) {
		const uint16 code = codes[2 * i] | (codes[2 * i + 1] << 8);
		if (dest)
			_vm->_video->drawLetter((int16)code, _destX, _destY, f, _transparent, _fgColor, _bgColor, dest);
		_destX += f->glyphWidth;
	}
}

// Runs the script's centring function, if it names one, and then prints the string in the middle
// of the rectangle. The function runs even for a null or empty string, which ends the method
// before any drawing member is set here.
void Draw::printTextCentered(int16 id, int16 left, int16 top, int16 right, int16 bottom, const char *str,
                             int16 fontIndex, int16 color) {
	scaleCoords(0, &left, &top);
	scaleCoords(0, &right, &bottom);
	Game &game = *_vm->_game;
	const uint32 function = game.totUint16(Game::kTotCenterFunction);
	if (function != 0) {
		if (function >= game._totSize) {
			warning("Draw: the centring function at %u lies beyond the script", function);
		} else {
			Inter &inter = *_vm->_inter;
			inter.writeVariable(kCentringIdVar, (uint32)(int32)id);
			inter.writeVariable(kCentringIdVar + 1, (uint32)(int32)left);
			inter.writeVariable(kCentringIdVar + 2, (uint32)(int32)top);
			// The edges are inclusive, hence the + 1: left 10 and right 109 give a width of 100.
			inter.writeVariable(kCentringIdVar + 3, (uint32)(int32)(right - left + 1));
			inter.writeVariable(kCentringIdVar + 4, (uint32)(int32)(bottom - top + 1));
			Global &global = *_vm->_global;
			// The nested block moves the script pointer, so the caller's position is put back
			// afterwards; otherwise the running script would go on inside the function.
			const byte *saved = global._scriptPtr;
			global._scriptPtr = game._totData + function;
			inter.runFuncBlock(Inter::kBlockNested);
			global._scriptPtr = saved;
		}
	}
	if (!str || !*str)
		return;
	_curFont = fontIndex;
	_destX = left;
	_destY = top;
	_fgColor = color;
	_transparent = 1;
	_text = str;
	const Font *f = font(fontIndex);
	int16 width = 0;
	for (const char *c = str; *c; c++)
		width += f ? (int16)f->charWidth((byte)*c) : 0;
	// Half of the spare width goes to the left: a 40-pixel text in 100 pixels starts 30 further
	// right. The text width is summed from the single characters, so proportional fonts are
	// centred too.
	_destX += (right - left + 1 - width) / 2;
	spriteOperation(kOpPrintText);
}

void Draw_v2::addTextArea(int16 area, int16 left, int16 top, int16 right, int16 bottom) {
	_vm->_game->addNewCollision((int16)(kAreaIdBase + area), left, top, right, bottom, kAreaFlags, 0, 0, 0);
}

// Appends one character with the underlining now in force. The last cell stays free for the
// terminator flushLine writes, so a full line refuses the character and returns false.
bool Draw_v2::putIntoLine(Line &line, char c) {
	if (line.length >= kLineLength - 1) {
		warning("Draw: a text line longer than %d characters is cut", kLineLength - 1);
		return false;
	}
	_lineText[line.length] = c;
	line.underlined[line.length] = line.underline;
	line.length++;
	return true;
}

// Stops at the first refusal, so a long string gives one warning instead of one for each lost
// character.
void Draw_v2::putIntoLine(Line &line, const char *str) {
	for (; *str; str++) {
		if (!putIntoLine(line, *str))
			return;
	}
}

// Prints the gathered run and prepares the line for the next one. Position, font, colour, centring
// and underline mode stay in force; the characters, their underlining and the end mark are reset.
void Draw_v2::flushLine(Line &line) {
	// A two-byte run keeps its marker and offset whatever its length, and
	// is as wide as its characters.
	const bool twoByte = (byte)_lineText[0] == kTwoByteMarker;
	// A value that owns one cell is longer than the line's length, so the larger of the two marks
	// the end. A two-byte run of one character has length 1, and needs the raised end so that the
	// terminator does not cut off its offset.
	int16 end = MIN<int16>(MAX(line.length, line.endMark), kLineLength - 1);
	if (twoByte)
		end = MAX<int16>(end, kTwoByteMarkerSize);
	_lineText[end] = 0;
	const Font *lineFont = font(line.font);
	const int16 glyphWidth = lineFont ? lineFont->glyphWidth : 0;
	const int16 glyphHeight = lineFont ? lineFont->glyphHeight : 0;
	// strlen stops at a zero byte within the run, so the cells behind it add no width.
	const int16 width = (int16)((twoByte ? line.length : strlen(_lineText)) * glyphWidth);

	if ((line.centring & kCentringMask) == 0) {
		_curFont = line.font;
		_fgColor = line.color;
		_destX = line.x;
		_destY = line.y;
		_text = _lineText;
		spriteOperation(kOpPrintText);
		// A value that owns one cell prints past the line's length: its
		// tail keeps the underlining it was copied with.
		const int16 printed = twoByte ? line.length : end;
		for (int16 i = 0; i < printed; i++) {
			if (!line.underlined[i])
				continue;
			// Each marked cell gets its own line just below the glyphs: at x 20 with glyphs 8
			// wide, cell 2 runs from 36 to 43. All four coordinates are set each time, since
			// spriteOperation does not restore _rectBottom.
			_destX = line.x + i * glyphWidth;
			_destY = line.y + glyphHeight;
			_rectRight = _destX + glyphWidth - 1;
			_rectBottom = _destY;
			spriteOperation(kOpDrawLine);
		}
	} else {
		if (line.area != -1)
			addTextArea(line.area, line.x - 2, line.y - 2, line.x + width + 1, line.y + glyphHeight + 1);
		printTextCentered(line.centring & kCentringMask, line.x, line.y, line.x + width - 1,
		                  line.y + glyphHeight - 1, _lineText, line.font, line.color);
	}

	const Font *current = font(_curFont);
	// A run that follows without a position command starts where this one's counted cells end, not
	// after a value's overhanging tail.
	line.x += line.length * (current ? current->glyphWidth : 0);
	memset(_lineText, ' ', kLineLength);
	_lineText[kLineLength] = 0;
	memset(line.underlined, 0, sizeof(line.underlined));
	line.length = 0;
	line.endMark = -1;
}

// Prints one text item in two passes. The first finds the end of the stream, where the variable
// records begin; the second carries out the commands and flushes the line when one of them changes
// the place or look of the text.
void Draw_v2::printTotText(int16 id) {
	Game &game = *_vm->_game;
	if (!game._textTable || !game._textTable->data)
		return;
	_vm->validateLanguage();
	// The size the item's entry records bounds only the search for its
	// variable records; everything else is read up to the end byte, within
	// the text data.
	uint32 size = 0, available = 0;
	const byte *data = game.textData(id, &size, &available);
	if (!data)
		return;
	const ItemReader item(data, available);
	if ((_drawFlags & kHideMarkedTexts) && (item.wordAt(0) & kHiddenItem))
		return;
	const int16 left = (int16)(item.wordAt(0) & 0x7FFF);
	const int16 top = (int16)item.wordAt(2);
	const int16 right = (int16)item.wordAt(4);
	const int16 bottom = (int16)item.wordAt(6);
	uint16 savedFlags = 0;
	const uint32 start = drawItemFrame(item, left, top, right, bottom, savedFlags);

	// An old script's streams hold spaces where later commands would be:
	// they become spaces in the loaded data once and for all.
	const bool oldStream = game.totByte(Game::kTotVersion) <= kOldTextVersion;
	// The spaces are written into the text data itself, so a second print of the item finds them
	// already there.
	byte *stream = const_cast<byte *>(data);
	uint32 records = start;
	while (records < size && item.byteAt(records) != kTextEnd) {
		const byte command = item.byteAt(records);
		if (oldStream && command >= 4 && command <= 31) {
			stream[records] = ' ';
			records++;
		} else {
			// Arguments are skipped as a unit, because an argument byte of 1 would otherwise pass
			// for the end command.
			records += commandLength(data, available, records);
		}
	}
	records++;

	Line line;
	memset(&line, 0, sizeof(line));
	line.endMark = -1;
	memset(_lineText, ' ', kLineLength);
	_lineText[kLineLength] = 0;
	_transparent = 1;
	_bgColor = 0;

	uint32 pos = start;
	while (item.has(pos, 1)) {
		const byte command = item.byteAt(pos);
		// Commands 1 to 7 and the two-byte command print what was gathered under the old settings
		// first. Underlining (8 and 9) and variables do not flush, so they can change or extend
		// the line in its middle.
		if (line.length > 0 && ((command >= kTextEnd && command <= kTextCentringOff) || command == kTextTwoByte))
			flushLine(line);
		if (command == kTextEnd)
			break;
		switch (command) {
		case kTextPosition:
		case kTextPositionToo:
			line.x = left + (int16)item.wordAt(pos + 1);
			line.y = top + (int16)item.wordAt(pos + 3);
			pos += 5;
			break;
		case kTextFontColor:
			// One byte carries both: 0x35 selects font 3 and colour 5. The top bit is ignored.
			line.font = (item.byteAt(pos + 1) >> 4) & 7;
			line.color = item.byteAt(pos + 1) & 15;
			pos += 2;
			break;
		case kTextColor:
			line.color = item.byteAt(pos + 1);
			pos += 2;
			break;
		case kTextArea: {
			const byte flags = item.byteAt(pos + 1);
			uint32 at = pos + 2;
			line.centring = flags;
			line.area = -1;
			if (flags & kAreaNumberFlag) {
				line.area = (int16)item.wordAt(at);
				at += 2;
			}
			if (flags & kAreaRectFlag) {
				// The stream stores left, right, top, bottom, relative to the item's corner, while
				// addTextArea takes left, top, right, bottom; hence the offsets 0, 4, 2, 6.
				addTextArea(line.area, left + (int16)item.wordAt(at), top + (int16)item.wordAt(at + 4),
				            left + (int16)item.wordAt(at + 2), top + (int16)item.wordAt(at + 6));
				at += 8;
			}
			pos = at;
			break;
		}
		case kTextCentringOff:
			line.centring = 0;
			pos++;
			break;
		case kTextUnderlineOn:
			line.underline = true;
			pos++;
			break;
		case kTextUnderlineOff:
			line.underline = false;
			pos++;
			break;
		case kTextTwoByte: {
			const uint32 count = item.byteAt(pos + 1);
			// The offset counts from the start of the text table, as drawTwoByteText expects, and
			// points at this command, so the count is found behind it again. The line's length
			// then counts characters, not the bytes in _lineText.
			const uint32 offset = (uint32)(data - game._textTable->data) + pos;
			_lineText[0] = (char)kTwoByteMarker;
			_lineText[1] = (char)(offset & 0xFF);
			_lineText[2] = (char)((offset >> 8) & 0xFF);
			_lineText[3] = 0;
			for (uint32 i = 0; i < count && line.length < kLineLength - 1; i++)
				line.underlined[line.length++] = line.underline;
			pos += 2 + 2 * count;
			break;
		}
		case kTextVariable: {
			pos++;
			if (!item.has(records, kVariableRecordSize)) {
				warning("Draw::printTotText(): text %d lacks the record of a variable", id);
				// Moving to the end of the data stops the loop, as the following variables would
				// have no record either.
				pos = item.size();
				break;
			}
			bool flowAfter = false;
			printVariable(item.at(records), flowAfter, _vm->_global->_language == 2 ? '.' : ',');
			records += kVariableRecordSize;
			const int16 oldLength = line.length;
			putIntoLine(line, _valueText);
			if (flowAfter) {
				// The value owns one cell; what follows overwrites its tail.
				line.endMark = line.length;
				// With 4 characters before it, the value 1234 sets the end mark to 8 and the
				// length to 5: the next character replaces the 2, and cells that are not
				// overwritten still print.
				line.length = MIN<int16>(oldLength + 1, kLineLength - 1);
				break;
			}
			if (item.byteAt(pos) == ' ') {
				putIntoLine(line, " ");
				// A run of spaces after a value shrinks to the one just added.
				while (item.has(pos, 1) && item.byteAt(pos) == ' ')
					pos++;
				if (item.byteAt(pos) == kTextPosition && (int16)item.wordAt(pos + 3) == _destY)
					pos += 5;
			} else if (item.byteAt(pos) == kTextPosition && (int16)item.wordAt(pos + 3) == _destY) {
				putIntoLine(line, " ");
				pos += 5;
			}
			break;
		}
		default:
			// A zero byte too takes its cell: the printed run ends there.
			putIntoLine(line, (char)command);
			pos++;
			break;
		}
	}

	_drawFlags = savedFlags;
	// Tested after the flags are restored, so the wait depends on the saved flags rather than on
	// those in force while the item was printed.
	if (_drawFlags & kWaitAfterText) {
		game.checkCollisions(0, 0, 0, 0);
		int16 *captures = _vm->_scenery->_captureCounterPtr;
		if (captures && *captures > 0) {
			(*captures)--;
			game.capturePop(1);
		}
	}
}

} // End of namespace Gob
