// The version-1 func opcodes: control flow, assignments, strings, script
// and data files, run as scripts of a TOT built by the writers.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/events.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/draw.h"
#include "engines/gob/video.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/scenery.h"
#include "engines/gob/music.h"
#include "engines/gob/sound.h"
#include "engines/gob/gob.h"
#include "test/engines/gob/adl_writer.h"
#include "test/engines/gob/lic_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/stk_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

// Commands, by what they do.
Bytes setVar(uint16 n, int16 v) {
	return cmd(0, 9, { var(n), expr({ imm(v) }) });
}
Bytes setString(uint16 n, const char *s) {
	return cmd(0, 9, { strVar(n), expr({ str(s) }) });
}
// The byte behind the then-block tells what follows: 0 ends the command, 0xC0 leads into an
// else-block. Empty Bytes for elseBlock therefore select the short form.
Bytes ifThen(const Bytes &condition, const Bytes &thenBlock, const Bytes &elseBlock = {}) {
	if (elseBlock.empty())
		return join({ u8(funcOpcode(0, 8)), condition, thenBlock, u8(0) });
	return join({ u8(funcOpcode(0, 8)), condition, thenBlock, u8(0xC0), elseBlock });
}
// Fills the 16 by 16 square at the top left of surface 101, which the tests read back through
// backPixel.
Bytes fill16(int16 color) {
	return cmd(3, 3, { w16(101), val(0), val(0), val(16), val(16), val(color) });
}
Bytes equals(uint16 n, int16 v) {
	return expr({ var(n), op(36), imm(v) });
}

// Runs small scripts on one engine per test. A test may call run() many times: the variables start
// at zero each time, but surfaces, palettes, sound slots and other engine state carry over, so
// tests that loop over cases reset what they check.
class GobScriptTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The lines below go straight through the engine pointer, so a rig without an engine has
		// to stop here.
		ASSERT_NE(nullptr, _rig.engine);
		// The capture count lives in the fixture, where a test can compare it directly; TearDown
		// takes the pointer back.
		_rig.engine->_scenery->_captureCounterPtr = &_captures;
		// The screens a TOT draws on.
		Gob::Global &g = *_rig.engine->_global;
		// Mode 0x13 is 320 by 200 with 256 colours. It is set before initScreen() below, and
		// backPixel() counts on its row length of 320.
		g._videoMode = 0x13;
		g._colorCount = 256;
		g._setAllPalette = true;
		g._pPaletteDesc = &g._paletteStruct;
		Gob::Draw &d = *_rig.engine->_draw;
		Gob::Draw::setSurface(d._frontSurface, g._primarySurface);
		d.initScreen();
		d.setSprite(Gob::Draw::kFrontSurface, d._frontSurface);
		d.setSprite(Gob::Draw::kBackSurface, d._backSurface);
		// Bytes of 0xFF make the signed fields read -1, which is also what a freed sprite font
		// shows.
		memset(d._spriteFonts, 0xFF, sizeof(d._spriteFonts));
	}
	// _variables and _sizes are declared behind _rig and so are destroyed before it. Without this
	// reset the engine would be taken down while it still points at their freed memory.
	void TearDown() override {
		Gob::Global &g = *_rig.engine->_global;
		g._variables = g._variableSizes = nullptr;
		g._variablesSize = 0;
		_rig.engine->_scenery->_captureCounterPtr = nullptr;
	}

	Gob::Inter &inter() { return *_rig.engine->_inter; }
	Gob::Game &game() { return *_rig.engine->_game; }

	// Runs script as the entry of a TOT, on fresh variables.
	void run(const Bytes &script, const std::vector<TotResource> &resources = {}) {
		// Each run goes the whole way: the script is written into a TOT file, read back by the
		// game and entered at its first command. The steps depend on each other, as the tables
		// come from the data just read and the script pointer from where that data lies.
		TotFile tot;
		tot.script = script;
		tot.resources = resources;
		_rig.game->writeFile("room.tot", writeTot(tot));
		Gob::Game &g = game();
		// The tables of the previous run go before the next TOT of the same name is read.
		g.freeTotTables();
		strcpy(g._totName, "room.tot");
		// A failure here leaves run() but not the test that called it, which then goes on to its
		// own checks.
		ASSERT_GT(g.readTotFile("room.tot"), 0);
		g.loadTotTables();
		Gob::Global &global = *_rig.engine->_global;
		// 400 bytes are 100 variables of four bytes, numbers 0 to 99. _sizes runs parallel to
		// them, byte for byte.
		_variables.assign(400, 0);
		_sizes.assign(400, 0);
		global._variables = _variables.data();
		global._variableSizes = _sizes.data();
		global._variablesSize = (uint32)_variables.size();
		inter().initControlVars(1);
		// Script offsets count from the start of the TOT, header included, so the first command
		// lies at totScriptOffset().
		global._scriptPtr = g._totData + totScriptOffset();
		inter().callSub(Gob::Inter::kBlockSubroutine);
	}

	int32 v(int n) { return (int32)inter().variable(n); }
	// Reads the bytes from variable n on up to the first zero, so a string may span several
	// variables.
	std::string s(int n) { return std::string((const char *)&_variables[n * 4]); }

	// Takes what f writes to stderr away from the console and returns it. Captures do not nest: f
	// must not start one of its own.
	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	Gob::Draw &draw() { return *_rig.engine->_draw; }
	byte backPixel(int x, int y) { return draw()._backSurface->_vidMem[y * 320 + x]; }

	// Declared first, and so destroyed last of these members.
	GobFixture::Rig _rig;
	std::vector<byte> _variables, _sizes;
	int16 _captures = 0;
};

TEST_F(GobScriptTest, ConditionsLoopsAndSwitchesPickTheirBlocks) {
	// Each case looks at a single variable after its script. As run() clears the variables, an
	// expected 0 shows that the assignment was skipped.
	struct Case {
		const char *what;
		Bytes script;
		int var;
		int32 expected;
	} cases[] = {
		{ "if true runs the then-block",
		  block({ setVar(30, 1), ifThen(equals(30, 1), block({ setVar(31, 5) }), block({ setVar(31, 6) })) }), 31,
		  5 },
		{ "if false runs the else-block",
		  block({ ifThen(equals(30, 1), block({ setVar(31, 5) }), block({ setVar(31, 6) })), setVar(32, 1) }), 31,
		  6 },
		{ "if false without else goes on behind the marker",
		  block({ ifThen(equals(30, 1), block({ setVar(31, 5) })), setVar(32, 9) }), 32, 9 },
		{ "a repeat runs until its condition",
		  block({ join({ u8(funcOpcode(0, 6)),
		                 block({ cmd(0, 9, { var(30), expr({ var(30), op(2), imm(1) }) }) }), u8(0),
		                 equals(30, 3) }) }),
		  30, 3 },
		{ "a repeat runs its body at least once",
		  block({ join({ u8(funcOpcode(0, 6)), block({ setVar(31, 4) }), u8(0), expr({ imm(1) }) }) }), 31, 4 },
		{ "a while with a false condition never runs",
		  block({ join({ u8(funcOpcode(0, 7)), equals(30, 1), block({ setVar(31, 4) }) }), setVar(32, 1) }), 31, 0 },
		{ "a while counts up",
		  block({ join({ u8(funcOpcode(0, 7)), expr({ var(30), op(32), imm(5) }),
		                 block({ cmd(0, 9, { var(30), expr({ var(30), op(2), imm(1) }) }) }) }) }),
		  30, 5 },
		{ "returnTo leaves the loop and the script goes on",
		  block({ join({ u8(funcOpcode(0, 7)), expr({ imm(1) }),
		                 block({ setVar(30, 8), ifThen(equals(30, 8), block({ cmd(3, 0) })), setVar(31, 1) }) }),
		          setVar(32, 2) }),
		  32, 2 },
		{ "returnTo in a loop body skips the rest of the body",
		  block({ join({ u8(funcOpcode(0, 7)), expr({ imm(1) }),
		                 block({ setVar(30, 8), ifThen(equals(30, 8), block({ cmd(3, 0) })), setVar(31, 1) }) }),
		          setVar(32, 2) }),
		  31, 0 },
		{ "returnTo outside a loop does nothing", block({ cmd(3, 0), setVar(31, 3) }), 31, 3 },
		{ "setcmdCount runs that many further commands",
		  block({ cmd(1, 15, { u8(1) }), setVar(31, 1), setVar(32, 1) }), 32, 0 },
	};
	for (const Case &c : cases) {
		run(c.script);
		EXPECT_EQ(c.expected, v(c.var)) << c.what;
	}

	// Switch: the later of two matching groups wins; no match and no
	// default runs nothing; the default takes what matches nothing.
	auto switchOn = [](int16 value, bool withDefault) {
		// After the switched variable come the groups: a count, that many values and the block
		// they share. The first group holds 7, the second 3 and 7, and 0xFB ends the list.
		Bytes b = join({ u8(funcOpcode(0, 5)), var(30), u8(1), expr({ imm(7) }), block({ setVar(31, 1) }), u8(2),
		                 expr({ imm(3) }), expr({ imm(7) }), block({ setVar(31, 2) }), u8(0xFB) });
		// The default follows the end of the list behind a 0x40 byte. Without it the next command
		// stands there directly.
		if (withDefault)
			b = join({ b, u8(0x40), block({ setVar(31, 3) }) });
		// Variable 32 is set behind the switch, so it shows that the script found its way past all
		// the groups, whichever block ran.
		return block({ setVar(30, value), b, setVar(32, 1) });
	};
	// chosen is what the block that ran put into variable 31, or 0 when none did.
	struct SwitchCase {
		int16 value;
		bool withDefault;
		int32 chosen;
	} switches[] = { { 7, false, 2 }, { 3, false, 2 }, { 5, false, 0 }, { 5, true, 3 }, { 7, true, 2 } };
	for (const SwitchCase &c : switches) {
		run(switchOn(c.value, c.withDefault));
		EXPECT_EQ(c.chosen, v(31)) << c.value << " " << c.withDefault;
		EXPECT_EQ(1, v(32));
	}
}

TEST_F(GobScriptTest, SubroutinesReturnAndTheLastCommandJumps) {
	// The subroutine lies behind the main block.
	const Bytes sub = block({ setVar(40, 1), cmd(2, 0), setVar(41, 1) });
	// main is built twice. The first build, with address 0, only gives its length; an address
	// takes the same two bytes whatever its value, so the second build is as long and sub begins
	// exactly at the address passed in.
	auto script = [&](bool last) {
		auto main = [&](int16 at) {
			// With nothing behind the call in its block, it is the last command and becomes a
			// jump; with setVar behind it, it has something to return to.
			return last ? block({ cmd(0, 0, { w16(at) }) }) : block({ cmd(0, 0, { w16(at) }), setVar(42, 3) });
		};
		return join({ main((int16)(totScriptOffset() + main(0).size())), sub });
	};
	run(script(false));
	EXPECT_EQ(1, v(40));
	EXPECT_EQ(0, v(41)); // o1_return left the subroutine
	EXPECT_EQ(3, v(42)); // and the caller went on
	run(script(true));
	EXPECT_EQ(1, v(40));

	// Offset 100 is below totScriptOffset(), so the call is refused with a warning and the command
	// behind it still runs.
	const std::string w = warningsOf([&] { run(block({ cmd(0, 0, { w16(100) }), setVar(42, 4) })); });
	EXPECT_NE(std::string::npos, w.find("Offset 100 points into the header. Skipping call")) << w;
	EXPECT_EQ(4, v(42));

	// A subroutine calling itself ends the script instead of the stack.
	const int16 self = (int16)totScriptOffset();
	// The assignment behind the call matters. It keeps the call from being the last command, so
	// each round goes one level deeper instead of jumping back to the same level.
	const std::string deep = warningsOf([&] { run(block({ cmd(0, 0, { w16(self) }), setVar(42, 5) })); });
	EXPECT_NE(std::string::npos, deep.find("the script ends")) << deep.substr(0, 200);
}

TEST_F(GobScriptTest, AScriptLoopingWithoutWaitingCanStillBeQuit) {
	const int16 self = (int16)totScriptOffset();
	// A while that stays true, a repeat whose condition stays false, and a jump to itself. None
	// contains a command that waits, so the loops themselves have to notice the quit.
	const Bytes loops[] = {
		block({ join({ u8(funcOpcode(0, 7)), expr({ imm(1) }), block({}) }) }),
		block({ join({ u8(funcOpcode(0, 6)), block({}), u8(0), expr({ imm(0) }) }) }),
		block({ cmd(0, 0, { w16(self) }) }),  // the last command jumps to itself
	};
	for (const Bytes &loop : loops) {
		// The loop before has left the flag set, and a script started with it set would prove
		// nothing.
		_rig.engine->_quitRequested = false;
		// The event is queued before the script starts, because run() does not return until the
		// loop has seen it. A loop that misses it shows up as a test that hangs.
		_rig.system->pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		run(loop);
		EXPECT_TRUE(_rig.engine->_quitRequested);
	}
	_rig.engine->_quitRequested = false;
}

TEST_F(GobScriptTest, AssignmentsAndStringOpcodes) {
	// One script does all of it: the strings are changed in place and the results go to variables
	// 40 to 46. The strings start at least ten variables, or 40 bytes, apart, so none reaches into
	// the next one.
	run(block({
		cmd(0, 9, { op(25), w16(20), expr({ imm(0x1234) }) }),  // a byte variable from an integer
		setString(30, "HELLO"),
		cmd(4, 4, { strVar(30), expr({ str("LO") }), var(40) }),
		cmd(4, 4, { strVar(30), expr({ str("X") }), var(41) }),
		cmd(4, 4, { strVar(30), expr({ str("") }), var(42) }),
		cmd(4, 5, { strVar(30), var(43) }),
		setString(50, "  -42abc"),
		cmd(3, 5, { strVar(50), var(44) }),
		setString(60, "  Hello,   WORLD/ "),
		cmd(4, 1, { strVar(60) }),
		setString(70, "abc"),
		cmd(4, 3, { strVar(70), val(1), val(5) }),
		setString(80, "ad"),
		cmd(4, 2, { strVar(80), expr({ str("bc") }), val(1) }),
		cmd(3, 14, { var(45), var(46) }),
	}));
	// Variable 20 starts at byte 20 * 4 = 80, and of 0x1234 only the low byte is stored.
	EXPECT_EQ(0x34, _variables[80]);
	// "LO" starts at index 3 of "HELLO"; a string that is not found gives -1.
	EXPECT_EQ(3, v(40));
	EXPECT_EQ(-1, v(41));
	EXPECT_EQ(0, v(42));
	EXPECT_EQ(5, v(43));
	// Leading spaces are skipped, and the number ends at the first character that cannot belong to
	// it.
	EXPECT_EQ(-42, v(44));
	// Cleaning up lowers the letters, drops the comma and the outer spaces, makes one space of
	// several and turns the slash into a colon.
	EXPECT_EQ("hello world:", s(60));
	// Five characters are to be cut from index 1 but only two are there, so the cut ends with the
	// string.
	EXPECT_EQ("a", s(70));
	// "bc" goes in at index 1, between the two letters of "ad".
	EXPECT_EQ("abcd", s(80));
	EXPECT_EQ(1000000, v(45));
	EXPECT_EQ(1000000, v(46));

	// Only the first 19 characters of a number count.
	run(block({ setString(50, "1234567890123456789012345"), cmd(3, 5, { strVar(50), var(44) }) }));
	// The 19 digits kept make 1234567890123456789, which still fits into 64 bits; the variable
	// then holds its low 32 bits.
	EXPECT_EQ((int32)(1234567890123456789LL & 0xFFFFFFFF), v(44));
}

TEST_F(GobScriptTest, LoadTotNamesTheNextScript) {
	// The name comes in two forms: a length byte with the characters behind it, or 0xFF with a
	// string expression. The second name has 20 letters, of which 15 are kept before ".tot" is
	// added.
	struct Case {
		Bytes args;
		const char *next;
	} cases[] = {
		{ join({ u8(6), Bytes({ 'I', 'N', 'T', 'R', 'O', '2' }) }), "INTRO2.tot" },
		{ join({ u8(0xFF), expr({ str("abcdefghijklmnopqrst") }) }), "abcdefghijklmno.tot" },
	};
	for (const Case &c : cases) {
		run(block({ join({ u8(funcOpcode(1, 2)), c.args }), setVar(30, 1) }));
		EXPECT_STREQ(c.next, game()._nextTot);
		// Naming the next TOT also ends the running script.
		EXPECT_EQ(1, inter()._endOfScript);
	}
}

TEST_F(GobScriptTest, DataFilesAreReadProbedAndNeverWritten) {
	_rig.game->writeFile("data.bin", Bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }));
	// The parameters are file, first variable, size and offset. Three bytes from offset 2 are 3, 4
	// and 5, and variable 30 starts at byte 120.
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(30), val(3), val(2) }) }));
	EXPECT_EQ(3, _variables[120]);
	EXPECT_EQ(5, _variables[122]);
	EXPECT_EQ(0, v(1)); // the status of a whole read

	// Offsets from the end; a short read leaves the status at 1.
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(30), val(2), val(-5) }) }));
	// A negative offset counts back from the end with -1 as the end itself: -5 in 8 bytes gives
	// position 8 - 5 + 1 = 4, where the 5 lies.
	EXPECT_EQ(5, _variables[120]);
	EXPECT_EQ(6, _variables[121]);
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(30), val(4), val(-3) }) }));
	// -3 is position 6, which leaves two of the four bytes asked for.
	EXPECT_EQ(1, v(1));
	// Variable 59 with 4 bytes takes a 32-bit number.
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(59), val(4), val(0) }) }));
	// The file's first bytes 1, 2, 3, 4 are taken low byte first.
	EXPECT_EQ(0x04030201, v(59));
	// A read past the variables stops at their end.
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(99), val(8), val(0) }) }));
	// Variable 99 starts at byte 396 of 400, so four of the eight bytes fit. The last of them is
	// the file's fourth byte, and the read counts as short.
	EXPECT_EQ(4, _variables[399]);
	EXPECT_EQ(1, v(1));
	// Nothing asked for is all there is: the read is whole.
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(30), val(0), val(0) }) }));
	EXPECT_EQ(0, v(1));
	EXPECT_EQ(0, v(30));

	// The first two commands look for a file and store a number that is negative when it is
	// missing. The third tries to write four bytes, which is refused with a warning while the
	// script goes on.
	std::string w = warningsOf([&] {
		run(block({ cmd(3, 15, { expr({ str("data.bin") }), var(30) }),
		            cmd(3, 15, { expr({ str("none.bin") }), var(31) }),
		            cmd(4, 14, { expr({ str("data.bin") }), var(32), val(4), val(0) }) }));
	});
	EXPECT_GE(v(30), 0);
	EXPECT_LT(v(31), 0);
	EXPECT_NE(std::string::npos, w.find("File \"none.bin\" not found")) << w;
	EXPECT_NE(std::string::npos, w.find("Attempted to write to file \"data.bin\"")) << w;
	EXPECT_EQ(0, v(1));
}

TEST_F(GobScriptTest, SoundSlotsKeepTheirSampleAfterTheTot) {
	// Bytes(50, 40) in round brackets is fifty bytes of value 40; curly ones would make two bytes.
	// The sample is resource 0 of the TOT and goes into slot 25.
	run(block({ cmd(3, 10, { val(25), w16(0) }) }), { { writeSnd(Bytes(50, 40), 8000), 0, 0 } });
	Gob::Game &g = game();
	ASSERT_FALSE(g._sounds[25].empty());
	g.freeTotTables();
	// The TOT is gone; the slot's sample is still whole.
	EXPECT_EQ(8000, g._sounds[25].frequency);
	EXPECT_EQ(50u, g._sounds[25].size);
	// The last of the fifty samples. The resource it was loaded from has been freed by now, so the
	// slot needs a copy of its own for this to hold.
	EXPECT_EQ(40, g._sounds[25].samples[49]);
	g.freeSoundSlot(25);
}

TEST_F(GobScriptTest, GoblinCallsWithoutTheirRecordsDoNothing) {
	// Setter 105 of a goblin that does not exist; 2005 without goblin 0;
	// then 2006, which needs no record and is unknown: its counted
	// parameters are stepped over.
	const std::string w = warningsOf([&] {
		// Behind each command number stands a count and then that many words: 105 brings two, 2005
		// none and 2006 two.
		run(block({ cmd(2, 5, { w16(105), w16(2), w16(0), w16(7) }), cmd(2, 5, { w16(2005), w16(0) }),
		            cmd(2, 5, { w16(2006), w16(2), w16(1), w16(2) }), setVar(30, 6) }));
	});
	EXPECT_EQ(std::string::npos, w.find("unimplemented opcodeGoblin: 15")) << w;
	EXPECT_EQ(std::string::npos, w.find("unimplemented opcodeGoblin: 2005")) << w;
	EXPECT_NE(std::string::npos, w.find("unimplemented opcodeGoblin: 2006")) << w;
	// Reached only if the parameters were stepped over exactly; otherwise the script would go on
	// in the middle of them.
	EXPECT_EQ(6, v(30));
}

TEST_F(GobScriptTest, SpritesGoToTheSurfaceTheirFlagsName) {
	// A sprite of 4 by 2 with one coloured pixel at its top left, so a single look shows where it
	// landed.
	Bytes pixels(4 * 2, 0);
	pixels[0] = 9;
	// In these cases bit 0 of the flags asks for transparency and the bits above it pick the
	// surface: 0 means the back surface 21, a higher number n sprite n - 1. Flags 5 are binary
	// 101, so transparent and 5 / 2 - 1 = 1.
	struct Case {
		byte flags;
		int16 surface;
		int16 transparent;
	} cases[] = { { 0, 21, 0 }, { 1, 21, 1 }, { 2, 0, 0 }, { 5, 1, 1 } };
	for (const Case &c : cases) {
		draw().createSpriteSurface(0, 16, 16, 0);
		draw().createSpriteSurface(1, 16, 16, 0);
		run(block({ cmd(0, 10, { w16(0), val(2), val(3), u8(c.flags), u8(0) }), setVar(30, 1) }),
		    { { rawSprite(pixels), 4, 2 } });
		EXPECT_EQ(c.surface, draw()._destSprite) << (int)c.flags;
		EXPECT_EQ(c.transparent, draw()._transparent) << (int)c.flags;
		// The sprite goes to x 2, y 3. The row length comes from the surface, as the sprites here
		// are much narrower than the screen.
		EXPECT_EQ(9, draw().sprite(c.surface)->_vidMem[3 * draw().sprite(c.surface)->_width + 2]);
		EXPECT_EQ(1, v(30)); // both flag bytes were taken
	}
}

TEST_F(GobScriptTest, PrintTextInsertsVariablesAndPicksItsBackground) {
	draw()._fonts[0] = loadFont(solidLetFont());
	struct Case {
		// Background 16 lies past the sixteen colours and means none, so the text is drawn
		// transparent; 15 is an ordinary colour.
		int16 back;
		int16 transparent;
	} cases[] = { { 16, 1 }, { 15, 0 } };
	for (const Case &c : cases) {
		// The text is "AB" and then variable 7. The full stop is not printed but leads into the
		// insertion, the variable's number stands there low byte first, and 200 ends the text.
		run(block({ setVar(7, -7), cmd(1, 1, { val(10), val(20), val(c.back), val(4), val(0),
		                                        Bytes({ 'A', 'B', '.', 23, 7, 0, 0, 200 }) }),
		            setVar(30, 1) }));
		EXPECT_EQ(c.transparent, draw()._transparent);
		// Four characters, with the minus sign as one of them, at 8 pixels each move the position
		// from 10 to 42.
		EXPECT_EQ(10 + 4 * 8, draw()._destX); // "AB-7" in one piece
		EXPECT_EQ(4, backPixel(10, 20));
		EXPECT_EQ(1, v(30));
	}
	// The test made this font and frees it; the slot is cleared so that the engine keeps no
	// pointer to it.
	delete draw()._fonts[0];
	draw()._fonts[0] = nullptr;
}

TEST_F(GobScriptTest, PrintTextWithNoCharactersBeforeItsEndPrintsNothing) {
	draw()._fonts[0] = loadFont(solidLetFont());
	struct Case {
		const char *what;
		Bytes text;
		bool printed;
	} cases[] = {
		{ "the end byte at once", Bytes({ 200 }), false },
		{ "one letter, then the end", Bytes({ 'A', 200 }), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Both marks outlast a run, so what an earlier case drew would otherwise count for this
		// one.
		draw()._invalidCount = 0;
		draw()._nothingInvalid = true;
		run(block({ cmd(1, 1, { val(10), val(20), val(16), val(4), val(0), c.text }), setVar(30, 1) }));
		// Text that prints marks one rectangle as changed; text that prints nothing has to leave
		// both marks as they were set above.
		EXPECT_EQ(!c.printed, draw()._nothingInvalid);
		EXPECT_EQ(c.printed ? 1 : 0, draw()._invalidCount);
		EXPECT_EQ(1, v(30)); // the end byte was taken
	}
	delete draw()._fonts[0];
	draw()._fonts[0] = nullptr;
}

TEST_F(GobScriptTest, PaletteCommandsLoadOrMarkTheirColours) {
	// 256 colours of three bytes, with values from 0 to 63 as the VGA palette takes them.
	Bytes palette(768);
	for (size_t i = 0; i < palette.size(); i++)
		palette[i] = (byte)(i % 64);
	const std::vector<TotResource> resources = { { palette, 0, 0 } };
	// 53 with the fade bit: loaded and shown now; without: only pending.
	run(block({ cmd(1, 3, { u8(0x80 | 53), w16(0) }) }), resources);
	EXPECT_FALSE(draw()._paletteDirty);
	EXPECT_EQ(palette[100], draw()._palette256[100]);
	// Byte 100 is 33 * 3 + 1, the green part of colour 33.
	EXPECT_EQ(palette[100], _rig.engine->_global->_greenPalette[33]);
	// Cleared so that the second load has to bring the colours in again by itself.
	memset(draw()._palette256, 0, sizeof(draw()._palette256));
	run(block({ cmd(1, 3, { u8(53), w16(0) }) }), resources);
	EXPECT_TRUE(draw()._paletteDirty);
	EXPECT_EQ(palette[100], draw()._palette256[100]);

	// 61: colours 16 to 31, 48 bytes from offset 48 of the resource.
	memset(draw()._palette256, 0, sizeof(draw()._palette256));
	_rig.engine->_global->_reportedVideoMode = 0x13;
	run(block({ cmd(1, 3, { u8(61), u8(16), u8(31), w16(0) }) }), resources);
	// Bytes 47 and 96 are the direct neighbours of the 48 loaded, and catch a range that is off by
	// one at either end.
	EXPECT_EQ(0, draw()._palette256[47]);
	EXPECT_EQ(palette[48], draw()._palette256[48]);
	EXPECT_EQ(palette[95], draw()._palette256[95]);
	EXPECT_EQ(0, draw()._palette256[96]);

	// 49 in a mode without EGA registers only steps over its 18 bytes.
	run(block({ join({ u8(funcOpcode(1, 3)), u8(49), Bytes(18, 1) }), setVar(30, 2) }), resources);
	EXPECT_EQ(2, v(30));
	_rig.engine->_global->_reportedVideoMode = 5;
	// The 18 bytes are two and then sixteen. Ones in the sixteen mark the registers as loaded,
	// while the zeros of the next run take the mark away.
	run(block({ join({ u8(funcOpcode(1, 3)), u8(0x80 | 49), Bytes(2, 0), Bytes(16, 1) }) }), resources);
	EXPECT_TRUE(draw()._paletteRegsLoaded);
	run(block({ join({ u8(funcOpcode(1, 3)), u8(0x80 | 49), Bytes(18, 0) }) }), resources);
	EXPECT_FALSE(draw()._paletteRegsLoaded);
	EXPECT_EQ(0, draw()._paletteRegs[5]);
	_rig.engine->_global->_reportedVideoMode = 0x13;

	// The commands a mode has no use for step over their bytes and change
	// nothing; the others take their bytes. Each is left pending.
	Bytes sixteen(48);
	// Runs down from 60, so the first byte can be told from a cleared palette.
	for (size_t i = 0; i < sixteen.size(); i++)
		sixteen[i] = (byte)(60 - i);
	// Colour count and video mode decide whether a command takes effect and also how many bytes it
	// has. 51, for one, brings a resource number in mode 0x13 but nothing in mode 100.
	struct Case {
		const char *what;
		int16 colors, reported;
		Bytes command;
		int palette256;  // the first colour byte afterwards
		int extra;       // the first extra entry afterwards
	} cases[] = {
		{ "48 is always passed over", 256, 0x13, join({ u8(48), sixteen }), 0, 0 },
		{ "16 colours on 16", 16, 0x13, join({ u8(52), sixteen }), 60, 0 },
		{ "16 colours passed over on 256", 256, 0x13, join({ u8(52), sixteen }), 0, 0 },
		{ "extra entries on 16", 16, 0x13, join({ u8(50), Bytes(16, 7) }), 0, 7 },
		{ "extra entries passed over on 256", 256, 0x13, join({ u8(50), Bytes(16, 7) }), 0, 0 },
		{ "a resource passed over on 16", 16, 0x13, join({ u8(53), w16(0) }), 0, 0 },
		{ "51 passed over up to mode 99", 256, 0x13, join({ u8(51), w16(0) }), 0, 0 },
		{ "51 takes nothing above mode 99", 256, 100, join({ u8(51) }), 0, 0 },
		{ "54 clears above mode 18", 256, 0x13, join({ u8(54) }), 0, 0 },
		{ "54 takes nothing up to mode 18", 256, 18, join({ u8(54) }), 9, 0 },
	};
	Gob::Global &g = *_rig.engine->_global;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		g._colorCount = c.colors;
		g._reportedVideoMode = c.reported;
		memset(draw()._palette256, 9, sizeof(draw()._palette256));
		// Command 54 clears, so it starts from a palette full of 9: 0 afterwards means it cleared,
		// 9 that it did nothing. The others start from 0, where a load shows.
		if (c.command[0] != 54)
			memset(draw()._palette256, 0, sizeof(draw()._palette256));
		memset(draw()._paletteExtra, 0, sizeof(draw()._paletteExtra));
		run(block({ join({ u8(funcOpcode(1, 3)), c.command }), setVar(30, 3) }), resources);
		// A command that takes a byte too many or too few would have the assignment behind it read
		// from the wrong place.
		EXPECT_EQ(3, v(30)) << "the script goes on behind the command";
		EXPECT_EQ(c.palette256, draw()._palette256[0]);
		EXPECT_EQ(c.extra, draw()._paletteExtra[0]);
	}
	// Back to the values that SetUp and the first part of the test work with.
	g._colorCount = 256;
	g._reportedVideoMode = 0x13;
}

TEST_F(GobScriptTest, CapturesPushAndPopThroughTheCounter) {
	Gob::Video &video = *_rig.engine->_video;
	// The square is captured while it is colour 6, painted over with 2 and then brought back, so 6
	// at a point inside it proves the restore.
	video.fillRect(draw()._backSurface, 0, 0, 319, 199, 6);
	run(block({ cmd(1, 5, { val(0), val(0), val(16), val(16) }), fill16(2), cmd(1, 6), cmd(1, 6) }));
	EXPECT_EQ(6, backPixel(5, 5)); // restored; the second pop had nothing
	// The pop that found nothing must not take the counter below zero.
	EXPECT_EQ(0, _captures);
	EXPECT_EQ(0, _rig.engine->_game->_captureDepth);
}

TEST_F(GobScriptTest, KeyCommandsPollWaitAndPause) {
	Gob::Game &g = game();
	// The script has no command that sets up the areas, so the table is made by hand and cleared
	// before the first run.
	g._areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
	g.clearCollisions();
	struct Case {
		const char *what;
		int16 command;
		// 0 means that no key is pushed, and that variable 0 is expected to stay 0.
		int32 key;
		uint32 leastMillis;
	} cases[] = {
		{ "read a key", 2, 'k', 0 },
		{ "poll", 1, 'k', 0 },
		{ "wait for a key", 0, 'k', 0 },
		{ "a long pause", 300, 0, 300 },
		{ "a short pause", 5, 0, 5 },
		{ "a negative pause", -7, 0, 0 },
	};
	for (const Case &c : cases) {
		if (c.key)
			_rig.system->pushEvent(TestSystem::keyDown(c.key, (uint16)c.key));
		// Time is measured on the test system's clock around the whole run. The upper limit of 100
		// ms more catches a pause that takes its number for something longer, such as a negative
		// one read as unsigned.
		const uint32 before = _rig.system->getMillis();
		run(block({ cmd(1, 4, { w16(c.command) }), setVar(30, 1) }));
		EXPECT_EQ(c.key, v(0)) << c.what;
		EXPECT_GE(_rig.system->getMillis() - before, c.leastMillis) << c.what;
		EXPECT_LT(_rig.system->getMillis() - before, c.leastMillis + 100u) << c.what;
		EXPECT_EQ(1, v(30)) << c.what;
	}
}

TEST_F(GobScriptTest, ThePaletteRotatesThroughItsSlot) {
	byte *pal = draw()._palette16;
	// Colour i gets i in all three parts, so a red value tells which colour has moved there.
	for (int i = 0; i < 16 * 3; i++)
		pal[i] = (byte)(i / 3);
	// Upwards, colours 2 3 4 5 become 5 2 3 4: the last comes round to the front. Downwards they
	// become 3 4 5 2. A range of a single colour stays as it is.
	struct Case {
		int16 direction, low, high;
		byte first, last; // colours low and high afterwards (red)
	} cases[] = { { 1, 2, 5, 5, 4 }, { -1, 2, 5, 3, 2 }, { 1, 4, 4, 4, 4 } };
	for (const Case &c : cases) {
		for (int i = 0; i < 16 * 3; i++)
			pal[i] = (byte)(i / 3);
		// The first command fills the slot with direction and range, the second makes one step
		// with it.
		run(block({ cmd(1, 7, { w16(c.direction), val(c.low), val(c.high) }), cmd(4, 8) }));
		EXPECT_EQ(c.first, pal[c.low * 3]) << c.direction << " " << c.low;
		EXPECT_EQ(c.last, pal[c.high * 3]) << c.direction << " " << c.low;
		// The palette is shown in any case.
		EXPECT_EQ(pal[c.low * 3] * 4, _rig.system->palette()[c.low * 4]);
	}
}

// A slot whose high end lies below its low end has no colours between its
// ends, but its step still carries the one colour across: upwards the
// colour at the high end goes to the low end, downwards the other way.
TEST_F(GobScriptTest, ARotationWhoseRangeEndsBelowItsStartCarriesOneColourAcross) {
	byte *pal = draw()._palette16;
	struct Case {
		int16 direction, low, high;
		int16 to;    // the colour index that changes
		byte became; // its red afterwards (the colour that moved)
	} cases[] = { { 1, 5, 3, 5, 3 }, { -1, 5, 3, 3, 5 }, { 1, 9, 2, 9, 2 } };
	for (const Case &c : cases) {
		for (int i = 0; i < 16 * 3; i++)
			pal[i] = (byte)(i / 3);
		run(block({ cmd(1, 7, { w16(c.direction), val(c.low), val(c.high) }), cmd(4, 8) }));
		// All sixteen colours are compared, because the step must touch none but the one at c.to.
		// With range 5 to 3 going up, colour 5 becomes 3 and colour 3 keeps its value.
		for (int i = 0; i < 16; i++) {
			const byte expected = i == c.to ? c.became : (byte)i;
			EXPECT_EQ(expected, pal[i * 3]) << c.direction << " " << c.low << "-" << c.high << " colour " << i;
		}
		// The palette is shown with the colour moved.
		EXPECT_EQ(c.became * 4, _rig.system->palette()[c.to * 4]) << c.direction << " " << c.low;
	}
}

TEST_F(GobScriptTest, SpritesFontsAndTheCursorComeAndGo) {
	_rig.game->writeFile("font1.let", solidLetFont());
	Bytes frame(16 * 16, 3);
	// This script has no command that sets up the cursor, so the frame size and a sheet of two
	// frames, 32 by 16, are put in place by hand.
	draw()._cursorWidth = draw()._cursorHeight = 16;
	Gob::Draw::setSurface(draw()._cursorSheet, _rig.engine->_video->createSurface(0x13, 32, 16, 2));
	// The order matters: the back surface has to be filled before its square is copied to 2, 2 in
	// sprite 5. Then come a font for slot 2, resource 0 as cursor frame 1, and the mouse position.
	run(block({
		cmd(2, 6, { w16(5), w16(30), w16(20), w16(0) }),
		fill16(4),
		cmd(3, 2, { w16(101), w16(5), val(0), val(0), val(16), val(16), val(2), val(2), w16(0) }),
		cmd(4, 11, { expr({ str("font1.let") }), w16(2) }),
		cmd(0, 3, { w16(0), u8(1) }),
		cmd(4, 6, { val(100), val(50) }),
	}), { { rawSprite(frame), 16, 16 } });
	ASSERT_NE(nullptr, draw().sprite(5));
	EXPECT_EQ(32, draw().sprite(5)->_width); // widths are whole eights
	// Pixel 2, 2 is where the copied square begins; pixel 0, 0 lies outside it and is still empty.
	EXPECT_EQ(4, draw().sprite(5)->_vidMem[2 * 32 + 2]);
	EXPECT_EQ(0, draw().sprite(5)->_vidMem[0]);
	EXPECT_NE(nullptr, draw()._fonts[2]);
	EXPECT_EQ(3, draw()._cursorSheet->_vidMem[16]); // frame 1 of the sheet
	EXPECT_EQ(0, draw()._cursorFirstFrame[1]);
	EXPECT_EQ(100, _rig.engine->_global->_interMouseX);
	EXPECT_EQ(50, _rig.system->cursor().y);

	// Besides the sprite and the font loaded above, 70 and 9 are given, which this test has not
	// filled; freeing those has to pass without harm.
	run(block({ cmd(2, 7, { w16(5) }), cmd(4, 12, { w16(2) }), cmd(2, 7, { w16(70) }), cmd(4, 12, { w16(9) }) }));
	EXPECT_EQ(nullptr, draw().sprite(5));
	EXPECT_EQ(nullptr, draw()._fonts[2]);
}

// A sheet holds up to 128 frames, which the cursor animations step
// through; the frames past the forty cursors are loaded all the same.
TEST_F(GobScriptTest, ACursorFramePastTheFortyCursorsIsDrawnIntoTheSheet) {
	Bytes frame(16 * 16, 3);
	// Opcode 7 makes a sheet of 48 frames of 16 by 16, side by side. Of these 45 and 39 are
	// loaded, one on either side of the limit of forty cursors.
	run(block({
		drawOp(7, { var(40), var(41), w16(16), w16(16), w16(48) }),
		cmd(0, 3, { w16(0), u8(45) }),
		cmd(0, 3, { w16(0), u8(39) }),
	}), { { rawSprite(frame), 16, 16 } });
	Gob::Draw &d = draw();
	ASSERT_NE(nullptr, d._cursorSheet);
	ASSERT_EQ(48 * 16, d._cursorSheet->_width);
	EXPECT_EQ(3, d._cursorSheet->_vidMem[39 * 16]) << "frame 39";
	EXPECT_EQ(0, d._cursorFirstFrame[39]);
	EXPECT_EQ(3, d._cursorSheet->_vidMem[45 * 16]) << "frame 45, past the cursors' tables";
	// The last pixel of frame 45, in row 15 and column 15 of the frame, shows that it was drawn
	// whole.
	EXPECT_EQ(3, d._cursorSheet->_vidMem[15 * d._cursorSheet->_width + 45 * 16 + 15]);
	EXPECT_EQ(0, d._cursorSheet->_vidMem[44 * 16]) << "frame 44 was not loaded";
}

TEST_F(GobScriptTest, ShapeOpcodesDrawOnTheirSurface) {
	Bytes pixels(4 * 4, 8);
	// The sprite is drawn after the pixel but covers only rows 0 to 3, so the pixel in row 4
	// survives.
	run(block({
		cmd(2, 4, { w16(101), val(3), val(4), val(11) }),                    // o1_putPixel
		cmd(3, 4, { w16(101), val(0), val(50), val(9), val(50), val(12) }),   // o1_drawLine
		cmd(3, 1, { w16(0), w16(101), w16(0) }),                              // o1_loadSpriteContent
		cmd(3, 7, { val(100), val(100) }),                                    // o1_setBackDelta
		cmd(4, 7, { val(12) }),                                               // o1_setFrameRate
	}), { { rawSprite(pixels), 4, 4 } });
	EXPECT_EQ(11, backPixel(3, 4));
	// The line includes its end point: 9 is coloured and 10 is not.
	EXPECT_EQ(12, backPixel(9, 50));
	EXPECT_EQ(0, backPixel(10, 50));
	EXPECT_EQ(8, backPixel(0, 0));
	EXPECT_EQ(8, backPixel(3, 3));
	EXPECT_EQ(100, draw()._backOffsetX);
	// 12 frames a second give 1000 / 12 = 83 ms, rounded down.
	EXPECT_EQ(83, _rig.engine->_global->_frameDuration);

	// o1_invalidate marks the rectangle around its point; its height is
	// what the last operation left in the rectangle's bottom.
	draw()._invalidCount = 0;
	draw()._rectBottom = 5;
	run(block({ cmd(3, 6, { w16(101), val(40), val(40), val(5), val(0) }) }));
	ASSERT_EQ(1, draw()._invalidCount);
	// Across, 40 - 5 = 35 goes down to 32 and 40 + 5 = 45 up to 47, so that the rectangle covers
	// whole groups of eight pixels. The rows stay at 35 and 45.
	EXPECT_EQ(32, draw()._invalidLefts[0]);
	EXPECT_EQ(35, draw()._invalidTops[0]);
	EXPECT_EQ(47, draw()._invalidRights[0]);
	EXPECT_EQ(45, draw()._invalidBottoms[0]);
}

TEST_F(GobScriptTest, ArchivesOpenAndCloseByName) {
	StkArchive extra;
	extra.entries.push_back({ "inside.bin", Bytes({ 1, 2, 3, 4 }), false });
	_rig.game->writeFile("extra.stk", writeStk(extra));
	// The archive is named without its ending, and the file inside is then found like any other.
	run(block({ cmd(4, 15, { expr({ str("extra") }) }), cmd(3, 15, { expr({ str("inside.bin") }), var(30) }) }));
	EXPECT_GE(v(30), 0);
	// Looking for a file that is gone writes a warning, which is expected here and is kept out of
	// the test's output.
	testing::internal::CaptureStderr();
	run(block({ cmd(4, 15, { expr({ str("") }) }), cmd(3, 15, { expr({ str("inside.bin") }), var(30) }) }));
	testing::internal::GetCapturedStderr();
	EXPECT_LT(v(30), 0);
}

TEST_F(GobScriptTest, RepeatsByTheClockEndWithAFade) {
	Gob::Global &global = *_rig.engine->_global;
	const std::vector<TotResource> resources = { { writeSnd(Bytes(1000, 30), 5000), 0, 0 } };
	struct Case {
		// Negative repeats ask for an end by the clock and need sound flags of 2 or more; a
		// positive number is a plain count and sets no end time.
		int16 soundFlags;
		int16 repeats;
		bool timed;
		// Tells whether an end time is expected at all; if not, the two fields below are not
		// looked at.
		uint32 endMillis;
		int16 fade;
	} cases[] = {
		// One repetition counts: (S - S/2) * 1000 / F ms, a fade of 10 * (S/2) / F.
		{ 2, -1, true, (1000 - 500) * 1000 / 5000, 10 * 500 / 5000 },
		{ 2, -3, true, (2 * 1000 - 500) * 1000 / 5000, 1 },
		{ 1, -1, false, 0, 0 },
		{ 2, 1, false, 0, 0 },
	};
	for (const Case &c : cases) {
		global._soundFlags = c.soundFlags;
		// A fixed start makes the end time exact: with 1000 samples at 5000 a second the first
		// case ends at 1000 + 100 and the second at 1000 + 300.
		_rig.system->setMillis(1000);
		run(block({ cmd(3, 10, { val(3), w16(0) }), cmd(3, 8, { val(3), val(c.repeats), val(0) }) }), resources);
		if (c.timed) {
			EXPECT_EQ(1000 + c.endMillis, inter()._soundEndTime) << c.repeats;
			EXPECT_EQ(c.fade, inter()._soundFadeLength) << c.repeats;
		} else {
			EXPECT_EQ(0u, inter()._soundEndTime) << c.soundFlags << " " << c.repeats;
		}
		// Reads as (flags >= 2 or repeats > 0) ? 1 : 0. Of the four cases only flags 1 with a
		// negative repeat leaves the sample silent.
		EXPECT_EQ(c.soundFlags >= 2 || c.repeats > 0 ? 1 : 0, _rig.engine->_snd->_sampleActive);
		// Stops the sound before slot 3 is freed, so that the sample is not taken away while it
		// plays, and leaves the slot empty for the next case.
		run(block({ cmd(3, 9, { val(0) }), cmd(3, 11, { val(3) }) }));
		EXPECT_EQ(0, _rig.engine->_snd->_sampleActive);
		EXPECT_TRUE(game()._sounds[3].empty());
	}
}

// The draw opcodes of the cursor, the render flags, the sprite fonts and
// the CD position.
TEST_F(GobScriptTest, CursorFramesSpriteFontsAndTheTrackPosition) {
	Gob::Draw &d = draw();
	// One frame of 8 by 8 is less than the opcode makes, so it becomes two of 16 by 16 and the
	// sheet 32 wide.
	const Bytes initSmall = drawOp(7, { var(40), var(41), w16(8), w16(8), w16(1) });
	run(block({ initSmall, drawOp(8, { val(2), w16(3), w16(5), w16(7) }) }));
	// Frames under 16 pixels become 16, fewer than two become two.
	EXPECT_EQ(40, d._hotspotXVar);
	EXPECT_EQ(41, d._hotspotYVar);
	EXPECT_EQ(16, d._cursorWidth);
	EXPECT_EQ(16, d._cursorHeight);
	ASSERT_NE(nullptr, d._cursorSheet);
	EXPECT_EQ(32, d._cursorSheet->_width);
	EXPECT_EQ(16, d._cursorSheet->_height);
	// The sheet, the cursor sprite and the store are one and the same surface, so they have to
	// change together.
	EXPECT_EQ(d._cursorSheet, d.sprite(Gob::Draw::kCursorSurface));
	EXPECT_EQ(d._cursorSheet, d._cursorSheetStore);
	ASSERT_NE(nullptr, d._backendCursor);
	EXPECT_EQ(16, d._backendCursor->_width);
	EXPECT_EQ(0, d._cursorFirstFrame[1]);
	EXPECT_EQ(-1, d._cursorFirstFrame[0]);
	EXPECT_EQ(3, d._cursorState);
	// Opcode 8 gives cursor 2 the frames 3 to 5 with a delay of 7.
	EXPECT_EQ(3, d._cursorFirstFrame[2]);
	EXPECT_EQ(5, d._cursorLastFrame[2]);
	EXPECT_EQ(7, d._cursorFrameDelay[2]);

	// The same frames again keep the sheet and the animations.
	Gob::SurfaceDesc *sheet = d._cursorSheet;
	// These are the sizes the first call ended up with, so nothing is rebuilt. The hotspot
	// variables are taken over all the same.
	run(block({ drawOp(7, { var(42), var(43), w16(16), w16(16), w16(2) }) }));
	EXPECT_EQ(sheet, d._cursorSheet);
	EXPECT_EQ(3, d._cursorFirstFrame[2]);
	EXPECT_EQ(42, d._hotspotXVar);

	// Other frames make a new sheet and reset the animations; a count above
	// 128 has 128 taken off.
	run(block({ drawOp(7, { var(40), var(41), w16(32), w16(20), w16(131) }) }));
	ASSERT_NE(nullptr, d._cursorSheet);
	// 131 - 128 = 3 frames of 32 pixels, while the backend cursor is as wide as one frame.
	EXPECT_EQ(96, d._cursorSheet->_width);
	EXPECT_EQ(20, d._cursorSheet->_height);
	EXPECT_EQ(32, d._backendCursor->_width);
	// After a reset cursors have no first frame, shown as -1, except cursor 1, which starts at
	// frame 0.
	EXPECT_EQ(-1, d._cursorFirstFrame[2]);
	EXPECT_EQ(0, d._cursorLastFrame[2]);
	EXPECT_EQ(0, d._cursorFirstFrame[1]);

	run(block({ drawOp(8, { val(4), w16(1), w16(2), w16(3) }), drawOp(9, { val(4) }),
	            drawOp(10, { val((int16)0x8005) }), drawOp(48, { w16(1), w16(12), w16(65), w16(8), w16(9) }),
	            drawOp(49, { w16(2) }), drawOp(33) }));
	// Opcode 9 has taken back what opcode 8 gave cursor 4 in the same script.
	EXPECT_EQ(0, d._cursorState);
	EXPECT_EQ(-1, d._cursorFirstFrame[4]);
	EXPECT_EQ(0, d._cursorFrameDelay[4]);
	// Version 1 takes the flags as they are, without the later or/and bits.
	EXPECT_EQ(0x8005, d._drawFlags);
	EXPECT_EQ(12, d._spriteFonts[1].sprite);
	EXPECT_EQ(65, d._spriteFonts[1].firstChar);
	EXPECT_EQ(8, d._spriteFonts[1].cellWidth);
	EXPECT_EQ(9, d._spriteFonts[1].cellHeight);
	// Set by hand so that opcode 49 has a font to free; in the script before, this font had not
	// been set.
	d._spriteFonts[2].sprite = 3;
	run(block({ drawOp(49, { w16(2) }), drawOp(33) }));
	EXPECT_EQ(-1, d._spriteFonts[2].sprite);
	EXPECT_EQ(-1, d._spriteFonts[2].cellHeight);
	// No track playing reads as 32767.
	EXPECT_EQ(32767, v(5));

	// Cursors and fonts that do not exist are refused, not written.
	const std::string w = warningsOf([&] {
		// The forty cursors are 0 to 39, so 40 is the first number past them.
		run(block({ drawOp(8, { val(40), w16(1), w16(2), w16(3) }), drawOp(48, { w16(4), w16(1), w16(1), w16(1), w16(1) }),
		            setVar(30, 9) }));
	});
	EXPECT_NE(std::string::npos, w.find("no cursor 40")) << w;
	EXPECT_NE(std::string::npos, w.find("no sprite font 4")) << w;
	EXPECT_EQ(9, v(30)) << "the script goes on";
}

// The CD opcodes play the named track; the Macintosh release, without CD
// tracks, plays and stops its AdLib music instead.
TEST_F(GobScriptTest, TrackOpcodesPlayTheCdOrTheMacintoshMusic) {
	Gob::GobEngine &vm = *_rig.engine;
	LicFile lic;
	lic.tracks = { { "mine", 0, 750 } };
	_rig.game->writeFile("tracks.lic", writeLic(lic));
	vm._cdrom->readLIC("tracks.lic");
	const Bytes play = drawOp(32, { expr({ str("mine") }) });
	// The position is asked for right after the start. The exact value is open, but it has to be a
	// real one and not the 32767 that stands for no track.
	run(block({ play, drawOp(33) }));
	EXPECT_STREQ("mine", vm._cdrom->getCurTrack());
	EXPECT_GE(v(5), 0);
	EXPECT_LT(v(5), 32767);
	run(block({ drawOp(34), drawOp(33) }));
	EXPECT_EQ(32767, v(5));

	AdlMusic m;
	m.instruments = { audibleInstrument() };
	m.events = { 0x00, 0x90, 0x3C, 20, 0xFF };
	// All five files hold the same music, so the test does not depend on which of them gets
	// played.
	for (int n = 2; n <= 6; n++)
		_rig.game->writeFile(("musmac" + std::to_string(n) + ".adl").c_str(), writeAdl(m));
	if (!vm._adlib)
		vm._adlib = new Gob::Adlib(&vm);
	// Silent before the opcode, so that music playing afterwards can only come from it.
	vm._adlib->stopMusic();
	vm._platform = Common::kPlatformMacintosh;
	// The CD is stopped too, so a track position other than -1 would mean that the opcode had
	// started the CD after all.
	vm._cdrom->stopPlaying();
	run(block({ play }));
	EXPECT_TRUE(vm._adlib->isPlaying());
	EXPECT_EQ(-1, vm._cdrom->getTrackPos()) << "no CD track";
	run(block({ drawOp(34) }));
	EXPECT_FALSE(vm._adlib->isPlaying());
	// The engine outlives this point, so it gets its usual platform back.
	vm._platform = Common::kPlatformPC;
}

} // End of anonymous namespace

namespace {

// The mult objects of the first games: records whose positions and
// animation data lie in the variables, loaded and measured by the draw
// opcodes.
TEST_F(GobScriptTest, MultObjectsPointIntoTheVariablesAndKeepTheirRecords) {
	Gob::Mult &mult = *_rig.engine->_mult;
	Gob::Scenery &scenery = *_rig.engine->_scenery;
	_rig.engine->_video->fillRect(draw()._backSurface, 0, 0, 319, 199, 0);
	// One marked pixel inside the area that opcode 20 copies from 4, 2 on; it turns up at 5 - 4, 3
	// - 2 in the copy.
	_rig.engine->_video->putPixel(5, 3, 9, draw()._backSurface);
	auto initMult = [](int16 width, int16 count) {
		// Position and size of the area, the number of objects, and the first variables for x, y
		// and animation data. x starts at 50 and y at 53, which leaves room for three objects.
		return drawOp(20, { w16(4), w16(2), w16(width), w16(16), w16(count), var(50), var(53), var(60) });
	};
	// The data's byte 10 (nextAnimation) of object 0, set before the load.
	const Bytes presetByte10 = cmd(0, 9, { var(62), expr({ imm32(0x00AA0000) }) });
	// Object 0, x 30, y -4, and then the data bytes: 11 to 20, but with -3 at index 4 and 1 at
	// index 6.
	std::vector<Bytes> load = { expr({ imm(0) }), expr({ imm(30) }), expr({ imm(-4) }) };
	for (int i = 0; i < 10; i++)
		load.push_back(expr({ imm((int16)(i == 4 ? -3 : (i == 6 ? 1 : 11 + i))) }));
	load.push_back(join({ u8(99), u8(0) })); // byte 10 stays
	// Left and top are negative on purpose, so that the clamping shows in the measured rectangle.
	scenery._redrawLeft = -5;
	scenery._redrawTop = -1;
	scenery._redrawRight = 20;
	scenery._redrawBottom = 30;
	// The object is measured between its creation and the load, while it is still at rest. Byte 10
	// is set after the creation and before the load, so that the load has something to leave
	// alone.
	run(block({ initMult(32, 2), drawOp(25, { expr({ imm(0) }), var(80), var(81), var(82), var(83) }), presetByte10,
	            join({ u8(funcOpcode(1, 14)), u8(23), join(load) }) }));

	const int32 stride = 4 * _rig.engine->_global->_varRecordSize;
	ASSERT_EQ(2, mult._objCount);
	Gob::Mult::MultObject *objects = mult._multObjects;
	ASSERT_NE(nullptr, objects);
	int32 *vars = (int32 *)(void *)_variables.data();
	EXPECT_EQ(vars + 50, objects[0].screenX);
	// The x values of the objects lie in neighbouring variables and so do the y values, while the
	// animation data moves on by a whole record of stride bytes per object.
	EXPECT_EQ(vars + 51, objects[1].screenX);
	EXPECT_EQ(vars + 54, objects[1].screenY);
	EXPECT_EQ((void *)(_variables.data() + 240 + stride), (void *)objects[1].animData);
	EXPECT_EQ(1, objects[1].animData->still);
	EXPECT_EQ(-1, objects[1].lastLeft);
	EXPECT_EQ(-1, objects[1].lastBottom);
	// The animation area is a copy of the back surface's rectangle.
	const Gob::SurfaceDesc *area = draw().sprite(Gob::Draw::kAnimSurface);
	ASSERT_NE(nullptr, area);
	EXPECT_EQ(area, mult._animSurface);
	EXPECT_EQ(32, area->_width);
	EXPECT_EQ(16, area->_height);
	EXPECT_EQ(9, area->_vidMem[1 * area->_width + 1]);

	// A still object is not measured: the redraw rectangle, clamped at 0.
	EXPECT_EQ(0, v(80));
	EXPECT_EQ(0, v(81));
	EXPECT_EQ(20, v(82));
	EXPECT_EQ(30, v(83));

	// The position lands in the object's variables without size tags; the
	// data takes each byte given and keeps the one marked 99.
	EXPECT_EQ(30, v(50));
	EXPECT_EQ(-4, v(53));
	// The size table has an entry per byte, so variable 50 is found at 50 * 4, as in the variables
	// themselves.
	EXPECT_EQ(0, _sizes[50 * 4]);
	EXPECT_EQ(0, _sizes[53 * 4]);
	const byte *data = _variables.data() + 240;
	const byte expected[11] = { 11, 12, 13, 14, (byte)-3, 16, 1, 18, 19, 20, 0xAA };
	for (int i = 0; i < 11; i++)
		EXPECT_EQ(expected[i], data[i]) << i;

	// The same count again keeps the records; another one warns and makes
	// new ones; another size makes a new area.
	std::string w = warningsOf([&] { run(block({ initMult(32, 2) })); });
	EXPECT_EQ(objects, mult._multObjects);
	EXPECT_EQ(area, mult._animSurface);
	EXPECT_EQ(std::string::npos, w.find("Initializing new objects")) << w;
	// Both the width and the count differ this time, so a single run shows new records and a new
	// area.
	w = warningsOf([&] { run(block({ initMult(40, 3) })); });
	EXPECT_NE(std::string::npos, w.find("Initializing new objects without having cleaned up the old ones at first"))
	    << w;
	EXPECT_EQ(3, mult._objCount);
	ASSERT_NE(nullptr, mult._animSurface);
	EXPECT_EQ(40, mult._animSurface->_width);
	// The records point into the fixture's variables and are freed while those still exist.
	mult.freeMult();
}

} // End of anonymous namespace
