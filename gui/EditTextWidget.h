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

	void setEditString(const Common::String &str) override;

	void handleMouseDown(int x, int y, int button, int clickCount) override;
	bool wantsFocus() override { return true; }

	void relayout() override;

protected:
	void drawWidget(bool hilite) override;
	void receivedFocusWidget() override {}
	void lostFocusWidget() override;

	void startEditMode() override {}
	void endEditMode() override;
	void abortEditMode() override;

	Common::Rect getEditRect() const override;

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
	bool tryInsertChar(byte c, int pos) override;
};

} // End of namespace GUI

#endif
