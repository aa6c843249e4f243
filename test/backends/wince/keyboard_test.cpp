/*
 * Taps an on-screen keyboard panel and compares the SDL key events it queues with a table, with
 * the toolbar handler in front of it, and with its own picture. Taps go in through action(), and
 * sentKeys() then empties the SDL queue into plain records, so each call sees just the keys sent
 * since the one before. The last test cuts the key cells out of the panel's bitmap, matches them
 * against console font glyphs and taps the cell that matches, which ties the drawn labels to the
 * keys typed.
 */
#include "backends/wince/CEgui/PanelKeyboard.h"
#include "backends/wince/CEgui/ToolbarHandler.h"
#include "backends/wince/CEgui/resources.h"
#include "common/endian.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/surface.h"
#include "test/backends/wince/actions_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string.h>
#include <string>
#include <vector>

using namespace wince_test;

namespace {

struct Key {
	int type, sym, unicode, mod;
};

// Events of other types are taken from the queue and dropped as well, so an empty result means no
// key was sent, not that nothing was queued.
std::vector<Key> sentKeys() {
	std::vector<Key> out;
	for (const SDL_Event &e : takeSdlEvents())
		if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
			out.push_back({ e.type, keySymbolOf(e), e.key.keysym.unicode, e.key.keysym.mod });
	return out;
}

class KeyboardTest : public ::testing::Test {
protected:
	void SetUp() override {
		startSdlEvents();
		// Discards whatever is queued once SDL has started, so that the first sentKeys() of a test
		// counts nothing but the panel's keys.
		takeSdlEvents();
	}
	CEGUI::PanelKeyboard keyboard{ CEGUI::kResourceKeyboard };
};

TEST_F(KeyboardTest, KeyUnderEveryCell) {
	// The points sit on the borders of the cells. Letters start at x 4 in columns of 14, so x 17
	// is still 'a' and x 18 is 'b'; the second row starts at y 20, where 'a' gives way to 'n'. The
	// last letter column ends at x 184, not 185.
	struct Case {
		int x, y, key;  // 0: no key
	} cases[] = {
		{ 4, 5, 'a' }, { 4, 25, 'n' }, { 17, 19, 'a' }, { 18, 19, 'b' }, { 17, 20, 'n' },
		{ 184, 25, 'z' }, { 184, 0, 'm' }, { 185, 25, 0 }, { 3, 10, 0 },
		{ 191, 10, '1' }, { 255, 30, '0' }, { 190, 10, 0 }, { 255, 10, '5' }, { 205, 10, '2' },
		{ 263, 10, 27 }, { 262, 10, 0 }, { 262, 30, 0 }, { 277, 10, 273 }, { 291, 10, 32 },
		{ 263, 30, 276 }, { 277, 30, 274 }, { 300, 30, 275 }, { 301, 30, 0 },
		{ 310, 10, 8 }, { 310, 30, 10 }, { 316, 40, 10 }, { 317, 10, 0 }, { 320, 10, 0 },
		{ 100, 41, 0 }, { 321, 10, 0 }, { -1, 10, 0 },  // outside the keyboard
	};
	for (const Case &c : cases) {
		// The result has to agree with the queue: true with one key sent, false with none.
		const bool sent = keyboard.action(c.x, c.y, true);
		EXPECT_EQ(c.key != 0, sent) << c.x << "," << c.y;
		std::vector<Key> keys = sentKeys();
		if (c.key == 0) {
			EXPECT_TRUE(keys.empty()) << c.x << "," << c.y;
			continue;
		}
		ASSERT_EQ(1u, keys.size()) << c.x << "," << c.y;
		EXPECT_EQ(SDL_KEYDOWN, keys[0].type);
		EXPECT_EQ(c.key, keys[0].sym) << c.x << "," << c.y;
		EXPECT_EQ(c.key, keys[0].unicode) << c.x << "," << c.y;
		// The modifier marks a key made by the panel. In input_test.cpp an up arrow with this mark
		// reaches the engine as a key, while one without it performs its mapped action.
		EXPECT_EQ(0x8000, keys[0].mod);
	}
}

// A release is looked up by its own position, not paired with the press: down on 'a' and up on '1'
// gives an 'a' press and a '1' release. The release at x 330 hits no key, hence two events from
// three calls.
TEST_F(KeyboardTest, PressAndReleaseEachSendTheirOwnKey) {
	EXPECT_TRUE(keyboard.action(4, 5, true));
	EXPECT_TRUE(keyboard.action(191, 10, false));
	EXPECT_FALSE(keyboard.action(330, 10, false));
	std::vector<Key> keys = sentKeys();
	ASSERT_EQ(2u, keys.size());
	EXPECT_EQ(SDL_KEYDOWN, keys[0].type);
	EXPECT_EQ('a', keys[0].sym);
	EXPECT_EQ(SDL_KEYUP, keys[1].type);
	EXPECT_EQ('1', keys[1].sym);
}

TEST_F(KeyboardTest, ThroughTheHandlerOnlyWhileShown) {
	CEGUI::ToolbarHandler handler;
	handler.add("Keyboard", &keyboard);
	// The handler takes the offset off y before the panel sees it: y 225 becomes 25, in the second
	// row, which is 'n'.
	handler.setOffset(200);
	handler.setVisible(false);
	EXPECT_FALSE(handler.action(4, 205, true));
	EXPECT_TRUE(sentKeys().empty());
	handler.setVisible(true);
	EXPECT_TRUE(handler.action(4, 225, true));
	std::vector<Key> keys = sentKeys();
	ASSERT_EQ(1u, keys.size());
	EXPECT_EQ('n', keys[0].sym);
	// The keyboard is drawn whole from its bitmap.
	SDL_Surface *out = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 40, 16, 0xF800, 0x07E0, 0x001F, 0);
	SDL_Rect rect;
	EXPECT_TRUE(handler.draw(out, &rect));
	EXPECT_EQ(320, rect.w);
	// With no change since the first draw, the second reports that it drew nothing.
	EXPECT_FALSE(handler.draw(out, &rect));
	SDL_FreeSurface(out);
}

// The ink of a picture: the pixels that differ from the given background,
// cropped to their bounding box, one string a row.
typedef std::vector<std::string> Ink;

// Cropping removes the position, so a label compares equal to a glyph drawn elsewhere. The rows
// "....", ".#.." and "..#." give "#." and ".#". Without any ink, top stays -1, the last loop does
// not run and the result is empty.
Ink crop(const std::vector<std::string> &rows) {
	int top = -1, bottom = -1, left = 1 << 30, right = -1;
	for (int y = 0; y < (int)rows.size(); y++) {
		const size_t first = rows[y].find('#');
		if (first == std::string::npos)
			continue;
		if (top < 0)
			top = y;
		bottom = y;
		left = std::min(left, (int)first);
		right = std::max(right, (int)rows[y].rfind('#'));
	}
	Ink ink;
	for (int y = top; top >= 0 && y <= bottom; y++)
		ink.push_back(rows[y].substr(left, right - left + 1));
	return ink;
}

// The keyboard's bitmap (24-bit, rows bottom-up) as RGB triples.
struct KeyboardPicture {
	const byte *bmp;
	int width, height, stride, offset;
	KeyboardPicture() {
		uint32 size = 0;
		bmp = CEGUI::findBinaryResource(CEGUI::kResourceKeyboard, size);
		width = READ_LE_UINT32(bmp + 18);
		height = READ_LE_UINT32(bmp + 22);
		// Bitmap rows are padded to a multiple of four bytes: 320 pixels take 960 bytes and need
		// no padding, 5 pixels would take 15 and be stored as 16.
		stride = (width * 3 + 3) & ~3;
		offset = READ_LE_UINT32(bmp + 10);
	}
	uint32 rgb(int x, int y) const {
		// Row 0 of the picture is the last one stored, and each pixel is stored blue, green, red.
		const byte *p = bmp + offset + (height - 1 - y) * stride + x * 3;
		return p[2] << 16 | p[1] << 8 | p[0];
	}
	// The ink of a cell: what is not the colour of its top left corner.
	Ink cell(int x, int y, int w, int h) const {
		// The corner pixel must be free of ink; a label that covered it would come out inverted.
		const uint32 background = rgb(x, y);
		std::vector<std::string> rows;
		for (int j = y; j < y + h; j++) {
			std::string row;
			for (int i = x; i < x + w; i++)
				row += rgb(i, j) == background ? '.' : '#';
			rows.push_back(row);
		}
		return crop(rows);
	}
};

Ink glyph(char chr) {
	// The labels match only if they were drawn with this same font, pixel for pixel.
	const Graphics::Font *font = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageConsole);
	Graphics::Surface s;
	s.create(16, 16, 1);
	memset(s.pixels, 0, 16 * 16);
	font->drawChar(&s, chr, 2, 2, 1);
	std::vector<std::string> rows;
	for (int y = 0; y < 16; y++) {
		std::string row;
		for (int x = 0; x < 16; x++)
			row += *(const byte *)s.getBasePtr(x, y) ? '#' : '.';
		rows.push_back(row);
	}
	s.free();
	return crop(rows);
}

TEST_F(KeyboardTest, EveryKeyShowsWhatATapOnItTypes) {
	const KeyboardPicture picture;
	ASSERT_EQ(320, picture.width);
	// Together the blocks give 22 columns in two rows, 44 cells. Each cell is read one pixel
	// narrower than its column and 18 rows high, so neighbours share no pixels.
	struct Block {
		int x, width, columns;
	} blocks[] = { { 4, 14, 13 }, { 191, 14, 5 }, { 263, 14, 3 }, { 302, 15, 1 } };
	struct Cell {
		int x, y;
		Ink ink;
	};
	std::vector<Cell> cells;
	for (const Block &b : blocks)
		for (int col = 0; col < b.columns; col++)
			for (int y : { 1, 21 })
				cells.push_back({ b.x + col * b.width, y, picture.cell(b.x + col * b.width, y, b.width - 1, 18) });
	for (const Cell &c : cells)
		EXPECT_FALSE(c.ink.empty()) << "the key at " << c.x << "," << c.y << " has no label";

	// Each letter and digit is drawn on exactly one key, and that key types it.
	for (char chr : std::string("abcdefghijklmnopqrstuvwxyz0123456789")) {
		SCOPED_TRACE(std::string(1, chr));
		const Ink wanted = glyph(chr);
		ASSERT_FALSE(wanted.empty());
		// Holds pointers into cells, which must not grow from here on.
		std::vector<const Cell *> found;
		for (const Cell &c : cells)
			if (c.ink == wanted)
				found.push_back(&c);
		ASSERT_EQ(1u, found.size());
		// The tap lands well inside the cell: for the one at 4,1 it is 10,10.
		EXPECT_TRUE(keyboard.action(found[0]->x + 6, found[0]->y + 9, true));
		std::vector<Key> keys = sentKeys();
		ASSERT_EQ(1u, keys.size());
		EXPECT_EQ(chr, keys[0].sym);
	}
	// The special keys' labels tell them apart.
	for (size_t i = 0; i < cells.size(); i++)
		for (size_t j = i + 1; j < cells.size(); j++)
			EXPECT_NE(cells[i].ink, cells[j].ink) << cells[i].x << "," << cells[i].y << " and " << cells[j].x << ","
			                                      << cells[j].y;
}

} // namespace
