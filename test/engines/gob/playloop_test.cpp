// Sub-TOTs called by the game flow, the scenery they leave behind, and
// palette fades.

#include <gtest/gtest.h>

#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/palanim.h"
#include "engines/gob/scenery.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <vector>

using namespace GobFixture;

namespace {

class GobPlayLoopTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::Game &game = *_rig.engine->_game;
		game._areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		game.clearCollisions();
		// The caller: a TOT of its own, running on its variables.
		TotFile caller;
		caller.script = block({});
		_rig.game->writeFile("caller.tot", writeTot(caller));
		strcpy(game._totName, "caller.tot");
		ASSERT_GT(game.readTotFile("caller.tot"), 0);
		game.loadTotTables();
		game.allocateVariables(100);
		_rig.engine->_inter->writeVariable(50, 1);
	}
	void TearDown() override {
		Gob::Game &game = *_rig.engine->_game;
		game.freeVariables();
		game.freeTotTables();
	}

	void writeSub(int16 value) {
		TotFile sub;
		sub.script = block({ cmd(0, 9, { var(50), expr({ imm(value) }) }) });
		_rig.game->writeFile("sub.TOT", writeTot(sub));
	}

	GobFixture::Rig _rig;
};

TEST_F(GobPlayLoopTest, ASubTotReturnsToItsCaller) {
	Gob::Game &game = *_rig.engine->_game;
	Gob::Inter &inter = *_rig.engine->_inter;
	const byte *callerData = game._totData;
	writeSub(9);

	game.callTot(0, "sub");
	EXPECT_EQ(callerData, game._totData);
	EXPECT_STREQ("caller.tot", game._totName);
	EXPECT_STREQ("caller.EXT", game._extName) << "named as a returning caller names it";
	EXPECT_EQ(0, game._callDepth);
	EXPECT_EQ(9u, inter.variable(50)); // one block of variables for both

	// Flag 1: the sub-TOT runs on variables of its own.
	writeSub(7);
	game.callTot(1, "sub");
	EXPECT_EQ(9u, inter.variable(50));
	EXPECT_EQ(callerData, game._totData);
}

TEST_F(GobPlayLoopTest, ASubTotCalledAfterTheEndRestoresItsCaller) {
	Gob::Game &game = *_rig.engine->_game;
	Gob::Inter &inter = *_rig.engine->_inter;
	const byte *callerData = game._totData;
	writeSub(9);
	inter._endOfScript = 1;
	game.callTot(0, "sub");
	EXPECT_EQ(0, game._callDepth);
	EXPECT_EQ(callerData, game._totData);
	EXPECT_EQ(1u, inter.variable(50)); // the sub-TOT did not run
	inter._endOfScript = 0;

	// Five levels deep at most: a sixth call does nothing.
	game._callDepth = Gob::Game::kMaxCallDepth;
	game.callTot(0, "sub");
	EXPECT_EQ(1u, inter.variable(50));
	game._callDepth = 0;
}

TEST_F(GobPlayLoopTest, TheSceneryOfATotGoesWithIt) {
	Gob::Game &game = *_rig.engine->_game;
	Gob::Scenery &scenery = *_rig.engine->_scenery;
	TotFile sub;
	sub.resources = { { rawSprite(Bytes(8, 3)), 4, 2 }, { pieceTable({ { 0, 3, 0, 1 } }) },
		              { staticResource({ { { 1, 0, 0, 0, 0, 0 } } }) } };
	sub.script = block({ cmd(1, 14, { u8(26), staticDescription(2, {}, { { 1, 4, 2, 0 } }, 2) }),
	                     cmd(0, 9, { var(50), expr({ imm(5) }) }) });
	_rig.game->writeFile("sub.TOT", writeTot(sub));
	game.callTot(0, "sub");
	EXPECT_EQ(5u, _rig.engine->_inter->variable(50));
	EXPECT_EQ(-1, scenery._staticPicCount[2]);
	EXPECT_EQ(0, scenery._spriteUseCount[19]);
}

TEST_F(GobPlayLoopTest, NothingToPlayAndBadSlotsChangeNothing) {
	Gob::Game &game = *_rig.engine->_game;
	Gob::Inter &inter = *_rig.engine->_inter;
	writeSub(9);
	// A positive skip is a version-2 function call: version 1 plays none.
	strcpy(game._totName, "sub.TOT");
	game.playTot(1);
	EXPECT_EQ(1u, inter.variable(50));
	// No name and no data: nothing is loaded.
	game.freeTotTables();
	game._totName[0] = 0;
	game.playTot(0);
	EXPECT_EQ(nullptr, game._totData);
	// Slots outside the 60, or empty, are left alone.
	game.freeSoundSlot(60);
	game.freeSoundSlot(-2);
	game.freeSoundSlot(7);
}

// A game-flow component that has played nothing holds no EXT handle of its
// own: its handle field starts at 0 (the play loop sets -1 before it first
// uses it), and its end leaves alone a data file that holds handle 0.
TEST(GobGameFlow, ANewGameFlowStartsWithItsExtHandleAtZeroAndItsEndClosesNoFile) {
	Rig rig;
	ASSERT_NE(nullptr, rig.engine);
	rig.game->writeFile("notes.dat", std::vector<byte>{ 7, 8, 9 });
	Gob::DataIO &io = *rig.engine->_dataIO;
	const int16 handle = io.openData("notes.dat");
	ASSERT_EQ(0, handle);
	for (int version = 1; version <= 2; version++) {
		SCOPED_TRACE(version);
		Gob::Game *fresh = version == 1 ? new Gob::Game_v1(rig.engine.get()) : new Gob::Game_v2(rig.engine.get());
		EXPECT_EQ(0, fresh->_extFileHandle);
		delete fresh;
	}
	EXPECT_EQ(7, io.readDataByte(handle));
	io.closeData(handle);
}

#if defined(__SANITIZE_ADDRESS__)
#define GOB_PLAYLOOP_TEST_SEES_FREES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GOB_PLAYLOOP_TEST_SEES_FREES 1
#endif
#endif

#ifdef GOB_PLAYLOOP_TEST_SEES_FREES
// The sanitizer's runtime calls these on every allocation and free.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));

// The block watched for, and whether it was freed while watched.
static const volatile void *g_watchedBlock = nullptr;
static bool g_watchedBlockFreed = false;

static void noteNothing(const volatile void *, size_t) {
}

static void noteFree(const volatile void *ptr) {
	if (g_watchedBlock && ptr == g_watchedBlock)
		g_watchedBlockFreed = true;
}
#endif

// A TOT of the call chain played again (a later version's scripts ask for
// it) runs on a fresh copy of its file: the level it was saved at still
// runs on the data it had, and gets it back when the sub-TOT returns.
TEST_F(GobPlayLoopTest, ATotOfTheCallChainPlayedAgainLeavesItsLevelsDataAlone) {
#ifndef GOB_PLAYLOOP_TEST_SEES_FREES
	GTEST_SKIP() << "only a build with the address sanitizer sees the frees";
#else
	static const bool installed = __sanitizer_install_malloc_and_free_hooks(noteNothing, noteFree) != 0;
	ASSERT_TRUE(installed);
	Gob::Game &game = *_rig.engine->_game;
	Gob::Inter &inter = *_rig.engine->_inter;
	Gob::Global &global = *_rig.engine->_global;

	// The caller has called "sub.TOT": the caller is saved at level 0, the
	// sub-TOT runs at level 1.
	Gob::Game::SavedTot &caller = game._savedTots[0];
	memset(&caller, 0, sizeof(caller));
	caller.textTable = game._textTable;
	caller.totData = game._totData;
	caller.totSize = game._totSize;
	caller.resTable = game._resTable;
	caller.extItemTable = game._extItemTable;
	caller.extFileHandle = game._extFileHandle;
	caller.imData = game._imData;
	caller.imSize = game._imSize;
	caller.variables = global._variables;
	caller.variablesSize = global._variablesSize;
	caller.variableSizes = global._variableSizes;
	memcpy(caller.totName, game._totName, sizeof(caller.totName));
	const std::vector<byte> callerBytes(caller.totData, caller.totData + caller.totSize);
	game._callDepth = 1;
	game._callPos = 1;
	game._totData = nullptr;
	game._textTable = nullptr;
	game._resTable = nullptr;
	game._extItemTable = nullptr;
	game._imData = nullptr;
	game._extFileHandle = -1;
	writeSub(9);
	strcpy(game._totName, "sub.TOT");
	ASSERT_GT(game.readTotFile("sub.TOT"), 0);
	game.loadTotTables();
	const byte *subData = game._totData;

	// The sub-TOT plays its caller again, and goes on.
	g_watchedBlockFreed = false;
	g_watchedBlock = caller.totData;
	game.switchTot(0, 0);
	g_watchedBlock = nullptr;
	EXPECT_FALSE(g_watchedBlockFreed) << "the caller's data was freed while its level still runs on it";
	EXPECT_EQ(1, game._callDepth);
	EXPECT_EQ(1, game._callPos);
	EXPECT_EQ(subData, game._totData);
	EXPECT_STREQ("sub.TOT", game._totName);
	EXPECT_EQ(0, inter._endOfScript);

	// Back in the caller: its data is what it was.
	game.freeTotTables();
	game._callDepth = 0;
	game._callPos = 0;
	game._totData = caller.totData;
	game._totSize = caller.totSize;
	game._textTable = caller.textTable;
	game._resTable = caller.resTable;
	game._extItemTable = caller.extItemTable;
	game._extFileHandle = caller.extFileHandle;
	game._imData = caller.imData;
	game._imSize = caller.imSize;
	memcpy(game._totName, caller.totName, sizeof(game._totName));
	if (g_watchedBlockFreed) {
		// Nothing of it is left to read or to free twice.
		game._totData = nullptr;
		game._totSize = 0;
		return;
	}
	EXPECT_EQ(callerBytes, std::vector<byte>(game._totData, game._totData + game._totSize));
#endif
}

class GobFadeTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::Global &g = *_rig.engine->_global;
		g._colorCount = 256;
		g._setAllPalette = true;
		g._videoMode = 0x13;
		for (int i = 0; i < 256 * 3; i++)
			_target[i] = 63;
		_desc.colors = _target;
		_rig.system->setDelayHook([this](uint) {
			_reds.push_back(_rig.engine->_global->_redPalette[5]);
			_greens.push_back(_rig.engine->_global->_greenPalette[5]);
		});
	}
	void TearDown() override { _rig.system->setDelayHook(nullptr); }

	GobFixture::Rig _rig;
	byte _target[256 * 3];
	Gob::PaletteDesc _desc;
	std::vector<int> _reds, _greens;
};

TEST_F(GobFadeTest, FadesStepTowardTheirTarget) {
	Gob::PalAnim &pal = *_rig.engine->_palAnim;
	pal.fade(&_desc, -8, 0);
	ASSERT_GE(_reds.size(), 8u);
	EXPECT_EQ(56, _reds[6]);
	EXPECT_EQ(63, _reds[7]); // 0 to 63 in eight steps
	EXPECT_EQ(63 * 4, _rig.system->palette()[5 * 4]);

	// To black at the default step of 2: 32 steps from 63.
	_reds.clear();
	pal.fade(0, 0, 0);
	EXPECT_EQ(1, _reds[30]);
	EXPECT_EQ(0, _reds[31]);
	EXPECT_EQ(0, _rig.system->palette()[5 * 4]);

	// Component by component: red reaches its target before green moves.
	_reds.clear();
	_greens.clear();
	pal.fade(&_desc, -63, 1);
	ASSERT_GE(_reds.size(), 2u);
	EXPECT_EQ(63, _reds[1]);
	EXPECT_EQ(0, _greens[1]);
	EXPECT_EQ(63, _rig.engine->_global->_greenPalette[5]);

	// A quitting engine fades nothing; so does the smallest step.
	_reds.clear();
	_rig.engine->_quitRequested = true;
	pal.fade(0, 0, 0);
	EXPECT_TRUE(_reds.empty());
	_rig.engine->_quitRequested = false;
	pal.fade(0, -32768, 0);
	EXPECT_EQ(0, _rig.engine->_global->_redPalette[5]);
}

TEST_F(GobFadeTest, ComponentPassesTouchTheFirstSixteenAndOtherModesOnlySetTargets) {
	Gob::PalAnim &pal = *_rig.engine->_palAnim;
	Gob::Global &g = *_rig.engine->_global;
	// Component by component: colour 20 waits for the whole palette at the
	// end.
	std::vector<int> colour20;
	_rig.system->setDelayHook([&](uint) { colour20.push_back(g._redPalette[20]); });
	pal.fade(&_desc, -63, 1);
	ASSERT_FALSE(colour20.empty());
	for (int red : colour20)
		EXPECT_EQ(0, red);
	EXPECT_EQ(63, g._redPalette[20]);
	EXPECT_EQ(63 * 4, _rig.system->palette()[20 * 4]);

	// Any other mode sets the targets and leaves the palette to the caller's
	// own steps.
	for (int i = 0; i < 256 * 3; i++)
		_target[i] = 10;
	colour20.clear();
	pal.fade(&_desc, 0, -1);
	EXPECT_TRUE(colour20.empty());
	EXPECT_EQ(63, g._redPalette[20]);
	EXPECT_FALSE(pal.fadeStep(0));
	EXPECT_EQ(61, g._redPalette[20]);

	// A positive value keeps the step of 2 and waits that long after each.
	for (int i = 0; i < 256 * 3; i++)
		_target[i] = 63;
	pal.fade(0, -63, 0);
	int waits = 0;
	_rig.system->setDelayHook([&](uint ms) { waits += ms == 7; });
	pal.fade(&_desc, 7, 0);
	EXPECT_EQ(33, waits); // 32 steps of 2 from 0 to 63, and the one that finds it done
	EXPECT_EQ(63, g._redPalette[5]);
}

TEST_F(GobFadeTest, FadingOutsideA256ColourModeSetsThePaletteAtOnce) {
	_rig.engine->_global->_colorCount = 16;
	_rig.engine->_palAnim->fade(&_desc, 0, 0);
	EXPECT_TRUE(_reds.empty());
	EXPECT_EQ(63 * 4, _rig.system->palette()[5 * 4]);
	EXPECT_DEATH(_rig.engine->_palAnim->fadeStep(0), "Only 256 color mode is supported");
}

} // End of anonymous namespace
