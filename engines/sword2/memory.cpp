/*
 * Allocates numbered memory blocks and packs pointers into them as 32-bit values that scripts can
 * hold. _memBlocks is indexed by block number, _blockIndex lists the blocks in use sorted by
 * address, and _freeNumbers is a stack of unused numbers. allocBlock and freeBlock must keep all
 * three in step. encodePointer searches the sorted index by address, while decodePointer goes
 * straight to the block by its number.
 */
#include "engines/sword2/memory.h"

#include "engines/sword2/defs.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/memory";

} // End of anonymous namespace

MemoryManager::MemoryManager(Sword2Engine *vm) : _blockCount(0), _bytesInUse(0) {
	_memBlocks = new MemBlock[MAX_MEMORY_BLOCKS];
	_blockIndex = new MemBlock *[MAX_MEMORY_BLOCKS];
	_freeNumbers = new uint16[MAX_MEMORY_BLOCKS];
	for (int i = 0; i < MAX_MEMORY_BLOCKS; i++) {
		_memBlocks[i].number = 0;
		_memBlocks[i].tag = 0;
		_memBlocks[i].ptr = nullptr;
		_memBlocks[i].size = 0;
		_blockIndex[i] = nullptr;
		// The bottom of the stack holds the highest number, so block 0 is
		// handed out first.
		_freeNumbers[i] = (uint16)(MAX_MEMORY_BLOCKS - 1 - i);
	}
	// Counts the free numbers; the next one to hand out lies just below it.
	_idStackPtr = MAX_MEMORY_BLOCKS;
}

MemoryManager::~MemoryManager() {
	for (int i = 0; i < MAX_MEMORY_BLOCKS; i++)
		free(_memBlocks[i].ptr);
	delete[] _memBlocks;
	delete[] _blockIndex;
	delete[] _freeNumbers;
}

int MemoryManager::findContainingBlock(const byte *ptr) const {
	// Binary search by address. A block at 100 with 50 bytes contains 149 but not 150; a block of
	// size 0 contains nothing. With no blocks, high is -1 and the loop is skipped.
	int low = 0, high = _blockCount - 1;
	while (low <= high) {
		const int mid = (low + high) / 2;
		const byte *start = _blockIndex[mid]->ptr;
		if (start > ptr)
			high = mid - 1;
		else if ((uintptr_t)(ptr - start) < _blockIndex[mid]->size)
			return mid;
		else
			low = mid + 1;
	}
	return -1;
}

int MemoryManager::findExactBlock(const byte *ptr) const {
	int low = 0, high = _blockCount - 1;
	while (low <= high) {
		const int mid = (low + high) / 2;
		const byte *start = _blockIndex[mid]->ptr;
		// Only the start of a block matches, so freeBlock refuses a pointer into its middle.
		if (start == ptr)
			return mid;
		if (start > ptr)
			high = mid - 1;
		else
			low = mid + 1;
	}
	return -1;
}

int MemoryManager::findInsertionPoint(const byte *ptr) const {
	int low = 0, high = _blockCount - 1;
	int mid = 0;
	while (low <= high) {
		mid = (low + high) / 2;
		const byte *start = _blockIndex[mid]->ptr;
		if (start == ptr)
			return -1;
		if (start > ptr)
			high = mid - 1;
		else
			low = mid + 1;
	}
	// mid is the last entry probed, and the new block belongs after it if that entry lies lower.
	// With starts 100, 200 and 300, address 150 ends on entry 0 and gives 1; address 250 ends on
	// entry 2 and gives 2.
	if (_blockCount > 0 && _blockIndex[mid]->ptr < ptr)
		mid++;
	return mid;
}

byte *MemoryManager::allocBlock(uint32 size, int16 tag) {
	SWORD2_ASSERT(_idStackPtr > 0, kFile);
	// A block of no bytes still needs an address of its own.
	byte *ptr = (byte *)malloc(size ? size : 1);
	SWORD2_ASSERT(ptr, kFile);
	// The number freed last is reused first.
	const int16 id = (int16)_freeNumbers[--_idStackPtr];
	MemBlock &block = _memBlocks[id];
	block.number = id;
	block.tag = tag;
	block.ptr = ptr;
	block.size = size;

	const int idx = findInsertionPoint(ptr);
	SWORD2_ASSERT(idx != -1, kFile);
	// Opens a gap at idx to keep the index sorted. _blockCount is still the old count here, so
	// exactly the entries from idx on move up.
	memmove(&_blockIndex[idx + 1], &_blockIndex[idx], (_blockCount - idx) * sizeof(MemBlock *));
	_blockIndex[idx] = &block;
	_blockCount++;
	_bytesInUse += size;
	return ptr;
}

void MemoryManager::freeBlock(byte *ptr) {
	const int idx = findExactBlock(ptr);
	if (idx == -1) {
		warning("Freeing non-allocated pointer %p", (void *)ptr);
		return;
	}
	MemBlock *block = _blockIndex[idx];
	// The number may go to the next block allocated, so encoded values for this block must not be
	// used after this.
	_freeNumbers[_idStackPtr++] = (uint16)block->number;
	free(block->ptr);
	// A null pointer makes decodePointer reject the number and leaves the destructor nothing to
	// free twice.
	block->ptr = nullptr;
	_bytesInUse -= block->size;
	// Lowered before the move, so the difference is the number of entries behind idx: with 5
	// blocks and idx 1, 3 entries move down.
	_blockCount--;
	memmove(&_blockIndex[idx], &_blockIndex[idx + 1], (_blockCount - idx) * sizeof(MemBlock *));
}

uint32 MemoryManager::encodePointer(const byte *ptr) const {
	if (!ptr)
		return 0;
	const int idx = findContainingBlock(ptr);
	SWORD2_ASSERT(idx != -1, kFile);
	const MemBlock &block = *_blockIndex[idx];
	const uint32 id = (uint32)block.number;
	const uint32 offset = (uint32)(ptr - block.ptr);
	// id + 1 has to fit in the upper 10 bits, and the offset in the lower 22.
	SWORD2_ASSERT(id < 0x03ff, kFile);
	SWORD2_ASSERT(offset <= 0x003fffff, kFile);
	SWORD2_ASSERT(offset < _memBlocks[id].size, kFile);
	// Adding 1 to the number keeps 0 free for the null pointer. Block 2 at offset 5 becomes
	// 0x00C00005.
	return ((id + 1) << 22) | offset;
}

byte *MemoryManager::decodePointer(uint32 value) const {
	if (value == 0)
		return nullptr;
	// A value with no block number in its upper bits wraps to 0xffffffff here and is caught by the
	// range check.
	const uint32 id = (value >> 22) - 1;
	const uint32 offset = value & 0x003fffff;
	// Script values come from the game data: a block number past the table
	// is as dead as a free one.
	if (id >= MAX_MEMORY_BLOCKS)
		error("Assertion failed _memBlocks[id].ptr (%s, %d)", kFile, __LINE__);
	SWORD2_ASSERT(_memBlocks[id].ptr, kFile);
	SWORD2_ASSERT(offset < _memBlocks[id].size, kFile);
	return _memBlocks[id].ptr + offset;
}

byte *MemoryManager::decodePointer(uint32 value, uint32 length) const {
	byte *ptr = decodePointer(value);
	// Unlike the version without a length, null is an error here.
	if (!ptr)
		error("A structure of %u bytes at a null pointer", length);
	const uint32 id = (value >> 22) - 1;
	const uint32 offset = value & 0x003fffff;
	// decodePointer has checked that offset is below size, so the subtraction cannot wrap, whereas
	// offset + length could. In a block of 100 bytes at offset 90, a length of 10 passes and 11
	// stops.
	if (length > _memBlocks[id].size - offset)
		error("A structure of %u bytes at offset %u runs past its block of %u bytes", length, offset, _memBlocks[id].size);
	return ptr;
}

Common::String MemoryManager::decodeText(uint32 value) const {
	const char *text = (const char *)decodePointer(value, 1);
	const uint32 id = (value >> 22) - 1;
	const uint32 room = _memBlocks[id].size - (value & 0x003fffff);
	// A text without a terminator ends at the end of its block.
	return Common::String(text, (uint32)strnlen(text, room));
}

} // End of namespace Sword2
