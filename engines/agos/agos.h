#ifndef AGOS_AGOS_H
#define AGOS_AGOS_H

#include "common/array.h"
#include "common/random.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"
#include "engines/agos/detection.h"
#include "engines/agos/intern.h"
#include "engines/agos/midi.h"
#include "sound/mixer.h"
#include "engines/engine.h"

namespace Common {
class ReadStream;
class WriteStream;
class SeekableReadStream;
class File;
}

namespace AGOS {

class AGOSEngine;
class Sound;
struct PauseBoxes;

// Bytes a text image clears before its text is drawn: image 1 and the others.
struct TextImageClear {
	uint first, others;
};

// One entry of a game's script opcode table: the handler and its name.
struct OpcodeEntry {
	void (AGOSEngine::*proc)();
	const char *desc;
};

// A subroutine started after a number of seconds of game time.
struct TimeEvent {
	uint32 time;
	uint16 subroutineId;
	TimeEvent *next;
};

// Where a text location of the later games' screen texts lies.
struct ScreenTextPlace {
	uint16 x, y, width;
};

// The base names the sound manager turns into the effects and speech file
// names; an empty text means the game has no such file.
struct GameSoundFileNames {
	const char *effects;
	const char *speech;
};

// A video window: x and width in units of 16 pixels, y and height in pixels.
struct VideoWindow {
	uint16 x, y, width, height;
};

enum {
	kVideoWindowCount = 32,
	kPresetVideoWindowCount = 5,
	kHebrewCharWidthCount = 32,
	kZoneCount = 450,
	kVgaSpriteCount = 200,
	kVgaTimerCount = 205,
	kVgaWaitCount = 60,
	kObjectArrayCount = 50,
	kVgaOpcodeSlots = 100,
	kRestoreListCount = 60,
	kPaletteBytes = 256 * 4
};

// The files of one loaded zone in the VGA heap; null when not loaded.
struct VgaZone {
	byte *vgaFile1, *vgaFile1End;
	byte *vgaFile2, *vgaFile2End;
	byte *sfxFile, *sfxFileEnd;
};

// A running sprite; the list ends at the first record whose id is 0.
struct VgaSprite {
	uint16 id;
	int16 image;
	uint16 palette;
	int16 x, y;
	uint16 flags;
	uint16 priority;
	uint16 windowNum;
	uint16 zoneNum;
};

// A VGA script waiting for its time; the list ends at a delay of 0.
struct VgaTimer {
	int16 delay;
	const byte *codePtr;
	uint16 id;
	uint16 zoneNum;
	uint8 type;
	uint32 pass;  // the pass of the timer list that added it
};

// A VGA script parked until a sprite ends or a sync value comes.
struct VgaWaitEntry {
	uint16 ident;
	const byte *codePtr;
	uint16 id;
	uint16 zoneNum;
};

// What one sprite image needs while it is drawn.
struct ImageDrawState {
	int16 image;
	uint16 flags;
	uint8 palette, paletteMod;
	int16 x, y;
	uint16 width, height;
	uint16 drawWidth, drawHeight;
	uint16 xSkip, ySkip;
	byte *surf2Addr;
	uint32 surf2Pitch;
	int16 surf2X, surf2Y;  // where the destination's origin lies on surf2
	byte *surfAddr;
	uint32 surfPitch;
	uint16 dl, dh;
	const byte *srcPtr, *srcEnd;
	uint32 srcPitch;      // rows of a background being restored
	uint16 runLeft;       // what the decoder's last code has still to give
	bool runLiteral;
	byte depackDest[480];
};

class AGOSEngine;
typedef void (AGOSEngine::*VgaOpcodeProc)();
struct VgaOpcodeRow;

// Bits of _lockWord: while any but the display lock is set, a VGA tick
// only counts.
enum {
	kLockTimers = 0x01,
	kLockTick = 0x02,
	kLockReset = 0x08,
	kLockDisplay = 0x10,
	kLockWindowImage = 0x20,
	kLockAnimate = 0x40,
	kLockLoadZone = 0x80,
	kLockSaving = 0x100,
	kLockIcon = 0x8000,
	kLockIdleMask = 0x80E9
};

// What a VGA timer record does when it is due.
enum {
	kContinueScriptEvent = 0,
	kScrollEvent = 1,
	kDisplayEvent = 2
};

// A sprite rectangle to restore from the background before the next frame.
struct RestoreRecord {
	const byte *background;
	uint16 x, y;
	uint16 width, height;
	uint16 windowNum;
	uint16 id;
};

// The engine of every game of the family; the per-game classes below each
// override only where their game differs from the one before.
class MoviePlayer;

class AGOSEngine : public Engine {
	friend bool detectGameForTarget(AGOSEngine *engine);
	// The movies draw into the screen buffers and end the fade that follows.
	friend class MoviePlayer;

public:
	explicit AGOSEngine(OSystem *syst);
	~AGOSEngine() override;

	int init() override;
	int go() override;
	GUI::Debugger *getDebugger() override;

	// The start-up after detection, for a release chosen by the caller.
	void setGameDescription(const AGOSGameDescription *desc) { _gameDescription = desc; }
	int setUpGame();

	int getGameType() const { return _gameDescription->gameType; }
	int getGameId() const { return _gameDescription->gameId; }
	uint32 getFeatures() const { return _gameDescription->features; }
	const char *getExtra() const { return _gameDescription->desc.extra; }
	int32 getLanguage() const { return _gameDescription->desc.language; }
	int32 getPlatform() const { return _gameDescription->desc.platform; }
	// The name of the row's first file of that role, null when it has none.
	const char *getFileName(int type) const;

	// Big-endian except in the games whose graphics are little-endian.
	uint16 readGameWord(const byte *p) const;
	uint32 readGameLong(const byte *p) const;
	uint16 gameWord(uint16 nativeLittleEndianValue) const;

	// The settings and buffers a caller can look at after init.
	uint16 screenWidth() const { return _screenWidth; }
	uint16 screenHeight() const { return _screenHeight; }
	bool speech() const { return _speech; }
	bool subtitles() const { return _subtitles; }
	bool nativeMT32() const { return _nativeMT32; }
	int32 language() const { return _language; }
	const VideoWindow &videoWindow(int n) const { return _videoWindows[n]; }
	int numVars() const { return _numVars; }
	uint32 itemHeapSize() const { return _itemHeapSize; }
	uint32 tableHeapSize() const { return _tableHeapSize; }
	uint32 vgaHeapSize() const { return _vgaHeapSize; }
	// A smaller VGA heap than the game's, made again before the first
	// block: tests and fuzz harnesses wrap the ring after a few files.
	void setVgaHeapSize(uint32 size);
	uint16 musicIndexBase() const { return _musicIndexBase; }
	const GameSoundFileNames *soundFileNames() const { return _soundFileNames; }
	bool debugMode() const { return _debugMode; }
	void setDebugMode(bool on) { _debugMode = on; }
	uint lastSubroutineId() const { return _lastSubroutineId; }
	// The bit flags of the game's bit arrays, numbered from 0.
	uint bitFlagCount() const { return 16u * (uint)_bitFlagWords; }
	// 0 none, else the debug level (2 to 5) whose dump it turns on.
	int dumpLevel() const;
	bool quitRequested() const { return _quitRequested; }

	// Game database and resource files (res.cpp). The readers over game
	// data say false on damaged data and leave its reason in dataFault();
	// the loaders that the game needs turn that into a fatal error.
	void loadGamePcFile();
	bool readGameDatabase(Common::SeekableReadStream &in);
	int allocGamePcVars(Common::SeekableReadStream &in);
	bool readGamePcText(Common::SeekableReadStream &in);
	bool readItemRecord(Common::SeekableReadStream &in, Item *item);
	bool readItemChildren(Common::SeekableReadStream &in, Item *item, uint type);
	uint16 readItemId(Common::SeekableReadStream &in);
	bool checkItemTree();
	void openGameFile();
	bool readGameOffsets(const byte *table, uint32 size);
	void readGameFile(byte *dst, uint32 offset, uint32 size);
	uint32 gameOffsetCount() const { return _gameOffsetCount; }
	uint32 gameOffset(uint32 n) const { return n < _gameOffsetCount ? _gameOffsets[n] : 0; }
	// The bytes of a whole file, unpacked when the release packs it; null
	// with dataFault() set when it cannot be read or unpacked. When memory
	// runs out the program stops with outOfMemory, or the reason goes to
	// dataFault() without one.
	byte *readWholeFile(const char *name, uint32 &size, bool crunched, const char *outOfMemory = nullptr);
	Common::String vgaFileName(uint zone, uint part) const;
	Common::String simonVgaFileName(uint resource) const;
	const Common::String &dataFault() const { return _dataFault; }
	const byte *tableListData() const { return _tableListData; }
	uint32 tableListSize() const { return _tableListSize; }
	const byte *roomListData() const { return _roomListData; }
	const byte *iconData() const { return _iconData; }
	uint32 iconDataSize() const { return _iconDataSize; }
	void loadIcons();
	void loadIconDataFromZone();
	// Bundle resource n, or its file of its own, into the VGA heap.
	void loadSimonVGAFile(uint resource);
	// The zlib-packed releases: a record of an index file, and its data.
	bool loadOffsets(const char *indexFile, uint record, uint &file, uint32 &offset, uint32 &packedSize, uint32 &unpackedSize);
	void decompressData(const char *fileName, byte *dst, uint32 offset, uint32 packedSize, uint32 unpackedSize);
	// The unpacked bytes of an index record, null for a removed one.
	byte *readPackedEntry(const char *indexFile, const char *dataFormat, uint record, uint32 &size);

	// Item tree and item properties (items.cpp).
	Item *derefItem(uint item) const;
	uint itemPtrToID(const Item *item) const;
	Item *playerItem() { return _playerItem ? _playerItem : &_placeholderItem1; }
	Item *storedItem(uint slot) const { return slot < _storedItems.size() ? _storedItems[slot] : nullptr; }
	void storeItem(uint slot, Item *item) {
		if (slot < _storedItems.size())
			_storedItems[slot] = item;
	}
	uint itemArraySize() const { return _itemArraySize; }
	uint itemArrayInited() const { return _itemArrayInited; }
	uint32 itemHeapUsed() const { return _itemHeapUsed; }
	// The item records live beside the heap, which counts what the games'
	// own records would take of it: the overflow comes where it always did.
	void createItemHeap();
	bool allocateItem(uint32 size);
	void createPlayer();
	void storeItemState(Item *item, int value) { item->state = (int16)value; }
	ItemProperty *addProperty(Item *item, uint type, ItemProperty *record, uint32 size);
	ItemProperty *findProperty(Item *item, uint type) const;
	bool hasRoomProperty(Item *item) const { return findProperty(item, kRoomType) != nullptr; }
	bool hasObjectProperty(Item *item) const { return findProperty(item, kObjectType) != nullptr; }
	bool hasPlayerProperty(Item *item) const { return findProperty(item, kPlayerType) != nullptr; }
	static uint getObjectParamOffset(const ObjectProperty *object, uint32 bit);
	int readUserFlag(Item *item, int n) const;
	void writeUserFlag(Item *item, int n, int value);
	int readUserFlagChecked(Item *item, int n) const;
	uint readUserItem(Item *item, int n) const;
	void writeUserItem(Item *item, int n, uint value);
	uint getItemIcon(Item *item) const;
	bool hasIcon(Item *item) const;
	void unlinkItem(Item *item);
	void linkItemFirst(Item *item, Item *parent);
	void setItemParent(Item *item, Item *parent);
	void moveItemSilently(Item *item, Item *parent);
	void refreshInventoriesOf(Item *item);
	Item *findFirstChildOfClass(Item *parent, uint mask);
	Item *findNextChildOfClass(uint mask);
	bool matchesNounAdjective(const Item *item, int adjective, int noun) const;
	Item *findFirstItemByName(int adjective, int noun) const;
	Item *findNextItemByName(Item *after, int adjective, int noun) const;
	bool isAncestor(Item *a, Item *b) const;
	int itemWeight(Item *item) const;
	int totalWeight(Item *item);
	int itemSizeAtDepth(Item *item, int depth);
	int contentsSize(Item *item);
	int checkPlacement(Item *item, Item *container);
	Item *readItemArg();
	Item *readItemArgLenient();
	uint readItemNumberArg();

	// Subroutine tables (subroutine.cpp).
	uint32 tableHeapUsed() const { return _tableHeapUsed; }
	// Whether the subroutine is in memory now, without loading it.
	bool subroutineLoaded(uint id) const { return findLoadedSubroutine(id) != nullptr; }
	Subroutine *getSubroutineByID(uint id);
	bool loadSubroutines(Common::ReadStream &in);
	virtual bool loadTablesIntoMem(uint id);
	bool loadXTablesIntoMem(uint id);
	// The table list as the list file gives it, the tables loaded so far
	// staying resident.
	void setTableList(const byte *data, uint32 size);
	// Simon's effects that go with a table file.
	void loadTableEffects(const char *tableName);
	Subroutine *subroutineAt(uint32 offset) const;
	ScriptLine *lineAt(Subroutine *sub, uint offset) const;
	// A line of codeSize bytes of code linked in as the where-th line's
	// successor (0: the first line; past the count: the last).
	ScriptLine *newScriptLine(Subroutine *sub, uint where, uint32 codeSize);
	const byte *lineCode(Subroutine *sub, ScriptLine *line) const;
	// The argument letters of an opcode in this game's format table, null
	// when the opcode has no entry.
	const char *opcodeFormat(uint opcode) const;

	// Text resources (string.cpp).
	const byte *fetchString(uint id);
	const ScreenTextPlace *getTextLocation(uint n);
	uint stringCount() const { return _stringCount; }
	// Where the text stops fitting in maxWidth pixels of speech-width
	// characters, and the width of what fits before it.
	// The strip list naming the text files of the ids from 0x8000 up.
	void setStrippedText(const byte *data, uint32 size);
	static uint measureText(const byte *text, uint maxWidth, uint &width);
	static uint speechCharWidth(byte c);
	// The name of a numbered hit area or of an item, shown where the game
	// shows names; true when something was shown.
	bool printVerbName(uint n, int x, int y);
	bool printItemName(Item *item, int x, int y);
	bool showName(const byte *text, int x, int y);
	void setHitAreaText(uint n, uint16 stringId);
	uint hitAreaText(uint n) const { return n < _hitAreaText.size() ? _hitAreaText[n] : 0; }

	// The script machine (script.cpp).
	int runSubroutine(Subroutine *sub);
	int callSubroutine(Subroutine *sub) { return runSubroutine(sub); }
	int runLine();
	bool lineMatchesCommand(ScriptLine *line, Subroutine *sub) const;
	virtual void runOpcode(uint opcode);
	void runStartSubroutine();
	// Stops the speech, runs the tidying script and ends the running line.
	void abortCutscene();
	int readVariable(uint n) const;
	void writeVariable(uint n, uint value);
	int testBitFlag(uint n) const;
	void changeBitFlag(uint n, int value);
	// The word that holds flags index * 16 to index * 16 + 15, or null past the arrays.
	uint16 *bitFlagWord(uint index) const;
	void signalSync(uint16 value);
	// A script's stop of a sprite: the pointer handler stays off the
	// sprite table meanwhile.
	void stopAnimation(uint16 sprite);
	void stopAnimationOfZone(uint16 zone, uint16 sprite);
	void stopAnimate(uint16 zone, uint16 sprite);
	void waitForSync(uint16 value);
	void setCommand(int verb, int noun1, int noun2) { _commandVerb = verb; _commandNoun1 = noun1; _commandNoun2 = noun2; }
	void setCommandItems(Item *subject, Item *object) { _commandItem1 = subject; _commandItem2 = object; }
	Item *commandItem(int n) const { return n == 1 ? _commandItem1 : _commandItem2; }
	uint opcodeCount() const { return _opcodeCount; }
	const OpcodeEntry *opcodeTable() const { return _opcodes; }

	Sound *sound() const { return _sound; }
	MoviePlayer *moviePlayer() const { return _moviePlayer; }
	MidiPlayer &midi() { return _midi; }
	void loadMusic(uint music);
	// An Amiga module of ProTracker music.
	void loadModule(uint track);
	// A short MIDI sting of the sting file the scripts chose.
	void playSting(uint sting);
	void setStingFileNumber(int n) { _stingFileNumber = n; }
	// Plays a whole WAV file as an effect.
	void loadSound(const char *fileName);
	// A sound of the later games: dimp's files, else the zone's sounds;
	// type 3 the sound loop, 2 the ambience, else an effect.
	void loadSound(uint sound, int pan, int vol, uint type);
	void loadVoice(uint speech);
	// Speech with its talk animation, and the end of a line cut short.
	void playSpeech(uint speech, uint vgaSpriteId);
	void skipSpeech();
	bool seekBundleEntry(uint entry, byte *head);
	int16 nextMusic() const { return _nextMusic; }
	bool loadVGASoundFile(uint zone, uint type);

	// Zones and the VGA heap (zones.cpp).
	void allocateVgaHeap();
	void loadZone(uint zoneNum);
	byte *allocateBlock(uint32 size);
	// The block the last allocateBlock gave.
	const byte *newBlockStart() const { return _newBlockStart; }
	const byte *newBlockEnd() const { return _newBlockEnd; }
	void freezeBottom();
	void unfreezeAllZones();
	const VgaZone &zone(uint n) const { return _vgaBufferPointers[n]; }
	byte *loadVGAVideoFile(uint zone, uint part);
	// Where the next block goes.
	const byte *vgaHeapNext() const { return _vgaHeapNext; }
	void setKeepZone(uint16 zoneNum) { _keepZone = zoneNum; }

	// VGA scripts (vga.cpp).
	void setupVgaOpcodes();
	void runVgaScript();
	void addVgaEvent(uint16 delay, const byte *codePtr, uint16 id, uint16 zoneNum, uint8 type);
	void deleteVgaEvent(VgaTimer *vte);
	void processVgaEvents();
	void animateEvent(const byte *codePtr, uint16 id, uint16 zoneNum);
	// One step of the scrolling a type-1 timer record runs.
	void scrollEvent();
	// Whether a sprite above 99 of the zone in variable 999 has a timer.
	bool vgaEventPending();
	uint32 vgaTickTotal() const { return _vgaTickTotal; }
	uint16 timerTickCount() const { return _timerTickCount; }
	int16 superRoomIndex() const { return _superRoomIndex; }
	int16 chanceModifier() const { return _chanceModifier; }
	uint quickSlot() const { return _quickSlot; }
	const Common::String &quickSaveName() const { return _quickSaveName; }
	byte quickRequest() const { return _quickRequest; }
	byte keyPressed() const { return _keyPressed; }
	void setChanceModifier(int16 m) { _chanceModifier = m; }
	void setSuperRoomIndex(int16 n) { _superRoomIndex = n; }
	int16 scrollX() const { return _scrollX; }
	int16 scrollY() const { return _scrollY; }
	int16 scrollYMax() const { return _scrollYMax; }
	int16 scrollXMax() const { return _scrollXMax; }
	const byte *window4Buffer() const { return _window4BackScn; }
	const byte *backBuffer() const { return _backBuf; }
	int16 scrollFlag() const { return _scrollFlag; }
	int16 scrollLastStep() const { return _scrollLastStep; }
	void setScroll(int16 x, int16 xMax) { _scrollX = x; _scrollXMax = xMax; }
	void setScrollY(int16 y, int16 yMax) { _scrollY = y; _scrollYMax = yMax; }
	// The Feeble Files' scale opcode: the line of natural size and the
	// growth per line below it.
	void setScale(int16 baseY, float scale) { _baseY = baseY; _scale = scale; }
	void makeZoneCurrent(uint16 zoneNum);
	// One of a zone's files made current, the others left as they are.
	void selectZoneScripts(uint16 zoneNum);
	void selectZoneImages(uint16 zoneNum);
	void selectZoneSfx(uint16 zoneNum);
	const VgaZone &zoneOrFirst(uint16 zoneNum) const;
	const VgaSprite *vgaSprites() const { return _vgaSprites; }
	uint vgaSpriteCount() const;
	const VgaTimer *vgaTimers() const { return _vgaTimers; }
	bool isSpriteLoaded(uint16 id, uint16 zoneNum) const;
	uint16 vcReadVar(uint n);
	void vcWriteVar(uint n, int16 value);
	uint16 lockWord() const { return _lockWord; }
	const VgaTimer *vgaTimerList() const { return _vgaTimers; }
	void setObject(uint n, Item *item) { if (n < kObjectArrayCount) _objectArray[n] = item; }
	const byte *displayPalette() const { return _displayPalette; }
	void vgaTick();
	virtual void timerTick();
	// dimp's idle sounds and playing-time clock, after its own tick.
	void dimpTick();
	void playDimpIdleSounds();
	// While set, the game clock of the Feeble Files stands.
	void setClockStopTime(uint32 second) { _clockStopTime = second; }

	// Images and the frame (gfx.cpp).
	void animate(uint16 windowNum, uint16 zoneNum, uint16 vgaSpriteId, int16 x, int16 y, uint16 palette, bool vgaScript = false);
	void setImage(uint16 vgaResId, bool vgaScript = false);
	void prepareImageDraw(int16 image, uint16 palette, int16 x, int16 y, uint16 flags);
	virtual void drawImage(ImageDrawState *state);
	const byte *decodeColumn(ImageDrawState &state);
	void setWindowImageEx(uint16 mode, uint16 vgaResId);
	void setWindowImage(uint16 mode, uint16 vgaResId);
	virtual void composeFrame();
	void displayScreen();
	// One step of a scrolling room, as the last scroll event left it.
	void scrollScreen();
	void fastFadeIn();
	void slowFadeIn();
	void setFadeIn(uint16 request, uint16 entries) { _fadeInRequest = request; _fadeEntryCount = entries; }
	void clearSurfaces(uint height);
	// '#': a star on every box, five times.
	void displayHitAreaStars();
	void setScrollStep(int16 step) { _scrollLastStep = step; }
	void setScrollImageHeight(uint16 height) { _scrollHeight = height; }
	void updateDirtyRect(uint16 left, uint16 top, uint16 right, uint16 bottom);
	void clearVideoWindow(uint num, uint colour);
	void clearVideoBackGround(uint num, uint colour);
	const byte *frontBuffer() const { return _frontBuf; }
	const byte *backGroundBuffer() const { return _backGroundBuf; }
	byte *getFrontBuf();
	// The picture the screen shows: the big screens' back buffer, which the
	// frames are composed in, else the front buffer (handed out).
	byte *screenBuffer();
	void mouseOn();
	void mouseOff();
	void allocateMouseBuffer();
	virtual void drawMousePointer();
	static const byte *simon2PointerShape(uint shape);
	// The Feeble Files: a pointer image of zone 7 into the pointer buffer.
	void drawMousePart(uint image);
	void setPointerAnimation(bool on) { _pointerAnimate = on; }
	void drawPointerShape(uint shape, byte colour);
	uint mouseHideCount() const { return _mouseHideCount; }
	int clickRegistered() const { return _clickRegistered; }

	// Windows and text (window.cpp).
	WindowRecord *openWindow(uint x, uint y, uint width, uint height, uint flags, uint fillColour, uint textColour);
	void selectWindow(uint num);
	uint getWindowNum(const WindowRecord *window) const;
	void closeWindow(uint num);
	void clearWindow(WindowRecord *window);
	void fillWindow(WindowRecord *window);
	void restoreWindow(WindowRecord *window);
	void restoreBackgroundBlock(uint bottom, uint right, uint top, uint left);
	void windowPrintChar(WindowRecord *window, byte c, byte erased = 0);
	void windowDrawChar(WindowRecord *window, int x, int y, byte c);
	virtual void windowNewLine(WindowRecord *window);
	virtual void printIntoWindow(const byte *text, uint count);
	void putCharToOutputWindow(byte c);
	void printMessageChar(byte c);
	void printMessageFormat(const char *format, ...) GCC_PRINTF(2, 3);
	void openOutputWindow();
	void resetMessageState();
	void endWindowPage(WindowRecord *window);
	void redrawWindowIcons(uint num);
	void setWindowTextColour(uint colour);
	uint charWidth(byte c) const;
	// Prints "[ OK ]" at the foot of the window and waits for a click on it.
	void waitForOkBox(WindowRecord *window);
	void printStatNumber(WindowRecord *window, uint x, uint y, uint offset, int value);
	WindowRecord *windowTable(uint n) const { return n < kWindowTableSize ? _windowTable[n] : nullptr; }
	WindowRecord *outputWindow() const { return _outputWindow; }
	// What the games' window opcodes do: a window in the scripts' table.
	void setWindowTableEntry(uint n, WindowRecord *window) {
		if (n < kWindowTableSize)
			_windowTable[n] = window;
	}
	uint currentWindowNum() const { return _currentWindowNum; }
	void lockDisplay();
	void unlockDisplay();

	// Hit areas, verbs and the sentence (verb.cpp).
	HitArea *addHitArea(uint id, uint x, uint y, uint width, uint height, uint flags, uint verb, Item *item);
	void setHyperLink(uint16 link) { _hyperLink = link; }
	void deleteHitArea(uint id);
	void enableHitArea(uint id);
	void disableHitArea(uint id);
	void moveHitArea(uint id, uint x, uint y);
	bool isHitAreaEnabled(uint id);
	HitArea *findHitArea(uint id);
	const HitArea *hitAreaSlot(uint index) const { return index < kHitAreaCount ? &_hitAreas[index] : nullptr; }
	HitArea *findEmptyHitArea();
	void freeHitAreaSlot(uint index);
	void checkHitAreas(int x, int y, int mode);
	virtual void highlightHitArea(HitArea *ha, bool state);
	void invertHitArea(HitArea *ha, uint high, uint low, uint split, uint step);
	virtual void resetVerbs();
	virtual void setVerb(HitArea *ha);
	virtual void refreshVerbLine();
	void clearNameWindow();
	const char *verbName(uint hitAreaId, bool preposition) const;
	void printVerbOf(uint hitAreaId);
	void printVerbLine(const char *text);
	// Waits for a click; the hit area it landed on, or null.
	HitArea *waitForClick();
	void displayHitAreaName(HitArea *ha);
	void highlightHitAreaById(uint id);
	// The icon array of the window from its line before or after.
	void inventoryUp(WindowRecord *window);
	void inventoryDown(WindowRecord *window);
	HitArea *dragSource() const { return _dragSource; }
	bool dragActive() const { return _dragActive; }
	Item *clickedItem(int n) const { return n == 1 ? _clickedItem1 : _clickedItem2; }
	void setClickedItems(Item *first, Item *second) { _clickedItem1 = first; _clickedItem2 = second; }
	void setSentenceVerb(uint16 verb) { _sentenceVerb = verb; }
	// The stand-ins a sentence's objects may carry: 2 the player, 3 the player's parent.
	Item *placeholderItem(int n) { return n == 2 ? &_placeholderItem2 : n == 3 ? &_placeholderItem3 : &_placeholderItem1; }
	HitArea *selectedVerbBox() const { return _selectedVerbBox; }
	uint16 pointerShape() const { return _pointerShape; }
	byte nameBoxStyle() const { return _nameBoxStyle; }
	uint storeHitAreaNumber(HitArea *ha);
	void runSentence();
	virtual void handleMouseMoved();
	void waitForInput();
	// The player's keys between turns; true when a cursor key chose a
	// direction verb.
	bool handleKeys();
	void pause();
	void waitStep();
	void runPendingSubroutines();
	// Ends the turn's text: message windows wait for their OK box, and
	// window 0 takes the next text.
	void endOutput();
	void setKeyPressed(byte key) { _keyPressed = key; }
	bool escapePressed() const { return _escapePressed; }
	bool musicPaused() const { return _musicPaused; }
	bool effectsPaused() const { return _effectsPaused; }
	bool ambientPaused() const { return _ambientPaused; }
	bool dumpDrawnImages() const { return _dumpDrawnImages; }
	HitArea *lastClickedHitArea() const { return _lastClickedHitArea; }
	uint16 sentenceVerb() const { return _sentenceVerb; }

	// Speech texts, text sprites and Waxworks' text box (string.cpp).
	virtual void printScreenText(uint vgaSpriteId, uint colour, const char *text, int16 x, int16 y, int16 width);
	void renderString(uint vgaSpriteId, uint colour, uint width, uint height, const char *text);
	void renderStringAmiga(uint vgaSpriteId, uint colour, uint width, uint height, const char *text);
	void printInteractText(uint16 num, const char *text);
	void printInteractTextFormat(uint16 num, const char *format, ...) GCC_PRINTF(3, 4);
	void boxMessage(const char *text);
	void boxAppend(const char *text);
	void printBox();
	uint chooseBoxSize();
	bool lineFits(const char *line, uint width, uint rows) const;

	// Debug dumps (debug.cpp, the VGA listings in vga.cpp).
	const char *vgaOpcodeName(uint opcode) const;
	// Lists VGA instructions from pos: one, or up to the script's end; the
	// position after the one listed, or null.
	// The game-script listings on the standard output: one instruction
	// (the position after it, or null at the end of the line's code), one
	// line of a subroutine, a whole subroutine. A text of a text file
	// not in memory is loaded when loadTexts is set; the subroutine
	// listings run while the tables load, where loading a text file
	// would cut the heap back under the tables being read.
	const byte *dumpOpcode(const byte *pos, const byte *end, bool loadTexts = true);
	void dumpSubroutineLine(Subroutine *sub, ScriptLine *line);
	void dumpSubroutine(Subroutine *sub);
	int scriptListingTable() const;
	// The string a listing shows, or null; a text file is loaded only
	// when loadTexts is set.
	const byte *listedStringText(uint16 id, bool loadTexts);
	const byte *dumpVideoScript(const byte *pos, bool singleOpcodeOnly);
	void dumpVgaScript(const byte *pos, uint16 zoneNum, uint16 spriteId);
	void writeBMP(const char *fileName, uint width, uint height, const byte *pixels, const byte *palette);
	void dumpSingleBitmap(uint zoneNum, uint image, const ImageDrawState &state, byte paletteBase);
	void setDumpDrawnImages(bool on) { _dumpDrawnImages = on; }

	void drawPausePanel(const char *line1, const char *line2);
	uint waitForPauseAnswer(const PauseBoxes &boxes);
	int32 stoppedClockTotal() const { return _stoppedClockTotal; }

	// Menus (menus.cpp).
	void loadMenuFile();
	void setMenuData(const byte *data, uint32 size);
	void drawMenuStrip(uint windowNum, uint menuNum);
	void lightMenuStrip(uint mask);
	void unlightMenuStrip();
	void lightMenuBox(uint id);
	// Elvira 2's and Waxworks' verb boxes, filled from a menu.
	void doMenuStrip(uint menuNum);
	void clearMenuStrip();
	// The menu of an item; Waxworks first asks the menu of its slot.
	uint getMenuNumber(Item *item, uint number);
	void setDefaultMenu(uint16 menu) { _defaultMenu = menu; }
	void setMenuNumber(uint slot, byte menu) { if (slot < 10) _menuNumbers[slot] = menu; }
	// oe2_getDollar2's wait for the second object; the area clicked.
	HitArea *waitForObjectClick();
	void pressWaxworksButton(uint id);

	// Inventory icons (icons.cpp).
	virtual void drawIconArray(uint num, Item *itemRef, int line, uint classMask);
	virtual void drawIcon(WindowRecord *window, uint icon, uint x, uint y);
	virtual uint setupIconHitArea(WindowRecord *window, uint number, uint x, uint y, Item *item);
	virtual void addArrows(WindowRecord *window);
	void removeIconArray(uint num);
	// The arrows' own picture, shown or taken back.
	void showArrows(bool shown);
	IconArray *newIconArray(WindowRecord *window, uint num, Item *itemRef, uint line, uint classMask);
	// The first child after so many rows of icons; the first child, with
	// the array at line 0, when the children run out first.
	Item *skipIconRows(IconArray *array, uint rows, uint perRow, uint &steps);
	bool itemCountsAsIcon(Item *item, uint classMask) const;
	void setIconData(const byte *data, uint32 size);

	// Rooms, doors and movement (rooms.cpp).
	static int oppositeDirection(int d);
	uint exitStateOf(Item *item, int d) const;
	uint exitTargetOf(Item *item, int d) const;
	void putExitState(RoomProperty *r, int d, uint state);
	void setExitStateBothSides(Item *item, int d, uint state);
	uint gridExitStateOf(Item *item, int n, int d) const;
	void setGridExitBothSides(Item *item, int n, int d, uint state);
	void setGridExitOneSide(Item *item, int n, int d, uint state);
	Item *getDoorOfExit(Item *room, int d);
	Item *getRoomBehindExit(Item *room, int d);
	virtual void moveDirection(Item *item, int d);
	bool loadRoomItems(uint itemNumber);

	// Saved games (save.cpp).
	Common::String saveFileName(uint slot) const;
	virtual bool saveGame(uint slot, const char *caption);
	virtual bool loadGame(const char *name, bool restartMode);
	bool readSave(Common::SeekableReadStream &f, bool restartMode);
	bool readLaterSave(Common::SeekableReadStream &f, bool restartMode);
	bool savedParentsEnd(const Common::Array<uint16> &parents, bool laterRooms);
	bool readSaveHead(Common::SeekableReadStream &f, bool caption, Common::Array<uint32> &eventTimes, Common::Array<uint16> &eventIds);
	void writeElvira1Items(Common::WriteStream &f);
	void writeItems(Common::WriteStream &f);
	void runQuickSaveLoad();
	// The first slot from 1 up without a save (at most 256).
	uint firstFreeSaveSlot();
	// The two lines that tell of a failed save or load, in the game's language.
	const char *const *saveFailureLines(bool saving) const;
	// Those lines in the window, then the wait for its OK box.
	void showSaveLoadFailure(WindowRecord *window, bool saving);
	// The hit areas of the save list's slots.
	void disableSaveSlotAreas();
	// The early games' save and restore dialog over the save list.
	virtual void saveRestoreDialog(bool restore);
	virtual void showSaveList(WindowRecord *window);
	// A slot position of the list, a typed key (1000 on), or -1 at the end.
	virtual int saveDialogInput(WindowRecord *window, byte maxKey);
	// What both dialogs wait for: a clicked hit area's id, a typed key
	// (1000 on, while a name is edited), or -1 when the game quits.
	int nextSaveDialogEvent(byte maxKey);
	// One typed key applied to the name being edited, at most maxLength
	// characters; true when the key ends the name.
	bool editSaveName(WindowRecord *window, Common::String &name, byte key, uint maxLength, bool withCursor);
	// A character, then the text cursor after it, where the next one goes.
	void putCharWithCursor(WindowRecord *window, byte c, byte erased = 0);
	void restoreFromList(WindowRecord *window);
	void saveFromList(WindowRecord *window);
	// The caption of a slot's save (the early games' 8 bytes unless asked
	// for more), or an empty one.
	Common::String saveCaption(uint slot, uint size = 8);
	bool saveExists(uint slot);
	// The scripts each game runs to bring its display back after a quick load.
	void restoreDisplayAfterLoad();

	// Time events and the wait (event.cpp).
	void addTimeEvent(uint16 timeout, uint16 subroutineId);
	void delTimeEvent(TimeEvent *event);
	void killAllTimeEvents();
	// Runs the due events, at most kMaxTimeEventsPerCheck of them: an event
	// whose subroutine adds itself again at once is due again at once, and
	// the rest wait for the next check rather than the game hanging.
	bool checkTimeEvents();
	enum { kMaxTimeEventsPerCheck = 1000 };
	const TimeEvent *timeEventList() const { return _timeEventList; }
	uint32 currentSeconds();
	void delay(uint ms);
	uint vgaPeriod() const;
	bool fastMode() const { return _fastMode; }
	void shutdown();
	// The effects switch: the sound manager's, or the MIDI player's where the effects are MIDI.
	void toggleEffects();
	void runSlideShow();

protected:
	virtual void setupGameSettings();
	virtual void setupOpcodes();

	// Allocates what every game needs once its sizes are known.
	void setupCommonSettings();
	void chooseSpeechAndSubtitles();
	void freeGameData();

	bool fault(const char *format, ...);
	void failOnFault();
	byte *readListFile(int type, uint32 &size, const char *failure, const char *outOfMemory);

	// Table heap and loading.
	void createTableHeap();
	byte *allocTableBytes(uint32 size);
	void alignTableHeap();
	uint32 newSubroutine(uint id);
	bool loadSubroutineLines(Common::ReadStream &in, uint32 sub);
	bool loadScriptLine(Common::ReadStream &in, uint32 sub);
	bool readSingleOpcode(Common::ReadStream &in, byte *buffer, uint32 &pos);
	Common::SeekableReadStream *openTablesFile(const char *name);
	void releaseTablesFile(Common::SeekableReadStream *in);
	Subroutine *findLoadedSubroutine(uint id) const;

	// Text resources.
	void createStringTable(uint count);
	bool indexStrings(const byte *block, uint32 size, uint count, const byte **table);
	bool indexLocalStrings(const byte *block, uint32 size, uint count);
	const byte *localStringText(uint id);
	void loadTextIntoMem(uint id);
	uint32 loadTextFile(const char *name, byte *dst, uint32 room);
	int contentsSizeAtDepth(Item *item, int depth);
	int totalWeightAtDepth(Item *item, int depth);

	// VGA machinery.
	virtual void setupVideoOpcodes();
	void fillVgaOpcodes(const VgaOpcodeRow *rows, uint count);
	const char *vgaOpcodeFormat(uint opcode) const;
	uint vgaOperandLength(uint opcode) const;
	bool vgaWordOpcodes() const;
	bool vgaCodeAvailable(uint n);
	uint16 vcReadNextWord();
	byte vcReadNextByte();
	int16 vcReadVarOrWord();
	uint vcReadVarNumber();
	void vcSkipNextInstruction();
	VgaSprite *findCurSprite();
	void addWait(VgaWaitEntry *table, uint16 ident);
	void wakeWaiters(VgaWaitEntry *table, uint16 ident);
	void wakeEndWaiters();
	bool itemIsHere(uint a);
	bool itemIsAt(uint a, uint b);
	bool itemStateIs(uint a, int16 state);
	void markSpriteChanged(VgaSprite *sprite);
	const byte *findZoneEntry(uint16 id, uint countAt, uint tableAt, uint entrySize, uint idAt) const;
	const byte *findAnimationScript(uint16 id) const;
	const byte *findImageEntry(uint16 id) const;
	const byte *imageEntryScript(const byte *entry) const;
	// Fatal: an animation or image id its zone's table lacks.
	void zoneEntryMissing(bool animation) const;
	const byte *findZoneEffect(uint16 sound, uint32 &length) const;
	void checkZoneConflict(uint zoneNum);
	void checkNoOverWrite();
	void checkAnims(uint zoneNum);
	void checkZonePtrs();
	void ensureZoneLoaded(uint16 zoneNum, bool vgaScript);
	void uncompressFlip(ImageDrawState &state);
	void flipImage(ImageDrawState &state, bool bytePixels);
	// Simon's images of one byte a pixel: window pictures of palette 0 and
	// everything of the 32-colour release.
	bool hasBytePixels(const ImageDrawState &state) const;
	// Amiga and Atari ST bit planes into the rows the drawing reads.
	bool convertImage(ImageDrawState &state, bool compressed);
	uint planeCount(const ImageDrawState &state) const;
	bool drawImageClip(ImageDrawState &state);
	struct BitmapEntry {
		uint32 offset;
		uint16 width, height;
		bool compressed;
	};
	bool readBitmapEntry(uint16 image, BitmapEntry &bitmap) const;
	// Where an image's pixels go: a buffer, its pitch and rows, and the
	// image's place in it.
	struct DrawTarget {
		byte *dst;
		uint pitch, rows;
		int x, y;
	};
	DrawTarget window4Target(const ImageDrawState &state, uint pitch);
	DrawTarget screenTarget(const ImageDrawState &state, byte *buffer) const;
	void blitBytes(ImageDrawState &state, byte *dst, uint pitch, uint rows, int px, int py, uint rowBytes);
	void blitPacked32(ImageDrawState &state, byte *dst, uint pitch, uint rows, int px, int py);
	// The Feeble Files' scaled sprites: images decoded into the scale
	// buffer, then drawn grown by their line on the screen.
	void drawScaleBufferImage(ImageDrawState &state);
	void decodeIntoScaleBuffer(ImageDrawState &state, int x, int y, bool opaque);
	void drawScaledImage(byte *dst, int16 x, int16 y, uint16 width, uint16 height);
	// Backgrounds wider or taller than the screen, drawn from the scroll
	// position in strips of 8 pixels.
	void drawBackGroundImage(ImageDrawState &state);
	void drawVertImage(ImageDrawState &state);
	void decodeStrip(uint strip, byte *dst, uint pitch, uint rows, bool nibbles, byte palette);
	bool startStrip(uint strip, uint rows, ImageDrawState &decoder) const;
	void decodeRowStrip(uint strip, byte *dst, uint pitch, uint width);
	void drawSprite(VgaSprite &sprite, bool restored);
	// Where a window's picture is copied from into the background.
	bool windowImageSource(uint16 mode, const byte *&src, uint &pitch) const;
	bool windowImageRowInside(const byte *from, uint width) const;
	bool drawsIntoWindow4(uint windowNum) const;
	bool clearsVideoWindow(uint num) const;
	void blitImage(ImageDrawState &state, byte *dst, uint pitch, uint rows, int px, int py);
	byte *backGroundRow(uint row);
	void addToRestoreList(const VgaSprite &sprite);
	void restoreBackgroundList();
	void drawSpecialWall();

	// Script operand readers.
	byte readCodeByte();
	int16 readCodeWord();
	uint16 readCodeWordUnsigned();
	uint readWordOrVar();
	uint readByteOrVar();
	uint readVarNumber();
	uint readVarArgValue();
	void writeVarArg(uint value);
	void setCondition(bool value) { _conditions[_subroutineDepth] = value; }
	bool getCondition() const { return _conditions[_subroutineDepth]; }
	void setLineResult(int value) { _lineResults[_subroutineDepth] = value; }
	int getLineResult() const { return _lineResults[_subroutineDepth]; }
	void invokeTimeEvent(TimeEvent *event);
	void handleEvents();
	void applyChainRule(Item *item);

public:
	// Common opcodes, named as in the games' tables (public for the tables).
	void o_invalid();
	void o_at();
	void o_notAt();
	void o_carried();
	void o_notCarried();
	void o_isAt();
	void o_here();
	void o_is();
	void o_isRoom();
	void o_isObject();
	void o_state();
	void o_oflag();
	void o_isClass();
	void o_isCalled();
	void o_if1();
	void o_if2();
	void o_chance();
	void o_zero();
	void o_notZero();
	void o_eq();
	void o_notEq();
	void o_gt();
	void o_lt();
	void o_eqf();
	void o_notEqf();
	void o_ltf();
	void o_gtf();
	void o_destroy();
	void o_place();
	void o_placeNoIcons();
	void o_goto();
	void o_putBy();
	void o_setState();
	void o_inc();
	void o_dec();
	void o_oset();
	void o_oclear();
	void o_setClass();
	void o_unsetClass();
	void o_getParent();
	void o_getNext();
	void o_getChildren();
	void o_setDollar();
	void o_setAdjNoun();
	void o_let();
	void o_add();
	void o_sub();
	void o_addf();
	void o_subf();
	void o_mul();
	void o_div();
	void o_mulf();
	void o_divf();
	void o_mod();
	void o_modf();
	void o_random();
	void o_clear();
	void o_copyff();
	void o_copysf();
	void o_process();
	void o_when();
	void o_clearTimers();
	void o_done();
	void o_end();
	void o_comment();
	void o_debug();
	void o_sync();
	void o_waitSync();
	void o_defObj();
	void o_picture();
	void o_loadZone();
	void o_killAnimate();
	void o_freezeZones();
	void o_haltAnimation();
	void o_restartAnimation();
	void o_playTune();
	void o_saveUserGame();
	void o_loadUserGame();

	// Elvira 1's own opcodes, also taken over by later games.
	void oe1_present();
	void oe1_notPresent();
	void oe1_worn();
	void oe1_notWorn();
	void oe1_isNotAt();
	void oe1_sibling();
	void oe1_notSibling();
	void oe1_isIn();
	void oe1_isNotIn();
	void oe1_isPlayer();
	void oe1_canPut();
	void oe1_create();
	void oe1_copyof();
	void oe1_copyfo();
	void oe1_whatO();
	void oe1_weigh();
	void oe1_setFF();
	void oe1_doClass();
	void oe1_isCalled();
	void oe1_cFlag();
	void oe1_rescan();
	void oe1_setUserItem();
	void oe1_getUserItem();
	void oe1_clearUserItem();
	void oe1_findMaster();
	void oe1_nextMaster();
	void oe1_bitClear();
	void oe1_bitSet();
	void oe1_bitTest();
	void oe1_setTime();
	void oe1_ifTime();
	void oe1_animate();
	void oe1_stopAnimate();
	void oe1_menu();
	void oe1_pauseGame();
	void oe1_score();
	void oe1_look();
	void oe1_pObj();
	void oe1_pName();
	void oe1_pcName();
	void oe1_printStats();
	void oe1_printPlayerDamage();
	void oe1_printMonsterDamage();
	void oe1_printPlayerHit();
	void oe1_printMonsterHit();
	void o_print();
	void o_message();
	void o_msg();
	void o_cls();
	void o_defWindow();
	void o_window();
	void o_closeWindow();
	void o_doIcons();
	void o_doClassIcons();
	void o_restoreIcons();
	void o_addBox();
	void o_delBox();
	void o_enableBox();
	void o_disableBox();
	void o_moveBox();
	void o_isBox();
	void oe1_enableInput();
	void oe1_moveDirn();
	void oe1_whereTo();
	void oe1_doorExit();
	void oe1_saveGame();
	void oe1_loadGame();
	void oe1_zoneDisk();
	void oe1_saveUserGame();
	void oe1_loadUserGame();
	void oe1_stopTune();
	void oe1_playTune();

	// Elvira 2's opcodes, also taken over by later games.
	void oe2_moveDirn();
	void oe2_doClass();
	void oe2_pObj();
	void oe2_drawItem();
	void oe2_pauseGame();
	void oe2_doTable();
	void oe2_setDoorOpen();
	void oe2_setDoorClosed();
	void oe2_setDoorLocked();
	void oe2_ifDoorOpen();
	void oe2_ifDoorClosed();
	void oe2_ifDoorLocked();
	void oe2_storeItem();
	void oe2_getItem();
	void oe2_bSet();
	void oe2_bClear();
	void oe2_bZero();
	void oe2_bNotZero();
	void oe2_getOValue();
	void oe2_setOValue();
	void oe2_ink();
	void oe2_printStats();
	void oe2_setSuperRoom();
	void oe2_getSuperRoom();
	void oe2_setExitOpen();
	void oe2_setExitClosed();
	void oe2_setExitLocked();
	void oe2_ifExitOpen();
	void oe2_ifExitClosed();
	void oe2_ifExitLocked();
	void oe2_unk174();
	void oe2_getDollar2();
	void oe2_setSRExit();
	void oe2_unk177();
	void oe2_unk178();
	void oe2_isAdjNoun();
	void oe2_b2Set();
	void oe2_b2Clear();
	void oe2_b2Zero();
	void oe2_b2NotZero();

	// Waxworks' opcodes, some kept by the Simon games.
	void oww_goto();
	void oww_addTextBox();
	void oww_setShortText();
	void oww_setLongText();
	void oww_printLongText();
	void oww_whereTo();
	void oww_menu();
	void oww_textMenu();
	void oww_pauseGame();
	void oww_boxMessage();
	void oww_boxMsg();
	void oww_boxLongText();
	void oww_printBox();
	void oww_boxPObj();
	void oww_lockZones();
	void oww_unlockZones();

	// Simon 1's opcodes, most kept by the later games.
	void os1_animate();
	void os1_pauseGame();
	void os1_screenTextBox();
	void os1_screenTextMsg();
	void os1_playEffect();
	void os1_screenTextPObj();
	void os1_getPathPosn();
	void os1_scnTxtLongText();
	void os1_mouseOn();
	void os1_mouseOff();
	void os1_loadBeard();
	void os1_unloadBeard();
	void os1_unloadZone();
	void os1_loadStrings();
	void os1_unfreezeZones();
	void os1_specialFade();

	// Simon 2's opcodes.
	void os2_printLongText();
	void os2_rescan();
	void os2_animate();
	void os2_stopAnimate();
	void os2_playTune();
	void os2_screenTextPObj();
	void os2_mouseOn();
	void os2_mouseOff();
	void os2_isShortText();
	void os2_clearMarks();
	void os2_waitMark();

	// The Feeble Files' opcodes, most kept by the Puzzle Pack.
	void off_chance();
	void off_jumpOut();
	void off_addTextBox();
	void off_printLongText();
	void off_addBox();
	void off_oracleTextDown();
	void off_oracleTextUp();
	void off_ifTime();
	void off_setTime();
	void off_saveUserGame();
	void off_loadUserGame();
	void off_listSaveGames();
	void off_checkCD();
	void off_screenTextBox();
	void off_isAdjNoun();
	void off_hyperLinkOn();
	void off_hyperLinkOff();
	void off_checkPaths();
	void off_screenTextPObj();
	void off_mouseOn();
	void off_mouseOff();
	void off_loadVideo();
	void off_playVideo();
	void off_centreScroll();
	void off_resetPVCount();
	void off_setPathValues();
	void off_stopClock();
	void off_restartClock();
	void off_setColour();
	void off_b3Set();
	void off_b3Clear();
	void off_b3Zero();
	void off_b3NotZero();

	// The Puzzle Pack's opcodes.
	void opp_iconifyWindow();
	void opp_restoreOopsPosition();
	void opp_loadMouseImage();
	void opp_message();
	void opp_setShortText();
	void opp_loadHiScores();
	void opp_checkHiScores();
	void opp_sync();
	void opp_saveUserGame();
	void opp_loadUserGame();
	void opp_saveOopsPosition();
	void opp_resetGameTime();
	void opp_resetPVCount();
	void opp_setPathValues();
	void opp_restartClock();

	// VGA handlers shared by the games, named by their number in Elvira 2 on.
	void vc1_fadeOut();
	void vc2_call();
	void vc3_newSprite();
	void vc4_fadeIn();
	void vc5_ifEqual();
	void vc6_ifObjectHere();
	void vc7_ifObjectNotHere();
	void vc8_ifObjectIsAt();
	void vc9_ifObjectStateIs();
	void vc10_draw();
	void vc12_delay();
	void vc13_setSpriteOffsetX();
	void vc14_setSpriteOffsetY();
	void vc15_sync();
	void vc16_waitSync();
	void vc17_waitEnd();
	void vc18_jumpRel();
	void vc19_chainTo();
	void vc20_setRepeat();
	void vc21_endRepeat();
	void vc22_setPalette();
	void vc23_setPriority();
	void vc24_setSpriteXY();
	void vc25_haltSprite();
	void vc26_defineWindow();
	void vc27_reset();
	void vc28_playSFX();
	void vc29_stopAllSounds();
	void vc30_setFrameRate();
	void vc31_setWindow();
	void vc32_saveScreen();
	void vc33_mouseOn();
	void vc34_mouseOff();
	void vc35_clearWindow();
	void vc36_setWindowImage();
	void vc37_pokePalette();
	void vc38_ifVarNotZero();
	void vc39_setVar();
	void vc40_addVar();
	void vc41_subVar();
	void vc42_delayIfNotEq();
	void vc60_stopAnimate();
	// Elvira 2 on.
	void vc43_ifBitSet();
	void vc44_ifBitClear();
	void vc45_setWindowPalette();
	void vc46_setPaletteSlot1();
	void vc47_setPaletteSlot2();
	void vc48_setPaletteSlot3();
	void vc49_setBit();
	void vc50_clearBit();
	void vc51_enableBox();
	void vc52_playEffect();
	void vc53_dissolveIn();
	void vc54_dissolveOut();
	void vc55_moveBox();
	void vc56_fullScreen();
	void vc57_blackPalette();
	void vc59_ifEga();
	// Waxworks on.
	void vc61_showPicture();
	void vc62_fastFadeOut();
	void vc63_fastFadeIn();
	// Simon 1 on.
	void vc11_clearPathfindArray();
	void vc17_setPathfindItem();
	void vc32_copyVar();
	void vc37_setSpriteOffsetY();
	void vc45_setSpriteX();
	void vc46_setSpriteY();
	void vc47_addVarF();
	void vc48_computeYofs();
	void vc59_ifSpeech();
	void vc61_mask();
	// Simon 2 on.
	void vc56_waitBig();
	void vc58_setPriorities();
	void vc59_stopAnimations();
	void vc64_ifSpeech();
	void vc65_slowFadeIn();
	void vc66_ifVarEqual();
	void vc67_ifVarLe();
	void vc68_ifVarGe();
	void vc69_playSeq();
	void vc70_joinSeq();
	void vc71_ifSeqWaiting();
	void vc72_seque();
	void vc73_setMark();
	void vc74_clearMark();
	// The Feeble Files on.
	void vc75_setscale();
	void vc76_setscalexoffs();
	void vc77_setscaleyoffs();
	void vc78_computexy();
	void vc79_computeposnum();
	void vc80_setoverlayimage();
	void vc81_setrandom();
	void vc82_getpathvalue();
	void vc83_playsoundloop();
	void vc84_stopsoundloop();
	// The handler in a slot of the VGA table, null for none.
	VgaOpcodeProc vgaOpcode(uint n) const { return n < kVgaOpcodeSlots ? _vgaOpcodeTable[n] : nullptr; }
	uint16 marks() const { return _marks; }

protected:
	const AGOSGameDescription *_gameDescription;

	uint16 _screenWidth, _screenHeight;
	int _numVideoOpcodes;
	uint32 _vgaHeapSize, _itemHeapSize, _tableHeapSize;
	int _numVars;
	int _bitArraySize1, _bitArraySize2, _bitArraySize3;
	int _itemStoreSize, _textBoxCount;
	int _vgaDelayStep;
	uint16 _displayPeriod;
	uint16 _musicIndexBase, _tablesIndexBase, _subroutineIndexBase, _textIndexBase;
	const GameSoundFileNames *_soundFileNames;

	int32 _language;
	bool _speech, _subtitles, _nativeMT32;
	bool _debugMode, _dumpOpcodes, _dumpVgaScripts, _dumpScripts, _dumpStartedScripts;
	bool _effectsPaused;
	bool _quitRequested;
	Common::RandomSource _rnd;
	Common::String _dataFault;
	GUI::Debugger *_debugger;
	Sound *_sound;
	MoviePlayer *_moviePlayer;
	MidiPlayer _midi;
	MidiDriver *_midiDriver;
	uint16 _lastMusic;
	int16 _nextMusic;
	int _stingFileNumber;
	Audio::SoundHandle _moduleHandle;
	bool _musicPaused, _ambientPaused;
	// The last second the input wait saw, and dimp's half-minute clock.
	uint32 _lastWaitSecond;
	int32 _dimpClockLast;
	bool _inEndOutput;
	bool _dumpDrawnImages;

	byte _hebrewCharWidths[kHebrewCharWidthCount];
	VideoWindow _videoWindows[kVideoWindowCount];

	byte *_frontBuf, *_backGroundBuf, *_backBuf, *_scaleBuf;
	byte *_window4BackScn, *_window6BackScn;
	byte *_vgaHeap;

	// Game files.
	Common::File *_gameFile;
	uint32 *_gameOffsets;
	uint32 _gameOffsetCount;
	byte *_gamePcText;
	uint32 _gamePcTextSize;
	byte *_strippedText;
	uint32 _strippedTextSize;
	byte *_tableListData, *_extraTableListData, *_roomListData;
	uint32 _tableListSize, _extraTableListSize, _roomListSize;
	byte *_iconData;
	uint32 _iconDataSize;

	// The item tree. Items and their records live outside the heap; the
	// heap is only charged their sizes in the games' own layout.
	Item **_itemArray;
	uint _itemArraySize, _itemArrayInited;
	uint32 _itemHeapUsed;
	Item *_playerItem;
	Item *_commandItem1, *_commandItem2;
	Item _placeholderItem1, _placeholderItem2, _placeholderItem3;
	uint16 _classIterNext;
	bool _noInventoryRefresh;

	// The table heap: subroutines and lines, then a loaded text file.
	byte *_tableHeap;
	uint32 _tableHeapUsed;
	uint32 _loadedSubroutines;
	struct HeapMark {
		uint32 used;
		uint32 subroutines;
	};
	HeapMark _residentTablesEnd, _extraTablesEnd, _loadedTablesEnd;
	HeapMark loadTableFile(const char *name, const HeapMark &base);
	void loadTablesAboveExtraTables(const char *name);
	UserFlagProperty *userFlagRecord(Item *item);
	UserFlagProperty *userFlagRecordInPlay(Item *item);
	bool continueClassLoop(bool &looping, Item *&item);
	// A class loop over the item's children of the mask (0 any) into a register.
	void startClassLoop(Item *item, int16 mask, uint which);
	uint _lastSubroutineId;

	// Strings.
	const byte **_stringTable;
	uint _stringTableSize, _stringCount;
	const byte **_localStrings;
	uint _localStringMin, _localStringMax;
	byte _stringBuffers[2][180];
	// String ids of the short names of numbered hit areas, by area number.
	Common::Array<uint16> _hitAreaText;
	int _stringBufferToggle;
	ScreenTextPlace _textLocations[4];

	// The script machine.
	const OpcodeEntry *_opcodes;
	uint _opcodeCount;
	uint _currentOpcode;
	const byte *_scriptPos;
	Subroutine *_runningSubroutine;
	ScriptLine *_runningLine;
	int _subroutineDepth;
	enum { kMaxSubroutineDepth = 40 };
	// Image scripts calling images (vc2_call) now running inside each other.
	int _vgaCallDepth;
	enum { kMaxVgaCallDepth = 64 };
	bool _conditions[kMaxSubroutineDepth + 1];
	int _lineResults[kMaxSubroutineDepth + 1];
	int16 _commandVerb, _commandNoun1, _commandNoun2;
	uint16 _commandAdjective1, _commandAdjective2;
	uint32 _classLoopLine;
	int16 _classLoopMask;
	bool _classLoopSubject, _classLoopObject;
	bool _abortScript;
	int16 _chanceModifier;
	uint16 *_variables, *_variables2, *_activeVariables;
	// Flag numbers run on from one array into the next.
	uint16 *_bitFlags1, *_bitFlags2, *_bitFlags3;
	int _bitFlagWords;
	uint32 _storedTime;
	bool _waitingForSpeechSync, _skipSpeechWait, _escapePressed, _picture8600;

	// Zones, the VGA heap and the VGA machine.
	VgaZone _vgaBufferPointers[kZoneCount];
	byte *_vgaHeapNext, *_vgaHeapEnd, *_vgaHeapWrapPoint, *_vgaHeapUnlockPoint;
	byte *_newBlockStart, *_newBlockEnd;
	bool _newBlockRejected;
	uint16 _keepZone;
	VgaOpcodeProc _vgaOpcodeTable[kVgaOpcodeSlots];
	VgaSprite _vgaSprites[kVgaSpriteCount];
	VgaTimer _vgaTimers[kVgaTimerCount];
	VgaTimer *_nextVgaTimerToProcess;
	VgaWaitEntry _endWaits[kVgaWaitCount], _syncWaits[kVgaWaitCount];
	Item *_objectArray[kObjectArrayCount];
	const byte *_vgaScriptPos;
	uint16 _vgaCurSpriteId, _vgaScriptZone, _currentZoneNum, _vgaCurSpritePriority, _imagesZoneNum;
	const byte *_zoneScripts, *_zoneScriptsEnd, *_zoneImages, *_zoneImagesEnd, *_zoneSfx, *_zoneSfxEnd;
	uint16 _awaitedSync, _lastSignalledSync;
	uint _pictureChangeCount;
	uint16 _windowNum;
	uint16 _lockWord;
	uint32 _vgaTickTotal;
	uint16 _timerTickCount, _tickSyncCount, _tickSkipCount;
	byte _tickPhase;
	byte _displayPalette[kPaletteBytes], _currentPalette[kPaletteBytes];
	byte _paletteState;
	uint16 _fadeInRequest, _fadeEntryCount;
	byte _panelColourShift;
	uint _mouseHideCount;
	byte *_pointerBuffer;
	byte _maxCursorWidth, _maxCursorHeight;

	// Drawing and the frame.
	ImageDrawState _drawState;
	byte _flipBuffer[32000];
	uint32 _window4BufferSize;
	RestoreRecord _restoreList[kRestoreListCount];
	bool _restoreInProgress, _frameReady, _frontBufferHandedOut;
	uint16 _dirtyLeft, _dirtyTop, _dirtyRight, _dirtyBottom;
	byte _window4CopyState, _window6CopyState, _fullCopyState;
	uint _partialCopyCountdown;
	byte _wallState, _window3Used;
	uint16 _roomPictureHeight;
	int16 _scrollX, _scrollY, _scrollFlag, _scrollLastStep, _scrollXMax, _scrollYMax;
	uint16 _scrollHeight, _scrollWidth;
	const byte *_scrollImage, *_scrollImageEnd;
	struct ScaledRect {
		int16 top, left, bottom, right;
	} _lastScaledRect;
	int16 _baseY;
	float _scale;
	// The image in the scale buffer that waits for its overlays.
	struct PendingScaledImage {
		int16 x, y;
		uint16 width, height;
	} _pendingScaled;
	// The last bit-plane image converted, in the form the drawing reads.
	byte *_planarBuffer;
	uint32 _planarBufferSize;
	bool scrollsWithVariable(uint var);

	// Windows and the message printer.
	WindowRecord _windowPool[kWindowPoolSize];
	WindowRecord *_windowTable[kWindowTableSize];
	WindowRecord _statWindow;
	uint16 _currentWindowNum;
	WindowRecord *_outputWindow;
	byte _windowPrintState[kScriptWindowCount], _windowIconsDirty[kScriptWindowCount];
	uint _linePos, _lineMax, _wordWidth, _wordLength;
	byte _wordBuffer[80];
	uint16 _newLineCount;
	bool _messageStarted;
	uint16 _suppressGlyphs, _linesPastEnd;
	bool isPixelGame() const { return getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack; }
	void sendWord();
	void printListOfItems(uint16 first, const char *prefix);
	void statOutput(int var, uint x, uint y, uint offset, bool clamp);
	// The glyph rows of a character in the font of this game and language
	// (none for a column game in a language without a font).
	const byte *windowGlyph(byte c) const;

	// Hit areas and the sentence.
	HitArea _hitAreas[kHitAreaCount];
	HitArea *_lastClickedHitArea, *_hitAreaUnderMouse, *_shownNameHitArea, *_selectedVerbBox, *_shownVerbHitArea;
	int _clickRegistered;
	uint16 _sentenceVerb, _defaultVerbBox, _pointerShape;
	HitArea *_dragSource;
	bool _dragActive, _dragDropped, _edgeScrollArmed;
	uint16 _dragCount;
	void watchFeebleScreenEdge();
	// The sentence of an item dragged onto another; false when the drag
	// had no item to carry.
	bool dragSentence();
	void scrollAtScreenEdge();
	void followScriptedPointerShape();
	// The Feeble Files' pointer: its animation and the shape it returns to.
	uint8 _pointerFrame, _pointerFrameCount;
	uint16 _savedPointerShape, _savedPointerAnimLength;
	bool _inventoryPointer, _pointerAnimate;
	byte _bufferedPointerShape, _bufferedPointerFrame, _pointerTick;
	byte _nameBoxStyle;
	// The Feeble Files' hyperlink being laid out: its boxes carry its number.
	uint16 _hyperLink;
	Item *_clickedItem1, *_clickedItem2;
	uint _hitAreaChangeCount;
	// A hit area was recoloured: the pointer handler looks up the area under
	// the pointer again even when nothing moved.
	bool _hitAreaRecalcForced;
	Common::Point _mouse, _previousPointerPos;
	bool _leftButtonWasHeld, _waitingForInput, _waitingForObject, _oneShotHighlight;

	// Quick saves asked for by the keyboard.
	enum { kQuickSave = 1, kQuickLoad = 2 };
	uint _quickSlot;
	Common::String _quickSaveName;
	byte _quickRequest;
	int16 _superRoomIndex;
	// The save dialog: restoring or saving, the first slot listed, the
	// first slot without a save, typed keys taken, the name's length.
	bool _dialogIsRestore, _saveNameEditing, _saveListHasMore;
	uint _saveListFirstSlot, _freeSaveSlot;
	uint16 _saveNameLength;
	// Items the later games' scripts put aside by slot (kept in saves).
	Common::Array<Item *> _storedItems;
	uint16 _upArrowHitArea, _downArrowHitArea;
	byte *_menuData;
	uint16 _defaultMenu;
	byte _menuNumbers[10];
	byte _nameDisplayState;
	uint32 _menuDataSize;

	// The lines of a text sprite and of Waxworks' box.
	enum { kScreenTextBufferSize = 320, kBoxBufferSize = 310, kBoxLineCount = 6 };
	// The text and the image a speech text is drawn into; false when the
	// zone does not hold that image.
	// Writes the header of the text image of the sprite and clears its
	// bitmap; the bitmap with the room to the zone's end, or null.
	byte *textSpriteImage(uint vgaSpriteId, uint width, uint height, const TextImageClear &clear, byte *&images,
		uint32 &imagesSize, uint32 &room);
	// Sets the time the text stays; false for an empty text.
	bool setReadingTime(const char *text);
	void breakPixelLines(const char *text, uint width, bool leadingSpaces, Common::String &lines, uint &height,
		int16 *y, uint &firstLineWidth);
	char _boxBuffer[kBoxBufferSize];
	uint _boxBufferPos, _boxLineCount;
	uint _boxLineLengths[kBoxLineCount], _boxLineStarts[kBoxLineCount];
	bool _boxLineEnded;
	int16 _interactY;

	// Time.
	TimeEvent *_timeEventList;
	TimeEvent *_runningTimeEvent;
	int32 _stoppedClockTotal;
	uint32 _clockBaseSeconds, _clockBaseMillis;
	uint32 _lastVgaTickTime;
	uint32 _clockStopTime;
	byte _feebleTickPhase;
	uint16 _dimpTickCount, _dimpIdleCount;
	uint32 _lastDimpTick, _dimpClockStart, _dimpClockSeconds;
	bool _inVgaTick, _fastMode, _pause;
	byte _keyPressed;
	byte _leftButtonDown, _rightButtonDown, _leftButton, _leftButtonCount;

	// The text boxes of Waxworks on: their long texts and speech (their hit
	// areas carry the special item, _placeholderItem2); Waxworks' menu base.
	Common::Array<uint16> _boxLongTexts;
	Common::Array<int16> _boxSpeech;
	byte _menuNumberBase;
	// Set, the next FASTFADEOUT leaves the palette as it is.
	bool _skipFadeOut;
	// Bit n of the second and third bit arrays, false past them.
	bool bitArrayFlag(uint array, uint n) const;
	uint readBitNumber();
	void setBitArrayFlag(uint array, uint n, bool value);
	// The door (2-bit exit) operations of the later games' opcodes.
	void setDoorState(uint state);
	void testDoorState(uint state);
	void setExitState(uint state);
	void testExitState(uint state);
	// A long text's index from the script; false, with a warning, past the boxes.
	bool longTextIndex(uint index, const char *opcode) const;
	// The 16 colours of a palette of the zone's scripts into a slot.
	void setPaletteSlot(uint slot);
	// Simon's and the later games' palettes, six bytes into their scripts file.
	void setLaterPalette();
	// A video window dissolved in from window 4's background, or out to a colour.
	void dissolve(uint num, bool in, uint16 colour, uint speed);
	// All 256 colours from RGB triples times multiply, black without them.
	void setSystemPaletteFrom(const byte *rgb, uint count, uint multiply);
	// Simon's walking paths: where each lies in the VGA scripts.
	enum { kPathCount = 100 };
	const byte *_pathPoints[kPathCount], *_pathEnds[kPathCount];
	uint16 pathEndMark() const;
	// Point n of path p (from 1), false past its end.
	bool pathPoint(uint path, uint point, int16 &x, int16 &y) const;
	// Simon 2's marks, raised by the VGA scripts and awaited by the scripts.
	uint16 _marks;
	bool _beardLoaded;
	// The text images the speech texts wrote, a byte a pixel, in zones 2
	// and 3: Simon draws them as written, rows of their own width.
	enum { kRenderedTextImages = 100 };
	byte _renderedText[2][kRenderedTextImages];
	uint renderedTextWidth(const ImageDrawState &state) const;
	// Simon 2 on: waits until the VGA scripts raise the mark.
	void waitForMark(uint mark);
	// The Feeble Files' inventory pages, turned by the arrows.
	bool _pageTurned;
	void redrawFeebleIcons(WindowRecord *window);
	void dropFeeblePage(uint k, uint16 sprite);
	void checkFeeblePages(WindowRecord *window, bool up);
	void turnFeeblePages(WindowRecord *window, bool up);
	// A speech text at its text location.
	void printSpeechText(uint location, uint colour, const char *text);
	// The text an item shows when it speaks, its number before it; empty
	// without subtitles or a text.
	Common::String itemSpeechText(ObjectProperty *o);

	// The Feeble Files' two path-value buffers of four-byte entries.
	enum { kPathValueBytes = 400 };
	byte _pathValues[2][kPathValueBytes];
	uint16 _pathValueCount[2], _pathValueRead[2];
	void resetPathValues(uint buffer);
	void appendPathValues(uint buffer);
	// The oracle's hyperlinks: an area for the link's text so far, a link
	// carried over a line break, the areas moved with the text.
	void addHyperLinkArea(uint width);
	void off_hyperLinkOnAt(uint16 id);
	void off_hyperLinkOffHere();
	void hyperLinkLineBreak(WindowRecord *w);
	void moveHyperLinks(int dy);
	// The oracle's text moved 3 rows down or up, drawn again by its script.
	void oracleMoveDown();
	void oracleMoveUp();
	void oracleRedraw(uint flag);
	bool oracleKeepsScrolling(uint16 area);
	bool loadSaveDescription(uint slot, char *description);
	void listSaveLine(uint slot, uint line, const char *description);
	void clearOracleCursor(WindowRecord *w);
	void restartClock();
	void centreScroll();
	byte _verbSelection;
	// The Puzzle Pack's oops position, kept in the second variable bank,
	// and its playing seconds.
	bool _oopsValid;
	uint32 _puzzleSeconds;
	// The Feeble Files' scaled steps and the scroll they may start.
	int16 scaledStep(int16 offset, int16 y) const;
	bool scrollMayStart(int direction);
	void checkScrollX(int16 offset, int16 x);
	void checkScrollY(int16 offset, int16 y);
	// vc76 and vc77: an image and a step grown by the sprite's line.
	void scaledMove(bool vertical);
	void computeFeebleYofs();
	// The Puzzle Pack's board: its tiles as sprites at the fade-in, and a
	// new sprite that is a tile (true when it was).
	VgaSprite *freeBoardSprite();
	void placeBoardTile(VgaSprite *s, uint16 id, int cell, uint16 priority);
	void puzzleBoardFadeIn();
	bool puzzleTileSprite();
};

class AGOSEngine_Elvira1 : public AGOSEngine {
public:
	explicit AGOSEngine_Elvira1(OSystem *syst) : AGOSEngine(syst) {}
	~AGOSEngine_Elvira1() override {}

protected:
	void setupOpcodes() override;
	void setupVideoOpcodes() override;
};

class AGOSEngine_Elvira2 : public AGOSEngine_Elvira1 {
public:
	explicit AGOSEngine_Elvira2(OSystem *syst) : AGOSEngine_Elvira1(syst) {}
	~AGOSEngine_Elvira2() override {}

protected:
	void setupOpcodes() override;
	void setupVideoOpcodes() override;
};

class AGOSEngine_Waxworks : public AGOSEngine_Elvira2 {
public:
	explicit AGOSEngine_Waxworks(OSystem *syst) : AGOSEngine_Elvira2(syst) {}
	~AGOSEngine_Waxworks() override {}

	bool loadTablesIntoMem(uint id) override;

protected:
	void setupOpcodes() override;
};

class AGOSEngine_Simon1 : public AGOSEngine_Waxworks {
public:
	explicit AGOSEngine_Simon1(OSystem *syst) : AGOSEngine_Waxworks(syst) {}
	~AGOSEngine_Simon1() override {}

	void drawImage(ImageDrawState *state) override;

	// The six-row save list with its pages back and on.
	void saveRestoreDialog(bool restore) override;
	void showSaveList(WindowRecord *window) override;
	// A row of the list, a typed key (1000 on), or -1 at the end.
	int saveDialogInput(WindowRecord *window, byte maxKey) override;
	// The text cursor after the row's number and caption.
	void placeCursorAfterRow(WindowRecord *window, uint row, const Common::String &caption);
	void saveIntoRow(WindowRecord *window, byte maxKey);

protected:
	void setupOpcodes() override;
};

class AGOSEngine_Simon2 : public AGOSEngine_Simon1 {
public:
	explicit AGOSEngine_Simon2(OSystem *syst) : AGOSEngine_Simon1(syst) {}
	~AGOSEngine_Simon2() override {}

protected:
	void setupOpcodes() override;
};

class AGOSEngine_Feeble : public AGOSEngine_Simon2 {
public:
	explicit AGOSEngine_Feeble(OSystem *syst) : AGOSEngine_Simon2(syst) {}
	~AGOSEngine_Feeble() override {}

	void printScreenText(uint vgaSpriteId, uint colour, const char *text, int16 x, int16 y, int16 width) override;
	void timerTick() override;
	void drawImage(ImageDrawState *state) override;
	void composeFrame() override;
	void printIntoWindow(const byte *text, uint count) override;
	void highlightHitArea(HitArea *ha, bool state) override;
	void resetVerbs() override;
	void setVerb(HitArea *ha) override;
	void refreshVerbLine() override;
	void drawMousePointer() override;
	void drawIconArray(uint num, Item *itemRef, int line, uint classMask) override;

	// The two corner indicators of a composed frame, drawn into the
	// background buffer from the indicator strip: 43 rows of 336 bytes,
	// eight cells of 42 pixels side by side.
	void drawIndicators();
	// The strip the indicators come from; none (the default) draws nothing,
	// though the second indicator's variable still moves.
	void setIndicatorStrip(const byte *strip, uint32 size) {
		_indicatorStrip = strip;
		_indicatorStripSize = size;
	}

protected:
	void setupOpcodes() override;

private:
	void drawIndicatorCell(uint column, uint x, uint y);

	const byte *_indicatorStrip = nullptr;
	uint32 _indicatorStripSize = 0;
};

class AGOSEngine_PuzzlePack : public AGOSEngine_Feeble {
public:
	explicit AGOSEngine_PuzzlePack(OSystem *syst) : AGOSEngine_Feeble(syst) {}
	~AGOSEngine_PuzzlePack() override {}

	void handleMouseMoved() override;
	void drawMousePointer() override;
	// The pointer image the scripts choose: image var 501 of zone var 500.
	void loadMouseImage();

protected:
	void setupOpcodes() override;
};

// The packer of the Amiga and Atari ST releases. src holds srcSize bytes
// ending in the first bit-buffer word and the unpacked size (big-endian);
// dst receives that many bytes. False on damaged data: a length past the
// output, a copy from beyond its end, or input that runs out.
bool unpackCrunched(const byte *src, byte *dst, uint32 srcSize);

// The unpacked size a packed file announces in its last four bytes; 0 when
// the file is too short to hold one.
uint32 crunchedUnpackedSize(const byte *src, uint32 srcSize);
// The most a packed file of that size can unpack to.
uint32 crunchedSizeLimit(uint32 packedSize);

enum {
	kIconSize = 24,
	kIconPlaneBytes = 72,
	kIconPlanarBytes = 4 * kIconPlaneBytes
};

// A 24x24 icon in four bit planes; packed icons give srcSize bytes of runs.
// Colour 0 is transparent. Stops at the end of a damaged packed source.
void decodeIconPlanes(byte *dst, const byte *src, uint32 srcSize, int pitch, byte baseColour, bool isPacked);

// An icon stored by columns, two pixels one above the other in each byte.
// Stops at the end of src.
void decodeNibbleIcon(byte *dst, const byte *src, uint32 srcSize, int width, int height, byte baseColour, int pitch);

} // End of namespace AGOS

#endif
