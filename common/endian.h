/*
 * Converts between integers and their stored byte order in two ways. The read and write functions
 * take a pointer to raw bytes and assemble or split the value with shifts, so the host's own order
 * never enters. The TO_ and FROM_ macros instead convert a value already held in an integer, and
 * their results hold only on a little-endian host.
 */
#ifndef COMMON_ENDIAN_H
#define COMMON_ENDIAN_H

// Unaligned little- and big-endian reads and writes of raw bytes. They work
// byte by byte, so they are correct on any host and any alignment.

#include "common/types.h"

inline uint16 READ_LE_UINT16(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return (uint16)(b[0] | (b[1] << 8));
}
inline uint32 READ_LE_UINT32(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	// Each byte is widened to uint32 before its shift; as a promoted int, a top byte of 0x80 or
	// more shifted by 24 would reach the sign bit.
	return (uint32)b[0] | ((uint32)b[1] << 8) | ((uint32)b[2] << 16) | ((uint32)b[3] << 24);
}
inline uint16 READ_BE_UINT16(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return (uint16)((b[0] << 8) | b[1]);
}
inline uint32 READ_BE_UINT32(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return ((uint32)b[0] << 24) | ((uint32)b[1] << 16) | ((uint32)b[2] << 8) | (uint32)b[3];
}
// Touches three bytes only and does not sign-extend: FF FF FF gives 0x00FFFFFF.
inline uint32 READ_LE_UINT24(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return (uint32)b[0] | ((uint32)b[1] << 8) | ((uint32)b[2] << 16);
}
inline uint32 READ_BE_UINT24(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return ((uint32)b[0] << 16) | ((uint32)b[1] << 8) | (uint32)b[2];
}
inline void WRITE_LE_UINT16(void *ptr, uint16 value) {
	uint8 *b = (uint8 *)ptr;
	b[0] = (uint8)value;
	b[1] = (uint8)(value >> 8);
}
inline void WRITE_LE_UINT32(void *ptr, uint32 value) {
	uint8 *b = (uint8 *)ptr;
	b[0] = (uint8)value;
	b[1] = (uint8)(value >> 8);
	b[2] = (uint8)(value >> 16);
	b[3] = (uint8)(value >> 24);
}
inline void WRITE_BE_UINT16(void *ptr, uint16 value) {
	uint8 *b = (uint8 *)ptr;
	b[0] = (uint8)(value >> 8);
	b[1] = (uint8)value;
}
inline void WRITE_BE_UINT32(void *ptr, uint32 value) {
	uint8 *b = (uint8 *)ptr;
	b[0] = (uint8)(value >> 24);
	b[1] = (uint8)(value >> 16);
	b[2] = (uint8)(value >> 8);
	b[3] = (uint8)value;
}

#define READ_UINT16(p) READ_LE_UINT16(p)
#define READ_UINT32(p) READ_LE_UINT32(p)

// The shift works on a promoted int, so the cast must drop the high bits: 0x1234 gives 0x123412,
// then 0x3412.
inline uint16 SWAP_BYTES_16(uint16 a) { return (uint16)((a >> 8) | (a << 8)); }
inline uint32 SWAP_BYTES_32(uint32 a) {
	return (a >> 24) | ((a >> 8) & 0xFF00) | ((a << 8) & 0xFF0000) | (a << 24);
}

// The host is little-endian (x86 and ARM in little-endian mode).
#define TO_LE_16(a) ((uint16)(a))
#define TO_LE_32(a) ((uint32)(a))
#define FROM_LE_16(a) ((uint16)(a))
#define FROM_LE_32(a) ((uint32)(a))
// Swapping twice restores the value, so the TO_BE and FROM_BE macros share one operation.
#define TO_BE_16(a) SWAP_BYTES_16(a)
#define TO_BE_32(a) SWAP_BYTES_32(a)
#define FROM_BE_16(a) SWAP_BYTES_16(a)
#define FROM_BE_32(a) SWAP_BYTES_32(a)

#endif
