/*
 * Encodes rooms into the resource formats the tests need: layers, grids, palettes, parallaxes,
 * animations and three kinds of run-length packing. room1 supplies a plain room with its ids and
 * sizes, a test can then fill in its picture, blocks and cells, and addRoom turns the result into
 * resources of a ClusterSet. The byte order passed to room1 must match that of the set, because
 * its parallax is encoded at once while layers and grids are encoded in addRoom.
 */
#include "test/engines/sword1/room_writer.h"

#include "test/support/byte_writer.h"

#include <stdlib.h>

namespace Sword1Fixture {

Bytes layerBytes(const std::vector<Bytes> &blocks, bool bigEndian) {
	ByteWriter w;
	w.raw(resourceHeader("Layer", 0, bigEndian));
	for (const Bytes &b : blocks) {
		Bytes block = b;
		// Each block takes exactly 128 bytes: shorter ones are filled with zeros and longer ones
		// cut, so block n always starts at 128 * n after the header.
		block.resize(128, 0);
		w.raw(block);
	}
	return w.bytes();
}

Bytes layerGridBytes(int width, int height, const std::map<std::pair<int, int>, uint16> &cells, bool bigEndian) {
	// The grid reaches beyond the picture: a 784 x 400 room gives 49 + 16 = 65 columns and 50 + 16
	// = 66 rows.
	const int columns = width / 16 + 16, rows = height / 8 + 16;
	ByteWriter w;
	w.raw(resourceHeader("Grid", 0, bigEndian));
	w.text("", 8);
	for (int r = 0; r < rows; r++)
		for (int c = 0; c < columns; c++) {
			// Keys are (column, row) counted from the picture's top left corner, so cell (0, 0)
			// lands in grid column 8, row 16. Negative keys down to (-8, -16) reach the margin;
			// cells without an entry are written as 0.
			auto cell = cells.find({ c - 8, r - 16 });
			putHalf(w, cell == cells.end() ? 0 : cell->second, bigEndian);
		}
	return w.bytes();
}

Bytes paletteBytes(const std::vector<Colour> &colours) {
	Bytes out;
	for (const Colour &c : colours)
		out.insert(out.end(), c.begin(), c.end());
	return out;
}

Bytes parallaxBytes(int width, int height, const std::vector<ParallaxLine> &lines, bool bigEndian) {
	ByteWriter body;
	std::vector<uint32> offsets;
	// Offsets count from the start of the resource: 16 bytes of name, two 16-bit sizes and one
	// word per line. With 400 lines the first line's data is at 1620.
	const uint32 start = 20 + 4 * (uint32)height;
	for (int y = 0; y < height; y++) {
		offsets.push_back(start + (uint32)body.bytes().size());
		ParallaxLine line = y < (int)lines.size() ? lines[y] : ParallaxLine();
		// A line without runs gets enough runs of 255 with no pixels to cover the width: for 784
		// that is four, 1020 in all.
		if (line.empty())
			for (int x = 0; x < width; x += 255)
				line.push_back({ 255, {} });
		for (const auto &run : line) {
			// Both counts are single bytes, so a run may have at most 255 pixels and a first
			// number of at most 255.
			body.u8((byte)run.first).u8((byte)run.second.size());
			body.raw(run.second);
		}
	}
	ByteWriter w;
	w.text("parallax", 16);
	putHalf(w, width, bigEndian);
	putHalf(w, height, bigEndian);
	for (uint32 o : offsets)
		putWord(w, o, bigEndian);
	w.raw(body.bytes());
	return w.bytes();
}

// A byte from 1 to 127 means a run of that number plus one, and the colour follows; 0 and bytes
// from 128 on stand for themselves. The pixels 5, 5, 5, 200 become 2, 5, 200.
Bytes rle7Bytes(const Bytes &pixels) {
	Bytes out;
	for (size_t i = 0; i < pixels.size();) {
		size_t run = 1;
		// The limit of 128 keeps the length byte at 127 or less; a higher one would read as a
		// literal pixel.
		while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 128)
			run++;
		if (run >= 2) {
			out.push_back((byte)(run - 1));
			out.push_back(pixels[i]);
			i += run;
		} else {
			// Runs are at least two pixels long, so a single pixel must be a
			// literal: colour 0 or one from 128 on.
			if (pixels[i] != 0 && pixels[i] < 0x80)
				abort();
			out.push_back(pixels[i++]);
		}
	}
	return out;
}

// Only colour 0 is packed, as a 0 and a run length: 7, 0, 0, 0, 9 becomes 7, 0, 3, 9. Runs over
// 255 are split, so 300 zeros become 0, 255, 0, 45.
Bytes rle0Bytes(const Bytes &pixels) {
	Bytes out;
	for (size_t i = 0; i < pixels.size();) {
		if (pixels[i]) {
			out.push_back(pixels[i++]);
			continue;
		}
		size_t run = 0;
		while (i + run < pixels.size() && pixels[i + run] == 0 && run < 255)
			run++;
		out.push_back(0);
		out.push_back((byte)run);
		i += run;
	}
	return out;
}

// Alternates a run (a count, then its colour unless the count is 0) with a copy (a count, then
// that many pixels). The pixels 4, 4, 4, 4, 1, 2 become 4, 4, 2, 1, 2.
Bytes runCopyBytes(const Bytes &pixels) {
	Bytes out;
	for (size_t i = 0; i < pixels.size();) {
		size_t run = 0;
		while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 255)
			run++;
		// Runs under three pixels are left to the copy part. The copy stops only before three
		// equal pixels, so after a run of 0 it takes at least one pixel and the loop moves on.
		if (run < 3)
			run = 0;
		out.push_back((byte)run);
		if (run) {
			out.push_back(pixels[i]);
			i += run;
		}
		size_t copy = 0;
		while (i + copy < pixels.size() && copy < 255 &&
		       !(i + copy + 2 < pixels.size() && pixels[i + copy] == pixels[i + copy + 1] &&
		         pixels[i + copy] == pixels[i + copy + 2]))
			copy++;
		out.push_back((byte)copy);
		out.insert(out.end(), pixels.begin() + i, pixels.begin() + i + copy);
		i += copy;
	}
	return out;
}

Bytes animationBytes(const std::vector<std::array<int32, 3>> &entries, bool bigEndian) {
	// The number of entries comes first, then three words for each; negative values keep their bit
	// pattern.
	std::vector<uint32> words;
	words.push_back((uint32)entries.size());
	for (const auto &e : entries)
		for (int32 v : e)
			words.push_back((uint32)v);
	return wordResource("Animat", words, 0, bigEndian);
}

byte detailedPixel(int x, int y) {
	// Values run from 1 to 150 for coordinates from 0 up, so no pixel is 0. At (16, 8) the sum is
	// 112 + 104 + 1 = 217, which gives 1 + 67 = 68.
	return (byte)(1 + (x * 7 + y * 13 + (x / 16) * (y / 8)) % 150);
}

Bytes detailedPicture(int width, int height) {
	Bytes picture((size_t)width * height);
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			picture[(size_t)y * width + x] = detailedPixel(x, y);
	return picture;
}

Room room1(bool bigEndian) {
	Room room;
	room.row.layers = 3;
	room.row.width = 784;
	room.row.height = 400;
	// Has to agree with the columns layerGridBytes writes for this width: 784 / 16 + 16 = 65.
	room.row.gridWidth = 65;
	room.row.layerIds[0] = 0x06010002;
	room.row.layerIds[1] = 0x06010003;
	room.row.layerIds[2] = 0x06010004;
	room.row.gridIds[0] = 0x06010005;
	room.row.gridIds[1] = 0x06010006;
	room.row.paletteIds[0] = 0x06010001;
	room.row.paletteIds[1] = 0x06010000;
	room.row.parallaxIds[0] = 0x06010008;
	room.picture = Bytes(784 * 400, 0);
	// Layer 0 is the picture itself, so three layers need only two sets of blocks and two grids.
	room.layerBlocks.resize(2);
	room.grids.resize(2);
	room.parallax.push_back(parallaxBytes(784, 400, {}, bigEndian));
	return room;
}

void addRoom(ClusterSet &set, const Room &room) {
	const RoomRow &row = room.row;
	set.resource(row.layerIds[0]) = room.picture;
	// Layer n uses entry n - 1 of the blocks and grids. If a test supplies fewer, the layer gets
	// no blocks or a grid of zeros, but its resources still exist.
	for (int n = 1; n < row.layers && n < 4; n++) {
		const std::vector<Bytes> blocks = n - 1 < (int)room.layerBlocks.size() ? room.layerBlocks[n - 1] : std::vector<Bytes>();
		set.resource(row.layerIds[n]) = layerBytes(blocks, set.bigEndian);
		const std::map<std::pair<int, int>, uint16> cells =
		    n - 1 < (int)room.grids.size() ? room.grids[n - 1] : std::map<std::pair<int, int>, uint16>();
		set.resource(row.gridIds[n - 1]) = layerGridBytes(row.width, row.height, cells, set.bigEndian);
	}
	set.resource(row.paletteIds[0]) = paletteBytes(room.palette);
	set.resource(row.paletteIds[1]) = paletteBytes(room.spritePalette);
	// At most two parallaxes are stored, and one whose id in the row is 0 is left out.
	for (size_t p = 0; p < room.parallax.size() && p < 2; p++)
		if (row.parallaxIds[p])
			set.resource(row.parallaxIds[p]) = room.parallax[p];
}

} // End of namespace Sword1Fixture
