#ifndef GOB_GAME_H
#define GOB_GAME_H

#include "common/rect.h"
#include "common/types.h"
#include "engines/gob/sound.h"
#include "sound/mixer.h"
#include "sound/mods/infogrames.h"

#include <functional>
#include <string.h>

namespace Gob {

class GobEngine;

// The game-flow component: the running TOT's script, texts and resources,
// its EXT items and the shared IM file.
class Game {
public:
	struct TotResourceItem {
		int32 offset;
		uint16 size;
		int16 width;
		int16 height;
	};

	struct TotResourceTable {
		int16 count;
		TotResourceItem *items;
		// The table's start inside the TOT data.
		const byte *data;
	};

	struct TotTextEntry {
		int16 offset;
		int16 size;
	};

	struct TotTexts {
		int16 count;
		TotTextEntry *items;
		const byte *data;
		// The bytes the table lies in: the TOT's own, or a language file the
		// table owns.
		uint32 dataSize;
		byte *ownedData;
	};

	struct ExtResourceItem {
		int32 offset;
		uint16 size;
		uint16 width;
		int16 height;
	};

	struct ExtResourceTable {
		int16 count;
		ExtResourceItem *items;
	};

	// A hotspot of the running screen; left -1 marks a free record.
	struct Collision {
		int16 id;
		int16 left;
		int16 top;
		int16 right;
		int16 bottom;
		int16 flags;
		int16 key;
		uint16 funcEnter;
		uint16 funcLeave;
		uint16 funcRect;
	};

	// A text field of a collision block: how it is drawn and, for the
	// kinds that check answers, where the list lies in the TOT (0: none).
	struct FieldDesc {
		int16 font;
		int16 bgColor;
		int16 textColor;
		uint32 answers;
	};

	// What a TOT called as a subroutine keeps of its caller.
	struct SavedTot {
		int16 hotspotXVar;
		int16 hotspotYVar;
		TotTexts *textTable;
		byte *totData;
		uint32 totSize;
		TotResourceTable *resTable;
		ExtResourceTable *extItemTable;
		int16 extFileHandle;
		byte *imData;
		uint32 imSize;
		byte *variables;
		uint32 variablesSize;
		char totName[14];
		byte *variableSizes;
	};

	enum {
		kCollisionCount = 250,
		kMaxCaptures = 20,
		kSoundSlots = 60,
		kMaxFields = 20,
		kFieldTextSize = 256,
		kAreaStackDepth = 5,
		kTotSoundSlots = 20,
		kMaxCallDepth = 5,
		kNextTotSize = 20,
		kTotVersion = 0x29,
		kTotVariablesCount = 0x2C,
		kTotTextsOffset = 0x30,
		kTotResourcesOffset = 0x34,
		kTotVarRecordSize = 0x38,
		kTotImNumber = 0x3B,
		kTotExtNumber = 0x3C,
		kTotImSwitch = 0x3D,
		kTotEntryPoint = 0x64,
		kTotCenterFunction = 0x7E,
		kTotHeaderSize = 0x80,
		kResourceItemSize = 10,
		kExtIdBase = 30000,
		kExtReadPiece = 32000,
		kNameSize = 14,
		kImaNameSize = 18,
		kLanguageCount = 10
	};

	explicit Game(GobEngine *vm);
	virtual ~Game();

	// The later versions read a script's entry point at 0x64 as 16 bits.
	virtual bool shortEntryPoint() const { return false; }

	// Plays _totName and the TOTs it leads to until the game ends.
	void start();
	// skipPlay 0: the chain from _totName; -1: keeps the interpreter and
	// drawing state (a sub-TOT); -2: the first call from start.
	virtual void playTot(int16 skipPlay) = 0;
	virtual void prepareStart() = 0;
	virtual void clearCollisions();
	virtual int16 addNewCollision(int16 id, int16 left, int16 top, int16 right, int16 bottom, int16 flags,
	                              int16 key, uint16 funcEnter, uint16 funcLeave) = 0;
	// Runs the collision block at the script pointer and leaves the pointer
	// at the chosen area's block.
	virtual void collisionsBlock() = 0;
	// Waits for input; returns the key, 3 for a click the mouse does not
	// handle, or 0.
	virtual int16 checkCollisions(byte handleMouse, int16 deltaTime, int16 *pResId, int16 *pResIndex) = 0;
	virtual void pushCollisions(char all) = 0;
	virtual void popCollision() = 0;
	virtual int16 findCollisionAtMouse(char all, int16 *resId, int16 *resIndex) = 0;
	// Lets the player edit the block's text fields; returns the key that
	// ends the editing, 0 for a click, a time-out or the script's end.
	virtual int16 editInputAreas(int16 time, int16 count, int16 *pCurPos, FieldDesc *descs, int16 *resId,
	                             int16 *resIndex) = 0;
	virtual int16 inputArea(int16 x, int16 y, int16 width, int16 height, int16 bgColor, int16 textColor,
	                        int32 textOffset, int16 font, int16 kind, int16 *pTime, int16 *resId,
	                        int16 *resIndex) = 0;
	void removeCollision(int16 id);
	static int16 toUpperKey(int16 key);
	// Runs TOT name (".TOT" appended) as a subroutine. Flag 1: on fresh
	// variables; flag 2: keeping the interpreter state.
	void callTot(int16 flags, const char *name);
	void switchTot(int16 index, int16 skipPlay);
	// -1 reads the slot from the script.
	void freeSoundSlot(int16 slot);
	// The script variables of count 32-bit variables, all zero and tagged
	// as 32-bit values.
	void allocateVariables(uint32 count);
	void freeVariables();

	// Bytes of resource id inside the TOT or IM data (not a copy), or null
	// with a warning when the table, the id or the offset is bad.
	const byte *loadTotResource(int16 id, int16 *dataSize = 0);
	// A new buffer with EXT item id (from 30000), owned by the caller.
	byte *loadExtData(int16 id, int16 *pResWidth, int16 *pResHeight, int32 *dataSize = 0);
	// The bytes of text id and the count its entry records (cut at the end
	// of the text data), or null. available, when given, gets the bytes from
	// the item to the end of the text data: an item is read up to its own
	// end byte, which may lie past the count its entry records.
	const byte *textData(int16 id, uint32 *size, uint32 *available = 0) const;

	int32 readTotFile(const char *path);
	void loadTotTables();
	void openExtTable();
	void closeExtTable();
	void readImFile();
	int16 openLanguageFile(char *name, int16 language);
	byte *readLanguageTexts(uint32 *size);
	void freeTotTables();

	// One input poll: processes events, stops a timed sample, reads the
	// mouse; returns the translated key, 0 for none.
	int16 checkKeys(int16 *pMouseX, int16 *pMouseY, int16 *pButtons, char handleMouse);
	// Scrolls a wide screen when the mouse touches its edge.
	void scrollToMouse(int16 x, int16 y);

	void capturePush(int16 left, int16 top, int16 width, int16 height);
	void capturePop(char doDraw);

	// The later versions' Infogrames music: a bank of instruments (".INS")
	// and a score (".DUM") played on the mixer's music channel.
	void loadInfogramesInstruments(const char *name);
	void playInfogrames(const char *name);
	// Plays the loaded score again from its start when it has stopped.
	void startInfogrames();
	void stopInfogrames();
	// The player stops on the mixer before it and its bank go.
	void freeInfogrames();

	// The TOT header's fields, zero when the file is shorter.
	byte totByte(uint32 offset) const;
	uint16 totUint16(uint32 offset) const;
	uint32 totUint32(uint32 offset) const;

	byte *_totData;
	uint32 _totSize;
	TotResourceTable *_resTable;
	TotTexts *_textTable;
	byte *_imData;
	uint32 _imSize;
	// The IM file read, for the messages about its entries.
	char _imFileName[16];
	ExtResourceTable *_extItemTable;
	int16 _extFileHandle;

	char _totName[kNameSize];
	char _extName[kNameSize];
	char _imaName[kImaNameSize];
	byte _langFileFound;
	// The mouse buttons as the scripts see them, and when the script began.
	int16 _buttonState;
	uint32 _startTime;

	char _nextTot[kNextTotSize];
	SoundSample _sounds[kSoundSlots];
	int8 _callDepth;
	int8 _callPos;
	SavedTot _savedTots[kMaxCallDepth];

	byte _scrollOff;
	byte _scrollActive;
	int32 _functionDepth;

	Collision *_areas;
	Collision *_areaStack[kAreaStackDepth];
	int16 _areaStackSizes[kAreaStackDepth];
	int16 _areaStackDepth;
	byte _pushFromHandler;
	int16 _hoverKey;
	int16 _hoverIndex;
	int16 _hoverId;
	int16 _clickedId;
	int16 _clickedIndex;
	byte _mouseMode;
	byte _mouseToggled;
	Common::Rect _capturedRects[kMaxCaptures];
	int16 _captureDepth;

	// What the Infogrames music plays with: deleted with the component.
	Audio::Infogrames::Instruments *_infogramesInstruments;
	Audio::Infogrames *_infogramesPlayer;
	Audio::SoundHandle _infogramesHandle;

protected:
	GobEngine *_vm;

	// Version 1 points a text offset of 0 at the file's start; version 2
	// reads the texts from the language file.
	virtual bool textsFromLanguageFile() const { return false; }
	// Version 2 drops a resource table its file is too short for.
	virtual bool checksResourceTableSize() const { return false; }

	void freeTextAndResourceTables();
	// Names the companions of _totName: ".ima" and ".ext" in place of its
	// last four characters.
	void nameCompanions();
	// _extName: _totName with extension in place of its last four
	// characters.
	void nameExtFile(const char *extension);
	void saveTotState(int level);
	void restoreTotState(int level);
};

class Game_v1 : public Game {
public:
	explicit Game_v1(GobEngine *vm) : Game(vm) { memset(_savedHovers, 0, sizeof(_savedHovers)); }

	void playTot(int16 skipPlay) override;
	void prepareStart() override;
	void clearCollisions() override;
	int16 addNewCollision(int16 id, int16 left, int16 top, int16 right, int16 bottom, int16 flags, int16 key,
	                      uint16 funcEnter, uint16 funcLeave) override;
	void collisionsBlock() override;
	int16 checkCollisions(byte handleMouse, int16 deltaTime, int16 *pResId, int16 *pResIndex) override;
	void pushCollisions(char all) override;
	void popCollision() override;
	int16 findCollisionAtMouse(char all, int16 *resId, int16 *resIndex) override;
	int16 editInputAreas(int16 time, int16 count, int16 *pCurPos, FieldDesc *descs, int16 *resId,
	                     int16 *resIndex) override;
	int16 inputArea(int16 x, int16 y, int16 width, int16 height, int16 bgColor, int16 textColor, int32 textOffset,
	                int16 font, int16 kind, int16 *pTime, int16 *resId, int16 *resIndex) override;

protected:
	// The later versions use 150 areas, replace an area of the same id,
	// move ids from 20 up with a sub-TOT, keep the hover state with each
	// stack level and know disabled areas and text fields.
	virtual bool laterAreaRules() const { return false; }
	int areaCount() const;

	struct SavedHover {
		int16 key, id, index;
	};
	SavedHover _savedHovers[kAreaStackDepth];

	// Runs a handler block of an area or a collision block; what it pushes
	// it pops.
	void runCollisionScript(uint16 offset);
	// After a handler: the later versions work out the rectangles that
	// their scripts give as expressions again.
	virtual void refreshCollisionRects() {}
	// Whether an area is one the running collision block declared.
	bool inBlockGroup(const Collision &area) const;

	// The frame of a play: the caller's script pointer, name, loop and
	// capture counters are kept around playChain.
	void playInFrame(int16 skipPlay);
	// The TOTs of one play; callerCaptures is the capture counter of the
	// play that called this one.
	virtual void playChain(int16 skipPlay, int16 *callerCaptures);
	// The first screen's shared steps: palette and screen, then the mouse
	// and cursor state, then the drawing offsets and the start time.
	void startScreen();
	void startCursor();
	void finishStart();
	// Resets the TOT's tables and loads _totName with them; false when
	// there is nothing to play or the file cannot be read.
	bool loadTot();
	// Runs the loaded TOT from entryPoint and frees its tables and captures.
	void runTot(uint32 entryPoint, int16 videoMode);
	// The date, the time and the fixed variables 13 to 16 a script starts on.
	void writeStartVariables(int16 videoMode);
	// _nextTot becomes _totName; false when there is none.
	bool takeNextTot();

private:
	// Whether record i is a text field of the running block.
	bool isField(int i) const;
	void drawField(int16 x, int16 y, int16 width, int16 height, int16 bgColor, int16 textColor, const char *text,
	               int16 font);
	// Where a field's text row lies below its top.
	int16 textRowOffset(int16 font, int16 height) const;
	void printFieldText(int16 x, int16 y, int16 textColor, const char *text, int16 font);
	// Answers and numbers of the block's fields into variables 17 onwards.
	void checkFields(const FieldDesc *descs, int16 count);
	// Runs the block at offset of the TOT (0: none) and comes back.
	void runHandler(uint16 offset);
	// Runs the enter or leave handler of area index.
	void runAreaHandler(int16 index, bool enter);
	// The index of the n-th (from 1) area of the running block's group.
	int16 nthBlockArea(int16 n, bool toFirstFree) const;
	// The first area of the running block that passes test, or -1; the
	// later versions look up to the first free record.
	int16 firstBlockAreaWith(const std::function<bool(const Collision &)> &test) const;
	// Areas first..last lose their disabled bit and run block both ways.
	void enableAreas(uint16 first, uint16 last, uint16 block);

	// One TOT of the chain: loads it, runs its script and frees it again;
	// true when the script named the next one.
	bool playOneTot();
};

// Versions 2 and 3: the entry point and numbered functions of a TOT,
// texts from language files, and TOTs that keep their caller's state.
class Game_v2 : public Game_v1 {
public:
	explicit Game_v2(GobEngine *vm) : Game_v1(vm) {}

	void prepareStart() override;
	// skipPlay > 0 runs that function of the loaded TOT.
	void playTot(int16 skipPlay) override;

	enum {
		kTotFunctions = 0x66
	};

protected:
	bool textsFromLanguageFile() const override { return true; }
	bool checksResourceTableSize() const override { return true; }
	bool laterAreaRules() const override { return true; }
	bool shortEntryPoint() const override { return true; }
	void playChain(int16 skipPlay, int16 *callerCaptures) override;
	void refreshCollisionRects() override;

private:
	// One TOT of the chain; true when the script named the next one.
	bool playOneTot(int16 skipPlay);
	void runFunction(int16 index, int16 *callerCaptures);
};

} // End of namespace Gob

#endif
