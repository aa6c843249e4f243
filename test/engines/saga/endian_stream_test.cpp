/*
 * Checks that the memory stream decodes numbers in the byte order given to its constructor and
 * fills up with zeros past its end.
 */
#include "engines/saga/rscfile.h"

#include <gtest/gtest.h>

namespace {

TEST(SagaEndianStreamTest, ReadsInTheByteOrderChosenAtConstruction) {
	// FF FE is -2 read high byte first, but 0xFEFF, or -257, read low byte first.
	const byte data[] = { 0x12, 0x34, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04 };
	struct Case {
		bool bigEndian;
		uint16 u16;
		int16 s16;
		uint32 u32;
	} cases[] = {
		{ true, 0x1234, -2, 0x01020304 },
		{ false, 0x3412, -257, 0x04030201 },
	};
	for (const Case &c : cases) {
		Saga::MemoryReadStreamEndian s(data, sizeof(data), c.bigEndian);
		EXPECT_EQ(c.u16, s.readUint16()) << c.bigEndian;
		EXPECT_EQ(c.s16, s.readSint16()) << c.bigEndian;
		EXPECT_EQ(c.u32, s.readUint32()) << c.bigEndian;
		EXPECT_EQ(8u, s.pos());
	}
}

TEST(SagaEndianStreamTest, MissingBytesPastTheEndReadAsZero) {
	const byte data[] = { 0x12, 0x34, 0x56 };
	Saga::MemoryReadStreamEndian big(data, sizeof(data), true);
	// One byte is left, 0x56. It becomes the high byte, hence 0x5600.
	big.seek(2);
	EXPECT_EQ(0x5600, big.readUint16());
	EXPECT_EQ(0u, big.readUint32());
	Saga::MemoryReadStreamEndian little(data, sizeof(data), false);
	little.seek(1);
	EXPECT_EQ(0x00005634u, little.readUint32());
}

} // End of anonymous namespace
