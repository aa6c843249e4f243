#ifndef KYRA_KYRA_H
#define KYRA_KYRA_H

#include "common/array.h"
#include "common/events.h"
#include "common/random.h"
#include "common/types.h"
#include "engines/engine.h"
#include "engines/kyra/script.h"

// A failed check of the game's data or of the engine's state: fatal, with
// the condition, the source file and the line.
#define KYRA_ASSERT(cond) \
	do { \
		if (!(cond)) \
			error("Assertion failed %s (%s, %d)", #cond, __FILE__, __LINE__); \
	} while (0)

// The same, naming the check by the text the game's own messages give it.
#define KYRA_ASSERT_NAMED(cond, text) \
	do { \
		if (!(cond)) \
			error("Assertion failed %s (%s, %d)", text, __FILE__, __LINE__); \
	} while (0)

namespace Common {
class SeekableReadStream;
}

class MidiDriver;

namespace Kyra {

class Debugger;
class Movie;
class WSAMovieV1;
struct AnimObject;
struct Sprite;
class Resource;
class ScreenAnimator;
class Sprites;
class SeqPlayer;
class TextDisplayer;
class Screen;
class Sound;
class StaticResource;
struct Room;
struct SaveGameState;
struct Shape;

// What the detection row tells the engine about the release it runs.
struct GameVariantFlags {
	int32 lang;
	int32 platform;
	bool demo;
	bool altShapeHeader;
	bool speech;
	bool doubleResolution;
	uint8 gameNumber;
};

enum GameNumber {
	kGameKyra1 = 0,
	kGameKyra2 = 1,
	kGameKyra3 = 2
};

enum DebugChannel {
	kDebugScriptFuncs = 1 << 0,
	kDebugScript = 1 << 1,
	kDebugSprites = 1 << 2,
	kDebugScreen = 1 << 3,
	kDebugSound = 1 << 4,
	kDebugAnimator = 1 << 5,
	kDebugMain = 1 << 6,
	kDebugGUI = 1 << 7,
	kDebugSequence = 1 << 8,
	kDebugMovie = 1 << 9
};

enum {
	kGameFlagBytes = 69,
	kShapeTableSize = 373,
	kMovFacingTableSize = 150,
	kNoDeathHandler = 0xFF,
	kMovieObjects = 10,
	kItemCount = 145,
	kItemShapeCount = 107,
	kInventorySlots = 10,
	kNoDropRectCount = 11,
	// Fireberries burn down by one id per room change until the last.
	kFireberryFirstAge = 29,
	kFireberryBurntOut = 33,
	kEffectFrameBufferSize = 4096,
	kFrameMillis = 60,
	kTickMillis = 16,
	// Set by the scripts while a click may skip a wait.
	kFlagClickSkips = 0xFE
};

// One row of the item table: byte 1 is the item's height.
struct ItemRecord {
	uint8 unk0;
	uint8 height;
	uint8 unk2;
	uint8 unk3;
};

// One of the eleven characters; record 0 is the player.
struct Character {
	uint16 sceneId;
	uint8 height;
	uint8 facing;
	uint16 animFrame;
	uint8 inventoryItems[10];
	int16 x1, y1;
	int16 x2, y2;
};

enum {
	kCharacterCount = 11,
	kScaleTableSize = 145,
	kScratchPathSize = 2000,
	// findWay's and findSubPath's answer when there is no way.
	kNoPath = 32000,
	kMoveEnd = 8,
	kMoveSkipped = 9
};

// Bits of _pathEdgeBits: edges a walk to an exit may not cross.
enum {
	kEdgeEastBlocked = 2,
	kEdgeSouthBlocked = 4,
	kEdgeWestBlocked = 8,
	// What a walk to each exit closes (bit 1 goes with them unread).
	kEdgeWalkWest = 1 | kEdgeEastBlocked | kEdgeSouthBlocked,
	kEdgeWalkEast = 1 | kEdgeSouthBlocked | kEdgeWestBlocked,
	kEdgeWalkNorth = kEdgeEastBlocked | kEdgeSouthBlocked | kEdgeWestBlocked,
	kEdgeWalkSouth = 1 | kEdgeEastBlocked | kEdgeWestBlocked
};

// Where the player comes in from each side of a room.
struct RoomEntryPoint {
	uint16 x;
	uint8 y;
};

// Bits of the player's status.
enum {
	kBrandonPoisoned = 1 << 0,
	kBrandonSpecialForm1 = 1 << 1,
	kBrandonSpecialForm2 = 1 << 5,
	// Set by the scripts; a bead that reaches the player then stops.
	kBrandonStatusBit2 = 1 << 2,
	kBrandonStatusBit4 = 1 << 4,
	// Invisibility fading in or out, by the tint value.
	kBrandonFading = 1 << 6
};

enum {
	kExitListSize = 10,
	kPanPages = 20,
	kFinalScene = 210
};

enum {
	kTimerCount = 34,
	// Timers below this number belong to the scripts and call nothing.
	kFirstProcedureTimer = 5,
	kTimerPlayerWalk = 5,
	kTimerSpecialForm1 = 14,
	kTimerHeadAnims = 15,
	kTimerAmbientFlags = 16,
	kTimerSpecialForm2 = 18,
	kTimerAmulet = 19,
	kTimerTextFade = 31,
	kTimerStep1 = 32,
	kTimerStep2 = 33
};

class KyraEngine;
typedef void (KyraEngine::*TimerProc)(int timerNum);

// A clickable area of the control panel or of a menu; lists are linked
// through next.
struct Button {
	typedef int (KyraEngine::*Callback)(Button *button);
	Button *next;
	// Inventory slot + 2, jewel + 20, or a menu item's save slot.
	uint16 value;
	// How states 0, 1 and 2 show: 1 a shape, 4 a draw callback.
	uint8 drawType0, drawType1, drawType2;
	uint16 flags;
	const uint8 *shape0, *shape1, *shape2;
	Callback drawCallback0, drawCallback1, drawCallback2;
	uint16 dimTableIndex;
	uint16 x, y;
	uint16 width, height;
	// Bit 0 pressed, bit 2 shown pressed.
	uint32 state;
	Callback callback;
};

enum {
	kControlPanelButtons = 15,
	kMenuCount = 6,
	kMenuItems = 6,
	kSaveListRows = 5
};

// One clickable line of an in-game menu; its button is made when the
// menu is drawn.
struct MenuItem {
	bool enabled;
	const char *text;
	// -1 centres the item; the layout writes the computed value back.
	int16 x;
	uint16 y;
	uint16 width, height;
	uint8 textColor, highlightColor;
	// Text offset inside the item for English, -1 centred.
	int16 textX;
	uint8 bgColor, color1, color2;
	Button::Callback callback;
	int16 saveSlot;
	// Shown left of the item.
	const char *label;
	uint16 labelX;
	uint8 labelY;
};

// A framed panel of the in-game menus.
struct Menu {
	int16 x, y;
	uint16 width, height;
	uint8 bgColor, color1, color2;
	const char *title;
	uint8 titleColor;
	int16 titleX;
	uint16 titleY;
	uint16 highlightedItem;
	uint8 nrOfItems;
	// scrollUpX -1: no scroll buttons.
	int16 scrollUpX, scrollUpY, scrollDownX, scrollDownY;
	MenuItem items[kMenuItems];
};

// The language test the menus and the main screen share.
bool isEnglish(int32 language);

struct TimerState {
	uint8 active;
	int32 countdown;
	uint32 nextRun;
	TimerProc func;
};

class KyraEngine : public Engine {
public:
	KyraEngine(OSystem *system, const GameVariantFlags &flags);
	~KyraEngine() override;

	int init() override;
	int go() override;

	const GameVariantFlags &gameFlags() const { return _flags; }
	Resource *resource() { return _res; }
	StaticResource *staticres() { return _staticres; }
	Screen *screen() { return _screen; }
	Sound *sound() { return _sound; }
	SeqPlayer *seq() { return _seq; }
	Debugger *debugger() { return _debugger; }
	ScreenAnimator *animator() { return _animator; }
	Sprites *sprites() { return _sprites; }
	void setChatState(uint8 chatCharNum, int8 speakerCharNum) {
		_chatCharNum = chatCharNum;
		_speakerCharNum = speakerCharNum;
	}
	uint8 headFrame() const { return _headFrame; }
	TextDisplayer *text() { return _text; }
	// The first game's openings.
	void seq_intro();
	void seq_introLogos();
	void seq_introStory();
	void seq_introMalcolmTree();
	void seq_introKallakWriting();
	void seq_introKallakMalcolm();
	void seq_demo();
	// The scrolling credits over the chalet, until a key.
	void seq_playCredits();
	bool slotZeroSaved() const { return _slotZeroSaved; }

	// True when a sequence is to be skipped: quit, or the intro aborted.
	bool seq_skipSequence() const { return _quitRequested || _introAborted; }
	ScriptInterpreter *scriptInterpreter() { return _scriptInterpreter; }
	const OpcodeList &opcodes() const { return _opcodes; }
	OSystem *system() { return _system; }

	// Flags outside the 552 the scripts own read as 0 and are not stored.
	int queryGameFlag(int flag) const;
	int setGameFlag(int flag);
	int resetGameFlag(int flag);

	void setBrandonPoisonFlags(bool reset);
	void resetBrandonPoisonFlags();
	uint16 brandonStatusBits() const { return _brandonStatusBits; }
	const uint8 *brandonPoisonColourMap() const { return _brandonPoisonColourMap; }

	void quitGame() { _quitRequested = true; }
	bool quitRequested() const { return _quitRequested; }
	bool skipRequested() const { return _skipRequested; }
	bool introAborted() const { return _introAborted; }
	bool mouseButtonDown() const { return _mouseButtonDown; }
	bool abortWalkRequested() const { return _abortWalk; }
	int textLanguage() const { return _textLanguage; }
	// The player's settings as the configuration gives them, and back.
	void registerGuiDefaults();
	void loadGuiSettings();
	void storeGuiSettings();
	// The first save slot from 1 on without a file; 0 (with a warning)
	// when all 999 are taken.
	int findFreeSaveSlot();
	uint8 textSpeed() const { return _textSpeedSetting; }
	int voiceSetting() const { return _voiceSetting; }
	int musicSetting() const { return _configMusic; }
	bool soundsSetting() const { return _configSounds; }
	uint8 walkSpeedSetting() const { return _walkSpeedSetting; }
	int tickMillis() const { return _tickMillis; }
	uint8 deathHandler() const { return _deathHandler; }
	int scenePhasingFlag() const { return _scenePhasingFlag; }
	int roomColoursLoaded() const { return _roomColoursLoaded; }
	const uint16 *entranceMouseCursorTrack() const { return _entranceMouseCursorTracks; }

	// Every wait of the engine: polls input, keeps the scene going and
	// ends early on a skip or quit request.
	void delay(uint32 millis, bool update = false, bool isMainLoop = false);
	void waitTicks(int ticks);
	void delayUntil(uint32 timestamp, bool updateTimers = false, bool update = false, bool isMainLoop = false);
	void waitForEvent();
	// Counts the passes over the pending input, so that a caller can tell
	// whether the game has looked at its events since some point.
	uint32 eventPasses() const { return _eventPasses; }
	Common::Point getMousePos() const;
	// Sets the cursor for the mouse position: an exit arrow or the blocked
	// cursor in the edge bands, else the carried item or the pointer.
	void updateMousePointer(bool forceUpdate = false);
	// The character under a click: 0 the player, 1 to 4 another one in the
	// room, -1 none.
	int checkForNPCScriptRun(int xpos, int ypos);
	void setCurrentExits(uint16 north, uint16 east, uint16 south, uint16 west) {
		_currentExits[0] = north;
		_currentExits[1] = east;
		_currentExits[2] = south;
		_currentExits[3] = west;
	}
	int cursorShown() const { return _cursorShown; }
	int mouseItem() const { return _mouseItem; }

	// An entry of the shape table (null when unset).
	const uint8 *shapeTableEntry(int index) const { return index >= 0 && index < kShapeTableSize ? _shapeTable[index] : 0; }
	// A record of the default shape table, null past it.
	const Shape *defaultShape(int index) const;
	const uint8 *const *scrollButtonShapes(bool down) const { return down ? _scrollDownButtonShapes : _scrollUpButtonShapes; }
	const ItemRecord &itemRecord(int item) const { return _itemTable[item]; }
	// The room record of a room number, null past the table.
	Room *room(int index);
	const Room *roomTable(int &size) const {
		size = _roomTableSize;
		return _roomTable;
	}

	// The background buffers of the twelve item places (shape-table
	// entries 361 to 372) and of the carried item, as start-up makes them.
	void allocateObjectBackgrounds();

	// The first game's fixed shapes and the control panel.
	void loadMouseShapes();
	void loadCharacterShapes();
	void loadSpecialEffectShapes();
	void loadItems();
	void loadButtonShapes();
	void loadMainScreen(int page = 3);

	// Path finding on the room's walk mask (path directions: 0 right,
	// then counter-clockwise).
	static int getFacingFromPointToPoint(int x, int y, int toX, int toY);
	static void changePosTowardsFacing(int &x, int &y, int facing);
	int lineIsPassable(int x, int y);
	int findSubPath(int x, int y, int toX, int toY, int32 *moveTable, int sense, int maxSteps);
	int findWay(int x, int y, int toX, int toY, int32 *moveTable, int moveTableSize);
	static int getMoveTableSize(int32 *moveTable, int moveTableSize);
	void setPathEdgeBits(int bits) { _pathEdgeBits = bits; }
	void setNpcWalkPlanning(bool planning) { _npcWalkPlanning = planning ? 1 : 0; }
	// The most steps a script's walk of another character has planned.
	int longestPathSteps() const { return _longestPathSteps; }
	void setWalkLimits(uint16 limits) { _walkLimits = limits; }
	uint16 walkLimits() const { return _walkLimits; }
	void setScaleMode(int mode) { _scaleMode = mode; }
	uint16 *scaleTable() { return _scaleTable; }
	Character &character(int index) { return _characterList[index]; }

	// Shape k of a shape collection of fileSize bytes; null when k or the
	// shape lies outside it.
	static const uint8 *getPtrToShape(const uint8 *shpFile, uint32 fileSize, int index);
	static int getShapeSize(const uint8 *shape);

	// A modal message with an "OK" button, then the same text as a fatal
	// error; the resource manager's way out when the static data is bad.
	void fatalWithDialog(const char *message);

	Common::RandomSource _rnd;

	// Start-up of the first game: fixed shapes, characters, timers, the
	// start-up scripts and the first room.
	void startup();
	// The 60 ms frame of the first game, until a quit request.
	void mainLoop();

	// Characters, rooms and scene changes.
	static int getOppositeFacingDirection(int dir);
	void setDefaultCharPosition(int character);
	void placeCharactersInDefaultRooms();
	void enterNewScene(int sceneId, int facing, int unk1, int unk2, int brandonAlive);
	void setupSceneResource(int sceneId);
	void loadRoomMask(int sceneId);
	void startSceneScript(int brandonAlive);
	void showRoomScreen(int brandonAlive);
	// The palette steps around showing a room: the room colours darkened
	// and brought back, or on the Amiga the blackout and the room's palette.
	void darkenRoomPalette();
	void restoreRoomPalette();
	void darkenAmigaRoomPalette();
	void restoreAmigaRoomPalette();
	void initSceneData(int facing, int unk1, int brandonAlive);
	void initSceneObjectList(int brandonAlive);
	const char *roomName(int sceneId);
	uint16 currentRoom() const { return _currentRoom; }
	const uint16 *currentExits() const { return _currentExits; }
	const RoomEntryPoint *roomEntries() const { return _roomEntries; }
	bool clickChangedScene() const { return _clickChangedScene; }
	void transcendScenes(int roomIndex, int nameIndex);
	void setSceneFile(int roomIndex, int nameIndex);

	// Walking: one step of a character, a straight walk, the room-leave
	// test before each step, and the walk to a clicked point.
	int setCharacterPosition(int character, int32 *moveTableCursor);
	void setCharacterPositionWithUpdate(int character);
	void moveCharacterToPos(int character, int facing, int xpos, int ypos);
	// Holds or releases the amulet and special-form timers, which must not
	// run while the player walks a fixed way.
	void holdWalkTimers(bool hold);
	int changeScene(int facing);
	int handleSceneChange(int xpos, int ypos, int interruptible, int resetFrame);
	int processSceneChange(int32 *moveTable, int interruptible, int resetFrame);
	int walkClickAbort() const { return _walkClickAbort; }
	void clearWalkClickAbort() { _walkClickAbort = 0; }

	// A left click in the room at the mouse position.
	void processInput();
	void handleClick();
	static bool hasClickedOnExit(int xpos, int ypos);

	// Music, effects and speech.
	void snd_playTheme(int file, int track);
	void snd_playSoundEffect(int track);
	void snd_playWanderScoreViaMap(int command, int restart);
	// A command the wander-score map knows.
	bool snd_isWanderCommand(int command) const;
	void snd_playVoiceFile(int id);
	void snd_voiceWaitForFinish(bool ingame = true);
	void snd_stopVoice();
	bool snd_voiceIsPlaying();
	bool speechEnabled() const;
	bool textEnabled() const;
	int currentSoundFile() const { return _curSfxFile; }
	int16 lastScoreCommand() const { return _lastScoreCommand; }

	// The 34 game timers, in ticks.
	void setupTimers();
	void updateGameTimers();
	void clearNextEventTickCount();
	void setTimerDelay(int timer, int32 countdown);
	int16 getTimerDelay(int timer) const;
	void setTimerCountdown(int timer, int32 countdown);
	void enableTimer(int timer);
	void disableTimer(int timer);
	void setTextFadeTimerCountdown(int16 seconds);
	void setWalkspeed(uint8 speed);
	const TimerState &timer(int index) const { return _timers[index]; }
	uint32 timersDue() const { return _timersDue; }
	bool textFadeRequested() const { return _textFadePending; }

	// A character speaks: its text above it, its voice, its moving head,
	// for the duration in ticks (-2: by the text's length, -1: until a
	// click).
	void characterSays(int vocFile, const char *chatStr, int8 charNum, int8 chatDuration);
	void waitForChatToFinish(int vocFile, int16 chatDuration, const char *chatStr, uint8 charNum);
	bool initCharacterChat(int8 charNum);
	void endCharacterChat(int8 charNum, int16 convoInitialized);
	void savePartnerFrame(int partner);
	void restorePartnerFrame(int partner);
	int findChatPartner();
	void setTextSpeed(int speed) { _textSpeedSetting = (uint8)speed; }
	void setVoiceSetting(int setting) { _voiceSetting = setting; }

	// The sentence line under the room view, in palette colour 255 that
	// fades out by itself.
	void drawSentenceCommand(const char *sentence, int color);
	void updateSentenceCommand(const char *str1, const char *str2, int color);
	void updateTextFade();
	const uint8 *sentenceColour() const { return _sentenceColour; }
	uint8 statusBit1StepPending() const { return _statusBit1StepPending; }
	uint8 statusBit5StepPending() const { return _statusBit5StepPending; }
	void setBrandonStatusBits(uint16 bits) { _brandonStatusBits = bits; }
	void drawAmulet();

	// The timer procedures, in the timer table.
	void timerUpdateHeadAnims(int timerNum);
	void timerSetFlags(int timerNum);
	void timerFadeText(int timerNum);
	void updateAnimFlag1(int timerNum);
	void updateAnimFlag2(int timerNum);
	void timerCheckAnimFlag1(int timerNum);
	void timerCheckAnimFlag2(int timerNum);
	void timerRedrawAmulet(int timerNum);

	// Items: the pointer's, the inventory's and the rooms' places.
	void setMouseItem(int item);
	void createMouseItem(int item);
	void destroyMouseItem();
	int findFreeItemInScene(int scene);
	int countItemsInScene(int scene);
	void addItemToRoom(int scene, int item, int place, int x, int y);
	int findItemAtPos(int x, int y);
	void addToNoDropRects(int x, int y, int w, int h);
	void clearNoDropRects();
	bool checkNoDropRects(int x, int y);
	bool isDropable(int x, int y);
	// 1 when the item was placed. Mode 0 drops the pointer's item, 1 lets
	// it fall, 2 makes it appear with its effect first, 3 only positions
	// the place _dropPlace.
	int processItemDrop(uint16 scene, uint8 item, int x, int y, int mode, int showText);
	void dropItem(int mode, int item, int x, int y, int showText);
	void itemDropDown(int x, int y, int destX, int destY, int place, int item);
	void exchangeItemWithMouseItem(uint16 scene, int place);
	void setupSceneItems();
	void placeItemInGenericMapScene(int item, int region);
	void updatePlayerItemsForScene();
	void magicInMouseItem(int effect, int item, int slot);
	void magicOutMouseItem(int effect, int slot);
	void specialMouseItemFX(int shape, int x, int y, int effect, int colourIndex, int start, int length);
	void processSpecialMouseItemFX(int shape, int x, int y, int base, int start, int length);
	void wipeDownMouseItem(int x, int y);
	void itemSpecialFX(int x, int y, int item);
	void itemSpecialFX1(int x, int y, int item);
	void itemSpecialFX2(int x, int y, int item);
	void drawInventorySlots(int page);
	void backUpItemRect0(int x, int y);
	void restoreItemRect0(int x, int y);
	void backUpItemRect1(int x, int y);
	void restoreItemRect1(int x, int y);
	// The item whose picture an item shares, -1 none.
	static int itemShapeAlias(int item);
	static int inventorySlotX(int slot);
	static int inventorySlotY(int slot);
	uint8 *itemShape(int item) const;
	const char *itemName(int item);

	// The player's special animations.
	void seq_brandonHealing();
	void seq_brandonHealing2();
	void seq_poisonDeathNow(int now);
	void seq_poisonDeathNowAnim();
	void seq_playFluteAnimation();
	void seq_winterScroll1();
	void seq_winterScroll2();
	void seq_makeBrandonInv();
	void seq_makeBrandonNormal();
	void seq_makeBrandonNormal2();
	void seq_makeBrandonWisp();
	void seq_dispelMagicAnimation();
	void seq_brandonToStone();
	void seq_playDrinkPotionAnim(int item, int unused, int flags);
	void seq_fillFlaskWithWater(int item, int type);
	// The transformation frames 123 to 172 from a shape set of the static
	// resources.
	void setupShapes123(int table, int count, int flags);
	void freeShapes123();

	// The amulet's jewels.
	void seq_createAmuletJewel(int jewel, int page, int noSound, int drawOnly);
	void drawJewelPress(int jewel, int empty);
	void drawJewelsFadeOutStart();
	void drawJewelsFadeOutEnd(int jewel);
	int16 tintValue() const { return _brandonTint; }

	// The final scene's state machines: one step each per call; true when
	// the sequence has ended, won or lost.
	bool seq_playEnd();
	bool handleMalcolmFlag();
	bool handleBeadState();
	void setupPanPages();
	void freePanPages();
	void closeFinalWsa();
	void updateGemFading();
	void seq_playEnding();

	// The bead's way to a destination, by whole steps on the larger axis.
	struct BeadStep {
		int16 errorX, errorY;
		int16 distanceX, distanceY;
		int16 destX, destY;
		int16 stepX, stepY;
		int16 speed;
	};
	static void initBeadState(int x, int y, int destX, int destY, int speed, BeadStep &step);
	// True when (x, y) is the destination already; out is not written then.
	static bool processBead(int x, int y, int &outX, int &outY, BeadStep &step);

	int _malcolmFlag;
	int _beadState;
	int _beadOutcome;
	int _amuletBusy;
	int _endSequenceDone;
	int _endSequenceNeedLoading;

	// The control panel's buttons.
	void setupButtonData();
	void buildButtonList();
	static Button *appendButton(Button *list, Button *button);
	// One walk of a list; the first non-zero callback result ends it.
	int handleButtonList(Button *list);
	void showButtonState(Button *button);
	void resetMenuButton(Button *button);
	void resetAllMenuButtons();
	int menuButtonPressedLook(Button *button);
	int menuButtonRaisedLook(Button *button);
	int inventoryButtonCallback(Button *button);
	int amuletButtonCallback(Button *button);
	Button *mainButtonList() { return _mainButtonList; }
	Button *activeMenuButtons() { return _activeMenuButtons; }

	// The title menu of the second and third game: the entry clicked, -1
	// on a quit.
	int gui_handleMainMenu();
	// The four entries in the game's language.
	const char *const *titleMenuTexts() const;
	void gui_drawMainBox(int x, int y, int w, int h, int fill);
	void gui_printString(const char *format, int x, int y, int col1, int col2, int flags, ...);
	void gui_drawMainMenu(const char *const *strings, int select);
	bool titleMenuPollClick();
	virtual void gui_resetMainMenuAnimation() {}
	// Once per pass of the title menu.
	virtual void gui_updateMainMenuAnimation();

	// The in-game menus: main, quit confirmation, load/save list, save
	// description, after death, controls.
	enum { kMenuMain, kMenuQuit, kMenuSaveList, kMenuDescription, kMenuDeath, kMenuControls };
	void setupMenu();
	// The whole menu loop; a null button opens the death menu.
	int openGameMenu(Button *button);
	const Menu &menu(int index) const { return _menuTable[index]; }
	bool menuOpen() const { return _menuOpen; }
	int topMenu() const { return _topMenu; }
	int saveListOffset() const { return _saveListOffset; }
	const char *saveDescription() const { return _saveDescription; }
	const char *savegameFileName(int slot);
	void assignMenuTexts();
	void layoutMenu(Menu &menu);
	void drawMenu(Menu &menu);
	void trackMenuHighlight(Menu &menu);
	void drawItemNormal(Menu &menu);
	void drawItemHighlighted(Menu &menu);
	void dimPalette();
	void undimPalette();
	void menuPumpEvents();
	bool gui_quitConfirm(const char *question);
	int gui_resumeGame(Button *button);
	int gui_quitPlaying(Button *button);
	int gui_quitConfirmYes(Button *button);
	int gui_quitConfirmNo(Button *button);
	void fillSaveList(Menu &menu, int rows);
	int gui_loadGameMenu(Button *button);
	int gui_saveGameMenu(Button *button);
	int gui_gameControlsMenu(Button *button);
	int gui_loadGame(Button *button);
	int gui_saveGame(Button *button);
	int gui_scrollUp(Button *button);
	int gui_scrollDown(Button *button);
	int gui_savegameConfirm(Button *button);
	int gui_cancelLoadGameMenu(Button *button);
	int gui_controlsChangeMusic(Button *button);
	int gui_controlsChangeSounds(Button *button);
	int gui_controlsChangeWalk(Button *button);
	int gui_controlsChangeText(Button *button);
	int gui_controlsChangeVoice(Button *button);
	int gui_controlsApply(Button *button);
	void gui_setupControls(Menu &menu);
	void drawDescriptionField();
	void editDescription();
	// Pumps, highlights and walks the menu's buttons until an item clears
	// _subMenuOpen.
	void runSubMenu(Menu &menu);
	// The load or save list from its first page until a row or the cancel
	// row ends it.
	void runSaveList(const char *title, const char *firstSlotLabel, Button::Callback rowCallback);
	// An entry of the controls' value texts; a list too short stops the
	// game with an error.
	const char *configString(int index) const;
	Button *controlPanelButton(int index) { return index >= 0 && index < kControlPanelButtons ? &_buttonTable[index] : 0; }

	// Saved games, named by the caller; a file that cannot be loaded
	// leaves the game as it was.
	// False when the file was not written (warned); the callers that the
	// player asked tell the player.
	bool saveGame(const char *fileName, const char *saveName);
	void loadGame(const char *fileName);

	// The puzzle state the scripts keep in the engine.
	int8 _birthstoneGemTable[4];
	int8 _idolGemsTable[3];
	int8 _marbleVaseItem;
	int8 _foyerItemTable[3];
	int8 _cauldronState;
	int8 _crystalState[2];

	// A new closed movie of the game's WSA format.
	virtual Movie *createWSAMovie();
	Movie *movieObject(int index) { return index >= 0 && index < kMovieObjects ? _movieObjects[index] : 0; }

protected:
	// The animator draws from the engine's world: characters, shapes, the
	// scale table, the player's status and the talk state.
	friend class ScreenAnimator;
	friend class Sprites;
	friend class Debugger;

	virtual void setupOpcodeTable() = 0;

	void checkSpecialAnimFlags();
	bool checkTimer(int timer) const;
	// Runs a sequence program of the static-resource file; true when it
	// was skipped.
	bool playSequenceTable(int id, bool skip);
	bool saveSlotExists(int slot);
	// Copies the first game's tables of the static-resource file into the
	// engine's fields.
	void initStaticResource();
	void freeShapeTable();
	// The music and effect driver for the platform and the configuration.
	Sound *createSoundDriver();
	// The AdLib sequencer on the mixer, a silent driver without a mixer.
	Sound *createAdlibSound();

	GameVariantFlags _flags;
	Resource *_res;
	Screen *_screen;
	Sound *_sound;
	// The device SoundMidiPC plays on; it only closes it.
	MidiDriver *_midiDriver;
	SeqPlayer *_seq;
	Debugger *_debugger;
	TextDisplayer *_text;
	ScreenAnimator *_animator;
	Sprites *_sprites;
	int _curSfxFile;
	int _curMusicTheme;
	int16 _lastScoreCommand;
	// 0 text only, 1 voice only, 2 voice and text.
	int _voiceSetting;
	// 0 off, 1 on, 2 CD audio (FM-Towns).
	int _configMusic;
	bool _configSounds;
	uint8 _walkSpeedSetting;
	StaticResource *_staticres;
	ScriptInterpreter *_scriptInterpreter;
	OpcodeList _opcodes;
	ScriptModule _npcScriptData;
	ScriptModule _scriptClickData;
	ScriptRunState _scriptMain;
	ScriptRunState _npcScript;
	ScriptRunState _scriptClick;

	Character _characterList[kCharacterCount];
	Character *_currentCharacter;
	int _pathEdgeBits;
	int _npcWalkPlanning;
	int _longestPathSteps;
	uint16 _walkLimits;
	int _scaleMode;
	uint16 _scaleTable[kScaleTableSize];
	// findWay's two detour tables, kept for the engine's life.
	int32 *_pathScratch1;
	int32 *_pathScratch2;

	TimerState _timers[kTimerCount];
	uint32 _timersDue;
	bool _textFadePending;
	uint16 _partnerFrameBackup;
	// 0 slow, 1 normal, 2 fast, 3 until a click.
	uint8 _textSpeedSetting;
	uint8 _sentenceColour[3];
	int8 _sentenceColourMark;
	uint8 _statusBit1StepPending;
	uint8 _statusBit5StepPending;
	// 0xFF: no conversation; else heads are drawn and the head timer runs.
	uint8 _chatCharNum;
	// The character (0 to 4) whose head talks, -1 none; its head frame.
	int8 _speakerCharNum;
	uint8 _headFrame;
	uint8 _headAnimPosition;
	int16 _brandonTint;

	uint8 *_shapeTable[kShapeTableSize];
	Movie *_movieObjects[kMovieObjects];
	uint8 *_itemBkgdBuffers[2];
	uint8 *_scrollUpButtonShapes[3];
	uint8 *_scrollDownButtonShapes[3];
	ItemRecord _itemTable[kItemCount];
	Room *_roomTable;
	int _roomTableSize;
	const char *const *_roomFilenameTable;
	int _roomFilenameTableSize;
	Shape *_defaultShapeTable;
	int _defaultShapeTableSize;
	const char *const *_characterImageTable;
	int _characterImageTableSize;
	int32 *_movFacingTable;
	byte _gameFlagBits[kGameFlagBytes];
	uint16 _brandonStatusBits;
	uint8 _brandonPoisonColourMap[256];
	int _poisonDeathCounter;
	int _textLanguage;

	bool _quitRequested;
	uint32 _eventPasses;
	bool _skipRequested;
	bool _introAborted;
	bool _slotZeroSaved;
	bool _loadMenuAtStart;
	bool _mouseButtonDown;
	bool _inputEnabled;
	bool _walkingForClick;
	bool _abortWalk;
	int8 _mouseItem;
	// The FM-Towns sound-effect bank in use.
	int32 _sfxBank;
	uint16 _frameMillis;
	uint16 _tickMillis;
	uint8 _deathHandler;
	int _scenePhasingFlag;
	int _roomColoursLoaded;
	// The id of the cursor shown: an item, -1 the pointer, -2 blocked, -3
	// to -6 the west, south, east and north arrows.
	int _cursorShown;
	// x1, y1, x2, y2 (inclusive) and the shape code of the entrance track.
	uint16 _entranceMouseCursorTracks[5];
	// The current room's north, east, south and west exits; 0xFFFF none.
	uint16 _currentExits[4];
	uint16 _currentRoom;
	RoomEntryPoint _roomEntries[4];
	int32 _nextEntryX, _nextEntryY;
	int _sceneFadeColours;
	int _sceneDissolve;
	int _sceneDissolveArg;
	bool _clickChangedScene;
	// The exit rectangle the room script made active, 0 when it has set
	// none since the room was entered.
	const int16 *_exitList;
	// The room script's exit rectangle: x1, y1, x2, y2, entry x, entry
	// y, room (0xFFFF: the exit of the facing), facing, walk out, walk in.
	int16 _specialExitList[kExitListSize];
	int _walkClickAbort;
	// Runs of consecutive up and down steps of each character, for the
	// choice between the side and the up or down walk cycle.
	uint8 _walkUpSteps[kCharacterCount];
	uint8 _walkDownSteps[kCharacterCount];
	// Set while a click is being handled; a click that takes over the
	// walk it started waits in _clickPending until that walk has returned.
	int _clickDepth;
	bool _clickPending;

	// Rectangles of the room where items may not be dropped; x1 -1 free.
	struct NoDropRect {
		int32 x1, y1, x2, y2;
	};
	NoDropRect _noDropRects[kNoDropRectCount];
	Button _buttonTable[kControlPanelButtons];
	Button *_buttonTableList[kControlPanelButtons];
	Button *_mainButtonList;
	uint8 _menuHasScrollButtons;
	bool _menuOpen;
	Button *_activeMenuButtons;
	Menu _menuTable[kMenuCount];
	// Item i of a menu clicks through button i; then the list's scroll
	// buttons.
	Button _menuButtons[kMenuItems];
	Button _scrollUpButton;
	Button _scrollDownButton;
	bool _menuRestoreBackground;
	bool _subMenuOpen;
	bool _subMenuCancelled;
	uint8 _topMenu;
	uint8 _lastKey;
	int8 _wheelDirection;
	uint32 _menuLastRefresh;
	const char *const *_guiStrings;
	int _guiStringsSize;
	const char *const *_configStrings;
	int _configStringsSize;
	const char *_voiceTextString;
	const char *_textSpeedString;
	const char *_onString;
	const char *_offString;
	const char *_onCDString;
	int _saveListOffset;
	int _selectedSaveSlot;
	char _saveDescription[32];
	const char *_firstSlotLabel;
	// A save's description is 31 bytes; one more ends it.
	char _saveRowNames[kSaveListRows][32];
	char _saveFileName[64];
	int32 _dropPlace;
	int32 _dropItemHeight;
	uint8 _effectFrame[kEffectFrameBufferSize];

	// The final scene.
	struct GemFade {
		uint16 operation, red, green, blue;
		uint32 nextTime;
	};
	struct BeadPlace {
		int16 x, y;
		int16 columns, height;
		int16 baseX, baseY;
		int16 pixelWidth;
		int16 hoverIndex;
	};
	struct MalcolmFrames {
		uint16 frame;
		uint32 nextTime;
		uint32 phaseEnd;
	};
	GemFade _gemFade;
	BeadPlace _bead;
	BeadStep _beadStep;
	uint32 _beadStepTime, _beadDiveTime;
	MalcolmFrames _malcolm;
	uint32 _malcolmTimer;
	uint8 *_endSequenceBackUpRect;
	int _beadHovering;
	int _beadShapeIndex;
	uint8 *_panPagesTable[kPanPages];
	WSAMovieV1 *_finalA, *_finalB, *_finalC;

private:
	void clearScriptsAndWorld();
	void resetPuzzleState();
	bool readSaveGame(Common::SeekableReadStream &in, SaveGameState &state);
	void applySaveGame(const SaveGameState &state);
	void quickSaveOrLoad(const Common::Event &event);
	void handleKeyPress(const Common::Event &event, bool isMainLoop);
	void handleButtonRelease();
	void setCharacterPositionHelper(int character, int32 *moveTableCursor);
	void walkOutOfRoom(int sceneId, int facing, int walkOut);
	// Runs a function of a started state to its end; false when the
	// module has no such function.
	bool runScriptFunction(ScriptRunState *state, int function);
	int clickEventHandler(int xpos, int ypos);
	void clickEventHandler2();
	bool processInputHelper(int xpos, int ypos);
	Room &checkedRoom(int room);
	const char *itemText(int table, int index);
	int runButtonCallback(Button *button);
	void showPlayerFrame(int frame);
	// The player's frames from from to to (either way), ticks each.
	void playPlayerFrames(int from, int to, int ticks);
	void beginSpecialAnimation(int table, int count, int width, int height, bool checkFlags = true, int flags = 0);
	void endSpecialAnimation(bool standAgain);
	bool finalSceneBlocksMagic() const;
	void playerSays(int table, int index, int voice);
	const char *listString(int table, int index);
	void setInvisibleLevel(int level);
	void wispPalette(int winterPalette);
	void drawJewelShapes(const uint16 *shapes, int jewel, int page);
	uint32 ticksFromNow(int ticks) const;
	void saveBeadBackground();
	void restoreBeadBackground();
	void drawBeadFrame(int frame);
	void drawNextBeadFrame(int limit);
	void moveBeadTo(int x, int y);
	void playFinalFrames(WSAMovieV1 *movie, int x, int y, int from, int to);
	bool showMalcolmFrame();
	WSAMovieV1 *openFinalMovie(const char *name);
	bool inFinalScene() const { return _characterList[0].sceneId == kFinalScene; }
	bool findDropSpot(int x, int y, int ignoredPlace, int &foundX, int &foundY);
	bool dropSpotFree(int x, int y, int ignoredPlace);
	void placeDroppedItem(int place, int item, int x, int y);
	int findItemAtPosExcept(int x, int y, int ignoredPlace);
	void backUpItemRect(int rect, int x, int y);
	void restoreItemRect(int rect, int x, int y);
	bool magicPosition(int slot, int &x, int &y);
	void drawMagicFrame(int effect, int frame, int x, int y, int colourIndex);
	// Frames from to to of an effect over rectangle 1, 4 ticks each, the
	// item underItem (-1 none) under them.
	void playMagicFrames(int effect, int from, int to, int x, int y, int colourIndex, int underItem);
	void runNpcScript(int character);
	void walkForClick(int xpos, int ypos);
};

class KyraEngine_v1 : public KyraEngine {
public:
	KyraEngine_v1(OSystem *system, const GameVariantFlags &flags) : KyraEngine(system, flags) {}

	// Game functions: flags, waiting, input and engine state.
	int o1_pauseTicks(ScriptRunState *script);
	int o1_queryGameFlag(ScriptRunState *script);
	int o1_setGameFlag(ScriptRunState *script);
	int o1_resetGameFlag(ScriptRunState *script);
	int o1_getElapsedSeconds(ScriptRunState *script);
	int o1_mouseIsPointer(ScriptRunState *script);
	int o1_setScenePhasingFlag(ScriptRunState *script);
	int o1_resetScenePhasingFlag(ScriptRunState *script);
	int o1_queryScenePhasingFlag(ScriptRunState *script);
	int o1_pauseSeconds(ScriptRunState *script);
	int o1_hideMouse(ScriptRunState *script);
	int o1_showMouse(ScriptRunState *script);
	int o1_random(ScriptRunState *script);
	int o1_getKey(ScriptRunState *script);
	int o1_setDeathHandlerFlag(ScriptRunState *script);
	int o1_setMousePos(ScriptRunState *script);
	int o1_getMouseState(ScriptRunState *script);
	int o1_setEntranceMouseCursorTrack(ScriptRunState *script);
	int o1_checkClickOnNPC(ScriptRunState *script);

	// Game functions: text, talk and sound.
	int o1_characterSays(ScriptRunState *script);
	int o1_playAdlibSound(ScriptRunState *script);
	int o1_playAdlibScore(ScriptRunState *script);
	int o1_customPrintTalkString(ScriptRunState *script);
	int o1_restoreCustomPrintBackground(ScriptRunState *script);
	int o1_printText(ScriptRunState *script);
	int o1_fatPrint(ScriptRunState *script);
	int o1_message(ScriptRunState *script);
	int o1_pauseMusicSeconds(ScriptRunState *script);
	int o1_setPaletteChangeFlag(ScriptRunState *script);
	int o1_vocUnload(ScriptRunState *script);
	int o1_vocLoad(ScriptRunState *script);
	int o1_dummy(ScriptRunState *script);

	// The functions the game calls that do nothing in any release.
	int o1_runNPCScript(ScriptRunState *script);
	int o1_runNPCSubscript(ScriptRunState *script);
	int o1_loadSoundFile(ScriptRunState *script);
	int o1_specificItemInInventory(ScriptRunState *script);
	int o1_mobileCharacterInScene(ScriptRunState *script);
	int o1_hideMobileCharacter(ScriptRunState *script);
	int o1_unhideMobileCharacter(ScriptRunState *script);
	int o1_pageFlip(ScriptRunState *script);
	int o1_addItemToInventory(ScriptRunState *script);
	int o1_intPrint(ScriptRunState *script);
	int o1_setPaletteRange(ScriptRunState *script);
	int o1_unusedFunction145(ScriptRunState *script);
	int o1_setPlayingLoop(ScriptRunState *script);
	int o1_unusedFunction149(ScriptRunState *script);
	int o1_resetMaskRegion(ScriptRunState *script);

	// Game functions: characters, walking and scaling.
	int o1_walkPlayerToPoint(ScriptRunState *script);
	int o1_setBrandonStatusBit(ScriptRunState *script);
	int o1_getCharactersLocation(ScriptRunState *script);
	int o1_setScaleMode(ScriptRunState *script);
	int o1_setSpecialEnterXAndY(ScriptRunState *script);
	int o1_getCharacterX(ScriptRunState *script);
	int o1_getCharacterY(ScriptRunState *script);
	int o1_changeCharactersXAndY(ScriptRunState *script);
	int o1_placeCharacterInOtherScene(ScriptRunState *script);
	int o1_setCharactersLocation(ScriptRunState *script);
	int o1_walkCharacterToPoint(ScriptRunState *script);
	int o1_setCharactersMovementDelay(ScriptRunState *script);
	int o1_getCharactersFacing(ScriptRunState *script);
	int o1_setCharactersCurrentFrame(ScriptRunState *script);
	int o1_getCharactersMovementDelay(ScriptRunState *script);
	int o1_queryBrandonStatusBit(ScriptRunState *script);
	int o1_resetScaleMode(ScriptRunState *script);
	int o1_getScaleDepthTableValue(ScriptRunState *script);
	int o1_setScaleDepthTableValue(ScriptRunState *script);

	// Game functions: items and puzzle state.
	int o1_magicInMouseItem(ScriptRunState *script);
	int o1_dropItemInScene(ScriptRunState *script);
	int o1_createMouseItem(ScriptRunState *script);
	int o1_destroyMouseItem(ScriptRunState *script);
	int o1_setBirthstoneGem(ScriptRunState *script);
	int o1_placeItemInGenericMapScene(ScriptRunState *script);
	int o1_magicOutMouseItem(ScriptRunState *script);
	int o1_placeItemInOffScene(ScriptRunState *script);
	int o1_wipeDownMouseItem(ScriptRunState *script);
	int o1_findBrightestFireberry(ScriptRunState *script);
	int o1_setFireberryGlowPalette(ScriptRunState *script);
	int o1_drawItemShapeIntoScene(ScriptRunState *script);
	int o1_getItemInMarbleVase(ScriptRunState *script);
	int o1_setItemInMarbleVase(ScriptRunState *script);
	int o1_getBirthstoneGem(ScriptRunState *script);
	int o1_getIdolGem(ScriptRunState *script);
	int o1_setIdolGem(ScriptRunState *script);
	int o1_totalItemsInScene(ScriptRunState *script);
	int o1_itemAppearsOnGround(ScriptRunState *script);
	int o1_itemOnGroundHere(ScriptRunState *script);
	int o1_queryCauldronState(ScriptRunState *script);
	int o1_setCauldronState(ScriptRunState *script);
	int o1_queryCrystalState(ScriptRunState *script);
	int o1_setCrystalState(ScriptRunState *script);
	int o1_getFoyerItem(ScriptRunState *script);
	int o1_setFoyerItem(ScriptRunState *script);
	int o1_setNoItemDropRegion(ScriptRunState *script);

	// Game functions: movies, palettes and pages.
	int o1_savePageToDisk(ScriptRunState *script);
	int o1_fadeSpecialPalette(ScriptRunState *script);
	int o1_openWSAFile(ScriptRunState *script);
	int o1_closeWSAFile(ScriptRunState *script);
	int o1_runWSAFromBeginningToEnd(ScriptRunState *script);
	int o1_displayWSAFrame(ScriptRunState *script);
	int o1_runWSAFrames(ScriptRunState *script);
	int o1_setCustomPaletteRange(ScriptRunState *script);
	int o1_loadPageFromDisk(ScriptRunState *script);
	int o1_copyWSARegion(ScriptRunState *script);
	int o1_displayWSAFrameOnHidPage(ScriptRunState *script);
	int o1_displayWSASequentialFrames(ScriptRunState *script);
	int o1_specialEventDisplayBrynnsNote(ScriptRunState *script);
	int o1_specialEventRemoveBrynnsNote(ScriptRunState *script);
	int o1_setLogicPage(ScriptRunState *script);
	int o1_makeAmuletAppear(ScriptRunState *script);
	int o1_shakeScreen(ScriptRunState *script);
	int o1_fadeEntirePalette(ScriptRunState *script);
	int o1_fillRect(ScriptRunState *script);

	// Game functions: the player's special animations and the amulet.
	int o1_forceBrandonToNormal(ScriptRunState *script);
	int o1_poisonDeathNow(ScriptRunState *script);
	int o1_poisonBrandonAndRemaps(ScriptRunState *script);
	int o1_walkMalcolmOn(ScriptRunState *script);
	int o1_dispelMagicAnimation(ScriptRunState *script);
	int o1_drinkPotionAnimation(ScriptRunState *script);
	int o1_createAmuletJewel(ScriptRunState *script);
	int o1_fillFlaskWithWater(ScriptRunState *script);
	int o1_playFluteAnimation(ScriptRunState *script);
	int o1_playWinterScrollSequence(ScriptRunState *script);
	int o1_brandonToStoneSequence(ScriptRunState *script);
	int o1_brandonHealingSequence(ScriptRunState *script);

	// Game functions: scenes, scene animations, the player's place and
	// size, the confirmation click.
	int o1_drawSceneAnimShape(ScriptRunState *script);
	int o1_setSpecialExitList(ScriptRunState *script);
	int o1_blockInWalkableRegion(ScriptRunState *script);
	int o1_blockOutWalkableRegion(ScriptRunState *script);
	int o1_drawAnimShapeIntoScene(ScriptRunState *script);
	int o1_sceneAnimOn(ScriptRunState *script);
	int o1_sceneAnimOff(ScriptRunState *script);
	int o1_runSceneAnimUntilDone(ScriptRunState *script);
	int o1_sceneToDirection(ScriptRunState *script);
	int o1_internalAnimOn(ScriptRunState *script);
	int o1_popBrandonIntoScene(ScriptRunState *script);
	int o1_restoreAllObjectBackgrounds(ScriptRunState *script);
	int o1_changeCharactersFacing(ScriptRunState *script);
	int o1_drawCharacterStanding(ScriptRunState *script);
	int o1_internalAnimOff(ScriptRunState *script);
	int o1_clearSceneAnimatorBeacon(ScriptRunState *script);
	int o1_querySceneAnimatorBeacon(ScriptRunState *script);
	int o1_refreshSceneAnimator(ScriptRunState *script);
	int o1_popMobileNPCIntoScene(ScriptRunState *script);
	int o1_preserveAllObjectBackgrounds(ScriptRunState *script);
	int o1_updateSceneAnimations(ScriptRunState *script);
	int o1_sceneAnimationActive(ScriptRunState *script);
	int o1_bkgdScrollSceneAndMasksRight(ScriptRunState *script);
	int o1_waitForConfirmationMouseClick(ScriptRunState *script);
	int o1_setSceneAnimCurrXY(ScriptRunState *script);
	int o1_restoreBrandonsMovementDelay(ScriptRunState *script);
	int o1_setNoDrawShapesFlag(ScriptRunState *script);
	int o1_shrinkBrandonDown(ScriptRunState *script);
	int o1_growBrandonUp(ScriptRunState *script);
	int o1_setBrandonScaleXAndY(ScriptRunState *script);

	// Game functions: scenes.
	int o1_phaseInSameScene(ScriptRunState *script);
	int o1_enterNewScene(ScriptRunState *script);
	int o1_setSceneFile(ScriptRunState *script);

protected:
	void setupOpcodeTable() override;

private:
	// The character numbered by argument n; null (and a warning) outside
	// the character list.
	Character *characterArg(ScriptRunState *script, int n);
	// The movie object numbered by argument n; null (and a warning)
	// outside the ten.
	Movie *movieArg(ScriptRunState *script, int n);
	// The scripts' pause: none when a skip is pending; the skip request
	// is spent either way.
	void pauseSeconds(int seconds);
	static bool pageArg(int page);
	static bool screenRectArg(int x, int y, int w, int h, const char *check);
	void placeMovie(Movie *movie, int x, int y, int page);
	void showMovieFrame(Movie *movie, int frame);
	// Waits until ticks have passed since shownAt, the scene animated (or
	// only the screen updated); a skip request ends it when skippable.
	void waitFrameTicks(uint32 shownAt, int ticks, bool skippable, bool animate);
	void displayMovieFrameAndWait(ScriptRunState *script, int page, bool fromCall);
	// The scene animation, sprite object or scene shape numbered by
	// argument n; null (and a warning) outside the tables.
	Sprite *sceneAnimArg(ScriptRunState *script, int n);
	AnimObject *spriteObjectArg(ScriptRunState *script, int n);
	const uint8 *sceneShapeArg(ScriptRunState *script, int n);
	void stepSceneAnimations();
	void drawShapeIntoScene(const uint8 *shape, int x, int y, int flags);
	void scalePlayer(int from, int to, bool shrink, int ticks);
};

class KyraEngine_v2 : public KyraEngine {
public:
	KyraEngine_v2(OSystem *system, const GameVariantFlags &flags);
	~KyraEngine_v2() override;
	int init() override;
	int go() override;

	typedef int (KyraEngine_v2::*SeqProc)(int counter);
	typedef int (KyraEngine_v2::*FrameProc)(int frame);
	// Sequences first to last (-1: the first only) of the intro's table,
	// until a skip.
	void seq_playSequences(int startSeq, int endSeq = -1);
	void seq_loadWSA(int wsaNum, const char *filename, int frameDelay, FrameProc callback = 0,
	                 const int8 *control = 0);
	void seq_unloadWSA(int wsaNum);
	void seq_playWSAs();
	void seq_resetAllChatEntries();
	void seq_setChatEntry(uint16 strIndex, uint16 posX, uint16 posY, int duration);
	void seq_showChats();
	void seq_waitForChatsToFinish();
	void seq_playIntroChat(uint8 chatNum);
	// A scene's last step: its captions end, its movies 1 to lastSlot go;
	// the sequence ends at once.
	int seq_endScene(int lastSlot);
	void seq_loadWSAAfterChats(int wsaNum, const char *filename, int frameDelay, FrameProc callback = 0,
	                           const int8 *control = 0);
	int seq_introWestwood(int counter);
	int seq_introtitle(int counter);
	int seq_introOverview(int counter);
	int seq_introLibrary(int counter);
	int seq_introHand(int counter);
	int seq_introOverviewOver1(int frame);
	int seq_introOverviewForest(int frame);
	int seq_introOverviewDragon(int frame);

	// The intro's captions: their number, and the ticks each stays.
	enum { kIntroStrings = 21, kIntroSounds = 47, kWSASlots = 8, kChatSlots = 10 };
	int captionDuration(int i) const { return i >= 0 && i < kIntroStrings ? _introStringsDuration[i] : 0; }
	// The text caption i shows ("" outside the table).
	static const char *captionText(int i);
	// The sequences played so far, in order.
	const Common::Array<int> &sequencesPlayed() const { return _sequencesPlayed; }

protected:
	void setupOpcodeTable() override {}

private:
	struct ActiveWSA {
		Movie *movie;
		uint16 currentFrame;
		uint16 endFrame;
		uint16 frameDelay;
		uint32 nextFrame;
		FrameProc callback;
		const int8 *control;
	};
	struct ActiveChat {
		uint16 strIndex;
		uint16 x, y;
		int32 duration;
		uint32 startTime;
	};

	uint8 *_gameShapes[50];
	uint8 *_mouseSHPBuf;
	int _introStringsDuration[kIntroStrings];
	ActiveWSA *_activeWSA;
	ActiveChat *_activeChat;
	Common::Array<int> _sequencesPlayed;
};

class SoundDigital;

class KyraEngine_v3 : public KyraEngine {
public:
	KyraEngine_v3(OSystem *system, const GameVariantFlags &flags);
	~KyraEngine_v3() override;
	int init() override;
	int go() override;

	Movie *createWSAMovie() override;
	void gui_resetMainMenuAnimation() override;
	void gui_updateMainMenuAnimation() override;

	// The name plus "0.VQA", from the game folder; a movie that does not
	// open is skipped.
	void playVQA(const char *name);
	void playMenuAudioFile();
	void playMusicTrack(int track, bool force);
	void stopMusicTrack();
	bool unkUpdate(bool force);
	void preinit();
	void realInit();

	// The shape pool: a table of 14-byte entries at its start (used ones
	// sorted by id), 16-byte blocks behind it.
	bool initTableBuffer(uint8 *buf, int size);
	void updateTableBuffer(uint8 *buf);
	int getTableSize(uint8 *buf);
	uint8 *allocTableSpace(uint8 *buf, int size, int id);
	int addShapeToTable(const uint8 *shapes, uint32 shapesSize, int id, int shapeNum);
	uint8 *findIdInTable(uint8 *buf, int id);
	uint8 *findShapeInTable(int id);
	void initItems();

	char *appendLanguage(char *buf, int lang, int bufSize);
	bool loadLanguageFile(const char *file, uint8 *&buffer);
	int getMaxFileSize(const char *file);

	SoundDigital *soundDigital() { return _soundDigital; }
	int musicChannel() const { return _musicSoundChannel; }
	int currentMusicTrack() const { return _curMusicTrack; }
	int menuLogoFrame() const { return _menuDirectionFrame; }
	uint8 *shapePool() { return _shapePoolBuffer; }
	const uint8 *itemBuffer1() const { return _itemBuffer1; }
	const uint8 *itemBuffer2() const { return _itemBuffer2; }
	const uint8 *gameShape(int i) const { return i >= 0 && i < 50 ? _gameShapes[i] : 0; }
	bool gameStarted() const { return _unkPage2 != 0; }

protected:
	void setupOpcodeTable() override {}

private:
	SoundDigital *_soundDigital;
	int _musicSoundChannel;
	const char *_menuAudioFile;
	int _curMusicTrack;
	Movie *_mainMenuLogo;
	int _menuDirectionFrame;
	int _menuDirectionDir;
	uint8 *_unkPage1;
	uint8 *_interfaceCPS1;
	uint8 *_interfaceCPS2;
	uint8 *_unkPage2;
	uint8 *_unkBuffer5;
	uint8 *_unkBuffer6;
	uint8 *_unkBuffer7;
	uint8 *_unkBuffer9;
	uint8 *_costpalData;
	uint8 *_unkWSAPtr;
	uint8 *_itemList;
	uint8 *_cCodeFile;
	uint8 *_scenesList;
	uint8 *_shapePoolBuffer;
	uint8 *_tableBuffer;
	uint8 *_itemBuffer1;
	uint8 *_itemBuffer2;
	uint8 *_mouseSHPBuf;
	uint32 _mouseSHPSize;
	uint8 *_gameShapes[50];
	uint32 _unkUpdateNext;
	bool _unkUpdateRunning;
};

} // End of namespace Kyra

#endif
