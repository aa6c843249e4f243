// The play loop of the later versions: the 16-bit entry point, numbered
// functions, language texts, the resource table's size check and what a
// TOT frees at its end.

#include <gtest/gtest.h>

#include "engines/gob/game.h"
#include "engines/gob/draw.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

using namespace GobFixture;

namespace {

Bytes bytesOf(const char *s) {
	return Bytes(s, s + strlen(s));
}

Bytes setVar(uint16 n, int16 value) {
	return block({ cmd(0, 9, { var(n), expr({ imm(value) }) }) });
}

class GobGameV2Test : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::GobEngine &vm = *_rig.engine;
		delete vm._game;
		vm._game = new Gob::Game_v2(&vm);
		vm._game->_areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		vm._game->clearCollisions();
		_rig.startDrawing();
		_rig.giveVariables(400);
	}
	void TearDown() override {
		Gob::Game &game = *_rig.engine->_game;
		game.freeTotTables();
		delete[] game._areas;
		game._areas = nullptr;
	}

	Gob::Game &game() { return *_rig.engine->_game; }
	Gob::Inter &inter() { return *_rig.engine->_inter; }

	// Loads name as the running TOT, as the play loop does before its script.
	void load(const char *name) {
		Gob::Game &g = game();
		g.freeTotTables();
		strcpy(g._totName, name);
		ASSERT_GT(g.readTotFile(name), 0);
		g.loadTotTables();
	}

	GobFixture::Rig _rig;
};

TEST_F(GobGameV2Test, TheEntryPointIsSixteenBitsAndFunctionsRunByNumber) {
	TotFile tot;
	tot.version = '2';
	tot.script = setVar(50, 1);
	tot.functions = { setVar(51, 11), setVar(51, 22), setVar(51, 33), {} };
	Bytes file = writeTot(tot);
	// Whatever follows the 16-bit entry point is not part of it.
	file[0x66] = 0xFF;
	file[0x67] = 0x7F;
	_rig.game->writeFile("room.tot", file);
	_rig.engine->_global->_reportedVideoMode = 0x10;

	strcpy(game()._totName, "room.tot");
	game().playTot(0);
	EXPECT_EQ(1u, inter().variable(50));
	// Variable 15 tells the script the mode the platform reports.
	EXPECT_EQ(0x10u, inter().variable(15));
	EXPECT_EQ(nullptr, game()._totData);

	load("room.tot");
	game().playTot(3);
	EXPECT_EQ(33u, inter().variable(51));
	game().playTot(1);
	EXPECT_EQ(11u, inter().variable(51));
	EXPECT_EQ(0, game()._functionDepth);
	// A function the TOT has no offset for runs nothing.
	game().playTot(4);
	EXPECT_EQ(11u, inter().variable(51));
	EXPECT_STREQ("room.tot", game()._totName);
}

TEST_F(GobGameV2Test, AFunctionThatEndsTheScriptEndsItsCallerToo) {
	TotFile tot;
	tot.version = '2';
	tot.script = block({});
	// The function names the next TOT, which ends the script.
	tot.functions = { block({ cmd(1, 2, { u8(4), bytesOf("next") }) }) };
	_rig.game->writeFile("room.tot", writeTot(tot));
	load("room.tot");
	game().playTot(1);
	EXPECT_EQ(2, inter()._endOfScript);
	EXPECT_STREQ("next.tot", game()._nextTot);
	inter()._endOfScript = 0;

	// A TOT that cannot be found ends the TOT that called it.
	strcpy(game()._totName, "none.tot");
	game().freeTotTables();
	game().playTot(0);
	EXPECT_EQ(2, inter()._endOfScript);
	EXPECT_EQ(nullptr, game()._totData);
	inter()._endOfScript = 0;
}

TEST_F(GobGameV2Test, TextsAtOffsetZeroComeFromTheLanguageFile) {
	TotFile tot;
	tot.version = '2';
	tot.textsAtZero = true;
	tot.script = block({});
	_rig.game->writeFile("room.tot", writeTot(tot));
	_rig.game->writeFile("room.ang", writeTextTable({ bytesOf("british") }));
	_rig.engine->_global->_requestedLanguage = 2;
	load("room.tot");
	uint32 size = 0;
	const byte *text = game().textData(0, &size);
	ASSERT_NE(nullptr, text);
	EXPECT_EQ("british", std::string((const char *)text, size));

	// Texts of the TOT's own put the requested language in force.
	tot.textsAtZero = false;
	tot.texts = { bytesOf("own") };
	_rig.game->writeFile("own.tot", writeTot(tot));
	_rig.engine->_global->_requestedLanguage = 4;
	load("own.tot");
	text = game().textData(0, &size);
	ASSERT_NE(nullptr, text);
	EXPECT_EQ("own", std::string((const char *)text, size));
	EXPECT_EQ(4, _rig.engine->_global->_language);
}

TEST_F(GobGameV2Test, AResourceTableTheFileIsTooShortForIsDropped) {
	TotFile tot;
	tot.version = '2';
	tot.script = block({});
	tot.resources = { { bytesOf("sprite-0"), 4, 2 } };
	Bytes file = writeTot(tot);
	_rig.game->writeFile("fits.tot", file);
	const uint32 table = file[0x34] | file[0x35] << 8;
	// 20 items claimed: 10 x 20 + 55 bytes would be needed at least.
	file[table] = 20;
	ASSERT_LE(file.size(), 255u);
	_rig.game->writeFile("short.tot", file);

	load("fits.tot");
	int16 size = 0;
	const byte *res = game().loadTotResource(0, &size);
	ASSERT_NE(nullptr, res);
	EXPECT_EQ("sprite-0", std::string((const char *)res, size));

	load("short.tot");
	EXPECT_EQ(nullptr, game()._resTable);
	EXPECT_EQ(nullptr, game().loadTotResource(0, &size));
}

TEST_F(GobGameV2Test, ATotFreesItsSamplesButNotMusicUnlessItKeepsItsCallersState) {
	TotFile tot;
	tot.version = '2';
	tot.script = setVar(50, 5);
	_rig.game->writeFile("room.tot", writeTot(tot));
	Gob::SoundSample *sounds = game()._sounds;
	sounds[30].set(Gob::SoundSample::kTypeSnd, Gob::SoundSample::kSourceOwned, new byte[8](), 8);
	sounds[31].set(Gob::SoundSample::kTypeAdlib, Gob::SoundSample::kSourceOwned, new byte[8](), 8);

	strcpy(game()._totName, "room.tot");
	game().playTot(-1);
	EXPECT_EQ(5u, inter().variable(50));
	EXPECT_FALSE(sounds[30].empty());
	EXPECT_FALSE(sounds[31].empty());

	strcpy(game()._totName, "room.tot");
	game().playTot(0);
	EXPECT_TRUE(sounds[30].empty());
	EXPECT_FALSE(sounds[31].empty());
}

} // End of anonymous namespace

namespace {

TEST_F(GobGameV2Test, AreasReplaceTheirIdMoveFromTwentyUpAndKeepTheHoverPerLevel) {
	Gob::Game &g = game();
	g.clearCollisions();
	g.addNewCollision(5, 0, 0, 9, 9, 2, 0x41, 0, 0);
	g.addNewCollision(5, 20, 20, 29, 29, 2, 0x42, 0, 0);
	g.addNewCollision(30, 40, 40, 49, 49, 2, 0x43, 0, 0);
	EXPECT_EQ(20, g._areas[0].left) << "the same id replaces its area";
	EXPECT_EQ(30, g._areas[1].id);
	EXPECT_EQ(-1, g._areas[2].left);

	g._hoverKey = 7;
	g._hoverId = 30;
	g.pushCollisions(0);
	EXPECT_EQ(5, g._areas[0].id) << "ids below 20 stay";
	EXPECT_EQ(-1, g._areas[1].left);
	EXPECT_EQ(0, g._hoverKey);
	g.popCollision();
	EXPECT_EQ(30, g._areas[1].id);
	EXPECT_EQ(7, g._hoverKey);
	EXPECT_EQ(30, g._hoverId);

	// Under the mouse at (45, 45): what each area gives a click.
	Gob::Global &global = *_rig.engine->_global;
	global._interMouseX = global._interMouseY = 45;
	g._buttonState = 1;
	struct Case {
		const char *what;
		int16 id, flags, key;
		int16 result, resId;
	} cases[] = {
		{ "a click area", 30, 2, 0x43, 0x43, 30 },
		{ "a hover-and-click area", 30, 1, 0x43, 0x43, 30 },
		{ "flags above bit 11 do not hide it", 30, 0x1002, 0x43, 0x43, 30 },
		{ "bits 8-11 hide it", 30, 0x0102, 0x43, 0, 0 },
		{ "an id with bit 14 is disabled", 0x4000 | 30, 2, 0x43, 0, 0 },
		{ "a text field is chosen without a key", 30, 4, 0x43, 0, 30 },
	};
	for (const Case &c : cases) {
		g.clearCollisions();
		g.addNewCollision(c.id, 40, 40, 49, 49, c.flags, c.key, 0, 0);
		int16 resId = -1, resIndex = -1;
		EXPECT_EQ(c.result, g.findCollisionAtMouse(0, &resId, &resIndex)) << c.what;
		EXPECT_EQ(c.resId, resId) << c.what;
	}
}

TEST(GobGameV2DeathTest, MoreThan150AreasAreFatal) {
	EXPECT_DEATH(
	    {
		    GobFixture::Rig rig;
		    Gob::Game_v2 g(rig.engine.get());
		    g._areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		    g.clearCollisions();
		    for (int16 i = 0; i <= 150; i++)
			    g.addNewCollision(i, 0, 0, 1, 1, 2, 0, 0, 0);
	    },
	    "Game_v2::addNewCollision\\(\\): Collision array full!");
}

} // End of anonymous namespace

namespace {

TEST_F(GobGameV2Test, AreasOfTheReportedRangeTellTheScriptWhenTheMouseEntersAndLeaves) {
	Gob::Game &g = game();
	Gob::Global &global = *_rig.engine->_global;
	TotFile tot;
	tot.version = '2';
	tot.script = block({});
	_rig.game->writeFile("room.tot", writeTot(tot));
	load("room.tot");
	g.clearCollisions();
	g.addNewCollision((int16)0x9005, 40, 40, 49, 49, 0, 0x41, 0, 0);
	_rig.engine->_draw->_cursorIndex = -1;
	_rig.engine->_util->setMousePos(45, 45);
	global._interMouseX = global._interMouseY = 45;

	// Entering: -5; the wait ends at once.
	g.checkCollisions(1, -1, nullptr, nullptr);
	EXPECT_EQ((uint32)-5, inter().variable(17));
	// A key ends the wait and the mouse leaves the area: 5.
	_rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	_rig.engine->_draw->_cursorIndex = -1;
	inter().writeVariable(17, 0);
	g.checkCollisions(1, 0, nullptr, nullptr);
	EXPECT_EQ(5u, inter().variable(17));
}

} // End of anonymous namespace
