/*
 * Holds the table of objects, fills it from a bundle entry, and lets callers read, change and
 * compare object parameters by number. The overlay list is sorted by the objects' order values, so
 * a change of order also takes the object's node out and inserts it again, while other parameters
 * are written straight to their field. The collision test reads the zone numbers painted in
 * collisionPage.
 */
#include "engines/cine/object.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/cine/gfx.h"
#include "engines/cine/part.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"

#include <string.h>

namespace Cine {

ObjectEntry objectTable[NUM_MAX_OBJECT + 1];

namespace {

void checkObject(uint16 obj) {
	if (obj > NUM_MAX_OBJECT)
		error("Assertion failed objIdx <= NUM_MAX_OBJECT (%s, %d)", "engines/cine/object", 112);
}

void checkParam(uint16 param) {
	if (param < kParamX || param > kParamTransColor)
		error("Assertion failed paramIdx <= 5 (%s, %d)", "engines/cine/object", 140);
}

// The field a parameter number names; the order is reached through its
// own operations since it moves the object's overlay node.
int16 *paramField(ObjectEntry &o, uint16 param) {
	switch (param) {
	case kParamX:
		return &o.x;
	case kParamY:
		return &o.y;
	case kParamFrame:
		return &o.frame;
	case kParamLocation:
		return &o.location;
	case kParamTransColor:
		// Viewed as signed so that all fields share one pointer type; the 16 bits stay the same.
		return (int16 *)&o.transColor;
	default:
		return 0;
	}
}

// A changed order moves the object's sprite node to its sorted place.
void resortSpriteNode(uint16 obj) {
	// Nothing is added unless removeOverlay returns 0. The new order must already be in
	// objectTable, because addOverlay reads it from there to find the place.
	if (removeOverlay(obj, 0) == 0)
		addOverlay(obj, 0);
}

void setOrder(byte obj, uint16 order) {
	objectTable[obj].order = order;
	resortSpriteNode(obj);
}

} // End of anonymous namespace

void resetObjectTable() {
	memset(objectTable, 0, sizeof(objectTable));
}

void loadObject(const char *name) {
	beforeDataLoad(-1);
	const int16 index = findBundleEntry(name);
	byte *data = readBundleEntry(index);
	setMouseCursor(kCursorDisk);
	if (!data) {
		warning("loadObject: %s is not in the part bundle", name);
		return;
	}
	const uint32 size = bundleEntryTable[index].unpackedSize;
	const uint16 count = size >= 4 ? READ_BE_UINT16(data) : 0;
	const uint16 entrySize = size >= 4 ? READ_BE_UINT16(data + 2) : 0;
	if (count > NUM_MAX_OBJECT)
		error("Assertion failed numEntry <= NUM_MAX_OBJECT (%s, %d)", "engines/cine/object", 70);
	for (uint16 i = 0; i < count; ++i) {
		// Entries are entrySize apart, but kObjectRecordSize bytes are read from each. With an
		// entrySize of 32, entry 2 starts at 68 and needs a file of at least 100 bytes.
		const uint32 at = 4 + (uint32)i * entrySize;
		if (at + kObjectRecordSize > size) {
			warning("loadObject: %s ends before its entry %d", name, i);
			break;
		}
		ObjectEntry &o = objectTable[i];
		// A carried object keeps its whole slot, so loading another object file does not take it
		// away or rename it.
		if (o.location == kLocationCarried)
			continue;
		const byte *p = data + at;
		o.x = (int16)READ_BE_UINT16(p);
		o.y = (int16)READ_BE_UINT16(p + 2);
		o.order = READ_BE_UINT16(p + 4);
		o.frame = (int16)READ_BE_UINT16(p + 6);
		o.location = (int16)READ_BE_UINT16(p + 8);
		memcpy(o.name, p + 10, kObjectNameSize);
		o.name[kObjectNameSize - 1] = 0;
		o.transColor = READ_BE_UINT16(p + 30);
	}
	// Runs after the load, so it overrides the locations just read, and those of carried objects
	// among the first ten.
	if (strcmp(name, "INTRO.OBJ") == 0) {
		for (int i = 0; i < 10; ++i)
			objectTable[i].location = 0;
	}
	delete[] data;
}

int16 getObjectParam(uint16 obj, uint16 param) {
	checkObject(obj);
	checkParam(param);
	// The unsigned order comes back as signed: 40000 is returned as -25536.
	if (param == kParamOrder)
		return (int16)objectTable[obj].order;
	return *paramField(objectTable[obj], param);
}

void modifyObjectParam(byte obj, byte param, int16 value) {
	checkObject(obj);
	checkParam(param);
	if (param == kParamOrder) {
		setOrder(obj, (uint16)value);
		return;
	}
	// A location of -1 stands for the value the scripts keep in variable 0.
	if (param == kParamLocation && value == -1)
		value = globalVars[0];
	*paramField(objectTable[obj], param) = value;
}

// Results are cut to 16 bits, so an order of 0 plus -1 becomes 65535 and sorts behind all lower
// orders.
void addObjectParam(byte obj, byte param, int16 value) {
	checkObject(obj);
	checkParam(param);
	if (param == kParamOrder) {
		setOrder(obj, (uint16)(objectTable[obj].order + value));
		return;
	}
	int16 *field = paramField(objectTable[obj], param);
	*field = (int16)(*field + value);
}

void subObjectParam(byte obj, byte param, int16 value) {
	checkObject(obj);
	checkParam(param);
	if (param == kParamOrder) {
		setOrder(obj, (uint16)(objectTable[obj].order - value));
		return;
	}
	int16 *field = paramField(objectTable[obj], param);
	*field = (int16)(*field - value);
}

// Compares in 32 bits so that the unsigned order keeps its value: 65535 against -1 is greater, not
// equal. kParamTransColor, which the other parameter functions accept, ends in the error here.
uint16 compareObjectParam(byte obj, byte param, int16 value) {
	checkObject(obj);
	const ObjectEntry &o = objectTable[obj];
	int32 field;
	switch (param) {
	case kParamX:
		field = o.x;
		break;
	case kParamY:
		field = o.y;
		break;
	case kParamOrder:
		field = o.order;
		break;
	case kParamFrame:
		field = o.frame;
		break;
	case kParamLocation:
		field = o.location;
		break;
	default:
		error("Unsupported compare type: %d in compareObjectParam", param - 1);
	}
	if (field == value)
		return kCmpEQ;
	return field > value ? kCmpGT : kCmpLT;
}

void setupObject(byte obj, uint16 x, uint16 y, uint16 order, uint16 frame) {
	checkObject(obj);
	ObjectEntry &o = objectTable[obj];
	o.x = (int16)x;
	o.y = (int16)y;
	o.order = order;
	o.frame = (int16)frame;
	// Comes last because the sorted place depends on the order just stored.
	resortSpriteNode(obj);
}

uint16 checkCollision(byte obj, int16 dx, int16 dy, int16 count, int16 value) {
	const int16 x = (int16)(objectTable[obj].x + dx);
	const int16 y = (int16)(objectTable[obj].y + dy);
	for (int16 i = 0; i < count; ++i) {
		const int column = x + i;
		// Columns and rows outside the page hold no zone.
		if (column < 0 || column >= kScreenWidth || y < 0 || y >= kScreenHeight)
			continue;
		// The low four bits pick one of 16 zones, and zoneData gives the value compared: a pixel
		// of 0x23 means zone 3. A count of 0 or less tests nothing and returns 0.
		const byte zone = collisionPage[y * kScreenWidth + column] & 0x0F;
		if (zoneData[zone] == value)
			return 1;
	}
	return 0;
}

// Stops at the first node whose order is not lower, so a new node goes in front of those with the
// same order: 20 added to 10, 20, 30 lands right after 10. If all orders are lower, before is
// null.
void addOverlay(uint16 obj, uint16 type) {
	OverlayEntry *before = overlayList.next;
	const uint16 order = objectTable[obj & 0xFF].order;
	while (before && objectTable[before->objIdx & 0xFF].order < order)
		before = before->next;
	OverlayEntry *node = newOverlayNode(obj, type);
	insertOverlayBefore(node, before);
}

} // End of namespace Cine
