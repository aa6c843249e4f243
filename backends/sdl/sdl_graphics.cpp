/*
 * Owns the surfaces and carries the picture from the game to the window. The game draws into the
 * 8-bit _screen; internUpdateScreen copies the changed rectangles into the 16-bit _tmpscreen,
 * scales them into _hwscreen, stretches them for the aspect ratio, draws the cursor on top and
 * gives the rectangles to SDL. A visible overlay takes the same path through _tmpscreen2 without
 * scaling. Changes of size, scaler, aspect and full-screen state take effect at once, or are only
 * recorded between beginGFXTransaction and endGFXTransaction, which then rebuilds the surfaces at
 * most once.
 */
#include "backends/sdl/sdl_system.h"

#include "common/debug.h"
#include "common/mutex.h"
#include "common/util.h"
#include "graphics/surface.h"

#include <stdlib.h>
#include <string.h>

namespace {

const OSystem::GraphicsMode s_supportedGraphicsModes[] = {
	{"1x", "Normal (no scaling)", kGfxMode1x},
	{"2x", "2x", kGfxMode2x},
	{"3x", "3x", kGfxMode3x},
	{"2xsai", "2xSAI", kGfxMode2xSaI},
	{"super2xsai", "Super2xSAI", kGfxModeSuper2xSaI},
	{"supereagle", "SuperEagle", kGfxModeSuperEagle},
	{"advmame2x", "AdvMAME2x", kGfxModeAdvMame2x},
	{"advmame3x", "AdvMAME3x", kGfxModeAdvMame3x},
	{"hq2x", "HQ2x", kGfxModeHQ2x},
	{"hq3x", "HQ3x", kGfxModeHQ3x},
	{"tv2x", "TV2x", kGfxModeTV2x},
	{"dotmatrix", "DotMatrix", kGfxModeDotMatrix},
	{0, 0, 0}
};

enum {
	kAutoDirtyBlockSize = 8
};

// An Adler-32 sum over one block. Reducing once at the end is enough: 64 bytes of 255 bring s2 to
// 530464 at most, far inside 32 bits.
uint32 adler32Block(const byte *p, int pitch) {
	uint32 s1 = 1;
	uint32 s2 = 0;
	for (int y = 0; y < kAutoDirtyBlockSize; y++) {
		for (int x = 0; x < kAutoDirtyBlockSize; x++) {
			s1 += p[x];
			s2 += s1;
		}
		p += pitch;
	}
	return ((s2 % 65521) << 16) + (s1 % 65521);
}

} // End of anonymous namespace

// Scaler families for the hot keys: the modes of one family for the factors
// 1 to 4, -1 where the family has none.
const int OSystem_SDL::s_gfxModeSwitchTable[kScalerFamilyCount][4] = {
	{kGfxMode1x, kGfxMode2x, kGfxMode3x, -1},
	{kGfxMode1x, kGfxModeAdvMame2x, kGfxModeAdvMame3x, -1},
	{kGfxMode1x, kGfxModeHQ2x, kGfxModeHQ3x, -1},
	{kGfxMode1x, kGfxMode2xSaI, -1, -1},
	{kGfxMode1x, kGfxModeSuper2xSaI, -1, -1},
	{kGfxMode1x, kGfxModeSuperEagle, -1, -1},
	{kGfxMode1x, kGfxModeTV2x, -1, -1},
	{kGfxMode1x, kGfxModeDotMatrix, -1, -1}
};

const OSystem::GraphicsMode *OSystem_SDL::getSupportedGraphicsModes() const {
	return s_supportedGraphicsModes;
}

int OSystem_SDL::getDefaultGraphicsMode() const {
	return kGfxMode2x;
}

// Not to be asked inside a transaction, where setGraphicsMode has stored the new mode before the
// window shows it.
int OSystem_SDL::getGraphicsMode() const {
	assert(_transactionMode == kTransactionNone);
	return _mode;
}

int OSystem_SDL::getScreenChangeCount() const {
	return _screenChangeCount;
}

int16 OSystem_SDL::getHeight() {
	return (int16)_screenHeight;
}

int16 OSystem_SDL::getWidth() {
	return (int16)_screenWidth;
}

int OSystem_SDL::effectiveScreenHeight() const {
	return (_adjustAspectRatio ? real2aspect(_screenHeight) : _screenHeight) * _scaleFactor;
}

// Until endGFXTransaction the setters store their new values and note the work they call for, but
// touch no surface. Transactions do not nest.
void OSystem_SDL::beginGFXTransaction() {
	assert(_transactionMode == kTransactionNone);

	_transactionMode = kTransactionActive;

	_transactionDetails.modeChanged = false;
	_transactionDetails.sizeChanged = false;
	_transactionDetails.arChanged = false;
	_transactionDetails.fsChanged = false;

	_transactionDetails.needHotswap = false;
	_transactionDetails.needUpdatescreen = false;
	_transactionDetails.needUnload = false;
}

// Runs the setters for mode, size and aspect again with the recorded values; in the commit state
// they finish their own bookkeeping and leave the rebuilding to the chain below. Only the heaviest
// step needed is taken there: a new size together with a new factor costs one reload and no hot
// swap.
void OSystem_SDL::endGFXTransaction() {
	assert(_transactionMode == kTransactionActive);

	_transactionMode = kTransactionCommit;

	if (_transactionDetails.modeChanged)
		setGraphicsMode(_transactionDetails.mode);

	if (_transactionDetails.sizeChanged)
		initSize(_transactionDetails.w, _transactionDetails.h);

	if (_transactionDetails.arChanged)
		setAspectRatioCorrection(_transactionDetails.ar);

	// A reload or a hot swap opens the video mode with the new full-screen
	// state already; toggling after it would flip it back, and a toggle in
	// place of a needed hot swap would scale into surfaces of the old size.
	if (_transactionDetails.needUnload) {
		unloadGFXMode();
		loadGFXMode();
		clearOverlay();
		// The reload stands in for the full-screen switch, which reports the
		// changed mode whichever way it goes.
		if (_transactionDetails.fsChanged)
			_modeChanged = true;
	} else if (_transactionDetails.needHotswap) {
		hotswapGFXMode();
	} else if (_transactionDetails.fsChanged) {
		setFullscreenMode(_transactionDetails.fs);
	} else if (_transactionDetails.needUpdatescreen) {
		internUpdateScreen();
	}

	// Reset last, since setFullscreenMode above finds its value already stored and gets past that
	// test only in the commit state.
	_transactionMode = kTransactionNone;
}

bool OSystem_SDL::setGraphicsMode(int mode) {
	Common::StackLock lock(_graphicsMutex);

	if (mode < 0 || mode >= kGfxModeCount) {
		warning("unknown gfx mode %d", mode);
		return false;
	}

	const int newScaleFactor = scalerModes[mode].factor;
	_mode = mode;
	_scalerProc = scalerModes[mode].scaler;

	if (_transactionMode == kTransactionActive) {
		_transactionDetails.mode = mode;
		_transactionDetails.modeChanged = true;
		// Modes of equal factor share surface sizes: going from 2x to HQ2x only needs a redraw,
		// from 2x to 3x a hot swap.
		if (newScaleFactor != _scaleFactor) {
			_transactionDetails.needHotswap = true;
			_scaleFactor = newScaleFactor;
		}
		_transactionDetails.needUpdatescreen = true;
		return true;
	}

	// The commit changed the factor when the transaction recorded the mode,
	// so this only happens outside one.
	if (newScaleFactor != _scaleFactor) {
		_scaleFactor = newScaleFactor;
		hotswapGFXMode();
	}

	// 1x belongs to every family, so it leaves the family last used in place for the hot keys.
	if (mode != kGfxMode1x) {
		for (int i = 0; i < kScalerFamilyCount; i++) {
			if (s_gfxModeSwitchTable[i][1] == mode || s_gfxModeSwitchTable[i][2] == mode) {
				_scalerType = i;
				break;
			}
		}
	}

	if (!_screen)
		return true;

	_forceFull = true;
	blitCursor();
	if (_transactionMode != kTransactionCommit)
		internUpdateScreen();
	_modeChanged = true;
	return true;
}

// The caller pairs this with SDL_UnlockSurface, and unlocks before it blits from or to the
// surface.
void lockSurface(SDL_Surface *surface) {
	if (SDL_LockSurface(surface) == -1)
		error("SDL_LockSurface failed: %s", SDL_GetError());
}

void OSystem_SDL::initSize(uint w, uint h) {
	if ((int)w == _screenWidth && (int)h == _screenHeight && _transactionMode != kTransactionCommit)
		return;

	_screenWidth = w;
	_screenHeight = h;
	// Blocks of 8 x 8 pixels: 320 x 200 gives 1000. Rounding each side down to whole blocks, as
	// makeChecksums does, never gives more than this.
	_cksumNum = (int)(w * h / (kAutoDirtyBlockSize * kAutoDirtyBlockSize));

	if (_transactionMode == kTransactionActive) {
		_transactionDetails.w = w;
		_transactionDetails.h = h;
		_transactionDetails.sizeChanged = true;
		_transactionDetails.needUnload = true;
		return;
	}

	free(_dirtyChecksums);
	// Room for the new sums and the old ones; the extra entry keeps the request above zero bytes
	// on a tiny screen.
	_dirtyChecksums = (uint32 *)calloc(_cksumNum * 2 + 1, sizeof(uint32));
	_cksumValid = false;

	if (_transactionMode == kTransactionCommit)
		return;

	unloadGFXMode();
	loadGFXMode();
	clearOverlay();
}

// Only pictures of 200 or 400 lines are stretched. The height tested is the one initSize stored
// last, so within a transaction a new size has to be set before this.
void OSystem_SDL::setAspectRatioCorrection(bool enable) {
	if (((_screenHeight == 200 || _screenHeight == 400) && _adjustAspectRatio != enable) ||
	    _transactionMode == kTransactionCommit) {
		Common::StackLock lock(_graphicsMutex);

		_adjustAspectRatio = enable;

		if (_transactionMode == kTransactionActive) {
			_transactionDetails.ar = enable;
			_transactionDetails.arChanged = true;
			_transactionDetails.needHotswap = true;
			return;
		}

		if (_transactionMode != kTransactionCommit)
			hotswapGFXMode();
		_modeChanged = true;
	}
}

void OSystem_SDL::setFullscreenMode(bool enable) {
	Common::StackLock lock(_graphicsMutex);

	if (_fullscreen == enable && _transactionMode != kTransactionCommit)
		return;

	_fullscreen = enable;

	if (_transactionMode == kTransactionActive) {
		// The commit toggles, or rebuilds when it rebuilds anyway.
		_transactionDetails.fs = enable;
		_transactionDetails.fsChanged = true;
		return;
	}

	// Before the first mode load there is nothing to toggle: the load opens
	// the video mode with the state stored here.
	if (!_hwscreen)
		return;

	if (!SDL_WM_ToggleFullScreen(_hwscreen)) {
		// The platform cannot toggle in place; reopen the video mode.
		hotswapGFXMode();
	} else {
		internUpdateScreen();
		_modeChanged = true;
	}
}

// Builds every surface from the current size, factor, aspect and full-screen state. The caller has
// released the old ones, as the pointers are overwritten here.
void OSystem_SDL::loadGFXMode() {
	assert(_inited);

	_forceFull = true;
	_modeFlags |= kModeFlagWidenDirtyRects;

	_overlayWidth = _screenWidth * _scaleFactor;
	_overlayHeight = _screenHeight * _scaleFactor;

	if (_screenHeight != 200 && _screenHeight != 400)
		_adjustAspectRatio = false;

	if (_adjustAspectRatio)
		_overlayHeight = real2aspect(_overlayHeight);

	const int hwW = _screenWidth * _scaleFactor;
	const int hwH = effectiveScreenHeight();

	_screen = SDL_CreateRGBSurface(SDL_SWSURFACE, _screenWidth, _screenHeight, 8, 0, 0, 0, 0);
	if (_screen == NULL)
		error("allocating _screen failed");

	_hwscreen = SDL_SetVideoMode(hwW, hwH, 16, _fullscreen ? (SDL_FULLSCREEN | SDL_SWSURFACE) : SDL_SWSURFACE);
	if (_hwscreen == NULL) {
		// No window for the picture ends the run with a reason, not with
		// the code of a game that ended well.
		error("SDL_SetVideoMode says we can't switch to that mode (%s)", SDL_GetError());
	}

	const SDL_PixelFormat *fmt = _hwscreen->format;
	// The pixel layout is known only once the video mode is open, and the 16-bit surfaces below
	// take their masks from it too.
	setupScalerTables(fmt->Rmask == 0x7C00 ? 555 : 565);

	// The picture goes in at (1, 1), which leaves a column and a row before it and two after it
	// for scalers that read neighbouring pixels.
	_tmpscreen = SDL_CreateRGBSurface(SDL_SWSURFACE, _screenWidth + 3, _screenHeight + 3, 16,
	                                  fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
	if (_tmpscreen == NULL)
		error("allocating _tmpscreen failed");

	_overlayscreen = SDL_CreateRGBSurface(SDL_SWSURFACE, _overlayWidth, _overlayHeight, 16,
	                                      fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
	if (_overlayscreen == NULL)
		error("allocating _overlayscreen failed");

	_tmpscreen2 = SDL_CreateRGBSurface(SDL_SWSURFACE, _overlayWidth + 3, _overlayHeight + 3, 16,
	                                   fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
	if (_tmpscreen2 == NULL)
		error("allocating _tmpscreen2 failed");

	// Last column and row of the output, in which the pointer of handleKeyboardMouse is measured:
	// 639 and 399 for 640 x 400.
	_km.x_max = hwW - 1;
	_km.y_max = hwH - 1;
	_km.delay_time = 25;
	_km.last_time = 0;
}

// Every pointer is cleared, so a second call does nothing and the other methods see that no mode
// is loaded. The pictures are lost; hotswapGFXMode is the way that keeps them.
void OSystem_SDL::unloadGFXMode() {
	if (_screen) {
		SDL_FreeSurface(_screen);
		_screen = NULL;
	}
	// The video surface belongs to SDL: SDL_FreeSurface leaves it alone and
	// the next SDL_SetVideoMode or SDL_Quit releases it.
	if (_hwscreen) {
		SDL_FreeSurface(_hwscreen);
		_hwscreen = NULL;
	}
	if (_tmpscreen) {
		SDL_FreeSurface(_tmpscreen);
		_tmpscreen = NULL;
	}
	if (_tmpscreen2) {
		SDL_FreeSurface(_tmpscreen2);
		_tmpscreen2 = NULL;
	}
	if (_overlayscreen) {
		SDL_FreeSurface(_overlayscreen);
		_overlayscreen = NULL;
	}
}

// Rebuilds the surfaces for a new factor, aspect or full-screen state. The screen size must be the
// same as before, because the rows are copied with the current width and height; a new size goes
// through unloadGFXMode and loadGFXMode instead.
void OSystem_SDL::hotswapGFXMode() {
	if (!_screen)
		return;

	// Keep both pictures across the rebuild.
	SDL_Surface *oldScreen = _screen;
	_screen = NULL;
	SDL_Surface *oldOverlay = _overlayscreen;
	_overlayscreen = NULL;

	SDL_FreeSurface(_hwscreen);
	_hwscreen = NULL;
	SDL_FreeSurface(_tmpscreen);
	_tmpscreen = NULL;
	SDL_FreeSurface(_tmpscreen2);
	_tmpscreen2 = NULL;

	loadGFXMode();

	// A new 8-bit surface starts without the game's colours.
	SDL_SetColors(_screen, _currentPalette, 0, 256);

	// Byte for byte: a blit between 8-bit surfaces maps the pixels through
	// both palettes, which differ while a palette change is pending.
	lockSurface(oldScreen);
	lockSurface(_screen);
	for (int y = 0; y < _screenHeight; y++)
		memcpy((byte *)_screen->pixels + y * _screen->pitch, (const byte *)oldScreen->pixels + y * oldScreen->pitch,
		       _screenWidth);
	SDL_UnlockSurface(_screen);
	SDL_UnlockSurface(oldScreen);

	// The old overlay is copied unscaled to the top left corner and cut where the new one is
	// smaller.
	if (SDL_BlitSurface(oldOverlay, NULL, _overlayscreen, NULL) != 0)
		error("SDL_BlitSurface failed: %s", SDL_GetError());

	SDL_FreeSurface(oldScreen);
	SDL_FreeSurface(oldOverlay);

	blitCursor();
	internUpdateScreen();

	_modeChanged = true;
}

void OSystem_SDL::updateScreen() {
	assert(_transactionMode == kTransactionNone);

	Common::StackLock lock(_graphicsMutex);
	internUpdateScreen();
}

// Brings the window up to date in a fixed order: shake, palette, choice of source, old cursor,
// rectangles, new cursor. The first two can force a full redraw, so they come before the list is
// looked at.
void OSystem_SDL::internUpdateScreen() {
	SDL_Surface *srcSurf, *origSurf;
	int height, width;
	ScalerFunction scalerProc;
	int scale1;

	if (!_hwscreen)
		return;

	// The band uncovered by a shake is black.
	if (_currentShakePos != _newShakePos) {
		SDL_Rect blackrect = {0, 0, (Uint16)(_screenWidth * _scaleFactor), (Uint16)(_newShakePos * _scaleFactor)};

		// real2aspect maps line numbers, not heights, so the last line is mapped and one added.
		if (_adjustAspectRatio && !_overlayVisible && blackrect.h > 0)
			blackrect.h = real2aspect(blackrect.h - 1) + 1;

		SDL_FillRect(_hwscreen, &blackrect, 0);

		_currentShakePos = _newShakePos;
		_forceFull = true;
	}

	// An end mark of 0 means no change is waiting. Pixels already converted to 16 bits do not
	// follow the palette, hence the full redraw. The start mark stays, so a later range can cover
	// more entries than changed, never fewer.
	if (_screen && _paletteDirtyEnd != 0) {
		SDL_SetColors(_screen, _currentPalette + _paletteDirtyStart, _paletteDirtyStart,
		              _paletteDirtyEnd - _paletteDirtyStart);
		_paletteDirtyEnd = 0;
		_forceFull = true;
	}

	if (!_overlayVisible) {
		origSurf = _screen;
		srcSurf = _tmpscreen;
		width = _screenWidth;
		height = _screenHeight;
		scalerProc = _scalerProc;
		scale1 = _scaleFactor;
	} else {
		origSurf = _overlayscreen;
		srcSurf = _tmpscreen2;
		width = _overlayWidth;
		height = _overlayHeight;
		scalerProc = scaleNormal1x;
		scale1 = 1;
	}

	if (!_forceFull)
		undrawMouse();

	// The cursor's old spot may be the rectangle that no longer fits the
	// list: then everything is redrawn, or the cursor would stay painted
	// there.
	if (_forceFull) {
		_numDirtyRects = 1;
		_dirtyRectList[0].x = 0;
		_dirtyRectList[0].y = 0;
		_dirtyRectList[0].w = width;
		_dirtyRectList[0].h = height;
	}

	if (_numDirtyRects > 0) {
		SDL_Rect *r;
		SDL_Rect dst;
		uint32 srcPitch, dstPitch;
		SDL_Rect *lastRect = _dirtyRectList + _numDirtyRects;

		// All rectangles are converted before one is scaled, because a scaler may read past its
		// rectangle into neighbours and a blit needs its surfaces unlocked. The blit may clip dst,
		// so it gets a copy.
		for (r = _dirtyRectList; r != lastRect; ++r) {
			dst = *r;
			dst.x++;
			dst.y++;
			if (SDL_BlitSurface(origSurf, r, srcSurf, &dst) != 0)
				error("SDL_BlitSurface failed: %s", SDL_GetError());
		}

		lockSurface(srcSurf);
		lockSurface(_hwscreen);

		srcPitch = srcSurf->pitch;
		dstPitch = _hwscreen->pitch;

		for (r = _dirtyRectList; r != lastRect; ++r) {
			int dst_y = r->y + _currentShakePos;
			int dst_h = 0;
			int orig_dst_y = 0;
			const int rx1 = r->x * scale1;

			if (dst_y < height) {
				dst_h = r->h;
				if (dst_h > height - dst_y)
					dst_h = height - dst_y;

				orig_dst_y = dst_y;
				dst_y = dst_y * scale1;

				if (_adjustAspectRatio && !_overlayVisible)
					dst_y = real2aspect(dst_y);

				runScaler(scalerProc, scale1, (byte *)srcSurf->pixels + (r->x * 2 + 2) + (r->y + 1) * srcPitch, srcPitch,
				          (byte *)_hwscreen->pixels + rx1 * 2 + dst_y * dstPitch, dstPitch, r->w, dst_h,
				          r->w * scale1, dst_h * scale1);
			}

			r->x = rx1;
			r->y = dst_y;
			r->w = r->w * scale1;
			r->h = dst_h * scale1;

			if (_adjustAspectRatio && orig_dst_y < height && !_overlayVisible && dst_h > 0)
				r->h = stretchForAspect((uint8 *)_hwscreen->pixels, dstPitch, r->w, r->h, r->x, r->y, orig_dst_y * scale1);
		}
		SDL_UnlockSurface(srcSurf);
		SDL_UnlockSurface(_hwscreen);

		// The full redraw also repaints the shake band.
		if (_forceFull) {
			_dirtyRectList[0].y = 0;
			_dirtyRectList[0].h = effectiveScreenHeight();
		}

		// After the unlock, since it blits to _hwscreen, and before the update, since it adds the
		// cursor's rectangle to the list.
		drawMouse();

		SDL_UpdateRects(_hwscreen, _numDirtyRects, _dirtyRectList);
	} else {
		// The picture is unchanged, but a cursor that was hidden until now may still have to
		// appear.
		drawMouse();
		if (_numDirtyRects)
			SDL_UpdateRects(_hwscreen, _numDirtyRects, _dirtyRectList);
	}

	_numDirtyRects = 0;
	_forceFull = false;
}

void OSystem_SDL::setShakePos(int shakeOffset) {
	assert(_transactionMode == kTransactionNone);
	// The picture only moves down; a negative offset would scale it to
	// lines above the output surface.
	if (shakeOffset < 0)
		shakeOffset = 0;
	_newShakePos = shakeOffset;
}

void OSystem_SDL::clearScreen() {
	assert(_transactionMode == kTransactionNone);

	if (!_screen)
		return;

	lockSurface(_screen);

	byte *dst = (byte *)_screen->pixels;
	for (int y = 0; y < _screenHeight; y++)
		memset(dst + y * _screen->pitch, 0, _screenWidth);

	SDL_UnlockSurface(_screen);
}

// Gives palette indices, one byte per pixel; the colours are had from grabPalette.
bool OSystem_SDL::grabScreen(Graphics::Surface *surf) {
	assert(_screen);
	assert(surf);

	Common::StackLock lock(_graphicsMutex);

	surf->create(_screenWidth, _screenHeight, _screen->format->BytesPerPixel);

	lockSurface(_screen);
	const byte *src = (const byte *)_screen->pixels;
	byte *dst = (byte *)surf->pixels;
	const int rowBytes = _screenWidth * _screen->format->BytesPerPixel;
	for (int y = 0; y < _screenHeight; y++)
		memcpy(dst + y * surf->pitch, src + y * _screen->pitch, rowBytes);
	SDL_UnlockSurface(_screen);

	return true;
}

void OSystem_SDL::copyRectToScreen(const byte *src, int pitch, int x, int y, int w, int h) {
	assert(_transactionMode == kTransactionNone);
	assert(src);

	if (_screen == NULL) {
		warning("OSystem_SDL::copyRectToScreen: _screen == NULL");
		return;
	}

	Common::StackLock lock(_graphicsMutex);

	assert(x >= 0 && x < _screenWidth);
	assert(y >= 0 && y < _screenHeight);
	assert(h > 0 && y + h <= _screenHeight);
	assert(w > 0 && x + w <= _screenWidth);

	// A whole, aligned picture without gaps between its rows can be compared block by block, so
	// that only what changed is redrawn.
	if (((uintptr_t)src & 3) == 0 && pitch == _screenWidth && x == 0 && y == 0 && w == _screenWidth &&
	    h == _screenHeight && (_modeFlags & kModeFlagAutoDirtyRects)) {
		addDirtyRgnAuto(src);
	} else {
		if (x < 0) {
			w += x;
			src -= x;
			x = 0;
		}
		if (y < 0) {
			h += y;
			src -= y * pitch;
			y = 0;
		}
		if (w > _screenWidth - x)
			w = _screenWidth - x;
		if (h > _screenHeight - y)
			h = _screenHeight - y;
		if (w <= 0 || h <= 0)
			return;

		// The stored sums no longer match _screen, so the next whole copy that is compared redraws
		// everything.
		_cksumValid = false;
		addDirtyRect(x, y, w, h);
	}

	lockSurface(_screen);

	byte *dst = (byte *)_screen->pixels + y * _screen->pitch + x;
	if (_screen->pitch == pitch && pitch == w) {
		memcpy(dst, src, h * w);
	} else {
		do {
			memcpy(dst, src, w);
			src += pitch;
			dst += _screen->pitch;
		} while (--h);
	}

	SDL_UnlockSurface(_screen);
}

// Clips a changed area and adds it to the list for the next update. Coordinates are those of the
// game screen, or of the overlay while it shows; realCoordinates means output pixels and skips
// widening and the stretch grid. Once a full redraw is due, rectangles are no longer collected.
void OSystem_SDL::addDirtyRect(int x, int y, int w, int h, bool realCoordinates) {
	if (_forceFull)
		return;

	if (_numDirtyRects == kMaxDirtyRects) {
		_forceFull = true;
		return;
	}

	int height, width;
	if (!_overlayVisible && !realCoordinates) {
		width = _screenWidth;
		height = _screenHeight;
	} else {
		width = _overlayWidth;
		height = _overlayHeight;
	}

	// Scalers read the neighbours of each pixel, so the pixels beside a
	// change change too.
	if ((_modeFlags & kModeFlagWidenDirtyRects) && !realCoordinates) {
		x--;
		y--;
		w += 2;
		h += 2;
	}

	if (x < 0) {
		w += x;
		x = 0;
	}
	if (y < 0) {
		h += y;
		y = 0;
	}
	if (w > width - x)
		w = width - x;
	if (h > height - y)
		h = height - y;

	if (_adjustAspectRatio && !_overlayVisible && !realCoordinates) {
		alignRectToStretchGrid(x, y, w, h);
		// On a screen of odd width the grid may reach one column past it.
		if (w > width - x)
			w = width - x;
		if (h > height - y)
			h = height - y;
	}

	if (w == width && h == height) {
		_forceFull = true;
		return;
	}

	if (w > 0 && h > 0) {
		SDL_Rect *r = &_dirtyRectList[_numDirtyRects++];
		r->x = x;
		r->y = y;
		r->w = w;
		r->h = h;
	}
}

void OSystem_SDL::makeChecksums(const byte *buf) {
	assert(buf);
	uint32 *sums = _dirtyChecksums;
	const int blocksX = _screenWidth / kAutoDirtyBlockSize;
	const int blocksY = _screenHeight / kAutoDirtyBlockSize;

	for (int by = 0; by < blocksY; by++) {
		for (int bx = 0; bx < blocksX; bx++) {
			const byte *p = buf + by * kAutoDirtyBlockSize * _screenWidth + bx * kAutoDirtyBlockSize;
			sums[by * blocksX + bx] = adler32Block(p, _screenWidth);
		}
	}
}

void OSystem_SDL::addDirtyRgnAuto(const byte *buf) {
	assert(buf);
	assert(((long)buf & 3) == 0);

	makeChecksums(buf);

	// Without valid old sums there is nothing to compare with: everything is redrawn and the new
	// sums become the old ones.
	if (!_cksumValid) {
		_forceFull = true;
		_cksumValid = true;
	}

	// New sums are in the first half, those of the copy before in the second.
	uint32 *newSums = _dirtyChecksums;
	uint32 *oldSums = _dirtyChecksums + _cksumNum;
	const int blocksX = _screenWidth / kAutoDirtyBlockSize;
	const int blocksY = _screenHeight / kAutoDirtyBlockSize;

	if (!_forceFull) {
		for (int by = 0; by < blocksY && !_forceFull; by++) {
			for (int bx = 0; bx < blocksX; bx++) {
				const int index = by * blocksX + bx;
				if (newSums[index] == oldSums[index])
					continue;

				// Neighbouring changed blocks of a row become one rectangle: blocks 3 to 5 of row
				// 2 give 24 x 8 pixels at (24, 16). The loop then skips the block that ended the
				// run, already known to be unchanged.
				const int start = bx;
				do {
					oldSums[by * blocksX + bx] = newSums[by * blocksX + bx];
					bx++;
				} while (bx < blocksX && newSums[by * blocksX + bx] != oldSums[by * blocksX + bx]);

				addDirtyRect(start * kAutoDirtyBlockSize, by * kAutoDirtyBlockSize,
				             (bx - start) * kAutoDirtyBlockSize, kAutoDirtyBlockSize);
				if (_forceFull)
					break;
			}
		}
	}

	// A full redraw may have stopped the comparison halfway, so all old sums are brought up to
	// date.
	if (_forceFull)
		memcpy(oldSums, newSums, _cksumNum * sizeof(uint32));
}

// Saves the window's surface, so scaling, overlay and cursor are in the picture.
bool OSystem_SDL::saveScreenshot(const char *filename) {
	assert(_hwscreen != NULL);

	Common::StackLock lock(_graphicsMutex);
	SDL_RWops *file = SDL_RWFromFile(filename, "wb");
	if (!file)
		return false;
	return SDL_SaveBMP_RW(_hwscreen, file, 1) == 0;
}

// Keeps the output within dstW x dstH. The wanted scaler runs if its whole output fits and
// scalerAccepts agrees; next comes the plain scaler of the same factor, then a nearest-pixel copy.
// Factor 0 stands for scale1o5x, which blitCursor passes that way.
void OSystem_SDL::runScaler(ScalerFunction scaler, int factor, const byte *src, uint32 srcPitch, byte *dst,
                            uint32 dstPitch, int w, int h, int dstW, int dstH) {
	if (w <= 0 || h <= 0 || dstW <= 0 || dstH <= 0)
		return;

	// scale1o5x writes whole 3 x 3 blocks, also for an odd last column or row.
	const int outW = factor ? w * factor : (w + 1) / 2 * 3;
	const int outH = factor ? h * factor : (h + 1) / 2 * 3;
	const bool fits = outW <= dstW && outH <= dstH;

	if (fits && scalerAccepts(scaler, dst, h)) {
		scaler(src, srcPitch, dst, dstPitch, w, h);
		return;
	}

	static const ScalerFunction plainScalers[4] = {0, scaleNormal1x, scaleNormal2x, scaleNormal3x};
	if (fits && factor >= 1 && factor <= 3 && scalerAccepts(plainScalers[factor], dst, h)) {
		plainScalers[factor](src, srcPitch, dst, dstPitch, w, h);
		return;
	}

	// Nearest pixel into whatever part of the area the scaler would cover.
	const int fillW = outW < dstW ? outW : dstW;
	const int fillH = outH < dstH ? outH : dstH;
	// The column read, x * w / fillW, stays below w: with 100 columns spread over 150, the last
	// one, 149, reads column 99.
	for (int y = 0; y < fillH; y++) {
		const uint16 *srcRow = (const uint16 *)(src + (y * h / fillH) * srcPitch);
		uint16 *dstRow = (uint16 *)(dst + y * dstPitch);
		for (int x = 0; x < fillW; x++)
			dstRow[x] = srcRow[x * w / fillW];
	}
}
