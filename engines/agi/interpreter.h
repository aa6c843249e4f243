#ifndef AGI_INTERPRETER_H
#define AGI_INTERPRETER_H

// The logic interpreter's tables: the 183 commands and the condition tests,
// each with its name, its argument count and which arguments are variable
// numbers (bit 7 the first argument, bit 6 the second, ...).

#include "common/types.h"

namespace Agi {

class AgiEngine;

typedef void (*CommandHandler)(AgiEngine *vm, const uint8 *p);

struct AgiCommand {
	const char *name;
	uint8 argCount;
	uint8 argMask;
	CommandHandler handler;
};

struct AgiTest {
	const char *name;
	uint8 argCount;
	uint8 argMask;
};

enum {
	kNumTests = 19,
	kArgBufferSize = 12,
	kTestParamCopy = 16,
	kCodeReturn = 0x00,
	kCodeOr = 0xFC,
	kCodeNot = 0xFD,
	kCodeGoto = 0xFE,
	kCodeIf = 0xFF,
	kTestSaid = 14
};

extern const AgiCommand kCommandTable[];
extern const AgiTest kTestTable[];
// The names the trace prints for the codes 0xFC to 0xFF.
extern const char *const kConditionCodeNames[4];

// Copies the table's argument counts into counts (kNumCommands entries).
void resetCommandArgCounts(uint8 *counts);

} // End of namespace Agi

#endif
