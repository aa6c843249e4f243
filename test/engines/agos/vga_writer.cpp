/*
 * Builds AGOS VGA scripts, bitmaps and text images in memory as byte vectors laid out for a given
 * game type. A caller fills a VgaZoneFiles with entries from VgaScript and bitmaps from the
 * VgaBitmap builders, then passes it to scriptsFile and imagesFile, which share no state but must
 * be given the same zone. Both work out table offsets from entry counts before writing, so the
 * sizes used in that arithmetic must match the bytes written later. The run-length builders all go
 * through packRuns, over bytes or over words.
 */
#include "test/engines/agos/vga_writer.h"

#include "engines/agos/detection.h"
#include "test/support/byte_writer.h"

namespace AGOSFixture {

namespace {

// Where the scripts file's second header lies and what it holds.
const size_t kSecondHeaderAt = 16;
// Must equal the bytes scriptsFile puts in its second block, 22 + 2 + 2 + 2 and then 2 + 2 + 2 +
// 2, because the palettes are placed straight after it.
const size_t kSecondHeaderSize = 36;

} // namespace

// Opcode width and byte order are separate choices: Simon 2 has byte opcodes but big-endian words,
// while Feeble and the Puzzle Pack have byte opcodes and little-endian words.
VgaScript::VgaScript(int gameType)
	: _wordOpcodes(gameType != AGOS::kGameTypeSimon2 && gameType != AGOS::kGameTypeFeeble && gameType != AGOS::kGameTypePuzzlePack),
	  _littleEndian(gameType == AGOS::kGameTypeFeeble || gameType == AGOS::kGameTypePuzzlePack) {}

VgaScript &VgaScript::op(unsigned opcode) {
	return _wordOpcodes ? word(opcode) : byteArg(opcode);
}

VgaScript &VgaScript::word(unsigned value) {
	if (_littleEndian) {
		_bytes.push_back((uint8_t)value);
		_bytes.push_back((uint8_t)(value >> 8));
	} else {
		_bytes.push_back((uint8_t)(value >> 8));
		_bytes.push_back((uint8_t)value);
	}
	return *this;
}

VgaScript &VgaScript::byteArg(unsigned value) {
	_bytes.push_back((uint8_t)value);
	return *this;
}

// Goes through op, so the terminator is two bytes in the word-opcode games and one byte in the
// others.
VgaScript &VgaScript::end() {
	return op(0);
}

namespace {

// The games' run-length code over bytes or words: a control byte below 0x80
// gives the next value control + 1 times, one from 0x80 that many (its
// negative) values as they are.
template<typename T, typename PutValue>
void packRuns(const std::vector<T> &values, ByteWriter &w, PutValue put) {
	// The values 5 5 5 7 8 8 come out as 02 05, FF 07, 01 08. Empty input writes nothing.
	size_t i = 0;
	while (i < values.size()) {
		size_t run = 1;
		// Stopping at 128 keeps run - 1 at or below 0x7F; a longer run goes on under a new control
		// byte.
		while (i + run < values.size() && run < 128 && values[i + run] == values[i])
			run++;
		if (run >= 2) {
			w.u8((unsigned)(run - 1));
			put(w, values[i]);
			i += run;
			continue;
		}
		// The value at i differs from the next one here, so it can be taken unchecked. The literal
		// grows until a pair of equal values starts, which is left for the next run, or until it
		// holds 128 values, whose control byte is 0x80.
		size_t literal = 1;
		while (i + literal < values.size() && literal < 128 &&
			!(i + literal + 1 < values.size() && values[i + literal] == values[i + literal + 1]))
			literal++;
		w.u8((unsigned)(256 - literal));
		for (size_t k = 0; k < literal; k++)
			put(w, values[i + k]);
		i += literal;
	}
}

// An entry's sizes, its data still to come.
VgaBitmap bitmapOf(uint16_t widthUnits, uint8_t height, bool compressed) {
	VgaBitmap b;
	b.widthUnits = widthUnits;
	b.height = height;
	b.compressed = compressed;
	return b;
}

} // namespace

// Needs at least columns * height bytes. The columns are joined into one stream before coding, so
// a run can cross from the foot of one column into the next: rows 1 2 and 1 3 give the stream 1 1
// 2 3, coded 01 01 FE 02 03.
std::vector<uint8_t> packColumns(const std::vector<uint8_t> &rowBytes, unsigned columns, unsigned height) {
	std::vector<uint8_t> stream;
	for (unsigned c = 0; c < columns; c++)
		for (unsigned r = 0; r < height; r++)
			stream.push_back(rowBytes[r * columns + c]);
	ByteWriter w;
	packRuns(stream, w, [](ByteWriter &out, uint8_t v) { out.u8(v); });
	return w.bytes();
}

VgaBitmap VgaBitmap::fromPixels(const std::vector<uint8_t> &pixels, uint16_t widthUnits, uint8_t height, bool compressed) {
	VgaBitmap b = bitmapOf(widthUnits, height, compressed);
	// Two pixels share a byte, so 16 pixels take 8 bytes. Colours are masked to four bits; pixels
	// 3 and 12 become 0x3C.
	const unsigned rowBytes = widthUnits * 8u;
	std::vector<uint8_t> rows(rowBytes * height);
	for (unsigned r = 0; r < height; r++)
		for (unsigned i = 0; i < rowBytes; i++)
			rows[r * rowBytes + i] = (uint8_t)((pixels[r * rowBytes * 2 + 2 * i] & 15) << 4 | (pixels[r * rowBytes * 2 + 2 * i + 1] & 15));
	b.data = compressed ? packColumns(rows, rowBytes, height) : rows;
	return b;
}

std::vector<uint8_t> packPlaneWords(const std::vector<uint16_t> &words) {
	ByteWriter w;
	packRuns(words, w, [](ByteWriter &out, uint16_t v) { out.be16(v); });
	return w.bytes();
}

VgaBitmap VgaBitmap::planar(const std::vector<uint8_t> &pixels, uint16_t widthUnits, uint8_t height, unsigned planes,
	bool compressed, bool wholePlanes) {
	VgaBitmap b = bitmapOf(widthUnits, height, compressed);
	const unsigned width = widthUnits * 16u;
	// Collects one plane's bit from 16 neighbouring pixels; pixel 0 of the group lands in 0x8000
	// and pixel 15 in 0x0001.
	auto groupWord = [&](unsigned row, unsigned unit, unsigned plane) {
		uint16_t word = 0;
		for (unsigned bit = 0; bit < 16; bit++)
			if ((pixels[row * width + unit * 16 + bit] >> plane) & 1)
				word |= (uint16_t)(0x8000 >> bit);
		return word;
	};
	ByteWriter w;
	// Compression is tested first, so wholePlanes has no effect on a packed image.
	if (compressed) {
		std::vector<std::vector<uint8_t>> coded;
		for (unsigned p = 0; p < planes; p++) {
			std::vector<uint16_t> words;
			for (unsigned unit = 0; unit < widthUnits; unit++)
				for (unsigned row = 0; row < height; row++)
					words.push_back(groupWord(row, unit, p));
			coded.push_back(packPlaneWords(words));
		}
		// These offsets count from the start of the data, unlike the background tables, which
		// count from each entry. With four planes the first is 16, and if that plane packs to 10
		// bytes the second is 26.
		uint32_t at = 4 * planes;
		for (const std::vector<uint8_t> &c : coded) {
			w.be32(at);
			at += (uint32_t)c.size();
		}
		for (const std::vector<uint8_t> &c : coded)
			w.raw(c);
	} else if (wholePlanes) {
		for (unsigned p = 0; p < planes; p++)
			for (unsigned row = 0; row < height; row++)
				for (unsigned unit = 0; unit < widthUnits; unit++)
					w.be16(groupWord(row, unit, p));
	} else {
		for (unsigned row = 0; row < height; row++)
			for (unsigned unit = 0; unit < widthUnits; unit++)
				for (unsigned p = 0; p < planes; p++)
					w.be16(groupWord(row, unit, p));
	}
	b.data = w.bytes();
	return b;
}

VgaBitmap VgaBitmap::packed32(const std::vector<uint8_t> &pixels, uint16_t widthUnits, uint8_t height) {
	// Marked compressed although the size is fixed: each row takes 10 bytes per width unit.
	VgaBitmap b = bitmapOf(widthUnits, height, true);
	const unsigned width = widthUnits * 16u;
	for (unsigned row = 0; row < height; row++) {
		for (unsigned group = 0; group < width / 8; group++) {
			// Eight 5-bit pixels fill the low 40 bits, with the first in bits 35 to 39, and the
			// bytes then leave from the top. A first pixel of 1 followed by zeros gives 08 00 00
			// 00 00.
			uint64_t bits = 0;
			for (unsigned k = 0; k < 8; k++)
				bits = bits << 5 | (pixels[row * width + group * 8 + k] & 31u);
			for (int shift = 32; shift >= 0; shift -= 8)
				b.data.push_back((uint8_t)(bits >> shift));
		}
	}
	return b;
}

namespace {

bool littleEndianGame(int gameType) {
	return gameType == AGOS::kGameTypeFeeble || gameType == AGOS::kGameTypePuzzlePack;
}

// The Simon and Feeble layouts: a second header of counts and table
// offsets, image entries of 8 bytes, animation entries of 6.
std::vector<uint8_t> laterScriptsFile(const VgaZoneFiles &zone) {
	const bool le = littleEndianGame(zone.gameType);
	ByteWriter w;
	auto word = [&w, le](unsigned v) -> ByteWriter & { return le ? w.le16(v) : w.be16(v); };
	// The palettes lie from byte 6; the second header follows them.
	const size_t secondAt = zone.rgbPalettes.empty() ? 16 : (6 + zone.rgbPalettes.size() + 1) & ~(size_t)1, secondSize = 16;
	// With 96 palette bytes the second header is at 102 and the images at 118; an odd palette size
	// is rounded up so that the header starts on an even byte.
	const size_t imagesAt = secondAt + secondSize;
	const size_t animationsAt = imagesAt + zone.images.size() * 8;
	const size_t scriptAt = animationsAt + zone.animations.size() * 6;
	// Either branch writes six bytes, which is where the palettes must begin. The offset fills the
	// low half of a four-byte field at byte 2, so its place depends on the byte order.
	if (le)
		w.fill(0, 2).le16((unsigned)secondAt).fill(0, 2);
	else
		w.fill(0, 4).be16((unsigned)secondAt);
	w.raw(zone.rgbPalettes.data(), zone.rgbPalettes.size());
	w.fill(0, secondAt - 6 - zone.rgbPalettes.size());
	// Both branches write exactly secondSize bytes; the zero words are the high halves of the
	// four-byte fields.
	if (le) {
		word((unsigned)zone.images.size()).fill(0, 2);
		word((unsigned)zone.animations.size()).fill(0, 2);
		word((unsigned)imagesAt).fill(0, 2);
		word((unsigned)animationsAt).fill(0, 2);
	} else {
		w.fill(0, 2);
		word((unsigned)zone.images.size()).fill(0, 2);
		word((unsigned)zone.animations.size()).fill(0, 2);
		word((unsigned)imagesAt).fill(0, 2);
		word((unsigned)animationsAt);
	}
	// Scripts are gathered apart while the tables are written, so scriptAt plus the bytes gathered
	// so far is where the next script will start. Each offset must be taken before its script is
	// appended. The entries' colour is not used in this layout.
	ByteWriter scripts;
	for (const VgaEntry &e : zone.images) {
		const unsigned at = (unsigned)(scriptAt + scripts.size());
		if (le)
			w.le16(e.id).fill(0, 2).le16(at).fill(0, 2);
		else
			w.be16(e.id).fill(0, 4).be16(at);
		scripts.raw(e.script);
	}
	// The little-endian entry puts the offset first and the id last, the reverse of the big-endian
	// one.
	for (const VgaEntry &e : zone.animations) {
		const unsigned at = (unsigned)(scriptAt + scripts.size());
		if (le)
			w.le16(at).fill(0, 2).le16(e.id);
		else
			w.be16(e.id).fill(0, 2).be16(at);
		scripts.raw(e.script);
	}
	w.raw(scripts.bytes());
	return w.bytes();
}

} // namespace

VgaBitmap VgaBitmap::fromBytes(const std::vector<uint8_t> &pixels, uint16_t width, uint8_t height, bool compressed) {
	VgaBitmap b;
	b.widthPixels = width;
	// imagesFile rebuilds the width from these units in big-endian entries, so there it must be a
	// multiple of 16; little-endian entries take widthPixels as given.
	b.widthUnits = (uint16_t)(width / 16);
	b.height = height;
	b.compressed = compressed;
	b.data = compressed ? packColumns(pixels, width, height) : pixels;
	return b;
}

VgaBitmap VgaBitmap::tallBackground(const std::vector<uint8_t> &pixels, uint16_t width, uint16_t height) {
	VgaBitmap b;
	b.widthPixels = width;
	b.widthUnits = (uint16_t)(width / 16);
	b.height = height;
	b.compressed = true;
	// The height should be a multiple of 8, since rows after the last full strip are not packed.
	const unsigned strips = height / 8u;
	std::vector<std::vector<uint8_t>> packed;
	for (unsigned s = 0; s < strips; s++) {
		const std::vector<uint8_t> rows(pixels.begin() + s * 8 * width, pixels.begin() + (s + 1) * 8 * width);
		packed.push_back(packColumns(rows, width, 8));
	}
	ByteWriter w;
	// If two strips pack to 10 and 6 bytes, the table is 8 bytes long. The first entry holds 8,
	// and the second, standing at byte 4, holds 18 - 4 = 14.
	uint32_t at = 4 * strips;
	for (const std::vector<uint8_t> &p : packed) {
		w.le32(at - (uint32_t)w.size());
		at += (uint32_t)p.size();
	}
	for (const std::vector<uint8_t> &p : packed)
		w.raw(p);
	b.data = w.bytes();
	return b;
}

VgaBitmap VgaBitmap::wideBackground(const std::vector<uint8_t> &pixels, uint16_t widthUnits, uint8_t height) {
	VgaBitmap b = bitmapOf(widthUnits, height, true);
	// A strip is 8 pixels wide, so each 16-pixel unit gives two. Each is packed on its own and no
	// run crosses into the next strip.
	const unsigned strips = widthUnits * 2u, width = widthUnits * 16u;
	std::vector<std::vector<uint8_t>> packed;
	for (unsigned s = 0; s < strips; s++) {
		// Four bytes of two pixels across each strip.
		std::vector<uint8_t> rows(4u * height);
		for (unsigned r = 0; r < height; r++)
			for (unsigned i = 0; i < 4; i++)
				rows[r * 4 + i] = (uint8_t)((pixels[r * width + s * 8 + 2 * i] & 15) << 4 | (pixels[r * width + s * 8 + 2 * i + 1] & 15));
		packed.push_back(packColumns(rows, 4, height));
	}
	// Each entry counts from itself.
	ByteWriter w;
	uint32_t at = 4 * strips;
	for (const std::vector<uint8_t> &p : packed) {
		w.be32(at - (uint32_t)w.size());
		at += (uint32_t)p.size();
	}
	for (const std::vector<uint8_t> &p : packed)
		w.raw(p);
	b.data = w.bytes();
	return b;
}

std::vector<uint8_t> scriptsFile(const VgaZoneFiles &zone) {
	// Relies on the game type constants being ordered, with Simon 1 and the later games numbered
	// after Waxworks.
	if (zone.gameType >= AGOS::kGameTypeSimon1)
		return laterScriptsFile(zone);
	// With one palette and one image, the palettes are at 52, the images at 84, and the animations
	// at 92; with no animations the scripts start at 92 too.
	const size_t palettesAt = kSecondHeaderAt + kSecondHeaderSize;
	const size_t imagesAt = palettesAt + zone.palettes.size() * 32;
	const size_t animationsAt = imagesAt + zone.images.size() * 8;
	size_t scriptAt = animationsAt + zone.animations.size() * 8;

	ByteWriter w;
	w.fill(0, 6).be16((unsigned)palettesAt).fill(0, 2).be16((unsigned)kSecondHeaderAt).fill(0, 4);
	ByteWriter second;
	second.fill(0, 22).be16((unsigned)zone.images.size()).fill(0, 2).be16((unsigned)zone.animations.size());
	second.fill(0, 2).be16((unsigned)imagesAt).fill(0, 2).be16((unsigned)animationsAt);
	w.raw(second.bytes());
	// Short palettes are padded with 0 and colours after the sixteenth are dropped, since imagesAt
	// counts 32 bytes for each.
	for (const std::vector<uint16_t> &palette : zone.palettes)
		for (size_t i = 0; i < 16; i++)
			w.be16(i < palette.size() ? palette[i] : 0);
	ByteWriter scripts;
	for (const VgaEntry &e : zone.images) {
		w.be16(e.id).be16(e.colour).be16(0).be16((unsigned)(scriptAt + scripts.size()));
		scripts.raw(e.script);
	}
	for (const VgaEntry &e : zone.animations) {
		w.be16(e.id).be16(0).be16(0).be16((unsigned)(scriptAt + scripts.size()));
		scripts.raw(e.script);
	}
	w.raw(scripts.bytes());
	return w.bytes();
}

namespace {

// The glyph table's place and entry size, and where the glyph's pixels go.
struct TextFontLayout {
	size_t tableAt, entrySize, glyphAt;
};

TextFontLayout textFontLayout(const TextFontFile &f) {
	const bool pixel = littleEndianGame(f.gameType);
	TextFontLayout l;
	l.tableAt = pixel ? 96 : 48;
	l.entrySize = pixel ? 8 : 4;
	// 96 entries, one for each code from 32 to 127, put the glyph at 864 in the little-endian
	// layout and at 432 in the other.
	l.glyphAt = l.tableAt + 96 * l.entrySize;
	return l;
}

} // namespace

size_t textImageOffset(const TextFontFile &f, unsigned image) {
	const TextFontLayout l = textFontLayout(f);
	// image counts from 1; 0 would wrap the unsigned subtraction. The glyph must hold exactly
	// glyphWidth * glyphHeight bytes, because textFontImages writes it whole while this offset
	// uses the product. By default image 2 of a little-endian file is at 864 + 7 + 9000 = 9871.
	return l.glyphAt + f.glyphWidth * f.glyphHeight + (image - 1) * f.room;
}

std::vector<uint8_t> textFontImages(const TextFontFile &f) {
	const bool pixel = littleEndianGame(f.gameType);
	const TextFontLayout l = textFontLayout(f);
	ByteWriter w;
	w.fill(0, 8);
	for (unsigned n = 1; n < f.imageCount; n++) {
		const uint32_t at = (uint32_t)textImageOffset(f, n);
		if (pixel)
			w.le32(at).fill(0, 4);
		else
			w.be32(at).fill(0, 4);
	}
	// The image entries, 8 bytes each with the blank entry 0, must end by tableAt or this
	// subtraction wraps. That allows 12 entries in the little-endian layout and 6, the default, in
	// the other.
	w.fill(0, l.tableAt - w.size());
	for (unsigned c = 32; c < 128; c++) {
		if (pixel)
			w.le32((uint32_t)l.glyphAt).le16(f.glyphHeight).le16(f.glyphWidth);
		else
			w.le16((unsigned)l.glyphAt).u8(f.glyphHeight).u8(f.glyphWidth);
	}
	w.raw(f.glyph);
	w.fill(0, (f.imageCount - 1) * f.room);
	return w.bytes();
}

std::vector<uint8_t> imagesFile(const VgaZoneFiles &zone) {
	ByteWriter w;
	// The blank entry for image 0 adds one to the count. Two bitmaps of 80 and 40 bytes have their
	// data at 24 and 104.
	size_t dataAt = (zone.bitmaps.size() + 1) * 8;
	w.fill(0, 8);
	for (const VgaBitmap &b : zone.bitmaps) {
		// Little-endian entries keep a 16-bit height with the compressed flag in its top bit, and
		// need widthPixels, which only fromBytes and tallBackground set. Big-endian entries keep
		// the flag in a byte of its own and only the low 8 bits of the height.
		if (littleEndianGame(zone.gameType))
			w.le32((uint32_t)dataAt).le16(b.height | (b.compressed ? 0x8000u : 0)).le16(b.widthPixels);
		else
			w.be32((uint32_t)dataAt).u8(b.compressed ? 0x80 : 0).u8((uint8_t)b.height).be16((unsigned)b.widthUnits << 4);
		dataAt += b.data.size();
	}
	for (const VgaBitmap &b : zone.bitmaps)
		w.raw(b.data);
	return w.bytes();
}

} // namespace AGOSFixture
