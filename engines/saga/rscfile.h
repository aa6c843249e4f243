#ifndef SAGA_RSCFILE_H
#define SAGA_RSCFILE_H

#include "common/array.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/types.h"

namespace Saga {

class SagaEngine;
struct PatchFileDescription;

// A memory stream whose 16- and 32-bit reads take the byte order fixed at
// construction. It does not own the buffer.
class MemoryReadStreamEndian : public Common::MemoryReadStream {
public:
	MemoryReadStreamEndian(const byte *buf, uint32 len, bool bigEndian = false)
		: Common::MemoryReadStream(buf, len), _bigEndian(bigEndian) {}

	uint16 readUint16() { return _bigEndian ? readUint16BE() : readUint16LE(); }
	uint32 readUint32() { return _bigEndian ? readUint32BE() : readUint32LE(); }
	int16 readSint16() { return (int16)readUint16(); }
	int32 readSint32() { return (int32)readUint32(); }

private:
	bool _bigEndian;
};

// What a chapter of the second game brings: resource numbers in the game's
// resource file.
struct ChapterRecord {
	int16 protagonistScene;
	int16 objectCount;
	uint32 objectNamesResourceId;
	uint32 inventorySpritesResourceId;
	uint32 mainSpritesResourceId;
	uint32 objectListResourceId;
	int16 actorCount;
	uint32 actorNamesResourceId;
	uint32 actorListResourceId;
	uint32 portraitSpritesResourceId;
	uint32 unused34;
	uint16 unused38;
	int16 leaderStateCount;
	uint32 leaderStatesResourceId;
	uint32 cutawayListResourceId;
	uint32 songTableResourceId;
};

struct PatchRecord {
	bool ownsFile;
	Common::File *patchFile;
	// The patch-file row that made it; null for a file's internal patch table.
	const PatchFileDescription *patchDescription;
};

struct ResourceEntry {
	uint32 offset;
	uint32 size;
	PatchRecord *patch;
};

struct ResourceContext {
	const char *fileName;
	uint16 fileType;
	Common::File *file;
	int serial;
	bool isBigEndian;
	ResourceEntry *table;
	uint32 count;
};

class Resource {
public:
	explicit Resource(SagaEngine *vm);
	~Resource();

	bool openContexts();
	void closeContexts();

	// The first context sharing a bit with fileTypeBits with that serial.
	ResourceContext *findContext(uint16 fileTypeBits, int serial = 0);

	// The bytes of one resource in a new buffer from malloc, which the
	// caller frees.
	void loadResource(ResourceContext *context, uint32 resourceId, byte *&resourceBuffer, size_t &resourceSize);

	int convertMacResourceId(int resourceId) const;

	// The second game's chapter: its record names the cast, objects,
	// sprites, effects, songs and voices that replace the engine's.
	void loadGlobalResources(int chapter, int actorsEntrance);
	const ChapterRecord &chapterRecord() const { return _chapterRecord; }

	int contextCount() const { return _contextsCount; }

	bool loadContext(ResourceContext *context);
	bool loadResourceTable(ResourceContext *context, uint32 regionStart, uint32 regionSize);
	bool loadMacResourceFork(ResourceContext *context);

private:
	SagaEngine *_vm;
	ResourceContext *_contexts;
	int _contextsCount;
	ChapterRecord _chapterRecord = ChapterRecord();
};

} // End of namespace Saga

#endif
