#ifndef FUZZ_KYRA_FUZZ_MIXER_H
#define FUZZ_KYRA_FUZZ_MIXER_H

// One mixer for a whole fuzz run of the Kyra sound harnesses, made on
// first use once the kit's system exists.

#include "fuzz/fuzz_kit.h"
#include "sound/mixer.h"

inline Audio::Mixer &kyraFuzzMixer() {
	static Audio::Mixer *mixer = nullptr;
	if (!mixer) {
		fuzzSystem();
		mixer = new Audio::Mixer();
	}
	return *mixer;
}

#endif
