#ifndef KLERM_HE_LOGIC_HE_H
#define KLERM_HE_LOGIC_HE_H

// The per-game logic modules of the later HE games: numeric work (screen
// mapping, trigonometry, ball and shape physics) that their scripts hand
// over through kernel function 2001. Most operations answer in the global
// script variables 108 to 113; some return their value.
//
// The arithmetic is that of the games' own modules, step by step in single
// or double precision as each operation has it: a float-to-int conversion
// truncates toward zero, NaN gives 0 and values beyond 32 bits saturate;
// integer division by zero gives 0 and 32-bit products wrap.

#include "common/types.h"

namespace Klerm {

class KlermEngine_v90he;

class LogicHE {
public:
	explicit LogicHE(KlermEngine_v90he *vm);
	virtual ~LogicHE();

	virtual int versionID();
	// Runs operation op on the numArgs values of args. An operation given
	// fewer arguments than it reads finds 0 in the missing ones.
	virtual int32 dispatch(int op, int numArgs, int32 *args);

	// The module of the game, null below HE 98.
	static LogicHE *create(KlermEngine_v90he *vm);

	// The most arguments an operation reads.
	enum { kMaxArgs = 16 };

protected:
	KlermEngine_v90he *_vm;

	// The caller's arguments, zero past numArgs.
	struct Args {
		int32 a[kMaxArgs];
		Args(int numArgs, const int32 *args);
		int32 operator[](int i) const { return a[i]; }
	};

	void writeVar(int var, int32 value);
	// An element of the array that script variable 116 holds, read or
	// written with the array selector the game's arrays are picked by.
	int32 getArrayValue(int selector, int idx2, int idx1);
	void putArrayValue(int selector, int idx2, int idx1, int32 value);
	// The football and soccer games' mapping through two points: variables
	// 108 to 111.
	void twoPointMapping(const Args &a);
};

class LogicHErace : public LogicHE {
public:
	explicit LogicHErace(KlermEngine_v90he *vm);

	int versionID() override;
	int32 dispatch(int op, int numArgs, int32 *args) override;

private:
	float _viewX, _viewY, _viewZ;
	float _angleY;
	// Rows r0..r2 of the turn about the vertical axis.
	double _rotationY[3][3];
	float _horizontalFactor, _verticalFactor, _verticalBase;
	float _unitScale;

	void rebuildRotation();
	int32 setView(const Args &a);
	int32 setAngles(const Args &a);
	int32 setPosition(const Args &a);
	int32 mapToScreen(const Args &a);
	int32 reflect(const Args &a);
};

class LogicHEfunshop : public LogicHE {
public:
	explicit LogicHEfunshop(KlermEngine_v90he *vm);

	int versionID() override;
	int32 dispatch(int op, int numArgs, int32 *args) override;

private:
	// The four corners of the shape, x and y, in the array.
	enum { kCorners = 4, kFirstCornerElement = 519 };
	void rotateShape(const Args &a);
	void scaleShape(const Args &a);
};

class LogicHEfootball : public LogicHE {
public:
	explicit LogicHEfootball(KlermEngine_v90he *vm);

	int versionID() override;
	int32 dispatch(int op, int numArgs, int32 *args) override;

private:
	void forwardTransform(const Args &a);
	void inverseTransform(const Args &a);
	void pairedFormula(const Args &a);
	void clampVector(const Args &a);
	void lineCrossings(const Args &a);
};

class LogicHEsoccer : public LogicHE {
public:
	explicit LogicHEsoccer(KlermEngine_v90he *vm);

	int versionID() override;
	int32 dispatch(int op, int numArgs, int32 *args) override;
};

// The crossing point of the segments (x1, y1)-(x2, y2) and (x3, y3)-(x4,
// y4) in 32-bit integers, rounded to the nearest: 1 with the point in (x,
// y), 0 when they do not cross, 2 when they are collinear (x and y left
// alone).
int intersectSegments(int32 x1, int32 y1, int32 x2, int32 y2, int32 x3, int32 y3, int32 x4, int32 y4, int32 &x,
                      int32 &y);

// The modules' conversions of a double to a 32-bit integer: truncated,
// NaN 0, saturated beyond the range; rounded adds 0.5 first.
int32 logicTrunc(double v);
int32 logicRound(double v);

} // End of namespace Klerm

#endif
