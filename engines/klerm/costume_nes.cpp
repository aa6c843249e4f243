// The NES costumes: an animation table per costume, and the costume set's
// blocks that give each frame its list of hardware sprites (y, tile,
// palette group and x), drawn from the sprite tile table.

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

namespace Klerm {

namespace {

// Costume number to its entry in the set's description block.
const byte kCostumeLookup[25] = {0, 3, 1, 6, 8, 2, 0, 7, 12, 4, 9, 10, 18, 11, 20, 13, 17, 15, 14, 16, 23, 0, 1, 5, 22};
// The sprite colours of the dark.
const byte kDarkPalette[16] = {0x00, 0x00, 0x2D, 0x3D, 0x00, 0x00, 0x2D, 0x3D,
                               0x00, 0x00, 0x2D, 0x3D, 0x00, 0x00, 0x2D, 0x3D};
// A tile is two bit planes of 8 bytes each: byte ty and byte ty + 8 together give row ty its
// two-bit pixels.
const int kTileBytes = 16;
const int kSpriteBytes = 3;
// The blocks of a set begin after their own 16-bit length.
const uint32 kBlockHeader = 2;

} // End of anonymous namespace

NESCostumeLoader::NESCostumeLoader(KlermEngine *vm) : BaseCostumeLoader(vm), _costumeId(-1), _dataBase(0), _size(0) {
}

// When the resource has no address the size stays 0, so animByte gives 0 and drawLimb draws
// nothing.
void NESCostumeLoader::loadCostume(int id) {
	_costumeId = id;
	_dataBase = _vm->getResourceAddress(rtCostume, id);
	_size = _dataBase ? _vm->getResourceSize(rtCostume, id) : 0;
}

byte NESCostumeLoader::animByte(uint32 offset) const {
	// The animation table starts 2 bytes into the costume.
	return _dataBase && offset + 2 < _size ? _dataBase[2 + offset] : 0;
}

// Only limb 0 is started, whatever the use mask says. Each animation has two bytes in the table:
// the even one is where its frame list starts, read in drawLimb, the odd one its number of steps.
void NESCostumeLoader::decodeAnimation(Actor *a, int frame, uint16) {
	loadCostume(a->_costumeNum);
	const int anim = 4 * frame + angleToSimpleDirection(a->_direction);
	// Frame 5 with direction 3 gives 23, the last one accepted; frame 6 gives at least 24 and
	// leaves the limb's state as it was.
	if (anim > kAnimCount)
		return;
	LimbAnimState &ls = a->_limbState;
	ls.stepPos[0] = 0;
	ls.loopStart[0] = 0;
	ls.loopEnd[0] = animByte(2 * anim + 1);
	ls.animNum[0] = frame;
}

byte NESCostumeLoader::increaseAnims(Actor *a) {
	LimbAnimState &ls = a->_limbState;
	byte changed = 0;
	for (int i = 0; i < kNumLimbs; i++) {
		if (ls.stepPos[i] == kNoStep)
			continue;
		const uint16 old = ls.stepPos[i];
		ls.stepPos[i]++;
		// The end is exclusive. A one-step animation goes from 0 to 1 and back to 0, so it doesn't
		// count as changed.
		if (ls.stepPos[i] >= ls.loopEnd[i])
			ls.stepPos[i] = ls.loopStart[i];
		changed += ls.stepPos[i] != old;
	}
	return changed;
}

NESCostumeRenderer::NESCostumeRenderer(KlermEngine *vm) : BaseCostumeRenderer(vm), _loader(vm) {
}

void NESCostumeRenderer::setCostume(int costume, int) {
	_loader.loadCostume(costume);
}

byte NESCostumeRenderer::drawLimb(Actor *a, int limb) {
	const LimbAnimState &ls = a->_limbState;
	if (ls.stepPos[limb] == kNoStep || !_loader._dataBase)
		return 0;
	const byte *palette = (_vm->getCurrentLights() & 1) ? _vm->_nesPalette[1] : kDarkPalette;
	const int direction = angleToSimpleDirection(a->_direction);
	const int anim = 4 * ls.animNum[limb] + direction;
	// Two lookups: the inner byte is the start of the animation's frame list, and the step added
	// to it finds the frame number.
	const int frame = _loader.animByte(_loader.animByte(2 * anim) + ls.stepPos[limb]);

	const byte *descriptions = _vm->_nesCostumeDescriptions, *lengths = _vm->_nesCostumeLengths;
	const byte *offsets = _vm->_nesCostumeOffsets, *data = _vm->_nesCostumeData;
	if (!descriptions || !lengths || !offsets || !data || _loader._costumeId < 0 ||
	    _loader._costumeId >= (int)ARRAYSIZE(kCostumeLookup))
		return 0;
	// The blocks' sizes stand in their first two bytes.
	auto blockSize = [](const byte *block) { return (uint32)READ_LE_UINT16(block - kBlockHeader); };
	// Entries are 16 bits wide: costume 3 looks up 6 and so reads at byte 12.
	const uint32 descriptionAt = 2 * kCostumeLookup[_loader._costumeId];
	if (descriptionAt + 2 > blockSize(descriptions))
		return 0;
	const int base = READ_LE_UINT16(descriptions + descriptionAt);
	if ((uint32)(base + frame) >= blockSize(lengths) || 2 * (uint32)(base + frame) + 2 > blockSize(offsets))
		return 0;
	// The stored length is one less than the number of sprites, so 0 means one sprite.
	const int count = lengths[base + frame] + 1;
	const uint32 listEnd = READ_LE_UINT16(offsets + 2 * (base + frame)) + count * kSpriteBytes;
	if (listEnd > blockSize(data))
		return 0;

	const bool flipped = direction == 1;
	int left = 239, right = 0, top = 239, bottom = 0;
	const byte *mask = roomMask(1);
	const byte *end = maskEnd(mask);
	const byte *sprite = data + listEnd;
	for (int i = 0; i < count; i++) {
		// The list is walked from its end, so where sprites overlap the earlier entry is drawn
		// last and stays on top.
		sprite -= kSpriteBytes;
		const bool lowBitsFirst = (sprite[0] & 0x80) != 0;
		// Bit 7 is the bit-order flag. Shifting it out and back extends the sign of the other
		// seven bits: 0xFE gives the flag and y = -2.
		const int y = (int8)(sprite[0] << 1) >> 1;
		const int tile = sprite[1];
		const int group = sprite[2] & 3;
		// The upper six bits are a signed offset, the lower two the palette group: 0xFD gives x =
		// -1 and group 1.
		int x = (int8)sprite[2] >> 2;
		bool order = lowBitsFirst;
		if (flipped) {
			x = -x;
			order = !order;
		}
		const int sx = _drawX + x, sy = _drawY + y;
		left = MIN(left, sx);
		right = MAX(right, sx + 8);
		top = MIN(top, sy);
		bottom = MAX(bottom, sy + 8);
		// A sprite that fails this test is dropped whole, not clipped, though the bounds above
		// have already counted it.
		if (sx < 0 || sx + 8 >= _width || sy < 0 || sy + 8 >= _height)
			continue;
		const byte *pattern = _vm->_nesTiles[0] + tile * kTileBytes;
		for (int ty = 0; ty < 8; ty++) {
			const byte c0 = pattern[ty], c1 = pattern[ty + 8];
			for (int tx = 0; tx < 8; tx++) {
				const int bit = order ? tx : 7 - tx;
				// Group 2 with both plane bits set gives 3 | 8 = 11. Plane bits of 0 are
				// transparent in every group.
				const int c = ((c0 >> bit) & 1) | (((c1 >> bit) & 1) << 1) | (group << 2);
				if (!(c & 3))
					continue;
				const int px = sx + tx, py = sy + ty;
				// The mask is always that of plane 1; _zPlane only decides whether it applies.
				if (_zPlane && maskedAt(mask, end, px, py))
					continue;
				_pixels[py * _pitch + px] = palette[c];
			}
		}
	}
	// These replace the previous extents instead of merging with them.
	_extentTop = top;
	_extentBottom = bottom;
	_vm->markRectAsDirty(kMainVirtScreen, left, right, top, bottom, _drawActorNum);
	return 0;
}

} // End of namespace Klerm
