/*
 * Encodes test pixels as raw, LZSS or run-length sprites, and glyph rows as fonts. The font
 * helpers fill a LetFont and leave the layout to writeLetFont.
 */
#include "test/engines/gob/sprite_writer.h"

#include "test/support/byte_writer.h"

namespace GobFixture {

Bytes rawSprite(const Bytes &pixels) {
	ByteWriter w;
	w.u8(1).u8(2).u8(2).raw(pixels);
	return w.bytes();
}

Bytes lzssSpriteV1(const Bytes &pixels) {
	const Bytes packed = packLzss(pixels);
	ByteWriter w;
	w.u8(1).u8(2).u8(0).le16((unsigned)pixels.size()).le16(0);
	// The first 4 bytes of the packed data are left out, as the header above already carries the
	// count.
	w.raw(packed.data() + 4, packed.size() - 4);
	return w.bytes();
}

Bytes lzssSpriteV2(const Bytes &pixels) {
	const Bytes packed = packLzss(pixels);
	ByteWriter w;
	w.u8(1).u8(2).u8(1).le32((uint32)pixels.size());
	w.raw(packed.data() + 4, packed.size() - 4);
	return w.bytes();
}

Bytes runLengthSprite(const Bytes &pixels) {
	ByteWriter w;
	size_t i = 0;
	while (i < pixels.size()) {
		size_t n = 1;
		// The cap keeps n - 1 within 11 bits, so bit 3 stays clear in two-byte runs and marks
		// one-byte ones. For colour 5, 3 pixels give 0x5A and 300 give 0x51, 0x2B.
		while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 2048)
			n++;
		const unsigned color = (pixels[i] & 0x0F) << 4;
		if (n <= 8)
			w.u8(color | 8 | (unsigned)(n - 1));
		else
			w.u8(color | (unsigned)((n - 1) >> 8)).u8((unsigned)((n - 1) & 0xFF));
		i += n;
	}
	return w.bytes();
}

Bytes writeLetFont(const LetFont &font) {
	ByteWriter w;
	// Bit 7 of the width byte announces the widths table after the glyphs.
	w.u8((unsigned)(font.width & 0x7F) | (font.widths.empty() ? 0 : 0x80));
	w.u8((unsigned)font.height).u8((unsigned)font.first).u8((unsigned)font.last);
	const size_t glyphSize = (size_t)(((font.width - 1) / 8 + 1) * font.height) & 0xFF;
	for (const Bytes &g : font.glyphs) {
		Bytes glyph = g;
		// Short glyphs are padded with blank rows and long ones cut, keeping every glyph the same
		// size.
		glyph.resize(glyphSize, 0);
		w.raw(glyph);
	}
	w.raw(font.widths);
	return w.bytes();
}

Bytes solidLetFont(int first, int last) {
	LetFont f;
	f.first = first;
	f.last = last;
	f.glyphs.assign(last - first + 1, Bytes(8, 0xFF));
	return writeLetFont(f);
}

Bytes digitsAndXLetFont() {
	LetFont f;
	f.first = '0';
	f.last = 'X';
	f.glyphs.assign(f.last - f.first + 1, Bytes(8, 0));
	for (int c = '0'; c <= '9'; c++)
		f.glyphs[c - f.first] = Bytes(8, 0xFF);
	f.glyphs['X' - f.first] = Bytes(8, 0x80);
	return writeLetFont(f);
}

} // End of namespace GobFixture
