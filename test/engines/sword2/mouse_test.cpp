// The icon bars: their states, the ripple that opens and closes them, the
// pictures drawn into the menu bands, and what they hold.

#include <gtest/gtest.h>

#include "engines/sword2/logic.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <string.h>

#include <string>
#include <vector>

using namespace Sword2Fixture;
using Sword2::Mouse;

namespace {

// The menu master's script 0 registers object i (icon 1000 + i) while
// global variable 600 + i is set.
Bytes menuMaster() {
	Script s;
	for (int i = 0; i < 20; i++) {
		Script::Label skip = s.label();
		s.pushGlobal((uint16)(600 + i)).skipOnFalse(skip).pushLocalAddr((int16)(8 * i)).call(23, 1).bind(skip);
	}
	s.endScript();
	ObjectSpec spec;
	spec.resource = 44;
	spec.name = "menu master";
	ByteWriter vars;
	for (int i = 0; i < 20; i++)
		vars.le32(1000 + i).le32(0);
	spec.localVars = vars.bytes();
	spec.scripts = { s.code() };
	return objectResource(spec);
}

// Runs the bars' animation in steps of ms until the state is reached.
int stepsUntil(Sword2::Sword2Engine *e, uint8 menu, uint8 state, uint32 ms) {
	int steps = 0;
	while (e->_mouse->barState(menu) != state && steps < 200) {
		sword2System().advanceMillis(ms);
		e->_mouse->animateBars();
		steps++;
	}
	return steps;
}

} // End of anonymous namespace

TEST(Sword2Bars, OpeningAndClosingAnswerForTheirState) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Mouse *mouse = rig.engine->_mouse;
	EXPECT_EQ(0, mouse->openBar(0));
	EXPECT_EQ(Sword2::RDERR_ALREADYOPEN, mouse->openBar(0));
	EXPECT_EQ(0, mouse->closeBar(0));
	EXPECT_EQ(Sword2::RDERR_ALREADYCLOSED, mouse->closeBar(0));
	EXPECT_EQ(Sword2::RDERR_ALREADYCLOSED, mouse->closeBar(1));
	EXPECT_EQ(Sword2::RDERR_INVALIDMENU, mouse->openBar(2));
	EXPECT_EQ(Sword2::RDERR_INVALIDPOCKET, mouse->setBarIcon(0, 15, nullptr));
	EXPECT_EQ(0, mouse->setBarIcon(1, 3, nullptr));
}

TEST(Sword2Bars, OnlyAPocketThatHeldAnIconOrIsEmptiedIsCleared) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	Mouse *mouse = e->_mouse;
	byte *screen = e->_screen->getScreen();
	// Pocket 3 of the bottom bar.
	const Common::Rect pocket(3 * 40 + 24, 445, 3 * 40 + 59, 475);
	auto paint = [&](byte colour) {
		for (int y = pocket.top; y < pocket.bottom; y++)
			memset(screen + y * 640 + pocket.left, colour, pocket.width());
	};
	auto centre = [&]() { return screen[(pocket.top + 15) * 640 + pocket.left + 17]; };
	Bytes icon(Sword2::ICON_BYTES, 6);
	struct Case {
		const char *what;
		bool heldBefore;
		bool giveIcon;
		byte expected;
	} cases[] = {
		// A new icon in an empty pocket leaves the band as it was: the bar
		// draws it when it opens.
		{ "icon into an empty pocket", false, true, 9 },
		{ "icon over another icon", true, true, 0 },
		{ "no icon over an icon", true, false, 0 },
		{ "no icon into an empty pocket", false, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		mouse->setBarIcon(1, 3, c.heldBefore ? icon.data() : nullptr);
		paint(9);
		EXPECT_EQ(0, mouse->setBarIcon(1, 3, c.giveIcon ? icon.data() : nullptr));
		EXPECT_EQ(c.expected, centre());
		EXPECT_EQ(c.giveIcon, mouse->hasBarIcon(1, 3));
	}
}

TEST(Sword2Bars, IconsRippleOpenAndClosed) {
	Rig rig;
	rig.files.game.resource(900) = iconResource(5, 6);
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	Mouse *mouse = e->_mouse;
	Bytes icon(Sword2::ICON_BYTES, 6);
	mouse->setBarIcon(1, 0, icon.data());
	mouse->setBarIcon(1, 14, icon.data());
	mouse->openBar(1);
	// With two icons a step takes 750 / 10 = 75 ms. Pocket 0 grows in 8
	// steps, the ripple reaches pocket 14 after 14 more.
	const int steps = stepsUntil(e, 1, Sword2::RDMENU_SHOWN, 75);
	EXPECT_EQ(22, steps);
	EXPECT_EQ(8, mouse->pocketFrame(1, 14));
	// The full picture stands in its pocket of the bottom band.
	const byte *screen = e->_screen->getScreen();
	EXPECT_EQ(6, screen[445 * 640 + 24]);
	EXPECT_EQ(6, screen[474 * 640 + 58]);
	EXPECT_EQ(0, screen[445 * 640 + 64]);
	EXPECT_EQ(6, screen[445 * 640 + 14 * 40 + 24]);

	// Closed, the bar is drawn once more, empty.
	mouse->closeBar(1);
	EXPECT_EQ(22, stepsUntil(e, 1, Sword2::RDMENU_HIDDEN, 75));
	EXPECT_EQ(0, screen[445 * 640 + 24]);
	EXPECT_EQ(0, screen[445 * 640 + 14 * 40 + 24]);
}

TEST(Sword2Bars, AGrowingIconIsDrawnScaledAboutItsPocketsCentre) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	Mouse *mouse = e->_mouse;
	Bytes icon(Sword2::ICON_BYTES, 6);
	mouse->setBarIcon(1, 0, icon.data());
	mouse->openBar(1);
	const byte *screen = e->_screen->getScreen();
	// Frame f: 2 * (f * 17 / 8) wide and 2 * (f * 15 / 8) high, its
	// top-left at (41 - f * 17 / 8, 460 - f * 15 / 8).
	const struct {
		int frame;
		int left, top, width, height;
	} cases[] = { { 1, 39, 459, 4, 2 }, { 2, 37, 457, 8, 6 }, { 4, 33, 453, 16, 14 }, { 7, 27, 447, 28, 26 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.frame);
		while (mouse->pocketFrame(1, 0) < c.frame) {
			sword2System().advanceMillis(100);
			mouse->animateBars();
		}
		ASSERT_EQ(c.frame, mouse->pocketFrame(1, 0));
		for (int y = 445; y < 475; y++) {
			for (int x = 24; x < 59; x++) {
				const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
				ASSERT_EQ(inside ? 6 : 0, screen[y * 640 + x]) << x << "," << y;
			}
		}
	}
}

TEST(Sword2Bars, ALongPauseAdvancesOneStep) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Mouse *mouse = rig.engine->_mouse;
	mouse->openBar(0);
	mouse->animateBars();
	EXPECT_EQ(1, mouse->pocketFrame(0, 0));
	sword2System().advanceMillis(5000);
	mouse->animateBars();
	EXPECT_EQ(2, mouse->pocketFrame(0, 0));
	// 8 icons' worth of time (750 / 8 ms a step): two steps in 200 ms.
	sword2System().advanceMillis(200);
	mouse->animateBars();
	EXPECT_EQ(4, mouse->pocketFrame(0, 0));
	mouse->hideBarsAtOnce();
	EXPECT_EQ(Sword2::RDMENU_HIDDEN, mouse->barState(0));
	EXPECT_EQ(0, mouse->pocketFrame(0, 1));
}

TEST(Sword2Bars, TheTopBarGreysTheSaveIconOfTheDead) {
	Rig rig;
	const uint32 icons[] = { 344, 335, 366, 364, 342 };
	for (uint32 i : icons)
		rig.files.game.resource(i) = iconResource(50, (byte)(60 + i % 7));
	rig.files.globals[1256] = 1;
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	e->_mouse->buildTopMenu();
	EXPECT_EQ(Sword2::RDMENU_OPENING, e->_mouse->barState(0));
	stepsUntil(e, 0, Sword2::RDMENU_SHOWN, 100);
	const byte *screen = e->_screen->getScreen();
	for (int p = 0; p < 5; p++)
		EXPECT_EQ(p == 2 ? 50 : 60 + icons[p] % 7, screen[10 * 640 + p * 40 + 30]) << p;
}

TEST(Sword2Bars, TheInventoryKeepsItsOrder) {
	Rig rig;
	for (int i = 0; i < 20; i++)
		rig.files.game.resource(1000 + i) = iconResource(1, (byte)(100 + i));
	rig.files.game.resource(44) = menuMaster();
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	Mouse *mouse = e->_mouse;
	auto carry = [&](std::vector<int> objects) {
		for (int i = 0; i < 20; i++)
			e->_logic->setVar(600 + i, 0);
		for (int i : objects)
			e->_logic->setVar(600 + i, 1);
		mouse->buildInventoryMenu();
		std::vector<int> shown;
		for (int i = 0; i < mouse->inventoryCount(); i++)
			shown.push_back(mouse->inventory(i).icon_resource - 1000);
		return shown;
	};
	EXPECT_EQ(std::vector<int>({ 2, 5, 7 }), carry({ 2, 5, 7 }));
	// One goes: the others keep their places; a new one comes last even
	// when the master lists it first.
	EXPECT_EQ(std::vector<int>({ 2, 7, 1 }), carry({ 1, 2, 7 }));
	// Of seventeen, the first fifteen get pockets.
	std::vector<int> many;
	for (int i = 0; i < 17; i++)
		many.push_back(i);
	EXPECT_EQ(17u, carry(many).size());
	EXPECT_TRUE(mouse->hasBarIcon(1, 14));
	EXPECT_EQ(Sword2::RDMENU_OPENING, mouse->barState(1));
	// The held icon is grey unless a combination is pending.
	e->_logic->setVar(14, 1002);
	carry({ 1, 2, 7 });
	stepsUntil(e, 1, Sword2::RDMENU_SHOWN, 100);
	const byte *screen = e->_screen->getScreen();
	EXPECT_EQ(1, screen[445 * 640 + 24]);
	EXPECT_EQ(107, screen[445 * 640 + 40 + 24]);
}

TEST(Sword2Bars, SubjectsAndTheDefaultResponse) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	Mouse *mouse = e->_mouse;
	mouse->addConversationSubject(400, 1);
	mouse->addConversationSubject(-1, 77);
	// The default response is not a subject.
	EXPECT_EQ(77u, mouse->defaultResponse());
	EXPECT_EQ(1, globalVar(e, 6));
	mouse->addConversationSubject(401, 2);
	EXPECT_EQ(77u, mouse->defaultResponse());
	EXPECT_EQ(2, globalVar(e, 6));
	EXPECT_EQ(401u, mouse->subject(1).res);
	// A new list clears an old default with its first subject.
	e->_logic->setVar(6, 0);
	mouse->addConversationSubject(402, 3);
	EXPECT_EQ(0u, mouse->defaultResponse());
}
