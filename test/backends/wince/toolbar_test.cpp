/*
 * Checks the toolbar without a window: the tests draw into an off-screen 16-bit surface, compare
 * the result with a resource's bitmap blitted by itself, and send taps to a handler. The effect of
 * a tap is read from two places, the SDL event queue for the keys of action items and the
 * fixture's two variables for the switches. A test that needs the main panel calls buildMainPanel
 * itself, once the action set is configured for the game it wants.
 */
#include "backends/wince/CEActionsPocket.h"
#include "backends/wince/CEgui/Panel.h"
#include "backends/wince/CEgui/PanelKeyboard.h"
#include "backends/wince/CEgui/SDL_ImageResource.h"
#include "backends/wince/CEgui/ToolbarHandler.h"
#include "backends/wince/CEgui/resources.h"
#include "test/backends/wince/actions_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace wince_test;

namespace {

// A 16-bit surface that stands in for the output.
struct Surface {
	SDL_Surface *s;
	// Taller than the strip: the items reach two rows below it.
	Surface(int w = 320, int h = 48) { s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0); }
	// The struct owns its surface and is handed on by reference; a copy would free the same
	// surface twice.
	~Surface() { SDL_FreeSurface(s); }
	// The pitch counts bytes, so half of it is the row length in 16-bit pixels, padding included.
	// Nothing checks the range: x and y must lie on the surface.
	uint16 at(int x, int y) const { return ((const uint16 *)s->pixels)[y * (s->pitch / 2) + x]; }
	// The fill is a marker: a pixel that still holds it has not been drawn since.
	void clear() { SDL_FillRect(s, nullptr, 0x1234); }
};

// Whether the surface shows the resource's bitmap with its top left at (x, y).
bool showsResource(const Surface &out, int x, int y, uint16 number) {
	CEGUI::SDL_ImageResource image;
	SDL_Surface *src = image.load(number);
	if (!src)
		return false;
	Surface expected(src->w, src->h);
	// The blit converts the 8-bit or 24-bit bitmap to the output's 16-bit format, so the pixels
	// can be compared for equality.
	SDL_BlitSurface(src, nullptr, expected.s, nullptr);
	// The bitmap must fit the output at (x, y). The rightmost item, at (128, 10), ends before
	// column 160 and row 42, inside the default 320 x 48.
	for (int j = 0; j < src->h; j++)
		for (int i = 0; i < src->w; i++)
			if (out.at(x + i, y + j) != expected.at(i, j))
				return false;
	return true;
}

// A bare 320 x 40 element.
struct Strip : CEGUI::Toolbar {
	bool action(int, int, bool) override { return false; }
};

// The main panel as the system object builds it, over a Pocket PC action
// set configured for a game.
class ToolbarTest : public ::testing::Test {
protected:
	void SetUp() override {
		startSdlEvents();
		takeSdlEvents();
		// The game comes before the set-up of the actions, because it decides which of them are
		// enabled and which key Skip sends.
		setGameId("monkey");
		GUI::Actions::init();
		GUI::Actions::instance()->initForSystem(&handheld);
		GUI::Actions::instance()->initForGame();
	}

	// The items stand in columns 32 pixels wide, 10 rows down: Options at x 0, Skip at 32, Sound
	// at 64, Bindkeys at 96, Orientation at 128.
	void buildMainPanel() {
		panel.reset(new CEGUI::Panel(0, 32));
		ASSERT_TRUE(panel->setBackground(CEGUI::kResourceMainPanel));
		items.push_back(new CEGUI::ItemAction(CEGUI::kResourceOptions, POCKET_ACTION_SAVE));
		panel->add("Options", items.back());
		items.push_back(new CEGUI::ItemAction(CEGUI::kResourceSkip, POCKET_ACTION_SKIP));
		panel->add("Skip", items.back());
		items.push_back(new CEGUI::ItemSwitch(CEGUI::kResourceSoundOn, CEGUI::kResourceSoundOff, &soundOn));
		panel->add("Sound", items.back());
		items.push_back(new CEGUI::ItemAction(CEGUI::kResourceBindkeys, POCKET_ACTION_BINDKEYS));
		panel->add("Bindkeys", items.back());
		// With 2 as the highest value a tap steps the variable 0, 1, 2 and back to 0. The second
		// image stands for 0, the first for 1 and 2.
		items.push_back(new CEGUI::ItemSwitch(CEGUI::kResourceOrientationOther, CEGUI::kResourceOrientationZero, &orientation, 2));
		panel->add("Orientation", items.back());
		keyboard.reset(new CEGUI::PanelKeyboard(CEGUI::kResourceKeyboard));
		// The order matters: the first panel added becomes the active one, and setVisible acts on
		// the active panel. The keyboard is therefore hidden here, before the main panel is made
		// active and shown.
		handler.add("Keyboard", keyboard.get());
		handler.setVisible(false);
		handler.add("MainPanel", panel.get());
		handler.setActive("MainPanel");
		handler.setVisible(true);
	}

	void TearDown() override {
		// The panel keeps plain pointers and does not delete its items, so the fixture does.
		for (CEGUI::PanelItem *item : items)
			delete item;
	}

	// What a tap did: the keys it sent and the switches it moved.
	std::string tapResult(int x, int y) {
		// The result names whatever changed, as in "handled key 319" or "handled orientation"; it
		// is just "ignored" when no item took the tap.
		const bool soundBefore = soundOn;
		const int orientationBefore = orientation;
		// Events left from before would otherwise be counted as keys of this tap.
		takeSdlEvents();
		const bool handled = handler.action(x, y, true);
		std::string result = handled ? "handled" : "ignored";
		for (const SDL_Event &e : takeSdlEvents())
			if (e.type == SDL_KEYDOWN)
				result += " key " + std::to_string(keySymbolOf(e));
		if (soundOn != soundBefore)
			result += " sound";
		if (orientation != orientationBefore)
			result += " orientation";
		return result;
	}

	RecordingHandheld handheld;
	TempConfig config;
	bool soundOn = true;
	int orientation = 0;
	std::unique_ptr<CEGUI::Panel> panel;
	std::unique_ptr<CEGUI::PanelKeyboard> keyboard;
	std::vector<CEGUI::PanelItem *> items;
	// Declared after the panels and so destroyed before them, as it holds plain pointers to both.
	CEGUI::ToolbarHandler handler;
};

TEST_F(ToolbarTest, BitmapsHaveTheirSizes) {
	struct Case {
		uint16 number;
		int w, h, bits;
	} cases[] = {
		{ 109, 320, 40, 8 }, { 110, 320, 40, 24 }, { 114, 32, 32, 8 }, { 115, 32, 32, 8 }, { 118, 32, 32, 8 },
		{ 119, 32, 32, 8 }, { 120, 32, 32, 8 }, { 122, 32, 32, 8 }, { 125, 32, 32, 8 },
	};
	for (const Case &c : cases) {
		CEGUI::SDL_ImageResource image;
		ASSERT_NE(nullptr, image.load(c.number)) << c.number;
		EXPECT_EQ(c.w, image.width()) << c.number;
		EXPECT_EQ(c.h, image.height()) << c.number;
		EXPECT_EQ(c.bits, image.get()->format->BitsPerPixel) << c.number;
	}
	CEGUI::SDL_ImageResource none;
	// No bitmap has the number 111; later tests use it again where they need a missing image.
	EXPECT_EQ(nullptr, none.load(111));
	EXPECT_EQ(0, none.width());
}

TEST_F(ToolbarTest, BackgroundsOfTheWrongKindAreRefused) {
	// The bytes begin with the signature of a bitmap but end within its header.
	const uint8 damaged[] = { 'B', 'M', 1, 2, 3 };
	CEGUI::replaceBinaryResource(200, damaged, sizeof(damaged));
	struct Case {
		int w, h;
		uint16 number;
		bool accepted;
		int finalW, finalH;
	} cases[] = {
		{ 0, 0, 114, true, 32, 32 },     // an unsized element takes the image's size
		{ 320, 40, 109, true, 320, 40 },
		{ 320, 40, 114, false, 320, 40 }, // a 32 x 32 image on the toolbar
		{ 0, 0, 111, false, 0, 0 },      // no such resource
		{ 0, 0, 200, false, 0, 0 },      // not a bitmap
	};
	for (const Case &c : cases) {
		Strip sized;
		// With no image to load, this element keeps the size 0 x 0 until a background gives it
		// one.
		CEGUI::PanelItem unsized(111);
		CEGUI::GUIElement &e = c.w ? (CEGUI::GUIElement &)sized : (CEGUI::GUIElement &)unsized;
		EXPECT_EQ(c.accepted, e.setBackground(c.number)) << c.number;
		EXPECT_EQ(c.finalW, e.width()) << c.number;
		EXPECT_EQ(c.finalH, e.height()) << c.number;
		Surface out;
		EXPECT_EQ(c.accepted, e.draw(out.s)) << "only an element with a background draws";
	}
	CEGUI::replaceBinaryResource(200, nullptr, 0);
}

TEST_F(ToolbarTest, MainPanelDrawsOnceUntilItChanges) {
	buildMainPanel();
	Surface out;
	out.clear();
	// Arbitrary values, to show that the draw overwrites them with the area of the strip.
	SDL_Rect rect = { 1, 2, 3, 4 };
	EXPECT_TRUE(handler.draw(out.s, &rect));
	EXPECT_EQ(0, rect.x);
	EXPECT_EQ(0, rect.y);
	EXPECT_EQ(320, rect.w);
	EXPECT_EQ(40, rect.h);
	EXPECT_TRUE(handler.drawn());
	EXPECT_TRUE(showsResource(out, 0, 10, CEGUI::kResourceOptions));
	EXPECT_TRUE(showsResource(out, 32, 10, CEGUI::kResourceSkip));
	EXPECT_TRUE(showsResource(out, 64, 10, CEGUI::kResourceSoundOn));
	EXPECT_TRUE(showsResource(out, 96, 10, CEGUI::kResourceBindkeys));

	out.clear();
	EXPECT_FALSE(handler.draw(out.s, &rect));
	EXPECT_EQ(0x1234, out.at(10, 20)) << "nothing drawn while nothing changed";
	handler.forceRedraw();
	EXPECT_TRUE(handler.draw(out.s, &rect));
	EXPECT_TRUE(showsResource(out, 32, 10, CEGUI::kResourceSkip));
}

TEST_F(ToolbarTest, OrientationSwitchStepsAndChangesImage) {
	buildMainPanel();
	Surface out;
	handler.draw(out.s, nullptr);
	EXPECT_TRUE(showsResource(out, 128, 10, CEGUI::kResourceOrientationZero));
	const int expectedValues[] = { 1, 2, 0 };
	const uint16 expectedImages[] = { 122, 122, 120 };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ("handled orientation", tapResult(140, 20));
		EXPECT_EQ(expectedValues[i], orientation);
		EXPECT_FALSE(handler.drawn()) << "a switch redraws its whole panel";
		// Wiping the surface proves that Options, which the tap did not touch, is drawn again too.
		out.clear();
		EXPECT_TRUE(handler.draw(out.s, nullptr));
		EXPECT_TRUE(showsResource(out, 128, 10, expectedImages[i])) << i;
		EXPECT_TRUE(showsResource(out, 0, 10, CEGUI::kResourceOptions)) << i;
	}
	EXPECT_EQ("handled sound", tapResult(70, 20));
	EXPECT_FALSE(soundOn);
	handler.draw(out.s, nullptr);
	EXPECT_TRUE(showsResource(out, 64, 10, CEGUI::kResourceSoundOff));
}

TEST_F(ToolbarTest, SwitchesShowAVariableChangedWithoutATap) {
	buildMainPanel();
	Surface out;
	handler.draw(out.s, nullptr);
	ASSERT_TRUE(showsResource(out, 64, 10, CEGUI::kResourceSoundOn));
	// The Sound action and a rotation change the variables; the panel is
	// then redrawn as a whole.
	soundOn = false;
	orientation = 1;
	// The variables were written directly, with no tap to mark the panel as changed, so the redraw
	// is asked for.
	handler.forceRedraw();
	out.clear();
	ASSERT_TRUE(handler.draw(out.s, nullptr));
	EXPECT_TRUE(showsResource(out, 64, 10, CEGUI::kResourceSoundOff));
	EXPECT_TRUE(showsResource(out, 128, 10, CEGUI::kResourceOrientationOther));
	soundOn = true;
	orientation = 0;
	handler.forceRedraw();
	handler.draw(out.s, nullptr);
	EXPECT_TRUE(showsResource(out, 64, 10, CEGUI::kResourceSoundOn));
	EXPECT_TRUE(showsResource(out, 128, 10, CEGUI::kResourceOrientationZero));
}

TEST_F(ToolbarTest, TapsReachTheItemsAtTheirCoordinates) {
	buildMainPanel();
	// The offset is taken off y first: (10, 220) at 200 becomes (10, 20). At 480 both coordinates
	// are then halved: (300, 600) gives (150, 60). Item edges are inclusive, so x 32 belongs to
	// Options and Skip alike. The map's order is neither left to right nor that of registration:
	// Options wins at 32 over its right neighbour, but Sound wins at 64 over Skip, its left one.
	struct Case {
		int x, y, offset;
		const char *result;
	} cases[] = {
		{ 10, 220, 200, "handled key 319" },     // Options sends Save
		{ 40, 210, 200, "handled key 3457" },    // Skip
		{ 300, 600, 480, "ignored" },            // (150, 60): below the strip
		{ 80, 500, 480, "handled key 3457" },    // doubled output: (40, 10)
		{ 40, 240, 200, "handled key 3457" },    // toolbar y 40 is inside
		{ 40, 241, 200, "ignored" },             // y 41 and 42: items, not panel
		{ 40, 242, 200, "ignored" },
		{ 40, 205, 200, "ignored" },             // above the items
		{ 200, 220, 200, "ignored" },            // beside them
		// Shared columns go to the item first in the map's order.
		{ 32, 220, 200, "handled key 319" },
		{ 64, 220, 200, "handled sound" },
		{ 96, 220, 200, "handled sound" },
		{ 128, 220, 200, "handled orientation" },
	};
	for (const Case &c : cases) {
		handler.setOffset(c.offset);
		EXPECT_EQ(c.result, tapResult(c.x, c.y)) << c.x << "," << c.y;
	}
	// Only presses count; a hidden panel takes nothing.
	handler.setOffset(0);
	EXPECT_FALSE(handler.action(40, 20, false));
	handler.setVisible(false);
	EXPECT_EQ("ignored", tapResult(40, 20));
	EXPECT_FALSE(handler.visible());
}

TEST_F(ToolbarTest, ActionItemOfADisabledActionStaysHidden) {
	setGameId("simon1");  // no saving in these games
	GUI::Actions::init();
	GUI::Actions::instance()->initForSystem(&handheld);
	GUI::Actions::instance()->initForGame();
	ASSERT_FALSE(GUI::Actions::instance()->isEnabled(POCKET_ACTION_SAVE));
	// Built only now, after the actions were set up again for this game, so that the Options item
	// meets a disabled Save.
	buildMainPanel();
	EXPECT_FALSE(items[0]->visible());
	EXPECT_TRUE(items[1]->visible());
	EXPECT_EQ("ignored", tapResult(10, 20));
	// The same item sends 3457 in the fixture's default game.
	EXPECT_EQ("handled key 27", tapResult(40, 20));
	Surface out;
	out.clear();
	handler.draw(out.s, nullptr);
	EXPECT_FALSE(showsResource(out, 0, 10, CEGUI::kResourceOptions));
}

TEST_F(ToolbarTest, SetActiveByName) {
	buildMainPanel();
	Surface out;
	handler.draw(out.s, nullptr);
	// An unknown name is refused and the active panel stays.
	EXPECT_FALSE(handler.setActive("Nothing"));
	EXPECT_EQ(panel.get(), handler.activePanel());
	EXPECT_TRUE(handler.setActive("MainPanel"));
	EXPECT_TRUE(handler.drawn()) << "the active name again forces no redraw";
	// The map finds any letter case; the active name is compared exactly.
	EXPECT_TRUE(handler.setActive("mainpanel"));
	EXPECT_EQ(panel.get(), handler.activePanel());
	EXPECT_EQ("mainpanel", std::string(handler.activeName().c_str()));
	// The other spelling counts as a new name, so the same panel is due for a redraw.
	EXPECT_FALSE(handler.drawn());
	EXPECT_TRUE(handler.setActive("Keyboard"));
	EXPECT_EQ(keyboard.get(), handler.activePanel());
	// Visibility belongs to the panel, not to the handler: the main panel was visible until this
	// switch.
	EXPECT_FALSE(handler.visible()) << "registered hidden";
}

TEST_F(ToolbarTest, FirstPanelRegisteredIsActive) {
	// Without a panel the handler answers null or false to everything asked here.
	CEGUI::ToolbarHandler empty;
	EXPECT_EQ(nullptr, empty.activePanel());
	EXPECT_FALSE(empty.visible());
	EXPECT_FALSE(empty.drawn());
	EXPECT_FALSE(empty.action(10, 10, true));
	Surface out;
	EXPECT_FALSE(empty.draw(out.s, nullptr));
	CEGUI::Panel a(0, 32), b(0, 32);
	empty.add("A", &a);
	empty.add("B", &b);
	EXPECT_EQ(&a, empty.activePanel());
	EXPECT_EQ("A", std::string(empty.activeName().c_str()));
}

TEST_F(ToolbarTest, SwitchWithoutItsSecondImage) {
	bool flag = false;
	{
		CEGUI::ItemSwitch item(CEGUI::kResourceSoundOn, 111, &flag);
		CEGUI::Panel owner(0, 32);
		owner.add("Sound", &item);
		Surface out;
		out.clear();
		// The flag is false, which selects the second image, and that one did not load.
		EXPECT_FALSE(item.draw(out.s));
		EXPECT_TRUE(item.action(5, 15, true)) << "the variable still flips";
		EXPECT_TRUE(flag);
	}
	// Destroying switches in both states releases each image once (the
	// sanitizer reports a second release).
	for (bool start : { false, true }) {
		bool value = start;
		CEGUI::ItemSwitch *item = new CEGUI::ItemSwitch(CEGUI::kResourceSoundOn, CEGUI::kResourceSoundOff, &value);
		// The tap swaps the image shown, so the two rounds delete a switch once in each state.
		item->action(0, 0, true);
		delete item;
	}
	int counter = 0;
	CEGUI::ItemSwitch *counterItem = new CEGUI::ItemSwitch(122, 120, &counter, 2);
	delete counterItem;
}

TEST_F(ToolbarTest, VisibilityAndRedraw) {
	CEGUI::PanelItem item(CEGUI::kResourceSkip);
	Surface out;
	EXPECT_TRUE(item.draw(out.s));
	item.setVisible(false);
	EXPECT_TRUE(item.drawn()) << "hiding changes nothing else";
	EXPECT_FALSE(item.draw(out.s));
	item.setVisible(true);
	// Showing an item marks it for drawing; hiding it did not.
	EXPECT_FALSE(item.drawn());
	EXPECT_TRUE(item.draw(out.s));
	EXPECT_FALSE(item.action(1, 1, true));
	// Both edges of the 32 x 32 item count as inside, which is why neighbours in a panel share a
	// column.
	EXPECT_TRUE(item.checkInside(32, 32));
	EXPECT_FALSE(item.checkInside(33, 32));
}

} // namespace
