#include "common/random.h"

#include <time.h>

namespace Common {

RandomSource::RandomSource() {
	setSeed((uint32)time(0));
}

void RandomSource::setSeed(uint32 seed) {
	_randSeed = seed;
}

uint32 RandomSource::getRandomNumber(uint32 max) {
	_randSeed = 0xDEADBF03 * (_randSeed + 1);
	_randSeed = (_randSeed >> 13) | (_randSeed << 19);
	return _randSeed % (max + 1);
}

uint32 RandomSource::getRandomNumberRng(uint32 min, uint32 max) {
	return getRandomNumber(max - min) + min;
}

} // End of namespace Common
