/*
 * Builds small stack-code games in memory, writes them to a temporary folder under the names a
 * game id calls for, and runs the engine on them. A boot script becomes a game description, which
 * is turned into an index and a disk image, scrambled if the table says so, and written before the
 * engine starts. One table of games drives both the file names and the HE version. Playing on
 * needs a start that succeeded, since variables are read through the engine pointer.
 */
#include "test/engines/klerm/stack_game.h"

#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/smush_writer.h"

#include <stdio.h>
#include <string.h>

namespace {

// The games' file names, and whether their files are scrambled.
const struct StackGameFiles {
	const char *gameid;
	// A printf pattern taking one file number: "tentacle.%03d" gives "tentacle.000" for the index
	// and "tentacle.001" for the rooms.
	const char *pattern;
	bool scrambled;
	int heversion;
} kStackGameFiles[] = {
	{"tentacle", "tentacle.%03d", true, 0},
	{"samnmax", "samnmax.%03d", true, 0},
	{"dig", "dig.la%d", false, 0},
	{"ft", "ft.la%d", false, 0},
	{"comi", "comi.la%d", false, 0},
	{"fbear", "fbear.he%d", true, 61},
	{"freddi", "freddi.he%d", true, 71},
	{"airport", "airport.he%d", true, 72},
	{"freddi2", "freddi2.he%d", true, 80},
	{"spyfox", "spyfox.he%d", true, 90},
	{"mustard", "mustard.he%d", true, 99},
	{"pjgames", "pjgames.he%d", true, 100},
	{"puttrace", "puttrace.he%d", true, 98},
	{"football", "football.he%d", true, 99},
	{"FreddisFunShop", "FreddisFunShop.he%d", true, 99},
	{"Soccer2004", "Soccer2004.he%d", true, 100},
};

} // End of anonymous namespace

// The id must match a table row exactly, case included; without a match heversion stays 0.
StackGame::StackGame(const char *gameid, int v) : t(gameid), stem(gameid), version(v), heversion(0) {
	for (const StackGameFiles &f : kStackGameFiles) {
		if (stem == f.gameid)
			heversion = f.heversion;
	}
}

KlermTest::Game stackGame(const KlermTest::StackAssembler &boot, int version) {
	KlermTest::Game g;
	g.version = version;
	g.rooms.push_back({1, {}});
	g.scripts.push_back({1, 1, boot.code()});
	return g;
}

void writeStackGame(const TempDir &dir, const std::string &gameid, const KlermTest::Game &g) {
	// An id without a row falls back to the first one, so its files are named and scrambled as
	// "tentacle".
	const StackGameFiles *files = &kStackGameFiles[0];
	for (const StackGameFiles &f : kStackGameFiles) {
		if (gameid == f.gameid)
			files = &f;
	}
	KlermTest::GameFilePair pair = KlermTest::gameFiles(g);
	// References into the pair, so scrambling below changes the very bytes that are written.
	std::vector<byte> &index = pair.index, &disk = pair.disk;
	if (files->scrambled) {
		KlermTest::scramble(index);
		KlermTest::scramble(disk);
	}
	char name[64];
	snprintf(name, sizeof(name), files->pattern, 0);
	// The index goes out before the name buffer is reused for the rooms.
	dir.writeFile(name, index);
	// From HE 98 the rooms lie in "<game>.(a)".
	if (files->heversion >= 98)
		snprintf(name, sizeof(name), "%s.(a)", files->gameid);
	else
		snprintf(name, sizeof(name), files->pattern, 1);
	dir.writeFile(name, disk);
	if (gameid == "ft")
		writeActionSequenceFiles(dir);
}

void writeActionSequenceFiles(const TempDir &dir) {
	for (const char *name : {"roadrash.rip", "roadrsh2.rip", "roadrsh3.rip", "goglpalt.rip"})
		dir.writeFile(name, std::vector<byte>(3, (byte)name[0]));
	for (const char *name : {"tovista1.flu", "tovista2.flu", "toranch.flu", "minedriv.flu", "minefite.flu"})
		dir.writeFile(name, KlermTest::frameIndex(2, false, {}));
	KlermTest::NutFont font;
	font.glyphs.resize(2);
	for (KlermTest::NutGlyph &g : font.glyphs)
		g.picture = KlermTest::Picture(2, 2);
	for (const char *name : {"bencut.nut", "bensgogg.nut", "icons.nut", "icons2.nut"})
		dir.writeFile(name, KlermTest::nutFont(font));
}

void StackGame::start(const KlermTest::Game &g) {
	writeStackGame(t.dir, stem, g);
	// The cast is unchecked, so the id and version must select an engine derived from
	// KlermEngine_v6; a null result stays null.
	e = static_cast<Klerm::KlermEngine_v6 *>(t.start());
}

void StackGame::boot(const KlermTest::StackAssembler &s) {
	start(game(s));
	if (e)
		e->runBootscript();
}

void StackGame::bootInRoom(const KlermTest::StackAssembler &s, KlermTest::Room room, int globalObjects) {
	KlermTest::Game g = game(s);
	// The room is a copy, so the caller's own entry and exit code are untouched.
	room.entryCode = room.exitCode = KlermTest::StackAssembler().stopObjectCode().code();
	// Drops the empty room 1 that stackGame added, leaving the given room alone.
	g.rooms.clear();
	g.rooms.push_back(room);
	g.numGlobalObjects = globalObjects;
	start(g);
	if (e)
		e->runBootscript();
}

std::string StackGame::playUntil(int counter, int value, const std::function<void()> &check) {
	t.driver.setQuitAction([&] { e->quitGame(); });
	// Testing with >= means a counter that jumps from 4 to 6 still triggers a wait for 5.
	GameDriver::Result r = t.driver.play({t.driver.when([&] { return var(counter) >= value; },
	                                                    [&] {
		                                                    // The check runs before the quit request, while the
		                                                    // game is still in the state waited for.
		                                                    check();
		                                                    e->quitGame();
	                                                    })},
	                                     20000);
	return r.ok() ? std::string() : r.failure;
}
