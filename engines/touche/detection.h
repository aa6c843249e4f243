#ifndef TOUCHE_DETECTION_H
#define TOUCHE_DETECTION_H

#include "common/types.h"

namespace Touche {

class ToucheEngine;

// Finds the release of the running target; stores its language in the
// engine. False when no release matches.
bool detectGameForTarget(ToucheEngine *engine);

// For tests: a copy of release row 1 to 7 (the demo is 7) with this
// checksum, size and language is looked at before all others; a null md5
// takes it away again.
void setTestDetectionRow(const char *md5, int32 size, int32 language, int release = 1);

} // End of namespace Touche

#endif
