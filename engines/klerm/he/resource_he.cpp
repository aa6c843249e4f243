// The HE games from version 70: the index's global objects with their
// rooms and the rooms' offsets in the data file kept from the index; and
// the cursors taken from the program the game shipped with.

#include "engines/klerm/he/resource_he.h"

#include "common/array.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"
#include "graphics/cursorman.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

void KlermEngine_v70he::readGlobalObjects() {
	const int num = _fileHandle->readUint16LE();
	if (num != _numGlobalObjects)
		error("Assertion failed num == _numGlobalObjects (%s, %d)", __FILE__, __LINE__);
	if (!_objectStateTable)
		error("Assertion failed _objectStateTable (%s, %d)", __FILE__, __LINE__);
	if (!_objectOwnerTable)
		error("Assertion failed _objectOwnerTable (%s, %d)", __FILE__, __LINE__);
	_fileHandle->read(_objectStateTable, num);
	_fileHandle->read(_objectOwnerTable, num);
	_fileHandle->read(_objectRoomTable, num);
	for (int i = 0; i < num; i++)
		_classData[i] = _fileHandle->readUint32LE();
}

void KlermEngine_v70he::readRoomOffsets() {
	debug(9, "readRoomOffsets()");
	// The block as the index kept it: its 16-bit count, then one offset a
	// room from room 0; what it lacks changes nothing.
	const uint32 size = _heRoomOffsetBlock.size();
	if (size < 2)
		return;
	const uint32 count = READ_LE_UINT16(&_heRoomOffsetBlock[0]);
	for (uint32 i = 0; i < count && 2 + 4 * i + 4 <= size; i++) {
		if ((int)i >= _res->num[rtRoom]) {
			warning("readRoomOffsets: room %u is not in the index", i);
			break;
		}
		_res->roomOffset[rtRoom][i] = READ_LE_UINT32(&_heRoomOffsetBlock[2 + 4 * i]);
	}
}

// The HE cursors.

namespace {

// No program file a game shipped with comes near this.
const uint32 kMaxProgramFileSize = 64 * 1024 * 1024;
// The header of a cursor file image with its first entry.
const uint32 kCursorFileHeadSize = 22;

int compareKeys(const void *a, const void *b) {
	const uint64 x = *(const uint64 *)a, y = *(const uint64 *)b;
	return x < y ? -1 : x > y ? 1 : 0;
}

// A window on a file's bytes whose every read is checked.
struct CheckedBytes {
	const byte *data;
	uint32 size;
	const char *fileName;
	void need(uint64 offset, uint64 length) const {
		if (offset > size || length > size - offset) {
			debugChannelMessage(kDebugResource, "check_offset: size=%x vs %x offset=%x size=%x", size, size,
			                    (uint32)MIN<uint64>(offset, 0xFFFFFFFF), (uint32)MIN<uint64>(length, 0xFFFFFFFF));
			error("%s: premature end", fileName);
		}
	}
	byte u8(uint32 at) const {
		need(at, 1);
		return data[at];
	}
	uint16 le16(uint32 at) const {
		need(at, 2);
		return READ_LE_UINT16(data + at);
	}
	uint32 le32(uint32 at) const {
		need(at, 4);
		return READ_LE_UINT32(data + at);
	}
	uint16 be16(uint32 at) const {
		need(at, 2);
		return READ_BE_UINT16(data + at);
	}
	uint32 be32(uint32 at) const {
		need(at, 4);
		return READ_BE_UINT32(data + at);
	}
};

// The resource types of a Windows executable that cursors use.
enum {
	kWinCursor = 1,
	kWinGroupCursor = 12
};

// A value wanted at one level of a Windows executable's resource
// directory, from its text: "-n" takes only the entry numbered n, "+name"
// only the entry named so, any other text both the named entry of that text
// and the numbered entry of its number.
struct WantedEntry {
	bool numbered, named;
	uint32 number;
	Common::String text;

	static WantedEntry fromText(const char *value) {
		WantedEntry w = {value[0] != '+', value[0] != '-', 0, value[0] == '-' || value[0] == '+' ? value + 1 : value};
		if (w.numbered) {
			char *end = 0;
			const unsigned long n = strtoul(w.text.c_str(), &end, 10);
			if (end && !*end && w.text.c_str()[0] >= '0' && w.text.c_str()[0] <= '9' && n <= 0xFFFFFFFFul)
				w.number = (uint32)n;
		}
		return w;
	}

	// Numbered entries match when both numbers are non-zero and equal, named
	// ones (bit 31 set, a counted UTF-16 name at the rest) when the texts are
	// equal.
	bool matches(const CheckedBytes &img, uint32 dirStart, uint32 id) const {
		if (!(id & 0x80000000))
			return numbered && id && id == number;
		if (!named)
			return false;
		const uint32 at = dirStart + (id & 0x7FFFFFFF);
		const uint32 length = MIN<uint32>(img.le16(at), 256);
		img.need(at + 2, 2 * length);
		if (length != text.size())
			return false;
		for (uint32 i = 0; i < length; i++) {
			if (img.data[at + 2 + 2 * i] != (byte)text.c_str()[i])
				return false;
		}
		return true;
	}
};

// The directory of a Windows executable's resources: the data of the one
// entry of a numbered type and of a name given as text, any language.
bool findWin32Resource(const CheckedBytes &img, uint32 dirStart, uint32 type, int name, uint32 *dataRva,
                       uint32 *dataSize) {
	int found = 0;
	char typeText[12], nameText[12];
	snprintf(typeText, sizeof(typeText), "-%u", type);
	snprintf(nameText, sizeof(nameText), "%d", name);
	const WantedEntry wanted[2] = {WantedEntry::fromText(typeText), WantedEntry::fromText(nameText)};
	// Level 0 the types, 1 the names, 2 the languages.
	uint32 tables[3] = {0, 0, 0};
	uint32 counts[3] = {0, 0, 0};
	uint32 positions[3] = {0, 0, 0};
	int level = 0;
	tables[0] = dirStart;
	counts[0] = (uint32)img.le16(dirStart + 12) + img.le16(dirStart + 14);
	// A depth-first walk of at most three levels, bounded by the counts.
	while (level >= 0) {
		if (positions[level] >= counts[level]) {
			level--;
			continue;
		}
		const uint32 entry = tables[level] + 16 + 8 * positions[level]++;
		const uint32 id = img.le32(entry), offset = img.le32(entry + 4);
		// The languages all match.
		if (level < 2 && !wanted[level].matches(img, dirStart, id))
			continue;
		if (offset & 0x80000000) {
			if (level == 2)
				continue;
			level++;
			tables[level] = dirStart + (offset & 0x7FFFFFFF);
			counts[level] = (uint32)img.le16(tables[level] + 12) + img.le16(tables[level] + 14);
			positions[level] = 0;
			continue;
		}
		if (level != 2)
			continue;
		if (++found > 1)
			error("Win32ResExtractor::extract_resources() more than one cursor");
		*dataRva = img.le32(dirStart + offset);
		*dataSize = img.le32(dirStart + offset + 4);
	}
	return found == 1;
}

} // End of anonymous namespace

ResExtractor::ResExtractor(KlermEngine *vm) : _vm(vm) {
	memset(_cursorCache, 0, sizeof(_cursorCache));
}

ResExtractor::~ResExtractor() {
	for (CachedCursor &cc : _cursorCache) {
		free(cc.bitmap);
		free(cc.palette);
	}
}

ResExtractor::CachedCursor *ResExtractor::findCachedCursor(int id) {
	for (CachedCursor &cc : _cursorCache) {
		if (cc.valid && cc.id == id)
			return &cc;
	}
	return 0;
}

ResExtractor::CachedCursor *ResExtractor::getCachedCursorSlot() {
	CachedCursor *slot = 0;
	for (CachedCursor &cc : _cursorCache) {
		if (!cc.valid)
			return &cc;
	}
	// The one filled first; a time of 0 is taken as none yet.
	uint32 oldest = 0;
	for (CachedCursor &cc : _cursorCache) {
		if (oldest == 0 || cc.lastUsed < oldest) {
			slot = &cc;
			oldest = cc.lastUsed;
		}
	}
	free(slot->bitmap);
	free(slot->palette);
	memset(slot, 0, sizeof(*slot));
	return slot;
}

void ResExtractor::setCursor(int id) {
	CachedCursor *cc = findCachedCursor(id);
	if (cc) {
		debug(7, "Found cursor %d in cache slot %lu", id, (unsigned long)(cc - _cursorCache));
	} else {
		cc = getCachedCursorSlot();
		byte *data = 0;
		const uint32 size = extractResource(id, &data);
		int keyColor = 0;
		convertIcons(data, size, &cc->bitmap, &cc->width, &cc->height, &cc->hotspotX, &cc->hotspotY, &keyColor,
		             &cc->palette, &cc->palSize);
		debug(7, "Adding cursor %d to cache slot %lu", id, (unsigned long)(cc - _cursorCache));
		free(data);
		cc->valid = true;
		cc->id = id;
		cc->lastUsed = g_system->getMillis();
	}
	if (cc->palette)
		Graphics::CursorManager::instance().replaceCursorPalette(cc->palette, 0, cc->palSize);
	_vm->setCursorHotspot(cc->hotspotX, cc->hotspotY);
	_vm->grabCursor(cc->bitmap, cc->width, cc->height, cc->width);
}

void ResExtractor::readWholeFile(const Common::String &name, byte **data, uint32 *size, bool emptyIsFatal) {
	Common::File f;
	if (!f.open(name.c_str()))
		error("Cannot open file %s", name.c_str());
	const int32 length = f.size();
	if (length < 0)
		error("Cannot get size of file %s", name.c_str());
	if (length == 0 && emptyIsFatal)
		error("%s: file has a size of 0", name.c_str());
	if ((uint32)length > kMaxProgramFileSize)
		error("%s: file of %d bytes is too large", name.c_str(), length);
	*data = (byte *)malloc(MAX<int32>(length, 1));
	if (!*data || f.read(*data, length) != (uint32)length)
		error("Cannot read from file %s", name.c_str());
	*size = (uint32)length;
}

void KlermEngine_v70he::setCursorFromImg(uint img, uint, uint) {
	_resExtractor->setCursor(img);
}

uint32 Win32ResExtractor::extractResource(int id, byte **out) {
	if (_fileName.empty())
		_fileName = _vm->generateFilename(-3);
	byte *file;
	uint32 fileSize;
	readWholeFile(_fileName, &file, &fileSize, true);
	const char *name = _fileName.c_str();
	const CheckedBytes raw = {file, fileSize, name};

	if (fileSize < 2 || file[0] != 'M' || file[1] != 'Z')
		error("%s: not a Windows library", name);
	const uint32 pe = raw.le32(60);
	if (pe < 64)
		error("%s: not a Windows library", name);
	if (raw.le32(pe) != MKTAG('\0', '\0', 'E', 'P'))
		error("%s: not a Windows library", name);
	const uint32 numSections = raw.le16(pe + 6);
	const uint32 optionalSize = raw.le16(pe + 20);
	if (optionalSize < 224)
		error("Assertion failed obj->file_header.size_of_optional_header >= sizeof(obj->optional_header)");
	const uint32 optional = pe + 24;
	const uint32 resourceRva = raw.le32(optional + 112), resourceSize = raw.le32(optional + 116);
	const uint32 sections = optional + optionalSize;

	// The sections go to their virtual addresses: the image may be larger
	// than the file, within the cap.
	uint64 imageSize = fileSize;
	for (uint32 i = 0; i < numSections; i++) {
		const uint32 s = sections + 40 * i;
		const uint64 va = raw.le32(s + 12);
		imageSize = MAX<uint64>(imageSize, va + MAX(raw.le32(s + 8), raw.le32(s + 16)));
	}
	if (imageSize > kMaxProgramFileSize)
		error("%s: image of %u bytes is too large", name, (uint32)MIN<uint64>(imageSize, 0xFFFFFFFF));
	byte *image = (byte *)calloc((size_t)imageSize, 1);
	memcpy(image, file, fileSize);
	// Each section is moved from the file as it was grown to the image's
	// size, before any section was moved over it: the bytes past the file's
	// end read as 0.
	const CheckedBytes grown = {image, (uint32)imageSize, name};
	for (int i = (int)numSections - 1; i >= 0; i--) {
		const uint32 s = sections + 40 * i;
		if (raw.le32(s + 36) & 0x80)
			continue;
		const uint32 va = raw.le32(s + 12), rawSize = raw.le32(s + 16), rawPos = raw.le32(s + 20);
		grown.need(rawPos, rawSize);
		const uint32 inFile = rawPos < fileSize ? MIN(rawSize, fileSize - rawPos) : 0;
		if (inFile)
			memcpy(image + va, file + rawPos, inFile);
		memset(image + va + inFile, 0, rawSize - inFile);
	}
	free(file);
	const CheckedBytes img = {image, (uint32)imageSize, name};
	if (!resourceSize)
		error("%s: file contains no resources", name);
	img.need(resourceRva, 16);

	uint32 groupRva, groupSize;
	*out = 0;
	if (!findWin32Resource(img, resourceRva, kWinGroupCursor, id, &groupRva, &groupSize)) {
		free(image);
		return 0;
	}
	img.need(groupRva, groupSize);
	char idText[12];
	snprintf(idText, sizeof(idText), "%d", id);
	debugChannelMessage(kDebugResource, "extractCursor(). Found cursor name: %s%s%s [size=%d]", "", idText, "", groupSize);
	const uint32 count = img.le16(groupRva + 4);
	// The cursors of the group that have data, found before the cursor
	// file image is made at its size.
	struct KeptCursor {
		uint32 groupEntry, rva, size;
	};
	Common::Array<KeptCursor> kept;
	uint64 imagesSize = 0;
	for (uint32 i = 0; i < count; i++) {
		const uint32 e = groupRva + 6 + 14 * i;
		const uint16 cursorId = img.le16(e + 12);
		uint32 rva, size;
		if (!findWin32Resource(img, resourceRva, kWinCursor, cursorId, &rva, &size))
			error("%s: could not find `%d' in `%s' resource.", name, cursorId, "cursor");
		if (size == 0) {
			debugChannelMessage(kDebugResource, "%s: cursor %d of the group is empty", name, cursorId);
			continue;
		}
		if (size != img.le32(e + 8))
			debugChannelMessage(kDebugResource, "%s: cursor %d is %u bytes, its group says %u", name, cursorId, size,
			             img.le32(e + 8));
		img.need(rva, size);
		if (size < 4)
			error("%s: premature end", name);
		imagesSize += size - 4;
		// Every entry may name the one cursor of the whole image.
		if (kCursorFileHeadSize + 16 * (uint64)(kept.size() + 1) + imagesSize > kMaxProgramFileSize)
			error("%s: cursor group %d makes a cursor file too large", name, id);
		const KeptCursor k = {e, rva, size};
		kept.push_back(k);
	}
	// The header, an entry a cursor, then the cursors. The header is
	// counted with room for one entry of its own, so the first cursor
	// stands one entry's size behind the last entry.
	uint32 used = kCursorFileHeadSize + 16 * kept.size();
	byte *result = (byte *)calloc(used + (uint32)imagesSize, 1);
	WRITE_LE_UINT16(&result[0], img.le16(groupRva));
	WRITE_LE_UINT16(&result[2], img.le16(groupRva + 2));
	WRITE_LE_UINT16(&result[4], kept.size());
	for (uint32 i = 0; i < kept.size(); i++) {
		const KeptCursor &k = kept[i];
		byte *entry = result + 6 + 16 * i;
		entry[0] = (byte)img.le16(k.groupEntry);
		entry[1] = (byte)(img.le16(k.groupEntry + 2) / 2);
		entry[2] = entry[3] = 0;
		WRITE_LE_UINT16(entry + 4, img.le16(k.rva));
		WRITE_LE_UINT16(entry + 6, img.le16(k.rva + 2));
		WRITE_LE_UINT32(entry + 8, img.le32(k.groupEntry + 8));
		WRITE_LE_UINT32(entry + 12, used);
		memcpy(result + used, image + k.rva + 4, k.size - 4);
		used += k.size - 4;
	}
	free(image);
	*out = result;
	return used;
}

int Win32ResExtractor::convertIcons(const byte *data, uint32 size, byte **bitmap, int *width, int *height,
                                    int *hotspotX, int *hotspotY, int *keyColor, byte **palette, int *palSize) {
	*bitmap = 0;
	*width = *height = 0;
	*palette = 0;
	*palSize = 0;
	if (!data || !size)
		return 0;
	const CheckedBytes d = {data, size, _fileName.c_str()};
	if (d.le16(0) != 0)
		error("not an icon or cursor file (reserved non-zero)");
	const uint16 type = d.le16(2);
	if (type != 1 && type != 2)
		error("not an icon or cursor file (wrong type)");
	const uint32 count = d.le16(4);
	for (uint32 i = 0; i < count; i++) {
		if (d.u8(6 + 16 * i + 3) != 0)
			error("reserved is not zero");
	}
	// The images in the order of their offsets (of equal ones the first
	// entry's), sorted once: a file may hold tens of thousands. A key is an
	// offset above its entry's place.
	uint64 *byOffset = (uint64 *)malloc(sizeof(uint64) * (count ? count : 1));
	for (uint32 i = 0; i < count; i++)
		byOffset[i] = (uint64)d.le32(6 + 16 * i + 12) << 32 | (6 + 16 * i);
	qsort(byOffset, count, sizeof(uint64), compareKeys);
	uint32 pos = 6 + 16 * count;
	uint32 done = 0;
	uint32 nextInOrder = 0;
	while (done < count) {
		while (nextInOrder < count && (byOffset[nextInOrder] >> 32) < pos)
			nextInOrder++;
		if (nextInOrder == count)
			error("offset of bitmap header incorrect (too low)");
		const uint32 next = (uint32)(byOffset[nextInOrder] >> 32), entry = (uint32)byOffset[nextInOrder];
		if (next > pos)
			debugChannelMessage(kDebugResource, "skipping %d bytes of garbage at %d", next - pos, pos);
		pos = next;
		const uint32 headerSize = d.le32(pos);
		if (headerSize < 40)
			error("bitmap header is too short");
		const int32 w = (int32)d.le32(pos + 4), h = (int32)d.le32(pos + 8);
		const uint32 bits = d.le16(pos + 14);
		if (d.le32(pos + 16) != 0)
			error("compressed image data not supported");
		if (d.le32(pos + 24) != 0)
			error("x_pels_per_meter field in bitmap should be zero");
		if (d.le32(pos + 28) != 0)
			error("y_pels_per_meter field in bitmap should be zero");
		const uint32 colorsUsed = d.le32(pos + 32);
		if (d.le32(pos + 36) != 0)
			error("clr_important field in bitmap should be zero");
		if (d.le16(pos + 12) != 1)
			error("planes field in bitmap should be one");
		if (headerSize > 40)
			error("skipping %d bytes of extended bitmap header", headerSize - 40);
		static const uint32 kBitCounts[] = {1, 2, 4, 8, 16, 24, 32};
		bool known = false;
		for (uint32 b : kBitCounts)
			known = known || b == bits;
		// A negative width or the height whose magnitude has no int leave no
		// size to lay the rows out by; no columns or no rows is an empty
		// cursor.
		if (!known || w < 0 || h == INT32_MIN)
			error("%s: a cursor of %d x %d pixels of %u bits", _fileName.c_str(), w, h, bits);
		const uint32 imageWidth = (uint32)w, imageHeight = (uint32)ABS(h) / 2;
		// The cursor code takes what fits its image; a bitmap larger than any
		// cursor file is not made.
		if ((uint64)imageWidth * imageHeight > kMaxProgramFileSize)
			error("%s: a cursor of %d x %d pixels is too large", _fileName.c_str(), w, ABS(h) / 2);
		const uint64 colors = colorsUsed ? colorsUsed : (bits < 24 ? 1u << bits : 0);
		const uint64 xorRow = ((uint64)bits * imageWidth + 31) / 32 * 4, andRow = ((uint64)imageWidth + 31) / 32 * 4;
		const uint64 rows = (xorRow + andRow) * imageHeight;
		d.need(pos + 40 + 4 * colors, rows);
		const uint32 image = (uint32)(pos + 40 + 4 * colors);
		const uint32 real = (uint32)(40 + 4 * colors + rows);
		if (d.le32(entry + 8) != real)
			debugChannelMessage(kDebugResource, "incorrect total size of bitmap (%d specified; %d real)", d.le32(entry + 8),
			                    real);
		free(*bitmap);
		*bitmap = (byte *)malloc(MAX<uint32>(imageWidth * imageHeight, 1));
		for (uint32 y = 0; y < imageHeight; y++) {
			const uint32 row = image + (uint32)xorRow * (h > 0 ? imageHeight - 1 - y : y);
			for (uint32 x = 0; x < imageWidth; x++) {
				uint32 value;
				if (bits < 8) {
					const uint32 bit = x * bits;
					value = (data[row + bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
				} else {
					value = 0;
					for (uint32 b = 0; b < bits / 8; b++)
						value |= (uint32)data[row + x * (bits / 8) + b] << (8 * b);
				}
				(*bitmap)[y * imageWidth + x] = value ? 254 : 255;
			}
		}
		*width = (int)imageWidth;
		*height = (int)imageHeight;
		*hotspotX = d.le16(entry + 4);
		*hotspotY = d.le16(entry + 6);
		*keyColor = 0;
		pos = image + (uint32)rows;
		done++;
	}
	free(byOffset);
	return 1;
}

uint32 MacResExtractor::extractResource(int id, byte **out) {
	*out = 0;
	if (_fileName.empty()) {
		const Common::String base = _vm->generateFilename(-3);
		static const char *const kSuffixes[] = {"", ".bin", ".rsrc"};
		for (const char *suffix : kSuffixes) {
			Common::File probe;
			if (probe.open((base + suffix).c_str())) {
				_fileName = base + suffix;
				break;
			}
		}
		if (_fileName.empty())
			error("Cannot open file any of files '%s', '%s.bin', '%s.rsrc", base.c_str(), base.c_str(), base.c_str());
	}
	byte *file;
	uint32 size;
	// An empty file has no resource fork: the fork's check says so.
	readWholeFile(_fileName, &file, &size, false);
	if (_resOffset == -1)
		readResourceFork(file, size);
	const CheckedBytes f = {file, size, _fileName.c_str()};
	const int wanted = 1000 + id;
	for (const MacType &type : _resTypes) {
		if (type.code != MKTAG('c', 'r', 's', 'r'))
			continue;
		for (const MacReference &ref : type.references) {
			if (ref.id != wanted)
				continue;
			const uint32 at = (uint32)_dataOffset + ref.dataOffset;
			const uint32 length = f.be32(at);
			f.need(at + 4, length);
			*out = (byte *)malloc(MAX<uint32>(length, 1));
			memcpy(*out, file + at + 4, length);
			free(file);
			return length;
		}
	}
	free(file);
	error("There is no cursor ID #%d", wanted);
}

void MacResExtractor::readResourceFork(const byte *file, uint32 size) {
	const char *name = _fileName.c_str();
	const CheckedBytes f = {file, size, name};
	uint32 fork = 0;
	if (size >= 128 && file[0] == 0 && file[1] < 64 && file[74] == 0 && file[82] == 0) {
		const uint64 dataLength = READ_BE_UINT32(file + 83), forkLength = READ_BE_UINT32(file + 87);
		const uint64 rounded = (dataLength + 127) / 128 * 128;
		if (size == 128 + rounded + (forkLength + 127) / 128 * 128)
			fork = (uint32)(128 + rounded);
	}
	if (fork > size || size - fork < 16)
		error("Resource fork is missing in file '%s'", name);
	const uint64 dataOffset = (uint64)f.be32(fork) + fork, mapOffset = (uint64)f.be32(fork + 4) + fork;
	const uint64 dataLength = f.be32(fork + 8), mapLength = f.be32(fork + 12);
	if (dataOffset >= size || mapOffset >= size || dataLength + mapLength > size)
		error("Resource fork is missing in file '%s'", name);
	_dataOffset = (int32)dataOffset;
	_mapOffset = (int32)mapOffset;
	_dataLength = (int32)dataLength;
	_mapLength = (int32)mapLength;
	debug(7, "got header: data %d [%d] map %d [%d]", _dataOffset, _dataLength, _mapOffset, _mapLength);

	const uint32 map = (uint32)_mapOffset;
	_resMap.attributes = f.be16(map + 22);
	_resMap.typeListOffset = f.be16(map + 24);
	_resMap.nameListOffset = f.be16(map + 26);
	_resMap.numTypes = (int32)f.be16(map + 28) + 1;
	const uint32 typeList = map + _resMap.typeListOffset, nameList = map + _resMap.nameListOffset;
	_resTypes.clear();
	_resTypes.resize(_resMap.numTypes);
	// Every reference takes 12 bytes of the file: more than it has room for
	// are lists laid over one another, up to four billion of them.
	uint64 numReferences = 0;
	for (int32 t = 0; t < _resMap.numTypes; t++) {
		const uint32 entry = typeList + 2 + 8 * (uint32)t;
		MacType &type = _resTypes[t];
		type.code = f.be32(entry);
		type.numItems = (int32)f.be16(entry + 4) + 1;
		type.referenceListOffset = f.be16(entry + 6);
		numReferences += (uint32)type.numItems;
		if (numReferences * 12 > size)
			error("%s: the resource map names more references than the file holds", name);
		const uint32 refs = typeList + type.referenceListOffset;
		type.references.resize(type.numItems);
		for (int32 i = 0; i < type.numItems; i++) {
			const uint32 at = refs + 12 * (uint32)i;
			MacReference &ref = type.references[i];
			ref.id = (int16)f.be16(at);
			ref.nameOffset = (int16)f.be16(at + 2);
			ref.attributes = f.u8(at + 4);
			ref.dataOffset = f.be32(at + 4) & 0xFFFFFF;
			if (ref.nameOffset != -1) {
				const uint32 nameAt = nameList + (uint16)ref.nameOffset;
				const uint32 length = f.u8(nameAt);
				f.need(nameAt + 1, length);
				if (length)
					ref.name = Common::String((const char *)file + nameAt + 1, length);
			}
		}
	}
	_resOffset = (int32)fork;
}

int MacResExtractor::convertIcons(const byte *data, uint32 size, byte **bitmap, int *width, int *height,
                                  int *hotspotX, int *hotspotY, int *keyColor, byte **palette, int *palSize) {
	*bitmap = 0;
	*width = *height = 0;
	*palette = 0;
	*palSize = 0;
	if (!data)
		return 0;
	const CheckedBytes d = {data, size, _fileName.c_str()};
	enum { kSide = 16 };
	*bitmap = (byte *)malloc(kSide * kSide);
	byte *bm = *bitmap;
	for (int i = 0; i < kSide * kSide; i++) {
		const uint16 image = d.be16(20 + (i / kSide) * 2), mask = d.be16(52 + (i / kSide) * 2);
		const uint16 bit = 0x8000 >> (i % kSide);
		bm[i] = (mask & bit) ? ((image & bit) ? 15 : 0) : 255;
	}
	*hotspotY = (int16)d.be16(84);
	*hotspotX = (int16)d.be16(86);
	*width = *height = kSide;
	*keyColor = 255;
	if (!g_system->hasFeature(OSystem::kFeatureCursorPalette))
		return 1;
	uint32 pos = 88 + 12;
	const uint32 rowBytes = d.be16(pos) & 0xFF;
	pos += 2;
	if (!rowBytes)
		return 1;
	const int b0 = (int16)d.be16(pos), b1 = (int16)d.be16(pos + 2), b2 = (int16)d.be16(pos + 4), b3 = (int16)d.be16(pos + 6);
	pos += 8 + 36;
	const int rows = b3 - b1;
	const int pixelsPerByte = (b2 - b0) / (int)rowBytes;
	// No pixels in a byte leave the bit count a division by zero, and a
	// negative one or negative rows no size: no picture to take. More
	// pixels than a byte has bits are pixels of no bits, colour 0.
	if (rows < 0 || pixelsPerByte <= 0) {
		warning("%s: a colour cursor of %d pixels a byte is refused", _fileName.c_str(), pixelsPerByte);
		return 1;
	}
	const uint32 pixels = pos, pixelBytes = rowBytes * (uint32)rows;
	d.need(pixels, pixelBytes);
	pos += pixelBytes;
	const uint32 entries = (uint32)d.be16(pos + 6) + 1;
	pos += 8;
	if (entries > 256)
		error("%s: a colour cursor of %u colours", _fileName.c_str(), entries);
	d.need(pos, 8 * entries);
	*palette = (byte *)calloc(entries, 4);
	for (uint32 i = 0; i < entries; i++, pos += 8) {
		(*palette)[i * 4] = data[pos + 2];
		(*palette)[i * 4 + 1] = data[pos + 4];
		(*palette)[i * 4 + 2] = data[pos + 6];
	}
	*palSize = (int)entries;
	const int bits = 8 / pixelsPerByte;
	// The picture stays inside the cursor's 16 x 16 pixels: the bytes whose
	// pixels all lie past them are not looked at.
	for (uint32 j = 0; j < pixelBytes && (uint64)j * pixelsPerByte < kSide * kSide; j++) {
		for (int k = 0; k < pixelsPerByte; k++) {
			const uint64 p = (uint64)j * pixelsPerByte + (pixelsPerByte - 1 - k);
			if (p >= kSide * kSide || bm[p] == 255)
				continue;
			bm[p] = (byte)((data[pixels + j] >> (k * bits)) & ((1 << bits) - 1));
		}
	}
	if (pos != size)
		error("Assertion failed datasize - dis.pos() == 0");
	return 1;
}

} // End of namespace Klerm
