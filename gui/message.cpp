/*
 * Lays out a message box around its wrapped text and turns its button commands into a modal
 * result. The constructor fixes size and position once, from the overlay size at that moment. The
 * timed variant passes no labels and closes itself from its tickle handler; a runner function for
 * it is installed during static initialisation.
 */
#include "gui/message.h"

#include "common/system.h"
#include "gui/newgui.h"
#include "gui/widget.h"

namespace GUI {

MessageDialog::MessageDialog(const Common::String &message, const char *defaultButton, const char *altButton)
	: Dialog(30, 20, 260, 124) {
	const int screenW = g_system->getOverlayWidth();
	const int screenH = g_system->getOverlayHeight();

	int buttonWidth, buttonHeight;
	g_gui.getButtonSize(buttonWidth, buttonHeight);

	Common::StringList lines;
	const Graphics::Font *font = g_gui.theme()->getFont(Theme::kFontStyleBold);
	// Without a font there are no lines and the width is 0, leaving only the margins and buttons.
	const int maxlineWidth = font ? font->wrapText(message, screenW - 2 * 20, lines) : 0;

	_w = maxlineWidth + 20;
	int height = 16;
	if (defaultButton || altButton)
		height += buttonHeight + 8;

	const int lineHeight = g_gui.theme()->getFontHeight(Theme::kFontStyleBold) + 2;
	int lineCount = lines.size();
	// Lines that do not fit are dropped from the end. With screenH 200, height 40 and lineHeight
	// 12, (200 - 40 - 20) / 12 gives 11, so a text of 15 lines loses its last 4.
	const int maxLines = (screenH - height - 20) / lineHeight;
	if (lineCount > maxLines)
		lineCount = maxLines < 0 ? 0 : maxLines;

	height += lineCount * lineHeight;
	_h = height;
	_x = (screenW - _w) / 2;
	_y = (screenH - _h) / 2;

	for (int i = 0; i < lineCount; i++) {
		new StaticTextWidget(this, 10, 10 + i * lineHeight, maxlineWidth, lineHeight, lines[i], Theme::kTextAlignCenter);
	}

	const int buttonY = _h - buttonHeight - 8;
	int okButtonPos, cancelButtonPos;
	if (defaultButton && altButton) {
		okButtonPos = (_w - 2 * buttonWidth) / 2;
		cancelButtonPos = okButtonPos + buttonWidth + 10;
	} else {
		okButtonPos = cancelButtonPos = (_w - buttonWidth) / 2;
	}

	if (defaultButton)
		addButton(this, okButtonPos, buttonY, defaultButton, kOkCmd, '\n');
	// Not Escape: Escape closes the dialog itself, with result -1.
	if (altButton)
		addButton(this, cancelButtonPos, buttonY, altButton, kCancelCmd, '\x17');
}

void MessageDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	if (cmd == kOkCmd) {
		setResult(1);
		close();
	} else if (cmd == kCancelCmd) {
		setResult(0);
		close();
	} else {
		Dialog::handleCommand(sender, cmd, data);
	}
}

TimedMessageDialog::TimedMessageDialog(const Common::String &message, uint32 duration)
	: MessageDialog(message, 0, 0) {
	// The time runs from construction, not from when the dialog is opened.
	_timer = g_gui.getMillis() + duration;
}

void TimedMessageDialog::handleTickle() {
	MessageDialog::handleTickle();
	if (_timer < g_gui.getMillis())
		close();
}

namespace {

void runTimedMessage(const char *msg, uint32 durationMillis) {
	// A null message is shown as an empty text. The dialog lives on the stack, which works because
	// runModal returns only after it has closed.
	TimedMessageDialog dialog(msg ? msg : "", durationMillis);
	dialog.runModal();
}

// OSystem's base on-screen message shows itself through this dialog.
struct TimedMessageRegistration {
	TimedMessageRegistration() { g_timedMessageRunner = runTimedMessage; }
} s_timedMessageRegistration;

} // End of anonymous namespace

} // End of namespace GUI
