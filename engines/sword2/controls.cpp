#include "engines/sword2/controls.h"

#include "common/system.h"
#include "common/util.h"
#include "engines/sword2/header.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sword2.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// The control panel's palette.
const int32 kPanelPalette = 261;
// The mouse reports y from the top of the game area.
const int kGameAreaTop = 40;
const uint32 kDialogPassMillis = 20;

ResourceData openData(Sword2Engine *vm, uint32 res) {
	ResourceData r = { vm->_resman->openResource(res), vm->_resman->fetchLen(res), res };
	return r;
}

} // End of anonymous namespace

// The font.

ControlFont::ControlFont(Sword2Engine *vm, uint32 fontRes) : _vm(vm), _fontRes(fontRes) {
	memset(_glyphs, 0, sizeof(_glyphs));
	const ResourceData font = openData(vm, fontRes);
	const uint32 frames = animHeader(font).frameCount;
	if (frames < kGlyphs)
		warning("Font %u has %u characters: codes from %u on are left blank", fontRes, frames, 32 + frames);
	for (uint32 i = 0; i < kGlyphs && i < frames; i++) {
		SpriteDesc s;
		memset(&s, 0, sizeof(s));
		byte *data;
		const FrameHead head = animFrameHeader(font, i, data, s.dataSize);
		s.width = head.width;
		s.height = head.height;
		s.data = data;
		s.drawFlags = RDSPR_NOCOMPRESSION | RDSPR_TRANS;
		if (vm->_screen->makeSurface(&s, _glyphs[i].surface) != DRAW_OK) {
			warning("Character %u of font %u does not fit its resource", 32 + i, fontRes);
			continue;
		}
		_glyphs[i].width = head.width;
		_glyphs[i].height = head.height;
	}
	vm->_resman->releaseResource(fontRes);
}

ControlFont::~ControlFont() {
	for (Glyph &g : _glyphs)
		_vm->_screen->freeSurface(g.surface);
}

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

Dialog::~Dialog() {
	for (int i = 0; i < _numWidgets; i++)
		delete _widgets[i];
	_vm->_screen->clearGameArea();
	_vm->_screen->showFrame(true);
}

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

void Dialog::finish(int result) {
	_result = result;
	_finished = true;
}

Widget *Dialog::widgetAt(int x, int y) const {
	for (int i = _numWidgets - 1; i >= 0; i--)
		if (_widgets[i]->containsPoint(x, y))
			return _widgets[i];
	return nullptr;
}

int Dialog::runModal() {
	const uint32 oldFilter = _vm->setInputFilter(0);
	paint();
	int oldX = -1, oldY = -1;
	while (!_finished) {
		_vm->_mouse->animateBars();
		_vm->_screen->showFrame(false);
		const int newX = _vm->_mouse->positionX();
		const int newY = _vm->_mouse->positionY() + kGameAreaTop;
		const MouseEvent *me = _vm->takeMouseEvent();
		const KeyboardEvent *ke = _vm->takeKey();
		if (ke) {
			if (ke->ascii == 27)
				finish(0);
			else if (ke->ascii == '\n' || ke->ascii == '\r')
				finish(1);
		}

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

void Widget::makeStateImage(int state, uint32 animRes, int x, int y, uint32 frame) {
	if (state < 0 || state >= _numStates)
		return;
	const ResourceData anim = openData(_vm, animRes);
	const AnimHead head = animHeader(anim);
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

void Widget::makeStateImages(uint32 animRes, int x, int y) {
	for (int i = 0; i < _numStates; i++)
		makeStateImage(i, animRes, x, y, i);
}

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

void Widget::setHitArea(int x, int y, int width, int height) {
	_top = (int16)y;
	_left = (int16)x;
	_bottom = (int16)(y + height);
	_right = (int16)(x + width);
}

bool Widget::containsPoint(int x, int y) const {
	return _left >= 0 && _left <= x && x < _right && _top <= y && y < _bottom;
}

const Common::Rect Widget::hitArea() const {
	return Common::Rect(_left, _top, _right, _bottom);
}

void Widget::moveTo(int y) {
	for (int i = 0; i < _numStates; i++)
		_images[i].y = (int16)y;
	const int16 height = (int16)(_bottom - _top);
	_top = (int16)y;
	_bottom = (int16)(y + height);
}

void Widget::setState(int state) {
	if (state == _state || state < 0 || state >= _numStates)
		return;
	_state = state;
	paint();
}

// The widget kinds.

void Button::mouseReleased(int x, int y) {
	if (_state == 0)
		return;
	setState(0);
	action(0);
}

void ScrollButton::mousePressed(int x, int y) {
	setState(1);
	action(0);
	_holdCounter = 0;
}

void ScrollButton::tick() {
	if (_state == 0)
		return;
	_holdCounter++;
	if (_holdCounter > 16 && _holdCounter % 4 == 0)
		action(0);
}

void Switch::setValue(bool value) {
	_value = value;
	setState(value ? _downState : _upState);
}

void Switch::mouseLeft() {
	if (_holding && !_value)
		setState(_upState);
	_holding = false;
}

void Switch::mousePressed(int x, int y) {
	_holding = true;
	setState(_downState);
}

void Switch::mouseReleased(int x, int y) {
	if (!_holding)
		return;
	_holding = false;
	_value = !_value;
	setState(_value ? _downState : _upState);
	action(_state);
}

Slider::Slider(Dialog *parent, Widget *background, int maxValue, int x, int y, int width, int height, int step)
    : Widget(parent, 1), _background(background), _dragging(false), _value(0), _targetValue(0),
      _maxValue(MAX(maxValue, 1)), _valueStep(MAX(step, 1)), _dragOffset(0) {
	setHitArea(x, y, width, height);
}

int Slider::posFromValue(int value) const {
	return _left + (value * (_right - _left - kSliderKnobWidth)) / _maxValue;
}

int Slider::valueFromPos(int x) const {
	const int travel = _right - _left - kSliderKnobWidth;
	if (travel <= 0)
		return 0;
	return (int)((double)_maxValue * (x - _left) / travel + 0.5);
}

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
	const int knob = CLIP(x - _dragOffset, (int)_left, MAX((int)_left, _right - kSliderKnobWidth));
	_images[0].x = (int16)knob;
	const int value = valueFromPos(knob);
	if (value != _value) {
		_value = _targetValue = value;
		action(value);
	}
	paint();
}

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
	_text[kControlTextSize - 1] = 0;
}

void Slot::paint(const Common::Rect *clipRect) {
	Widget::paint(clipRect);
	if (!_editable && _font)
		_font->drawText(_text, _images[_state].x + 16, _images[_state].y + 4 + 2 * _state);
}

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
	if (key.ascii == kBackspace)
		action(kBackspace);
	else if (key.ascii >= 32 && key.ascii <= 255 && _font && _font->charWidth((byte)key.ascii) != 0)
		action(key.ascii);
}

void Slot::tick() {
	if (_editable)
		action(kCursorTick);
}

} // End of namespace Sword2
