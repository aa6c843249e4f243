// Queen's sounds over arbitrary bytes, chosen by the first byte: a speech
// entry of the data file with its SB header, played and mixed for a while,
// or the music file "AQ.RL" (its song table and songs), whose songs the
// input's next bytes choose and which is then played and mixed. The entry
// goes into a rebuilt data file beside the tables every game has. Nothing
// may read out of bounds or hang.
//
//   QUEEN_SOUND_SEEDS=<dir> fuzz_queen_sound -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "engines/queen/music.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "fuzz/fuzz_kit.h"
#include "sound/mixer.h"
#include "test/engines/queen/game_dir.h"
#include "test/engines/queen/game_world.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"

namespace {

enum Kind {
	kSpeech,
	kMusic,
	kKinds
};

const char *const kSpeechBase = "1000SSSS";

std::vector<uint8_t> withKind(Kind kind, const std::vector<uint8_t> &bytes) {
	std::vector<uint8_t> seed(1, (uint8_t)kind);
	seed.insert(seed.end(), bytes.begin(), bytes.end());
	return seed;
}

void writeSeeds(const char *dir) {
	for (int version : { 104, 110 }) {
		ByteWriter sb;
		sb.le16(0).le16(version);
		const int header = version == 104 ? Queen::SBSound::SB_HEADER_SIZE_V104 : Queen::SBSound::SB_HEADER_SIZE_V110;
		for (int i = 4; i < header; i++)
			sb.u8(0);
		for (int i = 0; i < 400; i++)
			sb.u8((uint8_t)(128 + ((i / 10) % 2 ? 60 : -60)));
		writeSeedFile(dir, version == 104 ? "speech_v104" : "speech_v110", withKind(kSpeech, sb.bytes()));
	}
	// Songs 1 and 3, then the file.
	std::vector<uint8_t> music = { 1, 3 };
	const std::vector<byte> file = QueenGame::musicFile(4);
	music.insert(music.end(), file.begin(), file.end());
	writeSeedFile(dir, "music", withKind(kMusic, music));
}

struct Rig {
	QueenFixture::QueenGameDir game;
	Audio::Mixer mixer;

	Rig() {
		fuzzSystem().setMixer(&mixer);
		mixer.setReady(true);
		resetEngineEnvironment(game.path());
	}
};

void mixAWhile(Audio::Mixer &mixer) {
	byte samples[4 * 1024];
	for (int block = 0; block < 8; block++)
		Audio::Mixer::mixCallback(&mixer, samples, sizeof(samples));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("QUEEN_SOUND_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// The mixer asks for the platform when it is made.
	fuzzSystem();
	static Rig *rig = new Rig();
	FuzzInput input(data, size);
	const Kind kind = (Kind)(input.frontByte() % kKinds);
	std::vector<QueenFixture::Entry> entries = QueenFixture::defaultEntries("PEM10");
	uint8_t songs[2] = { 0, 0 };
	if (kind == kMusic) {
		songs[0] = input.frontByte();
		songs[1] = input.frontByte();
		entries.push_back({ "AQ.RL", input.rest() });
	} else {
		entries.push_back({ std::string(kSpeechBase) + ".SB", input.rest() });
	}
	rig->game.writeRebuilt("PEM10", entries);

	std::unique_ptr<Queen::Resource> resource(new Queen::Resource());
	{
		Queen::SBSound sound(&rig->mixer, resource.get(), nullptr, nullptr);
		if (kind == kMusic) {
			for (uint8_t song : songs) {
				sound.music()->playSong(song);
				mixAWhile(rig->mixer);
			}
			sound.music()->stopMusic();
		} else {
			sound.playSpeech(kSpeechBase);
			mixAWhile(rig->mixer);
			sound.stopSpeech();
		}
	}
	rig->mixer.stopAll();
	return 0;
}
