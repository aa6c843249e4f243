/*
 * Declares a list control that keeps its strings, selected item, scroll position and in-place
 * editing state in one object and takes its input through inherited event overrides. It both sends
 * commands, under the codes below, and handles commands sent to it. The inline accessors pass the
 * stored state in and out as it is, with no range check and no redraw.
 */
#ifndef GUI_LISTWIDGET_H
#define GUI_LISTWIDGET_H

#include "common/array.h"
#include "common/str.h"
#include "gui/editable.h"

namespace GUI {

// A forward declaration is enough because only a pointer is kept here; code that calls the bar has
// to include its header.
class ScrollBarWidget;

enum {
	kListSelectionChangedCmd = MKTAG('L', 's', 'c', 'h'),
	kListItemActivatedCmd = MKTAG('L', 'I', 'a', 'c'),
	kListItemDoubleClickedCmd = MKTAG('L', 'I', 'd', 'b')
};

// A vertical list of strings with a scroll bar at its right edge and one
// selected item. Keys, presses and typed first letters move the selection;
// an editable list edits the selected item in place on Enter.
class ListWidget : public EditableWidget, public CommandSender {
public:
	typedef Common::StringList StringList;

	ListWidget(GuiObject *boss, const Common::String &name);
	~ListWidget() override;

	Widget *findWidget(int x, int y) override;

	void setList(const StringList &list);
	// Refers to the widget's own list, so a caller that needs the strings after the widget is gone
	// has to copy them.
	const StringList &getList() const { return _list; }
	int getSelected() const { return _selectedItem; }
	void setSelected(int item);
	// Indexes the list directly: check first that getSelected() is a valid index, since an empty
	// list has no string to refer to.
	const Common::String &getSelectedString() const { return _list[_selectedItem]; }
	// Only stores the mode; neither a redraw nor a new layout starts here.
	void setNumberingMode(int numberingMode) { _numberingMode = numberingMode; }
	void setEditable(bool editable) { _editable = editable; }
	bool isEditable() const { return _editable; }
	bool isEditing() const { return _editMode; }
	void scrollTo(int item);
	int getCurrentPos() const { return _currentPos; }
	int getEntriesPerPage() const { return _entriesPerPage; }
	ScrollBarWidget *scrollBar() const { return _scrollBar; }

	void handleTickle() override;
	void handleMouseDown(int x, int y, int button, int clickCount) override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseWheel(int x, int y, int direction) override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;
	bool handleKeyUp(uint16 ascii, int keycode, int modifiers) override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	void relayout() override;

	bool wantsFocus() override { return true; }

	void startEditMode() override;
	void endEditMode() override;

protected:
	void drawWidget(bool hilite) override;
	void lostFocusWidget() override;

	void abortEditMode() override;
	Common::Rect getEditRect() const override;

	int itemAt(int x, int y) const;
	void updateScrollBar();
	void scrollToSelection();
	// The width of the widest row number label.
	int numberLabelWidth() const;

	StringList _list;
	bool _editable;
	bool _editMode;
	int _numberingMode;
	int _currentPos;
	int _entriesPerPage;
	int _selectedItem;
	ScrollBarWidget *_scrollBar;
	int _currentKeyDown;

	Common::String _quickSelectStr;
	uint32 _quickSelectTime;

	int _hlLeftPadding;
	int _hlRightPadding;
	int _leftPadding;
	int _topPadding;
	int _bottomPadding;
	int _scrollBarWidth;

	Common::Array<int> _textWidth;
};

} // End of namespace GUI

#endif
