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
void loadPrc(const char *name);
// Whether loadPrc(name) finds its file. When it does not, warns with the
// check loadPrc would stop on, for callers that go on without the file.
// In Operation Stealth the lookup may load another bundle, as loadPrc's
// own would.
bool scriptFileFound(const char *name);
// A script, relation or message file's bytes and size: from the part
// bundle, or for Future Wars' loose script files (allowLoose) from the
// disk. Null when the bundle has no such entry.
byte *readScriptFile(const char *name, uint32 &size, bool allowLoose);

} // End of namespace Cine

#endif
