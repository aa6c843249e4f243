#ifndef KYRA_SPRITES_H
#define KYRA_SPRITES_H

#include "common/random.h"
#include "common/types.h"

namespace Kyra {

class KyraEngine;

// An entry point of a room: where the player comes in from each side.
struct RoomEntry {
	uint16 x;
	uint8 y;
};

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

	// The room's animation file: layers, walk limits, colours, sprite
	// rectangles, animations and the four entry points.
	void loadDat(const char *filename, RoomEntry entries[4]);
	void loadSceneShapes();
	void freeSceneShapes();
	void setupSceneAnims();
	void updateSceneAnims();
	void refreshSceneAnimObject(uint8 animNum, uint8 shapeNum, uint16 x, uint16 y, bool flipX, bool unkFlag);

	Sprite _anims[MAX_NUM_ANIMS];
	uint8 *_sceneShapes[kSceneShapes];
	int _sceneAnimatorBeacon;

private:
	typedef void (Sprites::*AnimCommand)(int anim, const uint8 *params, uint32 now);
	struct AnimCommandEntry {
		int params;
		AnimCommand proc;
		const char *name;
	};
	static const AnimCommandEntry kAnimCommands[];

	uint16 param(const uint8 *params, int n) const;
	void showImage(int anim, uint16 sprite, uint16 x, uint16 y, bool mirrored, uint32 now);

	void a_setImage(int anim, const uint8 *params, uint32 now);
	void a_setDelay(int anim, const uint8 *params, uint32 now);
	void a_restart(int anim, const uint8 *params, uint32 now);
	void a_wait(int anim, const uint8 *params, uint32 now);
	void a_setImageMirrored(int anim, const uint8 *params, uint32 now);
	void a_loopStart(int anim, const uint8 *params, uint32 now);
	void a_loopEnd(int anim, const uint8 *params, uint32 now);
	void a_setImageAtDefault(int anim, const uint8 *params, uint32 now);
	void a_setImageAtDefaultMirrored(int anim, const uint8 *params, uint32 now);
	void a_addX(int anim, const uint8 *params, uint32 now);
	void a_addY(int anim, const uint8 *params, uint32 now);
	void a_subX(int anim, const uint8 *params, uint32 now);
	void a_subY(int anim, const uint8 *params, uint32 now);
	void a_stopAnim(int anim, const uint8 *params, uint32 now);
	void a_setX(int anim, const uint8 *params, uint32 now);
	void a_setY(int anim, const uint8 *params, uint32 now);
	void a_layerOn(int anim, const uint8 *params, uint32 now);
	void a_layerOff(int anim, const uint8 *params, uint32 now);
	void a_startAnim(int anim, const uint8 *params, uint32 now);
	void a_playerHideAndRedraw(int anim, const uint8 *params, uint32 now);
	void a_playerRedraw(int anim, const uint8 *params, uint32 now);
	void a_playerX(int anim, const uint8 *params, uint32 now);
	void a_playerY(int anim, const uint8 *params, uint32 now);
	void a_playerFrame(int anim, const uint8 *params, uint32 now);
	void a_playSound(int anim, const uint8 *params, uint32 now);
	void a_beaconOn(int anim, const uint8 *params, uint32 now);
	void a_beaconOff(int anim, const uint8 *params, uint32 now);
	void a_randomDelay(int anim, const uint8 *params, uint32 now);
	void a_randomSound(int anim, const uint8 *params, uint32 now);

	KyraEngine *_vm;
	uint8 _drawLayerTable[8];
	uint8 *_dat;
	uint32 _datSize;
	const uint8 *_spriteDefs;
	uint32 _spriteDefsEnd;
	Common::RandomSource _rnd;
	// The command being run waits: it stays at the same place.
	bool _stay;
};

} // End of namespace Kyra

#endif
