#ifndef COMMON_RANDOM_H
#define COMMON_RANDOM_H

#include "common/types.h"

namespace Common {

// The pseudo-random generator of the engines. Every engine (and some of its
// parts) owns one; engines that must replay a sequence set the seed.
class RandomSource {
public:
	// Seeded from the calendar time in seconds, so two sources made within
	// the same second start alike.
	RandomSource();

	// Sources made from now on start from seed instead of the time: for
	// runs that must come out the same every time (the tests).
	static void setStartSeed(uint32 seed);

	void setSeed(uint32 seed);

	// A number from 0 to max inclusive; max must be below 0xFFFFFFFF. The
	// state advances the same way whatever max is asked for.
	uint32 getRandomNumber(uint32 max);

	// A number from min to max inclusive (min <= max).
	uint32 getRandomNumberRng(uint32 min, uint32 max);

private:
	uint32 _randSeed;
};

} // End of namespace Common

#endif
