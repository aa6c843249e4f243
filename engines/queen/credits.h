#ifndef QUEEN_CREDITS_H
#define QUEEN_CREDITS_H

#include "common/str.h"
#include "common/types.h"

namespace Queen {

class QueenEngine;

// The closing credits: a text script played page by page over the rooms of
// the ending cutaways, one step per frame.
class Credits {
public:
	// A script missing from the data file gives a warning and credits that
	// are not running.
	Credits(QueenEngine *vm, const char *filename);

	void update();
	void nextRoom();

	bool running() const { return _running; }

private:
	struct Line {
		int16 x, y;
		uint8 color;
		uint8 fontSize;
		Common::String text;
	};

	enum {
		MAX_PAGE_LINES = 19,
		ZONE_WIDTH = 106,
		ZONE_HEIGHT = 66,
		LINE_HEIGHT = 10
	};

	void addLine(const Common::String &text);
	void showPage();

	QueenEngine *_vm;
	Common::StringList _credits;
	bool _running;
	uint _lineNum;
	int _pause;
	int _justify;
	int _fontSize;
	int _color;
	int _zone;
	uint _count;
	Line _list[MAX_PAGE_LINES];
};

} // End of namespace Queen

#endif
