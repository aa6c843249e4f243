/*
 * Computes MD5 digests from memory, streams, named files and filesystem nodes. A digest runs
 * through one md5_context: md5_init sets the start state, md5_update takes pieces of whatever
 * length, and md5_final pads and writes the result. Whole 64-byte blocks go to md5_transform,
 * while a shorter rest waits in the context's buffer for the next call. The node overload passes
 * its path to the name overload, which opens the file for the stream overload to read.
 */
#include "common/md5.h"

#include <stdio.h>
#include <string.h>

#include "common/debug.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/stream.h"

namespace Common {

namespace {

const uint32 kRoundConstants[64] = {
	0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE,
	0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
	0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE,
	0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
	0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA,
	0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
	0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED,
	0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
	0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C,
	0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
	0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05,
	0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
	0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039,
	0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
	0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1,
	0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Left rotation per step, one row for each round of 16. The amounts stay between 4 and 23, so
// neither shift in rotateLeft reaches 32, which C++ leaves undefined.
const uint8 kRotations[64] = {
	7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
	5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
	4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
	6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

inline uint32 rotateLeft(uint32 x, int n) {
	return (x << n) | (x >> (32 - n));
}

void putUint32LE(uint8 *out, uint32 value) {
	out[0] = (uint8)value;
	out[1] = (uint8)(value >> 8);
	out[2] = (uint8)(value >> 16);
	out[3] = (uint8)(value >> 24);
}

// Each snprintf writes two digits and a NUL that the next pass overwrites; the last NUL lands in
// md5str[32].
void digestToString(const uint8 digest[16], char md5str[32 + 1]) {
	for (int i = 0; i < 16; i++)
		snprintf(md5str + i * 2, 3, "%02x", digest[i]);
}

} // End of anonymous namespace

void md5_init(md5_context *ctx) {
	ctx->total[0] = 0;
	ctx->total[1] = 0;
	ctx->state[0] = 0x67452301;
	ctx->state[1] = 0xEFCDAB89;
	ctx->state[2] = 0x98BADCFE;
	ctx->state[3] = 0x10325476;
}

// Mixes one block into the state. The words are put together low byte first, so the result does
// not depend on the host's byte order or on data's alignment.
void md5_transform(md5_context *ctx, const uint8 data[64]) {
	uint32 words[16];
	for (int i = 0; i < 16; i++)
		words[i] = data[i * 4] | (data[i * 4 + 1] << 8) | (data[i * 4 + 2] << 16) | ((uint32)data[i * 4 + 3] << 24);

	uint32 a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
	for (int i = 0; i < 64; i++) {
		uint32 f;
		int g;
		if (i < 16) {
			f = (b & c) | (~b & d);
			g = i;
		} else if (i < 32) {
			f = (d & b) | (~d & c);
			// Each round uses all 16 words once in its own order: here i = 16, 17, 18 picks words
			// 1, 6, 11.
			g = (5 * i + 1) & 15;
		} else if (i < 48) {
			f = b ^ c ^ d;
			g = (3 * i + 5) & 15;
		} else {
			f = c ^ (b | ~d);
			g = (7 * i) & 15;
		}
		uint32 next = d;
		d = c;
		c = b;
		b = b + rotateLeft(a + f + kRoundConstants[i] + words[g], kRotations[i]);
		a = next;
	}
	ctx->state[0] += a;
	ctx->state[1] += b;
	ctx->state[2] += c;
	ctx->state[3] += d;
}

void md5_update(md5_context *ctx, const uint8 *input, uint32 length) {
	if (length == 0)
		return;

	uint32 left = ctx->total[0] & 0x3F;
	ctx->total[0] += length;
	// A sum smaller than what was added means the low word wrapped, so one is carried into the
	// high word.
	if (ctx->total[0] < length)
		ctx->total[1]++;

	uint32 fill = 64 - left;
	// Completes a partly filled buffer first. When the input is too short for that, the loop below
	// is skipped too and the bytes are appended at left.
	if (left && length >= fill) {
		memcpy(ctx->buffer + left, input, fill);
		md5_transform(ctx, ctx->buffer);
		input += fill;
		length -= fill;
		left = 0;
	}
	while (length >= 64) {
		md5_transform(ctx, input);
		input += 64;
		length -= 64;
	}
	if (length)
		memcpy(ctx->buffer + left, input, length);
}

void md5_final(md5_context *ctx, uint8 digest[16]) {
	// The bit count, taken before the padding changes the byte count.
	uint32 bitsLow = ctx->total[0] << 3;
	// Multiplying by 8 moves the top three bits of the low byte count into the high word.
	uint32 bitsHigh = (ctx->total[1] << 3) | (ctx->total[0] >> 29);
	uint8 lengthBytes[8];
	putUint32LE(lengthBytes, bitsLow);
	putUint32LE(lengthBytes + 4, bitsHigh);

	static const uint8 padding[64] = {0x80};
	uint32 last = ctx->total[0] & 0x3F;
	// Pads to 56 bytes modulo 64, which leaves room for the 8 length bytes, and always adds at
	// least the 0x80 byte: last = 55 takes 1 byte, last = 56 takes 64 and runs into a further
	// block.
	uint32 padLength = (last < 56) ? (56 - last) : (120 - last);
	md5_update(ctx, padding, padLength);
	md5_update(ctx, lengthBytes, 8);

	for (int i = 0; i < 4; i++)
		putUint32LE(digest + i * 4, ctx->state[i]);
}

bool md5_file(ReadStream &stream, uint8 digest[16], uint32 length) {
	const uint32 kChunk = 1000;
	uint8 buf[kChunk];
	md5_context ctx;
	md5_init(&ctx);

	uint32 readLength = (length != 0 && length < kChunk) ? length : kChunk;
	uint32 remaining = length;
	for (;;) {
		uint32 n = stream.read(buf, readLength);
		if (n == 0)
			break;
		md5_update(&ctx, buf, n);
		if (length != 0) {
			remaining -= n;
			if (remaining == 0)
				break;
			// Keeps the next read within length: 2500 is asked for as 1000, 1000 and 500.
			if (remaining < kChunk)
				readLength = remaining;
		}
	}
	md5_final(&ctx, digest);
	return true;
}

bool md5_file(const char *name, uint8 digest[16], uint32 length) {
	File f;
	if (!name || !*name || !f.open(name)) {
		warning("md5_file couldn't open '%s'", name ? name : "");
		return false;
	}
	return md5_file(f, digest, length);
}

bool md5_file(const FilesystemNode &node, uint8 digest[16], uint32 length) {
	if (!node.isValid()) {
		warning("md5_file: using an invalid FilesystemNode");
		return false;
	}
	if (node.isDirectory()) {
		warning("md5_file: using a diretory FilesystemNode");
		return false;
	}
	return md5_file(node.path().c_str(), digest, length);
}

bool md5_file_string(ReadStream &stream, char md5str[32 + 1], uint32 length) {
	uint8 digest[16];
	if (!md5_file(stream, digest, length))
		return false;
	digestToString(digest, md5str);
	return true;
}

bool md5_file_string(const char *name, char md5str[32 + 1], uint32 length) {
	uint8 digest[16];
	if (!md5_file(name, digest, length))
		return false;
	digestToString(digest, md5str);
	return true;
}

bool md5_file_string(const FilesystemNode &node, char md5str[32 + 1], uint32 length) {
	uint8 digest[16];
	if (!md5_file(node, digest, length))
		return false;
	digestToString(digest, md5str);
	return true;
}

} // End of namespace Common
