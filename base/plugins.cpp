/*
 * Turns the table of registration functions into loaded plugins and answers game queries through
 * them. A provider wraps each new record in a StaticPlugin, and the manager keeps those that load
 * until it unloads them. Queries see only loaded plugins, so the table must be set and loadPlugins
 * called first.
 */
#include "base/plugins.h"

#include "common/debug.h"

DECLARE_SINGLETON(PluginManager);

const EngineRegistration *g_engineRegistrations = 0;

StaticPlugin::StaticPlugin(EnginePluginRecord *record) : _plugin(record) {
	assert(_plugin);
}

StaticPlugin::~StaticPlugin() {
	delete _plugin;
}

const char *StaticPlugin::getName() const {
	return _plugin->_name;
}

const char *StaticPlugin::getCopyright() const {
	return _plugin->_copyright;
}

GameList StaticPlugin::getSupportedGames() const {
	return _plugin->_games;
}

GameDescriptor StaticPlugin::findGame(const char *gameid) const {
	assert(_plugin->_qf);
	return _plugin->_qf(gameid);
}

GameList StaticPlugin::detectGames(const FilesystemNodeList &fslist) const {
	assert(_plugin->_df);
	return _plugin->_df(fslist);
}

PluginError StaticPlugin::createInstance(OSystem *syst, Engine **engine) const {
	assert(_plugin->_ef);
	return _plugin->_ef(syst, engine);
}

PluginList *StaticPluginProvider::getPlugins() {
	PluginList *plugins = new PluginList();
	// The first test covers an unset table, the second stops at its null entry. Either way the
	// caller gets an array, perhaps empty, and never null.
	for (const EngineRegistration *func = g_engineRegistrations; func && *func; ++func)
		plugins->push_back(new StaticPlugin((*func)()));
	return plugins;
}

PluginManager::PluginManager() {
	addPluginProvider(new StaticPluginProvider());
}

PluginManager::~PluginManager() {
	removePluginProviders();
}

void PluginManager::removePluginProviders() {
	unloadPlugins();
	for (Common::List<PluginProvider *>::iterator i = _providers.begin(); i != _providers.end(); ++i)
		delete *i;
	_providers.clear();
}

void PluginManager::addPluginProvider(PluginProvider *provider) {
	_providers.push_back(provider);
}

// A second call without unloadPlugins in between would list every engine twice, since the static
// provider makes new plugins each time.
void PluginManager::loadPlugins() {
	for (Common::List<PluginProvider *>::iterator pp = _providers.begin(); pp != _providers.end(); ++pp) {
		PluginList *plugins = (*pp)->getPlugins();
		for (uint i = 0; i < plugins->size(); ++i)
			tryLoadPlugin((*plugins)[i]);
		// Frees only the array; the plugins now belong to the manager or were deleted when
		// refused.
		delete plugins;
	}
}

bool PluginManager::tryLoadPlugin(Plugin *plugin) {
	assert(plugin);
	if (plugin->loadPlugin()) {
		_plugins.push_back(plugin);
		return true;
	}
	delete plugin;
	return false;
}

// Pointers to the other plugins dangle afterwards. Given B out of A, B and C, the list becomes
// just B; a pointer not in the list leaves it empty.
void PluginManager::unloadPluginsExcept(const Plugin *plugin) {
	Plugin *kept = 0;
	for (uint i = 0; i < _plugins.size(); ++i) {
		Plugin *p = _plugins[i];
		if (p == plugin) {
			kept = p;
		} else {
			p->unloadPlugin();
			delete p;
		}
	}
	_plugins.clear();
	if (kept)
		_plugins.push_back(kept);
}

void PluginManager::unloadPlugins() {
	unloadPluginsExcept(0);
}

GameList PluginManager::detectGames(const FilesystemNodeList &fslist) const {
	GameList candidates;
	for (uint i = 0; i < _plugins.size(); ++i) {
		GameList found = _plugins[i]->detectGames(fslist);
		for (uint j = 0; j < found.size(); ++j)
			candidates.push_back(found[j]);
	}
	return candidates;
}

GameDescriptor findGame(const Common::String &gameName, const Plugin **plugin) {
	GameDescriptor result;

	if (plugin)
		*plugin = 0;

	const PluginList &plugins = PluginMan.getPlugins();
	for (uint i = 0; i < plugins.size(); ++i) {
		result = plugins[i]->findGame(gameName.c_str());
		// An empty id means this plugin does not know the game, and the next answer overwrites it.
		if (!result.gameid().empty()) {
			if (plugin)
				*plugin = plugins[i];
			break;
		}
	}
	return result;
}
