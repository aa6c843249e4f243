#ifndef SWORD1_RESMAN_H
#define SWORD1_RESMAN_H

#include "common/hashmap.h"
#include "common/str.h"
#include "common/types.h"
#include "engines/sword1/memman.h"

namespace Common {
class File;
class SeekableReadStream;
}

namespace Sword1 {

enum { MAX_OPEN_CLUS = 8, SR_ID_LIST_SIZE = 29 };

// The first 20 bytes of most resources. Fields are bytes in the data's
// order (resources lie at any alignment), read through ResMan::getUint16
// and its kin.
struct ResourceHeader {
	char type[6];
	byte version[2];
	byte comp_length[4];
	char compression[4];
	byte decomp_length[4];
};

enum { RESOURCE_HEADER_SIZE = 20, FRAME_HEADER_SIZE = 16 };

// The header of every sprite frame, bytes in the data's order like the
// resource header.
struct FrameHeader {
	byte runTimeComp[4];
	byte compSize[4];
	byte width[2];
	byte height[2];
	byte offsetX[2];
	byte offsetY[2];
};

struct GroupRecord {
	uint32 noRes;
	MemHandle *resHandle;
	uint32 *offset;
	uint32 *length;
};

struct ClusterRecord {
	Common::File *file;
	char label[32];
	uint32 noGrp;
	GroupRecord *grp;
	ClusterRecord *nextOpen;
};

// Every resource of the cluster files by its 32-bit id: cluster (from 1) in
// bits 24-31, group in 16-23, number in 0-15. Resources load on demand,
// count their users and stay cached by the memory manager once released.
class ResMan {
public:
	ResMan(const char *fileName, bool isMacFile);
	~ResMan();

	// A resource manager over a description in memory; null when the
	// description is damaged.
	static ResMan *fromDescription(const byte *data, uint32 size, bool isMacFile);

	void acquire(uint32 id);
	void *acquireData(uint32 id);
	void *fetchRes(uint32 id);
	void release(uint32 id);
	void releaseAll();

	// The data of a compact section in machine order.
	void *acquireCompacts(uint32 id);
	// The script module of the section scriptId / 0x10000, in machine order.
	void *acquireScript(uint32 scriptId);
	void releaseScript(uint32 scriptId);

	// The length of an open resource; 0 when it is not open.
	uint32 resourceLength(uint32 id);

	// A frame of an open frame-set resource, checked against its length.
	FrameHeader *fetchFrame(void *resourceData, uint32 frameNo);
	// The same without the fatal error: null, and the error's text (with a
	// %d for the frame number) in failure.
	FrameHeader *findFrame(void *resourceData, uint32 frameNo, const char *&failure) const;

	// Where the description puts a resource; false for an id it does not
	// hold.
	bool describedResource(uint32 id, uint32 &offset, uint32 &length) const;

	uint16 getUint16(const void *ptr) const;
	uint32 getUint32(const void *ptr) const;
	int16 getInt16(const void *ptr) const { return (int16)getUint16(ptr); }
	int32 getInt32(const void *ptr) const { return (int32)getUint32(ptr); }
	void writeUint16(void *ptr, uint16 value) const;
	uint16 frameWidth(const FrameHeader *frame) const { return getUint16(frame->width); }
	uint16 frameHeight(const FrameHeader *frame) const { return getUint16(frame->height); }

	void writeDump(uint32 id);

	bool isBigEndian() const { return _isBigEndian; }
	int openClusterCount() const { return _openClus; }
	bool isClusterOpen(uint32 cluster) const;
	// The name of a present cluster (from 1), null for an absent one.
	const char *clusterName(uint32 cluster) const;
	// Names from the description are opened only when they are plain file
	// names inside the game directory.
	static bool isPlainFileName(const char *name);
	// The remapped id of a control-panel resource (upper half 0x0405).
	uint32 remapId(uint32 id) const;

private:
	struct Slot {
		MemHandle *handle;
		uint32 offset;
		uint32 length;
		ClusterRecord *cluster;
	};

	// The resource's handle and where it lies; a fatal error for an id the
	// description does not hold.
	Slot lookup(uint32 id);
	// Loads or locks; true when the data was read from disk just now.
	bool load(uint32 id, Slot &slot);
	explicit ResMan(bool isMacFile);
	// False when the description is damaged or ends early.
	bool readClusterIndex(const byte *data, uint32 size);
	Common::File *openClusterFile(ClusterRecord *cluster);
	void fatalWithDialog(const Common::String &msg);
	void convertWords(byte *from, uint32 size);
	void convertEndian(uint32 id, const Slot &slot, bool script);

	uint32 _prj_noClu;
	ClusterRecord *_prj_clu;
	MemMan *_memMan;
	ClusterRecord *_openCluStart, *_openCluEnd;
	int _openClus;
	bool _isBigEndian;
	uint32 _srIdList[SR_ID_LIST_SIZE];
	// Which handle owns a block, so that fetchFrame knows the block's size.
	Common::HashMap<unsigned long, MemHandle *> _blockOwners;
};

} // End of namespace Sword1

#endif
