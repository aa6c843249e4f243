// The desktop program itself saving and loading the engines' test games as
// a player does: in a first run the player plays, saves through the game's
// own menu or keys and closes the window; in a second run he loads that
// game, which shows as it was saved.

#include <gtest/gtest.h>

#include "test/backends/program_games.h"
#include "test/support/program_run.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <string>
#include <vector>

using namespace ProgramTest;

namespace {

struct SaveRun {
	// The row of the program's games (its name where two share a game id).
	const char *gameId;
	// What the player does once the game shows: play a little, then save
	// (the run takes its picture when these steps are done).
	const char *saveSteps;
	// The file the save leaves in the save folder.
	const char *saveFile;
	// What the player does in the second run to load the game.
	const char *loadSteps;
	// Whether the playing before the save changes the picture, so that a
	// loaded game tells itself from a new one.
	bool playChangesThePicture;
	// For a game saved through the program's own dialogs: the steps from
	// the dialogs' layout on the game's 320 x 200 overlay, in place of the
	// texts above.
	std::string (*saveStepsOn)(const Layout &layout) = nullptr;
	std::string (*loadStepsOn)(const Layout &layout) = nullptr;
	// The rows of the picture the game's state shows in (0: all); a panel
	// below them may be drawn anew by the loading.
	int roomRows = 0;
	// The overlay the program's dialogs lie on: the game's picture.
	int overlayWidth = 320, overlayHeight = 200;
};

// A tap as the script writes it.
std::string tapAt(Point p) {
	return "click " + std::to_string(p.x) + " " + std::to_string(p.y) + ";wait 500;";
}

// F5's main menu: Save, the first slot (slot 1), a name, Return and Save.
std::string klermSaveSteps(const Layout &layout) {
	return "key 286;wait 1000;" + tapAt(layout.centreOf("klermmain", "klermmain_save")) +
	       tapAt(layout.rowOf("klermsaveload", "klermsaveload_list", 0)) + "key 104;wait 200;key 105;wait 200;key 13;wait 300;" +
	       tapAt(layout.centreOf("klermsaveload", "klermsaveload_choose")) + "wait 1500;";
}

// F5's main menu: Load, slot 1 (the load list starts at the autosave's
// slot 0), Load.
std::string klermLoadSteps(const Layout &layout) {
	return "key 286;wait 1000;" + tapAt(layout.centreOf("klermmain", "klermmain_load")) +
	       tapAt(layout.rowOf("klermsaveload", "klermsaveload_list", 1)) +
	       tapAt(layout.centreOf("klermsaveload", "klermsaveload_choose")) + "wait 2000;";
}

void PrintTo(const SaveRun &run, std::ostream *os) {
	*os << run.gameId;
}

const SaveRun kSaveRuns[] = {
	// Ego walks left and stops; F5 and F7 are the game's own keys for its
	// save and restore dialogs: slot 1, a name, Return.
	{ "kq1", "key 276;wait 1200;key 276;wait 500;key 286;wait 800;key 274;wait 300;key 13;wait 500;"
	         "key 104;key 97;key 108;key 108;key 13;wait 500;key 13;wait 500;key 13;wait 800;",
	  "kq1.001", "key 288;wait 800;key 274;wait 300;key 13;wait 800;key 13;wait 800;", true },
	// F5's control panel: Save, the first slot, a name, the Save button;
	// then Restore, the first slot, the Restore button.
	{ "sword1", "key 286;wait 1500;click 155 238;wait 1200;click 124 118;wait 400;key 104;wait 200;key 105;wait 200;"
	            "click 135 388;wait 2000;",
	  "SAVEGAME.001", "key 286;wait 1500;click 155 274;wait 1200;click 124 118;wait 400;click 135 388;wait 2500;", false },
	// The system bar's Save and Restore icons; the dialogs take one mouse
	// event a frame, so their clicks are held a moment.
	{ "sword2", "click 120 5;wait 800;click 120 20;wait 1500;press 200 118;wait 150;release 200 118;wait 800;"
	            "key 104;wait 400;key 105;wait 600;press 140 388;wait 150;release 140 388;wait 2000;",
	  // With a save in the folder the game starts in its start dialog: its
	  // Restore button, the first slot, OK.
	  "sword2.001", "press 250 280;wait 150;release 250 280;wait 1500;press 200 118;wait 150;release 200 118;wait 800;"
	                "press 140 388;wait 150;release 140 388;wait 2500;", false },
	// F5's control panel: Save, a name, Save it; Restore, the first slot.
	{ "sky", "key 286;wait 1000;click 138 57;wait 1200;key 104;wait 200;key 105;wait 600;click 69 157;wait 1500;",
	  "SKY-QN.000", "key 286;wait 1000;click 138 37;wait 1200;click 69 157;wait 2000;", false },
	// The player takes the key (F2 and a click on it); F10's system menu at
	// the pointer: Save, slot 3, a name, a click and the confirmation; then
	// Restore, slot 3 and the confirmation. The key is gone after loading.
	{ "fw", "click 20 20;wait 800;key 283;wait 600;click 205 125;wait 800;click 20 20;wait 600;key 291;wait 600;"
	        "click 25 72;wait 600;click 30 114;wait 600;key 109;wait 200;key 105;wait 200;key 110;wait 200;key 101;wait 300;"
	        "click 100 100;wait 600;click 110 115;wait 1200;",
	  "fw.3", "click 20 20;wait 800;click 20 20;wait 600;key 291;wait 600;click 25 63;wait 600;click 30 105;wait 600;"
	          "click 30 120;wait 1500;", true },
	// The player walks right and the view scrolls; F5's panel: the save
	// list, slot 3, a name, Save; the load list, slot 3, Load.
	{ "touche", "click 639 300;wait 6000;key 286;wait 800;click 460 160;wait 500;click 200 172;wait 400;"
	            "key 97;wait 150;key 98;wait 150;key 99;wait 400;click 460 226;wait 1200;",
	  "touche.3", "key 286;wait 800;click 460 130;wait 500;click 200 172;wait 400;click 460 226;wait 2000;", true },
	// The menu button, Save, the list's first row (a new slot: 1, as slot 0
	// holds the start), a name and Return; then the menu button, Load and
	// slot 1's row below the new-game row.
	{ "kyra1", "press 30 175;wait 150;release 30 175;wait 1500;press 160 86;wait 150;release 160 86;wait 1000;"
	           "press 160 66;wait 150;release 160 66;wait 800;key 104;wait 200;key 105;wait 200;key 13;wait 1500;",
	  "kyra1.001", "press 30 175;wait 150;release 30 175;wait 1500;press 160 69;wait 150;release 160 69;wait 1000;"
	               "press 160 83;wait 150;release 160 83;wait 2500;", false },
	{ "monkey2", "", "monkey2.s01", "", false, klermSaveSteps, klermLoadSteps },
	{ "maniac", "", "maniac.s01", "", false, klermSaveSteps, klermLoadSteps },
	{ "maniac_c64", "", "maniac.s01", "", false, klermSaveSteps, klermLoadSteps },
	{ "dig", "", "dig.s01", "", false, klermSaveSteps, klermLoadSteps },
	{ "comi", "", "comi.s01", "", false, klermSaveSteps, klermLoadSteps, 0, 640, 480 },
	// F5's journal: the first slot, Make Entry, a name and Return; the first
	// slot, Review Entry and yes to its question. Restoring draws the verb
	// panel, which the game had not shown yet.
	{ "queen", "key 286;wait 1500;click 200 10;wait 400;click 50 70;wait 400;key 104;wait 150;key 105;wait 150;key 13;wait 1500;",
	  "queen.s00", "key 286;wait 1500;click 200 10;wait 400;click 50 20;wait 600;click 50 70;wait 2500;", false, nullptr, nullptr,
	  150 },
	// The protagonist walks left; F5's option panel: Save, a name, Return,
	// Escape back to the room; then the panel's list, its first save, Load.
	{ "ruz", "click 60 100;wait 3000;key 286;wait 600;key 115;wait 600;key 104;wait 200;key 105;wait 200;key 13;wait 800;"
	         "key 27;wait 800;",
	  "ruz.s00", "key 286;wait 800;click 194 37;wait 600;key 108;wait 2500;", true },
};

const Game &gameRow(const char *name) {
	for (const Game &game : kGames) {
		if (rowName(game) == name)
			return game;
	}
	ADD_FAILURE() << "no row " << name;
	return kGames[0];
}

// The share of pixels two 24-bit screenshots of one size differ in, below
// their top tenth (a status line, a command line or a system bar there is
// not part of what a saved game keeps) and above row end (0: the bottom).
double differingShare(const std::string &a, const std::string &b, int32 end = 0) {
	if (a.size() != b.size() || a.size() < 54)
		return 1.0;
	const int32 width = (int32)((byte)a[18] | (byte)a[19] << 8), height = (int32)((byte)a[22] | (byte)a[23] << 8);
	const size_t stride = ((size_t)width * 3 + 3) & ~(size_t)3;
	if (54 + stride * height > a.size())
		return 1.0;
	const int32 first = height / 10, last = end > 0 && end < height ? end : height;
	size_t differing = 0;
	for (int32 row = first; row < last; row++)
		for (int32 x = 0; x < width; x++) {
			// Rows are stored bottom-up.
			const size_t at = 54 + stride * (height - 1 - row) + 3 * x;
			differing += a.compare(at, 3, b, at, 3) != 0;
		}
	return (double)differing / ((double)width * (last - first));
}

class DesktopSaveProgramTest : public ::testing::TestWithParam<SaveRun> {
protected:
	void SetUp() override {
		game().write(_game);
		writeFile(_ini, "[zivezez]\ngui_theme=modern\nthemepath=" ZZ_SOURCE_DIR "/themes\n[" + std::string(game().gameId) +
		                    "]\ngameid=" + game().gameId + "\npath=" + _game.path() + "\nsavepath=" + _saves.path() + "\n" +
		                    game().settings);
	}

	const Game &game() const { return gameRow(GetParam().gameId); }
	// One run of the game from the command line with the player's steps,
	// which ends with a screenshot and the window's close request.
	int play(const std::string &steps, const std::string &shot) {
		ProgramRun run(ZZ_BINARY_DIR "/" + programFor(game(), "zivezez"), _run.path());
		run.environment = environmentFor(game(), _game.path());
		run.script << "wait 2500;" << game().firstSteps << steps << "shot " << shot << ";quit";
		return run.exitCode("--config='" + _ini + "' " + game().gameId);
	}
	std::string errors() const { return readFile(_run.file("err.txt")); }

	TempDir _game{ "save-game" };
	TempDir _saves{ "save-game-saves" };
	TempDir _run{ "save-game-run" };
	const std::string _ini = _run.file("zivezez.ini");
};

TEST_P(DesktopSaveProgramTest, TheGameSavedThroughItsOwnMenuLoadsInTheNextRun) {
	const SaveRun &r = GetParam();
	ASSERT_EQ(0, play("", _run.file("start.bmp"))) << errors();

	const Layout layout(r.overlayWidth, r.overlayHeight, true);
	const std::string saveSteps = r.saveStepsOn ? r.saveStepsOn(layout) : r.saveSteps;
	const std::string loadSteps = r.loadStepsOn ? r.loadStepsOn(layout) : r.loadSteps;
	ASSERT_EQ(0, play(saveSteps, _run.file("saved.bmp"))) << errors();
	EXPECT_EQ(std::string::npos, errors().find("rror")) << errors();
	const std::string saved = readFile(_saves.file(r.saveFile));
	ASSERT_FALSE(saved.empty()) << "no " << r.saveFile;

	ASSERT_EQ(0, play(loadSteps, _run.file("loaded.bmp"))) << errors();
	EXPECT_EQ(std::string::npos, errors().find("rror")) << errors();
	EXPECT_EQ(saved, readFile(_saves.file(r.saveFile))) << "loading leaves the save as it is";
	const std::string start = readFile(_run.file("start.bmp")), savedShot = readFile(_run.file("saved.bmp")),
	                  loaded = readFile(_run.file("loaded.bmp"));
	EXPECT_TRUE(showsAPicture(loaded));
	// The pointer may stand elsewhere.
	EXPECT_LT(differingShare(savedShot, loaded, r.roomRows), 0.01) << "saved by " << saveSteps << "\nloaded by " << loadSteps;
	if (r.playChangesThePicture) {
		EXPECT_GT(differingShare(start, loaded, r.roomRows), differingShare(savedShot, loaded, r.roomRows));
	}
}

INSTANTIATE_TEST_SUITE_P(EveryGameThatSaves, DesktopSaveProgramTest, ::testing::ValuesIn(kSaveRuns),
                         [](const ::testing::TestParamInfo<SaveRun> &info) { return std::string(info.param.gameId); });

// The row of kSaveRuns for the game, null when there is none.
const SaveRun *saveRunOf(const char *gameId) {
	for (const SaveRun &r : kSaveRuns) {
		if (!strcmp(r.gameId, gameId))
			return &r;
	}
	return nullptr;
}

// The queen's journal saving into a save folder that cannot exist: the
// program tells the player with a message box over the game, which Return
// closes, and the game goes on until the window is closed. Running as root
// can write into a read-only folder, so the folder here lies below a
// regular file, where nobody can make one.
TEST(DesktopSaveFailureProgramTest, AJournalSaveThatCannotBeWrittenIsShownAndTheGameGoesOn) {
	const Game &game = gameRow("queen");
	const SaveRun *row = saveRunOf("queen");
	ASSERT_NE(nullptr, row);
	TempDir gameDir("failed-save-game"), runDir("failed-save-run");
	game.write(gameDir);
	const std::string notAFolder = runDir.file("not-a-folder");
	writeFile(notAFolder, "a file");
	const std::string ini = runDir.file("zivezez.ini");
	writeFile(ini, "[zivezez]\ngui_theme=modern\nthemepath=" ZZ_SOURCE_DIR "/themes\n[queen]\ngameid=queen\npath=" +
	                   gameDir.path() + "\nsavepath=" + notAFolder + "/saves\n" + game.settings);
	ProgramRun run(ZZ_BINARY_DIR "/" + programFor(game, "zivezez"), runDir.path());
	run.environment = environmentFor(game, gameDir.path());
	run.script << "wait 2500;" << game.firstSteps << row->saveSteps << "shot " << runDir.file("told.bmp")
	           << ";key 13;wait 1500;shot " << runDir.file("after.bmp") << ";key 286;wait 1500;shot "
	           << runDir.file("journal.bmp") << ";quit";
	ASSERT_EQ(0, run.exitCode("--config='" + ini + "' queen")) << readFile(runDir.file("err.txt"));
	const std::string errors = readFile(runDir.file("err.txt"));
	EXPECT_NE(std::string::npos, errors.find("Can't create file 'queen.s00', game not saved")) << errors;

	// The box stands in the middle of the picture while it is up and is
	// gone once Return closed it; the game's picture is still there.
	const std::string told = readFile(runDir.file("told.bmp")), after = readFile(runDir.file("after.bmp"));
	EXPECT_TRUE(showsAPicture(after));
	ASSERT_EQ(told.size(), after.size());
	EXPECT_GT(differingShare(told, after), 0.05) << "no message over the game";
	// The game still answers its keys: F5 opens the journal again.
	const std::string journal = readFile(runDir.file("journal.bmp"));
	EXPECT_TRUE(showsAPicture(journal));
	EXPECT_GT(differingShare(after, journal), 0.05) << "the game stopped after the message";
}

// The Saga game saved through its menu starts from that save when the
// command line names its slot; the start scene the test settings give would
// win over the slot, so the second run goes without it.
TEST(DesktopSaveSlotProgramTest, TheSagaGameSavedThroughItsMenuStartsFromTheSlotTheCommandLineNames) {
	const Game &game = gameRow("ruz");
	const SaveRun *row = saveRunOf("ruz");
	ASSERT_NE(nullptr, row);
	TempDir gameDir("slot-game"), saves("slot-game-saves"), runDir("slot-game-run");
	game.write(gameDir);
	auto play = [&](const std::string &settings, const std::string &steps, const std::string &args,
	                const std::string &shot) {
		const std::string ini = runDir.file("zivezez.ini");
		writeFile(ini, "[zivezez]\n[ruz]\ngameid=ruz\npath=" + gameDir.path() + "\nsavepath=" + saves.path() + "\n" + settings);
		ProgramRun run(ZZ_BINARY_DIR "/" + programFor(game, "zivezez"), runDir.path());
		run.environment = environmentFor(game, gameDir.path());
		run.script << "wait 2500;" << steps << "shot " << shot << ";quit";
		return run.exitCode("--config='" + ini + "' " + args + " ruz");
	};
	const std::string errors = runDir.file("err.txt");
	ASSERT_EQ(0, play(game.settings, row->saveSteps, "", runDir.file("saved.bmp"))) << readFile(errors);
	ASSERT_FALSE(readFile(saves.file(row->saveFile)).empty()) << "no " << row->saveFile;
	ASSERT_EQ(0, play("", "", "-x 0", runDir.file("loaded.bmp"))) << readFile(errors);
	EXPECT_EQ(std::string::npos, readFile(errors).find("rror")) << readFile(errors);
	const std::string saved = readFile(runDir.file("saved.bmp")), loaded = readFile(runDir.file("loaded.bmp"));
	EXPECT_TRUE(showsAPicture(loaded));
	EXPECT_LT(differingShare(saved, loaded), 0.01) << "the protagonist stands where he was saved";
}

} // End of anonymous namespace
