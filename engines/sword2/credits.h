#ifndef SWORD2_CREDITS_H
#define SWORD2_CREDITS_H

// The lines of the end credits' text file ("credits.clu"), each with its
// place on the roll. Screen::runCredits rolls them; the reader stands apart
// so that it can be driven on a file alone.

#include "common/array.h"
#include "common/stream.h"
#include "common/types.h"

namespace Sword2 {

enum CreditsLineType {
	kLineLeft = 0,
	kLineCentre = 1,
	kLineRight = 2
};

struct CreditsLine {
	const char *text;  // in the text the reader was given
	int type;
	int top;
	int height;
	byte *sprite;
	bool freed;
};

// The longest line the file may hold; a longer one is read in pieces.
const int kCreditsLineLength = 79;

// The lines of f from where it stands, the logo (a line of only "@")
// logoHeight high; gives the top of the roll's end. A paragraph without a
// caret is centred. The file is read whole into text, where each line is
// ended in place and stays for the lines to point to (a roll of tens of
// thousands of lines spent its time copying each into a string of its
// own). The lines are added after those lines holds already, its storage
// grown by doubling: a file of many short lines filled an array growing by
// a fixed step in quadratic time.
int readCreditsText(Common::SeekableReadStream &f, int logoHeight, Common::Array<char> &text,
                    Common::Array<CreditsLine> &lines);

} // End of namespace Sword2

#endif
