// The mouse: button events a frame late, the object under the pointer by
// priority, its mouse scripts, the pointer with the held item.

#include <gtest/gtest.h>

#include "engines/sword1/logic.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/room_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

enum { IT_PUSH = 2, IT_PUSHVARIABLE = 3, IT_TIMES = 7, IT_PLUS = 6, IT_SCRIPTEND = 20, IT_POPVAR = 21 };
const int kSection = 2;
const int32 kScripts = kSection * 0x10000;
const uint32 kTrace = 1000;  // the scripts' record of what ran
const uint32 kLuggage = 0x04020000;

// trace = trace * 10 + digit.
std::vector<int32> traceScript(int32 digit) {
	return { IT_PUSHVARIABLE, (int32)kTrace, IT_PUSH, 10, IT_TIMES, IT_PUSH, digit, IT_PLUS, IT_POPVAR, (int32)kTrace,
	         IT_SCRIPTEND };
}

// A clickable object over room x 200-300, y 200-300 with its priority and
// mouse scripts (script numbers of the section, 0 for none).
CompactWords hotSpot(int32 priority, int32 enter, int32 leave, int32 click) {
	CompactWords c;
	c.set(4, ST_CLICKABLE).set(24, 1).set(52, 200).set(56, 200).set(60, 300).set(64, 300).set(68, priority);
	c.set(72, enter ? kScripts + enter : 0).set(76, leave ? kScripts + leave : 0).set(80, click ? kScripts + click : 0);
	return c;
}

class Sword1MouseTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_game.path()); }
	void TearDown() override {
		_mouse.reset();
		_logic.reset();
		_objects.reset();
		_res.reset();
	}

	Mouse &load(const std::vector<CompactWords> &objects, const Bytes &pointer1 = Bytes(), const Bytes &luggage = Bytes()) {
		ClusterSet set;
		addResidentSections(set);
		std::vector<std::vector<int32>> words;
		for (const CompactWords &c : objects)
			words.push_back(c.words);
		set.resource(compactListId(kSection)) = compactSectionBytes(words, false);
		// Script n of the section records digit n; script 6 of the global
		// section, the default mouse-off script, digit 5.
		std::vector<std::vector<int32>> scripts;
		for (int32 n = 0; n < 10; n++)
			scripts.push_back(traceScript(n));
		set.resource(scriptListId(kSection)) = scriptModuleBytes(scripts, false);
		scripts[6] = traceScript(5);
		set.resource(scriptListId(0)) = scriptModuleBytes(scripts, false);
		set.resource(kLuggage) = luggage.empty() ? pointerBytes(20, 20, 0, 0, { Bytes(400, 77) }) : luggage;
		set.resource(0x04010001) =
		    pointer1.empty() ? pointerBytes(16, 16, 3, 4, { Bytes(256, 5), Bytes(256, 6) }) : pointer1;
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_objects->enterSection(kSection);
		_mouse.reset(new Mouse(&_system, _res.get(), _objects.get()));
		_logic.reset(new Logic(_objects.get(), _res.get(), nullptr, _mouse.get(), nullptr, nullptr, nullptr));
		_logic->initialize();
		_mouse->enableInput(_logic.get(), nullptr);
		_mouse->initialize();
		return *_mouse;
	}

	// One frame of the mouse: the logic's hot spots, then the events.
	void frame(uint16 x, uint16 y, uint16 events) {
		for (uint32 n = 0; n < _objects->fetchNoObjects(kSection); n++) {
			Compact *c = _objects->fetchObject(kSection * 0x10000 + n);
			if (c->status & ST_CLICKABLE)
				_mouse->addHotSpot(kSection * 0x10000 + n, c);
		}
		_mouse->engine(x, y, events);
	}

	TempGameDir _game{ "sword1" };
	TestSystem &_system = sword1System();
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Logic> _logic;
	std::unique_ptr<Mouse> _mouse;
};

TEST_F(Sword1MouseTest, ButtonEventsArriveAFrameLateAndADownBeforeItsUp) {
	Mouse &mouse = load({});
	mouse.fnAddHuman();
	struct Case {
		const char *name;
		std::vector<uint16> given, seen;
	} cases[] = {
		{ "one press", { MOUSE_LEFT_DOWN, 0, 0 }, { 0, MOUSE_LEFT_DOWN, 0 } },
		{ "press and release in one frame", { MOUSE_LEFT_DOWN | MOUSE_LEFT_UP, 0, 0, 0 }, { 0, MOUSE_LEFT_DOWN, MOUSE_LEFT_UP, 0 } },
		{ "left and right close together", { MOUSE_LEFT_DOWN, MOUSE_RIGHT_DOWN, 0 }, { 0, MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOWN, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (size_t i = 0; i < c.given.size(); i++) {
			frame(320, 300, c.given[i]);
			EXPECT_EQ(c.seen[i], mouse.eventBits()) << "frame " << i;
		}
	}
}

TEST_F(Sword1MouseTest, ThePointerTouchesTheObjectOfTheHighestPriorityAndRunsItsScripts) {
	// Object 0: priority 3, object 1: priority 1, both under the pointer;
	// object 2 elsewhere.
	CompactWords elsewhere = hotSpot(0, 3, 4, 0);
	elsewhere.set(52, 500).set(60, 600);
	Mouse &mouse = load({ hotSpot(3, 0, 0, 0), hotSpot(1, 1, 2, 9), elsewhere });
	mouse.fnAddHuman();
	uint32 *vars = Logic::_scriptVars;
	vars[kTrace] = 0;
	// Screen (120, 150) is room (248, 238) without scrolling.
	frame(120, 150, 0);
	EXPECT_EQ(248u, vars[SV_POINTER_X]);
	EXPECT_EQ(238u, vars[SV_POINTER_Y]);
	EXPECT_EQ(0x20001u, vars[SV_HOVER_OBJECT]);
	// fnAddHuman leaves the default mouse-off script pending; then object 1's
	// mouse-on script.
	EXPECT_EQ(51u, vars[kTrace]);
	vars[kTrace] = 0;
	// To object 2: object 1's mouse-off, then object 2's mouse-on.
	frame(420, 150, 0);
	EXPECT_EQ(0x20002u, vars[SV_HOVER_OBJECT]);
	EXPECT_EQ(23u, vars[kTrace]);
	vars[kTrace] = 0;
	frame(120, 150, 0);
	frame(120, 150, MOUSE_LEFT_DOWN);
	EXPECT_EQ(41u, vars[kTrace]) << "object 2's mouse-off, object 1's mouse-on; the click comes next frame";
	frame(120, 150, 0);
	EXPECT_EQ(419u, vars[kTrace]) << "object 1's click script";
	EXPECT_EQ((uint32)MOUSE_LEFT_DOWN, vars[SV_BUTTON_BITS]);
	// Nothing is touched in the top rows, nor without control.
	frame(120, 20, 0);
	EXPECT_EQ(0u, vars[SV_HOVER_OBJECT]);
	mouse.fnNoHuman();
	frame(120, 150, 0);
	EXPECT_EQ(0u, vars[SV_HOVER_OBJECT]);
}

TEST_F(Sword1MouseTest, AtTheBarsEdgeNothingIsTouchedAndTheMouseOffScriptWaitsForTheNextObject) {
	// Object 0 over room x 200-300 (mouse-on 1, mouse-off 2), object 1 over
	// room x 500-600 (mouse-on 3, mouse-off 4).
	CompactWords elsewhere = hotSpot(0, 3, 4, 0);
	elsewhere.set(52, 500).set(60, 600);
	Mouse &mouse = load({ hotSpot(0, 1, 2, 0), elsewhere });
	uint32 *vars = Logic::_scriptVars;
	struct Case {
		const char *name;
		uint16 edgeY;
		uint32 topBarOff;
	} cases[] = {
		{ "the row below the bar", 40, 0 },
		{ "the bar's rows with the bar off", 20, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		mouse.fnAddHuman();
		vars[SV_TOP_BAR_OFF] = c.topBarOff;
		frame(120, 150, 0);
		ASSERT_EQ(0x20000u, vars[SV_HOVER_OBJECT]);
		vars[kTrace] = 0;
		// At the edge nothing is touched, and object 0's mouse-off waits.
		frame(120, c.edgeY, 0);
		EXPECT_EQ(0u, vars[SV_HOVER_OBJECT]);
		EXPECT_EQ(0u, vars[kTrace]);
		// It runs when the next object is touched, before that one's mouse-on.
		frame(420, 150, 0);
		EXPECT_EQ(0x20001u, vars[SV_HOVER_OBJECT]);
		EXPECT_EQ(23u, vars[kTrace]);
	}
	vars[SV_TOP_BAR_OFF] = 0;
}

TEST_F(Sword1MouseTest, AClickOnTheTouchedObjectRunsItsClickScriptWhateverItsNumber) {
	// The object's click script is 0: the first script of the global
	// section, which records digit 0. Unlike a mouse-on script of 0, it is
	// still run.
	Mouse &mouse = load({ hotSpot(0, 1, 0, 0) });
	mouse.fnAddHuman();
	uint32 *vars = Logic::_scriptVars;
	frame(120, 150, 0);
	ASSERT_EQ(0x20000u, vars[SV_HOVER_OBJECT]);
	vars[kTrace] = 7;
	frame(120, 150, MOUSE_LEFT_DOWN);
	frame(120, 150, 0);
	EXPECT_EQ((uint32)MOUSE_LEFT_DOWN, vars[SV_BUTTON_BITS]);
	EXPECT_EQ(70u, vars[kTrace]) << "the click script ran once";
}

TEST_F(Sword1MouseTest, TheHeldItemIsDrawnIntoThePointer) {
	Mouse &mouse = load({});
	mouse.fnAddHuman();
	mouse.selectPointer(0x04010001, 0);
	mouse.setHeldIcon(kLuggage);
	const byte *ptr = mouse.pointerData();
	ASSERT_NE(nullptr, ptr);
	// A 20x20 item on a 16x16 pointer: 28x28, the item at rows and columns
	// 8 to 27, the pointer over it at the top left.
	EXPECT_EQ(2, ptr[0]);
	EXPECT_EQ(28, ptr[2]);
	EXPECT_EQ(28, ptr[4]);
	EXPECT_EQ(3, ptr[6]);
	const byte *frame0 = ptr + POINTER_HEADER_SIZE, *frame1 = frame0 + 28 * 28;
	EXPECT_EQ(5, frame0[0]);
	EXPECT_EQ(6, frame1[15 * 28 + 15]);
	EXPECT_EQ(77, frame0[16 * 28 + 16]);
	EXPECT_EQ(77, frame1[27 * 28 + 27]);
	EXPECT_EQ(POINTER_TRANSPARENT, frame0[7 * 28 + 20]);
	EXPECT_EQ(POINTER_TRANSPARENT, frame0[20 * 28 + 7]);
}

TEST_F(Sword1MouseTest, EveryFrameOfTheComposedPointerIsItsOwnFrameOverTheItemsFirst) {
	// Patterns with holes, so that each frame shows the item through them
	// and the item the transparent colour; the item's second frame is
	// never drawn.
	const auto pattern = [](int width, int height, int seed) {
		Bytes pixels((size_t)width * height);
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = (byte)((i + seed) % 5 ? 10 + (i * 7 + seed) % 200 : 0);
		return pixels;
	};
	struct Case {
		int width, height, frames, itemWidth, itemHeight;
	} cases[] = {
		{ 16, 16, 3, 20, 20 },  // the item widens and deepens the pointer
		{ 30, 10, 2, 4, 6 },    // a narrow item in the right corner of a wide pointer
		{ 0, 0, 5, 7, 3 },      // frames with no pixels of their own show only the item
		{ 9, 9, 1, 9, 9 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.frames << " holding " << c.itemWidth
		                                << "x" << c.itemHeight);
		std::vector<Bytes> frames;
		for (int f = 0; f < c.frames; f++)
			frames.push_back(pattern(c.width, c.height, 3 * f + 1));
		const Bytes item = pattern(c.itemWidth, c.itemHeight, 2);
		Mouse &mouse = load({}, pointerBytes(c.width, c.height, 0, 0, frames),
		                    pointerBytes(c.itemWidth, c.itemHeight, 0, 0, { item, Bytes(item.size(), 99) }));
		mouse.fnAddHuman();
		mouse.selectPointer(0x04010001, 0);
		mouse.setHeldIcon(kLuggage);
		const byte *ptr = mouse.pointerData();
		ASSERT_NE(nullptr, ptr);
		const int width = std::max(c.width, c.width / 2 + c.itemWidth);
		const int height = std::max(c.height, c.height / 2 + c.itemHeight);
		ASSERT_EQ(c.frames, ptr[0] | ptr[1] << 8);
		ASSERT_EQ(width, ptr[2] | ptr[3] << 8);
		ASSERT_EQ(height, ptr[4] | ptr[5] << 8);
		int wrong = 0;
		for (int f = 0; f < c.frames; f++)
			for (int y = 0; y < height; y++)
				for (int x = 0; x < width; x++) {
					const int itemX = x - (width - c.itemWidth), itemY = y - (height - c.itemHeight);
					byte want = POINTER_TRANSPARENT;
					if (x < c.width && y < c.height && frames[f][y * c.width + x])
						want = frames[f][y * c.width + x];
					else if (itemX >= 0 && itemY >= 0 && item[itemY * c.itemWidth + itemX])
						want = item[itemY * c.itemWidth + itemX];
					const byte got = ptr[POINTER_HEADER_SIZE + (f * height + y) * width + x];
					if (got != want && wrong++ < 5)
						ADD_FAILURE() << "frame " << f << " at " << x << "," << y << ": " << (int)got << ", not " << (int)want;
				}
		EXPECT_EQ(0, wrong);
		TearDown();
	}
}

TEST_F(Sword1MouseTest, ALockedMouseKeepsItsMode) {
	Mouse &mouse = load({});
	uint32 *vars = Logic::_scriptVars;
	mouse.fnLockMouse();
	mouse.fnAddHuman();
	EXPECT_EQ(2u, vars[SV_POINTER_MODE]) << "no control while locked";
	mouse.fnUnlockMouse();
	mouse.fnAddHuman();
	EXPECT_EQ(1u, vars[SV_POINTER_MODE]);
	EXPECT_EQ((uint32)MSE_POINTER, mouse.currentPointer());
	mouse.fnLockMouse();
	mouse.fnNoHuman();
	EXPECT_EQ(3u, vars[SV_POINTER_MODE]);
	mouse.fnUnlockMouse();
	mouse.fnNoHuman();
	EXPECT_EQ(0u, vars[SV_POINTER_MODE]);
	EXPECT_EQ(0u, mouse.currentPointer());
}

TEST_F(Sword1MouseTest, APointerTooShortForItsFramesIsNotShown) {
	Bytes shortPointer = pointerBytes(16, 16, 0, 0, { Bytes(256, 5) });
	shortPointer.resize(100);
	// 400 frames of no pixels fit any file; holding a 20x20 item each grows
	// to 600x20, 4.8 MB in all.
	const Bytes emptyFrames = pointerBytes(600, 0, 0, 0, std::vector<Bytes>(400));
	// Half the pointer's width beside a 65535-wide item is wider than the
	// pointer's 16-bit width can say.
	const Bytes widestItem = pointerBytes(65535, 1, 0, 0, { Bytes(65535, 77) });
	struct Case {
		const char *what;
		Bytes pointer;
		bool holding;
		const char *warning;  // null: shown
		Bytes luggage;        // empty: a 20x20 item
	} cases[] = {
		{ "too short", shortPointer, false, "do not fit it", Bytes() },
		{ "empty frames holding an item", emptyFrames, true, "with the item held are too large", Bytes() },
		{ "empty frames alone", emptyFrames, false, nullptr, Bytes() },
		{ "an item too wide to add to the pointer", pointerBytes(16, 16, 0, 0, { Bytes(256, 5) }), true,
		  "frames of 65543x16 with the item held are too large", widestItem },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Mouse &mouse = load({}, c.pointer, c.luggage);
		mouse.fnAddHuman();
		testing::internal::CaptureStderr();
		if (c.holding)
			mouse.setHeldIcon(kLuggage);
		mouse.selectPointer(0x04010001, 0);
		const std::string warnings = testing::internal::GetCapturedStderr();
		if (c.warning) {
			EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
			EXPECT_EQ(nullptr, mouse.pointerData());
		} else {
			EXPECT_EQ(std::string::npos, warnings.find("Mouse:")) << warnings;
			EXPECT_NE(nullptr, mouse.pointerData());
		}
		TearDown();
	}
}

TEST_F(Sword1MouseTest, APointerOrItemLargerThanTheScreenIsStillComposed) {
	struct Case {
		const char *what;
		Bytes pointer, luggage;  // luggage empty: nothing held
		int width, height;       // of the composed pointer
	} cases[] = {
		{ "a pointer wider than the screen", pointerBytes(700, 2, 0, 0, { Bytes(1400, 5) }), Bytes(), 700, 2 },
		{ "an item taller than the screen", pointerBytes(16, 16, 0, 0, { Bytes(256, 5) }),
		  pointerBytes(10, 500, 0, 0, { Bytes(5000, 77) }), 18, 508 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Mouse &mouse = load({}, c.pointer, c.luggage);
		mouse.fnAddHuman();
		testing::internal::CaptureStderr();
		if (!c.luggage.empty())
			mouse.setHeldIcon(kLuggage);
		mouse.selectPointer(0x04010001, 0);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::string::npos, warnings.find("Mouse:")) << warnings;
		const byte *ptr = mouse.pointerData();
		EXPECT_NE(nullptr, ptr);
		if (ptr) {
			EXPECT_EQ(c.width, ptr[2] | ptr[3] << 8);
			EXPECT_EQ(c.height, ptr[4] | ptr[5] << 8);
		}
		TearDown();
	}
}

} // End of anonymous namespace
