#ifndef BACKENDS_WINCE_CEACTIONSGAMES_H
#define BACKENDS_WINCE_CEACTIONSGAMES_H

#include "common/str.h"

class CEActionsHandheld;
class OSystem;

// What both action sets decide alike from the game id: which games need a
// right-click key, and what the Save and Skip actions send. Game ids are
// compared exactly, letter case included.
struct CEGameKeys {
	bool simon, comi, gob;
	bool sword1, sword2, queen, sky, saga, kyra1, samnmax, cine, touche, agi;

	explicit CEGameKeys(const Common::String &gameid);
	// Reads "gameid" through the active domain.
	static CEGameKeys current();

	bool needsRightClick() const;
	bool needsHideToolbar() const;
	bool hasZoom() const;
	bool saveDisabled() const;
	int saveKey() const;
	int skipKey() const;
};

// An action carried out by one operation of the handheld system object.
struct CEHandheldCall {
	int action;
	void (CEActionsHandheld::*operation)();
};

// Runs the operation the table binds to the action, if any and if there is a
// handheld system object.
void callHandheld(CEActionsHandheld *handheld, const CEHandheldCall *table, uint count, int action);

namespace CEActionDialogs {
// Asks whether to quit; calls quit on the system when the answer is Yes.
void confirmQuit(OSystem *system);
// Runs the key-mapping dialog unless the flag says one is open already.
void runKeysDialog(bool &dialogOpen);
} // End of namespace CEActionDialogs

#endif
