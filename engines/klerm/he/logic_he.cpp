/*
 * Answers the numbered operations that scripts send to a game's logic module. LogicHE::create
 * picks the module by game, and its dispatch copies the arguments into a zero-padded Args and
 * hands them to one method per operation. Most results go through logicTrunc into script variables
 * from 108 on, while a few operations return theirs directly. The race module keeps its view
 * between calls: operation 1100 sets the scale that the other view operations divide by, so it has
 * to come first. The funshop module instead changes a shape in a script array in place.
 */
#include "engines/klerm/he/logic_he.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

const double kDegreesToRadians = 0.017453292519943295;
const double kRadiansToDegrees = 57.29577951308232;
const double kFullTurn = 6.283185307179586;

// The result variables: the first of up to six.
const int kResultVar = 108;
// The script variable that holds the shape array's number.
const int kArrayVar = 116;
// The soccer games' factor for operation 1002.
const int kSoccerFactorVar = 2;

// The modules' 32-bit integer steps wrap, as the games' own did on the
// machines they ran on, instead of overflowing.
int32 wrapAdd(int32 a, int32 b) {
	// Signed overflow is undefined in C++, so the sum is made in uint32: 2147483647 + 1 gives
	// -2147483648.
	return (int32)((uint32)a + (uint32)b);
}

int32 wrapSub(int32 a, int32 b) {
	return (int32)((uint32)a - (uint32)b);
}

int32 wrapMul(int32 a, int32 b) {
	return (int32)((uint32)a * (uint32)b);
}

int32 wrapNeg(int32 a) {
	return (int32)(0u - (uint32)a);
}

// Truncating division; by zero 0, and the one quotient that overflows
// (the lowest value by -1) wraps to itself.
int32 divide(int32 a, int32 b) {
	if (b == 0)
		return 0;
	if (b == -1)
		return wrapNeg(a);
	return a / b;
}

// The exclusive or has its top bit set just when the signs differ. Zero counts as positive, so
// intersectSegments tests for zero beforehand.
bool sameSign(int32 a, int32 b) {
	return (a ^ b) >= 0;
}

// The operations the football module knows to do nothing for.
struct OpRange {
	// Both ends belong to the range.
	int first, last;
};
const OpRange kFootballQuietOps[] = {{1492, 1514}, {1555, 1555}, {2200, 2228}, {3000, 3004}};

// The operations that read the array through getArrayValue.
const int kArrayReadOp = 8221968;

} // End of anonymous namespace

// Cuts toward zero, so -2.7 gives -2. Converting NaN or a value beyond int32 is undefined in C++,
// so NaN becomes 0 and the rest is held at the limits. The formulas below rely on this when they
// divide by zero.
int32 logicTrunc(double v) {
	if (v != v)
		return 0;
	if (v >= 2147483647.0)
		return 2147483647;
	if (v <= -2147483648.0)
		return -2147483647 - 1;
	return (int32)v;
}

// The half is added before the cut toward zero: 2.5 gives 3 and -2.5 gives -2.
int32 logicRound(double v) {
	return logicTrunc(v + 0.5);
}

// Returns 1 with the crossing in x and y, 0 when the segments do not meet, and 2 when they lie on
// one line or one is a mere point; x and y are written only for 1. Each line is a * x + b * y + c
// = 0, and putting a point into it tells the side the point is on. For (0,0)-(4,4) and
// (0,4)-(4,0), r3 is -16 and r4 is 16, so the second segment's ends lie on different sides.
int intersectSegments(int32 x1, int32 y1, int32 x2, int32 y2, int32 x3, int32 y3, int32 x4, int32 y4, int32 &x,
                      int32 &y) {
	const int32 a1 = wrapSub(y2, y1), b1 = wrapSub(x1, x2);
	const int32 c1 = wrapSub(wrapMul(x2, y1), wrapMul(x1, y2));
	const int32 r3 = wrapAdd(wrapAdd(wrapMul(a1, x3), wrapMul(b1, y3)), c1);
	const int32 r4 = wrapAdd(wrapAdd(wrapMul(a1, x4), wrapMul(b1, y4)), c1);
	// A zero means that an end lies on the other line, so segments that just touch are not turned
	// away.
	if (r3 != 0 && r4 != 0 && sameSign(r3, r4))
		return 0;

	const int32 a2 = wrapSub(y4, y3), b2 = wrapSub(x3, x4);
	const int32 c2 = wrapSub(wrapMul(x4, y3), wrapMul(x3, y4));
	const int32 r1 = wrapAdd(wrapAdd(wrapMul(a2, x1), wrapMul(b2, y1)), c2);
	const int32 r2 = wrapAdd(wrapAdd(wrapMul(a2, x2), wrapMul(b2, y2)), c2);
	if (r1 != 0 && r2 != 0 && sameSign(r1, r2))
		return 0;

	const int32 denom = wrapSub(wrapMul(a1, b2), wrapMul(a2, b1));
	if (denom == 0)
		return 2;
	// Half the denominator's size rounds the quotients to the nearest.
	const int32 offset = (int32)((denom < 0 ? 0u - (uint32)denom : (uint32)denom) / 2);
	// The half is moved away from zero because divide truncates. In the example above n is -64 and
	// denom -32, so x is -80 / -32, cut to 2.
	int32 n = wrapSub(wrapMul(b1, c2), wrapMul(b2, c1));
	x = divide(n < 0 ? wrapSub(n, offset) : wrapAdd(n, offset), denom);
	n = wrapSub(wrapMul(a2, c1), wrapMul(a1, c2));
	y = divide(n < 0 ? wrapSub(n, offset) : wrapAdd(n, offset), denom);
	return 1;
}

// Arguments that were not passed read as 0 and those beyond kMaxArgs are dropped, so the
// operations use fixed indexes without looking at numArgs.
LogicHE::Args::Args(int numArgs, const int32 *args) {
	memset(a, 0, sizeof(a));
	if (numArgs > 0 && args)
		memcpy(a, args, sizeof(int32) * MIN<int>(numArgs, kMaxArgs));
}

LogicHE::LogicHE(KlermEngine_v90he *vm) : _vm(vm) {
}

LogicHE::~LogicHE() {
}

LogicHE *LogicHE::create(KlermEngine_v90he *vm) {
	// Null means that the game has no logic module. Otherwise the caller receives a new object.
	if (vm->_game.heversion < 98)
		return 0;
	switch (vm->_game.id) {
	case GID_PUTTRACE:
		return new LogicHErace(vm);
	case GID_FUNSHOP:
		return new LogicHEfunshop(vm);
	case GID_FOOTBALL:
		return new LogicHEfootball(vm);
	case GID_SOCCER:
		return new LogicHEsoccer(vm);
	default:
		return new LogicHE(vm);
	}
}

int LogicHE::versionID() {
	return 1;
}

int32 LogicHE::dispatch(int op, int numArgs, int32 *args) {
	// The line is cut at 255 characters, however many arguments there are.
	char text[256];
	int len = snprintf(text, sizeof(text), "LogicHE::dispatch(%d, %d, [", op, numArgs);
	// snprintf returns the length the full text would have had, so len can pass the end of the
	// buffer. Each further write is therefore guarded, which also keeps the size left from going
	// negative.
	for (int i = 0; i < numArgs && args && len < (int)sizeof(text) - 1; i++)
		len += snprintf(text + len, sizeof(text) - len, i ? ", %d" : "%d", args[i]);
	if (len < (int)sizeof(text) - 1)
		snprintf(text + len, sizeof(text) - len, "])");
	debug(0, "%s", text);
	return 1;
}

void LogicHE::writeVar(int var, int32 value) {
	_vm->writeVar(var, value);
}

// The selector is stored in a script variable before the access and stays there afterwards.
int32 LogicHE::getArrayValue(int selector, int idx2, int idx1) {
	_vm->VAR(_vm->VAR_U32_ARRAY_UNK) = selector;
	return _vm->readArray(kArrayVar, idx2, idx1);
}

void LogicHE::putArrayValue(int selector, int idx2, int idx1, int32 value) {
	_vm->VAR(_vm->VAR_U32_ARRAY_UNK) = selector;
	_vm->writeArray(kArrayVar, idx2, idx1, value);
}

// Finds two slopes over the common run a[5] - a[2] and a base, then evaluates them at a[6] and
// a[7]. For 0, 0, 0, 10, 20, 10, 3, 4 the slopes are 1 and 2 and the base is 0, so variable 108
// gets 3 + 8 = 11. The slopes are reported without their fractions, but the sum uses them in full.
void LogicHE::twoPointMapping(const Args &a) {
	const double run = (double)a[5] - a[2];
	const double s2 = ((double)a[3] - a[0]) / run;
	const double s1 = ((double)a[4] - a[1]) / run;
	const double base = ((double)a[2] - a[0] * s2) - a[1] * s1;
	writeVar(kResultVar, logicTrunc(base + (s2 * a[6] + s1 * a[7])));
	writeVar(kResultVar + 1, logicTrunc(base));
	writeVar(kResultVar + 2, logicTrunc(s1));
	writeVar(kResultVar + 3, logicTrunc(s2));
}

// The racing game: a view turned about the vertical axis, and the
// points of the track mapped through it to the screen.

LogicHErace::LogicHErace(KlermEngine_v90he *vm)
	: LogicHE(vm), _viewX(0), _viewY(0), _viewZ(0), _angleY(0), _horizontalFactor(0), _verticalFactor(0),
	  _verticalBase(0), _unitScale(0) {
	memset(_rotationY, 0, sizeof(_rotationY));
}

int LogicHErace::versionID() {
	return 1;
}

int32 LogicHErace::dispatch(int op, int numArgs, int32 *args) {
	const Args a(numArgs, args);
	switch (op) {
	case 1003: {
		// A factor of 100 keeps hundredths of a degree through the truncation; 0 stands for 1.
		const double k = a[2] ? (double)a[2] : 1.0;
		writeVar(kResultVar, logicTrunc(k * (atan2((double)a[0], (double)a[1]) * kRadiansToDegrees)));
		return 1;
	}
	case 1004: {
		// The same kind of factor: 2 with 100 gives 141. A negative a[0] makes NaN, which is
		// written as 0.
		const double k = a[1] ? (double)a[1] : 1.0;
		writeVar(kResultVar, logicTrunc(k * sqrt((double)(float)a[0])));
		return 1;
	}
	case 1100:
		return setView(a);
	case 1101:
		return setAngles(a);
	case 1102:
		return setPosition(a);
	case 1103: {
		// The quotient is a whole number of degrees: 4550 over 100 turns by 45, not 45.5. A zero
		// divisor gives angle 0.
		const double r = divide(a[0], a[1]) * kDegreesToRadians;
		writeVar(kResultVar, logicTrunc(sin(r) * a[2]));
		writeVar(kResultVar + 1, logicTrunc(cos(r) * a[2]));
		return 1;
	}
	case 1110: {
		// The stored factors were divided by the scale once, so two multiplications give back, up
		// to rounding, the first two results of setView.
		const float h = _unitScale * (_horizontalFactor * _unitScale);
		const float v = _unitScale * (_verticalFactor * _unitScale);
		writeVar(kResultVar, logicTrunc(h));
		writeVar(kResultVar + 1, logicTrunc(v));
		writeVar(kResultVar + 2, logicTrunc(_unitScale));
		return 1;
	}
	case 1120:
		return mapToScreen(a);
	case 1130: {
		// Turns the vector a[1], a[2] by a scaled angle. With a scale of 100, 9000 is 90 degrees
		// and takes (10, 0) to (0, -10).
		const float scaled = (float)a[0] / _unitScale;
		const double t = (double)scaled * kDegreesToRadians;
		writeVar(kResultVar, logicTrunc(cos(t) * a[1] + sin(t) * a[2]));
		writeVar(kResultVar + 1, logicTrunc(cos(t) * a[2] - sin(t) * a[1]));
		return 1;
	}
	case 1140:
		return reflect(a);
	default:
		return 0;
	}
}

// Has to run after every change of _angleY, since mapToScreen reads just the matrix. The matrix is
// laid out for a row vector on its left.
void LogicHErace::rebuildRotation() {
	const double r = (double)_angleY * kDegreesToRadians;
	const double c = cos(r), s = sin(r);
	const double rows[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
	memcpy(_rotationY, rows, sizeof(_rotationY));
}

// Arguments are fixed-point numbers in units of 1 / a[10]. The two factors are degrees per screen
// step: with a scale of 100, a[6] = 6400 over a[8] = 640 gives 10 / 100 = 0.1 degree, and variable
// 108 gets 1000.
int32 LogicHErace::setView(const Args &a) {
	const float scale = (float)a[10];
	_viewX = (float)a[0] / scale;
	_viewY = (float)a[1] / scale;
	_viewZ = (float)a[2] / scale;
	const float ax = (float)a[3] / scale;
	_angleY = (float)a[4] / scale;
	rebuildRotation();

	_unitScale = scale;
	const float horizontal = (float)a[6] / (float)a[8];
	const float vertical = (float)a[7] / (float)a[9];
	_horizontalFactor = horizontal / scale;
	_verticalFactor = vertical / scale;
	writeVar(kResultVar, logicTrunc((float)(scale * horizontal)));
	writeVar(kResultVar + 1, logicTrunc((float)(vertical * scale)));

	const float span = (float)a[7] / scale;
	// The vertical span is centred on ax. Its low edge becomes the angle that mapToScreen puts at
	// screen coordinate 0.
	const float low = (float)((double)ax + (double)span * -0.5);
	const float high = (float)((double)ax + (double)span * 0.5);
	_verticalBase = low;
	writeVar(kResultVar + 2, logicTrunc((float)(low * scale)));
	writeVar(kResultVar + 3, logicTrunc((float)(high * scale)));

	// The height over the tangent is the distance at which a ray with that angle covers the
	// height: 10 at 45 degrees gives 10. An angle of 0 yields an infinity or NaN, which logicTrunc
	// handles.
	const float d1 = (float)((double)_viewY / tan((double)high * kDegreesToRadians));
	const float d2 = (float)((double)_viewY / tan((double)low * kDegreesToRadians));
	writeVar(kResultVar + 4, logicTrunc((float)(d1 * scale)));
	writeVar(kResultVar + 5, logicTrunc((float)(d2 * scale)));
	return 1;
}

int32 LogicHErace::setAngles(const Args &a) {
	const float angle = (float)a[1] / _unitScale;
	// A NaN differs from everything, itself included.
	if (angle != _angleY) {
		_angleY = angle;
		rebuildRotation();
	}
	return 1;
}

int32 LogicHErace::setPosition(const Args &a) {
	float *const view[3] = {&_viewX, &_viewY, &_viewZ};
	bool changed = false;
	for (int i = 0; i < 3; i++) {
		const float v = (float)a[i] / _unitScale;
		if (v != *view[i]) {
			*view[i] = v;
			changed = true;
		}
	}
	// The result is not a plain flag: a call that moves nothing returns the scale, such as 100.
	return changed ? 1 : logicTrunc(_unitScale);
}

// Moves the point relative to the view, turns it, and divides its angles by the degrees per screen
// step. Unturned, an offset of 10 aside and 10 ahead is 45 degrees, and a factor of 0.5 makes that
// 90. Since atan2 takes both parts, a depth of 0 needs no case of its own.
int32 LogicHErace::mapToScreen(const Args &a) {
	const double dx = (float)((float)a[0] / _unitScale - _viewX);
	const double dy = (float)((float)a[1] / _unitScale - _viewY);
	const double dz = (float)((float)a[2] / _unitScale - _viewZ);
	const double(&r)[3][3] = _rotationY;
	const double p = (dz * r[2][0] + dy * r[1][0]) + dx * r[0][0];
	const double q = (dz * r[2][1] + dy * r[1][1]) + dx * r[0][1];
	const double s = (dz * r[2][2] + dy * r[1][2]) + dx * r[0][2];
	writeVar(kResultVar, logicTrunc(atan2(p, s) * kRadiansToDegrees / (double)_horizontalFactor));
	writeVar(kResultVar + 1,
	         logicTrunc((atan2(q, s) * kRadiansToDegrees - (double)_verticalBase) / (double)_verticalFactor));
	return 1;
}

// Mirrors a vector at a normal and damps the result. For (10, -6) and the normal (0, 1), k is 12
// and the mirrored vector (10, 6), so 8 and 5 are written. The second part is damped only when
// a[3] is not negative. A normal of zero length makes NaN, and both results are 0.
int32 LogicHErace::reflect(const Args &a) {
	const double x = a[0], y = a[1], nx = a[2], ny = a[3];
	const double len = sqrt(nx * nx + ny * ny);
	const double dot = (nx / len) * x + (ny / len) * y;
	const double k = dot * -2.0;
	// The normal is used unscaled here: the games' tracks rely on it.
	const double rx = x + k * nx;
	const double ry = y + k * ny;
	writeVar(kResultVar, logicTrunc(rx * 20.0 / 23.0));
	writeVar(kResultVar + 1, a[3] >= 0 ? logicTrunc(ry * 5.0 / 6.0) : logicTrunc(ry));
	return 1;
}

// The shape games: a four-cornered shape in an array, turned and scaled.

LogicHEfunshop::LogicHEfunshop(KlermEngine_v90he *vm) : LogicHE(vm) {
}

int LogicHEfunshop::versionID() {
	return 1;
}

int32 LogicHEfunshop::dispatch(int op, int numArgs, int32 *args) {
	const Args a(numArgs, args);
	switch (op) {
	case 1004:
		rotateShape(a);
		break;
	case 1005:
		scaleShape(a);
		break;
	default:
		break;
	}
	return 0;
}

// Turns the shape by a[1] degrees about the crossing of its diagonals 0-2 and 1-3, so the corners
// have to be stored in order round the shape. A square of side 10 turned by 45 degrees ends up
// with x values 0, 7, 14 and 7.
void LogicHEfunshop::rotateShape(const Args &a) {
	const int selector = a[0];
	int32 corner[kCorners][2];
	for (int k = 0; k < kCorners; k++) {
		corner[k][0] = getArrayValue(selector, 0, kFirstCornerElement + 2 * k);
		corner[k][1] = getArrayValue(selector, 0, kFirstCornerElement + 2 * k + 1);
	}

	int32 cx, cy;
	if (intersectSegments(corner[0][0], corner[0][1], corner[2][0], corner[2][1], corner[1][0], corner[1][1],
	                      corner[3][0], corner[3][1], cx, cy) != 1)
		error("LogicHEfunshop::op_1004: Your shape has defied the laws of physics\n");

	const double angle = a[1] * kDegreesToRadians;
	double x[kCorners], y[kCorners];
	for (int k = 0; k < kCorners; k++) {
		const double px = (double)corner[k][0] - cx, py = (double)corner[k][1] - cy;
		double t = atan2(py, px);
		const double r = sqrt(py * py + px * px);
		if (!(t > 0))
			t += kFullTurn;
		x[k] = r * cos(t + angle);
		y[k] = r * sin(t + angle);
	}

	// Taking off the smallest x and y moves the turned shape to the origin, so no negative
	// coordinate is stored.
	double minX = x[0], minY = y[0];
	for (int k = 1; k < kCorners; k++) {
		minX = MIN(minX, x[k]);
		minY = MIN(minY, y[k]);
	}
	for (int k = 0; k < kCorners; k++) {
		putArrayValue(selector, 0, kFirstCornerElement + 2 * k, logicRound(x[k] - minX));
		putArrayValue(selector, 0, kFirstCornerElement + 2 * k + 1, logicRound(y[k] - minY));
	}
}

// The arguments are changes in percent: 50 makes 30 into 45, 0 keeps the size and -100 shrinks it
// to nothing. Scaling is about the point (0, 0), not the shape's centre.
void LogicHEfunshop::scaleShape(const Args &a) {
	const int selector = a[0];
	const double sx = a[1] / 100.0 + 1.0, sy = a[2] / 100.0 + 1.0;
	for (int k = 0; k < kCorners; k++) {
		const int xElement = kFirstCornerElement + 2 * k, yElement = xElement + 1;
		const int32 x = getArrayValue(selector, 0, xElement);
		putArrayValue(selector, 0, xElement, logicRound(x * sx));
		const int32 y = getArrayValue(selector, 0, yElement);
		putArrayValue(selector, 0, yElement, logicRound(y * sy));
	}
}

// The football games: the field's projection and the ball's flight.

LogicHEfootball::LogicHEfootball(KlermEngine_v90he *vm) : LogicHE(vm) {
}

int LogicHEfootball::versionID() {
	return 1;
}

int32 LogicHEfootball::dispatch(int op, int numArgs, int32 *args) {
	const Args a(numArgs, args);
	switch (op) {
	case 1004:
		twoPointMapping(a);
		return 1;
	case 1006:
		forwardTransform(a);
		return 1;
	case 1007:
		pairedFormula(a);
		return 1;
	case 1010:
		inverseTransform(a);
		return 1;
	case 1022:
		clampVector(a);
		return 1;
	case 1023:
		lineCrossings(a);
		return 1;
	case 1024:
		for (int i = 0; i < 4; i++)
			writeVar(kResultVar + i, 0);
		return 1;
	case kArrayReadOp:
		return getArrayValue(a[0], a[1], a[2]);
	default:
		break;
	}
	for (const OpRange &r : kFootballQuietOps) {
		if (op >= r.first && op <= r.last)
			return 0;
	}
	LogicHE::dispatch(op, numArgs, args);
	warning("LogicHEfootball: unknown operation %d; please report how to reproduce it", op);
	return 0;
}

// At 0, 0, 0 this gives the point (46, 614). a[1] adds to both coordinates and also shrinks the
// step of a[0], while a[2] changes only the second.
void LogicHEfootball::forwardTransform(const Args &a) {
	const double a0 = a[0], a1 = a[1], a2 = a[2];
	writeVar(kResultVar,
	         logicTrunc(((((a1 * 0.00029411764) * -0.053050399 + 1.0) * 0.12360656) * a0 + a1 * 0.011764706) + 46.0));
	writeVar(kResultVar + 1, logicTrunc(((a2 * -0.12360656 + 640.0) + a1 * -0.11588235) - 26.0));
}

// Undoes forwardTransform for points whose a[2] was 0. The second coordinate has to be solved
// first, because the step of the first depends on it. Truncation costs accuracy: 1000, 0 maps to
// (169, 614), which comes back as 995, 0.
void LogicHEfootball::inverseTransform(const Args &a) {
	const double v = ((640.0 - a[1]) - 26.0) / 0.11588235;
	const double w = ((v * 0.00029411764) * -0.053050399 + 1.0) * 0.12360656;
	writeVar(kResultVar, logicTrunc(((a[0] - 46.0) + v * -0.011764706) / w));
	writeVar(kResultVar + 1, logicTrunc(v));
}

void LogicHEfootball::pairedFormula(const Args &a) {
	const double t = a[1] * 0.32;
	// Beyond 304, reached when a[1] passes 950, the part from a[2] changes sign. With a[2] = 100,
	// a[1] = 500 gives 174 and a[1] = 1000 gives 305.
	const double u = t > 304.0 ? (double)wrapNeg(a[2]) * 0.142 : a[2] * 0.142;
	writeVar(kResultVar, logicTrunc(u + t));
	writeVar(kResultVar + 1, logicTrunc((1000.0 - a[2]) * 0.48));
}

// Writes the vector from the first point to the second, cut to the length a[6]. A difference of
// (30, 40, 0) with a limit of 10 becomes (6, 8, 0).
void LogicHEfootball::clampVector(const Args &a) {
	double d[3];
	for (int i = 0; i < 3; i++)
		d[i] = wrapSub(a[3 + i], a[i]);
	const double len = sqrt((d[2] * d[2] + d[0] * d[0]) + d[1] * d[1]);
	if (len >= a[6]) {
		for (int i = 0; i < 3; i++)
			d[i] = (d[i] * a[6]) / len;
	}
	for (int i = 0; i < 3; i++)
		writeVar(kResultVar + i, logicTrunc(d[i]));
}

void LogicHEfootball::lineCrossings(const Args &a) {
	const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6];
	const double m = (a3 - a1) / (a2 - a0);
	const double A = m * m + 1.0;
	const double P = a0 * m;
	// The games sum in this order; another order rounds otherwise.
	const double half = m * ((P + (a1 + a5)) * a4);
	double D = (half + half) + A * (a6 * a6);
	D += a4 * a4;
	D -= m * (m * (a0 * a0));
	D += (m * (a0 * a5)) * -2.0;
	D += (a1 * a5) * -2.0;
	D -= a1 * a1;
	D -= a5 * a5;
	// The negated test also catches NaN, which arises when a[0] equals a[2] and the slope has no
	// finite value. Four zeros then stand for no result.
	if (!(D >= 0)) {
		for (int i = 0; i < 4; i++)
			writeVar(kResultVar + i, 0);
		return;
	}
	const double q = sqrt(D);
	const double B = ((a4 + m * a5) + a1 * m) + m * P;
	const double low = (B - q) / A, high = (q + B) / A;
	double first = high, second = low;
	// The lower root goes first only when both lie beyond a0. With a0 at 5, roots 8 and 12 put 8
	// first, while 3 and 9 put 9 first.
	if (a0 - low < 0 && a0 - high < 0) {
		first = low;
		second = high;
	}
	writeVar(kResultVar, logicTrunc(first));
	writeVar(kResultVar + 1, logicTrunc((first * m - P) - a1));
	writeVar(kResultVar + 2, logicTrunc(second));
	writeVar(kResultVar + 3, logicTrunc((second * m - P) - a1));
}

// The soccer games.

LogicHEsoccer::LogicHEsoccer(KlermEngine_v90he *vm) : LogicHE(vm) {
}

int LogicHEsoccer::versionID() {
	return 1;
}

int32 LogicHEsoccer::dispatch(int op, int numArgs, int32 *args) {
	const Args a(numArgs, args);
	switch (op) {
	case 1001:
		// The angle is in radians and the product is the return value, with no result variable
		// written: 100 and 1 give 84.
		return logicTrunc(a[0] * sin((double)(float)a[1]));
	case 1002:
		return wrapMul(a[0], _vm->readVar(kSoccerFactorVar));
	case 1004:
		twoPointMapping(a);
		return 1;
	case kArrayReadOp:
		return getArrayValue(a[0], a[1], a[2]);
	default:
		// The base logs the call, but its result of 1 is dropped and the script gets 0.
		LogicHE::dispatch(op, numArgs, args);
		return 0;
	}
}

} // End of namespace Klerm
