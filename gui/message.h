#ifndef GUI_MESSAGE_H
#define GUI_MESSAGE_H

#include "common/str.h"
#include "gui/dialog.h"

namespace GUI {

enum {
	kOkCmd = MKTAG('O', 'K', ' ', ' '),
	kCancelCmd = MKTAG('C', 'N', 'C', 'L')
};

// A text with up to two buttons, sized and centred for the overlay.
// runModal answers 1 for the default button, 0 for the alternative one and
// -1 for Escape. A label that is null gives no button.
class MessageDialog : public Dialog {
public:
	MessageDialog(const Common::String &message, const char *defaultButton = "OK", const char *altButton = 0);

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
};

// A text without buttons that closes itself, with result 0, once the GUI
// clock has passed the duration.
class TimedMessageDialog : public MessageDialog {
public:
	TimedMessageDialog(const Common::String &message, uint32 duration);

	void handleTickle() override;

protected:
	uint32 _timer;
};

} // End of namespace GUI

#endif
