#ifndef CINE_PART_H
#define CINE_PART_H

// Part bundles: one archive file holds a table of named entries and their
// data, most of it packed. One bundle is loaded at a time; its table lives
// in bundleEntryTable and its file stays open in partFileHandle.

#include "common/types.h"

namespace Cine {

enum {
	kMaxBundleEntries = 255,
	kBundleNameSize = 14,
	kBundleEntrySize = 30,
	kPartNameSize = 15,
	// No entry of the games unpacks to more; a larger size is damage.
	kMaxUnpackedEntrySize = 4 * 1024 * 1024
};

struct BundleEntry {
	char name[kBundleNameSize + 1];
	uint32 offset;
	uint32 packedSize;
	uint32 unpackedSize;
};

extern BundleEntry *bundleEntryTable;
extern uint16 bundleEntryCount;
extern char currentPartName[kPartNameSize];

void loadPart(const char *name);
// Whether loadPart(name) would open a bundle of the game's folders. A
// missing one warns with the check loadPart would stop on; a name outside
// the folders is refused without a word, for the caller to report.
bool partFileFound(const char *name);
// A bundle name kept in a field of length bytes comes back cut when the
// bundle's own name is longer. A cut name (of length characters) that
// names no file of the game becomes the whole name of a bundle the game
// knows (the loaded part, the sound bundle) that begins with it, when that
// fits in size bytes; any other name is left as it is.
void completeCutPartName(char *name, uint32 size, uint32 length);
int16 findBundleEntry(const char *name);
void readPackedEntry(int16 index, byte *buffer);
// A new zero-filled buffer of the entry's unpacked size, owned by the
// caller; an index outside the table gives null.
byte *readBundleEntry(int16 index);
byte *readSoundBundleEntry(const char *name, uint32 *size);
// A whole loose file; its size through size when that is not null.
byte *readFile(const char *name, uint32 *size = 0);
void dumpPartEntries(const char *name);
void beforeDataLoad(int16 disk);
void releasePart();

// Unpacks packedSize bytes of packed data into destination, which holds
// destinationSize bytes. True when the data came out whole and its checksum
// is zero; damaged data stops without reading or writing outside the two
// buffers.
bool unpackBundleData(byte *destination, uint32 destinationSize, const byte *source, uint32 packedSize);

} // End of namespace Cine

#endif
