#ifndef SWORD1_MEMMAN_H
#define SWORD1_MEMMAN_H

#include "common/types.h"

namespace Sword1 {

enum MemCondition {
	COND_FREED = 0,
	COND_FREEABLE = 1,
	COND_LOCKED = 2
};

// 6 MiB: released blocks stay cached until the total passes this.
enum { MEM_LIMIT = 6 * 1024 * 1024 };

struct MemHandle {
	void *data;
	uint32 size;
	uint32 refCount;
	uint16 cond;
	MemHandle *next, *prev;
};

// Keeps the blocks of loaded resources. Released blocks go to the head of a
// free list and are only given back, oldest first, when an allocation takes
// the total above MEM_LIMIT; blocks in use are never freed.
class MemMan {
public:
	MemMan();
	~MemMan();

	void alloc(MemHandle *bsMem, uint32 pSize, uint16 pCond = COND_LOCKED);
	void setCondition(MemHandle *bsMem, uint16 pCond);
	// Frees the block; the data pointer keeps its old value, only the
	// condition tells that the block is gone.
	void dropBlock(MemHandle *bsMem);
	void flush();
	void clearHandle(MemHandle *handle);

	uint32 allocated() const { return _alloced; }

private:
	void addToFreeList(MemHandle *bsMem);
	void removeFromFreeList(MemHandle *bsMem);
	void trimCache();
	void freeTail();

	uint32 _alloced;
	MemHandle *_memListFree;
	MemHandle *_memListFreeEnd;
};

} // End of namespace Sword1

#endif
