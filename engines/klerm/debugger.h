/*
 * Declares a console that works directly on a running engine, and a function that prints debug
 * text by channel. The constructor binds command words to the Cmd_ methods, which parse their own
 * arguments and report whether the console stays open. The preEnter and postEnter hooks frame each
 * session and share the saved pause state.
 */
#ifndef KLERM_DEBUGGER_H
#define KLERM_DEBUGGER_H

#include "common/types.h"
#include "gui/debugger.h"

namespace Klerm {

class KlermEngine;

// Prints when a channel of the mask is switched on, or at debug level 9 and
// above.
void debugChannelMessage(uint32 channelMask, const char *format, ...) GCC_PRINTF(2, 3);

// The engine's developer console.
class KlermDebugger : public GUI::Debugger {
public:
	explicit KlermDebugger(KlermEngine *vm);

protected:
	void preEnter() override;
	void postEnter() override;

	bool Cmd_Continue(int argc, const char **argv);
	bool Cmd_Restart(int argc, const char **argv);
	bool Cmd_Actor(int argc, const char **argv);
	bool Cmd_PrintActor(int argc, const char **argv);
	bool Cmd_PrintBox(int argc, const char **argv);
	bool Cmd_PrintBoxMatrix(int argc, const char **argv);
	bool Cmd_Camera(int argc, const char **argv);
	bool Cmd_Room(int argc, const char **argv);
	bool Cmd_PrintObjects(int argc, const char **argv);
	bool Cmd_Object(int argc, const char **argv);
	bool Cmd_Script(int argc, const char **argv);
	bool Cmd_PrintScript(int argc, const char **argv);
	bool Cmd_ImportRes(int argc, const char **argv);
	bool Cmd_LoadGame(int argc, const char **argv);
	bool Cmd_SaveGame(int argc, const char **argv);
	bool Cmd_DebugLevel(int argc, const char **argv);
	bool Cmd_Debug(int argc, const char **argv);
	bool Cmd_Show(int argc, const char **argv);
	bool Cmd_Hide(int argc, const char **argv);
	bool Cmd_IMuse(int argc, const char **argv);

	void printBox(int box);
	void drawBox(int box);
	void printChannelNames();

	KlermEngine *_vm;
	// Written by preEnter and read by postEnter; meaningful only between the two.
	bool _soundsPausedBefore;
};

} // End of namespace Klerm

#endif
