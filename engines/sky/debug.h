#ifndef ENGINES_SKY_DEBUG_H
#define ENGINES_SKY_DEBUG_H

#include "common/types.h"
#include "gui/debugger.h"

namespace Sky {

class CompactDatabase;
class Logic;
class Mouse;
class Screen;

// The engine's console: the version, compacts and their sections, the
// logic list, script variables and functions by name, a jump to a section,
// and the walk grid over the picture.
class Debugger : public GUI::Debugger {
public:
	Debugger(Logic *logic, Mouse *mouse, Screen *screen, CompactDatabase *compacts);
	~Debugger() override;

	// The main loop draws the current screen's walk grid while this is on.
	bool showGrid() const { return _showGrid; }

	static const char *const kVariableNames[];
	enum { kNamedVariables = 837 };

protected:
	void preEnter() override;
	void postEnter() override;

private:
	bool Cmd_Info(int argc, const char **argv);
	bool Cmd_ShowGrid(int argc, const char **argv);
	bool Cmd_ReloadGrid(int argc, const char **argv);
	bool Cmd_ShowCompact(int argc, const char **argv);
	bool Cmd_LogicCommand(int argc, const char **argv);
	bool Cmd_ScriptVar(int argc, const char **argv);
	bool Cmd_Section(int argc, const char **argv);
	bool Cmd_LogicList(int argc, const char **argv);

	void dumpCompact(uint16 id);
	void listSection(uint16 section, bool everything);

	Logic *_logic;
	Mouse *_mouse;
	Screen *_screen;
	CompactDatabase *_compacts;
	bool _showGrid;
};

// What the logic runs, at debug level 6.
namespace Debug {

enum { kTraceLevel = 6, kScriptCommandCount = 21 };

void traceLogic(uint16 logicType);
void traceCall(uint16 mcode, uint32 a, uint32 b, uint32 c);
// The command and its operands (as many as it takes).
void script(uint16 command, const uint16 *operands);
uint16 operandCount(uint16 command);

} // End of namespace Debug

} // End of namespace Sky

#endif
