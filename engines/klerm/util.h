#ifndef KLERM_UTIL_H
#define KLERM_UTIL_H

#include "common/types.h"

namespace Klerm {

// Fatal unless min <= value <= max; label names the value in the message.
void checkRange(int32 min, int32 value, int32 max, const char *label);

// 0 west, 1 east, 2 south, 3 north.
int angleToSimpleDirection(int angle);
int simpleDirectionToAngle(int dir);
// Clockwise from north in steps of 45 (eight directions) or 90 degrees.
int angleToDirectionIndex(bool eightDirections, int angle);
int directionIndexToAngle(bool eightDirections, int index);
// One of 0, 45, ..., 315.
int normalizeAngle(int angle);

// The four characters of a big-endian tag; one shared buffer, valid until
// the next call.
const char *tagToString(uint32 tag);

} // End of namespace Klerm

#endif
