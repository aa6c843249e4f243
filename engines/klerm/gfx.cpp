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
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

// The fuzz build optimises little, and a helper of the per-pixel or
// per-strip loops left a call there costs more than its work.
#define STRIP_INLINE inline __attribute__((always_inline))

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
	initVirtScreen(kMainVirtScreen, b, _screenWidth, h - b, true, true);
	initVirtScreen(kTextVirtScreen, 0, _screenWidth, b, false, false);
	initVirtScreen(kVerbVirtScreen, h, _screenWidth, _screenHeight - h, false, false);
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
		error("Assertion failed slot >= 0 && slot < 4");
	// The screens stack on the backend screen: nothing may reach below it.
	if (top < 0 || top > _screenHeight || height > _screenHeight - top)
		error("Virtual screen %d (rows %d to %d) lies outside the screen", slot, top, top + height);
	if (_game.version >= 7 && slot == kMainVirtScreen && _roomHeight != 0)
		height = _roomHeight;

	VirtScreen *vs = &_virtscr[slot];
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
		const VirtScreen &main = _virtscr[kMainVirtScreen];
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
		error("Assertion failed _gdi->_numZBuffer >= 1 && _gdi->_numZBuffer <= 8");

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
		VirtScreen *vs = &_virtscr[i];
		if (y >= vs->topline && y < vs->topline + vs->h)
			return vs;
	}
	return 0;
}

void KlermEngine::markRectAsDirty(VirtScreenNumber virt, int left, int right, int top, int bottom, int dirtyBit) {
	VirtScreen *vs = &_virtscr[virt];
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
		if (top < vs->tdirty[i])
			vs->tdirty[i] = top;
		if (bottom > vs->bdirty[i])
			vs->bdirty[i] = bottom;
	}
}

void KlermEngine::updateDirtyScreen(VirtScreenNumber slot) {
	VirtScreen *vs = &_virtscr[slot];
	if (vs->h == 0)
		return;
	int start = 0;
	int w = kStripWidth;
	for (int i = 0; i < _gdi->_numStrips; i++) {
		if (vs->bdirty[i] == 0) {
			start = i + 1;
			continue;
		}
		int top = vs->tdirty[i];
		int bottom = vs->bdirty[i];
		vs->tdirty[i] = vs->h;
		vs->bdirty[i] = 0;
		if (i != _gdi->_numStrips - 1 && vs->bdirty[i + 1] == bottom && vs->tdirty[i + 1] == top) {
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
	_system->copyRectToScreen(composed, _screenWidth, x, y, width, height);
}

void KlermEngine::drawDirtyScreenParts() {
	updateDirtyScreen(kVerbVirtScreen);
	updateDirtyScreen(kTextVirtScreen);

	if (camera._previous.x != camera._cur.x || (_game.version >= 7 && camera._cur.y != camera._previous.y)) {
		VirtScreen *vs = &_virtscr[kMainVirtScreen];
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
		error("Assertion failed strip >= 0 && strip < ARRAYSIZE(gfxUsageBits) / 3");
}

// The word and mask of a bit from 1 to 96.
STRIP_INLINE unsigned usageWord(int strip, int bit) {
	if ((unsigned)(bit - 1) >= 96u)
		error("Assertion failed 1 <= bit && bit <= 96");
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

const byte *KlermEngine::roomImageBlock(const byte *room) {
	// From HE 70 the room's image is a resource of its own, in its room's
	// block beside the room.
	// An index without room images leaves it in the room.
	if (_game.heversion >= 70 && _res->num[rtRoomImage] > _roomResource) {
		const byte *rmim = getResourceAddress(rtRoomImage, _roomResource);
		if (rmim && READ_BE_UINT32(rmim) == MKTAG('R', 'M', 'I', 'M'))
			return rmim;
	}
	return room ? findResource(MKTAG('R', 'M', 'I', 'M'), room) : 0;
}

const byte *KlermEngine::roomImage(uint32 *size) {
	if (_game.heversion >= 70) {
		const byte *rmim = roomImageBlock(getResourceAddress(rtRoom, _roomResource));
		const byte *image = rmim ? findResource(MKTAG('I', 'M', '0', '0'), rmim) : 0;
		if (image)
			*size = READ_BE_UINT32(image + 4);
		return image;
	}
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	// The pictures of versions 0 and 1 are made of the room's own tables.
	if (room && _game.version <= 1) {
		*size = getResourceSize(rtRoom, _roomResource);
		return room;
	}
	if (!room || !_roomImageOffset)
		return 0;
	const byte *image = room + _roomImageOffset;
	*size = imageSizeInRoom(image);
	return image;
}

void KlermEngine::redrawBackgroundAreas() {
	// Talk text stays where it was printed: it goes when the picture moves.
	if (_game.version >= 4 && _game.version <= 6 && _game.id != GID_PASS && camera._cur.x != camera._previous.x &&
	    _charsetRenderer->_hasMask)
		stopTalk();
	if (!_fullRedraw && _bgNeedsRedraw) {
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
			_bgNeedsRedraw = false;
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
			_bgNeedsRedraw = false;
			redrawBackgroundStrip(0, _gdi->_numStrips);
		}
	}
	drawRoomObjects(val);
	_bgNeedsRedraw = false;
}

void KlermEngine_v71he::redrawBackgroundAreas() {
	if (camera._cur.x != camera._previous.x && _charsetRenderer->_hasMask)
		stopTalk();
	if (_fullRedraw) {
		_bgNeedsRedraw = false;
		uint32 size = 0;
		const byte *image = roomImage(&size);
		if (image)
			_gdi->drawBMAPBg(image, size, &_virtscr[kMainVirtScreen]);
	}
	drawRoomObjects(0);
	_bgNeedsRedraw = false;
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
	VirtScreen *vs = &_virtscr[kMainVirtScreen];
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
		if (vs->number == kMainVirtScreen && _textSurfaceHasText) {
			int textTop = top + vs->topline - _screenTop;
			if (textTop >= 0 && textTop + height <= _textSurface.h)
				fill((byte *)_textSurface.getBasePtr(left, textTop), _textSurface.pitch, kTextTransparentColor, width,
				     height);
		}
	} else {
		fill(vs->getPixels(left, top), vs->pitch, backColor, width, height);
	}
}

void KlermEngine::restoreBackgroundRect(const Common::Rect &rect, int dirtyBit) {
	VirtScreen *vs = &_virtscr[kMainVirtScreen];
	if (!vs->pixels || !vs->backBuf)
		return;
	if (rect.top > vs->h || rect.bottom < 0 || rect.left > vs->w || rect.right < 0)
		return;
	const int left = CLIP<int>(rect.left, 0, vs->w - 1), right = CLIP<int>(rect.right, 0, vs->w);
	const int top = CLIP<int>(rect.top, 0, vs->h - 1), bottom = CLIP<int>(rect.bottom, 0, vs->h);
	const int rw = right - left, rh = bottom - top;
	if (rw <= 0 || rh <= 0)
		return;
	blit(vs->getPixels(left, top), vs->pitch, vs->getBackPixels(left, top), vs->pitch, rw, rh);
	markRectAsDirty(kMainVirtScreen, left, right, top, bottom, dirtyBit);
}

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
		return;
	}
	fill(vs->getPixels(x, y), vs->pitch, (byte)color, width, height);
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

// Strip data bytes; past the end of the image every byte reads as 0, so a
// short strip decodes to a wrong picture but never out of bounds.
struct StripReader {
	const byte *p;
	const byte *end;
	STRIP_INLINE byte next() { return p < end ? *p++ : 0; }
	STRIP_INLINE bool exhausted() const { return p >= end; }
};

// What the codecs share: the colour map, the offset and the transparent
// colour, and where the next pixel goes.
struct StripWriter {
	byte *dst;
	int pitch;
	const byte *palette;
	byte offset;
	byte transparent;

	STRIP_INLINE void put(int x, int y, byte color, bool skipTransparent, bool withOffset) {
		if (skipTransparent && color == transparent)
			return;
		dst[y * pitch + x] = palette[color] + (withOffset ? offset : 0);
	}
};

static_assert(kStripWidth == 8, "a raw row is mapped eight pixels at a time");

// Whether the colour map takes each colour to itself, with no offset, as
// the 256-colour rooms' maps mostly do: a raw row is then its data.
bool mapsEachColorToItself(const StripWriter &out) {
	static byte identity[256];
	static const bool made = [] {
		for (int i = 0; i < 256; i++)
			identity[i] = (byte)i;
		return true;
	}();
	(void)made;
	return out.offset == 0 && memcmp(out.palette, identity, sizeof(identity)) == 0;
}

void drawStripRaw(StripWriter &out, StripReader &src, int height) {
	// The whole rows of data first: a strip reads on into the strips after
	// it, up to the table's end, so most rows are whole.
	const ptrdiff_t left = src.exhausted() ? 0 : src.end - src.p;
	const int whole = left / kStripWidth < height ? (int)(left / kStripWidth) : height;
	const byte *p = src.p;
	byte *row = out.dst;
	if (mapsEachColorToItself(out)) {
		for (int y = 0; y < whole; y++, p += kStripWidth, row += out.pitch)
			memcpy(row, p, kStripWidth);
	} else {
		const byte *map = out.palette;
		const byte offset = out.offset;
		for (int y = 0; y < whole; y++, p += kStripWidth, row += out.pitch) {
			row[0] = map[p[0]] + offset;
			row[1] = map[p[1]] + offset;
			row[2] = map[p[2]] + offset;
			row[3] = map[p[3]] + offset;
			row[4] = map[p[4]] + offset;
			row[5] = map[p[5]] + offset;
			row[6] = map[p[6]] + offset;
			row[7] = map[p[7]] + offset;
		}
	}
	src.p = p;
	int y = whole;
	// The row the data ends in goes pixel by pixel, colour 0 past the end.
	if (y < height && !src.exhausted()) {
		for (int x = 0; x < kStripWidth; x++)
			out.put(x, y, src.next(), false, true);
		y++;
	}
	// The rows left are all colour 0.
	if (y < height)
		fill(out.dst + y * out.pitch, out.pitch, (byte)(out.palette[0] + out.offset), kStripWidth, height - y);
}

// Column order: column 0 top to bottom, then column 1, up to column 7.
// Runs that would go past the last pixel are cut there.
struct ColumnCursor {
	StripWriter &out;
	int height;
	int x, y;
	byte *at;

	ColumnCursor(StripWriter &o, int h) : out(o), height(h), x(0), y(0), at(o.dst) {}
	bool done() const { return x >= kStripWidth; }
	byte *pixel() const { return at; }
	void advance() {
		at += out.pitch;
		if (++y == height) {
			y = 0;
			at = out.dst + ++x;
		}
	}
	// A pixel of an already mapped value.
	void putMapped(byte value) {
		if (done())
			return;
		*pixel() = value;
		advance();
	}
	void put(byte color, bool withOffset) { putMapped(out.palette[color] + (withOffset ? out.offset : 0)); }
	// count pixels of one mapped value, a column's share at a time.
	void fillMapped(byte value, int count) {
		while (count > 0 && !done()) {
			// A column of no height never wraps, as advance() has it.
			const int n = height - y > 0 ? MIN(count, height - y) : count;
			const int pitch = out.pitch;
			byte *p = at;
			for (int i = 0; i < n; i++, p += pitch)
				*p = value;
			count -= n;
			y += n;
			if (y == height) {
				y = 0;
				at = out.dst + ++x;
			} else {
				at = p;
			}
		}
	}
};

// Bits from the low bit of each byte upward, a byte fetched when the last
// one is used up.
struct LowBitsFirst {
	StripReader &src;
	uint32 current;
	int left;

	explicit LowBitsFirst(StripReader &s) : src(s), current(0), left(0) {}
	int bit() {
		if (!left) {
			current = src.next();
			left = 8;
		}
		int b = current & 1;
		current >>= 1;
		left--;
		return b;
	}
	// n bits (at most 8), assembled low bit first.
	int bits(int n) {
		while (left < n) {
			current |= (uint32)src.next() << left;
			left += 8;
		}
		const int v = current & ((1 << n) - 1);
		current >>= n;
		left -= n;
		return v;
	}
};

void drawStripRawColumns(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	while (!pos.done())
		pos.put(src.next(), false);
}

void drawStripRawSkipping(StripWriter &out, StripReader &src, int height) {
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < kStripWidth; x++)
			out.put(x, y, src.next(), true, true);
	}
}

void drawStripColumnRuns(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	while (!pos.done()) {
		int n = src.next() + 1;
		const byte value = out.palette[src.next()];
		for (; n > 0 && !pos.done(); n--)
			pos.putMapped(value);
	}
}

void drawStripNibbleBanks(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	LowBitsFirst bits(src);
	int bank = 0;
	while (!pos.done()) {
		const int k = bits.bits(4);
		switch (k >> 2) {
		case 0: {
			const byte value = out.palette[bank * 16 + bits.bits(4)];
			for (int n = (k & 3) + 2; n > 0; n--)
				pos.putMapped(value);
			break;
		}
		case 1:
			for (int n = (k & 3) + 1; n > 0; n--)
				pos.put((byte)(bank * 16 + bits.bits(4)), false);
			break;
		case 2:
			bank = bits.bits(4);
			break;
		default:
			// Stands for nothing; past the data every code reads as a
			// two-pixel run, so the strip still ends.
			break;
		}
	}
}

void drawStripLocalPalette(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	const int n = src.next();
	byte local[256];
	for (int i = 0; i < n; i++)
		local[i] = src.next();
	while (!pos.done()) {
		const int b = src.next();
		if (b < n) {
			pos.put(local[b], false);
		} else {
			const byte value = out.palette[src.next()];
			for (int run = b - n + 1; run > 0; run--)
				pos.putMapped(value);
		}
	}
}

void drawStripColumnDeltas(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	byte color = src.next();
	int inc = 1;
	LowBitsFirst bits(src);
	while (!pos.done()) {
		pos.put(color, false);
		if (!bits.bit())
			continue;
		if (!bits.bit()) {
			inc = -inc;
			color -= inc;
		} else if (!bits.bit()) {
			color -= inc;
		} else {
			inc = 1;
			color = (byte)bits.bits(8);
		}
	}
}

void drawStripEga(StripWriter &out, StripReader &src, int height, bool hasLeftNeighbour) {
	ColumnCursor pos(out, height);
	// A count of 0 takes the next byte as the count and may be 0 again: past
	// the data that would never end, so the strip stops there.
	while (!pos.done() && !src.exhausted()) {
		const byte b = src.next();
		int count;
		if (b & 0x80) {
			count = b & 0x3F;
			if (b & 0x40) {
				const byte colors = src.next();
				if (!count)
					count = src.next();
				for (int i = 0; i < count; i++)
					pos.put(i & 1 ? colors & 15 : colors >> 4, true);
			} else {
				if (!count)
					count = src.next();
				// Column 0 copies the last column of the strip to its left;
				// at the buffer's left edge there is none, and the pixel
				// keeps what it had.
				for (; count > 0 && !pos.done(); count--) {
					if (pos.x > 0 || hasLeftNeighbour)
						*pos.pixel() = pos.pixel()[-1];
					pos.advance();
				}
			}
		} else {
			count = b >> 4;
			if (!count)
				count = src.next();
			pos.fillMapped(out.palette[b & 15] + out.offset, count);
		}
	}
}

// The bit stream of the HE strips: 24 bits read ahead, then a byte at a
// time as the commands need them.
template<bool kTransparent>
void drawStripBitStream(StripWriter &out, StripReader &src, int width, int height, byte colorBits, byte colorMask) {
	static const int8 kDeltas[8] = {-4, -3, -2, -1, 1, 2, 3, 4};
	byte color = src.next();
	uint32 data = src.next();
	data |= (uint32)src.next() << 8;
	data |= (uint32)src.next() << 16;
	int shift = 24;
	auto fill = [&](int n) {
		if (shift < n) {
			data |= (uint32)src.next() << shift;
			shift += 8;
		}
	};
	byte *row = out.dst;
	int x = 0;
	for (;;) {
		if (!kTransparent || color != out.transparent)
			row[x] = out.palette[color];
		if (++x == width) {
			x = 0;
			row += out.pitch;
			if (--height == 0)
				return;
		}
		fill(1);
		const int first = data & 1;
		data >>= 1;
		shift--;
		if (!first)
			continue;
		fill(1);
		const int second = data & 1;
		data >>= 1;
		shift--;
		if (second) {
			fill(3);
			color += kDeltas[data & 7];
			data >>= 3;
			shift -= 3;
		} else {
			fill(colorBits);
			color = data & colorMask;
			data >>= colorBits;
			shift -= colorBits;
		}
	}
}

// The bit stream of the basic and complex codecs, low bits first, held in
// a 64-bit reservoir that takes up to eight bytes at once: a few pixels'
// commands are read between two refills, where reading a byte for every
// pixel's bits asked at each pixel whether the data went on. Past the data
// every bit reads as 0, as its bytes do.
struct StripBitReservoir {
	const byte *p;
	const byte *end;
	// Eight bytes can be read at once before it (pointers compare more
	// cheaply than numbers under the fuzzer's tracing); the start of the
	// data when it holds fewer.
	const byte *fastLimit;
	// The bits above count are 0 or the stream's own next bits.
	uint64 bits;
	unsigned count;

	explicit StripBitReservoir(const StripReader &src)
		: p(src.p), end(src.end), fastLimit(src.end - src.p >= 8 ? src.end - 7 : src.p), bits(0), count(0) {}
	// At least 56 bits held afterwards. The shifts are masked to what they
	// are (count stays below 64, a command below 16 bits), so that the
	// sanitizers' checks of them fold away.
	STRIP_INLINE void refill() {
		if (p < fastLimit) {
			const uint64 word = (uint64)p[0] | (uint64)p[1] << 8 | (uint64)p[2] << 16 | (uint64)p[3] << 24 |
			                    (uint64)p[4] << 32 | (uint64)p[5] << 40 | (uint64)p[6] << 48 | (uint64)p[7] << 56;
			bits |= word << (count & 63);
			p += (63 - count) >> 3;
			count |= 56;
			return;
		}
		for (; count < 56; count += 8)
			bits |= (uint64)(p < end ? *p++ : 0) << (count & 63);
	}
	STRIP_INLINE void consume(unsigned n) {
		bits >>= n & 15;
		count -= n;
	}
	// Whether every bit from here on is 0: the data is used up and what is
	// held of it is 0. Every command then keeps the colour.
	STRIP_INLINE bool ended() const { return p >= end && !bits; }
};

// The pixel commands take at most this many bits between two refills: a
// new colour, two bits and the colour's.
const unsigned kLongestPixelCommand = 2 + 8;
static_assert(4 * kLongestPixelCommand <= 56, "four pixels between two refills");

// A pixel of the basic and complex codecs: mapped and offset unless the
// map is the identity and the offset 0 (kMapped); a transparent codec
// leaves the pixel below its transparent colour. Without a branch: the
// codecs spend their time here.
template<bool kTransparent, bool kMapped>
STRIP_INLINE void putColor(byte *dst, byte color, const StripWriter &out) {
	const byte value = kMapped ? (byte)(out.palette[color] + out.offset) : color;
	if (!kTransparent) {
		*dst = value;
		return;
	}
	// All ones for the transparent colour, else 0.
	const byte keep = (byte)(0 - (((unsigned)(color ^ out.transparent) - 1) >> 31));
	*dst = (byte)((*dst & keep) | (value & ~keep));
}

// n pixels of one colour in a row.
template<bool kTransparent, bool kMapped>
STRIP_INLINE void putColors(byte *dst, int n, byte color, const StripWriter &out) {
	if (!kTransparent || color != out.transparent)
		memset(dst, kMapped ? (byte)(out.palette[color] + out.offset) : color, n);
}

// The rest of a strip in one colour, from a pixel in its row (row) to the
// strip's end rowsAfter rows further: what a strip draws past its data,
// where every command keeps the colour. Strips cut short draw most of
// their rows so.
template<bool kTransparent, bool kMapped>
void fillRestOfStrip(byte *pixel, byte *row, int rowsAfter, byte color, const StripWriter &out) {
	putColors<kTransparent, kMapped>(pixel, (int)(row + kStripWidth - pixel), color, out);
	for (; rowsAfter > 0; rowsAfter--) {
		row += out.pitch;
		putColors<kTransparent, kMapped>(row, kStripWidth, color, out);
	}
}

// Eight bytes in one number, the first the lowest: a table of eight small
// fields read with a shift, not from memory (whose every look-up the
// sanitizers check).
constexpr uint64 packedBytes(byte b0, byte b1, byte b2, byte b3, byte b4, byte b5, byte b6, byte b7) {
	return (uint64)b0 | (uint64)b1 << 8 | (uint64)b2 << 16 | (uint64)b3 << 24 | (uint64)b4 << 32 | (uint64)b5 << 40 |
	       (uint64)b6 << 48 | (uint64)b7 << 56;
}

STRIP_INLINE byte packedByte(uint64 packed, unsigned index) {
	return (byte)(packed >> (8 * (index & 7)));
}

// The basic codec's commands by their low three bits: 0 the same colour, 10
// and a colour a new one (the step turns down again), 110 a step on, 111
// the step turned and then taken. For each, the bits it takes (a new
// colour's own come on top), whether it gives a new colour, what becomes
// of the step (kept, turned, added to) and whether the colour takes it.
const uint64 kBasicLength = packedBytes(1, 2, 1, 3, 1, 2, 1, 3);
const uint64 kBasicNewColor = packedBytes(0, 0xFF, 0, 0, 0, 0xFF, 0, 0);
const uint64 kBasicIncKeep = packedBytes(0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF);
const uint64 kBasicIncFlip = packedBytes(0, 0, 0, 0, 0, 0, 0, 0xFF);
const uint64 kBasicIncAdd = packedBytes(0, 0xFF, 0, 0, 0, 0xFF, 0, 1);
const uint64 kBasicStep = packedBytes(0, 0, 0, 0xFF, 0, 0, 0, 0xFF);

struct BasicCodecState {
	byte color;
	byte inc;
	byte colorBits, colorMask;

	template<bool kTransparent, bool kMapped>
	STRIP_INLINE void pixel(byte *dst, StripBitReservoir &in, const StripWriter &out) {
		putColor<kTransparent, kMapped>(dst, color, out);
		const unsigned k = (unsigned)in.bits & 7;
		const byte newColor = packedByte(kBasicNewColor, k);
		inc = (byte)(((inc & packedByte(kBasicIncKeep, k)) ^ packedByte(kBasicIncFlip, k)) + packedByte(kBasicIncAdd, k));
		const byte next = (byte)(color + (inc & packedByte(kBasicStep, k)));
		color = (byte)((next & ~newColor) | ((in.bits >> 2) & colorMask & newColor));
		in.consume(packedByte(kBasicLength, k) + (colorBits & newColor));
	}
};

template<bool kTransparent, bool kMapped>
void drawStripBasic(StripWriter &out, StripReader &src, int height, bool columns, byte colorBits, byte colorMask) {
	BasicCodecState state = {src.next(), 0xFF, colorBits, colorMask};
	StripBitReservoir in(src);
	if (columns) {
		for (int x = 0; x < kStripWidth; x++) {
			byte *dst = out.dst + x;
			int y = 0;
			for (; y + 4 <= height; y += 4, dst += 4 * out.pitch) {
				in.refill();
				if (in.ended()) {
					// The rest of the column, then the columns after it.
					for (; y < height; y++, dst += out.pitch)
						putColor<kTransparent, kMapped>(dst, state.color, out);
					for (y = 0; y < height && x + 1 < kStripWidth; y++)
						putColors<kTransparent, kMapped>(out.dst + y * out.pitch + x + 1, kStripWidth - 1 - x,
						                                 state.color, out);
					return;
				}
				state.pixel<kTransparent, kMapped>(dst, in, out);
				state.pixel<kTransparent, kMapped>(dst + out.pitch, in, out);
				state.pixel<kTransparent, kMapped>(dst + 2 * out.pitch, in, out);
				state.pixel<kTransparent, kMapped>(dst + 3 * out.pitch, in, out);
			}
			in.refill();
			for (; y < height; y++, dst += out.pitch)
				state.pixel<kTransparent, kMapped>(dst, in, out);
		}
		return;
	}
	byte *dst = out.dst;
	for (int y = 0; y < height; y++, dst += out.pitch) {
		in.refill();
		if (in.ended()) {
			fillRestOfStrip<kTransparent, kMapped>(dst, dst, height - 1 - y, state.color, out);
			return;
		}
		state.pixel<kTransparent, kMapped>(dst, in, out);
		state.pixel<kTransparent, kMapped>(dst + 1, in, out);
		state.pixel<kTransparent, kMapped>(dst + 2, in, out);
		state.pixel<kTransparent, kMapped>(dst + 3, in, out);
		in.refill();
		state.pixel<kTransparent, kMapped>(dst + 4, in, out);
		state.pixel<kTransparent, kMapped>(dst + 5, in, out);
		state.pixel<kTransparent, kMapped>(dst + 6, in, out);
		state.pixel<kTransparent, kMapped>(dst + 7, in, out);
	}
}

// The complex codec's commands after a pixel: 0 the same colour, 10 and a
// colour a new one, 11 and three bits a step of -4 to 3, where a step of 0
// is a repeat: eight bits of count (0 for 256) of the colour, and then the
// next command at once.
template<bool kTransparent, bool kMapped>
void drawStripComplex(StripWriter &out, StripReader &src, int height, byte colorBits, byte colorMask) {
	byte color = src.next();
	StripBitReservoir in(src);
	// The pixel's place, and where its row ends and halves: the bits are
	// refilled at both, and after a repeat.
	byte *row = out.dst;
	byte *pixel = row, *rowMiddle = row + kStripWidth / 2, *rowEnd = row + kStripWidth;
	int rowsLeft = height;
	// To the next row's start; false past the strip's last.
	auto nextRow = [&]() __attribute__((always_inline)) {
		row += out.pitch;
		pixel = row;
		rowMiddle = row + kStripWidth / 2;
		rowEnd = row + kStripWidth;
		return --rowsLeft != 0;
	};
	in.refill();
	if (in.ended()) {
		fillRestOfStrip<kTransparent, kMapped>(pixel, row, rowsLeft - 1, color, out);
		return;
	}
	for (;;) {
		putColor<kTransparent, kMapped>(pixel, color, out);
		for (;;) {
			// The command's parts as masks: no branch but for a repeat.
			const unsigned b = (unsigned)in.bits;
			const unsigned taken = b & 1, stepped = taken & (b >> 1);
			const byte newColor = (byte)(0 - (taken ^ stepped));
			const byte step = (byte)((((b >> 2) & 7) - 4) & (0 - stepped));
			const unsigned repeat = stepped & (((unsigned)step - 1) >> 31);
			if (!repeat) {
				color = (byte)(((color + step) & ~newColor) | ((b >> 2) & colorMask & newColor));
				in.consume(1 + taken + 3 * stepped + (colorBits & newColor));
				break;
			}
			int reps = (int)((in.bits >> 5) & 0xFF);
			in.consume(5 + 8);
			if (!reps)
				reps = 256;
			// The rest of each row at once: a repeat is how a codec of
			// single pixels says a flat area.
			while (reps > 0) {
				if (++pixel == rowEnd && !nextRow())
					return;
				const int n = MIN(reps, (int)(rowEnd - pixel));
				putColors<kTransparent, kMapped>(pixel, n, color, out);
				pixel += n - 1;
				reps -= n;
			}
			in.refill();
		}
		if (++pixel == rowEnd) {
			if (!nextRow())
				return;
		} else if (pixel != rowMiddle) {
			continue;
		}
		in.refill();
		if (in.ended()) {
			fillRestOfStrip<kTransparent, kMapped>(pixel, row, rowsLeft - 1, color, out);
			return;
		}
	}
}

// The basic and complex codecs for whether they skip the transparent
// colour and map their colours.
template<bool kTransparent>
void drawStripBitCodec(StripWriter &out, StripReader &src, int height, bool complex, bool columns, bool mapped,
                       byte colorBits, byte colorMask) {
	if (complex && mapped)
		drawStripComplex<kTransparent, true>(out, src, height, colorBits, colorMask);
	else if (complex)
		drawStripComplex<kTransparent, false>(out, src, height, colorBits, colorMask);
	else if (mapped)
		drawStripBasic<kTransparent, true>(out, src, height, columns, colorBits, colorMask);
	else
		drawStripBasic<kTransparent, false>(out, src, height, columns, colorBits, colorMask);
}

// Runs of a colour and of literal bytes, a pixel's place kept as a pointer:
// a run goes a row's part at a time.
template<bool kTransparent, bool kMapped>
void drawStripByteRuns(StripWriter &out, StripReader &src, int height) {
	int left = height * kStripWidth;
	byte *row = out.dst;
	byte *pixel = row, *rowEnd = row + kStripWidth;
	while (left > 0) {
		if (src.exhausted()) {
			// Past the data every byte is 0: runs of one literal 0.
			fillRestOfStrip<kTransparent, kMapped>(pixel, row, (left - (int)(rowEnd - pixel)) / kStripWidth, 0, out);
			return;
		}
		const byte b = src.next();
		int length = (b >> 1) + 1;
		if (length > left)
			length = left;
		left -= length;
		const bool isRun = b & 1;
		const byte color = isRun ? src.next() : 0;
		while (length > 0) {
			const int n = MIN(length, (int)(rowEnd - pixel));
			byte *const end = pixel + n;
			if (isRun) {
				putColors<kTransparent, kMapped>(pixel, n, color, out);
				pixel = end;
			} else {
				for (; pixel != end; pixel++)
					putColor<kTransparent, kMapped>(pixel, src.next(), out);
			}
			length -= n;
			if (pixel == rowEnd) {
				row += out.pitch;
				pixel = row;
				rowEnd = row + kStripWidth;
			}
		}
	}
}

} // End of anonymous namespace

void decodeMaskStrip(byte *dst, int stride, const byte *src, const byte *srcEnd, int rows, bool orInto) {
	StripReader in = {src, srcEnd};
	// The rows are walked to their end as pointers, which compare more
	// cheaply than counts under the fuzzer's tracing.
	while (rows > 0) {
		if (in.exhausted()) {
			// Past the data every byte is 0: literal runs of 0.
			if (!orInto)
				for (byte *const end = dst + (ptrdiff_t)rows * stride; dst != end; dst += stride)
					*dst = 0;
			return;
		}
		byte b = in.next();
		int n = b & 0x7F;
		if (!n)
			n = 256;
		if (n > rows)
			n = rows;
		rows -= n;
		byte *const end = dst + (ptrdiff_t)n * stride;
		if (b & 0x80) {
			const byte c = in.next();
			if (orInto)
				for (; dst != end; dst += stride)
					*dst |= c;
			else
				for (; dst != end; dst += stride)
					*dst = c;
		} else if (orInto) {
			for (; dst != end; dst += stride)
				*dst |= in.next();
		} else {
			for (; dst != end; dst += stride)
				*dst = in.next();
		}
	}
}

Gdi::Gdi(KlermEngine *vm) : _vm(vm) {
	_colorOffset = 0;
	_roomPalette = vm->_roomPalette;
	_transparentColor = 255;
	_colorBits = _colorMask = 0;
	_columnRewind = 0;
	_masksDisabled = false;
	_objectMode = false;
	_numZBuffer = 0;
	memset(_maskPlaneOffsets, 0, sizeof(_maskPlaneOffsets));
	_numStrips = 0;
}

Gdi::~Gdi() {
}

GdiV1::GdiV1(KlermEngine *vm) : Gdi(vm), _objectColumns(0), _objectRows(0) {
	memset(&_v1, 0, sizeof(_v1));
}

GdiV2::GdiV2(KlermEngine *vm) : Gdi(vm), _roomStripTable(0) {
}

GdiV2::~GdiV2() {
	delete _roomStripTable;
}

GdiNES::GdiNES(KlermEngine *vm) : Gdi(vm) {
	memset(&_nes, 0, sizeof(_nes));
}

void Gdi::init() {
	_numStrips = _vm->_screenWidth / kStripWidth;
	if (_vm->_game.version >= 7)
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
	return maskColumnIn(_vm->getResourceAddress(rtBuffer, kZBufferIndex), strip, y, plane, rows);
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
	if (_numZBuffer <= 1)
		return _numZBuffer;
	// The small-header images keep their planes after the strips, each
	// after the one before by its length.
	if (_vm->_game.features & GF_SMALL_HEADER) {
		const byte *end = ptr + size;
		const int n = MIN<int>(_numZBuffer, kMaxZPlaneList);
		const byte *plane = ptr;
		for (int i = 1; i < n; i++) {
			if (end - plane < 4)
				break;
			const uint32 off = (i == 1) ? ((_vm->_game.features & GF_16COLOR) ? READ_LE_UINT16(plane) : READ_LE_UINT32(plane))
			                            : READ_LE_UINT16(plane);
			if (off == 0 || off >= (uint32)(end - plane))
				break;
			plane += off;
			if ((_vm->_game.features & GF_OLD256) && READ_LE_UINT32(plane) == 0)
				break;
			zplanes[i] = plane;
			zplaneEnds[i] = plane + MIN<uint32>(READ_LE_UINT16(plane) ? READ_LE_UINT16(plane) : (uint32)(end - plane), (uint32)(end - plane));
		}
		return _numZBuffer;
	}
	if (_vm->_game.version == 8) {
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
		const byte *plane = _vm->findResource(kPlaneTags[i - 1], ptr);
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
	const bool lightsOn = _vm->isLightOn();

	// The small-header images are their strip table; the others hold it in
	// an "SMAP" block.
	const byte *smap = ptr;
	const byte *smapEnd = ptr + size;
	if (_vm->_game.version == 8) {
		// The strip table follows the image's own headers; the strips lie
		// after it, within the image.
		if (size < kV8StripTable + (uint32)kBlockHeaderSize)
			error("Image block of %u bytes", size);
		smap = ptr + kV8StripTable;
	} else if (!(_vm->_game.features & GF_SMALL_HEADER)) {
		smap = _vm->findResource(MKTAG('S', 'M', 'A', 'P'), ptr);
		if (!smap)
			error("Assertion failed smap_ptr");
		smapEnd = smap + READ_BE_UINT32(smap + 4);
	}

	const byte *zplanes[kMaxZPlaneList], *zplaneEnds[kMaxZPlaneList];
	int numzbuf = collectMaskPlanes(ptr, size, zplanes, zplaneEnds);

	// A strip starts at the window's top at the highest: one above it would
	// be written before the buffer (an object's place comes from saves too).
	if (y < 0) {
		warning("Gdi::drawBitmap, strip drawn from %d above the window's top", y);
		return;
	}
	int bottom = y + height;
	if (bottom > vs->h) {
		warning("Gdi::drawBitmap, strip drawn to %d below window bottom %d", bottom, vs->h);
		// Strips clip at the window's bottom.
		bottom = vs->h;
		height = bottom - y;
		if (height <= 0 || y < 0)
			return;
	}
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
	int limit = MAX(_vm->_roomWidth, (int32)vs->w) / kStripWidth - x;
	if (limit > numstrip)
		limit = numstrip;
	if (limit > _numStrips - sx)
		limit = _numStrips - sx;

	byte *buffer = vs->hasTwoBuffers ? vs->backBuf : vs->pixels;
	// Where the first strip went, and how many came after it.
	uint32 firstAt = 0;
	int drawn = 0;
	for (int k = 0; k < limit; ++k, ++x, ++sx, ++stripnr) {
		if (y < vs->tdirty[sx])
			vs->tdirty[sx] = y;
		if (bottom > vs->bdirty[sx])
			vs->bdirty[sx] = bottom;

		const uint32 at = x * kStripWidth + y * vs->pitch;
		if (at + (height - 1) * vs->pitch + kStripWidth > vs->bufferSize)
			break;
		bool transparent = drawStrip(buffer + at, vs, x, y, width, height, stripnr, smap, smapEnd);
		// Version 8 decodes every strip's masks as for a transparent one.
		if (_vm->_game.version == 8)
			transparent = true;
		if (!drawn)
			firstAt = at;
		drawn++;
		decodeMask(x, y, height, stripnr, numzbuf, zplanes, zplaneEnds, transparent, flag);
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
	if (_vm->_game.features & GF_16COLOR) {
		length = available >= 2 ? READ_LE_UINT16(table) : 0;
		entry = 2 + 2 * stripnr;
		entrySize = 2;
	} else if (_vm->_game.features & GF_SMALL_HEADER) {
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
	assert(numLines);
	_colorOffset = (_vm->_game.platform == Common::kPlatformAmiga && _vm->_game.version > 3) ? 16 : 0;
	StripReader in = {src, srcEnd};
	if (_vm->_game.features & GF_16COLOR) {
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
		if (_vm->_game.features & GF_OLD256)
			drawStripRawColumns(out, in, numLines);
		else
			drawStripRaw(out, in, numLines);
		break;
	case kCodecRawSkipping:
		drawStripRawSkipping(out, in, numLines);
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
		if (range->transparent)
			drawStripBitStream<true>(out, in, kStripWidth, numLines, _colorBits, _colorMask);
		else
			drawStripBitStream<false>(out, in, kStripWidth, numLines, _colorBits, _colorMask);
		break;
	case kCodecByteRuns: {
		// Their colours take no offset.
		StripWriter runs = out;
		runs.offset = 0;
		const bool mapped = !mapsEachColorToItself(runs);
		if (range->transparent && mapped)
			drawStripByteRuns<true, true>(runs, in, numLines);
		else if (range->transparent)
			drawStripByteRuns<true, false>(runs, in, numLines);
		else if (mapped)
			drawStripByteRuns<false, true>(runs, in, numLines);
		else
			drawStripByteRuns<false, false>(runs, in, numLines);
		break;
	}
	case kCodecBasicColumns:
	case kCodecBasicRows:
	case kCodecComplex: {
		const bool complex = range->codec == kCodecComplex, columns = range->codec == kCodecBasicColumns;
		const bool mapped = !mapsEachColorToItself(out);
		if (range->transparent)
			drawStripBitCodec<true>(out, in, numLines, complex, columns, mapped, _colorBits, _colorMask);
		else
			drawStripBitCodec<false>(out, in, numLines, complex, columns, mapped, _colorBits, _colorMask);
		break;
	}
	default:
		error("Gdi::decompressBitmap: default case %d", code);
	}
	return range->transparent;
}

const byte *Gdi::findBMAP(const byte *ptr, const VirtScreen *vs, uint32 *bmapSize) {
	const byte *bmap = _vm->findResource(MKTAG('B', 'M', 'A', 'P'), ptr);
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
		drawStripBitStream<false>(out, in, vs->w, vs->h, _colorBits, _colorMask);
	else if (code >= 144 && code <= 148)
		drawStripBitStream<true>(out, in, vs->w, vs->h, _colorBits, _colorMask);
	else if (code == 150)
		for (int y = 0; y < vs->h; y++)
			memset(vs->getBackPixels(0, y), bmapSize > (uint32)kBlockHeaderSize + 1 ? data[1] : 0, vs->w);
	else
		debug(0, "Gdi::drawBMAPBg: default case %d", code);
	for (int y = 0; y < vs->h; y++)
		memcpy(vs->getPixels(0, y), vs->getBackPixels(0, y), vs->w);
	_vm->markRectAsDirty((VirtScreenNumber)vs->number, 0, vs->w, 0, vs->h);

	// The mask planes cover the whole screen; a strip without mask data
	// keeps what its plane held.
	const byte *zplanes[kMaxZPlaneList], *zplaneEnds[kMaxZPlaneList];
	const int numzbuf = collectMaskPlanes(ptr, size, zplanes, zplaneEnds);
	const byte *planes = _vm->getResourceAddress(rtBuffer, kZBufferIndex);
	const uint32 bufferSize = _vm->getResourceSize(rtBuffer, kZBufferIndex);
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
	const int scrX = _vm->_screenStartStrip * kStripWidth;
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
	_vm->markRectAsDirty((VirtScreenNumber)vs->number, r.left, r.right, r.top, r.bottom);
}

void Gdi::decodeMask(int x, int y, int height, int stripnr, int numzbuf, const byte *const *zplanes,
                     const byte *const *zplaneEnds, bool transparent, byte flag) {
	const bool orInto = transparent && (flag & 1);
	// Read once: each store to a plane might otherwise change it, and each
	// read of a member here is checked by the sanitizer.
	const int stride = _numStrips;
	// The planes' rows are a strip count apart; the decoder may not write
	// past the buffer, so each plane strip gets only the rows that fit.
	const uint32 bufferSize = _vm->getResourceSize(rtBuffer, kZBufferIndex);
	byte *planes = _vm->getResourceAddress(rtBuffer, kZBufferIndex);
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
	if (_vm->_game.features & GF_OLD_BUNDLE)
		tableStart = 0;
	else if (_vm->_game.features & GF_OLD256)
		tableStart = 4;
	else if (_vm->_game.features & GF_SMALL_HEADER)
		tableStart = 2;
	// Version 8's tables hold 32-bit offsets.
	const uint32 entrySize = _vm->_game.version == 8 ? 4 : 2;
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
		if (offset) {
			decodeMaskStrip(mask, stride, zplanes[i] + offset, zplaneEnds[i], rowsThatFit(mask), orInto);
		} else if (!orInto) {
			const int rows = rowsThatFit(mask);
			for (byte *const end = mask + (ptrdiff_t)rows * stride; mask != end; mask += stride)
				*mask = 0;
		}
	}
}

void Gdi::resetBackground(int top, int bottom, int strip) {
	VirtScreen *vs = &_vm->_virtscr[kMainVirtScreen];
	if (top < 0)
		top = 0;
	if (bottom > vs->h)
		bottom = vs->h;
	if (top >= bottom)
		return;
	assert(0 <= strip && strip < _numStrips);
	if (top < vs->tdirty[strip])
		vs->tdirty[strip] = top;
	if (bottom > vs->bdirty[strip])
		vs->bdirty[strip] = bottom;
	uint32 at = (strip + vs->xstart / kStripWidth) * kStripWidth + top * vs->pitch;
	int height = bottom - top;
	if (at + (height - 1) * vs->pitch + kStripWidth > vs->bufferSize)
		return;
	if (_vm->isLightOn())
		copyStripColumn(vs->pixels + at, vs->pitch, vs->backBuf + at, height);
	else
		clearStripColumn(vs->pixels + at, vs->pitch, height);
}

} // End of namespace Klerm
