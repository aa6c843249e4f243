/*
 * Checks that Common::Singleton builds its object on first use, keeps it, tries again after a
 * constructor that threw, and builds one object when threads race for it. The helper classes count
 * their constructor calls in statics, which last for the whole process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/singleton.h"

namespace {

class Counted : public Common::Singleton<Counted> {
	// The constructor is private, so the base needs friendship to build the object.
	friend class Common::Singleton<Counted>;
	Counted() { constructions++; }

public:
	static std::atomic<int> constructions;
	int value = 7;
};
std::atomic<int> Counted::constructions(0);

// Refuses its first construction.
class Stubborn : public Common::Singleton<Stubborn> {
	friend class Common::Singleton<Stubborn>;
	Stubborn() {
		// The old count is tested: the first call sees 0 and throws, the second sees 1 and
		// succeeds. The throwing call counts too, so a retry leaves attempts at 2.
		if (attempts++ == 0)
			throw std::runtime_error("not yet");
	}

public:
	static int attempts;
	// Large enough that a lost first allocation shows in the leak check.
	char payload[4096];
};
int Stubborn::attempts = 0;

// Slow to build, for concurrent first calls.
class Slow : public Common::Singleton<Slow> {
	friend class Common::Singleton<Slow>;
	Slow() {
		constructions++;
		// volatile keeps the compiler from dropping the empty loop.
		for (volatile int i = 0; i < 200000; i++) {
		}
	}

public:
	static std::atomic<int> constructions;
};
std::atomic<int> Slow::constructions(0);

} // End of anonymous namespace

DECLARE_SINGLETON(Counted);
DECLARE_SINGLETON(Stubborn);
DECLARE_SINGLETON(Slow);

namespace {

TEST(SingletonTest, InstanceIsCreatedOnceAndKept) {
	// Holds only while nothing earlier in the process has called Counted::instance().
	EXPECT_EQ(0, Counted::constructions);
	Counted &first = Counted::instance();
	Counted &second = Counted::instance();
	EXPECT_EQ(&first, &second);
	EXPECT_EQ(1, Counted::constructions);
	first.value = 9;
	EXPECT_EQ(9, Counted::instance().value);
}

TEST(SingletonTest, FailedConstructionIsTriedAgain) {
	EXPECT_THROW(Stubborn::instance(), std::runtime_error);
	Stubborn &s = Stubborn::instance();
	EXPECT_EQ(2, Stubborn::attempts);
	EXPECT_EQ(&s, &Stubborn::instance());
	EXPECT_EQ(2, Stubborn::attempts);
}

TEST(SingletonTest, ConcurrentFirstCallsBuildOneObject) {
	std::vector<std::thread> threads;
	// Sized up front, so each thread writes a slot of its own and needs no lock.
	std::vector<Slow *> seen(8, nullptr);
	for (int i = 0; i < 8; i++)
		threads.emplace_back([&seen, i] { seen[i] = &Slow::instance(); });
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(1, Slow::constructions);
	for (Slow *p : seen)
		EXPECT_EQ(seen[0], p);
}

} // End of anonymous namespace
