#ifndef GUI_DIALOG_H
#define GUI_DIALOG_H

#include "common/str.h"
#include "gui/object.h"

namespace GUI {

class ButtonWidget;
class Widget;

// A window of the GUI. The GUI manager hands it the events of the run loop
// with coordinates relative to its top left corner; it passes them on to
// its widgets and tracks the focused, hovered and dragged one.
class Dialog : public GuiObject {
	friend class NewGui;

public:
	Dialog(int x, int y, int w, int h, bool dimsInactive = true);
	Dialog(const Common::String &name, bool dimsInactive = true);

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	bool isVisible() const override { return _visible; }
	void draw() override;
	void relayout() override;
	void releaseFocus() override;

	// Opens the dialog and runs the GUI loop until it is closed; answers its
	// result (0 for a plain close, -1 for Escape).
	virtual int runModal();

	virtual void open();
	virtual void close();
	virtual void drawDialog();

	virtual void handleTickle();
	virtual void handleMouseDown(int x, int y, int button, int clickCount);
	virtual void handleMouseUp(int x, int y, int button, int clickCount);
	virtual void handleMouseWheel(int x, int y, int direction);
	virtual bool handleKeyDown(uint16 ascii, int keycode, int modifiers);
	virtual bool handleKeyUp(uint16 ascii, int keycode, int modifiers);
	virtual void handleMouseMoved(int x, int y, int button);

	Widget *findWidget(int x, int y);
	Widget *findWidgetByName(const Common::String &name);
	// Unlinks a direct child without deleting it; its next pointer stays.
	void removeWidget(Widget *widget);

	ButtonWidget *addButton(GuiObject *boss, int x, int y, const Common::String &label, uint32 cmd, char hotkey);

	int getResult() const { return _result; }
	void setResult(int result) { _result = result; }
	bool dimsInactive() const { return _dimsInactive; }

	Widget *getFocusWidget() const { return _focusedWidget; }
	Widget *getMouseWidget() const { return _mouseWidget; }
	Widget *getDragWidget() const { return _dragWidget; }
	uint16 getDrawHints() const { return _drawingHints; }

protected:
	// Passes the focus to w, which must want it.
	void setFocusWidget(Widget *w);

	Widget *_mouseWidget;
	Widget *_focusedWidget;
	Widget *_dragWidget;
	bool _visible;
	uint16 _drawingHints;
	int _result;
	bool _dimsInactive;

private:
	// Takes up the system and the screen size a dialog is built for.
	void followSystemAndScreen();
};

} // End of namespace GUI

#endif
