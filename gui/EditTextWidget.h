#ifndef GUI_EDITTEXTWIDGET_H
#define GUI_EDITTEXTWIDGET_H

#include "gui/editable.h"

namespace GUI {

// The text field of dialogs. It edits while it has the focus; Escape puts
// back the text of the last focus loss. The owner reads the text with
// getEditString; nothing is sent.
class EditTextWidget : public EditableWidget {
public:
	EditTextWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &text);
	EditTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text);

	virtual void setEditString(const Common::String &str);

	virtual void handleMouseDown(int x, int y, int button, int clickCount);
	virtual bool wantsFocus() { return true; }

	virtual void relayout();

protected:
	virtual void drawWidget(bool hilite);
	virtual void receivedFocusWidget() {}
	virtual void lostFocusWidget();

	virtual void startEditMode() {}
	virtual void endEditMode();
	virtual void abortEditMode();

	virtual Common::Rect getEditRect() const;

	Common::String _backupString;
	int _leftPadding;
	int _rightPadding;
};

// A field for configuration domain names: letters, digits, '-' and '_'.
class DomainEditTextWidget : public EditTextWidget {
public:
	DomainEditTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text)
		: EditTextWidget(boss, name, text) {}

protected:
	virtual bool tryInsertChar(byte c, int pos);
};

} // End of namespace GUI

#endif
