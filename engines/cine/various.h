#ifndef CINE_VARIOUS_H
#define CINE_VARIOUS_H

// The player-command state, the menus and the frame steps around the
// script machine.

#include "common/types.h"

namespace Cine {

enum {
	kCommandLineSize = 80,
	kNoVerb = -1
};

extern byte allowPlayerInput;
extern byte disableSystemMenu;
extern byte menuOpen;
extern int16 selectedVerb;
extern char commandLine[kCommandLineSize];
extern byte commandLineDirty;
extern int16 defaultMenuColor;
extern int16 defaultMenuColor2;

void handlePlayerInput();
void buildCommandLine();
void openVerbMenu();
void runSystemMenu();
void processSeqList();
void resetSeqList();
void composeFrame();
void resetOverlayList();
void freeOverlayList();
void resetBgIncrustList();
void freeBgIncrustList();

} // End of namespace Cine

#endif
