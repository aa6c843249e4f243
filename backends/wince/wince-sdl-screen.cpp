// The handheld screen update: dirty rectangles aligned to the fractional
// scale factors, the game screen or overlay scaled into the output, the
// toolbar band, and a software cursor drawn into the picture before scaling.

#include "backends/wince/wince-sdl.h"

#include "backends/wince/CEDevice.h"
#include "backends/wince/CEScaler.h"
#include "backends/wince/device/ce-device.h"

#include "common/debug.h"
#include "common/mutex.h"
#include "common/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A rectangle clipped to a w x h area; the offsets into the source of the
// clipped part go to dx and dy. False when nothing is left.
bool clipRect(int &x, int &y, int &w, int &h, int areaW, int areaH, int &dx, int &dy) {
	dx = dy = 0;
	if (x < 0) {
		// A rectangle starting left of the area gives up its hidden columns: x = -3, w = 10
		// becomes dx = 3, w = 7, x = 0. A caller must move its source on by dx and dy, or the
		// picture shifts.
		dx = -x;
		w += x;
		x = 0;
	}
	if (y < 0) {
		dy = -y;
		h += y;
		y = 0;
	}
	// A start beyond the area makes the size negative here: x = 330 in a 320-wide area gives w =
	// -10, which the last line turns into false.
	if (w > areaW - x)
		w = areaW - x;
	if (h > areaH - y)
		h = areaH - y;
	return w > 0 && h > 0;
}

} // End of anonymous namespace

void OSystem_WINCE3::clearOverlay() {
	// The overlay has the game's size unless the device is high resolution,
	// where it has the scaled size and the base's scaling fits.
	if (CEPlatform::hasHighResolution()) {
		OSystem_SDL::clearOverlay();
		return;
	}
	ScalerFunction scaler = _scalerProc;
	const int factor = _scaleFactor;
	const bool aspect = _adjustAspectRatio;
	// The base scales with these three members, so they are switched to an unscaled copy for the
	// one call. They must be put back afterwards, because internUpdateScreen draws with the same
	// _scalerProc.
	_scalerProc = scaleNormal1x;
	_scaleFactor = 1;
	_adjustAspectRatio = false;
	OSystem_SDL::clearOverlay();
	_scalerProc = scaler;
	_scaleFactor = factor;
	_adjustAspectRatio = aspect;
}

// Widens the rectangle until its start and size are multiples of the scale divisors, so that a
// fractional scaler gets whole groups of pixels and the output position divides without a
// remainder. With _scaleXDiv = 4, x = 6 and w = 5 become x = 4 and w = 8, which a 3/4 scale puts
// at output column 3, 6 columns wide.
void OSystem_WINCE3::addDirtyRect(int x, int y, int w, int h, bool realCoordinates) {
	if (_scaleXDiv > 1) {
		while (x % _scaleXDiv) {
			x--;
			w++;
		}
		while (w % _scaleXDiv)
			w++;
	}
	if (_scaleYDiv > 1) {
		while (y % _scaleYDiv) {
			y--;
			h++;
		}
		while (h % _scaleYDiv)
			h++;
	}

	// This scaler belongs to the zoom, where one half of a 480-row picture is shown. A rectangle
	// with y = 230 and h = 20 is cut to rows 230 to 239 for the top half and to rows 240 to 249
	// for the bottom half.
	if (_scalerProc == scaleHalfWidth) {
		if (_zoomTop) {
			if (y >= 240)
				return;
			if (y + h > 240)
				h = 240 - y;
		} else if (_zoomBottom) {
			if (y + h <= 239)
				return;
			if (y < 240) {
				h = y + h - 240;
				y = 240;
			}
		}
	}

	OSystem_SDL::addDirtyRect(x, y, w, h, false);
}

void OSystem_WINCE3::copyRectToScreen(const byte *src, int pitch, int x, int y, int w, int h) {
	assert(_transactionMode == kTransactionNone);
	assert(src);
	if (!_screen)
		return;

	Common::StackLock lock(_graphicsMutex);

	// An aligned, full-size picture with automatic dirty rectangles goes to addDirtyRgnAuto
	// instead of being marked whole. It needs no clipping, as this condition has already fixed its
	// position and size.
	if (((uintptr_t)src & 3) == 0 && pitch == _screenWidth && x == 0 && y == 0 && w == _screenWidth &&
	    h == _screenHeight && (_modeFlags & kModeFlagAutoDirtyRects)) {
		addDirtyRgnAuto(src);
	} else {
		int dx, dy;
		if (!clipRect(x, y, w, h, _screenWidth, _screenHeight, dx, dy))
			return;
		src += dy * pitch + dx;
		// A partial copy changes the screen without passing through addDirtyRgnAuto, so the
		// checksum state no longer matches the picture.
		_cksumValid = false;
		addDirtyRect(x, y, w, h);
	}

	// The cursor has to come off before the new pixels go in. Taken off later, its saved
	// background would overwrite them with the old picture.
	undrawMouse();
	if (SDL_LockSurface(_screen) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());
	byte *dst = (byte *)_screen->pixels + y * _screen->pitch + x;
	// When both pitches equal the width there are no gaps between rows, and one copy does for the
	// whole block.
	if (_screen->pitch == pitch && pitch == w) {
		memcpy(dst, src, h * w);
	} else {
		for (int row = 0; row < h; ++row) {
			memcpy(dst, src, w);
			src += pitch;
			dst += _screen->pitch;
		}
	}
	SDL_UnlockSurface(_screen);
}

void OSystem_WINCE3::copyRectToOverlay(const OverlayColor *src, int pitch, int x, int y, int w, int h) {
	assert(_transactionMode == kTransactionNone);
	assert(src);
	if (!_overlayscreen)
		return;

	Common::StackLock lock(_graphicsMutex);

	// The menu is drawn at the overlay's size; on a high-resolution screen
	// the surface is that size scaled, and its rest is no part of the menu.
	// The surface still bounds the copy should the two ever disagree.
	int dx, dy;
	if (!clipRect(x, y, w, h, MIN<int>(_overlayWidth, _overlayscreen->w), MIN<int>(_overlayHeight, _overlayscreen->h),
	              dx, dy))
		return;
	// This pitch counts OverlayColor elements, since src is a typed pointer, while the surface's
	// pitch further down counts bytes.
	src += dy * pitch + dx;
	_cksumValid = false;
	addDirtyRect(x, y, w, h);

	undrawMouse();
	if (SDL_LockSurface(_overlayscreen) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());
	byte *dst = (byte *)_overlayscreen->pixels + y * _overlayscreen->pitch + x * 2;
	for (int row = 0; row < h; ++row) {
		memcpy(dst, src, w * 2);
		dst += _overlayscreen->pitch;
		src += pitch;
	}
	SDL_UnlockSurface(_overlayscreen);
}

void OSystem_WINCE3::showOverlay() {
	assert(_transactionMode == kTransactionNone);
	// undrawMouse picks the surface to restore from _overlayVisible, so it must run before the
	// flag changes. Otherwise the saved background would land in the wrong surface, with the wrong
	// pixel size.
	undrawMouse();
	_overlayVisible = true;
	clearOverlay();
}

void OSystem_WINCE3::hideOverlay() {
	assert(_transactionMode == kTransactionNone);
	undrawMouse();
	_overlayVisible = false;
	clearOverlay();
	// The whole output still shows the overlay, so the next update must redraw all of the game's
	// picture and not just the changed parts.
	_forceFull = true;
}

void OSystem_WINCE3::setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor,
                                    int cursorTargetScale) {
	// The old cursor is removed while its size and hotspot are still stored, because undrawMouse
	// works out the covered area from them. An empty shape then returns early and leaves the
	// previous shape in place.
	undrawMouse();
	if (w == 0 || h == 0 || !buf)
		return;

	_mouseCurState.w = (int16)w;
	_mouseCurState.h = (int16)h;
	_cursorHotX = hotspotX;
	_cursorHotY = hotspotY;
	_mouseKeyColor = keycolor;

	free(_mouseData);
	_mouseData = (byte *)malloc(w * h);
	memcpy(_mouseData, buf, w * h);

	// Both background buffers are squares that grow with the largest cursor side and do not
	// shrink. Two bytes per pixel suit the 16-bit overlay and toolbar; the 8-bit game screen uses
	// the same buffer with one byte per pixel.
	if (w > _cursorBackgroundSide || h > _cursorBackgroundSide) {
		free(_cursorBackground);
		free(_toolbarCursorBackground);
		_cursorBackgroundSide = (uint16)(w > h ? w : h);
		_cursorBackground = (uint16 *)malloc(_cursorBackgroundSide * _cursorBackgroundSide * 2);
		_toolbarCursorBackground = (uint16 *)malloc(_cursorBackgroundSide * _cursorBackgroundSide * 2);
	}
}

void OSystem_WINCE3::blitCursor() {
}

void OSystem_WINCE3::drawMouse() {
	if (_cursorForcedHidden)
		return;
	// Inside the toolbar band the cursor is left out here. When keys drive the pointer,
	// internDrawToolbarMouse paints it on the toolbar's own surface as well.
	if (toolbarVisible() && _mouseCurState.y >= toolbarOffset() && !_pointerDrivenByKeys)
		return;
	drawMouseInSurface();
}

// Saves the pixels under the cursor, then paints it into the overlay or game surface. _cursorDrawn
// is set only after the painting, so a cursor that is hidden or clipped away leaves nothing for
// undrawMouse to restore.
void OSystem_WINCE3::drawMouseInSurface() {
	if (!_mouseVisible || _cursorDrawn || !_mouseData)
		return;

	int x = _mouseCurState.x - _cursorHotX;
	int y = _mouseCurState.y - _cursorHotY;
	int w = _mouseCurState.w, h = _mouseCurState.h;
	int dx, dy;
	if (!clipRect(x, y, w, h, _screenWidth, _screenHeight, dx, dy))
		return;

	SDL_Surface *target = _overlayVisible ? _overlayscreen : _screen;
	if (!target)
		return;
	// The overlay of a high-resolution device is larger than the game.
	if (w > target->w - x || h > target->h - y) {
		// x and y are no longer negative after the first clip, so this one can only reduce w and
		// h. Its offsets are 0, and the dx and dy found before stay valid for the cursor data.
		int unusedX, unusedY;
		if (!clipRect(x, y, w, h, target->w, target->h, unusedX, unusedY))
			return;
	}
	if (SDL_LockSurface(target) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());
	addDirtyRect(x, y, w, h);

	const int side = _cursorBackgroundSide;
	const byte *cursor = _mouseData + dy * _mouseCurState.w + dx;
	if (!_overlayVisible) {
		byte *background = (byte *)_cursorBackground;
		byte *dst = (byte *)target->pixels + y * target->pitch + x;
		for (int row = 0; row < h; ++row) {
			for (int col = 0; col < w; ++col) {
				// The background is saved under transparent pixels too, because undrawMouse copies
				// whole rows back.
				background[col] = dst[col];
				if (cursor[col] != _mouseKeyColor)
					dst[col] = cursor[col];
			}
			// Saved rows lie a full buffer side apart, whatever the clipped width. undrawMouse
			// steps by the same amount.
			background += side;
			dst += target->pitch;
			cursor += _mouseCurState.w;
		}
	} else {
		uint16 *background = _cursorBackground;
		byte *dst = (byte *)target->pixels + y * target->pitch + x * 2;
		for (int row = 0; row < h; ++row) {
			uint16 *pixels = (uint16 *)dst;
			for (int col = 0; col < w; ++col) {
				background[col] = pixels[col];
				if (cursor[col] != 255) {
					const SDL_Color &c = _currentPalette[cursor[col]];
					pixels[col] = RGBToColor(c.r, c.g, c.b);
				}
			}
			background += side;
			dst += target->pitch;
			cursor += _mouseCurState.w;
		}
	}
	SDL_UnlockSurface(target);
	_cursorDrawn = true;
}

// Puts back the saved pixels by repeating the position and clipping steps of drawMouseInSurface.
// Call it before changing the cursor's position, size, hotspot or the overlay flag; otherwise the
// area differs from the one that was saved.
void OSystem_WINCE3::undrawMouse() {
	assert(_transactionMode == kTransactionNone || _transactionMode == kTransactionCommit);
	if (!_cursorDrawn)
		return;
	_cursorDrawn = false;

	int x = _mouseCurState.x - _cursorHotX;
	int y = _mouseCurState.y - _cursorHotY;
	int w = _mouseCurState.w, h = _mouseCurState.h;
	int dx, dy;
	if (!clipRect(x, y, w, h, _screenWidth, _screenHeight, dx, dy))
		return;
	SDL_Surface *target = _overlayVisible ? _overlayscreen : _screen;
	if (!target || !_cursorBackground)
		return;
	if (w > target->w - x || h > target->h - y) {
		int unusedX, unusedY;
		if (!clipRect(x, y, w, h, target->w, target->h, unusedX, unusedY))
			return;
	}
	if (SDL_LockSurface(target) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());
	const int side = _cursorBackgroundSide;
	if (!_overlayVisible) {
		const byte *background = (const byte *)_cursorBackground;
		byte *dst = (byte *)target->pixels + y * target->pitch + x;
		for (int row = 0; row < h; ++row) {
			memcpy(dst, background, w);
			background += side;
			dst += target->pitch;
		}
	} else {
		const uint16 *background = _cursorBackground;
		byte *dst = (byte *)target->pixels + y * target->pitch + x * 2;
		for (int row = 0; row < h; ++row) {
			memcpy(dst, background, w * 2);
			background += side;
			dst += target->pitch;
		}
	}
	// The restored area is marked as well, so that the old cursor also disappears from the scaled
	// output.
	addDirtyRect(x, y, w, h);
	SDL_UnlockSurface(target);
}

// Called in pairs on the same surface: with draw set it saves the background and paints the
// cursor's shape, without it the background is put back. The pointer must not change between the
// two calls.
void OSystem_WINCE3::internDrawToolbarMouse(SDL_Surface *surf, bool draw) {
	if (!_mouseData || !_pointerDrivenByKeys || !surf || !_toolbarCursorBackground)
		return;

	int x = _mouseCurState.x - _cursorHotX;
	// The toolbar surface starts at row 0, so the band's offset is taken away: with an offset of
	// 400, screen row 410 is surface row 10.
	int y = _mouseCurState.y - _cursorHotY - toolbarOffset();
	int w = _mouseCurState.w, h = _mouseCurState.h;
	int dx, dy;
	if (!clipRect(x, y, w, h, surf->w, surf->h, dx, dy))
		return;

	if (SDL_LockSurface(surf) == -1)
		error("SDL_LockSurface failed at internDrawToolbarMouse: %s", SDL_GetError());
	const int side = _cursorBackgroundSide;
	uint16 *background = _toolbarCursorBackground;
	const byte *cursor = _mouseData + dy * _mouseCurState.w + dx;
	byte *dst = (byte *)surf->pixels + y * surf->pitch + x * 2;
	for (int row = 0; row < h; ++row) {
		uint16 *pixels = (uint16 *)dst;
		if (draw) {
			for (int col = 0; col < w; ++col) {
				background[col] = pixels[col];
				if (cursor[col] != _mouseKeyColor)
					pixels[col] = 0xFFFF;
			}
		} else {
			memcpy(pixels, background, w * 2);
		}
		background += side;
		dst += surf->pitch;
		cursor += _mouseCurState.w;
	}
	SDL_UnlockSurface(surf);
}

void OSystem_WINCE3::internUpdateScreen() {
	assert(_hwscreen != NULL);

	// Without focus nothing is drawn, and the short sleep keeps a calling loop from spinning. The
	// dirty rectangles and _forceFull stay pending for the next update with focus.
	if (!_hasFocus) {
		SDL_Delay(20);
		return;
	}

	// A picture shaken downwards leaves rows at the top that no rectangle covers, so they are
	// blackened here. A negative shake gives height 0, and the full redraw does the rest.
	if (_currentShakePos != _newShakePos) {
		int h = _newShakePos * _scaleYMul / _scaleYDiv;
		if (_adjustAspectRatio)
			h += h / 5;
		SDL_Rect blackrect = {0, 0, (Uint16)(_screenWidth * _scaleXMul / _scaleXDiv), (Uint16)(h > 0 ? h : 0)};
		SDL_FillRect(_hwscreen, &blackrect, 0);
		_currentShakePos = _newShakePos;
		_forceFull = true;
	}

	// Drawing the cursor adds a dirty rectangle, so it must come before the list is processed
	// below for the cursor to appear in this update.
	drawMouse();

	// The game's pixels are palette indexes that become 16-bit colours in the blit below. A
	// changed colour can affect any of them, hence the full redraw.
	if (_screen && _paletteDirtyEnd != 0) {
		SDL_SetColors(_screen, _currentPalette + _paletteDirtyStart, _paletteDirtyStart,
		              _paletteDirtyEnd - _paletteDirtyStart);
		_paletteDirtyEnd = 0;
		_forceFull = true;
	}

	SDL_Surface *origSurf, *srcSurf;
	if (!_overlayVisible) {
		origSurf = _screen;
		srcSurf = _tmpscreen;
	} else {
		origSurf = _overlayscreen;
		srcSurf = _tmpscreen2;
	}
	if (_overlayVisible != _overlayShownBefore) {
		_overlayShownBefore = _overlayVisible;
		// A menu needs the whole picture: a zoom on half of it ends here,
		// or the menu's other half would never be shown.
		if (zoomActive())
			endZoom();
		// The scaler choice depends on _overlayVisible and _panelShown, so it follows endZoom,
		// which restores the panel state.
		chooseScaler();
	}
	if (!origSurf || !srcSurf)
		return;

	// One rectangle replaces the list. During a zoom it covers the visible half: of 480 rows, the
	// bottom zoom takes 240 rows from y = 240.
	if (_forceFull) {
		_numDirtyRects = 1;
		_dirtyRectList[0].x = 0;
		_dirtyRectList[0].w = _screenWidth;
		_dirtyRectList[0].y = 0;
		_dirtyRectList[0].h = _screenHeight;
		if (zoomActive()) {
			_dirtyRectList[0].h = _screenHeight / 2;
			if (_zoomBottom)
				_dirtyRectList[0].y = _screenHeight / 2;
		}
		toolbarForceRedraw();
	}

	_numUpdateRects = 0;
	for (int i = 0; i < _numDirtyRects; ++i) {
		SDL_Rect r = _dirtyRectList[i];
		SDL_Rect dst = r;
		// The work surface is filled one pixel right and down, which leaves a border for scalers
		// that read neighbouring pixels. The scaler call below adds the same 1 to its source
		// position. The blits have to finish before the surfaces are locked.
		dst.x++;
		dst.y++;
		if (SDL_BlitSurface(origSurf, &r, srcSurf, &dst) != 0)
			error("SDL_BlitSurface failed: %s", SDL_GetError());
	}

	SDL_LockSurface(srcSurf);
	SDL_LockSurface(_hwscreen);
	const uint32 srcPitch = srcSurf->pitch;
	const uint32 dstPitch = _hwscreen->pitch;
	// In landscape the device's width is the number of output rows: a 240 x 320 device allows 320
	// rows in portrait and 240 in landscape.
	const int limit = (_orientation == kOrientationPortrait) ? _deviceScreenHeight : _deviceScreenWidth;
	for (int i = 0; i < _numDirtyRects; ++i) {
		const SDL_Rect &r = _dirtyRectList[i];
		int rx = r.x, ry = r.y, rw = r.w, rh = r.h;
		int dstY = (_currentShakePos + ry) * _scaleYMul / _scaleYDiv;
		int dstH = rh * _scaleYMul / _scaleYDiv;
		if (_zoomBottom)
			dstY -= 240;
		if (dstY + dstH <= 0)
			continue;
		// Rows pushed above the output are cut in source units. At a vertical scale of 1/2, dstY =
		// -10 skips 20 source rows and takes 10 from the output height.
		if (dstY < 0) {
			const int cut = (-dstY) * _scaleYDiv / _scaleYMul;
			ry += cut;
			rh -= cut;
			dstH += dstY;
			dstY = 0;
		}
		if (dstY >= limit || dstY >= _hwscreen->h)
			continue;
		const int outLimit = limit < _hwscreen->h ? limit : _hwscreen->h;
		if (dstY + dstH > outLimit) {
			dstH = outLimit - dstY;
			rh = dstH * _scaleYDiv / _scaleYMul;
		}
		// Source rows must stay within the work surface.
		if (ry + rh > srcSurf->h - 1)
			rh = srcSurf->h - 1 - ry;
		if (rh <= 0 || rw <= 0)
			continue;
		// A rectangle reaching into the band has just been marked to overwrite it, so the toolbar
		// is drawn again later in this same call.
		if (toolbarVisible() && toolbarOffset() <= ry + rh)
			toolbarForceRedraw();

		const int dstX = rx * _scaleXMul / _scaleXDiv;
		_scalerProc((const uint8 *)srcSurf->pixels + (rx + 1) * 2 + (ry + 1) * srcPitch, srcPitch,
		            (uint8 *)_hwscreen->pixels + dstX * 2 + dstY * dstPitch, dstPitch, rw, rh);

		if (_numUpdateRects < kMaxDirtyRects) {
			SDL_Rect &u = _updateRects[_numUpdateRects++];
			u.x = (Sint16)dstX;
			u.y = (Sint16)dstY;
			u.w = (Uint16)(rw * _scaleXMul / _scaleXDiv);
			u.h = (Uint16)dstH;
		}
	}
	SDL_UnlockSurface(_hwscreen);
	SDL_UnlockSurface(srcSurf);

	if (_panelShown && _toolbarLow) {
		SDL_Rect drawn;
		if (toolbarDraw(_toolbarLow, &drawn)) {
			SDL_Surface *surf = _toolbarLow;
			if (_screenHeight > 240 && _toolbarHigh) {
				// The doubled toolbar is kept between updates. Code that changes the toolbar's
				// look must clear _toolbarHighValid, or the old doubled picture is shown.
				if (!_toolbarHighValid) {
					SDL_LockSurface(_toolbarLow);
					SDL_LockSurface(_toolbarHigh);
					scaleNormal2x((const uint8 *)_toolbarLow->pixels, _toolbarLow->pitch, (uint8 *)_toolbarHigh->pixels,
					              _toolbarHigh->pitch, _toolbarLow->w, _toolbarLow->h);
					SDL_UnlockSurface(_toolbarHigh);
					SDL_UnlockSurface(_toolbarLow);
					_toolbarHighValid = true;
				}
				surf = _toolbarHigh;
				drawn.x *= 2;
				drawn.y *= 2;
				drawn.w *= 2;
				drawn.h *= 2;
			}
			internDrawToolbarMouse(surf, true);
			if (_scalerProc != scaleHalf && _scalerProc != scaleNormal1x) {
				int which = 0;
				if (_scalerProc == scaleThreeQuarterWidth)
					which = 1;
				else if (_scalerProc == scaleStretch5To6)
					which = 2;
				else if (_scalerProc == scaleSmartphone)
					which = 3;
				fprintf(stderr, "Scaling %d\n", which);
				fflush(stderr);
			}
			// The toolbar band goes through the scaler like the picture.
			int outX = drawn.x * _scaleXMul / _scaleXDiv;
			int outY = toolbarOffset() * _scaleYMul / _scaleYDiv + drawn.y * _scaleYMul / _scaleYDiv;
			int outH = drawn.h * _scaleYMul / _scaleYDiv;
			int srcH = drawn.h;
			if (_scalerProc == scaleStretch5To6) {
				// The band is not stretched: its rows stay as they are.
				outY = toolbarOffset() * 6 / 5 + drawn.y;
				outH = drawn.h;
			}
			// The band is as wide as a 640-pixel picture; a narrower one
			// (the Puzzle Pack's 496) takes what fits.
			int srcW = drawn.w;
			// At a scale of 1 on a 496-wide output, a 640-wide band fails this test and srcW
			// becomes 496, which keeps the scaler from writing past the row's end.
			if (outX + srcW * _scaleXMul / _scaleXDiv > _hwscreen->w)
				srcW = (_hwscreen->w - outX) * _scaleXDiv / _scaleXMul;
			if (outY < _hwscreen->h && srcH > 0 && srcW > 0) {
				if (outY + outH > _hwscreen->h) {
					outH = _hwscreen->h - outY;
					srcH = outH * _scaleYDiv / _scaleYMul;
				}
				SDL_LockSurface(surf);
				SDL_LockSurface(_hwscreen);
				ScalerFunction scaler = _scalerProc == scaleStretch5To6 ? scaleNormal1x : _scalerProc;
				scaler((const uint8 *)surf->pixels + drawn.x * 2 + drawn.y * surf->pitch, surf->pitch,
				       (uint8 *)_hwscreen->pixels + outX * 2 + outY * _hwscreen->pitch, _hwscreen->pitch, srcW,
				       srcH);
				SDL_UnlockSurface(_hwscreen);
				SDL_UnlockSurface(surf);
				SDL_Rect shown = {(Sint16)outX, (Sint16)outY, (Uint16)(srcW * _scaleXMul / _scaleXDiv), (Uint16)outH};
				// The band has no entry in _updateRects, so it is sent to the display on its own.
				CEDevice::updateRects(_hwscreen, 1, &shown);
			}
			// Takes the cursor out of the toolbar surface again. Without this it would stay in the
			// kept copy and leave a trail when the pointer moves.
			internDrawToolbarMouse(surf, false);
		}
	}

	if (_numUpdateRects > 0)
		CEDevice::updateRects(_hwscreen, _numUpdateRects, _updateRects);
	_forceFull = false;
	_numDirtyRects = 0;
}

bool OSystem_WINCE3::saveScreenshot(const char *filename) {
	assert(_hwscreen != NULL);
	// The lock holds off other graphics work while the file is written. What is saved is the
	// scaled output, with the toolbar if one is shown, and not the game's own picture.
	Common::StackLock lock(_graphicsMutex);
	// A file that cannot be written is a failed screenshot, not a taken one.
	return SDL_SaveBMP(_hwscreen, filename) == 0;
}
