// One frame of a Saga scene as the game draws it: a 320 x 137 room of
// painted detail, ten animations each changing a figure-sized part of it
// (runs of detail with gaps, as the games' water and crowd animations
// are), and six texts over it; then the whole back buffer goes to the
// screen. The scene frame alone is measured beside it.
//   build-rel/bench/bench_saga_render --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "common/util.h"
#include "engines/saga/animation.h"
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "test/engines/saga/animation_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/scene_writer.h"

#include <vector>

namespace {

using namespace SagaFixture;

const int kAnimations = 10;
const size_t kDescriptor = kFirstFreeResource;

uint32 g_seed = 77;
int rnd(int n) {
	g_seed = g_seed * 1103515245u + 12345u;
	return (int)((g_seed >> 16) % n);
}

Bytes roomPicture() {
	Bytes pixels(320 * 137);
	for (int y = 0; y < 137; y++)
		for (int x = 0; x < 320; x++)
			pixels[y * 320 + x] = (byte)(y < 30 ? 200 + y / 6 : 16 + (x * 5 + y * 3) % 61 + rnd(6));
	return imageBytes(320, 137, Bytes(768, 40), pixels, false);
}

// A 48 x 30 figure at (x, y): runs of shaded detail with transparent gaps.
Bytes figureAnimation(int x, int y) {
	AnimFrame frame(false);
	frame.start(x, y);
	for (int row = 0; row < 30; row++) {
		if (row)
			frame.endOfRow(0, row);
		int done = 0;
		while (done < 48) {
			const int length = 1 + rnd(MIN(16, 48 - done));
			if (rnd(4)) {
				Bytes run;
				for (int i = 0; i < length; i++)
					run.push_back((byte)(rnd(6) ? 80 + (done + i + row) % 40 : 0));
				frame.run(run);
			} else {
				frame.skip(length);
			}
			done += length;
		}
	}
	frame.end();
	return animationBytes(320, 137, { frame.bytes }, 0, false);
}

struct Scene {
	SagaRig rig;
	Saga::SagaEngine *vm = nullptr;
	std::vector<Saga::TextListEntry> texts;

	Scene() {
		GameSpec game;
		game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
		SceneDescriptorSpec descriptor;
		descriptor.resourceList = (int16)(kDescriptor + 1);
		game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
		game.resources[kDescriptor + 1] = sceneResourceListBytes({ { (uint16)(kDescriptor + 2), 2 } }, false);
		game.resources[kDescriptor + 2] = roomPicture();
		rig.writeRelease(0, gameFiles(game));
		vm = rig.start();
		vm->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
		vm->_events->process(0);
		for (int n = 0; n < kAnimations; n++) {
			const Bytes data = figureAnimation(10 + n * 29, 20 + (n % 3) * 35);
			vm->_anim->load(n, data.data(), data.size());
		}
		const char *lines[] = { "A lantern", "Rif", "Okk", "The gate of the city", "Walk to the well", "Eeah" };
		for (int i = 0; i < 6; i++) {
			Saga::TextListEntry text;
			text.display = true;
			text.point = Common::Point((int16)(20 + i * 45), (int16)(40 + i * 14));
			text.knownColor = Saga::kKnownColorBrightWhite;
			text.effectKnownColor = Saga::kKnownColorBlack;
			text.flags = Saga::kFontOutline;
			text.font = Saga::kKnownFontSmall;
			text.text = lines[i];
			vm->_scene->addTextEntry(text);
		}
	}
};

Scene &scene() {
	static Scene *s = new Scene();
	return *s;
}

void BM_SceneFrameWithAnimations(benchmark::State &state) {
	Scene &s = scene();
	Saga::Surface *background = s.vm->_render->getBackGroundSurface();
	const size_t length = (size_t)background->w * background->h;
	for (auto _ : state) {
		for (int n = 0; n < kAnimations; n++) {
			Saga::AnimationSlot *anim = const_cast<Saga::AnimationSlot *>(s.vm->_anim->slot(n));
			s.vm->_anim->decodeFrame(anim, anim->frameStarts[0], (byte *)background->pixels, length);
		}
		s.vm->_render->drawScene();
	}
}
BENCHMARK(BM_SceneFrameWithAnimations)->Unit(benchmark::kMicrosecond);

void BM_SceneFrame(benchmark::State &state) {
	Scene &s = scene();
	for (auto _ : state)
		s.vm->_render->drawScene();
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
