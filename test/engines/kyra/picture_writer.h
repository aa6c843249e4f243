#ifndef TEST_ENGINES_KYRA_PICTURE_WRITER_H
#define TEST_ENGINES_KYRA_PICTURE_WRITER_H

// Pictures and fonts of the Kyra games, built in memory:
//
//   std::vector<byte> pixels = roomPicture(7);      // a detailed 320x200 room
//   CpsWriter cps;                                  // Format 80 by default
//   cps.coding = CpsWriter::kPlain;
//   cps.palette = std::vector<byte>(768, 10);
//   game.writeFile("MAIN15.CPS", cps.bytes(pixels));
//
//   format80(data);         // literal blocks and fill runs, ended by 0x80
//   format3(data);          // literal blocks and runs
//
//   FntWriter font;         // one glyph: 'A', 4 x 3 pixels, nibble 1
//   game.writeFile("8FAT.FNT", font.bytes());
//
//   ShapeFileWriter shp;    // the later games' shape collections
//   shp.add(shapeBytes);

#include "common/types.h"

#include <vector>

// Format 80 from literal blocks (0x81 to 0xBF) and fill runs (0xFE) only,
// so that the engine's decoder is checked against an encoder of its own.
std::vector<byte> format80(const std::vector<byte> &data);
std::vector<byte> format3(const std::vector<byte> &data);

// A 320 x 200 picture with the variety of a painted room: gradients,
// dithered areas, lines and flat runs, seeded.
std::vector<byte> roomPicture(uint32 seed);

struct CpsWriter {
	enum Coding { kPlain = 0, kFormat3 = 3, kFormat80 = 4 };
	int coding = kFormat80;
	std::vector<byte> palette;
	// Overrides the decoded size field (0: the picture's size).
	uint32 declaredSize = 0;

	std::vector<byte> bytes(const std::vector<byte> &pixels) const;
};

struct FntWriter {
	struct Glyph {
		int code;
		int width;
		int blankAbove;
		std::vector<std::vector<byte> > lines;  // nibble values, one row each
	};
	FntWriter();
	int height = 6;
	int width = 5;
	uint16 formatTag = 0x0500;
	std::vector<Glyph> glyphs;
	// Width table entries of codes without a glyph.
	int defaultWidth = 0;

	std::vector<byte> bytes() const;
};

struct ShapeFileWriter {
	std::vector<std::vector<byte> > shapes;
	ShapeFileWriter &add(const std::vector<byte> &shape) {
		shapes.push_back(shape);
		return *this;
	}
	std::vector<byte> bytes() const;
};

#endif
