/*
 * Turns a text file into strings looked up by number, and draws strings into a byte-per-pixel
 * buffer whose rows are w bytes long. loadTextResource reads the file, undoes its encoding and
 * hands the bytes to StringResource::init, which must run before get can find a text. On the
 * drawing side, drawString and drawStringWrap split a text into lines, drawSubstring walks the
 * characters of one line, and drawChar or draw2byte sets the pixels. Those two return the advance
 * that drawSubstring adds to x, so measuring and drawing have to agree on widths.
 */
#include "engines/klerm/smush/smush_font.h"

#include "common/array.h"
#include "common/debug.h"
#include "common/str.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

const char kEncodedTag[] = "ETRS";
const int32 kEncodedHeaderLength = 16;
const byte kEncodedXor = 0xCC;
const char kUnknownString[] = "unknown string";
const int kMaxWords = 60;
const int kLineBufferSize = 256;

const char *findChar(const char *from, const char *end, char c) {
	const void *p = memchr(from, c, end - from);
	return (const char *)p;
}

} // End of anonymous namespace

// --- Texts ---

StringResource::StringResource() : _nbStrings(0), _lastId(-1), _lastString(0) {
	memset(_strings, 0, sizeof(_strings));
}

// The texts belong to this object, so pointers handed out by get die with it.
StringResource::~StringResource() {
	for (int i = 0; i < _nbStrings; i++)
		delete[] _strings[i].text;
}

// Stores copies of the texts, so the caller may free buffer afterwards. The byte at buffer[length]
// must be readable and zero, because strstr below knows nothing of length. A malformed definition
// ends the parsing, but the texts stored before it stay usable.
void StringResource::init(const char *buffer, int32 length) {
	const char *end = buffer + length;
	const char *pos = buffer;
	while (pos < end) {
		const char *defStart = findChar(pos, end, '#');
		if (!defStart)
			break;
		const char *defEnd = findChar(defStart, end, '\n');
		if (!defEnd) {
			warning("StringResource: a definition without its line end");
			break;
		}
		// The number is the last run of digits on the line, found by walking back from its end:
		// "#define A1 25" gives 25, not 1.
		const char *idEnd = defEnd;
		while (idEnd > defStart && !isdigit((byte)idEnd[-1]))
			idEnd--;
		if (idEnd == defStart) {
			warning("StringResource: a definition without its number");
			break;
		}
		const char *idStart = idEnd;
		while (idStart > defStart && isdigit((byte)idStart[-1]))
			idStart--;
		const int32 id = atoi(Common::String(idStart, idEnd - idStart).c_str());

		const char *dataStart = defEnd;
		while (dataStart < end && (*dataStart == '\n' || *dataStart == '\r'))
			dataStart++;
		// The text ends before a line end that an empty line or the next
		// definition follows; at the file's end, two bytes before it.
		const char *dataEnd = dataStart;
		for (;;) {
			const char *crlf = dataEnd < end ? strstr(dataEnd, "\r\n") : 0;
			if (!crlf || crlf >= end) {
				dataEnd = end - 2;
				break;
			}
			if ((crlf + 3 < end && crlf[2] == '\r' && crlf[3] == '\n') || (crlf + 2 < end && crlf[2] == '#')) {
				dataEnd = crlf;
				break;
			}
			// A lone line end belongs to the text, so the search resumes behind it. In
			// "Hi\r\n//you\r\n\r\n" the first line end is passed over and the second, followed by
			// an empty line, ends the text.
			dataEnd = crlf + 2;
		}
		if (dataEnd <= dataStart) {
			warning("StringResource: text %d is empty", id);
			break;
		}
		if (_nbStrings == kMaxStrings) {
			warning("StringResource: more than %d texts, the rest ignored", (int)kMaxStrings);
			break;
		}
		// A line that begins with "//" goes on from the line before.
		char *value = new char[dataEnd - dataStart + 1];
		// Joining lines only shortens the text, so the array sized for the raw bytes suffices:
		// "Hi\r\n//you" becomes "Hi you". Each skip is one less than the bytes replaced, as the
		// loop adds the last step.
		int32 n = 0;
		for (const char *p = dataStart; p < dataEnd; p++) {
			if (p + 3 < dataEnd && p[0] == '\r' && p[1] == '\n' && p[2] == '/' && p[3] == '/') {
				value[n++] = ' ';
				p += 3;
			} else if (p + 2 < dataEnd && p[0] == '\n' && p[1] == '/' && p[2] == '/') {
				value[n++] = ' ';
				p += 2;
			} else {
				value[n++] = *p;
			}
		}
		value[n] = 0;
		_strings[_nbStrings].id = id;
		_strings[_nbStrings].text = value;
		_nbStrings++;
		pos = dataEnd;
	}
}

// Finds a text by linear search, remembering the last hit for repeated calls. If a number occurs
// twice the first text wins. The result stays owned by this object or is a constant, so callers
// must not free it.
const char *StringResource::get(int id) {
	if (id == _lastId)
		return _lastString;
	debugChannelMessage(kDebugSmush, "StringResource::get(%d)", id);
	for (int i = 0; i < _nbStrings; i++) {
		if (_strings[i].id == id) {
			_lastId = id;
			_lastString = _strings[i].text;
			return _lastString;
		}
	}
	warning("invalid string id : %d", id);
	_lastId = -1;
	_lastString = kUnknownString;
	return kUnknownString;
}

// Returns a new object that the caller must delete, or null if the file can't be opened or holds
// nothing beyond its encoded header. A file without the tag is read as plain text even when
// encoded is set.
StringResource *loadTextResource(KlermEngine *vm, const char *name, bool encoded) {
	debugChannelMessage(kDebugSmush, "trying to read text resources from %s", name);
	KlermFile file;
	if (!vm->openFile(file, name))
		return 0;
	const uint32 length = file.size();
	// The extra byte holds the terminator that StringResource::init relies on.
	char *buffer = new char[length + 1];
	const uint32 got = length ? file.read(buffer, length) : 0;
	buffer[got] = 0;
	const char *text = buffer;
	int32 textLength = (int32)got;
	if (encoded && got >= 4 && !memcmp(buffer, kEncodedTag, 4)) {
		if (textLength <= kEncodedHeaderLength) {
			warning("%s: an encoded text file without its texts", name);
			delete[] buffer;
			return 0;
		}
		for (int32 i = kEncodedHeaderLength; i < textLength; i++)
			buffer[i] ^= kEncodedXor;
		text = buffer + kEncodedHeaderLength;
		textLength -= kEncodedHeaderLength;
	}
	StringResource *sr = new StringResource();
	sr->init(text, textLength);
	delete[] buffer;
	return sr;
}

// --- Fonts ---

SmushFont::SmushFont(KlermEngine *vm, const char *filename, bool useOriginalColors, bool newColors)
    : NutRenderer(vm, filename), _engine(vm), _color(-1), _newColors(newColors), _fontColors(useOriginalColors) {
}

int SmushFont::getStringWidth(const char *str) const {
	if (!str)
		error("Assertion failed str (%s, %d)", "../../../engines/klerm/smush/smush_font", 40);
	int width = 0;
	for (; *str; str++) {
		if (isDoubleByte((byte)*str)) {
			// The same advance as draw2byte returns, which keeps centred text in the middle.
			width += _engine->_cjkCharWidth + 1;
			// A first byte without its second ends the string here; going on would step past the
			// terminator.
			if (!*++str)
				break;
		} else if (hasChar((byte)*str)) {
			width += getCharWidth((byte)*str);
		}
	}
	return width;
}

bool SmushFont::isDoubleByte(byte chr) const {
	return _engine->_cjkMode && (chr & 0x80);
}

// Draws a one-bit glyph and returns its advance, which is the same when there is no glyph to draw.
int SmushFont::draw2byte(byte *buffer, int w, int h, int x, int y, int code) {
	const int cw = _engine->_cjkCharWidth, ch = _engine->_cjkCharHeight;
	const byte *glyph = _engine->getCJKCharPtr(code);
	if (!glyph)
		return cw + 1;
	if (_engine->_game.id == GID_CMI)
		y += 7;
	else if (_engine->_game.id == GID_DIG)
		y += 2;
	byte color;
	if (_engine->_game.id == GID_FT)
		color = 1;
	else if (_newColors)
		color = 255;
	else
		color = _color != -1 ? (byte)_color : 1;
	// Glyph rows are padded to whole bytes, the leftmost pixel in the top bit. With a width of 12
	// a row takes 2 bytes, and column 9 is bit 0x40 of the second.
	const int pitch = (cw + 7) / 8;
	auto put = [&](int px, int py, byte v) {
		if (px >= 0 && px < w && py >= 0 && py < h)
			buffer[py * w + px] = v;
	};
	// Each set bit gets a shadow to its right and below.
	for (int j = 0; j < ch; j++) {
		for (int i = 0; i < cw; i++) {
			if (!(glyph[j * pitch + i / 8] & (0x80 >> (i % 8))))
				continue;
			// Shadows fall only on pixels the scan has yet to reach, so a set bit there paints its
			// colour over them. Scanning in another direction would let shadows cover the glyph.
			put(x + i + 1, y + j, 0);
			put(x + i, y + j + 1, 0);
			put(x + i + 1, y + j + 1, 0);
			put(x + i, y + j, color);
		}
	}
	return cw + 1;
}

// The height of the tallest character, or 0 for an empty string, so a blank line in drawString
// does not move y down.
int SmushFont::getStringHeight(const char *str) const {
	if (!str)
		error("Assertion failed str (%s, %d)", "../../../engines/klerm/smush/smush_font", 54);
	int height = 0;
	for (; *str; str++)
		if (hasChar((byte)*str))
			height = MAX(height, getCharHeight((byte)*str));
	return height;
}

int SmushFont::drawChar(byte *buffer, int w, int h, int x, int y, byte chr) {
	if (!hasChar(chr))
		return 0;
	const int cw = getCharWidth(chr), ch = getCharHeight(chr);
	// Only the part of the glyph inside the buffer is looked at.
	const int firstRow = MAX(0, -y), endRow = MIN(ch, h - y);
	// With x = -3 and a glyph 8 wide, columns 3 to 7 are drawn, beginning at buffer column 0. The
	// full width is still returned, so the following characters keep their places.
	const int firstCol = MAX(0, -x), endCol = MIN(cw, w - x);
	if (firstRow >= endRow || firstCol >= endCol)
		return cw;
	const byte *src = unpackGlyph(chr);
	const byte transparent = getCharTransparency(chr);
	const int color = _color != -1 ? _color : 1;
	for (int j = firstRow; j < endRow; j++) {
		const int py = y + j;
		for (int i = firstCol; i < endCol; i++) {
			const int px = x + i;
			const byte v = src[j * cw + i];
			if (v == transparent)
				continue;
			byte &dst = buffer[py * w + px];
			// Three ways to colour: the glyph's own values, its values with two of them replaced,
			// or _color for value 1 and 0 for the rest. The replaced values are compared as signed
			// bytes, so a stored 225 counts as -31 and becomes 0.
			if (_fontColors)
				dst = v;
			else if (_newColors)
				dst = (int8)v == -color ? 0xFF : ((int8)v == -31 ? 0 : v);
			else
				dst = v == 1 ? (byte)color : 0;
		}
	}
	return cw;
}

void SmushFont::drawSubstring(const char *str, byte *buffer, int w, int h, int x, int y) {
	// A centred line wider than its space can start left of the buffer; moving it to column 0
	// keeps its beginning visible.
	if (x < 0)
		x = 0;
	for (; *str; str++) {
		if (isDoubleByte((byte)*str) && str[1]) {
			// The first byte goes in the low half of the code: 0xA4 followed by 0x40 gives 0x40A4.
			x += draw2byte(buffer, w, h, x, y, (byte)str[0] | (byte)str[1] << 8);
			str++;
		} else {
			x += drawChar(buffer, w, h, x, y, (byte)*str);
		}
	}
}

// x is the middle of each line when center is set, otherwise its left edge. Lines break only at
// line feeds, however wide they get.
void SmushFont::drawString(const char *str, byte *buffer, int w, int h, int x, int y, bool center) {
	debugChannelMessage(kDebugSmush, "SmushFont::drawString(%s, %d, %d, %d)", str, x, y, center);
	char line[kLineBufferSize];
	const char *p = str;
	for (;;) {
		const char *lf = strchr(p, '\n');
		// A line loses its last character before the line feed (the CR of
		// its CR LF); lines are cut to the buffer.
		size_t n = lf ? (size_t)(lf - p) : strlen(p);
		if (lf && n > 0)
			n--;
		n = MIN<size_t>(n, kLineBufferSize - 1);
		memcpy(line, p, n);
		line[n] = 0;
		drawSubstring(line, buffer, w, h, center ? x - getStringWidth(line) / 2 : x, y);
		y += getStringHeight(line);
		if (!lf)
			break;
		p = lf + 1;
	}
}

void SmushFont::drawStringWrap(const char *str, byte *buffer, int w, int h, int x, int y, int left, int right,
                               bool center) {
	debugChannelMessage(kDebugSmush, "SmushFont::drawStringWrap(%s, %d, %d, %d, %d, %d)", str, x, y, left, right,
	                    center);
	const size_t length = strlen(str);
	// The words are cut in place by writing zeros over the separators, so this copy must outlive
	// the words array.
	char *copy = new char[length + 1];
	memcpy(copy, str, length + 1);
	const char *words[kMaxWords];
	int wordCount = 0;
	char *word = copy;
	for (char *p = copy;; p++) {
		const bool separator = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
		if (separator || !*p) {
			// Has to be read before the zero is written, or each separator would look like the end
			// of the text.
			const bool last = !*p;
			*p = 0;
			if (!(wordCount < kMaxWords)) {
				delete[] copy;
				error("Assertion failed word_count < MAX_WORDS (%s, %d)", "../../../engines/klerm/smush/smush_font", 195);
			}
			// Line feeds separate words like spaces do and force no line break. Two separators in
			// a row yield an empty word, which counts towards the limit and still adds a space to
			// its line.
			words[wordCount++] = word;
			word = p + 1;
			if (last)
				break;
		}
	}

	const int maxWidth = right - left;
	const int space = hasChar(' ') ? getCharWidth(' ') : 0;
	struct Line {
		Common::String text;
		int width, height;
	};
	Common::Array<Line> lines;
	int totalHeight = 0, widest = 0;
	for (int i = 0; i < wordCount;) {
		Line l;
		// The first word is taken whatever its width, so every pass makes progress and an overlong
		// word gets a line of its own.
		l.text = words[i++];
		l.width = getStringWidth(l.text.c_str());
		while (i < wordCount) {
			const int ww = getStringWidth(words[i]);
			// A line must stay narrower than maxWidth. With maxWidth 100, a space of 4 and a line
			// of 60, a word of 35 fits at 99, but one of 36 reaches 100 and wraps.
			if (space + l.width + ww >= maxWidth)
				break;
			l.text += ' ';
			l.text += words[i++];
			l.width += space + ww;
		}
		l.height = getStringHeight(l.text.c_str());
		totalHeight += l.height;
		widest = MAX(widest, l.width);
		lines.push_back(l);
	}
	// Moves the block up until its last line ends at the buffer's bottom. A block taller than the
	// buffer gets a negative y, and drawChar then clips the rows above the top.
	y = MIN(y, h - totalHeight);
	if (center) {
		const int half = (widest + 1) / 2;
		int cx = left + maxWidth / 2;
		if (cx < left + half)
			cx = left + half;
		// The right limit is applied last and wins if the widest line fits neither way. For left
		// 10, right 110 and a width of 121, cx goes from 60 to 71 and then to 49.
		if (cx > right - half)
			cx = right - half;
		for (uint i = 0; i < lines.size(); i++) {
			drawSubstring(lines[i].text.c_str(), buffer, w, h, cx - lines[i].width / 2, y);
			y += lines[i].height;
		}
	} else {
		// Without centring, left and right only set the wrapping width; the lines share one left
		// edge, shifted so that the widest ends inside the buffer if it fits.
		const int lx = MIN(x, w - widest);
		for (uint i = 0; i < lines.size(); i++) {
			drawSubstring(lines[i].text.c_str(), buffer, w, h, lx, y);
			y += lines[i].height;
		}
	}
	delete[] copy;
}

} // End of namespace Klerm
