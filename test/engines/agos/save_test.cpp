// Saved games of Elvira 1: the quick save and load keys through the plugin,
// what the file holds, and damaged saves that fail whole and change nothing.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "common/system.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/failing_saves.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

enum { opPlace = 51, opLet = 64, opSetState = 87, opWhen = 119, opSetClass = 249 };

Script code() {
	return Script(AGOS::kGameTypeElvira1);
}

// The player in room 2 with the lamp 3 (state 7, class 4, user flag 2 = 5);
// variable 9 holds 42 and subroutine 300 sets variable 10 half a minute on.
// The pointer is shown, so the quick keys act at once.
Elvira1Files savedGame(bool pointerShown = true) {
	Elvira1Files game;
	Database &db = game.database;
	db.strings = { "" };
	db.item(2).properties = { db.roomE1(0, 0, 0) };
	db.place(3, 2);
	db.item(3).properties = { db.objectE1(0, 3, 4, 0), db.userFlags({ 0, 0, 5 }) };
	Script start = code();
	start.op(opPlace).itemValue(5).item(2).op(opSetState).item(3).word(7).op(opSetClass).item(3).word(4);
	start.op(opLet).word(9).word(42).op(opWhen).word(30).word(300);
	db.subroutines = { { 101, { Line(start.end()) } }, { 300, { Line(code().op(opLet).word(10).word(1).end()) } } };
	if (pointerShown)
		showPointerAtStart(game);
	return game;
}

class AgosSaveTest : public ::testing::Test {
public:
	void SetUp() override { _system.setSavefileManager(&_saveManager); }
	void TearDown() override { _system.setSavefileManager(nullptr); }

	AGOS::AGOSEngine *start(const Elvira1Files &game) {
		_release.reset(new ReleaseFixture(*elvira1Row(), _dir, game.files()));
		_release->configure("elvira1");
		Common::ConfigManager::instance().set("savepath", _saves.c_str(), Common::ConfigManager::kTransientDomain);
		_driver.reset(new GameDriver(_system));
		AGOS::AGOSEngine *e = static_cast<AGOS::AGOSEngine *>(_driver->start(AGOS::registerPlugin, _dir.path()));
		EXPECT_NE(nullptr, e) << _driver->lastError();
		return e;
	}

	// The row's game over a database of one room, saving into _saves.
	std::unique_ptr<AGOS::AGOSEngine> oneRoomGame(const AGOS::AGOSGameDescription *row, const char *language = nullptr) {
		resetEngineEnvironment();
		Common::ConfigManager::instance().set("savepath", _saves.c_str(), Common::ConfigManager::kTransientDomain);
		if (language)
			Common::ConfigManager::instance().set("language", language);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, row);
		Database db(row->gameType);
		db.strings = { "" };
		db.item(2);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		if (!e || !e->readGameDatabase(in))
			return nullptr;
		return e;
	}

	// A save's bytes as the game reads them (the manager unpacks them).
	std::vector<byte> saveBytes(const char *name) {
		std::unique_ptr<Common::InSaveFile> in(_saveManager.openForLoading(name));
		std::vector<byte> bytes;
		if (!in)
			return bytes;
		bytes.resize(in->size());
		in->read(bytes.data(), (uint32)bytes.size());
		return bytes;
	}

	TestSystem _system;
	DefaultSaveFileManager _saveManager;
	TempGameDir _dir{ "agos" };
	TempDir _saves{ "agos-saves" };
	std::unique_ptr<ReleaseFixture> _release;
	std::unique_ptr<GameDriver> _driver;
};

// The quick save shows a message dialog, and the GUI keeps the first
// system that ever opened one: the game runs in a process of its own.
void quickSaveAndLoad(AgosSaveTest &test);

using AgosSaveDeathTest = AgosSaveTest;

TEST_F(AgosSaveDeathTest, QuickSaveAndLoadBringTheWorldBackWithItsTimeEvent) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			quickSaveAndLoad(*this);
			exit(::testing::Test::HasFailure() ? 1 : 0);
		},
		::testing::ExitedWithCode(0), "");
}

void quickSaveAndLoad(AgosSaveTest &test) {
	AGOS::AGOSEngine *e = test.start(savedGame());
	ASSERT_NE(nullptr, e);
	std::vector<byte> file;
	GameDriver::Result r = test._driver->play({
		test._driver->after(1000, [&] { test._driver->key('3', '3', Common::KBD_ALT); }),
		test._driver->after(3000, [&] {
			file = test.saveBytes("elvira1.003");
			// The world changes after the save.
			e->setItemParent(e->derefItem(3), e->derefItem(1));
			e->derefItem(3)->state = 1;
			e->derefItem(3)->classBits = 0;
			e->writeUserFlag(e->derefItem(3), 2, 0);
			e->writeVariable(9, 0);
			test._driver->key('3', '3', Common::KBD_CTRL);
		}),
		test._driver->after(1000, [&] {
			EXPECT_EQ(2, e->derefItem(3)->parent);
			EXPECT_EQ(7, e->derefItem(3)->state);
			EXPECT_EQ(1 << 4, e->derefItem(3)->classBits);
			EXPECT_EQ(5, e->readUserFlag(e->derefItem(3), 2));
			EXPECT_EQ(42, e->readVariable(9));
			EXPECT_EQ(0, e->readVariable(10));
		}),
		// The event saved with 26 seconds to go still runs, and on time.
		test._driver->after(20000, [&] { EXPECT_EQ(0, e->readVariable(10)); }),
		test._driver->after(8000, [&] {
			EXPECT_EQ(1, e->readVariable(10));
			test._driver->quit();
		}),
	}, 60000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	ASSERT_GE(file.size(), 24u);
	ByteWriter head;
	head.text("Quick 3", 8).be32(e->itemArrayInited() - 1).be32(0xFFFFFFFF).be32(0).be32(0).be32(1);
	EXPECT_EQ(head.bytes(), std::vector<byte>(file.begin(), file.begin() + 28));
}

// A save the folder refuses tells the player the file's name in a message
// box, whichever way it was asked for, and the game goes on; the old save
// of the slot stays. The box opens the GUI: each way in a process of its
// own (the quick save's game quits the system's events at its end).
void failedSavesAreShown(AgosSaveTest &test, bool byScript);

TEST_F(AgosSaveDeathTest, AFailedSaveIsShownAndTheGameGoesOn) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	for (bool byScript : { false, true }) {
		EXPECT_EXIT(
			{
				failedSavesAreShown(*this, byScript);
				exit(::testing::Test::HasFailure() ? 1 : 0);
			},
			::testing::ExitedWithCode(0), "")
		    << (byScript ? "the scripts' saves" : "the quick save");
	}
}

// The saves that game scripts ask for: Elvira 1's save opcode and the
// puzzle pack's.
void failedScriptSavesAreShown(AgosSaveTest &test, MessageWatch &messages) {
	test._system.setDelayHook([&](uint) { messages.onWait(); });
	const struct Case {
		const AGOS::AGOSGameDescription *row;
		unsigned opcode;
		std::vector<std::string> strings;
	} cases[] = {
		{ elvira1Row(), 201, { "", "mine" } },
		{ releaseRow(AGOS::kGameIdSwampy), 132, { "" } },
	};
	for (const Case &c : cases) {
		messages.seen.clear();
		resetEngineEnvironment();
		Script code(c.row->gameType);
		code.op(c.opcode);
		if (c.opcode == 201)
			code.text(1);
		code.op(c.row->gameType == AGOS::kGameTypeElvira1 ? opLet : 42).word(7).word(9).end();
		Database db(c.row->gameType);
		db.strings = c.strings;
		db.item(2);
		db.subroutines = { { 101, { Line(code) } } };
		std::unique_ptr<AGOS::AGOSEngine> game = makeEngine(&test._system, c.row);
		ASSERT_NE(nullptr, game);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(game->readGameDatabase(in));
		game->runSubroutine(game->getSubroutineByID(101));
		ASSERT_EQ(1u, messages.seen.size()) << c.opcode;
		EXPECT_EQ("Failed to save game state to file:\n\n" + std::string(game->saveFileName(1).c_str()), messages.seen[0]);
		EXPECT_EQ(9, game->readVariable(7)) << "the script goes on after the message";
	}
	test._system.setDelayHook(nullptr);
}

void failedSavesAreShown(AgosSaveTest &test, bool byScript) {
	FailingSaves saves;
	saves.failure = FailingSaves::kWriteFails;
	saves.files["elvira1.003"] = std::vector<byte>(40, 'o');
	test._system.setSavefileManager(&saves);
	MessageWatch messages(test._system);
	if (byScript) {
		failedScriptSavesAreShown(test, messages);
		test._system.setSavefileManager(nullptr);
		return;
	}

	// The quick save key.
	AGOS::AGOSEngine *e = test.start(savedGame());
	ASSERT_NE(nullptr, e);
	test._driver->setEveryWait([&] { messages.onWait(); });
	GameDriver::Result r = test._driver->play({
		test._driver->after(1000, [&] { test._driver->key('3', '3', Common::KBD_ALT); }),
		test._driver->after(1000, [&] {
			ASSERT_EQ(1u, messages.seen.size());
			EXPECT_EQ("Failed to save game state to file:\n\nelvira1.003", messages.seen[0]);
			EXPECT_EQ(nullptr, g_gui.topDialog());
			// The game plays on: the time event set at the start still comes.
			EXPECT_EQ(0, e->readVariable(10));
		}),
		test._driver->after(30000, [&] {
			EXPECT_EQ(1, e->readVariable(10));
			test._driver->quit();
		}),
	}, 60000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
	EXPECT_EQ(std::vector<byte>(40, 'o'), saves.files["elvira1.003"]);
	test._driver.reset();
	test._system.setSavefileManager(nullptr);
}

// While the pointer is hidden (no start script shows it here) the quick
// keys save and load nothing.
TEST_F(AgosSaveTest, TheQuickKeysWaitForThePointer) {
	AGOS::AGOSEngine *e = start(savedGame(false));
	ASSERT_NE(nullptr, e);
	GameDriver::Result r = _driver->play({
		_driver->after(1000, [&] {
			ASSERT_NE(0u, e->mouseHideCount());
			_driver->key('3', '3', Common::KBD_ALT);
		}),
		_driver->after(1000, [&] {
			EXPECT_TRUE(saveBytes("elvira1.003").empty());
			_driver->quit();
		}),
	}, 10000);
	EXPECT_TRUE(r.scriptDone) << r.failure;
}

TEST_F(AgosSaveTest, ADamagedSaveFailsWholeAndChangesNothing) {
	AGOS::AGOSEngine *e = start(savedGame());
	ASSERT_NE(nullptr, e);
	_driver->play({ _driver->after(500, [this] { _driver->quit(); }) }, 5000);
	ASSERT_TRUE(e->saveGame(5, "good"));
	const std::vector<byte> good = saveBytes("elvira1.005");
	ASSERT_FALSE(good.empty());
	// Items are saved from item 1: parent (4 bytes), state, class, then the
	// records the item has. Item 1, the player, comes first at byte 34.
	const size_t firstItem = 8 + 16 + 4 + 6;
	struct Case {
		const char *name;
		std::vector<byte> bytes;
	} cases[] = {
		{ "cut short", std::vector<byte>(good.begin(), good.end() - 3) },
		{ "too many events", good },
		{ "the player inside itself", good },
		{ "a parent that does not exist", good },
		{ "another game's item count", good },
	};
	cases[1].bytes[27] = 0x7F;
	cases[2].bytes[firstItem + 3] = 0;   // item 1 lies in item 0 + 1
	cases[3].bytes[firstItem + 3] = 0x40;
	cases[4].bytes[11] ^= 1;
	e->writeVariable(9, 11);
	for (const Case &c : cases) {
		Common::MemoryReadStream in(c.bytes.data(), (uint32)c.bytes.size());
		EXPECT_FALSE(e->readSave(in, false)) << c.name;
		EXPECT_EQ(11, e->readVariable(9)) << c.name;
		EXPECT_EQ(2, e->derefItem(1)->parent) << c.name;
	}
	Common::MemoryReadStream in(good.data(), (uint32)good.size());
	EXPECT_TRUE(e->readSave(in, false));
	EXPECT_EQ(42, e->readVariable(9));
}

// A restart file is a saved game among the game's own files; the early
// games and the Puzzle Pack keep it without the caption their saves begin
// with, Simon and the Feeble Files with it.
TEST_F(AgosSaveTest, ARestartFileIsASaveAmongTheGamesFiles) {
	struct Case {
		const char *name;
		int gameId;
		size_t caption;
		bool captionKept;
	} cases[] = {
		{ "Elvira 1", AGOS::kGameIdElvira1, 8, false }, { "Elvira 2", AGOS::kGameIdElvira2, 8, false },
		{ "Waxworks", AGOS::kGameIdWaxworks, 8, false }, { "swampy", AGOS::kGameIdSwampy, 8, false },
		{ "Simon 1", AGOS::kGameIdSimon1Dos, 18, true }, { "Simon 2", AGOS::kGameIdSimon2, 18, true },
		{ "Feeble", AGOS::kGameIdFeeble, 100, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(releaseRow(c.gameId));
		ASSERT_NE(nullptr, e);
		TempGameDir data("agos-restart");
		Common::File::addDefaultDirectory(Common::String(data.path().c_str()));
		e->writeVariable(7, 1234);
		ASSERT_TRUE(e->saveGame(1, "the start"));
		const Common::String saved = e->saveFileName(1);
		std::vector<byte> file = saveBytes(saved.c_str());
		ASSERT_GT(file.size(), c.caption);
		if (!c.captionKept)
			file.erase(file.begin(), file.begin() + c.caption);
		data.writeFile("restart", file);
		e->writeVariable(7, 0);
		EXPECT_TRUE(e->loadGame("restart", true));
		EXPECT_EQ(1234, e->readVariable(7));
		EXPECT_EQ(0, e->lockWord() & 0x100);
		// Restarting reads the game's files, not the saves.
		e->writeVariable(7, 0);
		EXPECT_FALSE(e->loadGame(saved.c_str(), true));
		EXPECT_EQ(0, e->readVariable(7));
		EXPECT_EQ(0, e->lockWord() & 0x100);
	}
}

// A time event falls due after a load when it would have without one: the
// games keep its time on the game clock, the Feeble Files the game seconds
// still to go (the clock may stand while it saves).
TEST_F(AgosSaveTest, ATimeEventFallsDueAfterALoadWhenItWouldHaveWithoutOne) {
	struct Case {
		const char *name;
		int gameId;
		bool clockStands;
		// Seconds after the load at which the event is due.
		uint32 due;
	} cases[] = {
		{ "Simon 1", AGOS::kGameIdSimon1Dos, false, 5 },    // due at 10, loaded at 5
		{ "Elvira 2", AGOS::kGameIdElvira2, false, 5 },
		{ "Feeble", AGOS::kGameIdFeeble, false, 7 },        // 7 to go when saved
		{ "Feeble, clock standing", AGOS::kGameIdFeeble, true, 9 },   // ran 1 of the 3 s
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(releaseRow(c.gameId));
		ASSERT_NE(nullptr, e);
		e->addTimeEvent(10, 300);
		if (c.clockStands) {
			_system.advanceMillis(1000);
			e->off_stopClock();
			_system.advanceMillis(2000);
		} else {
			_system.advanceMillis(3000);
		}
		ASSERT_TRUE(e->saveGame(1, "timed"));
		if (c.clockStands)
			e->off_restartClock();
		_system.advanceMillis(2000);
		e->killAllTimeEvents();
		ASSERT_TRUE(e->loadGame(e->saveFileName(1).c_str(), false));
		_system.advanceMillis((c.due - 1) * 1000);
		EXPECT_FALSE(e->checkTimeEvents()) << "a second early";
		_system.advanceMillis(1000);
		EXPECT_TRUE(e->checkTimeEvents()) << "when due";
		EXPECT_EQ(nullptr, e->timeEventList());
	}
}

TEST_F(AgosSaveTest, TheLaterGamesSaveAndRestoreTheirLayout) {
	struct Case {
		const char *name;
		int gameId;
		// The file of slot 2 where the game names its own.
		const char *file;
	} cases[] = { { "Elvira 2", AGOS::kGameIdElvira2, nullptr }, { "Waxworks", AGOS::kGameIdWaxworks, nullptr },
		{ "Simon 1", AGOS::kGameIdSimon1Dos, nullptr }, { "Simon 2", AGOS::kGameIdSimon2, "simon2.002" },
		{ "Feeble", AGOS::kGameIdFeeble, "feeble.002" }, { "dimp", AGOS::kGameIdDimp, "dimp.sav" },
		{ "jumble", AGOS::kGameIdJumble, "swampy.sav" } };
	resetEngineEnvironment();
	Common::ConfigManager::instance().set("savepath", _saves.c_str(), Common::ConfigManager::kTransientDomain);
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = releaseRow(c.gameId);
		Database db(row->gameType);
		db.strings = { "" };
		db.item(2).properties = { db.room(0, { 3, 0, 0, 0, 0, 0 }) };
		db.item(3).properties = { db.object(0x16, { 1, 2, 3 }, 0), db.userFlags({ 1, 2, 3, 4 }) };
		db.place(3, 2);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, row);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(e->readGameDatabase(in)) << c.name;
		e->writeVariable(7, 77);
		e->changeBitFlag(20, 1);
		e->addTimeEvent(10, 300);
		e->storeItem(1, e->derefItem(3));
		ASSERT_TRUE(e->saveGame(2, "later")) << c.name;
		e->storeItem(1, nullptr);
		e->storeItem(0, e->derefItem(2));
		// Everything changes, then the save brings it back.
		e->setItemParent(e->derefItem(3), e->derefItem(1));
		e->derefItem(3)->state = 9;
		e->writeUserFlag(e->derefItem(3), 1, 0);
		e->writeVariable(7, 0);
		e->changeBitFlag(20, 0);
		e->killAllTimeEvents();
		const std::string name = e->saveFileName(2).c_str();
		if (c.file) {
			EXPECT_EQ(c.file, name) << c.name;
		}
		const std::vector<byte> save = saveBytes(name.c_str());
		Common::MemoryReadStream saved(save.data(), (uint32)save.size());
		ASSERT_TRUE(e->readSave(saved, false)) << c.name;
		EXPECT_EQ(2, e->derefItem(3)->parent) << c.name;
		EXPECT_EQ(2, e->readUserFlag(e->derefItem(3), 1)) << c.name;
		EXPECT_EQ(77, e->readVariable(7)) << c.name;
		EXPECT_EQ(1, e->testBitFlag(20)) << c.name;
		ASSERT_NE(nullptr, e->timeEventList()) << c.name;
		EXPECT_EQ(300, e->timeEventList()->subroutineId) << c.name;
		// The items put aside come back in their slots.
		EXPECT_EQ(e->derefItem(3), e->storedItem(1)) << c.name;
		EXPECT_EQ(nullptr, e->storedItem(0)) << c.name;
		// Cut short, the same save changes nothing.
		e->writeVariable(7, 5);
		Common::MemoryReadStream cut(save.data(), (uint32)save.size() - 2);
		EXPECT_FALSE(e->readSave(cut, false)) << c.name;
		EXPECT_EQ(5, e->readVariable(7)) << c.name;
	}
}

// Flag numbers run on from one bit array into the next; a save holds the
// words of the three arrays one after the other, last in the Feeble Files'
// file, and a load puts each back in its array.
TEST_F(AgosSaveTest, TheBitFlagsOfTheThreeArraysSaveAsOneRunOfWords) {
	std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, e);
	// Sixteen words in each array.
	ASSERT_EQ(3u * 16 * 16, e->bitFlagCount());
	e->changeBitFlag(5, 1);
	e->changeBitFlag(16 * 16 + 6, 1);
	e->changeBitFlag(32 * 16 + 15, 1);
	// Past the third array a flag reads clear and setting it changes nothing.
	e->changeBitFlag(48 * 16, 1);
	EXPECT_EQ(0, e->testBitFlag(48 * 16));

	ASSERT_TRUE(e->saveGame(1, "flags"));
	const std::vector<byte> save = saveBytes(e->saveFileName(1).c_str());
	ASSERT_GE(save.size(), 96u);
	const byte *words = save.data() + save.size() - 96;
	auto word = [&](unsigned n) { return (unsigned)(words[2 * n] << 8 | words[2 * n + 1]); };
	EXPECT_EQ(1u << 5, word(0));
	EXPECT_EQ(1u << 6, word(16));
	EXPECT_EQ(1u << 15, word(32));
	for (unsigned n = 0; n < 48; n++) {
		if (n % 16 != 0) {
			EXPECT_EQ(0u, word(n)) << n;
		}
	}

	for (unsigned n : { 5u, 16u * 16 + 6, 32u * 16 + 15 })
		e->changeBitFlag(n, 0);
	e->changeBitFlag(16 * 16 + 1, 1);
	Common::MemoryReadStream saved(save.data(), (uint32)save.size());
	ASSERT_TRUE(e->readSave(saved, false));
	for (unsigned n : { 5u, 16u * 16 + 6, 32u * 16 + 15 })
		EXPECT_EQ(1, e->testBitFlag(n)) << n;
	EXPECT_EQ(0, e->testBitFlag(16 * 16 + 1));
}

// The Puzzle Pack's save opcodes keep one slot: dimp saves whatever bit
// 110 says, the other three only while it is clear (swampy's file does
// not exist before its second case).
TEST_F(AgosSaveTest, ThePuzzlePackSavesItsOneSlotByItsOpcodes) {
	enum { opLet = 42, opBSet = 153, opBClear = 154, opSave = 132, opLoad = 133 };
	struct Case {
		int gameId;
		bool noSave;
		int restored;
	} cases[] = { { AGOS::kGameIdDimp, true, 77 }, { AGOS::kGameIdSwampy, true, 1 }, { AGOS::kGameIdSwampy, false, 77 } };
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = releaseRow(c.gameId);
		std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(row);
		ASSERT_NE(nullptr, e);
		Script code(row->gameType);
		if (c.noSave)
			code.op(opBSet).word(110);
		code.op(opLet).word(7).word(77).op(opSave).op(opLet).word(7).word(1);
		if (c.noSave)
			code.op(opBClear).word(110);
		code.op(opLoad).end();
		Database db(row->gameType);
		db.strings = { "" };
		db.item(2);
		db.subroutines = { { 101, { Line(code) } } };
		e = makeEngine(&_system, row);
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(e->readGameDatabase(in));
		e->runSubroutine(e->getSubroutineByID(101));
		EXPECT_EQ(c.restored, e->readVariable(7)) << c.gameId << (c.noSave ? " with bit 110" : "");
	}
}

// The Feeble Files saves from its oracle: the name typed into the slot's
// line (Enter ends it) is the save's description, variable 55 says it
// worked, and the load opcode brings the slot back.
TEST_F(AgosSaveTest, TheFeebleFilesSavesByTheOraclesNameEntry) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(row);
	ASSERT_NE(nullptr, e);
	e->setWindowTableEntry(3, e->openWindow(136, 103, 360, 105, 0, 0, 0x71));
	e->writeVariable(55, 1);
	e->writeVariable(7, 77);
	// The player types a key a wait.
	std::vector<int> keys = { 'a', 'b', 'x', 8, 13 };
	size_t next = 0;
	_system.setDelayHook([&](uint) {
		if (next < keys.size()) {
			_system.pushEvent(TestSystem::keyDown(keys[next], (uint16)keys[next]));
			next++;
		}
	});
	e->off_saveUserGame();
	EXPECT_EQ(0, e->readVariable(55)) << "saved";
	EXPECT_EQ("ab", std::string(e->saveCaption(1, 100).c_str()));
	e->writeVariable(7, 5);
	e->writeVariable(55, 1);
	e->off_loadUserGame();
	EXPECT_EQ(77, e->readVariable(7));
	// Escape leaves the slot alone and says so.
	keys = { 27 };
	next = 0;
	e->off_saveUserGame();
	EXPECT_EQ(27, e->readVariable(55));
	_system.setDelayHook(nullptr);
}

// The oracle lists the saved games from the newest down, each line a
// hyperlink whose number is 400 + its slot, numbered from 1. Flag 95 puts
// a line for the first free slot on top. While the oracle scrolls (flags
// 93 and 94) only the lines in view load their save; the others print on
// down to slot 0, where the count of slots runs out.
TEST_F(AgosSaveTest, TheOracleListsTheSavesAsHyperlinks) {
	struct Case {
		const char *what;
		unsigned flag;  // 0: none
		std::vector<uint16_t> links;
	} cases[] = {
		{ "the saves", 0, { 402, 401 } },
		{ "the free slot first", 95, { 403, 402, 401 } },
		{ "scrolling down, none in view", 93, { 402, 401, 400 } },
		{ "scrolling up, none in view", 94, { 402, 401, 400 } },
	};
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(row);
		ASSERT_NE(nullptr, e);
		ASSERT_TRUE(e->saveGame(1, "first"));
		ASSERT_TRUE(e->saveGame(2, "second"));
		// The game's first message went to window 0, as every game's does.
		e->setWindowTableEntry(0, e->openWindow(0, 0, 100, 30, 0, 0, 0x71));
		e->selectWindow(0);
		e->printMessageFormat("start ");
		AGOS::WindowRecord *oracle = e->openWindow(136, 103, 360, 105, 0, 0, 0x71);
		e->setWindowTableEntry(3, oracle);
		e->selectWindow(3);
		e->changeBitFlag(51, 1);
		if (c.flag)
			e->changeBitFlag(c.flag, 1);
		const bool scrolling = c.flag == 93 || c.flag == 94;
		if (scrolling)
			oracle->scrollY = 50;
		e->writeVariable(53, 700);
		e->off_listSaveGames();
		EXPECT_EQ(700 + c.links.size(), (size_t)e->readVariable(53)) << "a link a line";
		for (unsigned n = 0; n < c.links.size(); n++) {
			const AGOS::HitArea *ha = e->findHitArea(700 + n);
			ASSERT_NE(nullptr, ha) << n;
			EXPECT_EQ(c.links[n], ha->data) << n;
			// Lines out of view print no glyphs.
			if (!scrolling) {
				EXPECT_GT(ha->width, 0) << n;
				EXPECT_EQ(oracle->y + 15 * (n + 1), ha->y) << "line " << n + 1;
			}
		}
	}
}

TEST_F(AgosSaveTest, AQuickLoadBringsBackEachGamesDisplay) {
	// The floppy release: demos have no quick saves.
	std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(releaseRow(AGOS::kGameIdSimon1Dos, -1, 0x02));
	ASSERT_NE(nullptr, e);
	ASSERT_TRUE(e->saveGame(4, "quick"));
	_system.pushEvent(TestSystem::keyDown('4', '4', Common::KBD_CTRL));
	e->delay(1);
	// Simon's scripts redraw the display from flag 97 and subroutine 100.
	EXPECT_EQ(1, e->testBitFlag(97));
	EXPECT_EQ(100u, e->lastSubroutineId());
}

TEST_F(AgosSaveTest, TheFeebleFilesThePuzzlePackAndDemosHaveNoQuickSaves) {
	resetEngineEnvironment();
	Common::ConfigManager::instance().set("savepath", _saves.c_str(), Common::ConfigManager::kTransientDomain);
	const struct {
		int gameId, platform, features;
	} cases[] = {
		{ AGOS::kGameIdFeeble, Common::kPlatformWindows, -1 },
		{ AGOS::kGameIdSwampy, -1, -1 },
		{ AGOS::kGameIdSimon1Dos, -1, 0x82 },
	};
	for (const auto &c : cases) {
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(c.gameId, c.platform, c.features));
		ASSERT_NE(nullptr, e) << c.gameId;
		_system.pushEvent(TestSystem::keyDown('3', '3', Common::KBD_ALT));
		e->delay(1);
		EXPECT_TRUE(saveBytes(e->saveFileName(3).c_str()).empty()) << c.gameId;
	}
}

TEST_F(AgosSaveTest, TheFirstFreeSlotFollowsTheSavesThatExist) {
	std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(releaseRow(AGOS::kGameIdWaxworks));
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(1u, e->firstFreeSaveSlot());
	ASSERT_TRUE(e->saveGame(1, "one"));
	ASSERT_TRUE(e->saveGame(2, "two"));
	ASSERT_TRUE(e->saveGame(4, "four"));
	// Slot 4 lies past the gap at 3.
	EXPECT_EQ(3u, e->firstFreeSaveSlot());
}

TEST_F(AgosSaveTest, AFailedSaveOrLoadIsToldInTheGamesLanguage) {
	const struct {
		int gameId;
		const char *language;
		bool saving;
		const char *first, *second;
	} cases[] = {
		{ AGOS::kGameIdSimon1Dos, "en", true, "\r       Save failed.", "\r       Disk error." },
		{ AGOS::kGameIdSimon1Dos, "en", false, "\r       Load failed.", "\r     File not found." },
		{ AGOS::kGameIdSimon1Dos, "fr", false, "\r    Echec chargement", "\r  Fichier introuvable" },
		{ AGOS::kGameIdSimon1Dos, "de", true, "\r  Sicherung erfolglos.", "\rVersuche eine andere     Diskette." },
		// Each game's Russian font codes its own letters.
		{ AGOS::kGameIdSimon2, "ru", true, "\r   Mf sowrap+fts+.", "\r  Nzjb#a ejs#a." },
		{ AGOS::kGameIdSimon1Dos, "ru", true, "\r   Mf sowrap]fts].", "\r   Nzjb_a ejs_a." },
		// A language without texts of its own takes the English ones.
		{ AGOS::kGameIdSimon2, "hb", false, "\r       Load failed.", "\r     File not found." },
	};
	for (const auto &c : cases) {
		resetEngineEnvironment();
		Common::ConfigManager::instance().set("language", c.language);
		// A row of the game in that language: detection would pick no other.
		AGOS::AGOSGameDescription row = *releaseRow(c.gameId);
		row.desc.language = Common::parseLanguage(c.language);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, &row);
		ASSERT_NE(nullptr, e) << c.language;
		const char *const *lines = e->saveFailureLines(c.saving);
		EXPECT_STREQ(c.first, lines[0]) << c.gameId << " " << c.language;
		EXPECT_STREQ(c.second, lines[1]) << c.gameId << " " << c.language;
	}
}

TEST_F(AgosSaveTest, TheSaveListsSlotAreasAreEachGamesOwn) {
	const struct {
		int gameId;
		unsigned first, last;
	} cases[] = { { AGOS::kGameIdSimon2, 208, 213 }, { AGOS::kGameIdWaxworks, 200, 223 } };
	for (const auto &c : cases) {
		resetEngineEnvironment();
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(c.gameId));
		ASSERT_NE(nullptr, e);
		for (unsigned id = 199; id <= 224; id++)
			e->addHitArea(id, 0, 0, 10, 10, 0x20, 0, nullptr);
		e->disableSaveSlotAreas();
		for (unsigned id = 199; id <= 224; id++)
			EXPECT_EQ(id < c.first || id > c.last, e->isHitAreaEnabled(id)) << c.gameId << " " << id;
	}
}

// The early games' save list in window 4: slot areas 200 to 223 in rows of
// three (disabled until a save fills them), 224 for the next page, 225 to
// leave. Each step of the player comes on the twentieth wait after the one
// before: a click on an area, or a key.
class AgosSaveDialogTest : public AgosSaveTest {
protected:
	struct Step {
		int area;      // -1: a key
		byte key;
	};

	static int areaX(int id) { return 10 + ((id - 200) % 3) * 100; }
	static int areaY(int id) { return id >= 224 ? 180 : 10 + ((id - 200) / 3) * 20; }

	std::unique_ptr<AGOS::AGOSEngine> dialogGame(int gameId = AGOS::kGameIdElvira2) {
		std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(releaseRow(gameId));
		if (!e)
			return e;
		// Waxworks lists its saves in window 3, the others in window 4.
		e->setWindowTableEntry(gameId == AGOS::kGameIdWaxworks ? 3 : 4, e->openWindow(0, 0, 40, 8, 0, 0, 15));
		for (int id = 200; id <= 225; id++)
			e->addHitArea(id, id == 225 ? 100 : areaX(id), areaY(id), 20, 10, id < 224 ? 0x60 : 0x20, 0, nullptr);
		return e;
	}

	// Through the script's opcode, or the dialog itself.
	void play(AGOS::AGOSEngine *e, bool restore, const std::vector<Step> &steps, bool opcode = false) {
		size_t next = 0;
		unsigned delays = 0;
		_keyboardSeen = false;
		_system.setDelayHook([&](uint) {
			_keyboardSeen = _keyboardSeen || _system.getFeatureState(OSystem::kFeatureVirtualKeyboard);
			if (++delays % 20 != 0 || next == steps.size())
				return;
			const Step &s = steps[next++];
			if (s.area < 0) {
				_system.pushEvent(TestSystem::keyDown(s.key, s.key));
				_system.pushEvent(TestSystem::keyUp(s.key, s.key));
				return;
			}
			const int x = (s.area == 225 ? 100 : areaX(s.area)) + 5, y = areaY(s.area) + 5;
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)x, (int16)y));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)x, (int16)y));
		});
		if (opcode && restore)
			e->o_loadUserGame();
		else if (opcode)
			e->o_saveUserGame();
		else
			e->saveRestoreDialog(restore);
		_system.setDelayHook(nullptr);
		EXPECT_EQ(steps.size(), next);
	}

	bool _keyboardSeen = false;
};

TEST_F(AgosSaveDialogTest, AClickedSlotRestoresItsGame) {
	std::unique_ptr<AGOS::AGOSEngine> e = dialogGame();
	ASSERT_NE(nullptr, e);
	e->writeVariable(7, 11);
	ASSERT_TRUE(e->saveGame(1, "one"));
	e->writeVariable(7, 22);
	ASSERT_TRUE(e->saveGame(2, "two"));
	e->writeVariable(7, 0);
	// Slot 3 has no save: its area stays disabled and the click goes by.
	play(e.get(), true, { { 202, 0 }, { 201, 0 } });
	EXPECT_EQ(22, e->readVariable(7));
	EXPECT_FALSE(e->isHitAreaEnabled(201)) << "the list's areas go with the dialog";
}

TEST_F(AgosSaveDialogTest, ATypedNameGoesToANewSlotAndAClickKeepsTheSlotsCaption) {
	std::unique_ptr<AGOS::AGOSEngine> e = dialogGame();
	ASSERT_NE(nullptr, e);
	ASSERT_TRUE(e->saveGame(1, "one"));
	ASSERT_TRUE(e->saveGame(2, "two"));
	// Backspace takes the x back; keys below 32 are no letters.
	play(e.get(), false, { { -1, 'a' }, { -1, 'x' }, { -1, 8 }, { -1, 5 }, { -1, 'b' }, { -1, 13 } });
	EXPECT_EQ("ab", std::string(e->saveCaption(3).c_str()));
	EXPECT_EQ("one", std::string(e->saveCaption(1).c_str()));

	e->writeVariable(7, 33);
	play(e.get(), false, { { 200, 0 } });
	EXPECT_EQ("one", std::string(e->saveCaption(1).c_str()));
	e->writeVariable(7, 0);
	ASSERT_TRUE(e->loadGame(e->saveFileName(1).c_str(), false));
	EXPECT_EQ(33, e->readVariable(7));

	// The end area leaves without saving.
	play(e.get(), false, { { 225, 0 } });
	EXPECT_EQ("", std::string(e->saveCaption(4).c_str()));
}

// Paging the list starts the typed name again: only what is typed after
// the page goes into the new slot, and the eight letters count from there.
TEST_F(AgosSaveDialogTest, PagingTheListStartsTheTypedNameAgain) {
	std::unique_ptr<AGOS::AGOSEngine> e = dialogGame();
	ASSERT_NE(nullptr, e);
	play(e.get(), false, { { -1, 'a' }, { -1, 'b' }, { 224, 0 }, { -1, 'c' }, { -1, 13 } });
	EXPECT_EQ("c", std::string(e->saveCaption(1).c_str()));

	e = dialogGame();
	ASSERT_NE(nullptr, e);
	std::vector<Step> steps;
	for (char c : std::string("abcdef"))
		steps.push_back({ -1, (byte)c });
	steps.push_back({ 224, 0 });
	for (char c : std::string("ABCDEFGH"))
		steps.push_back({ -1, (byte)c });
	steps.push_back({ -1, 13 });
	play(e.get(), false, steps);
	// Slot 1 holds the first save: the new name goes to slot 2.
	EXPECT_EQ("ABCDEFGH", std::string(e->saveCaption(2).c_str()));
}

TEST_F(AgosSaveDialogTest, PagingPastTheLastSaveComesBackToTheFirstAndWaxworksAsksBeforeOverwriting) {
	std::unique_ptr<AGOS::AGOSEngine> e = dialogGame();
	ASSERT_NE(nullptr, e);
	e->writeVariable(7, 22);
	ASSERT_TRUE(e->saveGame(2, "two"));
	e->writeVariable(7, 0);
	// The next page would start past the last save: the list starts again.
	// The script's opcode shows the handheld's keyboard while it runs.
	play(e.get(), true, { { 224, 0 }, { 201, 0 } }, true);
	EXPECT_TRUE(_keyboardSeen);
	EXPECT_FALSE(_system.getFeatureState(OSystem::kFeatureVirtualKeyboard));
	EXPECT_EQ(22, e->readVariable(7));

	// Its script answers in variable 253 that the slot stays as it is.
	e = dialogGame(AGOS::kGameIdWaxworks);
	ASSERT_NE(nullptr, e);
	ASSERT_TRUE(e->saveGame(1, "one"));
	e->writeVariable(253, 1);
	play(e.get(), false, { { 200, 0 }, { -1, 'w' }, { -1, 13 } });
	EXPECT_EQ("one", std::string(e->saveCaption(1).c_str()));
	EXPECT_EQ("w", std::string(e->saveCaption(2).c_str()));
}

// Simon's save list in the current window: six rows, areas 208 to 213 for
// the rows, 205 to leave, 206 and 207 to page back and on. Before each step
// the test notes which rows take a click and where the text cursor stands.
class AgosSimonSaveDialogTest : public AgosSaveTest {
protected:
	struct Step {
		int area;  // -1: a key
		byte key;
	};

	std::unique_ptr<AGOS::AGOSEngine> simonGame(const char *language = "en") {
		// The engine keeps its row.
		_row = *releaseRow(AGOS::kGameIdSimon1Dos);
		_row.desc.language = Common::parseLanguage(language);
		std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(&_row, language);
		if (!e)
			return nullptr;
		_window = e->openWindow(0, 0, 40, 8, 0, 3, 15);
		e->setWindowTableEntry(1, _window);
		e->selectWindow(1);
		for (int id = 205; id <= 213; id++)
			e->addHitArea(id, areaX(id), kAreaY, 20, 10, id >= 208 ? 0x60 : 0x20, 0, nullptr);
		return e;
	}

	static int areaX(int id) { return 10 + (id - 205) * 30; }

	void play(AGOS::AGOSEngine *e, bool restore, const std::vector<Step> &steps) {
		size_t next = 0;
		unsigned delays = 0;
		_rows.clear();
		_cursors.clear();
		_system.setDelayHook([&](uint) {
			if (++delays % 20 != 0 || next == steps.size())
				return;
			std::string rows;
			for (unsigned id = 208; id <= 213; id++)
				rows += e->isHitAreaEnabled(id) ? '1' : '0';
			_rows.push_back(rows);
			_cursors.push_back(std::to_string(_window->textColumn) + "." + std::to_string(_window->textColumnOffset));
			const Step &s = steps[next++];
			if (s.area < 0) {
				_system.pushEvent(TestSystem::keyDown(s.key, s.key));
				_system.pushEvent(TestSystem::keyUp(s.key, s.key));
				return;
			}
			const int16 x = (int16)(areaX(s.area) + 5), y = kAreaY + 5;
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, y));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, y));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, x, y));
		});
		e->saveRestoreDialog(restore);
		_system.setDelayHook(nullptr);
		EXPECT_EQ(steps.size(), next);
	}

	static std::vector<Step> typed(const std::string &keys) {
		std::vector<Step> steps;
		for (char c : keys)
			steps.push_back({ -1, (byte)c });
		return steps;
	}

	static const int16 kAreaY = 150;
	AGOS::AGOSGameDescription _row;
	AGOS::WindowRecord *_window = nullptr;
	std::vector<std::string> _rows, _cursors;
};

TEST_F(AgosSimonSaveDialogTest, TheRestoreListPagesBySixAndARowRestoresItsSlot) {
	std::unique_ptr<AGOS::AGOSEngine> e = simonGame();
	ASSERT_NE(nullptr, e);
	for (unsigned slot = 1; slot <= 8; slot++) {
		e->writeVariable(7, (int16)(slot * 10));
		ASSERT_TRUE(e->saveGame(slot, "game"));
	}
	e->writeVariable(7, 0);
	// Saves 1 to 8: the last page starts at slot 4, five rows long; there
	// paging on and a click on the sixth, empty row go by, and paging back
	// stops at slot 1.
	play(e.get(), true, { { 207, 0 }, { 207, 0 }, { 213, 0 }, { 206, 0 }, { 206, 0 }, { 212, 0 } });
	const std::vector<std::string> rows = { "111111", "111110", "111110", "111110", "111111", "111111" };
	EXPECT_EQ(rows, _rows);
	EXPECT_EQ(50, e->readVariable(7)) << "row 4 of the first page is slot 5";
	for (unsigned id = 208; id <= 213; id++)
		EXPECT_FALSE(e->isHitAreaEnabled(id)) << "the rows' areas go with the dialog";

	// The end area restores nothing.
	e->writeVariable(7, 0);
	play(e.get(), true, { { 205, 0 } });
	EXPECT_EQ(0, e->readVariable(7));
}

TEST_F(AgosSimonSaveDialogTest, ATypedNameSavesIntoTheChosenRowAfterItsCaption) {
	std::unique_ptr<AGOS::AGOSEngine> e = simonGame();
	ASSERT_NE(nullptr, e);
	ASSERT_TRUE(e->saveGame(1, "lil"));
	ASSERT_TRUE(e->saveGame(2, "two"));
	// Rows " 1.lil", " 2.two" and the empty " 3.". The chosen row is held
	// down; choosing another row gives it back and edits that row's
	// caption, the cursor after it (" 1.lil": 3 * 6 + 3 * 4 = 30 pixels).
	std::vector<Step> steps = { { 210, 0 } };
	for (const Step &k : typed("ax\b\x05"))
		steps.push_back(k);
	steps.push_back({ 208, 0 });
	for (const Step &k : typed("z\r"))
		steps.push_back(k);
	play(e.get(), false, steps);
	ASSERT_EQ(8u, _rows.size());
	EXPECT_EQ("111000", _rows[0]);
	EXPECT_EQ("110000", _rows[1]);
	EXPECT_EQ("011000", _rows[6]);
	EXPECT_EQ("3.6", _cursors[6]);
	EXPECT_EQ("lilz", std::string(e->saveCaption(1, 18).c_str()));
	EXPECT_FALSE(e->saveExists(3)) << "the name typed into row 3 was left";

	// A name takes at most 17 characters, into the empty row's slot.
	steps = { { 210, 0 } };
	for (const Step &k : typed("abcdefghijklmnopqrs\r"))
		steps.push_back(k);
	play(e.get(), false, steps);
	EXPECT_EQ("abcdefghijklmnopq", std::string(e->saveCaption(3, 18).c_str()));
}

TEST_F(AgosSimonSaveDialogTest, AFullPageStillPagesOnToTheEmptyRowAndPagingEndsTheEdit) {
	std::unique_ptr<AGOS::AGOSEngine> e = simonGame();
	ASSERT_NE(nullptr, e);
	for (unsigned slot = 1; slot <= 6; slot++)
		ASSERT_TRUE(e->saveGame(slot, "game"));
	// The list opens on slots 3 to 6 and the empty 7. Paging back during an
	// edit ends it, so the Enter typed there saves nothing; slots 1 to 6
	// fill the page with no save after them, and it still pages on.
	play(e.get(), false, { { 212, 0 }, { -1, 'k' }, { 206, 0 }, { -1, 13 }, { 207, 0 }, { 212, 0 }, { -1, 'n' }, { -1, 13 } });
	const std::vector<std::string> rows = { "111110", "111100", "111100", "111111", "111111", "111110", "111100", "111100" };
	EXPECT_EQ(rows, _rows);
	EXPECT_EQ("n", std::string(e->saveCaption(7, 18).c_str()));
	EXPECT_EQ("game", std::string(e->saveCaption(1, 18).c_str()));
}

TEST_F(AgosSimonSaveDialogTest, TheHebrewKeyboardTypesItsLetters) {
	const struct {
		const char *language;
		std::string keys, caption;
		unsigned slot;  // each case into the empty row after the last
	} cases[] = {
		// Keys from 128 are no letters in English.
		{ "en", "aT,\x90", "aT,", 1 },
		// Latin keys stand for Hebrew ones; keys from 128 lower by 64, and
		// 155 on are refused.
		{ "hb", "aT,<@\x90\xA0" "1", "Y@ZZ#P1", 2 },
	};
	for (const auto &c : cases) {
		std::unique_ptr<AGOS::AGOSEngine> e = simonGame(c.language);
		ASSERT_NE(nullptr, e);
		std::vector<Step> steps = { { 207 + (int)c.slot, 0 } };
		for (const Step &k : typed(c.keys + "\r"))
			steps.push_back(k);
		play(e.get(), false, steps);
		EXPECT_EQ(c.caption, std::string(e->saveCaption(c.slot, 18).c_str())) << c.language;
	}
}

// The Hebrew list puts a "0" before the tens of a listed save's number; the
// empty row to type into shows its number plain, and the cursor follows it.
TEST_F(AgosSimonSaveDialogTest, TheHebrewEmptyRowShowsItsNumberPlain) {
	std::unique_ptr<AGOS::AGOSEngine> e = simonGame("hb");
	ASSERT_NE(nullptr, e);
	for (unsigned slot = 1; slot <= 9; slot++)
		ASSERT_TRUE(e->saveGame(slot, "game"));
	// Slots 6 to 9, then the empty 10 in the fifth row; right to left, the
	// cursor stands 6 pixels into the third column after "10." (18 pixels).
	play(e.get(), false, { { 212, 0 }, { -1, 'a' }, { -1, 13 } });
	ASSERT_EQ(3u, _cursors.size());
	EXPECT_EQ("3.6", _cursors[1]);
	EXPECT_EQ("Y", std::string(e->saveCaption(10, 18).c_str()));
}

TEST_F(AgosSimonSaveDialogTest, TheTextCursorFollowsEachCharacterInTheFillColour) {
	std::unique_ptr<AGOS::AGOSEngine> e = simonGame();
	ASSERT_NE(nullptr, e);
	const byte *front = e->getFrontBuf();
	const unsigned pitch = 320;
	// After a letter the narrow cursor (4 pixels) in the fill colour 3, the
	// text position where the next letter goes: right after the first.
	_window->textColumn = 1;
	e->putCharWithCursor(_window, 'A');
	EXPECT_EQ(1u, _window->textColumn);
	EXPECT_EQ(6u, _window->textColumnOffset);
	EXPECT_EQ(1u, _window->textLength);
	for (unsigned x = 14; x < 19; x++)
		EXPECT_EQ(x < 18, front[3 * pitch + x] == 3) << x;
	unsigned letter = 0;
	for (unsigned y = 0; y < 8; y++)
		for (unsigned x = 8; x < 14; x++)
			letter += front[y * pitch + x] == 15;
	EXPECT_GT(letter, 0u);
	// A backspace goes back over the A and covers it with the full cursor.
	e->putCharWithCursor(_window, 8, 'A');
	EXPECT_EQ(0u, _window->textLength);
	for (unsigned y = 0; y < 8; y++)
		for (unsigned x = 8; x < 14; x++)
			EXPECT_EQ(3, front[y * pitch + x]) << x << "," << y;
}

} // namespace

namespace {

// A save that ends before its last field fails whole, and the warning says
// the load failed, in every layout.
TEST_F(AgosSaveTest, ASaveCutShortWarnsThatTheLoadFailed) {
	struct Case {
		int gameId;
		size_t cut;  // bytes taken off the end
	} cases[] = {
		{ AGOS::kGameIdElvira1, 1 },
		{ AGOS::kGameIdElvira2, 1 },
		{ AGOS::kGameIdSimon1Dos, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameId);
		std::unique_ptr<AGOS::AGOSEngine> e = oneRoomGame(releaseRow(c.gameId, Common::kPlatformPC));
		ASSERT_NE(nullptr, e);
		ASSERT_TRUE(e->saveGame(1, "cut"));
		std::vector<byte> bytes = saveBytes(e->saveFileName(1).c_str());
		ASSERT_GT(bytes.size(), c.cut);
		bytes.resize(bytes.size() - c.cut);
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		testing::internal::CaptureStderr();
		const bool loaded = e->readSave(in, false);
		const std::string warned = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(loaded);
		EXPECT_NE(std::string::npos, warned.find("load failed")) << warned;
	}
}

} // namespace
