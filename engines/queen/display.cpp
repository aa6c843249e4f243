/*
 * Builds each picture of the game in memory and sends it, with its colours, to the system's
 * screen. composeFrame lays the scrolled backdrop and the panel into _screenBuf, sprites and boxes
 * go over them, and update adds the texts and copies what changed, so the calls must come in that
 * order. Colours are held twice: _pal.room is how the room is meant to look, _pal.screen what is
 * shown, and glow, luminance and lights derive the second from the first. Changes gather as one
 * dirty colour range and as a counter for each screen block, which update uses up.
 */
#include "engines/queen/display.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "graphics/cursorman.h"
#include "engines/queen/fonts.h"
#include "engines/queen/input.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"

#include <string.h>

namespace Queen {

namespace {

const uint8 kInkColorsPC[INK_COUNT] = { 226, 248, 243, 255, 225, 7, 14, 16 };
const uint8 kInkColorsAmiga[INK_COUNT] = { 146, 160, 158, 161, 145, 145, 161, 0 };

const int kOutlineOffsets[8][2] = {
	{ -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 }
};

// Rooms 90 to 94 and 115 to 125 skip the stepped fades: palFadeIn leaves their colours to the next
// update, palFadeOut blackens them in one go, and dynalumInit loads no luminance files for them.
bool isFadeExempt(uint16 room) {
	return (room >= 90 && room <= 94) || (room >= 115 && room <= 125);
}

// Rooms 114 to 125 own all 256 colours. Elsewhere a fade stops at colour 223, so 224 to 255 keep
// their look through a room change. Room 114 has the full palette and still fades, as isFadeExempt
// starts at 115.
int roomColourCount(uint16 room) {
	return (room >= 114 && room <= 125) ? 256 : 224;
}

// Colour cycling: on each call for its room a range of the screen palette
// turns by one entry, on every call or only on some.
enum CycleWhen {
	// Must stay 0: a table row that names fewer than five cycles leaves the rest zeroed, and those
	// slots then never turn.
	CYCLE_NEVER = 0,
	CYCLE_EVERY_CALL,
	CYCLE_ODD_CALLS,
	CYCLE_EVEN_CALLS,
	CYCLE_THREE_CALLS_OF_FOUR  // all but every fourth
};

struct ColourCycle {
	uint8 first, last;
	CycleWhen when;
};

// One room's cycling: its ranges, in the order they turn, and the colours
// that go to the screen afterwards (on every call, or only when the room's
// ranges turn on odd calls).
struct RoomColourCycling {
	uint16 room;
	// Room 74 fills all five slots; a room with more ranges needs a larger array.
	ColourCycle cycles[5];
	// This span has to cover every cycle of the row, or turned colours would stay in _pal.screen
	// unsent. Room 42 turns 118 to 127 and 136 to 143 and sends 118 to 143, the gap included.
	uint8 dirtyFirst, dirtyLast;
	CycleWhen dirtyWhen;
};

const CycleWhen kEvery = CYCLE_EVERY_CALL, kOdd = CYCLE_ODD_CALLS;

const RoomColourCycling kColourCyclingPC[] = {
	{ 2, { { 120, 127, kOdd } }, 120, 127, kOdd },
	{ 3, { { 128, 135, kOdd }, { 136, 143, kOdd } }, 128, 143, kOdd },
	{ 4, { { 32, 47, kOdd }, { 64, 70, kEvery }, { 71, 79, kEvery } }, 32, 79, kEvery },
	{ 5, { { 128, 135, kOdd }, { 136, 143, kOdd } }, 128, 143, kOdd },
	{ 7, { { 119, 127, kOdd } }, 119, 127, kOdd },
	{ 8, { { 120, 127, kOdd } }, 120, 127, kEvery },
	{ 12, { { 112, 119, kOdd }, { 120, 127, kOdd } }, 112, 127, kOdd },
	{ 25, { { 116, 123, kEvery } }, 116, 123, kEvery },
	{ 39, { { 112, 143, kEvery } }, 112, 143, kEvery },
	{ 40, { { 96, 103, kOdd }, { 104, 107, CYCLE_THREE_CALLS_OF_FOUR } }, 96, 107, kEvery },
	{ 42, { { 118, 127, kOdd }, { 136, 143, kOdd } }, 118, 143, kOdd },
	{ 49, { { 101, 127, kEvery } }, 101, 127, kEvery },
	{ 55, { { 128, 143, kEvery } }, 128, 143, kEvery },
	{ 57, { { 128, 143, kEvery }, { 96, 103, kOdd } }, 96, 143, kEvery },
	{ 59, { { 56, 63, kOdd } }, 56, 63, kOdd },
	{ 62, { { 108, 119, kOdd } }, 108, 119, kOdd },
	{ 64, { { 112, 119, kOdd }, { 120, 127, kOdd } }, 112, 127, kOdd },
	{ 74, { { 28, 31, kEvery }, { 88, 91, kEvery }, { 92, 95, kEvery }, { 128, 135, kEvery }, { 136, 143, kOdd } }, 28, 143, kEvery },
	{ 76, { { 88, 95, kEvery } }, 88, 95, kEvery },
	{ 97, { { 96, 107, kOdd }, { 108, 122, kOdd } }, 96, 122, kOdd },
	{ 100, { { 128, 132, kOdd }, { 133, 137, kOdd }, { 138, 143, kOdd } }, 128, 143, kOdd },
	{ 102, { { 112, 127, kOdd } }, 112, 127, kOdd },
	{ 125, { { 32, 63, kEvery }, { 64, 95, kEvery } }, 32, 95, kEvery },
};

const RoomColourCycling kColourCyclingAmiga[] = {
	{ 4, { { 24, 26, CYCLE_EVEN_CALLS } }, 24, 26, CYCLE_EVEN_CALLS },
	{ 74, { { 28, 31, kEvery } }, 28, 31, kEvery },
};

// The first call is number 1, as palCustomScroll counts before it asks. Of calls 1 to 4, odd picks
// 1 and 3, even picks 2 and 4, and three of four picks 1, 2 and 3.
bool cyclesOnCall(CycleWhen when, uint16 call) {
	switch (when) {
	case CYCLE_EVERY_CALL: return true;
	case CYCLE_ODD_CALLS: return (call & 1) != 0;
	case CYCLE_EVEN_CALLS: return (call & 1) == 0;
	case CYCLE_THREE_CALLS_OF_FOUR: return (call & 3) != 0;
	default: return false;
	}
}

// The PC rooms whose colours glow instead of cycling: their colours brighten
// and darken in steps.
const uint16 kGlowingRoomSteady = 123;
const uint16 kGlowingRoomFlickering = 124;

// Tints of the PC release's rooms 28 to 31 over colours 72 to 83: percentages
// of red, green and blue, and whether blue is taken from green.
struct RoomTint {
	uint16 room;
	// No value is above 100, so a tinted colour never outgrows its byte.
	int red, green, blue;
	bool blueFromGreen;
};

const RoomTint kRoomTintsPC[] = {
	{ 28, 80, 100, 60, true },
	{ 29, 100, 60, 60, false },
	{ 30, 60, 80, 100, false },
	{ 31, 100, 90, 70, false },
};

} // End of anonymous namespace

// The dirty range starts as the whole palette and _refresh as 1, so the first update sends every
// colour and pixel.
Display::Display(QueenEngine *vm, OSystem *system)
	: _refresh(1), _fullscreen(true), _horizontalScroll(0), _bdWidth(0), _bdHeight(0),
	  _curTextColor(0), _vm(vm), _system(system), _blankEffect(0), _customScrollCounter(0),
	  _glowALevel(0), _glowAStep(2), _glowBLevel(0), _glowBStep(2) {
	memset(&_pal, 0, sizeof(_pal));
	_pal.dirtyMin = 0;
	_pal.dirtyMax = 255;
	_pal.scrollable = true;

	_screenBuf = new uint8[GAME_SCREEN_WIDTH * GAME_SCREEN_HEIGHT];
	_panelBuf = new uint8[GAME_SCREEN_WIDTH * PANEL_ZONE_HEIGHT];
	_backdropBuf = new uint8[BACKDROP_W * BACKDROP_H];
	memset(_screenBuf, 0, GAME_SCREEN_WIDTH * GAME_SCREEN_HEIGHT);
	memset(_panelBuf, 0, GAME_SCREEN_WIDTH * PANEL_ZONE_HEIGHT);
	memset(_backdropBuf, 0, BACKDROP_W * BACKDROP_H);

	_dirtyBlocksWidth = GAME_SCREEN_WIDTH / D_BLOCK_W;
	_dirtyBlocksHeight = GAME_SCREEN_HEIGHT / D_BLOCK_H;
	_dirtyBlocks = new uint8[_dirtyBlocksWidth * _dirtyBlocksHeight];
	memset(_dirtyBlocks, 0, _dirtyBlocksWidth * _dirtyBlocksHeight);

	const bool amiga = _vm->resource()->getPlatform() == Common::kPlatformAmiga;
	_imageExt = amiga ? "LBM" : "PCX";
	memcpy(_inkColors, amiga ? kInkColorsAmiga : kInkColorsPC, INK_COUNT);

	// There is one text slot for each screen row, and the row number is its index.
	for (int i = 0; i < GAME_SCREEN_HEIGHT; ++i) {
		_texts[i].x = 0;
		_texts[i].color = 0;
		_texts[i].outlined = false;
	}

	_font = fontForLanguage(_vm->resource()->getLanguage());
	// A glyph is as wide as its rightmost column lit in any row.
	for (int c = 0; c < 256; ++c) {
		uint8 columns = 0;
		for (int row = 0; row < 8; ++row)
			columns |= _font[c * 8 + row];
		// The width is the lit columns plus one blank column. A glyph whose rows light only the
		// left four columns (0xF0) stops at rightmost 3 and gets width 5; an empty one ends at 0
		// and gets 2.
		int rightmost = 7;
		while (rightmost > 0 && !(columns & (0x80 >> rightmost)))
			--rightmost;
		_charWidth[c] = rightmost + 2;
	}
	// The space has no lit column and would come out only 2 wide by the rule above.
	_charWidth[32] = 4;
	--_charWidth[94];

	memset(&_dynalum, 0, sizeof(_dynalum));
}

Display::~Display() {
	delete[] _backdropBuf;
	delete[] _panelBuf;
	delete[] _screenBuf;
	delete[] _dirtyBlocks;
	delete[] _dynalum.mskBuf;
	delete[] _dynalum.lumBuf;
}

// --- Palettes --------------------------------------------------------------

void Display::palSet(const uint8 *pal, int start, int end, bool updateScreen) {
	debug(9, "Display::palSet(%d, %d)", start, end);
	// Both ends are inclusive, and pal is a whole palette of three bytes per colour that is
	// indexed from colour 0, even when only a part is sent. The system takes four bytes per
	// colour, hence the zero after each triple.
	const int numColors = end - start + 1;
	assert(numColors <= 256);
	uint8 tempPal[256 * 4];
	pal += start * 3;
	for (int i = 0; i < numColors; ++i) {
		tempPal[4 * i + 0] = *pal++;
		tempPal[4 * i + 1] = *pal++;
		tempPal[4 * i + 2] = *pal++;
		tempPal[4 * i + 3] = 0;
	}
	_system->setPalette(tempPal, start, numColors);
	if (updateScreen)
		_vm->input()->delay(20);
}

void Display::palClothesNormal() {
	static const uint8 kNormal[16 * 3] = {
		0, 0, 0, 96, 96, 96, 135, 135, 135, 176, 176, 176, 218, 218, 218, 67, 52, 32,
		119, 51, 31, 163, 67, 39, 128, 69, 69, 158, 93, 91, 185, 120, 117, 223, 151, 145,
		23, 39, 99, 31, 63, 131, 39, 91, 167, 152, 212, 255
	};
	if (_vm->resource()->getPlatform() != Common::kPlatformPC)
		return;
	// The clothes are colours 144 to 159. They go into the room palette too because dynalumUpdate
	// and the fade in start from there; set in the screen palette alone, they would be lost at the
	// next of these.
	memcpy(_pal.room + 144 * 3, kNormal, sizeof(kNormal));
	memcpy(_pal.screen + 144 * 3, kNormal, sizeof(kNormal));
	palSet(_pal.screen, 144, 159, true);
}

void Display::palClothesDress() {
	static const uint8 kDress[16 * 3] = {
		0, 0, 0, 80, 80, 80, 112, 112, 112, 144, 144, 144, 198, 198, 198, 255, 255, 255,
		48, 48, 144, 71, 73, 208, 64, 36, 0, 121, 52, 11, 178, 61, 34, 237, 66, 66,
		128, 69, 69, 163, 95, 95, 200, 124, 124, 236, 156, 156
	};
	if (_vm->resource()->getPlatform() != Common::kPlatformPC)
		return;
	memcpy(_pal.room + 144 * 3, kDress, sizeof(kDress));
	memcpy(_pal.screen + 144 * 3, kDress, sizeof(kDress));
	palSet(_pal.screen, 144, 159, true);
}

// The panel's 112 colours fill 144 to 255 and so also replace the clothes colours at 144 to 159.
// Nothing is sent here; the colours show when their range is next sent.
void Display::palSetPanel() {
	memcpy(_pal.room + 144 * 3, _pal.panel, 112 * 3);
	memcpy(_pal.screen + 144 * 3, _pal.panel, 112 * 3);
}

void Display::palFadeIn(uint16 roomNum, bool dynalum, int16 dynaX, int16 dynaY) {
	debug(9, "Display::palFadeIn(%d)", roomNum);
	const int n = roomColourCount(roomNum);
	memcpy(_pal.screen, _pal.room, n * 3);
	if (!isFadeExempt(roomNum)) {
		// The luminance goes into _pal.screen before the fade, so the clothes brighten straight to
		// their tinted colours instead of jumping at the end.
		if (dynalum)
			dynalumUpdate(dynaX, dynaY);
		// The steps write to a scratch palette, so _pal.screen keeps the full colours they are
		// scaled from.
		uint8 tempPal[256 * 3];
		for (int i = 0; i <= FADE_SPEED; ++i)
			palFadeStep(_pal.screen, tempPal, n, i);
	}
	// The whole room range is sent again with the next update; for a room without a fade this is
	// what makes its colours appear.
	_pal.dirtyMin = 0;
	_pal.dirtyMax = n - 1;
	_pal.scrollable = true;
}

void Display::palFadeOut(uint16 roomNum) {
	debug(9, "Display::palFadeOut(%d)", roomNum);
	// Cycling and luminance must stop first, or they would write colours back into a palette that
	// is going dark.
	_pal.scrollable = false;
	const int n = roomColourCount(roomNum);
	if (isFadeExempt(roomNum)) {
		memset(_pal.screen, 0, n * 3);
		palSet(_pal.screen, 0, n - 1, true);
		return;
	}
	// Each step scales the colours from before the fade, not the last step's result, which would
	// darken ever faster. The results go to _pal.screen, which ends all black.
	uint8 tempPal[256 * 3];
	memcpy(tempPal, _pal.screen, n * 3);
	for (int i = FADE_SPEED; i >= 0; --i)
		palFadeStep(tempPal, _pal.screen, n, i);
}

void Display::palFadeStep(const uint8 *from, uint8 *to, int n, int step) {
	debug(9, "Display::palSet(%d, %d)", 0, n - 1);
	uint8 shown[256 * 4];
	// Black stays black: the first step of a fade in, and every step of a
	// fade out of a black screen (the game's start leaves a room it never
	// showed).
	static const uint8 kBlack[256 * 3] = { 0 };
	if (step == 0 || memcmp(from, kBlack, n * 3) == 0) {
		memset(to, 0, n * 3);
		memset(shown, 0, n * 4);
	} else {
		// Scaled and put in the system's form in one pass: a fade takes 17
		// steps, and every room change fades out and in.
		const uint scale = (uint)step;
		for (int c = 0; c < n; ++c) {
			const uint8 *src = from + 3 * c;
			uint8 *dst = to + 3 * c;
			uint8 *out = shown + 4 * c;
			// Step FADE_SPEED gives the exact colour and lower ones a share of it, rounded down:
			// with FADE_SPEED 16, a 200 at step 8 becomes 100.
			out[0] = dst[0] = (uint8)(scale * src[0] / FADE_SPEED);
			out[1] = dst[1] = (uint8)(scale * src[1] / FADE_SPEED);
			out[2] = dst[2] = (uint8)(scale * src[2] / FADE_SPEED);
			out[3] = 0;
		}
	}
	// Only the first n colours are sent, so in rooms with 224 colours the ones above stay as they
	// are.
	_system->setPalette(shown, 0, n);
	_vm->input()->delay(20);
}

void Display::palGreyPanel() {
	debug(9, "Display::palGreyPanel()");
	uint8 tempPal[256 * 3];
	// Grey is two thirds of the green part, so a green of 150 gives 100 for all three. Only
	// colours 224 to 255 of the scratch palette are filled and sent; _pal.screen keeps the real
	// ones for when the range is sent again.
	for (int i = 224 * 3; i < 256 * 3; i += 3) {
		uint8 grey = _pal.screen[i + 1] * 2 / 3;
		tempPal[i] = tempPal[i + 1] = tempPal[i + 2] = grey;
	}
	palSet(tempPal, 224, 255, true);
}

// Moves each colour one place up and the last one to the front: for 64 to 70, colour 70 lands on
// 64 and 64 on 65. The source and target overlap, hence memmove. The caller must mark the range
// dirty.
void Display::palScroll(int start, int end) {
	debug(9, "Display::palScroll(%d, %d)", start, end);
	uint8 *palEnd = _pal.screen + end * 3;
	uint8 *palStart = _pal.screen + start * 3;
	uint8 r = palEnd[0], g = palEnd[1], b = palEnd[2];
	memmove(palStart + 3, palStart, (end - start) * 3);
	palStart[0] = r;
	palStart[1] = g;
	palStart[2] = b;
}

// rgb holds four bits per part, and times 17 spreads 0 to 15 over 0 to 255: 0xC60 becomes 204,
// 102, 0.
void Display::palSetAmigaColor(uint8 color, uint16 rgb) {
	_pal.room[color * 3 + 0] = ((rgb >> 8) & 15) * 17;
	_pal.room[color * 3 + 1] = ((rgb >> 4) & 15) * 17;
	_pal.room[color * 3 + 2] = (rgb & 15) * 17;
}

// Changes _pal.room in place, so it has to follow a fresh load of the room's palette; a second
// call on the PC would tint colours that are tinted already.
void Display::palCustomColors(uint16 roomNum) {
	debug(9, "Display::palCustomColors(%d)", roomNum);
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
		static const uint16 kColours[4][4] = {
			{ 0xC60, 0xA30, 0x810, 0x600 },
			{ 0x58B, 0x369, 0x158, 0x046 },
			{ 0x5A4, 0x384, 0x171, 0x056 },
			{ 0xDA4, 0xB83, 0x873, 0x652 }
		};
		if (roomNum >= 28 && roomNum <= 31) {
			for (int i = 0; i < 4; ++i)
				palSetAmigaColor(27 + i, kColours[roomNum - 28][i]);
		} else if (roomNum == 45) {
			palSetAmigaColor(20, 0xA58);
			palSetAmigaColor(21, 0x845);
		}
		return;
	}
	const RoomTint *tint = 0;
	for (const RoomTint &t : kRoomTintsPC)
		if (t.room == roomNum)
			tint = &t;
	if (!tint)
		return;
	for (int i = 72; i <= 83; ++i) {
		uint8 *c = _pal.room + i * 3;
		// Green is kept because it is overwritten before blue is worked out. In room 28 a colour
		// 100, 50, 200 becomes 80, 50, 30: the blue is 60 percent of the green 50.
		const int oldGreen = c[1];
		c[0] = c[0] * tint->red / 100;
		c[1] = c[1] * tint->green / 100;
		c[2] = (tint->blueFromGreen ? oldGreen : c[2]) * tint->blue / 100;
	}
}

void Display::palCustomScroll(uint16 roomNum) {
	debug(9, "Display::palCustomScroll(%d)", roomNum);
	// False from a fade out or lights off until the next fade in or lights on; the call counter
	// rests as well.
	if (!_pal.scrollable)
		return;
	const uint16 call = ++_customScrollCounter;
	const bool amiga = _vm->resource()->getPlatform() == Common::kPlatformAmiga;
	if (!amiga && roomNum == kGlowingRoomSteady) {
		palGlowSteady();
		return;
	}
	if (!amiga && roomNum == kGlowingRoomFlickering) {
		palGlowFlickering();
		return;
	}
	const RoomColourCycling *rooms = amiga ? kColourCyclingAmiga : kColourCyclingPC;
	const int count = amiga ? ARRAYSIZE(kColourCyclingAmiga) : ARRAYSIZE(kColourCyclingPC);
	for (int r = 0; r < count; ++r) {
		const RoomColourCycling &room = rooms[r];
		if (room.room != roomNum)
			continue;
		// The colours turn in _pal.screen only, so _pal.room keeps the order in which a fade in or
		// lights on starts again.
		for (const ColourCycle &cycle : room.cycles)
			if (cyclesOnCall(cycle.when, call))
				palScroll(cycle.first, cycle.last);
		if (cyclesOnCall(room.dirtyWhen, call))
			markColoursDirty(room.dirtyFirst, room.dirtyLast);
		return;
	}
}

// Adds to the room's colours, not to the shown ones, so repeated calls do not pile up. Red gains
// twice as much as green and blue stays: level 5 turns 100, 100, 100 into 140, 120, 100. Sums
// above 255 are held there.
void Display::palBrighten(int first, int last, int level) {
	for (int i = first; i <= last; ++i) {
		int r = _pal.room[i * 3 + 0] + level * 8;
		int g = _pal.room[i * 3 + 1] + level * 4;
		_pal.screen[i * 3 + 0] = r > 255 ? 255 : r;
		_pal.screen[i * 3 + 1] = g > 255 ? 255 : g;
	}
}

// The level climbs by 2 from 0 to 18, turns round above 17 and falls back to 0, where it turns
// again.
void Display::palGlowSteady() {
	palBrighten(96, 110, _glowALevel);
	_glowALevel += _glowAStep;
	if (_glowALevel < 1 || _glowALevel > 17)
		_glowAStep = -_glowAStep;
	markColoursDirty(96, 111);
}

void Display::palGlowFlickering() {
	palBrighten(80, 143, _glowBLevel);
	_glowBLevel += _glowBStep;
	if (_glowBLevel < 1 || _glowBLevel > 13) {
		// At each end, 0 or 14, the direction flips and, half of the time, the step switches
		// between 1 and 2. Both sizes meet 0 and 14 exactly, so the level never leaves that span.
		_glowBStep = -_glowBStep;
		if (_rnd.getRandomNumber(1)) {
			if (_glowBStep == 1 || _glowBStep == -1)
				_glowBStep *= 2;
			else
				_glowBStep /= 2;
		}
	}
	markColoursDirty(80, 143);
}

// Widens the one pending range. After an update it rests at 144 to 144, so marking 120 to 127
// makes the next update send 120 to 144.
void Display::markColoursDirty(int first, int last) {
	if (first < _pal.dirtyMin)
		_pal.dirtyMin = first;
	if (last > _pal.dirtyMax)
		_pal.dirtyMax = last;
}

// Blackens _pal.screen but not _pal.room, from which palLightsOn restores the colours. On the
// Amiga colour 31 stays faintly lit; elsewhere the first 16 colours are spared, or 32 in room 103,
// and so are those from 224 up.
void Display::palLightsOff(uint16 roomNum) {
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
		memset(_pal.screen, 0, 31 * 3);
		_pal.screen[31 * 3 + 0] = 15;
		_pal.screen[31 * 3 + 1] = 15;
		_pal.screen[31 * 3 + 2] = 0;
		palSet(_pal.screen, 0, 31, true);
	} else {
		const int start = (roomNum == 103) ? 32 : 16;
		memset(_pal.screen + start * 3, 0, (224 - start) * 3);
		palSet(_pal.screen, start, 223, true);
	}
	// Otherwise the next luminance or glow step would write room colours into the darkness.
	_pal.scrollable = false;
}

void Display::palLightsOn(uint16 roomNum) {
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
		memcpy(_pal.screen, _pal.room, 32 * 3);
		palSet(_pal.screen, 0, 31, true);
	} else {
		const int start = (roomNum == 103) ? 32 : 0;
		memcpy(_pal.screen + start * 3, _pal.room + start * 3, (224 - start) * 3);
		palSet(_pal.screen, start, 223, true);
	}
	_pal.dirtyMin = 0;
	_pal.dirtyMax = 223;
	_pal.scrollable = true;
}

void Display::palFlash() {
	uint8 tempPal[256 * 3];
	for (int i = 0; i < 256; ++i) {
		// White but for one dark band; the colours above 238 are white too.
		const uint8 v = (i >= 17 && i <= 66) ? 0 : 255;
		tempPal[i * 3 + 0] = tempPal[i * 3 + 1] = tempPal[i * 3 + 2] = v;
	}
	// The flash never enters _pal.screen, so sending that palette again is enough to end it.
	palSet(tempPal, 0, 255, true);
	palSet(_pal.screen, 0, 255, true);
}

// --- Dynamic luminance -----------------------------------------------------

void Display::dynalumInit(const char *roomName, uint16 roomNum) {
	debug(9, "Display::dynalumInit(%s, %d)", roomName, roomNum);
	// Stays false until both files are in, so a room that lacks one has no luminance. A mask
	// loaded without its table is freed at the next call or by the destructor.
	_dynalum.valid = false;
	delete[] _dynalum.mskBuf;
	_dynalum.mskBuf = 0;
	_dynalum.mskSize = 0;
	delete[] _dynalum.lumBuf;
	_dynalum.lumBuf = 0;
	_dynalum.lumSize = 0;
	if (isFadeExempt(roomNum))
		return;

	Common::String name(roomName);
	Resource *res = _vm->resource();
	if (name.size() + 4 > 13)
		return;
	Common::String msk = name + ".MSK";
	if (!res->fileExists(msk.c_str()))
		return;
	_dynalum.mskBuf = res->loadFile(msk.c_str(), 0, &_dynalum.mskSize);
	if (!_dynalum.mskBuf)
		return;
	Common::String lum = name + ".LUM";
	if (!res->fileExists(lum.c_str()))
		return;
	_dynalum.lumBuf = (int8 *)res->loadFile(lum.c_str(), 0, &_dynalum.lumSize);
	if (!_dynalum.lumBuf)
		return;
	// No cell has been applied yet: 255 makes the first update work out the tint, unless the cell
	// itself holds 255.
	_dynalum.prevColMask = 255;
	_dynalum.valid = true;
}

void Display::dynalumUpdate(int16 x, int16 y) {
	if (!_dynalum.valid)
		return;
	if (x < 0)
		x = 0;
	else if (x > _bdWidth)
		x = _bdWidth;
	if (y < 0)
		y = 0;
	else if (y > ROOM_ZONE_HEIGHT - 2)
		y = ROOM_ZONE_HEIGHT - 1;

	// The mask has 160 cells to a row, each for 4 by 4 room pixels: x 100, y 50 is row 12, column
	// 25, thus offset 1945.
	uint32 offset = (y / 4) * 160 + (x / 4);
	if (offset >= _dynalum.mskSize) {
		warning("Assertion failed offset < _dynalum.mskSize (%s, %d): (%d, %d) lies outside the mask of %u bytes",
		        __FILE__, __LINE__, x, y, _dynalum.mskSize);
		return;
	}
	uint8 colMask = _dynalum.mskBuf[offset];
	debug(9, "Display::dynalumUpdate(%d, %d) - colMask = %d", x, y, colMask);
	// Most steps stay on the same luminance, and then neither the palette nor the dirty range is
	// touched.
	if (colMask == _dynalum.prevColMask)
		return;
	// Each luminance has three bytes in the table: number 2 uses bytes 6 to 8 and needs a table of
	// at least 9.
	if ((uint32)colMask * 3 + 3 > _dynalum.lumSize) {
		warning("Display::dynalumUpdate: luminance %d outside the table of %u bytes", colMask, _dynalum.lumSize);
		return;
	}
	for (int i = 144; i < 160; ++i) {
		for (int j = 0; j < 3; ++j) {
			// The table holds signed offsets in units of 4: a room value of 100 with an offset of
			// -5 shows as 80. Starting from _pal.room keeps tints from adding up as Joe walks.
			int c = _pal.room[i * 3 + j] + _dynalum.lumBuf[colMask * 3 + j] * 4;
			if (c < 0)
				c = 0;
			else if (c > 255)
				c = 255;
			_pal.screen[i * 3 + j] = (uint8)c;
		}
	}
	_dynalum.prevColMask = colMask;
	if (_pal.dirtyMin > 144)
		_pal.dirtyMin = 144;
	if (_pal.dirtyMax < 159)
		_pal.dirtyMax = 159;
}

// --- Frame update ----------------------------------------------------------

void Display::update(bool dynalum, int16 dynaX, int16 dynaY) {
	// Texts must be in _screenBuf, and their blocks marked, before anything below is copied.
	drawTexts();
	if (_pal.scrollable && dynalum)
		dynalumUpdate(dynaX, dynaY);
	// 144 to 144 stands for no change, so a change of colour 144 alone would not be sent.
	if (_pal.dirtyMin != 144 || _pal.dirtyMax != 144) {
		palSet(_pal.screen, _pal.dirtyMin, _pal.dirtyMax);
		_pal.dirtyMin = 144;
		_pal.dirtyMax = 144;
	}
	if (_refresh) {
		_system->copyRectToScreen(_screenBuf, GAME_SCREEN_WIDTH, 0, 0, GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT);
		_system->updateScreen();
		--_refresh;
		// If another full copy follows, the marks are of no use. After the last one they stay, so
		// what was drawn in this frame is copied once more in the next.
		if (_refresh)
			memset(_dirtyBlocks, 0, _dirtyBlocksWidth * _dirtyBlocksHeight);
		debug(9, "Display::update() - Full blit (%d)", _refresh);
		return;
	}
	uint16 count = 0;
	static const uint8 kCleanRow[GAME_SCREEN_WIDTH / D_BLOCK_W] = { 0 };
	for (uint16 j = 0; j < _dirtyBlocksHeight; ++j) {
		uint8 *row = _dirtyBlocks + j * _dirtyBlocksWidth;
		// Most rows of most frames hold no dirty block.
		if (!memcmp(row, kCleanRow, _dirtyBlocksWidth))
			continue;
		uint16 i = 0;
		while (i < _dirtyBlocksWidth) {
			if (!row[i]) {
				++i;
				continue;
			}
			uint16 start = i;
			// Neighbouring dirty blocks go out as one rectangle: blocks 3, 4 and 5 make one copy
			// three blocks wide. Each counter drops by one as it is passed.
			while (i < _dirtyBlocksWidth && row[i]) {
				--row[i];
				++i;
			}
			const uint16 x = start * D_BLOCK_W;
			const uint16 y = j * D_BLOCK_H;
			_system->copyRectToScreen(_screenBuf + y * GAME_SCREEN_WIDTH + x, GAME_SCREEN_WIDTH, x, y, (i - start) * D_BLOCK_W, D_BLOCK_H);
			++count;
		}
	}
	if (count)
		_system->updateScreen();
	debug(9, "Display::update() - Dirtyblocks blit (%d)", count);
}

void Display::markBlocksDirty(int16 x, int16 y, uint16 w, uint16 h) {
	// A rectangle that starts left of or above the screen is dropped whole, while one reaching
	// past the right or bottom edge is cut. With two or more full copies pending, marks would be
	// wiped unused.
	if (_refresh >= 2 || x < 0 || y < 0 || x >= GAME_SCREEN_WIDTH || y >= GAME_SCREEN_HEIGHT || w == 0 || h == 0)
		return;
	if (x + w > GAME_SCREEN_WIDTH)
		w = GAME_SCREEN_WIDTH - x;
	if (y + h > GAME_SCREEN_HEIGHT)
		h = GAME_SCREEN_HEIGHT - y;
	// The last block is found from the last pixel inside, so a rectangle ending on a block's edge
	// does not mark the next one.
	const uint16 ex = (x + w - 1) / D_BLOCK_W;
	const uint16 ey = (y + h - 1) / D_BLOCK_H;
	// 2 means copied in this update and in the next. If a sprite moves away, composeFrame puts the
	// backdrop back in its old place, and the second copy brings that to the screen.
	for (uint16 j = y / D_BLOCK_H; j <= ey; ++j)
		memset(_dirtyBlocks + j * _dirtyBlocksWidth + x / D_BLOCK_W, 2, ex - x / D_BLOCK_W + 1);
}

// Overwrites all of _screenBuf that shows, which is how last frame's sprites and texts vanish.
// horizontalScroll keeps the offset low enough for each row to be read from within its own
// backdrop row.
void Display::composeFrame() {
	uint16 rows = GAME_SCREEN_HEIGHT;
	if (!_fullscreen) {
		memcpy(_screenBuf + ROOM_ZONE_HEIGHT * GAME_SCREEN_WIDTH, _panelBuf, PANEL_ZONE_HEIGHT * GAME_SCREEN_WIDTH);
		rows = ROOM_ZONE_HEIGHT;
	}
	const uint8 *src = _backdropBuf + _horizontalScroll;
	uint8 *dst = _screenBuf;
	for (uint16 j = 0; j < rows; ++j) {
		memcpy(dst, src, GAME_SCREEN_WIDTH);
		dst += GAME_SCREEN_WIDTH;
		src += BACKDROP_W;
	}
}

// --- Drawing ---------------------------------------------------------------

void Display::blit(uint8 *dstBuf, uint16 dstPitch, uint16 x, uint16 y, const uint8 *srcBuf, uint16 srcPitch, uint16 w, uint16 h, bool xflip, bool masked) {
	// Nothing is clipped here: the caller passes a rectangle that fits the target. With masked
	// set, colour 0 is transparent; xflip counts only then.
	assert(w <= dstPitch);
	dstBuf += dstPitch * y + x;
	if (!masked) {
		while (h--) {
			memcpy(dstBuf, srcBuf, w);
			dstBuf += dstPitch;
			srcBuf += srcPitch;
		}
	} else if (!xflip) {
		while (h--) {
			for (int i = 0; i < w; ++i)
				if (srcBuf[i])
					dstBuf[i] = srcBuf[i];
			dstBuf += dstPitch;
			srcBuf += srcPitch;
		}
	} else {
		while (h--) {
			// A mirrored image is drawn leftwards, so x is its right edge: at x 50 with width 10
			// it covers 50 down to 41.
			for (int i = 0; i < w; ++i)
				if (srcBuf[i])
					*(dstBuf - i) = srcBuf[i];
			dstBuf += dstPitch;
			srcBuf += srcPitch;
		}
	}
}

void Display::fill(uint8 *dstBuf, uint16 dstPitch, uint16 x, uint16 y, uint16 w, uint16 h, uint8 color) {
	assert(w <= dstPitch);
	dstBuf += dstPitch * y + x;
	while (h--) {
		memset(dstBuf, color, w);
		dstBuf += dstPitch;
	}
}

// srcPitch apart from w lets a narrower part of a wider image be drawn. For a mirrored frame the
// left edge to mark is x - w + 1.
void Display::drawSpriteFrame(const uint8 *src, int16 x, int16 y, uint16 w, uint16 h, uint16 srcPitch, bool xflip) {
	blit(_screenBuf, GAME_SCREEN_WIDTH, x, y, src, srcPitch, w, h, xflip, true);
	markBlocksDirty(xflip ? x - w + 1 : x, y, w, h);
}

// The picture becomes part of the backdrop, scrolls with it and stays until the backdrop is loaded
// anew. No block is marked, so this alone does not bring it to the screen.
void Display::pasteOntoBackdrop(const uint8 *src, uint16 x, uint16 y, uint16 w, uint16 h) {
	blit(_backdropBuf, BACKDROP_W, x, y, src, w, w, h, false, true);
}

// Draws into the panel picture, so the item stays without being redrawn each frame; null data
// clears its place with the panel's background ink.
void Display::drawInventoryItem(const uint8 *data, uint16 x, uint16 y, uint16 w, uint16 h) {
	if (data) {
		if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
			uint8 *dst = _panelBuf + y * GAME_SCREEN_WIDTH + x;
			for (int j = 0; j < h; ++j) {
				for (int i = 0; i < w; ++i)
					dst[i] = data[i] - 112;
				dst += GAME_SCREEN_WIDTH;
				data += w;
			}
		} else {
			blit(_panelBuf, GAME_SCREEN_WIDTH, x, y, data, w, w, h, false, false);
		}
	} else {
		fill(_panelBuf, GAME_SCREEN_WIDTH, x, y, w, h, getInkColor(INK_BG_PANEL));
	}
	// y counts from the panel's top, but blocks are marked in screen rows.
	markBlocksDirty(x, y + ROOM_ZONE_HEIGHT, w, h);
}

// Not clipped: both corners must lie on the screen, as the pixels are written straight into the
// buffer.
void Display::drawBox(int16 x1, int16 y1, int16 x2, int16 y2, uint8 col) {
	for (int x = x1; x <= x2; ++x) {
		_screenBuf[y1 * GAME_SCREEN_WIDTH + x] = col;
		_screenBuf[y2 * GAME_SCREEN_WIDTH + x] = col;
	}
	for (int y = y1; y <= y2; ++y) {
		_screenBuf[y * GAME_SCREEN_WIDTH + x1] = col;
		_screenBuf[y * GAME_SCREEN_WIDTH + x2] = col;
	}
	markBlocksDirty(x1, y1, 1, y2 - y1);
	markBlocksDirty(x2, y1, 1, y2 - y1);
	markBlocksDirty(x1, y1, x2 - x1, 1);
	markBlocksDirty(x1, y2, x2 - x1, 1);
}

// --- Scrolling and modes ---------------------------------------------------

void Display::horizontalScroll(int16 scroll) {
	// The screen never shows columns beyond the backdrop.
	if (scroll < 0)
		scroll = 0;
	else if (scroll > BACKDROP_W - GAME_SCREEN_WIDTH)
		scroll = BACKDROP_W - GAME_SCREEN_WIDTH;
	// A scroll moves every pixel of the room, so single blocks will not do; an unchanged offset
	// costs nothing.
	if (_horizontalScroll != scroll) {
		_horizontalScroll = scroll;
		requestFullRefresh();
	}
}

void Display::horizontalScrollUpdate(int16 xCamera) {
	int16 scroll = 0;
	// Centres the camera where the edges allow: on a screen 320 wide, camera x 400 scrolls by 240
	// and camera x 100 by 0. A picture no wider than the screen never scrolls.
	if (_bdWidth > GAME_SCREEN_WIDTH) {
		scroll = xCamera - GAME_SCREEN_WIDTH / 2;
		if (scroll < 0)
			scroll = 0;
		else if (scroll > BACKDROP_W - GAME_SCREEN_WIDTH)
			scroll = BACKDROP_W - GAME_SCREEN_WIDTH;
	}
	horizontalScroll(scroll);
}

// Panel 1 shows the panel. Panel 2 within a cutaway hides it, but only if the room's picture is as
// high as the screen and can fill its place. Other values change nothing.
void Display::screenMode(int comPanel, bool inCutaway) {
	debug(6, "Display::screenMode(%d, %d)", comPanel, inCutaway);
	if (comPanel == 1) {
		_fullscreen = false;
		requestFullRefresh();
	} else if (comPanel == 2 && inCutaway) {
		_fullscreen = (_bdHeight == GAME_SCREEN_HEIGHT);
		requestFullRefresh();
	}
}

void Display::shake(bool reset) {
	_system->setShakePos(reset ? 0 : 3);
}

void Display::markSpeakerArea(const Common::Rect &rect) {
	_system->setFocusRectangle(rect);
}

// --- Pictures --------------------------------------------------------------

void Display::loadPanelPicture() {
	char filename[20];
	snprintf(filename, sizeof(filename), "PANEL.%s", _imageExt);
	uint32 size = 0;
	uint8 *data = _vm->resource()->loadFile(filename, 0, &size);
	if (!data)
		return;
	uint16 w = 0, h = 0;
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
		// Pixels are raised by 144 to match palSetPanel, which puts the panel's first colour
		// there.
		decodeILBM(data, size, _panelBuf, GAME_SCREEN_WIDTH, PANEL_ZONE_HEIGHT, &w, &h, _pal.panel, 0, 32, 144);
	} else if (size >= 16) {
		// decodePCX takes the height from these two bytes. The picture is decoded below the
		// panel's top ten rows, so a larger height would not fit the buffer.
		WRITE_LE_UINT16(data + 14, PANEL_ZONE_HEIGHT - 10);
		decodePCX(data, size, _panelBuf + GAME_SCREEN_WIDTH * 10, GAME_SCREEN_WIDTH, PANEL_ZONE_HEIGHT - 10, &w, &h, _pal.panel, 144, 256);
	} else {
		warning("Display::loadPanelPicture: '%s' has no picture header", filename);
	}
	palSetPanel();
	delete[] data;
}

void Display::loadRoomPicture(const char *roomName, uint16 roomNum) {
	// Comes before every early return, so a room without a picture does not keep the luminance of
	// the one before.
	dynalumInit(roomName, roomNum);
	// Room names come from the game's texts; one that cannot be a packed
	// file's name leaves the room without a picture.
	const size_t nameLength = strlen(roomName);
	if (nameLength == 0 || nameLength > 8) {
		warning("Display::loadRoomPicture: no picture can be named after room '%s'", roomName);
		requestFullRefresh();
		return;
	}
	char filename[20];
	snprintf(filename, sizeof(filename), "%s.%s", roomName, _imageExt);
	uint32 size = 0;
	uint8 *data = _vm->resource()->loadFile(filename, 0, &size);
	if (data) {
		if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
			decodeILBM(data, size, _backdropBuf, BACKDROP_W, BACKDROP_H, &_bdWidth, &_bdHeight, _pal.room, 0, 32);
			// Clears the rows below a lower picture, which would still show the previous room.
			if (_bdHeight < BACKDROP_H)
				memset(_backdropBuf + _bdHeight * BACKDROP_W, 0, (BACKDROP_H - _bdHeight) * BACKDROP_W);
		} else {
			// Colours from 144 up belong to the clothes and the panel, so a normal room brings
			// only the first 144; a room with 256 colours replaces them all.
			decodePCX(data, size, _backdropBuf, BACKDROP_W, BACKDROP_H, &_bdWidth, &_bdHeight, _pal.room, 0, roomColourCount(roomNum) == 256 ? 256 : 144);
		}
		delete[] data;
	}
	palCustomColors(roomNum);
	requestFullRefresh();
}

bool Display::decodePCX(const uint8 *src, uint32 srcSize, uint8 *dst, uint16 dstPitch, uint16 dstRows, uint16 *w, uint16 *h, uint8 *pal, uint16 palStart, uint16 palEnd) {
	assert(palStart <= palEnd && palEnd <= 256);
	*w = *h = 0;
	// A header of 128 bytes and a palette of 768 at the very end frame the pixel data. A picture
	// refused here or below leaves a size of 0 by 0.
	if (srcSize < 128 + 768) {
		warning("PCX picture of %u bytes is too short", srcSize);
		return false;
	}
	const uint16 width = READ_LE_UINT16(src + 12);
	const uint16 height = READ_LE_UINT16(src + 14);
	if (width > dstPitch || height > dstRows) {
		warning("PCX picture of %d x %d does not fit a %d x %d buffer", width, height, dstPitch, dstRows);
		return false;
	}
	*w = width;
	*h = height;
	// The colour palStart goes to the front of pal, not to its own place: the panel's colours 144
	// to 255 become entries 0 to 111.
	memcpy(pal, src + srcSize - 768 + palStart * 3, (palEnd - palStart) * 3);

	const uint8 *in = src + 128;
	const uint8 *inEnd = src + srcSize - 768;
	for (uint16 y = 0; y < height; ++y) {
		uint8 *row = dst + y * dstPitch;
		uint16 x = 0;
		while (x < width) {
			if (in >= inEnd) {
				warning("PCX picture data ends at row %d", y);
				return false;
			}
			uint8 value = *in++;
			uint16 count = 1;
			// A byte from 0xC0 up is a run with its length in the low six bits: 0xC5 0x20 gives
			// five pixels of 0x20. Lower bytes are single pixels.
			if (value >= 0xC0) {
				count = value & 0x3F;
				if (in >= inEnd) {
					warning("PCX picture data ends at row %d", y);
					return false;
				}
				value = *in++;
			}
			// A run reaching past the row is consumed whole but cut here.
			const uint16 n = MIN<uint16>(count, width - x);
			memset(row + x, value, n);
			x += n;
		}
	}
	return true;
}

bool Display::decodeILBM(const uint8 *src, uint32 srcSize, uint8 *dst, uint16 dstPitch, uint16 dstRows, uint16 *w, uint16 *h, uint8 *pal, uint16 palStart, uint16 palEnd, uint8 colorBase) {
	*w = *h = 0;
	uint16 width = 0, height = 0;
	uint8 planes = 0;
	bool haveHeader = false;
	// Skips the FORM tag, its length and the ILBM tag; the chunks follow.
	uint32 pos = 12;
	const uint8 *body = 0;
	uint32 bodySize = 0;
	while (pos + 8 <= srcSize) {
		const uint32 type = READ_BE_UINT32(src + pos);
		uint32 size = READ_BE_UINT32(src + pos + 4);
		pos += 8;
		// A chunk that claims more than is left is cut to the file's end, so the reads below stay
		// inside and pos cannot run past srcSize.
		if (size > srcSize - pos)
			size = srcSize - pos;
		const uint8 *chunk = src + pos;
		// Nine bytes are needed because the plane count is the ninth.
		if (type == MKTAG('B', 'M', 'H', 'D') && size >= 9) {
			width = READ_BE_UINT16(chunk);
			height = READ_BE_UINT16(chunk + 2);
			planes = chunk[8];
			haveHeader = true;
		} else if (type == MKTAG('C', 'M', 'A', 'P')) {
			uint16 end = palEnd;
			if (palStart > end || end > size / 3) {
				warning("Assertion failed palStart <= palEnd && palEnd <= size / 3 (%s, %d): a colour map of %u colours, %d asked for",
				        __FILE__, __LINE__, size / 3, end);
				end = size / 3 < palStart ? palStart : size / 3;
			}
			memcpy(pal, chunk + palStart * 3, (end - palStart) * 3);
		} else if (type == MKTAG('B', 'O', 'D', 'Y')) {
			body = chunk;
			bodySize = size;
			// The walk stops here, so a header or colour map has to come before the body.
			break;
		}
		pos += size;
	}
	if (!haveHeader || !body) {
		warning("ILBM picture has no header or no body");
		return false;
	}
	if (width > dstPitch || height > dstRows || planes > 8) {
		warning("ILBM picture of %d x %d with %d planes does not fit a %d x %d buffer", width, height, planes, dstPitch, dstRows);
		return false;
	}
	*w = width;
	*h = height;

	// Each plane's row is padded to whole 16-bit words: a width of 20 takes 4 bytes.
	const uint32 planeRowBytes = ((width + 15) / 16) * 2;
	uint8 *rowPlanes = new uint8[planeRowBytes * planes + 1];
	const uint8 *in = body;
	const uint8 *inEnd = body + bodySize;
	bool complete = true;
	for (uint16 y = 0; y < height && complete; ++y) {
		// ByteRun1 over the row's planes, one after another.
		uint32 out = 0;
		const uint32 rowBytes = planeRowBytes * planes;
		while (out < rowBytes) {
			if (in >= inEnd) {
				complete = false;
				break;
			}
			// A byte n from 0 up is followed by n + 1 plain bytes; a negative one repeats the next
			// byte 1 - n times, so 0xFE, which is -2, gives three copies; -128 does nothing. Runs
			// are cut at the row's end.
			int8 n = (int8)*in++;
			if (n == -128)
				continue;
			if (n < 0) {
				if (in >= inEnd) {
					complete = false;
					break;
				}
				uint32 run = 1 - n;
				uint8 value = *in++;
				while (run-- && out < rowBytes)
					rowPlanes[out++] = value;
			} else {
				uint32 run = n + 1;
				while (run-- && out < rowBytes) {
					if (in >= inEnd) {
						complete = false;
						break;
					}
					rowPlanes[out++] = *in++;
				}
			}
		}
		if (!complete)
			break;
		uint8 *row = dst + y * dstPitch;
		for (uint32 k = 0; k < (uint32)width / 8; ++k) {
			for (int b = 0; b < 8; ++b) {
				uint8 colour = 0;
				// Plane p supplies bit p of the colour. A pixel set in planes 0 and 2 is colour 5,
				// or 149 with a colorBase of 144.
				for (int p = 0; p < planes; ++p)
					if (rowPlanes[p * planeRowBytes + k] & (0x80 >> b))
						colour |= 1 << p;
				row[k * 8 + b] = colorBase + colour;
			}
		}
	}
	// Short data leaves the loops by break, not by return, so the row buffer is freed on that path
	// too. Rows finished before stay in dst.
	delete[] rowPlanes;
	if (!complete)
		warning("ILBM picture data ends early");
	return complete;
}

// --- Cursor ----------------------------------------------------------------

void Display::setMouseCursor(const uint8 *buf, uint16 w, uint16 h) {
	// The hotspot is one pixel in from the top left corner, and colour 0 is transparent.
	CursorMan.replaceCursor(buf, w, h, 1, 1, 0, 1);
}

void Display::showMouseCursor(bool show) {
	CursorMan.showMouse(show);
}

// --- Texts -----------------------------------------------------------------

void Display::setText(uint16 x, uint16 y, const char *text, bool outlined) {
	if (y >= GAME_SCREEN_HEIGHT)
		return;
	// drawTexts stops above row 0, so a text left there would never show. x is at least 1 for
	// drawText, which marks from one pixel further left; a negative start would be refused by
	// markBlocksDirty.
	if (y == 0)
		y = 1;
	if (x == 0)
		x = 1;
	// The row is the key: a second text on the same y replaces the first. The colour is the one
	// current now, so a later change does not recolour texts already placed.
	_texts[y].x = x;
	_texts[y].color = _curTextColor;
	_texts[y].text = text;
	_texts[y].outlined = outlined;
}

void Display::placeCentredText(uint16 y, const char *text, bool outlined) {
	assert(y < GAME_SCREEN_HEIGHT);
	const char *start = text;
	int len = strlen(text);
	int x = (GAME_SCREEN_WIDTH - textWidth(start, len)) / 2;
	// Too wide a text loses one character at each end until it fits: ten characters become the
	// middle eight. The test includes 0 because a text one pixel too wide gives -1 / 2, which is
	// 0.
	while (x <= 0 && len > 0) {
		++start;
		len -= 2;
		if (len < 0)
			len = 0;
		x = (GAME_SCREEN_WIDTH - textWidth(start, len)) / 2;
	}
	Common::String shortened(start, len);
	setText(x, y, shortened.c_str(), outlined);
}

void Display::eraseTextRows(uint16 y1, uint16 y2) {
	assert(y1 <= y2 && y2 < GAME_SCREEN_HEIGHT);
	// An empty text marks its slot as free. The pixels go with the next composeFrame, and the
	// second count on their blocks carries that to the screen.
	for (uint16 y = y1; y <= y2; ++y)
		_texts[y].text.clear();
}

uint16 Display::textWidth(const char *text) const {
	return textWidth(text, strlen(text));
}

uint16 Display::textWidth(const char *text, uint16 len) const {
	assert(len <= strlen(text));
	uint16 width = 0;
	// The cast keeps characters above 127 from becoming negative indexes.
	for (uint16 i = 0; i < len; ++i)
		width += _charWidth[(uint8)text[i]];
	return width;
}

int16 Display::centredTextX(const char *text) const {
	return (GAME_SCREEN_WIDTH - textWidth(text)) / 2;
}

void Display::drawTexts() {
	// Goes from the bottom up, so where texts overlap, the one that starts higher on the screen
	// lies on top.
	for (int y = GAME_SCREEN_HEIGHT - 1; y > 0; --y) {
		const TextSlot &t = _texts[y];
		if (!t.text.empty())
			drawText(t.x, y, t.color, t.text.c_str(), t.outlined);
	}
}

void Display::drawText(uint16 x, uint16 y, uint8 color, const char *text, bool outlined) {
	const uint16 startX = x;
	for (const uint8 *p = (const uint8 *)text; *p && x < GAME_SCREEN_WIDTH; ++p) {
		const uint8 *glyph = _font + *p * 8;
		// The outline is the same glyph drawn in its own ink one pixel off in all eight
		// directions; the glyph itself has to come last to cover the middle.
		if (outlined)
			for (int i = 0; i < 8; ++i)
				drawChar(x + kOutlineOffsets[i][0], y + kOutlineOffsets[i][1], _inkColors[INK_OUTLINED_TEXT], glyph);
		drawChar(x, y, color, glyph);
		x += _charWidth[*p];
	}
	// Eight glyph rows and one pixel of outline on each side make the height 10 and widen the area
	// by 2.
	markBlocksDirty(startX - 1, y - 1, x - startX + 2, 10);
}

void Display::drawChar(int x, int y, uint8 color, const uint8 *chr) {
	// Glyphs at the screen's edges are cut there rather than wrapping into
	// the next row or leaving the buffer.
	for (int j = 0; j < 8; ++j) {
		const int row = y + j;
		if (row < 0 || row >= GAME_SCREEN_HEIGHT)
			continue;
		const uint8 bits = chr[j];
		uint8 *dst = _screenBuf + row * GAME_SCREEN_WIDTH;
		for (int i = 0; i < 8; ++i)
			if ((bits & (0x80 >> i)) && x + i >= 0 && x + i < GAME_SCREEN_WIDTH)
				dst[x + i] = color;
	}
}

// --- Screen blanker --------------------------------------------------------

bool Display::idleLongEnough() const {
	return _vm->input()->idleTime() >= Input::IDLE_TIME_MAX;
}

void Display::blankScreen() {
	// Each effect runs until the idle time falls below the limit, so this call does not return
	// before then. The next blanking uses the next of the three.
	switch (_blankEffect) {
	case 0: blankScreenEffect1(); break;
	case 1: blankScreenEffect2(); break;
	default: blankScreenEffect3(); break;
	}
	_blankEffect = (_blankEffect + 1) % 3;
	// The effects alter the screen behind the dirty blocks' back, so only a full copy brings the
	// picture back.
	requestFullRefresh();
}

void Display::blankScreenEffect1() {
	while (idleLongEnough()) {
		for (int i = 0; i < 2; ++i) {
			// The square is read one pixel in from x, y and shown at x or x + 2, so it jumps by
			// one pixel each way. The limit leaves room for the extra 2. _screenBuf itself is not
			// changed.
			uint16 x = _rnd.getRandomNumber(GAME_SCREEN_WIDTH - 32 - 2);
			uint16 y = _rnd.getRandomNumber(GAME_SCREEN_HEIGHT - 32 - 2);
			const uint8 *p = _screenBuf + GAME_SCREEN_WIDTH * (y + 1) + x + 1;
			if (_rnd.getRandomNumber(1))
				x += 2;
			if (_rnd.getRandomNumber(1))
				y += 2;
			_system->copyRectToScreen(p, GAME_SCREEN_WIDTH, x, y, 32, 32);
		}
		_vm->input()->delay(10);
	}
}

void Display::blankScreenEffect2() {
	while (idleLongEnough()) {
		uint16 x = _rnd.getRandomNumber(GAME_SCREEN_WIDTH - 2);
		uint16 y = _rnd.getRandomNumber(GAME_SCREEN_HEIGHT - 2);
		uint8 *p = _screenBuf + y * GAME_SCREEN_WIDTH + x;
		uint8 c = 0;
		// One of the square's four pixels, picked at random, spreads over all four. The result
		// stays in _screenBuf, so later squares build on it and the picture smears.
		switch (_rnd.getRandomNumber(3)) {
		case 0: c = p[0]; break;
		case 1: c = p[1]; break;
		case 2: c = p[GAME_SCREEN_WIDTH]; break;
		default: c = p[GAME_SCREEN_WIDTH + 1]; break;
		}
		p[0] = p[1] = p[GAME_SCREEN_WIDTH] = p[GAME_SCREEN_WIDTH + 1] = c;
		_system->copyRectToScreen(p, GAME_SCREEN_WIDTH, x, y, 2, 2);
		_vm->input()->delay(10);
	}
}

void Display::blankScreenEffect3() {
	uint32 i = 0;
	while (idleLongEnough()) {
		// After some four million squares the blur gives way to a black screen.
		if (i > 4000000) {
			memset(_screenBuf, 0, GAME_SCREEN_WIDTH * GAME_SCREEN_HEIGHT);
			_system->copyRectToScreen(_screenBuf, GAME_SCREEN_WIDTH, 0, 0, GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT);
		} else {
			uint16 x = _rnd.getRandomNumber(GAME_SCREEN_WIDTH - 2);
			uint16 y = _rnd.getRandomNumber(GAME_SCREEN_HEIGHT - 2);
			uint8 *p = _screenBuf + y * GAME_SCREEN_WIDTH + x;
			// This averages colour numbers, not the colours themselves, and rounds down: 10, 10,
			// 10 and 11 give 10, so the values sink slowly.
			uint8 c = (p[0] + p[1] + p[GAME_SCREEN_WIDTH] + p[GAME_SCREEN_WIDTH + 1]) / 4;
			p[0] = p[1] = p[GAME_SCREEN_WIDTH] = p[GAME_SCREEN_WIDTH + 1] = c;
			_system->copyRectToScreen(p, GAME_SCREEN_WIDTH, x, y, 2, 2);
			++i;
		}
		_vm->input()->delay(10);
	}
}

} // End of namespace Queen
