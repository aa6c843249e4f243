/*
 * Turns test pictures and mask planes into the compressed strips, offset tables and nested blocks
 * that the graphics decoders read. A picture is cut into strips eight pixels wide; encodeStrip
 * puts a strip's pixels in the codec's order and picks the encoder by the strip's code. The block
 * builders then place the strips behind a table of offsets, in the layout of the small header
 * games, the tagged blocks or version 8. Widths should be multiples of 8, since leftover columns
 * get no strip. The functions keep no state between calls, so equal input gives equal bytes.
 */
#include "test/engines/klerm/image_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

#include <algorithm>
#include <stdlib.h>

namespace KlermTest {

namespace {

// Bits from the low bit of each byte upward, as the codecs read them.
class BitWriter {
public:
	// A new byte starts when _used is 0, which holds both at the beginning and after each full
	// byte. The bits 1, 1, 0 give the byte 0x03.
	void bit(int b) {
		if (_used == 0)
			_bytes.push_back(0);
		if (b)
			_bytes.back() |= (byte)(1 << _used);
		_used = (_used + 1) % 8;
	}
	// The low bit goes first: the value 4 in three bits is written as 0, 0, 1.
	void bits(int value, int n) {
		for (int i = 0; i < n; i++)
			bit((value >> i) & 1);
	}
	std::vector<byte> bytes() const {
		// The padding goes into a copy, so the writer's own bytes stay without it.
		std::vector<byte> out = _bytes;
		// The decoders read ahead a little past the last command.
		out.push_back(0);
		out.push_back(0);
		return out;
	}

private:
	std::vector<byte> _bytes;
	// Bits taken in the last byte, 0 to 7; 0 means that the next bit needs a new byte.
	int _used = 0;
};

// The bit codecs' strips: the first colour as a byte, then the bits.
std::vector<byte> firstColorThenBits(byte first, const BitWriter &w) {
	std::vector<byte> out = {first};
	std::vector<byte> b = w.bytes();
	out.insert(out.end(), b.begin(), b.end());
	return out;
}

// The strip's pixels in the order the codec writes them.
std::vector<byte> stripOrder(const Picture &pic, int x, bool columns) {
	// A picture of height 0 gives an empty list, which the encoders that start from px[0] cannot
	// take.
	std::vector<byte> out;
	if (columns) {
		for (int c = 0; c < 8; c++)
			for (int y = 0; y < pic.height; y++)
				out.push_back(pic.at(x + c, y));
	} else {
		for (int y = 0; y < pic.height; y++)
			for (int c = 0; c < 8; c++)
				out.push_back(pic.at(x + c, y));
	}
	return out;
}

// Bit 0 repeats the colour, 110 steps by inc, 111 turns inc around and steps, and 10 is followed
// by a new colour. From 5, the pixels 4 and 5 become 110 and 111, because inc starts at -1.
// Colours must fit in colorBits, as higher bits are dropped.
std::vector<byte> encodeBasic(const std::vector<byte> &px, int colorBits) {
	BitWriter w;
	byte cur = px[0];
	int inc = -1;
	for (size_t k = 1; k < px.size(); k++) {
		byte p = px[k];
		if (p == cur) {
			w.bit(0);
		} else if (p == (byte)(cur + inc)) {
			w.bits(0x3, 2);
			w.bit(0);
			cur = p;
		} else if (p == (byte)(cur - inc)) {
			w.bits(0x7, 3);
			inc = -inc;
			cur = p;
		} else {
			w.bit(1);
			w.bit(0);
			w.bits(p, colorBits);
			// A new colour also puts the direction back to -1. The decoder does the same, so
			// without this line later steps would be coded against the wrong direction.
			inc = -1;
			cur = p;
		}
	}
	w.bit(0);
	return firstColorThenBits(px[0], w);
}

std::vector<byte> encodeComplex(const std::vector<byte> &px, int colorBits) {
	BitWriter w;
	byte cur = px[0];
	size_t k = 1;
	while (k < px.size()) {
		size_t run = 0;
		// The run counts pixels equal to the colour already written, so the strip's first pixel is
		// not part of it. It stops at 255 because the count has eight bits.
		while (k + run < px.size() && px[k + run] == cur && run < 255)
			run++;
		if (run >= 3) {
			// A repeat of the colour, then the command for the next pixel.
			w.bits(0x3, 2);
			w.bits(4, 3);
			w.bits((int)run, 8);
			k += run;
			// A repeat may end the strip, and then there is no next pixel to code.
			if (k >= px.size())
				break;
		}
		byte p = px[k];
		int delta = (int)p - (int)cur;
		// This still happens after a repeat of 255: a run of 300 is written as a repeat of 255,
		// one 0 bit and a repeat of 44.
		if (p == cur) {
			w.bit(0);
		} else if (delta >= -4 && delta <= 3) {
			// Differences of -4 to 3 are stored as 0 to 7. The value 4 would be a difference of 0,
			// which the branch above handles, so it is free to announce a repeat.
			w.bits(0x3, 2);
			w.bits(delta + 4, 3);
		} else {
			w.bit(1);
			w.bit(0);
			w.bits(p, colorBits);
		}
		cur = p;
		k++;
	}
	w.bit(0);
	return firstColorThenBits(px[0], w);
}

std::vector<byte> encodeColumnRuns(const std::vector<byte> &px) {
	std::vector<byte> out;
	for (size_t k = 0; k < px.size();) {
		// The length is stored less one, so a byte holds runs of 1 to 256. Runs may continue from
		// the foot of one column into the next.
		size_t run = 1;
		while (k + run < px.size() && px[k + run] == px[k] && run < 256)
			run++;
		out.push_back((byte)(run - 1));
		out.push_back(px[k]);
		k += run;
	}
	return out;
}

// A colour's high four bits are its bank and its low four go into the commands. Commands 0 to 3
// are runs of two to five pixels, 4 to 7 are one to four single pixels, and 8 changes the bank.
// Three pixels of 0x23 become 8, 2, 1, 3.
std::vector<byte> encodeNibbleBanks(const std::vector<byte> &px) {
	BitWriter w;
	// The bank starts at 0, so colours below 16 need no bank command at the start.
	int bank = 0;
	for (size_t k = 0; k < px.size();) {
		const int want = px[k] >> 4;
		if (want != bank) {
			w.bits(8, 4);
			w.bits(want, 4);
			bank = want;
		}
		size_t run = 1;
		// A run of six would give command 4, which already means one single pixel.
		while (k + run < px.size() && px[k + run] == px[k] && run < 5)
			run++;
		if (run >= 2) {
			w.bits((int)run - 2, 4);
			w.bits(px[k] & 15, 4);
			k += run;
			continue;
		}
		// Up to four single pixels of this bank, none the start of a run.
		size_t singles = 1;
		// The singles stop before a pixel of another bank, whose high bits would be lost, and
		// before a pair, which is coded as a run.
		while (singles < 4 && k + singles < px.size() && (px[k + singles] >> 4) == bank &&
		       !(k + singles + 1 < px.size() && px[k + singles + 1] == px[k + singles]))
			singles++;
		w.bits(4 + (int)singles - 1, 4);
		for (size_t i = 0; i < singles; i++)
			w.bits(px[k + i] & 15, 4);
		k += singles;
	}
	return w.bytes();
}

std::vector<byte> encodeLocalPalette(const std::vector<byte> &px) {
	// The strip's first colours, up to 32, get local indexes; runs and other
	// colours are written directly.
	std::vector<byte> local;
	for (byte p : px) {
		if (local.size() < 32 && std::find(local.begin(), local.end(), p) == local.end())
			local.push_back(p);
	}
	const size_t n = local.size();
	std::vector<byte> out = {(byte)n};
	out.insert(out.end(), local.begin(), local.end());
	for (size_t k = 0; k < px.size();) {
		size_t run = 1;
		// The limit keeps n + run - 1 within a byte: with 32 local colours the longest run is 224,
		// stored as 255.
		while (k + run < px.size() && px[k + run] == px[k] && run < 256 - n)
			run++;
		std::vector<byte>::const_iterator at = std::find(local.begin(), local.end(), px[k]);
		// A byte below n is a local index, and one from n upward is a run length followed by its
		// colour. With three local colours, a run of four is stored as 6. A run names its colour
		// even when that colour has an index.
		if (run == 1 && at != local.end()) {
			out.push_back((byte)(at - local.begin()));
		} else {
			out.push_back((byte)(n + run - 1));
			out.push_back(px[k]);
		}
		k += run;
	}
	return out;
}

// Bit 0 repeats the colour, 10 steps by inc and turns it around, 110 steps against inc and keeps
// it, and 111 brings a full colour. After any step inc points opposite to it, so 5, 6, 5, 6 costs
// two bits a step, while the ramp 5, 6, 7 needs 110 for its second step.
std::vector<byte> encodeColumnDeltas(const std::vector<byte> &px) {
	BitWriter w;
	byte cur = px[0];
	int inc = 1;
	for (size_t k = 1; k < px.size(); k++) {
		const byte p = px[k];
		if (p == cur) {
			w.bit(0);
		} else if (p == (byte)(cur + inc)) {
			w.bit(1);
			w.bit(0);
			inc = -inc;
		} else if (p == (byte)(cur - inc)) {
			w.bits(0x3, 2);
			w.bit(0);
		} else {
			w.bits(0x7, 3);
			w.bits(p, 8);
			// A new colour puts the direction back to +1, the same value the strip starts with.
			inc = 1;
		}
		cur = p;
	}
	w.bit(0);
	return firstColorThenBits(px[0], w);
}

// A count that fits the command byte's own bits, or 0 there and the count in
// the next byte.
void egaCount(std::vector<byte> &out, byte command, int count) {
	// The short form has six bits for the count: 20 with command 0x80 gives 0x94, while 64 gives
	// 0x80 and then 64. A count of 0 has no form of its own, because 0 in those bits announces the
	// extra byte.
	if (count <= 63) {
		out.push_back((byte)(command | count));
	} else {
		out.push_back(command);
		out.push_back((byte)count);
	}
}

// At each position three candidates are measured: a copy of the column to the left, an alternation
// of two colours, and a run of one colour. The copy wins ties. Positions go down the columns, so k
// / h is the column and k % h the row.
std::vector<byte> encodeEga(const Picture &pic, int x) {
	const int h = pic.height;
	const int total = 8 * h;
	auto at = [&](int k) { return pic.at(x + k / h, k % h); };
	// Column 0 copies from the strip to the left, where the picture has one.
	auto sameAsLeft = [&](int k) { return x + k / h > 0 && at(k) == pic.at(x + k / h - 1, k % h); };
	std::vector<byte> out;
	for (int k = 0; k < total;) {
		int left = 0;
		while (k + left < total && left < 255 && sameAsLeft(k + left))
			left++;
		int run = 1;
		while (k + run < total && run < 255 && at(k + run) == at(k))
			run++;
		int pairs = 1;
		// At pairs = 1 the second pixel is compared with itself, so the length is at least 2
		// wherever another pixel follows. A plain run also passes as an alternation, which is why
		// the choice below wants it longer than the run and at least 3.
		while (k + pairs < total && pairs < 255 && at(k + pairs) == at(k + (pairs & 1)))
			pairs++;
		if (left >= 2 && left >= run && left >= pairs) {
			egaCount(out, 0x80, left);
			k += left;
		} else if (pairs > run && pairs >= 3) {
			// The first colour takes the high four bits and the second the low four, so both must
			// be below 16.
			const byte colors = (byte)(at(k) << 4 | at(k + 1));
			if (pairs <= 63) {
				out.push_back((byte)(0xC0 | pairs));
				out.push_back(colors);
			} else {
				// The long form puts the count after the colours, unlike egaCount, so that helper
				// does not fit here.
				out.push_back(0xC0);
				out.push_back(colors);
				out.push_back((byte)pairs);
			}
			k += pairs;
		} else {
			const byte color = at(k) & 15;
			// Up to 7 the length fits in bits 4 to 6 and leaves the top bit clear, which tells a
			// run from the 0x80 and 0xC0 commands. Five pixels of colour 3 become 0x53; longer
			// runs have 0 there and the length in the next byte.
			if (run <= 7) {
				out.push_back((byte)(run << 4 | color));
			} else {
				out.push_back(color);
				out.push_back((byte)run);
			}
			k += run;
		}
	}
	return out;
}

std::vector<byte> encodeBitStream(const std::vector<byte> &px, int colorBits) {
	BitWriter w;
	byte cur = px[0];
	for (size_t k = 1; k < px.size(); k++) {
		const byte p = px[k];
		// The difference wraps around at 256, so going from 255 to 1 counts as +2.
		const int delta = (int)(int8)(byte)(p - cur);
		if (p == cur) {
			w.bit(0);
		} else if (delta >= -4 && delta <= 4) {
			w.bits(0x3, 2);
			// Differences of -4 to -1 become 0 to 3, and 1 to 4 become 4 to 7. Zero has its own
			// command, so skipping it lets eight differences fit three bits.
			w.bits(delta < 0 ? delta + 4 : delta + 3, 3);
		} else {
			w.bit(1);
			w.bit(0);
			w.bits(p, colorBits);
		}
		cur = p;
	}
	std::vector<byte> out = firstColorThenBits(px[0], w);
	// The decoder holds 24 bits ahead.
	out.insert(out.end(), 3, 0);
	return out;
}

// Mask rows of one strip: runs of a byte and runs of literal bytes.
std::vector<byte> encodeMaskStrip(const std::vector<byte> &rows) {
	// The top bit of a count byte marks a repeat, which leaves seven bits and a limit of 127. The
	// rows 1, 2, 0, 0, 0 become 02 01 02 83 00.
	std::vector<byte> out;
	size_t k = 0;
	while (k < rows.size()) {
		size_t run = 1;
		while (k + run < rows.size() && rows[k + run] == rows[k] && run < 127)
			run++;
		if (run >= 3) {
			out.push_back((byte)(0x80 | run));
			out.push_back(rows[k]);
			k += run;
			continue;
		}
		size_t lit = 1;
		while (k + lit < rows.size() && lit < 127)
			lit++;
		if (lit > 1) {
			size_t cut = 1;
			// The literal run is cut back to end where three equal bytes begin, so that the next
			// round can write them as a repeat. A pair of equal bytes stays inside the literals.
			while (cut < lit && !(k + cut + 2 < rows.size() && rows[k + cut] == rows[k + cut + 1] && rows[k + cut] == rows[k + cut + 2]))
				cut++;
			lit = cut;
		}
		out.push_back((byte)lit);
		for (size_t i = 0; i < lit; i++)
			out.push_back(rows[k + i]);
		k += lit;
	}
	return out;
}

} // End of anonymous namespace

// The low bit of a command marks a repeat, and the bits above hold the length less one, up to 128
// pixels. The pixels 7, 7, 7, 9 become 05 07 00 09.
std::vector<byte> byteRuns(const std::vector<byte> &px) {
	std::vector<byte> out;
	size_t k = 0;
	while (k < px.size()) {
		size_t run = 1;
		while (k + run < px.size() && px[k + run] == px[k] && run < 128)
			run++;
		if (run >= 2) {
			out.push_back((byte)(((run - 1) << 1) | 1));
			out.push_back(px[k]);
			k += run;
			continue;
		}
		size_t lit = 1;
		// Literals stop before any two equal pixels, because a pair is already written as a
		// repeat.
		while (k + lit < px.size() && lit < 128 && !(k + lit + 1 < px.size() && px[k + lit] == px[k + lit + 1]))
			lit++;
		out.push_back((byte)((lit - 1) << 1));
		for (size_t i = 0; i < lit; i++)
			out.push_back(px[k + i]);
		k += lit;
	}
	return out;
}

std::vector<byte> encodeStrip(int code, const Picture &pic, int x) {
	// For the codes that come in ranges, the last digit is the number of bits in a colour: code 16
	// has six. The other branches do not use it.
	const int colorBits = code % 10;
	std::vector<byte> out = {(byte)code};
	std::vector<byte> body;
	if (code == kRaw) {
		body = stripOrder(pic, x, false);
	} else if (code == kByteRuns || code == kByteRunsTransparent) {
		body = byteRuns(stripOrder(pic, x, false));
	} else if ((code >= 14 && code <= 18) || (code >= 34 && code <= 38)) {
		// Both ranges give the same body and differ only in the code byte; the same encoder works
		// by rows for the next two ranges. A code that matches no branch yields a strip of just
		// its code byte.
		body = encodeBasic(stripOrder(pic, x, true), colorBits);
	} else if ((code >= 24 && code <= 28) || (code >= 44 && code <= 48)) {
		body = encodeBasic(stripOrder(pic, x, false), colorBits);
	} else if ((code >= 64 && code <= 68) || (code >= 84 && code <= 88)) {
		body = encodeComplex(stripOrder(pic, x, false), colorBits);
	} else if (code == kColumnRuns) {
		body = encodeColumnRuns(stripOrder(pic, x, true));
	} else if (code == kNibbleBanks) {
		body = encodeNibbleBanks(stripOrder(pic, x, true));
	} else if (code == kLocalPalette) {
		body = encodeLocalPalette(stripOrder(pic, x, true));
	} else if (code == kColumnDeltas) {
		body = encodeColumnDeltas(stripOrder(pic, x, true));
	} else if (code == kEga) {
		body = encodeEga(pic, x);
	} else if ((code >= 134 && code <= 138) || (code >= 143 && code <= 148)) {
		body = encodeBitStream(stripOrder(pic, x, false), colorBits);
	} else if (code == kRawTransparent) {
		body = stripOrder(pic, x, false);
	}
	out.insert(out.end(), body.begin(), body.end());
	return out;
}

Picture detailedPicture(int width, int height, int bits, unsigned seed) {
	Picture pic(width, height);
	const int colors = 1 << bits;
	// The numbers depend on the seed alone, so the same arguments give the same picture on every
	// run.
	unsigned state = seed * 2654435761u + 1;
	auto next = [&]() {
		state = state * 1103515245u + 12345u;
		// The result comes from the upper bits, because the low bits of such a generator repeat
		// after short periods.
		return (state >> 16) & 0x7FFF;
	};
	for (int y = 0; y < height; y++) {
		int x = 0;
		while (x < width) {
			// All three values are drawn for every piece, even when its kind does not use the
			// colour. Adding or reordering a draw would change the picture of every seed.
			int kind = next() % 4;
			int length = 1 + next() % 12;
			int color = next() % colors;
			for (int i = 0; i < length && x < width; i++, x++) {
				if (kind == 0)
					pic.at(x, y) = (byte)color;                             // a run
				else if (kind == 1)
					pic.at(x, y) = (byte)((color + i) % colors);           // a gradient
				else if (kind == 2 && y > 0)
					pic.at(x, y) = pic.at(x, y - 1);                        // the row above
				else
					pic.at(x, y) = (byte)(next() % colors);                // noise
			}
		}
	}
	return pic;
}

std::vector<byte> smapBlock(const Picture &pic) {
	const int strips = pic.width / 8;
	std::vector<std::vector<byte>> data;
	for (int s = 0; s < strips; s++)
		data.push_back(encodeStrip(pic.codeOf(s), pic, s * 8));
	ByteWriter w;
	// Offsets count from the start of the block, its 8-byte header included. With two strips the
	// first offset is 16.
	uint32 offset = 8 + 4 * strips;
	for (int s = 0; s < strips; s++) {
		w.le32(offset);
		offset += (uint32)data[s].size();
	}
	for (const std::vector<byte> &d : data)
		w.raw(d);
	return block("SMAP", w.bytes());
}

std::vector<byte> smallHeaderStrips(const Picture &pic, bool sixteenColors) {
	const int strips = pic.width / 8;
	std::vector<std::vector<byte>> data;
	for (int s = 0; s < strips; s++) {
		std::vector<byte> strip = encodeStrip(sixteenColors ? kEga : pic.codeOf(s), pic, s * 8);
		// Sixteen-colour strips are stored without the code byte that encodeStrip puts first.
		if (sixteenColors)
			strip.erase(strip.begin());
		data.push_back(strip);
	}
	const int entrySize = sixteenColors ? 2 : 4;
	// One entry for the total size comes before the strips' entries: two sixteen-colour strips
	// start at 2 + 4 = 6.
	uint32 offset = entrySize + entrySize * strips;
	std::vector<uint32> offsets;
	for (const std::vector<byte> &d : data) {
		offsets.push_back(offset);
		offset += (uint32)d.size();
	}
	ByteWriter w;
	// By now offset has moved past the last strip and is the total size. In the sixteen-colour
	// form it has to fit in 16 bits.
	if (sixteenColors)
		w.le16(offset);
	else
		w.le32(offset);
	for (uint32 o : offsets) {
		if (sixteenColors)
			w.le16(o);
		else
			w.le32(o);
	}
	for (const std::vector<byte> &d : data)
		w.raw(d);
	return w.bytes();
}

namespace {

// The strips of a plane, an empty one for a strip without mask.
std::vector<std::vector<byte>> planeStrips(const MaskPlane &plane) {
	const int strips = plane.width / 8;
	std::vector<std::vector<byte>> data;
	for (int s = 0; s < strips; s++) {
		std::vector<byte> rows;
		bool any = false;
		for (int y = 0; y < plane.height; y++) {
			// The plane holds one byte per strip in each row, one bit for each of its eight
			// pixels.
			rows.push_back(plane.bits[y * strips + s]);
			any = any || rows.back();
		}
		data.push_back(any ? encodeMaskStrip(rows) : std::vector<byte>());
	}
	return data;
}

} // End of anonymous namespace

std::vector<byte> smallHeaderPlane(const MaskPlane &plane) {
	const std::vector<std::vector<byte>> data = planeStrips(plane);
	ByteWriter w;
	uint32 offset = 2 + 2 * (uint32)data.size();
	uint32 total = offset;
	// The total comes first in the data, so the sizes are summed before the table is written.
	for (const std::vector<byte> &d : data)
		total += (uint32)d.size();
	w.le16(total);
	for (const std::vector<byte> &d : data) {
		w.le16(d.empty() ? 0 : offset);
		offset += (uint32)d.size();
	}
	for (const std::vector<byte> &d : data)
		w.raw(d);
	return w.bytes();
}

std::vector<byte> zplaneBlock(int number, const MaskPlane &plane) {
	const int strips = plane.width / 8;
	const std::vector<std::vector<byte>> data = planeStrips(plane);
	ByteWriter w;
	// The offsets have 16 bits each and count from the start of the block, after its 8-byte
	// header.
	uint32 offset = 8 + 2 * strips;
	for (int s = 0; s < strips; s++) {
		// An empty strip has offset 0: no mask there.
		w.le16(data[s].empty() ? 0 : offset);
		offset += (uint32)data[s].size();
	}
	for (const std::vector<byte> &d : data)
		w.raw(d);
	// A tag has four letters, so the number must be a single digit.
	const std::string tag = "ZP0" + std::to_string(number);
	return block(tag.c_str(), w.bytes());
}

std::vector<byte> imageBlock(const char *tag, const Picture &pic, const std::vector<MaskPlane> &planes) {
	ByteWriter w;
	w.raw(smapBlock(pic));
	// Planes are numbered from 1 in the order of the list.
	for (size_t i = 0; i < planes.size(); i++)
		w.raw(zplaneBlock((int)i + 1, planes[i]));
	return block(tag, w.bytes());
}

namespace {

// A table of blocks as version 8 keeps its strips, planes and images: an
// "OFFS" block of one 32-bit offset each, from the table's start plus
// base, then the blocks; pad bytes keep every offset at 0 or above.
std::vector<byte> offsetTable(const std::vector<std::vector<byte>> &blocks, uint32 base, size_t pad = 0) {
	ByteWriter w;
	uint32 offset = 8 + 4 * (uint32)blocks.size() + (uint32)pad;
	for (const std::vector<byte> &b : blocks) {
		// The subtraction is unsigned, so an offset smaller than base would wrap to a huge number;
		// the caller's pad has to prevent that.
		w.le32(b.empty() ? 0 : offset - base);
		offset += (uint32)b.size();
	}
	w.fill(0, pad);
	ByteWriter table;
	table.raw(block("OFFS", w.bytes()));
	for (const std::vector<byte> &b : blocks)
		table.raw(b);
	return table.bytes();
}

} // End of anonymous namespace

std::vector<byte> v8ImageBlock(const Picture &pic, const std::vector<MaskPlane> &planes) {
	std::vector<std::vector<byte>> strips;
	for (int s = 0; s < pic.width / 8; s++)
		strips.push_back(encodeStrip(pic.codeOf(s), pic, s * 8));
	ByteWriter w;
	w.raw(block("BSTR", block("WRAP", offsetTable(strips, 0))));
	// The planes' offsets count from 16 bytes into their table.
	const uint32 kPlaneBase = 16;
	std::vector<std::vector<byte>> zplanes;
	for (const MaskPlane &plane : planes) {
		const std::vector<std::vector<byte>> data = planeStrips(plane);
		ByteWriter z;
		// Inside a plane the strips' offsets have 32 bits and count from the start of its ZSTR
		// block, not from the outer table.
		uint32 offset = 8 + 4 * (uint32)data.size();
		for (const std::vector<byte> &d : data) {
			z.le32(d.empty() ? 0 : offset);
			offset += (uint32)d.size();
		}
		for (const std::vector<byte> &d : data)
			z.raw(d);
		zplanes.push_back(block("ZSTR", z.bytes()));
	}
	// One plane makes a table of 12 bytes, so 4 bytes of padding move the plane to 16 and its
	// stored offset becomes 0. Here 0 is a real position. From two planes on, the table reaches 16
	// by itself and needs no padding.
	const size_t tableEnd = 8 + 4 * zplanes.size();
	w.raw(block("ZPLN", block("WRAP", offsetTable(zplanes, kPlaneBase, tableEnd < kPlaneBase ? kPlaneBase - tableEnd : 0))));
	return block("SMAP", w.bytes());
}

std::vector<byte> v8ImageTable(const std::vector<std::vector<byte>> &images) {
	return block("IMAG", block("WRAP", offsetTable(images, 0)));
}

std::vector<byte> roomHeaderBlock(int width, int height, int numObjects, int version, int numPlanes, int transparentColor) {
	ByteWriter w;
	// Version 8 has 32-bit fields, and only its header uses numPlanes and transparentColor; the
	// other versions ignore both arguments.
	if (version == 8)
		w.le32(800).le32(width).le32(height).le32(numObjects).le32(numPlanes).u8(transparentColor).fill(0, 11);
	else if (version == 7)
		w.le32(700).le16(width).le16(height).le16(numObjects);
	else
		w.le16(width).le16(height).le16(numObjects);
	return block("RMHD", w.bytes());
}

std::vector<byte> roomImageBlock(const Picture &pic, const std::vector<MaskPlane> &planes) {
	ByteWriter rmih;
	// The plane count is written apart from the planes, so both are taken from the same list.
	rmih.le16((int)planes.size());
	ByteWriter w;
	w.raw(block("RMIH", rmih.bytes())).raw(imageBlock("IM00", pic, planes));
	return block("RMIM", w.bytes());
}

std::vector<byte> bmapRoomImageBlock(const Picture &pic, int colorBits, const std::vector<MaskPlane> &planes,
                                     bool transparent) {
	ByteWriter rmih;
	rmih.le16((int)planes.size());
	// The code is 130 or, for a transparent picture, 140 plus the bits of a colour: eight bits
	// give 138 or 148.
	std::vector<byte> bmap = {(byte)((transparent ? 140 : 130) + colorBits)};
	// The whole picture is one stream instead of strips, so the colour carries over from the end
	// of one row to the next.
	const std::vector<byte> stream = encodeBitStream(pic.pixels, colorBits);
	bmap.insert(bmap.end(), stream.begin(), stream.end());
	ByteWriter im;
	im.raw(block("BMAP", bmap));
	for (size_t i = 0; i < planes.size(); i++)
		im.raw(zplaneBlock((int)i + 1, planes[i]));
	ByteWriter w;
	w.raw(block("RMIH", rmih.bytes())).raw(block("IM00", im.bytes()));
	return block("RMIM", w.bytes());
}

std::vector<byte> clutBlock(const std::vector<byte> &rgb) {
	return block("CLUT", rgb);
}

std::vector<byte> cycleBlock(const std::vector<ColorCycle> &cycles) {
	ByteWriter w;
	// An entry takes nine bytes, with its rate and flags in big-endian order, unlike the other
	// numbers written here.
	for (const ColorCycle &c : cycles)
		w.u8(c.number).le16(0).be16(c.rate).be16(c.flags).u8(c.start).u8(c.end);
	// The closing zero stands where another cycle's number would be, so the cycles themselves
	// should have numbers above 0.
	w.u8(0);
	return block("CYCL", w.bytes());
}

std::vector<byte> transparentColorBlock(byte color) {
	return block("TRNS", {color, 0});
}

} // End of namespace KlermTest
