#ifndef KLERM_SMUSH_SMUSH_FONT_H
#define KLERM_SMUSH_SMUSH_FONT_H

// The texts of movies: the numbered texts of a movie's ".trs" file, and the
// movie fonts that draw them with line breaks, centring and word wrap.

#include "common/types.h"
#include "engines/klerm/nut_renderer.h"

namespace Klerm {

class KlermEngine;

class StringResource {
public:
	enum { kMaxStrings = 200 };

	StringResource();
	~StringResource();

	// Parses the definitions of the text (length bytes, a zero after them).
	void init(const char *buffer, int32 length);
	// "unknown string", with a warning, for an id the file has not.
	const char *get(int id);
	int count() const { return _nbStrings; }

private:
	struct Entry {
		int32 id;
		char *text;
	};
	Entry _strings[kMaxStrings];
	int _nbStrings;
	int _lastId;
	const char *_lastString;
};

// The game file's texts, or null when it does not exist. With encoded, a
// file that starts with "ETRS" is read past its header, XORed with 0xCC.
StringResource *loadTextResource(KlermEngine *vm, const char *name, bool encoded);

class SmushFont : public NutRenderer {
public:
	SmushFont(KlermEngine *vm, const char *filename, bool useOriginalColors, bool newColors);

	void setColor(byte c) { _color = c; }
	int getStringWidth(const char *str) const;
	int getStringHeight(const char *str) const;
	// Into a w x h buffer, rows w bytes apart; every pixel stays inside it.
	void drawString(const char *str, byte *buffer, int w, int h, int x, int y, bool center);
	void drawStringWrap(const char *str, byte *buffer, int w, int h, int x, int y, int left, int right, bool center);

private:
	int drawChar(byte *buffer, int w, int h, int x, int y, byte chr);
	// In the engine's double-byte mode a byte with bit 7 set and the next
	// one are one character of its double-byte font.
	bool isDoubleByte(byte chr) const;
	// Returns the width taken.
	int draw2byte(byte *buffer, int w, int h, int x, int y, int code);
	void drawSubstring(const char *str, byte *buffer, int w, int h, int x, int y);
	// Characters the font has not are not drawn and take no room.
	bool hasChar(byte chr) const { return chr < getNumChars(); }

	KlermEngine *_engine;
	int16 _color;
	bool _newColors;
	bool _fontColors;
};

} // End of namespace Klerm

#endif
