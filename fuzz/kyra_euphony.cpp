// Euphony music over arbitrary bytes. The first input byte: bit 0 the
// loop flag; the next two (big-endian) the length of a wave instrument
// block that follows (instruments and sounds, as the music file holds
// them); the rest is the track. The track is parsed into the synthesizer
// for a bounded number of its ticks while the voices render; nothing may
// read or write outside the data, and no track may hang a tick.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/kyra/sound_towns.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/kyra_fuzz_mixer.h"
#include "sound/mixer.h"
#include "test/engines/kyra/euphony_writer.h"

namespace {

enum { kFrames = 4096, kTrackMinimum = 0x807 };

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	FuzzInput input(data, size);
	const bool loop = input.frontByte() & 1;
	const std::vector<byte> wave = input.front(input.frontBE16());
	std::vector<byte> track = input.rest();
	if (track.size() < kTrackMinimum)
		track.resize(kTrackMinimum, 0);

	Kyra::FMT_EuphonyDriver driver(&kyraFuzzMixer());
	fuzzCheck(driver.open() == 0);
	std::vector<byte> fm(6144, 0);
	const std::vector<byte> sine = townsSineInstrument();
	memcpy(fm.data(), sine.data(), sine.size());
	driver.loadFmInstruments(fm.data(), (uint32)fm.size());
	driver.loadWaveInstruments(wave.data(), (uint32)wave.size());
	Kyra::MidiParser_EuD parser;
	parser.property(MidiParser::MP_AUTO_LOOP, loop);
	parser.setMidiDriver(&driver);
	parser.setTimerRate(driver.getBaseTempo());
	if (parser.loadMusic(track.data(), (uint32)track.size())) {
		static int16 out[256];
		for (int done = 0; done < kFrames; done += 128) {
			parser.onTimer();
			driver.readSamples(out, 256);
		}
		parser.unloadMusic();
	}
	driver.close();
	return 0;
}
