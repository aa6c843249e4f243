#ifndef SWORD2_DEFS_H
#define SWORD2_DEFS_H

#include "common/debug.h"
#include "common/types.h"

// A broken promise of the game data or of a caller ends the game; the text
// names the condition, the source file and the line.
#define SWORD2_ASSERT(expr, file) \
	((expr) ? (void)0 : error("Assertion failed %s (%s, %d)", #expr, file, __LINE__))

namespace Sword2 {

enum {
	RESOURCE_HEADER_SIZE = 44,
	OBJECT_HUB_SIZE = 44,
	NAME_LEN = 34
};

// File types: byte 0 of every resource.
enum FileType {
	ANIMATION_FILE = 1,
	SCREEN_FILE = 2,
	GAME_OBJECT = 3,
	WALK_GRID_FILE = 4,
	GLOBAL_VAR_FILE = 5,
	PARALLAX_FILE_null = 6,
	RUN_LIST = 7,
	TEXT_FILE = 8,
	SCREEN_MANAGER = 9,
	MOUSE_FILE = 10,
	WAV_FILE = 11,
	ICON_FILE = 12,
	PALETTE_FILE = 13
};

// Resources the engine keeps open for the whole run.
enum {
	GLOBAL_VARS_RESOURCE = 1,
	PLAYER_OBJECT = 8
};

// Global variables the engine itself reads or writes.
enum ScriptVariable {
	ID = 0,
	RESULT = 1,
	NEW_SCRIPT_CLEARED = 2,
	COMMAND_TARGET = 9,
	COMMAND_ARG1 = 10,
	COMMAND_ARG2 = 11,
	COMMAND_ARG3 = 12,
	COMMAND = 59,
	COMMAND_ARG4 = 60,
	COMMAND_ARG5 = 61,
	RIGHT_BUTTON = 110,
	EXIT_FADING = 713,
	TITIPOCO_STATE = 913,
	NICO_STATE = 1003,
	MOP_STATE = 1017,
	DEMO = 1153,
	DEAD = 1256
};

} // End of namespace Sword2

#endif
