#ifndef KLERM_HE_WIZ_HE_H
#define KLERM_HE_WIZ_HE_H

// The free-standing pictures of the HE games from version 70 (AWIZ images
// and MULT sets of them): their codecs, drawing, the queue that waits for a
// full redraw, the polygons of rooms and scripts, the queries and the
// processing modes of the scripts' parameter record.
//
// Every count and size of an image comes from game files: blocks are walked
// inside their resource, rows inside their WIZD and the destination, and an
// image whose header does not fit its pixels is not drawn.

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

class KlermEngine;
class KlermEngine_v70he;

enum WizImageFlags {
	kWIFSetPalette = 0x1,
	kWIFRemap = 0x2,
	kWIFPrint = 0x4,
	kWIFRestore = 0x8,
	kWIFForeground = 0x10,
	kWIFToBuffer = 0x20,
	kWIFPolygon = 0x40,
	kWIFZPlaneSet = 0x80,
	kWIFZPlaneClear = 0x100,
	kWIFFlipX = 0x400,
	kWIFFlipY = 0x800
};

enum WizProcessFlags {
	kWPFPosition = 0x1,
	kWPFShadow = 0x4,
	kWPFScale = 0x8,
	kWPFRotate = 0x10,
	kWPFNewFlags = 0x20,
	kWPFRemap = 0x40,
	kWPFClipBox = 0x200,
	kWPFNewState = 0x400,
	kWPFUseFile = 0x800,
	kWPFImageWidth = 0x2000,
	kWPFImageHeight = 0x4000,
	kWPFPalette = 0x8000,
	kWPFDstResNum = 0x10000,
	kWPFFillColor = 0x20000,
	kWPFFillBox = 0x40000,
	kWPFSourceImage = 0x80000,
	kWPFParams = 0x100000,
	kWPFField390 = 0x200000
};

// The compression types of WIZH.
enum WizCompression { kWizRaw = 0, kWizRLE = 1, kWiz16Bit = 2 };

// One block of an image resource: its data and how many bytes of it lie
// inside the resource.
struct WizBlock {
	const byte *data;
	uint32 size;
	explicit operator bool() const { return data != 0; }
};

struct WizPolygon {
	Common::Point vert[5];
	Common::Rect bound;
	int32 id;
	int32 numVerts;
	byte flag;
};

// A draw request.
struct WizImage {
	int32 resNum;
	int32 x1, y1;
	int32 zorder;
	int32 state;
	int32 flags;
	int32 shadow;
	int32 field_390;
	int32 palette;
};

// The record the image sub-opcodes fill and the sprite pass fills per
// sprite.
struct WizParameters {
	byte fileName[260];
	Common::Rect box;
	int32 processFlags;
	int32 processMode;
	int32 compressionType;
	int32 fileWriteMode;
	int32 angle;
	int32 scale;
	int32 polygonId1, polygonId2;
	int32 imageWidth, imageHeight;
	int32 sourceImage;
	int32 param1, param2;
	byte remapColor[256];
	byte remapIndex[256];
	int32 remapNum;
	int32 dstResNum;
	byte fillColor;
	byte string1[4096];
	byte string2[4096];
	int32 modeArgs[14];
	Common::Rect fillBox;
	WizImage img;
};

// Where a draw ends up: a buffer of w x h pixels, pitch bytes a row.
struct WizSurface {
	byte *pixels;
	int32 w, h, pitch;
};

class Wiz {
public:
	enum { NUM_IMAGES = 255, NUM_POLYGONS = 200 };

	explicit Wiz(KlermEngine_v70he *vm);
	~Wiz();

	WizImage _images[NUM_IMAGES];
	uint16 _imagesNum;
	WizPolygon _polygons[NUM_POLYGONS];
	Common::Rect _rectOverride;
	bool _rectOverrideEnabled;

	// Block look-up inside an image resource of size bytes; null when the
	// block is absent, a MULT lacks WRAP or OFFS, or a size runs outside.
	// A state beyond a MULT's states is a fatal error, and so is a search
	// without a container. The container searched becomes the running
	// engine's block-search state, which its general block search goes on
	// from.
	static WizBlock findResourceData(uint32 tag, const byte *data, uint32 size);
	static WizBlock findImageStateBlock(uint32 tag, const byte *data, uint32 size, int state);
	// The image resource and its size; null when there is none.
	const byte *imageResource(int resNum, uint32 *size);
	WizBlock stateBlock(uint32 tag, int resNum, int state);

	// The state's header: compression, width and height; false (with a
	// warning) when the header is missing or short, or its pixels would not
	// fit its WIZD (wizd may be null when only the size is wanted).
	struct Header {
		int32 comp, w, h;
	};
	bool readHeader(int resNum, int state, Header *h, WizBlock *wizd, const char *caller);

	// Packers; the size written, or that would be written with dst null.
	static uint32 wizPackType0(byte *dst, const byte *src, int pitch, const Common::Rect &rCapt);
	static uint32 wizPackType1(byte *dst, const byte *src, int pitch, const Common::Rect &rCapt, uint8 transColor);

	static bool computeClipRects(int dstW, int dstH, int x, int y, int srcW, int srcH, const Common::Rect *clip,
	                             Common::Rect &srcRect, Common::Rect &dstRect);

	// The decoders; src is the WIZD data of srcSize bytes, dst a buffer of
	// dstW x dstH bytes, pitch dstW.
	static void copyWizImage(byte *dst, const byte *src, uint32 srcSize, int dstW, int dstH, int x, int y, int srcW,
	                         int srcH, const Common::Rect *clip, int flags, const byte *table, const byte *xmap);
	static void decompressWizImage(byte *dst, int pitch, const byte *src, uint32 srcSize, const Common::Rect &srcRect,
	                               int flags);
	static void decompressWizImagePal(byte *dst, int pitch, const byte *src, uint32 srcSize,
	                                  const Common::Rect &srcRect, int flags, const byte *table);
	static void decompressWizImageXmap(byte *dst, int pitch, const byte *src, uint32 srcSize,
	                                   const Common::Rect &srcRect, int flags, const byte *xmap);
	static void copyRawImage(byte *dst, const byte *src, uint32 srcSize, int dstW, int dstH, int x, int y, int srcW,
	                         int srcH, const Common::Rect *clip, int flags, const byte *table, int transColor);
	static void copy16BitRawImage(byte *dst, const byte *src, uint32 srcSize, int dstW, int dstH, int x, int y,
	                              int srcW, int srcH, const Common::Rect *clip, int flags, const byte *table,
	                              int transColor);
	// mask: dstW / 8 bytes a row, maskSize bytes in all.
	static void copyImageToMask(byte *mask, uint32 maskSize, const byte *src, uint32 srcSize, int dstW, int dstH,
	                            int x, int y, int srcW, int srcH, const Common::Rect *clip, int transparentOp,
	                            int opaqueOp);
	static void decodeAuxImage(byte *dst, const byte *background, const byte *src, uint32 srcSize, int dstW, int dstH,
	                           int x, int y, int w, int h);

	// Drawing.
	byte *drawWizImage(int resNum, int state, int x1, int y1, int zorder, int shadow, int field_390,
	                   const Common::Rect *clipBox, int flags, int dstResNum, int palette);
	void displayWizImage(WizImage *pwi);
	void displayWizComplexImage(const WizParameters *params);
	void drawQueuedImages();
	void clearImageQueue() { _imagesNum = 0; }
	void drawWizPolygon(int resNum, int state, int id, int flags, int shadow, int dstResNum, int palette);
	void drawWizScaledRotated(int resNum, int state, int x, int y, int shadow, int angle, int scale,
	                          const Common::Rect *clip, int flags, int dstResNum, int palette);
	void drawWizPolygonTransform(int resNum, int state, Common::Point *wp, int flags, int shadow, int dstResNum,
	                             int palette);
	void transformImageCorners(int resNum, int state, int x, int y, int angle, int scale, Common::Point *points);
	void setCursorFromWizImage(int resNum);

	// Polygons.
	void polygonStore(int id, bool flag, int vert1x, int vert1y, int vert2x, int vert2y, int vert3x, int vert3y,
	                  int vert4x, int vert4y);
	void loadPolygons(const byte *polData, uint32 size);
	void deleteFlaggedPolygons();
	void erasePolygons(int fromId, int toId);
	int isPolygonDefined(int id) const;
	int hitPolygon(int id, int x, int y) const;
	static int polygonContains(const WizPolygon &pol, int x, int y);
	static void calcPolygonBounds(const Common::Point *vert, int numVerts, Common::Rect &bound);
	static void rotatePolygonPoints(Common::Point *pts, int count, int angle);

	// Queries.
	int getImageStateCount(int resNum);
	void getImageSize(int resNum, int state, int32 &w, int32 &h);
	void getImageSpot(int resNum, int state, int32 &x, int32 &y);
	int getWizImageData(int resNum, int state, int type);
	static int getRawPixelColor(const byte *data, int x, int y, int w, int h, int color);
	int isWizPixelNonTransparent(int resNum, int state, int x, int y, int flags);
	int getWizPixelColor(int resNum, int state, int x, int y);
	// The 256 colour counts of an area (x2, y2 included), all zero when it
	// misses the image; false when the image cannot be read.
	bool countWizColors(int resNum, int state, int x1, int y1, int x2, int y2, uint32 *counts);

	// Processing.
	void processWizImage(const WizParameters *params);
	void captureWizImage(int resNum, const Common::Rect &r, bool fromBackground, int compType);
	void remapImagePalette(const WizParameters *params);
	void createEmptyImage(int resNum, int x, int y, int width, int height);
	void fillWizRect(const WizParameters *params);
	void fillWizLine(const WizParameters *params);
	void fillWizPixel(const WizParameters *params);
	void fillWizFlood(const WizParameters *params);

	// The largest image the engine makes or loads: beyond it a request of a
	// script or a file is refused.
	enum { kMaxImageBytes = 16 * 1024 * 1024 };

private:
	KlermEngine_v70he *_vm;

	// The transparent colour of uncompressed images, -1 for none.
	int rawTransparentColor(int resNum, int state);
	// The transparent colour the polygon and capture paths use.
	int transparentColorOrDefault() const;
	// The screen surface; the background buffer unless foreground.
	WizSurface screenSurface(bool foreground);
	// The WIZD pixels and size of state 0 of a destination image; false
	// (with a warning) for a compressed one, which cannot be drawn into.
	bool destinationImage(int dstResNum, WizSurface *s);
	// The palette copied into captured and new images.
	const byte *currentPalette();
	// The common part of the painting modes: the state's pixels, the image
	// area and the colour; false when nothing is to be painted (the image
	// is then marked as changed unless the clip box missed it).
	bool paintTarget(const WizParameters *params, bool needsFillBox, WizSurface *s, Common::Rect *area, byte *color);
	void writeImageResource(int resNum, int comp, int w, int h, const byte *palette, const int32 *spot,
	                        const byte *pixels, int pitch, const Common::Rect *area, int transColor, uint32 dataSize);
	void queueImage(const WizImage &wi);
	void loadWizFromFile(const WizParameters *params);
	void saveWizToFile(const WizParameters *params);
};

} // End of namespace Klerm

#endif
