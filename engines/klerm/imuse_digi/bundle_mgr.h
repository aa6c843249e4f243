#ifndef KLERM_IMUSE_DIGI_BUNDLE_MGR_H
#define KLERM_IMUSE_DIGI_BUNDLE_MGR_H

// Bundle files: archives of named sounds, each a chain of compressed blocks
// of 8192 bytes decoded. A bundle tagged "LB23" holds whole replacement
// files instead, read without blocks.

#include "common/types.h"

namespace Klerm {

class BaseKlermFile;
class KlermEngine;

// The directory of each bundle file, read once and shared by the managers.
class BundleDirCache {
public:
	struct AudioTable {
		char filename[24];
		int32 offset;
		int32 size;
	};
	struct IndexNode {
		char filename[24];
		int32 index;
	};

	explicit BundleDirCache(KlermEngine *vm);
	~BundleDirCache();

	int matchFile(const char *filename);
	AudioTable *getTable(int slot) { return _budleDirCache[slot].bundleTable; }
	int32 getNumFiles(int slot) const { return _budleDirCache[slot].numFiles; }
	IndexNode *getIndexTable(int slot) { return _budleDirCache[slot].indexTable; }
	bool isCompressed(int slot) const { return _budleDirCache[slot].compressed; }
	KlermEngine *engine() const { return _vm; }

private:
	enum { kSlots = 4 };
	struct FileDirCache {
		char fileName[20];
		AudioTable *bundleTable;
		int32 numFiles;
		bool compressed;
		IndexNode *indexTable;
	};

	KlermEngine *_vm;
	FileDirCache _budleDirCache[kSlots];
};

// One bundle file opened for one sound: any byte range of one entry's
// decoded data, decoding only the blocks it touches and keeping the last.
class BundleMgr {
public:
	explicit BundleMgr(BundleDirCache *cache);
	~BundleMgr();

	bool open(const char *filename, bool &compressed, bool errorFlag = false);
	void close();
	// The bundle file at the entry's data, or null when it holds no entry
	// of that name.
	BaseKlermFile *findEntry(const char *filename, int32 &offset, int32 &fileSize);
	// The bytes delivered, in *compFinal, which the caller frees.
	int32 decompressSampleByName(const char *name, int32 offset, int32 size, byte **compFinal, bool headerOutside);
	int32 decompressSampleByIndex(int32 index, int32 offset, int32 size, byte **compFinal, int32 headerSize,
	                              bool headerOutside);
	int32 decompressSampleByCurIndex(int32 offset, int32 size, byte **compFinal, int32 headerSize,
	                                 bool headerOutside);

private:
	struct CompTable {
		int32 offset;
		int32 size;
		int32 codec;
	};

	bool loadCompTable(int32 index);
	// The entry of that name, in any case, or -1.
	int32 findIndex(const char *name) const;

	BundleDirCache *_cache;
	BundleDirCache::AudioTable *_bundleTable;
	BundleDirCache::IndexNode *_indexTable;
	CompTable *_compTable;
	int32 _numFiles;
	int32 _numCompItems;
	int32 _curSample;
	BaseKlermFile *_file;
	bool _compTableLoaded;
	byte _compOutput[8192];
	byte *_compInput;
	int32 _outputSize;
	int32 _lastBlock;
};

} // End of namespace Klerm

#endif
