/*
 * Moves the palette towards a target in small steps. fade() sets the step size, fills the target
 * arrays and repeats fadeStep() until it reports that nothing is left to do. Each pass reads the
 * current colours from the global palettes, which this code changes only through the video calls.
 */
#include "engines/gob/palanim.h"

#include "common/util.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kDefaultFadeStep = 2,
	kLargestFadeStep = 63,
	kFadeAllColors = 0,
	kFadeByComponent = 1,
	kVideoModeVGA = 0x13
};

} // End of anonymous namespace

PalAnim::PalAnim(GobEngine *vm) : _fadeValue(1), _vm(vm) {
	memset(_toFadeRed, 0, sizeof(_toFadeRed));
	memset(_toFadeGreen, 0, sizeof(_toFadeGreen));
	memset(_toFadeBlue, 0, sizeof(_toFadeBlue));
	// Pointers, not copies, so fadeStepColor() sees the live palette. Index 0 is red, 1 green, 2
	// blue in both arrays.
	_palArray[0] = _vm->_global->_redPalette;
	_palArray[1] = _vm->_global->_greenPalette;
	_palArray[2] = _vm->_global->_bluePalette;
	_fadeArray[0] = _toFadeRed;
	_fadeArray[1] = _toFadeGreen;
	_fadeArray[2] = _toFadeBlue;
}

// Moves by at most _fadeValue and lands exactly on the target: with a step of 2, 10 goes to 12 and
// then 13 for a target of 13.
byte PalAnim::fadeColor(int16 from, int16 to) const {
	if (to < from - _fadeValue)
		return (byte)(from - _fadeValue);
	if (from + _fadeValue < to)
		return (byte)(from + _fadeValue);
	return (byte)to;
}

bool PalAnim::fadeStepColor(int color) {
	bool stop = true;
	Global &global = *_vm->_global;
	for (int i = 0; i < 16; i++) {
		byte rgb[3] = { _palArray[0][i], _palArray[1][i], _palArray[2][i] };
		rgb[color] = fadeColor(rgb[color], _fadeArray[color][i]);
		if (rgb[color] != _fadeArray[color][i])
			stop = false;
		_vm->_video->setPaletteEntry(i, rgb[0], rgb[1], rgb[2], -1, global._videoMode);
	}
	return stop;
}

// Operation 0 steps all three components, 1 to 3 a single one. Any other value counts as finished,
// so a caller's loop ends.
bool PalAnim::fadeStep(int16 oper) {
	Global &global = *_vm->_global;
	if (global._colorCount != 256)
		error("PalAnim::fadeStep(): Only 256 color mode is supported!");
	if (oper >= 1 && oper <= 3)
		return fadeStepColor(oper - 1);
	if (oper != 0)
		return true;

	if (global._setAllPalette) {
		bool stop = true;
		for (int i = 0; i < 256; i++) {
			const byte red = fadeColor(global._redPalette[i], _toFadeRed[i]);
			const byte green = fadeColor(global._greenPalette[i], _toFadeGreen[i]);
			const byte blue = fadeColor(global._bluePalette[i], _toFadeBlue[i]);
			// Unchanged entries are not sent again. Done is therefore reported by the pass after
			// the one that reaches the target, unlike in the 16 colour loop below.
			if (red == global._redPalette[i] && green == global._greenPalette[i] && blue == global._bluePalette[i])
				continue;
			_vm->_video->setPaletteEntry(i, red, green, blue, -1, kVideoModeVGA);
			stop = false;
		}
		return stop;
	}

	bool stop = true;
	for (int i = 0; i < 16; i++) {
		const byte red = fadeColor(global._redPalette[i], _toFadeRed[i]);
		const byte green = fadeColor(global._greenPalette[i], _toFadeGreen[i]);
		const byte blue = fadeColor(global._bluePalette[i], _toFadeBlue[i]);
		_vm->_video->setPaletteEntry(i, red, green, blue, -1, global._videoMode);
		if (red != _toFadeRed[i] || green != _toFadeGreen[i] || blue != _toFadeBlue[i])
			stop = false;
	}
	return stop;
}

// A negative fadeV is the step size, a positive one the delay after each step of 2: -5 steps by 5,
// 40 steps by 2 and waits 40. Fading by component ignores the delay.
void PalAnim::fade(PaletteDesc *palDesc, int16 fadeV, int16 allColors) {
	if (_vm->_quitRequested)
		return;
	// A step beyond the component range changes nothing more, and keeps
	// the smallest value from overflowing when it is negated.
	_fadeValue = fadeV < 0 ? (int16)MIN<int32>(-(int32)fadeV, kLargestFadeStep) : (int16)kDefaultFadeStep;

	Global &global = *_vm->_global;
	if (global._colorCount < 256) {
		if (palDesc)
			_vm->_video->setFullPalette(palDesc);
		return;
	}

	const int colors = global._setAllPalette ? 256 : 16;
	for (int i = 0; i < colors; i++) {
		// Without a palette or its colours the target is black.
		const byte *source = palDesc && palDesc->colors ? palDesc->colors + i * 3 : 0;
		_toFadeRed[i] = source ? source[0] : 0;
		_toFadeGreen[i] = source ? source[1] : 0;
		_toFadeBlue[i] = source ? source[2] : 0;
	}

	if (allColors == kFadeAllColors) {
		bool done;
		do {
			done = fadeStep(0);
			_vm->_video->waitRetrace();
			if (fadeV > 0)
				_vm->_util->delay(fadeV);
		} while (!done && !_vm->_quitRequested);
	} else if (allColors == kFadeByComponent) {
		for (int component = 1; component <= 3; component++) {
			bool done;
			do {
				_vm->_video->waitRetrace();
				done = fadeStep(component);
			} while (!done && !_vm->_quitRequested);
		}
	} else {
		return;
	}

	// Also reached when a quit request cuts the fade short.
	if (palDesc)
		_vm->_video->setFullPalette(palDesc);
	else
		_vm->_util->clearPalette();
}

} // End of namespace Gob
