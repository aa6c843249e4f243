// HE cutscene files over arbitrary bytes: the cutscene engine plays the
// input as its file, mixing the effects while it waits. A fatal error is a
// right answer to a damaged file; a crash, a sanitizer report, a huge
// allocation or a hang is not.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_he_cup -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "common/file.h"
#include "engines/klerm/klerm.h"
#include "fuzz/klerm_fuzz.h"
#include "sound/mixer.h"
#include "test/engines/klerm/cup_writer.h"
#include "test/support/temp_dir.h"

namespace {

void writeSeeds(const char *dir) {
	using namespace KlermTest;
	CupBytes map(32, 3);
	CupBytes effect(600);
	for (size_t i = 0; i < effect.size(); i++)
		effect[i] = (byte)(i * 5);
	CupFile cup;
	cup.header = {cupHead(20, 320, 200), cupPalette(CupBytes(768, 9)), cupEffects({effect, effect})};
	cup.frames = {{},
	              {cupFram(10, 10, 20, 11, {{0x08, 1, 2, 3, 0x05, 0x0A, 4}, {0x1E, 5}}), cupSound(0, 1)},
	              {cupSrle(0, 0, 40, 2, map, 100, {0x05, 0x1A, 0x1E, 7, 0x01, 0x10, 0x00})},
	              {cupLzss(cupFram(0, 0, 3, 0, {{0x0C, 1, 2, 3, 4}})), cupRate(0), cupSound(2, 2)},
	              {cupControl({7, 1}, 0)},
	              {}};
	KlermFuzz::writeSeed(dir, "film", cup.bytes());
}

// The system, its mixer and the folder are made once per process: the
// system's screen and overlay, made afresh for every input, were most of its
// time. Each input starts from a stopped mixer and no hook.
struct CupRig {
	TestSystem system;
	Audio::Mixer mixer;
	TempDir dir{"hecup"};

	CupRig() {
		mixer.setReady(true);
	}
};

CupRig &cupRig() {
	static CupRig *rig = new CupRig();
	return *rig;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	CupRig &rig = cupRig();
	return KlermFuzz::runInReusedChild(data, size, [&] {
		TestSystem &system = rig.system;
		Audio::Mixer &mixer = rig.mixer;
		system.setQuitHook(KlermFuzz::publishCounters);
		// What an input that ended by a fatal error left playing.
		mixer.stopAll();
		system.setMixer(&mixer);
		Klerm::DetectorResult result = KlermTarget::unstartedGame("movie", 0, 6, 200, Common::kPlatformWindows);
		result.fp.pattern = "movie.cup";
		// After the environment's reset, which forgets the folders: only
		// this rig's folder is searched.
		Common::File::addDefaultDirectory(rig.dir.path().c_str());
		rig.dir.writeFile("movie.cup", std::vector<byte>(data, data + size));
		// The waits mix, so that effects end.
		system.setDelayHook([&](uint) {
			int16 out[512 * 2];
			Audio::Mixer::mixCallback(&mixer, (byte *)out, sizeof(out));
		});
		std::unique_ptr<Klerm::KlermEngine_vCUPhe> e(new Klerm::KlermEngine_vCUPhe(&system, result));
		if (e->init() == 0)
			e->go();
		e.reset();
		mixer.stopAll();
		system.setDelayHook(nullptr);
		system.setMixer(nullptr);
	});
}
