// What the scripts ask about images, and the processing modes of their
// parameter record: capture, files, remapping, new images and painting.

#include "common/endian.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/he/floodfill_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Where the result of file and new-image operations goes.
const int kResultVariable = 119;
// The colour of painting without a colour of its own.
const int kPaintColorVariable = 93;

// The blocks a new image is made of, before its pixels.
const uint32 kCaptureHeaderBytes = 1080;
// 16 bytes more than a captured image: the SPOT block with its 8 byte header and two 32-bit
// coordinates.
const uint32 kEmptyImageHeaderBytes = 1096;

// Walks a run-length row to pixel x: the colour there, or -1 in a skip run.
// A skip code met where the pixel starts answers for it, also one of no
// length: the queries see the pixel as transparent there, although the
// decoders draw the run after it.
int rowPixel(const byte *src, uint32 pos, uint32 end, int x) {
	// Bit 0 marks a skip of code >> 1 pixels, bit 1 a repeat of the next byte, neither a run of
	// literal bytes; the last two last (code >> 2) + 1 pixels. For the bytes 07 06 09 and x = 4,
	// the skip of 3 leaves x = 1, which falls in the repeat of 2, so the answer is 9.
	while (pos < end) {
		const byte code = src[pos++];
		if (code & 1) {
			if (x <= 0)
				return -1;
			const int c = code >> 1;
			if (x < c)
				return -1;
			x -= c;
		} else if (code & 2) {
			const int c = (code >> 2) + 1;
			if (pos >= end)
				return -1;
			if (x < c)
				return src[pos];
			pos++;
			x -= c;
		} else {
			const int c = (code >> 2) + 1;
			// A literal run cut short by the end of its row answers as transparent for the pixels
			// it lacks.
			if (x < c)
				return pos + x < end ? src[pos + x] : -1;
			pos += c;
			x -= c;
		}
	}
	return -1;
}

// The code bounds of row y of a run-length image; false past the data or
// for an empty row.
bool findRow(const byte *src, uint32 size, int y, uint32 &pos, uint32 &end) {
	// Rows have no index: each starts with a 16-bit length of its codes, so reaching row y means
	// stepping over the y rows before it. A length that leads past the data is caught by the next
	// bounds test.
	pos = 0;
	for (; y > 0; y--) {
		if (pos + 2 > size)
			return false;
		pos += 2 + READ_LE_UINT16(src + pos);
	}
	if (pos + 2 > size)
		return false;
	const uint32 n = READ_LE_UINT16(src + pos);
	if (!n)
		return false;
	// A last row longer than the data is trimmed, so that rowPixel and countWizColors can trust
	// end as their read limit.
	end = MIN<uint32>(pos + 2 + n, size);
	pos += 2;
	return true;
}

} // End of anonymous namespace

// Queries.

int Wiz::getImageStateCount(int resNum) {
	uint32 size;
	const byte *data = imageResource(resNum, &size);
	if (!data)
		error("Assertion failed dataPtr (%s, %d)", __FILE__, __LINE__);
	// A resource that is not a MULT is a single image and counts as one state; so does a MULT
	// without WRAP or OFFS.
	if (size < 8 || READ_BE_UINT32(data) != MKTAG('M', 'U', 'L', 'T'))
		return 1;
	const WizBlock wrap = findResourceData(MKTAG('W', 'R', 'A', 'P'), data, size);
	if (!wrap)
		return 1;
	// Stepping back 8 bytes takes in the header of WRAP, as the search needs the container itself
	// and not just its contents.
	const WizBlock offs = findResourceData(MKTAG('O', 'F', 'F', 'S'), wrap.data - 8, wrap.size + 8);
	if (!offs)
		return 1;
	// OFFS holds one 32-bit offset per state.
	return offs.size / 4;
}

void Wiz::getImageSize(int resNum, int state, int32 &w, int32 &h) {
	Header hd;
	// No WIZD is asked for, so the size can be had without the pixels being checked. An unreadable
	// header gives 0 x 0.
	if (!readHeader(resNum, state, &hd, 0, "getImageSize")) {
		w = h = 0;
		return;
	}
	w = hd.w;
	h = hd.h;
}

void Wiz::getImageSpot(int resNum, int state, int32 &x, int32 &y) {
	uint32 size;
	if (!imageResource(resNum, &size))
		error("Assertion failed dataPtr (%s, %d)", __FILE__, __LINE__);
	const WizBlock spot = stateBlock(MKTAG('S', 'P', 'O', 'T'), resNum, state);
	// An absent or short SPOT reads as (0,0); a missing image is fatal above.
	if (spot && spot.size >= 8) {
		x = (int32)READ_LE_UINT32(spot.data);
		y = (int32)READ_LE_UINT32(spot.data + 4);
	} else {
		x = y = 0;
	}
}

int Wiz::getWizImageData(int resNum, int state, int type) {
	uint32 size;
	if (!imageResource(resNum, &size))
		error("Assertion failed dataPtr (%s, %d)", __FILE__, __LINE__);
	// Indexed by type. Entry 0 is a filler, since type 0 is answered from the header with the
	// compression type.
	static const uint32 kOptionalBlocks[] = {0, MKTAG('R', 'G', 'B', 'S'), MKTAG('R', 'M', 'A', 'P'),
	                                         MKTAG('T', 'R', 'N', 'S'), MKTAG('X', 'M', 'A', 'P')};
	if (type == 0) {
		Header h;
		if (!readHeader(resNum, state, &h, 0, "getWizImageData"))
			error("Assertion failed wizh (%s, %d)", __FILE__, __LINE__);
		return h.comp;
	}
	if (type < 0 || type > 4)
		error("getWizImageData: Unknown type %d", type);
	return stateBlock(kOptionalBlocks[type], resNum, state) ? 1 : 0;
}

int Wiz::getRawPixelColor(const byte *data, int x, int y, int w, int h, int color) {
	// Outside the image the caller's colour comes back, which getWizPixelColor uses to answer with
	// the transparent colour.
	if (x < 0 || x >= w || y < 0 || y >= h)
		return color;
	return data[y * w + x];
}

int Wiz::isWizPixelNonTransparent(int resNum, int state, int x, int y, int flags) {
	Header h;
	WizBlock wizd;
	if (!readHeader(resNum, state, &h, &wizd, "isWizPixelNonTransparent"))
		return 0;
	if (x < 0 || x >= h.w || y < 0 || y >= h.h)
		return 0;
	// Mirroring comes after the range test and cannot leave the image: with a width of 10, x = 2
	// becomes 7.
	if (flags & kWIFFlipX)
		x = h.w - 1 - x;
	if (flags & kWIFFlipY)
		y = h.h - 1 - y;
	switch (h.comp) {
	case kWizRLE: {
		uint32 pos, end;
		if (!findRow(wizd.data, wizd.size, y, pos, end))
			return 0;
		// rowPixel gives -1 for transparent, so colour 0 still counts as a solid pixel.
		return rowPixel(wizd.data, pos, end, x) >= 0 ? 1 : 0;
	}
	case kWizRaw:
		// Before version 99 an uncompressed image answers 0 for every pixel, and the transparent
		// colour variable is not read.
		if (_vm->_game.heversion < 99)
			return 0;
		return wizd.data[y * h.w + x] != _vm->VAR(_vm->VAR_WIZ_TCOLOR) ? 1 : 0;
	case kWiz16Bit:
		debug(0, "isWizPixelNonTransparent: Unhandled wiz compression type %d", h.comp);
		return 0;
	default:
		error("isWizPixelNonTransparent: Unhandled wiz compression type %d", h.comp);
	}
}

int Wiz::getWizPixelColor(int resNum, int state, int x, int y) {
	Header h;
	WizBlock wizd;
	// Every answer may be the transparent colour: a game without it
	// cannot ask.
	const int t = _vm->VAR(_vm->VAR_WIZ_TCOLOR);
	if (!readHeader(resNum, state, &h, &wizd, "getWizPixelColor"))
		return t;
	switch (h.comp) {
	case kWizRaw:
		if (_vm->_game.heversion >= 99)
			return getRawPixelColor(wizd.data, x, y, h.w, h.h, t);
		return t;
	case kWizRLE: {
		if (x < 0 || x >= h.w || y < 0 || y >= h.h)
			return t;
		uint32 pos, end;
		if (!findRow(wizd.data, wizd.size, y, pos, end))
			return t;
		const int c = rowPixel(wizd.data, pos, end, x);
		// A skipped pixel has no colour of its own and is reported as the transparent one.
		return c < 0 ? t : c;
	}
	default:
		error("getWizPixelColor: Unhandled wiz compression type %d", h.comp);
	}
}

bool Wiz::countWizColors(int resNum, int state, int x1, int y1, int x2, int y2, uint32 *counts) {
	memset(counts, 0, 256 * sizeof(uint32));
	Header h;
	WizBlock wizd;
	if (!readHeader(resNum, state, &h, &wizd, "computeWizHistogram"))
		return false;
	// The sums are made in 64 bits because x2 or y2 may be the largest int. An area with x2 = x1 -
	// 1 is empty and allowed; anything further reversed is fatal.
	if ((int64)x2 + 1 < x1 || (int64)y2 + 1 < y1)
		error("Assertion failed isValidRect() (%s, %d)", __FILE__, __LINE__);
	const int64 l = MAX<int64>(x1, 0), t = MAX<int64>(y1, 0);
	// The inclusive far corner becomes an exclusive limit cut to the image, so the loops below
	// stay inside the pixels.
	const int64 r = MIN<int64>((int64)x2 + 1, h.w), b = MIN<int64>((int64)y2 + 1, h.h);
	if (l >= r || t >= b)
		return true;
	switch (h.comp) {
	case kWizRaw:
		for (int64 y = t; y < b; y++)
			for (int64 x = l; x < r; x++)
				counts[wizd.data[y * h.w + x]]++;
		break;
	case kWizRLE:
		for (int64 y = t; y < b; y++) {
			uint32 pos, end;
			// An empty or missing row adds nothing, as do the skipped pixels of the other rows:
			// transparent pixels are not counted in a run-length image.
			if (!findRow(wizd.data, wizd.size, (int)y, pos, end))
				continue;
			// Each run adds the part of it inside the area.
			int64 x = 0;
			while (pos < end && x < r) {
				const byte code = wizd.data[pos++];
				if (code & 1) {
					x += code >> 1;
					continue;
				}
				const int c = (code >> 2) + 1;
				// The run covers x to x + c and is cut to the area. With l = 5, r = 20, x = 3 and
				// c = 10 it counts pixels 5 to 12, which is 8.
				const int64 from = MAX<int64>(x, l), to = MIN<int64>(x + c, r);
				if (code & 2) {
					if (pos >= end)
						break;
					// A run wholly left of the area has to below from; without this test the
					// unsigned count would wrap.
					if (to > from)
						counts[wizd.data[pos]] += (uint32)(to - from);
					// The colour byte is passed over even when its run lies outside the area, or
					// the next code would be read from the wrong place.
					pos++;
				} else {
					for (int64 i = from; i < to && pos + (i - x) < end; i++)
						counts[wizd.data[pos + (i - x)]]++;
					pos += c;
				}
				x += c;
			}
		}
		break;
	default:
		error("computeWizHistogram: Unhandled wiz compression type %d", h.comp);
	}
	return true;
}

// Processing.

const byte *Wiz::currentPalette() {
	return _vm->wizCapturePalette();
}

void Wiz::processWizImage(const WizParameters *params) {
	debug(3, "processWizImage: processMode %d", params->processMode);
	// Modes 0 and 13 to 15 are accepted and do nothing, while an unknown mode is fatal. The mode
	// picks the handler, and processFlags tells it which fields of the record the script has set.
	switch (params->processMode) {
	case 0:
	case 13:
	case 14:
	case 15:
		break;
	case 1:
		displayWizComplexImage(params);
		break;
	case 2:
		// The restore flag makes the background buffer the source of the capture instead of the
		// foreground screen.
		captureWizImage(params->img.resNum, params->box, (params->img.flags & kWIFRestore) != 0,
		                params->compressionType);
		break;
	case 3:
		// Without a file name set by the script, loading and saving are skipped and the result
		// variable keeps its value.
		if (params->processFlags & kWPFUseFile)
			loadWizFromFile(params);
		break;
	case 4:
		if (params->processFlags & kWPFUseFile)
			saveWizToFile(params);
		break;
	case 6:
		remapImagePalette(params);
		break;
	case 7:
	// These modes change no pixels and just mark the image as changed.
	case 17:
		_vm->markImageModified(params->img.resNum);
		break;
	case 8: {
		// A size not given falls back to 640 x 480, each side on its own, and a position not given
		// to (0,0).
		const int w = (params->processFlags & kWPFImageWidth) ? params->imageWidth : 640;
		const int h = (params->processFlags & kWPFImageHeight) ? params->imageHeight : 480;
		const int x = (params->processFlags & kWPFPosition) ? params->img.x1 : 0;
		const int y = (params->processFlags & kWPFPosition) ? params->img.y1 : 0;
		createEmptyImage(params->img.resNum, x, y, w, h);
		break;
	}
	case 9:
		fillWizRect(params);
		break;
	case 10:
		fillWizLine(params);
		break;
	case 11:
		fillWizPixel(params);
		break;
	case 12:
		fillWizFlood(params);
		break;
	case 16:
		error("Render Font String");
	default:
		error("Unhandled processWizImage mode %d", params->processMode);
	}
}

// Builds a one-state AWIZ in a fresh resource. A non-null spot adds the SPOT block, and null
// pixels leave the WIZD contents as createResource delivered them. dataSize must cover what the
// packer writes for area, as no check is made while packing.
void Wiz::writeImageResource(int resNum, int comp, int w, int h, const byte *palette, const int32 *spot,
                             const byte *pixels, int pitch, const Common::Rect *area, int transColor,
                             uint32 dataSize) {
	// The header size has to match the blocks written below: 8 + 20 + 776 + 268 + 8 = 1080, and 16
	// more with SPOT.
	const uint32 headerBytes = spot ? kEmptyImageHeaderBytes : kCaptureHeaderBytes;
	byte *p = _vm->_res->createResource(rtImage, resNum, headerBytes + dataSize);
	if (!p) {
		_vm->setGlobalVariable(kResultVariable, -1);
		return;
	}
	const uint32 total = headerBytes + dataSize;
	// A block's size includes its own 8 byte header, so WIZH with 12 bytes of data says 20. The
	// lambda moves p on to the data, and the code after it must move p past that.
	auto block = [&p](uint32 tag, uint32 size) {
		WRITE_BE_UINT32(p, tag);
		WRITE_BE_UINT32(p + 4, size);
		p += 8;
	};
	block(MKTAG('A', 'W', 'I', 'Z'), total);
	block(MKTAG('W', 'I', 'Z', 'H'), 20);
	WRITE_LE_UINT32(p, comp);
	WRITE_LE_UINT32(p + 4, w);
	WRITE_LE_UINT32(p + 8, h);
	p += 12;
	block(MKTAG('R', 'G', 'B', 'S'), 776);
	memcpy(p, palette, 768);
	p += 768;
	if (spot) {
		block(MKTAG('S', 'P', 'O', 'T'), 16);
		WRITE_LE_UINT32(p, spot[0]);
		WRITE_LE_UINT32(p + 4, spot[1]);
		p += 8;
	}
	block(MKTAG('R', 'M', 'A', 'P'), 268);
	WRITE_BE_UINT32(p, 0);
	// Each colour starts out mapped to itself; remapImagePalette changes entries of this table
	// later.
	for (int i = 0; i < 256; i++)
		p[4 + i] = i;
	p += 260;
	block(MKTAG('W', 'I', 'Z', 'D'), dataSize + 8);
	if (pixels) {
		if (comp == kWizRaw)
			wizPackType0(p, pixels, pitch, *area);
		else
			wizPackType1(p, pixels, pitch, *area, (uint8)transColor);
	}
}

void Wiz::captureWizImage(int resNum, const Common::Rect &r, bool fromBackground, int compType) {
	debug(5, "KlermEngine_v72he::captureWizImage(%d, %d, [%d,%d,%d,%d])", resNum, compType, r.left, r.top, r.right,
	      r.bottom);
	const WizSurface s = screenSurface(!fromBackground);
	Common::Rect area(0, 0, s.w, s.h);
	// A box that is invalid or misses the screen captures nothing, but the image is still marked
	// as changed.
	if (!r.isValidRect() || !area.intersects(r)) {
		_vm->markImageModified(resNum);
		return;
	}
	// The image takes the size of the visible part: a box from x = 600 to 700 on a screen 640 wide
	// gives a width of 40.
	area.clip(r);
	const int transColor = transparentColorOrDefault();
	// With a null destination the packers just measure. writeImageResource then packs the same
	// area with the same transparent colour, so both passes arrive at the same size.
	uint32 dataSize;
	if (compType == kWizRaw)
		dataSize = wizPackType0(0, s.pixels, s.pitch, area);
	else if (compType == kWizRLE)
		dataSize = wizPackType1(0, s.pixels, s.pitch, area, (uint8)transColor);
	else
		error("unhandled compression type %d", compType);
	// Odd sizes are rounded up, so 13 bytes of pixels take 14.
	dataSize = (dataSize + 1) & ~1;
	if (resNum <= 0 || resNum >= _vm->_res->num[rtImage]) {
		warning("captureWizImage: no image %d", resNum);
		return;
	}
	writeImageResource(resNum, compType, area.width(), area.height(), currentPalette(), 0, s.pixels, s.pitch, &area,
	                   transColor, dataSize);
	_vm->markImageModified(resNum);
}

void Wiz::remapImagePalette(const WizParameters *params) {
	const int state = (params->processFlags & kWPFNewState) ? params->img.state : 0;
	uint32 size;
	if (!imageResource(params->img.resNum, &size))
		error("Assertion failed iwiz (%s, %d)", __FILE__, __LINE__);
	const WizBlock rmap = stateBlock(MKTAG('R', 'M', 'A', 'P'), params->img.resNum, state);
	// Four leading bytes and one entry for each of the 256 colours must be there, since any entry
	// may be written below.
	if (!rmap || rmap.size < 4 + 256)
		error("Assertion failed rmap (%s, %d)", __FILE__, __LINE__);
	// The table is changed in place in the loaded resource, which is why the image is marked as
	// changed afterwards.
	byte *p = const_cast<byte *>(rmap.data);
	// A new image has 0 in these four bytes; remapping replaces it with this value, even when no
	// entry follows.
	WRITE_BE_UINT32(p, 0x01234567);
	const int num = CLIP<int32>(params->remapNum, 0, 256);
	for (int i = 0; i < num; i++) {
		// remapIndex lists the colours to change, while remapColor is indexed by the colour itself
		// and not by i. With remapIndex[0] = 5, entry 5 of the table becomes remapColor[5].
		const byte c = params->remapIndex[i];
		p[4 + c] = params->remapColor[c];
	}
	_vm->markImageModified(params->img.resNum);
}

void Wiz::createEmptyImage(int resNum, int x, int y, int width, int height) {
	// The product is taken in 64 bits and held to kMaxImageBytes: 5000 x 4000 is 20000000 bytes,
	// more than 16777216, and is refused. What passes fits the 32-bit size handed on below.
	if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF ||
	    (uint64)width * height > (uint64)kMaxImageBytes || resNum <= 0 || resNum >= _vm->_res->num[rtImage]) {
		warning("createEmptyImage: image %d of %dx%d refused", resNum, width, height);
		_vm->setGlobalVariable(kResultVariable, -1);
		_vm->markImageModified(resNum);
		return;
	}
	// Success is set first because writeImageResource overwrites it with -1 when the resource
	// cannot be made.
	_vm->setGlobalVariable(kResultVariable, 0);
	const int32 spot[2] = {x, y};
	writeImageResource(resNum, kWizRaw, width, height, currentPalette(), spot, 0, 0, 0, 0,
	                   (uint32)(width * height));
	_vm->markImageModified(resNum);
}

bool Wiz::paintTarget(const WizParameters *params, bool needsFillBox, WizSurface *s, Common::Rect *area,
                      byte *color) {
	const int resNum = params->img.resNum;
	const int state = (params->processFlags & kWPFNewState) ? params->img.state : 0;
	uint32 size;
	if (!imageResource(resNum, &size)) {
		_vm->markImageModified(resNum);
		return false;
	}
	Header h;
	// An image without a readable header, or a compressed one, is fatal here, whereas a missing
	// image is just marked.
	if (!readHeader(resNum, state, &h, 0, "wizh"))
		error("Assertion failed wizh (%s, %d)", __FILE__, __LINE__);
	if (h.comp != kWizRaw)
		error("Assertion failed c == 0 (%s, %d)", __FILE__, __LINE__);
	*area = Common::Rect(0, 0, h.w, h.h);
	if (params->processFlags & kWPFClipBox) {
		// A box that misses the image leaves it unmarked.
		if (!params->box.isValidRect() || !area->intersects(params->box))
			return false;
		// From here on area is the part that may be painted, and the painting modes test or clip
		// their pixels against it.
		area->clip(params->box);
	}
	// Without the points they paint, the line and pixel modes only mark.
	if (needsFillBox && !(params->processFlags & kWPFFillBox)) {
		_vm->markImageModified(resNum);
		return false;
	}
	*color = (params->processFlags & kWPFFillColor) ? params->fillColor : _vm->globalVariable(kPaintColorVariable);
	// The pixel block is asked for only once a pixel is to be written: a request
	// that misses the image marks it even when the image has no pixels.
	WizBlock wizd;
	s->pixels = readHeader(resNum, state, &h, &wizd, "wizd") ? const_cast<byte *>(wizd.data) : 0;
	// Raw rows follow each other without gaps, so the pitch is the width.
	s->w = s->pitch = h.w;
	s->h = h.h;
	return true;
}

// Painting code gets its pixels through here before it writes, so a null from paintTarget ends in
// a fatal error and not in a write.
static byte *paintPixels(const WizSurface &s) {
	if (!s.pixels)
		error("Assertion failed wizd (%s, %d)", __FILE__, __LINE__);
	return s.pixels;
}

void Wiz::fillWizRect(const WizParameters *params) {
	WizSurface s = WizSurface();
	Common::Rect area;
	byte color;
	if (!paintTarget(params, false, &s, &area, &color))
		return;
	// Without a fill box the whole paintable area is filled.
	Common::Rect r = (params->processFlags & kWPFFillBox) ? params->fillBox : area;
	if (r.isValidRect() && r.intersects(area)) {
		r.clip(area);
		byte *pixels = paintPixels(s);
		for (int y = r.top; y < r.bottom; y++)
			memset(pixels + y * s.pitch + r.left, color, r.width());
	}
	_vm->markImageModified(params->img.resNum);
}

// The fill box serves as two end points, both painted, and may run right to left or upwards; it is
// therefore not tested as a rectangle.
void Wiz::fillWizLine(const WizParameters *params) {
	WizSurface s = WizSurface();
	Common::Rect area;
	byte color;
	if (!paintTarget(params, true, &s, &area, &color))
		return;
	int x1 = params->fillBox.left, y1 = params->fillBox.top;
	const int x2 = params->fillBox.right, y2 = params->fillBox.bottom;
	// Points are tested one by one, so a line that starts or ends outside the area still paints
	// its part inside.
	auto plot = [&](int x, int y) {
		if (area.contains(x, y))
			paintPixels(s)[y * s.pitch + x] = color;
	};
	const int dx = ABS(x2 - x1), dy = ABS(y2 - y1);
	const int incx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0);
	const int incy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
	// The midpoint rule along the longer axis; the other steps on d > 0.
	const bool alongX = dx >= dy;
	// These are references to x1 and y1, so stepping them moves the point that plot is given.
	int &major = alongX ? x1 : y1, &minor = alongX ? y1 : x1;
	const int majorEnd = alongX ? x2 : y2;
	const int majorInc = alongX ? incx : incy, minorInc = alongX ? incy : incx;
	const int dMajor = alongX ? dx : dy, dMinor = alongX ? dy : dx;
	// For dx = 5 and dy = 2, d starts at -1 and goes 3, -3, 1, -5, -1; the minor axis steps where
	// d was 3 and 1, giving y = 0, 0, 1, 1, 2, 2.
	int d = 2 * dMinor - dMajor;
	plot(x1, y1);
	// When both ends are equal the loop does not run and the single point above is all that is
	// painted.
	while (major != majorEnd) {
		major += majorInc;
		if (d > 0) {
			minor += minorInc;
			d += 2 * (dMinor - dMajor);
		} else {
			d += 2 * dMinor;
		}
		plot(x1, y1);
	}
	_vm->markImageModified(params->img.resNum);
}

void Wiz::fillWizPixel(const WizParameters *params) {
	WizSurface s = WizSurface();
	Common::Rect area;
	byte color;
	if (!paintTarget(params, true, &s, &area, &color))
		return;
	// Just the left and top of the fill box are used, as the point.
	const int x = params->fillBox.left, y = params->fillBox.top;
	if (area.contains(x, y))
		paintPixels(s)[y * s.pitch + x] = color;
	_vm->markImageModified(params->img.resNum);
}

void Wiz::fillWizFlood(const WizParameters *params) {
	// Without its seed the fill does nothing at all, the marking included.
	if (!(params->processFlags & kWPFFillBox))
		return;
	WizSurface s = WizSurface();
	Common::Rect area;
	byte color;
	if (!paintTarget(params, true, &s, &area, &color))
		return;
	const int x = params->fillBox.left, y = params->fillBox.top;
	if (area.contains(x, y)) {
		const int color1 = paintPixels(s)[y * s.pitch + x];
		// The limit names the last pixels inside, while the edges of area lie one past them.
		const Common::Rect limit(area.left, area.top, area.right - 1, area.bottom - 1);
		debug(0, "floodFill() x=%d y=%d color1=%d", x, y, color1);
		// Where the seed already has the fill colour there is nothing to change, and the fill is
		// left out.
		if (color1 != color) {
			FloodFillState *ffs = newFloodFillState(s.pixels, s.w, s.h, s.pitch, limit, color1, color);
			if (ffs)
				floodFillScan(x, y, ffs);
			deleteFloodFillState(ffs);
		}
	}
	_vm->markImageModified(params->img.resNum);
}

void Wiz::loadWizFromFile(const WizParameters *params) {
	// The name may take all bytes of fileName without a closing zero, so the copy has one byte
	// more to end it.
	char name[sizeof(params->fileName) + 1];
	memcpy(name, params->fileName, sizeof(params->fileName));
	name[sizeof(params->fileName)] = 0;
	const Common::String path = _vm->convertImageFilePath(name);
	Common::File f;
	if (path.empty() || !f.open(path)) {
		// Both variables carry the outcome: -3 when the file cannot be opened, -1 when its content
		// or the image number is refused, 0 when it is loaded.
		_vm->VAR(_vm->VAR_GAME_LOADED) = -3;
		_vm->setGlobalVariable(kResultVariable, -3);
		debug(0, "Unable to open for read '%s'", name);
		return;
	}
	const uint32 id = f.readUint32BE();
	if (id != MKTAG('M', 'U', 'L', 'T') && id != MKTAG('A', 'W', 'I', 'Z')) {
		_vm->VAR(_vm->VAR_GAME_LOADED) = -1;
		_vm->setGlobalVariable(kResultVariable, -1);
		return;
	}
	const uint32 size = f.readUint32BE();
	// The block's size must cover its header and lie in the file.
	if (size < 8 || size > f.size() || size > (uint32)kMaxImageBytes || params->img.resNum <= 0 ||
	    params->img.resNum >= _vm->_res->num[rtImage]) {
		warning("Image file '%s' has a block of %u bytes in %u", name, size, (uint32)f.size());
		_vm->VAR(_vm->VAR_GAME_LOADED) = -1;
		_vm->setGlobalVariable(kResultVariable, -1);
		return;
	}
	// The resource keeps the tag and size at its start, so the eight bytes already read are read
	// again with the rest.
	f.seek(0, SEEK_SET);
	byte *p = _vm->_res->createResource(rtImage, params->img.resNum, size);
	// A short read drops the half-filled resource before the fatal error, so it cannot be taken
	// for an image.
	if (f.read(p, size) != size) {
		_vm->_res->nukeResource(rtImage, params->img.resNum);
		error("i/o error when reading '%s'", name);
	}
	_vm->markImageModified(params->img.resNum);
	_vm->VAR(_vm->VAR_GAME_LOADED) = 0;
	_vm->setGlobalVariable(kResultVariable, 0);
}

void Wiz::saveWizToFile(const WizParameters *params) {
	char name[sizeof(params->fileName) + 1];
	memcpy(name, params->fileName, sizeof(params->fileName));
	name[sizeof(params->fileName)] = 0;
	switch (params->fileWriteMode) {
	case 0: {
		const Common::String path = _vm->convertImageFilePath(name);
		// A name that converts to an empty path is treated like a file that cannot be opened, with
		// the result -3.
		Common::OutSaveFile *out = path.empty() ? 0 : g_system->getSavefileManager()->openForSaving(path.c_str());
		if (!out) {
			debug(0, "Unable to open for write '%s'", name);
			_vm->setGlobalVariable(kResultVariable, -3);
			return;
		}
		uint32 size;
		const byte *p = imageResource(params->img.resNum, &size);
		if (!p || size < 8) {
			// The stream is released first because error does not return.
			delete out;
			error("Assertion failed p (%s, %d)", __FILE__, __LINE__);
		}
		// The block's own size decides how much is written, held to the resource so that a wrong
		// size cannot read past it.
		const uint32 blockSize = MIN<uint32>(READ_BE_UINT32(p + 4), size);
		out->write(p, blockSize);
		// Finalizing comes before the check so that a failure while writing out the last data is
		// noticed too.
		out->finalize();
		const bool failed = out->ioFailed();
		delete out;
		if (failed)
			error("i/o error when writing '%s'", name);
		_vm->setGlobalVariable(kResultVariable, 0);
		break;
	}
	case 1:
	// These modes write no file and report -1.
	case 2:
		_vm->setGlobalVariable(kResultVariable, -1);
		break;
	default:
		error("processWizImage: processMode 4 unhandled fileWriteMode %d", params->fileWriteMode);
	}
}

} // End of namespace Klerm
