#include "engines/cine/part.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/str.h"
#include "common/text_field.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/pal.h"

#include <ctype.h>
#include <string.h>

namespace Cine {

BundleEntry *bundleEntryTable = 0;
uint16 bundleEntryCount = 0;
char currentPartName[kPartNameSize];

namespace {

const char *const kSoundBundleName = "BASESON.SND";

// The part bundles of each Operation Stealth edition, searched in order
// when an entry is not in the loaded bundle.
const char *const kBundlesA[] = {
	"EGOUBASE", "LABYBASE", "PROCEGOU", "PROCLABY", "PROCS00", "PROCS01", "PROCS02", "PROCS03", "PROCS04",
	"PROCS06", "PROCS07", "PROCS08", "PROCS10", "PROCS12", "PROCS13", "PROCS15", "PROCS16",
	"RSC00", "RSC01", "RSC02", "RSC03", "RSC04", "RSC05", "RSC06", "RSC07", "RSC08", "RSC09", "RSC10",
	"RSC11", "RSC12", "RSC13", "RSC14", "RSC15", "RSC16", "RSC17",
	"SONS1", "SONS2", "SONS3", "SONS4", "SONS5", "SONS6", "SONS7", "SONS8", "SONS9", 0
};
const char *const kBundlesB[] = {
	"EGOUBASE", "LABYBASE", "PROCEGOU", "PROCLABY", "PROCS00", "PROCS01", "PROCS02", "PROCS03", "PROCS04",
	"PROCS06", "PROCS07", "PROCS08", "PROCS12", "PROCS13", "PROCS15", "PROCS16",
	"RSC00", "RSC02", "RSC03", "RSC04", "RSC05", "RSC06", "RSC07", "RSC08", "RSC09", "RSC10",
	"RSC11", "RSC12", "RSC13", "RSC14", "RSC15", "RSC16", "RSC17",
	"SONS31", "SONS32", "SONS33", "SONS34", 0
};
const char *const kBundlesC[] = {
	"EGOUBASE", "LABYBASE", "PROCS1", "PROCS2", "PROCS3", "PROCS4", "PROCS5", "PROCS6", "SD01A", "SD01B",
	"SD01C", "SD01D", "SD021", "SD022", "SD03", "SDS1", "SDS2", "SDS3", "SDS4", "SDS5", "SDS6", "SINTRO2", 0
};
const char *const kBundlesD[] = {
	"EGOUBASE", "LABYBASE", "PROCEGOU", "PROCLABY", "PROCS00", "PROCS01", "PROCS02", "PROCS03", "PROCS04",
	"PROCS06", "PROCS07", "PROCS08", "PROCS10", "PROCS12", "PROCS13", "PROCS15", "PROCS16",
	"RSC00", "RSC01", "RSC02", "RSC03", "RSC04", "RSC05", "RSC06", "RSC07", "RSC08", "RSC09", "RSC10",
	"RSC11", "RSC12", "RSC13", "RSC14", "RSC15", "RSC16", "RSC17",
	"SONS31", "SONS32", "SONS33", "SONS34", 0
};
const char *const kBundlesE[] = {
	"EGOUBASE", "LABYBASE", "PROCS1", "PROCS2", "PROCS3", "PROCS4", "PROCS5", "PROCS6", "SD01A", "SD01B",
	"SD01C", "SD01D", "SD021", "SD022", "SD03", "SDSONS", "SDSONS2", "SDSONS3", "SINTRO2", 0
};
const char *const kBundlesF[] = { "DEMO_OS", "SDSONS", 0 };
const char *const kBundlesG[] = {
	"EGOUBASE", "LABYBASE", "PROCS0", "PROCS1", "PROCS2", "SAMPLES", "SAMPLES2", "SAMPLES3", "SD01A", "SD01B",
	"SD01C", "SD01D", "SD02", "SD03", "SDSONS", "SDSONS2", "SDSONS3", "SINTRO2", 0
};
const char *const kBundlesH[] = {
	"EGOUBASE", "LABYBASE", "PROCS0", "PROCS1", "PROCS2", "SAMPLES", "SD01A", "SD01B", "SD01C", "SD01D",
	"SD02", "SD03", "SDSONS", "SDSONS2", "SDSONS3", "SINTRO2", 0
};

// Which list an edition searches: the first row that fits wins. -1 in a
// column fits anything; the feature columns name bits that must be set
// (required) or clear (excluded).
struct BundleListRow {
	int32 platform;
	int32 language;
	uint32 requiredFeatures;
	uint32 excludedFeatures;
	const char *const *bundles;
};

const BundleListRow kBundleLists[] = {
	{ Common::kPlatformPC, Common::EN_GRB, 0, 0, kBundlesA },
	{ Common::kPlatformPC, Common::EN_USA, GFeature_CD, 0, kBundlesB },
	{ Common::kPlatformPC, Common::EN_USA, 0, 0, kBundlesC },
	{ Common::kPlatformPC, Common::FR_FRA, 0, 0, kBundlesD },
	{ Common::kPlatformPC, Common::DE_DEU, 0, 0, kBundlesC },
	{ Common::kPlatformPC, Common::IT_ITA, 0, 0, kBundlesC },
	{ Common::kPlatformPC, Common::ES_ESP, GFeature_CD, 0, kBundlesC },
	{ Common::kPlatformPC, Common::ES_ESP, 0, 0, kBundlesE },
	{ Common::kPlatformAmiga, -1, GFeature_Demo, 0, kBundlesF },
	{ Common::kPlatformAmiga, -1, 0, 0, kBundlesG },
	{ Common::kPlatformAtariST, -1, 0, 0, kBundlesH },
	{ 0, 0, 0, 0, 0 }
};

const char *const *bundleListOfGame() {
	const uint32 features = g_cine->getFeatures();
	for (const BundleListRow *row = kBundleLists; row->bundles; ++row) {
		if (row->platform != g_cine->getPlatform())
			continue;
		if (row->language != -1 && row->language != g_cine->getLanguage())
			continue;
		if ((features & row->requiredFeatures) != row->requiredFeatures || (features & row->excludedFeatures))
			continue;
		return row->bundles;
	}
	return 0;
}

bool namesEqualIgnoringCase(const char *a, const char *b) {
	for (; *a && *b; ++a, ++b) {
		if (tolower((byte)*a) != tolower((byte)*b))
			return false;
	}
	return *a == *b;
}

void copyName(char *destination, const char *source, size_t size) {
	// Loading the loaded bundle again passes its own name.
	if (destination == source) {
		destination[size - 1] = 0;
		return;
	}
	Common::copyTerminated(destination, source, size);
}

int16 findInLoadedBundle(const char *name) {
	for (uint16 i = 0; i < bundleEntryCount; ++i) {
		if (namesEqualIgnoringCase(bundleEntryTable[i].name, name))
			return (int16)i;
	}
	return -1;
}

bool validEntry(int16 index) {
	if (index < 0 || index >= bundleEntryCount) {
		warning("Part bundle entry %d does not exist", index);
		return false;
	}
	return true;
}

// The bits of packed data come from its end: a word of 32 bits at a time,
// lowest bit first (the first word only below its highest set bit), while
// the output grows from the end of the destination towards its start. A
// code of n bits takes its first bit as its highest. The bits are kept
// turned round, the next one highest, so that a code is the top n bits and
// four literal bytes are the top 32.
struct BitReverseTable {
	byte values[256];
	BitReverseTable() {
		for (int i = 0; i < 256; ++i) {
			byte r = 0;
			for (int b = 0; b < 8; ++b)
				if (i & (1 << b))
					r |= 0x80 >> b;
			values[i] = r;
		}
	}
};

const BitReverseTable kReversed;

inline uint32 reverseBits(uint32 word) {
	return ((uint32)kReversed.values[word & 0xFF] << 24) | ((uint32)kReversed.values[(word >> 8) & 0xFF] << 16) |
	       ((uint32)kReversed.values[(word >> 16) & 0xFF] << 8) | kReversed.values[word >> 24];
}

struct UnpackState {
	const byte *source;
	int32 readPos;       // offset of the next word to fetch
	uint32 crc;
	uint64 bits;         // the bits not taken yet, the next one highest
	int bitCount;
	byte *destination;
	int32 writePos;      // offset of the next byte to write
	uint32 end;          // offset just past the output
	int32 remaining;
	bool damaged;

	// One more word, when fewer than 32 bits are left and the data has it:
	// every caller then needs some of its bits, so the checksum takes only
	// the words whose bits are used.
	void refill() {
		if (bitCount < 32 && readPos >= 0) {
			const uint32 word = READ_BE_UINT32(source + readPos);
			readPos -= 4;
			crc ^= word;
			bits |= (uint64)reverseBits(word) << (32 - bitCount);
			bitCount += 32;
		}
	}

	// The next n bits (n <= 16), the first taken as the highest.
	uint16 getCode(int n) {
		if (bitCount < n) {
			refill();
			if (bitCount < n) {
				damaged = true;
				return 0;
			}
		}
		const uint16 code = (uint16)(bits >> (64 - n));
		bits <<= n;
		bitCount -= n;
		return code;
	}

	int nextBit() { return getCode(1); }

	void literal(int count) {
		remaining -= count;
		if (writePos - (count - 1) < 0) {
			damaged = true;
			return;
		}
		// Four bytes a step: the first goes highest.
		while (count >= 4) {
			refill();
			if (bitCount < 32)
				break;
			WRITE_LE_UINT32(destination + writePos - 3, (uint32)(bits >> 32));
			bits <<= 32;
			bitCount -= 32;
			writePos -= 4;
			count -= 4;
		}
		while (count-- && !damaged)
			destination[writePos--] = (byte)getCode(8);
	}

	void reference(int count, int distance) {
		remaining -= count;
		// The whole run must come from bytes already produced and land
		// inside the output.
		if (distance == 0 || writePos - (count - 1) < 0 || (uint32)(writePos + distance) >= end) {
			damaged = true;
			return;
		}
		byte *low = destination + writePos - (count - 1);
		if (distance >= count) {
			// Apart from its source: two copies that may overlap each other.
			const byte *from = low + distance;
			if (count == 1) {
				*low = *from;
			} else if (count <= 3) {
				const uint16 a = READ_LE_UINT16(from), b = READ_LE_UINT16(from + count - 2);
				WRITE_LE_UINT16(low, a);
				WRITE_LE_UINT16(low + count - 2, b);
			} else if (count <= 8) {
				const uint32 a = READ_LE_UINT32(from), b = READ_LE_UINT32(from + count - 4);
				WRITE_LE_UINT32(low, a);
				WRITE_LE_UINT32(low + count - 4, b);
			} else {
				// Words of 8, the last one ending with the run.
				for (int i = 0; i + 8 < count; i += 8)
					memcpy(low + i, from + i, 8);
				memcpy(low + count - 8, from + count - 8, 8);
			}
		} else {
			// Byte by byte from the top: a distance below the count repeats
			// what was copied; words of 8 where that reads only bytes
			// already final.
			byte *dst = destination + writePos;
			int i = 0;
			if (distance >= 8) {
				for (; i + 8 <= count; i += 8)
					memcpy(dst - i - 7, dst - i - 7 + distance, 8);
			}
			for (; i < count; ++i)
				dst[-i] = dst[distance - i];
		}
		writePos -= count;
	}
};

} // End of anonymous namespace

bool unpackBundleData(byte *destination, uint32 destinationSize, const byte *source, uint32 packedSize) {
	if (packedSize < 12) {
		warning("unpackBundleData: packed data of %u bytes has no header", packedSize);
		return false;
	}
	const uint32 unpackedSize = READ_BE_UINT32(source + packedSize - 4);
	if (unpackedSize > destinationSize) {
		warning("unpackBundleData: %u bytes do not fit into %u", unpackedSize, destinationSize);
		return false;
	}
	UnpackState s;
	s.source = source;
	const uint32 firstWord = READ_BE_UINT32(source + packedSize - 12);
	s.crc = READ_BE_UINT32(source + packedSize - 8) ^ firstWord;
	// The first word's bits stand below its highest set bit.
	int top = 31;
	while (top >= 0 && !(firstWord & (1u << top)))
		--top;
	s.bitCount = top > 0 ? top : 0;
	s.bits = top > 0 ? (uint64)reverseBits(firstWord & ((1u << top) - 1)) << 32 : 0;
	s.readPos = (int32)packedSize - 16;
	s.destination = destination;
	s.end = unpackedSize;
	s.writePos = (int32)unpackedSize - 1;
	s.remaining = (int32)unpackedSize;
	s.damaged = false;
	do {
		if (!s.nextBit()) {
			if (!s.nextBit())
				s.literal(s.getCode(3) + 1);
			else
				s.reference(2, s.getCode(8));
		} else {
			const uint16 c = s.getCode(2);
			if (c == 3) {
				s.literal(s.getCode(8) + 9);
			} else if (c < 2) {
				s.reference(c + 3, s.getCode(c + 9));
			} else {
				const int length = s.getCode(8);
				s.reference(length + 1, s.getCode(12));
			}
		}
	} while (s.remaining > 0 && !s.damaged);
	if (s.damaged) {
		warning("unpackBundleData: damaged packed data");
		return false;
	}
	return s.crc == 0;
}

bool partFileFound(const char *name) {
	if (!Common::isNameInsideFolder(name))
		return false;
	if (Common::File::exists(name))
		return true;
	warning("Assertion failed partFileHandle.isOpen() (%s, %d)", "engines/cine/part", 54);
	return false;
}

void completeCutPartName(char *name, uint32 size, uint32 length) {
	if (strlen(name) != length || !Common::isNameInsideFolder(name) || Common::File::exists(name))
		return;
	const char *const known[] = { currentPartName, kSoundBundleName };
	for (const char *whole : known) {
		const uint32 wholeLength = strlen(whole);
		if (wholeLength > length && wholeLength < size && strncmp(whole, name, length) == 0) {
			strcpy(name, whole);
			return;
		}
	}
}

void loadPart(const char *name) {
	memset(bundleEntryTable, 0, sizeof(BundleEntry) * kMaxBundleEntries);
	bundleEntryCount = 0;
	partFileHandle->close();
	// Scripts and saved games name the part: a file of the game's folders
	// only, never one anywhere else that would be read as a bundle.
	if (!Common::isNameInsideFolder(name))
		error("loadPart: the part name '%s' names a file outside the game's folders", name);
	if (!partFileHandle->open(name))
		error("Assertion failed partFileHandle.isOpen() (%s, %d)", "engines/cine/part", 54);
	setMouseCursor(kCursorDisk);
	const uint32 fileSize = partFileHandle->size();
	uint16 count = 0;
	if (fileSize < 4) {
		warning("loadPart: %s is shorter than its header (%u bytes); it holds no entries", name, fileSize);
	} else {
		count = partFileHandle->readUint16BE();
		partFileHandle->readUint16BE();
	}
	copyName(currentPartName, name, sizeof(currentPartName));
	if (count > kMaxBundleEntries) {
		warning("loadPart: %s declares %d entries; the first %d are used", name, count, kMaxBundleEntries);
		count = kMaxBundleEntries;
	}
	for (uint16 i = 0; i < count; ++i) {
		byte raw[kBundleEntrySize];
		if (partFileHandle->read(raw, kBundleEntrySize) != kBundleEntrySize) {
			warning("loadPart: %s ends inside its entry table", name);
			break;
		}
		BundleEntry &e = bundleEntryTable[i];
		memcpy(e.name, raw, kBundleNameSize);
		e.name[kBundleNameSize] = 0;
		e.offset = READ_BE_UINT32(raw + 14);
		e.packedSize = READ_BE_UINT32(raw + 18);
		e.unpackedSize = READ_BE_UINT32(raw + 22);
		if (e.packedSize > kMaxUnpackedEntrySize || e.unpackedSize > kMaxUnpackedEntrySize) {
			// No buffer is made for such a size: the entry reads as empty.
			warning("loadPart: entry %s of %s declares sizes %u and %u, more than can be held", e.name, name, e.packedSize, e.unpackedSize);
			e.packedSize = 0;
			e.unpackedSize = 0;
		} else if (e.offset > fileSize || e.packedSize > fileSize - e.offset) {
			// A cut file: the entry keeps its sizes and reads the bytes
			// that are there, the rest zero.
			warning("loadPart: entry %s of %s is cut short by the end of the file", e.name, name);
		}
		bundleEntryCount = i + 1;
	}
	if (g_cine->getGameType() == GType_FW && g_cine->getPlatform() == Common::kPlatformPC && strcmp(name, kSoundBundleName) != 0)
		loadPalTable(name);
}

int16 findBundleEntry(const char *name) {
	int16 index = findInLoadedBundle(name);
	if (index >= 0 || g_cine->getGameType() != GType_OS)
		return index;
	const char *const *bundles = bundleListOfGame();
	for (; bundles && *bundles; ++bundles) {
		loadPart(*bundles);
		index = findInLoadedBundle(name);
		if (index >= 0)
			return index;
	}
	return -1;
}

void readPackedEntry(int16 index, byte *buffer) {
	if (!validEntry(index))
		return;
	setMouseCursor(kCursorDisk);
	const BundleEntry &e = bundleEntryTable[index];
	// Of an entry cut short by the end of the file only the bytes there are
	// read; an offset past the end has none.
	const uint32 fileSize = partFileHandle->size();
	if (e.offset >= fileSize)
		return;
	partFileHandle->seek((int32)e.offset, SEEK_SET);
	partFileHandle->read(buffer, MIN<uint32>(e.packedSize, fileSize - e.offset));
}

byte *readBundleEntry(int16 index) {
	if (!validEntry(index))
		return 0;
	const BundleEntry &e = bundleEntryTable[index];
	byte *data = new byte[e.unpackedSize ? e.unpackedSize : 1];
	memset(data, 0, e.unpackedSize ? e.unpackedSize : 1);
	if (e.packedSize == e.unpackedSize) {
		readPackedEntry(index, data);
	} else {
		byte *packed = new byte[e.packedSize ? e.packedSize : 1];
		memset(packed, 0, e.packedSize ? e.packedSize : 1);
		readPackedEntry(index, packed);
		// What was unpacked is used as it is.
		if (!unpackBundleData(data, e.unpackedSize, packed, e.packedSize))
			warning("readBundleEntry: entry %s of %s does not unpack whole", e.name, currentPartName);
		delete[] packed;
	}
	return data;
}

byte *readSoundBundleEntry(const char *name, uint32 *size) {
	char previousPart[kPartNameSize];
	const bool separateSoundBundle = g_cine->getGameType() == GType_FW;
	if (separateSoundBundle) {
		copyName(previousPart, currentPartName, sizeof(previousPart));
		loadPart(kSoundBundleName);
	}
	byte *data = 0;
	const int16 index = findBundleEntry(name);
	if (index >= 0) {
		data = readBundleEntry(index);
		if (size)
			*size = bundleEntryTable[index].unpackedSize;
	}
	if (separateSoundBundle && previousPart[0])
		loadPart(previousPart);
	return data;
}

byte *readFile(const char *name, uint32 *size) {
	Common::File f;
	if (!f.open(name))
		error("readFile(): Cannot open file %s", name);
	const uint32 length = f.size();
	byte *data = new byte[length ? length : 1];
	memset(data, 0, length ? length : 1);
	f.read(data, length);
	f.close();
	if (size)
		*size = length;
	return data;
}

void dumpPartEntries(const char *name) {
	char previousPart[kPartNameSize];
	copyName(previousPart, currentPartName, sizeof(previousPart));
	loadPart(name);
	for (uint16 i = 0; i < bundleEntryCount; ++i) {
		const BundleEntry &e = bundleEntryTable[i];
		byte *data = readBundleEntry(i);
		debug(0, "%s", e.name);
		// The entry name comes from the game file: only a plain name may
		// become a file, and only inside "dumps/".
		bool plain = e.name[0] != 0 && strcmp(e.name, ".") != 0 && strcmp(e.name, "..") != 0;
		for (const char *p = e.name; *p; ++p) {
			if (*p == '/' || *p == '\\' || *p == ':')
				plain = false;
		}
		if (plain) {
			Common::File out;
			if (out.open(Common::String("dumps/") + e.name, Common::File::kFileWriteMode)) {
				out.write(data, e.unpackedSize);
				out.close();
			}
		} else {
			warning("dumpPartEntries: entry name %s is not a plain file name", e.name);
		}
		delete[] data;
	}
	if (previousPart[0])
		loadPart(previousPart);
}

void beforeDataLoad(int16) {
}

void releasePart() {
}

} // End of namespace Cine
