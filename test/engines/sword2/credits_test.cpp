// The end credits through the plugin: the 'c' key and the script function
// roll the lines and the logo in time with the credits music, Escape cuts
// them short, and afterwards the room, its palette and its music come back.

#include <gtest/gtest.h>

#include "backends/events/default/default_events.h"
#include "common/stream.h"
#include "engines/sword2/credits.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace Sword2Fixture;

namespace {

const uint32 kRoom = 2000;
const uint32 kRunList = 300;
const uint16 kMarker = 500;
const uint16 kAfterCredits = 501;
const uint32 kRoomMusic = 5;
const uint32 kCreditsMusic = 309;
const uint32 kSpeechFont = 341;

const byte kRoomColour = 5;
const byte kTextPen = 14;
const byte kLogoColour = 30;

// The logo, a centred line, then a name and its role.
const char kCreditsText[] = "@\n\nAAA\n\nAB^CD\n";
// Where the lines stand on the roll.
const int kLogoTop = 400, kCentreTop = 430, kRoleTop = 470;

// A font whose letters are solid blocks 6 wide, so that a word of n
// letters is one block 3n + 3 wide (the speech font overlaps its letters
// by 3); the space is blank.
std::vector<Picture> blockGlyphs() {
	std::vector<Picture> glyphs;
	for (int code = 32; code <= 126; code++)
		glyphs.push_back(Picture(6, 5, code == ' ' ? 0 : 193));
	return glyphs;
}

// The player counts the cycles in kMarker; on the given cycle it plays the
// credits and then writes kAfterCredits. Its script ends each time, so that
// it runs once a cycle.
Bytes countingPlayer(int32 creditsOnCycle) {
	Script s;
	const Script::Label skip = s.label();
	s.pushInt(1).addToGlobal(kMarker);
	s.pushGlobal(kMarker).pushInt(creditsOnCycle).op(OP_ISEQUAL).skipOnFalse(skip);
	s.call(kFnPlayCredits, 0).pushInt(1).popGlobal(kAfterCredits);
	s.bind(skip).endScript();
	return s.code();
}

// Where the roll's pictures stand in one frame: the top rows of the logo
// and of the centred line (column 320), of the name (column 310) and of the
// role (column 327); -1 where they are not.
struct RollFrame {
	uint32 time;
	int logoRow, centreRow, nameRow, roleRow;
};

int firstRow(const TestSystem &sys, int x, byte colour) {
	for (int y = 40; y < 440; y++)
		if (sys.screenPixel(x, y) == colour)
			return y;
	return -1;
}

class Sword2CreditsTest : public ::testing::Test {
protected:
	void TearDown() override {
		_driver.endEngine();
		sword2System().setEventManager(nullptr);
		Common::File::resetDefaultDirectories();
	}

	// The game in its room with its looping music; the player plays the
	// credits on the given cycle (0: never).
	Sword2::Sword2Engine *start(const std::string &gameid = "sword2", int32 creditsOnCycle = 0) {
		GameFiles files;
		ScreenSpec room;
		room.background = Picture(640, 400, kRoomColour);
		files.game.resource(kRoom) = screenResource(room);
		files.game.resource(kRunList) = runListResource({ kPlayer });
		files.game.resource(kSpeechFont) = fontResource(blockGlyphs());
		files.playerScripts = { countingPlayer(creditsOnCycle) };
		files.bootScript = Script()
		                       .pushInt(kRoom)
		                       .pushInt(1)
		                       .call(kFnInitBackground, 2)
		                       .pushInt(kRoomMusic)
		                       .pushInt(1)
		                       .call(kFnPlayMusic, 2)
		                       .pushInt(kRunList)
		                       .call(kFnSetSession, 1)
		                       .endScript()
		                       .code();
		files.demoBootScript = files.bootScript;
		writeGameFiles(_dir, files);
		std::vector<Bytes> music(kCreditsMusic + 1);
		music[kRoomMusic] = cluSamples(1000, 22050);
		// Twenty seconds: the roll lasts the music but its last three.
		music[kCreditsMusic] = cluSamples(2000, 20 * 22050);
		_dir.writeFile("music1.clu", plainAudioCluster(music));
		resetEngineEnvironment(_dir.path());
		configureGame(gameid, _dir.path());
		// An event manager of its own: the last game's quit is not this one's.
		_events.reset(createDefaultEventManager(&sword2System()));
		sword2System().setEventManager(_events.get());
		auto *e = static_cast<Sword2::Sword2Engine *>(_driver.start(Sword2::registerPlugin, _dir.path()));
		EXPECT_NE(nullptr, e) << _driver.lastError();
		return e;
	}

	void writeCredits() {
		_dir.writeFile("credits.clu", std::string(kCreditsText));
		writeLogo();
	}

	void writeLogo() {
		_dir.writeFile("credits.bmp", creditsLogo(Picture(20, 10, kLogoColour), { { kTextPen, 63, 63, 63 },
		                                                                        { kLogoColour, 63, 0, 0 } }));
	}

	// Records the roll's frames while the game plays.
	void watchTheRoll() {
		_driver.setEveryWait([this] {
			TestSystem &sys = sword2System();
			RollFrame f = { sys.getMillis(), firstRow(sys, 320, kLogoColour), firstRow(sys, 320, kTextPen),
			                firstRow(sys, 310, kTextPen), firstRow(sys, 327, kTextPen) };
			if (f.logoRow >= 0 || f.centreRow >= 0 || f.nameRow >= 0 || f.roleRow >= 0)
				_frames.push_back(f);
			// One row of the name and its role while both are well in view.
			if (_roleRow.empty() && f.roleRow >= 100 && f.roleRow < 400) {
				for (int x = 0; x < 640; x++)
					_roleRow.push_back(sys.screenPixel(x, f.roleRow + 2));
				_roleRowPalette.assign(sys.palette(), sys.palette() + 1024);
			}
		});
	}

	// The columns of row where colour stands.
	static std::vector<std::pair<int, int>> runsOf(const std::vector<byte> &row, byte colour) {
		std::vector<std::pair<int, int>> runs;
		for (int x = 0; x < (int)row.size(); x++) {
			if (row[x] != colour)
				continue;
			int end = x;
			while (end + 1 < (int)row.size() && row[end + 1] == colour)
				end++;
			runs.push_back({ x, end });
			x = end;
		}
		return runs;
	}

	// The 'c' key a second into the game, the steps of the roll, then a
	// quit once the game has cycled the given number of times more.
	GameDriver::Result playCredits(Sword2::Sword2Engine *e, std::vector<GameDriver::Step> duringTheRoll,
	                               int32 cyclesAfter) {
		std::vector<GameDriver::Step> steps;
		steps.push_back(_driver.after(1000, [this, e] {
			_cyclesBefore = globalVar(e, kMarker);
			_keyAt = sword2System().getMillis();
			_driver.key('c', 'c');
		}));
		for (const GameDriver::Step &s : duringTheRoll)
			steps.push_back(s);
		steps.push_back(_driver.when([this, e, cyclesAfter] { return globalVar(e, kMarker) > _cyclesBefore + cyclesAfter; },
		                             [this] {
			                             _resumedAt = sword2System().getMillis();
			                             _driver.quit();
		                             }));
		return _driver.play(steps, 60000);
	}

	TempGameDir _dir{ "sword2-credits" };
	int32 _cyclesBefore = 0;
	uint32 _keyAt = 0, _resumedAt = 0;
	GameDriver _driver{ sword2System() };
	std::unique_ptr<Common::EventManager> _events;
	std::vector<RollFrame> _frames;
	std::vector<byte> _roleRow, _roleRowPalette;
};

} // End of anonymous namespace

TEST(Sword2CreditsText, LinesAreSplitPlacedAndKindedAsTheRollShowsThem) {
	using Sword2::kLineCentre;
	using Sword2::kLineLeft;
	using Sword2::kLineRight;
	struct Line {
		std::string text;
		int type, top, height;
	};
	struct Case {
		const char *what;
		std::string file;
		std::vector<Line> lines;
		int end;
	} cases[] = {
		{ "names, roles and paragraphs",
		  "Cast\r\n\r\nAnn^Director\n^Narrator\nBob^\n\nTHE\tEND\xAA\n",
		  { { "Cast", kLineCentre, 400, 25 },
		    { "Ann", kLineLeft, 440, 25 },
		    { "Director", kLineRight, 440, 25 },
		    { "Narrator", kLineRight, 460, 25 },
		    { "Bob", kLineLeft, 480, 25 },
		    { "", kLineRight, 480, 25 },
		    { "THE END.", kLineCentre, 520, 25 } },
		  540 },
		// A carriage return alone ends a line, and so does a zero byte; a
		// line longer than 79 is cut there, the byte after the cut dropped.
		{ "odd endings and a long line",
		  std::string("A\rB\0C\n", 6) + std::string(100, 'x') + "\n@\nlast",
		  { { "A", kLineCentre, 400, 25 },
		    { "B", kLineCentre, 420, 25 },
		    { "C", kLineCentre, 440, 25 },
		    { std::string(79, 'x'), kLineCentre, 460, 25 },
		    { std::string(20, 'x'), kLineCentre, 480, 25 },
		    { "@", kLineCentre, 500, 30 },
		    { "last", kLineCentre, 530, 25 } },
		  550 },
		{ "nothing", "", {}, 400 },
		{ "only empty lines", "\n\r\n", {}, 440 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Common::MemoryReadStream f((const byte *)c.file.data(), (uint32)c.file.size());
		Common::Array<char> text;
		Common::Array<Sword2::CreditsLine> lines;
		EXPECT_EQ(c.end, Sword2::readCreditsText(f, 30, text, lines));
		ASSERT_EQ(c.lines.size(), lines.size());
		for (size_t i = 0; i < lines.size(); i++) {
			EXPECT_EQ(c.lines[i].text, lines[i].text) << "line " << i;
			EXPECT_EQ(c.lines[i].type, lines[i].type) << "line " << i;
			EXPECT_EQ(c.lines[i].top, lines[i].top) << "line " << i;
			EXPECT_EQ(c.lines[i].height, lines[i].height) << "line " << i;
			EXPECT_FALSE(lines[i].sprite);
		}
	}
}

// A roll far longer than the first storage the lines get: every line is
// kept, in order, at its place, through each growth of the array.
TEST(Sword2CreditsText, ALongRollKeepsEveryLineInOrder) {
	const int kRoles = 700, kPlain = 300;
	std::string file;
	for (int i = 0; i < kRoles; i++)
		file += "n" + std::to_string(i) + "^r" + std::to_string(i) + "\n";
	file += "\n";
	for (int i = 0; i < kPlain; i++)
		file += "p" + std::to_string(i) + "\n";
	Common::MemoryReadStream f((const byte *)file.data(), (uint32)file.size());
	Common::Array<char> text;
	Common::Array<Sword2::CreditsLine> lines;
	EXPECT_EQ(400 + 20 * kRoles + 20 + 20 * kPlain, Sword2::readCreditsText(f, 30, text, lines));
	ASSERT_EQ((uint)(2 * kRoles + kPlain), lines.size());
	for (int i = 0; i < kRoles; i++) {
		SCOPED_TRACE(i);
		const Sword2::CreditsLine &name = lines[2 * i], &role = lines[2 * i + 1];
		EXPECT_EQ("n" + std::to_string(i), name.text);
		EXPECT_EQ(Sword2::kLineLeft, name.type);
		EXPECT_EQ(400 + 20 * i, name.top);
		EXPECT_EQ("r" + std::to_string(i), role.text);
		EXPECT_EQ(Sword2::kLineRight, role.type);
		EXPECT_EQ(400 + 20 * i, role.top);
	}
	for (int i = 0; i < kPlain; i++) {
		SCOPED_TRACE(i);
		const Sword2::CreditsLine &line = lines[2 * kRoles + i];
		EXPECT_EQ("p" + std::to_string(i), line.text);
		EXPECT_EQ(Sword2::kLineCentre, line.type);
		EXPECT_EQ(400 + 20 * kRoles + 20 + 20 * i, line.top);
		EXPECT_EQ(25, line.height);
		EXPECT_FALSE(line.sprite);
	}
}

TEST_F(Sword2CreditsTest, TheCKeyRollsTheCreditsToTheirMusicAndTheGameGoesOn) {
	writeCredits();
	Sword2::Sword2Engine *e = start();
	ASSERT_NE(nullptr, e);
	watchTheRoll();
	// The game cycles again once the credits are over; a second later the
	// room's palette has faded in.
	const GameDriver::Result r = playCredits(e, {}, 12);
	ASSERT_TRUE(r.ok()) << r.failure;
	ASSERT_FALSE(_frames.empty());

	// The logo enters at the foot of the view and every line moves up, one
	// row a step, keeping its distance from the others.
	EXPECT_GE(_frames.front().logoRow, 430);
	for (size_t i = 1; i < _frames.size(); i++) {
		const RollFrame &a = _frames[i - 1], &b = _frames[i];
		if (a.logoRow >= 0 && b.logoRow >= 0) {
			EXPECT_LE(b.logoRow, a.logoRow);
		}
		if (b.logoRow > 40 && b.centreRow >= 0) {
			EXPECT_EQ(kCentreTop - kLogoTop, b.centreRow - b.logoRow);
		}
		if (b.centreRow > 40 && b.nameRow >= 0) {
			EXPECT_EQ(kRoleTop - kCentreTop, b.nameRow - b.centreRow);
			EXPECT_EQ(b.nameRow, b.roleRow);
		}
	}

	// The name ends 5 pixels left of the middle, the role starts 5 pixels
	// right of it, in the text's colour of the logo's palette.
	ASSERT_FALSE(_roleRow.empty());
	const std::vector<std::pair<int, int>> runs = runsOf(_roleRow, kTextPen);
	ASSERT_EQ(2u, runs.size());
	EXPECT_EQ(std::make_pair(306, 314), runs[0]);
	EXPECT_EQ(std::make_pair(325, 333), runs[1]);
	EXPECT_EQ(252, _roleRowPalette[4 * kTextPen]);
	EXPECT_EQ(252, _roleRowPalette[4 * kLogoColour]);
	EXPECT_EQ(0, _roleRowPalette[4 * kLogoColour + 1]);

	// The roll lasts the credits music but its last three seconds (17 s,
	// not the 25 ms a step it would take without music); the game waits
	// for the music's end before it goes on.
	const uint32 rollStart = _frames.front().time, rollEnd = _frames.back().time;
	EXPECT_GT(rollEnd - rollStart, 14000u);
	EXPECT_LT(rollEnd - rollStart, 17500u);
	EXPECT_GT(_resumedAt - _keyAt, 18500u);
	EXPECT_LT(_resumedAt - _keyAt, 25000u);

	// The room, its palette and its looping music are back.
	EXPECT_EQ(kRoomColour, sword2System().screenPixel(320, 240));
	EXPECT_EQ(kTextPen, sword2System().palette()[4 * kTextPen]);
	EXPECT_EQ(kRoomMusic, e->_sound->loopingMusicId());
	EXPECT_FALSE(e->_sound->isEffectsMuted());
	EXPECT_FALSE(e->_sound->isSpeechMuted());
}

TEST_F(Sword2CreditsTest, EscapeCutsTheCreditsShortAndKeepsThePlayersMutes) {
	writeCredits();
	Sword2::Sword2Engine *e = start();
	ASSERT_NE(nullptr, e);
	e->_sound->muteEffects(true);
	watchTheRoll();
	const GameDriver::Result r =
		playCredits(e,
	                { _driver.when([&] { return !_frames.empty(); }, [] {}),
	                  _driver.after(2000, [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }) },
	                2);
	ASSERT_TRUE(r.ok()) << r.failure;
	// The roll's start, two seconds, the fade to black.
	EXPECT_LT(_resumedAt - _keyAt, 6000u);
	ASSERT_FALSE(_frames.empty());
	EXPECT_GT(_frames.back().logoRow, 200);
	EXPECT_EQ(kRoomMusic, e->_sound->loopingMusicId());
	EXPECT_TRUE(e->_sound->isEffectsMuted());
	EXPECT_FALSE(e->_sound->isSpeechMuted());
}

TEST_F(Sword2CreditsTest, TheScriptFunctionRollsThemInTheGameAndEndsTheDemo) {
	struct Case {
		const char *name;
		const char *gameid;
		bool text;
		// The logo file: none, whole, or cut short in its pixels.
		enum { kNone, kWhole, kShort } logo;
		// The game ends on the credits' cycle, before the driver's quit.
		bool ends;
		bool rolls;
		const char *warning;
	} cases[] = {
		{ "no text: nothing to roll, the script goes on", "sword2", false, Case::kWhole, false, false,
		  "Can't find credits.clu" },
		{ "no logo: the text in grey", "sword2", true, Case::kNone, false, true, "Can't find credits.bmp" },
		{ "a logo cut short: none, the text in grey", "sword2", true, Case::kShort, false, true,
		  "credits.bmp is damaged" },
		{ "the demo", "sword2demo", true, Case::kWhole, true, false, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_frames.clear();
		_roleRow.clear();
		if (c.text)
			_dir.writeFile("credits.clu", std::string(kCreditsText));
		if (c.logo == Case::kWhole)
			writeLogo();
		if (c.logo == Case::kShort) {
			writeLogo();
			std::vector<byte> cut = _dir.readFile("credits.bmp");
			cut.resize(cut.size() - 1);
			_dir.writeFile("credits.bmp", cut);
		}
		Sword2::Sword2Engine *e = start(c.gameid, 3);
		ASSERT_NE(nullptr, e);
		watchTheRoll();
		testing::internal::CaptureStderr();
		const GameDriver::Result r = _driver.play(
			{ _driver.when([&] { return globalVar(e, kAfterCredits) == 1; }, [&] { _driver.quit(); }) }, 40000);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(0, r.goResult);
		EXPECT_FALSE(r.hitLimit);
		EXPECT_EQ(c.ends, !r.scriptDone);
		if (c.ends) {
			// No cycle follows the third. The call there stops the script
			// for the cycle, and script 0 runs once more from its entry,
			// counting 4.
			EXPECT_EQ(3u, e->_cycleCount);
			EXPECT_EQ(4, globalVar(e, kMarker));
		}
		if (c.warning) {
			EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
		}
		EXPECT_EQ(c.rolls, !_frames.empty());
		if (c.rolls) {
			ASSERT_FALSE(_roleRow.empty());
			EXPECT_EQ(252, _roleRowPalette[4 * kTextPen]);
			for (const RollFrame &f : _frames)
				EXPECT_EQ(-1, f.logoRow);
		}
		_driver.endEngine();
		Common::File::resetDefaultDirectories();
		_dir.clear();
	}
}

TEST_F(Sword2CreditsTest, TheCKeyDoesNothingInTheDemo) {
	writeCredits();
	Sword2::Sword2Engine *e = start("sword2demo");
	ASSERT_NE(nullptr, e);
	watchTheRoll();
	const GameDriver::Result r = _driver.play(
		{ _driver.after(1000, [&] { _driver.key('c', 'c'); }), _driver.after(2000, [&] { _driver.quit(); }) }, 30000);
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(_frames.empty());
	EXPECT_EQ(kRoomMusic, e->_sound->loopingMusicId());
}

TEST_F(Sword2CreditsTest, AQuitDuringTheCreditsEndsTheGameAtOnce) {
	writeCredits();
	Sword2::Sword2Engine *e = start();
	ASSERT_NE(nullptr, e);
	watchTheRoll();
	uint32 quitAt = 0;
	const GameDriver::Result r = _driver.play(
		{ _driver.after(1000, [&] { _driver.key('c', 'c'); }), _driver.when([&] { return !_frames.empty(); }, [] {}),
		  _driver.after(1000,
		                [&] {
			                quitAt = sword2System().getMillis();
			                _driver.quit();
		                }) },
		60000);
	EXPECT_EQ(0, r.goResult);
	EXPECT_TRUE(r.scriptDone);
	EXPECT_FALSE(r.hitLimit);
	EXPECT_LT(sword2System().getMillis() - quitAt, 500u);
	EXPECT_TRUE(e->shouldQuit());
}
