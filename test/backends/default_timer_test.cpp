#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "backends/timer/default/default-timer.h"
#include "test/support/test_system.h"

namespace {

// Records each call of a timer procedure: which one, and at what time.
struct Log {
	TestSystem *sys = nullptr;
	std::vector<std::string> calls;
	std::vector<uint32> times;
};

struct Tag {
	Log *log;
	std::string name;
	int heldLocks = 0;
};

void recordProc(void *refCon) {
	Tag *tag = static_cast<Tag *>(refCon);
	tag->log->calls.push_back(tag->name);
	tag->log->times.push_back(tag->log->sys->getMillis());
	tag->heldLocks = tag->log->sys->heldLockCount();
}

// The same behaviour under a second address, so that removal by procedure
// can be told apart.
void otherProc(void *refCon) {
	recordProc(refCon);
}

class DefaultTimerTest : public ::testing::Test {
protected:
	DefaultTimerTest() { _log.sys = &_sys; }

	Tag tag(const char *name) {
		Tag t;
		t.log = &_log;
		t.name = name;
		return t;
	}

	void tickAt(uint32 now) {
		_sys.setMillis(now);
		_timer.handler();
	}

	TestSystem _sys;
	DefaultTimerManager _timer;
	Log _log;
};

TEST_F(DefaultTimerTest, TenMillisecondsFromInstallation) {
	Tag a = tag("a");
	_sys.setMillis(1000);
	EXPECT_TRUE(_timer.installTimerProc(recordProc, 10000, &a));

	tickAt(1010);  // due at 1010: not yet earlier than now
	EXPECT_TRUE(_log.calls.empty());
	tickAt(1011);
	EXPECT_EQ(1u, _log.calls.size());
	EXPECT_EQ(1, a.heldLocks);  // procedures run under the manager's mutex
	for (uint32 now = 1021; now <= 1061; now += 10)
		tickAt(now);
	EXPECT_EQ(6u, _log.calls.size());
	EXPECT_EQ(0, _sys.heldLockCount());
}

TEST_F(DefaultTimerTest, MicrosecondRemainderIsCarriedAboveOneThousand) {
	Tag a = tag("a");
	_timer.installTimerProc(recordProc, 1500, &a);
	for (uint32 now = 1; now <= 10; now++)
		tickAt(now);
	// Due times 1, 2, 4, 5, 7, 8, 10: one and two milliseconds in turn,
	// since a remainder of exactly 1000 waits for the next period.
	std::vector<uint32> expected = {2, 3, 5, 6, 8, 9};
	EXPECT_EQ(expected, _log.times);
}

TEST_F(DefaultTimerTest, ShortIntervalsRunSeveralTimesPerTick) {
	Tag a = tag("a");
	_timer.installTimerProc(recordProc, 1000, &a);
	struct Step {
		uint32 now;
		size_t totalCalls;
	} steps[] = {{10, 9}, {20, 19}, {30, 29}, {30, 29}, {100, 99}};
	for (const Step &s : steps) {
		tickAt(s.now);
		EXPECT_EQ(s.totalCalls, _log.calls.size()) << "at " << s.now;
	}
}

TEST_F(DefaultTimerTest, EqualDueTimesKeepInstallationOrder) {
	Tag a = tag("a"), b = tag("b"), c = tag("c"), early = tag("early");
	_timer.installTimerProc(recordProc, 20000, &a);
	_timer.installTimerProc(recordProc, 20000, &b);
	_timer.installTimerProc(recordProc, 20000, &c);
	_timer.installTimerProc(otherProc, 5000, &early);
	tickAt(21);
	// "early" comes due at 20 too after three calls, and goes behind the
	// three that were waiting for 20 already.
	std::vector<std::string> expected = {"early", "early", "early", "a", "b", "c", "early"};
	EXPECT_EQ(expected, _log.calls);
}

TEST_F(DefaultTimerTest, RemovalTakesEveryInstallationOfTheProcedure) {
	Tag a1 = tag("a1"), a2 = tag("a2"), b = tag("b");
	_timer.installTimerProc(recordProc, 10000, &a1);
	_timer.installTimerProc(otherProc, 10000, &b);
	_timer.installTimerProc(recordProc, 10000, &a2);
	_timer.removeTimerProc(recordProc);
	tickAt(11);
	std::vector<std::string> expected = {"b"};
	EXPECT_EQ(expected, _log.calls);

	_timer.removeTimerProc(recordProc);  // nothing left to remove
	_timer.removeTimerProc(otherProc);
	tickAt(50);
	EXPECT_EQ(expected, _log.calls);
}

struct SelfRemover {
	DefaultTimerManager *timer;
	int calls = 0;
};

void removeSelf(void *refCon) {
	SelfRemover *s = static_cast<SelfRemover *>(refCon);
	s->calls++;
	s->timer->removeTimerProc(removeSelf);
}

TEST_F(DefaultTimerTest, ProcedureThatRemovesItselfIsNotCalledAgain) {
	SelfRemover s;
	s.timer = &_timer;
	_timer.installTimerProc(removeSelf, 1000, &s);
	tickAt(50);  // far behind: would run 49 times if it stayed
	tickAt(100);
	EXPECT_EQ(1, s.calls);
}

struct Remover {
	DefaultTimerManager *timer;
	Common::TimerManager::TimerProc victim;
};

void removeVictim(void *refCon) {
	Remover *r = static_cast<Remover *>(refCon);
	r->timer->removeTimerProc(r->victim);
}

TEST_F(DefaultTimerTest, ProcedureMayRemoveAnotherDueInTheSameTick) {
	Remover r = {&_timer, recordProc};
	Tag a = tag("a");
	_timer.installTimerProc(removeVictim, 10000, &r);
	_timer.installTimerProc(recordProc, 10000, &a);
	tickAt(11);
	EXPECT_TRUE(_log.calls.empty());
}

struct Installer {
	DefaultTimerManager *timer;
	Tag *child;
	bool done = false;
};

void installChild(void *refCon) {
	Installer *in = static_cast<Installer *>(refCon);
	if (!in->done)
		in->timer->installTimerProc(recordProc, 10000, in->child);
	in->done = true;
}

TEST_F(DefaultTimerTest, ProcedureMayInstallATimer) {
	Tag child = tag("child");
	Installer in = {&_timer, &child};
	_timer.installTimerProc(installChild, 10000, &in);
	tickAt(11);  // installs the child, due at 21
	EXPECT_TRUE(_log.calls.empty());
	tickAt(22);
	std::vector<std::string> expected = {"child"};
	EXPECT_EQ(expected, _log.calls);
}

TEST_F(DefaultTimerTest, ClockWrapAroundKeepsTheRate) {
	Tag a = tag("a");
	_sys.setMillis(0xFFFFFFF0u);
	_timer.installTimerProc(recordProc, 10000, &a);  // due at 0xFFFFFFFA
	tickAt(0xFFFFFFFBu);
	EXPECT_EQ(1u, _log.calls.size());
	tickAt(5);  // due at 4 after the wrap
	EXPECT_EQ(2u, _log.calls.size());
	tickAt(15);
	EXPECT_EQ(3u, _log.calls.size());
}

TEST_F(DefaultTimerTest, TestSystemDrivesItsOwnTimerManager) {
	Tag a = tag("a");
	_sys.getTimerManager()->installTimerProc(recordProc, 10000, &a);
	_sys.tickTimers(100);
	EXPECT_EQ(9u, _log.calls.size());  // due at 10, 20, ... 90: called at the next tick
	_sys.delayMillis(10);
	EXPECT_EQ(10u, _log.calls.size());
	EXPECT_EQ(110u, _sys.getMillis());
}

void countProc(void *refCon) {
	(*static_cast<std::atomic<int> *>(refCon))++;
}

void idleProc(void *) {
}

TEST(DefaultTimerThreadTest, TickThreadAndGameThreadShareTheList) {
	// The backend's timer thread ticks while the game thread installs and
	// removes; the sanitizer build catches a slot used after it was freed.
	TestSystem sys;
	DefaultTimerManager timer;
	std::atomic<int> calls(0);
	std::atomic<bool> stop(false);
	std::thread ticker([&] {
		while (!stop) {
			sys.advanceMillis(1);
			timer.handler();
		}
	});
	for (int i = 0; i < 2000; i++) {
		timer.installTimerProc(countProc, 500 + i % 7, &calls);
		timer.installTimerProc(idleProc, 1000, nullptr);
		timer.removeTimerProc(idleProc);
		if (i % 3 == 0)
			timer.removeTimerProc(countProc);
	}
	stop = true;
	ticker.join();
	timer.removeTimerProc(countProc);
	int seen = calls;
	sys.advanceMillis(100);
	timer.handler();
	EXPECT_EQ(seen, calls.load());
	EXPECT_EQ(0, sys.heldLockCount());
}

TEST(DefaultTimerLifetimeTest, DestructionFreesSlotsAndMutex) {
	TestSystem sys;
	{
		DefaultTimerManager timer;
		EXPECT_EQ(1, sys.liveMutexCount());
		timer.installTimerProc(recordProc, 10000, nullptr);
		timer.installTimerProc(otherProc, 20000, nullptr);
	}
	// The leak check of the sanitizer build sees any slot left behind.
	EXPECT_EQ(0, sys.liveMutexCount());
	EXPECT_EQ(0, sys.heldLockCount());
}

TEST(DefaultTimerDeathTest, IntervalMustBePositive) {
	EXPECT_EXIT(
		{
			TestSystem sys;
			DefaultTimerManager timer;
			timer.installTimerProc(recordProc, 0, nullptr);
		},
		::testing::ExitedWithCode(1), "Assertion failed interval > 0");
}

} // End of anonymous namespace
