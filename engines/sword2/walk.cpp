// The layout of walk frames along the router's runs: standing frame,
// turns, slow-in, whole steps with the feet sliding onto each run's end,
// walking turns, slow-out and the end records.

#include "common/endian.h"
#include "common/util.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/object.h"
#include "engines/sword2/router.h"
#include "engines/sword2/sword2.h"

#include <string.h>

namespace Sword2 {

namespace {

// Turns the legs in _stepPath into a list of walk records, which stepWalk plays back one a call.
// readWalkData has to come first, because the other methods depend on the frame numbers and step
// sizes it derives. animateSlidingWalk and animateWholeStepWalk lay the legs in two ways: the
// first bends each leg to end on its point, the second keeps steps whole and moves the point
// instead. stopWalkEarly rewrites the tail of a finished walk in place.
const char *const kFile = "engines/sword2/walk";

// Offsets inside the walk data record, in 32-bit entries.
enum {
	WD_FRAMES_PER_CYCLE = 0,
	WD_STANDING_TURNS = 1,
	WD_WALKING_TURNS = 2,
	WD_SLOW_IN = 3,
	WD_SLOW_OUT = 4,
	WD_SLOW_IN_FRAMES = 5,
	WD_FIRST_LEG = 13,
	WD_STEP_X = 21,
	WD_STEP_Y = 21 + 8 * MAX_CYCLE_FRAMES
};

int32 walkField(const byte *walkData, int entry) {
	return (int32)READ_LE_UINT32(walkData + 4 * entry);
}

// Takes the shorter way round: from 1 to 7 the difference is 6, so the turn counts down through 0.
// A half turn of 4 counts up.
int32 turnDirection(int32 from, int32 to) {
	return ((to - from) & 7) > 4 ? -1 : 1;
}

} // End of anonymous namespace

bool Router::readWalkData(const byte *walkData) {
	_cycleFrames = walkField(walkData, WD_FRAMES_PER_CYCLE);
	if (_cycleFrames < 2 || _cycleFrames > MAX_CYCLE_FRAMES) {
		warning("Walk data with %d frames a cycle is not walked", _cycleFrames);
		return false;
	}
	_hasStandingTurns = walkField(walkData, WD_STANDING_TURNS);
	_hasWalkingTurns = walkField(walkData, WD_WALKING_TURNS);
	_hasSlowIn = walkField(walkData, WD_SLOW_IN);
	_numberOfSlowOutFrames = walkField(walkData, WD_SLOW_OUT);
	for (int d = 0; d < 8; d++) {
		_slowInCount[d] = walkField(walkData, WD_SLOW_IN_FRAMES + d);
		_firstLegOf[d] = walkField(walkData, WD_FIRST_LEG + d);
		// The counts mean something only to a character with slow-in frames.
		if (!_hasSlowIn) {
			_slowInCount[d] = 0;
		} else if (_slowInCount[d] < 0 || _slowInCount[d] > O_WALKANIM_SIZE) {
			warning("Walk data with %d slow-in frames is not walked", _slowInCount[d]);
			return false;
		}
	}
	for (int i = 0; i < 8 * MAX_CYCLE_FRAMES; i++) {
		_stepDX[i] = walkField(walkData, WD_STEP_X + i);
		_stepDY[i] = walkField(walkData, WD_STEP_Y + i);
	}
	_framesPerStep = _cycleFrames / 2;
	if (_numberOfSlowOutFrames < 0 || _numberOfSlowOutFrames > O_WALKANIM_SIZE) {
		warning("Walk data with %d slow-out frames is not walked", _numberOfSlowOutFrames);
		return false;
	}

	// The sets of frames follow one another in this order. A cycle of 12 with both kinds of turn
	// gives walk frames 0 to 95, standing 96 to 103, left turns from 104, right turns from 112,
	// walking turns left from 120 and right from 216, then slow-in from 312.
	_walkFrameCount = _cycleFrames * 8;
	_firstStandingFrame = _walkFrameCount;
	int32 next;
	if (_hasStandingTurns) {
		_firstTurnLeftFrame = _walkFrameCount + 8;
		_firstTurnRightFrame = _walkFrameCount + 16;
		next = _walkFrameCount + 24;
	} else {
		// Without turn frames a turn is shown with the eight standing frames.
		_firstTurnLeftFrame = _firstTurnRightFrame = _walkFrameCount;
		next = _walkFrameCount + 8;
	}
	if (_hasWalkingTurns) {
		_firstWalkingTurnLeftFrame = next;
		_firstWalkingTurnRightFrame = next + _walkFrameCount;
		next += 2 * _walkFrameCount;
	} else {
		_firstWalkingTurnLeftFrame = _firstWalkingTurnRightFrame = 0;
	}
	for (int d = 0; d < 8; d++) {
		_firstSlowInFrameOf[d] = next;
		if (_hasSlowIn)
			next += _slowInCount[d];
	}
	_firstSlowOutFrame = next;

	for (int d = 0; d < 8; d++) {
		// Only the low byte of a sum is kept: it wraps rather than
		// overflowing on steps of any size a file may give.
		uint32 sumX = 0, sumY = 0;
		for (int f = 0; f < _framesPerStep; f++) {
			sumX += (uint32)_stepDX[d * _cycleFrames + f];
			sumY += (uint32)_stepDY[d * _cycleFrames + f];
		}
		// The sign of these sums tells the overshoot tests which way a direction runs; an axis
		// with sum 0 never counts as overshot.
		_stepLengthX[d] = (int8)(uint8)sumX;
		_stepLengthY[d] = (int8)(uint8)sumY;
	}
	_diagStepX = _stepLengthX[3];
	_diagStepY = _stepLengthY[3];
	if (!_diagStepX || !_diagStepY) {
		warning("Walk data without a diagonal step is not walked");
		return false;
	}
	return true;
}

// A full buffer gives false and stays as it was; x and y keep only their low 16 bits.
bool Router::addStep(uint16 frame, uint8 step, uint8 dir, int32 x, int32 y) {
	if (_stepCount >= O_WALKANIM_SIZE)
		return false;
	byte *p = _walkAnim + WALK_STEP_SIZE * _stepCount;
	WRITE_LE_UINT16(p, frame);
	WRITE_LE_UINT16(p + 2, (uint16)x);
	WRITE_LE_UINT16(p + 4, (uint16)y);
	p[6] = step;
	p[7] = dir;
	_stepCount++;
	return true;
}

// Fields of a written record.
#define STEP_AT(n) (_walkAnim + WALK_STEP_SIZE * (n))

// Leaves lastDir equal to toDir. Both must lie in 0 to 7, or the loop would never meet toDir. With
// turn frames the starting direction gets a record too: 1 to 7 lays 1, 0 and 7.
void Router::turnOnTheSpot(int32 &lastDir, int32 toDir) {
	const int32 turn = turnDirection(lastDir, toDir);
	const int32 turnFrame = turn < 0 ? _firstTurnLeftFrame : _firstTurnRightFrame;
	if (_hasStandingTurns)
		addStep((uint16)(turnFrame + lastDir), 0, (uint8)lastDir, _feetX, _feetY);
	while (lastDir != toDir) {
		lastDir = (lastDir + turn) & 7;
		addStep((uint16)(turnFrame + lastDir), 0, (uint8)lastDir, _feetX, _feetY);
	}
}

// Lays the first leg's slow-in frames, all at the starting place with step 0. True tells
// animateWholeStepWalk that it may have records to take back if that leg comes to nothing.
bool Router::insertSlowIn() {
	if (!_hasSlowIn || _stepPath[1].num <= 0 || _walkDir < 0 || _walkDir > 7)
		return false;
	for (int i = 0; i < _slowInCount[_walkDir]; i++)
		addStep((uint16)(_firstSlowInFrameOf[_walkDir] + i), 0, (uint8)_walkDir, _feetX, _feetY);
	return true;
}

// Swaps the last step's walk frames for slow-out frames and appends the surplus ones on the spot.
// It has to run before the closing standing or turning records, since the surplus goes in at
// _stepCount.
bool Router::insertSlowOut() {
	// Only a walk that laid a step slows out: standing and turning records
	// have no slow-out frames.
	if (!_numberOfSlowOutFrames || _lastCount < _framesPerStep || _lastCount - _framesPerStep < _walkStart)
		return false;
	const int first = _lastCount - _framesPerStep;
	debug(5, "SLOW OUT: slowOutFrameNo(%d) = _lastCount(%d) - _framesPerStep(%d)", first, _lastCount, _framesPerStep);
	for (int n = first; n < _lastCount; n++) {
		byte *p = STEP_AT(n);
		const uint16 frame = READ_LE_UINT16(p);
		// Slow-out frames come in groups, one group for each step of the walk frames. With 6
		// frames a step and 8 slow-out frames, walk frame 14 is frame 2 of group 2 and lands 14 +
		// 2 * 2 = 18 past _firstSlowOutFrame, which is 2 * 8 + 2.
		WRITE_LE_UINT16(p, (uint16)(frame + _firstSlowOutFrame + (frame / _framesPerStep) * (_numberOfSlowOutFrames - _framesPerStep)));
		// stepWalk allows an early stop where step 0 is followed by step 1, so zeros rule one out
		// inside the slow-out.
		p[6] = 0;
		debug(5, "walkAnim[%d].frame = %d", n, READ_LE_UINT16(p));
	}
	for (int extra = 0; extra < _numberOfSlowOutFrames - _framesPerStep && _stepCount > 0; extra++) {
		const WalkStep prev = walkStep(_walkAnim, _stepCount - 1);
		if (!addStep((uint16)(prev.frame + 1), 0, prev.dir, prev.x, prev.y))
			return false;
		debug(5, "EXTRA FRAMES: walkAnim[%d].frame = %d", _stepCount - 1, prev.frame + 1);
	}
	return true;
}

// One step of the walk cycle in _walkDir; false when the buffer is full.
bool Router::layOneStep() {
	// _leg picks the first or second half of the direction's cycle. It flips here for the next
	// step, so a caller that takes a step back must flip it again.
	const int32 firstFrame = _walkDir * _framesPerStep * 2 + _leg;
	_leg = _leg ? 0 : _framesPerStep;
	// The scale is fixed for the whole step from where the feet are at its start. 65536 is full
	// size, so a table move of 10 at 32768 adds 5 pixels. The 64-bit sums carry the fraction from
	// frame to frame.
	const int64 scale = (int64)_scaleSlope * _feetY + _scaleBase;
	for (int i = 0; i < _framesPerStep; i++) {
		const int32 frame = firstFrame + i;
		_feetX16 += _stepDX[frame] * scale;
		_feetY16 += _stepDY[frame] * scale;
		_feetX = (int16)(_feetX16 >> 16);
		_feetY = (int16)(_feetY16 >> 16);
		if (!addStep((uint16)frame, (uint8)i, (uint8)_walkDir, _feetX, _feetY))
			return false;
	}
	return true;
}

// Puts turning frames into the last step of the leg before, which ends at _lastCount, so it must
// run before _lastCount moves past the new leg. Only changes of one or two eighths have such
// frames: 7 to 0 gives -7, a right turn, while sharper changes keep the plain walk frames.
void Router::addWalkingTurns(int32 lastDir) {
	if (!_hasWalkingTurns || lastDir > 7 || _walkDir > 7 || lastDir < 0)
		return;
	const int32 d = _walkDir - lastDir;
	int32 add = 0;
	if (d == -1 || d == 7 || d == -2 || d == 6)
		add = _firstWalkingTurnLeftFrame;
	else if (d == 1 || d == -7 || d == 2 || d == -6)
		add = _firstWalkingTurnRightFrame;
	if (!add)
		return;
	for (int n = _lastCount - _framesPerStep; n < _lastCount; n++) {
		if (n < 0)
			continue;
		byte *p = STEP_AT(n);
		WRITE_LE_UINT16(p, (uint16)(READ_LE_UINT16(p) + add));
	}
}

// Closes the walk with three end records at its last place, dropping records that would leave no
// room for them. stepWalk looks one record ahead for WALK_END_FRAME, so the record before them is
// the last one shown.
void Router::writeEndRecords() {
	const int32 x = _stepCount ? walkStep(_walkAnim, _stepCount - 1).x : _feetX;
	const int32 y = _stepCount ? walkStep(_walkAnim, _stepCount - 1).y : _feetY;
	const int counted = _stepCount;
	// The buffer keeps room for the end records; a full one ends on them.
	if (_stepCount > O_WALKANIM_SIZE - 3)
		_stepCount = O_WALKANIM_SIZE - 3;
	for (int i = 0; i < 3; i++)
		addStep(WALK_END_FRAME, 99, 0, x, y);
	_stepCount -= 1;
	debug(5, "THE WALKDATA:");
	for (int i = 0; i <= _stepCount && i < O_WALKANIM_SIZE; i++)
		debug(5, "walkAnim[%d].frame=%d", i, walkStep(_walkAnim, i).frame);
	debug(5, "routeFinder RouteSize is %d", counted);
}

bool Router::animateSlidingWalk() {
	int32 lastDir = _stepPath[0].dir & 7;
	_walkDir = _stepPath[1].dir == ANY_DIRECTION ? lastDir : _stepPath[1].dir;
	_feetX = _stepPath[0].x;
	_feetY = _stepPath[0].y;
	_stepCount = 0;
	debug(5, "SLIDY: STARTING THE WALK");
	addStep((uint16)(_firstStandingFrame + lastDir), 0, (uint8)lastDir, _feetX, _feetY);
	if (_walkDir <= 7 && lastDir != _walkDir) {
		debug(5, "SLIDY: TURNING TO START THE WALK");
		turnOnTheSpot(lastDir, _walkDir);
		// Drops the record that already faces the walk; the slow-in or the first step takes its
		// slot.
		_stepCount--;
	}
	int32 lastRealDir = _walkDir <= 7 ? _walkDir : lastDir;
	insertSlowIn();
	_leg = (_walkDir <= 7 && _firstLegOf[_walkDir]) ? _framesPerStep : 0;
	_lastCount = _stepCount;
	// insertSlowOut uses this to tell walk steps from the standing, turning and slow-in records
	// before them.
	_walkStart = _stepCount;
	lastDir = _walkDir = NO_DIRECTION;
	_feetX16 = (int64)_feetX * 65536;
	_feetY16 = (int64)_feetY * 65536;
	debug(5, "SLIDY: THE WALK");

	int p = 1;
	while (p < O_ROUTE_SIZE && _stepPath[p].dir < 8) {
		if (_stepCount >= O_WALKANIM_SIZE) {
			warning("Assertion failed _stepCount < O_WALKANIM_SIZE (%s, %d)", kFile, __LINE__);
			return false;
		}
		while (p < O_ROUTE_SIZE - 1 && _stepPath[p].num == 0 && _stepPath[p].dir < 8) {
			p++;
			if (_walkDir != NO_DIRECTION)
				lastRealDir = _walkDir;
			lastDir = _walkDir;
			_lastCount = _stepCount;
		}
		_walkDir = _stepPath[p].dir;
		if (_walkDir >= 8)
			break;
		if (!layOneStep())
			return false;
		const PathData &target = _stepPath[p];
		// The product turns negative once the feet are past the end on that axis, whichever way
		// the leg runs: end 100, feet 104 and step length 12 give -48. Landing exactly on the end
		// gives 0 and lays another step.
		const int32 errorX = (target.x - _feetX) * _stepLengthX[_walkDir];
		const int32 errorY = (target.y - _feetY) * _stepLengthY[_walkDir];
		if (errorX >= 0 && errorY >= 0)
			continue;

		_stepPath[p].num = 0;
		int frames = _stepCount - _lastCount;
		// Takes the last step back if the record seven back was more than three times nearer to
		// the end, provided the leg keeps a step. 3 pixels against 10 drops it (9 < 10), 4 against
		// 10 keeps it.
		if (frames > _framesPerStep && _stepCount >= 7) {
			const WalkStep earlier = walkStep(_walkAnim, _stepCount - 7), last = walkStep(_walkAnim, _stepCount - 1);
			const bool onX = _stepLengthX[_walkDir] != 0;
			const int32 earlierError = onX ? target.x - earlier.x : target.y - earlier.y;
			const int32 lastError = onX ? target.x - last.x : target.y - last.y;
			if (3 * ABS(earlierError) < ABS(lastError)) {
				_stepCount -= _framesPerStep;
				_leg = _leg ? 0 : _framesPerStep;
			}
		}
		frames = _stepCount - _lastCount;
		if (frames > 0) {
			const WalkStep last = walkStep(_walkAnim, _stepCount - 1);
			const int32 slideX = target.x - last.x, slideY = target.y - last.y;
			// Spreads the remaining error evenly over the leg's records. An error of 6 over 12
			// records adds 3 at the sixth and all 6 at the last, which therefore lies on the point
			// itself.
			for (int k = 1; k <= frames; k++) {
				byte *rec = STEP_AT(_lastCount + k - 1);
				if (slideX)
					WRITE_LE_UINT16(rec + 2, (uint16)((int16)READ_LE_UINT16(rec + 2) + slideX * k / frames));
				if (slideY)
					WRITE_LE_UINT16(rec + 4, (uint16)((int16)READ_LE_UINT16(rec + 4) + slideY * k / frames));
			}
		}
		if (frames < _framesPerStep)
			_walkDir = NO_DIRECTION;
		else
			lastRealDir = _walkDir;
		addWalkingTurns(lastDir);
		lastDir = _walkDir;
		_lastCount = _stepCount;
		if (_stepCount > 0) {
			const WalkStep last = walkStep(_walkAnim, _stepCount - 1);
			_feetX = last.x;
			_feetY = last.y;
		}
		_feetX16 = (int64)_feetX * 65536;
		_feetY16 = (int64)_feetY * 65536;
	}

	insertSlowOut();
	if (_toDir == ANY_DIRECTION) {
		_toDir = lastRealDir;
		addStep((uint16)(_firstStandingFrame + lastRealDir), 0, (uint8)lastRealDir, _feetX, _feetY);
	}
	if (_toDir == END_OF_PATH) {
		if (_stepCount == 0)
			addStep((uint16)(_firstStandingFrame + lastRealDir), 0, (uint8)lastRealDir, _feetX, _feetY);
	} else if (_toDir == lastRealDir) {
		addStep((uint16)(_firstStandingFrame + lastRealDir), 0, (uint8)lastRealDir, _feetX, _feetY);
	} else if (_toDir >= 0 && _toDir <= 7) {
		turnOnTheSpot(lastRealDir, _toDir);
		// The turn's last record becomes a plain standing frame, so the character does not come to
		// rest on a turn frame.
		if (_stepCount > 0)
			WRITE_LE_UINT16(STEP_AT(_stepCount - 1), (uint16)(_firstStandingFrame + _toDir));
	}
	writeEndRecords();
	return true;
}

// A step that passes the end of its leg is taken back, so the leg ends short. Returns the number
// of route points, the start included, or 0 when the buffer is full, a line between the moved
// points is not clear or the feet end on a bar.
int Router::animateWholeStepWalk() {
	int32 lastDir = _stepPath[0].dir & 7;
	_walkDir = _stepPath[1].dir;
	_feetX = _stepPath[0].x;
	_feetY = _stepPath[0].y;
	_stepCount = 0;
	debug(5, "SOLID: STARTING THE WALK");
	addStep((uint16)(_firstStandingFrame + lastDir), 0, (uint8)lastDir, _feetX, _feetY);
	if (_walkDir <= 7 && lastDir != _walkDir) {
		debug(5, "SOLID: TURNING TO START THE WALK");
		turnOnTheSpot(lastDir, _walkDir);
		_stepCount--;
	}
	bool slowStart = insertSlowIn();
	_leg = (_walkDir >= 0 && _walkDir <= 7 && _firstLegOf[_walkDir]) ? _framesPerStep : 0;
	_lastCount = _stepCount;
	_walkStart = _stepCount;
	lastDir = _walkDir = NO_DIRECTION;
	_feetX16 = (int64)_feetX * 65536;
	_feetY16 = (int64)_feetY * 65536;
	debug(5, "SOLID: THE WALK");

	int p = 1;
	for (; p < O_ROUTE_SIZE && _stepPath[p].dir < 8; p++) {
		while (_stepPath[p].num > 0) {
			_walkDir = _stepPath[p].dir;
			if (!layOneStep())
				return 0;
			const int32 errorX = (_stepPath[p].x - _feetX) * _stepLengthX[_walkDir];
			const int32 errorY = (_stepPath[p].y - _feetY) * _stepLengthY[_walkDir];
			if (errorX >= 0 && errorY >= 0)
				continue;
			_stepPath[p].num = 0;
			_stepCount -= _framesPerStep;
			_leg = _leg ? 0 : _framesPerStep;
			if (_stepCount > 0) {
				const WalkStep last = walkStep(_walkAnim, _stepCount - 1);
				_feetX = last.x;
				_feetY = last.y;
			} else {
				_feetX = _stepPath[0].x;
				_feetY = _stepPath[0].y;
			}
			_feetX16 = (int64)_feetX * 65536;
			_feetY16 = (int64)_feetY * 65536;
			// The route point moves to where the feet stopped, so that the checks at the end test
			// the line really walked.
			_stepPath[p].x = _feetX;
			_stepPath[p].y = _feetY;
			if (_stepCount - _lastCount < _framesPerStep) {
				// The first leg kept no step, so its slow-in would lead into nothing and its
				// records go too.
				if (slowStart && _walkDir <= 7) {
					_stepCount -= _slowInCount[_walkDir];
					_lastCount -= _slowInCount[_walkDir];
					if (_stepCount < 0)
						_stepCount = 0;
					if (_lastCount < 0)
						_lastCount = 0;
					slowStart = false;
				}
				_walkDir = NO_DIRECTION;
			}
			addWalkingTurns(lastDir);
			_lastCount = _stepCount;
		}
		lastDir = _walkDir;
		slowStart = false;
	}
	insertSlowOut();
	const int32 endDir = _stepPath[p - 1].dir & 7;
	addStep((uint16)(_firstStandingFrame + endDir), 0, (uint8)endDir, _feetX, _feetY);
	writeEndRecords();

	for (int i = 0; i + 1 < p; i++)
		if (!segmentClear(_stepPath[i].x, _stepPath[i].y, _stepPath[i + 1].x, _stepPath[i + 1].y))
			return 0;
	_toDir = endDir;
	if (targetOnBar(_feetX, _feetY)) {
		debug(5, "Solid walk target was on a line %d %d", _feetX, _feetY);
		return 0;
	}
	return p;
}

// Makes the walk being played end with the step about to start. On the first record, or without
// route memory or usable walk data, the walk stays as it is.
void Router::stopWalkEarly(const byte *mega, const byte *walkData) {
	debug(5, "EARLY SLOW-OUT");
	_walkAnim = routeMemory();
	if (!_walkAnim || !readWalkData(walkData))
		return;
	debug(5, "********************************");
	debug(5, "_framesPerStep = %d", _framesPerStep);
	debug(5, "_numberOfSlowOutFrames = %d", _numberOfSlowOutFrames);
	debug(5, "_firstWalkingTurnLeftFrame = %d", _firstWalkingTurnLeftFrame);
	debug(5, "_firstWalkingTurnRightFrame = %d", _firstWalkingTurnRightFrame);
	debug(5, "_firstSlowOutFrame = %d", _firstSlowOutFrame);
	debug(5, "********************************");
	int n = readField(mega, ObjectMega::WALK_STEP);
	if (n < 1 || n >= O_WALKANIM_SIZE - 1)
		return;
	_stepCount = n;
	if (_numberOfSlowOutFrames) {
		int last = n;
		for (; last < O_WALKANIM_SIZE - 1; last++) {
			byte *p = STEP_AT(last);
			debug(5, "STEP NUMBER: walkAnim[%d].step = %d", last, p[6]);
			int32 frame = READ_LE_UINT16(p);
			debug(5, "ORIGINAL FRAME: walkAnim[%d].frame = %d", last, frame);
			// Slow-out groups are numbered by walk frames, so a walking turn frame is mapped back
			// first. The right set lies above the left and is tried first; with no walking turns
			// its start is 0 and nothing changes.
			if (frame >= _firstWalkingTurnRightFrame) {
				frame -= _firstWalkingTurnRightFrame;
				debug(5, "MAPPED TO WALK: walkAnim[%d].frame = %d  (walking turn-right frame --> walk frame)", last, frame);
			} else if (_firstWalkingTurnLeftFrame && frame >= _firstWalkingTurnLeftFrame) {
				frame -= _firstWalkingTurnLeftFrame;
				debug(5, "MAPPED TO WALK: walkAnim[%d].frame = %d  (walking turn-left frame --> walk frame)", last, frame);
			}
			frame = _firstSlowOutFrame + (frame / _framesPerStep) * _numberOfSlowOutFrames + frame % _framesPerStep;
			WRITE_LE_UINT16(p, (uint16)frame);
			p[6] = 0;
			debug(5, "SLOW-OUT FRAME: walkAnim[%d].frame = %d", last, frame);
			if (STEP_AT(last + 1)[6] == 0)
				break;
		}
		_stepCount = last + 1;
		for (int extra = 0; extra < _numberOfSlowOutFrames - _framesPerStep; extra++) {
			const WalkStep prev = walkStep(_walkAnim, _stepCount - 1);
			if (_stepCount >= O_WALKANIM_SIZE - 1 || !addStep((uint16)(prev.frame + 1), 0, prev.dir, prev.x, prev.y))
				break;
			debug(5, "EXTRA FRAME: walkAnim[%d].frame = %d", _stepCount - 1, prev.frame + 1);
		}
	} else {
		const WalkStep prev = walkStep(_walkAnim, n - 1);
		addStep((uint16)(_firstStandingFrame + (prev.dir & 7)), 0, prev.dir, prev.x, prev.y);
	}
	// One slot has to stay free for the end record.
	if (_stepCount >= O_WALKANIM_SIZE)
		_stepCount = O_WALKANIM_SIZE - 1;
	addStep(WALK_END_FRAME, 99, 0, _feetX, _feetY);
}

} // End of namespace Sword2
