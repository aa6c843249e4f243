#include "engines/sword1/animation.h"

#include "common/debug.h"
#include "common/stream.h"

#include <ctype.h>
#include <stdlib.h>

namespace Sword1 {

const char *const sequenceNames[SEQUENCE_COUNT] = {
	"ferrari", "ladder", "steps", "sewer", "intro", "river", "truck", "grave", "montfcon", "tapestry",
	"ireland", "finale", "history", "spanish", "well", "candle", "geodrop", "vulture", "enddemo", "credits",
};

namespace {

enum { SUBTITLE_LINE_LENGTH = 120 };

const char *skipSpaces(const char *p) {
	while (*p && isspace((unsigned char)*p))
		p++;
	return p;
}

} // End of anonymous namespace

void readMovieTexts(Common::SeekableReadStream &in, const char *fileName, Common::Array<MovieText> &texts) {
	texts.clear();
	char line[SUBTITLE_LINE_LENGTH];
	int lineNo = 0;
	int32 lastEnd = -1;
	while (in.readLine(line, sizeof(line))) {
		lineNo++;
		if (!line[0] || line[0] == '#')
			continue;
		char *p;
		const uint16 startFrame = (uint16)strtoul(line, &p, 10);
		const uint16 endFrame = (uint16)strtoul(p, &p, 10);
		const char *text = skipSpaces(p);
		if (startFrame > endFrame) {
			warning("%s:%d: startFrame (%d) > endFrame (%d)", fileName, lineNo, startFrame, endFrame);
			continue;
		}
		if ((int32)startFrame <= lastEnd) {
			warning("%s:%d startFrame (%d) <= lastEnd (%d)", fileName, lineNo, startFrame, lastEnd);
			continue;
		}
		MovieText t;
		t.startFrame = startFrame;
		t.endFrame = endFrame;
		t.text = text;
		texts.push_back(t);
		lastEnd = endFrame;
	}
}

} // End of namespace Sword1
