#ifndef CINE_REL_H
#define CINE_REL_H

// The relation file: each entry ties a player command (a verb and one or
// two objects) to an object script.

#include "common/types.h"

namespace Cine {

enum {
	NUM_MAX_REL = 255
};

struct RelObjectScript {
	byte *data;
	uint16 size;
	int16 verb;
	int16 obj1;
	int16 obj2;
};

extern RelObjectScript relTable[NUM_MAX_REL];

void loadRel(const char *name);
// Frees the code and keeps the commands, which a shorter file then leaves
// standing above its own entries.
void releaseRelTable();
// Frees the code and forgets the commands too, as a new game needs.
void clearRelTable();

} // End of namespace Cine

#endif
