#ifndef KLERM_GFX_H
#define KLERM_GFX_H

#include "common/types.h"

namespace Klerm {

class KlermEngine;

enum VirtScreenNumber {
	kMainVirtScreen = 0,
	kTextVirtScreen = 1,
	kVerbVirtScreen = 2,
	kUnkVirtScreen = 3
};

enum {
	kNumVirtScreens = 4,
	kNumDirtyStrips = 81,
	kStripWidth = 8,
	// Strips the usage-bit table covers: rooms up to 3280 pixels wide.
	kNumUsageStrips = 410,
	kMaxZPlanes = 8,
	kMaxZPlaneList = 9,
	// A text-surface pixel without text.
	kTextTransparentColor = 253,
	USAGE_BIT_RESTORED = 95,
	USAGE_BIT_DIRTY = 96,
	// The Hercules render modes draw on a screen of their own size.
	kHerculesWidth = 720,
	kHerculesHeight = 350
};

// Which buffer resource holds what.
enum BufferIndex {
	kFirstScreenBuffer = 1,
	kFirstBackBuffer = 5,
	kZBufferIndex = 9
};

struct VirtScreen {
	byte *pixels;
	uint16 w, h, pitch;
	byte bytesPerPixel;
	int32 number;
	uint16 topline;
	uint16 xstart;
	bool hasTwoBuffers;
	byte *backBuf;
	// Bytes in pixels (and in backBuf): the window's rows and the room's
	// scroll reserve.
	uint32 bufferSize;
	uint16 dirtyTop[kNumDirtyStrips];
	uint16 dirtyBottom[kNumDirtyStrips];

	byte *getPixels(int x, int y) const { return pixels + xstart + y * pitch + x; }
	byte *getBackPixels(int x, int y) const { return backBuf + xstart + y * pitch + x; }
	void setDirtyRange(int top, int bottom) {
		for (int i = 0; i < kNumDirtyStrips; i++) {
			dirtyTop[i] = (uint16)top;
			dirtyBottom[i] = (uint16)bottom;
		}
	}
	void clear() {
		pixels = backBuf = 0;
		w = h = pitch = 0;
		bytesPerPixel = 1;
		number = 0;
		topline = xstart = 0;
		hasTwoBuffers = false;
		bufferSize = 0;
		setDirtyRange(0, 0);
	}
};

struct CameraData {
	struct Point {
		int16 x, y;
	};
	Point _cur, _dest, _accel, _previous;
	int32 _scrollLeftStrip, _scrollRightStrip;
	byte _followedActor;
	byte _mode;
	bool _catchingUp;
};

enum CameraMode {
	kNormalCameraMode = 1,
	kFollowActorCameraMode = 2,
	kPanningCameraMode = 3
};

struct ColorCycle {
	uint16 delay;
	uint16 counter;
	uint16 flags;
	byte start;
	byte end;
};

enum {
	kNumColorCycles = 16
};

// Draws room and object images: strips 8 pixels wide, each compressed on
// its own, and their mask planes.
class Gdi {
public:
	explicit Gdi(KlermEngine *engine);
	virtual ~Gdi();

	virtual void init();
	virtual void roomChanged(int roomResource);

	// HE 71 and later: the whole room's background from the image's BMAP
	// block, into the background buffer and then onto the screen.
	void drawBMAPBg(const byte *ptr, uint32 size, VirtScreen *vs);
	// HE 70 and later: an object image of run-length rows at (x, y) of the
	// room, into the background buffer and then onto the screen.
	void drawBMAPObject(const byte *ptr, VirtScreen *vs, int x, int y, int w, int h);
	// numstrip strips from image strip stripnr to room strip x, row y. ptr is
	// the image block (IM00 or an object's IMxx); size its length.
	void drawBitmap(const byte *ptr, uint32 size, VirtScreen *vs, int x, int y, int width, int height, int stripnr,
	                int numstrip, byte flag);
	// One strip of 8 x numLines pixels; true for the transparent codecs.
	// hasLeftNeighbour: the pixel before each row of dst belongs to the same
	// row (the strip to the left), which the EGA codec may copy.
	bool decompressBitmap(byte *dst, int dstPitch, const byte *src, const byte *srcEnd, int numLines,
	                      bool hasLeftNeighbour);

	// The mask byte of a room strip in a plane; null past the buffer.
	byte *getMaskBuffer(int strip, int y, int plane);
	// The same, and in *rows how many rows from y on, each _numStrips
	// further, lie inside the buffer (0 with null): one look-up for a loop
	// over a strip's rows.
	byte *getMaskColumn(int strip, int y, int plane, int *rows);
	// The same in the mask planes' buffer already looked up (may be null).
	byte *maskColumnIn(byte *planes, int strip, int y, int plane, int *rows) const;
	void resetBackground(int top, int bottom, int strip);

	KlermEngine *_engine;
	byte _colorOffset;
	byte *_roomPalette;
	byte _transparentColor;
	byte _colorBits;
	byte _colorMask;
	int32 _columnRewind;
	bool _masksDisabled;
	bool _objectMode;
	int32 _numZBuffer;
	uint32 _maskPlaneOffsets[kMaxZPlanes];
	int32 _numStrips;
	// HE 72 and later: the image's "TMSK" block, which clears mask bits
	// the planes set; null when the image has none.
	const byte *_tmsk, *_tmskEnd;

protected:
	virtual bool drawStrip(byte *dst, VirtScreen *vs, int x, int y, int width, int height, int stripnr,
	                       const byte *table, const byte *tableEnd);
	virtual void decodeMask(int x, int y, int height, int stripnr, int numzbuf, const byte *const *zplanes,
	                        const byte *const *zplaneEnds, bool transparent, byte flag);
	virtual void prepareDrawBitmap(const byte *ptr, VirtScreen *vs, int x, int y, int width, int height, int stripnr,
	                               int numstrip);

	int collectMaskPlanes(const byte *ptr, uint32 size, const byte **zplanes, const byte **zplaneEnds);
	// The BMAP block of an HE image; null when it holds nothing to draw.
	const byte *findBMAP(const byte *ptr, const VirtScreen *vs, uint32 *bmapSize);
	void setColorBits(byte code);
};

// The picture formats of the oldest releases, served through the same
// strips: character cells (versions 0 and 1), one run-length stream for the
// whole picture (version 2) and NES tiles. The state each one keeps between
// a room's decoding and its strips is here.
class GdiV1 : public Gdi {
public:
	explicit GdiV1(KlermEngine *engine);

	enum { kCharsetSize = 2048, kObjectCellsSize = 2048, kRoomCellsSize = 4096, kMaskCharsetSize = 4096 };
	struct CellState {
		// Entries 0 to 2 from the room, entry 3 per cell.
		byte cellColors[4];
		// 8 bytes a character, four 2-bit pixels a byte, high bits first.
		byte cellCharset[kCharsetSize];
		// w x h characters, then w x h colours, then w x h mask characters.
		byte objectCells[kObjectCellsSize];
		// Column-major: cell (column s, row y) at s x h + y.
		byte roomCells[kRoomCellsSize];
		byte roomCellColors[kRoomCellsSize];
		byte roomMaskCells[kRoomCellsSize];
		byte maskCharset[kMaskCharsetSize];
	};
	CellState _v1;

	void roomChanged(int roomResource) override;
	// The run-length stream of these pictures: four common values, then
	// runs of them, runs of one byte and literals, until size bytes are
	// written; a stream that ends early leaves the rest as it was.
	static void decodeC64Stream(const byte *src, const byte *srcEnd, byte *dst, int size);

protected:
	void prepareDrawBitmap(const byte *ptr, VirtScreen *vs, int x, int y, int width, int height, int stripnr,
	                       int numstrip) override;
	bool drawStrip(byte *dst, VirtScreen *vs, int x, int y, int width, int height, int stripnr, const byte *table,
	               const byte *tableEnd) override;
	void decodeMask(int x, int y, int height, int stripnr, int numzbuf, const byte *const *zplanes,
	                const byte *const *zplaneEnds, bool transparent, byte flag) override;

private:
	// The object being drawn: its size in cells.
	int _objectColumns, _objectRows;
};

class GdiV2 : public Gdi {
public:
	explicit GdiV2(KlermEngine *engine);
	~GdiV2() override;

	enum { kMaxStripColumns = 160, kMaxMaskColumns = 120 };
	// Where the picture and mask streams stand at each 8-pixel column, so
	// that any strip can be drawn without decoding those to its left.
	struct StripTable {
		int32 offsets[kMaxStripColumns];
		int32 runs[kMaxStripColumns];
		int32 colors[kMaxStripColumns];
		int32 maskOffsets[kMaxMaskColumns];
		int32 maskRuns[kMaxMaskColumns];
	};
	// Made with the first room, kept for the others.
	StripTable *roomStripTable;

	void roomChanged(int roomResource) override;

protected:
	// The whole picture is drawn here; the strips have nothing left to do.
	void prepareDrawBitmap(const byte *ptr, VirtScreen *vs, int x, int y, int width, int height, int stripnr,
	                       int numstrip) override;
	bool drawStrip(byte *dst, VirtScreen *vs, int x, int y, int width, int height, int stripnr, const byte *table,
	               const byte *tableEnd) override;
	void decodeMask(int x, int y, int height, int stripnr, int numzbuf, const byte *const *zplanes,
	                const byte *const *zplaneEnds, bool transparent, byte flag) override;
};

class GdiNES : public Gdi {
public:
	explicit GdiNES(KlermEngine *engine);

	enum { kTileRows = 16, kTileColumns = 64, kAttributeBytes = 64, kMaskBytesPerRow = 8 };
	struct TileState {
		// Tile numbers; columns 0 and 1 and the two after the room stay
		// empty, the room starting at column 2.
		byte nametable[kTileRows][kTileColumns];
		byte objectNametable[kTileRows][kTileColumns];
		// One byte per 4 x 4 tiles, 2 bits per 2 x 2.
		byte attributes[kAttributeBytes];
		byte objectAttributes[kAttributeBytes];
		// One bit per tile column: bit x & 7 of byte x >> 3.
		byte maskBits[kTileRows][kMaskBytesPerRow];
		byte objectMaskBits[kTileRows][kMaskBytesPerRow];
		int32 objectColumn;
		bool hasMask;
	};
	TileState _nes;

	void roomChanged(int roomResource) override;

protected:
	void prepareDrawBitmap(const byte *ptr, VirtScreen *vs, int x, int y, int width, int height, int stripnr,
	                       int numstrip) override;
	bool drawStrip(byte *dst, VirtScreen *vs, int x, int y, int width, int height, int stripnr, const byte *table,
	               const byte *tableEnd) override;
	void decodeMask(int x, int y, int height, int stripnr, int numzbuf, const byte *const *zplanes,
	                const byte *const *zplaneEnds, bool transparent, byte flag) override;
};

// Mask strips: runs of one byte and runs of literal bytes, one byte a row;
// rows are stride bytes apart.
void decodeMaskStrip(byte *dst, int stride, const byte *src, const byte *srcEnd, int rows, bool orInto);
// Two mask streams read row by row together: each row becomes
// (row | plane) & ~tmsk.
void decodeMaskStripTMSK(byte *dst, int stride, const byte *src, const byte *srcEnd, const byte *tmsk,
                         const byte *tmskEnd, int rows);

// The colour of the 2-bit pixel value at bit shift of bits, among the four
// of colors (one a byte, value 0 lowest): the NES tiles and the cells of
// versions 0 and 1 draw their rows with it, no look-up per pixel.
inline byte twoBitPixelColor(uint32 bits, int shift, uint32 colors) {
	return (byte)(colors >> (((bits >> shift) & 3) * 8));
}

// The CGA picture: each of the 16 colours becomes a 2 x 2 pattern of the
// four CGA colours, keyed to the pixel's place on the screen (x, y of the
// rectangle's top-left). sameRowPattern: every row uses the first row of
// the pattern (version 2).
void ditherCGA(byte *dst, int pitch, int x, int y, int width, int height, bool sameRowPattern);
// The Hercules picture: a rectangle of the composed screen (src, at x, y
// of the screen) becomes two-colour pixels in herc (720 x 350), each pixel
// two wide and every 4 rows 7 high. x, y, width and height come back in
// Hercules pixels.
void ditherHercules(const byte *src, byte *herc, int srcPitch, int *x, int *y, int *width, int *height);

void blit(byte *dst, int dstPitch, const byte *src, int srcPitch, int w, int h);
void fill(byte *dst, int dstPitch, byte color, int w, int h);
void copyStripColumn(byte *dst, int pitch, const byte *src, int height);
void clearStripColumn(byte *dst, int pitch, int height);

} // End of namespace Klerm

#endif
