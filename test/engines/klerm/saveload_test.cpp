// Saved games through the plugin on the headless system: Alt+1 writes
// "<target>.s01" with its header, thumbnail and information block, Ctrl+1
// brings the saved state back, and a file that is cut short is refused with
// the game going on as it was.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <memory>
#include <string>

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

	void start() {
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		t.system.setSavefileManager(&manager);
		Assembler boot;
		boot.loadRoom(1).putActorInRoom(kEgo, 1).putActor(kEgo, 120, 100);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).increment(kCounter).jumpTo(loop);
		KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 2));
		r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, 319, 127)};
		KlermTest::Game game;
		game.rooms.push_back(r);
		game.scripts.push_back({1, 1, boot.code()});
		t.write(game);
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
			EXPECT_EQ(71u, READ_LE_UINT32(f.data() + 8));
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
		{"a version from the future", [](std::vector<byte> &f) { WRITE_LE_UINT32(f.data() + 8, 72); }},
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
	steps.push_back(g.atFrame(frame + 3, [&] {
		// And it plays on.
		EXPECT_GE(g.e->_klermVars[kFrames], frame + 3);
		g.e->quitGame();
	}));
	GameDriver::Result r = g.t.driver.play(steps, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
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
