// Bargon Attack's goblin opcodes: the introduction's videos, the scrolling
// picture, the flickering palette, and numbers without a piece.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/gob/detection.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "sound/mixer.h"
#include "test/engines/gob/stk_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>

using namespace GobFixture;

namespace {

// Counted in 32-bit variables: the TOT header takes it as it is, the interpreter setup takes it
// times four, 400 bytes. The indexes used below must stay under 100.
const uint32 kVariables = 100;

Bytes setVar(uint16 n, int32 v) {
	return cmd(0, 9, { var(n), expr({ imm32(v) }) });
}

// Puts Bargon Attack's interpreter into the rig's engine and runs small scripts through it. A test
// builds its script from goblinCall and setVar, hands it to run, then checks the returned warnings
// and the variables the script left.
class GobInterBargonTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		_rig.useLaterVersion(new Gob::Inter_Bargon(_rig.engine.get()), kVariables * 4);
	}
	void TearDown() override {
		_rig.endLaterVersion();
		// The hook can hold references to locals of the test body, which are gone by now.
		_rig.system->setDelayHook(nullptr);
	}

	Gob::Inter &inter() { return *_rig.engine->_inter; }

	// Runs script as the entry of a TOT; what it warned.
	std::string run(const Bytes &script) {
		TotFile tot;
		tot.version = '2';
		tot.variables = kVariables;
		tot.script = script;
		// Without the capture the result is empty, so a test that looks for a warning has to leave
		// _captureWarnings on.
		if (!_captureWarnings) {
			_rig.runTot(tot);
			return std::string();
		}
		testing::internal::CaptureStderr();
		_rig.runTot(tot);
		return testing::internal::GetCapturedStderr();
	}

	// Signed, so that a script's -1 compares equal to -1 and not to 0xFFFFFFFF.
	int32 v(int n) { return (int32)inter().variable(n); }

	GobFixture::Rig _rig;
	bool _captureWarnings = true;
};

TEST_F(GobInterBargonTest, NumbersWithoutAPieceSkipTheirParametersAndWarn) {
	struct Case {
		int16 number;
		bool warns;
	} cases[] = {
		{ 0, true },    // the later versions' first entry
		{ 11, false },  // does nothing, silently (called without parameters)
		{ 12, true },
		{ 100, true },  // a later versions' number that Bargon Attack keeps without a handler
		{ 9999, true },
	};
	for (const Case &c : cases) {
		// Parameters go only with the numbers that warn. Were they not skipped exactly, the
		// leftover words would be decoded as commands and the store to variable 50 would be
		// missed.
		const std::vector<int16> params = c.warns ? std::vector<int16>{ 1, 2, 3 } : std::vector<int16>{};
		// number + 1 is never 0 and differs from case to case (1, 12, 13, 101, 10000), so a value
		// left by an earlier run cannot pass.
		const std::string w = run(block({ goblinCall(c.number, params), setVar(50, c.number + 1) }));
		EXPECT_EQ(c.number + 1, v(50)) << c.number << ": the next command follows";
		const std::string text = "unimplemented opcodeGob: " + std::to_string(c.number);
		EXPECT_EQ(c.warns, w.find(text) != std::string::npos) << c.number << ": " << w;
	}
}

// No video file is written, so each call fails to open its video and the warning tells which one
// the number chose. The text searched for has no closing quote, so whatever follows the name is
// accepted.
TEST_F(GobInterBargonTest, TheIntroductionsVideosPlayByTheirNumbers) {
	struct Case {
		int16 number;
		const char *video;
	} cases[] = {
		{ 1, "scaa" }, { 2, "scaa" }, { 5, "scba" }, { 6, "scbb" },
		{ 7, "scbc" }, { 8, "scbf" }, { 9, "scbc" }, { 10, "scbd" },
	};
	for (const Case &c : cases) {
		const std::string w = run(block({ goblinCall(c.number, {}) }));
		EXPECT_NE(std::string::npos, w.find(std::string("Can't open IMD \"") + c.video)) << c.number << ": " << w;
	}
}

// Adds what the picture and palette opcodes need to run to their end: a current palette, and a
// hook on the engine's waits through which a test looks at the screen in mid-run and presses
// Escape.
class GobBargonIntroTest : public GobInterBargonTest {
protected:
	void SetUp() override {
		GobInterBargonTest::SetUp();
		_captureWarnings = false;
		Gob::Global &global = *_rig.engine->_global;
		global._setAllPalette = true;
		// A value apart from the ones the tests' own palette files hold, so the two can be told
		// apart.
		_palette.assign(768, 10);
		global._pPaletteDesc = &global._paletteStruct;
		global._pPaletteDesc->colors = _palette.data();
	}
	void TearDown() override {
		// The engine only borrows _palette's bytes. As a member of the derived class, _palette is
		// destroyed before _rig, so the pointers are cleared while both still exist.
		_rig.engine->_global->_paletteStruct.colors = nullptr;
		_rig.engine->_global->_pPaletteDesc = nullptr;
		GobInterBargonTest::TearDown();
	}

	// Escape after the given number of the engine's waits; -1: never.
	void escapeAfter(int waits, const std::function<void()> &atEachWait = nullptr) {
		_waits = 0;
		// waits and atEachWait are captured by value because the hook outlives this call; what
		// atEachWait itself refers to must live until the script has run.
		_rig.system->setDelayHook([this, waits, atEachWait](uint) {
			if (atEachWait)
				atEachWait();
			// The count is compared before it is raised: 0 presses Escape at the first wait, 30 at
			// the 31st, and -1 never matches. The key is pushed once, after atEachWait has looked.
			if (_waits++ == waits)
				_rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
		});
	}

	std::vector<byte> _palette;
	int _waits = 0;
};

TEST_F(GobBargonIntroTest, ThePictureScrollsAcrossTwoScreensUnlessEscapeEndsIt) {
	Gob::Draw &draw = *_rig.engine->_draw;
	Gob::Video &video = *_rig.engine->_video;
	// The scripts make the front surface two screens wide.
	draw._frontSurface->resize(640, 200);
	_rig.game->writeFile("2ille.ims", lzssSpriteV1(Bytes(320 * 200, 3)));
	_rig.game->writeFile("2ille4.ims", lzssSpriteV1(Bytes(320 * 200, 4)));

	for (bool escape : { false, true }) {
		SCOPED_TRACE(escape);
		inter().writeVariable(57, 0);
		byte left = 0, right = 0;
		int16 firstScroll = -1;
		escapeAfter(escape ? 0 : -1, [&] {
			// Only the first wait is sampled, before the scroll has moved on from its start.
			if (firstScroll != -1)
				return;
			firstScroll = video._scrollX;
			// Row 5, column 5 of a surface 640 wide; column 325 is the same spot in the right
			// half, so each pixel shows which picture landed there.
			left = draw._frontSurface->_vidMem[5 * 640 + 5];
			right = draw._frontSurface->_vidMem[5 * 640 + 325];
		});
		run(block({ goblinCall(3, {}) }));
		EXPECT_EQ(3, left);
		EXPECT_EQ(4, right);
		EXPECT_EQ(320, firstScroll) << "the picture starts on its right half";
		EXPECT_EQ(0, video._scrollX);
		EXPECT_EQ(escape ? -1 : 0, v(57));
		if (escape) {
			// The low byte, 0x1B, is the 27 pushed with the Escape key.
			EXPECT_EQ(0x11B, v(0));
			EXPECT_EQ(0, draw._frontSurface->_vidMem[5 * 640 + 5]) << "the screen goes black";
			EXPECT_EQ(0, draw._palette256[3]);
		}
		// A key left in the buffer would reach the next run.
		_rig.engine->_util->clearKeyBuf();
	}
}

TEST_F(GobBargonIntroTest, ThePaletteFlickersThroughItsFourFilesTwentyTimes) {
	for (int i = 0; i < 4; i++) {
		Bytes clt(768, 0);
		// Only the first colour's red differs between the files, 20 to 23, which is enough to see
		// each change.
		clt[0] = (byte)(20 + i);
		_rig.game->writeFile(("2ou" + std::to_string(i + 2) + ".clt").c_str(), clt);
	}
	for (int escapeAt : { -1, 30 }) {
		SCOPED_TRACE(escapeAt);
		inter().writeVariable(57, 0);
		int changes = 0;
		byte last = 0;
		escapeAfter(escapeAt, [&] {
			const byte red = _rig.system->palette()[0];
			// The system's palette holds the files' values times four, so theirs start at 80. The
			// fixture's 10 stays below that, and putting it back is not counted. Four files shown
			// twenty times give the 80 changes expected.
			if (red != last && red >= 20 * 4)
				changes++;
			last = red;
		});
		run(block({ goblinCall(4, {}) }));
		if (escapeAt < 0) {
			EXPECT_EQ(80, changes);
			EXPECT_EQ(0, v(57));
		} else {
			EXPECT_LT(changes, 80);
			EXPECT_EQ(-1, v(57));
		}
		// Compares the pointer, not the values: the description must point at the caller's own
		// colours again.
		EXPECT_EQ(_palette.data(), _rig.engine->_global->_pPaletteDesc->colors) << "the colours are put back";
		_rig.engine->_util->clearKeyBuf();
	}
}

// Bargon Attack through the plugin: its own interpreter on a screen twice
// as wide in mode 0x14; a goblin number without a piece is passed over with
// its parameters and a warning.
TEST(GobBargonGame, TheGameRunsWideAndPassesOverGoblinNumbersWithoutAPiece) {
	TestSystem system(320, 200);
	std::unique_ptr<Audio::Mixer> mixer(new Audio::Mixer());
	system.setMixer(mixer.get());
	TempGameDir dir("gob");
	TotFile intro;
	intro.version = '2';
	intro.script = block({ goblinCall(77, { 1, 2, 3 }), setVar(50, 7), cmd(1, 4, { w16(100) }) });
	StkArchive stk;
	stk.entries.push_back({ "intro.tot", writeTot(intro), false });
	dir.writeFile("intro.stk", writeStk(stk));
	for (const std::string &name : releaseFiles(kBargon))
		dir.writeFile(name, Bytes());
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("bargon");
	conf.setActiveDomain("bargon");
	conf.set("gameid", "gob", "bargon");
	conf.set("path", dir.path().c_str(), "bargon");

	GameDriver driver(system);
	testing::internal::CaptureStderr();
	Gob::GobEngine *e = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
	if (!e) {
		// The capture is ended on this path too, since gtest allows one stderr capture at a time.
		testing::internal::GetCapturedStderr();
		FAIL() << driver.lastError();
	}
	driver.setQuitAction([e] { e->_quitRequested = true; });
	int32 after = 0;
	driver.setEveryWait([&] {
		// Variable 50 is read during play, at each wait, and the waits before the variables exist
		// are passed over.
		if (e->_global->_variables)
			after = (int32)e->_inter->variable(50);
	});
	const GameDriver::Result r = driver.play({}, 20000);
	const std::string w = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_NE(nullptr, dynamic_cast<Gob::Inter_Bargon *>(e->_inter));
	EXPECT_EQ(0x14, e->_global->_videoMode);
	EXPECT_EQ(640, e->_video->_surfWidth);
	EXPECT_EQ(7, after) << "the next command follows the skipped parameters";
	EXPECT_NE(std::string::npos, w.find("unimplemented opcodeGob: 77")) << w;
	// The checks above read the engine through e, so they come before it is ended; the mixer is
	// detached last, before its owner destroys it.
	driver.endEngine();
	system.setMixer(nullptr);
}

} // End of anonymous namespace
