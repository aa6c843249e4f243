#include "common/text_field.h"

#include <string.h>

namespace Common {

void copyToField(char *field, const char *text, size_t size) {
	const size_t length = strnlen(text, size);
	// The text may be the field itself.
	memmove(field, text, length);
	memset(field + length, 0, size - length);
}

void copyTerminated(char *buffer, const char *text, size_t size) {
	if (!size)
		return;
	copyToField(buffer, text, size - 1);
	buffer[size - 1] = 0;
}

} // End of namespace Common
