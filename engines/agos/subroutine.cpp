/*
 * Turns the scripts in the game's table files into subroutines held in one heap, and finds a
 * subroutine by id, loading the table file that holds it when needed. A lookup goes from
 * getSubroutineByID through the list searches to loadTableFile, which reads subroutines, then
 * their lines, then the opcodes of each line. How many argument bytes follow an opcode is decided
 * by format letters, laid out per game from tables that override one another. Heap contents are
 * linked by offsets, not pointers, and form a stack: resident tables at the bottom, extra tables
 * above them, ordinary tables on top. Loading a layer rewinds the heap to the mark below it, which
 * drops whatever was above. createTableHeap has to run before any load.
 */
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace AGOS {

namespace {

// Each run gives a first opcode, a last opcode (inclusive) and one letter per argument, which
// readSingleOpcode decodes in order. An empty string is a valid opcode without arguments, which
// differs from a null format. This table is the root that the other games except Elvira 1 build
// on, so a change here reaches them wherever they have no run of their own.
const FormatRun kSimon2Formats[] = {
	{ 0, 0, "" }, { 1, 6, "I" }, { 7, 10, "II" }, { 11, 12, "B" }, { 13, 16, "BN" }, { 17, 20, "BB" }, { 21, 22, "II" },
	{ 23, 23, "N" }, { 24, 26, "I" }, { 27, 27, "IN" }, { 28, 28, "IB" }, { 29, 29, "II" }, { 30, 31, "I" },
	{ 32, 33, "II" }, { 34, 34, "IBB" }, { 35, 35, "BIB" }, { 36, 36, "BB" }, { 37, 37, "B" }, { 38, 38, "BI" },
	{ 39, 39, "IB" }, { 40, 41, "B" }, { 42, 44, "BN" }, { 45, 46, "BB" }, { 47, 48, "BN" }, { 49, 50, "BB" },
	{ 51, 51, "BN" }, { 52, 52, "BB" }, { 53, 53, "BN" }, { 54, 54, "B" }, { 55, 55, "I" }, { 56, 57, "IB" },
	{ 58, 58, "II" }, { 59, 60, "I" }, { 61, 61, "IN" }, { 62, 62, "B" }, { 63, 64, "T" }, { 65, 65, "NNNNNB" },
	{ 66, 67, "BT" }, { 68, 68, "T" }, { 69, 69, "" }, { 70, 70, "B" }, { 71, 71, "N" }, { 72, 72, "IBN" },
	{ 73, 75, "I" }, { 76, 76, "NN" }, { 77, 78, "" }, { 79, 79, "IT" }, { 80, 80, "II" }, { 81, 81, "I" },
	{ 82, 82, "B" }, { 83, 83, "" }, { 84, 84, "IB" }, { 85, 85, "IBB" }, { 86, 86, "IIB" }, { 87, 87, "T" },
	{ 88, 89, "" }, { 90, 92, "IB" }, { 93, 93, "B" }, { 94, 94, "BB" }, { 95, 95, "IBB" }, { 96, 96, "NB" },
	{ 97, 97, "N" }, { 98, 98, "NNBNNN" }, { 99, 99, "NN" }, { 100, 100, "" }, { 101, 101, "BNNNNNN" },
	{ 102, 102, "B" }, { 103, 103, "" }, { 104, 105, "B" }, { 106, 106, "BB" }, { 107, 107, "NNNNNIN" },
	{ 108, 110, "N" }, { 111, 111, "NNN" }, { 112, 112, "NBNN" }, { 113, 113, "IBNN" }, { 114, 117, "IB" },
	{ 118, 120, "N" }, { 121, 121, "BI" }, { 122, 123, "" }, { 124, 124, "N" }, { 125, 125, "I" }, { 126, 126, "IBB" },
	{ 127, 127, "NNB" }, { 128, 129, "N" }, { 130, 130, "Ban" }, { 131, 131, "BB" }, { 132, 135, "" },
	{ 136, 136, "IB" }, { 137, 137, "B" }, { 138, 138, "" }, { 139, 139, "II" }, { 140, 140, "" }, { 141, 141, "BI" },
	{ 142, 142, "N" }, { 143, 143, "I" }, { 144, 150, "IB" }, { 151, 151, "BI" }, { 152, 152, "BB" }, { 153, 156, "B" },
	{ 157, 157, "IBB" }, { 158, 158, "IBN" }, { 159, 159, "IB" }, { 160, 160, "B" }, { 161, 161, "BNBN" },
	{ 162, 162, "BBT" }, { 163, 163, "N" }, { 164, 164, "" }, { 165, 165, "Ian" }, { 166, 169, "B" }, { 170, 171, "T" },
	{ 172, 172, "B" }, { 173, 173, "" }, { 174, 174, "I" }, { 175, 176, "" }, { 177, 177, "BBI" }, { 178, 178, "NNBB" },
	{ 179, 179, "BBB" }, { 180, 183, "" }, { 184, 185, "N" }, { 186, 187, "" }, { 188, 188, "BT" }, { 189, 189, "" },
	{ 190, 190, "B" }
};

const FormatRun kSimon2TalkieFormats[] = {
	{ 67, 67, "BTS" }, { 162, 162, "BBTS" }
};

// The null run takes opcodes 188 to 190 away again, although the base table defines them:
// readSingleOpcode then reports a fault instead of reading arguments.
const FormatRun kSimon1Formats[] = {
	{ 98, 98, "NBNNN" }, { 99, 99, "N" }, { 127, 127, "NN" }, { 188, 190, nullptr }
};

const FormatRun kSimon1TalkieFormats[] = {
	{ 67, 67, "BTS" }, { 162, 162, "BBTS" }
};

// Built on the Simon 1 table, so the runs for 188, 189 and 190 bring back opcodes which that table
// had removed, with formats of their own.
const FormatRun kWaxworksFormats[] = {
	{ 88, 88, "T" }, { 89, 89, "T" }, { 161, 161, "" }, { 162, 162, "TB" }, { 163, 163, "TB" }, { 164, 164, "I" },
	{ 165, 165, "N" }, { 167, 173, "INB" }, { 174, 174, "N" }, { 176, 176, "INBB" }, { 177, 177, "B" },
	{ 178, 178, "B" }, { 179, 179, "Ian" }, { 180, 183, "B" }, { 184, 184, "T" }, { 185, 185, "T" }, { 186, 186, "B" },
	{ 188, 188, "I" }, { 189, 189, "" }, { 190, 190, "" }
};

const FormatRun kElvira2Formats[] = {
	{ 65, 65, "I" }, { 66, 66, "I" }, { 67, 67, "" }, { 70, 70, "" }, { 106, 106, "N" }
};

const FormatRun kFeebleFormats[] = {
	{ 131, 131, "" }, { 161, 161, "BNNN" }, { 171, 171, "N" }, { 172, 172, "" }, { 182, 182, "T" }, { 191, 191, "" },
	{ 192, 192, "BBBB" }, { 193, 193, "" }, { 194, 194, "" }, { 195, 195, "BBBB" }, { 196, 199, "B" }
};

const FormatRun kPuzzlePackFormats[] = {
	{ 11, 12, "N" }, { 13, 20, "NN" }, { 34, 34, "IBN" }, { 35, 35, "NIB" }, { 36, 36, "NN" }, { 39, 39, "IN" },
	{ 40, 41, "N" }, { 42, 53, "NN" }, { 62, 62, "N" }, { 66, 66, "BTNN" }, { 136, 136, "IN" }, { 153, 156, "N" },
	{ 157, 157, "IBN" }, { 159, 159, "IN" }
};

// Complete in itself, with no base. Its opcodes run up to 283 and so don't fit in a byte, which is
// why this game's lines carry 16-bit opcodes.
const FormatRun kElvira1Formats[] = {
	{ 0, 7, "I" }, { 8, 11, "II" }, { 12, 13, "F" }, { 14, 17, "FN" }, { 18, 21, "FF" }, { 22, 23, "II" },
	{ 24, 25, "a" }, { 26, 27, "n" }, { 28, 28, "p" }, { 29, 29, "N" }, { 30, 33, "I" }, { 34, 34, "IN" },
	{ 35, 36, "IB" }, { 37, 37, "II" }, { 38, 38, "IB" }, { 39, 39, "N" }, { 40, 42, "" }, { 43, 49, "I" },
	{ 50, 53, "II" }, { 54, 54, "IBF" }, { 55, 55, "FIB" }, { 56, 56, "FF" }, { 57, 57, "N" }, { 58, 58, "NI" },
	{ 59, 59, "IF" }, { 60, 61, "F" }, { 62, 63, "IB" }, { 64, 66, "FN" }, { 67, 68, "FF" }, { 69, 70, "FN" },
	{ 71, 72, "FF" }, { 73, 73, "FN" }, { 74, 74, "FF" }, { 75, 75, "FN" }, { 76, 76, "F" }, { 77, 77, "I" },
	{ 78, 79, "IN" }, { 80, 83, "IB" }, { 84, 84, "II" }, { 85, 86, "I" }, { 87, 87, "IN" }, { 88, 88, "T" },
	{ 89, 89, "F" }, { 90, 90, "" }, { 91, 92, "T" }, { 93, 94, "I" }, { 95, 96, "" }, { 97, 97, "T" }, { 98, 102, "" },
	{ 103, 103, "T" }, { 104, 104, "" }, { 105, 105, "N" }, { 106, 106, "INN" }, { 107, 108, "II" },
	{ 109, 109, "ITN" }, { 110, 111, "ITIN" }, { 112, 112, "I3" }, { 113, 113, "IN" }, { 114, 115, "I" },
	{ 116, 116, "Ivnn" }, { 117, 117, "vnn" }, { 118, 118, "Ivnn" }, { 119, 119, "NN" }, { 120, 120, "IT" },
	{ 121, 121, "INN" }, { 122, 122, "" }, { 123, 125, "N" }, { 126, 126, "T" }, { 127, 127, "v" }, { 128, 131, "" },
	{ 132, 132, "FN" }, { 133, 133, "I" }, { 134, 134, "TN" }, { 135, 135, "IT" }, { 136, 136, "II" },
	{ 137, 137, "I" }, { 138, 138, "" }, { 139, 139, "N" }, { 140, 140, "I" }, { 141, 141, "" }, { 142, 142, "I" },
	{ 143, 143, "NI" }, { 144, 145, "I" }, { 146, 146, "T" }, { 147, 148, "I" }, { 149, 150, "N" }, { 151, 151, "" },
	{ 152, 152, "N" }, { 153, 158, "IF" }, { 159, 159, "T" }, { 160, 162, "IB" }, { 163, 163, "I" }, { 164, 164, "" },
	{ 165, 165, "vnnN" }, { 166, 166, "Ivnn" }, { 167, 169, "T" }, { 170, 170, "IF" }, { 171, 173, "" },
	{ 174, 174, "Ivnn" }, { 175, 175, "IF" }, { 176, 176, "INI" }, { 177, 177, "INN" }, { 178, 178, "IN" },
	{ 179, 179, "II" }, { 180, 180, "IFF" }, { 181, 181, "IIF" }, { 182, 182, "I" }, { 183, 183, "II" },
	{ 184, 185, "I" }, { 186, 187, "IN" }, { 188, 191, "II" }, { 192, 193, "IIN" }, { 194, 194, "IN" },
	{ 195, 195, "II" }, { 196, 197, "IN" }, { 198, 198, "T" }, { 199, 199, "vanpan" }, { 200, 200, "vIpI" },
	{ 201, 202, "T" }, { 203, 204, "" }, { 205, 208, "IN" }, { 209, 209, "N" }, { 210, 210, "INTTT" },
	{ 211, 212, "ITTT" }, { 213, 214, "I" }, { 215, 215, "IN" }, { 216, 216, "I" }, { 217, 217, "" }, { 218, 218, "F" },
	{ 219, 219, "NN" }, { 220, 221, "INN" }, { 222, 222, "INNN" }, { 223, 223, "TF" }, { 224, 224, "NN" },
	{ 225, 225, "N" }, { 226, 226, "NNNNN" }, { 227, 227, "N" }, { 228, 228, "" }, { 229, 229, "NNNNNNN" },
	{ 230, 230, "N" }, { 231, 231, "" }, { 232, 232, "N" }, { 233, 233, "NN" }, { 234, 234, "N" },
	{ 235, 235, "NNNNNIN" }, { 236, 238, "N" }, { 239, 239, "NNN" }, { 240, 240, "NNNN" }, { 241, 241, "INNN" },
	{ 242, 243, "IN" }, { 244, 244, "TT" }, { 245, 247, "I" }, { 248, 248, "TTT" }, { 249, 250, "IN" },
	{ 251, 253, "FN" }, { 254, 256, "N" }, { 257, 257, "NI" }, { 258, 259, "" }, { 260, 260, "N" }, { 261, 261, "I" },
	{ 262, 262, "INN" }, { 263, 263, "NN" }, { 264, 265, "N" }, { 266, 266, "Nan" }, { 267, 267, "NN" },
	{ 268, 274, "" }, { 275, 275, "IF" }, { 276, 276, "N" }, { 277, 279, "" }, { 280, 280, "II" }, { 281, 281, "" },
	{ 282, 282, "NI" }, { 283, 283, "N" }
};

// ARRAYSIZE needs the array itself, so runs has to name one of the arrays above and not a pointer
// to it.
#define FORMAT_TABLE(runs, base) { runs, ARRAYSIZE(runs), base }

const FormatTable kSimon2Table = FORMAT_TABLE(kSimon2Formats, nullptr);
const FormatTable kSimon2TalkieTable = FORMAT_TABLE(kSimon2TalkieFormats, &kSimon2Table);
const FormatTable kSimon1Table = FORMAT_TABLE(kSimon1Formats, &kSimon2Table);
// Three layers deep: opcode 162 is "BBT" from Simon 2, is not touched by Simon 1, and ends as
// "BBTS" here, while 98 keeps the "NBNNN" of Simon 1.
const FormatTable kSimon1TalkieTable = FORMAT_TABLE(kSimon1TalkieFormats, &kSimon1Table);
const FormatTable kWaxworksTable = FORMAT_TABLE(kWaxworksFormats, &kSimon1Table);
const FormatTable kElvira2Table = FORMAT_TABLE(kElvira2Formats, &kWaxworksTable);
const FormatTable kFeebleTable = FORMAT_TABLE(kFeebleFormats, &kSimon2TalkieTable);
const FormatTable kPuzzlePackTable = FORMAT_TABLE(kPuzzlePackFormats, &kFeebleTable);
const FormatTable kElvira1Table = FORMAT_TABLE(kElvira1Formats, nullptr);

#undef FORMAT_TABLE

enum {
	// Has to exceed the highest opcode of every table, which is 283; layFormats silently drops
	// anything at or past this size.
	kFormatTableSize = 300,
	// Elvira 1 writes 16-bit opcodes, ended by 10000, with 198 the comment.
	kElvira1EndOfLine = 10000,
	kElvira1Comment = 198,
	kEndOfLine = 255,
	kComment = 87,
	// Length of the part before the digits in a name such as TABLES07.
	kTableFileStemLength = 6,
	// Where the loader puts every new line: past any line count.
	kAppendLine = 65535
};

// The laid-out table of each game, made once on first use.
struct GameFormats {
	// Also the key by which opcodeFormat finds the entry, compared by address.
	const FormatTable *table;
	// Indexed by opcode. Entries start out null and stay so for opcodes that no run covers.
	const char *letters[kFormatTableSize];
	bool laid;
};

// Needs one entry for each table formatTableFor can return; with an entry missing, opcodeFormat
// would give null for every opcode of that game.
GameFormats gGameFormats[] = {
	{ &kElvira1Table, {}, false }, { &kElvira2Table, {}, false }, { &kWaxworksTable, {}, false },
	{ &kSimon1Table, {}, false }, { &kSimon1TalkieTable, {}, false }, { &kSimon2Table, {}, false },
	{ &kSimon2TalkieTable, {}, false }, { &kFeebleTable, {}, false }, { &kPuzzlePackTable, {}, false }
};

const FormatTable *formatTableFor(int gameType, bool talkie) {
	switch (gameType) {
	case kGameTypeElvira1:
		return &kElvira1Table;
	case kGameTypeElvira2:
		return &kElvira2Table;
	case kGameTypeWaxworks:
		return &kWaxworksTable;
	case kGameTypeSimon1:
		return talkie ? &kSimon1TalkieTable : &kSimon1Table;
	case kGameTypeSimon2:
		return talkie ? &kSimon2TalkieTable : &kSimon2Table;
	case kGameTypeFeeble:
		return &kFeebleTable;
	// Any game type not named above gets the Puzzle Pack formats.
	default:
		return &kPuzzlePackTable;
	}
}

// The file of a name-and-ranges list (a zero-terminated name, then pairs
// of first and last id ended by 0) that holds id; null when none does.
const char *findListedFile(const byte *list, uint32 size, uint id) {
	uint32 pos = 0;
	while (list && pos < size && list[pos]) {
		// The search for the terminator is bounded by the list's size, so an unterminated name
		// ends the lookup instead of running past the data.
		const byte *nameEnd = (const byte *)memchr(list + pos, 0, size - pos);
		if (!nameEnd)
			return nullptr;
		const char *name = (const char *)list + pos;
		pos = (uint32)(nameEnd - list) + 1;
		// A first id of 0 ends the ranges, so id 0 can't start one. The second check covers a list
		// that stops between the two halves of a pair.
		for (; pos + 2 <= size && READ_BE_UINT16(list + pos) != 0; pos += 4) {
			if (pos + 4 > size)
				return nullptr;
			if (READ_BE_UINT16(list + pos) <= id && id <= READ_BE_UINT16(list + pos + 2))
				return name;
		}
		// Steps over the ending zero word to the next name.
		pos += 2;
	}
	return nullptr;
}

} // End of anonymous namespace

// Lays the base first so that the table's own runs overwrite it. For the Puzzle Pack, opcode 11 is
// first set to "B" by Simon 2 and then to "N". A null in a run is copied like any other value,
// which is how a table removes an opcode of its base.
void layFormats(const FormatTable &table, const char **out, uint size) {
	if (table.base)
		layFormats(*table.base, out, size);
	for (uint i = 0; i < table.count; i++) {
		for (uint op = table.runs[i].first; op <= table.runs[i].last && op < size; op++)
			out[op] = table.runs[i].letters;
	}
}

// Returns null for an opcode the game doesn't have, and an empty string for one without arguments;
// callers must keep the two apart. The layout is kept in a global, so it is done once per table
// and not once per engine.
const char *AGOSEngine::opcodeFormat(uint opcode) const {
	const FormatTable *table = formatTableFor(getGameType(), (getFeatures() & kFeatureTalkie) != 0);
	for (GameFormats &g : gGameFormats) {
		if (g.table != table)
			continue;
		if (!g.laid) {
			layFormats(*table, g.letters, kFormatTableSize);
			g.laid = true;
		}
		return opcode < kFormatTableSize ? g.letters[opcode] : nullptr;
	}
	return nullptr;
}

void AGOSEngine::createTableHeap() {
	free(_tableHeap);
	// A size of 0 still allocates one byte, so a null result can only mean that memory ran out.
	_tableHeap = (byte *)calloc(_tableHeapSize ? _tableHeapSize : 1, 1);
	if (!_tableHeap)
		error("Out Of Memory - Tables");
	_tableHeapUsed = 0;
}

// Sizes are rounded up to even, 7 becoming 8, so the 16-bit fields of whatever follows stay
// aligned. The bytes are not cleared: after loadTableFile has rewound the heap they may hold an
// earlier table, so callers must set every field they rely on.
byte *AGOSEngine::allocTableBytes(uint32 size) {
	size = (size + 1) & ~1u;
	// Alignment can push the used count past the heap's size; MIN keeps the unsigned subtraction
	// from wrapping to a huge amount of free space.
	if (size > _tableHeapSize - MIN(_tableHeapUsed, _tableHeapSize)) {
		fault("Tablesheap overflow");
		return nullptr;
	}
	byte *p = _tableHeap + _tableHeapUsed;
	_tableHeapUsed += size;
	return p;
}

// Allocations have even sizes, so a count that isn't a multiple of 4 is off by exactly 2: 10
// becomes 12, and 12 stays.
void AGOSEngine::alignTableHeap() {
	if (_tableHeapUsed & 3)
		_tableHeapUsed += 2;
}

Subroutine *AGOSEngine::subroutineAt(uint32 offset) const {
	// The sentinel is tested first, as it is not an offset. The second test refuses a header that
	// would reach beyond the heap.
	if (offset == kNoSubroutine || offset + kSubroutineSize > _tableHeapSize)
		return nullptr;
	return reinterpret_cast<Subroutine *>(_tableHeap + offset);
}

// The offset counts from the subroutine's own header. Since that header lies at 0, no line can
// have offset 0, and 0 serves as the end of the line list.
ScriptLine *AGOSEngine::lineAt(Subroutine *sub, uint offset) const {
	if (!sub || offset == 0)
		return nullptr;
	const byte *p = reinterpret_cast<const byte *>(sub) + offset;
	if (p + kLongLineHeadSize > _tableHeap + _tableHeapSize)
		return nullptr;
	return reinterpret_cast<ScriptLine *>(const_cast<byte *>(p));
}

// Subroutine 0 is the one whose lines have verb and noun fields in their header, so its code
// starts further in. This must agree with the header sizes used by newScriptLine and
// loadScriptLine.
const byte *AGOSEngine::lineCode(Subroutine *sub, ScriptLine *line) const {
	return reinterpret_cast<const byte *>(line) + (sub->id == 0 ? kLongLineHeadSize : kShortLineHeadSize);
}

uint32 AGOSEngine::newSubroutine(uint id) {
	alignTableHeap();
	byte *p = allocTableBytes(kSubroutineSize);
	if (!p)
		return kNoSubroutine;
	Subroutine *sub = reinterpret_cast<Subroutine *>(p);
	sub->id = (uint16)id;
	sub->firstLine = 0;
	// New subroutines go to the front of the list, so it runs from the newest to the oldest, and
	// restoring an older head cuts off everything loaded since.
	sub->nextSubroutine = _loadedSubroutines;
	_loadedSubroutines = (uint32)(p - _tableHeap);
	return _loadedSubroutines;
}

// A zero word announces another subroutine and any other value ends the table. The stream is
// checked before the word is used, because a failed read gives no usable mark.
bool AGOSEngine::loadSubroutines(Common::ReadStream &in) {
	for (;;) {
		const uint16 mark = in.readUint16BE();
		if (in.ioFailed())
			return fault("loadSubroutines: the table ends inside its subroutines");
		if (mark != 0)
			return true;
		const uint id = in.readUint16BE();
		const uint32 sub = newSubroutine(id);
		if (sub == kNoSubroutine || !loadSubroutineLines(in, sub))
			return false;
		if (_dumpScripts)
			dumpSubroutine(subroutineAt(sub));
	}
}

// Uses the same marks as the subroutines, one level down: zero for another line, anything else for
// the end.
bool AGOSEngine::loadSubroutineLines(Common::ReadStream &in, uint32 sub) {
	for (;;) {
		const uint16 mark = in.readUint16BE();
		if (in.ioFailed())
			return fault("loadSubroutines: the table ends inside its subroutines");
		if (mark != 0)
			return true;
		if (!loadScriptLine(in, sub))
			return false;
	}
}

// The line is gathered in a local buffer because its length is known only at its end mark, and the
// heap needs the size up front. The offset must be that of an existing subroutine.
bool AGOSEngine::loadScriptLine(Common::ReadStream &in, uint32 subOffset) {
	byte buffer[kLineBufferSize];
	Subroutine *sub = subroutineAt(subOffset);
	const bool commandLine = sub->id == 0;
	uint32 pos = 0;
	int16 verb = 0, noun1 = 0, noun2 = 0;
	if (commandLine) {
		verb = (int16)in.readUint16BE();
		noun1 = (int16)in.readUint16BE();
		noun2 = (int16)in.readUint16BE();
	} else if (getGameType() == kGameTypeElvira1) {
		// These lines carry three words in Elvira 1 as well, but their short header has no place
		// for them. They are read to keep the stream in step.
		in.readUint16BE();
		in.readUint16BE();
		in.readUint16BE();
	}
	const bool elvira1 = getGameType() == kGameTypeElvira1;
	for (;;) {
		// Leaves room for the widest opcode, two bytes.
		if (pos + 2 > kLineBufferSize)
			return fault("loadScriptLine: a line of subroutine %d is longer than %d bytes", sub->id, kLineBufferSize);
		uint opcode;
		if (elvira1) {
			opcode = in.readUint16BE();
			WRITE_BE_UINT16(buffer + pos, opcode);
		} else {
			opcode = in.readByte();
			buffer[pos] = (byte)opcode;
		}
		if (in.ioFailed())
			return fault("loadScriptLine: the table ends inside a line of subroutine %d", sub->id);
		if (opcode == (elvira1 ? (uint)kElvira1EndOfLine : (uint)kEndOfLine)) {
			// The end mark is kept as part of the code, so the stored line carries its own
			// terminator.
			pos += elvira1 ? 2 : 1;
			break;
		}
		if (opcode == (elvira1 ? (uint)kElvira1Comment : (uint)kComment)) {
			// The comment's word is skipped and pos stays put, so the next opcode overwrites the
			// comment's and nothing of it reaches the heap.
			in.readUint16BE();
			continue;
		}
		if (!readSingleOpcode(in, buffer, pos))
			return false;
	}

	// The loader appends each line after the last one.
	ScriptLine *line = newScriptLine(subroutineAt(subOffset), kAppendLine, pos);
	if (!line)
		return false;
	if (commandLine) {
		// Only the long header has these fields; in a short one, writing them would run into the
		// code.
		line->verb = verb;
		line->noun1 = noun1;
		line->noun2 = noun2;
	}
	memcpy(reinterpret_cast<byte *>(line) + (commandLine ? kLongLineHeadSize : kShortLineHeadSize), buffer, pos);
	return true;
}

// Allocates a line with room for codeSize bytes and links it in; the code, and for subroutine 0
// the verb and nouns, are left to the caller. Position 0 puts it first. With lines A and B
// present, 1 gives A, new, B, while 2 or more gives A, B, new.
ScriptLine *AGOSEngine::newScriptLine(Subroutine *sub, uint where, uint32 codeSize) {
	if (!sub)
		return nullptr;
	const uint32 subOffset = (uint32)(reinterpret_cast<byte *>(sub) - _tableHeap);
	const uint headSize = sub->id == 0 ? kLongLineHeadSize : kShortLineHeadSize;
	byte *p = allocTableBytes(headSize + codeSize);
	if (!p)
		return nullptr;
	// Offsets count from the subroutine.
	const uint32 offset = (uint32)(p - _tableHeap) - subOffset;
	// Links are 16 bits wide, so a line further than 65535 bytes from its subroutine couldn't be
	// reached.
	if (offset > 0xFFFF) {
		fault("loadScriptLine: subroutine %d is longer than 64 KB", sub->id);
		return nullptr;
	}
	ScriptLine *line = reinterpret_cast<ScriptLine *>(p);
	if (sub->firstLine == 0 || where == 0) {
		// In an empty subroutine firstLine is 0, so this also writes the correct end of the list.
		line->nextLine = sub->firstLine;
		sub->firstLine = (uint16)offset;
		return line;
	}
	// After the where-th line, or after the last when there are fewer.
	ScriptLine *previous = lineAt(sub, sub->firstLine);
	for (uint n = 1; n < where && previous->nextLine; n++)
		previous = lineAt(sub, previous->nextLine);
	line->nextLine = previous->nextLine;
	previous->nextLine = (uint16)offset;
	return line;
}

// Expects the opcode already written at pos and moves pos past it and its arguments. Arguments are
// stored in a compact form that differs from the file's. Reads aren't checked here: loadScriptLine
// tests the stream after the next opcode, where a table that ended early shows up.
bool AGOSEngine::readSingleOpcode(Common::ReadStream &in, byte *buffer, uint32 &pos) {
	const bool elvira1 = getGameType() == kGameTypeElvira1;
	const uint opcode = elvira1 ? READ_BE_UINT16(buffer + pos) : buffer[pos];
	const char *letters = opcodeFormat(opcode);
	if (!letters)
		return fault("Unable to locate opcode table. Perhaps you are using the wrong game target?");
	pos += elvira1 ? 2 : 1;
	for (const char *l = letters; *l; l++) {
		// The longest argument takes 3 bytes in the line.
		if (pos + 3 > kLineBufferSize)
			return fault("loadScriptLine: a line is longer than %d bytes", kLineBufferSize);
		switch (*l) {
		case 'B':
			// Elvira 1 stores a whole word here. Elsewhere it is one byte, except that 255 is
			// followed by a second byte and both are kept, so the argument's length varies.
			if (elvira1) {
				WRITE_BE_UINT16(buffer + pos, in.readUint16BE());
				pos += 2;
			} else {
				const byte b = in.readByte();
				buffer[pos++] = b;
				if (b == 255)
					buffer[pos++] = in.readByte();
			}
			break;
		case 'I': {
			const uint kind = in.readUint16BE();
			int16 value;
			// These kinds have no reference in the file and become their own negative: kind 5 is
			// stored as -5. Reading four more bytes for them would put the stream out of step.
			if (kind == 1 || kind == 3 || kind == 5 || kind == 7 || kind == 9) {
				value = (int16)-(int)kind;
			} else {
				const uint32 reference = in.readUint32BE();
				// All ones becomes 0; any other reference is raised by 2 and cut to 16 bits, so 10
				// is stored as 12.
				value = reference == 0xFFFFFFFF ? 0 : (int16)(reference + 2);
			}
			WRITE_BE_UINT16(buffer + pos, (uint16)value);
			pos += 2;
			break;
		}
		case 'T': {
			const uint kind = in.readUint16BE();
			uint16 value;
			// Kinds 0 and 3 stand alone and become the fixed values 0xFFFF and 0xFFFD. Any other
			// kind is followed by a 32-bit number, of which the low 16 bits are kept.
			if (kind == 0)
				value = 0xFFFF;
			else if (kind == 3)
				value = 0xFFFD;
			else
				value = (uint16)in.readUint32BE();
			WRITE_BE_UINT16(buffer + pos, value);
			pos += 2;
			break;
		}
		case 'N':
		case 'F':
		case 'S':
		case 'a':
		case 'n':
		case 'p':
		case 'v':
		// All these letters copy one word unchanged.
		case '3':
			WRITE_BE_UINT16(buffer + pos, in.readUint16BE());
			pos += 2;
			break;
		default:
			return fault("readSingleOpcode: Bad cmd table entry %c", *l);
		}
	}
	return true;
}

// Returns a stream placed at the start of the table. It is either a new file that the caller owns
// or the shared game file, so it has to be handed back through releaseTablesFile and not deleted
// directly.
Common::SeekableReadStream *AGOSEngine::openTablesFile(const char *name) {
	if (getFeatures() & kFeatureOldBundle) {
		// The names come from the game's list of table files.
		if (!Common::isNameInsideFolder(name))
			error("openTablesFile: '%s' names a file outside the game's folders", name);
		Common::File *f = new Common::File();
		if (!f->open(name))
			error("openTablesFile: Can't open '%s'", name);
		return f;
	}
	const uint number = strlen(name) > kTableFileStemLength ? (uint)atoi(name + kTableFileStemLength) : 0;
	// Table numbers count from 1: TABLES07 is entry _subroutineIndexBase + 6.
	const uint k = _subroutineIndexBase + number - 1;
	if (!_gameFile || k >= _gameOffsetCount || _gameOffsets[k] > _gameFile->size())
		error("openTablesFile: Can't open '%s'", name);
	_gameFile->seek(_gameOffsets[k]);
	return _gameFile;
}

void AGOSEngine::releaseTablesFile(Common::SeekableReadStream *in) {
	// The shared game file stays open for later loads.
	if (in != _gameFile)
		delete in;
}

AGOSEngine::HeapMark AGOSEngine::loadTableFile(const char *name, const HeapMark &base) {
	// Whatever lay above the base goes, the loaded texts with it.
	_tableHeapUsed = base.used;
	_loadedSubroutines = base.subroutines;
	// A minimum above the maximum makes the range empty.
	_localStringMin = 1;
	_localStringMax = 0;
	Common::SeekableReadStream *in = openTablesFile(name);
	const bool ok = loadSubroutines(*in);
	// Comes before the fault is acted on, so that a separately opened file is released in either
	// case.
	releaseTablesFile(in);
	if (!ok)
		failOnFault();
	// Makes the returned mark a multiple of 4, ready as the base of the next layer.
	alignTableHeap();
	return { _tableHeapUsed, _loadedSubroutines };
}

void AGOSEngine::loadTablesAboveExtraTables(const char *name) {
	_loadedTablesEnd = loadTableFile(name, _extraTablesEnd);
	// allocTableBytes already refuses to overrun the heap, but the final alignment isn't checked
	// there and can add 2 bytes.
	if (_tableHeapUsed > _tableHeapSize)
		error("loadTablesIntoMem: Out of table memory");
}

bool AGOSEngine::loadXTablesIntoMem(uint id) {
	if (!_extraTableListData)
		return false;
	const char *name = findListedFile(_extraTableListData, _extraTableListSize, id);
	if (!name) {
		debug(1, "loadXTablesIntoMem: didn't find %d", id);
		return false;
	}
	// Extra tables sit directly on the resident ones, so loading them also discards the ordinary
	// tables. Both marks therefore end up at the same place.
	_loadedTablesEnd = _extraTablesEnd = loadTableFile(name, _residentTablesEnd);
	return true;
}

// This list has a 32-byte head and then 6-byte entries: first id, last id, and the file number in
// the fifth byte. The words 100 and 200 followed by the byte 7 send id 150 to TABLES07. A first id
// of 0 ends the list.
bool AGOSEngine::loadTablesIntoMem(uint id) {
	if (!_tableListData)
		return false;
	const byte *list = _tableListData;
	const uint32 headSize = 32, entrySize = 6;
	for (uint32 pos = headSize; pos + entrySize <= _tableListSize; pos += entrySize) {
		const uint first = READ_BE_UINT16(list + pos), last = READ_BE_UINT16(list + pos + 2);
		if (first == 0)
			break;
		if (first <= id && id <= last) {
			char name[16];
			snprintf(name, sizeof(name), "TABLES%.2d", list[pos + 4]);
			loadTablesAboveExtraTables(name);
			return true;
		}
	}
	debug(1, "loadTablesIntoMem: didn't find %d", id);
	return false;
}

bool AGOSEngine_Waxworks::loadTablesIntoMem(uint id) {
	if (!_tableListData)
		return false;
	const char *listed = findListedFile(_tableListData, _tableListSize, id);
	if (!listed) {
		debug(1, "loadTablesIntoMem: didn't find %d", id);
		return false;
	}
	char name[40];
	snprintf(name, sizeof(name), getPlatform() == Common::kPlatformAcorn ? "%s.DAT" : "%s", listed);
	loadTablesAboveExtraTables(name);
	// Gets the listed name without the Acorn suffix, because the tail of this name may become part
	// of an effects file's name.
	loadTableEffects(listed);
	return true;
}

void AGOSEngine::loadTableEffects(const char *tableName) {
	// The effects of a table file are numbered like it: the digits after
	// the first six characters of its name.
	if (strlen(tableName) <= kTableFileStemLength || !_sound)
		return;
	const uint number = (uint)atoi(tableName + kTableFileStemLength);
	if (getGameType() == kGameTypeSimon2) {
		// Counted from 1 like the tables, but from another base: TABLES12 is entry
		// _tablesIndexBase + 11. A missing entry only gives a warning, and the table stays loaded.
		const uint entry = number + _tablesIndexBase - 1;
		if (!_gameFile || entry >= _gameOffsetCount) {
			warning("loadTableEffects: no effects entry %d in the game file", entry);
			return;
		}
		_sound->loadSfxTable(_gameFile, _gameOffsets[entry]);
	} else if (getGameType() == kGameTypeSimon1 && getPlatform() == Common::kPlatformWindows) {
		// For these two numbers no effects file is read.
		if (number == 1 || number == 30)
			return;
		char name[40];
		// TABLES05 becomes SFXXXX05.
		snprintf(name, sizeof(name), "SFXXXX%s", tableName + kTableFileStemLength);
		// The name comes from the game's list of table files.
		if (!Common::isNameInsideFolder(name))
			error("loadTableEffects: '%s' names a file outside the game's folders", name);
		_sound->readSfxFile(name);
	}
}

// Searches from the newest, so if an id was loaded twice the later one is found. The heap can't
// hold more than its size divided by kSubroutineSize subroutines, so the step limit ends the walk
// even if damaged links form a circle.
Subroutine *AGOSEngine::findLoadedSubroutine(uint id) const {
	uint steps = 0;
	for (Subroutine *sub = subroutineAt(_loadedSubroutines); sub && steps < _tableHeapSize / kSubroutineSize;
		 sub = subroutineAt(sub->nextSubroutine), steps++) {
		if (sub->id == id)
			return sub;
	}
	return nullptr;
}

// Tries what is loaded, then the extra tables, then the ordinary ones, and searches again after
// each load. A load rewinds the heap, so pointers from earlier calls may afterwards refer to
// overwritten bytes and should be looked up again. Returns null when the id isn't found.
Subroutine *AGOSEngine::getSubroutineByID(uint id) {
	_lastSubroutineId = id;
	Subroutine *sub = findLoadedSubroutine(id);
	if (!sub && loadXTablesIntoMem(id))
		sub = findLoadedSubroutine(id);
	if (!sub && loadTablesIntoMem(id))
		sub = findLoadedSubroutine(id);
	if (!sub)
		debug(0, "getSubroutineByID: subroutine %d not found", id);
	return sub;
}

} // End of namespace AGOS
