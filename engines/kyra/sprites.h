#ifndef KYRA_SPRITES_H
#define KYRA_SPRITES_H

#include "common/types.h"

namespace Kyra {

class KyraEngine;

enum {
	MAX_NUM_ANIMS = 11,
	kSceneShapes = 50
};

// One of a room's animations.
struct Sprite {
	const uint8 *script;
	const uint8 *scriptPos;
	uint16 length;
	uint16 x, y;
	uint8 mirrored;
	uint8 sprite;
	const uint8 *loopHead;
	uint16 loopCount;
	uint32 dueTime;
	uint32 lastImageTime;
	uint8 play;
	uint16 width, height;
	uint16 extraWidth, extraHeight;
	uint16 layerFlag;
	uint16 sortY;
	uint16 layered;
	uint8 *background;
	uint8 disable;
};

// The room's animations, their shapes and its draw layers.
class Sprites {
public:
	explicit Sprites(KyraEngine *vm);
	~Sprites();

	// The draw layer of a y: the last threshold not above it, 1 to 6.
	int getDrawLayer(int y) const;
	void setDrawLayerTable(const uint8 table[8]);

	Sprite _anims[MAX_NUM_ANIMS];
	uint8 *_sceneShapes[kSceneShapes];
	int _sceneAnimatorBeacon;

private:
	KyraEngine *_vm;
	uint8 _drawLayerTable[8];
};

} // End of namespace Kyra

#endif
