#ifndef TEST_ENGINES_AGOS_MIXER_PROBE_H
#define TEST_ENGINES_AGOS_MIXER_PROBE_H

// What the mixer gives out: the loudest output sample of a number of
// stereo frames mixed now.
//
//   int peak = mixPeak(mixer, 512);

namespace Audio {
class Mixer;
}

namespace AGOSFixture {

int mixPeak(Audio::Mixer &mixer, int frames);

} // namespace AGOSFixture

#endif
