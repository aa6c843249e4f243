/*
 * Converts between compass angles and direction numbers, checks ranges and turns tags into text.
 * The direction functions use two numberings that must not be mixed: the simple one goes west,
 * east, south, north, the index one clockwise from north. normalizeAngle() builds on the second to
 * snap an angle to 45 degrees.
 */
#include "engines/klerm/util.h"

#include "common/debug.h"

namespace Klerm {

namespace {

const int16 kEightDirectionBounds[8] = { 22, 72, 107, 157, 202, 252, 287, 337 };
const int16 kFourDirectionBounds[4] = { 71, 109, 251, 289 };
const int16 kSimpleDirectionAngles[4] = { 270, 90, 180, 0 };

} // End of anonymous namespace

void checkRange(int32 min, int32 value, int32 max, const char *label) {
	if (value < min || value > max)
		error("%s %d is out of bounds (%d,%d)", label, value, min, max);
}

int angleToSimpleDirection(int angle) {
	// Unsigned on purpose: a negative angle counts as north.
	uint32 a = (uint32)angle;
	if (a >= 71 && a <= 109)
		return 1;
	if (a >= 110 && a <= 251)
		return 2;
	if (a >= 252 && a <= 289)
		return 0;
	return 3;
}

int simpleDirectionToAngle(int dir) {
	assert(0 <= dir && dir <= 3);
	return kSimpleDirectionAngles[dir];
}

int angleToDirectionIndex(bool eightDirections, int angle) {
	const int16 *bounds = eightDirections ? kEightDirectionBounds : kFourDirectionBounds;
	int intervals = eightDirections ? 7 : 3;
	// Neighbouring intervals share a bound and the first match wins: with eight directions 72
	// gives 1 and 73 gives 2. Angles outside the bounds fall through to 0, north.
	for (int i = 0; i < intervals; i++) {
		if (bounds[i] <= angle && angle <= bounds[i + 1])
			return i + 1;
	}
	return 0;
}

int directionIndexToAngle(bool eightDirections, int index) {
	return eightDirections ? index * 45 : index * 90;
}

int normalizeAngle(int angle) {
	// Adding 360 first turns -45 into 315, which is index 7 and comes back as 315.
	int r = (angle + 360) % 360;
	return angleToDirectionIndex(true, r) * 45;
}

const char *tagToString(uint32 tag) {
	// One buffer for every call: a second call overwrites the first's text.
	static char buf[5];
	for (int i = 0; i < 4; i++)
		buf[i] = (char)(tag >> (24 - 8 * i));
	buf[4] = 0;
	return buf;
}

} // End of namespace Klerm
