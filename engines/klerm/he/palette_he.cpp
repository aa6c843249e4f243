// The HE games' palettes: the nearest colours an image's remap table is
// built from.

#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The colours a remap looks at; the first and last ten are the system's.
const int kFirstRemapColor = 10;
// Inclusive, so 236 colours take part and 246 to 255 stay out.
const int kLastRemapColor = 245;

} // End of anonymous namespace

// Both palettes are packed RGB triples indexed by colour number. Just dst[10] to dst[245] are
// written, so the caller has to fill the entries of the system colours itself.
void KlermEngine_v70he::remapHEPalette(const byte *src, byte *dst) {
	const byte *reference = wizCapturePalette();
	for (int i = kFirstRemapColor; i <= kLastRemapColor; i++) {
		const int r = src[i * 3], g = src[i * 3 + 1], b = src[i * 3 + 2];
		int best = 0x7FFFFFFF, bestColor = kFirstRemapColor;
		for (int j = kFirstRemapColor; j <= kLastRemapColor; j++) {
			// Squared RGB distance with equal weights; at most 3 * 255 * 255 = 195075, so the int
			// cannot overflow and the first candidate replaces the starting value.
			const int dr = r - reference[j * 3], dg = g - reference[j * 3 + 1], db = b - reference[j * 3 + 2];
			const int d = dr * dr + dg * dg + db * db;
			// On equal distances the later colour wins.
			if (d <= best) {
				best = d;
				bestColor = j;
			}
		}
		dst[i] = (byte)bestColor;
	}
}

// The palette slots of the HE 99 games.

void KlermEngine_v99he::allocateArrays() {
	KlermEngine_v90he::allocateArrays();
	free(_hePalettes);
	// Slot 0 comes on top of the numbered slots, and slot 1 exists even when _numPalettes is 0: a
	// count of 0 gives two slots, a count of 4 gives five.
	_hePalettes = (byte *)calloc(MAX<int32>(_numPalettes, 1) + 1, kPaletteSlotSize);
	clearHEPalettes();
}

// Blackens the colours of every slot, slot 0 included, and makes each slot's table map a colour
// number to itself.
void KlermEngine_v99he::clearHEPalettes() {
	if (!_hePalettes)
		return;
	const int slots = MAX<int32>(_numPalettes, 1) + 1;
	memset(_hePalettes, 0, slots * kPaletteSlotSize);
	// The colours a palette load leaves (the system's whites) must still
	// draw as themselves, not as colour 0.
	for (int s = 0; s < slots; s++)
		for (int i = 0; i < 256; i++)
			_hePalettes[s * kPaletteSlotSize + kPaletteTable + i] = (byte)i;
}

// The returned slot starts with 256 RGB triples, and its table of 256 colour numbers starts at
// kPaletteTable. Asking for 0 gives slot 1, so the undarkened colours kept in slot 0 cannot be had
// here; code that needs them uses _hePalettes directly.
byte *KlermEngine_v99he::getHEPalette(int palSlot) {
	if (palSlot == 0)
		palSlot = 1;
	if (!_hePalettes || palSlot < 1 || palSlot > MAX<int32>(_numPalettes, 1))
		error("Assertion failed palSlot >= 1 && palSlot <= _numPalettes (%s, %d)", __FILE__, __LINE__);
	return _hePalettes + palSlot * kPaletteSlotSize;
}

void KlermEngine_v99he::setHEPaletteColor(int palSlot, uint8 color, uint8 r, uint8 g, uint8 b) {
	debug(7, "setHEPaletteColor(%d, %d, %d, %d, %d)", palSlot, color, r, g, b);
	checkRange(1, palSlot, _numPalettes, "palette");
	byte *p = getHEPalette(palSlot);
	p[color * 3] = r;
	p[color * 3 + 1] = g;
	p[color * 3 + 2] = b;
	// Pointing the entry back at its own colour undoes an earlier redirection by
	// copyHEPaletteColor().
	p[kPaletteTable + color] = color;
}

// Reads 768 bytes from rgb without a size to check against, so callers must verify the length
// first, as the costume, image and room loaders do.
void KlermEngine_v99he::setHEPaletteTable(int palSlot, const byte *rgb) {
	checkRange(1, palSlot, _numPalettes, "palette");
	byte *p = getHEPalette(palSlot);
	memcpy(p, rgb, 768);
	for (int i = 0; i < 256; i++)
		p[kPaletteTable + i] = (byte)i;
}

void KlermEngine_v99he::setHEPaletteFromCostume(int palSlot, int resId) {
	debug(7, "setHEPaletteFromCostume(%d, %d)", palSlot, resId);
	checkRange(1, palSlot, _numPalettes, "palette");
	// The id is checked against the resource count before the lookup; a bad id ends in the same
	// error as a costume without data.
	const byte *data = resId > 0 && resId < _res->num[rtCostume] ? getResourceAddress(rtCostume, resId) : 0;
	if (!data)
		error("Assertion failed data (%s, %d)", __FILE__, __LINE__);
	const byte *rgbs = findResourceData(MKTAG('R', 'G', 'B', 'S'), data);
	if (!rgbs || subBlockDataSize(rgbs) < 768)
		error("Assertion failed rgbs (%s, %d)", __FILE__, __LINE__);
	setHEPaletteTable(palSlot, rgbs);
}

void KlermEngine_v99he::setHEPaletteFromImage(int palSlot, int resId, int state) {
	debug(7, "setHEPaletteFromImage(%d, %d, %d)", palSlot, resId, state);
	checkRange(1, palSlot, _numPalettes, "palette");
	uint32 size;
	if (!_wiz->imageResource(resId, &size))
		error("Assertion failed data (%s, %d)", __FILE__, __LINE__);
	const WizBlock rgbs = _wiz->stateBlock(MKTAG('R', 'G', 'B', 'S'), resId, state);
	if (!rgbs || rgbs.size < 768)
		error("Assertion failed rgbs (%s, %d)", __FILE__, __LINE__);
	setHEPaletteTable(palSlot, rgbs.data);
}

void KlermEngine_v99he::setHEPaletteFromRoom(int palSlot, int resId, int state) {
	debug(7, "setHEPaletteFromRoom(%d, %d, %d)", palSlot, resId, state);
	checkRange(1, palSlot, _numPalettes, "palette");
	const byte *data = resId > 0 && resId < _res->num[rtRoom] ? getResourceAddress(rtRoom, resId) : 0;
	if (!data)
		error("Assertion failed data (%s, %d)", __FILE__, __LINE__);
	const byte *pals = findResource(MKTAG('P', 'A', 'L', 'S'), data);
	if (!pals)
		error("Assertion failed pals (%s, %d)", __FILE__, __LINE__);
	// A room wraps several palettes in one PALS block; state picks the one to load.
	const byte *rgbs = getPaletteFromWrap(pals, state);
	if (!rgbs || getResourceDataSize(rgbs) < 768)
		error("Assertion failed rgbs (%s, %d)", __FILE__, __LINE__);
	setHEPaletteTable(palSlot, rgbs);
}

void KlermEngine_v99he::restoreHEPalette(int palSlot) {
	debug(7, "restoreHEPalette(%d)", palSlot);
	checkRange(1, palSlot, _numPalettes, "palette");
	// Slot 1 is the source, so restoring it is a no-op; the test also keeps memcpy from getting
	// overlapping blocks. The table is copied along with the colours.
	if (palSlot != 1)
		memcpy(getHEPalette(palSlot), getHEPalette(1), kPaletteSlotSize);
}

void KlermEngine_v99he::copyHEPalette(int dstPalSlot, int srcPalSlot) {
	debug(7, "copyHEPalette(%d, %d)", dstPalSlot, srcPalSlot);
	if (dstPalSlot < 1 || dstPalSlot > _numPalettes)
		error("Assertion failed dstPalSlot >= 1 && dstPalSlot <= _numPalettes (%s, %d)", __FILE__, __LINE__);
	if (srcPalSlot < 1 || srcPalSlot > _numPalettes)
		error("Assertion failed srcPalSlot >= 1 && srcPalSlot <= _numPalettes (%s, %d)", __FILE__, __LINE__);
	if (dstPalSlot != srcPalSlot)
		memcpy(getHEPalette(dstPalSlot), getHEPalette(srcPalSlot), kPaletteSlotSize);
}

// The source colour comes from slot 1, whatever palSlot is. With dstColor 20 and srcColor 5, bytes
// 60 to 62 of the slot receive bytes 15 to 17 of slot 1, and table entry 20 becomes 5, which
// getHEPaletteColor() then returns for colour 20.
void KlermEngine_v99he::copyHEPaletteColor(int palSlot, uint8 dstColor, uint8 srcColor) {
	debug(7, "copyHEPaletteColor(%d, %d, %d)", palSlot, dstColor, srcColor);
	checkRange(1, palSlot, _numPalettes, "palette");
	byte *dst = getHEPalette(palSlot);
	const byte *src = getHEPalette(1);
	memcpy(dst + dstColor * 3, src + srcColor * 3, 3);
	dst[kPaletteTable + dstColor] = srcColor;
}

int KlermEngine_v99he::getHEPaletteColor(int palSlot, int color) {
	checkRange(1, palSlot, _numPalettes, "palette");
	checkRange(0, color, 255, "palette slot");
	return getHEPalette(palSlot)[kPaletteTable + color];
}

// The component wraps modulo 3: 4 reads green, and -1 becomes 2 and reads blue.
int KlermEngine_v99he::getHEPaletteColorComponent(int palSlot, int color, int component) {
	checkRange(1, palSlot, _numPalettes, "palette");
	checkRange(0, color, 255, "palette slot");
	// A negative component reads one of the colour's own three bytes too.
	const int c = ((component % 3) + 3) % 3;
	return getHEPalette(palSlot)[color * 3 + c];
}

// Blue plays no part in the match. On equal distances the lowest colour number wins, and a start
// beyond end returns start.
int KlermEngine_v99he::getHEPaletteSimilarColor(int palSlot, int red, int green, int start, int end) {
	checkRange(1, palSlot, _numPalettes, "palette");
	checkRange(0, start, 255, "start palette slot");
	checkRange(0, end, 255, "pend alette slot");
	const byte *pal = getHEPalette(palSlot);
	int best = start, bestDistance = 0x7FFFFFFF;
	for (int i = start; i <= end; i++) {
		const int dr = red - pal[i * 3], dg = green - pal[i * 3 + 1];
		// Green differences count double: red off by 10 and green off by 10 give 100 + 200 = 300.
		const int d = dr * dr + 2 * dg * dg;
		if (d == 0)
			return i;
		if (d < bestDistance) {
			bestDistance = d;
			best = i;
		}
	}
	return best;
}

void KlermEngine_v99he::setPaletteFromPtr(const byte *ptr, int numcolor) {
	// A negative count means the whole resource, three bytes a colour; ptr must then be a resource
	// block whose size can be read.
	if (numcolor < 0)
		numcolor = getResourceDataSize(ptr) / 3;
	checkRange(0, numcolor, 256, "setPaletteFromPtr: numcolor");
	byte *pal = getHEPalette(1);
	for (int i = 0; i < numcolor; i++) {
		const byte r = ptr[i * 3], g = ptr[i * 3 + 1], b = ptr[i * 3 + 2];
		// The system's own white stays, except in colour 15.
		if (i == 15 || r < 252 || g < 252 || b < 252) {
			pal[i * 3] = r;
			pal[i * 3 + 1] = g;
			pal[i * 3 + 2] = b;
			pal[kPaletteTable + i] = (byte)i;
		}
	}
	// Slot 0 keeps the colours as loaded, so that darkenPalette() can start from them each time.
	// Its own table is not touched.
	memcpy(_hePalettes, pal, 768);
	for (int i = 0; i < 10; i++)
		pal[kPaletteTable + i] = (byte)i;
	for (int i = 246; i < 256; i++)
		pal[kPaletteTable + i] = (byte)i;
	// With no colours the range would end at -1, so nothing is marked.
	if (numcolor > 0)
		markPaletteRangeDirty(0, numcolor - 1);
}

// Changes slot 1 but not the copy in slot 0, so a later darkenPalette() over this colour replaces
// it with the scaled loaded one.
void KlermEngine_v99he::setPalColor(int index, int r, int g, int b) {
	checkRange(0, index, 255, "setPalColor: index");
	byte *pal = getHEPalette(1);
	pal[index * 3] = (byte)r;
	pal[index * 3 + 1] = (byte)g;
	pal[index * 3 + 2] = (byte)b;
	pal[kPaletteTable + index] = (byte)index;
	markPaletteRangeDirty(index, index);
}

void KlermEngine_v99he::copyPalColor(int dst, int src) {
	// The casts turn negative numbers into huge ones, so one comparison rejects both ends of the
	// range.
	if ((uint)dst >= 256 || (uint)src >= 256)
		error("copyPalColor: invalid values, %d, %d", dst, src);
	byte *pal = getHEPalette(1);
	memcpy(pal + dst * 3, pal + src * 3, 3);
	// Unlike copyHEPaletteColor(), the table entry names the destination itself, since the colour
	// now really stands there.
	pal[kPaletteTable + dst] = (byte)dst;
	markPaletteRangeDirty(dst, dst);
}

void KlermEngine_v99he::darkenPalette(int redScale, int greenScale, int blueScale, int startColor, int endColor) {
	// Only the part of the scripts' range that names colours of the palette
	// is darkened; a range wholly outside it changes nothing.
	startColor = MAX(startColor, 0);
	endColor = MIN(endColor, 255);
	if (startColor > endColor)
		return;
	// Scaling from slot 0 rather than from the current colours keeps repeated calls from adding
	// up; scales of 255 bring the loaded colours back.
	const byte *base = _hePalettes;
	byte *pal = getHEPalette(1);
	for (int i = startColor; i <= endColor; i++) {
		// A scale of 255 is full strength: 200 at scale 128 gives 25600 / 255 = 100. Larger scales
		// brighten, and the cap stops the byte from wrapping: 200 at 510 would be 400 and becomes
		// 255.
		pal[i * 3] = (byte)MIN(base[i * 3] * redScale / 255, 255);
		pal[i * 3 + 1] = (byte)MIN(base[i * 3 + 1] * greenScale / 255, 255);
		pal[i * 3 + 2] = (byte)MIN(base[i * 3 + 2] * blueScale / 255, 255);
		pal[kPaletteTable + i] = (byte)i;
	}
	markPaletteRangeDirty(startColor, endColor);
}

// Sends the changed part of slot 1 to the screen in one call. The other methods just mark ranges,
// so their changes show once this has run.
void KlermEngine_v99he::updatePalette() {
	if (_paletteDirtyLast == -1)
		return;
	const int first = _paletteDirtyFirst;
	// Both ends are inclusive: 10 to 12 is three colours. The range has to lie within 0 to 255 for
	// the buffer below to hold it.
	const int num = _paletteDirtyLast - first + 1;
	const byte *pal = getHEPalette(1);
	byte colors[256 * 4];
	for (int i = 0; i < num; i++) {
		colors[i * 4] = pal[(first + i) * 3];
		colors[i * 4 + 1] = pal[(first + i) * 3 + 1];
		colors[i * 4 + 2] = pal[(first + i) * 3 + 2];
		colors[i * 4 + 3] = 0;
	}
	_system->setPalette(colors, first, num);
	// This pair stands for an empty range; the -1 is what the test at the top looks for.
	_paletteDirtyFirst = 256;
	_paletteDirtyLast = -1;
}

} // End of namespace Klerm
