// Short copies for the picture decoders' runs. The codings copy runs of
// 1 to 63 bytes thousands of times a picture; a library call costs more
// than the copy there, and a byte loop costs a branch a byte. These move
// a run as a few fixed-size blocks that may overlap each other,
// and write nothing outside the run.

#ifndef ENGINES_KYRA_BLOCK_COPY_H
#define ENGINES_KYRA_BLOCK_COPY_H

#include "common/types.h"

#include <string.h>

namespace Kyra {

// Copies count bytes from from to to; the two ranges must not overlap.
inline void copyBlock(uint8 *to, const uint8 *from, uint32 count) {
	if (count >= 16) {
		if (count <= 32) {
			memcpy(to, from, 16);
			memcpy(to + count - 16, from + count - 16, 16);
			return;
		}
		if (count <= 64) {
			memcpy(to, from, 16);
			memcpy(to + 16, from + 16, 16);
			memcpy(to + count - 32, from + count - 32, 16);
			memcpy(to + count - 16, from + count - 16, 16);
			return;
		}
		memcpy(to, from, count);
		return;
	}
	if (count >= 8) {
		memcpy(to, from, 8);
		memcpy(to + count - 8, from + count - 8, 8);
	} else if (count >= 4) {
		memcpy(to, from, 4);
		memcpy(to + count - 4, from + count - 4, 4);
	} else if (count) {
		// One to three bytes: first, middle and last may coincide.
		const uint8 first = from[0], middle = from[count / 2], last = from[count - 1];
		to[0] = first;
		to[count / 2] = middle;
		to[count - 1] = last;
	}
}

// Sets count bytes at to to value.
inline void fillBlock(uint8 *to, uint8 value, uint32 count) {
	if (count > 64) {
		memset(to, value, count);
		return;
	}
	const uint64 pattern = value * 0x0101010101010101ULL;
	if (count >= 8) {
		for (uint32 at = 0; at + 8 < count; at += 8)
			memcpy(to + at, &pattern, 8);
		memcpy(to + count - 8, &pattern, 8);
	} else if (count >= 4) {
		memcpy(to, &pattern, 4);
		memcpy(to + count - 4, &pattern, 4);
	} else if (count) {
		to[0] = to[count / 2] = to[count - 1] = value;
	}
}

// Copies count bytes from from to to one after the other as a byte loop
// would, so that where from lies less than count bytes before to the copy
// repeats what it has just written. from must lie before to.
inline void copyRepeating(uint8 *to, const uint8 *from, uint32 count) {
	uint32 distance = (uint32)(to - from);
	if (distance == 1) {
		fillBlock(to, *from, count);
		return;
	}
	// Each step copies a whole period; the bytes written extend the
	// pattern, so the period that can be copied at once doubles.
	while (count > distance) {
		copyBlock(to, from, distance);
		to += distance;
		count -= distance;
		distance *= 2;
	}
	copyBlock(to, from, count);
}

} // End of namespace Kyra

#endif
