#ifndef SAGA_ANIMATION_H
#define SAGA_ANIMATION_H

#include "common/types.h"

namespace Saga {

class SagaEngine;

enum {
	kMaxAnimations = 10,
	kMaxCutawayAnimations = 2,
	kAnimationHeaderSize = 12,
	kDefaultStepDelay = 140
};

enum AnimationState {
	kAnimStatePlaying = 1,
	kAnimStatePause = 2,
	kAnimStateStopping = 3
};

enum AnimationFlags {
	kAnimFlagEndsScene = 1 << 0
};

struct AnimationSlot {
	byte *data;
	uint32 dataLength;
	uint16 magic;
	uint16 pictureWidth;
	uint16 pictureHeight;
	int16 lastFrame;
	int16 loopTo;
	uint32 *frameStarts;
	int16 nextFrame;
	uint16 stepsDone;
	uint16 stepsWanted;
	int32 stepDelay;
	int32 state;
	int16 nextId;
	uint16 flags;
};

struct CutawayRecord {
	uint16 backgroundResourceId;
	uint16 animResourceId;
	uint16 cycles;
	uint16 frameRate;  // frames per second
};

class Anim {
public:
	explicit Anim(SagaEngine *vm);
	~Anim();

	void load(int animId, const byte *data, size_t length);
	void step(int animId, int32 vectorTime, bool playing);
	void continuePlaying(int animId, int extraSteps);
	void chainTo(int animId, int followerId);
	void setStepCount(int animId, int count);
	void setStepDelay(int animId, int32 delay);
	void addFlags(int animId, uint16 flags);
	void removeFlags(int animId, uint16 flags);
	void halt(int animId);
	void stopAtLoopEnd(int animId);
	int frameOf(int animId);
	// Whether the slot holds an animation; ids outside the slots hold none.
	bool hasAnimation(int animId) const;
	void dropAll();
	// The console's listing of the scene's animations.
	void cmdAnimInfo();

	// The cutaways of a chapter: records of four little-endian words.
	void readCutawayTable(const byte *data, size_t length);
	void dropCutawayTable();
	int cutawayCount() const { return _cutawayListLength; }
	const CutawayRecord *cutawayList() const { return _cutawayList; }

	// A cutaway of the table: its background and palette replace the
	// scene's, its animation plays in a cutaway slot (ids 10 and 11).
	void playCutaway(int cut, bool fade);
	void endCutaway();
	void returnFromCutaway();
	void clearCutaway();

	void decodeFrame(AnimationSlot *anim, size_t frameOffset, byte *buffer, size_t bufferLength);
	const AnimationSlot *slot(int animId) { return validateAnimationId(animId); }
	bool isCutawayActive() const { return _cutawayActive; }

private:
	AnimationSlot *&slotRef(int animId);
	AnimationSlot *validateAnimationId(int animId);
	void fillFrameOffsets(AnimationSlot *anim);
	void queueStep(int animId, int32 time);
	// Where frames are decoded to; none until the scene renderer exists.
	byte *backgroundPicture(size_t &length);
	static void deleteAnimation(AnimationSlot *&anim);
	// Shows the cutaway's background picture and palette.
	void showCutawayBackground(const CutawayRecord &cutaway);
	bool longData() const;

	SagaEngine *_vm;
	AnimationSlot *_animations[kMaxAnimations];
	AnimationSlot *_cutawayAnimations[kMaxCutawayAnimations];
	bool _cutawayActive;
	CutawayRecord *_cutawayList;
	int _cutawayListLength;
};

} // End of namespace Saga

#endif
