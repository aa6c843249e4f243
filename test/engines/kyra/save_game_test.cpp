// Saved games of the first game through the plugin: the quick-save keys
// write a file the game reads back into the saved room with its items and
// flags; files of other versions load as their version says, and a file
// that cannot be loaded leaves the running game as it was.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/staticres.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/save_writer.h"
#include "test/support/failing_saves.h"
#include "test/support/memory_saves.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Marks a state in the tests below. In the saved flags it is byte 250 / 8 = 31, bit 250 % 8 = 2.
enum { kMarkerFlag = 250 };


// The digit is the slot: '3' with Alt writes kyra1.003, with Ctrl it loads that file.
void quickKey(GameDriver &driver, char digit, byte modifier) {
	driver.key(digit, (uint16)digit, modifier);
}

// Saves in room 5, changes what was saved, moves to room 6 and loads again. The steps after the
// first wait for a result of the one before, such as the file appearing or the item reaching the
// pointer, so their order matters.
TEST(Kyra1SaveTest, AltThreeSavesAndCtrlThreeRestoresRoomItemsAndFlags) {
	Kyra1Game game;
	game.firstRoomItems = { { 3, 100, 100 } };
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver &driver = g.driver;
	bool changed = false;
	GameDriver::Result r = driver.play({
		driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			e.setGameFlag(kMarkerFlag);
			e._cauldronState = 4;
			e.character(0).inventoryItems[2] = 17;
			quickKey(driver, '3', Common::KBD_ALT);
		}).within(20000),
		driver.when([&] { return !g.run.saveFile("kyra1.003").empty(); }, [&] {
			// Change what the save holds: the item taken, the flags, the room.
			driver.click(100, 98);
		}).within(5000),
		driver.when([&] { return e.mouseItem() == 3; }, [&] {
			// Each value is moved away from the saved one: flag 250 goes off and 251 on, the
			// cauldron state from 4 to 0, the inventory place from 17 to 0xFF. A field the load
			// leaves alone therefore fails its check at the end.
			e.resetGameFlag(kMarkerFlag);
			e.setGameFlag(kMarkerFlag + 1);
			e._cauldronState = 0;
			e.character(0).inventoryItems[2] = 0xFF;
			e.enterNewScene(6, 2, 0, 0, 0);
			// Set only once enterNewScene() has returned. The room number alone could already be 6
			// while the change is still running, and the load key must not be pressed then.
			changed = true;
		}).within(5000),
		driver.when([&] { return changed && e.currentRoom() == 6; }, [&] { quickKey(driver, '3', Common::KBD_CTRL); }),
		driver.when([&] { return e.currentRoom() == 5; }, [&] {}).within(5000),
		driver.after(300, [&] { driver.quit(); }),
	});
	ASSERT_TRUE(r.ok()) << r.failure;

	const std::vector<byte> newGame = g.run.saveFile("kyra1.000");
	// The header is 4 bytes of magic, 4 of version, 31 of description and 4 of game type, 43 in
	// all. The size is asserted first because the ranges taken below would run past the end of a
	// shorter or empty file.
	ASSERT_GT(newGame.size(), 43u) << "a new game is saved in slot 0";
	// The description starts at offset 8 and is padded with zeros to 31 bytes: 8 letters and 23
	// zeros here, 11 characters and 20 zeros for the quick save below.
	EXPECT_EQ(std::string("New game") + std::string(23, '\0'), std::string(newGame.begin() + 8, newGame.begin() + 39));

	const std::vector<byte> file = g.run.saveFile("kyra1.003");
	ASSERT_GT(file.size(), 43u);
	EXPECT_EQ("KYRA", std::string(file.begin(), file.begin() + 4));
	EXPECT_EQ(std::vector<byte>({ 0, 0, 0, 7 }), std::vector<byte>(file.begin() + 4, file.begin() + 8));
	EXPECT_EQ(std::string("Quicksave 3") + std::string(20, '\0'), std::string(file.begin() + 8, file.begin() + 39));
	EXPECT_EQ(std::vector<byte>({ 0, 0, 0, 1 }), std::vector<byte>(file.begin() + 39, file.begin() + 43)) << "a floppy save";

	EXPECT_EQ(5, e.currentRoom());
	EXPECT_EQ(5, e.character(0).sceneId);
	// The item was taken after the save, so it must be gone from the pointer as well as back in
	// the room; otherwise it would exist twice.
	EXPECT_EQ(-1, e.mouseItem());
	EXPECT_EQ(3, e.room(5)->itemsTable[0]) << "the item lies where it lay";
	EXPECT_EQ(100, e.room(5)->itemsXPos[0]);
	EXPECT_EQ(1, e.queryGameFlag(kMarkerFlag));
	EXPECT_EQ(0, e.queryGameFlag(kMarkerFlag + 1));
	EXPECT_EQ(4, e._cauldronState);
	EXPECT_EQ(17, e.character(0).inventoryItems[2]);
	EXPECT_EQ(160, e.character(0).x1);
	EXPECT_EQ(60, e.character(0).y1);
}

// Takes a copy of the screen and palette before the save and compares both with what is shown
// after the load.
TEST(Kyra1SaveTest, AQuickSaveAndLoadLeaveTheScreenAsItWas) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	GameDriver &driver = g.driver;
	std::vector<byte> pixels, colours;
	// 320 by 200 pixels of one byte are 64000 bytes, and the palette has four bytes for each of
	// 256 colours. Both are copied, since the game goes on drawing into its own buffers.
	auto shown = [&] { return std::vector<byte>(g.sys.screen(), g.sys.screen() + 64000); };
	auto palette = [&] { return std::vector<byte>(g.sys.palette(), g.sys.palette() + 256 * 4); };
	GameDriver::Result r = driver.play({
		driver.when([&] { return g.run.inFirstRoom(); }, [] {}).within(20000),
		driver.after(500, [&] {
			pixels = shown();
			colours = palette();
			quickKey(driver, '2', Common::KBD_ALT);
		}),
		driver.when([&] { return !g.run.saveFile("kyra1.002").empty(); }, [&] {
			g.run.engine->setGameFlag(kMarkerFlag);  // the load takes it away
			quickKey(driver, '2', Common::KBD_CTRL);
		}).within(5000),
		driver.after(1000, [&] { driver.quit(); }),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	// A load that did not happen would leave the screen alone too, and the comparison below would
	// then prove nothing.
	ASSERT_EQ(0, g.run.engine->queryGameFlag(kMarkerFlag)) << "the save was loaded";
	int changed = 0;
	const std::vector<byte> after = shown();
	// Counting the differences reports a failure as one number instead of printing two lists of
	// 64000 bytes.
	for (size_t i = 0; i < after.size(); ++i)
		changed += after[i] != pixels[i];
	EXPECT_EQ(0, changed) << "pixels changed by the reload";
	EXPECT_TRUE(colours == palette()) << "the palette changed";
}

TEST(Kyra1SaveTest, ANewSaveTakesTheFirstFreeSlotAndNoneWhenAllAreTaken) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	// One byte is enough for a slot to count as taken; the file does not have to be a readable
	// save.
	auto take = [&](int slot) {
		char name[32];
		snprintf(name, sizeof(name), "%s.%03d", Kyra1Run::target(), slot);
		g.run.saves.writeFile(name, std::vector<byte>(1, 1));
	};
	// The gap at 5 lies below a taken slot, so a search that went on from the highest number would
	// answer 7 and fail.
	for (int slot : { 1, 2, 3, 4, 6 })
		take(slot);
	EXPECT_EQ(5, e.findFreeSaveSlot());
	take(5);
	// Slots 1 to 999 are now all taken. The 0 expected below means that no slot was found, not
	// that slot 0 is free.
	for (int slot = 7; slot < 1000; ++slot)
		take(slot);
	testing::internal::CaptureStderr();
	EXPECT_EQ(0, e.findFreeSaveSlot());
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Didn't save: Ran out of savegame filenames"));
}

// The controls' settings written back are those the next start reads.
TEST(Kyra1SaveTest, TheControlsSettingsAreStoredAsTheyAreRead) {
	// The plain fields are what loadGuiSettings() reads, the stored ones what storeGuiSettings()
	// must write afterwards. They differ where the game keeps less than the configuration does:
	// talk speed 151 is kept as speed 2 and written back as 255, and 10 as speed 0, written back
	// as 1.
	struct Case {
		int talkSpeed, storedTalkSpeed;
		bool speechMute, subtitles, storedSpeechMute, storedSubtitles;
		bool musicMute, sfxMute;
		int walkSpeed;
	};
	// The third row has speech muted and subtitles off, which would leave no way to follow the
	// talk; it is kept as text only, so subtitles are stored as on.
	const Case cases[] = {
		{ 0, 0, false, true, false, true, false, false, 2 },       // speed 3, voice and text
		{ 60, 60, false, false, false, false, true, false, 0 },    // speed 1, voice only, no music
		{ 151, 255, true, false, true, true, false, true, 4 },     // speed 2, text only
		{ 10, 1, true, true, true, true, true, true, 1 },          // speed 0
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.talkSpeed);
		KyraRig rig;
		Kyra::KyraEngine &e = rig.started();
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("talkspeed", c.talkSpeed);
		conf.set("speech_mute", c.speechMute);
		conf.set("subtitles", c.subtitles);
		conf.set("music_mute", c.musicMute);
		conf.set("sfx_mute", c.sfxMute);
		conf.set("walkspeed", c.walkSpeed);
		e.loadGuiSettings();
		// No case expects 77 back, so a speed that storeGuiSettings() does not write is noticed.
		for (const char *key : { "talkspeed", "walkspeed" })
			conf.set(key, 77);
		// Each of these keys is expected to be false in at least one case, where a missing write
		// would leave the true set here.
		for (const char *key : { "speech_mute", "subtitles", "music_mute", "sfx_mute", "cdaudio" })
			conf.set(key, true);
		e.storeGuiSettings();
		EXPECT_EQ(c.storedTalkSpeed, conf.getInt("talkspeed"));
		EXPECT_EQ(c.walkSpeed, conf.getInt("walkspeed"));
		EXPECT_EQ(c.storedSpeechMute, conf.getBool("speech_mute"));
		EXPECT_EQ(c.storedSubtitles, conf.getBool("subtitles"));
		EXPECT_EQ(c.musicMute, conf.getBool("music_mute"));
		EXPECT_EQ(c.sfxMute, conf.getBool("sfx_mute"));
		EXPECT_FALSE(conf.getBool("cdaudio")) << "no CD music on a PC";
		EXPECT_EQ(c.musicMute ? 0 : 1, e.sound()->_musicEnabled);
		EXPECT_EQ(!c.sfxMute, e.sound()->_sfxEnabled);

		// The next start reads them back.
		const int textSpeed = e.textSpeed(), voice = e.voiceSetting();
		Kyra::KyraEngine &next = rig.started();
		EXPECT_EQ(textSpeed, next.textSpeed());
		EXPECT_EQ(voice, next.voiceSetting());
		EXPECT_EQ(c.walkSpeed, next.walkSpeedSetting());
	}
}

// Both refusals are tried inside one step: a quick key handled by a wait other than the main
// loop's, and a direct call of saveGame() after quitGame().
TEST(Kyra1SaveTest, QuickKeysWorkOnlyInTheMainLoopAndNothingIsSavedWhileQuitting) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver &driver = g.driver;
	GameDriver::Result r = driver.play({
		driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			// A wait of a game function is not the main loop's.
			g.sys.pushEvent(TestSystem::keyDown('5', '5', Common::KBD_ALT));
			// The key event is already queued, so this wait is where it could be taken for a quick
			// save; slot 5 must stay empty.
			e.delay(50);
			EXPECT_TRUE(g.run.saveFile("kyra1.005").empty());
			e.quitGame();
			e.saveGame("kyra1.006", "late");
			EXPECT_TRUE(g.run.saveFile("kyra1.006").empty());
		}).within(20000),
	});
	// The step ends the game through quitGame() and not through driver.quit(), so what is asked is
	// whether the steps were carried out, not r.ok().
	EXPECT_TRUE(r.scriptDone) << r.failure;
}

// A quick save into a save folder that is not there says so with the file's
// name, and the game plays on: the next save, once the folder is back, is
// written. The message box opens the GUI: a process of its own.
void aFailedQuickSaveIsShown() {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	MessageWatch messages(g.sys);
	// The watch gets its turn from the driver's waits, and the steps below read what it has
	// gathered in messages.seen.
	g.driver.setEveryWait([&] { messages.onWait(); });
	GameDriver &driver = g.driver;
	const Common::String folder = conf.get("savepath");
	GameDriver::Result r = driver.play({
		driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			// The transient domain takes precedence over the other settings and is not written to
			// the configuration file. The path is changed only now, with the game already in its
			// first room.
			conf.set("savepath", folder + "/missing", Common::ConfigManager::kTransientDomain);
			quickKey(driver, '3', Common::KBD_ALT);
		}).within(20000),
		driver.when([&] { return !messages.seen.empty() && !g_gui.topDialog(); }, [&] {
			// The step waits until a message has been seen and no dialog is open any more, so that
			// the next Alt+3 reaches the game and not the message box.
			EXPECT_EQ("Failed to save game state to file:\n\nkyra1.003", messages.seen[0]);
			conf.set("savepath", folder, Common::ConfigManager::kTransientDomain);
			quickKey(driver, '3', Common::KBD_ALT);
		}).within(5000),
		driver.when([&] { return !g.run.saveFile("kyra1.003").empty(); }, [&] {
			// Still one message: the second save went through without another box.
			EXPECT_EQ(1u, messages.seen.size());
			g.run.engine->quitGame();
		}).within(5000),
	});
	EXPECT_TRUE(r.scriptDone) << r.failure;
}

TEST(Kyra1SaveDeathTest, AFailedQuickSaveIsShownAndTheGameGoesOn) {
	// In this style the child starts the test program afresh instead of going on from a fork of
	// the current process.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Failed expectations in the child are not counted by the parent, so they are passed on
	// through the exit code: 1 if there was a failure, else 0.
	EXPECT_EXIT(
		{
			aFailedQuickSaveIsShown();
			exit(::testing::Test::HasFailure() ? 1 : 0);
		},
		::testing::ExitedWithCode(0), "");
}

// A save written into slot 4, loaded with Ctrl+4, and what the game then
// shows: the warning, and whether it took the save.
struct LoadCase {
	const char *what;
	// Applied to a save that would load as it stands, so the outcome of a case comes from this
	// change alone.
	std::function<void(KyraSave &)> change;
	// Part of the text expected on stderr; null if the output is not checked.
	const char *warning;
	bool loads;
};

// All cases run in one game, with two steps each: the first writes slot 4 and presses the key, the
// second checks the result. A case that is refused must also leave the game fit for the next one.
TEST(Kyra1SaveTest, SavesOfEveryVersionLoadAndBadOnesLeaveTheGameAsItWas) {
	const LoadCase cases[] = {
		{ "version 7", [](KyraSave &) {}, nullptr, true },
		{ "version 1 has no game type", [](KyraSave &s) { s.version = 1; },
		  "Make sure your savefile was from this version! (too old savefile version to detect that)", true },
		{ "version 2 has no music", [](KyraSave &s) { s.version = 2; }, nullptr, true },
		{ "version 4 has five spare bytes", [](KyraSave &s) { s.version = 4; }, nullptr, true },
		{ "wrong magic", [](KyraSave &s) { s.magic = "KYRB"; }, "No Kyrandia 1 savefile header", false },
		{ "newer version", [](KyraSave &s) { s.version = 8; }, "Savegame is not the right version (8)", false },
		// The version is shown as the signed number the message names.
		{ "a version past the signed range", [](KyraSave &s) { s.version = 0xFFFFFFFF; },
		  "Savegame is not the right version (-1)", false },
		{ "FM-Towns save", [](KyraSave &s) { s.gameType = 4; },
		  "can not load FM-Towns savefile for this (non FM-Towns) gameversion", false },
		{ "speech save", [](KyraSave &s) { s.gameType = 2; }, "Can not load cdrom savefile for this (non cdrom) gameversion",
		  false },
		{ "too many flag bytes", [](KyraSave &s) {
			  // Size and contents grow together, from 69 to 70 bytes, so the file is consistent in
			  // itself and only the number of flags is wrong.
			  s.flagSize = 70;
			  s.flags.push_back(0);
		  }, "flag bytes", false },
		{ "a room past the table", [](KyraSave &s) { s.rooms.push_back(KyraSave::room(211)); }, "names room 211", false },
		{ "a room item that is no item", [](KyraSave &s) {
			  s.rooms.push_back(KyraSave::room(6));
			  s.rooms.back().items[0] = 145;
		  }, "puts item 145", false },
		{ "a pointer item that is no item", [](KyraSave &s) { s.mouseItem = 145; }, "on the pointer", false },
		{ "the player in no room", [](KyraSave &s) { s.characters[0].sceneId = 300; }, "the player into room 300", false },
		{ "no end of the rooms", [](KyraSave &s) {
			  // In version 2 nothing follows the rooms, so the file ends where the next room
			  // number is due. In version 7 the music number would follow, and its default of -1
			  // is written as 0xFFFF, the same bytes as the end mark.
			  s.endOfRooms = false;
			  s.version = 2;
		  }, "Load failed.", false },
	};

	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver &driver = g.driver;
	std::vector<GameDriver::Step> steps;
	steps.push_back(driver.when([&] { return g.run.inFirstRoom(); }, [] {}).within(20000));
	std::vector<std::string> warnings(ARRAYSIZE(cases));
	for (size_t i = 0; i < ARRAYSIZE(cases); ++i) {
		const LoadCase &c = cases[i];
		// The steps run in driver.play(), after this loop has ended, so i is captured by value;
		// the cases array is still there by then.
		steps.push_back(driver.after(200, [&, i] {
			KyraSave save;
			save.characters[0].x = 120;
			save.characters[0].y = 100;
			// The file has flag 250 set and the player at x 120, while the running game is given a
			// cleared flag and x 160. Either outcome can so be told from the other.
			save.flags[kMarkerFlag / 8] = 1 << (kMarkerFlag % 8);
			c.change(save);
			g.run.saves.writeFile("kyra1.004", save.bytes());
			e.resetGameFlag(kMarkerFlag);
			e.character(0).x1 = 160;
			// The capture is opened here and closed in the next step. Google Test allows one
			// capture of stderr at a time, so the two steps have to stay a pair.
			testing::internal::CaptureStderr();
			quickKey(driver, '4', Common::KBD_CTRL);
		}));
		steps.push_back(driver.after(300, [&, i] {
			warnings[i] = testing::internal::GetCapturedStderr();
			const LoadCase &c = cases[i];
			EXPECT_EQ(c.loads ? 1 : 0, e.queryGameFlag(kMarkerFlag)) << c.what;
			EXPECT_EQ(c.loads ? 120 : 160, e.character(0).x1) << c.what;
			// The save is set in the room the game is already in, so this holds whether it loads
			// or not.
			EXPECT_EQ(5, e.currentRoom()) << c.what;
			if (c.warning) {
				EXPECT_NE(std::string::npos, warnings[i].find(c.warning)) << c.what << ": " << warnings[i];
			}
		}));
	}
	steps.push_back(driver.after(200, [&] {
		// No step writes slot 8, so this load finds no file at all.
		testing::internal::CaptureStderr();
		quickKey(driver, '8', Common::KBD_CTRL);
	}));
	steps.push_back(driver.after(300, [&] {
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Can't open file 'kyra1.008', game not loaded"));
		driver.quit();
	}));
	GameDriver::Result r = driver.play(steps);
	ASSERT_TRUE(r.ok()) << r.failure;
}

// A save that ends before its end mark, or inside its last field, cannot be
// read whole: the player is told the load failed, and the game goes on as it
// was. The versions without spare bytes still skip none of them before the
// sound bank, which must not hide a last field cut in two.
TEST(Kyra1SaveTest, ASaveCutShortIsAFailedLoad) {
	struct Case {
		uint32 version;
		// A version 2 file closes with the end mark, so leaving the mark out is its cut and no
		// further bytes are removed.
		bool endOfRooms;
		// Bytes taken off the end. Version 4 closes with two bytes of music and five spare ones,
		// so cutting 6 leaves half the music number. Versions 3, 5 and 6 lose half of it with one
		// byte, and version 7 loses its sound bank.
		size_t bytesCut;
	} cases[] = {
		{ 2, false, 0 },
		{ 3, true, 1 },
		{ 4, true, 6 },
		{ 5, true, 1 },
		{ 6, true, 1 },
		{ 7, true, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("version " + std::to_string(c.version));
		Kyra1Game game;
		Kyra1Play g(game);
		ASSERT_TRUE(g.run.engine) << g.driver.lastError();
		Kyra::KyraEngine &e = *g.run.engine;
		GameDriver &driver = g.driver;
		std::string warnings;
		GameDriver::Result r = driver.play({
			driver.when([&] { return g.run.inFirstRoom(); }, [&] {
				KyraSave save;
				save.characters[0].x = 120;
				save.endOfRooms = c.endOfRooms;
				save.version = c.version;
				std::vector<byte> bytes = save.bytes();
				bytes.resize(bytes.size() - c.bytesCut);
				g.run.saves.writeFile("kyra1.004", bytes);
				// The file says 120, so an x still at 160 afterwards shows that the player was not
				// taken from the broken save.
				e.character(0).x1 = 160;
				testing::internal::CaptureStderr();
				quickKey(driver, '4', Common::KBD_CTRL);
			}).within(20000),
			driver.after(300, [&] {
				warnings = testing::internal::GetCapturedStderr();
				driver.quit();
			}),
		});
		ASSERT_TRUE(r.ok()) << r.failure;
		EXPECT_NE(std::string::npos, warnings.find("Load failed.")) << warnings;
		EXPECT_EQ(160, e.character(0).x1);
	}
}

TEST(Kyra1SaveTest, TimersAndRoomsComeBackAsSaved) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver &driver = g.driver;
	uint32 loadedAt = 0;
	GameDriver::Result r = driver.play({
		driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			// An item in room 6 that the save does not know of.
			e.room(6)->itemsTable[3] = 12;
			KyraSave save;
			// A row holds the active mark, the countdown and the milliseconds still to wait.
			save.timers[2] = { 1, 77, 0 };          // due when saved
			save.timers[3] = { 1, 88, 600000 };     // ten minutes to go
			save.timers[4] = { 0, 99, 0 };
			save.rooms.push_back(KyraSave::room(5));
			save.rooms.back().items[1] = 9;
			save.rooms.back().x[1] = 200;
			save.rooms.back().y[1] = 0x0070;
			save.rooms.push_back(KyraSave::room(7));
			save.rooms.back().items[0] = 11;
			save.rooms.back().pending[0] = 1;
			g.run.saves.writeFile("kyra1.002", save.bytes());
			// Read before the load, so the timer's next run, counted from a clock that is no
			// earlier, cannot fall below this time plus 600000.
			loadedAt = g.sys.getMillis();
			e.loadGame("kyra1.002");
		}).within(20000),
		driver.after(200, [&] { driver.quit(); }),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(77, e.timer(2).countdown);
	EXPECT_EQ(88, e.timer(3).countdown);
	EXPECT_GE(e.timer(3).nextRun, loadedAt + 600000);
	EXPECT_EQ(0, e.timer(4).active);
	EXPECT_EQ(99, e.timer(4).countdown);
	EXPECT_EQ(0xFF, e.room(6)->itemsTable[3]) << "a room missing from the save keeps no items";
	EXPECT_EQ(9, e.room(5)->itemsTable[1]);
	EXPECT_EQ(200, e.room(5)->itemsXPos[1]);
	EXPECT_EQ(0x70, e.room(5)->itemsYPos[1]);
	EXPECT_EQ(11, e.room(7)->itemsTable[0]);
	EXPECT_EQ(1, e.room(7)->placePending[0]);
}

TEST(Kyra1SaveTest, ALoadedGameWithTheAmuletShowsItsJewels) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		KyraSave save;
		// Flag 0x2D is 45, byte 5 and bit 5; flag 0x57 is 87, byte 10 and bit 7.
		save.flags[0x2D / 8] |= 1 << (0x2D % 8);
		save.flags[0x57 / 8] |= 1 << (0x57 % 8);  // jewel 2
		g.run.saves.writeFile("kyra1.007", save.bytes());
		e.loadGame("kyra1.007");
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	// The amulet picture with jewel 2 in place at (231, 170).
	Kyra::Screen &screen = *e.screen();
	const std::vector<byte> amulet = game.picture("AMULET3.CPS");
	// Page 10 is cleared to zero and gets the jewel's shape in its corner as a pattern. Only
	// pixels that are not zero there belong to the jewel and are compared with the screen.
	memset(screen.getPagePtr(10), 0, 64000);
	screen.drawShape(10, e.shapeTableEntry(325), 0, 0, 0, 0);
	int jewel = 0, same = 0;
	for (int y = 0; y < 17; ++y)
		for (int x = 0; x < 32; ++x)
			if (const uint8 p = screen.getPagePixel(10, x, y)) {
				++jewel;
				same += screen.getPagePixel(0, 231 + x, 170 + y) == p;
			}
	// A shape that drew nothing would make the next comparison 0 against 0.
	ASSERT_GT(jewel, 0);
	EXPECT_EQ(jewel, same);
	EXPECT_EQ(amulet[195 * 320 + 10], screen.getPagePixel(0, 10, 195)) << "the amulet picture around it";
}

} // End of anonymous namespace

namespace {

// A loaded game saved again gives back the player's state, the tables, the
// timers still to wait and the sound bank as the first file held them.
TEST(Kyra1SaveTest, ALoadedGameSavesItsStateBackUnchanged) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	KyraSave save;
	// The values set from here on differ from the defaults of KyraSave, so fields that are merely
	// reset do not pass for restored ones.
	save.marbleVaseItem = 12;
	const byte birthstones[4] = { 1, 2, 3, 4 };
	memcpy(save.birthstones, birthstones, 4);
	save.idolGems[0] = 5;
	save.idolGems[2] = 7;
	save.foyerItems[1] = 9;
	save.cauldron = 3;
	save.crystals[0] = 1;
	save.statusBits = 0x0001;
	save.step1 = 4;
	save.step5 = 6;
	// 255 - i is different from the default i at every index, since 2 * i is never 255.
	for (int i = 0; i < 256; ++i)
		save.colourMap[i] = (byte)(255 - i);
	save.tint = 0x1234;
	save.poisonCounter = 1;
	save.formFrame = 117;
	save.timers[20] = { 1, 321, 600000 };
	save.timers[21] = { 0, 45, 0 };
	save.soundBank = 3;
	std::vector<byte> again;
	GameDriver::Result r = g.playInFirstRoom([&] {
		g.run.saves.writeFile("kyra1.005", save.bytes());
		e.loadGame("kyra1.005");
		// A failed ASSERT leaves only this lambda; again then stays empty and the size check below
		// fails.
		ASSERT_TRUE(e.saveGame("kyra1.006", "Again"));
		again = g.run.saveFile("kyra1.006");
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	const std::vector<byte> first = save.bytes();
	// The first file has no room records.
	ASSERT_GT(again.size(), first.size()) << "every room is saved";

	// Fields from the marble vase to the special form frame.
	const size_t tables = 43 + 11 * 24, timers = tables + 281, flags = timers + 32 * 9;
	// A character takes 24 bytes, so the tables start at 43 + 11 * 24 = 307. Their 281 bytes end
	// at 588, where 32 timer rows of 9 bytes follow, up to the flag count at 876.
	EXPECT_EQ(std::vector<byte>(first.begin() + tables, first.begin() + timers),
	          std::vector<byte>(again.begin() + tables, again.begin() + timers));
	// Splits a row into its active byte and two big-endian numbers, countdown and time left. The
	// offset 588 is written out here, and the assertion below compares it with the computed one
	// before the first call.
	auto timerRow = [](const std::vector<byte> &file, size_t timer) {
		const byte *p = file.data() + 588 + timer * 9;
		return std::vector<uint32>{ p[0], (uint32)(p[1] << 24 | p[2] << 16 | p[3] << 8 | p[4]),
		                            (uint32)(p[5] << 24 | p[6] << 16 | p[7] << 8 | p[8]) };
	};
	ASSERT_EQ(588u, timers);
	const std::vector<uint32> t5 = timerRow(again, 20), t6 = timerRow(again, 21);
	EXPECT_EQ(1u, t5[0]);
	EXPECT_EQ(321u, t5[1]);
	// Time may pass between loading and saving, so the remainder may have shrunk, but by less than
	// 10000.
	EXPECT_LE(t5[2], 600000u);
	EXPECT_GT(t5[2], 590000u) << "the time still to wait";
	EXPECT_EQ((std::vector<uint32>{ 0, 45, 0 }), t6);
	EXPECT_EQ(std::vector<byte>({ 0, 0, 0, 69 }), std::vector<byte>(again.begin() + flags, again.begin() + flags + 4));
	// Version 7 closes with two bytes of music and one of sound bank.
	EXPECT_EQ(3, again.back()) << "the sound bank";
	EXPECT_EQ(std::vector<byte>({ 0xFF, 0xFF }), std::vector<byte>(again.end() - 3, again.end() - 1)) << "no music";
}

} // End of anonymous namespace

namespace {

// The FM-Towns release writes its own game type, loads such files and
// brings back their effects bank; another release's file stays out.
TEST(Kyra1SaveTest, TheFmTownsReleaseLoadsItsOwnSavesAndTheirEffectsBank) {
	NullSoundScope nullSound;
	KyraRig rig;
	MemorySaves saves;
	rig.system.setSavefileManager(&saves);
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformFMTowns;
	Kyra1Game game;
	// The data features, the member suffix and the flags given to started() have to describe the
	// same release, and the files are written before the engine starts.
	game.datFeatures = KyraRig::datFeatures(flags);
	game.datSuffix = ".TNS";
	game.writeStartable(rig.game);
	Kyra::KyraEngine &e = rig.started(flags);
	// static_cast checks nothing, so this relies on the engine's sound object being a
	// SoundNullDriver.
	auto loadedBank = [&] { return static_cast<Kyra::SoundNullDriver *>(e.sound())->loadedFile(); };

	struct Case {
		const char *what;
		uint32 type;
		byte bank;
		int loaded;  // the bank loaded afterwards; -1: none
	};
	// The order matters: bank 9 falls back to 0, which is then the bank in use when the third save
	// is refused. That save names bank 4, so loading it by mistake would show.
	const Case cases[] = {
		{ "an FM-Towns save", 4, 3, 3 },
		{ "a bank past the last", 4, 9, 0 },
		{ "a speech release's save", 2, 4, -1 },
	};
	for (const Case &c : cases) {
		KyraSave save;
		save.gameType = c.type;
		save.soundBank = c.bank;
		saves.files["kyra1.001"] = save.bytes();
		const int before = loadedBank();
		testing::internal::CaptureStderr();
		e.loadGame("kyra1.001");
		const std::string said = testing::internal::GetCapturedStderr();
		if (c.loaded < 0) {
			EXPECT_EQ(before, loadedBank()) << c.what;
			EXPECT_NE(std::string::npos, said.find("Can not load cdrom savefile for this (non cdrom) gameversion")) << c.what;
		} else {
			EXPECT_EQ(c.loaded, loadedBank()) << c.what;
			EXPECT_EQ(5, e.currentRoom()) << c.what;
		}
	}
	ASSERT_TRUE(e.saveGame("kyra1.002", "Towns"));
	const std::vector<byte> &file = saves.files["kyra1.002"];
	ASSERT_GT(file.size(), 43u);
	EXPECT_EQ(std::vector<byte>({ 0, 0, 0, 4 }), std::vector<byte>(file.begin() + 39, file.begin() + 43));
	// Still 0 from the second case, as the refused save changed nothing.
	EXPECT_EQ(0, file.back()) << "the bank in use";
	// saves is declared after rig and destroyed before it, so the system must let go of the
	// pointer here.
	rig.system.setSavefileManager(nullptr);
}

} // End of anonymous namespace
