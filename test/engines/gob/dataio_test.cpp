// Reading game data from STK archives and plain files, and unpacking.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/util.h"
#include "engines/gob/dataio.h"
#include "test/engines/gob/stk_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <memory>
#include <string>

using GobFixture::Bytes;
using GobFixture::StkArchive;
using GobFixture::StkEntry;
using GobFixture::packLzss;
using GobFixture::writeStk;

namespace {

Bytes textBytes(const std::string &s) {
	return Bytes(s.begin(), s.end());
}

Bytes unpack(const Bytes &packed, uint32 destSize) {
	Bytes out(destSize, 0xEE);
	const uint32 n = Gob::DataIO::unpackData(packed.data(), (uint32)packed.size(), out.data(), destSize);
	out.resize(n);
	return out;
}

Bytes readAll(Gob::DataIO &io, const char *name) {
	const int32 size = io.getDataSize(name);
	std::unique_ptr<byte[]> data(io.getData(name));
	return Bytes(data.get(), data.get() + size);
}

TEST(GobUnpack, PackedStreamsGiveBackTheirData) {
	Bytes noise;
	uint32 seed = 12345;
	for (int i = 0; i < 3000; i++) {
		seed = seed * 1103515245 + 12345;
		noise.push_back((byte)(seed >> 16));
	}
	Bytes scene;
	for (int i = 0; i < 6000; i++)
		scene.push_back((byte)((i % 37) < 20 ? i / 300 : (i * 7) & 0x1F));
	struct Case {
		const char *what;
		Bytes data;
	} cases[] = {
		{ "text with repeats", textBytes("the goblins, the goblins, the goblins went home") },
		{ "a long run (a reference overlapping its own output)", Bytes(500, 'x') },
		{ "spaces (references into the preset window)", Bytes(40, ' ') },
		{ "noise", noise },
		{ "a picture-like run longer than the window", scene },
		{ "one byte", Bytes(1, 7) },
	};
	for (const Case &c : cases) {
		const Bytes packed = packLzss(c.data);
		EXPECT_EQ(c.data.size(), Gob::DataIO::unpackedSize(packed.data(), (uint32)packed.size())) << c.what;
		EXPECT_EQ(c.data, unpack(packed, (uint32)c.data.size())) << c.what;
	}
}

TEST(GobUnpack, OutputStopsAtTheStoredSizeAndBadStreamsStaySafe) {
	// A reference of 18 spaces from the preset window, but only 5 wanted.
	const Bytes shortRef = { 5, 0, 0, 0, 0x00, 0x00, 0x0F };
	EXPECT_EQ(Bytes(5, ' '), unpack(shortRef, 5));

	// The stream ends after two literals of the ten it promises: the rest
	// reads as zeros and the count says how much was real.
	const Bytes truncated = { 10, 0, 0, 0, 0xFF, 'a', 'b' };
	Bytes out(10, 0xEE);
	EXPECT_EQ(2u, Gob::DataIO::unpackData(truncated.data(), (uint32)truncated.size(), out.data(), 10));
	EXPECT_EQ('a', out[0]);
	EXPECT_EQ(0, out[9]);

	// A size no stream of this length can produce is capped, so a bad
	// entry cannot make the engine allocate gigabytes.
	const Bytes huge = { 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x0F };
	EXPECT_GE(27u, Gob::DataIO::unpackedSize(huge.data(), (uint32)huge.size()));
	const Bytes tiny = { 1, 0 };
	EXPECT_EQ(0u, Gob::DataIO::unpackedSize(tiny.data(), (uint32)tiny.size()));
	EXPECT_EQ(0u, Gob::DataIO::unpackData(tiny.data(), (uint32)tiny.size(), out.data(), 10));
}

// The unpacker as it was before it decoded straight into its output: a
// 4096-byte ring, a byte at a time. The faster one must give its bytes.
uint32 ringUnpack(const byte *src, uint32 srcSize, byte *dest, uint32 destSize) {
	if (srcSize < 4)
		return 0;
	const uint32 size = MIN(READ_LE_UINT32(src), destSize);
	const byte *in = src + 4;
	const byte *const end = src + srcSize;
	byte window[4096];
	memset(window, ' ', 4078);
	memset(window + 4078, 0, sizeof(window) - 4078);
	uint32 r = 4078;
	uint32 written = 0;
	uint16 control = 0;
	while (written < size) {
		control >>= 1;
		if (!(control & 0x100)) {
			if (in >= end)
				break;
			control = *in++ | 0xFF00;
		}
		if (control & 1) {
			if (in >= end)
				break;
			const byte b = *in++;
			dest[written++] = b;
			window[r] = b;
			r = (r + 1) & 4095;
			continue;
		}
		if (end - in < 2)
			break;
		const uint32 p = in[0] | ((in[1] & 0xF0) << 4);
		const uint32 n = (in[1] & 0x0F) + 3;
		in += 2;
		for (uint32 i = 0; i < n && written < size; i++) {
			const byte b = window[(p + i) & 4095];
			dest[written++] = b;
			window[r] = b;
			r = (r + 1) & 4095;
		}
	}
	if (written < size)
		memset(dest + written, 0, size - written);
	return written;
}

TEST(GobUnpack, GivesTheBytesOfTheRingUnpackerOnPackedAndRandomStreams) {
	std::vector<Bytes> streams;
	// The packer's streams: literals, references near and far, into the
	// preset window and overlapping their own output, longer than the window.
	Bytes picture;
	uint32 seed = 7;
	for (int i = 0; i < 12000; i++) {
		seed = seed * 1103515245 + 12345;
		const int x = i % 320, y = i / 320;
		picture.push_back(y < 20 + x % 13 ? (byte)(16 + y / 8 + ((x + y) & 3)) : (byte)(48 + (seed >> 16) % 6));
	}
	for (const Bytes &data : { textBytes("the goblins, the goblins, the goblins went home"), Bytes(700, 'x'),
	                           Bytes(40, ' '), Bytes(30, 0), picture })
		streams.push_back(packLzss(data));
	// Random streams: any flags, positions and lengths, cut anywhere; some
	// mostly references, which run into the preset window's spaces and zeros.
	for (int i = 0; i < 300; i++) {
		seed = seed * 1103515245 + 12345;
		ByteWriter w;
		w.le32((seed >> 8) % 9000);
		const int length = (int)((seed >> 4) % 2500);
		const bool references = i % 3 == 0;
		for (int k = 0; k < length; k++) {
			seed = seed * 1103515245 + 12345;
			const byte b = (byte)(seed >> 16);
			w.u8(references && k % 17 == 0 ? (byte)(b & 0x11) : b);
		}
		streams.push_back(w.bytes());
	}
	for (size_t i = 0; i < streams.size(); i++) {
		const Bytes &packed = streams[i];
		const uint32 declared = READ_LE_UINT32(packed.data());
		for (uint32 destSize : { declared, declared / 2, declared + 5, 1u }) {
			Bytes expected(destSize + 64, 0xEE), got(destSize + 64, 0xEE);
			const uint32 n = ringUnpack(packed.data(), (uint32)packed.size(), expected.data(), destSize);
			ASSERT_EQ(n, Gob::DataIO::unpackData(packed.data(), (uint32)packed.size(), got.data(), destSize))
			    << "stream " << i << ", room for " << destSize;
			ASSERT_EQ(expected, got) << "stream " << i << ", room for " << destSize;
		}
	}
}

class GobDataIOTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_game.path()); }

	void writeArchive(const char *name, const std::vector<StkEntry> &entries) {
		StkArchive stk;
		stk.entries = entries;
		_game.writeFile(name, writeStk(stk));
	}

	TempGameDir _game{ "gob" };
	Gob::DataIO _io{ nullptr };
};

TEST_F(GobDataIOTest, EntriesPlainAndPackedReadByNameInAnyCase) {
	const Bytes script = textBytes("script bytes script bytes script bytes");
	writeArchive("intro.stk", { { "INTRO.TOT", script, true }, { "intro.inf", textBytes("font.let"), false },
	                            { "ABCDEFGHI.LET", textBytes("13"), false }, { std::string("\x85T\x92.SND"), textBytes("s"), false } });
	_game.writeFile("plain.dat", textBytes("outside"));
	_io.openDataFile("intro");

	EXPECT_EQ(script.size(), (size_t)_io.getDataSize("intro.tot"));
	EXPECT_EQ(script, readAll(_io, "intro.tot"));
	EXPECT_EQ(textBytes("font.let"), readAll(_io, "INTRO.INF"));
	EXPECT_EQ(textBytes("13"), readAll(_io, "abcdefghi.let"));
	EXPECT_EQ(textBytes("s"), readAll(_io, "ETT.snd"));
	EXPECT_EQ(textBytes("outside"), readAll(_io, "plain.dat"));
	EXPECT_EQ(-1, _io.openData("missing.dat"));
}

TEST_F(GobDataIOTest, ChunksKeepTheirOwnPositionsAndStopAtTheirEnd) {
	writeArchive("intro.stk", { { "a.dat", textBytes("AAAAAAAA"), false }, { "b.dat", textBytes("0123456789"), false } });
	_io.openDataFile("intro.stk");
	const int16 a = _io.openData("a.dat");
	const int16 b = _io.openData("b.dat");
	ASSERT_GE(a, 50);
	ASSERT_GE(b, 50);
	byte buf[16] = {};
	EXPECT_EQ(4, _io.readData(b, buf, 4));
	EXPECT_EQ('A', _io.readDataByte(a));
	EXPECT_EQ('4', _io.readDataByte(b));
	// Origin 2 moves from the current position like origin 1.
	_io.seekData(b, 2, 2);
	EXPECT_EQ(7, _io.getDataPos(b));
	EXPECT_EQ(3, _io.readData(b, buf, 16));
	EXPECT_EQ('7', buf[0]);
	EXPECT_EQ(0, _io.readData(b, buf, 16));
	_io.seekData(b, -100, 0);
	EXPECT_EQ(0, _io.readData(b, buf, 16));
	_io.closeData(a);
	_io.closeData(b);
	// Handles that name no open chunk or file read nothing.
	for (int16 bad : { (int16)-1, (int16)29, (int16)40, (int16)56, (int16)127, (int16)500 }) {
		EXPECT_EQ(0, _io.readData(bad, buf, 4)) << bad;
		_io.seekData(bad, 3, 0);
		EXPECT_EQ(0, _io.getDataPos(bad)) << bad;
		_io.closeData(bad);
	}
}

// Measuring a packed entry moves the archive file: the chunk read before
// must seek back to its own position.
TEST_F(GobDataIOTest, MeasuringAPackedEntryDoesNotDisturbAnOpenChunk) {
	writeArchive("intro.stk", { { "a.dat", textBytes("0123456789"), false },
	                            { "p.dat", textBytes("packed packed packed"), true } });
	_io.openDataFile("intro.stk");
	const int16 a = _io.openData("a.dat");
	ASSERT_GE(a, 50);
	byte buf[4] = {};
	ASSERT_EQ(2, _io.readData(a, buf, 2));
	EXPECT_EQ(20, _io.getDataSize("p.dat"));
	ASSERT_EQ(2, _io.readData(a, buf, 2));
	EXPECT_EQ('2', buf[0]);
	EXPECT_EQ('3', buf[1]);
	_io.closeData(a);
}

TEST_F(GobDataIOTest, LookupOrderFollowsTheArchiveSlots) {
	writeArchive("first.stk", { { "intro.tot", textBytes("first"), false }, { "x.dat", textBytes("x"), false } });
	writeArchive("second.stk", { { "intro.tot", textBytes("second"), false }, { "only2.dat", textBytes("2"), false } });
	writeArchive("third.stk", { { "only3.dat", textBytes("3"), false } });
	_game.writeFile("x.dat", textBytes("plain x"));
	_io.openDataFile("first");
	_io.openDataFile("second", true);
	_io.openDataFile("third");
	EXPECT_EQ(textBytes("first"), readAll(_io, "intro.tot"));

	// Four open chunks of the first archive end the archive search: a fifth
	// name falls back to the plain file.
	int16 handles[4];
	for (int16 &h : handles)
		h = _io.openData("x.dat");
	const int16 fifth = _io.openData("x.dat");
	EXPECT_LT(fifth, 30);
	EXPECT_EQ('p', _io.readDataByte(fifth));
	_io.closeData(fifth);
	EXPECT_EQ(-1, _io.openData("only2.dat"));
	for (int16 h : handles)
		_io.closeData(h);

	// Closing the ITK archive frees slot 1: the walk stops there, so the
	// third archive is not searched.
	_io.closeDataFile(true);
	EXPECT_EQ(-1, _io.openData("only3.dat"));
	_io.openDataFile("second");
	EXPECT_GE(_io.openData("only3.dat"), 50);
}

TEST_F(GobDataIOTest, DamagedArchivesAndUnsafeNamesStaySafe) {
	// Three entries listed, one whole entry record there; its data runs
	// past the end of the file.
	ByteWriter w;
	w.le16(3).text("cut.dat", 13).le32(1000).le32(24).u8(0).tag("ta");
	_game.writeFile("bad.stk", w.bytes());
	_io.openDataFile("bad.stk");
	EXPECT_EQ(2, _io.getDataSize("cut.dat"));
	EXPECT_EQ(textBytes("ta"), readAll(_io, "cut.dat"));

	// A packed entry whose stored size claims far more than its stream.
	ByteWriter p;
	p.le16(1).text("big.dat", 13).le32(7).le32(24).u8(1).le32(0x7FFFFFFF).u8(0xFF).tag("ab");
	_game.writeFile("packed.stk", p.bytes());
	_io.openDataFile("packed.stk");
	std::unique_ptr<byte[]> big(_io.getUnpackedData("big.dat"));
	ASSERT_NE(nullptr, big);
	EXPECT_EQ('a', big[0]);

	_game.writeFile("safe.dat", textBytes("ok"));
	for (const char *name : { "../safe.dat", "/etc/passwd", "sub/safe.dat", "c:safe.dat", "..\\safe.dat" })
		EXPECT_EQ(-1, _io.openData(name)) << name;
	EXPECT_GE(_io.openData("SAFE.DAT"), 0);
}

} // End of anonymous namespace

// The sanitizer's view of the heap, where the build has one: it tells how
// far a block reaches.
extern "C" void *__asan_region_is_poisoned(void *begin, size_t size) __attribute__((weak));

namespace {

// Every reader of game data takes the size the archive reports and reads
// that many bytes of the buffer it is given: for a packed entry that claims
// more bytes than its stream can make, the two must still agree.
TEST_F(GobDataIOTest, APackedEntryClaimingMoreThanItsStreamGivesAsManyBytesAsItsSizeSays) {
	if (!__asan_region_is_poisoned)
		GTEST_SKIP() << "needs the sanitizer's view of the heap";
	// One control byte of eight literals makes 8 bytes, whatever the claim;
	// an entry of 2 bytes holds not even its unpacked size.
	struct Case {
		const char *what;
		Bytes stored;
		size_t made;
	};
	ByteWriter thousand, hundredThousand;
	thousand.le32(1000).u8(0xFF).tag("abcdefgh");
	hundredThousand.le32(100000).u8(0xFF).tag("abcdefgh");
	const Case cases[] = {
		{ "a claim of 1000 bytes", thousand.bytes(), 8 },
		{ "a claim of 100000 bytes", hundredThousand.bytes(), 8 },
		{ "an entry shorter than its size field", textBytes("ab"), 0 },
	};
	for (const Case &c : cases) {
		ByteWriter p;
		p.le16(1).text("big.dat", 13).le32((uint32)c.stored.size()).le32(24).u8(1);
		Bytes file = p.bytes();
		file.insert(file.end(), c.stored.begin(), c.stored.end());
		_game.writeFile("packed.stk", file);
		_io.openDataFile("packed.stk");
		const int32 size = _io.getDataSize("big.dat");
		std::unique_ptr<byte[]> data(_io.getData("big.dat"));
		ASSERT_NE(nullptr, data) << c.what;
		ASSERT_GE(size, (int32)c.made) << c.what;
		EXPECT_EQ(0, memcmp(data.get(), "abcdefgh", c.made)) << c.what;
		EXPECT_EQ(nullptr, __asan_region_is_poisoned(data.get(), (size_t)size))
			<< c.what << ": the archive reports " << size << " bytes";
		_io.closeDataFile();
	}
}

TEST_F(GobDataIOTest, FatalErrorsNameTheirData) {
	EXPECT_DEATH(_io.getDataSize("nowhere.dat"), "Can't find data \"nowhere.dat\"");
	EXPECT_DEATH(_io.openDataFile("nowhere"), "Can't open data file \"nowhere.stk\"");
	writeArchive("a.stk", {});
	EXPECT_DEATH({
		for (int i = 0; i < 9; i++)
			_io.openDataFile("a");
	}, "Data file slots are full");
}

} // End of anonymous namespace
