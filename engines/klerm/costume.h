#ifndef KLERM_COSTUME_H
#define KLERM_COSTUME_H

#include "common/rect.h"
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

// A scaled cel's place: each column and row that the scale ramp keeps,
// from the ramp's base index moved by the cel's offsets, moves its edges.
struct ScaledCel {
	int x, y, left, right, top, bottom;
	// Columns cut at the screen's side, and the ramp's first indexes.
	int skipCount, rampX, rampY;
};
// A scale table and where a cel's indexes start in it: a row or column is
// kept while the entry at its index is below the scale. The classic table
// of 256 entries wraps its indexes; a longer table keeps nothing past its
// ends.
struct ScaleRamp {
	const byte *table;
	int size;
	int base;
	bool keeps(int index, byte scale) const {
		if (scale == 255)
			return true;
		if (size == 256)
			return table[index & 0xFF] < scale;
		return index >= 0 && index < size && table[index] < scale;
	}
};
// The classic table of 256 entries, from index 128.
const ScaleRamp &classicScaleRamp();
ScaledCel scaleCel(int x, int y, int xo, int yo, int width, int height, byte scaleX, byte scaleY, bool leftToRight,
                   int screenWidth, const ScaleRamp &ramp);

// What every costume format's loader does: load a costume, start an
// animation on an actor's limbs, step them.
class BaseCostumeLoader {
public:
	explicit BaseCostumeLoader(KlermEngine *vm) : _vm(vm) {}
	virtual ~BaseCostumeLoader() {}

	virtual void loadCostume(int id) = 0;
	// Whether a limb's step changed.
	virtual byte increaseAnims(Actor *a) = 0;
	virtual void decodeAnimation(Actor *a, int frame, uint16 usemask) = 0;

	KlermEngine *_vm;
};

// What every costume format's renderer does: an actor's limbs drawn into
// the main screen at the position, scale and z-plane the actor sets.
class BaseCostumeRenderer {
public:
	explicit BaseCostumeRenderer(KlermEngine *vm);
	virtual ~BaseCostumeRenderer() {}

	virtual void setPalette(const byte *palette) = 0;
	virtual void setFacing(const Actor *a) = 0;
	// The costume, and for the HE games the image whose colour table
	// blends shadows (0: none).
	virtual void setCostume(int costume, int colorMap = 0) = 0;
	// Sets up the output and draws the 16 limbs; bit 0 of the result: a
	// limb was cut at the side.
	byte drawCostume(const VirtScreen &vs, int numStrips, Actor *a, bool toBackground);
	virtual byte drawLimb(Actor *a, int limb) = 0;

	KlermEngine *_vm;
	byte _drawActorNum;
	byte _shadowKind;
	const byte *_shadowMap;
	int32 _drawX, _drawY;
	byte _zPlane;
	byte _drawScaleX, _drawScaleY;
	int32 _extentTop, _extentBottom;
	// The actor's clip rectangle (HE from version 71 draws within it), its
	// HE palette and whether it hides every limb.
	Common::Rect _clipRect;
	byte _hePaletteSel;
	bool _hideAllLimbs;

	// The output window: the main screen's pixels from its xstart.
	byte *_pixels;
	int _pitch, _width, _height;
	int32 _numStrips;

	int32 _limbOffsetX, _limbOffsetY;
	bool _leftToRight;
	int32 _celWidth, _celHeight;

protected:
	// The mask planes hold the whole room: the output window's pixels find
	// their bits from the strip the screen has scrolled to. Null for no
	// plane or no mask buffer.
	const byte *roomMask(int plane) const;
	// Whether the z-plane mask row hides the pixel, and the mask's end.
	bool maskedAt(const byte *mask, const byte *maskEnd, int x, int y) const;
	const byte *maskEnd(const byte *mask) const;
};

// Reads a classic costume's animations and steps an actor's limbs through
// them. Every offset from the data is checked against the costume's size.
class ClassicCostumeLoader : public BaseCostumeLoader {
public:
	explicit ClassicCostumeLoader(KlermEngine *vm);

	void loadCostume(int id) override;
	byte increaseAnims(Actor *a) override;
	void decodeAnimation(Actor *a, int frame, uint16 usemask) override;
	byte stepLimb(Actor *a, int limb);
	// A marker or a sound step performs itself; false for a cel.
	bool performStepCommand(Actor *a, byte code);

	// Two-bit costumes have eight limbs.
	enum { kTwoBitLimbs = 8 };

	// A 16-bit value at an offset from the base; 0 past the costume.
	uint16 word(uint32 offset) const;
	byte byteAt(uint32 offset) const;
	bool inCostume(uint32 offset, uint32 length) const;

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
class ClassicCostumeRenderer : public BaseCostumeRenderer {
public:
	explicit ClassicCostumeRenderer(KlermEngine *vm);

	void setPalette(const byte *palette) override;
	void setFacing(const Actor *a) override;
	void setCostume(int costume, int colorMap = 0) override;
	byte drawLimb(Actor *a, int limb) override;

	ClassicCostumeLoader _loader;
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
	// Takes the next pixel of the runs (its colour in repColor); false when
	// the data ends or the cel's count of pixels has been read.
	bool nextPixel(Runs &r, uint32 &read, uint32 budget);
	void skipColumns(Runs &r, int columns);
	void drawColumnsRle(Runs &r, int x, int y, int skipWidth, int xStep, const byte *mask);
	// Version 5 on the Amiga: the runs cover the cel row by row.
	void drawRowsRle(Runs &r, int x, int y, int xStep, const byte *mask);
	// Format 0x57: columns of 8 pixels, each byte a row of four two-bit
	// pixels drawn twice as wide.
	void drawTwoBitCel(int x, int y, int skipWidth, int xStep, const byte *mask);
};

// The NES costumes: each frame a list of 8 x 8 hardware sprites whose
// patterns lie in the sprite tile table of the costume set.
class NESCostumeLoader : public BaseCostumeLoader {
public:
	explicit NESCostumeLoader(KlermEngine *vm);
	void loadCostume(int id) override;
	byte increaseAnims(Actor *a) override;
	void decodeAnimation(Actor *a, int frame, uint16 usemask) override;
	// A byte of the costume's animation table; 0 past the costume.
	byte animByte(uint32 offset) const;

	enum { kAnimCount = 23 };
	int _costumeId;
	const byte *_dataBase;
	uint32 _size;
};

class NESCostumeRenderer : public BaseCostumeRenderer {
public:
	explicit NESCostumeRenderer(KlermEngine *vm);
	void setPalette(const byte *) override {}
	void setFacing(const Actor *) override {}
	void setCostume(int costume, int colorMap = 0) override;
	byte drawLimb(Actor *a, int limb) override;

	NESCostumeLoader _loader;
};

// The costumes of the Commodore 64 games of version 0: eight limbs, one cel
// each chosen by the actor's direction and whether it walks, of two-bit
// pixels drawn twice as wide.
class C64CostumeLoader : public BaseCostumeLoader {
public:
	explicit C64CostumeLoader(KlermEngine *vm);
	void loadCostume(int id) override;
	// The limbs hold their cels: nothing steps.
	byte increaseAnims(Actor *) override { return 0; }
	void decodeAnimation(Actor *, int, uint16) override {}
	// A byte of the costume; 0 past it.
	byte at(uint32 offset) const { return offset < _size ? _resource[offset] : 0; }
	// The cel of a limb for a step code, as an offset in the costume.
	uint32 celOf(int limb, int code) const;

	int _costumeId;
	const byte *_resource;
	uint32 _size;
	// Offsets in the costume of the limb table and the step table, from the
	// data base 9 bytes in.
	uint32 _limbTable, _stepTable;
	int32 _firstCelDepth;
};

class C64CostumeRenderer : public BaseCostumeRenderer {
public:
	explicit C64CostumeRenderer(KlermEngine *vm);
	void setPalette(const byte *) override {}
	void setFacing(const Actor *) override {}
	void setCostume(int costume, int colorMap = 0) override;
	byte drawLimb(Actor *a, int limb) override;

	C64CostumeLoader _loader;
};

} // End of namespace Klerm

#endif
