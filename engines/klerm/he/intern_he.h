#ifndef KLERM_HE_INTERN_HE_H
#define KLERM_HE_INTERN_HE_H

// What the opcode files of the HE games share.

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

// From HE 80 on an array variable holds the array's number with this tag.
const int kArrayHandleTag = 0x33539000;

// Whether a sub-opcode is one of a table's.
template<int N>
bool isOneOf(int code, const byte (&codes)[N]) {
	for (int i = 0; i < N; i++) {
		if (codes[i] == code)
			return true;
	}
	return false;
}

// An inclusive rectangle of the scripts in the engine's form: right and
// bottom one past, unless they are -1.
inline void makeRectExclusive(Common::Rect &r) {
	if (r.right != -1)
		r.right++;
	if (r.bottom != -1)
		r.bottom++;
}

} // End of namespace Klerm

#endif
