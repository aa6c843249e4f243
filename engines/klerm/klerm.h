#ifndef KLERM_KLERM_H
#define KLERM_KLERM_H

#include "common/array.h"
#include "common/random.h"
#include "common/rect.h"
#include "common/stream.h"
#include "common/str.h"
#include "common/types.h"
#include "engines/engine.h"
#include "engines/klerm/boxes.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/he/floodfill_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "graphics/surface.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/string.h"
#include "engines/klerm/vars.h"
#include "engines/klerm/object.h"
#include "engines/klerm/verbs.h"

enum PluginError : int;

namespace Common {
class File;
}

namespace GUI {
class Debugger;
class Dialog;
}

namespace Klerm {

class Actor;
class BaseKlermFile;
class Serializer;
struct InfoStuff;
struct SaveGameHeader;
class CharsetRenderer;
class BaseCostumeLoader;
class BaseCostumeRenderer;
class KlermDebugger;
class MainMenuDialog;
class ResExtractor;
class Wiz;
class CupPlayer;
class SoundHE;
struct FloodFillParameters;
class PauseDialog;
class Sound;
class MusicEngine;
class IMuse;
class IMuseDigital;
class Insane;
class SmushMixer;
class SmushPlayer;

enum {
	// The general channel has no name to switch it on by: it prints at debug level 9.
	kDebugGeneral = 1 << 0,
	kDebugScripts = 1 << 2,
	kDebugOpcodes = 1 << 3,
	kDebugVars = 1 << 4,
	kDebugResource = 1 << 5,
	kDebugIMuse = 1 << 6,
	kDebugSound = 1 << 7,
	kDebugActors = 1 << 8,
	kDebugInsane = 1 << 9,
	kDebugSmush = 1 << 10
};

enum {
	// A tag and a big-endian size before every block of the game files.
	kBlockHeaderSize = 8,
	kNumScriptSlots = 80,
	kNumLocalVariables = 26,
	// The save format carries 16 entries; at most 15 are ever in use.
	kMaxNestedScripts = 16,
	kMaxScriptNesting = 15,
	kMaxCutsceneLevels = 5,
	kVmStackSize = 150,
	kMaxArguments = 16,
	kNumScriptArguments = 25,
	kNumSentences = 6,
	// A script that runs this many opcodes without yielding is taken to hang.
	kMaxOpcodesWithoutBreak = 10000000,
	// Texts that name texts that name texts: deeper is a loop.
	kMaxMessageNesting = 8
};

enum ScriptStatus {
	ssDead = 0,
	ssPaused = 1,
	ssRunning = 2,
	ssFrozen = 0x80
};

enum WhereIsObject {
	WIO_NOT_FOUND = -1,
	WIO_INVENTORY = 0,
	WIO_ROOM = 1,
	WIO_GLOBAL = 2,
	WIO_LOCAL = 3,
	WIO_FLOBJECT = 4
};

enum {
	kExitCodeNumber = 10001,
	kEntryCodeNumber = 10002
};

struct ScriptSlot {
	uint32 codeOffset;
	int32 delay;
	uint16 number;
	uint16 frameDelayCount;
	bool freezeResistant;
	bool recursive;
	bool executedThisCycle;
	byte status;
	byte where;
	byte freezeCount;
	byte cutsceneOverrideCount;
	byte cycle;
};

struct NestedScript {
	uint16 number;
	byte where;
	byte slot;
};

struct CutsceneStack {
	// Per level: the value the cutscene began with, the slot and position
	// of its override point (0: none).
	int32 data[kMaxCutsceneLevels];
	int32 script[kMaxCutsceneLevels];
	uint32 scriptOffs[kMaxCutsceneLevels];
	int32 stackPointer;
};

// A version-8 global object's name in the index.
struct ObjectNameEntry {
	char name[40];
	int32 object;
};

class KlermEngine;
typedef void (KlermEngine::*OpcodeProc)();

struct OpcodeEntry {
	OpcodeProc proc;
	const char *desc;
};

// Where an engine variable is named but the version lacks it.
void illegalVariableAccess(const char *name, const char *file, int line);
void variableBeyondTheGames(const char *name, int number, int numVariables);

class KlermEngine : public Engine {
	friend class ResourceManager;
	friend class KlermDebugger;

public:
	KlermEngine(OSystem *syst, const DetectorResult &dr);
	~KlermEngine() override;

	int init() override;
	int go() override;
	void errorString(const char *bufIn, char *bufOut, int bufOutSize) override;
	GUI::Debugger *getDebugger() override;

	// Set-up and reset.
	virtual void setupEngine();
	virtual void resetKlerm();
	// 0 .. max from the engine's random source; 0 with a warning for a max
	// below 0, as the scripts give it.
	int randomUpTo(int max);
	// No line being said or waiting to be, no sentence queued.
	void forgetLinesAndSentences();
	virtual void setupVariableNumbers();
	virtual void resetVariables();

	// The frame.
	virtual int runFrame(int delta);
	virtual void updateEngineVariables();
	// The verbs and the whole room drawn again after a load or a dialog.
	void redrawAfterLoadOrDialog();
	// Indy3 off the Macintosh and Zak: three more timers in plain variables.
	bool countsOwnTimers() const;
	virtual void handleSaveLoadRequest();
	virtual void drawBackgroundAndObjects();
	virtual void updateActors();
	virtual void updatePaletteAndEffects();
	// Screen transitions: the composed main screen reaches the backend piece
	// by piece, with pauses between.
	void fadeIn(int effect);
	void fadeOut(int effect);
	void transitionEffect(int n);
	void dissolveEffect(int width, int height);
	void dissolveDefault();
	void scrollEffect(int direction);
	// The backend screen's contents moved by dx, dy over height rows.
	void shiftScreen(int dx, int dy, int height);
	// The transitions' pause between their steps, in milliseconds.
	int transitionPause();
	// Forgets the flashlight when the whole background is drawn anew.
	virtual void clearFlashlight();
	virtual void updateSound();
	virtual void runBootscript();
	virtual void processInput();
	virtual void processKeyboard(int keycode);
	virtual void clearClickedStatus();
	void waitForTimer(int msecDelay);
	void parseEvents();
	void quitGame() { _quitFlag = 1; }
	void restart();
	// What a restart does before the boot script runs again: no script, the
	// variables cleared, the resources freed and the index read anew.
	void resetToStart();
	// Restarts still running their boot script: one that restarts at once
	// would restart for ever.
	int _restartNesting = 0;

	// The script machine.
	virtual void setupOpcodes();
	virtual void executeOpcode(byte i);
	virtual const char *getOpcodeName(byte i);
	virtual int fetchScriptWord();
	virtual int fetchScriptWordSigned();
	virtual void fetchResultVarNumber();
	virtual int readVar(uint var);
	virtual void writeVar(uint var, int value);
	// A global variable's new value: the talk speed it may stand for and
	// the debugger's watch.
	void storeGlobalVar(uint var, int value);
	// The bits of a local variable's number that pick the local.
	uint localVarMask() const;

	byte fetchScriptByte();
	// The sub-opcode byte of a family, through the renumbering a later
	// table set for it; the renumbering ends with the fetch.
	byte fetchSubOpcode() {
		const byte b = fetchScriptByte();
		if (!_subOpMap)
			return b;
		const byte *map = _subOpMap;
		_subOpMap = 0;
		return map[b];
	}
	byte peekSubOpcode() const { return _subOpMap ? _subOpMap[*_scriptPointer] : *_scriptPointer; }
	const byte *_subOpMap = nullptr;
	uint32 fetchScriptDWord();
	int32 fetchScriptDWordSigned();
	void setResult(int result) { writeVar(_resultVarNumber, result); }
	void push(int value);
	int pop();

	int findFreeScriptSlot();
	void initializeLocals(int slot, const int *args);
	void saveScriptPointer();
	void restoreScriptPointer();
	void refreshScriptBase();
	// Whether the running script's resource was freed or loaded elsewhere
	// since the code base was taken; rebaseScript takes it again at the
	// same offset (or ends the script where its code is gone for good).
	bool scriptCodeMoved() const;
	void rebaseScript();
	void runScriptNested(int slot);
	void executeScript();
	void printScriptHexDump();
	// Cycle 0 asks for the game's own: 1, or the script cycle variable of
	// the later HE games.
	int scriptCycle(int cycle);
	void runScript(int script, bool freezeResistant, bool recursive, const int *args, int cycle = 0);
	void runAllScripts();
	void decreaseScriptDelay(int amount);
	void freezeScripts(int flag);
	void unfreezeScripts();
	void stopScript(int script);
	void stopObjectScript(int object);
	void stopObjectCode();
	void killAllScriptsExceptCurrent();
	bool isScriptInSlots(int script) const;
	bool isScriptRunning(int script) const;
	bool isRoomScriptRunning(int script) const;
	void nukeArrays(int slot);
	// The running script's inline message length, escape sequences included.
	// A text of size bytes at msg, or the running script's inline text
	// when msg is null; -1 when msg has no terminator in its size.
	int messageLength(const byte *msg, uint32 size = 0);
	// Fetches the running script's inline message with its terminator into
	// dest and writes one more 0 after it (the message's length + 2 bytes);
	// a message longer than destSize allows is cut, and the script still
	// moves past all of it.
	void copyScriptString(byte *dest, int destSize);
	// The translated releases' texts: the bundle is read once at start; a
	// message of textSize bytes at most becomes its translation in trans
	// (transSize bytes with the end), or is copied as it stands.
	virtual void loadLanguageBundle() {}
	virtual void translateText(const byte *text, uint32 textSize, byte *trans, uint32 transSize);
	// Copies a message of at most textSize bytes with its end, cut to fit.
	void copyMessage(const byte *text, uint32 textSize, byte *dst, uint32 dstSize);
	int measureMessage(const byte *msg, const byte *end) const;
	// Bytes of an escape (0xFF, its code, its arguments) by its code.
	int messageEscapeSize(byte code) const;

	// Files, rooms and the index.
	bool openFile(BaseKlermFile &file, const Common::String &filename);
	bool openResourceFile(const Common::String &filename, byte encByte);
	void askForDisk(const char *filename, int disknum);
	void openRoom(int room);
	void closeRoom();
	void deleteRoomOffsets();
	virtual void readRoomOffsets();
	Common::String generateFilename(int room) const;
	virtual void readIndexFile();
	// The tag and size of the index block at the file's place; false at its
	// end.
	bool readBlockHeader(uint32 &tag, uint32 &size);
	virtual void readIndexBlock(uint32 blocktype, uint32 itemsize);
	virtual void readResTypeList(int id);
	virtual void readMAXS(int blockSize);
	virtual void readGlobalObjects();
	// The object count an object block gives, which must be the one its limits declared.
	int checkedGlobalObjectCount(uint32 num) const;
	virtual void allocateArrays();
	virtual void readArrayFromIndexFile();
	// The index blocks besides the directories, MAXS and DOBJ.
	void readRoomNames();
	void readAudioNames();
	void readRoomDisks();
	void readRoomOffsetBlock();
	void skipIndexBlock();
	void skipInitBlock();
	// The MAXS block of versions 6 and the HE games up to 71; false when
	// the block is not of that layout's size.
	void readMAXSv6(int blockSize);
	// Reads the counts of a MAXS layout, 16 or 32 bits each.
	typedef int32 KlermEngine::*MaxsCount;
	void readCounts(const MaxsCount *layout, uint count, bool wide);
	// Reads count values of a table of little-endian values of T's size.
	template<typename T>
	void readIndexTable(T *table, int count);
	// Makes the shadow table that many bytes (0: none), as the identity.
	void setShadowPaletteSize(uint32 size);
	virtual void loadCharset(int no);

	// Resources.
	byte *getResourceAddress(int type, int index);
	void ensureResourceLoaded(int type, int index);
	int loadResource(int type, int index);
	int getResourceRoomNr(int type, int index);
	virtual byte *getStringAddress(int index);
	byte *getStringAddressVar(int var);
	uint32 getResourceSize(int type, int index);
	// The folders of some releases join the file search.
	void addSearchDirectories();
	// The Macintosh releases keep their data files in one container file.
	void openMacintoshContainer();
	// The game-data file object of the platform; a release whose files are
	// one container (a ROM, disk images, a Macintosh file) names it.
	void setupGameFile();
	// The backend screen: the game's size, or the Hercules screen.
	void initBackendScreen();
	// The charset renderer of the game's platform and version.
	void setupCharsetRenderer();
	// The costume loader and renderer of the game's costume format.
	void setupCostumeRenderer();
	bool isResourceInUse(int type, int index) const;
	void resetActorTalkColors();
	// Whether an actor in the current room wears the costume.
	bool isCostumeInUse(int costume) const;
	void nukeCharset(int n);
	// The running script's inline text (source null), or a text of
	// sourceSize bytes.
	void copyStringToResource(int type, int index, const byte *source, uint32 sourceSize = 0);
	// A null block (HE 70 and later) goes on from the block found last.
	const byte *findResource(uint32 tag, const byte *block);
	const byte *_lastSearchFound;
	uint32 _lastSearchTotal;
	const byte *findResourceData(uint32 tag, const byte *block);
	int getResourceDataSize(const byte *ptr) const;
	void dumpResourceToFile(const char *prefix, int index, const byte *data, int length);
	// The verb table and code of an object, as "roomobj-<room>-<object>".
	void dumpObjectCode(const byte *obcd, int room, int obj);

	// Screens, strips and the transfer to the backend.
	void initScreens(int b, int h);
	void initVirtScreen(VirtScreenNumber slot, int top, int width, int height, bool twoBuffers, bool scrollable);
	void initRoomBuffers(int height);
	VirtScreen *findVirtScreen(int y);
	void markRectAsDirty(VirtScreenNumber virt, int left, int right, int top, int bottom, int dirtyBit = 0);
	void updateDirtyScreen(VirtScreenNumber slot);
	void drawStripToScreen(VirtScreen *vs, int x, int width, int top, int bottom);
	virtual void drawDirtyScreenParts();
	void setShake(int mode);
	void clearTextSurface();
	void clearDrawBuffer();
	// The mask byte under pixel x of the visible window, row y, plane z.
	byte *getMaskBuffer(int x, int y, int z);
	int getCurrentLights() const;
	bool isLightOn() const;
	void setGfxUsageBit(int strip, int bit);
	void clearGfxUsageBit(int strip, int bit);
	bool testGfxUsageBit(int strip, int bit) const;
	bool testGfxAnyUsageBits(int strip) const;
	bool testGfxOtherUsageBits(int strip, int bit) const;
	virtual void redrawBackgroundAreas();
	// The room's RMIM block: in the room, or from HE 70 a resource of its
	// own; null when there is none.
	const byte *roomImageBlock(const byte *room);
	// What the offset of the room's picture counts from: from HE 70 the
	// room's own image resource, else (or when the index has none) the room.
	const byte *roomImageBase(const byte *room);
	// The draw queues a room change empties (the HE games add the images'
	// and polygons'), and the room blocks of the HE games: those read with
	// the room's header (the colour remap) and those built with its boxes
	// (the polygons, which a loaded game has from its save).
	virtual void clearDrawQueues() { clearDrawObjectQueue(); }
	virtual void initRoomSubBlocksHE(const byte *room) {}
	virtual void resetRoomSubBlocksHE(const byte *room) {}
	void redrawBackgroundStrip(int start, int num);
	void restoreBackground(int left, int top, int right, int bottom, byte backColor = 0);
	// The HE games' form: a rectangle of the main screen copied from its
	// background buffer, cut to the screen, and marked dirty.
	void restoreBackgroundRect(const Common::Rect &rect, int dirtyBit = 0);
	// Global variables the HE components use by number; one the game lacks
	// reads 0 and is not written.
	int globalVariable(int number) const;
	void setGlobalVariable(int number, int value);
	void drawBox(int x, int y, int x2, int y2, int color);
	// The text surface over a rectangle of a screen (its rows) made clear.
	void clearTextSurfaceRect(const VirtScreen &vs, int left, int top, int width, int height);
	// The room's image block (IM00) and its length; null without one.
	const byte *roomImage(uint32 *size);

	// Objects.
	int whereIsObject(int object) const;
	int getObjectIndex(int object) const;
	int getOwner(int obj) const;
	void putOwner(int obj, int owner);
	int getState(int obj) const;
	void putState(int obj, int state);
	int getObjectRoom(int obj) const;
	bool getClass(int obj, int cls) const;
	void putClass(int obj, int cls, bool set);
	void setOwnerOf(int obj, int owner);
	void clearOwnerOf(int obj);
	int findInventorySlot() const;
	void addObjectToInventory(int obj, int room);
	int getInventoryCount(int owner) const;
	int findInventory(int owner, int idx) const;
	int findObject(int x, int y) const;
	// Whether a polygon of the object's holds the point: the HE games from
	// 70 on give objects polygons beside their boxes.
	virtual bool objectPolygonContains(int obj, int x, int y) const { return false; }
	// Whether the scripts have stopped the drawing of objects for now.
	virtual bool isObjectDrawingSkipped() const { return false; }
	// The class whose bit holds class cls in this game's class data.
	int storedClass(int cls) const;
	// The size of the data of a sub-block findResourceData found.
	int subBlockDataSize(const byte *data) const;
	const byte *getObjectCodePointer(int obj);
	// The size of an object's code block by the game's header form.
	uint32 codeBlockSize(const byte *block) const;
	// The bytes an image of the current room may take.
	uint32 imageSizeInRoom(const byte *image);
	// The verb tables of the small-header and old-bundle code blocks.
	uint32 findVerbHandlerOffsetOld(const byte *code, int entry);
	void findObjectInOldRoom(FindObjectInRoom *fo, byte what, int id, int room);
	uint32 getObjectCodeOffset(int obj) const;
	uint32 findVerbHandlerOffset(int obj, int entry);
	void runObjectScript(int object, int entry, bool freezeResistant, bool recursive, const int *args, int slot = -1,
	                     int cycle = 0);
	const byte *getObjOrActorName(int obj);
	void setObjectName(int obj);
	void findObjectInRoom(FindObjectInRoom *fo, byte what, int id, int room);
	// Objects copied out of another room, code and image, into a resource of
	// their own.
	virtual void loadFlObject(int obj, int room);
	int findFlObjectSlot();
	void nukeFlObjects(int min, int max);
	// The next block with the tag inside block, after the block after (null:
	// from the start).
	const byte *findNextResource(uint32 tag, const byte *block, const byte *after);
	virtual int getObjectIdFromOBIM(const byte *obim);
	void getObjectXYPos(int object, int &x, int &y, int &dir);
	void refreshObjectStates();
	// The position of an object or an actor; -1 when it has none here.
	int getObjectOrActorXY(int object, int &x, int &y);
	int getObjActToObjActDist(int a, int b);
	int getDist(int x, int y, int x2, int y2);
	int findLocalObjectSlot();
	virtual void clearRoomObjects();
	virtual void resetRoomObjects();
	virtual void resetRoomObject(ObjectData *od, const byte *room);
	// The tagged form, with the resource that holds the object's code.
	void resetTaggedRoomObject(ObjectData *od, const byte *room, const byte *code);
	// Version 8: image state of a block's IMAG table (states from 1); null
	// when it has none.
	const byte *getImageOfTable(const byte *block, int state);
	// Version 8: the global object of a name, -1 when none has it.
	int findObjectByName(const char *name) const;
	// The code and image headers of versions 6 to 8.
	void resetLaterRoomObject(ObjectData *od, const byte *room, const byte *cdhd);
	// Where the code header holds the object's number.
	int cdhdNumberOffset() const;
	const byte *getObjectImageBlock(const ObjectData &od);
	const byte *getObjectImage(const byte *obim, int state);
	void drawObject(int obj, int arg);
	void drawRoomObject(int i, int arg);
	// Room objects drawn over the background strips that were redrawn.
	// The bits of an object's state that say whether it is shown.
	byte objectStateMask() const;
	virtual void drawRoomObjects(int arg);
	void addObjectToDrawQueue(int object);
	// Blanks the record's entries: they keep their places in the queue.
	void removeObjectFromDrawQueue(int index);
	void clearDrawObjectQueue();
	void processDrawQueue();
	void markObjectStripsDirty(int object);
	virtual void runInventoryScript(int i);

	// Actors.
	bool isValidActor(int id) const;
	// The first actor drawn in strip x / 8 whose drawn rows hold y, not of
	// the untouchable class; 0 when none.
	virtual int getActorFromPos(int x, int y);
	Actor *derefActor(int id, const char *errmsg = 0);
	Actor *derefActorSafe(int id, const char *errmsg);
	void showActors();
	int getObjX(int obj);
	int getObjY(int obj);
	void hideActors();
	void setActorRedrawFlags();
	void resetActorBackgrounds();
	virtual void processActors();
	// The actors of a layer below 0, which the HE images draw over the
	// others.
	void drawUpperLayerActors();
	// Every actor is drawn again over its restored background.
	void redrawAllActors();
	// The AKOS costumes' requests of a frame; nothing before version 6.
	virtual void akos_processQueue() {}
	void walkActors();
	// Queues the sound of the first actor in the room whose costume asked
	// for one; the other actors' requests are dropped.
	void playActorSounds();
	virtual void setCameraFollows(Actor *a, bool setCamera = false);
	void actorFollowCamera(int act);

	// Walk boxes and scale slots.
	int getNumBoxes();
	byte *boxRecord(int box);
	int getBoxFlags(int box);
	void setBoxFlags(int box, int value);
	int getBoxMask(int box);
	int getBoxScale(int box);
	void setBoxScale(int box, int scale);
	// Version 7 and later: a facing for each box (bit 15 forced, else the
	// preferred axis), in the low 14 bits an angle.
	uint16 _boxDirectionFlags[kNumBoxDirectionFlags];
	// Version 8: the scale slot a box takes its scale from, 0 for none.
	void setBoxScaleSlot(int box, int slot);
	// The matrices of versions 0 to 2: neighbour lists, or a table of rows.
	int nextBoxTowardsOld(int from, int to, int numOfBoxes);
	int boxScaleAt(int box, int x, int y);
	BoxCorners getBoxCoordinates(int box);
	void setScaleSlot(int slot, int x1, int y1, int scale1, int x2, int y2, int scale2);
	int scaleFromRamp(int slot, int x, int y);
	// A slot from an old save's 200-row scale table of the same number: the
	// straight part of the table between its clamped ends.
	void convertScaleTableToScaleSlot(int slot);
	bool isPointInBox(int box, int x, int y);
	int findBoxAtPoint(int x, int y);
	bool boxesTouch(int box1, int box2);
	// The matrix past its leading 0xFF, and its size from there.
	const byte *getBoxMatrixBaseAddr(uint32 *size);
	int nextBoxTowards(int from, int to);
	void createBoxMatrix();

	// Sentences: a verb with its objects, queued by the scripts and carried
	// out one a frame.
	void doSentence(int verb, int objectA, int objectB);
	void runNextSentence();

	// Palettes.
	void resetPalette();
	void markPaletteRangeDirty(int first, int last);
	virtual void setPalColor(int index, int r, int g, int b);
	virtual void setPaletteFromPtr(const byte *ptr, int numcolor = -1);
	const byte *getRoomPalette(int index, int room);
	// Palette index of a room's PALS block (versions 6 and later); null when
	// it has none of that number.
	const byte *getPaletteFromWrap(const byte *pals, int index);
	void setCurrentPalette(int index);
	void initColorCycles(const byte *ptr, const byte *end);
	void stopCycle(int n);
	void cyclePalette();
	virtual void darkenPalette(int redScale, int greenScale, int blueScale, int startColor, int endColor);
	// Hue, saturation and lightness of entries startColor .. endColor
	// scaled from the saved palette (version 8).
	void adjustPaletteHSL(int hueScale, int satScale, int lightScale, int startColor, int endColor);
	virtual void copyPalColor(int dst, int src);
	void swapPalColors(int a, int b);
	// The entry nearest to a colour; with a threshold, a colour farther than
	// it from every entry takes a free entry of its own.
	int remapPaletteColor(int r, int g, int b, int threshold);
	// Shadow table slot (versions 6 to 8): colours startColor .. endColor
	// scaled and mapped to their nearest entries.
	void setShadowPalette(int slot, int redScale, int greenScale, int blueScale, int startColor, int endColor);
	// A fade of entries start .. end - 1 toward the colours in the string
	// resources resId (red), resId + 1 (green) and resId + 2 (blue), over
	// time frames.
	virtual void palManipulateInit(int resId, int start, int end, int time);
	void palManipulate();
	// Every shadow-table entry start .. end - 1 becomes the colour of
	// startColor .. endColor nearest to the entry's colour scaled.
	void buildShadowPalette(int redScale, int greenScale, int blueScale, int startColor, int endColor, int start,
	                        int end);
	virtual void updatePalette();

	// The camera.
	virtual void setCameraAt(int posX, int posY);
	virtual void moveCamera();
	virtual void panCameraTo(int x, int y);
	void setCameraAtX(int x);
	void updateCameraPosition();
	// Version 7 and later: the point kept inside the camera variables'
	// limits, and the fatal check that the centre is never nearer the
	// room's top left than half a screen.
	void clampCameraPos(CameraData::Point *pt);
	void checkCameraCentre() const;

	// Room change.
	void startScene(int room, int actor, int objectNr);
	virtual void initRoomSubBlocks();
	// Clears the sub-block offsets; the current room's data (fatal when
	// it is not there).
	const byte *beginRoomSubBlocks();
	virtual void resetRoomSubBlocks();
	void runEntryScript();
	void runExitScript();
	// The script in the first variable, the room's code at the offset, then
	// the script in the second variable; each when there is one.
	void runRoomCode(byte firstScriptVar, uint32 codeOffset, int number, byte secondScriptVar);
	void clearRoomScriptsAndNames();
	// The resource of a room that holds its code (loaded on demand).
	const byte *getRoomCodeResource(int room);
	bool keepsNewName(int obj) const;

	// Input.
	void setMousePosition(int x, int y);
	void attachDebugger();
	void openMainMenu();
	void confirmRestart();
	void confirmExitDialog();
	// The same as pauseDialog, for the keys and the scripts.
	void pauseGame();
	void pauseDialog();
	void versionDialog();
	// A message box with OK and, when given, a second button; its result.
	char displayMessage(const char *altButton, const char *message, ...) GCC_PRINTF(3, 4);
	// The value the player left in a value display.
	int showValueDisplay(const char *label, int minVal, int maxVal, int value, uint16 incKey, uint16 decKey);
	// Runs a dialog over the game, its time kept out of the play time.
	virtual int runDialog(GUI::Dialog &dialog);
	void abortCutscene();
	void beginCutscene(const int *args);
	void endCutscene();
	void beginOverride();
	void endOverride();

	// Verbs and clicks.
	int findVerbAtPos(int x, int y) const;
	int getVerbSlot(int id, int mode) const;
	void killVerb(int slot);
	// Makes slot (or, for 0, the first free one) verbId's, reset to a new
	// verb's colours and mode; gives the slot.
	int makeNewVerb(int slot, int verbId);
	virtual void drawVerb(int slot, int highlighted);
	// A text verb's colour: dimmed, highlighted or its own.
	byte verbColor(const VerbSlot &vs, int highlighted) const;
	void restoreVerbBackground(int slot);
	void drawVerbImage(int slot, int x, int y);
	// Whether the verbs are on the screen for the mouse to light them.
	bool areVerbsShown();
	// The verb's picture: a copy of the object's image block in the room.
	void setVerbObject(int room, int object, int slot);
	virtual void redrawVerbs();
	void verbMouseOver(int verb);
	virtual void handleMouseOver(bool updateInventory);
	virtual void checkExecVerbs();
	virtual void runInputScript(int clickArea, int value, int mode);
	bool isIndy3MacInventory() const;
	void showIndy3MacInventory();

	// Text.
	virtual void initCharset(int charsetno);
	virtual int convertMessageToString(const byte *msg, byte *dst, int dstSize);
	// The bytes of an escape code's argument: 32 bits in version 8.
	int escapeArgumentBytes() const { return _game.version == 8 ? 4 : 2; }
	// The work buffer of a translated message, and how far a message that
	// ends in itself is looked at.
	enum { kTranslationBufferSize = 384, kTranslationSourceLimit = 4096 };
	int convertIntMessage(byte *dst, int dstSize, int var);
	int convertVerbMessage(byte *dst, int dstSize, int var);
	int convertNameMessage(byte *dst, int dstSize, int var);
	int convertStringMessage(byte *dst, int dstSize, int var);
	int convertNestedMessage(const byte *msg, byte *dst, int dstSize);
	virtual bool handleNextCharsetCode(Actor *a, int *code);
	virtual void CHARSET_1();
	// Whether the line's speech still plays, and whether its characters
	// are drawn or only heard.
	bool talkSoundPlaying() const;
	bool talkTextShown() const;
	// The subtitle queue of versions 7 and 8; nothing before.
	virtual void addSubtitleToQueue(const byte *text, const Common::Point &pos, byte color, byte charset) {}
	virtual void clearSubtitleQueue() {}
	virtual void processSubtitleQueue() {}
	enum { kSubtitleLineSize = 200 };
	// Queues the gathered line, when there is one, and empties it.
	void queueSubtitleLine(byte *line, int &length, const Common::Point &pos);
	void restoreCharsetBg();
	// The spacing of text lines: text slot 0's when it sets one.
	int talkLineHeight(int fontHeight) const;
	virtual void printString(int m, const byte *msg);
	void drawString(int a, const byte *msg);
	virtual void actorTalk(const byte *msg);
	// A message of the scripts in a box over the game; the key that closes
	// it goes to the scripts.
	void showMessageDialog(const byte *msg);
	// printString's debug kind: shown in debug mode, or a voice sample.
	void debugMessage(const byte *msg);
	void stopTalk();
	// The actor whose line is on screen: 0 none, 255 the narrator.
	int getTalkingActor();
	// Also tells the backend where the talk goes, for small screens.
	void setTalkingActor(int n);

	// Saved games.
	Common::String makeSavegameName(int slot, bool temporary) const;
	void requestSave(int slot, const char *description, bool temporary = false);
	void requestLoad(int slot);
	bool saveState(int slot, bool temporary);
	// False, with the game as it was, when the file cannot be loaded.
	bool loadState(int slot, bool temporary);
	virtual void saveOrLoad(Serializer *s);
	void saveOrLoadResources(Serializer *s);
	// A loaded resource's record in a save of version 26 on, and reading one
	// back (false when the read cannot go on).
	void saveResource(Serializer *s, int type, int idx);
	bool loadResourceFromSave(Serializer *s, int type, int idx);
	// Whether the record of that resource holds its data.
	bool isSavedWithData(int type, int idx, uint32 version) const;
	// The data of a resource record and the object number some types add.
	bool syncResourceBody(Serializer *s, int type, int idx, uint32 size);
	// Saves before version 26 hold every index of a type, sized or flagged.
	void saveOrLoadOldResources(Serializer *s);
	void saveLoadResource(Serializer *s, int type, int idx);
	// Turns a usage table of one word per strip into three words per strip.
	void upgradeGfxUsageBits();
	void readCJKGlyphs(Common::SeekableReadStream &file, uint32 glyphs);
	void saveThumbnail(Common::WriteStream *out);
	// The picture of a "THMB" block at the stream's position, in the
	// overlay's colours; null when there is none. The caller owns it.
	Graphics::Surface *loadThumbnail(Common::SeekableReadStream *in);
	// The 44 bytes at the start of a save; false when they could not be
	// read or the tag is wrong. The version is left for the caller to judge.
	static bool loadSaveGameHeader(Common::SeekableReadStream *in, SaveGameHeader &header);
	void saveInfos(Common::WriteStream *out);
	bool loadInfos(Common::SeekableReadStream *in, InfoStuff *infos);
	// What the save chooser shows of the target's slots.
	void listSavegames(bool *marks, int count);
	// A slot of 0 .. count - 1 that the save-file manager lists and opens.
	bool isSaveSlotUsed(int slot, int count);
	// What the scripts of versions 3 and 4 keep beside the saved games:
	// indy3's IQ points in "<target>.iq", and the slots' names in strings
	// first..last (slots 1, 2 ...).
	Common::String iqPointsFileName() const;
	void saveIQPoints();
	void loadIQPoints();
	void fillStringsWithSaveNames(int first, int last);
	bool getSavegameName(int slot, char *description);
	Graphics::Surface *loadThumbnailFromSlot(int slot);
	bool loadInfosFromSlot(int slot, InfoStuff *infos);
	// Frees what a loaded state replaces; the sounds stay when asked.
	void takeDownForLoad(bool keepSounds);
	// Turns the state of an older save into the current form.
	void upgradeLoadedState(uint32 version);
	// The scripts' own files beside the saved games (room operations 13, 14).
	void saveStringToFile(int string, const char *filename);
	void loadStringFromFile(int string, const char *filename);
	void rebuildAfterLoad();

	// Game control.
	int getTalkSpeed();
	void setTalkSpeed(int speed);
	void applySoundSettings();

	// The first slot of a variable the version names (or 0xFF); the
	// variable accessors go through VAR().
	int32 &varRef(byte number, const char *name, const char *file, int line) {
		if (number == 0xFF)
			illegalVariableAccess(name, file, line);
		// An index may give the game fewer variables than the engine's own.
		if (number >= _numVariables)
			variableBeyondTheGames(name, number, _numVariables);
		return _klermVars[number];
	}

	GameSettings _game;
	byte _gameMD5[16];
	Common::String _filenamePattern;
	int32 _filenameGenMethod;
	int32 _language;
	Common::RandomSource _randomSource;

	ResourceManager *_res;
	Sound *_sound;
	// The game's music player, and the same object when it is the MIDI
	// music engine; both null without music.
	MusicEngine *_musicEngine;
	IMuse *_imuse;
	// The streamed music of versions 7 and 8, the same object as the music
	// engine; null in other games and without a mixer.
	IMuseDigital *_imuseDigital;
	// Sound resources: the reader of the block headers, the one of the
	// small headers, and the conversions of AdLib and Mac0 music into MIDI.
	int readSoundResource(int index);
	int readSoundResourceSmallHeader(int index);
	// False, with a warning, for data that cannot be converted.
	bool convertAdToMidi(int index, const byte *data, uint32 n);
	bool convertMac0ToMidi(int index, const byte *data, uint32 n);
	// The value VAR_SOUNDCARD takes for the music type.
	int soundCardValue() const;
	// The kind of music output chosen from the configured driver and the
	// game's capabilities (the MidiDriverFlags values: 0 none, 1 speaker,
	// 2 AdLib, 4 FM-Towns, 8 MIDI) and the MIDI options.
	int32 _musicType;
	byte _nativeMT32, _enableGS;
	void setupMusic(int midiFlags);
	// The MIDI music engine and its drivers, for the games that use it.
	void createMusicEngine(int driver, int midiFlags);
	void saveOrLoadCDStatus(Serializer *s);
	// Two early games' native MIDI needs a data upgrade: without its file
	// the player is told so and AdLib plays.
	void checkRolandUpgrade();
	BaseKlermFile *_fileHandle;
	Common::String _containerFile;
	KlermDebugger *_debugger;
	// The dialogs kept once made.
	MainMenuDialog *_mainMenuDialog;
	PauseDialog *_pauseDialog;
	PauseDialog *_versionDialog;
	// A movie plays; the player asked to end it.
	byte _moviePlaying;
	byte _movieShouldFinish;

	byte _quitFlag;
	byte _fastMode;
	byte _currentRoom;
	int32 _roomResource;
	int32 _bootParam;
	bool _dumpScripts;
	uint16 _debugMode;
	int32 _engineStartTime;
	// Whether the sounds are part of a saved state.
	int32 _saveSound;
	int32 _loadStartTime;
	int32 _resourceHeaderSize;
	byte _ownerRoomValue;
	byte _numActors;
	int32 _screenWidth, _screenHeight;
	int32 _renderMode;
	int32 _voiceMode;
	uint16 _charDelay;
	int32 _musicTimerCounter;
	int16 _talkDelay;
	byte _haveMsg;
	byte _saveLoadRequest;
	int32 _saveLoadSlot;
	bool _saveLoadTemporary;
	uint32 _lastSaveTime;
	Common::String _saveLoadDescription;
	byte _fullRedraw, _backgroundNeedsRedraw, _completeScreenRedraw;
	byte *_compositeBuf;
	// The Hercules screen: 720 x 350 pixels of two colours, null in the
	// other render modes.
	byte *_herculesBuf;

	// Double-byte text: the glyphs of the Japanese, Korean or Chinese font.
	void loadCJKFont();
	// The glyph of a character (first byte + 256 x second byte); null when
	// the font has no such glyph.
	const byte *getCJKCharPtr(int chr) const;
	// The character that starts at text, reading no further than end: with
	// the font loaded, a byte of 128 or more starts a double-byte character
	// (first + 256 x second), except in Japanese text the bytes that cannot,
	// which show as a space; otherwise the byte itself. *length gets the
	// bytes it takes.
	int textCharacterAt(const byte *text, const byte *end, int *length) const;
	uint32 cjkGlyphSize() const { return (uint32)((_cjkCharWidth + 7) / 8) * _cjkCharHeight; }
	bool _cjkMode;
	int32 _cjkCharWidth, _cjkCharHeight;
	byte *_cjkFontData;
	uint32 _cjkGlyphCount;
	// The NES release: tile patterns (table 0 the sprites', loaded with the
	// costume set; table 1 the background's), the background and sprite
	// palettes as indexes into the NES colours, and the costume set in use
	// with its four data blocks (descriptions, lengths, offsets, data),
	// which stay locked while the set is.
	enum { kNESTileTableSize = 4096, kNESPaletteSize = 16 };
	byte _nesTiles[2][kNESTileTableSize];
	byte _nesPalette[2][kNESPaletteSize];
	int32 _nesCostumeSet;
	const byte *_nesCostumeDescriptions, *_nesCostumeLengths, *_nesCostumeOffsets, *_nesCostumeData;
	void loadNESCostumeSet(int n);
	// The background tiles every room shares, at the start of table 1, and
	// the strip a room narrower than the screen starts at, to be centred.
	byte _nesBaseTiles = 0;
	int32 _nesStartStrip = 0;
	void initNESSpriteTiles();
	// The run-length tiles of a resource of srcSize bytes into dst, never
	// past dstEnd.
	void decodeNESTiles(const byte *src, uint32 srcSize, byte *dst, byte *dstEnd);
	// Whether the last transition turned the screen on; a set skip flag
	// makes the next screen-on transition show nothing.
	bool _screenFadedIn, _skipNextFadeIn;

	// Input.
	int32 _keyPressed;
	byte _keyDownTable[512];
	Common::Point _mousePos, _virtualMousePos;
	uint16 _clickStatus;
	byte _leftButtonState, _rightButtonState;
	int8 _cursorState;
	int8 _userPut;

	ScaleSlot _scaleSlots[kNumScaleSlots];

	int32 _builtinCursorNumber;
	byte _cutsceneStarterSlot;

	// The cursor: an 8-bit image with its hotspot, handed to the cursor
	// manager whenever it changes.
	struct CursorState {
		int32 hotspotX, hotspotY, width, height;
		byte animate, animationStep;
	};
	enum { kCursorImageSize = 8192 };
	CursorState _cursor;
	byte _cursorImage[kCursorImageSize];
	void updateCursor();
	void setCursorHotspot(int x, int y);
	// A rectangle of memory, or of the virtual screen at row y.
	void grabCursor(const byte *ptr, int width, int height, int pitch);
	void grabCursor(int x, int y, int w, int h);
	void setCursorTransparency(int color);
	// A BOMP image block of w x h strips as the cursor.
	void useBompCursor(const byte *im, uint32 size, int w, int h);
	// An object image of w x h strips as the cursor, drawn through the
	// screen's top-left corner, which then shows what it did before.
	void useImageCursor(const byte *im, uint32 size, int w, int h);
	virtual void animateCursor();
	// The cursor a reset leaves: nothing of its own before version 6.
	virtual void setDefaultCursor() {}
	// Shows the mouse while the cursor state is above 0.
	void showCursorByState();

	// Text.
	CharsetRenderer *_charsetRenderer;
	byte _charsetColorMap[16];
	TextSlot _textSlots[kNumTextSlots];
	byte _charsetBuffer[kCharsetBufferSize];
	int32 _charsetBufPos;
	bool _keepText;
	int32 _nextLeft, _nextTop;
	byte _charsetColor;
	bool _useTalkAnims;
	bool _haveActorSpeechMsg;
	byte _printActor;
	int32 _messageNesting;

	// Actors and their costumes.
	Actor **_actors;
	// The clipping rectangle every actor starts with; the HE scripts change
	// it.
	Common::Rect _defaultActorClip;
	Actor *_drawOrder[80];
	BaseCostumeLoader *_costumeLoader;
	BaseCostumeRenderer *_costumeRenderer;

	// Sentences.
	struct SentenceTab {
		byte verb;
		byte preposition;
		uint16 objectA;
		uint16 objectB;
		byte freezeCount;
	};
	SentenceTab _sentence[kNumSentences];
	int32 _sentenceNum;

	// Objects.
	ObjectData *_objs;
	byte _drawObjectQue[kMaxDrawObjectQueue];
	int32 _drawObjectQueNr;

	// Verbs.
	VerbSlot *_verbs;
	uint16 _highlightedVerb;

	// Screens.
	Gdi *_gdi;
	VirtScreen _virtScreens[kNumVirtScreens];
	uint16 _mainScreenTop, _mainScreenBottom;
	int32 _roomWidth, _roomHeight;
	int32 _screenStartStrip, _screenEndStrip, _screenTop;
	Graphics::Surface _textSurface;
	bool _textSurfaceHasText;
	bool _shakeEnabled;
	int32 _shakeFrame;
	uint32 gfxUsageBits[kNumUsageStrips * 3];
	CameraData camera;

	// Palettes.
	byte _currentPalette[3 * 256];
	// The palette loaded last, kept in version 8 and from HE version 90:
	// darkening and colour scaling start from it.
	byte _savedPalette[3 * 256];
	bool keepsSavedPalette() const;
	byte _roomPalette[256];
	byte *_shadowPalette;
	// Bytes of shadow tables: one table of 256 up to version 6, eight from 7.
	uint32 _shadowPaletteSize;
	int32 _paletteDirtyFirst, _paletteDirtyLast;
	ColorCycle _colorCycles[kNumColorCycles];
	byte _colorInCycle[256];
	// HE 70 only: the entry each colour number of the scripts stands for
	// when they set or darken colours.
	byte _heActorColorMap[256];
	int32 _currentPaletteIndex;
	// The running fade: entries start .. end - 1, steps left (0: none), the
	// target colours and the colours on the way in 8.8 fixed point; the
	// tables are made on first use.
	byte _paletteFadeStart, _paletteFadeEnd;
	uint16 _paletteFadeSteps;
	byte *_paletteFadeTarget;
	uint16 *_paletteFadeCurrent;
	void makePaletteFadeTables();

	// The current room's blocks, as offsets from the room resource; 0: none.
	int32 _numObjectsInRoom;
	uint32 _exitCodeOffset, _entryCodeOffset, _roomImageOffset, _epalOffset, _clutOffset, _palsOffset;
	byte _roomExitEffect, _roomEntryEffect, _nextFadeInEffect;
	bool _doEffect;
	bool _egoPositioned;
	// The talking actor of the oldest maniac releases, which have no
	// variable for it.
	int _earlyTalkingActor;
	// The NES talk colour (0 or 1) and the speaker who last took it.
	byte _nesSpeechColor;
	int _nesLastTalker;

	// Counts from the index.
	int32 _numVariables, _numBitVariables, _numLocalObjects, _numGlobalObjects, _numArray, _numVerbs;
	int32 _numFlObject, _numInventory, _numNewNames, _numGlobalScripts, _numRoomVariables, _numImages;
	int32 _numTalkies, _numRooms, _numScripts, _numSounds, _numCostumes, _numCharsets, _numLocalScripts;
	// The HE games' sprites and palettes, and a count they hand the scripts.
	int32 _numSprites, _numPalettes, _numUnk;

	// Per-global-object tables and the run-time tables the index sizes.
	byte *_objectOwnerTable;
	byte *_objectStateTable;
	byte *_objectRoomTable;
	// Version 8: the global objects' names, sorted by name for the scripts'
	// lookup.
	Common::Array<ObjectNameEntry> _objectIdMap;
	// The same in the order of the index that gave them.
	Common::Array<ObjectNameEntry> _objectIdMapAsRead;
	// The HE games from 70 on: the array slots' kinds, where each room starts
	// in its file, the rooms' disks (from 98 on) and the room-offset block
	// kept whole.
	byte *_arraySlot;
	uint32 *_roomStartOffsets;
	Common::Array<byte> _heRoomDisks;
	Common::Array<byte> _heRoomOffsetBlock;
	uint32 *_classData;
	uint16 *_newNames;
	uint16 *_inventory;
	int32 *_roomVars;
	int32 *_klermVars;
	byte *_bitVars;
	// The sizes in bytes of the tables above as they were made last: a
	// restart that asks for the same sizes clears them in place.
	struct IndexTableSizes {
		size_t objs = 0, verbs = 0, objectOwners = 0, objectStates = 0, objectRooms = 0, classData = 0;
		size_t newNames = 0, inventory = 0, roomVars = 0, vars = 0, bitVars = 0, arraySlot = 0;
		size_t roomStartOffsets = 0;
	} _indexTableSizes;
	byte _charsetData[23][16];
	byte _resourceMapper[128];

	// Room files.
	uint32 _roomFileOffset;
	int32 _lastLoadedRoom;

	// Script machine state.
	ScriptSlot vm_slot[kNumScriptSlots];
	int32 vm_localvar[kNumScriptSlots][kNumLocalVariables];
	NestedScript vm_nest[kMaxNestedScripts];
	byte _numNestedScripts;
	CutsceneStack vm_cutScene;
	byte _currentScript;
	// The number of the script running in _currentScript, for messages; -1
	// when no slot is running (or the slot number is none of the table's).
	int currentScriptNumber() const {
		return _currentScript < kNumScriptSlots ? (int)vm_slot[_currentScript].number : -1;
	}
	const byte *_scriptPointer;
	const byte *_scriptOrgPointer;
	// One past the last byte the running script may fetch.
	const byte *_scriptEnd;
	byte *const *_lastCodePtr;
	byte _opcode;
	const OpcodeEntry *_opcodes;
	uint32 _resultVarNumber;
	int32 _vmStack[kVmStackSize];
	int32 _klermStackPos;
	int16 _varwatch;
	uint32 _localScriptOffsets[1024];
	uint32 _opcodesSinceBreak;
	// Where a script is taken to hang; a harness that runs many scripts
	// lowers it.
	uint32 _maxOpcodesWithoutBreak;
	bool _stackTracing;
	bool _scriptHexDump;

	// Engine-variable numbers.
#define KLERM_DECLARE_VARIABLE(name) byte name;
	KLERM_ENGINE_VARIABLES(KLERM_DECLARE_VARIABLE)
#undef KLERM_DECLARE_VARIABLE

protected:
	void setupCommonVariableNumbers();
	void resetCommonVariables();
	void breakHere();
	[[noreturn]] void unsupportedVersion();
};

#define VAR(x) varRef(x, #x, __FILE__, __LINE__)
#define VAR_EXISTS(x) ((x) != 0xFF)

class KlermEngine_v5 : public KlermEngine {
public:
	KlermEngine_v5(OSystem *syst, const DetectorResult &dr);

	void setupVariableNumbers() override;
	void resetVariables() override;
	void setupOpcodes() override;
	void executeOpcode(byte i) override;
	const char *getOpcodeName(byte i) override;
	void readMAXS(int blockSize) override;
	void updateActors() override;

	virtual int fetchVariableValue();
	virtual int fetchByteOrVariable(byte mask);
	virtual int fetchWordOrVariable(byte mask);
	// Red, green and blue scales, then a colour range: the palette sub-operations' operands.
	void fetchScalesAndColorRange(int *rgb, int &start, int &end);
	// o5_roomOps 10 and o5_oldRoomEffect: exit and entry effects, or 0 for
	// the screen-on transition at once.
	bool isUnhandledTownsEffect(int effect) const;
	// A camera limit of the scroll-limit operations, kept half a screen
	// from the room's edges.
	int scrollLimit(int x) const;
	// A line of one game that its script gets wrong, mended into mended;
	// false for every other line.
	enum { kMendedLineLength = 20 };
	bool mendedLine(const byte *text, int len, byte *mended);
	// loom's music from its disc, at the point and for the time of a
	// print list's sub-opcode 8 (both 0: the music stops).
	void playLoomCDMusic(int offset, int delay);
	// Where two releases draw a verb other than where its script puts it.
	void moveVerbForRelease(VerbRect &rect, int verb) const;
	// The actor or object operand of the position opcodes.
	int fetchActorOrObject();
	// Whether the sentence machinery still has work: a script waits for it.
	bool waitsForSentence();
	// Draws an object at a position (255: its own) in a state.
	void drawObjectAt(int obj, int xpos, int ypos, int state);
	// The saving and loading of version 3 scripts.
	void o5_saveLoadGame();
	void setRoomEffects(int effects);
	int fetchArgumentList(int *args);
	void jumpRelative(bool cond);
	virtual void decodeParseString();

	// The four built-in cursors: 16 rows of 16 bits, bit 15 the leftmost
	// column (and a 17th row drawn by nothing), and their hotspots.
	uint16 _builtinCursorShapes[4][17];
	byte _builtinCursorHotspots[4][2];
	void animateCursor() override;
	virtual void setBuiltinCursor(int n);

	// With the room lights off, the flashlight shows a rectangle of the
	// background around the ego (or the mouse in two games).
	struct Flashlight {
		int32 x, y, w, h;
		byte *buffer;
		uint16 widthStrips, heightStrips;
		bool drawn;
	};
	Flashlight _flashlight;
	void drawFlashlight();
	void clearFlashlight() override;
	void setBuiltinCursorImage(int n, int character);
	void setBuiltinCursorHotspot(int n, int x, int y);

	// The handlers, in the order of the opcode table's first entries.
	void o5_actorFollowCamera();
	void o5_actorFromPos();
	void o5_actorOps();
	void o5_add();
	void o5_and();
	void o5_animateActor();
	void o5_beginOverride();
	void o5_breakHere();
	void o5_chainScript();
	void o5_cursorCommand();
	void o5_cutscene();
	void o5_debug();
	void o5_decrement();
	void o5_delay();
	void o5_delayVariable();
	void o5_divide();
	void o5_doSentence();
	void o5_drawBox();
	void o5_drawObject();
	void o5_endCutscene();
	void o5_equalZero();
	void o5_expression();
	void o5_faceActor();
	void o5_findInventory();
	void o5_findObject();
	void o5_freezeScripts();
	void o5_getActorCostume();
	void o5_getActorElevation();
	void o5_getActorFacing();
	void o5_getActorMoving();
	void o5_getActorRoom();
	void o5_getActorScale();
	void o5_getActorWalkBox();
	void o5_getActorWidth();
	void o5_getActorX();
	void o5_getActorY();
	void o5_getAnimCounter();
	void o5_getClosestObjActor();
	void o5_getDist();
	void o5_getInventoryCount();
	void o5_getObjectOwner();
	void o5_getObjectState();
	void o5_getRandomNr();
	void o5_getStringWidth();
	void o5_getVerbEntrypoint();
	void o5_ifClassOfIs();
	void o5_ifNotState();
	void o5_ifState();
	void o5_increment();
	void o5_isActorInBox();
	void o5_isEqual();
	void o5_isGreater();
	void o5_isGreaterEqual();
	void o5_isLess();
	void o5_isNotEqual();
	void o5_isScriptRunning();
	void o5_isSoundRunning();
	void o5_jumpRelative();
	void o5_lessOrEqual();
	void o5_lights();
	void o5_loadRoom();
	void o5_loadRoomWithEgo();
	void o5_matrixOps();
	void o5_move();
	void o5_multiply();
	void o5_notEqualZero();
	void o5_or();
	void o5_oldRoomEffect();
	void o5_panCameraTo();
	void o5_pickupObject();
	void o5_pickupObjectOld();
	void o5_print();
	void o5_printEgo();
	void o5_pseudoRoom();
	void o5_putActor();
	void o5_putActorAtObject();
	void o5_putActorInRoom();
	void o5_resourceRoutines();
	void o5_roomOps();
	void o5_saveLoadVars();
	void o5_saveRestoreVerbs();
	void o5_setCameraAt();
	void o5_setClass();
	void o5_setObjectName();
	void o5_setOwnerOf();
	void o5_setState();
	void o5_setVarRange();
	void o5_soundKludge();
	void o5_startMusic();
	void o5_startObject();
	void o5_startScript();
	void o5_startSound();
	void o5_stopMusic();
	void o5_stopObjectCode();
	void o5_stopObjectScript();
	void o5_stopScript();
	void o5_stopSound();
	void o5_stringOps();
	void o5_subtract();
	void o5_systemOps();
	void o5_verbOps();
	void o5_wait();
	void o5_walkActorTo();
	void o5_walkActorToActor();
	void o5_walkActorToObject();
};

class KlermEngine_v4 : public KlermEngine_v5 {
public:
	KlermEngine_v4(OSystem *syst, const DetectorResult &dr);

	// The index of two-character blocks, its counted directories, the
	// objects with their class bits, the fixed table sizes of versions 0
	// to 4, and the charsets of "900.LFL" to "904.LFL".
	void readIndexFile() override;
	void readResTypeList(int id) override;
	void readGlobalObjects() override;
	void readMAXS(int blockSize) override;
	void loadCharset(int no) override;
	void resetKlerm() override;
	void resetRoomObject(ObjectData *od, const byte *room) override;
	// The rooms' objects: code blocks and images of two-letter tags.
	void resetRoomObjects() override;
	// Opens the file of charset no (0 to last) named by the pattern and
	// the number; a missing file is fatal.
	void openCharsetFile(int no, int last, const char *pattern, int fileNumber, Common::File &file);
};

class KlermEngine_v3 : public KlermEngine_v4 {
public:
	KlermEngine_v3(OSystem *syst, const DetectorResult &dr);

	// Every room lies in a file of its own; the charsets are "99.LFL" down
	// to "97.LFL".
	void readRoomOffsets() override;
	void loadCharset(int no) override;

	// The FM-TOWNS releases restart on F8.
	void processKeyboard(int keycode) override;
};

class KlermEngine_v3old : public KlermEngine_v3 {
public:
	KlermEngine_v3old(OSystem *syst, const DetectorResult &dr);

	// The old bundle: fixed layout, byte counts, split directories.
	void readIndexFile() override;
	void readResTypeList(int id) override;
	// Its rooms carry no block tags: a header of offsets, the objects'
	// offset table and the boxes at fixed places.
	void initRoomSubBlocks() override;
	void resetRoomSubBlocks() override;
	void resetRoomObjects() override;
	// Where the offset table of the room's objects starts.
	int objectTableOffset() const { return _game.version <= 2 ? 28 : 29; }
	// The counts, then the objects of that many bytes each and the four
	// split lists; the magic has been read.
	void readSplitIndex(int objectRecordSize);
};

class KlermEngine_v2 : public KlermEngine_v3old {
public:
	KlermEngine_v2(OSystem *syst, const DetectorResult &dr);

	// The classic index of fixed counts or the enhanced one that stores
	// them, told apart by the magic; one owner/state byte per object.
	void readIndexFile() override;
	void readGlobalObjects() override;
	// The charset renderer carries the font.
	void loadCharset(int no) override;
	void setupVariableNumbers() override;
	void resetVariables() override;
	void readClassicIndexFile();
	void readEnhancedIndexFile();

	// The opcode set of versions 1 and 2: byte variable numbers, objects'
	// four state bits, 16-bit comparisons, 7-bit texts.
	void setupOpcodes() override;
	void executeOpcode(byte i) override;
	const char *getOpcodeName(byte i) override;
	int fetchVariableValue() override;
	void fetchResultVarNumber() override;
	int readVar(uint var) override;
	void writeVar(uint var, int value) override;
	void decodeParseString() override;
	void runInventoryScript(int i) override;
	virtual void resetSentence();
	virtual void setObjectStateBits(int bits);
	virtual void clearObjectStateBits(int bits);
	virtual void jumpUnlessStateBits(int bits);
	virtual void jumpIfStateBits(int bits);
	void fetchResultVarNumberIndirect();
	// The interface shown (0x20 sentence line, 0x40 inventory, 0x80
	// verbs; 0x10 cursor on the NES), from a command byte.
	void setUserState(byte state);
	// A global variable number a script writes directly: checked as a
	// write through writeVar is.
	int checkedVariable(int var, const char *label) const;
	// The bit of a bit flag packed into the global variables.
	int bitFlagVariable(int n, const char *label) const;
	virtual void drawSentenceLine();
	// Draws _sentenceBuf in the line above the verbs from x: at most limit
	// characters ("@" uncounted), a new line after lineBreak of them (0:
	// none), over a cleared band of height rows.
	void showSentenceLine(int x, byte color, int limit, int lineBreak, int height);
	// The text of preposition 0 to 4 in the game's language, a blank first.
	const char *prepositionText(int prep) const;
	void compare(int condition);
	// Puts the ego in the room at the object, the camera on it, and
	// resets the sentence; put receives where it stands.
	Actor *enterRoomWithEgo(int obj, int room, const char *label, Common::Point *put);
	// Puts the actor at the box point nearest the object, or at (30, 60)
	// when the object is nowhere.
	void putActorAtObject(int act, int obj, const char *label);
	// Gives the ego the object of the room; false when it is not there or
	// already carried.
	bool pickUpObject(int obj);

	void o2_actorFromPos();
	void o2_actorOps();
	void o2_add();
	void o2_addIndirect();
	void o2_assignVarByte();
	void o2_assignVarWordIndirect();
	void o2_beginOverride();
	void o2_chainScript();
	void o2_clearState01();
	void o2_clearState02();
	void o2_clearState04();
	void o2_clearState08();
	void o2_cursorCommand();
	void o2_cutscene();
	void o2_delay();
	void o2_doSentence();
	void o2_drawObject();
	void o2_drawSentence();
	void o2_dummy();
	void o2_endCutscene();
	void o2_findObject();
	void o2_getActorElevation();
	void o2_getActorWalkBox();
	void o2_getActorX();
	void o2_getActorY();
	void o2_getBitVar();
	void o2_getObjPreposition();
	void o2_ifClassOfIs();
	void o2_ifNotState01();
	void o2_ifNotState02();
	void o2_ifNotState04();
	void o2_ifNotState08();
	void o2_ifState01();
	void o2_ifState02();
	void o2_ifState04();
	void o2_ifState08();
	void o2_isGreater();
	void o2_isGreaterEqual();
	void o2_isLess();
	void o2_isLessEqual();
	void o2_lights();
	void o2_loadRoomWithEgo();
	void o2_panCameraTo();
	void o2_pickupObject();
	void o2_putActor();
	void o2_putActorAtObject();
	void o2_putActorInRoom();
	void o2_resourceRoutines();
	void o2_restart();
	void o2_roomOps();
	void o2_setActorElevation();
	void o2_setBitVar();
	void o2_setBoxFlags();
	void o2_setCameraAt();
	void o2_setObjPreposition();
	void o2_setOwnerOf();
	void o2_setState01();
	void o2_setState02();
	void o2_setState04();
	void o2_setState08();
	void o2_startScript();
	void o2_stopScript();
	void o2_subIndirect();
	void o2_subtract();
	void o2_switchCostumeSet();
	void o2_verbOps();
	void o2_waitForActor();
	void o2_waitForMessage();
	void o2_waitForSentence();
	void o2_walkActorTo();
	void o2_walkActorToObject();

	uint16 _userState;
	byte _sentenceBuf[256];

	// The inventory in the verb area: four items, two arrows and the
	// sentence line, each a box that lights up under the mouse.
	void resetKlerm() override;
	void initMouseOverBoxes();
	void initMouseOverBoxesNES();
	void drawInventoryArea();
	void highlightInventoryBox(Common::Point point);
	void clickInventoryArea(int x, int y);
	// What a click on a shown inventory item does.
	virtual void clickInventoryItem(int obj);
	void handleMouseOver(bool updateInventory) override;
	void setMouseOverBox(int box, int top, int left, int bottom, int right, byte color, byte highlightColor);

	// The cross-hairs of versions 0 to 2, drawn in the colour of n.
	void setBuiltinCursor(int n) override;
	// Space pauses, F5 opens the menu, F8 restarts; the function keys reach
	// the scripts by their number.
	void processKeyboard(int keycode) override;

	enum { kMouseOverBoxes = 7 };
	MouseOverBox _mouseOverBoxes[kMouseOverBoxes];
	// -1: none.
	int8 _highlightedBox;
	// The first inventory item shown.
	int32 _inventoryScroll;
};

class KlermEngine_v0 : public KlermEngine_v2 {
public:
	KlermEngine_v0(OSystem *syst, const DetectorResult &dr);

	void setupVariableNumbers() override;
	void resetVariables() override;

	// The kids' interface (verbs_v0.cpp): the verbs of the game built in,
	// the sentence built from clicks in engine fields, F1 to F3 and the
	// "New Kid" verb switching the kid played.
	void resetKlerm() override;
	void processInput() override;
	void checkExecVerbs() override;
	void handleMouseOver(bool updateInventory) override;
	void drawSentenceLine() override;
	void clickInventoryItem(int obj) override;
	void resetRoomObject(ObjectData *od, const byte *room) override;
	void resetV0Verbs();
	void setStandardVerbs();
	void setNewKidVerbs();
	// Kid 0 to 2: the actor in variable 97 + kid.
	void switchToKid(int kid);
	void selectKid(int kid);
	void runObjectVerb(int obj, int verb);
	// Fills a verb slot of the kids' interface, named by name.
	void setV0Verb(int slot, int x, int y, byte preposition, const byte *name);

	// The last cursor command of the scripts: 3 normal play, 0 and 1
	// scripted scenes.
	int32 _currentMode;

	// The opcode set of version 0 (script_v0.cpp): one-byte operands, the
	// object pointed at as an implied operand, actor flag bits; run and
	// named through the table as version 2 runs its own.
	void setupOpcodes() override;
	// Words are single bytes here; jump offsets alone stay 16-bit.
	int fetchScriptWord() override;
	int fetchWordOrVariable(byte mask) override;
	void decodeParseString() override;
	void setObjectStateBits(int bits) override;
	void clearObjectStateBits(int bits) override;
	void jumpUnlessStateBits(int bits) override;
	void jumpIfStateBits(int bits) override;
	void resetSentence() override;
	// The object of the opcode: the one pointed at when it has bit 0x40,
	// else a script byte.
	int getActiveObject();
	// Continues when cond holds, else moves by the 16-bit offset.
	void jumpUnless(bool cond);
	// The variable a comparison reads and the operand it compares with.
	struct Comparison {
		int16 a, b;
	};
	Comparison fetchComparison();

	void o_animateActor();
	void o_beginOverride();
	void o_clearState08();
	void o_cursorCommand();
	void o_cutscene();
	void o_doSentence();
	void o_endCutscene();
	void o_equalZero();
	void o_getActorBitVar();
	void o_getActorMoving();
	void o_getBitVar();
	void o_getClosestObjActor();
	void o_ifActiveObject();
	void o_isEqual();
	void o_isGreater();
	void o_isGreaterEqual();
	void o_isLess();
	void o_isLessEqual();
	void o_isNotEqual();
	void o_jumpRelative();
	void o_lights();
	void o_loadCostume();
	void o_loadRoom();
	void o_loadRoomWithEgo();
	void o_loadScript();
	void o_loadSound();
	void o_lockCostume();
	void o_lockRoom();
	void o_lockScript();
	void o_lockSound();
	void o_nop();
	void o_notEqualZero();
	void o_pickupObject();
	void o_printEgo_c64();
	void o_print_c64();
	void o_putActorAtObject();
	void o_setActorBitVar();
	void o_setBitVar();
	void o_setObjectName();
	void o_setOwnerOf();
	void o_setState08();
	void o_stopCurrentScript();
	void o_unknown2();
	void o_unlockCostume();
	void o_unlockRoom();
	void o_unlockScript();
	void o_unlockSound();

	// The sentence being built: its verb, the object pointed at and the
	// inventory object chosen.
	int32 _activeVerb;
	int32 _activeObject;
	int32 _activeInventory;
	// The light mode: 0, 4 or 11.
	byte _currentLights;
};

class KlermEngine_v6 : public KlermEngine {
public:
	KlermEngine_v6(OSystem *syst, const DetectorResult &dr);

	void readMAXS(int blockSize) override;
	void setupVariableNumbers() override;
	void resetVariables() override;
	void updateActors() override;

	// The stack machine (script_v6.cpp).
	void setupOpcodes() override;
	void executeOpcode(byte i) override;
	const char *getOpcodeName(byte i) override;
	// Pops a count and that many items into args (capacity entries, the
	// first pushed at 0); a count beyond the capacity is fatal.
	int getStackList(int *args, int capacity);
	// The object operand and its room: version 6 pushes both.
	virtual void popObjectWithRoom(int *object, int *room);
	// A print opcode's text sub-opcode for text slot m; with n set, the
	// actor to print for comes from the stack.
	virtual void decodeParseString(int m, int n);
	// Moves the script position by a signed word when cond holds, else
	// skips the word.
	void jumpIf(bool cond);
	// The waits of versions 6 to 8 by version 6's sub-opcodes; the names
	// are the actor lookups'.
	void waitFor(int code, const char *moving, const char *redraw, const char *turning);
	// Moves the script position; out of the script's code is fatal.
	void moveScriptPointer(int offset);
	// Strings are arrays from version 6 on: their text starts after the
	// array header.
	byte *getStringAddress(int index) override;

	// Arrays: resources of the string type, a 6-byte header
	// (row length, type, row count) and the elements.
	enum ArrayType { kBitArray = 1, kNibbleArray = 2, kByteArray = 3, kStringArray = 4, kIntArray = 5 };
	struct ArrayHeader {
		uint16 dim1;
		uint16 type;
		uint16 dim2;
	};
	enum { kArrayHeaderSize = 6 };
	byte *defineArray(int array, int type, int dim2, int dim1);
	void nukeArray(int array);
	int findFreeArrayNumber();
	// The header of the array the variable holds, in the engine's byte
	// order; null when it holds none.
	byte *lookUpArray(int array);
	virtual int readArray(int array, int idx, int base);
	virtual void writeArray(int array, int idx, int base, int value);
	void shuffleArray(int array, int first, int last);
	void readArrayFromIndexFile() override;
	// The inline text into a new string array from a popped base, and a
	// counted list into a row of a two-dimensional one.
	void assignArrayString(int array);
	void assignArrayRow(int array);
	// Bytes per element of an array of the type.
	int arrayElementSize(int type) const;

	// The current actor of the actor operations (and of the wait for a
	// turn): a byte, so a number past 255 names the actor of its low byte.
	byte _curActor;
	int32 _curVerb, _curVerbSlot;
	// Objects (versions 6 to 8): a state and, unless x is -1, a place in
	// 8-pixel units; from version 7 state 255 steps through the images and
	// 254 picks one.
	void setObjectState(int obj, int state, int x, int y);
	int getObjectImageCount(int obj);
	// Between objects or actors (the flags set) and points, in unscaled
	// pixels; -1 when an object is nowhere.
	int getDistanceBetween(bool isObj1, int a, int b, bool isObj2, int c, int d);
	int getObjNewDir(int obj);
	int getObjSimpleDir(int obj);
	void reputAllActors();

	// An object record's x, y (signed), width or height (field 0 to 3); a
	// fatal assertion when the object is not in the room.
	int objectRecordField(int obj, int field);
	// The held state of a key; some keys of the extended keyboard answer
	// for several key codes.
	int getKeyState(int key);
	// Kernel function 107 of versions 6 and 7: the actor's horizontal
	// scale, -1 for none.
	void kernelSetActorScale(int act, int scale);
	// The game within tentacle is a game of its own here.
	void startManiac();

	// The requests of the AKOS steps, carried out after the frame's actors
	// are drawn, the newest first; entries 1 to 31.
	struct AkosQueueEntry {
		int16 cmd, actor, param1, param2;
	};
	enum { kAkosQueueEntries = 32 };
	AkosQueueEntry _akosQueue[kAkosQueueEntries];
	int16 _akosQueuePos;
	void akos_queCommand(int cmd, Actor *a, int param1, int param2);
	// HE: the actor speaks line n of its talk queue.
	void speakQueuedLine(Actor *a, int line);
	void akos_processQueue() override;

	// What an unbuilt handler says before the game stops.
	[[noreturn]] void opcodeNotBuilt(const char *name);

	// The handlers, by name.
	void o6_abs();
	void o6_actorFollowCamera();
	void o6_actorOps();
	// The actor sub-opcodes that a later table passes on to the earlier
	// handlers go by the name of the table's own handler.
	const char *actorOpsLabel(const char *handler) const {
		if (_game.heversion >= 100)
			return "o100_actorOps";
		if (_game.heversion >= 72)
			return "o72_actorOps";
		if (_game.heversion >= 60)
			return "o60_actorOps";
		return handler;
	}
	void o6_add();
	void o6_animateActor();
	void o6_arrayOps();
	void o6_band();
	void o6_beginOverride();
	void o6_bor();
	void o6_breakHere();
	void o6_byteArrayDec();
	void o6_byteArrayInc();
	void o6_byteArrayIndexedRead();
	void o6_byteArrayIndexedWrite();
	void o6_byteArrayRead();
	void o6_byteArrayWrite();
	void o6_byteVarDec();
	void o6_byteVarInc();
	void o6_createBoxMatrix();
	void o6_cursorCommand();
	void o6_cutscene();
	void o6_delay();
	void o6_delayFrames();
	void o6_delayMinutes();
	void o6_delaySeconds();
	void o6_dim2dimArray();
	void o6_dimArray();
	void o6_distObjectObject();
	void o6_distObjectPt();
	void o6_distPtPt();
	void o6_div();
	void o6_doSentence();
	void o6_drawBlastObject();
	void o6_drawBox();
	void o6_drawObject();
	void o6_drawObjectAt();
	void o6_dummy();
	void o6_dup();
	void o6_endCutscene();
	void o6_endOverride();
	void o6_eq();
	void o6_faceActor();
	void o6_findAllObjects();
	void o6_findInventory();
	void o6_findObject();
	void o6_freezeUnfreeze();
	void o6_ge();
	void o6_getActorAnimCounter();
	void o6_getActorCostume();
	void o6_getActorElevation();
	void o6_getActorFromXY();
	void o6_getActorLayer();
	void o6_getActorMoving();
	void o6_getActorRoom();
	void o6_getActorScaleX();
	void o6_getActorWalkBox();
	void o6_getActorWidth();
	void o6_getAnimateVariable();
	void o6_getDateTime();
	void o6_getInventoryCount();
	void o6_getObjectNewDir();
	void o6_getObjectOldDir();
	void o6_getObjectX();
	void o6_getObjectY();
	void o6_getOwner();
	void o6_getPixel();
	void o6_getRandomNumber();
	void o6_getRandomNumberRange();
	void o6_getState();
	void o6_getVerbEntrypoint();
	void o6_getVerbFromXY();
	void o6_gt();
	void o6_if();
	void o6_ifClassOfIs();
	void o6_ifNot();
	void o6_invalid();
	void o6_isActorInBox();
	void o6_isAnyOf();
	void o6_isRoomScriptRunning();
	void o6_isScriptRunning();
	void o6_isSoundRunning();
	void o6_jump();
	void o6_jumpToScript();
	void o6_kernelGetFunctions();
	void o6_land();
	void o6_le();
	void o6_loadRoom();
	void o6_loadRoomWithEgo();
	void o6_lor();
	void o6_lt();
	void o6_mul();
	void o6_neq();
	void o6_not();
	void o6_panCameraTo();
	void o6_pickOneOf();
	void o6_pickOneOfDefault();
	void o6_pickVarRandom();
	void o6_pickupObject();
	void o6_pop();
	void o6_printActor();
	void o6_printDebug();
	void o6_printEgo();
	void o6_printLine();
	void o6_printSystem();
	void o6_printText();
	void o6_pseudoRoom();
	void o6_pushByte();
	void o6_pushByteVar();
	void o6_pushWord();
	void o6_pushWordVar();
	void o6_putActorAtObject();
	void o6_putActorAtXY();
	void o6_resourceRoutines();
	void o6_roomOps();
	void setRoomEffects(int value);
	// A verb operation by its version-6 sub-opcode; an unknown one is fatal
	// under the name of the handler that took it.
	void verbOperation(int code, const char *handler = "o6_verbops");
	// One sub-opcode of o6_actorOps on a; false when there is none such.
	bool actorOperation(Actor *a, int code);
	void o6_saveRestoreVerbs();
	void o6_setBlastObjectWindow();
	void o6_setBoxFlags();
	void o6_setBoxSet();
	void o6_setCameraAt();
	void o6_setClass();
	void o6_setObjectName();
	void o6_setOwner();
	void o6_setState();
	void o6_shuffle();
	void o6_soundKludge();
	void o6_stampObject();
	void o6_startMusic();
	void o6_startObject();
	void o6_startObjectQuick();
	void o6_startScript();
	void o6_startScriptQuick();
	void o6_startScriptQuick2();
	void o6_startSound();
	void o6_stopMusic();
	void o6_stopObjectCode();
	void o6_stopObjectScript();
	void o6_stopScript();
	void o6_stopSentence();
	void o6_stopSound();
	void o6_stopTalking();
	void o6_sub();
	void o6_systemOps();
	void o6_talkActor();
	void o6_talkEgo();
	void o6_verbOps();
	void o6_wait();
	void o6_walkActorTo();
	void o6_walkActorToObj();
	void o6_wordArrayDec();
	void o6_wordArrayInc();
	void o6_wordArrayIndexedRead();
	void o6_wordArrayIndexedWrite();
	void o6_wordArrayRead();
	void o6_wordArrayWrite();
	void o6_wordVarDec();
	void o6_wordVarInc();
	void o6_writeByteVar();
	void o6_writeWordVar();
	virtual void o6_kernelSetFunctions();

	// The arrow of versions 6 to 8.
	void setDefaultCursor() override;
	// The image of an object in a state as the cursor; room -1 is the
	// object's own room.
	virtual void setCursorFromImg(uint img, uint room, uint imgindex);
	// Ctrl+T steps through speech, speech with subtitles and subtitles.
	void processKeyboard(int keycode) override;

	// Blast objects and texts (blast.cpp): drawn over the finished frame,
	// removed before the next.
	void enqueueObject(int obj, int x, int y, int width, int height, int scaleX, int scaleY, int image, int mode);
	void drawBlastObjects();
	void drawBlastObject(const BlastObject &bo);
	void removeBlastObjects();
	// A room change also forgets the blast objects queued for the old room.
	void clearDrawQueues() override;
	void enqueueBlastText(const byte *msg, int x, int y, int color, int charset, bool center);
	void drawBlastTexts();
	void clearBlastTexts();
	void drawDirtyScreenParts() override;

	enum { kBlastObjects = 200, kBlastTexts = 50 };
	BlastObject _blastObjectQueue[kBlastObjects];
	int32 _blastObjectQueuePos;
	BlastText _blastTextQueue[kBlastTexts];
	int32 _blastTextQueuePos;
};

class KlermEngine_v7 : public KlermEngine_v6 {
public:
	KlermEngine_v7(OSystem *syst, const DetectorResult &dr);

	void setupVariableNumbers() override;
	void resetVariables() override;
	void readMAXS(int blockSize) override;
	void readGlobalObjects() override;
	// Digital iMUSE is the music engine, before the base set-up.
	void setupEngine() override;
	// The speech step, then the digital music's release of ended tracks and
	// its return from sequences.
	void updateSound() override;
	// The message's speech from the voice bundle, named by its tag.
	void playSpeech(const char *tag);
	// A dialog pauses the movie playing, so that its time does not count.
	int runDialog(GUI::Dialog &dialog) override;
	// The movie player and its sound tracks, made by the set-up (the
	// tracks only with a mixer).
	SmushMixer *_smixer;
	SmushPlayer *_smushPlayer;
	// The host of the action sequences, for "ft" only.
	Insane *_insane;
	// An action sequence is being played.
	bool _insaneRunning = false;
	void releaseMoviePlayer();

	// The version key, and the skip key ending a movie or a cutscene.
	void processKeyboard(int keycode) override;

	void o6_kernelSetFunctions() override;
	// Kernel function 6: a movie (mode 0) or an action sequence.
	void playMovieOrSequence(int mode);
	// Frames a second of the movies; 0 until the scripts set it.
	int32 _movieFrameRate;
	// The rows between the lines of a verb that wraps (version 8).
	int32 _verbLineSpacing;
	void saveOrLoad(Serializer *s) override;

	// A line of text slot 0, printed as subtitles.
	void actorTalk(const byte *msg) override;
	// A text verb is a blast text, queued each time it is drawn.
	void drawVerb(int slot, int highlighted) override;

	// The talk text's lines, turned into blast texts every frame.
	void addSubtitleToQueue(const byte *text, const Common::Point &pos, byte color, byte charset) override;
	void clearSubtitleQueue() override;
	void processSubtitleQueue() override;

	enum { kSubtitleLines = 20 };
	SubtitleEntry _subtitleQueue[kSubtitleLines];
	int32 _subtitleQueuePos;

	// The camera in both axes, with its speed, acceleration and dead zone.
	void setCameraAt(int posX, int posY) override;
	void setCameraFollows(Actor *a, bool setCamera = false) override;
	void moveCamera() override;
	void panCameraTo(int x, int y) override;

	~KlermEngine_v7() override;
	void loadLanguageBundle() override;
	void translateText(const byte *text, uint32 textSize, byte *trans, uint32 transSize) override;

	enum { kLanguageTagSize = 12 };
	// One translated text: its tag and where it starts in the bundle.
	struct LangIndexNode {
		char tag[kLanguageTagSize + 1];
		int32 offset;
	};
	bool _existLanguageFile;
	// The whole bundle, every text ended in place by a 0.
	byte *_languageBuffer;
	uint32 _languageBufferSize;
	// Sorted by tag.
	LangIndexNode *_languageIndex;
	int32 _languageIndexSize;
	// The tag of the last message translated, upper-cased; empty when it
	// had none. The speech of the line is named by it.
	char _lastStringTag[kLanguageTagSize + 1];

private:
	void setDestination(const CameraData::Point &dest);
	void publishCameraPosition();
	void readLanguageBnd(int lines);
	void readLanguageTab(int lines);
	const LangIndexNode *findLanguageEntry(const char *tag) const;
};

class KlermEngine_v8 : public KlermEngine_v7 {
public:
	KlermEngine_v8(OSystem *syst, const DetectorResult &dr);

	void handleSaveLoadRequest() override;
	// Text slot 4 is the blast texts'; the talk text is laid out as a
	// block of subtitle lines at once.
	void printString(int m, const byte *msg) override;
	void CHARSET_1() override;

	// The opcode set of version 8 (script_v8.cpp): 32-bit words and
	// variable numbers.
	void setupOpcodes() override;
	void executeOpcode(byte i) override;
	const char *getOpcodeName(byte i) override;
	int fetchScriptWord() override;
	int fetchScriptWordSigned() override;
	int readVar(uint var) override;
	void writeVar(uint var, int value) override;
	void decodeParseString(int m, int n) override;
	void o8_actorOps();
	void o8_arrayOps();
	void o8_blastText();
	void o8_cameraOps();
	void o8_cursorCommand();
	void o8_dim2dimArray();
	void o8_dimArray();
	void o8_drawObject();
	void o8_getActorChore();
	void o8_getActorZPlane();
	void o8_getObjectImageHeight();
	void o8_getObjectImageWidth();
	void o8_getObjectImageX();
	void o8_getObjectImageY();
	void o8_getStringWidth();
	void o8_kernelGetFunctions();
	void o8_kernelSetFunctions();
	void o8_mod();
	void o8_resourceRoutines();
	void o8_roomOps();
	void o8_startVideo();
	void o8_systemOps();
	void o8_verbOps();
	void o8_wait();

	void setupVariableNumbers() override;
	void resetVariables() override;
	void readMAXS(int blockSize) override;
	void readGlobalObjects() override;

	// The kernel functions' pieces: an object's floating-object resource,
	// a save slot's description into a string array, the blast object
	// under a point and the options screen's registry.
	int floatingObjectIndex(int obj);
	void putSaveDescription(int slot, int array);
	int blastObjectAt(int x, int y);
	int readRegistryValue(const char *name);
	// Get functions 218, 219 and 225 to 227: the speech's and music's lip
	// sync and the music's position.
	int digitalMusicValue(int function, int value);

	// Alt+F5 as F1, and the key the scripts gave a script of its own.
	void processKeyboard(int keycode) override;

	int32 _keyScriptNumber;
	int32 _keyScriptKey;
};

class KlermEngine_v60he : public KlermEngine_v6 {
public:
	KlermEngine_v60he(OSystem *syst, const DetectorResult &dr);
	~KlermEngine_v60he() override;

	// The files the scripts opened, by slot.
	enum { kFileSlots = 17 };
	Common::SeekableReadStream *_hInFileTable[kFileSlots];
	Common::WriteStream *_hOutFileTable[kFileSlots];
	int32 _heTimers[16];

	void saveOrLoad(Serializer *s) override;
	void resetKlerm() override;

	// The HE opcode tables (he/script_v60he.cpp and the later files).
	void setupOpcodes() override;
	void executeOpcode(byte i) override;
	const char *getOpcodeName(byte i) override;
	void decodeParseString(int m, int n) override;

	// The milliseconds since timer n (1 to 15) was set.
	void setHETimer(int timer);
	int getHETimer(int timer);

	// A script's file name: separators made '/' in place; the name to open
	// starts at the returned offset.
	int convertFilePath(byte *path, int size);
	// The converted name is one the scripts may use: no "..", no leading
	// '/' (they name files of the game or of the save directory only).
	bool isSafeScriptFileName(const char *name);
	// Opens the name for reading (saves first, then the game's files) or
	// writing (the save directory) in the first free slot from firstSlot;
	// -1 when no slot is free or the file does not open.
	int openScriptFile(const char *name, int mode, int firstSlot, const char *who);
	// The open input stream of a slot; fatal when there is none, naming the
	// calling opcode's source file and line.
	Common::SeekableReadStream *inputFile(int slot, const char *source, int line);
	Common::WriteStream *outputFile(int slot, const char *source, int line);
	// Reads size bytes (0: to the end) into a new byte array in variable 0.
	virtual int readFileToArray(int slot, int32 size);
	void writeFileFromArray(int slot, int array);
	// The elements of the array of that number (a handle from HE 80) and
	// their byte count; null when there is no such array.
	virtual byte *arrayElements(int number, uint32 *bytes);
	// The number of elements its header gives.
	virtual uint32 arrayElementCount(int number);

	// The main screen's background between the corners, packed in runs and
	// literals (null dst: counted only); and unpacked into both buffers.
	int saveScreenRect(byte *dst, int x1, int y1, int x2, int y2);
	void restoreScreenRect(int array, int x1, int y1, int x2, int y2);
	void swapObjects(int object1, int object2);
	void localizeArray(int array, byte slot);
	void redimArray(int array, int dim2, int dim1, int type);
	// The script text that follows, converted, into a buffer of size bytes.
	void copyInlineText(byte *dst, int size);

	SoundHE *heSound();
	// Where a handler reaches a component of the HE games this build does
	// not have yet.
	[[noreturn]] void heComponentMissing(const char *handler, const char *component);

	struct TalkQueueEntry {
		int16 x, y;
		byte color;
		byte flag;
		byte text[130];
	};
	enum { kTalkQueueEntries = 16 };
	// The talk queues of the actors, 16 entries each; made on first use.
	Common::Array<TalkQueueEntry> _heTalkQueues;
	void fillTalkQueue(Actor *a, int slot, const byte *text);
	// Palette index of the room's PALS block becomes the palette.
	void setRoomPaletteHE(int palette, int room);
	// Draws the actor once into the room's background where it stands.
	void drawToBackgroundBuffer(Actor *a);

	void o60_setState();
	void o60_roomOps();
	void o60_actorOps();
	void o60_kernelGetFunctions();
	void o60_kernelSetFunctions();
	void o60_closeFile();
	void o60_openFile();
	void o60_readFile();
	void o60_writeFile();
	void o60_deleteFile();
	void o60_rename();
	void o60_soundOps();
	void o60_localizeArrayToScript();
	void o60_seekFilePos();
	void o60_redimArray();
	void o60_readFilePos();
	// The bytes of a sound's samples; a number above the sounds is a
	// music track (he/sound_he.cpp).
	int getSoundResourceSize(int id);
};

class KlermEngine_v70he : public KlermEngine_v60he {
public:
	KlermEngine_v70he(OSystem *syst, const DetectorResult &dr);

	~KlermEngine_v70he() override;

	void resetKlerm() override;
	bool objectPolygonContains(int obj, int x, int y) const override;
	bool isObjectDrawingSkipped() const override { return _skipDrawObject; }

	// The index's global objects with their rooms, and the rooms' offsets
	// from the index (he/resource_he.cpp).
	void readGlobalObjects() override;
	void readRoomOffsets() override;
	// Image img is the number of a cursor of the program's file.
	void setCursorFromImg(uint img, uint room, uint imgindex) override;
	ResExtractor *_resExtractor;

	// The larger arrow of the HE games, in colours of its own.
	void setDefaultCursor() override;

	// Floating objects a room change keeps aside while their resources
	// are locked.
	enum { kSavedFlObjects = 100 };
	ObjectData *_savedFlObjects;
	int32 _numSavedFlObjects;
	// HE 70 only: the room's colour remap of the actors (REMP), the
	// identity in a room without one.
	byte _heRemapTable[256];

	// Locked floating objects are kept aside over a room change and come
	// back after the new room's own objects.
	void clearRoomObjects() override;
	void resetRoomObjects() override;
	void loadFlObject(int obj, int room) override;
	void saveFlObject(int index);
	void restoreFlObjects();

	void setupVariableNumbers() override;
	void resetVariables() override;
	void saveOrLoad(Serializer *s) override;
	void setupOpcodes() override;
	void clearDrawQueues() override;
	void initRoomSubBlocksHE(const byte *room) override;
	// The room's polygons (POLD) replace the ones of the room before.
	void resetRoomSubBlocksHE(const byte *room) override;
	// A new empty string array of size + 2 characters, also in variable 0.
	virtual int setupStringArray(int size);
	int getCharWidth(byte c);
	void appendSubstring(int dst, int src, int first, int last);
	// The length of a string array's text. An array that does not exist is
	// fatal: with the handler's name when it names one, else as reading the
	// array fails.
	int stringLength(int array, const char *handler = 0);
	// The text of a string array, fatal as reading it when there is none.
	byte *stringText(int array);

	// The sound o70_startSound's sub-opcodes set up.
	struct PendingSound {
		int32 sound, offset, channel, flags, frequency;
	};
	PendingSound _heSndPending;
	bool _skipDrawObject, _noActorDrawing;

	void o70_startSound();
	void o70_pickupObject();
	void o70_getActorRoom();
	void o70_resourceRoutines();
	void o70_systemOps();
	void o70_kernelSetFunctions();
	// The kernel functions HE 70 and the later tables share: aux blocks,
	// the skip flags, the draw buffer and the Wiz clip rectangle; false for
	// another function.
	bool commonKernelSetFunction(const int *args, const char *handler);
	void o70_copyString();
	void o70_getStringWidth();
	void o70_getStringLen();
	void o70_appendString();
	void o70_concatString();
	void o70_compareString();
	void o70_isResourceLoaded();
	void o70_readINI();
	void o70_writeINI();
	void o70_getStringLenForWidth();
	void o70_getCharIndexInString();
	void o70_findBox();
	void o70_createDirectory();
	void o70_setSystemMessage();
	void o70_polygonOps();
	void o70_polygonHit();

	// The configuration as the scripts read and write it: a number that
	// does not parse reads 0 (with a warning), and the program's own keys
	// are not the scripts' to change.
	int readConfigNumber(const char *option);
	int readConfigBool(const char *key);
	bool mayScriptWriteConfig(const char *option, const char *handler);

	// The images (he/wiz_he.h).
	Wiz *_wiz;
	// The table an image's colours are drawn through: none before HE 99.
	virtual const byte *wizColorTable(int palette) { return 0; }
	// The palette captured and new images get.
	virtual const byte *wizCapturePalette() { return _currentPalette; }
	// The nearest colours of the engine's palette for an image's 256
	// colours; entries 0..9 and 246..255 are left as they are
	// (he/palette_he.cpp).
	virtual void remapHEPalette(const byte *src, byte *dst);
	// The bits of mask plane n from row 0, and their number of bytes.
	byte *zPlaneMask(int plane, uint32 *size);
	// An image's bytes changed (the image is saved with the game).
	void markImageModified(int resNum);
	// The path of an image file a script names; empty when it is refused.
	enum { kMaxImageFileName = 260 };
	Common::String convertImageFilePath(const char *name);
};

class KlermEngine_v71he : public KlermEngine_v70he {
public:
	KlermEngine_v71he(OSystem *syst, const DetectorResult &dr);

	// The Wiz polygons are saved from HE 71.
	void saveOrLoad(Serializer *s) override;
	// The whole room's background is drawn in one piece on a full redraw,
	// and only then.
	void redrawBackgroundAreas() override;

	struct AuxRect {
		bool visible;
		Common::Rect rect;
	};
	struct AuxEntry {
		// -1: none.
		int32 actorNum;
		int32 subIndex;
	};
	enum { kAuxQueue = 16 };
	AuxRect _auxBlocks[kAuxQueue];
	int32 _auxBlocksNum;
	AuxEntry _auxEntries[kAuxQueue];
	int32 _auxEntriesNum;

	// An auxiliary frame of an actor's costume to draw after the actors.
	void queueAuxFrame(int actorNum, int subIndex);
	// The area of an actor's visible aux block, restored from the
	// background before the actors are drawn next.
	void queueAuxBlock(Actor *a);
	void restoreAuxRects();
	// Draws the queued aux frames of the actors' costumes over them.
	void postProcessAuxQueue();
	void processActors() override;
	// The frame of that number in a costume's AKAX block, null when there
	// is none or it does not lie inside the block.
	const byte *findAuxFrame(const byte *akax, int index);
	void drawAuxFrame(Actor *a, int index);
};

class KlermEngine_v72he : public KlermEngine_v71he {
public:
	KlermEngine_v72he(OSystem *syst, const DetectorResult &dr);

	void readMAXS(int blockSize) override;

	void resetKlerm() override;
	void setupVariableNumbers() override;
	void resetVariables() override;
	void setupOpcodes() override;
	void decodeParseString(int m, int n) override;
	// The images queued while the whole screen was redrawn are drawn
	// after the background.
	void redrawBackgroundAreas() override;

	// Arrays of two dimensions, each with its first and last index: a
	// 20-byte header {type, dim1start, dim1end, dim2start, dim2end}.
	enum { kHEArrayHeaderSize = 20 };
	enum HEArrayType { kHEBitArray = 1, kHENibbleArray = 2, kHEByteArray = 3, kHEStringArray = 4, kHEIntArray = 5,
	                   kHEDwordArray = 6 };
	struct ArrayHeaderHE {
		int32 type, dim1start, dim1end, dim2start, dim2end;
	};
	byte *getStringAddress(int index) override;
	// Messages with a code character and a letter in place of escapes.
	int convertMessageToString(const byte *msg, byte *dst, int dstSize) override;
	bool handleNextCharsetCode(Actor *a, int *code) override;
	void readArrayFromIndexFile() override;
	byte *defineArray(int array, int type, int dim2start, int dim2end, int dim1start, int dim1end);
	// The header of the array the variable holds (or of the array of a
	// number), checked against the resource's size; false when there is none.
	bool readArrayHeader(int array, ArrayHeaderHE *header, byte **data);
	bool readArrayHeaderOf(int number, ArrayHeaderHE *header, byte **data);
	int readArray(int array, int idx2, int idx1) override;
	void writeArray(int array, int idx2, int idx1, int value) override;
	void redimArray(int array, int dim2start, int dim2end, int dim1start, int dim1end, int type);
	int setupStringArray(int size) override;
	void checkArrayLimits(int array, int rowStart, int rowEnd, int columnStart, int columnEnd);
	void copyArray(int dst, int dstRowStart, int dstRowEnd, int dstColumnStart, int dstColumnEnd, int src,
	               int srcRowStart, int srcRowEnd, int srcColumnStart, int srcColumnEnd);
	byte *getArrayRowInfo(const ArrayHeaderHE &header, byte *data, int row, int columnStart, int columnEnd,
	                      int *rowBytes, int *columnBytes);
	byte *arrayElements(int number, uint32 *bytes) override;
	uint32 arrayElementCount(int number) override;
	int readFileToArray(int slot, int32 size) override;

	// A string argument: the top of the string stack for -1, else the
	// text of a string array.
	void popScriptString(byte *dst, int capacity);
	// A new deck of the list's values, shuffled, in the array; its first
	// card.
	int dealNewDeck(int array, const int *list, int count);
	// A format with % codes and popped values; from the script (inline) or
	// a string argument.
	void formatScriptString(byte *dst, int capacity, bool inlineFormat);

	// The string stack: byte 0 stays the 0 below the first string.
	enum { kStringBufferSize = 4096 };
	byte _stringBuffer[kStringBufferSize];
	int32 _stringLength;

	// The first object of the room at the point (in its polygon or box)
	// whose class passes the first of the classes given.
	int findObject(int x, int y, int count, const int *classes);

	void o72_pushDWord();
	void o72_getScriptString();
	void o72_isAnyOf();
	void o72_resetCutscene();
	void o72_findObjectWithClassOf();
	void o72_getObjectImageX();
	void o72_getObjectImageY();
	void o72_captureWizImage();
	void o72_getTimer();
	void o72_setTimer();
	void o72_getSoundPosition();
	void o72_startScript();
	void o72_startObject();
	void o72_drawObject();
	void o72_printWizImage();
	void o72_getArrayDimSize();
	void o72_getNumFreeArrays();
	void o72_roomOps();
	void o72_actorOps();
	void o72_verbOps();
	void o72_findObject();
	void o72_arrayOps();
	void o72_systemOps();
	void o72_talkActor();
	void o72_talkEgo();
	void o72_dimArray();
	void o72_dim2dimArray();
	void o72_traceStatus();
	void o72_kernelGetFunctions();
	void o72_drawWizImage();
	void o72_debugInput();
	void o72_jumpToScript();
	void o72_openFile();
	void o72_readFile();
	void o72_writeFile();
	void o72_findAllObjects();
	void o72_deleteFile();
	void o72_rename();
	void o72_getPixel();
	void o72_pickVarRandom();
	void o72_redimArray();
	void o72_readINI();
	void o72_writeINI();
	void o72_getResourceSize();
	void o72_createDirectory();
	void o72_setSystemMessage();
};

class KlermEngine_v80he : public KlermEngine_v72he {
public:
	KlermEngine_v80he(OSystem *syst, const DetectorResult &dr);

	// Also tells the scripts which charset the text now uses.
	void initCharset(int charsetno) override;

	void setupVariableNumbers() override;
	void resetVariables() override;
	void setupOpcodes() override;
	void clearDrawQueues() override;

	// Every step-th point of the line: an actor (mode 2), an image (mode 3)
	// or a pixel of colour and flags id.
	void drawLine(int x1, int y1, int x2, int y2, int step, int mode, int id);
	void drawPixel(int x, int y, int flags);
	// The converted name of a configuration file a script names.
	bool configFileName(byte *name, int size, Common::String *out, const char *handler);

	// The sound o80_createSound appends to.
	int32 _heSndResId;

	void o80_createSound();
	void o80_getFileSize();
	void o80_stringToInt();
	void o80_getSoundVar();
	void o80_localizeArrayToRoom();
	void o80_sourceDebug();
	void o80_readConfigFile();
	void o80_writeConfigFile();
	void o80_cursorCommand();
	void o80_setState();
	void o80_drawWizPolygon();
	void o80_drawLine();
	void o80_pickVarRandom();
	// Appends sound2's samples and sound code to sound1, which may be
	// playing; sound2 -1 starts over (he/sound_he.cpp).
	void appendSound(int sound1, int sound2);
	int32 _sndAppendTarget;
	int32 _sndPtrOffs;
	int32 _sndTmrOffs;
};

class KlermEngine_v99he;
class Sprite;
class MoviePlayer;
class LogicHE;

class KlermEngine_v90he : public KlermEngine_v80he {
public:
	KlermEngine_v90he(OSystem *syst, const DetectorResult &dr);
	~KlermEngine_v90he() override;

	// The sprite component, the player of the video clips and, from HE 98,
	// the game's logic module (he/sprite_he.h, he/animation_he.h,
	// he/logic_he.h).
	Sprite *_sprite;
	MoviePlayer *_moviePlay;
	LogicHE *_logicHE;

	// Fills the screen from the seed (he/floodfill_he.cpp).
	void floodFill(FloodFillParameters *ffp);

	void readMAXS(int blockSize) override;

	void resetKlerm() override;
	void setupVariableNumbers() override;
	void resetVariables() override;
	void setupOpcodes() override;
	void allocateArrays() override;
	int runFrame(int delta) override;
	void drawBackgroundAndObjects() override;
	void processActors() override;
	void saveOrLoad(Serializer *s) override;

	// The object o90_getObjectData's queries look at, and its index in the
	// room (-1 when it is not there).
	int32 _heObject, _heObjectNum;
	// The palette slot o90_paletteOps works on; 0 for none.
	int32 _hePaletteNum;
	// The image request the Wiz sub-opcodes fill, and whether the HE 100
	// games have dropped its first remap pair.
	WizParameters _wizParams;
	bool _wizRemapFirstDropped = false;
	// The request of the flood-fill sub-opcodes.
	FloodFillParameters _floodFillParams;
	// The sprites the per-sprite sub-opcodes act on, and the group the
	// group sub-opcodes act on.
	int32 _curSpriteFirst, _curSpriteLast, _curSpriteGroup;
	// The request of the video sub-opcodes.
	struct VideoParameters {
		byte filename[260];
		int32 status;
		int32 flags;
		int32 number;
	} _videoParams;

	// The HE 99 class when this is one; a fatal error for the sub-opcodes
	// of palette slots in the games before it.
	KlermEngine_v99he *paletteSlots(const char *handler);
	// The result of the trigonometric opcodes: 100000 times the value.
	static int scaledSin(int degrees);
	static int scaledCos(int degrees);
	// A direction in whole degrees, 0..359.
	static int angleOf(int dx, int dy);
	// The whole distance of the opcodes: the root of d² + 1 above 1.
	static int integerDistance(int64 squared);
	// Starts the script of the popped operands (a cycle before the script
	// with withCycle), ending the current one first with jump; the flags
	// byte after the opcode by the HE 90 or the HE 100 numbering.
	void startScriptFromStack(bool withCycle, bool jump, bool he100Flags);
	// Defines a two-dimensional array with the bounds in the order the
	// order value names.
	void defineArrayInOrder(int var, int type);
	void sortArray(int var, int dim2start, int dim2end, int dim1start, int dim1end, int sortOrder);
	int findAllObjectsWithClassOf(int room, int count, const int *classes);
	// The families by their HE 90 sub-opcodes; false for a sub-opcode that
	// is none of theirs. The HE 100 numbering differs in a remap's first
	// pair.
	bool wizImageOp(int code, bool he100);
	bool wizDataQuery(int code, const char *stub);
	bool floodFillOp(int code);
	bool paletteOp(int code, const char *handler);
	bool paletteQuery(int code, const char *handler);
	// A new array of the 256 colour counts of the image's area (x2, y2
	// included); its handle.
	int computeWizHistogram(int image, int state, int x1, int y1, int x2, int y2);
	// The sprite and video families by their HE 90 sub-opcodes, as above.
	// The group operations name handler, and the sub-opcodes of the HE 90
	// or HE 100 numbering, in the message of a bad selector.
	bool spriteInfoQuery(int code, bool he100);
	bool spriteInfoOp(int code, bool he100);
	bool groupInfoQuery(int code);
	bool groupInfoOp(int code, const char *handler, int membersCode, int scaleCode);
	bool videoOp(int code, bool he100);
	bool videoQuery(int code, const char *stub);
	// A new array of the group's sprites, the count first; 0 for none.
	int getGroupSpriteArray(int group);
	// The overlap tests of sprites (types 6 to 10).
	int spriteOverlap(int type, const int *a, int n1, const int *b, int n2);
	// Kernel function 2001: the logic module's operation on the arguments
	// after it.
	int logicDispatch(const int *args, int count);

	void o90_dup_n();
	void o90_min();
	void o90_max();
	void o90_sin();
	void o90_cos();
	void o90_sqrt();
	void o90_atan2();
	void o90_getSegmentAngle();
	void o90_getDistanceBetweenPoints();
	void o90_getActorData();
	void o90_startScriptUnk();
	void o90_jumpToScriptUnk();
	void o90_mod();
	void o90_shl();
	void o90_shr();
	void o90_xor();
	void o90_findAllObjectsWithClassOf();
	void o90_getPolygonOverlap();
	void o90_cond();
	void o90_dim2dim2Array();
	void o90_redim2dimArray();
	void o90_getLinesIntersectionPoint();
	void o90_sortArray();
	void o90_getObjectData();
	void o90_fontUnk();
	void o90_getActorAnimProgress();
	void o90_kernelGetFunctions();
	void o90_kernelSetFunctions();
	void o90_wizImageOps();
	void o90_getWizData();
	void o90_floodFill();
	void o90_paletteOps();
	void o90_getPaletteData();
	void o90_getSpriteInfo();
	void o90_setSpriteInfo();
	void o90_getSpriteGroupInfo();
	void o90_setSpriteGroupInfo();
	void o90_videoOps();
	void o90_getVideoData();

protected:
	// What follows the counts of the HE 90 and 99 layouts.
	void readHE90Tail(int globalScripts);
};

class KlermEngine_v99he : public KlermEngine_v90he {
public:
	KlermEngine_v99he(OSystem *syst, const DetectorResult &dr);
	~KlermEngine_v99he() override;

	void readMAXS(int blockSize) override;
	void allocateArrays() override;
	void resetKlerm() override;
	void resetVariables() override;
	void saveOrLoad(Serializer *s) override;

	// The palette slots 0 to _numPalettes, 1024 bytes each: 256 colours,
	// then the table drawing maps each colour through. Slot 1 is the
	// screen's, slot 0 the base darkening starts from (he/palette_he.cpp).
	enum { kPaletteSlotSize = 1024, kPaletteTable = 768 };
	byte *_hePalettes;
	// Every slot black, each colour drawn as itself.
	void clearHEPalettes();
	byte *getHEPalette(int palSlot);
	void setHEPaletteColor(int palSlot, uint8 color, uint8 r, uint8 g, uint8 b);
	void setHEPaletteTable(int palSlot, const byte *rgb);
	void setHEPaletteFromCostume(int palSlot, int resId);
	void setHEPaletteFromImage(int palSlot, int resId, int state);
	void setHEPaletteFromRoom(int palSlot, int resId, int state);
	void restoreHEPalette(int palSlot);
	void copyHEPalette(int dstPalSlot, int srcPalSlot);
	void copyHEPaletteColor(int palSlot, uint8 dstColor, uint8 srcColor);
	int getHEPaletteColor(int palSlot, int color);
	int getHEPaletteColorComponent(int palSlot, int color, int component);
	int getHEPaletteSimilarColor(int palSlot, int red, int green, int start, int end);

	void setPaletteFromPtr(const byte *ptr, int numcolor = -1) override;
	void setPalColor(int index, int r, int g, int b) override;
	void copyPalColor(int dst, int src) override;
	void darkenPalette(int redScale, int greenScale, int blueScale, int startColor, int endColor) override;
	void updatePalette() override;
	const byte *wizColorTable(int palette) override { return getHEPalette(palette ? palette : 1) + kPaletteTable; }
	const byte *wizCapturePalette() override { return getHEPalette(1); }
};

class KlermEngine_v100he : public KlermEngine_v99he {
public:
	KlermEngine_v100he(OSystem *syst, const DetectorResult &dr);

	void setupOpcodes() override;
	void decodeParseString(int m, int n) override;
	void saveOrLoad(Serializer *s) override;

	// The resource o100_resourceRoutines acts on.
	int32 _heResType, _heResId;

	// Runs an earlier family's handler with the sub-opcode renumbered by
	// map; a number the map lacks is a fatal error of handler.
	void runRenumbered(const byte *map, const char *handler, void (KlermEngine_v100he::*run)());
	// The sub-opcode byte ahead, which must lie inside the script.
	byte peekSubOpcode();

	void o100_actorOps();
	void o100_arrayOps();
	void o100_jumpToScript();
	void o100_createSound();
	void o100_dim2dimArray();
	void o100_dimArray();
	void o100_drawLine();
	void o100_drawObject();
	void o100_floodFill();
	void o100_resourceRoutines();
	void o100_wizImageOps();
	void o100_dim2dim2Array();
	void o100_redim2dimArray();
	void o100_paletteOps();
	void o100_jumpToScriptUnk();
	void o100_startScriptUnk();
	void o100_redimArray();
	void o100_roomOps();
	void o100_setSystemMessage();
	void o100_startSound();
	void o100_startScript();
	void o100_systemOps();
	void o100_cursorCommand();
	void o100_wait();
	void o100_writeFile();
	void o100_isResourceLoaded();
	void o100_getResourceSize();
	void o100_getWizData();
	void o100_getPaletteData();
	void o100_readFile();
	void o100_setSpriteInfo();
	void o100_getSpriteInfo();
	void o100_setSpriteGroupInfo();
	void o100_getSpriteGroupInfo();
	void o100_videoOps();
	void o100_getVideoData();
};

// Plays one HE cutscene file; not a KlermEngine.
class KlermEngine_vCUPhe : public Engine {
public:
	KlermEngine_vCUPhe(OSystem *syst, const DetectorResult &dr);
	~KlermEngine_vCUPhe() override;
	int init() override;
	int go() override;
	// Drains the event queue; a quit event sets the quit flag.
	void parseEvents();

	GameSettings _game;
	Common::String _filenamePattern;
	byte _quitFlag;
	// The player of the file (he/cup_player_he.h).
	CupPlayer *_cupPlayer;
};

PluginError Engine_KLERM_create(OSystem *syst, Engine **engine);

} // End of namespace Klerm

#endif
