// The AGOS MIDI player's song loaders over arbitrary bytes: the first byte
// picks the loader (XMIDI, a count of standard MIDI files, one standard
// MIDI or GMF song, a GMF sting) and the song number; the rest is the file.
// Whatever loads is played on every track for a while, with a track queued
// behind it.
//
// The seeds in fuzz/corpus/agos_songs/ are the test kit's songs;
//   AGOS_SEEDS=<dir> fuzz_agos_songs -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "common/stream.h"
#include "engines/agos/midi.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fuzz_kit.h"
#include "sound/mididrv.h"
#include "test/engines/agos/music_writer.h"

namespace {

using namespace AGOSFixture;

std::vector<uint8_t> seed(uint8_t control, const std::vector<uint8_t> &file) {
	std::vector<uint8_t> out = { control };
	out.insert(out.end(), file.begin(), file.end());
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	AGOSFuzz::writeSeedsOnRequest({
		seed(1, multipleSmf({ smfSong(0x40, 2), smfSong(0x42, 3) })),
		seed(2, smfSong(0x40, 2)),
		seed(2, gmfSong(smfSong(0x40, 2), 2, true)),
		seed(3, gmfSong(smfSong(0x40, 2), 4, false)),
	});
	FuzzInput input(data, size);
	const uint8_t control = input.frontByte();
	const std::vector<byte> file = input.rest();
	std::unique_ptr<MidiDriver> driver(createNullMidiDriver());
	AGOS::MidiPlayer player;
	player.setDriver(driver.get());
	if (player.open() != 0)
		return 0;
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	const int song = control >> 4;
	switch (control & 3) {
	case 0:
		player.loadXMIDI(in);
		break;
	case 1:
		player.loadMultipleSMF(in);
		break;
	case 2:
		player.loadSMF(in, song);
		break;
	default:
		player.loadSMF(in, song, true);
		break;
	}
	for (int track = 0; track < 4; track++) {
		player.startTrack(track);
		player.queueTrack(track + 1, (control & 4) != 0);
		for (int tick = 0; tick < 200; tick++)
			AGOS::MidiPlayer::onTimer(&player);
	}
	player.stop();
	return 0;
}
