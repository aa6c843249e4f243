#include "graphics/fonts/bdf.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Graphics {

namespace {

enum {
	kLineBufferSize = 256,
	kNoGlyph = 0xFFFFFFFF,
	// Spare room behind the glyph rows, in bytes.
	kSpareBytes = 300,
	// The glyph pass stores at most one glyph per code 0 to 255, each at
	// most 16 pixels wide (one word a row) and at most 127 rows high, so no
	// font needs more words than this, however many glyphs it counts.
	kMaxBitsWords = 256 * 255
};

// The largest font metric a cache file can hold.
const int kMaxMetric = 32767;

bool startsWith(const char *line, const char *prefix) {
	return strncmp(line, prefix, strlen(prefix)) == 0;
}

char *copyText(const char *text) {
	const size_t len = strlen(text);
	char *copy = static_cast<char *>(malloc(len + 1));
	assert(copy);
	memcpy(copy, text, len + 1);
	return copy;
}

LoadedFontData *newRecord() {
	LoadedFontData *data = static_cast<LoadedFontData *>(calloc(1, sizeof(LoadedFontData)));
	assert(data);
	return data;
}

bool fail(const char *message) {
	warning("%s", message);
	return false;
}

bool readBdfHeader(Common::SeekableReadStream &stream, LoadedFontData *pf) {
	char buf[kLineBufferSize];
	char text[kLineBufferSize];
	int lowest = 65535, highest = -1;
	int chars = 0;

	pf->defaultcode = -1;
	pf->ascent = -1;
	pf->descent = -1;

	for (;;) {
		if (!readBdfLine(stream, buf))
			return fail("Error: EOF on file");

		if (startsWith(buf, "FONT ")) {
			if (sscanf(buf, "FONT %255[^\n]", text) != 1)
				return fail("Error: bad 'FONT'");
			free(pf->facename);
			pf->facename = copyText(text);
		} else if (startsWith(buf, "COPYRIGHT ")) {
			if (sscanf(buf, "COPYRIGHT \"%255[^\"]", text) != 1)
				return fail("Error: bad 'COPYRIGHT'");
			free(pf->notice);
			pf->notice = copyText(text);
		} else if (startsWith(buf, "DEFAULT_CHAR ")) {
			if (sscanf(buf, "DEFAULT_CHAR %d", &pf->defaultcode) != 1)
				return fail("Error: bad 'DEFAULT_CHAR'");
		} else if (startsWith(buf, "FONT_DESCENT ")) {
			if (sscanf(buf, "FONT_DESCENT %d", &pf->descent) != 1)
				return fail("Error: bad 'FONT_DESCENT'");
		} else if (startsWith(buf, "FONT_ASCENT ")) {
			if (sscanf(buf, "FONT_ASCENT %d", &pf->ascent) != 1)
				return fail("Error: bad 'FONT_ASCENT'");
		} else if (startsWith(buf, "FONTBOUNDINGBOX ")) {
			if (sscanf(buf, "FONTBOUNDINGBOX %d %d %d %d", &pf->fontboxw, &pf->fontboxh, &pf->fontboxx, &pf->fontboxy) != 4)
				return fail("Error: bad 'FONTBOUNDINGBOX'");
		} else if (startsWith(buf, "CHARS ")) {
			if (sscanf(buf, "CHARS %d", &chars) != 1)
				return fail("Error: bad 'CHARS'");
		} else if (startsWith(buf, "ENCODING ")) {
			int encoding;
			if (sscanf(buf, "ENCODING %d", &encoding) != 1)
				return fail("Error: bad 'ENCODING'");
			if (encoding >= 0 && encoding <= 255) {
				if (encoding < lowest)
					lowest = encoding;
				if (encoding > highest)
					highest = encoding;
			}
		} else if (strcmp(buf, "ENDFONT") == 0) {
			break;
		}
	}

	if (pf->ascent < 0 || pf->descent < 0 || highest < 0)
		return fail("Error: Invalid BDF file, requires FONT_ASCENT/FONT_DESCENT/ENCODING");
	// The metrics are kept as given, but the cache stores them as signed
	// 16-bit numbers and drawing adds them to screen coordinates: a value
	// beyond that range would be written back wrong and overflow the sums.
	if (pf->ascent > kMaxMetric)
		return fail("Error: bad 'FONT_ASCENT'");
	if (pf->descent > kMaxMetric - pf->ascent)
		return fail("Error: bad 'FONT_DESCENT'");
	if (pf->fontboxw < 0 || pf->fontboxw > kMaxMetric || pf->fontboxh < 0 || pf->fontboxh > kMaxMetric ||
	    pf->fontboxx < -kMaxMetric - 1 || pf->fontboxx > kMaxMetric || pf->fontboxy < -kMaxMetric - 1 ||
	    pf->fontboxy > kMaxMetric)
		return fail("Error: bad 'FONTBOUNDINGBOX'");

	pf->height = pf->ascent + pf->descent;
	if (pf->defaultcode < lowest || pf->defaultcode > highest)
		pf->defaultcode = lowest;

	// CHARS counts every glyph of the file, also those beyond code 255 that
	// are skipped, so fonts made for many scripts claim far more rows than
	// the glyph pass can ever store: the rows are sized to what it can use.
	// The end of the glyph pass shrinks them to the words used either way.
	const int64 words = (int64)chars * ((pf->fontboxw + 15) / 16) * pf->fontboxh;
	pf->bitscount = (long)MIN<int64>(words, kMaxBitsWords);
	pf->firstcode = lowest;
	pf->count = highest - lowest + 1;

	// A negative count leaves the spare bytes less what it takes away; when
	// nothing is left there is nothing to load the rows into.
	const int64 rowBytes = (int64)pf->bitscount * 2 + kSpareBytes;
	if (rowBytes <= 0)
		return fail("Error: no memory for font load");
	pf->bits = static_cast<uint16 *>(calloc((size_t)rowBytes, 1));
	pf->offsets = static_cast<uint32 *>(malloc(pf->count * sizeof(uint32)));
	pf->widths = static_cast<byte *>(calloc(pf->count, 1));
	pf->boxes = static_cast<GlyphBox *>(calloc(pf->count, sizeof(GlyphBox)));
	if (!pf->bits || !pf->offsets || !pf->widths || !pf->boxes)
		return fail("Error: no memory for font load");
	return true;
}

bool readBdfBitmaps(Common::SeekableReadStream &stream, LoadedFontData *pf) {
	char buf[kLineBufferSize];
	const long capacity = pf->bitscount + kSpareBytes / 2;
	long used = 0;
	int maxwidth = 0;
	int encoding = -1, advance = -1, bbw = -1, bbh = -1, bbx = -1, bby = -1;

	for (int i = 0; i < pf->count; ++i)
		pf->offsets[i] = kNoGlyph;

	for (;;) {
		if (!readBdfLine(stream, buf))
			return fail("Error: EOF on file");

		if (startsWith(buf, "STARTCHAR")) {
			encoding = advance = bbw = bbh = bbx = bby = -1;
		} else if (startsWith(buf, "ENCODING ")) {
			if (sscanf(buf, "ENCODING %d", &encoding) != 1)
				return fail("Error: bad 'ENCODING'");
			if (encoding < 0 || encoding > 255)
				encoding = -1;
		} else if (startsWith(buf, "DWIDTH ")) {
			if (sscanf(buf, "DWIDTH %d", &advance) != 1)
				return fail("Error: bad 'DWIDTH'");
			if (advance <= 0)
				advance = pf->fontboxw - pf->fontboxx;
		} else if (startsWith(buf, "BBX ")) {
			if (sscanf(buf, "BBX %d %d %d %d", &bbw, &bbh, &bbx, &bby) != 4)
				return fail("Error: bad 'BBX'");
		} else if (strcmp(buf, "BITMAP") == 0) {
			if (encoding < 0)
				continue;
			const int index = encoding - pf->firstcode;
			if (index < 0 || index >= pf->count)
				continue;
			if (pf->offsets[index] != kNoGlyph) {
				warning("Error: duplicate encoding for character %d (0x%02x), ignoring duplicate", encoding, encoding);
				continue;
			}
			// One 16-bit word per row is all the drawing side reads, and a
			// box must fit the signed bytes it is kept in.
			// A glyph without a BBX line keeps its box unset: it has no rows
			// and draws nothing, but keeps its advance.
			const bool unsetBox = bbw == -1 && bbh == -1 && bbx == -1 && bby == -1;
			if (!unsetBox &&
			    (bbw < 0 || bbw > 16 || bbh < 0 || bbh > 127 || bbx < -128 || bbx > 127 || bby < -128 || bby > 127))
				return fail("Error: bad 'BBX'");
			if (advance <= 0)
				advance = pf->fontboxw - pf->fontboxx;
			if (advance < 0 || advance > 255)
				return fail("Error: bad 'DWIDTH'");

			pf->offsets[index] = (uint32)used;
			pf->widths[index] = (byte)advance;
			pf->boxes[index].w = (int8)bbw;
			pf->boxes[index].h = (int8)bbh;
			pf->boxes[index].x = (int8)bbx;
			pf->boxes[index].y = (int8)bby;

			const int words = unsetBox ? 0 : (bbw + 15) / 16;
			if (used + (long)words * bbh > capacity)
				return fail("Error: Not enough bits initially allocated");
			uint16 *rows = pf->bits + used;
			memset(rows, 0, words * bbh * sizeof(uint16));

			for (int r = 0; r < bbh; ++r) {
				if (!readBdfLine(stream, buf))
					return fail("Error: EOF reading BITMAP data");
				if (startsWith(buf, "ENDCHAR"))
					break;
				uint16 v = parseHexRow(buf);
				if (bbw <= 8)
					v = (uint16)(v << 8);
				for (int k = 0; k < words; ++k)
					rows[r * words + k] = v;
			}
			used += (long)words * bbh;
			if (advance > maxwidth)
				maxwidth = advance;
		} else if (strcmp(buf, "ENDFONT") == 0) {
			break;
		}
	}

	if (maxwidth > kMaxFontWidth)
		return fail("Error: glyphs wider than 17 pixels are not supported");
	pf->maxwidth = maxwidth;

	// Codes without a glyph of their own draw and measure as the default.
	const int def = pf->defaultcode - pf->firstcode;
	for (int i = 0; i < pf->count; ++i) {
		if (pf->offsets[i] == kNoGlyph) {
			pf->offsets[i] = pf->offsets[def];
			pf->widths[i] = pf->widths[def];
			pf->boxes[i] = pf->boxes[def];
		}
	}

	// Without an offset table the drawing side puts glyph i at i * fontboxh
	// words, so the table goes only when that gives the same offsets.
	bool regularOffsets = true;
	for (int i = 0; i < pf->count && regularOffsets; ++i)
		regularOffsets = pf->offsets[i] == (uint32)(i * pf->fontboxh);
	if (regularOffsets) {
		free(pf->offsets);
		pf->offsets = 0;
	}

	bool sameWidths = true;
	for (int i = 0; i < pf->count && sameWidths; ++i)
		sameWidths = pf->widths[i] == pf->maxwidth;
	if (sameWidths) {
		free(pf->widths);
		pf->widths = 0;
	}

	const GlyphBox &first = pf->boxes[0];
	bool sameBoxes = first.w == pf->fontboxw && first.h == pf->fontboxh && first.x == pf->fontboxx && first.y == pf->fontboxy;
	for (int i = 1; i < pf->count && sameBoxes; ++i)
		sameBoxes = memcmp(&pf->boxes[i], &first, sizeof(GlyphBox)) == 0;
	if (sameBoxes) {
		free(pf->boxes);
		pf->boxes = 0;
	}

	if (used < pf->bitscount) {
		uint16 *shrunk = static_cast<uint16 *>(realloc(pf->bits, (used ? used : 1) * sizeof(uint16)));
		if (shrunk)
			pf->bits = shrunk;
		pf->bitscount = used;
	} else if (used > pf->bitscount) {
		warning("Warning: DWIDTH spec > max FONTBOUNDINGBOX");
		pf->bitscount = used;
	}
	return true;
}

FontDescription describe(const LoadedFontData &data) {
	FontDescription desc;
	desc.name = data.name;
	desc.maxwidth = data.maxwidth;
	desc.height = data.height;
	desc.fontboxw = data.fontboxw;
	desc.fontboxh = data.fontboxh;
	desc.fontboxx = data.fontboxx;
	desc.fontboxy = data.fontboxy;
	desc.ascent = data.ascent;
	desc.firstcode = data.firstcode;
	desc.count = data.count;
	desc.bits = data.bits;
	desc.offsets = data.offsets;
	desc.widths = data.widths;
	desc.boxes = data.boxes;
	desc.defaultcode = data.defaultcode;
	desc.bitscount = data.bitscount;
	return desc;
}

} // End of anonymous namespace

bool readBdfLine(Common::SeekableReadStream &stream, char *buffer) {
	for (;;) {
		int len = 0;
		bool gotAny = false;
		byte c;
		while (stream.read(&c, 1) == 1) {
			gotAny = true;
			if (c == '\r')
				continue;
			if (c == '\n')
				break;
			// The byte read when the line is full is lost; the rest of a
			// long line comes as the next one.
			if (len == kLineBufferSize - 1)
				break;
			buffer[len++] = (char)c;
		}
		buffer[len] = '\0';
		if (!gotAny)
			return false;
		if (len == 0 || startsWith(buffer, "COMMENT"))
			continue;
		return true;
	}
}

uint16 parseHexRow(const char *text) {
	uint32 value = 0;
	for (; *text; ++text) {
		const char c = *text;
		int digit = 0;
		if (c >= '0' && c <= '9')
			digit = c - '0';
		else if (c >= 'A' && c <= 'F')
			digit = c - 'A' + 10;
		else if (c >= 'a' && c <= 'f')
			digit = c - 'a' + 10;
		value = ((value << 4) | digit) & 0xFFFF;
	}
	return (uint16)value;
}

void releaseLoadedFontData(LoadedFontData *data) {
	if (!data)
		return;
	free(data->name);
	free(data->facename);
	free(data->notice);
	free(data->bits);
	free(data->offsets);
	free(data->widths);
	free(data->boxes);
	free(data);
}

LoadedFontData *readBdfFont(Common::SeekableReadStream &stream) {
	const uint32 start = stream.pos();
	LoadedFontData *data = newRecord();

	if (!readBdfHeader(stream, data)) {
		warning("Error reading font header");
		releaseLoadedFontData(data);
		return 0;
	}
	stream.seek(start, SEEK_SET);
	if (!readBdfBitmaps(stream, data)) {
		warning("Error reading font bitmaps");
		releaseLoadedFontData(data);
		return 0;
	}
	return data;
}

NewFont *NewFont::createFromBdf(Common::SeekableReadStream &stream) {
	LoadedFontData *data = readBdfFont(stream);
	if (!data)
		return 0;
	return new NewFont(describe(*data), data);
}

bool NewFont::writeCache(const NewFont &font, Common::WriteStream &out) {
	const FontDescription &desc = font.desc;
	out.writeSint16BE(desc.maxwidth);
	out.writeSint16BE(desc.height);
	out.writeSint16BE(desc.fontboxw);
	out.writeSint16BE(desc.fontboxh);
	out.writeSint16BE(desc.fontboxx);
	out.writeSint16BE(desc.fontboxy);
	out.writeSint16BE(desc.ascent);
	out.writeSint16BE(desc.firstcode);
	out.writeSint16BE(desc.count);
	out.writeSint16BE(desc.defaultcode);
	out.writeUint32BE((uint32)desc.bitscount);
	for (long i = 0; i < desc.bitscount; ++i)
		out.writeUint16BE(desc.bits[i]);

	out.writeByte(desc.offsets ? 1 : 0);
	if (desc.offsets)
		for (int i = 0; i < desc.count; ++i)
			out.writeUint32BE(desc.offsets[i]);

	out.writeByte(desc.widths ? 1 : 0);
	if (desc.widths)
		for (int i = 0; i < desc.count; ++i)
			out.writeByte(desc.widths[i]);

	out.writeByte(desc.boxes ? 1 : 0);
	if (desc.boxes) {
		for (int i = 0; i < desc.count; ++i) {
			out.writeSByte(desc.boxes[i].w);
			out.writeSByte(desc.boxes[i].h);
			out.writeSByte(desc.boxes[i].x);
			out.writeSByte(desc.boxes[i].y);
		}
	}
	out.flush();
	return !out.ioFailed();
}

bool NewFont::writeCache(const NewFont &font, const Common::String &filename) {
	Common::File file;
	if (!file.open(filename, Common::File::kFileWriteMode)) {
		warning("Couldn't open file '%s' for writing", filename.c_str());
		return false;
	}
	return writeCache(font, file);
}

NewFont *NewFont::createFromCache(Common::SeekableReadStream &stream) {
	LoadedFontData *data = newRecord();
	data->maxwidth = stream.readSint16BE();
	data->height = stream.readSint16BE();
	data->fontboxw = stream.readSint16BE();
	data->fontboxh = stream.readSint16BE();
	data->fontboxx = stream.readSint16BE();
	data->fontboxy = stream.readSint16BE();
	data->ascent = stream.readSint16BE();
	data->firstcode = stream.readSint16BE();
	data->count = stream.readSint16BE();
	data->defaultcode = stream.readSint16BE();
	const uint32 words = stream.readUint32BE();

	// A cache file is outside data like any other: its counts must fit the
	// codes 0 to 255, the drawing side's widths and the bytes that follow.
	const uint32 remaining = stream.size() - stream.pos();
	bool sane = !stream.ioFailed() && data->firstcode >= 0 && data->count > 0 &&
	            data->firstcode + data->count <= 256 && data->maxwidth >= 0 &&
	            data->maxwidth <= kMaxFontWidth && words <= remaining / 2 && words <= kMaxBitsWords;
	if (!sane) {
		releaseLoadedFontData(data);
		return 0;
	}

	data->bitscount = words;
	data->bits = static_cast<uint16 *>(malloc((words ? words : 1) * sizeof(uint16)));
	if (!data->bits) {
		releaseLoadedFontData(data);
		return 0;
	}
	for (uint32 i = 0; i < words; ++i)
		data->bits[i] = stream.readUint16BE();

	const bool offsetsPresent = stream.readByte() != 0;
	if (offsetsPresent) {
		data->offsets = static_cast<uint32 *>(malloc(data->count * sizeof(uint32)));
		if (data->offsets)
			for (int i = 0; i < data->count; ++i)
				data->offsets[i] = stream.readUint32BE();
	}
	const bool widthsPresent = stream.readByte() != 0;
	if (widthsPresent) {
		data->widths = static_cast<byte *>(malloc(data->count));
		if (data->widths)
			for (int i = 0; i < data->count; ++i)
				data->widths[i] = stream.readByte();
	}
	const bool boxesPresent = stream.readByte() != 0;
	if (boxesPresent) {
		data->boxes = static_cast<GlyphBox *>(malloc(data->count * sizeof(GlyphBox)));
		if (data->boxes) {
			for (int i = 0; i < data->count; ++i) {
				data->boxes[i].w = stream.readSByte();
				data->boxes[i].h = stream.readSByte();
				data->boxes[i].x = stream.readSByte();
				data->boxes[i].y = stream.readSByte();
			}
		}
	}

	if (stream.ioFailed() || (offsetsPresent && !data->offsets) || (widthsPresent && !data->widths) || (boxesPresent && !data->boxes)) {
		releaseLoadedFontData(data);
		return 0;
	}
	return new NewFont(describe(*data), data);
}

} // End of namespace Graphics
