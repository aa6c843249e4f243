#ifndef TOUCHE_TOUCHE_H
#define TOUCHE_TOUCHE_H

// The engine of Touche: one data file holds every room, sprite, sequence,
// episode program, song and sound; speech comes from files beside it. All
// game state lives in this object, in fixed-size tables.

#include "common/array.h"
#include "common/events.h"
#include "common/file.h"
#include "common/random.h"
#include "common/rect.h"
#include "common/str.h"
#include "engines/engine.h"
#include "sound/mixer.h"

#include <new>
#include <string.h>

namespace Common {
class ReadStream;
class SeekableReadStream;
class WriteStream;
}

struct EnginePluginRecord;

namespace Touche {

EnginePluginRecord *registerPlugin();

class MidiPlayer;
}
class MidiDriver;
namespace Touche {

// A check on the game's data that failed where the engine can go on with a
// safe result: reported as the assertion it stands for, with the place.
#define TOUCHE_ASSERTION_WARNING(condition) \
	warning("Assertion failed %s (%s, %d)", condition, __FILE__, __LINE__)

enum {
	NUM_FLAGS = 2000,
	NUM_KEYCHARS = 32,
	NUM_SPRITES = 7,
	NUM_SEQUENCES = 7,
	NUM_TALK_ENTRIES = 16,
	NUM_CONVERSATION_CHOICES = 40,
	NUM_DIRTY_RECTS = 30,
	NUM_FLYING_ICONS = 4,
	NUM_INVENTORY_ITEMS = 100,
	NUM_DIRECTIONS = 135,
	kKeyCharStackSize = 40,
	kScriptStackSize = 500,
	kMaxPathPoints = 40,
	kMaxProgramDataSize = 61440,
	kSequenceDataSize = 16384,
	kSequenceReadSize = 16000,
	kIconWidth = 58,
	kIconHeight = 42,
	kIconBufferSize = 2436,
	kMenuKitSize = 5040,
	kConvKitSize = 12160,
	kScreenWidth = 640,
	kScreenHeight = 400,
	kRoomViewHeight = 352,
	kCurrentKeyCharOperand = 256
};

// Debug channels.
enum {
	kDebugEngine = 1 << 0,
	kDebugGraphics = 1 << 1,
	kDebugResource = 1 << 2,
	kDebugOpcodes = 1 << 3,
	kDebugUserIntf = 1 << 4
};

// Resource types of the data file, in the order of their offset tables.
enum ResourceType {
	kResBackdrop = 0,
	kResSequence,
	kResSpriteImage,
	kResIconImage,
	kResRoom,
	kResProgram,
	kResMusic,
	kResSound,
	kResourceTypeCount
};

// Bits of KeyChar::flags.
enum {
	kScriptStopped = 0x01,
	kScriptPaused = 0x02,
	kFollowing = 0x10
};

// Flags of _flagsTable that the engine itself reads or writes.
enum {
	kFlagEpisodeParam = 0,
	kFlagCurrentKeyChar = 104,
	kFlagHeldRoomPalette = 115,
	kFlagGivenItem = 117,
	kFlagMoneyHandedOver = 118,
	kFlagUsedObject = 119,
	kFlagKeyChar0Level = 176,
	kFlagDrawDirection = 266,
	kFlagNoRemap = 267,
	kFlagNoTrim = 268,
	kFlagFreezeRegions = 269,
	kFlagAmbientCount = 270,
	kFlagAmbientDelay = 271,
	kFlagAmbientExtraDelay = 272,
	kFlagAmbientSounds = 273,
	kFlagFlicker = 290,
	kFlagFlickerLevel = 291,
	kFlagFlickerExtraLevel = 292,
	kFlagFlickerDelay = 293,
	kFlagFlickerExtraDelay = 294,
	kFlagCounter1 = 295,
	kFlagCounter2 = 296,
	kFlagTalkCounter = 297,
	kFlagCountdown1 = 298,
	kFlagCountdown2 = 299,
	kFlagLastKey = 600,
	kFlagFadeStep = 603,
	kFlagNoWalkMasks = 604,
	kFlagFadeLevel = 605,
	kFlagFullHeightView = 606,
	kFlagFadeFirst = 607,
	kFlagFadeCount = 608,
	kFlagFadeUpperLimit = 609,
	kFlagFadeLowerLimit = 610,
	kFlagQuit = 611,
	kFlagRandomRange = 612,
	kFlagRandomValue = 613,
	kFlagScrollX = 614,
	kFlagScrollY = 615,
	kFlagFreezeScrolling = 616,
	kFlagSpeechGroup = 617,
	kFlagHideCursor = 618,
	kFlagMusic = 619,
	kFlagFrenchGame = 621,
	kFlagDebugKey = 777,
	kFlagTalkRange = 901,
	kFlagMarkWalkTargets = 902
};

struct KeyChar {
	uint16 num;
	uint16 flags;
	int16 stepIndex;
	int16 hoverTextNum;
	int16 walkNum;
	int16 spriteIndex;
	Common::Rect lastDrawnRect;
	Common::Rect drawnRect;
	int16 xPos, yPos, zPos;
	int16 lastX, lastY, lastZ, lastWalkNum;
	uint16 textColor;
	// inventoryItems, money, pointNum, walkBox and lastPointNum follow each
	// other: the scripts address them as eight words by index.
	int16 inventoryItems[4];
	int16 money;
	int16 pointNum;
	int16 walkBox;
	int16 lastPointNum;
	int16 anim;
	int16 facing;
	int16 stepDelay;
	int16 animQueue[16];
	int16 animQueueTail, animQueueHead;
	int16 talkAnimFirst, talkAnimCount;
	int16 idleAnimFirst, idleAnimCount;
	int16 rareAnimFirst, rareAnimCount;
	int16 followedKeyChar, followedPoint;
	uint16 sequenceSlot, sequenceOffset;
	int16 pathIndex;
	int16 pathPoints[kMaxPathPoints];
	uint16 scriptStart, scriptResume;
	// Index of the top cell in scriptStack; kKeyCharStackSize - 1 when empty.
	int16 scriptTop;
	int16 scriptDelay;
	int16 awaitedKeyChar;
	int16 awaitedState[3];
	int16 scriptStack[kKeyCharStackSize];

	int16 *itemWord(int index) { return &inventoryItems[0] + index; }
};

// The script machine's registers.
struct ScriptState {
	uint8 lastOpcode;
	uint32 offset;
	int16 currentKeyChar;
	// The stack in use and its top cell; cells grow towards index 0.
	int16 *stack;
	int stackSize;
	int stackTop;
	int16 stopMode;
	int16 sharedStack[kScriptStackSize];
};

enum {
	kStopKeepRunning = 0,
	kStopRestart = 1,
	kStopSuspend = 3
};

struct ProgramPointRecord {
	int16 x, y, z, pathRank;
};

struct ProgramWalkRecord {
	uint16 point1, point2;
	int16 clipRectNum;
	int16 maskArea1, maskArea2;
	int16 working;
};

struct Area {
	Common::Rect r;
	int16 sourceX, sourceY;
};

struct ProgramAreaRecord {
	Area area;
	int16 id, state, frameCount, frameIndex;
};

struct ProgramBackgroundRecord {
	Area area;
	int16 type, offset, parallaxMul, parallaxDiv;
};

struct ProgramHitBoxRecord {
	int16 item, talkNum;
	uint16 state;
	int16 labelNum, defaultLabelNum;
	int16 actions[8];
	Common::Rect rects[2];
};

struct ProgramActionScriptRecord {
	int16 objectNum, action, targetNum;
	uint16 offset;
};

struct ProgramConversationRecord {
	int16 num;
	uint16 offset;
	int16 msg;
};

struct ProgramKeyCharScriptRecord {
	int16 keyCharNum;
	uint16 offset;
};

struct SpriteSlot {
	uint32 size;
	byte *ptr;
	uint16 bitmapWidth, bitmapHeight;
	uint16 width, height;
};

struct SequenceSlot {
	int16 sprite;
	int16 seq;
};

struct InventoryState {
	int16 firstShown;
	int16 capacity;
	int16 perRow;
	int16 *items;
};

struct TalkEntry {
	int16 scriptKeyChar;
	int16 speakerKeyChar;
	int16 textNum;
};

struct ConversationChoice {
	int16 num;
	int16 textNum;
};

struct FlyingIcon {
	int16 num;
	int16 x, y;
	int16 dx, dy;
	int16 posNum;
	int16 startDelay;
	int16 stepsLeft;
	Common::Rect iconRect;
};

struct PanelButton {
	int32 x, y, w, h;
	int32 action;
	int32 textNum;
	int32 flags;
};

enum {
	kPanelButtonFrame = 1,
	kPanelButtonLabel = 2,
	kPanelButtonArrow = 4
};

enum PanelMode {
	kPanelMain = 0,
	kPanelLoadList = 1,
	kPanelSaveList = 2
};

enum {
	kMaxSaveSlots = 100,
	kSaveDescriptionLength = 32
};

struct PanelState {
	int mode;
	PanelButton *buttons;
	int buttonCount;
	bool quit;
	bool exit;
	bool slotUsed[kMaxSaveSlots];
	char slotDescriptions[kMaxSaveSlots][kSaveDescriptionLength + 1];
};

enum {
	kSaveGameVersion = 6,
	kNumPanelRects = 13
};

// A byte buffer owned by its holder, sized once (or grown, keeping what it
// held).
class ByteBuffer {
public:
	ByteBuffer() : _data(0), _size(0) {}
	~ByteBuffer() { delete[] _data; }
	void allocate(uint32 size) {
		delete[] _data;
		_data = size ? new byte[size]() : 0;
		_size = size;
	}
	void grow(uint32 size) {
		if (size <= _size)
			return;
		byte *data = new byte[size]();
		if (_size)
			memcpy(data, _data, _size);
		delete[] _data;
		_data = data;
		_size = size;
	}
	void clear() { allocate(0); }
	// As allocate, but false (and empty) when the memory cannot be had.
	bool tryAllocate(uint32 size) {
		delete[] _data;
		_data = size ? new (std::nothrow) byte[size]() : 0;
		_size = _data ? size : 0;
		return size == 0 || _data != 0;
	}
	byte *data() { return _data; }
	const byte *data() const { return _data; }
	uint32 size() const { return _size; }
	bool empty() const { return _size == 0; }

private:
	ByteBuffer(const ByteBuffer &);
	ByteBuffer &operator=(const ByteBuffer &);
	byte *_data;
	uint32 _size;
};

class ToucheEngine;
typedef void (ToucheEngine::*OpcodeProc)();

class ToucheEngine : public Engine {
public:
	explicit ToucheEngine(OSystem *system);
	~ToucheEngine() override;

	int init() override;
	int go() override;

	// --- start-up, main loop and cycle
	void runGameLoop();
	void resetGame();
	void loadSettings();
	void saveSettings();
	void pollInputEvents(bool handleKeys);
	void handleInputEvent(const Common::Event &event, bool handleKeys);
	// Takes the waiting events without acting on them: the next
	// pollInputEvents handles them first. A quit request sets flag 611.
	void holdInputEvents();
	void dispatchMouseInput(int flag);
	Common::Point getMousePos();
	void runCycle();
	void setupNewEpisode();
	int16 getRandomNumber(int max);
	// The scripts' flags, bounded: a number past the table reads 0 and
	// writes nothing.
	int16 getFlag(int num) const;
	void setFlagValue(int num, int16 value);

	// --- script machine
	void installOpcodes();
	void executeScriptOpcode(int16 keyChar);
	void runKeyCharScript(KeyChar *key);
	void runCurrentKeyCharScript(int mode);
	void runConversationScript(uint16 offset);
	void findConversationByNum(int16 num);
	bool restartKeyCharScriptOnAction(int action, int objectNum, int targetNum);
	uint16 keyCharScriptEntry(int keyChar);
	// Operand helpers of the opcode handlers.
	int16 readNextWord();
	uint8 readNextByte();
	int16 readKeyCharOperand();
	int16 &stackTop();
	int16 &stackBelowTop();
	void pushCell();
	void popCell();
	void failScript(const char *reason);

	// --- opcodes
	void op_nop();
	void op_jnz();
	void op_jz();
	void op_jmp();
	void op_true();
	void op_false();
	void op_push();
	void op_testFalse();
	void op_add();
	void op_sub();
	void op_mul();
	void op_div();
	void op_mod();
	void op_and();
	void op_or();
	void op_not();
	void op_testGreater();
	void op_testEquals();
	void op_testLower();
	void op_fetchScriptWord();
	void op_testGreaterOrEquals();
	void op_testLowerOrEquals();
	void op_testNotEquals();
	void op_endConversation();
	void op_stopScript();
	void op_getFlag();
	void op_setFlag();
	void op_fetchScriptByte();
	void op_getKeyCharWalkBox();
	void op_startSound();
	void op_moveKeyCharToPos();
	void op_loadRoom();
	void op_updateRoom();
	void op_startTalk();
	void op_setKeyCharBox();
	void op_initKeyCharScript();
	void op_loadSprite();
	void op_loadSequence();
	void op_setKeyCharFrame();
	void op_setKeyCharDirection();
	void op_clearConversationChoices();
	void op_addConversationChoice();
	void op_removeConversationChoice();
	void op_getInventoryItem();
	void op_setInventoryItem();
	void op_startEpisode();
	void op_setConversationNum();
	void op_enableInput();
	void op_disableInput();
	void op_faceKeyChar();
	void op_getKeyCharCurrentAnim();
	void op_getCurrentKeyChar();
	void op_isKeyCharActive();
	void op_setPalette();
	void op_changeWalkPath();
	void op_lockWalkPath();
	void op_initializeKeyChar();
	void op_setupWaitingKeyChars();
	void op_updateRoomAreas();
	void op_unlockWalkPath();
	void op_addItemToInventoryAndRedraw();
	void op_giveItemTo();
	void op_setHitBoxText();
	void op_fadePalette();
	void op_getInventoryItemFlags();
	void op_drawInventory();
	void op_stopKeyCharScript();
	void op_restartKeyCharScript();
	void op_getKeyCharCurrentWalkBox();
	void op_getKeyCharPointsDataNum();
	void op_setupFollowingKeyChar();
	void op_startAnimation();
	void op_setKeyCharTextColor();
	void op_startMusic();
	void op_sleep();
	void op_setKeyCharDelay();
	void op_lockHitBox();
	void op_removeItemFromInventory();
	void op_unlockHitBox();
	void op_addRoomArea();
	void op_setKeyCharFlags();
	void op_unsetKeyCharFlags();
	void op_drawSpriteOnBackdrop();
	void op_loadSpeechSegment();
	void op_startPaletteFadeIn();
	void op_startPaletteFadeOut();
	void op_setRoomAreaState();

	// --- key characters, scrolling and screen update
	// The key character numbered keyChar, or null (with the assertion's
	// warning, placed at the caller) when there is none.
	KeyChar *keyCharAt(int keyChar, const char *file = __builtin_FILE(), int line = __builtin_LINE());
	void initKeyCharScript(int keyChar, int16 spriteNum, int16 seqDataIndex, int16 seqDataOffs);
	void setKeyCharFrame(int keyChar, int16 type, int16 value1, int16 value2);
	void setKeyCharDirection(int keyChar, int16 dir);
	void setKeyCharTextColor(int keyChar, uint16 color);
	void pickIdleAnimation(KeyChar *key);
	void startTalkAnimation(int keyChar);
	void stopTalkAnimation(int keyChar);
	static int directionBetween(int x1, int y1, int z1, int x2, int y2, int z2);
	void checkJointWait();
	void resetDrawOrder();
	void sortKeyChars();
	void drawKeyChar(KeyChar *key);
	void buildSpriteScalingTable(int zoomFactor, int zoomValue);
	void resetDirtyRects();
	void markRectDirty(const Common::Rect &r);
	void flushDirtyRects();
	void copyViewToScreen();
	void copyOffscreenRect(int x, int y, int w, int h);
	void blankView();
	void copyRoomToOffscreen();
	bool scrollToKeyChar(int keyChar);
	void centerViewOnKeyChar(int keyChar);
	int viewHeight() const;

	// --- inventories, speech and conversations
	void initItemStates();
	void initInventories();
	void drawInventory(int index, bool force);
	void drawMoneyInInventory();
	void drawItemIcon(int x, int y, int num);
	void returnMoneyInHand();
	void openFrontInventorySlot(int inventory);
	// The inventory and conversation lookups warn, placed at the caller,
	// when the number names nothing.
	bool inventoryExists(int inventory, const char *file = __builtin_FILE(), int line = __builtin_LINE());
	const ProgramConversationRecord *conversationAt(int entry, const char *file = __builtin_FILE(), int line = __builtin_LINE());
	void addItemToInventory(int inventory, int16 item);
	void removeItemFromInventory(int inventory, int16 item);
	void packInventoryList(int inventory);
	void resetTalkQueue();
	// False when the talk table had no room and the line was dropped.
	bool queueTalk(int16 speaker, int16 textNum, int16 scriptKeyChar);
	void removeFromTalkTable(int keyChar);
	bool updateTalkTexts(int mode);
	const char *wrapSpeechText(int &y, int &h, const char *text);
	void drawCenteredText(uint16 color, int x, int y, const char *text);
	const char *getTextPointer(int num) const;
	int getTextWidth(int num) const;
	void clearConversationChoices();
	void addConversationChoice(int16 num);
	void removeConversationChoice(int16 num);
	void setupConversationScript(int row);
	void updateConversation();
	void showChoicesPanel();
	void drawChoiceLine(int row, uint16 color);
	void drawTextLine(uint16 color, int x, int y, int textNum);
	void clearConversationPanel();
	void scrollChoicesUp();
	void scrollChoicesDown();
	bool choiceHasText(int index) const;

	// --- palette effects, sound requests and flying icons
	void setPaletteRange(int first, int count, int r, int g, int b);
	void applyRoomPalette();
	void fadePalette(int first, int count, int level, int step, int steps);
	void stepPaletteFade();
	void flickerRoomPalette();
	void playAmbientSound();
	void startRequestedMusic();
	void startQueuedSound();
	void checkSpeechEnded();
	void clearFlyingIcons();
	void launchFlyingIcon(int16 num, int16 posNum, int16 keyChar, int16 startDelay);
	void updateFlyingIcons();
	void drawFlyingIcon(FlyingIcon *icon);
	void blitIconClipped(int x, int y, int w, int h, const byte *src, int srcX, int srcY, int color);
	void drawSpriteOnBackdrop(int num, int x, int y);

	// --- data file and resources
	void res_openArchive();
	// Ends the game with a clear error when the data file's tables or the
	// start episode's program lie outside it.
	void res_checkArchive();
	void res_checkEpisode(int num);
	void res_closeArchive();
	void res_allocateBuffers();
	void res_freeBuffers();
	uint32 res_getDataOffset(int type, int num, uint32 *size = 0);
	// Unpacks an image resource, its codes read as far as the file goes.
	bool res_loadImageAt(int type, int num, byte *dst, uint32 capacity, int &width, int &height);
	void res_loadMusic(int num);
	void res_loadSound(int priority, int num);
	void res_stopSoundEffect();
	void res_loadSequence(int num, int index);
	void res_loadProgram(int num);
	void res_decodeProgramData();
	uint32 programHeaderOffset(int index) const;
	bool res_loadImageData(int type, int num, byte *dst, uint32 capacity);
	void res_loadSpriteImage(int num, byte *dst, uint32 capacity);
	void res_loadSprite(int num, int index);
	void res_loadBackdrop(int num);
	void res_loadRoom(int num);
	void res_loadImage(int num, byte *dst);
	void res_loadSpeech(int num);
	void res_stopSpeech();
	void res_loadSpeechSegment(int num);
	void res_trimImage(byte *image, int width, int height);
	// Unpacks one image line of width pixels from codes into dst; false when
	// the codes end first, done then telling how many pixels were made.
	template<class Codes>
	bool res_unpackImageLine(Codes &codes, byte *dst, int width, int &done);

	// --- room areas, regions and cursor
	void redrawRoomRegion(int areaIndex, bool markForUpdate);
	void redrawBackgroundRegions();
	void addRoomArea(int num, int flag);
	void updateRoomAreas(int id, int mode);
	void setRoomAreaState(int id, int state);
	void findAndRedrawRoomRegion(int id);
	void updateRoomRegions();
	void setHitBoxLock(int item, bool lock);
	void hideHitBoxTexts();
	void showCursor(bool show);
	void setCursor(int num);
	void setDefaultCursor(int keyChar);
	void clearRoomAreaUpdateLog() { _roomAreaUpdateLog[0] = 1; }
	bool copyBackdropArea(const Area &area, const Common::Rect &screenRect, bool intoBackdrop, bool mark);

	// --- episodes, walk points and paths
	void setupEpisode(int num);
	void initKeyChars(int keyChar);
	void setKeyCharBox(int keyChar, int pointNum);
	int findWalkDataNum(int pointNum1, int pointNum2);
	void changeWalkPath(int pointNum1, int pointNum2, int16 value);
	void lockWalkPath(int pointNum1, int pointNum2);
	void unlockWalkPath(int pointNum1, int pointNum2);
	void resetPointsData(int16 value);
	bool sortPointsData(int walkNum, int pointNum);
	void markReachablePoints(int keyChar);
	void buildWalkPointsList(int keyChar);
	void buildWalkPath(int dstX, int dstY, int keyChar);
	ProgramPointRecord *pointAt(int num);
	ProgramWalkRecord *walkAt(int num);

	// --- key-character movement and frames
	void waitForKeyCharPosition(int index);
	Common::Rect animateKeyChar(byte *dst, int dstPitch, KeyChar *key);
	void updateKeyCharWalkPath(KeyChar *key, int16 dx, int16 dy, int16 dz);
	void alignKeyCharToWalk(KeyChar *key, int axis);
	void chooseKeyCharAnimation(KeyChar *key, int keyCharIndex);
	int16 readSequenceWord(int slot, uint32 offset) const;
	bool keyChar0FrameLevelAllows(int frame) const;

	// --- room and panel mouse input
	void setupPanelRects();
	void handleMouseInRoom(int flag);
	void handleMouseInPanel(int flag);
	void handleLeftClickOnInventory();
	void handleRightClickOnInventory();
	int handleActionMenu(const int16 *actions, int x, int y, int16 titleNum);
	void drawHoverText(ProgramHitBoxRecord *hitBox, int16 textNum, const Common::Point &mouse, bool holdingObject);

	// --- options panel and status line
	void runOptionsPanel(int forceDisplay);
	void selectPanelButtons(PanelState *menu, int mode);
	void drawOptionsPanel(PanelState *menu);
	void drawPanelButton(const PanelButton &button);
	void drawPanelArrow(byte *dst, int pitch, int x, int y, int dir, int color);
	void doPanelAction(PanelState *menu, int action);
	void drawMenuFrame(int x, int y, int w, int h);
	void drawChoicesPanelBackground();
	void drawChoicesPanelStrip(int y, int srcX, int srcY);
	void showStatusLine(const char *str);
	void clearStatusLine();
	bool displayQuitDialog();
	void displayTextMode(int num);

	// --- saved games
	Common::String makeGameStateFileName(int slot, bool prefixOnly) const;
	bool storeGameState(int slot, const char *description);
	bool restoreGameState(int slot);
	void readGameStateTitle(int slot, char *buffer, int length);
	void writeGameStateBody(Common::WriteStream *stream);
	bool readGameStateBody(Common::SeekableReadStream *stream);

	// --- state (public: the tests and the harnesses read it as the scripts do)
	MidiPlayer *_musicPlayer;
	MidiDriver *_musicDriver;
	int _gameLanguage;
	Common::RandomSource _random;
	bool _leftButtonDown, _rightButtonDown;
	enum { kMaxHeldEvents = 32 };
	Common::Event _heldEvents[kMaxHeldEvents];
	int _heldEventCount, _heldEventNext;
	int _inputDisableCount;
	bool _inventoryHidden;
	bool _quitDialogEnabled;

	int _flickerCounter, _ambientSoundCounter;
	int _requestedMusicNum, _playingMusicNum;
	int _queuedSoundNum, _queuedSoundDelay, _queuedSoundPriority;
	bool _speechActive;
	Audio::SoundHandle _soundHandle, _voiceHandle;

	InventoryState _inventories[3];
	int16 _inventoryList0[101], _inventoryList1[101], _inventoryList2[7];
	int16 _itemStateTable[NUM_INVENTORY_ITEMS];
	int _shownInventory;
	int _moneyInHand;

	int _speechTextMode;

	TalkEntry _talkLines[NUM_TALK_ENTRIES];
	int _talkListHead, _talkListEnd;
	int _lastTalkSpeaker, _lastTalkScriptKeyChar, _lastTalkTextNum;
	int _talkTimer;
	bool _talkLineStarted, _talkSkipped, _talkTextShown, _talkRectPending;
	int _talkingKeyChar;
	Common::Rect _talkRect, _lastTalkRect;
	int _hoverTextHoldOff;

	ConversationChoice _choices[NUM_CONVERSATION_CHOICES];
	bool _choicesChanged;
	int _choiceScrollOffset;
	int _currentConversationIndex;
	int _pendingConversationNum;
	bool _choicesExhausted;
	bool _conversationPanelClear;
	int _highlightedChoice;

	int16 _flagsTable[NUM_FLAGS];
	KeyChar _keyCharsTable[NUM_KEYCHARS];
	KeyChar *_drawOrder[NUM_KEYCHARS];
	int _currentKeyCharNum;
	int _newEpisodeNum;
	int _episodeNum;
	int _giveItemKeyCharNum, _giveItemTarget, _giveItemCounter;
	int _waitingKeyCharA, _waitingKeyCharB, _waitingScriptKeyChar;
	bool _fastWalk;
	bool _fastCycleMode;
	FlyingIcon _flyingIcons[NUM_FLYING_ICONS];

	ScriptState _scriptState;
	const OpcodeProc *_opcodeTable;
	int _opcodeCount;

	// data file and speech
	Common::File _dataFile;
	uint32 _dataFileSize;
	// The offset tables of the resource types, from the data file's bytes
	// kResourceTablesStart to kResourceTablesEnd, read at the first lookup
	// after the file opens; _resourceTablesHeld of their bytes were there.
	enum { kResourceTablesStart = 72, kResourceTablesEnd = 3600 };
	byte _resourceTables[kResourceTablesEnd - kResourceTablesStart];
	uint32 _resourceTablesHeld;
	bool _resourceTablesRead;
	Common::File _speechFiles[2];
	int _compressedSpeechIndex;
	ByteBuffer _globalTexts;
	byte *_backdropPixels;
	uint32 _backdropBufferSize;
	byte *_menuKitImage;
	byte *_convKitImage;
	byte *_sequenceData[NUM_SEQUENCES];
	byte *_programData;
	uint32 _programDataSize;
	byte *_cursorImage;
	byte *_objectData;
	byte *_composeBuffer;
	SpriteSlot _spriteSlots[NUM_SPRITES];
	SequenceSlot _sequenceSlots[NUM_SEQUENCES];
	int _backdropWidth, _backdropHeight;
	int _imageWidth, _imageHeight;
	int _scrollableWidth;
	int _roomNum;
	byte _roomPalette[256 * 4];
	int _headerBackdropWidth, _headerBackdropHeight;

	// program tables
	uint32 _programTextOffset;
	uint32 _programCodeOffset;
	Common::Array<Common::Rect> _programClipRectsTable;
	Common::Array<ProgramPointRecord> _programPointsTable;
	Common::Array<ProgramWalkRecord> _programWalksTable;
	Common::Array<ProgramAreaRecord> _programAreasTable;
	Common::Array<ProgramBackgroundRecord> _programBackgroundsTable;
	Common::Array<ProgramHitBoxRecord> _programHitBoxesTable;
	Common::Array<ProgramActionScriptRecord> _programActionScriptsTable;
	Common::Array<ProgramConversationRecord> _programConversationsTable;
	Common::Array<ProgramKeyCharScriptRecord> _programKeyCharScriptsTable;

	byte _roomAreaUpdateLog[200];
	int _cursorObject;

	int16 _scaledOffsets[1000];
	int16 _sourceOffsets[1000];
	int16 _scrollTargetX;

	Common::Rect _panelRects[kNumPanelRects];
	Common::Rect _panelRect;

	int _saveListPage, _saveListSlot;

	const Common::Rect _screenBounds;
	Common::Rect _roomViewRect;
	bool _roomRedrawPending;
	int _fullScreenRedraw;
	int _panelRedrawCount;
	Common::Rect _dirtyRects[NUM_DIRTY_RECTS];
	int _dirtyRectCount;

	// How many opcodes one slice may run before it is taken for a script
	// that never ends.
	int _maxOpcodesPerSlice;
	Common::String target() const { return _target; }
};

} // End of namespace Touche

#endif
