/*
 * Measures, draws and wraps single-byte text with bitmap fonts. NewFont turns a character code
 * into an index into its glyph tables and paints the set bits on a surface of one or two bytes per
 * pixel. The Font methods reach glyphs only through getCharWidth and drawChar. drawString
 * shortens, aligns and clips one line, while wrapText only splits text and leaves the drawing to
 * its caller.
 */
#include "graphics/font.h"

#include "common/debug.h"
#include "graphics/fonts/bdf.h"

namespace Graphics {

// For a font made by the BDF or cache reader, the tables in desc belong to this record and become
// invalid with it.
NewFont::~NewFont() {
	releaseLoadedFontData(font);
}

int NewFont::getCharWidth(byte chr) const {
	if (!desc.widths)
		return desc.maxwidth;
	int code = chr;
	// With firstcode 32 and count 96, codes 32 to 127 have entries of their own; code 200 measures
	// as defaultcode.
	if (code < desc.firstcode || code >= desc.firstcode + desc.count)
		code = desc.defaultcode;
	const int index = code - desc.firstcode;
	// A default outside the tables (only a damaged font has one) measures 0.
	if (index < 0 || index >= desc.count)
		return 0;
	return desc.widths[index];
}

void NewFont::drawChar(Surface *dst, byte chr, int tx, int ty, uint32 color) const {
	assert(dst != 0);
	assert(desc.bits != 0 && desc.maxwidth <= 17);
	assert(dst->bytesPerPixel == 1 || dst->bytesPerPixel == 2);

	int code = chr;
	if (code < desc.firstcode || code >= desc.firstcode + desc.count)
		code = desc.defaultcode;
	const int index = code - desc.firstcode;
	if (index < 0 || index >= desc.count)
		return;

	int bbw, bbh, bbx, bby;
	if (desc.boxes) {
		bbw = desc.boxes[index].w;
		bbh = desc.boxes[index].h;
		bbx = desc.boxes[index].x;
		bby = desc.boxes[index].y;
	} else {
		bbw = desc.fontboxw;
		bbh = desc.fontboxh;
		bbx = desc.fontboxx;
		bby = desc.fontboxy;
	}

	// One word per row: nothing beyond 16 columns, and never a row past the
	// end of the glyph table (the readers refuse such fonts; this keeps a
	// hand-made description from reading outside it).
	if (bbw > 16)
		bbw = 16;
	// Counted in 16-bit words, not bytes; without an offset table each glyph takes fontboxh words.
	const long first = desc.offsets ? (long)desc.offsets[index] : (long)index * desc.fontboxh;
	if (bbw <= 0 || bbh <= 0 || first < 0 || first + bbh > desc.bitscount)
		return;
	const uint16 *rows = desc.bits + first;

	const int left = tx + bbx;
	// The baseline lies at ty + ascent. With ascent 10, bby -2 and bbh 8 the rows run from ty + 4
	// to ty + 11, the last two below it.
	const int top = ty + desc.ascent - bby - bbh;

	for (int r = 0; r < bbh; ++r) {
		const int y = top + r;
		if (y < 0 || y >= dst->h)
			continue;
		const uint16 bits = rows[r];
		for (int k = 0; k < bbw; ++k) {
			const int x = left + k;
			if (!(bits & (0x8000 >> k)) || x < 0 || x >= dst->w)
				continue;
			if (dst->bytesPerPixel == 1)
				*static_cast<byte *>(dst->getBasePtr(x, y)) = (byte)color;
			else
				*static_cast<uint16 *>(dst->getBasePtr(x, y)) = (uint16)color;
		}
	}
}

int Font::getStringWidth(const Common::String &str) const {
	int width = 0;
	for (uint i = 0; i < str.size(); ++i)
		width += getCharWidth((byte)str[i]);
	return width;
}

void Font::drawString(Surface *dst, const Common::String &sOld, int x, int y, int w, uint32 color,
                      TextAlignment align, int deltax, bool useEllipsis) const {
	assert(dst != 0);
	const int leftX = x, rightX = x + w;
	Common::String s = sOld;
	int width = getStringWidth(s);

	if (useEllipsis && width > w) {
		// Keep the start and the end of the text with "..." between them.
		const int ellipsisWidth = getStringWidth("...");
		const int halfWidth = (w - ellipsisWidth) / 2;
		int taken = 0;
		uint i = 0;
		Common::String str;
		for (; i < s.size(); ++i) {
			const int cw = getCharWidth((byte)s[i]);
			if (taken + cw > halfWidth)
				break;
			str += s[i];
			taken += cw;
		}
		str += "...";
		// Removing at least this much leaves room for the dots: for width 150, w 100 and dots of
		// 12, the head gets up to 44 and 62 or more are skipped, so the result is at most 100.
		int skip = width + ellipsisWidth - w;
		for (; i < s.size() && skip > 0; ++i)
			skip -= getCharWidth((byte)s[i]);
		for (; i < s.size(); ++i)
			str += s[i];
		s = str;
		width = getStringWidth(s);
	}

	if (align == kTextAlignCenter)
		x = x + (w - width - 1) / 2;
	else if (align == kTextAlignRight)
		x = x + w - width;
	x += deltax;

	for (uint i = 0; i < s.size(); ++i) {
		const byte c = (byte)s[i];
		const int cw = getCharWidth(c);
		if (x + cw > rightX)
			break;
		// Characters starting left of the area are dropped whole but still advance x, so overlong
		// centred text loses both ends.
		if (x >= leftX)
			drawChar(dst, c, x, y, color);
		x += cw;
	}
}

static inline bool isWrapSpace(byte c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int Font::wrapText(const Common::String &str, int maxWidth, Common::StringList &lines) const {
	Common::String line, word;
	int lineWidth = 0, wordWidth = 0, maxLineWidth = 0;

	for (uint i = 0; i < str.size(); ++i) {
		const byte c = (byte)str[i];
		const int cw = getCharWidth(c);
		const bool overflow = lineWidth + wordWidth + cw > maxWidth;

		// A blank closes the pending word and then leads the next one. A newline, or a blank that
		// does not fit, ends the line and is dropped.
		if (isWrapSpace(c)) {
			line += word;
			lineWidth += wordWidth;
			word.clear();
			wordWidth = 0;

			if (c == '\n' || overflow) {
				if (lineWidth > maxLineWidth)
					maxLineWidth = lineWidth;
				lines.push_back(line);
				line.clear();
				lineWidth = 0;
				continue;
			}
		}

		if (overflow) {
			if (lineWidth > 0) {
				if (lineWidth > maxLineWidth)
					maxLineWidth = lineWidth;
				lines.push_back(line);
				line.clear();
				lineWidth = 0;
				// The carried word loses the blanks that separated it.
				while (!word.empty() && isWrapSpace((byte)word[0])) {
					wordWidth -= getCharWidth((byte)word[0]);
					word.deleteChar(0);
				}
			} else {
				// The word alone is too wide: break it between characters.
				if (wordWidth > maxLineWidth)
					maxLineWidth = wordWidth;
				lines.push_back(word);
				word.clear();
				wordWidth = 0;
			}
		}

		word += (char)c;
		wordWidth += cw;
	}

	line += word;
	lineWidth += wordWidth;
	// The last word is still pending when the loop ends. An empty string or a trailing newline
	// adds no line here.
	if (lineWidth > 0) {
		if (lineWidth > maxLineWidth)
			maxLineWidth = lineWidth;
		lines.push_back(line);
	}
	return maxLineWidth;
}

} // End of namespace Graphics
