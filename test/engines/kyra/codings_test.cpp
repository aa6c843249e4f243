// The picture codings (Format 3, Format 80, Format 40), the CPS file and
// the Amiga planar conversion.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

using Kyra::Screen;

// The buffer is 8 bytes longer than the room the decoder is told of and filled with 0xEE, so
// out[room] is the first guard byte. It comes back whole, guard included; the callers cut it to
// the bytes written.
std::vector<byte> decode80(const std::vector<byte> &src, uint32 room, uint32 *written = nullptr) {
	std::vector<byte> out(room + 8, 0xEE);
	const uint32 n = Screen::decodeFrame4(src.data(), (uint32)src.size(), out.data(), room);
	if (written)
		*written = n;
	out.resize(room + 8);
	return out;
}

TEST(Format80Test, CodesDecodeAsTheirTableSays) {
	struct Case {
		const char *what;
		std::vector<byte> src;
		uint32 room;
		std::vector<byte> expected;
	};
	// In the first case 0x83 is a literal of 3 bytes, and 0x00 0x03 copies (0 >> 4) + 3 = 3 bytes
	// from distance 3. 0x10 0x01 copies 4 bytes from distance 1, which repeats the last byte. 0xC1
	// 0 0 copies 1 + 3 = 4 bytes from position 0, and 0xFF 5 0 0 0 copies 5 from there.
	const Case cases[] = {
		{ "literal then a copy from distance 3", { 0x83, 1, 2, 3, 0x00, 0x03, 0x80 }, 6, { 1, 2, 3, 1, 2, 3 } },
		{ "fill", { 0xFE, 5, 0, 9, 0x80 }, 5, { 9, 9, 9, 9, 9 } },
		{ "fill cut to the room left", { 0xFE, 5, 0, 9, 0x80 }, 3, { 9, 9, 9 } },
		{ "a copy reads what it has just written", { 0x81, 4, 0x10, 0x01, 0x80 }, 5, { 4, 4, 4, 4, 4 } },
		{ "absolute copy", { 0x82, 1, 2, 0xC1, 0, 0, 0x80 }, 6, { 1, 2, 1, 2, 1, 2 } },
		{ "long copy", { 0x82, 7, 8, 0xFF, 5, 0, 0, 0, 0x80 }, 7, { 7, 8, 7, 8, 7, 8, 7 } },
		{ "the end code ends early", { 0x81, 1, 0x80, 0x81, 2 }, 4, { 1 } },
	};
	for (const Case &c : cases) {
		uint32 written = 0;
		const std::vector<byte> out = decode80(c.src, c.room, &written);
		EXPECT_EQ(c.expected.size(), written) << c.what;
		// Compared up to written, because a stream may end before its room is full: the last case
		// has room for 4 bytes and writes 1.
		EXPECT_EQ(c.expected, std::vector<byte>(out.begin(), out.begin() + written)) << c.what;
		EXPECT_EQ(0xEE, out[c.room]) << c.what << ": wrote past its room";
	}
}

TEST(Format80Test, ReferencesOutsideTheOutputEndTheDecoding) {
	const std::vector<std::vector<byte> > bad = {
		{ 0x81, 1, 0x00, 0x05, 0x80 },    // distance 5 before 1 byte
		{ 0x81, 1, 0x00, 0x00, 0x80 },    // distance 0: the byte being written
		{ 0x81, 1, 0xC0, 4, 0, 0x80 },    // position 4 of 1 written
		{ 0xFF, 3, 0, 0, 0, 0x80 },       // position 0 before anything
		{ 0x85, 1, 2 },                   // literal cut by the end of the data
		{ 0xFE, 5 },                      // fill cut
	};
	// One capture spans the six streams, so the check after the loop asks for at least one warning
	// that names the format, not for one per stream.
	testing::internal::CaptureStderr();
	for (const std::vector<byte> &src : bad) {
		uint32 written = 0;
		const std::vector<byte> out = decode80(src, 16, &written);
		// The most comes from the cut literal: 0x85 promises 5 bytes, 2 are there, and those 2 may
		// be written.
		EXPECT_LE(written, 2u);
		EXPECT_EQ(0xEE, out[16]);
	}
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Format 80"));
}

TEST(Format80Test, TheEncoderOutputDecodesToItsInput) {
	struct Case {
		const char *what;
		std::vector<byte> data;
	};
	std::vector<byte> room = roomPicture(1);
	// Starts at row 70 of the picture and takes 3000 bytes, a little over 9 rows.
	std::vector<byte> line(room.begin() + 320 * 70, room.begin() + 320 * 70 + 3000);
	// Zeros with a lone byte at multiples of 300: index 300 holds (byte)300 = 44, index 600 holds
	// 88. Index 0 stays zero, so the first run is 300 long and the following full ones 299.
	std::vector<byte> runs(2000, 0);
	for (size_t i = 0; i < runs.size(); i += 300)
		runs[i] = (byte)i;
	// The period is 9, but "abc" also repeats inside it, so there are short matches as well as
	// longer ones to find.
	std::vector<byte> repeats;
	for (int i = 0; i < 900; ++i)
		repeats.push_back((byte)("abcabcabd"[i % 9]));
	const Case cases[] = {
		{ "one byte", { 7 } },
		{ "scenery", line },
		{ "long runs", runs },
		{ "repeats", repeats },
		{ "64 equal bytes and one more", std::vector<byte>(65, 3) },
	};
	for (const Case &c : cases) {
		// Room for data that does not shrink: a literal code carries at most 63 bytes, which costs
		// one code byte for each 63, one more for the remainder and one for the end code. For 65
		// bytes that is 68, and the buffer has 65 + 1 + 4 = 70.
		std::vector<byte> packed(c.data.size() + c.data.size() / 63 + 4);
		const uint32 size = Screen::encodeShapeAndCalculateSize(c.data.data(), packed.data(), (uint32)c.data.size());
		ASSERT_LE(size, packed.size()) << c.what;
		// The returned size counts the end code, so the last byte of the stream must be 0x80.
		EXPECT_EQ(0x80, packed[size - 1]) << c.what;
		packed.resize(size);
		uint32 written = 0;
		const std::vector<byte> out = decode80(packed, (uint32)c.data.size(), &written);
		EXPECT_EQ(c.data.size(), written) << c.what;
		EXPECT_EQ(c.data, std::vector<byte>(out.begin(), out.begin() + c.data.size())) << c.what;
	}
	// Repeats and runs shrink.
	std::vector<byte> packed(runs.size() * 2);
	EXPECT_LT(Screen::encodeShapeAndCalculateSize(runs.data(), packed.data(), (uint32)runs.size()), 100u);
}

// Decodes as the codes read, one byte after the other: the model the
// block copies of the decoder must match.
uint32 decode80ByteByByte(const std::vector<byte> &src, byte *dst, uint32 dstSize) {
	size_t s = 0;
	uint32 written = 0;
	// Reads dst again for each byte, so a copy that overlaps its own output picks up what it has
	// just written: from = written - 1 with count 4 repeats the last byte 4 times. A block move
	// would not do this, which is what the comparison is about.
	auto copy = [&](uint32 from, uint32 count) {
		for (uint32 k = 0; k < count && written < dstSize; ++k)
			dst[written++] = dst[from + k];
	};
	while (written < dstSize && s < src.size()) {
		const byte code = src[s++];
		// Counts the bytes after the code itself; each branch checks it before it reads operands.
		const size_t left = src.size() - s;
		if (!(code & 0x80)) {
			if (!left)
				break;
			// The low four bits of the code are the high bits of a 12-bit distance and the next
			// three are the count less 3: 0x12 0x34 copies 4 bytes from distance 0x234 = 564.
			// Counts run from 3 to 10.
			const uint32 distance = ((code & 0x0F) << 8) | src[s++];
			// Either distance would read a byte not written yet, so decoding ends with what is
			// there.
			if (distance == 0 || distance > written)
				break;
			copy(written - distance, (code >> 4) + 3);
		} else if (code == 0x80) {
			// Has to be tested before the literals, or 0x80 would pass for a literal of no bytes
			// and decoding would go on.
			break;
		} else if (code < 0xC0) {
			// A literal cut by the end of the data still delivers the bytes it has, unlike the
			// other codes, which write nothing when operands are missing.
			for (uint32 k = 0; k < (code & 0x3Fu) && s < src.size() && written < dstSize; ++k)
				dst[written++] = src[s++];
		} else if (code == 0xFE) {
			// Two bytes of count, low byte first, and the value. 0xFE is taken out before the
			// copies below, where its low bits would read as a count of 0x3E + 3.
			if (left < 3)
				break;
			for (uint32 k = 0; k < (uint32)(src[s] | src[s + 1] << 8) && written < dstSize; ++k)
				dst[written++] = src[s + 2];
			s += 3;
		} else {
			// 0xFF has a 16-bit count and a 16-bit position; 0xC0 to 0xFD have just the position
			// and keep the count less 3 in their low six bits, so they copy 3 to 64 bytes.
			const size_t operands = code == 0xFF ? 4 : 2;
			if (left < operands)
				break;
			const uint32 count = code == 0xFF ? (uint32)(src[s] | src[s + 1] << 8) : (code & 0x3Fu) + 3;
			const uint32 position = code == 0xFF ? (uint32)(src[s + 2] | src[s + 3] << 8) : (uint32)(src[s] | src[s + 1] << 8);
			s += operands;
			// Only the start must lie in what is written. The end may pass it, since the copy
			// produces those bytes as it goes.
			if (position >= written)
				break;
			copy(position, count);
		}
	}
	return written;
}

TEST(Format80Test, BlockCopiesMatchAByteByByteDecoding) {
	// Streams of every code with every run length the decoder moves in
	// blocks (1 to 63 literal bytes, fills, copies overlapping what they
	// write at small and large distances), decoded whole, cut short at
	// many places and into too small an output.
	uint32 r = 12345;
	// A generator with a fixed seed, so that a failure repeats on the next run. The result is 0 to
	// n - 1 and n must not be 0; the low 8 bits are dropped because in such a generator they
	// repeat after short periods.
	auto next = [&](uint32 n) { r = r * 1103515245u + 12345u; return (r >> 8) % n; };
	for (int stream = 0; stream < 40; ++stream) {
		std::vector<byte> src;
		uint32 written = 0;
		// The longest code adds 500 bytes, so a stream ends below 6500 and its positions fit their
		// two bytes.
		while (written < 6000) {
			// The first 64 bytes are literals, which gives the copies something to refer to.
			const uint32 kind = written < 64 ? 0 : next(5);
			if (kind == 0) {
				const uint32 n = 1 + next(63);
				src.push_back((byte)(0x80 | n));
				for (uint32 k = 0; k < n; ++k)
					src.push_back((byte)next(256));
				written += n;
			} else if (kind == 1) {
				const uint32 n = 1 + next(stream % 2 ? 40 : 300);
				src.insert(src.end(), { 0xFE, (byte)(n & 0xFF), (byte)(n >> 8), (byte)next(256) });
				written += n;
			} else if (kind == 2) {
				// n is 3 to 10, what three bits hold. Distances reach up to 4095 in every third
				// stream, the largest that 12 bits hold, and stay within 20 in the others so that
				// overlaps are frequent.
				const uint32 n = 3 + next(8), distance = 1 + next(std::min<uint32>(written, stream % 3 ? 20 : 4095));
				src.insert(src.end(), { (byte)(((n - 3) << 4) | (distance >> 8)), (byte)(distance & 0xFF) });
				written += n;
			} else if (kind == 3) {
				// n stops at 63, so the code is at most 0xC0 | 60 = 0xFC and cannot turn into the
				// fill or the long copy. The position is one of the last 70 bytes, so longer
				// copies often run into their own output.
				const uint32 n = 3 + next(61), position = written - 1 - next(std::min<uint32>(written, 70));
				src.insert(src.end(), { (byte)(0xC0 | (n - 3)), (byte)(position & 0xFF), (byte)(position >> 8) });
				written += n;
			} else {
				const uint32 n = 1 + next(500), position = written - 1 - next(std::min<uint32>(written, 100));
				src.insert(src.end(), { 0xFF, (byte)(n & 0xFF), (byte)(n >> 8), (byte)(position & 0xFF), (byte)(position >> 8) });
				written += n;
			}
		}
		src.push_back(0x80);
		// The whole stream with its end code, then prefixes that may stop in the middle of a
		// code's operands. The random cut can be 0, an empty stream.
		for (const size_t cut : { src.size(), src.size() / 3, src.size() / 2 + 1, (size_t)next((uint32)src.size()) }) {
			const std::vector<byte> part(src.begin(), src.begin() + cut);
			for (const uint32 room : { written, 4000u, 1u + next(written) }) {
				// The 64 guard bytes are part of the comparison, so a block move that runs over
				// the room fails even when the returned count is right.
				std::vector<byte> expected(room + 64, 0xEE), out(room + 64, 0xEE);
				const uint32 n = decode80ByteByByte(part, expected.data(), room);
				ASSERT_EQ(n, Screen::decodeFrame4(part.data(), (uint32)part.size(), out.data(), room)) << stream << " " << cut << " " << room;
				ASSERT_EQ(expected, out) << stream << " " << cut << " " << room;
			}
		}
	}
}

TEST(Format3Test, RunsAndLiteralsDecode) {
	struct Case {
		std::vector<byte> src;
		uint32 room;
		std::vector<byte> expected;
	};
	// A code of 0 takes a 16-bit count, high byte first: 0x01 0x00 is 256. Codes with the top bit
	// set are negated run lengths, 0xFE for 2 and 0xFD for 3; the others are literal counts. The
	// last two cases are cut by the room and by the end of the data.
	const Case cases[] = {
		{ { 0x00, 0x01, 0x00, 7 }, 256, std::vector<byte>(256, 7) },
		{ { 0xFE, 4 }, 2, { 4, 4 } },
		{ { 0x02, 1, 2, 0xFD, 3 }, 5, { 1, 2, 3, 3, 3 } },
		{ { 0xFD, 3 }, 2, { 3, 3 } },
		{ { 0x05, 1, 2 }, 5, { 1, 2 } },
	};
	for (const Case &c : cases) {
		std::vector<byte> out(c.room + 4, 0xEE);
		const uint32 n = Screen::decodeFrame3(c.src.data(), (uint32)c.src.size(), out.data(), c.room);
		EXPECT_EQ(c.expected, std::vector<byte>(out.begin(), out.begin() + n));
		EXPECT_EQ(0xEE, out[c.room]);
	}
	const std::vector<byte> room = roomPicture(2);
	const std::vector<byte> packed = format3(room);
	std::vector<byte> out(room.size());
	EXPECT_EQ(room.size(), Screen::decodeFrame3(packed.data(), (uint32)packed.size(), out.data(), (uint32)out.size()));
	EXPECT_EQ(room, out);
}

TEST(Format40Test, DeltasChangeAPictureInPlace) {
	// Read in order: XOR with 1 and 2, skip 3, XOR 3 bytes with 9, long skip of 2, long run of 3
	// with 5 (0xC003 without its top two bits), long literal of 6 and 7, end. The trailing 0x01
	// 0xFF lies behind the end code; if it were read, byte 15 would become 0xEF.
	const std::vector<byte> delta = { 0x02, 1, 2, 0x83, 0x00, 3, 9, 0x80, 0x02, 0x00, 0x80, 0x03, 0xC0, 5,
	                                  0x80, 0x02, 0x80, 6, 7, 0x80, 0x00, 0x00, 0x01, 0xFF };
	std::vector<byte> picture(20, 0x10);
	Screen::decodeFrameDelta(picture.data(), (uint32)picture.size(), delta.data(), (uint32)delta.size(), false);
	const std::vector<byte> expected = { 0x11, 0x12, 0x10, 0x10, 0x10, 0x19, 0x19, 0x19, 0x10, 0x10,
	                                     0x15, 0x15, 0x15, 0x16, 0x17, 0x10, 0x10, 0x10, 0x10, 0x10 };
	EXPECT_EQ(expected, picture);
	// The same delta again restores the picture.
	Screen::decodeFrameDelta(picture.data(), (uint32)picture.size(), delta.data(), (uint32)delta.size(), false);
	EXPECT_EQ(std::vector<byte>(20, 0x10), picture);
	// The copy form assigns.
	Screen::decodeFrameDelta(picture.data(), (uint32)picture.size(), delta.data(), 3, true);
	// The first three bytes of the delta are used, the literal 1, 2. With XOR the result would be
	// 0x11 and 0x12.
	EXPECT_EQ(1, picture[0]);
	EXPECT_EQ(2, picture[1]);
}

TEST(Format40Test, APageDeltaWrapsAtItsWidthAndStaysInItsBuffer) {
	std::vector<byte> page(Kyra::SCREEN_W * 3, 0);
	// Six bytes on a width of 4: four fill the first row, and the other two go to the start of the
	// next row, 320 bytes on, not to byte 4.
	const std::vector<byte> delta = { 0x06, 1, 2, 3, 4, 5, 6, 0x80, 0x00, 0x00 };
	Screen::decodeFrameDeltaPage(page.data(), (uint32)page.size(), delta.data(), (uint32)delta.size(), 4, true);
	EXPECT_EQ(std::vector<byte>({ 1, 2, 3, 4, 0 }), std::vector<byte>(page.begin(), page.begin() + 5));
	EXPECT_EQ(5, page[320]);
	EXPECT_EQ(6, page[321]);
	EXPECT_EQ(0, page[322]);

	// Runs and skips past the end of the buffer stop there.
	std::vector<byte> small(8, 0);
	// Both runs are 255 long and the decoder is told of 4 of the 8 bytes. The first fills these 4
	// with 7; the second must find no room, or a 1 would show.
	const std::vector<byte> longRun = { 0x80, 0xFF, 0xC0, 7, 0x00, 0xFF, 1 };
	Screen::decodeFrameDelta(small.data(), 4, longRun.data(), (uint32)longRun.size(), true);
	EXPECT_EQ(std::vector<byte>({ 7, 7, 7, 7, 0, 0, 0, 0 }), small);
}

TEST(AmigaPictureTest, PlanesBecomeOneBytePerPixel) {
	// 8 x 1 pixels, five planes of one byte.
	std::vector<byte> plain = { 0x80, 0x80, 0x00, 0x00, 0x01, 0, 0, 0 };
	// Pixel 0 has its bit in planes 0 and 1, giving 1 + 2 = 3; pixel 7 has it in plane 4, giving
	// 16. The conversion works in place, so the buffer is 8 bytes long for 5 bytes of planes.
	Screen::convertAmigaGfx(plain.data(), 8, 1, false);
	EXPECT_EQ(std::vector<byte>({ 3, 0, 0, 0, 0, 0, 0, 16 }), plain);
	// Interleaved: the same planes one after the other per column.
	std::vector<byte> interleaved = { 0x80, 0x80, 0x00, 0x00, 0x01, 0, 0, 0 };
	// With one byte per plane and a single row both layouts hold the same bytes, hence the same
	// pixels.
	Screen::convertAmigaGfx(interleaved.data(), 8, 1, true);
	EXPECT_EQ(3, interleaved[0]);
	EXPECT_EQ(16, interleaved[7]);
}

// Each test gets its own rig, and writes its PICS.PAK before it calls rig.started().
struct CpsTest : public ::testing::Test {
	KyraRig rig;
};

TEST_F(CpsTest, EveryCodingFillsThePageAndThePalette) {
	const std::vector<byte> room = roomPicture(9);
	std::vector<byte> palette(768);
	// Values stay in 0 to 63, the six bits of a VGA colour component.
	for (size_t i = 0; i < palette.size(); ++i)
		palette[i] = (byte)(i % 64);
	struct Case {
		int coding;
		const char *name;
	};
	const Case cases[] = { { CpsWriter::kPlain, "PLAIN.CPS" }, { CpsWriter::kFormat3, "RUNS.CPS" }, { CpsWriter::kFormat80, "MAIN15.CPS" } };
	PakWriter pak;
	for (const Case &c : cases) {
		CpsWriter cps;
		cps.coding = c.coding;
		cps.palette = palette;
		pak.add(c.name, cps.bytes(room));
	}
	rig.game.writeFile("PICS.PAK", pak.bytes());
	Kyra::Screen &screen = *rig.started().screen();
	for (const Case &c : cases) {
		// The three files hold the same picture, so without clearing, a load that did nothing
		// would pass on the previous one's pixels. The palette starts from zeros for the same
		// reason.
		memset(screen.getPagePtr(2), 0, 64000);
		std::vector<byte> pal(768, 0);
		screen.loadBitmap(c.name, 2, 2, pal.data());
		EXPECT_EQ(0, memcmp(room.data(), screen.getPagePtr(2), room.size())) << c.name;
		EXPECT_EQ(palette, pal) << c.name;
	}
	// Brings the screen up to date first, so that the pending full update seen below stems from
	// loading into page 0.
	screen.updateScreen();
	screen.loadBitmap("MAIN15.CPS", 0, 0, nullptr);
	EXPECT_TRUE(screen.fullUpdatePending());
	screen.updateScreen();
	EXPECT_EQ(room[150 * 320 + 77], rig.system.screenPixel(77, 150));
}

TEST_F(CpsTest, BadPicturesAreRefusedOrCut) {
	const std::vector<byte> room = roomPicture(4);
	CpsWriter huge;
	huge.coding = CpsWriter::kPlain;
	huge.declaredSize = 0x7FFFFFFF;
	CpsWriter badPalette;
	badPalette.palette = std::vector<byte>(10);
	std::vector<byte> badPaletteBytes = badPalette.bytes({ 1, 2, 3 });
	// Bytes 8 and 9 are the palette size, low byte first: 0x7FFF is the 32767 that the warning
	// must name.
	badPaletteBytes[8] = 0xFF;
	badPaletteBytes[9] = 0x7F;
	CpsWriter unknown;
	unknown.coding = 2;
	rig.game.writeFile("PICS.PAK", PakWriter()
	                                   .add("HUGE.CPS", huge.bytes(room))
	                                   .add("PAL.CPS", badPaletteBytes)
	                                   .add("SHORT.CPS", { 1, 2, 3 })
	                                   .add("CODING2.CPS", unknown.bytes(room))
	                                   .bytes());
	Kyra::Screen &screen = *rig.started().screen();
	testing::internal::CaptureStderr();
	screen.loadBitmap("HUGE.CPS", 2, 2, nullptr);
	// Checked before the next loads, which go to the same page. The declared size is wrong but the
	// picture data is whole, so the page must still be filled.
	EXPECT_EQ(0, memcmp(room.data(), screen.getPagePtr(2), room.size()));
	screen.loadBitmap("PAL.CPS", 2, 2, nullptr);
	screen.loadBitmap("SHORT.CPS", 2, 2, nullptr);
	screen.loadBitmap("NONE.CPS", 2, 2, nullptr);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("do not fit a page"));
	EXPECT_NE(std::string::npos, err.find("palette of 32767 bytes beyond the file"));
	EXPECT_NE(std::string::npos, err.find("is too short"));
	EXPECT_NE(std::string::npos, err.find("couldn't load bitmap: 'NONE.CPS'"));
	// The death test runs the load in a child process, so the fatal error does not end this one.
	EXPECT_DEATH(screen.loadBitmap("CODING2.CPS", 2, 2, nullptr), "Unhandled bitmap compression 2");
}

} // End of anonymous namespace
