#include "base/program.h"

#include "base/commandLine.h"
#include "base/defaults.h"
#include "base/plugins.h"
#include "base/version.h"

#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/system.h"
#include "engines/engine.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#ifndef ConfMan
#define ConfMan Common::ConfigManager::instance()
#endif

LauncherRunner g_launcherRunner = runLauncherDialog;

namespace {

// The decimal number a debug level setting starts with: no blanks or sign are
// skipped, so "-1" or " 4" is level 0. A number too large for an int is the
// largest int.
int leadingDecimal(const char *text) {
	long long value = 0;
	for (; *text >= '0' && *text <= '9'; text++) {
		value = value * 10 + (*text - '0');
		if (value > INT_MAX)
			return INT_MAX;
	}
	return (int)value;
}

} // End of anonymous namespace

bool launcherDialog(OSystem &system) {
	system.beginGFXTransaction();
	system.setGraphicsMode(ConfMan.get("gfx_mode").c_str());
	system.initSize(320, 200);
	system.endGFXTransaction();

	system.setWindowCaption(gFullVersion);
	system.clearScreen();

	return g_launcherRunner(system) != -1;
}

const Plugin *detectPlugin() {
	Common::String gameid = ConfMan.getActiveDomainName();
	assert(gameid.size() > 0);

	if (ConfMan.hasKey("gameid"))
		gameid = ConfMan.get("gameid");

	// Stored in the game's domain; a transient value would hide it.
	gameid.toLowercase();
	ConfMan.set("gameid", gameid);

	printf("Looking for %s\n", gameid.c_str());
	const Plugin *plugin = 0;
	GameDescriptor game = findGame(gameid, &plugin);

	if (!plugin) {
		printf("Failed game detection\n");
		warning("%s is an invalid gameid. Use the --list-games option to list supported gameid", gameid.c_str());
		return 0;
	}

	printf("Trying to start game '%s'\n", game.description().c_str());
	return plugin;
}

int runGame(const Plugin *plugin, OSystem &system, const Common::String &debugFlags) {
	Common::String gamePath;

	// The engines join file names to the path: make it end in a separator
	// for this run only.
	Common::String path(ConfMan.get("path"));
	if (!path.empty() && path.lastChar() != '/' && path.lastChar() != '\\') {
		path += '/';
		ConfMan.set("path", path, Common::ConfigManager::kTransientDomain);
	}

	if (ConfMan.hasKey("path")) {
		gamePath = ConfMan.get("path");
		FilesystemNode dir(gamePath);
		if (!dir.isDirectory()) {
			warning("Game directory does not exist (%s)", gamePath.c_str());
			return 0;
		}
		Common::File::addDefaultDirectory(gamePath);
	} else {
		gamePath = ".";
		warning("No path was provided. Assuming the data files are in the current directory");
		Common::File::addDefaultDirectory(gamePath);
	}

	Engine *engine = 0;
	const PluginError err = plugin->createInstance(&system, &engine);
	if (err != kPluginNoError || !engine) {
		const char *errMsg;
		switch (err) {
		case kPluginInvalidPath:
			errMsg = "Invalid game path";
			break;
		case kPluginNoGameData:
			errMsg = "Unable to locate game data";
			break;
		default:
			errMsg = "Unknown error";
			break;
		}
		warning("%s failed to instantiate engine: %s (target '%s', path '%s')",
		        plugin->getName(), errMsg, ConfMan.getActiveDomainName().c_str(), gamePath.c_str());
		// A factory that failed may still have made an engine.
		delete engine;
		Common::File::resetDefaultDirectories();
		return 0;
	}

	Common::String caption(ConfMan.get("description"));
	if (caption.empty())
		caption = findGame(ConfMan.get("gameid")).description();
	if (caption.empty())
		caption = ConfMan.getActiveDomainName();
	if (!caption.empty())
		system.setWindowCaption(caption.c_str());

	if (ConfMan.hasKey("path"))
		Common::File::addDefaultDirectory(ConfMan.get("path"));
	else
		Common::File::addDefaultDirectory(".");

	// A game's own extra path, and the global one as well.
	if (ConfMan.hasKey("extrapath"))
		Common::File::addDefaultDirectoryRecursive(ConfMan.get("extrapath"), 4);
	if (ConfMan.hasKey("extrapath", Common::ConfigManager::kApplicationDomain))
		Common::File::addDefaultDirectoryRecursive(ConfMan.get("extrapath", Common::ConfigManager::kApplicationDomain), 4);

	// The engine's constructor has declared its channels by now.
	Common::enableEngineDebugLevelList(debugFlags);

	int result = engine->init();
	if (result == 0)
		result = engine->go();

	Common::clearEngineDebugLevels();
	delete engine;
	Common::File::resetDefaultDirectories();

	return result;
}

int programMain(int argc, const char *const argv[]) {
	assert(g_system);
	OSystem &system = *g_system;

	registerStaticPlugins();
	registerDefaults();

	Common::StringMap settings;
	Common::String command = parseCommandLine(settings, argc, argv);

	if (settings.contains("config")) {
		ConfMan.loadConfigFile(settings["config"]);
		settings.erase("config");
	} else {
		ConfMan.loadDefaultConfigFile();
	}

	ConfMan.set("versioninfo", gVersion, Common::ConfigManager::kApplicationDomain);

	if (settings.contains("debuglevel")) {
		gDebugLevel = leadingDecimal(settings["debuglevel"].c_str());
		printf("Debuglevel (from command line): %d\n", gDebugLevel);
		settings.erase("debuglevel");
	} else if (ConfMan.hasKey("debuglevel")) {
		gDebugLevel = ConfMan.getInt("debuglevel");
	}

	Common::String debugFlags;
	if (settings.contains("debugflags")) {
		debugFlags = settings["debugflags"];
		settings.erase("debugflags");
	}

	// The game listings need the plugins; the backend is not started yet.
	PluginMan.loadPlugins();

	if (!processSettings(command, settings))
		return 0;

	system.initBackend();

	// Command-line settings apply only to a target named on the command line.
	if (!ConfMan.getActiveDomain()) {
		launcherDialog(system);
		ConfMan.getDomain(Common::ConfigManager::kTransientDomain)->clear();
	}

	while (ConfMan.getActiveDomain()) {
		const Plugin *plugin = detectPlugin();
		if (plugin) {
			PluginMan.unloadPluginsExcept(plugin);

			const int result = runGame(plugin, system, debugFlags);
			if (result == 0)
				break;

			// Nothing of this game carries over into the next one: nor its
			// engine's own defaults, over which the program's come back. The
			// plugin that ran goes too, so that every engine is listed
			// once while the launcher is open.
			ConfMan.getDomain(Common::ConfigManager::kTransientDomain)->clear();
			registerDefaults();
			ConfMan.setActiveDomain("");
			PluginMan.unloadPlugins();
			PluginMan.loadPlugins();
		}

		launcherDialog(system);
	}

	return 0;
}
