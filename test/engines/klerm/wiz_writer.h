#ifndef TEST_ENGINES_KLERM_WIZ_WRITER_H
#define TEST_ENGINES_KLERM_WIZ_WRITER_H

// The image blocks of the HE games: AWIZ images of each compression, MULT
// sets of them, room polygons (POLD), and the slow reference that expands,
// flips and clips a picture the way a drawn image must look.
//
//   KlermTest::Picture p(10, 4);  ...
//   std::vector<byte> awiz = KlermTest::WizImage(p).rle(kTransparent).bytes();
//   std::vector<byte> mult = KlermTest::multImage({awiz1, awiz2}, {rgbsBlock});
//
// Tests, benchmarks and fuzz harnesses share it; it holds no GoogleTest.

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <vector>

namespace KlermTest {

// A picture as an AWIZ block.
struct WizImage {
	Picture picture;
	int comp = 0;
	// The colour type-1 rows skip; -1: every pixel is drawn.
	int transparent = -1;
	std::vector<byte> palette; // 768 bytes, or none
	bool spot = false;
	int spotX = 0, spotY = 0;
	bool trns = false;
	std::vector<byte> rmap;    // 256 entries, or none
	bool rmapReady = false;
	std::vector<byte> xmap;    // 65536 entries, or none
	// Blocks appended as they are (a damaged block, say).
	std::vector<byte> extra;

	explicit WizImage(const Picture &p) : picture(p) {}
	WizImage &raw() { comp = 0; return *this; }
	WizImage &rle(int transparentColor) { comp = 1; transparent = transparentColor; return *this; }
	WizImage &wide() { comp = 2; return *this; }
	WizImage &withSpot(int x, int y) { spot = true; spotX = x; spotY = y; return *this; }

	// The WIZD data of the picture by its compression.
	std::vector<byte> pixels() const;
	std::vector<byte> bytes() const;
};

// A picture with the mix of a game's image: runs of one colour up to
// longestRun, noise and holes of the transparent colour, in proportions
// of one kind in kinds each.
Picture detailedWizPicture(int w, int h, unsigned seed, int transparent, int kinds = 3, int longestRun = 90);

// Type-1 rows of a picture: transparent pixels (-1: none) as skip runs,
// every other pixel as literal runs of at most 64, or repeats of runs
// longer than two.
std::vector<byte> wizRows(const Picture &p, int transparent);

// A MULT block of the states' AWIZ blocks, the DEFA children shared.
std::vector<byte> multImage(const std::vector<std::vector<byte>> &states, const std::vector<byte> &defaults = {});

// A room's POLD data (its count and 40-byte records): id, then 4 corners.
struct RoomPolygon {
	int id;
	int points[8];
};
std::vector<byte> polygonData(const std::vector<RoomPolygon> &polygons);

// What drawing a picture at (x, y) over dst (dstW x dstH) must give: the
// picture mirrored as the flip flags say (which part shows), cut to the
// clip rectangle and the destination; pixels equal to transparent are not
// drawn.
void referenceDraw(std::vector<byte> &dst, int dstW, int dstH, const Picture &p, int x, int y, int flags,
                   int clipL, int clipT, int clipR, int clipB, int transparent);

} // namespace KlermTest

#endif
