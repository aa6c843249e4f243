// AdLib sound data over arbitrary bytes. The first input byte picks the
// layout: bit 0 clear, a first-game ".ADL" file loaded and played through
// the engine's sound object; set, a second-game sound data block handed to
// the sequencer itself. The next four bytes are the tracks (or sound ids)
// to start, then comes the data. A bounded number of callbacks runs and
// the chip renders; nothing may read or write outside the data, and no
// program may hang a callback.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/kyra/sound.h"
#include "engines/kyra/sound_adlib.h"
#include "fuzz/kyra_fuzz_engine.h"
#include "sound/fmopl.h"
#include "sound/mixer.h"

namespace {

enum { kCallbacks = 200, kSamples = 2048 };

Audio::Mixer &fuzzMixer() {
	static Audio::Mixer *mixer = nullptr;
	if (!mixer)
		mixer = new Audio::Mixer();
	return *mixer;
}

void run(Kyra::AdlibDriver &driver, Kyra::SoundAdlibPC *sound) {
	for (int i = 0; i < kCallbacks; ++i) {
		driver.runCallback();
		if (sound && i % 8 == 0)
			sound->process();
	}
	static int16 out[kSamples];
	driver.readSamples(out, kSamples);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Kyra::KyraEngine &engine = kyraFuzzEngine();
	// A chip kept for the run keeps the emulator's shared tables built: the
	// driver of every input makes and destroys its own chip, and the last
	// chip's end freed them, to be computed again for the next input.
	static OplChip *keepsTheTables = createAdlibOPL(22050);
	(void)keepsTheTables;
	FuzzInput input(data, size);
	const uint8_t mode = input.frontByte();
	const std::vector<uint8_t> tracks = input.ConsumeBytes<uint8_t>(4);
	const std::vector<byte> file = input.rest();
	if (mode & 1) {
		Kyra::AdlibDriver driver(&fuzzMixer(), true);
		driver.callback(Kyra::AdlibDriver::kInitDriver);
		uint8 *block = new uint8[file.size() + 1];
		if (!file.empty())
			memcpy(block, file.data(), file.size());
		driver.callback(Kyra::AdlibDriver::kSetSoundData, block, (uint32)file.size());
		for (uint8_t id : tracks)
			driver.callback(Kyra::AdlibDriver::kStartSong, (int)id);
		run(driver, nullptr);
		driver.callback(Kyra::AdlibDriver::kSetSoundData, (uint8 *)nullptr, (uint32)0);
		return 0;
	}
	static const char *const kFiles[] = { "FUZZ" };
	kyraFuzzGameDir().writeFile("FUZZ.ADL", file);
	Kyra::SoundAdlibPC sound(&engine, &fuzzMixer());
	sound.init();
	sound.setSoundFileList(kFiles, 1);
	sound.loadSoundFile(0);
	for (size_t i = 0; i < tracks.size(); ++i) {
		if (i & 1)
			sound.playSoundEffect(tracks[i]);
		else
			sound.playTrack(tracks[i]);
	}
	run(*sound.driver(), &sound);
	sound.haltTrack();
	return 0;
}
