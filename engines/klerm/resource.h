#ifndef KLERM_RESOURCE_H
#define KLERM_RESOURCE_H

#include "common/types.h"

namespace Klerm {

class KlermEngine;

enum ResType {
	rtFirst = 1,
	rtRoom = 1,
	rtScript = 2,
	rtCostume = 3,
	rtSound = 4,
	rtInventory = 5,
	rtCharset = 6,
	rtString = 7,
	rtVerb = 8,
	rtActorName = 9,
	rtBuffer = 10,
	rtScaleTable = 11,
	rtTemp = 12,
	rtFlObject = 13,
	rtMatrix = 14,
	rtBox = 15,
	rtObjectName = 16,
	rtRoomScripts = 17,
	rtRoomImage = 18,
	rtImage = 19,
	rtTalkie = 20,
	rtSpoolBuffer = 21,
	rtNumTypes = 22
};

enum ResTypeMode {
	kDynamicResTypeMode = 0,
	kStaticResTypeMode = 1,
	kSoundResTypeMode = 2
};

const char *resourceTypeName(int type);

// The 2-character tag a small-header file stores for a 4-character tag (its
// two bytes as they lie, read little-endian); 0 for tags with none.
uint16 smallHeaderTag(uint32 tag);

// Walks the sub-blocks of a block one tag at a time: big headers (tag, size)
// or small ones (size, 2-character tag).
class ResourceIterator {
public:
	ResourceIterator(const byte *block, bool smallHeader);
	// The next sub-block with the tag, header included; null at the end or
	// at a broken size.
	const byte *findNext(uint32 tag);

private:
	const byte *_block;
	uint32 _size;
	uint32 _pos;
	bool _smallHeader;
};

// The engine's store of resources by type and index. Every block is one
// allocation: a 32-bit size word, the data, two spare zero bytes; the
// interfaces hand out the data address.
class ResourceManager {
public:
	enum {
		kLockBit = 0x80,
		kUsageMask = 0x7F,
		kModifiedBit = 0x10,
		kMaxResources = 8000
	};

	explicit ResourceManager(KlermEngine *engine);
	~ResourceManager();

	void allocResTypeData(int id, uint32 tag, int num, const char *label, int mode);
	bool validateResource(const char *str, int type, int index) const;

	byte *createResource(int type, int index, uint32 size);
	void nukeResource(int type, int index);
	void setResourceCounter(int type, int index, byte counter);

	void lock(int type, int index);
	void unlock(int type, int index);
	bool isLocked(int type, int index) const;
	void setModified(int type, int index);
	bool isModified(int type, int index) const;
	bool isResourceLoaded(int type, int index) const;

	void ageResourceCounters();
	void tickExpiryCounter();
	void setHeapThreshold(int min, int max);
	void expireResources(uint32 size);
	void freeResources();
	void resourceStats();

	// The data address of a loaded block, or null; no loading.
	byte *dataAddress(int type, int index) const {
		return address[type][index] ? address[type][index] + kBlockHeaderSize : 0;
	}

	enum { kBlockHeaderSize = 4 };

	KlermEngine *_engine;
	byte mode[rtNumTypes];
	uint16 num[rtNumTypes];
	uint32 tag[rtNumTypes];
	const char *label[rtNumTypes];
	byte **address[rtNumTypes];
	byte *usageFlags[rtNumTypes];
	byte *state[rtNumTypes];
	byte *room[rtNumTypes];
	uint32 *roomOffset[rtNumTypes];
	uint32 *indexSize[rtNumTypes];
	uint32 _usedBytes;
	uint32 _expireAbove;
	uint32 _expireDownTo;
	byte _ageCounter;

private:
	// A type's tables, of places entries each, let go by a restart and
	// kept for the same type set up again at the same size.
	struct TypeTables {
		int places;
		byte **address;
		byte *usageFlags, *state, *room;
		uint32 *roomOffset, *indexSize;
	};
	TypeTables _spare[rtNumTypes];

	// Frees the type's resources and sets its tables aside: the type has
	// none from here on.
	void retireTables(int id);
	void freeSpareTables(int id);
};

} // End of namespace Klerm

#endif
