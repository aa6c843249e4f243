#ifndef TEST_ENGINES_KYRA_VOICE_WRITER_H
#define TEST_ENGINES_KYRA_VOICE_WRITER_H

// Voice files of the talkie release:
//
//   game.writeFile("007.VOC", vocVoice(4000));   // a square wave, 8 bits
//   game.writeFile("007.VO3", mp3Voice(20));      // 20 frames of silence

#include "common/types.h"

#include <vector>

std::vector<byte> vocVoice(int samples, int amplitude = 60);
// MPEG-1 layer III frames (44100 Hz, mono, 128 kbit/s) that decode to
// silence: a header and zero side information each.
std::vector<byte> mp3Voice(int frames);

#endif
