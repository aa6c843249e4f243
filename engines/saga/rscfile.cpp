/*
 * Turns the game's resource files into numbered entries and reads them on request. openContexts
 * builds one context per described file. loadContext finds each file's entry table, at the end of
 * a plain file or inside a Macintosh container, and then points entries at patch files where there
 * are any. loadResource afterwards only follows the entry, so it needs no patch logic beyond
 * choosing the file. The order of files matters, because serial numbers and patch subjects are
 * looked up among the contexts already loaded. closeContexts releases it all.
 */
#include "engines/saga/rscfile.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/saga/detection.h"
#include "engines/saga/saga.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

enum {
	// Two 32-bit values, the table's offset and its entry count, end a resource region.
	kTrailerSize = 8,
	kTableEntrySize = 8,
	kMinimumRegionSize = 16,

	kMacBinaryHeaderSize = 128,
	kMacBinaryMinimumFileSize = 144,
	kMacBinaryDataLengthAt = 83,
	// Skips the copied fork header, handle and file reference number that open a resource map.
	kMacResourceMapAttributesAt = 22,
	kMacTypeRecordSize = 8,
	kMacReferenceRecordSize = 12,

	// The first game's Macintosh release numbers its resources two higher
	// from here on, and has none in between.
	kMacFirstShiftedResource = 1538,
	kMacFirstMissingResource = 1535,
	kMacLastMissingResource = 1536,
	kMacResourceShift = 2
};

// Packed with the first letter highest, so that it compares equal to a type code read by readBE32.
const uint32 kMidiResourceType = ((uint32)'M' << 24) | ((uint32)'i' << 16) | ((uint32)'d' << 8) | (uint32)'i';

uint32 readBE32(const byte *p) {
	return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3];
}

uint16 readBE16(const byte *p) {
	return (uint16)((p[0] << 8) | p[1]);
}

uint32 readUint32Of(const byte *p, bool bigEndian) {
	return bigEndian ? readBE32(p) : READ_LE_UINT32(p);
}

// Reads size bytes at offset; false when the file is shorter.
bool readAt(Common::File &file, uint32 offset, byte *buffer, uint32 size) {
	// The sum is made in 64 bits: in 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10
	// and pass.
	if ((uint64)offset + size > file.size())
		return false;
	file.seek(offset);
	return file.read(buffer, size) == size && !file.ioFailed();
}

// Callers index a table straight after this check, so they rely on error() not returning.
void failBadResourceId(uint32 resourceId) {
	warning("Resource::getResourceData() wrong resourceId %d", (int)resourceId);
	error("Assertion failed %s (%s, %d)", "0", "engines/saga/rscfile", 152);
}

} // End of anonymous namespace

Resource::Resource(SagaEngine *vm) : _vm(vm), _contexts(0), _contextsCount(0) {
}

Resource::~Resource() {
	closeContexts();
}

// On false the contexts built so far stay in place. The count covers all of them from the start,
// and calloc left the unvisited ones with null pointers, so closeContexts can still walk the whole
// array.
bool Resource::openContexts() {
	// The game's folder as it is now, for the files and the patches that
	// most releases do not ship.
	Common::FolderListingsHeld heldListings;
	const Common::DetectionFileEntry *files = _vm->getFilesDescriptions();
	int count = 0;
	while (count < Common::kDetectionMaxFiles && files[count].fileName)
		count++;

	_contexts = (ResourceContext *)calloc(count ? count : 1, sizeof(ResourceContext));
	_contextsCount = count;
	for (int i = 0; i < count; i++) {
		ResourceContext *context = &_contexts[i];
		context->file = new Common::File();
		context->fileName = files[i].fileName;
		context->fileType = files[i].fileType;
		context->serial = 0;
		// The nearest earlier context sharing a type bit gives the serial: three files of one type
		// get 0, 1 and 2. loadContext has already cleared the MacBinary bit in earlier contexts,
		// so two files don't match merely for being such containers.
		for (int j = i - 1; j >= 0; j--) {
			if (_contexts[j].fileType & context->fileType) {
				context->serial = _contexts[j].serial + 1;
				break;
			}
		}
		if (!loadContext(context))
			return false;
	}
	return true;
}

bool Resource::loadContext(ResourceContext *context) {
	if (!context->file->open(context->fileName))
		return false;

	// Files marked as swapped use the opposite of the game's byte order; this must be settled
	// before a table is read.
	context->isBigEndian = _vm->isBigEndian();
	if (context->fileType & kFileTypeSwapEndian)
		context->isBigEndian = !context->isBigEndian;

	if (context->fileType & kFileTypeMacBinary) {
		context->fileType &= ~kFileTypeMacBinary;
		if (!loadMacResourceFork(context))
			return false;
	} else if (!loadResourceTable(context, 0, context->file->size())) {
		return false;
	}

	// A patch file's last resource lists pairs of 32-bit numbers: the subject's entry to replace,
	// then the entry here that replaces it. The subject must come earlier in the file list. With
	// no entries, count - 1 wraps to 0xFFFFFFFF and loadResource rejects it.
	if (context->fileType & kFileTypePatch) {
		const uint16 subjectType = context->fileType & ~kFileTypePatch;
		ResourceContext *subject = findContext(subjectType, 0);
		if (!subject)
			error("Resource::loadContext() Subject context not found");

		byte *tableBuffer;
		size_t tableSize;
		loadResource(context, context->count - 1, tableBuffer, tableSize);
		if (tableSize >= 8) {
			MemoryReadStreamEndian in(tableBuffer, tableSize, context->isBigEndian);
			// Bytes after the last whole pair are ignored: a 20-byte table gives two pairs.
			for (size_t i = 0; i < tableSize / 8; i++) {
				const uint32 subjectNumber = in.readUint32();
				const uint32 patchNumber = in.readUint32();
				if (subjectNumber >= subject->count)
					failBadResourceId(subjectNumber);
				if (patchNumber >= context->count)
					failBadResourceId(patchNumber);
				ResourceEntry &entry = subject->table[subjectNumber];
				entry.offset = context->table[patchNumber].offset;
				entry.size = context->table[patchNumber].size;
				// The subject may already carry a patch from its own loading; its file is closed
				// only if that record owns it.
				if (entry.patch && entry.patch->ownsFile)
					delete entry.patch->patchFile;
				delete entry.patch;
				entry.patch = new PatchRecord();
				// The file belongs to the patch context, which deletes it once; an owning record
				// here would delete it again.
				entry.patch->ownsFile = false;
				entry.patch->patchFile = context->file;
				entry.patch->patchDescription = 0;
			}
		}
		free(tableBuffer);
	}

	// Loose patch files come last and so win over what the entry held. A row applies to a context
	// that shares a type bit with it and has that resource number.
	const PatchFileDescription *patches = _vm->getPatchDescriptions();
	for (int i = 0; i < _vm->getPatchesCount(); i++) {
		const PatchFileDescription &row = patches[i];
		if (!(row.fileType & context->fileType) || row.resourceId >= context->count)
			continue;
		ResourceEntry &entry = context->table[row.resourceId];
		PatchRecord *patch = new PatchRecord();
		patch->ownsFile = true;
		patch->patchFile = new Common::File();
		patch->patchDescription = &row;
		// A patch file that can't be opened is no error: the entry keeps its old source and the
		// new record is dropped.
		if (patch->patchFile->open(row.fileName)) {
			if (entry.patch) {
				if (entry.patch->ownsFile)
					delete entry.patch->patchFile;
				delete entry.patch;
			}
			entry.patch = patch;
			// The whole loose file is the resource.
			entry.offset = 0;
			entry.size = patch->patchFile->size();
		} else {
			delete patch->patchFile;
			delete patch;
		}
	}
	return true;
}

// Reads the table of a region that is either a whole file or the data fork inside a container.
// Stored offsets count from regionStart. For 10 entries in 1000 bytes the table must start at 912,
// since 912 + 80 + 8 = 1000.
bool Resource::loadResourceTable(ResourceContext *context, uint32 regionStart, uint32 regionSize) {
	if (regionSize <= kMinimumRegionSize)
		return false;

	byte trailer[kTrailerSize];
	if (!readAt(*context->file, regionStart + regionSize - kTrailerSize, trailer, kTrailerSize))
		return false;

	MemoryReadStreamEndian trailerIn(trailer, kTrailerSize, context->isBigEndian);
	const uint32 tableOffset = trailerIn.readUint32();
	const uint32 count = trailerIn.readUint32();
	context->count = count;

	// The table sits right before the trailer; this also bounds the count.
	if ((uint64)tableOffset + (uint64)count * kTableEntrySize + kTrailerSize != regionSize)
		return false;

	const uint32 tableSize = count * kTableEntrySize;
	byte *tableBuffer = (byte *)malloc(tableSize ? tableSize : 1);
	if (!readAt(*context->file, regionStart + tableOffset, tableBuffer, tableSize)) {
		free(tableBuffer);
		return false;
	}

	// Zeroed entries matter: a null patch pointer means the resource is read from the context's
	// own file.
	context->table = (ResourceEntry *)calloc(count ? count : 1, sizeof(ResourceEntry));
	const uint32 fileSize = context->file->size();
	bool valid = true;
	// Read straight from the buffer: a release's tables hold thousands of
	// entries, and a stream reads them a byte at a time.
	const byte *at = tableBuffer;
	for (uint32 i = 0; i < count; i++, at += kTableEntrySize) {
		ResourceEntry &entry = context->table[i];
		// Made absolute here, so loadResource needs no region start; 64 bits keep an overflowing
		// sum visible to the check below.
		const uint64 offset = (uint64)regionStart + readUint32Of(at, context->isBigEndian);
		entry.size = readUint32Of(at + 4, context->isBigEndian);
		entry.offset = (uint32)offset;
		if (offset > fileSize || entry.size > regionSize) {
			valid = false;
			break;
		}
	}
	// A rejected table stays attached to the context, and closeContexts frees it.
	free(tableBuffer);
	return valid;
}

// A MacBinary file is a 128-byte header, the data fork padded to a multiple of 128, then the
// resource fork. Songs come from the resource fork's Midi type; other contexts use the ordinary
// table in the data fork.
bool Resource::loadMacResourceFork(ResourceContext *context) {
	Common::File &file = *context->file;
	const uint32 fileSize = file.size();
	if (fileSize <= kMacBinaryMinimumFileSize)
		return false;

	byte header[kMacBinaryHeaderSize];
	if (!readAt(file, 0, header, kMacBinaryHeaderSize))
		return false;
	if (header[0] != 0 || header[74] != 0 || header[82] != 0)
		return false;

	const uint32 dataLength = readBE32(header + kMacBinaryDataLengthAt);
	// Rounds the data fork up: a length of 1000 becomes 1024, so the resource fork starts at 1152.
	const uint64 forkStart = kMacBinaryHeaderSize + (((uint64)dataLength + 127) & ~(uint64)127);
	if (forkStart + 16 > fileSize)
		return false;

	byte forkHeader[16];
	if (!readAt(file, (uint32)forkStart, forkHeader, 16))
		return false;
	const uint64 dataOffset = forkStart + readBE32(forkHeader);
	const uint64 mapOffset = forkStart + readBE32(forkHeader + 4);
	const uint64 dataLen = readBE32(forkHeader + 8);
	const uint64 mapLen = readBE32(forkHeader + 12);
	if (dataOffset >= fileSize || mapOffset >= fileSize || dataLen + mapLen > fileSize)
		return false;

	byte mapHeader[8];
	if (!readAt(file, (uint32)mapOffset + kMacResourceMapAttributesAt, mapHeader, 8))
		return false;
	const int16 typeListOffset = (int16)readBE16(mapHeader + 2);
	// The map stores counts less one, so a stored 2 means three types; item counts below work the
	// same way.
	const uint32 typeCount = readBE16(mapHeader + 6) + 1;
	const int64 typeList = (int64)mapOffset + typeListOffset;
	if (typeList < 0 || typeList + 2 + (int64)typeCount * kMacTypeRecordSize > fileSize)
		return false;

	if (context->fileType & kFileTypeMidiMusic) {
		for (uint32 t = 0; t < typeCount; t++) {
			byte typeRecord[kMacTypeRecordSize];
			if (!readAt(file, (uint32)(typeList + 2 + t * kMacTypeRecordSize), typeRecord, kMacTypeRecordSize))
				return false;
			if (readBE32(typeRecord) != kMidiResourceType)
				continue;

			const uint32 itemCount = readBE16(typeRecord + 4) + 1;
			const int64 referenceList = typeList + readBE16(typeRecord + 6);
			if (referenceList + (int64)itemCount * kMacReferenceRecordSize > fileSize)
				return false;
			// Ids are gathered first because the table's size depends on the highest one.
			Common::Array<uint16> ids;
			Common::Array<uint32> offsets;
			int highestId = 0;
			for (uint32 i = 0; i < itemCount; i++) {
				byte reference[kMacReferenceRecordSize];
				if (!readAt(file, (uint32)(referenceList + i * kMacReferenceRecordSize), reference, kMacReferenceRecordSize))
					return false;
				const int16 id = (int16)readBE16(reference);
				ids.push_back((uint16)id);
				// The top byte holds attributes; the low 24 bits are the offset into the fork's
				// data.
				offsets.push_back(readBE32(reference + 4) & 0xFFFFFF);
				if (id > highestId)
					highestId = id;
			}

			// The table is indexed by id: ids 1, 2 and 9 make ten entries, with the gaps left at
			// size zero.
			context->count = highestId + 1;
			context->table = (ResourceEntry *)calloc(context->count, sizeof(ResourceEntry));
			for (uint32 i = 0; i < ids.size(); i++) {
				// Negative ids have no place in the table.
				if ((int16)ids[i] < 0)
					continue;
				const uint64 lengthAt = dataOffset + offsets[i];
				byte length[4];
				if (lengthAt + 4 > fileSize || !readAt(file, (uint32)lengthAt, length, 4))
					return false;
				// As in a plain table, a song claiming more than the file holds
				// is only found out when it is read.
				ResourceEntry &entry = context->table[ids[i]];
				// Skips the four-byte length stored before the song's bytes.
				entry.offset = (uint32)(lengthAt + 4);
				entry.size = readBE32(length);
			}
			return true;
		}
	}

	// Also reached by a music file whose resource fork has no Midi type.
	return loadResourceTable(context, kMacBinaryHeaderSize, dataLength);
}

ResourceContext *Resource::findContext(uint16 fileTypeBits, int serial) {
	for (int i = 0; i < _contextsCount; i++) {
		if ((_contexts[i].fileType & fileTypeBits) && _contexts[i].serial == serial)
			return &_contexts[i];
	}
	return 0;
}

// A bad number or a short read is fatal, so callers get no error result. An empty resource still
// gets a one-byte allocation to free.
void Resource::loadResource(ResourceContext *context, uint32 resourceId, byte *&resourceBuffer, size_t &resourceSize) {
	debug(8, "loadResource %d", (int)resourceId);
	if (resourceId >= context->count)
		failBadResourceId(resourceId);

	const ResourceEntry &entry = context->table[resourceId];
	Common::File *file = entry.patch ? entry.patch->patchFile : context->file;

	resourceSize = entry.size;
	resourceBuffer = (byte *)malloc(entry.size ? entry.size : 1);
	if (!readAt(*file, entry.offset, resourceBuffer, entry.size))
		error("Resource::loadResource() failed to read");
}

// Maps a resource number to its place in the first game's Macintosh files, so 1600 becomes 1598;
// other releases keep the number as it is.
int Resource::convertMacResourceId(int resourceId) const {
	if (_vm->getGameType() != kGameTypeFirst || _vm->getPlatform() != Common::kPlatformMacintosh)
		return resourceId;
	if (resourceId >= kMacFirstShiftedResource)
		return resourceId - kMacResourceShift;
	if (resourceId >= kMacFirstMissingResource && resourceId <= kMacLastMissingResource)
		error("Wrong resource number %d for Mac RUZ", resourceId);
	return resourceId;
}

// Deletes a patch's file only where the record owns it, since borrowed ones go with their own
// context. Clearing the fields makes a second call find nothing; pointers from findContext are
// dead afterwards.
void Resource::closeContexts() {
	for (int i = 0; i < _contextsCount; i++) {
		ResourceContext &context = _contexts[i];
		delete context.file;
		if (context.table) {
			for (uint32 j = 0; j < context.count; j++) {
				PatchRecord *patch = context.table[j].patch;
				if (!patch)
					continue;
				if (patch->ownsFile)
					delete patch->patchFile;
				delete patch;
			}
		}
		free(context.table);
	}
	free(_contexts);
	_contexts = 0;
	_contextsCount = 0;
}

} // End of namespace Saga
