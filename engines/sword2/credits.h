#ifndef SWORD2_CREDITS_H
#define SWORD2_CREDITS_H

// The lines of the end credits' text file ("credits.clu"), each with its
// place on the roll. Screen::runCredits rolls them; the reader stands apart
// so that it can be driven on a file alone.

#include "common/file.h"
#include "common/str.h"
#include "common/types.h"

#include <vector>

namespace Sword2 {

enum CreditsLineType {
	kLineLeft = 0,
	kLineCentre = 1,
	kLineRight = 2
};

struct CreditsLine {
	Common::String text;
	int type;
	int top;
	int height;
	byte *sprite;
	bool freed;
};

// The longest line the file may hold; a longer one is read in pieces.
const int kCreditsLineLength = 79;

// The lines of f, the logo (a line of only "@") logoHeight high; gives the
// top of the roll's end. A paragraph without a caret is centred. The
// lines go into a vector, which grows by doubling: a file of many short
// lines filled an array growing by a fixed step in quadratic time.
int readCreditsText(Common::File &f, int logoHeight, std::vector<CreditsLine> &lines);

} // End of namespace Sword2

#endif
