#ifndef GOB_SCENERY_H
#define GOB_SCENERY_H

#include "common/types.h"

namespace Gob {

class GobEngine;

// The scenery component. So far it only keeps the count of background
// captures the running script pushed: the counter belongs to the play loop,
// which pops that many levels when the script ends.
class Scenery {
public:
	explicit Scenery(GobEngine *) : _pCaptureCounter(0) {}

	int16 *_pCaptureCounter;
};

} // End of namespace Gob

#endif
