/*
 * Serialises a Charset description into the font bytes that tests load, in two layouts: a flat
 * width table followed by 8-byte bitmaps, or a CHAR block whose offset table leads to glyphs of
 * varying size. A helper makes small patterned fonts that suit both.
 */
#include "test/engines/klerm/charset_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/byte_writer.h"

namespace KlermTest {

std::vector<byte> v3CharsetResource(const Charset &c) {
	ByteWriter w;
	w.fill(0, 4).u8(c.numChars).u8(c.height);
	for (int i = 0; i < c.numChars; i++) {
		auto g = c.glyphs.find(i);
		// This is the advance, which may exceed the 8 columns stored below: a 9-wide glyph keeps 9
		// here but loses its last column.
		w.u8(g == c.glyphs.end() ? 0 : g->second.picture.width);
	}
	for (int i = 0; i < c.numChars; i++) {
		auto g = c.glyphs.find(i);
		for (int y = 0; y < 8; y++) {
			byte row = 0;
			if (g != c.glyphs.end())
				for (int x = 0; x < 8 && x < g->second.picture.width; x++)
					if (y < g->second.picture.height && g->second.picture.at(x, y))
						row |= (byte)(0x80 >> x);
			w.u8(row);
		}
	}
	return w.bytes();
}

std::vector<byte> charsetBlock(const Charset &c) {
	ByteWriter glyphs;
	std::vector<uint32> offsets(c.numChars, 0);
	// Offsets count from the bitsPerPixel byte, so 128 characters give 4 + 512 = 516. An entry
	// left at 0 means no glyph.
	const uint32 first = 4 + 4 * (uint32)c.numChars;
	for (const auto &g : c.glyphs) {
		if (g.first < 0 || g.first >= c.numChars)
			continue;
		offsets[g.first] = first + (uint32)glyphs.size();
		const Picture &p = g.second.picture;
		glyphs.u8(p.width).u8(p.height).u8((byte)g.second.offsetX).u8((byte)g.second.offsetY);
		if (c.wizGlyphs) {
			glyphs.raw(wizRows(p, 0));
			continue;
		}
		// Pixels packed from the top bit, rows not padded.
		int acc = 0, used = 0;
		for (int y = 0; y < p.height; y++) {
			for (int x = 0; x < p.width; x++) {
				acc = (acc << c.bitsPerPixel) | (p.at(x, y) & ((1 << c.bitsPerPixel) - 1));
				used += c.bitsPerPixel;
				// Only an exact 8 flushes, so bitsPerPixel must divide 8.
				if (used == 8) {
					glyphs.u8(acc);
					acc = used = 0;
				}
			}
		}
		// At 1 bit, a 6 x 7 glyph leaves 42 - 40 = 2 bits, moved up by 6.
		if (used)
			glyphs.u8(acc << (8 - used));
	}
	ByteWriter w;
	// Six bytes after the block header that the renderer does not read.
	w.fill(0, 6);
	for (int i = 0; i < 15; i++)
		w.u8(i < (int)c.colors.size() ? c.colors[i] : 0);
	w.u8(c.bitsPerPixel).u8(c.height).le16(c.numChars);
	for (uint32 o : offsets)
		w.le32(o);
	w.raw(glyphs.bytes());
	return block("CHAR", w.bytes());
}

Charset simpleFont(const std::string &letters) {
	Charset font;
	for (char ch : letters) {
		Glyph g;
		g.picture = Picture(6, 7);
		// Column 5 is left unset as the gap between letters.
		for (int y = 0; y < 7; y++)
			for (int x = 0; x < 5; x++)
				g.picture.at(x, y) = ((x * 3 + y * 5 + ch) % 4) != 0;
		font.glyphs[(byte)ch] = g;
	}
	return font;
}

} // End of namespace KlermTest
