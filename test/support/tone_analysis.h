#ifndef TEST_SUPPORT_TONE_ANALYSIS_H
#define TEST_SUPPORT_TONE_ANALYSIS_H

// Measurements on rendered 16-bit audio for the synthesizer tests: rising
// zero crossings (whole periods), peak level, and the strength of one
// frequency (Goertzel).

#include "common/types.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

// Sign changes from negative to non-negative in s[from, to), every step-th
// sample (2 reads the left channel of interleaved stereo).
inline int countRisingCrossings(const std::vector<int16> &s, size_t from = 0, size_t to = 0, size_t step = 1) {
	if (to == 0 || to > s.size())
		to = s.size();
	int count = 0;
	for (size_t i = from + step; i < to; i += step) {
		if (s[i - step] < 0 && s[i] >= 0)
			count++;
	}
	return count;
}

inline int peakLevel(const std::vector<int16> &s, size_t from = 0, size_t to = 0) {
	if (to == 0 || to > s.size())
		to = s.size();
	int p = 0;
	for (size_t i = from; i < to; ++i)
		p = std::max(p, abs((int)s[i]));
	return p;
}

// Amplitude of the component at hz in s[from, from + n) (mono), in sample
// units: a full-scale sine at hz gives about 32767.
inline double toneAmplitude(const std::vector<int16> &s, double hz, int rate, size_t from, size_t n) {
	const double w = 2.0 * M_PI * hz / rate;
	const double coeff = 2.0 * cos(w);
	double s1 = 0, s2 = 0;
	for (size_t i = from; i < from + n && i < s.size(); ++i) {
		const double s0 = s[i] + coeff * s1 - s2;
		s2 = s1;
		s1 = s0;
	}
	const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
	return 2.0 * sqrt(std::max(0.0, power)) / n;
}

// Root mean square and mean of s[from, to), every step-th sample (2 reads
// one channel of interleaved stereo): the loudness of a signal and its
// constant offset.
inline double rmsLevel(const std::vector<int16> &s, size_t from = 0, size_t to = 0, size_t step = 1) {
	if (to == 0 || to > s.size())
		to = s.size();
	double sum = 0;
	size_t n = 0;
	for (size_t i = from; i < to; i += step, ++n)
		sum += (double)s[i] * s[i];
	return n ? sqrt(sum / n) : 0.0;
}

inline double meanLevel(const std::vector<int16> &s, size_t from = 0, size_t to = 0, size_t step = 1) {
	if (to == 0 || to > s.size())
		to = s.size();
	double sum = 0;
	size_t n = 0;
	for (size_t i = from; i < to; i += step, ++n)
		sum += s[i];
	return n ? sum / n : 0.0;
}

#endif
