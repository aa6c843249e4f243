#ifndef COMMON_TYPES_H
#define COMMON_TYPES_H

// Fixed-size integer types and the few compiler helpers the whole system uses.

#include <stddef.h>
#include <stdint.h>

typedef uint8_t byte;
typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;
typedef uint64_t uint64;
typedef int64_t int64;
typedef unsigned int uint;

#define GCC_PRINTF(x, y) __attribute__((__format__(__printf__, x, y)))
#define NORETURN_POST __attribute__((__noreturn__))

#ifndef ARRAYSIZE
#define ARRAYSIZE(x) ((int)(sizeof(x) / sizeof(x[0])))
#endif



// A four-character code as one big-endian 32-bit value: MKTAG('F','O','R','M').
#define MKTAG(a0, a1, a2, a3) ((uint32)((a3) | ((a2) << 8) | ((a1) << 16) | ((uint32)(a0) << 24)))

#endif
