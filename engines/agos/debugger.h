#ifndef AGOS_DEBUGGER_H
#define AGOS_DEBUGGER_H

#include "gui/debugger.h"

namespace AGOS {

class AGOSEngine;
struct SoundRange;

// The console: the debug level, sounds, bit flags, variables, object
// attributes and subroutines of the running game.
class Debugger : public GUI::Debugger {
public:
	explicit Debugger(AGOSEngine *vm);
	~Debugger() override {}

protected:
	void preEnter() override {}
	void postEnter() override {}

	bool Cmd_Continue(int argc, const char **argv);
	bool Cmd_DebugLevel(int argc, const char **argv);
	bool Cmd_PlayMusic(int argc, const char **argv);
	bool Cmd_PlaySound(int argc, const char **argv);
	bool Cmd_PlayVoice(int argc, const char **argv);
	bool Cmd_SetBit(int argc, const char **argv);
	bool Cmd_SetVar(int argc, const char **argv);
	bool Cmd_SetObjectFlag(int argc, const char **argv);
	bool Cmd_StartSubroutine(int argc, const char **argv);

private:
	// Prints the range's message when the number lies past it.
	bool inRange(const SoundRange &range, uint value);

	AGOSEngine *_vm;
};

} // End of namespace AGOS

#endif
