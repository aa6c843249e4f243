#ifndef GOB_MULT_H
#define GOB_MULT_H

#include "common/types.h"

namespace Gob {

class GobEngine;

// The animation player. So far it only holds the area its animations are
// drawn in, which the scenery clips animation frames to.
class Mult {
public:
	explicit Mult(GobEngine *) : _animLeft(0), _animTop(0), _animWidth(320), _animHeight(200) {}

	int16 _animLeft;
	int16 _animTop;
	int16 _animWidth;
	int16 _animHeight;
};

} // End of namespace Gob

#endif
