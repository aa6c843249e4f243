// Saved games: the slot file's layout, a round trip of the whole state,
// damaged files, and the system menu played through the plugin.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "common/savefile.h"
#include "engines/cine/anim.h"
#include "engines/cine/bg.h"
#include "engines/cine/cine.h"
#include "engines/cine/detection.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/msg.h"
#include "engines/cine/prc.h"
#include "engines/cine/rel.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/game_fixture.h"
#include "test/engines/cine/rig.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <string.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace CineFixture;

namespace {

// The bytes of a save as the manager gives them back.
Bytes readSave(Common::SaveFileManager &manager, const char *name) {
	Bytes data;
	Common::InSaveFile *in = manager.openForLoading(name);
	if (!in)
		return data;
	byte chunk[1024];
	for (uint32 n; (n = in->read(chunk, sizeof(chunk))) > 0;)
		data.insert(data.end(), chunk, chunk + n);
	delete in;
	return data;
}

void writeSave(Common::SaveFileManager &manager, const char *name, const Bytes &data) {
	Common::OutSaveFile *out = manager.openForSaving(name);
	out->write(data.data(), (uint32)data.size());
	out->finalize();
	delete out;
}

int be16(const Bytes &b, size_t at) {
	return (int16)((b[at] << 8) | b[at + 1]);
}

class CineSaveTest : public ::testing::Test {
protected:
	void SetUp() override {
		// A room with an animation the restore must rebuild.
		Animation ani;
		ani.frameWidth = 8;
		ani.frameHeight = 2;
		Bytes pixels(32);
		for (int i = 0; i < 32; ++i)
			pixels[i] = (byte)(i & 15);
		ani.frames = { planar4Bytes(pixels, 16, 2), planar4Bytes(pixels, 16, 2) };
		ScriptAssembler global;
		global.op(kOpLabel).u8(0).op(kOpAddVar).u8(3).u8(0).be16(1).op(kOpBreak).op(kOpGoto).u8(0);
		Prc prc;
		prc.scripts = { Bytes(), global.bytes(), global.bytes() };
		Rel rel;
		rel.relations = { { global.bytes(), 0, 1, 0 } };
		Msg msg;
		msg.texts = { "saved" };
		Bundle part;
		part.entries = { plainEntry("HERO.ANI", animationBytes(ani)), plainEntry("R.PRC", prcBytes(prc)),
		                 plainEntry("R.REL", relBytes(rel)), plainEntry("R.MSG", msgBytes(msg)) };
		_rig.game->writeFile("PART02", bundleBytes(part));
		Cine::loadPart("PART02");
		Cine::loadPrc("R.PRC");
		Cine::loadRel("R.REL");
		Cine::loadMsg("R.MSG");
		Cine::setDataName(Cine::currentPrcName, "R.PRC");
		Cine::setDataName(Cine::currentRelName, "R.REL");
		Cine::setDataName(Cine::currentMsgName, "R.MSG");
		Cine::resetGlobalScripts();
		Cine::resetObjectScripts();
		Cine::freeOverlayList();
		Cine::freeBgIncrustList();
	}
	void TearDown() override {
		Cine::freeGlobalScripts();
		Cine::freeObjectScripts();
		Cine::freeOverlayList();
		Cine::freeBgIncrustList();
	}
	Rig _rig{ Cine::GType_FW, Common::kPlatformAmiga };
};

TEST_F(CineSaveTest, ASavedGameComesBackWhole) {
	Cine::loadResource("HERO.ANI");          // slots 0 and 1
	Cine::objectTable[1] = { 10, 20, 3, 1, -2, "lamp", 7 };
	Cine::globalVars[0] = 1234;
	Cine::globalVars[254] = -5;
	Cine::zoneData[15] = 99;
	Cine::activePalette[2] = 0x123;
	Cine::ScriptElement *running = Cine::addGlobalScript(1);
	Cine::addGlobalScript(2)->index = -1;     // a stopped element
	Cine::runGlobalScripts();
	Cine::startObjectScript(0);
	Cine::runObjectScripts();
	Cine::objectScripts.next->cmpFlags = Cine::kCmpLT;
	const uint16 objectPosition = Cine::objectScripts.next->position;
	ASSERT_NE(0, objectPosition);
	Cine::addOverlay(1, Cine::kOverlaySprite);
	Cine::addMessageOverlay(0, 5, 6, 70, 3);
	Cine::createBgIncrustEntry(1, 0);
	Cine::selectedVerb = 3;
	strcpy(Cine::commandLine, "USE lamp on");
	ASSERT_EQ(1, running->vars[3]);

	ASSERT_TRUE(Cine::writeGameToSlot("fw.3"));
	const Bytes file = readSave(*_rig.saveManager, "fw.3");
	ASSERT_GT(file.size(), 14860u);
	EXPECT_EQ(1234, be16(file, 8323)) << "the global variables at 8323";
	EXPECT_EQ(-5, be16(file, 8323 + 2 * 254));
	EXPECT_EQ(0x123, be16(file, 8259 + 4));
	EXPECT_EQ('l', file[99 + 32 + 10]);
	EXPECT_EQ(2, be16(file, 14858)) << "two global elements";

	// Everything changes; the restore brings it back.
	Cine::globalVars[0] = 0;
	Cine::objectTable[1].x = 0;
	Cine::freeGlobalScripts();
	Cine::resetGlobalScripts();
	Cine::freeAnimDataRange(0, 2);
	Cine::freeOverlayList();
	Cine::selectedVerb = Cine::kNoVerb;
	ASSERT_TRUE(Cine::loadGameFromSlot("fw.3"));
	EXPECT_EQ(1234, Cine::globalVars[0]);
	EXPECT_EQ(10, Cine::objectTable[1].x);
	EXPECT_STREQ("lamp", Cine::objectTable[1].name);
	EXPECT_EQ(99, Cine::zoneData[15]);
	EXPECT_EQ(3, Cine::selectedVerb);
	EXPECT_STREQ("USE lamp on", Cine::commandLine);
	ASSERT_NE(nullptr, Cine::globalScripts.next);
	EXPECT_EQ(1, Cine::globalScripts.next->vars[3]);
	EXPECT_EQ(-1, Cine::globalScripts.next->next->index) << "a stopped element stays stopped";
	ASSERT_NE(nullptr, Cine::objectScripts.next);
	EXPECT_NE(nullptr, Cine::objectScripts.next->scriptPtr);
	ASSERT_NE(nullptr, Cine::animDataTable[1].ptr1) << "frames are rebuilt into their slots";
	EXPECT_EQ(5, Cine::animDataTable[1].ptr1[5]);
	ASSERT_NE(nullptr, Cine::overlayList.next);
	EXPECT_EQ(Cine::kOverlayMessage, Cine::overlayList.previous->type);
	ASSERT_NE(nullptr, Cine::bgIncrustList.next);

	Cine::ScriptElement *object = Cine::objectScripts.next;
	EXPECT_EQ(0, object->index);
	EXPECT_EQ(objectPosition, object->position);
	EXPECT_EQ(1, object->vars[3]);
	EXPECT_EQ(Cine::kCmpLT, object->cmpFlags);

	// The restored elements run on from where they stood.
	Cine::runGlobalScripts();
	EXPECT_EQ(2, Cine::globalScripts.next->vars[3]);
	Cine::runObjectScripts();
	EXPECT_EQ(2, object->vars[3]);
}

// The reserved name is kept for the next save only: its 13 bytes go back
// into the next slot file as the restore found them.
TEST_F(CineSaveTest, TheReservedNameAndWordComeBackByteForByte) {
	ASSERT_TRUE(Cine::writeGameToSlot("fw.1"));
	const Bytes good = readSave(*_rig.saveManager, "fw.1");
	ASSERT_GT(good.size(), 30u);
	struct Case {
		const char *what;
		byte name[13];
	} cases[] = {
		{ "thirteen characters", { 'R', 'E', 'S', 'E', 'R', 'V', 'E', 'D', 'N', 'A', 'M', 'E', '1' } },
		{ "bytes after the terminator", { 'A', 'B', 0, 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L' } },
	};
	for (const Case &c : cases) {
		Bytes file = good;
		memcpy(&file[15], c.name, 13);
		file[28] = 0x12;
		file[29] = 0x34;
		writeSave(*_rig.saveManager, "fw.2", file);
		ASSERT_TRUE(Cine::loadGameFromSlot("fw.2")) << c.what;
		ASSERT_TRUE(Cine::writeGameToSlot("fw.3")) << c.what;
		const Bytes again = readSave(*_rig.saveManager, "fw.3");
		ASSERT_GT(again.size(), 30u) << c.what;
		EXPECT_EQ(Bytes(c.name, c.name + 13), Bytes(again.begin() + 15, again.begin() + 28)) << c.what;
		EXPECT_EQ(0x1234, be16(again, 28)) << c.what;
	}
}

TEST_F(CineSaveTest, DamagedSavesChangeNothing) {
	Cine::globalVars[0] = 77;
	ASSERT_TRUE(Cine::writeGameToSlot("fw.1"));
	Bytes good = readSave(*_rig.saveManager, "fw.1");
	struct Case {
		const char *what;
		Bytes file;
	};
	Bytes cut(good.begin(), good.begin() + 9000);
	Bytes hugeCount = good;
	hugeCount[14858] = 0x7F;
	Bytes badIndex = good;
	std::vector<Case> cases = { { "cut short", cut }, { "a count beyond the file", hugeCount }, { "empty", Bytes() } };
	for (const Case &c : cases) {
		writeSave(*_rig.saveManager, "fw.2", c.file);
		Cine::globalVars[0] = 55;
		EXPECT_FALSE(Cine::loadGameFromSlot("fw.2")) << c.what;
		EXPECT_EQ(55, Cine::globalVars[0]) << c.what;
	}
	EXPECT_FALSE(Cine::loadGameFromSlot("fw.9")) << "no such slot";
	EXPECT_EQ(55, Cine::globalVars[0]);
}

// The directory is read over the names in memory: a file shorter than its
// 200 bytes replaces the names it holds and leaves the others as they were.
TEST_F(CineSaveTest, AShortDirectoryReplacesOnlyTheNamesItHolds) {
	struct Case {
		const char *what;
		size_t size;
		int replaced; // names the file holds whole
	} cases[] = {
		{ "two names", 40, 2 },
		{ "half a name", 10, 0 },
		{ "empty", 0, 0 },
		{ "all ten", 200, 10 },
	};
	for (const Case &c : cases) {
		for (int i = 0; i < Cine::kNumSaveSlots; ++i)
			snprintf(Cine::currentSaveName[i], Cine::kSaveNameSize, "old%d", i);
		Bytes dir(200, 0);
		for (int i = 0; i < Cine::kNumSaveSlots; ++i)
			snprintf((char *)&dir[20 * i], 20, "new%d", i);
		dir.resize(c.size);
		writeSave(*_rig.saveManager, "fw.dir", dir);
		ASSERT_TRUE(Cine::loadSaveDirectory()) << c.what;
		for (int i = c.replaced; i < Cine::kNumSaveSlots; ++i) {
			if (i * 20 < (int)c.size)
				continue; // a name cut by the file's end
			char old[16];
			snprintf(old, sizeof(old), "old%d", i);
			EXPECT_STREQ(old, Cine::currentSaveName[i]) << c.what << ": slot " << i;
		}
		for (int i = 0; i < c.replaced; ++i) {
			char typed[16];
			snprintf(typed, sizeof(typed), "new%d", i);
			EXPECT_STREQ(typed, Cine::currentSaveName[i]) << c.what << ": slot " << i;
		}
	}
	memset(Cine::currentSaveName, 0, sizeof(Cine::currentSaveName));
}

// A restore reads the fields of the layout and nothing after them: bytes
// past the background incrust list, however many, do not stop it.
TEST_F(CineSaveTest, BytesAfterTheLastListDoNotStopARestore) {
	Cine::globalVars[0] = 77;
	ASSERT_TRUE(Cine::writeGameToSlot("fw.1"));
	const Bytes good = readSave(*_rig.saveManager, "fw.1");
	ASSERT_GT(good.size(), 14860u);
	for (size_t extra : { (size_t)16, (size_t)4 * 1024 * 1024 + 16 }) {
		Bytes file = good;
		file.resize(good.size() + extra, 0x5A);
		writeSave(*_rig.saveManager, "fw.2", file);
		Cine::globalVars[0] = 55;
		EXPECT_TRUE(Cine::loadGameFromSlot("fw.2")) << extra << " bytes more";
		EXPECT_EQ(77, Cine::globalVars[0]) << extra << " bytes more";
	}
}

// A frame records the bundle it came from in 10 bytes of the save; a bundle
// whose name is longer (but still fits the save's 13-byte part name) must
// still be found again, and its frames rebuilt.
TEST_F(CineSaveTest, FramesOfABundleWithALongNameComeBackAfterARestore) {
	Animation ani;
	ani.frameWidth = 8;
	ani.frameHeight = 2;
	Bytes pixels(32);
	for (int i = 0; i < 32; ++i)
		pixels[i] = (byte)((i * 5) & 15);
	ani.frames = { planar4Bytes(pixels, 16, 2) };
	Bundle part;
	part.entries = { plainEntry("LONG.ANI", animationBytes(ani)) };
	for (const char *name : { "PART02.EXTRA", "BASESON2.SND" }) {
		_rig.game->writeFile(name, bundleBytes(part));
		Cine::resetAnimDataTable();
		Cine::loadPart(name);
		Cine::loadResource("LONG.ANI");
		ASSERT_NE(nullptr, Cine::animDataTable[0].ptr1) << name;
		const Bytes before(Cine::animDataTable[0].ptr1, Cine::animDataTable[0].ptr1 + 32);
		ASSERT_TRUE(Cine::writeGameToSlot("fw.6")) << name;
		Cine::resetAnimDataTable();
		Cine::loadPart("PART02");
		ASSERT_TRUE(Cine::loadGameFromSlot("fw.6")) << name;
		EXPECT_STREQ(name, Cine::currentPartName);
		ASSERT_NE(nullptr, Cine::animDataTable[0].ptr1) << name << ": the frame is rebuilt";
		EXPECT_EQ(before, Bytes(Cine::animDataTable[0].ptr1, Cine::animDataTable[0].ptr1 + 32)) << name;
	}
	Cine::resetAnimDataTable();
}

// The sound bundle's name is longer than a frame's field too: its frames
// come back when another part was loaded at the save. A cut name that names
// a bundle of the game is that bundle; one that names none and begins no
// bundle the game knows leaves its slot empty.
TEST_F(CineSaveTest, FramesOfTheSoundBundleComeBackAfterARestore) {
	Animation ani;
	ani.frameWidth = 8;
	ani.frameHeight = 1;
	Bytes pixels(16, 3);
	ani.frames = { planar4Bytes(pixels, 16, 1) };
	Bundle part;
	part.entries = { plainEntry("SOUND.ANI", animationBytes(ani)) };
	_rig.game->writeFile("BASESOUNDS", bundleBytes(part));
	struct Case {
		const char *bundle;
		bool rebuilt;
	} cases[] = { { "BASESON.SND", true }, { "BASESOUNDS.X", true }, { "SOUNDBANKS.X", false } };
	for (const Case &c : cases) {
		_rig.game->writeFile(c.bundle, bundleBytes(part));
		Cine::resetAnimDataTable();
		Cine::loadPart(c.bundle);
		Cine::loadResource("SOUND.ANI");
		ASSERT_NE(nullptr, Cine::animDataTable[0].ptr1) << c.bundle;
		Cine::loadPart("PART02");
		ASSERT_TRUE(Cine::writeGameToSlot("fw.7")) << c.bundle;
		Cine::resetAnimDataTable();
		ASSERT_TRUE(Cine::loadGameFromSlot("fw.7")) << c.bundle;
		EXPECT_STREQ("PART02", Cine::currentPartName) << c.bundle;
		EXPECT_EQ(c.rebuilt, Cine::animDataTable[0].ptr1 != nullptr) << c.bundle;
	}
	Cine::resetAnimDataTable();
}

// A saved game names its part bundle; one outside the game's folders is
// never read, and the restore goes on with the part that is loaded.
TEST_F(CineSaveTest, ASavedPartOutsideTheGamesFoldersIsNotRead) {
	Bundle outside;
	outside.entries = { plainEntry("OUTSIDE.BIN", { 1, 2, 3 }) };
	const std::string game = _rig.game->path();
	const std::string beside = game.substr(0, game.rfind('/')) + "/SAVEDPART";
	const Bytes bytes = bundleBytes(outside);
	FILE *f = fopen(beside.c_str(), "wb");
	ASSERT_NE(nullptr, f);
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
	strcpy(Cine::currentPartName, "../SAVEDPART");
	ASSERT_TRUE(Cine::writeGameToSlot("fw.4"));
	testing::internal::CaptureStderr();
	const bool loaded = Cine::loadGameFromSlot("fw.4");
	const std::string err = testing::internal::GetCapturedStderr();
	remove(beside.c_str());
	EXPECT_TRUE(loaded);
	EXPECT_EQ(-1, Cine::findBundleEntry("OUTSIDE.BIN"));
	EXPECT_NE(std::string::npos, err.find("The saved game names ../SAVEDPART")) << err;
}

// A saved game naming files the game does not have is restored without
// them; the warning is the check of the loader that would have stopped on
// the name.
TEST_F(CineSaveTest, FilesASavedGameNamesThatTheGameLacksWarnWithTheLoadersChecks) {
	struct Case {
		const char *what;
		std::function<void()> damage;
		const char *check;
	};
	const Case cases[] = {
		{ "a part bundle the game lacks", [] { strcpy(Cine::currentPartName, "PART09"); },
		  "Assertion failed partFileHandle.isOpen() (engines/cine/part, 54)" },
		{ "a script file the part lacks", [] { Cine::setDataName(Cine::currentPrcName, "GONE.PRC"); },
		  "Assertion failed scriptPtr (engines/cine/prc, 76)" },
		{ "a relation file the part lacks", [] { Cine::setDataName(Cine::currentRelName, "GONE.REL"); },
		  "loadRel: GONE.REL is not in the part bundle" },
		{ "a message file the part lacks", [] { Cine::setDataName(Cine::currentMsgName, "GONE.MSG"); },
		  "loadMsg: GONE.MSG is not in the part bundle" },
		{ "a collision page that is no .NEO picture", [] { strcpy(Cine::currentCtName, "ROOM.CT"); },
		  "Assertion failed strstr(ctName, \".NEO\") (engines/cine/bg, 60)" },
		{ "frames from a part bundle the game lacks",
		  [] {
			  Cine::loadResource("HERO.ANI");
			  strcpy(Cine::animDataTable[0].partName, "PART09");
			  strcpy(Cine::animDataTable[1].partName, "PART09");
		  },
		  "Assertion failed partFileHandle.isOpen() (engines/cine/part, 54)" },
	};
	for (const Case &c : cases) {
		Cine::loadPart("PART02");
		Cine::setDataName(Cine::currentPrcName, "R.PRC");
		Cine::setDataName(Cine::currentRelName, "R.REL");
		Cine::setDataName(Cine::currentMsgName, "R.MSG");
		Cine::currentCtName[0] = 0;
		Cine::freeAnimDataRange(0, 2);
		c.damage();
		ASSERT_TRUE(Cine::writeGameToSlot("fw.5")) << c.what;
		testing::internal::CaptureStderr();
		const bool loaded = Cine::loadGameFromSlot("fw.5");
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(loaded) << c.what;
		EXPECT_NE(std::string::npos, err.find(c.check)) << c.what << ":\n" << err;
	}
}

// Values of a saved game that the next frame would stop on are made safe
// by the restore; the warning is the check that would have stopped.
TEST_F(CineSaveTest, DamagedValuesOfARestoredGameWarnWithTheChecksTheyWouldFail) {
	// With no elements saved, the overlay count is at 14862 and the first
	// node's object at 14872; a lone global element's index is at 15064, a
	// lone object element's at 15066.
	struct Case {
		const char *what;
		std::function<void()> setUp;
		size_t at;
		int value;
		const char *check;
	};
	const Case cases[] = {
		{ "an object whose colour names no frame", [] { Cine::objectTable[7].transColor = 300; }, 0, 0,
		  "Assertion failed part >= 0 && part <= NUM_MAX_ANIMDATA (engines/cine/various, 1220)" },
		{ "an overlay node naming no object", [] { Cine::addOverlay(1, Cine::kOverlaySprite); }, 14872, 300,
		  "Assertion failed currentOverlay->objIdx <= NUM_MAX_OBJECT (engines/cine/various, 1210)" },
		{ "a global element whose script the part does not hold", [] { Cine::addGlobalScript(1); }, 15064, 7,
		  "Assertion failed scriptElement->scriptPtr (engines/cine/script, 2166)" },
		{ "an object element whose relation the part does not hold", [] { Cine::startObjectScript(0); }, 15066, 9,
		  "Assertion failed scriptElement->scriptPtr (engines/cine/script, 2166)" },
	};
	for (const Case &c : cases) {
		Cine::freeGlobalScripts();
		Cine::resetGlobalScripts();
		Cine::freeObjectScripts();
		Cine::resetObjectScripts();
		Cine::freeOverlayList();
		Cine::objectTable[7].transColor = 0;
		c.setUp();
		ASSERT_TRUE(Cine::writeGameToSlot("fw.6")) << c.what;
		Bytes file = readSave(*_rig.saveManager, "fw.6");
		if (c.at) {
			ASSERT_GT(file.size(), c.at + 1) << c.what;
			file[c.at] = (byte)(c.value >> 8);
			file[c.at + 1] = (byte)c.value;
			writeSave(*_rig.saveManager, "fw.6", file);
		}
		testing::internal::CaptureStderr();
		const bool loaded = Cine::loadGameFromSlot("fw.6");
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(loaded) << c.what;
		EXPECT_NE(std::string::npos, err.find(c.check)) << c.what << ":\n" << err;
	}
	Cine::objectTable[7].transColor = 0;
}

// The save folder, with the order in which the game opens files for saving
// and names that it is refused.
class OrderedSaves : public DefaultSaveFileManager {
public:
	Common::OutSaveFile *openForSaving(const char *name) override {
		opened.push_back(name);
		for (const std::string &r : refused)
			if (r == name)
				return nullptr;
		return DefaultSaveFileManager::openForSaving(name);
	}
	std::vector<std::string> opened;
	std::vector<std::string> refused;
};

// The whole flow through the system menu of the fixture game.
class CineSystemMenuTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		const std::string md5 = writeFixtureGame(_game);
		Cine::setTestDetectionRow(md5.c_str(), Cine::GType_FW, Common::EN_ANY, Common::kPlatformPC, 0);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("fw");
		conf.setActiveDomain("fw");
		conf.set("gameid", "cine");
		conf.set("path", _game.path().c_str());
		conf.set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		_system.setSavefileManager(&_saveManager);
	}
	void TearDown() override {
		_driver.endEngine();
		Cine::setTestDetectionRow(nullptr, 0, 0, 0, 0);
		_system.setSavefileManager(nullptr);
		Common::File::resetDefaultDirectories();
	}
	Cine::CineEngine *start() {
		Cine::CineEngine *e = static_cast<Cine::CineEngine *>(_driver.start(Cine::registerPlugin, _game.path()));
		_driver.setQuitAction([] { Cine::exitRequested = 1; });
		_driver.setIdleCheck([] { return Cine::waitForClick != 0 || Cine::allowPlayerInput != 0; }, 300);
		return e;
	}
	// Opens the system menu at (x, y) and picks an item.
	std::vector<GameDriver::Step> menuItem(int item) {
		return {
			_driver.whenIdle([this] { _driver.moveMouse(kMenuX, kMenuY); }),
			_driver.whenIdle([this] { _driver.key(Common::KEYCODE_F10); }),
			_driver.whenIdle([this, item] { _driver.click(kMenuX + 5, kMenuY + 4 + 9 * item + 3); }),
		};
	}
	// The slot menu opens 8 pixels below the mouse; the confirmation too.
	GameDriver::Step pickSlot(int slot) {
		const int y = kMenuY + 4 + 9 * kSaveItem + 3 + 8;
		// The slot menu's left edge is where the last click was.
		return _driver.whenIdle([this, y, slot] { _driver.click(kMenuX + 10, y + 4 + 9 * slot + 3); });
	}
	GameDriver::Step confirmAt(int x, int y) {
		return _driver.whenIdle([this, x, y] { _driver.click(x + 10, y + 8 + 4 + 3); });
	}
	enum { kMenuX = 20, kMenuY = 20, kSaveItem = 5, kRestoreItem = 4, kRestartItem = 1 };

	TempGameDir _game{ "cine" };
	TempDir _saves{ "cine-saves" };
	OrderedSaves _saveManager;
	TestSystem &_system = cineTestSystem();
	GameDriver _driver{ _system };
};

TEST_F(CineSystemMenuTest, SaveRestoreAndRestartFromTheMenu) {
	Cine::CineEngine *e = start();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	std::vector<GameDriver::Step> steps = { _driver.whenIdle([this] { _driver.click(5, 5); }) };
	auto add = [&](const std::vector<GameDriver::Step> &more) { steps.insert(steps.end(), more.begin(), more.end()); };
	// Save into slot 3 under the name "mine".
	add(menuItem(kSaveItem));
	// One key a frame: the engine keeps the last key of each wait.
	add({ pickSlot(3), _driver.whenIdle([this] { _driver.type("m"); }), _driver.after(150, [this] { _driver.type("i"); }),
	      _driver.after(150, [this] { _driver.type("n"); }), _driver.after(150, [this] { _driver.type("e"); }),
	      _driver.whenIdle([this] { _driver.click(100, 100); }),
	      confirmAt(100, 100) });
	add({ _driver.whenIdle([&] {
		const Bytes dir = readSave(_saveManager, "fw.dir");
		EXPECT_EQ(200u, dir.size());
		EXPECT_STREQ("mine", (const char *)&dir[60]);
		EXPECT_GT(readSave(_saveManager, "fw.3").size(), 14860u);
		const std::vector<std::string> order = { "fw.dir", "fw.3" };
		EXPECT_EQ(order, _saveManager.opened) << "the directory is written before the slot";
	}) });
	// Take the key, then restore: the key is back in the room.
	add({ _driver.whenIdle([this] { _driver.key(Common::KEYCODE_F2); }),
	      _driver.whenIdle([this] { _driver.click(kKeyX + 5, kKeyY + 5); }),
	      _driver.whenIdle([this] {
		      EXPECT_EQ(Cine::kLocationCarried, Cine::objectTable[kKeyObject].location);
		      _driver.click(5, 5);
	      }) });
	add(menuItem(kRestoreItem));
	const int restoreSlotY = kMenuY + 4 + 9 * kRestoreItem + 3 + 8;
	add({ _driver.whenIdle([this, restoreSlotY] { _driver.click(kMenuX + 10, restoreSlotY + 4 + 9 * 3 + 3); }),
	      confirmAt(kMenuX, restoreSlotY + 4 + 9 * 3 + 3),
	      _driver.whenIdle([this] {
		      EXPECT_EQ(1, Cine::objectTable[kKeyObject].location) << "the restore brings the key back";
		      EXPECT_EQ(kSpriteColor, _system.screenPixel(kKeyX + 3, kKeyY + 3));
	      }) });
	// Restart: the welcome message again, from a fresh start.
	add(menuItem(kRestartItem));
	add({ confirmAt(kMenuX, kMenuY + 4 + 9 * kRestartItem + 3),
	      _driver.whenIdle([this] {
		      EXPECT_EQ(1, Cine::waitForClick) << "the boot shows its welcome again";
		      EXPECT_EQ(2, _system.screenPixel(kWelcomeX, kWelcomeY));
		      _driver.click(5, 5);
	      }),
	      _driver.quitWhenIdle() });
	const GameDriver::Result r = _driver.play(steps, 120000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// A save folder that is not there: after the confirmation the game's own
// notice stands in the middle of the screen until a click, no slot is
// written, and play goes on.
TEST_F(CineSystemMenuTest, ASaveThatCannotBeMadeShowsTheGamesNoticeAndPlayGoesOn) {
	Cine::CineEngine *e = start();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// The notice's band, 80 rows down, across the middle of the screen.
	auto band = [this] {
		std::vector<byte> pixels;
		for (int y = 80; y < 100; y++)
			for (int x = 100; x < 220; x++)
				pixels.push_back(_system.screenPixel(x, y));
		return pixels;
	};
	std::vector<byte> before, notice;
	std::vector<GameDriver::Step> steps = { _driver.whenIdle([&] {
		conf.set("savepath", (_saves.path() + "/missing").c_str(), Common::ConfigManager::kTransientDomain);
		before = band();
		_driver.click(5, 5);
	}) };
	const std::vector<GameDriver::Step> menu = menuItem(kSaveItem);
	steps.insert(steps.end(), menu.begin(), menu.end());
	steps.insert(steps.end(), { pickSlot(3), _driver.whenIdle([this] { _driver.type("m"); }),
	                            _driver.whenIdle([this] { _driver.click(100, 100); }), confirmAt(100, 100),
	                            _driver.after(800, [&] {
		                            notice = band();
		                            _driver.click(5, 5);
	                            }),
	                            _driver.whenIdle([&] {
		                            EXPECT_NE(before, notice) << "no notice in the middle of the screen";
		                            EXPECT_EQ(before, band()) << "the notice stays after its click";
		                            conf.set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		                            EXPECT_TRUE(readSave(_saveManager, "fw.3").empty());
		                            EXPECT_TRUE(readSave(_saveManager, "fw.dir").empty());
		                            const std::vector<std::string> tried = { "fw.dir" };
		                            EXPECT_EQ(tried, _saveManager.opened) << "no directory, no slot";
	                            }),
	                            _driver.quitWhenIdle() });
	const GameDriver::Result r = _driver.play(steps, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The directory is written, then the slot cannot be: the directory keeps
// the name of the game the slot still holds.
TEST_F(CineSystemMenuTest, ASlotThatCannotBeWrittenLeavesItsOldNameInTheDirectory) {
	Bytes dir(200, 0);
	strcpy((char *)&dir[60], "old");
	writeSave(_saveManager, "fw.dir", dir);
	_saveManager.opened.clear();
	_saveManager.refused = { "fw.3" };
	Cine::CineEngine *e = start();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	std::vector<GameDriver::Step> steps = { _driver.whenIdle([this] { _driver.click(5, 5); }) };
	const std::vector<GameDriver::Step> menu = menuItem(kSaveItem);
	steps.insert(steps.end(), menu.begin(), menu.end());
	steps.insert(steps.end(), { pickSlot(3), _driver.whenIdle([this] { _driver.type("m"); }),
	                            _driver.whenIdle([this] { _driver.click(100, 100); }), confirmAt(100, 100),
	                            _driver.after(800, [this] { _driver.click(5, 5); }),
	                            _driver.whenIdle([&] {
		                            const Bytes after = readSave(_saveManager, "fw.dir");
		                            ASSERT_EQ(200u, after.size());
		                            EXPECT_STREQ("old", (const char *)&after[60]);
		                            EXPECT_TRUE(readSave(_saveManager, "fw.3").empty());
		                            ASSERT_LE(2u, _saveManager.opened.size());
		                            EXPECT_EQ("fw.dir", _saveManager.opened[0]);
		                            EXPECT_EQ("fw.3", _saveManager.opened[1]);
	                            }),
	                            _driver.quitWhenIdle() });
	const GameDriver::Result r = _driver.play(steps, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(CineSystemMenuTest, StartUpResumesTheSlotThatSaveSlotNames) {
	Cine::CineEngine *e = start();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	const GameDriver::Result first = _driver.play({
		_driver.whenIdle([this] { _driver.click(5, 5); }),
		_driver.whenIdle([] {
			Cine::globalVars[10] = 4242;
			Cine::writeGameToSlot("fw.2");
		}),
		_driver.quitWhenIdle(),
	}, 30000);
	EXPECT_TRUE(first.ok()) << first.failure;
	_driver.endEngine();

	Common::ConfigManager::instance().set("save_slot", "2", Common::ConfigManager::kTransientDomain);
	e = start();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	EXPECT_TRUE(e->_preLoaded);
	EXPECT_EQ(4242, Cine::globalVars[10]);
	const GameDriver::Result second = _driver.play({
		_driver.whenIdle([] {
			EXPECT_EQ(0, Cine::waitForClick) << "the boot script's welcome does not come again";
			EXPECT_EQ(1, Cine::allowPlayerInput);
		}),
		_driver.quitWhenIdle(),
	}, 30000);
	EXPECT_TRUE(second.ok()) << second.failure;
	_driver.endEngine();

	// A missing slot starts a new game.
	Common::ConfigManager::instance().set("save_slot", "7", Common::ConfigManager::kTransientDomain);
	e = start();
	ASSERT_NE(nullptr, e);
	EXPECT_FALSE(e->_preLoaded);
	Common::ConfigManager::instance().removeKey("save_slot", Common::ConfigManager::kTransientDomain);
}

// What one run of the engine read from its directory and its last restore
// does not reach the next run: a new run whose save folder has no
// directory offers empty slot names (a later save would otherwise write the
// earlier run's names into the new directory), and its saves carry disk 0
// and an empty reserved name and word.
TEST_F(CineSystemMenuTest, ANewRunKeepsNoSlotNamesOrRestoredValuesOfAnEarlierRun) {
	Bytes dir(200, 0);
	strcpy((char *)&dir[60], "earlier");
	writeSave(_saveManager, "fw.dir", dir);
	Cine::CineEngine *e = start();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	const GameDriver::Result first = _driver.play({
		_driver.whenIdle([this] { _driver.click(5, 5); }),
		_driver.whenIdle([this] {
			ASSERT_TRUE(Cine::loadSaveDirectory());
			ASSERT_TRUE(Cine::writeGameToSlot("fw.1"));
			Bytes slot = readSave(_saveManager, "fw.1");
			ASSERT_GT(slot.size(), 30u);
			slot[1] = 5;                      // the disk
			memcpy(&slot[15], "RESERVED", 8); // the reserved name
			slot[29] = 7;                     // the reserved word
			writeSave(_saveManager, "fw.1", slot);
			ASSERT_TRUE(Cine::loadGameFromSlot("fw.1"));
			EXPECT_EQ(5, Cine::currentDisk);
		}),
		_driver.quitWhenIdle(),
	}, 30000);
	EXPECT_TRUE(first.ok()) << first.failure;
	_driver.endEngine();

	TempDir otherSaves{ "cine-saves-other" };
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("savepath", otherSaves.path().c_str(), Common::ConfigManager::kTransientDomain);
	e = start();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	const GameDriver::Result second = _driver.play({
		_driver.whenIdle([this] {
			EXPECT_FALSE(Cine::loadSaveDirectory()) << "the new save folder has no directory";
			for (int i = 0; i < Cine::kNumSaveSlots; ++i)
				EXPECT_STREQ("", Cine::currentSaveName[i]) << "slot " << i;
			EXPECT_EQ(0, Cine::currentDisk);
			ASSERT_TRUE(Cine::writeGameToSlot("fw.4"));
			const Bytes slot = readSave(_saveManager, "fw.4");
			ASSERT_GT(slot.size(), 30u);
			EXPECT_EQ(0, be16(slot, 0)) << "disk";
			EXPECT_EQ(Bytes(13, 0), Bytes(slot.begin() + 15, slot.begin() + 28)) << "reserved name";
			EXPECT_EQ(0, be16(slot, 28)) << "reserved word";
		}),
		_driver.quitWhenIdle(),
	}, 30000);
	EXPECT_TRUE(second.ok()) << second.failure;
	conf.set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
}

// "Save game" is the last item and is offered only while the player may
// act: without it the menu is one band shorter.
TEST(CineSystemMenuRigTest, TheSaveItemNeedsPlayerInput) {
	int bottom[2] = { 0, 0 };
	for (int input = 0; input < 2; ++input) {
		Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
		Cine::allowPlayerInput = (byte)input;
		Cine::disableSystemMenu = 0;
		Cine::menuOpen = 0;
		int waits = 0;
		rig.system->setDelayHook([&](uint) {
			++waits;
			if (waits == 30) {
				for (int y = 40; y < 150; ++y)
					if (rig.system->screenPixel(100, y) != rig.system->screenPixel(100, 199))
						bottom[input] = y;
				// A click outside the menu chooses nothing.
				rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 300, 190));
				rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 300, 190));
			}
			if (waits == 3000)
				rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		});
		rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 40, 40));
		rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_F10, 0));
		rig.engine->pumpEvents(0);
		rig.system->setDelayHook(nullptr);
		EXPECT_LT(waits, 3000) << "the menu closed on the click";
		EXPECT_EQ(0, Cine::menuOpen);
	}
	EXPECT_GT(bottom[0], 40);
	EXPECT_EQ(9, bottom[1] - bottom[0]) << "one item more with player input";
}

std::vector<Common::Event> clickAt(Common::EventType button, int x, int y) {
	return { TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y),
	         TestSystem::mouseEvent(button, (int16)x, (int16)y) };
}

// Opens the system menu with the mouse at (40, 40) and pushes each list of
// events at its wait; a quit at wait 3000 ends a menu left waiting.
// Returns the number of waits the menus took.
int answerSystemMenu(Rig &rig, const std::map<int, std::vector<Common::Event>> &script) {
	Cine::disableSystemMenu = 0;
	Cine::menuOpen = 0;
	Cine::exitRequested = 0;
	int waits = 0;
	rig.system->setDelayHook([&](uint) {
		++waits;
		const auto at = script.find(waits);
		if (at != script.end()) {
			for (const Common::Event &e : at->second)
				rig.system->pushEvent(e);
		}
		if (waits == 3000)
			rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	});
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 40, 40));
	rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_F10, 0));
	// Released, or the held key repeats into the menus of later tests.
	rig.system->pushEvent(TestSystem::keyUp(Common::KEYCODE_F10, 0));
	rig.engine->pumpEvents(0);
	rig.system->setDelayHook(nullptr);
	return waits;
}

TEST(CineSystemMenuRigTest, F10OpensTheMenuEvenWithInputOffAndQuitEnds) {
	Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
	Cine::allowPlayerInput = 0;
	// Quit is item 2: the menu at (40, 40) without "Save game".
	const int quitY = 40 + 4 + 18 + 3;
	const int waits = answerSystemMenu(rig, {
		{ 30, clickAt(Common::kEventLeftButtonDown, 45, quitY) },
		{ 60, { TestSystem::mouseEvent(Common::kEventLeftButtonDown, 45, quitY + 8 + 4 + 3) } },
	});
	EXPECT_EQ(1, Cine::exitRequested);
	EXPECT_LT(waits, 3000) << "the quit came from the menu";
	Cine::exitRequested = 0;
}

// Operation Stealth's right button answers a menu with the item plus
// 8000; the system menu has no item of that number, so a right click on
// one of its items does nothing.
TEST(CineSystemMenuRigTest, OperationStealthsRightButtonChoosesNoSystemMenuItem) {
	Rig rig(Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo);
	Cine::allowPlayerInput = 0;
	const int quitY = 40 + 4 + 18 + 3;
	const int waits = answerSystemMenu(rig, {
		{ 30, clickAt(Common::kEventRightButtonDown, 45, quitY) },
		// Where the confirmation's first item would stand.
		{ 60, { TestSystem::mouseEvent(Common::kEventLeftButtonDown, 45, quitY + 8 + 4 + 3) } },
	});
	EXPECT_EQ(0, Cine::exitRequested) << "the right click asked no confirmation and quit nothing";
	EXPECT_LT(waits, 60) << "the menu closed on the right click";
	EXPECT_EQ(0, Cine::menuOpen);
	Cine::exitRequested = 0;
}

// The slot list answers a right click with the slot plus 8000 too: no
// slot of that number exists, so the confirmed restore finds no file and
// the game stays as it was.
TEST(CineSystemMenuRigTest, OperationStealthsRightButtonOnASlotRestoresNoSlot) {
	Rig rig(Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo);
	Cine::allowPlayerInput = 0;
	// A save that names no files: the restore loads nothing from the game.
	Cine::currentPartName[0] = Cine::currentPrcName[0] = Cine::currentRelName[0] = Cine::currentMsgName[0] = 0;
	Cine::backgroundNames[0][0] = Cine::currentCtName[0] = 0;
	for (int i = 0; i < Cine::NUM_MAX_ANIMDATA; ++i)
		Cine::freeAnimData((byte)i);
	Cine::globalVars[10] = 4242;
	ASSERT_TRUE(Cine::writeGameToSlot(Cine::saveSlotName(3).c_str()));
	Bytes dir(200, 0);
	strcpy((char *)&dir[60], "third");
	writeSave(*rig.saveManager, (rig.engine->getTargetName() + ".dir").c_str(), dir);
	Cine::globalVars[10] = 7;
	// The menu at (40, 40); "Restore game" is item 4, the slot list opens
	// 8 pixels below that click, the confirmation 8 below the slot's. Each
	// menu's left edge is where the click before it was.
	const int restoreY = 40 + 4 + 36 + 3;
	const int slotY = restoreY + 8 + 4 + 27 + 3;
	const int yesY = slotY + 8 + 4 + 3;
	const int waits = answerSystemMenu(rig, {
		{ 30, clickAt(Common::kEventLeftButtonDown, 45, restoreY) },
		{ 60, clickAt(Common::kEventRightButtonDown, 50, slotY) },
		{ 90, clickAt(Common::kEventLeftButtonDown, 55, yesY) },
	});
	EXPECT_LT(waits, 3000) << "the menus closed";
	EXPECT_GT(waits, 90) << "the restore was confirmed";
	EXPECT_EQ(7, Cine::globalVars[10]) << "slot 3 was not restored";
	EXPECT_EQ(0, Cine::menuOpen);
	Cine::exitRequested = 0;
}

// Saving has no directory entry for a right-clicked slot: the menu asks
// for no name and writes neither the directory nor a slot file.
TEST(CineSystemMenuRigTest, OperationStealthsRightButtonOnASlotSavesNothing) {
	Rig rig(Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo);
	Cine::allowPlayerInput = 1;
	const std::string target = rig.engine->getTargetName().c_str();
	Bytes dir(200, 0);
	strcpy((char *)&dir[60], "third");
	writeSave(*rig.saveManager, (target + ".dir").c_str(), dir);
	// "Save game" is item 5; the slot list opens 8 pixels below that click.
	const int saveY = 40 + 4 + 45 + 3;
	const int slotY = saveY + 8 + 4 + 27 + 3;
	const int waits = answerSystemMenu(rig, {
		{ 30, clickAt(Common::kEventLeftButtonDown, 45, saveY) },
		{ 60, clickAt(Common::kEventRightButtonDown, 50, slotY) },
		// A name dialog would take these keys as its answer.
		{ 90, { TestSystem::keyDown('m', 'm'), TestSystem::keyDown(Common::KEYCODE_RETURN, 13) } },
	});
	EXPECT_LT(waits, 90) << "the menu closed on the right click, asking no name";
	EXPECT_EQ(dir, readSave(*rig.saveManager, (target + ".dir").c_str())) << "the directory is as it was";
	EXPECT_TRUE(readSave(*rig.saveManager, (target + ".3").c_str()).empty());
	EXPECT_TRUE(readSave(*rig.saveManager, (target + ".8003").c_str()).empty());
	EXPECT_EQ(0, Cine::menuOpen);
	Cine::allowPlayerInput = 0;
	Cine::exitRequested = 0;
}

// The menu pumps the events once and then reads the mouse until no button
// is held, pumping only between two reads: with no button down it is on
// the screen after the frames of that one pump.
TEST(CineSystemMenuRigTest, TheMenuShowsAfterOnePumpOfEvents) {
	Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
	Cine::allowPlayerInput = 1;
	Cine::disableSystemMenu = 0;
	Cine::menuOpen = 0;
	Cine::exitRequested = 0;
	rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 40, 40));
	rig.engine->pumpEvents(0);
	// A blank screen, whatever an earlier menu left on it.
	Cine::clearPage(Cine::workPage);
	Cine::showWorkPage();
	rig.system->updateScreen();
	int waits = 0, waitsBeforeMenu = -1;
	rig.system->setDelayHook([&](uint) {
		for (int y = 40; y < 150 && waitsBeforeMenu < 0; ++y)
			if (rig.system->screenPixel(100, y) != rig.system->screenPixel(100, 199))
				waitsBeforeMenu = waits;
		++waits;
		if (waits == 60)
			rig.system->pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 300, 190));
		if (waits == 3000)
			rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	});
	Cine::runSystemMenu();
	rig.system->setDelayHook(nullptr);
	EXPECT_LT(waits, 3000) << "the click outside the menu closed it";
	EXPECT_EQ(7, waitsBeforeMenu) << "frames passed before the menu was shown";
	EXPECT_EQ(0, Cine::menuOpen);
	Cine::exitRequested = 0;
}

} // End of anonymous namespace
