/*
 * Turns an AkosCostume into the bytes of one AKOS block. akosBlock fills the header, the animation
 * table and the cel streams in separate writers first, because the offsets in one are the sizes
 * another has reached, and then joins them as tagged blocks. The pixels of a cel go through
 * akosCelData, which picks the row or column encoder by codec. auxImage is not called from there:
 * a caller uses it to prepare the axfd bytes of an auxiliary frame before handing the costume
 * over.
 */
#include "test/engines/klerm/akos_writer.h"

#include "test/engines/klerm/bomp_writer.h"
#include "test/engines/klerm/costume_writer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/byte_writer.h"

#include <algorithm>

namespace KlermTest {

namespace {

// Bits least significant first.
struct BitWriter {
	std::vector<byte> bytes;
	uint32 acc = 0;
	int count = 0;
	void put(uint32 value, int bits) {
		for (int i = 0; i < bits; i++) {
			acc |= ((value >> i) & 1) << count;
			if (++count == 8) {
				bytes.push_back((byte)acc);
				acc = 0;
				count = 0;
			}
		}
	}
	// Called once, after the last put: it pads a part-filled byte with zero bits at its high end
	// and does not reset acc or count.
	std::vector<byte> finish() {
		if (count)
			bytes.push_back((byte)acc);
		// The reader looks a few bytes ahead.
		bytes.insert(bytes.end(), 4, 0);
		return bytes;
	}
};

// Codec 16, rows top to bottom: a colour of 8 bits where it changes, a
// bit 0 where it stays.
std::vector<byte> packedRows(const Picture &pic) {
	const int shift = 8;
	// The codec's two leading bytes: the width of a colour in bits, then the first pixel as it is,
	// so that the stream only has to tell what follows it.
	std::vector<byte> out = {(byte)shift, pic.pixels.empty() ? (byte)0 : pic.pixels[0]};
	BitWriter bits;
	for (size_t i = 0; i < pic.pixels.size(); i++) {
		// The last pixel is compared with itself and so costs a closing 0 bit. Runs cross row
		// ends, which are not marked. Pixels 5 5 9 give the bytes 8 and 5, then the bits 0, 1 0, 9
		// in eight bits, and 0: 0x4A, 0x00 and the four spare bytes.
		const byte next = i + 1 < pic.pixels.size() ? pic.pixels[i + 1] : pic.pixels[i];
		if (next == pic.pixels[i]) {
			bits.put(0, 1);
		} else {
			// Two bits, 1 then 0 in stream order; the 0 says that a whole colour follows.
			bits.put(1, 2);
			bits.put(next, shift);
		}
	}
	std::vector<byte> stream = bits.finish();
	out.insert(out.end(), stream.begin(), stream.end());
	return out;
}

} // End of anonymous namespace

std::vector<byte> akosCelData(int codec, const Picture &pic, int paletteSize) {
	switch (codec) {
	case 5:
		return bompLines(pic);
	case 16:
		return packedRows(pic);
	case 32:
		// The HE games' cels: Wiz run-length rows, 255 skipped.
		return wizRows(pic, 255);
	default:
		// Run bits and colour bits share a byte: 32 colours need 5 bits and leave 3 for the run,
		// 64 leave 2, 16 leave 4. Any codec not named above lands here too.
		return celColumnRuns(pic, paletteSize == 32 ? 3 : paletteSize == 64 ? 2 : 4);
	}
}

std::vector<byte> akosBlock(const AkosCostume &c) {
	// The highest index plus one, not the count of animations: a single animation with index 5
	// makes a table of six entries.
	int numAnims = 0;
	for (const AkosAnim &a : c.anims)
		numAnims = std::max(numAnims, a.index + 1);
	ByteWriter akhd;
	akhd.le16(0).u8(c.flags).u8(0).le16(numAnims).le16(0).le16(c.codec);

	// The animation table: an offset per index, then each animation's
	// limb mask (bit 15 limb 0) and limbs.
	ByteWriter table, anims;
	const uint32 first = 2 * (uint32)numAnims;
	for (int i = 0; i < numAnims; i++) {
		const AkosAnim *anim = nullptr;
		// When two animations have the same index, the later one is written.
		for (const AkosAnim &a : c.anims)
			if (a.index == i)
				anim = &a;
		// 0 can stand for a missing animation because a real offset is at least first, which is 2
		// or more here.
		if (!anim) {
			table.le16(0);
			continue;
		}
		table.le16(first + (uint32)anims.size());
		// The records carry no limb number, so they have to follow the mask's bits from 15 down.
		// Limbs 2 and 0 are written as mask 0xA000, then limb 0, then limb 2.
		std::vector<AkosLimbStart> limbs = anim->limbs;
		std::sort(limbs.begin(), limbs.end(), [](const AkosLimbStart &a, const AkosLimbStart &b) { return a.limb < b.limb; });
		uint16 mask = 0;
		for (const AkosLimbStart &l : limbs)
			mask |= 0x8000 >> l.limb;
		anims.le16(mask);
		for (const AkosLimbStart &l : limbs) {
			anims.u8(l.mode);
			// Modes 1, 4 and 5 are a lone byte, without start and length.
			if (l.mode != 1 && l.mode != 4 && l.mode != 5)
				anims.le16(l.start).le16(l.length);
		}
	}
	table.raw(anims.bytes());

	ByteWriter akof, akci, akcd;
	for (const AkosCel &cel : c.cels) {
		// Both offsets are taken before this cel is appended. A cel adds 12 bytes to akci, so the
		// third one has 24 there.
		akof.le32((uint32)akcd.size()).le16((uint32)akci.size());
		akci.le16(cel.picture.width).le16(cel.picture.height).le16(cel.relX).le16(cel.relY).le16(cel.moveX).le16(cel.moveY);
		akcd.raw(akosCelData(c.codec, cel.picture, (int)c.palette.size()));
	}

	ByteWriter w;
	w.raw(block("AKHD", akhd.bytes())).raw(block("AKPL", c.palette));
	if (!c.rgbs.empty())
		w.raw(block("RGBS", c.rgbs));
	w.raw(block("AKSQ", c.sequences)).raw(block("AKCH", table.bytes()));
	w.raw(block("AKOF", akof.bytes())).raw(block("AKCI", akci.bytes())).raw(block("AKCD", akcd.bytes()));
	if (!c.jumpTable.empty()) {
		ByteWriter akfo;
		for (uint16 v : c.jumpTable)
			akfo.le16(v);
		w.raw(block("AKFO", akfo.bytes()));
	}
	if (!c.conditions.empty()) {
		ByteWriter akct;
		for (uint32 v : c.conditions)
			akct.le32(v);
		w.raw(block("AKCT", akct.bytes()));
	}
	if (!c.conditionStarts.empty()) {
		ByteWriter akst;
		for (const AkosTableStart &t : c.conditionStarts)
			akst.le32(t.start).le32(t.offset);
		w.raw(block("AKST", akst.bytes()));
	}
	if (!c.jumpStarts.empty()) {
		ByteWriter aksf;
		for (const AkosTableStart &t : c.jumpStarts)
			aksf.le16(t.start).le16(t.offset).le16(t.size);
		w.raw(block("AKSF", aksf.bytes()));
	}
	// Raw data takes precedence: auxFrames are ignored when rawAkax is set.
	if (!c.rawAkax.empty())
		w.raw(block("AKAX", c.rawAkax));
	else if (!c.auxFrames.empty()) {
		// The table's offsets count from its own data, which the frames follow.
		ByteWriter offs, frames;
		for (const AkosAuxFrame &f : c.auxFrames) {
			// With two frames, the first a block of 20 bytes in all, the offsets are 8 and 28.
			offs.le32((uint32)(4 * c.auxFrames.size() + frames.size()));
			ByteWriter auxd;
			for (const char *tag : f.otherBlocks)
				auxd.raw(block(tag, {}));
			if (f.withAxfd)
				auxd.raw(block("AXFD", f.axfd));
			if (!f.updates.empty()) {
				ByteWriter axur;
				axur.le16((uint16)f.updates.size());
				for (const std::vector<int16> &r : f.updates) {
					for (int16 v : r)
						axur.le16((uint16)v);
				}
				auxd.raw(block("AXUR", axur.bytes()));
			}
			if (!f.erase.empty()) {
				ByteWriter axer;
				for (int16 v : f.erase)
					axer.le16((uint16)v);
				auxd.raw(block("AXER", axer.bytes()));
			}
			frames.raw(block("AUXD", auxd.bytes()));
		}
		ByteWriter wrap;
		wrap.raw(block("OFFS", offs.bytes())).raw(frames.bytes());
		w.raw(block("AKAX", block("WRAP", wrap.bytes())));
	}
	return block("AKOS", w.bytes());
}

// The leading 1 is the compression word. The height is written as given, not taken from rows, so
// the caller keeps the two in step.
std::vector<byte> auxImage(int x, int y, int width, int height, const std::vector<std::vector<byte>> &rows) {
	ByteWriter w;
	w.le16(1).le16((uint16)x).le16((uint16)y).le16((uint16)width).le16((uint16)height);
	for (const std::vector<byte> &row : rows)
		w.le16((uint16)row.size()).raw(row);
	return w.bytes();
}

} // End of namespace KlermTest
