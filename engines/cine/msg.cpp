/*
 * Loads a message file into messageTable and hands out its texts. The file is a big-endian count,
 * that many 16-bit lengths, then the texts end to end. Each load frees the previous texts, so a
 * pointer from messageText is good only until the next loadMsg or releaseMessageTable.
 */
#include "engines/cine/msg.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/cine/gfx.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"

#include <string.h>

namespace Cine {

Message messageTable[NUM_MAX_MESSAGE];
uint16 messageCount = 0;

void releaseMessageTable() {
	messageCount = 0;
	for (int i = 0; i < NUM_MAX_MESSAGE; ++i) {
		delete[] messageTable[i].ptr;
		messageTable[i].ptr = 0;
		messageTable[i].len = 0;
	}
}

void loadMsg(const char *name) {
	beforeDataLoad(-1);
	releaseMessageTable();
	uint32 size;
	byte *data = readScriptFile(name, size, false);
	setMouseCursor(kCursorDisk);
	if (!data) {
		warning("loadMsg: %s is not in the part bundle", name);
		return;
	}
	const uint16 count = size >= 2 ? READ_BE_UINT16(data) : 0;
	if (count > NUM_MAX_MESSAGE)
		error("Assertion failed messageCount <= NUM_MAX_MESSAGE (%s, %d)", "engines/cine/msg", 58);
	uint32 pos = 2;
	// Also catches files under two bytes, where count is 0 but pos is already past the end.
	if (pos + 2 * (uint32)count > size) {
		warning("loadMsg: %s ends inside its table of lengths", name);
		delete[] data;
		return;
	}
	messageCount = count;
	for (uint16 i = 0; i < count; ++i) {
		messageTable[i].len = READ_BE_UINT16(data + pos);
		pos += 2;
	}
	for (uint16 i = 0; i < count; ++i) {
		Message &m = messageTable[i];
		// The subtraction cannot wrap: pos starts within size, and each length is cut to what
		// remains.
		if (m.len > size - pos) {
			warning("loadMsg: message %d of %s is cut at the end of the file", i, name);
			m.len = (uint16)(size - pos);
		}
		if (!m.len)
			continue;
		// One byte more than the file gives, so that a text without its
		// terminator still ends inside the buffer.
		m.ptr = new byte[m.len + 1];
		memcpy(m.ptr, data + pos, m.len);
		m.ptr[m.len] = 0;
		pos += m.len;
	}
	delete[] data;
}

const char *messageText(uint16 idx) {
	// Checking against the table size is enough, since releasing nulls the pointer of every slot.
	if (idx >= NUM_MAX_MESSAGE || !messageTable[idx].ptr)
		return 0;
	return (const char *)messageTable[idx].ptr;
}

} // End of namespace Cine
