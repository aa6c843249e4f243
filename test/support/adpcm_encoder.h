#ifndef TEST_SUPPORT_ADPCM_ENCODER_H
#define TEST_SUPPORT_ADPCM_ENCODER_H

// Greedy ADPCM encoders for fixtures: each sample takes the code whose
// decoding comes nearest, so a decoder that follows the formats gives the
// signal back within a few steps.

#include "common/types.h"

#include <math.h>
#include <stdlib.h>

#include <vector>

namespace AdpcmFixture {

const int kStepAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

inline int imaStep(int index) {
	static const int table[89] = {
		7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66,
		73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408,
		449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
		2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630,
		9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
	return table[index];
}

// The code whose decoding from the state comes nearest to sample; the state
// moves on with it.
template<class State>
int greedyEncode(State &state, int sample) {
	int best = 0, bestError = 1 << 30;
	for (int code = 0; code < 16; code++) {
		State probe = state;
		int err = abs(probe.apply(code) - sample);
		if (err < bestError) {
			bestError = err;
			best = code;
		}
	}
	state.apply(best);
	return best;
}

struct ImaState {
	int last = 0;
	int index = 0;

	int apply(int code) {
		int e = (2 * (code & 7) + 1) * imaStep(index) / 8;
		int s = last + ((code & 8) ? -e : e);
		last = s < -32768 ? -32768 : (s > 32767 ? 32767 : s);
		index += kStepAdjust[code & 7];
		index = index < 0 ? 0 : (index > 88 ? 88 : index);
		return last;
	}
	int encode(int sample) { return greedyEncode(*this, sample); }
};

// Mono IMA in WAV blocks of blockAlign bytes: a 4-byte header, then bytes of
// two samples, low nibble first.
inline std::vector<byte> encodeImaMono(const std::vector<int16> &pcm, int blockAlign) {
	std::vector<byte> out;
	ImaState st;
	size_t i = 0;
	while (i < pcm.size()) {
		st.last = pcm[i];
		out.push_back((byte)(st.last & 0xFF));
		out.push_back((byte)((st.last >> 8) & 0xFF));
		out.push_back((byte)st.index);
		out.push_back(0);
		for (int b = 4; b < blockAlign; b++) {
			int lo = st.encode(i < pcm.size() ? pcm[i] : 0);
			i++;
			int hi = st.encode(i < pcm.size() ? pcm[i] : 0);
			i++;
			out.push_back((byte)(lo | (hi << 4)));
		}
	}
	return out;
}

// Stereo IMA in WAV blocks: a 4-byte header per channel, then groups of 4
// bytes of the left and 4 of the right channel (8 samples each).
inline std::vector<byte> encodeImaStereo(const std::vector<int16> &left, const std::vector<int16> &right,
                                         int blockAlign) {
	std::vector<byte> out;
	ImaState st[2];
	const std::vector<int16> *ch[2] = {&left, &right};
	size_t i = 0;
	while (i < left.size()) {
		for (int c = 0; c < 2; c++) {
			st[c].last = (*ch[c])[i];
			out.push_back((byte)(st[c].last & 0xFF));
			out.push_back((byte)((st[c].last >> 8) & 0xFF));
			out.push_back((byte)st[c].index);
			out.push_back(0);
		}
		for (int b = 8; b + 8 <= blockAlign; b += 8) {
			for (int c = 0; c < 2; c++) {
				for (int k = 0; k < 4; k++) {
					size_t at = i + 2 * k;
					int lo = st[c].encode(at < ch[c]->size() ? (*ch[c])[at] : 0);
					int hi = st[c].encode(at + 1 < ch[c]->size() ? (*ch[c])[at + 1] : 0);
					out.push_back((byte)(lo | (hi << 4)));
				}
			}
			i += 8;
		}
	}
	return out;
}

struct MsState {
	int coeff1 = 256, coeff2 = 0;
	int delta = 16;
	int sample1 = 0, sample2 = 0;

	int apply(int code) {
		static const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
		                                   768, 614, 512, 409, 307, 230, 230, 230};
		int p = (sample1 * coeff1 + sample2 * coeff2) / 256;
		p += ((code & 8) ? code - 16 : code) * delta;
		p = p < -32768 ? -32768 : (p > 32767 ? 32767 : p);
		sample2 = sample1;
		sample1 = p;
		delta = (int16)((adaptation[code] * delta) >> 8);
		if (delta < 16)
			delta = 16;
		return p;
	}
	int encode(int sample) { return greedyEncode(*this, sample); }
};

// Mono Microsoft ADPCM with predictor 1 (512, -256) in blocks of blockAlign
// bytes: a 7-byte header (the first two samples), then two samples a byte,
// high nibble first.
inline std::vector<byte> encodeMsMono(const std::vector<int16> &pcm, int blockAlign) {
	std::vector<byte> out;
	MsState st;
	st.coeff1 = 512;
	st.coeff2 = -256;
	size_t i = 0;
	auto le16 = [&out](int v) {
		out.push_back((byte)(v & 0xFF));
		out.push_back((byte)((v >> 8) & 0xFF));
	};
	while (i + 1 < pcm.size()) {
		st.sample2 = pcm[i];
		st.sample1 = pcm[i + 1];
		i += 2;
		st.delta = st.delta < 16 ? 16 : st.delta;
		out.push_back(1);
		le16(st.delta);
		le16(st.sample1);
		le16(st.sample2);
		for (int b = 7; b < blockAlign; b++) {
			int hi = st.encode(i < pcm.size() ? pcm[i] : 0);
			i++;
			int lo = st.encode(i < pcm.size() ? pcm[i] : 0);
			i++;
			out.push_back((byte)((hi << 4) | lo));
		}
	}
	return out;
}

// 16-bit samples of a sine.
inline std::vector<int16> sinePcm(size_t n, double freq, int rate, double peak) {
	std::vector<int16> v(n);
	for (size_t i = 0; i < n; i++)
		v[i] = (int16)lround(peak * sin(2 * M_PI * freq * (double)i / rate));
	return v;
}

} // End of namespace AdpcmFixture

#endif
