#ifndef GOB_INTER_H
#define GOB_INTER_H

#include "common/types.h"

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
	virtual ~Inter() {}

	virtual void setupOpcodes() = 0;
	virtual void executeDrawOpcode(byte i) = 0;
	virtual bool executeFuncOpcode(byte i, byte j, FuncOpParams &params) = 0;
	virtual void executeGoblinOpcode(int i, GoblinOpParams &params) = 0;
	virtual const char *getDrawOpcodeName(byte i) = 0;
	virtual const char *getFuncOpcodeName(byte i, byte j) = 0;
	virtual const char *getGoblinOpcodeName(int i) = 0;

	void initControlVars(byte full);
	int16 readInt16();
	byte evalExpr(int16 *pRes);
	bool evalBoolResult();
	void runFuncBlock(int16 blockKind);
	void callSub(int16 blockKind);
	void renewTimeInVars();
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

protected:
	GobEngine *_vm;

	// The default counters, until the play loop points them at its own.
	int16 _ownBreakTargetLevel;
	int16 _ownLoopDepth;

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

protected:
	const OpcodeDrawEntryV1 *_opcodesDrawV1;
	const OpcodeFuncEntryV1 *_opcodesFuncV1;
	const OpcodeGoblinEntryV1 *_opcodesGoblinV1;
	// Goblin opcode numbers and their table entries.
	const int16 (*_goblinFuncLookUp)[2];
	int _goblinFuncLookUpCount;
};

} // End of namespace Gob

#endif
