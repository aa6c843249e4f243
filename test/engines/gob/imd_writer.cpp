/*
 * Builds IMD videos in memory for the tests. The small functions each return the bytes of one
 * chunk, which a caller joins into frames, and writeImd lays out header, palette, optional parts,
 * frames and tables in that order. Positions known only after the frames are written are reserved
 * as zeros and filled in at the end.
 */
#include "test/engines/gob/imd_writer.h"

#include "test/support/byte_writer.h"

namespace GobFixture {

namespace {

Bytes word(uint16 v) {
	return { (byte)(v & 0xFF), (byte)(v >> 8) };
}

Bytes cat(const Bytes &a, const Bytes &b) {
	Bytes out = a;
	out.insert(out.end(), b.begin(), b.end());
	return out;
}

} // End of anonymous namespace

Bytes imdPicture(byte type, const Bytes &data) {
	Bytes frame = { type };
	// Two data bytes or more are needed: one would give a size word of 0, the word imdEmpty
	// writes, and none would wrap it to 0xFFFF.
	frame.insert(frame.end(), data.begin(), data.end());
	// The size word counts two bytes fewer than follow.
	return cat(word((uint16)(frame.size() - 2)), frame);
}

Bytes imdBigPicture(byte type, const Bytes &data) {
	Bytes frame = { type };
	frame.insert(frame.end(), data.begin(), data.end());
	ByteWriter w;
	w.le16(0xFFFC).le32((uint32)(frame.size() - 2));
	return cat(w.bytes(), frame);
}

Bytes imdEmpty() {
	return word(0);
}

Bytes imdSlice(const Bytes &samples) {
	return cat(word(0xFF00), samples);
}

Bytes imdAllSlices(const Bytes &samples) {
	return cat(word(0xFF01), samples);
}

Bytes imdPalette(const Bytes &colors) {
	return cat(cat(word(0xFFF4), word(0)), colors);
}

Bytes imdJump(int16 frame) {
	return cat(word(0xFFFD), word((uint16)frame));
}

Bytes imdEnd() {
	return word(0xFFF1);
}

// A control byte below 0x80 skips its value plus one pixels; with the top bit set, its low seven
// bits plus one pixels follow. Longer runs are split at 128: a skip of 200 becomes 0x7F, 0x47.
Bytes sparseRow(const std::vector<SparseRun> &runs) {
	Bytes out;
	for (const SparseRun &r : runs) {
		for (int left = r.skip; left > 0; left -= 128)
			out.push_back((byte)((left > 128 ? 128 : left) - 1));
		for (size_t i = 0; i < r.pixels.size(); i += 128) {
			const size_t n = r.pixels.size() - i < 128 ? r.pixels.size() - i : 128;
			out.push_back((byte)(0x80 | (n - 1)));
			out.insert(out.end(), r.pixels.begin() + i, r.pixels.begin() + i + n);
		}
	}
	return out;
}

Bytes writeImd(const ImdVideo &v) {
	uint16 version = (uint16)(v.format | v.extraVersionBits);
	// Each flag is set under the same condition that writes its part below, so the two must change
	// together.
	if (!v.frameRects.empty())
		version |= 0x8000;
	if (v.sound)
		version |= 0x4000;
	if (v.sizes)
		version |= 0x2000;

	// The parts after the palette, then the frames, then the tables.
	ByteWriter parts;
	if (v.format >= 3) {
		parts.le16(v.commonRects);
		for (uint16 i = 0; i < v.commonRects; i++)
			parts.le16((uint16)v.commonLeft).le16((uint16)v.commonTop).le16((uint16)v.commonWidth).le16((uint16)v.commonHeight);
	}
	// 18 is the nine header words, 768 the palette. The position is taken before the placeholder
	// is appended, so put32 can later overwrite it.
	const size_t tableField = 18 + 768 + parts.bytes().size();
	if (v.format >= 4)
		parts.le32(0);
	const size_t rectField = 18 + 768 + parts.bytes().size();
	if (!v.frameRects.empty())
		parts.le32(0);
	if (v.sound)
		parts.le16((uint16)v.rate).le16((uint16)v.sliceBytes).le16((uint16)v.sliceCount);
	if (v.sizes) {
		if (v.longSizes)
			parts.le16(0).le32(v.frameDataCapacity).le32(v.videoBufferCapacity);
		else
			parts.le16((uint16)v.frameDataCapacity).le16((uint16)v.videoBufferCapacity);
	}
	const size_t firstFrame = 18 + 768 + parts.bytes().size();

	ByteWriter w;
	w.le16(v.word0).le16(version).le16((uint16)v.frames.size());
	w.le16((uint16)v.x).le16((uint16)v.y).le16((uint16)v.width).le16((uint16)v.height);
	w.le16((uint16)v.videoFlags).le16((uint16)firstFrame);
	Bytes palette = v.palette;
	// Pads with zeros or cuts, since the offsets above count on exactly 768 bytes.
	palette.resize(768);
	w.raw(palette.data(), palette.size());
	w.raw(parts.bytes().data(), parts.bytes().size());
	std::vector<uint32> offsets;
	for (const Bytes &f : v.frames) {
		offsets.push_back((uint32)w.bytes().size());
		w.raw(f.data(), f.size());
	}
	Bytes out = w.bytes();
	auto put32 = [&](size_t at, uint32 value) {
		for (int i = 0; i < 4; i++)
			out[at + i] = (byte)(value >> (8 * i));
	};
	if (v.format >= 4 && v.frameTable) {
		// The size before appending is where the table will start.
		put32(tableField, (uint32)out.size());
		ByteWriter t;
		for (uint32 o : offsets)
			t.le32(o);
		out.insert(out.end(), t.bytes().begin(), t.bytes().end());
	}
	if (!v.frameRects.empty()) {
		put32(rectField, (uint32)out.size());
		ByteWriter t;
		for (size_t i = 0; i < v.frames.size(); i++) {
			// Frames beyond the given rectangles get -1 in all four fields, keeping one entry per
			// frame.
			const ImdVideo::Rect r = i < v.frameRects.size() ? v.frameRects[i] : ImdVideo::Rect{ -1, -1, -1, -1 };
			t.le16((uint16)r.left).le16((uint16)r.top).le16((uint16)r.right).le16((uint16)r.bottom);
		}
		out.insert(out.end(), t.bytes().begin(), t.bytes().end());
	}
	return out;
}

} // End of namespace GobFixture
