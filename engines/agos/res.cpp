/*
 * Brings the game's data into memory: the database with its items and strings, the list files, the
 * icons, and the graphics and sounds of the zones. The database readers note their first failure
 * with fault() and return false up to loadGamePcFile(), which stops the game through
 * failOnFault(); the graphics loaders mostly call error() on the spot. Graphics come from separate
 * files, a zlib pack or one bundle, and end in blocks from allocateBlock(). For the bundle,
 * openGameFile() must have filled _gameOffsets first. Sizes read from files are checked before
 * memory is taken for them.
 */
#include "engines/agos/agos.h"

#include "common/array.h"
#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/util.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <new>

namespace AGOS {

namespace {

// Reads the packed stream from its end towards its start. The first word's
// highest set bit only marks where its data bits end; later words are data
// throughout.
class BackwardBitReader {
public:
	// Four bytes must be readable at firstWordPos. Reading goes down from there in steps of four
	// until fewer than four bytes remain in front.
	BackwardBitReader(const byte *src, uint32 firstWordPos)
		: _src(src), _pos(firstWordPos), _buffer(READ_BE_UINT32(src + firstWordPos)), _failed(false) {}

	bool failed() const { return _failed; }

	// Bits come lowest first. A first word of 0x0000000D (binary 1101) gives 1, 0, 1; the 1 then
	// left over is the marker, and the call that shifts it out fetches the next word instead of
	// returning it.
	uint32 nextBit() {
		uint32 bit = _buffer & 1;
		_buffer >>= 1;
		if (_buffer == 0) {
			// That was the marker: the data go on in the word before.
			if (_pos < 4) {
				_failed = true;
				return 0;
			}
			_pos -= 4;
			const uint32 word = READ_BE_UINT32(_src + _pos);
			bit = word & 1;
			// The low bit is handed out now, and a new marker goes in at the top, so all 32 bits
			// of this word count as data.
			_buffer = (word >> 1) | 0x80000000;
		}
		return bit;
	}

	// The bit read first ends up highest: 1, 0, 1 gives 5. After the data run out the missing bits
	// are zeros, so callers must ask failed() before they trust a value.
	uint32 nextBits(int count) {
		uint32 value = 0;
		while (count--)
			value = (value << 1) | nextBit();
		return value;
	}

private:
	const byte *_src;
	uint32 _pos;
	uint32 _buffer;
	bool _failed;
};

// How each code of the packer copies: literal bytes, or a run from an
// offset of that many bits.
struct CrunchCode {
	// The count is countBase plus a number of countBits bits, so it is at least 1 for the codes
	// below. An offsetBits of 0 marks literal bytes.
	int countBits;
	uint32 countBase;
	int offsetBits;
};

// Bits 0, 0 select this one: three more bits give 1 to 8 literal bytes.
const CrunchCode kShortLiterals = { 3, 1, 0 };
// Bits 0, 1 select this one: two bytes from an 8-bit offset, with no count bits.
const CrunchCode kShortCopy = { 0, 2, 8 };
// A first bit of 1 and two index bits select one of these: 3 bytes, 4 bytes, 1 to 256 bytes, or 9
// to 264 literal bytes.
const CrunchCode kLongCodes[4] = {
	{ 0, 3, 9 },
	{ 0, 4, 10 },
	{ 8, 1, 12 },
	{ 8, 9, 0 }
};

} // End of anonymous namespace

// The last four bytes hold the unpacked size. The value is as the file claims it, so callers
// compare it with maxCrunchedSize() before they allocate; 0 also stands for input that is too
// short.
uint32 crunchedUnpackedSize(const byte *src, uint32 srcSize) {
	if (!src || srcSize < 8)
		return 0;
	return READ_BE_UINT32(src + srcSize - 4);
}

// Fills dst from its last byte down to its first, so dst must hold crunchedUnpackedSize() bytes.
// When it returns false, the upper part of dst may already be written.
bool unpackCrunched(const byte *src, byte *dst, uint32 srcSize) {
	if (!src || srcSize < 8)
		return false;
	const uint32 size = crunchedUnpackedSize(src, srcSize);
	byte *const end = dst + size;
	byte *out = end;
	// The size takes the last four bytes, and the first word of bits lies in the four before them.
	BackwardBitReader bits(src, srcSize - 8);
	while (out > dst) {
		const CrunchCode *code;
		if (bits.nextBit() == 0)
			code = bits.nextBit() == 0 ? &kShortLiterals : &kShortCopy;
		else
			code = &kLongCodes[bits.nextBits(2)];
		const uint32 count = code->countBase + (code->countBits ? bits.nextBits(code->countBits) : 0);
		// Every code gives at least one byte, so the loop comes to an end; a count larger than the
		// room left would write in front of dst.
		if (bits.failed() || count > (uint32)(out - dst))
			return false;
		if (code->offsetBits == 0) {
			for (uint32 i = 0; i < count; i++)
				*--out = (byte)bits.nextBits(8);
		} else {
			const uint32 offset = bits.nextBits(code->offsetBits);
			// The source lies offset bytes above the byte being written, in the part already
			// unpacked. With size 100 and 10 bytes still to fill, writePos is 9: offset 90 reads
			// byte 99, and 91 is refused. Later bytes of the run lie lower, so this one test
			// covers them.
			const uint64 writePos = (uint64)(out - dst) - 1;
			if (writePos + offset >= size)
				return false;
			// The copy must go byte by byte, downwards: with offset 1 each byte repeats the one
			// just written, which memcpy or memmove would not do.
			for (uint32 i = 0; i < count; i++) {
				--out;
				*out = out[offset];
			}
		}
		if (bits.failed())
			return false;
	}
	return true;
}

// Unpacks the four bit planes into a zeroed buffer first and then combines them into pixels. Input
// that ends early thus leaves the remaining plane bytes at zero. Pixels of colour 0 are not
// written, so dst keeps its background there.
void decodeIconPlanes(byte *dst, const byte *src, uint32 srcSize, int pitch, byte baseColour, bool isPacked) {
	byte planes[kIconPlanarBytes];
	memset(planes, 0, sizeof(planes));
	if (isPacked) {
		uint32 in = 0, produced = 0;
		while (produced < kIconPlanarBytes && in < srcSize) {
			const byte control = src[in++];
			// Groups are three bytes, one row of a plane. Control 0x02 is followed by three groups
			// to copy; 0xFE repeats the single group after it 257 - 254 = 3 times.
			if (control < 0x80) {
				for (int group = 0; group <= control && produced < kIconPlanarBytes; group++) {
					for (int b = 0; b < 3 && produced < kIconPlanarBytes && in < srcSize; b++)
						planes[produced++] = src[in++];
				}
			} else {
				if (in + 3 > srcSize)
					break;
				for (int n = 0; n < 257 - control && produced < kIconPlanarBytes; n++) {
					for (int b = 0; b < 3 && produced < kIconPlanarBytes; b++)
						planes[produced++] = src[in + b];
				}
				in += 3;
			}
		}
	} else {
		memcpy(planes, src, srcSize < (uint32)kIconPlanarBytes ? srcSize : (uint32)kIconPlanarBytes);
	}
	for (int row = 0; row < kIconSize; row++) {
		for (int x = 0; x < kIconSize; x++) {
			// Pixel x = 10 lies in the second byte of its row, under the mask 0x80 >> 2 = 0x20.
			// Plane 0 supplies the lowest bit of the colour and plane 3 the highest.
			const int byteIndex = 3 * row + x / 8;
			const int mask = 0x80 >> (x % 8);
			byte colour = 0;
			for (int plane = 0; plane < 4; plane++) {
				if (planes[plane * kIconPlaneBytes + byteIndex] & mask)
					colour |= 1 << plane;
			}
			if (colour)
				dst[row * pitch + x] = baseColour | colour;
		}
	}
}

// Fills the icon column by column, downwards. One byte makes two pixels, one above the other, so
// height counts pairs of rows and dst needs 2 * height rows of pitch bytes. Drawing stops when the
// last column is full or the input ends, whichever comes first.
void decodeNibbleIcon(byte *dst, const byte *src, uint32 srcSize, int width, int height, byte baseColour, int pitch) {
	if (width <= 0 || height <= 0)
		return;
	int column = 0, uses = 0;
	uint32 in = 0;
	while (in < srcSize) {
		const byte control = src[in++];
		const bool literal = control < 0x80;
		// 0x02 announces three bytes to copy, and 0xFE one byte to use three times.
		const int count = literal ? control + 1 : 257 - control;
		byte repeated = 0;
		if (!literal) {
			if (in >= srcSize)
				return;
			repeated = src[in++];
		}
		for (int n = 0; n < count; n++) {
			byte data = repeated;
			if (literal) {
				if (in >= srcSize)
					return;
				data = src[in++];
			}
			byte *p = dst + (2 * uses) * pitch + column;
			// With base colour 0xE0 the byte 0x3A puts 0xE3 above 0xEA. A zero nibble leaves its
			// pixel as it was.
			if (data >> 4)
				p[0] = baseColour | (data >> 4);
			if (data & 15)
				p[pitch] = baseColour | (data & 15);
			if (++uses == height) {
				uses = 0;
				if (++column == width)
					return;
			}
		}
	}
}

// The game database, the list files and the bundle.

namespace {

const uint32 kDatabaseVersion = 128;
const uint32 kSimonZone2ExtraBytes = 6400;
// The Feeble Files keeps its icons in zone 8.
const uint kIconZone = 8;
const uint32 kFeebleIconDataSize = 14448;

// The ".SND" file of each zone of Elvira 1 on the PC; 0 is none.
const byte kElvira1SoundFiles[100] = {
	0, 2, 0, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 6, 4, 0, 0, 9, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 5, 0, 6, 6, 0, 0,
	0, 5, 0, 0, 6, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
};
const uint32 kNoItemReference = 0xFFFFFFFF;
// Item numbers are 16-bit: a database cannot name more.
const uint32 kMaxItemArraySize = 0xFFFF;

// The densest code of the packer writes 256 bytes from 23 bits; a file
// that announces more than that could ever give is damaged.
uint32 maxCrunchedSize(uint32 packedSize) {
	// The extra 256 leaves room for rounding in small files: 23 packed bytes may announce up to
	// 2048 + 256 = 2304. The product is made in 64 bits because the factor 2048 would overflow 32
	// bits for larger files.
	return (uint32)MIN<uint64>((uint64)packedSize * 256 * 8 / 23 + 256, 0x7FFFFFFF);
}

// A position at or behind the end gives 0 instead of a difference that wraps to a huge number.
uint32 remaining(Common::SeekableReadStream &in) {
	const uint32 pos = in.pos(), size = in.size();
	return pos < size ? size - pos : 0;
}

int countBits(uint32 mask) {
	int n = 0;
	// Each turn clears the lowest set bit, so the mask 0x0B takes three turns.
	for (; mask; mask &= mask - 1)
		n++;
	return n;
}

// How each platform and release names the VGA file of a zone part.
struct VgaNamePattern {
	int platform;
	bool talkie;
	const char *oldGames, *laterGames;
};

// The Elvira 1 Amiga demo names five of its zones by a letter.
struct DemoZoneName {
	uint zone;
	const char *pattern;
};

const DemoZoneName kElvira1AmigaDemoZones[] = {
	{ 20, "D%d.out" }, { 26, "J%d.out" }, { 27, "K%d.out" }, { 33, "Q%d.out" }, { 34, "R%d.out" }
};

// The Elvira 1 demo's file of a zone: a few zones by letter, the rest by
// their number without padding.
void elvira1DemoFileName(char *name, size_t size, uint zone, uint part) {
	for (const DemoZoneName &z : kElvira1AmigaDemoZones) {
		if (z.zone == zone) {
			snprintf(name, size, z.pattern, part);
			return;
		}
	}
	// Zone 7 part 1 becomes "71.out", while zone 26 part 1 was named "J1.out" above.
	snprintf(name, size, "%.1d%d.out", zone, part);
}

// Resources of the separate-file releases that lie under another number.
struct SimonVgaRenumbering {
	uint resource, file;
};

const SimonVgaRenumbering kSimonVgaRenumbering[] = { { 23, 112 }, { 328, 119 } };

const char kOutOfIconMemory[] = "Out of icon memory";

// Room for a whole file or its unpacked bytes. A file larger than the
// memory left stops the program with the loader's message when it gives
// one; without one the caller hears of it by a null result.
byte *fileBuffer(uint32 size, const char *outOfMemory) {
	// The plain new would throw; this form returns null, which lets the message be chosen here.
	// The caller owns the buffer and frees it with delete[].
	byte *p = new (std::nothrow) byte[MAX<uint32>(size, 1)];
	if (!p && outOfMemory)
		error("%s", outOfMemory);
	return p;
}

} // End of anonymous namespace

// Keeps just the first reason, since later ones tend to follow from it, and cuts it to 255
// characters. The result is false in every case, so that a reader can note the reason and leave in
// one statement.
bool AGOSEngine::fault(const char *format, ...) {
	if (_dataFault.empty()) {
		char buf[256];
		va_list va;
		va_start(va, format);
		vsnprintf(buf, sizeof(buf), format, va);
		va_end(va);
		_dataFault = buf;
	}
	return false;
}

void AGOSEngine::failOnFault() {
	if (!_dataFault.empty())
		error("%s", _dataFault.c_str());
}

// Returns a buffer that the caller frees with delete[]. On failure it returns null with size 0 and
// a noted fault, unless outOfMemory is given and memory runs out: then fileBuffer() stops the
// program.
byte *AGOSEngine::readWholeFile(const char *name, uint32 &size, bool crunched, const char *outOfMemory) {
	size = 0;
	Common::File f;
	if (!f.open(name)) {
		fault("Can't open '%s'", name);
		return nullptr;
	}
	const uint32 fileSize = f.size();
	byte *data = fileBuffer(fileSize, outOfMemory);
	if (!data) {
		fault("Out of memory for '%s'", name);
		return nullptr;
	}
	if (f.read(data, fileSize) != fileSize) {
		delete[] data;
		fault("Read failed for '%s'", name);
		return nullptr;
	}
	if (!crunched) {
		size = fileSize;
		return data;
	}
	const uint32 unpacked = crunchedUnpackedSize(data, fileSize);
	// A packed file needs at least the size and one word of bits. The limit is tested before the
	// second allocation, so a damaged size cannot ask for far more than the file could yield.
	if (fileSize < 8 || unpacked > maxCrunchedSize(fileSize)) {
		delete[] data;
		fault("'%s' is not a packed file of a plausible size", name);
		return nullptr;
	}
	byte *out = fileBuffer(unpacked, outOfMemory);
	if (!out) {
		delete[] data;
		fault("Out of memory for '%s'", name);
		return nullptr;
	}
	const bool ok = unpackCrunched(data, out, fileSize);
	delete[] data;
	if (!ok) {
		delete[] out;
		fault("'%s' failed to unpack", name);
		return nullptr;
	}
	size = unpacked;
	return out;
}

byte *AGOSEngine::readListFile(int type, uint32 &size, const char *failure, const char *outOfMemory) {
	const char *name = getFileName(type);
	byte *data = readWholeFile(name, size, false, outOfMemory);
	if (!data) {
		// The caller's own message, which must take the file name as its one argument, replaces
		// the noted reason.
		_dataFault.clear();
		error(failure, name);
	}
	return data;
}

// Loads the database first and then those list files that this game has a name for. The order
// matters for the table marks: the later lists set them again from the heap position reached by
// then.
void AGOSEngine::loadGamePcFile() {
	if (const char *name = getFileName(kFileGameDatabase)) {
		uint32 size;
		byte *data = readWholeFile(name, size, (getFeatures() & kFeatureCrunchedGamePc) != 0);
		if (!data) {
			// An absent file gets its own message; one that exists but cannot be read or unpacked
			// is reported with the reason noted by readWholeFile().
			if (!Common::File::exists(name))
				error("loadGamePcFile: Can't load gamexx file '%s'", name);
			failOnFault();
		}
		Common::MemoryReadStream in(data, size);
		const bool ok = readGameDatabase(in);
		delete[] data;
		if (!ok)
			failOnFault();
	}
	if (getFileName(kFileTableList)) {
		uint32 size;
		byte *data = readListFile(kFileTableList, size, "loadGamePcFile: Can't load table resources file '%s'",
			"loadGamePcFile: Out of memory for strip table list");
		setTableList(data, size);
		// setTableList() has made its own copy; the lists below are instead kept as the buffers
		// readListFile() returned.
		delete[] data;
	}
	if (getFileName(kFileStrip))
		_strippedText = readListFile(kFileStrip, _strippedTextSize, "loadGamePcFile: Can't load text resources file '%s'",
			"loadGamePcFile: Out of memory for strip text list");
	if (getFileName(kFileRoomsList))
		_roomListData = readListFile(kFileRoomsList, _roomListSize, "loadGamePcFile: Can't load room resources file '%s'",
			"loadGamePcFile: Out of memory for room items list");
	if (getFileName(kFileXTableList)) {
		_extraTableListData = readListFile(kFileXTableList, _extraTableListSize, "loadGamePcFile: Can't load xtable resources file '%s'",
			"loadGamePcFile: Out of memory for strip xtable list");
		// _residentTablesEnd is left out here: it keeps the value from before the extra tables.
		_loadedTablesEnd = _extraTablesEnd = { _tableHeapUsed, _loadedSubroutines };
	}
}

// Reads the parts in the order they have in the file: header, texts, item records, subroutines.
// The tree can be checked only after all records are in, because an item may refer to one that
// follows it.
bool AGOSEngine::readGameDatabase(Common::SeekableReadStream &in) {
	const int inited = allocGamePcVars(in);
	if (inited < 0)
		return false;
	createPlayer();
	// createPlayer() has no result tested here, so a fault it may have noted is looked for
	// directly.
	if (!_dataFault.empty() || !readGamePcText(in))
		return false;
	// Slots 0 and 1 have no record in the file: 0 means no item, and item 1 was made by
	// allocGamePcVars().
	for (int i = 2; i < inited; i++) {
		if (!readItemRecord(in, _itemArray[i]))
			return false;
	}
	if (!checkItemTree())
		return false;
	if (!loadSubroutines(in))
		return false;
	_loadedTablesEnd = _extraTablesEnd = _residentTablesEnd = { _tableHeapUsed, _loadedSubroutines };
	return true;
}

// Returns the number of slots in use, counting the two in front of the file's items, or -1. Sizes
// of 100 and 80 in the header give 102 slots, with items in 1 to 81 and null in 82 to 101.
int AGOSEngine::allocGamePcVars(Common::SeekableReadStream &in) {
	const uint32 itemArraySize = in.readUint32BE();
	const uint32 version = in.readUint32BE();
	uint32 itemArrayInited = in.readUint32BE();
	const uint32 stringTableNum = in.readUint32BE();
	if (in.ioFailed()) {
		fault("allocGamePcVars: the database header is cut short");
		return -1;
	}
	if (version != kDatabaseVersion) {
		fault("allocGamePcVars: Not a runtime database");
		return -1;
	}
	if (getGameType() == kGameTypeElvira1 || getGameType() == kGameTypeElvira2)
		itemArrayInited = itemArraySize;
	// Two slots are added below, so the limit leaves room for them: 65533 items make 65535 slots,
	// which still fit 16-bit item numbers.
	if (itemArraySize > kMaxItemArraySize - 2 || itemArrayInited > itemArraySize) {
		fault("allocGamePcVars: Out of memory for Item array");
		return -1;
	}
	// Every string takes at least its terminating zero in the text block.
	if (stringTableNum > remaining(in)) {
		fault("allocGamePcVars: %u strings cannot fit the file", stringTableNum);
		return -1;
	}

	// The old data go only now, after the header has passed its checks.
	freeGameData();
	_itemArraySize = itemArraySize + 2;
	_itemArrayInited = itemArrayInited + 2;
	// The closing parentheses set every slot to null, which checkItemTree() takes as an item that
	// is not loaded.
	_itemArray = new Item *[_itemArraySize]();
	for (uint i = 1; i < _itemArrayInited; i++) {
		if (!allocateItem(kItemSize))
			return -1;
		_itemArray[i] = new Item();
	}
	createStringTable(stringTableNum + 10);
	_stringCount = stringTableNum;
	return (int)_itemArrayInited;
}

bool AGOSEngine::readGamePcText(Common::SeekableReadStream &in) {
	const uint32 textSize = in.readUint32BE();
	if (in.ioFailed() || textSize > remaining(in))
		return fault("readGamePcText: Out of text memory");
	_gamePcText = new byte[MAX<uint32>(textSize, 1)];
	_gamePcTextSize = textSize;
	in.read(_gamePcText, textSize);
	const uint count = _stringCount;
	// The count stays 0 while the strings are indexed, so that after a failure no string counts as
	// present.
	_stringCount = 0;
	if (!indexStrings(_gamePcText, textSize, count, _stringTable))
		return fault("readGamePcText: the text block holds fewer than %u strings", count);
	_stringCount = count;
	return true;
}

bool AGOSEngine::checkItemTree() {
	// Each item must lie once in the child chain of its parent, and only
	// there: the tree operations walk these chains and trust them. An item
	// whose parent's slot is still empty waits for the rooms file that
	// brings the parent, and is checked again when it comes.
	Common::Array<uint16> holder;
	// holder[c] will be the item whose child chain contains c, or 0 for none.
	for (uint i = 0; i < _itemArraySize; i++)
		holder.push_back(0);
	for (uint p = 1; p < _itemArraySize; p++) {
		const Item *parent = _itemArray[p];
		if (!parent)
			continue;
		// If item 5 has child 7 and 7 has next 9, both get holder 5 and must name 5 as parent. A
		// chain that runs back into itself meets an item that already has a holder, which ends the
		// walk.
		for (uint c = parent->child; c != 0; c = _itemArray[c]->next) {
			if (!_itemArray[c] || holder[c] != 0 || _itemArray[c]->parent != p)
				return fault("readGameDatabase: item %d does not belong among the children of item %d", c, p);
			holder[c] = (uint16)p;
		}
	}
	// The first pass saw just the items on a chain. This one finds those that name a parent but
	// hang on no chain; an item with neither has 0 on both sides and passes.
	for (uint i = 1; i < _itemArraySize; i++) {
		const Item *item = _itemArray[i];
		if (!item || item->parent == holder[i])
			continue;
		const bool parentToCome = holder[i] == 0 && item->parent < _itemArraySize && !_itemArray[item->parent];
		if (!parentToCome)
			return fault("readGameDatabase: item %d is not among the children of item %d", i, item->parent);
	}
	return true;
}

// The file counts its items from 0, and these start at slot 2: reference 0 is item 2. The marker
// for no item and a reference outside the array both give 0, so a result is a valid index into
// _itemArray.
uint16 AGOSEngine::readItemId(Common::SeekableReadStream &in) {
	const uint32 reference = in.readUint32BE();
	if (reference == kNoItemReference)
		return 0;
	if (reference >= _itemArraySize - 2) {
		warning("readItemId: item %u is beyond the %u items", reference + 2, _itemArraySize);
		return 0;
	}
	return (uint16)(reference + 2);
}

// Reads one record in the field order of the file. The reads whose results are dropped step over
// fields that Elvira 1 has in addition; without them the fields after would be read from the wrong
// place.
bool AGOSEngine::readItemRecord(Common::SeekableReadStream &in, Item *item) {
	const int type = getGameType();
	if (type == kGameTypeElvira1 || type == kGameTypeElvira2)
		item->nameText = (uint16)in.readUint32BE();
	item->adjective = in.readUint16BE();
	item->noun = in.readUint16BE();
	item->state = (int16)in.readUint16BE();
	if (type == kGameTypeElvira1)
		in.readUint16BE();
	item->next = readItemId(in);
	item->child = readItemId(in);
	item->parent = readItemId(in);
	if (type == kGameTypeElvira1)
		in.readUint32BE();
	item->classBits = (uint16)in.readUint32BE();
	const uint32 hasChildren = in.readUint32BE();
	if (in.ioFailed())
		return fault("readItemRecord: the database ends inside an item");
	if (hasChildren == 0)
		return true;
	// The properties follow one another, each led by its type, until a type of 0.
	for (;;) {
		const uint childType = in.readUint16BE();
		if (in.ioFailed())
			return fault("readItemRecord: the database ends inside an item");
		if (childType == 0)
			return true;
		if (!readItemChildren(in, item, childType))
			return false;
	}
}

// Reads one property and attaches it to the item. The sizes given to addProperty() depend on what
// was read, such as two more bytes for each exit of a room, and not on the size of the C++ object.
bool AGOSEngine::readItemChildren(Common::SeekableReadStream &in, Item *item, uint type) {
	const int game = getGameType();
	const bool elvira1 = game == kGameTypeElvira1;
	switch (type) {
	case kRoomType:
		if (elvira1) {
			RoomPropertyE1 *room = new RoomPropertyE1();
			room->values[0] = (uint16)in.readUint32BE();
			room->values[1] = (uint16)in.readUint32BE();
			room->values[2] = in.readUint16BE();
			addProperty(item, type, room, kRoomE1Size);
		} else {
			RoomProperty *room = new RoomProperty();
			room->roomValue = in.readUint16BE();
			room->exitStates = in.readUint16BE();
			uint n = 0;
			// exitStates has two bits a direction, and a direction with 0 has no exit in the file.
			// The state 0x0031 has directions 0 and 2 set, so their exits go to exits[0] and
			// exits[1] without a gap.
			for (int d = 0; d < kDirectionCount; d++) {
				if ((room->exitStates >> (2 * d)) & 3)
					room->exits[n++] = readItemId(in);
			}
			room->exitCount = (uint16)n;
			addProperty(item, type, room, kRoomBaseSize + 2 * n);
		}
		break;
	case kObjectType:
		if (elvira1) {
			ObjectPropertyE1 *object = new ObjectPropertyE1();
			in.readUint32BE();
			in.readUint32BE();
			object->nameText = (uint16)in.readUint32BE();
			object->containerSize = in.readUint16BE();
			object->weight = in.readUint16BE();
			object->attributeBits = in.readUint16BE();
			addProperty(item, type, object, kObjectE1Size);
		} else {
			ObjectProperty *object = new ObjectProperty();
			object->attributeBits = in.readUint32BE();
			int n = 0;
			// The parameter of bit 0 takes four bytes in the file and the others two. They are
			// stored without gaps: for bits 0 and 2 they become params[0] and params[1].
			if (object->attributeBits & 1)
				object->params[n++] = (int16)in.readUint32BE();
			for (int bit = 1; bit < kObjectParamCount; bit++) {
				if (object->attributeBits & (1u << bit))
					object->params[n++] = (int16)in.readUint16BE();
			}
			if (game != kGameTypeElvira2)
				object->nameText = (uint16)in.readUint32BE();
			addProperty(item, type, object, kObjectBaseSize + 2 * countBits(object->attributeBits & 0xFFFF));
		}
		break;
	case kGenExitType:
		if (elvira1) {
			GenExitProperty *exits = new GenExitProperty();
			// The file has twelve destinations in any case. All are read to stay in step with it,
			// and those from kDirectionCount on are dropped.
			for (int i = 0; i < 12; i++) {
				const uint16 destination = readItemId(in);
				if (i < kDirectionCount)
					exits->targets[i] = destination;
			}
			addProperty(item, type, exits, kGenExitSize);
		} else if (game == kGameTypeElvira2) {
			SuperRoomProperty *grid = new SuperRoomProperty();
			grid->roomValue = in.readUint16BE();
			grid->gridWidth = in.readUint16BE();
			grid->gridHeight = in.readUint16BE();
			grid->gridDepth = in.readUint16BE();
			// Three 16-bit factors can reach 48 bits, hence the 64-bit product. It is compared
			// with the bytes left, two an exit, before the array is allocated.
			const uint64 count = (uint64)grid->gridWidth * grid->gridHeight * grid->gridDepth;
			if (in.ioFailed() || count * 2 > remaining(in)) {
				delete grid;
				return fault("readItemChildren: a room grid of %u exits cannot fit the file", (uint)MIN<uint64>(count, 0xFFFFFFFF));
			}
			grid->exitCount = (uint32)count;
			grid->exits = new uint16[MAX<uint32>(grid->exitCount, 1)];
			for (uint32 i = 0; i < grid->exitCount; i++)
				grid->exits[i] = in.readUint16BE();
			if (!addProperty(item, type, grid, (uint32)MIN<uint64>(kSuperRoomBaseSize + 2 * count, 0xFFFFFFFF)))
				return false;
		}
		break;
	case kContainerType: {
		ContainerProperty *container = new ContainerProperty();
		container->capacity = in.readUint16BE();
		container->containerFlags = in.readUint16BE();
		addProperty(item, type, container, kContainerSize);
		break;
	}
	case kChainType: {
		ChainProperty *chain = new ChainProperty();
		chain->chainItem = readItemId(in);
		addProperty(item, type, chain, kChainSize);
		break;
	}
	case kInheritType: {
		InheritProperty *inherit = new InheritProperty();
		inherit->inheritItem = readItemId(in);
		addProperty(item, type, inherit, kInheritSize);
		break;
	}
	case kUserFlagType: {
		// The loader gives its reason instead of ending the game here.
		if (!userFlagRecord(item))
			return false;
		for (int i = 0; i < 4; i++)
			writeUserFlag(item, i, in.readUint16BE());
		// Elvira 1 has eight flags and four items here; the last three items are read just to pass
		// over them.
		if (elvira1) {
			for (int i = 4; i < 8; i++)
				writeUserFlag(item, i, in.readUint16BE());
			writeUserItem(item, 0, readItemId(in));
			for (int i = 0; i < 3; i++)
				readItemId(in);
		}
		break;
	}
	default:
		return fault("readItemChildren: invalid type %d", type);
	}
	if (in.ioFailed())
		return fault("readItemChildren: the database ends inside a property of type %d", type);
	// Most addProperty() results above are not tested, so a fault noted on the way is caught here.
	return _dataFault.empty();
}

// Opens the bundle, which stays open for readGameFile(), and reads the offset table at its start.
void AGOSEngine::openGameFile() {
	const char *name = getFileName(kFileBundle);
	_gameFile = new Common::File();
	if (!_gameFile->open(name))
		error("openGameFile: Can't load game file '%s'", name);
	// The first entry's offset is also the size of the table, as the data begin right behind it:
	// 400 means 100 offsets. The table is then read again from 0, because this word is itself
	// entry 0.
	const uint32 tableSize = _gameFile->readUint32LE();
	if (_gameFile->ioFailed() || tableSize < 4 || tableSize > _gameFile->size())
		error("openGameFile: Out of memory, game offsets");
	byte *table = new byte[tableSize];
	_gameFile->seek(0);
	const uint32 got = _gameFile->read(table, tableSize);
	const bool ok = got == tableSize && readGameOffsets(table, tableSize);
	delete[] table;
	if (!ok)
		error("openGameFile: Out of memory, game offsets");
}

bool AGOSEngine::readGameOffsets(const byte *table, uint32 size) {
	delete[] _gameOffsets;
	_gameOffsetCount = size / 4;
	_gameOffsets = new uint32[MAX<uint32>(_gameOffsetCount, 1)];
	for (uint32 i = 0; i < _gameOffsetCount; i++)
		_gameOffsets[i] = READ_LE_UINT32(table + 4 * i);
	return _gameOffsetCount > 0;
}

void AGOSEngine::readGameFile(byte *dst, uint32 offset, uint32 size) {
	// The offset is tested first, so that the subtraction cannot wrap; offset + size could.
	if (!_gameFile || offset > _gameFile->size() || size > _gameFile->size() - offset)
		error("readGameFile: Read failed (%d,%d)", offset, size);
	_gameFile->seek(offset);
	if (_gameFile->read(dst, size) != size)
		error("readGameFile: Read failed (%d,%d)", offset, size);
}

// The precision pads the zone with zeros, and the part follows: zone 5 part 2 is "052.VGA" with
// two digits and "0052.VGA" with three.
Common::String AGOSEngine::vgaFileName(uint zone, uint part) const {
	const bool oldGame = getGameType() == kGameTypeElvira1 || getGameType() == kGameTypeElvira2;
	const bool elvira1Demo = getGameType() == kGameTypeElvira1 && (getFeatures() & kFeatureDemo);
	const int platform = getPlatform();
	char name[32];
	if (platform == Common::kPlatformAcorn) {
		snprintf(name, sizeof(name), "%.3d%d.DAT", zone, part);
	} else if (platform == Common::kPlatformAmiga || platform == Common::kPlatformAtariST) {
		if (getFeatures() & kFeatureTalkie) {
			snprintf(name, sizeof(name), "%.3d%d.out", zone, part);
		} else if (elvira1Demo && platform == Common::kPlatformAmiga) {
			elvira1DemoFileName(name, sizeof(name), zone, part);
		} else if (elvira1Demo) {
			snprintf(name, sizeof(name), "%.2d%d.out", zone, part);
		} else {
			snprintf(name, sizeof(name), oldGame ? "%.2d%d.pkd" : "%.3d%d.pkd", zone, part);
		}
	} else {
		const bool twoDigits = oldGame || getGameType() == kGameTypeWaxworks;
		snprintf(name, sizeof(name), twoDigits ? "%.2d%d.VGA" : "%.3d%d.VGA", zone, part);
	}
	return name;
}

Common::String AGOSEngine::simonVgaFileName(uint resource) const {
	// Resource 23 is thus looked for as "0112.VGA", or with the Amiga's ending.
	for (const SimonVgaRenumbering &r : kSimonVgaRenumbering) {
		if (r.resource == resource)
			resource = r.file;
	}
	char name[32];
	if (getPlatform() == Common::kPlatformAmiga)
		snprintf(name, sizeof(name), (getFeatures() & kFeatureTalkie) ? "0%d.out" : "0%d.pkd", resource);
	else
		snprintf(name, sizeof(name), "0%d.VGA", resource);
	return name;
}

// Takes the data from the zlib pack, a separate file or the bundle, as the features say. The block
// comes from allocateBlock() and not from new, so it must not be freed with delete[]. Failures end
// the game here, so a caller gets no null for missing data.
byte *AGOSEngine::loadVGAVideoFile(uint zone, uint part) {
	const bool simon = getGameType() == kGameTypeSimon1 || getGameType() == kGameTypeSimon2;
	// Simon's zone 2 images get room for the pointer images drawn behind them.
	const uint32 extra = simon && zone == 2 && part == 2 ? kSimonZone2ExtraBytes : 0;
	if (getFeatures() & kFeatureZlibCompressed) {
		const bool amiga = getPlatform() == Common::kPlatformAmiga;
		uint32 size;
		// The pack has three records a zone: zone 3 part 2 is record 11. The name "graphics.vga"
		// has no place for a file number, so the number counts on the Amiga alone.
		byte *data = readPackedEntry(getFileName(kFileGraphics), amiga ? "GFX%d.VGA" : "graphics.vga", zone * 3 + part, size);
		if (!data)
			error("loadVGAVideoFile: zone %d part %d is not in the graphics", zone, part);
		byte *block = allocateBlock(size + extra);
		memcpy(block, data, size);
		delete[] data;
		return block;
	}
	if (getFeatures() & kFeatureOldBundle) {
		const Common::String name = vgaFileName(zone, part);
		Common::File f;
		if (!f.open(name))
			error("loadVGAVideoFile: Can't load %s", name.c_str());
		const uint32 fileSize = f.size();
		if (getFeatures() & kFeatureCrunched) {
			byte *packed = new byte[MAX<uint32>(fileSize, 1)];
			const bool read = f.read(packed, fileSize) == fileSize;
			const uint32 size = crunchedUnpackedSize(packed, fileSize);
			// The size must also stay below the heap's before allocateBlock() is asked for it.
			if (!read || fileSize < 8 || size > maxCrunchedSize(fileSize) || size >= _vgaHeapSize) {
				delete[] packed;
				error("loadVGAVideoFile: %s is not a packed file of a plausible size", name.c_str());
			}
			byte *block = allocateBlock(size + extra);
			const bool ok = unpackCrunched(packed, block, fileSize);
			delete[] packed;
			if (!ok)
				error("loadVGAVideoFile: %s failed to unpack", name.c_str());
			return block;
		}
		if (fileSize >= _vgaHeapSize)
			error("loadVGAVideoFile: %s is larger than the VGA heap", name.c_str());
		byte *block = allocateBlock(fileSize + extra);
		if (f.read(block, fileSize) != fileSize)
			error("loadVGAVideoFile: Read failed");
		return block;
	}
	// The bundle has two entries a zone, for parts 1 and 2: zone 3 part 2 is entry 7. An entry
	// ends where the next begins, so entry 8 must exist too and not lie before it.
	const uint32 n = zone * 2 + part - 1;
	if (n + 1 >= _gameOffsetCount || _gameOffsets[n + 1] < _gameOffsets[n])
		error("loadVGAVideoFile: zone %d part %d is not in the game file", zone, part);
	const uint32 size = _gameOffsets[n + 1] - _gameOffsets[n];
	if (size >= _vgaHeapSize)
		error("loadVGAVideoFile: zone %d part %d is larger than the VGA heap", zone, part);
	byte *block = allocateBlock(size + extra);
	readGameFile(block, _gameOffsets[n], size);
	return block;
}

// Returns false when the zone has no sound file, which is no error; a file that exists but is
// damaged stops the game. The block's address is not returned: the sound is simply left in the
// block just allocated.
bool AGOSEngine::loadVGASoundFile(uint zone, uint type) {
	char name[32];
	const int platform = getPlatform();
	const bool elvira = getGameType() == kGameTypeElvira1 || getGameType() == kGameTypeElvira2;
	const bool elvira1Demo = getGameType() == kGameTypeElvira1 && (getFeatures() & kFeatureDemo);
	if (platform == Common::kPlatformAmiga || platform == Common::kPlatformAtariST) {
		if (elvira1Demo)
			elvira1DemoFileName(name, sizeof(name), zone, type);
		else if (elvira)
			snprintf(name, sizeof(name), "%.2d%d.out", zone, type);
		else
			snprintf(name, sizeof(name), "%.3d%d.out", zone, type);
	} else if (getGameType() == kGameTypeElvira1) {
		// Zone 1 has a 2 in the table and so uses "02.SND". Several zones may share a file.
		const byte file = zone < ARRAYSIZE(kElvira1SoundFiles) ? kElvira1SoundFiles[zone] : 0;
		if (file == 0)
			return false;
		snprintf(name, sizeof(name), "%.2d.SND", file);
	} else if (elvira || getGameType() == kGameTypeWaxworks) {
		snprintf(name, sizeof(name), "%.2d%d.VGA", zone, type);
	} else {
		snprintf(name, sizeof(name), "%.3d%d.VGA", zone, type);
	}
	Common::File f;
	if (!f.open(name) || f.size() == 0)
		return false;
	const uint32 size = f.size();
	if (elvira1Demo && (platform == Common::kPlatformAmiga || platform == Common::kPlatformAtariST)) {
		// The demo's sounds are packed: unpacked into the VGA memory.
		byte *packed = new byte[size];
		const bool read = f.read(packed, size) == size;
		const uint32 unpacked = crunchedUnpackedSize(packed, size);
		if (!read) {
			delete[] packed;
			error("loadVGASoundFile: Read failed");
		}
		if (size < 8 || unpacked == 0 || unpacked > maxCrunchedSize(size) || unpacked >= _vgaHeapSize) {
			delete[] packed;
			error("loadVGASoundFile: %s is not a packed file of a plausible size", name);
		}
		byte *block = allocateBlock(unpacked);
		const bool ok = unpackCrunched(packed, block, size);
		delete[] packed;
		if (!ok)
			error("loadVGASoundFile: %s failed to unpack", name);
		return true;
	}
	if (size >= _vgaHeapSize)
		error("loadVGASoundFile: %s is larger than the VGA heap", name);
	byte *block = allocateBlock(size);
	if (f.read(block, size) != size)
		error("loadVGASoundFile: Read failed");
	return true;
}

// Looks up one record of the index; false means that it lies past the end, and the outputs are
// then not set.
bool AGOSEngine::loadOffsets(const char *indexFile, uint record, uint &file, uint32 &offset, uint32 &packedSize,
	uint32 &unpackedSize) {
	Common::File in;
	if (!in.open(indexFile))
		error("loadOffsets: Can't load index file '%s'", indexFile);
	// Records of 16 bytes on the Amiga, 12 on the Macintosh; the reader
	// takes four values either way.
	const uint32 recordSize = getPlatform() == Common::kPlatformAmiga ? 16 : 12;
	const uint64 at = (uint64)record * recordSize;
	// Record 5 starts at byte 80 on the Amiga and at 60 on the Macintosh. The three values that
	// both have must lie inside the file.
	if (at + 12 > in.size()) {
		warning("loadOffsets: %s has no record %d", indexFile, record);
		return false;
	}
	in.seek((uint32)at);
	offset = in.readUint32LE();
	unpackedSize = in.readUint32LE();
	packedSize = in.readUint32LE();
	// With 12-byte records this value belongs to the next record, or is 0 at the end of the file;
	// "graphics.vga" makes no use of it.
	file = at + 16 <= in.size() ? in.readUint32LE() : 0;
	return true;
}

// Writes the entry to dst, which must have room for unpackedSize bytes. Any failure stops the
// game.
void AGOSEngine::decompressData(const char *fileName, byte *dst, uint32 offset, uint32 packedSize, uint32 unpackedSize) {
	Common::File in;
	if (!in.open(fileName))
		error("decompressData: Can't load %s", fileName);
	if (offset > in.size() || packedSize > in.size() - offset)
		error("decompressData: Read failed");
	in.seek(offset);
	// Equal sizes mark an entry that was stored without compression, so it is read straight into
	// dst.
	if (packedSize == unpackedSize) {
		if (in.read(dst, packedSize) != packedSize)
			error("decompressData: Read failed");
		return;
	}
	byte *packed = new byte[MAX<uint32>(packedSize, 1)];
	if (in.read(packed, packedSize) != packedSize) {
		delete[] packed;
		error("decompressData: Read failed");
	}
	// On entry size tells zlib how much dst can take, so data that unpack to more give an error
	// instead of running over the end.
	uLongf size = unpackedSize;
	const int result = uncompress(dst, &size, packed, packedSize);
	delete[] packed;
	if (result != Z_OK)
		error("decompressData: Zlib uncompress error");
}

// Returns a buffer for the caller to free with delete[], or null when there is no such entry; size
// is set just on success.
byte *AGOSEngine::readPackedEntry(const char *indexFile, const char *dataFormat, uint record, uint32 &size) {
	uint file;
	uint32 offset, packedSize, unpackedSize;
	if (!loadOffsets(indexFile, record, file, offset, packedSize, unpackedSize))
		return nullptr;
	// A record with all bits set in its three values is an empty place in the index.
	if (offset == 0xFFFFFFFF && packedSize == 0xFFFFFFFF && unpackedSize == 0xFFFFFFFF)
		return nullptr;
	// No entry can unpack to more than the VGA heap holds.
	if (unpackedSize >= _vgaHeapSize) {
		warning("readPackedEntry: entry %d of %s claims %u bytes", record, indexFile, unpackedSize);
		return nullptr;
	}
	char name[32];
	snprintf(name, sizeof(name), dataFormat, file);
	byte *data = new byte[MAX<uint32>(unpackedSize, 1)];
	decompressData(name, data, offset, packedSize, unpackedSize);
	size = unpackedSize;
	return data;
}

// Here the number is used directly as the entry of the bundle, without the zone and part sum of
// loadVGAVideoFile(). The data stay in the newly allocated block, and its address is not returned.
void AGOSEngine::loadSimonVGAFile(uint resource) {
	if (!(getFeatures() & kFeatureOldBundle)) {
		if (resource + 1 >= _gameOffsetCount || _gameOffsets[resource + 1] < _gameOffsets[resource])
			error("loadSimonVGAFile: Can't load %d", resource);
		const uint32 size = _gameOffsets[resource + 1] - _gameOffsets[resource];
		if (size >= _vgaHeapSize)
			error("loadSimonVGAFile: Read failed");
		byte *block = allocateBlock(size);
		readGameFile(block, _gameOffsets[resource], size);
		return;
	}
	const Common::String name = simonVgaFileName(resource);
	uint32 size;
	byte *data = readWholeFile(name.c_str(), size, (getFeatures() & kFeatureCrunched) != 0);
	if (!data)
		error("loadSimonVGAFile: Can't load %s", name.c_str());
	// The file went to ordinary memory first, because its unpacked size was not known before; it
	// is checked against the heap before the copy.
	if (size >= _vgaHeapSize) {
		delete[] data;
		error("loadSimonVGAFile: Read failed");
	}
	byte *block = allocateBlock(size);
	memcpy(block, data, size);
	delete[] data;
}

// Takes a copy of the icons out of zone 8, so that they do not depend on the zone staying in
// memory. If the zone does not hold them, a warning is given and the former icons remain.
void AGOSEngine::loadIconDataFromZone() {
	loadZone(kIconZone);
	const VgaZone &zone = _vgaBufferPointers[kIconZone];
	const uint32 size = zone.vgaFile2 ? (uint32)(zone.vgaFile2End - zone.vgaFile2) : 0;
	// The offset of the icons is the four bytes at 8, so at least 12 must be there.
	if (size < 12) {
		warning("loadIconDataFromZone: zone %d holds no icons", kIconZone);
		return;
	}
	const uint32 offset = READ_LE_UINT32(zone.vgaFile2 + 8);
	if (offset > size || kFeebleIconDataSize > size - offset) {
		warning("loadIconDataFromZone: the icons lie outside zone %d", kIconZone);
		return;
	}
	delete[] _iconData;
	_iconData = fileBuffer(kFeebleIconDataSize, kOutOfIconMemory);
	memcpy(_iconData, zone.vgaFile2 + offset, kFeebleIconDataSize);
	_iconDataSize = kFeebleIconDataSize;
}

void AGOSEngine::loadIcons() {
	const char *name = getFileName(kFileIcons);
	byte *data = readWholeFile(name, _iconDataSize, false, kOutOfIconMemory);
	if (!data)
		error("Can't open icons file '%s'", name);
	// The old icons are freed only after the new ones have been read.
	delete[] _iconData;
	_iconData = data;
}

// Keeps its own copy, so the caller still has to free data. It then moves all three marks to the
// present end of the tables, and so has to run before tables that are meant to lie behind them are
// loaded.
void AGOSEngine::setTableList(const byte *data, uint32 size) {
	delete[] _tableListData;
	_tableListData = new byte[MAX<uint32>(size, 1)];
	memcpy(_tableListData, data, size);
	_tableListSize = size;
	_loadedTablesEnd = _extraTablesEnd = _residentTablesEnd = { _tableHeapUsed, _loadedSubroutines };
}

// Gives other source files the limit, as maxCrunchedSize() is visible in this one alone.
uint32 crunchedSizeLimit(uint32 packedSize) {
	return maxCrunchedSize(packedSize);
}

} // End of namespace AGOS
