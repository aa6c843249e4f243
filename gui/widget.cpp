/*
 * Implements the widget base class and the basic controls: text, button, check box, slider,
 * picture and container. Widgets form a tree: a boss holds its first child, and siblings are
 * chained through _next. A named widget takes its geometry from the layout evaluator in
 * relayout(), while an unnamed one keeps the numbers it was constructed with. Widget::draw()
 * places the widget on the overlay, calls the subclass's drawWidget(), which paints through the
 * current theme, and then draws the children. Mouse handlers change flags or values, redraw and
 * report through sendCommand(); a command reaching a plain widget is passed on to its boss.
 */
#include "gui/widget.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "gui/newgui.h"

#include <stdio.h>
#include <string.h>

namespace GUI {

GuiObject::~GuiObject() {
	// Deleting the first child is enough, because ~Widget() deletes the rest of the chain.
	delete _firstWidget;
	_firstWidget = 0;
}

namespace {

// Brings a theme file's geometry onto the overlay; true when it had to.
bool clampToOverlay(int &x, int &y, int &w, int &h, int overlayW, int overlayH) {
	const int oldX = x, oldY = y, oldW = w, oldH = h;
	// The position is settled first because the size limits depend on it. On a 320 wide overlay, x
	// = 300 and w = 50 keep x and cut w to 20; x = 400 becomes 319 and leaves a width of at most
	// 1.
	x = CLIP<int>(x == kLayoutUndefined ? 0 : x, 0, overlayW - 1);
	y = CLIP<int>(y == kLayoutUndefined ? 0 : y, 0, overlayH - 1);
	w = CLIP<int>(w == kLayoutUndefined ? 0 : w, 0, overlayW - x);
	h = CLIP<int>(h == kLayoutUndefined ? 0 : h, 0, overlayH - y);
	return x != oldX || y != oldY || w != oldW || h != oldH;
}

// The first check a widget's geometry fails, written into text; false when
// it fits the overlay.
bool failedGeometryCheck(char *text, size_t size, const char *name, int x, int y, int w, int h, int overlayW,
                         int overlayH) {
	// The undefined marker is tested ahead of the ranges so that a missing variable is reported as
	// such and not as a bad coordinate. The name goes into the message, which snprintf cuts to the
	// buffer size.
	if (x == kLayoutUndefined)
		snprintf(text, size, "Undefined variable %s.x", name);
	else if (y == kLayoutUndefined)
		snprintf(text, size, "Undefined variable %s.y", name);
	else if (x < 0)
		snprintf(text, size, "Widget <%s> has x < 0", name);
	else if (x >= overlayW)
		snprintf(text, size, "Widget <%s> has x > %d", name, overlayW);
	else if (x + w > overlayW)
		snprintf(text, size, "Widget <%s> has x + w > %d (%d)", name, overlayW, x + w);
	else if (y < 0)
		snprintf(text, size, "Widget <%s> has y < 0", name);
	else if (y >= overlayH)
		snprintf(text, size, "Widget <%s> has y > %d", name, overlayH);
	else if (y + h > overlayH)
		snprintf(text, size, "Widget <%s> has y + h > %d (%d)", name, overlayH, y + h);
	else
		return false;
	return true;
}

} // End of anonymous namespace

void GuiObject::relayout() {
	// Without a name there are no layout variables to look up, so the constructor's geometry
	// stays.
	if (_name.empty())
		return;

	LayoutEvaluator *ev = g_gui.evaluator();
	const Common::String nameX = _name + ".x", nameY = _name + ".y", nameW = _name + ".w", nameH = _name + ".h";
	const int overlayW = g_system->getOverlayWidth();
	const int overlayH = g_system->getOverlayHeight();

	// A place the built-in layout gets wrong is the program's fault and
	// fatal. A theme file's values are the user's: one that does not fit
	// is clamped with a warning, so that the dialog still opens. So is a
	// widget left without a place once a theme file is in play, since its
	// settings decide which widgets the dialogs make. Either way a width or
	// height left out or below 0 is read as the widget holds it, 16-bit, and
	// so fails the bounds check of its edge.
	const int rawX = ev->getVar(nameX), rawY = ev->getVar(nameY), rawW = ev->getVar(nameW), rawH = ev->getVar(nameH);
	// A size of -10 is checked as 65526 and so overruns the edge, whereas the clamp below gets the
	// raw -10 and makes it 0.
	const auto asHeld = [](int size) { return size < 0 ? (int)(uint16)size : size; };
	char fault[128];
	const bool unplaced = rawX == kLayoutUndefined || rawY == kLayoutUndefined;
	if (ev->isThemeFileValue(nameX) || ev->isThemeFileValue(nameY) || ev->isThemeFileValue(nameW) ||
	    ev->isThemeFileValue(nameH) || (unplaced && ev->hasThemeFileValues())) {
		// Whatever the clamp changes fails one of the checks.
		const bool failed = failedGeometryCheck(fault, sizeof(fault), _name.c_str(), rawX, rawY, asHeld(rawW),
		                                        asHeld(rawH), overlayW, overlayH);
		int x = rawX, y = rawY, w = rawW, h = rawH;
		if (clampToOverlay(x, y, w, h, overlayW, overlayH) && failed)
			warning("%s; it is moved to %d, %d, %d x %d", fault, x, y, w, h);
		_x = x;
		_y = y;
		_w = w;
		_h = h;
		return;
	}

	// The marker bypasses the 16-bit cast, which could otherwise change it into an ordinary
	// coordinate that the undefined check would not recognize.
	const int x = rawX == kLayoutUndefined ? rawX : (int16)rawX;
	const int y = rawY == kLayoutUndefined ? rawY : (int16)rawY;
	const int w = (uint16)rawW, h = (uint16)rawH;
	// error() does not return, so the fields below are set only from geometry that passed the
	// checks.
	if (failedGeometryCheck(fault, sizeof(fault), _name.c_str(), x, y, w, h, overlayW, overlayH))
		error("%s", fault);
	_x = (int16)x;
	_y = (int16)y;
	_w = (uint16)w;
	_h = (uint16)h;
}

Widget::Widget(GuiObject *boss, int x, int y, int w, int h)
	: GuiObject(x, y, w, h), _type(0), _boss(boss), _next(0), _flags(0), _hints(Theme::kHintFirstDraw), _hasFocus(false) {
	linkIntoBoss();
}

Widget::Widget(GuiObject *boss, const Common::String &name)
	: GuiObject(name), _type(0), _boss(boss), _next(0), _flags(0), _hints(Theme::kHintFirstDraw), _hasFocus(false) {
	linkIntoBoss();
}

Widget::~Widget() {
	// This runs on down the chain. To delete one widget alone, take it out of its boss's chain and
	// call setNext(0) on it first.
	delete _next;
	_next = 0;
}

// Puts the widget at the head of its boss's chain, so siblings are linked newest first. Drawing
// and hit testing walk the chain in that order. The boss must not be null, and the hints set here
// replace those of the constructor's initializer list.
void Widget::linkIntoBoss() {
	_next = _boss->_firstWidget;
	_boss->_firstWidget = this;
	_hints = Theme::kHintFirstDraw | Theme::kHintSaveBackground;
}

// Commands climb from boss to boss until an object that overrides this handles them.
void Widget::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	assert(_boss);
	_boss->handleCommand(sender, cmd, data);
}

int16 Widget::getAbsoluteX() const {
	return _boss->getChildOriginX() + _x;
}

int16 Widget::getAbsoluteY() const {
	return _boss->getChildOriginY() + _y;
}

void Widget::releaseFocus() {
	assert(_boss);
	_boss->releaseFocus();
}

bool Widget::isVisible() const {
	// A layout value of 0 hides the widget whatever its flags say; with any other value the hidden
	// flag decides.
	if (g_gui.evaluator()->getVar(_name + ".visible") == 0)
		return false;
	return !(_flags & kWidgetHidden);
}

void Widget::draw() {
	if (!isVisible() || !_boss->isVisible())
		return;

	// drawWidget() expects overlay coordinates in _x and _y, so the relative ones are kept aside.
	// Until they are restored, getAbsoluteX() and getAbsoluteY() would add the boss's origin a
	// second time.
	const int16 oldX = _x, oldY = _y;
	_x = getAbsoluteX();
	_y = getAbsoluteY();

	if (_flags & kWidgetBorder) {
		g_gui.theme()->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), _hints,
		                                    Theme::kBackgroundBorder, Theme::kStateEnabled);
		// The content is inset by 4 pixels on each side: a 100 x 20 widget draws its content in 92
		// x 12. The same amounts are added back after drawWidget(), so a change here must be
		// mirrored there.
		_x += 4;
		_y += 4;
		_w -= 8;
		_h -= 8;
	}

	drawWidget((_flags & kWidgetHighlighted) != 0);

	if (_flags & kWidgetBorder) {
		_x -= 4;
		_y -= 4;
		_w += 8;
		_h += 8;
	}

	// The relative position must be back before the children draw, since their origin comes from
	// this widget.
	_x = oldX;
	_y = oldY;

	for (Widget *w = _firstWidget; w; w = w->_next)
		w->draw();

	// A widget that was not visible returned early above and so keeps this hint for its first real
	// drawing.
	clearHints(Theme::kHintFirstDraw);
}

// The point is in the same coordinates as the siblings' _x and _y. The right and bottom edges are
// exclusive: x = 10 with width 5 covers 10 to 14. Where siblings overlap, the first in the chain
// wins, and it gets the point relative to its own corner to look further inside.
Widget *Widget::findWidgetInChain(Widget *w, int x, int y) {
	for (; w; w = w->_next) {
		if (x >= w->_x && y >= w->_y && x < w->_x + w->getWidth() && y < w->_y + w->getHeight())
			return w->findWidget(x - w->_x, y - w->_y);
	}
	return 0;
}

// Compares the siblings of this chain without descending into their children; null when none
// matches.
Widget *Widget::findWidgetInChainByName(Widget *w, const Common::String &name) {
	for (; w; w = w->_next) {
		if (w->_name == name)
			return w;
	}
	return 0;
}

Theme::WidgetState controlState(const Widget *w, bool hilite) {
	// Disabled takes precedence, so a disabled control under the mouse is not shown highlighted.
	if (!w->isEnabled())
		return Theme::kStateDisabled;
	return hilite ? Theme::kStateHighlighted : Theme::kStateEnabled;
}

// Static text

StaticTextWidget::StaticTextWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &text, int align)
	: Widget(boss, x, y, w, h), _label(text), _align(align) {
	_flags = kWidgetEnabled;
	_type = kStaticTextWidget;
}

StaticTextWidget::StaticTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text)
	: Widget(boss, name), _label(text), _align(Theme::kTextAlignLeft) {
	_flags = kWidgetEnabled;
	_type = kStaticTextWidget;
	// The theme can set the alignment through the widget's .align variable; without it the text is
	// left aligned.
	const int align = g_gui.evaluator()->getVar(name + ".align");
	_align = align == kLayoutUndefined ? (int)Theme::kTextAlignLeft : align;
}

// Replaces the label with the decimal number but does not redraw; the caller has to do that.
void StaticTextWidget::setValue(int value) {
	char buf[256];
	snprintf(buf, sizeof(buf), "%d", value);
	_label = buf;
}

void StaticTextWidget::drawWidget(bool hilite) {
	Theme::TextAlign align = Theme::kTextAlignCenter;
	if (_align == Theme::kTextAlignLeft)
		align = Theme::kTextAlignLeft;
	else if (_align == Theme::kTextAlignRight)
		align = Theme::kTextAlignRight;
	g_gui.theme()->drawText(Common::Rect(_x, _y, _x + _w, _y + _h), _label,
	                        isEnabled() ? Theme::kStateEnabled : Theme::kStateDisabled, align, false, 0, true,
	                        Theme::kFontStyleBold);
}

// Button

ButtonWidget::ButtonWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &label, uint32 cmd, uint8 hotkey)
	: StaticTextWidget(boss, x, y, w, h, label, Theme::kTextAlignCenter), CommandSender(boss), _cmd(cmd), _hotkey(hotkey) {
	_flags = kWidgetEnabled | kWidgetClearBackground;
	_type = kButtonWidget;
}

ButtonWidget::ButtonWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint32 cmd, uint8 hotkey)
	: StaticTextWidget(boss, name, label), CommandSender(boss), _cmd(cmd), _hotkey(hotkey) {
	_flags = kWidgetEnabled | kWidgetClearBackground;
	// This assignment replaces the hints set by linkIntoBoss(), unlike the constructor with
	// coordinates, which keeps them.
	_hints = Theme::kHintShadow;
	_type = kButtonWidget;
}

void ButtonWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	// The command is sent on release, with x and y relative to the button, so letting go outside
	// its rectangle sends nothing.
	if (isEnabled() && x >= 0 && x < _w && y >= 0 && y < _h)
		sendCommand(_cmd, 0);
}

void ButtonWidget::handleMouseEntered(int button) {
	// draw() passes this flag to drawWidget() as hilite, so it must be set before the redraw.
	setFlags(kWidgetHighlighted);
	draw();
}

void ButtonWidget::handleMouseLeft(int button) {
	clearFlags(kWidgetHighlighted);
	draw();
}

void ButtonWidget::drawWidget(bool hilite) {
	g_gui.theme()->drawButton(Common::Rect(_x, _y, _x + _w, _y + _h), _label, controlState(this, hilite), _hints);
}

// Check box

CheckboxWidget::CheckboxWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &label, uint32 cmd, uint8 hotkey)
	: ButtonWidget(boss, x, y, w, h, label, cmd, hotkey), _state(false) {
	// Replaces the flags the button constructor set, which leaves out kWidgetClearBackground.
	_flags = kWidgetEnabled;
	_type = kCheckboxWidget;
}

CheckboxWidget::CheckboxWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint32 cmd, uint8 hotkey)
	: ButtonWidget(boss, name, label, cmd, hotkey), _state(false) {
	_flags = kWidgetEnabled;
	_type = kCheckboxWidget;
}

void CheckboxWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	if (isEnabled() && x >= 0 && x < _w && y >= 0 && y < _h)
		setState(!_state);
}

// Redraws only on a change but sends the command on every call, including calls from code that set
// the state already held. A command handler that calls this for the same box would therefore be
// entered again.
void CheckboxWidget::setState(bool state) {
	if (_state != state) {
		_state = state;
		_flags ^= kWidgetToggled;
		draw();
	}
	sendCommand(_cmd, _state);
}

void CheckboxWidget::drawWidget(bool hilite) {
	g_gui.theme()->drawCheckbox(Common::Rect(_x, _y, _x + _w, _y + _h), _label, _state, controlState(this, hilite));
}

// Slider

SliderWidget::SliderWidget(GuiObject *boss, int x, int y, int w, int h, uint32 cmd)
	: Widget(boss, x, y, w, h), CommandSender(boss), _cmd(cmd), _value(0), _oldValue(0), _valueMin(0), _valueMax(100),
	  _isDragging(false) {
	_flags = kWidgetEnabled | kWidgetClearBackground | kWidgetTracksMouse;
	_type = kSliderWidget;
}

SliderWidget::SliderWidget(GuiObject *boss, const Common::String &name, uint32 cmd)
	: Widget(boss, name), CommandSender(boss), _cmd(cmd), _value(0), _oldValue(0), _valueMin(0), _valueMax(100),
	  _isDragging(false) {
	_flags = kWidgetEnabled | kWidgetClearBackground | kWidgetTracksMouse;
	_type = kSliderWidget;
}

void SliderWidget::handleMouseMoved(int x, int y, int button) {
	// Movement counts only between a press and a release; without a drag in progress it is
	// ignored.
	if (!isEnabled() || !_isDragging)
		return;
	int newValue = posToValue(x);
	// A drag can run past either end of the slider, so the value is limited to the range. With 0
	// to 100 on a width of 200, x = 250 gives 125 and is held at 100.
	if (newValue < _valueMin)
		newValue = _valueMin;
	else if (newValue > _valueMax)
		newValue = _valueMax;
	if (newValue != _value) {
		_value = newValue;
		draw();
		sendCommand(_cmd, _value);
	}
}

void SliderWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	if (isEnabled()) {
		// Must be set before the call below, which ignores movement outside a drag. That call
		// makes the slider jump to the pressed position at once.
		_isDragging = true;
		handleMouseMoved(x, y, button);
	}
}

void SliderWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	// The final value is sent again even if the last movement already reported it. The drag ends
	// below even when the slider was disabled meanwhile.
	if (isEnabled() && _isDragging)
		sendCommand(_cmd, _value);
	_isDragging = false;
}

void SliderWidget::handleMouseEntered(int button) {
	setFlags(kWidgetHighlighted);
	draw();
}

void SliderWidget::handleMouseLeft(int button) {
	clearFlags(kWidgetHighlighted);
	draw();
}

// A theme may lay a slider out with no width, and a caller may give it an
// empty range: such a slider sits at its minimum instead of dividing by 0.
int SliderWidget::valueToPos(int value) {
	if (_valueMax == _valueMin)
		return 0;
	// Multiplying first keeps the precision of the integer division: with 0 to 100 on a width of
	// 200, value 25 gives position 50.
	return (value - _valueMin) * _w / (_valueMax - _valueMin);
}

int SliderWidget::posToValue(int pos) {
	if (_w == 0)
		return _valueMin;
	// The reverse mapping also rounds toward zero, so a round trip can lose a step: on a width of
	// 50, value 25 of 0 to 100 maps to 12, which maps back to 24.
	return _valueMin + pos * (_valueMax - _valueMin) / _w;
}

void SliderWidget::drawWidget(bool hilite) {
	g_gui.theme()->drawSlider(Common::Rect(_x, _y, _x + _w, _y + _h), valueToPos(_value), controlState(this, hilite));
}

// Picture

GraphicsWidget::GraphicsWidget(GuiObject *boss, int x, int y, int w, int h)
	: Widget(boss, x, y, w, h), _alpha(256), _transparency(false) {
	_flags = kWidgetEnabled | kWidgetClearBackground;
	_type = kGraphicsWidget;
	// Has to follow the base constructor, which sets this hint in linkIntoBoss().
	clearHints(Theme::kHintSaveBackground);
}

GraphicsWidget::GraphicsWidget(GuiObject *boss, const Common::String &name)
	: Widget(boss, name), _alpha(256), _transparency(false) {
	_flags = kWidgetEnabled | kWidgetClearBackground;
	_type = kGraphicsWidget;
	clearHints(Theme::kHintSaveBackground);
}

GraphicsWidget::~GraphicsWidget() {
	_gfx.free();
}

void GraphicsWidget::setImage(const Graphics::Surface *surface) {
	// The old picture is released before the argument is checked, so passing null clears the
	// widget.
	_gfx.free();
	if (!surface || !surface->pixels)
		return;
	_gfx.create(surface->w, surface->h, surface->bytesPerPixel);
	// A surface whose pitch is wider than packed rows copies only what fits.
	const uint srcPitch = surface->pitch;
	// Rows are copied one by one because the two pitches may differ: from 208 bytes to 200, each
	// row copies 200 and the source still advances by 208.
	const uint rowBytes = _gfx.pitch < srcPitch ? _gfx.pitch : srcPitch;
	for (int y = 0; y < surface->h; ++y)
		memcpy(_gfx.getBasePtr(0, y), (const byte *)surface->pixels + y * srcPitch, rowBytes);
}

void GraphicsWidget::setSolidColor(int width, int height, uint8 r, uint8 g, uint8 b) {
	if (width == -1)
		width = _w;
	if (height == -1)
		height = _h;

	_gfx.free();
	_gfx.create(width, height, 2);

	// The overlay color is stored as 16 bits per pixel, low byte first: 0x1234 is written as 0x34,
	// 0x12. Filling the pixels as one run relies on the new surface having no padding between
	// rows.
	const OverlayColor color = g_system->RGBToColor(r, g, b);
	byte *dst = (byte *)_gfx.pixels;
	const int count = width * height;
	for (int i = 0; i < count; ++i) {
		dst[2 * i] = color & 0xFF;
		dst[2 * i + 1] = color >> 8;
	}
}

void GraphicsWidget::drawWidget(bool hilite) {
	// setImage() accepts other pixel sizes, but a picture that is not 2 bytes per pixel is kept
	// without being drawn.
	if (_gfx.pixels && _gfx.bytesPerPixel == 2)
		g_gui.theme()->drawSurface(Common::Rect(_x, _y, _x + _w, _y + _h), _gfx, Theme::kStateEnabled, _alpha, _transparency);
}

// Container

ContainerWidget::ContainerWidget(GuiObject *boss, int x, int y, int w, int h) : Widget(boss, x, y, w, h) {
	_flags = kWidgetEnabled | kWidgetClearBackground;
	_type = kContainerWidget;
}

ContainerWidget::ContainerWidget(GuiObject *boss, const Common::String &name) : Widget(boss, name) {
	_flags = kWidgetEnabled | kWidgetClearBackground;
	_type = kContainerWidget;
}

void ContainerWidget::drawWidget(bool hilite) {
	// Paints just the background; Widget::draw() draws the children afterwards, so they appear on
	// top of it.
	g_gui.theme()->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), _hints, Theme::kBackgroundBorder,
	                                    Theme::kStateEnabled);
}

} // End of namespace GUI
