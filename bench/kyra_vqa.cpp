// VQA movie decoding: a 320 x 156 movie of 4 x 2 blocks at 15 frames a
// second, as the third game's are: a full compressed code book first, then
// per frame a compressed vector-pointer table over a detailed room that
// pans, an eighth of the next code book, and the frame's sound. The figure
// is frames decoded and copied to the page per second (goal: ten times
// the movie's 15).
//   build/release/bench/bench_kyra_vqa --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/vqa.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/vqa_writer.h"

#include <vector>

namespace {

enum { kWidth = 320, kHeight = 156, kFrames = 32, kBlocks = 3840, kBlockBytes = 8 };

// Block n of a room picture: column n % 80, row n / 80, 4 x 2 pixels.
std::vector<byte> codeBook(const std::vector<byte> &room) {
	std::vector<byte> book;
	for (int n = 0; n < kBlocks; ++n)
		for (int y = 0; y < 2; ++y)
			for (int x = 0; x < 4; ++x)
				book.push_back(room[((n / 80) * 2 + y) * 320 + (n % 80) * 4 + x]);
	return book;
}

std::vector<byte> benchMovie() {
	const std::vector<byte> room = roomPicture(11);
	const std::vector<byte> book = codeBook(room), nextBook = codeBook(roomPicture(12));
	VqaWriter vqa;
	vqa.width = kWidth;
	vqa.height = kHeight;
	vqa.frameRate = 15;
	vqa.cbParts = 8;
	vqa.sound = true;
	const int columns = kWidth / 4, rows = kHeight / 2;
	for (int f = 0; f < kFrames; ++f) {
		std::vector<byte> pointers;
		for (int r = 0; r < rows; ++r)
			for (int c = 0; c < columns; ++c) {
				// The room pans right a block a frame; the sky is one colour.
				const uint16 p = r < 4 ? (uint16)0xFF20 : (uint16)((((r * 80) + (c + f) % 80) % kBlocks) << 3);
				pointers.push_back((byte)p);
				pointers.push_back((byte)(p >> 8));
			}
		std::vector<VqaWriter::Part> parts;
		if (f == 0)
			parts.push_back(VqaWriter::part("CBFZ", format80(book)));
		const size_t eighth = book.size() / 8, part = (size_t)(f % 8) * eighth;
		parts.push_back(VqaWriter::part("CBP0", std::vector<byte>(nextBook.begin() + part, nextBook.begin() + part + eighth)));
		parts.push_back(VqaWriter::part("VPTZ", format80(pointers)));
		std::vector<byte> samples(22050 / 15);
		for (size_t i = 0; i < samples.size(); ++i)
			samples[i] = (byte)(128 + ((i * 7 + f) % 64) - 32);
		vqa.frame(parts, VqaWriter::part("SND0", samples));
	}
	return vqa.bytes();
}

void BM_KyraVqaFrames(benchmark::State &state) {
	KyraRig rig;
	Kyra::KyraEngine &engine = rig.started();
	rig.game.writeFile("BENCH.VQA", benchMovie());
	Kyra::VQAMovie movie(&engine, &rig.system);
	if (!movie.open("BENCH.VQA")) {
		state.SkipWithError("the movie does not open");
		return;
	}
	movie.setDrawPage(0);
	int frame = 0;
	for (auto _ : state) {
		if (frame == kFrames) {
			// The frames need the code books of those before them.
			state.PauseTiming();
			movie.open("BENCH.VQA");
			movie.setDrawPage(0);
			frame = 0;
			state.ResumeTiming();
		}
		movie.displayFrame(frame++);
		benchmark::DoNotOptimize(movie.frameBuffer());
	}
	state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.counters["x_movie_rate"] = benchmark::Counter((double)state.iterations() / 15, benchmark::Counter::kIsRate);
	state.SetLabel("320x156, 4x2 blocks, 15 fps");
}
BENCHMARK(BM_KyraVqaFrames)->Unit(benchmark::kMicrosecond);

// A memory copy of one frame's pixels, the bytes a frame writes to the
// page.
void BM_KyraVqaFrameCopy(benchmark::State &state) {
	const std::vector<byte> room = roomPicture(11);
	BenchCopy::runCopyBaseline(state, room.data(), kWidth * kHeight);
}
BENCHMARK(BM_KyraVqaFrameCopy);

} // End of anonymous namespace
