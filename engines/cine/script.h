#ifndef CINE_SCRIPT_H
#define CINE_SCRIPT_H

// The script machine of both games: byte-code scripts started as elements
// of two lists (global scripts and object scripts), run once a frame until
// they yield or end, on one opcode table per game.

#include "common/types.h"

namespace Cine {

enum {
	NUM_MAX_SCRIPT = 50,
	NUM_MAX_ZONE = 16,
	kOpcodeCountFW = 124,
	kOpcodeCountOS = 170,
	// A run that yields neither by a break nor by an end is cut after this
	// many instructions, so that a damaged script cannot hang the frame;
	// an opcode that shows or waits counts as many instructions.
	kMaxInstructionsPerRun = 100000,
	// Object scripts one frame's pass runs beyond those listed when it began.
	kMaxAppendedObjectScriptRuns = 256,
	kFadeOutCost = 25000,
	kFadeInCost = 1000
};

enum CompareFlags {
	kCmpEQ = 1,
	kCmpGT = 2,
	kCmpLT = 4
};

struct ScriptElement {
	ScriptElement *next;
	int16 stack[NUM_MAX_SCRIPT];
	int16 vars[NUM_MAX_SCRIPT];
	uint16 cmpFlags;
	uint16 position;
	const byte *scriptPtr;
	// The code's length, from the table the code belongs to.
	uint16 scriptSize;
	int16 index;
};

typedef void (*OpcodeHandler)();

struct OpcodeEntry {
	OpcodeHandler handler;
	// Argument characters: b byte, w word, c kind and value, s string,
	// l label definition, x end of script. Null when the entry is unused.
	const char *argFormat;
	const char *name;
};

extern ScriptElement globalScripts;
extern ScriptElement objectScripts;
extern int16 globalVars[256];
extern int16 zoneData[NUM_MAX_ZONE];

extern const OpcodeEntry *opcodeTable;
extern int opcodeCount;
// Where a run that does not yield is cut (kMaxInstructionsPerRun); a test
// that plays runs only for what they reach may cut them sooner.
extern int instructionsPerRun;

void selectOpcodeTable();

uint16 computeScriptStackSub(bool allLabels, const byte *code, int16 *stack, uint16 size, byte label, uint16 start);
void computeLabelStack(const byte *code, int16 *stack, uint16 size);
uint16 findLabelFrom(const byte *code, uint16 start, byte label, uint16 size);

// Where the instruction at pos ends, by its opcode's argument format.
uint16 instructionEnd(const byte *code, uint16 size, uint16 pos);

ScriptElement *addGlobalScript(uint16 idx);
// An object script element over code that the relation table owns.
ScriptElement *addObjectScript(int16 idx, const byte *code, uint16 size);
int stopGlobalScript(int16 idx);
int stopObjectScript(int16 idx);

// An element without code cannot run: the runner stops the game on one;
// callers that can leave it out warn with the same check instead.
void scriptWithoutCode(bool fatal);
void executeScript(ScriptElement *scriptElement, uint16 mode);
void runObjectScripts();
void runGlobalScripts();
uint16 compareValues(int16 a, int16 b);

void resetGlobalScripts();
void freeGlobalScripts();
void resetObjectScripts();
void freeObjectScripts();

// Operand fetching of the running script.
byte fetchByte();
uint16 fetchWord();
const char *fetchString();

// The running element, for the opcode handlers.
ScriptElement *currentScriptElement();

} // End of namespace Cine

#endif
