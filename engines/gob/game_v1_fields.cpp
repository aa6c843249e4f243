/*
 * Draws and edits the text fields of a collision block and compares what was typed with the
 * script's answers. editInputAreas draws the fields, keeps track of the current one and hands it
 * to inputArea, which blinks the cursor, polls checkCollisions and returns the key that leaves the
 * field. Changes go straight back to the field's script variable, and checkFields reads the texts
 * from there when the block ends. Descriptors and field areas are matched by order, so the n-th
 * descriptor belongs to the n-th field in the table.
 */
#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <stdio.h>
#include <string.h>

namespace Gob {

namespace {

// The high byte is the scan code, the low byte the character; keys without a character have 0
// there.
enum Key {
	kKeyEnter = 0x1C0D,
	kKeyEscape = 0x011B,
	kKeyBackspace = 0x0E08,
	kKeyDelete = 0x5300,
	kKeyLeft = 0x4B00,
	kKeyRight = 0x4D00,
	kKeyUp = 0x4800,
	kKeyDown = 0x5000,
	kKeyF1 = 0x3B00,
	kKeyF10 = 0x4400
};

// Field kinds: 3 to 10; 5 to 8 check answers (5, 6 folded), 9 and 10 take
// numbers; the even ones have a second block.
enum {
	kFieldFirst = 3,
	kFieldLast = 10,
	kFieldFoldedFirst = 5,
	kFieldFoldedLast = 6,
	kFieldExactLast = 8,
	kFieldNumericFirst = 9,
	kKindMask = 0x0F,
	kBlockGroup = 0x8000,
	kGroupBits = 0xC000,
	// The later versions draw without the back surface's offsets, every
	// character as wide as the font's cell, and unscaled.
	kOpNoOffsets = 0x10,
	kFieldScaleMode = 2,
	kVarCursorPos = 56,
	kVarFieldsResult = 17,
	kVarFieldsLast = 56,
	kBlinkMillis = 300,
	kBlinkCycleMillis = 600,
	kTextRowOffset = 8
};

// What a numeric field takes, and what it stores for each.
const char kNumericTyped[] = "0123456789-.,+ ";
// Matched with kNumericTyped by position, so both must keep the same length: a typed '.' at
// position 11 is stored as ','.
const char kNumericStored[] = "0123456789-,,+ ";

bool isFunctionKey(int16 key) {
	return key >= kKeyF1 && key <= kKeyF10 && (key & 0xFF) == 0;
}

} // End of anonymous namespace

bool Game_v1::isField(int i) const {
	if (i >= areaCount())
		return false;
	const Collision &area = _areas[i];
	const int16 kind = area.flags & kKindMask;
	const bool group = laterAreaRules() ? ((uint16)area.id & kGroupBits) == kBlockGroup : (area.id & kBlockGroup) != 0;
	return area.left != -1 && group && kind >= kFieldFirst && kind <= kFieldLast;
}

void Game_v1::drawField(int16 x, int16 y, int16 width, int16 height, int16 bgColor, int16 textColor,
                        const char *text, int16 font) {
	Draw &draw = *_vm->_draw;
	draw._destSprite = Draw::kBackSurface;
	draw._destX = x;
	draw._destY = y;
	draw._rectRight = width;
	draw._rectBottom = height;
	draw._bgColor = bgColor;
	const bool later = laterAreaRules();
	const int16 ops = later ? (int16)kOpNoOffsets : (int16)0;
	draw.spriteOperation(Draw::kOpFillRect | ops);
	printFieldText(x, y + textRowOffset(font, height), textColor, text, font);
}

// Centres the text: a row of 8 in a field 12 high starts 2 rows down.
int16 Game_v1::textRowOffset(int16 fontIndex, int16 height) const {
	const Draw &draw = *_vm->_draw;
	const Font *font = fontIndex >= 0 && fontIndex < Draw::kFontCount ? draw._fonts[fontIndex] : 0;
	const int16 rows = laterAreaRules() && font ? (int16)font->glyphHeight : (int16)kTextRowOffset;
	return (height - rows) / 2;
}

void Game_v1::printFieldText(int16 x, int16 y, int16 textColor, const char *text, int16 fontIndex) {
	Draw &draw = *_vm->_draw;
	draw._destSprite = Draw::kBackSurface;
	draw._fgColor = textColor;
	draw._transparent = 1;
	draw._curFont = fontIndex;
	draw._text = text;
	draw._destX = x;
	draw._destY = y;
	if (!laterAreaRules()) {
		draw.spriteOperation(Draw::kOpPrintText);
		draw._text = 0;
		return;
	}
	Font *font = fontIndex >= 0 && fontIndex < Draw::kFontCount ? draw._fonts[fontIndex] : 0;
	const byte *widths = font ? font->charWidths : 0;
	// Scale mode and width table are state that Draw keeps between calls. Both must be put back
	// after the print, or later text would be drawn with the field's settings.
	const int16 scaleMode = draw._scaleMode;
	if (font)
		font->charWidths = 0;
	draw._scaleMode = kFieldScaleMode;
	draw.spriteOperation(Draw::kOpPrintText | kOpNoOffsets);
	draw._scaleMode = scaleMode;
	if (font)
		font->charWidths = widths;
	// The text can be a caller's local buffer, so Draw must not keep the pointer.
	draw._text = 0;
}

// Edits one field until something leaves it. The result is Enter, Up, Down or a function key, or 0
// when an area was chosen (*resId is set), the time ran out or the script ends. *pTime is the
// remaining budget in milliseconds, shared by the fields the player visits; 0 means no limit.
int16 Game_v1::inputArea(int16 x, int16 y, int16 width, int16 height, int16 bgColor, int16 textColor,
                         int32 textOffset, int16 fontIndex, int16 kind, int16 *pTime, int16 *resId,
                         int16 *resIndex) {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	Inter &inter = *_vm->_inter;
	const Font *font = fontIndex >= 0 && fontIndex < Draw::kFontCount ? draw._fonts[fontIndex] : 0;
	const bool later = laterAreaRules();
	byte handleMouse = _mouseMode && (global._useMouse || _mouseToggled) ? 1 : 0;
	if (!font || font->glyphWidth <= 0) {
		// Nothing can be shown or typed in the field, but the screen still
		// waits for the player: the keys that leave a field and the block's
		// other areas act as they would.
		warning("Game_v1::inputArea(): a text field without its font %d", fontIndex);
		for (;;) {
			const int16 key = checkCollisions(handleMouse, -kBlinkMillis, resId, resIndex);
			if (*resId != 0 || inter._endOfScript || _vm->_quitRequested)
				return 0;
			if (key == kKeyEnter || key == kKeyUp || key == kKeyDown || isFunctionKey(key))
				return key;
			if (*pTime > 0) {
				*pTime -= kBlinkMillis;
				if (*pTime <= 1) {
					*resId = 0;
					return 0;
				}
			}
		}
	}
	char text[kFieldTextSize];
	inter.readVarString(textOffset, text, sizeof(text));
	int16 pos = (int16)strlen(text);
	// A field narrower than one character still takes one.
	const int16 fits = (int16)CLIP(width / font->glyphWidth, 1, kFieldTextSize - 2);
	bool firstCycle = true;

	for (;;) {
		// The blank at the end gives the cursor a cell behind the last character. It is dropped
		// when there is no room: with 5 cells "ABCD" keeps it, "ABCDE" does not.
		char shown[kFieldTextSize + 1];
		snprintf(shown, sizeof(shown), "%.254s ", text);
		if ((int16)strlen(shown) > fits)
			snprintf(shown, sizeof(shown), "%.255s", text);
		drawField(x, y, fits * font->glyphWidth, height, bgColor, textColor, shown, fontIndex);
		if (pos >= fits)
			pos = fits - 1;
		const char cursorChar[2] = { pos < (int16)strlen(shown) ? shown[pos] : ' ', 0 };
		if (later && global._variables)
			inter.writeVariable(kVarCursorPos, (uint32)(int32)pos);

		// The cursor's pixel row under the field, in one colour.
		const auto fillCursorRow = [&](int16 cursorX, int16 colour) {
			draw._destSprite = Draw::kBackSurface;
			draw._destX = cursorX;
			draw._destY = y + height - 1;
			draw._rectRight = font->glyphWidth;
			draw._rectBottom = 1;
			draw._bgColor = colour;
			draw.spriteOperation(Draw::kOpFillRect | (later ? (int16)kOpNoOffsets : (int16)0));
		};
		int16 key = 0;
		for (;;) {
			const int16 cursorX = x + pos * font->glyphWidth;
			// Shown through the same fill that takes it back, so both land on
			// the field's row, back-surface offsets included.
			fillCursorRow(cursorX, textColor);
			key = 0;
			// The -1 makes checkCollisions clear its hover state; the slices of 300 ms that follow
			// keep it.
			if (firstCycle) {
				// The later versions take a key of this first look too.
				const int16 first = checkCollisions(handleMouse, -1, resId, resIndex);
				if (later)
					key = first;
				firstCycle = false;
			}
			if (key == 0)
				key = checkCollisions(handleMouse, -kBlinkMillis, resId, resIndex);
			// Version 1 pays 300 ms for each half of the blink: from 500, 200 remain after the
			// first half and the second ends the wait.
			if (!later && *pTime > 0) {
				*pTime -= kBlinkMillis;
				if (*pTime <= 1) {
					*resId = 0;
					return 0;
				}
			}
			// The cursor goes again, the character under it comes back.
			fillCursorRow(cursorX, bgColor);
			// The cursor row crosses the character's cell, so the character is printed again.
			printFieldText(cursorX, y + textRowOffset(fontIndex, height), textColor, cursorChar, fontIndex);
			if (key != 0 || *resId != 0)
				break;

			key = checkCollisions(handleMouse, -kBlinkMillis, resId, resIndex);
			if (!later && *pTime > 0) {
				*pTime -= kBlinkMillis;
				if (*pTime <= 1) {
					*resId = 0;
					return 0;
				}
			}
			if (key != 0 || *resId != 0 || inter._endOfScript || _vm->_quitRequested)
				break;
			// The later versions count the budget by whole blink cycles.
			if (later && *pTime > 0) {
				*pTime -= kBlinkCycleMillis;
				if (*pTime <= 1) {
					*resId = 0;
					return 0;
				}
			}
		}
		if (*resId != 0 || inter._endOfScript || _vm->_quitRequested || key == 0)
			return 0;

		const int16 length = (int16)strlen(text);
		switch (key) {
		case kKeyRight:
			// Past either end the cursor leaves the field: Right turns into Down and Left into Up,
			// which editInputAreas takes as the next or the previous field.
			if (pos < length && pos < fits - 1) {
				pos++;
				continue;
			}
			return kKeyDown;
		case kKeyLeft:
			if (pos > 0) {
				pos--;
				continue;
			}
			return kKeyUp;
		case kKeyBackspace:
			if (pos > 0) {
				Util::cutFromStr(text, pos - 1, 1);
				pos--;
				inter.writeVarStringUntagged(textOffset, text);
				continue;
			}
			// At the start it deletes instead.
			// fall through
		case kKeyDelete:
			if (pos < length) {
				Util::cutFromStr(text, pos, 1);
				inter.writeVarStringUntagged(textOffset, text);
			}
			continue;
		case kKeyEnter:
		case kKeyUp:
		case kKeyDown:
			return key;
		case kKeyEscape:
			// Where the global mouse switch is off, Escape turns the mouse on or off for the
			// fields.
			if (!global._useMouse) {
				_mouseToggled = !_mouseToggled;
				handleMouse = _mouseMode && (global._useMouse || _mouseToggled) ? 1 : 0;
			}
			continue;
		default:
			break;
		}
		if (isFunctionKey(key))
			return key;

		char ch = (char)(key & 0xFF);
		if ((byte)ch >= 32 && kind >= kFieldNumericFirst) {
			const char *at = strchr(kNumericTyped, ch);
			if (!at || !ch)
				continue;
			ch = kNumericStored[at - kNumericTyped];
		}
		if ((byte)ch < 32)
			continue;
		// A full field loses its last character to the new one: with 5 cells and the cursor at 4,
		// X turns "ABCDE" into "ABCDX".
		if (length >= fits)
			text[length - 1] = 0;
		if (!later && ch >= 'a' && ch <= 'z')
			ch = ch - 'a' + 'A';
		const char typed[2] = { ch, 0 };
		Util::insertStr(typed, text, pos);
		pos++;
		inter.writeVarStringUntagged(textOffset, text);
	}
}

// Lets the player move between the fields until something concerns the whole block: an area that
// is not a field, the end of the time, a function key, or Enter with a single field. *pCurPos is
// the current field's number from 0 and stays with the caller between calls.
int16 Game_v1::editInputAreas(int16 time, int16 count, int16 *pCurPos, FieldDesc *descs, int16 *resId,
                              int16 *resIndex) {
	Inter &inter = *_vm->_inter;
	int16 k = 0;
	for (int i = 0; i < kCollisionCount && k < count; i++) {
		if (!isField(i))
			continue;
		const Collision &area = _areas[i];
		char text[kFieldTextSize];
		inter.readVarString(area.key, text, sizeof(text));
		drawField(area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1, descs[k].bgColor,
		          descs[k].textColor, text, descs[k].font);
		k++;
	}
	// Variable 17 gets the overall result and 18 onwards one result per field; checkFields counts
	// on finding zeros.
	for (int v = kVarFieldsResult; v <= kVarFieldsLast; v++)
		inter.writeVariable(v, 0);

	for (;;) {
		int16 found = -1, number = 0, k2 = 0;
		for (int i = 0; i < kCollisionCount; i++) {
			if (!isField(i))
				continue;
			if (k2 == *pCurPos) {
				found = (int16)i;
				number = k2;
				break;
			}
			k2++;
		}
		// A field the block did not describe counts as missing.
		if (number >= count)
			found = -1;
		assert(found != -1);
		const Collision &area = _areas[found];
		const FieldDesc &desc = descs[number];
		const int16 key = inputArea(area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1,
		                            desc.bgColor, desc.textColor, area.key, desc.font, area.flags & kKindMask,
		                            &time, resId, resIndex);
		if (inter._endOfScript || _vm->_quitRequested)
			return 0;
		switch (key) {
		case 0: {
			if (*resId == 0)
				return 0;
			const int16 clicked = *resIndex;
			if (clicked < 0 || clicked >= kCollisionCount || !isField(clicked))
				return 0;
			// The clicked record's field number is the count of fields before it: with fields in
			// records 2, 4 and 5, a click on 5 gives 2.
			int16 before = 0;
			for (int i = 0; i < clicked; i++)
				if (isField(i))
					before++;
			*pCurPos = before;
			continue;
		}
		case kKeyEnter:
			// Enter wraps from the last field to the first, while Up and Down stop at the ends.
			if (count == 1)
				return key;
			*pCurPos = *pCurPos == count - 1 ? 0 : *pCurPos + 1;
			continue;
		case kKeyDown:
			if (*pCurPos < count - 1)
				(*pCurPos)++;
			continue;
		case kKeyUp:
			if (*pCurPos > 0)
				(*pCurPos)--;
			continue;
		default:
			if (isFunctionKey(key))
				return key;
			continue;
		}
	}
}

// Writes a result per field: 1 for a matching answer, 2 for a field that is not compared, while a
// wrong answer keeps the 0 from editInputAreas. Variable 17 counts the matches on the way and ends
// as 1 when every compared field matched, which includes a block with none to compare.
void Game_v1::checkFields(const FieldDesc *descs, int16 count) {
	Inter &inter = *_vm->_inter;
	int16 counted = 0, k = 0;
	for (int i = 0; i < kCollisionCount && k < count; i++) {
		if (!isField(i))
			continue;
		const Collision &area = _areas[i];
		const int16 kind = area.flags & kKindMask;
		const FieldDesc &desc = descs[k];
		k++;
		char text[kFieldTextSize];
		inter.readVarString(area.key, text, sizeof(text));
		if (kind >= kFieldNumericFirst) {
			char *out = text;
			for (const char *in = text; *in; in++)
				if (*in != ' ')
					*out++ = *in;
			*out = 0;
			if (laterAreaRules() && _vm->_language == Common::NL_NLD)
				Util::replaceChar(text, '.', ',');
			inter.writeVarString(area.key, text);
			inter.writeVariable(kVarFieldsResult + k, 2);
		} else if (kind >= kFieldFoldedFirst && kind <= kFieldExactLast) {
			const bool folded = kind <= kFieldFoldedLast;
			if (folded)
				Util::prepareStr(text);
			// The list: its length word, then answers back to back.
			const uint32 at = desc.answers;
			// The size word lies in the two bytes before the answers, so an offset below 2 cannot
			// have one; 0 stands for no list.
			if (at >= 2 && at <= _totSize) {
				const uint16 listSize = _totData[at - 2] | (_totData[at - 1] << 8);
				// Each answer is counted with its terminator: "CAT" and "DOG" take 4 bytes each,
				// so a list of size 8 ends after two.
				uint32 consumed = 0, p = at;
				while (consumed < listSize && p < _totSize) {
					char answer[kFieldTextSize];
					uint32 n = 0;
					while (p < _totSize && _totData[p] && n < sizeof(answer) - 1)
						answer[n++] = (char)_totData[p++];
					answer[n] = 0;
					// An answer longer than the buffer is cut, but its remaining bytes are still
					// stepped over and counted, so the next one starts at the right place.
					while (p < _totSize && _totData[p])
						p++, n++;
					p++;
					consumed += n + 1;
					if (folded)
						Util::prepareStr(answer);
					if (!strcmp(text, answer)) {
						inter.writeVariable(kVarFieldsResult, inter.variable(kVarFieldsResult) + 1);
						inter.writeVariable(kVarFieldsResult + k, 1);
						break;
					}
				}
			}
			counted++;
		} else {
			inter.writeVariable(kVarFieldsResult + k, 2);
		}
	}
	inter.writeVariable(kVarFieldsResult, (int16)inter.variable(kVarFieldsResult) == counted ? 1 : 0);
}

} // End of namespace Gob
