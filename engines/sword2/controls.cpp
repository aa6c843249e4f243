/*
 * Runs the modal dialogs of the control panel: two-button questions, the save and restore list,
 * and the options. Dialog::runModal polls mouse and keyboard once a pass, hands mouse events to
 * the widget under the pointer and then ticks the whole set. Widgets report through action(), the
 * dialogs answer in widgetAction, and finish() ends the loop. A dialog deletes the widgets added
 * to it, while a widget may draw with surfaces borrowed from another, so the lender's images must
 * be made first. The scroll position of the slot list is shared by the save and restore dialogs
 * and outlives them.
 */
#include "engines/sword2/controls.h"

#include "common/system.h"
#include "common/util.h"
#include "sound/mixer.h"
#include "engines/sword2/header.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// The control panel's palette.
const int32 kPanelPalette = 261;
// The mouse reports y from the top of the game area.
const int kGameAreaTop = 40;
// The tick counters further down count passes of the modal loop, so changing this delay also
// changes the repeat rate of held arrows, the speed of sliding knobs and the blinking of the edit
// cursor.
const uint32 kDialogPassMillis = 20;
// Key codes that end a dialog: Escape cancels, Return (or a line feed)
// confirms.
const int kKeyEscape = 27;
const int kKeyReturn = 13;
const int kKeyLineFeed = 10;

// Each call has to be paired with a releaseResource of the same number. What points into the data,
// such as frame pixels or text lines, must be used or copied before that release.
ResourceData openData(Sword2Engine *vm, uint32 res) {
	ResourceData r = { vm->_resman->openResource(res), vm->_resman->fetchLen(res), res };
	return r;
}

} // End of anonymous namespace

// The font.

ControlFont::ControlFont(Sword2Engine *vm, uint32 fontRes) : _vm(vm) {
	// Zeroed entries stand for characters without a picture: drawText tests for null pixels and
	// draws nothing for them.
	memset(_glyphs, 0, sizeof(_glyphs));
	const ResourceData font = openData(vm, fontRes);
	const uint32 frames = animHeaderOf(font).frameCount;
	if (frames < kGlyphs)
		warning("Font %u has %u characters: codes from %u on are left blank", fontRes, frames, 32 + frames);
	// Frame i holds character code 32 + i, so the space is frame 0 and 'A' (65) is frame 33. A
	// font with fewer frames fills just the start of the table.
	for (uint32 i = 0; i < kGlyphs && i < frames; i++) {
		SpriteDesc s;
		memset(&s, 0, sizeof(s));
		byte *data;
		const FrameHead head = animFrameHeader(font, i, data, s.dataSize);
		s.width = head.width;
		s.height = head.height;
		s.data = data;
		s.drawFlags = RDSPR_NOCOMPRESSION | RDSPR_TRANS;
		// The sizes are stored after the surface is made, so a character that fails here keeps a
		// width of zero and the loop goes on with the next one.
		if (vm->_screen->makeSurface(&s, _glyphs[i].surface) != DRAW_OK) {
			warning("Character %u of font %u does not fit its resource", 32 + i, fontRes);
			continue;
		}
		_glyphs[i].width = head.width;
		_glyphs[i].height = head.height;
	}
	// The sprites above pointed straight into the font resource, so it can be released no earlier
	// than after the last surface is made.
	vm->_resman->releaseResource(fontRes);
}

ControlFont::~ControlFont() {
	for (Glyph &g : _glyphs)
		_vm->_screen->freeSurface(g.surface);
}

// The upper 16 bits of a text id are the resource and the lower 16 the line in it. The text starts
// after the two leading bytes of the line. buf must have room for kControlTextSize bytes; the
// result is a terminated copy, which stays valid after the resource is released.
void ControlFont::loadText(uint32 textId, byte *buf) {
	const uint32 res = textId >> 16;
	const ResourceData text = openData(_vm, res);
	const byte *line = _vm->textLineOf(text, textId & 0xffff) + 2;
	// Longer labels are cut: the panel has no room for them anyway.
	const size_t len = MIN<size_t>(strlen((const char *)line), kControlTextSize - 1);
	memcpy(buf, line, len);
	buf[len] = 0;
	_vm->_resman->releaseResource(res);
}

// Characters are set two pixels closer than their width: widths of 10 and 12 add up to 18. Codes
// below 32 take no space. The sum must follow the same steps as drawText, or right-aligned and
// centred text would be misplaced.
int ControlFont::textWidth(const byte *text) const {
	int width = 0;
	for (; *text; text++)
		if (*text >= 32)
			width += charWidth(*text) - 2;
	return width;
}

int ControlFont::textWidth(uint32 textId) {
	byte text[kControlTextSize];
	loadText(textId, text);
	return textWidth(text);
}

// x is the left edge, the right edge or the middle of the text, depending on the alignment. A text
// 40 pixels wide, centred on 310, starts at 290.
void ControlFont::drawText(const byte *text, int x, int y, int alignment) {
	if (alignment == kTextRight)
		x -= textWidth(text);
	else if (alignment == kTextCentre)
		x -= textWidth(text) / 2;
	for (; *text; text++) {
		if (*text < 32)
			continue;
		const Glyph &g = _glyphs[*text - 32];
		if (g.surface.pixels) {
			// The descriptor carries just the place and size here; the pixels come from the
			// glyph's surface.
			SpriteDesc s;
			memset(&s, 0, sizeof(s));
			s.x = (int16)x;
			s.y = (int16)y;
			s.width = (uint16)g.width;
			s.height = (uint16)g.height;
			_vm->_screen->drawSurface(&s, g.surface, nullptr);
		}
		x += g.width - 2;
	}
}

// The line is read from its resource again on each call, so nothing stays open between two paints.
void ControlFont::drawText(uint32 textId, int x, int y, int alignment) {
	byte text[kControlTextSize];
	loadText(textId, text);
	drawText(text, x, y, alignment);
}

// The dialog.

Dialog::Dialog(Sword2Engine *vm) : _numWidgets(0), _finished(false), _result(0), _vm(vm) {
	memset(_widgets, 0, sizeof(_widgets));
	vm->_screen->setFullPalette(kPanelPalette);
	vm->_screen->clearGameArea();
	vm->_screen->showFrame(true);
	vm->_mouse->setCursor(NORMAL_MOUSE_ID);
}

// Destructors of derived dialogs have already run, so their fonts are gone by now. Widgets go in
// the order they were added, which may free a lender before its borrowers; that works because a
// borrower does not touch a surface it does not own.
Dialog::~Dialog() {
	for (int i = 0; i < _numWidgets; i++)
		delete _widgets[i];
	_vm->_screen->clearGameArea();
	_vm->_screen->showFrame(true);
}

// An accepted widget belongs to the dialog, which deletes it. The order of adding is also the
// paint order, so a background panel has to come first. With the table full, nothing is taken and
// the result is false.
bool Dialog::addWidget(Widget *widget) {
	if (_numWidgets >= kMaxDialogWidgets) {
		warning("A dialog holds at most %d widgets", kMaxDialogWidgets);
		return false;
	}
	_widgets[_numWidgets++] = widget;
	return true;
}

void Dialog::paint() {
	_vm->_screen->clearGameArea();
	for (int i = 0; i < _numWidgets; i++)
		_widgets[i]->paint();
}

// This just sets the flag: the current pass of runModal still runs to its end, so widgets can get
// further calls after it.
void Dialog::finish(int result) {
	_result = result;
	_finished = true;
}

// Searched from the last widget added, so that where areas overlap, the one painted on top gets
// the mouse.
Widget *Dialog::widgetAt(int x, int y) const {
	for (int i = _numWidgets - 1; i >= 0; i--)
		if (_widgets[i]->containsPoint(x, y))
			return _widgets[i];
	return nullptr;
}

// Nothing sets _finished back, so a dialog object is good for one run; to ask again, build a new
// one, as StartDialog does. The input filter is lifted for the run and put back at the end.
int Dialog::runModal() {
	const uint32 oldFilter = _vm->setInputFilter(0);
	paint();
	// No hit area contains (-1, -1), so in the first pass a widget already under the pointer is
	// told that the mouse has entered.
	int oldX = -1, oldY = -1;
	while (!_finished) {
		_vm->_mouse->animateBars();
		_vm->_screen->showFrame(false);
		const int newX = _vm->_mouse->positionX();
		// Widgets use screen coordinates: a mouse y of 174 becomes 214, the top row of the OK
		// button in MiniDialog.
		const int newY = _vm->_mouse->positionY() + kGameAreaTop;
		const MouseEvent *me = _vm->takeMouseEvent();
		const KeyboardEvent *ke = _vm->takeKey();
		if (ke) {
			if (ke->keycode == kKeyEscape)
				finish(0);
			else if (ke->keycode == kKeyReturn || ke->keycode == kKeyLineFeed)
				finish(1);
		}

		// Both positions are looked up in the present layout, because an action in the pass before
		// may have moved widgets, as scrolling does with the slots.
		Widget *oldWidget = widgetAt(oldX, oldY);
		Widget *newWidget = widgetAt(newX, newY);
		if (oldWidget && oldWidget != newWidget)
			oldWidget->mouseLeft();
		if (newWidget) {
			if (newWidget != oldWidget)
				newWidget->mouseEntered();
			if (me) {
				switch (me->buttons) {
				case RD_LEFTBUTTONDOWN:
					newWidget->mousePressed(newX, newY);
					break;
				case RD_LEFTBUTTONUP:
					newWidget->mouseReleased(newX, newY);
					break;
				case RD_WHEELUP:
					newWidget->wheelUp(newX, newY);
					break;
				case RD_WHEELDOWN:
					newWidget->wheelDown(newX, newY);
					break;
				default:
					break;
				}
			}
		}
		// These calls go to the whole set, wherever the pointer is: a slider being dragged must
		// follow the mouse outside its own area, and ticks drive repeating arrows, gliding knobs
		// and the edit cursor. The widget under the pointer has had its own mouseReleased before
		// this loop.
		for (int i = 0; i < _numWidgets; i++) {
			if (me && me->buttons == RD_LEFTBUTTONUP)
				_widgets[i]->mouseReleasedAnywhere(newX, newY);
			if (newX != oldX || newY != oldY)
				_widgets[i]->mouseMoved(newX, newY);
			if (ke)
				_widgets[i]->keyPressed(*ke);
			_widgets[i]->tick();
		}
		oldX = newX;
		oldY = newY;
		_vm->system()->delayMillis(kDialogPassMillis);
		// Quitting the program counts as a cancel, so the code that follows a confirmed dialog,
		// such as saving or restarting, does not run.
		if (_vm->shouldQuit())
			finish(0);
	}
	_vm->setInputFilter(oldFilter);
	return _result;
}

// The widget base.

Widget::Widget(Dialog *parent, int states)
    : _vm(parent->engine()), _parent(parent), _numStates(states), _state(0), _top(-1), _left(-1), _bottom(-1),
      _right(-1) {
	// Zeroed memory means null pixels and no ownership, so a state that never gets an image paints
	// nothing and the destructor leaves it alone.
	_images = (SpriteDesc *)calloc(states, sizeof(SpriteDesc));
	_surfaces = (StateSurface *)calloc(states, sizeof(StateSurface));
}

Widget::~Widget() {
	for (int i = 0; i < _numStates; i++)
		if (_surfaces[i].owned)
			_vm->_screen->freeSurface(_surfaces[i].surface);
	free(_images);
	free(_surfaces);
}

void Widget::paint(const Common::Rect *clipRect) {
	const Surface &surface = _surfaces[_state].surface;
	if (surface.pixels)
		_vm->_screen->drawSurface(&_images[_state], surface, clipRect);
}

// Turns one animation frame into a surface for the given state; a state out of range is ignored.
// The flip flag belongs to the frame, the blend and compression to the whole animation.
void Widget::makeStateImage(int state, uint32 animRes, int x, int y, uint32 frame) {
	if (state < 0 || state >= _numStates)
		return;
	const ResourceData anim = openData(_vm, animRes);
	const AnimHead head = animHeaderOf(anim);
	const FrameEntry entry = animFrameEntry(anim, frame);
	byte *data;
	SpriteDesc &s = _images[state];
	const FrameHead frameHead = animFrameHeader(anim, frame, data, s.dataSize);
	s.x = (int16)x;
	s.y = (int16)y;
	s.width = frameHead.width;
	s.height = frameHead.height;
	s.scale = 0;
	s.blend = head.blend;
	s.data = data;
	s.drawFlags = RDSPR_TRANS;
	if (entry.flags & FRAME_FLIPPED)
		s.drawFlags |= RDSPR_FLIP;
	if (head.compression == ANIM_UNCOMPRESSED)
		s.drawFlags |= RDSPR_NOCOMPRESSION;
	else if (head.compression == ANIM_RLE256 || head.compression == ANIM_RLE16)
		s.drawFlags |= RDSPR_RLE256;
	// Making a state again frees the surface it owned before. A surface that other widgets borrow
	// must therefore not be remade, as they would keep drawing from the freed one.
	StateSurface &ss = _surfaces[state];
	if (ss.owned)
		_vm->_screen->freeSurface(ss.surface);
	ss.owned = _vm->_screen->makeSurface(&s, ss.surface) == DRAW_OK;
	if (!ss.owned)
		warning("Frame %u of animation %u does not fit its resource", frame, animRes);
	// The surface holds the pixels now; the resource may go.
	s.data = nullptr;
	s.dataSize = 0;
	_vm->_resman->releaseResource(animRes);
}

// State i gets frame i, so the animation needs at least as many frames as the widget has states.
// The four-state preview of the options dialog uses frames 0 to 3.
void Widget::makeStateImages(uint32 animRes, int x, int y) {
	for (int i = 0; i < _numStates; i++)
		makeStateImage(i, animRes, x, y, i);
}

// Copies the descriptor with a new position and borrows the surface. The other widget needs its
// image beforehand, since later changes to it do not come through, and it must live as long as
// this one paints. Use it for a state without a surface of its own, because nothing is freed here.
void Widget::shareStateImage(const Widget *other, int state, int x, int y) {
	if (state < 0 || state >= _numStates || state >= other->_numStates)
		return;
	_images[state] = other->_images[state];
	_images[state].x = (int16)x;
	_images[state].y = (int16)y;
	_surfaces[state].surface = other->_surfaces[state].surface;
	_surfaces[state].owned = false;
}

void Widget::shareStateImages(const Widget *other, int x, int y) {
	for (int i = 0; i < _numStates; i++)
		shareStateImage(other, i, x, y);
}

// The right and bottom edges are exclusive: x 243 with a width of 24 covers 243 to 266.
void Widget::setHitArea(int x, int y, int width, int height) {
	_top = (int16)y;
	_left = (int16)x;
	_bottom = (int16)(y + height);
	_right = (int16)(x + width);
}

// _left stays -1 until setHitArea is called. Testing it keeps panels and other plain pictures from
// catching the mouse.
bool Widget::containsPoint(int x, int y) const {
	return _left >= 0 && _left <= x && x < _right && _top <= y && y < _bottom;
}

const Common::Rect Widget::hitArea() const {
	return Common::Rect(_left, _top, _right, _bottom);
}

// Images of all states move together, so a later change of state does not make the widget jump.
// The hit area keeps its height.
void Widget::moveTo(int y) {
	for (int i = 0; i < _numStates; i++)
		_images[i].y = (int16)y;
	const int16 height = (int16)(_bottom - _top);
	_top = (int16)y;
	_bottom = (int16)(y + height);
}

// Repaints on a real change alone. A caller that alters something else, such as a slot's text, has
// to call paint itself.
void Widget::setState(int state) {
	if (state == _state || state < 0 || state >= _numStates)
		return;
	_state = state;
	paint();
}

// The widget kinds.

void Button::mouseReleased(int x, int y) {
	// A release counts only while the button is shown pressed. It is drawn released again before
	// the action, which may end the dialog or repaint it.
	if (_state == 0)
		return;
	setState(0);
	action(0);
}

// Unlike a plain Button, this acts on the press, and the counter starts anew so that holding
// begins with the full delay.
void ScrollButton::mousePressed(int x, int y) {
	setState(1);
	action(0);
	_holdCounter = 0;
}

// The counter must pass 16 and be a multiple of 4, so the first repeat comes at 20, then at 24, 28
// and so on. At 20 ms a pass that is a wait of about 400 ms and then a step about every 80 ms,
// plus drawing time.
void ScrollButton::tick() {
	if (_state == 0)
		return;
	_holdCounter++;
	if (_holdCounter > 16 && _holdCounter % 4 == 0)
		action(0);
}

// Changes value and picture without calling action, so a dialog can set a switch from its own
// widgetAction without being called back.
void Switch::setValue(bool value) {
	_value = value;
	setState(value ? _downState : _upState);
}

// Leaving a held switch gives up the click. One that was on already shows its down picture, so
// just the off case needs the picture put back; a later release does nothing.
void Switch::mouseLeft() {
	if (_holding && !_value)
		setState(_upState);
	_holding = false;
}

void Switch::mousePressed(int x, int y) {
	_holding = true;
	setState(_downState);
}

// The action gets the state, not the value. For a switch with reversed states, turning it on
// therefore reports 0, which OptionsDialog::widgetAction relies on for the music.
void Switch::mouseReleased(int x, int y) {
	if (!_holding)
		return;
	_holding = false;
	_value = !_value;
	setState(_value ? _downState : _upState);
	action(_state);
}

// The background is borrowed, not owned; it is what paint uses to wipe the knob's old place. A
// maximum of at least 1 keeps posFromValue from dividing by zero.
Slider::Slider(Dialog *parent, Widget *background, int maxValue, int x, int y, int width, int height, int step)
    : Widget(parent, 1), _background(background), _dragging(false), _value(0), _targetValue(0),
      _maxValue(MAX(maxValue, 1)), _valueStep(MAX(step, 1)), _dragOffset(0) {
	setHitArea(x, y, width, height);
}

// The knob's left edge travels the width of the area less the knob itself. With a maximum of 3,
// value 1 puts it a third of the way along, rounded down to a pixel.
int Slider::posFromValue(int value) const {
	return _left + (value * (_right - _left - kSliderKnobWidth)) / _maxValue;
}

// The reverse of posFromValue, rounded to the nearest value: with a maximum of 3, a knob halfway
// gives 1.5 + 0.5, so 2. An area no wider than the knob gives 0.
int Slider::valueFromPos(int x) const {
	const int travel = _right - _left - kSliderKnobWidth;
	if (travel <= 0)
		return 0;
	return (int)((double)_maxValue * (x - _left) / travel + 0.5);
}

// The value is kept as given and not read back from the knob: the volume sliders put 256 steps on
// fewer than 170 pixels, so a pixel covers more than one value. No action is called and nothing is
// painted.
void Slider::setValue(int value) {
	_value = _targetValue = CLIP(value, 0, _maxValue);
	_images[0].x = (int16)posFromValue(_value);
}

void Slider::paint(const Common::Rect *clipRect) {
	if (_background) {
		const Common::Rect area = hitArea();
		_background->paint(&area);
	}
	Widget::paint(clipRect);
}

// A press beside the knob just shifts the target, and tick moves the knob there. Counting from the
// target lets quick presses add up. With a step of 25 and a maximum of 256, a target of 10 goes
// down to 0 and one of 240 goes up to 256.
void Slider::mousePressed(int x, int y) {
	const int knob = _images[0].x;
	if (x < knob) {
		_targetValue = _targetValue < _valueStep ? 0 : _targetValue - _valueStep;
	} else if (x < knob + kSliderKnobWidth) {
		_dragging = true;
		_dragOffset = x - knob;
	} else {
		_targetValue = _targetValue < _maxValue - _valueStep ? _targetValue + _valueStep : _maxValue;
	}
}

void Slider::mouseMoved(int x, int y) {
	if (!_dragging)
		return;
	// Subtracting the offset keeps the grabbed point of the knob under the pointer; the clamp
	// stops the knob at the ends however far the mouse goes.
	const int knob = CLIP(x - _dragOffset, (int)_left, MAX((int)_left, _right - kSliderKnobWidth));
	_images[0].x = (int16)knob;
	const int value = valueFromPos(knob);
	if (value != _value) {
		// The target follows the drag, so that tick does not pull the knob back to an earlier goal
		// afterwards.
		_value = _targetValue = value;
		action(value);
	}
	paint();
}

// Moves the knob up to four pixels a pass and stops exactly on the goal: from 320 to a goal of 322
// it takes a step of two. Values passed on the way are reported too, so the music volume glides
// instead of jumping. The target stays untouched, or the movement would end early.
void Slider::tick() {
	if (_dragging)
		return;
	const int goal = posFromValue(_targetValue);
	const int knob = _images[0].x;
	if (knob == goal)
		return;
	_images[0].x = (int16)(knob < goal ? MIN(knob + 4, goal) : MAX(knob - 4, goal));
	const int value = valueFromPos(_images[0].x);
	if (value != _value) {
		_value = value;
		action(value);
	}
	paint();
}

Slot::Slot(Dialog *parent, int mode)
    : Widget(parent, 2), _mode(mode), _font(nullptr), _clickable(false), _editable(false) {
	_text[0] = 0;
}

void Slot::setText(const char *text) {
	strncpy((char *)_text, text, kControlTextSize - 1);
	// strncpy writes no terminator when it cuts the text, so the last byte is set by hand.
	_text[kControlTextSize - 1] = 0;
}

// A slot being edited paints its picture alone; SaveRestoreDialog::drawEditBuffer puts the typed
// text over it. A selected slot's text sits two pixels lower, at y + 6, which is also where the
// edit buffer is drawn.
void Slot::paint(const Common::Rect *clipRect) {
	Widget::paint(clipRect);
	if (!_editable && _font)
		_font->drawText(_text, _images[_state].x + 16, _images[_state].y + 4 + 2 * _state);
}

// kSelected has to come before kStartEditing: it records the slot number that editing needs, and
// its handling switches the virtual keyboard off, which editing then switches on. A second click
// deselects a slot when restoring and does nothing when saving.
void Slot::mousePressed(int x, int y) {
	if (!_clickable)
		return;
	if (_state == 0) {
		setState(1);
		action(kSelected);
		if (_mode == kSave)
			action(kStartEditing);
	} else if (_mode == kRestore) {
		setState(0);
		action(kDeselected);
	}
}

void Slot::keyPressed(const KeyboardEvent &key) {
	if (!_editable)
		return;
	// Characters the font has no width for are dropped here, so they never reach the edit buffer.
	if (key.keycode == kBackspace)
		action(kBackspace);
	else if (key.ascii >= 32 && key.ascii <= 255 && _font && _font->charWidth((byte)key.ascii) != 0)
		action(key.ascii);
}

void Slot::tick() {
	if (_editable)
		action(kCursorTick);
}

// The dialogs of the control panel.

namespace {

// The panel's labels: lines of one text resource.
const uint32 kPanelTexts = 2283;

uint32 panelLine(uint32 line) {
	return kPanelTexts << 16 | line;
}

enum PanelLine {
	kLineOk = 0,
	kLineCancel = 1,
	kLineRestore = 2,
	kLineSave = 3,
	kLineQuitQuestion = 4,
	kLineRestartQuestion = 5,
	kLineOptions = 10,
	kLineSubtitles = 11,
	kLineObjectLabels = 12,
	kLineMusicVolume = 14,
	kLineSpeechVolume = 15,
	kLineFxVolume = 16,
	kLineGraphics = 17,
	kLineReverseStereo = 21
};

// Animations of the panels and their widgets.
enum PanelImage {
	kMiniPanelImage = 1996,
	kSmallButtonImage = 2002,
	kSaveRestorePanelImage = 2016,
	// The first of four consecutive animations, 2006 to 2009, for the top four rows; the rows
	// below share them.
	kFirstSlotImage = 2006,
	kFastUpImage = 1982,
	kUpImage = 2067,
	kDownImage = 1986,
	kFastDownImage = 1988,
	kOptionsPanelImage = 3405,
	kLabelSwitchImage = 3687,
	kSoundSwitchImage = 3315,
	kKnobImage = 3406,
	kDetailPreviewImage = 256,
	kBigButtonImage = 901
};

const int kSlotX = 114, kSlotTop = 72, kSlotWidth = 384, kSlotHeight = 36;
// Equals kSlotX plus the 16 pixels by which Slot::paint indents its text, so a description does
// not shift sideways when editing starts.
const int kEditX = 130;
const int kMaxEditWidth = 339;
// Typing at this position writes the new character, the cursor and the end mark at 61, 62 and 63,
// so the edit buffer needs at least 64 bytes. Raise the two together.
const int kMaxEditPos = 61;
const byte kCursorChar = '_';

// One number for every save and restore dialog of the run.
int g_firstVisibleSlot = 0;

int slotY(int row) {
	return kSlotTop + kSlotHeight * row;
}

} // End of anonymous namespace

// A header id of 0 leaves the question out. The Cancel button borrows the OK button's images, so
// OK has to be set up first.
MiniDialog::MiniDialog(Sword2Engine *vm, uint32 headerTextId, uint32 okTextId, uint32 cancelTextId)
    : Dialog(vm), _headerTextId(headerTextId), _okTextId(okTextId), _cancelTextId(cancelTextId) {
	_font = new ControlFont(vm, vm->_textRenderer->_panelFont);
	_panel = new Widget(this, 1);
	_panel->makeStateImages(kMiniPanelImage, 203, 104);
	_okButton = new Button(this);
	_okButton->makeStateImages(kSmallButtonImage, 243, 214);
	_okButton->setHitArea(243, 214, 24, 24);
	_cancelButton = new Button(this);
	_cancelButton->shareStateImages(_okButton, 243, 276);
	_cancelButton->setHitArea(243, 276, 24, 24);
	addWidget(_panel);
	addWidget(_okButton);
	addWidget(_cancelButton);
}

MiniDialog::~MiniDialog() {
	delete _font;
}

// The labels are not widgets and must be drawn after the base has cleared the area and painted the
// panel. They start at x 270, just right of the buttons, which end at 267.
void MiniDialog::paint() {
	Dialog::paint();
	if (_headerTextId)
		_font->drawText(_headerTextId, 310, 134, kTextCentre);
	_font->drawText(_okTextId, 270, 214);
	_font->drawText(_cancelTextId, 270, 276);
}

void MiniDialog::widgetAction(Widget *widget, int value) {
	if (widget == _okButton)
		finish(1);
	else if (widget == _cancelButton)
		finish(0);
}

QuitDialog::QuitDialog(Sword2Engine *vm)
    : MiniDialog(vm, panelLine(kLineQuitQuestion), panelLine(kLineOk), panelLine(kLineCancel)) {}

int QuitDialog::runModal() {
	const int result = MiniDialog::runModal();
	if (result)
		_vm->requestQuit();
	return result;
}

RestartDialog::RestartDialog(Sword2Engine *vm)
    : MiniDialog(vm, panelLine(kLineRestartQuestion), panelLine(kLineOk), panelLine(kLineCancel)) {}

int RestartDialog::runModal() {
	const int result = MiniDialog::runModal();
	if (result)
		_vm->restartGame();
	return result;
}

StartDialog::StartDialog(Sword2Engine *vm) : MiniDialog(vm, 0, panelLine(kLineOk), panelLine(kLineCancel)) {}

// Returns 1 to start afresh and 0 once a game is restored or the program is quitting. Leaving the
// restore list without a restored game brings the question back.
int StartDialog::runModal() {
	for (;;) {
		{
			// The inner block destroys this dialog, which clears the screen, before the restore
			// list is built and painted.
			MiniDialog ask(_vm, 0, panelLine(kLineRestartQuestion), panelLine(kLineRestore));
			if (ask.runModal())
				return 1;
		}
		// Quitting also makes the question return 0, just like choosing Restore, so it has to be
		// told apart here or the restore list would open.
		if (_vm->shouldQuit())
			return 0;
		RestoreDialog restore(_vm);
		if (restore.runModal() || _vm->shouldQuit())
			return 0;
	}
}

int SaveRestoreDialog::firstVisibleSlot() {
	return g_firstVisibleSlot;
}

// Clamping here keeps the whole page of rows within the list, whatever number a caller passes.
void SaveRestoreDialog::setFirstVisibleSlot(int slot) {
	g_firstVisibleSlot = CLIP(slot, 0, (int)kLastFirstSlot);
}

SaveRestoreDialog::SaveRestoreDialog(Sword2Engine *vm, int mode)
    : Dialog(vm), _mode(mode), _selectedSlot(-1), _editPos(0), _firstPos(0), _cursorTick(0) {
	memset(_editBuffer, 0, sizeof(_editBuffer));
	_fontRenderer = new ControlFont(vm, vm->_textRenderer->_panelFont);
	_redFontRenderer = new ControlFont(vm, vm->_textRenderer->_panelAltFont);
	_panel = new Widget(this, 1);
	_panel->makeStateImages(kSaveRestorePanelImage, 0, 40);
	addWidget(_panel);
	for (int i = 0; i < kVisibleSlots; i++) {
		Slot *slot = new Slot(this, mode);
		// Four pictures serve the whole list: row 5 borrows from row 1. Rows are built from the
		// top, so the lender is ready by then.
		if (i < 4)
			slot->makeStateImages(kFirstSlotImage + i, kSlotX, slotY(i));
		else
			slot->shareStateImages(_slotButton[i - 4], kSlotX, slotY(i));
		slot->setHitArea(kSlotX, slotY(i), kSlotWidth, kSlotHeight);
		slot->setFont(_fontRenderer);
		_slotButton[i] = slot;
		addWidget(slot);
	}
	// Pointers to members let one loop create the four arrows and store each in its own field,
	// which widgetAction later compares against.
	const struct {
		ScrollButton *SaveRestoreDialog::*button;
		uint32 image;
		int y;
	} scrollButtons[] = {
		{ &SaveRestoreDialog::_zupButton, kFastUpImage, 65 },
		{ &SaveRestoreDialog::_upButton, kUpImage, 85 },
		{ &SaveRestoreDialog::_downButton, kDownImage, 329 },
		{ &SaveRestoreDialog::_zdownButton, kFastDownImage, 350 },
	};
	for (const auto &b : scrollButtons) {
		ScrollButton *button = new ScrollButton(this);
		button->makeStateImages(b.image, 516, b.y);
		button->setHitArea(516, b.y, 17, 17);
		this->*b.button = button;
		addWidget(button);
	}
	_okButton = new Button(this);
	_okButton->makeStateImages(kSmallButtonImage, 130, 377);
	_okButton->setHitArea(130, 377, 24, 24);
	_cancelButton = new Button(this);
	_cancelButton->shareStateImages(_okButton, 350, 377);
	_cancelButton->setHitArea(350, 377, 24, 24);
	addWidget(_okButton);
	addWidget(_cancelButton);
	placeSlots();
}

// The virtual keyboard is closed here whichever way the dialog ended, even in the middle of
// editing.
SaveRestoreDialog::~SaveRestoreDialog() {
	_vm->system()->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
	delete _fontRenderer;
	delete _redFontRenderer;
}

void SaveRestoreDialog::paint() {
	Dialog::paint();
	_fontRenderer->drawText(panelLine(_mode == Slot::kSave ? kLineSave : kLineRestore), 165, 377);
	_fontRenderer->drawText(panelLine(kLineCancel), 382, 377);
	if (_selectedSlot >= 0 && _slotButton[_selectedSlot % kVisibleSlots]->isEditable())
		drawEditBuffer();
}

// Slot number n always uses widget n % kVisibleSlots, so scrolling moves widgets to other rows. If
// there were 8 rows and the first slot was 3, slot 10 would use widget 2 in row 7. A selected slot
// scrolled out of view stays in _selectedSlot, with its typed text, and is shown selected again
// when it comes back.
void SaveRestoreDialog::placeSlots() {
	const int first = g_firstVisibleSlot;
	bool editingShown = false;
	for (int i = 0; i < kVisibleSlots; i++) {
		const int n = first + i;
		Slot *slot = _slotButton[n % kVisibleSlots];
		slot->moveTo(slotY(i));
		if (n == _selectedSlot) {
			// Set before the state, because setState repaints and has to know whether the slot's
			// own text is to be left out.
			slot->setEditable(_mode == Slot::kSave);
			slot->setState(1);
			slot->setFont(_redFontRenderer);
			editingShown = slot->isEditable();
		} else {
			slot->setEditable(false);
			slot->setState(0);
			slot->setFont(_fontRenderer);
		}
		byte description[kControlTextSize];
		// Room for the longest number and description; the slot cuts it.
		char text[kControlTextSize + 16];
		if (_vm->readSaveDescription((uint16)n, description) == SR_OK) {
			description[kControlTextSize - 1] = 0;
			snprintf(text, sizeof(text), "%d.  %s", n, (const char *)description);
			slot->setClickable(true);
		} else {
			snprintf(text, sizeof(text), "%d.  ", n);
			// A slot without a readable save can be picked as a place to save to, but not to
			// restore from.
			slot->setClickable(_mode == Slot::kSave);
		}
		slot->setText(text);
		if (slot->isEditable())
			drawEditBuffer();
		else
			slot->paint();
	}
	_vm->system()->setFeatureState(OSystem::kFeatureVirtualKeyboard, editingShown);
}

void SaveRestoreDialog::drawEditBuffer() {
	if (_selectedSlot < 0)
		return;
	const int row = _selectedSlot - g_firstVisibleSlot;
	// Off the list: nothing to draw it over.
	if (row < 0 || row >= kVisibleSlots)
		return;
	// Painting the slot's picture first wipes the old text, including a cursor that has just
	// blinked off or a deleted character.
	_slotButton[_selectedSlot % kVisibleSlots]->paint();
	_redFontRenderer->drawText(_editBuffer, kEditX, slotY(row) + 6);
}

// With keep null, no slot stays selected. The kept slot changes its font alone; its state was set
// by the click. The keyboard goes off in either case, so editing has to turn it on after this
// call.
void SaveRestoreDialog::deselectOthers(Widget *keep) {
	for (Slot *slot : _slotButton) {
		if (slot == keep) {
			slot->setFont(_redFontRenderer);
			continue;
		}
		slot->setEditable(false);
		slot->setState(0);
		slot->setFont(_fontRenderer);
	}
	_vm->system()->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
}

void SaveRestoreDialog::scrollTo(int first) {
	if (first == g_firstVisibleSlot)
		return;
	setFirstVisibleSlot(first);
	placeSlots();
}

void SaveRestoreDialog::widgetAction(Widget *widget, int value) {
	const int first = g_firstVisibleSlot;
	if (widget == _zupButton) {
		// Less than a page from the top, the page step goes to slot 0 instead of a negative
		// number.
		if (first >= 1)
			scrollTo(first < kVisibleSlots ? 0 : first - kVisibleSlots);
		return;
	}
	if (widget == _upButton) {
		if (first >= 1)
			scrollTo(first - 1);
		return;
	}
	if (widget == _downButton) {
		if (first <= kLastFirstSlot - 1)
			scrollTo(first + 1);
		return;
	}
	if (widget == _zdownButton) {
		// The test is the same as first + kVisibleSlots <= kLastFirstSlot: a full page if it fits,
		// otherwise the end of the list.
		if (first <= kLastFirstSlot - 1)
			scrollTo(first < kLastFirstSlot - kVisibleSlots + 1 ? first + kVisibleSlots : kLastFirstSlot);
		return;
	}
	if (widget == _okButton) {
		finish(1);
		return;
	}
	if (widget == _cancelButton) {
		finish(0);
		return;
	}
	Slot *slot = nullptr;
	for (Slot *s : _slotButton)
		if (s == widget)
			slot = s;
	if (!slot)
		return;

	switch (value) {
	case Slot::kSelected:
		// The row is read from the slot's place on the screen, since the widget's index says
		// nothing about it after scrolling. A y of 144 is row 2, which with a first slot of 10
		// means slot 12.
		_selectedSlot = (slot->image(0).y - kSlotTop) / kSlotHeight + first;
		deselectOthers(slot);
		break;
	case Slot::kDeselected:
		_selectedSlot = -1;
		deselectOthers(nullptr);
		break;
	case Slot::kWheelDown:
		widgetAction(_downButton, 0);
		break;
	case Slot::kWheelUp:
		widgetAction(_upButton, 0);
		break;
	case Slot::kStartEditing: {
		// The length of the number in front of the description: "7.  " takes 4 characters and "12.
		// " takes 5. Backspace stops there, and finish takes a text no longer than this as empty.
		_firstPos = _selectedSlot < 10 ? 4 : 5;
		// Room for the cursor and the end.
		const size_t len = MIN<size_t>(strlen(slot->getText()), kControlTextSize - 2);
		memcpy(_editBuffer, slot->getText(), len);
		// While editing, _editBuffer[_editPos] holds the cursor, shown or blank, and the end mark
		// follows it. The steps below keep it so.
		_editBuffer[len] = kCursorChar;
		_editBuffer[len + 1] = 0;
		_editPos = (int)len;
		_cursorTick = 0;
		slot->setEditable(true);
		_vm->system()->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
		drawEditBuffer();
		break;
	}
	// The cursor is blanked at count 6 and comes back at 13, where the count restarts, so it is
	// shown for seven passes and hidden for seven.
	case Slot::kCursorTick: {
		const int tick = _cursorTick++;
		if (tick == 6) {
			_editBuffer[_editPos] = ' ';
			drawEditBuffer();
		} else if (tick == 13) {
			_cursorTick = 0;
			_editBuffer[_editPos] = kCursorChar;
			drawEditBuffer();
		}
		break;
	}
	case Slot::kBackspace:
		if (_editPos > _firstPos) {
			// The cursor moves over the deleted character in whatever form it has, so the blinking
			// goes on undisturbed.
			_editBuffer[_editPos - 1] = _editBuffer[_editPos];
			_editPos--;
			_editBuffer[_editPos + 1] = 0;
			drawEditBuffer();
		}
		break;
	default: {
		if (value < 32 || value > 255)
			break;
		// The text is measured without the cursor but with its number, and before the new
		// character is added, so the last one accepted may reach past the limit.
		byte before[kControlTextSize];
		memcpy(before, _editBuffer, _editPos);
		before[_editPos] = 0;
		if (_redFontRenderer->textWidth(before) > kMaxEditWidth || _editPos > kMaxEditPos)
			break;
		const byte cursor = _editBuffer[_editPos];
		_editBuffer[_editPos] = (byte)value;
		_editBuffer[_editPos + 1] = cursor;
		_editBuffer[_editPos + 2] = 0;
		_editPos++;
		drawEditBuffer();
		break;
	}
	}
}

// Confirming is ignored, and the dialog stays open, while no slot is selected or a save has no
// description. This covers both the Return key and the OK button; a cancel goes through in any
// case.
void SaveRestoreDialog::finish(int result) {
	if (result) {
		if (_selectedSlot < 0)
			return;
		if (_mode == Slot::kSave && _editPos <= _firstPos)
			return;
	}
	Dialog::finish(result);
}

int SaveRestoreDialog::runModal() {
	int result = Dialog::runModal();
	if (!result)
		return 0;
	uint32 status;
	if (_mode == Slot::kSave) {
		// Cuts off the cursor; the description passed on starts after the number, so "12.
		// Harbour_" is saved as "Harbour". finish has made sure that a slot is selected.
		_editBuffer[_editPos] = 0;
		status = _vm->saveToSlot((uint16)_selectedSlot, (const char *)_editBuffer + _firstPos);
	} else {
		status = _vm->restoreFromSlot((uint16)_selectedSlot);
	}
	// A save or restore that fails is reported like a cancel, which makes StartDialog ask again.
	if (status != SR_OK)
		result = 0;
	return result;
}

OptionsDialog::OptionsDialog(Sword2Engine *vm) : Dialog(vm), _mixer(vm->mixer()) {
	_fontRenderer = new ControlFont(vm, vm->_textRenderer->_panelFont);
	_panel = new Widget(this, 1);
	_panel->makeStateImages(kOptionsPanelImage, 0, 40);

	// A switch that borrows images must stand below its lender in the table, since the loop reads
	// the lender's field while building.
	const struct {
		Switch *OptionsDialog::*sw;
		Switch *OptionsDialog::*imagesFrom;
		uint32 image;
		int x, y, width;
		bool reversed;
	} switches[] = {
		{ &OptionsDialog::_objectLabelsSwitch, nullptr, kLabelSwitchImage, 304, 100, 53, false },
		{ &OptionsDialog::_subtitlesSwitch, &OptionsDialog::_objectLabelsSwitch, 0, 510, 100, 53, false },
		{ &OptionsDialog::_reverseStereoSwitch, &OptionsDialog::_objectLabelsSwitch, 0, 304, 293, 53, false },
		{ &OptionsDialog::_musicSwitch, nullptr, kSoundSwitchImage, 516, 157, 40, true },
		{ &OptionsDialog::_speechSwitch, &OptionsDialog::_musicSwitch, 0, 516, 205, 40, true },
		{ &OptionsDialog::_fxSwitch, &OptionsDialog::_musicSwitch, 0, 516, 250, 40, true },
	};
	for (const auto &s : switches) {
		Switch *sw = new Switch(this);
		if (s.imagesFrom)
			sw->shareStateImages(this->*s.imagesFrom, s.x, s.y);
		else
			sw->makeStateImages(s.image, s.x, s.y);
		sw->setHitArea(s.x, s.y, s.width, 32);
		// Has to happen before the setValue calls below, which choose the picture through the two
		// states.
		if (s.reversed)
			sw->reverseStates();
		this->*s.sw = sw;
	}

	const struct {
		Slider *OptionsDialog::*slider;
		int y, maxValue, step;
	} sliders[] = {
		{ &OptionsDialog::_musicSlider, 161, 256, 25 },
		{ &OptionsDialog::_speechSlider, 208, 256, 25 },
		{ &OptionsDialog::_fxSlider, 254, 256, 25 },
		{ &OptionsDialog::_gfxSlider, 341, 3, 1 },
	};
	for (const auto &s : sliders) {
		Slider *slider = new Slider(this, _panel, s.maxValue, 309, s.y, 170, 27, s.step);
		// The music slider comes first in the table and owns the knob picture that the others
		// share.
		if (s.slider == &OptionsDialog::_musicSlider)
			slider->makeStateImages(kKnobImage, 309, s.y);
		else
			slider->shareStateImages(_musicSlider, 309, s.y);
		this->*s.slider = slider;
	}

	// One state for each detail level from 0 to 3, matching the range of the graphics slider.
	_gfxPreview = new Widget(this, 4);
	_gfxPreview->makeStateImages(kDetailPreviewImage, 495, 310);
	_okButton = new Button(this);
	_okButton->makeStateImages(kBigButtonImage, 203, 382);
	_okButton->setHitArea(203, 382, 53, 32);
	_cancelButton = new Button(this);
	_cancelButton->shareStateImages(_okButton, 395, 382);
	_cancelButton->setHitArea(395, 382, 53, 32);

	// The panel comes first so that the rest is painted over it. A new widget has to be listed
	// here too, or it would be neither painted nor deleted.
	Widget *const order[] = { _panel,         _objectLabelsSwitch, _subtitlesSwitch, _reverseStereoSwitch,
		                      _musicSwitch,   _speechSwitch,       _fxSwitch,        _musicSlider,
		                      _speechSlider,  _fxSlider,           _gfxSlider,       _gfxPreview,
		                      _okButton,      _cancelButton };
	for (Widget *w : order)
		addWidget(w);

	// The widgets take over the present settings. setValue calls no action, so opening the dialog
	// changes nothing; a switch that is on means not muted.
	Sound *sound = vm->_sound;
	_objectLabelsSwitch->setValue(vm->_mouse->_showLabels);
	_subtitlesSwitch->setValue(vm->_subtitlesOn);
	_reverseStereoSwitch->setValue(sound->isReverseStereo());
	_musicSwitch->setValue(!sound->isMusicMuted());
	_speechSwitch->setValue(!sound->isSpeechMuted());
	_fxSwitch->setValue(!sound->isEffectsMuted());
	_musicSlider->setValue(_mixer ? _mixer->getVolumeForSoundType(Audio::Music) : 0);
	_speechSlider->setValue(_mixer ? _mixer->getVolumeForSoundType(Audio::Speech) : 0);
	_fxSlider->setValue(_mixer ? _mixer->getVolumeForSoundType(Audio::SFX) : 0);
	_gfxSlider->setValue(vm->_screen->getDetailLevel());
	_gfxPreview->setState(vm->_screen->getDetailLevel());
}

OptionsDialog::~OptionsDialog() {
	delete _fontRenderer;
}

void OptionsDialog::paint() {
	Dialog::paint();
	const uint32 leftLabels[] = { kLineObjectLabels, kLineMusicVolume, kLineSpeechVolume,
		                          kLineFxVolume,     kLineGraphics,    kLineReverseStereo };
	// The widest of the left-hand labels sets their common left edge, so that it ends at x 299:
	// with a width of 120 they all start at 179.
	int w = 0;
	for (uint32 line : leftLabels)
		w = MAX(w, _fontRenderer->textWidth(panelLine(line)));
	const struct {
		uint32 line;
		int x, y, alignment;
	} labels[] = {
		{ kLineOptions, 321, 55, kTextCentre },
		{ kLineSubtitles, 500, 103, kTextRight },
		{ kLineObjectLabels, 299 - w, 103, kTextLeft },
		{ kLineMusicVolume, 299 - w, 161, kTextLeft },
		{ kLineSpeechVolume, 299 - w, 208, kTextLeft },
		{ kLineFxVolume, 299 - w, 254, kTextLeft },
		{ kLineReverseStereo, 299 - w, 296, kTextLeft },
		{ kLineGraphics, 299 - w, 341, kTextLeft },
		{ kLineOk, 193, 382, kTextRight },
		{ kLineCancel, 385, 382, kTextRight },
	};
	for (const auto &l : labels)
		_fontRenderer->drawText(panelLine(l.line), l.x, l.y, l.alignment);
}

// Music and detail changes take effect at once. Speech and effects sliders just adjust their
// switches, and the remaining switches do nothing here; storeSettings reads them when the dialog
// is confirmed.
void OptionsDialog::widgetAction(Widget *widget, int value) {
	Sound *sound = _vm->_sound;
	if (widget == _musicSwitch) {
		// The switch's states are reversed: state 0 is on.
		sound->muteMusic(value != 0);
	} else if (widget == _musicSlider) {
		if (_mixer)
			_mixer->setVolumeForSoundType(Audio::Music, value);
		// The slider overrules the switch: dragging it to 0 mutes the music, and any other value
		// turns it on again, even if the switch was off.
		sound->muteMusic(value == 0);
		_musicSwitch->setValue(value != 0);
	} else if (widget == _speechSlider) {
		_speechSwitch->setValue(value != 0);
	} else if (widget == _fxSlider) {
		_fxSwitch->setValue(value != 0);
	} else if (widget == _gfxSlider) {
		_gfxPreview->setState(value);
		_vm->_screen->setDetailLevel(value);
	} else if (widget == _okButton) {
		finish(1);
	} else if (widget == _cancelButton) {
		finish(0);
	}
}

void OptionsDialog::finish(int result) {
	// Return ends the dialog as its OK button does: what the player set is
	// applied and stored, not dropped. Escape ends it as Cancel does: the
	// volume and detail changes shown at once go back to the stored
	// settings.
	if (!_finished) {
		// finish can be called twice in one pass, for instance by Return and then by the program
		// quitting. The check on _finished makes the first call alone store or revert the
		// settings.
		if (result)
			storeSettings();
		else
			_vm->applySettings();
	}
	Dialog::finish(result);
}

// Mute flags and volumes are stored separately, so a sound that is switched off keeps its slider's
// volume for when it is switched on again.
void OptionsDialog::storeSettings() {
	Sound *sound = _vm->_sound;
	_vm->_subtitlesOn = _subtitlesSwitch->getValue();
	_vm->_mouse->_showLabels = _objectLabelsSwitch->getValue();
	sound->muteMusic(!_musicSwitch->getValue());
	sound->muteSpeech(!_speechSwitch->getValue());
	sound->muteEffects(!_fxSwitch->getValue());
	sound->setReverseStereo(_reverseStereoSwitch->getValue());
	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::Music, _musicSlider->getValue());
		_mixer->setVolumeForSoundType(Audio::Speech, _speechSlider->getValue());
		_mixer->setVolumeForSoundType(Audio::SFX, _fxSlider->getValue());
	}
	_vm->_screen->setDetailLevel(_gfxSlider->getValue());
	// Comes last, after the engine, mouse, sound, mixer and screen have received the new values.
	_vm->saveSettings();
}

} // End of namespace Sword2
