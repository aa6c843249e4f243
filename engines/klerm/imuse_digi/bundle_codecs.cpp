// The block codecs of bundle files: LZ with running sums and regroupings of
// nibble planes into packed 12-bit samples, and a variable-width ADPCM.

#include "engines/klerm/imuse_digi/bundle_codecs.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace BundleCodecs {

namespace {

const int16 kStepTable[89] = {
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
	107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
	876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871,
	5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
	27086, 29794, 32767};

const int kMaxTablePosition = 88;

byte widthTable[89];
bool widthTableBuilt = false;

// The table position's move by code width and code (without its sign bit).
int8 indexAdjustment(int width, int code) {
	const int half = 1 << (width - 2);
	if (code < half)
		return -1;
	static const int8 kUpper[6][32] = {
		{4},
		{2, 8},
		{1, 2, 4, 6},
		{1, 2, 4, 6, 8, 12, 16, 32},
		{1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32},
		{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
		 31, 32}};
	return kUpper[width - 2][code - half];
}

// Input that ends: a byte beyond it reads as 0 and marks the input spent.
struct Input {
	const byte *data;
	int32 size, pos;
	bool spent;

	Input(const byte *d, int32 s) : data(d), size(s), pos(0), spent(false) {}
	byte next() {
		if (pos >= size) {
			spent = true;
			return 0;
		}
		return data[pos++];
	}
};

const int32 kOverflow = kMaxBlockSize + 1;

// The LZ of most codecs. Flags come one at a time from the low bit of a
// 16-bit word; the next word is read as soon as the last flag is taken.
int32 decompressLZ(const byte *src, int32 srcSize, byte *dst) {
	Input in(src, srcSize);
	uint32 mask = in.next();
	mask |= in.next() << 8;
	int bitsLeft = 16;
	auto flag = [&]() {
		const int bit = mask & 1;
		mask >>= 1;
		if (--bitsLeft == 0) {
			mask = in.next();
			mask |= in.next() << 8;
			bitsLeft = 16;
		}
		return bit;
	};
	// A flag word beyond the data reads as zero flags; the data byte that
	// they then ask for ends the block.
	in.spent = false;
	int32 out = 0;
	for (;;) {
		if (flag()) {
			const byte b = in.next();
			if (in.spent)
				return out;
			if (out >= kMaxBlockSize)
				return kOverflow;
			dst[out++] = b;
			continue;
		}
		int32 from, length;
		if (!flag()) {
			const int f1 = flag();
			const int f2 = flag();
			length = 2 * f1 + f2 + 3;
			const byte d = in.next();
			from = out + d - 256;
		} else {
			const byte b0 = in.next();
			const byte b1 = in.next();
			from = out + ((b1 >> 4) * 256 + b0) - 4096;
			length = (b1 & 15) + 3;
			if ((b1 & 15) == 0 && in.next() == 0 && !in.spent)
				return out;
		}
		if (in.spent)
			return out;
		if (from < 0)
			return out;
		if (out + length > kMaxBlockSize)
			return kOverflow;
		// One at a time: the source may overlap what is being written.
		for (int32 i = 0; i < length; i++)
			dst[out++] = dst[from + i];
	}
}

void runningSum(byte *d, int32 n) {
	for (int32 z = 1; z < n; z++)
		d[z] += d[z - 1];
}

void doubleRunningSum(byte *d, int32 n) {
	for (int32 z = 2; z < n; z++)
		d[z] += d[z - 1];
	runningSum(d, n);
}

// A buffer of n bytes whose reads and writes outside it are dropped: the
// regroupings' indices are computed from the block's size and can pass its
// end for sizes that no sound has.
struct Plane {
	byte *p;
	int32 n;
	byte get(int32 i) const { return i >= 0 && i < n ? p[i] : 0; }
	void set(int32 i, byte v) {
		if (i >= 0 && i < n)
			p[i] = v;
	}
	void orIn(int32 i, byte v) {
		if (i >= 0 && i < n)
			p[i] |= v;
	}
};

int32 rowOf(int32 k) {
	return (k & 1) ? (12 * (k - 1)) / 8 : (12 * k) / 8;
}

void regroupA(Plane s, Plane q, int32 n, bool interleaved) {
	const int32 l = (8 * n) / 12;
	for (int32 k = 0; k < l; k++) {
		const byte a = s.get(k);
		const int32 h = k / 2, r = rowOf(k);
		if (!(k & 1)) {
			q.set(r, (byte)(((a & 15) << 4) | (s.get(l + h) & 15)));
			q.set(r + 1, a >> 4);
		} else {
			q.orIn(r + 1, a & 0xF0);
			q.set(r + 2, (byte)(((a & 15) << 4) | (s.get(l + h + 1) >> 4)));
		}
	}
	if (l > 0) {
		const int32 p = (3 * (l - 1)) >> 1;
		q.orIn(p + 1, s.get(interleaved ? l : l - 1) & 0xF0);
	}
}

void regroupB(Plane s, Plane q, int32 n) {
	const int32 l = (8 * n) / 12;
	q.set(0, s.get(l) >> 4);
	for (int32 k = 1; k <= l; k++) {
		const byte a = s.get(k - 1), next = s.get(l + k / 2);
		if (k & 1) {
			const int32 r = (12 * (k - 1)) / 8;
			q.orIn(r, a & 0xF0);
			q.set(r + 1, (byte)(((a & 15) << 4) | (next & 15)));
		} else {
			const int32 r = (12 * k) / 8;
			q.set(r, a >> 4);
			q.set(r - 1, (byte)(((a & 15) << 4) | (next >> 4)));
		}
	}
}

void regroupC(Plane s, Plane q, int32 n) {
	const int32 l = (8 * n) / 12;
	q.set(0, s.get(n - 1));
	q.set(n - 1, s.get(l - 1));
	for (int32 k = 0; k <= l - 2; k++) {
		const byte a = s.get(k), next = s.get(l + k / 2);
		const int32 r = rowOf(k);
		if (!(k & 1)) {
			q.set(r + 1, (byte)(((a & 15) << 4) | (next & 15)));
			q.set(r + 2, a >> 4);
		} else {
			q.orIn(r + 2, a & 0xF0);
			q.set(r + 3, (byte)(((a & 15) << 4) | (next >> 4)));
		}
	}
}

void interleave(const byte *d, byte *t, int32 n) {
	memcpy(t, d, n);
	const int32 m = n / 3;
	for (int32 i = 0; i < m; i++) {
		t[2 * i] = d[i];
		t[2 * i + 1] = d[m + i];
	}
}

int32 decompressADPCM(const byte *src, int32 srcSize, byte *dst, int channels) {
	if (!widthTableBuilt)
		buildWidthTable();
	Input in(src, srcSize);
	const int32 firstWord = (in.next() << 8) | in.next();
	int32 outputStart = 0, samplesLeft = kMaxBlockSize / 2;
	int tablePosition[2] = {0, 0};
	int32 sample[2] = {0, 0};
	if (firstWord != 0) {
		if (firstWord & 1)
			error("Assertion failed (firstWord & 1) == 0");
		// The raw bytes are bounded by the block and by what it decodes to.
		const int32 raw = MIN<int32>(MIN<int32>(firstWord, kMaxBlockSize), MAX<int32>(srcSize - 2, 0));
		memcpy(dst, src + 2, raw);
		memset(dst + raw, 0, MIN<int32>(firstWord, kMaxBlockSize) - raw);
		in.pos += firstWord;
		outputStart = firstWord;
		samplesLeft = MAX<int32>(kMaxBlockSize / 2 - firstWord / 2, 0);
	} else {
		for (int ch = 0; ch < channels; ch++) {
			// A start position beyond the table is damaged data: its last step.
			tablePosition[ch] = MIN<int>(in.next(), kMaxTablePosition);
			in.pos += 4;
			uint32 start = (uint32)in.next() << 24;
			start |= in.next() << 16;
			start |= in.next() << 8;
			start |= in.next();
			sample[ch] = (int32)start;
		}
	}
	const int32 codes = in.pos;
	int64 bitPosition = 0;
	auto inputByte = [&](int64 i) -> uint32 { return codes + i < srcSize ? src[codes + i] : 0; };
	for (int ch = 0; ch < channels; ch++) {
		int32 count = channels == 1 ? samplesLeft : ch == 0 ? (samplesLeft + 1) / 2 : samplesLeft / 2;
		int32 out = outputStart + 2 * ch;
		int position = tablePosition[ch];
		// The start sample may lie outside 16 bits: only the sums are limited.
		int64 value = sample[ch];
		for (; count > 0; count--, out += 2 * channels) {
			const int width = widthTable[position];
			if (width < 2 || width > 7)
				error("Assertion failed 2 <= curTableEntryBitCount && curTableEntryBitCount <= 7");
			const int64 at = bitPosition >> 3;
			uint32 word = (inputByte(at) << 8) | inputByte(at + 1);
			word = (word << (bitPosition & 7)) & 0xFFFF;
			const uint32 code = word >> (16 - width);
			bitPosition += width;
			const uint32 signBit = 1 << (width - 1);
			const int magnitude = code & (signBit - 1);
			int32 delta = (kStepTable[position] * (2 * magnitude + 1)) >> (width - 1);
			if (code & signBit)
				delta = -delta;
			value = CLIP<int64>(value + delta, -32768, 32767);
			if (out + 1 < kMaxBlockSize)
				WRITE_BE_UINT16(dst + out, (uint16)(int16)value);
			position = CLIP<int>(position + indexAdjustment(width, magnitude), 0, kMaxTablePosition);
		}
	}
	return kMaxBlockSize;
}

} // End of anonymous namespace

void buildWidthTable() {
	for (int i = 0; i < 89; i++) {
		int v = (2 * kStepTable[i]) / 7, count = 0;
		while (v) {
			v /= 2;
			count++;
		}
		widthTable[i] = (byte)CLIP(count, 2, 7);
	}
	widthTableBuilt = true;
}

int32 decompressCodec(int32 codec, const byte *input, byte *output, int32 inputSize) {
	if (inputSize < 0)
		inputSize = 0;
	int32 n;
	switch (codec) {
	case 0:
		if (inputSize > kMaxBlockSize)
			return kOverflow;
		memcpy(output, input, inputSize);
		return inputSize;
	case 13:
		return decompressADPCM(input, inputSize, output, 1);
	case 15:
		return decompressADPCM(input, inputSize, output, 2);
	case 1: case 2: case 3: case 4: case 5: case 6: case 10: case 11: case 12:
		break;
	default:
		error("BundleCodecs::decompressCodec() Unknown codec %d!", codec);
	}
	n = decompressLZ(input, inputSize, output);
	if (n > kMaxBlockSize || codec == 1)
		return n;
	if (codec == 2) {
		runningSum(output, n);
		return n;
	}
	doubleRunningSum(output, n);
	if (codec == 3)
		return n;
	byte *t = (byte *)malloc(MAX<int32>(n, 1));
	if (!t)
		error("Assertion failed t_table");
	Plane d = {output, n}, tp = {t, n};
	switch (codec) {
	case 4:
	case 5:
	case 6:
		memset(t, 0, n);
		if (codec == 4)
			regroupA(d, tp, n, false);
		else if (codec == 5)
			regroupB(d, tp, n);
		else
			regroupC(d, tp, n);
		memcpy(output, t, n);
		break;
	default:
		interleave(output, t, n);
		if (codec == 10)
			regroupA(tp, d, n, true);
		else if (codec == 11)
			regroupB(tp, d, n);
		else
			regroupC(tp, d, n);
		break;
	}
	free(t);
	return n;
}

int32 unpack12BitSamples(const byte *source, byte **compFinal, int32 size) {
	const int32 groups = MAX<int32>(size, 0) / 3;
	byte *ptr = (byte *)malloc(MAX<int32>(groups * 4, 1));
	if (!ptr)
		error("Assertion failed ptr");
	*compFinal = ptr;
	for (int32 g = 0; g < groups; g++, source += 3, ptr += 4) {
		const int first = ((source[1] & 0x0F) << 8) | source[0];
		const int second = ((source[1] & 0xF0) << 4) | source[2];
		WRITE_BE_UINT16(ptr, (uint16)(first * 16 - 32768));
		WRITE_BE_UINT16(ptr + 2, (uint16)(second * 16 - 32768));
	}
	return groups * 4;
}

} // End of namespace BundleCodecs

} // End of namespace Klerm
