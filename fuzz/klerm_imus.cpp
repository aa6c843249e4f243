// Digital music sounds over arbitrary bytes: the input is a sound resource
// of a "dig" game (iMUS or Creative Voice data), opened by the sound
// manager, every region read, then played on a track for a few timer runs
// into a real mixer, with a hook set so that its jumps are taken. A fatal
// error is a right answer to a bad sound; a crash, a sanitizer report or a
// hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/imuse_digi/dimuse_sndmgr.h"
#include "fuzz/klerm_fuzz.h"
#include "sound/mixer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/imus_writer.h"
#include "test/engines/klerm/stack_game.h"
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
	static Audio::Mixer *mixer = nullptr;
	return KlermFuzz::playInChild(
	    data, size,
	    [&](KlermTarget &t) {
		    mixer = new Audio::Mixer();
		    mixer->setReady(true);
		    t.system.setMixer(mixer);
		    KlermTest::Game game = stackGame(KlermTest::StackAssembler().stopObjectCode(), 7);
		    game.numSounds = 8;
		    game.sounds = {{kSound, 1, KlermTest::block("SOUN", sound)}};
		    writeStackGame(t.dir, "dig", game);
	    },
	    1,
	    [&](Klerm::KlermEngine *e) {
		    Klerm::IMuseDigital *music = e->_imuseDigital;
		    if (!music)
			    return;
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
		    music->startMusicResource(kSound, 127);
		    music->setHookId(kSound, 5);
		    std::vector<int16> out(2 * 2205);
		    for (int run = 0; run < kRuns; run++) {
			    music->callback();
			    Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)out.size() * 2);
			    int32 w = 0, h = 0;
			    music->getLipSync(kSound, 0, run * 100, w, h);
		    }
		    music->stopAllSounds();
	    },
	    "dig");
}
