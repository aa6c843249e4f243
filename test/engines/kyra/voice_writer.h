#ifndef TEST_ENGINES_KYRA_VOICE_WRITER_H
#define TEST_ENGINES_KYRA_VOICE_WRITER_H

// Voice files of the talkie release:
//
//   game.writeFile("007.VOC", vocVoice(4000));   // a square wave, 8 bits

#include "common/types.h"

#include <vector>

std::vector<byte> vocVoice(int samples, int amplitude = 60);

#endif
