#include "engines/kyra/sprites.h"

#include <string.h>

namespace Kyra {

Sprites::Sprites(KyraEngine *vm) : _sceneAnimatorBeacon(0), _vm(vm) {
	memset(_anims, 0, sizeof(_anims));
	memset(_sceneShapes, 0, sizeof(_sceneShapes));
	memset(_drawLayerTable, 0, sizeof(_drawLayerTable));
}

Sprites::~Sprites() {
	for (uint8 *&shape : _sceneShapes) {
		delete[] shape;
		shape = 0;
	}
	for (Sprite &anim : _anims) {
		delete[] anim.background;
		anim.background = 0;
	}
}

void Sprites::setDrawLayerTable(const uint8 table[8]) {
	memcpy(_drawLayerTable, table, sizeof(_drawLayerTable));
}

int Sprites::getDrawLayer(int y) const {
	int layer = 0;
	for (int i = 0; i < 8; ++i)
		if (_drawLayerTable[i] && _drawLayerTable[i] <= y)
			layer = i;
	if (layer == 0)
		return 1;
	return layer > 6 ? 6 : layer;
}

} // End of namespace Kyra
