// Sky's MIDI music over arbitrary bytes: the first byte picks the player
// (bit 0: General MIDI or the MT-32 with its upload of timbres and
// patches) and, in its upper bits, the piece to start; the rest is the
// section's music file (its piece directory, the upload data and the
// channels' streams), on the data disk as section 1's. The section is
// switched to, the piece started and the player's timer run for a few
// seconds of music, with a change of volume on the way. Unknown commands
// in a stream rightly end the game, so the inputs play in a child
// (fuzz/fork_kit.h); a crash, a sanitizer report or a hang is a finding.
//
//   SKY_MIDI_SEEDS=<dir> fuzz_sky_midi -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "engines/sky/disk.h"
#include "engines/sky/music/midimusic.h"
#include "engines/sky/sky.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"

using namespace SkyFixture;

namespace {

// Section 1's music file on the data disk.
const uint16 kMusicFile = 60200 + 4;
// In the dinner table: the size field of the first entry (after the count,
// the number and the position), and its bit that keeps a file as stored.
const size_t kFirstEntrySize = 4 + 2 + 3;
const uint32 kNeverUnpack = 1u << 23;
// Timer calls: the driver's base tempo each.
const int kTicks = 600;

TempGameDir &gameDir() {
	static TempGameDir *dir = new TempGameDir("sky-fuzz-midi");
	return *dir;
}

// The game's files with the music file in place: the dinner table is made
// once (its 5099 entries written byte by byte cost as much as the music
// played) and only the music file's size changes in it.
void writeMusicFile(const TempGameDir &dir, const Bytes &file) {
	static const Bytes *table = nullptr;
	if (!table) {
		DataDisk d;
		d.add(kMusicFile, Bytes());
		table = new Bytes(dinnerTableBytes(d));
	}
	Bytes dnr = *table;
	// The music file is the first entry: its number, its position (0) and
	// its size, stored as it is: a packed file's header claims the size it
	// unpacks to, up to 16 MB, which the unpacker's own harness reaches;
	// here that size was most of the time an input took, and the music
	// player reads the input's bytes either way.
	const uint32 sizeWord = (uint32)file.size() | kNeverUnpack;
	for (int i = 0; i < 3; i++)
		dnr[kFirstEntrySize + i] = (byte)(sizeWord >> (8 * i));
	dir.writeFile("sky.dnr", dnr);
	dir.writeFile("sky.dsk", file);
}

void play(bool mt32, uint8 piece, const Bytes &file) {
	TempGameDir &dir = gameDir();
	// The players change nothing of the environment: it is set once.
	static bool environmentSet = false;
	if (!environmentSet) {
		resetEngineEnvironment(dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		environmentSet = true;
	}
	writeMusicFile(dir, file);
	Sky::Disk disk;
	RecordingMidiDriver *driver = new RecordingMidiDriver();
	std::unique_ptr<Sky::MusicBase> music;
	if (mt32)
		music.reset(new Sky::MT32Music(driver, &disk));
	else
		music.reset(new Sky::GmMusic(driver, &disk));
	music->switchSection(1);
	music->setVolume(100);
	music->startMusic(piece);
	for (int i = 0; i < kTicks; i++) {
		if (i == kTicks / 2)
			music->setVolume(20);
		Sky::MidiMusic::timerCall(music.get());
	}
	music->stopMusic();
}

// Program 5 on MIDI channel 2, a note of velocity 1, a loop, the end.
Bytes aNote() {
	return { 0, 0x82, 0, 0x92, 5, 0, 60, 1, 0x9C, 10, 0x90, 60, 4, 0x96, 90, 10, 0x98, 0 };
}

Bytes seed(bool mt32, uint8 piece, const Bytes &file) {
	Bytes out(1, (byte)((mt32 ? 1 : 0) | piece << 1));
	out.insert(out.end(), file.begin(), file.end());
	return out;
}

void writeSeeds(const char *dir) {
	MusicPiece one, two;
	one.channels = { aNote() };
	two.tempoA = 80;
	two.channels = { aNote(), { 0, 0x83, 0, 0x9B, 64, 0, 40, 100, 20, 0x90, 40, 0x91, 0 } };
	const Bytes file = midiMusicFile({ one, two }, { 0, 0x80 });
	writeSeedFile(dir, "general_midi", seed(false, 0, file));
	// An upload of one timbre at address 0x41 (packed runs), then the end
	// mark of the patches.
	const Bytes upload = { 1, 0x41, 5, 0x12, 0x85, 3, 0x86, 0, 0x23, 0x45, 0x67, 0x89, 0x7F, 0x80 };
	writeSeedFile(dir, "mt32", seed(true, 1, midiMusicFile({ one, two }, upload)));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("SKY_MIDI_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	gameDir();
	fuzzSystem();
	FuzzInput input(data, size);
	const uint8 control = input.frontByte();
	const Bytes file = input.rest();
	// Every input makes its disk and player afresh: one child plays input
	// after input.
	return ForkFuzz::runInReusedChild(1, [&] {
		fuzzSystem().setQuitHook(ForkFuzz::publishCounters);
		play(control & 1, (uint8)(control >> 1), file);
	}, data, size, "SKY_FUZZ_VERBOSE");
}
