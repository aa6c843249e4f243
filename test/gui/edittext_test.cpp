#include "gui/EditTextWidget.h"
#include "test/gui/gui_fixture.h"

#include <type_traits>
#include <utility>

using namespace GUI;
using namespace gui_test;

namespace {

class EditTextTest : public GuiTest {
protected:
	static void type(Dialog &d, const char *text) {
		for (const char *p = text; *p; ++p)
			d.handleKeyDown((byte)*p, (byte)*p, 0);
	}
	static std::string text(const EditableWidget *w) { return w->getEditString().c_str(); }
};

TEST_F(EditTextTest, KeysEditTheText) {
	struct Case {
		const char *name;
		const char *start;
		std::vector<int> keys;  // key codes; printable ones are typed as characters
		const char *result;
		int caret;
	} cases[] = {
		{"typing appends", "", {'a', 'b', 'c'}, "abc", 3},
		{"backspace", "abc", {8}, "ab", 2},
		{"backspace at the start", "abc", {278, 8}, "abc", 0},
		{"delete at the end", "abc", {127}, "abc", 3},
		{"delete under the caret", "abc", {276, 276, 127}, "ac", 1},
		{"insert in the middle", "ac", {276, 'b'}, "abc", 2},
		{"home and end", "abc", {278, 'x', 279, 'y'}, "xabcy", 5},
		{"right at the end stays", "ab", {275, 275}, "ab", 2},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		Dialog d(0, 0, 300, 100);
		EditTextWidget *field = new EditTextWidget(&d, 10, 10, 200, 14, c.start);
		d.open();
		for (int k : c.keys) {
			const uint16 ascii = (k >= 32 && k < 127) ? k : 0;
			EXPECT_TRUE(d.handleKeyDown(ascii, k, 0));
		}
		EXPECT_EQ(c.result, text(field));
		EXPECT_EQ(c.caret, field->getCaretPos());
		d.close();
	}
}

TEST_F(EditTextTest, CharacterFilters) {
	LayoutEvaluator *ev = g_gui.evaluator();
	ev->setVar("Domain.x", 10);
	ev->setVar("Domain.y", 40);
	ev->setVar("Domain.w", 200);
	ev->setVar("Domain.h", 14);
	struct Case {
		bool domain;
		uint16 ascii;
		int keycode;
		bool taken;
		const char *result;
	} cases[] = {
		{false, 31, 31, false, ""},     {false, 150, 150, false, ""},  {false, 200, 200, true, "\xC8"},
		{false, 315, 315, true, ";"},   {false, 127, 127, true, ""},  // key code 127 is Delete
		{false, ' ', ' ', true, " "},   {true, ' ', ' ', false, ""},   {true, '.', '.', false, ""},
		{true, '/', '/', false, ""},    {true, '-', '-', true, "-"},   {true, '_', '_', true, "_"},
		{true, 'Q', 'q', true, "Q"},    {true, '7', '7', true, "7"},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.ascii);
		Dialog d(0, 0, 300, 100);
		EditTextWidget *field;
		if (c.domain) {
			field = new DomainEditTextWidget(&d, "Domain", "");
			field->relayout();
		} else {
			field = new EditTextWidget(&d, 10, 10, 200, 14, "");
		}
		d.open();
		EXPECT_EQ(c.taken, field->handleKeyDown(c.ascii, c.keycode, 0));
		EXPECT_EQ(c.result, text(field));
		d.close();
	}
}

TEST_F(EditTextTest, EscapeRestoresTheTextOfTheLastFocusLoss) {
	Dialog d(0, 0, 300, 100);
	EditTextWidget *second = new EditTextWidget(&d, 10, 40, 200, 14, "other");
	EditTextWidget *first = new EditTextWidget(&d, 10, 10, 200, 14, "start");
	d.open();
	EXPECT_EQ(first, d.getFocusWidget());  // the newest widget that wants focus
	type(d, "1");
	// Focus moves to the other field: the edit stays and becomes the backup.
	d.handleMouseDown(20, 45, 1, 1);
	d.handleMouseUp(20, 45, 1, 1);
	EXPECT_EQ(second, d.getFocusWidget());
	EXPECT_EQ("start1", text(first));

	d.handleMouseDown(20, 15, 1, 1);
	d.handleMouseUp(20, 15, 1, 1);
	EXPECT_EQ(first, d.getFocusWidget());  // keeps the focus after the release
	type(d, "22");
	EXPECT_TRUE(d.handleKeyDown(27, 27, 0));
	EXPECT_EQ("start1", text(first));
	EXPECT_EQ(nullptr, d.getFocusWidget());
	EXPECT_TRUE(d.isVisible());  // the field took Escape, the dialog did not

	// Enter ends the edit and keeps the text.
	d.handleMouseDown(200, 15, 1, 1);
	type(d, "3");
	d.handleKeyDown(13, 13, 0);
	EXPECT_EQ("start13", text(first));
	EXPECT_EQ(nullptr, d.getFocusWidget());
	d.close();
}

TEST_F(EditTextTest, PressPutsTheCaretBeforeTheCharacterUnderIt) {
	Dialog d(0, 0, 300, 100);
	EditTextWidget *field = new EditTextWidget(&d, 10, 10, 200, 14, "WiW");
	d.open();
	const int w0 = theme->getCharWidth('W'), w1 = theme->getCharWidth('i');
	struct Case {
		int x;
		int caret;
	} cases[] = {{0, 0}, {1, 0}, {w0, 0}, {w0 + 1, 1}, {w0 + w1, 1}, {w0 + w1 + 1, 2}, {190, 3}};
	for (auto &c : cases) {
		d.handleMouseDown(10 + c.x, 15, 1, 1);
		EXPECT_EQ(c.caret, field->getCaretPos()) << c.x;
	}
	d.close();
}

TEST_F(EditTextTest, LongTextScrollsSoItsEndShows) {
	Dialog d(0, 0, 300, 100);
	const char *longText = "a rather long line of text that does not fit";
	EditTextWidget *field = new EditTextWidget(&d, 10, 10, 60, 14, longText);
	field->relayout();
	const int editWidth = 60 - 4;
	const int textWidth = theme->getStringWidth(longText, Theme::kFontStyleNormal);
	ASSERT_GT(textWidth, editWidth);
	EXPECT_EQ(textWidth - editWidth, field->getEditScrollOffset());

	d.open();
	d.handleKeyDown(0, 278, 0);  // Home scrolls back to the start
	EXPECT_EQ(0, field->getEditScrollOffset());
	d.handleKeyDown(0, 279, 0);
	EXPECT_EQ(textWidth - editWidth, field->getEditScrollOffset());
	d.close();
}

TEST_F(EditTextTest, RedrawsOnlyWhenTheTextOrTheViewChanges) {
	struct Case {
		const char *name;
		std::vector<int> before;  // keys pressed first
		int key;
		bool redrawn;
		bool handled;
		int caretColumn;  // -1: the caret is not drawn again
	} cases[] = {
		{"backspace at the start", {278}, 8, false, true, 0},
		{"delete at the end", {}, 127, false, true, 3},
		{"home without scrolling", {}, 278, false, true, 0},
		{"end without scrolling", {278}, 279, false, true, 3},
		{"left", {}, 276, true, true, 2},
		{"backspace", {}, 8, true, true, 2},
		{"typed character", {}, 'x', true, true, 4},
		{"rejected character", {}, 31, false, false, -1},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		Dialog d(0, 0, 300, 100);
		EditTextWidget *field = new EditTextWidget(&d, 10, 10, 200, 14, "abc");
		d.open();
		for (int k : c.before)
			field->handleKeyDown(0, k, 0);
		theme->calls.clear();
		const uint16 ascii = c.key < 127 ? c.key : 0;
		EXPECT_EQ(c.handled, field->handleKeyDown(ascii, c.key, 0));

		int redraws = 0;
		for (auto &b : theme->callsOf("background"))
			redraws += b.a == Theme::kBackgroundEditText;
		EXPECT_EQ(c.redrawn ? 1 : 0, redraws);

		std::vector<ThemeCall> shown;
		for (auto &caret : theme->callsOf("caret"))
			if (!caret.a)
				shown.push_back(caret);
		if (c.caretColumn < 0) {
			EXPECT_TRUE(shown.empty());
		} else {
			ASSERT_EQ(1u, shown.size());
			int x = 10 + 2;
			const Common::String &str = field->getEditString();
			for (int i = 0; i < c.caretColumn; i++)
				x += theme->getCharWidth(str[i], Theme::kFontStyleBold);
			// A bar one pixel wide, two pixels shorter than the edit area;
			// the field itself starts a pixel above the given y.
			EXPECT_EQ(Common::Rect(x, 9 + 2, x + 1, 9 + 2 + 12), shown[0].r);
		}
		d.close();
	}
}

TEST_F(EditTextTest, TextIsDrawnInsideTheLayoutsPaddings) {
	LayoutEvaluator *ev = g_gui.evaluator();
	ev->setVar("EditTextWidget.leftPadding", 3);
	ev->setVar("EditTextWidget.rightPadding", 5);
	Dialog d(0, 0, 300, 100);
	EditTextWidget *field = new EditTextWidget(&d, 10, 10, 200, 14, "abc");
	field->relayout();
	d.open();
	theme->calls.clear();
	field->draw();

	auto backgrounds = theme->callsOf("background");
	ASSERT_EQ(1u, backgrounds.size());
	EXPECT_EQ(Common::Rect(10, 9, 210, 25), backgrounds[0].r);
	EXPECT_EQ((int)Theme::kBackgroundEditText, backgrounds[0].a);
	auto texts = theme->callsOf("text");
	ASSERT_EQ(1u, texts.size());
	// Edit area: from 2 + 3 to 200 - 2 - 3 - 5, so 185 wide.
	EXPECT_EQ(Common::Rect(15, 11, 200, 23), texts[0].r);
	EXPECT_EQ("abc", texts[0].text);
	EXPECT_EQ((int)Theme::kTextAlignLeft, texts[0].a);
	EXPECT_EQ(0, texts[0].b);
	d.close();
}

// A theme's paddings wider than the field leave an empty edit area; a
// negative one counts as none and a font style beyond the list as the
// last one, each with a warning. Nothing is drawn inside out.
TEST_F(EditTextTest, PaddingsThatDoNotFitLeaveAnEmptyEditArea) {
	struct Case {
		int left, right, font;
		int fieldH;
		Common::Rect text;
		bool warns;
	} cases[] = {
		{150, 100, 1, 14, Common::Rect(162, 11, 162, 23), false},
		{500, 0, 1, 14, Common::Rect(332, 11, 332, 23), true},  // at most the overlay's width
		{-20, 5, 1, 14, Common::Rect(12, 11, 203, 23), true},
		{0, 0, 100000, 14, Common::Rect(12, 11, 208, 23), true},
		{3, 5, 1, -2, Common::Rect(15, 11, 200, 11), false},  // a field of no height
	};
	LayoutEvaluator *ev = g_gui.evaluator();
	for (auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.left << " " << c.right << " " << c.font << " " << c.fieldH);
		ev->setVar("EditTextWidget.leftPadding", c.left);
		ev->setVar("EditTextWidget.rightPadding", c.right);
		ev->setVar("EditTextWidget.font", c.font);
		Dialog d(0, 0, 300, 100);
		EditTextWidget *field = new EditTextWidget(&d, 10, 10, 200, c.fieldH, "some text");
		testing::internal::CaptureStderr();
		field->relayout();
		EXPECT_EQ(c.warns, testing::internal::GetCapturedStderr().find("out of range") != std::string::npos);
		d.open();
		theme->calls.clear();
		field->draw();
		// A press and a key still work on an empty area.
		field->handleMouseDown(5, 2, 1, 1);
		EXPECT_TRUE(field->handleKeyDown('x', 'x', 0));
		auto texts = theme->callsOf("text");
		ASSERT_FALSE(texts.empty());
		EXPECT_EQ(c.text, texts[0].r);
		d.close();
	}
	ev->setVar("EditTextWidget.leftPadding", 0);
	ev->setVar("EditTextWidget.rightPadding", 0);
	ev->setVar("EditTextWidget.font", (int)Theme::kFontStyleNormal);
}

TEST_F(EditTextTest, CaretBlinksEveryThreeHundredMilliseconds) {
	Dialog d(0, 0, 300, 100);
	new EditTextWidget(&d, 10, 10, 200, 14, "abc");
	d.open();
	theme->calls.clear();
	std::vector<int> erases;
	// The phase flips at the first tickle past each 300 ms step.
	for (int i = 0; i < 16; i++) {
		d.handleTickle();
		system().advanceMillis(100);
	}
	for (auto &c : theme->callsOf("caret"))
		erases.push_back(c.a);
	EXPECT_EQ((std::vector<int>{0, 1, 0, 1}), erases);

	// A key shows the caret again at once.
	theme->calls.clear();
	d.handleKeyDown('x', 'x', 0);
	auto after = theme->callsOf("caret");
	ASSERT_FALSE(after.empty());
	EXPECT_EQ(0, after.back().a);
	d.close();
}

TEST_F(EditTextTest, TypingThroughTheRunLoop) {
	Dialog d(0, 0, 300, 100);
	EditTextWidget *field = new EditTextWidget(&d, 10, 10, 200, 14, "");
	for (const char *p = "hi!"; *p; ++p)
		key(*p, *p);
	key(Common::KEYCODE_RETURN, 13);
	escape();  // no focused field now: closes the dialog
	EXPECT_EQ(-1, d.runModal());
	EXPECT_EQ("hi!", text(field));
	EXPECT_TRUE(theme->drewText("hi!"));
}

// The editing base keeps the caret in view through scrollToCaret, the name
// the list widget's in-place editor and the text field both call it by.
class CaretScrollNameProbe : public EditTextWidget {
public:
	using EditTextWidget::EditTextWidget;

	template <class T>
	static auto check(int) -> decltype((void)std::declval<T &>().scrollToCaret(), std::true_type());
	template <class T>
	static std::false_type check(...);
	static bool hasScrollToCaret() { return decltype(check<CaretScrollNameProbe>(0))::value; }
};

TEST_F(EditTextTest, KeepingTheCaretInViewGoesByItsOwnName) {
	EXPECT_TRUE(CaretScrollNameProbe::hasScrollToCaret()) << "the editing base declares no scrollToCaret";
}

} // End of anonymous namespace
