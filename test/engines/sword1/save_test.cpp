// Saved games: the slot files and the name list as written and read, a
// restore into the running game, and files that cannot be read or written.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "engines/sword1/control.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/room_writer.h"
#include "test/engines/sword1/save_writer.h"
#include "test/support/engine_env.h"
#include "test/support/failing_saves.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

// Refuses every slot file, as a full or read-only save directory does.
class RefusingSaves : public Common::SaveFileManager {
public:
	// The manager passed in is borrowed and has to outlive this object, which forwards to it
	// whatever it does not refuse.
	explicit RefusingSaves(Common::SaveFileManager *real) : _real(real) {}
	Common::OutSaveFile *openForSaving(const char *name) override {
		// strcmp is nonzero for a name other than the list's, so a slot file gets null while the
		// list would still be written. That lets a test see whether the list is touched after a
		// slot has failed.
		return strcmp(name, "SAVEGAME.INF") ? nullptr : _real->openForSaving(name);
	}
	Common::InSaveFile *openForLoading(const char *name) override { return _real->openForLoading(name); }
	void listSavefiles(const char *prefix, bool *marks, int num) override { _real->listSavefiles(prefix, marks, num); }

private:
	Common::SaveFileManager *_real;
};

class Sword1SaveTest : public ::testing::Test {
protected:
	// Builds the objects in the order they need each other: the cluster files on disk, the
	// resource manager that opens them, the object manager over it, then the control panel over
	// both.
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		// Saves go to a directory of their own, apart from the game's files.
		Common::ConfigManager::instance().set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		ClusterSet set;
		addResidentSections(set);
		// Sections 1 and 5 hold one compact of a single word each. Section 5 is the one the round
		// trip enters, section 1 the one counted by the save without the player.
		set.resource(compactListId(1)) = compactSectionBytes({ { 1 } }, false);
		set.resource(compactListId(5)) = compactSectionBytes({ { 1 } }, false);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		// The script variables and the engine state are static and outlast a fixture, so values
		// left by one test would show in the next.
		memset(Logic::_scriptVars, 0, sizeof(Logic::_scriptVars));
		SwordEngine::_state.restoredGame = 0;
		_control.reset(new Control(&_saveManager, _res.get(), _objects.get(), &_system, nullptr, nullptr, nullptr));
	}
	// Reverse order of SetUp, since each object was handed raw pointers to the ones made before
	// it.
	void TearDown() override {
		_control.reset();
		_objects.reset();
		_res.reset();
	}

	// Both helpers use the manager that _control was given, so a test reads and writes the very
	// files the panel does.
	Bytes load(const char *name) { return loadSaveFile(_saveManager, name); }
	void store(const char *name, const Bytes &bytes) { storeSaveFile(_saveManager, name, bytes); }

	TempGameDir _game{ "sword1" };
	TempDir _saves{ "sword1-saves" };
	TestSystem &_system = sword1System();
	DefaultSaveFileManager _saveManager;
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Control> _control;
};

TEST_F(Sword1SaveTest, ASaveHoldsTheSectionsTheVariablesAndThePlayerAndComesBack) {
	Compact *player = _objects->fetchObject(PLAYER_OBJECT);
	player->posX = 640;
	player->posY = 400;
	player->dir = 6;
	player->place = 0x10000;
	player->unused216 = 77;  // the scripts' own word
	// Entering the section is what gives it the count of 1 looked for in the file below.
	_objects->enterSection(5);
	Logic::_scriptVars[700] = 123456;
	_control->loadSlotNames();
	_control->_selectedSavegame = 0;
	strcpy(_control->_saveNames[0], "Paris");
	_control->_saveFiles = 1;
	ASSERT_TRUE(_control->saveSlot());

	const Bytes file = load("SAVEGAME.000");
	// 150 counts of 2 bytes, 1179 variables of 4 and 85 compact words of 4: 300 + 4716 + 340 =
	// 5356.
	ASSERT_EQ(5356u, file.size());
	EXPECT_EQ(1, file[2 * 5]) << "section 5's count";
	// The variables start at byte 300, so variable n lies at 300 + 4 * n. The player's place and
	// facing are looked up there, among the variables, not in the compact.
	EXPECT_EQ(640u, READ_LE_UINT32(&file[300 + 4 * SV_ENTRY_X]));
	EXPECT_EQ(6u, READ_LE_UINT32(&file[300 + 4 * SV_ENTRY_FACING]));
	EXPECT_EQ(0x10000u, READ_LE_UINT32(&file[300 + 4 * SV_ENTRY_FLOOR]));
	EXPECT_EQ(123456u, READ_LE_UINT32(&file[300 + 4 * 700]));
	// The compact starts at 300 + 4716 = 5016 and keeps its own byte offsets, so the word at 216
	// is found at 5232.
	EXPECT_EQ(77u, READ_LE_UINT32(&file[5016 + 216]));
	EXPECT_EQ((Bytes{ 'P', 'a', 'r', 'i', 's', 255 }), load("SAVEGAME.INF"));

	// Another game goes on, then the save comes back.
	_objects->leaveSection(5, 0x50000);
	// Position, variable and section now all differ from the save, so the checks below can't pass
	// on values left in memory.
	player->posX = 1;
	Logic::_scriptVars[700] = 0;
	// A restore takes two calls: the file is read first, and applying it then changes the running
	// game.
	ASSERT_TRUE(_control->readSaveFile(0));
	_control->applyRestoredGame();
	EXPECT_TRUE(_objects->isSectionLoaded(5));
	EXPECT_EQ(640, _objects->fetchObject(PLAYER_OBJECT)->posX);
	EXPECT_EQ(123456u, Logic::_scriptVars[700]);
	EXPECT_EQ(1u, SwordEngine::_state.restoredGame);
}

TEST_F(Sword1SaveTest, TheListKeepsEmptySlotsBetweenNamesButNotAfterThem) {
	store("SAVEGAME.INF", slotListBytes({ "one", "two", "three" }));
	_control->loadSlotNames();
	EXPECT_EQ(3, _control->_saveFiles);
	// Saving into slot 10: seven empty slots between.
	_control->_selectedSavegame = 10;
	strcpy(_control->_saveNames[10], "ten");
	// The count is one past the highest used slot, not the number of names: slot 10 makes it 11,
	// with slots 3 to 9 empty.
	_control->_saveFiles = 11;
	ASSERT_TRUE(_control->saveSlot());
	EXPECT_EQ(slotListBytes({ "one", "two", "three", "", "", "", "", "", "", "", "ten" }), load("SAVEGAME.INF"));
	// Deleting the last name and saving another slot drops the empty end.
	_control->_saveNames[10][0] = 0;
	// The count still stands at 11 here, so it is the writing of the list that has to cut it back
	// to three names.
	_control->_selectedSavegame = 1;
	ASSERT_TRUE(_control->saveSlot());
	EXPECT_EQ(slotListBytes({ "one", "two", "three" }), load("SAVEGAME.INF"));
	// A list without its end byte still yields its names.
	store("SAVEGAME.INF", Bytes{ 'a', 10, 'b' });
	_control->loadSlotNames();
	EXPECT_EQ(2, _control->_saveFiles);
	EXPECT_STREQ("b", _control->_saveNames[1]);
}

// The end of the list file ends the name being read as an end byte would,
// the empty one after a last separator too.
TEST_F(Sword1SaveTest, TheEndOfTheListFileEndsTheNameBeingReadLikeAnEndByte) {
	const struct {
		const char *name;
		Bytes file;
		int count;
		const char *second;
	} cases[] = {
		{ "after a name", Bytes{ 'a', 10, 'b' }, 2, "b" },
		{ "after a separator", Bytes{ 'a', 10 }, 2, "" },
		{ "after two separators", Bytes{ 'a', 10, 10 }, 3, "" },
	};
	// One panel reads the three lists in turn. The first leaves "b" in slot 1, so the second also
	// shows that an empty name replaces an older one.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		store("SAVEGAME.INF", c.file);
		_control->loadSlotNames();
		EXPECT_EQ(c.count, _control->_saveFiles);
		EXPECT_STREQ("a", _control->_saveNames[0]);
		EXPECT_STREQ(c.second, _control->_saveNames[1]);
	}
}

TEST_F(Sword1SaveTest, ABadSaveFailsAndLeavesTheGameAsItWas) {
	// This file has the full length, but the count of section 128, the player's, stays 0.
	SaveGame withoutPlayer;
	withoutPlayer.sectionCounts[1] = 1;
	struct Case {
		const char *name;
		Bytes file;
	} cases[] = {
		{ "shorter than a save", Bytes(5000, 1) },
		{ "without the player's section", saveGameBytes(withoutPlayer) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		store("SAVEGAME.003", c.file);
		Logic::_scriptVars[700] = 9;
		// The key is queued before the call because the failure message waits for the player
		// inside it.
		_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		testing::internal::CaptureStderr();
		EXPECT_FALSE(_control->readSaveFile(3));
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Can't read from file 'SAVEGAME.003'"));
		// Applying after a failed read has to change nothing, so variable 700 keeps its 9.
		_control->applyRestoredGame();
		EXPECT_EQ(9u, Logic::_scriptVars[700]);
		EXPECT_EQ(0u, SwordEngine::_state.restoredGame);
		EXPECT_TRUE(_objects->isSectionLoaded(128));
	}
}

TEST_F(Sword1SaveTest, ASaveThatCannotBeWrittenSaysSoAndKeepsTheList) {
	store("SAVEGAME.INF", slotListBytes({ "kept" }));
	// Declared before the panel that points to it, so it is destroyed after it.
	RefusingSaves refusing(&_saveManager);
	Control control(&refusing, _res.get(), _objects.get(), &_system, nullptr, nullptr, nullptr);
	control.loadSlotNames();
	control._selectedSavegame = 1;
	strcpy(control._saveNames[1], "new");
	control._saveFiles = 2;
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	testing::internal::CaptureStderr();
	EXPECT_FALSE(control.saveSlot());
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Unable to create file 'SAVEGAME.001'"));
	EXPECT_EQ(slotListBytes({ "kept" }), load("SAVEGAME.INF"));
}

// The file opens but its bytes do not reach the disk, or finishing it
// fails: the player reads which file, the old save and the list stay.
TEST_F(Sword1SaveTest, ASaveWhoseBytesDoNotReachTheDiskSaysSo) {
	for (FailingSaves::Failure failure : { FailingSaves::kWriteFails, FailingSaves::kFinishFails }) {
		SCOPED_TRACE(failure);
		FailingSaves failing;
		failing.failure = failure;
		// An older save in the same slot, with contents that can be told from a new one.
		failing.files["SAVEGAME.001"] = Bytes(16, 'o');
		Control control(&failing, _res.get(), _objects.get(), &_system, nullptr, nullptr, nullptr);
		control._selectedSavegame = 1;
		strcpy(control._saveNames[1], "new");
		control._saveFiles = 2;
		MessageWatch messages(_system);
		_system.setDelayHook([&](uint) { messages.onWait(); });
		testing::internal::CaptureStderr();
		EXPECT_FALSE(control.saveSlot());
		testing::internal::GetCapturedStderr();
		// The hook holds a reference to messages, which ends with this pass of the loop, so it is
		// removed first.
		_system.setDelayHook(nullptr);
		ASSERT_EQ(1u, messages.seen.size());
		EXPECT_NE(std::string::npos, messages.seen[0].find("Couldn't write to file 'SAVEGAME.001'")) << messages.seen[0];
		EXPECT_EQ(Bytes(16, 'o'), failing.files["SAVEGAME.001"]);
		EXPECT_EQ(0u, failing.files.count("SAVEGAME.INF"));
	}
}

// The player reads a message of up to 1024 characters whole (a long save
// path makes one); what goes past that is cut.
TEST_F(Sword1SaveTest, AMessageShowsItsFirstThousandAndTwentyFourCharacters) {
	std::string text;
	// A space at every eighth place gives the text points to break at. The loop stops at 1023
	// characters, and neither Z nor Q occurs among them.
	while (text.size() < 1023)
		text += text.size() % 8 == 7 ? ' ' : 'a';
	text += "ZQ";  // characters 1024 and 1025
	MessageWatch messages(_system);
	_system.setDelayHook([&](uint) { messages.onWait(); });
	testing::internal::CaptureStderr();
	_control->displayMessage(0, "%s", text.c_str());
	testing::internal::GetCapturedStderr();
	_system.setDelayHook(nullptr);
	ASSERT_EQ(1u, messages.seen.size());
	const std::string &shown = messages.seen[0];
	// The limit counts characters without the terminator: a buffer of 1024 bytes that included it
	// would lose the Z.
	EXPECT_NE(std::string::npos, shown.find('Z')) << "the 1024th character";
	EXPECT_EQ(std::string::npos, shown.find('Q')) << "the 1025th character";
}

} // End of anonymous namespace
