// Classic costumes: up to 16 limbs, each stepping through its animation
// commands, each command showing a run-length cel.

#include "engines/klerm/costume.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// A pixel row or column is kept while the entry at its index is below the
// scale; entries 128 to 255 are the bit-reversed values of 0 to 127.
const byte kScaleTable[256] = {
	0xFF, 0xFD, 0x7D, 0xBD, 0x3D, 0xDD, 0x5D, 0x9D, 0x1D, 0xED, 0x6D, 0xAD, 0x2D, 0xCD, 0x4D, 0x8D,
	0x0D, 0xF5, 0x75, 0xB5, 0x35, 0xD5, 0x55, 0x95, 0x15, 0xE5, 0x65, 0xA5, 0x25, 0xC5, 0x45, 0x85,
	0x05, 0xF9, 0x79, 0xB9, 0x39, 0xD9, 0x59, 0x99, 0x19, 0xE9, 0x69, 0xA9, 0x29, 0xC9, 0x49, 0x89,
	0x09, 0xF1, 0x71, 0xB1, 0x31, 0xD1, 0x51, 0x91, 0x11, 0xE1, 0x61, 0xA1, 0x21, 0xC1, 0x41, 0x81,
	0x01, 0xFB, 0x7B, 0xBB, 0x3B, 0xDB, 0x5B, 0x9B, 0x1B, 0xEB, 0x6B, 0xAB, 0x2B, 0xCB, 0x4B, 0x8B,
	0x0B, 0xF3, 0x73, 0xB3, 0x33, 0xD3, 0x53, 0x93, 0x13, 0xE3, 0x63, 0xA3, 0x23, 0xC3, 0x43, 0x83,
	0x03, 0xF7, 0x77, 0xB7, 0x37, 0xD7, 0x57, 0x97, 0x17, 0xE7, 0x67, 0xA7, 0x27, 0xC7, 0x47, 0x87,
	0x07, 0xEF, 0x6F, 0xAF, 0x2F, 0xCF, 0x4F, 0x8F, 0x0F, 0xDF, 0x5F, 0x9F, 0x1F, 0xBF, 0x3F, 0x7F,
	0x00, 0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x10, 0x90, 0x50, 0xD0, 0x30, 0xB0, 0x70, 0xF0,
	0x08, 0x88, 0x48, 0xC8, 0x28, 0xA8, 0x68, 0xE8, 0x18, 0x98, 0x58, 0xD8, 0x38, 0xB8, 0x78, 0xF8,
	0x04, 0x84, 0x44, 0xC4, 0x24, 0xA4, 0x64, 0xE4, 0x14, 0x94, 0x54, 0xD4, 0x34, 0xB4, 0x74, 0xF4,
	0x0C, 0x8C, 0x4C, 0xCC, 0x2C, 0xAC, 0x6C, 0xEC, 0x1C, 0x9C, 0x5C, 0xDC, 0x3C, 0xBC, 0x7C, 0xFC,
	0x02, 0x82, 0x42, 0xC2, 0x22, 0xA2, 0x62, 0xE2, 0x12, 0x92, 0x52, 0xD2, 0x32, 0xB2, 0x72, 0xF2,
	0x0A, 0x8A, 0x4A, 0xCA, 0x2A, 0xAA, 0x6A, 0xEA, 0x1A, 0x9A, 0x5A, 0xDA, 0x3A, 0xBA, 0x7A, 0xFA,
	0x06, 0x86, 0x46, 0xC6, 0x26, 0xA6, 0x66, 0xE6, 0x16, 0x96, 0x56, 0xD6, 0x36, 0xB6, 0x76, 0xF6,
	0x0E, 0x8E, 0x4E, 0xCE, 0x2E, 0xAE, 0x6E, 0xEE, 0x1E, 0x9E, 0x5E, 0xDE, 0x3E, 0xBE, 0x7E, 0xFE
};

// Special step codes of the animation command table.
enum {
	kStepNothing = 0x7B,
	kStepMarker = 0x7C,
	kStepStopLimb = 0x79,
	kStepStartLimb = 0x7A,
	kStepSound = 0x78
};

// The actor's colours are on while the lights have this bit.
const int kActorColorsLight = 0x08;
// The colour every pixel gets with the actor's colours off, and the one
// that stays black.
const byte kUnlitColor = 8;
const int kUnlitBlackEntry = 12;
// A limb colour that takes the shadow of the pixel underneath.
const byte kShadowColor = 13;
const int kClassicScaleBase = 128;


const int kCelHeaderSize = 12;
const int kTwoBitCelHeaderSize = 6;
// What the palettes of two-bit costumes and of the old bundles hold.
const int kTwoBitPaletteEntries = 13, kOldPaletteEntries = 16;
// Where the old bundles of version 2 start their limbs.
const int kOldBundleLimbOffsetX = -72, kOldBundleLimbOffsetY = -100;
const int kNumAnimDirections = 4;

} // End of anonymous namespace

ClassicCostumeLoader::ClassicCostumeLoader(KlermEngine *vm)
	: BaseCostumeLoader(vm), _costumeId(-1), _base(0), _size(0), _stepTable(0), _animOffsets(0), _limbTableOffsets(0),
	  _costumeColors(0), _colorCount(0), _animCount(0), _formatByte(0), _hasLeftFrames(false) {
}

uint16 ClassicCostumeLoader::word(uint32 offset) const {
	return inCostume(offset, 2) ? READ_LE_UINT16(_base + offset) : 0;
}

byte ClassicCostumeLoader::byteAt(uint32 offset) const {
	return inCostume(offset, 1) ? _base[offset] : 0;
}

bool ClassicCostumeLoader::inCostume(uint32 offset, uint32 length) const {
	return _base && offset <= _size && length <= _size - offset;
}

namespace {

// Where a costume's fields start (C) from the resource's address, by the
// resource's header.
int costumeFieldsOffset(const GameSettings &game) {
	if (game.version >= 6)
		return 8;
	if (game.features & GF_OLD_BUNDLE)
		return -2;
	if (game.features & GF_SMALL_HEADER)
		return 0;
	return 2;
}

// The sound step codes from version 6: the actor's sound entries 0 to 7.
const byte kStepFirstSound = 0x71, kStepLastSound = 0x78;
// Up to version 3 a step byte with this bit asks for the actor's sound.
const byte kStepSoundBit = 0x80;
// The one-byte command index of versions up to 3 that stands for no step.
const byte kOldNoStep = 0xFF;

} // End of anonymous namespace

void ClassicCostumeLoader::loadCostume(int id) {
	_costumeId = id;
	const byte *res = _vm->getResourceAddress(rtCostume, id);
	if (!res)
		error("Costume %d is missing", id);
	// loom's PC-Engine costumes are not decoded: the last costume stays.
	if (_vm->_game.id == GID_LOOM && _vm->_game.platform == Common::kPlatformPCEngine)
		return;
	const uint32 resSize = _vm->getResourceSize(rtCostume, id);
	const bool oldBundle = (_vm->_game.features & GF_OLD_BUNDLE) != 0;
	const int fields = costumeFieldsOffset(_vm->_game);
	if (fields + 8 < 0 || resSize < (uint32)(fields + 8))
		error("Costume %d of %u bytes is too short", id, resSize);
	const byte format = res[fields + 7];
	_formatByte = format & 0x7F;
	_hasLeftFrames = (format & 0x80) != 0;
	switch (_formatByte) {
	case kCostumeFormatTwoBit:
		_colorCount = 0;
		break;
	case kCostumeFormat16:
	case kCostumeFormat16Shared:
		_colorCount = 16;
		break;
	case kCostumeFormat32:
	case kCostumeFormat32Shared:
		_colorCount = 32;
		break;
	default:
		error("Costume %d with format 0x%X is invalid", id, _formatByte);
	}
	// The offsets count from the base, which lies past the fields' start
	// in the oldest costumes.
	const int base = fields + (oldBundle ? 2 : 0) + (_formatByte == kCostumeFormatTwoBit ? 4 : 0);
	if ((uint32)base > resSize)
		error("Costume %d of %u bytes is too short", id, resSize);
	_base = res + base;
	_size = resSize - base;
	const int fromBase = fields - base;
	_animCount = byteAt(fromBase + 6);
	_costumeColors = fromBase + 8;
	// The oldest games keep one palette byte, none for two-bit cels.
	int paletteBytes = _colorCount;
	if (oldBundle)
		paletteBytes = _formatByte == kCostumeFormatTwoBit ? 0 : 1;
	const uint32 p = fromBase + 8 + paletteBytes;
	_stepTable = word(p);
	_limbTableOffsets = p + 2;
	const uint32 limbs = _formatByte == kCostumeFormatTwoBit ? (uint32)kTwoBitLimbs : (uint32)kNumLimbs;
	_animOffsets = p + 2 + 2 * limbs;
}

void ClassicCostumeLoader::decodeAnimation(Actor *a, int frame, uint16 usemask) {
	loadCostume(a->_costumeNum);
	const int anim = angleToSimpleDirection(a->_direction) + frame * kNumAnimDirections;
	if (anim > _animCount)
		return;
	uint32 r = word(_animOffsets + 2 * anim);
	if (r == 0)
		return;
	// Version 1 keeps the mask's high byte only; up to version 3 the
	// command indexes are bytes.
	uint16 mask;
	if (_vm->_game.version == 1) {
		mask = byteAt(r) << 8;
		r += 1;
	} else {
		mask = word(r);
		r += 2;
	}
	const bool byteIndexes = _vm->_game.version <= 3;
	for (int i = 0; i < kNumLimbs && mask; i++, mask <<= 1, usemask <<= 1) {
		if (!(mask & 0x8000))
			continue;
		uint16 j;
		if (byteIndexes) {
			const byte b = byteAt(r++);
			j = b == kOldNoStep ? (uint16)kNoStep : (uint16)b;
		} else {
			j = word(r);
			r += 2;
		}
		byte extra = 0;
		if (j != kNoStep)
			extra = byteAt(r++);
		if (!(usemask & 0x8000))
			continue;
		LimbAnimState &ls = a->_limbState;
		if (j == kNoStep) {
			ls.stepPos[i] = kNoStep;
			ls.loopStart[i] = 0;
			ls.animNum[i] = frame;
			continue;
		}
		const byte cmd = byteAt(_stepTable + j);
		if (cmd == kStepStartLimb) {
			ls.stoppedLimbs &= ~(1 << i);
		} else if (cmd == kStepStopLimb) {
			ls.stoppedLimbs |= (1 << i);
		} else {
			ls.stepPos[i] = ls.loopStart[i] = j;
			ls.loopEnd[i] = j + (extra & 0x7F);
			if (extra & 0x80)
				ls.stepPos[i] |= 0x8000;
			ls.animNum[i] = frame;
		}
	}
}

bool ClassicCostumeLoader::performStepCommand(Actor *a, byte code) {
	LimbAnimState &ls = a->_limbState;
	if (code == kStepMarker) {
		ls.markerCount++;
		return true;
	}
	if (_vm->_game.version >= 6) {
		if (code < kStepFirstSound || code > kStepLastSound)
			return false;
		// HE 60 counts its sound entries from the other end.
		const int entry = _vm->_game.heversion == 60 ? kStepLastSound - code : code - kStepFirstSound;
		_vm->_sound->addSoundToQueue2(a->_soundList[entry]);
		return true;
	}
	if (code == kStepSound) {
		ls.soundRequest++;
		return true;
	}
	return false;
}

byte ClassicCostumeLoader::stepLimb(Actor *a, int limb) {
	LimbAnimState &ls = a->_limbState;
	if (ls.stepPos[limb] == kNoStep)
		return 0;
	const uint16 once = ls.stepPos[limb] & 0x8000;
	uint32 i = ls.stepPos[limb] & 0x7FFF;
	const byte step = byteAt(_stepTable + i);
	const byte code = step & 0x7F;
	if (_vm->_game.version <= 3 && (step & kStepSoundBit))
		ls.soundRequest++;
	// A limb whose commands are all markers or sounds still ends its turn.
	for (int guard = 0; guard <= 0x7FFF; guard++) {
		if (!once)
			i = i >= ls.loopEnd[limb] ? ls.loopStart[limb] : i + 1;
		else if (i != ls.loopEnd[limb])
			i++;
		if (!performStepCommand(a, byteAt(_stepTable + i) & 0x7F))
			break;
		if (ls.loopStart[limb] == ls.loopEnd[limb])
			break;
	}
	ls.stepPos[limb] = (uint16)(i | once);
	return code != (byteAt(_stepTable + i) & 0x7F);
}

byte ClassicCostumeLoader::increaseAnims(Actor *a) {
	byte r = 0;
	for (int i = 0; i < kNumLimbs; i++) {
		if (a->_limbState.stepPos[i] != kNoStep)
			r += stepLimb(a, i);
	}
	return r;
}

const ScaleRamp &classicScaleRamp() {
	static const ScaleRamp ramp = {kScaleTable, (int)sizeof(kScaleTable), kClassicScaleBase};
	return ramp;
}

ScaledCel scaleCel(int x, int y, int xo, int yo, int width, int height, byte scaleX, byte scaleY, bool leftToRight,
                   int screenWidth, const ScaleRamp &ramp) {
	const int base = ramp.base;
	auto keeps = [&ramp](int index, byte scale) { return ramp.keeps(index, scale); };
	ScaledCel c;
	c.skipCount = 0;
	int step = -1;
	if (xo < 0) {
		xo = -xo;
		step = 1;
	}
	if (leftToRight) {
		int index = base - xo;
		for (int i = 0; i < xo; i++, index++)
			if (keeps(index, scaleX))
				x -= step;
		c.left = c.right = x;
		index = base - xo;
		c.rampX = index;
		for (int i = 0; i < width; i++, index++) {
			if (c.right < 0) {
				c.skipCount++;
				c.rampX = index;
			}
			if (keeps(index, scaleX))
				c.right++;
		}
	} else {
		int index = base + xo;
		for (int i = 0; i < xo; i++, index--)
			if (keeps(index, scaleX))
				x += step;
		c.left = c.right = x;
		index = base + xo;
		c.rampX = index;
		for (int i = 0; i < width; i++, index--) {
			if (c.left >= screenWidth) {
				c.skipCount++;
				c.rampX = index;
			}
			if (keeps(index, scaleX))
				c.left--;
		}
	}
	if (c.skipCount)
		c.skipCount--;
	int ystep = -1;
	if (yo < 0) {
		yo = -yo;
		ystep = 1;
	}
	int index = base - yo;
	for (int i = 0; i < yo; i++, index++)
		if (keeps(index, scaleY))
			y -= ystep;
	c.top = c.bottom = y;
	index = base - yo;
	for (int i = 0; i < height; i++, index++)
		if (keeps(index, scaleY))
			c.bottom++;
	c.rampY = base - yo;
	c.x = x;
	c.y = y;
	return c;
}

BaseCostumeRenderer::BaseCostumeRenderer(KlermEngine *vm)
	: _vm(vm), _drawActorNum(0), _shadowKind(0), _shadowMap(0), _drawX(0), _drawY(0), _zPlane(0), _drawScaleX(255),
	  _drawScaleY(255), _extentTop(0), _extentBottom(0), _hePaletteSel(0), _hideAllLimbs(false), _pixels(0), _pitch(0), _width(0), _height(0), _numStrips(0),
	  _limbOffsetX(0), _limbOffsetY(0), _leftToRight(true), _celWidth(0), _celHeight(0) {
}

ClassicCostumeRenderer::ClassicCostumeRenderer(KlermEngine *vm)
	: BaseCostumeRenderer(vm), _loader(vm), _celData(0), _rampIndexX(0), _rampIndexY(0) {
	memset(_limbColors, 0, sizeof(_limbColors));
}

void ClassicCostumeRenderer::setCostume(int costume, int) {
	_loader.loadCostume(costume);
}

void ClassicCostumeRenderer::setFacing(const Actor *a) {
	_leftToRight = angleToSimpleDirection(a->_direction) != 0 || _loader._hasLeftFrames;
}

void ClassicCostumeRenderer::setPalette(const byte *palette) {
	const bool lit = (_vm->getCurrentLights() & kActorColorsLight) != 0;
	if (_loader._formatByte == kCostumeFormatTwoBit) {
		memcpy(_limbColors, palette, kTwoBitPaletteEntries);
		return;
	}
	if (_vm->_game.features & GF_OLD_BUNDLE) {
		for (int i = 0; i < kOldPaletteEntries; i++)
			_limbColors[i] = lit ? palette[i] : kUnlitColor;
		if (!lit)
			_limbColors[kUnlitBlackEntry] = 0;
		// The costume names the one colour that shows as colour 0.
		_limbColors[_loader.byteAt(_loader._costumeColors) & 31] = _limbColors[0];
		return;
	}
	for (int i = 0; i < _loader._colorCount; i++) {
		if (!lit)
			_limbColors[i] = kUnlitColor;
		else
			_limbColors[i] = palette[i] == 0xFF ? _loader.byteAt(_loader._costumeColors + i) : palette[i];
	}
	if (!lit)
		_limbColors[kUnlitBlackEntry] = 0;
}

byte BaseCostumeRenderer::drawCostume(const VirtScreen &vs, int numStrips, Actor *a, bool toBackground) {
	byte *buffer = toBackground ? vs.backBuf : vs.pixels;
	_pixels = buffer + vs.xstart - (vs.xstart & 7);
	_drawX += vs.xstart & 7;
	_pitch = vs.pitch;
	_width = vs.pitch;
	_height = vs.h;
	_numStrips = numStrips;
	_limbOffsetX = _limbOffsetY = 0;
	// The old bundles of version 2 place their limbs from the cel's corner.
	if ((_vm->_game.features & GF_OLD_BUNDLE) && _vm->_game.version >= 2) {
		_limbOffsetX = kOldBundleLimbOffsetX;
		_limbOffsetY = kOldBundleLimbOffsetY;
	}
	byte result = 0;
	for (int limb = 0; limb < kNumLimbs; limb++)
		result |= drawLimb(a, limb);
	return result;
}

byte ClassicCostumeRenderer::drawLimb(Actor *a, int limb) {
	const LimbAnimState &ls = a->_limbState;
	if (ls.stepPos[limb] == kNoStep || (ls.stoppedLimbs & (1 << limb)))
		return 0;
	const byte code = _loader.byteAt(_loader._stepTable + (ls.stepPos[limb] & 0x7FFF)) & 0x7F;
	if (code == kStepNothing)
		return 0;
	// The 256-colour games of version 3 have no cels for the command codes.
	if ((_vm->_game.features & GF_OLD256) && code >= kStepStopLimb)
		return 0;
	const uint32 frames = _loader.word(_loader._limbTableOffsets + 2 * limb);
	_celData = _loader.word(frames + 2 * code);
	if (_loader._formatByte == kCostumeFormatTwoBit) {
		// Widths and x offsets in 8-pixel columns; the cel hangs above its row.
		if (!_celData || !_loader.inCostume(_celData, kTwoBitCelHeaderSize))
			return 0;
		_celWidth = _loader.byteAt(_celData) * 8;
		_celHeight = _loader.byteAt(_celData + 1);
		const int xo = _limbOffsetX + 8 * (int8)_loader.byteAt(_celData + 2);
		const int yo = _limbOffsetY - (int8)_loader.byteAt(_celData + 3);
		_limbOffsetX += 8 * (int8)_loader.byteAt(_celData + 4);
		_limbOffsetY -= (int8)_loader.byteAt(_celData + 5);
		_celData += kTwoBitCelHeaderSize;
		return drawCel(xo, yo);
	}
	if (!_celData || !_loader.inCostume(_celData, kCelHeaderSize))
		return 0;
	_celWidth = _loader.word(_celData);
	_celHeight = _loader.word(_celData + 2);
	const int xo = _limbOffsetX + (int16)_loader.word(_celData + 4);
	const int yo = _limbOffsetY + (int16)_loader.word(_celData + 6);
	_limbOffsetX += (int16)_loader.word(_celData + 8);
	_limbOffsetY -= (int16)_loader.word(_celData + 10);
	_celData += kCelHeaderSize;
	if (_loader._formatByte == kCostumeFormat16Shared || _loader._formatByte == kCostumeFormat32Shared) {
		const byte sharedLimb = _loader.byteAt(_celData), sharedCode = _loader.byteAt(_celData + 1);
		if (!(sharedLimb == 0xFF && sharedCode == 0xFF) && sharedLimb < kNumLimbs) {
			const uint32 table = _loader.word(_loader._limbTableOffsets + 2 * sharedLimb);
			_celData = _loader.word(table + 2 * sharedCode) + 14;
		} else {
			_celData += 2;
		}
	}
	return drawCel(xo, yo);
}

byte ClassicCostumeRenderer::nextRun(Runs &r) {
	byte b = _loader.byteAt(r.src++);
	r.repColor = b >> r.shift;
	r.repLen = b & r.mask;
	if (!r.repLen)
		r.repLen = _loader.byteAt(r.src++);
	return r.repColor;
}

inline bool ClassicCostumeRenderer::nextPixel(Runs &r, uint32 &read, uint32 budget) {
	while (r.repLen == 0) {
		nextRun(r);
		if (r.repLen == 0 && !_loader.inCostume(r.src, 1))
			return false;
	}
	r.repLen--;
	return ++read <= budget;
}

void ClassicCostumeRenderer::skipColumns(Runs &r, int columns) {
	// Both come from the cel's header words: their product may pass the
	// range of an int.
	int64 count = (int64)columns * _celHeight;
	while (count > 0) {
		if (r.repLen == 0)
			nextRun(r);
		// A run of length 0 (a 0 length byte) still takes its pixels: none.
		if (r.repLen == 0) {
			if (!_loader.inCostume(r.src, 1))
				return;
			continue;
		}
		const int take = (int)MIN<int64>(r.repLen, count);
		r.repLen -= take;
		count -= take;
	}
}

byte ClassicCostumeRenderer::drawCel(int xo, int yo) {
	if (_vm->_game.id == GID_LOOM && _vm->_game.platform == Common::kPlatformPCEngine)
		return 0;
	const bool twoBit = _loader._formatByte == kCostumeFormatTwoBit;
	// Version 5 on the Amiga keeps its cels row by row.
	const bool rows = _vm->_game.version == 5 && _vm->_game.platform == Common::kPlatformAmiga;
	Runs runs;
	runs.src = _celData;
	runs.repLen = 0;
	runs.repColor = 0;
	if (_loader._colorCount == 32) {
		runs.mask = 7;
		runs.shift = 3;
	} else {
		runs.mask = 15;
		runs.shift = 4;
	}
	const bool scaled = _drawScaleX != 255 || _drawScaleY != 255;
	int x = _drawX, y = _drawY;
	int left, right, top, bottom;
	int skipCount = 0;

	if (scaled) {
		const ScaledCel cel = scaleCel(x, y, xo, yo, _celWidth, _celHeight, _drawScaleX, _drawScaleY, _leftToRight, _width,
		                               classicScaleRamp());
		x = cel.x;
		y = cel.y;
		left = cel.left;
		right = cel.right;
		top = cel.top;
		bottom = cel.bottom;
		skipCount = cel.skipCount;
		_rampIndexX = (byte)cel.rampX;
		_rampIndexY = (byte)cel.rampY;
	} else {
		x = _leftToRight ? x + xo : x - xo;
		y += yo;
		if (_leftToRight) {
			left = x;
			right = x + _celWidth;
		} else {
			left = x - _celWidth;
			right = x;
		}
		top = y;
		bottom = y + _celHeight;
		_rampIndexX = _rampIndexY = 0;
	}

	int skipWidth = _celWidth;
	const int xStep = _leftToRight ? 1 : -1;
	_vm->markRectAsDirty(kMainVirtScreen, left, right + (_vm->_game.version == 1 ? 8 : 1), top, bottom, _drawActorNum);
	if (top >= _height || bottom <= 0 || left >= _width || right <= 0)
		return 0;

	// These decode every column: the hidden ones are drawn out of sight.
	const bool decodesAll = twoBit || rows;
	byte result = 1;
	if (_leftToRight) {
		int skip = scaled ? skipCount : -x;
		if (skip > 0) {
			if (!decodesAll) {
				skipWidth -= skip;
				skipColumns(runs, skip);
				x = 0;
			}
		} else {
			skip = right - _width;
			if (skip <= 0)
				result = 2;
			else
				skipWidth -= skip;
		}
	} else {
		int skip = scaled ? skipCount : right - _width;
		if (skip > 0) {
			if (!decodesAll) {
				skipWidth -= skip;
				skipColumns(runs, skip);
				x = _width - 1;
			}
		} else {
			skip = (twoBit ? -8 : -1) - left;
			if (skip <= 0)
				result = 2;
			else
				skipWidth -= skip;
		}
	}
	if (skipWidth <= 0)
		return 0;

	const int clippedTop = CLIP(top, 0, _height);
	const int clippedBottom = MIN(bottom, _height);
	if (clippedTop < _extentTop)
		_extentTop = clippedTop;
	if (clippedBottom > _extentBottom)
		_extentBottom = clippedBottom;
	if (clippedTop + _celHeight >= 256)
		return 2;

	const byte *mask = _zPlane ? roomMask(_zPlane) : 0;
	if (twoBit)
		drawTwoBitCel(x, y, skipWidth, xStep, mask);
	else if (rows)
		drawRowsRle(runs, x, y, xStep, mask);
	else
		drawColumnsRle(runs, x, y, skipWidth, xStep, mask);
	return result;
}

bool BaseCostumeRenderer::maskedAt(const byte *mask, const byte *maskEnd, int x, int y) const {
	if (!mask)
		return false;
	const byte *m = mask + y * _numStrips + x / 8;
	return m < maskEnd && (*m & (0x80 >> (x & 7)));
}

const byte *BaseCostumeRenderer::roomMask(int plane) const {
	return _vm->getMaskBuffer(0, 0, plane);
}

const byte *BaseCostumeRenderer::maskEnd(const byte *mask) const {
	return mask ? _vm->getResourceAddress(rtBuffer, kZBufferIndex) + _vm->getResourceSize(rtBuffer, kZBufferIndex) : 0;
}

namespace {

// maniac's two-bit actors: the second and third colours by actor number.
const byte kManiacTwoBitColor1[25] = {8, 8, 8, 8, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
const byte kManiacTwoBitColor2[25] = {0, 7, 2, 6, 9, 1, 3, 7, 7, 1, 1, 9, 1, 4, 5, 5, 4, 1, 0, 5, 4, 2, 2, 7, 7};
// The second colour of the other games' two-bit actors, and the one of
// every actor with the actors' colours off.
const byte kTwoBitColor1 = 8, kTwoBitColor1C64 = 10, kTwoBitUnlitColor = 11;

} // End of anonymous namespace

void ClassicCostumeRenderer::drawTwoBitCel(int x, int y, int skipWidth, int xStep, const byte *mask) {
	byte palette[4] = {0, 0, 0, 0};
	if (_vm->getCurrentLights() & kActorColorsLight) {
		if (_vm->_game.id == GID_MANIAC) {
			const int actor = MIN<int>(_drawActorNum, ARRAYSIZE(kManiacTwoBitColor1) - 1);
			palette[1] = kManiacTwoBitColor1[actor];
			palette[2] = kManiacTwoBitColor2[actor];
		} else {
			palette[1] = _vm->_game.platform == Common::kPlatformC64 ? kTwoBitColor1C64 : kTwoBitColor1;
			palette[2] = _limbColors[_drawActorNum & 31];
		}
	} else {
		palette[2] = palette[3] = kTwoBitUnlitColor;
	}
	const byte *end = maskEnd(mask);
	int columns = skipWidth / 8;
	if (columns <= 0)
		return;
	const int startY = y;
	int row = 0;
	uint32 src = _celData;
	// Every byte a row of a column: its four pairs of two-bit pixels.
	const uint32 budget = (uint32)columns * (uint32)MAX<int32>(_celHeight, 1);
	uint32 done = 0;
	while (done < budget && _loader.inCostume(src, 1)) {
		const byte run = _loader.byteAt(src++);
		const bool repeat = (run & 0x80) != 0;
		const int count = run & 0x7F;
		byte d = repeat ? _loader.byteAt(src++) : 0;
		for (int k = 0; k < count && done < budget; k++, done++) {
			if (!repeat)
				d = _loader.byteAt(src++);
			if (y >= 0 && y < _height && x >= 0 && x < _width) {
				byte *dst = _pixels + y * _pitch + x;
				for (int pair = 0; pair < 4; pair++) {
					const int shift = _leftToRight ? 6 - 2 * pair : 2 * pair;
					const int value = (d >> shift) & 3;
					if (!value)
						continue;
					for (int p = 2 * pair; p < 2 * pair + 2; p++) {
						if (x + p < _width && !maskedAt(mask, end, x + p, y))
							dst[p] = palette[value];
					}
				}
			}
			y++;
			if (++row == _celHeight) {
				if (--columns == 0)
					return;
				row = 0;
				y = startY;
				// A column left of the output may lead into it; one past
				// the far side ends the cel.
				x += 8 * xStep;
				if ((xStep > 0 && x >= _width) || (xStep < 0 && x < 0))
					return;
			}
		}
	}
}

void ClassicCostumeRenderer::drawRowsRle(Runs &r, int x, int y, int xStep, const byte *mask) {
	const byte *end = maskEnd(mask);
	const int startX = x;
	const byte startRampX = _rampIndexX;
	int pixelsLeft = _celWidth, rowsDone = 0;
	bool rowKept = _drawScaleY == 255 || kScaleTable[_rampIndexY] < _drawScaleY;
	const uint32 budget = (uint32)_celWidth * (uint32)_celHeight;
	uint32 read = 0;
	if (!budget)
		return;
	while (nextPixel(r, read, budget)) {
		if (rowKept) {
			const bool masked = y < 0 || y >= _height || x < 0 || x >= _width || maskedAt(mask, end, x, y);
			if (r.repColor && !masked)
				_pixels[y * _pitch + x] = _limbColors[r.repColor & 31];
			if (_drawScaleX == 255 || kScaleTable[_rampIndexX] < _drawScaleX)
				x += xStep;
		}
		_rampIndexX += xStep;
		if (--pixelsLeft == 0) {
			if (++rowsDone == _celHeight || y >= _height)
				return;
			// Down a line only when the row drew a column.
			if (x != startX)
				y++;
			x = startX;
			_rampIndexX = startRampX;
			pixelsLeft = _celWidth;
			_rampIndexY++;
			rowKept = _drawScaleY == 255 || kScaleTable[_rampIndexY] < _drawScaleY;
		}
	}
}

void ClassicCostumeRenderer::drawColumnsRle(Runs &r, int x, int y, int skipWidth, int xStep, const byte *mask) {
	const byte *const maskLimit = maskEnd(mask);
	// What every pixel reads, read once: the pixels' stores might change
	// any member as far as the compiler knows, and each read of one is
	// checked by the sanitizer.
	const byte scaleY = _drawScaleY, scaleX = _drawScaleX;
	const int height = _height, width = _width, pitch = _pitch;
	byte *const pixels = _pixels;
	const byte *const limbColors = _limbColors;
	const byte *const shadowMap = _shadowMap;
	const bool allShadow = (_shadowKind & 0x20) && shadowMap;
	const int celHeight = _celHeight;
	const int startY = y;
	const byte startRampY = _rampIndexY;
	int rowsLeft = celHeight;
	byte rampY = startRampY;
	int curY = startY;
	// Guards a cel whose runs never end: no more than its pixels are read.
	const uint32 budget = (uint32)_celWidth * (uint32)celHeight;
	uint32 read = 0;
	while (nextPixel(r, read, budget)) {
		const bool keepRow = scaleY == 255 || kScaleTable[rampY] < scaleY;
		if (scaleY != 255)
			rampY++;
		if (keepRow) {
			const bool masked = curY < 0 || curY >= height || x < 0 || x >= width || maskedAt(mask, maskLimit, x, curY);
			if (r.repColor && !masked) {
				byte *dst = pixels + curY * pitch + x;
				byte pcolor = limbColors[r.repColor & 31];
				if (allShadow)
					pcolor = shadowMap[*dst];
				else if (pcolor == kShadowColor && shadowMap)
					pcolor = shadowMap[*dst];
				*dst = pcolor;
			}
			curY++;
		}
		if (--rowsLeft == 0) {
			if (--skipWidth == 0)
				return;
			rowsLeft = celHeight;
			curY = startY;
			rampY = startRampY;
			const bool keepColumn = scaleX == 255 || kScaleTable[_rampIndexX] < scaleX;
			if (keepColumn) {
				x += xStep;
				if (x < 0 || x >= width)
					return;
			}
			_rampIndexX += xStep;
		}
	}
}

} // End of namespace Klerm
