#include "common/savefile.h"

#include "common/config-manager.h"

#include <string.h>

#ifndef ConfMan
#define ConfMan Common::ConfigManager::instance()
#endif

const char *Common::SaveFileManager::getSavePath() const {
	const char *dir = ConfMan.get("savepath").c_str();

	// "None" in a game's domain is an old way of saying "no save
	// directory": forget it for good. Without an active game there is no
	// domain to take it from, and the value stands as it is.
	if (!strcmp(dir, "None") && ConfMan.getActiveDomain()) {
		ConfMan.removeKey("savepath", ConfMan.getActiveDomainName());
		ConfMan.writeConfigFile();
		dir = ConfMan.get("savepath").c_str();
	}

	if (!*dir)
		dir = ConfMan.get("path").c_str();

	return dir;
}
