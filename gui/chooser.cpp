/*
 * Offers a list of strings and returns the selected row number as the dialog's result, with a
 * choose button that follows the list's selection.
 */
#include "gui/chooser.h"

#include "gui/ListWidget.h"
#include "gui/browser.h"
#include "gui/widget.h"

namespace GUI {

// prefix starts the layout names of the dialog and its widgets: "x_" gives x_chooser,
// x_chooser_list and x_chooser_ok.
ChooserDialog::ChooserDialog(const Common::String &title, const Common::String &prefix, const Common::String &buttonLabel)
	: Dialog(prefix + "chooser") {
	new StaticTextWidget(this, prefix + "chooser_headline", title);

	_list = new ListWidget(this, prefix + "chooser_list");
	_list->setNumberingMode(-1);

	new ButtonWidget(this, prefix + "chooser_cancel", "Cancel", kCloseCmd, 0);
	_chooseButton = new ButtonWidget(this, prefix + "chooser_ok", buttonLabel, kChooseCmd, 0);
	_chooseButton->clearFlags(kWidgetEnabled);
}

void ChooserDialog::setEntries(const Common::StringList &list) {
	_list->setList(list);
}

void ChooserDialog::open() {
	relayout();
	Dialog::open();
}

void ChooserDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	const int item = _list->getSelected();
	switch (cmd) {
	case kChooseCmd:
	case kListItemDoubleClickedCmd:
		_list->endEditMode();
		setResult(item);
		close();
		break;
	case kListSelectionChangedCmd:
		if (item >= 0)
			_chooseButton->setFlags(kWidgetEnabled);
		else
			_chooseButton->clearFlags(kWidgetEnabled);
		_chooseButton->draw();
		break;
	case kCloseCmd:
		// Row 0 is a valid answer, so cancelling needs a negative result, set before the base
		// class handles the command.
		setResult(-1);
		Dialog::handleCommand(sender, cmd, data);
		break;
	default:
		Dialog::handleCommand(sender, cmd, data);
	}
}

} // End of namespace GUI
