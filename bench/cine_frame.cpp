// The Cine engine's hot paths on content like a game's: unpacking a packed
// room background (a detailed picture, literal runs mixed with back
// references), composing a frame of 20 masked sprites over that room, and
// the script machine's opcodes.
//   build/release/bench/bench_cine_frame --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/cine/anim.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/game_fixture.h"
#include "test/engines/cine/rig.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>
#include <vector>

// Every allocation of the process counts, so that a frame's can be seen.
static std::atomic<uint64_t> g_allocations(0);

// A replaced allocation function may not be inline. Inlined, its free()
// would meet the pointer of an operator new at every call site, and the
// optimiser would take the pair for mismatched.
#define BENCH_REPLACED __attribute__((noinline))

BENCH_REPLACED void *operator new(size_t size) {
	++g_allocations;
	void *p = malloc(size ? size : 1);
	if (!p)
		throw std::bad_alloc();
	return p;
}

BENCH_REPLACED void *operator new[](size_t size) {
	++g_allocations;
	void *p = malloc(size ? size : 1);
	if (!p)
		throw std::bad_alloc();
	return p;
}

BENCH_REPLACED void operator delete(void *p) noexcept { free(p); }
BENCH_REPLACED void operator delete[](void *p) noexcept { free(p); }
BENCH_REPLACED void operator delete(void *p, size_t) noexcept { free(p); }
BENCH_REPLACED void operator delete[](void *p, size_t) noexcept { free(p); }

// Over-aligned allocations count too: without these they would go past the
// counter to the library's own.
static void *countedAlignedAllocation(size_t size, std::align_val_t alignment) {
	++g_allocations;
	const size_t align = (size_t)alignment;
	void *p = aligned_alloc(align, ((size ? size : 1) + align - 1) / align * align);
	if (!p)
		throw std::bad_alloc();
	return p;
}

BENCH_REPLACED void *operator new(size_t size, std::align_val_t alignment) { return countedAlignedAllocation(size, alignment); }
BENCH_REPLACED void *operator new[](size_t size, std::align_val_t alignment) { return countedAlignedAllocation(size, alignment); }
BENCH_REPLACED void operator delete(void *p, std::align_val_t) noexcept { free(p); }
BENCH_REPLACED void operator delete[](void *p, std::align_val_t) noexcept { free(p); }
BENCH_REPLACED void operator delete(void *p, size_t, std::align_val_t) noexcept { free(p); }
BENCH_REPLACED void operator delete[](void *p, size_t, std::align_val_t) noexcept { free(p); }

namespace {

using CineFixture::Bytes;

Bytes roomPixels() {
	Bytes p(Cine::kPageSize);
	for (int y = 0; y < Cine::kScreenHeight; ++y)
		for (int x = 0; x < Cine::kScreenWidth; ++x)
			p[y * Cine::kScreenWidth + x] = CineFixture::fixtureBackgroundPixel(x, y);
	return p;
}

// The room packed as the games' packer leaves it: runs of new bytes and
// copies of what came before (the pattern repeats along its rows).
Bytes packRoom(const Bytes &room, Bytes &expected) {
	CineFixture::PackedWriter w;
	Bytes out;
	uint32 seed = 12345;
	// Steps are taken from the end of the output backwards; the expected
	// bytes are built in the same order and turned round at the end.
	while (out.size() < room.size()) {
		seed = seed * 1103515245u + 12345u;
		const size_t left = room.size() - out.size();
		if (out.size() > 64 && (seed >> 16) % 3 != 0) {
			const int count = (int)std::min<size_t>(3 + (seed >> 8) % 200, left);
			const int distance = 1 + (int)((seed >> 4) % std::min<size_t>(out.size(), 4000));
			if (count >= 5) {
				w.reference(distance, count);
				for (int i = 0; i < count; ++i)
					out.push_back(out[out.size() - distance]);
				continue;
			}
		}
		const size_t n = std::min<size_t>(8 + (seed >> 12) % 100, left);
		Bytes run;
		for (size_t i = 0; i < n; ++i)
			run.push_back(room[out.size() + i]);
		// A literal's bytes are given in output order; this run goes before
		// what is already produced.
		Bytes ordered(run.rbegin(), run.rend());
		w.literal(ordered);
		out.insert(out.end(), run.begin(), run.end());
	}
	expected.assign(out.rbegin(), out.rend());
	return w.finish();
}

void BM_CineUnpack(benchmark::State &state) {
	Bytes expected;
	const Bytes packed = packRoom(roomPixels(), expected);
	Bytes out(expected.size());
	for (auto _ : state) {
		Cine::unpackBundleData(out.data(), (uint32)out.size(), packed.data(), (uint32)packed.size());
		benchmark::DoNotOptimize(out.data());
	}
	if (out != expected)
		state.SkipWithError("the room did not come back");
	state.SetBytesProcessed(state.iterations() * (int64_t)out.size());
	state.SetLabel("64000-byte room, goal: within 15x of a memory copy");
}
BENCHMARK(BM_CineUnpack)->Unit(benchmark::kMicrosecond);

void BM_CineMemoryCopy(benchmark::State &state) {
	const Bytes room = roomPixels();
	BenchCopy::runCopyBaseline(state, room.data(), room.size());
	state.SetLabel("the yardstick of the unpacker");
}
BENCHMARK(BM_CineMemoryCopy)->Unit(benchmark::kMicrosecond);

void BM_CineComposeFrame(benchmark::State &state) {
	CineFixture::Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
	const Bytes room = roomPixels();
	memcpy(Cine::backgroundPage, room.data(), room.size());
	Cine::freeOverlayList();
	Cine::resetAnimDataTable();
	// 20 sprites of 32 x 20 with ragged masks, and two masks that cut into
	// the sprites before them.
	for (int i = 0; i < 20; ++i) {
		const int16 slot = Cine::reserveFrame(32, 20, 0);
		Cine::AnimDataEntry &a = Cine::animDataTable[slot];
		for (int p = 0; p < 32 * 20; ++p) {
			a.ptr1[p] = (byte)((p * 7 + i) & 15);
			a.maskData[p] = ((p % 32) + (p / 32) * 3 + i) % 5 == 0 ? 1 : 0;
		}
		Cine::ObjectEntry &o = Cine::objectTable[i];
		o.frame = slot;
		o.x = (int16)(10 + (i * 53) % 280);
		o.y = (int16)(10 + (i * 31) % 170);
		o.order = (uint16)i;
		strcpy(o.name, "sprite");
		Cine::addOverlay(i, Cine::kOverlaySprite);
	}
	for (int i = 20; i < 22; ++i) {
		const int16 slot = Cine::reserveFrame(8, 30, 1);
		memset(Cine::animDataTable[slot].ptr1, 0, Cine::animDataTable[slot].dataSize);
		Cine::ObjectEntry &o = Cine::objectTable[i];
		o.frame = slot;
		o.x = (int16)(60 + 100 * (i - 20));
		o.y = 40;
		o.order = 100;
		Cine::addOverlay(i, Cine::kOverlayMask);
	}
	Cine::composeFrame(); // the work buffers grow once
	const uint64_t before = g_allocations.load();
	for (auto _ : state) {
		Cine::composeFrame();
		benchmark::DoNotOptimize(Cine::workPage);
	}
	const double perFrame = (double)(g_allocations.load() - before) / (double)state.iterations();
	state.counters["allocs_per_frame"] = perFrame;
	state.SetLabel("20 masked sprites, 2 cutting masks; goals: 0 allocations, under 7143 us (1/10 of a 14 fps frame)");
	Cine::freeOverlayList();
}
BENCHMARK(BM_CineComposeFrame)->Unit(benchmark::kMicrosecond);

void BM_CineScriptOpcodes(benchmark::State &state) {
	CineFixture::Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
	// 2 x 20000 arithmetic and loop opcodes, then a break.
	CineFixture::ScriptAssembler s;
	s.op(CineFixture::kOpLoadVar).u8(0).u8(0).be16(20000);
	s.op(CineFixture::kOpLabel).u8(0);
	s.op(CineFixture::kOpAddVar).u8(1).u8(0).be16(3);
	s.op(CineFixture::kOpLoop).u8(0).u8(0);
	s.op(CineFixture::kOpBreak);
	CineFixture::installGlobalScript(0, s.bytes());
	Cine::resetGlobalScripts();
	Cine::ScriptElement *e = Cine::addGlobalScript(0);
	const int64_t opcodes = 3 + 2 * 20001;
	for (auto _ : state) {
		e->position = 0;
		Cine::executeScript(e, 0);
	}
	if (e->vars[1] == 0)
		state.SkipWithError("the script did not run");
	state.SetItemsProcessed(state.iterations() * opcodes);
	state.SetLabel("opcodes per second (items)");
	Cine::freeGlobalScripts();
	Cine::resetGlobalScripts();
}
BENCHMARK(BM_CineScriptOpcodes)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
