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

std::map<std::string, ScriptedGame> &scriptedGames();
std::vector<std::string> &scriptedLog();

// Plugins alive at the moment, for checking that unloading deletes them.
int &livePluginCount();

class ScriptedEngine : public Engine {
public:
	ScriptedEngine(OSystem *syst, const std::string &gameid);
	~ScriptedEngine() override;

	int init() override;
	int go() override;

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
	explicit ScriptedPlugin(const ScriptedPluginSpec &spec);
	~ScriptedPlugin() override;

	bool loadPlugin() override { return !_spec.refuseLoad; }
	void unloadPlugin() override {}
	const char *getName() const override { return _spec.name.c_str(); }
	const char *getCopyright() const override { return "Made for the tests"; }

	GameList getSupportedGames() const override;
	GameDescriptor findGame(const char *gameid) const override;
	GameList detectGames(const FilesystemNodeList &fslist) const override;
	PluginError createInstance(OSystem *syst, Engine **engine) const override;

private:
	ScriptedPluginSpec _spec;
};

class ScriptedPluginProvider : public PluginProvider {
public:
	explicit ScriptedPluginProvider(std::initializer_list<ScriptedPluginSpec> specs) : _specs(specs) {}

	PluginList *getPlugins() override;

private:
	std::vector<ScriptedPluginSpec> _specs;
};

#endif
