#include "graphics/imagedec.h"

#include "common/stream.h"
#include "test/support/bmp_fixture.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <memory>

using Graphics::BMPDecoder;
using Graphics::ImageDecoder;
using Graphics::Surface;

namespace {

struct SurfaceDeleter {
	void operator()(Surface *s) const {
		s->free();
		delete s;
	}
};
typedef std::unique_ptr<Surface, SurfaceDeleter> SurfacePtr;

SurfacePtr decode(const std::vector<byte> &file, uint32 *endPos = nullptr) {
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	SurfacePtr s(ImageDecoder::loadFile(in));
	if (endPos)
		*endPos = in.pos();
	return s;
}

uint16 pixel(const Surface &s, int x, int y) {
	return *static_cast<const uint16 *>(s.getBasePtr(x, y));
}

// Every width's row padding: (width mod 4) bytes after 3 bytes per pixel.
TEST(BMPDecoderTest, DecodesEveryRowPaddingToTheStoredPixels) {
	TestSystem sys;
	for (int width = 1; width <= 5; width++) {
		const int height = 3;
		std::vector<uint32> rgb;
		for (int i = 0; i < width * height; i++)
			rgb.push_back((uint32)(i * 0x3B1F07 + 0x102030) & 0xFFFFFF);
		std::vector<byte> file = makeBMP(width, height, rgb);
		EXPECT_EQ(54u + (width * 3 + width % 4) * height, file.size());

		uint32 endPos = 99;
		SurfacePtr s = decode(file, &endPos);
		ASSERT_TRUE(s) << width;
		EXPECT_EQ(width, s->w);
		EXPECT_EQ(height, s->h);
		EXPECT_EQ(2, s->bytesPerPixel);
		EXPECT_EQ(0u, endPos);
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				EXPECT_EQ(rgb565(rgb[y * width + x]), pixel(*s, x, y)) << width << " " << x << "," << y;
	}
}

TEST(BMPDecoderTest, FirstStoredRowIsTheBottomRow) {
	TestSystem sys;
	// Stored first row red, red; second row blue, blue: the top row is blue.
	ByteWriter w;
	w.tag("BM").le32(70).le32(0).le32(54).le32(40).le32(2).le32(2).le16(1).le16(24);
	w.fill(0, 24);
	w.u8(0).u8(0).u8(0xFF).u8(0).u8(0).u8(0xFF).u8(0).u8(0);
	w.u8(0xFF).u8(0).u8(0).u8(0xFF).u8(0).u8(0).u8(0).u8(0);
	SurfacePtr s = decode(w.bytes());
	ASSERT_TRUE(s);
	EXPECT_EQ(0x001F, pixel(*s, 0, 0));
	EXPECT_EQ(0x001F, pixel(*s, 1, 0));
	EXPECT_EQ(0xF800, pixel(*s, 0, 1));
	EXPECT_EQ(0xF800, pixel(*s, 1, 1));
}

// A backend with 555 overlay colours gets 555 pixels.
class System555 : public TestSystem {
public:
	OverlayColor RGBToColor(uint8 r, uint8 g, uint8 b) override {
		return (OverlayColor)(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
	}
};

// A backend whose format is neither is asked for every pixel.
class SwappedSystem : public TestSystem {
public:
	OverlayColor RGBToColor(uint8 r, uint8 g, uint8 b) override { return (OverlayColor)((b << 8) | r); }
};

// A backend with 565 overlay colours that rounds each component to the
// nearest step instead of cutting its low bits: pure red, green, blue and
// mid grey come out as with cutting, dark and light shades do not.
class RoundingSystem565 : public TestSystem {
public:
	OverlayColor RGBToColor(uint8 r, uint8 g, uint8 b) override {
		return (OverlayColor)((((r * 31 + 127) / 255) << 11) | (((g * 63 + 127) / 255) << 5) | ((b * 31 + 127) / 255));
	}
};

TEST(BMPDecoderTest, EveryPixelIsTheBackendsOwnConversion) {
	RoundingSystem565 sys;
	const std::vector<uint32> rgb = {0x0703FC, 0xFF0000, 0x848284, 0x7F7F7F, 0xFCFCFC, 0x010101};
	SurfacePtr s = decode(makeBMP(6, 1, rgb));
	ASSERT_TRUE(s);
	for (int x = 0; x < 6; x++) {
		const uint32 c = rgb[x];
		EXPECT_EQ((uint16)sys.RGBToColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF), pixel(*s, x, 0))
		    << std::hex << c;
	}
}

TEST(BMPDecoderTest, PixelsComeInTheBackendsOverlayFormat) {
	std::vector<byte> file = makeBMP(2, 1, {0xFF8040, 0x123456});
	{
		System555 sys;
		SurfacePtr s = decode(file);
		ASSERT_TRUE(s);
		EXPECT_EQ((uint16)((0xF8 << 7) | (0x80 << 2) | (0x40 >> 3)), pixel(*s, 0, 0));
		EXPECT_EQ((uint16)((0x10 << 7) | (0x30 << 2) | (0x56 >> 3)), pixel(*s, 1, 0));
	}
	{
		SwappedSystem sys;
		SurfacePtr s = decode(file);
		ASSERT_TRUE(s);
		EXPECT_EQ(0x40FF, pixel(*s, 0, 0));
		EXPECT_EQ(0x5612, pixel(*s, 1, 0));
	}
}

TEST(BMPDecoderTest, RefusesWhatItDoesNotDecode) {
	TestSystem sys;
	std::vector<byte> good = makeBMP(3, 2, {1, 2, 3, 4, 5, 6});
	struct Case {
		const char *what;
		std::vector<byte> file;
	};
	std::vector<Case> cases;
	cases.push_back({"8 bits per pixel", makeBMP(3, 2, {1, 2, 3, 4, 5, 6}, 8)});
	cases.push_back({"32 bits per pixel", makeBMP(3, 2, {1, 2, 3, 4, 5, 6}, 32)});
	std::vector<byte> f = good;
	f[2] = f[3] = f[4] = f[5] = 0;
	cases.push_back({"file size field 0", f});
	f = good;
	f[1] = 'A';
	cases.push_back({"signature BA", f});
	cases.push_back({"truncated header", std::vector<byte>(good.begin(), good.begin() + 20)});
	cases.push_back({"only the signature", std::vector<byte>(good.begin(), good.begin() + 2)});
	cases.push_back({"empty", std::vector<byte>()});
	f = good;
	f[18] = f[19] = 0xFF;  // width 65535
	cases.push_back({"width lies", f});
	f = good;
	f[18] = 0x00;
	f[19] = 0x10;  // width 4096, height 1024: 8 MB claimed by a file of 72 bytes
	f[22] = 0x00;
	f[23] = 0x04;
	cases.push_back({"size lies", f});
	f = good;
	f[22] = 0xFE;
	f[23] = f[24] = f[25] = 0xFF;  // height -2: stored top-down, low 16 bits 65534
	cases.push_back({"negative height", f});
	f = good;
	f[22] = 0;  // height 0
	cases.push_back({"height 0", f});

	for (const Case &c : cases) {
		uint32 endPos = 99;
		SurfacePtr s = decode(c.file, &endPos);
		EXPECT_FALSE(s) << c.what;
		if (c.file.size() >= 6 && c.file[0] == 'B' && c.file[1] == 'M' && (c.file[2] | c.file[3] | c.file[4] | c.file[5])) {
			EXPECT_EQ(0u, endPos) << c.what;
		}
	}
}

// Bytes a damaged file no longer holds read as 0: those pixels go black, the
// rest keep their colours.
TEST(BMPDecoderTest, TruncatedFilesAreReadWithTheMissingBytesAsZero) {
	TestSystem sys;
	const std::vector<uint32> rgb = {0xFF0000, 0x00FF00, 0x0000FF,   // top row, stored last
	                                 0xFFFFFF, 0x808080, 0x102030};  // bottom row, stored first
	const std::vector<byte> good = makeBMP(3, 2, rgb);
	// Rows are 12 bytes: 9 pixel bytes, then 3 padding bytes.
	struct Case {
		const char *what;
		size_t cut;        // bytes taken off the end
		int blackInTopRow; // pixels of the top row, from the right, that are lost
	};
	const Case cases[] = {{"padding of the top row", 3, 0}, {"last pixel", 6, 1}, {"whole top row", 12, 3}};
	for (const Case &c : cases) {
		uint32 endPos = 99;
		SurfacePtr s = decode(std::vector<byte>(good.begin(), good.end() - c.cut), &endPos);
		ASSERT_TRUE(s) << c.what;
		EXPECT_EQ(3, s->w);
		EXPECT_EQ(2, s->h);
		EXPECT_EQ(0u, endPos) << c.what;
		for (int x = 0; x < 3; x++) {
			EXPECT_EQ(rgb565(rgb[3 + x]), pixel(*s, x, 1)) << c.what << " bottom " << x;
			const bool lost = x >= 3 - c.blackInTopRow;
			EXPECT_EQ(lost ? 0 : rgb565(rgb[x]), pixel(*s, x, 0)) << c.what << " top " << x;
		}
	}
}

// A file cut inside its header still names its size and depth: every
// missing byte, the pixels included, reads as 0, so the picture is black.
TEST(BMPDecoderTest, AFileCutInsideItsHeaderGivesABlackPicture) {
	TestSystem sys;
	const std::vector<byte> good = makeBMP(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x102030});
	// 30 bytes hold the signature, the file size, the pixel offset (54), the
	// width, the height, the planes and the 24 bits per pixel.
	const size_t cuts[] = {30, 40, 53};
	for (size_t cut : cuts) {
		uint32 endPos = 99;
		SurfacePtr s = decode(std::vector<byte>(good.begin(), good.begin() + cut), &endPos);
		ASSERT_TRUE(s) << cut;
		EXPECT_EQ(3, s->w) << cut;
		EXPECT_EQ(2, s->h) << cut;
		EXPECT_EQ(0u, endPos) << cut;
		for (int y = 0; y < 2; y++)
			for (int x = 0; x < 3; x++)
				EXPECT_EQ(0, pixel(*s, x, y)) << cut << " at " << x << "," << y;
	}
	// So does a whole file whose pixels would start past its end.
	std::vector<byte> far = good;
	far[10] = 0xF0;
	far[13] = 0x7F;
	SurfacePtr s = decode(far);
	ASSERT_TRUE(s);
	EXPECT_EQ(3, s->w);
	EXPECT_EQ(2, s->h);
	for (int y = 0; y < 2; y++)
		for (int x = 0; x < 3; x++)
			EXPECT_EQ(0, pixel(*s, x, y)) << "offset past the end at " << x << "," << y;
}

TEST(BMPDecoderTest, ValidityLooksAtSignatureAndFileSizeOnly) {
	BMPDecoder decoder;
	std::vector<byte> file = makeBMP(1, 1, {0}, 8);
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	in.seek(30);
	EXPECT_TRUE(decoder.isValid(in));
	EXPECT_EQ(6u, in.pos());
}

TEST(BMPDecoderTest, LoadFileByNameFailsForAMissingFile) {
	TestSystem sys;
	EXPECT_EQ(nullptr, ImageDecoder::loadFile(Common::String("no-such-picture.bmp")));
}

} // End of anonymous namespace
