// The version 3 expanders: LZW codes and nibble-packed pictures.

#include <gtest/gtest.h>

#include "engines/agi/loader.h"
#include "test/engines/agi/agi_writers.h"

#include <stdlib.h>
#include <string.h>

using namespace AgiFixture;

namespace {

Bytes expand(const Bytes &stream, size_t length, bool *ok = nullptr) {
	Bytes out(length + 32, 0);
	bool r = Agi::expandLzw(stream.data(), (uint32)stream.size(), out.data(), (uint32)length);
	if (ok)
		*ok = r;
	out.resize(length);
	return out;
}

TEST(AgiLzwTest, TheFirstCodeOnlyPrimesTheState) {
	struct Case {
		std::vector<unsigned> codes;
		Bytes expected;
	};
	const Case cases[] = {
		{ { 0x100, 0x41, 0x42, 0x101 }, { 0x41, 0x42 } },
		{ { 0x41, 0x42, 0x101 }, { 0x42 } },
		// 0x102 is defined by the step that reads it: the previous string
		// plus its own first character.
		{ { 0x100, 0x41, 0x42, 0x102, 0x101 }, { 0x41, 0x42, 0x41, 0x42 } },
		{ { 0x100, 0x41, 0x103, 0x101 }, { 0x41, 0x41, 0x41 } },
		// A restart in the middle starts the table again at 258.
		{ { 0x100, 0x41, 0x100, 0x42, 0x43, 0x102, 0x101 }, { 0x41, 0x42, 0x43, 0x42, 0x43 } },
	};
	for (const Case &c : cases) {
		std::vector<std::pair<unsigned, int>> codes;
		for (unsigned code : c.codes)
			codes.push_back({ code, 9 });
		bool ok = false;
		EXPECT_EQ(c.expected, expand(packCodes(codes), c.expected.size(), &ok));
		EXPECT_TRUE(ok);
	}
}

TEST(AgiLzwTest, TheCodeWidthGrowsToElevenBitsAndStaysThere) {
	// Literals only: one table entry per code, so the width passes 10 bits
	// at entry 511 and 11 bits at 1023, and 2047 entries on stays at 11.
	Bytes data;
	for (int i = 0; i < 5000; i++)
		data.push_back((byte)(i * 7 + (i >> 5)));
	bool ok = false;
	EXPECT_EQ(data, expand(writeLzw(data), data.size(), &ok));
	EXPECT_TRUE(ok);
}

TEST(AgiLzwTest, OutputNeverPassesTheLength) {
	std::vector<std::pair<unsigned, int>> codes = { { 0x100, 9 }, { 0x41, 9 }, { 0x42, 9 }, { 0x102, 9 }, { 0x103, 9 }, { 0x101, 9 } };
	Bytes out(3 + 32, 0xEE);
	Bytes stream = packCodes(codes);
	Agi::expandLzw(stream.data(), (uint32)stream.size(), out.data(), 3);
	EXPECT_EQ(0x41, out[0]);
	EXPECT_EQ(0xEE, out[3]);
}

TEST(AgiLzwTest, BrokenStreamsEndWithoutReadingOutsideTheirTables) {
	// Codes far past the defined entries, and a stream cut short: the
	// expander stops or fills zeros but never runs away, and never writes
	// past the length it is given.
	const size_t kLength = 600;
	// What lies past the length, which must stay as it was.
	const byte kGuard = 0xEE;
	auto expandGuarded = [&](const Bytes &stream, size_t length, bool &ok) {
		Bytes out(length + 32, kGuard);
		ok = Agi::expandLzw(stream.data(), (uint32)stream.size(), out.data(), (uint32)length);
		return out;
	};
	struct Case {
		const char *what;
		std::vector<std::pair<unsigned, int>> codes;
		// The output's start; past the stream's end its zero bits read as
		// literal zeros.
		Bytes start;
	};
	const Case cases[] = {
		// 0x1FF names entry 511, which holds nothing yet: its chain ends at
		// once in zeros.
		{ "undefined codes", { { 0x100, 9 }, { 0x41, 9 }, { 0x1FF, 9 }, { 0x1FE, 9 } }, { 0x41, 0x41, 0x41, 0, 0, 0x41 } },
		{ "one code", { { 0x41, 9 } }, Bytes(kLength, 0) },
		{ "no codes", {}, Bytes(kLength, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		bool ok = false;
		const Bytes out = expandGuarded(packCodes(c.codes), kLength, ok);
		EXPECT_TRUE(ok);
		EXPECT_EQ(c.start, Bytes(out.begin(), out.begin() + c.start.size()));
		EXPECT_EQ(Bytes(32, kGuard), Bytes(out.begin() + kLength, out.end()));
	}
	// Entry 258 is made the prefix of 259 and 259 of 258 (codes 0x41,
	// 259, 258, 0x43, then 258): the chain of 258 never ends, and the
	// expansion stops with what it had.
	{
		bool ok = true;
		const Bytes out = expandGuarded({ 0x41, 0x06, 0x0A, 0x1C, 0x22, 0x10 }, kLength, ok);
		EXPECT_FALSE(ok);
		EXPECT_EQ(Bytes({ 0x41, 0x41, 0, 0, 0x41, 0x43, kGuard }), Bytes(out.begin(), out.begin() + 7));
	}
	// Random bytes, many lengths.
	srand(7);
	for (int n = 0; n < 50; n++) {
		Bytes stream(rand() % 300);
		for (byte &b : stream)
			b = (byte)rand();
		const size_t length = rand() % 2000;
		bool ok = false;
		const Bytes out = expandGuarded(stream, length, ok);
		EXPECT_EQ(Bytes(32, kGuard), Bytes(out.begin() + length, out.end())) << "stream " << n;
	}
}

TEST(AgiPackedPictureTest, ColourNibblesShiftTheStreamByHalfAByte) {
	struct Case {
		Bytes packed;
		Bytes unpacked;
	};
	const Case cases[] = {
		{ { 0xF0, 0xAF, 0x1F, 0xF0 }, { 0xF0, 0x0A, 0xF1, 0xFF } },
		// Two colour commands bring the stream back into line.
		{ { 0xF0, 0x3F, 0x25, 0xF6, 0x01, 0x02, 0xFF }, { 0xF0, 0x03, 0xF2, 0x05, 0xF6, 0x01, 0x02, 0xFF } },
		// Without an end byte the input's end ends the picture.
		{ { 0xF6, 0x10 }, { 0xF6, 0x10 } },
	};
	for (const Case &c : cases) {
		uint8 *in = (uint8 *)malloc(c.packed.size());
		memcpy(in, c.packed.data(), c.packed.size());
		uint32 length = 0;
		uint8 *out = Agi::unpackV3Picture(in, (uint32)c.packed.size(), &length);
		ASSERT_TRUE(out);
		EXPECT_EQ(c.unpacked, Bytes(out, out + length));
		free(out);
		EXPECT_EQ(c.packed, packPicture(c.unpacked));
	}
}

} // namespace
