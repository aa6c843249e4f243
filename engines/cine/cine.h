#ifndef CINE_CINE_H
#define CINE_CINE_H

// The engine of Delphine's "Cinematique" games, Future Wars and Operation
// Stealth. The engine object holds little: the game state lives in
// engine-wide tables (objects, scripts, overlays, animations, pages) that
// the other files of this folder define, reached through g_cine.

#include "common/codes.h"
#include "common/str.h"
#include "engines/engine.h"

struct EnginePluginRecord;

namespace Common {
class File;
class SaveFileManager;
}

namespace Cine {

EnginePluginRecord *registerPlugin();

enum GameType {
	GType_FW = 1,
	GType_OS = 2
};

enum GameFeatures {
	GFeature_CD = 1,
	GFeature_Demo = 2,
	GFeature_AltFont = 4
};

enum {
	kCineDebugScript = 1 << 0
};

enum {
	kDataNameSize = 20,
	kNumGlobalVars = 255
};

struct CineGameEntry;
class Sound;

class CineEngine : public Engine {
public:
	explicit CineEngine(OSystem *syst);
	~CineEngine() override;

	int init() override;
	int go() override;

	int getGameType() const;
	uint32 getFeatures() const;
	Common::Language getLanguage() const;
	Common::Platform getPlatform() const;

	void setGameDescription(const CineGameEntry *description) { _gameDescription = description; }

	// The frame loop; scripts start with global script bootScript.
	void runMainLoop(int bootScript);
	// Handles pending events; for frames > 0 latches the clicks and waits
	// frames x 10 ms, pumping meanwhile.
	void pumpEvents(int frames);
	void readMouse(uint16 &button, uint16 &x, uint16 &y);
	int32 takeLastKey();
	void loadPendingData();
	// Starts the game again from the state start-up sets up, inside the
	// running loop.
	void restartGame();

	// Start-up of the game data, after the release is known: the tables
	// (setUpGameData), then the boot script file.
	void initializeGame();
	void setUpGameData();

	const Common::String &getTargetName() const { return _target; }

	bool _preLoaded;

private:
	void setUpNewGame(int bootScript);
	void waitForClickCycle();

	const CineGameEntry *_gameDescription;
};

extern CineEngine *g_cine;
extern Sound *g_cineSound;
extern Common::SaveFileManager *g_cineSaveManager;
extern Common::File *palFileHandle;
extern Common::File *partFileHandle;
extern byte *fontDataBuffer;

extern uint16 exitRequested;
extern uint16 waitForClick;
extern uint16 dataLoadRequested;
extern char newPrcName[kDataNameSize];
extern char newRelName[kDataNameSize];
extern char newObjectName[kDataNameSize];
extern char newMsgName[kDataNameSize];
extern char currentPrcName[kDataNameSize];
extern char currentRelName[kDataNameSize];
extern char currentObjectName[kDataNameSize];
extern char currentMsgName[kDataNameSize];
extern uint16 leftClickPending;
extern uint16 rightClickPending;
extern uint32 leftClicked;
extern uint32 rightClicked;
extern int32 lastKeyCode;
extern uint16 engineWord2;
extern uint16 engineWord3;
extern uint16 engineWord4;
extern uint16 engineWord5;

// Copies a name into one of the 20-character name buffers, cut to fit.
void setDataName(char *destination, const char *name);

} // End of namespace Cine

#endif
