#ifndef AGI_CONSOLE_H
#define AGI_CONSOLE_H

// The debug console: variables, flags, objects, the interpreter version,
// stepping and tracing, and single logic commands run by name.

#include "gui/debugger.h"

namespace Agi {

class AgiEngine;

class Console : public GUI::Debugger {
public:
	explicit Console(AgiEngine *vm);
	~Console() override {}

protected:
	void preEnter() override {}
	void postEnter() override {}

private:
	bool Cmd_Debug(int argc, const char **argv);
	bool Cmd_Cont(int argc, const char **argv);
	bool Cmd_Agiver(int argc, const char **argv);
	bool Cmd_Crc(int argc, const char **argv);
	bool Cmd_Flags(int argc, const char **argv);
	bool Cmd_Logic0(int argc, const char **argv);
	bool Cmd_Objs(int argc, const char **argv);
	bool Cmd_RunOpcode(int argc, const char **argv);
	bool Cmd_Opcode(int argc, const char **argv);
	bool Cmd_Step(int argc, const char **argv);
	bool Cmd_Trigger(int argc, const char **argv);
	bool Cmd_Vars(int argc, const char **argv);
	bool Cmd_SetVar(int argc, const char **argv);
	bool Cmd_SetFlag(int argc, const char **argv);
	bool Cmd_SetObj(int argc, const char **argv);

	// Sets *value from "on" or "off"; false for anything else.
	static bool parseSwitch(int argc, const char **argv, int *value, int on, int off);

	AgiEngine *_vm;
};

} // End of namespace Agi

#endif
