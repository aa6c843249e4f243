#include "graphics/fonts/bdf.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/stream.h"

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
	// Codes 0 to 255 of glyphs at most 16 pixels wide never need more.
	kMaxBitsWords = 256 * 255
};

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

	pf->defaultchar = -1;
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
			free(pf->copyright);
			pf->copyright = copyText(text);
		} else if (startsWith(buf, "DEFAULT_CHAR ")) {
			if (sscanf(buf, "DEFAULT_CHAR %d", &pf->defaultchar) != 1)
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
	// Metrics far outside a bitmap font's range would overflow the sums below.
	if (pf->ascent > 255 || pf->descent > 255 || pf->fontboxw < 0 || pf->fontboxw > 255 ||
	    pf->fontboxh < 0 || pf->fontboxh > 255 || chars < 0 || chars > 65535)
		return fail("Error: bad 'FONTBOUNDINGBOX'");

	pf->height = pf->ascent + pf->descent;
	if (pf->defaultchar < lowest || pf->defaultchar > highest)
		pf->defaultchar = lowest;

	const long words = (long)chars * ((pf->fontboxw + 15) / 16) * pf->fontboxh;
	if (words > kMaxBitsWords)
		return fail("Error: no memory for font load");
	pf->bits_size = words;
	pf->firstcode = lowest;
	pf->size = highest - lowest + 1;

	pf->bits = static_cast<uint16 *>(calloc(pf->bits_size * 2 + kSpareBytes, 1));
	pf->offset = static_cast<uint32 *>(malloc(pf->size * sizeof(uint32)));
	pf->width = static_cast<byte *>(calloc(pf->size, 1));
	pf->bbx = static_cast<BBX *>(calloc(pf->size, sizeof(BBX)));
	if (!pf->bits || !pf->offset || !pf->width || !pf->bbx)
		return fail("Error: no memory for font load");
	return true;
}

bool readBdfBitmaps(Common::SeekableReadStream &stream, LoadedFontData *pf) {
	char buf[kLineBufferSize];
	const long capacity = pf->bits_size + kSpareBytes / 2;
	long used = 0;
	int maxwidth = 0;
	int encoding = -1, advance = -1, bbw = -1, bbh = -1, bbx = -1, bby = -1;

	for (int i = 0; i < pf->size; ++i)
		pf->offset[i] = kNoGlyph;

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
			if (index < 0 || index >= pf->size)
				continue;
			if (pf->offset[index] != kNoGlyph) {
				warning("Error: duplicate encoding for character %d (0x%02x), ignoring duplicate", encoding, encoding);
				continue;
			}
			// One 16-bit word per row is all the drawing side reads, and a
			// box must fit the signed bytes it is kept in.
			if (bbw < 0 || bbw > 16 || bbh < 0 || bbh > 127 || bbx < -128 || bbx > 127 || bby < -128 || bby > 127)
				return fail("Error: bad 'BBX'");
			if (advance <= 0)
				advance = pf->fontboxw - pf->fontboxx;
			if (advance < 0 || advance > 255)
				return fail("Error: bad 'DWIDTH'");

			pf->offset[index] = (uint32)used;
			pf->width[index] = (byte)advance;
			pf->bbx[index].w = (int8)bbw;
			pf->bbx[index].h = (int8)bbh;
			pf->bbx[index].x = (int8)bbx;
			pf->bbx[index].y = (int8)bby;

			const int words = (bbw + 15) / 16;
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
	const int def = pf->defaultchar - pf->firstcode;
	for (int i = 0; i < pf->size; ++i) {
		if (pf->offset[i] == kNoGlyph) {
			pf->offset[i] = pf->offset[def];
			pf->width[i] = pf->width[def];
			pf->bbx[i] = pf->bbx[def];
		}
	}

	// Without an offset table the drawing side puts glyph i at i * fontboxh
	// words, so the table goes only when that gives the same offsets.
	bool regularOffsets = true;
	for (int i = 0; i < pf->size && regularOffsets; ++i)
		regularOffsets = pf->offset[i] == (uint32)(i * pf->fontboxh);
	if (regularOffsets) {
		free(pf->offset);
		pf->offset = 0;
	}

	bool sameWidths = true;
	for (int i = 0; i < pf->size && sameWidths; ++i)
		sameWidths = pf->width[i] == pf->maxwidth;
	if (sameWidths) {
		free(pf->width);
		pf->width = 0;
	}

	const BBX &first = pf->bbx[0];
	bool sameBoxes = first.w == pf->fontboxw && first.h == pf->fontboxh && first.x == pf->fontboxx && first.y == pf->fontboxy;
	for (int i = 1; i < pf->size && sameBoxes; ++i)
		sameBoxes = memcmp(&pf->bbx[i], &first, sizeof(BBX)) == 0;
	if (sameBoxes) {
		free(pf->bbx);
		pf->bbx = 0;
	}

	if (used < pf->bits_size) {
		uint16 *shrunk = static_cast<uint16 *>(realloc(pf->bits, (used ? used : 1) * sizeof(uint16)));
		if (shrunk)
			pf->bits = shrunk;
		pf->bits_size = used;
	} else if (used > pf->bits_size) {
		warning("Warning: DWIDTH spec > max FONTBOUNDINGBOX");
		pf->bits_size = used;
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
	desc.size = data.size;
	desc.bits = data.bits;
	desc.offset = data.offset;
	desc.width = data.width;
	desc.bbx = data.bbx;
	desc.defaultchar = data.defaultchar;
	desc.bits_size = data.bits_size;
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
	free(data->copyright);
	free(data->bits);
	free(data->offset);
	free(data->width);
	free(data->bbx);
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
	out.writeSint16BE(desc.size);
	out.writeSint16BE(desc.defaultchar);
	out.writeUint32BE((uint32)desc.bits_size);
	for (long i = 0; i < desc.bits_size; ++i)
		out.writeUint16BE(desc.bits[i]);

	out.writeByte(desc.offset ? 1 : 0);
	if (desc.offset)
		for (int i = 0; i < desc.size; ++i)
			out.writeUint32BE(desc.offset[i]);

	out.writeByte(desc.width ? 1 : 0);
	if (desc.width)
		for (int i = 0; i < desc.size; ++i)
			out.writeByte(desc.width[i]);

	out.writeByte(desc.bbx ? 1 : 0);
	if (desc.bbx) {
		for (int i = 0; i < desc.size; ++i) {
			out.writeSByte(desc.bbx[i].w);
			out.writeSByte(desc.bbx[i].h);
			out.writeSByte(desc.bbx[i].x);
			out.writeSByte(desc.bbx[i].y);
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
	data->size = stream.readSint16BE();
	data->defaultchar = stream.readSint16BE();
	const uint32 words = stream.readUint32BE();

	// A cache file is outside data like any other: its counts must fit the
	// codes 0 to 255, the drawing side's widths and the bytes that follow.
	const uint32 remaining = stream.size() - stream.pos();
	bool sane = !stream.ioFailed() && data->firstcode >= 0 && data->size > 0 &&
	            data->firstcode + data->size <= 256 && data->maxwidth >= 0 &&
	            data->maxwidth <= kMaxFontWidth && words <= remaining / 2 && words <= kMaxBitsWords;
	if (!sane) {
		releaseLoadedFontData(data);
		return 0;
	}

	data->bits_size = words;
	data->bits = static_cast<uint16 *>(malloc((words ? words : 1) * sizeof(uint16)));
	if (!data->bits) {
		releaseLoadedFontData(data);
		return 0;
	}
	for (uint32 i = 0; i < words; ++i)
		data->bits[i] = stream.readUint16BE();

	const bool offsetsPresent = stream.readByte() != 0;
	if (offsetsPresent) {
		data->offset = static_cast<uint32 *>(malloc(data->size * sizeof(uint32)));
		if (data->offset)
			for (int i = 0; i < data->size; ++i)
				data->offset[i] = stream.readUint32BE();
	}
	const bool widthsPresent = stream.readByte() != 0;
	if (widthsPresent) {
		data->width = static_cast<byte *>(malloc(data->size));
		if (data->width)
			for (int i = 0; i < data->size; ++i)
				data->width[i] = stream.readByte();
	}
	const bool boxesPresent = stream.readByte() != 0;
	if (boxesPresent) {
		data->bbx = static_cast<BBX *>(malloc(data->size * sizeof(BBX)));
		if (data->bbx) {
			for (int i = 0; i < data->size; ++i) {
				data->bbx[i].w = stream.readSByte();
				data->bbx[i].h = stream.readSByte();
				data->bbx[i].x = stream.readSByte();
				data->bbx[i].y = stream.readSByte();
			}
		}
	}

	if (stream.ioFailed() || (offsetsPresent && !data->offset) || (widthsPresent && !data->width) || (boxesPresent && !data->bbx)) {
		releaseLoadedFontData(data);
		return 0;
	}
	return new NewFont(describe(*data), data);
}

} // End of namespace Graphics
