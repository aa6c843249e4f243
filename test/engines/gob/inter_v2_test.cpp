// The version-2 opcodes: repeated assignments, the variable stack, goblin
// calls without a handler, sub-TOTs, and data files and saves named by the
// scripts.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/imd.h"
#include "engines/gob/inter.h"
#include "engines/gob/mult.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/video.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/lic_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>

using namespace GobFixture;

namespace {

const uint32 kVariables = 100;

Bytes setVar(uint16 n, int32 v) {
	return cmd(0, 9, { var(n), expr({ imm32(v) }) });
}
Bytes setString(uint16 n, const char *s) {
	return cmd(0, 9, { strVar(n), expr({ str(s) }) });
}

class GobInterV2Test : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::GobEngine &vm = *_rig.engine;
		ASSERT_NE(nullptr, dynamic_cast<Gob::Inter_v2 *>(vm._inter));
		vm._game->_areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		vm._game->clearCollisions();
		vm._scenery->_captureCounterPtr = &_captures;
		_rig.startDrawing();
		_rig.giveVariables(kVariables * 4);
		vm._global->_varRecordSize = 2;
	}
	void TearDown() override {
		Gob::Game &g = game();
		g.freeTotTables();
		delete[] g._areas;
		g._areas = nullptr;
		_rig.engine->_scenery->_captureCounterPtr = nullptr;
		_rig.system->setSavefileManager(nullptr);
	}

	Gob::Inter &inter() { return *_rig.engine->_inter; }
	Gob::Game &game() { return *_rig.engine->_game; }

	// Rotation slot 0 left still, slot 1 set to (direction, low, high), and
	// one step of the rotation taken.
	void rotateOneSlot(int16 direction, int16 low, int16 high) {
		run(block({ cmd(1, 7, { w16(0), val(0), val(0) }), cmd(1, 7, { w16(direction), val(low), val(high) }) }));
		inter().animPalette();
	}

	// Runs script as the entry of a version-2 TOT whose header counts
	// headerVariables variables.
	void run(const Bytes &script, uint32 headerVariables = kVariables) {
		TotFile tot;
		tot.version = '2';
		tot.variables = headerVariables;
		tot.script = script;
		_rig.game->writeFile("room.tot", writeTot(tot));
		Gob::Game &g = game();
		g.freeTotTables();
		strcpy(g._totName, "room.tot");
		ASSERT_GT(g.readTotFile("room.tot"), 0);
		g.loadTotTables();
		inter().initControlVars(1);
		_rig.engine->_global->_scriptPtr = g._totData + totScriptOffset();
		inter().callSub(Gob::Inter::kBlockSubroutine);
	}

	int32 v(int n) { return (int32)inter().variable(n); }
	byte tag(uint32 offset) { return _rig.variableSizes[offset]; }

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	GobFixture::Rig _rig{ GobFixture::kVersion2 };
	int16 _captures = 0;
};

TEST_F(GobInterV2Test, AssignmentsRepeatOverConsecutiveVariables) {
	run(block({ storeRepeated(var16(50), { expr({ imm(1) }), expr({ imm(2) }), expr({ imm(3) }) }),
	            storeRepeated(var(40), { expr({ imm32(70000) }), expr({ imm(-5) }) }),
	            storeRepeated(var8(300), { expr({ imm(9) }), expr({ imm(8) }) }),
	            // A count of 0 reads no expression: the next command follows.
	            storeRepeated(var(50), {}), setVar(51, 4),
	            setString(60, "abc"), cmd(0, 9, { strVar(60), expr({ imm(0x7A) }) }) }));
	EXPECT_EQ(1, inter().readVar16(100));
	EXPECT_EQ(2, inter().readVar16(102));
	EXPECT_EQ(3, inter().readVar16(104));
	EXPECT_EQ(70000, v(40));
	EXPECT_EQ(-5, v(41));
	EXPECT_EQ(9, inter().readVar8(300));
	EXPECT_EQ(8, inter().readVar8(301));
	EXPECT_EQ(0, v(50));
	EXPECT_EQ(4, v(51));
	// An integer into a string replaces its first byte only.
	EXPECT_EQ("zbc", std::string((const char *)&_rig.variables[240]));
}

TEST_F(GobInterV2Test, TheCursorAndSpriteFontOpcodesOfVersionOneStay) {
	Gob::Draw &d = *_rig.engine->_draw;
	d._spriteFonts[3].sprite = 5;
	run(block({ drawOp(0x07, { var(10), var(11), w16(16), w16(16), w16(4) }),
	            drawOp(0x08, { val(1), w16(0), w16(3), w16(2) }), drawOp(0x31, { w16(3) }),
	            drawOp(0x30, { w16(0), w16(7), w16(32), w16(8), w16(8) }) }));
	ASSERT_NE(nullptr, d._cursorSheet);
	EXPECT_EQ(64, d._cursorSheet->_width);
	EXPECT_EQ(10, d._hotspotXVar);
	EXPECT_EQ(3, d._cursorLastFrame[1]);
	EXPECT_EQ(-1, d._spriteFonts[3].sprite);
	EXPECT_EQ(7, d._spriteFonts[0].sprite);
	EXPECT_EQ(32, d._spriteFonts[0].firstChar);
}

TEST_F(GobInterV2Test, TheVariableStackGivesItemsBackLastInFirstOut) {
	// A string item is a whole record (2 variables here) with its tags.
	const Bytes push = drawOp(0x42, { u8(2), expr({ var(20) }), strVar(30), u8(0) });
	const Bytes pop = drawOp(0x43, { u8(2), strVar(30), var(21) });
	// The record: a string with a 16-bit value over its middle.
	run(block({ setVar(20, 123456), setString(30, "abcdefg"), cmd(0, 9, { var16(62), expr({ imm(7) }) }), push,
	            setVar(20, 0), setString(30, "x"), setVar(31, 0), pop }));
	EXPECT_EQ(0, v(20));
	EXPECT_EQ(123456, v(21));
	const Bytes record = { 'a', 'b', 'c', 'd', 7, 0, 'g', 0 };
	EXPECT_EQ(record, Bytes(_rig.variables.begin() + 120, _rig.variables.begin() + 128));
	EXPECT_EQ(1, tag(124)) << "the tags come back with the bytes";
	EXPECT_EQ(0, inter()._varStackPos);

	// 300 bytes at most: pushes that do not fit are refused, pops of an
	// empty stack change nothing.
	std::vector<Bytes> many = { u8(70) };
	for (int k = 0; k < 70; k++)
		many.push_back(expr({ imm(k) }));
	std::vector<Bytes> back = { u8(70) };
	for (int k = 0; k < 70; k++)
		back.push_back(var(40));
	const std::string w = warningsOf([&] {
		run(block({ cmd(1, 14, { u8(0x42), join(many) }), setVar(40, -1), cmd(1, 14, { u8(0x43), join(back) }) }));
	});
	EXPECT_NE(std::string::npos, w.find("the variable stack is full")) << w;
	EXPECT_NE(std::string::npos, w.find("the variable stack is empty")) << w;
	EXPECT_EQ(0, v(40)) << "the first item pushed is the last one popped";
	EXPECT_EQ(0, inter()._varStackPos);
}

TEST_F(GobInterV2Test, AVariableStackWhoseTwoSizesDifferStopsNamingTheSourceOfTheCheck) {
	// An item whose size byte differs between the values and the tags.
	inter()._varStackValues[4] = 4;
	inter()._varStackSizes[4] = 3;
	inter()._varStackPos = 5;
	EXPECT_DEATH(run(block({ drawOp(0x43, { u8(1), var(21) }) })),
	             "Assertion failed sizeV == sizeS \\([^,]*inter_v2\\.cpp, [0-9]+\\)");
}

TEST_F(GobInterV2Test, GoblinCallsWithoutAHandlerPassOverTheirParameters) {
	const std::string w = warningsOf([&] {
		run(block({ goblinCall(9999, { 1, 2, 3 }), goblinCall(500, { 4 }), goblinCall(101, {}), setVar(50, 4) }));
	});
	EXPECT_EQ(4, v(50));
	EXPECT_EQ(std::string::npos, w.find("unimplemented opcodeGob")) << w;
}

TEST_F(GobInterV2Test, ASubTotRunsAndReturnsToItsCaller) {
	TotFile sub;
	sub.version = '2';
	sub.script = block({ setVar(50, 8) });
	_rig.game->writeFile("sub.TOT", writeTot(sub));
	run(block({ totSub("sub", 0), setVar(51, 1) }));
	EXPECT_EQ(8, v(50));
	EXPECT_EQ(1, v(51));
	EXPECT_STREQ("room.tot", game()._totName);
	EXPECT_EQ(0, game()._callDepth);
}

TEST_F(GobInterV2Test, DataFilesAreCheckedAndReadIntoTheVariables) {
	_rig.game->writeFile("data.bin", Bytes{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
	const Bytes check = cmd(3, 15, { expr({ str("data.bin") }), var(30) });
	const Bytes checkMissing = cmd(3, 15, { expr({ str("none.bin") }), var(31) });
	const Bytes read = cmd(4, 13, { expr({ str("data.bin") }), var(40), val(4), expr({ imm(2) }) });
	std::string w = warningsOf([&] { run(block({ checkMissing, cmd(0, 9, { var(32), expr({ var(16) }) }), check, read })); });
	EXPECT_NE(std::string::npos, w.find("File \"none.bin\" not found")) << w;
	EXPECT_EQ(-1, v(31));
	EXPECT_EQ(-1, v(32));
	EXPECT_GE(v(30), 0);
	EXPECT_EQ(10, v(16));
	EXPECT_EQ(0x06050403, v(40));
	EXPECT_EQ(0, v(1)) << "the read is complete";

	// A negative offset p is position -p - 1 from the end: -1 is a plain
	// file's end, where nothing is left to read; an archive's entry counts
	// from its start, so -3 is its third byte.
	run(block({ setVar(40, 0), cmd(4, 13, { expr({ str("data.bin") }), var(40), val(2), expr({ imm(-1) }) }) }));
	EXPECT_EQ(0, v(40));
	EXPECT_EQ(1, v(1)) << "nothing was read";
	StkArchive pack;
	pack.entries = { { "packed.bin", Bytes{ 11, 12, 13, 14, 15, 16 } } };
	_rig.game->writeFile("pack.stk", writeStk(pack));
	_rig.engine->_dataIO->openDataFile("pack.stk");
	const struct {
		int32 offset;
		int32 value, status;
	} fromEnd[] = {
		{ -3, 0x0E0D, 0 },
		{ -1, 0x0C0B, 0 },
		{ -6, 0x1010, 1 },  // one byte left before the entry's end
		{ (int32)0x80000000, 0x1000, 1 },
	};
	for (const auto &f : fromEnd) {
		run(block({ setVar(40, 0x1000), cmd(4, 13, { expr({ str("packed.bin") }), var(40), val(2), expr({ imm32(f.offset) }) }) }));
		EXPECT_EQ(f.value, v(40) & 0xFFFF) << f.offset;
		EXPECT_EQ(f.status, v(1)) << f.offset;
	}
	_rig.engine->_dataIO->closeDataFile();

	// Size 0 reads the whole block from 0, as far as it was allocated: the
	// header claims 1000 variables, the game has 100.
	Bytes big(1000 * 4, 0x11);
	_rig.game->writeFile("vars.bin", big);
	run(block({ cmd(4, 13, { expr({ str("vars.bin") }), var(10), val(0), expr({ imm(0) }) }) }), 1000);
	EXPECT_EQ(0x11111111, v(99));
	EXPECT_EQ(0, v(1));

	// Variable 59 takes a 32-bit number, its bytes turned round on other
	// platforms than the PC when it is a byte's value; the status stays 1.
	_rig.game->writeFile("num.bin", Bytes{ 5, 0, 0, 0, 4, 3, 2, 1 });
	const struct {
		int32 platform;
		int16 offset;
		uint32 value;
	} numbers[] = {
		{ Common::kPlatformPC, 0, 5 },
		{ Common::kPlatformAmiga, 0, 0x05000000 },
		{ Common::kPlatformAmiga, 4, 0x01020304 },
	};
	for (const auto &n : numbers) {
		_rig.engine->_platform = n.platform;
		run(block({ cmd(4, 13, { expr({ str("num.bin") }), var(59), val(4), expr({ imm(n.offset) }) }) }));
		EXPECT_EQ(n.value, (uint32)v(59)) << n.platform << " " << n.offset;
		EXPECT_EQ(1, v(1));
	}
	_rig.engine->_platform = Common::kPlatformPC;
	// A raw sprite is no data file's; an empty name gives the size asked.
	w = warningsOf([&] { run(block({ setVar(1, 7), cmd(4, 13, { expr({ str("data.bin") }), var(40), val(-3), expr({ imm(0) }) }) })); });
	EXPECT_NE(std::string::npos, w.find("Attempted to read a raw sprite from file \"data.bin\"")) << w;
	EXPECT_EQ(7, v(1));
	run(block({ cmd(4, 13, { expr({ str("") }), var(40), val(12), expr({ imm(0) }) }) }));
	EXPECT_EQ(12, v(1));

	// Writing goes to saves only.
	w = warningsOf([&] { run(block({ cmd(4, 14, { expr({ str("data.bin") }), var(40), val(4), expr({ imm(0) }) }) })); });
	EXPECT_NE(std::string::npos, w.find("Attempted to write to file \"data.bin\"")) << w;
	EXPECT_EQ(1, v(1));
}

TEST_F(GobInterV2Test, ScriptsSaveAndLoadTheirNotesThroughTheSaves) {
	TempDir saves("gob-saves");
	DefaultSaveFileManager manager;
	Common::ConfigManager::instance().set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	_rig.system->setSavefileManager(&manager);

	const Bytes write = cmd(4, 14, { expr({ str("bloc.inf") }), var(20), val(16), expr({ imm(0) }) });
	const Bytes read = cmd(4, 13, { expr({ str("bloc.inf") }), var(20), val(16), expr({ imm(0) }) });
	const Bytes check = cmd(3, 15, { expr({ str("BLOC.INF") }), var(30) });
	run(block({ check, cmd(0, 9, { var(31), expr({ var(16) }) }) }));
	EXPECT_EQ(-1, v(30)) << "no notes yet";

	run(block({ setVar(20, 0x01020304), write, cmd(0, 9, { var(32), expr({ var(1) }) }), setVar(20, 0), check, read }));
	EXPECT_EQ(0, v(32)) << "the save succeeded";
	EXPECT_EQ(1, v(30));
	EXPECT_EQ(32, v(16));
	EXPECT_EQ(0x01020304, v(20));
	EXPECT_EQ(0, v(1));
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, AWideScreenIsSetUpAndScrolledToItsEnds) {
	Gob::GobEngine &vm = *_rig.engine;
	Gob::Video &video = *vm._video;
	Gob::Draw &draw = *vm._draw;
	// Mode 13 of the scripts: 640 x 200 with a fixed strip of 40 rows.
	const Bytes wide = drawOp(0x80, { w16(0x280D), val(640), val(200) });
	run(block({ wide }));
	EXPECT_EQ(0x14, vm._global->_videoMode);
	EXPECT_EQ(0x0D, v(15));
	EXPECT_EQ(640, video._surfWidth);
	EXPECT_EQ(160, video._bottomStart);
	EXPECT_EQ(160, video._topHeight);

	struct Case {
		const char *what;
		int16 startX, endX, stepX;
		int16 expected;
	} cases[] = {
		{ "a step toward the end stops on it", 0, 200, 64, 200 },
		{ "an end past the surface is capped", 0, 1000, 100, 320 },
		{ "a step away from the end reaches it at once", 300, 10, 50, 10 },
		{ "a step of 0 reaches an end beyond the start at once", 20, 90, 0, 90 },
		// It would never get there: the scroll ends instead of waiting for
		// the player to quit.
		{ "a step of 0 toward an end below the start moves nothing", 90, 20, 0, 90 },
	};
	for (const Case &c : cases) {
		draw._viewScrollX = c.startX;
		run(block({ drawOp(0x81, { val(c.startX), val(0), val(c.endX), val(0), val(c.stepX), val(0) }) }));
		EXPECT_EQ(c.expected, draw._viewScrollX) << c.what;
		EXPECT_EQ(c.expected, video._scrollX) << c.what;
	}

	// The position is set, then read back into variables 2 and 3.
	run(block({ drawOp(0x82, { val(77), val(0) }), drawOp(0x82, { val(-1), val(0) }) }));
	EXPECT_EQ(77, video._scrollX);
	EXPECT_EQ(77, v(2));
	EXPECT_EQ(0, v(3));
	EXPECT_TRUE(inter()._skipKeyThrottle);

	// A size no game has is refused.
	const std::string w = warningsOf([&] { run(block({ drawOp(0x80, { w16(0x0013), val(30000), val(30000) }) })); });
	EXPECT_NE(std::string::npos, w.find("is too large")) << w;
	EXPECT_EQ(640, video._surfWidth);
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, SwitchesReadTheirValueByItsWidthAndTakeTheFirstMatch) {
	const Bytes imm8Case = { 21, 7, 99 };
	const Bytes imm32Case = join({ imm32(0x10007), u8(99) });
	auto switchOn = [&](const Bytes &ref) {
		return join({ u8(funcOpcode(0, 5)), ref, u8(1), imm8Case, block({ setVar(31, 1) }), u8(2),
		              expr({ var(33) }), imm32Case, block({ setVar(31, 2) }), u8(1), expr({ imm(7) }),
		              block({ setVar(31, 3) }), u8(0xFB), u8(0x40), block({ setVar(31, 4) }) });
	};
	struct Case {
		const char *what;
		int32 value;
		Bytes ref;
		int32 chosen;
	} cases[] = {
		{ "of two matching lists the first wins", 7, var(30), 1 },
		{ "a 32-bit constant", 0x10007, var(30), 2 },
		{ "a 16-bit variable sees the low half", 0x10007, var16(60), 1 },
		{ "a byte variable sees the low byte", 0x107, var8(120), 1 },
		{ "an expression case", 5, var(30), 2 },
		{ "the default takes what matches nothing", 9, var(30), 4 },
	};
	for (const Case &c : cases) {
		run(block({ setVar(30, c.value), setVar(33, 5), setVar(31, 0), switchOn(c.ref), setVar(32, 1) }));
		EXPECT_EQ(c.chosen, v(31)) << c.what;
		EXPECT_EQ(1, v(32)) << c.what;
	}
}

TEST_F(GobInterV2Test, SoundsLoadIntoNamedOrFreeSlotsAndAreFoundAgainById) {
	Gob::Game &g = game();
	_rig.game->writeFile("beep.SND", writeSnd(Bytes(40, 0x80), 8000));
	_rig.game->writeFile("music.ADL", Bytes(30, 1));
	TotFile tot;
	tot.version = '2';
	tot.resources = { { writeSnd(Bytes(20, 0x90), 8000) }, { writeSnd(Bytes(24, 0x70), 8000) } };
	const Bytes name9 = { 'b', 'e', 'e', 'p', 0, 0, 0, 0, 0 };
	const Bytes music9 = { 'm', 'u', 's', 'i', 'c', 0, 0, 0, 0 };
	const Bytes script = block({ cmd(3, 10, { val(5), w16(0) }), cmd(3, 10, { val(7), w16(-1), name9 }),
	                             cmd(3, 10, { val(-6), w16(-1), music9 }) });
	// Ids the search below reads.
	tot.script = join({ script, w16(0), w16(1) });
	_rig.game->writeFile("room.tot", writeTot(tot));
	g.freeTotTables();
	strcpy(g._totName, "room.tot");
	ASSERT_GT(g.readTotFile("room.tot"), 0);
	g.loadTotTables();
	inter().initControlVars(1);
	Gob::Global &global = *_rig.engine->_global;
	global._scriptPtr = g._totData + totScriptOffset();
	inter().callSub(Gob::Inter::kBlockSubroutine);

	EXPECT_FALSE(g._sounds[5].empty());
	EXPECT_EQ(Gob::SoundSample::kTypeSnd, g._sounds[5].type);
	EXPECT_FALSE(g._sounds[7].empty());
	EXPECT_EQ(Gob::SoundSample::kTypeAdlib, g._sounds[6].type);
	EXPECT_EQ(30u, g._sounds[6].size);

	global._scriptPtr = g._totData + totScriptOffset() + script.size();
	EXPECT_EQ(0x8000 | 5, (uint16)inter().loadSound(1)) << "id 0 is in slot 5 already";
	EXPECT_FALSE(g._sounds[5].empty());
	EXPECT_EQ(59, inter().loadSound(1)) << "a new id takes the highest free slot";
	EXPECT_EQ(1, g._sounds[59].id);
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, PaletteRotationsTurnTheirColoursEachStep) {
	Gob::Draw &draw = *_rig.engine->_draw;
	Gob::Global &global = *_rig.engine->_global;
	global._pPaletteDesc = &global._paletteStruct;
	global._pPaletteDesc->colors = draw._palette256;
	for (int c = 0; c < 256 * 3; c++)
		draw._palette256[c] = (byte)(c / 3);
	// Slot 1 turns 2..4 up, slot 2 turns 10..12 down.
	run(block({ cmd(1, 7, { w16(1), val(2), val(4) }), cmd(1, 7, { w16(-2), val(10), val(12) }) }));
	inter().animPalette();
	const byte up[] = { 4, 2, 3 }, down[] = { 11, 12, 10 };
	for (int k = 0; k < 3; k++) {
		EXPECT_EQ(up[k], draw._palette256[(2 + k) * 3]) << k;
		EXPECT_EQ(down[k], draw._palette256[(10 + k) * 3]) << k;
	}
	// Slot 0 stops them all.
	run(block({ cmd(1, 7, { w16(0), val(0), val(0) }) }));
	inter().animPalette();
	EXPECT_EQ(4, draw._palette256[2 * 3]);
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, PrintTextInsertsVariablesOfEveryWidth) {
	Gob::Draw &draw = *_rig.engine->_draw;
	draw._fonts[0] = loadFont(solidLetFont());
	struct Case {
		const char *what;
		int16 back;
		Bytes insert;
		int16 transparent;
		int chars;
	} cases[] = {
		{ "a byte variable", 16, { 18, 28, 0, 0 }, 1, 4 },        // "AB-7"
		{ "a 16-bit variable", 17, { 17, 20, 0, 0 }, 0, 5 },      // "AB-77"
		{ "a 32-bit variable", 3, { 23, 8, 0, 0 }, 0, 8 },        // "AB123456"
		{ "a string variable", 3, { 25, 9, 0, 0 }, 0, 5 },        // "ABxyz"
	};
	for (const Case &c : cases) {
		Bytes text = { 'A', 'B', '.' };
		text.insert(text.end(), c.insert.begin(), c.insert.end());
		text.push_back(200);
		run(block({ cmd(0, 9, { var8(28), expr({ imm(-7) }) }), cmd(0, 9, { var16(20), expr({ imm(-77) }) }),
		            setVar(8, 123456), setString(9, "xyz"),
		            cmd(1, 1, { val(10), val(20), val(c.back), val(4), val(0), text }), setVar(30, 1) }));
		EXPECT_EQ(c.transparent, draw._transparent) << c.what;
		EXPECT_EQ(10 + 8 * c.chars, draw._destX) << c.what;
		EXPECT_EQ(1, v(30)) << c.what;
	}
	delete draw._fonts[0];
	draw._fonts[0] = nullptr;
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, TheBreakKeyOfAVideoLeavesTheSampleAloneWhileTheVideosSoundHasNotStarted) {
	// The video carries a sound track whose slices come one at a time: it
	// is loaded but never started, so a sample the game plays goes on.
	Gob::ImdPlayer &player = *_rig.engine->_imdPlayer;
	Gob::Snd &snd = *_rig.engine->_snd;
	ImdVideo video;
	video.width = 8;
	video.height = 4;
	video.sound = true;
	video.rate = 22050;
	video.sliceBytes = 1470;
	video.sliceCount = 1;
	for (int f = 0; f < 3; f++)
		video.frames.push_back(join({ imdSlice(Bytes(1470, 0x80)), imdPicture(2, Bytes(32, (byte)(5 + f))) }));
	video.frames.push_back(imdEnd());
	_rig.game->writeFile("clip.imd", writeImd(video));

	byte samples[64];
	memset(samples, 0x90, sizeof(samples));
	Gob::SoundSample sample;
	sample.set(Gob::SoundSample::kTypeSnd, Gob::SoundSample::kSourceBorrowed, samples, sizeof(samples));
	sample.frequency = 8000;
	snd.playSample(sample, -1, 8000, 0);
	ASSERT_EQ(1, snd._sampleActive);

	_rig.system->pushEvent(TestSystem::keyDown('x', 'x'));
	run(block({ drawOp(0x83, { expr({ str("clip.imd") }), val(-1), val(-1), val(0), val(-1), val('x'), val(0),
	                           val(0), val(255) }) }));
	EXPECT_EQ('x', v(0)) << "the break key was seen";
	EXPECT_EQ(1, player._soundState) << "the video's sound is loaded, not playing";
	EXPECT_EQ(1, snd._sampleActive) << "the sample plays on";
	snd.stopSound(0);
	player.closeImd();
}

TEST_F(GobInterV2Test, ScriptsPlayVideosAndReadTheirHeaders) {
	Gob::ImdPlayer &player = *_rig.engine->_imdPlayer;
	Gob::Draw &draw = *_rig.engine->_draw;
	ImdVideo video;
	video.x = 10;
	video.y = 20;
	video.width = 8;
	video.height = 4;
	video.frames = { imdPicture(2, Bytes(32, 5)), imdPicture(2, Bytes(32, 6)), imdPicture(2, Bytes(32, 7)), imdEnd() };
	_rig.game->writeFile("clip.imd", writeImd(video));
	auto play = [](int16 start, int16 last) {
		return drawOp(0x83, { expr({ str("clip.imd") }), val(-1), val(-1), val(start), val(last), val(0), val(0),
		                      val(0), val(255) });
	};
	auto pixel = [&]() { return draw._backSurface->_vidMem[22 * draw._backSurface->_width + 12]; };

	run(block({ play(0, -1) }));
	// Four frames, the end mark the last of them.
	EXPECT_EQ(3, v(11)) << "the last frame played";
	EXPECT_EQ(7, pixel());
	EXPECT_EQ(nullptr, player._imd) << "a last frame of -1 closes the video";

	// -2: the first frame only, and the video stays open.
	run(block({ play(-2, 2) }));
	EXPECT_EQ(0, v(11));
	EXPECT_EQ(5, pixel());
	EXPECT_NE(nullptr, player._imd);
	player.closeImd();

	const Bytes info = drawOp(0x84, { expr({ str("clip.imd") }), var(40), var(41), var(42), var(43), var(44) });
	run(block({ info }));
	const int32 expected[] = { 10, 20, 4, 8, 4 };
	for (int k = 0; k < 5; k++)
		EXPECT_EQ(expected[k], v(40 + k)) << k;

	// A video that is not there.
	const std::string w = warningsOf([&] {
		run(block({ drawOp(0x83, { expr({ str("none.imd") }), val(0), val(0), val(0), val(-1), val(0), val(0),
		                           val(0), val(0) }),
		            drawOp(0x84, { expr({ str("none.imd") }), var(40), var(41), var(42), var(43), var(44) }) }));
	});
	EXPECT_EQ(-1, v(11));
	for (int k = 0; k < 5; k++)
		EXPECT_EQ(-1, v(40 + k)) << k;
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, CdTracksPlayByNameAndItkArchivesOpenAndClose) {
	LicFile lic;
	lic.tracks = { { "mine", 0, 75 }, { "ang1", 100, 200 } };
	_rig.game->writeFile("tracks.LIC", writeLic(lic));
	_rig.system->setMillis(1000);
	run(block({ drawOp(0x23, { expr({ str("tracks") }) }), drawOp(0x20, { expr({ str("mine") }) }),
	            drawOp(0x25, { var(40), strVar(41) }) }));
	EXPECT_EQ(2, _rig.engine->_cdrom->_numTracks);
	EXPECT_STREQ("mine", _rig.engine->_cdrom->getCurTrack());
	EXPECT_GE(v(40), 0);
	EXPECT_EQ("mine", std::string((const char *)&_rig.variables[41 * 4]));

	// The wait ends with the track's range.
	run(block({ drawOp(0x21), drawOp(0x25, { var(40), strVar(41) }), drawOp(0x22), drawOp(0x24) }));
	EXPECT_EQ(-1, v(40));
	EXPECT_EQ(0, _rig.engine->_cdrom->_numTracks);

	StkArchive itk;
	itk.entries = { { "inside.bin", Bytes(12, 4) } };
	_rig.game->writeFile("extra.ITK", writeStk(itk));
	const Bytes check = cmd(3, 15, { expr({ str("inside.bin") }), var(30) });
	warningsOf([&] { run(block({ check })); });
	EXPECT_EQ(-1, v(30));
	run(block({ drawOp(0x85, { expr({ str("extra") }) }), check }));
	EXPECT_EQ(12, v(16));
	warningsOf([&] { run(block({ drawOp(0x86), check })); });
	EXPECT_EQ(-1, v(30));
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, RenderFlagsSpriteFontsSpritesAndTheMemoryReport) {
	Gob::Draw &draw = *_rig.engine->_draw;
	draw._drawFlags = 0;
	// Set, or-ed in (bit 15), and-ed (bit 14).
	run(block({ drawOp(0x0A, { val(0x0003) }), drawOp(0x0A, { val((int16)0x8010) }) }));
	EXPECT_EQ(0x13, draw._drawFlags);
	run(block({ drawOp(0x0A, { val(0x4011) }) }));
	EXPECT_EQ(0x11, draw._drawFlags);

	run(block({ drawOp(0x30, { w16(2), w16(7), w16(0x120), w16(8), w16(9) }),
	            // A font index outside the four is refused.
	            drawOp(0x30, { w16(9), w16(1), w16(1), w16(1), w16(1) }), cmd(2, 6, { w16(8), w16(24), w16(10), w16(0) }),
	            cmd(3, 14, { var(40), var(41) }) }),
	    123);
	EXPECT_EQ(7, draw._spriteFonts[2].sprite);
	EXPECT_EQ(0x20, draw._spriteFonts[2].firstChar) << "the low byte of each word";
	EXPECT_EQ(8, draw._spriteFonts[2].cellWidth);
	EXPECT_EQ(9, draw._spriteFonts[2].cellHeight);
	ASSERT_NE(nullptr, draw.sprite(8));
	EXPECT_EQ(24, draw.sprite(8)->_width);
	EXPECT_EQ(1000000, v(40));
	EXPECT_EQ(1000000, v(41));
	EXPECT_EQ(123 * 4, v(16)) << "the variables the TOT's header counts";
}

} // End of anonymous namespace

namespace {

// A rotation slot whose range is a single colour, or ends below its start,
// still takes its step: the description is pointed at the 256-colour
// palette, which is then sent.
TEST_F(GobInterV2Test, ARotationOfOneColourStillPointsTheDescriptionAtThePaletteAndSendsIt) {
	Gob::Draw &draw = *_rig.engine->_draw;
	Gob::Global &global = *_rig.engine->_global;
	global._setAllPalette = true;
	global._pPaletteDesc = &global._paletteStruct;
	byte other[256 * 3];
	memset(other, 9, sizeof(other));
	global._pPaletteDesc->colors = other;
	for (int c = 0; c < 256 * 3; c++)
		draw._palette256[c] = (byte)(c / 3 & 0x3F);
	// Slot 1 turns colour 5 alone, up (1) or down (-1).
	for (int16 slot : { 1, -1 }) {
		SCOPED_TRACE(slot);
		global._pPaletteDesc->colors = other;
		memset(global._redPalette, 0, sizeof(global._redPalette));
		rotateOneSlot(slot, 5, 5);
		EXPECT_EQ(draw._palette256, global._pPaletteDesc->colors);
		EXPECT_EQ(7, global._redPalette[7]) << "the palette is sent";
	}
	// A range that ends below its start moves no colour between its ends:
	// only the saved colour, taken from the description's colours, goes to
	// the low end of the 256-colour palette, which is then sent.
	global._pPaletteDesc->colors = other;
	memset(global._redPalette, 0, sizeof(global._redPalette));
	byte before[256 * 3];
	memcpy(before, draw._palette256, sizeof(before));
	rotateOneSlot(1, 7, 5);
	EXPECT_EQ(draw._palette256, global._pPaletteDesc->colors);
	for (int k = 0; k < 3; k++)
		EXPECT_EQ(9, draw._palette256[7 * 3 + k]) << "the saved colour reaches the low end";
	EXPECT_EQ(0, memcmp(before, draw._palette256, 7 * 3)) << "nothing below it moves";
	EXPECT_EQ(0, memcmp(before + 8 * 3, draw._palette256 + 8 * 3, sizeof(before) - 8 * 3)) << "nothing above it moves";
	EXPECT_EQ(9, global._redPalette[7]) << "the palette is sent";
	global._pPaletteDesc->colors = draw._palette256;
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, ARotationWhoseRangeEndsBelowItsStartStillMovesItsSavedColourAndSendsThePalette) {
	// No colour lies between the two ends, so only the saved one moves: up,
	// the colour at the high end goes to the low end; down, the other way.
	Gob::Draw &draw = *_rig.engine->_draw;
	Gob::Global &global = *_rig.engine->_global;
	global._setAllPalette = true;
	global._pPaletteDesc = &global._paletteStruct;
	struct Case {
		const char *what;
		int16 slot;
		int to;
		byte value;
	} cases[] = {
		{ "up", 1, 7, 5 },
		{ "down", -1, 5, 7 },
	};
	for (const Case &c : cases) {
		for (int k = 0; k < 256 * 3; k++)
			draw._palette256[k] = (byte)(k / 3);
		global._pPaletteDesc->colors = draw._palette256;
		memset(global._redPalette, 0, sizeof(global._redPalette));
		rotateOneSlot(c.slot, 7, 5);
		EXPECT_EQ(c.value, draw._palette256[c.to * 3]) << c.what;
		EXPECT_EQ(6, draw._palette256[6 * 3]) << c.what;
		EXPECT_EQ(c.value, global._redPalette[c.to]) << c.what << ": the palette is sent";
	}
}

} // End of anonymous namespace

namespace {

TEST_F(GobInterV2Test, ObjectsMadeAgainForAnotherCountStartOnTheFirstCellWithTheirDataUntagged) {
	Gob::Mult &mult = *_rig.engine->_mult;
	const uint16 xVars = 10, yVars = 20, dataVars = 40;
	const auto init = [&](int16 count) {
		return drawOp(0x14, { w16(0), w16(0), w16(320), w16(200), w16(count), var(xVars), var(yVars), var(dataVars) });
	};
	run(block({ init(2) }));
	ASSERT_NE(nullptr, mult._multObjects);
	ASSERT_EQ(2, mult._objCount);
	for (int i = 0; i < 2; i++)
		EXPECT_EQ(1, mult._multObjects[i].cellX) << i;

	// Another count: the old objects go with a warning and three new ones
	// are made, each as a new object is.
	const std::string w = warningsOf([&] {
		run(block({ setVar(dataVars, 7), setVar(dataVars + 2, 7), setVar(dataVars + 4, 7), init(3) }));
	});
	EXPECT_NE(std::string::npos, w.find("Initializing new objects without having cleaned up the old ones at first")) << w;
	ASSERT_NE(nullptr, mult._multObjects);
	ASSERT_EQ(3, mult._objCount);
	const uint32 record = 4 * (uint32)_rig.engine->_global->_varRecordSize;
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(1, mult._multObjects[i].cellX) << i;
		EXPECT_EQ(1, mult._multObjects[i].cellY) << i;
		for (uint32 k = 0; k < record; k++)
			EXPECT_EQ(0, tag(dataVars * 4 + i * record + k)) << i << " byte " << k;
	}
}

} // End of anonymous namespace
