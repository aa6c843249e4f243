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
	while (height--) {
		memcpy(dst, src, kStripWidth);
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

void checkUsageStrip(int strip) {
	if (!(strip >= 0 && strip < kNumUsageStrips))
		error("Assertion failed strip >= 0 && strip < ARRAYSIZE(gfxUsageBits) / 3");
}

void checkUsageBit(int bit) {
	if (!(1 <= bit && bit <= 96))
		error("Assertion failed 1 <= bit && bit <= 96");
}

} // End of anonymous namespace

void KlermEngine::setGfxUsageBit(int strip, int bit) {
	checkUsageStrip(strip);
	checkUsageBit(bit);
	bit--;
	gfxUsageBits[3 * strip + bit / 32] |= (1u << (bit % 32));
}

void KlermEngine::clearGfxUsageBit(int strip, int bit) {
	checkUsageStrip(strip);
	checkUsageBit(bit);
	bit--;
	gfxUsageBits[3 * strip + bit / 32] &= ~(1u << (bit % 32));
}

bool KlermEngine::testGfxUsageBit(int strip, int bit) const {
	checkUsageStrip(strip);
	checkUsageBit(bit);
	bit--;
	return (gfxUsageBits[3 * strip + bit / 32] & (1u << (bit % 32))) != 0;
}

bool KlermEngine::testGfxAnyUsageBits(int strip) const {
	checkUsageStrip(strip);
	// Bits 95 and 96 say what happened to the background, not who drew.
	const uint32 masks[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0x3FFFFFFF};
	for (int i = 0; i < 3; i++) {
		if (gfxUsageBits[strip * 3 + i] & masks[i])
			return true;
	}
	return false;
}

bool KlermEngine::testGfxOtherUsageBits(int strip, int bit) const {
	checkUsageStrip(strip);
	checkUsageBit(bit);
	uint32 bitmask[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
	bit--;
	bitmask[bit / 32] &= ~(1u << (bit % 32));
	for (int i = 0; i < 3; i++) {
		if (gfxUsageBits[strip * 3 + i] & bitmask[i])
			return true;
	}
	return false;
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
	byte next() { return p < end ? *p++ : 0; }
	bool exhausted() const { return p >= end; }
};

// What the codecs share: the colour map, the offset and the transparent
// colour, and where the next pixel goes.
struct StripWriter {
	byte *dst;
	int pitch;
	const byte *palette;
	byte offset;
	byte transparent;

	void put(int x, int y, byte color, bool skipTransparent, bool withOffset) {
		if (skipTransparent && color == transparent)
			return;
		dst[y * pitch + x] = palette[color] + (withOffset ? offset : 0);
	}
};

// The bit stream of the basic and complex codecs: low bits first, refilled
// a byte at a time.
struct StripBits {
	StripReader &src;
	uint32 bits;
	int cl;

	explicit StripBits(StripReader &s) : src(s), bits(s.next()), cl(8) {}
	void fillBits() {
		if (cl <= 8) {
			bits |= (uint32)src.next() << cl;
			cl += 8;
		}
	}
	int readBit() {
		cl--;
		int bit = bits & 1;
		bits >>= 1;
		return bit;
	}
	int readBits(int n) {
		int v = bits & ((1 << n) - 1);
		bits >>= n;
		cl -= n;
		return v;
	}
};

static_assert(kStripWidth == 8, "a raw row is mapped eight pixels at a time");

void drawStripRaw(StripWriter &out, StripReader &src, int height) {
	for (int y = 0; y < height; y++) {
		// A whole row of data maps at once, and so does a row past the end
		// (colour 0); the row the data ends in goes pixel by pixel.
		byte *row = out.dst + y * out.pitch;
		if (src.exhausted()) {
			memset(row, (byte)(out.palette[0] + out.offset), kStripWidth);
		} else if (src.end - src.p < kStripWidth) {
			for (int x = 0; x < kStripWidth; x++)
				out.put(x, y, src.next(), false, true);
		} else {
			const byte *p = src.p, *map = out.palette;
			const byte offset = out.offset;
			row[0] = map[p[0]] + offset;
			row[1] = map[p[1]] + offset;
			row[2] = map[p[2]] + offset;
			row[3] = map[p[3]] + offset;
			row[4] = map[p[4]] + offset;
			row[5] = map[p[5]] + offset;
			row[6] = map[p[6]] + offset;
			row[7] = map[p[7]] + offset;
			src.p += kStripWidth;
		}
	}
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

void drawStripByteRuns(StripWriter &out, StripReader &src, int height, bool transparent) {
	int left = height * kStripWidth;
	int pos = 0;
	while (left > 0) {
		byte b = src.next();
		int length = (b >> 1) + 1;
		if (length > left)
			length = left;
		left -= length;
		if (b & 1) {
			byte color = src.next();
			for (; length > 0; length--, pos++)
				out.put(pos % kStripWidth, pos / kStripWidth, color, transparent, false);
		} else {
			for (; length > 0; length--, pos++)
				out.put(pos % kStripWidth, pos / kStripWidth, src.next(), transparent, false);
		}
	}
}

// One pixel of the basic and complex codecs: mapped, offset, and skipped
// when transparent.
template<bool kTransparent>
inline void putColor(byte *dst, byte color, const StripWriter &out) {
	if (!kTransparent || color != out.transparent)
		*dst = out.palette[color] + out.offset;
}

// n pixels of one colour in a row.
template<bool kTransparent>
inline void putColors(byte *dst, int n, byte color, const StripWriter &out) {
	if (!kTransparent || color != out.transparent)
		memset(dst, (byte)(out.palette[color] + out.offset), n);
}

// The command after each pixel of the basic codec: the next colour.
inline void basicCommand(StripBits &bits, byte &color, int8 &inc, byte colorBits, byte colorMask) {
	if (!bits.readBit()) {
	} else if (!bits.readBit()) {
		bits.fillBits();
		color = bits.bits & colorMask;
		bits.readBits(colorBits);
		inc = -1;
	} else if (!bits.readBit()) {
		color += inc;
	} else {
		inc = -inc;
		color += inc;
	}
}

template<bool kTransparent>
void drawStripBasic(StripWriter &out, StripReader &src, int height, bool columns, byte colorBits, byte colorMask) {
	byte color = src.next();
	StripBits bits(src);
	int8 inc = -1;
	if (columns) {
		for (int x = 0; x < kStripWidth; x++) {
			byte *dst = out.dst + x;
			for (int y = 0; y < height; y++, dst += out.pitch) {
				bits.fillBits();
				putColor<kTransparent>(dst, color, out);
				basicCommand(bits, color, inc, colorBits, colorMask);
			}
		}
		return;
	}
	for (int y = 0; y < height; y++) {
		byte *dst = out.dst + y * out.pitch;
		for (int x = 0; x < kStripWidth; x++) {
			bits.fillBits();
			putColor<kTransparent>(dst + x, color, out);
			basicCommand(bits, color, inc, colorBits, colorMask);
		}
	}
}

template<bool kTransparent>
void drawStripComplex(StripWriter &out, StripReader &src, int height, byte colorBits, byte colorMask) {
	byte color = src.next();
	StripBits bits(src);
	byte *row = out.dst;
	int x = 0, rowsLeft = height;
	for (;;) {
		bits.fillBits();
		putColor<kTransparent>(row + x, color, out);
		for (;;) {
			if (!bits.readBit()) {
			} else if (!bits.readBit()) {
				bits.fillBits();
				color = bits.bits & colorMask;
				bits.readBits(colorBits);
			} else {
				int delta = bits.readBits(3) - 4;
				if (delta) {
					color += delta;
				} else {
					// A repeat of the colour, and then the next command at once.
					bits.fillBits();
					int reps = bits.bits & 0xFF;
					if (!reps)
						reps = 256;
					// The rest of each row at once: a repeat is how a codec
					// of single pixels says a flat area.
					while (reps > 0) {
						if (++x == kStripWidth) {
							x = 0;
							row += out.pitch;
							if (--rowsLeft == 0)
								return;
						}
						const int n = MIN(reps, kStripWidth - x);
						putColors<kTransparent>(row + x, n, color, out);
						x += n - 1;
						reps -= n;
					}
					bits.bits = (bits.bits >> 8) | ((uint32)src.next() << (bits.cl - 8));
					continue;
				}
			}
			break;
		}
		if (++x == kStripWidth) {
			x = 0;
			row += out.pitch;
			if (--rowsLeft == 0)
				return;
		}
	}
}

} // End of anonymous namespace

void decodeMaskStrip(byte *dst, int stride, const byte *src, const byte *srcEnd, int rows, bool orInto) {
	StripReader in = {src, srcEnd};
	while (rows > 0) {
		byte b = in.next();
		int n = b & 0x7F;
		if (!n)
			n = 256;
		if (b & 0x80) {
			byte c = in.next();
			for (; n > 0 && rows > 0; n--, rows--, dst += stride)
				*dst = orInto ? (*dst | c) : c;
		} else {
			for (; n > 0 && rows > 0; n--, rows--, dst += stride) {
				byte c = in.next();
				*dst = orInto ? (*dst | c) : c;
			}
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
		if (vs->hasTwoBuffers) {
			if (lightsOn)
				copyStripColumn(vs->pixels + at, vs->pitch, vs->backBuf + at, height);
			else
				clearStripColumn(vs->pixels + at, vs->pitch, height);
		}
		decodeMask(x, y, height, stripnr, numzbuf, zplanes, zplaneEnds, transparent, flag);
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
	case kCodecByteRuns:
		drawStripByteRuns(out, in, numLines, range->transparent);
		break;
	case kCodecBasicColumns:
	case kCodecBasicRows: {
		const bool columns = range->codec == kCodecBasicColumns;
		if (range->transparent)
			drawStripBasic<true>(out, in, numLines, columns, _colorBits, _colorMask);
		else
			drawStripBasic<false>(out, in, numLines, columns, _colorBits, _colorMask);
		break;
	}
	case kCodecComplex:
		if (range->transparent)
			drawStripComplex<true>(out, in, numLines, _colorBits, _colorMask);
		else
			drawStripComplex<false>(out, in, numLines, _colorBits, _colorMask);
		break;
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
	// The planes' rows are a strip count apart; the decoder may not write
	// past the buffer, so each plane strip gets only the rows that fit.
	const uint32 bufferSize = _vm->getResourceSize(rtBuffer, kZBufferIndex);
	byte *planes = _vm->getResourceAddress(rtBuffer, kZBufferIndex);
	auto rowsThatFit = [&](byte *first) {
		uint32 at = (uint32)(first - planes);
		int fit = (int)((bufferSize - 1 - at) / _numStrips) + 1;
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
			byte *mask = getMaskBuffer(x, y, i);
			if (mask)
				decodeMaskStrip(mask, _numStrips, zplanes[1] + offset, zplaneEnds[1], rowsThatFit(mask), orInto);
		}
		return;
	}
	for (int i = 1; i < numzbuf; i++) {
		if (!zplanes[i])
			continue;
		byte *mask = getMaskBuffer(x, y, i);
		if (!mask)
			continue;
		uint32 offset = stripOffset(i);
		if (offset) {
			decodeMaskStrip(mask, _numStrips, zplanes[i] + offset, zplaneEnds[i], rowsThatFit(mask), orInto);
		} else if (!orInto) {
			int rows = rowsThatFit(mask);
			for (int h = 0; h < rows; h++)
				mask[h * _numStrips] = 0;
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
