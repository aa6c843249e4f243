#ifndef QUEEN_GRAPHICS_H
#define QUEEN_GRAPHICS_H

#include "common/str.h"
#include "common/types.h"
#include "engines/queen/bankman.h"
#include "engines/queen/structs.h"

namespace Queen {

class BankManager;
class Display;
class Logic;
class QueenEngine;

struct AnimStep {
	int16 frame;
	int16 speed;
};

struct BobClipBox {
	int16 x1, y1, x2, y2;

	bool operator==(const BobClipBox &o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
	bool intersects(int16 x, int16 y, uint16 w, uint16 h) const {
		return (x + w > x1) && (y + h > y1) && (x <= x2) && (y <= y2);
	}
};

enum {
	MAX_BOBS_NUMBER = 64,
	BOB_SHRINK_BUF_SIZE = 60000,
	MAX_PERSON_ANIMS = 17,
	MAX_CUSTOM_ANIMS = 21,
	MAX_ANIM_STEPS = 30,
	FRAMES_ROOM_FIRST = 39
};

struct Bob {
	bool active;
	int16 x, y;
	BobClipBox box;
	bool xflip;
	uint16 scale;
	uint16 frameNum;
	int frameDir;
	bool animating;
	struct {
		int16 speed, speedBak;
		// step-list animation
		const AnimStep *anim;
		const AnimStep *animCurrent;
		// frame-range animation
		bool rebound;
		uint16 firstFrame, lastFrame;
	} anim;
	bool moving;
	int16 speed;
	bool xmajor;
	int8 xdir, ydir;
	int16 endx, endy;
	uint16 dx, dy;
	uint16 total;

	void clear();
	void setPosition(int16 x, int16 y);
	void move(int16 xe, int16 ye, int16 speed);
	void stepTowardsTarget();
	void startStepList(const AnimStep *start);
	void startFrameRange(uint16 firstFrame, uint16 lastFrame, uint16 speed, bool rebound, bool xflip);
	void advanceFrame();
	void scaledSpeed(int16 walkSpeed);
};

// The unset box (the display's box is used), the room rows, the screen.
extern const BobClipBox kBobBoxUnset;
extern const BobClipBox kBobBoxPanel;
extern const BobClipBox kBobBoxFullScreen;

// The 64 bobs: stepping, sorting, drawing with scale, clip and mirror; the
// room's bobs and the persons' animations; speech text above a speaker.
class Graphics {
public:
	explicit Graphics(QueenEngine *vm);
	~Graphics();

	Bob *bob(int index);
	void clearBobs();
	void haltAllBobs();

	void startCutawayFrames(int bobNum, bool xflip, const AnimStep *steps, int frameCount);

	void drawInventoryItem(uint32 frameNum, uint16 x, uint16 y);
	void loadPanelFrames();
	void buildPointer();
	void setupInventoryArrows();

	void update(uint16 room);
	void sortBobs();
	void drawBobs();
	void drawBob(const Bob *bob, const BobFrame *bf, const BobClipBox &box, int16 x, int16 y);
	// The shrink frame, made from bf at that percentage.
	const BobFrame *scaleFrameDown(const BobFrame *bf, uint16 percentage);
	void roomParallax(uint16 room);

	void placeBobSpeech(const Bob *bob, const char *text, int16 x, int16 y, uint8 color, int flags);

	uint16 drawListCount() const { return _sortedBobsCount; }
	const Bob *drawListEntry(int i) const { return _sortedBobs[i]; }

	int cameraBob() const { return _cameraBob; }
	void cameraBob(int bobNum) { _cameraBob = bobNum; }

	// Room set-up.
	void prepareRoom(const char *roomName, uint16 roomNum, const int16 *furniture, uint16 furnitureCount);
	void setupFurniture(const int16 *furniture, uint16 count);
	void setupRoomObjects();
	uint16 setupPerson(uint16 noun, uint16 curImage);
	uint16 setupPersonAnim(const ActorData *ad, const char *anim, uint16 curImage);
	uint16 reservePersonFrames(uint16 noun, uint16 curImage);
	void prepareObjectAnim(const GraphicData *pgd, uint16 firstImage, uint16 bobNum, bool visible);
	uint16 refreshObject(uint16 obj);
	void stampBob(uint16 graphic, uint16 spareFrame);

	static uint16 parseAnimText(const char *anim, AnimStep *steps, uint16 maxSteps);
	static uint16 distinctAnimFrames(const char *anim);

	void clearPersonFrames(uint32 bobNum);
	void restartPersonFrames(uint32 bobNum);
	void eraseAllPersonAnims();
	const AnimStep *personAnim(uint32 bobNum) const;
	uint16 personFrameBase(int i) const { return (i >= 0 && i < 4) ? _personFrames[i] : 0; }

	uint16 numFrames() const { return _numFrames; }
	void numFrames(uint16 n) { _numFrames = n; }
	uint16 numStaticFurniture() const { return _numFurnitureStatic; }
	uint16 numAnimatedFurniture() const { return _numFurnitureAnimated; }
	uint16 numAnimatedFurnitureFrames() const { return _numFurnitureAnimatedLen; }
	// The room being left takes its furniture along.
	void forgetFurniture() { _numFurnitureStatic = _numFurnitureAnimated = _numFurnitureAnimatedLen = 0; }

	// The person's person-number in its room (1 for the first person object).
	uint16 personNumberInRoom(uint16 obj, uint16 room) const;

private:
	// Person set-up through the logic's actor tables: false when the person
	// is not there.
	struct PersonSetup {
		const ActorData *actor;
		const char *name;
		const char *anim;
		uint16 bobFrame;
	};
	bool initPerson(uint16 noun, bool loadBank, PersonSetup *out);
	bool graphicOf(int index, GraphicData *out) const;
	void unpackFrame(uint32 src, uint32 dst, uint32 bank);
	uint16 objectBob(uint16 obj) const;
	uint16 objectFrame(uint16 obj) const;
	uint16 objectAnimFrames(const GraphicData *pgd, int16 *frames) const;

	Bob _bobs[MAX_BOBS_NUMBER];
	Bob *_sortedBobs[MAX_BOBS_NUMBER];
	uint16 _sortedBobsCount;
	BobFrame _shrinkBuffer;

	AnimStep _newAnim[MAX_PERSON_ANIMS][MAX_ANIM_STEPS];
	AnimStep _cutAnim[MAX_CUSTOM_ANIMS][MAX_ANIM_STEPS];
	// Object animations of bobs past the person lists.
	AnimStep _objectAnim[MAX_BOBS_NUMBER - MAX_PERSON_ANIMS][MAX_ANIM_STEPS];

	uint16 _personFrames[4];
	uint16 _numFurnitureAnimated;
	uint16 _numFurnitureStatic;
	uint16 _numFurnitureAnimatedLen;
	uint16 _numFrames;
	int _cameraBob;

	QueenEngine *_vm;
};

} // End of namespace Queen

#endif
