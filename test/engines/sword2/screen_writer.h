#ifndef TEST_ENGINES_SWORD2_SCREEN_WRITER_H
#define TEST_ENGINES_SWORD2_SCREEN_WRITER_H

// Writers of the picture formats: run-length codes, parallax images, screen
// resources (palette, match table, layers, light mask) and animations:
//
//   Sword2Fixture::Picture bg(800, 400, 7);          // a picture of colour 7
//   Sword2Fixture::ScreenSpec room;
//   room.background = bg;
//   room.sortLayers.push_back({ 100, 50, Picture(40, 30, 9) });
//   game.resource(2000) = Sword2Fixture::screenResource(room);
//   Sword2Fixture::AnimSpec anim;
//   anim.frames.push_back({ 10, 20, 0, Picture(8, 8, 3) });
//   game.resource(2001) = Sword2Fixture::animationResource(anim);
//
// The palette of every screen is grey: colour i is (i, i, i), and the match
// table finds the grey of a colour's mean.

#include "common/types.h"

#include <vector>

namespace Sword2Fixture {

typedef std::vector<byte> Bytes;

struct Picture {
	int width = 0, height = 0;
	Bytes pixels;

	Picture() {}
	Picture(int w, int h, byte colour = 0) : width(w), height(h), pixels((size_t)w * h, colour) {}
	byte &at(int x, int y) { return pixels[(size_t)y * width + x]; }
	// Fills a rectangle.
	Picture &fill(int x, int y, int w, int h, byte colour);
};

// The 256-colour run-length code: repeat runs of 3 or more, copy runs
// between them.
Bytes rle256(const Bytes &pixels);
// A parallax image: packets of copies and skips from each line's first
// visible pixel; an empty line has offset 0.
Bytes parallaxImage(const Picture &picture);

struct SortLayer {
	int x = 0, y = 0;
	Picture picture;
};

struct ScreenSpec {
	const char *name = "room";
	Picture background;
	// Absent when empty.
	Picture bgParallax[2], fgParallax[2];
	std::vector<SortLayer> sortLayers;
	// The light mask over the whole room; absent when empty.
	Picture lightMask;
	// The colours of the palette (grey when empty), 4 bytes each.
	Bytes palette;
};

Bytes greyPalette();
Bytes greyMatchTable();
Bytes screenResource(const ScreenSpec &spec);

struct AnimFrame {
	int x = 0, y = 0;
	uint8 flags = 0;
	Picture picture;
};

struct AnimSpec {
	const char *name = "anim";
	// 0 none, 1 the 256-colour code, 2 the 16-colour code (frames hold
	// the code's data already, in picture.pixels; see rawFrame).
	uint8 compression = 1;
	uint16 blend = 0;
	std::vector<AnimFrame> frames;
	Bytes colourTable = Bytes(16, 0);
	// Frames whose pixels are stored as given, with this size.
	bool rawFrameData = false;
};

Bytes animationResource(const AnimSpec &spec);
// An animation of frames alike: size x size pixels of colour 9 at (0, 0).
Bytes uniformAnimation(int frames, int size = 2);
// A font: an uncompressed animation whose frame n is the glyph of
// character 32 + n. The builder's font: a glyph of width 2 + (code % 3)
// and height 5, letter pixels (193) inside a border (200), the space blank.
Bytes fontResource(const std::vector<Picture> &glyphs);
std::vector<Picture> builderGlyphs(int lastCode = 126);
// An icon: its dim picture of one colour, then its lit one.
Bytes iconResource(byte dim, byte lit);
// A pointer: frames of width x height of one colour each (above 183),
// with the hot spot at (hotX, hotY).
Bytes mouseResource(int width, int height, int hotX, int hotY, const std::vector<byte> &frameColours);
// A palette resource.
Bytes paletteResource(const Bytes &colours);
// The credits' logo file: its size, 256 colours of 3 values 0..63 (all
// black but the given ones, {index, r, g, b}), then its pixels.
Bytes creditsLogo(const Picture &logo, const std::vector<std::vector<byte>> &colours);

} // End of namespace Sword2Fixture

#endif
