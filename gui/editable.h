#ifndef GUI_EDITABLE_H
#define GUI_EDITABLE_H

#include "common/rect.h"
#include "common/str.h"
#include "gui/widget.h"

namespace GUI {

// Single-line editing: the text, a blinking caret and a horizontal scroll
// that keeps the caret inside the edit area. Subclasses say where the edit
// area lies and what starting, ending and aborting an edit mean.
class EditableWidget : public Widget {
public:
	EditableWidget(GuiObject *boss, int x, int y, int w, int h);
	EditableWidget(GuiObject *boss, const Common::String &name);

	virtual void setEditString(const Common::String &str);
	virtual const Common::String &getEditString() const { return _editString; }

	void handleTickle() override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;

	void relayout() override;

	int getCaretPos() const { return _caretPos; }
	int getEditScrollOffset() const { return _editScrollOffset; }
	bool isCaretVisible() const { return _caretVisible; }

protected:
	virtual void startEditMode() = 0;
	virtual void endEditMode() = 0;
	virtual void abortEditMode() = 0;

	virtual Common::Rect getEditRect() const = 0;
	virtual int getCaretOffset() const;
	// Inserts c at pos when the character is allowed; the base allows 32 to
	// 127 and 160 to 255.
	virtual bool tryInsertChar(byte c, int pos);

	void drawCaret(bool erase);
	void restartCaretBlink();
	bool setCaretPos(int newPos);
	bool scrollToCaret();

	Common::String _editString;

	bool _caretVisible;
	uint32 _caretTime;
	int _caretPos;

	int _editScrollOffset;

	Theme::FontStyle _font;
};

} // End of namespace GUI

#endif
