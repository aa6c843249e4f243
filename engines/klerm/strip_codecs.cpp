// The strip codecs' pixel loops and the mask strips' runs.

#include "engines/klerm/strip_codecs.h"

#include "common/util.h"

#include <string.h>

namespace Klerm {

namespace {

// Column order: column 0 top to bottom, then column 1, up to column 7.
// Runs that would go past the last pixel are cut there.
struct ColumnCursor {
	StripWriter &out;
	int height;
	int x, y;
	byte *at;

	ColumnCursor(StripWriter &o, int h) : out(o), height(h), x(0), y(0), at(o.dst) {}
	bool done() const { return x >= kStripWidth; }
	byte *pixel() const { return at; }
	void advance() {
		at += out.pitch;
		if (++y == height) {
			y = 0;
			at = out.dst + ++x;
		}
	}
	// A pixel of an already mapped value.
	void putMapped(byte value) {
		if (done())
			return;
		*pixel() = value;
		advance();
	}
	void put(byte color, bool withOffset) { putMapped(out.palette[color] + (withOffset ? out.offset : 0)); }
	// count pixels of one mapped value, a column's share at a time.
	void fillMapped(byte value, int count) {
		while (count > 0 && !done()) {
			// A column of no height never wraps, as advance() has it.
			const int n = height - y > 0 ? MIN(count, height - y) : count;
			const int pitch = out.pitch;
			byte *p = at;
			for (int i = 0; i < n; i++, p += pitch)
				*p = value;
			count -= n;
			y += n;
			if (y == height) {
				y = 0;
				at = out.dst + ++x;
			} else {
				at = p;
			}
		}
	}
};

// Bits from the low bit of each byte upward, a byte fetched when the last
// one is used up.
struct LowBitsFirst {
	StripReader &src;
	uint32 current;
	int left;

	explicit LowBitsFirst(StripReader &s) : src(s), current(0), left(0) {}
	int bit() {
		if (!left) {
			current = src.next();
			left = 8;
		}
		int b = current & 1;
		current >>= 1;
		left--;
		return b;
	}
	// n bits (at most 8), assembled low bit first.
	int bits(int n) {
		while (left < n) {
			current |= (uint32)src.next() << left;
			left += 8;
		}
		const int v = current & ((1 << n) - 1);
		current >>= n;
		left -= n;
		return v;
	}
};

// The bit stream of the HE strips: 24 bits read ahead, then a byte at a
// time as the commands need them.
template<bool kTransparent>
void drawBitStream(StripWriter &out, StripReader &src, int width, int height, byte colorBits, byte colorMask) {
	static const int8 kDeltas[8] = {-4, -3, -2, -1, 1, 2, 3, 4};
	byte color = src.next();
	uint32 data = src.next();
	data |= (uint32)src.next() << 8;
	data |= (uint32)src.next() << 16;
	int shift = 24;
	auto fill = [&](int n) {
		if (shift < n) {
			data |= (uint32)src.next() << shift;
			shift += 8;
		}
	};
	byte *row = out.dst;
	int x = 0;
	for (;;) {
		if (!kTransparent || color != out.transparent)
			row[x] = out.palette[color];
		if (++x == width) {
			x = 0;
			row += out.pitch;
			if (--height == 0)
				return;
		}
		fill(1);
		const int first = data & 1;
		data >>= 1;
		shift--;
		if (!first)
			continue;
		fill(1);
		const int second = data & 1;
		data >>= 1;
		shift--;
		if (second) {
			fill(3);
			color += kDeltas[data & 7];
			data >>= 3;
			shift -= 3;
		} else {
			fill(colorBits);
			color = data & colorMask;
			data >>= colorBits;
			shift -= colorBits;
		}
	}
}

// The bit stream of the basic and complex codecs, low bits first, held in
// a 64-bit reservoir that takes up to eight bytes at once: a few pixels'
// commands are read between two refills, where reading a byte for every
// pixel's bits asked at each pixel whether the data went on. Past the data
// every bit reads as 0, as its bytes do.
struct StripBitReservoir {
	const byte *p;
	const byte *end;
	// Eight bytes can be read at once before it; the start of the data
	// when it holds fewer.
	const byte *fastLimit;
	// The bits above count are 0 or the stream's own next bits.
	uint64 bits;
	unsigned count;

	explicit StripBitReservoir(const StripReader &src)
		: p(src.p), end(src.end), fastLimit(src.end - src.p >= 8 ? src.end - 7 : src.p), bits(0), count(0) {}
	// At least 56 bits held afterwards. The shifts are masked to what they
	// are (count stays below 64, a command below 16 bits), so that the
	// sanitizers' checks of them fold away.
	STRIP_INLINE void refill() {
		if (p < fastLimit) {
			const uint64 word = (uint64)p[0] | (uint64)p[1] << 8 | (uint64)p[2] << 16 | (uint64)p[3] << 24 |
			                    (uint64)p[4] << 32 | (uint64)p[5] << 40 | (uint64)p[6] << 48 | (uint64)p[7] << 56;
			bits |= word << (count & 63);
			p += (63 - count) >> 3;
			count |= 56;
			return;
		}
		for (; count < 56; count += 8)
			bits |= (uint64)(p < end ? *p++ : 0) << (count & 63);
	}
	STRIP_INLINE void consume(unsigned n) {
		bits >>= n & 15;
		count -= n;
	}
	// Whether every bit from here on is 0: the data is used up and what is
	// held of it is 0. Every command then keeps the colour.
	STRIP_INLINE bool ended() const { return p >= end && !bits; }
};

// The pixel commands take at most this many bits between two refills: a
// new colour, two bits and the colour's.
const unsigned kLongestPixelCommand = 2 + 8;
static_assert(4 * kLongestPixelCommand <= 56, "four pixels between two refills");

// A pixel of the basic and complex codecs: mapped and offset unless the
// map is the identity and the offset 0 (kMapped); a transparent codec
// leaves the pixel below its transparent colour. Without a branch: the
// codecs spend their time here.
template<bool kTransparent, bool kMapped>
STRIP_INLINE void putColor(byte *dst, byte color, const StripWriter &out) {
	const byte value = kMapped ? (byte)(out.palette[color] + out.offset) : color;
	if (!kTransparent) {
		*dst = value;
		return;
	}
	// All ones for the transparent colour, else 0.
	const byte keep = (byte)(0 - (((unsigned)(color ^ out.transparent) - 1) >> 31));
	*dst = (byte)((*dst & keep) | (value & ~keep));
}

// n pixels of one colour in a row.
template<bool kTransparent, bool kMapped>
STRIP_INLINE void putColors(byte *dst, int n, byte color, const StripWriter &out) {
	if (!kTransparent || color != out.transparent)
		memset(dst, kMapped ? (byte)(out.palette[color] + out.offset) : color, n);
}

// The rest of a strip in one colour, from a pixel in its row (row) to the
// strip's end rowsAfter rows further: what a strip draws past its data,
// where every command keeps the colour. Strips cut short draw most of
// their rows so.
template<bool kTransparent, bool kMapped>
void fillRestOfStrip(byte *pixel, byte *row, int rowsAfter, byte color, const StripWriter &out) {
	putColors<kTransparent, kMapped>(pixel, (int)(row + kStripWidth - pixel), color, out);
	for (; rowsAfter > 0; rowsAfter--) {
		row += out.pitch;
		putColors<kTransparent, kMapped>(row, kStripWidth, color, out);
	}
}

// Eight bytes in one number, the first the lowest: a table of eight small
// fields read with a shift, not from memory (whose every look-up the
// sanitizers check).
constexpr uint64 packedBytes(byte b0, byte b1, byte b2, byte b3, byte b4, byte b5, byte b6, byte b7) {
	return (uint64)b0 | (uint64)b1 << 8 | (uint64)b2 << 16 | (uint64)b3 << 24 | (uint64)b4 << 32 | (uint64)b5 << 40 |
	       (uint64)b6 << 48 | (uint64)b7 << 56;
}

STRIP_INLINE byte packedByte(uint64 packed, unsigned index) {
	return (byte)(packed >> (8 * (index & 7)));
}

// The basic codec's commands by their low three bits: 0 the same colour, 10
// and a colour a new one (the step turns down again), 110 a step on, 111
// the step turned and then taken. For each, the bits it takes (a new
// colour's own come on top), whether it gives a new colour, what becomes
// of the step (kept, turned, added to) and whether the colour takes it.
const uint64 kBasicLength = packedBytes(1, 2, 1, 3, 1, 2, 1, 3);
const uint64 kBasicNewColor = packedBytes(0, 0xFF, 0, 0, 0, 0xFF, 0, 0);
const uint64 kBasicIncKeep = packedBytes(0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF);
const uint64 kBasicIncFlip = packedBytes(0, 0, 0, 0, 0, 0, 0, 0xFF);
const uint64 kBasicIncAdd = packedBytes(0, 0xFF, 0, 0, 0, 0xFF, 0, 1);
const uint64 kBasicStep = packedBytes(0, 0, 0, 0xFF, 0, 0, 0, 0xFF);

// A strip's row of eight pixels gathered in one number and stored at once:
// one store (and under the sanitizer one check) for the row, not eight.
template<bool kTransparent, bool kMapped>
struct StripRow {
	// Pixel k's value in the number's k-th byte in memory, and for a
	// transparent codec all ones there where the pixel below stays.
	uint64 values, keep;

	StripRow() : values(0), keep(0) {}
	static STRIP_INLINE unsigned shiftOf(unsigned k) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
		return 8 * (7 - k);
#else
		return 8 * k;
#endif
	}
	// Pixel k in color, as putColor draws it.
	STRIP_INLINE void set(unsigned k, byte color, const StripWriter &out) {
		const byte value = kMapped ? (byte)(out.palette[color] + out.offset) : color;
		values |= (uint64)value << shiftOf(k);
		if (kTransparent)
			keep |= (uint64)(byte)(0 - (((unsigned)(color ^ out.transparent) - 1) >> 31)) << shiftOf(k);
	}
	// Pixels first to first + n - 1 (at least one) in color.
	STRIP_INLINE void setRun(unsigned first, unsigned n, byte color, const StripWriter &out) {
		const uint64 ones = n >= 8 ? ~(uint64)0 : ((uint64)1 << (8 * n)) - 1;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
		const uint64 lanes = ones << (8 * (8 - first - n));
#else
		const uint64 lanes = ones << (8 * first);
#endif
		const byte value = kMapped ? (byte)(out.palette[color] + out.offset) : color;
		values |= lanes & ((uint64)value * 0x0101010101010101ull);
		if (kTransparent && color == out.transparent)
			keep |= lanes;
	}
	STRIP_INLINE void store(byte *dst) const {
		uint64 row = values;
		if (kTransparent) {
			uint64 below;
			memcpy(&below, dst, sizeof(below));
			row = (below & keep) | (values & ~keep);
		}
		memcpy(dst, &row, sizeof(row));
	}
};

static_assert(kStripWidth == sizeof(uint64), "a strip's row is one number");

struct BasicCodecState {
	byte color;
	byte inc;
	byte colorBits, colorMask;

	template<bool kTransparent, bool kMapped>
	STRIP_INLINE void pixel(byte *dst, StripBitReservoir &in, const StripWriter &out) {
		putColor<kTransparent, kMapped>(dst, color, out);
		step(in);
	}
	// Pixel k of a row.
	template<bool kTransparent, bool kMapped>
	STRIP_INLINE void pixel(StripRow<kTransparent, kMapped> &row, unsigned k, StripBitReservoir &in,
	                        const StripWriter &out) {
		row.set(k, color, out);
		step(in);
	}
	// The colour after the next command.
	STRIP_INLINE void step(StripBitReservoir &in) {
		const unsigned k = (unsigned)in.bits & 7;
		const byte newColor = packedByte(kBasicNewColor, k);
		inc = (byte)(((inc & packedByte(kBasicIncKeep, k)) ^ packedByte(kBasicIncFlip, k)) + packedByte(kBasicIncAdd, k));
		const byte next = (byte)(color + (inc & packedByte(kBasicStep, k)));
		color = (byte)((next & ~newColor) | ((in.bits >> 2) & colorMask & newColor));
		in.consume(packedByte(kBasicLength, k) + (colorBits & newColor));
	}
};

template<bool kTransparent, bool kMapped>
void drawStripBasic(StripWriter &out, StripReader &src, int height, bool columns, byte colorBits, byte colorMask) {
	BasicCodecState state = {src.next(), 0xFF, colorBits, colorMask};
	StripBitReservoir in(src);
	if (columns) {
		for (int x = 0; x < kStripWidth; x++) {
			byte *dst = out.dst + x;
			int y = 0;
			for (; y + 4 <= height; y += 4, dst += 4 * out.pitch) {
				in.refill();
				if (in.ended()) {
					// The rest of the column, then the columns after it.
					for (; y < height; y++, dst += out.pitch)
						putColor<kTransparent, kMapped>(dst, state.color, out);
					for (y = 0; y < height && x + 1 < kStripWidth; y++)
						putColors<kTransparent, kMapped>(out.dst + y * out.pitch + x + 1, kStripWidth - 1 - x,
						                                 state.color, out);
					return;
				}
				state.pixel<kTransparent, kMapped>(dst, in, out);
				state.pixel<kTransparent, kMapped>(dst + out.pitch, in, out);
				state.pixel<kTransparent, kMapped>(dst + 2 * out.pitch, in, out);
				state.pixel<kTransparent, kMapped>(dst + 3 * out.pitch, in, out);
			}
			in.refill();
			for (; y < height; y++, dst += out.pitch)
				state.pixel<kTransparent, kMapped>(dst, in, out);
		}
		return;
	}
	byte *dst = out.dst;
	for (int y = 0; y < height; y++, dst += out.pitch) {
		in.refill();
		if (in.ended()) {
			fillRestOfStrip<kTransparent, kMapped>(dst, dst, height - 1 - y, state.color, out);
			return;
		}
		StripRow<kTransparent, kMapped> row;
		state.pixel(row, 0, in, out);
		state.pixel(row, 1, in, out);
		state.pixel(row, 2, in, out);
		state.pixel(row, 3, in, out);
		in.refill();
		state.pixel(row, 4, in, out);
		state.pixel(row, 5, in, out);
		state.pixel(row, 6, in, out);
		state.pixel(row, 7, in, out);
		row.store(dst);
	}
}

// The complex codec's commands after a pixel: 0 the same colour, 10 and a
// colour a new one, 11 and three bits a step of -4 to 3, where a step of 0
// is a repeat: eight bits of count (0 for 256) of the colour, and then the
// next command at once.
template<bool kTransparent, bool kMapped>
void drawStripComplex(StripWriter &out, StripReader &src, int height, byte colorBits, byte colorMask) {
	byte color = src.next();
	StripBitReservoir in(src);
	// The row being drawn and the pixel's place in it: the bits are
	// refilled at its start and middle, and after a repeat.
	byte *row = out.dst;
	StripRow<kTransparent, kMapped> pixels;
	unsigned x = 0;
	int rowsLeft = height;
	// The row to the screen, and on to the next one's start; false past the
	// strip's last.
	auto nextRow = [&]() __attribute__((always_inline)) {
		pixels.store(row);
		pixels = StripRow<kTransparent, kMapped>();
		x = 0;
		row += out.pitch;
		return --rowsLeft != 0;
	};
	in.refill();
	if (in.ended()) {
		fillRestOfStrip<kTransparent, kMapped>(row, row, rowsLeft - 1, color, out);
		return;
	}
	for (;;) {
		pixels.set(x, color, out);
		for (;;) {
			// The command's parts as masks: no branch but for a repeat.
			const unsigned b = (unsigned)in.bits;
			const unsigned taken = b & 1, stepped = taken & (b >> 1);
			const byte newColor = (byte)(0 - (taken ^ stepped));
			const byte step = (byte)((((b >> 2) & 7) - 4) & (0 - stepped));
			const unsigned repeat = stepped & (((unsigned)step - 1) >> 31);
			if (!repeat) {
				color = (byte)(((color + step) & ~newColor) | ((b >> 2) & colorMask & newColor));
				in.consume(1 + taken + 3 * stepped + (colorBits & newColor));
				break;
			}
			int reps = (int)((in.bits >> 5) & 0xFF);
			in.consume(5 + 8);
			if (!reps)
				reps = 256;
			// The rest of each row at once: a repeat is how a codec of
			// single pixels says a flat area.
			while (reps > 0) {
				if (++x == kStripWidth && !nextRow())
					return;
				const unsigned n = MIN((unsigned)reps, kStripWidth - x);
				pixels.setRun(x, n, color, out);
				x += n - 1;
				reps -= (int)n;
			}
			in.refill();
		}
		if (++x == kStripWidth) {
			if (!nextRow())
				return;
		} else if (x != kStripWidth / 2) {
			continue;
		}
		in.refill();
		if (in.ended()) {
			// The rest of this row, then the rows after it.
			pixels.setRun(x, kStripWidth - x, color, out);
			pixels.store(row);
			fillRestOfStrip<kTransparent, kMapped>(row + kStripWidth, row, rowsLeft - 1, color, out);
			return;
		}
	}
}

// The basic and complex codecs for whether they skip the transparent
// colour and map their colours.
template<bool kTransparent>
void drawBitCodec(StripWriter &out, StripReader &src, int height, bool complex, bool columns, bool mapped,
                       byte colorBits, byte colorMask) {
	if (complex && mapped)
		drawStripComplex<kTransparent, true>(out, src, height, colorBits, colorMask);
	else if (complex)
		drawStripComplex<kTransparent, false>(out, src, height, colorBits, colorMask);
	else if (mapped)
		drawStripBasic<kTransparent, true>(out, src, height, columns, colorBits, colorMask);
	else
		drawStripBasic<kTransparent, false>(out, src, height, columns, colorBits, colorMask);
}

// Runs of a colour and of literal bytes, a pixel's place kept as a pointer:
// a run goes a row's part at a time.
template<bool kTransparent, bool kMapped>
void drawByteRuns(StripWriter &out, StripReader &src, int height) {
	int left = height * kStripWidth;
	byte *row = out.dst;
	byte *pixel = row, *rowEnd = row + kStripWidth;
	while (left > 0) {
		if (src.exhausted()) {
			// Past the data every byte is 0: runs of one literal 0.
			fillRestOfStrip<kTransparent, kMapped>(pixel, row, (left - (int)(rowEnd - pixel)) / kStripWidth, 0, out);
			return;
		}
		const byte b = src.next();
		int length = (b >> 1) + 1;
		if (length > left)
			length = left;
		left -= length;
		const bool isRun = b & 1;
		const byte color = isRun ? src.next() : 0;
		while (length > 0) {
			const int n = MIN(length, (int)(rowEnd - pixel));
			byte *const end = pixel + n;
			if (isRun) {
				putColors<kTransparent, kMapped>(pixel, n, color, out);
				pixel = end;
			} else {
				for (; pixel != end; pixel++)
					putColor<kTransparent, kMapped>(pixel, src.next(), out);
			}
			length -= n;
			if (pixel == rowEnd) {
				row += out.pitch;
				pixel = row;
				rowEnd = row + kStripWidth;
			}
		}
	}
}

} // End of anonymous namespace

static_assert(kStripWidth == 8, "a raw row is mapped eight pixels at a time");

bool mapsEachColorToItself(const StripWriter &out) {
	static byte identity[256];
	static const bool made = [] {
		for (int i = 0; i < 256; i++)
			identity[i] = (byte)i;
		return true;
	}();
	(void)made;
	return out.offset == 0 && memcmp(out.palette, identity, sizeof(identity)) == 0;
}

void drawStripRaw(StripWriter &out, StripReader &src, int height) {
	// The whole rows of data first: a strip reads on into the strips after
	// it, up to the table's end, so most rows are whole.
	const ptrdiff_t left = src.exhausted() ? 0 : src.end - src.p;
	const int whole = left / kStripWidth < height ? (int)(left / kStripWidth) : height;
	const byte *p = src.p;
	byte *row = out.dst;
	if (mapsEachColorToItself(out)) {
		for (int y = 0; y < whole; y++, p += kStripWidth, row += out.pitch)
			memcpy(row, p, kStripWidth);
	} else {
		const byte *map = out.palette;
		const byte offset = out.offset;
		for (int y = 0; y < whole; y++, p += kStripWidth, row += out.pitch) {
			row[0] = map[p[0]] + offset;
			row[1] = map[p[1]] + offset;
			row[2] = map[p[2]] + offset;
			row[3] = map[p[3]] + offset;
			row[4] = map[p[4]] + offset;
			row[5] = map[p[5]] + offset;
			row[6] = map[p[6]] + offset;
			row[7] = map[p[7]] + offset;
		}
	}
	src.p = p;
	int y = whole;
	// The row the data ends in goes pixel by pixel, colour 0 past the end.
	if (y < height && !src.exhausted()) {
		for (int x = 0; x < kStripWidth; x++)
			out.put(x, y, src.next(), false, true);
		y++;
	}
	// The rows left are all colour 0.
	if (y < height)
		fill(out.dst + y * out.pitch, out.pitch, (byte)(out.palette[0] + out.offset), kStripWidth, height - y);
}

void drawStripRawColumns(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	while (!pos.done())
		pos.put(src.next(), false);
}

void drawStripRawSkipping(StripWriter &out, StripReader &src, int height) {
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < kStripWidth; x++)
			out.put(x, y, src.next(), true, true);
	}
}

void drawStripColumnRuns(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	while (!pos.done()) {
		int n = src.next() + 1;
		const byte value = out.palette[src.next()];
		for (; n > 0 && !pos.done(); n--)
			pos.putMapped(value);
	}
}

void drawStripNibbleBanks(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	LowBitsFirst bits(src);
	int bank = 0;
	while (!pos.done()) {
		const int k = bits.bits(4);
		switch (k >> 2) {
		case 0: {
			const byte value = out.palette[bank * 16 + bits.bits(4)];
			for (int n = (k & 3) + 2; n > 0; n--)
				pos.putMapped(value);
			break;
		}
		case 1:
			for (int n = (k & 3) + 1; n > 0; n--)
				pos.put((byte)(bank * 16 + bits.bits(4)), false);
			break;
		case 2:
			bank = bits.bits(4);
			break;
		default:
			// Stands for nothing; past the data every code reads as a
			// two-pixel run, so the strip still ends.
			break;
		}
	}
}

void drawStripLocalPalette(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	const int n = src.next();
	byte local[256];
	for (int i = 0; i < n; i++)
		local[i] = src.next();
	while (!pos.done()) {
		const int b = src.next();
		if (b < n) {
			pos.put(local[b], false);
		} else {
			const byte value = out.palette[src.next()];
			for (int run = b - n + 1; run > 0; run--)
				pos.putMapped(value);
		}
	}
}

void drawStripColumnDeltas(StripWriter &out, StripReader &src, int height) {
	ColumnCursor pos(out, height);
	byte color = src.next();
	int inc = 1;
	LowBitsFirst bits(src);
	while (!pos.done()) {
		pos.put(color, false);
		if (!bits.bit())
			continue;
		if (!bits.bit()) {
			inc = -inc;
			color -= inc;
		} else if (!bits.bit()) {
			color -= inc;
		} else {
			inc = 1;
			color = (byte)bits.bits(8);
		}
	}
}

void drawStripEga(StripWriter &out, StripReader &src, int height, bool hasLeftNeighbour) {
	ColumnCursor pos(out, height);
	// A count of 0 takes the next byte as the count and may be 0 again: past
	// the data that would never end, so the strip stops there.
	while (!pos.done() && !src.exhausted()) {
		const byte b = src.next();
		int count;
		if (b & 0x80) {
			count = b & 0x3F;
			if (b & 0x40) {
				const byte colors = src.next();
				if (!count)
					count = src.next();
				for (int i = 0; i < count; i++)
					pos.put(i & 1 ? colors & 15 : colors >> 4, true);
			} else {
				if (!count)
					count = src.next();
				// Column 0 copies the last column of the strip to its left;
				// at the buffer's left edge there is none, and the pixel
				// keeps what it had.
				for (; count > 0 && !pos.done(); count--) {
					if (pos.x > 0 || hasLeftNeighbour)
						*pos.pixel() = pos.pixel()[-1];
					pos.advance();
				}
			}
		} else {
			count = b >> 4;
			if (!count)
				count = src.next();
			pos.fillMapped(out.palette[b & 15] + out.offset, count);
		}
	}
}

void drawStripBitStream(StripWriter &out, StripReader &src, int width, int height, bool transparent, byte colorBits,
                        byte colorMask) {
	if (transparent)
		drawBitStream<true>(out, src, width, height, colorBits, colorMask);
	else
		drawBitStream<false>(out, src, width, height, colorBits, colorMask);
}

void drawStripBitCodec(StripWriter &out, StripReader &src, int height, bool transparent, bool complex, bool columns,
                       bool mapped, byte colorBits, byte colorMask) {
	if (transparent)
		drawBitCodec<true>(out, src, height, complex, columns, mapped, colorBits, colorMask);
	else
		drawBitCodec<false>(out, src, height, complex, columns, mapped, colorBits, colorMask);
}

void drawStripByteRuns(StripWriter &out, StripReader &src, int height, bool transparent, bool mapped) {
	if (transparent && mapped)
		drawByteRuns<true, true>(out, src, height);
	else if (transparent)
		drawByteRuns<true, false>(out, src, height);
	else if (mapped)
		drawByteRuns<false, true>(out, src, height);
	else
		drawByteRuns<false, false>(out, src, height);
}

void clearMaskStrip(byte *dst, int stride, int rows) {
	for (byte *const end = dst + (ptrdiff_t)rows * stride; dst != end; dst += stride)
		*dst = 0;
}

namespace {

// A mask stream read one row at a time; past its data every row is 0.
struct MaskRowReader {
	StripReader in;
	int left;
	bool repeat;
	byte value;

	byte next() {
		if (!left) {
			if (in.exhausted())
				return 0;
			const byte b = in.next();
			left = (b & 0x7F) ? (b & 0x7F) : 256;
			repeat = (b & 0x80) != 0;
			if (repeat)
				value = in.next();
		}
		left--;
		return repeat ? value : in.next();
	}
};

} // End of anonymous namespace

void decodeMaskStripTMSK(byte *dst, int stride, const byte *src, const byte *srcEnd, const byte *tmsk,
                         const byte *tmskEnd, int rows) {
	MaskRowReader plane = {{src, srcEnd}, 0, false, 0};
	MaskRowReader clear = {{tmsk, tmskEnd}, 0, false, 0};
	for (; rows > 0; rows--, dst += stride) {
		const byte s = plane.next();
		const byte t = clear.next();
		*dst = (byte)((*dst | s) & ~t);
	}
}

void decodeMaskStrip(byte *dst, int stride, const byte *src, const byte *srcEnd, int rows, bool orInto) {
	StripReader in = {src, srcEnd};
	// The rows are walked to their end as pointers.
	while (rows > 0) {
		if (in.exhausted()) {
			// Past the data every byte is 0: literal runs of 0.
			if (!orInto)
				clearMaskStrip(dst, stride, rows);
			return;
		}
		byte b = in.next();
		int n = b & 0x7F;
		if (!n)
			n = 256;
		if (n > rows)
			n = rows;
		rows -= n;
		byte *const end = dst + (ptrdiff_t)n * stride;
		if (b & 0x80) {
			const byte c = in.next();
			if (orInto)
				for (; dst != end; dst += stride)
					*dst |= c;
			else
				for (; dst != end; dst += stride)
					*dst = c;
		} else if (orInto) {
			for (; dst != end; dst += stride)
				*dst |= in.next();
		} else {
			for (; dst != end; dst += stride)
				*dst = in.next();
		}
	}
}

} // End of namespace Klerm
