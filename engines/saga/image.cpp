// The full-screen pictures: a header, a palette and a run-length stream
// with back-references whose rows come out in interleaved groups of four.

#include "common/debug.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"

#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace Saga {

namespace {

enum {
	kImageHeaderSize = 8,
	kImagePaletteSize = 768,
	kImageDataStart = kImageHeaderSize + kImagePaletteSize,
	// No game picture comes near this; a header asking for more is bad data.
	kMaxImageBytes = 16 * 1024 * 1024,
	// Literal and fill runs are at most this long. With that much room left in
	// both buffers a run is moved as one fixed-size block, which the compiler
	// turns into a few wide moves; the bytes past the run are overwritten by the
	// runs that follow or cleared when the stream ends.
	kShortRunBlock = 72
};

// A back-reference: a source at least as far back as the count does not
// overlap the run and moves as one block; a nearer one repeats a pattern and
// goes byte by byte. Offset 0 points at bytes not yet written: colour 0, as
// for any byte the stream leaves unwritten.
inline void copyBack(byte *outbuf, size_t &out, size_t offset, size_t count) {
	if (offset == 0) {
		memset(outbuf + out, 0, count);
		out += count;
		return;
	}
	if (offset >= count) {
		memcpy(outbuf + out, outbuf + out - offset, count);
		out += count;
		return;
	}
	for (size_t i = 0; i < count; i++, out++)
		outbuf[out] = outbuf[out - offset];
}

// Putting the rows in order is a byte shuffle that the compiler vectorises;
// in the wide vectors of the processors that have them it takes about 60%
// of the time it takes in the narrow ones every x86-64 processor has. The
// loader picks the version once, when the program starts.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define SAGA_WIDE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define SAGA_BYTE_PERMUTE 1
#else
#define SAGA_BYTE_PERMUTE 0
#define SAGA_WIDE_VECTOR_CLONES
#endif

// The source holds the rows in groups of four, byte 4 i + k of a group being
// pixel i of its row k; a last group of 1 to 3 rows is read the same way.
inline __attribute__((always_inline)) void deinterleaveRowsBody(byte *destination, const byte *source, int columns, int rows) {
	const int groups = rows / 4;
	const int remaining = rows % 4;
	// A full group in one pass over its source: four rows written side by side.
	for (int group = 0; group < groups; group++) {
		const byte *groupSource = source + (size_t)group * 4 * columns;
		byte *row0 = destination + (size_t)group * 4 * columns;
		byte *row1 = row0 + columns, *row2 = row1 + columns, *row3 = row2 + columns;
		for (int i = 0; i < columns; i++, groupSource += 4) {
			row0[i] = groupSource[0];
			row1[i] = groupSource[1];
			row2[i] = groupSource[2];
			row3[i] = groupSource[3];
		}
	}
	const byte *lastSource = source + (size_t)groups * 4 * columns;
	for (int k = 0; k < remaining; k++) {
		byte *row = destination + ((size_t)groups * 4 + k) * columns;
		for (int i = 0; i < columns; i++)
			row[i] = lastSource[4 * i + k];
	}
}

SAGA_WIDE_VECTOR_CLONES
void deinterleaveRows(byte *destination, const byte *source, int columns, int rows) {
	deinterleaveRowsBody(destination, source, columns, rows);
}

#if SAGA_BYTE_PERMUTE
// With a byte permute over 64-byte vectors, 64 pixels of each of a group's
// four rows come out of 256 source bytes in 20 instructions: each vector's
// bytes sorted into one 16-pixel lane per row, then the lanes gathered by row.
// The zero-masked forms with every lane selected are the same instructions;
// the unmasked ones start from an undefined vector that GCC's optimiser
// takes for an uninitialised read.
__attribute__((target("avx512f,avx512bw,avx512vbmi")))
void deinterleaveRowsPermuted(byte *destination, const byte *source, int columns, int rows) {
	const int groups = rows / 4;
	const int blocks = columns / 64;
	if (blocks) {
		byte lanes[64];
		for (int i = 0; i < 64; i++)
			lanes[i] = (byte)(4 * (i % 16) + i / 16);
		const __m512i byRow = _mm512_loadu_si512(lanes);
		for (int group = 0; group < groups; group++) {
			const byte *groupSource = source + (size_t)group * 4 * columns;
			byte *row0 = destination + (size_t)group * 4 * columns;
			for (int block = 0; block < blocks; block++) {
				const byte *from = groupSource + block * 256;
				const __m512i a = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, byRow, _mm512_loadu_si512(from));
				const __m512i b = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, byRow, _mm512_loadu_si512(from + 64));
				const __m512i c = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, byRow, _mm512_loadu_si512(from + 128));
				const __m512i d = _mm512_maskz_permutexvar_epi8(~(__mmask64)0, byRow, _mm512_loadu_si512(from + 192));
				const __m512i rows01ab = _mm512_maskz_shuffle_i64x2((__mmask8)0xFF, a, b, 0x44), rows23ab = _mm512_maskz_shuffle_i64x2((__mmask8)0xFF, a, b, 0xEE);
				const __m512i rows01cd = _mm512_maskz_shuffle_i64x2((__mmask8)0xFF, c, d, 0x44), rows23cd = _mm512_maskz_shuffle_i64x2((__mmask8)0xFF, c, d, 0xEE);
				byte *to = row0 + block * 64;
				_mm512_storeu_si512(to, _mm512_maskz_shuffle_i64x2((__mmask8)0xFF, rows01ab, rows01cd, 0x88));
				_mm512_storeu_si512(to + columns, _mm512_maskz_shuffle_i64x2((__mmask8)0xFF, rows01ab, rows01cd, 0xDD));
				_mm512_storeu_si512(to + 2 * columns, _mm512_maskz_shuffle_i64x2((__mmask8)0xFF, rows23ab, rows23cd, 0x88));
				_mm512_storeu_si512(to + 3 * columns, _mm512_maskz_shuffle_i64x2((__mmask8)0xFF, rows23ab, rows23cd, 0xDD));
			}
		}
	}
	// The columns past the last whole block, and a last partial group.
	const int done = blocks * 64;
	for (int group = 0; group < groups; group++) {
		const byte *groupSource = source + (size_t)group * 4 * columns;
		byte *row0 = destination + (size_t)group * 4 * columns;
		for (int i = done; i < columns; i++)
			for (int k = 0; k < 4; k++)
				row0[k * columns + i] = groupSource[4 * i + k];
	}
	const byte *lastSource = source + (size_t)groups * 4 * columns;
	for (int k = 0; k < rows % 4; k++) {
		byte *row = destination + ((size_t)groups * 4 + k) * columns;
		for (int i = 0; i < columns; i++)
			row[i] = lastSource[4 * i + k];
	}
}
#endif

} // End of anonymous namespace

int SagaEngine::decodeBGImage(const byte *image, size_t imageSize, byte **outBuffer, size_t *outBufferLength,
		int *outWidth, int *outHeight, bool flip) {
	if (imageSize <= kImageDataStart)
		error("decodeBGImage() Image size is way too small (%d)", (int)imageSize);

	for (int i = 0; i < 2; ++i) {
		const DecodedPicture &decoded = _decodedPictures[i];
		if (decoded.flip != flip || decoded.source.size() != imageSize || memcmp(decoded.source.begin(), image, imageSize) != 0)
			continue;
		_lastDecodedPicture = i;
		*outBuffer = (byte *)malloc(decoded.picture.empty() ? 1 : decoded.picture.size());
		if (!decoded.picture.empty())
			memcpy(*outBuffer, decoded.picture.begin(), decoded.picture.size());
		*outBufferLength = decoded.picture.size();
		*outWidth = decoded.width;
		*outHeight = decoded.height;
		return 0;
	}

	MemoryReadStreamEndian readS(image, (uint32)imageSize, isBigEndian());
	const int width = readS.readUint16();
	const int height = readS.readUint16();
	const int roundedRows = (height + 3) & ~3;
	const size_t decodeLength = (size_t)width * roundedRows;
	if (decodeLength > kMaxImageBytes) {
		warning("decodeBGImage() %d x %d picture is too large", width, height);
		return -1;
	}

	byte *decodeBuffer = (byte *)malloc(decodeLength ? decodeLength : 1);
	const size_t pictureLength = (size_t)width * height;
	byte *picture = (byte *)malloc(pictureLength ? pictureLength : 1);
	if (decodeBGImageRLE(image + kImageDataStart, imageSize - kImageDataStart, decodeBuffer, decodeLength) != 0) {
		free(decodeBuffer);
		free(picture);
		return -1;
	}
	deinterleaveBGImage(picture, decodeBuffer, width, height);
	// The second game stores its backgrounds bottom row first; its masks not.
	if (getGameType() == kGameTypeSecond && !flip)
		flipImage(picture, width, height);
	free(decodeBuffer);

	_lastDecodedPicture = 1 - _lastDecodedPicture;
	DecodedPicture &decoded = _decodedPictures[_lastDecodedPicture];
	decoded.source.resize((uint)imageSize);
	memcpy(decoded.source.begin(), image, imageSize);
	decoded.flip = flip;
	decoded.picture.resize((uint)pictureLength);
	if (pictureLength)
		memcpy(decoded.picture.begin(), picture, pictureLength);
	decoded.width = width;
	decoded.height = height;

	*outBuffer = picture;
	*outBufferLength = pictureLength;
	*outWidth = width;
	*outHeight = height;
	return 0;
}

const byte *SagaEngine::getImagePal(const byte *image, size_t imageSize) {
	if (imageSize <= kImageHeaderSize)
		return 0;
	return image + kImageHeaderSize;
}

namespace {

// The runs of a background picture; out ends where the last whole run
// ended. -1 when a run does not fit its data or the picture.
int decodeBGImageRuns(const byte *inbuf, size_t inbufLength, byte *outbuf, size_t outbufLength, size_t &out) {
	size_t in = 0;
	while (inbufLength - in >= 2 && out < outbufLength) {
		const byte mark = inbuf[in++];
		const size_t inLeft = inbufLength - in;
		const size_t outLeft = outbufLength - out;
		if (mark >= 0xC0) {
			const size_t count = mark & 0x3F;
			if (inLeft < count || outLeft < count)
				return -1;
			if (inLeft >= kShortRunBlock && outLeft >= kShortRunBlock)
				memcpy(outbuf + out, inbuf + in, kShortRunBlock);
			else
				memcpy(outbuf + out, inbuf + in, count);
			in += count;
			out += count;
		} else if (mark >= 0x80) {
			const size_t count = (mark & 0x3F) + 3;
			if (inLeft < 1 || outLeft < count)
				return -1;
			if (outLeft >= kShortRunBlock)
				memset(outbuf + out, inbuf[in++], kShortRunBlock);
			else
				memset(outbuf + out, inbuf[in++], count);
			out += count;
		} else if (mark >= 0x40) {
			const size_t count = ((mark >> 3) & 7) + 3;
			if (inLeft < 1 || outLeft < count)
				return -1;
			const size_t offset = inbuf[in++];
			if (offset > out)
				return -1;
			copyBack(outbuf, out, offset, count);
		} else if (mark >= 0x30) {
			const size_t masks = (mark & 0x0F) + 1;
			if (inLeft < masks + 2 || outLeft < masks * 8)
				return -1;
			const byte clear = inbuf[in++];
			const byte set = inbuf[in++];
			for (size_t m = 0; m < masks; m++) {
				const byte bits = inbuf[in++];
				for (int bit = 7; bit >= 0; bit--)
					outbuf[out++] = (bits >> bit) & 1 ? set : clear;
			}
		} else if (mark >= 0x20) {
			if (inLeft < 1)
				return -1;
			const size_t count = (size_t)(mark & 0x0F) << 8 | inbuf[in];
			if (inLeft < count + 1 || outLeft < count)
				return -1;
			in++;
			memcpy(outbuf + out, inbuf + in, count);
			in += count;
			out += count;
		} else if (mark >= 0x10) {
			if (inLeft < 2)
				return -1;
			const size_t offset = (size_t)(mark & 0x0F) << 8 | inbuf[in];
			const size_t count = inbuf[in + 1];
			if (outLeft < count || offset > out)
				return -1;
			in += 2;
			copyBack(outbuf, out, offset, count);
		} else {
			return -1;
		}
	}
	return 0;
}

} // End of anonymous namespace

int SagaEngine::decodeBGImageRLE(const byte *inbuf, size_t inbufLength, byte *outbuf, size_t outbufLength) {
	memset(outbuf, 0, outbufLength);
	size_t out = 0;
	const int result = decodeBGImageRuns(inbuf, inbufLength, outbuf, outbufLength, out);
	// What the stream left unwritten, and the tails of runs copied as whole
	// blocks, read as colour 0, also when the stream failed part way.
	memset(outbuf + out, 0, outbufLength - out);
	return result;
}

void SagaEngine::deinterleaveBGImage(byte *destination, const byte *source, int columns, int rows) {
	if (!(rows > 0))
		error("Assertion failed %s (%s, %d)", "scanlines > 0", "engines/saga/image", __LINE__);
#if SAGA_BYTE_PERMUTE
	static const bool bytePermute = __builtin_cpu_supports("avx512vbmi");
	if (bytePermute) {
		deinterleaveRowsPermuted(destination, source, columns, rows);
		return;
	}
#endif
	deinterleaveRows(destination, source, columns, rows);
}

int SagaEngine::flipImage(byte *buffer, int columns, int rows) {
	byte *temporary = (byte *)malloc(columns ? columns : 1);
	if (!temporary)
		return -1;
	for (int i = 0; i < rows / 2; i++) {
		byte *top = buffer + (size_t)i * columns;
		byte *bottom = buffer + (size_t)(rows - 1 - i) * columns;
		memcpy(temporary, top, columns);
		memcpy(top, bottom, columns);
		memcpy(bottom, temporary, columns);
	}
	free(temporary);
	return 0;
}

} // End of namespace Saga
