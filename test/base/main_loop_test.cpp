/*
 * Runs programMain() inside the test process with scripted plugins and a scripted launcher, and
 * checks how control moves between the command line, the launcher and the games. A test writes a
 * configuration file, puts hooks and results into scriptedGames(), queues launcher choices and
 * calls run(). What happened is then read from scriptedLog(), g_launcherVisits and the captured
 * output. All of that except the output is global state, so SetUp() clears it before each test; a
 * test that calls run() in a loop has to reset what it compares.
 */
#include <gtest/gtest.h>

#include "base/plugins.h"
#include "base/program.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/file.h"
#include "test/base/scripted_plugin.h"
#include "test/support/test_system.h"
#include "test/support/temp_dir.h"

#include <limits.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

// What the driver showed when it opened the launcher.
struct LauncherVisit {
	std::string activeDomain;
	int transientKeys;
	std::vector<std::string> plugins;
};

// Used up from the front, one entry for each visit.
std::vector<std::string> g_launcherChoices;  // "" closes without a choice
std::vector<LauncherVisit> g_launcherVisits;

// Takes the place of the launcher dialog through g_launcherRunner. It first records what it finds,
// then takes the front entry of g_launcherChoices: a name becomes the active domain and the result
// is 0, an empty entry gives -1. With { "next" } queued, the first visit starts next and a second
// visit would close.
int scriptedLauncher(OSystem &system) {
	LauncherVisit visit;
	// Recorded before the active domain is cleared below, so that a test sees the state the main
	// loop left behind.
	visit.activeDomain = conf().getActiveDomainName().c_str();
	visit.transientKeys = conf().getDomain(Common::ConfigManager::kTransientDomain)->size();
	for (uint i = 0; i < PluginMan.getPlugins().size(); ++i)
		visit.plugins.push_back(PluginMan.getPlugins()[i]->getName());
	g_launcherVisits.push_back(visit);

	// The launcher makes no domain active when it opens.
	conf().setActiveDomain("");
	// An empty queue closes the launcher, so a test that queues nothing still comes to an end when
	// the launcher opens.
	if (g_launcherChoices.empty())
		return -1;
	const std::string choice = g_launcherChoices.front();
	g_launcherChoices.erase(g_launcherChoices.begin());
	if (choice.empty())
		return -1;
	conf().setActiveDomain(choice.c_str());
	return 0;
}

// Counts the backend starts.
struct StartCountingSystem : TestSystem {
	// Keeps growing over all tests because the system is shared, so a test compares it with a
	// count taken just before the run.
	int backendStarts = 0;
	void initBackend() override { backendStarts++; }
};

class MainLoopTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The provider stays with the program-wide manager after a test. Adding it again for the
		// next test would make each scripted plugin load twice.
		static bool added = false;
		if (!added) {
			// Only the scripted plugins, not the engines.
			PluginMan.removePluginProviders();
			PluginMan.addPluginProvider(new ScriptedPluginProvider({{"Scripted", {"demo", "other"}}, {"Second", {"third"}}}));
			added = true;
		}
		PluginMan.unloadPlugins();
		scriptedGames().clear();
		scriptedLog().clear();
		g_launcherChoices.clear();
		g_launcherVisits.clear();
		g_launcherRunner = scriptedLauncher;
		// programMain() changes this global. -1 is the value that remains when neither the command
		// line nor the configuration gives a level.
		gDebugLevel = -1;

		_ini = _dir + "/test.ini";
		_gameDir = makeDir("game");
		writeIni("");
	}
	void TearDown() override {
		// The hook is global, so the real dialog is put back for other tests in the same process.
		g_launcherRunner = runLauncherDialog;
		PluginMan.unloadPlugins();
	}

	std::string makeDir(const std::string &name) { return _temp.makeDir(name); }
	// Opening for writing is enough to create the file; it stays empty, and an existing file is
	// cut to nothing.
	void makeFile(const std::string &path) { fclose(fopen(path.c_str(), "wb")); }
	void writeIni(const std::string &text) {
		FILE *f = fopen(_ini.c_str(), "wb");
		fputs(text.c_str(), f);
		fclose(f);
	}

	// Runs the program with "-c test.ini" before the arguments; keeps what
	// it printed.
	int run(std::vector<const char *> args) {
		// The arguments go in front so that args[0] is the program name, as in main(): run({
		// "demo" }) passes zivezez, -c, the file and demo.
		args.insert(args.begin(), { "zivezez", "-c", _ini.c_str() });
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		const int result = programMain((int)args.size(), args.data());
		// Both captures have to be ended before the next run() can start new ones. The texts
		// replace those of the run before.
		_out = testing::internal::GetCapturedStdout();
		_err = testing::internal::GetCapturedStderr();
		return result;
	}

	// One system for every test: the program-wide event manager, which the
	// engines ask for, stays bound to the system that first asked.
	static StartCountingSystem &sharedSystem() {
		// Never deleted, so that whatever is bound to the system can use it until the process
		// ends.
		static StartCountingSystem *system = new StartCountingSystem();
		return *system;
	}
	StartCountingSystem &_system = sharedSystem();
	// Has to be declared before _dir: members are initialised in the order of declaration, and
	// _dir asks _temp for its path.
	TempDir _temp{ "mainloop" };
	std::string _dir = _temp.path(), _ini, _gameDir;
	std::string _out, _err;
};

TEST_F(MainLoopTest, TargetOnTheCommandLineSkipsTheLauncher) {
	writeIni("[demo]\npath=" + _gameDir + "\n");
	int volumeSeen = -1;
	size_t pluginsSeen = 0;
	std::string targetSeen;
	// The hook runs inside programMain() and holds references to the locals above, so it must not
	// be called after this test. SetUp() clears the hooks before the next one.
	scriptedGames()["demo"].onInit = [&](ScriptedEngine &e) {
		volumeSeen = conf().getInt("music_volume");
		pluginsSeen = PluginMan.getPlugins().size();
		targetSeen = e.target().c_str();
	};

	EXPECT_EQ(0, run({ "--music-volume=77", "demo" }));
	// The registered default is 192; 77 can only come from the command line.
	EXPECT_EQ(77, volumeSeen);
	EXPECT_EQ(1u, pluginsSeen);  // the others are unloaded while a game runs
	EXPECT_EQ("demo", targetSeen);
	EXPECT_TRUE(g_launcherVisits.empty());
	// A result of 0 from both init and go ends the program after one full life of the engine,
	// without a launcher visit.
	EXPECT_EQ((std::vector<std::string>{ "create demo", "init demo", "go demo", "delete demo" }), scriptedLog());
	EXPECT_NE(std::string::npos, _out.find("Looking for demo\nTrying to start game 'Scripted game'\n"));
	EXPECT_STREQ("0.10.0svn", conf().get("versioninfo", Common::ConfigManager::kApplicationDomain).c_str());
	EXPECT_STREQ("Scripted game", _system.windowCaption().c_str());
	EXPECT_EQ(nullptr, g_engine);
}

TEST_F(MainLoopTest, InformationalCommandsEndBeforeTheBackendStarts) {
	writeIni("[demo]\npath=" + _gameDir + "\n");
	const std::vector<std::vector<const char *> > commands = {
		{ "--list-games" }, { "-t" }, { "--version" }, { "help" }, { "--test-detector" },
	};
	for (const std::vector<const char *> &args : commands) {
		SCOPED_TRACE(args[0]);
		// Taken anew for each command, because the counter is never set back.
		const int starts = _system.backendStarts;
		EXPECT_EQ(0, run(args));
		EXPECT_EQ(starts, _system.backendStarts);
		EXPECT_TRUE(g_launcherVisits.empty());
		EXPECT_TRUE(scriptedLog().empty());
		EXPECT_EQ(nullptr, g_engine);
	}

	// The game listing asked the plugins, in their order.
	run({ "-z" });
	// The newline ties each match to the start of a line, and the blank after the id keeps a
	// longer id from matching.
	const size_t demo = _out.find("\ndemo "), other = _out.find("\nother "), third = _out.find("\nthird ");
	ASSERT_NE(std::string::npos, demo);
	EXPECT_LT(demo, other);
	EXPECT_LT(other, third);
	// npos is the largest size_t, so the comparison above would also hold with third missing. A
	// missing other cannot slip through, since nothing is larger than npos.
	EXPECT_NE(std::string::npos, third);

	// A game does start the backend, once.
	const int starts = _system.backendStarts;
	run({ "demo" });
	EXPECT_EQ(starts + 1, _system.backendStarts);
}

TEST_F(MainLoopTest, NonZeroResultReturnsToAFreshLauncher) {
	// The target next plays the game third. The two names differ so that the log, which shows game
	// ids, can be told from the active domain, which is the target's name.
	writeIni("[demo]\npath=" + _gameDir + "\n[next]\ngameid=third\npath=" + _gameDir + "\n");
	struct Case {
		int initResult;
		int goResult;
		std::vector<std::string> demoLog;
	};
	const Case cases[] = {
		{ 5, 0, { "create demo", "init demo", "delete demo" } },  // go is not called after a failed init
		{ 0, 2, { "create demo", "init demo", "go demo", "delete demo" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.initResult);
		scriptedLog().clear();
		g_launcherVisits.clear();
		scriptedGames()["demo"].initResult = c.initResult;
		scriptedGames()["demo"].goResult = c.goResult;
		// Refilled for each case, because the visit takes the entry out. The launcher then starts
		// next, whose result of 0 ends the run.
		g_launcherChoices = { "next" };

		EXPECT_EQ(0, run({ "-m", "77", "demo" }));

		ASSERT_EQ(1u, g_launcherVisits.size());
		EXPECT_EQ("", g_launcherVisits[0].activeDomain);
		// The -m setting was for the game named on the command line and is gone by the time the
		// launcher opens after it.
		EXPECT_EQ(0, g_launcherVisits[0].transientKeys);
		// Every plugin is loaded again, each once.
		EXPECT_EQ((std::vector<std::string>{ "Scripted", "Second" }), g_launcherVisits[0].plugins);

		// Both games write to the same log, so this also checks that the first engine is deleted
		// before the second is created.
		std::vector<std::string> expected = c.demoLog;
		for (const char *e : { "create third", "init third", "go third", "delete third" })
			expected.push_back(e);
		EXPECT_EQ(expected, scriptedLog());
		EXPECT_STREQ("next", conf().getActiveDomainName().c_str());
	}
}

// An engine registers defaults of its own when it starts; the game started
// next from the launcher plays with the program's again.
TEST_F(MainLoopTest, AnEnginesOwnDefaultsDoNotReachTheNextGame) {
	writeIni("[demo]\npath=" + _gameDir + "\n[next]\ngameid=third\npath=" + _gameDir + "\n");
	// Only a result other than 0 leads back to the launcher; with 0 the program would end before
	// next could start.
	scriptedGames()["demo"].goResult = 2;
	scriptedGames()["demo"].onInit = [](ScriptedEngine &) {
		conf().registerDefault("subtitles", true);
		conf().registerDefault("talkspeed", 21);
	};
	// Both start at values other than the expected ones, so the test fails if the hook does not
	// run.
	bool subtitlesSeen = true;
	int speedSeen = -1;
	scriptedGames()["third"].onInit = [&](ScriptedEngine &) {
		subtitlesSeen = conf().getBool("subtitles");
		speedSeen = conf().getInt("talkspeed");
	};
	g_launcherChoices = { "next" };
	EXPECT_EQ(0, run({ "demo" }));
	EXPECT_FALSE(subtitlesSeen);
	// 60 is the program's own default for talkspeed, as against the 21 that demo registered.
	EXPECT_EQ(60, speedSeen);
}

TEST_F(MainLoopTest, WithoutATargetTheLauncherRunsAndCommandLineSettingsAreDropped) {
	writeIni("[demo]\npath=" + _gameDir + "\n");
	int volumeSeen = -1;
	scriptedGames()["demo"].onInit = [&](ScriptedEngine &) { volumeSeen = conf().getInt("music_volume"); };

	g_launcherChoices = { "demo" };
	EXPECT_EQ(0, run({ "--music-volume=77" }));
	ASSERT_EQ(1u, g_launcherVisits.size());
	// The launcher itself still sees them; the game does not.
	EXPECT_EQ(1, g_launcherVisits[0].transientKeys);
	// The default is back, since the 77 was dropped between the launcher and the game.
	EXPECT_EQ(192, volumeSeen);
	EXPECT_EQ(320, _system.getWidth());
	EXPECT_EQ(200, _system.getHeight());
}

TEST_F(MainLoopTest, ClosingTheFirstLauncherEndsTheProgram) {
	// No target and no queued choice: the launcher returns -1 at once, and the program still ends
	// with 0.
	EXPECT_EQ(0, run({}));
	EXPECT_EQ(1u, g_launcherVisits.size());
	EXPECT_TRUE(scriptedLog().empty());
	// The 19 characters end with the opening bracket; what follows it in the caption is not
	// compared.
	EXPECT_EQ(0, strncmp(_system.windowCaption().c_str(), "Zivezez 0.10.0svn (", 19));
}

TEST_F(MainLoopTest, UnknownGameIdGoesBackToTheLauncher) {
	writeIni("[broken]\ngameid=NoSuchGame\npath=" + _gameDir + "\n");
	// The launcher opens after the failed detection and, with nothing queued, closes and ends the
	// run with 0.
	EXPECT_EQ(0, run({ "broken" }));
	EXPECT_NE(std::string::npos, _out.find("Looking for nosuchgame\nFailed game detection\n"));
	EXPECT_NE(std::string::npos,
	          _err.find("WARNING: nosuchgame is an invalid gameid. Use the --list-games option to list supported gameid!"));
	EXPECT_EQ(1u, g_launcherVisits.size());
	// The game id was lower-cased into the game's domain.
	EXPECT_STREQ("nosuchgame", conf().get("gameid", "broken").c_str());
}

TEST_F(MainLoopTest, GamePathGetsASeparatorForThisRunOnly) {
	struct Case {
		std::string configured;
		std::string seen;
	};
	const Case cases[] = {
		{ _gameDir, _gameDir + "/" },
		{ _gameDir + "/", _gameDir + "/" },
		{ _gameDir + "\\", _gameDir + "\\" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.configured);
		writeIni("[demo]\npath=" + c.configured + "\n");
		std::string pathSeen, transientSeen;
		scriptedGames()["demo"].onInit = [&](ScriptedEngine &e) {
			pathSeen = e.gamePath().c_str();
			transientSeen = conf().get("path", Common::ConfigManager::kTransientDomain).c_str();
		};
		run({ "demo" });
		EXPECT_EQ(c.seen, pathSeen);
		EXPECT_EQ(c.configured == c.seen ? "" : c.seen, transientSeen);
		// The game's own domain keeps the path exactly as it was configured.
		EXPECT_STREQ(c.configured.c_str(), conf().get("path", "demo").c_str());
	}
}

TEST_F(MainLoopTest, EmptyPathIsTheCurrentDirectoryWithoutAWarning) {
	// The key is present but empty, which counts as a path given. No separator is added either; a
	// lone / would mean the root directory.
	writeIni("[demo]\npath=\n");
	std::string pathSeen = "unset";
	scriptedGames()["demo"].onInit = [&](ScriptedEngine &e) { pathSeen = e.gamePath().c_str(); };
	run({ "demo" });
	EXPECT_EQ("", pathSeen);
	EXPECT_EQ(std::string::npos, _err.find("No path was provided"));
}

TEST_F(MainLoopTest, NoPathAnywhereSearchesTheCurrentDirectory) {
	// Here the path key is missing altogether, which brings the warning. The game still runs.
	writeIni("[demo]\ndescription=My demo\n");
	scriptedLog().clear();
	run({ "demo" });
	EXPECT_NE(std::string::npos, _err.find("WARNING: No path was provided. Assuming the data files are in the current directory!"));
	// The four entries are create, init, go and delete.
	EXPECT_EQ(4u, scriptedLog().size());
	// The target's description takes the place of the plugin's title, which is the caption in the
	// first test.
	EXPECT_STREQ("My demo", _system.windowCaption().c_str());
}

TEST_F(MainLoopTest, MissingGameDirectoryEndsTheProgram) {
	writeIni("[demo]\npath=" + _dir + "/gone\n");
	g_launcherChoices = { "demo" };
	// Unlike an unknown game id, a missing directory does not lead to the launcher, even though a
	// choice is queued. The result is still 0.
	EXPECT_EQ(0, run({ "demo" }));
	EXPECT_NE(std::string::npos, _err.find("WARNING: Game directory does not exist (" + _dir + "/gone/)!"));
	EXPECT_TRUE(scriptedLog().empty());
	EXPECT_TRUE(g_launcherVisits.empty());
}

TEST_F(MainLoopTest, EngineThatCannotBeCreatedEndsTheProgram) {
	writeIni("[demo]\npath=" + _gameDir + "\n");
	struct Case {
		PluginError error;
		const char *text;
	};
	// The last case uses a number with no text of its own, to reach the general message.
	const Case cases[] = {
		{ kPluginInvalidPath, "Invalid game path" },
		{ kPluginNoGameData, "Unable to locate game data" },
		{ (PluginError)99, "Unknown error" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		scriptedGames()["demo"].createError = c.error;
		g_launcherChoices = { "demo" };
		EXPECT_EQ(0, run({ "demo" }));
		EXPECT_NE(std::string::npos, _err.find(std::string("WARNING: Scripted failed to instantiate engine: ") + c.text +
		                                       " (target 'demo', path '" + _gameDir + "/')!"));
		EXPECT_TRUE(g_launcherVisits.empty());
	}
}

TEST_F(MainLoopTest, DebugFlagsApplyToEveryGameOfTheRun) {
	writeIni("[demo]\npath=" + _gameDir + "\n[other]\npath=" + _gameDir + "\n");
	std::vector<bool> enabledSeen;
	// The channel is declared when the engine is created and looked at when it is initialised, so
	// the flag has to be applied between these two steps, for each game anew.
	auto declare = [](ScriptedEngine &) { Common::addEngineDebugLevel(1, "scripts", "Script tracing"); };
	auto check = [&](ScriptedEngine &) {
		const Common::Array<Common::EngineDebugLevel> &levels = Common::listEngineDebugLevels();
		// A size of 1 also shows that the first game's channel was gone before the second game
		// declared its own.
		enabledSeen.push_back(levels.size() == 1 && levels[0].enabled);
	};
	for (const char *id : { "demo", "other" }) {
		scriptedGames()[id].onCreate = declare;
		scriptedGames()[id].onInit = check;
	}
	scriptedGames()["demo"].goResult = 1;
	g_launcherChoices = { "other" };

	run({ "--debugflags=scripts", "demo" });
	EXPECT_EQ((std::vector<bool>{ true, true }), enabledSeen);
	EXPECT_TRUE(Common::listEngineDebugLevels().empty());
}

TEST_F(MainLoopTest, DebugLevelFromTheCommandLineOrTheConfiguration) {
	struct Case {
		std::string ini;
		std::vector<const char *> args;
		int level;
		bool announced;
	};
	// Digits count up to the first other character: 12x gives 12, and x has none and gives 0. A
	// level from the command line wins over the configured one and is announced; a configured
	// level is set silently.
	const Case cases[] = {
		{ "", { "-d3" }, 3, true },
		{ "", { "--debuglevel=x" }, 0, true },
		{ "", { "-d12x" }, 12, true },
		// A level too large for an int is the largest one, not a wrapped value.
		{ "", { "-d99999999999" }, INT_MAX, true },
		{ "[zivezez]\ndebuglevel=2\n", {}, 2, false },
		{ "[zivezez]\ndebuglevel=2\n", { "-d", "5" }, 5, true },
		{ "", {}, -1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ini);
		writeIni(c.ini);
		// Without this the level of the case before would remain, and the last case, which sets
		// none, could not expect -1.
		gDebugLevel = -1;
		run(c.args);
		EXPECT_EQ(c.level, gDebugLevel);
		EXPECT_EQ(c.announced, _out.find("Debuglevel (from command line): " + std::to_string(c.level) + "\n") != std::string::npos);
	}
	gDebugLevel = -1;
}

// The level is the number its value starts with; a value that starts with
// anything but a digit (a sign, a blank) gives level 0.
TEST_F(MainLoopTest, DebugLevelThatDoesNotStartWithADigitIsZero) {
	const std::vector<std::vector<const char *>> argLists = {
		{ "--debuglevel=-2" },
		{ "-d-1" },
		{ "-d", " 4" },
		{ "--debuglevel=+3" },
	};
	for (const std::vector<const char *> &args : argLists) {
		SCOPED_TRACE(args.back());
		gDebugLevel = -1;
		run(args);
		EXPECT_EQ(0, gDebugLevel);
		EXPECT_NE(std::string::npos, _out.find("Debuglevel (from command line): 0\n"));
	}
	gDebugLevel = -1;
}

TEST_F(MainLoopTest, ExtraPathIsSearchedFourLevelsDeepDuringTheGame) {
	const std::string extra = makeDir("extra");
	makeDir("extra/one");
	makeDir("extra/one/two");
	makeFile(extra + "/one/two/deep.dat");
	makeFile(_gameDir + "/top.dat");
	writeIni("[demo]\npath=" + _gameDir + "\nextrapath=" + extra + "\n");

	bool deepFound = false, topFound = false;
	scriptedGames()["demo"].onInit = [&](ScriptedEngine &) {
		Common::File deep, top;
		// The file lies two folders below the extra path and is asked for in capitals, so this
		// covers both the search in subfolders and the matching without regard to case.
		deepFound = deep.open("DEEP.DAT");
		topFound = top.open("top.dat");
	};
	run({ "demo" });
	EXPECT_TRUE(deepFound);
	EXPECT_TRUE(topFound);

	// The search directories end with the game.
	Common::File after;
	EXPECT_FALSE(after.open("deep.dat"));
}

} // namespace
