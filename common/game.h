#ifndef COMMON_GAME_H
#define COMMON_GAME_H

// Games that an engine supports or has detected, as the launcher, the
// command line and the plugins exchange them.

#include "common/array.h"
#include "common/hash-str.h"
#include "common/str.h"

// One game id of an engine with its title; a list ends with a null gameid.
struct GameIdEntry {
	const char *gameid;
	const char *description;
};

// A game as a string map with the keys "gameid" and "description" (always
// there), and "language", "platform" (codes, present when known) and
// "preferredtarget" (the target name to propose).
class GameDescriptor : public Common::StringMap {
public:
	GameDescriptor();
	GameDescriptor(const Common::String &gameid, const Common::String &description);
	// A language or platform of -1 leaves its key out.
	GameDescriptor(const Common::String &gameid, const Common::String &description, int32 language, int32 platform);

	// Appends " (extra/platform/language)" to the description with the parts
	// that are present; extra may be null. Each call decorates again.
	void updateDescription(const char *extra);

	Common::String &gameid() { return getOrCreateVal("gameid"); }
	Common::String &description() { return getOrCreateVal("description"); }
	const Common::String &gameid() const { return getVal("gameid"); }
	const Common::String &description() const { return getVal("description"); }

	// The parsed codes, -1 when the key is absent or unknown.
	int32 language() const;
	int32 platform() const;
};

class GameList : public Common::Array<GameDescriptor> {
public:
	GameList() {}
	// One descriptor per entry up to the first with a null gameid.
	GameList(const GameIdEntry *entries);
};

#endif
