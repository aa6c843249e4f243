#ifndef TEST_GUI_GUI_FIXTURE_H
#define TEST_GUI_GUI_FIXTURE_H

// Drives real dialogs headlessly. The GUI manager is a singleton that keeps
// the system it was made with, so every test of a binary shares one
// TestSystem (320 x 200) and one manager with the built-in classic theme.
// Events go through ScriptedEvents: when the script runs dry while a
// dialog is still open, it answers quit after a bounded number of idle
// passes and marks the run as stuck, so a broken dialog fails instead of
// hanging.

#include "common/config-manager.h"
#include "common/events.h"
#include "gui/ThemeClassic.h"
#include "gui/dialog.h"
#include "gui/newgui.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <ostream>

namespace Common {
inline bool operator==(const Rect &a, const Rect &b) {
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream &operator<<(std::ostream &os, const Rect &r) {
	return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
} // End of namespace Common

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
		stuck = false;
	}
	size_t pending() const { return _events.size(); }

	virtual bool pollEvent(Common::Event &event) {
		while (!_events.empty() && _events.front().waitMs) {
			const uint32 now = g_system->getMillis();
			if (!_waitStarted) {
				_waitStarted = true;
				_waitStart = now;
				return false;
			}
			if (now - _waitStart < _events.front().waitMs)
				return false;
			_waitStarted = false;
			_events.pop_front();
		}
		if (!_events.empty()) {
			event = _events.front().event;
			_events.pop_front();
			_idlePolls = 0;
			return true;
		}
		// Each pass of the run loop polls until this answers false.
		if (++_idlePolls > kIdleLimit) {
			stuck = true;
			event = Common::Event();
			event.type = Common::kEventQuit;
			return true;
		}
		return false;
	}
	virtual Common::Point getMousePos() const { return Common::Point(0, 0); }
	virtual int getButtonState() const { return 0; }
	virtual int getModifierState() const { return 0; }
	virtual bool shouldQuit() const { return false; }

	// Idle passes allowed after the last scripted event (10 ms each).
	enum { kIdleLimit = 1000 };
	bool stuck = false;

private:
	struct Scripted {
		Common::Event event;
		uint32 waitMs;
	};
	std::deque<Scripted> _events;
	int _idlePolls = 0;
	bool _waitStarted = false;
	uint32 _waitStart = 0;
};

inline TestSystem &system() {
	static TestSystem *sys = new TestSystem(320, 200);
	return *sys;
}

inline ScriptedEvents &events() {
	static ScriptedEvents *ev = new ScriptedEvents();
	return *ev;
}

// Brings up the shared system, the scripted events and the manager.
inline GUI::NewGui &gui() {
	system();
	system().setEventManager(&events());
	static bool configured = false;
	if (!configured) {
		configured = true;
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	}
	return g_gui;
}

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
	RecordingTheme() : GUI::ThemeClassic(&system(), "classic (builtin)") {}

	std::vector<ThemeCall> calls;
	std::vector<bool> openedDialogs;
	int enables = 0, disables = 0, refreshes = 0;

	void enable() {
		enables++;
		GUI::ThemeClassic::enable();
	}
	void disable() {
		disables++;
		GUI::ThemeClassic::disable();
	}
	void refresh() {
		refreshes++;
		GUI::ThemeClassic::refresh();
	}

	std::vector<ThemeCall> callsOf(const std::string &op) const {
		std::vector<ThemeCall> out;
		for (const auto &c : calls)
			if (c.op == op)
				out.push_back(c);
		return out;
	}
	bool drewText(const std::string &text) const {
		for (const auto &c : calls)
			if (c.op == "text" && c.text == text)
				return true;
		return false;
	}

	void openDialog(bool top) {
		openedDialogs.push_back(top);
		GUI::ThemeClassic::openDialog(top);
	}
	void drawDialogBackground(const Common::Rect &r, uint16 hints, WidgetState state) {
		calls.push_back({"dialog", r, "", state, 0, hints, 0});
		GUI::ThemeClassic::drawDialogBackground(r, hints, state);
	}
	void drawText(const Common::Rect &r, const Common::String &str, WidgetState state, TextAlign align, bool inverted,
	              int deltax, bool useEllipsis, FontStyle font) {
		calls.push_back({"text", r, str.c_str(), state, align, deltax, inverted});
		GUI::ThemeClassic::drawText(r, str, state, align, inverted, deltax, useEllipsis, font);
	}
	void drawWidgetBackground(const Common::Rect &r, uint16 hints, WidgetBackground background, WidgetState state) {
		calls.push_back({"background", r, "", state, background, hints, 0});
		GUI::ThemeClassic::drawWidgetBackground(r, hints, background, state);
	}
	void drawButton(const Common::Rect &r, const Common::String &str, WidgetState state, uint16 hints) {
		calls.push_back({"button", r, str.c_str(), state, 0, hints, 0});
		GUI::ThemeClassic::drawButton(r, str, state, hints);
	}
	void drawSurface(const Common::Rect &r, const Graphics::Surface &surface, WidgetState state, int alpha, bool trans) {
		calls.push_back({"surface", r, "", state, alpha, trans, 0});
		GUI::ThemeClassic::drawSurface(r, surface, state, alpha, trans);
	}
	void drawSlider(const Common::Rect &r, int width, WidgetState state) {
		calls.push_back({"slider", r, "", state, width, 0, 0});
		GUI::ThemeClassic::drawSlider(r, width, state);
	}
	void drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked, WidgetState state) {
		calls.push_back({"checkbox", r, str.c_str(), state, checked, 0, 0});
		GUI::ThemeClassic::drawCheckbox(r, str, checked, state);
	}
	void drawTab(const Common::Rect &r, int tabHeight, int tabWidth, const Common::Array<Common::String> &tabs, int active,
	             uint16 hints, int titleVPad, WidgetState state) {
		std::string titles;
		for (uint i = 0; i < tabs.size(); ++i)
			titles += std::string(i ? "|" : "") + tabs[i].c_str();
		calls.push_back({"tab", r, titles, state, active, tabWidth, tabHeight});
		GUI::ThemeClassic::drawTab(r, tabHeight, tabWidth, tabs, active, hints, titleVPad, state);
	}
	void drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part, WidgetState state) {
		calls.push_back({"scrollbar", r, "", state, sliderY, sliderHeight, part});
		GUI::ThemeClassic::drawScrollbar(r, sliderY, sliderHeight, part, state);
	}
	void drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax, WidgetState state, TextAlign align) {
		calls.push_back({"popup", r, sel.c_str(), state, align, deltax, 0});
		GUI::ThemeClassic::drawPopUpWidget(r, sel, deltax, state, align);
	}
	void drawCaret(const Common::Rect &r, bool erase, WidgetState state) {
		calls.push_back({"caret", r, "", state, erase, 0, 0});
		GUI::ThemeClassic::drawCaret(r, erase, state);
	}
	void drawLineSeparator(const Common::Rect &r, WidgetState state) {
		calls.push_back({"separator", r, "", state, 0, 0, 0});
		GUI::ThemeClassic::drawLineSeparator(r, state);
	}
};

// A receiver that remembers the commands it got.
struct CommandLog : public GUI::CommandReceiver {
	struct Entry {
		uint32 cmd;
		uint32 data;
	};
	std::vector<Entry> entries;
	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override { entries.push_back({cmd, data}); }
	int count(uint32 cmd) const {
		int n = 0;
		for (const auto &e : entries)
			n += e.cmd == cmd;
		return n;
	}
};

// A dialog that logs the commands its widgets send and closes on kCloseCmd.
class LoggingDialog : public GUI::Dialog {
public:
	LoggingDialog(int x = 10, int y = 10, int w = 300, int h = 180) : GUI::Dialog(x, y, w, h) {}
	void handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) override {
		log.entries.push_back({cmd, data});
		GUI::Dialog::handleCommand(sender, cmd, data);
	}
	CommandLog log;
};

// Base of the GUI tests: a fresh recording theme for each test, an empty
// event script and an empty dialog stack.
class GuiTest : public ::testing::Test {
protected:
	void SetUp() override {
		gui();
		events().clear();
		system().setOverlaySize(320, 200);
		theme = new RecordingTheme();
		ASSERT_TRUE(g_gui.setTheme(theme));
		ASSERT_EQ(0, g_gui.dialogCount());
	}

public:
	void TearDown() override {
		if (dialog && dialog->isVisible())
			dialog->close();
		EXPECT_FALSE(events().stuck) << "a dialog stayed open after its events ran out";
		while (g_gui.dialogCount())
			g_gui.closeTopDialog();
	}

	static void push(const Common::Event &e) { events().push(e); }
	static void key(int keycode, uint16 ascii = 0, byte flags = 0) {
		push(TestSystem::keyDown(keycode, ascii, flags));
		push(TestSystem::keyUp(keycode, ascii, flags));
	}
	static void click(int x, int y) {
		push(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, y));
		push(TestSystem::mouseEvent(Common::kEventLeftButtonUp, x, y));
	}
	static void press(int x, int y) { push(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, y)); }
	static void release(int x, int y) { push(TestSystem::mouseEvent(Common::kEventLeftButtonUp, x, y)); }
	static void move(int x, int y) { push(TestSystem::mouseEvent(Common::kEventMouseMove, x, y)); }
	static void escape() { key(Common::KEYCODE_ESCAPE, 27); }
	static void wait(uint32 ms) { events().wait(ms); }
	static void rightPress(int x, int y) { push(TestSystem::mouseEvent(Common::kEventRightButtonDown, x, y)); }

	RecordingTheme *theme = nullptr;
	// A dialog a test may build its widgets in; closed after the test.
	std::unique_ptr<LoggingDialog> dialog;
};

} // End of namespace gui_test

#endif
