// Saved games through the plugin on the headless system: Alt+1 writes
// "<target>.s01" with its header, thumbnail and information block, Ctrl+1
// brings the saved state back, and a file that is cut short is refused with
// the game going on as it was.

#include <gtest/gtest.h>

#include <algorithm>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/saveload.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/verbs.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/save_writer.h"
#include "test/support/failing_saves.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <memory>
#include <string>
#include <string.h>
#include <time.h>

namespace {

using KlermTest::Assembler;

const int kFrames = 100;
const int kCounter = 101;
const int kEgo = 1;

struct SaveGame {
	TempDir saves{"klermsaves"};
	DefaultSaveFileManager manager;
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	std::string fileStem;

	explicit SaveGame(const char *gameid = "monkey2") : t(gameid), fileStem(gameid) {}

	// The room holds the objects given, each shown in its first state.
	void start(const std::vector<KlermTest::Object> &objects = {}) {
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		t.system.setSavefileManager(&manager);
		Assembler boot;
		boot.loadRoom(1).putActorInRoom(kEgo, 1).putActor(kEgo, 120, 100);
		for (const KlermTest::Object &o : objects)
			boot.setState(o.number, 1);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).increment(kCounter).jumpTo(loop);
		KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 2));
		r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, 319, 127)};
		r.objects = objects;
		KlermTest::Game game;
		game.rooms.push_back(r);
		game.scripts.push_back({1, 1, boot.code()});
		t.write(game, fileStem);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}
	~SaveGame() { t.system.setSavefileManager(nullptr); }

	// A save's bytes as the engine reads them (the manager may compress).
	std::vector<byte> readSave(const char *name) {
		std::unique_ptr<Common::InSaveFile> in(manager.openForLoading(name));
		std::vector<byte> out;
		if (!in)
			return out;
		byte buf[4096];
		uint32 n;
		while ((n = in->read(buf, sizeof(buf))) > 0)
			out.insert(out.end(), buf, buf + n);
		return out;
	}

	GameDriver::Step atFrame(int frame, std::function<void()> act) {
		return t.driver.when([this, frame] { return e->_klermVars[kFrames] >= frame; }, std::move(act));
	}

	// Plays the steps, and then the game on to the frame given: it goes on
	// after what the steps did.
	void playAndGoOn(std::vector<GameDriver::Step> steps, int frame) {
		steps.push_back(atFrame(frame, [this, frame] {
			EXPECT_GE(e->_klermVars[kFrames], frame);
			e->quitGame();
		}));
		GameDriver::Result r = t.driver.play(steps, 30000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

TEST(KlermSaves, AltOneSavesAndCtrlOneRestores) {
	SaveGame g;
	g.start();
	int savedCounter = -1;
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] { g.t.driver.key('1', '1', Common::KBD_ALT); }),
		g.atFrame(6, [&] {
			ASSERT_TRUE(g.saves.exists("klermtest.s01"));
			std::vector<byte> f = g.readSave("klermtest.s01");
			ASSERT_GT(f.size(), 44u + 14 + 26);
			EXPECT_EQ(MKTAG('Q', 'N', 'D', 'L'), READ_BE_UINT32(f.data()));
			EXPECT_EQ((uint32)Klerm::CURRENT_VER, READ_LE_UINT32(f.data() + 8));
			EXPECT_EQ("Quicksave 1", std::string((const char *)f.data() + 12));
			EXPECT_EQ(MKTAG('T', 'H', 'M', 'B'), READ_BE_UINT32(f.data() + 44));
			const uint32 thumb = READ_BE_UINT32(f.data() + 48);
			EXPECT_EQ(MKTAG('I', 'N', 'F', 'O'), READ_BE_UINT32(f.data() + 44 + thumb));
			EXPECT_EQ(26u, READ_BE_UINT32(f.data() + 44 + thumb + 8));
			// The game moves on; then the save is loaded again.
			g.e->derefActor(kEgo)->putActor(200, 110, 1);
			savedCounter = g.e->_klermVars[kCounter];
			g.t.driver.key('1', '1', Common::KBD_CTRL);
		}),
		// The load puts the frame counter back to where it was saved.
		g.t.driver.when([&] { return g.e->_klermVars[kCounter] < savedCounter; }, [&] {
			const Klerm::Actor *a = g.e->derefActor(kEgo);
			EXPECT_EQ(120, a->_position.x);
			EXPECT_EQ(100, a->_position.y);
			EXPECT_LT(g.e->_klermVars[kCounter], savedCounter);
			EXPECT_EQ(1, g.e->_currentRoom);
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The autosave period comes from the configuration: when it has run out the
// game saves itself into slot 0; a period of 0 never saves.
TEST(KlermSaves, TheAutosaveWritesSlotZeroWhenItsPeriodHasRunOut) {
	struct Case {
		int periodSeconds;
		bool saves;
	};
	const Case cases[] = {{2, true}, {0, false}};
	for (const Case &c : cases) {
		SaveGame g;
		Common::ConfigManager::instance().set("autosave_period", c.periodSeconds, Common::ConfigManager::kTransientDomain);
		g.start();
		int framesThen = 0;
		GameDriver::Result r = g.t.driver.play({
			g.t.driver.after(1000, [&] { EXPECT_FALSE(g.saves.exists("klermtest.s00")) << c.periodSeconds; }),
			g.t.driver.after(3000, [&] {
				EXPECT_EQ(c.saves, g.saves.exists("klermtest.s00")) << c.periodSeconds;
				if (c.saves) {
					std::vector<byte> f = g.readSave("klermtest.s00");
					ASSERT_GT(f.size(), 44u);
					EXPECT_EQ("Autosave 0", std::string((const char *)f.data() + 12));
				}
				framesThen = g.e->_klermVars[kFrames];
			}),
			// No message box stands in the way: the game goes on.
			g.t.driver.afterFrames(5, [&] {
				EXPECT_GT(g.e->_klermVars[kFrames], framesThen);
				g.e->quitGame();
			}),
		}, 30000);
		EXPECT_TRUE(r.ok()) << c.periodSeconds << ": " << r.failure;
	}
	Common::ConfigManager::instance().set("autosave_period", 300, Common::ConfigManager::kTransientDomain);
}

// A save folder that is not there: every failed save names its file in a
// message box, the autosave's as the player's own. Play goes on either way.
TEST(KlermSaves, AFailedSaveOrAutosaveIsShownAndPlayGoesOn) {
	const std::string autosaveFailed = "Failed to save game state to file:\n\nklermtest.s00";
	const std::string saveFailed = "Failed to save game state to file:\n\nklermtest.s02";
	SaveGame g;
	Common::ConfigManager::instance().set("autosave_period", 2, Common::ConfigManager::kTransientDomain);
	g.start();
	Common::ConfigManager::instance().set("savepath", (std::string(g.saves.c_str()) + "/missing").c_str(),
	                                      Common::ConfigManager::kTransientDomain);
	MessageWatch messages(g.t.system);
	g.t.driver.setEveryWait([&] { messages.onWait(); });
	auto shown = [&](const std::string &text) {
		return std::find(messages.seen.begin(), messages.seen.end(), text) != messages.seen.end();
	};
	int framesThen = 0;
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return shown(autosaveFailed); }, [] {}).within(6000),
		g.t.driver.afterFrames(2, [&] { g.e->requestSave(2, "mine"); }),
		g.t.driver.when([&] { return shown(saveFailed) && !g_gui.topDialog(); }, [&] {
			framesThen = g.e->_klermVars[kFrames];
		}).within(5000),
		g.t.driver.afterFrames(5, [&] {
			EXPECT_GT(g.e->_klermVars[kFrames], framesThen);
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	Common::ConfigManager::instance().set("autosave_period", 300, Common::ConfigManager::kTransientDomain);
}

TEST(KlermSaves, ACutShortOrBrokenSaveIsRefusedAndPlayGoesOn) {
	SaveGame g;
	g.start();
	struct Case {
		const char *what;
		std::function<void(std::vector<byte> &)> spoil;
	};
	const Case cases[] = {
		{"cut in the middle of the state", [](std::vector<byte> &f) { f.resize(f.size() / 2); }},
		{"cut in the header", [](std::vector<byte> &f) { f.resize(20); }},
		{"a version from the future", [](std::vector<byte> &f) { WRITE_LE_UINT32(f.data() + 8, Klerm::CURRENT_VER + 1); }},
		{"another tag", [](std::vector<byte> &f) { f[0] = 'X'; }},
	};
	std::vector<GameDriver::Step> steps;
	steps.push_back(g.atFrame(3, [&] { g.e->requestSave(2, "good"); }));
	int frame = 6;
	for (const Case &c : cases) {
		steps.push_back(g.atFrame(frame, [&g, &c] {
			std::vector<byte> f = g.readSave("klermtest.s02");
			ASSERT_FALSE(f.empty());
			c.spoil(f);
			g.saves.writeFile("klermtest.s03", f);
			g.e->derefActor(kEgo)->putActor(210, 90, 1);
			EXPECT_FALSE(g.e->loadState(3, false)) << c.what;
			// The game is as it was.
			const Klerm::Actor *a = g.e->derefActor(kEgo);
			EXPECT_EQ(210, a->_position.x) << c.what;
			EXPECT_EQ(90, a->_position.y) << c.what;
			EXPECT_EQ(1, g.e->_currentRoom) << c.what;
		}));
		frame += 3;
	}
	g.playAndGoOn(steps, frame + 3);
}

// The room's objects find their images and code by offsets into the room
// that the save holds: a save whose offsets point outside the room (or at a
// block that runs past its end) is refused, and the room is drawn as before.
TEST(KlermSaves, ASaveWhoseObjectLiesOutsideItsRoomIsRefused) {
	SaveGame g;
	g.start({KlermTest::pictureObject(5, 64, 8, KlermTest::detailedPicture(16, 8, 4, 3))});
	struct Case {
		const char *what;
		std::function<void(Klerm::ObjectData &, uint32 roomSize)> spoil;
	};
	const Case cases[] = {
		{"an image far past the room", [](Klerm::ObjectData &od, uint32) { od.OBIMoffset = 0x45B8BE01; }},
		{"an image whose header ends past the room", [](Klerm::ObjectData &od, uint32 size) { od.OBIMoffset = size - 4; }},
		// A byte before the block: its size is read from the tag's last
		// letter on, some hundred megabytes.
		{"an image block longer than the rest of the room", [](Klerm::ObjectData &od, uint32) { od.OBIMoffset--; }},
		{"code past the room", [](Klerm::ObjectData &od, uint32 size) { od.OBCDoffset = size + 1; }},
	};
	std::vector<GameDriver::Step> steps;
	int frame = 3;
	for (const Case &c : cases) {
		steps.push_back(g.atFrame(frame, [&g, &c] {
			Klerm::ObjectData *od = nullptr;
			for (int i = 1; i < g.e->_numLocalObjects; i++) {
				if (g.e->_objs[i].objectNumber == 5)
					od = &g.e->_objs[i];
			}
			ASSERT_TRUE(od) << c.what;
			const Klerm::ObjectData kept = *od;
			c.spoil(*od, g.e->getResourceSize(Klerm::rtRoom, g.e->_roomResource));
			ASSERT_TRUE(g.e->saveState(4, false)) << c.what;
			*od = kept;
			EXPECT_FALSE(g.e->loadState(4, false)) << c.what;
			EXPECT_EQ(kept.OBIMoffset, od->OBIMoffset) << c.what;
			EXPECT_EQ(kept.OBCDoffset, od->OBCDoffset) << c.what;
		}));
		frame += 3;
	}
	// The room and the door are drawn again and play goes on.
	g.playAndGoOn(steps, frame + 2);
}

// An image verb draws the image block its resource holds, and the resource
// comes from the save: one that holds no whole block is refused.
TEST(KlermSaves, ASaveWhoseImageVerbHoldsNoImageIsRefused) {
	SaveGame g;
	g.start();
	const int slot = 3;
	std::vector<GameDriver::Step> steps;
	int frame = 3;
	for (uint32 bytes : {3u, 8u}) {
		steps.push_back(g.atFrame(frame, [&g, bytes] {
			Klerm::VerbSlot &verb = g.e->_verbs[slot];
			const Klerm::VerbSlot kept = verb;
			verb.type = Klerm::kImageVerbType;
			byte *image = g.e->_res->createResource(Klerm::rtVerb, slot, bytes);
			// Eight bytes are a header claiming more than they hold.
			if (bytes == 8)
				WRITE_BE_UINT32(image + 4, 100);
			ASSERT_TRUE(g.e->saveState(5, false)) << bytes;
			g.e->_res->nukeResource(Klerm::rtVerb, slot);
			verb = kept;
			EXPECT_FALSE(g.e->loadState(5, false)) << bytes << " bytes";
			EXPECT_EQ(kept.type, g.e->_verbs[slot].type) << bytes << " bytes";
		}));
		frame += 3;
	}
	g.playAndGoOn(steps, frame + 2);
}

// The INFO section by its version: the first kept only the clock's value,
// the second adds the date and time, a later one more bytes behind them.
TEST(KlermSaves, TheInfoSectionIsReadByItsVersion) {
	const uint32 kSavedAt = 1000000000;
	struct tm local;
	memset(&local, 0, sizeof(local));
	const time_t savedAt = kSavedAt;
	localtime_r(&savedAt, &local);
	const uint32 clockDate = ((uint32)local.tm_mday << 24) | ((uint32)(local.tm_mon + 1) << 16) | (uint32)(local.tm_year + 1900);
	const uint16 clockTime = (uint16)((local.tm_hour << 8) | local.tm_min);
	const uint32 writtenDate = (15u << 24) | (6u << 16) | 2001;
	const uint16 writtenTime = (13 << 8) | 45;
	struct Case {
		const char *what;
		uint32 version, size, extra;
		bool ok;
		uint32 date;
		uint16 time;
	};
	const Case cases[] = {
		{"version 2", 2, 26, 0, true, writtenDate, writtenTime},
		{"version 3 with more bytes", 3, 30, 4, true, writtenDate, writtenTime},
		{"version 1: the clock's value", 1, 20, 0, true, clockDate, clockTime},
		{"version 0: the play time alone", 0, 20, 0, true, 0, 0},
		{"version 2 of the wrong size", 2, 30, 4, false, 0, 0},
	};
	SaveGame g;
	g.start();
	GameDriver::Result r = g.t.driver.play({g.atFrame(2, [&] {
		int slot = 10;
		for (const Case &c : cases) {
			KlermTest::SaveFile save;
			save.infoVersion = c.version;
			save.infoSize = c.size;
			save.infoExtra.assign(c.extra, 0xEE);
			save.savedAt = kSavedAt;
			save.day = 15;
			save.month = 6;
			save.year = 2001;
			save.hour = 13;
			save.minute = 45;
			save.playtime = 3725;
			g.saves.writeFile("klermtest.s" + std::to_string(slot), KlermTest::saveFileBytes(save));
			Klerm::InfoStuff infos;
			memset(&infos, 0x55, sizeof(infos));
			EXPECT_EQ(c.ok, g.e->loadInfosFromSlot(slot, &infos)) << c.what;
			if (c.ok) {
				EXPECT_EQ(3725u, infos.playtime) << c.what;
				EXPECT_EQ(c.date, infos.date) << c.what;
				EXPECT_EQ(c.time, infos.time) << c.what;
			}
			slot++;
		}
		// A whole save whose section is of a later version with more bytes
		// loads: the state after it is found past them.
		std::vector<byte> f;
		ASSERT_TRUE(g.e->saveState(2, false));
		f = g.readSave("klermtest.s02");
		const size_t info = 44 + READ_BE_UINT32(f.data() + 48);
		ASSERT_EQ(MKTAG('I', 'N', 'F', 'O'), READ_BE_UINT32(f.data() + info));
		WRITE_BE_UINT32(f.data() + info + 4, 3);
		WRITE_BE_UINT32(f.data() + info + 8, 30);
		f.insert(f.begin() + info + 26, 4, 0xEE);
		g.saves.writeFile("klermtest.s03", f);
		EXPECT_TRUE(g.e->loadState(3, false));
		g.e->quitGame();
	})});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Two games keep one variable as it was when a save is loaded; the others
// take every variable from the save.
TEST(KlermSaves, SomeGamesKeepAVariableWhenASaveIsLoaded) {
	struct Case {
		const char *gameid;
		int variable;
		bool kept;
	};
	const Case cases[] = {{"atlantis", 98, true}, {"atlantis", 97, false}, {"monkey2", 98, false}};
	for (const Case &c : cases) {
		SaveGame g(c.gameid);
		g.start();
		GameDriver::Result r = g.t.driver.play({
			g.atFrame(3, [&] {
				g.e->_klermVars[c.variable] = 5;
				ASSERT_TRUE(g.e->saveState(2, false));
				g.e->_klermVars[c.variable] = 9;
				ASSERT_TRUE(g.e->loadState(2, false));
				EXPECT_EQ(c.kept ? 9 : 5, g.e->_klermVars[c.variable]) << c.gameid << " " << c.variable;
				g.e->quitGame();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

// "save_slot" starts the game from that slot instead of the boot script;
// without such a file the boot script starts it as usual.
TEST(KlermSaves, TheStartSlotIsLoadedBeforeTheFirstFrame) {
	const int kMarker = 120;
	std::vector<byte> saved;
	{
		SaveGame g;
		g.start();
		GameDriver::Result r = g.t.driver.play({g.atFrame(3, [&] {
			g.e->_klermVars[kMarker] = 77;
			g.e->derefActor(kEgo)->putActor(200, 110, 1);
			ASSERT_TRUE(g.e->saveState(2, false));
			saved = g.readSave("klermtest.s02");
			g.e->quitGame();
		})});
		ASSERT_TRUE(r.ok()) << r.failure;
	}
	ASSERT_FALSE(saved.empty());
	struct Case {
		int slot;
		bool fromTheSave;
	};
	const Case cases[] = {{2, true}, {4, false}};
	for (const Case &c : cases) {
		SaveGame g;
		g.saves.writeFile("klermtest.s02", saved);
		Common::ConfigManager::instance().set("save_slot", c.slot, Common::ConfigManager::kTransientDomain);
		g.start();
		GameDriver::Result r = g.t.driver.play({g.t.driver.after(200, [&] {
			const Klerm::Actor *a = g.e->derefActor(kEgo);
			EXPECT_EQ(c.fromTheSave ? 77 : 0, g.e->_klermVars[kMarker]) << c.slot;
			EXPECT_EQ(c.fromTheSave ? 200 : 120, a->_position.x) << c.slot;
			EXPECT_EQ(1, g.e->_currentRoom) << c.slot;
			// The loaded game's scripts go on from where they were.
			EXPECT_GT(g.e->_klermVars[kCounter], c.fromTheSave ? 3 : 0) << c.slot;
			g.e->quitGame();
		})});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

} // End of anonymous namespace

namespace {

TEST(KlermSaves, ScriptsKeepStringsInFilesBesideTheSavesButNoPaths) {
	SaveGame g;
	const int kFirst = 120, kCopied = 121, kRefused = 122;
	// String 1 = "abc", saved and read back into string 2; a name with a
	// way out of the save folder is refused and leaves string 3 absent.
	auto saveOp = [](Assembler &a, int sub, int string, const std::string &name) {
		std::vector<byte> code = {0x33, (byte)sub, (byte)string};
		code.reserve(name.size() + 4);
		code.insert(code.end(), name.begin(), name.end());
		code.push_back(0);
		a.raw(code);
	};
	Common::ConfigManager::instance().set("savepath", g.saves.c_str(), Common::ConfigManager::kTransientDomain);
	g.t.system.setSavefileManager(&g.manager);
	Assembler boot;
	boot.raw({0x27, 1, 1, 'a', 'b', 'c', 0});
	saveOp(boot, 13, 1, "notes.txt");
	saveOp(boot, 14, 2, "notes.txt");
	boot.raw({0x27, 4, kCopied, 0, 2, 1});  // string 2, character 1
	boot.raw({0x27, 4, kFirst, 0, 1, 0});   // string 1, character 0
	saveOp(boot, 14, 3, "../notes.txt");
	saveOp(boot, 13, 1, "sub/notes.txt");
	boot.move(kRefused, 1).quit();
	KlermTest::Game game = KlermTarget::bootGame(boot);
	g.t.write(game);
	g.e = g.t.start();
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	EXPECT_EQ('a', g.e->_klermVars[kFirst]);
	EXPECT_EQ('b', g.e->_klermVars[kCopied]);
	EXPECT_EQ(1, g.e->_klermVars[kRefused]);
	EXPECT_EQ(nullptr, g.e->getResourceAddress(Klerm::rtString, 3));
	EXPECT_TRUE(g.saves.exists("notes.txt"));
	EXPECT_FALSE(g.saves.exists("sub"));
}

} // End of anonymous namespace

// A load throws away the picture of the game it replaces: until the next
// frame draws the loaded room, screen and colours are black; the frame after
// brings the room's colours back and the sound runs again.
TEST(KlermSaves, ALoadStartsFromABlackScreenAndTheNextFrameRedrawsIt) {
	SaveGame g;
	g.start();
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] { ASSERT_TRUE(g.e->saveState(2, false)); }),
		g.atFrame(5, [&] {
			ASSERT_NE(0, g.t.system.palette()[4 * 1 + 1]);
			ASSERT_TRUE(g.e->loadState(2, false));
			const byte *palette = g.t.system.palette();
			for (int i = 0; i < 256; i++) {
				ASSERT_EQ(0, palette[4 * i] | palette[4 * i + 1] | palette[4 * i + 2]) << "colour " << i;
			}
			for (int y = 0; y < 200; y += 7) {
				for (int x = 0; x < 320; x += 5)
					ASSERT_EQ(0, g.t.system.screenPixel(x, y)) << x << "," << y;
			}
			EXPECT_FALSE(g.e->_sound->_paused);
		}),
		g.t.driver.afterFrames(2, [&] {
			// Entry 1 of the room's palette is (1, 254, 7).
			EXPECT_EQ(254, g.t.system.palette()[4 * 1 + 1]);
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// A temporary load the scripts ask for leaves the sounds in memory (they are
// not part of the state); a load of the player's save frees them.
TEST(KlermSaves, OnlyATemporaryLoadKeepsTheSoundsInMemory) {
	struct Case {
		bool temporary;
		bool kept;
	};
	const Case cases[] = {{true, true}, {false, false}};
	for (const Case &c : cases) {
		SaveGame g;
		g.start();
		GameDriver::Result r = g.t.driver.play({
			g.atFrame(3, [&] {
				ASSERT_TRUE(g.e->saveState(2, c.temporary));
				g.e->_res->createResource(Klerm::rtSound, 1, 32);
				ASSERT_TRUE(g.e->loadState(2, c.temporary));
				EXPECT_EQ(c.kept, g.e->_res->address[Klerm::rtSound][1] != nullptr) << c.temporary;
				g.e->quitGame();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

// Saves of older versions, written by the engine's own serializer at that
// version: each loads, with what the version held and the fix-ups that turn
// it into the current state.
TEST(KlermSaves, OlderSaveVersionsLoadWithTheirFixUps) {
	const uint32 versions[] = {8, 9, 12, 13, 15, 18, 20, 22, 25, 26, 40, 45, 46, 52, 59, 60, 71};
	SaveGame g;
	g.start();
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] {
			Klerm::KlermEngine *e = g.e;
			const int spareObject = e->_numObjectsInRoom + 1;
			for (uint32 v : versions) {
				e->derefActor(kEgo)->putActor(150, 90, 1);
				e->vm_localvar[3][5] = 1234;
				e->vm_localvar[45][1] = 555;
				e->vm_slot[50].cycle = 2;
				e->_objs[spareObject].objectNumber = 77;
				e->_colorInCycle[9] = 1;
				memset(e->gfxUsageBits, 0, sizeof(e->gfxUsageBits));
				e->gfxUsageBits[7] = 0xC0000001;
				Klerm::MemoryWriteStream state;
				Klerm::Serializer s(nullptr, &state, v);
				e->saveOrLoad(&s);
				ASSERT_FALSE(s.failed()) << v;
				KlermTest::SaveFile save;
				save.version = v;
				save.hasThumbnail = v >= 52;
				save.hasInfo = v >= 56;
				save.state.assign(state.data(), state.data() + state.size());
				g.saves.writeFile("klermtest.s04", KlermTest::saveFileBytes(save));

				e->derefActor(kEgo)->putActor(210, 80, 1);
				e->vm_localvar[3][5] = 0;
				e->vm_localvar[45][1] = 666;
				ASSERT_TRUE(e->loadState(4, false)) << v;
				EXPECT_EQ(150, e->derefActor(kEgo)->_position.x) << v;
				EXPECT_EQ(1234, e->vm_localvar[3][5]) << v;
				// Saves before version 20 hold only the first 40 slots.
				EXPECT_EQ(v >= 20 ? 555 : 666, e->vm_localvar[45][1]) << v;
				EXPECT_EQ(v <= 45 ? 1 : 2, e->vm_slot[50].cycle) << v;
				EXPECT_EQ(v <= 12 ? 0 : 77, e->_objs[spareObject].objectNumber) << v;
				EXPECT_EQ(v < 60 ? 0 : 1, e->_colorInCycle[9]) << v;
				if (v <= 13) {
					// One word per strip: word 7 is strip 7, its top bits the
					// two highest usage bits.
					EXPECT_EQ(1u, e->gfxUsageBits[3 * 7]) << v;
					EXPECT_EQ(0xC0000000u, e->gfxUsageBits[3 * 7 + 2]) << v;
				} else {
					EXPECT_EQ(0xC0000001u, e->gfxUsageBits[7]) << v;
				}
				EXPECT_EQ(1, e->_currentRoom) << v;
			}
			g.e->quitGame();
		}),
		// The game goes on after the last of them.
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// A version-8 save from before version 30 takes the text step of its time,
// which the talk speed setting does not override; the text delay is the
// setting's, whatever the save held.
TEST(KlermSaves, AnOldVersionEightSaveKeepsItsTextStepOverTheTalkSpeed) {
	TempDir saves("klermsaves");
	DefaultSaveFileManager manager;
	KlermTarget t("comi");
	Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
	t.system.setSavefileManager(&manager);
	KlermTest::writeComiProgramGame(t.dir);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	t.driver.setQuitAction([e] { e->quitGame(); });
	GameDriver::Result r = t.driver.play({t.driver.when([&] { return e->_klermVars[KlermTest::kComiFramesVar] >= 2; }, [&] {
		ASSERT_NE(0xFF, e->VAR_CHARINC);
		const struct {
			uint32 version;
			int charInc;
		} cases[] = {{29, 1}, {30, 5}};
		for (const auto &c : cases) {
			SCOPED_TRACE(c.version);
			e->setTalkSpeed(5);
			e->_charDelay = 100;
			e->_klermVars[e->VAR_CHARINC] = 7;
			Klerm::MemoryWriteStream state;
			Klerm::Serializer s(nullptr, &state, c.version);
			e->saveOrLoad(&s);
			ASSERT_FALSE(s.failed());
			KlermTest::SaveFile save;
			save.version = c.version;
			save.hasThumbnail = false;
			save.hasInfo = false;
			save.state.assign(state.data(), state.data() + state.size());
			saves.writeFile("klermtest.s04", KlermTest::saveFileBytes(save));
			ASSERT_TRUE(e->loadState(4, false));
			EXPECT_EQ(c.charInc, e->_klermVars[e->VAR_CHARINC]);
			EXPECT_EQ(5, e->_charDelay);
		}
		e->quitGame();
	})}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	t.system.setSavefileManager(nullptr);
}

namespace {

// Saves up to version 21 scaled the actors by 200-row tables; loading one
// turns each table into the slot of its number: the straight part between
// the clamped rows at either end.
TEST(KlermSaves, AnOldSavesScaleTablesBecomeItsScaleSlots) {
	// A ramp from scale 1 at row 50 to 255 at row 177, clamped beyond.
	std::vector<byte> ramp(200);
	for (int y = 0; y < 200; y++)
		ramp[y] = (byte)(y <= 50 ? 1 : y >= 177 ? 255 : 1 + (y - 50) * 2);
	// No clamped rows: the whole table is the ramp.
	std::vector<byte> straight(200);
	for (int y = 0; y < 200; y++)
		straight[y] = (byte)(20 + y);
	const std::vector<byte> constant(200, 128);
	const std::vector<byte> cutShort(120, 1);
	struct Slot {
		int x1, y1, scale1, x2, y2, scale2;
	};
	const Slot saved = {5, 10, 30, 6, 100, 90};
	const std::vector<byte> *tables[] = {&ramp, &straight, &constant, &cutShort};
	const Slot rebuilt[] = {{0, 50, 1, 0, 177, 255}, {0, 0, 20, 0, 199, 219}, {0, 0, 255, 0, 199, 255}, saved};
	for (uint32 version : {12u, 21u, 22u}) {
		SaveGame g;
		g.start();
		GameDriver::Result r = g.t.driver.play({
			g.atFrame(3, [&] {
				Klerm::KlermEngine *e = g.e;
				for (int slot = 1; slot <= 4; slot++) {
					const std::vector<byte> &t = *tables[slot - 1];
					memcpy(e->_res->createResource(Klerm::rtScaleTable, slot, (uint32)t.size()), t.data(), t.size());
					e->setScaleSlot(slot, saved.x1, saved.y1, saved.scale1, saved.x2, saved.y2, saved.scale2);
				}
				Klerm::MemoryWriteStream state;
				Klerm::Serializer s(nullptr, &state, version);
				e->saveOrLoad(&s);
				KlermTest::SaveFile save;
				save.version = version;
				save.hasThumbnail = save.hasInfo = false;
				save.state.assign(state.data(), state.data() + state.size());
				g.saves.writeFile("klermtest.s06", KlermTest::saveFileBytes(save));
				// Slots before version 13 are not in the file at all.
				for (int slot = 1; slot <= 4; slot++)
					e->setScaleSlot(slot, 0, 0, 0, 0, 0, 0);
				ASSERT_TRUE(e->loadState(6, false)) << version;
				for (int slot = 1; slot <= 4; slot++) {
					Slot want = version <= 21 ? rebuilt[slot - 1] : saved;
					if (version < 13 && slot == 4)
						want = {0, 0, 0, 0, 0, 0};
					const Klerm::ScaleSlot &got = e->_scaleSlots[slot - 1];
					EXPECT_EQ(want.x1, got.x1) << version << " slot " << slot;
					EXPECT_EQ(want.y1, got.y1) << version << " slot " << slot;
					EXPECT_EQ(want.scale1, got.scale1) << version << " slot " << slot;
					EXPECT_EQ(want.x2, got.x2) << version << " slot " << slot;
					EXPECT_EQ(want.y2, got.y2) << version << " slot " << slot;
					EXPECT_EQ(want.scale2, got.scale2) << version << " slot " << slot;
				}
				if (version <= 21) {
					// The rebuilt ramp scales as the table did inside it.
					EXPECT_EQ(ramp[100], e->scaleFromRamp(1, 0, 100));
					EXPECT_EQ(straight[150], e->scaleFromRamp(2, 0, 150));
				}
				e->quitGame();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

} // End of anonymous namespace

namespace {

// The first maniac releases set no talk colours in their scripts: a save of
// theirs up to version 34 gives the actors the release's own. (Those games
// cannot start yet: the fix-up runs on the builder's game under their
// identity, after the state was read.)
TEST(KlermSaves, OldManiacSavesTakeTheReleasesTalkColours) {
	struct Case {
		uint32 version;
		int gameId, gameVersion;
		int wantColor;
	};
	const Case cases[] = {
		{34, Klerm::GID_MANIAC, 1, 7},
		{34, Klerm::GID_MANIAC, 0, 7},
		{35, Klerm::GID_MANIAC, 1, 99},
		{34, Klerm::GID_MANIAC, 2, 99},
		{34, Klerm::GID_MONKEY2, 1, 99},
	};
	SaveGame g;
	g.start();
	Klerm::KlermEngine *e = g.e;
	const Klerm::GameSettings game = e->_game;
	for (const Case &c : cases) {
		e->derefActor(kEgo)->_speechColor = 99;
		e->_game.id = (byte)c.gameId;
		e->_game.version = (byte)c.gameVersion;
		e->upgradeLoadedState(c.version);
		e->_game = game;
		EXPECT_EQ(c.wantColor, e->derefActor(kEgo)->_speechColor) << c.version << " " << c.gameId << " v" << c.gameVersion;
	}
}

} // End of anonymous namespace

namespace {

// The state of a version-5 game ends with the four built-in cursors: sixteen
// 16-bit rows each, then the hotspots, two bytes a cursor.
TEST(KlermSaves, TheStateEndsWithTheFourCursorsOfSixteenRows) {
	SaveGame g;
	g.start();
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] {
			auto *e = static_cast<Klerm::KlermEngine_v5 *>(g.e);
			for (int i = 0; i < 4; i++) {
				for (int row = 0; row < 17; row++)
					e->_builtinCursorShapes[i][row] = (uint16)(0x1000 * (i + 1) + row);
				e->_builtinCursorHotspots[i][0] = (byte)(10 + i);
				e->_builtinCursorHotspots[i][1] = (byte)(20 + i);
			}
			Klerm::MemoryWriteStream state;
			Klerm::Serializer s(nullptr, &state, 71);
			e->saveOrLoad(&s);
			const byte *end = state.data() + state.size();
			for (int i = 0; i < 4; i++) {
				EXPECT_EQ(10 + i, end[-8 + 2 * i]) << i;
				EXPECT_EQ(20 + i, end[-8 + 2 * i + 1]) << i;
				for (int row = 0; row < 16; row++)
					ASSERT_EQ(0x1000 * (i + 1) + row, READ_LE_UINT16(end - 8 - 128 + 32 * i + 2 * row)) << i << " " << row;
			}
			// Back from the file, the rows below the sixteen stay as they are.
			for (int i = 0; i < 4; i++)
				memset(e->_builtinCursorShapes[i], 0, sizeof(e->_builtinCursorShapes[i]));
			KlermTest::SaveFile save;
			save.state.assign(state.data(), end);
			g.saves.writeFile("klermtest.s08", KlermTest::saveFileBytes(save));
			ASSERT_TRUE(e->loadState(8, false));
			EXPECT_EQ(0x4000 + 15, e->_builtinCursorShapes[3][15]);
			EXPECT_EQ(0, e->_builtinCursorShapes[3][16]);
			e->quitGame();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace

// The state kept while a load is tried is written a byte at a time; a
// large one (a game with many rooms' worth of arrays) is kept whole, and
// in time: a buffer growing by a fixed step copied it over for every step.
TEST(KlermSaves, TheStateKeptDuringALoadGrowsInTime) {
	const uint32 kSize = 4 << 20;
	const time_t started = time(nullptr);
	Klerm::MemoryWriteStream state;
	EXPECT_EQ(state.data(), nullptr);
	for (uint32 i = 0; i < kSize; i++) {
		state.writeByte((byte)(i * 7 + (i >> 12)));
		if (i % 65536 == 0 && time(nullptr) - started > 20)
			FAIL() << "only " << i << " bytes in 20 s";
	}
	const uint32 tail = 0xA1B2C3D4;
	EXPECT_EQ(state.write(&tail, 4), 4u);
	ASSERT_EQ(state.size(), kSize + 4);
	uint32 wrong = 0;
	for (uint32 i = 0; i < kSize; i++)
		wrong += state.data()[i] != (byte)(i * 7 + (i >> 12));
	EXPECT_EQ(wrong, 0u);
	EXPECT_EQ(memcmp(state.data() + kSize, &tail, 4), 0);
}

namespace {

// The values the serializer test writes: each file type at its edges and
// past them, alone and in pieces that run over the serializer's own
// buffers (64 values, 4 KB of the stream).
struct SerializedValues {
	Klerm::SaveFileType type;
	std::vector<int64> values;
	// In members of the file type's own width rather than in int32s.
	bool ownWidth = false;
	// Values the file holds and nothing keeps: zeros when saved.
	bool placeholder = false;
};

std::vector<SerializedValues> serializedValues() {
	std::vector<SerializedValues> items = {
		{Klerm::sleByte, {0, 1, 0x7F, 0x80, 0xFF, 300, -1}},
		{Klerm::sleInt16, {0, -1, -32768, 32767, 0x12345, 0x8000}},
		{Klerm::sleUint16, {0, 0xFFFF, 0x8000, -2, 70000}},
		{Klerm::sleInt32, {0, -1, INT32_MIN, INT32_MAX, 0x80000000LL}},
		{Klerm::sleUint32, {0, 0xFFFFFFFFLL, 0x80000000LL, -5}},
	};
	const Klerm::SaveFileType types[] = {Klerm::sleByte, Klerm::sleInt16, Klerm::sleUint16, Klerm::sleInt32,
	                                     Klerm::sleUint32};
	for (int round = 0; round < 2; round++) {
		for (Klerm::SaveFileType type : types) {
			SerializedValues piece{type, {}, round == 1};
			const int count = round ? 1500 : 70;
			for (int i = 0; i < count; i++)
				piece.values.push_back((int64)((uint32)i * 2654435761u) - 0x40000000LL);
			items.push_back(piece);
		}
	}
	// Runs of unused values, one longer than the serializer's buffer.
	items.insert(items.begin() + 2, {Klerm::sleUint16, std::vector<int64>(3, 0), false, true});
	items.insert(items.begin() + 7, {Klerm::sleUint32, std::vector<int64>(70, 0), false, true});
	return items;
}

// What a value of the type is in its bytes, the bytes past the end of the
// file 0.
int64 decodedValue(const std::vector<byte> &file, size_t at, Klerm::SaveFileType type) {
	uint32 bits = 0;
	const size_t width = type == Klerm::sleByte ? 1 : type <= Klerm::sleUint16 ? 2 : 4;
	for (size_t i = 0; i < width; i++)
		bits |= (uint32)(at + i < file.size() ? file[at + i] : 0) << (8 * i);
	switch (type) {
	case Klerm::sleInt16:
		return (int16)bits;
	case Klerm::sleInt32:
		return (int32)bits;
	default:
		return bits;
	}
}

size_t widthOf(Klerm::SaveFileType type) {
	return type == Klerm::sleByte ? 1 : type <= Klerm::sleUint16 ? 2 : 4;
}

template<typename T>
void syncInMembersOf(Klerm::Serializer &s, SerializedValues &item) {
	std::vector<T> members(item.values.begin(), item.values.end());
	s.sync(members.data(), (uint32)members.size(), item.type);
	item.values.assign(members.begin(), members.end());
}

void syncValues(Klerm::Serializer &s, std::vector<SerializedValues> &items) {
	for (SerializedValues &item : items) {
		if (item.placeholder) {
			s.placeholder((uint32)item.values.size(), item.type, 8, Klerm::CURRENT_VER);
			continue;
		}
		if (item.ownWidth) {
			switch (item.type) {
			case Klerm::sleByte:
				syncInMembersOf<uint8>(s, item);
				break;
			case Klerm::sleInt16:
				syncInMembersOf<int16>(s, item);
				break;
			case Klerm::sleUint16:
				syncInMembersOf<uint16>(s, item);
				break;
			case Klerm::sleInt32:
				syncInMembersOf<int32>(s, item);
				break;
			case Klerm::sleUint32:
				syncInMembersOf<uint32>(s, item);
				break;
			}
			continue;
		}
		std::vector<int32> members(item.values.begin(), item.values.end());
		if (members.size() < 10) {
			for (int32 &m : members)
				s.sync(m, item.type);
		} else {
			s.sync(members.data(), (uint32)members.size(), item.type);
		}
		item.values.assign(members.begin(), members.end());
	}
}

// A stream of plain write calls, as a save file is.
struct CollectingStream : Common::WriteStream {
	std::vector<byte> bytes;
	uint32 write(const void *data, uint32 size) override {
		bytes.insert(bytes.end(), (const byte *)data, (const byte *)data + size);
		return size;
	}
};

// A stream that does not know its size, as a save of a zlib stream does not.
struct SizelessStream : Common::MemoryReadStream {
	SizelessStream(const byte *data, uint32 size) : Common::MemoryReadStream(data, size) {}
	uint32 size() const override { return 0; }
};

} // End of anonymous namespace

// Each value goes into the file as the lowest bytes of its type,
// little-endian (an unused one as zeros), into memory as into a save file;
// read back, whole or cut anywhere, from a stream that knows its size or
// not, each value is the one its bytes hold (those past the cut 0), and a
// cut read fails.
TEST(KlermSaves, TheSerializerWritesEachFileTypeAsItsBytesAndReadsThemBack) {
	std::vector<SerializedValues> items = serializedValues();
	std::vector<byte> expected;
	for (const SerializedValues &item : items) {
		for (int64 v : item.values) {
			for (size_t i = 0; i < widthOf(item.type); i++)
				expected.push_back((byte)((uint32)v >> (8 * i)));
		}
	}
	Klerm::MemoryWriteStream memory;
	CollectingStream file;
	{
		std::vector<SerializedValues> a = items, b = items;
		Klerm::Serializer toMemory(nullptr, &memory, Klerm::CURRENT_VER);
		syncValues(toMemory, a);
		Klerm::Serializer toFile(nullptr, &file, Klerm::CURRENT_VER);
		syncValues(toFile, b);
	}
	ASSERT_EQ(expected.size(), memory.size());
	EXPECT_EQ(0, memcmp(expected.data(), memory.data(), expected.size()));
	EXPECT_EQ(expected, file.bytes);

	std::vector<size_t> cuts;
	for (size_t n = 0; n < expected.size(); n += 97)
		cuts.push_back(n);
	for (size_t n : {1, 2, 3, 4, 5, 4095, 4096, 4097, 4098, 8191, 8193})
		cuts.push_back(n);
	for (size_t n = expected.size() - 9; n <= expected.size(); n++)
		cuts.push_back(n);
	for (size_t cut : cuts) {
		const std::vector<byte> bytes(expected.begin(), expected.begin() + cut);
		for (bool sizeless : {false, true}) {
			Common::MemoryReadStream known(bytes.data(), (uint32)bytes.size());
			SizelessStream unknown(bytes.data(), (uint32)bytes.size());
			Klerm::Serializer s(sizeless ? (Common::SeekableReadStream *)&unknown : &known, nullptr, Klerm::CURRENT_VER);
			std::vector<SerializedValues> read = items;
			for (SerializedValues &item : read)
				std::fill(item.values.begin(), item.values.end(), 12345);
			syncValues(s, read);
			size_t at = 0, wrong = 0;
			for (const SerializedValues &item : read) {
				for (int64 v : item.values) {
					const int64 held = decodedValue(bytes, at, item.type);
					if (!item.placeholder)
						wrong += v != (item.ownWidth ? held : (int64)(int32)held);
					at += widthOf(item.type);
				}
			}
			EXPECT_EQ(0u, wrong) << cut << (sizeless ? " sizeless" : "");
			EXPECT_EQ(cut < expected.size(), s.failed()) << cut << (sizeless ? " sizeless" : "");
		}
	}
}

namespace {

// The sound object of the next test: it counts the times all sound stops.
class CountingSound : public Klerm::Sound {
public:
	explicit CountingSound(Klerm::KlermEngine *vm) : Klerm::Sound(vm, nullptr) {}
	void stopAllSounds() override {
		stops++;
		Klerm::Sound::stopAllSounds();
	}
	int stops = 0;
};

// A temporary load of a game with the MIDI music engine, whose sounds are
// not saved, leaves that music playing; every other load stops all sound.
TEST(KlermSaves, ATemporaryLoadLeavesTheMusicPlaying) {
	struct Case {
		bool temporary;
		int saveSound;
		bool stopped;
	};
	const Case cases[] = {{true, 0, false}, {true, 1, true}, {false, 0, true}};
	for (const Case &c : cases) {
		SaveGame g;
		g.start();
		ASSERT_TRUE(g.e->_imuse);
		CountingSound *sound = new CountingSound(g.e);
		delete g.e->_sound;
		g.e->_sound = sound;
		GameDriver::Result r = g.t.driver.play({
			g.atFrame(3, [&] {
				g.e->_saveSound = c.saveSound;
				g.e->_saveLoadTemporary = c.temporary;
				ASSERT_TRUE(g.e->saveState(2, c.temporary));
				sound->stops = 0;
				ASSERT_TRUE(g.e->loadState(2, c.temporary));
				EXPECT_EQ(c.stopped, sound->stops > 0) << c.temporary << " " << c.saveSound;
				g.e->quitGame();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

} // End of anonymous namespace

namespace {

// The palette that darkening starts from is saved from version 53; older
// saves start it from the palette on the screen.
TEST(KlermSaves, ThePaletteDarkeningStartsFromComesBack) {
	SaveGame g;
	g.start();
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(3, [&] {
			Klerm::KlermEngine *e = g.e;
			for (uint32 v : {71u, 53u, 52u}) {
				for (int i = 0; i < 768; i++)
					e->_savedPalette[i] = (byte)(i * 7 + 3);
				Klerm::MemoryWriteStream state;
				Klerm::Serializer s(nullptr, &state, v);
				e->saveOrLoad(&s);
				KlermTest::SaveFile save;
				save.version = v;
				save.hasInfo = v >= 56;
				save.state.assign(state.data(), state.data() + state.size());
				g.saves.writeFile("klermtest.s04", KlermTest::saveFileBytes(save));
				memset(e->_savedPalette, 0x11, sizeof(e->_savedPalette));
				ASSERT_TRUE(e->loadState(4, false)) << v;
				int wrong = 0;
				for (int i = 0; i < 768; i++)
					wrong += e->_savedPalette[i] != (v >= 53 ? (byte)(i * 7 + 3) : e->_currentPalette[i]);
				EXPECT_EQ(0, wrong) << v;
			}
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace

namespace {

// The picture block before the INFO section must carry its tag: the wrong
// way round only in saves up to version 54. The chooser's INFO lookup and
// the load agree.
TEST(KlermSaves, ThePictureTagIsCheckedByTheSavesVersion) {
	struct Case {
		const char *tag;
		uint32 version;
		bool ok;
	};
	const Case cases[] = {
		{"THMB", 60, true}, {"BMHT", 54, true}, {"BMHT", 60, false}, {"XXXX", 56, false}, {"BMHT", 53, true},
	};
	SaveGame g;
	g.start();
	GameDriver::Result r = g.t.driver.play({g.atFrame(2, [&] {
		for (const Case &c : cases) {
			KlermTest::SaveFile save;
			save.version = c.version;
			save.hasInfo = c.version >= 56;
			save.thumbnail.tag = c.tag;
			g.saves.writeFile("klermtest.s07", KlermTest::saveFileBytes(save));
			if (save.hasInfo) {
				Klerm::InfoStuff infos;
				EXPECT_EQ(c.ok, g.e->loadInfosFromSlot(7, &infos)) << c.tag << " " << c.version;
			}
			// A whole save of the current state's bytes, read at the file's
			// version, only to see whether its header passes.
			Klerm::MemoryWriteStream older;
			{
				Klerm::Serializer s(nullptr, &older, c.version);
				g.e->saveOrLoad(&s);
			}
			save.state.assign(older.data(), older.data() + older.size());
			g.saves.writeFile("klermtest.s07", KlermTest::saveFileBytes(save));
			EXPECT_EQ(c.ok, g.e->loadState(7, false)) << c.tag << " " << c.version;
		}
		g.e->quitGame();
	})});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// An engine of a version-5 game that never starts.
struct HeaderReaderRig {
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine_v5> e;
	HeaderReaderRig() {
		Klerm::DetectorResult r = KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
		e.reset(new Klerm::KlermEngine_v5(&system, r));
	}
};

// The header reader takes the 44 bytes of any save with the right tag,
// whatever version it names: the version is for the loader to judge.
TEST(KlermSaves, TheSaveHeaderIsReadIntoItsRecordByItsTagAndLength) {
	struct Case {
		const char *what;
		const char *tag;
		uint32 version;
		size_t length;
		bool read;
	};
	const Case cases[] = {
		{"a save of this version", "QNDL", 71, 44, true},
		{"a save of a later version", "QNDL", 72, 44, true},
		{"a save of a version never written", "QNDL", 3, 44, true},
		{"another tag", "QNDX", 71, 44, false},
		{"a header cut short", "QNDL", 71, 43, false},
	};
	HeaderReaderRig rig;
	for (const Case &c : cases) {
		KlermTest::SaveFile save;
		save.tag = c.tag;
		save.version = c.version;
		save.hasThumbnail = false;
		save.hasInfo = false;
		save.description = "In the kitchen";
		std::vector<byte> bytes = KlermTest::saveFileBytes(save);
		bytes.resize(c.length);
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		Klerm::SaveGameHeader header;
		EXPECT_EQ(c.read, rig.e->loadSaveGameHeader(&in, header)) << c.what;
		if (c.read) {
			EXPECT_EQ(c.version, header.version) << c.what;
			EXPECT_STREQ("In the kitchen", header.description) << c.what;
		}
	}
}

// The dialogs get a slot's date, time and play time in a Klerm::InfoStuff.
TEST(KlermSaves, TheInformationBlockIsReadIntoAnInfoStuff) {
	HeaderReaderRig rig;
	KlermTest::SaveFile save;
	save.hasThumbnail = false;
	save.day = 15;
	save.month = 6;
	save.year = 2001;
	save.hour = 13;
	save.minute = 45;
	save.playtime = 3725;
	const std::vector<byte> file = KlermTest::saveFileBytes(save);
	const std::vector<byte> info(file.begin() + 44, file.end());
	Common::MemoryReadStream in(info.data(), (uint32)info.size());
	Klerm::InfoStuff read;
	ASSERT_TRUE(rig.e->loadInfos(&in, &read));
	EXPECT_EQ((15u << 24) | (6u << 16) | 2001, read.date);
	EXPECT_EQ((13 << 8) | 45, read.time);
	EXPECT_EQ(3725u, read.playtime);
}

// Each actor of the state saves and loads itself: its record goes out and
// comes back through the actor's own operation.
TEST(KlermSaves, EachActorSavesAndLoadsItself) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(KlermTest::Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	Klerm::Actor &a = *e->_actors[1];
	a._position.x = 123;
	a._position.y = 45;
	Klerm::MemoryWriteStream out;
	Klerm::Serializer saving(nullptr, &out, Klerm::CURRENT_VER);
	a.saveOrLoad(&saving);
	a._position.x = 0;
	a._position.y = 0;
	Common::MemoryReadStream in(out.data(), out.size());
	Klerm::Serializer loading(&in, nullptr, Klerm::CURRENT_VER);
	a.saveOrLoad(&loading);
	EXPECT_FALSE(loading.failed());
	EXPECT_EQ(123, a._position.x);
	EXPECT_EQ(45, a._position.y);
}

} // End of anonymous namespace
