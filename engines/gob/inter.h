#ifndef GOB_INTER_H
#define GOB_INTER_H

#include "common/types.h"
#include "engines/gob/goblin.h"
#include "engines/gob/mult.h"

namespace Gob {

class GobEngine;

// The script interpreter's frame: blocks, sub-calls, the control flags that
// unwind them, the opcode dispatch and the script variables with their
// size tags.
class Inter {
public:
	struct FuncOpParams {
		byte commandCount;
		byte executedCount;
		int16 blockKind;
	};

	struct GoblinOpParams {
		GoblinOpParams() : extraValue(0), resultVariable(0), targetObject(0) {}
		int16 extraValue;
		int32 *resultVariable;
		void *targetObject;
	};

	// Tags of the size-tag block: how each byte was last written.
	enum SizeTag {
		kSizeByte = 0,
		kSizeWord = 1,
		kSizeLong = 3
	};

	enum BlockType {
		kBlockFunction = 1,
		kBlockCollisions = 2
	};

	enum BlockKind {
		kBlockNested = 0,
		kBlockLoop = 1,
		kBlockSubroutine = 2
	};

	explicit Inter(GobEngine *vm);

	// Loads a sound resource into a game sound slot and returns the slot;
	// version 1: -1 reads the slot; later versions: a search flag.
	virtual int16 loadSound(int16 slot) = 0;
	// One step of the palette rotation.
	virtual void animPalette() = 0;
	virtual ~Inter() {}
	virtual void setupOpcodes() = 0;
	virtual void executeDrawOpcode(byte i) = 0;
	virtual bool executeFuncOpcode(byte i, byte j, FuncOpParams &params) = 0;
	virtual void executeGoblinOpcode(int i, GoblinOpParams &params) = 0;
	virtual const char *getDrawOpcodeName(byte i) = 0;
	virtual const char *getFuncOpcodeName(byte i, byte j) = 0;
	virtual const char *getGoblinOpcodeName(int i) = 0;
	// The case block of the switch statement at the script pointer, or null.
	virtual void evalSwitchTable(const byte **target) = 0;

	void initControlVars(byte full);
	int16 readInt16();
	// One script byte; 0 at the end of the script (which stays there).
	byte fetchScriptByte();
	byte peekScriptByte() const;
	// The byte behind the block at ptr (its size word), cut to the script.
	const byte *blockEnd(const byte *ptr) const;
	byte evalExpr(int16 *pRes);
	bool evalBoolResult();
	void runFuncBlock(int16 blockKind);
	void callSub(int16 blockKind);
	void renewTimeInVars();
	// Called on every pass of a loop and a sub-call: now and then it takes
	// the platform's events in, so that a script that loops without waiting
	// can still be quit.
	void keepResponsive();
	void storeMouse();
	void storeKey(int16 key);
	// What storeKey puts into variable 0 for a translated key.
	static int16 keyForScript(int16 key);

	// Variable access by byte offset; accesses outside the block read 0 and
	// write nothing.
	void writeVar32(int32 offset, uint32 value);
	void writeVar16(int32 offset, uint16 value);
	void writeVar8(int32 offset, byte value);
	void writeVarString(int32 offset, const char *str);
	// A 32-bit store that leaves the size tags alone.
	void writeVar32Untagged(int32 offset, uint32 value);
	// The string variable at offset, at most size - 1 bytes of it.
	void readVarString(int32 offset, char *out, uint32 size) const;
	// Stores a string's bytes and terminator without touching the tags.
	void writeVarStringUntagged(int32 offset, const char *str);
	uint32 readVar32(int32 offset) const;
	uint16 readVar16(int32 offset) const;
	byte readVar8(int32 offset) const;
	// Variable n as a 32-bit value.
	void writeVariable(int n, uint32 value) { writeVar32(n * 4, value); }
	uint32 variable(int n) const { return readVar32(n * 4); }

	byte _endOfScript;
	int16 *_breakTargetLevel;
	int16 *_loopDepth;
	uint32 _soundEndTime;
	int16 _soundFadeLength;
	bool _breakActive;
	int16 _palRotateLow[8];
	int16 _palRotateHigh[8];
	int16 _palRotateDir[8];
	byte _varStackValues[300];
	byte _varStackSizes[300];
	int16 _varStackPos;
	bool _skipKeyThrottle;
	// Loop passes between two looks at the player's input, so that a script
	// that loops for ever can still be quit (kPassesPerPoll); a test that
	// only waits for the first look may ask for fewer.
	uint32 _passesPerPoll;

protected:
	GobEngine *_vm;

	// The default counters, until the play loop points them at its own.
	int16 _ownBreakTargetLevel;
	int16 _ownLoopDepth;

	enum {
		// Function blocks nested deeper than this end the script: a script
		// that keeps calling itself must not exhaust the native stack.
		kMaxBlockNesting = 200,
		kPassesPerPoll = 256
	};

	int _blockNesting;
	uint32 _passesSincePoll;

	bool scriptInData() const;
	bool variableFits(int32 offset, uint32 width) const;
	void clearSizeTags(int32 offset);
	void waitAtEgaPause(uint32 blockStart);
	// Runs the collision block at the script pointer.
	virtual void collisionsBlock();
};

// The version-1 opcodes: three tables, one entry per opcode number.
class Inter_v1 : public Inter {
public:
	int16 loadSound(int16 slot) override;
	void animPalette() override;
	void evalSwitchTable(const byte **target) override;

	typedef void (Inter_v1::*OpcodeDrawProc)();
	typedef bool (Inter_v1::*OpcodeFuncProc)(FuncOpParams &);
	typedef void (Inter_v1::*OpcodeGoblinProc)(GoblinOpParams &);

	struct OpcodeDrawEntryV1 {
		OpcodeDrawProc proc;
		const char *desc;
	};
	struct OpcodeFuncEntryV1 {
		OpcodeFuncProc proc;
		const char *desc;
	};
	struct OpcodeGoblinEntryV1 {
		OpcodeGoblinProc proc;
		const char *desc;
	};

	enum {
		kDrawOpcodes = 256,
		kFuncOpcodeRows = 5,
		kFuncOpcodesPerRow = 16,
		kGoblinOpcodes = 71
	};

	explicit Inter_v1(GobEngine *vm);

	void setupOpcodes() override;
	void executeDrawOpcode(byte i) override;
	bool executeFuncOpcode(byte i, byte j, FuncOpParams &params) override;
	void executeGoblinOpcode(int i, GoblinOpParams &params) override;
	const char *getDrawOpcodeName(byte i) override;
	const char *getFuncOpcodeName(byte i, byte j) override;
	const char *getGoblinOpcodeName(int i) override;

	// Draw opcodes.
	// The mult object of a script's index, or null with a warning.
	Mult::MultObject *multObject(int16 index);
	// The position and first animation data bytes o1_loadMultObject and
	// o2_loadMultObject read; the object, null when there is none.
	Mult::MultObject *loadMultObjectFields(int16 &index);
	void o1_loadMult();
	void o1_playMult();
	void o1_freeMultKeys();
	void o1_loadAnim();
	void o1_freeAnim();
	void o1_updateAnim();
	void o1_initMult();
	// The version's opcode name leads its debug lines.
	void initMult(bool laterVersion);
	void o1_freeMult();
	void o1_animate();
	void o1_loadMultObject();
	void o1_getAnimLayerInfo();
	void o1_getObjAnimSize();
	void o1_loadStatic();
	void o1_freeStatic();
	void o1_renderStatic();
	void o1_loadCurLayer();
	void o1_initCursor();
	void o1_initCursorAnim();
	void o1_clearCursorAnim();
	void o1_setRenderFlags();
	void o1_playCDTrack();
	void o1_getCDTrackPos();
	void o1_stopCD();
	void o1_loadFontToSprite();
	void o1_freeFontToSprite();

	// Goblin opcodes; the target record and the value come prepared.
	void o1_setState(GoblinOpParams &params);
	void o1_setCurFrame(GoblinOpParams &params);
	void o1_setNextState(GoblinOpParams &params);
	void o1_setMultState(GoblinOpParams &params);
	void o1_setOrder(GoblinOpParams &params);
	void o1_setActionStartState(GoblinOpParams &params);
	void o1_setCurLookDir(GoblinOpParams &params);
	void o1_setType(GoblinOpParams &params);
	void o1_setNoTick(GoblinOpParams &params);
	void o1_setPickable(GoblinOpParams &params);
	void o1_setXPos(GoblinOpParams &params);
	void o1_setYPos(GoblinOpParams &params);
	void o1_setDoAnim(GoblinOpParams &params);
	void o1_setRelaxTime(GoblinOpParams &params);
	void o1_setMaxTick(GoblinOpParams &params);
	void o1_getState(GoblinOpParams &params);
	void o1_getCurFrame(GoblinOpParams &params);
	void o1_getNextState(GoblinOpParams &params);
	void o1_getMultState(GoblinOpParams &params);
	void o1_getOrder(GoblinOpParams &params);
	void o1_getActionStartState(GoblinOpParams &params);
	void o1_getCurLookDir(GoblinOpParams &params);
	void o1_getType(GoblinOpParams &params);
	void o1_getNoTick(GoblinOpParams &params);
	void o1_getPickable(GoblinOpParams &params);
	void o1_getObjMaxFrame(GoblinOpParams &params);
	void o1_getXPos(GoblinOpParams &params);
	void o1_getYPos(GoblinOpParams &params);
	void o1_getDoAnim(GoblinOpParams &params);
	void o1_getRelaxTime(GoblinOpParams &params);
	void o1_getMaxTick(GoblinOpParams &params);
	void o1_manipulateMap(GoblinOpParams &params);
	void o1_getItem(GoblinOpParams &params);
	void o1_manipulateMapIndirect(GoblinOpParams &params);
	void o1_getItemIndirect(GoblinOpParams &params);
	void o1_setPassMap(GoblinOpParams &params);
	void o1_getGoblinPosXH(GoblinOpParams &params);
	void o1_getGoblinPosYH(GoblinOpParams &params);
	void o1_setGoblinUnk14(GoblinOpParams &params);
	void o1_setItemIdInPocket(GoblinOpParams &params);
	void o1_setItemIndInPocket(GoblinOpParams &params);
	void o1_getItemIdInPocket(GoblinOpParams &params);
	void o1_getItemIndInPocket(GoblinOpParams &params);
	void o1_setItemPos(GoblinOpParams &params);
	void o1_decRelaxTime(GoblinOpParams &params);
	void o1_getGoblinPosX(GoblinOpParams &params);
	void o1_getGoblinPosY(GoblinOpParams &params);
	void o1_clearPathExistence(GoblinOpParams &params);
	void o1_setGoblinVisible(GoblinOpParams &params);
	void o1_setGoblinInvisible(GoblinOpParams &params);
	void o1_getObjectIntersect(GoblinOpParams &params);
	void o1_getGoblinIntersect(GoblinOpParams &params);
	void o1_loadObjects(GoblinOpParams &params);
	void o1_freeObjects(GoblinOpParams &params);
	void o1_animateObjects(GoblinOpParams &params);
	void o1_drawObjects(GoblinOpParams &params);
	void o1_loadMap(GoblinOpParams &params);
	void o1_setGoblinPosH(GoblinOpParams &params);
	void o1_setGoblinPos(GoblinOpParams &params);
	void o1_setGoblinState(GoblinOpParams &params);
	void o1_setGoblinStateRedraw(GoblinOpParams &params);
	void o1_switchGoblin(GoblinOpParams &params);
	void o1_loadGoblin(GoblinOpParams &params);
	void o1_moveGoblin(GoblinOpParams &params);
	void o1_moveGoblin0(GoblinOpParams &params);
	void o1_setGoblinTarget(GoblinOpParams &params);
	void o1_setGoblinObjectsPos(GoblinOpParams &params);
	void o1_setGoblinMultState(GoblinOpParams &params);
	void o1_writeTreatItem(GoblinOpParams &params);
	void o1_initGoblin(GoblinOpParams &params);
	// Puts goblin index on the map cell (x, y), standing in state 21.
	void placeGoblin(int16 index, int16 x, int16 y);
	// Enters state for record, its position that of the state's layer.
	bool startState(Goblin::GobObject *record, int16 state);
	Goblin::GobObject *target(const GoblinOpParams &params) const {
		return (Goblin::GobObject *)params.targetObject;
	}
	// A setter's value, also into the bound variable of the field when the
	// record is the object the scripts act on.
	void setActionField(const GoblinOpParams &params, int variable);
	template<typename T>
	void setField(const GoblinOpParams &params, T Goblin::GobObject::*field, int variable) {
		target(params)->*field = (T)params.extraValue;
		setActionField(params, variable);
	}
	// A goblin opcode's result, in variable 59 without its size tags.
	void goblinResult(int32 value);
	// A goblin's record by a script's index, or null with a warning.
	Goblin::GobObject *goblinRecord(int16 index, bool object);
	// Item placement at a cell of the map's item grid.
	void placeItem(int16 x, int16 y, int16 item);
	int16 itemAt(int16 x, int16 y);

	bool o1_callSub(FuncOpParams &params);
	bool o1_printTotText(FuncOpParams &params);
	bool o1_loadCursor(FuncOpParams &params);
	bool o1_switch(FuncOpParams &params);
	bool o1_repeatUntil(FuncOpParams &params);
	bool o1_whileDo(FuncOpParams &params);
	bool o1_if(FuncOpParams &params);
	bool o1_evaluateStore(FuncOpParams &params);
	bool o1_loadSpriteToPos(FuncOpParams &params);
	bool o1_printText(FuncOpParams &params);
	bool o1_loadTot(FuncOpParams &params);
	bool o1_keyFunc(FuncOpParams &params);
	bool o1_palLoad(FuncOpParams &params);
	bool o1_capturePush(FuncOpParams &params);
	bool o1_capturePop(FuncOpParams &params);
	bool o1_animPalInit(FuncOpParams &params);
	bool o1_drawOperations(FuncOpParams &params);
	bool o1_setcmdCount(FuncOpParams &params);
	bool o1_return(FuncOpParams &params);
	bool o1_renewTimeInVars(FuncOpParams &params);
	bool o1_putPixel(FuncOpParams &params);
	bool o1_goblinFunc(FuncOpParams &params);
	bool o1_createSprite(FuncOpParams &params);
	bool o1_freeSprite(FuncOpParams &params);
	bool o1_returnTo(FuncOpParams &params);
	bool o1_loadSpriteContent(FuncOpParams &params);
	bool o1_copySprite(FuncOpParams &params);
	bool o1_fillRect(FuncOpParams &params);
	bool o1_drawLine(FuncOpParams &params);
	bool o1_strToLong(FuncOpParams &params);
	bool o1_invalidate(FuncOpParams &params);
	bool o1_setBackDelta(FuncOpParams &params);
	bool o1_playSound(FuncOpParams &params);
	bool o1_stopSound(FuncOpParams &params);
	bool o1_waitEndPlay(FuncOpParams &params);
	bool o1_playComposition(FuncOpParams &params);
	bool o1_speakerOn(FuncOpParams &params);
	bool o1_speakerOff(FuncOpParams &params);
	bool o1_loadSound(FuncOpParams &params);
	bool o1_freeSoundSlot(FuncOpParams &params);
	bool o1_getFreeMem(FuncOpParams &params);
	bool o1_checkData(FuncOpParams &params);
	bool o1_prepareStr(FuncOpParams &params);
	bool o1_insertStr(FuncOpParams &params);
	bool o1_cutStr(FuncOpParams &params);
	bool o1_strstr(FuncOpParams &params);
	bool o1_istrlen(FuncOpParams &params);
	bool o1_setMousePos(FuncOpParams &params);
	bool o1_setFrameRate(FuncOpParams &params);
	bool o1_animatePalette(FuncOpParams &params);
	bool o1_animateCursor(FuncOpParams &params);
	bool o1_blitCursor(FuncOpParams &params);
	bool o1_loadFont(FuncOpParams &params);
	bool o1_freeFont(FuncOpParams &params);
	bool o1_readData(FuncOpParams &params);
	bool o1_writeData(FuncOpParams &params);
	bool o1_manageDataFile(FuncOpParams &params);

protected:
	// When o1_keyFunc last ran: calls in quick succession are slowed.
	uint32 _lastKeyFuncTime;
	// Where the running goblin call's parameter count lies.
	const byte *_goblinCountPos;

	// The last command of a subroutine body runs its target block in place
	// of the body instead of nested inside it.
	static bool isTailCall(const FuncOpParams &params);
	int16 fetchValue();
	// The surface, position and corner of a fill or a line; returns the
	// colour that follows them.
	int16 fetchShapeArguments();
	void runNestedBlock(const byte *block);
	// Ends a loop: a break aimed at a loop level is spent.
	void leaveLoop();
	void fadeToPalette();

	// A text with the values of variables in it, drawn on the back
	// surface; the later versions print byte and 16-bit variables too.
	void printText(bool laterVersion);
	// Moves colours low..high of pal one place (dir -1: down); the colour
	// that goes round is read from from.
	static void rotateColors(byte *pal, const byte *from, int16 low, int16 high, int16 dir);
	// Stores an expression's result by the destination's token, the k-th
	// of a repeated assignment.
	void storeResult(byte token, int32 dest, int k, byte kind, int16 result);
	// Runs goblin opcode i when the number table gives it a handler.
	bool runGoblinOpcode(int i, GoblinOpParams &params);
	// Moves past the parameters of the running goblin call.
	void skipGoblinParameters();

	const OpcodeDrawEntryV1 *_opcodesDrawV1;
	const OpcodeFuncEntryV1 *_opcodesFuncV1;
	const OpcodeGoblinEntryV1 *_opcodesGoblinV1;
	// Goblin opcode numbers and their table entries.
	const int16 (*_goblinFuncLookUp)[2];
	int _goblinFuncLookUpCount;
};

// The version-2 opcodes, over the version-1 handlers the later games keep.
class Inter_v2 : public Inter_v1 {
public:
	explicit Inter_v2(GobEngine *vm);

	// With search set, the slot of the script's id (0x8000 added) or a
	// free one from the top; without it the script names the slot.
	int16 loadSound(int16 search) override;
	void animPalette() override;
	// The switch value's width follows its token; constant cases are
	// compared without the parser.
	void evalSwitchTable(const byte **target) override;
	void setupOpcodes() override;
	// Numbers without a handler are passed over silently.
	void executeGoblinOpcode(int i, GoblinOpParams &params) override;

	enum {
		kVarStackSize = 300,
		kTotSubNameChars = 13,
		// Screens larger than this are refused: the size comes from the
		// script.
		kMaxScreenSide = 2048
	};

	void o2_playMult();
	void o2_setRenderFlags();
	void o2_multSub();
	void o2_initMult();
	void o2_renderStatic();
	void o2_loadCurLayer();
	void o2_loadFontToSprite();
	void o2_totSub();
	void o2_switchTotSub();
	void o2_copyVars();
	void o2_pasteVars();
	void o2_initScreen();
	void o2_scroll();
	void o2_setScrollOffset();
	void o2_playCDTrack();
	void o2_waitCDTrackEnd();
	void o2_stopCD();
	void o2_readLIC();
	void o2_freeLIC();
	void o2_getCDTrackPos();
	void o2_openItk();
	void o2_closeItk();
	void o2_playImd();
	void o2_getImdInfo();
	void o2_setImdFrontSurf();
	void o2_resetImdFrontSurf();
	void o2_loadMultObject();
	void o2_loadMapObjects();
	void o2_freeGoblins();
	void o2_moveGoblin();
	void o2_writeGoblinPos();
	void o2_stopGoblin();
	void o2_setGoblinState();
	void o2_placeGoblin();

	bool o2_evaluateStore(FuncOpParams &params);
	bool o2_printText(FuncOpParams &params);
	bool o2_animPalInit(FuncOpParams &params);
	bool o2_goblinFunc(FuncOpParams &params);
	bool o2_createSprite(FuncOpParams &params);
	bool o2_loadSound(FuncOpParams &params);
	bool o2_stopSound(FuncOpParams &params);
	bool o2_getFreeMem(FuncOpParams &params);
	bool o2_checkData(FuncOpParams &params);
	bool o2_readData(FuncOpParams &params);
	bool o2_writeData(FuncOpParams &params);

	void o2_handleGoblins(GoblinOpParams &params);
	void o2_loadInfogramesIns(GoblinOpParams &params);
	void o2_startInfogrames(GoblinOpParams &params);
	void o2_stopInfogrames(GoblinOpParams &params);
	void o2_playInfogrames(GoblinOpParams &params);

private:
	// The bytes of the running TOT's variables, as its header counts them.
	uint32 totVariablesSize() const;
	// Pushes n bytes of values and tags onto the variable stack, then
	// their size; false when the stack has no room for them.
	bool pushVars(const byte *values, const byte *tags, uint32 n);
	// The save type a script's file name names; kSaveNone for data files.
	int saveTypeOf(const char *name) const;
};

// The version-3 opcodes: version 2's, with the text item part and a
// sprite copy that shows the front surface.
class Inter_v3 : public Inter_v2 {
public:
	explicit Inter_v3(GobEngine *vm);
	void setupOpcodes() override;

	bool o3_getTotTextItemPart(FuncOpParams &params);
	bool o3_copySprite(FuncOpParams &params);
};

// Bargon Attack: version 2's opcodes with the introduction's pieces in
// place of the goblin opcodes.
class Inter_Bargon : public Inter_v2 {
public:
	explicit Inter_Bargon(GobEngine *vm);
	void setupOpcodes() override;
	// Numbers without a handler skip their parameters and warn.
	void executeGoblinOpcode(int i, GoblinOpParams &params) override;

	void oBargon_intro0(GoblinOpParams &params);
	void oBargon_intro1(GoblinOpParams &params);
	void oBargon_intro2(GoblinOpParams &params);
	void oBargon_intro3(GoblinOpParams &params);
	void oBargon_intro4(GoblinOpParams &params);
	void oBargon_intro5(GoblinOpParams &params);
	void oBargon_intro6(GoblinOpParams &params);
	void oBargon_intro7(GoblinOpParams &params);
	void oBargon_intro8(GoblinOpParams &params);
	void oBargon_intro9(GoblinOpParams &params);
	void o_gobNOP(GoblinOpParams &params);

private:
	// The intro's Escape: the screen goes black and the script is told as
	// by a skipped video.
	void escapeIntro(int16 buttons);
};

} // End of namespace Gob

#endif
