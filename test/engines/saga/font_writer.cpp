#include "test/engines/saga/font_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

Bytes fontBytes(const FontSpec &font, bool bigEndian) {
	int columnOffset[256] = {};
	int pixelWidth[256] = {};
	int advance[256] = {};
	// '!' is the one character read as defined at byte 0; a font that has
	// it starts there and fills its rows without a gap, as the games' fonts
	// do (the outline rows are as long as the glyphs' bytes add up to).
	const auto first = font.glyphs.find('!');
	int rowBytes = first != font.glyphs.end() && !first->second.rows.empty() ? 0 : 1;
	for (const auto &g : font.glyphs) {
		advance[g.first] = g.second.advance;
		if (g.second.rows.empty())
			continue;
		pixelWidth[g.first] = (int)g.second.rows[0].size();
		columnOffset[g.first] = rowBytes;
		rowBytes += (pixelWidth[g.first] + 7) / 8;
	}
	Bytes bitmap((size_t)font.glyphHeight * rowBytes, 0);
	for (const auto &g : font.glyphs) {
		for (int row = 0; row < (int)g.second.rows.size() && row < font.glyphHeight; ++row) {
			const std::string &bits = g.second.rows[row];
			for (size_t x = 0; x < bits.size(); ++x)
				if (bits[x] == '#')
					bitmap[row * rowBytes + columnOffset[g.first] + x / 8] |= (byte)(0x80 >> (x % 8));
		}
	}

	ByteWriter w;
	auto put16 = [&](unsigned v) {
		if (bigEndian)
			w.be16(v);
		else
			w.le16(v);
	};
	put16(font.glyphHeight);
	put16(font.glyphWidth);
	put16(rowBytes);
	for (int c = 0; c < 256; ++c)
		put16(columnOffset[c]);
	for (int c = 0; c < 256; ++c)
		w.u8(pixelWidth[c]);
	for (int c = 0; c < 256; ++c)
		w.u8(0);
	for (int c = 0; c < 256; ++c)
		w.u8(advance[c]);
	w.raw(bitmap);
	return w.bytes();
}

FontSpec smallFont() {
	FontSpec font;
	font.glyphHeight = 5;
	font.glyphs['A'] = { { ".#.", "#.#", "###", "#.#", "#.#" }, 4 };
	font.glyphs['B'] = { { "#########", "#.......#", "#########", "#.......#", "#########" }, 10 };
	font.glyphs['?'] = { { "##", ".#", "#.", "..", "#." }, 3 };
	font.glyphs[' '] = { {}, 2 };
	return font;
}

} // End of namespace SagaFixture
