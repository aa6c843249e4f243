#ifndef SWORD2_ROUTER_H
#define SWORD2_ROUTER_H

#include "common/hashmap.h"
#include "common/types.h"

namespace Sword2 {

class Sword2Engine;

enum {
	MAX_WALKGRIDS = 10,
	O_GRID_SIZE = 200,
	O_ROUTE_SIZE = 50,
	O_WALKANIM_SIZE = 600,
	WALK_STEP_SIZE = 8,
	ROUTE_MEMORY_SIZE = O_WALKANIM_SIZE * WALK_STEP_SIZE,
	// Frames of one walk cycle; the walk data holds 8 directions of them.
	MAX_CYCLE_FRAMES = 13,
	WALK_DATA_SIZE = 916
};

// The router's answers.
enum {
	ROUTE_NONE = 0,
	ROUTE_WALK = 1,
	ROUTE_AT_TARGET = 2,
	ROUTE_TARGET_ON_BAR = 3
};

// The end of a walk animation.
const uint16 WALK_END_FRAME = 512;
const uint8 NO_DIRECTION = 99;
const uint8 ANY_DIRECTION = 8;
const uint8 END_OF_PATH = 9;

struct BarData {
	int16 x1, y1, x2, y2;
	int16 xmin, ymin, xmax, ymax;
	int16 dx, dy;
	int32 co;
};

struct NodeData {
	int16 x, y, level, prev, dist;
};

struct PathData {
	int32 x, y, dir, num;
};

struct WalkStep {
	uint16 frame;
	int16 x, y;
	uint8 step;
	uint8 dir;
};

// Walk grids, routes over them, the layout of walk frames along a route,
// and the route memories of the walks in progress.
class Router {
public:
	explicit Router(Sword2Engine *vm);
	~Router();

	void placeWalkGrid(int32 gridResource);
	void liftWalkGrid(int32 gridResource);
	void clearWalkGrids();
	int32 walkGrid(int n) const { return _walkGridList[n]; }

	// The route memory of the object being run; every object has its own.
	byte *claimRouteMemory();
	byte *routeMemory() const;
	void releaseRouteMemory();
	void freeRouteMemory();

	// Builds the walk animation of the object being run into its route
	// memory (claimed first); one of the ROUTE_ answers.
	int routeFinder(const byte *mega, const byte *walkData, int32 x, int32 y, int32 dir);
	void stopWalkEarly(const byte *mega, const byte *walkData);
	// The walk animation's records, from a route memory.
	static WalkStep walkStep(const byte *memory, int n);

	void setStandby(int16 x, int16 y, int32 dir);
	int16 standbyX() const { return _standbyX; }
	int16 standbyY() const { return _standbyY; }
	uint8 standbyDir() const { return _standbyDir; }

	// Places a mega standing at (x, y) facing dir, its graphic on the
	// standing frame of its walk set.
	void placeStanding(byte *graphic, byte *mega, int32 x, int32 y, int32 dir);
	// The low half of a graphic's sprite type is the list it is drawn in,
	// the high half its shading: each setter keeps the other half.
	static void setDrawStatus(byte *graphic, uint32 status);
	static void setShading(byte *graphic, uint32 shading);

	void showWalkGrid();

	// The walker: one cycle of a walk, a turn or an animation each call,
	// answering a continuation code.
	static int directionTo(int32 x1, int32 y1, int32 x2, int32 y2);
	int stepWalk(byte *logic, byte *graphic, byte *mega, const byte *walkData, int32 x, int32 y, int32 dir);
	int turnOnSpot(byte *logic, byte *graphic, byte *mega, const byte *walkData, int32 dir);
	int facePoint(byte *logic, byte *graphic, byte *mega, const byte *walkData, int32 x, int32 y);
	int faceCharacter(byte *logic, byte *graphic, byte *mega, const byte *walkData, uint32 megaId);
	int walkToTalk(byte *logic, byte *graphic, byte *mega, const byte *walkData, uint32 megaId, int32 separation);
	int walkToAnimStart(byte *logic, byte *graphic, byte *mega, const byte *walkData, uint32 animRes);
	void placeForAnim(byte *graphic, byte *mega, uint32 animRes);
	void placeAfterAnim(byte *graphic, byte *mega, uint32 animRes);
	int stepAnimation(byte *logic, byte *graphic, uint32 animRes, bool reverse);
	int stepDirectionalAnimation(byte *logic, byte *graphic, const byte *mega, const byte *animTable, bool reverse);

	// Exposed for the router's tests.
	int findRoute();
	int walkOptions(int mode, int32 x1, int32 y1, int32 x2, int32 y2);
	bool segmentClear(int32 x1, int32 y1, int32 x2, int32 y2);
	bool targetOnBar(int32 x, int32 y);
	int barCount() const { return _nBars; }
	int nodeCount() const { return _nNodes; }

private:
	uint32 routeOwner() const;
	// The other character's mega record, as its script 3 left it.
	const byte *engineMega(uint32 megaId);
	void animPosition(uint32 animRes, bool atEnd, int32 &x, int32 &y, int32 &dir);
	bool gatherWalkGrids();
	void prepareNodes(const byte *mega, int32 x, int32 y, int32 dir);
	bool readWalkData(const byte *walkData);
	bool relaxNodes(int level);
	bool collectRoute();
	bool chooseSmoothestPath();
	int addSmoothSections(int option, int p, int k);
	// Takes the sections at least a step (scale >> shift) apart into the
	// step path; the last section's index comes back in endSection.
	int takeSections(int shift, int &endSection);
	void buildSlidingPath();
	void buildWholeStepPath();
	bool animateSlidingWalk();
	int animateWholeStepWalk();
	bool insertSlowIn();
	bool insertSlowOut();
	bool verticalClear(int32 x, int32 y1, int32 y2);
	bool horizontalClear(int32 x1, int32 y, int32 x2);
	bool lineClear(int32 x1, int32 y1, int32 x2, int32 y2);
	// Writes one walk record; false when the buffer is full.
	bool addStep(uint16 frame, uint8 step, uint8 dir, int32 x, int32 y);
	bool layOneStep();
	void turnOnTheSpot(int32 &lastDir, int32 toDir);
	void addWalkingTurns(int32 lastDir);
	void writeEndRecords();

	Sword2Engine *_vm;
	int32 _walkGridList[MAX_WALKGRIDS];
	Common::HashMap<uint32, byte *> _routeMemories;
	int16 _standbyX, _standbyY;
	uint8 _standbyDir;

	BarData _bars[O_GRID_SIZE];
	NodeData _nodes[O_GRID_SIZE + 1];
	int _nBars, _nNodes;
	int32 _fromX, _fromY, _fromDir, _toX, _toY, _toDir;
	int32 _scaleSlope, _scaleBase;

	struct WayPoint {
		int32 x, y, straightDir, diagonalDir;
	};
	WayPoint _wayPoints[O_ROUTE_SIZE];
	int _wayPointCount;
	PathData _sectionPath[O_ROUTE_SIZE];
	PathData _stepPath[O_ROUTE_SIZE];

	// Walk data and what is derived from it.
	int32 _cycleFrames, _hasStandingTurns, _hasWalkingTurns, _hasSlowIn, _numberOfSlowOutFrames;
	int32 _slowInCount[8], _firstLegOf[8];
	int32 _stepDX[8 * MAX_CYCLE_FRAMES], _stepDY[8 * MAX_CYCLE_FRAMES];
	int32 _walkFrameCount, _firstStandingFrame, _firstTurnLeftFrame, _firstTurnRightFrame;
	int32 _firstWalkingTurnLeftFrame, _firstWalkingTurnRightFrame, _firstSlowInFrameOf[8], _firstSlowOutFrame;
	int32 _framesPerStep;
	int32 _stepLengthX[8], _stepLengthY[8], _diagStepX, _diagStepY;

	// Layout state.
	byte *_walkAnim;
	int _stepCount, _lastCount;
	// The first record of the walk itself, after the standing, turning and
	// slow-in records.
	int _walkStart = 0;
	int32 _feetX, _feetY;
	// The feet in 16.16 fixed point; 64 bits, as scales come from the data.
	int64 _feetX16, _feetY16;
	int32 _walkDir, _leg;
};

} // End of namespace Sword2

#endif
