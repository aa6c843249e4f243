// The control panel's toolkit: the control font's measures and pen, the
// widgets' answers to the pointer, wheel, keys and ticks, and the modal
// loop that feeds them from the engine's input records.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/sword2/controls.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

#include <functional>
#include <utility>
#include <vector>

using namespace Sword2Fixture;
using Sword2::ControlFont;
using Sword2::KeyboardEvent;
using Sword2::Widget;

namespace {

// Drives the control widgets directly with pointer, wheel, key and tick calls, and then through
// the modal loop. The fixture writes a small set of resources, starts an engine on them and
// creates a dialog that stores what its widgets report. Tests compare those reports, the widgets'
// own state and pixels read back from the engine's screen, where distinct colours tell glyphs and
// button images apart. The last two tests push input events from the system's delay hook, so
// events arrive while runModal is running.
const uint32 kPanelPalette = 261;
const uint32 kFont = 2005;
const uint32 kButtonAnim = 2002;
const uint32 kTexts = 2283;

// Glyphs of width 4, except 'A' (10 wide, colour 50) and 'B' (12 wide,
// colour 51); '~' has a zero-width glyph and the font ends there.
std::vector<Picture> controlGlyphs() {
	// Glyphs are stored by character code minus 32, so the list must start at the space and have
	// no gaps. Colour 0 keeps the plain glyphs from being mistaken for 'A' or 'B' in pixel checks.
	std::vector<Picture> glyphs;
	for (int code = 32; code <= 126; code++)
		glyphs.push_back(Picture(4, 6, 0));
	glyphs['A' - 32] = Picture(10, 6, 50);
	glyphs['B' - 32] = Picture(12, 6, 51);
	glyphs['~' - 32] = Picture(0, 6, 0);
	return glyphs;
}

// The frame number matches the widget state: colour 60 shows that state 0 was painted, 61 that
// state 1 was.
Bytes twoStateAnim(int width, int height) {
	AnimSpec anim;
	anim.compression = 0;
	anim.frames.push_back({ 0, 0, 0, Picture(width, height, 60) });
	anim.frames.push_back({ 0, 0, 0, Picture(width, height, 61) });
	return animationResource(anim);
}

// A dialog that records what its widgets tell it.
class RecordingDialog : public Sword2::Dialog {
public:
	explicit RecordingDialog(Sword2::Sword2Engine *vm) : Dialog(vm) {}
	// Reports are kept in call order and are not passed on to the base class, so a report has no
	// effect here beyond being stored.
	void widgetAction(Widget *widget, int value) override { actions.push_back({ widget, value }); }
	std::vector<std::pair<Widget *, int>> actions;
};

class Sword2ControlsTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The resources must be in place before the rig starts, since the engine runs on what the
		// rig holds at that moment.
		_rig.files.game.resource(kPanelPalette) = paletteResource(greyPalette());
		_rig.files.game.resource(kFont) = fontResource(controlGlyphs());
		_rig.files.game.resource(kButtonAnim) = twoStateAnim(24, 24);
		_rig.files.game.resource(kTexts) = textResource({ { 0, "AB" }, { 1, "A\x01" "B" }, { 2, std::string(100, 'x') } });
		_e = _rig.start();
		ASSERT_NE(nullptr, _e);
		_dialog.reset(new RecordingDialog(_e));
	}

	// Drops the widget pointers, so reports from several widgets appear as one sequence in the
	// order they were made.
	std::vector<int> values() const {
		std::vector<int> v;
		for (const auto &a : _dialog->actions)
			v.push_back(a.second);
		return v;
	}

	// Reads the screen buffer row by row without a range check, so x and y must lie on the screen.
	byte pixel(int x, int y) { return _e->_screen->getScreen()[y * Sword2::SCREEN_WIDTH + x]; }

	Rig _rig;
	Sword2::Sword2Engine *_e = nullptr;
	// Members are destroyed in reverse order, so the dialog goes before the rig its engine came
	// from. Keep it declared last.
	std::unique_ptr<RecordingDialog> _dialog;
};

KeyboardEvent key(uint16 ascii) {
	KeyboardEvent k = { true, ascii, ascii, 0 };
	return k;
}

} // End of anonymous namespace

TEST_F(Sword2ControlsTest, FontMeasuresOverlappingCharactersAndDrawsCentred) {
	ControlFont font(_e, kFont);
	const byte ab[] = "AB";
	const byte withControl[] = "A\x01" "B";
	// Each of the two characters counts for its width less an overlap of 2: (10 - 2) + (12 - 2) =
	// 18. The control character in the second string adds nothing, not even a negative overlap.
	EXPECT_EQ(18, font.textWidth(ab));
	EXPECT_EQ(18, font.textWidth(withControl));
	// A text id holds the resource number in the upper 16 bits and the line number in the lower
	// 16.
	EXPECT_EQ(18, font.textWidth((uint32)(kTexts << 16 | 1)));
	// Codes past the font and below 32 are blank.
	EXPECT_EQ(0, font.charWidth(200));
	EXPECT_EQ(0, font.charWidth(10));
	EXPECT_EQ(6, font.charHeight('A'));

	// Centring uses the measured 18, so the text starts at 100 - 18 / 2 = 91. 'A' covers columns
	// 91 to 100 and 'B' covers 99 to 110, one overlap of 2 beyond the measured end.
	font.drawText(kTexts << 16 | 0, 100, 200, Sword2::kTextCentre);
	EXPECT_NE(50, pixel(90, 202));
	EXPECT_EQ(50, pixel(91, 202));
	// 'B' starts 8 pixels on, over the last two columns of 'A'.
	EXPECT_EQ(51, pixel(99, 202));
	EXPECT_EQ(51, pixel(110, 202));
	EXPECT_NE(51, pixel(111, 202));

	// Right aligned: it ends (with its overlap) at x.
	font.drawText(withControl, 300, 300, Sword2::kTextRight);
	// The start is 300 - 18 = 282, again from the measured width.
	EXPECT_EQ(50, pixel(282, 302));
	EXPECT_NE(50, pixel(281, 302));
}

TEST_F(Sword2ControlsTest, LabelsAreCutToTheBuffer) {
	ControlFont font(_e, kFont);
	byte buf[Sword2::kControlTextSize + 8];
	// The fill makes an overrun visible: the byte just past the label's buffer must still be 0xee
	// after 100 characters were asked for. The text that remains is 63 characters and its
	// terminating zero.
	memset(buf, 0xee, sizeof(buf));
	font.loadText(kTexts << 16 | 2, buf);
	EXPECT_EQ(63u, strlen((const char *)buf));
	EXPECT_EQ(0xee, buf[Sword2::kControlTextSize]);
}

TEST_F(Sword2ControlsTest, HitAreasAndTheWidgetLimit) {
	Widget *none = new Widget(_dialog.get(), 1);
	EXPECT_TRUE(_dialog->addWidget(none));
	// A widget without a hit area contains no point, not even the origin.
	EXPECT_FALSE(none->containsPoint(-1, -1));
	EXPECT_FALSE(none->containsPoint(0, 0));
	Widget *w = new Widget(_dialog.get(), 1);
	_dialog->addWidget(w);
	w->setHitArea(10, 20, 5, 4);
	// The area runs from its corner up to, but not including, corner plus size: columns 10 to 14
	// and rows 20 to 23.
	EXPECT_TRUE(w->containsPoint(10, 20));
	EXPECT_TRUE(w->containsPoint(14, 23));
	EXPECT_FALSE(w->containsPoint(15, 20));
	EXPECT_FALSE(w->containsPoint(10, 24));
	// Starts at 2 because two widgets were added above, which fills the dialog exactly.
	for (int i = 2; i < Sword2::kMaxDialogWidgets; i++)
		EXPECT_TRUE(_dialog->addWidget(new Widget(_dialog.get(), 1)));
	// This one stands on the stack because the dialog is expected to refuse it.
	Widget extra(_dialog.get(), 1);
	EXPECT_FALSE(_dialog->addWidget(&extra));
}

TEST_F(Sword2ControlsTest, ButtonActsOnlyWhenReleasedOnIt) {
	Sword2::Button *b = new Sword2::Button(_dialog.get());
	_dialog->addWidget(b);
	b->makeStateImages(kButtonAnim, 243, 214);
	b->setHitArea(243, 214, 24, 24);
	b->mousePressed(250, 220);
	EXPECT_EQ(1, b->getState());
	// The pressed image is painted at once.
	EXPECT_EQ(61, pixel(250, 220));
	b->mouseReleased(250, 220);
	EXPECT_EQ(0, b->getState());
	EXPECT_EQ(std::vector<int>({ 0 }), values());
	// Leaving the button cancels the press, so the later release adds no second report even though
	// it falls on the button.
	b->mousePressed(250, 220);
	b->mouseLeft();
	b->mouseReleased(250, 220);
	EXPECT_EQ(1u, _dialog->actions.size());
}

TEST_F(Sword2ControlsTest, ScrollButtonRepeatsWhileHeld) {
	Sword2::ScrollButton *b = new Sword2::ScrollButton(_dialog.get());
	_dialog->addWidget(b);
	b->mousePressed(0, 0);
	std::vector<int> at;
	for (int t = 1; t <= 40; t++) {
		const size_t before = _dialog->actions.size();
		b->tick();
		if (_dialog->actions.size() != before)
			at.push_back(t);
	}
	// The press itself reports once. The first repeat comes on tick 20 and then one on every
	// fourth tick, which makes six by tick 40 and seven reports in all.
	EXPECT_EQ(std::vector<int>({ 20, 24, 28, 32, 36, 40 }), at);
	EXPECT_EQ(7u, _dialog->actions.size());
	b->mouseReleased(0, 0);
	b->tick();
	EXPECT_EQ(7u, _dialog->actions.size());
}

TEST_F(Sword2ControlsTest, SwitchFlipsOnReleaseAndRevertsWhenDraggedOff) {
	// State is the frame shown and value is the logical setting; they differ for a reversed
	// switch. The report carries the state: a reversed switch turned on reports 0 while its value
	// is true.
	struct Case {
		bool reversed;
		bool startOn;
		bool dragOff;
		int stateAfter;
		bool valueAfter;
		std::vector<int> actions;
	};
	const Case cases[] = {
		{ false, false, false, 1, true, { 1 } },
		{ false, true, false, 0, false, { 0 } },
		// Dragged off while off: back to the off image, nothing sent.
		{ false, false, true, 0, false, {} },
		// Dragged off while on: the on image stays.
		{ false, true, true, 1, true, {} },
		// Reversed: the on position is frame 0.
		{ true, false, false, 0, true, { 0 } },
		{ true, false, true, 1, false, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.reversed << c.startOn << c.dragOff);
		// The dialog is shared by all the cases, so earlier reports must be cleared.
		_dialog->actions.clear();
		Sword2::Switch *s = new Sword2::Switch(_dialog.get());
		_dialog->addWidget(s);
		if (c.reversed)
			s->reverseStates();
		s->setValue(c.startOn);
		s->mousePressed(0, 0);
		if (c.dragOff)
			s->mouseLeft();
		s->mouseReleased(0, 0);
		EXPECT_EQ(c.stateAfter, s->getState());
		EXPECT_EQ(c.valueAfter, s->getValue());
		EXPECT_EQ(c.actions, values());
	}
}

TEST_F(Sword2ControlsTest, SliderMapsValuesToTheKnobAndBack) {
	// The knob travels the width less 38. With width 170 that is 132 pixels, so value 128 of 256
	// stands at 128 * 132 / 256 = 66. Going back, the value is rounded to the nearest: offset 1
	// gives 256 / 132 = 1.94, hence 2, and offset 4 of 100 gives 0.64, hence 1.
	struct Case {
		int maxValue, width, step;
		int value, knobOffset;
		int dragToOffset, draggedValue;
	};
	const Case cases[] = {
		{ 256, 170, 25, 128, 66, 1, 2 },
		{ 16, 138, 3, 0, 0, 50, 8 },
		{ 16, 138, 3, 0, 0, 4, 1 },
		// Past the end: the knob stops at the track's end.
		{ 3, 170, 1, 1, 44, 500, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.maxValue << " " << c.dragToOffset);
		_dialog->actions.clear();
		Sword2::Slider *s = new Sword2::Slider(_dialog.get(), nullptr, c.maxValue, 309, 161, c.width, 27, c.step);
		_dialog->addWidget(s);
		s->setValue(c.value);
		EXPECT_EQ(309 + c.knobOffset, s->knobX());
		// The knob is grabbed 5 pixels in and the move adds the same 5, so the knob's left edge
		// lands on dragToOffset. Neither setValue nor the press reports anything; the single
		// report comes from the drag.
		s->mousePressed(s->knobX() + 5, 170);
		s->mouseMoved(309 + c.dragToOffset + 5, 170);
		EXPECT_EQ(c.draggedValue, s->getValue());
		EXPECT_EQ(c.draggedValue, s->getTargetValue());
		EXPECT_EQ(std::vector<int>({ c.draggedValue }), values());
		// Released anywhere, further moves do nothing.
		s->mouseReleasedAnywhere(0, 0);
		s->mouseMoved(309, 170);
		EXPECT_EQ(c.draggedValue, s->getValue());
	}
}

TEST_F(Sword2ControlsTest, SliderStepsItsTargetAndGlidesThere) {
	Sword2::Slider *s = new Sword2::Slider(_dialog.get(), nullptr, 256, 309, 161, 170, 27, 25);
	_dialog->addWidget(s);
	// The knob position is cut, not rounded: 240 * 132 / 256 = 123.75 gives 309 + 123 = 432.
	s->setValue(240);
	// A press on the track right of the knob raises the target by the step, 240 + 25 = 265, held
	// to the maximum of 256. Only the target changes now; the ticks move the knob.
	s->mousePressed(478, 170);
	EXPECT_EQ(256, s->getTargetValue());
	s->mousePressed(478, 170);
	EXPECT_EQ(256, s->getTargetValue());
	// From 240 (knob at 432) to 441: 4, 4, then 1 pixel.
	std::vector<int> knob;
	for (int i = 0; i < 4; i++) {
		s->tick();
		knob.push_back(s->knobX());
	}
	EXPECT_EQ(std::vector<int>({ 436, 440, 441, 441 }), knob);
	EXPECT_EQ(256, s->getValue());
	EXPECT_EQ(256, values().back());

	s->setValue(10);
	// The knob stands at 314, so this press is left of it: 10 - 25 is held at 0.
	s->mousePressed(309, 170);
	EXPECT_EQ(0, s->getTargetValue());
}

TEST_F(Sword2ControlsTest, SlotSelectsEditsAndFiltersKeys) {
	ControlFont font(_e, kFont);
	Sword2::Slot *save = new Sword2::Slot(_dialog.get(), Sword2::Slot::kSave);
	Sword2::Slot *restore = new Sword2::Slot(_dialog.get(), Sword2::Slot::kRestore);
	_dialog->addWidget(save);
	_dialog->addWidget(restore);
	save->setFont(&font);
	restore->setFont(&font);

	save->mousePressed(0, 0);
	EXPECT_TRUE(values().empty()) << "not clickable yet";
	save->setClickable(true);
	save->mousePressed(0, 0);
	save->mousePressed(0, 0);
	EXPECT_EQ(std::vector<int>({ -1, -5 }), values()) << "a selected save slot stays selected";
	EXPECT_EQ(1, save->getState());

	_dialog->actions.clear();
	restore->setClickable(true);
	restore->mousePressed(0, 0);
	restore->mousePressed(0, 0);
	restore->wheelUp(0, 0);
	restore->wheelDown(0, 0);
	// Pressing a selected restore slot again deselects it, unlike the save slot above.
	EXPECT_EQ(std::vector<int>({ -1, -2, -4, -3 }), values());

	_dialog->actions.clear();
	save->keyPressed(key('A'));
	save->tick();
	EXPECT_TRUE(values().empty()) << "not editable";
	save->setEditable(true);
	// Only 'A', backspace (8) and 'Z' get through. '~' is a printable character but its glyph has
	// no width, 200 lies past the font, and 27 is Escape. The tick then adds -6, which a slot that
	// is not editable does not send.
	for (int k : { (int)'A', (int)'~', 8, 200, 27, (int)'Z' })
		save->keyPressed(key((uint16)k));
	save->tick();
	EXPECT_EQ(std::vector<int>({ 'A', 8, 'Z', -6 }), values());
}

// A slot's text stands 16 pixels in and 4 down, two more when pressed; a
// slot being edited leaves its text to the editor.
TEST_F(Sword2ControlsTest, ASlotsTextMovesDownWhenPressed) {
	ControlFont font(_e, kFont);
	struct Case {
		const char *name;
		bool pressed, editable;
		int textTop;  // -1: no text
	} cases[] = { { "up", false, false, 54 }, { "pressed", true, false, 56 }, { "edited", true, true, -1 } };
	// The slots share one place on the screen, so painting a slot's image must cover the text left
	// by the case before. The last case relies on this to find no text.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Sword2::Slot *slot = new Sword2::Slot(_dialog.get(), Sword2::Slot::kRestore);
		_dialog->addWidget(slot);
		slot->makeStateImages(kButtonAnim, 100, 50);
		slot->setFont(&font);
		slot->setText("A");
		slot->setEditable(c.editable);
		slot->setState(c.pressed ? 1 : 0);
		slot->paint();
		// 'A' is 10 wide and 6 high in colour 50; the slot's images are 60 and 61.
		int top = -1;
		// Column 121 lies inside the 'A', which covers 116 to 125, and the rows scanned are those
		// of the 24 pixel high image.
		for (int y = 50; y < 74 && top < 0; y++)
			if (pixel(121, y) == 50)
				top = y;
		EXPECT_EQ(c.textTop, top);
		if (top >= 0) {
			EXPECT_EQ(50, pixel(116, top));
			EXPECT_NE(50, pixel(115, top));
		}
	}
}

TEST_F(Sword2ControlsTest, TheLoopEndsOnTheKeyCodesOfEscapeAndReturn) {
	// The key code decides, not the character the key types.
	const struct {
		const char *name;
		int keycode;
		uint16 ascii;
		int result;
	} cases[] = {
		{ "escape without a character", Common::KEYCODE_ESCAPE, 0, 0 },
		{ "return without a character", Common::KEYCODE_RETURN, 0, 1 },
		{ "line feed", 10, 10, 1 },
		// A key that types a carriage return but is no Return key.
		{ "other key typing 13", Common::KEYCODE_KP_ENTER, 13, -1 },
	};
	TestSystem &sys = sword2System();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Sword2::Dialog dialog(_e);
		int passes = 0;
		// The hook runs while the loop waits. It sends the key on the first pass and asks to quit
		// after 20, so a key that does not end the loop cannot hang the test; more than 20 passes
		// is how that case is recognised.
		sys.setDelayHook([&](uint) {
			if (++passes == 1)
				sys.pushEvent(TestSystem::keyDown(c.keycode, c.ascii));
			if (passes > 20)
				_e->requestQuit();
		});
		const int result = dialog.runModal();
		// The hook refers to locals of this case, so it must be removed before they go out of
		// scope.
		sys.setDelayHook(nullptr);
		if (c.result < 0) {
			EXPECT_GT(passes, 20);
		} else {
			EXPECT_EQ(c.result, result);
			EXPECT_LT(passes, 20);
		}
		// The quit request would otherwise carry over and end the next case's loop.
		_e->_quitRequested = false;
	}
}

TEST_F(Sword2ControlsTest, ModalLoopFeedsTheWidgetsFromInput) {
	Sword2::Button *b = new Sword2::Button(_dialog.get());
	_dialog->addWidget(b);
	b->makeStateImages(kButtonAnim, 243, 214);
	b->setHitArea(243, 214, 24, 24);

	TestSystem &sys = sword2System();
	auto event = [](Common::EventType type, int x, int y) { return TestSystem::mouseEvent(type, (int16)x, (int16)y); };
	Common::Event esc;
	esc.type = Common::kEventKeyDown;
	esc.kbd.ascii = 27;
	esc.kbd.keycode = Common::KEYCODE_ESCAPE;
	esc.kbd.flags = 0;
	// One event a pass: onto the button, press, release, escape.
	std::vector<Common::Event> script = { event(Common::kEventMouseMove, 250, 220),
		                                  event(Common::kEventLeftButtonDown, 250, 220),
		                                  event(Common::kEventLeftButtonUp, 250, 220), esc };
	size_t next = 0;
	int passes = 0;
	sys.setDelayHook([&](uint) {
		passes++;
		if (next < script.size())
			sys.pushEvent(script[next++]);
		if (passes > 50)
			_e->requestQuit();
	});
	// A nonzero filter, so that the check at the end can tell whether the loop hands it back as it
	// was.
	_e->_inputFilter = 0xff;
	const int result = _dialog->runModal();
	sys.setDelayHook(nullptr);
	EXPECT_EQ(0, result);
	EXPECT_EQ(std::vector<int>({ 0 }), values());
	EXPECT_LT(passes, 50);
	EXPECT_EQ(0xffu, _e->_inputFilter);
}
