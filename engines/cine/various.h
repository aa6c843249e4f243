#ifndef CINE_VARIOUS_H
#define CINE_VARIOUS_H

// The player-command state, the menus and the frame steps around the
// script machine.

#include "common/str.h"
#include "common/types.h"

namespace Cine {

enum {
	kCommandLineSize = 80,
	kNoVerb = -1
};

// One thing to draw over the background; later nodes are drawn on top.
struct OverlayEntry {
	OverlayEntry *next;
	OverlayEntry *previous;
	uint16 objIdx;
	uint16 type;
	int16 x, y;
	int16 width;
	int16 color;
};

enum OverlayType {
	kOverlaySprite = 0,
	kOverlayHitOnly = 1,
	kOverlayMessage = 2,
	kOverlayFailure = 3,
	kOverlayFilled = 4,
	kOverlayMask = 5,
	kOverlayGfxElement = 20,
	kOverlayHidden = 22
};

// The head: next is the first node, previous the last.
extern OverlayEntry overlayList;

OverlayEntry *newOverlayNode(uint16 objIdx, uint16 type);
// Links node in before the given node, or at the end for none.
void insertOverlayBefore(OverlayEntry *node, OverlayEntry *before);
int removeOverlay(uint16 objIdx, uint16 type);
int unlinkOverlay(uint16 objIdx, uint16 type);
void addMessageOverlay(uint16 msgIdx, int16 x, int16 y, int16 width, int16 color);
void addFailureOverlay(int16 verb);

// The background copied each frame, the one below it while scrolling
// vertically, and the scroll offset in rows.
extern byte currentBgSlot;
extern byte scrollBgSlot;
extern int16 additionalBgVScroll;

int16 objectUnderCursor(uint16 x, uint16 y);
void restoreBackground();
void drawMessageBox(byte msgIdx, int16 x, int16 y, int16 width, int16 color);
void drawFailureBox(byte verb);

extern byte allowPlayerInput;
extern byte disableSystemMenu;
extern byte menuOpen;
extern int16 selectedVerb;
extern char commandLine[kCommandLineSize];
extern byte commandLineDirty;
extern int16 defaultMenuColor;
extern int16 defaultMenuColor2;
// The keyboard movement state of the player input.
extern int16 lastMoveKey;

// One movement sequence: an object stepping towards the point the player
// clicked (globalVars 249 and 250).
struct SeqListElement {
	SeqListElement *next;
	int16 state;
	int16 objIdx;
	int16 frameBase;
	int16 animIdx;
	int16 varC;
	int16 key;
	int16 delay;
	int16 delayCount;
	int16 moveX;
	int16 moveY;
	int16 extra1;
	int16 extra2;
	int16 lastDirection;
	int16 wasMoving;
};

enum {
	kPlayerSequence = 255,
	kTargetXVar = 249,
	kTargetYVar = 250
};

extern SeqListElement seqList;

void addSeqListElement(int16 objIdx, int16 state, int16 frameBase, int16 animIdx, int16 varC,
                       int16 extra1, int16 extra2, int16 key, int16 delay);
void processSeqListElement(SeqListElement &element);
int stepMovement(int direction, int16 objIdx, const byte *data, uint32 dataSize, SeqListElement *element,
                 bool applyNow, int16 *deferred);
// The first running element of the object with that key, or null.
SeqListElement *findSeqElement(int16 objIdx, int16 key);

enum {
	kMaxListedObjects = 20,
	kRightPickOffset = 8000,
	kMaxSelectedObjects = 4,
	kVerbUse = 3,
	kVerbInventory = 2,
	kVerbNoAction = 6,
	kNoHoveredObject = -10
};

extern char objectListNames[kMaxListedObjects][20];
extern int16 objectListIndex[kMaxListedObjects];
extern int16 selectedObjects[kMaxSelectedObjects];
extern int16 selectedObjectCount;
extern int16 hoveredObject;
extern byte objectMenuPending;

int16 choiceMenu(const char *const *items, uint16 count, int16 x, int16 y, uint16 width);
void drawListBox(const char *const *items, uint16 count, int16 x, int16 y, uint16 width);
int buildInventoryList();
int buildObjectList(int16 location);
void showInventory(int16 x, int16 y);
int16 pickInventoryObject(int16 x, int16 y);
int16 pickObjectFromList(int16 x, int16 y, int16 location);
void drawCommandLine(const char *text, int16 x, int16 y);
bool textEntryDialog(const char *prompt, char *buffer, int size, int16 y);

int16 findRelation(int16 verb, int16 count, const int16 *objects);
void startObjectScript(int16 relIdx);
void restoreScriptPointers();

enum {
	kNumSaveSlots = 10,
	kSaveNameSize = 20,
	kSaveFileNameSize = 13
};

extern char currentSaveName[kNumSaveSlots][kSaveNameSize];
// Empties the slot names and the values a restore brings, at a run's start.
void clearSaveValues();
extern int16 currentDisk;

void saveGameToSlot(const char *fileName);
// True when the slot was written whole.
bool writeGameToSlot(const char *fileName);
bool loadGameFromSlot(const char *fileName);
bool loadSaveDirectory();
// The slot file's name for the running target: "%s.%1d".
Common::String saveSlotName(int slot);

void handlePlayerInput();
void buildCommandLine();
void openVerbMenu();
void runSystemMenu();
void processSeqList();
void resetSeqList();
void composeFrame();
void resetOverlayList();
void freeOverlayList();
// A stamp of an object into the background, remembered for a restore.
struct BgIncrustEntry {
	BgIncrustEntry *next;
	int16 objIdx;
	int16 param;
	int16 x;
	int16 y;
	int16 frame;
	int16 transColor;
};

extern BgIncrustEntry bgIncrustList;

void addToBGList(int16 obj, bool addList);
void addFilledIncrust(int16 obj, bool addList);
void createBgIncrustEntry(int16 obj, int16 param);
void restampAllIncrusts();
void resetBgIncrustList();
void freeBgIncrustList();

} // End of namespace Cine

#endif
