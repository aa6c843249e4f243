#ifndef KLERM_COSTUME_H
#define KLERM_COSTUME_H

#include "common/types.h"

namespace Klerm {

class Actor;
class KlermEngine;
struct VirtScreen;

// The costume formats of versions 1 to 6, by the format byte's low bits.
enum ClassicCostumeFormat {
	kCostumeFormatTwoBit = 0x57,
	kCostumeFormat16 = 0x58,
	kCostumeFormat32 = 0x59,
	kCostumeFormat16Shared = 0x60,
	kCostumeFormat32Shared = 0x61
};

// Reads a classic costume's animations and steps an actor's limbs through
// them. Every offset from the data is checked against the costume's size.
class ClassicCostumeLoader {
public:
	explicit ClassicCostumeLoader(KlermEngine *vm);

	void loadCostume(int id);
	byte increaseAnims(Actor *a);
	void decodeAnimation(Actor *a, int frame, uint16 usemask);
	byte stepLimb(Actor *a, int limb);

	// A 16-bit value at an offset from the base; 0 past the costume.
	uint16 word(uint32 offset) const;
	byte byteAt(uint32 offset) const;
	bool inCostume(uint32 offset, uint32 length) const;

	KlermEngine *_vm;
	int _costumeId;
	const byte *_base;
	uint32 _size;
	uint32 _stepTable;
	uint32 _animOffsets;
	uint32 _limbTableOffsets;
	uint32 _costumeColors;
	byte _colorCount;
	byte _animCount;
	byte _formatByte;
	bool _hasLeftFrames;
};

// Draws the current cels of an actor's limbs into the main screen, with
// scaling, mirroring, clipping and the z-plane masks.
class ClassicCostumeRenderer {
public:
	explicit ClassicCostumeRenderer(KlermEngine *vm);

	void setPalette(const byte *palette);
	void setFacing(const Actor *a);
	void setCostume(int costume);
	byte drawCostume(const VirtScreen &vs, int numStrips, Actor *a, bool toBackground);
	byte drawLimb(Actor *a, int limb);

	KlermEngine *_vm;
	ClassicCostumeLoader _loader;
	byte _drawActorNum;
	byte _shadowKind;
	const byte *_shadowMap;
	int32 _drawX, _drawY;
	byte _zPlane;
	byte _drawScaleX, _drawScaleY;
	int32 _extentTop, _extentBottom;

	// The output window: the main screen's pixels from its xstart.
	byte *_pixels;
	int _pitch, _width, _height;
	int32 _numStrips;

	int32 _limbOffsetX, _limbOffsetY;
	bool _leftToRight;
	int32 _celWidth, _celHeight;
	uint32 _celData;
	byte _rampIndexX, _rampIndexY;
	byte _limbColors[32];

private:
	byte drawCel(int xo, int yo);
	// The run decoder's state between columns.
	struct Runs {
		uint32 src;
		int repLen;
		byte repColor;
		byte shift, mask;
	};
	byte nextRun(Runs &r);
	void skipColumns(Runs &r, int columns);
	void drawColumnsRle(Runs &r, int x, int y, int skipWidth, int xStep, const byte *mask);
};

} // End of namespace Klerm

#endif
