#include "gui/widget.h"
#include "test/gui/gui_fixture.h"

#include <functional>

using namespace GUI;
using namespace gui_test;

namespace {

class WidgetTest : public GuiTest {};
using WidgetDeathTest = WidgetTest;

// A widget that remembers the geometry it was drawn with.
class ProbeWidget : public Widget {
public:
	ProbeWidget(GuiObject *boss, int x, int y, int w, int h) : Widget(boss, x, y, w, h) { _flags = kWidgetEnabled; }
	ProbeWidget(GuiObject *boss, const Common::String &name) : Widget(boss, name) { _flags = kWidgetEnabled; }
	int draws = 0;
	Common::Rect drawnAt;
	void drawWidget(bool hilite) override {
		draws++;
		drawnAt = Common::Rect(_x, _y, _x + _w, _y + _h);
	}
};

TEST_F(WidgetTest, SendCommandNeedsATargetAndACode) {
	CommandLog log;
	struct Case {
		CommandReceiver *target;
		uint32 cmd;
		size_t delivered;
	} cases[] = {{&log, MKTAG('a', 'b', 'c', 'd'), 1}, {&log, 0, 0}, {nullptr, MKTAG('a', 'b', 'c', 'd'), 0}};
	for (auto &c : cases) {
		log.entries.clear();
		CommandSender sender(c.target);
		sender.sendCommand(c.cmd, 7);
		ASSERT_EQ(c.delivered, log.entries.size());
		if (c.delivered) {
			EXPECT_EQ(c.cmd, log.entries[0].cmd);
			EXPECT_EQ(7u, log.entries[0].data);
		}
	}
	EXPECT_EQ(0x636C6F73u, (uint32)kCloseCmd);
}

TEST_F(WidgetTest, RelayoutReadsGeometryAndAcceptsTheScreenEdges) {
	LayoutEvaluator *ev = g_gui.evaluator();
	struct Case {
		int x, y, w, h;
	} cases[] = {{319, 0, 1, 1}, {0, 150, 320, 50}, {10, 20, 30, 40}};
	for (auto &c : cases) {
		ev->setVar("Probe.x", c.x);
		ev->setVar("Probe.y", c.y);
		ev->setVar("Probe.w", c.w);
		ev->setVar("Probe.h", c.h);
		Dialog d(0, 0, 320, 200);
		ProbeWidget *w = new ProbeWidget(&d, "Probe");
		w->relayout();
		EXPECT_EQ(c.x, w->_x);
		EXPECT_EQ(c.y, w->_y);
		EXPECT_EQ(c.w, w->_w);
		EXPECT_EQ(c.h, w->_h);
	}

	Dialog d(0, 0, 320, 200);
	ProbeWidget *unnamed = new ProbeWidget(&d, 5, 6, 7, 8);
	unnamed->relayout();
	EXPECT_EQ(Common::Rect(5, 6, 12, 14), Common::Rect(unnamed->_x, unnamed->_y, unnamed->_x + 7, unnamed->_y + 8));
}

TEST_F(WidgetDeathTest, RelayoutOutsideTheScreenIsFatal) {
	struct Case {
		const char *var;
		int value;
		const char *message;
	} cases[] = {
		{"Probe.x", 320, "Widget <Probe> has x > 320"},
		{"Probe.x", -1, "Widget <Probe> has x < 0"},
		{"Probe.w", 311, "Widget <Probe> has x \\+ w > 320 \\(321\\)"},
		{"Probe.h", 191, "Widget <Probe> has y \\+ h > 200 \\(201\\)"},
		{"Probe.y", 200, "Widget <Probe> has y > 200"},
		{"Probe.y", -1, "Widget <Probe> has y < 0"},
	};
	for (auto &c : cases) {
		EXPECT_DEATH(
			{
				LayoutEvaluator *ev = g_gui.evaluator();
				ev->setVar("Probe.x", 10);
				ev->setVar("Probe.y", 10);
				ev->setVar("Probe.w", 10);
				ev->setVar("Probe.h", 10);
				ev->setVar(c.var, c.value);
				Dialog d(0, 0, 320, 200);
				(new ProbeWidget(&d, "Probe"))->relayout();
			},
			c.message);
	}
	EXPECT_DEATH(
		{
			Dialog d(0, 0, 320, 200);
			(new ProbeWidget(&d, "Nowhere"))->relayout();
		},
		"Undefined variable Nowhere.x");
	EXPECT_DEATH(
		{
			g_gui.evaluator()->setVar("Halfway.x", 10);
			Dialog d(0, 0, 320, 200);
			(new ProbeWidget(&d, "Halfway"))->relayout();
		},
		"Undefined variable Halfway.y");
	// An undefined width is the marker read as 16 bits, and so too wide.
	EXPECT_DEATH(
		{
			LayoutEvaluator *ev = g_gui.evaluator();
			ev->setVar("NoWidth.x", 10);
			ev->setVar("NoWidth.y", 10);
			ev->setVar("NoWidth.h", 10);
			Dialog d(0, 0, 320, 200);
			(new ProbeWidget(&d, "NoWidth"))->relayout();
		},
		"Widget <NoWidth> has x \\+ w > 320 \\(52171\\)");
}

// What a theme file places off the screen is the user's mistake: the
// widget is moved onto the screen with a warning instead of ending the
// program, as the same values from the built-in layout do (above).
TEST_F(WidgetTest, ThemeFileGeometryOffTheScreenIsClampedWithAWarning) {
	const int undefined = kLayoutUndefined;
	struct Case {
		int x, y, w, h;
		int clampedX, clampedY, clampedW, clampedH;
	} cases[] = {
		{-5, -7, 30, 40, 0, 0, 30, 40},
		{320, 200, 10, 10, 319, 199, 1, 1},
		{300, 150, 100000, 100000, 300, 150, 20, 50},
		{10, 20, -100000, -3, 10, 20, 0, 0},
		{10, 20, undefined, undefined, 10, 20, 0, 0},
		{undefined, undefined, 5, 6, 0, 0, 5, 6},
	};
	LayoutEvaluator *ev = g_gui.evaluator();
	for (auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.w << " x " << c.h);
		ev->setThemeFileValues(true);
		ev->setVar("Probe.x", c.x);
		ev->setVar("Probe.y", c.y);
		ev->setVar("Probe.w", c.w);
		ev->setVar("Probe.h", c.h);
		ev->setThemeFileValues(false);
		Dialog d(0, 0, 320, 200);
		ProbeWidget *w = new ProbeWidget(&d, "Probe");
		testing::internal::CaptureStderr();
		w->relayout();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find("Probe")) << warnings;
		EXPECT_NE(std::string::npos, warnings.find("; it is moved to ")) << warnings;
		EXPECT_EQ(Common::Rect(c.clampedX, c.clampedY, c.clampedX + c.clampedW, c.clampedY + c.clampedH),
		          Common::Rect(w->_x, w->_y, w->_x + w->_w, w->_y + w->_h));
	}

	// A theme file's value that fits is taken as it is, without a word.
	ev->setThemeFileValues(true);
	ev->setVar("Probe.x", 12);
	ev->setThemeFileValues(false);
	ev->setVar("Probe.y", 0);
	ev->setVar("Probe.w", 308);
	ev->setVar("Probe.h", 200);
	Dialog d(0, 0, 320, 200);
	ProbeWidget *w = new ProbeWidget(&d, "Probe");
	testing::internal::CaptureStderr();
	w->relayout();
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	EXPECT_EQ(Common::Rect(12, 0, 320, 200), Common::Rect(w->_x, w->_y, w->_x + w->_w, w->_y + w->_h));
	// The built-in layout setting the variable again makes it the program's.
	ev->setVar("Probe.x", 12);
	EXPECT_FALSE(ev->isThemeFileValue("Probe.x"));

	// With a theme file in play, its settings decide which widgets the
	// dialogs make: one the layout does not place is left empty at the
	// corner, with a warning.
	ev->setThemeFileValues(true);
	ev->setVar("volumeControlsInAudio", 0);
	ev->setThemeFileValues(false);
	ProbeWidget *unplaced = new ProbeWidget(&d, "Unplaced");
	testing::internal::CaptureStderr();
	unplaced->relayout();
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("Undefined variable Unplaced.x; it is moved to")) << warnings;
	EXPECT_EQ(Common::Rect(0, 0, 0, 0),
	          Common::Rect(unplaced->_x, unplaced->_y, unplaced->_x + unplaced->_w, unplaced->_y + unplaced->_h));
}

// A theme file's geometry that the built-in layout would stop on names the
// same fault in its warning: the user reads which check the widget failed.
TEST_F(WidgetTest, ThemeFileGeometryOffTheScreenWarnsWithTheFailedCheck) {
	const int undefined = kLayoutUndefined;
	struct Case {
		int x, y, w, h;
		const char *message;
	} cases[] = {
		{-5, 10, 30, 40, "Widget <Probe> has x < 0"},
		{320, 10, 10, 10, "Widget <Probe> has x > 320"},
		{300, 10, 30, 10, "Widget <Probe> has x + w > 320 (330)"},
		{10, -7, 30, 40, "Widget <Probe> has y < 0"},
		{10, 200, 10, 10, "Widget <Probe> has y > 200"},
		{10, 150, 10, 60, "Widget <Probe> has y + h > 200 (210)"},
		{undefined, 10, 5, 6, "Undefined variable Probe.x"},
		{10, undefined, 5, 6, "Undefined variable Probe.y"},
	};
	LayoutEvaluator *ev = g_gui.evaluator();
	for (auto &c : cases) {
		SCOPED_TRACE(c.message);
		ev->setThemeFileValues(true);
		ev->setVar("Probe.x", c.x);
		ev->setVar("Probe.y", c.y);
		ev->setVar("Probe.w", c.w);
		ev->setVar("Probe.h", c.h);
		ev->setThemeFileValues(false);
		Dialog d(0, 0, 320, 200);
		ProbeWidget *w = new ProbeWidget(&d, "Probe");
		testing::internal::CaptureStderr();
		w->relayout();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(c.message)) << warnings;
		// The widget still ends on the screen.
		EXPECT_LE(0, w->_x);
		EXPECT_LE(w->_x + w->_w, 320);
		EXPECT_LE(0, w->_y);
		EXPECT_LE(w->_y + w->_h, 200);
	}

	// A widget a theme file leaves without a place names the variable.
	ev->setThemeFileValues(true);
	ev->setVar("volumeControlsInAudio", 0);
	ev->setThemeFileValues(false);
	Dialog d(0, 0, 320, 200);
	ProbeWidget *unplaced = new ProbeWidget(&d, "Unplaced");
	testing::internal::CaptureStderr();
	unplaced->relayout();
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("Undefined variable Unplaced.x")) << warnings;
}

// A width or height a theme file leaves out, or sets below 0, is read into
// the 16-bit size as the built-in layout's is, and so fails the bounds check
// of its edge: the warning names that check, as the fatal error would.
TEST_F(WidgetTest, ThemeFileWidthOrHeightMissingOrNegativeWarnsWithTheBoundsCheck) {
	const int undefined = kLayoutUndefined;
	struct Case {
		const char *name;
		int w, h;
		const char *message;
	} cases[] = {
		{"NoWidth", undefined, 10, "Widget <NoWidth> has x + w > 320 (52171)"},
		{"NoHeight", 10, undefined, "Widget <NoHeight> has y + h > 200 (52171)"},
		{"NegativeWidth", -3, 10, "Widget <NegativeWidth> has x + w > 320 (65543)"},
		{"NegativeHeight", 10, -3, "Widget <NegativeHeight> has y + h > 200 (65543)"},
	};
	LayoutEvaluator *ev = g_gui.evaluator();
	for (auto &c : cases) {
		SCOPED_TRACE(c.message);
		const Common::String name(c.name);
		ev->setThemeFileValues(true);
		ev->setVar(name + ".x", 10);
		ev->setVar(name + ".y", 10);
		if (c.w != undefined)
			ev->setVar(name + ".w", c.w);
		if (c.h != undefined)
			ev->setVar(name + ".h", c.h);
		ev->setThemeFileValues(false);
		Dialog d(0, 0, 320, 200);
		ProbeWidget *w = new ProbeWidget(&d, name);
		testing::internal::CaptureStderr();
		w->relayout();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(c.message)) << warnings;
		// The widget still ends on the screen.
		EXPECT_LE(w->_x + w->_w, 320);
		EXPECT_LE(w->_y + w->_h, 200);
	}
}

TEST_F(WidgetTest, VisibleLayoutVariableHidesAWidgetAndItsChildren) {
	LayoutEvaluator *ev = g_gui.evaluator();
	struct Case {
		int visible;  // kLayoutUndefined: not set
		bool hiddenFlag;
		bool drawn;
	} cases[] = {
		{0, false, false}, {1, false, true}, {kLayoutUndefined, false, true}, {kLayoutUndefined, true, false}, {1, true, false}};
	for (auto &c : cases) {
		Dialog d(0, 0, 320, 200);
		d.open();
		ProbeWidget *outer = new ProbeWidget(&d, "Outer");
		outer->resize(10, 10, 100, 50);
		ProbeWidget *inner = new ProbeWidget(outer, 5, 5, 10, 10);
		if (c.visible != kLayoutUndefined)
			ev->setVar("Outer.visible", c.visible);
		else
			ev->setVar("Outer.visible", kLayoutUndefined);
		if (c.hiddenFlag)
			outer->setFlags(kWidgetHidden);
		outer->draw();
		EXPECT_EQ(c.drawn ? 1 : 0, outer->draws);
		EXPECT_EQ(c.drawn ? 1 : 0, inner->draws);
		d.close();
	}
}

TEST_F(WidgetTest, HitTestingTakesTheNewestWidgetHiddenOrNot) {
	Dialog d(0, 0, 320, 200);
	ProbeWidget *older = new ProbeWidget(&d, 10, 10, 50, 50);
	ProbeWidget *newer = new ProbeWidget(&d, 30, 30, 50, 50);
	newer->setFlags(kWidgetHidden);
	struct Case {
		int x, y;
		Widget *expected;
	} cases[] = {{40, 40, newer}, {15, 15, older}, {59, 59, newer}, {60, 9, nullptr}, {80, 80, nullptr}, {79, 79, newer}};
	for (auto &c : cases)
		EXPECT_EQ(c.expected, d.findWidget(c.x, c.y)) << c.x << "," << c.y;
}

TEST_F(WidgetTest, BorderedWidgetDrawsItsContentInsetAndKeepsItsGeometry) {
	Dialog d(20, 30, 200, 100);
	d.open();
	ProbeWidget *w = new ProbeWidget(&d, 10, 5, 100, 20);
	w->setFlags(kWidgetBorder);
	w->draw();
	EXPECT_EQ(Common::Rect(34, 39, 34 + 92, 39 + 12), w->drawnAt);
	EXPECT_EQ(10, w->_x);
	EXPECT_EQ(5, w->_y);
	EXPECT_EQ(100, w->_w);
	EXPECT_EQ(20, w->_h);
	auto frames = theme->callsOf("background");
	ASSERT_EQ(1u, frames.size());
	EXPECT_EQ(Common::Rect(30, 35, 130, 55), frames[0].r);
	EXPECT_EQ(Theme::kBackgroundBorder, frames[0].a);
	EXPECT_FALSE(w->getHints() & Theme::kHintFirstDraw);
	d.close();
}

TEST_F(WidgetTest, ButtonSendsOnAReleaseInsideOnly) {
	struct Case {
		const char *name;
		int releaseX, releaseY;
		bool enabled;
		size_t sent;
	} cases[] = {
		{"inside", 5, 5, true, 1},  {"outside", 80, 5, true, 0},  {"right edge", 72, 5, true, 0},
		{"bottom edge", 5, 16, true, 0}, {"last pixel", 71, 15, true, 1}, {"disabled", 5, 5, false, 0},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		LoggingDialog d(10, 10, 200, 100);
		ButtonWidget *b = new ButtonWidget(&d, 20, 20, 72, 16, "Go", MKTAG('g', 'o', ' ', ' '), 0);
		if (!c.enabled)
			b->clearFlags(kWidgetEnabled);
		d.open();
		d.handleMouseDown(25, 25, 1, 1);
		d.handleMouseUp(20 + c.releaseX, 20 + c.releaseY, 1, 1);
		ASSERT_EQ(c.sent, d.log.entries.size());
		if (c.sent) {
			EXPECT_EQ(0u, d.log.entries[0].data);
		}
		d.close();
	}
}

TEST_F(WidgetTest, DisabledButtonDrawsDisabled) {
	Dialog d(10, 10, 200, 100);
	ButtonWidget *b = new ButtonWidget(&d, 20, 20, 72, 16, "Go", 0, 0);
	d.open();
	b->clearFlags(kWidgetEnabled);
	b->draw();
	b->setFlags(kWidgetEnabled | kWidgetHighlighted);
	b->draw();
	auto buttons = theme->callsOf("button");
	ASSERT_EQ(2u, buttons.size());
	EXPECT_EQ(Theme::kStateDisabled, buttons[0].state);
	EXPECT_EQ(Theme::kStateHighlighted, buttons[1].state);
	d.close();
}

TEST_F(WidgetTest, CheckboxSendsItsStateAndRedrawsOnlyOnAChange) {
	LoggingDialog d(0, 0, 200, 100);
	CheckboxWidget *box = new CheckboxWidget(&d, 10, 10, 100, 14, "Sound", MKTAG('s', 'n', 'd', ' '), 0);
	EXPECT_EQ(kWidgetEnabled, box->getFlags());
	d.open();
	d.handleMouseDown(12, 12, 1, 1);
	d.handleMouseUp(12, 12, 1, 1);
	d.handleMouseDown(12, 12, 1, 1);
	d.handleMouseUp(12, 12, 1, 1);
	ASSERT_EQ(2u, d.log.entries.size());
	EXPECT_EQ(1u, d.log.entries[0].data);
	EXPECT_EQ(0u, d.log.entries[1].data);
	EXPECT_EQ(2u, theme->callsOf("checkbox").size());

	box->setState(true);
	theme->calls.clear();
	box->setState(true);
	EXPECT_EQ(4u, d.log.entries.size());
	EXPECT_EQ(1u, d.log.entries[3].data);
	EXPECT_TRUE(theme->callsOf("checkbox").empty());
	d.close();
}

TEST_F(WidgetTest, SliderMapsPositionsToValuesAndClampsWhileDragging) {
	LoggingDialog d(0, 0, 300, 100);
	SliderWidget *s = new SliderWidget(&d, 10, 10, 85, 10, MKTAG('v', 'o', 'l', ' '));
	d.open();
	d.handleMouseDown(10 + 42, 12, 1, 1);
	EXPECT_EQ(49, s->getValue());
	EXPECT_EQ(41, s->valueToPos(49));
	auto sliders = theme->callsOf("slider");
	ASSERT_FALSE(sliders.empty());
	EXPECT_EQ(41, sliders.back().a);

	struct Case {
		int x;
		int value;
	} moves[] = {{10 + 200, 100}, {10 - 5, 0}, {10 + 42, 49}};
	for (auto &m : moves) {
		d.handleMouseMoved(m.x, 50, 1);
		EXPECT_EQ(m.value, s->getValue());
	}
	d.handleMouseUp(200, 80, 1, 1);
	// The press, three moves and the release.
	ASSERT_EQ(5u, d.log.entries.size());
	EXPECT_EQ(49u, d.log.entries[0].data);
	EXPECT_EQ(100u, d.log.entries[1].data);
	EXPECT_EQ(0u, d.log.entries[2].data);
	EXPECT_EQ(49u, d.log.entries[4].data);

	// After the release, moves change nothing.
	d.handleMouseMoved(10 + 80, 12, 0);
	EXPECT_EQ(49, s->getValue());
	EXPECT_EQ(5u, d.log.entries.size());
	d.close();
}

TEST_F(WidgetTest, SliderWithoutWidthOrRangeStaysAtItsMinimum) {
	LoggingDialog d(0, 0, 300, 100);
	SliderWidget *flat = new SliderWidget(&d, 10, 10, 0, 10, MKTAG('f', 'l', 'a', 't'));
	flat->setMinValue(5);
	SliderWidget *empty = new SliderWidget(&d, 10, 40, 85, 10, MKTAG('e', 'm', 'p', 't'));
	empty->setMinValue(7);
	empty->setMaxValue(7);
	empty->setValue(7);
	d.open();

	flat->handleMouseDown(3, 2, 1, 1);
	flat->handleMouseMoved(40, 2, 1);
	EXPECT_EQ(5, flat->getValue());
	empty->handleMouseDown(42, 2, 1, 1);
	EXPECT_EQ(7, empty->getValue());
	EXPECT_EQ(0, empty->valueToPos(7));
	theme->calls.clear();
	empty->draw();
	auto sliders = theme->callsOf("slider");
	ASSERT_EQ(1u, sliders.size());
	EXPECT_EQ(0, sliders[0].a);
	d.close();
}

TEST_F(WidgetTest, PictureWidgetCopiesOrFillsItsPicture) {
	Dialog d(0, 0, 300, 100);
	GraphicsWidget *g = new GraphicsWidget(&d, 10, 10, 40, 30);
	EXPECT_FALSE(g->getHints() & Theme::kHintSaveBackground);
	g->setSolidColor(-1, -1, 255, 0, 0);
	ASSERT_EQ(40, g->getImage().w);
	ASSERT_EQ(30, g->getImage().h);
	ASSERT_EQ(2, g->getImage().bytesPerPixel);
	const uint16 red = (uint16)system().RGBToColor(255, 0, 0);
	const byte *px = (const byte *)g->getImage().pixels;
	EXPECT_EQ(red & 0xFF, px[0]);
	EXPECT_EQ(red >> 8, px[1]);
	EXPECT_EQ(red & 0xFF, px[2 * (40 * 30 - 1)]);

	uint16 source[3 * 2] = {1, 2, 3, 4, 5, 6};
	Graphics::Surface s;
	s.pixels = source;
	s.w = 3;
	s.h = 2;
	s.pitch = 6;
	s.bytesPerPixel = 2;
	g->setImage(&s);
	source[0] = 99;  // a copy, not the caller's buffer
	EXPECT_EQ(1, ((const uint16 *)g->getImage().pixels)[0]);
	EXPECT_EQ(6, ((const uint16 *)g->getImage().pixels)[5]);

	d.open();
	g->draw();
	EXPECT_EQ(1u, theme->callsOf("surface").size());

	g->setImage(nullptr);
	EXPECT_EQ(nullptr, g->getImage().pixels);
	theme->calls.clear();
	g->draw();
	EXPECT_TRUE(theme->callsOf("surface").empty());
	d.close();
}

TEST_F(WidgetTest, StaticTextAlignments) {
	Dialog d(0, 0, 300, 100);
	d.open();
	struct Case {
		int align;
		int drawn;
	} cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 1}};
	for (auto &c : cases) {
		theme->calls.clear();
		StaticTextWidget *t = new StaticTextWidget(&d, 0, 0, 100, 10, "label", c.align);
		t->draw();
		auto texts = theme->callsOf("text");
		ASSERT_EQ(1u, texts.size());
		EXPECT_EQ(c.drawn, texts[0].a);
	}
	StaticTextWidget *number = new StaticTextWidget(&d, 0, 0, 100, 10, "", Theme::kTextAlignLeft);
	number->setValue(-42);
	EXPECT_STREQ("-42", number->getLabel().c_str());
	d.close();
}

TEST_F(WidgetTest, ControlsShowTheirHoverLookAndOtherWidgetsHaveNone) {
	struct Case {
		const char *op;  // the theme call that draws the widget; null: no hover look
		std::function<Widget *(Dialog &)> make;
	} cases[] = {
		{"button", [](Dialog &d) { return new ButtonWidget(&d, 10, 10, 72, 16, "Go", 0, 0); }},
		{"checkbox", [](Dialog &d) { return new CheckboxWidget(&d, 10, 10, 72, 16, "Mute", 0, 0); }},
		{"slider", [](Dialog &d) { return new SliderWidget(&d, 10, 10, 85, 10, 0); }},
		{nullptr, [](Dialog &d) { return new StaticTextWidget(&d, 10, 10, 72, 16, "Label", Theme::kTextAlignLeft); }},
		{nullptr, [](Dialog &d) { return new GraphicsWidget(&d, 10, 10, 20, 20); }},
		{nullptr, [](Dialog &d) { return new ContainerWidget(&d, 10, 10, 50, 50); }},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.op ? c.op : "no hover look");
		Dialog d(0, 0, 300, 200);
		Widget *w = c.make(d);
		d.open();
		theme->calls.clear();
		w->handleMouseEntered(0);
		if (!c.op) {
			EXPECT_FALSE(w->getFlags() & kWidgetHighlighted);
			EXPECT_TRUE(theme->calls.empty());
			d.close();
			continue;
		}
		EXPECT_TRUE(w->getFlags() & kWidgetHighlighted);
		auto drawn = theme->callsOf(c.op);
		ASSERT_EQ(1u, drawn.size());
		EXPECT_EQ((int)Theme::kStateHighlighted, drawn[0].state);
		w->handleMouseLeft(0);
		EXPECT_FALSE(w->getFlags() & kWidgetHighlighted);
		drawn = theme->callsOf(c.op);
		ASSERT_EQ(2u, drawn.size());
		EXPECT_EQ((int)Theme::kStateEnabled, drawn[1].state);
		d.close();
	}
}

// Dialog dispatch

TEST_F(WidgetTest, HotkeysClickDirectChildButtonsOnly) {
	LoggingDialog d;
	new ButtonWidget(&d, 10, 10, 72, 16, "Load", MKTAG('l', 'o', 'a', 'd'), 'l');
	new CheckboxWidget(&d, 10, 30, 72, 16, "Mute", MKTAG('m', 'u', 't', 'e'), 'm');
	ContainerWidget *box = new ContainerWidget(&d, 100, 10, 100, 100);
	new ButtonWidget(box, 5, 5, 72, 16, "Save", MKTAG('s', 'a', 'v', 'e'), 's');

	key('L', 'L');
	key('m', 'm');
	key('s', 's');
	escape();
	EXPECT_EQ(-1, d.runModal());
	ASSERT_EQ(1u, d.log.entries.size());
	EXPECT_EQ((uint32)MKTAG('l', 'o', 'a', 'd'), d.log.entries[0].cmd);
}

// A widget that wants focus and takes every key.
class KeyEater : public ProbeWidget {
public:
	using ProbeWidget::ProbeWidget;
	bool wantsFocus() override { return true; }
	bool handleKeyDown(uint16, int keycode, int) override {
		keys.push_back(keycode);
		return true;
	}
	void handleMouseWheel(int, int, int direction) override { wheel += direction; }
	std::vector<int> keys;
	int wheel = 0;
};

TEST_F(WidgetTest, FocusedWidgetThatTakesAKeyShadowsHotkeysAndEscape) {
	LoggingDialog d;
	new ButtonWidget(&d, 10, 10, 72, 16, "Load", MKTAG('l', 'o', 'a', 'd'), 'l');
	KeyEater *eater = new KeyEater(&d, 10, 40, 100, 20);
	d.open();
	EXPECT_EQ(eater, d.getFocusWidget());
	EXPECT_TRUE(eater->hasFocus());
	d.handleKeyDown('l', 'l', 0);
	d.handleKeyDown(27, 27, 0);
	EXPECT_TRUE(d.isVisible());
	EXPECT_TRUE(d.log.entries.empty());
	EXPECT_EQ(2u, eater->keys.size());

	// A wheel turn over empty space reaches the focused widget.
	d.handleMouseWheel(250, 150, 1);
	EXPECT_EQ(1, eater->wheel);
	d.close();
	EXPECT_FALSE(eater->hasFocus());
}

TEST_F(WidgetTest, DragKeepsTheWidgetThatGotThePress) {
	LoggingDialog d(0, 0, 300, 200);
	SliderWidget *s = new SliderWidget(&d, 10, 10, 100, 10, MKTAG('v', 'o', 'l', ' '));
	ButtonWidget *b = new ButtonWidget(&d, 10, 100, 72, 16, "Go", MKTAG('g', 'o', ' ', ' '), 0);
	d.open();

	d.handleMouseDown(20, 15, 1, 1);
	d.handleMouseMoved(40, 105, 1);  // over the button
	EXPECT_EQ(s, d.getMouseWidget());
	EXPECT_EQ(30, s->getValue());
	d.handleMouseUp(40, 105, 1, 1);  // released over the button: not a click
	EXPECT_EQ(0, d.log.count(MKTAG('g', 'o', ' ', ' ')));
	// The press (value 10), the move (30) and the release.
	EXPECT_EQ(3, d.log.count(MKTAG('v', 'o', 'l', ' ')));

	// Press the button, move off it with the button held: it stays the
	// mouse widget and keeps its highlight; the release outside sends
	// nothing; the next move gives it mouse-left.
	d.handleMouseMoved(20, 105, 0);
	EXPECT_EQ(b, d.getMouseWidget());
	d.handleMouseDown(20, 105, 1, 1);
	d.handleMouseMoved(200, 180, 1);
	EXPECT_EQ(b, d.getMouseWidget());
	EXPECT_TRUE(b->getFlags() & kWidgetHighlighted);
	d.handleMouseUp(200, 180, 1, 1);
	EXPECT_EQ(0, d.log.count(MKTAG('g', 'o', ' ', ' ')));
	d.handleMouseMoved(201, 180, 0);
	EXPECT_EQ(nullptr, d.getMouseWidget());
	EXPECT_FALSE(b->getFlags() & kWidgetHighlighted);
	d.close();
}

TEST_F(WidgetTest, CloseOnALowerDialogPopsTheTopOne) {
	Dialog lower(0, 0, 100, 100), upper(10, 10, 50, 50);
	lower.open();
	upper.open();
	lower.close();
	EXPECT_EQ(1, g_gui.dialogCount());
	EXPECT_EQ(&lower, g_gui.topDialog());
	EXPECT_FALSE(lower.isVisible());
	upper.close();
	EXPECT_EQ(0, g_gui.dialogCount());
}

TEST_F(WidgetTest, RemovedWidgetIsForgottenAndUnlinked) {
	Dialog d(0, 0, 300, 200);
	ProbeWidget *a = new ProbeWidget(&d, 0, 0, 10, 10);
	KeyEater *b = new KeyEater(&d, 20, 0, 10, 10);
	ProbeWidget *c = new ProbeWidget(&d, 40, 0, 10, 10);
	d.open();
	EXPECT_EQ(b, d.getFocusWidget());
	d.removeWidget(b);
	EXPECT_EQ(nullptr, d.getFocusWidget());
	EXPECT_EQ(c, d.firstChild());
	EXPECT_EQ(a, c->next());
	EXPECT_EQ(nullptr, d.findWidget(25, 5));
	b->setNext(nullptr);
	delete b;
	d.close();
}

} // End of anonymous namespace
