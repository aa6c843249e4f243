/*
 * Extends the second interpreter's function opcodes with two handlers: a sprite copy that may also
 * refresh the screen, and one that pulls a single numbered part out of a text item. The extraction
 * walks the item's byte stream once, front to back, through a bounds-checked cursor. It passes the
 * leading rectangle records, then counts runs of text and groups until the wanted part is reached.
 * The result goes into script variables, as a string or as a small marked record for a group.
 */
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/parse.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

enum TextCommand {
	kTextEnd = 1,
	kTextMove = 2,
	kTextFontColor = 3,
	kTextColor = 4,
	kTextMoveToo = 5,
	kTextCollision = 6,
	kTextOneByteFirst = 7,
	kTextOneByteLast = 9,
	kTextGroup = 10,
	kTextFirstChar = 32
};

enum {
	kRectRecordSize = 9,
	kRectsEnd = 0xFFFF,
	kMoveSize = 5,
	kColorSize = 2,
	kCollisionHasId = 0x80,
	kCollisionHasRect = 0x40,
	kCollisionRectSize = 8,
	// Includes the ID bit 0x80, so a collision with an ID passes this test whatever its low bits
	// are, while a kind of 0x40 alone does not.
	kCollisionKindBits = 0x8F,
	kGroupRecordMark = 0xFF,
	kFrontSurface = 20,
	kFrontRetraceMax = 20
};

// The item's bytes, read without passing their end: a byte past it reads
// as the item's end.
class TextWalk {
public:
	TextWalk(const byte *base, uint32 size, uint32 start) : _base(base), _size(size), _pos(start) {}

	// Reading as kTextEnd past the data is what ends every scanning loop on a truncated item.
	byte at(uint32 ahead = 0) const { return _pos + ahead < _size ? _base[_pos + ahead] : (byte)kTextEnd; }
	int16 word(uint32 ahead) const {
		return _pos + ahead + 1 < _size ? (int16)READ_LE_UINT16(_base + _pos + ahead) : 0;
	}
	void skip(uint32 n) { _pos = MIN<uint32>(_pos + n, _size); }
	uint32 pos() const { return _pos; }
	// A move command whose row stays within one pixel of y.
	bool moveOnRow(int16 y) const {
		// The row is the word at offset 3, after the command byte and the x word. With y = 100,
		// rows 99 to 101 match.
		const byte b = at();
		return (b == kTextMove || b == kTextMoveToo) && ABS(y - word(3)) <= 1;
	}

private:
	const byte *_base;
	uint32 _size;
	uint32 _pos;
};

} // End of anonymous namespace

Inter_v3::Inter_v3(GobEngine *vm) : Inter_v2(vm) {
	// Inside a constructor this call reaches this class's version, even when a derived object is
	// being built.
	setupOpcodes();
}

void Inter_v3::setupOpcodes() {
	Inter_v2::setupOpcodes();
	struct Tables {
		OpcodeFuncEntryV1 func[kFuncOpcodeRows * kFuncOpcodesPerRow];
		explicit Tables(const OpcodeFuncEntryV1 *v2) {
			memcpy(func, v2, sizeof(func));
			func[1 * kFuncOpcodesPerRow + 10].proc = static_cast<OpcodeFuncProc>(&Inter_v3::o3_getTotTextItemPart);
			func[1 * kFuncOpcodesPerRow + 10].desc = "o3_getTotTextItemPart";
			func[3 * kFuncOpcodesPerRow + 2].proc = static_cast<OpcodeFuncProc>(&Inter_v3::o3_copySprite);
			func[3 * kFuncOpcodesPerRow + 2].desc = "o3_copySprite";
		}
	};
	// Static because _opcodesFuncV1 keeps pointing into it. It is a patched copy, so the table set
	// by Inter_v2 stays unchanged.
	static const Tables tables(_opcodesFuncV1);
	_opcodesFuncV1 = tables.func;
}

bool Inter_v3::o3_copySprite(FuncOpParams &params) {
	o1_copySprite(params);
	// A run of copies to the screen is shown now and then only.
	if (_vm->_draw->_destSprite == kFrontSurface)
		_vm->_video->sparseRetrace(kFrontRetraceMax);
	return false;
}

// A part >= 0 picks the run or group with that count from 0, and a collision's text is picked by
// its ID. A negative part never equals the counter, so only a collision can match it.
bool Inter_v3::o3_getTotTextItemPart(FuncOpParams &) {
	Game &game = *_vm->_game;
	const int16 item = readInt16();
	const int16 dest = _vm->_parse->parseVarIndex();
	const int16 part = _vm->_parse->parseValExpr();
	// Written first, so that every early return leaves an empty string.
	writeVar8(dest, 0);
	if (!game._textTable || !game._textTable->data)
		return false;
	if (!game.textData(item, 0)) {
		warning("Inter_v3::o3_getTotTextItemPart(): no text item %d", item);
		return false;
	}

	const Game::TotTexts &texts = *game._textTable;
	TextWalk walk(texts.data, texts.dataSize, (uint32)texts.items[item].offset);
	// The string never reaches past the variables.
	const uint32 room = variableFits(dest, 1) ? _vm->_global->_variablesSize - dest : 1;
	Common::String text;
	auto append = [&](byte ch) {
		// Keeps one byte for the closing zero: a room of 5 takes 4 characters, a room of 1 none.
		if (text.size() + 1 < room)
			text += (char)ch;
	};
	auto finish = [&] { writeVarString(dest, text.c_str()); };

	// word() is signed, so the end mark is cast to match as -1. Past the data it gives 0, and the
	// check below then ends the loop.
	while (walk.word(0) != (int16)kRectsEnd) {
		if (walk.pos() + 2 > texts.dataSize)
			return false;
		walk.skip(kRectRecordSize);
	}
	walk.skip(2);

	int16 counter = 0, x = 0, y = 0, collisionId = 0;
	for (;;) {
		const byte command = walk.at();
		if (command == kTextEnd) {
			finish();
			return false;
		}
		switch (command) {
		case kTextMove:
		case kTextMoveToo:
			x = walk.word(1);
			y = walk.word(3);
			walk.skip(kMoveSize);
			continue;
		case kTextFontColor:
		case kTextColor:
			walk.skip(kColorSize);
			continue;
		case kTextCollision: {
			const byte kind = walk.at(1);
			walk.skip(2);
			if (kind & kCollisionHasId) {
				// Kept across commands: a later collision without an ID of its own is matched with
				// this one.
				collisionId = walk.word(0);
				walk.skip(2);
			}
			if (kind & kCollisionHasRect)
				walk.skip(kCollisionRectSize);
			// An ID of -4 answers to part 3, and an ID of 5 to part -6.
			if (!(kind & kCollisionKindBits) || -collisionId - 1 != part)
				continue;
			// The collision's own text, up to its next command.
			for (;;) {
				const byte b = walk.at();
				if (b >= kTextFirstChar) {
					append(b);
					walk.skip(1);
				} else if (b >= kTextEnd && b <= kTextOneByteFirst) {
					// Moves and colors before the first character are skipped; once there is text,
					// they end it.
					if (!text.empty() || b == kTextEnd || b == kTextCollision || b == kTextOneByteFirst) {
						finish();
						return false;
					}
					walk.skip(b == kTextMove || b == kTextMoveToo ? kMoveSize : kColorSize);
				} else {
					walk.skip(1);
				}
			}
		}
		case kTextGroup: {
			if (counter == part) {
				writeVar8(dest, kGroupRecordMark);
				writeVar16(dest + 1, (uint16)x);
				writeVar16(dest + 3, (uint16)y);
				// Offset of the group command itself, counted from the start of the whole text
				// data, not of the item.
				writeVar16(dest + 5, (uint16)walk.pos());
				writeVar8(dest + 7, 0);
				return false;
			}
			// Adjacent groups, text and same-row moves are swallowed here, so that together they
			// count as one part. A group with a count byte of 3 takes 2 + 2 * 3 = 8 bytes.
			for (;;) {
				const byte b = walk.at();
				if (b == kTextGroup)
					walk.skip(2 + 2 * (uint32)walk.at(1));
				else if (walk.moveOnRow(y))
					walk.skip(kMoveSize);
				else if (b == kTextFontColor)
					walk.skip(kColorSize);
				else if (b >= kTextFirstChar)
					walk.skip(1);
				else
					break;
			}
			if (part >= 0)
				counter++;
			continue;
		}
		default:
			break;
		}
		if (command >= kTextOneByteFirst && command <= kTextOneByteLast) {
			walk.skip(1);
			continue;
		}
		if (command < kTextFirstChar) {
			// Not a command of the format: passed over, so that the walk
			// always moves on.
			walk.skip(1);
			continue;
		}
		// A run of text, over moves that stay on its row.
		for (;;) {
			while (walk.at() >= kTextFirstChar) {
				append(walk.at());
				walk.skip(1);
			}
			// y is not updated by these moves, so the row cannot drift: from 100, a move to 101
			// joins the run but a later one to 102 ends it.
			if (!walk.moveOnRow(y))
				break;
			walk.skip(kMoveSize);
		}
		if (counter == part) {
			finish();
			return false;
		}
		// Drops the text of a part that was not wanted, so the next run starts empty.
		text.clear();
		if (part >= 0)
			counter++;
	}
}

} // End of namespace Gob
