#include "base/plugins.h"

#include "common/debug.h"

DECLARE_SINGLETON(PluginManager);

// The registration function of every engine that is built. Each call returns
// a new record; see the lifetime rule in plugins.h.
#ifdef ENABLE_KLERM
namespace Klerm { EnginePluginRecord *registerEnginePlugin(); }
#endif
#ifdef ENABLE_SKY
namespace Sky { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_SWORD1
namespace Sword1 { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_SWORD2
namespace Sword2 { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_AGOS
namespace AGOS { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_QUEEN
namespace Queen { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_SAGA
namespace Saga { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_KYRA
namespace Kyra { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_GOB
namespace Gob { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_CINE
namespace Cine { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_AGI
namespace Agi { EnginePluginRecord *registerPlugin(); }
#endif
#ifdef ENABLE_TOUCHE
namespace Touche { EnginePluginRecord *registerPlugin(); }
#endif

typedef EnginePluginRecord *(*RegistrationFunc)();

// The load order: it decides which engine answers a game id first.
static const RegistrationFunc s_registrationFunctions[] = {
#ifdef ENABLE_KLERM
	Klerm::registerEnginePlugin,
#endif
#ifdef ENABLE_SKY
	Sky::registerPlugin,
#endif
#ifdef ENABLE_SWORD1
	Sword1::registerPlugin,
#endif
#ifdef ENABLE_SWORD2
	Sword2::registerPlugin,
#endif
#ifdef ENABLE_AGOS
	AGOS::registerPlugin,
#endif
#ifdef ENABLE_QUEEN
	Queen::registerPlugin,
#endif
#ifdef ENABLE_SAGA
	Saga::registerPlugin,
#endif
#ifdef ENABLE_KYRA
	Kyra::registerPlugin,
#endif
#ifdef ENABLE_GOB
	Gob::registerPlugin,
#endif
#ifdef ENABLE_CINE
	Cine::registerPlugin,
#endif
#ifdef ENABLE_AGI
	Agi::registerPlugin,
#endif
#ifdef ENABLE_TOUCHE
	Touche::registerPlugin,
#endif
	0
};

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
	for (const RegistrationFunc *func = s_registrationFunctions; *func; ++func)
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

void PluginManager::loadPlugins() {
	for (Common::List<PluginProvider *>::iterator pp = _providers.begin(); pp != _providers.end(); ++pp) {
		PluginList *plugins = (*pp)->getPlugins();
		for (uint i = 0; i < plugins->size(); ++i)
			tryLoadPlugin((*plugins)[i]);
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
