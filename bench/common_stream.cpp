// Integer reads from the memory stream and a window over it, in nanoseconds
// per value read.

#include <benchmark/benchmark.h>

#include <vector>

#include "common/stream.h"

namespace {

// Divisible by each width read (1, 2 and 4 bytes), so a pass over the whole buffer leaves no
// remainder.
const uint32 kBufferSize = 64 * 1024;

std::vector<byte> makeBuffer() {
	std::vector<byte> buf(kBufferSize);
	for (uint32 i = 0; i < kBufferSize; i++)
		buf[i] = (byte)(i * 31 + 7);
	return buf;
}

template<typename Read>
void readAll(benchmark::State &state, Common::SeekableReadStream &stream, uint32 width, Read read) {
	uint32 sum = 0;
	int64_t values = 0;
	for (auto _ : state) {
		// A pass reads up to the end, so without this rewind the next one would have nothing left.
		stream.seek(0);
		// The division rounds down, so a pass stops before a partial value; 65536 bytes at width 4
		// give 16384 reads.
		for (uint32 n = stream.size() / width; n > 0; n--)
			sum += read(stream);
		values += stream.size() / width;
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(values);
	// The count already covers all iterations, so a plain rate is enough. Inverted, it is seconds
	// per read: 1000000 values in 2 ms come to 2 ns.
	state.counters["ns_per_read"] = benchmark::Counter((double)values, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MemoryReadByte(benchmark::State &state) {
	std::vector<byte> buf = makeBuffer();
	Common::MemoryReadStream stream(buf.data(), buf.size());
	readAll(state, stream, 1, [](Common::SeekableReadStream &s) { return (uint32)s.readByte(); });
}
BENCHMARK(BM_MemoryReadByte);

void BM_MemoryReadUint16LE(benchmark::State &state) {
	std::vector<byte> buf = makeBuffer();
	Common::MemoryReadStream stream(buf.data(), buf.size());
	readAll(state, stream, 2, [](Common::SeekableReadStream &s) { return (uint32)s.readUint16LE(); });
}
BENCHMARK(BM_MemoryReadUint16LE);

void BM_MemoryReadUint32BE(benchmark::State &state) {
	std::vector<byte> buf = makeBuffer();
	Common::MemoryReadStream stream(buf.data(), buf.size());
	readAll(state, stream, 4, [](Common::SeekableReadStream &s) { return s.readUint32BE(); });
}
BENCHMARK(BM_MemoryReadUint32BE);

void BM_WindowReadUint32LE(benchmark::State &state) {
	std::vector<byte> buf = makeBuffer();
	Common::MemoryReadStream parent(buf.data(), buf.size());
	// The parent is declared first and so outlives the window that points to it. readAll counts by
	// the window's own size, so its shorter range does not skew the figure.
	Common::SeekableSubReadStream stream(&parent, 16, kBufferSize - 16);
	readAll(state, stream, 4, [](Common::SeekableReadStream &s) { return s.readUint32LE(); });
}
BENCHMARK(BM_WindowReadUint32LE);

} // End of anonymous namespace
