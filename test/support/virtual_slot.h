#ifndef TEST_SUPPORT_VIRTUAL_SLOT_H
#define TEST_SUPPORT_VIRTUAL_SLOT_H

// The place of a virtual member function in its class's table of virtual
// functions, for classes whose table layout other code relies on:
//
//   EXPECT_EQ(0, virtualSlot(&Base::firstOperation));
//
// On the common x86 C++ ABI a pointer to a virtual member holds 1 plus the
// byte offset of its entry in the table; a class's destructor takes two
// entries (the complete-object and the deleting destructor) where it is
// declared. Elsewhere the layout cannot be read: hasVirtualSlots() is false.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

inline bool hasVirtualSlots() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
	return true;
#else
	return false;
#endif
}

// -1 when f is not a virtual member or the layout cannot be read.
template<class F>
long virtualSlot(F f) {
	struct Raw {
		uintptr_t ptr;
		ptrdiff_t adjustment;
	} raw;
	static_assert(sizeof(F) == sizeof(Raw), "a pointer to member of two words");
	memcpy(&raw, &f, sizeof(raw));
	if (!hasVirtualSlots() || !(raw.ptr & 1))
		return -1;
	return (long)((raw.ptr - 1) / sizeof(void *));
}

#endif
