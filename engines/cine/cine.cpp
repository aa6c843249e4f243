/*
 * Takes a game from start-up to exit and defines the state that the engine's other parts share.
 * init finds the release, sets up screen and sound, fills the tables and then restores a save or
 * loads the boot script file; go runs the frame loop until exitRequested is set. A frame handles
 * input, runs sequences and scripts, draws, and only then loads the files named in the new...Name
 * buffers. Events arrive through pumpEvents, which first collects clicks as pending and later
 * latches them for one round of readers.
 */
#include "engines/cine/cine.h"

#include "engines/cine/anim.h"
#include "engines/cine/bg.h"

#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/file.h"
#include "common/text_field.h"
#include "common/system.h"
#include "engines/cine/detection.h"
#include "engines/cine/gfx.h"
#include "engines/cine/msg.h"
#include "engines/cine/object.h"
#include "engines/cine/pal.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"
#include "engines/cine/rel.h"
#include "engines/cine/script.h"
#include "engines/cine/sound.h"
#include "engines/cine/texte.h"
#include "engines/cine/various.h"
#include "graphics/cursorman.h"
#include "sound/mixer.h"

#include <string.h>

namespace Cine {

CineEngine *g_cine = 0;
// Null when there is no mixer and after go has ended, so its users test it first.
Sound *g_cineSound = 0;
Common::SaveFileManager *g_cineSaveManager = 0;
Common::File *palFileHandle = 0;
Common::File *partFileHandle = 0;
byte *fontDataBuffer = 0;

uint16 exitRequested = 0;
uint16 waitForClick = 0;
uint16 dataLoadRequested = 0;
char newPrcName[kDataNameSize];
char newRelName[kDataNameSize];
char newObjectName[kDataNameSize];
char newMsgName[kDataNameSize];
char currentPrcName[kDataNameSize];
char currentRelName[kDataNameSize];
char currentObjectName[kDataNameSize];
char currentMsgName[kDataNameSize];
// Clicks gather here while events are pumped; the next pumpEvents call with frames > 0 moves them
// to leftClicked and rightClicked.
uint16 leftClickPending = 0;
uint16 rightClickPending = 0;
uint32 leftClicked = 0;
uint32 rightClicked = 0;
int32 lastKeyCode = 0;
uint16 engineWord2 = 0;
uint16 engineWord3 = 0;
uint16 engineWord4 = 0;
uint16 engineWord5 = 0;

namespace {

enum {
	kFontDataSize = 8000,
	kFramePumpTicks = 7,
	kTickMillis = 10,
	kBootScript = 1,
	// The event system has no name for it.
	kKeyCodeLineFeed = 10
};

const char *const kBootScriptFile = "AUTO00.PRC";

// What a key does while the game runs; keys not listed go to lastKeyCode.
enum KeyAction {
	kKeyLeftClick,
	kKeyRightClick,
	kKeyVerb,
	kKeyVerbMenu,
	kKeySystemMenu
};

struct KeyBinding {
	int keyCode;
	KeyAction action;
	int16 verb;
};

// The verb column counts only for kKeyVerb rows; the zeros in the other rows are fillers.
const KeyBinding kKeyBindings[] = {
	{ kKeyCodeLineFeed, kKeyLeftClick, 0 },
	{ Common::KEYCODE_RETURN, kKeyLeftClick, 0 },
	{ Common::KEYCODE_KP5, kKeyLeftClick, 0 },
	{ Common::KEYCODE_ESCAPE, kKeyRightClick, 0 },
	{ Common::KEYCODE_F1, kKeyVerb, 0 }, // examine
	{ Common::KEYCODE_F2, kKeyVerb, 1 }, // take
	{ Common::KEYCODE_F3, kKeyVerb, 2 }, // inventory
	{ Common::KEYCODE_F4, kKeyVerb, 3 }, // use
	{ Common::KEYCODE_F5, kKeyVerb, 4 }, // operate
	{ Common::KEYCODE_F6, kKeyVerb, 5 }, // speak
	{ Common::KEYCODE_F9, kKeyVerbMenu, 0 },
	{ Common::KEYCODE_F10, kKeySystemMenu, 0 }
};

// Runs a key's action; false when the key has none in this state, so
// that it reaches lastKeyCode.
bool handleKey(int keyCode) {
	// A listed key is used up even while allowPlayerInput or an open menu bars its action; only a
	// key without a row returns false and ends up in lastKeyCode.
	for (const KeyBinding &k : kKeyBindings) {
		if (k.keyCode != keyCode)
			continue;
		switch (k.action) {
		case kKeyLeftClick:
			if (allowPlayerInput)
				leftClickPending = 1;
			return true;
		case kKeyRightClick:
			if (allowPlayerInput)
				rightClickPending = 1;
			return true;
		case kKeyVerb:
			if (allowPlayerInput) {
				selectedVerb = k.verb;
				buildCommandLine();
			}
			return true;
		case kKeyVerbMenu:
			if (allowPlayerInput && !menuOpen) {
				openVerbMenu();
				buildCommandLine();
			}
			return true;
		case kKeySystemMenu:
			if (!disableSystemMenu && !menuOpen)
				runSystemMenu();
			return true;
		}
	}
	return false;
}

void clearGameTables() {
	resetObjectTable();
	memset(globalVars, 0, sizeof(globalVars));
	releaseScriptTable();
	releaseMessageTable();
	clearRelTable();
	freeOverlayList();
	freeBgIncrustList();
	// A second engine run in one process finds the lists of the first.
	freeGlobalScripts();
	resetGlobalScripts();
	freeObjectScripts();
	resetObjectScripts();
	engineWord2 = engineWord3 = engineWord4 = engineWord5 = 0;
}

} // End of anonymous namespace

void setDataName(char *destination, const char *name) {
	// A name copied onto itself is already in place, and skipping it avoids a copy between
	// overlapping buffers.
	if (destination == name)
		return;
	Common::copyTerminated(destination, name, kDataNameSize);
}

CineEngine::CineEngine(OSystem *syst) : Engine(syst), _preLoaded(false), _gameDescription(0) {
	Common::addEngineDebugLevel(kCineDebugScript, "Script", "Script debug level");
	// The mixer may be null or not ready; the engine is still built and the game runs on.
	if (!_mixer || !_mixer->isReady())
		warning("Sound initialization failed.");
	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::SFX, Common::ConfigManager::instance().getInt("sfx_volume"));
		_mixer->setVolumeForSoundType(Audio::Music, Common::ConfigManager::instance().getInt("music_volume"));
	}
	g_cine = this;
}

CineEngine::~CineEngine() {
	// go releases the sound; an engine that never ran does it here.
	delete g_cineSound;
	g_cineSound = 0;
	// Only Operation Stealth loads these tables in setUpGameData. The game type comes from the
	// description, which is still set at this point.
	if (getGameType() == GType_OS) {
		freeGlyphMetrics();
		freeFailureTexts();
	}
	delete palFileHandle;
	palFileHandle = 0;
	delete partFileHandle;
	partFileHandle = 0;
	releasePalTable();
	// A newer engine may have put itself into g_cine by now, and its pointer must stay.
	if (g_cine == this)
		g_cine = 0;
}

int CineEngine::getGameType() const {
	// Before detection there is no description, and the engine then counts as Future Wars.
	return _gameDescription ? gameTypeOf(_gameDescription) : GType_FW;
}

uint32 CineEngine::getFeatures() const {
	return _gameDescription ? featuresOf(_gameDescription) : 0;
}

Common::Language CineEngine::getLanguage() const {
	return _gameDescription ? (Common::Language)languageOf(_gameDescription) : Common::UNK_LANG;
}

Common::Platform CineEngine::getPlatform() const {
	return _gameDescription ? (Common::Platform)platformOf(_gameDescription) : Common::kPlatformUnknown;
}

int CineEngine::init() {
	// Detection comes first because the choice of sound driver, the opcode table and the data
	// files all depend on the release it finds.
	if (!detectGameForTarget(this)) {
		showErrorDialog("No valid games were found in the specified directory.");
		return -1;
	}
	_system->beginGFXTransaction();
	initCommonGraphics(false);
	_system->initSize(kScreenWidth, kScreenHeight);
	_system->endGFXTransaction();

	delete g_cineSound;
	g_cineSound = 0;
	if (_mixer) {
		// Amiga and Atari ST releases both get the Paula driver.
		if (getPlatform() == Common::kPlatformPC)
			g_cineSound = new PCSound(_mixer, this);
		else
			g_cineSound = new PaulaSound(_mixer, this);
	}
	// Must be set before initializeGame, which may restore a save at once.
	g_cineSaveManager = _saveFileManager;
	initializeGame();
	return 0;
}

// The tables are set up before the save slot is tried, since a restore fills them. A successful
// restore sets _preLoaded, which makes runMainLoop skip setUpNewGame; a failed one falls through
// to the boot script file.
void CineEngine::initializeGame() {
	setUpGameData();
	// A run starts with no zone values, whatever an earlier one in this
	// process left; a restart keeps them (restartGame).
	memset(zoneData, 0, sizeof(zoneData));
	clearSaveValues();
	_preLoaded = false;
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (conf.hasKey("save_slot")) {
		if (loadGameFromSlot(saveSlotName(conf.getInt("save_slot")).c_str())) {
			_preLoaded = true;
			return;
		}
	}
	loadPrc(kBootScriptFile);
	setDataName(currentPrcName, kBootScriptFile);
	setMouseCursor(kCursorArrow);
}

// Runs inside the frame loop, so it has to call setUpNewGame itself: runMainLoop does that only
// before its first frame. Running scripts and lists are released before setUpGameData empties the
// tables.
void CineEngine::restartGame() {
	if (g_cineSound)
		g_cineSound->stopMusic();
	freeOverlayList();
	freeGlobalScripts();
	freeObjectScripts();
	freeBgIncrustList();
	resetSeqList();
	releaseAdditionalBackgrounds();
	setUpGameData();
	colorMode256 = 0;
	memset(palette256, 0, sizeof(palette256));
	memset(backgroundPalette, 0, sizeof(backgroundPalette));
	// The zone values are the game's own: only a script or a restore sets
	// them, so they stay as they were.
	currentBgSlot = scrollBgSlot = 0;
	additionalBgVScroll = 0;
	currentRelName[0] = currentObjectName[0] = currentMsgName[0] = 0;
	loadPrc(kBootScriptFile);
	setDataName(currentPrcName, kBootScriptFile);
	setUpNewGame(kBootScript);
	setMouseCursor(kCursorArrow);
}

// Serves both start-up and restart: files and buffers are created on the first call and kept,
// while their contents are reset on every call. It needs the game description, which decides on
// language, opcodes and extra data files.
void CineEngine::setUpGameData() {
	if (!palFileHandle)
		palFileHandle = new Common::File();
	if (!partFileHandle)
		partFileHandle = new Common::File();
	selectOpcodeTable();
	resetMouseCursor();
	initLanguage(getLanguage());
	initPages();
	if (!fontDataBuffer)
		fontDataBuffer = new byte[kFontDataSize];
	if (!bundleEntryTable)
		bundleEntryTable = new BundleEntry[kMaxBundleEntries];
	// Entries, count and part name are cleared together, so that no lookup finds an entry of a
	// part opened earlier.
	memset(bundleEntryTable, 0, sizeof(BundleEntry) * kMaxBundleEntries);
	bundleEntryCount = 0;
	currentPartName[0] = 0;
	// The trailing parentheses zero the new entries, so resetAnimDataTable meets null pointers and
	// not random ones.
	if (!animDataTable)
		animDataTable = new AnimDataEntry[NUM_MAX_ANIMDATA]();
	resetAnimDataTable();
	loadFontData("texte.dat", fontDataBuffer);
	if (getGameType() == GType_OS && !(getFeatures() & GFeature_Demo)) {
		loadGlyphMetrics("poldat.dat");
		loadFailureTexts("errmess.dat");
	}
	clearGameTables();
	exitRequested = 0;
}

int CineEngine::go() {
	Graphics::CursorManager::instance().showMouse(true);
	runMainLoop(kBootScript);
	// The sound ends with the loop; the null pointer keeps the destructor from deleting it twice.
	delete g_cineSound;
	g_cineSound = 0;
	return 0;
}

// Expects the boot script file to be loaded already, as it looks the script up in scriptTable. It
// empties the run lists, starts that script and clears input, menu and pending load state, so that
// nothing asked for by an earlier game is carried out.
void CineEngine::setUpNewGame(int bootScript) {
	freeOverlayList();
	resetSeqList();
	resetGlobalScripts();
	resetObjectScripts();
	freeBgIncrustList();
	// A boot script without code would stop the game at its first run; the
	// game goes on without it, with the check that run would fail.
	if (scriptTable[bootScript].ptr)
		addGlobalScript(bootScript);
	else
		scriptWithoutCode(false);
	menuOpen = 0;
	selectedVerb = kNoVerb;
	allowPlayerInput = 0;
	commandLine[0] = 0;
	commandLineDirty = 0;
	globalVars[249] = globalVars[250] = 0;
	dataLoadRequested = 0;
	waitForClick = 0;
	memset(activePalette, 0, sizeof(activePalette));
	currentPartName[0] = 0;
	newRelName[0] = newPrcName[0] = newMsgName[0] = newObjectName[0] = 0;
	backgroundNames[0][0] = 0;
	currentCtName[0] = 0;
	if (g_cineSound)
		g_cineSound->stopMusic();
}

void CineEngine::waitForClickCycle() {
	uint16 button, x, y;
	// Release of the button that may still be down, then a new click, then
	// its release.
	for (int phase = 0; phase < 3; ++phase) {
		// Phases 0 and 2 wait for no button, phase 1 for a button. If the click that led here is
		// still latched, phase 0 pumps until it is gone, so it can't count as the new click.
		const bool wantButton = phase == 1;
		do {
			pumpEvents(kFramePumpTicks);
			readMouse(button, x, y);
		} while ((button != 0) != wantButton && !exitRequested);
	}
	waitForClick = 0;
}

// Scripts run before composeFrame, so their changes show in the same frame. After the loop the
// lists and the part are released, but the tables stay until the next set-up or the destructor.
void CineEngine::runMainLoop(int bootScript) {
	if (!_preLoaded)
		setUpNewGame(bootScript);

	while (!exitRequested) {
		handlePlayerInput();
		processSeqList();
		runObjectScripts();
		runGlobalScripts();
		setMouseCursor(selectedVerb == kNoVerb ? kCursorArrow : kCursorCross);
		composeFrame();
		showWorkPage();
		if (waitForClick)
			waitForClickCycle();
		// Loading waits until the scripts have run, because loadPendingData frees the very lists
		// that runObjectScripts and runGlobalScripts work on.
		if (dataLoadRequested) {
			loadPendingData();
			dataLoadRequested = 0;
		}
		pumpEvents(kFramePumpTicks);
	}

	if (g_cineSound)
		g_cineSound->stopMusic();
	freeOverlayList();
	freeGlobalScripts();
	freeObjectScripts();
	freeBgIncrustList();
	releasePart();
}

// With frames 0 it only handles the waiting events. With frames 7 it latches the clicks, then
// waits seven times 10 ms, updating sound and events each time and the screen after ticks 1, 3 and
// 5. A click during the wait stays pending until the next latching call.
void CineEngine::pumpEvents(int frames) {
	Common::EventManager *events = _system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventLeftButtonDown:
			leftClickPending = 1;
			break;
		case Common::kEventRightButtonDown:
			rightClickPending = 1;
			break;
		case Common::kEventQuit:
			_system->quit();
			// A platform whose quit returns (the test system) ends the
			// game through the loop instead.
			exitRequested = 1;
			break;
		case Common::kEventKeyDown:
			if (!handleKey(event.kbd.keycode))
				lastKeyCode = event.kbd.keycode;
			break;
		default:
			break;
		}
	}
	if (frames == 0)
		return;
	leftClicked = leftClickPending;
	rightClicked = rightClickPending;
	leftClickPending = rightClickPending = 0;
	for (int i = 1; i <= frames; ++i) {
		_system->delayMillis(kTickMillis);
		if (g_cineSound)
			g_cineSound->update();
		// The inner call passes 0 and returns before the latch, so it neither recurses further nor
		// wipes the clicks latched above.
		pumpEvents(0);
		if (i < frames && (i & 1))
			_system->updateScreen();
	}
}

// The buttons are the latched clicks, not the state of the mouse at this moment: 1 for left, 2 for
// right, 3 for both. The position is the current one.
void CineEngine::readMouse(uint16 &button, uint16 &x, uint16 &y) {
	const Common::Point p = _system->getEventManager()->getMousePos();
	x = (uint16)p.x;
	y = (uint16)p.y;
	button = 0;
	if (rightClicked)
		button = 2;
	if (leftClicked)
		button += 1;
}

int32 CineEngine::takeLastKey() {
	const int32 key = lastKeyCode;
	// -1 marks the key as taken, so one key press is handed out once.
	lastKeyCode = -1;
	return key;
}

// A non-empty new name is a request; it is emptied once served, so the file isn't loaded again.
// Each block drops the running entries first, as they belong to the file being replaced, and then
// records the new name as current.
void CineEngine::loadPendingData() {
	if (newPrcName[0]) {
		freeGlobalScripts();
		resetGlobalScripts();
		loadPrc(newPrcName);
		setDataName(currentPrcName, newPrcName);
		newPrcName[0] = 0;
		// The new script file starts with its script 1, as the boot file does.
		addGlobalScript(1);
	}
	if (newRelName[0]) {
		freeObjectScripts();
		resetObjectScripts();
		loadRel(newRelName);
		setDataName(currentRelName, newRelName);
		newRelName[0] = 0;
	}
	if (newObjectName[0]) {
		freeOverlayList();
		resetOverlayList();
		loadObject(newObjectName);
		setDataName(currentObjectName, newObjectName);
		newObjectName[0] = 0;
	}
	// Messages have no run list, so there is nothing to release before the load.
	if (newMsgName[0]) {
		loadMsg(newMsgName);
		setDataName(currentMsgName, newMsgName);
		newMsgName[0] = 0;
	}
}

} // End of namespace Cine
