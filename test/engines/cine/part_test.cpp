// Part bundles and the unpacker, on bundles the test writes.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/cine/pal.h"
#include "engines/cine/part.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace CineFixture;

namespace {

Bytes pattern(size_t n, uint32 seed = 7) {
	Bytes b(n);
	for (size_t i = 0; i < n; ++i) {
		seed = seed * 1103515245u + 12345u;
		b[i] = (byte)(seed >> 16);
	}
	return b;
}

// Unpacks into a buffer of the given size; the bytes and the result.
struct Unpacked {
	bool ok;
	Bytes data;
};

Unpacked unpack(const Bytes &packed, size_t outputSize) {
	Unpacked u;
	u.data.assign(outputSize, 0xEE);
	u.ok = Cine::unpackBundleData(u.data.data(), (uint32)outputSize, packed.data(), (uint32)packed.size());
	return u;
}

TEST(CineUnpackerTest, LiteralRunsOfEverySizeComeBackWhole) {
	for (size_t n : { 1, 7, 8, 9, 264, 265, 1000, 4099 }) {
		const Bytes data = pattern(n, (uint32)n);
		const Unpacked u = unpack(packLiterals(data), n);
		EXPECT_TRUE(u.ok) << n;
		EXPECT_EQ(data, u.data) << n;
	}
}

TEST(CineUnpackerTest, BackReferencesCopyWhatWasProducedByteByByte) {
	struct Case {
		const char *what;
		std::function<void(PackedWriter &)> steps;
		Bytes expected;
	};
	const Case cases[] = {
		// Output grows from the end: the literal "z" is the last byte, then
		// each copied byte is the one distance bytes after it.
		{ "distance 1 repeats one byte", [](PackedWriter &p) { p.literal({ 'z' }).reference(1, 4); },
		  { 'z', 'z', 'z', 'z', 'z' } },
		{ "8-bit distance, two bytes", [](PackedWriter &p) { p.literal({ 'a', 'b', 'c' }).reference(3, 2); },
		  { 'b', 'c', 'a', 'b', 'c' } },
		{ "9-bit distance, three bytes", [](PackedWriter &p) { p.literal({ 1, 2, 3 }).reference(3, 3); },
		  { 1, 2, 3, 1, 2, 3 } },
		{ "10-bit distance, four bytes", [](PackedWriter &p) { p.literal({ 1, 2 }).reference(2, 4); },
		  { 1, 2, 1, 2, 1, 2 } },
		{ "12-bit distance, long run", [](PackedWriter &p) { p.literal({ 9, 8 }).reference(2, 10); },
		  { 9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 9, 8 } },
	};
	for (const Case &c : cases) {
		PackedWriter p;
		c.steps(p);
		const Unpacked u = unpack(p.finish(), c.expected.size());
		EXPECT_TRUE(u.ok) << c.what;
		EXPECT_EQ(c.expected, u.data) << c.what;
	}
}

TEST(CineUnpackerTest, DamagedDataStaysInsideBothBuffers) {
	struct Case {
		const char *what;
		Bytes packed;
		size_t outputSize;
	};
	PackedWriter beyond;
	beyond.literal({ 1, 2 }).reference(40, 3);
	PackedWriter tooMuch;
	tooMuch.literal(pattern(20));
	Bytes shortOfWords = packLiterals(pattern(100));
	shortOfWords.erase(shortOfWords.begin(), shortOfWords.begin() + 40);
	Bytes hugeSize = packLiterals(pattern(10));
	hugeSize[hugeSize.size() - 4] = 0x7F;
	const Case cases[] = {
		{ "reference beyond the produced bytes", beyond.finish(), 5 },
		{ "more output than the buffer holds", tooMuch.finish(), 10 },
		{ "bits run out before the output is whole", shortOfWords, 100 },
		{ "header names a size far beyond the buffer", hugeSize, 10 },
		{ "no header", Bytes { 0, 0, 0, 1 }, 10 },
		{ "length not a whole number of words", Bytes(13, 0), 10 },
	};
	for (const Case &c : cases) {
		// The sanitizer build catches any access outside the buffers.
		const Unpacked u = unpack(c.packed, c.outputSize);
		EXPECT_FALSE(u.ok) << c.what;
	}
}

TEST(CineUnpackerTest, AChecksumThatDoesNotCancelIsReportedButTheOutputStays) {
	PackedWriter p;
	p.literal({ 5, 6, 7 });
	const Unpacked u = unpack(p.finish(true), 3);
	EXPECT_FALSE(u.ok);
	EXPECT_EQ((Bytes { 5, 6, 7 }), u.data);
}


// Packed data is read from its end only: bytes before its first word are
// never fetched, so a stored length that is not a whole number of words
// unpacks the same.
TEST(CineUnpackerTest, PackedDataIsReadFromItsEndWhateverItsLength) {
	PackedWriter p;
	p.literal({ 'a', 'b', 'c' }).reference(3, 4).literal(pattern(20));
	const Bytes words = p.finish();
	const Unpacked whole = unpack(words, p.produced());
	ASSERT_TRUE(whole.ok);
	for (size_t lead : { 1, 2, 3, 5 }) {
		Bytes packed(lead, 0xA5);
		packed.insert(packed.end(), words.begin(), words.end());
		const Unpacked u = unpack(packed, p.produced());
		EXPECT_TRUE(u.ok) << lead << " bytes before the first word";
		EXPECT_EQ(whole.data, u.data) << lead << " bytes before the first word";
	}
}
// The unpacker as it was before it read its bits by words: codes taken
// from a bit buffer and turned round one by one, references copied byte by
// byte. The faster one must give its bytes and its result.
struct BitReverseTable {
	byte values[256];
	BitReverseTable() {
		for (int i = 0; i < 256; ++i) {
			byte r = 0;
			for (int b = 0; b < 8; ++b)
				if (i & (1 << b))
					r |= 0x80 >> b;
			values[i] = r;
		}
	}
};

const BitReverseTable kReversedBits;

struct BitByBitState {
	const byte *source;
	int32 readPos;       // offset of the next word to fetch
	uint32 crc;
	uint64 bits;         // the bits not taken yet, the next one lowest
	int bitCount;
	byte *destination;
	int32 writePos;      // offset of the next byte to write
	uint32 end;          // offset just past the output
	int32 remaining;
	bool damaged;

	// The next n bits (n <= 16), the first taken as the highest.
	uint16 getCode(int n) {
		if (bitCount < n) {
			if (readPos < 0) {
				damaged = true;
				return 0;
			}
			const uint32 word = READ_BE_UINT32(source + readPos);
			readPos -= 4;
			crc ^= word;
			bits |= (uint64)word << bitCount;
			bitCount += 32;
		}
		const uint32 raw = (uint32)(bits & ((1u << n) - 1));
		bits >>= n;
		bitCount -= n;
		const uint32 reversed = ((uint32)kReversedBits.values[raw & 0xFF] << 8) | kReversedBits.values[(raw >> 8) & 0xFF];
		return (uint16)(reversed >> (16 - n));
	}

	int nextBit() { return getCode(1); }

	void literal(int count) {
		remaining -= count;
		if (writePos - (count - 1) < 0) {
			damaged = true;
			return;
		}
		while (count-- && !damaged)
			destination[writePos--] = (byte)getCode(8);
	}

	void reference(int count, int distance) {
		remaining -= count;
		// The whole run must come from bytes already produced and land
		// inside the output.
		if (distance == 0 || writePos - (count - 1) < 0 || (uint32)(writePos + distance) >= end) {
			damaged = true;
			return;
		}
		// Byte by byte: a distance below the count repeats what was copied.
		byte *dst = destination + writePos;
		for (int i = 0; i < count; ++i, --dst)
			*dst = dst[distance];
		writePos -= count;
	}
};

bool unpackBitByBit(byte *destination, uint32 destinationSize, const byte *source, uint32 packedSize) {
	if (packedSize < 12 || (packedSize & 3))
		return false;
	const uint32 unpackedSize = READ_BE_UINT32(source + packedSize - 4);
	if (unpackedSize > destinationSize)
		return false;
	BitByBitState s;
	s.source = source;
	const uint32 firstWord = READ_BE_UINT32(source + packedSize - 12);
	s.crc = READ_BE_UINT32(source + packedSize - 8) ^ firstWord;
	// The first word's bits stand below its highest set bit.
	int top = 31;
	while (top >= 0 && !(firstWord & (1u << top)))
		--top;
	s.bitCount = top > 0 ? top : 0;
	s.bits = top > 0 ? (firstWord & ((1u << top) - 1)) : 0;
	s.readPos = (int32)packedSize - 16;
	s.destination = destination;
	s.end = unpackedSize;
	s.writePos = (int32)unpackedSize - 1;
	s.remaining = (int32)unpackedSize;
	s.damaged = false;
	do {
		if (!s.nextBit()) {
			if (!s.nextBit())
				s.literal(s.getCode(3) + 1);
			else
				s.reference(2, s.getCode(8));
		} else {
			const uint16 c = s.getCode(2);
			if (c == 3) {
				s.literal(s.getCode(8) + 9);
			} else if (c < 2) {
				s.reference(c + 3, s.getCode(c + 9));
			} else {
				const int length = s.getCode(8);
				s.reference(length + 1, s.getCode(12));
			}
		}
	} while (s.remaining > 0 && !s.damaged);
	return !s.damaged && s.crc == 0;
}

TEST(CineUnpackerTest, GivesTheBytesAndResultOfTheBitByBitUnpacker) {
	uint32 seed = 4321;
	auto next = [&seed]() {
		seed = seed * 1103515245u + 12345u;
		return seed >> 8;
	};
	std::vector<Bytes> streams;
	// Written streams: literal runs of every form, references of every form
	// near, far, overlapping their own bytes and from distance 1.
	for (int s = 0; s < 40; ++s) {
		PackedWriter w;
		w.literal(pattern(1 + next() % 40, next()));
		while (w.produced() < 3000) {
			const uint32 kind = next() % 6;
			const uint32 produced = w.produced();
			if (kind == 0) {
				w.literal(pattern(1 + next() % 300, next()));
			} else if (kind == 1) {
				w.reference(1 + (int)(next() % std::min<uint32>(produced, 255)), 2);
			} else if (kind == 2) {
				const int count = 3 + (int)(next() % 2);
				w.reference(1 + (int)(next() % std::min<uint32>(produced, count == 3 ? 511 : 1023)), count);
			} else {
				const int distance = kind == 3 ? 1 + (int)(next() % 9) : 1 + (int)(next() % std::min<uint32>(produced, 4095));
				w.reference(distance, 1 + (int)(next() % 256));
			}
		}
		streams.push_back(w.finish(s % 7 == 3));
	}
	// Words before the first one read: never needed, never in the checksum,
	// also after a stream that ends with literals read a word at a time.
	for (int s = 0; s < 6; ++s) {
		PackedWriter endsWithLiterals;
		endsWithLiterals.literal(pattern(30, next())).reference(7, 20).literal(pattern(20 + s, next()));
		Bytes padded = pattern(4 * (s % 3 + 1), next());
		const Bytes stream = s < 3 ? streams[s] : endsWithLiterals.finish();
		padded.insert(padded.end(), stream.begin(), stream.end());
		streams.push_back(padded);
	}
	// Damaged streams: bits flipped, words cut off the front, and random
	// words after a header that names a size the buffer holds.
	for (int s = 0; s < 40; ++s) {
		Bytes bad = streams[s];
		bad[next() % (bad.size() - 12)] ^= (byte)(1 << (next() % 8));
		streams.push_back(bad);
		Bytes cut(streams[s].begin() + 4 * (1 + next() % 8), streams[s].end());
		streams.push_back(cut);
		Bytes noise = pattern(4 * (3 + next() % 300), next());
		WRITE_BE_UINT32(&noise[noise.size() - 4], next() % 5000);
		streams.push_back(noise);
	}
	for (size_t i = 0; i < streams.size(); ++i) {
		const Bytes &packed = streams[i];
		Bytes expected(6000, 0xEE), got(6000, 0xEE);
		const bool expectedOk = unpackBitByBit(expected.data(), 5000, packed.data(), (uint32)packed.size());
		const bool ok = Cine::unpackBundleData(got.data(), 5000, packed.data(), (uint32)packed.size());
		ASSERT_EQ(expectedOk, ok) << "stream " << i;
		ASSERT_EQ(expected, got) << "stream " << i;
	}
}

class CineBundleTest : public ::testing::Test {
protected:
	void useGame(int gameType, int32 platform, int32 language = Common::EN_ANY, uint32 features = 0) {
		// The engine's globals belong to one engine at a time.
		_rig.reset();
		_rig.reset(new Rig(gameType, platform, language, features));
	}
	void write(const std::string &name, const Bytes &bytes) { _rig->game->writeFile(name, bytes); }
	Bytes entry(const char *name) {
		const int16 index = Cine::findBundleEntry(name);
		if (index < 0)
			return Bytes();
		byte *data = Cine::readBundleEntry(index);
		Bytes b(data, data + Cine::bundleEntryTable[index].unpackedSize);
		delete[] data;
		return b;
	}
	std::unique_ptr<Rig> _rig;
};

TEST_F(CineBundleTest, EntriesAreFoundIgnoringCaseAndReadPlainOrPacked) {
	useGame(Cine::GType_OS, Common::kPlatformPC, Common::EN_ANY);
	const Bytes text = { 'h', 'e', 'l', 'l', 'o', 0 };
	const Bytes image = pattern(3000);
	// A plain entry whose bytes happen to form packed data is still copied.
	const Bytes looksPacked = packLiterals(text);
	Bundle part;
	part.entries = { plainEntry("AUTO00.PRC", text), packedEntry("BG.PI1", image), plainEntry("ODD.BIN", looksPacked) };
	write("PROCS00", bundleBytes(part));
	Cine::loadPart("PROCS00");
	EXPECT_STREQ("PROCS00", Cine::currentPartName);
	EXPECT_EQ(3, Cine::bundleEntryCount);
	EXPECT_EQ(text, entry("auto00.prc"));
	EXPECT_EQ(image, entry("Bg.Pi1"));
	EXPECT_EQ(looksPacked, entry("ODD.BIN"));
	EXPECT_EQ(-1, Cine::findBundleEntry("MISSING"));
}

TEST_F(CineBundleTest, ABundleDeclaringTooMuchKeepsWhatItHolds) {
	useGame(Cine::GType_OS, Common::kPlatformPC, Common::EN_ANY);
	struct Case {
		const char *what;
		Bundle bundle;
		int expectedCount;
	};
	Bundle empty;
	Bundle over255;
	for (int i = 0; i < 300; ++i)
		over255.entries.push_back(plainEntry("E" + std::to_string(i), { (byte)i }));
	Bundle shortTable;
	shortTable.entries = { plainEntry("ONE", { 1 }) };
	shortTable.declaredCount = 40;
	const Case cases[] = {
		{ "count 0", empty, 0 },
		{ "300 entries", over255, 255 },
		{ "count beyond the table in the file", shortTable, 1 },
	};
	for (const Case &c : cases) {
		write("PROCS00", bundleBytes(c.bundle));
		Cine::loadPart("PROCS00");
		EXPECT_EQ(c.expectedCount, Cine::bundleEntryCount) << c.what;
	}
	EXPECT_EQ(-1, Cine::findBundleEntry("E254"));
}

TEST_F(CineBundleTest, AnEntryCutShortByTheEndOfTheFileKeepsItsSizesAndTheBytesThere) {
	useGame(Cine::GType_OS, Common::kPlatformPC, Common::EN_ANY);
	const Bytes image = pattern(3000);
	const Bytes last = pattern(400, 3);
	Bundle part;
	part.entries = { plainEntry("GOOD", { 1, 2, 3 }), packedEntry("BG.PI1", image), plainEntry("LAST", last) };
	const Bytes whole = bundleBytes(part);
	const byte *lastRow = whole.data() + 4 + 2 * 30;
	const uint32 lastOffset = READ_BE_UINT32(lastRow + 14);
	// The file ends 100 bytes into the last entry.
	write("PROCS00", Bytes(whole.begin(), whole.begin() + lastOffset + 100));
	testing::internal::CaptureStderr();
	Cine::loadPart("PROCS00");
	std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("loadPart: entry LAST of PROCS00 is cut short by the end of the file")) << warnings;
	EXPECT_EQ(std::string::npos, warnings.find("entry GOOD")) << warnings;
	EXPECT_EQ(400u, Cine::bundleEntryTable[2].packedSize);
	EXPECT_EQ(400u, Cine::bundleEntryTable[2].unpackedSize);
	EXPECT_EQ((Bytes { 1, 2, 3 }), entry("GOOD"));
	Bytes expected(last.begin(), last.begin() + 100);
	expected.resize(400, 0);
	EXPECT_EQ(expected, entry("LAST"));

	// An offset past the end: the sizes stay, no byte is there. Sizes no
	// buffer can hold are refused: the entry reads as empty.
	Bundle two;
	two.entries = { plainEntry("BEYOND", { 4, 5 }), plainEntry("HUGE", { 6 }) };
	Bytes file = bundleBytes(two);
	file[4 + 14] = 0x7F;
	WRITE_BE_UINT32(&file[4 + 30 + 18], 0xFFFFFFF0u);
	write("PROCS01", file);
	testing::internal::CaptureStderr();
	Cine::loadPart("PROCS01");
	warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("loadPart: entry HUGE of PROCS01 declares sizes 4294967280 and 1, more than can be held")) << warnings;
	EXPECT_EQ((Bytes { 0, 0 }), entry("BEYOND"));
	EXPECT_EQ(Bytes(), entry("HUGE"));
	EXPECT_EQ(0u, Cine::bundleEntryTable[1].packedSize);
	EXPECT_EQ(nullptr, Cine::readBundleEntry(-1));
	EXPECT_EQ(nullptr, Cine::readBundleEntry(200));

	// A file shorter than its header and one cut inside its table hold what
	// they hold; neither stops the game.
	const Bytes headerOnly = { 0 };
	Bytes cutTable = bundleBytes(two);
	cutTable.resize(20);
	const struct {
		const char *what;
		Bytes file;
		const char *warning;
	} shortFiles[] = {
		{ "an empty file", Bytes(), "loadPart: PROCS02 is shorter than its header (0 bytes); it holds no entries" },
		{ "one byte", headerOnly, "loadPart: PROCS02 is shorter than its header (1 bytes); it holds no entries" },
		{ "the table cut", cutTable, "loadPart: PROCS02 ends inside its entry table" },
	};
	for (const auto &c : shortFiles) {
		write("PROCS02", c.file);
		testing::internal::CaptureStderr();
		Cine::loadPart("PROCS02");
		warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(c.warning)) << c.what << ": " << warnings;
		EXPECT_EQ(0, Cine::bundleEntryCount) << c.what;
		EXPECT_STREQ("PROCS02", Cine::currentPartName) << c.what;
	}
}

TEST_F(CineBundleTest, ADamagedPackedEntryIsUsedAsItCameOut) {
	useGame(Cine::GType_OS, Common::kPlatformPC, Common::EN_ANY);
	const Bytes image = pattern(3000);
	Bundle part;
	part.entries = { plainEntry("GOOD", { 1, 2, 3 }), packedEntry("BG.PI1", image), plainEntry("LAST", Bytes(400, 9)) };
	const Bytes whole = bundleBytes(part);
	std::string warnings;
	// The packed entry's checksum start value spoilt: its bytes are used as
	// they came out, with a warning.
	Bytes damaged = whole;
	const byte *row = whole.data() + 4 + 30;
	const uint32 offset = (row[14] << 24) | (row[15] << 16) | (row[16] << 8) | row[17];
	const uint32 packed = (row[18] << 24) | (row[19] << 16) | (row[20] << 8) | row[21];
	damaged[offset + packed - 8] ^= 0x01;
	write("PROCS01", damaged);
	Cine::loadPart("PROCS01");
	testing::internal::CaptureStderr();
	EXPECT_EQ(image, entry("BG.PI1"));
	warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("readBundleEntry: entry BG.PI1 of PROCS01 does not unpack whole")) << warnings;
}

TEST_F(CineBundleTest, FutureWarsOnDosLoadsThePaletteTableOfEveryBundleButTheSoundOne) {
	useGame(Cine::GType_FW, Common::kPlatformPC);
	PalTable pal;
	pal.records = { { "PART01", Bytes(16, 1), Bytes(16, 2) } };
	Bundle part, sound;
	part.entries = { plainEntry("PART01", { 1 }) };
	sound.entries = { plainEntry("SOUND1", { 9, 9 }) };
	write("PART01", bundleBytes(part));
	write("PART01.PAL", palTableBytes(pal));
	write("BASESON.SND", bundleBytes(sound));
	write("baseson.PAL", palTableBytes(PalTable()));
	Cine::loadPart("PART01");
	EXPECT_EQ(1, Cine::palEntriesCount);
	Cine::loadPart("BASESON.SND");
	EXPECT_EQ(1, Cine::palEntriesCount) << "the sound bundle has no palette table";
	// The palette test is case-sensitive while file lookups are not.
	Cine::loadPart("baseson.snd");
	EXPECT_EQ(0, Cine::palEntriesCount);

	Cine::loadPart("PART01");
	uint32 size = 0;
	byte *data = Cine::readSoundBundleEntry("sound1", &size);
	ASSERT_NE(nullptr, data);
	EXPECT_EQ(2u, size);
	delete[] data;
	EXPECT_STREQ("PART01", Cine::currentPartName) << "the bundle before the sound is loaded again";
	EXPECT_EQ(1, Cine::palEntriesCount);
	EXPECT_EQ(nullptr, Cine::readSoundBundleEntry("NOSOUND", &size));
	EXPECT_STREQ("PART01", Cine::currentPartName);
}

TEST_F(CineBundleTest, OperationStealthSearchesItsEditionsBundlesInOrder) {
	// The Amiga demo searches DEMO_OS, then SDSONS.
	useGame(Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo);
	Bundle first, demo, sons;
	first.entries = { plainEntry("START", { 1 }) };
	demo.entries = { plainEntry("INDEMO", { 2 }) };
	sons.entries = { plainEntry("MUSIC", { 3 }) };
	write("FIRST", bundleBytes(first));
	write("DEMO_OS", bundleBytes(demo));
	write("SDSONS", bundleBytes(sons));
	Cine::loadPart("FIRST");
	EXPECT_EQ((Bytes { 3 }), entry("MUSIC"));
	EXPECT_STREQ("SDSONS", Cine::currentPartName) << "the bundle holding the entry stays loaded";
	EXPECT_EQ((Bytes { 2 }), entry("INDEMO"));
	EXPECT_STREQ("DEMO_OS", Cine::currentPartName);
	EXPECT_EQ(-1, Cine::findBundleEntry("NOWHERE"));
	EXPECT_STREQ("SDSONS", Cine::currentPartName) << "the last bundle of the list stays loaded";
}

// Every edition searches its own bundles: a probe entry stored only in
// bundle P is found exactly when P is on the edition's list, and a lookup
// that fails everywhere leaves the list's last bundle loaded.
TEST_F(CineBundleTest, EachOperationStealthEditionSearchesItsOwnBundles) {
	std::vector<std::string> every = { "EGOUBASE", "LABYBASE", "PROCEGOU", "PROCLABY", "SINTRO2", "DEMO_OS",
		"SAMPLES", "SAMPLES2", "SAMPLES3", "SD01A", "SD01B", "SD01C", "SD01D", "SD02", "SD021", "SD022", "SD03",
		"SDSONS", "SDSONS2", "SDSONS3", "SONS31", "SONS32", "SONS33", "SONS34" };
	for (const char *n : { "00", "01", "02", "03", "04", "06", "07", "08", "10", "12", "13", "15", "16" })
		every.push_back(std::string("PROCS") + n);
	for (int i = 0; i <= 6; ++i) {
		every.push_back("PROCS" + std::to_string(i));
		every.push_back("SDS" + std::to_string(i));
	}
	for (int i = 0; i <= 17; ++i)
		every.push_back((i < 10 ? "RSC0" : "RSC") + std::to_string(i));
	for (int i = 1; i <= 9; ++i)
		every.push_back("SONS" + std::to_string(i));
	const std::vector<std::string> probes = { "EGOUBASE", "PROCEGOU", "PROCS10", "RSC01", "RSC17", "SONS1", "SONS9",
		"SONS31", "PROCS1", "PROCS0", "SDS1", "SDSONS", "SD021", "SD02", "SAMPLES", "SAMPLES2", "DEMO_OS" };
	const std::string listA = "EGOUBASE PROCEGOU PROCS10 RSC01 RSC17 SONS1 SONS9";
	const std::string listC = "EGOUBASE PROCS1 SDS1 SD021";
	const struct {
		int32 platform;
		int32 language;
		uint32 features;
		std::string found; // the probes found, in probe order
		const char *last;  // loaded after a lookup that fails everywhere
	} cases[] = {
		{ Common::kPlatformPC, Common::EN_GRB, 0, listA, "SONS9" },
		{ Common::kPlatformPC, Common::EN_GRB, Cine::GFeature_CD, listA, "SONS9" },
		{ Common::kPlatformPC, Common::EN_USA, Cine::GFeature_CD, "EGOUBASE PROCEGOU RSC17 SONS31", "SONS34" },
		{ Common::kPlatformPC, Common::EN_USA, 0, listC, "SINTRO2" },
		{ Common::kPlatformPC, Common::FR_FRA, 0, "EGOUBASE PROCEGOU PROCS10 RSC01 RSC17 SONS31", "SONS34" },
		{ Common::kPlatformPC, Common::DE_DEU, 0, listC, "SINTRO2" },
		{ Common::kPlatformPC, Common::IT_ITA, 0, listC, "SINTRO2" },
		{ Common::kPlatformPC, Common::ES_ESP, Cine::GFeature_CD, listC, "SINTRO2" },
		{ Common::kPlatformPC, Common::ES_ESP, 0, "EGOUBASE PROCS1 SDSONS SD021", "SINTRO2" },
		{ Common::kPlatformPC, Common::JA_JPN, 0, "", "START" },
		{ Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo, "SDSONS DEMO_OS", "SDSONS" },
		{ Common::kPlatformAmiga, Common::FR_FRA, 0, "EGOUBASE PROCS1 PROCS0 SDSONS SD02 SAMPLES SAMPLES2", "SINTRO2" },
		{ Common::kPlatformAtariST, Common::EN_GRB, 0, "EGOUBASE PROCS1 PROCS0 SDSONS SD02 SAMPLES", "SINTRO2" },
		{ Common::kPlatformMacintosh, Common::EN_GRB, 0, "", "START" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.platform) + "/" + std::to_string(c.language) + "/" + std::to_string(c.features));
		useGame(Cine::GType_OS, c.platform, c.language, c.features);
		for (const std::string &n : every) {
			Bundle b;
			b.entries = { plainEntry("IN_" + n, { 1 }) };
			write(n, bundleBytes(b));
		}
		write("START", bundleBytes(Bundle()));
		std::string found;
		for (const std::string &p : probes) {
			Cine::loadPart("START");
			if (Cine::findBundleEntry(("in_" + p).c_str()) >= 0) {
				found += (found.empty() ? "" : " ") + p;
				EXPECT_EQ(p, Cine::currentPartName);
			}
		}
		EXPECT_EQ(c.found, found);
		Cine::loadPart("START");
		EXPECT_EQ(-1, Cine::findBundleEntry("NOWHERE"));
		EXPECT_STREQ(c.last, Cine::currentPartName);
	}
}

TEST_F(CineBundleTest, FutureWarsSearchesOnlyTheLoadedBundle) {
	useGame(Cine::GType_FW, Common::kPlatformAmiga);
	Bundle part;
	part.entries = { plainEntry("HERE", { 1 }) };
	write("PART01", bundleBytes(part));
	Cine::loadPart("PART01");
	EXPECT_EQ(-1, Cine::findBundleEntry("ELSEWHERE"));
	EXPECT_STREQ("PART01", Cine::currentPartName);
}

TEST_F(CineBundleTest, ReadFileReadsALooseFileWhole) {
	useGame(Cine::GType_FW, Common::kPlatformAmiga);
	write("AUTO00.PRC", { 0, 1, 0, 2, 0x50, 0x51 });
	uint32 size = 0;
	byte *data = Cine::readFile("auto00.prc", &size);
	ASSERT_EQ(6u, size);
	EXPECT_EQ(0x51, data[5]);
	delete[] data;
}

TEST_F(CineBundleTest, DumpedEntriesGoOnlyIntoTheDumpFolderUnderPlainNames) {
	useGame(Cine::GType_OS, Common::kPlatformPC, Common::EN_ANY);
	Bundle part;
	part.entries = { plainEntry("SAFE.BIN", { 1, 2 }), plainEntry("../ESCAPE", { 3 }) };
	write("PROCS00", bundleBytes(part));
	// Relative file names are made in the working directory.
	TempDir work("cine-dump");
	ASSERT_EQ(0, chdir(work.c_str()));
	work.makeDir("dumps");
	Cine::dumpPartEntries("PROCS00");
	EXPECT_TRUE(work.exists("dumps/SAFE.BIN"));
	EXPECT_FALSE(work.exists("ESCAPE"));
	EXPECT_EQ(0, chdir("/"));
}

// A script names the part to load: a bundle outside the game's folders,
// though it is there, is refused with a message naming it.
TEST(CineBundleDeathTest, APartOutsideTheGamesFoldersIsRefused) {
	TempDir outside("cine-outside");
	Bundle part;
	part.entries = { plainEntry("AUTO00.PRC", { 1 }) };
	outside.writeFile("P", bundleBytes(part));
	const std::string absolute = outside.file("P");
	const std::string up = "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/P";
	for (const std::string &name : { absolute, up }) {
		EXPECT_EXIT({
			Rig rig(Cine::GType_FW, Common::kPlatformPC);
			Cine::loadPart(name.c_str());
			exit(0);
		}, ::testing::ExitedWithCode(1), "loadPart: the part name '.*' names a file outside the game's folders") << name;
	}
}

TEST(CineBundleDeathTest, MissingFilesAreFatal) {
	struct Case {
		const char *what;
		std::function<void()> act;
		const char *message;
	};
	const Case cases[] = {
		{ "part bundle", [] { Cine::loadPart("NOPART"); }, "Assertion failed partFileHandle.isOpen\\(\\) \\(engines/cine/part, 54\\)" },
		{ "loose file", [] { delete[] Cine::readFile("NOFILE"); }, "readFile\\(\\): Cannot open file NOFILE" },
		{ "palette table", [] { Cine::loadPalTable("NOPAL.X"); }, "Assertion failed palFileHandle.isOpen\\(\\)" },
	};
	for (const Case &c : cases) {
		EXPECT_EXIT({
			Rig rig(Cine::GType_FW, Common::kPlatformPC);
			c.act();
		}, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
