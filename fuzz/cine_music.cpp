// Cine music over arbitrary bytes, chosen by the first byte: the DOS
// soundfx module on the AdLib driver of Future Wars (".INS" instruments)
// or of Operation Stealth (".ADL"), or the Amiga module with its samples
// on the Paula player. Then come the module's length (two bytes,
// big-endian) and the module; for the DOS ones the rest is the instrument
// "PIANO" of the driver's file type, in the sound bundle beside the module.
// The module is loaded, played for half a second of mixed sound, faded and
// stopped. A fatal error is a right answer to bad data; a crash, a
// sanitizer report or a hang is not (fuzz/fork_kit.h).
//
//   CINE_MUSIC_SEEDS=<dir> fuzz_cine_music -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "common/util.h"
#include "engines/cine/sound.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "sound/fmopl.h"
#include "sound/mixer.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

using namespace CineFixture;

namespace {

enum Kind {
	kAdlibIns,
	kAdlibAdl,
	kPaula,
	kKinds
};

// The rate the sound is mixed at: the player's ticks come from the time
// mixed, and the emulated AdLib chip's work from the samples, so a low
// rate plays the same module in a sixteenth of the time. Nothing the
// input steers depends on the rate: a tick is 27 samples here.
const int kRate = 1378;
// Stereo frames mixed while the module plays: half a second, 25 ticks of
// the player; the fade then has a fifth of a second, 10 ticks.
const int kMixedFrames = kRate / 2;
const int kFadeFrames = kRate / 5;

Rig &rig() {
	static Rig *r = nullptr;
	if (!r) {
		r = new Rig(Cine::GType_FW, Common::kPlatformAmiga);
		r->system->setOutputSampleRate(kRate);
	}
	return *r;
}

void mix(Audio::Mixer *mixer, int frames) {
	const int chunk = 512;
	std::vector<int16> buffer(2 * chunk);
	for (int done = 0; done < frames; done += chunk) {
		const int n = MIN(chunk, frames - done);
		Audio::Mixer::mixCallback(mixer, (byte *)buffer.data(), n * 4);
	}
}

void playDos(Kind kind, const Bytes &module, const Bytes &instrument) {
	Rig &r = rig();
	Audio::Mixer *mixer = r.system->getMixer();
	std::unique_ptr<Cine::PCSoundDriver> driver;
	if (kind == kAdlibIns)
		driver.reset(new Cine::AdlibSoundDriverINS(mixer));
	else
		driver.reset(new Cine::AdlibSoundDriverADL(mixer));
	Bundle sounds;
	sounds.entries = { plainEntry("SONG1", module),
		               plainEntry(std::string("PIANO") + driver->getInstrumentExtension(), instrument) };
	r.game->writeFile("BASESON.SND", bundleBytes(sounds));
	{
		Cine::PCSoundFxPlayer player(driver.get());
		if (player.load("SONG1")) {
			player.play();
			mix(mixer, kMixedFrames);
			player.fadeOut();
			mix(mixer, kFadeFrames);
			player.stop();
		}
	}
	mixer->stopAll();
}

void playAmiga(const Bytes &module) {
	Rig &r = rig();
	Audio::Mixer *mixer = r.system->getMixer();
	r.game->writeFile("MUSIC.SFX", module);
	{
		Cine::PaulaSound sound(mixer, r.engine.get());
		sound.loadMusic("MUSIC.SFX");
		sound.playMusic();
		mix(mixer, kMixedFrames);
		sound.fadeOutMusic();
		sound.stopMusic();
	}
	mixer->stopAll();
}

Bytes seed(Kind kind, const Bytes &module, const Bytes &rest) {
	ByteWriter w;
	w.u8(kind).be16((unsigned)module.size()).raw(module).raw(rest);
	return w.bytes();
}

void writeSeeds(const char *dir) {
	PcModule module;
	module.volumes = { 60, 30 };
	module.instruments = { "PIANO.SON", "MISSING.X" };
	module.speed = 250;
	module.orders = { 0, 1 };
	std::vector<PcModuleEvent> first(256), second(256);
	first[0] = { 400, 1 };
	first[4] = { 500, 1 };
	first[8] = { -3, 2 };
	first[13] = { 300, 1 };
	second[0] = { 600, 1 };
	module.patterns = { first, second };
	AdlibInstrumentData piano;
	piano.carrier.totalLevel = 0;
	piano.modulator.totalLevel = 20;
	writeSeedFile(dir, "ins_song", seed(kAdlibIns, pcModuleBytes(module), insBytes(piano)));
	AdlibInstrumentData drum = piano;
	drum.mode = 1;
	drum.percussionVoice = 6;
	writeSeedFile(dir, "adl_drum", seed(kAdlibAdl, pcModuleBytes(module), adlBytes(drum)));
	AmigaModule amiga;
	Bytes wave(400);
	for (size_t i = 0; i < wave.size(); ++i)
		wave[i] = (byte)((i % 16) < 8 ? 90 : -90);
	amiga.instruments = { { "BELL", wave, 64 } };
	amiga.orders = { 0, 0 };
	amiga.patterns = { amigaNotePattern(428) };
	writeSeedFile(dir, "amiga_bell", seed(kPaula, amigaModuleBytes(amiga, true), {}));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("CINE_MUSIC_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	rig();
	// A chip kept for the run keeps the emulator's shared tables built: the
	// driver of every input makes and destroys its own chip, and the last
	// chip's end freed them, to be computed again for the next input.
	static OplChip *keepsTheTables = createAdlibOPL(22050);
	(void)keepsTheTables;
	FuzzInput input(data, size);
	const Kind kind = (Kind)(input.frontByte() % kKinds);
	const Bytes module = input.front(input.frontBE16());
	const Bytes rest = input.rest();
	// Every input makes its players afresh: one child plays input after
	// input.
	return ForkFuzz::runInReusedChild(1, [&] {
		rig().system->setQuitHook(ForkFuzz::publishCounters);
		if (kind == kPaula)
			playAmiga(module);
		else
			playDos(kind, module, rest);
	}, data, size, "CINE_FUZZ_VERBOSE");
}
