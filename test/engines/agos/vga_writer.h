#ifndef TEST_ENGINES_AGOS_VGA_WRITER_H
#define TEST_ENGINES_AGOS_VGA_WRITER_H

// The two VGA files of a zone in the layout of Elvira 1, Elvira 2 and
// Waxworks (big-endian): the scripts file with its image and animation
// tables and palettes, and the images file with its bitmaps.
//
//   VgaScript s(AGOS::kGameTypeElvira1);
//   s.op(10).word(1).word(0).word(0).word(0);     // DRAW image 1 at 0, 0
//   VgaZoneFiles zone;
//   zone.images.push_back({ 101, 0, s.end().bytes() });
//   zone.bitmaps.push_back(VgaBitmap::fromPixels(pixels, 2, 10, true));   // image 1
//   dir.writeFile("011.VGA", scriptsFile(zone));
//   dir.writeFile("012.VGA", imagesFile(zone));

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AGOSFixture {

// VGA script code: 16-bit opcodes (Elvira 1 to Simon 1), ended by 0;
// words in the game's byte order (little-endian in the Feeble Files and
// the Puzzle Pack).
class VgaScript {
public:
	explicit VgaScript(int gameType);
	VgaScript &op(unsigned opcode);
	VgaScript &word(unsigned value);
	VgaScript &byteArg(unsigned value);
	VgaScript &end();
	size_t size() const { return _bytes.size(); }
	const std::vector<uint8_t> &bytes() const { return _bytes; }

private:
	bool _wordOpcodes, _littleEndian;
	std::vector<uint8_t> _bytes;
};

struct VgaEntry {
	uint16_t id;
	uint16_t colour;  // images: the colour their window is cleared to
	std::vector<uint8_t> script;
};

// A 4-bit bitmap: width in units of 16 pixels, rows of width * 8 bytes
// (two pixels a byte, the left one high), or run-length coded columns.
struct VgaBitmap {
	uint16_t widthUnits = 0;
	uint16_t height = 0;  // beyond 255 only in the Feeble Files' tall rooms
	bool compressed = false;
	std::vector<uint8_t> data;

	// pixels: widthUnits * 16 by height, row-major, colours 0 to 15.
	static VgaBitmap fromPixels(const std::vector<uint8_t> &pixels, uint16_t widthUnits, uint8_t height, bool compressed);
	// One byte a pixel: the Feeble Files' images (width in pixels) and
	// Simon's 8-bit window pictures (width a multiple of 16).
	static VgaBitmap fromBytes(const std::vector<uint8_t> &pixels, uint16_t width, uint8_t height, bool compressed);
	// Simon 2's background wider than the screen: strips of 8 pixels, each
	// its run-length coded columns, behind a table of their offsets.
	static VgaBitmap wideBackground(const std::vector<uint8_t> &pixels, uint16_t widthUnits, uint8_t height);
	// The Feeble Files' room taller than the screen: strips of 8 rows, each
	// its columns of a byte a pixel run-length coded, behind a table of
	// their offsets (little-endian, each counting from itself).
	static VgaBitmap tallBackground(const std::vector<uint8_t> &pixels, uint16_t width, uint16_t height);
	// The bit planes of the Amiga and Atari ST releases: pixels as for
	// fromPixels, values below 1 << planes. Each group of 16 pixels of a row
	// is one big-endian word per plane (plane 0 the lowest bit, the top bit
	// the leftmost pixel). Plain images keep the words of a group together,
	// or (wholePlanes, Simon 1's 16-colour images) one whole plane after
	// another; packed ones begin with each plane's offset and code each
	// plane's words a column of groups after another.
	static VgaBitmap planar(const std::vector<uint8_t> &pixels, uint16_t widthUnits, uint8_t height, unsigned planes,
		bool compressed, bool wholePlanes = false);
	// Simon's packed 32-colour rows: 5 bytes to 8 pixels, the leftmost
	// pixel in the top 5 bits.
	static VgaBitmap packed32(const std::vector<uint8_t> &pixels, uint16_t widthUnits, uint8_t height);
	uint16_t widthPixels = 0;  // the Feeble Files' entries
};

struct VgaZoneFiles {
	// The layout of the tables: Elvira 1 to Waxworks, Simon 1 and 2
	// (big-endian), The Feeble Files and the Puzzle Pack (little-endian).
	int gameType = 0;
	std::vector<VgaEntry> images;
	std::vector<VgaEntry> animations;
	// Palettes of 16 colours 0x0RGB (Elvira 1 to Waxworks only).
	std::vector<std::vector<uint16_t>> palettes;
	// Simon 1 on: the palettes from byte 6 of the scripts file, RGB
	// triples of 0 to 63 (96 bytes each in Simon's games, 768 in the later).
	std::vector<uint8_t> rgbPalettes;
	// Bitmap n is image number n + 1 (image 0 draws nothing).
	std::vector<VgaBitmap> bitmaps;
};

std::vector<uint8_t> scriptsFile(const VgaZoneFiles &zone);
std::vector<uint8_t> imagesFile(const VgaZoneFiles &zone);

// An images file for the speech texts: entries for the text images 1 to
// imageCount - 1, each with room bytes of its own, and a glyph table of
// codes 32 to 127 that all draw the one glyph (width by height pixels),
// each in the layout of the game type.
struct TextFontFile {
	int gameType = 0;
	unsigned glyphWidth = 7, glyphHeight = 1;
	std::vector<uint8_t> glyph;
	unsigned imageCount = 6;
	size_t room = 9000;
};
std::vector<uint8_t> textFontImages(const TextFontFile &f);
// Where image n's room begins in that file.
size_t textImageOffset(const TextFontFile &f, unsigned image);

// The columns of a 4-bit bitmap, run-length coded as the games code them.
std::vector<uint8_t> packColumns(const std::vector<uint8_t> &rowBytes, unsigned columns, unsigned height);
// Words coded as the bit planes are: a control byte below 0x80 gives the
// next word control + 1 times, one from 0x80 that many (its negative) words.
std::vector<uint8_t> packPlaneWords(const std::vector<uint16_t> &words);

} // namespace AGOSFixture

#endif
