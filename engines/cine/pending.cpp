// The frame steps whose machinery this build does not have yet. Each keeps
// the main loop going with the least it can do: the system menu does
// nothing.

#include "engines/cine/gfx.h"
#include "engines/cine/various.h"

namespace Cine {

void runSystemMenu() {
}

} // End of namespace Cine
