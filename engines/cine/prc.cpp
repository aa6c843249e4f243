#include "engines/cine/prc.h"

namespace Cine {

ScriptStruct scriptTable[NUM_MAX_SCRIPT];

void releaseScriptTable() {
	for (int i = 0; i < NUM_MAX_SCRIPT; ++i) {
		delete[] scriptTable[i].ptr;
		scriptTable[i].ptr = 0;
		scriptTable[i].size = 0;
	}
}

} // End of namespace Cine
