/*
 * Drives DefaultEventManager with scripted input and checks key repeat, the tracked mouse and
 * modifier state, and the lasting quit request. Tests push events into a fake system's queue, set
 * its clock by hand and poll the manager, which draws on both. Since time moves only when a test
 * writes it, the repeat times can be checked to the millisecond without waiting. Two last tests
 * cover how a manager is obtained from the base system and what a null system does.
 */
#include "backends/events/default/default_events.h"

#include "common/system.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// A system that only answers the two calls the event manager makes: a
// clock the test moves by hand and a queue of events the test fills.
class ScriptedSystem : public OSystem {
public:
	uint32 now = 0;
	std::deque<Common::Event> queue;

	// Hands out queued events in order whatever the clock says. Fields the event type does not use
	// keep what the caller's record held, and the synthetic flag is never copied, so a test that
	// needs it set must get that from the manager.
	bool pollEvent(Common::Event &event) override {
		if (queue.empty())
			return false;
		const Common::Event &next = queue.front();
		// Copy only what the event type uses, as a real system does.
		event.type = next.type;
		if (next.type == Common::kEventKeyDown || next.type == Common::kEventKeyUp)
			event.kbd = next.kbd;
		else if (next.type != Common::kEventQuit && next.type != Common::kEventScreenChanged)
			event.mouse = next.mouse;
		// The front element goes last, because next is a reference to it.
		queue.pop_front();
		return true;
	}
	uint32 getMillis() override { return now; }

	// From here on the overrides do nothing: getters give 0, null or false, so a test must not
	// lean on graphics, timers, mutexes or the mixer.
	const GraphicsMode *getSupportedGraphicsModes() const override { return 0; }
	int getDefaultGraphicsMode() const override { return 0; }
	bool setGraphicsMode(int) override { return false; }
	int getGraphicsMode() const override { return 0; }
	void initSize(uint, uint) override {}
	int16 getHeight() override { return 0; }
	int16 getWidth() override { return 0; }
	void setPalette(const byte *, uint, uint) override {}
	void grabPalette(byte *, uint, uint) override {}
	void copyRectToScreen(const byte *, int, int, int, int, int) override {}
	bool grabScreen(Graphics::Surface *) override { return false; }
	void updateScreen() override {}
	void setShakePos(int) override {}
	void showOverlay() override {}
	void hideOverlay() override {}
	void clearOverlay() override {}
	void grabOverlay(OverlayColor *, int) override {}
	void copyRectToOverlay(const OverlayColor *, int, int, int, int, int) override {}
	bool showMouse(bool) override { return false; }
	void warpMouse(int, int) override {}
	void setMouseCursor(const byte *, uint, uint, int, int, byte, int) override {}
	void delayMillis(uint) override {}
	Common::TimerManager *getTimerManager() override { return 0; }
	MutexRef createMutex() override { return 0; }
	void lockMutex(MutexRef) override {}
	void unlockMutex(MutexRef) override {}
	void deleteMutex(MutexRef) override {}
	Audio::Mixer *getMixer() override { return 0; }
	int getOutputSampleRate() const override { return 0; }
	void quit() override {}
	Common::SaveFileManager *getSavefileManager() override { return 0; }
};

// Leaves the mouse field at its default; the fake system does not pass it on for key events
// anyway.
Common::Event keyEvent(Common::EventType type, int keycode, uint16 ascii, byte flags = 0) {
	Common::Event e;
	e.type = type;
	e.kbd.keycode = keycode;
	e.kbd.ascii = ascii;
	e.kbd.flags = flags;
	return e;
}

Common::Event mouseEvent(Common::EventType type, int16 x, int16 y) {
	Common::Event e;
	e.type = type;
	e.mouse = Common::Point(x, y);
	return e;
}

// GoogleTest builds a new fixture for each test, so no held key or button carries over. The system
// must be declared before the manager, which takes its address: members are built in this order
// and destroyed in reverse, so the system outlives its user.
struct DefaultEventManagerTest : ::testing::Test {
	ScriptedSystem sys;
	DefaultEventManager mgr{&sys};
};

} // End of anonymous namespace

TEST_F(DefaultEventManagerTest, HeldKeyRepeatsAfter400msThenEvery100msCountedFromThePoll) {
	sys.queue.push_back(keyEvent(Common::kEventKeyDown, 'a', 'a', Common::KBD_SHIFT));

	std::vector<uint32> repeats;
	int keyDowns = 0;
	for (sys.now = 0; sys.now <= 1000; sys.now += 10) {
		Common::Event e;
		// Draining until false also proves that a repeat is given once per due time; one that
		// stayed due at an unchanged clock would loop here for ever.
		while (mgr.pollEvent(e)) {
			ASSERT_EQ(Common::kEventKeyDown, e.type);
			EXPECT_EQ('a', e.kbd.keycode);
			EXPECT_EQ('a', e.kbd.ascii);
			EXPECT_EQ(Common::KBD_SHIFT, e.kbd.flags);
			if (e.synthetic)
				repeats.push_back(sys.now);
			else
				keyDowns++;
		}
	}
	EXPECT_EQ(1, keyDowns);
	// A repeat comes only once the clock is past its due time. The key goes down at 0 and is due
	// at 400, so the 10 ms steps first catch it at 410. The next is due 100 after that poll, at
	// 510, and is seen at 520, which makes the steps 110 and not 100.
	EXPECT_EQ((std::vector<uint32>{410, 520, 630, 740, 850, 960}), repeats);
}

TEST_F(DefaultEventManagerTest, RepeatFollowsTheLastKeyDownUntilItsOwnKeyUp) {
	sys.queue.push_back(keyEvent(Common::kEventKeyDown, 'a', 'a'));
	sys.queue.push_back(keyEvent(Common::kEventKeyDown, 'b', 'b'));
	sys.queue.push_back(keyEvent(Common::kEventKeyUp, 'a', 'a'));

	Common::Event e;
	// The clock stays at 0 while the three events drain, so no repeat can be due yet.
	while (mgr.pollEvent(e))
		EXPECT_FALSE(e.synthetic);

	// A's key-up left B held.
	sys.now = 401;
	ASSERT_TRUE(mgr.pollEvent(e));
	EXPECT_TRUE(e.synthetic);
	EXPECT_EQ('b', e.kbd.keycode);

	sys.queue.push_back(keyEvent(Common::kEventKeyUp, 'b', 'b'));
	ASSERT_TRUE(mgr.pollEvent(e));
	EXPECT_EQ(Common::kEventKeyUp, e.type);
	// Far beyond any repeat time, so silence here shows that the key-up of B ended the repeat.
	sys.now = 5000;
	EXPECT_FALSE(mgr.pollEvent(e));
}

TEST_F(DefaultEventManagerTest, NoRepeatWhileTheSystemKeepsDeliveringEvents) {
	sys.queue.push_back(keyEvent(Common::kEventKeyDown, 'x', 'x'));
	Common::Event e;
	ASSERT_TRUE(mgr.pollEvent(e));

	// One event is queued for each poll, so the manager never finds the queue empty, although the
	// repeat falls due after 400 ms.
	for (sys.now = 10; sys.now <= 1000; sys.now += 10) {
		sys.queue.push_back(mouseEvent(Common::kEventMouseMove, (int16)sys.now, 1));
		ASSERT_TRUE(mgr.pollEvent(e));
		EXPECT_EQ(Common::kEventMouseMove, e.type);
		EXPECT_FALSE(e.synthetic);
	}
	// The first quiet poll repeats at once: the repeat time passed long ago.
	ASSERT_TRUE(mgr.pollEvent(e));
	EXPECT_TRUE(e.synthetic);
}

TEST_F(DefaultEventManagerTest, SyntheticRepeatLeavesThePointerFieldsOfTheRecordAlone) {
	sys.queue.push_back(keyEvent(Common::kEventKeyDown, 'q', 'q'));
	Common::Event e;
	ASSERT_TRUE(mgr.pollEvent(e));
	// Marks the record with a position no event carried. The same record is polled again, so any
	// write to its mouse field would show.
	e.mouse = Common::Point(77, 88);
	sys.now = 401;
	ASSERT_TRUE(mgr.pollEvent(e));
	EXPECT_TRUE(e.synthetic);
	EXPECT_EQ(Common::Point(77, 88), e.mouse);
}

TEST_F(DefaultEventManagerTest, ButtonsPositionAndModifiersFollowTheEvents) {
	struct Case {
		Common::Event event;
		int buttons;
		Common::Point pos;
		int modifiers;
	};
	// The rows run in order on one manager and build on each other, so moving one changes what
	// later rows must expect. Left counts 1 and right 2: both down give 3, and releasing left
	// leaves 2. Modifiers are taken from the flags of the latest key event, even a key-up, and
	// mouse events leave them alone.
	const Case cases[] = {
		{mouseEvent(Common::kEventMouseMove, 10, 20), 0, {10, 20}, 0},
		{mouseEvent(Common::kEventLeftButtonDown, 11, 21), 1, {11, 21}, 0},
		{mouseEvent(Common::kEventRightButtonDown, 12, 22), 3, {12, 22}, 0},
		{mouseEvent(Common::kEventLeftButtonUp, 13, 23), 2, {13, 23}, 0},
		// Wheels move neither the position nor the buttons.
		{mouseEvent(Common::kEventWheelUp, 99, 99), 2, {13, 23}, 0},
		{mouseEvent(Common::kEventWheelDown, 98, 98), 2, {13, 23}, 0},
		{keyEvent(Common::kEventKeyDown, 'c', 'c', Common::KBD_CTRL), 2, {13, 23}, Common::KBD_CTRL},
		{keyEvent(Common::kEventKeyUp, 'c', 'c', Common::KBD_ALT), 2, {13, 23}, Common::KBD_ALT},
		{mouseEvent(Common::kEventRightButtonUp, 14, 24), 0, {14, 24}, Common::KBD_ALT},
	};
	for (const Case &c : cases) {
		sys.queue.push_back(c.event);
		Common::Event e;
		ASSERT_TRUE(mgr.pollEvent(e));
		EXPECT_EQ(c.event.type, e.type);
		EXPECT_FALSE(e.synthetic);
		EXPECT_EQ(c.buttons, mgr.getButtonState()) << "event " << c.event.type;
		EXPECT_EQ(c.pos, mgr.getMousePos()) << "event " << c.event.type;
		EXPECT_EQ(c.modifiers, mgr.getModifierState()) << "event " << c.event.type;
	}
}

TEST_F(DefaultEventManagerTest, QuitStaysRequested) {
	EXPECT_FALSE(mgr.shouldQuit());
	Common::Event quit;
	quit.type = Common::kEventQuit;
	sys.queue.push_back(quit);
	sys.queue.push_back(mouseEvent(Common::kEventMouseMove, 1, 1));
	Common::Event e;
	ASSERT_TRUE(mgr.pollEvent(e));
	EXPECT_EQ(Common::kEventQuit, e.type);
	EXPECT_TRUE(mgr.shouldQuit());
	// Neither a later event nor an empty poll may clear the request.
	ASSERT_TRUE(mgr.pollEvent(e));
	EXPECT_FALSE(mgr.pollEvent(e));
	EXPECT_TRUE(mgr.shouldQuit());
}

TEST_F(DefaultEventManagerTest, BaseSystemHandsOutOneDefaultEventManager) {
	// The fake system does not override this call, so the base class's own version is tested.
	Common::EventManager *first = sys.getEventManager();
	ASSERT_NE(nullptr, first);
	EXPECT_NE(nullptr, dynamic_cast<DefaultEventManager *>(first));
	EXPECT_EQ(first, sys.getEventManager());
}

TEST(DefaultEventManagerDeathTest, NullSystemIsFatal) {
	// EXPECT_DEATH runs the statement in a child process, so the test program survives it. The
	// text is a pattern that must occur in the child's error output; renaming what it matches
	// breaks this test.
	EXPECT_DEATH(DefaultEventManager(nullptr), "_boss");
}
