/*
 * Tells which release of the game a data file belongs to and offers that knowledge to the program
 * as a plugin. The plugin callbacks and detectGameForTarget pass the same g_params to the
 * detector, which finds the rows of g_rows through it. Creating an instance checks the target's
 * data first and builds the engine afterwards; detectGameForTarget then supplies the engine's
 * language from the matching row. setTestDetectionRow alters what both paths see, because it moves
 * the table's start inside g_params.
 */
#include "engines/touche/detection.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/detector.h"
#include "common/util.h"
#include "engines/touche/touche.h"

namespace Touche {

namespace {

const char *const kGameId = "touche";

const GameIdEntry kGameIds[] = {
	{ "touche", "Touche: The Adventures of the Fifth Musketeer" },
	{ 0, 0 }
};

#define TOUCHE_ROW(md5, size, language, extra, flags) \
	{ "touche", extra, { { "touche.dat", 0, md5, size }, { 0, 0, 0, 0 } }, language, Common::kPlatformPC, flags }

// The releases, one row each; the first answers for an unknown data file
// too. Row 0 is free for a test's own row and ends the table unless one is
// put there.
Common::DetectionEntry g_rows[] = {
	{ 0, 0, { { 0, 0, 0, 0 } }, Common::UNK_LANG, Common::kPlatformUnknown, 0 },
	TOUCHE_ROW("2af0177f8887e3430f345e6b4d8b1414", 26350211, Common::EN_ANY, "", 0),
	TOUCHE_ROW("95967f0b51d2e813e99ca00325098340", 26350190, Common::EN_ANY, "", 0),
	TOUCHE_ROW("1caa20bb4d4fc2ce8eb867b6610082b3", 26558232, Common::FR_FRA, "", 0),
	TOUCHE_ROW("be2ae6454b3325e410946f2322547cd4", 26625537, Common::DE_DEU, "", 0),
	TOUCHE_ROW("64e95ba1decf5a5a60f8fa1840f40c62", 26529523, Common::ES_ESP, "", 0),
	TOUCHE_ROW("1f442331d4b327c3488a9f6ffe9bdd25", 26367792, Common::IT_ITA, "", 0),
	TOUCHE_ROW("ddaed436445b2e77294ed19e8ae4aa2c", 8720683, Common::EN_ANY, "Demo", Common::kDetectionEntryDemo),
	{ 0, 0, { { 0, 0, 0, 0 } }, Common::UNK_LANG, Common::kPlatformUnknown, 0 }
};

#undef TOUCHE_ROW

const Common::FileNameFallbackEntry kFileNameFallbacks[] = {
	{ &g_rows[1], { "touche.dat", 0 } },
	{ 0, { 0 } }
};

// Not const: setTestDetectionRow switches the first field between row 0 and row 1. The table is
// passed as plain bytes, so the entry size in the second field has to stay that of the rows.
Common::DetectionParams g_params = {
	(const byte *)&g_rows[1],
	sizeof(Common::DetectionEntry),
	4096,
	kGameIds,
	0,
	kGameId,
	kFileNameFallbacks,
	0,
	Common::kDetectionFlagAugmentPreferredTarget | Common::kDetectionFlagWarnOnFileNameFallback
};

Common::DetectionEntry g_testRow;
// Owns the characters that the test row's md5 pointer refers to, so it has to live as long as
// g_rows[0] is in use.
Common::String g_testRowMd5;

GameList pluginGameList() {
	return Common::AdvancedDetector::listGameIds(g_params);
}

GameDescriptor pluginFindGame(const char *gameid) {
	return Common::AdvancedDetector::findGameDescriptor(gameid, g_params);
}

GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	return Common::AdvancedDetector::detectAllGames(fslist, g_params);
}

PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	if (!syst || !engine)
		error("Assertion failed %s (%s, %d)", !syst ? "syst" : "TOUCHE", "engines/touche/detection", 117);
	// The order matters: the obsolete id is replaced before the target is verified. On a failed
	// check no engine is created and *engine is left as it was.
	Common::AdvancedDetector::replaceObsoleteGameId(g_params);
	const int result = Common::AdvancedDetector::verifyTargetGameData(g_params);
	if (result != kPluginNoError)
		return (PluginError)result;
	*engine = new ToucheEngine(syst);
	return kPluginNoError;
}

} // End of anonymous namespace

EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "Touche Engine";
	record->_copyright = "Touche: The Adventures of the Fifth Musketeer (C) its authors";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	// The game list is filled in now, at registration, while the three callbacks above are only
	// stored for later calls.
	record->_games = pluginGameList();
	return record;
}

bool detectGameForTarget(ToucheEngine *engine) {
	const Common::DetectionEntry *row = Common::AdvancedDetector::detectBestMatchingGame(g_params);
	if (!row)
		return false;
	// The detector falls back on the file name once the configured language
	// has ruled out the data file's release, and that fallback row is the
	// English one: a target set to a language the data file is not in must
	// not start, English included.
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (conf.hasKey("language")) {
		const int32 language = Common::parseLanguage(conf.get("language"));
		if (language != Common::UNK_LANG && language != row->language)
			return false;
		// A true match of the first release gives this same pointer, so the second search, without
		// language or platform, has to decide. French data with the target set to English arrives
		// here with the English fallback row, finds no English row below and is refused.
		if (language != Common::UNK_LANG && row == g_params.fileNameFallbacks[0].description) {
			const Common::DetectionMatchList unfiltered = Common::AdvancedDetector::detectGame(0, g_params, Common::UNK_LANG, Common::kPlatformUnknown);
			bool inLanguage = false;
			for (uint i = 0; i < unfiltered.size(); ++i)
				if (unfiltered[i]->language == language)
					inLanguage = true;
			if (!inLanguage)
				return false;
		}
	}
	engine->_gameLanguage = row->language;
	return true;
}

void setTestDetectionRow(const char *md5, int32 size, int32 language, int release) {
	if (!md5) {
		g_params.descriptions = (const byte *)&g_rows[1];
		return;
	}
	g_testRowMd5 = md5;
	// g_rows has 9 entries, so release is held to 1 to 7: 0 gives row 1 and 12 gives row 7. Extra
	// text, platform and flags come from that row.
	g_testRow = g_rows[CLIP(release, 1, (int)ARRAYSIZE(g_rows) - 2)];
	g_testRow.files[0].md5 = g_testRowMd5.c_str();
	g_testRow.files[0].fileSize = size;
	g_testRow.language = language;
	g_rows[0] = g_testRow;
	g_params.descriptions = (const byte *)&g_rows[0];
}

} // End of namespace Touche
