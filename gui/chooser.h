#ifndef GUI_CHOOSER_H
#define GUI_CHOOSER_H

#include "common/str.h"
#include "gui/dialog.h"

namespace GUI {

class ButtonWidget;
class ListWidget;

// A headline and a list of strings; runModal answers the chosen row, or -1
// for Cancel and Escape.
class ChooserDialog : public Dialog {
public:
	ChooserDialog(const Common::String &title, const Common::String &prefix, const Common::String &buttonLabel);

	void setEntries(const Common::StringList &list);

	void open() override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	ListWidget *list() const { return _list; }
	ButtonWidget *chooseButton() const { return _chooseButton; }

protected:
	ListWidget *_list;
	ButtonWidget *_chooseButton;
};

} // End of namespace GUI

#endif
