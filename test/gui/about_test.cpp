#include "gui/about.h"

#include "base/version.h"
#include "common/events.h"
#include "gui/newgui.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace launcher_test;

namespace {

class About : public GUI::AboutDialog {
public:
	using GUI::AboutDialog::addLine;
	using GUI::AboutDialog::_scrollOffset;
	using GUI::AboutDialog::_textInsetX;
	using GUI::AboutDialog::_textOffsetY;
};

std::vector<std::string> lines(const GUI::AboutDialog &dlg) {
	std::vector<std::string> out;
	for (uint i = 0; i < dlg.textLines().size(); ++i)
		out.push_back(dlg.textLines()[i].c_str());
	return out;
}

bool hasLine(const std::vector<std::string> &all, const std::string &line) {
	for (const std::string &l : all)
		if (l == line)
			return true;
	return false;
}

class AboutTest : public LauncherTestBase {
protected:
	void at(uint32 ms) { gui_test::system().setMillis(ms); }
	// The theme's about-box margins.
	static void setMargins(int xOff, int yOff, int border) {
		GUI::LayoutEvaluator *ev = g_gui.evaluator();
		ev->setVar("aboutXOff", xOff);
		ev->setVar("aboutYOff", yOff);
		ev->setVar("aboutOuterBorder", border);
	}
	// An about box made with the theme's margins, and what making it warned.
	static std::unique_ptr<About> aboutWithMargins(int xOff, int yOff, int border, std::string &warnings) {
		setMargins(xOff, yOff, border);
		testing::internal::CaptureStderr();
		std::unique_ptr<About> dlg(new About);
		warnings = testing::internal::GetCapturedStderr();
		return dlg;
	}

	// The same, for margins the layout reader takes without its range warning.
	static std::unique_ptr<About> aboutWithMarginsInRange(int xOff, int yOff, int border, std::string &warnings) {
		std::unique_ptr<About> dlg = aboutWithMargins(xOff, yOff, border, warnings);
		EXPECT_EQ(std::string::npos, warnings.find("is out of range")) << warnings;
		return dlg;
	}
};

TEST_F(AboutTest, TheTextNamesTheProgramTheBuildTheFeaturesTheEnginesAndTheTeam) {
	About dlg;
	const std::vector<std::string> all = lines(dlg);
	ASSERT_GT(all.size(), 20u);
	EXPECT_EQ("", all[0]);
	EXPECT_EQ(std::string("\\C\\c0Zivezez ") + gVersion, all[1]);
	EXPECT_EQ(std::string("\\C\\c2(built on ") + gBuildDate + ")", all[2]);
	EXPECT_TRUE(hasLine(all, "\\C\\c1Features compiled in:"));
	EXPECT_TRUE(hasLine(all, "\\C\\c1Available engines:"));
	// Every loaded plugin with its copyright line right below it.
	for (const char *engine : { "First Engine", "Second Engine" }) {
		SCOPED_TRACE(engine);
		auto it = std::find(all.begin(), all.end(), std::string("\\C") + engine);
		ASSERT_NE(all.end(), it);
		ASSERT_NE(all.end(), it + 1);
		EXPECT_EQ("\\C\\c2Made for the tests", *(it + 1));
	}
	EXPECT_TRUE(hasLine(all, "\\C\\c1The Zivezez Team"));
	bool licence = false;
	for (const std::string &l : all) {
		licence = licence || l.find("licence") != std::string::npos;
		// Every line starts with its escapes.
		if (!l.empty()) {
			EXPECT_EQ('\\', l[0]) << l;
		}
	}
	EXPECT_TRUE(licence);
}

TEST_F(AboutTest, AWideLineIsWrappedWithItsEscapesAndTheAsIsLinesAreNot) {
	About dlg;
	const size_t before = dlg.textLines().size();
	dlg.addLine("\\C\\c2a plugin name that is much too long to fit on one line of the about box at this size");
	const std::vector<std::string> all = lines(dlg);
	ASSERT_GT(all.size(), before + 1);
	for (size_t i = before; i < all.size(); ++i) {
		EXPECT_EQ(0u, all[i].find("\\C\\c2")) << all[i];
		EXPECT_LE(g_gui.theme()->getStringWidth(all[i].substr(5).c_str()), dlg.getWidth() - 2 * dlg._textInsetX);
	}
	dlg.addLine("\\L");
	EXPECT_EQ("\\L", lines(dlg).back());
}

TEST_F(AboutTest, TheBoxFitsTheOverlayAndIsCentredAgainAfterAScreenChange) {
	About dlg;
	EXPECT_LE(dlg.getWidth(), 300);
	EXPECT_EQ(180, dlg.getHeight());
	EXPECT_EQ((320 - dlg.getWidth()) / 2, dlg._x);
	EXPECT_EQ(10, dlg._y);

	const size_t count = dlg.textLines().size();
	gui_test::system().setOverlaySize(640, 480);
	g_gui.screenChanged();
	dlg.relayout();
	EXPECT_EQ(480 - 2 * 80, dlg.getHeight());
	EXPECT_EQ((640 - dlg.getWidth()) / 2, dlg._x);
	EXPECT_EQ(80, dlg._y);
	EXPECT_EQ(count, dlg.textLines().size());
	gui_test::system().setOverlaySize(320, 200);
	g_gui.screenChanged();
}

TEST_F(AboutTest, ScrollingWaitsThenMovesOnePixelPer60MsFasterWithShiftBackWithAlt) {
	About dlg;
	at(1000);
	dlg.open();
	at(1000 + 1500);
	dlg.handleTickle();
	EXPECT_EQ(0, dlg.scrollOffset());
	at(1000 + 1500 + 59);
	dlg.handleTickle();
	EXPECT_EQ(0, dlg.scrollOffset());
	at(1000 + 1500 + 600);
	dlg.handleTickle();
	EXPECT_EQ(10, dlg.scrollOffset());

	modEvents().modifiers = Common::KBD_SHIFT;
	at(1000 + 1500 + 600 + 120);
	dlg.handleTickle();
	EXPECT_EQ(18, dlg.scrollOffset());

	modEvents().modifiers = Common::KBD_ALT;
	at(1000 + 1500 + 600 + 120 + 300);
	dlg.handleTickle();
	EXPECT_EQ(13, dlg.scrollOffset());
	at(1000 + 1500 + 600 + 120 + 300 + 6000);
	dlg.handleTickle();
	EXPECT_EQ(0, dlg.scrollOffset()) << "stops at the top";
	modEvents().modifiers = 0;
	dlg.close();
}

TEST_F(AboutTest, PastTheLastLineTheTextStartsAgainAfterAPause) {
	About dlg;
	at(0);
	dlg.open();
	const uint32 total = dlg.textLines().size() * dlg.lineSpacing();
	const uint32 end = 1500 + (total + 1) * 60;
	at(end);
	dlg.handleTickle();
	EXPECT_EQ(0, dlg.scrollOffset());
	at(end + 1400);
	dlg.handleTickle();
	EXPECT_EQ(0, dlg.scrollOffset());
	at(end + 1500 + 60);
	dlg.handleTickle();
	EXPECT_EQ(1, dlg.scrollOffset());
	dlg.close();
}

TEST_F(AboutTest, AKeyWithACharacterOrAClickCloses) {
	struct Case {
		const char *name;
		std::function<void()> script;
		bool closes;
	};
	const Case cases[] = {
		{ "a letter pressed and released", [] { key('a', 'a'); }, true },
		{ "Shift alone", [] { key(304, 0, Common::KBD_SHIFT); }, false },
		{ "a release without its press",
		  [] { push(TestSystem::keyUp('a', 'a')); wait(10); }, false },
		{ "a click anywhere", [] { click(1, 1); }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		About dlg;
		c.script();
		call([&] { EXPECT_EQ(c.closes ? 0 : 1, g_gui.dialogCount()); });
		if (!c.closes)
			click(5, 5);
		dlg.runModal();
		EXPECT_EQ(0, g_gui.dialogCount());
		modEvents().reset();
	}
}

// Margins a theme sets beyond what a rectangle's coordinates hold are cut
// with a warning; margins that only take the box or its lines off the screen
// are the theme's and stay as given.
TEST_F(AboutTest, ThemeMarginsBeyondARectanglesCoordinatesAreCut) {
	struct Case {
		int xOff, yOff, border;
		int insetX, offsetY;  // as used
		bool warns;
	} cases[] = {
		{100000, 5, 10, 8191, 5, true},
		{-100000, 5, 10, -8191, 5, true},
		{3, 100000, 10, 3, 8191, true},
		{3, -100000, 10, 3, -8191, true},
		{3, 2, 100000, 3, 2, true},
		{3, 2, -100000, 3, 2, true},
		{200, 2, 90, 200, 2, false},  // the insets take more than the text width: no line fits
	};
	for (auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.xOff << " " << c.yOff << " " << c.border);
		std::string warnings;
		std::unique_ptr<About> made = aboutWithMargins(c.xOff, c.yOff, c.border, warnings);
		About &dlg = *made;
		EXPECT_EQ(c.warns, std::string::npos != warnings.find("is out of range")) << warnings;
		EXPECT_EQ(c.insetX, dlg._textInsetX);
		EXPECT_EQ(c.offsetY, dlg._textOffsetY);
		EXPECT_GE(dlg.getWidth(), 0);
		EXPECT_GE(dlg.getHeight(), 0);

		theme->calls.clear();
		wait(2000);
		click(1, 1);
		dlg.runModal();
		const Common::Rect box(dlg._x, dlg._y, dlg._x + dlg.getWidth(), dlg._y + dlg.getHeight());
		// The lines keep the inset from the box's sides, inside it or (a
		// negative inset) past it.
		for (const auto &t : theme->callsOf("text")) {
			EXPECT_GE(t.r.left, box.left + c.insetX) << t.text;
			EXPECT_LE(t.r.right, box.right - c.insetX) << t.text;
		}
	}
}

// Margins that leave every rectangle the right way round are the theme's
// choice, however unusual: a text that starts above its usual line, a box
// larger than the screen (its drawing is cut at the screen's edges) or a
// text area a little wider than the box. They are used as given, without a
// warning.
TEST_F(AboutTest, ThemeMarginsThatKeepTheRectanglesValidAreTakenAsGiven) {
	struct Case {
		int xOff, yOff, border;
	} cases[] = {
		{3, -4, 10},   // the first line starts 4 pixels higher
		{3, 250, 10},  // the text starts below the overlay: nothing shows
		{3, 2, -5},    // the box reaches 5 pixels past every edge
		{-2, 2, 10},   // the text area reaches 2 pixels past each side
	};
	for (auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.xOff << " " << c.yOff << " " << c.border);
		std::string warnings;
		std::unique_ptr<About> made = aboutWithMarginsInRange(c.xOff, c.yOff, c.border, warnings);
		About &dlg = *made;
		EXPECT_EQ(c.xOff, dlg._textInsetX);
		EXPECT_EQ(c.yOff, dlg._textOffsetY);
		EXPECT_EQ(200 - 2 * c.border, dlg.getHeight());
		EXPECT_EQ((200 - dlg.getHeight()) / 2, dlg._y);
		EXPECT_EQ((320 - dlg.getWidth()) / 2, dlg._x);

		theme->calls.clear();
		dlg.drawDialog();
		const std::vector<gui_test::ThemeCall> texts = theme->callsOf("text");
		ASSERT_FALSE(texts.empty());
		EXPECT_EQ(dlg._y + c.yOff, texts[0].r.top);
		EXPECT_EQ(dlg._x + c.xOff, texts[0].r.left);
	}
}

// Margins within range that still turn the box inside out (a border wider
// than half the overlay, an inset so negative that the width drops below 0)
// would make an invalid rectangle. The box is kept empty and the player is
// told why the about text does not show, with the rectangle's own check.
TEST_F(AboutTest, ThemeMarginsThatTurnTheBoxInsideOutWarnAndLeaveItEmpty) {
	struct Case {
		int xOff, yOff, border;
		bool emptyWidth, emptyHeight;
	} cases[] = {
		{3, 2, 101, false, true},     // 200 - 2 * 101 rows high
		{-1000, 2, 10, true, false},  // the widest credit line minus 2000 pixels wide
		{-1000, 2, 170, true, true},  // both
	};
	for (auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.xOff << " " << c.yOff << " " << c.border);
		std::string warnings;
		std::unique_ptr<About> made = aboutWithMarginsInRange(c.xOff, c.yOff, c.border, warnings);
		About &dlg = *made;
		EXPECT_NE(std::string::npos, warnings.find("Assertion failed isValidRect()")) << warnings;
		if (c.emptyWidth) {
			EXPECT_EQ(0, dlg.getWidth());
		}
		if (c.emptyHeight) {
			EXPECT_EQ(0, dlg.getHeight());
		}
		EXPECT_GE(dlg.getWidth(), 0);
		EXPECT_GE(dlg.getHeight(), 0);
		dlg.drawDialog();  // no fault on the empty box
	}
}

TEST_F(AboutTest, DrawingShowsTheFirstLinesWithTheirStates) {
	About dlg;
	click(1, 1);
	dlg.runModal();
	bool version = false, date = false;
	for (const auto &c : theme->callsOf("text")) {
		if (c.text == std::string("Zivezez ") + gVersion) {
			version = true;
			EXPECT_EQ(GUI::Theme::kStateEnabled, c.state);
			EXPECT_EQ(GUI::Theme::kTextAlignCenter, c.a);
		}
		if (c.text.find("(built on ") == 0) {
			date = true;
			EXPECT_EQ(GUI::Theme::kStateDisabled, c.state);
		}
	}
	EXPECT_TRUE(version);
	EXPECT_TRUE(date);
}

TEST_F(AboutTest, EscapesSetAlignmentAndStateOfTheLinesTheyStart) {
	About dlg;
	const int first = dlg.textLines().size();
	struct Case {
		const char *line;
		const char *drawn;
		int align;
		int state;
	};
	const Case cases[] = {
		{ "\\L\\c1  left", "  left", GUI::Theme::kTextAlignLeft, GUI::Theme::kStateHighlighted },
		{ "\\R\\c2right", "right", GUI::Theme::kTextAlignRight, GUI::Theme::kStateDisabled },
		{ "\\c2\\C   centred", "centred", GUI::Theme::kTextAlignCenter, GUI::Theme::kStateDisabled },
		{ "\\c1\\c3kept", "kept", GUI::Theme::kTextAlignCenter, GUI::Theme::kStateHighlighted },
		{ "plain", "plain", GUI::Theme::kTextAlignCenter, GUI::Theme::kStateEnabled },
	};
	for (const Case &c : cases)
		dlg.addLine(c.line);

	// Scroll the added lines to the top and draw them.
	dlg._scrollOffset = first * dlg.lineSpacing();
	theme->calls.clear();
	testing::internal::CaptureStderr();
	dlg.drawDialog();
	const std::string messages = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, messages.find("Need state for color 3")) << messages;

	const std::vector<gui_test::ThemeCall> texts = theme->callsOf("text");
	ASSERT_GE(texts.size(), 5u);
	for (size_t i = 0; i < 5; ++i) {
		SCOPED_TRACE(cases[i].line);
		EXPECT_EQ(cases[i].drawn, texts[i].text);
		EXPECT_EQ(cases[i].align, texts[i].a);
		EXPECT_EQ(cases[i].state, texts[i].state);
		EXPECT_EQ(dlg._y + dlg._textOffsetY + (int)(i * dlg.lineSpacing()), texts[i].r.top);
		EXPECT_EQ(dlg._x + dlg._textInsetX, texts[i].r.left);
		EXPECT_EQ(dlg._x + dlg.getWidth() - dlg._textInsetX, texts[i].r.right);
	}
}

TEST_F(AboutTest, UnknownEscapesAreFatal) {
	EXPECT_DEATH({
		About dlg;
		dlg.addLine("\\Xtext");
	}, "Unknown scroller opcode 'X'");
	EXPECT_DEATH({
		About dlg;
		const int first = dlg.textLines().size();
		dlg.addLine("\\c7text");
		dlg._scrollOffset = first * dlg.lineSpacing();
		dlg.drawDialog();
	}, "Unknown color type '7'");
}

} // namespace
