/*
 * Runs scripted results and callbacks where a real engine would run a game. The scripts, the log
 * and the live count are function-local statics handed out by reference, so a test and the plugin
 * objects share them, and they keep their contents from one test to the next unless cleared.
 * createInstance picks a script by the configured "gameid"; the engine then looks it up again at
 * each step, so changes made between steps take effect.
 */
#include "test/base/scripted_plugin.h"

std::map<std::string, ScriptedGame> &scriptedGames() {
	static std::map<std::string, ScriptedGame> games;
	return games;
}

std::vector<std::string> &scriptedLog() {
	static std::vector<std::string> log;
	return log;
}

int &livePluginCount() {
	static int count = 0;
	return count;
}

ScriptedEngine::ScriptedEngine(OSystem *syst, const std::string &gameid) : Engine(syst), _gameid(gameid) {
	scriptedLog().push_back("create " + _gameid);
	if (game().onCreate)
		game().onCreate(*this);
}

ScriptedEngine::~ScriptedEngine() {
	scriptedLog().push_back("delete " + _gameid);
}

int ScriptedEngine::init() {
	scriptedLog().push_back("init " + _gameid);
	if (game().onInit)
		game().onInit(*this);
	// Read after the callback, so onInit can still change the result of this very run.
	return game().initResult;
}

int ScriptedEngine::go() {
	scriptedLog().push_back("go " + _gameid);
	if (game().onGo)
		game().onGo(*this);
	return game().goResult;
}

ScriptedPlugin::ScriptedPlugin(const ScriptedPluginSpec &spec) : _spec(spec) {
	livePluginCount()++;
}

ScriptedPlugin::~ScriptedPlugin() {
	livePluginCount()--;
}

GameList ScriptedPlugin::getSupportedGames() const {
	GameList list;
	for (const std::string &id : _spec.gameids)
		list.push_back(GameDescriptor(id.c_str(), scriptedGames()[id].description.c_str()));
	return list;
}

GameDescriptor ScriptedPlugin::findGame(const char *gameid) const {
	for (const std::string &id : _spec.gameids) {
		if (id == gameid)
			return GameDescriptor(id.c_str(), scriptedGames()[id].description.c_str());
	}
	return GameDescriptor();
}

GameList ScriptedPlugin::detectGames(const FilesystemNodeList &fslist) const {
	GameList found;
	for (const std::string &id : _spec.gameids) {
		for (uint i = 0; i < fslist.size(); ++i) {
			// For "demo" both demo.dat and DEMO.DAT match, and a listing with both gives two
			// entries.
			if (fslist[i].name().equalsIgnoreCase((id + ".dat").c_str()))
				found.push_back(GameDescriptor(id.c_str(), scriptedGames()[id].description.c_str()));
		}
	}
	return found;
}

PluginError ScriptedPlugin::createInstance(OSystem *syst, Engine **engine) const {
	const std::string id = Common::ConfigManager::instance().get("gameid").c_str();
	// An id without a script gets a default one here, whose createError lets the engine be
	// created.
	ScriptedGame &g = scriptedGames()[id];
	if (g.createError != kPluginNoError)
		return g.createError;
	*engine = new ScriptedEngine(syst, id);
	return kPluginNoError;
}

// The caller gets the list and its plugins to delete; nothing here keeps them.
PluginList *ScriptedPluginProvider::getPlugins() {
	PluginList *list = new PluginList();
	for (const ScriptedPluginSpec &spec : _specs)
		list->push_back(new ScriptedPlugin(spec));
	return list;
}
