/*
 * Loads the compact file into one block of words and hands out pointers into it by 16-bit id.
 * Loading walks the file front to back through a bounded reader, since a section's place follows
 * from the sizes before it, and fills four parallel tables of pointers, names, sizes and types
 * indexed by list and slot. Later lookups go through these tables, and script field numbers are
 * translated from their old layout to words of the live records. The stream stays open for the
 * database's life because the reset data is read from it on demand.
 */
#include "engines/sky/compact.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/str.h"
#include "common/stream.h"
#include "gui/message.h"
#include "engines/sky/sky.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

namespace Sky {

namespace {

const char *const kCompactFileName = "sky.cpt";
// The compact file is not on the game's data disk: the player fetches it
// from the project's site and puts it beside the game's files. Without a
// full stop: the fatal error adds its own "!".
const char *const kWhereToGetIt = "www.zivezez.org";

// Ids carry the list in 4 bits and the index in 12.
const uint16 kMaxDataLists = 16;
const uint16 kMaxListLength = 4096;

const char *const kTypeNames[] = {
	"null", "COMPACT", "TURNTABLE", "ANIM SEQ", "UNKNOWN", "GETTOTABLE", "AR BUFFER", "MAIN LIST"
};

// Script field numbers address an older layout of the record in which some
// fields were 32 bits wide. Record numbers 0 to 113 map to these byte
// offsets; the odd numbers and the halves that no longer exist map to the
// logic word at 0.
enum {
	// Numbers 0 to 113 address the record, then four blocks of 144 follow, one per mega set: 44
	// numbers for the set and 100 for its turn table. 114 + 4 * 144 = 690, hence the last number
	// 689.
	kRecordFieldNumbers = 114,
	kMegaSetFieldNumbers = 44,
	kTurnTableFieldNumbers = 100,
	kMegaSetStride = 144
};

uint16 recordFieldOffset(uint16 n) {
	if (n & 1)
		return 0;
	if (n <= 10)
		return n;
	// Field 14 leads to byte 12, which is x. The even numbers 12, 50, 100 and 110 are in none of
	// these ranges and fall through to 0.
	if ((n >= 14 && n <= 48) || (n >= 52 && n <= 98) || (n >= 102 && n <= 108))
		return n - 2;
	if (n == 112)
		return offsetof(Compact, megaSet);
	return 0;
}

// Local number within a mega set: walkWidth .. walkUpAnim stand where they
// were, the animations after it were 32 bits wide.
uint16 megaSetFieldOffset(uint16 m) {
	// Offset 0 here is the set's walkWidth. Number 16 becomes 10 + 4 / 2 = 12, the byte of
	// walkLeftAnim.
	if (m & 1)
		return 0;
	if (m <= 8)
		return m;
	if (m % 4 == 0 && m >= 12 && m <= 40)
		return (uint16)(10 + (m - 12) / 2);
	return 0;
}

Common::String formatted(const char *format, ...) GCC_PRINTF(1, 2);

Common::String formatted(const char *format, ...) {
	char buf[256];
	va_list va;
	va_start(va, format);
	vsnprintf(buf, sizeof(buf), format, va);
	va_end(va);
	return Common::String(buf);
}

// A bounded cursor over the compact file. A read that would run past its
// end fails, reads zeros from then on and keeps the first problem.
class CompactFileReader {
public:
	explicit CompactFileReader(Common::SeekableReadStream *file) : _file(file), _size(file->size()) {}

	// 64 bits: a count of words from the file may be anything.
	bool need(uint64 bytes, const char *what) {
		// A position past the end is caught first, since _size - pos would wrap round. Nothing is
		// read here, and after the first problem the answer stays false.
		const uint32 pos = _file->pos();
		if (_problem.empty() && (pos > _size || bytes > _size - pos))
			fail(formatted("The \"sky.cpt\" file is damaged: its %s run past its end", what));
		return _problem.empty();
	}
	uint16 word(const char *what) {
		return need(2, what) ? _file->readUint16LE() : 0;
	}
	uint32 dword(const char *what) {
		return need(4, what) ? _file->readUint32LE() : 0;
	}
	bool words(uint16 *out, uint32 count, const char *what) {
		if (!need((uint64)count * 2, what))
			return false;
		// One read for the block: the file holds tens of thousands of
		// little-endian words, in the host's order (common/endian.h).
		_file->read(out, count * 2);
		return true;
	}
	// Returns false so that a caller can pass the result straight on. The first problem is the one
	// kept, as the zeros read after it may cause others.
	bool fail(const Common::String &problem) {
		if (_problem.empty())
			_problem = problem;
		return false;
	}
	bool failed() const { return !_problem.empty(); }
	const Common::String &problem() const { return _problem; }
	uint32 size() const { return _size; }

private:
	Common::SeekableReadStream *_file;
	uint32 _size;
	Common::String _problem;
};

// A buffer of words read from the file, freed on every way out.
struct WordBuffer {
	// The words start as 0, and the extra one gives a count of 0 an element too.
	explicit WordBuffer(uint32 count) : words(new uint16[count + 1]()) {}
	~WordBuffer() { delete[] words; }
	// A copy would free the same array a second time.
	WordBuffer(const WordBuffer &) = delete;
	WordBuffer &operator=(const WordBuffer &) = delete;
	uint16 *words;
};

// The names are consecutive zero-terminated strings taken in turn; null
// when they have run out.
class NameCursor {
public:
	NameCursor(const char *text, uint32 size) : _text(text), _size(size), _pos(0) {}
	// The result points into the text itself and lives as long as that does. A last name without
	// its zero counts as run out.
	const char *next() {
		const char *name = _text + _pos;
		const void *end = _pos < _size ? memchr(name, 0, _size - _pos) : 0;
		if (!end)
			return 0;
		_pos += (uint32)((const char *)end - name) + 1;
		return name;
	}

private:
	const char *_text;
	uint32 _size;
	uint32 _pos;
};

// The problem, then where to fetch the file.
void showCompactFileDialog(const char *problemAndRequest) {
	GUI::MessageDialog dialog(formatted("%s%s", problemAndRequest, kWhereToGetIt), "OK");
	dialog.runModal();
}

} // End of anonymous namespace

CompactDatabase::CompactDatabase()
	: _savedIdCount(0), _savedIds(0), _numDataLists(0), _dataListLen(0), _compactData(0), _compactDataWords(0),
	  _nameText(0), _compacts(0), _cptNames(0), _sizes(0), _types(0), _sourceFile(0), _resetDataOffset(0),
	  _nowhere(0) {
	Common::File *file = new Common::File();
	if (!file->open(kCompactFileName)) {
		delete file;
		showCompactFileDialog("Unable to find \"sky.cpt\" file!\nPlease download it from ");
		error("Unable to find \"sky.cpt\" file\nPlease download it from %s", kWhereToGetIt);
	}
	_sourceFile = file;
	// Looks at the version ahead of load, which starts again from the first byte. The size dialog
	// is for a file of version 0; load reports an unknown version in its own words.
	const uint16 version = file->size() >= 2 ? file->readUint16LE() : 0;
	file->seek(0, SEEK_SET);
	if (version == 0 && file->size() != kCompactFileSize)
		showCompactFileDialog("The \"sky.cpt\" file has an incorrect size.\nPlease (re)download it from ");
	const Common::String problem = load();
	if (!problem.empty())
		error("%s", problem.c_str());
}

CompactDatabase::CompactDatabase(Common::SeekableReadStream *source, Common::String &problem)
	: _savedIdCount(0), _savedIds(0), _numDataLists(0), _dataListLen(0), _compactData(0), _compactDataWords(0),
	  _nameText(0), _compacts(0), _cptNames(0), _sizes(0), _types(0), _sourceFile(source), _resetDataOffset(0),
	  _nowhere(0) {
	problem = load();
}

// Returns an empty string on success. A return part way leaves what was read in the members, where
// the destructor finds it, so the arrays allocated here go straight into a member or a WordBuffer.
Common::String CompactDatabase::load() {
	CompactFileReader in(_sourceFile);
	if (in.size() >= 2 && in.word("version") != 0)
		return "unknown \"sky.cpt\" version";
	if (in.size() != kCompactFileSize)
		return formatted("Incorrect sky.cpt size (%d, expected: %d)", (int)in.size(), (int)kCompactFileSize);

	const uint16 lists = in.word("lists");
	if (lists > kMaxDataLists)
		return formatted("The \"sky.cpt\" file is damaged: %d data lists", lists);
	_dataListLen = new uint16[lists]();
	if (!in.words(_dataListLen, lists, "list lengths"))
		return in.problem();
	for (uint16 list = 0; list < lists; list++) {
		// A 12-bit index ends at 4095; a longer list would run into the ids of the next one.
		if (_dataListLen[list] > kMaxListLength)
			return formatted("The \"sky.cpt\" file is damaged: list %d has %d compacts", list, _dataListLen[list]);
	}
	// From here the destructor walks the lists, so nothing may return before the loop below has
	// filled the outer tables.
	_numDataLists = lists;
	_compacts = new Compact **[lists];
	_cptNames = new const char **[lists];
	_sizes = new uint16 *[lists];
	_types = new uint16 *[lists];
	for (uint16 list = 0; list < lists; list++) {
		const uint16 len = _dataListLen[list];
		_compacts[list] = new Compact *[len]();
		_cptNames[list] = new const char *[len]();
		_sizes[list] = new uint16[len]();
		_types[list] = new uint16[len]();
	}

	// Every data word comes from the descriptors, so the raw size cannot
	// exceed the file. A record's worth of zeros behind the data keeps a
	// field read of the last, short compact inside the buffer.
	const uint32 rawSize = in.dword("raw size");
	if (rawSize > in.size() / 2)
		return formatted("The \"sky.cpt\" file is damaged: %u data words", rawSize);
	_compactDataWords = rawSize;
	_compactData = new uint16[rawSize + kCompactWords]();

	const uint32 sourceSize = in.dword("descriptor size");
	// Checked before the buffer is allocated, so that a damaged count cannot ask for gigabytes.
	if (!in.need((uint64)sourceSize * 2, "descriptors"))
		return in.problem();
	WordBuffer source(sourceSize);
	in.words(source.words, sourceSize, "descriptors");

	const uint32 nameSize = in.dword("name size");
	if (!in.need(nameSize, "names"))
		return in.problem();
	_nameText = new char[nameSize + 1];
	_sourceFile->read(_nameText, nameSize);
	_nameText[nameSize] = 0;
	NameCursor names(_nameText, nameSize);
	const char *const noNames = "The \"sky.cpt\" file is damaged: it has fewer names than compacts";

	// A filled slot takes a size word, a type word and its data: a size of 3 uses five descriptor
	// words and three data words. Names are taken in this same order, first for the filled slots
	// and then for the links.
	uint32 srcPos = 0, rawPos = 0;
	for (uint16 list = 0; list < _numDataLists; list++) {
		for (uint16 index = 0; index < _dataListLen[list]; index++) {
			if (srcPos >= sourceSize)
				return formatted("The \"sky.cpt\" file is damaged: its descriptors end at compact %d,%d", list, index);
			const uint16 size = source.words[srcPos++];
			// An empty slot takes no type and no name; a link may fill it later.
			if (size == 0)
				continue;
			if (srcPos + 1 + size > sourceSize || rawPos + size > rawSize)
				return formatted("The \"sky.cpt\" file is damaged: compact %d,%d runs past the data", list, index);
			_types[list][index] = source.words[srcPos++];
			_sizes[list][index] = size;
			memcpy(_compactData + rawPos, source.words + srcPos, size * 2);
			// The record can be shorter than Compact; fields past its size belong to whatever
			// follows it in the buffer.
			_compacts[list][index] = (Compact *)(_compactData + rawPos);
			_cptNames[list][index] = names.next();
			if (!_cptNames[list][index])
				return noNames;
			srcPos += size;
			rawPos += size;
		}
	}

	const uint16 linkCount = in.word("links");
	for (uint16 i = 0; i < linkCount && !in.failed(); i++) {
		const uint16 dlincId = in.word("links");
		const uint16 target = in.word("links");
		const uint16 list = dlincId >> 12, index = dlincId & 0xFFF;
		if (!((list < _numDataLists) && (index < _dataListLen[list]) && (_compacts[list][index] == NULL)))
			return formatted("Assertion failed ((dlincId >> 12) < _numDataLists) && ((dlincId & 0xFFF) < _dataListLen[dlincId >> 12]) && (_compacts[dlincId >> 12][dlincId & 0xFFF] == NULL) (%s, %d)", __FILE__, __LINE__);
		if (!validId(target))
			return formatted("The \"sky.cpt\" file is damaged: link %04X leads to %04X, which does not exist", dlincId, target);
		// A link shares the target's words, so a change through either id shows through both. The
		// target may be a link itself if that one was resolved earlier.
		_compacts[list][index] = _compacts[target >> 12][target & 0xFFF];
		_sizes[list][index] = _sizes[target >> 12][target & 0xFFF];
		_types[list][index] = _types[target >> 12][target & 0xFFF];
		if (_cptNames[list][index] != NULL)
			return formatted("Assertion failed _cptNames[dlincId >> 12][dlincId & 0xFFF] == NULL (%s, %d)", __FILE__, __LINE__);
		_cptNames[list][index] = names.next();
		if (!_cptNames[list][index])
			return noNames;
	}

	// The differences turn the compacts into those of one early floppy
	// release; the others read past them.
	const uint16 diffCount = in.word("differences");
	const uint16 diffSize = in.word("differences");
	WordBuffer diffs(diffSize);
	const uint16 *diffBuf = diffs.words;
	if (!in.words(diffs.words, diffSize, "differences"))
		return in.problem();
	if (SkyEngine::_state.dataVersion == 288) {
		uint32 diffPos = 0;
		for (uint16 i = 0; i < diffCount; i++) {
			if (diffPos + 3 > diffSize)
				break;
			const uint16 id = diffBuf[diffPos], offset = diffBuf[diffPos + 1], len = diffBuf[diffPos + 2];
			diffPos += 3;
			if (diffPos + len > diffSize)
				break;
			// compactAt stops the game on an unknown id, so validId has to come before it. The
			// offset and length count words: offset 4 with length 2 replaces words 4 and 5.
			if (id == kNoCompact || !validId(id) || !compactAt(id) || (uint32)offset + len > _sizes[id >> 12][id & 0xFFF])
				return formatted("The \"sky.cpt\" file is damaged: a difference for compact %04X lies outside it", id);
			memcpy((uint16 *)compactAt(id) + offset, diffBuf + diffPos, len * 2);
			diffPos += len;
		}
		if (diffPos != diffSize)
			return formatted("Assertion failed diffPos == (diffBuf + diffSize) (%s, %d)", __FILE__, __LINE__);
	}

	// The order of these ids is the order of the compacts in a saved game.
	_savedIdCount = in.word("save ids");
	_savedIds = new uint16[_savedIdCount + 1]();
	if (!in.words(_savedIds, _savedIdCount, "save ids"))
		return in.problem();
	// The reset data starts here; buildResetData seeks back to this place on each call.
	_resetDataOffset = _sourceFile->pos();
	return in.problem();
}

CompactDatabase::~CompactDatabase() {
	// The compact and name pointers lead into these two blocks, so the loop below frees just the
	// tables.
	delete[] _compactData;
	delete[] _nameText;
	delete[] _savedIds;
	for (uint16 list = 0; list < _numDataLists && _compacts; list++) {
		delete[] _compacts[list];
		delete[] _cptNames[list];
		delete[] _sizes[list];
		delete[] _types[list];
	}
	delete[] _compacts;
	delete[] _cptNames;
	delete[] _sizes;
	delete[] _types;
	delete[] _dataListLen;
	delete _sourceFile;
}

// Says that the slot exists, not that it is filled.
bool CompactDatabase::validId(uint16 cptId) const {
	return (cptId >> 12) < _numDataLists && (cptId & 0xFFF) < _dataListLen[cptId >> 12];
}

// Gives null for kNoCompact and for an empty slot; another id outside the lists stops the game, so
// ids from a file need a check first.
Compact *CompactDatabase::compactAt(uint16 cptId) {
	if (cptId == kNoCompact)
		return 0;
	if (!validId(cptId))
		error("Assertion failed ((cptId >> 12) < _numDataLists) && ((cptId & 0xFFF) < _dataListLen[cptId >> 12]) (%s, %d)", __FILE__, __LINE__);
	const uint16 list = cptId >> 12, index = cptId & 0xFFF;
	debug(8, "Loading Compact %s [%s] (%04X=%d,%d)", _cptNames[list][index] ? _cptNames[list][index] : "(null)",
	      typeName(_types[list][index]), cptId, list, index);
	return _compacts[list][index];
}

Compact *CompactDatabase::compactInfo(uint16 cptId, uint16 *size, uint16 *type, char *name) {
	Compact *cpt = compactAt(cptId);
	const bool known = cptId != kNoCompact;
	// compactAt has already stopped on an unknown id, so these indexes fit the tables unless the
	// id is kNoCompact, which known keeps out.
	const uint16 list = cptId >> 12, index = cptId & 0xFFF;
	if (size)
		*size = known ? _sizes[list][index] : 0;
	if (type)
		*type = known ? _types[list][index] : 0;
	if (name) {
		const char *n = known ? _cptNames[list][index] : 0;
		strncpy(name, n ? n : "(null)", 255);
		name[255] = 0;
	}
	return cpt;
}

uint16 CompactDatabase::compactSize(uint16 cptId) const {
	return validId(cptId) ? _sizes[cptId >> 12][cptId & 0xFFF] : 0;
}

// A linked compact is found under the lowest of its ids. The 0 for not found is also the id of the
// first slot of list 0.
uint16 CompactDatabase::getId(const Compact *cpt) const {
	for (uint16 list = 0; list < _numDataLists; list++) {
		for (uint16 index = 0; index < _dataListLen[list]; index++) {
			if (_compacts[list][index] == cpt)
				return (uint16)(list << 12 | index);
		}
	}
	debug(1, "Id for Compact %p wasn't found", (const void *)cpt);
	return 0;
}

uint16 CompactDatabase::idOfCompact(const char *name) const {
	for (uint16 list = 0; list < _numDataLists; list++) {
		for (uint16 index = 0; index < _dataListLen[list]; index++) {
			const char *n = _cptNames[list][index];
			if (n && Common::String(n).equalsIgnoreCase(name))
				return (uint16)(list << 12 | index);
		}
	}
	debug(1, "Id for Compact %s wasn't found", name);
	return 0;
}

// mode counts bytes over the eight script words from level0Script to level3Resume: mode 4 is
// level1Script.
uint16 *CompactDatabase::getSub(Compact *cpt, uint16 mode) {
	if (mode > 14 || (mode & 1))
		error("Invalid Mode (%d)", mode);
	return &cpt->level0Script + mode / 2;
}

uint16 *CompactDatabase::animListPointer(Compact *cpt) {
	uint16 *list = (uint16 *)compactAt(cpt->animListId);
	if (!list)
		return 0;
	const uint16 size = compactSize(cpt->animListId);
	if (cpt->animListPos >= size) {
		warning("Animation position %d lies outside compact %04X (%d words)", cpt->animListPos, cpt->animListId, size);
		// Reset each time because a caller may have written through the pointer it got before.
		_nowhere = 0;
		return &_nowhere;
	}
	return list + cpt->animListPos;
}

// The field holds an offset in the old layout, 144 bytes per set: 288 selects megaSets[2].
MegaSet *CompactDatabase::megaSetOf(Compact *cpt) {
	if (cpt->megaSet % kMegaSetStride != 0 || cpt->megaSet / kMegaSetStride > 3)
		error("Invalid MegaSet (%d)", cpt->megaSet);
	return &cpt->megaSets[cpt->megaSet / kMegaSetStride];
}

// The table has five rows of five words, so dir 2 starts at word 10; a compact shorter than 25
// words is refused with null.
uint16 *CompactDatabase::turnTableOf(Compact *cpt, uint16 dir) {
	if (dir > 4)
		error("No TurnTable (%d) in MegaSet (%d)", dir, cpt->megaSet);
	const uint16 tableId = megaSetOf(cpt)->turnTable;
	uint16 *table = (uint16 *)compactAt(tableId);
	if (!table || compactSize(tableId) < 25) {
		warning("Turn table %04X of mega set %d is missing", tableId, cpt->megaSet);
		return 0;
	}
	return table + dir * 5;
}

uint16 *CompactDatabase::fieldPointer(Compact *cpt, uint16 fieldNo) {
	uint16 *words = (uint16 *)cpt;
	if (fieldNo < kRecordFieldNumbers)
		return words + recordFieldOffset(fieldNo) / 2;
	if (fieldNo > CompactDatabase::kLastFieldNumber)
		error("Offset %X out of bounds of compact", fieldNo);
	// Field 274 is 160 past the record: set 1, local number 16, its walkLeftAnim.
	const uint16 local = (uint16)((fieldNo - kRecordFieldNumbers) % kMegaSetStride);
	const uint16 set = (uint16)((fieldNo - kRecordFieldNumbers) / kMegaSetStride);
	MegaSet *megaSet = &cpt->megaSets[set];
	if (local < kMegaSetFieldNumbers)
		return (uint16 *)megaSet + megaSetFieldOffset(local) / 2;
	const uint16 turnWord = (uint16)(local - kMegaSetFieldNumbers);
	uint16 *table = (uint16 *)compactAt(megaSet->turnTable);
	if (!table || compactSize(megaSet->turnTable) < 25) {
		warning("Turn table %04X of mega set %d is missing", megaSet->turnTable, set);
		_nowhere = 0;
		return &_nowhere;
	}
	// Old table entries were 4 bytes wide: local number 52 is 8 bytes in, word 2. The numbers
	// between entries fall back to word 0.
	return table + (turnWord % 4 == 0 ? turnWord / 4 : 0);
}

// The caller owns the returned array. The stream holds the base words and then patches, one group
// per version with pairs of position and value. The base alone is not returned, so a version needs
// a group even when it has no pairs.
uint16 *CompactDatabase::buildResetData(uint16 dataVersion, uint16 *sizeOut) {
	_sourceFile->seek(_resetDataOffset, SEEK_SET);
	CompactFileReader in(_sourceFile);
	const uint16 size = in.word("reset data");
	uint16 *data = new uint16[size + 1]();
	in.words(data, size, "reset data");
	const uint16 patchCount = in.word("reset patches");
	for (uint16 p = 0; p < patchCount; p++) {
		const uint16 version = in.word("reset patches");
		const uint16 count = in.word("reset patches");
		if (in.failed())
			break;
		if (version != dataVersion) {
			// A group of another version is skipped whole, 4 bytes per pair.
			if (in.need((uint64)count * 4, "reset patches"))
				_sourceFile->seek(count * 4, SEEK_CUR);
			continue;
		}
		for (uint16 i = 0; i < count; i++) {
			const uint16 pos = in.word("reset patches");
			const uint16 value = in.word("reset patches");
			if (pos < size)
				data[pos] = value;
			else
				warning("Reset patch of version %d writes word %d of %d", version, pos, size);
		}
		if (sizeOut)
			*sizeOut = size;
		return data;
	}
	// Reached when no group matched or the stream ran out.
	delete[] data;
	if (in.failed())
		error("%s", in.problem().c_str());
	error("Unable to find reset data for Beneath a Steel Sky Version 0.0%03d", dataVersion);
}

const char *CompactDatabase::typeName(uint16 type) {
	return type < (uint16)ARRAYSIZE(kTypeNames) ? kTypeNames[type] : "unknown";
}

} // End of namespace Sky
