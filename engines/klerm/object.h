#ifndef KLERM_OBJECT_H
#define KLERM_OBJECT_H

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

// An object image drawn once over the finished frame (versions 6 to 8)
// and removed before the next.
struct BlastObject {
	uint16 number;
	Common::Rect rect;
	// 255: unscaled.
	uint16 scaleX, scaleY;
	uint16 image;
	// The shadow mode, used only when unscaled.
	uint16 mode;
};

struct ObjectData {
	uint32 OBIMoffset;
	uint32 OBCDoffset;
	int16 walkX, walkY;
	uint16 objectNumber;
	int16 x, y;
	uint16 width, height;
	byte facing;
	byte parent;
	byte parentState;
	byte state;
	byte flObjectIndex;
	byte flags;
};

// What findObjectInRoom looks for.
enum FindObjectWhat {
	FIND_CODE = 1,
	FIND_IMAGE = 2,
	FIND_LOADED_FIRST = 4
};

struct FindObjectInRoom {
	const byte *cdhd;
	const byte *obcd;
	const byte *obim;
	const byte *roomptr;
};

enum {
	kMaxDrawObjectQueue = 200,
	// Class 32: the object cannot be touched.
	kUntouchableClass = 32
};

} // End of namespace Klerm

#endif
