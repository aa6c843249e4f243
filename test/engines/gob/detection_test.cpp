// Recognising the Gob releases in a directory and making the engine.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "engines/gob/detection.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/init.h"
#include "engines/gob/parse.h"
#include "engines/gob/saveload.h"
#include "engines/gob/scenery.h"
#include "engines/gob/video.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "sound/mixer.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/stk_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/message_text.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TestSystem &gobSystem() {
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem(320, 200);
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

void writeFiles(TempGameDir &dir, const std::vector<std::string> &names) {
	for (const std::string &name : names)
		dir.writeFile(name, name == "intro.stk" ? GobFixture::writeStk(GobFixture::StkArchive()) : GobFixture::Bytes());
}

void configureTarget(const TempGameDir &dir, const char *gameid) {
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("gobtest");
	conf.setActiveDomain("gobtest");
	conf.set("gameid", gameid, "gobtest");
	conf.set("path", dir.path().c_str(), "gobtest");
}

// "intro.stk" holding the first script alone, beside the disk archives the
// first version is known by; the directory is the target.
void writeFirstScript(TempGameDir &dir, char version, const GobFixture::Bytes &tot) {
	GobFixture::StkArchive stk;
	stk.entries.push_back({ "intro.tot", tot, false });
	if (version == '1')
		writeFiles(dir, { "disk1.stk", "disk2.stk", "disk3.stk", "disk4.stk" });
	dir.writeFile("intro.stk", GobFixture::writeStk(stk));
	configureTarget(dir, "gob");
}

// Plays the target until its game ends (in a child of a death test) and
// exits 0 when it ran to its end and the screen showed, at some wait, what
// `seen` looks for.
[[noreturn]] void playToTheEnd(const TempGameDir &dir, const std::function<bool(TestSystem &)> &seen) {
	GameDriver driver(gobSystem());
	Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
	if (!engine)
		exit(2);
	bool saw = false;
	driver.setQuitAction([engine] { engine->_quitRequested = true; });
	driver.setEveryWait([&] { saw = saw || seen(driver.system()); });
	const GameDriver::Result r = driver.play({}, 20000);
	driver.endEngine();
	exit(r.ok() && saw ? 0 : 3);
}

enum { kBoxColour = 90 };

// A first script that draws a box of kBoxColour from column 10 to 30 and
// waits.
GobFixture::TotFile boxScript(char version) {
	GobFixture::TotFile intro;
	intro.version = version;
	intro.script = GobFixture::block({
		GobFixture::cmd(3, 3, { GobFixture::w16(101), GobFixture::val(10), GobFixture::val(20), GobFixture::val(30),
		                        GobFixture::val(15), GobFixture::val(kBoxColour) }),
		GobFixture::cmd(1, 4, { GobFixture::w16(300) }),
	});
	return intro;
}

bool showsTheBox(TestSystem &sys) {
	return sys.screenPixel(20, 25) == kBoxColour && sys.screenPixel(45, 25) != kBoxColour;
}

TEST(GobDetection, FileNamesAloneNameTheRelease) {
	struct Case {
		std::vector<std::string> files;
		const char *target;      // the proposed target name, the release's id
		bool found;
	} cases[] = {
		{ { "intro.stk", "gob.lic" }, "gob1cd", true },
		{ { "intro.stk" }, "gob2", true },
		{ { "intro.stk", "disk1.stk", "disk2.stk", "disk3.stk", "disk4.stk" }, "gob1", true },
		{ { "intro.stk", "gobnew.lic" }, "gob2cd", true },
		{ { "intro.stk", "imd.itk" }, "gob3", true },
		{ { "intro.stk", "mus_gob3.lic" }, "gob3cd", true },
		{ { "intro.stk", "scaa.imd", "scba.imd", "scbf.imd" }, "bargon", true },
		{ { "gob.lic" }, "", false },
	};
	for (const Case &c : cases) {
		TempGameDir dir("gob");
		writeFiles(dir, c.files);
		resetEngineEnvironment(dir.path());
		GameList games = GameDriver::detect(Gob::registerPlugin, dir.path());
		if (!c.found) {
			EXPECT_TRUE(games.empty()) << c.files[0];
			continue;
		}
		ASSERT_EQ(1u, games.size()) << c.target;
		EXPECT_STREQ("gob", games[0].gameid().c_str()) << c.target;
		EXPECT_STREQ(c.target, games[0].getVal("preferredtarget").c_str());
		// Taken for a DOS release, of no language.
		EXPECT_FALSE(games[0].contains("language")) << c.target;
		EXPECT_STREQ("pc", games[0].getVal("platform").c_str()) << c.target;
		if (std::string(c.target) != "bargon") {
			EXPECT_NE(std::string::npos, std::string(games[0].description().c_str()).find("unknown")) << c.target;
		}
	}
}

TEST(GobDetection, TheTableKeepsItsReleasesAndNeverMatchesUnrecordedData) {
	const Gob::GOBGameDescription *rows = Gob::gameDescriptions();
	ASSERT_EQ(77, Gob::gameDescriptionCount());
	struct Row {
		int index;
		const char *gameid;
		uint32 features;
		const char *start;
		int32 platform;
	} expected[] = {
		{ 0, "gob1", 0x41, "intro", Common::kPlatformPC },
		{ 23, "gob2", 0x02, "intro", Common::kPlatformMacintosh },
		{ 36, "gob2", 0x02, "usa", Common::kPlatformPC },
		{ 49, "ween", 0x02, "show", Common::kPlatformPC },
		{ 51, "bargon", 0x10, "intro", Common::kPlatformPC },
		{ 62, "gob3", 0x04, "menu", Common::kPlatformAmiga },
		{ 64, "gob3cd", 0x24, "intro", Common::kPlatformPC },
		{ 76, "woodruff", 0x08, "intro", Common::kPlatformPC },
	};
	for (const Row &r : expected) {
		EXPECT_STREQ(r.gameid, rows[r.index].desc.gameid) << r.index;
		EXPECT_EQ(r.features, rows[r.index].features) << r.index;
		EXPECT_STREQ(r.start, rows[r.index].startTotBase) << r.index;
		EXPECT_EQ(r.platform, rows[r.index].desc.platform) << r.index;
	}
	// Checksums shared between rows: the British PC and the Macintosh
	// release of Gobliins 2 (told apart by the Macintosh music file), and
	// two Bargon Attack rows (the German one also fixes the size).
	EXPECT_STREQ(rows[23].desc.files[0].md5, rows[22].desc.files[0].md5);
	EXPECT_EQ(-1, rows[22].desc.files[0].fileSize);
	EXPECT_EQ(Common::EN_GRB, rows[22].desc.language);
	EXPECT_EQ(nullptr, rows[22].desc.files[1].fileName);
	EXPECT_STREQ("musmac1.mid", rows[23].desc.files[1].fileName);
	EXPECT_STREQ(rows[51].desc.files[0].md5, rows[54].desc.files[0].md5);
	EXPECT_EQ(3181825, rows[54].desc.files[0].fileSize);
	// A row without a recorded checksum must not take any "intro.stk": each
	// one names a checksum, and the demo rows carry the demo flag.
	for (int i = 0; i < Gob::gameDescriptionCount(); i++) {
		EXPECT_NE(nullptr, rows[i].desc.files[0].md5) << i;
		const bool demo = rows[i].desc.extra && std::string(rows[i].desc.extra).find("emo") != std::string::npos;
		EXPECT_EQ(demo, (rows[i].desc.flags & Common::kDetectionEntryDemo) != 0) << i;
	}
}

TEST(GobEngineStart, ObsoleteIdsAreRewrittenAndMissingDataRefused) {
	{
		TempGameDir dir("gob");
		writeFiles(dir, { "intro.stk", "gob.lic" });
		configureTarget(dir, "gob1");
		GameDriver driver(gobSystem());
		Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
		ASSERT_NE(nullptr, engine) << driver.lastError();
		EXPECT_STREQ("gob", Common::ConfigManager::instance().get("gameid", "gobtest").c_str());
		EXPECT_EQ(0x21u, engine->_features);
		EXPECT_STREQ("intro.tot", engine->_startTot.c_str());
		EXPECT_EQ(0x13, engine->_global->_videoMode);
		EXPECT_EQ(0x400D, engine->_global->_soundFlags);
		driver.endEngine();
	}
	{
		TempGameDir dir("gob");
		configureTarget(dir, "gob");
		StaticPlugin plugin(Gob::registerPlugin());
		Engine *engine = nullptr;
		EXPECT_EQ(kPluginNoGameData, plugin.createInstance(&gobSystem(), &engine));
		EXPECT_EQ(nullptr, engine);
	}
}

TEST(GobEngineStart, TheConfiguredLanguageMapsToTheGameCode) {
	struct Case {
		const char *language; // null: not configured
		int32 platform;
		int16 code;
		int16 reportedMode;
	} cases[] = {
		{ "ru", Common::kPlatformPC, 0, 0x13 },
		{ "jp", Common::kPlatformPC, 2, 0x13 },
		{ "de", Common::kPlatformPC, 1, 0x13 },
		{ "us", Common::kPlatformPC, 5, 0x13 },
		{ "hb", Common::kPlatformPC, 8, 0x13 },
		{ nullptr, Common::kPlatformPC, 2, 0x13 },
	};
	for (const Case &c : cases) {
		TempGameDir dir("gob");
		writeFiles(dir, { "intro.stk", "gob.lic" });
		configureTarget(dir, "gob");
		if (c.language)
			Common::ConfigManager::instance().set("language", c.language, "gobtest");
		GameDriver driver(gobSystem());
		Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
		ASSERT_NE(nullptr, engine) << driver.lastError();
		EXPECT_EQ(c.code, engine->_global->_language) << (c.language ? c.language : "none");
		EXPECT_EQ(c.code, engine->_global->_requestedLanguage);
		EXPECT_EQ(c.reportedMode, engine->_global->_reportedVideoMode);
		driver.endEngine();
	}
}

// The debug channels are the engine's own: a game that ends takes them
// along, so that the next one, of this engine or another, declares its
// own without a warning and lists no channel it lacks.
TEST(GobEngineStart, AnEndedGameTakesItsDebugChannelsAlong) {
	Common::clearEngineDebugLevels();
	testing::internal::CaptureStderr();
	for (int game = 0; game < 2; game++) {
		std::unique_ptr<GobFixture::Rig> rig(new GobFixture::Rig());
		ASSERT_NE(nullptr, rig->engine);
		EXPECT_FALSE(Common::listEngineDebugLevels().empty());
		rig.reset();
		EXPECT_TRUE(Common::listEngineDebugLevels().empty()) << "after game " << game;
	}
	EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("again"));
}

// Every later version starts with its own classes: the logo video plays,
// then the first script draws its box and the game ends with it.
TEST(GobEngineStart, LaterVersionsShowTheLogoVideoAndRunTheirFirstScript) {
	struct Case {
		GobFixture::Version version;
		char totVersion;
		int16 mode;
		int16 surfaceWidth;
	} cases[] = {
		{ GobFixture::kVersion2, '2', 0x13, 320 },
		{ GobFixture::kVersion3, '3', 0x13, 320 },
		{ GobFixture::kBargon, '2', 0x14, 640 },
	};
	enum { kLogoColour = 77 };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		TempGameDir dir("gob");
		GobFixture::StkArchive stk;
		stk.entries.push_back({ "intro.tot", GobFixture::writeTot(boxScript(c.totVersion)), false });
		dir.writeFile("intro.stk", GobFixture::writeStk(stk));
		for (const std::string &name : GobFixture::releaseFiles(c.version))
			dir.writeFile(name, GobFixture::Bytes());
		GobFixture::ImdVideo logo;
		logo.x = 100;
		logo.y = 60;
		logo.width = logo.height = 16;
		for (int i = 0; i < 3; i++)
			logo.frames.push_back(GobFixture::imdPicture(2, GobFixture::Bytes(16 * 16, kLogoColour)));
		dir.writeFile("coktel.imd", GobFixture::writeImd(logo));
		configureTarget(dir, "gob");
		Common::ConfigManager::instance().set("music_driver", "adlib", Common::ConfigManager::kTransientDomain);

		GameDriver driver(gobSystem());
		Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
		ASSERT_NE(nullptr, engine) << driver.lastError();
		const bool bargon = c.version == GobFixture::kBargon;
		EXPECT_EQ(bargon, dynamic_cast<Gob::Draw_Bargon *>(engine->_draw) != nullptr);
		EXPECT_NE(nullptr, dynamic_cast<Gob::Draw_v2 *>(engine->_draw));
		EXPECT_NE(nullptr, dynamic_cast<Gob::Game_v2 *>(engine->_game));
		EXPECT_NE(nullptr, dynamic_cast<Gob::Parse_v2 *>(engine->_parse));
		EXPECT_NE(nullptr, dynamic_cast<Gob::Video_v2 *>(engine->_video));
		EXPECT_NE(nullptr, dynamic_cast<Gob::Scenery_v2 *>(engine->_scenery));
		EXPECT_EQ(c.version == GobFixture::kVersion3, dynamic_cast<Gob::Init_v3 *>(engine->_init) != nullptr);
		EXPECT_EQ(c.version == GobFixture::kVersion3, dynamic_cast<Gob::SaveLoad_v3 *>(engine->_saveLoad) != nullptr);
		EXPECT_NE(nullptr, dynamic_cast<Gob::SaveLoad_v2 *>(engine->_saveLoad));
		// Bargon Attack plays no AdLib music.
		EXPECT_EQ(bargon, engine->_adlib == nullptr);

		bool sawLogo = false, sawBox = false;
		driver.setQuitAction([engine] { engine->_quitRequested = true; });
		driver.setEveryWait([&] {
			TestSystem &sys = driver.system();
			sawLogo = sawLogo || sys.screenPixel(108, 68) == kLogoColour;
			sawBox = sawBox || showsTheBox(sys);
		});
		const GameDriver::Result r = driver.play({}, 20000);
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_TRUE(sawLogo);
		EXPECT_TRUE(sawBox);
		EXPECT_EQ(c.mode, engine->_global->_videoMode);
		EXPECT_EQ(c.surfaceWidth, engine->_video->_surfWidth);
		driver.endEngine();
	}
}

// A later version's entry point is 16 bits: the bytes after it belong to no
// offset, and whatever they hold, the first script runs.
TEST(GobEngineStart, ALaterVersionsFirstScriptRunsWhateverFollowsItsSixteenBitEntryPoint) {
	TempGameDir dir("gob");
	GobFixture::Bytes tot = GobFixture::writeTot(boxScript('2'));
	tot[0x66] = 0xFF;
	tot[0x67] = 0x7F;
	writeFirstScript(dir, '2', tot);
	EXPECT_EXIT(playToTheEnd(dir, showsTheBox), ::testing::ExitedWithCode(0), "");
}

// The play loop warns about a resource table that lies past the end of its
// script and runs the script without resources; the first script is no
// exception. Its header holds everything the start needs.
TEST(GobEngineStart, AFirstScriptWhoseResourceTableLiesPastItsEndRunsWithoutResources) {
	struct Case {
		char version;
		uint32 resourcesAt; // from the end of the script
	} cases[] = { { '1', 0 }, { '1', 0x1000 }, { '2', 1 }, { '2', 0x1000 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(1, c.version) + " " + std::to_string(c.resourcesAt));
		TempGameDir dir("gob");
		GobFixture::Bytes tot = GobFixture::writeTot(boxScript(c.version));
		const uint32 at = (uint32)tot.size() + c.resourcesAt;
		for (int i = 0; i < 4; i++)
			tot[0x34 + i] = (at >> (8 * i)) & 0xFF;
		writeFirstScript(dir, c.version, tot);
		EXPECT_EXIT(playToTheEnd(dir, showsTheBox), ::testing::ExitedWithCode(0), "");
	}
}

// A script whose code starts right after its entry point ends before the
// header's later fields; the play loop reads those as 0 and runs it, the
// first script as any other.
TEST(GobEngineStart, AFirstScriptEndingInsideTheHeaderRunsFromItsEntryPoint) {
	enum { kCodeAt = 0x68 };
	for (char version : { '1', '2' }) {
		SCOPED_TRACE(std::string(1, version));
		TempGameDir dir("gob");
		GobFixture::TotFile intro;
		intro.version = version;
		intro.script = GobFixture::block({ GobFixture::cmd(1, 4, { GobFixture::w16(300) }) });
		const GobFixture::Bytes whole = GobFixture::writeTot(intro);
		GobFixture::Bytes tot(whole.begin(), whole.begin() + kCodeAt);
		tot.insert(tot.end(), whole.begin() + 0x80, whole.begin() + 0x80 + intro.script.size());
		ASSERT_LT(tot.size(), 0x80u);
		for (int i = 0; i < 4; i++) {
			tot[0x30 + i] = 0xFF; // no texts
			tot[0x34 + i] = 0xFF; // no resources
			tot[0x64 + i] = 0;
		}
		// 32 bits in the first version, 16 in the later ones.
		tot[0x64] = kCodeAt;
		writeFirstScript(dir, version, tot);
		EXPECT_EXIT(playToTheEnd(dir, [](TestSystem &) { return true; }), ::testing::ExitedWithCode(0), "");
	}
}

TEST(GobEngineStart, TheConfiguredCdDriveIsOpenedUnlessItIsNegative) {
	struct Case {
		const char *cdrom; // null: not configured (the default 0)
		int opened;
	} cases[] = { { nullptr, 0 }, { "1", 1 }, { "-1", -1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.cdrom ? c.cdrom : "default");
		TempGameDir dir("gob");
		writeFiles(dir, { "intro.stk", "gob.lic" });
		configureTarget(dir, "gob");
		if (c.cdrom)
			Common::ConfigManager::instance().set("cdrom", c.cdrom, "gobtest");
		// A system of its own: the shared one remembers the drive of the
		// games before.
		TestSystem system(320, 200);
		std::unique_ptr<Audio::Mixer> mixer(new Audio::Mixer());
		system.setMixer(mixer.get());
		{
			GameDriver driver(system);
			Gob::GobEngine *engine =
			    static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
			ASSERT_NE(nullptr, engine) << driver.lastError();
			EXPECT_EQ(c.opened, system.openedCDDrive());
			driver.endEngine();
		}
		system.setMixer(nullptr);
	}
}

TEST(GobEngineStart, TheVolumesComeFromTheSettingsAndAMixerNotReadyOnlyWarns) {
	TempGameDir dir("gob");
	configureTarget(dir, "gob");
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("sfx_volume", "100", "gobtest");
	conf.set("music_volume", "50", "gobtest");
	for (bool ready : { true, false }) {
		SCOPED_TRACE(ready);
		TestSystem system(320, 200);
		std::unique_ptr<Audio::Mixer> mixer(new Audio::Mixer());
		mixer->setReady(ready);
		system.setMixer(mixer.get());
		testing::internal::CaptureStderr();
		{
			Gob::GobEngine engine(&system);
			EXPECT_EQ(100, mixer->getVolumeForSoundType(Audio::SFX));
			EXPECT_EQ(50, mixer->getVolumeForSoundType(Audio::Music));
		}
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(!ready, warnings.find("Sound initialization failed.") != std::string::npos) << warnings;
		system.setMixer(nullptr);
	}
}

TEST(GobEngineStart, AnotherLanguageThanAskedForIsNamedOnceAndThenTaken) {
	GobFixture::Rig rig;
	ASSERT_NE(nullptr, rig.engine);
	Gob::Global &global = *rig.engine->_global;
	struct Case {
		int16 language, requested;
		const char *named; // null: no warning
	} cases[] = {
		{ 5, 1, "Using the first language available: English (US)" },
		{ 12, 1, "Using the first language available: English (GB)" },
		{ 3, 3, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.language);
		global._language = c.language;
		global._requestedLanguage = c.requested;
		testing::internal::CaptureStderr();
		rig.engine->validateLanguage();
		rig.engine->validateLanguage();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.language, global._requestedLanguage);
		const char *const unsupported = "Your game version doesn't support the requested language";
		if (!c.named) {
			EXPECT_EQ(std::string::npos, warnings.find(unsupported));
			continue;
		}
		const size_t first = warnings.find(unsupported);
		ASSERT_NE(std::string::npos, first) << warnings;
		EXPECT_EQ(std::string::npos, warnings.find(unsupported, first + 1)) << "once";
		EXPECT_NE(std::string::npos, warnings.find(c.named)) << warnings;
	}
}

TEST(GobEngineStart, ADirectoryWithoutAGameIsToldAndMakesNoComponents) {
	TempGameDir dir("gob");
	configureTarget(dir, "gob");
	TestSystem system(320, 200);
	std::unique_ptr<Audio::Mixer> mixer(new Audio::Mixer());
	system.setMixer(mixer.get());
	std::string shown;
	{
		Gob::GobEngine engine(&system);
		system.setDelayHook([&](uint) {
			if (!shown.empty())
				return;
			shown = messageText();
			if (!shown.empty())
				system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
		});
		EXPECT_EQ(-1, engine.init());
		system.setDelayHook(nullptr);
		EXPECT_EQ(nullptr, engine._global);
		EXPECT_EQ(nullptr, engine._init);
	}
	EXPECT_EQ("No valid games were found in the specified directory.", shown);
	system.setMixer(nullptr);
}

// The state record before init maps the language and the game start
// allocates the variables: what every other component may read first.
TEST(GobEngineStart, TheStateRecordStartsUnsetWithAPrimarySurfaceOfItsOwn) {
	TempGameDir dir("gob");
	configureTarget(dir, "gob");
	Gob::GobEngine engine(&gobSystem());
	Gob::Global global(&engine);
	EXPECT_EQ((int16)0x8000, global._language);
	EXPECT_EQ((int16)0x8000, global._requestedLanguage);
	EXPECT_EQ(nullptr, global._variables);
	EXPECT_EQ(nullptr, global._variableSizes);
	EXPECT_EQ(0, global._videoMode);
	EXPECT_EQ(3, global._recordedVideoMode);
	EXPECT_EQ(2, global._useMouse);
	EXPECT_EQ(16, global._colorCount);
	EXPECT_EQ(10, global._varRecordSize);
	EXPECT_EQ(1, global._speedFactor);
	EXPECT_FALSE(global._setAllPalette);
	EXPECT_EQ(nullptr, global._pPaletteDesc);
	EXPECT_STREQ("", global._resultString);
	ASSERT_NE(nullptr, global._primarySurface);
	EXPECT_EQ(0x13, global._primarySurface->_mode);
	EXPECT_EQ(320, global._primarySurface->_width);
	EXPECT_EQ(200, global._primarySurface->_height);
	EXPECT_TRUE(global._primarySurface->_ownsVidMem);
}

TEST(GobEngineDeathTest, ARowWithoutAVersionBitIsFatalAtInit) {
	TempGameDir dir("gob");
	writeFiles(dir, { "intro.stk", "gob.lic" });
	configureTarget(dir, "gob");
	Gob::GobEngine engine(&gobSystem());
	// The Woodruff rows: found, but no engine version plays them.
	engine._features = 0x08;
	EXPECT_DEATH(engine.initDetected(), "GobEngine::init\\(\\): Unknown version of game engine");
}

TEST(GobEngineDeathTest, UnsupportedVideoModesAreFatal) {
	TempGameDir dir("gob");
	writeFiles(dir, { "intro.stk", "gob.lic" });
	configureTarget(dir, "gob");
	GameDriver driver(gobSystem());
	Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
	ASSERT_NE(nullptr, engine);
	engine->validateVideoMode(0x13);
	engine->validateVideoMode(0x14);
	EXPECT_DEATH(engine->validateVideoMode(0x12), "Video mode 0x12 is not supported!");
}

} // End of anonymous namespace
