// Sword2 speech and music clusters over arbitrary bytes: the first byte
// chooses the cluster's extension (plain, MP3 or Vorbis) and whether the
// music loops; the rest is the cluster file. Every sample id the index
// could name is opened and read, and a music track is played with its
// fades; nothing may read out of bounds, allocate without bound or spin.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "engines/sword2/sound.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sword2_fuzz.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

using namespace Sword2Fixture;

const char *const kExtensions[] = { "clu", "cl3", "clg" };

void writeSeeds(const char *dir) {
	Bytes seed(1, 0);
	const Bytes cluster = plainAudioCluster({ cluSamples(1000, 300), { 0x10, 0x00, 0x77, 0x7f, 0x0f, 0xf7 } });
	seed.insert(seed.end(), cluster.begin(), cluster.end());
	Sword2Fuzz::writeSeed(dir, "plain_two_samples", seed);
}

TempGameDir &fuzzDir() {
	static TempGameDir *dir = new TempGameDir("sword2-audio-fuzz");
	return *dir;
}

void drain(Audio::AudioStream *s, int limit) {
	int16 buf[512];
	for (int i = 0; i < limit; i++)
		if (s->readSamples(buf, 512) <= 0)
			break;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Sword2Fuzz::writeSeedsOnRequest(writeSeeds);
	fuzzSystem();
	TempGameDir &dir = fuzzDir();
	FuzzInput in(data, size);
	const uint8_t control = in.frontByte();
	const Bytes cluster = in.rest();
	dir.clear();
	const std::string name = std::string("music1.") + kExtensions[(control & 3) % 3];
	dir.writeFile(name, cluster);
	resetEngineEnvironment(dir.path());

	Sword2::AudioClusterFile fh;
	for (uint32 id = 0; id < 4; id++) {
		uint32 count = 0;
		std::unique_ptr<Audio::AudioStream> s(Sword2::getAudioStream(&fh, "music", 1, id, &count));
		if (s)
			drain(s.get(), 64);
	}
	Sword2::MusicInputStream music(1, &fh, control >> 4, (control & 4) != 0);
	drain(&music, 64);
	music.startFadeOut();
	drain(&music, 400);
	fuzzCheck(music.isFinished() || !music.hasDecoder() || music.fadeState() > 0);
	return 0;
}
