#ifndef TEST_GRAPHICS_SCALER_SCALER_FIXTURE_H
#define TEST_GRAPHICS_SCALER_SCALER_FIXTURE_H

// Small 16-bit pictures with a readable frame around them, and output
// buffers with a guard band, for the scaler tests.

#include "graphics/scaler.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdint.h>
#include <string.h>
#include <vector>

namespace ScalerTest {

typedef std::vector<std::vector<uint16_t>> Grid;

// A w x h picture inside a frame of `border` pixels on every side. Pixel
// (x, y) with x in -border .. w + border - 1 is addressable.
struct Picture {
	int w, h, border;
	uint32_t pitch;
	std::vector<uint8_t> bytes;
	// 1 shifts the whole buffer by one byte, for odd addresses.
	int offset;

	Picture(int width, int height, int frame = 1, uint16_t fill = 0, int byteOffset = 0)
	    : w(width), h(height), border(frame), pitch((width + 2 * frame) * 2), offset(byteOffset) {
		bytes.assign(pitch * (height + 2 * frame) + 2, 0);
		for (int y = -border; y < h + border; y++)
			for (int x = -border; x < w + border; x++)
				set(x, y, fill);
	}

	// Rows of the picture with its frame included.
	static Picture fromRows(const Grid &rows, int frame = 1) {
		Picture p((int)rows[0].size() - 2 * frame, (int)rows.size() - 2 * frame, frame);
		for (size_t y = 0; y < rows.size(); y++)
			for (size_t x = 0; x < rows[y].size(); x++)
				p.set((int)x - frame, (int)y - frame, rows[y][x]);
		return p;
	}

	uint8_t *at(int x, int y) { return &bytes[offset + (y + border) * pitch + (x + border) * 2]; }
	void set(int x, int y, uint16_t v) {
		uint8_t *p = at(x, y);
		p[0] = (uint8_t)v;
		p[1] = (uint8_t)(v >> 8);
	}
	uint16_t get(int x, int y) {
		uint8_t *p = at(x, y);
		return (uint16_t)(p[0] | (p[1] << 8));
	}
	const uint8_t *origin() { return at(0, 0); }
};

const uint16_t kGuard = 0xA5C3;

// An output area of w x h pixels with a guard band of two pixels around it,
// so that writes outside the area show.
struct Output {
	int w, h;
	uint32_t pitch;
	std::vector<uint8_t> bytes, initial;
	int offset;

	Output(int width, int height, uint32_t extraPitch = 0, int byteOffset = 0)
	    : w(width), h(height), pitch((width + 4) * 2 + extraPitch), offset(byteOffset) {
		bytes.assign(pitch * (height + 4) + 8, 0);
		for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
			bytes[i] = (uint8_t)kGuard;
			bytes[i + 1] = (uint8_t)(kGuard >> 8);
		}
		initial = bytes;
	}

	// The first pixel of the area, aligned to 4 bytes unless an offset is
	// asked for.
	uint8_t *origin() { return &bytes[base() + 2 * pitch + 4]; }
	size_t base() {
		const uintptr_t start = (uintptr_t)&bytes[8];
		return 8 - (start & 3) + (size_t)offset;
	}
	uint16_t get(int x, int y) {
		const uint8_t *p = origin() + y * (int)pitch + 2 * x;
		return (uint16_t)(p[0] | (p[1] << 8));
	}
	Grid grid() {
		Grid g(h, std::vector<uint16_t>(w));
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				g[y][x] = get(x, y);
		return g;
	}
	// True when no byte outside the area changed.
	bool guardIntact() {
		const ptrdiff_t o = origin() - &bytes[0];
		for (size_t i = 0; i < bytes.size(); i++) {
			const ptrdiff_t rel = (ptrdiff_t)i - o;
			const bool inside = rel >= 0 && rel / (ptrdiff_t)pitch < h && rel % (ptrdiff_t)pitch < 2 * w;
			if (!inside && bytes[i] != initial[i])
				return false;
		}
		return true;
	}
};

// Runs a scaler over the whole picture into a fresh output and returns the
// output pixels.
inline Grid runScaler(ScalerFunction scaler, Picture &picture, int factor, bool *guardOk = 0) {
	Output out(picture.w * factor, picture.h * factor);
	scaler(picture.origin(), picture.pitch, out.origin(), out.pitch, picture.w, picture.h);
	if (guardOk)
		*guardOk = out.guardIntact();
	return out.grid();
}

// The weighted blend of a scaler's model: each channel the weighted sum
// divided by the weights' total, rounded down, worked out channel by
// channel; in 555 bit 15 is no channel.
inline uint16_t modelBlend(int format, std::initializer_list<int> weights, std::initializer_list<uint16_t> pixels) {
	const int shifts[3] = {format == 565 ? 11 : 10, 5, 0};
	const int bits[3] = {5, format == 565 ? 6 : 5, 5};
	int total = 0;
	for (int w : weights)
		total += w;
	uint16_t out = 0;
	for (int c = 0; c < 3; c++) {
		int sum = 0;
		const uint16_t *p = pixels.begin();
		for (int w : weights)
			sum += w * ((*p++ >> shifts[c]) & ((1 << bits[c]) - 1));
		out |= (uint16_t)((sum / total) << shifts[c]);
	}
	return out;
}

// A grid of one value.
inline Grid uniformGrid(int w, int h, uint16_t v) {
	return Grid(h, std::vector<uint16_t>(w, v));
}

// Colours by letter for neighbourhood cases: K black, W white, R red and S a
// grey just similar to black (its Y exactly 48 higher), per format.
inline uint16_t letterColour(char c, int format) {
	switch (c) {
	case 'K':
		return 0x0000;
	case 'W':
		return format == 565 ? 0xFFFF : 0x7FFF;
	case 'R':
		return format == 565 ? 0xF800 : 0x7C00;
	default:
		return format == 565 ? 0x4208 : 0x2108;
	}
}

// Magnifies one pixel whose 3x3 neighbourhood (frame included) is given in
// reading order by letters, and returns its output block in reading order.
inline std::vector<uint16_t> scaleNeighbourhood(ScalerFunction scaler, int factor, const char *letters, int format) {
	Grid rows(3, std::vector<uint16_t>(3));
	for (int i = 0; i < 9; i++)
		rows[i / 3][i % 3] = letterColour(letters[i], format);
	Picture p = Picture::fromRows(rows);
	std::vector<uint16_t> block;
	for (const std::vector<uint16_t> &row : runScaler(scaler, p, factor))
		block.insert(block.end(), row.begin(), row.end());
	return block;
}

// A picture with flat runs, single changes and a frame pixel of its own: the
// scaler run over all of it must give what it gives one pixel at a time.
// The number of output pixels in which the scaler run over all of the
// picture differs from the scaler run one pixel at a time.
inline int wholeAgainstPixelByPixel(ScalerFunction scaler, int factor, Picture &p) {
	const Grid whole = runScaler(scaler, p, factor);
	Output single(p.w * factor, p.h * factor);
	for (int y = 0; y < p.h; y++)
		for (int x = 0; x < p.w; x++)
			scaler(p.at(x, y), p.pitch, single.origin() + factor * y * single.pitch + 2 * factor * x, single.pitch, 1, 1);
	const Grid one = single.grid();
	int differences = 0;
	for (size_t y = 0; y < one.size(); y++)
		for (size_t x = 0; x < one[y].size(); x++)
			differences += one[y][x] != whole[y][x];
	return differences;
}

inline void expectWholeEqualsPixelByPixel(ScalerFunction scaler, int factor) {
	const uint16_t k = 0x0000, w = 0xFFFF, g = 0x4208;
	Picture p(9, 4, 1, k);
	p.set(4, 1, w);
	p.set(8, 1, g);
	p.set(-1, 2, w);
	p.set(5, 3, 0xF800);
	p.set(9, 0, w);
	EXPECT_EQ(0, wholeAgainstPixelByPixel(scaler, factor, p));
}

} // namespace ScalerTest

#endif
