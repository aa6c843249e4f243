#ifndef AGI_AGI_H
#define AGI_AGI_H

// The engine object of the AGI games (interpreter versions 2 and 3) and the
// game state record that the logic scripts see.

#include "common/array.h"
#include "common/random.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"
#include "engines/engine.h"

namespace Common {
struct Event;
}

namespace Agi {

struct GameDescription;
class AgiLoader;
class GraphicsManager;
class PictureDecoder;
class SpriteLists;
class SoundMgr;
class Menu;
class Console;
class PredictiveDictionary;
struct PredictiveNode;

enum ResourceType {
	kResourceLogic = 1,
	kResourceSound = 2,
	kResourceView = 3,
	kResourcePicture = 4
};

// Result codes of the loaders and decoders.
enum ResultCode {
	errOK = 0,
	errInvalidAGIFile = 3,
	errBadFileOpen = 4,
	errNotEnoughMemory = 5,
	errBadResource = 6,
	errRestartGame = 8,
	errNoLoopsInView = 9
};

enum GameRunState {
	kStateInit = 0,
	kStateLoaded = 1,
	kStateRunning = 2
};

enum InputMode {
	kInputNormal = 1,
	kInputGetString = 2,
	kInputMenu = 3,
	kInputNone = 4
};

// Feature bits of a detection row.
enum GameFeatures {
	kFeatureAgiMouse = 0x01,
	kFeatureAgds = 0x02,
	kFeatureAgipal = 0x10,
	kFeatureMacGoldRush = 0x20,
	kFeatureFanmade = 0x40
};

// Game numbers of the rows, for the game-specific adjustments.
enum GameNumber {
	kGameAgiDemo = 0,
	kGameBlackCauldron = 1,
	kGameGoldRush = 3,
	kGameKq1 = 4,
	kGameKq2 = 5,
	kGameKq3 = 6,
	kGameKq4 = 7,
	kGameLsl1 = 8,
	kGameMh1 = 9,
	kGameMh2 = 10,
	kGameMixedUp = 11,
	kGamePq1 = 12,
	kGameSq1 = 13,
	kGameSq2 = 14,
	kGameXmasCard = 15,
	kGameFanmade = 16
};

// Game flags of the state record.
enum {
	kGameFlagAgds = 0x01,
	kGameFlagAmiga = 0x02
};

// Debug channels.
enum {
	kDebugLevelMain = 1 << 0,
	kDebugLevelResources = 1 << 1,
	kDebugLevelSprites = 1 << 2,
	kDebugLevelInventory = 1 << 3,
	kDebugLevelInput = 1 << 4,
	kDebugLevelMenu = 1 << 5,
	kDebugLevelScripts = 1 << 6,
	kDebugLevelSound = 1 << 7,
	kDebugLevelText = 1 << 8,
	kDebugLevelSavegame = 1 << 9
};

// Variables with a fixed meaning.
enum {
	vCurRoom = 0,
	vPrevRoom = 1,
	vBorderTouchEgo = 2,
	vScore = 3,
	vBorderCode = 4,
	vBorderTouchObj = 5,
	vEgoDir = 6,
	vMaxScore = 7,
	vWordNotFound = 9,
	vTimeDelay = 10,
	vSeconds = 11,
	vMinutes = 12,
	vHours = 13,
	vDays = 14,
	vEgoViewResource = 16,
	vKey = 19,
	vComputer = 20,
	vWindowReset = 21,
	vSoundgen = 22,
	vMaxInputChars = 24,
	vSelItem = 25,
	vMonitor = 26,
	vMouseButton = 27,
	vMouseX = 28,
	vMouseY = 29
};

// Flags with a fixed meaning.
enum {
	fEgoWater = 0,
	fEgoInvisible = 1,
	fEnteredCli = 2,
	fEgoTouchedP2 = 3,
	fSaidAcceptedInput = 4,
	fNewRoomExec = 5,
	fRestartGame = 6,
	fSoundOn = 9,
	fLogicZeroFirsttime = 11,
	fRestoreJustRan = 12,
	fStatusSelectsItems = 13,
	fMenusWork = 14,
	fOutputMode = 15,
	fAutoRestart = 16
};

enum {
	kMaxDirs = 256,
	kMaxViewTable = 255,
	kMaxWords = 20,
	kMaxStrings = 24,
	kGameIdLength = 8,
	kMaxStringLen = 40,
	kPictureWidth = 160,
	kPictureHeight = 168,
	kKeyQueueSize = 16,
	kResourcePadding = 32,
	kNumCommands = 183,
	// The dictionary's table of word positions: one for each letter a-z.
	kDictionaryLetters = 26
};

enum ResourceFlags {
	kResLoaded = 0x01,
	kResCompressed = 0x40,
	// A version 3 picture stored with its colour arguments packed in nibbles.
	kResPackedPicture = 0x80
};

struct ResourceDirEntry {
	uint8 volume;
	uint32 offset;
	uint32 length;
	uint32 packedLength;
	uint8 flags;
};

enum {
	kNoVolume = 0xFF,
	kNoOffset = 0xFFFFF
};

struct AgiLogic {
	uint8 *data;
	int size;        // the position just after the code
	int dataLength;  // bytes of data that came from the file
	int startIP;
	int currentIP;
	int numTexts;
	const char **texts;
};

struct AgiPicture {
	uint8 *data;
	uint32 length;
};

struct AgiCel {
	uint8 height;
	uint8 width;
	uint8 transparency;
	uint8 mirrorLoop;
	uint8 mirrored;
	const uint8 *data;
	const uint8 *dataEnd;  // the view's last byte read from the file, plus one
};

struct AgiLoop {
	int numCels;
	AgiCel *cels;
};

struct AgiView {
	int numLoops;
	AgiLoop *loops;
	const char *description;
	uint8 *data;
	uint32 length;
};

enum AgiSoundFlags {
	kSoundPlaying = 0x0001
};

struct AgiSound {
	uint8 *data;
	uint32 length;
	uint16 flags;  // AgiSoundFlags
	uint16 type;   // the first word of the data, taken when it starts
};

enum ViewFlags {
	fDrawn = 0x0001,
	fIgnoreBlocks = 0x0002,
	fFixedPriority = 0x0004,
	fIgnoreHorizon = 0x0008,
	fUpdating = 0x0010,
	fCycling = 0x0020,
	fAnimated = 0x0040,
	fBlockedMove = 0x0080,
	fOnWater = 0x0100,
	fIgnoreObjects = 0x0200,
	fPositionSet = 0x0400,
	fOnLand = 0x0800,
	fSkipCelUpdate = 0x1000,
	fFixedLoop = 0x2000,
	fDidNotMove = 0x4000,
	fEgoMouseWalk = 0x8000
};

enum MotionType {
	kMotionNormal = 0,
	kMotionWander = 1,
	kMotionFollowEgo = 2,
	kMotionMoveObj = 3
};

enum CycleType {
	kCycleNormal = 0,
	kCycleEndOfLoop = 1,
	kCycleRevLoop = 2,
	kCycleReverse = 3
};

struct Sprite;

struct ViewTableEntry {
	uint8 stepInterval;
	uint8 stepCountdown;
	uint8 entry;
	int16 xPos;
	int16 yPos;
	uint8 currentView;
	AgiView *viewData;
	uint8 currentLoop;
	uint8 numLoops;
	AgiLoop *loopData;
	uint8 currentCel;
	uint8 numCels;
	AgiCel *celData;
	AgiCel *prevCelData;
	int16 prevX;
	int16 prevY;
	Sprite *sprite;
	int16 xSize;
	int16 ySize;
	uint8 stepSize;
	uint8 cycleInterval;
	uint8 cycleCountdown;
	uint8 direction;
	uint8 motion;
	uint8 cycle;
	uint8 priority;
	uint16 flags;
	uint8 motionArg1;
	uint8 motionArg2;
	uint8 motionArg3;
	uint8 motionArg4;
};

// Plain data: the state record is cleared and saved as a whole.
struct AgiWord {
	int id;
	char word[41];
};

struct AgiController {
	uint16 keycode;
	uint8 occurred;
};

struct AgiObject {
	int location;
	Common::String name;
};

struct AgiWindow {
	int active;
	int x1, y1, x2, y2;
	uint8 *buffer;
};

struct AgiBlock {
	int active;
	int x1, y1, x2, y2;
};

// The game state record: every value the logic scripts can reach.
struct GameState {
	int state;
	char name[8];
	// Up to eight characters and, always, a terminator after them.
	char id[kGameIdLength + 1];
	uint8 flags[kMaxDirs / 8];
	uint8 vars[kMaxDirs];
	int horizon;
	int lineStatus;
	int lineUserInput;
	int lineMinPrint;
	int cursorPos;
	uint8 inputBuffer[40];
	uint8 echoBuffer[40];
	int keypress;
	int inputMode;
	int inputEnabled;
	int lognum;
	int playerControl;
	int quitProgNow;
	int statusLine;
	int clockEnabled;
	int exitAllLogics;
	int pictureShown;
	int hasPrompt;
	int gameFlags;
	uint8 priTable[kPictureHeight];
	uint32 msgBoxTicks;
	AgiBlock block;
	AgiWindow window;
	int hasWindow;  // the dialogue flag
	int gfxMode;
	char cursorChar;
	unsigned int colorFg;
	unsigned int colorBg;
	uint8 *sbuf;
	int numEgoWords;
	AgiWord egoWords[kMaxWords];
	int numObjects;
	AgiController controllers[kMaxDirs];
	char strings[kMaxStrings + 1][kMaxStringLen];
	ResourceDirEntry dirLogic[kMaxDirs];
	ResourceDirEntry dirPic[kMaxDirs];
	ResourceDirEntry dirView[kMaxDirs];
	ResourceDirEntry dirSound[kMaxDirs];
	AgiPicture pictures[kMaxDirs];
	AgiLogic logics[kMaxDirs];
	AgiView views[kMaxDirs];
	AgiSound sounds[kMaxDirs];
	ViewTableEntry viewTable[kMaxViewTable];
	int ver;
	int simpleSave;
};

struct AgiDebug {
	int enabled;
	int opcodes;
	int logic0;
	int steps;
	int priority;
	int statusline;
	int ignoretriggers;
};

enum DrawingLogType {
	kDrawingPicture = 1,
	kDrawingAddToPicture = 2
};

struct DrawingLogEntry {
	uint8 type;
	int16 p[7];
};

// The engine's own key codes, beside the plain ASCII ones.
enum AgiKeyCode {
	KEY_BACKSPACE = 0x08,
	KEY_TAB = 0x09,
	KEY_ENTER = 0x0D,
	KEY_ESCAPE = 0x1B,
	KEY_UP_LEFT = 0x4700,
	KEY_UP = 0x4800,
	KEY_UP_RIGHT = 0x4900,
	KEY_LEFT = 0x4B00,
	KEY_STATIONARY = 0x4C00,
	KEY_RIGHT = 0x4D00,
	KEY_DOWN_LEFT = 0x4F00,
	KEY_DOWN = 0x5000,
	KEY_DOWN_RIGHT = 0x5100,
	KEY_F1 = 0x3B00,
	KEY_F11 = 0xD900,
	KEY_F12 = 0xDA00,
	BUTTON_LEFT = 0xF101,
	BUTTON_RIGHT = 0xF202,
	WHEEL_UP = 0xF203,
	WHEEL_DOWN = 0xF204
};

struct MouseState {
	int button;
	int x;
	int y;
};

class AgiEngine : public Engine {
public:
	explicit AgiEngine(OSystem *syst);
	~AgiEngine() override;

	int init() override;
	int go() override;

	// The detection row of the running game.
	const GameDescription *gameDescription() const { return _gameDescription; }
	void setGameDescription(const GameDescription *desc) { _gameDescription = desc; }
	int gameNumber() const;
	uint32 featureBits() const;
	int32 gamePlatform() const;
	uint16 descriptionVersion() const;

	// Start-up and game runs.
	void setUp();
	int openGame();
	int runGameWithRestarts();
	int initGameState();
	int playGameLoop();
	void shutdownGame();

	// The main cycle.
	int runCycle();
	void runInterpreterCycle();
	void enterRoom(int room);
	void clearControllers();
	void updateClock();
	void pushInputMode(int mode);
	void popInputMode();
	void handleEvents();
	int convertKey(const Common::Event &event);
	void attachConsole();
	void menuKeyHandler(int key);
	void enableAllMenuItems();
	bool isKeyWaiting();
	int readKey();
	void waitForTick();
	static void tickTimerProc(void *refCon);

	// Resources.
	int loadGameResource(int type, int number);
	int unloadGameResource(int type, int number);
	void unloadAllResources();
	int loaderVersion() const;
	void setEmulatedVersion(int version);
	int emulatedVersion() const;
	AgiLoader *loader() { return _loader; }

	void initPriorityTable();

	// Logics, flags and variables.
	int prepareLogic(int n);
	void unloadLogic(int n);
	void descramble(uint8 *buffer, uint32 length) const;
	int getFlag(int n) const;
	void setFlag(int n, int value);
	int getVar(int n) const;
	void setVar(int n, int value);

	// The interpreter.
	int executeLogic(int n);
	bool evaluateCondition(int n);
	void runCommand(int code, const uint8 *args);
	void traceInstruction(int n, int mode, const char *text);
	enum { kTraceCommand = 1, kTraceTest = 2, kTraceResult = 0xFF };
	// The argument counts of the commands for an interpreter version.
	void setupCommandArgCounts(int version);
	int commandArgCount(int code) const { return _commandArgCount[code]; }

	// Object file and dictionary.
	int loadObjectFile(const char *fileName);
	// buffer holds length bytes of the file and kResourcePadding zero bytes
	// behind them.
	int decodeObjects(uint8 *buffer, uint32 length);
	int allocObjects(int count);
	void unloadObjects();
	int objectLocation(int n);
	void setObjectLocation(int n, int room);
	const char *objectName(int n);
	int loadDictionary(const char *fileName);
	void unloadDictionary();
	// Warns when the letter table places words past the dictionary's end.
	void warnWordsPastTheEnd(const char *fileName) const;
	int findWord(const char *text, int *matchedLength) const;
	void parseInputWords(const char *text);
	void resetParsedWords();
	void freeParsedWords();

	// Views.
	int decodeView(int n);
	void unloadView(int n);
	void setView(ViewTableEntry *v, int view);
	void setLoop(ViewTableEntry *v, int loop);
	void setCel(ViewTableEntry *v, int cel);
	void updateCel(ViewTableEntry *v);
	void startUpdate(ViewTableEntry *v);
	void stopUpdate(ViewTableEntry *v);
	void updateScreenObjects();
	void advancePositions();

	// Motion.
	int directionToward(int x0, int y0, int x, int y, int step);
	void updateAllMotions();
	void motionWander(ViewTableEntry *v);
	void motionFollowEgo(ViewTableEntry *v);
	void moveToPoint(ViewTableEntry *v);
	void arriveAtDestination(ViewTableEntry *v);
	bool testPositionBounds(const ViewTableEntry *v);
	bool testObjectCollision(const ViewTableEntry *v);
	bool testPriorityAndControl(ViewTableEntry *v);
	void findFreePosition(ViewTableEntry *v);
	static bool isEgoEntry(const ViewTableEntry *v) { return v->entry == 0; }

	void unloadPicture(int n);

	// Sound.
	void startSound(int n, int doneFlag);
	void stopSound();
	int prepareSound(int n);
	void unloadSound(int n);

	// Text and the status line.
	void drawStatusLine();
	void drawInputPrompt();
	int showMessageAndWait(const char *text);

	// Text output, message windows, the status line and the prompt.
	void printTextAt(const char *text, int offset, int x, int y, int width, int fg, int bg, bool greyed, bool flush);
	void printMessageAt(const char *text, int firstLineColumn, int column, int row, int width, int fg, int bg, bool greyed);
	const char *expandMessage(const char *text);
	char *wrapText(const char *text, int &width);
	void clearTextRows(int row1, int row2, int colour);
	void flushTextRows(int row1, int row2);
	void printStatusText(const char *format, ...);
	void openWindow(int x1, int y1, int x2, int y2);
	void restoreWindowBackground();
	void closeWindow();
	void drawMessageBox(const char *text, int row, int column, int width);
	int printMessage(const char *text, int row, int column, int width);
	int chooseFromBox(const char *text, const char *const *buttons, int count);
	// The message the logic runs under number m (from 1), or null.
	const char *logicMessage(int m) const;

	// Keyboard, controllers and the input line.
	int pollKeyboard();
	bool handleControllerKey(int key);
	void handleInputLineKey(int key);
	void beginGetString(int column, int row, int maxLength, int stringNumber);
	void handleGetStringKey(int key);
	int waitForEnterOrEscape();
	int waitForAnyKey();
	void clearKeyQueue();
	bool predictiveDialog();
	bool runPredictiveInput();
	void loadPredictiveDictionary();
	bool matchPredictiveCode();
	PredictiveDictionary *_predictiveDictionary;
	const PredictiveNode *_predictiveNode;
	Common::String _predictiveCode;
	Common::String _predictiveWord;
	int _predictiveWordIndex;

	struct GetStringRequest {
		int column, row, maxLength, stringNumber;
	} _stringRequest;
	char _predictiveResult[kMaxStringLen + 1];

	// The inventory screen.
	void showInventory();
	void drawInventoryItem(int position, int fg, int bg);
	int drawInventoryItems();
	int inventoryItemAtMouse();
	void selectInventoryItem(int count);

	// Saved games.
	int saveGame(const char *fileName, const char *description);
	int loadGame(const char *fileName, bool checkId = true);
	const char *makeSaveFileName(int line);
	void readSlotDescription(int line, char *description, bool showEmpty);
	int selectSlot();
	int saveGameDialog();
	int restoreGameDialog();
	int quickSave();
	int quickRestore();
	int _firstSlot;

	// Drawing log.
	void clearDrawingLog();
	void freeDrawingLog();
	void logDrawing(int type, int p1, int p2, int p3 = 0, int p4 = 0, int p5 = 0, int p6 = 0, int p7 = 0);
	void replayDrawing(const DrawingLogEntry &entry);
	int drawingLogCount() const { return _drawingLogCount; }
	const DrawingLogEntry &drawingLogEntry(int i) const { return _drawingLog[i]; }

	// The key queue.
	void queueKey(int key);
	bool keyQueueEmpty() const { return _keyQueueStart == _keyQueueEnd; }
	int takeKey();

	GameState _game;
	AgiDebug _debug;
	Common::Array<AgiObject> _objects;
	int _renderMode;
	int _soundEmulation;
	int _cycleCounter;
	int _allowSynthetic;
	int _keyControl;
	int _keyAlt;
	Common::RandomSource *_rnd;

	// The logic record the interpreter runs; call restores it.
	AgiLogic *_curLogic;
	int _timerHack;
	int _callDepth;
	int _instructionsSincePause;
	bool _logicRunaway;

	GraphicsManager *_gfx;
	PictureDecoder *_picture;
	SpriteLists *_sprites;
	SoundMgr *_sound;
	Menu *_menu;
	Console *_console;
	Common::Array<uint8> _inventory;

	static uint32 _tickCounter;
	static uint32 _lastTickSeen;
	static MouseState _mouse;

private:
	const GameDescription *_gameDescription;
	AgiLoader *_loader;
	// Reads of the running logic's code; past its end they read 0.
	int codeByte(int pos) const;
	int codeWord(int pos) const;
	void copyCodeBytes(int pos, uint8 *out, int count) const;
	int skipTestAt(int pos) const;
	void countInstruction();
	bool evaluateTest(int code, const uint8 *p);
	bool testObjectBox(int code, const uint8 *p);
	bool testHaveKey();
	bool testSaid();
	bool testCompareStrings(int s1, int s2);

	uint8 _commandArgCount[kNumCommands];
	int _keyQueue[kKeyQueueSize];
	int _keyQueueStart;
	int _keyQueueEnd;
	int _previousInputMode;
	bool _timerInstalled;

	void appendExpansion(const char *text, int depth);
	void expandInto(const char *text, int depth);
	void drawCursorAt(int column, int row);
	void applySaveImage(void *image);
	void drawSlotList(char descriptions[][40], int active);

	char _expansion[768];
	int _expansionLength;
	bool _expansionFull;
	char _getStringText[kMaxStringLen + 1];
	int _getStringPos;

	uint8 *_dictionary;
	uint32 _dictionaryLength;

	DrawingLogEntry *_drawingLog;
	int _drawingLogCapacity;
	int _drawingLogCount;
};

} // End of namespace Agi

#endif
