// The classic charset renderer.

#include "engines/klerm/charset.h"
#include "engines/klerm/he/wiz_he.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/nut_renderer.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// Where the font header starts in a charset resource.
const int kFontHeaderOffset = 29;
const int kFontHeaderOffsetV4 = 17;
// The four bytes are the bits per pixel, the line height and a little-endian 16-bit character
// count. A table of 32-bit glyph offsets follows them directly.
const int kFontHeaderSize = 4;
// One byte each for width, height, signed x offset and signed y offset; the packed pixels start
// right after.
const int kGlyphHeaderSize = 4;
// Never printed: the games use it to mark places in their texts.
const int kMarkChar = '@';
// The later HE games mark their text codes with this instead.
const byte kHECodeCharFrom80 = 127;
// Texts longer than this are taken to have lost their end.
const int kMaxMeasuredBytes = 4096;

// The version-3 charset: 4 bytes not read, the count, the height, then a
// width per character and 8 rows of 8 bits per character.
const uint32 kV3HeaderSize = 6;
const int kV3GlyphBytes = 8;
const int kV3GlyphRows = 8;
const int kV3GlyphColumns = 8;

// Mode 0 means no shadow, and the mode is also tested as a plain truth value, so no value here may
// be 0.
enum {
	kShadowFmTowns = 1,
	kShadowNormal = 2
};

// NES text: tiles of 16 bytes (two bit planes of 8 rows) picked by the
// character map in costume 77 from character 32 on; the text colour picks
// palette 3 of the background, colour 0 palette 2.
const int kNESCharsetMapCostume = 77;
const uint32 kNESResourceHeader = 2;
const int kNESFirstChar = 32;
const int kNESTileBytes = 16;
const int kNESTileRows = 8;
const int kNESTextPalette = 12;
const int kNESNoColorPalette = 8;
const int kNESTextTop = 16;

// The glyph whose height is a NUT font's line height.
const int kNutLineHeightChar = '|';

// The colour each of the 16 colours becomes in a render mode.
const byte kCgaTextColors[16] = {0, 3, 3, 3, 5, 5, 5, 15, 15, 3, 3, 3, 5, 5, 15, 15};
const byte kHerculesTextColors[16] = {0, 15, 2, 15, 15, 5, 15, 15, 8, 15, 15, 15, 15, 15, 15, 15};

} // End of anonymous namespace

CharsetRenderer::CharsetRenderer(KlermEngine *vm)
	: _textBounds(0, 0, 0, 0), _top(0), _left(0), _lineStartLeft(0), _right(0), _color(0), _center(false),
	  _hasMask(false), _textScreenNumber(0), _firstChar(false), _ignoreOffsetX(false), _drawToBackground(false),
	  _vm(vm), _curId(0) {
}

// The font pointers stay null until a font is set; the glyph lookups test for that and answer that
// there is no glyph.
CharsetRendererCommon::CharsetRendererCommon(KlermEngine *vm)
	: CharsetRenderer(vm), _fontData(0), _fontEnd(0), _bitsPerPixel(0), _fontHeight(0), _numChars(0),
	  _shadowColor(0), _shadowMode(0) {
}

void CharsetRenderer::setColor(byte color) {
	_color = color;
	applyRenderModeColor();
}

// The mapped colour replaces _color, and the classic printChar calls this again for every glyph.
// That works because both tables map their own results to themselves: in CGA 4 becomes 5, and 5
// stays 5. A changed table has to keep this property, or the colour would drift from one character
// to the next.
void CharsetRenderer::applyRenderModeColor() {
	if (_vm->_renderMode == Common::kRenderCGA)
		_color = kCgaTextColors[_color & 15];
	else if (_vm->_renderMode == Common::kRenderHercG || _vm->_renderMode == Common::kRenderHercA)
		_color = kHerculesTextColors[_color & 15];
}

const byte *CharsetRendererCommon::charsetResource(int id, uint32 *size) {
	// Each charset has a row of colours; the index may name no more.
	checkRange(0, id, MIN(_vm->_numCharsets, (int32)ARRAYSIZE(_vm->_charsetData)) - 1, "charset");
	// Setting the current id is a side effect both setCurID versions rely on, as neither stores it
	// itself.
	_curId = id;
	const byte *res = _vm->getResourceAddress(rtCharset, id);
	if (!res)
		error("CharsetRendererCommon::setCurID: charset %d not found!", id);
	*size = _vm->getResourceSize(rtCharset, id);
	return res;
}

void CharsetRendererCommon::setCurID(int id) {
	uint32 size = 0;
	const byte *res = charsetResource(id, &size);
	const int headerOffset = _vm->_game.version == 4 ? kFontHeaderOffsetV4 : kFontHeaderOffset;
	// This covers just the four header bytes read below. The offset table and the glyphs are
	// checked one by one in glyphOffset, against _fontEnd.
	if (size < (uint32)(headerOffset + kFontHeaderSize))
		error("Charset %d of %u bytes is too short", id, size);
	// The font is used in place, not copied, so these pointers hold only as long as the resource
	// stays where it is.
	_fontData = res + headerOffset;
	_fontEnd = res + size;
	_bitsPerPixel = _fontData[0];
	_fontHeight = _fontData[1];
	_numChars = READ_LE_UINT16(_fontData + 2);
}

// With a font height of 8 and double-byte glyphs of 16 rows the line is 17 high; a font height of
// 20 would stay 20.
int CharsetRendererCommon::getFontHeight() const {
	return _vm->_cjkMode ? MAX<int>(_fontHeight, _vm->_cjkCharHeight + 1) : _fontHeight;
}

const byte *CharsetRendererCommon::doubleByteGlyph(int chr) const {
	return _vm->getCJKCharPtr(chr);
}

// In a double-byte mode every value from 128 on counts, a lone first byte as well as a joined
// pair. Without that mode 128 to 255 are ordinary characters of the font.
bool CharsetRenderer::isDoubleByte(int chr) const {
	return chr >= 128 && _vm->_cjkMode;
}

// The caller has already stepped over c, so next - 1 must be the address of c. On return next is
// past the whole character: a pair moves it one byte further, a single byte leaves it alone.
int CharsetRenderer::measureCharacter(byte c, const byte *&next) const {
	if (!isDoubleByte(c))
		return getCharWidth(c);
	// Split as the text is drawn: a Japanese byte that starts no pair is
	// the space it shows as, and takes the byte after it with it no more.
	int length;
	const int character = _vm->textCharacterAt(next - 1, next + 1, &length);
	next += length - 1;
	return character < 128 ? getCharWidth((uint16)character) : _vm->_cjkCharWidth;
}

void CharsetRendererCommon::setShadow(bool on) {
	if (!on) {
		// The shadow colour can keep its old value, since it is read only while a mode is set.
		_shadowMode = 0;
		return;
	}
	const bool fmTowns = _vm->_game.platform == Common::kPlatformFMTowns;
	_shadowMode = fmTowns ? kShadowFmTowns : kShadowNormal;
	_shadowColor = fmTowns ? 8 : 0;
}

CharsetRendererV3::CharsetRendererV3(KlermEngine *vm)
	: CharsetRendererCommon(vm), _widthTable(0), _printingTwoByte(false) {
}

void CharsetRendererV3::setCurID(int id) {
	uint32 size = 0;
	const byte *res = charsetResource(id, &size);
	if (size < kV3HeaderSize)
		error("Charset %d of %u bytes is too short", id, size);
	_bitsPerPixel = 1;
	_numChars = res[4];
	_fontHeight = res[5];
	// The glyph rows begin where the width table ends, so their place depends on the count: with
	// 128 characters the widths fill bytes 6 to 133 and the glyphs start at 134.
	_widthTable = res + kV3HeaderSize;
	_fontData = _widthTable + _numChars;
	_fontEnd = res + size;
}

// The end test uses chr + 1 so that all 8 rows lie inside the resource: character 2 occupies bytes
// 16 to 23 and needs 24 bytes of glyph data.
const byte *CharsetRendererV3::glyph(uint16 chr) const {
	if (!_fontData || chr >= _numChars || _fontData + kV3GlyphBytes * (chr + 1) > _fontEnd)
		return 0;
	return _fontData + kV3GlyphBytes * chr;
}

int CharsetRendererV3::getCharWidth(uint16 chr) const {
	// Half of a double-byte character.
	if (isDoubleByte(chr))
		return _vm->_cjkCharWidth / 2;
	// A width past the table is a font that does not have the character.
	if (!_widthTable || chr >= _numChars || _widthTable + chr >= _fontEnd)
		return 0;
	return _widthTable[chr];
}

// The high bits of the colour can carry a shadow flag. In the 16-colour case 0x1C gives colour 12
// with a shadow; with GF_OLD256 only the top bit counts, so 0x1C is colour 28 without one and 0x8C
// is colour 12 with one. In other games the value is taken whole and the shadow is switched off.
void CharsetRendererV3::setColor(byte color) {
	bool shadow = false;
	_color = color;
	if (_vm->_game.version >= 2 &&
	    ((_vm->_game.features & GF_16COLOR) || (_vm->_game.id == GID_LOOM && _vm->_game.version == 3))) {
		_color = color & 15;
		shadow = (color & 0xF0) != 0;
	} else if (_vm->_game.features & GF_OLD256) {
		_color = color & 127;
		shadow = (color & 0x80) != 0;
	}
	setShadow(shadow);
	applyRenderModeColor();
}

// dst already points at the glyph's first column and row, so w is the number of columns left from
// there, while h is the height of the whole surface.
void CharsetRendererCommon::drawBitmap1bpp(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int width,
                                       int height) {
	for (int y = 0; y < height && y + drawTop < h; y++) {
		byte bits = 0;
		for (int x = 0; x < width; x++) {
			// The byte is fetched before any clipping test, so hidden rows and columns still use
			// up their source. A glyph 12 wide reads a byte at columns 0 and 8, two per row, and
			// ignores the last four bits.
			if (!(x % 8))
				bits = *src++;
			if (!(bits & (0x80 >> (x % 8))) || y + drawTop < 0)
				continue;
			byte *p = dst + y * pitch + x;
			// The shadow is written before the pixel and falls only to the right and below, on
			// places the loop has not reached yet. Set pixels that come later overwrite it, so a
			// shadow never covers the glyph itself.
			if (_shadowMode) {
				// Right, below and, in the common shadow, below-right; the
				// surface clips them like the pixel itself.
				if (x + 1 < w)
					p[1] = _shadowColor;
				if (y + drawTop + 1 < h) {
					p[pitch] = _shadowColor;
					if (_shadowMode == kShadowNormal && x + 1 < w)
						p[pitch + 1] = _shadowColor;
				}
			}
			if (x < w)
				*p = _color;
		}
	}
}

void CharsetRendererV3::printChar(int chr, bool ignoreCharsetMask) {
	const bool twoByte = isDoubleByte(chr);
	checkRange(0, _curId, _vm->_numCharsets - 1, "charset");
	VirtScreen *vs = _vm->findVirtScreen(_top);
	if (!vs || chr == kMarkChar)
		return;
	// A null glyph is passed on as it is: printFixedGlyph then draws nothing but still moves the
	// cursor by the width.
	const byte *src = twoByte ? doubleByteGlyph(chr) : glyph((uint16)chr);
	const int width = twoByte ? _vm->_cjkCharWidth : getCharWidth((uint16)chr);
	const int height = twoByte ? _vm->_cjkCharHeight : kV3GlyphRows;
	// Only the start of the glyph is compared with the right edge, so a glyph may run past it.
	// Beyond the edge the cursor stays where it is, unlike in the classic renderer.
	if (_left > _right + 1)
		return;
	// drawFixedGlyph has no parameter for this, so the member tells it whether to limit the width
	// to 8 columns. It is valid only during this one call.
	_printingTwoByte = twoByte;
	printFixedGlyph(vs, src, width, height, _shadowMode ? 1 : 0, ignoreCharsetMask);
	_printingTwoByte = false;
}

void CharsetRendererV3::drawFixedGlyph(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int width,
                                       int height) {
	// Only the first 8 columns of a glyph exist; the width is its advance.
	drawBitmap1bpp(dst, pitch, w, h, src, drawTop, _printingTwoByte ? width : MIN(width, kV3GlyphColumns), height);
}

void CharsetRendererCommon::printFixedGlyph(VirtScreen *vs, const byte *src, int width, int height, int s,
                                            bool ignoreCharsetMask) {
	// The bounds start as an empty rectangle at the cursor and grow with each glyph until
	// _firstChar is set again.
	if (_firstChar) {
		_textBounds = Common::Rect(_left, _top, _left, _top);
		_firstChar = false;
	}
	// Virtual screens count rows from their own top line: _top 20 on a screen with topline 16 is
	// row 4. The text surface below is addressed with _top itself.
	const int drawTop = _top - vs->topline;
	_vm->markRectAsDirty((VirtScreenNumber)vs->number, _left, _left + width + s, drawTop, drawTop + height + s);
	if (!ignoreCharsetMask) {
		_hasMask = true;
		_textScreenNumber = vs->number;
	}
	if (src) {
		// Text goes straight to the screen when the mask is ignored or the screen has no second
		// buffer; otherwise it goes to the text surface.
		if (ignoreCharsetMask || !vs->hasTwoBuffers) {
			// There is no clipping at the left edge: a glyph starting at a negative column is not
			// drawn at all, though the cursor and the bounds still move.
			const int columns = vs->w - _left;
			if (_left >= 0 && columns > 0)
				drawFixedGlyph(vs->getPixels(_left, 0) + drawTop * vs->pitch, vs->pitch, columns, vs->h, src, drawTop,
				               width, height);
		} else {
			Graphics::Surface &ts = _vm->_textSurface;
			if (_left >= 0 && _left < ts.w) {
				drawFixedGlyph((byte *)ts.pixels + _left + _top * ts.pitch, ts.pitch, ts.w - _left, ts.h, src, _top,
				               width, height);
				_vm->_textSurfaceHasText = true;
			}
		}
	}
	if (_left < _textBounds.left)
		_textBounds.left = _left;
	// The advance leaves out the shadow, while the bounds include it. From column 10, with width 8
	// and a shadow, the next glyph starts at 18 and the right bound is 19.
	_left += width;
	if (_left + s > _textBounds.right)
		_textBounds.right = _left + s;
	if (_top + height + s > _textBounds.bottom)
		_textBounds.bottom = _top + height + s;
}

void CharsetRendererV3::drawChar(int chr, byte *dst, int pitch, int w, int h) {
	if (isDoubleByte(chr)) {
		const byte *src = doubleByteGlyph(chr);
		if (src)
			drawBitmap1bpp(dst, pitch, w, h, src, 0, _vm->_cjkCharWidth, _vm->_cjkCharHeight);
		return;
	}
	const byte *src = glyph((uint16)chr);
	if (src)
		drawBitmap1bpp(dst, pitch, w, h, src, 0, MIN(getCharWidth((uint16)chr), kV3GlyphColumns), kV3GlyphRows);
}

// The font is built into the object itself and _fontData points there, so the object must not be
// copied. The empty setCurID leaves these values in place for its whole life; _widthTable stays
// null, which does no harm as every width is 8.
CharsetRendererV2::CharsetRendererV2(KlermEngine *vm, int language) : CharsetRendererV3(vm) {
	buildV2Font(language, _font);
	_bitsPerPixel = 1;
	_fontHeight = kV3GlyphRows;
	_numChars = kV2FontChars;
	_fontData = _font;
	_fontEnd = _font + sizeof(_font);
}

// A missing costume, or one with nothing after its header, leaves a null map and size 0, and tile
// then finds no glyph for any character.
void CharsetRendererNES::loadTileMap() {
	const byte *res = _vm->getResourceAddress(rtCostume, kNESCharsetMapCostume);
	const uint32 size = res ? _vm->getResourceSize(rtCostume, kNESCharsetMapCostume) : 0;
	_tileMap = size > kNESResourceHeader ? res + kNESResourceHeader : 0;
	_tileMapSize = _tileMap ? size - kNESResourceHeader : 0;
}

// loadTileMap must have run first. Character 65 reads map entry 33; if that holds 5, the tile
// starts at byte 80 of the second tile set.
const byte *CharsetRendererNES::tile(int chr) const {
	if (!_tileMap || chr < kNESFirstChar || (uint32)(chr - kNESFirstChar) >= _tileMapSize)
		return 0;
	return _vm->_nesTiles[1] + kNESTileBytes * _tileMap[chr - kNESFirstChar];
}

// The width and height are ignored because a tile is 8 x 8. Of the text colour only zero or
// non-zero matters.
void CharsetRendererNES::drawFixedGlyph(byte *dst, int pitch, int w, int h, const byte *src, int drawTop, int, int) {
	// Every pixel is drawn: the text brings its own background, in the
	// palette of the text colour.
	const byte *palette = _vm->_nesPalette[0] + (_color ? kNESTextPalette : kNESNoColorPalette);
	for (int y = 0; y < kNESTileRows && y + drawTop < h; y++) {
		if (y + drawTop < 0)
			continue;
		const byte plane0 = src[y], plane1 = src[y + kNESTileRows];
		byte *p = dst + y * pitch;
		for (int x = 0; x < kNESTileRows && x < w; x++) {
			const int bit = 7 - x;
			// The first plane gives the low bit and the second the high bit of the colour number.
			// With both set the number is 3, which is palette entry 15 for a non-zero text colour
			// and 11 for colour 0.
			p[x] = palette[((plane0 >> bit) & 1) | (((plane1 >> bit) & 1) << 1)];
		}
	}
}

void CharsetRendererNES::printChar(int chr, bool ignoreCharsetMask) {
	// The map is looked up for every character: costume 77 may have moved.
	loadTileMap();
	// The NES text line has no row 0.
	if (_top == 0)
		_top = kNESTextTop;
	// The row must be settled before this lookup, since it decides which screen is found. The
	// change to _top stays in force after the call.
	VirtScreen *vs = _vm->findVirtScreen(_top);
	if (!vs || chr == kMarkChar)
		return;
	printFixedGlyph(vs, tile(chr), kNESTileRows, kNESTileRows, 0, ignoreCharsetMask);
}

void CharsetRendererNES::drawChar(int chr, byte *dst, int pitch, int w, int h) {
	if (!_tileMap)
		loadTileMap();
	const byte *src = tile(chr);
	if (src)
		drawFixedGlyph(dst, pitch, w, h, src, 0, kNESTileRows, kNESTileRows);
}

CharsetRendererNut::CharsetRendererNut(KlermEngine *vm) : CharsetRenderer(vm), _current(0) {
	// A null entry means the font has not been loaded; setCurID tests for it, and the destructor
	// can delete it without effect.
	memset(_fonts, 0, sizeof(_fonts));
}

// The array owns the fonts. _current is only a second pointer to one of them and must not be
// deleted too.
CharsetRendererNut::~CharsetRendererNut() {
	for (NutRenderer *font : _fonts)
		delete font;
}

void CharsetRendererNut::setCurID(int id) {
	// The demo of "comi" has one font less.
	const bool comiDemo = _vm->_game.id == GID_CMI && (_vm->_game.features & GF_DEMO);
	const int numFonts = comiDemo ? kMaxFonts - 1 : kMaxFonts;
	if (id < 0 || id >= numFonts)
		error("Assertion failed id < numFonts");
	_curId = id;
	if (!_fonts[id]) {
		char name[24];
		snprintf(name, sizeof(name), "font%d.nut", id);
		_fonts[id] = new NutRenderer(_vm, name);
	}
	_current = _fonts[id];
}

// A font must be chosen with setCurID before any measuring or printing; otherwise this stops with
// an error.
const NutRenderer &CharsetRendererNut::current() const {
	if (!_current)
		error("Assertion failed _current");
	return *_current;
}

int CharsetRendererNut::getFontHeight() const {
	// The tallest glyph of the fonts, the bar, gives the line height.
	return current().getCharHeight(kNutLineHeightChar);
}

int CharsetRendererNut::getCharHeight(uint16 chr) const {
	return current().getCharHeight(chr & 0xFF);
}

int CharsetRendererNut::getCharWidth(uint16 chr) const {
	return current().getCharWidth(chr);
}

void CharsetRendererNut::printChar(int chr, bool ignoreCharsetMask) {
	const NutRenderer &font = current();
	if (chr == kMarkChar)
		return;
	if (_firstChar) {
		_textBounds.left = (int16)MAX<int32>(_left, 0);
		_textBounds.top = (int16)MAX<int32>(_top, 0);
		_textBounds.right = _textBounds.left;
		_textBounds.bottom = _textBounds.top;
		_firstChar = false;
	}
	// The limit here is 256, not the 128 of isDoubleByte: a single byte from 128 on is drawn from
	// the NUT font even in a double-byte mode.
	const bool twoByte = chr >= 256 && _vm->_cjkMode;
	const int width = twoByte ? _vm->_cjkCharWidth : font.getCharWidth(chr & 0xFF);
	const int height = font.getCharHeight(chr & 0xFF);
	// Taken before _left moves on, because the dirty marks and the bounds further down need the
	// glyph's starting place.
	const Common::Rect dirty(_left, _top, _left + width, _top + height);

	byte *dst;
	int pitch, w, h, drawTop;
	if (ignoreCharsetMask) {
		VirtScreen &vs = _vm->_virtScreens[kMainVirtScreen];
		dst = vs.getPixels(0, 0);
		pitch = vs.pitch;
		w = vs.w;
		h = vs.h;
		drawTop = _top;
	} else {
		_hasMask = true;
		_textScreenNumber = kMainVirtScreen;
		Graphics::Surface &ts = _vm->_textSurface;
		dst = (byte *)ts.pixels;
		pitch = ts.pitch;
		w = ts.w;
		h = ts.h;
		// Row 0 of the text surface stands for screen row _screenTop, whereas the direct path
		// above uses _top unchanged.
		drawTop = _top - _vm->_screenTop;
		_vm->_textSurfaceHasText = true;
	}
	if (dst) {
		if (twoByte)
			font.drawTwoByteGlyph(dst, pitch, w, h, chr, _left, drawTop, _color);
		else
			font.drawGlyph(dst, pitch, w, h, chr & 0xFF, _left, drawTop, _color);
	}
	_vm->markRectAsDirty(kMainVirtScreen, dirty.left, dirty.right, dirty.top, dirty.bottom);
	if (_left < _textBounds.left)
		_textBounds.left = _left;
	_left += width;
	if (dirty.right > _textBounds.right)
		_textBounds.right = dirty.right;
	if (dirty.bottom > _textBounds.bottom)
		_textBounds.bottom = dirty.bottom;
}

// Offsets count from the font header, so 0 would be the header itself and can serve as "no glyph".
// The entry of character 65 is at byte 4 + 4 * 65 = 264.
uint32 CharsetRendererClassic::glyphOffset(uint16 chr) const {
	if (!_fontData || chr >= _numChars)
		return 0;
	const byte *entry = _fontData + kFontHeaderSize + 4 * chr;
	if (entry + 4 > _fontEnd)
		return 0;
	const uint32 offs = READ_LE_UINT32(entry);
	if (offs && !(offs < 0x10000))
		error("Assertion failed charOffs < 0x10000");
	// A glyph whose header lies past the charset has no place to draw from.
	if (offs && _fontData + offs + kGlyphHeaderSize > _fontEnd)
		return 0;
	return offs;
}

int CharsetRendererClassic::getCharWidth(uint16 chr) const {
	if (isDoubleByte(chr))
		return _vm->_cjkCharWidth / 2;
	const uint32 offs = glyphOffset(chr);
	if (!offs)
		return 0;
	// The x offset is signed and is part of the advance: width 7 with offset byte 0xFF gives 6.
	// printChar moves the cursor by the same two values, apart from a glyph whose offset is
	// ignored.
	return _fontData[offs] + (int8)_fontData[offs + 2];
}

void CharsetRendererClassic::drawPackedGlyph(byte *base, int pitch, int w, int h, int x, int y, const byte *src,
                                             const byte *srcEnd, int width, int height) {
	// The depth must divide 8, because the loop fetches a new byte only when the bit count reaches
	// exactly 0.
	const int bpp = _bitsPerPixel;
	if (!(bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8))
		error("Assertion failed bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8");
	// Past the end of the data zeros are supplied, and since value 0 is transparent a cut-off
	// glyph just loses its remaining pixels.
	byte bits = src < srcEnd ? *src++ : 0;
	int numbits = 8;
	const byte *colorMap = _vm->_charsetColorMap;
	for (int row = 0; row < height && y + row < h; row++) {
		// A row above the surface gets a null dst but is still decoded. Rows are packed without
		// padding, so skipping one would lose the bit position: at 2 bits and width 5 a row takes
		// 10 bits, and the next starts inside the second byte.
		byte *dst = y + row >= 0 ? base + (y + row) * pitch : 0;
		for (int col = 0; col < width; col++) {
			// Values come from the high bits down: 0xB4 at 2 bits per pixel gives 2, 3, 1, 0.
			const int color = (bits >> (8 - bpp)) & 0xFF;
			if (color && dst && x + col >= 0 && x + col < w)
				dst[x + col] = colorMap[color & 15];
			bits <<= bpp;
			numbits -= bpp;
			if (numbits == 0) {
				bits = src < srcEnd ? *src++ : 0;
				numbits = 8;
			}
		}
	}
}

void CharsetRendererClassic::printChar(int chr, bool ignoreCharsetMask) {
	const bool twoByte = isDoubleByte(chr);
	checkRange(1, _curId, _vm->_numCharsets - 1, "charset");
	// When no screen holds the cursor row, the row one line height lower is tried, so a line that
	// starts just above a screen can still be printed on it.
	VirtScreen *vs = _vm->findVirtScreen(_top);
	if (!vs)
		vs = _vm->findVirtScreen(_top + getFontHeight());
	if (!vs || chr == kMarkChar)
		return;
	applyRenderModeColor();
	// Glyph value 1 is drawn in the text colour, so this entry has to be set before the glyph is
	// decoded.
	_vm->_charsetColorMap[1] = _color;

	const byte *src, *srcEnd;
	int width, height, offsX = 0, offsY = 0;
	if (!twoByte) {
		// A character without a glyph ends the call here and leaves the cursor unmoved.
		const uint32 offs = glyphOffset((uint16)chr);
		if (!offs)
			return;
		const byte *glyph = _fontData + offs;
		width = glyph[0];
		height = glyph[1];
		offsX = _ignoreOffsetX ? 0 : (int8)glyph[2];
		offsY = (int8)glyph[3];
		src = glyph + kGlyphHeaderSize;
		srcEnd = _fontEnd;
	} else {
		setShadow(true);
		// A glyph past those the font holds shows nothing, but takes its
		// place on the line as it was measured.
		src = doubleByteGlyph(chr);
		width = _vm->_cjkCharWidth;
		height = _vm->_cjkCharHeight;
		srcEnd = src ? src + _vm->cjkGlyphSize() : 0;
	}
	const int s = _shadowMode ? 1 : 0;
	const int drawWidth = width + s, drawHeight = height + s;
	if (_firstChar)
		_textBounds = Common::Rect(0, 0, 0, 0);
	// The offsets are added to the cursor itself for the drawing. Both ways out below take offsY
	// back, so the line keeps its row; offsX stays as part of the advance.
	_top += offsY;
	_left += offsX;
	// A glyph that does not fit is skipped whole, yet the cursor moves on. With _right 319 and
	// width 8, a glyph at 312 fits and one at 313 does not. _firstChar stays set, so the bounds
	// start at the first glyph that is placed.
	if (_left + width > _right + 1 || _left < 0) {
		_left += width;
		_top -= offsY;
		return;
	}
	// The request to ignore the offset holds for one glyph and is used up only when a glyph is
	// really placed.
	_ignoreOffsetX = false;
	if (_firstChar) {
		_textBounds = Common::Rect(_left, _top, _left, _top);
		_firstChar = false;
	}
	if (_left < _textBounds.left)
		_textBounds.left = _left;
	if (_top < _textBounds.top)
		_textBounds.top = _top;

	const int drawTop = _top - vs->topline;
	_vm->markRectAsDirty((VirtScreenNumber)vs->number, _left, _left + drawWidth, drawTop, drawTop + drawHeight);
	if (!ignoreCharsetMask) {
		_hasMask = true;
		_textScreenNumber = vs->number;
	}
	if (src)
		drawGlyphToScreen(twoByte, src, srcEnd, width, height, drawWidth, drawHeight, vs, ignoreCharsetMask);
	_left += width;
	if (_left + s > _textBounds.right)
		_textBounds.right = _left + s;
	if (_top + drawHeight > _textBounds.bottom)
		_textBounds.bottom = _top + drawHeight;
	_top -= offsY;
}

bool CharsetRendererClassic::isWizGlyphFont() const {
	const int he = _vm->_game.heversion;
	return (he >= 71 && _bitsPerPixel >= 8) || (he >= 90 && _bitsPerPixel == 0);
}

void CharsetRendererClassic::drawWizGlyph(const byte *src, const byte *srcEnd, int width, int height, VirtScreen *vs,
                                          bool ignoreCharsetMask) {
	// The HE fonts keep their glyphs as run-length images.
	const bool toText = !ignoreCharsetMask && vs->hasTwoBuffers;
	const bool toBackground = _drawToBackground && vs->hasTwoBuffers;
	Graphics::Surface &ts = _vm->_textSurface;
	byte *base;
	int pitch, w, h, y;
	// The background comes first: when both targets apply, the glyph goes to the back buffer and
	// not to the text surface.
	if (toBackground) {
		base = vs->getBackPixels(0, 0);
		pitch = vs->pitch;
		w = vs->w;
		h = vs->h;
		y = _top - vs->topline;
	} else if (toText) {
		base = (byte *)ts.pixels;
		pitch = ts.pitch;
		w = MIN<int>(vs->w, ts.w);
		h = ts.h;
		y = _top - _vm->_screenTop;
		_vm->_textSurfaceHasText = true;
	} else {
		base = vs->getPixels(0, 0);
		pitch = vs->pitch;
		w = vs->w;
		h = vs->h;
		y = _top - vs->topline;
	}
	if (!base || w <= 0 || h <= 0)
		return;
	byte table[256];
	memset(table, 0, sizeof(table));
	// Only image values 0 to 3 have a colour here; the rest of the table is 0. The table is passed
	// on just for fonts of 8 or more bits.
	memcpy(table, _vm->_charsetColorMap, 4);
	const Common::Rect clip(0, 0, MIN(w, pitch), h);
	Wiz::copyWizImage(base, src, (uint32)(srcEnd - src), pitch, h, _left, y, width, height, &clip, 0,
	                  _bitsPerPixel >= 8 ? table : 0, 0);
	// So far the glyph is only in the back buffer; this step brings its rectangle to the screen.
	if (toBackground)
		_vm->restoreBackgroundRect(Common::Rect(_left, _top, _left + width, _top + height));
}

void CharsetRendererClassic::drawGlyphToScreen(bool twoByte, const byte *src, const byte *srcEnd, int width, int height,
                                               int drawWidth, int drawHeight, VirtScreen *vs, bool ignoreCharsetMask) {
	if (!twoByte && isWizGlyphFont()) {
		drawWizGlyph(src, srcEnd, width, height, vs, ignoreCharsetMask);
		return;
	}
	int drawTop = _top - vs->topline;
	const bool toScreen = ignoreCharsetMask || !vs->hasTwoBuffers;
	Graphics::Surface &ts = _vm->_textSurface;
	byte *base = toScreen ? vs->getPixels(0, 0) : (byte *)ts.pixels;
	int pitch = toScreen ? vs->pitch : ts.pitch;
	int w = toScreen ? vs->w : ts.w, h = toScreen ? vs->h : ts.h;
	int y = toScreen ? drawTop : _top - _vm->_screenTop;
	const bool toBackground = _drawToBackground && vs->hasTwoBuffers;
	if (toBackground) {
		// Text drawn behind the screen would never reach the text surface.
		if (!ignoreCharsetMask)
			error("Drawing text into the background of a screen with two buffers and a text mask: please report "
			      "the game and the place where this happened");
		base = vs->getBackPixels(0, 0);
		pitch = vs->pitch;
		w = vs->w;
		h = vs->h;
		y = drawTop;
	}
	if (!base)
		return;
	if (!toScreen)
		_vm->_textSurfaceHasText = true;
	if (twoByte) {
		// Rows above the surface are skipped with their source bytes.
		const int rowBytes = (width + 7) / 8;
		// The rows above the surface are dropped here to keep the start address inside it. With y
		// = -3 and width 16, three rows of 2 bytes are passed over and drawing begins at row 0.
		const int skipped = y < 0 ? -y : 0;
		if (skipped < height && _left < w)
			drawBitmap1bpp(base + (y + skipped) * pitch + _left, pitch, w - _left, h, src + skipped * rowBytes,
			               y + skipped, width, height - skipped);
	} else {
		drawPackedGlyph(base, pitch, w, h, _left, y, src, srcEnd, width, height);
	}
	if (toBackground) {
		// The drawn block goes from the background to the screen.
		int cw = MIN(drawWidth, vs->w - (int)_left), ch = MIN(drawHeight, vs->h - drawTop);
		int x0 = _left, y0 = drawTop;
		// Cutting at the left or top shrinks the block by the hidden part: x0 = -3 with 8 columns
		// becomes 5 columns from 0.
		if (x0 < 0) {
			cw += x0;
			x0 = 0;
		}
		if (y0 < 0) {
			ch += y0;
			y0 = 0;
		}
		if (cw > 0 && ch > 0)
			blit(vs->getPixels(x0, y0), vs->pitch, vs->getBackPixels(x0, y0), vs->pitch, cw, ch);
	}
}

void CharsetRendererClassic::drawChar(int chr, byte *dst, int pitch, int w, int h) {
	if (isDoubleByte(chr)) {
		setShadow(true);
		const byte *src = doubleByteGlyph(chr);
		if (src)
			drawBitmap1bpp(dst, pitch, w, h, src, 0, _vm->_cjkCharWidth, _vm->_cjkCharHeight);
		return;
	}
	const uint32 offs = glyphOffset((uint16)chr);
	if (!offs)
		return;
	const byte *glyph = _fontData + offs;
	_vm->_charsetColorMap[1] = _color;
	// The glyph's own offsets are left out, so its pixels start exactly at the corner of dst.
	drawPackedGlyph(dst, pitch, w, h, 0, 0, glyph + kGlyphHeaderSize, _fontEnd, glyph[0], glyph[1]);
}

bool CharsetRenderer::isEscapeByte(byte c) const {
	// 254 stood for 255 until version 6.
	return c == 255 || (c == 254 && _vm->_game.version <= 6);
}

byte CharsetRenderer::heCodeChar() const {
	return _vm->_game.heversion >= 80 ? kHECodeCharFrom80 : kMarkChar;
}

// Measures the text up to its first line end, starting from 1 and not 0. Escape codes add no width
// themselves, but a font switch takes effect for the characters behind it.
int CharsetRenderer::getStringWidth(int mode, const byte *text) {
	int width = 1;
	const int oldId = _curId;
	const bool heCodes = _vm->_game.heversion >= 72;
	const byte code = heCodeChar();
	// The limit counts passes of the loop, not bytes; one pass may step over a whole code with its
	// arguments.
	for (int guard = 0; guard < kMaxMeasuredBytes; guard++) {
		byte c = *text;
		if (c == 0 || c == 13 || c == 10)
			break;
		if (heCodes && c == code) {
			const byte d = text[1];
			if (d == 'w' || d == 'n' || d == 'h' || d == 0)
				break;
			if (d == 'T' || d == 't') {
				// This code carries text that is not shown: everything up to and including the
				// next code byte is passed over.
				text += 2;
				while (*text && *text != code)
					text++;
				if (*text)
					text++;
				continue;
			}
			text++;
			c = *text++;
			width += measureCharacter(c, text);
			continue;
		}
		if (!heCodes && c == kMarkChar) {
			text++;
			continue;
		}
		if (!heCodes && isEscapeByte(c)) {
			c = text[1];
			if (c == 3 || c == 1 || c == 2 || c == 9 || c == 0)
				break;
			if (c == 8) {
				if (mode == 1)
					break;
				// The spaces after this code are not measured, which matches insertLineBreaks
				// turning them into marks that are never printed.
				text += 2;
				while (*text == ' ')
					text++;
				continue;
			}
			if (c == 10 || c == 12 || c == 13 || c == 21 || c == 14) {
				if (c == 14)
					setCurID(text[2]);
				// Converted text holds every argument byte, zeros too.
				text += 2 + _vm->escapeArgumentBytes();
				continue;
			}
			// For any other code only the escape byte is dropped; the code byte itself is then
			// measured as a character.
			text++;
		}
		c = *text++;
		width += measureCharacter(c, text);
	}
	// Only a font switch inside the text needs undoing.
	if (_curId != oldId)
		setCurID(oldId);
	return width;
}

// Wraps the text in place by overwriting spaces with 13, so its length never changes. The
// measuring follows getStringWidth, but a line end inside the text resets the width instead of
// stopping the loop.
void CharsetRenderer::insertLineBreaks(int mode, byte *text, int start, int maxWidth) {
	int lastSpace = -1;
	int width = 1;
	const int oldId = _curId;
	const bool heCodes = _vm->_game.heversion >= 72;
	const byte code = heCodeChar();
	int pos = start;
	for (int guard = 0; guard < kMaxMeasuredBytes; guard++) {
		byte c = text[pos];
		if (c == 0)
			break;
		if (heCodes && c == code) {
			const byte d = text[pos + 1];
			if (d == 'w' || d == 'h' || d == 0)
				break;
			if (d == 'n') {
				width = 1;
				pos += 2;
				continue;
			}
			if (d == 'T' || d == 't') {
				pos += 2;
				while (text[pos] && text[pos] != code)
					pos++;
				if (text[pos])
					pos++;
				continue;
			}
			pos++;
		} else if (!heCodes && c == kMarkChar) {
			pos++;
			continue;
		} else if (!heCodes && isEscapeByte(c)) {
			c = text[pos + 1];
			if (c == 3 || c == 2 || c == 0)
				break;
			pos += 2;
			if (c == 1) {
				width = 1;
				continue;
			}
			if (c == 8) {
				if (mode == 1) {
					width = 1;
				} else {
					while (text[pos] == ' ')
						text[pos++] = kMarkChar;
				}
				continue;
			}
			if (c == 10 || c == 12 || c == 13 || c == 21 || c == 14) {
				if (c == 14)
					setCurID(text[pos]);
				pos += _vm->escapeArgumentBytes();
				continue;
			}
			// Goes back to the code byte, which is then measured as a character, as getStringWidth
			// does.
			pos--;
		}
		if (text[pos] == ' ')
			lastSpace = pos;
		const byte *p = text + pos + 1;
		width += measureCharacter(text[pos], p);
		pos = (int)(p - text);
		// Without a space there is no place to break, so a word that is too long stays whole and
		// the break falls on the next space after it.
		if (lastSpace >= 0 && width > maxWidth) {
			text[lastSpace] = 13;
			width = 1;
			// The word that did not fit is measured again for the new line. With 8-pixel
			// characters and maxWidth 40, "AB CD" reaches 41 at the D; the space at index 2
			// becomes 13 and measuring goes on from index 3.
			pos = lastSpace + 1;
			lastSpace = -1;
		}
	}
	// Only a font switch inside the text needs undoing.
	if (_curId != oldId)
		setCurID(oldId);
}

} // End of namespace Klerm
