#ifndef TEST_BASE_SCRIPTED_PLUGIN_H
#define TEST_BASE_SCRIPTED_PLUGIN_H

// An engine plugin for tests of the driver: each game id it knows runs a
// script of results and callbacks instead of a game.
//
//   ScriptedGame &g = scriptedGames()["demo"];
//   g.initResult = 5;                       // back to the launcher
//   g.onGo = [](ScriptedEngine &e) { ... }; // looks at the running engine
//   PluginMan.addPluginProvider(new ScriptedPluginProvider({{"Scripted", {"demo"}}}));
//
// A plugin detects a game in a directory listing that holds a file named
// after the game id with ".dat". scriptedLog() records what happened, in
// order ("create demo", "init demo", "go demo", "delete demo").

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/system.h"
#include "engines/engine.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class ScriptedEngine;

struct ScriptedGame {
	std::string description = "Scripted game";
	PluginError createError = kPluginNoError;
	int initResult = 0;
	int goResult = 0;
	std::function<void(ScriptedEngine &)> onCreate;
	std::function<void(ScriptedEngine &)> onInit;
	std::function<void(ScriptedEngine &)> onGo;
};

inline std::map<std::string, ScriptedGame> &scriptedGames() {
	static std::map<std::string, ScriptedGame> games;
	return games;
}

inline std::vector<std::string> &scriptedLog() {
	static std::vector<std::string> log;
	return log;
}

// Plugins alive at the moment, for checking that unloading deletes them.
inline int &livePluginCount() {
	static int count = 0;
	return count;
}

class ScriptedEngine : public Engine {
public:
	ScriptedEngine(OSystem *syst, const std::string &gameid) : Engine(syst), _gameid(gameid) {
		scriptedLog().push_back("create " + _gameid);
		if (game().onCreate)
			game().onCreate(*this);
	}
	~ScriptedEngine() override { scriptedLog().push_back("delete " + _gameid); }

	int init() override {
		scriptedLog().push_back("init " + _gameid);
		if (game().onInit)
			game().onInit(*this);
		return game().initResult;
	}
	int go() override {
		scriptedLog().push_back("go " + _gameid);
		if (game().onGo)
			game().onGo(*this);
		return game().goResult;
	}

	ScriptedGame &game() { return scriptedGames()[_gameid]; }
	OSystem *system() { return _system; }
	const Common::String &target() const { return _target; }
	const Common::String &gamePath() const { return _gamePath; }
	int autosaveSeconds() const { return _autosaveSeconds; }

private:
	std::string _gameid;
};

struct ScriptedPluginSpec {
	std::string name;
	std::vector<std::string> gameids;
	bool refuseLoad = false;
};

class ScriptedPlugin : public Plugin {
public:
	explicit ScriptedPlugin(const ScriptedPluginSpec &spec) : _spec(spec) { livePluginCount()++; }
	~ScriptedPlugin() override { livePluginCount()--; }

	bool loadPlugin() override { return !_spec.refuseLoad; }
	void unloadPlugin() override {}
	const char *getName() const override { return _spec.name.c_str(); }
	const char *getCopyright() const override { return "Made for the tests"; }

	GameList getSupportedGames() const override {
		GameList list;
		for (const std::string &id : _spec.gameids)
			list.push_back(GameDescriptor(id.c_str(), scriptedGames()[id].description.c_str()));
		return list;
	}
	GameDescriptor findGame(const char *gameid) const override {
		for (const std::string &id : _spec.gameids) {
			if (id == gameid)
				return GameDescriptor(id.c_str(), scriptedGames()[id].description.c_str());
		}
		return GameDescriptor();
	}
	GameList detectGames(const FilesystemNodeList &fslist) const override {
		GameList found;
		for (const std::string &id : _spec.gameids) {
			for (uint i = 0; i < fslist.size(); ++i) {
				if (fslist[i].name().equalsIgnoreCase((id + ".dat").c_str()))
					found.push_back(GameDescriptor(id.c_str(), scriptedGames()[id].description.c_str()));
			}
		}
		return found;
	}
	PluginError createInstance(OSystem *syst, Engine **engine) const override {
		const std::string id = Common::ConfigManager::instance().get("gameid").c_str();
		ScriptedGame &g = scriptedGames()[id];
		if (g.createError != kPluginNoError)
			return g.createError;
		*engine = new ScriptedEngine(syst, id);
		return kPluginNoError;
	}

private:
	ScriptedPluginSpec _spec;
};

class ScriptedPluginProvider : public PluginProvider {
public:
	explicit ScriptedPluginProvider(std::initializer_list<ScriptedPluginSpec> specs) : _specs(specs) {}

	PluginList *getPlugins() override {
		PluginList *list = new PluginList();
		for (const ScriptedPluginSpec &spec : _specs)
			list->push_back(new ScriptedPlugin(spec));
		return list;
	}

private:
	std::vector<ScriptedPluginSpec> _specs;
};

#endif
