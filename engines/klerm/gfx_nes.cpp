// The NES release's tile patterns and palettes: the run-length stream its
// tiles are packed in, and the two costume sets the scripts switch between,
// each with its own sprite tiles and sprite colours.

#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

#include <string.h>

namespace Klerm {

namespace {

// The costume resources of a set: each block of set n is the resource of
// set 0 plus n.
const int kNESCostumeDescriptions = 25;
const int kNESCostumeLengths = 27;
const int kNESCostumeOffsets = 29;
const int kNESCostumeData = 31;
const int kNESCostumeTiles = 33;
const int kNESCostumePalette = 35;
const int kNESCostumeSets = 2;

// The resources of the NES release begin with their own 16-bit length.
const uint32 kNESResourceHeader = 2;

// A stream byte with this bit gives literals; without it, one repeated byte.
const byte kNESLiteralRun = 0x80;

void decodeNESStream(const byte *src, const byte *srcEnd, byte *dst, byte *dstEnd) {
	while (src < srcEnd && dst < dstEnd) {
		const byte code = *src++;
		int count = code & 0x7F;
		if (code & kNESLiteralRun) {
			while (count-- > 0 && src < srcEnd && dst < dstEnd)
				*dst++ = *src++;
		} else {
			if (src >= srcEnd)
				return;
			const byte value = *src++;
			while (count-- > 0 && dst < dstEnd)
				*dst++ = value;
		}
	}
}

byte exchangeNESColor(byte color) {
	// The engine's NES palette has black at 0 and the ROM's colour 0, a
	// grey, at 29; the ROM's 13 is black too.
	if (color == 0)
		return 29;
	if (color == 13 || color == 29)
		return 0;
	return color;
}

} // End of anonymous namespace

void KlermEngine::decodeNESTiles(const byte *src, uint32 srcSize, byte *dst, byte *dstEnd) {
	// The length, then a tile count the stream does not need.
	if (!src || srcSize < 3)
		return;
	const uint32 length = READ_LE_UINT16(src);
	const byte *end = src + MIN<uint32>(srcSize, kNESResourceHeader + length);
	decodeNESStream(src + 3, end, dst, dstEnd);
}

void KlermEngine::loadNESCostumeSet(int n) {
	if (n < 0 || n >= kNESCostumeSets) {
		warning("NES costume set %d does not exist, set 0 is taken", n);
		n = 0;
	}
	static const int kBlocks[] = {kNESCostumeDescriptions, kNESCostumeLengths, kNESCostumeOffsets, kNESCostumeData,
	                              kNESCostumeTiles, kNESCostumePalette};
	// The other set's blocks may expire; this set's stay where the pointers
	// below find them.
	for (int block : kBlocks) {
		const int other = block + (1 - n);
		if (other < _res->num[rtCostume])
			_res->unlock(rtCostume, other);
	}
	_nesCostumeSet = n;
	uint32 size[ARRAYSIZE(kBlocks)];
	const byte *res[ARRAYSIZE(kBlocks)];
	for (uint i = 0; i < ARRAYSIZE(kBlocks); i++) {
		const int costume = kBlocks[i] + n;
		res[i] = getResourceAddress(rtCostume, costume);
		size[i] = res[i] ? getResourceSize(rtCostume, costume) : 0;
		if (res[i])
			_res->lock(rtCostume, costume);
		else
			warning("NES costume set %d lacks costume %d", n, costume);
	}
	const byte **pointers[] = {&_nesCostumeDescriptions, &_nesCostumeLengths, &_nesCostumeOffsets, &_nesCostumeData};
	for (uint i = 0; i < ARRAYSIZE(pointers); i++)
		*pointers[i] = size[i] >= kNESResourceHeader ? res[i] + kNESResourceHeader : 0;

	memset(_nesTiles[0], 0, sizeof(_nesTiles[0]));
	decodeNESTiles(res[4], size[4], _nesTiles[0], _nesTiles[0] + sizeof(_nesTiles[0]));

	if (size[5] < kNESResourceHeader + kNESPaletteSize) {
		warning("NES costume set %d has no sprite palette", n);
		return;
	}
	for (int i = 0; i < kNESPaletteSize; i++)
		_nesPalette[1][i] = exchangeNESColor(res[5][kNESResourceHeader + i]);
}

} // End of namespace Klerm
