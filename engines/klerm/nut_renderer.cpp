// NUT fonts: a short animation of one frame a character.

#include "engines/klerm/nut_renderer.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/codec1.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Reads a whole ANIM font into memory, decodes each frame's FOBJ to one byte a pixel, then repacks
// the glyphs to 1, 2 or 4 bits when the font uses at most 16 values. Loading runs once, from the
// constructor: loadFont measures the glyphs in a first pass, allocates the store, decodes in a
// second pass and hands over to packGlyphs. The glyph drawing methods get their pixels through
// unpackGlyph, which for a packed font expands one glyph into _scratch and notes it in
// _scratchGlyph. drawTwoByteGlyph uses none of this and reads the engine's two-byte font.
const uint32 kChunkHeader = 8;
// FOBJ: codec, x, y, width, height, 4 reserved bytes, then the pixels.
const uint32 kFrameObjectHeader = 14;
// Counted behind the AHDR chunk's tag and size, so the character count is the 16-bit word at byte
// 10 of the data.
const uint32 kCountOffsetInHeader = 2;

// 21 and 44 share one decoder and differ in the transparent value: 44 fills its glyphs with 2, so
// that a pixel of value 0 is drawn.
enum {
	kCodecLineRuns = 1,
	kCodecSkipCopy = 21,
	kCodecSkipCopyOpaque2 = 44
};

// The store is sized by the font file itself: a bound far above any real
// font keeps a damaged one from asking for gigabytes (and keeps the 32-bit
// offsets of the glyphs inside it).
const uint64 kMaxStoreSize = 64u << 20;
// Value 1 of a glyph is the text colour.
const byte kTextColorValue = 1;
// Frames drawn for the action sequences leave this value out too.
const byte kFrameTransparentColor = 231;

// A zeroed store for the font's glyphs; a font too large for the memory
// stops the game with its name.
byte *allocateGlyphStore(const char *filename, uint64 size) {
	// At least one byte is asked for, because calloc may return null for size 0 and an empty font
	// would look like a lack of memory. packGlyphs relies on the zeroes, since it sets bits with
	// OR.
	byte *store = (byte *)calloc(MAX<size_t>((size_t)size, 1), 1);
	if (!store)
		error("NutRenderer::loadFont(%s) has no memory for its glyphs of %llu pixels", filename,
		      (unsigned long long)size);
	return store;
}

// The length test comes first, so a tag cut off by the end of the data counts as missing and is
// not read.
bool hasTag(const byte *p, const byte *end, const char *tag) {
	return p + 4 <= end && !memcmp(p, tag, 4);
}

// Rows of skips and copies: a row length, then pairs of a skip and a
// count less one, each followed by the pixels to copy.
void decodeSkipCopy(byte *dst, int width, int height, const byte *src, const byte *end) {
	for (int y = 0; y < height && src + 2 <= end; y++) {
		const uint32 rowSize = READ_LE_UINT16(src);
		// A row length that runs past the data is cut to what is left: 50 with 20 bytes remaining
		// gives a row of 20.
		const byte *rowEnd = src + 2 + MIN<uint32>(rowSize, (uint32)(end - src - 2));
		const byte *p = src + 2;
		byte *row = dst + (size_t)y * width;
		int x = 0;
		while (x < width && p + 2 <= rowEnd) {
			// Skipped pixels keep what the buffer held, so the caller has to fill the glyph with
			// its transparent value beforehand.
			x += READ_LE_UINT16(p);
			p += 2;
			if (x >= width || p + 2 > rowEnd)
				break;
			const int count = READ_LE_UINT16(p) + 1;
			p += 2;
			// A run past the right edge still consumes its source bytes. With width 8, a skip of 6
			// and a count word of 3, four bytes are read, columns 6 and 7 are written and two
			// bytes are dropped.
			for (int i = 0; i < count && p < rowEnd; i++, x++, p++)
				if (x < width)
					row[x] = *p;
		}
		// The next row starts where the length says, not where reading stopped, so unread bytes do
		// not shift the rows below.
		src = rowEnd;
	}
}

} // End of anonymous namespace

NutRenderer::NutRenderer(KlermEngine *vm, const char *filename)
	: _vm(vm), _numChars(0), _store(0), _bitsPerPixel(8), _scratch(0), _scratchGlyph(-1) {
	// Entries past _numChars must stay zero: packGlyphs walks all 256 and relies on the unused
	// ones having no height.
	memset(_chars, 0, sizeof(_chars));
	memset(_paletteMap, 0, sizeof(_paletteMap));
	loadFont(filename);
}

NutRenderer::~NutRenderer() {
	free(_store);
	free(_scratch);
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
	// Summed in 64 bits: sixteen-bit sides can ask for more than 32 bits hold.
	uint64 decodedLength = 0;
	uint32 largestGlyph = 0;
	// This pass measures and notes where each frame starts, so that the store is allocated once at
	// its full size. The tags are checked in the second pass.
	for (int i = 0; i < _numChars; i++) {
		// Added in 64 bits so that a huge chunk size cannot wrap round to a small offset. A first
		// chunk with 20 bytes of data puts the next frame at 0 + 8 + 20 = 28.
		const uint64 next = (uint64)chunk + kChunkHeader + READ_BE_UINT32(data + chunk + 4);
		if (next + kChunkHeader * 2 + kFrameObjectHeader > length)
			error("NutRenderer::loadFont(%s) there is no FRME chunk %d (offset %x)", filename, i, (uint32)next);
		frames[i] = (uint32)next;
		// From here chunk is the frame's FOBJ, and its size leads to the next frame; the FOBJ is
		// thus taken to be the last thing in its FRME.
		chunk = (uint32)next + kChunkHeader;
		const byte *fobj = data + chunk + kChunkHeader;
		const uint32 size = (uint32)READ_LE_UINT16(fobj + 6) * READ_LE_UINT16(fobj + 8);
		decodedLength += size;
		largestGlyph = MAX<uint32>(largestGlyph, size);
	}
	if (decodedLength > kMaxStoreSize)
		error("NutRenderer::loadFont(%s) its glyphs of %llu pixels are too large for one font", filename,
		      (unsigned long long)decodedLength);
	debug(1, "NutRenderer::loadFont('%s') - decodedLength = %d", filename, (int)decodedLength);

	_store = allocateGlyphStore(filename, decodedLength);
	bool used[256];
	memset(used, 0, sizeof(used));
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
		// Both decoders get a glyph that is already transparent, which decodeSkipCopy needs for
		// the pixels it skips.
		memset(pixels, g.transparency, (size_t)g.width * g.height);
		const byte *src = fobj + kFrameObjectHeader;
		switch (codec) {
		case kCodecLineRuns:
			smushDecodeRLE(pixels, src, 0, 0, g.width, g.height, g.width, (uint32)g.width * g.height,
			               fobjEnd > src ? (uint32)(fobjEnd - src) : 0);
			break;
		case kCodecSkipCopy:
		case kCodecSkipCopyOpaque2:
			decodeSkipCopy(pixels, g.width, g.height, src, fobjEnd);
			break;
		default:
			error("NutRenderer::loadFont: unknown codec: %d", codec);
		}
		// The transparent value counts as a colour of the font even if no pixel keeps it.
		used[g.transparency] = true;
		for (uint32 p = 0; p < (uint32)g.width * g.height; p++)
			used[pixels[p]] = true;
		offset += (uint32)g.width * g.height;
	}
	free(data);
	packGlyphs(filename, used, largestGlyph);
}

// Indexes go to the used values in rising order: a font with the values 0, 1 and 5 gets the
// indexes 0, 1 and 2 at 2 bits a pixel.
void NutRenderer::packGlyphs(const char *filename, const bool *used, uint32 largestGlyph) {
	byte indexOf[256];
	memset(indexOf, 0, sizeof(indexOf));
	int numColors = 0;
	for (int c = 0; c < 256; c++) {
		if (!used[c])
			continue;
		if (numColors < 16) {
			indexOf[c] = (byte)numColors;
			_paletteMap[numColors] = (byte)c;
		}
		// Counting goes on past the 16 places of _paletteMap, so that a font with 17 or more
		// values is recognised and stays at 8 bits.
		numColors++;
	}
	_bitsPerPixel = numColors < 3 ? 1 : numColors < 5 ? 2 : numColors < 17 ? 4 : 8;
	if (_bitsPerPixel == 8)
		return;
	const int bpp = _bitsPerPixel;
	uint32 packedLength = 0;
	for (const Glyph &g : _chars)
		packedLength += (uint32)g.height * ((bpp * g.width + 7) / 8);
	debug(1, "NutRenderer::loadFont('%s') - compressedLength = %d (%d bpp)", filename, packedLength, bpp);
	byte *packed = allocateGlyphStore(filename, packedLength);
	uint32 offset = 0;
	const int perByte = 8 / bpp;
	for (Glyph &g : _chars) {
		const byte *src = _store + g.offset;
		// Each row starts on a whole byte: 7 pixels at 2 bits are 14 bits and take 2 bytes.
		const uint32 rowBytes = (bpp * g.width + 7) / 8;
		byte *dst = packed + offset;
		for (int y = 0; y < g.height; y++) {
			for (int x = 0; x < g.width; x++) {
				// At 2 bits, pixel x = 5 lies in byte 1 with its first place at 0x80 >> 2 = 0x20;
				// index 2 has its high bit set, which goes to 0x10.
				const byte index = indexOf[src[(size_t)y * g.width + x]];
				// An index's low bit takes the pixel's first, highest place.
				const byte first = (byte)(0x80 >> ((x % perByte) * bpp));
				for (int k = 0; k < bpp; k++)
					if (index & (1 << k))
						dst[(size_t)y * rowBytes + x / perByte] |= (byte)(first >> k);
			}
		}
		// Replaced after the glyph's pixels are read, since the old offset finds them in the old
		// store.
		g.offset = offset;
		offset += g.height * rowBytes;
	}
	free(_store);
	_store = packed;
	// Sized for the largest glyph, so each glyph of the font fits.
	_scratch = allocateGlyphStore(filename, largestGlyph);
	_scratchGlyph = -1;
}

const byte *NutRenderer::unpackGlyph(int chr) const {
	const Glyph &g = _chars[chr & 0xFF];
	const byte *src = _store + g.offset;
	if (_bitsPerPixel == 8)
		return src;
	// Compared by the low byte, so 0x141 and 0x41 share one unpacked glyph.
	if (_scratchGlyph == (chr & 0xFF))
		return _scratch;
	_scratchGlyph = chr & 0xFF;
	const int bpp = _bitsPerPixel, perByte = 8 / bpp;
	const uint32 rowBytes = (bpp * g.width + 7) / 8;
	for (int y = 0; y < g.height; y++) {
		for (int x = 0; x < g.width; x++) {
			const byte bits = src[(size_t)y * rowBytes + x / perByte];
			// The bit order must mirror packGlyphs: the index's low bit sits in the highest place.
			const byte first = (byte)(0x80 >> ((x % perByte) * bpp));
			int index = 0;
			for (int k = 0; k < bpp; k++)
				if (bits & (first >> k))
					index |= 1 << k;
			_scratch[(size_t)y * g.width + x] = _paletteMap[index];
		}
	}
	return _scratch;
}

void NutRenderer::drawFrame(byte *dst, int chr, int x, int y) const {
	const int glyph = chr & 0xFF;
	if (glyph >= _numChars)
		return;
	const Glyph &g = _chars[glyph];
	const byte *src = unpackGlyph(glyph);
	const int w = _vm->_screenWidth, h = _vm->_screenHeight;
	// A negative position starts inside the glyph: y = -3 begins at row 3, which lands on screen
	// row 0.
	for (int row = MAX(0, -y); row < g.height && y + row < h; row++)
		for (int col = MAX(0, -x); col < g.width && x + col < w; col++) {
			const byte v = src[(size_t)row * g.width + col];
			if (v != 0 && v != kFrameTransparentColor)
				dst[(y + row) * w + x + col] = v;
		}
}

int NutRenderer::getCharWidth(int chr) const {
	if ((chr & 0x80) && _vm->_cjkMode)
		return _vm->_cjkCharWidth / 2;
	const int glyph = chr & 0xFF;
	// Measuring a character the font lacks stops the game, while the drawing methods leave it out
	// silently.
	if (glyph >= _numChars)
		error("invalid character in NutRenderer::getCharWidth : %d (%d)", glyph, _numChars);
	return _chars[glyph].width;
}

int NutRenderer::getCharHeight(int chr) const {
	if ((chr & 0x80) && _vm->_cjkMode)
		return _vm->_cjkCharHeight;
	const int glyph = chr & 0xFF;
	if (glyph >= _numChars)
		error("invalid character in NutRenderer::getCharHeight : %d (%d)", glyph, _numChars);
	return _chars[glyph].height;
}

void NutRenderer::drawGlyph(byte *dst, int pitch, int w, int h, int chr, int x, int y, byte color) const {
	const int glyph = chr & 0xFF;
	if (glyph >= _numChars)
		return;
	const Glyph &g = _chars[glyph];
	const byte *src = unpackGlyph(glyph);
	for (int row = MAX(0, -y); row < g.height && y + row < h; row++) {
		const byte *s = src + (size_t)row * g.width;
		byte *d = dst + (y + row) * pitch + x;
		for (int col = MAX(0, -x); col < g.width && x + col < w; col++) {
			// Tested before the text colour, so a glyph's transparent value is skipped whatever it
			// is.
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
	// One bit a pixel, the leftmost in the highest bit, with rows filled up to whole bytes: a
	// width of 12 takes 2 bytes a row.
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
