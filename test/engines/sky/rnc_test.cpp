// The RNC method 1 decoder against streams of the test-side packer, and
// against damaged streams that must neither overrun nor pass as good.

#include <gtest/gtest.h>

#include "engines/sky/rnc.h"
#include "test/engines/sky/data_writer.h"

#include <string.h>

using namespace SkyFixture;

namespace {

// Text and pixels with repeats at many distances, as a room picture has.
Bytes detailedData(size_t n) {
	Bytes b(n);
	uint32 seed = 12345;
	for (size_t i = 0; i < n; i++) {
		seed = seed * 1103515245 + 12345;
		const unsigned r = (seed >> 16) & 0xFF;
		b[i] = (i > 40 && r < 160) ? b[i - 1 - (r % 37)] : (byte)r;
	}
	return b;
}

int32 unpack(const Bytes &stream, Bytes &out) {
	Sky::RncDecoder decoder;
	return decoder.unpackM1(stream.data(), (uint32)stream.size(), out.data(), (uint32)out.size());
}

TEST(SkyRnc, CrcOfAbc) {
	Sky::RncDecoder decoder;
	EXPECT_EQ(0x9738, decoder.blockCrc((const byte *)"abc", 3));
	EXPECT_EQ(0x9738, crc16((const byte *)"abc", 3));
	EXPECT_EQ(0, decoder.blockCrc((const byte *)"", 0));
}

TEST(SkyRnc, PackedDataComesBackWhole) {
	struct Case {
		const char *what;
		Bytes data;
		RncOptions options;
	};
	RncOptions manyBlocks;
	manyBlocks.maxPassesPerBlock = 7;
	RncOptions keptTables = manyBlocks;
	keptTables.reuseTables = true;
	Bytes longRun(40000);
	for (size_t i = 0; i < longRun.size(); i++)
		longRun[i] = (byte)(i * 7 + i / 251);
	const Case cases[] = {
		{ "one literal", { 42 }, RncOptions() },
		{ "short text", Bytes((const byte *)"abcabcabcabd", (const byte *)"abcabcabcabd" + 12), RncOptions() },
		{ "detailed picture", detailedData(6000), RncOptions() },
		{ "many blocks", detailedData(3000), manyBlocks },
		{ "later blocks keep the first tables", detailedData(3000), keptTables },
		{ "a literal run longer than one pass holds", longRun, RncOptions() },
	};
	for (const Case &c : cases) {
		const Bytes stream = rncPack(c.data, c.options);
		Bytes out(c.data.size());
		EXPECT_EQ((int32)c.data.size(), unpack(stream, out)) << c.what;
		EXPECT_EQ(c.data, out) << c.what;
	}
}

// A stream at the start of its own output buffer unpacks over itself: it
// is moved to end at the unpacked length and the leeway first.
TEST(SkyRnc, AStreamUnpacksInPlaceWithinItsLeeway) {
	// Runs of a phrase, as a picture's rows repeat: it packs to much less.
	const char *phrase = "rows of one room ";
	Bytes data(3000);
	for (size_t i = 0; i < data.size(); i++)
		data[i] = (byte)(phrase[i % 17] + (i % 211 == 0 ? 1 : 0));
	Bytes stream = rncPack(data);
	const byte leeway = 16;
	stream[16] = leeway;
	ASSERT_LT(stream.size(), data.size());
	Bytes buffer(data.size() + leeway + 8, 0xEE);
	memcpy(buffer.data(), stream.data(), stream.size());
	Sky::RncDecoder decoder;
	EXPECT_EQ((int32)data.size(), decoder.unpackM1(buffer.data(), (uint32)stream.size(), buffer.data(),
	                                                (uint32)(data.size() + leeway)));
	EXPECT_EQ(data, Bytes(buffer.begin(), buffer.begin() + data.size()));
	EXPECT_EQ(Bytes(8, 0xEE), Bytes(buffer.end() - 8, buffer.end())) << "nothing beyond the leeway";

	// An output too small for the leeway is refused before the stream moves.
	Bytes tight(data.size() + leeway, 0xEE);
	memcpy(tight.data(), stream.data(), stream.size());
	EXPECT_EQ(Sky::RncDecoder::kUnpackedCrcError,
	          decoder.unpackM1(tight.data(), (uint32)stream.size(), tight.data(), (uint32)data.size()));
	EXPECT_EQ(stream, Bytes(tight.begin(), tight.begin() + stream.size()));
}

TEST(SkyRnc, ABackReferenceOfDistanceOneRepeatsTheLastByte) {
	RncPass first;
	first.literals = { 'x', 'a' };
	first.distance = 1;
	first.length = 5;
	RncPass last;
	last.literals = { 'z' };
	const Bytes expected = { 'x', 'a', 'a', 'a', 'a', 'a', 'a', 'z' };
	const Bytes stream = rncStream({ { first, last } }, 8, crc16(expected.data(), expected.size()));
	Bytes out(8);
	EXPECT_EQ(8, unpack(stream, out));
	EXPECT_EQ(expected, out);
}

// A table header may name more symbols than a table has entries; the
// symbols of length 0 take no entry, so 16 codes still fit.
TEST(SkyRnc, SymbolsWithoutACodeTakeNoTableEntry) {
	RncPass first;
	first.literals = { 'h', 'o' };
	first.distance = 2;
	first.length = 4;
	RncPass last;
	last.literals = { '!' };
	const Bytes expected = { 'h', 'o', 'h', 'o', 'h', 'o', '!' };
	for (unsigned symbols : { 17u, 31u }) {
		const Bytes stream = rncStream({ { first, last } }, 7, crc16(expected.data(), expected.size()), false, symbols);
		Bytes out(7);
		EXPECT_EQ(7, unpack(stream, out)) << symbols << " symbols";
		EXPECT_EQ(expected, out) << symbols << " symbols";
	}
}

TEST(SkyRnc, FailuresLeaveTheOutputAloneUntilTheUnpackedCrc) {
	const Bytes data = detailedData(500);
	const Bytes good = rncPack(data);
	struct Case {
		const char *what;
		Bytes stream;
		int32 result;
		bool outputUntouched;
	};
	Bytes noSignature = good;
	noSignature[3] = 2;  // method 2
	Bytes packedCrc = good;
	packedCrc[30] ^= 0x10;
	Bytes unpackedCrc = good;
	unpackedCrc[12] ^= 1;
	Bytes shortPacked = good;
	shortPacked.resize(40);
	const Case cases[] = {
		{ "not RNC", noSignature, Sky::RncDecoder::kNotPacked, true },
		{ "too short for a header", Bytes(good.begin(), good.begin() + 10), Sky::RncDecoder::kNotPacked, true },
		{ "damaged packed data", packedCrc, Sky::RncDecoder::kPackedCrcError, true },
		{ "packed length beyond the input", shortPacked, Sky::RncDecoder::kPackedCrcError, true },
		{ "wrong unpacked CRC", unpackedCrc, Sky::RncDecoder::kUnpackedCrcError, false },
	};
	for (const Case &c : cases) {
		Bytes out(data.size(), 0xEE);
		EXPECT_EQ(c.result, unpack(c.stream, out)) << c.what;
		if (c.outputUntouched)
			EXPECT_EQ(Bytes(data.size(), 0xEE), out) << c.what;
		else
			EXPECT_EQ(data, out) << c.what;
	}
}

// Streams that ask for what the output cannot give stop at its bounds.
TEST(SkyRnc, DamagedStreamsStopInsideTheOutput) {
	RncPass before;
	before.literals = { 'a' };
	before.distance = 5;  // reaches before the start
	before.length = 3;
	RncPass end;
	RncPass longer;
	longer.literals = Bytes(20, 'q');
	struct Case {
		const char *what;
		Bytes stream;
		size_t outputSize;
	};
	const Case cases[] = {
		{ "reference before the output", rncStream({ { before, end } }, 4, 0), 4 },
		{ "literals past the output's end", rncStream({ { longer } }, 8, 0), 8 },
		{ "more output than the buffer holds", rncPack(detailedData(100)), 50 },
	};
	for (const Case &c : cases) {
		Bytes out(c.outputSize + 16, 0xEE);
		Sky::RncDecoder decoder;
		EXPECT_EQ(Sky::RncDecoder::kUnpackedCrcError,
		          decoder.unpackM1(c.stream.data(), (uint32)c.stream.size(), out.data(), (uint32)c.outputSize))
		    << c.what;
		EXPECT_EQ(Bytes(16, 0xEE), Bytes(out.end() - 16, out.end())) << c.what;
	}
}

} // End of anonymous namespace
