// Digital music sounds over arbitrary bytes: the input is a sound resource
// of a "dig" game (iMUS or Creative Voice data), read by the game's loader
// of sound resources, opened by the sound manager, every region read, then
// played on a track for a few timer runs and frames into a real mixer, with a hook set so that its jumps are taken. A fatal
// error is a right answer to a bad sound; a crash, a sanitizer report or a
// hang is not.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/imuse_digi/dimuse_sndmgr.h"
#include "fuzz/klerm_fuzz.h"
#include "fuzz/klerm_sound_fuzz.h"
#include "sound/mixer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/imus_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/voc_writer.h"

namespace {

const int kSound = 3;
const int kRuns = 20;

void writeSeeds(const char *dir) {
	KlermTest::ImusSound s;
	s.bits = 12;
	s.regions = {std::vector<byte>(300, 0x31), std::vector<byte>(90, 0x7F), std::vector<byte>(60, 2)};
	s.jumps = {{2, 1, 5, 100}, {1, 0, 0, 0}};
	s.syncs = {KlermTest::lipSync({{0, 1, 2}, {3, 4, 5}})};
	KlermFuzz::writeSeed(dir, "imus", KlermTest::imusData(s));
	s.bits = 16;
	s.channels = 2;
	KlermFuzz::writeSeed(dir, "stereo", KlermTest::imusData(s));
	KlermFuzz::writeSeed(dir, "voice_loop",
	                     TestSupport::vocFileOfBlocks({std::vector<byte>(50, 0x90), std::vector<byte>(40, 0x60)}, 11111,
	                                                  true));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::vector<byte> sound(data, data + size);
	return KlermFuzz::runInReusedChild(data, size, [&] {
		// The game's engine is made once per child and never started: the
		// music reads nothing of its game but its sounds, its version and
		// its id. Each input's block is read by the engine's reader of sound
		// resources into its slot, and a new music player plays it, so an
		// input that ends in a fatal error leaves nothing to the next but
		// the slot, which the next input fills again.
		static KlermTarget *t = nullptr;
		static Audio::Mixer *mixer = nullptr;
		static Klerm::KlermEngine *e = nullptr;
		if (!e) {
			t = new KlermTarget("dig");
			mixer = new Audio::Mixer();
			mixer->setReady(true);
			t->system.setMixer(mixer);
			e = new Klerm::KlermEngine_v7(
			    &t->system, KlermTarget::unstartedGame("dig", Klerm::GID_DIG, 7, 0, Common::kPlatformPC));
			Common::File::addDefaultDirectory(Common::String(t->dir.path().c_str()));
			// The sound table as the game's index sets it up.
			e->_res->allocResTypeData(Klerm::rtSound, MKTAG('S', 'O', 'U', 'N'), 8, "sound", Klerm::kSoundResTypeMode);
		}
		KlermSoundFuzz::loadSoundBlock(*t, e, kSound, KlermTest::block("SOUN", sound));
		{
			Klerm::ImuseDigiSndMgr mgr(e);
			Klerm::ImuseDigiSndMgr::SoundDesc *s = mgr.openSound(kSound, "", 1, 2, -1);
			if (!s)
				return;
			for (int r = 0; r < mgr.getRegionCount(s); r++) {
				byte *buf = nullptr;
				mgr.getDataFromRegion(s, r, &buf, 0, 1 << 20);
				delete[] buf;
			}
			mgr.releaseSound(s);
		}
		std::unique_ptr<Klerm::IMuseDigital> music(new Klerm::IMuseDigital(e, mixer, 10));
		music->startMusicResource(kSound, 127);
		music->setHookId(kSound, 5);
		std::vector<int16> out(2 * 2205);
		for (int run = 0; run < kRuns; run++) {
			music->callback();
			// What the game's frame does with the music.
			music->flushTracks();
			music->refreshScripts();
			Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)out.size() * 2);
			int32 w = 0, h = 0;
			music->getLipSync(kSound, 0, run * 100, w, h);
		}
		music->stopAllSounds();
	});
}
