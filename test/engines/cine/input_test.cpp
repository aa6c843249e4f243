// The engine object between frames: the event pump (clicks latched per
// waiting pump, the keys that act as clicks and verbs, the keys left for
// the scripts), the data loads that scripts request, and the tables that
// start-up and restart clear.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/cine/cine.h"
#include "engines/cine/msg.h"
#include "engines/cine/rel.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

// Exercises the engine object without its frame loop. Events pushed into the headless system are
// moved by a pump into the click, verb and key globals, and readMouse and takeLastKey hand them
// out again. Other tests fill the message, relation or zone tables with leftovers and then call
// start-up or restart, to see which tables are cleared and which are kept. Calls that run a boot
// need an AUTO00.PRC in the rig's game directory beforehand.
class CineInputTest : public ::testing::Test {
protected:
	// The key test calls this again for each of its cases, so it must stay repeatable.
	void SetUp() override {
		Cine::leftClickPending = Cine::rightClickPending = 0;
		Cine::leftClicked = Cine::rightClicked = 0;
		Cine::lastKeyCode = -1;
		Cine::selectedVerb = Cine::kNoVerb;
		Cine::menuOpen = 0;
		Cine::disableSystemMenu = 0;
	}
	// Pressed and released: a held key would repeat into later tests.
	void press(int keycode) {
		_rig.system->pushEvent(TestSystem::keyDown(keycode, 0));
		_rig.system->pushEvent(TestSystem::keyUp(keycode, 0));
	}
	// Gives the latched buttons as bits, 1 for left and 2 for right; the position is dropped.
	uint16 button() {
		uint16 b, x, y;
		_rig.engine->readMouse(b, x, y);
		return b;
	}
	CineFixture::Rig _rig;
};

TEST_F(CineInputTest, AClickShowsForExactlyOneWaitingPump) {
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 20));
	_rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 10, 20));
	_rig.engine->pumpEvents(0);
	EXPECT_EQ(0, button()) << "a pump without waiting latches nothing";
	const uint32 start = _rig.system->getMillis();
	const int updates = _rig.system->updateScreenCount();
	// The clicks were taken from the queue by the earlier pump and stayed pending; this waiting
	// pump latches them without any new event. Seven ticks of 10 ms make the 70 below.
	_rig.engine->pumpEvents(7);
	EXPECT_EQ(70u, _rig.system->getMillis() - start);
	EXPECT_EQ(3, _rig.system->updateScreenCount() - updates) << "after the 1st, 3rd and 5th tick";
	// Left 1 and right 2 were both pending, so they show up together as 3.
	EXPECT_EQ(3, button());
	_rig.engine->pumpEvents(7);
	// The next waiting pump replaces the latch, so one press cannot count as two clicks.
	EXPECT_EQ(0, button());
}

TEST_F(CineInputTest, KeysActOnlyWhileTheirStateAllowsIt) {
	// A verb key leaves the buttons alone and sets the verb by its position: F1 gives 0 and F6
	// gives 5. Keys the engine uses or blocks itself do not reach lastKey.
	struct Case {
		const char *what;
		int key;
		byte input;
		byte disableMenu;
		uint16 button;    // after the next waiting pump
		int16 verb;
		int32 lastKey;
	} cases[] = {
		{ "Return clicks", Common::KEYCODE_RETURN, 1, 0, 1, Cine::kNoVerb, -1 },
		{ "line feed clicks", 10, 1, 0, 1, Cine::kNoVerb, -1 },
		{ "keypad 5 clicks", Common::KEYCODE_KP5, 1, 0, 1, Cine::kNoVerb, -1 },
		{ "Escape right-clicks", Common::KEYCODE_ESCAPE, 1, 0, 2, Cine::kNoVerb, -1 },
		{ "Return without input", Common::KEYCODE_RETURN, 0, 0, 0, Cine::kNoVerb, -1 },
		{ "F1 examines", Common::KEYCODE_F1, 1, 0, 0, 0, -1 },
		{ "F6 speaks", Common::KEYCODE_F6, 1, 0, 0, 5, -1 },
		{ "F3 without input", Common::KEYCODE_F3, 0, 0, 0, Cine::kNoVerb, -1 },
		{ "F10 with the menu disabled", Common::KEYCODE_F10, 1, 1, 0, Cine::kNoVerb, -1 },
		{ "another key is the scripts'", 'a', 0, 0, 0, Cine::kNoVerb, 'a' },
		{ "F7 is the scripts' too", Common::KEYCODE_F7, 1, 0, 0, Cine::kNoVerb, Common::KEYCODE_F7 },
	};
	for (const Case &c : cases) {
		SetUp();
		Cine::allowPlayerInput = c.input;
		// Has to follow SetUp, which clears this flag.
		Cine::disableSystemMenu = c.disableMenu;
		press(c.key);
		_rig.engine->pumpEvents(1);
		EXPECT_EQ(c.button, button()) << c.what;
		EXPECT_EQ(c.verb, Cine::selectedVerb) << c.what;
		EXPECT_EQ(c.lastKey, _rig.engine->takeLastKey()) << c.what;
		// Taking the key also clears it, so a second read finds -1.
		EXPECT_EQ(-1, _rig.engine->takeLastKey()) << c.what;
	}
}

TEST_F(CineInputTest, PendingDataNamesAreTakenInOrder) {
	Cine::setDataName(Cine::newRelName, "PART01.REL");
	Cine::setDataName(Cine::newMsgName, "A_NAME_FAR_LONGER_THAN_TWENTY.MSG");
	_rig.engine->loadPendingData();
	EXPECT_STREQ("PART01.REL", Cine::currentRelName);
	// The buffer holds 19 characters and the terminating zero.
	EXPECT_STREQ("A_NAME_FAR_LONGER_T", Cine::currentMsgName) << "names are cut to their buffers";
	// Emptied once taken, so that a later call does not load the same data again.
	EXPECT_EQ(0, Cine::newRelName[0]);
	EXPECT_EQ(0, Cine::newMsgName[0]);
}

// What an earlier game left in the message and relation tables.
void fillMessagesAndRelations() {
	Cine::Message &m = Cine::messageTable[3];
	// The table owns its buffers, so the old one is released before the slot is reused, and the
	// new one has to come from new[] as well.
	delete[] m.ptr;
	m.ptr = new byte[4] { 'O', 'L', 'D', 0 };
	m.len = 4;
	// The count is one past the highest slot in use, here slot 3.
	Cine::messageCount = 4;
	Cine::RelObjectScript &r = Cine::relTable[5];
	delete[] r.data;
	r.data = new byte[2] { 1, 2 };
	r.size = 2;
	r.verb = 2;
	r.obj1 = 3;
	r.obj2 = 4;
}

void expectMessagesAndRelationsCleared(const char *when) {
	// The whole table is checked and not just the filled slot, and a length must not remain beside
	// a null pointer.
	for (int i = 0; i < Cine::NUM_MAX_MESSAGE; ++i) {
		EXPECT_EQ(nullptr, Cine::messageTable[i].ptr) << when << ": message " << i;
		EXPECT_EQ(0, Cine::messageTable[i].len) << when << ": message " << i;
	}
	EXPECT_EQ(0, Cine::messageCount) << when;
	for (int i = 0; i < Cine::NUM_MAX_REL; ++i) {
		const Cine::RelObjectScript &r = Cine::relTable[i];
		EXPECT_EQ(nullptr, r.data) << when << ": relation " << i;
		EXPECT_EQ(0, r.size) << when << ": relation " << i;
		EXPECT_EQ(0, r.verb) << when << ": relation " << i;
		EXPECT_EQ(0, r.obj1) << when << ": relation " << i;
		EXPECT_EQ(0, r.obj2) << when << ": relation " << i;
	}
}

TEST_F(CineInputTest, StartUpAndRestartForgetTheMessagesAndRelationsOfAnEarlierGame) {
	fillMessagesAndRelations();
	_rig.engine->setUpGameData();
	expectMessagesAndRelationsCleared("start-up");

	CineFixture::Prc boot;
	// Script 1 is the one the boot runs; script 0 only fills its place in the file.
	boot.scripts = { CineFixture::Bytes(), CineFixture::Bytes { 0x50 } };
	_rig.game->writeFile("AUTO00.PRC", CineFixture::prcBytes(boot));
	// Filled a second time because start-up has just emptied both tables.
	fillMessagesAndRelations();
	_rig.engine->restartGame();
	expectMessagesAndRelationsCleared("restart");
}

TEST_F(CineInputTest, ARestartKeepsTheZoneValuesTheScriptsSet) {
	CineFixture::Prc boot;
	boot.scripts = { CineFixture::Bytes(), CineFixture::Bytes { 0x50 } };
	_rig.game->writeFile("AUTO00.PRC", CineFixture::prcBytes(boot));
	for (int i = 0; i < Cine::NUM_MAX_ZONE; ++i)
		Cine::zoneData[i] = (int16)(100 + i);
	// The values 100 + i are all different and not 0, so a cleared table and a shifted one would
	// both be noticed.
	_rig.engine->restartGame();
	for (int i = 0; i < Cine::NUM_MAX_ZONE; ++i)
		EXPECT_EQ(100 + i, Cine::zoneData[i]) << i;
}

TEST_F(CineInputTest, ABootFileWithoutItsBootScriptReportsTheMissingCode) {
	// Script 0 only: the boot script has no code. The report is the one
	// its first run would stop the game with; the game goes on, with no
	// global script.
	CineFixture::Prc boot;
	boot.scripts = { CineFixture::Bytes { 0x50 } };
	_rig.game->writeFile("AUTO00.PRC", CineFixture::prcBytes(boot));
	// The assertion only reports and lets the code continue: the exit status comes from the
	// block's own exit call and is 0 when the global script list is empty.
	EXPECT_EXIT({
		_rig.engine->restartGame();
		Cine::runGlobalScripts();
		exit(Cine::globalScripts.next ? 1 : 0);
	}, ::testing::ExitedWithCode(0), "Assertion failed scriptElement->scriptPtr \\(engines/cine/script, [0-9]+\\)");
}

TEST_F(CineInputTest, ANewEngineRunStartsWithNoZoneValues) {
	// What an earlier run in the same process left behind.
	for (int i = 0; i < Cine::NUM_MAX_ZONE; ++i)
		Cine::zoneData[i] = (int16)(100 + i);
	CineFixture::Rig second;
	CineFixture::Prc boot;
	boot.scripts = { CineFixture::Bytes(), CineFixture::Bytes { 0x50 } };
	second.game->writeFile("AUTO00.PRC", CineFixture::prcBytes(boot));
	// Unlike restartGame, a first initialisation clears the zone table, so scripts start from
	// zeros whatever the process ran before.
	second.engine->initializeGame();
	for (int i = 0; i < Cine::NUM_MAX_ZONE; ++i)
		EXPECT_EQ(0, Cine::zoneData[i]) << i;
}

} // End of anonymous namespace
