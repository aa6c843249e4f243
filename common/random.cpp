#include "common/random.h"

#include <time.h>

namespace Common {

namespace {
bool s_fixedStart = false;
uint32 s_startSeed = 0;
} // End of anonymous namespace

RandomSource::RandomSource() {
	setSeed(s_fixedStart ? s_startSeed : (uint32)time(0));
}

void RandomSource::setStartSeed(uint32 seed) {
	s_fixedStart = true;
	s_startSeed = seed;
}

void RandomSource::setSeed(uint32 seed) {
	_randSeed = seed;
}

uint32 RandomSource::getRandomNumber(uint32 max) {
	_randSeed = 0xDEADBF03 * (_randSeed + 1);
	_randSeed = (_randSeed >> 13) | (_randSeed << 19);
	// A count taken from game data minus one comes here as 0xFFFFFFFF for a
	// count of 0; the range is then every 32-bit value, and max + 1 would
	// divide by zero.
	if (max == 0xFFFFFFFFu)
		return _randSeed;
	return _randSeed % (max + 1);
}

uint32 RandomSource::getRandomNumberRng(uint32 min, uint32 max) {
	return getRandomNumber(max - min) + min;
}

} // End of namespace Common
