#ifndef CINE_OBJECT_H
#define CINE_OBJECT_H

// The objects a script can place, move, animate, pick up or name, filled
// from the object file, and their place in the overlay list.

#include "common/types.h"

namespace Cine {

enum {
	NUM_MAX_OBJECT = 255,
	kObjectNameSize = 20,
	kObjectRecordSize = 32,
	kLocationCarried = -2
};

// The parameter numbers the scripts use.
enum ObjectParam {
	kParamX = 1,
	kParamY = 2,
	kParamOrder = 3,
	kParamFrame = 4,
	kParamLocation = 5,
	kParamTransColor = 6
};

struct ObjectEntry {
	int16 x;
	int16 y;
	uint16 order;
	int16 frame;
	int16 location;
	char name[kObjectNameSize];
	uint16 transColor;
};

// One more slot than the games have, so that an object index byte of 255
// reaches a harmless slot.
extern ObjectEntry objectTable[NUM_MAX_OBJECT + 1];

void loadObject(const char *name);
int16 getObjectParam(uint16 obj, uint16 param);
void modifyObjectParam(byte obj, byte param, int16 value);
void addObjectParam(byte obj, byte param, int16 value);
void subObjectParam(byte obj, byte param, int16 value);
uint16 compareObjectParam(byte obj, byte param, int16 value);
void setupObject(byte obj, uint16 x, uint16 y, uint16 order, uint16 frame);
void addOverlay(uint16 obj, uint16 type);
// 1 when one of count columns from the object's position plus (dx, dy)
// lies in a zone of the collision page whose value is value.
uint16 checkCollision(byte obj, int16 dx, int16 dy, int16 count, int16 value);
// Empties every slot, for a new engine run.
void resetObjectTable();

} // End of namespace Cine

#endif
