/*
 * Turns a tap on a 320 x 40 keyboard bitmap into a key event by computing the cell from the
 * coordinates, with no object per key.
 */
#include "backends/wince/CEgui/PanelKeyboard.h"

namespace CEGUI {

PanelKeyboard::PanelKeyboard(uint16 resourceNumber) : Toolbar() {
	setBackground(resourceNumber);
}

PanelKeyboard::~PanelKeyboard() {
}

int PanelKeyboard::keyAt(int x, int y) const {
	const bool upper = y < _y + 20;
	if (x >= 4 && x <= 184) {
		// Cells are 14 pixels wide and columns count from 1: x 4 to 17 give 1, 18 gives 2 and 184
		// gives 13, the last letter.
		const int column = (x + 10) / 14;
		return (upper ? "abcdefghijklm" : "nopqrstuvwxyz")[column - 1];
	}
	if (x >= 191 && x <= 255) {
		const int column = (x - 177) / 14;
		return (upper ? "12345" : "67890")[column - 1];
	}
	if (x >= 263 && x <= 300) {
		static const int upperSpecial[3] = { 27, 273, 32 };
		static const int lowerSpecial[3] = { 276, 274, 275 };
		const int column = (x - 249) / 14;
		return (upper ? upperSpecial : lowerSpecial)[column - 1];
	}
	if (x >= 302 && x <= 316)
		return upper ? 8 : 10;
	return 0;
}

bool PanelKeyboard::action(int x, int y, bool pushed) {
	if (!checkInside(x, y))
		return false;
	const int key = keyAt(x, y);
	if (key == 0)
		return false;
	_key.setAscii(key);
	_key.setKeycode(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key);
	return CEEventInjector::pushKey(_key, pushed);
}

} // End of namespace CEGUI
