// The drawing of versions 2 and 3 and of Bargon Attack: the screen set-up,
// the cursor's choice, the sprite operations that keep their parameters and
// the text items with colours, underlining, centring, areas and two-byte
// characters.

#include <gtest/gtest.h>

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/scenery.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

// A font of two-byte characters: a table of codes in place of a range, the
// word before it counting its entries.
Bytes codeTableFont(const std::vector<uint16> &codes) {
	Bytes let = { 8, 8, (byte)codes.size(), 0 };
	for (uint16 code : codes) {
		let.push_back(code & 0xFF);
		let.push_back(code >> 8);
		let.push_back(0);
		for (int row = 0; row < 8; row++)
			let.push_back(0xFF);
	}
	return let;
}

class GobDrawV2Test : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::GobEngine &vm = *_rig.engine;
		Gob::Global &g = *vm._global;
		g._pPaletteDesc = &g._paletteStruct;
		g._setAllPalette = true;
		Gob::Draw &d = draw();
		memset(d._spriteFonts, 0xFF, sizeof(d._spriteFonts));
		_rig.startDrawing();
		_rig.giveVariables(400);
		vm._scenery->_captureCounterPtr = &_captures;
		vm._game->_areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		vm._game->clearCollisions();
	}
	void TearDown() override {
		Gob::Game &game = *_rig.engine->_game;
		game.freeTotTables();
		delete[] game._areas;
		game._areas = nullptr;
		for (Gob::Font *&f : draw()._fonts) {
			delete f;
			f = nullptr;
		}
	}

	Gob::Draw &draw() { return *_rig.engine->_draw; }
	Gob::Video &video() { return *_rig.engine->_video; }
	Gob::SurfaceDesc *back() { return draw()._backSurface; }
	static byte at(const Gob::SurfaceDesc *s, int x, int y) { return s->_vidMem[y * s->_width + x]; }
	int countOf(byte colour) {
		int n = 0;
		for (int i = 0; i < back()->_width * back()->_height; i++)
			n += back()->_vidMem[i] == colour;
		return n;
	}

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	// A TOT of these text items loaded as the running one; its version
	// byte decides what the streams' bytes 4 to 31 are.
	void loadTexts(const std::vector<Bytes> &texts, char version = '2', uint16 centerFunction = 0,
	               const Bytes &script = Bytes()) {
		TotFile tot;
		tot.version = version;
		tot.texts = texts;
		tot.centerFunction = centerFunction;
		if (!script.empty())
			tot.script = script;
		_rig.game->writeFile("room.tot", writeTot(tot));
		Gob::Game &game = *_rig.engine->_game;
		game.freeTotTables();
		strcpy(game._totName, "room.tot");
		ASSERT_GT(game.readTotFile("room.tot"), 0);
		game.loadTotTables();
	}

	// A text item at (16, 16)-(300, 100) without a background or shapes.
	static Bytes item(const Bytes &stream, const std::vector<TextVariable> &variables = {}, int16 left = 16) {
		TextItem t;
		t.left = left;
		t.top = 16;
		t.right = 300;
		t.bottom = 100;
		t.stream = stream;
		t.variables = variables;
		return writeTextItem(t);
	}

	const Gob::Game::Collision *areaWithId(uint16 id) {
		const Gob::Game::Collision *areas = _rig.engine->_game->_areas;
		for (int i = 0; i < Gob::Game::kCollisionCount && areas[i].left != -1; i++)
			if ((uint16)areas[i].id == id)
				return &areas[i];
		return nullptr;
	}

	GobFixture::Rig _rig{ GobFixture::kVersion2 };
	int16 _captures = 0;
};

TEST_F(GobDrawV2Test, TheScreenSetUpFillsTheSlotsAndBargonAttackIsTwiceAsWide) {
	Gob::Draw &d = draw();
	EXPECT_EQ(d._backSurface, d._sprites[Gob::Draw::kBackSurface]);
	EXPECT_EQ(d._frontSurface, d._sprites[Gob::Draw::kFrontSurface]);
	ASSERT_NE(nullptr, d._sprites[Gob::Draw::kCursorSurface]);
	EXPECT_EQ(d._sprites[Gob::Draw::kCursorSurface], d._cursorSheet);
	EXPECT_EQ(d._cursorSheet, d._cursorSheetStore);
	EXPECT_EQ(32, d._cursorSheet->_width);
	ASSERT_NE(nullptr, d._backendCursor);
	EXPECT_EQ(16, d._backendCursor->_width);
	EXPECT_EQ(320, d._backSurface->_width);
	d.closeScreen();
	EXPECT_EQ(nullptr, d._sprites[Gob::Draw::kCursorSurface]);
	EXPECT_EQ(nullptr, d._sprites[Gob::Draw::kBackSurface]);
	EXPECT_EQ(nullptr, d._cursorSheet);
	EXPECT_EQ(nullptr, d._backendCursor);
	// The back surface itself stays until the next set-up replaces it.
	EXPECT_NE(nullptr, d._backSurface);

	GobFixture::Rig bargon(GobFixture::kBargon);
	ASSERT_NE(nullptr, bargon.engine);
	Gob::GobEngine &vm = *bargon.engine;
	Gob::Draw::setSurface(vm._draw->_frontSurface, vm._global->_primarySurface);
	vm._draw->initScreen();
	EXPECT_EQ(0x14, vm._global->_videoMode);
	EXPECT_EQ(640, vm._video->_surfWidth);
	EXPECT_EQ(640, vm._global->_primarySurface->_width);
	EXPECT_EQ(640, vm._draw->_backSurface->_width);
	EXPECT_EQ(vm._draw->_backSurface, vm._draw->_sprites[Gob::Draw::kBackSurface]);
}

TEST_F(GobDrawV2Test, TheCursorTakesTheAreasOwnCursorOrTheFirstThatCounts) {
	Gob::Draw &d = draw();
	d._cursorWidth = d._cursorHeight = 16;
	Gob::Game::Collision areas[Gob::Game::kCollisionCount];
	memset(areas, 0xFF, sizeof(areas));
	delete[] _rig.engine->_game->_areas;
	_rig.engine->_game->_areas = nullptr;
	struct Case {
		const char *what;
		std::vector<Gob::Game::Collision> areas;
		int16 cursor;
	} cases[] = {
		{ "none", {}, 0 },
		{ "a plain area", { { 0, 0, 0, 50, 50, 0x0001, 0, 0, 0, 0 } }, 1 },
		{ "an action area", { { 0, 0, 0, 50, 50, 0x0003, 0, 0, 0, 0 } }, 3 },
		{ "one of kind 0x10", { { 0, 0, 0, 50, 50, 0x0010, 0, 0, 0, 0 } }, 0 },
		{ "its own cursor, then an action area",
		  { { 0, 0, 0, 50, 50, 0x5001, 0, 0, 0, 0 }, { 0, 0, 0, 50, 50, 0x0003, 0, 0, 0, 0 } }, 3 },
		{ "its own cursor before a plain area",
		  { { 0, 0, 0, 50, 50, 0x5001, 0, 0, 0, 0 }, { 0, 0, 0, 50, 50, 0x0001, 0, 0, 0, 0 } }, 5 },
		{ "a disabled area and a hidden id",
		  { { 0, 0, 0, 50, 50, 0x0103, 0, 0, 0, 0 }, { 0x4000, 0, 0, 50, 50, 0x0003, 0, 0, 0, 0 } }, 0 },
		{ "an area elsewhere", { { 0, 60, 60, 90, 90, 0x0003, 0, 0, 0, 0 } }, 0 },
	};
	_rig.engine->_global->_interMouseX = 20;
	_rig.engine->_global->_interMouseY = 20;
	for (const Case &c : cases) {
		memset(areas, 0xFF, sizeof(areas));
		for (size_t i = 0; i < c.areas.size(); i++)
			areas[i] = c.areas[i];
		_rig.engine->_game->_areas = areas;
		d._cursorIndex = -1;
		d.animateCursor(-1);
		EXPECT_EQ(c.cursor, d._cursorIndex) << c.what;
		// The pass is over: bit 0 is clear again.
		EXPECT_EQ(0, d._cursorState & 1) << c.what;
	}
	_rig.engine->_game->_areas = nullptr;

	// A blit shows the cursor when a pass is going on.
	d._cursorIndex = 0;
	d._cursorState = 1;
	d.blitCursor();
	EXPECT_EQ(3, d._cursorState);
	d._cursorState = 2;
	d.blitCursor();
	EXPECT_EQ(0, d._cursorState);
}

TEST_F(GobDrawV2Test, SpriteOperationsKeepTheCallersParameters) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(solidLetFont('A', 'C'));
	d._destSprite = 21;
	d._curFont = 0;
	d._transparent = 0;

	// A line from the operation code's flag ignores the offsets.
	d._drawFlags = Gob::Draw::kBackOffsets;
	d._backOffsetX = 3;
	d._backOffsetY = 4;
	d._destX = 10;
	d._destY = 10;
	d._rectRight = 20;
	d._rectBottom = 10;
	d._fgColor = 7;
	d.spriteOperation(0x13);
	EXPECT_EQ(7, at(back(), 10, 10));
	EXPECT_EQ(0, at(back(), 13, 14));
	// Without the flag the offsets apply and are taken off afterwards.
	d._fgColor = 8;
	d._rectRight = 20;
	d._rectBottom = 30;
	d.spriteOperation(Gob::Draw::kOpDrawLine);
	EXPECT_EQ(8, at(back(), 13, 14));
	EXPECT_EQ(10, d._destX);
	EXPECT_EQ(10, d._destY);
	d._drawFlags = 0;

	// A text moves on by its length in glyph cells, whatever it draws;
	// the rectangle stays the caller's.
	d._rectLeft = 1;
	d._rectTop = 2;
	d._rectRight = 3;
	d._destX = 100;
	d._destY = 50;
	d._fgColor = 9;
	d._text = "ABC";
	d.spriteOperation(Gob::Draw::kOpPrintText);
	EXPECT_EQ(124, d._destX);
	EXPECT_EQ(1, d._rectLeft);
	EXPECT_EQ(2, d._rectTop);
	EXPECT_EQ(3, d._rectRight);
	EXPECT_EQ(9, at(back(), 100, 50));
	EXPECT_EQ(9, at(back(), 123, 57));

	// The fills: 16 and 144 leave the surface alone, and all invalidate.
	struct Fill {
		int16 colour;
		bool fills;
	} fills[] = { { 16, false }, { 144, false }, { 15, true }, { 200, true } };
	for (const Fill &f : fills) {
		video().clearSurface(back());
		d._invalidCount = 0;
		d._destX = 40;
		d._destY = 40;
		d._rectRight = 49;
		d._rectBottom = 49;
		d._bgColor = f.colour;
		d.spriteOperation(Gob::Draw::kOpFillRectLow);
		EXPECT_EQ(f.fills ? 100 : 0, countOf((byte)f.colour)) << f.colour;
		EXPECT_EQ(1, d._invalidCount) << f.colour;
	}

	// A circle's outline round (60, 60).
	video().clearSurface(back());
	d._destX = 60;
	d._destY = 60;
	d._rectRight = 5;
	d._rectBottom = 5;
	d._fgColor = 11;
	d.spriteOperation(Gob::Draw::kOpInvalidate);
	EXPECT_EQ(11, at(back(), 65, 60));
	EXPECT_EQ(11, at(back(), 60, 55));
	EXPECT_EQ(0, at(back(), 60, 60));

	// Operation 10 copies a rectangle; without a source nothing happens.
	d.createSpriteSurface(5, 8, 8, 0);
	video().fillRect(d._sprites[5], 0, 0, 7, 7, 12);
	struct Copy {
		int16 op, source;
		int copied;
	} copies[] = { { Gob::Draw::kOpBlit, 5, 16 }, { Gob::Draw::kOpDrawLetter, 5, 16 }, { Gob::Draw::kOpBlit, 6, 0 } };
	for (const Copy &c : copies) {
		video().clearSurface(back());
		d._invalidCount = 0;
		d._nothingInvalid = true;
		d._srcSprite = c.source;
		d._rectLeft = 0;
		d._rectTop = 0;
		d._rectRight = 4;
		d._rectBottom = 4;
		d._destX = 30;
		d._destY = 30;
		d.spriteOperation(c.op);
		EXPECT_EQ(c.copied, countOf(12)) << c.op << " from " << c.source;
		EXPECT_EQ(c.copied ? 1 : 0, d._invalidCount) << c.op << " from " << c.source;
	}
}

TEST_F(GobDrawV2Test, ASpriteResourceKeepsItsHeightButNotItsWidth) {
	Bytes pixels(6 * 3, 13);
	TotFile tot;
	tot.version = '2';
	tot.resources = { { lzssSpriteV2(pixels), 6, 3 } };
	_rig.game->writeFile("room.tot", writeTot(tot));
	Gob::Game &game = *_rig.engine->_game;
	strcpy(game._totName, "room.tot");
	ASSERT_GT(game.readTotFile("room.tot"), 0);
	game.loadTotTables();
	Gob::Draw &d = draw();
	d._destSprite = 21;
	d._rectLeft = 0;
	d._rectRight = 50;
	d._rectBottom = 50;
	d._destX = 20;
	d._destY = 20;
	d.spriteOperation(Gob::Draw::kOpLoadSprite);
	EXPECT_EQ(13, at(back(), 25, 22));
	EXPECT_EQ(50, d._rectRight);
	EXPECT_EQ(3, d._rectBottom);
}

TEST_F(GobDrawV2Test, TextsOfProportionalAndSpriteFontsAdvanceByTheirOwnCells) {
	Gob::Draw &d = draw();
	LetFont proportional;
	proportional.first = 'A';
	proportional.last = 'B';
	proportional.glyphs = { Bytes(8, 0x80), Bytes(8, 0x80) };
	proportional.widths = { 3, 5 };
	d._fonts[1] = loadFont(writeLetFont(proportional));
	d._destSprite = 21;
	d._curFont = 1;
	d._transparent = 1;
	d._fgColor = 4;
	d._destX = 10;
	d._destY = 10;
	d._text = "ABA";
	d.spriteOperation(Gob::Draw::kOpPrintText);
	// The letters at 10, 13 and 18; the position moves by whole glyph cells.
	EXPECT_EQ(4, at(back(), 10, 10));
	EXPECT_EQ(4, at(back(), 13, 10));
	EXPECT_EQ(4, at(back(), 18, 10));
	EXPECT_EQ(0, at(back(), 11, 10));
	EXPECT_EQ(34, d._destX);

	// A sprite font: cells of 4 x 3 on a sheet of 16 pixels, four a row;
	// each letter copies exactly its cell.
	d.createSpriteSurface(6, 16, 6, 0);
	for (int cell = 0; cell < 8; cell++)
		video().fillRect(d._sprites[6], (cell % 4) * 4, (cell / 4) * 3, (cell % 4) * 4 + 3, (cell / 4) * 3 + 2,
		                 (int16)(40 + cell));
	d._spriteFonts[0] = { 6, 'a', 4, 3 };
	d._fonts[0] = loadFont(solidLetFont());
	d._curFont = 0;
	d._transparent = 0;
	d._destX = 100;
	d._destY = 100;
	d._invalidCount = 0;
	d._text = "bf";
	d.spriteOperation(Gob::Draw::kOpPrintText);
	EXPECT_EQ(41, at(back(), 100, 100));
	EXPECT_EQ(41, at(back(), 103, 102));
	EXPECT_EQ(45, at(back(), 104, 100));
	EXPECT_EQ(0, at(back(), 100, 103));
	EXPECT_EQ(0, at(back(), 108, 100));
	EXPECT_EQ(116, d._destX);
	ASSERT_EQ(1, d._invalidCount);
	EXPECT_EQ(100, d._invalidTops[0]);
	EXPECT_EQ(107, d._invalidBottoms[0]);
}

TEST_F(GobDrawV2Test, TextItemsUnderlineRunsAndFormatValuesByLanguage) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(solidLetFont('A', 'D'));
	// "AB", underline on, "CD": one text, the line under C and D only.
	Bytes stream = textPosition(0, 0);
	for (byte b : Bytes({ 3, 0x05, 'A', 'B', 8, 'C', 'D', 9 }))
		stream.push_back(b);
	loadTexts({ item(stream) });
	d.printTotText(0);
	for (int x = 16; x < 48; x += 8)
		EXPECT_EQ(5, at(back(), x, 16)) << x;
	EXPECT_EQ(0, at(back(), 20, 24));
	EXPECT_EQ(5, at(back(), 32, 24));
	EXPECT_EQ(5, at(back(), 47, 24));
	EXPECT_EQ(0, at(back(), 48, 24));

	// A value that owns one cell still prints whole, and every character of
	// it that was underlined is underlined, not only the cell it owns.
	d._fonts[1] = loadFont(solidLetFont('0', '9'));
	loadTexts({ item(join({ textPosition(0, 0), Bytes({ 3, 0x15, 8, 0xBA }) }), { { 0x80, 10 } }) });
	_rig.engine->_inter->writeVariable(10, 12345);
	video().clearSurface(back());
	d.printTotText(0);
	for (int x = 16; x < 56; x += 8) {
		EXPECT_EQ(5, at(back(), x, 16)) << x;
		EXPECT_EQ(5, at(back(), x + 4, 24)) << x;
	}
	EXPECT_EQ(0, at(back(), 56, 24));

	// The separator of a fixed-point value follows the language.
	struct Case {
		int16 language;
		const char *text;
	} cases[] = { { 2, "123.45" }, { 0, "123,45" }, { 5, "123,45" } };
	for (const Case &c : cases) {
		_rig.engine->_global->_language = _rig.engine->_global->_requestedLanguage = c.language;
		loadTexts({ item(join({ textPosition(0, 0), Bytes({ 0xBA }) }), { { 3, 10 } }) });
		_rig.engine->_inter->writeVariable(10, 12345);
		d.printTotText(0);
		EXPECT_EQ(std::string(c.text), d._valueText) << c.language;
	}
}

// A value owns one cell when bit 7 of its format is set (what follows
// overwrites the rest of it); otherwise its whole length, and the spaces or
// a position on the same row after it count as one space.
TEST_F(GobDrawV2Test, ValuesFlowAsTheirFormatSays) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(digitsAndXLetFont());
	const Bytes start = join({ textPosition(0, 0), Bytes({ 3, 0x05, 0xBA }) });
	struct Case {
		const char *what;
		byte format;
		Bytes after;
		int xCell; // the cell of the 'X' on the item's first row
	} cases[] = {
		{ "one cell", 0x80, Bytes({ 'X' }), 1 },
		{ "its length and the spaces as one", 0x00, Bytes({ ' ', ' ', 'X' }), 6 },
		{ "a position on its row as a space", 0x00, join({ textPosition(0, 16), Bytes({ 'X' }) }), 6 },
		{ "right after it", 0x00, Bytes({ 'X' }), 5 },
	};
	_rig.engine->_inter->writeVariable(10, 12345);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		loadTexts({ item(join({ start, c.after }), { { c.format, 10 } }) });
		video().clearSurface(back());
		d.printTotText(0);
		const int x = 16 + 8 * c.xCell;
		EXPECT_EQ(5, at(back(), x, 16));
		EXPECT_EQ(0, at(back(), x + 4, 16));
		// The value's first digit, and its last where the 'X' left it.
		EXPECT_EQ(5, at(back(), 20, 16));
		EXPECT_EQ(5, at(back(), 16 + 8 * 4 + 4, 16));
	}
}

// The size a text's table entry records bounds only the search for the
// variable records; the shapes and the stream are read in place up to the
// end byte (only the text data's own end stops them).
TEST_F(GobDrawV2Test, ATextItemsShapesAndStreamAreReadPastTheSizeItsEntryRecords) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(solidLetFont('A', 'D'));
	TextItem t;
	t.left = 16;
	t.top = 16;
	t.right = 300;
	t.bottom = 100;
	t.shapes = { { 0, 60, 10, 65, 0x26 } };
	t.stream = join({ textPosition(0, 0), Bytes({ 3, 0x05, 'A', 'B' }) });
	const Bytes whole = writeTextItem(t);
	// Nine bytes: the rectangle and background only; twenty: the shape and
	// the end of the shapes too, but none of the stream.
	for (size_t recorded : { (size_t)9, (size_t)20 }) {
		SCOPED_TRACE(recorded);
		loadTexts({ Bytes(whole.begin(), whole.begin() + recorded), Bytes(whole.begin() + recorded, whole.end()) });
		video().clearSurface(back());
		d.printTotText(0);
		EXPECT_EQ(6, at(back(), 20, 78));  // the filled shape
		EXPECT_EQ(5, at(back(), 16, 16));  // 'A'
		EXPECT_EQ(5, at(back(), 24, 16));  // 'B'
	}

	// An entry that ends with the stream's end byte: the variable record
	// after it is still the value's.
	t.stream.push_back(0xBA);
	t.variables = { { 0, 10 } };
	const Bytes withValue = writeTextItem(t);
	const size_t recorded = withValue.size() - 23;
	loadTexts({ Bytes(withValue.begin(), withValue.begin() + recorded),
	            Bytes(withValue.begin() + recorded, withValue.end()) });
	_rig.engine->_inter->writeVariable(10, 7);
	d._valueText[0] = 0;
	const std::string w = warningsOf([&] { d.printTotText(0); });
	EXPECT_EQ(std::string::npos, w.find("lacks the record")) << w;
	EXPECT_EQ(std::string("7"), d._valueText);
}

// Read past the size its entry records, an item still stops at the end of
// the text data: one that lacks its end byte prints what it holds.
TEST_F(GobDrawV2Test, ATextItemWithoutItsEndByteStopsAtTheEndOfTheTextData) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(solidLetFont('A', 'D'));
	const Bytes whole = item(join({ textPosition(0, 0), Bytes({ 3, 0x05, 'A', 'B', 6, 0x40, 0, 0, 8, 0, 0, 0, 8, 0 }) }));
	// Cut before the end byte, and inside the area command's rectangle.
	for (size_t cut : { (size_t)1, (size_t)5 }) {
		SCOPED_TRACE(cut);
		loadTexts({ Bytes(whole.begin(), whole.end() - cut) });
		video().clearSurface(back());
		d.printTotText(0);
		EXPECT_EQ(5, at(back(), 16, 16));  // 'A'
		EXPECT_EQ(5, at(back(), 24, 16));  // 'B'
	}
}

// Every byte that is no command goes into the line, a zero too: it takes
// its cell of the line, and the run printed ends there.
TEST_F(GobDrawV2Test, AZeroByteOfTheStreamTakesACellAndEndsThePrintedRun) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(solidLetFont('A', 'D'));
	loadTexts({ item(join({ textPosition(0, 0), Bytes({ 3, 0x05, 'A', 0, 'B', 3, 0x06, 'C' }) })) });
	d.printTotText(0);
	EXPECT_EQ(5, at(back(), 16, 16));  // 'A'
	EXPECT_EQ(0, at(back(), 24, 16));  // no 'B' after the zero
	EXPECT_EQ(0, at(back(), 32, 16));
	EXPECT_EQ(6, at(back(), 40, 16));  // 'C' three cells after the run's start
}

TEST_F(GobDrawV2Test, HiddenItemsAndOldStreams) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(solidLetFont('A', 'B'));
	const Bytes stream = join({ textPosition(0, 0), Bytes({ 3, 0x06, 'A', 8, 'B' }) });
	struct Case {
		bool hiddenItem, hideFlag;
		char version;
		bool printed, underlined;
		byte kept; // the item's byte 8 afterwards
	} cases[] = {
		{ true, false, '2', true, true, 8 },
		{ true, true, '2', false, false, 8 },
		{ false, true, '2', true, true, 8 },
		// A space in an old script, kept as one in the loaded data.
		{ false, false, '1', true, false, ' ' },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(1, c.version) + (c.hiddenItem ? " hidden" : "") + (c.hideFlag ? " hiding" : ""));
		Bytes text = item(stream);
		if (c.hiddenItem)
			text[1] |= 0x80;
		loadTexts({ text }, c.version);
		video().clearSurface(back());
		d._drawFlags = c.hideFlag ? Gob::Draw::kHideMarkedTexts : 0;
		d.printTotText(0);
		EXPECT_EQ(c.printed ? 6 : 0, at(back(), 16, 16));
		// 'B' follows the space or the underline command.
		EXPECT_EQ(c.printed ? 6 : 0, at(back(), c.version == '1' ? 32 : 24, 16));
		EXPECT_EQ(c.underlined ? 6 : 0, at(back(), 26, 24));
		uint32 size = 0;
		const byte *data = _rig.engine->_game->textData(0, &size);
		ASSERT_NE(nullptr, data);
		const size_t eight = std::string((const char *)data, size).find(std::string("A") + (char)c.kept + "B");
		EXPECT_NE(std::string::npos, eight);
	}
	d._drawFlags = 0;
}

// Command 6 adds an area at once and names the one the next text gets;
// the centred text goes through the TOT's centring function, which sees the
// id and the rectangle.
TEST_F(GobDrawV2Test, AreasAndCentredTextsGoThroughTheCentringFunction) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(solidLetFont('A', 'B'));
	const Bytes hook = block({
		cmd(0, 9, { var(30), expr({ var(17) }) }),
		cmd(0, 9, { var(31), expr({ var(18) }) }),
		cmd(0, 9, { var(32), expr({ var(19) }) }),
		cmd(0, 9, { var(33), expr({ var(20) }) }),
		cmd(0, 9, { var(34), expr({ var(21) }) }),
	});
	// Flag 0xC1: centring mode 1, area 5, the rectangle (10, 20)-(30, 40).
	const Bytes areaOnly = join({ textPosition(0, 0), Bytes({ 6, 0xC1, 5, 0, 10, 0, 30, 0, 20, 0, 40, 0 }) });
	loadTexts({ item(areaOnly), item(join({ areaOnly, Bytes({ 3, 0x05, 'A', 'B' }) })) }, '2', (uint16)totScriptOffset(),
	          hook);

	d.printTotText(0);
	const Gob::Game::Collision *area = areaWithId(0xD005);
	ASSERT_NE(nullptr, area);
	EXPECT_EQ(26, area->left);
	EXPECT_EQ(36, area->top);
	EXPECT_EQ(46, area->right);
	EXPECT_EQ(56, area->bottom);
	EXPECT_EQ(2, area->flags);
	EXPECT_EQ(0u, _rig.engine->_inter->variable(30)) << "no text, no centring";

	d.printTotText(1);
	// The text's own area replaces it: two cells of 8 and a 2-pixel border.
	area = areaWithId(0xD005);
	ASSERT_NE(nullptr, area);
	EXPECT_EQ(14, area->left);
	EXPECT_EQ(14, area->top);
	EXPECT_EQ(33, area->right);
	EXPECT_EQ(25, area->bottom);
	Gob::Inter &inter = *_rig.engine->_inter;
	EXPECT_EQ(1u, inter.variable(30));
	EXPECT_EQ(16u, inter.variable(31));
	EXPECT_EQ(16u, inter.variable(32));
	EXPECT_EQ(16u, inter.variable(33));
	EXPECT_EQ(8u, inter.variable(34));
	EXPECT_EQ(5, at(back(), 16, 16)) << "the text is printed";

	// Centred across a wider rectangle: (100 - 16) / 2 to the right.
	video().clearSurface(back());
	d.printTextCentered(3, 0, 50, 99, 57, "AB", 0, 9);
	EXPECT_EQ(0, at(back(), 41, 50));
	EXPECT_EQ(9, at(back(), 42, 50));
	EXPECT_EQ(9, at(back(), 57, 50));
	EXPECT_EQ(0, at(back(), 58, 50));
	EXPECT_EQ(3u, inter.variable(30));
	EXPECT_EQ(100u, inter.variable(33));

	// A proportional font's text is as wide as its letters' own widths.
	LetFont proportional;
	proportional.first = 'A';
	proportional.last = 'B';
	proportional.glyphs = { Bytes(8, 0x80), Bytes(8, 0x80) };
	proportional.widths = { 3, 5 };
	d._fonts[1] = loadFont(writeLetFont(proportional));
	video().clearSurface(back());
	d.printTextCentered(3, 0, 50, 99, 57, "AB", 1, 9);
	EXPECT_EQ(9, at(back(), 46, 50));
	EXPECT_EQ(9, at(back(), 49, 50));
	EXPECT_EQ(0, at(back(), 42, 50));
}

// Two-byte characters are found by the command's whole offset in the text
// data: an item beyond the first 256 bytes finds its own.
TEST_F(GobDrawV2Test, TwoByteCharactersAreFoundByTheWholeOffset) {
	Gob::Draw &d = draw();
	d._fonts[0] = loadFont(codeTableFont({ 0x1234, 0x2345 }));
	const Bytes twoByte = join({ textPosition(0, 0), Bytes({ 3, 0x07, 10, 2, 0x45, 0x23, 0x34, 0x12 }) });
	// A long first item pushes the second beyond offset 255.
	std::vector<Bytes> texts = { item(join({ textPosition(0, 0), Bytes(300, 7) })), item(twoByte) };
	loadTexts(texts);
	uint32 size = 0;
	const byte *second = _rig.engine->_game->textData(1, &size);
	ASSERT_NE(nullptr, second);
	ASSERT_GT(second - _rig.engine->_game->_textTable->data, 255);
	d.printTotText(1);
	EXPECT_EQ(7, at(back(), 16, 16));
	EXPECT_EQ(7, at(back(), 24, 16));
	EXPECT_EQ(0, at(back(), 32, 16));

	// A marker whose offset names no two-byte command draws nothing.
	video().clearSurface(back());
	char marker[] = { (char)0xFF, 1, 1, 0 };
	d._text = marker;
	d._curFont = 0;
	d._destSprite = 21;
	d._destX = 0;
	d._destY = 0;
	const std::string w = warningsOf([&] { d.spriteOperation(Gob::Draw::kOpPrintText); });
	EXPECT_NE(std::string::npos, w.find("no two-byte text")) << w;
	EXPECT_EQ(0, countOf(7));
}

TEST_F(GobDrawV2Test, AWaitAfterTheTextPopsItsCapture) {
	Gob::Draw &d = draw();
	TextItem t;
	t.left = 16;
	t.top = 16;
	t.right = 31;
	t.bottom = 31;
	t.background = 4;
	loadTexts({ writeTextItem(t) });
	video().fillRect(back(), 0, 0, 319, 199, 9);
	_rig.system->pushEvent(TestSystem::keyDown(' ', ' '));
	// Bit 0x08 means nothing here: the wait alone brings the background back.
	d._drawFlags = Gob::Draw::kCaptureText | Gob::Draw::kWaitAfterText;
	d.printTotText(0);
	EXPECT_EQ(9, at(back(), 20, 20));
	EXPECT_EQ(0, _captures);
	d._drawFlags = Gob::Draw::kCaptureText | Gob::Draw::kRestoreText;
	d.printTotText(0);
	EXPECT_EQ(4, at(back(), 20, 20));
	EXPECT_EQ(1, _captures);
	d._drawFlags = 0;
}

} // End of anonymous namespace
