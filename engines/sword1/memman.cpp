/*
 * Counts the bytes held in malloc'd blocks and chains the freeable ones in a doubly linked list
 * that runs through the handles themselves. setCondition moves a block onto the list or off it,
 * and alloc trims from the tail once the new size is counted. The handles stay the caller's; only
 * their data is freed here.
 */
#include "engines/sword1/memman.h"

#include "common/debug.h"

#include <stdlib.h>

namespace Sword1 {

MemMan::MemMan() : _alloced(0), _memListFree(0), _memListFreeEnd(0) {
}

MemMan::~MemMan() {
	flush();
	if (_alloced)
		warning("deleting MemMan, still %d bytes alloced\n", _alloced);
}

void MemMan::alloc(MemHandle *bsMem, uint32 pSize, uint16 pCond) {
	_alloced += pSize;
	// One spare byte so that a block of size 0 is still a block.
	bsMem->data = malloc(pSize ? pSize : 1);
	if (!bsMem->data)
		error("MemMan::alloc(): Can't alloc %d bytes of memory.", pSize);
	bsMem->cond = pCond;
	bsMem->size = pSize;
	if (pCond == COND_FREEABLE) {
		warning("%d Bytes alloced as FREEABLE.", pSize);
		addToFreeList(bsMem);
	} else if (bsMem->next || bsMem->prev) {
		removeFromFreeList(bsMem);
	}
	trimCache();
}

void MemMan::dropBlock(MemHandle *bsMem) {
	if (bsMem->cond == COND_FREED)
		return;
	_alloced -= bsMem->size;
	removeFromFreeList(bsMem);
	free(bsMem->data);
	bsMem->cond = COND_FREED;
}

void MemMan::setCondition(MemHandle *bsMem, uint16 pCond) {
	if (pCond != COND_FREEABLE && pCond != COND_LOCKED)
		error("MemMan::setCondition: program tried to set illegal memory condition");
	if (bsMem->cond == pCond)
		return;
	bsMem->cond = pCond;
	if (pCond == COND_LOCKED)
		removeFromFreeList(bsMem);
	else
		addToFreeList(bsMem);
}

void MemMan::freeTail() {
	MemHandle *victim = _memListFreeEnd;
	free(victim->data);
	_alloced -= victim->size;
	victim->data = 0;
	victim->cond = COND_FREED;
	removeFromFreeList(victim);
}

// Locked blocks are not on the list, so they survive a flush and are what the warning counts.
void MemMan::flush() {
	while (_memListFreeEnd)
		freeTail();
	if (_alloced)
		warning("MemMan::flush: Something's wrong: still %d bytes alloced", _alloced);
}

// Stops at an empty list even when the total is still above the limit, since locked blocks cannot
// go.
void MemMan::trimCache() {
	while (_alloced > MEM_LIMIT && _memListFreeEnd)
		freeTail();
}

// A new handle needs this before its first alloc, which reads the links.
void MemMan::clearHandle(MemHandle *handle) {
	handle->data = 0;
	handle->size = 0;
	handle->refCount = 0;
	handle->cond = COND_FREED;
	handle->next = 0;
	handle->prev = 0;
}

void MemMan::addToFreeList(MemHandle *bsMem) {
	if (bsMem->next || bsMem->prev) {
		warning("addToFreeList: mem block is already in freeList");
		return;
	}
	bsMem->prev = 0;
	bsMem->next = _memListFree;
	if (bsMem->next)
		bsMem->next->prev = bsMem;
	_memListFree = bsMem;
	if (!_memListFreeEnd)
		_memListFreeEnd = _memListFree;
}

// Also takes a block that is not on the list: with null links and no match at either end, nothing
// changes. dropBlock relies on this for locked blocks.
void MemMan::removeFromFreeList(MemHandle *bsMem) {
	if (_memListFree == bsMem)
		_memListFree = bsMem->next;
	if (_memListFreeEnd == bsMem)
		_memListFreeEnd = bsMem->prev;
	if (bsMem->next)
		bsMem->next->prev = bsMem->prev;
	if (bsMem->prev)
		bsMem->prev->next = bsMem->next;
	bsMem->next = bsMem->prev = 0;
}

} // End of namespace Sword1
