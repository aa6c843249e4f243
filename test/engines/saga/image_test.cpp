#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_fixture.h"

#include <stdlib.h>
#include <string.h>

using namespace SagaFixture;

namespace {

class SagaImageTest : public SagaEngineTest {};

TEST(SagaImageStreamTest, CodesDecodeByTheirMarks) {
	struct Case {
		const char *what;
		Bytes stream;
		size_t outputLength;
		int result;
		Bytes output;
	} cases[] = {
		{ "literals, a trailing byte ignored", { 0xC3, 1, 2, 3, 9 }, 4, 0, { 1, 2, 3, 0 } },
		{ "a run", { 0x83, 7 }, 6, 0, { 7, 7, 7, 7, 7, 7 } },
		{ "a short back-reference repeats", { 0xC2, 1, 2, 0x40, 2 }, 5, 0, { 1, 2, 1, 2, 1 } },
		{ "two-colour masks", { 0x30, 5, 9, 0xA0 }, 8, 0, { 9, 5, 9, 5, 5, 5, 5, 5 } },
		{ "a long literal", { 0x20, 2, 4, 5 }, 2, 0, { 4, 5 } },
		{ "a long back-reference", { 0xC1, 6, 0x10, 1, 3 }, 4, 0, { 6, 6, 6, 6 } },
		{ "output full: the rest is ignored", { 0x83, 7, 0x83, 8 }, 6, 0, { 7, 7, 7, 7, 7, 7 } },
		{ "a reference before the start", { 0xC1, 1, 0x40, 2 }, 4, -1, {} },
		{ "a long reference before the start", { 0x10, 1, 1 }, 4, -1, {} },
		{ "a run past the output", { 0x83, 7 }, 5, -1, {} },
		{ "literals past the input", { 0xC5, 1, 2 }, 8, -1, {} },
		{ "masks past the input", { 0x31, 5, 9, 0xA0 }, 16, -1, {} },
		{ "an invalid mark", { 0x05, 0 }, 4, -1, {} },
	};
	for (const Case &c : cases) {
		Bytes out(c.outputLength, 0xEE);
		EXPECT_EQ(c.result, Saga::SagaEngine::decodeBGImageRLE(c.stream.data(), c.stream.size(), out.data(), out.size())) << c.what;
		if (c.result == 0) {
			EXPECT_EQ(c.output, out) << c.what;
		}
	}
}

// The whole output starts at colour 0 before the stream is read, so a stream
// that fails part way leaves zeros, not what the buffer held, past what it wrote.
TEST(SagaImageStreamTest, AFailedStreamLeavesTheOutputZeroedPastWhatItWrote) {
	struct Case {
		const char *what;
		Bytes stream;
		Bytes output;
	} cases[] = {
		{ "literals, then an invalid mark", { 0xC1, 0xAA, 0x05, 0 }, { 0xAA, 0, 0, 0, 0, 0, 0, 0 } },
		{ "a run, then a reference before the start", { 0x81, 7, 0x10, 0x20, 1 }, { 7, 7, 7, 7, 0, 0, 0, 0 } },
		{ "an invalid mark first", { 0x05, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		Bytes out(8, 0xEE);
		EXPECT_EQ(-1, Saga::SagaEngine::decodeBGImageRLE(c.stream.data(), c.stream.size(), out.data(), out.size())) << c.what;
		EXPECT_EQ(c.output, out) << c.what;
	}
}

// Runs are moved in whole blocks while both buffers have room: what lies past
// a run must still come out as the stream says, with the unwritten rest at 0.
TEST(SagaImageStreamTest, LongStreamsDecodeExactly) {
	auto padded = [](Bytes bytes, size_t length) {
		bytes.resize(length, 0);
		return bytes;
	};
	Bytes literal;
	for (int i = 0; i < 63; ++i)
		literal.push_back((byte)(i * 37 + 11));
	Bytes stream = { 0xFF };
	stream.reserve(literal.size() + 1);
	stream.insert(stream.end(), literal.begin(), literal.end());
	stream.insert(stream.end(), { 0x10, 63, 200, 0x78, 70, 0xBF, 9, 0x40, 0 });
	Bytes expected;
	for (int i = 0; i < 263; ++i)
		expected.push_back(literal[i % 63]);
	for (int i = 0; i < 10; ++i)
		expected.push_back(expected[263 - 70 + i]);
	expected.insert(expected.end(), 66, 9);
	expected.insert(expected.end(), 3, 0);

	struct Case {
		const char *what;
		Bytes stream;
		Bytes output;
	} cases[] = {
		{ "a short run with room behind it", { 0xC3, 1, 2, 3, 0x83, 7 }, padded({ 1, 2, 3, 7, 7, 7, 7, 7, 7 }, 200) },
		{ "a reference to itself reads colour 0", { 0xC1, 5, 0x40, 0 }, padded({ 5 }, 100) },
		{ "literals, repeats, far references and runs", stream, padded(expected, 600) },
	};
	for (const Case &c : cases) {
		Bytes out(c.output.size(), 0xEE);
		EXPECT_EQ(0, Saga::SagaEngine::decodeBGImageRLE(c.stream.data(), c.stream.size(), out.data(), out.size())) << c.what;
		EXPECT_EQ(c.output, out) << c.what;
	}

	// A detailed picture: bands, dithering and noise, wider than a block and not a multiple of four.
	const int width = 150, height = 23;
	Bytes pixels;
	uint32 seed = 5;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x) {
			seed = seed * 1103515245 + 12345;
			pixels.push_back((byte)(y < 8 ? 200 + y / 3 : x < 70 ? 16 + (x * 7 + y * 3) % 37 + (seed >> 16) % 4 : x / 20));
		}
	const Bytes source = interleavedRows(pixels, width, height);
	const Bytes picture = imageStreamBytes(source);
	Bytes decoded(source.size(), 0xEE);
	ASSERT_EQ(0, Saga::SagaEngine::decodeBGImageRLE(picture.data(), picture.size(), decoded.data(), decoded.size()));
	Bytes rows(pixels.size(), 0xEE);
	Saga::SagaEngine::deinterleaveBGImage(rows.data(), decoded.data(), width, height);
	EXPECT_EQ(pixels, rows);
}

TEST(SagaImageStreamTest, RowsAreDeinterleavedAndFlipped) {
	// Six rows of two pixels: 0x10 * row + column. Rows 4 and 5 come from a second group.
	Bytes pixels;
	for (int y = 0; y < 6; ++y)
		for (int x = 0; x < 2; ++x)
			pixels.push_back((byte)(0x10 * y + x));
	const Bytes source = interleavedRows(pixels, 2, 6);
	ASSERT_EQ(16u, source.size());
	EXPECT_EQ(0x10, source[1]) << "pixel 0 of row 1 sits second in its group";
	Bytes picture(12, 0xEE);
	Saga::SagaEngine::deinterleaveBGImage(picture.data(), source.data(), 2, 6);
	EXPECT_EQ(pixels, picture);
	EXPECT_EQ(0, Saga::SagaEngine::flipImage(picture.data(), 2, 6));
	EXPECT_EQ(Bytes({ 0x50, 0x51, 0x40, 0x41, 0x30, 0x31, 0x20, 0x21, 0x10, 0x11, 0x00, 0x01 }), picture);
	EXPECT_DEATH(Saga::SagaEngine::deinterleaveBGImage(picture.data(), source.data(), 2, 0), "scanlines > 0");
}

// A failed assertion names its expression, its source file and the line it
// stands on, as every other assertion of the engine does.
TEST(SagaImageStreamTest, TheRowCountAssertionNamesItsSourceLine) {
	Bytes source(16, 0), picture(16, 0);
	EXPECT_DEATH(Saga::SagaEngine::deinterleaveBGImage(picture.data(), source.data(), 2, 0),
		"Assertion failed scanlines > 0 \\(engines/saga/image, [1-9][0-9]*\\)");
}

// Wide rows go through the vector paths 64 pixels at a time; the columns
// past the last whole block and a last partial group must still land in place.
TEST(SagaImageStreamTest, WideRowsAreDeinterleavedExactly) {
	struct Case {
		int width, height;
	} cases[] = { { 640, 480 }, { 64, 4 }, { 130, 6 }, { 63, 7 }, { 257, 9 }, { 1, 3 } };
	uint32 seed = 11;
	for (const Case &c : cases) {
		Bytes pixels;
		for (int i = 0; i < c.width * c.height; ++i) {
			seed = seed * 1103515245 + 12345;
			pixels.push_back((byte)(seed >> 16));
		}
		const Bytes source = interleavedRows(pixels, c.width, c.height);
		Bytes picture(pixels.size(), 0xEE);
		Saga::SagaEngine::deinterleaveBGImage(picture.data(), source.data(), c.width, c.height);
		EXPECT_EQ(pixels, picture) << c.width << " x " << c.height;
	}
}

TEST_F(SagaImageTest, PicturesComeOutTopRowFirstWithTheirPalette) {
	Bytes pixels;
	for (int i = 0; i < 5 * 7; ++i)
		pixels.push_back((byte)(i % 9 < 4 ? 3 : i));
	const Bytes palette = { 10, 20, 30, 40, 50, 60 };

	struct Case {
		int row;
		bool bigEndian, storedBottomUp, flip;
	} cases[] = {
		{ 0, false, false, false },
		{ 1, true, false, false },
		{ -1, false, true, false },  // the second game: its backgrounds are stored upside down
		{ -1, false, false, true },  // ... and its masks are not
	};
	for (const Case &c : cases) {
		Saga::SagaEngine *engine = c.row >= 0 ? startRow(c.row) : startRow(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		const Bytes image = imageBytes(5, 7, palette, pixels, c.bigEndian, c.storedBottomUp);
		byte *picture = nullptr;
		size_t length = 0;
		int width = 0, height = 0;
		ASSERT_EQ(0, engine->decodeBGImage(image.data(), image.size(), &picture, &length, &width, &height, c.flip));
		EXPECT_EQ(5, width);
		EXPECT_EQ(7, height);
		EXPECT_EQ(pixels, Bytes(picture, picture + length)) << c.row << " " << c.storedBottomUp;
		free(picture);
		EXPECT_EQ(Bytes({ 10, 20, 30, 40, 50, 60 }), Bytes(engine->getImagePal(image.data(), image.size()),
			engine->getImagePal(image.data(), image.size()) + 6));
		_driver.endEngine();
	}
}

// Scenes entered again decode the same bytes again; each picture must
// still come out as the bytes it is given say, whatever came before.
TEST_F(SagaImageTest, APictureDecodedAgainComesOutAsItsBytesSayNow) {
	Saga::SagaEngine *engine = startRow(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const Bytes a = { 1, 2, 3, 4, 5, 6 }, b = { 9, 9, 9, 8, 8, 8 }, c = { 7, 1, 7, 1, 7, 1 }, wide = { 1, 2, 3, 4, 5, 6, 7, 8 };
	const Bytes aUpsideDown = { 4, 5, 6, 1, 2, 3 };
	// One buffer, written over in place between the decodes.
	Bytes buffer;
	struct Step {
		const char *what;
		Bytes pixels;
		int width, height;
		bool flip;
		Bytes shown;
	} steps[] = {
		{ "a mask", a, 3, 2, true, a },
		{ "another", b, 3, 2, true, b },
		{ "the first again", a, 3, 2, true, a },
		{ "its bytes as a background, turned over", a, 3, 2, false, aUpsideDown },
		{ "other bytes of the same length in its place", c, 3, 2, true, c },
		{ "the same pixels in another shape", wide, 4, 2, true, wide },
		{ "the first once more", a, 3, 2, true, a },
	};
	for (const Step &step : steps) {
		buffer = imageBytes(step.width, step.height, {}, step.pixels, false);
		byte *picture = nullptr;
		size_t length = 0;
		int width = 0, height = 0;
		ASSERT_EQ(0, engine->decodeBGImage(buffer.data(), buffer.size(), &picture, &length, &width, &height, step.flip))
			<< step.what;
		EXPECT_EQ(step.width, width) << step.what;
		EXPECT_EQ(step.height, height) << step.what;
		EXPECT_EQ(step.shown, Bytes(picture, picture + length)) << step.what;
		// The caller owns the picture and may draw on it.
		memset(picture, 0x55, length);
		free(picture);
	}
}

TEST_F(SagaImageTest, BadPicturesFailOrStopTheGame) {
	Saga::SagaEngine *engine = startRow(0);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	byte *picture = nullptr;
	size_t length = 0;
	int width = 0, height = 0;
	Bytes image = imageBytes(4, 4, {}, Bytes(16, 1), false);
	image.resize(776);
	image.insert(image.end(), { 0xC1, 1, 0x05, 0x05 });
	EXPECT_EQ(-1, engine->decodeBGImage(image.data(), image.size(), &picture, &length, &width, &height));
	Bytes huge = imageBytes(4, 4, {}, Bytes(16, 1), false);
	huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
	EXPECT_EQ(-1, engine->decodeBGImage(huge.data(), huge.size(), &picture, &length, &width, &height))
		<< "65535 x 65535 is refused, not allocated";
	EXPECT_DEATH(engine->decodeBGImage(image.data(), 776, &picture, &length, &width, &height),
		"decodeBGImage\\(\\) Image size is way too small \\(776\\)");
	EXPECT_EQ(nullptr, engine->getImagePal(image.data(), 8));
}

TEST_F(SagaImageTest, APictureWithoutRowsStopsTheGame) {
	Saga::SagaEngine *engine = startRow(0);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	byte *picture = nullptr;
	size_t length = 0;
	int width = 0, height = 0;
	// Four columns, no rows, and a stream of two bytes after the palette.
	Bytes image = imageBytes(4, 4, {}, Bytes(16, 1), false);
	image[2] = image[3] = 0;
	image.resize(776);
	image.insert(image.end(), { 0xC0, 0x00 });
	EXPECT_DEATH(engine->decodeBGImage(image.data(), image.size(), &picture, &length, &width, &height), "scanlines > 0");
}

} // End of anonymous namespace
