/*
 * Runs the key-binding dialog as a small state machine. Map starts the wait by recording the
 * action and switching on the mapping mode of Actions, the next untranslated key release stores
 * the binding and ends the wait, and OK or Cancel ends it early. Bindings change the live mapping
 * at once; OK saves that mapping and Cancel reloads the stored one over it.
 */
#include "backends/wince/KeysDialog.h"

#include "backends/wince/CEActions.h"
#include "backends/wince/CEActionsHandheld.h"
#include "common/system.h"
#include "gui/ListWidget.h"
#include "gui/widget.h"

#include <stdio.h>

namespace GUI {

// Input translation marks the key events it hands over unread while the
// mapping is suspended with these modifier flags.
enum { kUntranslatedKeyFlags = 0xff };

// An _actionSelected of -1 means that no key is awaited; otherwise it is the index of the action
// being bound.
KeysDialog::KeysDialog(const Common::String &title)
	: Dialog("keysdialog", true), _actionSelected(-1) {
	new ButtonWidget(this, "keysdialog_map", "Map", kMapCmd, 0);
	new ButtonWidget(this, "keysdialog_ok", "OK", kOKCmd, 0);
	new ButtonWidget(this, "keysdialog_cancel", "Cancel", kCloseCmd, 0);

	_actionsList = new ListWidget(this, "keysdialog_list");
	_actionsList->setNumberingMode(0);

	_actionTitle = new StaticTextWidget(this, "keysdialog_action", title);
	_keyMapping = new StaticTextWidget(this, "keysdialog_mapping", "Select an action and click 'Map'");
	_actionTitle->setFlags(kWidgetClearBackground);
	_keyMapping->setFlags(kWidgetClearBackground);

	Common::StringList names;
	Actions *actions = Actions::instance();
	if (actions) {
		// Names go in by action index, so a list selection can be used directly as an action
		// number.
		for (int i = 0; i < actions->size(); i++)
			names.push_back(actions->actionName(i));
		actions->setMappingActive(false);
	}
	_actionsList->setList(names);
	_actionsList->setSelected(-1);
}

KeysDialog::~KeysDialog() {
}

void KeysDialog::open() {
	// A named dialog takes its place from the layout of the overlay it
	// opens on; until then it has no size and would not be drawn.
	relayout();
	Dialog::open();
}

void KeysDialog::stopWaiting() {
	// A dialog closed while it waits for a key must not leave the key
	// mapping switched off for the game.
	if (_actionSelected >= 0 && Actions::instance())
		Actions::instance()->setMappingActive(false);
	_actionSelected = -1;
	_actionsList->setFlags(kWidgetEnabled);
}

// Without an action set the key is taken as 0, and without a handheld set the name comes from the
// default key names. A long name is cut to fit the buffer.
void KeysDialog::showKeyOf(int action) {
	Actions *actions = Actions::instance();
	const int key = actions ? actions->getMapping(action) : 0;
	CEActionsHandheld *handheld = CEActionsHandheld::of(g_system);
	const Common::String name = handheld ? handheld->deviceKeyName(key) : CEActionsHandheld::defaultKeyName(key);
	char text[128];
	snprintf(text, sizeof(text), "Associated key : %s", name.c_str());
	_keyMapping->setLabel(text);
}

void KeysDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	Actions *actions = Actions::instance();
	switch (cmd) {
	case kListSelectionChangedCmd:
		if (_actionsList->getSelected() >= 0) {
			showKeyOf(_actionsList->getSelected());
			_keyMapping->draw();
		}
		break;
	case kMapCmd:
		if (_actionsList->getSelected() < 0) {
			_actionTitle->setLabel("Please select an action");
		} else {
			_actionSelected = _actionsList->getSelected();
			showKeyOf(_actionSelected);
			_keyMapping->draw();
			_actionTitle->setLabel("Press the key to associate");
			if (actions)
				actions->setMappingActive(true);
			// The list is disabled so that the selection cannot move away from the action being
			// bound.
			_actionsList->clearFlags(kWidgetEnabled);
		}
		_actionTitle->draw();
		break;
	case kOKCmd:
		stopWaiting();
		if (actions)
			actions->saveMapping();
		close();
		break;
	case kCloseCmd:
		stopWaiting();
		// Finished bindings are already in the live mapping, so cancelling has to load the stored
		// one again.
		if (actions)
			actions->loadMapping();
		close();
		break;
	default:
		break;
	}
}

bool KeysDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	Actions *actions = Actions::instance();
	// While a key is awaited, presses are swallowed so that the dialog does not act on them; the
	// binding is made on release.
	if (actions && actions->mappingActive())
		return true;
	return Dialog::handleKeyDown(ascii, keycode, modifiers);
}

bool KeysDialog::handleKeyUp(uint16 ascii, int keycode, int modifiers) {
	Actions *actions = Actions::instance();
	// Releases without the marker flags go to the base dialog even during the wait, so they cannot
	// become bindings.
	if (modifiers == kUntranslatedKeyFlags && actions && actions->mappingActive() && _actionSelected >= 0) {
		// The key to bind arrives in ascii; keycode is not used for it.
		actions->setMapping(_actionSelected, ascii);
		showKeyOf(_actionSelected);
		_actionTitle->setLabel("Choose an action to map");
		_keyMapping->draw();
		_actionTitle->draw();
		_actionSelected = -1;
		_actionsList->setFlags(kWidgetEnabled);
		actions->setMappingActive(false);
		return true;
	}
	return Dialog::handleKeyUp(ascii, keycode, modifiers);
}

} // End of namespace GUI
