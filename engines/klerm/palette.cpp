// The 256-entry palette: room palettes, script edits, colour cycles,
// darkening and the per-frame transfer to the backend.

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Each entry carries its own index, so a table may leave gaps or hold a single entry that patches
// a palette already set.
struct PaletteEntry {
	byte index, r, g, b;
};

// The 16-colour games' palette.
const PaletteEntry kEGAPalette[] = {
	{0, 0, 0, 0}, {1, 0, 0, 170}, {2, 0, 170, 0}, {3, 0, 170, 170}, {4, 170, 0, 0}, {5, 170, 0, 170},
	{6, 170, 85, 0}, {7, 170, 170, 170}, {8, 85, 85, 85}, {9, 85, 85, 255}, {10, 85, 255, 85},
	{11, 85, 255, 255}, {12, 255, 85, 85}, {13, 255, 85, 255}, {14, 255, 255, 85}, {15, 255, 255, 255}
};

const PaletteEntry kC64Palette[] = {
	{0, 0, 0, 0}, {1, 253, 254, 252}, {2, 190, 26, 36}, {3, 48, 230, 198}, {4, 180, 26, 226}, {5, 31, 210, 30},
	{6, 33, 27, 174}, {7, 223, 246, 10}, {8, 184, 65, 4}, {9, 106, 51, 4}, {10, 254, 74, 87}, {11, 66, 69, 64},
	{12, 112, 116, 111}, {13, 89, 254, 89}, {14, 95, 83, 254}, {15, 164, 167, 162}, {16, 255, 85, 255}
};

const PaletteEntry kNESPalette[] = {
	{0, 0, 0, 0}, {1, 0, 36, 146}, {2, 0, 0, 219}, {3, 109, 73, 219}, {4, 146, 0, 109}, {5, 182, 0, 109},
	{6, 182, 36, 0}, {7, 146, 73, 0}, {8, 109, 73, 0}, {9, 36, 73, 0}, {10, 0, 109, 36}, {11, 0, 146, 0},
	{12, 0, 73, 73}, {13, 0, 0, 0}, {14, 0, 0, 0}, {15, 0, 0, 0}, {16, 182, 182, 182}, {17, 0, 109, 219},
	{18, 0, 73, 255}, {19, 146, 0, 255}, {20, 182, 0, 255}, {21, 255, 0, 146}, {22, 255, 0, 0}, {23, 219, 109, 0},
	{24, 146, 109, 0}, {25, 36, 146, 0}, {26, 0, 146, 0}, {27, 0, 182, 109}, {28, 0, 146, 146}, {29, 109, 109, 109},
	{30, 0, 0, 0}, {31, 0, 0, 0}, {32, 255, 255, 255}, {33, 109, 182, 255}, {34, 146, 146, 255}, {35, 219, 109, 255},
	{36, 255, 0, 255}, {37, 255, 109, 255}, {38, 255, 146, 0}, {39, 255, 182, 0}, {40, 219, 219, 0}, {41, 109, 219, 0},
	{42, 0, 255, 0}, {43, 73, 255, 219}, {44, 0, 255, 255}, {45, 73, 73, 73}, {46, 0, 0, 0}, {47, 0, 0, 0},
	{48, 255, 255, 255}, {49, 182, 219, 255}, {50, 219, 182, 255}, {51, 255, 182, 255}, {52, 255, 146, 255},
	{53, 255, 182, 182}, {54, 255, 219, 146}, {55, 255, 255, 73}, {56, 255, 255, 109}, {57, 182, 255, 73},
	{58, 146, 255, 109}, {59, 73, 255, 219}, {60, 146, 219, 255}, {61, 146, 146, 146}, {62, 0, 0, 0}, {63, 0, 0, 0}
};

// The earliest PC games; entry 15 differs for one game (below).
const PaletteEntry kEarlyPCPalette[] = {
	{0, 0, 0, 0}, {1, 255, 255, 255}, {2, 170, 0, 0}, {3, 0, 170, 170}, {4, 170, 0, 170}, {5, 0, 170, 0},
	{6, 0, 0, 170}, {7, 255, 255, 85}, {8, 255, 85, 85}, {9, 170, 85, 0}, {10, 255, 85, 85}, {11, 85, 85, 85},
	{12, 170, 170, 170}, {13, 85, 255, 85}, {14, 85, 85, 255}, {15, 85, 85, 85}, {16, 255, 85, 255}
};
// Set after the whole table, so that its 170, 170, 170 replaces the 85, 85, 85 of entry 15.
const PaletteEntry kEarlyPCZakEntry = {15, 170, 170, 170};

const PaletteEntry kAmigaPalette[] = {
	{0, 0, 0, 0}, {1, 0, 0, 187}, {2, 0, 187, 0}, {3, 0, 187, 187}, {4, 187, 0, 0}, {5, 187, 0, 187},
	{6, 187, 119, 0}, {7, 187, 187, 187}, {8, 119, 119, 119}, {9, 119, 119, 255}, {10, 0, 255, 0},
	{11, 0, 255, 255}, {12, 255, 136, 136}, {13, 255, 0, 255}, {14, 255, 255, 0}, {15, 255, 255, 255}
};

// Entries 4 to 6 and 9 to 14 are left out; setting this palette leaves those colours as they were.
const PaletteEntry kCGAPalette[] = {
	{0, 0, 0, 0}, {1, 0, 168, 168}, {2, 168, 0, 168}, {3, 168, 168, 168}, {7, 170, 170, 170}, {8, 85, 85, 85},
	{15, 255, 255, 255}
};

// Entry 1 of the Hercules palettes is the screen's own colour.
const PaletteEntry kHerculesPalette[] = {
	{0, 0, 0, 0}, {7, 170, 170, 170}, {8, 85, 85, 85}, {15, 255, 255, 255}
};
const PaletteEntry kHerculesAmberEntry = {1, 174, 105, 56};
const PaletteEntry kHerculesGreenEntry = {1, 0, 255, 0};

// Bit variable 0: the noir mode of one game.
const int kNoirModeBit = 0x8000;

// The render modes that choose a fixed palette.
enum RenderMode {
	kRenderEGA = 1,
	kRenderCGA = 2,
	kRenderHerculesGreen = 3,
	kRenderHerculesAmber = 4,
	kRenderAmiga = 5
};

// The shadow tables of versions 7 and 8.
const int kNumShadowTables = 8;

// Goes through setPalColor, so every entry is range-checked, mapped for HE 70 and marked for the
// next updatePalette.
void setPaletteEntries(KlermEngine *vm, const PaletteEntry *entries, int count) {
	for (int i = 0; i < count; i++)
		vm->setPalColor(entries[i].index, entries[i].r, entries[i].g, entries[i].b);
}

// Cycle delays are stored as rates: a cycle steps every 16384 / rate ticks.
const int kCycleRateDivisor = 16384;
// A bit of ColorCycle::flags. When set, colours move one entry down and the first wraps to the
// end; when clear, they move up.
const uint16 kCycleRotatesBackward = 2;

// Versions 5 and 6 keep an entry whose colour is near white: the game
// reserves those entries for colours it sets itself.
bool keepsItsColour(const KlermEngine *vm, int index, int r, int g, int b) {
	// All three components must reach 252. Entry 15 always takes the new colour, and entries below
	// 15 are kept only from HE 74 on. So a white for entry 16 is skipped in version 5, while a
	// white for entry 3 is loaded unless the game is HE 74 or later.
	return (vm->_game.version == 5 || vm->_game.version == 6) && r >= 252 && g >= 252 && b >= 252 &&
	       index != 15 && (index >= 15 || vm->_game.heversion >= 74);
}

// Rotates the entries start to end, both inclusive, by one place. Forward turns A B C into C A B,
// backward into B C A. entrySize counts elements of T, not bytes, which lets one function serve
// the byte palettes, the 16-bit fade table and the shadow tables.
template<typename T>
void rotateEntries(T *table, int entrySize, int start, int end, bool forward) {
	const int count = end - start;
	// Holds the one entry that wraps round, so entrySize may be at most 8.
	T keep[8];
	if (forward) {
		memcpy(keep, table + end * entrySize, entrySize * sizeof(T));
		// Source and destination overlap, hence memmove. When start equals end the count is 0 and
		// the table stays unchanged.
		memmove(table + (start + 1) * entrySize, table + start * entrySize, count * entrySize * sizeof(T));
		memcpy(table + start * entrySize, keep, entrySize * sizeof(T));
	} else {
		memcpy(keep, table + start * entrySize, entrySize * sizeof(T));
		memmove(table + start * entrySize, table + (start + 1) * entrySize, count * entrySize * sizeof(T));
		memcpy(table + end * entrySize, keep, entrySize * sizeof(T));
	}
}

// How many colours a palette of the current room holds: a room's single
// palette block says it in its header; each palette of a "PALS" block
// holds all 256 (getPaletteFromWrap makes sure of it).
int roomPaletteColors(KlermEngine *vm, const byte *palette) {
	// The same test as in getRoomPalette, which prefers the single block, so that the count
	// belongs to the palette that was returned.
	if (!vm->_clutOffset)
		return 256;
	return MIN(vm->getResourceDataSize(palette) / 3, 256);
}

} // End of anonymous namespace

// Picks a fixed palette by platform up to version 1, and by render mode for the later 16-colour
// games. Other games keep their colours, which are only marked to be sent again.
void KlermEngine::resetPalette() {
	if (_game.version <= 1) {
		if (_game.platform == Common::kPlatformNES) {
			setPaletteEntries(this, kNESPalette, ARRAYSIZE(kNESPalette));
		} else if (_game.platform == Common::kPlatformC64 || _game.platform == Common::kPlatformApple2GS) {
			setPaletteEntries(this, kC64Palette, ARRAYSIZE(kC64Palette));
		} else {
			setPaletteEntries(this, kEarlyPCPalette, ARRAYSIZE(kEarlyPCPalette));
			if (_game.id == GID_ZAK)
				setPaletteEntries(this, &kEarlyPCZakEntry, 1);
		}
		return;
	}
	if (_game.features & GF_16COLOR) {
		switch (_renderMode) {
		case kRenderEGA:
			setPaletteEntries(this, kEGAPalette, ARRAYSIZE(kEGAPalette));
			break;
		case kRenderCGA:
			setPaletteEntries(this, kCGAPalette, ARRAYSIZE(kCGAPalette));
			break;
		case kRenderHerculesGreen:
		case kRenderHerculesAmber:
			setPaletteEntries(this, kHerculesPalette, ARRAYSIZE(kHerculesPalette));
			setPaletteEntries(this, _renderMode == kRenderHerculesAmber ? &kHerculesAmberEntry : &kHerculesGreenEntry, 1);
			break;
		case kRenderAmiga:
			setPaletteEntries(this, kAmigaPalette, ARRAYSIZE(kAmigaPalette));
			break;
		// Without a mode that fixes the palette, the platform decides.
		default:
			if (_game.platform == Common::kPlatformAmiga || _game.platform == Common::kPlatformAtariST)
				setPaletteEntries(this, kAmigaPalette, ARRAYSIZE(kAmigaPalette));
			else
				setPaletteEntries(this, kEGAPalette, ARRAYSIZE(kEGAPalette));
			break;
		}
		return;
	}
	// The colours of a 256-colour game come from its rooms.
	markPaletteRangeDirty(0, 255);
}

// Works on plain entry numbers: the HE 70 colour map is not applied and _savedPalette is not
// touched.
void KlermEngine::copyPalColor(int dst, int src) {
	// The cast to unsigned turns a negative number into a huge one, so one comparison rejects both
	// ends.
	if ((uint)dst >= 256 || (uint)src >= 256)
		error("copyPalColor: invalid values, %d, %d", dst, src);
	memcpy(_currentPalette + dst * 3, _currentPalette + src * 3, 3);
	markPaletteRangeDirty(dst, dst);
}

void KlermEngine::swapPalColors(int a, int b) {
	if ((uint)a >= 256 || (uint)b >= 256)
		error("swapPalColors: invalid values, %d, %d", a, b);
	for (int c = 0; c < 3; c++) {
		const byte keep = _currentPalette[a * 3 + c];
		_currentPalette[a * 3 + c] = _currentPalette[b * 3 + c];
		_currentPalette[b * 3 + c] = keep;
	}
	// The dirty range is a single span, so swapping 10 and 200 makes updatePalette send everything
	// from 10 to 200.
	markPaletteRangeDirty(a, a);
	markPaletteRangeDirty(b, b);
}

// Returns the entry nearest to a colour, by squared differences weighted 3, 6 and 2 for red, green
// and blue. A threshold of -1 only searches; another value lets the function change the palette
// when nothing is close enough.
int KlermEngine::remapPaletteColor(int r, int g, int b, int threshold) {
	// Colours compare without their two low bits; 255 counts as 252.
	auto coarse = [](int v) { return v >= 255 ? 252 : (v & ~3); };
	r = coarse(r);
	g = coarse(g);
	b = coarse(b);
	int bestItem = 0;
	uint32 bestSum = 0xFFFFFFFF;
	// Entries 0 and 255 are never candidates, and version 8 also leaves out 1 to 23. Entry 0 is
	// returned only if no candidate was found at all.
	for (int i = _game.version == 8 ? 24 : 1; i < 255; i++) {
		// An entry in a colour cycle would not keep the colour matched here.
		if (_game.version == 7 && _colorInCycle[i])
			continue;
		const byte *pal = _currentPalette + i * 3;
		const int dr = (pal[0] & ~3) - r, dg = (pal[1] & ~3) - g, db = (pal[2] & ~3) - b;
		if (!dr && !dg && !db)
			return i;
		const uint32 sum = 3 * dr * dr + 6 * dg * dg + 2 * db * db;
		if (sum < bestSum) {
			bestSum = sum;
			bestItem = i;
		}
	}
	// 11 is the sum of the weights 3, 6 and 2, so the threshold reads as a difference per
	// component. With threshold 8 the limit is 704, exactly the sum for a colour 8 away in all
	// three; only a greater distance looks for a free entry.
	if (threshold != -1 && (uint32)(11 * threshold * threshold) < bestSum) {
		// Far from every colour: a free entry takes it.
		for (int i = 254; i > 48; i--) {
			const byte *pal = _currentPalette + i * 3;
			// Near white marks an entry as free, with the same limit of 252 as in keepsItsColour.
			if (pal[0] >= 252 && pal[1] >= 252 && pal[2] >= 252) {
				setPalColor(i, r, g, b);
				return i;
			}
		}
	}
	// Reached also when the colour is too far but no entry is free: the nearest one must do.
	return bestItem;
}

// Fills one 256-byte table that maps each colour in the range to the palette entry nearest to its
// scaled version. A scale of 256 keeps a component and 128 halves it: 200 * 128 >> 8 is 100.
void KlermEngine::setShadowPalette(int slot, int redScale, int greenScale, int blueScale, int startColor,
                                   int endColor) {
	if (slot < 0 || slot >= kNumShadowTables)
		error("setShadowPalette: invalid slot %d", slot);
	if (startColor < 0 || startColor > 255 || endColor < 0 || endColor > 255 || endColor < startColor)
		error("setShadowPalette: invalid range from %d to %d", startColor, endColor);
	// The slot must lie whole within the allocated tables: slot 3 needs 1024 bytes. If it does
	// not, the call does nothing.
	if (!_shadowPalette || (uint32)(slot + 1) * 256 > _shadowPaletteSize)
		return;
	// The table is first reset so that every colour maps to itself; this also wipes an earlier
	// range of the same slot.
	byte *table = _shadowPalette + slot * 256;
	for (int i = 0; i < 256; i++)
		table[i] = (byte)i;
	for (int i = startColor; i <= endColor; i++) {
		const byte *pal = _currentPalette + i * 3;
		// The threshold of -1 keeps the search from claiming palette entries while the table is
		// being built.
		table[i] = (byte)remapPaletteColor((pal[0] * redScale) >> 8, (pal[1] * greenScale) >> 8, (pal[2] * blueScale) >> 8,
		                                   -1);
	}
}

// Widens the one pending range and never narrows it; updatePalette sends it and empties it again.
// Code that writes _currentPalette directly must call this, or the change does not reach the
// screen.
void KlermEngine::markPaletteRangeDirty(int first, int last) {
	if (_paletteDirtyFirst > first)
		_paletteDirtyFirst = first;
	if (_paletteDirtyLast < last)
		_paletteDirtyLast = last;
}

void KlermEngine::setPalColor(int index, int r, int g, int b) {
	checkRange(0, index, 255, "setPalColor: index");
	// The check comes first because the index is used to read the map. From here on it is the
	// mapped entry that is written and marked.
	if (_game.heversion == 70)
		index = _heActorColorMap[index];
	_currentPalette[index * 3 + 0] = (byte)r;
	_currentPalette[index * 3 + 1] = (byte)g;
	_currentPalette[index * 3 + 2] = (byte)b;
	// Version 8 darkens and adjusts from the saved palette, so a colour set by hand must be there
	// too or the next adjustment would lose it.
	if (_game.version == 8)
		memcpy(_savedPalette + index * 3, _currentPalette + index * 3, 3);
	markPaletteRangeDirty(index, index);
}

// A negative numcolor means that the data tells its own size: by a leading word in small-header
// games, by the resource size in the others.
void KlermEngine::setPaletteFromPtr(const byte *ptr, int numcolor) {
	if (numcolor < 0 && (_game.features & GF_SMALL_HEADER)) {
		// The small-header palettes begin with their count of colours (of
		// bytes, but in the 256-colour version 3).
		const int word = READ_LE_UINT16(ptr);
		// A word of 48 stands for 48 colours in the 256-colour games, but for 48 bytes, or 16
		// colours, in the rest.
		numcolor = (_game.features & GF_OLD256) ? word : word / 3;
		ptr += 2;
	} else if (numcolor < 0) {
		numcolor = getResourceDataSize(ptr) / 3;
	}
	checkRange(0, numcolor, 256, "setPaletteFromPtr: numcolor");
	for (int i = 0; i < numcolor; i++) {
		int r = *ptr++;
		int g = *ptr++;
		int b = *ptr++;
		// The three bytes have been read by now, so a skipped entry does not shift the colours
		// after it.
		if (keepsItsColour(this, i, r, g, b))
			continue;
		_currentPalette[i * 3 + 0] = (byte)r;
		_currentPalette[i * 3 + 1] = (byte)g;
		_currentPalette[i * 3 + 2] = (byte)b;
	}
	// Copies the whole palette, so entries that were skipped or lie past numcolor are saved with
	// their present colours.
	if (keepsSavedPalette())
		memcpy(_savedPalette, _currentPalette, sizeof(_savedPalette));
	markPaletteRangeDirty(0, numcolor - 1);
}

// Tells whether darkenPalette starts from _savedPalette or from the room's palette;
// setPaletteFromPtr refreshes the saved copy on the same condition.
bool KlermEngine::keepsSavedPalette() const {
	return _game.version == 8 || _game.heversion >= 90;
}

// Scales hue, saturation and lightness, where 255 means unchanged. It reads _savedPalette and
// writes _currentPalette, so repeated calls do not add up. For 200, 100, 50 the hue is 20, the
// saturation 153 and the sum 250; with lightScale 127 and the others at 255 the result is 99, 49,
// 25.
void KlermEngine::adjustPaletteHSL(int hueScale, int satScale, int lightScale, int startColor, int endColor) {
	checkRange(0, startColor, 255, "adjustPaletteHSL: start");
	checkRange(0, endColor, 255, "adjustPaletteHSL: end");
	for (int i = startColor; i <= endColor; i++) {
		const byte *saved = _savedPalette + i * 3;
		const int r = saved[0], g = saved[1], b = saved[2];
		const int mx = MAX(r, MAX(g, b)), mn = MIN(r, MIN(g, b));
		const int diff = mx - mn, sum = mx + mn;
		byte *out = _currentPalette + i * 3;
		// Greys have no hue, and the divisions by diff below would fail. This also catches white,
		// for which 510 - sum is 0.
		if (!diff) {
			out[0] = out[1] = out[2] = (byte)CLIP(r * lightScale / 255, 0, 255);
			continue;
		}
		// Lightness is kept as largest plus smallest component, 0 to 510, to avoid halving; the
		// formula changes at its middle.
		int s = sum <= 255 ? 255 * diff / sum : 255 * diff / (510 - sum);
		int h;
		if (r == mx)
			h = 60 * (g - b) / diff;
		else if (g == mx)
			h = 120 + 60 * (b - r) / diff;
		else
			h = 240 + 60 * (r - g) / diff;
		// Happens when red is largest and blue exceeds green: 200, 50, 100 gives -20, which
		// becomes 340.
		if (h < 0)
			h += 360;
		// The angle is multiplied, not shifted: a scale of 128 turns hue 120 into 60 and leaves 0
		// where it is.
		h = h * hueScale / 255;
		s = s * satScale / 255;
		const int l = sum * lightScale / 255;
		// m2 becomes the largest component and m1 the smallest; component() places each colour
		// between them by its distance round the hue circle.
		const int m2 = l <= 255 ? l * (255 + s) / 510 : s + (255 - s) * l / 510;
		const int m1 = l - m2;
		auto component = [&](int hue) {
			if (hue > 360)
				hue -= 360;
			if (hue < 0)
				hue += 360;
			int v;
			if (hue < 60)
				v = m1 + (m2 - m1) * hue / 60;
			else if (hue < 180)
				v = m2;
			else if (hue < 240)
				v = m1 + (m2 - m1) * (240 - hue) / 60;
			else
				v = m1;
			// Scales past 255 would leave the byte range.
			return (byte)CLIP(v, 0, 255);
		};
		out[0] = component(h + 120);
		out[1] = component(h);
		out[2] = component(h - 120);
	}
	markPaletteRangeDirty(startColor, endColor);
}

// Returns a pointer into the room resource. It stops with an error rather than return null, so
// callers use the result without a test.
const byte *KlermEngine::getRoomPalette(int paletteIndex, int room) {
	const byte *cptr = getResourceAddress(rtRoom, room);
	if (!cptr)
		error("Assertion failed cptr");
	// A room with a single palette block has one palette whatever index is asked for.
	if (_clutOffset)
		return cptr + _clutOffset;
	const byte *palette = _palsOffset ? getPaletteFromWrap(cptr + _palsOffset, paletteIndex) : 0;
	if (!palette)
		error("Assertion failed cptr");
	return palette;
}

// Finds one palette of a "PALS" block through its table of offsets, which count from the start of
// the table's own data. Returns null for a missing table, a bad index or a palette that does not
// fit.
const byte *KlermEngine::getPaletteFromWrap(const byte *pals, int index) {
	const byte *wrap = findResource(MKTAG('W', 'R', 'A', 'P'), pals);
	const byte *offs = wrap ? findResourceData(MKTAG('O', 'F', 'F', 'S'), wrap) : 0;
	// Each offset takes 4 bytes, so a 12-byte table allows the indices 0 to 2.
	if (!offs || index < 0 || index >= getResourceDataSize(offs) / 4)
		return 0;
	// The palette must lie whole inside the palette block.
	const uint32 at = READ_LE_UINT32(offs + 4 * index);
	// Block sizes are big-endian, whereas the offsets in the table are little-endian.
	const uint32 palsSize = READ_BE_UINT32(pals + 4);
	const uint32 offsAt = (uint32)(offs - pals);
	// Each test makes the next subtraction possible without wrapping below zero in unsigned
	// arithmetic. With a size of 1000 and the table at 32, an offset of 200 leaves exactly 768
	// bytes and passes; 201 is refused.
	if (at > palsSize || palsSize - at < offsAt || palsSize - at - offsAt < 3 * 256)
		return 0;
	return offs + at;
}

void KlermEngine::setCurrentPalette(int index) {
	// Remembered because darkenPalette and buildShadowPalette fetch the room's palette again by
	// this index.
	_currentPaletteIndex = index;
	setPaletteFromPtr(getRoomPalette(index, _roomResource), -1);
}

// Reads the room's cycle table from ptr up to end, in one of two layouts. Old cycles are cleared
// first, so a cycle that the table does not name has delay 0 and stays inactive.
void KlermEngine::initColorCycles(const byte *ptr, const byte *end) {
	memset(_colorCycles, 0, sizeof(_colorCycles));
	if (_game.features & GF_SMALL_HEADER) {
		// Sixteen entries of 4 bytes: the rate (big-endian), the first and
		// the last entry; they all rotate backward. A rate of 0 or 0x0AAA
		// marks an unused entry.
		const int kSmallEntrySize = 4;
		const uint16 kUnusedRate = 0x0AAA;
		for (int j = 0; j < kNumColorCycles && end - ptr >= kSmallEntrySize; j++, ptr += kSmallEntrySize) {
			const uint16 rate = READ_BE_UINT16(ptr);
			const byte start = ptr[2], last = ptr[3];
			// A skipped entry still uses up its number, so the cycles after it keep theirs for
			// stopCycle.
			if (!rate || rate == kUnusedRate || start >= last)
				continue;
			ColorCycle &cycle = _colorCycles[j];
			cycle.counter = 0;
			// A rate of 1024 gives a step every 16 ticks. A rate above 16384 divides to 0, which
			// leaves the cycle inactive.
			cycle.delay = kCycleRateDivisor / rate;
			cycle.flags = kCycleRotatesBackward;
			cycle.start = start;
			cycle.end = last;
		}
		return;
	}
	// remapPaletteColor reads these marks in version 7 to stay away from cycling entries.
	memset(_colorInCycle, 0, sizeof(_colorInCycle));
	// Entries of 9 bytes up to a 0 byte: number, 2 bytes unused, the rate,
	// the flags, the first and the last entry.
	while (ptr < end && *ptr) {
		if (end - ptr < 9) {
			warning("Color cycle table cut short");
			break;
		}
		// The table numbers its cycles from 1, since 0 ends it.
		int j = *ptr - 1;
		if (j < 0 || j >= kNumColorCycles)
			error("Invalid color cycle index %d", j + 1);
		ColorCycle &cycle = _colorCycles[j];
		uint16 rate = READ_BE_UINT16(ptr + 3);
		cycle.counter = 0;
		// A rate of 0 leaves the cycle inactive.
		cycle.delay = rate ? kCycleRateDivisor / rate : 0;
		cycle.flags = READ_BE_UINT16(ptr + 5);
		cycle.start = ptr[7];
		cycle.end = ptr[8];
		// The counter is an int, so a cycle that ends at entry 255 still finishes the loop. A
		// start beyond the end marks nothing, and cyclePalette skips such a cycle.
		for (int i = cycle.start; i <= cycle.end; ++i)
			_colorInCycle[i] = 1;
		ptr += 9;
	}
}

// Cycles count from 1 here, and 0 stops all of them. A delay of 0 is enough to stop one; its range
// and its marks in _colorInCycle remain.
void KlermEngine::stopCycle(int n) {
	checkRange(0, n, kNumColorCycles, "stopCycle: cycle");
	if (n) {
		_colorCycles[n - 1].delay = 0;
		return;
	}
	for (int i = 0; i < kNumColorCycles; i++)
		_colorCycles[i].delay = 0;
}

void KlermEngine::cyclePalette() {
	int add = VAR(VAR_TIMER);
	// The larger of the two timer values counts as the time passed.
	if (VAR(VAR_TIMER_NEXT) > add)
		add = VAR(VAR_TIMER_NEXT);
	for (int i = 0; i < kNumColorCycles; i++) {
		ColorCycle &cycle = _colorCycles[i];
		if (!cycle.delay || cycle.start > cycle.end)
			continue;
		cycle.counter += add;
		if (cycle.counter < cycle.delay)
			continue;
		// A cycle moves at most one step per call, however late the call comes. With delay 16, a
		// counter of 12 plus 40 gives one step and keeps 52 % 16, that is 4.
		cycle.counter %= cycle.delay;
		markPaletteRangeDirty(cycle.start, cycle.end);
		const bool forward = !(cycle.flags & kCycleRotatesBackward);
		if (_paletteFadeSteps && _paletteFadeTarget && _paletteFadeCurrent) {
			// A fade follows its colours round the cycle.
			rotateEntries(_paletteFadeTarget, 3, cycle.start, cycle.end, forward);
			rotateEntries(_paletteFadeCurrent, 3, cycle.start, cycle.end, forward);
		}
		rotateEntries(_currentPalette, 3, cycle.start, cycle.end, forward);
		// The shadow tables map colours: their values rotate with the
		// palette, and so do their entries. Versions 7 and 8 keep eight.
		const int tables = _game.version >= 7 ? kNumShadowTables : 1;
		// Stops at the first table that would not fit in the allocated size.
		for (int t = 0; t < tables && _shadowPalette && (uint32)(t + 1) * 256 <= _shadowPaletteSize; t++) {
			byte *table = _shadowPalette + t * 256;
			const int span = cycle.end - cycle.start + 1;
			// Going back by one is written as going forward by span - 1, which keeps the remainder
			// from becoming negative. In a cycle from 10 to 13, forward takes 13 to 10, and
			// backward takes 10 to 13.
			const int k = forward ? 1 : span - 1;
			for (int c = 0; c < 256; c++) {
				byte &v = table[c];
				if (v >= cycle.start && v <= cycle.end)
					v = (byte)(cycle.start + (v - cycle.start + k) % span);
			}
			// The values above now follow the moved colours; this moves each mapping to the new
			// place of the colour it belongs to.
			rotateEntries(table, 1, cycle.start, cycle.end, forward);
		}
	}
}

// Scales a range of colours, 255 meaning unchanged; a larger scale brightens up to the limit, as
// 200 * 300 / 255 gives 235. It starts from a stored palette rather than the current one, so
// repeated calls do not darken further.
void KlermEngine::darkenPalette(int redScale, int greenScale, int blueScale, int startColor, int endColor) {
	const int max = (_game.version >= 5 && _game.version <= 6 && _game.heversion <= 60) ? 252 : 255;
	// An empty range returns before the checks, so its ends may lie outside 0 to 255.
	if (startColor > endColor)
		return;
	checkRange(0, startColor, 255, "darkenPalette: start");
	checkRange(0, endColor, 255, "darkenPalette: end");
	// The later games darken from the palette they loaded last.
	const byte *base = _savedPalette;
	int baseColors = 256;
	if (!keepsSavedPalette()) {
		base = getRoomPalette(_currentPaletteIndex, _roomResource);
		baseColors = roomPaletteColors(this, base);
	}
	const int scales[3] = {redScale, greenScale, blueScale};
	// HE 70 darkens the entries its colour numbers stand for.
	const bool mapped = _game.heversion == 70;
	for (int j = startColor; j <= endColor; j++) {
		const int idx = mapped ? _heActorColorMap[j] : j;
		// The room's palette may hold fewer than 256 colours; entries beyond it keep their current
		// colour.
		if (idx >= baseColors)
			continue;
		for (int c = 0; c < 3; c++) {
			int v = base[idx * 3 + c] * scales[c] / 0xFF;
			_currentPalette[idx * 3 + c] = (byte)(v > max ? max : v);
		}
		// Mapped entries need not be neighbours, so each one is marked by itself.
		if (mapped)
			markPaletteRangeDirty(idx, idx);
	}
	if (!mapped)
		markPaletteRangeDirty(startColor, endColor);
}

// Both tables hold 256 entries of three components and are reused by later fades. The current
// colours take 16 bits because they carry 8 bits of fraction.
void KlermEngine::makePaletteFadeTables() {
	if (!_paletteFadeTarget)
		_paletteFadeTarget = (byte *)calloc(768, 1);
	if (!_paletteFadeCurrent)
		_paletteFadeCurrent = (uint16 *)calloc(768, sizeof(uint16));
}

// Prepares a fade of the entries from start up to, but not including, end. palManipulate then
// carries it out, one step per call, over time calls.
void KlermEngine::palManipulateInit(int resId, int start, int end, int time) {
	// Up to version 5 three strings hold the red, green and blue targets by
	// entry; from version 6 a palette of the current room.
	const byte *target[3] = {0, 0, 0};
	uint32 targetSize[3] = {0, 0, 0};
	const byte *roomTarget = 0;
	int roomColors = 0;
	if (_game.version >= 6) {
		roomTarget = getRoomPalette(resId, _roomResource);
		roomColors = roomPaletteColors(this, roomTarget);
	} else {
		for (int c = 0; c < 3; c++) {
			target[c] = getStringAddress(resId + c);
			if (!target[c])
				error("palManipulateInit(%d,%d,%d,%d): Cannot obtain string resources %d, %d and %d", resId, start,
				      end, time, resId, resId + 1, resId + 2);
			targetSize[c] = getResourceSize(rtString, resId + c);
		}
	}
	_paletteFadeStart = (byte)start;
	_paletteFadeEnd = (byte)end;
	// With 0 steps there is no fade for palManipulate or cyclePalette; the real count is set last,
	// once the tables are filled.
	_paletteFadeSteps = 0;
	makePaletteFadeTables();
	bool shortString = false;
	for (int i = start; i < end && i < 256; i++) {
		for (int c = 0; c < 3; c++) {
			const byte present = _currentPalette[i * 3 + c];
			// A target too short for its entries leaves those colours as they are.
			byte want = present;
			if (roomTarget ? i < roomColors : (uint32)i < targetSize[c])
				want = roomTarget ? roomTarget[i * 3 + c] : target[c][i];
			else
				shortString = true;
			_paletteFadeTarget[i * 3 + c] = want;
			// Stored as 256ths, so that slow fades can move by less than one level per step.
			_paletteFadeCurrent[i * 3 + c] = (uint16)(present << 8);
		}
	}
	if (shortString)
		warning("palManipulateInit(%d,%d,%d,%d): a target string is shorter than its entries", resId, start, end,
		        time);
	_paletteFadeSteps = (uint16)time;
}

// Moves each component by its remaining distance divided by the remaining steps. From 100 to 200
// in 4 steps, 25600 grows by 6400 each time, showing 125, 150, 175 and 200. The last step divides
// by 1, so it lands on the target whatever earlier divisions rounded away.
void KlermEngine::palManipulate() {
	if (!_paletteFadeSteps || !_paletteFadeTarget || !_paletteFadeCurrent)
		return;
	const int steps = _paletteFadeSteps;
	for (int i = _paletteFadeStart; i < _paletteFadeEnd; i++) {
		for (int c = 0; c < 3; c++) {
			const int at = i * 3 + c;
			int v = _paletteFadeCurrent[at];
			v += (_paletteFadeTarget[at] * 256 - v) / steps;
			_paletteFadeCurrent[at] = (uint16)v;
			_currentPalette[at] = (byte)(_paletteFadeCurrent[at] >> 8);
		}
	}
	markPaletteRangeDirty(_paletteFadeStart, _paletteFadeEnd);
	_paletteFadeSteps--;
}

// Maps the entries from start up to, but not including, end to the nearest of the colours
// startColor to endColor, both inclusive. Distances are sums of absolute differences between
// components cut to a quarter; a scale of 256 means unchanged.
void KlermEngine::buildShadowPalette(int redScale, int greenScale, int blueScale, int startColor, int endColor,
                                     int start, int end) {
	if (!_shadowPalette)
		return;
	const byte *base = getRoomPalette(_currentPaletteIndex, _roomResource);
	const int baseColors = roomPaletteColors(this, base);
	// Resets the whole table for this game; in the others, entries outside the range keep their
	// earlier mapping.
	if (_game.id == GID_SAMNMAX) {
		for (int i = 0; i < 256; i++)
			_shadowPalette[i] = (byte)i;
	}
	const int scales[3] = {redScale, greenScale, blueScale};
	if (start < 0)
		start = 0;
	if (startColor < 0)
		startColor = 0;
	// Only the colours the room's palette holds take part.
	for (int i = start; i < end && i < 256 && i < baseColors; i++) {
		int want[3];
		for (int c = 0; c < 3; c++)
			want[c] = ((base[i * 3 + c] / 4) * scales[c]) >> 8;
		int bestSum = 32000;
		int best = -1;
		for (int j = startColor; j <= endColor && j < baseColors; j++) {
			int sum = 0;
			for (int c = 0; c < 3; c++) {
				const int d = base[j * 3 + c] / 4 - want[c];
				sum += d < 0 ? -d : d;
			}
			// The strict comparison lets the lowest entry win a tie.
			if (sum < bestSum) {
				bestSum = sum;
				best = j;
			}
		}
		// Without a candidate colour the old mapping stays.
		if (best >= 0)
			_shadowPalette[i] = (byte)best;
	}
}

// Sends the pending range to the backend as one block of 4 bytes per colour, the last being 0.
// Nothing is sent while the range is empty.
void KlermEngine::updatePalette() {
	if (_paletteDirtyLast == -1)
		return;
	const int first = _paletteDirtyFirst;
	const int num = _paletteDirtyLast - first + 1;
	// One game's noir mode shows its colours as grey.
	const bool noir = _game.id == GID_SAMNMAX && readVar(kNoirModeBit);
	byte colors[256 * 4];
	byte *out = colors;
	for (int i = first; i < first + num; i++) {
		// Small-header games from version 3 on show their palette through the shadow table: entry
		// i gets the colour that the table names for it.
		const int source = ((_game.features & GF_SMALL_HEADER) && _game.version >= 3 && _shadowPalette) ? _shadowPalette[i] : i;
		const byte *rgb = _currentPalette + source * 3;
		if (noir) {
			// The weights add up to 1 and the 0.5 rounds to the nearest level: 100, 200, 50 gives
			// 153.
			const byte brightness = (byte)(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2] + 0.5);
			*out++ = brightness;
			*out++ = brightness;
			*out++ = brightness;
		} else {
			*out++ = rgb[0];
			*out++ = rgb[1];
			*out++ = rgb[2];
		}
		*out++ = 0;
	}
	// 256 and -1 stand for an empty range, so the next mark replaces both ends.
	_paletteDirtyFirst = 256;
	_paletteDirtyLast = -1;
	_system->setPalette(colors, first, num);
}

} // End of namespace Klerm
