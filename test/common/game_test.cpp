/*
 * Tests GameDescriptor, a string map with typed accessors, and GameList, which is built from a
 * table of ids. Values go in through constructors or setVal() and are read back both as raw
 * strings and as enum values, so the conversion is checked in both directions. The description
 * tests then show how updateDescription() builds its suffix from those stored codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/codes.h"
#include "common/game.h"

using Common::String;

TEST(GameDescriptor, ConstructorsSetOnlyTheKnownKeys) {
	GameDescriptor empty;
	// Two keys exist from the start, even though their values are empty.
	EXPECT_EQ(empty.size(), 2u);
	EXPECT_TRUE(empty.contains("gameid"));
	EXPECT_TRUE(empty.gameid().empty());
	EXPECT_TRUE(empty.description().empty());

	// -1 means unknown: it stores no key, and the accessors turn the absent key back into -1.
	GameDescriptor unknown("monkey", "The Secret", -1, -1);
	EXPECT_EQ(unknown.size(), 2u);
	EXPECT_FALSE(unknown.contains("language"));
	EXPECT_FALSE(unknown.contains("platform"));
	EXPECT_EQ(unknown.language(), -1);
	EXPECT_EQ(unknown.platform(), -1);

	GameDescriptor known("monkey", "The Secret", Common::DE_DEU, Common::kPlatformAmiga);
	EXPECT_STREQ(known.getVal("language").c_str(), "de");
	EXPECT_STREQ(known.getVal("platform").c_str(), "amiga");
	EXPECT_EQ(known.language(), Common::DE_DEU);
	EXPECT_EQ(known.platform(), Common::kPlatformAmiga);
	// Keys are compared ignoring case, like every string map.
	EXPECT_STREQ(known.getVal("GameId").c_str(), "monkey");
}

TEST(GameDescriptor, UpdateDescriptionDecoratesWithThePartsPresent) {
	// Parts appear in the order extra, platform, language, whatever the order of the fields here:
	// "CD", "fr" and "pc" give "(CD/DOS/French)".
	struct Case {
		const char *extra;
		const char *language;  // null: key absent
		const char *platform;  // null: key absent
		const char *expected;
	} cases[] = {
		{nullptr, nullptr, nullptr, "Title"},
		{"", nullptr, nullptr, "Title"},
		{"Demo", nullptr, nullptr, "Title (Demo)"},
		{"Demo", nullptr, "amiga", "Title (Demo/Amiga)"},
		{nullptr, "de", nullptr, "Title (German)"},
		{"CD", "fr", "pc", "Title (CD/DOS/French)"},
		{nullptr, "fr", "mac", "Title (Macintosh/French)"},
		// Codes the tables do not know add nothing, not even a separator.
		{nullptr, "xx", nullptr, "Title"},
		{"Floppy", "xx", "xbox", "Title (Floppy)"},
		// Platform codes are parsed, so the alternative spellings work too.
		{nullptr, nullptr, "ST", "Title (Atari ST)"},
	};
	for (const Case &c : cases) {
		GameDescriptor d("g", "Title");
		// Set as raw strings because codes such as "xx" have no enum value to pass to the
		// constructor.
		if (c.language)
			d.setVal("language", c.language);
		if (c.platform)
			d.setVal("platform", c.platform);
		d.updateDescription(c.extra);
		EXPECT_STREQ(d.description().c_str(), c.expected)
			<< (c.extra ? c.extra : "(null)") << " " << (c.language ? c.language : "-") << " " << (c.platform ? c.platform : "-");
	}
}

TEST(GameDescriptor, UpdatingTwiceDecoratesTwice) {
	GameDescriptor d("g", "Title", Common::EN_ANY, -1);
	d.updateDescription("Demo");
	// The first call left "Title (Demo/English)" as the description. The language key is still
	// set, so this call appends " (English)" to that text rather than rebuilding it from "Title".
	d.updateDescription(nullptr);
	EXPECT_STREQ(d.description().c_str(), "Title (Demo/English) (English)");
}

TEST(GameDescriptor, PlatformComesOnlyFromItsKey) {
	GameDescriptor d("g", "Amiga version");
	EXPECT_EQ(d.platform(), -1);
	// A key that is present but empty reads as unknown, just like an absent one.
	d.setVal("platform", "");
	EXPECT_EQ(d.platform(), -1);
}

TEST(GameList, BuiltFromAnIdTableUpToItsEnd) {
	static const GameIdEntry none[] = {{nullptr, nullptr}};
	EXPECT_TRUE(GameList(none).empty());

	// The null entry ends the table, so "hidden" must not be read and the list has two games.
	static const GameIdEntry ids[] = {
		{"first", "First Game"},
		{"second", "Second Game"},
		{nullptr, nullptr},
		{"hidden", "After the end"},
	};
	GameList list(ids);
	// Must stop the test on failure, as the lines below index both elements.
	ASSERT_EQ(list.size(), 2u);
	EXPECT_STREQ(list[0].gameid().c_str(), "first");
	EXPECT_STREQ(list[1].description().c_str(), "Second Game");

	// Descriptors copy by value.
	GameList copy = list;
	copy[0].setVal("gameid", "changed");
	EXPECT_STREQ(list[0].gameid().c_str(), "first");
}
