// HQ2x and HQ3x against a plain model written from their rule grids: one
// pixel at a time, the pattern from the YUV thresholds, the rule of each
// output pixel looked up on the mirrored pattern and applied to the mirrored
// neighbourhood. Every pattern is met with every outcome of the tests between
// edge neighbours, in both formats, so a wrong letter anywhere in the tables
// of the scalers shows.

#include "graphics/scaler.h"

#include "test/graphics/scaler/scaler_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

using namespace ScalerTest;

namespace {

// The top-left letter of HQ2x; row: pattern bits of P6 P7 P8 P9, column: of
// P1 P2 P3 P4.
const char *const kHq2xGrid[16] = {
    "AABFAABFCEJGCELH", "AABMAABMCEGGCEDG", "AABFAABFCELHCEKI", "AABMAABMCEKGCEDI",
    "AABFAABFCNGGCNKG", "AABFAABFCEKGCEKG", "AABFAABFCNDGCNDI", "AABFAABMCEKGCNDI",
    "AABFAABFCEJGCELH", "AABFAABFCEKGCEKG", "AABFAABFCELHCEKI", "AABFAABFCEKHCEDI",
    "AABFAABFCEKGCEKH", "AABFAABFCEKGCEDG", "AABFAABFCEKGCEDI", "AABFAABFCEDGCEDI",
};

// HQ3x: the corner rule of the top-left pixel (C1 to C12 as 1 to 9, a, b, c)
// and the edge rule of the top pixel (E1 to E8).
const char *const kHq3xCornerGrid[16] = {
    "11241124239623a7", "112b112b23662326", "1124112423a72385", "112b112b23862325",
    "112411242c662c86", "1124112423862386", "112411242c262c25", "1124112b23862c25",
    "11241124239623a7", "1124112423862386", "1124112423a72385", "1124112423872325",
    "1124112423862387", "1124112423862326", "1124112423862325", "1124112423262325",
};
const char *const kHq3xEdgeGrid[16] = {
    "1122112211331155", "1168116811231162", "1122112211441122", "1168116811231162",
    "1122112211331123", "1162116611231162", "1122112211231122", "1122116811231163",
    "1122112211331155", "1172117211231162", "1122112211441122", "1172117211241172",
    "1122112211231125", "1122116211231166", "1122112211231122", "1122116211231162",
};

// Neighbour exchanges, index 1 to 9 in reading order.
const int kNoMirror[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const int kLeftRight[10] = {0, 3, 2, 1, 6, 5, 4, 9, 8, 7};
const int kTopBottom[10] = {0, 7, 8, 9, 4, 5, 6, 1, 2, 3};
const int kHalfTurn[10] = {0, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const int kMainDiagonal[10] = {0, 1, 4, 7, 2, 5, 8, 3, 6, 9};
const int kOtherDiagonal[10] = {0, 9, 6, 3, 8, 5, 2, 7, 4, 1};

struct Model {
	int format;

	uint32_t yuv(uint16_t p) const {
		int r, g, b;
		if (format == 565) {
			r = ((p >> 11) & 31) * 8;
			g = ((p >> 5) & 63) * 4;
			b = (p & 31) * 8;
		} else {
			r = ((p >> 10) & 31) * 8;
			g = ((p >> 5) & 31) * 8;
			b = (p & 31) * 8;
		}
		const int y = (r + g + b) / 4, u = 128 + (r - b) / 4, v = 128 + (2 * g - r - b) / 8;
		return (uint32_t)(y * 65536 + u * 256 + v);
	}

	bool differs(uint16_t a, uint16_t b) const {
		const int ya = (int)yuv(a), yb = (int)yuv(b);
		return abs((ya & 0xFF0000) - (yb & 0xFF0000)) > 0x300000 || abs((ya & 0xFF00) - (yb & 0xFF00)) > 0x700 ||
		       abs((ya & 0xFF) - (yb & 0xFF)) > 6;
	}

	uint16_t blend(std::initializer_list<int> weights, std::initializer_list<uint16_t> pixels) const {
		return modelBlend(format, weights, pixels);
	}

	// The pattern of neighbourhood n (n[1] to n[9]).
	int pattern(const uint16_t *n) const {
		static const int order[8] = {1, 2, 3, 4, 6, 7, 8, 9};
		int bits = 0;
		for (int i = 0; i < 8; i++)
			if (n[order[i]] != n[5] && differs(n[5], n[order[i]]))
				bits |= 1 << i;
		return bits;
	}

	static void mirror(const uint16_t *n, const int *m, uint16_t *out) {
		for (int i = 1; i <= 9; i++)
			out[i] = n[m[i]];
	}

	uint16_t hq2xTopLeft(const uint16_t *q) const {
		const int pat = pattern(q);
		const bool d24 = differs(q[2], q[4]);
		const uint16_t p5 = q[5];
		switch (kHq2xGrid[pat >> 4][pat & 15]) {
		case 'A': return blend({2, 1, 1}, {p5, q[2], q[4]});
		case 'B': return blend({2, 1, 1}, {p5, q[1], q[4]});
		case 'C': return blend({2, 1, 1}, {p5, q[1], q[2]});
		case 'D': return blend({3, 1}, {p5, q[1]});
		case 'E': return blend({3, 1}, {p5, q[2]});
		case 'F': return blend({3, 1}, {p5, q[4]});
		case 'G': return d24 ? p5 : blend({2, 1, 1}, {p5, q[2], q[4]});
		case 'H': return d24 ? p5 : blend({2, 3, 3}, {p5, q[2], q[4]});
		case 'I': return d24 ? p5 : blend({14, 1, 1}, {p5, q[2], q[4]});
		case 'J': return d24 ? blend({3, 1}, {p5, q[1]}) : blend({2, 1, 1}, {p5, q[2], q[4]});
		case 'K': return d24 ? blend({3, 1}, {p5, q[1]}) : blend({6, 1, 1}, {p5, q[2], q[4]});
		case 'L': return d24 ? blend({3, 1}, {p5, q[1]}) : blend({2, 3, 3}, {p5, q[2], q[4]});
		case 'M': return differs(q[2], q[6]) ? blend({3, 1}, {p5, q[4]}) : blend({5, 2, 1}, {p5, q[2], q[4]});
		default: return differs(q[4], q[8]) ? blend({3, 1}, {p5, q[2]}) : blend({5, 2, 1}, {p5, q[4], q[2]});
		}
	}

	uint16_t hq3xCorner(const uint16_t *q) const {
		const int pat = pattern(q);
		const bool d24 = differs(q[2], q[4]);
		const uint16_t p5 = q[5];
		switch (kHq3xCornerGrid[pat >> 4][pat & 15]) {
		case '1': return blend({2, 1, 1}, {p5, q[2], q[4]});
		case '2': return blend({3, 1}, {p5, q[1]});
		case '3': return blend({3, 1}, {p5, q[2]});
		case '4': return blend({3, 1}, {p5, q[4]});
		case '5': return d24 ? p5 : blend({2, 1, 1}, {p5, q[2], q[4]});
		case '6': return d24 ? p5 : blend({2, 7, 7}, {p5, q[2], q[4]});
		case '7': return d24 ? p5 : blend({1, 1}, {q[2], q[4]});
		case '8': return d24 ? blend({3, 1}, {p5, q[1]}) : blend({2, 1, 1}, {p5, q[2], q[4]});
		case '9': return d24 ? blend({3, 1}, {p5, q[1]}) : blend({2, 7, 7}, {p5, q[2], q[4]});
		case 'a': return d24 ? blend({3, 1}, {p5, q[1]}) : blend({1, 1}, {q[2], q[4]});
		case 'b': return differs(q[2], q[6]) ? blend({3, 1}, {p5, q[4]}) : blend({2, 1, 1}, {p5, q[2], q[4]});
		default: return differs(q[4], q[8]) ? blend({3, 1}, {p5, q[2]}) : blend({2, 1, 1}, {p5, q[2], q[4]});
		}
	}

	uint16_t hq3xEdge(const uint16_t *q) const {
		const int pat = pattern(q);
		const uint16_t p5 = q[5];
		const bool d24 = differs(q[2], q[4]), d26 = differs(q[2], q[6]);
		switch (kHq3xEdgeGrid[pat >> 4][pat & 15]) {
		case '1': return blend({3, 1}, {p5, q[2]});
		case '2': return p5;
		case '3': return d24 ? p5 : blend({7, 1}, {p5, q[2]});
		case '4': return d24 ? p5 : blend({3, 1}, {p5, q[2]});
		case '5': return d24 ? p5 : blend({3, 1}, {q[2], p5});
		case '6': return d26 ? p5 : blend({7, 1}, {p5, q[2]});
		case '7': return d26 ? p5 : blend({3, 1}, {p5, q[2]});
		default: return d26 ? p5 : blend({3, 1}, {q[2], p5});
		}
	}

	// The output block of neighbourhood n in reading order.
	std::vector<uint16_t> block(const uint16_t *n, int factor) const {
		uint16_t q[10];
		auto corner = [&](const int *m) {
			mirror(n, m, q);
			return factor == 2 ? hq2xTopLeft(q) : hq3xCorner(q);
		};
		auto edge = [&](const int *m) {
			mirror(n, m, q);
			return hq3xEdge(q);
		};
		if (factor == 2)
			return {corner(kNoMirror), corner(kLeftRight), corner(kTopBottom), corner(kHalfTurn)};
		return {corner(kNoMirror), edge(kNoMirror),     corner(kLeftRight),
		        edge(kMainDiagonal), n[5],              edge(kOtherDiagonal),
		        corner(kTopBottom),  edge(kTopBottom),  corner(kHalfTurn)};
	}
};

std::vector<uint16_t> scaleOnePixel(ScalerFunction scaler, int factor, const uint16_t *n) {
	Grid rows(3, std::vector<uint16_t>(3));
	for (int i = 0; i < 9; i++)
		rows[i / 3][i % 3] = n[i + 1];
	Picture p = Picture::fromRows(rows);
	std::vector<uint16_t> out;
	for (const std::vector<uint16_t> &row : runScaler(scaler, p, factor))
		out.insert(out.end(), row.begin(), row.end());
	return out;
}

struct Scaler {
	const char *name;
	ScalerFunction scaler;
	int factor;
};

const Scaler kScalers[] = {{"hq2x", scaleHQ2x, 2}, {"hq3x", scaleHQ3x, 3}};

class HQReferenceTest : public ::testing::Test {
protected:
	void TearDown() override { setupScalerTables(565); }
};

// Centre black; corner neighbours the grey just similar to it or white; edge
// neighbours the grey, white, a white just similar to white but not equal,
// or red, so that two edge neighbours that both differ from the centre are
// equal, similar or different to each other. 4096 neighbourhoods that cover
// all 256 patterns.
TEST_F(HQReferenceTest, EveryPatternAndPairOutcomeMatchesTheRuleGrids) {
	for (int format : {565, 555}) {
		setupScalerTables(format);
		const Model model = {format};
		const uint16_t grey = format == 565 ? 0x4208 : 0x2108;
		const uint16_t white = format == 565 ? 0xFFFF : 0x7FFF;
		const uint16_t nearWhite = format == 565 ? 0xFFDE : 0x7FDE;
		const uint16_t red = format == 565 ? 0xF800 : 0x7C00;
		ASSERT_FALSE(model.differs(white, nearWhite));
		ASSERT_TRUE(model.differs(white, red) && model.differs(nearWhite, red));
		const uint16_t cornerColours[2] = {grey, white};
		const uint16_t edgeColours[4] = {grey, white, nearWhite, red};
		bool seen[256] = {};
		for (const Scaler &s : kScalers) {
			int mismatches = 0;
			for (int combo = 0; combo < 4096; combo++) {
				uint16_t n[10];
				n[5] = 0x0000;
				n[1] = cornerColours[combo & 1];
				n[3] = cornerColours[(combo >> 1) & 1];
				n[7] = cornerColours[(combo >> 2) & 1];
				n[9] = cornerColours[(combo >> 3) & 1];
				n[2] = edgeColours[(combo >> 4) & 3];
				n[4] = edgeColours[(combo >> 6) & 3];
				n[6] = edgeColours[(combo >> 8) & 3];
				n[8] = edgeColours[(combo >> 10) & 3];
				seen[model.pattern(n)] = true;
				const std::vector<uint16_t> want = model.block(n, s.factor);
				const std::vector<uint16_t> got = scaleOnePixel(s.scaler, s.factor, n);
				if (got != want && ++mismatches <= 5)
					ADD_FAILURE() << s.name << " " << format << " pattern " << model.pattern(n) << " combo " << combo;
			}
			EXPECT_EQ(mismatches, 0) << s.name << " " << format;
		}
		for (int p = 0; p < 256; p++)
			EXPECT_TRUE(seen[p]) << "pattern " << p << " not covered";
	}
}

// Whole pictures of a small palette of near and far colours (bit 15 set in
// some 555 pixels, a different centre everywhere): the scalers' row passes
// and flat runs must give the pixel-by-pixel rules.
TEST_F(HQReferenceTest, RandomPicturesMatchTheRulesPixelByPixel) {
	std::mt19937 rng(20261230);
	for (int format : {565, 555}) {
		setupScalerTables(format);
		const Model model = {format};
		const std::vector<uint16_t> palette =
		    format == 565 ? std::vector<uint16_t>{0x0000, 0x4208, 0x4228, 0xFFFF, 0xFFDE, 0xF800, 0x2000, 0x00E0}
		                  : std::vector<uint16_t>{0x0000, 0x2108, 0x2529, 0x7FFF, 0xFFFF, 0x7C00, 0x9234, 0x1234};
		const int w = 37, h = 23;
		Picture p(w, h, 1);
		for (int y = -1; y <= h; y++)
			for (int x = -1; x <= w; x++)
				p.set(x, y, (rng() % 3 == 0) ? palette[rng() % palette.size()] : p.get(x - 1 < -1 ? -1 : x - 1, y));
		for (const Scaler &s : kScalers) {
			const Grid got = runScaler(s.scaler, p, s.factor);
			int mismatches = 0;
			for (int y = 0; y < h; y++)
				for (int x = 0; x < w; x++) {
					uint16_t n[10];
					for (int i = 0; i < 9; i++)
						n[i + 1] = p.get(x - 1 + i % 3, y - 1 + i / 3);
					const std::vector<uint16_t> want = model.block(n, s.factor);
					for (int i = 0; i < s.factor * s.factor; i++)
						mismatches += got[s.factor * y + i / s.factor][s.factor * x + i % s.factor] != want[i];
				}
			EXPECT_EQ(mismatches, 0) << s.name << " " << format;
		}
	}
}

} // namespace
