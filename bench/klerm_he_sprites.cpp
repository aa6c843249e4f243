// The HE 90+ sprite passes on a busy 640 x 480 screen: 256 sprites of
// detailed 32 x 32 images with transparent holes and four states, in
// groups, some moving and animating, spread over the screen. One frame is
// the five passes (restore, listing, the redraw marks and the two drawing
// passes around the actors, animation): every sprite redrawn each frame,
// and the usual case where a sixteenth of them move and the rest redraw
// only where the screen became dirty. Beside them the copy of the pixels
// the first case draws, at full speed; and findSprite at a pointer
// position, as per mouse event.

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/klerm/he/sprite_he.h"
#include "test/engines/klerm/he_sprite_rig.h"
#include "test/engines/klerm/wiz_writer.h"

#include <random>
#include <string>
#include <vector>

namespace {

const int kW = 640, kH = 480, kSprites = 256, kSide = 32, kImages = 8, kStates = 4;

struct Scene {
	HESpriteRig rig;
	explicit Scene(bool allRedrawn) : rig(90, kSprites + 1, kW, kH) {
		std::vector<int> images;
		for (int i = 0; i < kImages; i++) {
			std::vector<std::vector<byte>> states;
			for (int s = 0; s < kStates; s++) {
				const KlermTest::Picture p = KlermTest::detailedWizPicture(
				    kSide, kSide, i * kStates + s, HESpriteRig::kTransparent, 4, 12);
				states.push_back(KlermTest::WizImage(p).rle(HESpriteRig::kTransparent).bytes());
			}
			images.push_back(rig.image.addImage(KlermTest::multImage(states)));
		}
		rig.image.fillScreen(2, 3);
		Klerm::Sprite &s = *rig.sprites;
		std::mt19937 rng(17);
		for (int n = 1; n <= kSprites; n++) {
			s.setSpriteImage(n, images[n % kImages]);
			s.setSpritePosition(n, rng() % (kW - kSide), rng() % (kH - kSide));
			s.setSpritePriority(n, (int)(rng() % 64) - 16);
			s.setSpriteGroup(n, n % 5);
			s.setSpriteAnimSpeed(n, n % 4);
			s.setSpriteFlagAutoAnimate(n, n % 16 == 0);
			s.setSpriteFlagUpdateType(n, allRedrawn ? 0 : 1);
			if (n % 16 == 0)
				s.setSpriteStep(n, n % 3 - 1, n % 5 == 0 ? 1 : -1);
		}
		s.setGroupPosition(2, 4, -3);
		s.setGroupBounds(3, 0, 0, kW - 40, kH - 1);
		s.setGroupXMul(4, 3);
		s.setGroupXDiv(4, 4);
		for (int f = 0; f < 4; f++)
			rig.frame();
	}
};

void BM_SpriteFrame(benchmark::State &state) {
	const bool allRedrawn = state.range(0);
	Scene scene(allRedrawn);
	HESpriteRig &rig = scene.rig;
	for (auto _ : state) {
		rig.frame();
		benchmark::DoNotOptimize(rig.image.screen(0, 0));
	}
	state.SetLabel(allRedrawn ? "every sprite redrawn" : "1/16 moving, the rest where dirty");
}
BENCHMARK(BM_SpriteFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Copying the pixels of 256 sprites of 32 x 32 at full speed.
void BM_SpriteFrameCopyBaseline(benchmark::State &state) {
	BenchCopy::CopyBuffers buffers(kSprites * kSide * kSide);
	for (auto _ : state)
		buffers.copy();
}
BENCHMARK(BM_SpriteFrameCopyBaseline)->Unit(benchmark::kMicrosecond);

void BM_FindSprite(benchmark::State &state) {
	const int type = state.range(0);
	Scene scene(false);
	Klerm::Sprite &s = *scene.rig.sprites;
	std::mt19937 rng(23);
	std::vector<int> xs(256), ys(256);
	for (int i = 0; i < 256; i++) {
		xs[i] = rng() % kW;
		ys[i] = rng() % kH;
	}
	int i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(s.findSprite(xs[i], ys[i], 0, type, 0, nullptr));
		i = (i + 1) & 255;
	}
	state.SetLabel(type ? "rectangles" : "pixels");
}
BENCHMARK(BM_FindSprite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
