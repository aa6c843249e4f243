// SND samples and ADL music of arbitrary bytes: the first byte picks the
// format and how the sample plays (repeats, rate, fade), the rest is the
// data; the players are read the way the mixer reads them, for a bounded
// number of samples. Nothing may read outside the data or hang.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_sound -runs=0

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "engines/gob/gob.h"
#include "engines/gob/music.h"
#include "engines/gob/sound.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/gob_fuzz.h"
#include "test/engines/gob/adl_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/sound_writer.h"
#include "test/support/test_system.h"

namespace {

// The players' time follows the samples mixed, the emulated chip's work
// (most of an input's time) the sample count: at 4410 Hz a song's first
// six seconds and a sample's first three take 6 and 3 buffers.
const int kRate = 4410;
const int kSongBuffers = 6, kSampleBuffers = 3;

struct Players {
	GobFixture::Rig rig;
	Gob::Snd *snd = nullptr;
	Gob::Adlib *adlib = nullptr;

	Players() {
		rig.system->setOutputSampleRate(kRate);
		snd = new Gob::Snd(rig.engine.get());
		adlib = new Gob::Adlib(rig.engine.get());
	}
};

std::vector<uint8_t> withControl(uint8_t control, const GobFixture::Bytes &data) {
	std::vector<uint8_t> seed(1, control);
	seed.insert(seed.end(), data.begin(), data.end());
	return seed;
}

void writeSeeds(const char *dir) {
	GobFixture::Bytes wave(600);
	for (size_t i = 0; i < wave.size(); i++)
		wave[i] = (byte)((i * 13) & 0xFF);
	writeSeedFile(dir, "snd-faded", withControl(0x1A, GobFixture::writeSnd(wave, 8000)));
	writeSeedFile(dir, "snd-slow", withControl(0x40, GobFixture::writeSnd(wave, 3000, 5000)));
	GobFixture::AdlMusic music;
	music.instruments = { GobFixture::audibleInstrument(), GobFixture::audibleInstrument() };
	music.events = { 0x00, 0x90, 0x3C, 0x10, 0xA0, 0x50, 0x05, 0xB0, 0x40, 0x05, 0xC1, 0x01, 0x02,
	                 0x01, 0x40, 0x30, 0x83, 0x10, 0x80, 0x04, 0xFF };
	writeSeedFile(dir, "adl", withControl(0x03, GobFixture::writeAdl(music)));
}

Players &players() {
	static Players *p = new Players();
	return *p;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	Players &p = players();
	FuzzInput input(data, size);
	const uint8_t control = input.frontByte();
	std::vector<byte> bytes = input.rest();
	std::vector<int16> out(4096);
	if (control & 1) {
		p.adlib->loadData(bytes.data(), (uint32)bytes.size());
		p.adlib->_repeat = (control & 2) ? -1 : 0;
		p.adlib->startMusic();
		for (int i = 0; i < kSongBuffers; i++)
			fuzzCheck(p.adlib->readSamples(out.data(), (int)out.size()) == (int)out.size());
		p.adlib->unloadMusic();
	} else {
		Gob::SoundSample sample;
		byte *owned = new byte[bytes.size() + 1];
		if (!bytes.empty())
			memcpy(owned, bytes.data(), bytes.size());
		if (sample.load(Gob::SoundSample::kTypeSnd, Gob::SoundSample::kSourceOwned, owned, (uint32)bytes.size())) {
			fuzzCheck(sample.size <= bytes.size() - 6);
			const int16 repeats = (control >> 1) & 3;
			const int16 fade = (control >> 3) & 7;
			p.snd->playSample(sample, repeats, (control & 0x40) ? 0 : (int16)(control * 97), fade);
			for (int i = 0; i < kSampleBuffers; i++)
				fuzzCheck(p.snd->readSamples(out.data(), (int)out.size()) <= (int)out.size());
			p.snd->stopSound(0);
		}
		sample.free();
	}
	return 0;
}
