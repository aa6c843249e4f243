// Touche's speech files over arbitrary bytes, chosen by the first byte:
// a group's file "V1" or the objects' file "OBJ" (a table of offset and size
// pairs, then VOC data), or a compressed speech file "TOUCHE.SOG" or
// "TOUCHE.SO3" (a table of group offsets, each group a table of offset and
// size pairs, then Vorbis or MP3 data). The segments the next bytes name
// are started and mixed for a while. The engine opens the objects' and the
// compressed files with its archive, so the archive is opened again with
// the file, and once more without it afterwards. Nothing may read out of bounds
// or hang.
//
//   TOUCHE_SPEECH_SEEDS=<dir> fuzz_touche_speech -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "fuzz/touche_fuzz_rig.h"
#include "sound/mixer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

namespace {

enum Kind {
	kGroupFile,
	kObjectFile,
	kVorbisFile,
	kMp3File,
	kKinds
};

const char *const kFileNames[kKinds] = { "V1", "OBJ", "TOUCHE.SOG", "TOUCHE.SO3" };
// Segments at and above this number are the objects'.
const int kObjectSegments = 750;

// A VOC file of one block of 8-bit samples.
std::vector<uint8_t> vocFile() {
	ByteWriter w;
	w.tag("Creative Voice File").u8(0x1A).le16(26).le16(0x010A).le16(0x1129);
	const int samples = 200;
	w.u8(1).le24(samples + 2).u8(256 - 1000000 / 11025).u8(0);
	for (int i = 0; i < samples; i++)
		w.u8((uint8_t)(128 + ((i / 8) % 2 ? 50 : -50)));
	w.u8(0);
	return w.bytes();
}

void writeSeeds(const char *dir) {
	const std::vector<uint8_t> voc = vocFile();
	for (Kind kind : { kGroupFile, kObjectFile }) {
		ByteWriter w;
		// Segments 0 and 1; the input's first segment numbers pick them.
		w.u8((uint8_t)kind).u8(0).u8(1);
		w.le32(16).le32((uint32)voc.size()).le32(16).le32((uint32)voc.size()).raw(voc);
		writeSeedFile(dir, kind == kGroupFile ? "group_file" : "object_file", w.bytes());
	}
	// Group 1 at 564, its segment 0 a few bytes that no decoder takes.
	ByteWriter compressed;
	compressed.u8(kVorbisFile).u8(0).u8(1);
	compressed.le32(0).le32(0).le32(564);
	for (int g = 2; g < 140; g++)
		compressed.le32(0);
	compressed.le32(572).le32(8).tag("OggS").le32(0);
	writeSeedFile(dir, "compressed", compressed.bytes());
}

void mixAWhile(Audio::Mixer &mixer) {
	byte samples[4 * 512];
	for (int block = 0; block < 6; block++)
		Audio::Mixer::mixCallback(&mixer, samples, sizeof(samples));
}

struct Rig {
	Audio::Mixer *mixer;
	ToucheFixture::Rig *touche;

	Rig() {
		TestSystem &system = toucheFuzzSystem();
		mixer = new Audio::Mixer();
		mixer->setReady(true);
		system.setMixer(mixer);
		touche = &toucheFuzzRig(kSmallGame);
	}
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("TOUCHE_SPEECH_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static Rig *rig = new Rig();
	Touche::ToucheEngine *e = rig->touche->engine.get();
	FuzzInput input(data, size);
	const Kind kind = (Kind)(input.frontByte() % kKinds);
	const int segments[2] = { input.frontByte(), input.frontByte() };
	const std::string name = kFileNames[kind];
	rig->touche->game->writeFile(name, input.rest());

	// The objects' and the compressed files are opened with the archive.
	const bool reopen = kind != kGroupFile;
	if (reopen) {
		e->res_closeArchive();
		e->res_openArchive();
	}
	e->_speechTextMode = 1;
	e->res_loadSpeech(1);
	for (int segment : segments) {
		e->res_loadSpeechSegment(kind == kObjectFile ? kObjectSegments + segment : segment);
		mixAWhile(*rig->mixer);
		e->res_stopSpeech();
	}
	rig->mixer->stopAll();

	remove((rig->touche->game->path() + "/" + name).c_str());
	if (reopen) {
		e->res_closeArchive();
		e->res_openArchive();
	}
	return 0;
}
