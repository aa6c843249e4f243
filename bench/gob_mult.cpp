// The animation player's pass over 20 objects: each frame wipes, measures
// and draws every object (three pieces of a 32 x 16 sprite per frame, the
// objects overlapping in pairs) and steps it on; the later games' pass also
// steps its channels and orders objects of one order by their feet. The
// goal: under 1% of a frame at the 12 frames per second of the games'
// scripts (833 us).

#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/goblin.h"
#include "engines/gob/mult.h"
#include "engines/gob/scenery.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"

namespace {

using namespace GobFixture;

enum { kObjects = 20 };

struct Scene {
	Rig rig;
	std::vector<byte> variables, sizes;
	std::vector<int32> x, y;
	std::vector<byte> animData;

	explicit Scene(bool later)
	    : rig(later ? kVersion2 : kVersion1), variables(400), sizes(400), x(kObjects), y(kObjects), animData(kObjects * Gob::Mult::kAnimDataSize) {
		Gob::GobEngine &engine = *rig.engine;
		// Goblins about in the later games: objects of one order are drawn
		// by their feet.
		if (later)
			engine._goblin->_goblinCount = 0;
		Gob::Global &g = *engine._global;
		Gob::Draw &d = *engine._draw;
		g._videoMode = 0x13;
		Gob::Draw::setSurface(d._frontSurface, g._primarySurface);
		d.initScreen();
		d.setSprite(Gob::Draw::kFrontSurface, d._frontSurface);
		d.setSprite(Gob::Draw::kBackSurface, d._backSurface);
		g._variables = variables.data();
		g._variableSizes = sizes.data();
		g._variablesSize = (uint32)variables.size();
		engine._scenery->clearTables();

		Bytes pixels(32 * 16);
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = (byte)(i % 7);
		AnimLayerDecl layer;
		for (int f = 0; f < 4; f++)
			layer.frames.push_back({ { 1, 0, (int16)f, 0 }, { 1, 1, 4, 8 }, { 1, 2, (int16)(20 - f), 2 } });
		TotFile tot;
		tot.version = later ? '3' : '1';
		tot.resources = { { rawSprite(pixels), 32, 16 },
			              { pieceTable({ { 0, 15, 0, 7 }, { 16, 31, 8, 15 }, { 4, 11, 2, 13 } }) },
			              { animResource({ layer }) } };
		tot.script = animDescription(0, { { 1, 32, 16, 0 } }, 2);
		rig.game->writeFile("bench.tot", writeTot(tot));
		Gob::Game &game = *engine._game;
		strcpy(game._totName, "bench.tot");
		game.readTotFile("bench.tot");
		game.loadTotTables();
		g._scriptPtr = game._totData + totScriptOffset();
		engine._scenery->loadAnim(0);

		d.createSpriteSurface(Gob::Draw::kAnimSurface, 320, 200, 0);
		Gob::Mult &mult = *engine._mult;
		mult.initObjects(kObjects, x.data(), y.data(), animData.data(), Gob::Mult::kAnimDataSize);
		for (int i = 0; i < kObjects; i++) {
			x[i] = 10 + (i % 10) * 30 + (i / 10) * 12;
			y[i] = 30 + (i / 10) * 60;
			Gob::Mult::MultAnimData &a = *mult._multObjects[i].animData;
			a.still = 0;
			a.order = (int8)(i % 3);
			a.animationType = Gob::Mult::kTypeLoop;
		}
	}
};

void animateScene(benchmark::State &state, Scene &scene) {
	Gob::Mult &mult = *scene.rig.engine->_mult;
	mult.animate();
	if (mult._multObjects[0].lastLeft == Gob::Mult::kNothingShown) {
		state.SkipWithError("the objects are not drawn");
		return;
	}
	for (auto _ : state) {
		mult.animate();
		benchmark::DoNotOptimize(scene.rig.engine->_draw->_backSurface->_vidMem);
	}
}

void BM_GobMultAnimate20Objects(benchmark::State &state) {
	static Scene *scene = new Scene(false);
	animateScene(state, *scene);
}
BENCHMARK(BM_GobMultAnimate20Objects)->Unit(benchmark::kMicrosecond);

void BM_GobMultV2Animate20Objects(benchmark::State &state) {
	static Scene *scene = new Scene(true);
	animateScene(state, *scene);
}
BENCHMARK(BM_GobMultV2Animate20Objects)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
