#ifndef QUEEN_WALK_H
#define QUEEN_WALK_H

#include "common/types.h"
#include "engines/queen/structs.h"

namespace Queen {

class QueenEngine;
struct Area;
struct Bob;

enum Facing {
	DIR_LEFT = 1,
	DIR_RIGHT = 2,
	DIR_FRONT = 3,
	DIR_BACK = 4
};

struct MovePersonAnim {
	int16 firstFrame;
	int16 lastFrame;
	uint16 facing;
};

struct WalkData {
	int16 dx, dy;
	const Area *area;
	uint16 areaNum;
	MovePersonAnim anim;
};

// How one person walks: bank frames of each walk, standing frames and speeds.
struct MovePersonData {
	const char *name;
	int16 walkLeft1, walkLeft2;
	int16 walkRight1, walkRight2;
	int16 walkBack1, walkBack2;
	int16 walkFront1, walkFront2;
	uint16 frontStandingFrame;
	uint16 backStandingFrame;
	uint16 animSpeed;
	uint16 moveSpeed;
};

enum {
	MAX_WALK_DATA = 16
};

// Walks Joe and the other people of a room along the room's areas.
class Walk {
public:
	explicit Walk(QueenEngine *vm);
	virtual ~Walk() {}

	// 0 arrived, -1 no path or interrupted, -2 stepped into a switched-off
	// area (the logic's special-area handling took over).
	int16 moveJoe(int direction, int16 endx, int16 endy, bool inCutaway);
	// 0, or -1 without a path. curImage: first free frame slot for the walk.
	int16 movePerson(const ActorData *actor, const char *name, int16 endx, int16 endy, uint16 curImage, int direction);
	void stopJoe();
	void haltJoe() { stopJoe(); }

	// The planned walk, for the callers that only need the steps.
	uint16 walkDataCount() const { return _walkDataCount; }
	const WalkData &walkData(int i) const { return _walkData[i]; }
	uint16 areaListCount() const { return _areaListCount; }
	int16 areaList(int i) const { return _areaList[i]; }

	static const MovePersonData *findPersonWalk(const char *name);

	// Planning, without moving anybody.
	void resetWalkSteps();
	bool calc(uint16 oldPos, uint16 newPos, int16 oldx, int16 oldy, int16 x, int16 y);
	bool calcPath(uint16 oldArea, uint16 newArea);
	uint16 nearestPointInArea(int16 *x, int16 *y, bool recalibrate);
	void planJoeFrames();
	void planPersonFrames(const MovePersonData *mpd, int direction);
	static int16 crossingPoint(int16 a1, int16 a2, int16 b1, int16 b2, int16 last);

protected:
	// One engine frame; the walk waits only through this.
	virtual void frame(bool checkPlayerInput);
	virtual bool cutawayQuit() const;
	// Joe's standing pose for his facing, his replies and the switched-off
	// areas belong to the logic.
	virtual void joeFace();
	virtual void joeSays(int reply);
	virtual void handleSpecialArea(int facing, uint16 areaNum, uint16 walkDataNum);

private:
	void incWalkData(int16 px, int16 py, int16 x, int16 y, uint16 areaNum);
	uint16 nextOpenArea(uint16 area) const;
	bool isAreaStruck(uint16 area) const;
	int16 steepness(const WalkData *pwd) const;
	static void setStepFrames(WalkData *pwd, int16 first, int16 last, uint16 facing);
	void stepJoeFrames();
	void stepPersonFrames(const MovePersonData *mpd, uint16 image, uint16 bobNum, uint16 bankNum, int direction);
	void haltPerson(Bob *pbs);
	void unpackFrame(uint32 src, uint32 dst, uint32 bank);
	ObjectData *personObjectForBob(uint16 bobNum);

	const Area *_roomArea;
	uint16 _roomAreaCount;

	WalkData _walkData[MAX_WALK_DATA];
	uint16 _walkDataCount;

	uint16 _areaStrike[MAX_WALK_DATA];
	uint16 _areaStrikeCount;
	uint16 _areaList[MAX_WALK_DATA];
	uint16 _areaListCount;

	bool _joeStopped;
	bool _joeBlocked;

	QueenEngine *_vm;
};

} // End of namespace Queen

#endif
