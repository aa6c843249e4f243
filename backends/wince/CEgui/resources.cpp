/*
 * Draws the toolbar bitmaps into palette-indexed canvases, encodes each as a complete BMP file in
 * memory and keeps the files in one table. The table is built the first time either public
 * function asks for it, so a replacement lands on top of the drawn set and is not overwritten
 * later. Lookups return pointers into the table's own storage, so a caller should not hold one
 * across a call to replaceBinaryResource().
 */
#include "backends/wince/CEgui/resources.h"

#include "common/array.h"
#include "common/endian.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/surface.h"

#include <string.h>

namespace CEGUI {

namespace {

// A number and the whole BMP file stored under it. Empty data counts as no resource.
struct Resource {
	uint16 number;
	Common::Array<byte> data;
};

// A picture being drawn: palette indices for 8-bit bitmaps; a 24-bit bitmap
// looks its colours up in the same palette when it is written.
struct Canvas {
	int width, height;
	Common::Array<byte> pixels;

	// Pixels are stored row by row from the top, one byte each, so (x, y) is at y * width + x.
	Canvas(int w, int h, byte fill) : width(w), height(h) {
		for (int i = 0; i < w * h; i++)
			pixels.push_back(fill);
	}
	// Each pixel is checked against the canvas, so a rectangle may overhang any edge and only its
	// visible part is painted.
	void fillRect(int x, int y, int w, int h, byte colour) {
		for (int j = y; j < y + h; j++)
			for (int i = x; i < x + w; i++)
				if (i >= 0 && i < width && j >= 0 && j < height)
					pixels[j * width + i] = colour;
	}
};

// These values index the palette below, so a new colour goes before kColourCount and needs its row
// at the same position there.
enum { kBlack, kDark, kMid, kLight, kWhite, kRed, kGreen, kBlue, kColourCount };

const byte palette[kColourCount][3] = {
	{ 0, 0, 0 }, { 48, 48, 64 }, { 96, 96, 120 }, { 176, 176, 200 },
	{ 255, 255, 255 }, { 200, 40, 40 }, { 40, 160, 60 }, { 60, 90, 200 }
};

// Writes the 14-byte file header and the 40-byte info header. Fields not set here stay zero, which
// among other things means uncompressed pixels. For the 320 x 40 panel at 8 bits the pixels start
// at 14 + 40 + 1024 = 1078 and the file is 1078 + 12800 = 13878 bytes long.
void writeHeader(Common::Array<byte> &out, int width, int height, int bits, uint32 paletteSize, uint32 imageSize) {
	const uint32 offset = 14 + 40 + paletteSize;
	byte header[54];
	memset(header, 0, sizeof(header));
	header[0] = 'B';
	header[1] = 'M';
	WRITE_LE_UINT32(header + 2, offset + imageSize);
	WRITE_LE_UINT32(header + 10, offset);
	WRITE_LE_UINT32(header + 14, 40);
	WRITE_LE_UINT32(header + 18, width);
	// A positive height tells readers that the bottom row comes first, which is the order
	// writeBmp() uses.
	WRITE_LE_UINT32(header + 22, height);
	WRITE_LE_UINT16(header + 26, 1);
	WRITE_LE_UINT16(header + 28, bits);
	WRITE_LE_UINT32(header + 34, imageSize);
	if (bits == 8)
		WRITE_LE_UINT32(header + 46, 256);
	for (uint i = 0; i < sizeof(header); i++)
		out.push_back(header[i]);
}

// Rows are stored bottom-up, each padded to four bytes.
void writeBmp(const Canvas &c, int bits, Common::Array<byte> &out) {
	const int bytesPerPixel = bits / 8;
	// Rounds the row up to a multiple of four: 33 pixels at 8 bits take 36 bytes, while 320 pixels
	// at 24 bits take 960 and need no padding.
	const int stride = (c.width * bytesPerPixel + 3) & ~3;
	const uint32 paletteSize = bits == 8 ? 256 * 4 : 0;
	writeHeader(out, c.width, c.height, bits, paletteSize, stride * c.height);
	// The header announces 256 colours, so the entries after the real ones are filled with black.
	// Each entry is blue, green, red and a zero byte.
	for (int i = 0; i < (int)paletteSize / 4; i++) {
		const byte *rgb = i < kColourCount ? palette[i] : palette[kBlack];
		out.push_back(rgb[2]);
		out.push_back(rgb[1]);
		out.push_back(rgb[0]);
		out.push_back(0);
	}
	for (int y = c.height - 1; y >= 0; y--) {
		int written = 0;
		for (int x = 0; x < c.width; x++) {
			const byte index = c.pixels[y * c.width + x];
			if (bits == 8) {
				out.push_back(index);
			} else {
				// 24-bit pixels are stored in blue, green, red order too.
				out.push_back(palette[index][2]);
				out.push_back(palette[index][1]);
				out.push_back(palette[index][0]);
			}
			written += bytesPerPixel;
		}
		for (; written < stride; written++)
			out.push_back(0);
	}
}

// Two light rows at the top and two at the bottom frame the dark middle: rows 0, 1, 38 and 39 on a
// canvas 40 high.
void drawMainPanel(Canvas &c) {
	for (int y = 0; y < c.height; y++)
		c.fillRect(0, y, c.width, 1, y < 2 || y >= c.height - 2 ? kLight : kDark);
}

// The special keys' labels, 7 x 7 patterns ('#' is ink): Escape, up,
// space, left, down, right, backspace and return.
const char *const kEscapeLabel[7] = { "###....", "#......", "##.###.", "#..#...", "###.##.", "......#", "....##." };
const char *const kUpLabel[7] = { "...#...", "..###..", ".#.#.#.", "#..#..#", "...#...", "...#...", "...#..." };
const char *const kSpaceLabel[7] = { ".......", ".......", ".......", ".......", "#.....#", "#.....#", "#######" };
const char *const kLeftLabel[7] = { "...#...", "..#....", ".#.....", "#######", ".#.....", "..#....", "...#..." };
const char *const kDownLabel[7] = { "...#...", "...#...", "...#...", "#..#..#", ".#.#.#.", "..###..", "...#..." };
const char *const kRightLabel[7] = { "...#...", "....#..", ".....#.", "#######", ".....#.", "....#..", "...#..." };
const char *const kBackspaceLabel[7] = { ".......", "..#....", ".##....", "#######", ".##....", "..#....", "......." };
const char *const kReturnLabel[7] = { "......#", "......#", "..#...#", ".##...#", "#######", ".##....", "..#...." };

void drawLabel(Canvas &c, int x, int y, const char *const rows[7], byte ink) {
	for (int j = 0; j < 7; j++)
		for (int i = 0; i < 7; i++)
			if (rows[j][i] == '#')
				c.fillRect(x + i, y + j, 1, 1, ink);
}

// A character of the console font, drawn into the canvas's indices.
void drawCharacter(Canvas &c, char chr, int x, int y, byte ink) {
	Graphics::Surface surface;
	// The surface only borrows the canvas's storage and must not free it. At one byte per pixel
	// the pitch equals the width, and the ink the font writes is a palette index.
	surface.pixels = &c.pixels[0];
	surface.w = c.width;
	surface.h = c.height;
	surface.pitch = c.width;
	surface.bytesPerPixel = 1;
	FontMan.getFontByUsage(Graphics::FontManager::kFontUsageConsole)->drawChar(&surface, chr, x, y, ink);
}

// The keyboard's cells where its taps find them, each with what it types:
// 13 letter columns from x 4, 5 digit columns from 191, 3 special columns
// from 263 and the backspace/return column from 302, in two rows split at
// y 20 (the layout the keyboard panel reads taps by).
void drawKeyboard(Canvas &c) {
	struct Block {
		int x, width, columns;
		byte colour, ink;
		const char *upper, *lower;  // the characters drawn; 0: a label
		const char *const *upperLabels[3], *const *lowerLabels[3];
	} blocks[] = {
		{ 4, 14, 13, kLight, kBlack, "abcdefghijklm", "nopqrstuvwxyz", {}, {} },
		{ 191, 14, 5, kWhite, kBlack, "12345", "67890", {}, {} },
		{ 263, 14, 3, kGreen, kBlack, 0, 0, { kEscapeLabel, kUpLabel, kSpaceLabel },
		  { kLeftLabel, kDownLabel, kRightLabel } },
		{ 302, 15, 1, kRed, kWhite, 0, 0, { kBackspaceLabel }, { kReturnLabel } },
	};
	const Graphics::Font *font = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageConsole);
	// Blocks are painted in table order. The third special key spans x 291 to 303, so the last
	// block, which starts at 302, covers its final two columns.
	for (const Block &b : blocks) {
		for (int col = 0; col < b.columns; col++) {
			const int x = b.x + col * b.width;
			// One pixel fewer than the column leaves a black line between neighbouring keys.
			int w = b.width - 1;
			// Keeps keys left of x 317. The last block ends at 302 + 14 = 316, so this takes
			// effect only if a block is moved or widened.
			if (x + w > 317)
				w = 317 - x;
			for (int row = 0; row < 2; row++) {
				// The keys are 18 high, covering y 1 to 18 and 21 to 38, which leaves the split at
				// y 20 black.
				const int y = row == 0 ? 1 : 21;
				c.fillRect(x, y, w, 18, b.colour);
				const char *characters = row == 0 ? b.upper : b.lower;
				if (characters) {
					const char chr = characters[col];
					drawCharacter(c, chr, x + (w - font->getCharWidth(chr)) / 2, y + (18 - font->getFontHeight()) / 2,
					              b.ink);
				} else {
					// Centres the 7-pixel label: on a key 13 wide it starts 3 pixels in.
					drawLabel(c, x + (w - 7) / 2, y + 6, (row == 0 ? b.upperLabels : b.lowerLabels)[col], b.ink);
				}
			}
		}
	}
}

// 32 x 32 icons from 8 x 8 patterns, each cell 4 x 4 pixels.
void drawIcon(Canvas &c, const char *const rows[8]) {
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++) {
			// Any pattern character without a case of its own, such as '.', is painted in the
			// background colour.
			byte colour = kDark;
			switch (rows[y][x]) {
			case '#': colour = kWhite; break;
			case 'r': colour = kRed; break;
			case 'g': colour = kGreen; break;
			case 'b': colour = kBlue; break;
			default: break;
			}
			c.fillRect(x * 4, y * 4, 4, 4, colour);
		}
	}
}

struct IconPattern {
	uint16 number;
	const char *rows[8];
};

const IconPattern iconPatterns[] = {
	{ kResourceSkip, { "........", ".#..#...", ".##.##..", ".######.", ".######.", ".##.##..", ".#..#...", "........" } },
	{ kResourceOptions, { "........", ".bbbbbb.", ".b####b.", ".b####b.", ".bbbbbb.", ".b#bb#b.", ".bbbbbb.", "........" } },
	{ kResourceSoundOff, { "........", "...#..r.", "..##.r..", "####r...", "###r#...", "..r#....", ".r.#....", "........" } },
	{ kResourceSoundOn, { "........", "...#..g.", "..##.g.g", "####.g.g", "####.g.g", "..##.g.g", "...#..g.", "........" } },
	{ kResourceOrientationZero, { "........", "..####..", "..#..#..", "..#..#..", "..#..#..", "..#..#..", "..####..", "........" } },
	{ kResourceOrientationOther, { "........", "........", ".######.", ".#....#.", ".#....#.", ".######.", "........", "........" } },
	{ kResourceBindkeys, { "........", ".###....", ".#.#....", ".######.", ".###.#.#", "........", "..bbbb..", "........" } },
};

void addResource(Common::Array<Resource> &resources, uint16 number, const Canvas &c, int bits) {
	Resource r;
	r.number = number;
	writeBmp(c, bits, r.data);
	resources.push_back(r);
}

// Builds the drawn set once and returns the same array from then on. Drawing the keyboard
// dereferences the console font, so the first lookup has to wait until FontMan can supply it.
Common::Array<Resource> &table() {
	static Common::Array<Resource> resources;
	static bool built = false;
	if (!built) {
		built = true;
		Canvas panel(320, 40, kDark);
		drawMainPanel(panel);
		addResource(resources, kResourceMainPanel, panel, 8);
		Canvas keyboard(320, 40, kBlack);
		drawKeyboard(keyboard);
		addResource(resources, kResourceKeyboard, keyboard, 24);
		for (const IconPattern &icon : iconPatterns) {
			Canvas c(32, 32, kDark);
			drawIcon(c, icon.rows);
			addResource(resources, icon.number, c, 8);
		}
	}
	return resources;
}

} // End of anonymous namespace

const byte *findBinaryResource(uint16 number, uint32 &size) {
	Common::Array<Resource> &resources = table();
	for (uint i = 0; i < resources.size(); i++) {
		// An entry emptied by replaceBinaryResource() is passed over and reported as missing, with
		// size set to 0.
		if (resources[i].number == number && resources[i].data.size() > 0) {
			size = resources[i].data.size();
			return &resources[i].data[0];
		}
	}
	size = 0;
	return 0;
}

// Overwrites the entry in place or appends one if the number is new, so numbers stay unique. The
// old bytes are cleared before the copy, so data must not point into the same resource.
void replaceBinaryResource(uint16 number, const byte *data, uint32 size) {
	Common::Array<Resource> &resources = table();
	Resource *slot = 0;
	for (uint i = 0; i < resources.size(); i++)
		if (resources[i].number == number)
			slot = &resources[i];
	if (!slot) {
		Resource r;
		r.number = number;
		resources.push_back(r);
		// The pointer is taken after the append, because growing the array may move its elements.
		slot = &resources[resources.size() - 1];
	}
	slot->data.clear();
	for (uint32 i = 0; i < size; i++)
		slot->data.push_back(data[i]);
}

} // End of namespace CEGUI
