#ifndef SWORD1_OBJECT_H
#define SWORD1_OBJECT_H

#include "common/types.h"

namespace Sword1 {

enum { SCRIPT_STACK_LEVELS = 5 };

struct ScriptTree {
	int32 stackLevel;
	int32 scriptIds[SCRIPT_STACK_LEVELS];
	int32 resumePositions[SCRIPT_STACK_LEVELS];
};

struct EventSlot {
	int32 eventNumber;
	int32 eventScript;
};

enum { TOTAL_EVENT_SLOTS = 5, COMPACT_FIELDS_SIZE = 340 };

// A game object as the scripts address it, by byte offset; every field is
// a signed 32-bit value in machine order once loaded. The character's walk
// follows the fields in the resource.
struct Compact {
	int32 type;            // 0
	int32 status;          // 4
	int32 logic;           // 8
	int32 place;           // 12
	int32 signalWord;      // 16
	int32 target;          // 20
	int32 screen;          // 24
	int32 frame;           // 28
	int32 resource;        // 32
	int32 sync;            // 36
	int32 pause;           // 40
	int32 posX, posY;      // 44, 48
	int32 hotLeft, hotTop, hotRight, hotBottom;  // 52-64
	int32 priority;        // 68
	int32 enterScript;     // 72
	int32 leaveScript;     // 76
	int32 clickScript;     // 80
	int32 useScript;       // 84
	int32 approachScript;  // 88
	int32 scaleSlope;      // 92
	int32 scaleBase;       // 96
	int32 drawX, drawY;    // 100, 104
	ScriptTree scriptStack;  // 108
	ScriptTree savedStack;   // 152
	int32 dir;             // 196
	int32 talkColour;      // 200
	int32 talkWidth;       // 204
	int32 talkCycles;      // 208
	int32 talkTextId;      // 212
	int32 unused216;       // 216, the scripts' own
	int32 animStep;        // 220
	int32 animRes;         // 224
	int32 walkStep;        // 228
	int32 unused232[12];   // 232-279, the scripts' own
	EventSlot eventTable[TOTAL_EVENT_SLOTS];  // 280
	int32 arg1, arg2, arg3;  // 320-328
	int32 walkSetRes;      // 332
	int32 walkAnimRes;     // 336
};

static_assert(sizeof(Compact) == COMPACT_FIELDS_SIZE, "the compact's fields are 340 bytes");

enum StatusBits {
	ST_CLICKABLE = 0x01,
	ST_RUNS_LOGIC = 0x02,
	ST_TAKES_EVENTS = 0x04,
	ST_FRONT_LAYER = 0x08,
	ST_BACK_LAYER = 0x10,
	ST_SORTED_LAYER = 0x20,
	ST_SCALED = 0x40,
	ST_IN_CONVERSATION = 0x100,
	ST_FIXED_HOT_AREA = 0x200
};

} // End of namespace Sword1

#endif
