/*
 * Serialises the cycles back to back without padding: one cycle of two indices and two colours
 * comes to 14 bytes, the leading count included (2 + 4 + 2 + 6).
 */
#include "test/engines/saga/palanim_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

Bytes palAnimBytes(const std::vector<PalAnimCycle> &cycles, bool bigEndian) {
	ByteWriter w;
	auto put16 = [&](unsigned v) { bigEndian ? w.be16(v) : w.le16(v); };
	put16((unsigned)cycles.size());
	for (const PalAnimCycle &c : cycles) {
		put16((unsigned)c.colors.size());
		put16((unsigned)c.indices.size());
		w.raw(c.indices);
		for (const std::array<byte, 3> &color : c.colors)
			w.u8(color[0]).u8(color[1]).u8(color[2]);
	}
	return w.bytes();
}

} // End of namespace SagaFixture
