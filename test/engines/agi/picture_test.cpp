// Picture streams drawn into a picture buffer.

#include <gtest/gtest.h>

#include "engines/agi/agi.h"
#include "engines/agi/picture.h"

#include <set>
#include <string.h>
#include <utility>
#include <vector>

namespace {

typedef std::vector<byte> Bytes;
typedef std::set<std::pair<int, int>> Pixels;

// The decoder draws without an engine: only the buffer and the stream.
struct Canvas {
	Canvas() { memset(buffer, 0x4F, sizeof(buffer)); }
	void draw(const Bytes &stream) { decoder.drawStream(buffer, stream.data(), (uint32)stream.size()); }
	byte at(int x, int y) const { return buffer[y * 160 + x]; }
	Pixels withVisual(int colour) const {
		Pixels p;
		for (int y = 0; y < 168; y++)
			for (int x = 0; x < 160; x++)
				if ((at(x, y) & 0x0F) == colour)
					p.insert({ x, y });
		return p;
	}
	Agi::PictureDecoder decoder { nullptr, nullptr };
	byte buffer[160 * 168];
};

TEST(AgiPictureTest, LinesPlotExactlyTheirPixels) {
	struct Case {
		const char *name;
		Bytes stream;
		Pixels pixels;
	};
	const Case cases[] = {
		{ "shallow line", { 0xF0, 1, 0xF6, 0, 0, 3, 1, 0xFF }, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 } } },
		{ "vertical", { 0xF0, 1, 0xF6, 5, 3, 5, 1, 0xFF }, { { 5, 1 }, { 5, 2 }, { 5, 3 } } },
		{ "x clipped to 159", { 0xF0, 1, 0xF6, 157, 9, 200, 9, 0xFF }, { { 157, 9 }, { 158, 9 }, { 159, 9 } } },
		{ "relative step 0x9A", { 0xF0, 1, 0xF7, 10, 10, 0x9A, 0xFF }, { { 10, 10 }, { 9, 9 }, { 9, 8 } } },
		{ "y corner", { 0xF0, 1, 0xF4, 2, 2, 4, 3, 0xFF }, { { 2, 2 }, { 2, 3 }, { 2, 4 }, { 3, 4 } } },
		{ "x corner", { 0xF0, 1, 0xF5, 2, 2, 4, 3, 0xFF }, { { 2, 2 }, { 3, 2 }, { 4, 2 }, { 4, 3 } } },
		{ "an argument of 0xF0 ends the command", { 0xF0, 1, 0xF6, 0, 0, 0xF0, 1, 0xF6, 2, 2, 0xFF }, { { 0, 0 }, { 2, 2 } } },
		{ "a colour without its argument ends", { 0xF0, 1, 0xF6, 0, 0, 0xF0, 0xF6, 2, 2, 0xFF }, { { 0, 0 }, { 2, 2 } } },
		{ "a priority colour without its argument ends", { 0xF0, 1, 0xF2, 0xF6, 3, 3, 0xFF }, { { 3, 3 } } },
		{ "a pen without its argument ends", { 0xF0, 1, 0xF9, 0x11, 0xF9, 0xFA, 20, 20, 0xFF },
		  { { 19, 19 }, { 20, 19 }, { 19, 20 }, { 20, 20 }, { 19, 21 }, { 20, 21 } } },
		{ "0xFB ends the picture", { 0xF0, 1, 0xF6, 0, 0, 0xFB, 0xF6, 2, 2, 0xFF }, { { 0, 0 } } },
		{ "square pen of size 1", { 0xF0, 1, 0xF9, 0x11, 0xFA, 20, 20, 0xFF }, { { 19, 19 }, { 20, 19 }, { 19, 20 }, { 20, 20 }, { 19, 21 }, { 20, 21 } } },
		{ "circle pen of size 1", { 0xF0, 1, 0xF9, 0x01, 0xFA, 20, 20, 0xFF }, { { 19, 20 }, { 20, 20 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Canvas canvas;
		canvas.draw(c.stream);
		EXPECT_EQ(c.pixels, canvas.withVisual(1));
	}
}

TEST(AgiPictureTest, RelativeStepsOffTheLeftOrTopEdgeMoveThePenOffThePicture) {
	struct Case {
		const char *name;
		Bytes stream;
		Pixels pixels;
	};
	// A step that leaves the picture moves the pen there; the pixels off the
	// picture are not drawn, and the next step starts from where the pen is.
	const Case cases[] = {
		{ "one step left of column 0, then two right", { 0xF0, 1, 0xF7, 0, 10, 0x90, 0x20, 0xFF }, { { 0, 10 }, { 1, 10 } } },
		{ "one step above row 0, then two down", { 0xF0, 1, 0xF7, 10, 0, 0x09, 0x02, 0xFF }, { { 10, 0 }, { 10, 1 } } },
		{ "three steps left of column 1, then four right", { 0xF0, 1, 0xF7, 1, 20, 0xB0, 0x40, 0xFF },
		  { { 0, 20 }, { 1, 20 }, { 2, 20 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Canvas canvas;
		canvas.draw(c.stream);
		EXPECT_EQ(c.pixels, canvas.withVisual(1));
	}
}

TEST(AgiPictureTest, SplatterPensPlotTheirPatternsBits) {
	struct Case {
		const char *name;
		Bytes stream;
		Pixels pixels;
	};
	// Pattern byte 4 is pattern number 2, whose bits start at position 48
	// of the splatter map (byte 0xA4: 1 0 1 0 0 1 ...); pattern byte 0 starts
	// at position 0, a clear bit.
	const Case cases[] = {
		{ "one cell, bit set", { 0xF0, 1, 0xF9, 0x30, 0xFA, 4, 20, 20, 0xFF }, { { 20, 20 } } },
		{ "one cell, bit clear", { 0xF0, 1, 0xF9, 0x30, 0xFA, 0, 20, 20, 0xFF }, {} },
		{ "square of size 1", { 0xF0, 1, 0xF9, 0x31, 0xFA, 4, 20, 20, 0xFF }, { { 19, 19 }, { 19, 20 }, { 20, 21 } } },
		{ "each point its own pattern", { 0xF0, 1, 0xF9, 0x30, 0xFA, 0, 20, 20, 4, 30, 30, 0xFF }, { { 30, 30 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Canvas canvas;
		canvas.draw(c.stream);
		EXPECT_EQ(c.pixels, canvas.withVisual(1));
	}
}

TEST(AgiPictureTest, PenAtTheLeftEdgeMovesRight) {
	Canvas canvas;
	canvas.draw({ 0xF0, 1, 0xF9, 0x13, 0xFA, 0, 50, 0xFF });
	Pixels p = canvas.withVisual(1);
	// Size 3 moves x = 0 to 2: columns 0 to 3.
	int minX = 200, maxX = -1;
	for (const auto &xy : p) {
		minX = std::min(minX, xy.first);
		maxX = std::max(maxX, xy.first);
	}
	EXPECT_EQ(0, minX);
	EXPECT_EQ(3, maxX);
}

TEST(AgiPictureTest, FillsStopAtLinesAndRefuseNoOpColours) {
	struct Case {
		const char *name;
		Bytes stream;
		int colour;
		size_t count;
	};
	const Case cases[] = {
		// A 10x10 box outline in colour 4, filled inside with colour 1.
		{ "box", { 0xF0, 4, 0xF6, 10, 10, 19, 10, 19, 19, 10, 19, 10, 10, 0xF0, 1, 0xF8, 15, 15, 0xFF }, 1, 64 },
		{ "white fill changes nothing", { 0xF0, 15, 0xF8, 15, 15, 0xFF }, 1, 0 },
		{ "whole picture", { 0xF0, 2, 0xF8, 0, 0, 0xFF }, 2, 160 * 168 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Canvas canvas;
		canvas.draw(c.stream);
		EXPECT_EQ(c.count, canvas.withVisual(c.colour).size());
	}
	// Priority fill in colour 4 with visual off changes nothing.
	Canvas canvas;
	canvas.draw({ 0xF1, 0xF2, 4, 0xF8, 5, 5, 0xFF });
	for (int i = 0; i < 160 * 168; i++)
		ASSERT_EQ(0x4F, canvas.buffer[i]);
	// Priority only: the high nibble is filled, the visual stays.
	canvas.draw({ 0xF2, 9, 0xF8, 5, 5, 0xFF });
	EXPECT_EQ(0x9F, canvas.at(80, 80));
}

TEST(AgiPictureTest, AFillBelowThePictureFillsNothing) {
	// Fill points are bytes, so a bad picture can name rows 168-239; a
	// point below the picture never passes the fill test, whatever row it
	// names, and no pixel of the picture changes.
	for (int y : { 168, 204, 205, 220, 239 }) {
		for (int x : { 0, 64, 159 }) {
			SCOPED_TRACE(testing::Message() << "fill at (" << x << ", " << y << ")");
			Canvas canvas;
			canvas.draw({ 0xF0, 2, 0xF8, (byte)x, (byte)y, 0xFF });
			EXPECT_EQ(0u, canvas.withVisual(2).size());
		}
	}
}

TEST(AgiPictureTest, ADetailedFillWithManySpansStaysBounded) {
	// A comb of vertical lines makes many pending spans at once.
	Bytes stream = { 0xF0, 4 };
	for (int x = 1; x < 160; x += 2) {
		stream.insert(stream.end(), { 0xF6, (byte)x, (byte)(x % 4 == 1 ? 0 : 5), (byte)x, (byte)(x % 4 == 1 ? 162 : 167) });
	}
	stream.insert(stream.end(), { 0xF0, 1, 0xF8, 0, 80, 0xFF });
	Canvas canvas;
	canvas.draw(stream);
	EXPECT_GT(canvas.withVisual(1).size(), 1000u);
}

TEST(AgiPictureTest, StreamsEndAtTheirLength) {
	Canvas canvas;
	// No end byte; the length ends the stream in the middle of a command.
	Bytes stream = { 0xF0, 1, 0xF6, 0, 0, 5 };
	canvas.draw(stream);
	EXPECT_EQ(1u, canvas.withVisual(1).size());
}

} // namespace
