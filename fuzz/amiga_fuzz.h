#ifndef FUZZ_AMIGA_FUZZ_H
#define FUZZ_AMIGA_FUZZ_H

// What the Amiga player harnesses share: a platform for Paula's mutex, and a
// bounded playback that checks the stream fills every buffer.

#include "backends/sdl/sdl_system.h"
#include "sound/audiostream.h"

// The SDL system makes mutexes without starting SDL; it lives for the run.
inline void installFuzzSystem() {
	g_system = new OSystem_SDL();
}

// Plays a few buffers (fewer once the stream ends) and deletes the stream.
inline void playSome(Audio::AudioStream *s) {
	if (!s)
		return;
	int16 out[2048];
	for (int i = 0; i < 8 && !s->endOfData(); i++)
		if (s->readSamples(out, 2048) != 2048)
			__builtin_trap();
	delete s;
}

#endif
