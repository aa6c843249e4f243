/*
 * Turns a game id into flags and derives from them which extra actions a game gets and which keys
 * Save and Skip send. It also carries out actions that are not plain key events, either through a
 * table row naming a handheld operation or through a modal dialog. The flag guarding the
 * key-mapping dialog belongs to the caller, so nothing is remembered here between calls.
 */
#include "backends/wince/CEActionsGames.h"

#include "backends/wince/CEActionsHandheld.h"
#include "backends/wince/KeysDialog.h"
#include "common/config-manager.h"
#include "common/system.h"
#include "gui/message.h"

#include <string.h>

static bool startsWith(const Common::String &s, const char *prefix) {
	// Compares only as many characters as the prefix has, so "simon1" and "simon2" both match
	// "simon", while an id shorter than the prefix does not.
	return strncmp(s.c_str(), prefix, strlen(prefix)) == 0;
}

CEGameKeys::CEGameKeys(const Common::String &gameid) {
	simon = startsWith(gameid, "simon");
	comi = startsWith(gameid, "comi");
	gob = startsWith(gameid, "gob");
	sword1 = gameid == "sword1";
	sword2 = gameid == "sword2";
	queen = gameid == "queen";
	sky = gameid == "sky";
	saga = gameid == "saga";
	kyra1 = gameid == "kyra1";
	samnmax = gameid == "samnmax";
	cine = gameid == "cine";
	touche = gameid == "touche";
	agi = gameid == "agi";
}

CEGameKeys CEGameKeys::current() {
	return CEGameKeys(Common::ConfigManager::instance().get("gameid"));
}

bool CEGameKeys::needsRightClick() const {
	return sword1 || sword2 || sky || queen || comi || gob || samnmax || cine || touche;
}

bool CEGameKeys::needsHideToolbar() const {
	return sword1 || sword2 || comi;
}

bool CEGameKeys::hasZoom() const {
	return sword1 || sword2 || comi || touche;
}

bool CEGameKeys::saveDisabled() const {
	return simon || sword2 || gob || kyra1 || touche;
}

int CEGameKeys::saveKey() const {
	if (queen)
		return 286; // F5
	if (sky)
		return '?';
	if (cine)
		return 291; // F10
	if (agi)
		return 27;
	// F5 as the program's own key translation reports it.
	return 319;
}

// For example, comi, samnmax, cine and agi fall through to 3457.
int CEGameKeys::skipKey() const {
	if (simon || sky || sword2 || queen || sword1 || gob || saga || kyra1 || touche)
		return 27;
	// Outside the key symbol range: the Klerm engine looks for this value.
	return 3457;
}

void callHandheld(CEActionsHandheld *handheld, const CEHandheldCall *table, uint count, int action) {
	if (!handheld)
		return;
	// The first matching row wins; an action without a row does nothing.
	for (uint i = 0; i < count; i++) {
		if (table[i].action == action) {
			(handheld->*table[i].operation)();
			return;
		}
	}
}

namespace CEActionDialogs {

void confirmQuit(OSystem *system) {
	GUI::MessageDialog alert("   Are you sure you want to quit ?   ", "Yes", "No");
	if (alert.runModal() == 1 && system)
		system->quit();
}

void runKeysDialog(bool &dialogOpen) {
	// A key pressed inside the dialog may be the one bound to this action.
	if (dialogOpen)
		return;
	// Set before runModal, which returns only once the dialog closes, so a nested call arriving
	// meanwhile returns at the test above.
	dialogOpen = true;
	GUI::KeysDialog *keysDialog = new GUI::KeysDialog("Choose an action to map");
	keysDialog->runModal();
	delete keysDialog;
	dialogOpen = false;
}

} // End of namespace CEActionDialogs
