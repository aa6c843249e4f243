#ifndef COMMON_DEBUG_CHANNELS_H
#define COMMON_DEBUG_CHANNELS_H

// The running engine's debug channels, switched on by name ("debugflags",
// the consoles). debugChannel() prints when its mask shares a bit with an
// enabled channel. Kept apart from common/debug.h, which the string class
// itself includes.

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Common {

struct EngineDebugLevel {
	String option;       // the name the user types
	String description;
	uint32 level;        // channel mask, normally one bit
	bool enabled;

	EngineDebugLevel() : level(0), enabled(false) {}
	EngineDebugLevel(uint32 l, const String &o, const String &d)
		: option(o), description(d), level(l), enabled(false) {}
};

// Declares a disabled channel. An option declared again (letter case
// ignored) gives a warning and is overwritten. Always true.
bool addEngineDebugLevel(uint32 level, const String &option, const String &description);

// The first channel named option (letter case ignored) is switched; false
// when none is named so.
bool enableEngineDebugLevel(const String &option);
bool disableEngineDebugLevel(const String &option);

// Enables each name of a comma-separated list, warning about names no
// channel has. Empty names are skipped.
void enableEngineDebugLevelList(const String &list);

// Forgets every channel.
void clearEngineDebugLevels();

// The channels in declaration order.
const Array<EngineDebugLevel> &listEngineDebugLevels();

// The OR of the masks of the enabled channels.
uint32 getEnabledEngineDebugLevels();

} // End of namespace Common

extern Common::Array<Common::EngineDebugLevel> gEngineDebugLevels;
extern uint32 gEngineDebugMask;

#endif
