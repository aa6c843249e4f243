/*
 * Lays out a strings table for the tests.
 */
#include "test/engines/saga/strings_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

Bytes stringsTableBytes(const std::vector<std::string> &strings, bool bigEndian) {
	ByteWriter w;
	// Offsets count from the table's start: "Walk to" and "Look at" lie at 4 and 12, the zero byte
	// included.
	uint32 offset = (uint32)strings.size() * 2;
	for (const std::string &s : strings) {
		if (bigEndian)
			w.be16(offset);
		else
			w.le16(offset);
		offset += (uint32)s.size() + 1;
	}
	for (const std::string &s : strings) {
		w.raw(s.data(), s.size());
		w.u8(0);
	}
	return w.bytes();
}

} // End of namespace SagaFixture
