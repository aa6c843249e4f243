#ifndef BENCH_COPY_BASELINE_H
#define BENCH_COPY_BASELINE_H

// The copy that a benchmark's figures are measured against. On some
// processors the C library's copy of 4 KiB or more runs 15 to 25 times
// slower when the destination lies a few bytes after the source modulo
// 4 KiB; two buffers from the allocator land there by chance, and every
// ratio to such a copy is wrong. These buffers are 64-byte aligned and half
// a page apart modulo 4 KiB, so the copy runs at full speed.

#include <benchmark/benchmark.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace BenchCopy {

class CopyBuffers {
public:
	enum { kPage = 4096 };

	// Both buffers hold size bytes: the source a copy of content (zeros
	// without one), the destination zeros.
	explicit CopyBuffers(size_t size, const void *content = nullptr) : _size(size) {
		const size_t sourceSpan = (size + kPage - 1) / kPage * kPage + kPage / 2;
		// aligned_alloc takes whole multiples of its alignment.
		const size_t total = (sourceSpan + size + kPage - 1) / kPage * kPage;
		_block = (uint8_t *)aligned_alloc(kPage, total);
		memset(_block, 0, total);
		_source = _block;
		_destination = _block + sourceSpan;
		if (content)
			memcpy(_source, content, size);
	}
	~CopyBuffers() { free(_block); }

	uint8_t *source() const { return _source; }
	uint8_t *destination() const { return _destination; }
	size_t size() const { return _size; }

	// The whole source to the destination, as the compiler cannot leave out.
	void copy() const {
		memcpy(_destination, _source, _size);
		benchmark::DoNotOptimize(_destination);
		benchmark::ClobberMemory();
	}

	// rows rows of pitch bytes, each from the source row after it (the last
	// from the first), as a picture's rows are copied one by one.
	void copyRows(size_t pitch, int rows) const {
		for (int y = 0; y < rows; y++)
			memcpy(_destination + y * pitch, _source + ((y + 1) % rows) * pitch, pitch);
		benchmark::DoNotOptimize(_destination);
		benchmark::ClobberMemory();
	}

private:
	CopyBuffers(const CopyBuffers &);
	CopyBuffers &operator=(const CopyBuffers &);

	uint8_t *_block;
	uint8_t *_source;
	uint8_t *_destination;
	size_t _size;
};

// A baseline benchmark of its own: size bytes of content copied each
// iteration, reported in bytes per second.
inline void runCopyBaseline(benchmark::State &state, const void *content, size_t size) {
	const CopyBuffers buffers(size, content);
	for (auto _ : state)
		buffers.copy();
	state.SetBytesProcessed(state.iterations() * (int64_t)size);
}

} // End of namespace BenchCopy

#endif
