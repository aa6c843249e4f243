/*
 * Tests the event list on its own and two kinds of event inside a running game. The list tests
 * need no engine: they queue fills of single pixels on a small surface, pass time by hand through
 * process() and read from the pixels what has run. The later tests start a room game and check
 * what background and interface events leave on the screen.
 */
#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/render.h"

#include "graphics/surface.h"

#include <gtest/gtest.h>

#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/recording_midi_driver.h"

namespace {

using Saga::Event;
using Saga::EventList;

// The list's effects shown on a small surface: each fill event paints one
// pixel, so the pixels tell which events ran.
class SagaEventListTest : public ::testing::Test {
protected:
	void SetUp() override { _surface.create(16, 4, 1); }
	void TearDown() override { _surface.free(); }

	// Maps the number to a one-pixel rectangle on the surface of 16 by 4, with exclusive ends:
	// pixel 18 is row 1 to 2, column 2 to 3. Numbers up to 63 fit. Colour 1 sets a painted pixel
	// apart from the zeros around it.
	Event fill(int pixel, int32 time, uint32 type = Saga::kEvTOneshot) {
		Event e;
		e.type = type;
		e.code = Saga::kGraphicsEvent;
		e.op = Saga::kEventFillRect;
		e.param = 1;
		e.param2 = pixel / 16;
		e.param3 = pixel / 16 + 1;
		e.param4 = pixel % 16;
		e.param5 = pixel % 16 + 1;
		e.data = &_surface;
		e.time = time;
		return e;
	}
	// A palette event without palettes, used here for its duration: it keeps its place in the list
	// until that time is over.
	static Event fade(int32 duration, uint32 type) {
		Event e;
		e.type = type;
		e.code = Saga::kPalEvent;
		e.op = 2;
		e.duration = duration;
		return e;
	}
	bool painted(int pixel) const { return static_cast<const byte *>(_surface.pixels)[pixel] != 0; }

	Graphics::Surface _surface;
	// Made without an engine, so the events queued in these tests must be ones that run without
	// it.
	EventList _events{ nullptr };
};

TEST_F(SagaEventListTest, OneShotEventsRunWhenDueAndChainsCarryTheirLateness) {
	_events.queueEvent(fill(0, 0));
	_events.process(0);
	EXPECT_TRUE(painted(0)) << "time 0 runs in the same frame";
	EXPECT_EQ(0, _events.size());

	// Due after 50 ms: with 30 ms frames, in the second one, 10 ms late. The
	// chained event 5 ms later is then already due.
	Event *head = _events.queueEvent(fill(1, 50));
	_events.chainEvent(head, fill(2, 5));
	// Chained times count from the event before. Event 1 runs 10 ms late and event 2 takes 5 of
	// these, so the other 5 shorten this wait from 20 to 15 ms.
	_events.chainEvent(head, fill(3, 20));
	_events.process(30);
	EXPECT_FALSE(painted(1));
	_events.process(30);
	EXPECT_TRUE(painted(1));
	EXPECT_TRUE(painted(2));
	EXPECT_FALSE(painted(3)) << "15 ms still to go";
	_events.process(15);
	EXPECT_TRUE(painted(3));
	EXPECT_EQ(0, _events.size());

	// With no head given, chainEvent queues the event as a new head and returns it. Later calls
	// with that head append to the end of its chain.
	Event *zeros = _events.chainEvent(nullptr, fill(4, 0));
	_events.chainEvent(zeros, fill(5, 0));
	_events.chainEvent(zeros, fill(6, 0));
	_events.process(0);
	EXPECT_TRUE(painted(4) && painted(5) && painted(6)) << "a chain of due events runs in one call";
}

TEST_F(SagaEventListTest, AnImmediateEventHoldsBackWhatFollowsIt) {
	_events.queueEvent(fade(1000, Saga::kEvTImmediate));
	_events.queueEvent(fill(0, 0));
	_events.queueEvent(fill(1, 100));
	// 500 and 499 leave the fade 1 ms short of its 1000, so the two fills behind it must still be
	// waiting, even the one with time 0.
	_events.process(500);
	EXPECT_FALSE(painted(0));
	_events.process(499);
	EXPECT_FALSE(painted(0));
	EXPECT_EQ(3, _events.size());
	_events.process(1);
	EXPECT_TRUE(painted(0)) << "runs as the fade ends";
	EXPECT_FALSE(painted(1)) << "its 100 ms did not count during the fade";
	_events.process(100);
	EXPECT_TRUE(painted(1));

	// A continuous event waits alone: later events keep going meanwhile.
	Event slow = fade(100, Saga::kEvTContinuous);
	slow.time = 100;
	// The event starts after 100 ms and lasts 100. After the step of 10, one step of 200 carries
	// it past both its start and its end, and it leaves the list in that call.
	_events.queueEvent(slow);
	_events.queueEvent(fill(2, 10));
	_events.process(10);
	EXPECT_TRUE(painted(2));
	EXPECT_EQ(1, _events.size());
	_events.process(200);
	EXPECT_EQ(0, _events.size());
}

TEST_F(SagaEventListTest, EventsOfNoTimeAndUnknownTypesEndInTheSameCall) {
	// Each of these must finish within process(0), including the interval event and the unknown
	// type 7, whose duration of 500 does not hold them.
	struct Case {
		const char *what;
		Event event;
	} cases[] = {
		{ "continuous, no duration", fade(0, Saga::kEvTContinuous) },
		{ "immediate, no duration", fade(0, Saga::kEvTImmediate) },
		{ "interval", fade(500, Saga::kEvTInterval) },
		{ "unknown type", fade(500, 7) },
	};
	int pixel = 0;
	for (const Case &c : cases) {
		// The next event of its chain takes its place at once.
		Event *head = _events.queueEvent(c.event);
		_events.chainEvent(head, fill(pixel, 0));
		_events.process(0);
		EXPECT_EQ(0, _events.size()) << c.what;
		EXPECT_TRUE(painted(pixel)) << c.what;
		// A fresh pixel for each case, so that one painted earlier cannot make a later case pass.
		++pixel;
	}
}

TEST_F(SagaEventListTest, AnUnknownTypeAndAnOverlongListOnlyWarn) {
	expectWarning([&] {
		_events.queueEvent(fade(500, 7));
		_events.process(0);
	}, "Invalid event code encountered");
	EXPECT_EQ(0, _events.size());

	// Waiting events, so that each time step walks all of them.
	for (int i = 0; i < 1000; ++i)
		_events.queueEvent(fill(0, 1000));
	expectWarning([&] { _events.process(1); }, "");
	// 1000 events are still accepted silently; this one makes 1001. Two steps of 1 ms leave them
	// all far from due, so none has left the list when it is counted.
	_events.queueEvent(fill(0, 1000));
	expectWarning([&] { _events.process(1); }, "Event list exceeds 1000");
	EXPECT_EQ(1001, _events.size());
	_events.freeEvents();
}

TEST_F(SagaEventListTest, ClearingKeepsMarkedEventsWithTheirChains) {
	Event kept = fill(0, 100);
	// The mark is a flag in the same field as the event code, so it is added with an OR to leave
	// the code intact.
	kept.code |= Saga::kEvFNoDestory;
	Event *head = _events.queueEvent(kept);
	// Not marked itself: it is kept because its head is. The chain of the unmarked head below is
	// dropped along with it.
	_events.chainEvent(head, fill(1, 0));
	Event *dropped = _events.queueEvent(fill(2, 100));
	_events.chainEvent(dropped, fill(3, 0));
	_events.clearEvents();
	EXPECT_EQ(1, _events.size());
	_events.process(100);
	EXPECT_TRUE(painted(0));
	EXPECT_TRUE(painted(1));
	EXPECT_FALSE(painted(2) || painted(3));
	_events.queueEvent(fill(4, 100));
	_events.freeEvents();
	EXPECT_EQ(0, _events.size());
}

TEST_F(SagaEventListTest, FilledRectanglesStayOnTheSurface) {
	// Rows -3 to 2 and columns 14 to 400 are cut to rows 0 and 1, columns 14 and 15. The inverted
	// rectangle and the event without a surface must paint nothing, so four pixels of colour 5 are
	// the whole result.
	Event wide = fill(0, 0);
	wide.param = 5;
	wide.param2 = -3;
	wide.param3 = 2;
	wide.param4 = 14;
	wide.param5 = 400;
	_events.queueEvent(wide);
	Event inverted = fill(0, 0);
	inverted.param4 = 9;
	inverted.param5 = 3;
	_events.queueEvent(inverted);
	Event noSurface = fill(0, 0);
	noSurface.data = nullptr;
	_events.queueEvent(noSurface);
	_events.process(0);
	const byte *p = static_cast<const byte *>(_surface.pixels);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 16; ++x)
			EXPECT_EQ(y < 2 && x >= 14 ? 5 : 0, p[y * 16 + x]) << x << "," << y;
}

class SagaBackgroundEventTest : public SagaFixture::SagaEngineTest {};

// A background smaller than the room is centred in it inside a black frame
// two pixels wide; one that fills the room has none.
TEST_F(SagaBackgroundEventTest, ASmallBackgroundGetsAFrame) {
	using namespace SagaFixture;
	struct Case {
		int width, height;
		bool framed;
	};
	const Case cases[] = { { 240, 100, true }, { 320, 100, true }, { 320, 137, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
		// Every size needs a game and an engine of its own, so what the previous case left is
		// cleared first.
		_rig.startOver();
		GameSpec game = roomGame();
		Bytes palette(768, 0);
		game.resources[Room::kBackground] =
			imageBytes(c.width, c.height, palette, Bytes((size_t)(c.width * c.height), 7), false);
		Saga::SagaEngine *engine = startGameIn(game, 1);
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		// The room is 320 by 137. A picture of 240 by 100 lands at 40, 18 and ends before 280,
		// 118; the full-size one lands at 0, 0.
		const int left = (320 - c.width) / 2, top = (137 - c.height) / 2;
		const int right = left + c.width, bottom = top + c.height;
		const GameDriver::Result r = _driver.play({
			_driver.after(100, [&] {
				const Saga::Surface &back = *engine->_render->getBackGroundSurface();
				auto at = [&](int x, int y) { return (int)*(const byte *)back.getBasePtr(x, y); };
				EXPECT_EQ(7, at(left, top + 1));
				EXPECT_EQ(7, at(right - 1, bottom - 1));
				if (c.framed) {
					// The two rows directly above and the two directly below the picture: 16, 17,
					// 118 and 119 for a height of 100.
					const int frameRows[] = { top - 2, top - 1, bottom, bottom + 1 };
					for (int y : frameRows) {
						if (y >= 0) {
							EXPECT_EQ(15, at(left + 5, y)) << "row " << y;
						}
					}
					// A picture as wide as the room leaves no columns beside it, so it has the
					// frame above and below only.
					if (left > 0) {
						EXPECT_EQ(15, at(left - 2, top + 5));
						EXPECT_EQ(15, at(left - 1, top + 5));
						EXPECT_EQ(15, at(right, top + 5));
						EXPECT_EQ(15, at(right + 1, top + 5));
					}
				} else {
					EXPECT_NE(15, at(left + 5, bottom)) << "no frame under a full background";
				}
				_driver.quit();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

class SagaInterfaceEventTest : public SagaFixture::SagaEngineTest {};

// Setting the interface's fade mode paints the interface at once: the
// status line under the room is drawn again by the event itself, not left
// to the next frame.
TEST_F(SagaInterfaceEventTest, SettingTheFadeModeRedrawsTheInterfaceAtOnce) {
	using namespace SagaFixture;
	Saga::SagaEngine *engine = startGameIn(roomGame(), 1);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	// Has to be a value that the status line does not paint with, because pixels still equal to it
	// count as not redrawn.
	const int kSentinel = 0xEE;
	// The first game's status line: rows 137 to 147, in colour 15.
	const int statusTop = 137, statusBottom = 148;
	const GameDriver::Result r = _driver.play({
		_driver.after(300, [&] {
			ASSERT_EQ(Saga::kPanelMain, engine->_interface->getMode());
			Saga::Surface &back = engine->_gfx->getBackBuffer();
			for (int y = statusTop; y < statusBottom; ++y)
				memset(back.getBasePtr(0, y), kSentinel, back.w);
			Saga::Event event;
			event.type = Saga::kEvTOneshot;
			event.code = Saga::kInterfaceEvent;
			event.op = Saga::kEventSetFadeMode;
			event.param = Saga::kNoFade;
			engine->_events->queueEvent(event);
			// Processing the list here, within the step, lets no frame pass between the event and
			// the check, so a redraw by the next frame cannot hide a missing one.
			engine->_events->process(0);
			EXPECT_EQ(Saga::kNoFade, engine->_interface->fadeMode());
			int repainted = 0;
			for (int y = statusTop; y < statusBottom; ++y)
				for (int x = 0; x < back.w; ++x)
					repainted += *(const byte *)back.getBasePtr(x, y) != kSentinel;
			// All 11 rows must be covered over the buffer's full width, the background of the line
			// as well as its text.
			EXPECT_EQ(back.w * (statusBottom - statusTop), repainted) << "the status line is painted by the event";
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
