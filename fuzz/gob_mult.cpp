// Scenery and mults of arbitrary bytes: a version-1 game whose first script
// loads a static picture and an animation from the input's resources, draws
// their layers and frames, then loads the input's mult with its statics,
// animations and sounds and plays it; then a version-2 game whose script
// does the same through the later opcodes, with the mult in a data slot,
// its video section naming a video beside the game, two channels playing
// ranges of it and objects drawn by the later pass. Input: two 16-bit
// little-endian lengths, the static resource, the animation resource, then
// the mult; the first length's top bit picks the later game (each input
// plays one: both games' start-ups were most of an input's time). A fatal
// error is a right answer to bad data (one child runs input after input);
// a crash, a sanitizer report or a hang is not.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_mult -runs=0

#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include "common/events.h"
#include "engines/gob/game.h"
#include "engines/gob/gob.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/gob_fuzz.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/mult_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace GobFixture;

enum { kSprite, kPieces, kStatic, kAnim, kBackground };

const std::vector<PictureDecl> kPictures = { { kPieces, 16, 4, kSprite } };

Bytes updateAnim(int16 frame, int16 flags) {
	return drawOp(18, { val(1000), val(1000), val(0), val(0), val(frame), w16(flags) });
}

std::vector<TotResource> resourcesAround(const Bytes &staticRes, const Bytes &animRes) {
	return { { rawSprite(Bytes(16 * 4, 7)), 16, 4 },
		     { pieceTable({ { 0, 15, 0, 3 }, { 2, 5, 1, 2 }, { 8, 40, 0, 9 } }) },
		     { staticRes },
		     { animRes },
		     { rawSprite(Bytes(32 * 8, 3)), 32, 8 } };
}

// The scripts are the same for every input, made once: building them
// cost more than a tenth of an input.
Bytes totAround(const Bytes &staticRes, const Bytes &animRes) {
	static const Bytes script = block({
	    drawOp(26, { staticDescription(0, { kBackground }, kPictures, kStatic) }),
	    drawOp(28, { val(0), val(0) }),
	    drawOp(28, { val(0), val(1) }),
	    drawOp(16, { animDescription(0, kPictures, kAnim) }),
	    updateAnim(0, 1),
	    updateAnim(1, 2),
	    updateAnim(2, 4),
	    drawOp(29, { val(0), val(0) }),
	    drawOp(0, { w16(30000), staticDescription(1, {}, kPictures, kStatic), animDescription(1, kPictures, kAnim),
	                w16(-1), Bytes(9, 0) }),
	    drawOp(1, { w16(1) }),
	    drawOp(2, { w16(0) }),
	});
	TotFile tot;
	tot.resources = resourcesAround(staticRes, animRes);
	tot.script = script;
	return writeTot(tot);
}

// The later script: statics rendered and shown, four objects, the mult in
// data slot 1 with its video section's script part, a forward and a
// backward range, drawing passes, then the mult played and freed.
Bytes totAroundV2(const Bytes &staticRes, const Bytes &animRes) {
	static const Bytes script = block({
	    drawOp(26, { staticDescription(0, { kBackground }, kPictures, kStatic) }),
	    drawOp(0x1C, { val(0), val(1) }),
	    drawOp(0x1D, { val(0), val(0) }),
	    drawOp(16, { animDescription(0, kPictures, kAnim) }),
	    updateAnim(0, 1),
	    drawOp(0x14, { w16(0), w16(0), w16(320), w16(200), w16(4), var(30), var(34), var(60) }),
	    drawOp(0x17, { val(1), val(40), val(50), val(0), val(0), val(0), val(1), val(2), val(0), val(0), val(0),
	                   val(0), val(0), val(0) }),
	    drawOp(0, { w16((int16)(0x8000 | 30000)), u8(1), staticDescription(1, {}, kPictures, kStatic),
	                animDescription(1, kPictures, kAnim), multVideoScript({ kBackground }, { "clip.imd" }) }),
	    drawOp(0x13, { val(0x1000), val(1), val(-1), val(-1), val(0) }),
	    drawOp(0x13, { val(0x1480), val(-1), val(-1), val(2), val(30) }),
	    drawOp(0x16),
	    drawOp(0x16),
	    drawOp(0x16),
	    cmd(0, 9, { var(57), expr({ imm(-1) }) }),
	    drawOp(0x01, { w16(3) }),
	    drawOp(0x02, { w16(0) }),
	});
	TotFile tot;
	tot.version = '3';
	tot.resources = resourcesAround(staticRes, animRes);
	tot.script = script;
	return writeTot(tot);
}

// The video beside the later game, two frames of 8x4.
const Bytes &clipImd() {
	static const Bytes clip = [] {
		ImdVideo video;
		video.width = 8;
		video.height = 4;
		video.frames = { imdPicture(2, Bytes(32, 5)), imdPicture(2, Bytes(32, 6)), imdEnd() };
		return writeImd(video);
	}();
	return clip;
}

const size_t kLaterGame = 0x8000;

Bytes input(const Bytes &staticRes, const Bytes &animRes, const Bytes &mult, bool later = false) {
	const size_t staticField = staticRes.size() | (later ? kLaterGame : 0);
	Bytes out = { (byte)staticField, (byte)(staticField >> 8), (byte)animRes.size(), (byte)(animRes.size() >> 8) };
	out.insert(out.end(), staticRes.begin(), staticRes.end());
	out.insert(out.end(), animRes.begin(), animRes.end());
	out.insert(out.end(), mult.begin(), mult.end());
	return out;
}

void writeSeeds(const char *dir) {
	const Bytes staticRes = staticResource({ { { 1, 0, 0, 10, 20, 0 }, { 1, 1, 3, 0, 0, 1 } }, { { 1, 2, 0, 5, 5, 0 } } });
	AnimLayerDecl layer;
	layer.posX = 40;
	layer.posY = 30;
	layer.deltaX = 2;
	layer.frames = { { { 1, 0, 0, 0 }, { 1, 1, -130, 260 } }, { { 1, 2, 5, 5 } } };
	const Bytes animRes = animResource({ layer, layer });
	MultFile mult;
	mult.staticCount = 1;
	mult.animCount = 1;
	mult.staticKeys = { { 0, 1 }, { 2, 0 } };
	mult.animKeys[0] = { { 0, 0, 100, 50, 0 } };
	mult.animKeys[1] = { { 1, 1, 120, 60, 1 } };
	MultFile::CycleKey cycle;
	cycle.rates[0] = 2;
	cycle.rings[0][0] = 1;
	cycle.rings[1][0] = 2;
	mult.cycleKeys = { cycle };
	mult.fadeKeys = { { 1, 0, 2, 0 } };
	mult.textKeys = { { 0, 0 }, { 3, 1 } };
	writeSeedFile(dir, "scene", input(staticRes, animRes, writeMult(mult)));
	writeSeedFile(dir, "scene-in-the-later-game", input(staticRes, animRes, writeMult(mult), true));
	mult.soundKeys = { { 1, 3, 0, 0, 1 } };
	writeSeedFile(dir, "scene-with-sound", input(staticRes, animRes, writeMult(mult)));
	writeSeedFile(dir, "scene-with-sound-in-the-later-game", input(staticRes, animRes, writeMult(mult), true));

	MultFile later = mult;
	later.version2 = true;
	later.imdSection = true;
	later.soundKeys.clear();
	later.staticKeys = { { 0, 1 }, { 2, -2 } };
	later.textKeys = { { 3, 0 }, { 20, 0 } };
	later.imdRecords = 1;
	later.imdKeys[0] = { { 0, -2, 0, 0, 0x4000, 0, 1, 0, 15 }, { 2, -1, 0, 0, 0, 0, 0, 0, 0 } };
	later.imdKeys[1] = { { 25, -2, 0, 0, 0x2000, -1, -1, 0, 0 } };
	writeSeedFile(dir, "later-scene", input(staticRes, animRes, writeMult(later), true));
	writeSeedFile(dir, "later-scene-in-the-first-game", input(staticRes, animRes, writeMult(later)));
}

// Both games' rigs, made once in the parent.
GobFixture::Rig &rigOf(bool later) {
	static GobFixture::Rig *first = &GobFuzz::makeRig(GobFixture::kVersion1);
	static GobFixture::Rig *second = &GobFuzz::makeRig(GobFixture::kVersion2);
	return later ? *second : *first;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	GobFixture::Rig &r = rigOf(false), &later = rigOf(true);
	fuzzCheck(r.engine != nullptr && later.engine != nullptr);
	if (size < 4)
		return 0;
	const bool laterGame = (data[1] << 8) & kLaterGame;
	size_t staticSize = (data[0] | (data[1] << 8)) & ~kLaterGame, animSize = data[2] | (data[3] << 8);
	size_t at = 4;
	staticSize = staticSize < size - at ? staticSize : size - at;
	const Bytes staticRes(data + at, data + at + staticSize);
	at += staticSize;
	animSize = animSize < size - at ? animSize : size - at;
	const Bytes animRes(data + at, data + at + animSize);
	at += animSize;
	const Bytes mult(data + at, data + size);
	return ForkFuzz::runInReusedChild(1, [&] {
		if (!laterGame) {
			GobFuzz::freshEngine(r);
			fuzzCheck(r.engine != nullptr);
			r.system->setQuitHook(ForkFuzz::publishCounters);
			r.game->writeFile("fuzz.tot", totAround(staticRes, animRes));
			r.game->writeFile("fuzz.ext", writeExt({ { mult } }));
			r.game->removeNotRewritten();
			r.engine->_startTot = "fuzz.tot";
			r.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
			r.engine->go();
			return;
		}
		GobFuzz::freshEngine(later);
		fuzzCheck(later.engine != nullptr);
		later.system->setQuitHook(ForkFuzz::publishCounters);
		Gob::GobEngine &vm = *later.engine;
		later.game->writeFile("fuzz.tot", totAroundV2(staticRes, animRes));
		later.game->writeFile("fuzz.ext", writeExt({ { mult } }));
		later.game->writeFile("clip.imd", clipImd());
		later.game->removeNotRewritten();
		strcpy(vm._game->_totName, "fuzz.tot");
		later.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		vm._game->start();
	}, data, size);
}
