// Klerm voice files over arbitrary bytes: the input's first byte picks the
// form (plain, MP3 or Ogg Vorbis with an index) and the rest is the file,
// opened at the start; two lines at offsets the next bytes give are spoken
// and mixed. A fatal error is a right answer to a bad file; a crash, a
// sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <vector>

#include "common/endian.h"
#include "engines/klerm/sound.h"
#include "fuzz/klerm_fuzz.h"
#include "sound/mixer.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/support/voc_writer.h"

namespace {

const char *const kNames[3] = {"monkey2.sou", "monkey2.so3", "monkey2.sog"};

void writeSeeds(const char *dir) {
	KlermTest::VoiceFile voice;
	std::vector<byte> samples(400);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = (byte)(128 + ((i / 10) % 2 ? 60 : -60));
	voice.add({10, 20}, TestSupport::vocFile(samples, 11025));
	voice.add({5}, TestSupport::vocFile(samples, 11025));
	std::vector<byte> plain = {0};
	plain.insert(plain.end(), voice.bytes.begin(), voice.bytes.end());
	KlermFuzz::writeSeed(dir, "plain", plain);
	std::vector<byte> indexed = {1};
	const std::vector<byte> c = voice.compressed({{1, 2, 3, 4}, {5, 6}});
	indexed.insert(indexed.end(), c.begin(), c.end());
	KlermFuzz::writeSeed(dir, "indexed", indexed);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const std::vector<byte> file(data + 1, data + size);
	return KlermFuzz::runInReusedChild(data, size, [&] {
		// The game is started once per child and its voice file opened
		// anew for every input, as the engine's own set-up opens it:
		// starting the game cost most of an input's time. A fatal error
		// leaves the game as it stood: the next input starts it again.
		static KlermTarget *t = nullptr;
		static Audio::Mixer *mixer = nullptr;
		static Klerm::KlermEngine *e = nullptr;
		static bool playing = false;
		if (playing || !t) {
			delete t;
			delete mixer;
			t = new KlermTarget();
			mixer = new Audio::Mixer();
			mixer->setReady(true);
			t->system.setMixer(mixer);
			KlermTest::Assembler boot;
			boot.breakHere();
			t->write(KlermTarget::bootGame(boot));
			e = t->start();
		}
		if (!e)
			return;
		playing = true;
		for (const char *name : kNames)
			unlink(t->dir.file(name).c_str());
		t->dir.writeFile(kNames[data[0] % 3], file);
		e->_sound->setupSound();
		// Lines where the file's first words and its start say they are.
		const uint32 first = file.size() >= 8 ? READ_BE_UINT32(&file[4]) : 0;
		const uint32 lengths[2] = {file.size() >= 12 ? READ_BE_UINT32(&file[8]) & 0xFFFF : 8, 12};
		const uint32 offsets[2] = {first, 0};
		std::vector<int16> out(2 * 2048);
		for (int line = 0; line < 2; line++) {
			e->_sound->queueTalkSound(offsets[line], lengths[line], 2);
			e->_sound->queueTalkSound(offsets[line], lengths[line], 1, line);
			for (int i = 0; i < 5; i++) {
				e->_sound->processSound();
				Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)out.size() * 2);
			}
		}
		e->_sound->stopTalkSound();
		mixer->stopAll();
		playing = false;
	});
}
