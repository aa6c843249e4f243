/*
 * Builds game descriptors as string maps, storing language and platform as text codes that
 * language() and platform() parse back. updateDescription() uses both to decorate the title, and
 * GameList turns a null-terminated table into descriptors.
 */
#include "common/game.h"

#include "common/codes.h"

GameDescriptor::GameDescriptor() {
	setVal("gameid", "");
	setVal("description", "");
}

GameDescriptor::GameDescriptor(const Common::String &gameid, const Common::String &description) {
	setVal("gameid", gameid);
	setVal("description", description);
}

GameDescriptor::GameDescriptor(const Common::String &gameid, const Common::String &description, int32 language, int32 platform) {
	setVal("gameid", gameid);
	setVal("description", description);
	if (language != Common::UNK_LANG)
		setVal("language", Common::getLanguageCode(language));
	if (platform != Common::kPlatformUnknown)
		setVal("platform", Common::getPlatformCode(platform));
}

int32 GameDescriptor::language() const {
	// The test matters because getVal() on a missing key gives the map's default value, an empty
	// string, which would then be parsed as a code.
	return contains("language") ? Common::parseLanguage(getVal("language")) : (int32)Common::UNK_LANG;
}

int32 GameDescriptor::platform() const {
	return contains("platform") ? Common::parsePlatform(getVal("platform")) : (int32)Common::kPlatformUnknown;
}

void GameDescriptor::updateDescription(const char *extra) {
	int32 lang = language();
	int32 plat = platform();
	bool hasExtra = extra && extra[0];

	if (!hasExtra && lang == Common::UNK_LANG && plat == Common::kPlatformUnknown)
		return;

	Common::String descr = description();
	descr += " (";
	// Tracks whether a part is already written, so "/" only goes between parts: extra "CD" with a
	// known platform and no language gives " (CD/platform)".
	bool first = true;
	if (hasExtra) {
		descr += extra;
		first = false;
	}
	if (plat != Common::kPlatformUnknown) {
		if (!first)
			descr += "/";
		descr += Common::getPlatformDescription(plat);
		first = false;
	}
	if (lang != Common::UNK_LANG) {
		if (!first)
			descr += "/";
		descr += Common::getLanguageDescription(lang);
	}
	descr += ")";
	setVal("description", descr);
}

GameList::GameList(const GameIdEntry *entries) {
	// A null table gives an empty list.
	for (const GameIdEntry *entry = entries; entry && entry->gameid; ++entry)
		push_back(GameDescriptor(entry->gameid, entry->description));
}
