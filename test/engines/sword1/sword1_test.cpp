// Detection, the data-file check and the start of the engine, through the
// plugin on the headless system.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/sword1/control.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/music.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sound.h"
#include "engines/sword1/sword1.h"
#include "sound/mixer.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/panel_writer.h"
#include "test/engines/sword1/room_writer.h"
#include "test/engines/sword1/save_writer.h"
#include "test/engines/sword1/sound_writer.h"
#include "test/engines/sword1/start_game.h"
#include "test/engines/sword1/walk_writer.h"
#include "test/support/engine_env.h"
#include "test/support/dxa_writer.h"
#include "test/support/game_driver.h"
#include "test/support/sound_fixtures.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <string>

using namespace Sword1Fixture;

namespace {

// The base of the engine tests. A test fills _files with resources, changes the room table if it
// needs to, and calls start(), which writes the files and starts the plugin's engine. It then
// gives _driver a list of steps, each with a condition or delay and an action, and checks what the
// steps recorded. The engine's state, script variables and room table are static, so a test can
// look at them directly, but has to put back what a later test relies on.
class Sword1EngineTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		// The system is held by reference and isn't made by this fixture, so an event manager set
		// on it earlier is dropped first.
		_system.setEventManager(nullptr);
		_files.clusters.resource(0x04000005) = { 1, 2, 3, 4 };
	}
	void TearDown() override {
		// The engine ends here, while the game folder still exists: gtest destroys the fixture's
		// members, _game among them, only after TearDown.
		_driver.endEngine();
		Common::File::resetDefaultDirectories();
		// Tests write rows of their own into the static room table, and one test checks exactly
		// which rooms the built-in table has.
		Sword1::Screen::restoreRoomTable();
	}

	// Sets only the game's id and path, so a test may call this first, add settings such as
	// boot_param or save_slot, and then call start(), which runs it again without losing them.
	void configure(const std::string &gameid) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain(gameid.c_str());
		conf.setActiveDomain(gameid.c_str());
		conf.set("gameid", gameid.c_str(), Common::ConfigManager::kTransientDomain);
		// The program ends the path with a separator.
		conf.set("path", (_game.path() + "/").c_str(), Common::ConfigManager::kTransientDomain);
	}

	// Starts the engine over the files; its warnings come back in warnings.
	Sword1::SwordEngine *start(const std::string &gameid, bool captureWarnings = true) {
		// The files are written at this point, so changes to _files after start() don't reach the
		// game folder. Tests that need other contents later write them through _game.
		writeGameFiles(_game, _files);
		configure(gameid);
		if (captureWarnings)
			testing::internal::CaptureStderr();
		// With captureWarnings false, stderr is left alone. Death tests need that, since gtest
		// matches their message against the stderr of the child process.
		Engine *e = _driver.start(Sword1::registerPlugin, _game.path());
		if (captureWarnings)
			_warnings = testing::internal::GetCapturedStderr();
		// This check doesn't stop the test, so a failed start comes back as null and callers
		// assert on the result before they use it.
		EXPECT_NE(nullptr, e) << _driver.lastError();
		return static_cast<Sword1::SwordEngine *>(e);
	}

	TempGameDir _game{ "sword1" };
	TestSystem &_system = sword1System();
	GameDriver _driver{ _system };
	// Room 1 from start position 1, and room 2 through the room table; the
	// player runs the one script of section 128 with its standing frames.
	Room roomsWithScriptedPlayer(const std::vector<int32> &script) {
		// Returns room 1 as written, so that a test can work out the expected pixels from it.
		// Nothing is on disk yet: the caller may still add resources or change the table before
		// start().
		const Room room = startRoom();
		addRoom(_files.clusters, room);
		_files.clusters.resource(0x02030000) = startRoomCompacts(false);
		Room second;
		second.row.layerIds[0] = 0x06020000;
		second.row.paletteIds[0] = 0x06020001;
		second.row.paletteIds[1] = 0x06020002;
		// Room 2 is one flat colour, so a single pixel is enough to recognize it.
		second.picture = Bytes(640 * 400, kSecondRoomColour);
		addRoom(_files.clusters, second);
		// The resources alone don't make the room known to the engine. Its row is cleared and
		// filled in the live table with the same layer and palette ids the resources were stored
		// under.
		Sword1::RoomDef &row2 = Sword1::Screen::roomDefinition(2);
		row2 = Sword1::RoomDef();
		row2.totalLayers = 1;
		row2.sizeX = 640;
		row2.sizeY = 400;
		row2.layers[0] = second.row.layerIds[0];
		row2.palettes[0] = second.row.paletteIds[0];
		row2.palettes[1] = second.row.paletteIds[1];
		_files.clusters.resource(Sword1::compactListId(2)) = compactSectionBytes({ { 1 } }, false);
		CompactWords player;
		// The numbers are byte offsets into the player's record: 336 is word 84, the last of its
		// 85 words.
		player.set(0, 5).set(4, Sword1::ST_RUNS_LOGIC | Sword1::ST_SORTED_LAYER).set(8, Sword1::LT_RUN_SCRIPT);
		player.set(112, Sword1::PLAYER_OBJECT).set(132, Sword1::PLAYER_OBJECT).set(336, (int32)kPlayerSprites);
		_files.clusters.resource(0x02010000) = compactSectionBytes({ player.words }, false);
		_files.clusters.resource(Sword1::scriptListId(128)) = scriptModuleBytes({ script }, false);
		_files.clusters.resource(kPlayerSprites) = standingPlayerFrames(true);
		_files.extra = { "speech1.clu", "speech2.clu" };
		configure("sword1");
		// Start position 1 is the restart, which enters room 1 without the introduction. It is set
		// after configure() has made the game's domain active.
		Common::ConfigManager::instance().set("boot_param", 1, Common::ConfigManager::kTransientDomain);
		return room;
	}

	// The player's script: the parts in order, then a pause that outlasts
	// the test.
	static std::vector<int32> playerScript(std::initializer_list<std::vector<int32>> parts) {
		std::vector<int32> script;
		for (const std::vector<int32> &part : parts)
			script.insert(script.end(), part.begin(), part.end());
		// At the 83 ms a cycle these tests count with, 1000 cycles are 83 seconds, far beyond the
		// time limits given to play(), so the script doesn't reach its end during a test.
		for (int32 w : std::vector<int32>{ IT_PUSH, 1000, IT_CALL, FN_PAUSE, 1, IT_SCRIPTEND })
			script.push_back(w);
		return script;
	}
	// Words of a script: the player waits the cycles, then goes to the room.
	static std::vector<int32> waitThenEnter(int32 cycles, int32 room) {
		// The number after a called function is its count of arguments: each of the two calls
		// takes the one value pushed before it.
		return { IT_PUSH, cycles, IT_CALL, FN_PAUSE, 1, IT_PUSH, room, IT_CALL, FN_ENTER_SECTION, 1 };
	}

	GameFiles _files;
	std::string _warnings;
};

} // End of anonymous namespace

// The list's order matters here, as the games are looked up by index. Searching by id ignores
// case, and an unknown id gives an entry with an empty id instead of an error.
TEST(Sword1Plugin, ListsAndFindsTheFourGames) {
	std::unique_ptr<EnginePluginRecord> record(Sword1::registerPlugin());
	ASSERT_EQ(4u, record->_games.size());
	EXPECT_EQ("sword1macdemo", record->_games[3].gameid());
	EXPECT_EQ("Broken Sword 1: The Shadow of the Templars (Demo)", record->_games[1].description());
	EXPECT_EQ("sword1mac", record->_qf("SWORD1MAC").gameid());
	EXPECT_EQ("", record->_qf("sword2").gameid());
}

TEST_F(Sword1EngineTest, DetectionTellsTheReleasesByTheirFiles) {
	struct Case {
		const char *name;
		std::vector<std::string> files;
		std::string folder;
		const char *gameid;  // null: nothing detected
	} cases[] = {
		{ "PC full", { "swordres.rif", "general.clu", "compacts.clu", "scripts.clu" }, "", "sword1" },
		{ "PC demo", { "swordres.rif", "general.clu", "compacts.clu", "scripts.clu", "cows.mad" }, "", "sword1demo" },
		{ "Mac full", { "swordres.rif", "general.clm", "compacts.clm", "scripts.clm", "paris2.clm" }, "", "sword1mac" },
		{ "Mac without paris2", { "swordres.rif", "general.clm", "compacts.clm", "scripts.clm" }, "", "sword1macdemo" },
		{ "Mac demo", { "swordres.rif", "scripts.clm" }, "", "sword1macdemo" },
		{ "upper-case names", { "SWORDRES.RIF", "GENERAL.CLU", "COMPACTS.CLU", "SCRIPTS.CLU" }, "", "sword1" },
		{ "in clusters", { "swordres.rif", "general.clu", "compacts.clu", "scripts.clu" }, "Clusters", "sword1" },
		{ "in speech", { "swordres.rif", "scripts.clm" }, "SPEECH", "sword1macdemo" },
		{ "in another folder", { "swordres.rif", "general.clu", "compacts.clu", "scripts.clu" }, "data", nullptr },
		{ "two levels deep", { "swordres.rif", "scripts.clm" }, "clusters/clusters", nullptr },
		{ "no description", { "general.clu", "compacts.clu", "scripts.clu" }, "", nullptr },
		{ "description alone", { "swordres.rif" }, "", nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_game.clear();
		// Each file is four zero bytes, so the releases can be told apart only by the names and
		// folders: cows.mad marks the PC demo, the .clm ending the Mac, and paris2.clm the full
		// Mac game.
		for (const std::string &f : c.files)
			_game.writeFile((c.folder.empty() ? "" : c.folder + "/") + f, std::vector<byte>(4, 0));
		const GameList games = GameDriver::detect(Sword1::registerPlugin, _game.path());
		// A null id means the folder must give no game at all; otherwise exactly one game has to
		// match, so a demo isn't also reported as the full game.
		if (!c.gameid) {
			EXPECT_EQ(0u, games.size());
			continue;
		}
		ASSERT_EQ(1u, games.size());
		EXPECT_EQ(c.gameid, games[0].gameid());
	}
}

TEST_F(Sword1EngineTest, TheDataFileCheckWarnsAboutWhatWillNotWork) {
	struct Case {
		const char *name;
		Release release;
		const char *startAs;
		std::set<std::string> leaveOut;
		std::vector<std::string> extra;
		const char *warning;    // expected in the warnings; null: none of the list below
		bool fromCd;
	} cases[] = {
		{ "full game without speech", kPcFull, "sword1", {}, {}, "Unable to find the speech files.", false },
		{ "only the CD 2 speech", kPcFull, "sword1", {}, { "speech2.cl3" }, "speech file from CD 1.", false },
		{ "only the CD 1 speech", kPcFull, "sword1", {}, { "speech1.clv" }, "speech file from CD 2.", false },
		{ "both speech clusters", kPcFull, "sword1", {}, { "speech1.clu", "speech2.clu" }, nullptr, false },
		{ "no CD 2 data at all", kPcFull, "sword1", { "ireland.clu", "scotland.clu", "spain.clu", "syria.clu", "train.clu" },
		  { "speech1.clu", "speech2.clu" }, "CD2 data files not found.", true },
		{ "demo files started as the Mac demo", kMacDemo, "sword1macdemo", {}, {},
		  "looks like a demo version but you are starting it as a full version", false },
		{ "full data started as the demo", kPcFull, "sword1demo", {}, { "speech1.clu", "speech2.clu" },
		  "looks like a full version but you are starting it as a demo version", false },
		{ "the demo without paris2 or speech", kPcDemo, "sword1demo", {}, {}, nullptr, false },
		{ "Mac full game", kMacFull, "sword1mac", {}, { "speech1.clu", "speech2.clu" }, nullptr, false },
	};
	// Parts of the warnings the check can give. A case without an expected warning has to be free
	// of each of them, not merely of one.
	const char *const anyWarning[] = { "Unable to find", "CD2 data files", "looks like", "files missing" };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The engine of the case before is ended before its folder is emptied and filled with
		// another release.
		_driver.endEngine();
		_game.clear();
		_files.release = c.release;
		_files.leaveOut = c.leaveOut;
		_files.extra = c.extra;
		Sword1::SwordEngine *e = start(c.startAs);
		ASSERT_NE(nullptr, e);
		if (c.warning) {
			EXPECT_NE(std::string::npos, _warnings.find(c.warning)) << _warnings;
		} else {
			for (const char *w : anyWarning)
				EXPECT_EQ(std::string::npos, _warnings.find(w)) << _warnings;
		}
		// Only the case that has none of the CD 2 clusters expects the game to run from the CDs;
		// cases that lack just speech don't.
		EXPECT_EQ(c.fromCd, Sword1::SwordEngine::_state.fromCd);
		// The demo flag follows the id the game is started as, not its data: full data started as
		// "sword1demo" sets it. The byte order follows the release that was written.
		EXPECT_EQ(std::string(c.startAs) == "sword1demo", Sword1::SwordEngine::_state.isDemo);
		EXPECT_EQ(c.release == kMacFull || c.release == kMacDemo, e->_resMan->isBigEndian());
	}
}

TEST_F(Sword1EngineTest, AMissingCd2FileIsShownInADialogAndTheGameStarts) {
	_files.leaveOut = { "ireland.clu" };
	_files.extra = { "speech1.clu", "speech2.clu" };
	// The key is queued before the start because the dialog opens inside start(), which would
	// otherwise have nobody to close it. The dialog's text is then read from the captured
	// warnings.
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	EXPECT_NE(std::string::npos, _warnings.find("1 files missing"));
	EXPECT_NE(std::string::npos, _warnings.find("The file \"ireland.clu\" is missing.\nEven though"));
	EXPECT_NE(std::string::npos, _warnings.find("Please copy the file from CD 2 and start the game again."));
}

TEST_F(Sword1EngineTest, MissingEssentialFilesEndTheProgramWithTheirMessage) {
	struct Case {
		const char *name;
		Release release;
		const char *startAs;
		std::set<std::string> leaveOut;
		const char *message;
	} cases[] = {
		{ "one file", kPcFull, "sword1", { "scripts.clu" },
		  "The file \"scripts.clu\" is missing and the game doesn't work without it.\nPlease copy it from CD 1" },
		{ "two files", kPcFull, "sword1", { "scripts.clu", "general.clu" },
		  "2 important files are missing, the game can't start without them.\nPlease copy these files from "
		  "their corresponding CDs:\n\"general.clu\" \\(CD 1\\)\n\"scripts.clu\" \\(CD 1\\)" },
		{ "a demo file of the demo", kPcDemo, "sword1demo", { "cows.mad" }, "The file \"cows.mad\" is missing and" },
		{ "Mac description", kMacFull, "sword1mac", { "swordres.rif" }, "The file \"swordres.rif\" is missing and" },
	};
	// The messages are regular expressions, hence the escaped brackets around the CD numbers. With
	// two files left out, the message lists them by name, general.clu before scripts.clu.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_game.clear();
		_files.release = c.release;
		_files.leaveOut = c.leaveOut;
		_files.extra.clear();
		if (c.release != kPcDemo)
			_files.extra = { "speech1.clu", "speech2.clu" };
		// The key is pushed inside the statement, so it is queued in the child process that runs
		// it, and this process's queue stays empty for the next case.
		EXPECT_DEATH({
			_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
			start(c.startAs, false);
		}, c.message);
	}
}

TEST_F(Sword1EngineTest, SettingsAreReadAtTheStart) {
	struct Case {
		const char *name;
		int musicVolume;
		const char *language;
		uint32 expectedMusic;
		int expectedLanguage;
	} cases[] = {
		{ "loud music, German", 300, "de", 255, 2 },
		{ "negative volume", -1, "br", 255, 6 },
		{ "quiet, unknown language", 100, "xx", 100, 0 },
		{ "Czech", 254, "cz", 254, 5 },
	};
	_files.extra = { "speech1.clu", "speech2.clu" };
	// A volume above 255 is cut to 255, and the negative one comes out as 255 as well, not as 0.
	// An unknown language falls back to number 0. With no boot position set, the engine starts in
	// the new-game panel mode.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_driver.endEngine();
		configure("sword1");
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("music_volume", c.musicVolume);
		conf.set("language", c.language);
		conf.set("subtitles", true);
		Sword1::SwordEngine *e = start("sword1");
		ASSERT_NE(nullptr, e);
		EXPECT_EQ(c.expectedMusic, e->_musicVolume);
		EXPECT_EQ(c.expectedLanguage, Sword1::SwordEngine::_state.language);
		EXPECT_TRUE(Sword1::SwordEngine::_state.showText);
		EXPECT_EQ(Sword1::PANEL_NEW_GAME, Sword1::SwordEngine::_state.panelMode);
	}
}

TEST_F(Sword1EngineTest, ClustersAreFoundInTheirFolderAndTheWindowsQuitEndsTheGame) {
	_files.clusterFolder = "CLUSTERS";
	_files.extra = { "speech1.clu", "speech2.clu" };
	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	// The third byte of the resource from SetUp shows that the cluster was really opened in the
	// subfolder, not just found there. Each acquireData is paired with a release.
	const byte *data = (const byte *)e->_resMan->acquireData(0x04000005);
	EXPECT_EQ(3, data[2]);
	e->_resMan->release(0x04000005);
	const GameDriver::Result r = _driver.play({ _driver.after(500, [&] { _driver.quit(); }) }, 5000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(Sword1::SwordEngine::_state.mustQuit);
}

namespace {

// A game saved in room 1, the player standing at x 700 facing down.
SaveGame savedInRoom1() {
	// Every section listed gets a count of one object. The player's position is written twice, at
	// offsets 44 and 48 and again at 100 and 104, and the two copies agree.
	SaveGame save;
	for (int section : { 1, 128, 129, 130, 131, 133, 134, 145, 146, 149 })
		save.sectionCounts[section] = 1;
	save.scriptVars[Sword1::SV_NEXT_ROOM] = 1;
	save.scriptVars[Sword1::SV_FEET_X] = 448;
	save.scriptVars[Sword1::SV_FEET_Y] = 378;
	CompactWords player;
	player.set(0, 5).set(4, Sword1::ST_SORTED_LAYER | Sword1::ST_SCALED).set(24, 1).set(28, 100);
	player.set(32, (int32)kPlayerSprites).set(44, 700).set(48, 413).set(100, 700).set(104, 413).set(96, 65536);
	player.set(196, 4).set(12, 0x010000).set(336, (int32)kPlayerSprites);
	save.player = player.words;
	return save;
}

// What the view of room 1 shows at a scroll position with the player
// standing at room x playerX (y 413).
std::vector<byte> expectedView(const Room &room, int scrollX, int playerX) {
	// Builds the room in the order of its layers and then cuts the view out of it: player, mask,
	// parallax line. Each step overwrites the one before, so the order decides what is seen where
	// they overlap.
	std::vector<byte> picture = room.picture;
	// Room coordinates start at 128, and the frame hangs 8 pixels left of and 32 above the feet.
	// At x 481 and y 413 its corner is at picture (345, 253), so it covers columns 345 to 360 and
	// meets the mask in cell 21, which spans 336 to 351. At x 700 it starts at 564, in cell 35,
	// and the mask isn't drawn.
	const int left = playerX - 8 - 128, top = 413 - kStandHeight - 128;
	for (int y = top; y < top + kStandHeight; y++)
		for (int x = left; x < left + kStandWidth; x++)
			picture[y * 784 + x] = kPlayerColour;
	// The mask is drawn where it stands in front of the player.
	if (left / 16 <= 21 && 21 <= (left + kStandWidth - 1) / 16)
		for (int y = 34 * 8; y < 36 * 8; y++)
			for (int x = 21 * 16; x < 22 * 16; x++)
				picture[y * 784 + x] = kMaskColour;
	for (int x = 200; x < 208; x++)
		picture[100 * 784 + x] = kParallaxColour;
	// The picture is 784 wide and the view 640, so scrollX may be at most 144; beyond that the
	// copy would read into the next row.
	std::vector<byte> view(640 * 400);
	for (int y = 0; y < 400; y++)
		for (int x = 0; x < 640; x++)
			view[y * 640 + x] = picture[y * 784 + x + scrollX];
	return view;
}

// Counts the pixels that differ, so 0 means the whole view is exact. The room's 400 rows start at
// screen row 40. The callers begin with -1, which tells a comparison that was never made from a
// perfect one.
int viewMismatches(TestSystem &system, const std::vector<byte> &view) {
	int wrong = 0;
	for (int y = 0; y < 400; y++)
		for (int x = 0; x < 640; x++)
			wrong += system.screenPixel(x, 40 + y) != view[y * 640 + x];
	return wrong;
}

} // End of anonymous namespace

TEST_F(Sword1EngineTest, AStartPositionEntersItsRoomWhichScrollsAfterThePlayerAndFadesWhenLeft) {
	// The player stands 30 cycles, steps to x 700, stands 60 more and goes
	// to room 2.
	const Room room = roomsWithScriptedPlayer({
		IT_PUSH, 30, IT_CALL, FN_PAUSE, 1,
		IT_PUSH, 700, IT_PUSH, 413, IT_PUSH, 4, IT_PUSH, 0, IT_CALL, FN_STAND_AT, 4,
		IT_PUSH, 60, IT_CALL, FN_PAUSE, 1,
		IT_PUSH, 2, IT_CALL, FN_ENTER_SECTION, 1,
		IT_PUSH, 1000, IT_CALL, FN_PAUSE, 1,
		IT_SCRIPTEND,
	});

	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	const uint32 *vars = Sword1::Logic::_scriptVars;
	std::vector<uint32> scrollInRoom1;
	byte darkestWhileLeaving = 255;
	// This runs on every wait of the engine, so it sees states that last for only one frame. It
	// keeps each new scroll position in room 1 once, and the lowest value of palette byte 4, which
	// serves as the light meter: 252 when fully lit and 0 when black.
	_driver.setEveryWait([&] {
		if (e->_screen->currentRoom() != 1)
			return;
		if (scrollInRoom1.empty() || scrollInRoom1.back() != vars[Sword1::SV_SCROLL_X])
			scrollInRoom1.push_back(vars[Sword1::SV_SCROLL_X]);
		if (vars[Sword1::SV_NEXT_ROOM] == 2 && _system.palette()[4] < darkestWhileLeaving)
			darkestWhileLeaving = _system.palette()[4];
	});
	// Steps run one after the other. The first comparison comes after 20 frames, about 1.7 s: late
	// enough for the fade to be over, and before the script's 30 cycles of about 2.5 s have passed
	// and the player moves.
	const uint32 startTime = _system.getMillis();
	int before = -1, after = -1;
	uint32 reached = 0;
	byte secondRoomPixel = 0;
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return _system.getMillis() - startTime > 20 * 83; }, [&] {
			before = viewMismatches(_system, expectedView(room, 33, 481));
			EXPECT_EQ(252, _system.palette()[4]) << "faded up";
		}),
		// Two frames after the view got there, past its in-between frame.
		_driver.when([&] {
			// From 33 to 144 the view needs 111 pixels, or 14 frames at 8 pixels each, well within
			// the 60 cycles the player stands there. The time of arrival is kept so that the
			// comparison waits for a settled picture.
			if (vars[Sword1::SV_SCROLL_X] != 144)
				return false;
			if (!reached)
				reached = _system.getMillis();
			return _system.getMillis() - reached > 2 * 83;
		}, [&] {
			after = viewMismatches(_system, expectedView(room, 144, 700));
		}),
		_driver.when([&] { return e->_screen->currentRoom() == 2 && !e->_screen->isFading(); }, [&] {
			secondRoomPixel = _system.screenPixel(10, 50);
			_driver.quit();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, before) << "pixels of room 1 not as written, before the player moved";
	EXPECT_EQ(0, after) << "pixels of room 1 not as written, after it scrolled";
	// The view starts at the player's feet less 448 and follows at most 8
	// pixels a frame.
	ASSERT_GE(scrollInRoom1.size(), 2u);
	// The first position recorded may be a 0 from before the view was placed; the starting scroll
	// of 33 (481 - 448) is then the second entry.
	EXPECT_EQ(33u, scrollInRoom1[scrollInRoom1.size() > 0 && scrollInRoom1[0] == 0 ? 1 : 0]);
	for (size_t i = 1; i < scrollInRoom1.size(); i++) {
		// The jump from 0 to 33 is left out. The values are unsigned, so a step backwards would
		// wrap round to a huge number and fail as well: the view may only move right.
		if (scrollInRoom1[i - 1] >= 33) {
			EXPECT_LE(scrollInRoom1[i] - scrollInRoom1[i - 1], 8u) << i;
		}
	}
	// 700 - 448 would be 252, but the room ends the scrolling at 784 - 640 = 144.
	EXPECT_EQ(144u, scrollInRoom1.back());
	EXPECT_EQ(0, darkestWhileLeaving) << "room 1 fades to black when left";
	EXPECT_EQ(kSecondRoomColour, secondRoomPixel);
}

TEST_F(Sword1EngineTest, RoomsChangeWithACutWhenTheScriptsAskForOne) {
	// The player's script cuts, waits 30 cycles and goes to room 2.
	const int32 kSetPaletteToCut = 16;
	roomsWithScriptedPlayer(playerScript({ { IT_CALL, kSetPaletteToCut, 0 }, waitThenEnter(30, 2) }));

	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	const uint32 *vars = Sword1::Logic::_scriptVars;
	byte darkestWhileLeaving = 255;
	bool fadedIntoRoom2 = false;
	// Two signs of a fade are watched: the light in room 1 once room 2 has been asked for, and the
	// screen's own fading state in room 2.
	_driver.setEveryWait([&] {
		if (e->_screen->currentRoom() == 1 && vars[Sword1::SV_NEXT_ROOM] == 2 && _system.palette()[4] < darkestWhileLeaving)
			darkestWhileLeaving = _system.palette()[4];
		if (e->_screen->currentRoom() == 2)
			fadedIntoRoom2 |= e->_screen->isFading();
	});
	// The first step only waits for room 2. The five frames after it give a fade time to begin, so
	// that its absence means something.
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return e->_screen->currentRoom() == 2; }, [&] {}),
		_driver.after(5 * 83, [&] { _driver.quit(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(252, darkestWhileLeaving) << "room 1 stays lit to its last frame";
	EXPECT_FALSE(fadedIntoRoom2) << "room 2's palette is set at once";
	EXPECT_FALSE(Sword1::SwordEngine::_state.fadeRooms);
}

TEST_F(Sword1EngineTest, LeavingRoom53NeverFades) {
	// The player goes on to room 53, stays 30 cycles and goes to room 2.
	roomsWithScriptedPlayer(playerScript({ waitThenEnter(30, 53), waitThenEnter(30, 2) }));
	_files.clusters.resource(Sword1::compactListId(53)) = compactSectionBytes({ { 1 } }, false);
	// Room 53 borrows room 1's row, and with it the same pictures and palettes, so any difference
	// in how the two rooms are left comes from the room's number.
	Sword1::Screen::roomDefinition(53) = Sword1::Screen::roomDefinition(1);

	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	const uint32 *vars = Sword1::Logic::_scriptVars;
	byte darkestLeaving1 = 255, darkestLeaving53 = 255;
	// Each minimum is taken only between the request for the next room and the change itself, the
	// span in which a room would fade.
	_driver.setEveryWait([&] {
		const byte lit = _system.palette()[4];
		if (e->_screen->currentRoom() == 1 && vars[Sword1::SV_NEXT_ROOM] == 53)
			darkestLeaving1 = std::min(darkestLeaving1, lit);
		if (e->_screen->currentRoom() == 53 && vars[Sword1::SV_NEXT_ROOM] == 2)
			darkestLeaving53 = std::min(darkestLeaving53, lit);
	});
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return e->_screen->currentRoom() == 2; }, [&] { _driver.quit(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, darkestLeaving1) << "room 1 fades to black when left";
	EXPECT_EQ(252, darkestLeaving53) << "room 53 stays lit to its last frame";
}

TEST_F(Sword1EngineTest, AQuitDuringTheFadeOfARoomLetsTheFadeEnd) {
	roomsWithScriptedPlayer(playerScript({ waitThenEnter(30, 2) }));
	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	const uint32 *vars = Sword1::Logic::_scriptVars;
	byte litAtQuit = 0;
	const GameDriver::Result r = _driver.play({
		_driver.when([&] {
			// The quit has to land in the middle of the fade: it has begun once the light is under
			// 200, and the check below that litAtQuit is above 0 rules out that it was already
			// over.
			return e->_screen->currentRoom() == 1 && vars[Sword1::SV_NEXT_ROOM] == 2 && e->_screen->isFading() &&
			       _system.palette()[4] < 200;
		}, [&] {
			litAtQuit = _system.palette()[4];
			_driver.quit();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_GT(litAtQuit, 0);
	EXPECT_EQ(0, _system.palette()[4]) << "the fade went on to black";
	EXPECT_TRUE(Sword1::SwordEngine::_state.mustQuit);
}

// The built-in room table knows rooms 1, 54 and 99 only: walking into any
// other room ends the game with a message naming it.
TEST_F(Sword1EngineTest, EnteringARoomTheBuiltInTableLacksEndsTheGameNamingIt) {
	std::vector<int> known;
	// A row without layers counts as no entry. This reads the table before the test writes to it,
	// so it depends on the other tests restoring theirs.
	for (int room = 0; room < Sword1::ROOM_TABLE_SIZE; room++)
		if (Sword1::Screen::roomDefinition((uint16)room).totalLayers)
			known.push_back(room);
	EXPECT_EQ(std::vector<int>({ 1, 54, 99 }), known);

	// Room 2 with all its files but no row of its own.
	roomsWithScriptedPlayer({
		IT_PUSH, 5, IT_CALL, FN_PAUSE, 1,
		IT_PUSH, 2, IT_CALL, FN_ENTER_SECTION, 1,
		IT_PUSH, 1000, IT_CALL, FN_PAUSE, 1,
		IT_SCRIPTEND,
	});
	// roomsWithScriptedPlayer has just filled in a row for room 2. Restoring the table takes it
	// away again and leaves the room's resources in the clusters, so that the row is all the room
	// lacks.
	Sword1::Screen::restoreRoomTable();
	// If the game didn't stop by itself, the quit after 30 seconds would end the run without the
	// message and the check would fail.
	EXPECT_DEATH({
		start("sword1", false);
		_driver.play({ _driver.after(30000, [&] { _driver.quit(); }) }, 40000);
	}, "Room 2 has no entry in the room table");
}

TEST_F(Sword1EngineTest, AClickOnTheFloorWalksThePlayerAlongItsRoute) {
	const Room room = startRoom();
	addRoom(_files.clusters, room);
	const uint32 grid = 0x0A000000, walkSet = 0x0A000001;
	// The floor covers the room and sends the player walking to the click.
	CompactWords floor;
	floor.set(0, 1).set(4, Sword1::ST_CLICKABLE).set(24, 1).set(32, (int32)grid).set(96, 65536);
	// The area is in room coordinates with both ends included, so 128 to 128 + 783 is the full
	// width. Offset 80 names the script a click runs: section 1, script 0, which is stored next.
	floor.set(52, 128).set(56, 128).set(60, 128 + 783).set(64, 128 + 399).set(68, 9).set(80, 0x010000);
	_files.clusters.resource(0x02030000) = compactSectionBytes({ floor.words }, false);
	// The floor's script doesn't walk the player itself. It sets the player's script to the
	// player's id plus one, the second script of section 128, which reads the pointer's position
	// and starts the walk.
	_files.clusters.resource(Sword1::scriptListId(1)) = scriptModuleBytes({ {
		IT_PUSH, (int32)Sword1::PLAYER_OBJECT, IT_PUSH, (int32)Sword1::PLAYER_OBJECT + 1, IT_CALL, CFN_SET_SCRIPT, 2,
		IT_SCRIPTEND,
	} }, false);
	// The default mouse-off script of the global section.
	std::vector<std::vector<int32>> global(7, std::vector<int32>{ IT_SCRIPTEND });
	_files.clusters.resource(Sword1::scriptListId(0)) = scriptModuleBytes(global, false);
	_files.clusters.resource(grid) = walkGridBytes({}, {}, false);
	_files.clusters.resource(walkSet) = walkSetBytes(evenWalkSet(12, 18));

	// The player gives the control to the player, then walks when told.
	CompactWords player;
	player.set(0, 5).set(4, Sword1::ST_RUNS_LOGIC | Sword1::ST_SORTED_LAYER).set(8, Sword1::LT_RUN_SCRIPT);
	player.set(112, Sword1::PLAYER_OBJECT).set(132, Sword1::PLAYER_OBJECT);
	player.set(332, (int32)walkSet).set(336, (int32)kPlayerSprites);
	std::vector<int32> playerWords = player.words;
	// The route is written behind the 85 words of the player's fields, five words a step, so there
	// must be room for it: 200 steps here.
	playerWords.resize(85 + 5 * 200, 0);
	_files.clusters.resource(0x02010000) = compactSectionBytes({ playerWords }, false);
	_files.clusters.resource(Sword1::scriptListId(128)) = scriptModuleBytes({
		{ IT_CALL, FN_ADD_HUMAN, 0, IT_CALL, FN_IDLE, 0, IT_SCRIPTEND },
		{ IT_PUSHVARIABLE, Sword1::SV_POINTER_X, IT_PUSHVARIABLE, Sword1::SV_POINTER_Y, IT_PUSH, 8, IT_PUSH, 0,
		  IT_CALL, FN_WALK, 4, IT_CALL, FN_IDLE, 0, IT_SCRIPTEND },
	}, false);
	// A walk uses many different frames, so the whole set is filled with equal small ones, which
	// keeps each frame number within 340 valid.
	std::vector<Frame> frames(340);
	for (Frame &f : frames) {
		f.width = f.height = 2;
		f.pixels = Bytes(4, kPlayerColour);
	}
	_files.clusters.resource(kPlayerSprites) = frameSetBytes(frames, false);
	_files.extra = { "speech1.clu", "speech2.clu" };
	configure("sword1");
	Common::ConfigManager::instance().set("boot_param", 1, Common::ConfigManager::kTransientDomain);

	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	const uint32 *vars = Sword1::Logic::_scriptVars;
	Sword1::Compact *walker = nullptr;
	std::vector<std::pair<int32, int32>> positions;
	std::pair<int32, int32> walkTarget;
	_driver.setEveryWait([&] {
		// The player's record can be fetched only once section 128 is loaded; the pointer is then
		// kept for the rest of the run.
		if (!walker && e->_objectMan->isSectionLoaded(128))
			walker = e->_objectMan->fetchObject(Sword1::PLAYER_OBJECT);
		// A position is noted only while the route is followed and only when it changes. The
		// click's target is read at the first one, when the walk has just begun.
		if (walker && walker->logic == Sword1::LT_FOLLOW_ROUTE &&
		    (positions.empty() || positions.back() != std::make_pair(walker->posX, walker->posY))) {
			if (positions.empty())
				walkTarget = { (int32)vars[Sword1::SV_POINTER_X], (int32)vars[Sword1::SV_POINTER_Y] };
			positions.push_back({ walker->posX, walker->posY });
		}
	});
	// Screen (400, 325) becomes room x 400 + 33 + 128 = 561 and y 325 - 40 + 128 = 413. The click
	// waits until the pointer is handed to the player; the quit waits for a walk that has both
	// begun and ended.
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return vars[Sword1::SV_POINTER_MODE] == 1; }, [&] { _driver.click(400, 325); }),
		_driver.when([&] { return !positions.empty() && walker->logic == Sword1::LT_NONE; }, [&] { _driver.quit(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	// The click at (400, 325) is room (561, 413) at the first scroll of 33.
	EXPECT_EQ(std::make_pair(561, 413), walkTarget);
	// Each logic cycle takes the next step of the walk the router wrote.
	std::vector<std::pair<int32, int32>> route;
	// Words 1 and 2 of a step are its x and y, and word 0 ends the list when it is the end mark.
	// Equal neighbours are dropped just as in the sampling above, so the two lists can be compared
	// directly.
	const int32 *steps = (const int32 *)((const byte *)walker + Sword1::COMPACT_FIELDS_SIZE);
	for (int i = 0; steps[5 * i] != Sword1::WALK_END_FRAME; i++)
		if (route.empty() || route.back() != std::make_pair(steps[5 * i + 1], steps[5 * i + 2]))
			route.push_back({ steps[5 * i + 1], steps[5 * i + 2] });
	EXPECT_EQ(route, positions);
	ASSERT_FALSE(route.empty());
	EXPECT_EQ(std::make_pair(481, 413), route.front());
	// The click is 80 pixels away, which holds four steps of 18; the player stops at 553, short of
	// the target.
	EXPECT_EQ(481 + 4 * 18, route.back().first) << "whole steps of 18 pixels toward x 561";
	EXPECT_EQ(481 + 4 * 18, walker->posX);
}

TEST_F(Sword1EngineTest, TheSaveSlotSettingStartsTheGameFromItsSave) {
	const Room room = startRoom();
	addRoom(_files.clusters, room);
	_files.clusters.resource(0x02030000) = startRoomCompacts(false);
	_files.clusters.resource(kPlayerSprites) = standingPlayerFrames(false);
	_files.extra = { "speech1.clu", "speech2.clu" };

	const SaveGame save = savedInRoom1();
	TempDir saves("sword1-saves");
	DefaultSaveFileManager saveManager;
	_system.setSavefileManager(&saveManager);
	configure("sword1");
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	conf.set("save_slot", 1, Common::ConfigManager::kTransientDomain);
	{
		// The inner block closes the file before the engine starts and reads it. Slots count from
		// 1 and file names from 0, so slot 1 is SAVEGAME.000.
		std::unique_ptr<Common::OutSaveFile> out(saveManager.openForSaving("SAVEGAME.000"));
		const Bytes bytes = saveGameBytes(save);
		out->write(bytes.data(), (uint32)bytes.size());
		out->finalize();
	}

	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	const uint32 *vars = Sword1::Logic::_scriptVars;
	int wrong = -1;
	uint32 entered = 0;
	const GameDriver::Result r = _driver.play({
		_driver.when([&] {
			if (!entered && e->_screen->currentRoom() == 1)
				entered = _system.getMillis();
			// Waits 20 frames after the room is entered, so that the view is complete and at rest
			// when it is compared.
			return entered && _system.getMillis() - entered > 20 * 83;
		}, [&] {
			EXPECT_EQ(144u, vars[Sword1::SV_SCROLL_X]);
			EXPECT_EQ(1u, vars[Sword1::SV_POINTER_MODE]) << "the player has control again";
			wrong = viewMismatches(_system, expectedView(room, 144, 700));
			_driver.quit();
		}),
	}, 20000);
	// The save manager is a local of this test, while the system and the engine go on after it, so
	// the system must let go of it here.
	_system.setSavefileManager(nullptr);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, wrong) << "the restored room with the player where he was saved";
	EXPECT_EQ(700, e->_objectMan->fetchObject(Sword1::PLAYER_OBJECT)->posX);
}

TEST_F(Sword1EngineTest, EachRoomTakesTheCdItNeeds) {
	_files.extra = { "speech1.clu", "speech2.clu" };
	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	struct Case {
		uint32 room;
		uint32 cdBefore, cdAfter;
	} cases[] = {
		{ 44, 0, 1 },  // either CD: the first one before any
		{ 44, 2, 2 },  // either CD: the one in use stays
		{ 19, 1, 2 },
		{ 1, 2, 1 },
		{ 149, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room);
		// selectCd works from the room about to be entered and the CD in use, so the test sets
		// these two and calls it directly, without playing any room. Room 44 shows the rule for a
		// room that either CD can serve.
		Sword1::SwordEngine::_state.currentCd = c.cdBefore;
		Sword1::Logic::_scriptVars[Sword1::SV_NEXT_ROOM] = c.room;
		e->selectCd();
		EXPECT_EQ(c.cdAfter, Sword1::SwordEngine::_state.currentCd);
	}
}

TEST_F(Sword1EngineTest, FromTheCdsARoomOfTheOtherCdAsksForItAndLetsItsSpeechGo) {
	_files.extra = { "speech1.clu", "speech2.clu" };
	addPanelResources(_files.clusters);
	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	SpeechCluster speech;
	speech.sections.resize(1);
	speech.sections[0] = { { 100, -100 } };
	// start() has already written these two files as plain extras. They are replaced by clusters
	// with one spoken line, so that the sound code has something real to open.
	for (const char *name : { "speech1.clu", "speech2.clu" })
		_game.writeFile(name, speechClusterBytes(speech));
	// The disc asked for is there at the first key.
	_game.writeFile("cd1.id", std::string("1"));
	_game.writeFile("cd2.id", std::string("2"));
	Sword1::SwordEngine::_state.fromCd = true;
	struct Case {
		uint32 room;
		uint32 cdBefore, cdAfter;
		bool asks, closesSpeech;
	} cases[] = {
		{ 44, 0, 1, true, false },   // either CD: the first one is asked for before any
		{ 44, 2, 2, false, false },  // either CD: the one in use stays
		{ 20, 2, 2, false, false },
		{ 19, 1, 2, true, true },
		{ 1, 2, 1, true, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room);
		Sword1::SwordEngine::_state.currentCd = c.cdBefore;
		// With no CD in use yet there is no speech file to open, so the case that starts at 0
		// leaves out both speech checks.
		if (c.cdBefore) {
			e->_sound->openRoom();
			ASSERT_TRUE(e->_sound->voiceFileOpen());
		}
		_system.pushEvent(TestSystem::keyDown('a', 'a'));
		Sword1::Logic::_scriptVars[Sword1::SV_NEXT_ROOM] = c.room;
		e->selectCd();
		EXPECT_EQ(c.cdAfter, Sword1::SwordEngine::_state.currentCd);
		// One key was queued before the call. If the prompt appeared it has taken the key and
		// nothing is pending; if not, the key is still there.
		EXPECT_EQ(c.asks ? 0u : 1u, _system.pendingEventCount()) << "the prompt takes the key";
		if (c.cdBefore) {
			EXPECT_EQ(!c.closesSpeech, e->_sound->voiceFileOpen());
		}
		// Takes a key that wasn't used out of the queue; otherwise it would be counted in, or
		// answer the prompt of, the next case.
		while (_system.pendingEventCount()) {
			Common::Event ignored;
			_system.getEventManager()->pollEvent(ignored);
		}
	}
	// The state is static and would carry over into the next test.
	Sword1::SwordEngine::_state.fromCd = false;
}

// A quit given at the CD prompt ends the room before its first frame: the
// room is entered and left, but no object's logic runs in it.
TEST_F(Sword1EngineTest, AQuitAtTheCdPromptEndsTheRoomBeforeItsFirstFrame) {
	const int32 kMarkVar = 500;
	// The player's first act is to store 7 in variable 500, so a single frame of logic in the room
	// would leave a mark.
	roomsWithScriptedPlayer(playerScript({ { IT_PUSH, 7, IT_POPVAR, kMarkVar } }));
	addPanelResources(_files.clusters);
	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	// This test calls roomLoop itself instead of playing steps, so it has to do what comes before
	// it: place the player and set the CD state. With currentCd at 0, room 1 makes the prompt
	// appear.
	e->_logic->startAtPosition(1);
	Sword1::SwordEngine::_state.fromCd = true;
	Sword1::SwordEngine::_state.currentCd = 0;
	Sword1::SwordEngine::_state.panelMode = Sword1::PANEL_NORMAL;
	// No "cd1.id": the prompt waits until the quit.
	_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	EXPECT_EQ(0, e->roomLoop());
	Sword1::SwordEngine::_state.fromCd = false;
	EXPECT_TRUE(Sword1::SwordEngine::_state.mustQuit);
	EXPECT_EQ(1u, Sword1::Logic::_scriptVars[Sword1::SV_ROOM]) << "the room was entered";
	EXPECT_EQ(0u, Sword1::Logic::_scriptVars[kMarkVar]) << "the player's script ran in a frame after the quit";
}

TEST_F(Sword1EngineTest, ARestartStartsTheGameAnewWithoutTheIntroduction) {
	// The player marks variable 700 and restarts the game; after the
	// restart the variables are new and the player does it again.
	addScriptedPlayer(_files, {
		IT_PUSHVARIABLE, 700, IT_PUSH, 1, 6, IT_POPVAR, 700,
		IT_PUSH, 5, IT_CALL, FN_PAUSE, 1,
		IT_CALL, FN_RESTART_GAME, 0,
		IT_PUSH, 1000, IT_CALL, FN_PAUSE, 1,
		IT_SCRIPTEND,
	});
	configure("sword1");
	Common::ConfigManager::instance().set("boot_param", 2, Common::ConfigManager::kTransientDomain);
	_files.clusters.resource(Sword1::compactListId(2)) = compactSectionBytes({ { 1 } }, false);
	Sword1::RoomDef &row2 = Sword1::Screen::roomDefinition(2);
	// Room 2 looks just like room 1. It exists so that the game starts somewhere else and the
	// restart shows as a change of room.
	row2 = Sword1::Screen::roomDefinition(1);

	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	const uint32 *vars = Sword1::Logic::_scriptVars;
	std::vector<uint32> rooms;
	uint32 highest = 0;
	// Keeps the order of the rooms and the highest mark. The script adds 1 to variable 700 each
	// time it begins, so a restart that kept the variables would bring it to 2.
	_driver.setEveryWait([&] {
		if (rooms.empty() || rooms.back() != vars[Sword1::SV_ROOM])
			rooms.push_back(vars[Sword1::SV_ROOM]);
		highest = std::max(highest, vars[700]);
	});
	// The capture spans endEngine as well, because a resource released once too often would be
	// reported only when the engine lets go of everything.
	testing::internal::CaptureStderr();
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return rooms.size() >= 2 && rooms.back() == 1 && vars[700] == 1; }, [&] { _driver.quit(); }),
	}, 20000);
	_driver.endEngine();
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(r.ok()) << r.failure;
	// Every resource the new game holds is still held when the engine ends.
	EXPECT_EQ(std::string::npos, warnings.find("refCount 0")) << warnings;
	// Boot position 2 enters room 2; the restart is start position 1, room 1,
	// with the variable counted from 0 again.
	ASSERT_GE(rooms.size(), 2u);
	EXPECT_EQ(2u, rooms[rooms.size() - 2]);
	EXPECT_EQ(1u, rooms.back());
	EXPECT_EQ(1u, highest);
}

// --- The control panel through the plugin --------------------------------

namespace {

using Sword1::Control;

// A game saved in room 1 (slot 1, restored at the start through the
// "save_slot" setting), with the panel's graphics: the player has control.
class Sword1PanelTest : public Sword1EngineTest {
protected:
	// Adds to the base's set-up and starts nothing, so a test can still store save files or change
	// settings before it calls startSaved() or start().
	void SetUp() override {
		Sword1EngineTest::SetUp();
		addRoom(_files.clusters, startRoom());
		_files.clusters.resource(0x02030000) = startRoomCompacts(false);
		_files.clusters.resource(kPlayerSprites) = standingPlayerFrames(false);
		addPanelResources(_files.clusters);
		_files.extra = { "speech1.clu", "speech2.clu" };
		_system.setSavefileManager(&_saveManager);
		configure("sword1");
		Common::ConfigManager::instance().set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	}
	void TearDown() override {
		// The base ends the engine first, while the save manager still exists. The system's
		// pointer is cleared next, because _saveManager is destroyed together with this object.
		Sword1EngineTest::TearDown();
		_system.setSavefileManager(nullptr);
	}

	void store(const char *name, const Bytes &bytes) { storeSaveFile(_saveManager, name, bytes); }
	Bytes load(const char *name) { return loadSaveFile(_saveManager, name); }

	// Starts from the save in slot 1.
	Sword1::SwordEngine *startSaved() {
		// The save is written at the moment of the start, so a test may change _save until then.
		store("SAVEGAME.000", saveGameBytes(_save));
		Common::ConfigManager::instance().set("save_slot", 1, Common::ConfigManager::kTransientDomain);
		_engine = start("sword1", false);
		return _engine;
	}

	// Ready once the player has had control in the room for a while.
	std::function<bool()> playerInControl() {
		// The returned condition shares _entered with every other one made here. That works
		// because the time goes back to 0 whenever control is lost or the panel is open, so each
		// use measures its own unbroken stretch of ten frames, about 0.8 s.
		_entered = 0;
		return [this] {
			const bool control = _engine->_screen->currentRoom() == 1 &&
			                     (Sword1::Logic::_scriptVars[Sword1::SV_POINTER_MODE] & 1) && !panelOpen();
			if (!control)
				_entered = 0;
			else if (!_entered)
				_entered = _system.getMillis();
			return _entered && _system.getMillis() - _entered > 10 * 83;
		};
	}
	// The panel's screen buffer exists only while the panel is open, which makes it the test for
	// that.
	bool panelOpen() const { return _engine && _engine->_control->_screenBuf != nullptr; }
	// Which panel the screen shows: the colour of its centre.
	std::function<bool()> shows(int colour) {
		return [this, colour] { return panelOpen() && _system.screenPixel(320, 240) == colour; };
	}
	// Takes a button's top left corner and clicks a little inside it.
	void clickAt(int x, int y) { _driver.click(x + 5, y + 5); }

	SaveGame _save = savedInRoom1();
	TempDir _saves{ "sword1-saves" };
	DefaultSaveFileManager _saveManager;
	Sword1::SwordEngine *_engine = nullptr;
	uint32 _entered = 0;
};

TEST_F(Sword1PanelTest, ThePanelSavesIntoASlotAndRestoresIt) {
	Sword1::SwordEngine *e = startSaved();
	ASSERT_NE(nullptr, e);
	uint32 *vars = Sword1::Logic::_scriptVars;
	int restoredPosX = 0;
	uint32 markAfterRestore = 1;
	// The mark in variable 700 tells the two states apart: it is 5 when the game is saved and is
	// changed to 9 afterwards, so a working restore brings back the 5.
	std::vector<GameDriver::Step> steps = {
		_driver.when(playerInControl(), [&] { vars[700] = 5; _driver.key(Common::KEYCODE_F5, 319); }),
		_driver.when(shows(kPanelMainColour), [&] { clickAt(145, 228); }),
		_driver.when(shows(kPanelWindowColour), [&] { clickAt(114, 108); }),  // slot 2
	};
	// The panel takes one key a pass.
	for (char c : std::string("Paris!"))
		steps.push_back(_driver.after(100, [&, c] { _driver.key(c, (uint16)c); }));
	std::vector<GameDriver::Step> rest = {
		_driver.after(100, [&] { _driver.key(Common::KEYCODE_BACKSPACE, 8); }),
		_driver.after(200, [&] { clickAt(125, 378); }),
		// A successful save closes the panel at once.
		_driver.when([&] { return !panelOpen(); }, [&] { vars[700] = 9; }),
		_driver.when(playerInControl(), [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		_driver.when(shows(kPanelMainColour), [&] { clickAt(145, 264); }),
		_driver.when(shows(kPanelWindowColour), [&] { clickAt(114, 144); }),  // slot 3: beyond the list
		_driver.after(200, [&] {
			// Slots are 36 pixels apart, at 72, 108 and 144. A click on a row past the last name
			// selects nothing; the next one picks slot 2.
			EXPECT_EQ(Sword1::NO_SLOT, e->_control->_selectedSavegame);
			clickAt(114, 108);
		}),
		_driver.after(200, [&] { clickAt(125, 378); }),
		_driver.when(playerInControl(), [&] {
			restoredPosX = e->_objectMan->fetchObject(Sword1::PLAYER_OBJECT)->posX;
			markAfterRestore = vars[700];
			_driver.quit();
		}),
	};
	steps.insert(steps.end(), rest.begin(), rest.end());
	const GameDriver::Result r = _driver.play(steps, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
	// Slot 2 is file 001, as the file numbers start at 0.
	const Bytes slot = load("SAVEGAME.001");
	EXPECT_EQ(5356u, slot.size());
	// Slot 1 was empty: its name is a lone separator before the new one.
	EXPECT_EQ(Bytes({ 10, 'P', 'a', 'r', 'i', 's', 255 }), load("SAVEGAME.INF"));
	EXPECT_EQ(5u, markAfterRestore) << "the variables as they were saved";
	EXPECT_EQ(700, restoredPosX);
}

TEST_F(Sword1PanelTest, ThePanelKeysWaitWhileTheScriptsHoldThePointer) {
	Sword1::SwordEngine *e = startSaved();
	ASSERT_NE(nullptr, e);
	uint32 *vars = Sword1::Logic::_scriptVars;
	bool openedWithoutControl = false;
	// Both keys are tried without control, half a second apart. The same F5 then opens the panel
	// once control is back, which shows that it was the pointer mode that held it off.
	const GameDriver::Result r = _driver.play({
		_driver.when(playerInControl(), [&] {
			vars[Sword1::SV_POINTER_MODE] = 0;
			_driver.key(Common::KEYCODE_F5, 319);
		}),
		_driver.after(500, [&] {
			openedWithoutControl |= panelOpen();
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(500, [&] {
			openedWithoutControl |= panelOpen();
			vars[Sword1::SV_POINTER_MODE] = 1;
			_driver.key(Common::KEYCODE_F5, 319);
		}),
		_driver.when(shows(kPanelMainColour), [&] { _driver.quit(); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_FALSE(openedWithoutControl);
}

TEST_F(Sword1PanelTest, EnterLeavesThePanelAndEscapeAsksBeforeQuitting) {
	Sword1::SwordEngine *e = startSaved();
	ASSERT_NE(nullptr, e);
	bool showedConfirm = false, stayedAfterNo = false;
	// Walks through every way out in one run: Enter returns to the room, Escape opens the
	// question, Cancel goes back to the main panel with no quit asked for, and Enter at the
	// question quits.
	const GameDriver::Result r = _driver.play({
		_driver.when(playerInControl(), [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		_driver.when(shows(kPanelMainColour), [&] { _driver.key(Common::KEYCODE_RETURN, 13); }),
		// Done: the room again, then the panel once more.
		_driver.when(playerInControl(), [&] { _driver.key(Common::KEYCODE_F5, 319); }),
		_driver.when(shows(kPanelMainColour), [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		_driver.when(shows(kPanelConfirmColour), [&] {
			showedConfirm = true;
			clickAt(260, 296);  // Cancel
		}),
		_driver.when(shows(kPanelMainColour), [&] {
			stayedAfterNo = !Sword1::SwordEngine::_state.mustQuit;
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.when(shows(kPanelConfirmColour), [&] { _driver.key(Common::KEYCODE_RETURN, 13); }),
	}, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(showedConfirm);
	EXPECT_TRUE(stayedAfterNo);
	EXPECT_TRUE(Sword1::SwordEngine::_state.mustQuit);
}

TEST_F(Sword1PanelTest, TheDeathPanelRestartsWithoutAskingAndTheEndPanelSaysSo) {
	Sword1::SwordEngine *e = startSaved();
	ASSERT_NE(nullptr, e);
	uint32 *vars = Sword1::Logic::_scriptVars;
	bool endShown = false;
	uint32 markAfterRestart = 1;
	// Setting the panel mode is enough to open the panel; no key is pressed. After the click on
	// Restart the steps expect the room again at once, and a confirmation would leave the panel
	// open and run into the time limit.
	const GameDriver::Result r = _driver.play({
		_driver.when(playerInControl(), [&] { Sword1::SwordEngine::_state.panelMode = Sword1::PANEL_THE_END; }),
		_driver.when(shows(kPanelMainColour), [&] {
			// "The End" right-aligned at x 480.
			endShown = _system.screenPixel(478, 230) == kPanelFontColour;
			// Restarting must bring this back to 0. Without the mark, a panel that just closed
			// would look the same.
			vars[700] = 3;
			clickAt(250, 300);  // Restart
		}),
		_driver.when([&] { return !panelOpen() && vars[700] == 0; }, [&] {
			markAfterRestart = vars[700];
			_driver.quit();
		}),
	}, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(endShown);
	EXPECT_EQ(0u, markAfterRestart) << "a new game";
}

TEST_F(Sword1PanelTest, TheMusicKnobTurnsTheChannelsByItsZone) {
	// Starting in the middle leaves room to turn both up and down.
	Common::ConfigManager::instance().set("music_volume", 128, Common::ConfigManager::kTransientDomain);
	Sword1::SwordEngine *e = startSaved();
	ASSERT_NE(nullptr, e);
	struct Case {
		int dx, dy;
		int left, right;  // signs of the change
	};
	// Offsets from the knob's centre: above raises both channels, upper right only the right one,
	// right lowers the left and raises the right, lower left lowers only the left one, and 5
	// pixels from the centre (3, 4) does nothing.
	const Case cases[] = { { 0, -20, 1, 1 }, { 20, -20, 0, 1 }, { 20, 0, -1, 1 }, { -20, 20, -1, 0 }, { 3, 4, 0, 0 } };
	const int knobX = 138 + 48, knobY = 135 + 48;
	std::vector<std::pair<int, int>> changes;
	uint8 beforeL = 0, beforeR = 0;
	std::vector<GameDriver::Step> steps = {
		_driver.when(playerInControl(), [&] { _driver.key(Common::KEYCODE_F5, 319); }),
		_driver.when(shows(kPanelMainColour), [&] { clickAt(475, 228); }),
	};
	for (const Case &c : cases) {
		// The button is pressed and released by separate events, because the volume goes on
		// changing while it is held. beforeL and beforeR serve all cases in turn: each press
		// stores them and the check after its release reads them.
		steps.push_back(_driver.when(shows(kPanelVolumeColour), [&, c] {
			e->_music->volumeLevel(&beforeL, &beforeR);
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, knobX + c.dx, knobY + c.dy));
		}));
		steps.push_back(_driver.after(300, [&] {
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, knobX, knobY));
		}));
		steps.push_back(_driver.after(200, [&] {
			uint8 l, r;
			e->_music->volumeLevel(&l, &r);
			changes.push_back({ l - beforeL, r - beforeR });
		}));
	}
	steps.push_back(_driver.after(100, [&] { _driver.quit(); }));
	const GameDriver::Result r = _driver.play(steps, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
	ASSERT_EQ(5u, changes.size());
	for (size_t i = 0; i < changes.size(); i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
		const int l = changes[i].first, rr = changes[i].second;
		// The number of passes in 300 ms isn't fixed, so only the step of 8, the direction and,
		// where both channels move, their equal amount are checked.
		EXPECT_EQ(0, l % 8);
		EXPECT_EQ(0, rr % 8);
		EXPECT_EQ(c.left, (l > 0) - (l < 0));
		EXPECT_EQ(c.right, (rr > 0) - (rr < 0));
		if (c.left && c.right) {
			EXPECT_EQ(std::abs(l), std::abs(rr)) << "both channels by 8 on every pass";
		}
	}
}

TEST_F(Sword1PanelTest, SavedGamesAreOfferedAtTheStart) {
	// No save slot is set here: the stored list of names is what makes the engine open the panel
	// at the start. The name sits in the first row, at y 72, and Enter confirms it.
	store("SAVEGAME.000", saveGameBytes(_save));
	store("SAVEGAME.INF", slotListBytes({ "Paris" }));
	_engine = start("sword1", false);
	ASSERT_NE(nullptr, _engine);
	bool startShown = false;
	const GameDriver::Result r = _driver.play({
		_driver.when(shows(kPanelMainColour), [&] {
			startShown = Sword1::SwordEngine::_state.panelMode == Sword1::PANEL_NEW_GAME;
			clickAt(250, 264);  // Restore
		}),
		_driver.when(shows(kPanelWindowColour), [&] { clickAt(114, 72); }),
		_driver.after(200, [&] { _driver.key(Common::KEYCODE_RETURN, 13); }),
		_driver.when(playerInControl(), [&] { _driver.quit(); }),
	}, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(startShown);
	EXPECT_EQ(700, _engine->_objectMan->fetchObject(Sword1::PLAYER_OBJECT)->posX);
}

} // End of anonymous namespace

// --- Cut-scenes through the plugin ---------------------------------------

namespace {

const int FN_PLAY_SEQUENCE = 17;
const int kIntroSequence = 4;
const byte kMovieLight = 250;

// The cut-scene tests start from position 2, where the player's script plays the sequence and then
// sets variable 700, so that mark tells when the game has gone on after the movie.
class Sword1CutSceneTest : public Sword1EngineTest {
protected:
	// Starts a game whose player plays the introduction and then marks
	// variable 700.
	Sword1::SwordEngine *startIntro(int frames) {
		addScriptedPlayer(_files, {
			IT_PUSH, kIntroSequence, IT_CALL, FN_PLAY_SEQUENCE, 1,
			IT_PUSH, 1, IT_POPVAR, 700,
			IT_PUSH, 1000, IT_CALL, FN_PAUSE, 1,
			IT_SCRIPTEND,
		});
		_files.clusters.resource(Sword1::compactListId(2)) = compactSectionBytes({ { 1 } }, false);
		Sword1::Screen::roomDefinition(2) = Sword1::Screen::roomDefinition(1);

		// Frames of 320 x 200 (shown doubled), a palette whose brightest
		// colour is 250, a subtitle over frames 2 to 5 and a 3.2 s sound track.
		for (int y = 0; y < 200; y++)
			for (int x = 0; x < 320; x++)
				picture[y * 320 + x] = (byte)(2 + (x * 7 + y * 3) % 200);
		std::vector<byte> rgb(768);
		// A grey ramp that reaches just 127, so that the entry set to 255 below is clearly the
		// brightest.
		for (int i = 0; i < 256; i++)
			rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = (byte)(i / 2);
		rgb[kMovieLight * 3] = rgb[kMovieLight * 3 + 1] = rgb[kMovieLight * 3 + 2] = 255;
		DxaMovie movie(320, 200, 0, 12, frames);
		movie.soundTag("NULL").palette(rgb).rawFrame(2, dxaDeflate(picture), true);
		// Only the first frame has picture data and the others repeat it. The movie therefore
		// looks the same from start to end, whichever frame a test samples.
		for (int f = 1; f < frames; f++)
			movie.unchanged();
		_game.writeFile("intro.dxa", movie.bytes());
		// The end frame isn't included: "2 6" covers four frames.
		_game.writeFile("intro.txt", std::string("# the introduction\n\n2 6 !!!\n"));
		_game.writeFile("intro.mp3", readSoundFixture(SOUND_FIXTURE_MP3));
		configure("sword1");
		Common::ConfigManager::instance().set("boot_param", 2, Common::ConfigManager::kTransientDomain);
		Common::ConfigManager::instance().set("subtitles", true, Common::ConfigManager::kTransientDomain);

		return start("sword1");
	}

	std::vector<byte> picture = std::vector<byte>(320 * 200);
};

TEST_F(Sword1CutSceneTest, ACutSceneShowsItsFramesSoundAndSubtitlesAndEscapeSkipsIt) {
	Sword1::SwordEngine *e = startIntro(24);
	ASSERT_NE(nullptr, e);
	const uint32 *vars = Sword1::Logic::_scriptVars;
	bool framesRight = false;
	uint32 subtitleFrom = 0, subtitleTo = 0, escapeAt = 0, markedAt = 0;
	int peakDuringMovie = 0, peakAfterEscape = -1;
	// Checks a coarse grid of points, each at the lower right pixel of its doubled block: picture
	// (41, 37) is read at screen (83, 115). A frame drawn without doubling or at another place
	// would fail.
	auto showsMovie = [&] {
		for (int y = 0; y < 200; y += 37)
			for (int x = 0; x < 320; x += 41)
				if (_system.screenPixel(2 * x + 1, 40 + 2 * y + 1) != picture[y * 320 + x])
					return false;
		return true;
	};
	auto showsSubtitle = [&] {
		for (int y = 380; y < 420; y++)
			for (int x = 300; x < 340; x++)
				if (_system.screenPixel(x, y) == kMovieLight)
					return true;
		return false;
	};
	// Notes the first time the subtitle appears and the first time it is gone again; later changes
	// are ignored. The picture has to match in one sample only, as the subtitle may cover a point
	// of the grid.
	_driver.setEveryWait([&] {
		const uint32 now = _system.getMillis();
		if (showsMovie())
			framesRight = true;
		const bool subtitle = showsSubtitle();
		if (subtitle && !subtitleFrom)
			subtitleFrom = now;
		if (!subtitle && subtitleFrom && !subtitleTo)
			subtitleTo = now;
		if (vars[700] == 1 && !markedAt)
			markedAt = now;
	});
	const GameDriver::Result r = _driver.play({
		_driver.when([&] { return subtitleTo != 0; }, [&] {
			// The peak is read before the key, then cleared 150 ms after it, so the second reading
			// covers only what is heard once the cut-scene has seen Escape.
			peakDuringMovie = _driver.peak();
			escapeAt = _system.getMillis();
			_driver.key(Common::KEYCODE_ESCAPE, 27);
		}),
		_driver.after(150, [&] { _driver.resetPeak(); }),  // past the frame that sees the key
		_driver.when([&] { return markedAt != 0; }, [&] { peakAfterEscape = _driver.peak(); }),
		_driver.after(300, [&] { _driver.quit(); }),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(framesRight) << "the picture doubled to 640 x 400 at (0, 40)";
	ASSERT_NE(0u, subtitleFrom);
	// Four frames of 83 ms are 332 ms; the tolerance is about one frame, since the times are taken
	// only when the engine waits.
	EXPECT_NEAR(4 * 83, (int)(subtitleTo - subtitleFrom), 90) << "frames 2 to 5";
	EXPECT_GT(peakDuringMovie, 1000) << "the sound track plays";
	EXPECT_LT(markedAt - escapeAt, 300u) << "Escape ends the cut-scene without waiting for its sound";
	EXPECT_EQ(0, peakAfterEscape);
}

TEST_F(Sword1CutSceneTest, AQuitDuringTheFramesEndsTheProgramAndOneWhileTheSoundPlaysOutWaitsForIt) {
	struct Case {
		const char *what;
		int frames;
		uint32 quitAtMs;
		bool endsTheProgram;
		uint32 minEndMs, maxEndMs;  // from the quit to the end of the run
	} cases[] = {
		// 24 frames take 2 s: the cut-scene sees the quit itself.
		{ "during the frames", 24, 500, true, 0, 500 },
		// Two frames take 166 ms and the 3.2 s sound plays on: the quit
		// waits for the game, after the sound.
		{ "while the sound plays out", 2, 1000, false, 1500, 3500 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_driver.endEngine();
		Sword1::SwordEngine *e = startIntro(c.frames);
		ASSERT_NE(nullptr, e);
		// As the backend's quit ends the program.
		_driver.setQuitAction([] { Sword1::SwordEngine::_state.mustQuit = true; });
		// The counter belongs to the system and goes on through both cases, so only the difference
		// counts.
		const int quitsBefore = _system.quitCount();
		uint32 quitAt = 0;
		const GameDriver::Result r = _driver.play({
			_driver.after(c.quitAtMs, [&] {
				quitAt = _system.getMillis();
				_driver.quit();
			}),
		}, 20000);
		// In the second case 3.2 s of sound less the 1 s before the quit leave about 2.2 s, hence
		// the limits of 1.5 and 3.5 s.
		const uint32 endedAfter = _system.getMillis() - quitAt;
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_TRUE(Sword1::SwordEngine::_state.mustQuit);
		// A quit during the frames is passed on to the system and ends the program there. The
		// later one leaves the system's count alone and ends the run through the game's own quit
		// flag.
		EXPECT_EQ(c.endsTheProgram ? quitsBefore + 1 : quitsBefore, _system.quitCount());
		EXPECT_GE(endedAfter, c.minEndMs);
		EXPECT_LT(endedAfter, c.maxEndMs);
	}
}

} // End of anonymous namespace
