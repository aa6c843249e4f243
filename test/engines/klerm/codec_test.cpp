// The strip codecs one strip at a time: what the image writer encoded from a
// picture decodes back to that picture, mapped through the room's colour
// map, pixel for pixel; the hand-built strips pin the codecs' corners.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/gfx.h"
#include "test/engines/klerm/klerm_target.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using KlermTest::Picture;

const int kWidth = 64;
const int kHeight = 96;
const int kStripWidthInTest = 8;
// What the destination holds before a strip is drawn.
const byte kBackground = 0xA5;

byte mapped(byte color) {
	return (byte)(color * 7 + 3);
}

struct CodecBench {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Klerm::Gdi *gdi = nullptr;

	CodecBench() {
		KlermTest::Assembler boot;
		boot.loadRoom(1).breakHere();
		t.write(KlermTarget::roomGame(KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 1)), boot));
		e = t.start();
		if (!e)
			return;
		gdi = e->_gdi;
		// A colour map that is not the identity shows that every codec maps.
		for (int c = 0; c < 256; c++)
			e->_roomPalette[c] = mapped((byte)c);
	}

	// Decodes every strip of the picture with its code into a buffer of the
	// picture's size; counts the strips that said they were transparent.
	std::vector<byte> decode(const Picture &pic, int *transparentStrips) {
		std::vector<byte> dst(pic.width * pic.height, kBackground);
		*transparentStrips = 0;
		for (int s = 0; s < pic.width / 8; s++) {
			std::vector<byte> strip = KlermTest::encodeStrip(pic.codeOf(s), pic, s * 8);
			*transparentStrips +=
			    gdi->decompressBitmap(dst.data() + s * 8, pic.width, strip.data(), strip.data() + strip.size(), pic.height,
			                          s > 0);
		}
		return dst;
	}
};

// The first pixel that differs from the picture, or "". A codec that skips
// colour 255 leaves the background there.
std::string firstWrongPixel(const Picture &pic, const std::vector<byte> &got, bool skips255) {
	for (int y = 0; y < pic.height; y++) {
		for (int x = 0; x < pic.width; x++) {
			const byte c = pic.at(x, y);
			const byte want = c == 255 && skips255 ? kBackground : mapped(c);
			if (got[y * pic.width + x] != want)
				return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
				       std::to_string(got[y * pic.width + x]) + " instead of " + std::to_string(want);
		}
	}
	return "";
}

TEST(KlermCodec, EveryCodecDecodesWhatTheWriterEncoded) {
	struct Case {
		int code;
		int colorBits;
		bool holes;  // pixels of colour 255 sprinkled over the picture
		bool skips255;
		bool transparent;
	};
	const Case cases[] = {
		{KlermTest::kColumnRuns, 8, false, false, false},
		{KlermTest::kNibbleBanks, 8, false, false, false},
		{KlermTest::kLocalPalette, 8, false, false, false},
		{KlermTest::kColumnDeltas, 8, true, false, false},
		{KlermTest::kEga, 4, false, false, false},
		{KlermTest::kBitStream + 4, 4, false, false, false},
		{KlermTest::kBitStream + 8, 8, true, false, false},
		{KlermTest::kBitStreamTransparent + 3, 3, false, true, true},
		{KlermTest::kBitStreamTransparent + 8, 8, true, true, true},
		{KlermTest::kRawTransparent, 8, true, true, false},
		// The codecs that were there before, through the same check.
		{KlermTest::kBasicColumnsTransparent + 8, 8, true, true, true},
		{KlermTest::kComplexTransparent + 8, 8, true, true, true},
	};
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	for (const Case &c : cases) {
		Picture pic = KlermTest::detailedPicture(kWidth, kHeight, c.colorBits, (unsigned)c.code);
		if (c.holes) {
			for (int y = 5; y < kHeight; y += 9)
				for (int x = y % 11; x < kWidth; x += 5)
					pic.at(x, y) = 255;
		}
		pic.codes = {c.code};
		int transparentStrips = 0;
		std::vector<byte> got = b.decode(pic, &transparentStrips);
		EXPECT_EQ("", firstWrongPixel(pic, got, c.skips255)) << "code " << c.code;
		EXPECT_EQ(c.transparent ? kWidth / 8 : 0, transparentStrips) << "code " << c.code;
	}
}

// Flat areas are said by the complex codecs' repeats: runs that end inside a
// row, at its end and rows later, and one that fills the strip to its end,
// in an opaque colour and in the transparent one.
TEST(KlermCodec, TheComplexCodecsRepeatsFillAcrossRowsToTheStripsEnd) {
	const int lengths[] = {3, 5, 8, 9, 1, 16, 255, 2, 30, 4, 7, 255, 11};
	const byte colors[] = {4, 255, 9, 255, 200, 17};
	const int height = 100;
	Picture pic(16, height);
	for (int s = 0; s < 2; s++) {
		int at = 0;
		for (int r = 0; at < 8 * height; r++) {
			const byte c = colors[(r + s) % 6];
			for (int n = lengths[(r + 3 * s) % 13]; n > 0 && at < 8 * height; n--, at++)
				pic.at(s * 8 + at % 8, at / 8) = c;
		}
	}
	struct Case {
		int code;
		bool skips255;
	};
	const Case cases[] = {
		{KlermTest::kComplex + 8, false},
		{KlermTest::kComplexTransparent + 8, true},
	};
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	for (const Case &c : cases) {
		pic.codes = {c.code};
		int transparentStrips = 0;
		std::vector<byte> got = b.decode(pic, &transparentStrips);
		EXPECT_EQ("", firstWrongPixel(pic, got, c.skips255)) << "code " << c.code;
	}
}

// Bits low bit first into bytes, for the hand-built strips below.
std::vector<byte> lowBitsFirst(const std::vector<int> &bits) {
	std::vector<byte> out((bits.size() + 7) / 8 + 2, 0);
	for (size_t i = 0; i < bits.size(); i++)
		out[i / 8] |= (byte)(bits[i] << (i % 8));
	return out;
}

// The basic, complex and byte-run codecs read plainly, a bit and a pixel at
// a time, to hold the engine's decoders to on any bytes.
struct PlainStrip {
	const byte *p, *end;
	byte *dst;
	int pitch;
	byte transparent;
	bool skipsTransparent;
	const byte *palette;
	uint32 bits = 0;
	int held = 0;

	byte nextByte() { return p < end ? *p++ : 0; }
	int bit() {
		if (!held) {
			bits = nextByte();
			held = 8;
		}
		const int b = bits & 1;
		bits >>= 1;
		held--;
		return b;
	}
	int number(int n) {
		int v = 0;
		for (int i = 0; i < n; i++)
			v |= bit() << i;
		return v;
	}
	void put(int x, int y, byte color) {
		if (!(skipsTransparent && color == transparent))
			dst[y * pitch + x] = palette[color];
	}

	void basic(int height, bool columns, int colorBits) {
		byte color = nextByte();
		int inc = -1;
		for (int i = 0; i < kStripWidthInTest * height; i++) {
			if (columns)
				put(i / height, i % height, color);
			else
				put(i % kStripWidthInTest, i / kStripWidthInTest, color);
			if (!bit())
				continue;
			if (!bit()) {
				color = (byte)number(colorBits);
				inc = -1;
			} else if (!bit()) {
				color = (byte)(color + inc);
			} else {
				inc = -inc;
				color = (byte)(color + inc);
			}
		}
	}
	void complex(int height, int colorBits) {
		byte color = nextByte();
		const int pixels = kStripWidthInTest * height;
		for (int i = 0; i < pixels; i++) {
			put(i % kStripWidthInTest, i / kStripWidthInTest, color);
			for (;;) {
				if (!bit())
					break;
				if (!bit()) {
					color = (byte)number(colorBits);
					break;
				}
				const int delta = number(3) - 4;
				if (delta) {
					color = (byte)(color + delta);
					break;
				}
				int reps = number(8);
				if (!reps)
					reps = 256;
				for (; reps > 0; reps--) {
					if (++i == pixels)
						return;
					put(i % kStripWidthInTest, i / kStripWidthInTest, color);
				}
			}
		}
	}
	void byteRuns(int height) {
		const int pixels = kStripWidthInTest * height;
		for (int i = 0; i < pixels;) {
			const byte b = nextByte();
			const int length = (b >> 1) + 1;
			const byte color = (b & 1) ? nextByte() : 0;
			for (int n = 0; n < length && i < pixels; n++, i++)
				put(i % kStripWidthInTest, i / kStripWidthInTest, (b & 1) ? color : nextByte());
		}
	}
};

TEST(KlermCodec, TheBitAndRunCodecsDrawAsTheirPlainReadingOnAnyBytes) {
	struct Case {
		int code;
		bool skips255;
	};
	std::vector<Case> cases;
	for (int bits = 4; bits <= 8; bits++) {
		cases.push_back({KlermTest::kBasicColumns + bits, false});
		cases.push_back({KlermTest::kBasicRows + bits, false});
		cases.push_back({KlermTest::kBasicColumnsTransparent + bits, true});
		cases.push_back({KlermTest::kBasicRowsTransparent + bits, true});
		cases.push_back({KlermTest::kComplex + bits, false});
		cases.push_back({KlermTest::kComplexTransparent + bits, true});
	}
	cases.push_back({KlermTest::kByteRuns, false});
	cases.push_back({KlermTest::kByteRunsTransparent, true});
	// Short strips and tall, and data cut anywhere from none to more than
	// the strip takes; bytes of every kind, and runs of zero bits, which are
	// the codecs' flat areas.
	const int heights[] = {1, 2, 3, 4, 5, 7, 8, 33, 120};
	const int lengths[] = {0, 1, 2, 7, 8, 9, 15, 40, 300, 1500};
	// The strip is drawn into the middle of three: nothing beside it changes.
	const int pitch = 3 * kStripWidthInTest;
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	byte identity[256];
	for (int i = 0; i < 256; i++)
		identity[i] = (byte)i;
	unsigned state = 12345;
	auto next = [&]() {
		state = state * 1103515245u + 12345u;
		return (state >> 16) & 0x7FFF;
	};
	// The room's colour map changes every colour, or none.
	for (bool mapsColors : {true, false}) {
		for (int i = 0; i < 256; i++)
			b.e->_roomPalette[i] = mapsColors ? mapped((byte)i) : identity[i];
		for (const Case &c : cases) {
			for (int height : heights) {
				for (int length : lengths) {
					std::vector<byte> strip = {(byte)c.code};
					const int kind = (int)(next() % 3);
					for (int i = 0; i < length; i++)
						strip.push_back(kind == 0 ? (byte)next() : kind == 1 ? (byte)(next() & next() & 0xFF) : (byte)(next() % 4));
					std::vector<byte> want(pitch * height), got;
					for (size_t i = 0; i < want.size(); i++)
						want[i] = (byte)(i * 13 + 7);
					got = want;
					PlainStrip plain = {strip.data() + 1, strip.data() + strip.size(), want.data() + kStripWidthInTest, pitch,
					                    255, c.skips255, b.e->_roomPalette};
					if (c.code == KlermTest::kByteRuns || c.code == KlermTest::kByteRunsTransparent)
						plain.byteRuns(height);
					else if (c.code >= KlermTest::kComplex)
						plain.complex(height, c.code % 10);
					else
						plain.basic(height, (c.code / 10) % 2 == 1, c.code % 10);
					b.gdi->decompressBitmap(got.data() + kStripWidthInTest, pitch, strip.data(), strip.data() + strip.size(),
					                        height, true);
					ASSERT_EQ(want, got) << "code " << c.code << ", " << height << " rows, " << length << " bytes"
					                     << (mapsColors ? "" : ", colours unmapped");
				}
			}
		}
	}
}

// The mask strips read plainly: a count byte (0 for 256), its top bit for
// one byte repeated, else that many bytes; past the data every byte is 0.
// Laid into a column of a plane, or or'ed into what it holds.
TEST(KlermCodec, MaskStripsDrawAsTheirPlainReadingOnAnyBytes) {
	const int rowsOf[] = {1, 2, 7, 100, 300};
	const int lengths[] = {0, 1, 2, 3, 10, 200, 700};
	const int stride = 5;
	unsigned state = 777;
	auto next = [&]() {
		state = state * 1103515245u + 12345u;
		return (state >> 16) & 0x7FFF;
	};
	for (bool orInto : {false, true}) {
		for (int rows : rowsOf) {
			for (int length : lengths) {
				std::vector<byte> strip;
				for (int i = 0; i < length; i++)
					strip.push_back((byte)(i % 3 == 0 ? (next() & 0x87) : next()));
				std::vector<byte> want(stride * rows + 3), got;
				for (size_t i = 0; i < want.size(); i++)
					want[i] = (byte)(i * 29 + 1);
				got = want;
				size_t at = 0;
				auto nextByte = [&]() { return at < strip.size() ? strip[at++] : (byte)0; };
				for (int row = 0; row < rows;) {
					const byte b = nextByte();
					int n = b & 0x7F;
					if (!n)
						n = 256;
					const byte repeated = (b & 0x80) ? nextByte() : 0;
					for (; n > 0 && row < rows; n--, row++) {
						const byte c = (b & 0x80) ? repeated : nextByte();
						byte &m = want[1 + row * stride];
						m = orInto ? (byte)(m | c) : c;
					}
				}
				Klerm::decodeMaskStrip(got.data() + 1, stride, strip.data(), strip.data() + strip.size(), rows, orInto);
				ASSERT_EQ(want, got) << rows << " rows, " << length << " bytes" << (orInto ? ", or'ed" : "");
			}
		}
	}
}

TEST(KlermCodec, HandBuiltStripsPinTheCodecsCorners) {
	struct Case {
		const char *what;
		std::vector<byte> strip;
		// Column 0 from the top, as colour codes; -1: left as it was.
		std::vector<int> column0;
	};
	// Colour 10; "1 0": the increment turns to -1 and the colour goes up one;
	// "1 1 1" and 50: the increment is reset to +1 before the new colour; so
	// "1 1 0" goes down to 49, not up to 51.
	std::vector<int> deltaBits = {1, 0, 1, 1, 1};
	for (int i = 0; i < 8; i++)
		deltaBits.push_back((50 >> i) & 1);
	for (int b : {1, 1, 0})
		deltaBits.push_back(b);
	std::vector<byte> deltas = {7, 10};
	for (byte b : lowBitsFirst(deltaBits))
		deltas.push_back(b);

	const Case cases[] = {
		{"column deltas: three 1 bits reset the increment", deltas, {10, 11, 50, 49, 49, 49}},
		// A count of 0 takes the count from the next byte: 20 pixels of colour 3.
		{"EGA: a count byte after a zero count", {10, 0x03, 20, 0x15}, {3, 3, 3, 3, 3, 3}},
		// Two colours alternating, the high nibble first.
		{"EGA: alternating nibbles", {10, 0xC5, 0x9C, 0x17}, {9, 12, 9, 12, 9, 7}},
		// At the buffer's left edge no strip lies to the left: the copied
		// pixels keep what they had rather than the row above's last pixel.
		{"EGA: copying from the left at the buffer's edge", {10, 0x83, 0x05, 40}, {-1, -1, -1, 5, 5, 5}},
		// A run of 260 pixels crosses from column 0 into column 1 and
		// beyond; a run's count byte of 255 plus the 1 of the code.
		{"column runs: one run over several columns", {2, 255, 6, 255, 6, 255, 6}, {6, 6, 6, 6, 6, 6}},
		// A local palette of two; index 1, then 3 pixels of colour 77 given
		// directly (4 - 2 + 1), then index 0, which the zeros past the data
		// repeat.
		{"local palette: indexes and direct runs", {4, 2, 40, 41, 1, 4, 77, 0}, {41, 77, 77, 77, 40, 40}},
		// Bank 2, then four single pixels 5, 6, 7, 8 of that bank; past the
		// data, runs of two of the bank's colour 0.
		{"4-bit banks: a bank, then single pixels",
		 [] {
			 std::vector<byte> s = {3};
			 for (byte b : lowBitsFirst({0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0,
			                             0, 0, 1}))
				 s.push_back(b);
			 return s;
		 }(),
		 {37, 38, 39, 40, 32, 32}},
	};
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	for (const Case &c : cases) {
		const int height = 40;
		std::vector<byte> dst(8 * height, kBackground);
		b.gdi->decompressBitmap(dst.data(), 8, c.strip.data(), c.strip.data() + c.strip.size(), height, false);
		for (size_t y = 0; y < c.column0.size(); y++) {
			const byte want = c.column0[y] < 0 ? kBackground : mapped((byte)c.column0[y]);
			EXPECT_EQ(want, dst[y * 8]) << c.what << ", row " << y;
		}
	}
}

// The EGA strips' runs of one colour go down a column and on at the top of
// the next; a count of 0 takes the next byte, and a run past the strip's
// end stops there.
TEST(KlermCodec, EgaRunsOfOneColourCrossColumnsAndStopAtTheStripsEnd) {
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	const int height = 4;
	struct Run {
		byte color;
		int count;
	};
	const Run runs[] = {{3, 6}, {5, 7}, {1, 1}, {6, 200}};
	std::vector<byte> strip;
	std::vector<byte> want(8 * height, kBackground);
	int k = 0;
	for (const Run &r : runs) {
		if (r.count <= 7) {
			strip.push_back((byte)(r.count << 4 | r.color));
		} else {
			strip.push_back(r.color);
			strip.push_back((byte)r.count);
		}
		for (int n = 0; n < r.count && k < 8 * height; n++, k++)
			want[(k % height) * 8 + k / height] = mapped(r.color);
	}
	const uint32 features = b.e->_game.features;
	b.e->_game.features = features | Klerm::GF_16COLOR;
	std::vector<byte> dst(8 * height, kBackground);
	b.gdi->decompressBitmap(dst.data(), 8, strip.data(), strip.data() + strip.size(), height, false);
	b.e->_game.features = features;
	EXPECT_EQ(want, dst);
}

TEST(KlermCodec, TheOlderGamesFeaturesChangeHowStripsRead) {
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	Picture pic = KlermTest::detailedPicture(8, 16, 4, 3);
	struct Case {
		const char *what;
		uint32 feature;
		std::vector<byte> strip;
	};
	// The 16-colour games code every strip in EGA without a code byte; the
	// old 256-colour games keep their raw strips in column order.
	std::vector<byte> ega = KlermTest::encodeStrip(KlermTest::kEga, pic, 0);
	ega.erase(ega.begin());
	std::vector<byte> columns = {KlermTest::kRaw};
	for (int x = 0; x < 8; x++)
		for (int y = 0; y < 16; y++)
			columns.push_back(pic.at(x, y));
	const Case cases[] = {
		{"16 colours", Klerm::GF_16COLOR, ega},
		{"old 256 colours", Klerm::GF_OLD256, columns},
	};
	const uint32 features = b.e->_game.features;
	for (const Case &c : cases) {
		b.e->_game.features = features | c.feature;
		std::vector<byte> dst(8 * 16, kBackground);
		EXPECT_FALSE(b.gdi->decompressBitmap(dst.data(), 8, c.strip.data(), c.strip.data() + c.strip.size(), 16, false));
		b.e->_game.features = features;
		int wrong = 0;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 8; x++)
				wrong += dst[y * 8 + x] != mapped(pic.at(x, y));
		EXPECT_EQ(0, wrong) << c.what;
	}
}

TEST(KlermCodec, SmallHeaderImagesAreTheirOwnStripTable) {
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	// The room gives the screen its buffers and mask planes; entering it
	// made the colour map the identity again.
	b.e->runBootscript();
	for (int c = 0; c < 256; c++)
		b.e->_roomPalette[c] = mapped((byte)c);
	Klerm::VirtScreen *vs = &b.e->_virtScreens[Klerm::kMainVirtScreen];
	const int height = 32;
	struct Case {
		const char *what;
		uint32 features;
		bool sixteenColors;
	};
	const Case cases[] = {
		{"small headers", Klerm::GF_SMALL_HEADER, false},
		{"16 colours", Klerm::GF_SMALL_HEADER | Klerm::GF_16COLOR, true},
	};
	const uint32 features = b.e->_game.features;
	for (const Case &c : cases) {
		Picture pic = KlermTest::detailedPicture(64, height, 4, 17);
		pic.codes = {KlermTest::kBasicColumns + 4, KlermTest::kComplex + 4, KlermTest::kByteRuns, KlermTest::kNibbleBanks};
		std::vector<byte> image = KlermTest::smallHeaderStrips(pic, c.sixteenColors);
		b.e->_game.features = features | c.features;
		b.gdi->drawBitmap(image.data(), (uint32)image.size(), vs, 0, 0, 64, height, 0, 8, 0);
		b.e->_game.features = features;
		const byte *buffer = vs->hasTwoBuffers ? vs->backBuf : vs->pixels;
		int wrong = 0;
		for (int y = 0; y < height; y++)
			for (int x = 0; x < 64; x++)
				wrong += buffer[y * vs->pitch + x] != mapped(pic.at(x, y));
		EXPECT_EQ(0, wrong) << c.what;
	}
	// A table whose stated length ends before its strips: strip 0's offset
	// (36, after eight 32-bit entries and the length) lies past it.
	Picture pic = KlermTest::detailedPicture(64, height, 4, 18);
	std::vector<byte> image = KlermTest::smallHeaderStrips(pic, false);
	image[0] = 8;
	image[1] = image[2] = image[3] = 0;
	b.e->_game.features = features | Klerm::GF_SMALL_HEADER;
	EXPECT_EXIT(b.gdi->drawBitmap(image.data(), (uint32)image.size(), vs, 0, 0, 64, height, 0, 8, 0),
	            testing::ExitedWithCode(1), "screen strip 36 is out of bounds \\(0,7\\)");
	b.e->_game.features = features;
}

TEST(KlermCodec, CutShortStripsEndWithoutReadingPastTheirData) {
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	// Each strip is cut after its code byte and one more: the rest reads
	// as zeros, and a zero count would never end an EGA strip.
	for (int code : {2, 3, 4, 7, 10, 134, 143, 149}) {
		std::vector<byte> strip = {(byte)code, 0};
		std::vector<byte> dst(8 * 32, kBackground);
		b.gdi->decompressBitmap(dst.data(), 8, strip.data(), strip.data() + strip.size(), 32, false);
	}
}

TEST(KlermCodec, ARawStripCutShortShowsColourZeroPastItsData) {
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	const int rows = 6;
	// The rooms' own map, and the one that takes each colour to itself, whose
	// rows are copied whole.
	for (bool itself : {false, true}) {
		for (int c = 0; c < 256; c++)
			b.e->_roomPalette[c] = itself ? (byte)c : mapped((byte)c);
		// Bytes of data after the code: none, part of the first row, whole
		// rows, part of a later row, all of it.
		for (int bytes : {0, 5, 16, 27, 8 * rows}) {
			std::vector<byte> strip = {(byte)KlermTest::kRaw};
			for (int i = 0; i < bytes; i++)
				strip.push_back((byte)(i + 1));
			std::vector<byte> dst(8 * rows, kBackground);
			b.gdi->decompressBitmap(dst.data(), 8, strip.data(), strip.data() + strip.size(), rows, false);
			for (int i = 0; i < 8 * rows; i++) {
				const byte color = i < bytes ? (byte)(i + 1) : 0;
				ASSERT_EQ(itself ? color : mapped(color), dst[i]) << bytes << " bytes, pixel " << i << (itself ? ", colours as they are" : "");
			}
		}
	}
}

} // End of anonymous namespace

namespace {

// Two mask streams read row by row together, the second clearing what the
// first sets: each row becomes (row | plane) & ~tmsk.
TEST(KlermCodec, ATmskStreamClearsTheBitsOfItsRowsFromThePlane) {
	const struct Case {
		const char *what;
		std::vector<byte> plane, tmsk;
		std::vector<byte> before, after;
	} cases[] = {
	    {"repeats", {0x83, 0xF0}, {0x83, 0x30}, {0x01, 0x02, 0x04}, {0xC1, 0xC2, 0xC4}},
	    {"literals against a repeat", {0x03, 0x11, 0x22, 0x44}, {0x83, 0x02}, {0, 0, 0}, {0x11, 0x20, 0x44}},
	    {"a clearing stream past its data clears nothing", {0x83, 0x0F}, {0x01, 0x0F}, {0xF0, 0xF0, 0xF0},
	     {0xF0, 0xFF, 0xFF}},
	    {"a count of 0 covers every row", {0x80, 0x01}, {0x00, 0x80, 0x80}, {0x80, 0, 0}, {0x01, 0x01, 0x01}},
	};
	const int stride = 3;
	for (const Case &c : cases) {
		std::vector<byte> column(stride * c.before.size(), 0xEE);
		for (size_t i = 0; i < c.before.size(); i++)
			column[i * stride] = c.before[i];
		Klerm::decodeMaskStripTMSK(column.data(), stride, c.plane.data(), c.plane.data() + c.plane.size(), c.tmsk.data(),
		                           c.tmsk.data() + c.tmsk.size(), (int)c.before.size());
		for (size_t i = 0; i < c.after.size(); i++) {
			EXPECT_EQ(c.after[i], column[i * stride]) << c.what << ", row " << i;
			EXPECT_EQ(0xEE, column[i * stride + 1]) << c.what << ": the next strip stays";
		}
	}
}

// An image strip over a room with a mask plane: from HE 60 every strip's
// masks are or'ed in as for a transparent one (flag 1), before they
// replace what the plane held; from HE 72 the image's TMSK clears bits.
TEST(KlermCodec, TheHeImagesMasksAreOredFrom60AndClearedByTheirTmskFrom72) {
	const int kHeight = 16;
	KlermTest::MaskPlane roomPlane(320, 128);
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 1));
	room.planes = {roomPlane};
	KlermTest::Assembler boot;
	boot.loadRoom(1).breakHere();
	const struct Case {
		int heversion;
		bool withTmsk;
		byte mask;
	} cases[] = {{0, true, 0xF0}, {60, false, 0xF1}, {72, false, 0xF1}, {72, true, 0x31}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "HE " << c.heversion << (c.withTmsk ? " with TMSK" : ""));
		KlermTarget t;
		t.write(KlermTarget::roomGame(room, boot));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		ASSERT_GE(e->_gdi->_numZBuffer, 2);
		// An opaque raw strip whose plane sets the high nibble of each row.
		Picture pic = KlermTest::detailedPicture(8, kHeight, 4, 5);
		pic.codes = {KlermTest::kRaw};
		KlermTest::MaskPlane plane(8, kHeight);
		for (int y = 0; y < kHeight; y++)
			for (int x = 0; x < 4; x++)
				plane.set(x, y);
		std::vector<byte> image = KlermTest::imageBlock("IM01", pic, {plane});
		if (c.withTmsk) {
			// Its stream clears bits 0x80 and 0x40 of every row.
			const std::vector<byte> tmsk = {'T', 'M', 'S', 'K', 0, 0, 0, 13, 10, 0, 0x90, 0xC0, 0x00};
			image.insert(image.end(), tmsk.begin(), tmsk.end());
			WRITE_BE_UINT32(&image[4], (uint32)image.size());
		}
		for (int y = 0; y < kHeight; y++)
			*e->_gdi->getMaskBuffer(0, y, 1) = 0x01;
		Klerm::VirtScreen *vs = &e->_virtScreens[Klerm::kMainVirtScreen];
		e->_game.heversion = (byte)c.heversion;
		e->_gdi->drawBitmap(image.data(), (uint32)image.size(), vs, 0, 0, 8, kHeight, 0, 1, 1);
		e->_game.heversion = 0;
		for (int y : {0, kHeight - 1})
			EXPECT_EQ(c.mask, *e->_gdi->getMaskBuffer(0, y, 1)) << "row " << y;
		t.driver.endEngine();
	}
}

} // End of anonymous namespace

namespace {

// The PC-Engine release of loom keeps its pictures as tiles: the strips
// draw nothing there, and its neighbours' pictures as before.
TEST(KlermCodec, ThePcEngineLoomDrawsNoStrips) {
	for (bool pcEngine : {false, true}) {
		CodecBench b;
		ASSERT_TRUE(b.e) << b.t.lastError();
		b.e->runBootscript();
		Klerm::VirtScreen *vs = &b.e->_virtScreens[Klerm::kMainVirtScreen];
		memset(vs->backBuf, kBackground, vs->bufferSize);
		Picture pic = KlermTest::detailedPicture(8, 16, 4, 9);
		pic.codes = {KlermTest::kRaw};
		std::vector<byte> image = KlermTest::imageBlock("IM01", pic);
		const Klerm::GameSettings game = b.e->_game;
		b.e->_game.id = Klerm::GID_LOOM;
		if (pcEngine)
			b.e->_game.platform = Common::kPlatformPCEngine;
		b.gdi->drawBitmap(image.data(), (uint32)image.size(), vs, 0, 0, 8, 16, 0, 1, 0);
		b.e->_game = game;
		EXPECT_EQ(pcEngine ? kBackground : b.e->_roomPalette[pic.at(3, 5)], vs->backBuf[5 * vs->pitch + 3]) << pcEngine;
	}
}

} // End of anonymous namespace

TEST(KlermCodecDeathTest, AStripOfNoRowsOrMorePlanesThanAnImageListsStopTheGame) {
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	const std::vector<byte> strip = {1, 0, 0, 0};
	std::vector<byte> dst(64);
	EXPECT_EXIT(b.gdi->decompressBitmap(dst.data(), 8, strip.data(), strip.data() + strip.size(), 0, false),
	            testing::ExitedWithCode(1), "Assertion failed numLinesToProcess");
	// The list of an image's planes holds nine.
	b.e->runBootscript();
	b.gdi->_numZBuffer = 10;
	EXPECT_EXIT(b.e->redrawBackgroundStrip(0, 1), testing::ExitedWithCode(1), "Assertion failed numzbuf <= 9");
}

namespace {

// A strip reaching below the window is decoded whole: its columns keep
// their own pixels in the rows that show, whatever the codec's order.
TEST(KlermCodec, AStripReachingBelowTheWindowKeepsItsColumnsInPlace) {
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	b.e->runBootscript();
	for (int c = 0; c < 256; c++)
		b.e->_roomPalette[c] = mapped((byte)c);
	Klerm::VirtScreen *vs = &b.e->_virtScreens[Klerm::kMainVirtScreen];
	const int height = 16, y = vs->h - 8;
	// Column x in colour x + 1, one run a column.
	Picture pic(8, height);
	for (int row = 0; row < height; row++)
		for (int x = 0; x < 8; x++)
			pic.at(x, row) = (byte)(x + 1);
	struct Case {
		const char *what;
		int code;
	} cases[] = {{"column runs", KlermTest::kColumnRuns}, {"basic, column order", KlermTest::kBasicColumns + 4}};
	for (const Case &c : cases) {
		pic.codes = {c.code};
		std::vector<byte> image = KlermTest::imageBlock("IM01", pic);
		memset(vs->backBuf, kBackground, vs->bufferSize);
		b.gdi->drawBitmap(image.data(), (uint32)image.size(), vs, 0, y, 8, height, 0, 1, 0);
		int wrong = 0;
		for (int row = y; row < vs->h; row++)
			for (int x = 0; x < 8; x++)
				wrong += vs->backBuf[row * vs->pitch + x] != mapped(pic.at(x, row - y));
		EXPECT_EQ(0, wrong) << c.what;
	}
}

// Its masks stop at the window's bottom: a plane's rows below the window
// are a few rows of reserve, then the next plane's top rows.
TEST(KlermCodec, AStripReachingBelowTheWindowLeavesTheNextMaskPlaneAlone) {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 1));
	room.planes = {KlermTest::MaskPlane(320, 128), KlermTest::MaskPlane(320, 128)};
	KlermTest::Assembler boot;
	boot.loadRoom(1).breakHere();
	KlermTarget t;
	t.write(KlermTarget::roomGame(room, boot));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->runBootscript();
	ASSERT_EQ(3, e->_gdi->_numZBuffer);
	Klerm::VirtScreen *vs = &e->_virtScreens[Klerm::kMainVirtScreen];
	const int height = 16, y = vs->h - 8;
	Picture pic = KlermTest::detailedPicture(8, height, 4, 5);
	pic.codes = {KlermTest::kRaw};
	KlermTest::MaskPlane plane(8, height);
	for (int row = 0; row < height; row++)
		for (int x = 0; x < 8; x++)
			plane.set(x, row);
	std::vector<byte> image = KlermTest::imageBlock("IM01", pic, {plane});
	for (int row = 0; row < 8; row++)
		*e->_gdi->getMaskBuffer(0, row, 2) = 0x5A;
	e->_gdi->drawBitmap(image.data(), (uint32)image.size(), vs, 0, y, 8, height, 0, 1, 0);
	for (int row = y; row < vs->h; row++)
		EXPECT_EQ(0xFF, *e->_gdi->getMaskBuffer(0, row, 1)) << "row " << row;
	for (int row = 0; row < 8; row++)
		EXPECT_EQ(0x5A, *e->_gdi->getMaskBuffer(0, row, 2)) << "plane 2, row " << row;
	t.driver.endEngine();
}

// The raw code that skips the transparent colour reads, in the old
// 256-colour games, as every raw strip there: in column order, each byte
// drawn, the transparent colour too.
TEST(KlermCodec, TheOld256ColourGamesDrawTheSkippingRawCodeByColumns) {
	CodecBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	const int rows = 4;
	std::vector<byte> strip = {(byte)KlermTest::kRawTransparent};
	for (int x = 0; x < 8; x++)
		for (int y = 0; y < rows; y++)
			strip.push_back(x == 2 && y == 1 ? 255 : (byte)(16 * x + y));
	const uint32 features = b.e->_game.features;
	b.e->_game.features = features | Klerm::GF_OLD256;
	std::vector<byte> dst(8 * rows, kBackground);
	b.gdi->decompressBitmap(dst.data(), 8, strip.data(), strip.data() + strip.size(), rows, false);
	b.e->_game.features = features;
	int wrong = 0;
	for (int y = 0; y < rows; y++)
		for (int x = 0; x < 8; x++)
			wrong += dst[y * 8 + x] != mapped(x == 2 && y == 1 ? 255 : (byte)(16 * x + y));
	EXPECT_EQ(0, wrong);
}

} // End of anonymous namespace

namespace {

template<typename T, typename = void>
struct HasEngine : std::false_type {};
template<typename T>
struct HasEngine<T, decltype((void)std::declval<T &>()._engine)> : std::true_type {};

// The renderer, and each platform's renderer made from it, reach their
// engine by its own name.
TEST(KlermCodec, TheRendererReachesItsEngineAsEngine) {
	EXPECT_TRUE(HasEngine<Klerm::Gdi>::value) << "Gdi::_engine";
}

} // End of anonymous namespace
