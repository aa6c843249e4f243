#include "engines/queen/credits.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/queen/display.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

namespace Queen {

Credits::Credits(QueenEngine *vm, const char *filename)
	: _vm(vm), _running(true), _lineNum(0), _pause(0), _justify(0), _fontSize(0), _color(0), _zone(0), _count(0) {
	if (!_vm->resource()->fileExists(filename)) {
		warning("Credits script '%s' is missing", filename);
		_running = false;
		return;
	}
	_vm->resource()->loadTextFile(filename, _credits);
}

void Credits::nextRoom() {
	if (_pause == -1) {
		_pause = 0;
		_vm->display()->eraseTextRows(0, 199);
	}
}

void Credits::addLine(const Common::String &text) {
	// The game's pages stay well within the list; a script that overflows
	// it cannot be shown as written.
	assert(_count < ARRAYSIZE(_list));
	Line &line = _list[_count];
	line.text = text;
	line.color = (uint8)_color;
	line.fontSize = (uint8)_fontSize;

	const int width = _vm->display()->textWidth(text.c_str());
	const int column = _zone % 3;
	int x;
	switch (_justify) {
	case 1:
		x = MAX(column * ZONE_WIDTH + 54 - width / 2, 8);
		break;
	case 2:
		x = column * ZONE_WIDTH + 100 - width;
		break;
	default:
		x = column * ZONE_WIDTH + 8;
		break;
	}
	// A right-justified line wider than its column would start left of the
	// screen.
	line.x = (int16)MAX(x, 0);
	line.y = (int16)((_zone / 3) * ZONE_HEIGHT + LINE_HEIGHT * _count);
	++_count;
}

void Credits::showPage() {
	Display *display = _vm->display();
	const uint8 savedColor = display->textCurrentColor();
	for (uint i = 0; i < _count; ++i) {
		display->textCurrentColor(_list[i].color);
		// Rows below the screen are dropped by the text overlay.
		display->setText(_list[i].x, _list[i].y, _list[i].text.c_str());
	}
	display->textCurrentColor(savedColor);
	_count = 0;
}

void Credits::update() {
	if (!_running)
		return;
	if (_pause > 0) {
		if (--_pause == 0)
			_vm->display()->eraseTextRows(0, 199);
		return;
	}
	if (_pause == -1)
		return;

	for (;;) {
		if (_lineNum >= _credits.size()) {
			_running = false;
			return;
		}
		const Common::String &line = _credits[_lineNum++];
		const char *text = line.c_str();
		if (strncmp(text, "EN", 2) == 0) {
			_running = false;
			return;
		}
		if (text[0] != '.' || text[1] == '\0') {
			addLine(line);
			continue;
		}
		const char number = line.size() > 3 ? text[3] : '\0';
		// A pause counts in tens of frames; a number beyond the longest the
		// game could mean is held there rather than overflowing.
		const long longest = 1000000;
		const int argument = number ? (int)CLIP<long>(strtol(text + 3, nullptr, 10), -longest, longest) : 0;
		switch (tolower((uint8)text[1])) {
		case 'l':
			_justify = 0;
			break;
		case 'c':
			_justify = 1;
			break;
		case 'r':
			_justify = 2;
			break;
		case 's':
			_fontSize = 0;
			break;
		case 'b':
			_fontSize = 1;
			break;
		case 'i':
			_color = argument;
			if (_vm->resource()->getPlatform() == Common::kPlatformAmiga)
				_color &= 31;
			break;
		case '1': case '2': case '3':
		case '4': case '5': case '6':
		case '7': case '8': case '9':
			_zone = text[1] - '1';
			break;
		case 'p':
			_pause = argument * 10;
			if (_pause == 0)
				_pause = -1;
			showPage();
			return;
		default:
			break;
		}
	}
}

} // End of namespace Queen
