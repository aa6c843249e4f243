#ifndef KYRA_SCRIPT_H
#define KYRA_SCRIPT_H

#include "common/array.h"
#include "common/types.h"

namespace Kyra {

class KyraEngine;
struct ScriptRunState;

// One game function of the engine, called by number from the scripts.
class Opcode {
public:
	virtual ~Opcode() {}
	virtual bool isValid() const = 0;
	virtual int operator()(ScriptRunState *script) = 0;
};

template<class Engine>
class OpcodeImpl : public Opcode {
public:
	typedef int (Engine::*Function)(ScriptRunState *script);

	OpcodeImpl(Engine *vm, Function function) : _vm(vm), _function(function) {}

	bool isValid() const override { return _function != 0; }
	int operator()(ScriptRunState *script) override { return _function ? (_vm->*_function)(script) : 0; }

private:
	Engine *_vm;
	Function _function;
};

typedef Common::Array<Opcode *> OpcodeList;

enum {
	kScriptRegisters = 30,
	kScriptStackSize = 61,
	kScriptStackTop = 60,
	kScriptNoFunction = 0xFFFF,
	// The instruction position of a run that has ended.
	kScriptEnded = -1
};

// One loaded EMC file.
struct ScriptModule {
	byte *text;
	uint32 textSize;
	uint16 *data;
	uint16 *ordr;
	uint16 dataSize;
	uint16 ordrSize;
	const OpcodeList *opcodes;
};

// One script in execution: ip is a word index into the module's DATA.
struct ScriptRunState {
	int32 ip;
	const ScriptModule *dataPtr;
	int16 retValue;
	int16 bp;
	uint16 sp;
	int16 regs[kScriptRegisters];
	int16 stack[kScriptStackSize];
};

class ScriptInterpreter {
public:
	explicit ScriptInterpreter(KyraEngine *vm);

	// Every failure is fatal.
	bool load(const char *filename, ScriptModule *module, const OpcodeList *opcodes);
	// The same over bytes already read; name is for the messages.
	bool loadFromBuffer(const char *name, const byte *data, uint32 size, ScriptModule *module, const OpcodeList *opcodes);
	void unload(ScriptModule *module);

	void initState(ScriptRunState *state, const ScriptModule *module);
	bool startFunction(ScriptRunState *state, int function);
	bool isRunning(const ScriptRunState *state) const;
	bool step(ScriptRunState *state);

	// Argument n of the game function the state is calling; 0 (and a
	// warning) outside the stack.
	static int16 stackPos(const ScriptRunState *state, int n);
	// The TEXT string whose number is argument n; "" when there is none.
	static const char *stackPosString(const ScriptRunState *state, int n);

private:
	typedef void (ScriptInterpreter::*CommandProc)(ScriptRunState *);
	struct Command {
		CommandProc proc;
		const char *name;
	};

	// Stack and frame helpers: out-of-range slots end the run.
	bool push(ScriptRunState *state, int16 value);
	bool pop(ScriptRunState *state, int16 &value);
	int16 *slot(ScriptRunState *state, int index);
	int16 *reg(ScriptRunState *state, int index);
	void jumpTo(ScriptRunState *state, int word);
	void endRun(ScriptRunState *state);

	void c1_jmpTo(ScriptRunState *state);
	void c1_setRetValue(ScriptRunState *state);
	void c1_pushRetOrPos(ScriptRunState *state);
	void c1_push(ScriptRunState *state);
	void c1_pushVar(ScriptRunState *state);
	void c1_pushBPNeg(ScriptRunState *state);
	void c1_pushBPAdd(ScriptRunState *state);
	void c1_popRetOrPos(ScriptRunState *state);
	void c1_popVar(ScriptRunState *state);
	void c1_popBPNeg(ScriptRunState *state);
	void c1_popBPAdd(ScriptRunState *state);
	void c1_addSP(ScriptRunState *state);
	void c1_subSP(ScriptRunState *state);
	void c1_execOpcode(ScriptRunState *state);
	void c1_ifNotJmp(ScriptRunState *state);
	void c1_negate(ScriptRunState *state);
	void c1_eval(ScriptRunState *state);
	void c1_setRetAndJmp(ScriptRunState *state);

	static const Command kCommands[];

	KyraEngine *_vm;
	int16 _operand;
	bool _keepRunning;
};

} // End of namespace Kyra

#endif
