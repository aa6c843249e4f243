/*
 * Builds SMUSH movies and their parts in memory, from the innermost bytes outwards. The picture
 * writers produce codec data, frameObject puts a position and size before it, and smushChunk adds
 * tag and length; movieFile then nests the finished chunks of each frame. Sound takes one more
 * step: a whole track is plain bytes, which psadPieces or iactPieces cut up and wrap as one chunk
 * per piece. The functions share no state, so calls depend on each other only through the bytes
 * handed on.
 */
#include "test/engines/klerm/smush_writer.h"

#include "test/engines/klerm/nut_font_writer.h"
#include "test/support/byte_writer.h"

#include <zlib.h>

#include <algorithm>

namespace KlermTest {

// The size field leaves out the pad byte: 3 bytes of data give a size of 3 but a chunk of 8 + 3 +
// 1 = 12 bytes. An enclosing chunk counts the pad, as it is part of the bytes passed in.
std::vector<byte> smushChunk(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.text(tag, 4).be32((uint32)data.size()).raw(data);
	if (data.size() & 1)
		w.u8(0);
	return w.bytes();
}

std::vector<byte> movieFile(const Movie &movie) {
	ByteWriter header;
	header.le16(2).le16((unsigned)movie.frames.size()).le16(0).raw(movie.palette);
	ByteWriter anim;
	anim.raw(smushChunk("AHDR", header.bytes()));
	for (const std::vector<std::vector<byte>> &frame : movie.frames) {
		ByteWriter f;
		for (const std::vector<byte> &sub : frame)
			f.raw(sub);
		anim.raw(smushChunk("FRME", f.bytes()));
	}
	return smushChunk("ANIM", anim.bytes());
}

namespace {

// Puts 14 bytes before the data: five 16-bit values and 4 zero bytes.
std::vector<byte> frameObjectData(int codec, int left, int top, int width, int height, const std::vector<byte> &data) {
	ByteWriter w;
	w.le16(codec).le16(left).le16(top).le16(width).le16(height).le32(0).raw(data);
	return w.bytes();
}

} // End of anonymous namespace

std::vector<byte> frameObject(int codec, int left, int top, int width, int height, const std::vector<byte> &data) {
	return smushChunk("FOBJ", frameObjectData(codec, left, top, width, height, data));
}

std::vector<byte> codec1Object(const Picture &picture) {
	return frameObject(1, 0, 0, picture.width, picture.height, runLengthLines(picture));
}

std::vector<byte> codec37Data(int subCodec, int vectorSet, int sequence, uint32 decodedSize, int flags,
                              const std::vector<byte> &data) {
	ByteWriter w;
	w.u8(subCodec).u8(vectorSet).le16(sequence).le32(decodedSize).le32(0).u8(flags).u8(0).u8(0).u8(0).raw(data);
	return w.bytes();
}

// Each 4x4 block is the byte 255 and its 16 pixels row by row, so an 8x8 picture gives 4 * 17 = 68
// bytes. The divisions drop columns and rows beyond a multiple of 4.
std::vector<byte> codec37Object(const Picture &picture, int sequence) {
	ByteWriter blocks;
	for (int by = 0; by < picture.height / 4; by++)
		for (int bx = 0; bx < picture.width / 4; bx++) {
			blocks.u8(255);
			for (int r = 0; r < 4; r++)
				for (int c = 0; c < 4; c++)
					blocks.u8(picture.at(bx * 4 + c, by * 4 + r));
		}
	return frameObject(37, 0, 0, picture.width, picture.height, codec37Data(3, 0, sequence, 0, 0, blocks.bytes()));
}

std::vector<byte> codec47Data(int sequence, int subCodec, int rotation, const std::vector<byte> &fills,
                              uint32 decodedSize, const std::vector<byte> &data) {
	std::vector<byte> f(fills);
	// Missing fill bytes become 0 and surplus ones are cut off, which keeps the header at 26 bytes
	// whatever the caller passes.
	f.resize(6, 0);
	ByteWriter w;
	w.le16(sequence).u8(subCodec).u8(rotation).u8(0).fill(0, 3).raw(f).le32(decodedSize).fill(0, 8).raw(data);
	return w.bytes();
}

// The byte 255 stands before the 8x8 block, each 4x4 quarter and each 2x2 block, so one 8x8 block
// takes 1 + 4 * (1 + 4 * 5) = 85 bytes.
std::vector<byte> codec47Object(const Picture &picture, int sequence) {
	ByteWriter blocks;
	for (int by = 0; by < picture.height; by += 8)
		for (int bx = 0; bx < picture.width; bx += 8) {
			blocks.u8(255);
			for (int q = 0; q < 4; q++) {
				// Bit 0 of q picks the column and bit 1 the row: q = 2 is the lower left quarter.
				// t does the same for the 2x2 blocks.
				const int qx = bx + (q & 1) * 4, qy = by + (q >> 1) * 4;
				blocks.u8(255);
				for (int t = 0; t < 4; t++) {
					const int tx = qx + (t & 1) * 2, ty = qy + (t >> 1) * 2;
					blocks.u8(255).u8(picture.at(tx, ty)).u8(picture.at(tx + 1, ty));
					blocks.u8(picture.at(tx, ty + 1)).u8(picture.at(tx + 1, ty + 1));
				}
			}
		}
	return frameObject(47, 0, 0, picture.width, picture.height,
	                   codec47Data(sequence, 2, 1, {}, 0, blocks.bytes()));
}

// Written without smushChunk, so no pad byte follows an odd number of samples. The size behind
// "SAUD" stays 0.
std::vector<byte> saudTrack(const std::vector<byte> &samples, bool marked) {
	ByteWriter w;
	w.text("SAUD", 4).be32(0);
	w.text("STRK", 4).be32(14).fill(0, 14);
	w.text("SHDR", 4).be32(4).be32(0);
	w.text("SDAT", 4).be32((uint32)samples.size()).raw(samples);
	if (marked)
		w.text("SMRK", 4).be32(0);
	return w.bytes();
}

std::vector<byte> movieImusTrack(int bits, int rate, int channels, const std::vector<byte> &samples) {
	ByteWriter frmt;
	frmt.text("FRMT", 4).be32(20).be32(0).be32(0).be32(bits).be32(rate).be32(channels);
	ByteWriter w;
	w.text("iMUS", 4).be32(0);
	// The size of "MAP " includes the 8-byte head of "FRMT": 8 + 20 = 28.
	w.text("MAP ", 4).be32((uint32)frmt.bytes().size()).raw(frmt.bytes());
	w.text("DATA", 4).be32((uint32)samples.size()).raw(samples);
	return w.bytes();
}

namespace {

// Ten bytes with sizes {4, 3} give pieces of 4, 3 and 3. Sizes left over once the data is used up
// are ignored, and empty data gives no piece.
std::vector<std::vector<byte>> cut(const std::vector<byte> &data, const std::vector<int> &sizes) {
	std::vector<std::vector<byte>> pieces;
	size_t at = 0;
	for (size_t i = 0; at < data.size(); i++) {
		const size_t n = i < sizes.size() ? std::min((size_t)sizes[i], data.size() - at) : data.size() - at;
		pieces.emplace_back(data.begin() + at, data.begin() + at + n);
		at += n;
	}
	return pieces;
}

} // End of anonymous namespace

std::vector<std::vector<byte>> psadPieces(int track, const std::vector<byte> &data, const std::vector<int> &sizes,
                                          int volume) {
	std::vector<std::vector<byte>> out;
	// Cut before any chunk is written, since every piece carries the total number of pieces.
	const std::vector<std::vector<byte>> pieces = cut(data, sizes);
	for (size_t i = 0; i < pieces.size(); i++) {
		ByteWriter w;
		w.le16(track).le16((unsigned)i).le16((unsigned)pieces.size()).le16(0).u8(volume).u8(0).raw(pieces[i]);
		out.push_back(smushChunk("PSAD", w.bytes()));
	}
	return out;
}

std::vector<std::vector<byte>> iactPieces(int track, int trackFlags, const std::vector<byte> &data,
                                          const std::vector<int> &sizes) {
	std::vector<std::vector<byte>> out;
	const std::vector<std::vector<byte>> pieces = cut(data, sizes);
	for (size_t i = 0; i < pieces.size(); i++) {
		ByteWriter w;
		w.le16(8).le16(46).le16(0).le16(trackFlags).le16(track).le16((unsigned)i).le16((unsigned)pieces.size());
		// This is the length of the whole track, the same in each piece.
		w.le32((uint32)data.size()).raw(pieces[i]);
		out.push_back(smushChunk("IACT", w.bytes()));
	}
	return out;
}

// Needs a complete chunk: the length is read from its big-endian size field, which keeps a pad
// byte out of the packed data.
std::vector<byte> zlibObject(const std::vector<byte> &frameObjectChunk) {
	// The frame object's data without its chunk header.
	const std::vector<byte> plain(frameObjectChunk.begin() + 8,
	                              frameObjectChunk.begin() + 8 + (frameObjectChunk[4] << 24 | frameObjectChunk[5] << 16 |
	                                                              frameObjectChunk[6] << 8 | frameObjectChunk[7]));
	// compress takes the buffer's capacity in packedSize and leaves the packed length there, to
	// which the buffer is then shortened.
	uLongf packedSize = compressBound(plain.size());
	std::vector<byte> packed(packedSize);
	compress(packed.data(), &packedSize, plain.data(), plain.size());
	packed.resize(packedSize);
	ByteWriter w;
	w.be32((uint32)plain.size()).raw(packed);
	return smushChunk("ZFOB", w.bytes());
}

std::vector<byte> newPalette(const std::vector<byte> &palette) {
	return smushChunk("NPAL", palette);
}

// 768 deltas and a 768-byte palette make 4 + 1536 + 768 = 2308 bytes; neither length is checked
// here.
std::vector<byte> deltaPalette(const std::vector<int16> &deltas, const std::vector<byte> &palette) {
	ByteWriter w;
	w.le32(0);
	for (int16 d : deltas)
		w.le16((uint16)d);
	w.raw(palette);
	return smushChunk("XPAL", w.bytes());
}

std::vector<byte> deltaPaletteStep() {
	return smushChunk("XPAL", std::vector<byte>(6, 0));
}

std::vector<byte> actionData(int par1, int par2, int par3, int par4, const std::vector<int> &values) {
	ByteWriter w;
	w.le16((unsigned)par1).le16((unsigned)par2).le16((unsigned)par3).le16((unsigned)par4);
	for (int v : values)
		w.le16((uint16)v);
	return smushChunk("IACT", w.bytes());
}

std::vector<byte> skipChunk(int flagA, int flagB) {
	ByteWriter w;
	w.le16((unsigned)flagA).le16((unsigned)flagB);
	return smushChunk("SKIP", w.bytes());
}

std::vector<byte> frameIndex(int version, bool head, const std::vector<uint32> &offsets) {
	ByteWriter body;
	body.le16(0).u8((byte)version);
	// Counts from the version byte, not from the 2 bytes before it, so the first offset lies at
	// 776 or 796 in the body.
	const int headerSize = version < 2 ? 774 : 794;
	for (int i = 1; i < headerSize; i++)
		body.u8((byte)i);
	for (uint32 offset : offsets)
		body.le32(offset);
	if (!head)
		return body.bytes();
	ByteWriter w;
	w.text("FLUP", 4).be32((uint32)body.bytes().size()).raw(body.bytes());
	return w.bytes();
}

} // End of namespace KlermTest
