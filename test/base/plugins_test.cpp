/*
 * Tests PluginManager, findGame() and StaticPlugin, using scripted plugins whose names and game
 * ids are chosen by the test, and in one test the engines' own registrations. The manager tests
 * build managers of their own, while the findGame() tests have to go through the program-wide
 * PluginMan. Loading and unloading are checked in two ways: by the names in the list, and by
 * livePluginCount(), which tells whether plugin objects were really deleted.
 */
#include <gtest/gtest.h>

#include "base/plugins.h"
#include "base/program.h"
#include "test/base/scripted_plugin.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the order of the manager's list, so comparing the result checks the order as well as the
// names.
std::vector<std::string> pluginNames(const PluginManager &pm) {
	std::vector<std::string> names;
	for (uint i = 0; i < pm.getPlugins().size(); ++i)
		names.push_back(pm.getPlugins()[i]->getName());
	return names;
}

// A manager of its own, without the engines, so that only the scripted
// plugins show.
struct ScriptedManager {
	PluginManager pm;
	explicit ScriptedManager(std::initializer_list<ScriptedPluginSpec> specs) {
		pm.removePluginProviders();
		pm.addPluginProvider(new ScriptedPluginProvider(specs));
	}
};

TEST(PluginManagerTest, LoadsInProviderOrderAndAppendsOnReload) {
	// The count covers the whole process, so the test compares against this starting value and not
	// against zero.
	const int before = livePluginCount();
	{
		// The manager lives only in this inner block, so that its destructor has run before the
		// last check.
		ScriptedManager m({{"First", {"one"}}, {"Second", {"two"}}});
		m.pm.loadPlugins();
		EXPECT_EQ((std::vector<std::string>{"First", "Second"}), pluginNames(m.pm));

		// Loading again without unloading keeps the old instances first.
		m.pm.loadPlugins();
		EXPECT_EQ((std::vector<std::string>{"First", "Second", "First", "Second"}), pluginNames(m.pm));
		// Two plugins loaded twice make four live objects; loading again does not replace the
		// first two.
		EXPECT_EQ(before + 4, livePluginCount());
	}
	// The manager's destructor unloads and deletes them.
	EXPECT_EQ(before, livePluginCount());
}

TEST(PluginManagerTest, ProvidersAreAskedInTheOrderAdded) {
	PluginManager pm;
	pm.removePluginProviders();
	pm.addPluginProvider(new ScriptedPluginProvider({{"A", {"a"}}}));
	pm.addPluginProvider(new ScriptedPluginProvider({{"B", {"b"}}}));
	pm.loadPlugins();
	EXPECT_EQ((std::vector<std::string>{"A", "B"}), pluginNames(pm));
}

TEST(PluginManagerTest, RefusedPluginIsDeletedAtOnce) {
	const int before = livePluginCount();
	// The third value, true, makes the scripted plugin refuse to load.
	ScriptedManager m({{"Refused", {"x"}, true}, {"Kept", {"y"}}});
	m.pm.loadPlugins();
	EXPECT_EQ((std::vector<std::string>{"Kept"}), pluginNames(m.pm));
	// The list alone would not tell a deleted plugin from one merely left out; the count does,
	// with only Kept added.
	EXPECT_EQ(before + 1, livePluginCount());
}

TEST(PluginManagerTest, UnloadPluginsExcept) {
	const int before = livePluginCount();
	ScriptedManager m({{"A", {"a"}}, {"B", {"b"}}, {"C", {"c"}}});
	m.pm.loadPlugins();

	const Plugin *b = m.pm.getPlugins()[1];
	m.pm.unloadPluginsExcept(b);
	ASSERT_EQ(1u, m.pm.getPlugins().size());
	// The same object has to remain, not a new plugin of the same name.
	EXPECT_EQ(b, m.pm.getPlugins()[0]);
	EXPECT_EQ(before + 1, livePluginCount());

	// A plugin that is not in the list keeps nothing.
	ScriptedPlugin stranger({"Stranger", {}});
	m.pm.unloadPluginsExcept(&stranger);
	EXPECT_TRUE(m.pm.getPlugins().empty());
	EXPECT_EQ(before + 1, livePluginCount());  // the stranger itself

	// Unloading leaves the providers in place, so the manager can load again.
	m.pm.loadPlugins();
	m.pm.unloadPlugins();
	EXPECT_TRUE(m.pm.getPlugins().empty());
}

// A folder of files for detection.
class DetectionDir : public TempDir {
public:
	DetectionDir() : TempDir("plugins") {}
	void touch(const std::string &name) { writeFile(name, ""); }
	// Reads the folder anew on each call, so files have to be created with touch() before it.
	FilesystemNodeList list() const {
		FilesystemNodeList nodes;
		FilesystemNode(path().c_str()).listDir(nodes, FilesystemNode::kListAll);
		return nodes;
	}
};

// The engines' own provider offers the twelve engines in their fixed order
// (the order in which findGame asks them, and in which games are listed and
// detected), and nothing before the program registers its engines.
TEST(PluginManagerTest, StaticProviderOffersTheEnginesInTheirOrder) {
	const EngineRegistration *saved = g_engineRegistrations;
	// Emptied so that the provider has nothing to offer, whatever was registered earlier in this
	// process. The managers in this test keep the provider they were built with.
	g_engineRegistrations = 0;
	{
		PluginManager pm;
		pm.loadPlugins();
		EXPECT_TRUE(pm.getPlugins().empty());
	}

	registerStaticPlugins();
	ASSERT_NE(nullptr, g_engineRegistrations);
	const std::vector<std::string> expected = {
		"Klerm Engine", "Beneath a Steel Sky", "Broken Sword", "Broken Sword 2",
		"AGOS", "Zizare vo ved Erudid Evizi", "SAGA Engine", "Zuvevo zi Zezedivu Vizazo",
		"Gob Engine", "Cinematique evo 1 engine", "AGI v2 + v3 Engine", "Touche Engine"};
	PluginManager pm;
	pm.loadPlugins();
	EXPECT_EQ(expected, pluginNames(pm));

	// Asked again, the provider makes twelve new plugins with records of
	// their own, after the first twelve.
	pm.loadPlugins();
	std::vector<std::string> twice = expected;
	twice.insert(twice.end(), expected.begin(), expected.end());
	EXPECT_EQ(twice, pluginNames(pm));
	// Places i and i + 12 hold the same engine from the first and the second load: 0 and 12 are
	// both Klerm Engine.
	for (uint i = 0; i < 12; ++i) {
		const Plugin *first = pm.getPlugins()[i];
		const Plugin *second = pm.getPlugins()[i + 12];
		EXPECT_NE(first, second) << expected[i];
		EXPECT_EQ(first->getSupportedGames().size(), second->getSupportedGames().size()) << expected[i];
	}
	// Unloading the first of each leaves the second working.
	pm.unloadPluginsExcept(pm.getPlugins()[12]);
	// Place 12 was the first plugin of the second load. The other 23 are gone, and the one left
	// must still answer from its own record.
	ASSERT_EQ(1u, pm.getPlugins().size());
	EXPECT_STREQ("Klerm Engine", pm.getPlugins()[0]->getName());
	EXPECT_FALSE(pm.getPlugins()[0]->getSupportedGames().empty());
	g_engineRegistrations = saved;
}

TEST(PluginManagerTest, DetectGamesConcatenatesInLoadOrder) {
	ScriptedManager m({{"A", {"alpha", "beta"}}, {"B", {"gamma"}}});
	m.pm.loadPlugins();

	DetectionDir empty;
	EXPECT_TRUE(m.pm.detectGames(empty.list()).empty());

	DetectionDir one;
	// A scripted game is detected by a file named after its id, here gamma.dat for gamma.
	one.touch("gamma.dat");
	GameList found = m.pm.detectGames(one.list());
	ASSERT_EQ(1u, found.size());
	EXPECT_STREQ("gamma", found[0].gameid().c_str());

	DetectionDir three;
	// Created in the reverse of the expected order. The result follows the plugins and the order
	// of their games: alpha and beta from A, then gamma from B.
	three.touch("gamma.dat");
	three.touch("beta.dat");
	three.touch("alpha.dat");
	found = m.pm.detectGames(three.list());
	ASSERT_EQ(3u, found.size());
	EXPECT_STREQ("alpha", found[0].gameid().c_str());
	EXPECT_STREQ("beta", found[1].gameid().c_str());
	EXPECT_STREQ("gamma", found[2].gameid().c_str());
}

// findGame asks the program's manager.
class FindGameTest : public ::testing::Test {
protected:
	void SetUp() override {
		// loadPlugins() appends to the list, so plugins left from elsewhere would come before the
		// ones loaded here.
		PluginMan.unloadPlugins();
		// The provider stays with the program-wide manager between tests, so it is added only
		// once.
		static bool added = false;
		if (!added) {
			PluginMan.addPluginProvider(new ScriptedPluginProvider({{"Early", {"shared", "early"}}, {"Late", {"shared", "late"}}}));
			added = true;
		}
		scriptedGames()["shared"].description = "Shared title";
		PluginMan.loadPlugins();
	}
	void TearDown() override { PluginMan.unloadPlugins(); }
};

TEST_F(FindGameTest, FirstPluginThatKnowsTheIdAnswers) {
	struct Case {
		const char *gameid;
		const char *plugin;  // null: nobody knows it
	};
	const Case cases[] = {
		{ "shared", "Early" },
		{ "early", "Early" },
		{ "late", "Late" },
		{ "unknown", nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		// Starts as neither null nor a real plugin, so that a null afterwards shows that
		// findGame() wrote it.
		const Plugin *plugin = reinterpret_cast<const Plugin *>(1);
		GameDescriptor g = findGame(c.gameid, &plugin);
		if (c.plugin) {
			ASSERT_NE(nullptr, plugin);
			EXPECT_STREQ(c.plugin, plugin->getName());
			EXPECT_STREQ(c.gameid, g.gameid().c_str());
		} else {
			EXPECT_EQ(nullptr, plugin);
			EXPECT_TRUE(g.gameid().empty());
		}
	}
	// The plugin argument can be left out when only the descriptor is wanted.
	EXPECT_STREQ("Shared title", findGame("shared").description().c_str());
}

TEST_F(FindGameTest, NoPluginsLoadedGivesTheEmptyDescriptor) {
	// Undoes the loading done by SetUp(), to leave the manager with an empty list.
	PluginMan.unloadPlugins();
	const Plugin *plugin = reinterpret_cast<const Plugin *>(1);
	GameDescriptor g = findGame("shared", &plugin);
	EXPECT_EQ(nullptr, plugin);
	EXPECT_TRUE(g.gameid().empty());
	EXPECT_TRUE(g.description().empty());
}

// StaticPlugin forwards to the engine's record and owns it.
GameDescriptor recordFind(const char *gameid) {
	return GameDescriptor(gameid, "found by record");
}
// The description tells whether the list was empty, which lets the test see that the argument was
// passed on.
GameList recordDetect(const FilesystemNodeList &fslist) {
	GameList list;
	list.push_back(GameDescriptor("detected", "listing of " + Common::String(fslist.size() ? "some" : "none")));
	return list;
}
int recordCreateCalls = 0;
// Counts the call, leaves the engine pointer alone and returns an error, so the test can check
// that the result comes back unchanged and the pointer stays null.
PluginError recordCreate(OSystem *syst, Engine **engine) {
	recordCreateCalls++;
	return kPluginNoGameData;
}

// Makes a new record on each call, since the StaticPlugin that gets it also deletes it. The games
// table ends with an entry of zeros, so its three entries give two games.
EnginePluginRecord *makeRecord() {
	static const GameIdEntry games[] = { { "g1", "Game one" }, { "g2", "Game two" }, { 0, 0 } };
	EnginePluginRecord *r = new EnginePluginRecord();
	r->_name = "Record Engine";
	r->_copyright = "(c) nobody";
	r->_qf = recordFind;
	r->_ef = recordCreate;
	r->_df = recordDetect;
	r->_games = GameList(games);
	return r;
}

TEST(StaticPluginTest, ForwardsToTheRecord) {
	// The record is deleted with the plugin; the leak checker sees it.
	StaticPlugin plugin(makeRecord());
	EXPECT_TRUE(plugin.loadPlugin());
	EXPECT_STREQ("Record Engine", plugin.getName());
	EXPECT_STREQ("(c) nobody", plugin.getCopyright());

	GameList games = plugin.getSupportedGames();
	ASSERT_EQ(2u, games.size());
	EXPECT_STREQ("g2", games[1].gameid().c_str());
	EXPECT_STREQ("Game two", games[1].description().c_str());

	EXPECT_STREQ("found by record", plugin.findGame("x").description().c_str());
	EXPECT_STREQ("listing of none", plugin.detectGames(FilesystemNodeList())[0].description().c_str());

	Engine *engine = nullptr;
	EXPECT_EQ(kPluginNoGameData, plugin.createInstance(nullptr, &engine));
	EXPECT_EQ(1, recordCreateCalls);
	EXPECT_EQ(nullptr, engine);
}

TEST(StaticPluginDeathTest, RecordWithoutAFunctionIsFatal) {
	// The block runs in a child process, because the failed assertion exits with code 1. The
	// message has to name the missing function.
	EXPECT_EXIT({
		EnginePluginRecord *r = makeRecord();
		r->_qf = nullptr;
		StaticPlugin plugin(r);
		plugin.findGame("x");
	}, ::testing::ExitedWithCode(1), "Assertion failed _plugin->_qf");
}

TEST(StaticPluginDeathTest, NullRecordIsFatal) {
	// The constructor itself checks the record, so no method needs to be called.
	EXPECT_EXIT(StaticPlugin plugin(nullptr), ::testing::ExitedWithCode(1), "Assertion failed");
}

} // namespace
