/*
 * Plays a scripted event queue to the GUI's run loop and records what the dialogs draw and which
 * commands they send. gui() comes first: it makes the shared system current and attaches the
 * scripted events. While a dialog runs, its loop drains the queue through pollEvent(), which also
 * enforces waits and ends runs that go idle. The theme's drawing overrides append one entry to
 * calls and then hand the same arguments to the classic theme, so the log keeps call order and
 * real drawing still takes place.
 */
#include "test/gui/gui_kit.h"

#include "common/config-manager.h"

namespace gui_test {

// Answers at most one event per call. With wait(10) at the head, a poll at 500 ms starts the wait
// and answers false, one at 505 answers false again, and one at 510 drops the entry and goes
// straight on to the event behind it.
bool ScriptedEvents::pollEvent(Common::Event &event) {
	// A zero waitMs marks an ordinary event, so wait(0) does not pause but hands out a
	// default-constructed event.
	while (!_events.empty() && _events.front().waitMs) {
		const uint32 now = g_system->getMillis();
		// The clock starts when the wait reaches the head of the queue, not when it was pushed, so
		// time spent on earlier events does not shorten it.
		if (!_waitStarted) {
			_waitStarted = true;
			_waitStart = now;
			return false;
		}
		// Unsigned subtraction stays right when the millisecond counter wraps: a start of
		// 0xFFFFFFFB and a now of 5 give 10.
		if (now - _waitStart < _events.front().waitMs)
			return false;
		// Cleared so that a wait right behind this one starts its own clock; two waits of 10 add
		// up to at least 20.
		_waitStarted = false;
		_events.pop_front();
	}
	if (!_events.empty()) {
		event = _events.front().event;
		_events.pop_front();
		// Only polls that find the queue empty count as idle; a pending wait returns earlier and
		// can last longer than the idle limit.
		_idlePolls = 0;
		switch (event.type) {
		case Common::kEventMouseMove:
		case Common::kEventLeftButtonDown:
		case Common::kEventLeftButtonUp:
		case Common::kEventRightButtonDown:
		case Common::kEventRightButtonUp:
		case Common::kEventWheelUp:
		case Common::kEventWheelDown:
			_mouse = event.mouse;
			break;
		default:
			break;
		}
		return true;
	}
	// Each pass of the run loop polls until this answers false.
	if (++_idlePolls > kIdleLimit) {
		// The counter is not reset here, so after poll 1001 each further empty poll answers quit
		// as well, which lets nested dialogs end one after another.
		stuck = true;
		event = Common::Event();
		event.type = Common::kEventQuit;
		return true;
	}
	return false;
}

TestSystem &system() {
	// Never deleted, so it stays valid while other statics are destroyed at exit.
	static TestSystem *sys = new TestSystem(320, 200);
	return *sys;
}

ScriptedEvents &events() {
	static ScriptedEvents *ev = new ScriptedEvents();
	return *ev;
}

// Can be called repeatedly; each call puts events() back as the event source, so a test that wants
// another source must set it afterwards.
GUI::NewGui &gui() {
	// The theme tests keep systems of their own: the dialogs run on this one.
	system().makeCurrent();
	system().setEventManager(&events());
	static bool configured = false;
	if (!configured) {
		configured = true;
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	}
	return g_gui;
}

RecordingTheme::RecordingTheme() : GUI::ThemeClassic(&system(), "classic (builtin)") {}

void RecordingTheme::enable() {
	enables++;
	GUI::ThemeClassic::enable();
}

void RecordingTheme::disable() {
	disables++;
	GUI::ThemeClassic::disable();
}

void RecordingTheme::refresh() {
	refreshes++;
	GUI::ThemeClassic::refresh();
}

std::vector<ThemeCall> RecordingTheme::callsOf(const std::string &op) const {
	std::vector<ThemeCall> out;
	for (const auto &c : calls)
		if (c.op == op)
			out.push_back(c);
	return out;
}

// Wants the whole string to match and looks only at "text" entries, not at labels logged under ops
// such as "button".
bool RecordingTheme::drewText(const std::string &text) const {
	for (const auto &c : calls)
		if (c.op == "text" && c.text == text)
			return true;
	return false;
}

void RecordingTheme::openDialog(bool top) {
	openedDialogs.push_back(top);
	GUI::ThemeClassic::openDialog(top);
}

void RecordingTheme::drawDialogBackground(const Common::Rect &r, uint16 hints, WidgetState state) {
	calls.push_back({"dialog", r, "", state, 0, hints, 0});
	GUI::ThemeClassic::drawDialogBackground(r, hints, state);
}

void RecordingTheme::drawText(const Common::Rect &r, const Common::String &str, WidgetState state, TextAlign align,
                              bool inverted, int deltax, bool useEllipsis, FontStyle font) {
	// Holds the string as passed in; useEllipsis and font are not logged.
	calls.push_back({"text", r, str.c_str(), state, align, deltax, inverted});
	GUI::ThemeClassic::drawText(r, str, state, align, inverted, deltax, useEllipsis, font);
}

void RecordingTheme::drawWidgetBackground(const Common::Rect &r, uint16 hints, WidgetBackground background,
                                          WidgetState state) {
	calls.push_back({"background", r, "", state, background, hints, 0});
	GUI::ThemeClassic::drawWidgetBackground(r, hints, background, state);
}

void RecordingTheme::drawButton(const Common::Rect &r, const Common::String &str, WidgetState state, uint16 hints) {
	calls.push_back({"button", r, str.c_str(), state, 0, hints, 0});
	GUI::ThemeClassic::drawButton(r, str, state, hints);
}

void RecordingTheme::drawSurface(const Common::Rect &r, const Graphics::Surface &surface, WidgetState state, int alpha,
                                 bool trans) {
	calls.push_back({"surface", r, "", state, alpha, trans, 0});
	GUI::ThemeClassic::drawSurface(r, surface, state, alpha, trans);
}

void RecordingTheme::drawSlider(const Common::Rect &r, int width, WidgetState state) {
	calls.push_back({"slider", r, "", state, width, 0, 0});
	GUI::ThemeClassic::drawSlider(r, width, state);
}

void RecordingTheme::drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked, WidgetState state) {
	calls.push_back({"checkbox", r, str.c_str(), state, checked, 0, 0});
	GUI::ThemeClassic::drawCheckbox(r, str, checked, state);
}

void RecordingTheme::drawTab(const Common::Rect &r, int tabHeight, int tabWidth,
                             const Common::Array<Common::String> &tabs, int active, uint16 hints, int titleVPad,
                             WidgetState state) {
	std::string titles;
	// Joins the titles with bars between them only: "A" and "B" give "A|B".
	for (uint i = 0; i < tabs.size(); ++i)
		titles += std::string(i ? "|" : "") + tabs[i].c_str();
	calls.push_back({"tab", r, titles, state, active, tabWidth, tabHeight});
	GUI::ThemeClassic::drawTab(r, tabHeight, tabWidth, tabs, active, hints, titleVPad, state);
}

void RecordingTheme::drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part,
                                   WidgetState state) {
	calls.push_back({"scrollbar", r, "", state, sliderY, sliderHeight, part});
	GUI::ThemeClassic::drawScrollbar(r, sliderY, sliderHeight, part, state);
}

void RecordingTheme::drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax, WidgetState state,
                                     TextAlign align) {
	calls.push_back({"popup", r, sel.c_str(), state, align, deltax, 0});
	GUI::ThemeClassic::drawPopUpWidget(r, sel, deltax, state, align);
}

void RecordingTheme::drawCaret(const Common::Rect &r, bool erase, WidgetState state) {
	calls.push_back({"caret", r, "", state, erase, 0, 0});
	GUI::ThemeClassic::drawCaret(r, erase, state);
}

void RecordingTheme::drawLineSeparator(const Common::Rect &r, WidgetState state) {
	calls.push_back({"separator", r, "", state, 0, 0, 0});
	GUI::ThemeClassic::drawLineSeparator(r, state);
}

void RecordingTheme::drawChar(const Common::Rect &r, byte ch, const Graphics::Font *font, WidgetState state) {
	// Built from a count and a byte, so a zero byte still gives a string of length one.
	calls.push_back({"char", r, std::string(1, (char)ch), state, 0, 0, 0});
	GUI::ThemeClassic::drawChar(r, ch, font, state);
}

int CommandLog::count(uint32 cmd) const {
	int n = 0;
	for (const auto &e : entries)
		n += e.cmd == cmd;
	return n;
}

void LoggingDialog::handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) {
	// Logged before the base class acts, so a command that closes the dialog is in the log too.
	log.entries.push_back({cmd, data});
	GUI::Dialog::handleCommand(sender, cmd, data);
}

} // End of namespace gui_test
