/*
 * Keeps the picture in 8-bit page buffers and sends the changed parts of page 0 to the backend.
 * Drawing goes into a page; when that is page 0 or its twin page 1, the area is queued by
 * addDirtyRect, and updateScreen later passes the queue, or the whole page once the queue has
 * overflowed, to copyToSystem. In double resolution a layer of twice the size lies over pages 0 to
 * 3, so drawing has to clear or copy that layer as well. Palettes hold 6-bit components, and
 * _screenPalette remembers the last one shown, which is where a fade starts. init has to run
 * before any drawing, and setShapePages before the mask is read or changed.
 */
#include "engines/kyra/screen.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/rect.h"
#include "common/file.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/staticres.h"
#include "graphics/cursorman.h"

#include <string.h>

namespace Kyra {

namespace {

// Geometry of the first game's menus, text boxes and play field; x and
// width in 8-pixel columns.
const ScreenDim kScreenDimTable[] = {
	{ 0x00, 0x00, 0x28, 0xC8, 0x0F, 0x0C, 0x00, 0x00 },
	{ 0x08, 0x48, 0x18, 0x38, 0x0F, 0x0C, 0x00, 0x00 },
	{ 0x01, 0x08, 0x26, 0x80, 0x0F, 0x0C, 0x00, 0x00 },
	{ 0x00, 0xC2, 0x28, 0x06, 0x0F, 0x0C, 0x00, 0x00 },
	{ 0x00, 0x90, 0x28, 0x38, 0x04, 0x0C, 0x00, 0x00 },
	{ 0x01, 0x94, 0x26, 0x30, 0x04, 0x1B, 0x00, 0x00 },
	{ 0x00, 0x90, 0x28, 0x38, 0x0F, 0x0D, 0x00, 0x00 },
	{ 0x01, 0x96, 0x26, 0x32, 0x0F, 0x0D, 0x00, 0x00 },
	{ 0x00, 0x00, 0x28, 0x88, 0x0F, 0x0C, 0x00, 0x00 },
	{ 0x01, 0x20, 0x26, 0x80, 0x0F, 0x0C, 0x00, 0x00 },
	{ 0x03, 0x28, 0x22, 0x46, 0x0F, 0x0D, 0x00, 0x00 }
};

// Used for every game number other than kGameKyra1. It has only 4 entries against 11 above, so an
// index that is valid for the first game can stop a later one with an error.
const ScreenDim kScreenDimTableK3[] = {
	{ 0x00, 0x00, 0x28, 0xC8, 0xFF, 0xF0, 0x00, 0x00 },
	{ 0x08, 0x48, 0x18, 0x38, 0xFF, 0xF0, 0x00, 0x00 },
	{ 0x00, 0x00, 0x28, 0xBC, 0xFF, 0xF0, 0x00, 0x00 },
	{ 0x0A, 0x96, 0x14, 0x30, 0xFF, 0xF0, 0x00, 0x00 }
};

const int kScreenDimTableCount = ARRAYSIZE(kScreenDimTable);
const int kScreenDimTableCountK3 = ARRAYSIZE(kScreenDimTableK3);

enum {
	kStripBufferSize = 1152,
	kPageStoreSize = SCREEN_W * SCREEN_H,
	// The 1248-byte block of the Amiga palettes: the current one and six
	// further 96-byte areas.
	kAmigaPaletteBlock = 1248
};

// Widens a 6-bit palette component to 8 bits. The low two bits are repeated at the bottom so that
// full intensity stays full: 63 gives 252 | 3 = 255, and 0 stays 0.
uint8 to8BitComponent(uint8 c) {
	return (uint8)((c << 2) | (c & 3));
}

// Cuts a copy of size pixels from src to dst so that dst lies inside
// 0 .. limit - 1; false when nothing is left.
bool clipDestinationSpan(int &src, int &dst, int &size, int limit) {
	if (dst < 0) {
		if (dst <= -size)
			return false;
		// The source start moves along with the cut so that the remaining pixels keep their
		// places: src 0, dst -10, size 30 becomes src 10, dst 0, size 20.
		size += dst;
		src -= dst;
		dst = 0;
	} else if (dst + size >= limit) {
		// A start exactly at limit passes with size 0, so a caller still has to test the size, as
		// copyRegion does.
		if (dst > limit)
			return false;
		size = limit - dst;
	}
	return true;
}

} // End of anonymous namespace

// Only sets a defined empty state; the buffers come from init. Null pointers everywhere let the
// destructor run even if init was never called.
Screen::Screen(KyraEngine *vm, OSystem *system)
	: _charWidth(0), _charOffset(0), _curPage(0), _vm(vm), _system(system), _disabled(false), _curDimIndex(0), _curDim(0),
	  _doubleResBuffer(0), _useOverlays(false), _useSJIS(false), _sjisFontData(0), _sjisFontSize(0), _sjisTempPage(0), _currentPalette(0), _screenPalette(0), _currentFont(0),
	  _decodeShapeBuffer(0), _decodeShapeBufferSize(0), _animBlockPtr(0), _animBlockSize(0),
	  _decodedShapes(0), _decodedShapeClock(0),
	  _drawShapeVar1(0), _drawShapeVar3(0), _drawShapeVar4(0), _drawShapeVar5(1), _mouseLockCount(1), _bitBlitNum(0),
	  _unkPtr1(0), _unkPtr2(0), _forceFullUpdate(false), _numDirtyRects(0) {
	memset(_textColorsMap, 0, sizeof(_textColorsMap));
	memset(_pagePtrs, 0, sizeof(_pagePtrs));
	memset(_sjisOverlayPtrs, 0, sizeof(_sjisOverlayPtrs));
	memset(_saveLoadPage, 0, sizeof(_saveLoadPage));
	memset(_saveLoadPageOvl, 0, sizeof(_saveLoadPageOvl));
	memset(_shapePages, 0, sizeof(_shapePages));
	memset(_palettes, 0, sizeof(_palettes));
	memset(_fonts, 0, sizeof(_fonts));
	memset(_bitBlitRects, 0, sizeof(_bitBlitRects));
	memset(_dirtyRects, 0, sizeof(_dirtyRects));
}

Screen::~Screen() {
	// Odd pages point at the buffer of the even page before them, so only every second pointer is
	// freed.
	for (int i = 0; i < SCREEN_PAGE_NUM; i += 2)
		delete[] _pagePtrs[i];
	for (int i = 0; i < 2; ++i)
		delete[] _sjisOverlayPtrs[i];
	delete[] _doubleResBuffer;
	delete[] _sjisFontData;
	delete[] _sjisTempPage;
	for (int i = 0; i < 8; ++i) {
		delete[] _saveLoadPage[i];
		delete[] _saveLoadPageOvl[i];
	}
	delete[] _currentPalette;
	// On the Amiga these three pointers lie inside the _currentPalette block, which has just been
	// freed as a whole. The check reads the game flags through _vm, so the engine object must
	// still exist here.
	if (!isAmiga()) {
		for (int i = 0; i < 3; ++i)
			delete[] _palettes[i];
	}
	delete[] _screenPalette;
	for (int i = 0; i < kFontCount; ++i)
		delete[] _fonts[i].fontData;
	delete[] _decodeShapeBuffer;
	delete[] _animBlockPtr;
	delete[] _decodedShapes;
	delete[] _unkPtr1;
	delete[] _unkPtr2;
}

bool Screen::isDoubleResolution() const {
	return _vm->gameFlags().doubleResolution;
}

bool Screen::isAmiga() const {
	return _vm->gameFlags().platform == Common::kPlatformAmiga;
}

bool Screen::init() {
	debugChannel(9, kDebugScreen, "Screen::init()");
	_disabled = false;
	// The class keeps its own list of changed rectangles, so the backend need not look for
	// differences itself.
	_system->setFeatureState(OSystem::kFeatureAutoDirtyRects, false);

	// Mode and size change inside one transaction, so the backend applies them together.
	_system->beginGFXTransaction();
	if (isDoubleResolution()) {
		_vm->initCommonGraphics(true);
		_system->initSize(SCREEN_OVL_W, SCREEN_OVL_H);
	} else {
		_vm->initCommonGraphics(false);
		_system->initSize(SCREEN_W, SCREEN_H);
	}
	_system->endGFXTransaction();

	if (isDoubleResolution()) {
		// _doubleResBuffer receives the mixed picture, while the two overlays hold what lies above
		// pages 0/1 and pages 2/3. Filling them with kOverlayTransparent lets the page show
		// through until something is drawn there.
		_doubleResBuffer = new uint8[SCREEN_OVL_SIZE];
		memset(_doubleResBuffer, kOverlayTransparent, SCREEN_OVL_SIZE);
		for (int i = 0; i < 2; ++i) {
			_sjisOverlayPtrs[i] = new uint8[SCREEN_OVL_SIZE];
			memset(_sjisOverlayPtrs[i], kOverlayTransparent, SCREEN_OVL_SIZE);
		}
		_useOverlays = true;
		if (_vm->gameFlags().lang == Common::JA_JPN) {
			_useSJIS = true;
			// The screen starts before the resource manager: the ROM is a
			// plain file of the game directory.
			Common::File rom;
			if (!rom.open("FMT_FNT.ROM") || !rom.size())
				error("missing font rom ('FMT_FNT.ROM') required for this version");
			_sjisFontSize = rom.size();
			_sjisFontData = new uint8[_sjisFontSize];
			if (rom.read(_sjisFontData, _sjisFontSize) != _sjisFontSize)
				error("missing font rom ('FMT_FNT.ROM') required for this version");
			_sjisTempPage = new uint8[420];
			memset(_sjisTempPage, 0, 420);
		}
	}

	_curPage = 0;
	for (int i = 0; i < SCREEN_PAGE_NUM; i += 2) {
		// Each buffer serves two page numbers: writing to page 3 changes page 2 too.
		_pagePtrs[i] = new uint8[SCREEN_PAGE_SIZE];
		memset(_pagePtrs[i], 0, SCREEN_PAGE_SIZE);
		_pagePtrs[i + 1] = _pagePtrs[i];
	}

	// No mask is chosen yet; the mask methods assert until setShapePages has been called.
	_shapePages[0] = _shapePages[1] = 0;
	_screenPalette = new uint8[kPaletteSize];
	memset(_screenPalette, 0, kPaletteSize);
	if (isAmiga()) {
		// One block holds the current palette and the further ones behind it, so that a file with
		// several palettes can be loaded in one run across them.
		_currentPalette = new uint8[kAmigaPaletteBlock];
		memset(_currentPalette, 0, kAmigaPaletteBlock);
		for (int i = 0; i < 3; ++i)
			_palettes[i] = _currentPalette + kAmigaPaletteSize * (i + 1);
	} else {
		_currentPalette = new uint8[kPaletteSize];
		memset(_currentPalette, 0, kPaletteSize);
		for (int i = 0; i < 3; ++i) {
			_palettes[i] = new uint8[kPaletteSize];
			memset(_palettes[i], 0, kPaletteSize);
		}
	}
	// Sends an all-black palette, so the screen starts dark and _screenPalette agrees with what is
	// shown.
	setScreenPalette(_currentPalette);

	_curDimIndex = 0;
	_curDim = &kScreenDimTable[0];
	_charWidth = 0;
	_charOffset = 0;
	for (int i = 0; i < kFontCount; ++i) {
		delete[] _fonts[i].fontData;
		memset(&_fonts[i], 0, sizeof(Font));
	}
	_currentFont = 0;
	for (int i = 0; i < 16; ++i)
		_textColorsMap[i] = (uint8)i;

	_decodeShapeBuffer = 0;
	_decodeShapeBufferSize = 0;
	_animBlockPtr = 0;
	_animBlockSize = 0;
	// The cursor starts hidden with one lock held; the first showMouse releases it and makes the
	// cursor appear.
	_mouseLockCount = 1;
	CursorMan.showMouse(false);

	memset(_bitBlitRects, 0, sizeof(_bitBlitRects));
	_bitBlitNum = 0;
	// Room for one strip 8 pixels wide and 144 lines high, 1 * 144 * 8 = 1152 bytes.
	// copyBackgroundBlock swaps strips of at most 136 lines through these two buffers.
	_unkPtr1 = new uint8[getRectSize(1, 144)];
	memset(_unkPtr1, 0, getRectSize(1, 144));
	_unkPtr2 = new uint8[getRectSize(1, 144)];
	memset(_unkPtr2, 0, getRectSize(1, 144));
	_numDirtyRects = 0;
	_forceFullUpdate = false;
	return true;
}

// Takes page coordinates that already lie on the page; addDirtyRect has cut them. Only page 0 is
// ever shown.
void Screen::copyToSystem(int x, int y, int w, int h) {
	const uint8 *page = _pagePtrs[0];
	if (!_useOverlays) {
		_system->copyRectToScreen(page + y * SCREEN_W + x, SCREEN_W, x, y, w, h);
		return;
	}
	// Every pixel becomes a 2 x 2 block, and the overlay's own pixels go on
	// top of them.
	const uint8 *overlay = _sjisOverlayPtrs[0];
	for (int row = y; row < y + h; ++row) {
		for (int col = x; col < x + w; ++col) {
			const uint8 pixel = page[row * SCREEN_W + col];
			for (int dy = 0; dy < 2; ++dy) {
				for (int dx = 0; dx < 2; ++dx) {
					// Page pixel (10, 5) fills columns 20 and 21 of rows 10 and 11. The overlay is
					// tested for each of the four separately, so its text keeps the finer
					// resolution.
					const int at = (row * 2 + dy) * SCREEN_OVL_W + col * 2 + dx;
					_doubleResBuffer[at] = overlay[at] != kOverlayTransparent ? overlay[at] : pixel;
				}
			}
		}
	}
	_system->copyRectToScreen(_doubleResBuffer + 2 * y * SCREEN_OVL_W + 2 * x, SCREEN_OVL_W, 2 * x, 2 * y, 2 * w, 2 * h);
}

// While _disabled is set nothing is sent and the queue is kept, so the changes made meanwhile
// appear with the first update after it is cleared.
void Screen::updateScreen() {
	if (_disabled)
		return;
	if (_forceFullUpdate) {
		copyToSystem(0, 0, SCREEN_W, SCREEN_H);
	} else {
		for (int i = 0; i < _numDirtyRects; ++i) {
			const ScreenRect &r = _dirtyRects[i];
			copyToSystem(r.x, r.y, r.w, r.h);
		}
	}
	_numDirtyRects = 0;
	_forceFullUpdate = false;
	// Called even with an empty queue, since the backend may have other things to show, such as a
	// moved cursor or a new palette.
	_system->updateScreen();
}

// Queues an area of page 0 for the next updateScreen, cut to the page. When the list is full it
// gives up single rectangles and has the whole page sent; further calls then return at once until
// updateScreen resets the flag.
void Screen::addDirtyRect(int x, int y, int w, int h) {
	if (_numDirtyRects == kMaxDirtyRects || _forceFullUpdate) {
		_forceFullUpdate = true;
		return;
	}
	if (w == 0 || h == 0 || x >= SCREEN_W || y >= SCREEN_H || x + w < 0 || y + h < 0)
		return;
	if (x < 0) {
		// The part left of the page is taken off the width: x = -5 with w = 20 becomes x = 0 with
		// w = 15.
		w += x;
		x = 0;
	}
	if (x + w >= SCREEN_W)
		w = SCREEN_W - x;
	if (y < 0) {
		h += y;
		y = 0;
	}
	if (y + h >= SCREEN_H)
		h = SCREEN_H - y;
	// Needed after the cuts, as a rectangle that ends exactly at the page's edge passes the first
	// test: x = -5 with w = 5 is left with width 0.
	if (w <= 0 || h <= 0)
		return;
	ScreenRect &r = _dirtyRects[_numDirtyRects++];
	r.x = x;
	r.y = y;
	r.w = w;
	r.h = h;
}

// Gives the overlay belonging to a page, or null for pages above 3 and when overlays are off.
// Callers take null as nothing to do, so they need no test of the resolution themselves.
uint8 *Screen::overlayOf(int pageNum) {
	if (!_useOverlays)
		return 0;
	if (pageNum == 0 || pageNum == 1)
		return _sjisOverlayPtrs[0];
	if (pageNum == 2 || pageNum == 3)
		return _sjisOverlayPtrs[1];
	return 0;
}

// Makes the overlay transparent over an area given in page pixels, doubling the coordinates. Rows
// stop at the bottom edge, but x and w are used as given and must lie on the page.
void Screen::clearOverlayRect(int pageNum, int x, int y, int w, int h) {
	uint8 *overlay = overlayOf(pageNum);
	if (!overlay || w <= 0 || h <= 0)
		return;
	for (int row = 2 * y; row < 2 * (y + h) && row < SCREEN_OVL_H; ++row)
		memset(overlay + row * SCREEN_OVL_W + 2 * x, kOverlayTransparent, 2 * w);
}

// Keeps the overlay in step with a copy between pages; both areas must lie on their pages.
// Coordinates are in page pixels, so h page lines mean 2 * h overlay rows.
void Screen::copyOverlayRegion(int x1, int y1, int x2, int y2, int w, int h, int srcPage, int dstPage) {
	const uint8 *src = overlayOf(srcPage);
	uint8 *dst = overlayOf(dstPage);
	if (!dst || w <= 0 || h <= 0)
		return;
	// A page without an overlay writes over the text of the destination's.
	if (!src) {
		clearOverlayRect(dstPage, x2, y2, w, h);
		return;
	}
	if (src == dst && x1 == x2 && y1 == y2)
		return;
	// Pages 0 and 1 share one overlay: rows go in the order that reads each
	// one before it is overwritten.
	const bool bottomFirst = src == dst && y2 > y1;
	for (int i = 0; i < 2 * h; ++i) {
		const int row = bottomFirst ? 2 * h - 1 - i : i;
		// memmove rather than memcpy, because a sideways copy within one overlay makes source and
		// destination of the same row overlap.
		memmove(dst + (2 * y2 + row) * SCREEN_OVL_W + 2 * x2, src + (2 * y1 + row) * SCREEN_OVL_W + 2 * x1, 2 * w);
	}
}

// To be called when pixels of a page are replaced: it queues the area if the page is visible and
// removes overlay text, which would otherwise stay on top of the new pixels.
void Screen::markPageChanged(int pageNum, int x, int y, int w, int h) {
	if (pageNum == 0 || pageNum == 1)
		addDirtyRect(x, y, w, h);
	clearOverlayRect(pageNum, x, y, w, h);
}

// Writing through this pointer is not noticed: the caller has to queue the area and deal with the
// overlay itself.
uint8 *Screen::getPagePtr(int pageNum) {
	KYRA_ASSERT_NAMED(pageNum >= 0 && pageNum < SCREEN_PAGE_NUM, "pageNum < SCREEN_PAGE_NUM");
	return _pagePtrs[pageNum];
}

const uint8 *Screen::getCPagePtr(int pageNum) const {
	KYRA_ASSERT_NAMED(pageNum >= 0 && pageNum < SCREEN_PAGE_NUM, "pageNum < SCREEN_PAGE_NUM");
	return _pagePtrs[pageNum];
}

// Queues the area already when the pointer is handed out, on the assumption that the caller is
// about to write there. Only the corner is checked; w and h serve the dirty rectangle alone, and
// the overlay is left as it is.
uint8 *Screen::getPageRect(int pageNum, int x, int y, int w, int h) {
	KYRA_ASSERT_NAMED(pageNum >= 0 && pageNum < SCREEN_PAGE_NUM, "pageNum < SCREEN_PAGE_NUM");
	KYRA_ASSERT(x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H);
	if (pageNum == 0 || pageNum == 1)
		addDirtyRect(x, y, w, h);
	return _pagePtrs[pageNum] + y * SCREEN_W + x;
}

// Returns the page used before, so that a caller can switch for a while and then restore it.
int Screen::setCurPage(int pageNum) {
	KYRA_ASSERT_NAMED(pageNum >= 0 && pageNum < SCREEN_PAGE_NUM, "pageNum < SCREEN_PAGE_NUM");
	const int previous = _curPage;
	_curPage = pageNum;
	return previous;
}

void Screen::clearPage(int pageNum) {
	KYRA_ASSERT_NAMED(pageNum >= 0 && pageNum < SCREEN_PAGE_NUM, "pageNum < SCREEN_PAGE_NUM");
	if (pageNum == 0 || pageNum == 1)
		_forceFullUpdate = true;
	memset(getPagePtr(pageNum), 0, SCREEN_PAGE_SIZE);
	clearOverlayRect(pageNum, 0, 0, SCREEN_W, SCREEN_H);
}

void Screen::clearCurPage() {
	clearPage(_curPage);
}

void Screen::copyPage(int srcPage, int dstPage) {
	uint8 *src = getPagePtr(srcPage);
	uint8 *dst = getPagePtr(dstPage);
	// A page and its twin share one buffer, and memcpy must not be given overlapping memory.
	if (src != dst)
		memcpy(dst, src, SCREEN_W * SCREEN_H);
	// Run even for twin pages, where it finds the same overlay at the same place and returns. From
	// a page without an overlay it clears the destination's text.
	copyOverlayRegion(0, 0, 0, 0, SCREEN_W, SCREEN_H, srcPage, dstPage);
	if (dstPage == 0 || dstPage == 1)
		_forceFullUpdate = true;
}

uint8 Screen::getPagePixel(int pageNum, int x, int y) {
	KYRA_ASSERT_NAMED(pageNum >= 0 && pageNum < SCREEN_PAGE_NUM, "pageNum < SCREEN_PAGE_NUM");
	KYRA_ASSERT(x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H);
	return _pagePtrs[pageNum][y * SCREEN_W + x];
}

void Screen::setPagePixel(int pageNum, int x, int y, uint8 color) {
	KYRA_ASSERT_NAMED(pageNum >= 0 && pageNum < SCREEN_PAGE_NUM, "pageNum < SCREEN_PAGE_NUM");
	KYRA_ASSERT(x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H);
	markPageChanged(pageNum, x, y, 1, 1);
	_pagePtrs[pageNum][y * SCREEN_W + x] = color;
}

void Screen::setScreenDim(int dim) {
	// Looked up first: a bad number stops with an error before _curDimIndex changes.
	_curDim = getScreenDim(dim);
	_curDimIndex = dim;
}

int Screen::screenDimTableCount() const {
	return _vm->gameFlags().gameNumber == kGameKyra1 ? kScreenDimTableCount : kScreenDimTableCountK3;
}

const ScreenDim *Screen::firstGameScreenDim(int dim) const {
	// A negative number fails as one past the table does.
	if (dim < 0 || dim >= kScreenDimTableCount)
		error("Assertion failed dim < _screenDimTableCount (%s, %d)", __FILE__, __LINE__);
	return &kScreenDimTable[dim];
}

const ScreenDim *Screen::getScreenDim(int dim) const {
	if (_vm->gameFlags().gameNumber == kGameKyra1)
		return firstGameScreenDim(dim);
	if (dim < 0 || dim >= kScreenDimTableCountK3)
		error("Assertion failed dim < _screenDimTableCountK3 (%s, %d)", __FILE__, __LINE__);
	return &kScreenDimTableK3[dim];
}

// Remembers the pages' buffers, not their contents, so later drawing on page1 changes the mask
// that getShapeFlag1, getShapeFlag2 and the block methods work on.
void Screen::setShapePages(int page1, int page2) {
	_shapePages[0] = getPagePtr(page1);
	_shapePages[1] = getPagePtr(page2);
}

// Copies a rectangle between pages. In flags, 1 mirrors each row, 2 cuts the area to the
// destination page first, and 4 copies colour 0 as well; without 4, pixels of colour 0 leave the
// destination as it was. Without 2, an area that reaches over the edge fails the checks below.
void Screen::copyRegion(int x1, int y1, int x2, int y2, int w, int h, int srcPage, int dstPage, int flags) {
	if (flags & 2) {
		if (!clipDestinationSpan(x1, x2, w, SCREEN_W) || !clipDestinationSpan(y1, y2, h, SCREEN_H))
			return;
	}
	if (w <= 0 || h <= 0)
		return;
	// The checks also refuse negative corners, which would reach before the
	// page.
	KYRA_ASSERT_NAMED(x1 >= 0 && y1 >= 0 && x1 + w <= SCREEN_W && y1 + h <= SCREEN_H,
	                  "x1 + w <= SCREEN_W && y1 + h <= SCREEN_H");
	KYRA_ASSERT_NAMED(x2 >= 0 && y2 >= 0 && x2 + w <= SCREEN_W && y2 + h <= SCREEN_H,
	                  "x2 + w <= SCREEN_W && y2 + h <= SCREEN_H");
	const uint8 *src = getPagePtr(srcPage) + y1 * SCREEN_W + x1;
	uint8 *dst = getPagePtr(dstPage) + y2 * SCREEN_W + x2;
	if (dstPage == 0 || dstPage == 1)
		addDirtyRect(x2, y2, w, h);
	copyOverlayRegion(x1, y1, x2, y2, w, h, srcPage, dstPage);

	const bool mirror = (flags & 1) != 0;
	const bool copyZero = (flags & 4) != 0;
	// A region copied onto itself keeps every pixel.
	if (src == dst && !mirror)
		return;
	for (int row = 0; row < h; ++row, src += SCREEN_W, dst += SCREEN_W) {
		if (!mirror && copyZero) {
			// With colour 0 included and no mirroring a row is a plain block move; memmove allows
			// it to overlap itself.
			memmove(dst, src, w);
			continue;
		}
		int col = 0;
		const uintptr_t from = (uintptr_t)src, to = (uintptr_t)dst;
		if (!mirror && (to < from || to >= from + w)) {
			// Eight pixels at a time where the row does not overlap itself,
			// or is copied to the left (every source pixel is read before
			// the destination's writes reach it): the destination keeps
			// its bytes where the source's are 0.
			const uint64 low7 = 0x7F7F7F7F7F7F7F7FULL;
			for (; col + 8 <= w; col += 8) {
				// The groups of eight go through memcpy because a row may start at any address,
				// not just at a multiple of 8.
				uint64 from8, to8;
				memcpy(&from8, src + col, 8);
				memcpy(&to8, dst + col, 8);
				// 0x80 in each byte that is 0, without carries between bytes.
				const uint64 zeros = ~(((from8 & low7) + low7) | from8 | low7);
				// Turns each 0x80 marker into a full 0xFF byte. A source byte 0x00 gives 0x7F
				// before the inversion and so 0x80, then 0xFF, keeping the destination; 0x05 and
				// 0x80 both give 0xFF before it and so 0, taking the source.
				const uint64 keep = (zeros >> 7) * 0xFF;
				to8 = (to8 & keep) | (from8 & ~keep);
				memcpy(dst + col, &to8, 8);
			}
		}
		// Handles the last pixels that do not fill a group of eight, and the entire row when the
		// fast path was not taken.
		for (; col < w; ++col) {
			const uint8 pixel = src[col];
			if (!pixel && !copyZero)
				continue;
			// Mirroring fills the row from its right end: with w = 4, source columns 0, 1, 2, 3
			// land in 3, 2, 1, 0.
			dst[mirror ? w - 1 - col : col] = pixel;
		}
	}
}

// Packs the rows without gaps, so dest needs w * h bytes. The overlay is not part of the copy.
void Screen::copyRegionToBuffer(int pageNum, int x, int y, int w, int h, uint8 *dest) {
	KYRA_ASSERT(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= SCREEN_W && y + h <= SCREEN_H);
	const uint8 *src = getPagePtr(pageNum) + y * SCREEN_W + x;
	for (int row = 0; row < h; ++row, src += SCREEN_W, dest += w)
		memcpy(dest, src, w);
}

// The counterpart of copyRegionToBuffer. Colour 0 is written like any other, and overlay text on
// the area is erased; a caller that wants text there must put it back afterwards.
void Screen::copyBlockToPage(int pageNum, int x, int y, int w, int h, const uint8 *src) {
	KYRA_ASSERT(x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= SCREEN_W && y + h <= SCREEN_H);
	uint8 *dst = getPagePtr(pageNum) + y * SCREEN_W + x;
	markPageChanged(pageNum, x, y, w, h);
	for (int row = 0; row < h; ++row, dst += SCREEN_W, src += w)
		memcpy(dst, src, w);
}

// Here x and w count 8-pixel columns while y and h count lines. A negative corner is moved to 0
// with the size unchanged, so the block shifts rather than losing its left or upper part.
void Screen::copyCurPageBlock(int x, int y, int w, int h, uint8 *dst) {
	if (x < 0)
		x = 0;
	else if (x > 39)
		return;
	if (y < 0)
		y = 0;
	else if (y > 199)
		return;
	// The buffer keeps the caller's width even where the page cuts the
	// block, as copyFromCurPageBlock reads it back.
	const int bufferPitch = w * 8;
	// Example: x = 38, w = 4 leaves 2 columns. 16 bytes are written per row while dst advances by
	// 32, and the other 16 keep their old contents.
	w = MIN(w, 40 - x);
	h = MIN(h, 200 - y);
	if (w <= 0 || h <= 0)
		return;
	const uint8 *src = getPagePtr(_curPage) + y * SCREEN_W + x * 8;
	for (int row = 0; row < h; ++row, src += SCREEN_W, dst += bufferPitch)
		memcpy(dst, src, w * 8);
}

void Screen::copyFromCurPageBlock(int x, int y, int w, int h, const uint8 *src) {
	if (x < 0)
		x = 0;
	else if (x > 39)
		return;
	if (y < 0)
		y = 0;
	else if (y > 199)
		return;
	// Rows in the buffer are spaced by the uncut width, so a block that is cut at the right edge
	// still finds the start of each row.
	const int sourcePitch = w * 8;
	w = MIN(w, 40 - x);
	h = MIN(h, 200 - y);
	if (w <= 0 || h <= 0)
		return;
	uint8 *dst = getPagePtr(_curPage) + y * SCREEN_W + x * 8;
	markPageChanged(_curPage, x * 8, y, w * 8, h);
	for (int row = 0; row < h; ++row, dst += SCREEN_W, src += sourcePitch)
		memcpy(dst, src, w * 8);
}

void Screen::copyScreenToRect(int x, int y, int w, int h, uint8 *dst) {
	copyRegionToBuffer(0, x * 8, y, w * 8, h, dst);
}

void Screen::copyScreenFromRect(int x, int y, int w, int h, const uint8 *src) {
	copyBlockToPage(0, x * 8, y, w * 8, h, src);
}

// Brings lines of a page to page 0, writing only pixels that differ from seqBuf, the copy of what
// was brought last. The comparison is not with page 0 itself, so things drawn there stay wherever
// the source has not changed. seqBuf starts at line y, not at the top of the page, and needs h *
// SCREEN_W bytes.
void Screen::copyToPage0(int y, int h, uint8 page, uint8 *seqBuf) {
	KYRA_ASSERT_NAMED(y >= 0 && h >= 0 && y + h <= SCREEN_H, "y + h <= SCREEN_H");
	const uint8 *src = getPagePtr(page) + y * SCREEN_W;
	uint8 *dst = getPagePtr(0) + y * SCREEN_W;
	for (int i = 0; i < h * SCREEN_W; ++i) {
		if (seqBuf[i] != src[i]) {
			seqBuf[i] = src[i];
			dst[i] = src[i];
		}
	}
	addDirtyRect(0, y, SCREEN_W, h);
	clearOverlayRect(0, 0, y, SCREEN_W, h);
}

// Both corners belong to the rectangle, hence the + 1 in width and height: x1 = x2 fills one
// column. A pageNum of -1 means the current page, and swapped corners draw nothing.
void Screen::fillRect(int x1, int y1, int x2, int y2, uint8 color, int pageNum) {
	KYRA_ASSERT_NAMED(x1 >= 0 && y1 >= 0 && x2 < SCREEN_W && y2 < SCREEN_H, "x2 < SCREEN_W && y2 < SCREEN_H");
	if (pageNum == -1)
		pageNum = _curPage;
	if (x2 < x1 || y2 < y1)
		return;
	uint8 *dst = getPagePtr(pageNum) + y1 * SCREEN_W + x1;
	markPageChanged(pageNum, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
	for (int row = y1; row <= y2; ++row, dst += SCREEN_W)
		memset(dst, color, x2 - x1 + 1);
}

void Screen::drawLine(bool vertical, int x, int y, int length, int color) {
	// Both checks also keep the start on the page and the length positive,
	// as the line is drawn from its start.
	const bool start = x >= 0 && y >= 0 && length >= 0;
	if (vertical)
		KYRA_ASSERT_NAMED(start && (y + length) <= SCREEN_H && x < SCREEN_W, "(y + length) <= SCREEN_H");
	else
		KYRA_ASSERT_NAMED(start && (x + length) <= SCREEN_W && y < SCREEN_H, "(x + length) <= SCREEN_W");
	uint8 *dst = getPagePtr(_curPage) + y * SCREEN_W + x;
	if (vertical) {
		for (int i = 0; i < length; ++i, dst += SCREEN_W)
			*dst = (uint8)color;
		markPageChanged(_curPage, x, y, 1, length);
	} else {
		memset(dst, color, length);
		markPageChanged(_curPage, x, y, length, 1);
	}
}

// Draws a vertical line if both x are equal, otherwise a horizontal one at y1 that ignores y2.
// Coordinates are pulled to the nearest edge instead of being cut, so a line wholly outside the
// page appears on its border.
void Screen::drawClippedLine(int x1, int y1, int x2, int y2, int color) {
	x1 = CLIP(x1, 0, SCREEN_W - 1);
	x2 = CLIP(x2, 0, SCREEN_W - 1);
	y1 = CLIP(y1, 0, SCREEN_H - 1);
	if (x1 == x2) {
		y2 = CLIP(y2, 0, SCREEN_H - 1);
		// drawLine goes only right or down, so the smaller end becomes the start. The + 1 counts
		// both ends: from 10 to 12 are 3 pixels.
		drawLine(true, x1, MIN(y1, y2), ABS(y2 - y1) + 1, color);
	} else {
		drawLine(false, MIN(x1, x2), y1, ABS(x2 - x1) + 1, color);
	}
}

void Screen::drawBox(int x1, int y1, int x2, int y2, int color) {
	drawClippedLine(x1, y1, x2, y1, color);
	drawClippedLine(x1, y1, x1, y2, color);
	drawClippedLine(x2, y1, x2, y2, color);
	drawClippedLine(x1, y2, x2, y2, color);
}

// Queues an area for bitBlitRects, which copies it from page 2 to page 0. A full queue is an
// error, not a silent loss.
void Screen::addBitBlitRects(int x, int y, int w, int h) {
	if (_bitBlitNum >= kMaxBitBlitRects)
		error("too many bit blit rects");
	// Only the part on the screen is copied later; an empty or off-screen
	// rectangle still takes its place in the queue, copying nothing.
	ScreenRect &r = _bitBlitRects[_bitBlitNum++];
	r.x = r.y = r.w = r.h = 0;
	if (w <= 0 || h <= 0)
		return;
	// Rect holds 16-bit values, so the edges are limited before the casts and cannot wrap. The
	// limits lie outside the page, which leaves the result the same: x = -400, w = 500 gives edges
	// -320 and 100, cut to 0 .. 100.
	Common::Rect area((int16)CLIP<int>(x, -SCREEN_W, SCREEN_W), (int16)CLIP<int>(y, -SCREEN_H, SCREEN_H),
	                  (int16)CLIP<int>(x + w, -SCREEN_W, SCREEN_W), (int16)CLIP<int>(y + h, -SCREEN_H, SCREEN_H));
	area.clip(SCREEN_W, SCREEN_H);
	if (area.width() <= 0 || area.height() <= 0)
		return;
	r.x = area.left;
	r.y = area.top;
	r.w = area.width();
	r.h = area.height();
}

void Screen::bitBlitRects() {
	for (int i = 0; i < _bitBlitNum; ++i) {
		const ScreenRect &r = _bitBlitRects[i];
		// With flags 0, colour 0 on page 2 leaves page 0 untouched. copyRegion also queues the
		// area for the screen, and returns early for an empty entry.
		copyRegion(r.x, r.y, r.x, r.y, r.w, r.h, 2, 0, 0);
	}
	_bitBlitNum = 0;
}

// Returns 1 where bit 7 of the mask is clear and 0 where it is set. Points off the page count as
// blocked, so callers need not test the edges.
int Screen::getShapeFlag1(int x, int y) {
	KYRA_ASSERT(_shapePages[0]);
	if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H)
		return 0;
	return (_shapePages[0][y * SCREEN_W + x] & 0x80) ? 0 : 1;
}

// The low three bits of the mask are the priority, 0 to 7; a point off the page gives 0.
int Screen::getShapeFlag2(int x, int y) {
	KYRA_ASSERT(_shapePages[0]);
	if (x < 0 || x >= SCREEN_W || y < 0 || y >= SCREEN_H)
		return 0;
	return _shapePages[0][y * SCREEN_W + x] & 7;
}

// The highest priority under the 16 columns around x on the given rows,
// at least 1.
static int highestLayer(Screen &screen, int x, int firstRow, int lastRow) {
	int layer = 1;
	for (int row = firstRow; row <= lastRow; ++row) {
		for (int col = x - 8; col <= x + 7; ++col) {
			// Columns and rows beyond the page read as 0 and so cannot raise the result. 7 is the
			// highest value three bits can hold, so the search may stop there.
			const int value = screen.getShapeFlag2(col, row);
			if (value == 7)
				return 7;
			layer = MAX(layer, value);
		}
	}
	return layer;
}

// Looks only at the single line just above y.
int Screen::getDrawLayer(int x, int y) {
	return highestLayer(*this, x, y - 1, y - 1);
}

int Screen::getDrawLayer2(int x, int y, int height) {
	return highestLayer(*this, x, y - height - 1, y - 2);
}

// Sets or clears the walk-blocking bit 7 of the mask pixels in a rectangle.
static void markMaskRegion(uint8 *mask, int x, int y, int width, int height, bool blocked) {
	// The area is cut to the page, so it may reach over any edge. Only bit 7 changes; the priority
	// bits for getDrawLayer stay.
	for (int row = MAX(y, 0); row < MIN(y + height, (int)SCREEN_H); ++row) {
		for (int col = MAX(x, 0); col < MIN(x + width, (int)SCREEN_W); ++col) {
			if (blocked)
				mask[row * SCREEN_W + col] |= 0x80;
			else
				mask[row * SCREEN_W + col] &= 0x7F;
		}
	}
}

// Clears the bit, after which getShapeFlag1 returns 1 in the area.
void Screen::blockInRegion(int x, int y, int width, int height) {
	KYRA_ASSERT(_shapePages[0]);
	markMaskRegion(_shapePages[0], x, y, width, height, false);
}

// Sets the bit, after which getShapeFlag1 returns 0 in the area.
void Screen::blockOutRegion(int x, int y, int width, int height) {
	KYRA_ASSERT(_shapePages[0]);
	markMaskRegion(_shapePages[0], x, y, width, height, true);
}

// The bytes needed for a block of w 8-pixel columns and h lines: 3 by 10 gives 240. Sizes are
// first limited to 1 .. 40 and 1 .. 200, so the result is never 0 and never more than one page.
int Screen::getRectSize(int w, int h) {
	w = CLIP(w, 1, 40);
	h = CLIP(h, 1, 200);
	return w * h * 8;
}

// Moves a rectangle onto the page without changing its size: x = 310 with w = 20 becomes x = 300.
// The size must fit the page, since a wider one would end up with a negative x.
void Screen::rectClip(int &x, int &y, int w, int h) {
	if (x < 0)
		x = 0;
	else if (x + w >= SCREEN_W)
		x = SCREEN_W - w;
	if (y < 0)
		y = 0;
	else if (y + h >= SCREEN_H)
		y = SCREEN_H - h;
}

// Keeps the copy in memory; the file name appears only in the debug output. There is one slot for
// each pair of twin pages, so saving page 3 replaces what was saved for page 2.
void Screen::savePageToDisk(const char *file, int page) {
	debugChannel(9, kDebugScreen, "Screen::savePageToDisk('%s', %d)", file, page);
	const int slot = page / 2;
	if (!_saveLoadPage[slot])
		_saveLoadPage[slot] = new uint8[kPageStoreSize];
	memcpy(_saveLoadPage[slot], getPagePtr(page), kPageStoreSize);
	if (_useOverlays) {
		uint8 *overlay = overlayOf(page);
		if (!overlay) {
			warning("trying to save unsupported overlay page %d", page);
			return;
		}
		if (!_saveLoadPageOvl[slot])
			_saveLoadPageOvl[slot] = new uint8[SCREEN_OVL_SIZE];
		memcpy(_saveLoadPageOvl[slot], overlay, SCREEN_OVL_SIZE);
	}
}

// Restoring uses the stored copy up: its memory is freed, and a second call without another save
// only gives a warning.
void Screen::loadPageFromDisk(const char *file, int page) {
	debugChannel(9, kDebugScreen, "Screen::loadPageFromDisk('%s', %d)", file, page);
	const int slot = page / 2;
	if (!_saveLoadPage[slot]) {
		warning("page %d was not stored before it was restored", page);
		return;
	}
	// Has to come before the overlay is restored, because copyBlockToPage clears the overlay of
	// the page.
	copyBlockToPage(page, 0, 0, SCREEN_W, SCREEN_H, _saveLoadPage[slot]);
	delete[] _saveLoadPage[slot];
	_saveLoadPage[slot] = 0;
	if (_useOverlays) {
		uint8 *overlay = overlayOf(page);
		if (!overlay)
			warning("trying to restore unsupported overlay page %d", page);
		else if (_saveLoadPageOvl[slot])
			memcpy(overlay, _saveLoadPageOvl[slot], SCREEN_OVL_SIZE);
	}
	delete[] _saveLoadPageOvl[slot];
	_saveLoadPageOvl[slot] = 0;
}

// Drops a stored page without showing it. Null pointers mark the slot as empty, and deleting an
// empty slot does nothing.
void Screen::deletePageFromDisk(int page) {
	const int slot = page / 2;
	delete[] _saveLoadPage[slot];
	_saveLoadPage[slot] = 0;
	delete[] _saveLoadPageOvl[slot];
	_saveLoadPageOvl[slot] = 0;
}

// Palettes.

uint8 *Screen::getPalette(int num) {
	// 0 is the current palette. On the Amiga, 1 to 5 are areas further along the same block;
	// elsewhere 1 to 3 are separate buffers.
	KYRA_ASSERT_NAMED(num >= 0 && num < (isAmiga() ? 6 : 4), "num >= 0 && num < (_vm->gameFlags().platform == Common::kPlatformAmiga ? 6 : 4)");
	if (num == 0)
		return _currentPalette;
	if (isAmiga())
		return _currentPalette + kAmigaPaletteSize * num;
	return _palettes[num - 1];
}

void Screen::loadPalette(const char *filename, uint8 *palData) {
	uint32 fileSize = 0;
	uint8 *data = _vm->resource()->fileData(filename, &fileSize);
	// A file that gives no data, or a null palData, leaves the palette as it was.
	if (data && palData) {
		debugChannel(3, kDebugScreen, "Loading a palette of size %u from '%s'", fileSize, filename);
		if (isAmiga()) {
			KYRA_ASSERT(fileSize % 2 == 0);
			KYRA_ASSERT(fileSize / 2 <= 256);
		}
		loadPalette(data, palData, (int)fileSize);
	}
	delete[] data;
}

void Screen::loadPalette(const uint8 *data, uint8 *palData, int bytes) {
	if (isAmiga()) {
		KYRA_ASSERT(bytes % 2 == 0);
		KYRA_ASSERT(bytes / 2 <= 256);
		// Files hold several 32-colour palettes one after the other; they
		// run on into the areas of the palette block behind the buffer,
		// which has room for 256 colours from any of its areas.
		const int colors = bytes / 2;
		// From the last area getPalette offers, at 5 * 96 = 480, 256 colours of 3 bytes end at 480
		// + 768 = 1248, exactly the end of the block.
		for (int i = 0; i < colors; ++i) {
			const uint8 first = data[i * 2];
			const uint8 second = data[i * 2 + 1];
			// Two bytes hold one colour with 4 bits per component, red alone in the first. The
			// factor 4 brings them to the 6-bit range: 0x0F 0xA5 becomes 60, 40, 20.
			palData[i * 3 + 0] = (uint8)((first & 0x0F) * 4);
			palData[i * 3 + 1] = (uint8)(((second >> 4) & 0x0F) * 4);
			palData[i * 3 + 2] = (uint8)((second & 0x0F) * 4);
		}
		return;
	}
	// A palette never holds more than 256 colours; longer data is cut.
	memcpy(palData, data, MIN(bytes, (int)kPaletteSize));
}

void Screen::setScreenPalette(const uint8 *palData) {
	const int colors = isAmiga() ? 32 : 256;
	// fadePalette later starts from this copy. A caller may pass _screenPalette itself, in which
	// case there is nothing to copy.
	if (palData != _screenPalette)
		memcpy(_screenPalette, palData, colors * 3);
	uint8 system[256 * 4];
	for (int i = 0; i < colors; ++i) {
		system[i * 4 + 0] = to8BitComponent(palData[i * 3 + 0]);
		system[i * 4 + 1] = to8BitComponent(palData[i * 3 + 1]);
		system[i * 4 + 2] = to8BitComponent(palData[i * 3 + 2]);
		system[i * 4 + 3] = 0;
	}
	_system->setPalette(system, 0, colors);
}

void Screen::setPaletteIndex(uint8 index, uint8 red, uint8 green, uint8 blue) {
	// Only 32 colours are sent on the Amiga, and entries beyond them belong to the next area of
	// the palette block.
	if (isAmiga() && index >= 32)
		return;
	_currentPalette[index * 3 + 0] = red;
	_currentPalette[index * 3 + 1] = green;
	_currentPalette[index * 3 + 2] = blue;
	setScreenPalette(_currentPalette);
}

// Moves the shown palette towards palData in about delay ticks of 1/60 second, of which only the
// low 8 bits count. _currentPalette is not touched, which is why fadeFromBlack can return to it
// after fadeToBlack.
void Screen::fadePalette(const uint8 *palData, int delay) {
	// Puts pending drawing on the screen first, because the steps below only refresh the backend
	// and do not send the queue.
	updateScreen();
	uint8 fadePal[kPaletteSize];
	memcpy(fadePal, _screenPalette, kPaletteSize);
	const int bytes = isAmiga() ? kAmigaPaletteSize : kPaletteSize;

	int maxDiff = 0;
	for (int i = 0; i < bytes; ++i)
		maxDiff = MAX(maxDiff, ABS(fadePal[i] - palData[i]));

	// The time per unit of colour, in 1/256 ticks. With delay 10 and a largest difference of 63:
	// 10 * 256 / 63 = 40.
	int16 delayInc = (int16)((delay & 0xFF) << 8);
	if (maxDiff != 0)
		delayInc = (int16)(delayInc / maxDiff);

	int stepSize = 1;
	int stepDelay = delayInc;
	if (maxDiff != 0 && delayInc < 512) {
		stepSize = 2;
		// Enlarges the step until it lasts at least two ticks: at 40 per unit, 13 units make 520.
		// A step larger than the greatest difference also ends the search, so a delay of 0 goes to
		// the target in one step.
		while (!(stepSize * delayInc > 511 || stepSize > maxDiff))
			++stepSize;
		stepDelay = stepSize * delayInc;
	}

	int accumulator = 0;
	while (!_vm->quitRequested()) {
		bool changed = false;
		for (int i = 0; i < bytes; ++i) {
			const int diff = palData[i] - fadePal[i];
			if (!diff)
				continue;
			changed = true;
			// The last step is limited to what is left, so components with a small difference
			// reach their target early and then wait there.
			if (diff > 0)
				fadePal[i] = (uint8)(fadePal[i] + MIN(diff, stepSize));
			else
				fadePal[i] = (uint8)(fadePal[i] - MIN(-diff, stepSize));
		}
		if (!changed)
			return;
		setScreenPalette(fadePal);
		_system->updateScreen();
		const int wait = ((accumulator + stepDelay) >> 8) * 1000 / 60;
		// The fraction of a tick is carried into the next step. At 520 each step waits 2 ticks, or
		// 33 ms, and the remaining 8 add up until they make an extra tick.
		accumulator = (accumulator + stepDelay) & 0xFF;
		// A delay of 128 or more makes the 16-bit step delay negative: such a
		// fade steps without waiting rather than waiting for ever. A step
		// still makes its pass over the input, so a quit is seen.
		_vm->delay(wait > 0 ? wait : 0);
	}
	// Reached only on a quit request: the target is shown at once instead of a half-faded palette.
	setScreenPalette(palData);
	_system->updateScreen();
}

void Screen::fadeToBlack(int delay) {
	static const uint8 black[kPaletteSize] = { 0 };
	fadePalette(black, delay);
}

void Screen::fadeFromBlack(int delay) {
	fadePalette(_currentPalette, delay);
}

// Fades a range of colours to a palette from the resource table and then makes that change
// permanent. The other colours fade to _currentPalette, so they move too if the screen was showing
// something else.
void Screen::fadeSpecialPalette(int palIndex, int startIndex, int size, int fadeTime) {
	int count = 0;
	const uint8 *const *table = _vm->staticres()->loadPaletteTable(kPaletteList, count);
	KYRA_ASSERT_NAMED(table && palIndex >= 0 && palIndex < count && table[palIndex], "_vm->palTable1()[palIndex]");
	KYRA_ASSERT(_currentPalette);
	if (startIndex < 0 || size < 0 || startIndex + size > 256) {
		warning("special palette range %d+%d outside the palette", startIndex, size);
		return;
	}
	uint8 tempPal[kPaletteSize];
	memcpy(tempPal, _currentPalette, kPaletteSize);
	// The special palettes hold the colours they replace, from their start.
	memcpy(tempPal + startIndex * 3, table[palIndex], size * 3);
	fadePalette(tempPal, fadeTime * 18);
	// Done after the fade, so that later fades and setPaletteIndex start from the new colours.
	memcpy(_currentPalette + startIndex * 3, tempPal + startIndex * 3, size * 3);
	setScreenPalette(_currentPalette);
	_system->updateScreen();
}

// The mouse cursor.

void Screen::hideMouse() {
	// Calls may be nested; each one needs its own showMouse before the cursor comes back.
	++_mouseLockCount;
	CursorMan.showMouse(false);
}

void Screen::showMouse() {
	// Only the call that releases the last lock shows the cursor. With no lock held the count
	// stays 0, so a surplus call cannot upset later pairs.
	if (_mouseLockCount == 1)
		CursorMan.showMouse(true);
	if (_mouseLockCount > 0)
		--_mouseLockCount;
}

// Draws the shape on page 8, reads it back as a plain block and makes that the cursor, with x and
// y as its hot spot. Whatever was in the upper left of page 8 is lost.
void Screen::setMouseCursor(int x, int y, const uint8 *shape) {
	if (!shape)
		return;
	int mouseWidth = shapeWidth(shape) + 2;
	int mouseHeight = shapeHeight(shape);
	if (isDoubleResolution()) {
		mouseWidth *= 2;
		mouseHeight *= 2;
	}
	// In double resolution the enlarged copy lies to the right of the area for the drawn shape, so
	// the cursor may take at most half the page's width.
	if (mouseWidth <= 0 || mouseHeight <= 0 || mouseWidth > SCREEN_W / (isDoubleResolution() ? 2 : 1) || mouseHeight > SCREEN_H)
		return;

	// The scratch page is cleared one column and one line beyond the
	// cursor: a wider shape drawn there before leaves nothing at its edge.
	const int clearRight = MIN(mouseWidth, SCREEN_W - 1);
	const int clearBottom = MIN(mouseHeight, SCREEN_H - 1);
	uint8 *cursor = new uint8[mouseWidth * mouseHeight];
	fillRect(0, 0, clearRight, clearBottom, 0, 8);
	drawShape(8, shape, 0, 0, 0, 0);
	int readColumn = 0;
	if (isDoubleResolution()) {
		// The shape drawn at its own size, every pixel then doubled beside it.
		uint8 *page8 = getPagePtr(8);
		const int w = mouseWidth / 2, h = mouseHeight / 2;
		for (int row = h - 1; row >= 0; --row)
			for (int col = w - 1; col >= 0; --col) {
				// The copy starts at column mouseWidth, beyond the drawn shape, so no source pixel
				// is overwritten. With mouseWidth 36, pixel (3, 1) goes to columns 42 and 43 of
				// rows 2 and 3.
				const uint8 pixel = page8[row * SCREEN_W + col];
				for (int dy = 0; dy < 2; ++dy)
					for (int dx = 0; dx < 2; ++dx)
						page8[(row * 2 + dy) * SCREEN_W + mouseWidth + col * 2 + dx] = pixel;
			}
		readColumn = mouseWidth;
	}
	CursorMan.showMouse(false);
	copyRegionToBuffer(8, readColumn, 0, mouseWidth, mouseHeight, cursor);
	// The 0 after the hot spot is the transparent colour, matching the cleared background around
	// the shape.
	CursorMan.replaceCursor(cursor, mouseWidth, mouseHeight, x, y, 0, 1);
	CursorMan.showMouse(true);
	delete[] cursor;
	_system->updateScreen();
}

// Effects.

void Screen::shakeScreen(int times) {
	while (times--) {
		_system->setShakePos(4);
		_system->updateScreen();
		_system->setShakePos(0);
		_system->updateScreen();
	}
}

namespace {

// A pixel of a shuffle step, at its row's start plus its column. A
// transparent step keeps the destination's pixel where the source has
// colour 0, without a branch.
template<bool kTransparent>
inline void shufflePixel(uint8 *dst, const uint8 *src, int at) {
	const uint8 s = src[at];
	if (!kTransparent) {
		dst[at] = s;
		return;
	}
	// All ones for colour 0, else 0.
	const uint8 keep = (uint8)(0 - (((unsigned)s - 1) >> 31));
	// Colour 0 gives keep = 0xFF and the old pixel remains; colour 5 gives keep = 0, which empties
	// the old value so that the OR leaves 5.
	dst[at] = (uint8)((dst[at] & keep) | s);
}

// n pixels of a shuffle step, eight at a time: the screen's shuffles
// spend their time here, and a test per pixel cost about as much as the
// pixel.
template<bool kTransparent>
void shuffleRun(uint8 *dst, const uint8 *src, const int *rows, const int *columns, int n) {
	// Pixel k lies at rows[k] + columns[k]; both arrays need n entries. The offsets already
	// include the area's corner, so dst and src are the starts of their pages.
	int k = 0;
	for (; k + 8 <= n; k += 8) {
		shufflePixel<kTransparent>(dst, src, rows[k] + columns[k]);
		shufflePixel<kTransparent>(dst, src, rows[k + 1] + columns[k + 1]);
		shufflePixel<kTransparent>(dst, src, rows[k + 2] + columns[k + 2]);
		shufflePixel<kTransparent>(dst, src, rows[k + 3] + columns[k + 3]);
		shufflePixel<kTransparent>(dst, src, rows[k + 4] + columns[k + 4]);
		shufflePixel<kTransparent>(dst, src, rows[k + 5] + columns[k + 5]);
		shufflePixel<kTransparent>(dst, src, rows[k + 6] + columns[k + 6]);
		shufflePixel<kTransparent>(dst, src, rows[k + 7] + columns[k + 7]);
	}
	for (; k < n; ++k)
		shufflePixel<kTransparent>(dst, src, rows[k] + columns[k]);
}

} // End of anonymous namespace

// Dissolves an area from one page into another in h steps, each followed by an update of the
// screen and a wait of up to ticks ticks. Only page 0 is shown, so the effect is visible only when
// dstPage is 0 or 1.
void Screen::shuffleScreen(int sx, int sy, int w, int h, int srcPage, int dstPage, int ticks, bool transparent) {
	KYRA_ASSERT(sx >= 0 && w <= SCREEN_W);
	KYRA_ASSERT(sy >= 0 && h <= SCREEN_H);
	if (w <= 0 || h <= 0)
		return;
	KYRA_ASSERT(sx + w <= SCREEN_W && sy + h <= SCREEN_H);
	int columns[SCREEN_W], lines[SCREEN_H];
	for (int i = 0; i < SCREEN_W; ++i)
		columns[i] = i;
	// Swapping keeps each column in the list exactly once, whatever the random numbers are; a list
	// of freely drawn numbers would leave gaps in the picture.
	for (int j = 0; j < w; ++j)
		SWAP(columns[j], columns[_vm->_rnd.getRandomNumber(w - 1)]);
	for (int i = 0; i < SCREEN_H; ++i)
		lines[i] = i;
	for (int i = 0; i < h; ++i)
		SWAP(lines[i], lines[_vm->_rnd.getRandomNumber(h - 1)]);

	// Where each shuffled row starts on the page.
	for (int i = 0; i < h; ++i)
		lines[i] = (sy + lines[i]) * SCREEN_W + sx;

	const uint8 *src = getPagePtr(srcPage);
	uint8 *dst = getPagePtr(dstPage);
	// Over h steps, column j meets each row once, so every pixel of the area is visited exactly
	// once. With h = 3 and w = 5, step 0 uses shuffled rows 0, 1, 2, 0, 1 and step 1 uses 1, 2, 0,
	// 1, 2.
	for (int i = 0; i < h && !_vm->quitRequested(); ++i) {
		const uint32 start = _system->getMillis();
		// Step i takes column j's pixel from shuffled row (i + j) % h: the
		// rows are walked in runs up to their wrap, not divided per pixel.
		for (int j = 0, row = i; j < w; row = 0) {
			const int run = MIN(w - j, h - row);
			if (transparent)
				shuffleRun<true>(dst, src, lines + row, columns + j, run);
			else
				shuffleRun<false>(dst, src, lines + row, columns + j, run);
			j += run;
		}
		// A step touches pixels scattered over the area, so the whole page is sent rather than a
		// rectangle per pixel.
		_forceFullUpdate = true;
		updateScreen();
		// The time spent drawing counts towards the step. The signed difference below also holds
		// when the millisecond counter wraps around.
		const uint32 end = start + ticks * _vm->tickMillis();
		const uint32 now = _system->getMillis();
		// Even with no time left the step makes its pass over the input.
		_vm->delay((int32)(end - now) > 0 ? end - now : 0);
	}
	copyOverlayRegion(sx, sy, sx, sy, w, h, srcPage, dstPage);
	if (_vm->quitRequested()) {
		copyRegion(sx, sy, sx, sy, w, h, srcPage, dstPage, 0);
		_system->updateScreen();
	}
}

// Rotates the picture's 38 strips, in columns 1 to 38, to the right by x strips, wrapping at the
// end; the outer columns 0 and 39 stay. An x below 1 does nothing.
void Screen::copyBackgroundBlock(int x, int page, bool tall) {
	if (x < 1)
		return;
	const int height = tall ? 136 : 128;
	// 38 is 2 * 19, so an even step or a step of 19 would return to its start before reaching each
	// strip. Odd steps below 38 other than 19 visit all of them.
	if (!(x & 1))
		++x;
	if (x == 19)
		x = 17;
	// The block copies below work on the current page, so it is switched here and put back at the
	// end.
	const int previousPage = _curPage;
	_curPage = page;
	hideMouse();
	// One strip is 8 pixels wide and starts at line 8; strip n lies at
	// column 8 * n.
	copyCurPageBlock(1, 8, 1, height, _unkPtr2);
	// _unkPtr2 carries the strip that is to be put down next. With x = 3, strip 0 goes to 3, the
	// old strip 3 to 6, and the old strip 6 is carried on to 9. Two moves in each of 19 rounds
	// make 38, the last of which fills strip 0.
	int cur = x;
	for (int i = 0; i < 19; ++i) {
		copyCurPageBlock(cur + 1, 8, 1, height, _unkPtr1);
		copyFromCurPageBlock(cur + 1, 8, 1, height, _unkPtr2);
		int next = cur + x;
		if (next > 37)
			next %= 38;
		// The strip must be saved before the next line overwrites it. The two buffers swap roles
		// here, so the carried strip is back in _unkPtr2 for the next round.
		copyCurPageBlock(next + 1, 8, 1, height, _unkPtr2);
		copyFromCurPageBlock(next + 1, 8, 1, height, _unkPtr1);
		cur += 2 * x;
		if (cur > 37)
			cur %= 38;
	}
	showMouse();
	_curPage = previousPage;
}

// Draws a frame two pixels thick, with color1 at the top and right and color2 at the left and
// bottom. The color2 lines come later and cover the corners they share.
void Screen::drawShadedBox(int x1, int y1, int x2, int y2, int color1, int color2) {
	KYRA_ASSERT(x1 > 0 && y1 > 0);
	hideMouse();
	fillRect(x1, y1, x2, y1 + 1, (uint8)color1);
	fillRect(x2 - 1, y1, x2, y2, (uint8)color1);
	drawClippedLine(x1, y1, x1, y2, color2);
	// The inner line starts one pixel lower than the outer one, which leaves color1 at (x1 + 1,
	// y1) and gives the corner a slanted joint. The inner bottom line stops at x2 - 1 for the same
	// reason.
	drawClippedLine(x1 + 1, y1 + 1, x1 + 1, y2 - 1, color2);
	drawClippedLine(x1, y2, x2, y2, color2);
	drawClippedLine(x1, y2 - 1, x2 - 1, y2 - 1, color2);
	showMouse();
}

} // End of namespace Kyra
