#ifndef TEST_SUPPORT_SOUND_FIXTURES_H
#define TEST_SUPPORT_SOUND_FIXTURES_H

// The compressed sound fixtures of test/data/sound (made by its
// make_fixtures.sh) and a temporary directory to lay them out under other
// names.

#include "common/file.h"
#include "sound/audiostream.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// 3.2 s of a 440 Hz sine, mono, 22050 Hz.
#define SOUND_FIXTURE_MP3 "sine440_22050_mono.mp3"
// 2.0 s of 440 Hz left and 880 Hz right, 11025 Hz.
#define SOUND_FIXTURE_OGG "sine_11025_stereo.ogg"

inline std::string soundFixturePath(const std::string &name) {
	return std::string(ZZ_SOURCE_DIR) + "/test/data/sound/" + name;
}

inline std::vector<unsigned char> readSoundFixture(const std::string &name) {
	std::ifstream in(soundFixturePath(name), std::ios::binary);
	std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The fixtures are committed: a missing one is a broken checkout.
	if (data.empty()) {
		fprintf(stderr, "The sound fixture %s cannot be read\n", soundFixturePath(name).c_str());
		abort();
	}
	return data;
}

// A compressed format's file factory: a stream of an open file that it then
// owns, played from a start time for a duration, a number of times.
typedef Audio::AudioStream *(*SoundFileDecoder)(Common::File *file, bool disposeAfterUse, uint32 startTime,
                                                uint32 duration, uint numLoops);

// decode's stream of the file at path; the run ends when the file cannot be
// opened.
inline Audio::AudioStream *openSoundFile(SoundFileDecoder decode, const std::string &path, uint32 start = 0,
                                         uint32 duration = 0, uint loops = 1) {
	Common::File *file = new Common::File();
	if (!file->open(Common::String(path.c_str()))) {
		fprintf(stderr, "Cannot open %s\n", path.c_str());
		abort();
	}
	return decode(file, true, start, duration, loops);
}

#endif
