#ifndef GOB_MULT_H
#define GOB_MULT_H

#include "common/array.h"
#include "common/types.h"
#include "engines/gob/data_reader.h"
#include "engines/gob/scenery.h"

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
		kTypeHoldLast = 6,
		// Version 2: holds the last frame until a pending layer comes.
		kTypeHoldLastPaused = 7,
		// Version 2: the frame does not advance.
		kTypeFrozenFrame = 8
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
		// The version-2 drawing pass: whether the object is drawn again,
		// and the rectangle restored and redrawn for it.
		byte needRedraw;
		int16 dirtyLeft, dirtyTop, dirtyRight, dirtyBottom;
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

	// A key of a mult's video section: at a channel frame, a range of an
	// IMD video's frames plays on (or the video closes).
	struct ImdKey {
		int16 frame;
		int16 file;
		int16 word4;
		int16 word6;
		int16 flags;
		int16 startFrame;
		int16 lastFrame;
		int8 paletteFirst;
		int8 paletteLast;
	};

	enum {
		kImdNameSize = 14,
		kImdRecordSize = 20
	};

	struct ImdName {
		char name[kImdNameSize + 1];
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
		byte fadePalettes[kFadePalettes][16 * 3];
		Common::Array<FadeKey> fadeKeys;
		Common::Array<CycleKey> palKeys;
		Common::Array<TextKey> textKeys;
		Common::Array<SoundKey> sndKeys;
		int16 soundSlotsCount;
		int16 frameStart;
		int16 cycleIndices[kCycleRings];

		// Version 2: the video section and the channels that play ranges
		// of the mult's frames on their own.
		bool hasImds;
		// The sound slots loadSound gave, bit 15 set for a sound it found
		// already loaded.
		Common::Array<int16> sndSlots;
		int16 channelObjects[kAnimColumns][kAnimColumns];
		int16 channelFrame[kAnimColumns];
		int16 channelStart[kAnimColumns];
		int16 channelStop[kAnimColumns];
		int16 animKeyIndex[kAnimColumns][kAnimColumns];
		int8 direction;
		Common::Array<ImdKey> imdKeys[kAnimColumns];
		int16 imdKeyIndex[kAnimColumns][kAnimColumns];
		int16 imdPlaying[kAnimColumns];
		Common::Array<ImdName> imdFiles;
		// Records the player keeps without reading them.
		Common::Array<byte> imdRecords;
		// Picture resource ids listed in the script, copied: a mult
		// outlives the script that loaded it.
		Common::Array<int16> backgroundIds;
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
	// The version-2 pass: the objects it handles, and their positions in
	// that list in drawing order.
	MultObject **_drawList;
	int16 *_drawOrder;

	int16 _animLeft;
	int16 _animTop;
	int16 _animWidth;
	int16 _animHeight;
	// The clean background of the animation area, also Draw's sprite 22.
	SurfaceDesc *_animSurface;

protected:
	GobEngine *_vm;

	// A mult's reader, whose key counts are cut to what the data holds.
	class KeyReader : public DataReader {
	public:
		KeyReader(const byte *data, uint32 size) : DataReader(data, size) {}
		int16 count(uint32 recordSize, const char *what);
	};

	// The parts of a mult both versions read alike: the statics and
	// animations it names (their descriptions in the script), then its
	// frame rate, static and animation keys, fade palettes, fade and
	// palette cycling keys.
	void loadSceneries(KeyReader &r);
	void loadFrameKeys(KeyReader &r);
	void freeSceneries();
	// The 16-bit word at the script position, -1 past the script's end.
	int16 scriptWordAhead() const;
	// A sound key's frame, command and playing values; what follows them
	// differs between the versions, and its sound is not known yet.
	static SoundKey readSoundKey(KeyReader &r);
	// Commands 1 and 4 name their sound in the script. An earlier key of
	// the same sound gives its slot, and the script's word is passed over;
	// false when the sound is still to be loaded.
	bool takeLoadedSound(const MultData &data, SoundKey &key);
	static bool overlaps(int16 l1, int16 t1, int16 r1, int16 b1, int16 l2, int16 t2, int16 r2, int16 b2);
	// An animation key shows its layer on the object from its first frame;
	// the key's order is taken by the player's own keys only.
	void applyAnimKey(MultObject &object, const AnimKey &key, bool takeOrder);
	// What the animation type does once the frame ran past the layer's
	// last; only the later player knows the type that holds and waits.
	void endCycle(MultObject &object, const Scenery::AnimLayer &layer, bool holdsOnPausedType);
	// What playMultInit starts every mult with.
	void startPlaying();
	// The storage of playMultInit's four objects.
	void makeOwnObjects();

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

// The later games' player: eight mults loaded at once, channels that play
// ranges of a mult's frames on their own, video keys, and a drawing pass
// that leaves unchanged objects alone.
class Mult_v2 : public Mult_v1 {
public:
	enum {
		kDataSlots = 8,
		kNoObject = -1,
		kNoObjectBackward = 1024,
		kVarChannelFrame = 18,
		kVarChannelPlayed = 22,
		kVarImdX = 55,
		kVarImdY = 56,
		kNoStopForward = 32000,
		kStillHidden = 2,
		kTypeGoblinWalk = 100,
		kTypeGoblinAnimate = 101
	};

	explicit Mult_v2(GobEngine *vm);
	~Mult_v2() override;

	void loadMult(int16 resId) override;
	void freeMultKeys() override;
	void switchMult(int16 index) override;
	void multSub(uint16 multIndex) override;
	void animate() override;
	void playMultInit() override;
	void drawStatics(bool &stop) override;
	void drawAnims(bool &stop) override;
	void advanceAnim(MultObject &object) override;

	MultData *_dataSlots[kDataSlots];

private:
	void loadImds(KeyReader &r);
	void advanceChannels();
	void stepChannel(int16 channel);
	void playImdObject(const char *fileName, const ImdKey &key, int8 direction, int16 delta);
	void copyBackToAnimSurface();
	void restoreDirty(const MultObject &object);
	void drawObject(MultObject &object, int16 flags);
	void stepObject(MultObject &object);
	int16 objectNumber(const MultObject *object) const;
	// Whether the running script's version byte is one of the later ones.
	bool laterScript() const;
	// The objects of a channel's key columns get back the animation type
	// they had before its range started.
	void restoreSavedTypes(int16 channel);
	MultObject *channelObject(int16 channel, int16 column);
};

} // End of namespace Gob

#endif
