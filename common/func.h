#ifndef COMMON_FUNC_H
#define COMMON_FUNC_H

// Function objects for the containers: equality and the default hash
// functions of the hash map.

#include "common/types.h"

namespace Common {

template<class T>
struct EqualTo {
	bool operator()(const T &x, const T &y) const { return x == y; }
};

// Specialised for each key type the hash maps use; String's lives in
// common/str.h.
template<class T>
struct Hash;

#define ZZ_INTEGRAL_HASH(T) \
	template<> \
	struct Hash<T> { \
		uint operator()(T val) const { return (uint)val; } \
	}

ZZ_INTEGRAL_HASH(char);
ZZ_INTEGRAL_HASH(signed char);
ZZ_INTEGRAL_HASH(unsigned char);
ZZ_INTEGRAL_HASH(short);
ZZ_INTEGRAL_HASH(unsigned short);
ZZ_INTEGRAL_HASH(int);
ZZ_INTEGRAL_HASH(unsigned int);
ZZ_INTEGRAL_HASH(long);
ZZ_INTEGRAL_HASH(unsigned long);
ZZ_INTEGRAL_HASH(long long);
ZZ_INTEGRAL_HASH(unsigned long long);

#undef ZZ_INTEGRAL_HASH

} // End of namespace Common

#endif
