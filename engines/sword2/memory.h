#ifndef SWORD2_MEMORY_H
#define SWORD2_MEMORY_H

#include "common/str.h"
#include "common/types.h"

namespace Sword2 {

class Sword2Engine;

enum { MAX_MEMORY_BLOCKS = 999 };

struct MemBlock {
	int16 number;
	int16 tag;
	byte *ptr;
	uint32 size;
};

// Owns the blocks into which resources are loaded and numbers them, so that
// a pointer into a block fits a 32-bit script value: (block number + 1) in
// bits 22..31, the offset into the block in bits 0..21, 0 for none.
class MemoryManager {
public:
	explicit MemoryManager(Sword2Engine *vm);
	~MemoryManager();

	byte *allocBlock(uint32 size, int16 tag);
	// Warns and changes nothing when ptr starts no live block.
	void freeBlock(byte *ptr);

	uint32 encodePointer(const byte *ptr) const;
	byte *decodePointer(uint32 value) const;
	// The same, for a structure of length bytes that must lie wholly inside
	// its block.
	byte *decodePointer(uint32 value, uint32 length) const;

	// The zero-ended text at an encoded pointer, cut at the end of its block.
	Common::String decodeText(uint32 value) const;

	int16 blockCount() const { return _blockCount; }
	// The live block n, in address order.
	const MemBlock &block(int n) const { return *_blockIndex[n]; }
	uint32 bytesInUse() const { return _bytesInUse; }

private:
	// The index entry of the live block that holds ptr, or -1.
	int findContainingBlock(const byte *ptr) const;
	int findExactBlock(const byte *ptr) const;
	// Where a block starting at ptr belongs in _blockIndex; -1 when a live
	// block already starts there.
	int findInsertionPoint(const byte *ptr) const;

	MemBlock *_memBlocks;
	MemBlock **_blockIndex;
	int16 _blockCount;
	uint32 _bytesInUse;
	uint16 *_freeNumbers;
	int16 _idStackPtr;
};

} // End of namespace Sword2

#endif
