// The 256-entry palette: room palettes, script edits, colour cycles,
// darkening and the per-frame transfer to the backend.

#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

struct PaletteEntry {
	byte index, r, g, b;
};

// The 16-colour games' palette.
const PaletteEntry kEGAPalette[] = {
	{0, 0, 0, 0}, {1, 0, 0, 170}, {2, 0, 170, 0}, {3, 0, 170, 170}, {4, 170, 0, 0}, {5, 170, 0, 170},
	{6, 170, 85, 0}, {7, 170, 170, 170}, {8, 85, 85, 85}, {9, 85, 85, 255}, {10, 85, 255, 85},
	{11, 85, 255, 255}, {12, 255, 85, 85}, {13, 255, 85, 255}, {14, 255, 255, 85}, {15, 255, 255, 255}
};

// Cycle delays are stored as rates: a cycle steps every 16384 / rate ticks.
const int kCycleRateDivisor = 16384;
const uint16 kCycleRotatesBackward = 2;

// Versions 5 and 6 keep an entry whose colour is near white: the game
// reserves those entries for colours it sets itself.
bool keepsItsColour(const KlermEngine *vm, int index, int r, int g, int b) {
	return (vm->_game.version == 5 || vm->_game.version == 6) && r >= 252 && g >= 252 && b >= 252 &&
	       index != 15 && (index >= 15 || vm->_game.heversion >= 74);
}

template<typename T>
void rotateEntries(T *table, int entrySize, int start, int end, bool forward) {
	const int count = end - start;
	T keep[8];
	if (forward) {
		memcpy(keep, table + end * entrySize, entrySize * sizeof(T));
		memmove(table + (start + 1) * entrySize, table + start * entrySize, count * entrySize * sizeof(T));
		memcpy(table + start * entrySize, keep, entrySize * sizeof(T));
	} else {
		memcpy(keep, table + start * entrySize, entrySize * sizeof(T));
		memmove(table + start * entrySize, table + (start + 1) * entrySize, count * entrySize * sizeof(T));
		memcpy(table + end * entrySize, keep, entrySize * sizeof(T));
	}
}

} // End of anonymous namespace

void KlermEngine::resetPalette() {
	if (_game.features & GF_16COLOR) {
		for (uint i = 0; i < ARRAYSIZE(kEGAPalette); i++)
			setPalColor(kEGAPalette[i].index, kEGAPalette[i].r, kEGAPalette[i].g, kEGAPalette[i].b);
		return;
	}
	// The colours of a 256-colour game come from its rooms.
	markPaletteRangeDirty(0, 255);
}

void KlermEngine::markPaletteRangeDirty(int first, int last) {
	if (_paletteDirtyFirst > first)
		_paletteDirtyFirst = first;
	if (_paletteDirtyLast < last)
		_paletteDirtyLast = last;
}

void KlermEngine::setPalColor(int index, int r, int g, int b) {
	checkRange(0, index, 255, "setPalColor: index");
	_currentPalette[index * 3 + 0] = (byte)r;
	_currentPalette[index * 3 + 1] = (byte)g;
	_currentPalette[index * 3 + 2] = (byte)b;
	markPaletteRangeDirty(index, index);
}

void KlermEngine::setPaletteFromPtr(const byte *ptr, int numcolor) {
	if (numcolor < 0)
		numcolor = getResourceDataSize(ptr) / 3;
	checkRange(0, numcolor, 256, "setPaletteFromPtr: numcolor");
	for (int i = 0; i < numcolor; i++) {
		int r = *ptr++;
		int g = *ptr++;
		int b = *ptr++;
		if (keepsItsColour(this, i, r, g, b))
			continue;
		_currentPalette[i * 3 + 0] = (byte)r;
		_currentPalette[i * 3 + 1] = (byte)g;
		_currentPalette[i * 3 + 2] = (byte)b;
	}
	if (numcolor > 0)
		markPaletteRangeDirty(0, numcolor - 1);
}

const byte *KlermEngine::getRoomPalette(int, int room) {
	const byte *cptr = getResourceAddress(rtRoom, room);
	if (!cptr)
		error("Assertion failed cptr");
	if (_clutOffset)
		return cptr + _clutOffset;
	// Palette sets come with version 6.
	error("Assertion failed cptr");
}

void KlermEngine::setCurrentPalette(int index) {
	_currentPaletteIndex = index;
	setPaletteFromPtr(getRoomPalette(index, _roomResource), -1);
}

void KlermEngine::initColorCycles(const byte *ptr, const byte *end) {
	memset(_colorCycles, 0, sizeof(_colorCycles));
	memset(_colorInCycle, 0, sizeof(_colorInCycle));
	// Entries of 9 bytes up to a 0 byte: number, 2 bytes unused, the rate,
	// the flags, the first and the last entry.
	while (ptr < end && *ptr) {
		if (end - ptr < 9) {
			warning("Color cycle table cut short");
			break;
		}
		int j = *ptr - 1;
		if (j < 0 || j >= kNumColorCycles)
			error("Invalid color cycle index %d", j + 1);
		ColorCycle &cycle = _colorCycles[j];
		uint16 rate = READ_BE_UINT16(ptr + 3);
		cycle.counter = 0;
		// A rate of 0 leaves the cycle inactive.
		cycle.delay = rate ? kCycleRateDivisor / rate : 0;
		cycle.flags = READ_BE_UINT16(ptr + 5);
		cycle.start = ptr[7];
		cycle.end = ptr[8];
		for (int i = cycle.start; i <= cycle.end; ++i)
			_colorInCycle[i] = 1;
		ptr += 9;
	}
}

void KlermEngine::stopCycle(int n) {
	checkRange(0, n, kNumColorCycles, "stopCycle: cycle");
	if (n) {
		_colorCycles[n - 1].delay = 0;
		return;
	}
	for (int i = 0; i < kNumColorCycles; i++)
		_colorCycles[i].delay = 0;
}

void KlermEngine::cyclePalette() {
	int add = VAR(VAR_TIMER);
	if (VAR(VAR_TIMER_NEXT) > add)
		add = VAR(VAR_TIMER_NEXT);
	for (int i = 0; i < kNumColorCycles; i++) {
		ColorCycle &cycle = _colorCycles[i];
		if (!cycle.delay || cycle.start > cycle.end)
			continue;
		cycle.counter += add;
		if (cycle.counter < cycle.delay)
			continue;
		cycle.counter %= cycle.delay;
		markPaletteRangeDirty(cycle.start, cycle.end);
		const bool forward = !(cycle.flags & kCycleRotatesBackward);
		if (_paletteFadeSteps && _paletteFadeTarget && _paletteFadeCurrent) {
			// A fade follows its colours round the cycle.
			rotateEntries(_paletteFadeTarget, 3, cycle.start, cycle.end, forward);
			rotateEntries(_paletteFadeCurrent, 3, cycle.start, cycle.end, forward);
		}
		rotateEntries(_currentPalette, 3, cycle.start, cycle.end, forward);
		if (_shadowPalette) {
			// The shadow table maps colours: its values rotate with the
			// palette, and so do its entries.
			const int span = cycle.end - cycle.start + 1;
			const int k = forward ? 1 : span - 1;
			for (int c = 0; c < 256; c++) {
				byte &v = _shadowPalette[c];
				if (v >= cycle.start && v <= cycle.end)
					v = (byte)(cycle.start + (v - cycle.start + k) % span);
			}
			rotateEntries(_shadowPalette, 1, cycle.start, cycle.end, forward);
		}
	}
}

void KlermEngine::darkenPalette(int redScale, int greenScale, int blueScale, int startColor, int endColor) {
	const int max = (_game.version >= 5 && _game.version <= 6 && _game.heversion <= 60) ? 252 : 255;
	if (startColor > endColor)
		return;
	checkRange(0, startColor, 255, "darkenPalette: start");
	checkRange(0, endColor, 255, "darkenPalette: end");
	const byte *base = getRoomPalette(_currentPaletteIndex, _roomResource);
	const int baseColors = getResourceDataSize(base) / 3;
	const int scales[3] = {redScale, greenScale, blueScale};
	for (int j = startColor; j <= endColor && j < baseColors; j++) {
		for (int c = 0; c < 3; c++) {
			int v = base[j * 3 + c] * scales[c] / 0xFF;
			_currentPalette[j * 3 + c] = (byte)(v > max ? max : v);
		}
	}
	markPaletteRangeDirty(startColor, endColor);
}

void KlermEngine::makePaletteFadeTables() {
	if (!_paletteFadeTarget)
		_paletteFadeTarget = (byte *)calloc(768, 1);
	if (!_paletteFadeCurrent)
		_paletteFadeCurrent = (uint16 *)calloc(768, sizeof(uint16));
}

void KlermEngine::palManipulateInit(int resId, int start, int end, int time) {
	const byte *target[3];
	uint32 targetSize[3];
	for (int c = 0; c < 3; c++) {
		target[c] = getStringAddress(resId + c);
		if (!target[c])
			error("palManipulateInit(%d,%d,%d,%d): Cannot obtain string resources %d, %d and %d", resId, start, end,
			      time, resId, resId + 1, resId + 2);
		targetSize[c] = getResourceSize(rtString, resId + c);
	}
	_paletteFadeStart = (byte)start;
	_paletteFadeEnd = (byte)end;
	_paletteFadeSteps = 0;
	makePaletteFadeTables();
	bool shortString = false;
	for (int i = start; i < end && i < 256; i++) {
		for (int c = 0; c < 3; c++) {
			const byte present = _currentPalette[i * 3 + c];
			// A string too short for its entries leaves those colours as they are.
			byte want = present;
			if ((uint32)i < targetSize[c])
				want = target[c][i];
			else
				shortString = true;
			_paletteFadeTarget[i * 3 + c] = want;
			_paletteFadeCurrent[i * 3 + c] = (uint16)(present << 8);
		}
	}
	if (shortString)
		warning("palManipulateInit(%d,%d,%d,%d): a target string is shorter than its entries", resId, start, end,
		        time);
	_paletteFadeSteps = (uint16)time;
}

void KlermEngine::palManipulate() {
	if (!_paletteFadeSteps || !_paletteFadeTarget || !_paletteFadeCurrent)
		return;
	const int steps = _paletteFadeSteps;
	for (int i = _paletteFadeStart; i < _paletteFadeEnd; i++) {
		for (int c = 0; c < 3; c++) {
			const int at = i * 3 + c;
			int v = _paletteFadeCurrent[at];
			v += (_paletteFadeTarget[at] * 256 - v) / steps;
			_paletteFadeCurrent[at] = (uint16)v;
			_currentPalette[at] = (byte)(_paletteFadeCurrent[at] >> 8);
		}
	}
	markPaletteRangeDirty(_paletteFadeStart, _paletteFadeEnd);
	_paletteFadeSteps--;
}

void KlermEngine::buildShadowPalette(int redScale, int greenScale, int blueScale, int startColor, int endColor,
                                     int start, int end) {
	if (!_shadowPalette)
		return;
	const byte *base = getRoomPalette(_currentPaletteIndex, _roomResource);
	const int baseColors = getResourceDataSize(base) / 3;
	if (_game.id == GID_SAMNMAX) {
		for (int i = 0; i < 256; i++)
			_shadowPalette[i] = (byte)i;
	}
	const int scales[3] = {redScale, greenScale, blueScale};
	if (start < 0)
		start = 0;
	if (startColor < 0)
		startColor = 0;
	// Only the colours the room's palette holds take part.
	for (int i = start; i < end && i < 256 && i < baseColors; i++) {
		int want[3];
		for (int c = 0; c < 3; c++)
			want[c] = ((base[i * 3 + c] / 4) * scales[c]) >> 8;
		int bestSum = 32000;
		int best = -1;
		for (int j = startColor; j <= endColor && j < baseColors; j++) {
			int sum = 0;
			for (int c = 0; c < 3; c++) {
				const int d = base[j * 3 + c] / 4 - want[c];
				sum += d < 0 ? -d : d;
			}
			if (sum < bestSum) {
				bestSum = sum;
				best = j;
			}
		}
		if (best >= 0)
			_shadowPalette[i] = (byte)best;
	}
}

void KlermEngine::updatePalette() {
	if (_paletteDirtyLast == -1)
		return;
	const int first = _paletteDirtyFirst;
	const int num = _paletteDirtyLast - first + 1;
	byte colors[256 * 4];
	byte *out = colors;
	for (int i = first; i < first + num; i++) {
		const int source = ((_game.features & GF_SMALL_HEADER) && _game.version >= 3 && _shadowPalette) ? _shadowPalette[i] : i;
		*out++ = _currentPalette[source * 3 + 0];
		*out++ = _currentPalette[source * 3 + 1];
		*out++ = _currentPalette[source * 3 + 2];
		*out++ = 0;
	}
	_paletteDirtyFirst = 256;
	_paletteDirtyLast = -1;
	_system->setPalette(colors, first, num);
}

} // End of namespace Klerm
