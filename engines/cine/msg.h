#ifndef CINE_MSG_H
#define CINE_MSG_H

// The message file: the texts that scripts show.

#include "common/types.h"

namespace Cine {

enum {
	NUM_MAX_MESSAGE = 255
};

struct Message {
	byte *ptr;
	uint16 len;
};

extern Message messageTable[NUM_MAX_MESSAGE];
extern uint16 messageCount;

void loadMsg(const char *name);
void releaseMessageTable();
// The zero-terminated text of a message, or null when it has none.
const char *messageText(uint16 idx);

} // End of namespace Cine

#endif
