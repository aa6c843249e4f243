/*
 * Finds the tagged blocks inside image resources, packs pixels for storing and decodes them onto
 * surfaces and bit masks. A look-up runs from imageResource through findImageStateBlock to
 * findResourceData, and readHeader checks the sizes it finds. The copy methods first clip with
 * computeClipRects; the run-length ones then walk the rows through RowReader, and a writer decides
 * how the colours land. wizPackType1 produces the same row codes that RowReader takes apart, so
 * the two must change together. Searches also leave their last container in the engine registered
 * by the newest Wiz object.
 */
#include "engines/klerm/he/wiz_he.h"

#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"

#include <string.h>

namespace Klerm {

namespace {

// A block opens with a four-byte tag and a big-endian length that counts these eight bytes too.
const uint32 kBlockHeader = 8;

int32 readLE32(const byte *p) {
	return (int32)READ_LE_UINT32(p);
}

// One run of a run-length row: its kind, its length and, for a repeat, its
// colour; literal colours follow at 'literal'.
enum RunKind { kSkipRun, kRepeatRun, kLiteralRun };

// Walks the codes of one run-length row inside [pos, end). Runs that would
// read past the row's end end the row.
struct RowReader {
	const byte *src;
	uint32 pos, end;

	// Bit 0 of a code marks a skip with its length in the upper seven bits; otherwise bit 1 tells
	// a repeat from literals, and the upper six bits hold the length less one. So 0x07 skips 3
	// pixels, 0x0A repeats the next byte 3 times and 0x08 is followed by 3 colours. color and
	// literal are set only for their own kind of run.
	bool next(RunKind &kind, int &count, byte &color, uint32 &literal) {
		if (pos >= end)
			return false;
		const byte code = src[pos++];
		if (code & 1) {
			kind = kSkipRun;
			count = code >> 1;
		} else if (code & 2) {
			if (pos >= end)
				return false;
			kind = kRepeatRun;
			count = (code >> 2) + 1;
			color = src[pos++];
		} else {
			kind = kLiteralRun;
			count = (code >> 2) + 1;
			literal = pos;
			pos += count;
			if (pos > end) {
				// The row's last literal lies partly outside: only what is
				// inside counts.
				count -= pos - end;
				pos = end;
			}
		}
		return true;
	}

	// The next run with anything inside the area: runs wholly within the
	// first 'skip' pixels are passed over, one cut by it keeps only its
	// part inside (a literal's colours then start at its first one inside).
	bool nextVisible(int &skip, RunKind &kind, int &count, byte &color, uint32 &literal) {
		// With skip at 5, runs of 3 and 4 pixels go like this: the first is passed over and leaves
		// 2, the second loses 2 pixels and comes back with a count of 2. A skip of 0 lets later
		// runs through whole.
		while (next(kind, count, color, literal)) {
			if (skip <= 0)
				return true;
			if (skip >= count) {
				skip -= count;
				continue;
			}
			count -= skip;
			literal += skip;
			skip = 0;
			return true;
		}
		return false;
	}
};

// Steps over the first 'rows' row entries; false when the data ends first.
bool skipRows(const byte *src, uint32 size, uint32 &pos, int rows) {
	while (rows-- > 0) {
		if (pos + 2 > size)
			return false;
		pos += 2 + READ_LE_UINT16(src + pos);
	}
	return pos <= size;
}

// Decodes the run-length rows of srcRect into dst; the writer puts a run
// of one colour (fill) or of colours (copy), stepping by step.
template<class Writer>
void decodeRows(byte *dst, int pitch, const byte *src, uint32 srcSize, const Common::Rect &srcRect, int flags,
                const Writer &writer) {
	uint32 pos = 0;
	if (!skipRows(src, srcSize, pos, srcRect.top))
		return;
	const int w = srcRect.width();
	int h = srcRect.height();
	if (w <= 0 || h <= 0)
		return;
	int rowStep = pitch, xStep = 1;
	// A flip only turns the way the target is filled: the codes are still read forwards, since a
	// run-length row cannot be read from its end. srcRect must come through mirror first so that
	// it names the matching part.
	if (flags & kWIFFlipY) {
		dst += (h - 1) * pitch;
		rowStep = -pitch;
	}
	if (flags & kWIFFlipX) {
		dst += w - 1;
		xStep = -1;
	}
	for (; h > 0; h--, dst += rowStep) {
		if (pos + 2 > srcSize)
			return;
		const uint32 n = READ_LE_UINT16(src + pos);
		RowReader row = {src, pos + 2, MIN<uint32>(pos + 2 + n, srcSize)};
		pos += 2 + n;
		int skip = srcRect.left, left = w;
		byte *d = dst;
		RunKind kind;
		int count;
		byte color = 0;
		uint32 literal = 0;
		while (left > 0 && row.nextVisible(skip, kind, count, color, literal)) {
			const int drawn = MIN(count, left);
			if (kind == kRepeatRun)
				writer.fill(d, color, drawn, xStep);
			else if (kind == kLiteralRun)
				writer.copy(d, src + literal, drawn, xStep);
			d += drawn * xStep;
			// Takes off the whole run and not just the drawn part, so a run cut by the right edge
			// makes left negative and ends the row.
			left -= count;
		}
	}
}

struct PlainWriter {
	void fill(byte *d, byte c, int n, int step) const {
		if (step > 0) {
			memset(d, c, n);
		} else {
			for (int i = 0; i < n; i++)
				d[-i] = c;
		}
	}
	void copy(byte *d, const byte *s, int n, int step) const {
		if (step > 0) {
			memcpy(d, s, n);
		} else {
			for (int i = 0; i < n; i++)
				d[-i] = s[i];
		}
	}
};

struct TableWriter {
	const byte *table;
	void fill(byte *d, byte c, int n, int step) const { PlainWriter().fill(d, table[c], n, step); }
	void copy(byte *d, const byte *s, int n, int step) const {
		for (int i = 0; i < n; i++, d += step)
			*d = table[s[i]];
	}
};

struct BlendWriter {
	const byte *xmap;
	// The result depends on the pixel already there, so even a single-colour run has to go pixel
	// by pixel. Source colour 2 over 7 takes entry 2 * 256 + 7 = 519.
	void fill(byte *d, byte c, int n, int step) const {
		for (int i = 0; i < n; i++, d += step)
			*d = xmap[c * 256 + *d];
	}
	void copy(byte *d, const byte *s, int n, int step) const {
		for (int i = 0; i < n; i++, d += step)
			*d = xmap[s[i] * 256 + *d];
	}
};

// The source rectangle shown under the flip flags.
void mirror(Common::Rect &r, int srcW, int srcH, int flags) {
	if (flags & kWIFFlipX) {
		// Keeps the old left edge, which the next line overwrites. In a source 100 wide, columns 0
		// to 30 become 70 to 100.
		const int16 l = r.left;
		r.left = srcW - r.right;
		r.right = srcW - l;
	}
	if (flags & kWIFFlipY) {
		const int16 t = r.top;
		r.top = srcH - r.bottom;
		r.bottom = srcH - t;
	}
}

} // End of anonymous namespace

namespace {

// The block-search state of the engine whose images are handled.
KlermEngine *g_searchingEngine = nullptr;

} // End of anonymous namespace

Wiz::Wiz(KlermEngine_v70he *vm) : _imagesNum(0), _rectOverrideEnabled(false), _vm(vm) {
	memset((void *)_images, 0, sizeof(_images));
	memset((void *)_polygons, 0, sizeof(_polygons));
	g_searchingEngine = vm;
}

// Gives up the registration only if it is still its own, so the end of one Wiz does not cut off a
// newer one.
Wiz::~Wiz() {
	if (g_searchingEngine == _vm)
		g_searchingEngine = nullptr;
}

// Block look-up.

WizBlock Wiz::findResourceData(uint32 tag, const byte *data, uint32 size) {
	debugChannelMessage(kDebugResource, "heFindResource(%s, %lx)", tagToString(tag), (unsigned long)(uintptr_t)data);
	if (!data)
		error("Assertion failed searchin");
	WizBlock none = {0, 0};
	if (size < kBlockHeader)
		return none;
	const uint32 total = MIN<uint32>(READ_BE_UINT32(data + 4), size);
	if (g_searchingEngine) {
		// The container itself goes with its size, so that a walk from the
		// state never passes the bytes the size was read for.
		g_searchingEngine->_lastSearchFound = data;
		g_searchingEngine->_lastSearchTotal = total;
	}
	uint32 pos = kBlockHeader;
	while (pos + kBlockHeader <= total) {
		const uint32 childSize = READ_BE_UINT32(data + pos + 4);
		if (READ_BE_UINT32(data + pos) == tag) {
			// The size returned leaves out the header, so a child length of 20 gives 12 bytes. The
			// tag is tested before the length checks below, and a matching block that runs past
			// the container is cut to what is there.
			WizBlock b = {data + pos + kBlockHeader,
			              MIN<uint32>(childSize < kBlockHeader ? 0 : childSize - kBlockHeader, total - pos - kBlockHeader)};
			return b;
		}
		// A length of 0 would keep the walk on the same child for ever.
		if (childSize == 0 || (childSize & 0x80000000))
			error("(%s) Not found in %d... illegal block len %d", tagToString(tag), 0, (int32)childSize);
		if (childSize > total - pos)
			break;
		pos += childSize;
	}
	return none;
}

// An image that is not a MULT container has one set of blocks, and state is ignored for it.
// Otherwise WRAP holds OFFS, whose entries lead to one container per state; a tag missing there is
// looked up in DEFA, which the states share. The size of OFFS gives the number of states, and a
// state outside it stops the engine.
WizBlock Wiz::findImageStateBlock(uint32 tag, const byte *data, uint32 size, int state) {
	if (!data)
		error("Assertion failed searchin");
	WizBlock none = {0, 0};
	if (size < kBlockHeader)
		return none;
	if (READ_BE_UINT32(data) != MKTAG('M', 'U', 'L', 'T'))
		return findResourceData(tag, data, size);
	const WizBlock wrap = findResourceData(MKTAG('W', 'R', 'A', 'P'), data, size);
	if (!wrap)
		return none;
	// WRAP's data is walked as a container of its own, header included.
	const byte *wrapBlock = wrap.data - kBlockHeader;
	const uint32 wrapSize = wrap.size + kBlockHeader;
	const WizBlock offs = findResourceData(MKTAG('O', 'F', 'F', 'S'), wrapBlock, wrapSize);
	if (!offs)
		return none;
	const int states = offs.size / 4;
	if (state < 0 || state >= states)
		error("Assertion failed state < numStates (%s, %d)", __FILE__, __LINE__);
	const byte *offsBlock = offs.data - kBlockHeader;
	// Offsets count from the start of the OFFS block's header, not from its data, so an offset of
	// 40 lies 32 bytes into the data.
	const uint32 offset = READ_LE_UINT32(offs.data + state * 4);
	const uint32 end = (uint32)(data + size - offsBlock);
	if (offset < end && end - offset >= kBlockHeader) {
		const WizBlock found = findResourceData(tag, offsBlock + offset, end - offset);
		if (found)
			return found;
	} else {
		warning("Image state %d lies outside its image (offset %u)", state, offset);
		return none;
	}
	const WizBlock defa = findResourceData(MKTAG('D', 'E', 'F', 'A'), data, size);
	if (!defa)
		return none;
	return findResourceData(tag, defa.data - kBlockHeader, defa.size + kBlockHeader);
}

const byte *Wiz::imageResource(int resNum, uint32 *size) {
	*size = 0;
	if (resNum <= 0 || resNum >= _vm->_res->num[rtImage])
		return 0;
	const byte *data = _vm->getResourceAddress(rtImage, resNum);
	if (!data)
		return 0;
	*size = _vm->getResourceSize(rtImage, resNum);
	return data;
}

WizBlock Wiz::stateBlock(uint32 tag, int resNum, int state) {
	uint32 size;
	const byte *data = imageResource(resNum, &size);
	// A missing image is for each operation to judge, not a search fault.
	if (!data) {
		WizBlock none = {0, 0};
		return none;
	}
	return findImageStateBlock(tag, data, size, state);
}

// Passing null for wizd checks the header alone. The size of raw and 16-bit pixels follows from
// the header, so it is tested here: 100x50 needs 5000 or 10000 bytes. Run-length data cannot be
// measured this way, and its decoders check each row against the end instead.
bool Wiz::readHeader(int resNum, int state, Header *h, WizBlock *wizd, const char *caller) {
	const WizBlock wizh = stateBlock(MKTAG('W', 'I', 'Z', 'H'), resNum, state);
	if (!wizh || wizh.size < 12) {
		warning("%s: image %d state %d has no header", caller, resNum, state);
		return false;
	}
	h->comp = readLE32(wizh.data);
	h->w = readLE32(wizh.data + 4);
	h->h = readLE32(wizh.data + 8);
	if (h->w < 0 || h->h < 0 || h->w > 0x7FFF || h->h > 0x7FFF) {
		warning("%s: image %d state %d has the size %dx%d", caller, resNum, state, h->w, h->h);
		return false;
	}
	if (!wizd)
		return true;
	*wizd = stateBlock(MKTAG('W', 'I', 'Z', 'D'), resNum, state);
	if (!*wizd) {
		warning("%s: image %d state %d has no pixels", caller, resNum, state);
		return false;
	}
	const uint64 need = (uint64)h->w * h->h * (h->comp == kWiz16Bit ? 2 : 1);
	if ((h->comp == kWizRaw || h->comp == kWiz16Bit) && need > wizd->size) {
		warning("%s: image %d state %d of %dx%d has only %u bytes of pixels", caller, resNum, state, h->w, h->h,
		        wizd->size);
		return false;
	}
	return true;
}

// Packers.

uint32 Wiz::wizPackType0(byte *dst, const byte *src, int pitch, const Common::Rect &rCapt) {
	debug(9, "wizPackType0([%d,%d,%d,%d])", rCapt.left, rCapt.top, rCapt.right, rCapt.bottom);
	const int w = rCapt.width(), h = rCapt.height();
	// Without dst nothing is copied and only the size is returned, so a caller can measure first
	// and pack into a buffer of that size.
	if (dst) {
		src += rCapt.top * pitch + rCapt.left;
		for (int y = 0; y < h; y++, src += pitch, dst += w)
			memcpy(dst, src, w);
	}
	return (uint32)(w * h);
}

// Packs each row as a 16-bit length and its run codes, and returns the size of all rows. With a
// null dst the same steps run without writing, so the measured size equals the packed one.
uint32 Wiz::wizPackType1(byte *dst, const byte *src, int pitch, const Common::Rect &rCapt, uint8 transColor) {
	debug(9, "wizPackType1(%d, [%d,%d,%d,%d])", transColor, rCapt.left, rCapt.top, rCapt.right, rCapt.bottom);
	const int w = rCapt.width(), h = rCapt.height();
	uint32 total = 0;
	src += rCapt.top * pitch + rCapt.left;
	for (int y = 0; y < h; y++, src += pitch) {
		uint32 rowBytes = 0;
		byte *countAt = dst;
		if (dst)
			dst += 2;
		auto emit = [&](byte b) {
			if (dst)
				*dst++ = b;
			rowBytes++;
		};
		byte literal[64];
		int literalLen = 0, repeat = 0;
		byte prev = src[0];
		// Five transparent pixels give (5 << 1) | 1 = 0x0B, five of another colour (4 << 2) | 2 =
		// 0x12 and the colour.
		auto emitRun = [&]() {
			if (prev == transColor) {
				emit((byte)((repeat << 1) | 1));
			} else {
				emit((byte)(((repeat - 1) << 2) | 2));
				emit(prev);
			}
			repeat = 0;
		};
		auto emitLiteral = [&](int len) {
			emit((byte)((len - 1) << 2));
			for (int i = 0; i < len; i++)
				emit(literal[i]);
		};
		if (w == 1) {
			emit(0);
			emit(prev);
		} else {
			for (int x = 1; x < w; x++) {
				const byte cur = src[x];
				// Places the first pixel, which the loop itself never reads as cur. For a row A A
				// B repeat becomes 1 and then 2, the run is written when B comes, and B ends as a
				// literal.
				if (x == 1) {
					if (cur == prev)
						repeat = 1;
					else
						literal[literalLen++] = prev;
				}
				if (cur == prev) {
					if (literalLen == 0) {
						repeat++;
					} else {
						// The last literal is the first pixel of the new repeat, so it is taken
						// out of the literals and counted in the 2. After A B, another B writes A
						// alone.
						if (literalLen >= 2)
							emitLiteral(literalLen - 1);
						repeat = 2;
						literalLen = 0;
					}
					// These are the longest runs the codes can hold, 127 in seven bits and 64 in
					// six, so a longer run is split.
					if (prev == transColor && repeat == 127) {
						emit(0xFF);
						repeat = 0;
					} else if (prev != transColor && repeat == 64) {
						emit(0xFE);
						emit(prev);
						repeat = 0;
					}
				} else {
					if (repeat > 0)
						emitRun();
					literal[literalLen++] = cur;
					if (literalLen == 64) {
						emitLiteral(64);
						literalLen = 0;
					}
				}
				prev = cur;
			}
			if (repeat > 0)
				emitRun();
			if (literalLen > 0)
				emitLiteral(literalLen);
		}
		if (countAt)
			WRITE_LE_UINT16(countAt, (uint16)rowBytes);
		total += 2 + rowBytes;
	}
	return total;
}

// Clipping and the decoders.

bool Wiz::computeClipRects(int dstW, int dstH, int x, int y, int srcW, int srcH, const Common::Rect *clip,
                           Common::Rect &srcRect, Common::Rect &dstRect) {
	if (srcW < 0 || srcH < 0 || dstW < 0 || dstH < 0)
		return false;
	int64 limL = 0, limT = 0, limR = dstW, limB = dstH;
	if (clip) {
		if (!clip->isValidRect())
			return false;
		if (!(limL < clip->right && clip->left < limR && limT < clip->bottom && clip->top < limB))
			return false;
		limL = MAX<int64>(limL, clip->left);
		limT = MAX<int64>(limT, clip->top);
		limR = MIN<int64>(limR, clip->right);
		limB = MIN<int64>(limB, clip->bottom);
	}
	int64 sl = 0, st = 0, sr = srcW, sb = srcH;
	int64 dl = x, dt = y, dr = (int64)x + srcW, db = (int64)y + srcH;
	// The rectangles hold 16-bit edges: one that does not fit cannot be placed.
	if (MAX(dr, sr) > INT16_MAX || MAX(db, sb) > INT16_MAX)
		error("Assertion failed isValidRect() (%s, %d)", "engines/klerm/he/wiz_he.cpp", __LINE__);
	// What is cut from the target is cut from the source by the same amount. An image 100 wide at
	// x = -20 on a 320-wide surface shows source columns 20 to 100 at 0 to 80.
	if (dl < limL) {
		sl += limL - dl;
		dl = limL;
	}
	if (dt < limT) {
		st += limT - dt;
		dt = limT;
	}
	if (dr > limR) {
		sr -= dr - limR;
		dr = limR;
	}
	if (db > limB) {
		sb -= db - limB;
		db = limB;
	}
	if (sl > sr || st > sb || dl > dr || dt > db)
		return false;
	srcRect = Common::Rect((int16)sl, (int16)st, (int16)sr, (int16)sb);
	dstRect = Common::Rect((int16)dl, (int16)dt, (int16)dr, (int16)db);
	return true;
}

void Wiz::decompressWizImage(byte *dst, int pitch, const byte *src, uint32 srcSize, const Common::Rect &srcRect,
                             int flags) {
	decodeRows(dst, pitch, src, srcSize, srcRect, flags, PlainWriter());
}

void Wiz::decompressWizImagePal(byte *dst, int pitch, const byte *src, uint32 srcSize, const Common::Rect &srcRect,
                                int flags, const byte *table) {
	if (!table)
		error("Assertion failed palPtr != 0 (%s, %d)", __FILE__, __LINE__);
	decodeRows(dst, pitch, src, srcSize, srcRect, flags, TableWriter{table});
}

void Wiz::decompressWizImageXmap(byte *dst, int pitch, const byte *src, uint32 srcSize, const Common::Rect &srcRect,
                                 int flags, const byte *xmap) {
	if (!xmap)
		error("Assertion failed xmapPtr != 0 (%s, %d)", __FILE__, __LINE__);
	decodeRows(dst, pitch, src, srcSize, srcRect, flags, BlendWriter{xmap});
}

void Wiz::copyWizImage(byte *dst, const byte *src, uint32 srcSize, int dstW, int dstH, int x, int y, int srcW,
                       int srcH, const Common::Rect *clip, int flags, const byte *table, const byte *xmap) {
	Common::Rect srcRect, dstRect;
	if (!computeClipRects(dstW, dstH, x, y, srcW, srcH, clip, srcRect, dstRect))
		return;
	// Clipping works on the unflipped placement; only then is the source part exchanged for its
	// mirror image, while the target stays. Below, xmap goes before table when both are given.
	mirror(srcRect, srcW, srcH, flags);
	dst += dstRect.top * dstW + dstRect.left;
	if (xmap)
		decompressWizImageXmap(dst, dstW, src, srcSize, srcRect, flags, xmap);
	else if (table)
		decompressWizImagePal(dst, dstW, src, srcSize, srcRect, flags, table);
	else
		decompressWizImage(dst, dstW, src, srcSize, srcRect, flags);
}

void Wiz::copyRawImage(byte *dst, const byte *src, uint32 srcSize, int dstW, int dstH, int x, int y, int srcW,
                       int srcH, const Common::Rect *clip, int flags, const byte *table, int transColor) {
	Common::Rect srcRect, dstRect;
	if (!computeClipRects(dstW, dstH, x, y, srcW, srcH, clip, srcRect, dstRect))
		return;
	mirror(srcRect, srcW, srcH, flags);
	const int w = srcRect.width(), h = srcRect.height();
	if (w <= 0 || h <= 0 || (uint64)(srcRect.bottom - 1) * srcW + srcRect.right > srcSize)
		return;
	dst += dstRect.top * dstW + dstRect.left;
	src += srcRect.top * srcW + srcRect.left;
	for (int row = 0; row < h; row++, dst += dstW, src += srcW) {
		for (int i = 0; i < w; i++) {
			const byte c = src[i];
			// The source colour is compared before the table changes it, and -1 turns transparency
			// off.
			if (transColor == -1 || c != transColor)
				dst[i] = table ? table[c] : c;
		}
	}
}

void Wiz::copy16BitRawImage(byte *dst, const byte *src, uint32 srcSize, int dstW, int dstH, int x, int y, int srcW,
                            int srcH, const Common::Rect *clip, int flags, const byte *table, int transColor) {
	Common::Rect srcRect, dstRect;
	if (!computeClipRects(dstW, dstH, x, y, srcW, srcH, clip, srcRect, dstRect))
		return;
	if (flags & (kWIFFlipX | kWIFFlipY))
		warning("Unhandled Wiz flags (kWIFFlipY | kWIFFlipX)");
	const int w = srcRect.width(), h = srcRect.height();
	if (w <= 0 || h <= 0 || ((uint64)(srcRect.bottom - 1) * srcW + srcRect.right) * 2 > srcSize)
		return;
	dst += dstRect.top * dstW + dstRect.left;
	src += (srcRect.top * srcW + srcRect.left) * 2;
	for (int row = 0; row < h; row++, dst += dstW, src += srcW * 2) {
		for (int i = 0; i < w; i++) {
			const byte c = src[i * 2];
			if (transColor == -1 || c != transColor)
				dst[i] = table ? table[c] : c;
		}
	}
}

// Runs the codes of the image over a bitmap with one bit per pixel, the highest bit leftmost. An
// operation of 1 clears bits, 2 sets them and others leave them as they are; colours play no part.
void Wiz::copyImageToMask(byte *mask, uint32 maskSize, const byte *src, uint32 srcSize, int dstW, int dstH, int x,
                          int y, int srcW, int srcH, const Common::Rect *clip, int transparentOp, int opaqueOp) {
	Common::Rect srcRect, dstRect;
	if (!computeClipRects(dstW, dstH, x, y, srcW, srcH, clip, srcRect, dstRect))
		return;
	const int maskPitch = dstW / 8;
	uint32 pos = 0;
	if (!skipRows(src, srcSize, pos, srcRect.top))
		return;
	const int w = srcRect.width();
	const int h = srcRect.height();
	if (w <= 0 || h <= 0)
		return;
	uint32 rowByte = dstRect.top * maskPitch + dstRect.left / 8;
	// A left edge of 13 starts in byte 1 of the row with the bit 0x80 >> 5 = 0x04.
	const byte firstBit = 0x80 >> (dstRect.left & 7);
	for (int r = 0; r < h; r++, rowByte += maskPitch) {
		if (pos + 2 > srcSize)
			return;
		const uint32 n = READ_LE_UINT16(src + pos);
		RowReader row = {src, pos + 2, MIN<uint32>(pos + 2 + n, srcSize)};
		pos += 2 + n;
		uint32 at = rowByte;
		byte bit = firstBit;
		auto apply = [&](int op, int count) {
			for (int i = 0; i < count; i++) {
				// The position moves on even outside the mask, so the bits that follow stay
				// aligned.
				if (at < maskSize) {
					if (op == 1)
						mask[at] &= ~bit;
					else if (op == 2)
						mask[at] |= bit;
				}
				bit >>= 1;
				if (!bit) {
					bit = 0x80;
					at++;
				}
			}
		};
		int skip = srcRect.left, left = w;
		RunKind kind;
		int count;
		byte color;
		uint32 literal;
		while (left > 0 && row.nextVisible(skip, kind, count, color, literal)) {
			apply(kind == kSkipRun ? transparentOp : opaqueOp, MIN(count, left));
			left -= count;
		}
	}
}

// Uses the same code layout with another meaning for literals: they carry no colours and instead
// restore that many pixels from the same place in background. Skips leave dst alone and repeats
// write their colour. background must have the same pitch as dst.
void Wiz::decodeAuxImage(byte *dst, const byte *background, const byte *src, uint32 srcSize, int dstW, int dstH,
                         int x, int y, int w, int h) {
	Common::Rect srcRect, dstRect;
	if (!computeClipRects(dstW, dstH, x, y, w, h, 0, srcRect, dstRect))
		return;
	const int cw = dstRect.width();
	if (cw <= 0 || dstRect.height() <= 0)
		return;
	uint32 pos = 0;
	for (int r = dstRect.top; r < dstRect.bottom; r++) {
		if (pos + 2 > srcSize)
			return;
		const uint32 n = READ_LE_UINT16(src + pos);
		uint32 p = pos + 2;
		const uint32 end = MIN<uint32>(pos + 2 + n, srcSize);
		pos += 2 + n;
		byte *d = dst + r * dstW + dstRect.left;
		const byte *b = background + r * dstW + dstRect.left;
		int left = cw;
		while (left > 0 && p < end) {
			const byte code = src[p++];
			int count;
			if (code & 1) {
				count = MIN(code >> 1, left);
			} else if (code & 2) {
				if (p >= end)
					break;
				count = MIN((code >> 2) + 1, left);
				memset(d, src[p++], count);
			} else {
				count = MIN((code >> 2) + 1, left);
				memcpy(d, b, count);
			}
			d += count;
			b += count;
			left -= count;
		}
	}
}

// The engine's side of the images.

byte *KlermEngine_v70he::zPlaneMask(int plane, uint32 *size) {
	*size = 0;
	byte *planes = getResourceAddress(rtBuffer, kZBufferIndex);
	if (!planes || plane < 0 || plane >= kMaxZPlanes)
		return 0;
	// The size runs from the plane to the end of the whole buffer, so it covers any planes stored
	// behind this one too.
	const uint32 total = getResourceSize(rtBuffer, kZBufferIndex);
	const uint32 at = _gdi->_maskPlaneOffsets[plane];
	if (at >= total)
		return 0;
	*size = total - at;
	return planes + at;
}

void KlermEngine_v70he::markImageModified(int resNum) {
	// Uses the same range as imageResource, so number 0 is refused too.
	if (resNum <= 0 || resNum >= _res->num[rtImage]) {
		warning("Image %d is not one of the game's %d", resNum, _res->num[rtImage]);
		return;
	}
	_res->setModified(rtImage, resNum);
}

Common::String KlermEngine_v70he::convertImageFilePath(const char *name) {
	// The scripts' own file-name rules, with their refusal of names that
	// leave the game's folders.
	byte path[kMaxImageFileName + 1];
	strncpy((char *)path, name, kMaxImageFileName);
	path[kMaxImageFileName] = 0;
	const int offset = convertFilePath(path, sizeof(path));
	const char *converted = (const char *)path + offset;
	// An empty string tells the caller that the name was not accepted.
	if (!*converted || !isSafeScriptFileName(converted))
		return Common::String();
	return Common::String(converted);
}

// Numbers outside the table read as 0, and setGlobalVariable ignores them.
int KlermEngine::globalVariable(int number) const {
	if (number < 0 || number >= _numVariables)
		return 0;
	return _klermVars[number];
}

void KlermEngine::setGlobalVariable(int number, int value) {
	if (number >= 0 && number < _numVariables)
		_klermVars[number] = value;
}

} // End of namespace Klerm
