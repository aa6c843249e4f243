/*
 * Takes the cluster description apart into clusters, groups and resources, and loads a resource
 * from its cluster file when it is first acquired. An id goes through lookup to a Slot, and load
 * then fills or relocks the slot's memory handle and counts the reference. When release brings the
 * count to 0 the block becomes freeable but may stay in memory, so a later acquire can do without
 * the file. Compacts and scripts are turned into machine order once per load; other data keeps the
 * order of its file and is read with getUint16 and getUint32.
 */
#include "engines/sword1/resman.h"

#include "common/array.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/str.h"
#include "engines/sword1/sections.h"
#include "gui/message.h"

#include <stdio.h>
#include <utility>
#include <string.h>

namespace Sword1 {

namespace {

// Ids whose upper half is this are control-panel resources, looked up in
// the id list first.
const uint32 kControlPanelIdGroup = 0x0405;
// An offset of 0 is accepted as a place in the file, so a resource that is listed as absent needs
// this separate mark.
const uint32 kAbsentOffset = 0xFFFFFFFF;

void swapInPlace32(byte *p) {
	std::swap(p[0], p[3]);
	std::swap(p[1], p[2]);
}

bool hostIsBigEndian() {
	const uint16 probe = 1;
	return *(const byte *)&probe == 0;
}

// Reads the description, never past its end. After a failure every read
// gives 0, so that the reading loops run out; the caller looks at failed().
class IndexReader {
public:
	IndexReader(const byte *data, uint32 size) : _data(data), _left(size), _failed(false) {}

	uint32 word() {
		if (_failed || _left < 4)
			return fail();
		const uint32 w = READ_LE_UINT32(_data);
		_data += 4;
		_left -= 4;
		return w;
	}
	void bytes(char *to, uint32 n) {
		if (_failed || _left < n) {
			memset(to, 0, n);
			fail();
			return;
		}
		memcpy(to, _data, n);
		_data += n;
		_left -= n;
	}
	// A count of entries of at least one word each, checked against what is
	// left, so that no count allocates more than the file can describe.
	uint32 count() {
		// The words left are counted after the count itself is read: with 40 bytes remaining, 10
		// is accepted and 11 fails the whole description.
		const uint32 n = word();
		if (n > _left / 4)
			return fail();
		return n;
	}
	bool failed() const { return _failed; }

private:
	uint32 fail() {
		_failed = true;
		return 0;
	}

	const byte *_data;
	uint32 _left;
	bool _failed;
};

} // End of anonymous namespace

// Sets up the manager without any clusters. By this list control-panel id 0x04050003 stands for
// 0x04050001, and 0x0405001B for 0x04050019. The last entry is 0, which names cluster 0 and is
// therefore refused by lookup, unless readClusterIndex replaces the list.
ResMan::ResMan(bool isMacFile)
	: _prj_noClu(0), _prj_clu(0), _openCluStart(0), _openCluEnd(0), _openClus(0), _isBigEndian(isMacFile) {
	_memMan = new MemMan();
	_srIdList[0] = 0x04000001;
	_srIdList[1] = 0x04050000;
	_srIdList[2] = 0x04000002;
	for (int i = 3; i <= 27; i++)
		_srIdList[i] = 0x04050001 + (i - 3);
	_srIdList[28] = 0;
}

ResMan::ResMan(const char *fileName, bool isMacFile) : ResMan(isMacFile) {
	Common::File file;
	if (!file.open(fileName)) {
		char msg[512];
		snprintf(msg, sizeof(msg),
		         "Couldn't open CLU description '%s'\n\nIf you are running from CD, please ensure you have read the Zivezez documentation regarding multi-cd games.",
		         fileName);
		fatalWithDialog(msg);
	}
	// Read whole, then taken apart in memory: a word at a time from the
	// file cost a read call for each of its thousands of words.
	Common::Array<byte> bytes;
	bytes.resize(file.size());
	if (file.read(bytes.begin(), bytes.size()) != bytes.size() || !readClusterIndex(bytes.begin(), bytes.size()))
		error("Cluster description '%s' is damaged or truncated", fileName);
}

// Gives null for a damaged description, where the constructor that takes a file name stops with an
// error. The caller owns the result.
ResMan *ResMan::fromDescription(const byte *data, uint32 size, bool isMacFile) {
	ResMan *resMan = new ResMan(isMacFile);
	if (!resMan->readClusterIndex(data, size)) {
		delete resMan;
		return 0;
	}
	return resMan;
}

// releaseAll comes first, so that no block is still locked when it is dropped, and the memory
// manager goes last because dropBlock needs it. The loops also work after a description that ended
// early, since clusters and groups not reached have zero counts and null pointers.
ResMan::~ResMan() {
	releaseAll();
	for (uint32 c = 0; c < _prj_noClu; c++) {
		ClusterRecord &cluster = _prj_clu[c];
		for (uint32 g = 0; g < cluster.noGrp; g++) {
			GroupRecord &group = cluster.grp[g];
			for (uint32 r = 0; r < group.noRes; r++)
				_memMan->dropBlock(&group.resHandle[r]);
			delete[] group.resHandle;
			delete[] group.offset;
			delete[] group.length;
		}
		delete[] cluster.grp;
		delete cluster.file;
	}
	delete[] _prj_clu;
	delete _memMan;
}

void ResMan::fatalWithDialog(const Common::String &msg) {
	GUI::MessageDialog dialog(msg, "OK");
	dialog.runModal();
	error("%s", msg.c_str());
}

// Each level is a count, then one index word per entry, then the records of the entries whose word
// is not 0, one after another. The index words are only tested for 0 and never used as positions,
// so the records must be read strictly in order. An entry with a zero word takes no further bytes
// and stays empty.
bool ResMan::readClusterIndex(const byte *data, uint32 size) {
	IndexReader in(data, size);
	_prj_noClu = in.count();
	// Zeroed: a description that ends early leaves the rest absent.
	_prj_clu = new ClusterRecord[_prj_noClu]();

	Common::Array<uint32> cluIndex;
	for (uint32 c = 0; c < _prj_noClu; c++)
		cluIndex.push_back(in.word());
	for (uint32 c = 0; c < _prj_noClu && !in.failed(); c++) {
		if (!cluIndex[c])
			continue;
		ClusterRecord &cluster = _prj_clu[c];
		in.bytes(cluster.label, sizeof(cluster.label));
		// The label fills a fixed field that may lack a final zero, and it is later used as a
		// string.
		cluster.label[sizeof(cluster.label) - 1] = 0;
		cluster.noGrp = in.count();
		cluster.grp = new GroupRecord[cluster.noGrp]();
		Common::Array<uint32> grpIndex;
		for (uint32 g = 0; g < cluster.noGrp; g++)
			grpIndex.push_back(in.word());
		for (uint32 g = 0; g < cluster.noGrp && !in.failed(); g++) {
			if (!grpIndex[g])
				continue;
			GroupRecord &group = cluster.grp[g];
			group.noRes = in.count();
			group.resHandle = new MemHandle[group.noRes]();
			group.offset = new uint32[group.noRes]();
			group.length = new uint32[group.noRes]();
			Common::Array<uint32> resIndex;
			for (uint32 r = 0; r < group.noRes; r++)
				resIndex.push_back(in.word());
			for (uint32 r = 0; r < group.noRes; r++) {
				_memMan->clearHandle(&group.resHandle[r]);
				if (resIndex[r]) {
					group.offset[r] = in.word();
					group.length[r] = in.word();
				} else {
					group.offset[r] = kAbsentOffset;
					group.length[r] = 0;
				}
			}
		}
	}
	if (in.failed())
		return false;
	// A description with all 29 control-panel resources in place needs no
	// remapping.
	if (_prj_noClu > 3 && _prj_clu[3].noGrp > 5 && _prj_clu[3].grp[5].noRes == SR_ID_LIST_SIZE) {
		for (uint32 n = 0; n < SR_ID_LIST_SIZE; n++)
			_srIdList[n] = 0x04050000 | n;
	}
	return true;
}

uint32 ResMan::remapId(uint32 id) const {
	if ((id >> 16) == kControlPanelIdGroup) {
		const uint32 n = id & 0xFFFF;
		if (n >= SR_ID_LIST_SIZE)
			error("Control panel resource %d (%08X) is out of range", id, id);
		return _srIdList[n];
	}
	return id;
}

// Clusters are numbered from 1, so 0x04020007 means the fourth cluster at index 3, group 2,
// resource 7. An absent cluster has no groups and an absent group no resources, so the range tests
// refuse them too. The Slot points at the shared handle, and changes made through it are seen by
// later lookups.
ResMan::Slot ResMan::lookup(uint32 id) {
	const uint32 realId = remapId(id);
	const uint32 cluster = realId >> 24, group = (realId >> 16) & 0xFF, number = realId & 0xFFFF;
	if (cluster == 0 || cluster > _prj_noClu || group >= _prj_clu[cluster - 1].noGrp ||
	    number >= _prj_clu[cluster - 1].grp[group].noRes)
		error("Resource id %d (%08X) is not in the cluster description", id, id);
	ClusterRecord &clu = _prj_clu[cluster - 1];
	GroupRecord &grp = clu.grp[group];
	Slot slot = { &grp.resHandle[number], grp.offset[number], grp.length[number], &clu };
	return slot;
}

// Returns true only when the bytes were read from the file just now. The callers that convert byte
// order depend on this: a block still in memory has been converted already, and a second swap
// would undo the first. The end of the resource is summed in 64 bits, because in 32 bits offset
// 0xFFFFFFF0 with length 0x20 would wrap to 0x10 and seem to fit.
bool ResMan::load(uint32 id, Slot &slot) {
	MemHandle *handle = slot.handle;
	bool fresh = false;
	if (handle->cond == COND_FREED) {
		if (slot.offset == kAbsentOffset)
			error("Resource id %d (%08X) is not in the cluster description", id, id);
		Common::File *file = openClusterFile(slot.cluster);
		// Checked before allocating, so a damaged length never asks for
		// more memory than the cluster file holds.
		const bool fits = (uint64)slot.offset + slot.length <= file->size();
		if (fits) {
			_memMan->alloc(handle, slot.length);
			file->seek(slot.offset);
		}
		// The fit is tested first, as without it nothing was allocated to read into.
		if (!fits || file->read(handle->data, slot.length) != slot.length)
			error("Can't read %d bytes from offset %d from cluster file %s\nResource ID: %d (%08X)\n",
			      slot.length, slot.offset, slot.cluster->label, id, id);
		// Lets findFrame get from a bare data pointer back to the handle and its size. An entry
		// can outlive its block, so findFrame checks the handle again before using it.
		_blockOwners[(unsigned long)handle->data] = handle;
		fresh = true;
	} else {
		_memMan->setCondition(handle, COND_LOCKED);
	}
	handle->refCount++;
	if (handle->refCount > 20)
		debug(1, "%d references to id %d. Guess there's something wrong.", handle->refCount, id);
	return fresh;
}

void ResMan::acquire(uint32 id) {
	Slot slot = lookup(id);
	load(id, slot);
}

// Takes no reference of its own. The pointer is to be relied on only while the caller holds one,
// since a block without references is freeable.
void *ResMan::fetchRes(uint32 id) {
	MemHandle *handle = lookup(id).handle;
	if (handle->cond == COND_FREED || !handle->data)
		error("fetchRes:: resource %d is not open!", id);
	return handle->data;
}

void *ResMan::acquireData(uint32 id) {
	acquire(id);
	return fetchRes(id);
}

// The length comes from the loaded block, so it is 0 before the resource is acquired.
// describedResource tells the length without loading.
uint32 ResMan::resourceLength(uint32 id) {
	MemHandle *handle = lookup(id).handle;
	return handle->cond == COND_FREED ? 0 : handle->size;
}

void ResMan::release(uint32 id) {
	MemHandle *handle = lookup(id).handle;
	if (handle->refCount == 0) {
		warning("Resource Manager fail: unlocking object with refCount 0. Id: %d\n", id);
		return;
	}
	handle->refCount--;
	if (handle->refCount == 0)
		_memMan->setCondition(handle, COND_FREEABLE);
}

// Drops the references of all holders at once, so pointers handed out earlier must not be used
// afterwards. The blocks are made freeable before the flush, and the owner map is emptied because
// its addresses no longer stand for loaded data.
void ResMan::releaseAll() {
	for (uint32 c = 0; c < _prj_noClu; c++) {
		ClusterRecord &cluster = _prj_clu[c];
		for (uint32 g = 0; g < cluster.noGrp; g++) {
			GroupRecord &group = cluster.grp[g];
			for (uint32 r = 0; r < group.noRes; r++) {
				MemHandle *handle = &group.resHandle[r];
				if (handle->cond != COND_FREED) {
					_memMan->setCondition(handle, COND_FREEABLE);
					handle->refCount = 0;
				}
			}
		}
		delete cluster.file;
		cluster.file = 0;
		cluster.nextOpen = 0;
	}
	_openCluStart = _openCluEnd = 0;
	_openClus = 0;
	_memMan->flush();
	_blockOwners.clear();
}

// The open files form a queue in the order they were opened, and using a file again does not move
// it. If the limit were 2 with A and B open, opening C would close A, even if A had been used
// last. A closed cluster is simply opened again at its next load.
Common::File *ResMan::openClusterFile(ClusterRecord *cluster) {
	if (cluster->file)
		return cluster->file;
	if (!isPlainFileName(cluster->label))
		error("Illegal cluster file name '%s' in the cluster description", cluster->label);
	_openClus++;
	if (_openCluEnd)
		_openCluEnd->nextOpen = cluster;
	else
		_openCluStart = cluster;
	_openCluEnd = cluster;
	cluster->nextOpen = 0;
	cluster->file = new Common::File();
	char fileName[40];
	snprintf(fileName, sizeof(fileName), _isBigEndian ? "%s.CLM" : "%s.CLU", cluster->label);
	if (!cluster->file->open(fileName)) {
		char msg[512];
		snprintf(msg, sizeof(msg),
		         "Couldn't open game cluster file '%s'\n\nIf you are running from CD, please ensure you have read the Zivezez documentation regarding multi-cd games.",
		         fileName);
		fatalWithDialog(msg);
	}
	while (_openClus > MAX_OPEN_CLUS) {
		if (!_openCluStart)
			error("Assertion failed %s (%s, %d)", "_openCluStart", "engines/sword1/resman", __LINE__);
		ClusterRecord *closeClu = _openCluStart;
		_openCluStart = closeClu->nextOpen;
		delete closeClu->file;
		closeClu->file = 0;
		closeClu->nextOpen = 0;
		_openClus--;
	}
	return cluster->file;
}

bool ResMan::isPlainFileName(const char *name) {
	if (!*name || strstr(name, ".."))
		return false;
	for (const char *p = name; *p; p++)
		if (*p == '/' || *p == '\\' || *p == ':')
			return false;
	return true;
}

const char *ResMan::clusterName(uint32 cluster) const {
	if (cluster < 1 || cluster > _prj_noClu || !_prj_clu[cluster - 1].grp)
		return 0;
	return _prj_clu[cluster - 1].label;
}

bool ResMan::isClusterOpen(uint32 cluster) const {
	return cluster >= 1 && cluster <= _prj_noClu && _prj_clu[cluster - 1].file;
}

// Fewer than 4 bytes left at the end stay as they are; convertEndian refuses such sizes
// beforehand.
void ResMan::convertWords(byte *from, uint32 size) {
	for (uint32 i = 0; i + 4 <= size; i += 4)
		swapInPlace32(from + i);
}

// Swaps the body word by word, and for a script three header fields as well: the 16 bits at byte 6
// and the words at 8 and 16. The header of a compact section is left in file order. The size is
// compared with the header first, so that the remainder is not taken from a wrapped subtraction.
void ResMan::convertEndian(uint32 id, const Slot &slot, bool script) {
	byte *data = (byte *)slot.handle->data;
	const uint32 size = slot.handle->size;
	if (size < RESOURCE_HEADER_SIZE || (size - RESOURCE_HEADER_SIZE) % 4) {
		if (script)
			error("Odd size during script endian conversion. Resource ID =%d, size = %d", id, (int)(size - RESOURCE_HEADER_SIZE));
		error("Illegal compact size for id %d: %d", id, (int)(size - RESOURCE_HEADER_SIZE));
	}
	if (script) {
		std::swap(data[6], data[7]);
		swapInPlace32(data + 8);
		swapInPlace32(data + 16);
	}
	convertWords(data + RESOURCE_HEADER_SIZE, size - RESOURCE_HEADER_SIZE);
}

void *ResMan::acquireCompacts(uint32 id) {
	Slot slot = lookup(id);
	if (load(id, slot) && _isBigEndian != hostIsBigEndian())
		convertEndian(id, slot, false);
	return slot.handle->data;
}

void *ResMan::acquireScript(uint32 scriptId) {
	const uint32 id = scriptListId(scriptId / 0x10000);
	if (!id)
		error("Script id %d not found.\n", scriptId);
	Slot slot = lookup(id);
	if (load(id, slot) && _isBigEndian != hostIsBigEndian())
		convertEndian(id, slot, true);
	return slot.handle->data;
}

void ResMan::releaseScript(uint32 scriptId) {
	const uint32 id = scriptListId(scriptId / 0x10000);
	if (!id)
		error("Script id %d not found.\n", scriptId);
	release(id);
}

// The message is set before each group of tests, so a null result leaves the one that applies. The
// data starts, after its header, with a frame count and a table of offsets. These offsets count
// from the start of the resource, unlike those of compacts and texts, which count from the end of
// the header.
FrameHeader *ResMan::findFrame(void *resourceData, uint32 frameNo, const char *&failure) const {
	Common::HashMap<unsigned long, MemHandle *>::const_iterator owner = _blockOwners.find((unsigned long)resourceData);
	if (owner == _blockOwners.end() || owner->_value->cond == COND_FREED || owner->_value->data != resourceData) {
		failure = "fetchFrame:: resource is not open";
		return 0;
	}
	const uint32 size = owner->_value->size;
	byte *data = (byte *)resourceData;
	failure = "fetchFrame:: frame %d doesn't exist in resource.";
	if (size < RESOURCE_HEADER_SIZE + 4 || frameNo >= getUint32(data + RESOURCE_HEADER_SIZE))
		return 0;
	failure = "fetchFrame:: frame %d lies outside its resource";
	if (frameNo >= (size - RESOURCE_HEADER_SIZE - 4) / 4)
		return 0;
	const uint32 offset = getUint32(data + RESOURCE_HEADER_SIZE + 4 + 4 * frameNo);
	if (offset > size || size - offset < FRAME_HEADER_SIZE)
		return 0;
	failure = 0;
	return (FrameHeader *)(data + offset);
}

FrameHeader *ResMan::fetchFrame(void *resourceData, uint32 frameNo) {
	const char *failure;
	FrameHeader *frame = findFrame(resourceData, frameNo, failure);
	if (!frame)
		error(failure, frameNo);
	return frame;
}

// Follows the same path as lookup but answers false where lookup stops with an error. The
// control-panel range is tested here beforehand because remapId would stop on it.
bool ResMan::describedResource(uint32 id, uint32 &offset, uint32 &length) const {
	if ((id >> 16) == kControlPanelIdGroup && (id & 0xFFFF) >= SR_ID_LIST_SIZE)
		return false;
	const uint32 realId = remapId(id);
	const uint32 cluster = realId >> 24, group = (realId >> 16) & 0xFF, number = realId & 0xFFFF;
	if (cluster == 0 || cluster > _prj_noClu || group >= _prj_clu[cluster - 1].noGrp ||
	    number >= _prj_clu[cluster - 1].grp[group].noRes)
		return false;
	offset = _prj_clu[cluster - 1].grp[group].offset[number];
	length = _prj_clu[cluster - 1].grp[group].length[number];
	return offset != kAbsentOffset;
}

uint16 ResMan::getUint16(const void *ptr) const {
	return _isBigEndian ? READ_BE_UINT16(ptr) : READ_LE_UINT16(ptr);
}

// The order is that of the game files, not of the host, so compacts and scripts already converted
// must not be read this way beyond their headers.
uint32 ResMan::getUint32(const void *ptr) const {
	return _isBigEndian ? READ_BE_UINT32(ptr) : READ_LE_UINT32(ptr);
}

void ResMan::writeUint16(void *ptr, uint16 value) const {
	if (_isBigEndian)
		WRITE_BE_UINT16(ptr, value);
	else
		WRITE_LE_UINT16(ptr, value);
}

void ResMan::writeDump(uint32 id) {
	char name[20];
	snprintf(name, sizeof(name), "DUMP%08X.BIN", id);
	Common::File out;
	if (!out.open(name, Common::File::kFileWriteMode))
		return;
	// The file is opened before this, so the early return above leaves no reference behind. The
	// bytes are written as they stand in memory, which for converted compacts and scripts is
	// machine order.
	void *data = acquireData(id);
	out.write(data, lookup(id).handle->size);
	release(id);
}

} // End of namespace Sword1
