#ifndef CINE_DETECTION_H
#define CINE_DETECTION_H

#include "common/detector.h"
#include "common/types.h"

namespace Cine {

class CineEngine;

// One release: the shared detection row and what the engine reads of it.
struct CineGameEntry {
	Common::DetectionEntry entry;
	int32 gameType;
	uint32 features;
};

inline int gameTypeOf(const CineGameEntry *g) { return g->gameType; }
inline uint32 featuresOf(const CineGameEntry *g) { return g->features; }
inline int32 languageOf(const CineGameEntry *g) { return g->entry.language; }
inline int32 platformOf(const CineGameEntry *g) { return g->entry.platform; }

// Finds the release of the running target and stores it in the engine;
// false when none matches.
bool detectGameForTarget(CineEngine *engine);

// The releases the detector knows, ended by a row without game id.
const CineGameEntry *detectionTable();

// For tests: a row with this checksum of "part01" (Future Wars) or
// "procs00" (Operation Stealth) and these values is looked at before all
// others; a null md5 takes it away again.
void setTestDetectionRow(const char *md5, int32 gameType, int32 language, int32 platform, uint32 features);

} // End of namespace Cine

#endif
