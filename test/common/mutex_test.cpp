/*
 * Checks Common::Mutex and Common::StackLock through a TestSystem that counts live mutexes and
 * held locks. The tests compare these counts inside a scope and after it. The fixture provides the
 * system that a mutex needs, and the last test shows what happens without one.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/debug.h"
#include "common/mutex.h"
#include "test/support/test_system.h"

namespace {

class MutexTest : public ::testing::Test {
protected:
	// gDebugLevel is global and outlives the test, so a changed level would leak into later tests.
	void SetUp() override { _savedLevel = gDebugLevel; }
	void TearDown() override { gDebugLevel = _savedLevel; }

	// As a fixture member it outlives the mutexes local to a test body, which go back to it when
	// destroyed.
	TestSystem _system;
	int _savedLevel;
};

TEST_F(MutexTest, MutexOwnsOnePlatformMutex) {
	{
		Common::Mutex a;
		Common::Mutex b;
		EXPECT_EQ(2, _system.liveMutexCount());
		a.lock();
		a.lock();  // the platform's mutexes are recursive
		// Both locks are on a, so the count is of lock calls still open, not of locked mutexes.
		EXPECT_EQ(2, _system.heldLockCount());
		a.unlock();
		a.unlock();
		EXPECT_EQ(0, _system.heldLockCount());
	}
	EXPECT_EQ(0, _system.liveMutexCount());
}

TEST_F(MutexTest, NamedStackLockLogsAtLevelSix) {
	// Messages need a level of at least 6 and a name. Without them the lock is still taken, only
	// silently.
	struct Case {
		int level;
		const char *name;
		const char *expected;
	} cases[] = {
		{6, "timer", "Locking mutex timer\nUnlocking mutex timer\n"},
		{7, "timer", "Locking mutex timer\nUnlocking mutex timer\n"},
		{5, "timer", ""},
		{6, nullptr, ""},
	};
	Common::Mutex mutex;
	for (const Case &c : cases) {
		gDebugLevel = c.level;
		testing::internal::CaptureStdout();
		{
			Common::StackLock lock(mutex, c.name);
			EXPECT_EQ(1, _system.heldLockCount());
		}
		EXPECT_EQ(c.expected, testing::internal::GetCapturedStdout()) << "level " << c.level;
		EXPECT_EQ(0, _system.heldLockCount());
	}
}

TEST_F(MutexTest, StackLockOnAHandle) {
	// The handle belongs to the test: StackLock just locks and unlocks it, so it has to be deleted
	// by hand below.
	OSystem::MutexRef ref = _system.createMutex();
	{
		Common::StackLock lock(ref);
		EXPECT_EQ(1, _system.heldLockCount());
	}
	EXPECT_EQ(0, _system.heldLockCount());
	_system.deleteMutex(ref);
}

int lockedEarlyReturn(Common::Mutex &mutex, bool early, TestSystem &sys) {
	Common::StackLock lock(mutex);
	// The count is read before the lock's destructor runs, so the caller gets 1 although the mutex
	// is free by then.
	if (early)
		return sys.heldLockCount();
	return -1;
}

TEST_F(MutexTest, LeavingTheScopeEarlyUnlocks) {
	Common::Mutex mutex;
	EXPECT_EQ(1, lockedEarlyReturn(mutex, true, _system));
	EXPECT_EQ(0, _system.heldLockCount());

	try {
		Common::StackLock lock(mutex);
		throw 42;
	} catch (int) {
	}
	EXPECT_EQ(0, _system.heldLockCount());
}

TEST_F(MutexTest, StackLocksExcludeOtherThreads) {
	Common::Mutex mutex;
	int counter = 0;
	auto work = [&] {
		for (int i = 0; i < 20000; i++) {
			Common::StackLock lock(mutex);
			// A read and a write apart, so that a missing lock loses counts.
			int seen = counter;
			counter = seen + 1;
		}
	};
	std::thread a(work), b(work), c(work);
	a.join();
	b.join();
	c.join();
	// Three threads add 20000 each.
	EXPECT_EQ(60000, counter);
}

TEST(MutexDeathTest, MutexWithoutASystemIsFatal) {
	// This test does without the fixture, because its TestSystem would be in place otherwise.
	ASSERT_EQ(nullptr, g_system);
	EXPECT_EXIT(Common::Mutex(), ::testing::ExitedWithCode(1), "A mutex was used without a system");
}

} // End of anonymous namespace
