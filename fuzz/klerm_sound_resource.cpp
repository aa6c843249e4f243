// Klerm sound resources over arbitrary bytes: the input is the inside of
// sound 1's block, which the game loads for the music device and plays on
// the mixer, the CD or the music engine; the same bytes also go through the
// AdLib and Mac0 conversions and the small-header reader. A fatal error is
// a right answer to a bad resource; a crash, a sanitizer report or a hang is
// not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/klerm/resource.h"
#include "engines/klerm/sound.h"
#include "fuzz/klerm_fuzz.h"
#include "fuzz/klerm_sound_fuzz.h"
#include "test/engines/klerm/sound_writer.h"

namespace {

// Frames played after the sound is started.
const int kFrames = 10;

std::vector<byte> inside(const std::vector<byte> &block) {
	return std::vector<byte>(block.begin() + 8, block.end());
}

void writeSeeds(const char *dir) {
	using namespace KlermTest;
	const std::vector<byte> song = smfFile({{0, {0xC0, 1}}, {0, {0x90, 60, 100}}, markerEvent(480, 1),
	                                        loopEvent(0, 1, 1, 0, 2, 0), {480, {0x80, 60, 0}}});
	KlermFuzz::writeSeed(dir, "adl_rol",
	                     inside(deviceSound({midiDeviceBlock("ADL ", adlibSineSong({69, 72})),
	                                         midiDeviceBlock("ROL ", song)})));
	std::vector<byte> samples(64, 0x80);
	KlermFuzz::writeSeed(dir, "sbl", inside(deviceSound({sblDeviceBlock(samples, 0xA6)})));
	const byte start[3] = {0, 0, 0}, end[3] = {0, 1, 0};
	KlermFuzz::writeSeed(dir, "cd_track", inside(cdTrackSound(2, 1, start, end)));
	std::vector<byte> ad = {0, 0, 0x80, 10, 0, 0, 0, 0, 0, 0, 1, 1};
	ad.resize(0x93 + 2, 0);
	const std::vector<byte> track = {0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
	ad.insert(ad.end(), track.begin(), track.end());
	KlermFuzz::writeSeed(dir, "ad_music", ad);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::vector<byte> input(data, data + size);
	return KlermFuzz::runInReusedChild(data, size, [&] {
		// The game is started once per child; every input's block is read
		// by the engine's reader of sound resources and played as the boot
		// script's start of the sound would play it.
		KlermSoundFuzz::EndChildOnFatalError guard;
		static KlermSoundFuzz::StartedGame game;
		Klerm::KlermEngine *e = game.start(
		    [](KlermTarget &t) {
			    KlermTest::Assembler boot;
			    size_t loop = boot.here();
			    boot.breakHere().jumpTo(loop);
			    KlermTest::Game g = KlermTarget::bootGame(boot);
			    g.numSounds = 6;
			    t.write(g);
		    },
		    "monkey2");
		if (!e)
			return;
		e->_maxOpcodesWithoutBreak = 100000;
		static bool booted = false;
		if (!booted) {
			e->runBootscript();
			booted = true;
		}
		e->_sound->stopAllSounds();
		for (int n = 2; n <= 3; n++)
			e->_res->nukeResource(Klerm::rtSound, n);
		KlermSoundFuzz::loadSoundBlock(game.target(), e, 1, KlermTest::block("SOUN", input));
		e->convertAdToMidi(2, input.data(), (uint32)input.size());
		e->convertMac0ToMidi(3, input.data(), (uint32)input.size());
		e->_sound->playSound(2);
		e->_sound->playSound(3);
		e->_sound->addSoundToQueue(1);
		for (int frame = 0; frame < kFrames && !e->_quitFlag; frame++)
			e->runFrame(1);
		e->_sound->stopAllSounds();
	});
}
