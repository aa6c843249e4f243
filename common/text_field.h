#ifndef COMMON_TEXT_FIELD_H
#define COMMON_TEXT_FIELD_H

#include <stddef.h>

namespace Common {

// Fills the fixed field of `size` bytes at `field` with the string `text`,
// zeros after it: a text as long as the field fills it with no terminator,
// a longer one is cut. (The name fields of saves and data files.)
void copyToField(char *field, const char *text, size_t size);

// The same into a buffer that stays terminated: at most `size` - 1 bytes
// of `text`, then zeros.
void copyTerminated(char *buffer, const char *text, size_t size);

} // End of namespace Common

#endif
