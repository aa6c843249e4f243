#ifndef QUEEN_DEBUG_H
#define QUEEN_DEBUG_H

#include "gui/debugger.h"

namespace Queen {

class QueenEngine;

// The engine's console: bobs, game-state slots, rooms, songs, items and the
// display of the room's zones.
class Debugger : public GUI::Debugger {
public:
	explicit Debugger(QueenEngine *vm);
	~Debugger() override;

	// Bit 0: the logic draws the room's zones each frame.
	int flags() const { return _flags; }

protected:
	void preEnter() override;
	// The console replaced the mouse cursor; the game's comes back.
	void postEnter() override;

	bool Cmd_Areas(int argc, const char **argv);
	bool Cmd_Asm(int argc, const char **argv);
	bool Cmd_Bob(int argc, const char **argv);
	bool Cmd_PrintBobs(int argc, const char **argv);
	bool Cmd_GameState(int argc, const char **argv);
	bool Cmd_Info(int argc, const char **argv);
	bool Cmd_Items(int argc, const char **argv);
	bool Cmd_Room(int argc, const char **argv);
	bool Cmd_Song(int argc, const char **argv);

private:
	QueenEngine *_vm;
	int _flags;
};

} // End of namespace Queen

#endif
