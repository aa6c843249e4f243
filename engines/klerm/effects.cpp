// Screen transitions between rooms (strip wipes, dissolves, scrolls) and the
// flashlight of dark rooms.

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "graphics/surface.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/klerm.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Four rectangles in strip units (left, top, right, bottom each), moved by
// their deltas after every iteration; each iteration copies one row or one
// column span of each to the backend.
struct TransitionEffect {
	byte numIterations;
	int8 deltaTable[16];
	byte stripTable[16];
};

// A start value standing for the last strip row of the visible screen.
const byte kLastStripRow = 24;

const TransitionEffect kTransitionEffects[6] = {
	// 1: a box closing in from the edges.
	{13, {1, 1, -1, 1, -1, 1, -1, -1, 1, -1, -1, -1, 1, 1, 1, -1},
	 {0, 0, 39, 0, 39, 0, 39, 24, 0, 24, 39, 24, 0, 0, 0, 24}},
	// 2: a wipe from the left.
	{25, {0, 1, 2, 1, 2, 0, 2, 1, 2, 0, 2, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 255, 0, 0, 0}},
	// 3: a wipe from the right.
	{25, {-2, -1, 0, -1, -2, -1, -2, 0, -2, -1, -2, 0, 0, 0, 0, 0},
	 {39, 24, 39, 24, 39, 24, 39, 24, 38, 24, 38, 24, 255, 0, 0, 0}},
	// 4: a wipe from the right, from the top and from the bottom.
	{25, {0, -1, -2, -1, -2, 0, -2, -1, -2, 0, -2, -1, 0, 0, 0, 0},
	 {0, 24, 39, 24, 39, 0, 39, 24, 38, 0, 38, 24, 255, 0, 0, 0}},
	// 5: a box opening from the centre.
	{9, {-1, -1, 1, -1, -1, 1, 1, 1, -1, -1, -1, 1, 1, -1, 1, 1}, {7, 7, 32, 7, 7, 8, 32, 8, 7, 8, 7, 8, 32, 7, 32, 8}},
	// 6: two columns going right.
	{16, {2, 0, 2, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 15, 1, 0, 1, 15, 255, 0, 0, 0, 255, 0, 0, 0}},
};

// The screen-effect numbers beyond the strip transitions.
enum ScreenEffect {
	kEffectNone = 0,
	kEffectLastTransition = 6,
	kEffectDissolve = 128,
	kEffectBlackNow = 129,
	kEffectScrollUp = 130,   // scrolls 3 down to 0 up: 133 - effect
	kEffectScrollLast = 133,
	kEffectDissolvePixels = 134,
	kEffectDissolveColumns = 135
};

const int kDefaultTransitionPause = 20;
const int kDissolvePause = 30;

// The flashlight's corners: how many pixels of the first eight rows from
// the top and from the bottom stay dark at each end.
const int kFlashlightCorners[8] = {8, 6, 4, 3, 2, 2, 1, 1};

} // End of anonymous namespace

int KlermEngine::transitionPause() {
	return VAR_EXISTS(VAR_FADE_DELAY) ? VAR(VAR_FADE_DELAY) * 4 : kDefaultTransitionPause;
}

void KlermEngine::fadeIn(int effect) {
	if (_skipNextFadeIn) {
		_screenFadedIn = true;
		_doEffect = false;
		_skipNextFadeIn = false;
		return;
	}
	updatePalette();
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	if (effect == kEffectNone || effect == kEffectBlackNow) {
	} else if (effect >= 1 && effect <= kEffectLastTransition) {
		vs->setDirtyRange(0, 0);
		transitionEffect(effect - 1);
	} else if (effect == kEffectDissolve) {
		dissolveDefault();
	} else if (effect >= kEffectScrollUp && effect <= kEffectScrollLast) {
		scrollEffect(kEffectScrollLast - effect);
	} else if (effect == kEffectDissolvePixels) {
		dissolveEffect(1, 1);
	} else if (effect == kEffectDissolveColumns) {
		dissolveEffect(1, vs->h);
	} else {
		error("Unknown screen effect, %d", effect);
	}
	_screenFadedIn = true;
}

void KlermEngine::fadeOut(int effect) {
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	vs->setDirtyRange(0, 0);
	if (_game.version <= 6)
		camera._previous.x = camera._cur.x;
	if ((_game.version == 7 || _screenFadedIn) && effect != kEffectNone) {
		// The screen goes black under the effect: what it copies out is black.
		if (vs->pixels && vs->xstart < vs->bufferSize) {
			const uint32 size = MIN<uint32>((uint32)vs->pitch * vs->h, vs->bufferSize - vs->xstart);
			memset(vs->getPixels(0, 0), 0, size);
		}
		if (effect >= 1 && effect <= kEffectLastTransition) {
			transitionEffect(effect - 1);
		} else if (effect == kEffectDissolve) {
			dissolveDefault();
		} else if (effect == kEffectBlackNow) {
			vs->setDirtyRange(0, vs->h);
			updateDirtyScreen(kMainVirtScreen);
		} else if (effect == kEffectDissolvePixels) {
			dissolveEffect(1, 1);
		} else if (effect == kEffectDissolveColumns) {
			dissolveEffect(1, vs->h);
		} else {
			error("fadeOut: default case %d", effect);
		}
	}
	updatePalette();
	_screenFadedIn = false;
}

void KlermEngine::transitionEffect(int n) {
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	const TransitionEffect &effect = kTransitionEffects[n];
	const int height = MIN<int>(vs->h, _screenHeight);
	const int bottom = height / kStripWidth;
	int values[16];
	for (int i = 0; i < 16; i++)
		values[i] = effect.stripTable[i] == kLastStripRow ? bottom - 1 : effect.stripTable[i];
	// A span's last row may reach past a screen that is no multiple of 8
	// high: the copy stops at the screen's bottom.
	auto dirtyRows = [&](int strip, int top, int end) {
		vs->dirtyTop[strip] = (uint16)MIN<int>(_screenTop + top, vs->h);
		vs->dirtyBottom[strip] = (uint16)MIN<int>(_screenTop + end, vs->h);
	};
	for (int iteration = 0; iteration < effect.numIterations && !_quitFlag; iteration++) {
		for (int j = 0; j < 4; j++) {
			const int l = values[4 * j], r = values[4 * j + 2];
			int t = values[4 * j + 1], b = values[4 * j + 3];
			if (t == b) {
				for (int c = l; c <= r; c++) {
					if (c >= 0 && c < _gdi->_numStrips && t < bottom)
						dirtyRows(c, kStripWidth * t, kStripWidth * t + kStripWidth);
				}
				updateDirtyScreen(kMainVirtScreen);
			} else if (l >= 0 && l < _gdi->_numStrips && t < b) {
				if (b > bottom)
					b = bottom;
				if (t < 0)
					t = 0;
				dirtyRows(l, kStripWidth * t, kStripWidth * (b + 1));
				updateDirtyScreen(kMainVirtScreen);
			}
		}
		for (int i = 0; i < 16; i++)
			values[i] += effect.deltaTable[i];
		waitForTimer(transitionPause());
	}
	// Not every transition reaches every strip of a full-width screen (the
	// column wipe covers 32 of 40): what it left out follows at its end.
	vs->setDirtyRange(0, vs->h);
	updateDirtyScreen(kMainVirtScreen);
}

void KlermEngine::dissolveEffect(int width, int height) {
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	if (width <= 0 || height <= 0 || !vs->w || !vs->h || !vs->pixels)
		return;
	const int w = vs->w / width + (vs->w % width ? 1 : 0);
	const int h = vs->h / height + (vs->h % height ? 1 : 0);
	const int count = w * h;
	// Each block's offset in the screen: for single pixels row by row, for
	// blocks column by column. Offsets count in the screen's pitch, so wide
	// rooms dissolve their visible window only.
	// The blocks in order, then shuffled; a screen of single pixels needs
	// a few hundred KB, which may not be there.
	int *ordered = (int *)malloc(2 * sizeof(int) * (size_t)count);
	if (!ordered)
		error("dissolveEffect: out of memory");
	int *offsets = ordered + count;
	int n = 0;
	if (width == 1 && height == 1) {
		for (int i = 0; i < count; i++)
			ordered[n++] = (i / w) * vs->pitch + i % w;
	} else {
		for (int x = 0; x < w; x++)
			for (int y = 0; y < h; y++)
				ordered[n++] = y * height * vs->pitch + x * width;
	}
	memcpy(offsets, ordered, sizeof(int) * (size_t)count);
	for (int i = 1; i < count; i++) {
		const int j = _randomSource.getRandomNumber(i - 1);
		offsets[i] = offsets[j];
		offsets[j] = ordered[i];
	}
	int perPause = 3 * count / 25;
	if (_game.id == GID_LOOM && _game.version == 4)
		perPause *= 2;
	int sincePause = 0;
	for (int i = 0; i < count && !_quitFlag; i++) {
		const int x = offsets[i] % vs->pitch, y = offsets[i] / vs->pitch;
		const int bw = MIN(width, vs->w - x), bh = MIN(height, vs->h - y);
		if (bw > 0 && bh > 0)
			_system->copyRectToScreen(vs->getPixels(x, y), vs->pitch, x, y + vs->topline, bw, bh);
		if (++sincePause >= perPause && perPause > 0) {
			waitForTimer(kDissolvePause);
			sincePause = 0;
		}
	}
	free(ordered);
	if (sincePause)
		waitForTimer(kDissolvePause);
}

void KlermEngine::dissolveDefault() {
	if (_game.id == GID_LOOM && _game.version == 4)
		dissolveEffect(1, 1);
	else
		dissolveEffect(8, 4);
}

void KlermEngine::scrollEffect(int direction) {
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	const int pause = transitionPause();
	const bool vertical = direction < 2;
	const int extent = vertical ? vs->h : vs->w;
	// A pause of 0 would make a step of 0: the scroll moves a pixel at least.
	const int step = MAX(1, extent * pause / 500);
	// The scroll moves the main screen where it stands on the backend
	// screen, below the verb and text lines above it.
	const int top = vs->topline;
	for (int p = step + 1; p < extent && !_quitFlag; p += step) {
		switch (direction) {
		case 0:
			shiftScreen(0, -step, vs->h);
			_system->copyRectToScreen(vs->getPixels(0, p - step), vs->pitch, 0, top + vs->h - step, vs->w, step);
			break;
		case 1:
			shiftScreen(0, step, vs->h);
			_system->copyRectToScreen(vs->getPixels(0, vs->h - p), vs->pitch, 0, top, vs->w, step);
			break;
		case 2:
			shiftScreen(-step, 0, vs->h);
			_system->copyRectToScreen(vs->getPixels(p - step, 0), vs->pitch, vs->w - step, top, step, vs->h);
			break;
		default:
			shiftScreen(step, 0, vs->h);
			_system->copyRectToScreen(vs->getPixels(vs->w - p, 0), vs->pitch, 0, top, step, vs->h);
			break;
		}
		_system->updateScreen();
		waitForTimer(pause);
	}
}

void KlermEngine::shiftScreen(int dx, int dy, int height) {
	if ((!dx && !dy) || height <= 0)
		return;
	Graphics::Surface screen;
	if (!_system->grabRawScreen(&screen))
		error("Assertion failed _system->grabRawScreen(&screen)");
	// Only the main screen's rows move.
	const int top = _virtScreens[kMainVirtScreen].topline;
	if (top < screen.h) {
		Graphics::Surface main = screen;
		main.pixels = screen.getBasePtr(0, top);
		main.h = (uint16)(screen.h - top);
		main.shiftContents(dx, dy, height);
	}
	_system->copyRectToScreen((const byte *)screen.pixels, screen.pitch, 0, 0, screen.w, screen.h);
	screen.free();
}

void KlermEngine::clearFlashlight() {
}

void KlermEngine_v5::clearFlashlight() {
	_flashlight.buffer = 0;
	_flashlight.drawn = false;
}

void KlermEngine_v5::drawFlashlight() {
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	if (_flashlight.drawn) {
		markRectAsDirty(kMainVirtScreen, _flashlight.x, _flashlight.x + _flashlight.w, _flashlight.y,
		                _flashlight.y + _flashlight.h, USAGE_BIT_DIRTY);
		if (_flashlight.buffer) {
			byte *row = _flashlight.buffer;
			for (int y = 0; y < _flashlight.h; y++, row += vs->pitch)
				memset(row, 0, _flashlight.w);
		}
		_flashlight.drawn = false;
	}
	if (!_flashlight.widthStrips || !_flashlight.heightStrips)
		return;

	int centreX, centreY;
	if (_game.id == GID_MANIAC || _game.id == GID_ZAK) {
		centreX = _mousePos.x + vs->xstart;
		centreY = _mousePos.y - vs->topline;
	} else {
		Actor *a = derefActor(VAR(VAR_EGO), "drawFlashlight");
		centreX = a->_position.x;
		centreY = a->_position.y;
		if (_game.version <= 2) {
			centreX *= 8;
			centreY *= 2;
		}
	}
	// A flashlight larger than the screen lights the whole screen.
	_flashlight.w = MIN<int>(_flashlight.widthStrips * kStripWidth, _gdi->_numStrips * kStripWidth);
	_flashlight.h = MIN<int>(_flashlight.heightStrips * kStripWidth, vs->h);
	_flashlight.x = centreX - _flashlight.w / 2 - _screenStartStrip * kStripWidth;
	_flashlight.y = centreY - _flashlight.h / 2;
	if (_game.id == GID_LOOM)
		_flashlight.y -= 12;
	if (_flashlight.x < 0)
		_flashlight.x = 0;
	else if (_flashlight.x + _flashlight.w > _gdi->_numStrips * kStripWidth)
		_flashlight.x = _gdi->_numStrips * kStripWidth - _flashlight.w;
	if (_flashlight.y < 0)
		_flashlight.y = 0;
	else if (_flashlight.y + _flashlight.h > vs->h)
		_flashlight.y = vs->h - _flashlight.h;

	for (int i = _flashlight.x / kStripWidth; i < (_flashlight.x + _flashlight.w) / kStripWidth; i++) {
		if (!(0 <= i && i < _gdi->_numStrips))
			error("Assertion failed 0 <= i && i < _gdi->_numStrips");
		if (_screenStartStrip + i < kNumUsageStrips)
			setGfxUsageBit(_screenStartStrip + i, USAGE_BIT_DIRTY);
		vs->dirtyTop[i] = 0;
		vs->dirtyBottom[i] = vs->h;
	}

	_flashlight.buffer = vs->getPixels(_flashlight.x, _flashlight.y);
	byte *row = _flashlight.buffer;
	const byte *back = vs->getBackPixels(_flashlight.x, _flashlight.y);
	for (int y = 0; y < _flashlight.h; y++, row += vs->pitch, back += vs->pitch)
		memcpy(row, back, _flashlight.w);

	// Round corners.
	for (int i = 0; i < 8 && i < _flashlight.h; i++) {
		const int n = MIN<int>(kFlashlightCorners[i], _flashlight.w / 2);
		byte *top = _flashlight.buffer + i * vs->pitch;
		byte *bottom = _flashlight.buffer + (_flashlight.h - 1 - i) * vs->pitch;
		memset(top, 0, n);
		memset(top + _flashlight.w - n, 0, n);
		memset(bottom, 0, n);
		memset(bottom + _flashlight.w - n, 0, n);
	}
	_flashlight.drawn = true;
}

} // End of namespace Klerm
