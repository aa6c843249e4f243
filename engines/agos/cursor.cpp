#include "engines/agos/agos.h"

#include "common/system.h"
#include "graphics/cursorman.h"

#include <string.h>

namespace AGOS {

namespace {

// The pointer shapes the games draw: per row a mask word and a colour
// word, the top bit the leftmost pixel. Shape 0 is the arrow.
const uint16 kPointerShapes[][32] = {
	// shape 0
	{
		0xC000, 0x0000, 0xE000, 0x4000, 0xF000, 0x6000, 0xF800, 0x7000,
		0xFC00, 0x7800, 0xFE00, 0x7C00, 0xFF00, 0x7E00, 0xFF80, 0x7F00,
		0xFFC0, 0x7F80, 0xFFE0, 0x7C00, 0xFE00, 0x6C00, 0xEF00, 0x4600,
		0xCF00, 0x0600, 0x0780, 0x0300, 0x0780, 0x0300, 0x0300, 0x0000
	},
	// shape 1
	{
		0x0180, 0x0000, 0x03C0, 0x0180, 0x03C0, 0x0180, 0x03C0, 0x0180,
		0x03C0, 0x0180, 0x7FFE, 0x0180, 0xFFFF, 0x7FFE, 0xFFFF, 0x7FFE,
		0x7FFE, 0x0180, 0x03C0, 0x0180, 0x03C0, 0x0180, 0x03C0, 0x0180,
		0x03C0, 0x0180, 0x0180, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	},
	// shape 2
	{
		0x0300, 0x0000, 0x0FC0, 0x0300, 0x1FE0, 0x0B40, 0x1FF0, 0x0B40,
		0x1FF8, 0x0B50, 0x1FF8, 0x0B50, 0x7FF8, 0x0FF0, 0xFFF8, 0x6FF0,
		0xFFF8, 0x7FF0, 0x7FF8, 0x3FF0, 0x3FF8, 0x1FF0, 0x1FF0, 0x0FE0,
		0x0FF0, 0x07E0, 0x0FF0, 0x07E0, 0x07E0, 0x0000, 0x0000, 0x0000
	},
	// shape 3
	{
		0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0FF0, 0x0000,
		0x3FFC, 0x0FF0, 0x7FFE, 0x3C3C, 0xFFFF, 0x7BDE, 0xFFFF, 0x766E,
		0xFFFF, 0x766E, 0xFFFF, 0x7BDE, 0x7FFE, 0x3C3C, 0x3FFC, 0x0FF0,
		0x0FF0, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	}
};

const int kPointerSize = 16;
const byte kPointerKeyColour = 255;
const byte kElvira1PointerColour = 15;
const byte kElviraPointerColour = 65;

} // End of anonymous namespace

void AGOSEngine::mouseOff() {
	_mouseHideCount++;
}

void AGOSEngine::mouseOn() {
	_lockWord |= kLockTimers;
	if (_mouseHideCount)
		_mouseHideCount--;
	_lockWord &= ~kLockTimers;
}

void AGOSEngine::allocateMouseBuffer() {
	if (getGameType() == kGameTypeSimon2)
		return;
	if (getGameType() == kGameTypePuzzlePack) {
		_maxCursorWidth = 75;
		_maxCursorHeight = 97;
	} else if (getGameType() == kGameTypeFeeble) {
		_maxCursorWidth = _maxCursorHeight = 40;
	} else {
		_maxCursorWidth = _maxCursorHeight = kPointerSize;
	}
	delete[] _pointerBuffer;
	_pointerBuffer = new byte[_maxCursorWidth * _maxCursorHeight]();
	if (getGameType() == kGameTypeSimon1) {
		const byte colour = getPlatform() == 1 ? 0xE1 : (getFeatures() & kFeature32Colours) ? 0x11 : 0xF1;
		drawPointerShape(0, colour);
	}
}

void AGOSEngine::drawPointerShape(uint shape, byte colour) {
	memset(_pointerBuffer, kPointerKeyColour, kPointerSize * kPointerSize);
	if (shape >= ARRAYSIZE(kPointerShapes))
		shape = 0;
	const uint16 *words = kPointerShapes[shape];
	for (int row = 0; row < kPointerSize; row++) {
		const uint16 mask = words[row * 2], bits = words[row * 2 + 1];
		for (int x = 0; x < kPointerSize; x++) {
			const uint16 bit = (uint16)(0x8000 >> x);
			if (mask & bit)
				_pointerBuffer[row * kPointerSize + x] = (bits & bit) ? colour : 0;
		}
	}
}

void AGOSEngine::drawMousePointer() {
	if (!_pointerBuffer || _maxCursorWidth < kPointerSize || _maxCursorHeight < kPointerSize)
		return;
	switch (getGameType()) {
	case kGameTypeSimon1:
		CursorMan.replaceCursor(_pointerBuffer, kPointerSize, kPointerSize, 0, 0, kPointerKeyColour);
		return;
	case kGameTypeElvira1:
	case kGameTypeElvira2:
	case kGameTypeWaxworks: {
		uint shape = _pointerShape;
		if (getGameType() == kGameTypeElvira1 && shape == 2)
			shape = 3;
		drawPointerShape(shape, getGameType() == kGameTypeElvira1 ? kElvira1PointerColour : kElviraPointerColour);
		CursorMan.replaceCursor(_pointerBuffer, kPointerSize, kPointerSize, 0, 0, kPointerKeyColour);
		return;
	}
	default:
		// The later games' pointers are assembled from their images.
		return;
	}
}

} // End of namespace AGOS
