// The run-length lines of frame objects and NUT glyphs: hand-built lines pin
// the codes, the transparent colour, how one line leads to the next and the
// bounds; a picture the font writer encoded decodes back into a larger frame.

#include <gtest/gtest.h>

#include "engines/klerm/smush/codec1.h"
#include "test/engines/klerm/image_writer.h"
#include "test/engines/klerm/nut_font_writer.h"

#include <string>
#include <vector>

namespace {

const byte kBackground = 0xEE;

struct Span {
	int start, count;
	byte value;
};

std::vector<byte> repeated(int n, byte value) {
	return std::vector<byte>(n, value);
}

std::vector<byte> concat(std::initializer_list<std::vector<byte>> parts) {
	std::vector<byte> all;
	for (const std::vector<byte> &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

TEST(KlermSmushRLE, LinesDrawTheirRunsAndLiteralsAndCarryOnByPitchLessWidth) {
	struct Case {
		const char *what;
		std::vector<byte> data;
		int left, top, width, height, pitch, rows;
		std::vector<Span> written;
	};
	const Case cases[] = {
	    {"a run of 2 and a literal of 3", {6, 0, 3, 7, 4, 4, 5, 6}, 1, 1, 5, 1, 8, 4, {{9, 2, 7}, {11, 1, 4}, {12, 1, 5}, {13, 1, 6}}},
	    {"a run of colour 0 skips its pixels, a literal 0 one pixel", {5, 0, 3, 0, 2, 0, 9}, 0, 0, 4, 1, 8, 4, {{3, 1, 9}}},
	    // Line 0 writes nothing: line 1 starts width pixels before row 1.
	    {"a line of count 0", {0, 0, 2, 0, 1, 5}, 2, 0, 3, 2, 8, 4, {{7, 1, 5}}},
	    {"a line longer than the width shifts the next", {2, 0, 5, 1, 2, 0, 1, 2}, 0, 0, 2, 2, 8, 4, {{0, 3, 1}, {9, 1, 2}}},
	    // Count 1 ends the line after its first code, a run of two bytes.
	    {"a count short of its codes ends at a code boundary", {1, 0, 1, 3, 2, 0, 1, 4}, 0, 0, 1, 2, 8, 4, {{0, 1, 3}, {8, 1, 4}}},
	    {"code 255 runs 128 pixels", {2, 0, 255, 3}, 0, 0, 128, 1, 16, 10, {{0, 128, 3}}},
	    {"code 254 copies 128 pixels", concat({{129, 0, 254}, repeated(128, 4)}), 16, 0, 128, 1, 16, 10, {{16, 128, 4}}},
	    {"height 0 draws nothing", {2, 0, 3, 7}, 0, 0, 2, 0, 8, 4, {}},
	    // The surface's bounds: what lies outside its bytes is dropped.
	    {"a run past the surface's end", {2, 0, 255, 6}, 0, 1, 8, 1, 8, 2, {{8, 8, 6}}},
	    {"a run from before the surface's start", {2, 0, 9, 6}, -3, 0, 5, 1, 8, 2, {{0, 2, 6}}},
	    {"a literal from before the surface's start", {4, 0, 4, 1, 2, 3}, -2, 0, 3, 1, 8, 2, {{0, 1, 3}}},
	    // The data's end: a literal cut short is not drawn, nor anything after.
	    {"a literal cut short", {9, 0, 1, 5, 6, 1, 2}, 0, 0, 8, 1, 8, 2, {{0, 1, 5}}},
	    {"a line count cut short", {2, 0, 1, 5, 2}, 0, 0, 1, 3, 8, 2, {{0, 1, 5}}},
	};
	for (const Case &c : cases) {
		std::vector<byte> surface(c.pitch * c.rows, kBackground);
		// A copy of exactly its size, so that a read beyond it is reported.
		std::vector<byte> data(c.data);
		Klerm::smushDecodeRLE(surface.data(), data.data(), c.left, c.top, c.width, c.height, c.pitch,
		                      (uint32)surface.size(), (uint32)data.size());
		std::vector<byte> want(surface.size(), kBackground);
		for (const Span &s : c.written)
			for (int i = 0; i < s.count; i++)
				want[s.start + i] = s.value;
		EXPECT_EQ(want, surface) << c.what;
	}
}

TEST(KlermSmushRLE, APictureTheWriterEncodedDrawsBackInsideALargerFrame) {
	KlermTest::Picture p(37, 9);
	for (int y = 0; y < p.height; y++)
		for (int x = 0; x < p.width; x++)
			// Long runs, short runs, literals and transparent pixels.
			p.at(x, y) = (byte)(x < 12 ? (x / 4 + y) % 3 : (x * 7 + y * 13) % 5 == 0 ? 0 : x * 5 + y);
	const std::vector<byte> data = KlermTest::runLengthLines(p);
	const int pitch = 64, rows = 16, left = 5, top = 3;
	std::vector<byte> frame(pitch * rows, kBackground);
	Klerm::smushDecodeRLE(frame.data(), data.data(), left, top, p.width, p.height, pitch, (uint32)frame.size(),
	                      (uint32)data.size());
	int wrong = 0;
	for (int y = 0; y < rows; y++)
		for (int x = 0; x < pitch; x++) {
			const int gx = x - left, gy = y - top;
			byte want = kBackground;
			if (gx >= 0 && gy >= 0 && gx < p.width && gy < p.height && p.at(gx, gy))
				want = p.at(gx, gy);
			wrong += frame[y * pitch + x] != want;
		}
	EXPECT_EQ(0, wrong);
}

// The lines read one code and one pixel at a time, as the format reads.
void plainRLE(byte *dst, const byte *src, int left, int top, int width, int height, int pitch, uint32 dstSize,
              uint32 srcSize) {
	const byte *end = src + srcSize;
	int64 pos = (int64)top * pitch + left;
	for (int line = 0; line < height && end - src >= 2; line++) {
		int count = src[0] | src[1] << 8;
		src += 2;
		while (count > 0 && src < end) {
			const byte code = *src++;
			const int num = (code >> 1) + 1;
			if (code & 1) {
				if (src >= end)
					return;
				const byte colour = *src++;
				for (int i = 0; i < num; i++)
					if (colour && pos + i >= 0 && pos + i < (int64)dstSize)
						dst[pos + i] = colour;
				count -= 2;
			} else {
				if (end - src < num)
					return;
				for (int i = 0; i < num; i++)
					if (src[i] && pos + i >= 0 && pos + i < (int64)dstSize)
						dst[pos + i] = src[i];
				src += num;
				count -= num + 1;
			}
			pos += num;
		}
		pos += pitch - width;
	}
}

TEST(KlermSmushRLE, AnyBytesDrawAsTheirPlainReading) {
	// Lines of random codes, literals with and without transparent pixels,
	// placed partly off the surface on either side.
	uint32 seed = 2024;
	auto next = [&seed](uint32 range) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) % range;
	};
	for (int round = 0; round < 400; round++) {
		const int pitch = 8 + (int)next(200), rows = 1 + (int)next(40);
		const int width = 1 + (int)next(pitch), height = (int)next(rows + 4);
		const int left = (int)next(pitch + 40) - 20, top = (int)next(rows + 6) - 4;
		std::vector<byte> data;
		for (int line = 0; line < height + 1; line++) {
			std::vector<byte> codes;
			const int runs = (int)next(6);
			for (int r = 0; r < runs; r++) {
				const byte code = (byte)next(256);
				codes.push_back(code);
				const int n = (code & 1) ? 1 : (code >> 1) + 1;
				const int zeros = (int)next(4);
				for (int i = 0; i < n; i++)
					codes.push_back(zeros == 0 && next(3) == 0 ? 0 : (byte)(1 + next(255)));
			}
			const int count = next(8) == 0 ? (int)next(300) : (int)codes.size();
			data.push_back((byte)count);
			data.push_back((byte)(count >> 8));
			data.insert(data.end(), codes.begin(), codes.end());
		}
		data.resize(data.size() - next(data.size() / 4 + 1));
		std::vector<byte> surface(pitch * rows, kBackground), want(surface);
		Klerm::smushDecodeRLE(surface.data(), data.data(), left, top, width, height, pitch, (uint32)surface.size(),
		                      (uint32)data.size());
		plainRLE(want.data(), data.data(), left, top, width, height, pitch, (uint32)want.size(), (uint32)data.size());
		ASSERT_EQ(want, surface) << "round " << round;
	}
}

} // End of anonymous namespace
