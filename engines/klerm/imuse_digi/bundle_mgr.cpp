/*
 * Serves byte ranges of named sounds out of bundle archives. BundleDirCache reads a bundle's
 * directory into a slot, with a second table sorted by name, and BundleMgr borrows both tables, so
 * the cache must outlive its managers. A caller opens a manager, then asks for a range by name or
 * number; the first request loads that sound's block table and ties the manager to the sound until
 * close(). Blocks are decoded one at a time into _compOutput, and the last one stays there for the
 * next request.
 */
#include "engines/klerm/imuse_digi/bundle_mgr.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/text_field.h"
#include "common/util.h"
#include "engines/klerm/file.h"
#include "engines/klerm/imuse_digi/bundle_codecs.h"
#include "engines/klerm/klerm.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Bytes per directory entry on disk: 8 + 4 name characters and two 32-bit numbers make 20, a
// 24-byte name and the same two numbers make 32.
const uint32 kBlockBundleEntrySize = 20;
const uint32 kCompressedBundleEntrySize = 32;
const uint32 kBundleHeaderSize = 12;
const uint32 kCompHeaderSize = 16;
const uint32 kCompEntrySize = 16;

// The cast to byte keeps characters above 127 from reaching tolower as negative values. The loop
// ends at the first difference or at a shared terminator, so "abc" sorts before "ABCD" and equals
// "ABC".
int compareNames(const char *a, const char *b) {
	for (;; a++, b++) {
		const int ca = tolower((byte)*a), cb = tolower((byte)*b);
		if (ca != cb || !ca)
			return ca - cb;
	}
}

void copyName(char *dst, const char *src, size_t size) {
	Common::copyTerminated(dst, src, size);
}

// The sort in matchFile and the search in findIndex must share this order, or the binary search
// would miss entries that exist.
int compareNodes(const void *a, const void *b) {
	return compareNames(((const BundleDirCache::IndexNode *)a)->filename,
	                    ((const BundleDirCache::IndexNode *)b)->filename);
}

} // End of anonymous namespace

BundleDirCache::BundleDirCache(KlermEngine *vm) : _vm(vm) {
	// A null bundleTable marks a slot as free, so zeroing the array frees all of them.
	memset(_budleDirCache, 0, sizeof(_budleDirCache));
}

BundleDirCache::~BundleDirCache() {
	for (FileDirCache &slot : _budleDirCache) {
		free(slot.bundleTable);
		free(slot.indexTable);
	}
}

// Returns the slot holding the bundle's directory, loading it into the first free slot when it is
// not there yet. Slots are kept until the cache is destroyed, which keeps the table pointers lent
// to managers valid. A fifth different bundle finds no slot and ends in error().
int BundleDirCache::matchFile(const char *filename) {
	int freeSlot = -1;
	for (int i = 0; i < kSlots; i++) {
		if (!_budleDirCache[i].bundleTable) {
			if (freeSlot == -1)
				freeSlot = i;
		} else if (!compareNames(filename, _budleDirCache[i].fileName)) {
			return i;
		}
	}
	KlermFile file;
	if (!_vm->openFile(file, filename))
		error("BundleDirCache::matchFile() Can't open bundle file: %s", filename);
	if (freeSlot == -1)
		error("BundleDirCache::matchFileFile() Can't find free slot for file bundle dir cache");
	FileDirCache &slot = _budleDirCache[freeSlot];

	byte tag[4];
	file.read(tag, 4);
	slot.compressed = !memcmp(tag, "LB23", 4);
	const uint32 directory = file.readUint32BE();
	const uint32 numFiles = file.readUint32BE();
	// The directory is read from the file: its entries must lie in it, which
	// also bounds the tables made for them.
	const uint32 entrySize = slot.compressed ? kCompressedBundleEntrySize : kBlockBundleEntrySize;
	// The room left is divided by the entry size because numFiles * entrySize could overflow. In a
	// file of 1000 bytes with the directory at 900, at most 5 entries of 20 bytes pass. The test
	// on directory comes first so that the subtraction cannot wrap.
	if (file.ioFailed() || file.size() < kBundleHeaderSize || directory > file.size() ||
	    numFiles > (file.size() - directory) / entrySize)
		error("BundleDirCache::matchFile() The directory of %s does not fit in it", filename);
	copyName(slot.fileName, filename, sizeof(slot.fileName));
	slot.numFiles = (int32)numFiles;
	// An empty directory still gets one element: calloc of nothing may return null, which would
	// read as a failure here and as a free slot later. The zeroed memory also terminates the names
	// filled in below.
	slot.bundleTable = (AudioTable *)calloc(MAX<uint32>(numFiles, 1), sizeof(AudioTable));
	if (!slot.bundleTable)
		error("Assertion failed _budleDirCache[freeSlot].bundleTable");
	file.seek(directory, SEEK_SET);
	slot.indexTable = (IndexNode *)calloc(MAX<uint32>(numFiles, 1), sizeof(IndexNode));
	if (!slot.indexTable)
		error("Assertion failed _budleDirCache[freeSlot].indexTable");

	for (uint32 i = 0; i < numFiles; i++) {
		AudioTable &entry = slot.bundleTable[i];
		if (slot.compressed) {
			char name[24];
			file.read(name, sizeof(name));
			// The last byte stays the terminator.
			memcpy(entry.filename, name, sizeof(entry.filename) - 1);
		} else {
			char name[8], ext[4];
			file.read(name, sizeof(name));
			file.read(ext, sizeof(ext));
			int z = 0;
			// Zero padding is dropped from both parts: "MUSIC" and three zeros, then "IMX" and one
			// zero, become "MUSIC.IMX". The longest result is 8 + 1 + 4 = 13 characters, well
			// within the 24 of the field.
			for (char c : name)
				if (c)
					entry.filename[z++] = c;
			entry.filename[z++] = '.';
			for (char c : ext)
				if (c)
					entry.filename[z++] = c;
		}
		entry.offset = (int32)file.readUint32BE();
		entry.size = (int32)file.readUint32BE();
		memcpy(slot.indexTable[i].filename, entry.filename, sizeof(entry.filename));
		// The node remembers the entry's place in bundleTable, which stays in file order while
		// only the index table is sorted. Entry numbers therefore mean the same before and after
		// the sort.
		slot.indexTable[i].index = (int32)i;
	}
	qsort(slot.indexTable, numFiles, sizeof(IndexNode), compareNodes);
	return freeSlot;
}

BundleMgr::BundleMgr(BundleDirCache *cache)
	: _cache(cache), _bundleTable(0), _indexTable(0), _compTable(0), _numFiles(0), _numCompItems(0),
	  _curSample(-1), _file(new KlermFile), _compTableLoaded(false), _compInput(0), _outputSize(0),
	  _lastBlock(-1) {
}

BundleMgr::~BundleMgr() {
	close();
	delete _file;
}

bool BundleMgr::open(const char *filename, bool &compressed, bool errorFlag) {
	if (_file->isOpen())
		return true;
	if (!_cache->engine()->openFile(*_file, filename)) {
		if (errorFlag)
			error("BundleMgr::open() Can't open bundle file: %s", filename);
		warning("BundleMgr::open() Can't open bundle file: %s", filename);
		return false;
	}
	// The directory comes from the cache, which opens the bundle by itself if it has not seen it
	// before; _file stays open for the sound data.
	const int slot = _cache->matchFile(filename);
	if (slot == -1)
		error("Assertion failed slot != -1");
	compressed = _cache->isCompressed(slot);
	_numFiles = _cache->getNumFiles(slot);
	if (!_numFiles)
		error("Assertion failed _numFiles");
	_bundleTable = _cache->getTable(slot);
	if (!_bundleTable)
		error("Assertion failed _bundleTable");
	_indexTable = _cache->getIndexTable(slot);
	_compTableLoaded = false;
	_outputSize = 0;
	_lastBlock = -1;
	return true;
}

// Unties the manager from its sound so that another can be opened. The directory tables belong to
// the cache and are only forgotten; the block table and input buffer are owned here and freed.
// Does nothing when no file is open.
void BundleMgr::close() {
	if (!_file->isOpen())
		return;
	_file->close();
	_bundleTable = 0;
	_indexTable = 0;
	_numFiles = 0;
	_numCompItems = 0;
	_compTableLoaded = false;
	_lastBlock = -1;
	_outputSize = 0;
	_curSample = -1;
	free(_compTable);
	_compTable = 0;
	free(_compInput);
	_compInput = 0;
}

// Runs once per opened sound, on the first request, and allocates both _compTable and _compInput,
// which close() frees.
bool BundleMgr::loadCompTable(int32 index) {
	const BundleDirCache::AudioTable &entry = _bundleTable[index];
	// The entry and its blocks are read from the file: each must lie within
	// the entry, and the entry within the file.
	const uint32 fileSize = _file->size();
	// Compared as unsigned, a negative offset or size becomes a huge number and is refused too.
	if ((uint32)entry.offset > fileSize || (uint32)entry.size > fileSize - (uint32)entry.offset ||
	    (uint32)entry.size < kCompHeaderSize)
		error("BundleMgr::loadCompTable() Compressed sound %d lies outside its bundle", index);
	_file->seek(entry.offset, SEEK_SET);
	byte tag[5] = {0};
	_file->read(tag, 4);
	_numCompItems = (int32)_file->readUint32BE();
	if (_numCompItems <= 0)
		error("Assertion failed _numCompItems > 0");
	_file->seek(8, SEEK_CUR);
	if (memcmp(tag, "COMP", 4))
		error("BundleMgr::loadCompTable() Compressed sound %d invalid (%s)", index, (const char *)tag);
	if ((uint32)_numCompItems > ((uint32)entry.size - kCompHeaderSize) / kCompEntrySize)
		error("BundleMgr::loadCompTable() Compressed sound %d has more blocks than it holds", index);
	_compTable = (CompTable *)malloc(sizeof(CompTable) * _numCompItems);
	if (!_compTable)
		error("Assertion failed _compTable");
	int32 maxSize = 0;
	for (int32 i = 0; i < _numCompItems; i++) {
		CompTable &block = _compTable[i];
		block.offset = (int32)_file->readUint32BE();
		block.size = (int32)_file->readUint32BE();
		block.codec = (int32)_file->readUint32BE();
		_file->seek(4, SEEK_CUR);
		if ((uint32)block.offset > (uint32)entry.size || (uint32)block.size > (uint32)entry.size - (uint32)block.offset)
			error("BundleMgr::loadCompTable() Block %d of compressed sound %d lies outside it", i, index);
		maxSize = MAX(maxSize, block.size);
	}
	// Sized for the largest block, so one buffer serves them all; the extra byte takes the zero
	// written after each block's input.
	_compInput = (byte *)malloc(maxSize + 1);
	if (!_compInput)
		error("Assertion failed _compInput");
	return true;
}

int32 BundleMgr::findIndex(const char *name) const {
	BundleDirCache::IndexNode target;
	memset(&target, 0, sizeof(target));
	// The target is cut to the same 23 characters as the stored names, so an overlong name is
	// compared in the form the table could hold.
	copyName(target.filename, name, sizeof(target.filename));
	const BundleDirCache::IndexNode *found = (const BundleDirCache::IndexNode *)bsearch(
	    &target, _indexTable, _numFiles, sizeof(BundleDirCache::IndexNode), compareNodes);
	return found ? found->index : -1;
}

BaseKlermFile *BundleMgr::findEntry(const char *filename, int32 &offset, int32 &fileSize) {
	if (!_file->isOpen() || !_indexTable)
		return 0;
	const int32 index = findIndex(filename);
	if (index < 0)
		return 0;
	const BundleDirCache::AudioTable &entry = _bundleTable[index];
	offset = entry.offset;
	fileSize = entry.size;
	// The file is handed out already positioned at the data, but it still belongs to this manager:
	// closing the manager closes it for the caller as well.
	_file->seek(offset, SEEK_SET);
	return _file;
}

int32 BundleMgr::decompressSampleByName(const char *name, int32 offset, int32 size, byte **compFinal,
                                        bool headerOutside) {
	if (!_file->isOpen())
		error("BundleMgr::decompressSampleByName() File is not open!");
	const int32 index = findIndex(name);
	if (index < 0) {
		debug(2, "BundleMgr::decompressSampleByName() Failed finding voice %s", name);
		return 0;
	}
	return decompressSampleByIndex(index, offset, size, compFinal, 0, headerOutside);
}

int32 BundleMgr::decompressSampleByCurIndex(int32 offset, int32 size, byte **compFinal, int32 headerSize,
                                            bool headerOutside) {
	return decompressSampleByIndex(_curSample, offset, size, compFinal, headerSize, headerOutside);
}

// Decodes the blocks that cover the range and joins the wanted parts in a new buffer. The range
// starts at offset + headerSize in the decoded sound. The result may be shorter than size when the
// sound ends first.
int32 BundleMgr::decompressSampleByIndex(int32 index, int32 offset, int32 size, byte **compFinal, int32 headerSize,
                                         bool headerOutside) {
	const int32 kBlock = BundleCodecs::kMaxBlockSize;
	if (!(0 <= index && index < _numFiles))
		error("Assertion failed 0 <= index && index < _numFiles");
	if (!_file->isOpen())
		error("BundleMgr::decompressSampleByIndex() File is not open!");
	if (_curSample == -1)
		_curSample = index;
	// The block table and the cached block carry no sound number, so another index would silently
	// get this sound's data.
	if (_curSample != index)
		error("Assertion failed _curSample == index");
	if (!_compTableLoaded) {
		_compTableLoaded = loadCompTable(index);
		if (!_compTableLoaded)
			return 0;
	}
	*compFinal = 0;
	// The sum is taken in 64 bits; once it passes, start and start + size - 1 fit in an int32.
	if (offset < 0 || headerSize < 0 || size <= 0 || (int64)offset + headerSize + size > 0x7FFFFFFF)
		return 0;
	const int32 start = offset + headerSize;
	// With offset 10000, no header and size 8000, start is 10000: first is 1, last is 17999 / 8192
	// = 2 and skip is 1808. Full blocks then give 6384 bytes from block 1 and 1616 from block 2.
	const int32 first = start / kBlock;
	int32 last = (start + size - 1) / kBlock;
	// A range running past the sound is cut at its last block; one that begins past it leaves last
	// below first and returns 0 with a null buffer.
	if (last >= _numCompItems)
		last = _numCompItems - 1;
	if (last < first)
		return 0;

	const int32 blocksFinalSize = (last - first + 1) * kBlock;
	*compFinal = (byte *)malloc(blocksFinalSize);
	if (!*compFinal)
		error("Assertion failed *comp_final");
	int32 finalSize = 0;
	int32 skip = start % kBlock;
	const BundleDirCache::AudioTable &entry = _bundleTable[index];
	for (int32 i = first; i <= last; i++) {
		// Consecutive small reads often fall in the same block, which is then neither read nor
		// decoded again. _outputSize still holds its decoded length.
		if (i != _lastBlock) {
			const CompTable &block = _compTable[i];
			_compInput[block.size] = 0;
			_file->seek(entry.offset + block.offset, SEEK_SET);
			if (_file->read(_compInput, block.size) != (uint32)block.size)
				error("BundleMgr::decompressSampleByIndex() Block %d of sound %d cut short", i, index);
			_outputSize = BundleCodecs::decompressCodec(block.codec, _compInput, _compOutput, block.size);
			if (_outputSize > kBlock)
				error("_outputSize: %d", _outputSize);
			_lastBlock = i;
		}
		int32 outputSize = _outputSize;
		if (headerOutside)
			outputSize -= skip;
		else if (headerSize != 0 && skip >= headerSize)
			outputSize -= skip;
		if (outputSize + skip > kBlock)
			outputSize = kBlock - skip;
		// Nothing beyond what this block decoded: a short last block would
		// otherwise hand on what an earlier block left in the buffer.
		outputSize = MIN(outputSize, _outputSize - skip);
		// size counts down to what is still wanted, so the last block gives only its needed head.
		if (outputSize > size)
			outputSize = size;
		if (outputSize < 0)
			outputSize = 0;
		if (finalSize + outputSize > blocksFinalSize)
			error("Assertion failed final_size + output_size <= blocks_final_size");
		memcpy(*compFinal + finalSize, _compOutput + skip, outputSize);
		finalSize += outputSize;
		size -= outputSize;
		if (size < 0)
			error("Assertion failed size >= 0");
		if (size == 0)
			break;
		// Only the first block is entered in its middle; the following ones are used from their
		// first byte.
		skip = 0;
	}
	return finalSize;
}

} // End of namespace Klerm
