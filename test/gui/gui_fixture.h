#ifndef TEST_GUI_GUI_FIXTURE_H
#define TEST_GUI_GUI_FIXTURE_H

// The GUI tests' fixture over the dialog driver of gui_kit.h: a fresh
// recording theme for each test, scripted input, and dialogs closed after it.

#include "common/config-manager.h"
#include "common/rect.h"
#include "test/gui/gui_kit.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Common {
inline bool operator==(const Rect &a, const Rect &b) {
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream &operator<<(std::ostream &os, const Rect &r) {
	return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
} // End of namespace Common

namespace gui_test {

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
