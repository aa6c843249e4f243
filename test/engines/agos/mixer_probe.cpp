/*
 * Runs the mixer's callback by hand into a zeroed 16-bit buffer and scans both channels together
 * for the largest absolute sample.
 */
#include "test/engines/agos/mixer_probe.h"

#include "sound/mixer.h"

#include <stdlib.h>

#include <algorithm>
#include <vector>

namespace AGOSFixture {

int mixPeak(Audio::Mixer &mixer, int frames) {
	std::vector<int16> out(2 * frames, 0);
	Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)out.size() * 2);
	int peak = 0;
	for (int16 s : out)
		peak = std::max(peak, abs(s));
	return peak;
}

} // namespace AGOSFixture
