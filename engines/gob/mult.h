#ifndef GOB_MULT_H
#define GOB_MULT_H

#include "common/types.h"

namespace Gob {

class GobEngine;
class SurfaceDesc;

// The animation player's objects: each an animation layer shown at a
// position, with its own frame, speed and end-of-cycle behaviour, drawn in
// drawing order with as little redrawing as possible. Scripts keep the
// positions and the animation data in their variables, so their layout is
// that of the data.
class Mult {
public:
	enum {
		kAnimDataSize = 27,
		kNoOverlap = 200,
		kNothingShown = -1,
		kUntouched = 1000
	};

	enum AnimationType {
		kTypeLoop = 0,
		kTypeMovingLoop = 1,
		kTypeNextAnimation = 2,
		kTypeStopAfterNext = 3,
		kTypeStopped = 4,
		kTypeStill = 5,
		kTypeHoldLast = 6
	};

	// 27 bytes, as the scripts' variables hold them.
	struct MultAnimData {
		byte animation;
		byte layer;
		byte frame;
		byte animationType;
		int8 order;
		byte paused;
		byte still;
		byte ticksPerFrame;
		byte holdTicks;
		byte nextLayer;
		byte nextAnimation;
		byte overlapWith;
		byte cycleEnded;
		byte state;
		byte nextState;
		int8 pendingState;
		byte facing;
		byte busy;
		byte walkState;
		byte goalX;
		byte goalY;
		int8 holdLeft;
		byte playMode;
		byte savedAnimationType;
		byte shownAnimation;
		byte shownLayer;
		byte shownFrame;
	};

	struct MultObject {
		int32 *screenX;
		int32 *screenY;
		MultAnimData *animData;
		int16 tick;
		int16 lastLeft;
		int16 lastRight;
		int16 lastTop;
		int16 lastBottom;
	};

	// One entry per object for the drawing pass of animate.
	struct RectEntry {
		int16 dirtyLeft, dirtyRight, dirtyTop, dirtyBottom;
		int16 redraw;
		int16 left, right, top, bottom;
	};

	explicit Mult(GobEngine *vm);
	virtual ~Mult();

	virtual void animate() = 0;
	virtual void advanceAnim(MultObject &object) = 0;

	// Objects over positions and animation records the caller keeps; each
	// starts still, with nothing shown.
	void initObjects(int16 count, int32 *posX, int32 *posY, byte *animData, uint32 animDataStride);
	void freeObjects();
	// The objects, their tables and the animation surface go.
	void freeMult();

	int16 _objCount;
	MultObject *_multObjects;
	RectEntry *_rectTables;

	int16 _animLeft;
	int16 _animTop;
	int16 _animWidth;
	int16 _animHeight;
	// The clean background of the animation area, also Draw's sprite 22.
	SurfaceDesc *_animSurface;

protected:
	GobEngine *_vm;
};

class Mult_v1 : public Mult {
public:
	explicit Mult_v1(GobEngine *vm) : Mult(vm) {}

	void animate() override;
	void advanceAnim(MultObject &object) override;
};

} // End of namespace Gob

#endif
