/*
 * Tests the command line in its two steps: parseCommandLine turns the arguments into a command
 * word and a map of settings, and processSettings then carries out the command or stores the
 * settings in the configuration. The helpers parse() and run() wrap one step each and return
 * standard strings that can be compared whole. Bad input ends the process, so those cases run in
 * the child process of a death test. The configuration, the plugin manager and gAppName outlive a
 * single test: ProcessSettingsTest prepares the first two anew, and tests that check the program
 * name set it beforehand.
 */
#include <gtest/gtest.h>

#include "base/commandLine.h"
#include "base/plugins.h"
#include "base/version.h"
#include "common/config-manager.h"
#include "test/base/scripted_plugin.h"
#include "test/support/test_system.h"
#include "test/support/temp_dir.h"

#include <map>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// Holds the result in standard types, so that EXPECT_EQ can compare a whole map at once and print
// both sides when they differ. An unexpected extra setting therefore fails a case just as a
// missing one does.
struct Parsed {
	std::string command;
	std::map<std::string, std::string> settings;
};

// Puts a program path in front of the arguments, as the system would, which also sets gAppName to
// "zz". The vector is taken by value, so the table of cases stays unchanged.
Parsed parse(std::vector<const char *> args) {
	args.insert(args.begin(), "/opt/games/zz");
	Common::StringMap settings;
	Common::String command = parseCommandLine(settings, (int)args.size(), args.data());
	Parsed p;
	p.command = command.c_str();
	for (Common::StringMap::const_iterator i = settings.begin(); i != settings.end(); ++i)
		p.settings[i->_key.c_str()] = i->_value.c_str();
	return p;
}

class CommandLineTest : public ::testing::Test {
protected:
	TestSystem _system;  // its graphics modes: 1x, 2x, 3x
};

TEST_F(CommandLineTest, ParsesOptionsIntoSettings) {
	typedef std::map<std::string, std::string> Settings;
	struct Case {
		std::vector<const char *> args;
		std::string command;
		Settings settings;
	};
	// A command option ends the parsing, so "--bogus" after "-v" is not reported. Values may be
	// attached or follow as the next word. "-d" takes the next word whatever it is, so "-d -f"
	// gives debuglevel "-f" and no fullscreen setting; alone it gives "0". Upper case negates a
	// switch such as "-F", but "-C" means the same as "-c". Long options without a value, such as
	// "--path", give an empty string. Values keep their spelling: "0x1F", "010" and "2X" are
	// checked but not converted.
	const Case cases[] = {
		{ {}, "", {} },
		{ { "monkey" }, "monkey", {} },
		{ { "help" }, "help", {} },
		{ { "-h", "extra" }, "help", {} },
		{ { "-v", "--bogus" }, "version", {} },
		{ { "-z" }, "list-games", {} },
		{ { "-T" }, "list-targets", {} },
		{ { "--test-detector" }, "test-detector", {} },
		{ { "-f" }, "", { { "fullscreen", "true" } } },
		{ { "-F" }, "", { { "fullscreen", "false" } } },
		{ { "--fullscreen" }, "", { { "fullscreen", "true" } } },
		{ { "--no-fullscreen" }, "", { { "fullscreen", "false" } } },
		{ { "-n", "-U", "--aspect-ratio" }, "", { { "subtitles", "true" }, { "dump-scripts", "false" }, { "aspect-ratio", "true" } } },
		{ { "-C", "other.ini" }, "", { { "config", "other.ini" } } },
		{ { "-cother.ini" }, "", { { "config", "other.ini" } } },
		{ { "--config=a=b" }, "", { { "config", "a=b" } } },
		{ { "-Eadlib" }, "", { { "music-driver", "adlib" } } },
		{ { "-e", "ad" }, "", { { "music-driver", "ad" } } },
		{ { "--music-driver=TOWNS:x" }, "", { { "music-driver", "TOWNS:x" } } },
		{ { "--music-driver=" }, "", { { "music-driver", "" } } },
		{ { "--music-driver=AU:1" }, "", { { "music-driver", "AU:1" } } },
		{ { "-d" }, "", { { "debuglevel", "0" } } },
		{ { "-d3" }, "", { { "debuglevel", "3" } } },
		{ { "-d", "-f" }, "", { { "debuglevel", "-f" } } },
		{ { "--debuglevel=2", "--debugflags=a,b" }, "", { { "debuglevel", "2" }, { "debugflags", "a,b" } } },
		{ { "--save-slot" }, "", { { "save-slot", "" } } },
		{ { "-x" }, "", { { "save-slot", "0" } } },
		{ { "-x", "7" }, "", { { "save-slot", "7" } } },
		{ { "--talkspeed=" }, "", { { "talkspeed", "" } } },
		{ { "--talkspeed=0x1F", "-m", "-5", "--tempo=010" }, "", { { "talkspeed", "0x1F" }, { "music-volume", "-5" }, { "tempo", "010" } } },
		{ { "-g", "NORMAL" }, "", { { "gfx-mode", "NORMAL" } } },
		{ { "--gfx-mode=Default" }, "", { { "gfx-mode", "Default" } } },
		{ { "-g2X" }, "", { { "gfx-mode", "2X" } } },
		{ { "--joystick=1" }, "", { { "joystick_num", "1" } } },
		{ { "--path" }, "", { { "path", "" } } },
		{ { "-p/data/game", "target" }, "target", { { "path", "/data/game" } } },
		{ { "-q", "de", "--platform=amiga", "--render-mode=ega" }, "", { { "language", "de" }, { "platform", "amiga" }, { "render-mode", "ega" } } },
		{ { "--gui-theme=modern", "--target-md5=abc", "--soundfont=sf2" }, "", { { "gui-theme", "modern" }, { "target-md5", "abc" }, { "soundfont", "sf2" } } },
	};
	for (const Case &c : cases) {
		// The joined arguments name the failing row in the test's output.
		std::string trace;
		for (const char *a : c.args)
			trace += std::string(a) + " ";
		SCOPED_TRACE(trace);
		Parsed p = parse(c.args);
		EXPECT_EQ(c.command, p.command);
		EXPECT_EQ(c.settings, p.settings);
	}
	// Left behind by parse(), whose program path ends in "zz".
	EXPECT_STREQ("zz", gAppName);
}

TEST_F(CommandLineTest, ProgramNameIsTheLastPathPart) {
	struct Case {
		const char *argv0;
		const char *before;
		const char *after;
	};
	// An empty program path leaves the earlier name in place, which is why that row starts from
	// "kept" and expects it back.
	const Case cases[] = {
		{ "/usr/bin/zivezez", "x", "zivezez" },
		{ "plain", "x", "plain" },
		{ "", "kept", "kept" },
	};
	for (const Case &c : cases) {
		// The name is set before the call so that a parse that does not touch it can be told from
		// one that does.
		gAppName = c.before;
		const char *argv[] = { c.argv0 };
		Common::StringMap settings;
		parseCommandLine(settings, 1, argv);
		EXPECT_STREQ(c.after, gAppName) << c.argv0;
	}
}

// usage() prints on standard output; the death test matches standard error,
// so the child sends one to the other.
void parseInChild(std::vector<const char *> args) {
	// Redirects descriptor 1 of the child only; the test's own output is not affected.
	dup2(2, 1);
	parse(args);
	// Reached only when the arguments were accepted. Status 0 then fails the expected status of 1,
	// so a wrongly accepted line is noticed.
	exit(0);
}

TEST_F(CommandLineTest, BadCommandLinesEndThroughUsage) {
	struct Case {
		std::vector<const char *> args;
		const char *message;
	};
	// A target must be the last word, so "monkey -f" is refused although "monkey" alone is
	// accepted. Switches and commands take no value: "-hx", "-fx" and "--fullscreen=yes" are
	// unknown options. The short "-p" insists on an argument, while the long "--path" may go
	// without. "0x" has a prefix but no digits, so it is no number, and the message names the long
	// form even when "-b" was typed. A music driver may be shortened, as in "ad", but not
	// lengthened, as in "adlibx".
	const Case cases[] = {
		{ { "monkey", "-f" }, "Stray argument 'monkey'" },
		{ { "-" }, "Unrecognized option '-'" },
		{ { "--" }, "Unrecognized option '--'" },
		{ { "-k" }, "Unrecognized option '-k'" },
		{ { "-hx" }, "Unrecognized option '-hx'" },
		{ { "--help=1" }, "Unrecognized option '--help=1'" },
		{ { "--fullscreen=yes" }, "Unrecognized option '--fullscreen=yes'" },
		{ { "-fx" }, "Unrecognized option '-fx'" },
		{ { "--no-path=x" }, "Unrecognized option '--no-path=x'" },
		{ { "--pathx" }, "Unrecognized option '--pathx'" },
		{ { "-p" }, "Option '-p' requires an argument" },
		{ { "-M" }, "Option '-M' requires an argument" },
		{ { "--talkspeed=12a" }, "--talkspeed: Invalid number '12a'" },
		{ { "-b", "0x" }, "--boot-param: Invalid number '0x'" },
		{ { "-e", "fluid" }, "Unrecognized music driver 'fluid'" },
		{ { "-e", "adlibx" }, "Unrecognized music driver 'adlibx'" },
		{ { "-e", "autox" }, "Unrecognized music driver 'autox'" },
		{ { "-g", "9x" }, "Unrecognized graphics mode '9x'" },
		{ { "-q", "xx" }, "Unrecognized language 'xx'" },
		{ { "--platform=toaster" }, "Unrecognized platform 'toaster'" },
		{ { "--render-mode=default" }, "Unrecognized render mode 'default'" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		std::string pattern;
		// The message itself may hold regex characters: escape it.
		for (char ch : std::string(c.message)) {
			// strchr would also match a zero character, but the string was built from a C string
			// and holds none.
			if (strchr("\\.[]()*+?^$|{}", ch))
				pattern += '\\';
			pattern += ch;
		}
		// The pattern is anchored at both ends, so the child may print nothing besides the
		// message, the usage line and the hint. The "zz" comes from the program path that parse()
		// adds.
		EXPECT_EXIT(parseInChild(c.args), ::testing::ExitedWithCode(1),
		            "^zz: " + pattern + "\nUsage: zz \\[OPTIONS\\]\\.\\.\\. \\[GAME\\]\n\nTry 'zz --help' for more options\\.\n$");
	}
}

// processSettings with a temporary configuration and scripted plugins.
class ProcessSettingsTest : public ::testing::Test {
protected:
	void SetUp() override {
		_ini = _dir + "/zivezez.ini";
		// Points the configuration at this test's own file, so targets from an earlier test are
		// gone. ListTargets relies on it: its first listing must show the header alone.
		conf().loadConfigFile(_ini.c_str());

		// The plugin manager outlives the fixture, so the provider is registered once per process,
		// while the plugins themselves are loaded and unloaded around each test.
		static bool added = false;
		if (!added) {
			// Only the scripted plugins, not the engines.
			PluginMan.removePluginProviders();
			PluginMan.addPluginProvider(new ScriptedPluginProvider({{"First", {"alpha", "beta"}}, {"Second", {"gamma"}}}));
			added = true;
		}
		// The titles that the listings and the detector report below come from these entries.
		scriptedGames()["alpha"].description = "Alpha Adventure";
		scriptedGames()["beta"].description = "Beta Quest";
		scriptedGames()["gamma"].description = "Gamma Mystery";
		PluginMan.unloadPlugins();
		PluginMan.loadPlugins();
	}
	void TearDown() override {
		PluginMan.unloadPlugins();
	}

	// Makes a folder of empty files and returns its full path. With nothing inside the files, only
	// their names can tell the games apart.
	std::string makeDir(const std::string &name, const std::vector<std::string> &files) {
		std::string path = _temp.makeDir(name);
		for (const std::string &f : files)
			_temp.writeFile(name + "/" + f, "");
		return path;
	}

	// Runs one command and returns what it printed. The result of processSettings goes to goOn if
	// the caller passes it: false after a command that only prints, true when the program should
	// carry on. The settings are a copy, so the caller's map stays as it was. Standard output is
	// being captured during the call, so a caller must not capture it as well; standard error is
	// free.
	std::string run(const char *command, Common::StringMap settings = Common::StringMap(), bool *goOn = nullptr) {
		Common::String cmd(command);
		testing::internal::CaptureStdout();
		const bool result = processSettings(cmd, settings);
		if (goOn)
			*goOn = result;
		return testing::internal::GetCapturedStdout();
	}

	TestSystem _system;
	TempDir _temp{ "cmdline" };
	// _dir is initialized from _temp and so has to be declared after it.
	std::string _dir = _temp.path(), _ini;
};

// The rule under the header of both listings. The first column is 20 characters wide and a space
// follows: "alpha" gets 15 spaces of padding and then the separator.
const char kDashes[] = "-------------------- ------------------------------------------------------\n";

TEST_F(ProcessSettingsTest, ListGamesInLoadOrder) {
	bool goOn = true;
	// The whole output is compared, so the order counts: it follows the provider's list, First
	// with alpha and beta, then Second with gamma.
	const std::string out = run("list-games", Common::StringMap(), &goOn);
	EXPECT_FALSE(goOn);
	EXPECT_EQ(std::string("Game ID              Full Title                                            \n") + kDashes +
	          "alpha                Alpha Adventure\n"
	          "beta                 Beta Quest\n"
	          "gamma                Gamma Mystery\n",
	          out);
}

TEST_F(ProcessSettingsTest, ListTargets) {
	const std::string header = std::string("Target               Description                                           \n") + kDashes;
	// Without targets the listing is the header and nothing else.
	EXPECT_EQ(header, run("list-targets"));

	conf().addGameDomain("mine")->setVal("description", "My own words");
	conf().addGameDomain("gamma");                            // named after a game: its title
	conf().addGameDomain("other")->setVal("gameid", "alpha");  // the name counts, not the gameid

	// The rows are looked up one by one, so their order is left open. The target "other" has no
	// description of its own and its name is not a game's, so its second column is empty.
	const std::string out = run("list-targets");
	EXPECT_EQ(0u, out.find(header));
	EXPECT_NE(std::string::npos, out.find("mine                 My own words\n"));
	EXPECT_NE(std::string::npos, out.find("gamma                Gamma Mystery\n"));
	EXPECT_NE(std::string::npos, out.find("other                \n"));
}

TEST_F(ProcessSettingsTest, VersionAndHelp) {
	EXPECT_EQ(std::string(gFullVersion) + "\nFeatures compiled in: Tremor MP3 zLib \n", run("version"));
	// Compares the 19 characters up to and including the opening bracket, since the build date
	// after it changes.
	EXPECT_EQ(0, strncmp(gFullVersion, "Zivezez 0.10.0svn (", 19));
	EXPECT_STREQ((std::string("0.10.0svn (") + gBuildDate + ")").c_str(), gVersionDate);

	gAppName = "zz";
	const std::string help = run("help");
	EXPECT_EQ(0u, help.find("Zivezez - Graphical Adventure Game Interpreter\nUsage: zz [OPTIONS]... [GAME]\n"
	                        "  -v, --version            Display Zivezez version information and exit\n"));
	EXPECT_NE(std::string::npos, help.find("\n  --tempo=NUM              Set music tempo (in percent, 50-200) for KLERM games\n"
	                                       "                           (default: 100)\n\n"));
	const std::string last = "The meaning of boolean long options can be inverted by prefixing them with\n"
	                         "\"no-\", e.g. \"--no-aspect-ratio\".\n";
	// The last place where the text occurs must be exactly its own length from the end, so nothing
	// may follow it.
	EXPECT_EQ(help.size() - last.size(), help.rfind(last));
	// Fixes the length of the help text: adding or removing a line there means changing this
	// number.
	EXPECT_EQ(60, std::count(help.begin(), help.end(), '\n'));
}

TEST_F(ProcessSettingsTest, SettingsLandInTheTransientDomainUnderConfigurationKeys) {
	Common::StringMap settings;
	// Names from the command line have dashes, configuration keys have underscores: "music-volume"
	// must arrive as "music_volume", while "joystick_num" passes through unchanged.
	settings["music-volume"] = "50";
	settings["dump-scripts"] = "true";
	settings["disable-sdl-parachute"] = "false";
	settings["joystick_num"] = "1";
	bool goOn = false;
	run("", settings, &goOn);
	EXPECT_TRUE(goOn);

	const Common::ConfigManager::Domain *transient = conf().getDomain(Common::ConfigManager::kTransientDomain);
	ASSERT_NE(nullptr, transient);
	EXPECT_STREQ("50", transient->get("music_volume").c_str());
	EXPECT_STREQ("true", transient->get("dump_scripts").c_str());
	EXPECT_STREQ("false", transient->get("disable_sdl_parachute").c_str());
	EXPECT_STREQ("1", transient->get("joystick_num").c_str());
	// The key has to be converted, not stored under both spellings.
	EXPECT_FALSE(transient->contains("music-volume"));
	// Reads through the general lookup, which shows that a transient value is visible to ordinary
	// callers.
	EXPECT_EQ(50, conf().getInt("music_volume"));
	// The command was empty, so no target may have become active.
	EXPECT_EQ(nullptr, conf().getActiveDomain());
}

TEST_F(ProcessSettingsTest, SettingsWithLineBreaksStillReachTheTransientDomain) {
	// A folder's name may hold a line break. The transient domain is never
	// written to the configuration file, so nothing there can break a line
	// of it: the game is looked for where the command line said.
	Common::StringMap settings;
	settings["path"] = "/games/odd\nname/";
	settings["savepath"] = "/saves/carriage\rreturn";
	bool goOn = false;
	// Captures standard error around run(), which captures standard output; the two do not
	// collide.
	testing::internal::CaptureStderr();
	run("", settings, &goOn);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(goOn);
	EXPECT_EQ("", warnings);

	const Common::ConfigManager::Domain *transient = conf().getDomain(Common::ConfigManager::kTransientDomain);
	ASSERT_NE(nullptr, transient);
	EXPECT_STREQ("/games/odd\nname/", transient->get("path").c_str());
	EXPECT_STREQ("/saves/carriage\rreturn", transient->get("savepath").c_str());
}

TEST_F(ProcessSettingsTest, TargetsBecomeTheActiveDomain) {
	// A configured target is accepted by its name alone, even though its gameid belongs to none of
	// the scripted games.
	conf().addGameDomain("configured")->setVal("gameid", "nothing-known");

	bool goOn = false;
	run("configured", Common::StringMap(), &goOn);
	EXPECT_TRUE(goOn);
	EXPECT_STREQ("configured", conf().getActiveDomainName().c_str());

	// A game id without a domain gets one in memory.
	run("beta", Common::StringMap(), &goOn);
	EXPECT_TRUE(goOn);
	EXPECT_STREQ("beta", conf().getActiveDomainName().c_str());
	EXPECT_TRUE(conf().hasGameDomain("beta"));
}

TEST_F(ProcessSettingsTest, UnknownTargetIsAUsageError) {
	gAppName = "zz";
	// The block runs in the child process, so the redirection and the exit do not reach the test
	// itself.
	EXPECT_EXIT({
		dup2(2, 1);
		Common::String cmd("nosuchgame");
		Common::StringMap settings;
		processSettings(cmd, settings);
	}, ::testing::ExitedWithCode(1), "^zz: Unrecognized game target 'nosuchgame'\nUsage: zz");
	// The command words are compared with their letter case.
	EXPECT_EXIT({
		dup2(2, 1);
		Common::String cmd("Help");
		Common::StringMap settings;
		processSettings(cmd, settings);
	}, ::testing::ExitedWithCode(1), "Unrecognized game target 'Help'");
}

// Sets up eight targets, one for each way a detector run can go. Two are skipped for a missing or
// invalid path, c-good and gamma succeed, and the four from d-wrong to g-none fail, which gives
// the totals in the last expected line.
TEST_F(ProcessSettingsTest, DetectorTest) {
	conf().addGameDomain("a-nopath")->setVal("gameid", "alpha");
	conf().addGameDomain("b-badpath")->setVal("path", (_dir + "/missing").c_str());
	Common::ConfigManager::Domain *good = conf().addGameDomain("c-good");
	// Written in upper case on purpose: it must match the detected "alpha" regardless of letter
	// case.
	good->setVal("gameid", "ALPHA");
	good->setVal("path", makeDir("good", { "alpha.dat" }).c_str());
	conf().addGameDomain("gamma")->setVal("path", makeDir("plain", { "gamma.dat" }).c_str());  // the name is the gameid
	Common::ConfigManager::Domain *wrong = conf().addGameDomain("d-wrong");
	wrong->setVal("gameid", "beta");
	wrong->setVal("path", makeDir("wrong", { "alpha.dat" }).c_str());
	Common::ConfigManager::Domain *same = conf().addGameDomain("e-same");
	same->setVal("gameid", "alpha");
	// The two names differ only in letter case, so the host's file system must tell case apart to
	// hold both. They then yield two detections with one gameid.
	same->setVal("path", makeDir("same", { "alpha.dat", "ALPHA.DAT" }).c_str());
	Common::ConfigManager::Domain *multi = conf().addGameDomain("f-multi");
	multi->setVal("gameid", "alpha");
	multi->setVal("path", makeDir("multi", { "alpha.dat", "beta.dat" }).c_str());
	Common::ConfigManager::Domain *none = conf().addGameDomain("g-none");
	none->setVal("gameid", "alpha");
	none->setVal("path", makeDir("empty", {}).c_str());

	bool goOn = true;
	const std::string out = run("test-detector", Common::StringMap(), &goOn);
	EXPECT_FALSE(goOn);

	// Pieces of the output, some starting in the middle of a line. They are searched for
	// separately, so the order in which the targets are visited does not matter.
	const std::string expectations[] = {
		"Looking at target 'a-nopath', gameid 'alpha', path '' ...\n ... no path specified, skipping\n",
		"Looking at target 'b-badpath', gameid '', path '" + _dir + "/missing' ...\n ... invalid path, skipping\n",
		"gameid 'ALPHA', path '" + _dir + "/good' ...\n SUCCESS: Game was detected correctly\n"
		"    gameid 'alpha', desc 'Alpha Adventure', language '', platform ''\n",
		"Looking at target 'gamma', gameid '', path '" + _dir + "/plain' ...\n SUCCESS: Game was detected correctly\n",
		"path '" + _dir + "/wrong' ...\n FAILURE: Wrong gameid detected\n",
		"path '" + _dir + "/same' ...\n FAILURE: Multiple games detected, but all have the same gameid\n",
		"path '" + _dir + "/multi' ...\n FAILURE: Multiple games detected, some/all with wrong gameid\n"
		"    gameid 'alpha', desc 'Alpha Adventure', language '', platform ''\n"
		"    gameid 'beta', desc 'Beta Quest', language '', platform ''\n",
		"path '" + _dir + "/empty' ...\n FAILURE: No games detected\n",
		"Detector test run: 4 fail, 2 success, 2 skipped, out of 8\n",
	};
	for (const std::string &e : expectations)
		EXPECT_NE(std::string::npos, out.find(e)) << e << "\nin:\n" << out;
}

} // namespace
