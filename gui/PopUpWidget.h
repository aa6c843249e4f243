#ifndef GUI_POPUPWIDGET_H
#define GUI_POPUPWIDGET_H

#include "common/array.h"
#include "common/str.h"
#include "gui/dialog.h"
#include "gui/widget.h"

namespace GUI {

enum {
	kPopUpItemSelectedCmd = MKTAG('P', 'O', 'P', 's')
};

// A drop-down choice: a label and a field with the selected entry's name.
// A press opens a list over the field; a pick of another entry sends
// kPopUpItemSelectedCmd with that entry's tag. An entry with an empty name
// is a separator.
class PopUpWidget : public Widget, public CommandSender {
	friend class PopUpDialog;

public:
	struct Entry {
		Common::String name;
		uint32 tag;
	};

	PopUpWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint labelWidth = 0);

	void handleMouseDown(int x, int y, int button, int clickCount) override;
	void handleMouseEntered(int button) override;
	void handleMouseLeft(int button) override;

	void appendEntry(const Common::String &entry, uint32 tag = (uint32)-1);
	void clearEntries();
	int numEntries() const { return _entries.size(); }

	void setSelected(int item);
	void selectByTag(uint32 tag);
	int getSelected() const { return _selectedItem; }
	uint32 getSelectedTag() const { return _selectedItem >= 0 ? _entries[_selectedItem].tag : (uint32)-1; }

	void relayout() override;

protected:
	void drawWidget(bool hilite) override;

	Common::Array<Entry> _entries;
	int _selectedItem;
	Common::String _label;
	uint _labelWidth;
	int _leftPadding;
	int _labelSpacing;
};

// The list of a pop-up widget, laid over it so that the selected entry
// covers the field. Its result is the chosen entry, or -1.
class PopUpDialog : public Dialog {
public:
	PopUpDialog(PopUpWidget *boss, int clickX, int clickY);

	void drawDialog() override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseWheel(int x, int y, int direction) override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;
	void handleMouseMoved(int x, int y, int button) override;

	int getSelection() const { return _selection; }
	bool isTwoColumns() const { return _twoColumns; }

protected:
	void drawEntry(int entry, bool hilite);
	int entryAt(int x, int y) const;
	void highlightEntry(int item);
	bool isMouseDown();
	void highlightPrevious();
	void highlightNext();

	PopUpWidget *_popUpBoss;
	int _clickX, _clickY;
	int _selection;
	uint32 _openTime;
	bool _twoColumns;
	int _entriesPerColumn;
	int _leftPadding;
};

} // End of namespace GUI

#endif
