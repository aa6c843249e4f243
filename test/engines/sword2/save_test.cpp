// Saved games: the block written into a slot, the checks that refuse a
// damaged one with its message, and a restore that brings back location,
// run list and variables.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "backends/saves/default/default-saves.h"
#include "common/events.h"
#include "common/savefile.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

#include <stdio.h>

#include <memory>
#include <string>

using namespace Sword2Fixture;

namespace {

// Runs the engine on a small game built in memory, saves into numbered slots, reads the slot files
// back as plain bytes and compares them with fixed offsets. The refusal tests change those bytes,
// write them back into a slot and restore from it, so the block's layout, its checksum and the
// error results are checked from outside the engine. A refused save or restore waits on a message,
// so a mouse click has to be queued before such a call. The later tests follow the player's
// records, the walk set and the music through a save and a restore.
const uint32 kRoom = 2000;
const uint32 kRunList = 300;
const uint32 kOtherRunList = 301;
// The globals are saved as a whole resource: 44 bytes ahead of the variables, then 4 bytes a
// variable. Variable 700 therefore lies 44 + 2800 = 2844 bytes into them.
const uint32 kGlobalsLength = 44 + 4 * kGlobalCount;

class Sword2SaveTest : public ::testing::Test {
protected:
	Sword2::Sword2Engine *start() { return start(_rig); }
	// Fills the rig's game before starting it, so a test that wants another resource or player
	// script must put it into the rig before calling this. The check on the engine does not end
	// the test: a null pointer is still returned.
	Sword2::Sword2Engine *start(Rig &rig) {
		ScreenSpec room;
		room.background = Picture(640, 400, 1);
		rig.files.game.resource(kRoom) = screenResource(room);
		rig.files.game.resource(kRunList) = runListResource({ kPlayer });
		rig.files.game.resource(kOtherRunList) = runListResource({ kPlayer });
		rig.files.game.resource(341) = fontResource(builderGlyphs());
		// The message lines have different wording, so a test can tell from the text alone which
		// failure was shown.
		rig.files.game.resource(kGameTexts) = textResource({ { 1, "save" }, { 54, "Broken Sword II" },
		                                                      { 382, "No such game" }, { 383, "Incompatible game" },
		                                                      { 385, "Cannot restore" }, { 386, "Cannot save" },
		                                                      { 388, "Save failed" } });
		// Arguments are pushed before the call that takes them: the room with a 0, then the run
		// list. After start-up the engine therefore stands in kRoom with kRunList as its current
		// list, the two values the saves are expected to hold.
		rig.files.bootScript = Script().pushInt(kRoom).pushInt(0).call(3, 2).pushInt(kRunList).call(4, 1).endScript().code();
		Sword2::Sword2Engine *e = rig.start();
		EXPECT_NE(nullptr, e);
		return e;
	}

	// The slot's file as the game reads it (the manager compresses).
	std::vector<byte> plainSave(int slot) { return plainSave(slot, _rig); }
	// Returns an empty vector when the slot cannot be opened, which the tests use to show that no
	// save was written. The name is put together here and not taken from the engine, so a change
	// in the engine's naming shows up as a missing file.
	std::vector<byte> plainSave(int slot, Rig &rig) {
		char name[20];
		snprintf(name, sizeof(name), "sword2.%03d", slot);
		std::unique_ptr<Common::InSaveFile> in(rig.saveManager->openForLoading(name));
		std::vector<byte> bytes;
		if (!in)
			return bytes;
		byte b;
		// The length is not known beforehand, so bytes are taken singly until a read gives none.
		while (in->read(&b, 1) == 1)
			bytes.push_back(b);
		return bytes;
	}

	// The tests that loop over whole games make a local Rig for each case and pass it to start and
	// plainSave; this one then stays unstarted.
	Rig _rig;
};

} // End of anonymous namespace

// The checksum is a plain sum: 97 + 98 + 99 = 294 for "abc". Two bytes of 0xff give 510; read as
// signed characters they would give -2.
TEST(Sword2SaveChecksum, SumsTheBytesAsUnsigned) {
	EXPECT_EQ(294u, Sword2::Sword2Engine::saveChecksum((const byte *)"abc", 3));
	const byte high[2] = { 0xff, 0xff };
	EXPECT_EQ(510u, Sword2::Sword2Engine::saveChecksum(high, 2));
}

// Pins the block's layout: checksum at 0, description at 4, length of the globals at 68, room at
// 72, run list at 76, the target foot at 80, and the globals from 212 to the end. Saves already on
// disk depend on these offsets.
TEST_F(Sword2SaveTest, ASaveIsOneBlockOfTheStateAndTheGlobals) {
	Sword2::Sword2Engine *e = start();
	e->_logic->setVar(700, 1234);
	// A negative value shows that the field is widened with its sign: -1 must appear in the file
	// as 0xffffffff.
	e->_screen->_roomInfo.targetFootX = -1;
	// Longer than the 64 byte field, so it is cut to 63 characters and a closing zero. The
	// comparisons below build a string up to that zero and would run on into the next field
	// without it.
	const std::string description(70, 'd');
	EXPECT_EQ(0u, e->saveToSlot(5, description.c_str()));
	EXPECT_STREQ("sword2.005", e->saveFileName(5));
	const std::vector<byte> file = plainSave(5);
	ASSERT_EQ(212u + kGlobalsLength, file.size());
	// The sum covers what follows the checksum field, not the field itself.
	EXPECT_EQ(Sword2::Sword2Engine::saveChecksum(file.data() + 4, (uint32)file.size() - 4), READ_LE_UINT32(file.data()));
	EXPECT_EQ(std::string(63, 'd'), std::string((const char *)file.data() + 4));
	EXPECT_EQ(kGlobalsLength, READ_LE_UINT32(file.data() + 68));
	EXPECT_EQ(kRoom, READ_LE_UINT32(file.data() + 72));
	EXPECT_EQ(kRunList, READ_LE_UINT32(file.data() + 76));
	EXPECT_EQ(0xffffffffu, READ_LE_UINT32(file.data() + 80));
	// 212 + 44 + 2800 = 3056 is where variable 700 lies in the file.
	EXPECT_EQ(1234u, READ_LE_UINT32(file.data() + 212 + 44 + 4 * 700));
	byte description64[64];
	EXPECT_EQ(0u, e->readSaveDescription(5, description64));
	EXPECT_EQ(std::string(63, 'd'), std::string((const char *)description64));
	EXPECT_TRUE(e->saveSlotExists(5));
	EXPECT_FALSE(e->saveSlotExists(6));
	EXPECT_TRUE(e->anySaveExists());
}

TEST_F(Sword2SaveTest, ARestoreBringsBackTheRunListAndTheVariables) {
	const uint32 kUnused = 1300;
	_rig.files.game.resource(kUnused) = resourceOf(1, "unused", Bytes(8, 0));
	Sword2::Sword2Engine *e = start();
	e->_logic->setVar(700, 1234);
	// Where the scrolling keeps the player's feet; setting the room up again
	// puts its own values there first.
	e->_screen->_roomInfo.targetFootX = 100;
	e->_screen->_roomInfo.targetFootY = -5;
	ASSERT_EQ(0u, e->saveToSlot(2, "before"));
	// The live state is moved away from the saved one, so that the values found after the restore
	// can only have come from the slot.
	e->_logic->setVar(700, 99);
	e->_logic->changeSession(kOtherRunList);
	e->_screen->_roomInfo.targetFootX = 320;
	// Opened and released at once, the resource stays loaded with nobody holding it. That is the
	// state in which the restore has to drop it.
	e->_resman->openResource(kUnused);
	e->_resman->releaseResource(kUnused);
	EXPECT_EQ(0u, e->restoreFromSlot(2));
	EXPECT_FALSE(e->_resman->isLoaded(kUnused)) << "the resources of before are dropped";
	EXPECT_EQ(100, e->_screen->_roomInfo.targetFootX);
	EXPECT_EQ(-5, e->_screen->_roomInfo.targetFootY);
	EXPECT_EQ(1234, globalVar(e, 700));
	EXPECT_EQ(kRunList, e->_logic->currentRunList());
	EXPECT_EQ(kRoom, e->_screen->_roomInfo.roomResource);
	EXPECT_EQ(99, e->_screen->_roomInfo.paletteFlag);
}

TEST_F(Sword2SaveTest, DamagedSavesAreRefusedWithTheirMessage) {
	Sword2::Sword2Engine *e = start();
	ASSERT_EQ(0u, e->saveToSlot(1, "good"));
	const std::vector<byte> good = plainSave(1);
	// A changed field under a checksum made anew.
	auto resealed = [](int at, uint32 value) {
		return [at, value](std::vector<byte> &f) {
			WRITE_LE_UINT32(f.data() + at, value);
			WRITE_LE_UINT32(f.data(), Sword2::Sword2Engine::saveChecksum(f.data() + 4, (uint32)f.size() - 4));
		};
	};
	// The cases with a resealed checksum reach the checks of room, run list and length; the
	// flipped bytes and the short file keep the old sum. Byte 10 is the seventh of the
	// description, behind the end of "good", so the unused rest of that field counts too.
	struct Case {
		const char *name;
		std::function<void(std::vector<byte> &)> damage;
		uint32 result;
	} cases[] = {
		{ "a location that is no screen", resealed(72, kRunList), Sword2::SR_ERR_INCOMPATIBLE },
		{ "a run list that is no run list", resealed(76, kRoom), Sword2::SR_ERR_INCOMPATIBLE },
		{ "a run list this game lacks", resealed(76, 2999), Sword2::SR_ERR_INCOMPATIBLE },
		{ "a flipped byte of the description", [](std::vector<byte> &f) { f[10] ^= 1; }, Sword2::SR_ERR_INCOMPATIBLE },
		{ "a flipped byte of the variables", [](std::vector<byte> &f) { f[f.size() - 1] ^= 0x80; }, Sword2::SR_ERR_INCOMPATIBLE },
		{ "one byte short", [](std::vector<byte> &f) { f.pop_back(); }, Sword2::SR_ERR_INCOMPATIBLE },
		{ "another length of the variables",
		  [](std::vector<byte> &f) {
			  // Flipping this bit moves the length by 4, one variable more or less than the game
			  // has. The sum is then renewed by hand, low byte first, so that the length is what
			  // gets refused.
			  f[68] ^= 4;
			  const uint32 sum = Sword2::Sword2Engine::saveChecksum(f.data() + 4, (uint32)f.size() - 4);
			  f[0] = (byte)sum, f[1] = (byte)(sum >> 8), f[2] = (byte)(sum >> 16), f[3] = (byte)(sum >> 24);
		  },
		  Sword2::SR_ERR_INCOMPATIBLE },
		{ "longer than the block, read no further", [](std::vector<byte> &f) { f.push_back(7); }, Sword2::SR_OK },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Damage is done to a fresh copy, so the cases do not add up.
		std::vector<byte> file = good;
		c.damage(file);
		_rig.saves.writeFile("sword2.001", file);
		// A mark for the refusals: it must still read 55 afterwards, which shows that a refused
		// save has not touched the variables.
		e->_logic->setVar(700, 55);
		// A refusal shows its message until a click.
		sword2System().pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
		testing::internal::CaptureStdout();
		EXPECT_EQ(c.result, e->restoreFromSlot(1));
		testing::internal::GetCapturedStdout();
		if (c.result != Sword2::SR_OK) {
			EXPECT_EQ(55, globalVar(e, 700));
		}
		Common::Event ev;
		// The case that succeeds shows no message and leaves its click in the queue. Emptying the
		// queue keeps that click from answering a later message.
		while (sword2System().pendingEventCount() && sword2System().pollEvent(ev)) {
		}
	}
	// Slot 9 was not written in this test, so the restore stops at opening the file and waits on
	// its message like the others.
	sword2System().pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	EXPECT_EQ(Sword2::SR_ERR_FILEOPEN, e->restoreFromSlot(9));
}

// A save folder that is not there: the save answers that the file did not
// open and shows the game's message until a click; the game goes on and
// the next save, into the folder again, is written.
TEST_F(Sword2SaveTest, ASaveThatCannotBeWrittenWaitsOnItsMessageAndPlayGoesOn) {
	Sword2::Sword2Engine *e = start();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// Set in the transient domain, and put back below before the slot is looked at and saved
	// again.
	conf.set("savepath", (_rig.saves.path() + "/missing").c_str(), Common::ConfigManager::kTransientDomain);
	sword2System().pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	testing::internal::CaptureStdout();
	EXPECT_EQ(Sword2::SR_ERR_FILEOPEN, e->saveToSlot(3, "lost"));
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(0u, sword2System().pendingEventCount()) << "the message took the click";
	conf.set("savepath", _rig.saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	EXPECT_TRUE(plainSave(3).empty());
	EXPECT_EQ(Sword2::SR_OK, e->saveToSlot(3, "kept"));
	EXPECT_FALSE(plainSave(3).empty());
}

// The start-up's search for a saved game looks at slots 0 to 99 only.
TEST_F(Sword2SaveTest, TheSearchForASaveEndsAtSlot99) {
	Sword2::Sword2Engine *e = start();
	EXPECT_FALSE(e->anySaveExists());
	ASSERT_EQ(0u, e->saveToSlot(100, "beyond"));
	// Three digits are the least the number is padded to, so 100 follows 099 without a change of
	// form. Such a slot can be saved and found by number; it is just left out of the search.
	EXPECT_STREQ("sword2.100", e->saveFileName(100));
	EXPECT_TRUE(e->saveSlotExists(100));
	EXPECT_FALSE(e->anySaveExists());
	ASSERT_EQ(0u, e->saveToSlot(99, "last"));
	EXPECT_TRUE(e->anySaveExists());
}

// Each failure shows its own line of the game's texts, until a click.
TEST_F(Sword2SaveTest, EachFailureShowsItsLineOfTheGameTexts) {
	Sword2::Sword2Engine *e = start();
	ASSERT_EQ(0u, e->saveToSlot(1, "good"));
	std::vector<byte> damaged = plainSave(1);
	// The checksum is left as it was, which makes slot 2 incompatible while slot 1 stays good.
	damaged[10] ^= 1;
	_rig.saves.writeFile("sword2.002", damaged);
	// A folder where the file should go: the bytes are written, but the
	// finished file cannot take the slot's name.
	_rig.saves.writeFile("sword2.004/in-the-way", std::string("x"));
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// The same result can have two messages: a file that does not open reads "No such game" on a
	// restore and "Cannot save" on a save. The direction is therefore part of the case.
	struct Case {
		const char *name;
		bool restore;
		uint16 slot;
		const char *savePath;  // under the save folder; null: the folder itself
		uint32 result;
		const char *message;
	} cases[] = {
		{ "restore: no file", true, 9, nullptr, Sword2::SR_ERR_FILEOPEN, "No such game" },
		{ "restore: incompatible", true, 2, nullptr, Sword2::SR_ERR_INCOMPATIBLE, "Incompatible game" },
		{ "save: no folder", false, 3, "/missing", Sword2::SR_ERR_FILEOPEN, "Cannot save" },
		{ "save: write failed", false, 4, nullptr, Sword2::SR_ERR_WRITEFAIL, "Save failed" },
	};
	const int level = gDebugLevel;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Set anew for each case, so the missing folder of the third does not carry over into the
		// fourth.
		conf.set("savepath", (_rig.saves.path() + (c.savePath ? c.savePath : "")).c_str(),
		         Common::ConfigManager::kTransientDomain);
		sword2System().pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
		// At this level the message is also printed as a "DisplayMsg:" line, which is what the
		// test searches for. The old level is put back straight after the call.
		gDebugLevel = 2;
		testing::internal::CaptureStdout();
		EXPECT_EQ(c.result, c.restore ? e->restoreFromSlot(c.slot) : e->saveToSlot(c.slot, "lost"));
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		EXPECT_NE(std::string::npos, out.find(std::string("DisplayMsg: ") + c.message + "\n")) << out;
		EXPECT_EQ(0u, sword2System().pendingEventCount()) << "the message took the click";
	}
	conf.set("savepath", _rig.saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	EXPECT_EQ(212u + kGlobalsLength, plainSave(1).size()) << "the good save stays";
}

// The player's records travel through its own scripts: script 7 hands them
// to the save areas, script 8 takes them back, then script 14 and the
// script of the walk set in the save areas run.
TEST_F(Sword2SaveTest, ThePlayersRecordsAndWalkSetComeBackThroughItsScripts) {
	// Locals: logic (0), graphic (8), mega (20); marks at 200, 204, 208.
	const int kCycles = 200, kWalkSetScript = 204, kAfterRestore = 208;
	const int kMegaAt = 20;
	// In the last case the saved walk set is 999, but script 14 passes on 1437 and script 12 runs.
	// The walk set is thus looked up after script 14, from what the save areas hold by then.
	struct Case {
		int32 walkSet;
		int script;  // the walk-set script that ran, 0 for the cycle's own
		int32 passedAfterRestore;  // a walk set script 14 hands to the save areas; 0: none
	} cases[] = { { 36, 9, 0 },   { 1575, 10, 0 }, { 1366, 11, 0 }, { 1437, 12, 0 },
	              { 2003, 13, 0 }, { 999, 0, 0 },   { 999, 12, 1437 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.walkSet << " then " << c.passedAfterRestore);
		Rig rig;
		rig.files.playerVars = Bytes(256, 0);
		std::vector<Bytes> scripts(kPlayerScripts, Script().endScript().code());
		// Script 0 adds one to a counter, so the number of its runs can be read after the restore.
		scripts[0] = Script().pushLocal(kCycles).pushInt(1).op(OP_PLUS).popLocal(kCycles).endScript().code();
		scripts[7] = Script().pushLocalAddr(0).pushLocalAddr(8).pushLocalAddr(kMegaAt).call(kFnPassPlayerSaveData, 3).endScript().code();
		scripts[8] = Script().pushLocalAddr(0).pushLocalAddr(8).pushLocalAddr(kMegaAt).call(kFnGetPlayerSaveData, 3).endScript().code();
		Script afterRestore;
		afterRestore.pushInt(1).popLocal(kAfterRestore);
		if (c.passedAfterRestore)
			afterRestore.pushInt(c.passedAfterRestore).popLocal(kMegaAt + 48).pushLocalAddr(0).pushLocalAddr(8)
			    .pushLocalAddr(kMegaAt).call(kFnPassPlayerSaveData, 3);
		scripts[14] = afterRestore.endScript().code();
		for (int k = 9; k <= 13; k++)
			scripts[k] = Script().pushInt(k).popLocal(kWalkSetScript).endScript().code();
		rig.files.playerScripts = scripts;
		Sword2::Sword2Engine *e = start(rig);
		ASSERT_NE(nullptr, e);
		byte *player = e->_resman->openResource(kPlayer);
		byte *locals = player + kLocalVarsAt;
		byte *mega = locals + kMegaAt;
		WRITE_LE_UINT32(locals + 4, 0x11223344);             // logic
		WRITE_LE_UINT32(locals + 8 + 4, 4321);                 // graphic: animation
		WRITE_LE_UINT32(mega + 32, 412);                       // feet x
		WRITE_LE_UINT32(mega + 36, 287);                       // feet y
		WRITE_LE_UINT32(mega + 48, (uint32)c.walkSet);
		ASSERT_EQ(0u, e->saveToSlot(1, "records"));
		const std::vector<byte> file = plainSave(1, rig);
		ASSERT_EQ(212u + kGlobalsLength, file.size());
		// The hub is the 44 bytes that start at byte 44 of the player's resource. They are
		// compared while the resource is still held, so the pointer is good.
		EXPECT_EQ(0, memcmp(file.data() + 92, player + 44, 44)) << "the hub";
		EXPECT_EQ(0x11223344u, READ_LE_UINT32(file.data() + 136 + 4));
		EXPECT_EQ(4321u, READ_LE_UINT32(file.data() + 144 + 4));
		EXPECT_EQ(412u, READ_LE_UINT32(file.data() + 156 + 32));
		EXPECT_EQ((uint32)c.walkSet, READ_LE_UINT32(file.data() + 156 + 48));

		// The records take 8 + 12 + 56 = 76 bytes and the three marks 12. With both cleared, a
		// value found later was put there by the restore or by a script it ran.
		memset(locals, 0, 76);
		memset(locals + 200, 0, 12);
		e->_resman->releaseResource(kPlayer);
		ASSERT_EQ(0u, e->restoreFromSlot(1));
		// The restore drops loaded resources, so the player is opened again and the pointers into
		// it are worked out anew.
		player = e->_resman->openResource(kPlayer);
		locals = player + kLocalVarsAt;
		mega = locals + kMegaAt;
		EXPECT_EQ(0x11223344u, READ_LE_UINT32(locals + 4));
		EXPECT_EQ(4321u, READ_LE_UINT32(locals + 8 + 4));
		EXPECT_EQ(412u, READ_LE_UINT32(mega + 32));
		EXPECT_EQ(1u, READ_LE_UINT32(locals + kAfterRestore));
		// Stays 0 for walk set 999, which has no script of its own.
		EXPECT_EQ((uint32)c.script, READ_LE_UINT32(locals + kWalkSetScript));
		// Script 0 ran for the walk set and once more in the first cycle.
		EXPECT_EQ(c.script ? 1u : 2u, READ_LE_UINT32(locals + kCycles));
		// The room's record of the player's feet must follow the restored mega as well, not just
		// the player's own variables.
		EXPECT_EQ(412, e->_screen->_roomInfo.playerFootX);
		EXPECT_EQ(287, e->_screen->_roomInfo.playerFootY);
		e->_resman->releaseResource(kPlayer);
	}
}

TEST_F(Sword2SaveTest, TheSavedMusicPlaysAgainOrStops) {
	struct Case {
		const char *name;
		bool musicWhenSaved;
		uint32 loopingAfter;
	} cases[] = { { "music 0 stops what plays", false, 0 }, { "the saved cue loops again", true, 1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		rig.afterWrite = [](const TempDir &d) {
			// Entry 0 is left empty, so the two cues are numbers 1 and 2.
			d.writeFile("music1.clu", plainAudioCluster({ {}, cluSamples(8000, 200000), cluSamples(-8000, 200000) }));
		};
		Sword2::Sword2Engine *e = start(rig);
		ASSERT_NE(nullptr, e);
		if (c.musicWhenSaved) {
			ASSERT_EQ(0, e->_sound->streamCompMusic(1, true));
		}
		ASSERT_EQ(0u, e->saveToSlot(4, "music"));
		EXPECT_EQ(c.musicWhenSaved ? 1u : 0u, READ_LE_UINT32(plainSave(4, rig).data() + 88));
		// Another cue is playing when the restore begins. A looping number of 2 afterwards would
		// mean the restore had left the music alone; 0 and 1 show that it was stopped or replaced.
		ASSERT_EQ(0, e->_sound->streamCompMusic(2, true));
		ASSERT_EQ(0u, e->restoreFromSlot(4));
		EXPECT_EQ(c.loopingAfter, e->_sound->loopingMusicId());
	}
}

// The saved music starts again through the script function that plays
// music, so a cue that cannot be played is reported at debug level 5 as
// it is when a script asks for it.
TEST_F(Sword2SaveTest, SavedMusicThatCannotPlayIsReportedAsAScriptsWouldBe) {
	Sword2::Sword2Engine *e = start();
	ASSERT_NE(nullptr, e);
	ASSERT_EQ(0u, e->saveToSlot(2, "music"));
	std::vector<byte> file = plainSave(2);
	ASSERT_GT(file.size(), 92u);
	// A cue of a music cluster the game does not have.
	WRITE_LE_UINT32(file.data() + 88, 5);
	// The sum is renewed after the cue is changed, or the file would be refused before the music
	// is reached.
	WRITE_LE_UINT32(file.data(), Sword2::Sword2Engine::saveChecksum(file.data() + 4, (uint32)file.size() - 4));
	_rig.saves.writeFile("sword2.002", file);
	const int level = gDebugLevel;
	gDebugLevel = 5;
	testing::internal::CaptureStdout();
	const uint32 result = e->restoreFromSlot(2);
	const std::string out = testing::internal::GetCapturedStdout();
	// Put back before the checks, since a failing ASSERT leaves the test at once and the raised
	// level would stay for the tests that follow.
	gDebugLevel = level;
	// A cue that cannot play does not make the restore fail.
	ASSERT_EQ(Sword2::SR_OK, result);
	EXPECT_NE(std::string::npos, out.find("ERROR: streamCompMusic(")) << out;
}
