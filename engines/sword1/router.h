#ifndef SWORD1_ROUTER_H
#define SWORD1_ROUTER_H

#include "common/types.h"

namespace Sword1 {

class ObjectMan;
class ResMan;
struct Compact;

enum {
	O_GRID_SIZE = 200,
	O_ROUTE_SIZE = 50,
	NO_DIRECTIONS = 8,
	ANY_DIRECTION = 8,
	END_DIRECTION = 9,
	ROUTE_END_FRAME = 512,
	MAX_WALK_STEPS = 2000,
	MAX_WALK_FRAMES = NO_DIRECTIONS * 512
};

enum RouteResult { ROUTE_NONE = 0, ROUTE_WALK = 1, ROUTE_TURN = 2, ROUTE_ON_BARRIER = 3 };

// Plans a character's walk across its floor's walk grid: the shortest
// chain of grid nodes whose legs cross no barrier, bent into the eight
// walking directions and written into the compact as animation steps.
class Router {
public:
	Router(ObjectMan *objMan, ResMan *resMan);

	int32 routeFinder(int32 id, Compact *mega, int32 x, int32 y, int32 dir);
	void setRouteTarget(int32 x, int32 y, int32 dir, int32 stance);
	static int32 targetDirection(int32 x1, int32 y1, int32 x2, int32 y2);

	int32 _playerTargetX, _playerTargetY, _playerTargetDir, _playerTargetStance;

	// The levels of the route search; public for its benchmark.
	bool propagate(int32 level);
	// Loads a walk grid's bars and nodes, with the start and the target as
	// the first and the last node; false when the grid is damaged.
	bool loadGrid(const byte *grid, uint32 length, bool bigEndian, int32 startX, int32 startY, int32 targetX,
	              int32 targetY);
	int32 nodeCount() const { return _nNodes; }
	int32 targetDistance() const { return _node[_nNodes].dist; }

private:
	struct BarData {
		int16 x1, y1, x2, y2, xmin, ymin, xmax, ymax, dx, dy;
		int32 co;
	};
	struct NodeData {
		int16 x, y, level, prev, dist;
	};
	struct RouteData {
		int32 x, y, dirS, dirD;
	};
	struct PathData {
		int32 x, y, dir, num;
	};
	struct WalkStep {
		int32 frame, x, y, step, dir;
	};

	int32 getRoute();
	bool readWalkData(Compact *mega);
	void extractRoute();
	// The smoothed entries at least a step apart (scale shifted by shift)
	// into the modular path, leaving reserve entries free; their count.
	int32 takeModularEntries(int32 shift, int32 reserve);
	void slidyPath();
	bool solidPath();
	void slidyWalkAnimator();
	bool solidWalkAnimator();
	bool chooseSmoothest();
	bool smoothCheck(int32 best, int32 p, int32 dirS, int32 dirD);
	int32 newCheck(int32 status, int32 x1, int32 y1, int32 x2, int32 y2);
	bool check(int32 x1, int32 y1, int32 x2, int32 y2);
	bool axisCheck(bool horizontal, int32 fixed, int32 from, int32 to);
	bool lineCheck(int32 x1, int32 y1, int32 x2, int32 y2);
	bool pointOnBar(int32 x, int32 y) const;
	int32 scaleAt(int32 y) const;

	void addStep(int32 frame, int32 x, int32 y, int32 step, int32 dir);
	struct LegState {
		int32 previousDir = -1, lastDir = -1;
		bool turnAllowed = true;
	};
	void finishLeg(LegState &legs, int32 legStart, int32 dir, bool stepped);
	void addTurningStep(int32 legStart, int32 previousDir, int32 dir);
	bool pastLegEnd(const PathData &end, int32 dir, int64 fx, int64 fy) const;
	// Turns from one direction to another, for the walk's start and end.
	void addTurn(int32 from, int32 to, int32 x, int32 y, bool replaceLastWithStand);
	void addEndSteps(int32 x, int32 y, int32 dir);
	bool isWalker() const;
	void writeWalk(Compact *mega);

	ObjectMan *_objMan;
	ResMan *_resMan;

	BarData _bars[O_GRID_SIZE];
	NodeData _node[O_GRID_SIZE];
	int32 _nBars, _nNodes;

	int32 _startX, _startY, _startDir;
	int32 _targetX, _targetY, _targetDir;
	int32 _scaleA, _scaleB;
	int32 _megaId;

	RouteData _route[O_ROUTE_SIZE];
	int32 _routeLength;
	PathData _smoothPath[O_ROUTE_SIZE];
	int32 _smoothLength;
	PathData _modularPath[O_ROUTE_SIZE];
	int32 _modularLength;

	int32 _framesPerStep, _framesPerChar, _nWalkFrames, _nTurnFrames;
	int32 _dx[MAX_WALK_FRAMES], _dy[MAX_WALK_FRAMES];
	int32 _modX[NO_DIRECTIONS], _modY[NO_DIRECTIONS];
	int32 _diagonalx, _diagonaly;
	int32 _standFrames, _turnFramesLeft, _turnFramesRight;
	int32 _walkFramesLeft, _walkFramesRight;
	int32 _stepOffset;  // 0 or a step's frames, kept from one walk to the next

	WalkStep _walk[MAX_WALK_STEPS];
	int32 _walkLength;
};

} // End of namespace Sword1

#endif
