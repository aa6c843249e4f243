// Where the frame of the HE 90+ games meets their sprites: the tables are
// sized by the index, the sprites behind the actors are drawn before them
// and the others after, and the sprites move and animate after the frame.

#include "common/util.h"
#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

void KlermEngine_v90he::allocateArrays() {
	KlermEngine_v80he::allocateArrays();
	_sprite->allocTables(_numSprites, MAX<int32>(_numSprites / 4, 64));
}

void KlermEngine_v90he::processActors() {
	restoreAuxRects();
	_sprite->setRedrawFlags(false);
	_sprite->renderSprites(true);
	if (!_skipProcessActors)
		KlermEngine_v70he::processActors();
	_fullRedraw = false;
	postProcessAuxQueue();
	_sprite->setRedrawFlags(true);
	_sprite->renderSprites(false);
}

int KlermEngine_v90he::runFrame(int delta) {
	const int result = KlermEngine_v80he::runFrame(delta);
	_sprite->updateAnimations();
	return result;
}

} // End of namespace Klerm
