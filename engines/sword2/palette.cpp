// The palette: the room's or a palette resource's, shown at once or faded
// in and out over time, darkened for the pause; and the match table that
// finds the nearest palette colour of a mixed colour.

#include "common/system.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"

#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/palette";

// The control panel's palette never becomes the one to go back to.
const int32 kControlPanelPalette = 261;
// Index of the script variable that setFullPalette reads for the current location.
const uint32 kCurrentLocation = 62;
// In this location a palette resource gives way to the room's palette.
const int32 kRoomPaletteLocation = 13;
const uint32 kMinFadeStepMs = 26;
const float kRoomFadeSeconds = 0.75f;

} // End of anonymous namespace

// Sends all 256 entries to the display without touching _colours, so a fade can show scaled copies
// while the target palette stays intact. The whole view is marked for redraw.
void Screen::showPalette(const byte *colours) {
	_vm->system()->setPalette(colours, 0, 256);
	_fullRedraw = true;
}

// Entries take four bytes each, of which the fades scale the first three. With a mode other than
// RDPAL_INSTANT the colours are only stored, and a later fade brings them to the display.
void Screen::setColours(int first, int noEntries, const byte *table, int mode) {
	SWORD2_ASSERT(noEntries > 0, kFile);
	if (first < 0 || first + noEntries > 256)
		error("Palette entries %d to %d do not exist", first, first + noEntries - 1);
	memcpy(_colours + 4 * first, table, 4 * noEntries);
	if (mode == RDPAL_INSTANT) {
		_vm->system()->setPalette(_colours + 4 * first, first, noEntries);
		_fullRedraw = true;
	}
}

// Both -1 and 0 mean going back to the last palette resource, except in location 13, where 0 picks
// the room's own palette and only -1 goes back. If no resource is remembered, _paletteResource is
// 0 and the room's palette is used as well.
void Screen::setFullPalette(int32 palRes) {
	if (_vm->_logic->getVar(kCurrentLocation) == kRoomPaletteLocation) {
		if (palRes == -1)
			palRes = (int32)_paletteResource;
	} else if (palRes == -1 || palRes == 0) {
		palRes = (int32)_paletteResource;
	}

	if (palRes) {
		const uint32 res = (uint32)palRes;
		// Braced initialisers run from left to right, so the resource is loaded before fetchLen
		// asks for its length.
		ResourceData pal = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
		if (_vm->_resman->fetchType(pal.data) != PALETTE_FILE)
			error("Assertion failed _vm->_resman->fetchType(pal) == PALETTE_FILE (%s, %d)", kFile, __LINE__);
		byte *colours = resourceBytes(pal, 0, PALETTE_SIZE);
		// Forces colour 0 to black in the loaded resource itself, before the copy is taken.
		colours[0] = colours[1] = colours[2] = colours[3] = 0;
		setColours(0, 256, colours, RDPAL_INSTANT);
		_vm->_resman->releaseResource(res);
		if (palRes != kControlPanelPalette)
			_paletteResource = res;
		return;
	}
	// The room's screen brings its own match table, which has to be replaced together with the
	// colours.
	if (!_roomInfo.roomResource)
		error("setFullPalette(0) called, but no current screen available!");
	const uint32 room = _roomInfo.roomResource;
	ResourceData screen = { _vm->_resman->openResource(room), _vm->_resman->fetchLen(room), room };
	memcpy(_matchTable, screenMatchTable(screen), MATCH_TABLE_SIZE);
	setColours(0, 256, screenPalette(screen), RDPAL_INSTANT);
	_vm->_resman->releaseResource(room);
	_paletteResource = 0;
}

void Screen::fadeInRoomPalette() {
	// A running fade scales _colours at each step and makes fadeIn refuse to start, so it has to
	// end first.
	awaitFade();
	const uint32 room = _roomInfo.roomResource;
	if (room) {
		ResourceData screen = { _vm->_resman->openResource(room), _vm->_resman->fetchLen(room), room };
		memcpy(_matchTable, screenMatchTable(screen), MATCH_TABLE_SIZE);
		setColours(0, 256, screenPalette(screen), RDPAL_FADE);
		_vm->_resman->releaseResource(room);
	}
	_paletteResource = 0;
	fadeIn(kRoomFadeSeconds);
	_roomInfo.paletteFlag = 0;
}

// Takes seconds and keeps milliseconds: 0.75 becomes 750. It only records the start; fadeStep does
// the work.
int32 Screen::fadeIn(float time) {
	if (_fadeState != RDFADE_NONE && _fadeState != RDFADE_BLACK)
		return FADE_INCOMPLETE;
	_fadeLength = (uint32)(time * 1000);
	_fadeState = RDFADE_UP;
	_fadeStart = _vm->getMillis();
	return DRAW_OK;
}

int32 Screen::fadeOut(float time) {
	if (_fadeState != RDFADE_NONE && _fadeState != RDFADE_BLACK)
		return FADE_INCOMPLETE;
	_fadeLength = (uint32)(time * 1000);
	_fadeState = RDFADE_DOWN;
	_fadeStart = _vm->getMillis();
	return DRAW_OK;
}

void Screen::awaitFade() {
	// Quitting also ends the wait, so the fade may still be unfinished on return.
	while ((_fadeState == RDFADE_UP || _fadeState == RDFADE_DOWN) && !_vm->shouldQuit()) {
		showFrame(true);
		_vm->system()->delayMillis(20);
	}
}

void Screen::fadeStep() {
	// One clock of the last step for the whole program.
	static uint32 previousTime = 0;
	if (_fadeState != RDFADE_UP && _fadeState != RDFADE_DOWN)
		return;
	const uint32 now = _vm->getMillis();
	if (now - previousTime < kMinFadeStepMs)
		return;
	previousTime = now;

	byte shown[PALETTE_SIZE];
	int16 multiplier;
	if (_fadeState == RDFADE_UP) {
		// Testing the end first keeps the divisions below away from a zero length and the
		// multiplier of a rising fade below 256.
		if (now >= _fadeStart + _fadeLength) {
			_fadeState = RDFADE_NONE;
			showPalette(_colours);
			return;
		}
		// A fixed-point factor where 256 is full brightness: 300 ms into a fade of 750 ms gives
		// 102, and a component of 200 is shown as 200 * 102 >> 8 = 79.
		multiplier = (int16)(((now - _fadeStart) * 256) / _fadeLength);
	} else {
		if (now >= _fadeStart + _fadeLength) {
			// Only the display goes black. _colours keeps its values, so a later fadeIn can bring
			// the same palette back.
			_fadeState = RDFADE_BLACK;
			memset(shown, 0, sizeof(shown));
			showPalette(shown);
			return;
		}
		multiplier = (int16)(((_fadeStart + _fadeLength - now) * 256) / _fadeLength);
	}
	for (int i = 0; i < 256; i++) {
		for (int c = 0; c < 3; c++)
			shown[4 * i + c] = (byte)((_colours[4 * i + c] * multiplier) >> 8);
		shown[4 * i + 3] = 0;
	}
	showPalette(shown);
}

// Halves the stored colours themselves, so a second call darkens them again; loading a palette
// anew restores them.
void Screen::darkenPalette() {
	for (int i = 0; i < 256; i++)
		for (int c = 0; c < 3; c++)
			_colours[4 * i + c] >>= 1;
	showPalette(_colours);
}

} // End of namespace Sword2
