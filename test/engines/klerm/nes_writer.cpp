/*
 * Packs tile patterns into a run-length stream, puts the tile count in front, and wraps both
 * behind a 16-bit little-endian length.
 */
#include "test/engines/klerm/nes_writer.h"

#include "test/support/byte_writer.h"

namespace KlermTest {

namespace {

const size_t kLongestRun = 0x7F;
const byte kLiterals = 0x80;
const int kTileBytes = 16;

} // End of anonymous namespace

// The length leaves out its own two bytes.
std::vector<byte> nesResource(const std::vector<byte> &data) {
	ByteWriter w;
	w.le16((unsigned)data.size()).raw(data);
	return w.bytes();
}

std::vector<byte> nesStream(const std::vector<byte> &bytes) {
	ByteWriter w;
	size_t i = 0;
	while (i < bytes.size()) {
		size_t same = 1;
		while (i + same < bytes.size() && same < kLongestRun && bytes[i + same] == bytes[i])
			same++;
		// A pair stays literal, as a repeat would save nothing: 5 5 5 1 1 becomes 03 05 82 01 01.
		// Since this test failed, the literal loop below takes at least one byte.
		if (same >= 3) {
			w.u8((unsigned)same).u8(bytes[i]);
			i += same;
			continue;
		}
		// Literals up to the next run of three.
		size_t n = 0;
		while (i + n < bytes.size() && n < kLongestRun &&
		       !(i + n + 2 < bytes.size() && bytes[i + n] == bytes[i + n + 1] && bytes[i + n] == bytes[i + n + 2]))
			n++;
		w.u8(kLiterals | (unsigned)n).raw(bytes.data() + i, n);
		i += n;
	}
	return w.bytes();
}

std::vector<byte> nesTileResource(const std::vector<byte> &patterns) {
	std::vector<byte> data;
	// Rounds a partial tile up; one byte holds at most 255.
	data.push_back((byte)((patterns.size() + kTileBytes - 1) / kTileBytes));
	const std::vector<byte> stream = nesStream(patterns);
	data.insert(data.end(), stream.begin(), stream.end());
	return nesResource(data);
}

} // End of namespace KlermTest
