#ifndef SWORD2_DEBUG_H
#define SWORD2_DEBUG_H

#include "common/str.h"
#include "common/types.h"
#include "gui/debugger.h"

namespace Sword2 {

class Sword2Engine;

enum {
	MAX_WATCHED_VARS = 15,
	MAX_DEBUG_TEXTS = 55
};

// The player's animation, as the screen registered it.
struct PlayerFrameInfo {
	uint32 resource;
	int32 frame;
	int32 frames;
};

// The engine's console, and what the on-screen debug display reads.
class Debugger : public GUI::Debugger {
public:
	explicit Debugger(Sword2Engine *vm);

	// The message shown when the console opens next, or null.
	const char *pendingMessage() const { return _errStr; }

	// The object the running script waits for (0 = none).
	uint32 _waitingFor;
	// The text number of the line being spoken (0 = none).
	uint32 _spokenText;
	// The on-screen debug displays.
	bool _showStatusText, _showWalkGrid, _showMouseCross, _showClock, _showPlayerCross,
		_showTextNumbers;
	// The display switches that other parts of the engine read.
	bool _rectangleMode;
	bool _logicTestMode;
	// The rectangle dragged out with the pointer, and the drag's state.
	int _rectLeft, _rectTop, _rectRight, _rectBottom;
	int _draggingRectangle;
	uint32 _clockStart;
	uint32 _watchedVars[MAX_WATCHED_VARS];
	bool _rectBlink;
	PlayerFrameInfo _playerFrameInfo;

	// The on-screen aids: the texts, rebuilt once a main-loop pass, and the
	// markers, drawn over the scene.
	void buildStatusTexts();
	void drawMarkers();
	void clearTextBlocks();
	void addTextBlock(const char *text, int x, int y);
	void drawCross(int x, int y, uint8 colour);
	void drawBox(int x1, int y1, int x2, int y2, uint8 colour);
	int textBlockCount() const;
	uint32 textBlock(int n) const { return _textBlocks[n]; }
	static Common::String memoryText(uint32 bytes, int blocks);

protected:
	void preEnter() override;
	void postEnter() override;

private:
	// Leaves the console.
	bool Cmd_Continue(int argc, const char **argv) { return Cmd_Exit(argc, argv); }
	bool Cmd_Mem(int argc, const char **argv);
	bool Cmd_Res(int argc, const char **argv);
	bool Cmd_ResList(int argc, const char **argv);
	bool Cmd_Starts(int argc, const char **argv);
	bool Cmd_Start(int argc, const char **argv);
	bool Cmd_Info(int argc, const char **argv);
	bool Cmd_WalkGrid(int argc, const char **argv);
	bool Cmd_Mouse(int argc, const char **argv);
	bool Cmd_Player(int argc, const char **argv);
	bool Cmd_ResLook(int argc, const char **argv);
	bool Cmd_CurrentInfo(int argc, const char **argv);
	bool Cmd_RunList(int argc, const char **argv);
	bool Cmd_Kill(int argc, const char **argv);
	bool Cmd_Nuke(int argc, const char **argv);
	bool Cmd_Var(int argc, const char **argv);
	bool Cmd_Rect(int argc, const char **argv);
	bool Cmd_Clear(int argc, const char **argv);
	bool Cmd_DebugOn(int argc, const char **argv);
	bool Cmd_DebugOff(int argc, const char **argv);
	bool Cmd_SaveRest(int argc, const char **argv);
	bool Cmd_TimeOn(int argc, const char **argv);
	bool Cmd_TimeOff(int argc, const char **argv);
	bool Cmd_Text(int argc, const char **argv);
	bool Cmd_ShowVar(int argc, const char **argv);
	bool Cmd_HideVar(int argc, const char **argv);
	bool Cmd_Version(int argc, const char **argv);
	bool Cmd_AnimTest(int argc, const char **argv);
	bool Cmd_TextTest(int argc, const char **argv);
	bool Cmd_LineTest(int argc, const char **argv);
	bool Cmd_Events(int argc, const char **argv);
	bool Cmd_Sfx(int argc, const char **argv);
	bool Cmd_English(int argc, const char **argv);
	bool Cmd_Finnish(int argc, const char **argv);
	bool Cmd_Polish(int argc, const char **argv);

	bool toggle(bool &flag, const char *on, const char *off);
	// The one number a command takes, or its usage line.
	bool numberArgument(int argc, const char **argv, int &n);
	// A resource number of the game, or a reply saying it is not one.
	bool legalResource(int res);
	void setVariable(int var, int value);
	bool runStart(int start);
	const char *nameOf(uint32 res);

	Sword2Engine *_vm;
	char _name[40];
	uint32 _textBlocks[MAX_DEBUG_TEXTS];
};

} // End of namespace Sword2

#endif
