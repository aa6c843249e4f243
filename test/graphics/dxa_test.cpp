#include "graphics/dxa_player.h"

#include "common/file.h"
#include "test/support/byte_writer.h"
#include "test/support/dxa_writer.h"
#include "test/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<byte> Bytes;

Bytes deflate(const Bytes &in) {
	Bytes out = dxaDeflate(in);
	EXPECT_FALSE(out.empty());
	return out;
}

typedef DxaMovie Movie;

class TestPlayer : public Graphics::DXAPlayer {
public:
	~TestPlayer() override { closeFile(); }
	void setPalette(byte *pal) override { palettes.push_back(Bytes(pal, pal + 768)); }

	bool load(const Movie &movie) {
		_data = movie.bytes();
		_stream.reset(new Common::MemoryReadStream(_data.data(), (uint32)_data.size()));
		return loadStream(*_stream);
	}
	Bytes picture() const { return Bytes(_drawBuffer, _drawBuffer + getWidth() * getHeight()); }
	int ticks() const { return _frameTicks; }
	int rate() const { return _frameRate; }
	int scaleMode() const { return _scaleMode; }
	int scaleFactor() const { return _scaleFactor; }

	std::vector<Bytes> palettes;

private:
	Bytes _data;
	std::unique_ptr<Common::MemoryReadStream> _stream;
};

Bytes pattern(int size, int seed) {
	Bytes b(size);
	for (int i = 0; i < size; i++)
		b[i] = (byte)(i * 13 + seed);
	return b;
}

TEST(DXAPlayerTest, HeaderGivesTimingScaleModeAndSize) {
	struct Case {
		int flags;
		int32 rate;
		int ticks, frameRate, scaleMode;
	};
	const Case cases[] = {
	    {0x00, 15, 66, 15, 0},  {0x00, -1500, 66, 15, 0}, {0x00, 0, 10, 0, 0},
	    {0x80, 10, 100, 10, 1}, {0x40, 10, 100, 10, 2},   {0xC0, 10, 100, 10, 1},
	    {0x3F, 10, 100, 10, 0}, {0x00, -2997, 33, 29, 0}, {0x00, (int32)0x80000000, 0, 21474836, 0},
	};
	for (const Case &c : cases) {
		TestPlayer player;
		ASSERT_TRUE(player.load(Movie(8, 4, c.flags, c.rate, 7))) << c.rate;
		EXPECT_EQ(c.ticks, player.ticks()) << c.rate;
		EXPECT_EQ(c.frameRate, player.rate()) << c.rate;
		EXPECT_EQ(c.scaleMode, player.scaleMode()) << c.flags;
		EXPECT_EQ(8, player.getWidth());
		EXPECT_EQ(4, player.getHeight());
		EXPECT_EQ(7, player.getFrameCount());
		EXPECT_EQ(0, player.getCurFrame());
		player.closeFile();
		EXPECT_EQ(0, player.getWidth());
		EXPECT_EQ(0, player.getHeight());
		EXPECT_EQ(0, player.getFrameCount());
		EXPECT_EQ(-1, player.getCurFrame());
	}
}

TEST(DXAPlayerTest, BadHeadersAreRefused) {
	Movie good(8, 4);
	struct Case {
		const char *what;
		Bytes bytes;
	};
	Bytes wrongTag = good.bytes();
	wrongTag[0] = 'X';
	const Case cases[] = {
	    {"empty", {}},
	    {"wrong tag", wrongTag},
	    {"cut header", Bytes(good.bytes().begin(), good.bytes().begin() + 12)},
	    {"width 0", Movie(0, 4).bytes()},
	    {"height 0", Movie(4, 0).bytes()},
	    {"huge", Movie(65535, 65535).bytes()},
	};
	for (const Case &c : cases) {
		TestPlayer player;
		Movie m(1, 1);
		m.bytes() = c.bytes;
		EXPECT_FALSE(player.load(m)) << c.what;
		EXPECT_EQ(0, player.getWidth()) << c.what;
		EXPECT_FALSE(player.decodeFrame()) << c.what;
	}
}

// A file without the movie mark is refused in the words of the check that
// the mark is there.
TEST(DXAPlayerTest, AWrongTagIsReportedAsTheTagCheck) {
	Movie m(8, 4);
	m.bytes()[0] = 'X';
	TestPlayer player;
	testing::internal::CaptureStderr();
	EXPECT_FALSE(player.load(m));
	const std::string messages = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, messages.find("Assertion failed tag == MKID_BE('DEXA') (")) << messages;
	EXPECT_NE(std::string::npos, messages.find("dxa_player")) << messages;
	EXPECT_EQ(0, player.getWidth());
}

TEST(DXAPlayerTest, FullFramesDeltasAndUnchangedRecords) {
	const int w = 8, h = 4;
	const Bytes first = pattern(w * h, 1), delta = pattern(w * h, 77);
	Movie m(w, h, 0, 15, 3);
	m.palette(5).rawFrame(2, deflate(first), true);
	m.frame(3, delta);
	m.unchanged();
	TestPlayer player;
	ASSERT_TRUE(player.load(m));

	ASSERT_TRUE(player.decodeFrame());
	EXPECT_EQ(first, player.picture());
	ASSERT_EQ(1u, player.palettes.size());
	EXPECT_EQ(5, player.palettes[0][0]);
	EXPECT_EQ((byte)(767 + 5), player.palettes[0][767]);

	ASSERT_TRUE(player.decodeFrame());
	Bytes expected(w * h);
	for (int i = 0; i < w * h; i++)
		expected[i] = first[i] ^ delta[i];
	EXPECT_EQ(expected, player.picture());

	ASSERT_TRUE(player.decodeFrame());
	EXPECT_EQ(expected, player.picture());
	EXPECT_EQ(1u, player.palettes.size());
	EXPECT_EQ(0, player.getCurFrame());  // the derived player counts frames

	EXPECT_FALSE(player.decodeFrame());  // the movie has ended
	EXPECT_EQ(expected, player.picture());
}

// Frames of 16 x 8 pixels: eight 4 x 4 blocks, two rows of four.
const int kW = 16, kH = 8;

byte at(const Bytes &frame, int x, int y) {
	return frame[y * kW + x];
}

// The block at (bx, by) of the frame as 16 bytes, rows top to bottom.
Bytes block(const Bytes &frame, int bx, int by) {
	Bytes b;
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			b.push_back(at(frame, bx + x, by + y));
	return b;
}

// The picture after a plain first frame previous and a second frame of type
// (12 or 13) made of data, in a 16x8 movie.
void decodeOver(const Bytes &previous, byte type, const Bytes &data, Bytes &picture) {
	Movie m(kW, kH, 0, 15, 2);
	m.frame(2, previous).frame(type, data);
	TestPlayer player;
	ASSERT_TRUE(player.load(m));
	ASSERT_TRUE(player.decodeFrame());
	ASSERT_TRUE(player.decodeFrame());
	picture = player.picture();
}

TEST(DXAPlayerTest, Decode12BlockTypes) {
	const Bytes previous = pattern(kW * kH, 3);
	Bytes raw16 = pattern(16, 200);
	ByteWriter s;
	s.u8(0);                                // (0,0) unchanged
	s.u8(1).le16(0x8001).u8(0xA1).u8(0xA2); // (4,0) top-left and bottom-right pixels
	s.u8(2).u8(0x55);                       // (8,0) filled
	s.u8(3).raw(raw16);                     // (12,0) raw
	s.u8(4).u8(0x9A);                       // (0,4) moved by (-1,-2): clipped at the left edge
	s.u8(4).u8(0x35);                       // (4,4) moved by (3,5): clipped below
	s.u8(11).u8(0x9F).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6); // (8,4) rows 0 and 3
	s.u8(5);                                // (12,4) unchanged
	Bytes f;
	ASSERT_NO_FATAL_FAILURE(decodeOver(previous, 12, s.bytes(), f));

	EXPECT_EQ(block(previous, 0, 0), block(f, 0, 0));
	Bytes b = block(previous, 4, 0);
	b[0] = 0xA1;
	b[15] = 0xA2;
	EXPECT_EQ(b, block(f, 4, 0));
	EXPECT_EQ(Bytes(16, 0x55), block(f, 8, 0));
	EXPECT_EQ(raw16, block(f, 12, 0));
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++) {
			// Column -1 is outside: that pixel keeps the previous frame's.
			byte moved = x == 0 ? at(previous, x, 4 + y) : at(previous, x - 1, 4 + y - 2);
			EXPECT_EQ(moved, at(f, x, 4 + y)) << x << "," << y;
			// Rows 9 to 12 are outside the 8-row frame.
			byte below = 4 + y + 5 < kH ? at(previous, 4 + x + 3, 4 + y + 5) : at(previous, 4 + x, 4 + y);
			EXPECT_EQ(below, at(f, 4 + x, 4 + y)) << x << "," << y;
		}
	b = block(previous, 8, 4);
	// Type 11 changes rows 0 and 3: 0x9F sets pixel 0 and 3 of row 0 and
	// all of row 3.
	b[0] = 1;
	b[3] = 2;
	b[12] = 3;
	b[13] = 4;
	b[14] = 5;
	b[15] = 6;
	EXPECT_EQ(b, block(f, 8, 4));
	EXPECT_EQ(block(previous, 12, 4), block(f, 12, 4));
}

TEST(DXAPlayerTest, Decode12TwoRowMasks) {
	const int rowPairs[6][2] = {{2, 3}, {0, 3}, {0, 1}, {0, 2}, {1, 3}, {1, 2}};
	for (int type = 10; type <= 15; type++) {
		ByteWriter s;
		// The upper row's nibble 0x8 is its leftmost pixel, the lower's 0x1 its rightmost.
		s.u8(type).u8(0x81).u8(0xE1).u8(0xE2);
		for (int i = 1; i < 8; i++)
			s.u8(0);
		Movie m(kW, kH);
		m.frame(2, Bytes(kW * kH, 0)).frame(12, s.bytes());
		TestPlayer player;
		ASSERT_TRUE(player.load(m));
		ASSERT_TRUE(player.decodeFrame());
		ASSERT_TRUE(player.decodeFrame()) << type;
		Bytes expected(16, 0);
		expected[rowPairs[type - 10][0] * 4 + 0] = 0xE1;
		expected[rowPairs[type - 10][1] * 4 + 3] = 0xE2;
		EXPECT_EQ(expected, block(player.picture(), 0, 0)) << type;
	}
}

TEST(DXAPlayerTest, Decode13BlockTypes) {
	const Bytes previous = pattern(kW * kH, 9);
	const Bytes raw16 = pattern(16, 100);
	ByteWriter types, pixels, motion, masks;
	types.u8(0);                                  // (0,0) unchanged
	types.u8(1); masks.be16(0x8001); pixels.u8(0xB1).u8(0xB2); // (4,0)
	types.u8(2); pixels.u8(0x66);                 // (8,0) filled
	types.u8(3); pixels.raw(raw16);               // (12,0) raw
	types.u8(4); motion.u8(0x9A);                 // (0,4)... clipped at the left
	// (4,4): q = 0x1B: unchanged, filled, moved, raw.
	types.u8(8); masks.u8(0x1B); pixels.u8(0x77); motion.u8(0x10); pixels.u8(1).u8(2).u8(3).u8(4);
	types.u8(32); pixels.u8(0xC0).u8(0xC1); masks.be16(0x0003);   // (8,4) first two pixels colour 1
	types.u8(34); pixels.u8(0xD0).u8(0xD1).u8(0xD2).u8(0xD3); masks.be32(0xE4000000); // (12,4)
	ByteWriter s;
	s.be32((uint32)pixels.size()).be32((uint32)motion.size()).be32(0);
	s.raw(types.data(), types.size()).raw(pixels.data(), pixels.size()).raw(motion.data(), motion.size()).raw(masks.data(), masks.size());

	Bytes f;
	ASSERT_NO_FATAL_FAILURE(decodeOver(previous, 13, s.bytes(), f));

	EXPECT_EQ(block(previous, 0, 0), block(f, 0, 0));
	Bytes b = block(previous, 4, 0);
	b[0] = 0xB1;
	b[15] = 0xB2;
	EXPECT_EQ(b, block(f, 4, 0));
	EXPECT_EQ(Bytes(16, 0x66), block(f, 8, 0));
	EXPECT_EQ(raw16, block(f, 12, 0));
	EXPECT_EQ(at(previous, 0, 4), at(f, 0, 4));
	EXPECT_EQ(at(previous, 2, 4), at(f, 3, 6));

	// Type 8 at (4,4): top-left unchanged, top-right filled, bottom-left from
	// the previous frame one column right, bottom-right raw.
	b = block(f, 4, 4);
	const Bytes p = block(previous, 4, 4);
	const Bytes q8 = {p[0], p[1], 0x77, 0x77, p[4], p[5], 0x77, 0x77,
	                  at(previous, 5, 6), at(previous, 6, 6), 1, 2, at(previous, 5, 7), at(previous, 6, 7), 3, 4};
	EXPECT_EQ(q8, b);

	Bytes two(16, 0xC0);
	two[0] = two[1] = 0xC1;
	EXPECT_EQ(two, block(f, 8, 4));
	// 0xE4000000 read two bits a pixel from the bottom: pixels 0 to 11 are
	// colour 0, then 0, 1, 2, 3 from the top byte 0xE4 = 11 10 01 00.
	Bytes four(16, 0xD0);
	four[12] = 0xD0;
	four[13] = 0xD1;
	four[14] = 0xD2;
	four[15] = 0xD3;
	EXPECT_EQ(four, block(f, 12, 4));
}

TEST(DXAPlayerTest, ScaleModesAndDoubling) {
	const int w = 4, h = 4;
	const Bytes half = pattern(w * h / 2, 40);
	for (int flags : {0x80, 0x40}) {
		Movie m(w, h, flags, 10, 2);
		m.frame(2, half).frame(3, Bytes(w * h / 2, 0xFF));
		TestPlayer player;
		ASSERT_TRUE(player.load(m));
		ASSERT_TRUE(player.decodeFrame());
		Bytes pic = player.picture();
		for (int r = 0; r < h; r++)
			for (int x = 0; x < w; x++) {
				byte want = (r % 2 && flags == 0x80) ? 0 : half[(r / 2) * w + x];
				EXPECT_EQ(want, pic[r * w + x]) << flags << " " << r;
			}
		// A delta in a scaled movie changes the coded rows only.
		ASSERT_TRUE(player.decodeFrame());
		pic = player.picture();
		EXPECT_EQ((byte)(half[0] ^ 0xFF), pic[0]);
		EXPECT_EQ((byte)(half[w] ^ 0xFF), pic[2 * w]);
	}
}

// 4 x 8 with doubled rows: four coded rows, but the frame keeps all eight,
// and a block may move up from the rows that are not shown.
TEST(DXAPlayerTest, BlockCodecsOfHalfHeightMoviesKeepTheWholeHeight) {
	const int w = 4, h = 8;
	// The first codec walks the whole height.
	ByteWriter full, moved, codedRowsOnly;
	full.u8(2).u8(0x11).u8(2).u8(0x99);  // (0,0) and the hidden (0,4)
	moved.u8(4).u8(0x04).u8(0);          // (0,0) from (0,4); (0,4) unchanged
	codedRowsOnly.u8(2).u8(0x22);        // an encoder that stops at the coded rows
	Movie codec12(w, h, 0x40, 10, 3);
	codec12.frame(12, full.bytes()).frame(12, moved.bytes()).frame(12, codedRowsOnly.bytes());
	// The second walks the coded rows only, but moves from the hidden ones
	// of a full frame just the same.
	Bytes hidden(w * h, 0x33);
	std::fill(hidden.begin() + w * 4, hidden.end(), 0x77);
	ByteWriter movedUp;
	movedUp.be32(0).be32(1).be32(0).u8(4).u8(0x04);  // sizes, one type, one motion byte
	Movie codec13(w, h, 0x40, 10, 2);
	codec13.frame(2, hidden).frame(13, movedUp.bytes());

	struct Case {
		const char *name;
		const Movie &movie;
		std::vector<byte> colors;  // of the whole picture after each frame
	} cases[] = {
		{"type 12", codec12, {0x11, 0x99, 0x22}},
		{"type 13", codec13, {0x33, 0x77}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestPlayer player;
		ASSERT_TRUE(player.load(c.movie));
		for (byte color : c.colors) {
			ASSERT_TRUE(player.decodeFrame());
			EXPECT_EQ(Bytes(w * h, color), player.picture());
		}
	}
}

class DXAFileTest : public testing::Test {
protected:
	DXAFileTest() {
		Common::File::addDefaultDirectory(Common::String(_dir.c_str()));
	}
	~DXAFileTest() override {
		Common::File::resetDefaultDirectories();
	}
	void write(const char *name, const Movie &m) {
		std::ofstream out(_dir + "/" + name, std::ios::binary);
		out.write((const char *)m.bytes().data(), m.bytes().size());
	}
	TempDir _temp{ "dxa" };
	std::string _dir = _temp.path();
};

TEST_F(DXAFileTest, ScaleFactorForTheScreen) {
	struct Case {
		int w, h, screenW, screenH, factor;
	};
	const Case cases[] = {{320, 200, 640, 480, 2}, {320, 200, 320, 240, 1}, {100, 100, 640, 480, 2}, {320, 200, 200, 100, 1}};
	for (const Case &c : cases) {
		write("movie.dxa", Movie(c.w, c.h));
		TestPlayer player;
		ASSERT_TRUE(player.loadFileForScreen("MOVIE.DXA", c.screenW, c.screenH));
		EXPECT_EQ(c.factor, player.scaleFactor()) << c.w << " " << c.screenW;
		EXPECT_EQ(c.w * c.factor, player.getWidth());
		EXPECT_EQ(c.h * c.factor, player.getHeight());
	}
	TestPlayer player;
	EXPECT_FALSE(player.loadFile("absent.dxa"));
	EXPECT_EQ(0, player.getFrameCount());
	// A movie that cannot be opened leaves the open one playing.
	Movie playing(4, 4, 0, 10, 2);
	playing.frame(2, Bytes(16, 5)).frame(2, Bytes(16, 6));
	write("playing.dxa", playing);
	ASSERT_TRUE(player.loadFileForScreen("playing.dxa", 8, 8));
	ASSERT_TRUE(player.decodeFrame());
	EXPECT_FALSE(player.loadFile("absent.dxa"));
	EXPECT_EQ(2, player.getFrameCount());
	EXPECT_EQ(8, player.getWidth());
	ASSERT_TRUE(player.decodeFrame());
	EXPECT_EQ(Bytes(64, 6), player.picture());
}

TEST_F(DXAFileTest, DoubledPictureIsCopiedWhole) {
	Movie m(2, 2, 0, 10, 1);
	m.frame(2, {1, 2, 3, 4});
	write("small.dxa", m);
	TestPlayer player;
	ASSERT_TRUE(player.loadFileForScreen("small.dxa", 4, 4));
	ASSERT_TRUE(player.decodeFrame());
	EXPECT_EQ(Bytes({1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}), player.picture());

	Bytes screen(6 * 5, 0xEE);
	player.copyFrameToBuffer(screen.data(), 1, 1, 6);
	const Bytes expected = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
	                        0xEE, 1, 1, 2, 2, 0xEE,
	                        0xEE, 1, 1, 2, 2, 0xEE,
	                        0xEE, 3, 3, 4, 4, 0xEE,
	                        0xEE, 3, 3, 4, 4, 0xEE};
	EXPECT_EQ(expected, screen);
}

// Before its first frame decodes (or when it is damaged) a doubled movie
// shows a blank picture of its doubled size, never the smaller one.
TEST_F(DXAFileTest, ADoubledMovieWithoutAGoodFrameCopiesBlank) {
	Movie m(2, 2, 0, 10, 1);
	m.rawFrame(2, {1, 2, 3});
	write("broken.dxa", m);
	TestPlayer player;
	ASSERT_TRUE(player.loadFileForScreen("broken.dxa", 4, 4));
	EXPECT_FALSE(player.decodeFrame());
	Bytes screen(4 * 4, 0xEE);
	player.copyFrameToBuffer(screen.data(), 0, 0, 4);
	EXPECT_EQ(Bytes(16, 0), screen);
}

// The frame's bytes as one deflate stream that is flushed but never
// finished: every byte is there, only the stream's end mark and checksum
// are not.
Bytes deflateWithoutFinishing(const Bytes &in) {
	z_stream z = {};
	EXPECT_EQ(Z_OK, deflateInit(&z, 6));
	Bytes out(compressBound((uLong)in.size()) + 64);
	z.next_in = const_cast<byte *>(in.data());
	z.avail_in = (uInt)in.size();
	z.next_out = out.data();
	z.avail_out = (uInt)out.size();
	EXPECT_EQ(Z_OK, ::deflate(&z, Z_FULL_FLUSH));
	out.resize(out.size() - z.avail_out);
	deflateEnd(&z);
	return out;
}

// The inflated data is taken whatever inflate's result says: a frame whose
// bytes are all there is shown even when its stream was never finished.
TEST(DXAPlayerTest, FramesWhoseStreamIsWholeButUnfinishedAreShown) {
	const Bytes first = pattern(kW * kH, 5), second = pattern(kW * kH, 61);
	Bytes xored(kW * kH);
	for (int i = 0; i < kW * kH; i++)
		xored[i] = first[i] ^ second[i];
	ByteWriter blocks;  // eight 4 x 4 blocks, each filled with its number
	for (int i = 0; i < 8; i++)
		blocks.u8(2).u8((byte)(0x40 + i));
	Bytes filled(kW * kH);
	for (int y = 0; y < kH; y++)
		for (int x = 0; x < kW; x++)
			filled[y * kW + x] = (byte)(0x40 + (y / 4) * 4 + x / 4);

	struct Case {
		const char *what;
		int type;
		Bytes plain;
		Bytes expected;
	};
	const Case cases[] = {
	    {"full frame", 2, second, second},
	    {"delta", 3, second, xored},
	    {"block frame", 12, blocks.bytes(), filled},
	};
	for (const Case &c : cases) {
		Movie m(kW, kH, 0, 15, 2);
		m.frame(2, first).rawFrame(c.type, deflateWithoutFinishing(c.plain));
		TestPlayer player;
		ASSERT_TRUE(player.load(m));
		ASSERT_TRUE(player.decodeFrame());
		EXPECT_TRUE(player.decodeFrame()) << c.what;
		EXPECT_EQ(c.expected, player.picture()) << c.what;
	}
}

TEST(DXAPlayerTest, CorruptFramesAreReportedAndNotShown) {
	const Bytes good = pattern(kW * kH, 21);
	Bytes damaged = deflate(pattern(kW * kH, 50));
	for (size_t i = 4; i < damaged.size() - 4; i++)
		damaged[i] ^= 0xA5;
	Bytes cut = deflate(pattern(kW * kH, 50));
	cut.resize(cut.size() / 2);

	ByteWriter shortBlocks;
	shortBlocks.u8(3).u8(1).u8(2);  // 16 raw bytes promised, 2 there
	ByteWriter unknownBlock;
	unknownBlock.u8(7);
	ByteWriter lyingStreams;
	lyingStreams.be32(1000).be32(0).be32(0).fill(2, 8);
	ByteWriter unknown13;
	unknown13.be32(0).be32(0).be32(0).fill(9, 8);
	ByteWriter maskless13;
	maskless13.be32(0).be32(0).be32(0).u8(1).fill(0, 7);

	struct Case {
		const char *what;
		int type;
		Bytes data;  // deflated unless raw
		bool raw;
	};
	const Case cases[] = {
	    {"damaged deflate data", 2, damaged, true},
	    {"cut deflate data", 2, cut, true},
	    {"not deflated at all", 2, pattern(kW * kH, 1), true},
	    {"full frame too short", 2, pattern(kW * kH - 1, 1), false},
	    {"delta too short", 3, pattern(10, 1), false},
	    {"unknown compression type", 5, pattern(kW * kH, 1), false},
	    {"compression type 4", 4, pattern(kW * kH, 1), false},
	    {"block data ends early", 12, shortBlocks.bytes(), false},
	    {"too few blocks", 12, Bytes(3, 0), false},
	    {"unknown block type", 12, unknownBlock.bytes(), false},
	    {"streams longer than the data", 13, lyingStreams.bytes(), false},
	    {"unknown type-13 block", 13, unknown13.bytes(), false},
	    {"mask stream empty", 13, maskless13.bytes(), false},
	    {"type-13 header cut", 13, Bytes(5, 0), false},
	};
	for (const Case &c : cases) {
		Movie m(kW, kH, 0, 15, 3);
		m.frame(2, good);
		if (c.raw)
			m.rawFrame(c.type, c.data);
		else
			m.frame(c.type, c.data);
		m.frame(2, pattern(kW * kH, 99));
		TestPlayer player;
		ASSERT_TRUE(player.load(m));
		ASSERT_TRUE(player.decodeFrame());
		EXPECT_FALSE(player.decodeFrame()) << c.what;
		EXPECT_EQ(good, player.picture()) << c.what;
		// The record was read whole: the next one decodes.
		EXPECT_TRUE(player.decodeFrame()) << c.what;
	}
}

TEST(DXAPlayerTest, RecordsCutByTheEndOfTheFileAreReported) {
	Movie full(kW, kH);
	full.frame(2, pattern(kW * kH, 1));
	const size_t headerSize = 15;
	for (size_t cutAt : {headerSize + 2, headerSize + 6, headerSize + 10, full.bytes().size() - 1}) {
		Movie m(kW, kH);
		m.bytes().assign(full.bytes().begin(), full.bytes().begin() + cutAt);
		TestPlayer player;
		ASSERT_TRUE(player.load(m));
		EXPECT_FALSE(player.decodeFrame()) << cutAt;
	}
	// A data size far beyond the file.
	Movie lying(kW, kH);
	lying.noPalette();
	lying.bytes().insert(lying.bytes().end(), {'F', 'R', 'A', 'M', 2, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2});
	TestPlayer player;
	ASSERT_TRUE(player.load(lying));
	EXPECT_FALSE(player.decodeFrame());
	// A palette record cut short.
	Movie cutPalette(kW, kH);
	cutPalette.bytes().insert(cutPalette.bytes().end(), {'C', 'M', 'A', 'P', 1, 2, 3});
	TestPlayer player2;
	ASSERT_TRUE(player2.load(cutPalette));
	EXPECT_FALSE(player2.decodeFrame());
	EXPECT_TRUE(player2.palettes.empty());
}

TEST(DXAPlayerTest, BlockCodecsNeedWholeBlocks) {
	Movie m(6, 4);
	m.frame(2, Bytes(24, 1)).frame(12, Bytes(2, 0));
	TestPlayer player;
	ASSERT_TRUE(player.load(m));
	ASSERT_TRUE(player.decodeFrame());
	EXPECT_FALSE(player.decodeFrame());
	EXPECT_EQ(Bytes(24, 1), player.picture());
}

} // End of anonymous namespace
