#ifndef GUI_WIDGET_H
#define GUI_WIDGET_H

#include "common/str.h"
#include "graphics/surface.h"
#include "gui/object.h"
#include "gui/theme.h"

namespace GUI {

class Dialog;

// A rectangle built from a theme's sizes: a right or bottom edge that would
// cross the left or top one stops on it, so that a part the theme leaves no
// room for is drawn empty rather than turned inside out.
inline Common::Rect orderedRect(int left, int top, int right, int bottom) {
	return Common::Rect(left, top, right < left ? left : right, bottom < top ? top : bottom);
}

enum {
	kWidgetEnabled = 1 << 0,
	kWidgetHidden = 1 << 1,
	kWidgetHighlighted = 1 << 2,
	kWidgetBorder = 1 << 3,
	// Flipped by every state change of a check box; nothing tests it.
	kWidgetToggled = 1 << 4,
	// Set on most controls at construction; nothing tests it.
	kWidgetClearBackground = 1 << 5,
	kWidgetWantsTickle = 1 << 7,
	kWidgetTracksMouse = 1 << 8,
	kWidgetKeepsFocus = 1 << 9
};

enum {
	kStaticTextWidget = MKTAG('T', 'E', 'X', 'T'),
	kButtonWidget = MKTAG('B', 'T', 'T', 'N'),
	kCheckboxWidget = MKTAG('C', 'H', 'K', 'B'),
	kSliderWidget = MKTAG('S', 'L', 'D', 'E'),
	kGraphicsWidget = MKTAG('G', 'F', 'X', 'W'),
	kContainerWidget = MKTAG('C', 'T', 'N', 'R'),
	kEditTextWidget = MKTAG('E', 'D', 'I', 'T'),
	kScrollBarWidget = MKTAG('S', 'C', 'R', 'B'),
	kListWidget = MKTAG('L', 'I', 'S', 'T'),
	kPopUpWidget = MKTAG('P', 'O', 'P', 'U'),
	kTabWidget = MKTAG('T', 'A', 'B', 'W')
};

// A control inside a dialog or another widget (its boss). x and y are
// relative to the boss's child origin; during drawWidget they are overlay
// coordinates. Deleting a widget deletes its later siblings too.
class Widget : public GuiObject {
	friend class Dialog;

public:
	Widget(GuiObject *boss, int x, int y, int w, int h);
	Widget(GuiObject *boss, const Common::String &name);
	~Widget() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	int16 getAbsoluteX() const override;
	int16 getAbsoluteY() const override;

	bool isVisible() const override;
	void draw() override;
	void releaseFocus() override;

	virtual void setPos(int x, int y) { _x = x; _y = y; }
	virtual void setSize(int w, int h) { _w = w; _h = h; }

	virtual void handleMouseDown(int x, int y, int button, int clickCount) {}
	virtual void handleMouseUp(int x, int y, int button, int clickCount) {}
	virtual void handleMouseEntered(int button) {}
	virtual void handleMouseLeft(int button) {}
	virtual void handleMouseMoved(int x, int y, int button) {}
	virtual void handleMouseWheel(int x, int y, int direction) {}
	virtual bool handleKeyDown(uint16 ascii, int keycode, int modifiers) { return false; }
	virtual bool handleKeyUp(uint16 ascii, int keycode, int modifiers) { return false; }
	virtual void handleTickle() {}
	virtual bool wantsFocus() { return false; }

	void resize(int x, int y, int w, int h) { _x = x; _y = y; _w = w; _h = h; }

	static Widget *findWidgetInChain(Widget *start, int x, int y);
	static Widget *findWidgetInChainByName(Widget *start, const Common::String &name);

	Widget *next() const { return _next; }
	void setNext(Widget *w) { _next = w; }
	GuiObject *boss() const { return _boss; }
	uint32 getType() const { return _type; }

	void setFlags(int flags) { _flags |= flags; }
	void clearFlags(int flags) { _flags &= ~flags; }
	int getFlags() const { return _flags; }
	bool isEnabled() const { return (_flags & kWidgetEnabled) != 0; }

	uint16 getHints() const { return _hints; }
	void setHints(uint16 hints) { _hints |= hints; }
	void clearHints(uint16 hints) { _hints &= ~hints; }
	bool hasFocus() const { return _hasFocus; }

	// The widget (or an inner part of it) under a point in its own
	// coordinates.
	virtual Widget *findWidget(int x, int y) { return this; }

protected:
	virtual void drawWidget(bool hilite) {}
	virtual void receivedFocusWidget() {}
	virtual void lostFocusWidget() {}

	void linkIntoBoss();

	uint32 _type;
	GuiObject *_boss;
	Widget *_next;
	uint16 _flags;
	uint16 _hints;
	bool _hasFocus;
};

class StaticTextWidget : public Widget {
public:
	StaticTextWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &text, int align);
	StaticTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text);

	void setValue(int value);
	void setLabel(const Common::String &label) { _label = label; }
	const Common::String &getLabel() const { return _label; }
	// kTextAlignLeft, kTextAlignCenter or kTextAlignRight; other values
	// draw centred.
	void setAlign(int align) { _align = align; }
	int getAlign() const { return _align; }

protected:
	void drawWidget(bool hilite) override;

	Common::String _label;
	int _align;
};

// The theme state of a control: disabled, highlighted or enabled.
Theme::WidgetState controlState(const Widget *w, bool hilite);

class ButtonWidget : public StaticTextWidget, public CommandSender {
	friend class Dialog;

public:
	ButtonWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &label, uint32 cmd = 0, uint8 hotkey = 0);
	ButtonWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint32 cmd = 0, uint8 hotkey = 0);

	void setCmd(uint32 cmd) { _cmd = cmd; }
	uint32 getCmd() const { return _cmd; }
	uint8 getHotkey() const { return _hotkey; }

	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseEntered(int button) override;
	void handleMouseLeft(int button) override;

protected:
	void drawWidget(bool hilite) override;

	uint32 _cmd;
	uint8 _hotkey;
};

class CheckboxWidget : public ButtonWidget {
public:
	CheckboxWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &label, uint32 cmd = 0, uint8 hotkey = 0);
	CheckboxWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint32 cmd = 0, uint8 hotkey = 0);

	void handleMouseUp(int x, int y, int button, int clickCount) override;

	void setState(bool state);
	void toggleState() { setState(!_state); }
	bool getState() const { return _state; }

protected:
	void drawWidget(bool hilite) override;

	bool _state;
};

class SliderWidget : public Widget, public CommandSender {
public:
	SliderWidget(GuiObject *boss, int x, int y, int w, int h, uint32 cmd = 0);
	SliderWidget(GuiObject *boss, const Common::String &name, uint32 cmd = 0);

	void setCmd(uint32 cmd) { _cmd = cmd; }
	uint32 getCmd() const { return _cmd; }

	void setValue(int value) { _value = value; }
	int getValue() const { return _value; }
	void setMinValue(int value) { _valueMin = value; }
	int getMinValue() const { return _valueMin; }
	void setMaxValue(int value) { _valueMax = value; }
	int getMaxValue() const { return _valueMax; }

	void handleMouseMoved(int x, int y, int button) override;
	void handleMouseDown(int x, int y, int button, int clickCount) override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseEntered(int button) override;
	void handleMouseLeft(int button) override;

	int valueToPos(int value);
	int posToValue(int pos);

protected:
	void drawWidget(bool hilite) override;

	uint32 _cmd;
	int _value, _oldValue;
	int _valueMin, _valueMax;
	bool _isDragging;
};

class GraphicsWidget : public Widget {
public:
	GraphicsWidget(GuiObject *boss, int x, int y, int w, int h);
	GraphicsWidget(GuiObject *boss, const Common::String &name);
	~GraphicsWidget() override;

	// Keeps a copy of a packed surface; none (or one without pixels)
	// leaves the widget empty.
	void setImage(const Graphics::Surface *surface);
	// -1 for a size takes the widget's own.
	void setSolidColor(int width, int height, uint8 r, uint8 g, uint8 b);

	const Graphics::Surface &getImage() const { return _gfx; }
	void setAlpha(int alpha) { _alpha = alpha; }
	void useTransparency(bool enable) { _transparency = enable; }

protected:
	void drawWidget(bool hilite) override;

	Graphics::Surface _gfx;
	int _alpha;
	bool _transparency;
};

class ContainerWidget : public Widget {
public:
	ContainerWidget(GuiObject *boss, int x, int y, int w, int h);
	ContainerWidget(GuiObject *boss, const Common::String &name);

protected:
	void drawWidget(bool hilite) override;
};

} // End of namespace GUI

#endif
