#ifndef TEST_GUI_LAUNCHER_FIXTURE_H
#define TEST_GUI_LAUNCHER_FIXTURE_H

// What the launcher's dialog tests share: a temporary folder for game
// directories and the configuration file, the scripted engine plugin of the
// driver tests (a directory holding "<id>.dat" holds that game), events
// that track the modifier keys as a real event manager does, and the centre
// of a named widget for clicks.

#include "base/defaults.h"
#include "base/plugins.h"
#include "common/config-manager.h"
#include "gui/dialog.h"
#include "gui/widget.h"
#include "test/base/scripted_plugin.h"
#include "test/gui/gui_fixture.h"
#include "test/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace launcher_test {

namespace fs = std::filesystem;

// A folder of its own, removed with the object.
class TempTree {
public:
	TempTree() : _root(_dir.path()) {}
	const std::string &root() const { return _root; }
	std::string path(const std::string &rel) const { return rel.empty() ? _root : _root + "/" + rel; }
	std::string dir(const std::string &rel) const {
		fs::create_directories(path(rel));
		return path(rel);
	}
	std::string file(const std::string &rel, const std::string &text = "x") const {
		fs::create_directories(fs::path(path(rel)).parent_path());
		std::ofstream(path(rel)) << text;
		return path(rel);
	}
	std::string read(const std::string &rel) const {
		std::ifstream in(path(rel));
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

private:
	TempDir _dir{ "launcher" };
	std::string _root;
};

// Scripted events whose modifier state follows the key events, so that a
// held Shift reaches the dialogs that ask the event manager.
// A step of the script can also run a function of the test (to change
// the disk or look at a dialog while it runs).
class ModifierEvents : public gui_test::ScriptedEvents {
public:
	enum { kCallMarker = 0x7A7A };

	bool pollEvent(Common::Event &event) override {
		for (;;) {
			if (!ScriptedEvents::pollEvent(event))
				return false;
			if (event.type == Common::kEventInvalid && event.kbd.ascii == kCallMarker) {
				calls.at(event.kbd.keycode)();
				continue;
			}
			if (event.type == Common::kEventKeyDown || event.type == Common::kEventKeyUp)
				modifiers = event.kbd.flags;
			return true;
		}
	}
	int getModifierState() const override { return modifiers; }

	void call(std::function<void()> fn) {
		Common::Event e;
		e.type = Common::kEventInvalid;
		e.kbd.ascii = kCallMarker;
		e.kbd.keycode = (int)calls.size();
		calls.push_back(fn);
		push(e);
	}
	void reset() {
		clear();
		calls.clear();
		modifiers = 0;
	}

	int modifiers = 0;
	std::vector<std::function<void()>> calls;
};

inline ModifierEvents &modEvents() {
	static ModifierEvents *ev = new ModifierEvents();
	return *ev;
}

// The test engines, loaded once per binary: "alpha" and "beta" of one
// engine, "gamma" of another.
inline void loadTestPlugins() {
	static bool loaded = false;
	if (loaded)
		return;
	loaded = true;
	scriptedGames()["alpha"].description = "Alpha Quest";
	scriptedGames()["beta"].description = "Beta Saga";
	scriptedGames()["gamma"].description = "Gamma Tales";
	PluginMan.addPluginProvider(
		new ScriptedPluginProvider({ { "First Engine", { "alpha", "beta" } }, { "Second Engine", { "gamma" } } }));
	PluginMan.loadPlugins();
	// The settings' defaults of the program, which the option dialogs read.
	registerDefaults();
}

// Base of the launcher dialog tests: a fresh configuration file in a
// temporary folder, the test engines, and modifier-aware events.
class LauncherTestBase : public gui_test::GuiTest {
protected:
	void SetUp() override {
		GuiTest::SetUp();
		loadTestPlugins();
		modEvents().reset();
		gui_test::system().setEventManager(&modEvents());
		iniPath = tree.path("zivezez.ini");
		Common::ConfigManager::instance().loadConfigFile(iniPath.c_str());
	}
	void TearDown() override {
		EXPECT_FALSE(modEvents().stuck) << "a dialog stayed open after its events ran out";
		modEvents().reset();
		GuiTest::TearDown();
		gui_test::system().setEventManager(&gui_test::events());
	}

public:
	// Each key press and click ends its pass of the GUI loop: a dialog that
	// closes on it would otherwise drop the events that its loop polls after
	// it closed.
	static void push(const Common::Event &e) { modEvents().push(e); }
	static void key(int keycode, uint16 ascii = 0, byte flags = 0) {
		push(TestSystem::keyDown(keycode, ascii, flags));
		push(TestSystem::keyUp(keycode, ascii, flags));
		wait(10);
	}
	static void click(int x, int y) {
		push(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, y));
		push(TestSystem::mouseEvent(Common::kEventLeftButtonUp, x, y));
		wait(10);
	}
	static void click(const Common::Point &p) { click(p.x, p.y); }
	static void doubleClick(const Common::Point &p) {
		click(p);
		click(p);
	}
	static void escape() { key(Common::KEYCODE_ESCAPE, 27); }
	static void wait(uint32 ms) { modEvents().wait(ms); }
	static void call(std::function<void()> fn) { modEvents().call(fn); }

	// Whether any text drawn since the test began contains part.
	bool drewTextContaining(const std::string &part) const {
		for (const auto &c : theme->calls)
			if (c.op == "text" && c.text.find(part) != std::string::npos)
				return true;
		return false;
	}

	Common::ConfigManager &cfg() { return Common::ConfigManager::instance(); }

	TempTree tree;
	std::string iniPath;
};

// Paths compared with '/' between components and no separator at the
// end, whichever the node backend writes.
inline std::string normalPath(const Common::String &path) {
	std::string p = path.c_str();
	for (char &c : p)
		if (c == '\\')
			c = '/';
	while (p.size() > 1 && p.back() == '/')
		p.pop_back();
	return p;
}

// The centre of a dialog's named direct child, in overlay coordinates, with
// the layout applied.
inline Common::Point centerOf(GUI::Dialog &dialog, const char *name) {
	dialog.relayout();
	GUI::Widget *w = dialog.findWidgetByName(name);
	EXPECT_TRUE(w != nullptr) << name;
	if (!w)
		return Common::Point(0, 0);
	return Common::Point(w->getAbsoluteX() + w->getWidth() / 2, w->getAbsoluteY() + w->getHeight() / 2);
}

// The centre of the button with that label among a dialog's direct
// children (message boxes name none of theirs).
inline Common::Point buttonCenter(GUI::Dialog &dialog, const char *label) {
	for (GUI::Widget *w = dialog.firstChild(); w; w = w->next()) {
		if (w->getType() == GUI::kButtonWidget && static_cast<GUI::ButtonWidget *>(w)->getLabel() == label)
			return Common::Point(w->getAbsoluteX() + w->getWidth() / 2, w->getAbsoluteY() + w->getHeight() / 2);
	}
	ADD_FAILURE() << "no button " << label;
	return Common::Point(0, 0);
}

// The centre of a named widget of a throwaway dialog of type D.
template<class D, class... Args>
Common::Point centerIn(const char *name, Args... args) {
	D dialog(args...);
	return centerOf(dialog, name);
}

} // End of namespace launcher_test

#endif
