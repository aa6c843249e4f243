// NUT fonts: a short animation of one frame a character.

#include "engines/klerm/nut_renderer.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

const uint32 kChunkHeader = 8;
// FOBJ: codec, x, y, width, height, 4 reserved bytes, then the pixels.
const uint32 kFrameObjectHeader = 14;
const uint32 kCountOffsetInHeader = 2;

enum {
	kCodecLineRuns = 1,
	kCodecSkipCopy = 21,
	kCodecSkipCopyOpaque2 = 44
};

// No font has glyphs this large: a larger one is a damaged font, whose
// store would otherwise grow without bound.
const int kMaxGlyphSide = 256;
// Value 1 of a glyph is the text colour.
const byte kTextColorValue = 1;

bool hasTag(const byte *p, const byte *end, const char *tag) {
	return p + 4 <= end && !memcmp(p, tag, 4);
}

// The run-length rows of the video codec: per row a byte count, then codes
// whose low bit says a run of one byte or literal bytes; value 0 is
// transparent in both.
void decodeLineRuns(byte *dst, int width, int height, const byte *src, const byte *end) {
	for (int y = 0; y < height && src + 2 <= end; y++) {
		const uint32 rowSize = READ_LE_UINT16(src);
		src += 2;
		const byte *rowEnd = src + MIN<uint32>(rowSize, (uint32)(end - src));
		byte *row = dst + y * width;
		int x = 0;
		while (src < rowEnd) {
			const byte code = *src++;
			const int num = (code >> 1) + 1;
			if (code & 1) {
				if (src >= rowEnd)
					break;
				const byte color = *src++;
				for (int i = 0; i < num; i++, x++)
					if (color && x < width)
						row[x] = color;
			} else {
				for (int i = 0; i < num && src < rowEnd; i++, x++) {
					const byte color = *src++;
					if (color && x < width)
						row[x] = color;
				}
			}
		}
		src = rowEnd;
	}
}

// Rows of skips and copies: a row length, then pairs of a skip and a
// count less one, each followed by the pixels to copy.
void decodeSkipCopy(byte *dst, int width, int height, const byte *src, const byte *end) {
	for (int y = 0; y < height && src + 2 <= end; y++) {
		const uint32 rowSize = READ_LE_UINT16(src);
		const byte *rowEnd = src + 2 + MIN<uint32>(rowSize, (uint32)(end - src - 2));
		const byte *p = src + 2;
		byte *row = dst + y * width;
		int x = 0;
		while (x < width && p + 2 <= rowEnd) {
			x += READ_LE_UINT16(p);
			p += 2;
			if (x >= width || p + 2 > rowEnd)
				break;
			const int count = READ_LE_UINT16(p) + 1;
			p += 2;
			for (int i = 0; i < count && p < rowEnd; i++, x++, p++)
				if (x < width)
					row[x] = *p;
		}
		src = rowEnd;
	}
}

} // End of anonymous namespace

NutRenderer::NutRenderer(KlermEngine *vm, const char *filename) : _vm(vm), _numChars(0), _store(0) {
	memset(_chars, 0, sizeof(_chars));
	loadFont(filename);
}

NutRenderer::~NutRenderer() {
	free(_store);
}

void NutRenderer::loadFont(const char *filename) {
	KlermFile file;
	if (!_vm->openFile(file, filename))
		error("NutRenderer::loadFont() Can't open font file: %s", filename);
	byte tag[4];
	if (file.read(tag, 4) != 4 || memcmp(tag, "ANIM", 4))
		error("NutRenderer::loadFont() there is no ANIM chunk in font header");
	const uint32 length = file.readUint32BE();
	// The chunks cannot be longer than the file that holds them.
	if (file.ioFailed() || length > file.size() - file.pos())
		error("NutRenderer::loadFont(%s) the font's chunks run past its end", filename);
	byte *data = (byte *)malloc(MAX<uint32>(length, 1));
	file.read(data, length);
	file.close();
	const byte *end = data + length;

	if (!hasTag(data, end, "AHDR") || length < kChunkHeader + kCountOffsetInHeader + 2)
		error("NutRenderer::loadFont() there is no AHDR chunk in font header");
	_numChars = READ_LE_UINT16(data + kChunkHeader + kCountOffsetInHeader);
	if (_numChars > kMaxChars)
		error("Assertion failed _numChars <= ARRAYSIZE(_chars)");

	// The next frame starts behind the chunk before it: the header first,
	// then each frame's FOBJ.
	uint32 chunk = 0;
	uint32 frames[kMaxChars];
	uint32 decodedLength = 0;
	for (int i = 0; i < _numChars; i++) {
		const uint64 next = (uint64)chunk + kChunkHeader + READ_BE_UINT32(data + chunk + 4);
		if (next + kChunkHeader * 2 + kFrameObjectHeader > length)
			error("NutRenderer::loadFont(%s) there is no FRME chunk %d (offset %x)", filename, i, (uint32)next);
		frames[i] = (uint32)next;
		chunk = (uint32)next + kChunkHeader;
		const byte *fobj = data + chunk + kChunkHeader;
		const int width = READ_LE_UINT16(fobj + 6), height = READ_LE_UINT16(fobj + 8);
		if (width > kMaxGlyphSide || height > kMaxGlyphSide)
			error("NutRenderer::loadFont(%s) glyph %d of %d x %d is too large", filename, i, width, height);
		decodedLength += (uint32)width * height;
	}
	debug(1, "NutRenderer::loadFont('%s') - decodedLength = %d", filename, decodedLength);

	_store = (byte *)malloc(MAX<uint32>(decodedLength, 1));
	uint32 offset = 0;
	for (int i = 0; i < _numChars; i++) {
		const byte *frme = data + frames[i];
		if (!hasTag(frme, end, "FRME"))
			error("NutRenderer::loadFont(%s) there is no FRME chunk %d (offset %x)", filename, i, frames[i]);
		const byte *fobjChunk = frme + kChunkHeader;
		if (!hasTag(fobjChunk, end, "FOBJ"))
			error("NutRenderer::loadFont(%s) there is no FOBJ chunk in FRME chunk %d (offset %x)", filename, i,
			      frames[i]);
		const uint32 fobjSize = READ_BE_UINT32(fobjChunk + 4);
		const byte *fobj = fobjChunk + kChunkHeader;
		const byte *fobjEnd = fobj + MIN<uint32>(fobjSize, (uint32)(end - fobj));
		const int codec = READ_LE_UINT16(fobj);
		Glyph &g = _chars[i];
		g.width = READ_LE_UINT16(fobj + 6);
		g.height = READ_LE_UINT16(fobj + 8);
		g.offset = offset;
		g.transparency = codec == kCodecSkipCopyOpaque2 ? 2 : 0;
		byte *pixels = _store + offset;
		memset(pixels, g.transparency, (size_t)g.width * g.height);
		const byte *src = fobj + kFrameObjectHeader;
		switch (codec) {
		case kCodecLineRuns:
			decodeLineRuns(pixels, g.width, g.height, src, fobjEnd);
			break;
		case kCodecSkipCopy:
		case kCodecSkipCopyOpaque2:
			decodeSkipCopy(pixels, g.width, g.height, src, fobjEnd);
			break;
		default:
			error("NutRenderer::loadFont: unknown codec: %d", codec);
		}
		offset += (uint32)g.width * g.height;
	}
	free(data);
}

int NutRenderer::checkedGlyph(int chr, const char *what) const {
	const int glyph = chr & 0xFF;
	if (glyph >= _numChars)
		error("invalid character in NutRenderer::%s : %d (%d)", what, glyph, _numChars);
	return glyph;
}

int NutRenderer::getCharWidth(int chr) const {
	if ((chr & 0x80) && _vm->_cjkMode)
		return _vm->_cjkCharWidth / 2;
	return _chars[checkedGlyph(chr, "getCharWidth")].width;
}

int NutRenderer::getCharHeight(int chr) const {
	if ((chr & 0x80) && _vm->_cjkMode)
		return _vm->_cjkCharHeight;
	return _chars[checkedGlyph(chr, "getCharHeight")].height;
}

void NutRenderer::drawGlyph(byte *dst, int pitch, int w, int h, int chr, int x, int y, byte color) const {
	const int glyph = chr & 0xFF;
	if (glyph >= _numChars)
		return;
	const Glyph &g = _chars[glyph];
	const byte *src = _store + g.offset;
	for (int row = MAX(0, -y); row < g.height && y + row < h; row++) {
		const byte *s = src + row * g.width;
		byte *d = dst + (y + row) * pitch + x;
		for (int col = MAX(0, -x); col < g.width && x + col < w; col++) {
			if (s[col] == g.transparency)
				continue;
			d[col] = s[col] == kTextColorValue ? color : s[col];
		}
	}
}

void NutRenderer::drawTwoByteGlyph(byte *dst, int pitch, int w, int h, int chr, int x, int y, byte color) const {
	const byte *src = _vm->getCJKCharPtr(chr);
	if (!src)
		return;
	const int width = _vm->_cjkCharWidth, height = _vm->_cjkCharHeight;
	const int rowBytes = (width + 7) / 8;
	for (int row = MAX(0, -y); row < height && y + row < h; row++) {
		const byte *s = src + row * rowBytes;
		byte *d = dst + (y + row) * pitch + x;
		for (int col = MAX(0, -x); col < width && x + col < w; col++)
			if (s[col / 8] & (0x80 >> (col % 8)))
				d[col] = color;
	}
}

} // End of namespace Klerm
