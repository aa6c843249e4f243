// Saved games of the version-2 and version-3 games: the slot files the
// scripts' "cat.inf" requests make, the index, the notes, sprites and the
// version-3 property area and screenshots, and damaged saves.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/savefile.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/saveload.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/failing_saves.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>

using namespace GobFixture;

namespace {

// 300 variables: V = 1200 bytes.
const uint32 kV = 1200;

class GobSaveLoadTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Common::ConfigManager::instance().set("savepath", _saves.path().c_str(),
		                                      Common::ConfigManager::kTransientDomain);
		_rig.system->setSavefileManager(&_manager);
		_rig.startDrawing();
		_rig.giveVariables(kV);
		TotFile tot;
		tot.variables = kV / 4;
		_rig.game->writeFile("scene.tot", writeTot(tot));
		ASSERT_GT(_rig.engine->_game->readTotFile("scene.tot"), 0);
	}
	void TearDown() override { _rig.system->setSavefileManager(nullptr); }

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}
	// The bytes of a save file as the game reads them, empty when none.
	std::string saved(const char *name) {
		std::unique_ptr<Common::InSaveFile> in(_manager.openForLoading(name));
		if (!in)
			return std::string();
		std::string bytes(in->size(), '\0');
		in->read(&bytes[0], in->size());
		return bytes;
	}
	void writeSave(const char *name, const std::string &bytes) {
		std::unique_ptr<Common::OutSaveFile> out(_manager.openForSaving(name));
		out->write(bytes.data(), (uint32)bytes.size());
		out->finalize();
	}
	Gob::Inter &inter() { return *_rig.engine->_inter; }
	byte *vars() { return _rig.variables.data(); }
	byte *tags() { return _rig.variableSizes.data(); }

	GobFixture::Rig _rig;
	TempDir _saves{ "gob-saves" };
	DefaultSaveFileManager _manager;
};

TEST_F(GobSaveLoadTest, VersionTwoSlotsAreTargetFilesThatLoadBackTheirVariables) {
	Gob::SaveLoad_v2 saves(_rig.engine.get(), "gobtest");
	const Gob::SaveLoad::SaveType game = saves.getSaveType("CAT.INF");
	ASSERT_EQ(Gob::SaveLoad::kSaveGame, game);
	EXPECT_EQ(Gob::SaveLoad::kSaveNotes, saves.getSaveType("bloc.inf"));
	EXPECT_EQ(Gob::SaveLoad::kSaveNone, saves.getSaveType("ima.inf"));
	EXPECT_EQ(-1, saves.getSize(game));

	// The index of 600 bytes at variable 25, slot 3's description in it.
	const int16 index = 100;
	strcpy((char *)vars() + index + 3 * 40, "IN THE TOWER");
	inter().writeVariable(280, 0x12345678);
	inter().writeVariable(290, 77);
	EXPECT_TRUE(saves.save(game, index, 600, 0));
	EXPECT_TRUE(saves.save(game, 0, 0, (int32)(600 + kV * 3)));
	const std::string slot3 = saved("gobtest.s03");
	ASSERT_EQ(80 + 2 * kV, slot3.size());
	EXPECT_EQ("IN THE TOWER", std::string(slot3.c_str()));
	EXPECT_EQ(3, slot3[80 + kV + 280 * 4]);  // the size tag of the 32-bit value
	EXPECT_EQ(600 + (int32)kV * 4, saves.getSize(game));

	// A second save needs the index written again.
	std::string w = warningsOf([&] { EXPECT_FALSE(saves.save(game, 0, 0, (int32)(600 + kV * 4))); });
	EXPECT_NE(std::string::npos, w.find("Tried to save without writing the index first")) << w;

	// Loading slot 3 brings the variables back; the index shows its
	// description, zeros for the empty slots, and no size tags.
	inter().writeVariable(280, 1);
	inter().writeVariable(290, 2);
	memset(vars() + index, 0x55, 600);
	EXPECT_TRUE(saves.load(game, 0, 0, (int32)(600 + kV * 3)));
	EXPECT_EQ(0x12345678u, inter().variable(280));
	EXPECT_EQ(77u, inter().variable(290));
	memset(vars() + index, 0x55, 600);
	EXPECT_TRUE(saves.load(game, index, 600, 0));
	EXPECT_STREQ("IN THE TOWER", (const char *)vars() + index + 120);
	EXPECT_EQ(0, vars()[index]);
	EXPECT_EQ(0, vars()[index + 599]);
	EXPECT_EQ(0, tags()[index + 120]);

	struct Case {
		const char *what;
		std::function<bool()> request;
		const char *warning;
	} cases[] = {
		{ "a missing slot", [&] { return saves.load(game, 0, 0, (int32)(600 + kV * 2)); }, "Can't open file for slot 2" },
		{ "slot 15", [&] { return saves.load(game, 0, 0, (int32)(600 + kV * 15)); }, "Invalid loading procedure" },
		{ "half a slot", [&] { return saves.save(game, 0, (int32)kV, (int32)(600 + kV / 2)); }, "Invalid saving procedure" },
		{ "a part of the variables", [&] { return saves.load(game, 0, 40, (int32)(600 + kV)); }, "Invalid loading procedure" },
		{ "a file one byte too long",
		  [&] {
			  writeSave("gobtest.s05", slot3 + "x");
			  return saves.load(game, 0, 0, (int32)(600 + kV * 5));
		  },
		  "Can't load from slot 5: Wrong size (2481, 2480)" },
		{ "a short file",
		  [&] {
			  writeSave("gobtest.s06", slot3.substr(0, 100));
			  return saves.load(game, 0, 0, (int32)(600 + kV * 6));
		  },
		  "Can't load from slot 6: Wrong size (100, 2480)" },
		{ "a size tag of 2",
		  [&] {
			  std::string bad = slot3;
			  bad[80 + kV + 10] = 2;
			  writeSave("gobtest.s07", bad);
			  return saves.load(game, 0, 0, (int32)(600 + kV * 7));
		  },
		  "Corrupted variables sizes" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter().writeVariable(290, 9);
		w = warningsOf([&] { EXPECT_FALSE(c.request()); });
		EXPECT_NE(std::string::npos, w.find(c.warning)) << w;
		EXPECT_EQ(9u, inter().variable(290)) << "the variables stay";
	}

	// The notes: the variables and their tags in "<target>.blo".
	const Gob::SaveLoad::SaveType notes = saves.getSaveType("bloc.inf");
	EXPECT_EQ(-1, saves.getSize(notes));
	inter().writeVariable(20, 0x01020304);
	EXPECT_TRUE(saves.save(notes, 80, 16, 0));
	EXPECT_EQ(32, saves.getSize(notes));
	inter().writeVariable(20, 0);
	EXPECT_TRUE(saves.load(notes, 80, 16, 0));
	EXPECT_EQ(0x01020304u, inter().variable(20));
	w = warningsOf([&] { EXPECT_FALSE(saves.save(notes, 80, 16, 4)); });
	EXPECT_NE(std::string::npos, w.find("Invalid attempt at saving the notes (16, 4)")) << w;
	// A request past the variables is refused, not copied.
	w = warningsOf([&] { EXPECT_FALSE(saves.save(notes, (int16)(kV - 8), 16, 0)); });
	EXPECT_NE(std::string::npos, w.find("lies outside the variables")) << w;
}

TEST_F(GobSaveLoadTest, AVariableCountTooLargeForTheVariablesIsRefused) {
	// The count's 32 bits at 0x2C: its high half set, V is far beyond the
	// variables the game has.
	Gob::Game &g = *_rig.engine->_game;
	g._totData[0x2E] = 1;
	Gob::SaveLoad_v2 saves(_rig.engine.get(), "gobtest");
	const uint32 v = saves.varSize();
	EXPECT_GT(v, kV);
	ASSERT_TRUE(saves.save(Gob::SaveLoad::kSaveGame, 0, 600, 0));
	// No save is written: the player is told, and the box closed here.
	MessageWatch messages(*_rig.system);
	_rig.system->setDelayHook([&](uint) { messages.onWait(); });
	const std::string w = warningsOf([&] { EXPECT_FALSE(saves.save(Gob::SaveLoad::kSaveGame, 0, 0, (int32)(600 + v))); });
	_rig.system->setDelayHook(nullptr);
	EXPECT_NE(std::string::npos, w.find("lies outside the variables")) << w;
	ASSERT_EQ(1u, messages.seen.size());
	EXPECT_EQ("Failed to save game state to file:\n\ngobtest.s01", messages.seen[0]);
}

TEST_F(GobSaveLoadTest, TargetNamesStayInsideTheSaveDirectory) {
	Gob::SaveLoad_v2 saves(_rig.engine.get(), "../up\\and:away");
	EXPECT_STREQ(".._up_and_away.s04", saves.getSlotFile(4));
	ASSERT_TRUE(saves.save(Gob::SaveLoad::kSaveGame, 0, 600, 0));
	ASSERT_TRUE(saves.save(Gob::SaveLoad::kSaveGame, 0, 0, (int32)(600 + kV)));
	EXPECT_EQ(80 + 2 * kV, saved(".._up_and_away.s01").size());
}

TEST_F(GobSaveLoadTest, SpritesAndTheTemporarySpriteKeepTheirPixelsAndPalette) {
	Gob::SaveLoad_v2 saves(_rig.engine.get(), "gobtest");
	Gob::Draw &draw = *_rig.engine->_draw;
	draw.createSpriteSurface(5, 16, 8, 0);
	Gob::SurfaceDesc *sprite = draw.sprite(5);
	ASSERT_NE(nullptr, sprite);
	memset(sprite->_vidMem, 7, 16 * 8);
	const Gob::SaveLoad::SaveType temp = saves.getSaveType("save.inf");
	// Codes: -(n + 1) is sprite n, 1000 less with the palette.
	EXPECT_TRUE(saves.save(temp, 0, -6, 0));
	EXPECT_EQ(16 * 8, saves.getSize(temp));
	EXPECT_TRUE(saves.save(temp, 0, -1006, 0));
	EXPECT_EQ(16 * 8 + 768, saves.getSize(temp));
	memset(sprite->_vidMem, 0, 16 * 8);
	EXPECT_TRUE(saves.load(temp, 0, -6, 0));
	EXPECT_EQ(7, sprite->_vidMem[16 * 8 - 1]);
	struct Case {
		int32 code;
		const char *warning;
	} cases[] = {
		{ 3, "Invalid attempt at loading from the temporary sprite" },
		{ -51, "Index out of range while loading from the temporary sprite (50)" },
		{ -9, "Couldn't load from the temporary sprite: No such sprite 8" },
		{ -22, "Resolution doesn't match while loading from the temporary sprite (21: 320x200 vs. 16x8)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		const std::string w = warningsOf([&] { EXPECT_FALSE(saves.load(temp, 0, c.code, 0)); });
		EXPECT_NE(std::string::npos, w.find(c.warning)) << w;
	}

	// A sprite of a width that is no multiple of 8 comes back as well.
	draw.createSpriteSurface(6, 13, 3, Gob::Video::UNALIGNED_WIDTH);
	ASSERT_EQ(13, draw.sprite(6)->_width);
	memset(draw.sprite(6)->_vidMem, 4, 13 * 3);
	EXPECT_TRUE(saves.save(temp, 0, -7, 0));
	EXPECT_EQ(13 * 3, saves.getSize(temp));
	memset(draw.sprite(6)->_vidMem, 0, 13 * 3);
	EXPECT_TRUE(saves.load(temp, 0, -7, 0));
	EXPECT_EQ(4, draw.sprite(6)->_vidMem[13 * 3 - 1]);

	// The back surface with the palette (-1022 is sprite 21 and the
	// colours): loaded back, it reaches the front surface and the screen,
	// and the colours come back with it.
	Gob::Global &g = *_rig.engine->_global;
	g._pPaletteDesc = &g._paletteStruct;
	g._setAllPalette = true;
	byte colors[256 * 3] = {};
	colors[3 * 6] = 50;
	byte *const ownColors = g._paletteStruct.colors;
	g._paletteStruct.colors = colors;
	memset(draw._backSurface->_vidMem, 9, 320 * 200);
	EXPECT_TRUE(saves.save(temp, 0, -1022, 0));
	EXPECT_EQ(320 * 200 + 768, saves.getSize(temp));
	memset(draw._backSurface->_vidMem, 0, 320 * 200);
	memset(draw._frontSurface->_vidMem, 0, 320 * 200);
	colors[3 * 6] = 1;
	const int shown = _rig.system->updateScreenCount();
	EXPECT_TRUE(saves.load(temp, 0, -1022, 0));
	EXPECT_EQ(9, draw._backSurface->_vidMem[320 * 200 - 1]);
	EXPECT_EQ(9, draw._frontSurface->_vidMem[320 * 100]);
	EXPECT_GT(_rig.system->updateScreenCount(), shown);
	EXPECT_EQ(9, _rig.system->screenPixel(10, 10));
	EXPECT_EQ(50, colors[3 * 6]);
	byte rgb[4];
	_rig.system->grabPalette(rgb, 6, 1);
	EXPECT_EQ(200, rgb[0]);
	g._paletteStruct.colors = ownColors;
	g._pPaletteDesc = nullptr;
}

// Version 3: a property area, an index of 30, and in screenshot mode the
// screenshot's save completes the slot file.
TEST_F(GobSaveLoadTest, VersionThreeSavesWithScreenshotsAndItsPropertyArea) {
	Gob::Draw &draw = *_rig.engine->_draw;
	draw.createSpriteSurface(25, 160, 120, 0);
	Gob::SurfaceDesc *shot = draw.sprite(25);
	ASSERT_NE(nullptr, shot);
	memset(shot->_vidMem, 44, 160 * 120);
	const int32 shotCode = -26 - 1000;  // sprite 25 with the palette
	const uint32 plain = 1040 + 2 * kV, withShot = plain + 19968;
	{
		// A save without screenshots, before this run.
		Gob::SaveLoad_v3 before(_rig.engine.get(), "gob3");
		inter().writeVariable(200, 31);
		ASSERT_TRUE(before.save(Gob::SaveLoad::kSaveGame, 0, 0, (int32)(1700 + kV * 4)));
		ASSERT_EQ(plain, saved("gob3.s04").size());
	}

	Gob::SaveLoad_v3 saves(_rig.engine.get(), "gob3");
	const Gob::SaveLoad::SaveType game = saves.getSaveType("cat.inf"), shots = saves.getSaveType("IMA.INF");
	EXPECT_EQ(Gob::SaveLoad::kSaveScreenshot, shots);
	EXPECT_TRUE(saves.save(saves.getSaveType("config"), 0, 10, 0));
	// The first size request hides the saves; the next shows them.
	EXPECT_EQ(-1, saves.getSize(game));
	EXPECT_EQ(1700 + (int32)kV * 5, saves.getSize(game));
	EXPECT_EQ(80 + 19968 * 5, saves.getSize(shots));
	EXPECT_TRUE(saves._screenshotsUsed);

	// Properties and the index, then slot 2: its file only with the
	// screenshot.
	inter().writeVariable(10, 0x0A0B0C0D);
	EXPECT_TRUE(saves.save(game, 40, 8, 100));
	strcpy((char *)vars() + 600, "BY THE LAKE");
	EXPECT_TRUE(saves.save(game, 600, 40, 500 + 2 * 40));
	inter().writeVariable(200, 62);
	EXPECT_TRUE(saves.save(game, 0, 0, (int32)(1700 + kV * 2)));
	EXPECT_TRUE(saved("gob3.s02").empty());
	// The screenshot completes the save prepared last, whatever slot its
	// offset names; without a prepared save there is nothing to complete.
	EXPECT_TRUE(saves.save(shots, 0, shotCode, 80 + 19968 * 3));
	EXPECT_TRUE(saved("gob3.s03").empty());
	EXPECT_EQ(withShot, saved("gob3.s02").size());
	std::string w = warningsOf([&] { EXPECT_FALSE(saves.save(shots, 0, shotCode, 80 + 19968 * 2)); });
	EXPECT_NE(std::string::npos, w.find("Can't save to slot -1: No data")) << w;
	EXPECT_TRUE(saves.save(game, 0, 0, (int32)(1700 + kV * 2)));
	w = warningsOf([&] { EXPECT_FALSE(saves.save(shots, 0, 40, 80 + 19968 * 2)); });
	EXPECT_NE(std::string::npos, w.find("Invalid attempt at saving a screenshot")) << w;
	EXPECT_TRUE(saves.save(game, 0, 0, (int32)(1700 + kV * 2)));
	EXPECT_TRUE(saves.save(shots, 0, shotCode, 80 + 19968 * 2));
	const std::string slot2 = saved("gob3.s02");
	ASSERT_EQ(withShot, slot2.size());
	EXPECT_STREQ("BY THE LAKE", slot2.c_str() + 1000);
	EXPECT_EQ(44, (byte)slot2[withShot - 1]);

	// Loaded back: the variables, the properties, the screenshot; the save
	// made without screenshots loads too.
	inter().writeVariable(200, 0);
	inter().writeVariable(10, 0);
	memset(shot->_vidMem, 0, 160 * 120);
	EXPECT_TRUE(saves.load(game, 0, 0, (int32)(1700 + kV * 2)));
	EXPECT_EQ(62u, inter().variable(200));
	EXPECT_TRUE(saves.load(game, 40, 8, 100));
	EXPECT_EQ(0x0A0B0C0Du, inter().variable(10));
	EXPECT_TRUE(saves.load(shots, 0, shotCode, 80 + 19968 * 2));
	EXPECT_EQ(44, shot->_vidMem[160 * 120 - 1]);
	EXPECT_TRUE(saves.load(game, 0, 0, (int32)(1700 + kV * 4)));
	EXPECT_EQ(31u, inter().variable(200));
	// Which slots exist, a byte each.
	EXPECT_TRUE(saves.load(shots, 400, 40, 40));
	EXPECT_EQ(1, vars()[400 + 2]);
	EXPECT_EQ(0, vars()[400 + 3]);
	EXPECT_EQ(1, vars()[400 + 4]);
	// The index read back from the files.
	memset(vars(), 0, kV);
	EXPECT_TRUE(saves.load(game, 0, 1200, 500));
	EXPECT_STREQ("BY THE LAKE", (const char *)vars() + 80);

	w = warningsOf([&] { EXPECT_FALSE(saves.load(game, 0, 0, (int32)(1700 + kV * 30))); });
	EXPECT_NE(std::string::npos, w.find("Invalid loading procedure")) << w;
}

// A damaged version-3 slot loads nothing: neither the variables nor the
// property area the game keeps for the whole run change.
TEST_F(GobSaveLoadTest, DamagedVersionThreeSlotsLeaveVariablesAndPropertiesAlone) {
	Gob::SaveLoad_v3 saves(_rig.engine.get(), "gob3");
	const Gob::SaveLoad::SaveType game = saves.getSaveType("cat.inf");
	inter().writeVariable(200, 31);
	ASSERT_TRUE(saves.save(game, 0, 0, (int32)(1700 + kV * 1)));
	const std::string slot1 = saved("gob3.s01");
	ASSERT_EQ(1040 + 2 * kV, slot1.size());

	const struct Case {
		const char *what;
		size_t cut;      // bytes kept, or 0 for all
		int tagAt;       // a size tag of 2 put there, or -1
		const char *warning;
	} cases[] = {
		{ "a file one byte too long", 0, -1, "Can't load from slot 3: Wrong size (3441, 3440)" },
		{ "a short file", 1000, -1, "Can't load from slot 3: Wrong size (1000, 3440)" },
		{ "a property tag of 2", 0, 500 + 7, "SaveLoad::fromEndian(): Corrupted variables sizes" },
		{ "a variable tag of 2", 0, (int)(1040 + kV + 10), "SaveLoad::fromEndian(): Corrupted variables sizes" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string bad = c.cut ? slot1.substr(0, c.cut) : slot1 + (c.tagAt < 0 ? "x" : "");
		if (c.tagAt >= 0)
			bad[c.tagAt] = 2;
		writeSave("gob3.s03", bad);
		inter().writeVariable(10, 0x01020304);
		ASSERT_TRUE(saves.save(game, 40, 4, 100));
		inter().writeVariable(10, 0);
		inter().writeVariable(290, 9);
		const std::string w = warningsOf([&] { EXPECT_FALSE(saves.load(game, 0, 0, (int32)(1700 + kV * 3))); });
		EXPECT_NE(std::string::npos, w.find(c.warning)) << w;
		EXPECT_EQ(9u, inter().variable(290)) << "the variables stay";
		EXPECT_TRUE(saves.load(game, 40, 4, 100));
		EXPECT_EQ(0x01020304u, inter().variable(10)) << "the property area stays";
	}
}

// A slot save the folder does not take names the file in a message box,
// whatever failed; the script learns it from the result, the old save of
// the slot stays and the next save goes on as usual. The box opens the GUI:
// a process of its own.
class GobSaveLoadDeathTest : public GobSaveLoadTest {
protected:
	void failedSlotSavesAreShown() {
		FailingSaves failing;
		_rig.system->setSavefileManager(&failing);
		MessageWatch messages(*_rig.system);
		_rig.system->setDelayHook([&](uint) { messages.onWait(); });
		const struct Case {
			bool version3;
			FailingSaves::Failure failure;
			const char *file;
		} cases[] = {
			{ false, FailingSaves::kOpenFails, "gobtest.s03" },
			{ false, FailingSaves::kWriteFails, "gobtest.s03" },
			{ true, FailingSaves::kOpenFails, "gob3.s02" },
			{ true, FailingSaves::kFinishFails, "gob3.s02" },
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(c.file);
			failing.failure = c.failure;
			failing.files[c.file] = std::vector<byte>(40, 'o');
			messages.seen.clear();
			if (c.version3) {
				Gob::SaveLoad_v3 saves(_rig.engine.get(), "gob3");
				EXPECT_FALSE(saves.save(saves.getSaveType("cat.inf"), 0, 0, (int32)(1700 + kV * 2)));
			} else {
				Gob::SaveLoad_v2 saves(_rig.engine.get(), "gobtest");
				const Gob::SaveLoad::SaveType game = saves.getSaveType("CAT.INF");
				EXPECT_TRUE(saves.save(game, 100, 600, 0));
				EXPECT_FALSE(saves.save(game, 0, 0, (int32)(600 + kV * 3)));
			}
			ASSERT_EQ(1u, messages.seen.size());
			EXPECT_EQ(std::string("Failed to save game state to file:\n\n") + c.file, messages.seen[0]);
			EXPECT_EQ(std::vector<byte>(40, 'o'), failing.files[c.file]);
		}
		// A slot file that did not open leaves the index written: the
		// script may try again at once.
		Gob::SaveLoad_v2 retry(_rig.engine.get(), "gobtest");
		failing.failure = FailingSaves::kOpenFails;
		EXPECT_TRUE(retry.save(Gob::SaveLoad::kSaveGame, 100, 600, 0));
		EXPECT_FALSE(retry.save(Gob::SaveLoad::kSaveGame, 0, 0, (int32)(600 + kV * 4)));
		_rig.system->setDelayHook(nullptr);
		_rig.system->setSavefileManager(&_manager);
		EXPECT_TRUE(retry.save(Gob::SaveLoad::kSaveGame, 0, 0, (int32)(600 + kV * 4)));
		EXPECT_FALSE(saved("gobtest.s04").empty());
		Gob::SaveLoad_v2 saves(_rig.engine.get(), "gobtest");
		const Gob::SaveLoad::SaveType game = saves.getSaveType("CAT.INF");
		EXPECT_TRUE(saves.save(game, 100, 600, 0));
		EXPECT_TRUE(saves.save(game, 0, 0, (int32)(600 + kV * 3)));
		EXPECT_FALSE(saved("gobtest.s03").empty());
	}
};

TEST_F(GobSaveLoadDeathTest, ASlotSaveThatIsNotWrittenIsShown) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			failedSlotSavesAreShown();
			exit(::testing::Test::HasFailure() ? 1 : 0);
		},
		::testing::ExitedWithCode(0), "");
}

} // End of anonymous namespace
