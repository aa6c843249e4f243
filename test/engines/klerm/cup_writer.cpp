/*
 * Builds cutscene files in memory, innermost data first, since a chunk's size field precedes its
 * contents and needs their finished length. The block builders return byte vectors that all pass
 * through cupChunk, so their results can be nested or placed in a CupFile's header and frames.
 * CupFile::bytes then joins these in the order given, without checking them.
 */
#include "test/engines/klerm/cup_writer.h"

#include "test/support/byte_writer.h"

namespace KlermTest {

CupBytes cupChunk(const char *tag, const CupBytes &data) {
	ByteWriter w;
	// The big-endian size includes the 8 bytes of tag and size: 3 data bytes give 11. No padding
	// follows odd lengths.
	w.tag(tag).be32((uint32)data.size() + 8).raw(data);
	return w.bytes();
}

CupBytes CupFile::bytes() const {
	ByteWriter data;
	for (const std::vector<CupBytes> &frame : frames) {
		ByteWriter blocks;
		for (const CupBytes &b : frame)
			blocks.raw(b);
		// A frame's blocks follow its BLOK header, which counts them.
		data.tag("BLOK").be32((uint32)blocks.bytes().size() + 8).raw(blocks.bytes());
	}
	ByteWriter w;
	w.tag("BEAN").be32(0);
	for (const CupBytes &h : header)
		w.raw(h);
	w.raw(cupChunk("DATA", data.bytes()));
	return w.bytes();
}

CupBytes cupHead(int frameTime, int width, int height) {
	return cupChunk("HEAD", ByteWriter().le16(frameTime).le16(width).le16(height).bytes());
}

CupBytes cupPalette(const CupBytes &rgb768) {
	return cupChunk("RGBS", rgb768);
}

CupBytes cupEffects(const std::vector<CupBytes> &effects) {
	ByteWriter offs, tail;
	// Offsets count from the OFFS tag, so the first is the table's own length. With two effects it
	// is 16; if the first holds 3 bytes, its chunk takes 11 and the second starts at 27.
	uint32 at = 8 + 4 * (uint32)effects.size();
	for (const CupBytes &e : effects) {
		offs.le32(at);
		const CupBytes d = cupChunk("DATA", e);
		tail.raw(d);
		at += (uint32)d.size();
	}
	ByteWriter bank;
	bank.tag("OFFS").be32(8 + 4 * (uint32)effects.size()).raw(offs.bytes()).raw(tail.bytes());
	ByteWriter sfxb;
	sfxb.tag("WRAP").be32((uint32)bank.bytes().size() + 8).raw(bank.bytes());
	return cupChunk("SFXB", sfxb.bytes());
}

CupBytes cupFram(int left, int top, int right, int bottom, const std::vector<CupBytes> &rows) {
	ByteWriter w;
	w.u8(0x80 | 0x02).le16(left).le16(top).le16(right).le16(bottom);
	for (const CupBytes &r : rows)
		w.le16((unsigned)r.size()).raw(r);
	return cupChunk("FRAM", w.bytes());
}

CupBytes cupSrle(int left, int top, int right, int bottom, const CupBytes &colorMap32, uint32 pixelCount,
                 const CupBytes &codes) {
	ByteWriter w;
	w.le16(left).le16(top).le16(right).le16(bottom).raw(colorMap32).le32(pixelCount).raw(codes);
	return cupChunk("SRLE", w.bytes());
}

CupBytes cupLzss(const CupBytes &inner) {
	// Flags of eight literals each, then one clear bit whose match word 0
	// ends the data.
	ByteWriter flags, literals, matches;
	// Ten inner bytes give flags 0xFF, 0x03, 0x00, so literals start at 11 and matches at 21. The
	// end is then bit 2 of 0x03; the extra zero byte is needed when the length is a multiple of
	// eight, including zero.
	size_t i = 0;
	while (i < inner.size()) {
		int bits = 0, n = 0;
		while (n < 8 && i < inner.size()) {
			bits |= 1 << n;
			literals.u8(inner[i++]);
			n++;
		}
		flags.u8(bits);
	}
	flags.u8(0); // its first bit: the end
	matches.le16(0);
	const uint32 literalsAt = 8 + (uint32)flags.bytes().size();
	const uint32 matchesAt = literalsAt + (uint32)literals.bytes().size();
	ByteWriter data;
	data.le32(literalsAt).le32(matchesAt).raw(flags.bytes()).raw(literals.bytes()).raw(matches.bytes());
	ByteWriter w;
	w.raw(cupChunk("LZHD", ByteWriter().le32(8192).le32((uint32)inner.size()).bytes()));
	w.raw(cupChunk("DATA", data.bytes()));
	return cupChunk("LZSS", w.bytes());
}

CupBytes cupRate(int frameTime) {
	// The mask keeps the low 16 bits, so -1 is written as 0xFFFF.
	return cupChunk("RATE", ByteWriter().le16((unsigned)frameTime & 0xFFFF).bytes());
}

CupBytes cupSound(uint32 flags, int16 sound) {
	return cupChunk("SNDE", ByteWriter().le32(flags).le16((uint16)sound).le16(0).le16(0x8000).bytes());
}

CupBytes cupControl(const std::vector<uint16> &codes, uint32 channelOf7) {
	ByteWriter w;
	w.le16((unsigned)codes.size());
	for (uint16 c : codes) {
		w.u8(4).u8((byte)c);
		// Only code 7 carries an operand, and every 7 in the list gets the same channel.
		if (c == 7)
			w.le32(channelOf7);
	}
	return cupChunk("TOIL", w.bytes());
}

} // namespace KlermTest
