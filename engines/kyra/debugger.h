/*
 * Declares a GUI::Debugger subclass whose handlers share one command signature and reach the game
 * through a single engine pointer.
 */
#ifndef KYRA_DEBUGGER_H
#define KYRA_DEBUGGER_H

#include "gui/debugger.h"

namespace Kyra {

class KyraEngine;

// The first game's console: rooms, game flags, timers and items.
class Debugger : public GUI::Debugger {
public:
	explicit Debugger(KyraEngine *vm);

	bool cmd_enterRoom(int argc, const char **argv);
	bool cmd_listRooms(int argc, const char **argv);
	bool cmd_listFlags(int argc, const char **argv);
	bool cmd_toggleFlag(int argc, const char **argv);
	bool cmd_queryFlag(int argc, const char **argv);
	bool cmd_listTimers(int argc, const char **argv);
	bool cmd_setTimerCountdown(int argc, const char **argv);
	bool cmd_giveItem(int argc, const char **argv);

protected:
	// Both hooks are overridden empty, replacing whatever the base class does there.
	void preEnter() override {}
	void postEnter() override {}

private:
	// Stored as given; this class has no destructor that frees it.
	KyraEngine *_vm;
};

} // End of namespace Kyra

#endif
