#ifndef GUI_KEYSDIALOG_H
#define GUI_KEYSDIALOG_H

#include "common/str.h"
#include "gui/dialog.h"

namespace GUI {

class ListWidget;
class StaticTextWidget;

// Binds a hardware key to an action of the device's action set: pick an
// action, press Map, then press and release the key. OK stores the new
// mapping, Cancel goes back to the stored one.
class KeysDialog : public Dialog {
public:
	enum {
		kMapCmd = MKTAG('m', 'a', 'p', ' '),
		kOKCmd = MKTAG('o', 'k', ' ', ' ')
	};

	KeysDialog(const Common::String &title = "Choose an action to map");
	~KeysDialog() override;

	void open() override;

	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;
	bool handleKeyUp(uint16 ascii, int keycode, int modifiers) override;

	ListWidget *actionsList() const { return _actionsList; }
	StaticTextWidget *actionTitle() const { return _actionTitle; }
	StaticTextWidget *keyMapping() const { return _keyMapping; }

protected:
	void showKeyOf(int action);
	void stopWaiting();

	ListWidget *_actionsList;
	StaticTextWidget *_actionTitle;
	StaticTextWidget *_keyMapping;
	int _actionSelected;
};

} // End of namespace GUI

#endif
