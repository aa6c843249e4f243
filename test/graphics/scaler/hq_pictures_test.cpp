#include "graphics/scaler.h"

#include "test/graphics/scaler/scaler_fixture.h"
#include "test/support/room_pictures.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <vector>

using namespace ScalerTest;

namespace {

class HQPicturesTest : public ::testing::Test {
protected:
	void TearDown() override { setupScalerTables(565); }
};

// width x height pixels from the middle of a room picture, with their frame.
Picture roomPicture(RoomPictures::Kind kind, int width, int height) {
	const int left = 100, top = 60;
	const int roomWidth = 322, roomHeight = 202;
	std::vector<uint16_t> room(roomWidth * roomHeight);
	RoomPictures::paintRoom(kind, room.data(), roomWidth, roomHeight, roomWidth);
	Picture p(width, height);
	for (int y = -1; y <= height; y++)
		for (int x = -1; x <= width; x++)
			p.set(x, y, room[(top + y) * roomWidth + left + x]);
	return p;
}

// Pixels drawn at random from black, white, red, the grey just similar to
// black and, in 555, black with the spare bit set: every kind of window,
// often side by side.
Picture randomPicture(int width, int height, int format, uint32_t seed) {
	const uint16_t colours[5] = {letterColour('K', format), letterColour('W', format), letterColour('R', format),
	                             letterColour('S', format), (uint16_t)(format == 555 ? 0x8000 : 0x0000)};
	RoomPictures::Random rnd(seed);
	Picture p(width, height);
	for (int y = -1; y <= height; y++)
		for (int x = -1; x <= width; x++)
			p.set(x, y, colours[rnd.below(5)]);
	return p;
}

// Whole rows take eight windows a step with the blocks of pattern 0 and
// write the other windows again; a single pixel takes none of those paths.
// On room pictures and random ones, widths around multiples of eight and
// past one strip of columns, both must agree.
TEST_F(HQPicturesTest, RowsEqualPixelByPixelOnRoomAndRandomPictures) {
	const struct Magnifier {
		ScalerFunction scaler;
		int factor;
	} magnifiers[] = {{scaleHQ2x, 2}, {scaleHQ3x, 3}};
	const int widths[] = {8, 15, 16, 17, 63, 264};
	for (int format : {565, 555}) {
		setupScalerTables(format);
		for (const Magnifier &m : magnifiers) {
			for (RoomPictures::Kind kind : RoomPictures::kKinds) {
				Picture p = roomPicture(kind, 96, 40);
				EXPECT_EQ(0, wholeAgainstPixelByPixel(m.scaler, m.factor, p))
				    << m.factor << "x, " << format << ", " << RoomPictures::kKindNames[kind];
			}
			// A lone other pixel, different or just similar, anywhere in or
			// around a flat picture: each flat stretch of eight windows
			// must end where it does.
			for (char lone : {'W', 'S'})
				for (int y = -1; y <= 3; y++)
					for (int x = -1; x <= 24; x++) {
						Picture p(24, 3, 1, letterColour('K', format));
						p.set(x, y, letterColour(lone, format));
						EXPECT_EQ(0, wholeAgainstPixelByPixel(m.scaler, m.factor, p))
						    << m.factor << "x, " << format << ", " << lone << " at " << x << ", " << y;
					}
			for (int width : widths) {
				Picture p = randomPicture(width, 3, format, (uint32_t)width);
				EXPECT_EQ(0, wholeAgainstPixelByPixel(m.scaler, m.factor, p)) << m.factor << "x, " << format << ", "
				                                                             << width << " random";
			}
		}
	}
}

} // namespace
