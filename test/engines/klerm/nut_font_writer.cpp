/*
 * Builds a font file in memory as nested chunks, from the inside out, because each chunk's size
 * precedes its data. Glyph rows are coded one by one, each behind its own 16-bit byte count,
 * either as runs and literals or as skips and copies.
 */
#include "test/engines/klerm/nut_font_writer.h"

#include "test/support/byte_writer.h"

namespace KlermTest {

namespace {

// The big-endian size covers the data alone, not the eight bytes of tag and size.
std::vector<byte> chunk(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.tag(tag).be32((uint32)data.size()).raw(data);
	return w.bytes();
}

// Each row: runs of three or more equal values as runs, the rest literal.
std::vector<byte> lineRuns(const Picture &p) {
	ByteWriter w;
	for (int y = 0; y < p.height; y++) {
		ByteWriter row;
		for (int x = 0; x < p.width;) {
			int run = 1;
			while (x + run < p.width && run < 128 && p.at(x + run, y) == p.at(x, y))
				run++;
			if (run >= 3) {
				// Bit 0 marks a run and the upper seven bits hold the length less one, hence the
				// limit of 128: five 7s become 09 07.
				row.u8(((run - 1) << 1) | 1).u8(p.at(x, y));
				x += run;
				continue;
			}
			int n = 0;
			while (x + n < p.width && n < 128) {
				int ahead = 1;
				while (x + n + ahead < p.width && ahead < 3 && p.at(x + n + ahead, y) == p.at(x + n, y))
					ahead++;
				// Stops before three equal values so that the next pass codes them as a run.
				if (ahead >= 3)
					break;
				n++;
			}
			row.u8((n - 1) << 1);
			for (int i = 0; i < n; i++)
				row.u8(p.at(x + i, y));
			x += n;
		}
		w.le16((unsigned)row.size()).raw(row.bytes());
	}
	return w.bytes();
}

std::vector<byte> skipCopy(const Picture &p, byte transparent) {
	ByteWriter w;
	for (int y = 0; y < p.height; y++) {
		ByteWriter row;
		int x = 0, last = 0;
		while (x < p.width) {
			if (p.at(x, y) == transparent) {
				x++;
				continue;
			}
			int n = 0;
			while (x + n < p.width && p.at(x + n, y) != transparent)
				n++;
			// The skip counts from the end of the previous copy. With 0 transparent, the row 0 0 1
			// 5 0 gives skip 2, count 1 (two values), 1 5, then skip 1.
			row.le16(x - last).le16(n - 1);
			for (int i = 0; i < n; i++)
				row.u8(p.at(x + i, y));
			x += n;
			last = x;
		}
		// The row ends with a skip to its end.
		if (last < p.width)
			row.le16(p.width - last);
		w.le16((unsigned)row.size()).raw(row.bytes());
	}
	return w.bytes();
}

} // End of anonymous namespace

std::vector<byte> runLengthLines(const Picture &picture) {
	return lineRuns(picture);
}

std::vector<byte> nutFont(const NutFont &font) {
	ByteWriter header;
	header.le16(2).le16((unsigned)font.glyphs.size()).fill(0, 6);
	ByteWriter stream;
	stream.raw(chunk("AHDR", header.bytes()));
	for (const NutGlyph &g : font.glyphs) {
		ByteWriter fobj;
		fobj.le16(g.codec).le16(0).le16(0).le16(g.picture.width).le16(g.picture.height).le32(0);
		// Any codec but 1 is written as skips and copies.
		fobj.raw(g.codec == 1 ? lineRuns(g.picture) : skipCopy(g.picture, g.codec == 44 ? 2 : 0));
		stream.raw(chunk("FRME", chunk("FOBJ", fobj.bytes())));
	}
	return chunk("ANIM", stream.bytes());
}

} // End of namespace KlermTest
