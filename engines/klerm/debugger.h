#ifndef KLERM_DEBUGGER_H
#define KLERM_DEBUGGER_H

#include "gui/debugger.h"

namespace Klerm {

class KlermEngine;

// The engine's developer console.
class KlermDebugger : public GUI::Debugger {
public:
	explicit KlermDebugger(KlermEngine *vm);

protected:
	void preEnter() override;
	void postEnter() override;

	bool Cmd_Continue(int argc, const char **argv);
	bool Cmd_Restart(int argc, const char **argv);
	bool Cmd_Camera(int argc, const char **argv);
	bool Cmd_Room(int argc, const char **argv);
	bool Cmd_PrintScript(int argc, const char **argv);
	bool Cmd_LoadGame(int argc, const char **argv);
	bool Cmd_SaveGame(int argc, const char **argv);
	bool Cmd_Show(int argc, const char **argv);
	bool Cmd_Hide(int argc, const char **argv);

	KlermEngine *_vm;
	bool _soundsPausedBefore;
};

} // End of namespace Klerm

#endif
