#include "backends/sdl/sdl_system.h"

#include "common/debug.h"
#include "common/mutex.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The colour key of both cursor surfaces: the darkest blue of 565 and 555,
// which a cursor pixel of that colour shares and so shows transparent.
enum {
	kMouseColorKey = 1
};

const uint32 kCursorSurfaceFlags = SDL_RLEACCELOK | SDL_SRCCOLORKEY | SDL_SRCALPHA;

// SDL makes no surface 16384 pixels wide or more ("Width or height is too
// large"), and the cursor's sizes are 16-bit.
const int kMaxCursorSurfaceWidth = 16383;
const int kMaxCursorSide = 32767;

// Screen positions far off the output are pinned to the 16-bit range rather
// than wrapped back onto it.
int16 clampToInt16(int v) {
	return (int16)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Cursor scalers by target scale (rows) and screen factor (columns).
const ScalerFunction s_cursorScalers[3][3] = {
	{scaleNormal1x, scaleAdvMame2x, scaleAdvMame3x},
	{scaleNormal1x, scaleNormal1x, scale1o5x},
	{scaleNormal1x, scaleNormal1x, scaleNormal1x}
};

} // End of anonymous namespace

// Overlay

void OSystem_SDL::showOverlay() {
	assert(_transactionMode == kTransactionNone);

	if (_overlayVisible)
		return;

	_overlayVisible = true;

	// The pointer stays on the same spot of the picture.
	int x = _mouseCurState.x * _scaleFactor;
	int y;
	if (_adjustAspectRatio)
		y = real2aspect(_mouseCurState.y) * _scaleFactor;
	else
		y = _mouseCurState.y * _scaleFactor;
	warpMouse(x, y);

	clearOverlay();
}

void OSystem_SDL::hideOverlay() {
	assert(_transactionMode == kTransactionNone);

	if (!_overlayVisible)
		return;

	_overlayVisible = false;

	int x = _mouseCurState.x / _scaleFactor;
	int y = _mouseCurState.y / _scaleFactor;
	if (_adjustAspectRatio)
		y = aspect2real(y);
	warpMouse(x, y);

	_forceFull = true;
}

void OSystem_SDL::clearOverlay() {
	Common::StackLock lock(_graphicsMutex);

	// Before the first mode there is no picture to put under the overlay.
	if (!_overlayVisible || !_screen)
		return;

	SDL_Rect src, dst;
	src.x = src.y = 0;
	dst.x = dst.y = 1;
	src.w = dst.w = _screenWidth;
	src.h = dst.h = _screenHeight;
	if (SDL_BlitSurface(_screen, &src, _tmpscreen, &dst) != 0)
		error("SDL_BlitSurface failed: %s", SDL_GetError());

	lockSurface(_tmpscreen);
	lockSurface(_overlayscreen);
	runScaler(_scalerProc, _scaleFactor, (byte *)_tmpscreen->pixels + _tmpscreen->pitch + 2, _tmpscreen->pitch,
	          (byte *)_overlayscreen->pixels, _overlayscreen->pitch, _screenWidth, _screenHeight, _overlayWidth,
	          _screenHeight * _scaleFactor);

	if (_adjustAspectRatio)
		stretchForAspect((byte *)_overlayscreen->pixels, _overlayscreen->pitch, _overlayWidth,
		                 _screenHeight * _scaleFactor, 0, 0, 0);

	SDL_UnlockSurface(_tmpscreen);
	SDL_UnlockSurface(_overlayscreen);

	_forceFull = true;
}

void OSystem_SDL::grabOverlay(OverlayColor *buf, int pitch) {
	assert(_transactionMode == kTransactionNone);

	if (_overlayscreen == NULL)
		return;

	lockSurface(_overlayscreen);

	const byte *src = (const byte *)_overlayscreen->pixels;
	for (int h = 0; h < _overlayHeight; h++) {
		memcpy(buf, src, _overlayWidth * 2);
		src += _overlayscreen->pitch;
		buf += pitch;
	}

	SDL_UnlockSurface(_overlayscreen);
}

void OSystem_SDL::copyRectToOverlay(const OverlayColor *buf, int pitch, int x, int y, int w, int h) {
	assert(_transactionMode == kTransactionNone);

	if (_overlayscreen == NULL)
		return;

	if (x < 0) {
		w += x;
		buf -= x;
		x = 0;
	}
	if (y < 0) {
		h += y;
		buf -= y * pitch;
		y = 0;
	}
	if (w > _overlayWidth - x)
		w = _overlayWidth - x;
	if (h > _overlayHeight - y)
		h = _overlayHeight - y;
	if (w <= 0 || h <= 0)
		return;

	_cksumValid = false;
	addDirtyRect(x, y, w, h);

	lockSurface(_overlayscreen);

	byte *dst = (byte *)_overlayscreen->pixels + y * _overlayscreen->pitch + x * 2;
	do {
		memcpy(dst, buf, w * 2);
		dst += _overlayscreen->pitch;
		buf += pitch;
	} while (--h);

	SDL_UnlockSurface(_overlayscreen);
}

int16 OSystem_SDL::getOverlayHeight() {
	return (int16)_overlayHeight;
}

int16 OSystem_SDL::getOverlayWidth() {
	return (int16)_overlayWidth;
}

// Before the first mode load there is no overlay format yet; the base's
// 565 packing answers then.
OverlayColor OSystem_SDL::RGBToColor(uint8 r, uint8 g, uint8 b) {
	if (!_overlayscreen)
		return OSystem::RGBToColor(r, g, b);
	return (OverlayColor)SDL_MapRGB(_overlayscreen->format, r, g, b);
}

void OSystem_SDL::colorToRGB(OverlayColor color, uint8 &r, uint8 &g, uint8 &b) {
	if (!_overlayscreen) {
		OSystem::colorToRGB(color, r, g, b);
		return;
	}
	SDL_GetRGB((uint16)color, _overlayscreen->format, &r, &g, &b);
}

// Palettes

namespace {

// Entries past the 256 of a palette are dropped: num is cut so that
// start + num stays within it (0 when start is past the end).
uint clampPaletteRange(uint start, uint num) {
	if (start >= 256)
		return 0;
	return num > 256 - start ? 256 - start : num;
}

// Takes red, green and blue of each 4-byte entry.
void storePaletteEntries(SDL_Color *palette, const byte *colors, uint start, uint num) {
	SDL_Color *base = palette + start;
	for (uint i = 0; i < num; i++) {
		base[i].r = colors[0];
		base[i].g = colors[1];
		base[i].b = colors[2];
		colors += 4;
	}
}

} // End of anonymous namespace

void OSystem_SDL::setPalette(const byte *colors, uint start, uint num) {
	assert(colors);

	if (_screen == NULL)
		warning("OSystem_SDL::setPalette: _screen == NULL");

	// A range starting past the palette names no entry; an empty one below it
	// still moves the marks.
	if (start >= 256)
		return;
	num = clampPaletteRange(start, num);
	storePaletteEntries(_currentPalette, colors, start, num);

	if (start < _paletteDirtyStart)
		_paletteDirtyStart = start;

	if (start + num > _paletteDirtyEnd)
		_paletteDirtyEnd = start + num;

	// The cursor shows game colours and has to follow them.
	if (_cursorPaletteDisabled)
		blitCursor();
}

void OSystem_SDL::grabPalette(byte *colors, uint start, uint num) {
	assert(colors);

	num = clampPaletteRange(start, num);
	const SDL_Color *base = _currentPalette + start;
	for (uint i = 0; i < num; ++i) {
		colors[i * 4] = base[i].r;
		colors[i * 4 + 1] = base[i].g;
		colors[i * 4 + 2] = base[i].b;
		colors[i * 4 + 3] = 0xFF;
	}
}

void OSystem_SDL::setCursorPalette(const byte *colors, uint start, uint num) {
	assert(colors);

	num = clampPaletteRange(start, num);
	storePaletteEntries(_cursorPalette, colors, start, num);

	_cursorPaletteDisabled = false;
	blitCursor();
}

void OSystem_SDL::disableCursorPalette(bool disable) {
	_cursorPaletteDisabled = disable;
	blitCursor();
}

// Mouse cursor

bool OSystem_SDL::showMouse(bool visible) {
	if (_mouseVisible == visible)
		return visible;

	bool last = _mouseVisible;
	_mouseVisible = visible;
	return last;
}

void OSystem_SDL::setMousePos(int x, int y) {
	if (x != _mouseCurState.x || y != _mouseCurState.y) {
		_mouseCurState.x = x;
		_mouseCurState.y = y;
	}
}

void OSystem_SDL::warpMouse(int x, int y) {
	int y1 = y;

	if (_adjustAspectRatio && !_overlayVisible)
		y1 = real2aspect(y);

	if (_mouseCurState.x != x || _mouseCurState.y != y) {
		if (!_overlayVisible)
			SDL_WarpMouse(x * _scaleFactor, y1 * _scaleFactor);
		else
			SDL_WarpMouse(x, y1);

		// SDL reports the move later, maybe never; the cursor goes there now.
		setMousePos(x, y);
	}
}

void OSystem_SDL::setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor,
                                 int cursorTargetScale) {
	if (w == 0 || h == 0)
		return;

	// The unscaled surface, with its frame, has to be one SDL can make, and
	// the sizes have to fit the 16-bit fields. Otherwise the old cursor stays.
	if (w > kMaxCursorSurfaceWidth - 2 || h > kMaxCursorSide) {
		warning("allocating _mouseOrigSurface failed");
		return;
	}

	// Only the scales of the cursor scaler table exist.
	if (cursorTargetScale < 1)
		cursorTargetScale = 1;
	else if (cursorTargetScale > 3)
		cursorTargetScale = 3;

	_mouseCurState.hotX = clampToInt16(hotspotX);
	_mouseCurState.hotY = clampToInt16(hotspotY);

	_mouseKeyColor = keycolor;

	_cursorTargetScale = cursorTargetScale;

	if ((int)w != _mouseCurState.w || (int)h != _mouseCurState.h) {
		_mouseCurState.w = w;
		_mouseCurState.h = h;

		if (_mouseOrigSurface)
			SDL_FreeSurface(_mouseOrigSurface);

		// A frame of one pixel lets the scalers read the neighbours of edge
		// pixels.
		_mouseOrigSurface = SDL_CreateRGBSurface(kCursorSurfaceFlags, _mouseCurState.w + 2, _mouseCurState.h + 2, 16,
		                                         _hwscreen ? _hwscreen->format->Rmask : 0xF800,
		                                         _hwscreen ? _hwscreen->format->Gmask : 0x07E0,
		                                         _hwscreen ? _hwscreen->format->Bmask : 0x001F, 0);

		if (_mouseOrigSurface == NULL)
			error("allocating _mouseOrigSurface failed");
		SDL_SetColorKey(_mouseOrigSurface, SDL_RLEACCEL | SDL_SRCCOLORKEY | SDL_SRCALPHA, kMouseColorKey);
	}

	free(_mouseData);
	_mouseData = (byte *)malloc(w * h);
	memcpy(_mouseData, buf, w * h);

	blitCursor();
}

void OSystem_SDL::blitCursor() {
	if (!_mouseOrigSurface || !_mouseData)
		return;

	const int w = _mouseCurState.w;
	const int h = _mouseCurState.h;

	lockSurface(_mouseOrigSurface);

	// Every pixel the key value; the image goes at (1, 1) inside the frame.
	byte *dstRow = (byte *)_mouseOrigSurface->pixels;
	for (int i = 0; i < h + 2; i++) {
		uint16 *d = (uint16 *)dstRow;
		for (int j = 0; j < w + 2; j++)
			d[j] = kMouseColorKey;
		dstRow += _mouseOrigSurface->pitch;
	}

	const SDL_Color *palette = _cursorPaletteDisabled ? _currentPalette : _cursorPalette;
	const byte *srcPtr = _mouseData;
	dstRow = (byte *)_mouseOrigSurface->pixels + _mouseOrigSurface->pitch + 2;
	for (int i = 0; i < h; i++) {
		uint16 *d = (uint16 *)dstRow;
		for (int j = 0; j < w; j++) {
			const byte color = *srcPtr++;
			if (color != _mouseKeyColor)
				d[j] = (uint16)SDL_MapRGB(_mouseOrigSurface->format, palette[color].r, palette[color].g, palette[color].b);
		}
		dstRow += _mouseOrigSurface->pitch;
	}

	const int f = _scaleFactor > 0 ? _scaleFactor : 1;
	const int t = _cursorTargetScale;
	const int hotX = _mouseCurState.hotX;
	const int hotY = _mouseCurState.hotY;

	int rW, rH, rHotX, rHotY, vW, vH, vHotX, vHotY;
	if (t >= f) {
		rW = w;
		rH = h;
		rHotX = hotX;
		rHotY = hotY;
		vW = w * t / f;
		vH = h * t / f;
		vHotX = hotX * t / f;
		vHotY = hotY * t / f;
	} else {
		rW = w * f / t;
		rH = h * f / t;
		rHotX = hotX * f / t;
		rHotY = hotY * f / t;
		vW = w;
		vH = h;
		vHotX = hotX;
		vHotY = hotY;
	}

	const int rH1 = rH;
	if (_adjustAspectRatio && t == 1) {
		rH = real2aspect(rH - 1) + 1;
		rHotY = real2aspect(rHotY);
	}

	// Scaled up, a large image can outgrow the surfaces SDL makes and the
	// 16-bit sizes. It is not shown at this scale, rather than drawn from a
	// size cut short.
	if (rW > kMaxCursorSurfaceWidth || rH > kMaxCursorSide || vW > kMaxCursorSide || vH > kMaxCursorSide) {
		warning("allocating _mouseSurface failed");
		SDL_UnlockSurface(_mouseOrigSurface);
		if (_mouseSurface)
			SDL_FreeSurface(_mouseSurface);
		_mouseSurface = NULL;
		_mouseCurState.rW = _mouseCurState.rH = 0;
		return;
	}

	_mouseCurState.rHotX = clampToInt16(rHotX);
	_mouseCurState.rHotY = clampToInt16(rHotY);
	_mouseCurState.vW = vW;
	_mouseCurState.vH = vH;
	_mouseCurState.vHotX = clampToInt16(vHotX);
	_mouseCurState.vHotY = clampToInt16(vHotY);

	if (_mouseCurState.rW != rW || _mouseCurState.rH != rH || !_mouseSurface) {
		_mouseCurState.rW = rW;
		_mouseCurState.rH = rH;

		if (_mouseSurface)
			SDL_FreeSurface(_mouseSurface);

		_mouseSurface = SDL_CreateRGBSurface(kCursorSurfaceFlags, _mouseCurState.rW, _mouseCurState.rH, 16,
		                                     _mouseOrigSurface->format->Rmask, _mouseOrigSurface->format->Gmask,
		                                     _mouseOrigSurface->format->Bmask, 0);

		if (_mouseSurface == NULL)
			error("allocating _mouseSurface failed");

		SDL_SetColorKey(_mouseSurface, SDL_RLEACCEL | SDL_SRCCOLORKEY | SDL_SRCALPHA, kMouseColorKey);
	}

	lockSurface(_mouseSurface);

	ScalerFunction scalerProc;
	int scaledBy;
	if (t == 1 && (_mode == kGfxMode2x || _mode == kGfxMode3x)) {
		scalerProc = _scalerProc;
		scaledBy = f;
	} else {
		scalerProc = s_cursorScalers[t - 1][f - 1];
		scaledBy = t >= f ? 1 : f / t;
	}
	// The factor-3 cursor of target scale 2 is drawn 1.5 times its size.
	if (scalerProc == scale1o5x)
		scaledBy = 0;

	// Whatever the scaler leaves out stays transparent.
	for (int y = 0; y < _mouseCurState.rH; y++) {
		uint16 *row = (uint16 *)((byte *)_mouseSurface->pixels + y * _mouseSurface->pitch);
		for (int x = 0; x < _mouseCurState.rW; x++)
			row[x] = kMouseColorKey;
	}

	runScaler(scalerProc, scaledBy, (byte *)_mouseOrigSurface->pixels + _mouseOrigSurface->pitch + 2,
	          _mouseOrigSurface->pitch, (byte *)_mouseSurface->pixels, _mouseSurface->pitch, w, h, _mouseCurState.rW,
	          _mouseCurState.rH);

	if (_adjustAspectRatio && t == 1) {
		// Stretch in place from the bottom up, so that every source row is
		// read before it is overwritten.
		byte *pixels = (byte *)_mouseSurface->pixels;
		const int pitch = _mouseSurface->pitch;
		for (int y = real2aspect(rH1 - 1); y >= 0; y--) {
			const int srcY = aspect2real(y);
			if (srcY == y)
				break;
			memcpy(pixels + y * pitch, pixels + srcY * pitch, _mouseCurState.rW * 2);
		}
	}

	SDL_UnlockSurface(_mouseSurface);
	SDL_UnlockSurface(_mouseOrigSurface);
}

void OSystem_SDL::undrawMouse() {
	const int x = _mouseBackup.x;
	const int y = _mouseBackup.y;

	// The cursor may have been drawn past the right or bottom edge of the
	// game screen; nothing of the picture lies there.
	if (!_overlayVisible && (x >= _screenWidth || y >= _screenHeight))
		return;

	if (_mouseBackup.w != 0 && _mouseBackup.h != 0)
		addDirtyRect(x, y, _mouseBackup.w, _mouseBackup.h);
}

void OSystem_SDL::drawMouse() {
	if (!_mouseVisible || !_mouseSurface) {
		_mouseBackup.x = _mouseBackup.y = _mouseBackup.w = _mouseBackup.h = 0;
		return;
	}

	SDL_Rect dst;
	int scale;
	int width, height;
	int hotX, hotY;

	dst.x = _mouseCurState.x;
	dst.y = _mouseCurState.y;

	if (!_overlayVisible) {
		scale = _scaleFactor;
		width = _mouseCurState.vW;
		height = _mouseCurState.vH;
		hotX = _mouseCurState.vHotX;
		hotY = _mouseCurState.vHotY;
	} else {
		scale = 1;
		width = _mouseCurState.rW;
		height = _mouseCurState.rH;
		hotX = _mouseCurState.rHotX;
		hotY = _mouseCurState.rHotY;
	}

	// The area the cursor covers, for undrawMouse at the next update.
	_mouseBackup.x = clampToInt16(dst.x - hotX);
	_mouseBackup.y = clampToInt16(dst.y - hotY);
	_mouseBackup.w = width;
	_mouseBackup.h = height;

	int y = dst.y;
	if (!_overlayVisible) {
		y += _currentShakePos;
		if (_adjustAspectRatio)
			y = real2aspect(y);
	}

	dst.x = clampToInt16(dst.x * scale - _mouseCurState.rHotX);
	dst.y = clampToInt16(y * scale - _mouseCurState.rHotY);
	dst.w = _mouseCurState.rW;
	dst.h = _mouseCurState.rH;

	// SDL clips the rectangle to the output and leaves key pixels out.
	if (SDL_BlitSurface(_mouseSurface, NULL, _hwscreen, &dst) != 0)
		error("SDL_BlitSurface failed: %s", SDL_GetError());

	addDirtyRect(dst.x, dst.y, dst.w, dst.h, true);
}
