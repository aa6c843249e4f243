#include "test/engines/klerm/costume_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

#include <algorithm>

namespace KlermTest {

std::vector<byte> celColumnRuns(const Picture &pic, int shift) {
	const int maxShort = (1 << shift) - 1;
	std::vector<byte> pixels;
	for (int x = 0; x < pic.width; x++)
		for (int y = 0; y < pic.height; y++)
			pixels.push_back(pic.at(x, y));
	std::vector<byte> out;
	size_t k = 0;
	while (k < pixels.size()) {
		size_t run = 1;
		while (k + run < pixels.size() && pixels[k + run] == pixels[k] && run < 255)
			run++;
		if ((int)run <= maxShort) {
			out.push_back((byte)((pixels[k] << shift) | run));
		} else {
			out.push_back((byte)(pixels[k] << shift));
			out.push_back((byte)run);
		}
		k += run;
	}
	return out;
}

std::vector<byte> costumeBlock(const Costume &c) {
	int numAnim = 0;
	for (const CostumeAnim &a : c.anims)
		numAnim = std::max(numAnim, a.frame);
	// Offsets count from B, two bytes into the block: B + 6 is the first data
	// byte.
	const uint32 palette = 8, p = palette + 16;
	const uint32 animOffsets = p + 2 + 32;
	const uint32 animTableSize = 2 * 4 * (numAnim + 1);
	const uint32 steps = animOffsets + animTableSize;
	const uint32 animDefs = steps + (uint32)c.commands.size();
	const uint32 animDefSize = 5;
	const uint32 frameTable = animDefs + animDefSize * (uint32)c.anims.size();
	const uint32 cels = frameTable + 2 * (uint32)c.cels.size();

	ByteWriter w;
	// The highest animation index: frame x 4 + direction.
	w.u8(4 * (numAnim + 1) - 1).u8(0x58);
	for (int i = 0; i < 16; i++)
		w.u8(i < (int)c.palette.size() ? c.palette[i] : 0);
	w.le16(steps);
	w.le16(frameTable);
	for (int i = 1; i < 16; i++)
		w.le16(0);
	std::vector<uint32> animAt(numAnim + 1, 0);
	for (size_t i = 0; i < c.anims.size(); i++)
		animAt[c.anims[i].frame] = animDefs + animDefSize * (uint32)i;
	for (int f = 0; f <= numAnim; f++)
		for (int d = 0; d < 4; d++)
			w.le16(animAt[f]);
	w.raw(c.commands);
	for (const CostumeAnim &a : c.anims)
		w.le16(0x8000).le16(a.firstCommand).u8((a.count - 1) | (a.once ? 0x80 : 0));
	std::vector<std::vector<byte>> celBytes;
	uint32 at = cels;
	for (const CostumeCel &cel : c.cels) {
		w.le16(at);
		ByteWriter one;
		one.le16(cel.picture.width).le16(cel.picture.height);
		one.le16((unsigned)(cel.relX & 0xFFFF)).le16((unsigned)(cel.relY & 0xFFFF));
		one.le16((unsigned)(cel.moveX & 0xFFFF)).le16((unsigned)(cel.moveY & 0xFFFF));
		one.raw(celColumnRuns(cel.picture));
		celBytes.push_back(one.bytes());
		at += (uint32)celBytes.back().size();
	}
	for (const std::vector<byte> &b : celBytes)
		w.raw(b);
	// B + 6 is the first byte after the block header.
	std::vector<byte> data = w.bytes();
	return block("COST", data);
}

std::vector<byte> c64Costume(int width, int height, int xOffset, int yOffset, const std::vector<byte> &rows) {
	// Offsets count from byte 9; the limb table at 0x10, the step table at
	// 0x80, the cels from 0xC0.
	const size_t kBase = 9, kLimbs = 0x10, kSteps = 0x80, kCel = 0xC0, kEmptyCel = 0x70;
	std::vector<byte> c(kBase + kCel + 6 + rows.size(), 0);
	byte *b = c.data() + kBase;
	c[0] = c.size() & 0xFF;
	c[1] = (c.size() >> 8) & 0xFF;
	c[4] = 0x04;  // where the cels' high bytes lie, past their low bytes
	c[5] = kLimbs;
	c[7] = kSteps;
	// Limb 0: both step codes name entry 0x30 (the cel); the other limbs
	// entry 0x31 (the empty cel).
	byte *l = b + kLimbs;
	l[0] = 8;
	l[8] = 10;
	l[9] = 10;
	l[10] = 0x30;
	for (int limb = 1; limb < 8; limb++)
		l[limb] = 20;
	l[20] = 21;
	l[21] = 0x31;
	b[0x30] = 0x40;
	b[0x42] = (byte)kCel;
	b[0x31] = 0x48;
	b[0x4A] = (byte)kEmptyCel;
	// Limb 0 standing and walking in the four directions; code 0x81 (the
	// same cel mirrored) facing right.
	for (int walking = 0; walking < 2; walking++)
		for (int direction = 0; direction < 4; direction++)
			b[kSteps + 8 * (direction + (walking ? 0 : 4))] = direction == 1 ? 0x81 : 0x01;
	byte *cel = b + kCel;
	cel[0] = (byte)width;
	cel[1] = (byte)height;
	cel[2] = (byte)xOffset;
	cel[3] = (byte)yOffset;
	std::copy(rows.begin(), rows.end(), cel + 6);
	return c;
}

} // End of namespace KlermTest
