// String copy and append, HashMap insert and lookup. Each benchmark reports
// "per_op": the time of one operation (ns per operation).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/str.h"

namespace {

void setTimePerOp(benchmark::State &state, int64_t opsPerIteration) {
	// The counter multiplies the operations by the iterations, divides by the run's time and then
	// inverts, which gives seconds per operation. With 32 operations an iteration and 1000
	// iterations in 640 us, that is 640 us / 32000 = 20 ns.
	state.counters["per_op"] = benchmark::Counter(
		(double)opsPerIteration,
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<Common::String> makeKeys(int n) {
	std::vector<Common::String> keys;
	// The number makes each key distinct, so n keys become n map entries.
	for (int i = 0; i < n; ++i)
		keys.push_back(Common::String(("config_key_" + std::to_string(i)).c_str()));
	return keys;
}

// Copying: inline strings copy 32 bytes, heap strings share their buffer.
void BM_StringCopy(benchmark::State &state) {
	std::string text((size_t)state.range(0), 'c');
	Common::String source(text.c_str());
	for (auto _ : state) {
		// The copy dies at the end of each iteration, so its destructor is timed as well.
		Common::String copy(source);
		benchmark::DoNotOptimize(copy.c_str());
	}
	setTimePerOp(state, 1);
}
BENCHMARK(BM_StringCopy)->Arg(8)->Arg(31)->Arg(64)->Arg(1024);

// Copy, then write to the copy: the cost of un-sharing.
void BM_StringCopyAndWrite(benchmark::State &state) {
	std::string text((size_t)state.range(0), 'c');
	Common::String source(text.c_str());
	for (auto _ : state) {
		Common::String copy(source);
		// The source is never written to, so where the text is on the heap, each iteration starts
		// from a shared buffer again.
		copy += 'x';
		benchmark::DoNotOptimize(copy.c_str());
	}
	setTimePerOp(state, 1);
}
BENCHMARK(BM_StringCopyAndWrite)->Arg(8)->Arg(64)->Arg(1024);

// Building a string one character at a time.
void BM_StringAppendChar(benchmark::State &state) {
	const int64_t n = state.range(0);
	for (auto _ : state) {
		// Starting empty each time puts the cost of growing inside the figure, spread over the n
		// characters.
		Common::String s;
		for (int64_t i = 0; i < n; ++i)
			s += 'a';
		benchmark::DoNotOptimize(s.c_str());
	}
	setTimePerOp(state, n);
}
BENCHMARK(BM_StringAppendChar)->Arg(16)->Arg(256)->Arg(4096);

// Joining path pieces as the file search does.
void BM_StringAppendText(benchmark::State &state) {
	for (auto _ : state) {
		Common::String path("/games/monkey");
		path += "/";
		path += "monkey1.000";
		benchmark::DoNotOptimize(path.c_str());
	}
	// One operation here is the whole join, construction and both appends, ending in 25
	// characters.
	setTimePerOp(state, 1);
}
BENCHMARK(BM_StringAppendText);

void BM_StringMapInsert(benchmark::State &state) {
	const int n = (int)state.range(0);
	std::vector<Common::String> keys = makeKeys(n);
	Common::String value("value");
	for (auto _ : state) {
		// A new map for each iteration keeps every assignment an insertion; growing and destroying
		// the map count towards per_op too.
		Common::StringMap map;
		for (int i = 0; i < n; ++i)
			map[keys[i]] = value;
		benchmark::DoNotOptimize(map.size());
	}
	setTimePerOp(state, n);
}
BENCHMARK(BM_StringMapInsert)->Arg(32)->Arg(1000)->Arg(100000);

void BM_StringMapLookup(benchmark::State &state) {
	const int n = (int)state.range(0);
	std::vector<Common::String> keys = makeKeys(n);
	Common::StringMap map;
	// Filled before the timed loop, so only lookups are measured. Every key looked up is present,
	// so the figure says nothing about misses.
	for (int i = 0; i < n; ++i)
		map[keys[i]] = "value";
	for (auto _ : state) {
		size_t found = 0;
		for (int i = 0; i < n; ++i)
			found += map.contains(keys[i]);
		benchmark::DoNotOptimize(found);
	}
	setTimePerOp(state, n);
}
BENCHMARK(BM_StringMapLookup)->Arg(32)->Arg(1000)->Arg(100000);

void BM_IntMapInsertAndLookup(benchmark::State &state) {
	const int n = (int)state.range(0);
	for (auto _ : state) {
		Common::HashMap<int, int> map;
		for (int i = 0; i < n; ++i)
			map[i * 7] = i;
		int sum = 0;
		for (int i = 0; i < n; ++i)
			sum += map.getVal(i * 7);
		benchmark::DoNotOptimize(sum);
	}
	// Each iteration makes n insertions and n lookups, so per_op is their average: 2000 operations
	// for n = 1000.
	setTimePerOp(state, 2 * (int64_t)n);
}
BENCHMARK(BM_IntMapInsertAndLookup)->Arg(1000)->Arg(100000);

} // namespace
