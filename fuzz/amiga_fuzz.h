#ifndef FUZZ_AMIGA_FUZZ_H
#define FUZZ_AMIGA_FUZZ_H

// What the Amiga player harnesses share: the kit's platform for Paula's
// mutex, and a bounded playback that checks the stream fills every buffer.

#include "fuzz/fuzz_kit.h"
#include "sound/audiostream.h"

inline void installFuzzSystem() {
	fuzzSystem();
}

// Plays a few buffers (fewer once the stream ends) and deletes the stream.
inline void playSome(Audio::AudioStream *s) {
	if (!s)
		return;
	int16 out[2048];
	for (int i = 0; i < 8 && !s->endOfData(); i++)
		fuzzCheck(s->readSamples(out, 2048) == 2048);
	delete s;
}

#endif
