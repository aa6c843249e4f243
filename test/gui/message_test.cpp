#include "gui/message.h"
#include "gui/widget.h"
#include "test/gui/gui_fixture.h"

using namespace GUI;
using namespace gui_test;

namespace {

class MessageDialogTest : public GuiTest {};

// The buttons of a dialog, oldest first.
std::vector<ButtonWidget *> buttonsOf(Dialog &d) {
	std::vector<ButtonWidget *> out;
	for (Widget *w = d.firstChild(); w; w = w->next())
		if (w->getType() == kButtonWidget)
			out.insert(out.begin(), static_cast<ButtonWidget *>(w));
	return out;
}

int lineCountOf(Dialog &d) {
	int n = 0;
	for (Widget *w = d.firstChild(); w; w = w->next())
		n += w->getType() == kStaticTextWidget;
	return n;
}

TEST_F(MessageDialogTest, ResultsOfButtonsHotkeysAndEscape) {
	struct Case {
		const char *name;
		std::function<void(MessageDialog &)> script;
		int result;
	} cases[] = {
		{"Enter hotkey presses the default button", [](MessageDialog &) { GuiTest::key(Common::KEYCODE_RETURN, 10); }, 1},
		{"Return as the SDL backend delivers it (13) presses it too",
		 [](MessageDialog &) { GuiTest::key(Common::KEYCODE_RETURN, 13); }, 1},
		{"clicking the default button",
		 [](MessageDialog &d) {
			 ButtonWidget *ok = buttonsOf(d)[0];
			 GuiTest::click(d._x + ok->_x + 3, d._y + ok->_y + 3);
		 },
		 1},
		{"clicking the alternative button",
		 [](MessageDialog &d) {
			 ButtonWidget *cancel = buttonsOf(d)[1];
			 GuiTest::click(d._x + cancel->_x + 3, d._y + cancel->_y + 3);
		 },
		 0},
		{"Escape is not the alternative button", [](MessageDialog &) { GuiTest::escape(); }, -1},
		{"the alternative hotkey is 0x17", [](MessageDialog &) { GuiTest::key('w', 0x17); }, 0},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		events().clear();
		MessageDialog d("Do you really want to quit?", "Yes", "No");
		c.script(d);
		EXPECT_EQ(c.result, d.runModal());
		EXPECT_EQ(0, g_gui.dialogCount());
		EXPECT_FALSE(events().stuck);
	}
}

TEST_F(MessageDialogTest, LayoutCentresTextAndButtons) {
	const int lineHeight = theme->getFontHeight() + 2;
	struct Case {
		const char *def;
		const char *alt;
		int buttons;
	} cases[] = {{0, 0, 0}, {"OK", 0, 1}, {"Yes", "No", 2}};
	for (auto &c : cases) {
		SCOPED_TRACE(c.buttons);
		MessageDialog d("Short text", c.def, c.alt);
		const int textWidth = theme->getStringWidth("Short text");
		EXPECT_EQ(textWidth + 20, d._w);
		EXPECT_EQ(16 + (c.buttons ? 24 : 0) + lineHeight, d._h);
		EXPECT_EQ((320 - d._w) / 2, d._x);
		EXPECT_EQ((200 - d._h) / 2, d._y);
		EXPECT_EQ(1, lineCountOf(d));

		std::vector<ButtonWidget *> buttons = buttonsOf(d);
		ASSERT_EQ((size_t)c.buttons, buttons.size());
		for (ButtonWidget *b : buttons) {
			EXPECT_EQ(72, b->_w);
			EXPECT_EQ(16, b->_h);
			EXPECT_EQ(d._h - 16 - 8, b->_y);
		}
		if (c.buttons == 1) {
			EXPECT_EQ((d._w - 72) / 2, buttons[0]->_x);
		}
		if (c.buttons == 2) {
			EXPECT_EQ((d._w - 2 * 72) / 2, buttons[0]->_x);
			EXPECT_EQ(buttons[0]->_x + 72 + 10, buttons[1]->_x);
		}
	}
}

// A box built after the screen grew, before any dialog opened on it, is
// measured in the font of the new size and centred on it: measured in the
// old theme, it kept the small font's lines (or none, where the theme had
// let its fonts go).
TEST_F(MessageDialogTest, ABoxBuiltAfterTheScreenGrewMeasuresInTheNewSizesFont) {
	const int smallHeight = theme->getFontHeight();
	system().setOverlaySize(640, 400);
	const int refreshes = theme->refreshes;
	MessageDialog d("Short text", "OK");
	EXPECT_EQ(refreshes + 1, theme->refreshes);
	const int bigHeight = theme->getFontHeight();
	EXPECT_GT(bigHeight, smallHeight);
	ASSERT_EQ(1, lineCountOf(d));
	int buttonWidth, buttonHeight;
	g_gui.getButtonSize(buttonWidth, buttonHeight);
	EXPECT_EQ(16 + buttonHeight + 8 + bigHeight + 2, d._h);
	EXPECT_EQ(theme->getStringWidth("Short text") + 20, d._w);
	EXPECT_EQ((640 - d._w) / 2, d._x);
	EXPECT_EQ((400 - d._h) / 2, d._y);
}

TEST_F(MessageDialogTest, BigWidgetsMakeBigButtonsAndATallerButtonArea) {
	g_gui.evaluator()->setVar("widgetSize", kBigWidgetSize);
	const int lineHeight = theme->getFontHeight() + 2;
	MessageDialog d("Short text", "Yes", "No");
	EXPECT_EQ(16 + 32 + lineHeight, d._h);
	std::vector<ButtonWidget *> buttons = buttonsOf(d);
	ASSERT_EQ(2u, buttons.size());
	for (ButtonWidget *b : buttons) {
		EXPECT_EQ(108, b->_w);
		EXPECT_EQ(24, b->_h);
		EXPECT_EQ(d._h - 24 - 8, b->_y);
	}
	EXPECT_EQ((d._w - 2 * 108) / 2, buttons[0]->_x);
	EXPECT_EQ(buttons[0]->_x + 108 + 10, buttons[1]->_x);
	g_gui.evaluator()->setVar("widgetSize", kNormalWidgetSize);
}

TEST_F(MessageDialogTest, ManyShortLinesOnATallerScreenShowWhatFits) {
	system().setOverlaySize(320, 240);
	std::string text;
	for (int i = 0; i < 60; ++i)
		text += "line\n";
	const int lineHeight = theme->getFontHeight() + 2;
	MessageDialog none(text.c_str(), 0, 0);
	EXPECT_EQ((240 - 16 - 20) / lineHeight, lineCountOf(none));
	EXPECT_EQ(16 + lineCountOf(none) * lineHeight, none._h);
	MessageDialog ok(text.c_str(), "OK");
	EXPECT_EQ((240 - 40 - 20) / lineHeight, lineCountOf(ok));
	EXPECT_LE(ok._y + ok._h, 240);
}

TEST_F(MessageDialogTest, LongTextWrapsAndIsCutToTheScreen) {
	std::string word = "word ";
	std::string text;
	for (int i = 0; i < 400; ++i)
		text += word;
	const int lineHeight = theme->getFontHeight() + 2;

	MessageDialog d(text.c_str(), "OK");
	const int expectedLines = (200 - 40 - 20) / lineHeight;
	EXPECT_EQ(expectedLines, lineCountOf(d));
	EXPECT_EQ(40 + expectedLines * lineHeight, d._h);
	EXPECT_LE(d._w, 320 - 40 + 20);
	EXPECT_GE(d._y, 0);
	EXPECT_LE(d._y + d._h, 200);
}

TEST_F(MessageDialogTest, WrappedLinesAreCentredRowsOfTheWidestLinesWidth) {
	std::string text;
	for (int i = 0; i < 30; ++i)
		text += "word ";
	MessageDialog d(text.c_str(), "OK");
	const int lineHeight = theme->getFontHeight() + 2;
	std::vector<StaticTextWidget *> lines;
	for (Widget *w = d.firstChild(); w; w = w->next())
		if (w->getType() == kStaticTextWidget)
			lines.insert(lines.begin(), static_cast<StaticTextWidget *>(w));
	ASSERT_GE(lines.size(), 2u);
	for (size_t i = 0; i < lines.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(10, lines[i]->_x);
		EXPECT_EQ(10 + (int)i * lineHeight, lines[i]->_y);
		EXPECT_EQ(d._w - 20, lines[i]->_w);
		EXPECT_EQ(lineHeight, lines[i]->_h);
		EXPECT_EQ((int)Theme::kTextAlignCenter, lines[i]->getAlign());
		EXPECT_LE(theme->getStringWidth(lines[i]->getLabel()), 320 - 40);
	}
	EXPECT_EQ(16 + 16 + 8 + (int)lines.size() * lineHeight, d._h);
}

TEST_F(MessageDialogTest, DrawsItsTextAndButtonLabels) {
	MessageDialog d("Game data not found", "OK");
	escape();
	EXPECT_EQ(-1, d.runModal());
	EXPECT_TRUE(theme->drewText("Game data not found"));
	auto buttons = theme->callsOf("button");
	ASSERT_FALSE(buttons.empty());
	EXPECT_EQ("OK", buttons[0].text);
	// The button is drawn on the overlay relative to the dialog.
	EXPECT_EQ(d._x + (d._w - 72) / 2, buttons[0].r.left);
}

TEST_F(MessageDialogTest, TimedMessageClosesItselfAfterItsDuration) {
	const uint32 start = system().getMillis();
	TimedMessageDialog d("Saved", 200);
	EXPECT_EQ(0, d.runModal());
	const uint32 elapsed = system().getMillis() - start;
	EXPECT_GT(elapsed, 200u);
	EXPECT_LE(elapsed, 220u);
	EXPECT_TRUE(buttonsOf(d).empty());
}

TEST_F(MessageDialogTest, BaseOnScreenMessageRunsATimedDialog) {
	const uint32 start = system().getMillis();
	system().OSystem::displayMessageOnOSD("Quick save");
	const uint32 elapsed = system().getMillis() - start;
	EXPECT_GT(elapsed, 1500u);
	EXPECT_LE(elapsed, 1520u);
	EXPECT_TRUE(theme->drewText("Quick save"));
	EXPECT_EQ(0, g_gui.dialogCount());
}

} // End of anonymous namespace
