#ifndef KYRA_SCREEN_H
#define KYRA_SCREEN_H

#include "common/types.h"

class OSystem;

namespace Kyra {

class KyraEngine;

enum {
	SCREEN_W = 320,
	SCREEN_H = 200,
	SCREEN_PAGE_SIZE = 320 * 200 + 1024,
	SCREEN_PAGE_NUM = 16,
	// The double-resolution release's screen and overlay pages.
	SCREEN_OVL_W = 640,
	SCREEN_OVL_H = 400,
	SCREEN_OVL_SIZE = 640 * 400
};

enum {
	kPaletteSize = 768,
	kAmigaPaletteSize = 96,
	kMaxDirtyRects = 50,
	kMaxBitBlitRects = 10,
	kFontCount = 6,
	// Overlay pixels that let the page show through.
	kOverlayTransparent = 0x80
};

// x, y, width and height in pixels.
struct ScreenRect {
	int x, y, w, h;
};

// A rectangle of the screen that menus, text and drawShape clip to; x and
// width are in 8-pixel columns.
struct ScreenDim {
	uint16 sx;
	uint16 sy;
	uint16 w;
	uint16 h;
	uint16 unk8;
	uint16 unkA;
	uint16 unkC;
	uint16 unkE;
};

struct Font {
	byte *fontData;
	uint32 size;
	uint16 fontDescOffset;
	uint16 charBitmapOffset;
	uint16 charWidthTableOffset;
	uint16 charHeightTableOffset;
};

// The extra arguments of drawShape, as its flags ask for them.
struct ShapeDrawArgs {
	const uint8 *remapTable;
	const uint8 *shadeTable;
	int shadeCount;
	const uint8 *blendClassTable;
	const uint8 *blendMixTable;
	int patternStep;
	bool hasPatternStep;
	int drawLayer;
	int scaleX;
	int scaleY;
};

// Shape header flags and drawShape flags.
enum {
	kShapeHasColorTable = 1 << 0,
	kShapePlain = 1 << 1,

	kDrawMirrorX = 0x1,
	kDrawMirrorY = 0x2,
	kDrawScaled = 0x4,
	kDrawRelativeToDim = 0x10,
	kDrawCentred = 0x20,
	kDrawShade = 0x100,
	kDrawPatternAdvance = 0x200,
	kDrawRemap = 0x400, // also: pixel data after a colour table
	kDrawLayer = 0x800,
	kDrawBlend = 0x1000,
	kDrawPatternStep = 0x4000,
	kDrawRemapTable = 0x8000
};

class Screen {
public:
	Screen(KyraEngine *vm, OSystem *system);
	~Screen();

	bool init();
	void updateScreen();
	void setScreenDisabled(bool disabled) { _disabled = disabled; }

	// Pages.
	uint8 *getPagePtr(int pageNum);
	const uint8 *getCPagePtr(int pageNum) const;
	uint8 *getPageRect(int pageNum, int x, int y, int w, int h);
	int setCurPage(int pageNum);
	int curPage() const { return _curPage; }
	void clearPage(int pageNum);
	void clearCurPage();
	void copyPage(int srcPage, int dstPage);
	uint8 getPagePixel(int pageNum, int x, int y);
	void setPagePixel(int pageNum, int x, int y, uint8 color);

	void setScreenDim(int dim);
	const ScreenDim *getScreenDim(int dim) const;
	int screenDimTableCount() const;
	const ScreenDim *curDim() const { return _curDim; }
	void setShapePages(int page1, int page2);

	// Regions.
	void copyRegion(int x1, int y1, int x2, int y2, int w, int h, int srcPage, int dstPage, int flags = 0);
	void copyRegionToBuffer(int pageNum, int x, int y, int w, int h, uint8 *dest);
	void copyBlockToPage(int pageNum, int x, int y, int w, int h, const uint8 *src);
	void copyCurPageBlock(int x, int y, int w, int h, uint8 *dst);
	void copyFromCurPageBlock(int x, int y, int w, int h, const uint8 *src);
	void copyScreenToRect(int x, int y, int w, int h, uint8 *dst);
	void copyScreenFromRect(int x, int y, int w, int h, const uint8 *src);
	void copyToPage0(int y, int h, uint8 page, uint8 *seqBuf);
	void fillRect(int x1, int y1, int x2, int y2, uint8 color, int pageNum = -1);
	void drawLine(bool vertical, int x, int y, int length, int color);
	void drawClippedLine(int x1, int y1, int x2, int y2, int color);
	void drawBox(int x1, int y1, int x2, int y2, int color);
	void addBitBlitRects(int x, int y, int w, int h);
	void bitBlitRects();

	// The scene's priority mask.
	int getShapeFlag1(int x, int y);
	int getShapeFlag2(int x, int y);
	int getDrawLayer(int x, int y);
	int getDrawLayer2(int x, int y, int height);
	void blockInRegion(int x, int y, int width, int height);
	void blockOutRegion(int x, int y, int width, int height);

	static int getRectSize(int w, int h);
	void rectClip(int &x, int &y, int w, int h);

	// Page store.
	void savePageToDisk(const char *file, int page);
	void loadPageFromDisk(const char *file, int page);
	void deletePageFromDisk(int page);

	void addDirtyRect(int x, int y, int w, int h);
	bool fullUpdatePending() const { return _forceFullUpdate; }
	int dirtyRectCount() const { return _numDirtyRects; }

	// Codings. Every decoder reads at most srcSize bytes and writes at
	// most dstSize; references outside what was written end the decoding.
	static uint32 decodeFrame3(const uint8 *src, uint32 srcSize, uint8 *dst, uint32 dstSize);
	static uint32 decodeFrame4(const uint8 *src, uint32 srcSize, uint8 *dst, uint32 dstSize);
	// to must hold size + size / 63 + 4 bytes (every byte a literal).
	static uint32 encodeShapeAndCalculateSize(const uint8 *from, uint8 *to, uint32 size);
	static void decodeFrameDelta(uint8 *dst, uint32 dstSize, const uint8 *src, uint32 srcSize, bool noXor);
	static void decodeFrameDeltaPage(uint8 *dst, uint32 dstSize, const uint8 *src, uint32 srcSize, int width, bool noXor);
	static void convertAmigaGfx(uint8 *data, int w, int h, bool offscreen);
	static void convertAmigaMsc(uint8 *data);
	void loadBitmap(const char *filename, int tempPage, int dstPage, uint8 *palData);

	// Shapes.
	uint8 *encodeShape(int x, int y, int w, int h, int flags);
	void drawShape(uint8 pageNum, const uint8 *shapeData, int x, int y, int sd, int flags, ...);
	void drawShapeWith(uint8 pageNum, const uint8 *shapeData, int x, int y, int sd, int flags, const ShapeDrawArgs &args);
	int setNewShapeHeight(uint8 *shape, int height);
	int resetShapeHeight(uint8 *shape);
	void setAnimBlockPtr(int size);
	// Width, height and size of a shape as its header gives them.
	int shapeWidth(const uint8 *shape) const;
	int shapeHeight(const uint8 *shape) const;
	int shapeSize(const uint8 *shape) const;

	// Palettes.
	uint8 *getPalette(int num);
	uint8 *currentPalette() { return _currentPalette; }
	const uint8 *screenPalette() const { return _screenPalette; }
	void loadPalette(const char *filename, uint8 *palData);
	void loadPalette(const uint8 *data, uint8 *palData, int bytes);
	void setScreenPalette(const uint8 *palData);
	void setPaletteIndex(uint8 index, uint8 red, uint8 green, uint8 blue);
	void fadePalette(const uint8 *palData, int delay);
	void fadeToBlack(int delay = 0x54);
	void fadeFromBlack(int delay = 0x54);
	void fadeSpecialPalette(int palIndex, int startIndex, int size, int fadeTime);

	// The mouse cursor.
	void hideMouse();
	void showMouse();
	int mouseLockCount() const { return _mouseLockCount; }
	void resetMouseLockCount() { _mouseLockCount = 0; }
	void setMouseCursor(int x, int y, const uint8 *shape);

	// Effects.
	void shakeScreen(int times);
	void shuffleScreen(int sx, int sy, int w, int h, int srcPage, int dstPage, int ticks, bool transparent);
	void copyBackgroundBlock(int x, int page, bool tall);
	void copyBackgroundBlock2(int x) { copyBackgroundBlock(x, 4, true); }
	void drawShadedBox(int x1, int y1, int x2, int y2, int color1, int color2);

	// Fonts and text.
	bool loadFont(int fontId, const char *filename);
	int setFont(int fontId);
	int getFontHeight() const;
	int getFontWidth() const;
	int getCharWidth(int c) const;
	int getTextWidth(const char *str) const;
	void setTextColor(const uint8 *cmap, int a, int b);
	void setTextColorMap(const uint8 *cmap) { setTextColor(cmap, 0, 11); }
	void drawChar(uint16 c, int x, int y);
	// A double-byte character from the font ROM, drawn into the page's
	// overlay.
	void drawCharSJIS(uint16 c, int x, int y);
	void printText(const char *str, int x, int y, uint8 color1, uint8 color2);
	// The glyph number in the font ROM of the bytes first + (second << 8);
	// 0 for a code the ROM has no glyph for.
	static int sjisRomIndex(uint16 c);
	bool usesSJIS() const { return _useSJIS; }
	const uint8 *overlay(int pageNum) { return overlayOf(pageNum); }

	int _charWidth;
	int _charOffset;
	int _curPage;
	uint8 _textColorsMap[16];

	// How many shapes drawn in the plain mode the screen keeps the pixels
	// of, and the largest it keeps (in bytes, and in pixels).
	enum { kDecodedShapes = 32, kDecodedShapeMaxBytes = 4096 };

private:
	// drawShape clips to these in every game.
	const ScreenDim *firstGameScreenDim(int dim) const;
	bool isDoubleResolution() const;
	bool isAmiga() const;
	uint8 *overlayOf(int pageNum);
	void clearOverlayRect(int pageNum, int x, int y, int w, int h);
	void copyOverlayRegion(int x1, int y1, int x2, int y2, int w, int h, int srcPage, int dstPage);
	void markPageChanged(int pageNum, int x, int y, int w, int h);
	void copyToSystem(int x, int y, int w, int h);
	const uint8 *glyphOf(uint16 c, int &width, int &blankAbove, int &lines) const;
	int fontByte(int offset) const;
	static void unpackShapeLines(const uint8 *src, uint32 srcSize, const uint8 *colorTable, int w, int h, uint8 *dst);
	// The pixels of a shape drawn in the plain mode, kept whole so that a
	// draw blends lines instead of walking runs and decoding Format 80
	// again. An entry keeps a copy of the shape's bytes and serves only
	// while the shape still reads the same: a shape freed and loaded anew
	// where it was, or changed in place (its height cut), is decoded again.
	// A few dozen small shapes (characters, items, cursors) fit (see
	// kDecodedShapes); larger ones are drawn from their runs.
	struct DecodedShape {
		const uint8 *shape; // 0 while the entry is free
		uint32 size;        // of the shape, from its first byte
		uint32 dataOffset;
		uint32 lastUse;
		uint8 bytes[kDecodedShapeMaxBytes];
		uint8 pixels[kDecodedShapeMaxBytes];
	};
	// The entry of shapeData, found or made from its plain-coded lines
	// (lines() decodes them); 0 when the shape is too large to keep.
	template<class Lines>
	const uint8 *decodedShapePixels(const uint8 *shapeData, uint32 size, uint32 dataOffset, int width, int height, Lines lines);
	// The source lines and columns of a shape that lie on the screen.
	struct ShapeClip {
		int rowStart, rowEnd, colStart, colEnd;
	};
	// Draws the pixels of plain-coded lines onto dst, the page at the first
	// drawn line and column.
	static void drawPlainLines(const uint8 *src, uint32 srcSize, int height, int width, uint8 *dst, const ShapeClip &clip, bool mirrorY);

	KyraEngine *_vm;
	OSystem *_system;
	bool _disabled;
	int _curDimIndex;
	const ScreenDim *_curDim;
	uint8 *_pagePtrs[SCREEN_PAGE_NUM];
	uint8 *_sjisOverlayPtrs[2];
	uint8 *_doubleResBuffer;
	bool _useOverlays;
	bool _useSJIS;
	uint8 *_sjisFontData;
	uint32 _sjisFontSize;
	uint8 *_sjisTempPage;
	uint8 *_saveLoadPage[8];
	uint8 *_saveLoadPageOvl[8];
	uint8 *_shapePages[2];

	uint8 *_currentPalette;
	uint8 *_palettes[3];
	uint8 *_screenPalette;

	Font _fonts[kFontCount];
	int _currentFont;

	uint8 *_decodeShapeBuffer;
	int _decodeShapeBufferSize;
	uint8 *_animBlockPtr;
	int _animBlockSize;
	DecodedShape *_decodedShapes; // kDecodedShapes entries, made at the first use
	uint32 _decodedShapeClock;
	int _drawShapeVar1; // pattern accumulator
	int _drawShapeVar3; // pattern offset table position
	int _drawShapeVar4; // pattern step
	int _drawShapeVar5; // pattern offset

	int _mouseLockCount;

	ScreenRect _bitBlitRects[kMaxBitBlitRects];
	int _bitBlitNum;
	uint8 *_unkPtr1;
	uint8 *_unkPtr2;

	bool _forceFullUpdate;
	int _numDirtyRects;
	ScreenRect _dirtyRects[kMaxDirtyRects];
};

} // End of namespace Kyra

#endif
