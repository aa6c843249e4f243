#ifndef GOB_MULT_H
#define GOB_MULT_H

#include "common/array.h"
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

	// One entry of a goblin's state list: a state's animation, then its
	// soundCount sound entries.
	struct GobStateEntry {
		int16 animation;
		int16 layer;
		int16 soundCount;
		int16 soundItem;
		byte soundFrame;
		int16 frequency;
		int8 repeatCount;
		byte speaker;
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
		// Goblin objects of the later games: the first entry of each
		// state's list (null none) and the one allocation they lie in,
		// their map cell, the cell walked to next, the goal and the way
		// points nearest to the goblin and to the goal.
		GobStateEntry **goblinStates;
		GobStateEntry *goblinStateList;
		int8 cellX, cellY;
		int8 stepX, stepY;
		int8 goalX, goalY;
		byte nearPoint, goalPoint;
	};

	// One entry per object for the drawing pass of animate.
	struct RectEntry {
		int16 dirtyLeft, dirtyRight, dirtyTop, dirtyBottom;
		int16 redraw;
		int16 left, right, top, bottom;
	};

	enum {
		kMultSlots = 10,
		kAnimColumns = 4,
		kFadePalettes = 5,
		kCycleRings = 4,
		kCycleRows = 16,
		kMaxSoundSlots = 20,
		kNoEndFrame = 32767,
		kVarMultFrame = 57,
		kVarBackgroundMode = 58
	};

	struct StaticKey {
		int16 frame;
		int16 layer;
	};

	struct AnimKey {
		int16 frame;
		int16 layer;
		int16 posX;
		int16 posY;
		int16 order;
	};

	struct FadeKey {
		int16 frame;
		int16 fade;
		int16 palIndex;
		byte flag;
	};

	struct CycleKey {
		int16 frame;
		int16 cmd;
		int16 rates[kCycleRings];
		// [row][ring]: 1-based palette indices, 0 ends a ring.
		byte rings[kCycleRows][kCycleRings];
	};

	struct TextKey {
		int16 frame;
		int16 cmd;
	};

	struct SoundKey {
		int16 frame;
		int16 cmd;
		int16 freq;
		int16 fadeLength;
		int16 repCount;
		int16 resId;
		int16 soundIndex;
	};

	struct MultData {
		int16 staticCount;
		int16 animCount;
		int16 staticIndices[kMultSlots];
		int16 animIndices[kMultSlots];
		bool staticLoaded[kMultSlots];
		bool animLoaded[kMultSlots];
		int16 frameRate;
		Common::Array<StaticKey> staticKeys;
		Common::Array<AnimKey> animKeys[kAnimColumns];
		byte fadePal[kFadePalettes][16 * 3];
		Common::Array<FadeKey> fadeKeys;
		Common::Array<CycleKey> palKeys;
		Common::Array<TextKey> textKeys;
		Common::Array<SoundKey> sndKeys;
		int16 sndSlotsCount;
		int16 frameStart;
		int16 palKeyIndices[kCycleRings];
	};

	explicit Mult(GobEngine *vm);
	virtual ~Mult();

	virtual void loadMult(int16 resId) = 0;
	virtual void freeMultKeys() = 0;
	// Choosing one of several loaded mults, and playing a sub-range of
	// one; the version-1 player has a single mult and refuses both.
	virtual void switchMult(int16 index) = 0;
	virtual void multSub(uint16 multIndex) = 0;
	virtual void playMultInit() = 0;
	virtual void drawStatics(bool &stop) = 0;
	virtual void drawAnims(bool &stop) = 0;

	void playMult(int16 startFrame, int16 endFrame, char checkEscape, char handleMouse);
	void checkFreeMult();
	void zeroMultData() { _curData = 0; }
	// What the play loop does when it changes script files: resetAll
	// starts the tables afresh, freeAll frees the objects and every
	// static and animation.
	void resetAll();
	void freeAll();

	virtual void animate() = 0;
	virtual void advanceAnim(MultObject &object) = 0;

	// Objects over positions and animation records the caller keeps; each
	// starts still, with nothing shown.
	void initObjects(int16 count, int32 *posX, int32 *posY, byte *animData, uint32 animDataStride);
	void freeObjects();
	// The objects, their tables and the animation surface go.
	void freeMult();

	MultData *_curData;
	int16 _curFrame;
	// The frame a background-mode mult plays at the next input poll,
	// counted from variable 57.
	int16 _counter;
	bool _ownsObjects;
	int32 *_ownPosX;
	int32 *_ownPosY;
	byte *_ownAnimData;

	bool _palCycleActive;
	int16 _cycleKeyIndex;
	byte *_savedPalette;
	byte _cyclePalette[256 * 3];
	// A fade palette of the mult holds 16 colours; the palette operations
	// read all 256, the others staying as they are.
	byte _fadePalette[256 * 3];
	bool _fadingRed, _fadingGreen, _fadingBlue;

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

	void freeOwnObjects();
	// The mult's static or animation slot holding its global layer number
	// layer, which becomes the layer inside it; -1 when there is none.
	int16 findLayer(bool statics, int16 &layer) const;
	void runTextKeys(bool &stop, bool &endReached);
	void startPaletteCycle(bool &stop);
	void stepPaletteCycle();
	void runFadeKeys(bool &stop);
	void runSoundKeys(int16 frame);
};

class Mult_v1 : public Mult {
public:
	explicit Mult_v1(GobEngine *vm) : Mult(vm) {}

	void animate() override;
	void advanceAnim(MultObject &object) override;
	void loadMult(int16 resId) override;
	void freeMultKeys() override;
	void switchMult(int16 index) override;
	void multSub(uint16 multIndex) override;
	void playMultInit() override;
	void drawStatics(bool &stop) override;
	void drawAnims(bool &stop) override;
};

} // End of namespace Gob

#endif
