#ifndef COMMON_UTIL_H
#define COMMON_UTIL_H

// Small value helpers used everywhere.

#include "common/types.h"

template<typename T>
inline T ABS(T x) { return (x >= 0) ? x : -x; }

template<typename T>
inline T MIN(T a, T b) { return (a < b) ? a : b; }

template<typename T>
inline T MAX(T a, T b) { return (a > b) ? a : b; }

// v limited to the range amin..amax.
template<typename T>
inline T CLIP(T v, T amin, T amax) {
	if (v < amin)
		return amin;
	if (v > amax)
		return amax;
	return v;
}

template<typename T>
inline void SWAP(T &a, T &b) {
	T tmp = a;
	a = b;
	b = tmp;
}

#endif
