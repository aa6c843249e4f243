// Saved games: the file, the restore, and the refusals.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/events.h"
#include "common/savefile.h"
#include "common/system.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/picture.h"
#include "test/engines/agi/agi_rig.h"
#include "test/support/debug_capture.h"
#include "test/support/failing_saves.h"

#include <string.h>
#include <utility>
#include <vector>

using namespace AgiFixture;

namespace {

// Builds the small game most tests here start from. Logic 3 adds one to variable 40 and returns,
// picture 1 fills the screen from its corner with colour 2, and view 1 has two cels of different
// size (4x4, then 5x5), so a restored cel number can be told by its width. Without objects the
// save has its base size of 11966 bytes.
GameSpec saveGameSpec(bool withObjects = true) {
	GameSpec game;
	game.logics[0].code = { 0x00 };
	game.logics[3].code = { 0x01, 40, 0x00 };
	game.pictures[1] = { 0xF0, 2, 0xF8, 0, 0, 0xFF };
	ViewSpec view;
	view.loops.push_back({ { solidCel(4, 4, 9), solidCel(5, 5, 10) } });
	game.views[1] = view;
	if (withObjects)
		game.objects = { { "lamp", 0 }, { "rope", 4 } };
	return game;
}

// Owns a written game and the engine made from it, with the game state set up but no game loop
// running, so a test can call saveGame and loadGame directly. The engine pointer stays null when
// creation fails; tests assert on it before going on.
struct SaveRig {
	explicit SaveRig(bool withObjects = true) {
		rig.write(saveGameSpec(withObjects));
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm)
			vm->initGameState();
		testing::internal::GetCapturedStdout();
	}
	// Reads in blocks of 1024 bytes until a read gives none. A file that does not open gives an
	// empty vector, so callers check the size before they look at fixed offsets.
	std::vector<byte> readBack(const char *name) {
		std::vector<byte> bytes;
		Common::InSaveFile *in = g_system->getSavefileManager()->openForLoading(name);
		if (!in)
			return bytes;
		byte b[1024];
		uint32 n;
		while ((n = in->read(b, sizeof(b))) > 0)
			bytes.insert(bytes.end(), b, b + n);
		delete in;
		return bytes;
	}
	// Puts arbitrary bytes in a slot, past saveGame, so that loadGame can be given files the
	// engine would not write itself.
	void writeRaw(const char *name, const std::vector<byte> &bytes) {
		Common::OutSaveFile *out = g_system->getSavefileManager()->openForSaving(name);
		out->write(bytes.data(), (uint32)bytes.size());
		out->finalize();
		delete out;
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
};

TEST(AgiSaveTest, AnEmptyGameSavesTheFixedLayout) {
	SaveRig r(false);
	ASSERT_TRUE(r.vm);
	r.vm->_firstSlot = 5;
	// The extension is the first slot shown plus the line asked for: 5 + 0 gives 005.
	EXPECT_STREQ("kq1.005", r.vm->makeSaveFileName(0));
	strcpy(r.vm->_game.id, "KQ1");
	ASSERT_EQ(Agi::errOK, r.vm->saveGame("kq1.005", "My game"));
	std::vector<byte> file = r.readBack("kq1.005");
	// The size pins the whole layout: no object locations, an empty drawing log with its one-byte
	// end mark, and a two-byte palette number last. Later tests add to this base, 2 bytes per
	// object and 15 per log entry.
	ASSERT_EQ(11966u, file.size());
	EXPECT_EQ(0, memcmp(file.data(), "AGI:", 4));
	EXPECT_STREQ("My game", (const char *)file.data() + 4);
	// Byte 35 is the version, straight after the 4-byte tag and the 31-byte description (4 + 31 =
	// 35).
	EXPECT_EQ(3, file[35]);
	// "gameIDX" and its terminator under the id: "KQ1", its terminator, "IDX", 0.
	EXPECT_EQ(0, memcmp(file.data() + 37, "KQ1\0IDX", 8));
}

// A save whose file does not open, takes no bytes or fails when finished
// answers 4, which the save dialog and the quick save turn into "Game NOT
// saved."; the old file of the slot stays.
TEST(AgiSaveTest, ASaveThatIsNotWrittenAnswersFourAndKeepsTheOldFile) {
	const struct Case {
		FailingSaves::Failure failure;
		const char *warning;
	} cases[] = {
		{ FailingSaves::kOpenFails, "Can't create file 'kq1.005', game not saved" },
		{ FailingSaves::kWriteFails, "Can't write file 'kq1.005'. (Disk full?)" },
		{ FailingSaves::kFinishFails, "Can't write file 'kq1.005'. (Disk full?)" },
	};
	for (const Case &c : cases) {
		// Declared before the rig, so it is destroyed after it and outlives the engine that may
		// still point to it.
		FailingSaves failing;
		failing.failure = c.failure;
		// Twelve marker bytes stand for the slot's earlier save. They must be unchanged after the
		// failed save, even where writing had begun.
		failing.files["kq1.005"] = std::vector<byte>(12, 'o');
		GameRig rig;
		rig.write(saveGameSpec());
		Common::SaveFileManager *own = rig.system().getSavefileManager();
		// The failing manager is installed only while the engine is created. The failures
		// therefore reach saveGame through the manager the engine took at creation, not through
		// one looked up at save time.
		rig.system().setSavefileManager(&failing);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		testing::internal::GetCapturedStdout();
		// Put back before the assertion below, which may leave the test: the system must not keep
		// a pointer to the local manager.
		rig.system().setSavefileManager(own);
		ASSERT_TRUE(vm);
		vm->initGameState();
		testing::internal::CaptureStderr();
		EXPECT_EQ(Agi::errBadFileOpen, vm->saveGame("kq1.005", "lost")) << c.warning;
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
		EXPECT_EQ(std::vector<byte>(12, 'o'), failing.files["kq1.005"]);
	}
}

// The id is copied over an 8-byte template, so a short id leaves template bytes behind its
// terminator, seven letters leave room for just the terminator, and eight leave none. The check
// must cope with all three, including a field that is not terminated.
TEST(AgiSaveTest, TheGameIdFieldAndItsCheck) {
	struct Case {
		const char *name;
		const char *id;
		const char *field;  // the 8 bytes at offset 37
		const char *otherId;
	};
	const Case cases[] = {
		{ "short id over the template", "KQ1", "KQ1\0IDX\0", "KQ2" },
		{ "id of seven", "ABCDEFG", "ABCDEFG\0", "ABCDEFX" },
		{ "id of eight fills the field", "ABCDEFGH", "ABCDEFGH", "ABCDEFGX" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SaveRig r(false);
		ASSERT_TRUE(r.vm);
		strcpy(r.vm->_game.id, c.id);
		testing::internal::CaptureStdout();
		ASSERT_EQ(Agi::errOK, r.vm->saveGame("kq1.006", "id"));
		testing::internal::GetCapturedStdout();
		std::vector<byte> file = r.readBack("kq1.006");
		ASSERT_EQ(11966u, file.size());
		EXPECT_EQ(0, memcmp(file.data() + 37, c.field, 8));
		testing::internal::CaptureStdout();
		EXPECT_EQ(Agi::errOK, r.vm->loadGame("kq1.006", true));
		// The other ids differ from the saved one in their last letter alone, so a comparison that
		// stops a byte early would accept the file. With the id check off the same file must load.
		strcpy(r.vm->_game.id, c.otherId);
		EXPECT_EQ(Agi::errBadFileOpen, r.vm->loadGame("kq1.006", true));
		EXPECT_EQ(Agi::errOK, r.vm->loadGame("kq1.006", false));
		testing::internal::GetCapturedStdout();
	}
}

// Sets up state, saves it, changes all of it and restores. A value that loadGame skipped would
// keep its changed form and fail its check.
TEST(AgiSaveTest, RestoreBringsBackTheGame) {
	SaveRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	testing::internal::CaptureStdout();
	vm->setVar(0, 3);
	vm->setVar(40, 77);
	vm->setFlag(150, 1);
	vm->setObjectLocation(0, 255);
	vm->loadGameResource(Agi::kResourceLogic, 3);
	vm->loadGameResource(Agi::kResourcePicture, 1);
	vm->loadGameResource(Agi::kResourceView, 1);
	vm->_picture->decodePicture(1, 1);
	Agi::ViewTableEntry &v = vm->_game.viewTable[2];
	v.entry = 2;
	// The view has to be loaded before setView, and setView has to come before setCel, which picks
	// a cel of the loop now set. Cel 1 is the 5x5 one, hence the width of 5 expected after the
	// restore.
	vm->setView(&v, 1);
	vm->setCel(&v, 1);
	v.xPos = 30;
	v.yPos = 90;
	strcpy(vm->_game.strings[3], "remember me");
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(Agi::errOK, vm->saveGame("kq1.005", "before"));

	testing::internal::CaptureStdout();
	vm->setVar(0, 9);
	vm->setVar(40, 1);
	vm->setFlag(150, 0);
	vm->setObjectLocation(0, 7);
	// Logic 3 and view 1 are dropped so that their loaded flags after the restore show that
	// loadGame loaded them again.
	vm->unloadGameResource(Agi::kResourceLogic, 3);
	vm->unloadGameResource(Agi::kResourceView, 1);
	// Blanks the picture to 0x4F, priority 4 and colour 15. The buffer takes 160 * 168 = 26880
	// bytes, more than the whole save, so the 0x42 checked at the end (priority 4, colour 2) has
	// to come from drawing picture 1 again.
	memset(vm->_game.sbuf, 0x4F, 160 * 168);
	strcpy(vm->_game.strings[3], "");
	int result = vm->loadGame("kq1.005", true);
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(Agi::errOK, result);
	EXPECT_EQ(3, vm->getVar(0));
	EXPECT_EQ(77, vm->getVar(40));
	EXPECT_EQ(1, vm->getFlag(150));
	EXPECT_EQ(1, vm->getFlag(Agi::fRestoreJustRan));
	EXPECT_EQ(255, vm->objectLocation(0));
	EXPECT_STREQ("remember me", vm->_game.strings[3]);
	EXPECT_TRUE(vm->_game.dirLogic[3].flags & Agi::kResLoaded);
	EXPECT_TRUE(vm->_game.dirView[1].flags & Agi::kResLoaded);
	EXPECT_EQ(1, vm->_game.viewTable[2].currentCel);
	EXPECT_EQ(5, vm->_game.viewTable[2].xSize);
	EXPECT_EQ(30, vm->_game.viewTable[2].xPos);
	// The picture came back through the drawing log.
	EXPECT_EQ(0x42, vm->_game.sbuf[80 * 160 + 80]);
}

// The drawing log grows with every view added to the picture while a room
// lasts; a save holding a long log comes back whole, or the game would
// write saves it then refuses to restore.
TEST(AgiSaveTest, ALongDrawingLogIsRestoredWhole) {
	SaveRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	enum { kEntries = 25000 };
	vm->clearDrawingLog();
	// The x position runs from 10 to 109 and repeats, so it stays inside the 160 columns however
	// many entries are logged.
	for (int i = 0; i < kEntries; i++)
		vm->logDrawing(Agi::kDrawingAddToPicture, 1, 0, 0, 10 + i % 100, 100, 15, 4);
	ASSERT_EQ(Agi::errOK, vm->saveGame("kq1.005", "long log"));
	// Each entry takes 15 bytes, a type byte and seven 16-bit values, so 25000 of them add 375000
	// bytes. The 2 * 2 is the locations of the game's two objects.
	EXPECT_EQ(11966u + 2 * 2 + 15u * kEntries, r.readBack("kq1.005").size());
	// Emptied so that the count checked at the end can come only from the file.
	vm->clearDrawingLog();
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	const int result = vm->loadGame("kq1.005", true);
	const std::string err = testing::internal::GetCapturedStderr();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Agi::errOK, result) << err;
	EXPECT_EQ(kEntries, vm->drawingLogCount());
}

TEST(AgiSaveTest, TheGameStateAndTheLogicsStartsComeBack) {
	SaveRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	Agi::GameState &g = vm->_game;
	testing::internal::CaptureStdout();
	vm->loadGameResource(Agi::kResourceLogic, 3);
	// Logic 3 was left by set.scan.start on its return byte.
	g.logics[3].startIP = 4;
	// One row per integer field, with a pointer into the live game state, so the same table sets,
	// scrambles and checks. The saved and scrambled values of a row must differ, or a field that
	// is not restored would pass unnoticed.
	struct Field {
		const char *name;
		int *field;
		int saved, scrambled;
	};
	const Field fields[] = {
		{ "horizon", &g.horizon, 50, 36 },
		{ "status row", &g.lineStatus, 1, 0 },
		{ "input row", &g.lineUserInput, 20, 22 },
		{ "minimum print row", &g.lineMinPrint, 2, 0 },
		{ "input mode", &g.inputMode, Agi::kInputNone, Agi::kInputNormal },
		{ "player control", &g.playerControl, 1, 0 },
		{ "status line", &g.statusLine, 1, 0 },
		{ "clock", &g.clockEnabled, 0, 1 },
		{ "exit all logics", &g.exitAllLogics, 1, 0 },
		{ "picture shown", &g.pictureShown, 1, 0 },
		{ "game flags", &g.gameFlags, 0x1234, 0 },
		{ "input enabled", &g.inputEnabled, 1, 0 },
		{ "graphics mode", &g.gfxMode, 0, 1 },
	};
	for (const Field &f : fields)
		*f.field = f.saved;
	g.cursorChar = '>';
	g.colorFg = 14;
	g.colorBg = 1;
	g.priTable[100] = 13;
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(Agi::errOK, vm->saveGame("kq1.004", "state"));

	for (const Field &f : fields)
		*f.field = f.scrambled;
	g.cursorChar = '_';
	g.colorFg = 15;
	g.colorBg = 0;
	g.priTable[100] = 9;
	// Offset 2 is the start of the code; the restore has to bring back 4.
	g.logics[3].startIP = 2;
	testing::internal::CaptureStdout();
	const int result = vm->loadGame("kq1.004", true);
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(Agi::errOK, result);
	for (const Field &f : fields)
		EXPECT_EQ(f.saved, *f.field) << f.name;
	EXPECT_EQ('>', g.cursorChar);
	EXPECT_EQ(14u, g.colorFg);
	EXPECT_EQ(1u, g.colorBg);
	EXPECT_EQ(13, g.priTable[100]);
	EXPECT_EQ(4, g.logics[3].startIP);
	// The restored game draws its prompt anew.
	EXPECT_EQ(0, g.hasPrompt);
	// The next run of logic 3 starts at its return: variable 40 stays.
	vm->setVar(40, 0);
	// Run from offset 4, the logic returns without reaching its increment. Had the start been left
	// at 2, variable 40 would become 1.
	EXPECT_EQ(1, vm->executeLogic(3));
	EXPECT_EQ(0, vm->getVar(40));
}

// Every case file is made from one good save, so a case differs from a loadable file in a single
// respect and its result can be put down to that.
TEST(AgiSaveTest, BadFilesAreRefusedAndLeaveTheGameAsItWas) {
	SaveRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	strcpy(vm->_game.id, "KQ1");
	testing::internal::CaptureStdout();
	ASSERT_EQ(Agi::errOK, vm->saveGame("kq1.001", "good"));
	std::vector<byte> good = r.readBack("kq1.001");
	testing::internal::GetCapturedStdout();

	// 2000 bytes reach past the header, id and object locations but end well short of the full
	// 11970, so the file passes the early checks and fails later on.
	std::vector<byte> cut(good.begin(), good.begin() + 2000);
	std::vector<byte> other = good;
	// Overwrites the first four bytes of the id field with a different id and its terminator; the
	// template bytes after it do not matter to the comparison.
	memcpy(other.data() + 37, "SQ2\0", 4);
	std::vector<byte> garbage = { 'N', 'O', 'P', 'E' };
	// Version 2 files end with the drawing log; later versions only warn.
	std::vector<byte> version2(good.begin(), good.end() - 2);
	// The shortened copy lacks the two-byte palette number, so the version byte must say 2 for the
	// reader to accept the end it finds.
	version2[35] = 2;
	std::vector<byte> version4 = good;
	version4[35] = 4;
	// A long log with no end record: the file ends before the log does.
	std::vector<byte> hugeLog(good.begin(), good.end() - 3);  // drops the log end and the palette
	// Adds 30000 records of a type byte and 14 zero bytes, the size of a real entry, and then
	// nothing. The reader gets to the end of the file while still expecting a record or the end
	// mark.
	for (int i = 0; i < 30000; i++) {
		hugeLog.push_back(1);
		hugeLog.insert(hugeLog.end(), 14, 0);
	}
	struct Case {
		const char *name;
		std::vector<byte> bytes;
		bool checkId;
		int result;
	};
	const Case cases[] = {
		{ "cut short", cut, true, Agi::errBadFileOpen },
		{ "another game", other, true, Agi::errBadFileOpen },
		{ "another game at start-up", other, false, Agi::errOK },
		{ "not a save", garbage, true, Agi::errBadFileOpen },
		{ "a drawing log the file cuts short", hugeLog, true, Agi::errBadFileOpen },
		{ "version 2 without a palette number", version2, true, Agi::errOK },
		{ "a later version", version4, true, Agi::errOK },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The good save was taken before variable 60 was set, so it holds 0. After a load the
		// variable tells the outcome: 0 when the file was taken, still 123 when it was refused and
		// the running game had to stay untouched.
		vm->setVar(60, 123);
		r.writeRaw("kq1.002", c.bytes);
		testing::internal::CaptureStdout();
		EXPECT_EQ(c.result, vm->loadGame("kq1.002", c.checkId));
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(c.result == Agi::errOK ? 0 : 123, vm->getVar(60));
	}
	// No file exists for slot 77, which gives the same error as a file that is refused.
	EXPECT_EQ(Agi::errBadFileOpen, vm->loadGame("kq1.077", true));
	// The chooser lists what it finds.
	vm->_firstSlot = 0;
	char description[40];
	vm->readSlotDescription(1, description, true);
	EXPECT_STREQ("good", description);
	r.writeRaw("kq1.003", garbage);
	vm->readSlotDescription(3, description, true);
	EXPECT_STREQ("(corrupt file)", description);
	vm->readSlotDescription(9, description, true);
	EXPECT_STREQ("        (empty slot)", description);
}

TEST(AgiSaveTest, ARestoredObjectCountBecomesTheGamesCount) {
	SaveRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	ASSERT_EQ(2, vm->_game.numObjects);
	testing::internal::CaptureStdout();
	// Location 255 gives object 0 the bytes 0, 255 in the file, a value that differs from both the
	// game's own 0 and the 7 set before each load.
	vm->setObjectLocation(0, 255);
	ASSERT_EQ(Agi::errOK, vm->saveGame("kq1.004", "two"));
	const std::vector<byte> two = r.readBack("kq1.004");
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(11966u + 2 * 2, two.size());
	// The same save with another count and the locations that go with it.
	auto withCount = [&](uint16 count, std::vector<byte> locations) {
		// The count is stored high byte first at 538 and 539, with two bytes per object from 540
		// on. The two original locations (4 bytes) are replaced by the given ones: a count of 3
		// with six bytes makes a file two bytes longer. The count and the list are deliberately
		// independent, so a count can promise more than the file holds.
		std::vector<byte> file = two;
		file[538] = count >> 8;
		file[539] = count & 0xFF;
		file.erase(file.begin() + 540, file.begin() + 544);
		file.insert(file.begin() + 540, locations.begin(), locations.end());
		return file;
	};
	// Gives back the result together with the text of the warnings, since several cases succeed
	// and yet must warn.
	auto load = [&](const char *name) {
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		const int result = vm->loadGame(name, true);
		const std::string err = testing::internal::GetCapturedStderr();
		testing::internal::GetCapturedStdout();
		return std::make_pair(result, err);
	};
	// The count is read as a signed 16-bit number, so 0xFFFF is -1 and is taken as 0. A count of
	// 30000 would need 60000 bytes, far more than the file has, so that load fails and the game
	// keeps its two objects.
	struct Case {
		const char *name;
		std::vector<byte> file;
		int result, objects;
		const char *warning;
	};
	const Case cases[] = {
		{ "fewer objects than the game", withCount(1, { 0, 255 }), Agi::errOK, 1, "holds 1 objects" },
		{ "more objects than the game", withCount(3, { 0, 255, 0, 4, 0, 9 }), Agi::errOK, 3, "holds 3 objects" },
		{ "a negative count", withCount(0xFFFF, {}), Agi::errOK, 0, "holds -1 objects; read as 0" },
		{ "a count the file cannot hold", withCount(30000, { 0, 255, 0, 4 }), Agi::errBadFileOpen, 2, "cut short" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		vm->setObjectLocation(0, 7);
		r.writeRaw("kq1.005", c.file);
		const auto got = load("kq1.005");
		EXPECT_EQ(c.result, got.first);
		EXPECT_NE(std::string::npos, got.second.find(c.warning)) << got.second;
		EXPECT_EQ(c.objects, vm->_game.numObjects);
		// Asserted rather than expected, because the checks below index the object list by this
		// count.
		ASSERT_LE((size_t)vm->_game.numObjects, vm->_objects.size());
		// With no objects there is no object 0 to ask, and after a refused load it still has the 7
		// set above.
		if (c.result == Agi::errOK && c.objects > 0) {
			EXPECT_EQ(255, vm->objectLocation(0));
		}
		// An object new to the game has its saved location and no name; the
		// game's own keep theirs.
		if (c.objects == 3) {
			EXPECT_EQ(9, vm->objectLocation(2));
			EXPECT_STREQ("", vm->objectName(2));
			EXPECT_STREQ("lamp", vm->objectName(0));
		}
		// Back to the game's own two objects, names and all.
		ASSERT_EQ(Agi::errOK, load("kq1.004").first);
		// The save holds two bytes per object and no names, so after the case with one object the
		// name "rope" must have survived in the engine.
		ASSERT_EQ(2, vm->_game.numObjects);
		EXPECT_STREQ("lamp", vm->objectName(0));
		EXPECT_STREQ("rope", vm->objectName(1));
	}
}

// Saves with variable 40 at 77, then starts the game with save_slot set. Logic 0 quits only on
// that value, so the play ends before its limit only if the slot was restored at the start.
TEST(AgiSaveTest, SaveSlotFromTheConfigurationIsRestoredAtStart) {
	GameRig rig;
	GameSpec game = saveGameSpec();
	// Logic 0 quits at once when variable 40 is 77.
	game.logics[0].code = { 0xFF, 0x01, 40, 77, 0xFF, 2, 0, 0x86, 1, 0x00 };
	rig.write(game);
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	vm->initGameState();
	vm->setVar(40, 77);
	ASSERT_EQ(Agi::errOK, vm->saveGame("kq1.007", "slot"));
	vm->shutdownGame();
	Common::ConfigManager::instance().set("save_slot", 7, Common::ConfigManager::kTransientDomain);
	int result = rig.play(3000);
	// Removed before the checks, so that the setting does not carry over into later tests even
	// when one of them fails.
	Common::ConfigManager::instance().removeKey("save_slot", Common::ConfigManager::kTransientDomain);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(0, result);
	EXPECT_FALSE(rig.hitLimit());
}

TEST(AgiSaveTest, TheSlotChooserScrollsWithinTheHundredSlots) {
	enum { kWheel = -1 };  // a wheel turn down instead of a key
	struct Case {
		const char *name;
		int firstSlot;
		std::vector<int> keys;  // platform key codes, or kWheel
		int line;               // what the chooser answers
		int firstSlotAfter;
	};
	using namespace Common;
	std::vector<int> twelveDowns(12, KEYCODE_DOWN);
	const Case cases[] = {
		{ "up at the top stays", 0, { KEYCODE_UP, KEYCODE_RETURN }, 0, 0 },
		{ "down past the last line scrolls", 0, twelveDowns, 11, 1 },
		{ "up past the first line scrolls back", 5, { KEYCODE_UP, KEYCODE_UP }, 0, 3 },
		{ "pages stop at 88", 0, std::vector<int>(9, KEYCODE_PAGEDOWN), 0, 88 },
		{ "no slot above 99", 87, twelveDowns, 11, 88 },
		{ "page up stops at 0", 7, { KEYCODE_PAGEUP }, 0, 0 },
		{ "the wheel scrolls without moving the line", 0, { KEYCODE_DOWN, kWheel, kWheel }, 1, 2 },
		{ "escape chooses nothing", 3, { KEYCODE_DOWN, KEYCODE_ESCAPE }, -1, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SaveRig r;
		ASSERT_TRUE(r.vm);
		Agi::AgiEngine *vm = r.vm;
		vm->_firstSlot = c.firstSlot;
		uint32 t = 100;
		for (int k : c.keys) {
			// The step runs later, inside selectSlot, so the key is captured by value; the rig
			// outlives the script and can be captured by reference.
			r.rig.at(t, [&r, vm, k] {
				if (k == kWheel)
					vm->queueKey(Agi::WHEEL_DOWN);
				else
					r.rig.key(k, k == KEYCODE_RETURN ? 13 : k == KEYCODE_ESCAPE ? 27 : 0);
			});
			t += 100;
		}
		// Cases that expect a line but do not end with Enter get one added, since selectSlot
		// returns only once a choice is made or dropped.
		if (c.line >= 0 && c.keys.back() != KEYCODE_RETURN)
			r.rig.at(t, [&r] { r.rig.key(KEYCODE_RETURN, 13); });
		r.rig.startScript(8000);
		// The chooser draws into a window that its caller opens, and closes it before it returns,
		// as the last check of the loop shows.
		vm->openWindow(8, 24, 312, 176);
		EXPECT_EQ(c.line, vm->selectSlot());
		EXPECT_EQ(c.firstSlotAfter, vm->_firstSlot);
		EXPECT_EQ(0, vm->_game.window.active);
	}
}

// On the scroll bar's column, a tap above the thumb pages up and one below
// it pages down, also where it falls above or below the bar itself; the
// thumb itself and the arrows' cells keep their own meaning.
TEST(AgiSaveTest, TapsAboveOrBelowTheThumbPageTheSlotChooser) {
	struct Case {
		const char *name;
		int y;
		int firstSlotAfter;
	};
	// With slots 44 to 55 shown the thumb stands on line 6 (row 13).
	const Case cases[] = {
		{ "on the bar above the thumb", 8 * 10 + 4, 32 },
		{ "on the bar below the thumb", 8 * 16 + 4, 56 },
		{ "on the thumb", 8 * 13 + 4, 44 },
		{ "above the bar", 8 * 5 + 4, 32 },
		{ "below the bar", 8 * 20 + 4, 56 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SaveRig r;
		ASSERT_TRUE(r.vm);
		Agi::AgiEngine *vm = r.vm;
		vm->_firstSlot = 44;
		// A tap at x 300 falls in column 37 (300 / 8), the scroll bar's, and the added 4 aims at
		// the middle of a row. A page is 12 slots: 44 becomes 32 or 56.
		r.rig.at(100, [&r, &c] { r.rig.tap(300, c.y); });
		r.rig.at(300, [&r] { r.rig.key(Common::KEYCODE_ESCAPE, 27); });
		r.rig.startScript(8000);
		vm->openWindow(8, 24, 312, 176);
		// Escape answers -1 but does not undo the scrolling, which is why the first slot can be
		// checked afterwards.
		EXPECT_EQ(-1, vm->selectSlot());
		EXPECT_EQ(c.firstSlotAfter, vm->_firstSlot);
	}
}

// Whether the line is chosen with Enter or with a tap on "  OK  ", the
// debug trace names the chosen line.
TEST(AgiSaveTest, TheSlotChooserTracesTheLineChosenByKeyOrByTap) {
	struct Case {
		const char *name;
		bool tap;
	};
	const Case cases[] = { { "Enter", false }, { "a tap on OK", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SaveRig r;
		ASSERT_TRUE(r.vm);
		Agi::AgiEngine *vm = r.vm;
		r.rig.at(100, [&r] { r.rig.key(Common::KEYCODE_DOWN); });
		if (c.tap)
			r.rig.at(200, [&r] { r.rig.tap(100, 164); });
		else
			r.rig.at(200, [&r] { r.rig.key(Common::KEYCODE_RETURN, 13); });
		r.rig.startScript(8000);
		vm->openWindow(8, 24, 312, 176);
		// -2 is not an answer expected of the chooser, so it shows up if the call below never ran.
		int line = -2;
		const std::string out =
		    TestSupport::debugOutput(3, Agi::kDebugLevelSavegame, [&] { line = vm->selectSlot(); });
		EXPECT_EQ(1, line);
		EXPECT_NE(std::string::npos, out.find("Button pressed: 1")) << out;
	}
}

TEST(AgiSaveTest, TheSlotChooserShowsScrolledSlotsAndTheThumb) {
	SaveRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	ASSERT_EQ(0, vm->saveGame("kq1.090", "far away"));
	vm->_firstSlot = 44;
	std::string activeLine;
	int thumbRow = -1;
	r.rig.at(100, [&] {
		// Rows 7 to 18 of column 37 are the bar; the thumb is the black cell.
		const uint8 *screen = vm->_gfx->workingScreen();
		// The end cells at rows 7 and 18 are left out, because they hold the arrows. A row counts
		// as the thumb only when all 64 pixels of its cell are 0.
		for (int row = 8; row <= 17; row++) {
			bool black = true;
			for (int y = 0; y < 8; y++)
				for (int x = 0; x < 8; x++)
					black = black && screen[(8 * row + y) * 320 + 296 + x] == 0;
			if (black)
				thumbRow = row;
		}
	});
	// A tap on the bar below the thumb pages down; then a tap on line 2
	// makes it the active one.
	r.rig.at(200, [&] { r.rig.tap(300, 8 * 16 + 4); });
	r.rig.at(400, [&] { r.rig.tap(100, 8 * 9 + 4); });
	// Reads the screen after the tap has been handled and before Enter at 600 closes the chooser.
	r.rig.at(500, [&] {
		activeLine = readTextRow(r.rig.system(), 9, vm->_gfx, 15);
	});
	r.rig.at(600, [&] { r.rig.key(Common::KEYCODE_RETURN, 13); });
	r.rig.startScript(8000);
	vm->openWindow(8, 24, 312, 176);
	EXPECT_EQ(2, vm->selectSlot());
	// 8 * 44 / 87 + 2 = 6: the thumb stands at row 13.
	EXPECT_EQ(13, thumbRow);
	EXPECT_EQ(56, vm->_firstSlot);
	// The active line is white on black, from column 2.
	EXPECT_EQ(2u, activeLine.find("[58.         (empty slot)        ]")) << activeLine;
	vm->_firstSlot = 88;
	char description[40];
	vm->readSlotDescription(2, description, true);
	EXPECT_STREQ("far away", description);
}

// A game whose logic 0 runs save.game; keys are played to the dialog one
// every 150 ms.
struct SaveDialogRig {
	explicit SaveDialogRig(const std::vector<byte> &code) {
		GameSpec game = saveGameSpec();
		game.logics[0].code = code;
		rig.write(game);
		// The capture started here stays open until finish() takes the text. A test therefore
		// calls finish() once, and starts no other capture of standard output before that.
		testing::internal::CaptureStdout();
		vm = rig.create();
	}
	// Books a key for the next free moment and moves t on by 150 ms, so calls in sequence become
	// keys in sequence. Nothing is pressed until finish() plays the game.
	void key(int code, uint16 ascii) {
		rig.at(t, [this, code, ascii] { rig.key(code, ascii); });
		t += 150;
	}
	// The chooser's third line: slot 2.
	void chooseSlot2() {
		key(Common::KEYCODE_DOWN, 0);
		key(Common::KEYCODE_DOWN, 0);
		key(Common::KEYCODE_RETURN, 13);
	}
	// Answers the confirmation (the first button, or the second) and the
	// message after it, plays to the end and gives slot 2's description.
	std::string finish(bool confirm = true) {
		// Tab moves from the first button to the second, so the Enter that follows declines the
		// save.
		if (!confirm)
			key(Common::KEYCODE_TAB, 9);
		key(Common::KEYCODE_RETURN, 13);
		key(Common::KEYCODE_RETURN, 13);
		rig.at(t + 300, [this] { rig.quit(); });
		rig.play(8000);
		testing::internal::GetCapturedStdout();
		char description[40];
		vm->_firstSlot = 0;
		vm->readSlotDescription(2, description, true);
		return description;
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
	uint32 t = 300;
};

// if (isset(11)) { reset(11); save.game(); }
const std::vector<byte> kSaveOnce = { 0xFF, 0x07, 11, 0xFF, 3, 0, 0x0D, 11, 0x7D, 0x00 };

TEST(AgiSaveTest, TheSaveDialogWritesTheChosenSlot) {
	// The two bytes after the condition, 3 and 0, are the length to skip when it fails, low byte
	// first: reset (2 bytes) plus save.game (1). Flag 11 is set on the first run of logic 0, and
	// clearing it first makes the dialog open once.
	SaveDialogRig d(kSaveOnce);
	ASSERT_TRUE(d.vm);
	d.chooseSlot2();
	for (char c : std::string("hall"))
		d.key(c, (uint16)c);
	d.key(Common::KEYCODE_RETURN, 13);
	EXPECT_EQ("hall", d.finish());
}

TEST(AgiSaveTest, TheDescriptionStartsFromTheSlotsAndCanBeDroppedOrRegretted) {
	using namespace Common;
	struct Case {
		const char *name;
		std::vector<std::pair<int, uint16>> editKeys;  // after the slot is chosen
		bool confirm;
		const char *stored;
	};
	const Case cases[] = {
		{ "typing goes on after the old text", { { 'w', 'w' }, { 'a', 'a' }, { 'y', 'y' }, { KEYCODE_RETURN, 13 } }, true,
		  "hallway" },
		{ "escape leaves an empty description, still asked", { { 'x', 'x' }, { KEYCODE_ESCAPE, 27 } }, true, "" },
		{ "I regret keeps the old save", { { 'x', 'x' }, { KEYCODE_RETURN, 13 } }, false, "hall" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SaveDialogRig d(kSaveOnce);
		ASSERT_TRUE(d.vm);
		// Saved before the script runs, so the edit field opens with "hall" in it. Typing "way"
		// then gives "hallway", and declining must leave "hall" in the file.
		ASSERT_EQ(0, d.vm->saveGame("kq1.002", "hall"));
		d.chooseSlot2();
		for (const auto &k : c.editKeys)
			d.key(k.first, k.second);
		EXPECT_EQ(c.stored, d.finish(c.confirm));
		EXPECT_FALSE(d.rig.hitLimit());
	}
}

TEST(AgiSaveTest, TheDescriptionIsTypedInTheGamesTextColours) {
	// if (isset(11)) { reset(11); set.text.attribute(4, 0); save.game(); }
	SaveDialogRig d({ 0xFF, 0x07, 11, 0xFF, 6, 0, 0x0D, 11, 0x6D, 4, 0, 0x7D, 0x00 });
	ASSERT_TRUE(d.vm);
	d.chooseSlot2();
	d.key('w', 'w');
	// The letter stands in the field's first cell after the prompt column.
	int red = -1, white = -1;
	// Booked directly at d.t, after the letter and before Enter, because t is moved on by hand
	// below. Both counts start at -1, so a step that never ran fails the checks.
	d.rig.at(d.t, [&] {
		red = white = 0;
		for (int row = 0; row < 8; row++)
			for (int col = 0; col < 8; col++) {
				// Row 88 / 8 = 11 and column 24 / 8 = 3 is the cell holding the typed letter.
				// Colour 4 is the foreground set by the logic, 15 the white it must not fall back
				// to.
				const uint8 c = d.vm->_gfx->workingScreen()[(88 + row) * 320 + 24 + col];
				red += c == 4;
				white += c == 15;
			}
	});
	d.t += 150;
	d.key(Common::KEYCODE_RETURN, 13);
	EXPECT_EQ("w", d.finish());
	EXPECT_FALSE(d.rig.hitLimit());
	EXPECT_GT(red, 0);
	EXPECT_EQ(0, white);
	// The game's colours are its own again afterwards.
	EXPECT_EQ(4u, d.vm->_game.colorFg);
	EXPECT_EQ(0u, d.vm->_game.colorBg);
}

// With a simple-save string set, save.game and restore.game use a slot without showing the
// chooser. That slot follows the first one shown, so it is 5 here, and slot 0 must stay without a
// file.
TEST(AgiSaveTest, AScrolledChooserMovesTheQuickSlot) {
	GameRig rig;
	GameSpec game = saveGameSpec();
	// if (isset(11)) { reset(11); set.simple(0); v30 = 7; save.game();
	//                  v30 = 9; restore.game(); }
	game.logics[0].code = { 0xFF, 0x07, 11, 0xFF, 12, 0, 0x0D, 11, 0xAA, 0, 0x03, 30, 7, 0x7D,
	                        0x03, 30, 9, 0x7E, 0x00 };
	rig.write(game);
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	// The chooser was last left showing slots 5 to 16.
	vm->_firstSlot = 5;
	int v30 = -1;
	rig.at(300, [&] { rig.key(Common::KEYCODE_RETURN, 13); });  // "Game saved."
	rig.at(500, [&] { rig.key(Common::KEYCODE_RETURN, 13); });  // "Game restored."
	// The save holds 7 and the logic sets 9 just before restoring, so 7 shows that the restore
	// took effect.
	rig.at(800, [&] {
		v30 = vm->getVar(30);
		rig.quit();
	});
	rig.play(5000);
	testing::internal::GetCapturedStdout();
	EXPECT_FALSE(rig.hitLimit());
	EXPECT_EQ(7, v30);
	Common::InSaveFile *in = g_system->getSavefileManager()->openForLoading("kq1.005");
	ASSERT_TRUE(in);
	// The tag and the 31-byte description, enough to check the default text without reading the
	// rest.
	char head[4 + 31];
	ASSERT_EQ(sizeof(head), in->read(head, sizeof(head)));
	delete in;
	EXPECT_STREQ("Default savegame", head + 4);
	EXPECT_FALSE(g_system->getSavefileManager()->openForLoading("kq1.000"));
}

// Both saves hold variable 30 at 7, and the logic sets it to 9 right before restore.game. It reads
// 7 again only if a save was taken, whatever the message says.
TEST(AgiSaveTest, TheRestoreDialogSaysWhatBecameOfTheRestore) {
	using namespace Common;
	struct Case {
		const char *name;
		std::vector<int> keys;  // for the chooser
		const char *message;
		int v30;
	};
	const Case cases[] = {
		{ "nothing chosen", { KEYCODE_ESCAPE }, "Game NOT restored.", 9 },
		{ "this game's save", { KEYCODE_DOWN, KEYCODE_RETURN }, "Game restored.", 7 },
		{ "another game's save is refused", { KEYCODE_DOWN, KEYCODE_DOWN, KEYCODE_RETURN }, "Error restoring game.", 9 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		GameSpec game = saveGameSpec();
		// if (isset(11)) { reset(11); v30 = 9; restore.game(); }
		game.logics[0].code = { 0xFF, 0x07, 11, 0xFF, 6, 0, 0x0D, 11, 0x03, 30, 9, 0x7E, 0x00 };
		rig.write(game);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		ASSERT_TRUE(vm);
		vm->setVar(30, 7);
		ASSERT_EQ(0, vm->saveGame("kq1.001", "ours"));
		strcpy(vm->_game.id, "OTHER");
		ASSERT_EQ(0, vm->saveGame("kq1.002", "theirs"));
		// The id is emptied again after the second save, so slot 2, which has OTHER in its id
		// field, no longer matches the running game.
		vm->_game.id[0] = 0;
		uint32 t = 300;
		for (int k : c.keys) {
			rig.at(t, [&rig, k] { rig.key(k, k == KEYCODE_RETURN ? 13 : k == KEYCODE_ESCAPE ? 27 : 0); });
			t += 150;
		}
		// The message box is centred: its text starts 8 pixels inside.
		const int width = 8 * (int)strlen(c.message) + 16;
		// For "Game restored." with 14 letters the width is 8 * 14 + 16 = 128, so the text starts
		// at x (312 - 128) / 2 + 8 = 100 and y (176 - 24) / 2 + 8 = 84.
		const int x = (312 - width) / 2 + 8, y = (176 - 24) / 2 + 8;
		bool shown = false;
		// The message is looked for before the Enter at t + 200 closes it, and variable 30 is read
		// after that, once the logic has gone on.
		rig.at(t + 100, [&] { shown = showsGlyphs(rig.system(), x, y, c.message, vm->_gfx); });
		rig.at(t + 200, [&rig] { rig.key(KEYCODE_RETURN, 13); });
		int v30 = -1;
		rig.at(t + 500, [&] {
			v30 = vm->getVar(30);
			rig.quit();
		});
		rig.play(5000);
		testing::internal::GetCapturedStdout();
		EXPECT_FALSE(rig.hitLimit());
		EXPECT_TRUE(shown);
		EXPECT_EQ(c.v30, v30);
	}
}

} // namespace
