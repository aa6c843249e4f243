// The per-picture and per-frame decoding of the Queen engine: a room
// picture (PCX, 320x200), a PC frame and an Amiga planar frame unpacked into
// a frame slot. Each benchmark reports "per_op": the time of one picture or
// frame (ns).

#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "common/codes.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "test/support/byte_writer.h"

namespace {

void setTimePerOp(benchmark::State &state) {
	state.counters["per_op"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<byte> roomPicture() {
	ByteWriter w;
	w.fill(0, 128);
	w.bytes()[12] = 320 & 0xFF;
	w.bytes()[13] = 320 >> 8;
	w.bytes()[14] = 200;
	for (int y = 0; y < 200; ++y)
		for (int x = 0; x < 320; x += 4) {
			// Runs and single pixels, as painted backdrops mix them.
			w.u8(0xC2).u8((x + y) & 0x7F);
			w.u8((x * 3) & 0x7F).u8((y * 5) & 0x7F);
		}
	w.fill(7, 768);
	return w.bytes();
}

void BM_DecodeRoomPicture(benchmark::State &state) {
	std::vector<byte> pcx = roomPicture();
	std::vector<uint8> backdrop(Queen::BACKDROP_W * Queen::BACKDROP_H);
	uint8 palette[256 * 3];
	for (auto _ : state) {
		uint16 w, h;
		bool ok = Queen::Display::decodePCX(pcx.data(), (uint32)pcx.size(), backdrop.data(), Queen::BACKDROP_W, Queen::BACKDROP_H, &w, &h, palette, 0, 144);
		benchmark::DoNotOptimize(ok);
	}
	setTimePerOp(state);
}
BENCHMARK(BM_DecodeRoomPicture);

uint8 *bankCopy(const std::vector<byte> &bytes) {
	uint8 *data = new uint8[bytes.size()];
	memcpy(data, bytes.data(), bytes.size());
	return data;
}

void BM_UnpackPcFrame(benchmark::State &state) {
	ByteWriter w;
	w.le16(1).le16(64).le16(96).le16(0).le16(0);
	for (int i = 0; i < 64 * 96; ++i)
		w.u8(i & 0xFF);
	Queen::BankManager bm(0, Common::kPlatformPC);
	bm.loadFromBuffer("JOE_A.BBK", 15, bankCopy(w.bytes()), (uint32)w.size());
	for (auto _ : state) {
		bm.unpack(1, 40, 15);
		benchmark::DoNotOptimize(bm.fetchFrame(40)->data);
	}
	setTimePerOp(state);
}
BENCHMARK(BM_UnpackPcFrame);

void BM_UnpackAmigaFrame(benchmark::State &state) {
	// 64x96, 5 planes, every fourth byte a zero run.
	ByteWriter packed;
	const int planeBytes = 8 * 96 * 5;
	for (int i = 0; i < planeBytes; ++i) {
		if (i % 4 == 3)
			packed.u8(0).u8(1);
		else
			packed.u8((i * 37) | 1);
	}
	ByteWriter w;
	w.be32(0).be16(1).be16(4).be16(96).be16(5).be16(0).be16(0).be16((unsigned)packed.size()).raw(packed.bytes());
	Queen::BankManager bm(0, Common::kPlatformAmiga);
	bm.loadFromBuffer("JOE_A.BBK", 15, bankCopy(w.bytes()), (uint32)w.size());
	for (auto _ : state) {
		bm.unpack(1, 40, 15);
		benchmark::DoNotOptimize(bm.fetchFrame(40)->data);
	}
	setTimePerOp(state);
}
BENCHMARK(BM_UnpackAmigaFrame);

} // namespace
