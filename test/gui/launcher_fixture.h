#ifndef TEST_GUI_LAUNCHER_FIXTURE_H
#define TEST_GUI_LAUNCHER_FIXTURE_H

// The launcher's dialog tests' fixture over launcher_kit.h, and the centre
// of a named widget for clicks.

#include "base/defaults.h"
#include "base/plugins.h"
#include "common/config-manager.h"
#include "gui/dialog.h"
#include "gui/widget.h"
#include "test/base/scripted_plugin.h"
#include "test/gui/gui_fixture.h"
#include "test/gui/launcher_kit.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace launcher_test {

namespace fs = std::filesystem;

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
