#ifndef ENGINES_SKY_TEXT_H
#define ENGINES_SKY_TEXT_H

#include "common/types.h"

namespace Sky {

class CompactDatabase;
class Disk;
struct Compact;

// The game's texts: Huffman-decoded from the text file of their section
// and language, split into lines that fit a width, and drawn with an
// outline into a sprite that a free text object shows.
class Text {
public:
	enum {
		kTextBufferSize = 1024,
		kFirstTextObject = 23,
		kLastTextObject = 33,
		kTextItemOffset = 251,
		kMaxLines = 10,
		kOutlineColour = 240,
		kFontCount = 3
	};

	// A decoding tree: nodes of (left child, right child, character, 0);
	// node 0 is the root, a node without children a leaf.
	struct HuffmanTree {
		uint32 version;
		const byte *nodes;
		uint32 nodeCount;
	};

	struct DisplayedText {
		byte *sprite;
		uint32 spriteSize;  // header and pixels
		uint16 lastLineWidth;
		uint16 object;  // compact id of the text object, 0 when none was free
	};

	Text(Disk *disk, CompactDatabase *compacts);
	~Text();

	// The release's tree, for releases whose tree this build lacks.
	static void installHuffmanTree(uint32 version, const byte *nodes, uint32 nodeCount);

	void selectFont(uint32 font);
	uint32 currentFont() const { return _currentFont; }

	void unpackText(uint32 textNr);
	const char *textBuffer() const { return _textBuffer; }
	DisplayedText renderText(const char *text, byte *dest, bool centre, uint16 pixelWidth, uint8 colour);
	DisplayedText showTextSprite(uint32 textNr, uint16 pixelWidth, uint16 logicNumber, uint8 colour, bool centre);
	DisplayedText renderTextNumber(uint32 textNr, byte *dest, bool centre, uint16 pixelWidth, uint8 colour);
	void pointerText(uint32 objectId, uint16 pointerX, uint16 pointerY);
	void textModule(uint32 textInfoId, uint32 textNr);
	void placeAtPointer(Compact *textObject, uint16 pointerX, uint16 pointerY);
	static void recolourText(byte *sprite, uint8 colour);
	// The width of a text on one line in the current font.
	uint32 textWidth(const char *text) const;

	uint32 numLetters() const { return _numLetters; }

private:
	struct Font {
		byte *data;
		uint32 size;
		uint8 height;
		uint8 spacing;
	};

	uint8 charWidth(byte c) const;
	void drawGlyph(byte c, byte *dest, uint16 pitch, uint16 xLimit, uint8 colour) const;
	const byte *sectionFile(uint32 section, uint32 &size);

	Disk *_disk;
	CompactDatabase *_compacts;
	const HuffmanTree *_tree;
	Font _fonts[kFontCount];
	uint32 _currentFont;
	uint32 _numLetters;
	char _textBuffer[kTextBufferSize];
	int16 _pointerOffsetX;
	int16 _pointerOffsetY;
};

} // End of namespace Sky

#endif
