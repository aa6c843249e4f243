#ifndef TEST_SUPPORT_MESSAGE_TEXT_H
#define TEST_SUPPORT_MESSAGE_TEXT_H

// The text of the message dialog on top of the GUI, its lines joined by
// spaces in reading order; empty when no message dialog is open. Tests
// read it from a delay hook while the dialog runs, then close it.

#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"

#include <string>

inline std::string messageText() {
	GUI::MessageDialog *dialog = dynamic_cast<GUI::MessageDialog *>(g_gui.topDialog());
	std::string text;
	if (!dialog)
		return text;
	// Its widgets come newest first, so its lines last to first.
	for (GUI::Widget *w = dialog->firstChild(); w; w = w->next()) {
		if (w->getType() != GUI::kStaticTextWidget)
			continue;
		const std::string line = static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str();
		text = text.empty() ? line : line + " " + text;
	}
	return text;
}

#endif
