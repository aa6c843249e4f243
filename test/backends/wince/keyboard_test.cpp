#include "backends/wince/CEgui/PanelKeyboard.h"
#include "backends/wince/CEgui/ToolbarHandler.h"
#include "backends/wince/CEgui/resources.h"
#include "test/backends/wince/actions_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wince_test;

namespace {

struct Key {
	int type, sym, unicode, mod;
};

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
		takeSdlEvents();
	}
	CEGUI::PanelKeyboard keyboard{ CEGUI::kResourceKeyboard };
};

TEST_F(KeyboardTest, KeyUnderEveryCell) {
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
		EXPECT_EQ(0x8000, keys[0].mod);
	}
}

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
	EXPECT_FALSE(handler.draw(out, &rect));
	SDL_FreeSurface(out);
}

} // namespace
