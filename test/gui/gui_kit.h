#ifndef TEST_GUI_GUI_KIT_H
#define TEST_GUI_GUI_KIT_H

// Drives real dialogs headlessly, without a test framework; the GUI tests'
// fixture (gui_fixture.h) builds on it. The GUI manager is a singleton that
// keeps the system it was made with, so every user in a binary shares one
// TestSystem (320 x 200) and one manager with the built-in classic theme.
// Events go through ScriptedEvents: when the script runs dry while a
// dialog is still open, it answers quit after a bounded number of idle
// passes and marks the run as stuck, so a broken dialog fails instead of
// hanging.
//
//   gui_test::gui();                                   // system, events, manager
//   gui_test::RecordingTheme *theme = new gui_test::RecordingTheme();
//   g_gui.setTheme(theme);
//   gui_test::events().push(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
//   dialog.runModal();                                 // theme->calls: what it drew

#include "common/events.h"
#include "gui/ThemeClassic.h"
#include "gui/dialog.h"
#include "gui/newgui.h"
#include "test/support/test_system.h"

#include <deque>
#include <string>
#include <vector>

namespace gui_test {

class ScriptedEvents : public Common::EventManager {
public:
	void push(const Common::Event &e) { _events.push_back({e, 0}); }
	// The events after this one come in a later pass, once the clock has
	// moved on by at least ms (each pass of the run loop waits 10 ms).
	void wait(uint32 ms) { _events.push_back({Common::Event(), ms}); }
	void clear() {
		_events.clear();
		_idlePolls = 0;
		_waitStarted = false;
		_mouse = Common::Point(0, 0);
		stuck = false;
	}
	size_t pending() const { return _events.size(); }

	bool pollEvent(Common::Event &event) override;
	// Where the last mouse event polled put the pointer, as an event
	// manager keeps it.
	Common::Point getMousePos() const override { return _mouse; }
	int getButtonState() const override { return 0; }
	int getModifierState() const override { return 0; }
	bool shouldQuit() const override { return false; }

	// Idle passes allowed after the last scripted event (10 ms each).
	enum { kIdleLimit = 1000 };
	bool stuck = false;

private:
	struct Scripted {
		Common::Event event;
		uint32 waitMs;
	};
	std::deque<Scripted> _events;
	Common::Point _mouse;
	int _idlePolls = 0;
	bool _waitStarted = false;
	uint32 _waitStart = 0;
};

TestSystem &system();
ScriptedEvents &events();

// Brings up the shared system, the scripted events and the manager.
GUI::NewGui &gui();

// One theme call, in overlay coordinates.
struct ThemeCall {
	std::string op;
	Common::Rect r;
	std::string text;
	int state;
	int a;  // op-specific: alignment, background kind, slider position, ...
	int b;  // op-specific: hints, deltax, slider height, ...
	int c;
};

// The classic theme that also records what it was asked to draw.
class RecordingTheme : public GUI::ThemeClassic {
public:
	RecordingTheme();

	std::vector<ThemeCall> calls;
	std::vector<bool> openedDialogs;
	int enables = 0, disables = 0, refreshes = 0;

	void enable() override;
	void disable() override;
	void refresh() override;

	std::vector<ThemeCall> callsOf(const std::string &op) const;
	bool drewText(const std::string &text) const;

	void openDialog(bool top) override;
	void drawDialogBackground(const Common::Rect &r, uint16 hints, WidgetState state) override;
	void drawText(const Common::Rect &r, const Common::String &str, WidgetState state, TextAlign align, bool inverted,
	              int deltax, bool useEllipsis, FontStyle font) override;
	void drawWidgetBackground(const Common::Rect &r, uint16 hints, WidgetBackground background,
	                          WidgetState state) override;
	void drawButton(const Common::Rect &r, const Common::String &str, WidgetState state, uint16 hints) override;
	void drawSurface(const Common::Rect &r, const Graphics::Surface &surface, WidgetState state, int alpha,
	                 bool trans) override;
	void drawSlider(const Common::Rect &r, int width, WidgetState state) override;
	void drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked, WidgetState state) override;
	void drawTab(const Common::Rect &r, int tabHeight, int tabWidth, const Common::Array<Common::String> &tabs, int active,
	             uint16 hints, int titleVPad, WidgetState state) override;
	void drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part,
	                   WidgetState state) override;
	void drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax, WidgetState state,
	                     TextAlign align) override;
	void drawCaret(const Common::Rect &r, bool erase, WidgetState state) override;
	void drawLineSeparator(const Common::Rect &r, WidgetState state) override;
	void drawChar(const Common::Rect &r, byte ch, const Graphics::Font *font, WidgetState state) override;
};

// A receiver that remembers the commands it got.
struct CommandLog : public GUI::CommandReceiver {
	struct Entry {
		uint32 cmd;
		uint32 data;
	};
	std::vector<Entry> entries;
	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override { entries.push_back({cmd, data}); }
	int count(uint32 cmd) const;
};

// A dialog that logs the commands its widgets send and closes on kCloseCmd.
class LoggingDialog : public GUI::Dialog {
public:
	LoggingDialog(int x = 10, int y = 10, int w = 300, int h = 180) : GUI::Dialog(x, y, w, h) {}
	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override;
	CommandLog log;
};

} // End of namespace gui_test

#endif
