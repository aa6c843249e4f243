#ifndef KLERM_ACTOR_H
#define KLERM_ACTOR_H

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

class KlermEngine;
class Serializer;

enum {
	kNumLimbs = 16,
	kNumAnimVariables = 27,
	// The limb has no animation.
	kNoStep = 0xFFFF
};

struct LimbAnimState {
	byte limbMode[kNumLimbs];
	uint16 markerCount;
	byte soundRequest;
	uint16 stoppedLimbs;
	uint16 stepPos[kNumLimbs];
	uint16 loopStart[kNumLimbs];
	uint16 loopEnd[kNumLimbs];
	uint16 animNum[kNumLimbs];
	// HE AKOS costumes: the limb's part of the jump table and its entry
	// in the condition table.
	uint16 jumpTableOffset[kNumLimbs], jumpTableSize[kNumLimbs];
	uint32 conditionTableOffset[kNumLimbs];

	void reset();
};

// A line of an HE actor's talk queue, which the AKOS steps speak.
struct HeSpeechEntry {
	int16 x, y;
	byte color;
	byte unused;
	byte text[130];
};

enum WalkState {
	kWalkNewLeg = 0x01,
	kWalkInLeg = 0x02,
	kWalkTurning = 0x04,
	kWalkLastLeg = 0x08,
	// Version 7 and later: walking suspended, turning goes on.
	kWalkFrozen = 0x80
};

// A pending point's x when there is none.
const int16 kNoPendingPoint = 32000;

struct WalkPlan {
	Common::Point walkTarget;
	byte targetBox;
	int16 targetDirection;
	Common::Point legStart;
	byte legBox;
	Common::Point legEnd;
	// Version 3: a second point still to walk to after legEnd.
	Common::Point pendingPoint;
	int32 stepX, stepY;
	uint16 fracX, fracY;
};

// What an actor is and does at a moment: where it stands, how it looks,
// walks, talks and animates. A record apart from Actor's virtual functions,
// so that the reset of every actor at each restart sets it as plain data.
struct ActorState {
	Common::Point _position;
	// The rows the last drawing covered; kNoExtent above when it drew
	// nothing.
	static const int32 kNoExtent = 0x7FFFFFFF;
	int32 _drawnTop, _drawnBottom;
	uint32 _actorWidth;
	byte _actorNum;
	uint16 _costumeNum;
	byte _roomNum;
	byte _speechColor;
	uint16 _boxScaleValue;
	byte _scaleH, _scaleV;
	byte _charsetNum;
	byte _walkState;
	bool _ignoreBoxes;
	byte _forcedZPlane;
	byte _initAnim, _walkAnim, _standAnim, _talkStartAnim, _talkStopAnim;
	bool _redrawNeeded, _bgRestoreNeeded, _shown;
	byte _shadowKind;
	// Where the costume renderer may draw this actor; the engine's default
	// until a script narrows it.
	Common::Rect _clipRect;
	// HE 71 and later: the screen area the actor's last auxiliary frame
	// covered, restored from the background when queued.
	struct AuxBlock {
		bool visible;
		Common::Rect r;
		// Not shown, and a rectangle whose bottom lies above its top, which
		// restores nothing.
		void reset() {
			visible = false;
			r.left = r.top = 0;
			r.right = r.bottom = -1;
		}
	} _auxBlock;
	byte _currentAnim;
	byte _currentBox;
	int16 _speechOffsetX, _speechOffsetY;
	uint16 _soundList[32];
	LimbAnimState _limbState;
	byte _colorMap[256];
	int32 _elevation;
	uint16 _direction, _wantedDirection;
	uint32 _walkSpeedX, _walkSpeedY;
	byte _animTick, _animDelay;
	bool _initAnimPending;
	bool _noTurning;
	// Scripts that play the talk and walk animations instead of the engine.
	uint16 _talkAnimScript, _walkAnimScript;
	// Versions 7 and 8: the layer moves the actor 2000 rows up in the
	// depth order; version 8 leaves a layer below 0 to the HE images.
	int16 _drawLayer;
	// Version 8: how the actor's speech plays; a frequency of 256 keeps
	// the rate, pan and volume run 0 to 127.
	int32 _speechFrequency;
	byte _speechPan, _speechVolume;
	// AKOS costumes: the costume's facing flipped, and the HE drawing
	// offset the steps set.
	bool _mirrorFlip;
	int16 _heDrawOffsetX, _heDrawOffsetY;
	// The next drawing goes into the room's background (a stamped actor).
	bool _drawIntoBackground;
	// Values the costume scripts of later versions read; the console sets
	// them too.
	uint16 _animVar[kNumAnimVariables];
	uint32 _heCondMask;
	// HE: the actor speaks a line of its talk queue.
	bool _heIsTalking;
	// HE 61 and later: costume -1 hides every limb and -2 shows them again,
	// the costume kept.
	bool _heHideLimbs;
	// HE 80 and later: the next drawing leaves the talk condition as it is.
	byte _heSkipTalkCondition;
	enum { kHeSpeechLines = 16 };
	HeSpeechEntry _heSpeechQueue[kHeSpeechLines];
	WalkPlan _walkPlan;

	// HE 72 and later: the flags byte (0x01 keeps the background behind
	// the actor), and the colour map and palette the costume renderer is
	// handed.
	byte _heFlagBits;
	int32 _heColorMapNum;
	int32 _heRenderPalette;

	// The values an actor starts with (initActor: mode -1 everything, 1 the
	// costume and place too, 2 the direction too); version and clip are
	// the game's version and the engine's default actor clip.
	void resetState(int mode, int version, int heversion, const Common::Rect &clip);

private:
	// What resetState sets, field by field.
	void setFields(int mode, int version, int heversion, const Common::Rect &clip);
};

class Actor : public ActorState {
public:
	// The walk box of an actor that stands in none: 255 in the games with
	// small headers, 0 in the others, whose box 0 is never walked on. The
	// engine's reset sets it.
	static byte kNoBox;

	Actor(KlermEngine *vm, int number);
	virtual ~Actor() {}

	virtual void initActor(int mode);
	// Writes the actor's record to a save or reads it back; reading starts
	// from a full reset, so what an older save lacks takes its default.
	void saveOrLoad(Serializer *s);
	virtual void setScaleFromBox();
	virtual bool isPlayer();

	void putActor(int x, int y, int room);
	void revealActor();
	void hideActor();
	void snapToBoxes();
	void enterBox(int box);
	void stopActorMoving();
	void setActorCostume(int c);
	// A new elevation marks the actor for redrawing.
	void setElevation(int elevation);
	// Frames 1 to 5: init, walk, stand, talk start, talk stop.
	void setDefaultAnims();
	// Versions 7 and 8: the costume's colours, scaled, mapped to the
	// palette's nearest.
	void remapActorPalette(int r, int g, int b, int threshold);
	// AKOS actors: the colour of the first palette entry of the costume
	// that is oldColor becomes newColor.
	void remapActorPaletteColor(int oldColor, int newColor);
	void setDirection(int direction);
	void turnToDirection(int direction);
	// Turns left or right toward an object or actor of the room.
	void faceToObject(int obj);
	void startAnim(int frame);
	void animateActor(int anim);
	// Version 7 and later number animations and their commands anew.
	bool usesLaterAnimations() const;
	void tickAnimation();
	// Starts a talk frame, through the actor's talk script when it has one.
	void runActorTalkScript(int frame);
	// In hit-test mode nothing is drawn and the actor's state stays.
	void drawActorCostume(bool hitTestMode = false);
	// AKOS actors: whether a shown pixel of the actor lies at (x, y).
	bool hitTest(int x, int y);
	// Version 8: n steps of one limb's animation at the actor's speed.
	void animateLimb(int limb, int n);
	bool inCurrentRoom() const;
	// The costume scripts' variables, n from 0 to 26; read back signed.
	int getAnimVar(int n) const;
	void setAnimVar(int n, int value);
	bool hasObjectClass(int cls) const;
	// Versions 0 to 4 give the actor of an object number its classes:
	// class 21 forces the z-plane to the value, class 22 ignores the boxes.
	void applyObjectClass(int cls, int value);
	// The name a script gave the actor, or null when it has none.
	const byte *getActorName();
	// The nearest point inside the room's walk boxes and its box.
	virtual Common::Point adjustToNearestBox(int x, int y, byte *box);

	// Walking.
	void startWalkActor(int x, int y, int dir);
	void setWalkSpeed(uint32 speedX, uint32 speedY);
	virtual void walkStep();
	int beginLeg(Common::Point next);
	int stepAlongLeg();
	void walkAnimCommand(int cmd, int angle);
	int nextTurnDirection(bool walking);
	int applyBoxDirection(int dir, bool walking);
	// The pieces the walks of every version share: one step of a turn, the
	// stand and turn at the end, and whether the walk stands in the
	// destination's box (an actor in no box is put there).
	void turnStep();
	void standAtTheEnd();
	bool inTargetBox();
	// Where the walk from box1 into box2 crosses their shared side; true
	// when the destination in box3 can be walked to straight away.
	bool crossingPoint(int box1, int box2, int box3, Common::Point &point);

	KlermEngine *_vm;

	// From HE 71 the area of the aux block shown last is queued to be
	// restored from the background.
	void queueAuxBlock();
	// HE conditions of the AKOS cel lists: talk conditions 1 to 13 in the
	// low bits, user conditions from bit 16.
	void setTalkCondition(int n);
	bool isTalkConditionSet(int n) const;
	// HE 80 and later: the talking actor's mouth from its speech, every
	// other actor's closed.
	void updateTalkCondition();
	// HE: the actor at (x, y) drawn into the room's background and once
	// more over it.
	void drawToBackgroundBuffer(int x, int y);
	void setUserCondition(int n, bool set);
	bool isUserConditionSet(int n) const;
	// Sets the bits of _heFlagBits, or clears them when clear is not 0.
	void setHEFlag(int bits, int clear);
};

// The actors of version 3: no box scales, and walks that pass from box to
// box through the gap between them.
class Actor_v3 : public Actor {
public:
	Actor_v3(KlermEngine *vm, int number) : Actor(vm, number) {}

	void setScaleFromBox() override;
	void walkStep() override;
	// The points of the walk from box1 into box2 toward the destination in
	// box3: p2 first when it is set, then p3; x kNoPendingPoint: none.
	void passageThroughGate(int box1, int box2, int box3, Common::Point &p2, Common::Point &p3);
};

// The actors of versions 1 and 2: positions in units of 8 by 2 pixels,
// frames and speeds of their own, and walks from box outline to box outline.
class Actor_v2 : public Actor_v3 {
public:
	Actor_v2(KlermEngine *vm, int number) : Actor_v3(vm, number) { setOldFrames(); }

	void initActor(int mode) override;
	Common::Point adjustToNearestBox(int x, int y, byte *box) override;
	void walkStep() override;
	bool isPlayer() override;

private:
	void setOldFrames();
};

// The actors of version 0, with the flags of its own opcodes.
class ActorC64 : public Actor_v2 {
public:
	ActorC64(KlermEngine *vm, int number) : Actor_v2(vm, number), _c64Flags(0) {}

	void initActor(int mode) override;

	byte _c64Flags;
};

} // End of namespace Klerm

#endif
