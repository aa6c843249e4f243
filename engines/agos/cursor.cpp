/*
 * Builds the mouse pointer as one byte per pixel and hands it to CursorMan, by a different path
 * for each family of games. Apart from Simon 2, which uses a static table, allocateMouseBuffer has
 * to run first: it sets the pointer size and the _pointerBuffer that the drawing methods share.
 * Simon 1, Elvira and Waxworks paint one-bit shapes into it, Feeble stacks a base and a frame
 * image from its pointer zone, and the puzzle games other than Dimp show a whole picture fetched
 * by loadMouseImage.
 */
#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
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
const uint kSimon2PointerShapes = 10;
const byte kSimon2PointerColour = 236;
// The Feeble Files' pointer images: zone 7, each placed in the 40 by 40
// pointer; the first images where they lie, then base images and frames.
const uint kPointerZone = 7;
const byte kPointerPartPlaces[][2] = { { 6, 0 }, { 15, 21 }, { 16, 21 }, { 14, 21 } };
const uint kBasePartX = 6, kBasePartY = 0, kFramePartX = 15, kFramePartY = 21;
const uint kFeebleEveryTickFlag = 99, kFeebleNoTalkPointerFlag = 72;
const uint kMouseZoneVar = 500, kMouseImageVar = 501;
const byte kPointerKeyColour = 255;
const byte kElvira1PointerColour = 15;
const byte kElviraPointerColour = 65;

} // End of anonymous namespace

void AGOSEngine::mouseOff() {
	_mouseHideCount++;
}

// Hides nest, so two mouseOff calls need two calls here. An extra call leaves the count at zero,
// and the change is made with kLockTimers set.
void AGOSEngine::mouseOn() {
	_lockWord |= kLockTimers;
	if (_mouseHideCount)
		_mouseHideCount--;
	_lockWord &= ~kLockTimers;
}

// Simon 2 leaves before any size is set, since simon2PointerShape keeps its own pixels. The
// trailing () zeroes the new buffer, and 0 is the transparent colour of Feeble and the puzzle
// games, so their pointer starts out empty.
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
	// Simon 1 paints its arrow once here, because its case in drawMousePointer only passes the
	// buffer on.
	if (getGameType() == kGameTypeSimon1) {
		// The Amiga releases keep the pointer in their own palette rows.
		byte colour = 0xE1;
		if (getPlatform() == Common::kPlatformAmiga)
			colour = (getFeatures() & kFeature32Colours) ? 0x11 : 0xF1;
		drawPointerShape(0, colour);
	}
}

// The rows are packed 16 bytes apart, so the buffer must be kPointerSize wide. A clear mask bit
// leaves the key colour 255; a set one gives the colour or 0, as the colour bit says. Row 1 of
// shape 0, mask 0xE000 and bits 0x4000, becomes 0, colour, 0 and thirteen transparent pixels. An
// unknown shape number draws the arrow.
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

// The table is filled on the first call and lasts as long as the program, so the returned pointer
// stays valid. Entry n repeats shape n % 4, so 5 and 9 both look like shape 1.
const byte *AGOSEngine::simon2PointerShape(uint shape) {
	// Simon 2's ten shapes, byte a pixel: the four one-bit shapes over and
	// over in the colours of its verb line.
	static byte shapes[kSimon2PointerShapes][kPointerSize * kPointerSize];
	static bool built = false;
	if (!built) {
		for (uint n = 0; n < kSimon2PointerShapes; n++) {
			const uint16 *words = kPointerShapes[n % ARRAYSIZE(kPointerShapes)];
			for (int row = 0; row < kPointerSize; row++) {
				for (int x = 0; x < kPointerSize; x++) {
					const uint16 bit = (uint16)(0x8000 >> x);
					byte v = kPointerKeyColour;
					if (words[row * 2] & bit)
						v = (words[row * 2 + 1] & bit) ? kSimon2PointerColour : 0;
					shapes[n][row * kPointerSize + x] = v;
				}
			}
		}
		built = true;
	}
	return shapes[shape < kSimon2PointerShapes ? shape : 0];
}

void AGOSEngine::drawMousePointer() {
	if (getGameType() == kGameTypeSimon2) {
		CursorMan.replaceCursor(simon2PointerShape(_pointerShape), kPointerSize, kPointerSize, 7, 7, kPointerKeyColour);
		return;
	}
	if (!_pointerBuffer || _maxCursorWidth < kPointerSize || _maxCursorHeight < kPointerSize)
		return;
	switch (getGameType()) {
	case kGameTypeSimon1:
		CursorMan.replaceCursor(_pointerBuffer, kPointerSize, kPointerSize, 0, 0, kPointerKeyColour);
		return;
	case kGameTypeElvira1:
	case kGameTypeElvira2:
	case kGameTypeWaxworks: {
		// A drag overrides the chosen shape. Elvira 1 swaps shape 2 for 3, so its drag pointer is
		// shape 3 while Elvira 2 and Waxworks show shape 2.
		uint shape = _dragActive ? 2 : _pointerShape;
		if (getGameType() == kGameTypeElvira1 && shape == 2)
			shape = 3;
		drawPointerShape(shape, getGameType() == kGameTypeElvira1 ? kElvira1PointerColour : kElviraPointerColour);
		CursorMan.replaceCursor(_pointerBuffer, kPointerSize, kPointerSize, 0, 0, kPointerKeyColour);
		return;
	}
	// Dimp's override ends up here too, so it sets no cursor through this method.
	default:
		return;
	}
}

void AGOSEngine_Feeble::drawMousePointer() {
	if (!_pointerBuffer)
		return;
	const bool wide = testBitFlag(kFeebleEveryTickFlag);
	// Frames wrap to 1 and not to 0, because frame 0 would name the base image again: with a count
	// of 4 they go 1, 2, 3, 1. While flag 99 is set, the tick counter lets only every second call
	// advance.
	if (_pointerAnimate && (!wide || (_pointerTick++ & 1))) {
		if (++_pointerFrame >= _pointerFrameCount)
			_pointerFrame = 1;
	}
	uint shape = _pointerShape, frame = _pointerFrame;
	if (wide) {
		shape = 6;
		if (!_pointerAnimate)
			frame = 1;
	} else if (shape != 5 && testBitFlag(kFeebleNoTalkPointerFlag)) {
		shape += 7;
	}
	// The test comes after the flag adjustments, so a flag that changes the shape also forces a
	// redraw.
	if (shape == _bufferedPointerShape && frame == _bufferedPointerFrame)
		return;
	_bufferedPointerShape = (byte)shape;
	_bufferedPointerFrame = (byte)frame;
	memset(_pointerBuffer, 0, (uint)_maxCursorWidth * _maxCursorHeight);
	// Each shape owns 16 consecutive images: shape 2 with frame 3 draws image 33 and then image
	// 36. The base goes first because the frame is laid over it.
	drawMousePart(shape * 16 + 1);
	drawMousePart(shape * 16 + 1 + frame);
	int hotX = 19, hotY = 19;
	if (shape == 14) {
		hotX = 23;
		hotY = 13;
	} else if (shape == 15) {
		hotY = 37;
	}
	CursorMan.replaceCursor(_pointerBuffer, _maxCursorWidth, _maxCursorHeight, hotX, hotY, 0);
}

void AGOSEngine::drawMousePart(uint image) {
	const VgaZone &zone = _vgaBufferPointers[kPointerZone];
	// A zone with no data gets size 0, so the check below turns down every image. The 64-bit sum
	// keeps a large image number from wrapping past it.
	const uint32 size = zone.vgaFile2 ? (uint32)(zone.vgaFile2End - zone.vgaFile2) : 0;
	if ((uint64)image * 8 + 8 > size)
		return;
	const byte *entry = zone.vgaFile2 + image * 8;
	const uint32 offset = READ_LE_UINT32(entry);
	const uint height = READ_LE_UINT16(entry + 4), width = READ_LE_UINT16(entry + 6);
	// Where the image lies in the pointer: the base image and the frames.
	uint x = kFramePartX, y = kFramePartY;
	if (image < ARRAYSIZE(kPointerPartPlaces)) {
		x = kPointerPartPlaces[image][0];
		y = kPointerPartPlaces[image][1];
	} else if (image % 16 == 1) {
		x = kBasePartX;
		y = kBasePartY;
	}
	// A part that does not fit the pointer is left out, not fatal. The height
	// is held to the width limit, as the condition reads; the pointer's own
	// height still bounds the copy.
	if (width + x > _maxCursorWidth) {
		warning("Assertion failed %s (%s, %d)", "width + x <= _maxCursorWidth", __FILE__, __LINE__);
		return;
	}
	if (height + y > _maxCursorWidth || height + y > _maxCursorHeight) {
		warning("Assertion failed %s (%s, %d)", "height + y <= _maxCursorWidth", __FILE__, __LINE__);
		return;
	}
	if (offset > size || (uint64)width * height > size - offset) {
		warning("drawMousePart: pointer image %d lies outside zone %d", image, kPointerZone);
		return;
	}
	const byte *src = zone.vgaFile2 + offset;
	for (uint r = 0; r < height; r++) {
		for (uint c = 0; c < width; c++) {
			// Zero bytes are skipped, so the base image shows through the holes of the frame.
			if (src[r * width + c])
				_pointerBuffer[(y + r) * _maxCursorWidth + x + c] = src[r * width + c];
		}
	}
}

void AGOSEngine_PuzzlePack::drawMousePointer() {
	if (getGameId() == kGameIdDimp) {
		AGOSEngine::drawMousePointer();
		return;
	}
	if (_pointerBuffer)
		CursorMan.replaceCursor(_pointerBuffer, _maxCursorWidth, _maxCursorHeight, 37, 48, 0);
}

// The picture must have the full pointer size, 75 * 97 = 7275 bytes, as the size stored in its
// entry is not read. When a check fails, the buffer keeps the previous pointer.
void AGOSEngine_PuzzlePack::loadMouseImage() {
	const uint zoneNum = readVariable(kMouseZoneVar);
	loadZone(zoneNum);
	const VgaZone &zone = _vgaBufferPointers[zoneNum < kZoneCount ? zoneNum : 0];
	const uint image = readVariable(kMouseImageVar);
	const uint32 size = zone.vgaFile2 ? (uint32)(zone.vgaFile2End - zone.vgaFile2) : 0;
	const uint32 bytes = (uint32)_maxCursorWidth * _maxCursorHeight;
	if ((uint64)image * 8 + 8 > size || !_pointerBuffer) {
		warning("loadMouseImage: zone %d holds no image %d", zoneNum, image);
		return;
	}
	const uint32 offset = READ_LE_UINT32(zone.vgaFile2 + image * 8);
	if (offset > size || bytes > size - offset) {
		warning("loadMouseImage: image %d of zone %d is not a whole pointer", image, zoneNum);
		return;
	}
	memcpy(_pointerBuffer, zone.vgaFile2 + offset, bytes);
}

} // End of namespace AGOS
