// The console's commands and their replies.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/console_reply.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <new>
#include <string>
#include <vector>

using namespace Sword2Fixture;

namespace {

class Sword2ConsoleTest : public ::testing::Test {
protected:
	void start(bool withStarts) {
		if (withStarts) {
			// Start 0 is its script 1, start 1 its script 2: each marks a variable.
			_rig.files.game.resource(60) = screenManagerResource(
				"paris", Script().pushInt((60 << 16) | 1).pushString("Paris").call(2, 2)
				             .pushInt((60 << 16) | 2).pushString("London").call(2, 2).endScript().code(),
				Script().pushInt(1).popGlobal(500).endScript().code());
			_rig.files.startup = { "60" };
		}
		_rig.files.game.resource(1200) = wavResource(std::vector<int16>(10, 0));
		_rig.files.game.resource(341) = fontResource(builderGlyphs());
		sword2System().setOverlaySize(640, 480);
		ASSERT_NE(nullptr, _rig.start());
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		_console = _rig.engine->_debugger;
		_console->console();
	}

	// Every command keeps the console open.
	std::string run(const char *line) {
		bool open = false;
		const std::string reply = consoleReply(_console, line, &open);
		EXPECT_TRUE(open) << line;
		return reply;
	}

	Rig _rig;
	Sword2::Debugger *_console = nullptr;
};

} // End of anonymous namespace

TEST_F(Sword2ConsoleTest, RepliesOfTheCommands) {
	start(true);
	struct Case {
		const char *line;
		const char *reply;
	} const cases[] = {
		{ "start -1", "Not a legal start position\n" },
		{ "start 2", "Not a legal start position\n" },
		{ "start", "Usage: start number\n" },
		{ "starts", "0  (Paris)\n1  (London)\n" },
		{ "showvar 5", "var(5) added to the watch-list\n" },
		{ "showvar 5", "var(5) already in the watch-list!\n" },
		{ "hidevar 5", "var(5) removed from watch-list\n" },
		{ "hidevar 5", "Sorry - can't find var(5) in the list\n" },
		{ "var 700 42", "was 0, now 42\n" },
		{ "var 700", "42\n" },
		{ "var 99999 1", "Variable 99999 is beyond the 1300 of the game\n" },
		{ "reslook 1200", "unrecognised fileType 11\n" },
		{ "reslook 8", "<game object> player\n" },
		{ "reslook 9999999", "Illegal resource 9999999. There are 3259 resources, 0-3258.\n" },
		{ "reslook 7", "7 is a null & void resource number\n" },
		{ "kill 9", "Resource 9 is not in memory\n" },
		{ "kill 8", "Resource 8 is open - cannot remove\n" },
		{ "runlist", "No run list set\n" },
		{ "cur", "No screen\n" },
		{ "info", "Info text on\n" },
		{ "info", "Info Text off\n" },
		{ "timeon", "Timer display on\n" },
		{ "debugoff", "Disabled all on-screen debug info\n" },
		{ "sfx", "SFX logging activated\n" },
		{ "finnish", "Finnish fonts selected\n" },
		{ "english", "Default fonts selected\n" },
		{ "rect", "Mouse rectangles enabled\n" },
		{ "rect", "Mouse rectangles disabled\n" },
		{ "animtest", "Usage: animtest value\n" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.reply, run(c.line)) << c.line;
	EXPECT_TRUE(_console->_showClock);
	EXPECT_EQ(0x3Au, _rig.engine->setInputFilter(0x3A));
}

TEST_F(Sword2ConsoleTest, AStartPointRunsItsScriptOnThePlayer) {
	_rig.afterWrite = [](const TempDir &d) {
		d.writeFile("music1.clu", plainAudioCluster({ {}, cluSamples(8000, 200000) }));
	};
	start(true);
	// The music of the game left behind stops; the player gets control.
	const uint32 kMouseAvailable = 686;
	ASSERT_EQ(0, _rig.engine->_sound->streamCompMusic(1, true));
	_rig.engine->_logic->setVar(kMouseAvailable, 0);
	// A speech text on show goes with the game it belonged to.
	Sword2::Logic *logic = _rig.engine->_logic;
	Sword2::TextMaker *text = _rig.engine->_textRenderer;
	logic->_speechTextBlock = text->addTextBloc((const byte *)"words", 100, 100, 400, 1, 0, text->_speechFont, 0);
	ASSERT_NE(nullptr, text->bloc(logic->_speechTextBlock - 1).text_mem);
	const uint32 bloc = logic->_speechTextBlock;
	EXPECT_EQ("Running start 0\n", run("s 0"));
	EXPECT_EQ(0u, logic->_speechTextBlock);
	EXPECT_EQ(nullptr, text->bloc(bloc - 1).text_mem);
	EXPECT_EQ(1, globalVar(_rig.engine.get(), 500));
	EXPECT_EQ(255, sword2System().palette()[4 * 187]);
	EXPECT_EQ(0u, _rig.engine->_sound->loopingMusicId());
	EXPECT_EQ(0, _rig.engine->_sound->musicSecondsRemaining());
	EXPECT_EQ(1, globalVar(_rig.engine.get(), kMouseAvailable));
}

TEST_F(Sword2ConsoleTest, WithoutStartPoints) {
	start(false);
	EXPECT_EQ("Sorry - there are no startups!\n", run("start 0"));
	EXPECT_EQ("Sorry - no startup positions registered?\nThere is a problem with startup.inf\n", run("starts"));
}

TEST_F(Sword2ConsoleTest, TheMemoryListingPutsTheLargestBlocksFirst) {
	start(false);
	Sword2::MemoryManager *memory = _rig.engine->_memory;
	// Blocks whose first byte is a resource type; each size marks its line.
	const struct {
		uint32 size;
		byte type;
		const char *name;
	} typed[] = {
		{ 300, 10, "MOUSE_FILE" }, { 310, 11, "WAV_FILE" }, { 320, 12, "ICON_FILE" },
		{ 330, 13, "PALETTE_FILE" }, { 340, 14, "<unknown>" }, { 350, 0, "<unknown>" },
	};
	std::vector<byte *> blocks = { memory->allocBlock(100, 0), memory->allocBlock(50000, 0) };
	for (const auto &t : typed) {
		blocks.push_back(memory->allocBlock(t.size, 0));
		blocks.back()[0] = t.type;
	}
	const std::string reply = run("mem");
	for (byte *b : blocks)
		memory->freeBlock(b);
	std::vector<long> sizes;
	std::map<long, std::string> lineOfSize;
	size_t at = 0;
	int lines = 0;
	while (at < reply.size()) {
		const size_t end = reply.find('\n', at);
		const std::string line = reply.substr(at, end - at);
		at = end == std::string::npos ? reply.size() : end + 1;
		if (++lines <= 2 || line.empty() || line[0] == '-')
			continue;
		char *rest;
		const long size = strtol(line.c_str(), &rest, 10);
		if (*rest == 0)
			break;  // the total
		sizes.push_back(size);
		lineOfSize[size] = line;
	}
	ASSERT_GE(sizes.size(), 8u);
	EXPECT_EQ(50000, sizes[0]);
	for (size_t i = 1; i < sizes.size(); i++)
		EXPECT_GE(sizes[i - 1], sizes[i]) << i;
	for (const auto &t : typed) {
		SCOPED_TRACE(t.name);
		const std::string &line = lineOfSize[(long)t.size];
		ASSERT_FALSE(line.empty()) << reply;
		// The type name stands in its 20-wide column after size, id and resource.
		char name[32] = {};
		long size;
		int id, res;
		ASSERT_EQ(4, sscanf(line.c_str(), "%ld %d %d %31s", &size, &id, &res, name)) << line;
		EXPECT_STREQ(t.name, name) << line;
	}
}

TEST_F(Sword2ConsoleTest, TheTimerStartsWhereItIsTold) {
	start(false);
	sword2System().setMillis(200000);
	EXPECT_EQ("Timer display on\n", run("timeon 90"));
	EXPECT_EQ(200000u - 90000u, _console->_clockStart);
	// Without a time an earlier start stands.
	sword2System().setMillis(300000);
	EXPECT_EQ("Timer display on\n", run("timeon"));
	EXPECT_EQ(110000u, _console->_clockStart);
	EXPECT_EQ("Disabled all on-screen debug info\n", run("debugoff"));
	EXPECT_TRUE(_console->_showClock);
}

// Screen managers that register no start: the listing counts them, and a
// list built again without startup.inf forgets them.
TEST_F(Sword2ConsoleTest, StartsWithoutEntriesTellWhatStartupInfHeld) {
	_rig.files.game.resource(60) = screenManagerResource("paris", Script().endScript().code(), Script().endScript().code());
	_rig.files.game.resource(61) = screenManagerResource("london", Script().endScript().code(), Script().endScript().code());
	_rig.files.startup = { "60", "61" };
	start(false);
	EXPECT_EQ("Sorry - no startup positions registered?\n (2 screen managers found in startup.inf)\n", run("starts"));
	ASSERT_EQ(0, remove((_rig.dir.path() + "/startup.inf").c_str()));
	testing::internal::CaptureStderr();
	EXPECT_FALSE(_rig.engine->collectStartPoints());
	EXPECT_NE(std::string::npos,
	          testing::internal::GetCapturedStderr().find("Cannot open startup.inf - the debugger won't have a start menu"));
	EXPECT_EQ("Sorry - no startup positions registered?\nThere is a problem with startup.inf\n", run("starts"));
}

// The watch list holds fifteen variables; a freed slot takes the next one.
TEST_F(Sword2ConsoleTest, TheWatchListHoldsFifteen) {
	start(false);
	for (int v = 1; v <= 15; v++)
		EXPECT_EQ("var(" + std::to_string(v) + ") added to the watch-list\n", run(("showvar " + std::to_string(v)).c_str()));
	EXPECT_EQ("Sorry - no more allowed - hide one or extend the system watch-list\n", run("showvar 16"));
	EXPECT_EQ("var(15) already in the watch-list!\n", run("showvar 15"));
	EXPECT_EQ("var(3) removed from watch-list\n", run("hidevar 3"));
	EXPECT_EQ("var(16) added to the watch-list\n", run("showvar 16"));
	EXPECT_EQ("Sorry - no more allowed - hide one or extend the system watch-list\n", run("showvar 17"));
	EXPECT_EQ("Usage: showvar number\n", run("showvar"));
}

// The watch list is scanned for its first free slot: a variable that no
// slot before it holds is added, variable 0 as well.
TEST_F(Sword2ConsoleTest, WatchingVariableZeroTakesTheFirstFreeSlot) {
	start(false);
	EXPECT_EQ("var(0) added to the watch-list\n", run("showvar 0"));
	EXPECT_EQ("var(4) added to the watch-list\n", run("showvar 4"));
}

// A console made in memory that held other data starts with every debug
// display off and no debug texts of its own.
TEST_F(Sword2ConsoleTest, ANewConsoleStartsClear) {
	start(false);
	alignas(Sword2::Debugger) unsigned char memory[sizeof(Sword2::Debugger)];
	memset(memory, 0xA5, sizeof(memory));
	Sword2::Debugger *console = new (memory) Sword2::Debugger(_rig.engine.get());
	EXPECT_EQ(0, console->textBlockCount());
	EXPECT_FALSE(console->_rectBlink);
	EXPECT_EQ(0u, console->_playerFrameInfo.resource);
	EXPECT_EQ(0, console->_playerFrameInfo.frame);
	EXPECT_EQ(0, console->_playerFrameInfo.frames);
	EXPECT_EQ(0u, console->_watchedVars[14]);
	EXPECT_FALSE(console->_showClock);
	console->~Debugger();
}

// Resources dropped from memory by number, all objects, or all but the
// global variables and the player, each named in the reply.
TEST_F(Sword2ConsoleTest, KillClearAndNukeReportWhatTheyDrop) {
	_rig.files.game.resource(70) = resourceOf(3, "an object", Bytes(8, 0));
	_rig.files.game.resource(71) = resourceOf(1, "an anim", Bytes(8, 0));
	start(false);
	Sword2::ResourceManager *resman = _rig.engine->_resman;
	auto load = [resman](uint32 res) {
		resman->openResource(res);
		resman->releaseResource(res);
	};
	load(71);
	EXPECT_EQ("Trashed 71\n", run("kill 71"));
	EXPECT_EQ("Resource 71 is not in memory\n", run("kill 71"));

	load(70);
	load(71);
	const std::string cleared = run("clear");
	EXPECT_NE(std::string::npos, cleared.find("Nuked    70: an object\n")) << cleared;
	EXPECT_EQ(std::string::npos, cleared.find(": an anim")) << cleared;
	EXPECT_FALSE(resman->isLoaded(70));
	EXPECT_TRUE(resman->isLoaded(71));

	const std::string nuked = run("nuke");
	EXPECT_EQ(0u, nuked.find("Killing all resources except variable file and player object\n")) << nuked;
	EXPECT_NE(std::string::npos, nuked.find("Nuked    71: an anim\n")) << nuked;
	EXPECT_FALSE(resman->isLoaded(71));
	EXPECT_TRUE(resman->isLoaded(1));
	EXPECT_TRUE(resman->isLoaded(8));
	// The count closes the report.
	int listed = 0;
	for (size_t at = nuked.find("Nuked "); at != std::string::npos; at = nuked.find("Nuked ", at + 1))
		listed++;
	EXPECT_NE(std::string::npos, nuked.find("Expelled " + std::to_string(listed) + " resources\n")) << nuked;
}

// The resources in memory whose reference count reaches the minimum given
// (1 without one): a minimum below zero takes every resource in memory.
TEST_F(Sword2ConsoleTest, ResListShowsTheResourcesUsedAtLeastAsOftenAsAsked) {
	_rig.files.game.resource(71) = resourceOf(1, "an anim", Bytes(8, 0));
	start(false);
	Sword2::ResourceManager *resman = _rig.engine->_resman;
	// Loaded and let go: in memory with no holder.
	resman->openResource(71);
	resman->releaseResource(71);
	ASSERT_TRUE(resman->isLoaded(71));
	ASSERT_EQ(0u, resman->refCount(71));
	const struct {
		const char *line;
		bool listsHeld, listsLetGo;
	} cases[] = {
		{ "reslist", true, false },
		{ "reslist 1", true, false },
		{ "reslist 0", true, true },
		{ "reslist -1", true, true },
		{ "reslist 9999", false, false },
	};
	for (const auto &c : cases) {
		const std::string reply = run(c.line);
		EXPECT_EQ(c.listsHeld, reply.find("8   : player") != std::string::npos) << c.line << "\n" << reply;
		EXPECT_EQ(c.listsLetGo, reply.find("71  : an anim                             refCount: 0\n") != std::string::npos)
		    << c.line << "\n" << reply;
	}
}

// The pending events: the object in each used slot, and the script it is
// to run, as resource and position.
TEST_F(Sword2ConsoleTest, EventsListTheUsedSlots) {
	start(true);
	EXPECT_EQ("EVENT LIST:\n", run("events"));
	_rig.engine->_logic->sendEvent(8, (60u << 16) | 2);
	EXPECT_EQ("EVENT LIST:\n"
	          "slot  0: id = player (8)\n"
	          "         script = paris (60) pos 2\n",
	          run("events"));
}

// The test switches set their script variables; without the start points
// of the test scenes they say so first.
TEST_F(Sword2ConsoleTest, TestSwitchesSetTheirVariables) {
	start(false);
	const struct {
		const char *line;
		const char *reply;
		uint32 var;
		int32 value;
	} cases[] = {
		{ "animtest 7", "Sorry - there are no startups!\nwas 0, now 7\nSetting flag 'system_testing_anims'\n", 912, 7 },
		{ "texttest 3",
		  "Sorry - there are no startups!\nwas 0, now 3\nSetting flag 'system_testing_text'\nText numbers on\n", 1230, 3 },
		{ "linetest 4 9",
		  "Sorry - there are no startups!\nwas 3, now 4\nwas 0, now 9\nSetting flag 'system_testing_text'\n"
		  "Setting flag 'system_test_line_no'\nText numbers on\n",
		  1264, 9 },
		{ "texttest", "Usage: texttest value\n", 1230, 4 },
		{ "linetest 1", "Usage: linetest value1 value2\n", 1264, 9 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.reply, run(c.line)) << c.line;
		EXPECT_EQ(c.value, globalVar(_rig.engine.get(), c.var)) << c.line;
	}
	EXPECT_TRUE(_console->_showTextNumbers);
	_rig.engine->_logic->setVar(912, 0);
}
