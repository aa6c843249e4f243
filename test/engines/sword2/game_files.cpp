/*
 * Builds a small game directory and runs an engine over it. The GameFiles a test has filled in are
 * completed with defaults and written out, then Rig::start() sets the configuration, attaches a
 * save-file manager, creates the engine and calls its init. The engines share one process-wide
 * TestSystem, to which a Rig lends its event manager and save manager by plain pointer and from
 * which its destructor takes them back. What a test wants to change must therefore be set in the
 * Rig before start().
 */
#include "test/engines/sword2/game_files.h"

#include "backends/events/default/default_events.h"
#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/sword2.h"
#include "sound/mixer.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

namespace Sword2Fixture {

// The position in the list is the script's number, so script0 must stay first and the boot script
// second.
Bytes screenManagerResource(const char *name, const Bytes &script0, const Bytes &script1) {
	ObjectSpec spec;
	spec.fileType = 9;
	spec.name = name;
	spec.localVars = Bytes(16, 0);
	spec.scripts = { script0, script1 };
	return objectResource(spec);
}

// With no scripts given, the player gets a script 0 that only yields, followed by 14 that end at
// once. The prefix loop runs before the filling, so only given scripts and that default carry the
// extra bytes. A list already longer than kPlayerScripts is kept whole.
Bytes playerResource(const GameFiles &files) {
	ObjectSpec player;
	player.name = "player";
	player.resource = kPlayer;
	player.localVars = files.playerVars;
	player.scripts = files.playerScripts;
	if (files.playerWorkScript)
		player.workAtLevelOne(files.playerWorkScript);
	if (player.scripts.empty())
		player.scripts = { Script().quit().code() };
	// The player's scripts up to 14 (the saved game's and the walk sets')
	// are there, ending at once where the test gave none. A resume offset
	// below the script count would name a script: the given scripts start
	// with that many bytes of no effect, as the game's are long enough.
	for (Bytes &code : player.scripts)
		code.insert(code.begin(), kPlayerScripts, CP_DEBUGOFF);
	while (player.scripts.size() < kPlayerScripts)
		player.scripts.push_back(Script().endScript().code());
	return objectResource(player);
}

// The files come by value: the defaults go into this copy and the caller's description stays as
// the test wrote it. Each default is added only where its number is still free, so a resource set
// by the test wins.
void writeGameFiles(const TempDir &dir, GameFiles files) {
	GameData &game = files.game;
	if (!game.resources.count(1))
		game.resource(1) = globalsResource(kGlobalCount, files.globals);
	if (!game.resources.count(kPlayer))
		game.resource(kPlayer) = playerResource(files);
	if (!game.resources.count(kGameTexts))
		game.resource(kGameTexts) = textResource({ { 1, files.languageWord }, { 54, "Broken Sword II" },
		                                           { 451, "Broken Sword II (demo)" } });
	// The system icons, the normal pointer and the inventory's master.
	for (uint32 icon : { 344u, 335u, 366u, 364u, 342u })
		if (!game.resources.count(icon))
			game.resource(icon) = iconResource(20, (byte)(icon % 200 + 30));
	if (!game.resources.count(kNormalPointer))
		game.resource(kNormalPointer) = mouseResource(8, 8, 0, 0, { 190, 191, 192, 193, 194, 195, 196, 197 });
	if (!game.resources.count(kMenuMaster)) {
		ObjectSpec master;
		master.name = "menu master";
		master.resource = kMenuMaster;
		master.localVars = Bytes(8, 0);
		master.scripts = { Script().endScript().code() };
		game.resource(kMenuMaster) = objectResource(master);
	}
	const Bytes idle = Script().endScript().code();
	// Without a boot script both scripts of the start resource end at once, and nothing is started
	// on the player.
	if (!game.resources.count(kFullStart))
		game.resource(kFullStart) = screenManagerResource("start", idle, files.bootScript.empty() ? idle : files.bootScript);
	if (!game.resources.count(kDemoStart))
		game.resource(kDemoStart) =
			screenManagerResource("demo start", idle, files.demoBootScript.empty() ? idle : files.demoBootScript);
	writeGame(dir, game);
	// Checked after writeGame(), so a file of this name that is already in the directory keeps its
	// contents instead of becoming four zero bytes.
	if (!files.detectFile.empty() && !dir.exists(files.detectFile))
		dir.writeFile(files.detectFile, Bytes(4, 0));
	// An empty startup list still gives an empty startup.inf; only writeStartup = false leaves the
	// file out.
	if (files.writeStartup) {
		std::string text;
		for (const std::string &l : files.startup)
			text += l + "\n";
		dir.writeFile("startup.inf", text);
	}
}

void configureGame(const std::string &gameid, const std::string &path) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain(gameid.c_str());
	conf.setActiveDomain(gameid.c_str());
	conf.set("gameid", gameid.c_str(), Common::ConfigManager::kTransientDomain);
	conf.set("path", (path + "/").c_str(), Common::ConfigManager::kTransientDomain);
}

TestSystem &sword2System() {
	// Made on first use and kept until the process ends, so its clock and mixer carry over from
	// one test to the next.
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem(640, 480);
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

Rig::Rig() : events(createDefaultEventManager(&sword2System())) {
	sword2System().setEventManager(events.get());
}

Rig::~Rig() {
	// The engine goes first, while the managers it may still use are alive. The system's pointers
	// are cleared next, because the members they point to are destroyed once this body has ended.
	engine.reset();
	sword2System().setEventManager(nullptr);
	sword2System().setSavefileManager(nullptr);
	Common::File::resetDefaultDirectories();
}

Sword2::Sword2Engine *Rig::start(const std::string &gameid) {
	writeGameFiles(dir, files);
	if (afterWrite)
		afterWrite(dir);
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain(gameid.c_str());
	conf.setActiveDomain(gameid.c_str());
	conf.set("gameid", gameid.c_str(), Common::ConfigManager::kTransientDomain);
	conf.set("path", (dir.path() + "/").c_str(), Common::ConfigManager::kTransientDomain);
	conf.set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	// Applied last and to the same domain, so a test can override the game id, path or save path
	// set above.
	for (const auto &s : settings)
		conf.set(s.first.c_str(), s.second.c_str(), Common::ConfigManager::kTransientDomain);
	TestSystem &sys = sword2System();
	saveManager.reset(new DefaultSaveFileManager());
	sys.setSavefileManager(saveManager.get());
	engine.reset(new Sword2::Sword2Engine(&sys));
	// A failing start shows a message box; Return closes it.
	if (closeMessageBox)
		sys.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	initResult = engine->init();
	// When init showed no message box, the Return pushed above is still queued; it is taken out
	// here so that the test does not receive it as player input.
	Common::Event e;
	while (sys.pendingEventCount() > 0 && sys.pollEvent(e)) {
	}
	// After a failed init the engine stays in the rig, and initResult tells the reason.
	return initResult == 0 ? engine.get() : nullptr;
}

int32 globalVar(Sword2::Sword2Engine *e, uint32 n) {
	return e->_logic->getVar(n);
}

} // End of namespace Sword2Fixture
