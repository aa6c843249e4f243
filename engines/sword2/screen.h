#ifndef SWORD2_SCREEN_H
#define SWORD2_SCREEN_H

#include "common/rect.h"
#include "common/types.h"
#include "engines/sword2/header.h"

namespace Sword2 {

class Sword2Engine;

enum {
	SCREEN_WIDTH = 640,
	SCREEN_HEIGHT = 480,
	MENU_BAND = 40,
	VIEW_HEIGHT = 400,
	CELL_WIDTH = 10,
	CELL_HEIGHT = 20,
	MAXLAYERS = 5,
	BLOCK_SIZE = 64,
	BLOCK_BYTES = BLOCK_SIZE * BLOCK_SIZE,
	// The largest picture side the engine takes from the data; the game's
	// rooms and frames are far smaller.
	MAX_PICTURE_SIDE = 4096,
	MAX_SCALED_SIDE = 512
};

enum {
	MAX_bgp0_sprites = 6,
	MAX_bgp1_sprites = 6,
	MAX_back_sprites = 30,
	MAX_sort_sprites = 30,
	MAX_fore_sprites = 30,
	MAX_fgp0_sprites = 6,
	MAX_fgp1_sprites = 6
};

// Sprite draw flags.
enum {
	RDSPR_TRANS = 0x0001,
	RDSPR_BLEND = 0x0004,
	RDSPR_FLIP = 0x0008,
	RDSPR_SHADOW = 0x0010,
	RDSPR_DISPLAYALIGN = 0x0020,
	RDSPR_NOCOMPRESSION = 0x0040,
	RDSPR_RLE256 = 0x0100,
	RDSPR_RLE256FAST = 0x0200,
	RDSPR_COMPRESSION_MASK = 0xff00
};

// Render flags, from the detail level.
enum {
	RDBLTFX_SPRITEBLEND = 0x01,
	RDBLTFX_SHADOWBLEND = 0x02,
	RDBLTFX_EDGEBLEND = 0x04
};

// Result codes of the drawing operations.
enum {
	DRAW_OK = 0,
	DRAW_NO_MEMORY = 3,
	DRAW_BAD_DATA = 0x10007,
	DRAW_TOO_LARGE = 0x60001,
	MASK_ALREADY_OPEN = 0x50005,
	MASK_NOT_OPEN = 0x50006,
	FADE_INCOMPLETE = 0x70000
};

enum FadeState {
	RDFADE_NONE = 0,
	RDFADE_UP = 1,
	RDFADE_DOWN = 2,
	RDFADE_BLACK = 3
};

// Instant or stored for a later fade.
enum {
	RDPAL_FADE = 0,
	RDPAL_INSTANT = 1
};

struct SpriteDesc {
	int16 x, y;
	uint16 width, height;
	uint16 scale;
	uint16 scaledWidth, scaledHeight;
	uint16 drawFlags;
	uint16 blend;
	const byte *data;
	// Bytes at data, for the decoders' bounds.
	uint32 dataSize;
	const byte *colourTable;
};

// One registered frame, or one room layer in the sorted list.
struct DrawEntry {
	int16 x, y;
	uint16 drawWidth, drawHeight;
	int16 sortKey;
	uint32 animation;
	uint16 frame;
	uint16 scale;
	// 0: a frame; n: room layer n - 1.
	uint16 layerIndex;
	bool shaded;
};

// Scroll modes of a room.
enum {
	SCROLL_NONE = 0,
	SCROLL_ON = 1,
	SCROLL_FIRST = 2
};

struct RoomInfo {
	uint16 scrollX, scrollY;
	uint16 maxScrollX, maxScrollY;
	int16 playerFootX, playerFootY;
	int16 targetFootX, targetFootY;
	uint16 roomWidth, roomHeight;
	uint32 roomResource;
	uint16 layerCount;
	uint8 paletteFlag;
	uint8 scrollMode;
	bool hasLightMask;
};

struct LayerBlock {
	byte data[BLOCK_BYTES];
	bool hasHoles;
};

// A picture kept by its owner, always drawn with colour 0 transparent.
struct Surface {
	uint16 width, height;
	byte *pixels;
};

// The 640 x 480 picture: the layers and sprites of the location, the
// palette and its fades, the scroll position, and the copy of what changed
// to the system's screen.
class Screen {
public:
	Screen(Sword2Engine *vm, int16 width, int16 height);
	~Screen();

	// The picture, the dirty cells and the display step.
	byte *getScreen() { return _pixels; }
	void setDetailLevel(int level);
	int getDetailLevel() const { return _detailLevel; }
	uint8 detailFlags() const { return _detailFlags; }
	void requestFullRedraw() { _fullRedraw = true; }
	void markCells(int x0, int y0, int x1, int y1);
	void showFrame(bool redrawScene = true);
	void clearGameArea();
	// A full-screen message: until a click or key with a time of 0, else
	// for time seconds.
	void displayMsg(const byte *text, int time);
	// The end credits, rolled to the credits music; Escape cuts them short.
	void runCredits();

	// The lists of the frames registered each cycle.
	void clearDrawLists();
	void addFrame(const byte *mouse, const byte *graphic, const byte *mega);
	void drawRoom();
	// One frame of the room and its lists into the picture.
	void buildFrame();
	int drawOrderCount() const { return _curSort; }
	// The fill of list n (bgp0, bgp1, back, sort, fore, fgp0, fgp1) and its size.
	int listCount(int n) const;
	int listCapacity(int n) const;
	int framesPerSecond() const { return _framesPerSecond; }
	const char *biggestLayerText() const { return _biggestLayerText; }
	const char *biggestSpriteText() const { return _biggestSpriteText; }
	const DrawEntry &sortEntry(int n) const { return _sortList[_drawOrder[n]]; }

	// Location set-up.
	void setUpLocation(uint32 res, uint8 newPalette);
	RoomInfo _roomInfo;
	// The location's five layer images in drawing order; null where absent.
	struct LayerImages {
		const byte *image[MAXLAYERS];
		uint32 size[MAXLAYERS];
	};
	static void locationLayers(const ResourceData &screen, LayerImages &images);

	// Layers and the render-cycle timing.
	int32 initialiseBackgroundLayer(const byte *image, uint32 size);
	void CloseBackgroundLayer();
	void drawParallaxLayer(const byte *image, uint32 size, int layerNo);
	void drawBlock(const LayerBlock *block, const Common::Rect &rect, const Common::Rect &clip);
	void setLocationSize(uint16 width, uint16 height);
	void resetView();
	void setScrollGoal(int16 x, int16 y);
	void beginGameCycle();
	void beginFrame();
	bool endFrame();
	void copyToSystem(const Common::Rect &rect);
	void plotLocationPixel(int x, int y, uint8 colour);
	void drawLocationLine(int x0, int y0, int x1, int y1, uint8 colour);
	int16 viewX() const { return _viewX; }
	int16 viewY() const { return _viewY; }
	int layerCount() const { return _layer; }

	// Sprites, surfaces and the light map.
	int32 renderSprite(SpriteDesc *s);
	int32 makeSurface(SpriteDesc *s, Surface &surface);
	void drawSurface(SpriteDesc *s, const Surface &surface, const Common::Rect *clipRect);
	void freeSurface(Surface &surface);
	int32 openLightMap(SpriteDesc *s);
	int32 closeLightMap();
	bool hasLightMap() const { return _lightMap != nullptr; }
	// 0 when the output is filled exactly, 1 when the data runs past it or
	// ends before it.
	static int unpackRle256(byte *dst, uint32 dstSize, const byte *src, uint32 srcSize);
	static int unpackRle16(byte *dst, uint32 dstSize, const byte *src, uint32 srcSize, const byte *colourTable);
	static void mirrorRows(byte *dst, const byte *src, uint16 width, uint16 height);
	void scaleNearest(byte *dst, uint16 dstPitch, uint16 dstWidth, uint16 dstHeight, const byte *src, uint16 srcPitch,
	                  uint16 srcWidth, uint16 srcHeight);
	void scaleBlended(byte *dst, uint16 dstPitch, uint16 dstWidth, uint16 dstHeight, const byte *src, uint16 srcPitch,
	                  uint16 srcWidth, uint16 srcHeight, int bufferX, int bufferY);

	// Palette and fades.
	void setColours(int first, int noEntries, const byte *table, int mode);
	void setFullPalette(int32 palRes);
	void fadeInRoomPalette();
	int32 fadeIn(float time);
	int32 fadeOut(float time);
	uint8 fadeState() const { return _fadeState; }
	void awaitFade();
	void fadeStep();
	void darkenPalette();
	uint8 nearestColour(uint8 r, uint8 g, uint8 b) const {
		return _matchTable[((r >> 2) << 12) + ((g >> 2) << 6) + (b >> 2)];
	}
	const byte *palette() const { return _colours; }

	// Scrolling.
	void updateScroll();
	void setScrollDivisor(uint8 divisor) { _scrollDivisor = divisor; }

private:
	void drawSortedList();
	void processImage(const DrawEntry &unit);
	void processLayer(const ResourceData &screen, uint32 layer);
	void drawList(const DrawEntry *list, int count);
	void addToList(DrawEntry *list, int &count, int capacity, const char *assertion, const DrawEntry &unit);
	void fillDrawEntry(DrawEntry &unit, const byte *graphic, const byte *mega);
	void interpolateView();
	void blitToScreen(const byte *src, uint16 srcPitch, const Common::Rect &clip, int srcX, int srcY, uint16 flags,
	                  uint16 blend);
	void shade(byte *pixels, uint16 pitch, const Common::Rect &clip, int srcX, int srcY);
	void showPalette(const byte *colours);
	// An uncompressed picture at a place of the display, colour 0 clear.
	void drawCreditsPicture(const byte *pixels, uint16 width, uint16 height, int x, int y);

	Sword2Engine *_vm;
	int16 _screenWidth, _screenHeight;
	byte *_pixels;
	byte *_dirtyCells;
	int _gridWidth, _gridHeight;
	bool _fullRedraw;
	int _detailLevel;
	uint8 _detailFlags;

	DrawEntry _bgp0List[MAX_bgp0_sprites];
	DrawEntry _bgp1List[MAX_bgp1_sprites];
	DrawEntry _backList[MAX_back_sprites];
	DrawEntry _sortList[MAX_sort_sprites];
	DrawEntry _foreList[MAX_fore_sprites];
	DrawEntry _fgp0List[MAX_fgp0_sprites];
	DrawEntry _fgp1List[MAX_fgp1_sprites];
	uint16 _drawOrder[MAX_sort_sprites];
	int _curBgp0, _curBgp1, _curBack, _curSort, _curFore, _curFgp0, _curFgp1;

	// Layers.
	uint16 _locationWidth, _locationHeight;
	int16 _viewX, _viewY;
	int16 _viewTargetX, _viewTargetY;
	int16 _viewStartX, _viewStartY;
	int16 _layerViewX, _layerViewY;
	int32 _cycleStartMs, _cycleEndMs, _frameStartMs;
	int32 _averageRenderMs;
	int32 _frameTimes[4];
	int _frameTimeSlot;
	int32 _framesThisCycle;
	bool _renderLate;
	uint16 _layer;
	uint8 _blockColumns[MAXLAYERS], _blockRows[MAXLAYERS];
	LayerBlock **_layerBlocks[MAXLAYERS];

	byte *_lightMap;
	uint16 _lightMapWidth, _lightMapHeight;
	// The scalers' source positions, by destination column and row.
	uint16 _xScale[MAX_SCALED_SIDE], _yScale[MAX_SCALED_SIDE];

	// Palette.
	byte _colours[PALETTE_SIZE];
	byte _matchTable[MATCH_TABLE_SIZE];
	uint8 _fadeState;
	uint32 _fadeStart;
	uint32 _fadeLength;
	uint32 _paletteResource;

	uint8 _scrollDivisor;

	// Statistics of the debug display.
	int _framesCounted, _framesPerSecond;
	uint32 _secondEnds;
	uint32 _biggestLayerArea, _biggestSpriteArea;
	char _biggestLayerText[128], _biggestSpriteText[128];
};

} // End of namespace Sword2

#endif
