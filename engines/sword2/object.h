#ifndef SWORD2_OBJECT_H
#define SWORD2_OBJECT_H

#include "common/endian.h"
#include "common/types.h"

namespace Sword2 {

// Structures inside a game object's local variables, little-endian in the
// game data, read and written in place. Each names its field offsets.

struct ObjectLogic {
	enum { SIZE = 8, BUSY = 0, COUNTDOWN = 4 };
};

struct ObjectGraphic {
	enum { SIZE = 12, TYPE = 0, ANIM_RESOURCE = 4, ANIM_FRAME = 8 };
};

struct ObjectMouse {
	enum { SIZE = 24 };
};

// A mouse area: the rectangle in location pixels (inclusive), its priority
// and the pointer shown over it; written as six 32-bit fields in this order.
struct MouseRecord {
	int32 x1, y1, x2, y2, priority, pointer;

	void write(byte *dst) const {
		const int32 fields[6] = { x1, y1, x2, y2, priority, pointer };
		for (int i = 0; i < 6; i++)
			WRITE_LE_UINT32(dst + 4 * i, (uint32)fields[i]);
	}
};

struct ObjectMega {
	enum {
		SIZE = 56,
		WALKING = 16,
		WALK_STEP = 20,
		SCALE_A = 24,
		SCALE_B = 28,
		FEET_X = 32,
		FEET_Y = 36,
		DIRECTION = 40,
		MEGASET_RESOURCE = 48
	};
};

// The hub after the header of every game object.
struct ObjectHub {
	enum {
		SIZE = 44,
		TYPE = 0,
		LOGIC_LEVEL = 4,
		SCRIPT_ID = 20,
		SCRIPT_PC = 32
	};
};

inline int32 readField(const byte *s, int offset) {
	return (int32)READ_LE_UINT32(s + offset);
}

inline void writeField(byte *s, int offset, int32 value) {
	WRITE_LE_UINT32(s + offset, (uint32)value);
}

} // End of namespace Sword2

#endif
