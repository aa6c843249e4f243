/*
 * Checks the endian readers, writers and MKTAG against literal values, at odd buffer offsets.
 */
#include <gtest/gtest.h>

#include "common/endian.h"

TEST(Endian, ReadsAndWritesBothOrdersAtAnyAlignment) {
	uint8 buf[9] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
	EXPECT_EQ(READ_LE_UINT16(buf + 1), 0x0201);
	EXPECT_EQ(READ_BE_UINT16(buf + 1), 0x0102);
	EXPECT_EQ(READ_LE_UINT32(buf + 1), 0x04030201u);
	EXPECT_EQ(READ_BE_UINT32(buf + 1), 0x01020304u);
	EXPECT_EQ(READ_LE_UINT24(buf + 1), 0x030201u);
	EXPECT_EQ(READ_BE_UINT24(buf + 1), 0x010203u);

	WRITE_BE_UINT32(buf + 3, 0xDEADBEEF);
	EXPECT_EQ(READ_LE_UINT32(buf + 3), 0xEFBEADDEu);
	// Stored low byte first as 34 12, so the big-endian read gives 0x3412.
	WRITE_LE_UINT16(buf + 5, 0x1234);
	EXPECT_EQ(READ_BE_UINT16(buf + 5), 0x3412);
	EXPECT_EQ(MKTAG('F', 'O', 'R', 'M'), 0x464F524Du);
}
