#include "engines/cine/various.h"

namespace Cine {

byte allowPlayerInput = 0;
byte disableSystemMenu = 0;
byte menuOpen = 0;
int16 selectedVerb = kNoVerb;
char commandLine[kCommandLineSize];
byte commandLineDirty = 0;
int16 defaultMenuColor = 0;
int16 defaultMenuColor2 = 0;

} // End of namespace Cine
