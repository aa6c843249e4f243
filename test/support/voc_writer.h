#ifndef TEST_SUPPORT_VOC_WRITER_H
#define TEST_SUPPORT_VOC_WRITER_H

// A Creative Voice File of one block of 8-bit unsigned mono samples, as the
// games' speech and effect files hold them.
//
//   std::vector<byte> voc = vocFile(samples, 11025);

#include "test/support/byte_writer.h"

#include <vector>

inline std::vector<byte> vocFile(const std::vector<byte> &samples, unsigned rate) {
	ByteWriter w;
	w.tag("Creative Voice File").u8(0x1A).le16(26).le16(0x010A).le16(0x1129);
	// Block 1: a length of 24 bits, the time constant, the codec (8-bit).
	w.u8(1).le24((uint32)samples.size() + 2).u8(256 - 1000000 / rate).u8(0);
	w.raw(samples).u8(0);
	return w.bytes();
}

#endif
