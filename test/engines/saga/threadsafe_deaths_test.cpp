// Most Saga deaths happen inside a started game, whose timer thread runs.
// A child forked from a threaded process can hang for ever on a lock that
// another thread held at the fork, so every death here starts a fresh
// process instead.

#include <gtest/gtest.h>

namespace {

class ThreadsafeDeaths : public ::testing::Environment {
public:
	void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

::testing::Environment *const kThreadsafeDeaths = ::testing::AddGlobalTestEnvironment(new ThreadsafeDeaths);

} // End of anonymous namespace
