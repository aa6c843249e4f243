// The picture codings of the games and the CPS picture file.

#include "engines/kyra/screen.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/str.h"
#include "common/util.h"
#include "engines/kyra/block_copy.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"

#include <string.h>

namespace Kyra {

namespace {

// Unpacks the picture codings into bytes, packs data into one of them and loads picture files onto
// a page. loadBitmap reads a whole file, checks its header, picks a plain copy, decodeFrame3 or
// decodeFrame4 by the coding byte, and on the Amiga then turns bitplanes into one byte per pixel
// in place. The two delta decoders share applyDelta, which reads the codes while DeltaTarget keeps
// the write position. Decoding stops when the source or the destination ends, and what was not
// reached keeps its old bytes. encodeShapeAndCalculateSize writes the coding that decodeFrame4
// reads.
enum {
	kCpsHeaderSize = 10,
	kAmigaPlanes = 5,
	kAmigaMaskPlanes = 7,
	// A mask plane has 40 bytes for each 320-pixel line and 144 lines: 40 * 144 = 5760.
	kAmigaMaskPlaneSize = 5760,
	kAmigaMaskLines = 144,
	kAmigaWorkSize = 64000
};

enum CpsCoding {
	kCpsPlain = 0,
	kCpsFormat3 = 3,
	kCpsFormat80 = 4
};

// Walks a Format 40 delta over its destination: a contiguous buffer when
// width is 0, else a rectangle width pixels wide in a 320-pixel page.
class DeltaTarget {
public:
	DeltaTarget(uint8 *dst, uint32 size, int width) : _dst(dst), _size(size), _width(width), _column(0), _at(0) {}

	bool ended() const { return _at >= _size; }

	// Bytes past the end are dropped here, so a run may be finished without testing for the end
	// first.
	void put(uint8 value, bool noXor) {
		if (ended())
			return;
		if (noXor)
			_dst[_at] = value;
		else
			_dst[_at] ^= value;
		advance(1);
	}

	// With width 100, column 90 and count 20, the first pass takes 10, wraps the column and adds
	// 320 - 100 = 220 to reach the next page line; the second takes the other 10. _column stays
	// below _width between passes, so step is never 0 and the loop ends.
	void advance(uint32 count) {
		if (!_width) {
			_at += count;
			return;
		}
		while (count && !ended()) {
			const uint32 step = MIN<uint32>(count, _width - _column);
			_column += step;
			_at += step;
			count -= step;
			if (_column == _width) {
				_column = 0;
				_at += SCREEN_W - _width;
			}
		}
	}

private:
	uint8 *_dst;
	uint32 _size;
	uint32 _width;
	uint32 _column;
	// Offset from _dst with the gaps between lines included, so _size has to be counted in page
	// bytes, not in pixels of the rectangle.
	uint32 _at;
};

// Unless noXor is set, the bytes are combined with what the destination holds, so it must still
// hold the frame the delta builds on. Skipped bytes stay as they are in both modes.
void applyDelta(DeltaTarget &target, const uint8 *src, uint32 srcSize, bool noXor) {
	const uint8 *s = src;
	const uint8 *end = src + srcSize;
	while (s < end && !target.ended()) {
		const uint8 code = *s++;
		if (code == 0) {
			if (end - s < 2)
				return;
			uint32 count = *s++;
			const uint8 value = *s++;
			while (count--)
				target.put(value, noXor);
		} else if (code < 0x80) {
			uint32 count = MIN<uint32>(code, end - s);
			while (count--)
				target.put(*s++, noXor);
		} else if (code == 0x80) {
			if (end - s < 2)
				return;
			// The word after 0x80 chooses the long forms: 0 ends the delta, a clear top bit skips,
			// 0x8000 starts a literal run and 0xC000 a repeat. The bytes 80 05 C0 FF give w =
			// 0xC005, so 0xFF is applied five times.
			const uint16 w = READ_LE_UINT16(s);
			s += 2;
			if (w == 0)
				return;
			if (!(w & 0x8000)) {
				target.advance(w);
			} else if (w & 0x4000) {
				if (s >= end)
					return;
				const uint8 value = *s++;
				uint32 count = w & 0x3FFF;
				while (count-- && !target.ended())
					target.put(value, noXor);
			} else {
				uint32 count = MIN<uint32>(w & 0x3FFF, end - s);
				while (count-- && !target.ended())
					target.put(*s++, noXor);
			}
		} else {
			target.advance(code & 0x7F);
		}
	}
}

} // End of anonymous namespace

// Returns the bytes written, fewer than dstSize when the source runs out first. Each count is cut
// to the room left, so a run that is too long fills dst exactly.
uint32 Screen::decodeFrame3(const uint8 *src, uint32 srcSize, uint8 *dst, uint32 dstSize) {
	const uint8 *s = src;
	const uint8 *end = src + srcSize;
	uint32 written = 0;
	while (written < dstSize && s < end) {
		const uint8 code = *s++;
		if (code == 0) {
			if (end - s < 3)
				break;
			// This count has its high byte first, unlike the 16-bit values of Format 80.
			const uint32 count = MIN<uint32>(READ_BE_UINT16(s), dstSize - written);
			memset(dst + written, s[2], count);
			s += 3;
			written += count;
		} else if (code < 0x80) {
			const uint32 count = MIN<uint32>(MIN<uint32>(code, dstSize - written), end - s);
			memcpy(dst + written, s, count);
			s += MIN<uint32>(code, end - s);
			written += count;
		} else {
			if (s >= end)
				break;
			// 0xFD repeats the next byte 256 - 253 = 3 times; 0x80 gives the longest short run,
			// 128.
			const uint32 count = MIN<uint32>(256 - code, dstSize - written);
			memset(dst + written, *s++, count);
			written += count;
		}
	}
	return written;
}

// Copies read from the output itself, so dst must be the very start of the frame: long copies give
// positions counted from there, short ones distances back from the write position.
uint32 Screen::decodeFrame4(const uint8 *src, uint32 srcSize, uint8 *dst, uint32 dstSize) {
	const uint8 *s = src;
	const uint8 *end = src + srcSize;
	uint32 written = 0;
	while (written < dstSize && s < end) {
		const uint8 code = *s++;
		if (!(code & 0x80)) {
			if (s >= end)
				break;
			// The low four bits are the top of a 12-bit distance, the three bits above them the
			// length less 3. 0x23 0x10 copies 2 + 3 = 5 bytes from 0x310 = 784 bytes back.
			const uint32 distance = ((code & 0x0F) << 8) | *s++;
			if (distance == 0 || distance > written) {
				warning("Format 80 data refers before its start");
				break;
			}
			const uint32 count = MIN<uint32>((code >> 4) + 3, dstSize - written);
			// A distance smaller than count makes the copy read bytes it has just written;
			// distance 1 repeats the last byte.
			copyRepeating(dst + written, dst + written - distance, count);
			written += count;
		} else if (code == 0x80) {
			// A literal run of length 0 serves as the end mark.
			break;
		} else if (code < 0xC0) {
			// The limits are tested apart from taking the count, which keeps
			// them off the chain from one code to the next.
			uint32 count = code & 0x3F;
			if (count > dstSize - written || count > (uint32)(end - s))
				count = MIN<uint32>(MIN<uint32>(count, dstSize - written), end - s);
			copyBlock(dst + written, s, count);
			s += count;
			written += count;
		} else if (code == 0xFE) {
			if (end - s < 3)
				break;
			const uint32 count = MIN<uint32>(READ_LE_UINT16(s), dstSize - written);
			fillBlock(dst + written, s[2], count);
			s += 3;
			written += count;
		} else {
			uint32 count, position;
			if (code == 0xFF) {
				if (end - s < 4)
					break;
				count = READ_LE_UINT16(s);
				position = READ_LE_UINT16(s + 2);
				s += 4;
			} else {
				if (end - s < 2)
					break;
				// 0xC0 to 0xFD give 3 to 64 bytes. The next two codes would be 65 and 66, but they
				// stand for the fill and the long copy.
				count = (code & 0x3F) + 3;
				position = READ_LE_UINT16(s);
				s += 2;
			}
			if (position >= written) {
				warning("Format 80 data refers past what it has written");
				break;
			}
			count = MIN<uint32>(count, dstSize - written);
			copyRepeating(dst + written, dst + position, count);
			written += count;
		}
	}
	return written;
}

// Takes the longest match at each place without looking ahead. Returns the size with the end code;
// empty input gives that code alone. No limit for to is passed, so the caller must provide the
// room.
uint32 Screen::encodeShapeAndCalculateSize(const uint8 *from, uint8 *to, uint32 size) {
	uint8 *dst = to;
	if (!size) {
		*dst++ = 0x80;
		return (uint32)(dst - to);
	}
	const uint8 *src = from;
	const uint8 *end = from + size;
	// Points to the header of the open literal run, or is 0 after a fill or a copy. The first byte
	// has nothing before it to copy from, so it starts a run of one, 0x81.
	uint8 *literal = dst;
	*dst++ = 0x81;
	*dst++ = *src++;

	while (src < end) {
		// Comparing the byte 64 places on is a cheap test before counting: a run longer than 64
		// cannot pass without it. Shorter runs are left to the copy codes.
		if (end - src > 64 && src[64] == *src) {
			const uint8 *run = src;
			while (run < end && *run == *src && run - src < 0xFFFF)
				++run;
			const uint32 length = (uint32)(run - src);
			if (length > 64) {
				literal = 0;
				*dst++ = 0xFE;
				WRITE_LE_UINT16(dst, length);
				dst[2] = *src;
				dst += 3;
				src = run;
				continue;
			}
		}

		// The longest earlier match; it may run into the bytes it copies,
		// as the decoder copies one byte after the other.
		uint32 bestLength = 0, bestPosition = 0;
		const uint32 current = (uint32)(src - from);
		// Lengths and positions are stored in 16 bits, which bounds the search too.
		const uint32 maxLength = MIN<uint32>((uint32)(end - src), 0xFFFF);
		for (uint32 position = 0; position < current && position <= 0xFFFF; ++position) {
			if (from[position] != *src)
				continue;
			uint32 length = 1;
			while (length < maxLength && from[position + length] == src[length])
				++length;
			if (length > bestLength) {
				bestLength = length;
				bestPosition = position;
				if (length == maxLength)
					break;
			}
		}

		// No copy code can express fewer than 3 bytes. A literal header counts to 63 at most; then
		// a new one is opened at 0x80 and counted up.
		if (bestLength < 3) {
			if (!literal || (*literal & 0x3F) == 63) {
				literal = dst;
				*dst++ = 0x80;
			}
			++*literal;
			*dst++ = *src++;
			continue;
		}

		literal = 0;
		const uint32 distance = current - bestPosition;
		// The two-byte form has 3 bits for the length and 12 for the distance. Other matches take
		// three bytes up to length 64 and five beyond it.
		if (bestLength <= 10 && distance <= 0xFFF) {
			*dst++ = (uint8)(((bestLength - 3) << 4) | (distance >> 8));
			*dst++ = (uint8)(distance & 0xFF);
		} else if (bestLength <= 64) {
			*dst++ = (uint8)(0xC0 | (bestLength - 3));
			WRITE_LE_UINT16(dst, bestPosition);
			dst += 2;
		} else {
			*dst++ = 0xFF;
			WRITE_LE_UINT16(dst, bestLength);
			WRITE_LE_UINT16(dst + 2, bestPosition);
			dst += 4;
		}
		src += bestLength;
	}
	*dst++ = 0x80;
	return (uint32)(dst - to);
}

void Screen::decodeFrameDelta(uint8 *dst, uint32 dstSize, const uint8 *src, uint32 srcSize, bool noXor) {
	DeltaTarget target(dst, dstSize, 0);
	applyDelta(target, src, srcSize, noXor);
}

void Screen::decodeFrameDeltaPage(uint8 *dst, uint32 dstSize, const uint8 *src, uint32 srcSize, int width, bool noXor) {
	if (width <= 0 || width > SCREEN_W)
		return;
	DeltaTarget target(dst, dstSize, width);
	applyDelta(target, src, srcSize, noXor);
}

// The result needs w * h bytes in data, while five planes fill only 5/8 of that. Pixels of early
// lines would overwrite planes still to be read, hence the copy in work. That buffer is static, so
// two calls must not run at once.
void Screen::convertAmigaGfx(uint8 *data, int w, int h, bool offscreen) {
	static uint8 work[kAmigaWorkSize];
	if (w <= 0 || h <= 0 || w * h > kAmigaWorkSize || (w & 7))
		return;
	const int bytesPerLine = w / 8;
	const int planeSize = bytesPerLine * h;
	if (offscreen) {
		// Line by line, each 8-pixel column holds its five plane bytes.
		for (int line = 0; line < h; ++line)
			for (int col = 0; col < bytesPerLine; ++col)
				for (int plane = 0; plane < kAmigaPlanes; ++plane)
					work[plane * planeSize + line * bytesPerLine + col] = data[(line * bytesPerLine + col) * kAmigaPlanes + plane];
	} else {
		memcpy(work, data, planeSize * kAmigaPlanes);
	}
	for (int line = 0; line < h; ++line) {
		for (int x = 0; x < w; ++x) {
			const int at = line * bytesPerLine + x / 8;
			// The leftmost pixel is the top bit of its byte, and plane n gives bit n of the
			// colour: bits set in planes 0 and 3 make colour 9.
			const int bit = 7 - (x & 7);
			uint8 color = 0;
			for (int plane = 0; plane < kAmigaPlanes; ++plane)
				color |= ((work[plane * planeSize + at] >> bit) & 1) << plane;
			data[line * w + x] = color;
		}
	}
}

void Screen::convertAmigaMsc(uint8 *data) {
	static uint8 work[kAmigaMaskPlanes * kAmigaMaskPlaneSize];
	memcpy(work, data, sizeof(work));
	for (int line = 0; line < kAmigaMaskLines; ++line) {
		for (int x = 0; x < SCREEN_W; ++x) {
			const int at = line * 40 + x / 8;
			const int bit = 7 - (x & 7);
			// Plane 0 only decides bit 7, inverted. The low bits come from the highest other plane
			// that is set, as its number plus 1: plane 0 clear with planes 2 and 5 set gives 0x80
			// + 6 = 0x86.
			uint8 value = ((work[at] >> bit) & 1) ? 0 : 0x80;
			for (int plane = kAmigaMaskPlanes - 1; plane >= 1; --plane) {
				if ((work[plane * kAmigaMaskPlaneSize + at] >> bit) & 1) {
					value += plane + 1;
					break;
				}
			}
			data[line * SCREEN_W + x] = value;
		}
	}
}

// data belongs to this method and is deleted on every way out. tempPage holds no picture here; it
// only takes part in the test for a full update.
void Screen::loadBitmap(const char *filename, int tempPage, int dstPage, uint8 *palData) {
	debugChannel(9, kDebugScreen, "Screen::loadBitmap('%s', %d, %d, %p)", filename, tempPage, dstPage, (const void *)palData);
	uint32 fileSize = 0;
	uint8 *data = _vm->resource()->fileData(filename, &fileSize);
	if (!data) {
		warning("couldn't load bitmap: '%s'", filename);
		return;
	}
	if (fileSize < kCpsHeaderSize) {
		warning("bitmap '%s' is too short", filename);
		delete[] data;
		return;
	}
	const uint8 coding = data[2];
	uint32 imageSize = READ_LE_UINT32(data + 4);
	const uint32 palSize = READ_LE_UINT16(data + 8);
	// This has to come before srcSize is worked out, as that unsigned subtraction would wrap for a
	// palette longer than the file.
	if (palSize > fileSize - kCpsHeaderSize) {
		warning("bitmap '%s': palette of %u bytes beyond the file", filename, palSize);
		delete[] data;
		return;
	}
	if (imageSize > SCREEN_PAGE_SIZE) {
		warning("bitmap '%s': %u bytes do not fit a page", filename, imageSize);
		imageSize = SCREEN_PAGE_SIZE;
	}
	if (palData && palSize) {
		debugChannel(3, kDebugScreen, "Loading a palette of size %u from %s", palSize, filename);
		loadPalette(data + kCpsHeaderSize, palData, (int)palSize);
	}
	if (tempPage == 0 || dstPage == 0)
		_forceFullUpdate = true;

	uint8 *dst = getPagePtr(dstPage);
	const uint8 *src = data + kCpsHeaderSize + palSize;
	const uint32 srcSize = fileSize - kCpsHeaderSize - palSize;
	switch (coding) {
	case kCpsPlain:
		memcpy(dst, src, MIN(imageSize, srcSize));
		break;
	case kCpsFormat3:
		decodeFrame3(src, srcSize, dst, imageSize);
		break;
	case kCpsFormat80:
		decodeFrame4(src, srcSize, dst, imageSize);
		break;
	default:
		delete[] data;
		// error() does not return, so data is deleted before it.
		error("Unhandled bitmap compression %d", coding);
	}
	clearOverlayRect(dstPage, 0, 0, SCREEN_W, SCREEN_H);

	if (isAmiga()) {
		const size_t length = strlen(filename);
		// The last three letters of the name, in either case, choose the mask layout over the
		// five-plane picture.
		if (length >= 3 && Common::String(filename + length - 3).equalsIgnoreCase("MSC"))
			convertAmigaMsc(dst);
		else
			convertAmigaGfx(dst, SCREEN_W, SCREEN_H, false);
	}
	delete[] data;
}

} // End of namespace Kyra
