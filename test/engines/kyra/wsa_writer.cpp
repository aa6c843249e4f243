/*
 * Turns whole frames into the bytes of a WSA file. Each frame first becomes an XOR difference,
 * made planar for the Amiga, and is coded by format40; the largest coded size goes into the
 * header. The coded deltas are then packed, and their packed sizes give the offsets, so all
 * packing is done before the table is written.
 */
#include "test/engines/kyra/wsa_writer.h"

#include "test/engines/kyra/picture_writer.h"
#include "test/support/byte_writer.h"

#include <algorithm>

namespace {

// Five bit planes per 8-pixel column, row by row.
std::vector<byte> toPlanarInterleaved(const std::vector<byte> &chunky, int w, int h) {
	// Eight pixels take five bytes, so 24 x 10 pixels give 150. The width must be a multiple of 8,
	// or the last pixels of a row would land in the next row's first column.
	std::vector<byte> out(chunky.size() * 5 / 8, 0);
	const int columns = w / 8;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			for (int p = 0; p < 5; ++p)
				if ((chunky[y * w + x] >> p) & 1)
					out[(y * columns + x / 8) * 5 + p] |= (byte)(0x80 >> (x & 7));
	return out;
}

} // End of anonymous namespace

std::vector<byte> format40(const std::vector<byte> &diff) {
	ByteWriter w;
	size_t i = 0;
	while (i < diff.size()) {
		size_t run = 0;
		if (!diff[i]) {
			while (i + run < diff.size() && !diff[i + run] && run < 0x7FFF)
				++run;
			// A short skip is 0x80 plus its length, so 5 becomes 0x85. A bare 0x80 announces a
			// 16-bit length instead: 300 becomes 80 2C 01.
			if (run <= 127)
				w.u8((unsigned)(0x80 | run));
			else
				w.u8(0x80).le16((unsigned)run);
		} else {
			// Literal runs stop at 127 to keep the top bit clear, since that bit marks a skip.
			while (i + run < diff.size() && diff[i + run] && run < 127)
				++run;
			w.u8((unsigned)run).raw(&diff[i], run);
		}
		i += run;
	}
	// A long skip of length 0 ends the data.
	w.u8(0x80).le16(0);
	return w.bytes();
}

std::vector<byte> WsaWriter::bytes() const {
	const size_t size = (size_t)width * height;
	const size_t count = frames.size();
	std::vector<std::vector<byte> > deltas;
	auto diffOf = [&](const std::vector<byte> &a, const std::vector<byte> &b) {
		std::vector<byte> d(size);
		for (size_t i = 0; i < size; ++i)
			d[i] = a[i] ^ b[i];
		return amiga ? toPlanarInterleaved(d, width, height) : d;
	};
	const std::vector<byte> empty(size, 0);
	for (size_t f = 0; f < count; ++f)
		deltas.push_back(format40(diffOf(frames[f], f ? frames[f - 1] : empty)));
	// Needs at least one frame, as it reads both the last and the first.
	deltas.push_back(format40(diffOf(frames[count - 1], frames[0])));
	size_t deltaBuffer = 0;
	for (const std::vector<byte> &d : deltas)
		deltaBuffer = std::max(deltaBuffer, d.size());

	ByteWriter w;
	w.le16((unsigned)(count | (countFlag ? 0x8000 : 0)));
	if (version == 2)
		w.le16((uint16)xOrigin).le16((uint16)yOrigin);
	w.le16(width).le16(height).le16((unsigned)deltaBuffer);
	const bool flagsWord = version == 2 || laterFormat;
	if (flagsWord)
		w.le16((palette.empty() ? 0 : 1) | (xorFirstFrame ? 2 : 0));
	// The table has an entry per frame, one for the loop delta and one for the end. Ten frames
	// with the 8-byte header start their data at 8 + 48 = 56, and a palette moves it on by its
	// size.
	uint32 offset = (uint32)(w.size() + (count + 2) * 4 + (flagsWord ? palette.size() : 0));
	std::vector<std::vector<byte> > packed;
	for (const std::vector<byte> &d : deltas)
		packed.push_back(format80(d));
	for (size_t f = 0; f <= count; ++f) {
		// The offset is not advanced here, and the data loop below leaves out the same delta, so
		// table and data agree.
		if (f == 0 && noFirstFrame) {
			w.le32(0);
			continue;
		}
		w.le32(offset);
		offset += (uint32)packed[f].size();
	}
	w.le32(offset);
	if (flagsWord)
		w.raw(palette);
	for (size_t f = noFirstFrame ? 1 : 0; f < packed.size(); ++f)
		w.raw(packed[f]);
	return w.bytes();
}
