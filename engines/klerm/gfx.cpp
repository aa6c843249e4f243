// Virtual screens, dirty strips, usage bits, the transfer to the backend and
// the background redraw.

#include "engines/klerm/gfx.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/codes.h"
#include "common/util.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/strip_codecs.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// The backend's shake offset for each of the eight shake frames.
const int8 kShakePositions[8] = {0, 2, 4, 2, 0, 4, 6, 2};

// Version 8's images: the strip table comes after three block headers.
const uint32 kV8StripTable = 24;

// Rows the first screens start with below version 7.
const int kUnkScreenTop = 80;
const int kUnkScreenHeight = 13;

// The four CGA colours a colour becomes, by row and column parity.
const byte kCgaDither[2][2][16] = {
	{{0, 1, 0, 1, 2, 2, 0, 0, 3, 1, 3, 1, 3, 2, 1, 3}, {0, 0, 1, 1, 0, 2, 2, 3, 0, 3, 1, 1, 3, 3, 1, 3}},
	{{0, 0, 1, 1, 0, 2, 2, 3, 0, 3, 1, 1, 3, 3, 1, 3}, {0, 1, 0, 1, 2, 2, 0, 0, 3, 1, 1, 1, 3, 2, 1, 3}}
};

// The NES screen: the band above the text line, and how far right its
// text line (and a narrow room) is shown.
const int kNESTopBand = 16;
const int kNESRightShift = 16;

// Hercules rows per 4 rows of the picture.
const int kHerculesRowCycle = 7;

} // End of anonymous namespace

void ditherCGA(byte *dst, int pitch, int x, int y, int width, int height, bool sameRowPattern) {
	for (int y1 = 0; y1 < height; y1++) {
		const int row = sameRowPattern ? 0 : (y + y1) % 2;
		const byte *even = kCgaDither[row][x % 2];
		const byte *odd = kCgaDither[row][(x + 1) % 2];
		byte *p = dst + y1 * pitch;
		for (int x1 = 0; x1 < width; x1++)
			p[x1] = ((x1 % 2) ? odd : even)[p[x1] & 15];
	}
}

void ditherHercules(const byte *src, byte *herc, int srcPitch, int *x, int *y, int *width, int *height) {
	const int xo = *x, widtho = *width, heighto = *height;
	// Two rows for each picture row, less one for every fourth.
	int dsty = 2 * *y - *y / 4;
	*x = 2 * xo;
	*y = dsty;
	*width = 2 * widtho;
	*height = 0;
	// A rectangle reaching past the Hercules screen keeps what fits.
	const int columns = MIN(widtho, kHerculesWidth / 2 - xo);
	for (int y1 = 0; y1 < heighto && dsty < kHerculesHeight;) {
		const byte *srcptr = src + y1 * srcPitch;
		byte *dstptr = herc + dsty * kHerculesWidth + 2 * xo;
		const int row = (dsty % kHerculesRowCycle) % 2;
		const byte *even = kCgaDither[row][xo % 2];
		const byte *odd = kCgaDither[row][(xo + 1) % 2];
		for (int x1 = 0; x1 < columns; x1++) {
			const byte v = ((x1 % 2) ? odd : even)[srcptr[x1] & 15];
			dstptr[2 * x1] = v >> 1;
			dstptr[2 * x1 + 1] = v & 1;
		}
		if (row || dsty % kHerculesRowCycle == kHerculesRowCycle - 1)
			y1++;
		dsty++;
		(*height)++;
	}
}

void blit(byte *dst, int dstPitch, const byte *src, int srcPitch, int w, int h) {
	assert(w > 0);
	assert(h > 0);
	assert(src != NULL);
	assert(dst != NULL);
	if (w == srcPitch && w == dstPitch) {
		memcpy(dst, src, w * h);
		return;
	}
	while (h--) {
		memcpy(dst, src, w);
		dst += dstPitch;
		src += srcPitch;
	}
}

void fill(byte *dst, int dstPitch, byte color, int w, int h) {
	assert(h > 0);
	assert(dst != NULL);
	if (w == dstPitch) {
		memset(dst, color, w * h);
		return;
	}
	while (h--) {
		memset(dst, color, w);
		dst += dstPitch;
	}
}

void copyStripColumn(byte *dst, int pitch, const byte *src, int height) {
	static_assert(kStripWidth == sizeof(uint64), "a strip's row is copied as one number");
	// A row as one number: a copy of its own for each row, checked by the
	// sanitizer, cost more than the row.
	while (height--) {
		uint64 row;
		memcpy(&row, src, sizeof(row));
		memcpy(dst, &row, sizeof(row));
		dst += pitch;
		src += pitch;
	}
}

void clearStripColumn(byte *dst, int pitch, int height) {
	while (height--) {
		memset(dst, 0, kStripWidth);
		dst += pitch;
	}
}

void KlermEngine::initScreens(int b, int h) {
	for (int i = kFirstScreenBuffer; i < kFirstScreenBuffer + 3; i++) {
		_res->nukeResource(rtBuffer, i);
		_res->nukeResource(rtBuffer, i + kFirstBackBuffer - kFirstScreenBuffer);
	}
	if (!getResourceAddress(rtBuffer, kFirstScreenBuffer + kUnkVirtScreen)) {
		int top = _game.version >= 7 ? _screenHeight / 2 - 10 : kUnkScreenTop;
		initVirtScreen(kUnkVirtScreen, top, _screenWidth, kUnkScreenHeight, false, false);
	}
	// The NES screen keeps a band of 16 rows above the text line: the
	// extra screen covers it and the others move down.
	int adj = 0;
	if (_game.platform == Common::kPlatformNES && h != _screenHeight) {
		adj = kNESTopBand;
		initVirtScreen(kUnkVirtScreen, 0, _screenWidth, kNESTopBand, false, false);
	}
	initVirtScreen(kMainVirtScreen, b + adj, _screenWidth, h - b, true, true);
	initVirtScreen(kTextVirtScreen, adj, _screenWidth, b, false, false);
	initVirtScreen(kVerbVirtScreen, h + adj, _screenWidth, _screenHeight - h - adj, false, false);
	_mainScreenTop = b;
	_mainScreenBottom = h;
	_gdi->init();
}

void KlermEngine::initVirtScreen(VirtScreenNumber slot, int top, int width, int height, bool twoBuffers,
                                 bool scrollable) {
	assert(height >= 0);
	// The slot comes from scripts' numbers too, not only from the enum.
	const int number = slot;
	if (!(number >= 0 && number < kNumVirtScreens))
		error("Assertion failed slot >= 0 && slot < 4 (%s, %d)", __FILE__, __LINE__);
	if (_game.version >= 7 && slot == kMainVirtScreen && _roomHeight != 0)
		height = _roomHeight;

	VirtScreen *vs = &_virtScreens[slot];
	vs->clear();
	vs->number = slot;
	vs->w = width;
	vs->h = height;
	vs->topline = top;
	vs->hasTwoBuffers = twoBuffers;
	vs->pitch = width + (_game.version >= 7 ? kStripWidth : 0);

	uint32 size = vs->pitch * vs->h;
	if (scrollable) {
		// The window slides through the buffer as the camera moves: the
		// reserve holds it inside for every room the usage bits cover.
		uint32 reserve = vs->pitch * (_game.version >= 7 ? 8 : 4);
		uint32 widest = kNumUsageStrips * kStripWidth;
		if (widest > reserve)
			reserve = widest;
		size += reserve;
	}
	vs->bufferSize = size;
	// The resources come zeroed: a clearing of its own touched every page
	// of the screens the room never draws on.
	vs->pixels = _res->createResource(rtBuffer, slot + kFirstScreenBuffer, size);
	if (twoBuffers)
		vs->backBuf = _res->createResource(rtBuffer, slot + kFirstBackBuffer, size);
	if (slot != kUnkVirtScreen)
		vs->setDirtyRange(0, height);
}

void KlermEngine::initRoomBuffers(int height) {
	// From version 7 the main screen holds the whole room's height.
	if (_game.version >= 7) {
		const VirtScreen &main = _virtScreens[kMainVirtScreen];
		initVirtScreen(kMainVirtScreen, main.topline, _screenWidth, _screenHeight - main.topline, true, true);
	}
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	if (!room)
		error("Room %d: data not found (../../../engines/klerm/room:%d)", _roomResource, __LINE__);
	if (_game.version <= 3) {
		// The oldest games have one mask plane beside plane 0.
		_gdi->_numZBuffer = 2;
	} else if (_game.features & GF_SMALL_HEADER) {
		// The planes follow the strip table, each after the other's length;
		// a length of 0 ends them.
		const byte *image = findResourceData(MKTAG('I', 'M', '0', '0'), room);
		const byte *end = room + getResourceSize(rtRoom, _roomResource);
		int count = 0;
		if (image && image + 4 <= end) {
			uint32 off = (_game.features & GF_16COLOR) ? READ_LE_UINT16(image) : READ_LE_UINT32(image);
			while (off != 0 && count < 4) {
				count++;
				if (off > (uint32)(end - image) || end - image - off < 2)
					break;
				image += off;
				off = READ_LE_UINT16(image);
			}
		}
		_gdi->_numZBuffer = MAX(count, 1);
	} else if (_game.version == 8) {
		// The room header counts the mask planes.
		const byte *rmhd = findResourceData(MKTAG('R', 'M', 'H', 'D'), room);
		const int kPlanesInHeader = 16;
		if (!rmhd || subBlockDataSize(rmhd) < kPlanesInHeader + 4)
			error("Room %d has no room header", _roomResource);
		_gdi->_numZBuffer = (int)READ_LE_UINT32(rmhd + kPlanesInHeader) + 1;
	} else {
		const byte *rmim = roomImageBlock(room);
		const byte *rmih = rmim ? findResource(MKTAG('R', 'M', 'I', 'H'), rmim) : 0;
		if (!rmih || READ_BE_UINT32(rmih + 4) < (uint32)kBlockHeaderSize + 2)
			error("Room %d has no image header", _roomResource);
		_gdi->_numZBuffer = READ_LE_UINT16(rmih + kBlockHeaderSize) + 1;
	}
	if (!(_gdi->_numZBuffer >= 1 && _gdi->_numZBuffer <= kMaxZPlanes))
		error("Assertion failed _gdi->_numZBuffer >= 1 && _gdi->_numZBuffer <= 8 (%s, %d)", __FILE__, __LINE__);

	uint32 planeSize = _gdi->_numStrips * (height + (_game.version >= 7 ? 10 : 4));
	// Room strips past the window wrap into later rows of a plane, as the
	// pixels do; the tail keeps the widest room inside the buffer.
	uint32 size = _gdi->_numZBuffer * planeSize + kNumUsageStrips;
	// The resource comes zeroed: clearing it again touched every page of
	// the planes at each room change.
	_res->createResource(rtBuffer, kZBufferIndex, size);
	for (int i = 0; i < kMaxZPlanes; i++)
		_gdi->_maskPlaneOffsets[i] = (i < _gdi->_numZBuffer ? i : _gdi->_numZBuffer - 1) * planeSize;
}

VirtScreen *KlermEngine::findVirtScreen(int y) {
	for (int i = 0; i < 3; i++) {
		VirtScreen *vs = &_virtScreens[i];
		if (y >= vs->topline && y < vs->topline + vs->h)
			return vs;
	}
	return 0;
}

void KlermEngine::markRectAsDirty(VirtScreenNumber virt, int left, int right, int top, int bottom, int dirtyBit) {
	VirtScreen *vs = &_virtScreens[virt];
	if (left > right || top > bottom)
		return;
	if (top > vs->h || bottom < 0)
		return;
	if (top < 0)
		top = 0;
	if (bottom > vs->h)
		bottom = vs->h;

	if (virt == kMainVirtScreen && dirtyBit) {
		int lp = left / kStripWidth + _screenStartStrip;
		if (lp < 0)
			lp = 0;
		int rp = (right + vs->xstart) / kStripWidth;
		int limit = _game.version >= 7 ? kNumUsageStrips - 1 : 200;
		if (rp > limit)
			rp = limit;
		for (; lp <= rp; lp++)
			setGfxUsageBit(lp, dirtyBit);
	}

	int first = left / kStripWidth;
	int last = right / kStripWidth;
	if (first >= _gdi->_numStrips || last < 0)
		return;
	if (first < 0)
		first = 0;
	if (last > _gdi->_numStrips - 1)
		last = _gdi->_numStrips - 1;
	for (int i = first; i <= last; i++) {
		if (top < vs->dirtyTop[i])
			vs->dirtyTop[i] = top;
		if (bottom > vs->dirtyBottom[i])
			vs->dirtyBottom[i] = bottom;
	}
}

void KlermEngine::updateDirtyScreen(VirtScreenNumber slot) {
	VirtScreen *vs = &_virtScreens[slot];
	if (vs->h == 0)
		return;
	int start = 0;
	int w = kStripWidth;
	for (int i = 0; i < _gdi->_numStrips; i++) {
		if (vs->dirtyBottom[i] == 0) {
			start = i + 1;
			continue;
		}
		int top = vs->dirtyTop[i];
		int bottom = vs->dirtyBottom[i];
		vs->dirtyTop[i] = vs->h;
		vs->dirtyBottom[i] = 0;
		if (i != _gdi->_numStrips - 1 && vs->dirtyBottom[i + 1] == bottom && vs->dirtyTop[i + 1] == top) {
			w += kStripWidth;
			continue;
		}
		drawStripToScreen(vs, start * kStripWidth, w, top, bottom);
		w = kStripWidth;
		start = i + 1;
	}
}

void KlermEngine::drawStripToScreen(VirtScreen *vs, int x, int width, int top, int bottom) {
	if (bottom <= top || top >= vs->h)
		return;
	assert(top >= 0 && bottom <= vs->h);
	assert(x >= 0 && width <= vs->pitch);
	assert(_textSurface.pixels);
	assert(_compositeBuf);

	if (width > vs->w - x)
		width = vs->w - x;
	if (top < _screenTop)
		top = _screenTop;
	if (bottom > _screenTop + _screenHeight)
		bottom = _screenTop + _screenHeight;
	int y = vs->topline + top - _screenTop;
	int height = bottom - top;
	if (height <= 0 || width <= 0)
		return;
	// Screens may lie partly outside the backend screen after a script
	// changed them; only what lies inside goes there.
	if (y < 0 || y + height > _screenHeight)
		return;

	const byte *src = vs->getPixels(x, top);
	byte *dst = _compositeBuf + x + y * _screenWidth;
	// With nothing on the text surface every text pixel is transparent, and
	// the strip goes over as it is: composing pixel by pixel was most of a
	// frame's time.
	if (_game.version < 7 && _textSurfaceHasText) {
		const byte *text = (const byte *)_textSurface.getBasePtr(x, y);
		for (int row = 0; row < height; row++) {
			// A row of the text surface all transparent (its first pixel,
			// and each the same as the next) lets the picture's row through.
			if (text[0] == kTextTransparentColor && !memcmp(text, text + 1, width - 1))
				memcpy(dst, src, width);
			else
				for (int col = 0; col < width; col++)
					dst[col] = text[col] == kTextTransparentColor ? src[col] : text[col];
			src += vs->pitch;
			dst += _screenWidth;
			text += _textSurface.pitch;
		}
	} else {
		blit(dst, _screenWidth, src, vs->pitch, width, height);
	}
	byte *composed = _compositeBuf + x + y * _screenWidth;
	if (_renderMode == Common::kRenderCGA)
		ditherCGA(composed, _screenWidth, x, y, width, height, _game.version == 2);
	if (_herculesBuf) {
		ditherHercules(composed, _herculesBuf, _screenWidth, &x, &y, &width, &height);
		if (width > kHerculesWidth - (x + kHerculesWidth / 2 - _screenWidth))
			width = kHerculesWidth - (x + kHerculesWidth / 2 - _screenWidth);
		if (width > 0 && height > 0)
			_system->copyRectToScreen(_herculesBuf + x + y * kHerculesWidth, kHerculesWidth,
			                          x + kHerculesWidth / 2 - _screenWidth, y, width, height);
		return;
	}
	// The NES text line, and a room narrower than the screen, stand 16
	// pixels to the right; what would reach the screen's edge is left out.
	int dstX = x;
	if (_game.platform == Common::kPlatformNES &&
	    (vs->number == kTextVirtScreen || (vs->number == kMainVirtScreen && _nesStartStrip > 0))) {
		dstX += kNESRightShift;
		while (width > 0 && dstX + width >= _screenWidth)
			width -= kNESRightShift;
		if (width <= 0)
			return;
	}
	_system->copyRectToScreen(composed, _screenWidth, dstX, y, width, height);
}

void KlermEngine::drawDirtyScreenParts() {
	updateDirtyScreen(kVerbVirtScreen);
	updateDirtyScreen(kTextVirtScreen);

	if (camera._previous.x != camera._cur.x || (_game.version >= 7 && camera._cur.y != camera._previous.y)) {
		VirtScreen *vs = &_virtScreens[kMainVirtScreen];
		drawStripToScreen(vs, 0, vs->w, 0, vs->h);
		vs->setDirtyRange(vs->h, 0);
	} else {
		updateDirtyScreen(kMainVirtScreen);
	}

	if (_shakeEnabled) {
		_shakeFrame = (_shakeFrame + 1) & 7;
		_system->setShakePos(kShakePositions[_shakeFrame]);
	} else if (_shakeFrame != 0) {
		_shakeFrame = 0;
		_system->setShakePos(0);
	}
}

void KlermEngine::setShake(int mode) {
	if (_shakeEnabled != (mode != 0))
		_fullRedraw = true;
	_shakeEnabled = mode != 0;
	_shakeFrame = 0;
	_system->setShakePos(0);
}

void KlermEngine::clearTextSurface() {
	if (_textSurface.pixels)
		memset(_textSurface.pixels, kTextTransparentColor, _textSurface.pitch * _textSurface.h);
	_textSurfaceHasText = false;
}

void KlermEngine::clearDrawBuffer() {
	byte *planes = getResourceAddress(rtBuffer, kZBufferIndex);
	if (planes && _gdi->_numZBuffer > 1)
		memset(planes, 0, _gdi->_maskPlaneOffsets[1]);
	else if (planes)
		memset(planes, 0, getResourceSize(rtBuffer, kZBufferIndex));
}

byte *KlermEngine::getMaskBuffer(int x, int y, int z) {
	return _gdi->getMaskBuffer((x + _virtScreens[kMainVirtScreen].xstart) / kStripWidth, y, z);
}

int KlermEngine::getCurrentLights() const {
	if (_game.version >= 6)
		return 10;
	// Version 0 keeps the light mode in the engine, not in a variable.
	if (_game.version == 0)
		return static_cast<const KlermEngine_v0 *>(this)->_currentLights;
	return const_cast<KlermEngine *>(this)->VAR(VAR_CURRENT_LIGHTS);
}

bool KlermEngine::isLightOn() const {
	return (getCurrentLights() & 2) != 0;
}

namespace {

// The usage bits are tested for every strip and actor at every frame: one
// comparison each, and the words' bits without a loop.
STRIP_INLINE void checkUsageStrip(int strip) {
	if ((unsigned)strip >= (unsigned)kNumUsageStrips)
		error("Assertion failed strip >= 0 && strip < ARRAYSIZE(gfxUsageBits) / 3 (%s, %d)", __FILE__, __LINE__);
}

// The word and mask of a bit from 1 to 96.
STRIP_INLINE unsigned usageWord(int strip, int bit) {
	if ((unsigned)(bit - 1) >= 96u)
		error("Assertion failed 1 <= bit && bit <= 96 (%s, %d)", __FILE__, __LINE__);
	return 3 * (unsigned)strip + (unsigned)(bit - 1) / 32;
}

STRIP_INLINE uint32 usageMask(int bit) {
	return 1u << ((unsigned)(bit - 1) % 32);
}

} // End of anonymous namespace

void KlermEngine::setGfxUsageBit(int strip, int bit) {
	checkUsageStrip(strip);
	gfxUsageBits[usageWord(strip, bit)] |= usageMask(bit);
}

void KlermEngine::clearGfxUsageBit(int strip, int bit) {
	checkUsageStrip(strip);
	gfxUsageBits[usageWord(strip, bit)] &= ~usageMask(bit);
}

bool KlermEngine::testGfxUsageBit(int strip, int bit) const {
	checkUsageStrip(strip);
	return (gfxUsageBits[usageWord(strip, bit)] & usageMask(bit)) != 0;
}

bool KlermEngine::testGfxAnyUsageBits(int strip) const {
	checkUsageStrip(strip);
	// Bits 95 and 96 say what happened to the background, not who drew.
	const uint32 *words = &gfxUsageBits[3 * strip];
	return (words[0] | words[1] | (words[2] & 0x3FFFFFFF)) != 0;
}

bool KlermEngine::testGfxOtherUsageBits(int strip, int bit) const {
	checkUsageStrip(strip);
	uint32 bitmask[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
	bitmask[usageWord(0, bit)] &= ~usageMask(bit);
	const uint32 *words = &gfxUsageBits[3 * strip];
	return ((words[0] & bitmask[0]) | (words[1] & bitmask[1]) | (words[2] & bitmask[2])) != 0;
}

const byte *KlermEngine::roomImageBase(const byte *room) {
	// From HE 70 the room's image is a resource of its own, in its room's
	// block beside the room.
	// An index without room images leaves it in the room.
	if (_game.heversion >= 70 && _res->num[rtRoomImage] > _roomResource) {
		const byte *rmim = getResourceAddress(rtRoomImage, _roomResource);
		if (rmim && READ_BE_UINT32(rmim) == MKTAG('R', 'M', 'I', 'M'))
			return rmim;
	}
	return room;
}

const byte *KlermEngine::roomImageBlock(const byte *room) {
	const byte *base = roomImageBase(room);
	if (base && base != room)
		return base;
	return room ? findResource(MKTAG('R', 'M', 'I', 'M'), room) : 0;
}

const byte *KlermEngine::roomImage(uint32 *size) {
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	// The pictures of versions 0 and 1 are made of the room's own tables.
	if (room && _game.version <= 1) {
		*size = getResourceSize(rtRoom, _roomResource);
		return room;
	}
	const byte *base = roomImageBase(room);
	if (!base || !_roomImageOffset)
		return 0;
	const byte *image = base + _roomImageOffset;
	*size = imageSizeInRoom(image);
	return image;
}

void KlermEngine::redrawBackgroundAreas() {
	// Talk text stays where it was printed: it goes when the picture moves.
	if (_game.version >= 4 && _game.version <= 6 && _game.id != GID_PASS && camera._cur.x != camera._previous.x &&
	    _charsetRenderer->_hasMask)
		stopTalk();
	if (!_fullRedraw && _backgroundNeedsRedraw) {
		for (int i = 0; i < _gdi->_numStrips; i++) {
			int strip = i + _screenStartStrip;
			if (strip >= 0 && strip < kNumUsageStrips && testGfxUsageBit(strip, USAGE_BIT_DIRTY))
				redrawBackgroundStrip(i, 1);
		}
	}

	int val = 0;
	if (_game.version >= 7) {
		// The camera moves by the pixel: the strips that came in are drawn.
		const int diff = camera._cur.x / kStripWidth - camera._previous.x / kStripWidth;
		if (_fullRedraw || ABS(diff) >= _gdi->_numStrips) {
			_backgroundNeedsRedraw = false;
			redrawBackgroundStrip(0, _gdi->_numStrips);
		} else {
			if (diff > 0)
				redrawBackgroundStrip(_gdi->_numStrips - diff, diff);
			else if (diff < 0)
				redrawBackgroundStrip(0, -diff);
			val = -diff;
		}
	} else {
		const int diff = camera._cur.x - camera._previous.x;
		if (!_fullRedraw && diff == kStripWidth) {
			val = -1;
			redrawBackgroundStrip(_gdi->_numStrips - 1, 1);
		} else if (!_fullRedraw && diff == -kStripWidth) {
			val = +1;
			redrawBackgroundStrip(0, 1);
		} else if (_fullRedraw || diff != 0) {
			if (_game.version <= 5)
				clearFlashlight();
			_backgroundNeedsRedraw = false;
			redrawBackgroundStrip(0, _gdi->_numStrips);
		}
	}
	drawRoomObjects(val);
	_backgroundNeedsRedraw = false;
}

void KlermEngine_v71he::redrawBackgroundAreas() {
	if (camera._cur.x != camera._previous.x && _charsetRenderer->_hasMask)
		stopTalk();
	if (_fullRedraw) {
		_backgroundNeedsRedraw = false;
		uint32 size = 0;
		const byte *image = roomImage(&size);
		if (image)
			_gdi->drawBMAPBg(image, size, &_virtScreens[kMainVirtScreen]);
	}
	drawRoomObjects(0);
	_backgroundNeedsRedraw = false;
}

void KlermEngine::redrawBackgroundStrip(int start, int num) {
	int s = _screenStartStrip + start;
	for (int i = 0; i < num; i++) {
		if (s + i >= 0 && s + i < kNumUsageStrips)
			setGfxUsageBit(s + i, USAGE_BIT_DIRTY);
	}
	uint32 size = 0;
	const byte *image = roomImage(&size);
	if (!image)
		return;
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	_gdi->drawBitmap(image, size, vs, s, 0, _roomWidth, vs->h, s, num, 0);
}

void KlermEngine::restoreBackground(int left, int top, int right, int bottom, byte backColor) {
	if (top < 0)
		top = 0;
	if (left >= right || top >= bottom)
		return;
	VirtScreen *vs = findVirtScreen(top);
	if (!vs || left > vs->w)
		return;
	top -= vs->topline;
	bottom -= vs->topline;
	if (left < 0)
		left = 0;
	if (right > vs->w)
		right = vs->w;
	if (bottom > vs->h)
		bottom = vs->h;
	markRectAsDirty((VirtScreenNumber)vs->number, left, right, top, bottom, USAGE_BIT_RESTORED);
	int height = bottom - top;
	int width = right - left;
	if (height <= 0 || width <= 0)
		return;
	if (vs->hasTwoBuffers && _currentRoom != 0 && isLightOn()) {
		blit(vs->getPixels(left, top), vs->pitch, vs->getBackPixels(left, top), vs->pitch, width, height);
		if (vs->number == kMainVirtScreen && _charsetRenderer->_hasMask)
			clearTextSurfaceRect(*vs, left, top, width, height);
	} else {
		fill(vs->getPixels(left, top), vs->pitch, backColor, width, height);
	}
}

void KlermEngine::restoreBackgroundRect(const Common::Rect &rect, int dirtyBit) {
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	if (!vs->pixels || !vs->backBuf)
		return;
	if (rect.top > vs->h || rect.bottom < 0 || rect.left > vs->w || rect.right < 0)
		return;
	const int left = CLIP<int>(rect.left, 0, vs->w - 1), right = CLIP<int>(rect.right, 0, vs->w);
	const int top = CLIP<int>(rect.top, 0, vs->h - 1), bottom = CLIP<int>(rect.bottom, 0, vs->h);
	const int rw = right - left, rh = bottom - top;
	if (rw <= 0 || rh <= 0)
		return;
	assert(rw <= _screenWidth && rw > 0);
	assert(rh <= _screenHeight && rh > 0);
	blit(vs->getPixels(left, top), vs->pitch, vs->getBackPixels(left, top), vs->pitch, rw, rh);
	markRectAsDirty(kMainVirtScreen, left, right, top, bottom, dirtyBit);
}

void KlermEngine::clearTextSurfaceRect(const VirtScreen &vs, int left, int top, int width, int height) {
	const int textTop = top + vs.topline - _screenTop;
	if (left >= 0 && textTop >= 0 && left + width <= (int)_textSurface.w && textTop + height <= (int)_textSurface.h)
		fill((byte *)_textSurface.getBasePtr(left, textTop), _textSurface.pitch, kTextTransparentColor, width, height);
}

namespace {

// What the HE games' box flags ask for: the background brought back, the
// picture kept as the background, or a fill of the picture alone or of
// both buffers.
enum BoxFill { kBoxFillPicture, kBoxFillBoth, kBoxRestoreBackground, kBoxKeepAsBackground };

struct BoxFlagBits {
	uint32 restore, keep, fillBoth;
};

// From HE 71 the flags carry a bit of each kind in either half; HE 60 to
// 70 test the low word only.
const BoxFlagBits kHE71BoxFlags = {0x4002000, 0x2004000, 0x1008000};
const BoxFlagBits kHE60BoxFlags = {0x2000, 0x4000, 0x8000};

BoxFill boxFillFor(int heversion, int color) {
	if (heversion < 60)
		return kBoxFillPicture;
	const BoxFlagBits &bits = heversion >= 71 ? kHE71BoxFlags : kHE60BoxFlags;
	const uint32 flags = heversion >= 71 ? (uint32)color : (uint32)color & 0xFFFF;
	if (flags & bits.restore)
		return kBoxRestoreBackground;
	if (flags & bits.keep)
		return kBoxKeepAsBackground;
	if (flags & bits.fillBoth)
		return kBoxFillBoth;
	return kBoxFillPicture;
}

} // End of anonymous namespace

void KlermEngine::drawBox(int x, int y, int x2, int y2, int color) {
	VirtScreen *vs = findVirtScreen(y);
	if (!vs)
		return;
	if (x > x2) {
		int t = x;
		x = x2;
		x2 = t;
	}
	if (y > y2) {
		int t = y;
		y = y2;
		y2 = t;
	}
	x2++;
	y2++;
	y -= vs->topline;
	y2 -= vs->topline;
	if (x < 0)
		x = 0;
	else if (x >= vs->w)
		return;
	if (x2 < 0)
		return;
	else if (x2 > vs->w)
		x2 = vs->w;
	if (y < 0)
		y = 0;
	else if (y > vs->h)
		return;
	if (y2 < 0)
		return;
	else if (y2 > vs->h)
		y2 = vs->h;
	int width = x2 - x;
	int height = y2 - y;
	if (width <= 0 || height <= 0)
		return;
	markRectAsDirty((VirtScreenNumber)vs->number, x, x2, y, y2);
	if (color == -1) {
		if (vs->number != kMainVirtScreen)
			error("can only copy bg to main window");
		blit(vs->getPixels(x, y), vs->pitch, vs->getBackPixels(x, y), vs->pitch, width, height);
		if (_charsetRenderer->_hasMask)
			clearTextSurfaceRect(*vs, x, y, width, height);
		return;
	}
	const BoxFill how = boxFillFor(_game.heversion, color);
	// A screen of one buffer has no background to copy to or from.
	if (how != kBoxFillPicture && !vs->backBuf) {
		warning("drawBox: screen %d has no background buffer", vs->number);
		return;
	}
	switch (how) {
	case kBoxRestoreBackground:
		blit(vs->getPixels(x, y), vs->pitch, vs->getBackPixels(x, y), vs->pitch, width, height);
		break;
	case kBoxKeepAsBackground:
		blit(vs->getBackPixels(x, y), vs->pitch, vs->getPixels(x, y), vs->pitch, width, height);
		break;
	case kBoxFillBoth:
		fill(vs->getBackPixels(x, y), vs->pitch, (byte)color, width, height);
		fill(vs->getPixels(x, y), vs->pitch, (byte)color, width, height);
		break;
	case kBoxFillPicture:
		fill(vs->getPixels(x, y), vs->pitch, (byte)color, width, height);
		break;
	}
}

} // End of namespace Klerm

namespace Klerm {

namespace {

// The codec families of the strip code byte, and whether the family skips
// the transparent colour.
enum StripCodec {
	kCodecUnknown,
	kCodecRaw,
	kCodecByteRuns,
	kCodecBasicColumns,
	kCodecBasicRows,
	kCodecComplex,
	kCodecColumnRuns,
	kCodecNibbleBanks,
	kCodecLocalPalette,
	kCodecColumnDeltas,
	kCodecEga,
	kCodecBitStream,
	kCodecRawSkipping
};

struct StripCodecRange {
	byte first, last;
	StripCodec codec;
	bool transparent;
};

const StripCodecRange kStripCodecs[] = {
	{1, 1, kCodecRaw, false},
	{2, 2, kCodecColumnRuns, false},
	{3, 3, kCodecNibbleBanks, false},
	{4, 4, kCodecLocalPalette, false},
	{7, 7, kCodecColumnDeltas, false},
	{8, 8, kCodecByteRuns, true},
	{9, 9, kCodecByteRuns, false},
	{10, 10, kCodecEga, false},
	{14, 18, kCodecBasicColumns, false},
	{24, 28, kCodecBasicRows, false},
	{34, 38, kCodecBasicColumns, true},
	{44, 48, kCodecBasicRows, true},
	{64, 68, kCodecComplex, false},
	{104, 108, kCodecComplex, false},
	{84, 88, kCodecComplex, true},
	{124, 128, kCodecComplex, true},
	{134, 138, kCodecBitStream, false},
	{143, 148, kCodecBitStream, true},
	// Skips the transparent colour, yet the strip does not count as
	// transparent for its masks.
	{149, 149, kCodecRawSkipping, false},
};

} // End of anonymous namespace

Gdi::Gdi(KlermEngine *engine) : _engine(engine) {
	_colorOffset = 0;
	_roomPalette = engine->_roomPalette;
	_transparentColor = 255;
	_colorBits = _colorMask = 0;
	_columnRewind = 0;
	_masksDisabled = false;
	_objectMode = false;
	_numZBuffer = 0;
	memset(_maskPlaneOffsets, 0, sizeof(_maskPlaneOffsets));
	_numStrips = 0;
	_tmsk = _tmskEnd = 0;
}

Gdi::~Gdi() {
}

GdiV1::GdiV1(KlermEngine *engine) : Gdi(engine), _objectColumns(0), _objectRows(0) {
	memset(&_v1, 0, sizeof(_v1));
}

GdiV2::GdiV2(KlermEngine *engine) : Gdi(engine), roomStripTable(0) {
}

GdiV2::~GdiV2() {
	delete roomStripTable;
}

GdiNES::GdiNES(KlermEngine *engine) : Gdi(engine) {
	memset(&_nes, 0, sizeof(_nes));
}

void Gdi::init() {
	_numStrips = _engine->_screenWidth / kStripWidth;
	if (_engine->_game.version >= 7)
		_numStrips++;
}

void Gdi::roomChanged(int) {
}

void Gdi::prepareDrawBitmap(const byte *, VirtScreen *, int, int, int, int, int, int) {
}

void Gdi::setColorBits(byte code) {
	_colorBits = code % 10;
	if (_colorBits >= 1 && _colorBits <= 8)
		_colorMask = 0xFF >> (8 - _colorBits);
	else
		_colorBits = _colorMask = 0;
}

byte *Gdi::getMaskBuffer(int strip, int y, int plane) {
	int rows;
	return getMaskColumn(strip, y, plane, &rows);
}

byte *Gdi::getMaskColumn(int strip, int y, int plane, int *rows) {
	return maskColumnIn(_engine->getResourceAddress(rtBuffer, kZBufferIndex), strip, y, plane, rows);
}

byte *Gdi::maskColumnIn(byte *planes, int strip, int y, int plane, int *rows) const {
	*rows = 0;
	if (!planes || plane < 0 || plane >= kMaxZPlanes || strip < 0 || y < 0)
		return 0;
	uint32 at = _maskPlaneOffsets[plane] + y * _numStrips + strip;
	// The size from the block's header, as getResourceSize reads it: this
	// runs for every row of every strip drawn, and a second look-up of the
	// buffer cost as much as the first.
	const uint32 size = READ_LE_UINT32(planes - ResourceManager::kBlockHeaderSize);
	if (at >= size)
		return 0;
	*rows = _numStrips > 0 ? (int)MIN<uint32>((size - 1 - at) / _numStrips + 1, 0x7FFFFFFF) : 1;
	return planes + at;
}

int Gdi::collectMaskPlanes(const byte *ptr, uint32 size, const byte **zplanes, const byte **zplaneEnds) {
	for (int i = 0; i < kMaxZPlaneList; i++)
		zplanes[i] = zplaneEnds[i] = 0;
	if (_masksDisabled)
		return 0;
	// The oldest pictures hold no plane lists: their renderers make their
	// own masks.
	if (_numZBuffer <= 1 || _engine->_game.version <= 2)
		return _numZBuffer;
	if (!(_numZBuffer <= kMaxZPlaneList))
		error("Assertion failed numzbuf <= 9");
	// The small-header images keep their planes after the strips, each
	// after the one before by its length.
	if (_engine->_game.features & GF_SMALL_HEADER) {
		const byte *end = ptr + size;
		const int n = MIN<int>(_numZBuffer, kMaxZPlaneList);
		const byte *plane = ptr;
		for (int i = 1; i < n; i++) {
			if (end - plane < 4)
				break;
			const uint32 off = (i == 1) ? ((_engine->_game.features & GF_16COLOR) ? READ_LE_UINT16(plane) : READ_LE_UINT32(plane))
			                            : READ_LE_UINT16(plane);
			if (off == 0 || off >= (uint32)(end - plane))
				break;
			plane += off;
			if ((_engine->_game.features & GF_OLD256) && READ_LE_UINT32(plane) == 0)
				break;
			zplanes[i] = plane;
			zplaneEnds[i] = plane + MIN<uint32>(READ_LE_UINT16(plane) ? READ_LE_UINT16(plane) : (uint32)(end - plane), (uint32)(end - plane));
		}
		return _numZBuffer;
	}
	if (_engine->_game.version == 8) {
		// A table of the planes follows the strips: its offsets count from
		// 16 bytes into it.
		const byte *end = ptr + size;
		if (size < kV8StripTable)
			return _numZBuffer;
		const uint32 strips = READ_BE_UINT32(ptr + 12);
		if (strips > size - kV8StripTable || size - kV8StripTable - strips < (uint32)kBlockHeaderSize)
			return _numZBuffer;
		const byte *o = ptr + kV8StripTable + strips;
		const uint32 tableSize = READ_BE_UINT32(o + 4);
		const int n = MIN<int>(_numZBuffer, kMaxZPlaneList);
		// The offsets count from 16 bytes into the table: a table that ends
		// before them holds no plane.
		const uint32 left = (uint32)(end - o);
		for (int i = 1; i < n && left >= 16; i++) {
			if (4 + 4 * (uint32)i + 4 > tableSize || 4 + 4 * (uint32)i + 4 > left)
				break;
			const uint32 off = READ_LE_UINT32(o + 4 + 4 * i);
			if (off > left - 16 || left - 16 - off < (uint32)kBlockHeaderSize)
				continue;
			zplanes[i] = o + 16 + off;
			zplaneEnds[i] = end;
		}
		return _numZBuffer;
	}
	static const uint32 kPlaneTags[] = {MKTAG('Z', 'P', '0', '1'), MKTAG('Z', 'P', '0', '2'), MKTAG('Z', 'P', '0', '3'),
	                                    MKTAG('Z', 'P', '0', '4')};
	// Only four plane tags exist: planes 5 and up of a room that asks for
	// them stay empty.
	for (int i = 1; i < _numZBuffer && i <= 4; i++) {
		const byte *plane = _engine->findResource(kPlaneTags[i - 1], ptr);
		if (plane) {
			zplanes[i] = plane;
			zplaneEnds[i] = plane + READ_BE_UINT32(plane + 4);
		}
	}
	return _numZBuffer;
}

void Gdi::drawBitmap(const byte *ptr, uint32 size, VirtScreen *vs, int x, int y, int width, int height, int stripnr,
                     int numstrip, byte flag) {
	assert(ptr);
	assert(height > 0);
	if (size < (uint32)kBlockHeaderSize)
		error("Image block of %u bytes", size);
	const bool lightsOn = _engine->isLightOn();
	// The PC-Engine release of loom keeps its pictures as tiles, which
	// these strips do not draw.
	if (_engine->_game.id == GID_LOOM && _engine->_game.platform == Common::kPlatformPCEngine)
		return;

	// The small-header images are their strip table; the others hold it in
	// an "SMAP" block.
	const byte *smap = ptr;
	const byte *smapEnd = ptr + size;
	if (_engine->_game.version == 8) {
		// The strip table follows the image's own headers; the strips lie
		// after it, within the image.
		if (size < kV8StripTable + (uint32)kBlockHeaderSize)
			error("Image block of %u bytes", size);
		smap = ptr + kV8StripTable;
	} else if (!(_engine->_game.features & GF_SMALL_HEADER)) {
		smap = _engine->findResource(MKTAG('S', 'M', 'A', 'P'), ptr);
		if (!smap)
			error("Assertion failed smap_ptr");
		smapEnd = smap + READ_BE_UINT32(smap + 4);
	}

	const byte *zplanes[kMaxZPlaneList], *zplaneEnds[kMaxZPlaneList];
	int numzbuf = collectMaskPlanes(ptr, size, zplanes, zplaneEnds);
	// From HE 72 an image may clear mask bits of its planes; its strips
	// start at the 16-bit offset at byte 8 of the block, from the block.
	_tmsk = _tmskEnd = 0;
	if (_engine->_game.heversion >= 72) {
		const byte *tmsk = _engine->findResource(MKTAG('T', 'M', 'S', 'K'), ptr);
		const uint32 tmskSize = tmsk ? READ_BE_UINT32(tmsk + 4) : 0;
		if (tmsk && tmskSize >= (uint32)kBlockHeaderSize + 2 && tmsk + tmskSize <= ptr + size) {
			_tmsk = tmsk;
			_tmskEnd = tmsk + tmskSize;
		}
	}

	// A strip starts at the window's top at the highest: one above it would
	// be written before the buffer (an object's place comes from saves too).
	if (y < 0) {
		warning("Gdi::drawBitmap, strip drawn from %d above the window's top", y);
		return;
	}
	int bottom = y + height;
	if (bottom > vs->h) {
		warning("Gdi::drawBitmap, strip drawn to %d below window bottom %d", bottom, vs->h);
		// The strip is decoded whole into the buffer's reserve rows (the
		// column-order codecs need its whole height to find each column);
		// only the rows inside the window can become dirty, as the screen
		// copy takes no row below it.
		bottom = vs->h;
	}
	// The masks stop at the window's bottom: a plane's rows below it are the
	// reserve that wide rooms' strips wrap into, and past that the next
	// plane's top rows, which a strip's masks would overwrite. Each mask
	// strip is read row by row, so its visible rows are the same either way.
	const int maskRows = MIN(height, vs->h - y);
	_columnRewind = height * vs->pitch - 1;
	_objectMode = (flag & 8) != 0;
	prepareDrawBitmap(ptr, vs, x, y, width, height, stripnr, numstrip);

	int sx = x - vs->xstart / kStripWidth;
	if (sx < 0) {
		numstrip -= -sx;
		x += -sx;
		stripnr += -sx;
		sx = 0;
	}
	int limit = MAX(_engine->_roomWidth, (int32)vs->w) / kStripWidth - x;
	if (limit > numstrip)
		limit = numstrip;
	if (limit > _numStrips - sx)
		limit = _numStrips - sx;

	byte *buffer = vs->hasTwoBuffers ? vs->backBuf : vs->pixels;
	// Where the first strip went, and how many came after it.
	uint32 firstAt = 0;
	int drawn = 0;
	for (int k = 0; k < limit; ++k, ++x, ++sx, ++stripnr) {
		if (y < vs->dirtyTop[sx])
			vs->dirtyTop[sx] = y;
		if (bottom > vs->dirtyBottom[sx])
			vs->dirtyBottom[sx] = bottom;

		const uint32 at = x * kStripWidth + y * vs->pitch;
		if (at + (height - 1) * vs->pitch + kStripWidth > vs->bufferSize)
			break;
		bool transparent = drawStrip(buffer + at, vs, x, y, width, height, stripnr, smap, smapEnd);
		// Version 8 and the HE games from 60 decode every strip's masks as
		// for a transparent one.
		if (_engine->_game.version == 8 || _engine->_game.heversion >= 60)
			transparent = true;
		if (!drawn)
			firstAt = at;
		drawn++;
		if (maskRows > 0)
			decodeMask(x, y, maskRows, stripnr, numzbuf, zplanes, zplaneEnds, transparent, flag);
	}
	// The strips drawn lie side by side: they go to the screen a row of them
	// at a time, where a copy of each strip's rows was most of a full
	// redraw's time. A strip draws into its own columns of the back buffer
	// only, so the copy after them all is the copy after each.
	if (vs->hasTwoBuffers && drawn) {
		if (lightsOn)
			blit(vs->pixels + firstAt, vs->pitch, vs->backBuf + firstAt, vs->pitch, drawn * kStripWidth, height);
		else
			fill(vs->pixels + firstAt, vs->pitch, 0, drawn * kStripWidth, height);
	}
}

bool Gdi::drawStrip(byte *dst, VirtScreen *vs, int x, int, int, int height, int stripnr, const byte *table,
                    const byte *tableEnd) {
	// The table states its own length; it may not reach past the image.
	const int32 available = (int32)(tableEnd - table);
	int32 length = available;
	int32 entry = 8 + 4 * stripnr;
	int entrySize = 4;
	if (_engine->_game.features & GF_16COLOR) {
		length = available >= 2 ? READ_LE_UINT16(table) : 0;
		entry = 2 + 2 * stripnr;
		entrySize = 2;
	} else if (_engine->_game.features & GF_SMALL_HEADER) {
		length = available >= 4 ? (int32)READ_LE_UINT32(table) : 0;
		entry = 4 + 4 * stripnr;
	}
	if (length > available || length < 0)
		length = available;
	int32 offset = -1;
	if (stripnr >= 0 && entry + entrySize <= length)
		offset = entrySize == 2 ? READ_LE_UINT16(table + entry) : (int32)READ_LE_UINT32(table + entry);
	checkRange(0, offset, length - 1, "screen strip");
	return decompressBitmap(dst, vs->pitch, table + offset, tableEnd, height, x > 0);
}

bool Gdi::decompressBitmap(byte *dst, int dstPitch, const byte *src, const byte *srcEnd, int numLines,
                           bool hasLeftNeighbour) {
	if (!numLines)
		error("Assertion failed numLinesToProcess");
	_colorOffset = (_engine->_game.platform == Common::kPlatformAmiga && _engine->_game.version > 3) ? 16 : 0;
	StripReader in = {src, srcEnd};
	if (_engine->_game.features & GF_16COLOR) {
		// Every strip of the 16-colour games is EGA-coded, without a code byte.
		StripWriter out = {dst, dstPitch, _roomPalette, _colorOffset, _transparentColor};
		drawStripEga(out, in, numLines, hasLeftNeighbour);
		return false;
	}
	const byte code = in.next();
	setColorBits(code);
	StripWriter out = {dst, dstPitch, _roomPalette, _colorOffset, _transparentColor};

	const StripCodecRange *range = 0;
	for (uint i = 0; i < ARRAYSIZE(kStripCodecs); i++) {
		if (code >= kStripCodecs[i].first && code <= kStripCodecs[i].last)
			range = &kStripCodecs[i];
	}
	if (!range)
		error("Gdi::decompressBitmap: default case %d", code);
	switch (range->codec) {
	case kCodecRaw:
	case kCodecRawSkipping:
		// The old 256-colour games keep both raw codes by columns, every
		// byte drawn.
		if (_engine->_game.features & GF_OLD256)
			drawStripRawColumns(out, in, numLines);
		else if (range->codec == kCodecRawSkipping)
			drawStripRawSkipping(out, in, numLines);
		else
			drawStripRaw(out, in, numLines);
		break;
	case kCodecColumnRuns:
		drawStripColumnRuns(out, in, numLines);
		break;
	case kCodecNibbleBanks:
		drawStripNibbleBanks(out, in, numLines);
		break;
	case kCodecLocalPalette:
		drawStripLocalPalette(out, in, numLines);
		break;
	case kCodecColumnDeltas:
		drawStripColumnDeltas(out, in, numLines);
		break;
	case kCodecEga:
		drawStripEga(out, in, numLines, hasLeftNeighbour);
		break;
	case kCodecBitStream:
		drawStripBitStream(out, in, kStripWidth, numLines, range->transparent, _colorBits, _colorMask);
		break;
	case kCodecByteRuns: {
		// Their colours take no offset.
		StripWriter runs = out;
		runs.offset = 0;
		drawStripByteRuns(runs, in, numLines, range->transparent, !mapsEachColorToItself(runs));
		break;
	}
	case kCodecBasicColumns:
	case kCodecBasicRows:
	case kCodecComplex: {
		const bool complex = range->codec == kCodecComplex, columns = range->codec == kCodecBasicColumns;
		drawStripBitCodec(out, in, numLines, range->transparent, complex, columns, !mapsEachColorToItself(out),
		                  _colorBits, _colorMask);
		break;
	}
	default:
		error("Gdi::decompressBitmap: default case %d", code);
	}
	return range->transparent;
}

const byte *Gdi::findBMAP(const byte *ptr, const VirtScreen *vs, uint32 *bmapSize) {
	const byte *bmap = _engine->findResource(MKTAG('B', 'M', 'A', 'P'), ptr);
	if (!bmap)
		error("Assertion failed bmap_ptr");
	*bmapSize = READ_BE_UINT32(bmap + 4);
	return *bmapSize > (uint32)kBlockHeaderSize && vs->backBuf ? bmap : 0;
}

void Gdi::drawBMAPBg(const byte *ptr, uint32 size, VirtScreen *vs) {
	uint32 bmapSize;
	const byte *bmap = findBMAP(ptr, vs, &bmapSize);
	if (!bmap)
		return;
	const byte *data = bmap + kBlockHeaderSize;
	const byte code = data[0];
	setColorBits(code);
	StripWriter out = {vs->getBackPixels(0, 0), vs->pitch, _roomPalette, 0, _transparentColor};
	StripReader in = {data + 1, bmap + bmapSize};
	if (code >= 134 && code <= 138)
		drawStripBitStream(out, in, vs->w, vs->h, false, _colorBits, _colorMask);
	else if (code >= 144 && code <= 148)
		drawStripBitStream(out, in, vs->w, vs->h, true, _colorBits, _colorMask);
	else if (code == 150)
		for (int y = 0; y < vs->h; y++)
			memset(vs->getBackPixels(0, y), bmapSize > (uint32)kBlockHeaderSize + 1 ? data[1] : 0, vs->w);
	else
		debug(0, "Gdi::drawBMAPBg: default case %d", code);
	for (int y = 0; y < vs->h; y++)
		memcpy(vs->getPixels(0, y), vs->getBackPixels(0, y), vs->w);
	_engine->markRectAsDirty((VirtScreenNumber)vs->number, 0, vs->w, 0, vs->h);

	// The mask planes cover the whole screen; a strip without mask data
	// keeps what its plane held.
	const byte *zplanes[kMaxZPlaneList], *zplaneEnds[kMaxZPlaneList];
	const int numzbuf = collectMaskPlanes(ptr, size, zplanes, zplaneEnds);
	const byte *planes = _engine->getResourceAddress(rtBuffer, kZBufferIndex);
	const uint32 bufferSize = _engine->getResourceSize(rtBuffer, kZBufferIndex);
	const uint32 kStripTable = 8;
	for (int i = 1; i < numzbuf; i++) {
		if (!zplanes[i])
			continue;
		const uint32 planeSize = (uint32)(zplaneEnds[i] - zplanes[i]);
		for (int s = 0; s < vs->w / kStripWidth && kStripTable + 2 * (uint32)s + 2 <= planeSize; s++) {
			const uint32 offset = READ_LE_UINT16(zplanes[i] + kStripTable + 2 * s);
			byte *mask = getMaskBuffer(s, 0, i);
			if (!offset || offset >= planeSize || !mask)
				continue;
			// Only the rows that fit in the planes' buffer.
			const int rows = MIN<int>(vs->h, (int)((bufferSize - 1 - (uint32)(mask - planes)) / _numStrips) + 1);
			decodeMaskStrip(mask, _numStrips, zplanes[i] + offset, zplaneEnds[i], rows, false);
		}
	}
}

void Gdi::drawBMAPObject(const byte *ptr, VirtScreen *vs, int x, int y, int w, int h) {
	uint32 bmapSize;
	const byte *bmap = findBMAP(ptr, vs, &bmapSize);
	if (!bmap)
		return;
	const byte *data = bmap + kBlockHeaderSize;
	const int scrX = _engine->_screenStartStrip * kStripWidth;
	// Codes 8 and 9 hold the run-length rows of the Wiz images.
	if (data[0] == 8 || data[0] == 9) {
		Common::Rect srcRect, dstRect;
		const Common::Rect clip(0, 0, vs->w, vs->h);
		if (Wiz::computeClipRects(vs->w, vs->h, x - scrX, y, w, h, &clip, srcRect, dstRect))
			Wiz::decompressWizImage(vs->backBuf + scrX + dstRect.top * vs->pitch + dstRect.left, vs->pitch, data + 1,
			                        bmapSize - kBlockHeaderSize - 1, srcRect, 0);
	}
	Common::Rect r(x, y, x + w, y + h);
	r.clip(Common::Rect(scrX, 0, vs->w + scrX, vs->h));
	if (r.isEmpty())
		return;
	r.translate(-scrX, 0);
	for (int row = r.top; row < r.bottom; row++)
		memcpy(vs->getPixels(r.left, row), vs->getBackPixels(r.left, row), r.width());
	_engine->markRectAsDirty((VirtScreenNumber)vs->number, r.left, r.right, r.top, r.bottom);
}

void Gdi::decodeMask(int x, int y, int height, int stripnr, int numzbuf, const byte *const *zplanes,
                     const byte *const *zplaneEnds, bool transparent, byte flag) {
	const bool orInto = transparent && (flag & 1);
	// Read once: each store to a plane might otherwise change it, and each
	// read of a member here is checked by the sanitizer.
	const int stride = _numStrips;
	// The planes' rows are a strip count apart; the decoder may not write
	// past the buffer, so each plane strip gets only the rows that fit.
	const uint32 bufferSize = _engine->getResourceSize(rtBuffer, kZBufferIndex);
	byte *planes = _engine->getResourceAddress(rtBuffer, kZBufferIndex);
	// The planes' buffer found once for the strip's planes.
	auto maskOf = [&](int plane) {
		int rows;
		return maskColumnIn(planes, x, y, plane, &rows);
	};
	auto rowsThatFit = [&](byte *first) {
		uint32 at = (uint32)(first - planes);
		int fit = (int)((bufferSize - 1 - at) / stride) + 1;
		return fit < height ? fit : height;
	};
	// Where a plane's table of strips starts.
	uint32 tableStart = 8;
	if (_engine->_game.features & GF_OLD_BUNDLE)
		tableStart = 0;
	else if (_engine->_game.features & GF_OLD256)
		tableStart = 4;
	else if (_engine->_game.features & GF_SMALL_HEADER)
		tableStart = 2;
	// Version 8's tables hold 32-bit offsets.
	const uint32 entrySize = _engine->_game.version == 8 ? 4 : 2;
	auto stripOffset = [&](int plane) -> uint32 {
		const byte *p = zplanes[plane];
		uint32 entry = tableStart + entrySize * stripnr;
		if (!p || stripnr < 0 || entry + entrySize > (uint32)(zplaneEnds[plane] - p))
			return 0;
		const uint32 offset = entrySize == 4 ? READ_LE_UINT32(p + entry) : READ_LE_UINT16(p + entry);
		return offset < (uint32)(zplaneEnds[plane] - p) ? offset : 0;
	};

	if (flag & 2) {
		// An image without a first plane has nothing to apply.
		uint32 offset = stripOffset(1);
		if (!offset)
			return;
		for (int i = 0; i < numzbuf; i++) {
			byte *mask = maskOf(i);
			if (mask)
				decodeMaskStrip(mask, stride, zplanes[1] + offset, zplaneEnds[1], rowsThatFit(mask), orInto);
		}
		return;
	}
	for (int i = 1; i < numzbuf; i++) {
		if (!zplanes[i])
			continue;
		byte *mask = maskOf(i);
		if (!mask)
			continue;
		uint32 offset = stripOffset(i);
		if (offset && _tmsk) {
			decodeMaskStripTMSK(mask, stride, zplanes[i] + offset, zplaneEnds[i], _tmsk + READ_LE_UINT16(_tmsk + 8),
			                    _tmskEnd, rowsThatFit(mask));
		} else if (offset) {
			decodeMaskStrip(mask, stride, zplanes[i] + offset, zplaneEnds[i], rowsThatFit(mask), orInto);
		} else if (!orInto) {
			clearMaskStrip(mask, stride, rowsThatFit(mask));
		}
	}
}

void Gdi::resetBackground(int top, int bottom, int strip) {
	VirtScreen *vs = &_engine->_virtScreens[kMainVirtScreen];
	if (top < 0)
		top = 0;
	if (bottom > vs->h)
		bottom = vs->h;
	if (top >= bottom)
		return;
	assert(0 <= strip && strip < _numStrips);
	if (top < vs->dirtyTop[strip])
		vs->dirtyTop[strip] = top;
	if (bottom > vs->dirtyBottom[strip])
		vs->dirtyBottom[strip] = bottom;
	uint32 at = (strip + vs->xstart / kStripWidth) * kStripWidth + top * vs->pitch;
	int height = bottom - top;
	if (at + (height - 1) * vs->pitch + kStripWidth > vs->bufferSize)
		return;
	if (_engine->isLightOn())
		copyStripColumn(vs->pixels + at, vs->pitch, vs->backBuf + at, height);
	else
		clearStripColumn(vs->pixels + at, vs->pitch, height);
}

} // End of namespace Klerm
