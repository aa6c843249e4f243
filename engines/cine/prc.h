#ifndef CINE_PRC_H
#define CINE_PRC_H

// The global script file: its scripts become scriptTable and are started
// by number.

#include "engines/cine/script.h"

namespace Cine {

struct ScriptStruct {
	byte *ptr;
	uint16 size;
	int16 stack[NUM_MAX_SCRIPT];
};

extern ScriptStruct scriptTable[NUM_MAX_SCRIPT];

// Releases the code of every global script.
void releaseScriptTable();

} // End of namespace Cine

#endif
