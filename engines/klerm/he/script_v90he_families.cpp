// The sub-opcode families of the HE 90 and later games that fill a request
// and run it or act on a selected target: Wiz image requests and queries,
// the palette slots and the flood fill. Each family works by the HE 90
// sub-opcode numbers; the HE 100 table maps its own numbers onto them.

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// The screen a flood fill covers unless a script gives a box.
const int kFloodFillRight = 639, kFloodFillBottom = 479;

// The rectangle of four popped values as the script gives them.
Common::Rect popRect(KlermEngine_v6 *e) {
	// The script pushes left, top, right, bottom, so they come off in reverse. Separate statements
	// fix that order, which function arguments would not. The casts keep the low 16 bits as signed
	// values, so 65535 becomes -1.
	Common::Rect r;
	r.bottom = (int16)e->pop();
	r.right = (int16)e->pop();
	r.top = (int16)e->pop();
	r.left = (int16)e->pop();
	return r;
}

} // End of anonymous namespace

// Gathers a request in _wizParams over several calls: code 57 starts it, the middle codes fill
// fields and set flag bits, and code 255 submits it. Operands come off the stack in reverse of the
// push order, so the order of the pops must stay. An unknown code returns false with nothing
// popped, which lets the caller report its own number.
bool KlermEngine_v90he::wizImageOp(int code, bool he100) {
	WizParameters &p = _wizParams;
	switch (code) {
	case 57:
		p.img.resNum = pop();
		// Fields such as box, scale and angle are not cleared and keep the values of an earlier
		// request. Clearing processFlags drops the bits that marked them as given.
		p.processMode = 0;
		p.processFlags = 0;
		p.remapNum = 0;
		_wizRemapFirstDropped = false;
		p.img.flags = 0;
		p.param1 = 0;
		p.param2 = 0;
		break;
	case 32:
		p.processFlags |= kWPFImageWidth;
		p.imageWidth = pop();
		break;
	case 33:
		p.processFlags |= kWPFImageHeight;
		p.imageHeight = pop();
		break;
	case 46:
		pop();
		break;
	case 47:
		// The box stays as the script gives it and no clip flag is set; codes 51 and 67 also set
		// kWPFClipBox and pass the box through makeRectExclusive.
		p.box = popRect(this);
		break;
	case 48:
		p.processMode = 1;
		break;
	case 49:
		p.processFlags |= kWPFUseFile;
		p.processMode = 3;
		popScriptString(p.fileName, sizeof(p.fileName));
		break;
	case 50:
		p.processFlags |= kWPFUseFile;
		p.processMode = 4;
		popScriptString(p.fileName, sizeof(p.fileName));
		// The name comes off before the write mode, so the two pops cannot change places.
		p.fileWriteMode = pop();
		break;
	case 51:
		p.processFlags |= kWPFClipBox | 0x100;
		p.processMode = 2;
		p.box = popRect(this);
		makeRectExclusive(p.box);
		p.compressionType = pop();
		break;
	case 52:
		p.processFlags |= kWPFNewState;
		p.img.state = pop();
		break;
	case 53:
		p.processFlags |= kWPFRotate;
		p.angle = pop();
		break;
	case 54:
		p.processFlags |= kWPFNewFlags;
		// Flags add up over a request: 1 and then 4 give 5. Code 97 of the numbering plays no part
		// here; codes 56 and 57 are the ones that replace the value.
		p.img.flags |= pop();
		break;
	case 56:
		// This draws at once without waiting for code 255. It works on the same image record as
		// the pending request, so the number, position, state and flags popped here stay in it
		// afterwards.
		p.img.flags = pop();
		p.img.state = pop();
		p.img.y1 = pop();
		p.img.x1 = pop();
		p.img.resNum = pop();
		_wiz->displayWizImage(&p.img);
		break;
	case 62:
		p.processFlags |= kWPFSourceImage;
		p.sourceImage = pop();
		break;
	case 65:
	case 154:
		p.processFlags |= kWPFPosition;
		p.img.y1 = pop();
		p.img.x1 = pop();
		break;
	case 66:
	case 249: {
		p.processFlags |= kWPFRemap;
		p.processMode = 6;
		// remapColor is looked up by colour index, while remapIndex lists the indices in the order
		// given. Colour 7 for index 20 as the first stored pair sets remapColor[20] to 7,
		// remapIndex[0] to 20 and remapNum to 1.
		const int color = pop();
		const int index = pop();
		if (p.remapNum == 0) {
			memset(p.remapIndex, 0, sizeof(p.remapIndex));
			// The HE 100 games drop the first pair of a request.
			if (he100 && !_wizRemapFirstDropped) {
				// The operands are already popped and the mode and flag already set, so just the
				// pair is lost. remapNum stays 0, and this mark lets the next pair through.
				_wizRemapFirstDropped = true;
				break;
			}
		}
		// Checked before the store, as remapNum is the next free place. An index given twice takes
		// two places, and its later colour wins.
		if (p.remapNum >= (int)ARRAYSIZE(p.remapIndex))
			error("Assertion failed _wizParams.remapNum < ARRAYSIZE(_wizParams.remapIndex) (%s, %d)", __FILE__,
			      __LINE__);
		p.remapColor[index & 0xFF] = (byte)color;
		p.remapIndex[p.remapNum] = (byte)index;
		p.remapNum++;
		break;
	}
	case 67:
		p.processFlags |= kWPFClipBox;
		p.box = popRect(this);
		makeRectExclusive(p.box);
		break;
	case 86:
		p.processFlags |= kWPFPalette;
		p.img.palette = pop();
		break;
	case 92:
		p.processFlags |= kWPFScale;
		p.scale = pop();
		break;
	case 98:
		p.processFlags |= kWPFShadow;
		p.img.shadow = pop();
		break;
	case 131:
		// Bits that nothing reads; no file is named.
		p.processFlags |= 0x1000 | 0x100 | 0x2;
		p.processMode = 7;
		p.polygonId2 = pop();
		p.polygonId1 = pop();
		p.compressionType = pop();
		break;
	case 133:
	case 134:
		p.processFlags |= kWPFFillColor | kWPFFillBox;
		// Both codes take the same operands, a colour on top of four edges, and differ in the mode
		// alone.
		p.processMode = code == 133 ? 9 : 10;
		p.fillColor = (byte)pop();
		p.fillBox = popRect(this);
		break;
	case 135:
	case 136: {
		p.processFlags |= kWPFFillColor | kWPFFillBox;
		p.processMode = code == 135 ? 11 : 12;
		p.fillColor = (byte)pop();
		const int y = pop();
		const int x = pop();
		// A point travels in the fill box with its opposite edges equal: x 10 and y 20 become left
		// 10, top 20, right 10, bottom 20.
		p.fillBox = Common::Rect((int16)x, (int16)y, (int16)x, (int16)y);
		break;
	}
	case 137:
		p.processFlags |= kWPFDstResNum;
		p.dstResNum = pop();
		break;
	case 139:
		p.processFlags |= kWPFParams;
		p.param1 = pop();
		p.param2 = pop();
		break;
	case 141:
		p.processMode = 13;
		break;
	case 142:
		p.processMode = 15;
		// The slots do not fill in plain order: the script pushes the string, then the values for
		// slots 2, 3, 0 and 1. Modes 15, 16 and 17 use slots 0 to 3, 4 to 5 and 6 to 13, so they
		// do not overwrite one another.
		p.modeArgs[1] = pop();
		p.modeArgs[0] = pop();
		p.modeArgs[3] = pop();
		p.modeArgs[2] = pop();
		popScriptString(p.string2, sizeof(p.string2));
		break;
	case 143:
		p.processMode = 16;
		p.modeArgs[5] = pop();
		p.modeArgs[4] = pop();
		popScriptString(p.string1, sizeof(p.string1));
		break;
	case 189:
		p.processMode = 17;
		// Counting down puts the first of the eight pushed values in slot 6 and the last in slot
		// 13.
		for (int i = 13; i >= 6; i--)
			p.modeArgs[i] = pop();
		break;
	case 196:
		p.processMode = 14;
		break;
	case 217:
		p.processMode = 8;
		break;
	case 246:
		p.processFlags |= kWPFPosition | kWPFNewFlags | 0x2;
		p.img.flags |= kWIFPolygon;
		// One operand serves as the polygon number and as both coordinates.
		p.polygonId1 = p.img.x1 = p.img.y1 = pop();
		break;
	case 255:
		// Image number 0 means that no image was named, and the request is then passed over
		// without an error.
		if (p.img.resNum)
			_wiz->processWizImage(&p);
		break;
	default:
		return false;
	}
	return true;
}

void KlermEngine_v90he::o90_wizImageOps() {
	const int code = fetchScriptByte();
	if (!wizImageOp(code, false))
		error("o90_wizImageOps: unhandled case %d", code - 46);
}

// Each known code pops its operands and pushes exactly one result, which the script relies on to
// keep its stack level. An unknown code returns false before any pop.
bool KlermEngine_v90he::wizDataQuery(int code, const char *stub) {
	switch (code) {
	case 30:
	case 31: {
		const int state = pop();
		const int image = pop();
		int32 x, y;
		// Both coordinates are fetched together, and the code picks the one to push.
		_wiz->getImageSpot(image, state, x, y);
		push(code == 30 ? x : y);
		break;
	}
	case 32:
	case 33: {
		const int state = pop();
		const int image = pop();
		int32 w, h;
		_wiz->getImageSize(image, state, w, h);
		push(code == 32 ? w : h);
		break;
	}
	case 36:
		push(_wiz->getImageStateCount(pop()));
		break;
	case 45:
	case 66: {
		const int y = pop();
		const int x = pop();
		const int state = pop();
		const int image = pop();
		push(code == 45 ? _wiz->isWizPixelNonTransparent(image, state, x, y, 0)
		                : _wiz->getWizPixelColor(image, state, x, y));
		break;
	}
	case 130: {
		// The declarators are evaluated from left to right, so this one line still pops bottom,
		// right, top and left in that order.
		int y2 = pop(), x2 = pop(), y1 = pop(), x1 = pop();
		const int state = pop();
		const int image = pop();
		// Four times -1 asks for the whole image: at 320 by 200 the area becomes 0, 0, 320, 200.
		// If just some of the values are -1, they go on as plain coordinates.
		if (x1 == -1 && y1 == -1 && x2 == -1 && y2 == -1) {
			int32 w, h;
			_wiz->getImageSize(image, state, w, h);
			x1 = y1 = 0;
			x2 = w;
			y2 = h;
		}
		push(computeWizHistogram(image, state, x1, y1, x2, y2));
		break;
	}
	case 139:
		// Both operands are dropped and the answer is 0.
		pop();
		pop();
		push(0);
		break;
	case 141: {
		// The operands lie as number, string, number. All three must come off before the 0 is
		// pushed, though none of them is used.
		pop();
		byte text[4096];
		popScriptString(text, sizeof(text));
		pop();
		debug(0, "%s", stub);
		push(0);
		break;
	}
	default:
		return false;
	}
	return true;
}

// Returns the counts to the script as an array of 256 dwords, element i for colour i. If the
// colours cannot be counted, the array is still made, filled with zeros.
int KlermEngine_v90he::computeWizHistogram(int image, int state, int x1, int y1, int x2, int y2) {
	uint32 counts[256];
	if (!_wiz->countWizColors(image, state, x1, y1, x2, y2, counts))
		memset(counts, 0, sizeof(counts));
	// Script variable 0 carries the array: it is cleared, defined as the array, and its new value
	// is what the method returns.
	writeVar(0, 0);
	byte *data = defineArray(0, kHEDwordArray, 0, 0, 0, 255);
	// Elements are four bytes, low byte first, whatever the host's byte order; the count of colour
	// 3 starts at byte 12.
	for (int i = 0; i < 256; i++)
		WRITE_LE_UINT32(data + i * 4, counts[i]);
	return readVar(0);
}

void KlermEngine_v90he::o90_getWizData() {
	const int code = fetchScriptByte();
	// The mask shows the number as a byte counted from 30, so code 5 is reported as 231.
	if (!wizDataQuery(code, "o90_getWizData() case 111 unhandled"))
		error("o90_getWizData: Unknown case %d", (code - 30) & 0xFF);
}

bool KlermEngine_v90he::floodFillOp(int code) {
	FloodFillParameters &p = _floodFillParams;
	switch (code) {
	case 54:
		pop();
		break;
	case 57:
		// The right and bottom edges are the last column and row, not the width and height.
		p.box = Common::Rect(0, 0, kFloodFillRight, kFloodFillBottom);
		p.x = p.y = p.flags = 0;
		break;
	case 65:
		p.y = pop();
		p.x = pop();
		break;
	case 66:
		p.flags = pop();
		break;
	case 67:
		p.box = popRect(this);
		break;
	case 255:
		floodFill(&p);
		break;
	default:
		return false;
	}
	return true;
}

void KlermEngine_v90he::o90_floodFill() {
	const int code = fetchScriptByte();
	if (!floodFillOp(code))
		error("o90_floodFill: Unknown case %d", (code - 54) & 0xFF);
}

// Works in two steps: the first switch fixes how many operands to pop, the second acts on the
// slot. A new code needs an entry in both, or it is either refused or popped without effect.
bool KlermEngine_v90he::paletteOp(int code, const char *handler) {
	// Every operation pops its operands, also with no slot selected.
	int args[5];
	int n;
	switch (code) {
	case 57:
	case 76:
	case 86:
		n = 1;
		break;
	case 63:
	case 175:
		n = 2;
		break;
	case 70:
		n = 3;
		break;
	case 66:
		n = 5;
		break;
	case 217:
	case 255:
		n = 0;
		break;
	default:
		return false;
	}
	// args[0] is the operand pushed first. For code 66 the array holds start, end and the three
	// colour parts.
	for (int i = n - 1; i >= 0; i--)
		args[i] = pop();
	// Handled ahead of the slot check below, as selecting must work while no slot is selected.
	if (code == 57) {
		_hePaletteNum = args[0];
		return true;
	}
	if (!_hePaletteNum)
		return true;
	KlermEngine_v99he *e = paletteSlots(handler);
	const int slot = _hePaletteNum;
	switch (code) {
	case 63:
		e->setHEPaletteFromImage(slot, args[0], args[1]);
		break;
	case 66:
	case 70: {
		// Each colour of the range goes by its low eight bits. Past 256 steps
		// the range only names its colours again, with the same result, so
		// the walk stops there.
		const int64 start = args[0];
		// The 64-bit sum cannot overflow when start is near the largest int. From 0 to 1000 the
		// walk ends at 255; from 250 to 260 the last colours are 0 to 4; with end below start
		// nothing is done.
		const int64 end = MIN<int64>(args[1], start + 255);
		for (int64 i = start; i <= end; i++) {
			if (code == 66)
				e->setHEPaletteColor(slot, (uint8)i, (uint8)args[2], (uint8)args[3], (uint8)args[4]);
			else
				e->copyHEPaletteColor(slot, (uint8)i, (uint8)args[2]);
		}
		break;
	}
	case 76:
		e->setHEPaletteFromCostume(slot, args[0]);
		break;
	case 86:
		e->copyHEPalette(slot, args[0]);
		break;
	case 175:
		e->setHEPaletteFromRoom(slot, args[0], args[1]);
		break;
	case 217:
		e->restoreHEPalette(slot);
		break;
	case 255:
		// Ends the selection: until the next code 57, operations pop their operands and change
		// nothing.
		_hePaletteNum = 0;
		break;
	}
	return true;
}

void KlermEngine_v90he::o90_paletteOps() {
	const int code = fetchScriptByte();
	if (!paletteOp(code, "o90_paletteOps"))
		error("o90_paletteOps: Unknown case %d", (code - 57) & 0xFF);
}

bool KlermEngine_v90he::paletteQuery(int code, const char *handler) {
	switch (code) {
	case 45: {
		const int end = pop();
		const int start = pop();
		const int slot = pop();
		// The value between the slot and green is dropped; the search gets red and green alone.
		pop();
		const int green = pop();
		const int red = pop();
		push(paletteSlots(handler)->getHEPaletteSimilarColor(slot, red, green, start, end));
		break;
	}
	case 52: {
		const int component = pop();
		const int color = pop();
		const int slot = pop();
		push(paletteSlots(handler)->getHEPaletteColorComponent(slot, color, component));
		break;
	}
	case 66: {
		const int color = pop();
		const int slot = pop();
		push(paletteSlots(handler)->getHEPaletteColor(slot, color));
		break;
	}
	case 132: {
		// This form names no slot in the script and reads slot 1.
		const int component = pop();
		const int color = pop();
		push(paletteSlots(handler)->getHEPaletteColorComponent(1, color, component));
		break;
	}
	case 217: {
		pop();
		// Red and green are limited to 0 to 255 here, so 300 counts as 255 and -5 as 0. Code 45
		// passes its values on as they are.
		const int green = CLIP(pop(), 0, 255);
		const int red = CLIP(pop(), 0, 255);
		push(paletteSlots(handler)->getHEPaletteSimilarColor(1, red, green, 10, 245));
		break;
	}
	default:
		return false;
	}
	return true;
}

void KlermEngine_v90he::o90_getPaletteData() {
	const int code = fetchScriptByte();
	if (!paletteQuery(code, "o90_getPaletteData"))
		error("o90_getPaletteData: Unknown case %d", (code - 45) & 0xFF);
}

} // End of namespace Klerm
