/*
 * Finds the game's numbered resources in cluster files, loads them on demand and shares one copy
 * among all users. loadIndex must succeed first, as it builds the tables that lead from a resource
 * number to a cluster and an entry in it. Users then pair each openResource with a
 * releaseResource, which keep a reference count. A resource whose count falls to zero stays loaded
 * on a linked list, and trimCache frees the longest-released ones once the loaded bytes pass a
 * limit. Expelling and nuking remove resources sooner, and a cluster on an absent CD makes the
 * player be asked for that disc.
 */
#include "engines/sword2/resman.h"

#include "common/file.h"
#include "common/str.h"
#include "common/system.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"

#include <stdio.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/resman";

// The text resource whose line kDiscPromptLine + n asks for CD n.
const uint32 kDiscPromptText = 2283;
const uint32 kDiscPromptLine = 5;

// The dump tag of each file type, by type number.
const char *const kFileTypeTags[] = {
	"unknown", "anim", "layer", "object", "walkgrid", "globals", "parallax", "runlist",
	"text", "screen", "mouse", "wav", "icon", "palette",
};

enum {
	CD_FLAG_DISC1 = 0x01,
	CD_FLAG_DISC2 = 0x02,
	CD_FLAG_LOCAL = 0x08,
	// The resource number in resource.tab that marks a hole.
	NO_CLUSTER = 0xffff
};

// The CD a cluster lives on: a cluster on the hard disk wins over the disc
// bits.
uint8 discOfFlags(uint8 flags) {
	if (flags & CD_FLAG_LOCAL)
		return 0;
	if (flags & CD_FLAG_DISC1)
		return 1;
	if (flags & CD_FLAG_DISC2)
		return 2;
	// Without any known bit the cluster counts as being on the hard disk, so loadIndex insists
	// that its file exists.
	return 0;
}

// Index files name the clusters; only a name without a folder in it is
// opened, so that the data cannot reach files outside the game.
bool isPlainFileName(const char *name) {
	if (!*name || !strcmp(name, ".") || !strcmp(name, ".."))
		return false;
	return !strpbrk(name, "/\\:");
}

// The global variables and the player stay whatever is nuked.
bool isPersistent(uint32 res) {
	return res == GLOBAL_VARS_RESOURCE || res == PLAYER_OBJECT;
}

} // End of anonymous namespace

ResourceManager::ResourceManager(Sword2Engine *vm)
	: _vm(vm), _currentDisc(1), _clusterCount(0), _totalResFiles(0), _resIndex(nullptr), _resList(nullptr),
	  _cacheHead(nullptr), _cacheTail(nullptr), _loadedBytes(0), _askingForDisc(false) {
	memset(_resFiles, 0, sizeof(_resFiles));
}

// Frees through the memory manager, which must therefore still exist at this point.
ResourceManager::~ResourceManager() {
	// Resources still held stay with the memory manager, which frees them.
	Resource *r = _cacheHead;
	while (r) {
		Resource *next = r->next;
		_vm->_memory->freeBlock(r->ptr);
		r = next;
	}
	for (int i = 0; i < MAX_CLUSTERS; i++)
		delete[] _resFiles[i].entryTab;
	delete[] _resList;
	delete[] _resIndex;
}

const char *ResourceManager::fileTypeTag(uint8 type) {
	return type < ARRAYSIZE(kFileTypeTags) ? kFileTypeTags[type] : kFileTypeTags[0];
}

// The name starts at byte 10 of the header. It may fill its whole field without a closing zero,
// hence the bounded length.
Common::String ResourceManager::fetchName(const byte *ptr) {
	const char *name = (const char *)ptr + 10;
	return Common::String(name, strnlen(name, NAME_LEN));
}

bool ResourceManager::indexFailure(const char *message) {
	// Also on the error output, where a player without a screen finds it.
	warning("%s", message);
	_vm->showErrorDialog(message);
	return false;
}

// The order of names in resource.inf defines the cluster numbers, resource.tab uses those numbers,
// and cd.inf adds the disc of each cluster. Any failure returns false, after which the tables are
// incomplete and must not be used.
bool ResourceManager::loadIndex() {
	Common::File file;

	if (!file.open("resource.inf"))
		return indexFailure("Broken Sword 2: Cannot open resource.inf");
	char line[CLUSTER_NAME_SIZE];
	while (file.readLine(line, sizeof(line))) {
		// Tested before a line is stored, so at most MAX_CLUSTERS - 1 clusters are accepted.
		if (_clusterCount == MAX_CLUSTERS - 1)
			return indexFailure("Broken Sword 2: Too many entries in resource.inf");
		ResourceFile &cluster = _resFiles[_clusterCount++];
		memcpy(cluster.clusterName, line, sizeof(line));
		cluster.clusterName[CLUSTER_NAME_SIZE - 1] = 0;
		// A count of -1 with a null table means that the cluster's entry table has not been read
		// yet; openResource and fetchLen read it at first need.
		cluster.entryCount = -1;
		cluster.entryTab = nullptr;
		if (!isPlainFileName(cluster.clusterName))
			return indexFailure((Common::String("Broken Sword 2: Bad cluster name in resource.inf: ") + cluster.clusterName).c_str());
	}
	file.close();

	if (!file.open("resource.tab"))
		return indexFailure("Broken Sword 2: Cannot open resource.tab");
	const uint32 size = file.size();
	// Each resource takes two 16-bit values, its cluster and its entry there, so 400 bytes
	// describe 100 resources. Resource n is found at index 2n and 2n + 1.
	_totalResFiles = size / 4;
	_resIndex = new uint16[_totalResFiles * 2 + 1];
	for (uint32 i = 0; i < _totalResFiles * 2; i++)
		_resIndex[i] = file.readUint16LE();
	if (file.ioFailed())
		return indexFailure("Broken Sword 2: Cannot read resource.tab");
	file.close();

	if (!file.open("cd.inf"))
		return indexFailure("Broken Sword 2: Cannot open cd.inf");
	struct CdRecord {
		char name[CLUSTER_NAME_SIZE];
		uint8 disc;
	} records[MAX_CLUSTERS];
	for (uint32 i = 0; i < _clusterCount; i++) {
		file.read(records[i].name, CLUSTER_NAME_SIZE);
		const uint8 flags = file.readByte();
		if (file.ioFailed())
			return indexFailure("Broken Sword 2: Cannot read cd.inf");
		records[i].name[CLUSTER_NAME_SIZE - 1] = 0;
		records[i].disc = discOfFlags(flags);
		if (!isPlainFileName(records[i].name))
			return indexFailure((Common::String("Broken Sword 2: Bad cluster name in cd.inf: ") + records[i].name).c_str());
		// Files on the hard disk are required at once. One on a CD may be absent here, since
		// openCluster can ask for its disc later.
		if (records[i].disc == 0 && !Common::File::exists(records[i].name))
			return indexFailure((Common::String("Broken Sword 2: Cannot find ") + records[i].name).c_str());
	}
	file.close();

	// Matches by name without regard to case, because cd.inf may list the clusters in a different
	// order.
	for (uint32 i = 0; i < _clusterCount; i++) {
		uint32 j = 0;
		while (j < _clusterCount && !Common::String(records[j].name).equalsIgnoreCase(_resFiles[i].clusterName))
			j++;
		if (j == _clusterCount)
			return indexFailure((Common::String(_resFiles[i].clusterName) + " is not in cd.inf").c_str());
		_resFiles[i].disc = records[j].disc;
	}

	debug(1, "%d resources in %d cluster files", _totalResFiles, _clusterCount);
	for (uint32 i = 0; i < _clusterCount; i++)
		debug(2, "filename of cluster %d: -%s (%d)", i, _resFiles[i].clusterName, _resFiles[i].disc);

	_resList = new Resource[_totalResFiles];
	for (uint32 i = 0; i < _totalResFiles; i++) {
		_resList[i].ptr = nullptr;
		_resList[i].size = 0;
		_resList[i].refCount = 0;
		_resList[i].next = _resList[i].prev = nullptr;
		_resList[i].expelOnRelease = false;
	}
	return true;
}

bool ResourceManager::resourceExists(uint32 res) const {
	// The range test has to come first, as it guards the index into the table.
	return res < _totalResFiles && _resIndex[res * 2] != NO_CLUSTER;
}

const ClusterEntry &ResourceManager::clusterEntry(uint32 res, uint16 cluFileNum, uint16 entryNum) const {
	const ResourceFile &cluster = _resFiles[cluFileNum];
	// The signed comparison also rejects every entry while the count is still -1.
	if ((int32)entryNum >= cluster.entryCount)
		error("Resource %u is entry %u of '%s', which holds %d", res, entryNum, cluster.clusterName, cluster.entryCount);
	return cluster.entryTab[entryNum];
}

// Returns the resource's bytes and counts one more user. A resource not in memory is read from its
// cluster, one waiting in the cache is taken off that list, and one in use is simply shared. The
// pointer holds until the matching release.
byte *ResourceManager::openResource(uint32 res, bool dump) {
	SWORD2_ASSERT(res < _totalResFiles, kFile);
	Resource &r = _resList[res];

	if (!r.ptr) {
		const uint16 cluFileNum = _resIndex[res * 2];
		const uint16 entryNum = _resIndex[res * 2 + 1];
		SWORD2_ASSERT(cluFileNum != 0xffff, kFile);
		if (cluFileNum >= _clusterCount)
			error("Resource %u lies in cluster %u of %u", res, cluFileNum, _clusterCount);
		ResourceFile &cluster = _resFiles[cluFileNum];
		debug(5, "openResource %s res %d", cluster.clusterName, res);

		// Disc 0 is the hard disk, so opening such a cluster leaves the current CD as it was.
		if (cluster.disc != 0)
			_currentDisc = cluster.disc;

		Common::File *file = openCluster(cluFileNum);
		// Must directly follow the opening, because the table's offset is read from the start of
		// the file. Later loads from this cluster reuse the table.
		if (!cluster.entryTab)
			readClusterTable(cluFileNum, file);

		const ClusterEntry &entry = clusterEntry(res, cluFileNum, entryNum);
		debug(6, "res len %d", entry.length);
		// Comparing the length with what remains after the offset avoids adding the two, which
		// could overflow for bad values.
		if (entry.offset > file->size() || entry.length > file->size() - entry.offset)
			error("Resource %u (%u bytes at %u) runs past the end of '%s'", res, entry.length, entry.offset,
			      cluster.clusterName);
		file->seek(entry.offset, SEEK_SET);

		r.ptr = _vm->_memory->allocBlock(entry.length, (int16)res);
		r.size = entry.length;
		// The shared increment at the end turns this into 1.
		r.refCount = 0;
		if (file->read(r.ptr, entry.length) != entry.length || file->ioFailed())
			error("Cannot read resource %u from '%s'", res, cluster.clusterName);
		// Every accessor reads the header, so a shorter resource is bad data.
		if (r.size < RESOURCE_HEADER_SIZE)
			error("Resource %u of '%s' is only %u bytes long", res, cluster.clusterName, r.size);
		debug(3, "Loaded resource '%s' (%d) from '%s' on CD %d (%d)", fetchName(r.ptr).c_str(), res, cluster.clusterName,
		      _currentDisc, cluster.disc);
		delete file;

		if (dump)
			dumpResource(res);

		_loadedBytes += r.size;
		// The new resource still has a count of 0 here, but it is not on the cache list, so
		// trimming cannot free it.
		trimCache();
	} else if (r.refCount == 0) {
		// A resource in use must not stay on the list, where trimCache could pick it and fail its
		// check for a zero count.
		removeFromCacheList(&r);
	}

	r.refCount++;
	return r.ptr;
}

void ResourceManager::dumpResource(uint32 res) {
	char name[40];
	snprintf(name, sizeof(name), "dumps/%s-%u.dmp", fileTypeTag(fetchType(_resList[res].ptr)), res);
	// An earlier dump is kept, so repeated loads write the file only once.
	if (Common::File::exists(name))
		return;
	Common::File out;
	if (!out.open(name, Common::File::kFileWriteMode)) {
		warning("Cannot write %s", name);
		return;
	}
	out.write(_resList[res].ptr, _resList[res].size);
}

// The last release does not free the memory: the resource goes to the front of the cache, ready to
// be reopened without reading the file. One marked by nuke is freed instead.
void ResourceManager::releaseResource(uint32 res) {
	SWORD2_ASSERT(res < _totalResFiles, kFile);
	Resource &r = _resList[res];
	// expelResource frees even resources in use, so a late release may find nothing loaded and has
	// nothing to do.
	if (!r.ptr)
		return;
	SWORD2_ASSERT(_resList[res].refCount > 0, kFile);
	if (--r.refCount)
		return;
	if (r.expelOnRelease)
		freeResource(r);
	else
		addToCacheList(&r);
}

// Keeps trying until the file opens or the program ends, so it never returns null. The caller owns
// the file and deletes it.
Common::File *ResourceManager::openCluster(uint32 fileNum) {
	Common::File *file = new Common::File;
	while (!file->open(_resFiles[fileNum].clusterName)) {
		// Tested on every round, so that a player who quits while the disc is missing is not asked
		// again.
		if (_vm->shouldQuit()) {
			g_system->quit();
			// A backend's quit ends the program; one that came back must not
			// ask for the disc again and again.
			error("Could not find '%s'", _resFiles[fileNum].clusterName);
		}
		// The question needs the display, the text and the sound; a
		// resource manager on its own cannot ask.
		const bool canAsk = _vm->_screen && _vm->_textRenderer && _vm->_sound && _vm->_mouse;
		// Asking makes sense only for a cluster on a CD; a file missing from the hard disk or from
		// the demo is fatal.
		if (_vm->isDemo() || _resFiles[fileNum].disc == 0 || !canAsk)
			error("Could not find '%s'", _resFiles[fileNum].clusterName);
		askForDisc(_resFiles[fileNum].disc);
	}
	return file;
}

void ResourceManager::askForDisc(uint8 cd) {
	// The prompt's text and font must lie on a disc that is there: asking
	// for a disc to read the question would ask for ever.
	if (_askingForDisc)
		error("The request for CD %d needs a cluster that is missing", cd);
	_askingForDisc = true;
	_vm->_sound->stopMusic(true);
	// May itself come back to openCluster, and from there to this method; the flag set above turns
	// that into an error instead of endless recursion.
	ResourceData text = { openResource(kDiscPromptText), fetchLen(kDiscPromptText), kDiscPromptText };
	const byte *line = _vm->textLineOf(text, kDiscPromptLine + cd);
	// Past the line's 2-byte reference.
	_vm->_screen->displayMsg(line + 2, 0);
	releaseResource(kDiscPromptText);
	_askingForDisc = false;
}

// Expects a freshly opened file, whose first four bytes give the offset of the table. The table
// runs from there to the end of the file, so its size follows from the file's: 80 bytes hold 10
// entries of an offset and a length.
void ResourceManager::readClusterTable(uint32 fileNum, Common::File *file) {
	SWORD2_ASSERT(_resFiles[fileNum].entryTab == NULL, kFile);
	SWORD2_ASSERT(file, kFile);
	const uint32 tableOffset = file->readUint32LE();
	debug(6, "table offset = %d", tableOffset);
	if (file->ioFailed() || tableOffset > file->size())
		error("unable to read index table from file %s\n", _resFiles[fileNum].clusterName);
	const uint32 tableSize = file->size() - tableOffset;
	file->seek(tableOffset, SEEK_SET);
	SWORD2_ASSERT((tableSize % 8) == 0, kFile);
	ResourceFile &cluster = _resFiles[fileNum];
	const uint32 count = tableSize / 8;
	cluster.entryTab = new ClusterEntry[count ? count : 1];
	cluster.entryCount = (int32)count;
	for (uint32 i = 0; i < count; i++) {
		cluster.entryTab[i].offset = file->readUint32LE();
		cluster.entryTab[i].length = file->readUint32LE();
	}
	if (file->ioFailed())
		error("unable to read index table from file %s\n", cluster.clusterName);
}

// Cheap only for a loaded resource. Otherwise it warns and takes the length from the cluster's
// table, which may mean opening the file and even asking for a CD; the resource itself is not
// loaded.
uint32 ResourceManager::fetchLen(uint32 res) {
	SWORD2_ASSERT(res < _totalResFiles, kFile);
	if (_resList[res].ptr)
		return _resList[res].size;
	warning("fetchLen: Resource %u is not loaded; reading length from file", res);
	const uint16 cluFileNum = _resIndex[res * 2];
	const uint16 entryNum = _resIndex[res * 2 + 1];
	SWORD2_ASSERT(cluFileNum != 0xffff, kFile);
	if (cluFileNum >= _clusterCount)
		error("Resource %u lies in cluster %u of %u", res, cluFileNum, _clusterCount);
	if (!_resFiles[cluFileNum].entryTab) {
		Common::File *file = openCluster(cluFileNum);
		readClusterTable(cluFileNum, file);
		delete file;
	}
	return clusterEntry(res, cluFileNum, entryNum).length;
}

// New arrivals go to the front, so the tail is always the resource released longest ago.
void ResourceManager::addToCacheList(Resource *res) {
	res->prev = nullptr;
	res->next = _cacheHead;
	if (_cacheHead)
		_cacheHead->prev = res;
	_cacheHead = res;
	if (!_cacheTail)
		_cacheTail = res;
}

// Moves the head and tail before the links are cleared, as both take their new values from them.
// This covers a sole entry too: both ends become null.
void ResourceManager::removeFromCacheList(Resource *res) {
	if (_cacheHead == res)
		_cacheHead = res->next;
	if (_cacheTail == res)
		_cacheTail = res->prev;
	if (res->prev)
		res->prev->next = res->next;
	if (res->next)
		res->next->prev = res->prev;
	res->next = res->prev = nullptr;
}

// Does not touch the cache list, so callers must have taken the resource off it first.
void ResourceManager::freeResource(Resource &r) {
	_vm->_memory->freeBlock(r.ptr);
	r.ptr = nullptr;
	// Has to come before the size is cleared, or the total would never shrink.
	_loadedBytes -= r.size;
	r.size = 0;
	// Clears the mark left by nuke, so that a reloaded copy is cached normally again.
	r.expelOnRelease = false;
}

// Frees from the tail until the total is within the limit. Resources in use are not on the list,
// so they alone can keep the total above it; then it warns and gives up.
void ResourceManager::trimCache() {
	while (_loadedBytes > RESOURCE_CACHE_LIMIT) {
		if (!_cacheTail) {
			warning("%d bytes of memory used, but cache list is empty!\n", _loadedBytes);
			return;
		}
		Resource *tmp = _cacheTail;
		SWORD2_ASSERT((tmp->refCount == 0) && (tmp->ptr) && (tmp->next == NULL), kFile);
		removeFromCacheList(tmp);
		freeResource(*tmp);
	}
}

// Frees the resource even while it is in use, which leaves its users' pointers dangling. nuke
// avoids this by marking such resources instead.
void ResourceManager::expelResource(uint32 res) {
	if (!isLoaded(res))
		return;
	Resource &r = _resList[res];
	if (r.refCount == 0)
		removeFromCacheList(&r);
	r.refCount = 0;
	freeResource(r);
}

void ResourceManager::expelAll() {
	// Effects play from resource memory.
	if (_vm->_sound)
		_vm->_sound->clearEffectQueue(true);
	for (uint32 i = 0; i < _totalResFiles; i++)
		expelResource(i);
}

// Removes all loaded resources, or only game objects, except the persistent two. Those in use are
// merely marked but still count in the reported total.
void ResourceManager::nuke(bool objectsOnly, bool verbose) {
	int expelled = 0;
	for (uint32 i = 0; i < _totalResFiles; i++) {
		if (!_resList[i].ptr || isPersistent(i))
			continue;
		if (objectsOnly && fetchType(_resList[i].ptr) != GAME_OBJECT)
			continue;
		if (verbose && _vm->_debugger)
			_vm->_debugger->consolePrintf("Nuked %5d: %s\n", i, fetchName(_resList[i].ptr).c_str());
		// A resource in use may be the script that is running: its holder
		// keeps the bytes until it lets go, and the next open reloads it.
		if (_resList[i].refCount > 0)
			_resList[i].expelOnRelease = true;
		else
			expelResource(i);
		expelled++;
	}
	if (verbose && _vm->_debugger)
		_vm->_debugger->consolePrintf("Expelled %d resources\n", expelled);
}

void ResourceManager::nukeAll(bool verbose) {
	// Queued effects play from resource memory, so they must stop before it is freed.
	if (_vm->_sound)
		_vm->_sound->clearEffectQueue(true);
	nuke(false, verbose);
}

// Leaves the effect queue alone, since only resources of type GAME_OBJECT are removed.
void ResourceManager::nukeAllObjects(bool verbose) {
	nuke(true, verbose);
}

} // End of namespace Sword2
