#ifndef TEST_ENGINES_GOB_TOT_WRITER_H
#define TEST_ENGINES_GOB_TOT_WRITER_H

// TOT script files and their companions, EXT files and IM files:
//
//   GobFixture::TotFile tot;
//   tot.script = { ... };                       // byte code, at the entry point
//   tot.texts.push_back(textBytes);             // text 0
//   tot.resources.push_back({ spriteBytes, 16, 8 });
//   tot.resources.push_back({ {}, 0, 0, 2 });   // IM entry 2
//   Bytes file = GobFixture::writeTot(tot);
//
// Layout written: the 0x80-byte header, the script at 0x80 (the entry
// point: 32 bits in version 1, 16 in the later ones), the functions of a
// later version, the text table, then the resource table with its data.

#include "test/engines/gob/stk_writer.h"

#include <vector>

namespace GobFixture {

struct TotResource {
	Bytes data;
	int16 width = 0;
	int16 height = 0;
	// >= 0: the resource is that entry of the IM file (data unused).
	int imEntry = -1;
};

struct TotFile {
	char version = '1';
	uint32 variables = 100;
	bool hasTexts = true;
	// The text table lies at offset 0 (version 2: the language file).
	bool textsAtZero = false;
	std::vector<Bytes> texts;
	bool hasResources = true;
	std::vector<TotResource> resources;
	uint16 varRecordSize = 10;
	byte imNumber = 0;
	byte extNumber = 1;
	byte imSwitch = 0;
	uint16 centerFunction = 0;
	Bytes script;
	// Version 2 and up: function n (from 1) of the TOT, written after the
	// script; an empty one gets no offset.
	std::vector<Bytes> functions;
};

Bytes writeTot(const TotFile &tot);

// A text item of the text table: its rectangle and background, shapes,
// then the text stream (commands and characters) ended by the byte 1, and
// one record per variable mark (0xBA) of the stream.
struct TextShape {
	int16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
	byte command = 0; // kind in the high nibble, colour in the low one
};

struct TextVariable {
	byte format = 0; // kind in bits 0-6, the flow after it in bit 7
	uint16 variable = 0;
};

struct TextItem {
	int16 left = 0, top = 0, right = 0, bottom = 0;
	byte background = 16; // 16 and above: no fill
	std::vector<TextShape> shapes;
	Bytes stream;
	std::vector<TextVariable> variables;
};

Bytes writeTextItem(const TextItem &item);
// Stream commands of a text item.
Bytes textPosition(int16 x, int16 y);
Bytes textFontColor(byte font, byte color);
// The offset of the script's first byte in a written TOT.
uint32 totScriptOffset();

// A text table (also the whole of a language file).
Bytes writeTextTable(const std::vector<Bytes> &texts);

struct ExtItem {
	Bytes data;
	uint16 width = 0;
	int16 height = 1;
	bool packed = false;
	// >= 0: the item lies in the common EXT file at that position.
	int32 commonOffset = -1;
	// Written instead of data.size() when set (to fake large items).
	int32 sizeField = -1;
};

Bytes writeExt(const std::vector<ExtItem> &items);

// The IM file: a table of 32-bit offsets, then the entries.
Bytes writeIm(const std::vector<Bytes> &entries);

} // End of namespace GobFixture

#endif
