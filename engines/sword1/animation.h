#ifndef SWORD1_ANIMATION_H
#define SWORD1_ANIMATION_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Sword1 {

enum { SEQUENCE_COUNT = 20 };

// The cut-scenes by number: the base name of their video, audio and
// subtitle files.
extern const char *const sequenceNames[SEQUENCE_COUNT];

// One subtitle of a cut-scene: shown from its start frame up to the frame
// before its end frame.
struct MovieText {
	uint16 startFrame;
	uint16 endFrame;
	Common::String text;
};

// Reads a sequence's subtitle file (fileName for the warnings): lines of
// "start end text", in frame order; empty lines and lines beginning with
// "#" are skipped, and so are lines out of order, with a warning.
void readMovieTexts(Common::SeekableReadStream &in, const char *fileName, Common::Array<MovieText> &texts);

} // End of namespace Sword1

#endif
