#include <gtest/gtest.h>

#include <vector>

#include "common/random.h"

TEST(RandomSource, KnownSequencesFromFixedSeeds) {
	struct Case {
		uint32 seed;
		std::vector<uint32> expected;
	} cases[] = {
		{0, {77, 51, 76, 20, 8}},
		{1, {71, 99, 21, 7, 92}},
	};
	for (const Case &c : cases) {
		Common::RandomSource rnd;
		rnd.setSeed(c.seed);
		std::vector<uint32> got;
		for (size_t i = 0; i < c.expected.size(); ++i)
			got.push_back(rnd.getRandomNumber(99));
		EXPECT_EQ(got, c.expected) << "seed " << c.seed;
	}
}

TEST(RandomSource, StateAdvancesTheSameWhateverTheRange) {
	Common::RandomSource a, b;
	a.setSeed(0);
	b.setSeed(0);
	// A range of 0 always answers 0 but still consumes a step.
	EXPECT_EQ(a.getRandomNumber(0), 0u);
	EXPECT_EQ(a.getRandomNumber(0), 0u);
	b.getRandomNumber(12345);
	b.getRandomNumber(7);
	EXPECT_EQ(a.getRandomNumber(99), b.getRandomNumber(99));
	EXPECT_EQ(a.getRandomNumber(99), 20u);
}

TEST(RandomSource, RangeStaysWithinBounds) {
	Common::RandomSource rnd;
	rnd.setSeed(1);
	EXPECT_EQ(rnd.getRandomNumberRng(5, 5), 5u);
	// The same step as getRandomNumber(99) on seed 1, shifted by min.
	rnd.setSeed(1);
	EXPECT_EQ(rnd.getRandomNumberRng(10, 109), 81u);
	for (int i = 0; i < 1000; ++i) {
		uint32 v = rnd.getRandomNumberRng(3, 9);
		ASSERT_GE(v, 3u);
		ASSERT_LE(v, 9u);
	}
	// The widest allowed range does not wrap.
	uint32 wide = rnd.getRandomNumberRng(0xFFFFFFF0u, 0xFFFFFFFEu);
	EXPECT_GE(wide, 0xFFFFFFF0u);
}

TEST(RandomSource, TheWholeRangeGivesTheStateAndStaysInStep) {
	// A count of 0 from game data, less one, asks for every 32-bit value: the
	// answer is the state itself, and the sequence goes on as for any range.
	Common::RandomSource whole, bounded;
	whole.setSeed(0);
	bounded.setSeed(0);
	const uint32 first = whole.getRandomNumber(0xFFFFFFFFu);
	EXPECT_EQ(first % 100, bounded.getRandomNumber(99));
	EXPECT_EQ(whole.getRandomNumberRng(0, 0xFFFFFFFFu) % 100, bounded.getRandomNumber(99));
	EXPECT_EQ(whole.getRandomNumber(99), 76u);
}
