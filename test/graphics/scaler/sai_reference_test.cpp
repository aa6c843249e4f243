// 2xSaI, Super2xSaI and SuperEagle against a plain model written from their
// rules: one source pixel at a time, every test of its 4x4 neighbourhood as
// it reads, the blends worked out channel by channel. Pictures of two to
// four colours make equal neighbours, and so every clause of the rules,
// frequent; the room pictures add the shading of a game's frames.

#include "graphics/scaler.h"

#include "test/graphics/scaler/scaler_fixture.h"
#include "test/support/room_pictures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <stdint.h>
#include <vector>

using namespace ScalerTest;

namespace {

// The format decides how a blend splits a pixel into channels. The equality tests of the rules
// compare whole 16-bit values instead, so two 555 pixels that differ in bit 15 alone count as
// different colours.
struct Model {
	int format;

	uint16_t blend(std::initializer_list<int> weights, std::initializer_list<uint16_t> pixels) const {
		return modelBlend(format, weights, pixels);
	}
	uint16_t half(uint16_t a, uint16_t b) const { return blend({1, 1}, {a, b}); }
	uint16_t threeToOne(uint16_t a, uint16_t b) const { return blend({3, 1}, {a, b}); }

	// Called with a = n12 and b = n11. A pair made up of n12 votes -1, for n11 as the line on a
	// background of n12; a pair made up of n11 votes 1. The first test also catches a == b, so a
	// uniform centre can collect -1 or 0 but no positive vote.
	static int pairVote(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
		if (c == a && d == a)
			return -1;
		if (c == b && d == b && c != a && d != a)
			return 1;
		return 0;
	}

	// n[row][column], n[1][1] the source pixel.
	static int vote(const uint16_t (&n)[4][4]) {
		// The pairs are the outer neighbours beside n11, n21, n22 and n12, without the corners of
		// the 4x4, and the sum runs from -4 to 4. A falling line of n11 on a background of n12
		// gives -4; a checkerboard gives -1 + 1 - 1 + 1 = 0.
		return pairVote(n[1][2], n[1][1], n[1][0], n[0][1]) + pairVote(n[1][2], n[1][1], n[2][0], n[3][1]) +
		       pairVote(n[1][2], n[1][1], n[3][2], n[2][3]) + pairVote(n[1][2], n[1][1], n[0][2], n[1][3]);
	}

	// The blocks as top-left, top-right, bottom-left, bottom-right.
	std::vector<uint16_t> twoXSaI(const uint16_t (&n)[4][4]) const {
		const uint16_t n00 = n[0][0], n01 = n[0][1], n02 = n[0][2], n03 = n[0][3];
		const uint16_t n10 = n[1][0], n11 = n[1][1], n12 = n[1][2];
		const uint16_t n20 = n[2][0], n21 = n[2][1], n22 = n[2][2], n23 = n[2][3];
		const uint16_t n30 = n[3][0], n32 = n[3][2];
		// Worked out from one sum of the four pixels, not as a half of two halves, which would
		// round twice.
		const uint16_t four = blend({1, 1, 1, 1}, {n11, n12, n21, n22});
		if (n11 == n22 && n12 != n21) {
			// keepBelow is keepRight with rows and columns exchanged (n01 for n10, n12 for n21,
			// n23 for n32). The same holds for takeRight and takeBelow, and for right and below
			// further down, so a change to one needs its mirror image in the other.
			const bool keepRight = (n01 == n11 && n12 == n23) || (n11 == n21 && n02 == n11 && n03 == n12 && n01 != n12);
			const bool keepBelow = (n10 == n11 && n21 == n32) || (n11 == n12 && n20 == n11 && n30 == n21 && n10 != n21);
			return {n11, keepRight ? n11 : half(n11, n12), keepBelow ? n11 : half(n11, n21), n11};
		}
		if (n12 == n21 && n11 != n22) {
			const bool takeRight = (n20 == n11 && n02 == n12) || (n01 == n12 && n12 == n22 && n00 == n11 && n02 != n11);
			const bool takeBelow = (n02 == n11 && n20 == n21) || (n10 == n21 && n21 == n22 && n00 == n11 && n20 != n11);
			return {n11, takeRight ? n12 : half(n11, n12), takeBelow ? n21 : half(n11, n21), n12};
		}
		// Has to come before the vote: the next case would pass a uniform centre through half(),
		// and a 555 blend drops bit 15, while this one returns the pixel unchanged.
		if (n11 == n22 && n12 == n21 && n11 == n12)
			return {n11, n11, n11, n11};
		if (n11 == n22 && n12 == n21) {
			// The colour that is rarer around the centre wins the bottom-right output, which keeps
			// a thin diagonal connected. Only a tie blends the four pixels.
			const int r = vote(n);
			return {n11, half(n11, n12), half(n11, n21), r > 0 ? n12 : r < 0 ? n11 : four};
		}
		uint16_t right, below;
		// Neither diagonal is equal here. The order matters little for the result but the fallback
		// does: without a matching clause the output is the plain half.
		if (n11 == n21 && n02 == n11 && n03 == n12 && n01 != n12)
			right = n11;
		else if (n01 == n12 && n12 == n22 && n00 == n11 && n02 != n11)
			right = n12;
		else
			right = half(n11, n12);
		if (n11 == n12 && n20 == n11 && n30 == n21 && n10 != n21)
			below = n11;
		else if (n10 == n21 && n21 == n22 && n00 == n11 && n20 != n11)
			below = n21;
		else
			below = half(n11, n21);
		return {n11, right, below, four};
	}

	std::vector<uint16_t> super2xSaI(const uint16_t (&n)[4][4]) const {
		const uint16_t n00 = n[0][0], n01 = n[0][1], n02 = n[0][2], n03 = n[0][3];
		const uint16_t n10 = n[1][0], n11 = n[1][1], n12 = n[1][2];
		const uint16_t n20 = n[2][0], n21 = n[2][1], n22 = n[2][2];
		const uint16_t n30 = n[3][0], n31 = n[3][1], n32 = n[3][2], n33 = n[3][3];
		uint16_t topRight, bottomRight;
		if (n21 == n12 && n11 != n22) {
			// An equal diagonal fills both right outputs with its colour, so the block follows the
			// line without a blend on that side.
			topRight = bottomRight = n21;
		} else if (n11 == n22 && n21 != n12) {
			topRight = bottomRight = n11;
		} else if (n11 == n22 && n21 == n12) {
			const int r = vote(n);
			topRight = bottomRight = r > 0 ? n12 : r < 0 ? n11 : half(n11, n12);
		} else {
			// The bottomRight tests are these with the rows turned upside down (row 0 for 3, row 1
			// for 2). For abba/babb/baba/aaab in red a and green b, topRight is three parts b to
			// one a, 0x3DE0 in 565, and bottomRight three parts a to one b, 0xB9E0.
			if (n12 == n22 && n12 == n01 && n11 != n02 && n12 != n00)
				topRight = threeToOne(n12, n11);
			else if (n11 == n21 && n11 == n02 && n01 != n12 && n11 != n03)
				topRight = threeToOne(n11, n12);
			else
				topRight = half(n11, n12);
			if (n12 == n22 && n22 == n31 && n21 != n32 && n22 != n30)
				bottomRight = threeToOne(n22, n21);
			else if (n11 == n21 && n21 == n32 && n31 != n22 && n21 != n33)
				bottomRight = threeToOne(n21, n22);
			else
				bottomRight = half(n21, n22);
		}
		// Starts from the pixel below, not from n11 as in 2xSaI, so a horizontal edge stays sharp
		// unless one of the two clauses asks for a blend.
		uint16_t bottomLeft = n21;
		if ((n11 == n22 && n21 != n12 && n10 == n11 && n11 != n32) ||
		    (n11 == n20 && n12 == n11 && n10 != n21 && n11 != n30))
			bottomLeft = half(n21, n11);
		uint16_t topLeft = n11;
		// The bottomLeft condition with the rows turned upside down.
		if ((n21 == n12 && n11 != n22 && n20 == n21 && n21 != n02) ||
		    (n10 == n21 && n22 == n21 && n20 != n11 && n21 != n00))
			topLeft = half(n21, n11);
		return {topLeft, topRight, bottomLeft, bottomRight};
	}

	std::vector<uint16_t> superEagle(const uint16_t (&n)[4][4]) const {
		const uint16_t n01 = n[0][1], n02 = n[0][2];
		const uint16_t n10 = n[1][0], n11 = n[1][1], n12 = n[1][2], n13 = n[1][3];
		const uint16_t n20 = n[2][0], n21 = n[2][1], n22 = n[2][2], n23 = n[2][3];
		const uint16_t n31 = n[3][1], n32 = n[3][2];
		if (n11 == n22 && n12 == n21) {
			// A uniform centre comes through here too. Its vote is negative or 0, and a negative
			// one sends two outputs through half(), which in 555 clears bit 15 even though both
			// inputs are equal.
			const int r = vote(n);
			if (r > 0)
				return {half(n11, n12), n12, n12, half(n11, n12)};
			if (r < 0)
				return {n11, half(n11, n12), half(n11, n12), n11};
			return {n11, n12, n12, n11};
		}
		if (n11 == n22)
			return {n11, (n01 == n11 || n23 == n11) ? threeToOne(n11, n12) : half(n11, n12),
			        (n10 == n11 || n32 == n11) ? threeToOne(n11, n21) : half(n11, n21), n11};
		// With the rising diagonal equal, the top-left output is a blend, so the source pixel n11
		// need not appear unchanged anywhere in its block.
		if (n12 == n21)
			return {(n20 == n12 || n02 == n12) ? threeToOne(n12, n11) : half(n11, n12), n12, n12,
			        (n13 == n12 || n31 == n12) ? threeToOne(n12, n22) : half(n12, n22)};
		// No diagonal is equal: each output keeps six eighths of its own centre pixel and takes
		// one eighth from each of the two beside it.
		return {blend({6, 1, 1}, {n11, n12, n21}), blend({6, 1, 1}, {n12, n11, n22}),
		        blend({6, 1, 1}, {n21, n11, n22}), blend({6, 1, 1}, {n22, n12, n21})};
	}
};

// A w x h picture with its frame of one row and column before and two after:
// a room picture, or pixels drawn from a few colours (one of them the first
// with bit 15 flipped, so that 555 pixels differing only there meet).
Picture makePicture(int kind, int w, int h, std::mt19937 &rng) {
	Picture p(w, h, 2);
	if (kind < RoomPictures::kKindCount) {
		// The crop needs w + 3 columns and h + 3 rows, one before and two after. Smaller pictures
		// are cut from the top left of a room painted at 322 x 202, so w = 64 uses the first 67
		// columns.
		const int roomW = w + 3 > 322 ? w + 3 : 322, roomH = h + 3 > 202 ? h + 3 : 202;
		std::vector<uint16_t> room(roomW * roomH);
		RoomPictures::paintRoom(RoomPictures::kKinds[kind], room.data(), roomW, roomH, roomW);
		for (int y = -1; y <= h + 1; y++)
			for (int x = -1; x <= w + 1; x++)
				p.set(x, y, room[(y + 1) * roomW + x + 1]);
		return p;
	}
	const uint16_t palette[4] = {0x1234, 0x9234, 0xF800, 0x07E0};
	// The three random kinds use the first 2, 3 and 4 palette entries; the first of them has just
	// the two colours that differ in bit 15.
	const int colours = kind - RoomPictures::kKindCount + 2;
	for (int y = -1; y <= h + 1; y++)
		for (int x = -1; x <= w + 1; x++)
			p.set(x, y, palette[rng() % colours]);
	return p;
}

TEST(SaiReferenceTest, EveryPixelMatchesTheRulesOnRoomAndRandomPictures) {
	struct Scaler {
		const char *name;
		ScalerFunction scaler;
		// A pointer to the model's method, so that one loop can pair each scaler with its own
		// rules.
		std::vector<uint16_t> (Model::*block)(const uint16_t (&)[4][4]) const;
	};
	const Scaler scalers[] = {{"2xSaI", scale2xSaI, &Model::twoXSaI},
	                          {"Super2xSaI", scaleSuper2xSaI, &Model::super2xSaI},
	                          {"SuperEagle", scaleSuperEagle, &Model::superEagle}};
	// The fixed seed makes a failing picture reproducible. The generator runs on through both
	// formats, so the random pictures of 555 differ from those of 565.
	std::mt19937 rng(20261230);
	const int kinds = RoomPictures::kKindCount + 3;
	for (int format : {565, 555}) {
		// Must precede runScaler, and must name the same format as the model, or the two sides
		// would blend different channels.
		setupScalerTables(format);
		const Model model = {format};
		for (int kind = 0; kind < kinds; kind++) {
			const int w = kind < RoomPictures::kKindCount ? 64 : 29, h = kind < RoomPictures::kKindCount ? 40 : 23;
			Picture p = makePicture(kind, w, h, rng);
			for (const Scaler &s : scalers) {
				bool guardOk = false;
				const Grid got = runScaler(s.scaler, p, 2, &guardOk);
				EXPECT_TRUE(guardOk) << s.name;
				int mismatches = 0;
				for (int y = 0; y < h; y++)
					for (int x = 0; x < w; x++) {
						uint16_t n[4][4];
						// Column c = 1 and row r = 1 land on the pixel itself. At x = w - 1 the
						// last column read is w + 1, the end of the frame that makePicture fills.
						for (int r = 0; r < 4; r++)
							for (int c = 0; c < 4; c++)
								n[r][c] = p.get(x - 1 + c, y - 1 + r);
						const std::vector<uint16_t> want = (model.*s.block)(n);
						const uint16_t gotBlock[4] = {got[2 * y][2 * x], got[2 * y][2 * x + 1], got[2 * y + 1][2 * x],
						                              got[2 * y + 1][2 * x + 1]};
						// The first three mismatches of a picture are reported in detail; the rest
						// are still counted for the check below.
						for (int i = 0; i < 4; i++)
							if (gotBlock[i] != want[i] && ++mismatches <= 3)
								ADD_FAILURE() << s.name << " " << format << " picture " << kind << " at " << x << ","
								              << y << " output " << i;
					}
				EXPECT_EQ(mismatches, 0) << s.name << " " << format << " picture " << kind;
			}
		}
	}
	// The format is global state, so later tests get 565 back.
	setupScalerTables(565);
}

} // namespace
