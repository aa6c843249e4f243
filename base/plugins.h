#ifndef BASE_PLUGINS_H
#define BASE_PLUGINS_H

// Engine plugins: every engine family reaches the rest of the program through
// one Plugin. The engines are linked into the program; the static provider
// makes one StaticPlugin per engine around the EnginePluginRecord that the
// engine's registration function builds.
//
// Lifetime of a record: every call of an engine's registration function
// allocates a new EnginePluginRecord with new and hands it to the caller.
// The StaticPlugin that wraps it owns it and deletes it (with its game list)
// when the plugin is unloaded and deleted. An engine keeps no pointer to a
// record it has handed out.

#include "common/array.h"
#include "common/fs.h"
#include "common/game.h"
#include "common/list.h"
#include "common/singleton.h"
#include "common/str.h"

class Engine;
class OSystem;

// An int underneath: a factory may answer any value, and the main loop
// names the ones it does not know "Unknown error".
enum PluginError : int {
	kPluginNoError = 0,
	kPluginInvalidPath = 1,
	kPluginNoGameData = 2
};

typedef GameDescriptor (*GameIDQueryFunc)(const char *gameid);
typedef PluginError (*EngineFactory)(OSystem *syst, Engine **engine);
typedef GameList (*DetectFunc)(const FilesystemNodeList &fslist);

// What an engine provides about itself.
struct EnginePluginRecord {
	const char *_name;
	const char *_copyright;
	GameIDQueryFunc _qf;
	EngineFactory _ef;
	DetectFunc _df;
	GameList _games;
};

class Plugin {
public:
	virtual ~Plugin() {}

	// False refuses the plugin.
	virtual bool loadPlugin() = 0;
	virtual void unloadPlugin() = 0;

	virtual const char *getName() const = 0;
	virtual const char *getCopyright() const = 0;

	virtual GameList getSupportedGames() const = 0;
	// A descriptor with an empty "gameid" for an id the engine does not know.
	virtual GameDescriptor findGame(const char *gameid) const = 0;
	virtual GameList detectGames(const FilesystemNodeList &fslist) const = 0;
	// On success *engine is a new engine owned by the caller.
	virtual PluginError createInstance(OSystem *syst, Engine **engine) const = 0;
};

class StaticPlugin : public Plugin {
public:
	// Takes over the record.
	explicit StaticPlugin(EnginePluginRecord *record);
	~StaticPlugin() override;

	bool loadPlugin() override { return true; }
	void unloadPlugin() override {}

	const char *getName() const override;
	const char *getCopyright() const override;

	GameList getSupportedGames() const override;
	GameDescriptor findGame(const char *gameid) const override;
	GameList detectGames(const FilesystemNodeList &fslist) const override;
	PluginError createInstance(OSystem *syst, Engine **engine) const override;

private:
	EnginePluginRecord *_plugin;
};

typedef Common::Array<Plugin *> PluginList;

// An engine's registration function.
typedef EnginePluginRecord *(*EngineRegistration)();

// The registration functions of the engines linked into the program, in the
// order that decides which engine answers a game id first, ending with a
// null entry. The program sets it (registerStaticPlugins) before it loads
// the plugins; while it is unset the static provider offers none.
extern const EngineRegistration *g_engineRegistrations;

// Asks every loaded plugin in load order; *plugin (when given) receives
// the first that knows the id, or null. The descriptor's "gameid" is empty
// when none does.
GameDescriptor findGame(const Common::String &gameName, const Plugin **plugin = 0);

class PluginProvider {
public:
	virtual ~PluginProvider() {}

	// New plugins in a new array; the caller takes over both.
	virtual PluginList *getPlugins() = 0;
};

// One plugin for each engine linked into the program, in the engines' fixed
// order (the first that knows a game id answers for it).
class StaticPluginProvider : public PluginProvider {
public:
	PluginList *getPlugins() override;
};

class PluginManager : public Common::Singleton<PluginManager> {
public:
	// The program uses the singleton; tests may make managers of their own.
	PluginManager();
	~PluginManager() override;

	// The manager owns the provider from now on.
	void addPluginProvider(PluginProvider *provider);
	// Unloads every plugin and forgets every provider, the engines' own
	// included, so that a caller can offer plugins of its own instead.
	void removePluginProviders();

	// Asks every provider in the order they were added; plugins already
	// loaded stay loaded and the new ones follow them.
	void loadPlugins();
	// Unloads and deletes every plugin but the given one (which may be null).
	void unloadPluginsExcept(const Plugin *plugin);
	void unloadPlugins();

	const PluginList &getPlugins() const { return _plugins; }

	// The detection results of every loaded plugin, in load order.
	GameList detectGames(const FilesystemNodeList &fslist) const;

private:
	bool tryLoadPlugin(Plugin *plugin);

	PluginList _plugins;
	Common::List<PluginProvider *> _providers;
};

#define PluginMan PluginManager::instance()

#endif
