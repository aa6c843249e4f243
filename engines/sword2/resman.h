#ifndef SWORD2_RESMAN_H
#define SWORD2_RESMAN_H

#include "common/str.h"
#include "common/types.h"

namespace Common {
class File;
}

namespace Sword2 {

class Sword2Engine;

enum {
	MAX_CLUSTERS = 20,
	CLUSTER_NAME_SIZE = 20,
	CD_INF_RECORD_SIZE = 21,
	// Released resources stay cached until the loaded total passes this.
	RESOURCE_CACHE_LIMIT = 0x800000
};

struct ClusterEntry {
	uint32 offset;
	uint32 length;
};

struct ResourceFile {
	char clusterName[CLUSTER_NAME_SIZE];
	int32 entryCount;
	ClusterEntry *entryTab;
	uint8 disc;
};

struct Resource {
	byte *ptr;
	uint32 size;
	uint32 refCount;
	Resource *next, *prev;
	// Dropped by a nuke while still held: freed at its last release
	// instead of being cached, so that the next open reads it afresh.
	bool expelOnRelease;
};

// Every piece of game data is a numbered resource inside one of the cluster
// files. A resource is loaded whole on first use and counted while held;
// released ones wait in a cache, least recently released first out, until
// the loaded total passes RESOURCE_CACHE_LIMIT.
class ResourceManager {
public:
	explicit ResourceManager(Sword2Engine *vm);
	~ResourceManager();

	// Reads "resource.inf", "resource.tab" and "cd.inf"; on failure the
	// player has been told why.
	bool loadIndex();

	byte *openResource(uint32 res, bool dump = false);
	void releaseResource(uint32 res);

	bool resourceExists(uint32 res) const;
	uint32 fetchLen(uint32 res);
	uint8 fetchType(const byte *ptr) const { return ptr[0]; }
	// The name field of a loaded resource's header.
	static Common::String fetchName(const byte *ptr);

	void expelResource(uint32 res);
	void expelAll();
	void nukeAll(bool verbose);
	void nukeAllObjects(bool verbose);

	uint8 currentDisc() const { return _currentDisc; }
	uint32 totalResFiles() const { return _totalResFiles; }
	uint32 clusterCount() const { return _clusterCount; }
	const ResourceFile &cluster(uint32 n) const { return _resFiles[n]; }
	uint32 loadedBytes() const { return _loadedBytes; }
	bool isLoaded(uint32 res) const { return res < _totalResFiles && _resList && _resList[res].ptr; }
	uint32 refCount(uint32 res) const { return _resList[res].refCount; }
	// The cache list from its head (most recently released).
	const Resource *cacheHead() const { return _cacheHead; }
	uint32 resourceNumber(const Resource *r) const { return (uint32)(r - _resList); }

	// The dump tag of a file type ("anim", ..., "unknown").
	static const char *fileTypeTag(uint8 type);

private:
	bool indexFailure(const char *message);
	Common::File *openCluster(uint32 fileNum);
	void readClusterTable(uint32 fileNum, Common::File *file);
	const ClusterEntry &clusterEntry(uint32 res, uint16 cluFileNum, uint16 entryNum) const;
	void askForDisc(uint8 cd);
	void dumpResource(uint32 res);

	void addToCacheList(Resource *res);
	void removeFromCacheList(Resource *res);
	void trimCache();
	// Expels every loaded resource but the global variables and the player
	// (only game objects with objectsOnly).
	void nuke(bool objectsOnly, bool verbose);
	void freeResource(Resource &r);

	Sword2Engine *_vm;
	uint8 _currentDisc;
	uint32 _clusterCount;
	uint32 _totalResFiles;
	uint16 *_resIndex;
	ResourceFile _resFiles[MAX_CLUSTERS];
	Resource *_resList;
	Resource *_cacheHead, *_cacheTail;
	uint32 _loadedBytes;
	bool _askingForDisc;
};

} // End of namespace Sword2

#endif
