/*
 * Keeps the game's resources in memory by type and index, and walks the tagged blocks inside them.
 * allocResTypeData has to set up a type's tables before createResource can place blocks in it.
 * Each new block first goes through expireResources, which drops the longest unused ones when the
 * heap limit is reached, going by the usage counters that ageing raises. Locked blocks and those
 * the engine reports in use are passed over. ResourceIterator works on its own, on a block in
 * either header format.
 */
#include "engines/klerm/resource.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

const char *const kResTypeNames[rtNumTypes] = {
	0, "Room", "Script", "Costume", "Sound", "Inventory", "Charset", "String", "Verb", "ActorName",
	"Buffer", "ScaleTable", "Temp", "FlObject", "Matrix", "Box", "ObjectName", "RoomScripts",
	"RoomImage", "Image", "Talkie", "SpoolBuffer"
};

} // End of anonymous namespace

namespace {

struct SmallHeaderTag {
	uint32 tag;
	char small[3];
};

// IM00 and SMAP share BM, so a search through small headers cannot tell them apart.
const SmallHeaderTag kSmallHeaderTags[] = {
	{MKTAG('B', 'O', 'X', 'D'), "BX"}, {MKTAG('C', 'L', 'U', 'T'), "PA"}, {MKTAG('C', 'Y', 'C', 'L'), "CC"},
	{MKTAG('E', 'N', 'C', 'D'), "EN"}, {MKTAG('E', 'P', 'A', 'L'), "SP"}, {MKTAG('E', 'X', 'C', 'D'), "EX"},
	{MKTAG('I', 'M', '0', '0'), "BM"}, {MKTAG('S', 'M', 'A', 'P'), "BM"}, {MKTAG('L', 'S', 'C', 'R'), "LS"},
	{MKTAG('O', 'B', 'C', 'D'), "OC"}, {MKTAG('O', 'B', 'I', 'M'), "OI"}, {MKTAG('R', 'M', 'H', 'D'), "HD"},
	{MKTAG('S', 'C', 'A', 'L'), "SA"}
};

// Small headers: size, then the 2-character tag.
const uint32 kSmallHeaderSize = 6;
const uint32 kBigHeaderSize = 8;

// A size of 0 would keep a walk on the same spot for ever.
bool isBrokenBlockSize(uint32 size) {
	return size == 0 || (size & 0x80000000) != 0;
}

} // End of anonymous namespace

uint16 smallHeaderTag(uint32 tag) {
	for (const SmallHeaderTag &t : kSmallHeaderTags) {
		if (t.tag == tag)
			return READ_LE_UINT16(t.small);
	}
	return 0;
}

ResourceIterator::ResourceIterator(const byte *block, bool smallHeader) : _block(block), _smallHeader(smallHeader) {
	if (!block)
		error("Assertion failed searchin");
	_size = smallHeader ? READ_LE_UINT32(block) : READ_BE_UINT32(block + 4);
	_pos = smallHeader ? kSmallHeaderSize : kBigHeaderSize;
}

// Each call goes on after the block found last, so repeated calls give the blocks of one tag in
// turn. Sizes include the header: with 8-byte headers, a first sub-block of 30 bytes covers 8 to
// 37 and the next starts at 38. A broken size leaves the position unchanged, so later calls return
// null too.
const byte *ResourceIterator::findNext(uint32 tag) {
	const uint32 header = _smallHeader ? kSmallHeaderSize : kBigHeaderSize;
	const uint16 small = _smallHeader ? smallHeaderTag(tag) : 0;
	while (_pos + header <= _size) {
		const byte *sub = _block + _pos;
		const uint32 size = _smallHeader ? READ_LE_UINT32(sub) : READ_BE_UINT32(sub + 4);
		// A size past the block ends the walk as a broken one does.
		if (isBrokenBlockSize(size) || size > _size - _pos)
			return 0;
		_pos += size;
		if (_smallHeader ? READ_LE_UINT16(sub + 4) == small : READ_BE_UINT32(sub) == tag)
			return sub;
	}
	return 0;
}

// A number is written into one static buffer, so it holds only until the next call that needs it.
const char *resourceTypeName(int type) {
	static char buf[16];
	if (type >= rtFirst && type < rtNumTypes && kResTypeNames[type])
		return kResTypeNames[type];
	if (type == rtNumTypes)
		return "NumTypes";
	snprintf(buf, sizeof(buf), "%d", type);
	return buf;
}

ResourceManager::ResourceManager(KlermEngine *engine) {
	// Clears the whole object, so _engine can only be set after it.
	memset(this, 0, sizeof(*this));
	_engine = engine;
}

ResourceManager::~ResourceManager() {
	freeResources();
	for (int type = 0; type < rtNumTypes; type++)
		freeSpareTables(type);
}

// A modeValue other than 0 gives the type its room tables and also lets expireResources drop its
// resources.
void ResourceManager::allocResTypeData(int id, uint32 tagValue, int count, const char *labelText, int modeValue) {
	// Naming the tag costs more than the rest when nobody reads it.
	if (gDebugLevel >= 9)
		debug(9, "allocResTypeData(%s/%s,%s,%d,%d)", resourceTypeName(id), labelText, tagToString(tagValue), count,
		      modeValue);
	assert(id >= 0 && id < (int)(ARRAYSIZE(this->mode)));
	if (count >= kMaxResources || count < 0)
		error("Too many %ss (%d) in directory", labelText, count);

	// A type set up again (restart reads the index anew) drops its old tables.
	retireTables(id);

	mode[id] = modeValue;
	num[id] = count;
	tag[id] = tagValue;
	label[id] = labelText;
	// An empty type still gets one place, because a null address table means the type is not set
	// up. num stays 0, so no index is valid.
	const int places = count ? count : 1;
	const bool withRooms = modeValue != 0, withSizes = _engine->_game.heversion >= 70;
	TypeTables &spare = _spare[id];
	if (spare.address && spare.places == places && (spare.room != 0) == withRooms &&
	    (spare.indexSize != 0) == withSizes) {
		// A restart makes the tables of the sizes they had: the old ones
		// serve again, cleared as new ones would be.
		address[id] = spare.address;
		usageFlags[id] = spare.usageFlags;
		state[id] = spare.state;
		room[id] = spare.room;
		roomOffset[id] = spare.roomOffset;
		indexSize[id] = spare.indexSize;
		// The type owns these tables again; left in the spare, they would later be freed while in
		// use.
		spare = TypeTables();
		memset(address[id], 0, places * sizeof(byte *));
		memset(usageFlags[id], 0, places);
		memset(state[id], 0, places);
		if (withRooms) {
			memset(room[id], 0, places);
			memset(roomOffset[id], 0, places * sizeof(uint32));
		}
		if (withSizes)
			memset(indexSize[id], 0, places * sizeof(uint32));
		return;
	}
	freeSpareTables(id);
	address[id] = (byte **)calloc(places, sizeof(byte *));
	usageFlags[id] = (byte *)calloc(places, 1);
	state[id] = (byte *)calloc(places, 1);
	room[id] = 0;
	roomOffset[id] = 0;
	indexSize[id] = 0;
	if (withRooms) {
		room[id] = (byte *)calloc(places, 1);
		roomOffset[id] = (uint32 *)calloc(places, sizeof(uint32));
	}
	if (withSizes)
		indexSize[id] = (uint32 *)calloc(places, sizeof(uint32));
}

void ResourceManager::retireTables(int id) {
	if (address[id]) {
		for (int i = num[id] - 1; i >= 0; i--)
			if (address[id][i])
				nukeResource(id, i);
		// Only tables in use replace those set aside before: a type set up
		// again after freeResources finds its own.
		freeSpareTables(id);
		TypeTables &spare = _spare[id];
		spare.places = num[id] ? num[id] : 1;
		spare.address = address[id];
		spare.usageFlags = usageFlags[id];
		spare.state = state[id];
		spare.room = room[id];
		spare.roomOffset = roomOffset[id];
		spare.indexSize = indexSize[id];
	} else {
		free(usageFlags[id]);
		free(state[id]);
		free(room[id]);
		free(roomOffset[id]);
		free(indexSize[id]);
	}
	address[id] = 0;
	usageFlags[id] = 0;
	state[id] = 0;
	room[id] = 0;
	roomOffset[id] = 0;
	indexSize[id] = 0;
	num[id] = 0;
}

void ResourceManager::freeSpareTables(int id) {
	TypeTables &spare = _spare[id];
	free(spare.address);
	free(spare.usageFlags);
	free(spare.state);
	free(spare.room);
	free(spare.roomOffset);
	free(spare.indexSize);
	spare = TypeTables();
}

// The unsigned cast turns a negative index into a huge one, so one comparison rejects both ends:
// -1 becomes 4294967295.
bool ResourceManager::validateResource(const char *str, int type, int index) const {
	if (type < rtFirst || type > rtNumTypes - 1 || (uint)index >= (uint)num[type])
		error("%s Illegal Glob type %s (%d) num %d", str, resourceTypeName(type), type, index);
	return true;
}

// The block starts with its size, which nukeResource reads back, and the caller gets the address
// after that header.
byte *ResourceManager::createResource(int type, int index, uint32 size) {
	debugChannelMessage(kDebugResource, "_res->createResource(%s,%d,%d)", resourceTypeName(type), index, size);
	validateResource("allocating", type, index);

	// Here an existing block is handed back with its contents and its old size, whatever size is
	// asked for.
	if (_engine->_game.version <= 2 && (type == rtScript || type == rtCostume || type == rtSound) &&
	    address[type][index])
		return address[type][index] + kBlockHeaderSize;

	// Goes first so that the old block's bytes no longer count when expireResources decides
	// whether to make room.
	nukeResource(type, index);
	expireResources(size);

	// A size from a game file is checked by the loader against the file.
	byte *ptr = (byte *)calloc(size + kBlockHeaderSize + 2, 1);
	if (!ptr)
		error("Out of memory while allocating %d", size);
	_usedBytes += size;
	address[type][index] = ptr;
	WRITE_LE_UINT32(ptr, size);
	setResourceCounter(type, index, 1);
	return ptr + kBlockHeaderSize;
}

// Does nothing for a type not set up or a place without a block. Clearing the flags drops a lock
// as well.
void ResourceManager::nukeResource(int type, int idx) {
	if (!address[type])
		return;
	assert(idx >= 0 && idx < num[type]);
	byte *ptr = address[type][idx];
	if (!ptr)
		return;
	debugChannelMessage(kDebugResource, "nukeResource(%s,%d)", resourceTypeName(type), idx);
	address[type][idx] = 0;
	usageFlags[type][idx] = 0;
	state[type][idx] &= ~kModifiedBit;
	_usedBytes -= READ_LE_UINT32(ptr);
	free(ptr);
}

void ResourceManager::setResourceCounter(int type, int index, byte counter) {
	usageFlags[type][index] = (usageFlags[type][index] & kLockBit) | (counter & kUsageMask);
}

void ResourceManager::lock(int type, int index) {
	if (validateResource("Locking", type, index))
		usageFlags[type][index] |= kLockBit;
}

void ResourceManager::unlock(int type, int index) {
	if (validateResource("Unlocking", type, index))
		usageFlags[type][index] &= ~kLockBit;
}

bool ResourceManager::isLocked(int type, int index) const {
	validateResource("isLocked", type, index);
	return (usageFlags[type][index] & kLockBit) != 0;
}

void ResourceManager::setModified(int type, int index) {
	if (validateResource("Modified", type, index))
		state[type][index] |= kModifiedBit;
}

bool ResourceManager::isModified(int type, int index) const {
	validateResource("isModified", type, index);
	return (state[type][index] & kModifiedBit) != 0;
}

bool ResourceManager::isResourceLoaded(int type, int index) const {
	validateResource("isResourceLoaded", type, index);
	return address[type][index] != 0;
}

// Counters stop at kUsageMask, so the increment never spills out of the counter bits; a counter of
// 0 does not age.
void ResourceManager::ageResourceCounters() {
	for (int type = rtFirst; type < rtNumTypes; type++) {
		if (!usageFlags[type])
			continue;
		for (int i = num[type] - 1; i >= 0; i--) {
			byte counter = usageFlags[type][i] & kUsageMask;
			if (counter >= 1 && counter < kUsageMask)
				usageFlags[type][i]++;
		}
	}
}

void ResourceManager::tickExpiryCounter() {
	if (++_ageCounter == 0)
		ageResourceCounters();
}

// Expiry starts when the total would reach max and aims for min, so a full heap is not trimmed on
// every load. With limits of 400000 and 550000, 540000 bytes in use and 20000 asked for, blocks go
// until both together are at most 400000.
void ResourceManager::setHeapThreshold(int min, int max) {
	assert(0 < max);
	assert(min <= max);
	_expireAbove = max;
	_expireDownTo = min;
}

void ResourceManager::expireResources(uint32 size) {
	// Setting the counter to 255 lets a run of loads age resources only once, until
	// tickExpiryCounter moves it on.
	if (_ageCounter != 255) {
		_ageCounter = 255;
		ageResourceCounters();
	}
	if (size + _usedBytes < _expireAbove)
		return;

	uint32 oldHeapSize = _usedBytes;
	do {
		int bestType = 0, bestIndex = 0;
		// Starting at 2 spares blocks whose counter is 1, the value createResource sets. The
		// highest counter wins, and on a tie the block met last: the higher type, and within it
		// the lower index.
		byte bestCounter = 2;
		for (int type = rtFirst; type < rtNumTypes; type++) {
			if (!mode[type] || !address[type])
				continue;
			for (int i = num[type] - 1; i >= 0; i--) {
				byte counter = usageFlags[type][i];
				if (counter & kLockBit)
					continue;
				if (counter >= bestCounter && address[type][i] && !_engine->isResourceInUse(type, i)) {
					bestCounter = counter;
					bestType = type;
					bestIndex = i;
				}
			}
		}
		// Nothing more can go: the total may stay above the limit, and createResource allocates
		// all the same.
		if (!bestType)
			break;
		nukeResource(bestType, bestIndex);
	} while (size + _usedBytes > _expireDownTo);

	// Blocks at 1 move to 2 here, so the next pass can drop them unless their counter is set back.
	ageResourceCounters();
	debugChannelMessage(kDebugResource, "Expired resources, mem %d -> %d", oldHeapSize, _usedBytes);
}

void ResourceManager::freeResources() {
	// The tables are kept aside for the types set up again at the same
	// size, as a restart does: the manager holds no type from here on.
	for (int type = rtFirst; type < rtNumTypes; type++)
		retireTables(type);
}

// Sizes come from the block headers and leave out the header bytes, as _usedBytes does.
void ResourceManager::resourceStats() {
	uint32 lockedSize = 0, lockedNum = 0;
	for (int type = rtFirst; type < rtNumTypes; type++) {
		if (!address[type])
			continue;
		for (int i = num[type] - 1; i >= 0; i--) {
			byte *ptr = address[type][i];
			if ((usageFlags[type][i] & kLockBit) && ptr) {
				lockedSize += READ_LE_UINT32(ptr);
				lockedNum++;
			}
		}
	}
	debug(1, "Total allocated size=%d, locked=%d(%d)", _usedBytes, lockedSize, lockedNum);
}

} // End of namespace Klerm
