/*
 * Recognises the three games by the checksum of one file per table row and creates the engine that
 * fits. Each row pairs the shared detector's description with the flags an engine receives, and
 * g_params hands the table to AdvancedDetector, which does the matching. registerPlugin()
 * publishes the list, find, detect and create functions as the plugin's entry points. The table is
 * shared mutable state: setTestChecksum() rewrites checksums in place, which changes later
 * detections.
 */
#include "engines/kyra/detection.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"

#include <string.h>

namespace Kyra {

namespace {

// A null pair ends the list, since g_params passes no count.
const GameIdEntry kGameIds[] = {
	{ "kyra1", "The Legend of Kyrandia" },
	{ "kyra2", "The Legend of Kyrandia: The Hand of Fate" },
	{ "kyra3", "The Legend of Kyrandia: Malcolm's Revenge" },
	{ 0, 0 }
};

enum {
	// The checksums cover the first megabyte of the file.
	kDetectionBytes = 1048576
};

// The variant flags keep language and platform at -1: engine creation takes
// them from the row's own columns.
#define KYRA_ROW(id, extra, file, md5, language, platform, rowFlags, demo, altShape, speech, doubleRes, game) \
	{ { id, extra, { { file, 0, md5, -1 }, { 0, 0, 0, 0 } }, language, platform, rowFlags }, \
	  { -1, -1, demo, altShape, speech, doubleRes, game } }

// The null game id marks the end of the table for the detector and is what setTestChecksum()
// skips.
#define KYRA_END_ROW { { 0, 0, { { 0, 0, 0, 0 } }, Common::UNK_LANG, Common::kPlatformUnknown, 0 }, { -1, -1, false, false, false, false, 0 } }

using namespace Common;

// Not const, because setTestChecksum() swaps the md5 pointers. Some rows share file and checksum
// and differ in language, such as the three for FATE.PAK, so a checksum alone does not always
// settle the language.
KyraGameDescription g_rows[] = {
	KYRA_ROW("kyra1", "", "GEMCUT.EMC", "3c244298395520bb62b5edfe41688879", EN_ANY, kPlatformPC, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "GEMCUT.EMC", "796e44863dd22fa635b042df1bf16673", EN_ANY, kPlatformPC, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "GEMCUT.EMC", "abf8eb360e79a6c2a837751fbd4d3d24", FR_FRA, kPlatformPC, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "GEMCUT.EMC", "6018e1dfeaca7fe83f8d0b00eb0dd049", DE_DEU, kPlatformPC, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "GEMCUT.EMC", "f0b276781f47c130f423ec9679fe9ed9", DE_DEU, kPlatformPC, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "GEMCUT.EMC", "8909b41596913b3f5deaf3c9f1017b01", ES_ESP, kPlatformPC, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "GEMCUT.EMC", "747861d2a9c643c59fdab570df5b9093", ES_ESP, kPlatformPC, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "GEMCUT.EMC", "ef08c8c237ee1473fd52578303fc36df", IT_ITA, kPlatformPC, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "GEMCUT.PAK", "2bd1da653eaefd691e050e4a9eb68a64", EN_ANY, kPlatformAmiga, 0, false, false, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "TWMUSIC.PAK", "e53bca3a3e3fb49107d59463ec387a59", EN_ANY, kPlatformFMTowns, 0, false, true, false, false, kGameKyra1),
	KYRA_ROW("kyra1", "", "TWMUSIC.PAK", "e53bca3a3e3fb49107d59463ec387a59", JA_JPN, kPlatformFMTowns, 0, false, true, false, true, kGameKyra1),
	KYRA_ROW("kyra1", "CD", "GEMCUT.PAK", "fac399fe62f98671e56a005c5e94e39f", EN_ANY, kPlatformPC, 0, false, true, true, false, kGameKyra1),
	KYRA_ROW("kyra1", "CD", "GEMCUT.PAK", "230f54e6afc007ab4117159181a1c722", DE_DEU, kPlatformPC, 0, false, true, true, false, kGameKyra1),
	KYRA_ROW("kyra1", "CD", "GEMCUT.PAK", "b037c41768b652a040360ffa3556fd2a", FR_FRA, kPlatformPC, 0, false, true, true, false, kGameKyra1),
	KYRA_ROW("kyra1", "Demo", "DEMO1.WSA", "fb722947d94897512b13b50cc84fd648", EN_ANY, kPlatformPC, kDetectionEntryDemo, true, false, false, false, kGameKyra1),
	KYRA_ROW("kyra2", "", "FATE.PAK", "28cbad1c5bf06b2d3825ae57d760d032", EN_ANY, kPlatformPC, 0, false, false, false, false, kGameKyra2),
	KYRA_ROW("kyra2", "", "FATE.PAK", "28cbad1c5bf06b2d3825ae57d760d032", DE_DEU, kPlatformPC, 0, false, false, false, false, kGameKyra2),
	KYRA_ROW("kyra2", "", "FATE.PAK", "28cbad1c5bf06b2d3825ae57d760d032", FR_FRA, kPlatformPC, 0, false, false, false, false, kGameKyra2),
	KYRA_ROW("kyra2", "Demo", "GENERAL.PAK", "35825783e5b60755fd520360079f9c15", EN_ANY, kPlatformPC, kDetectionEntryDemo, true, false, false, false, kGameKyra2),
	KYRA_ROW("kyra3", "", "ONETIME.PAK", "3833ff312757b8e6147f464cca0a6587", EN_ANY, kPlatformPC, 0, false, false, true, false, kGameKyra3),
	KYRA_ROW("kyra3", "", "ONETIME.PAK", "3833ff312757b8e6147f464cca0a6587", DE_DEU, kPlatformPC, 0, false, false, true, false, kGameKyra3),
	KYRA_ROW("kyra3", "", "ONETIME.PAK", "3833ff312757b8e6147f464cca0a6587", FR_FRA, kPlatformPC, 0, false, false, true, false, kGameKyra3),
	KYRA_END_ROW
};

#undef KYRA_ROW
#undef KYRA_END_ROW

// The rows travel as raw bytes with their size as the stride. The detector knows just the
// DetectionEntry at the start of each, so desc must remain the first member of
// KyraGameDescription; pluginCreateInstance() relies on the same layout when it casts the result
// back.
Common::DetectionParams g_params = {
	(const byte *)&g_rows[0],
	sizeof(KyraGameDescription),
	kDetectionBytes,
	kGameIds,
	0,
	0,
	0,
	0,
	0
};

// Holds the characters that swapped md5 pointers refer to, so it has to outlive the swap.
Common::String g_testMd5;
// For each row, the table's own checksum while a test one stands in for it, otherwise null. Static
// storage makes all entries start as null.
const char *g_originalMd5[sizeof(g_rows) / sizeof(g_rows[0])];

GameList pluginGameList() {
	return Common::AdvancedDetector::listGameIds(g_params);
}

GameDescriptor pluginFindGame(const char *gameid) {
	return Common::AdvancedDetector::findGameDescriptor(gameid, g_params);
}

GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	return Common::AdvancedDetector::detectAllGames(fslist, g_params);
}

// Combines the best matching row with the user's configuration. When no row matches, *engine is
// left untouched, so a caller has to look at the returned code first.
PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	const Common::String gameid = Common::ConfigManager::instance().get("gameid");
	const KyraGameDescription *row = (const KyraGameDescription *)Common::AdvancedDetector::detectBestMatchingGame(g_params);
	if (!row)
		return kPluginNoGameData;

	// A copy, so that the overrides below do not alter the table.
	GameVariantFlags flags = row->flags;
	flags.lang = row->desc.language;
	flags.platform = row->desc.platform;
	const int32 platform = Common::parsePlatform(Common::ConfigManager::instance().get("platform"));
	// A configured platform wins over the row's, whereas a configured language merely fills in for
	// a row without one. An English PC row with Amiga configured gives an English Amiga engine.
	if (platform != Common::kPlatformUnknown)
		flags.platform = platform;
	if (flags.lang == Common::UNK_LANG) {
		const int32 language = Common::parseLanguage(Common::ConfigManager::instance().get("language"));
		if (language != Common::UNK_LANG)
			flags.lang = language;
	}

	// The class follows the configured game id, ignoring case, and not the row's game field.
	// error() does not return, so kPluginNoError implies that an engine was made.
	if (gameid.equalsIgnoreCase("kyra1"))
		*engine = new KyraEngine_v1(syst, flags);
	else if (gameid.equalsIgnoreCase("kyra2"))
		*engine = new KyraEngine_v2(syst, flags);
	else if (gameid.equalsIgnoreCase("kyra3"))
		*engine = new KyraEngine_v3(syst, flags);
	else
		error("Kyra engine created with invalid gameid");
	return kPluginNoError;
}

} // End of anonymous namespace

EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "Zuvevo zi Zezedivu Vizazo";
	record->_copyright = "The Legend of Kyrandia games (C) their authors";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	// The list is built once here; the other entries are function pointers that run when the
	// caller needs them.
	record->_games = pluginGameList();
	return record;
}

const KyraGameDescription *detectionTable() {
	return &g_rows[0];
}

// Every call first undoes the previous one, so swaps do not pile up: after replacing A by B, a
// call for C puts A back and then looks for C.
void setTestChecksum(const char *releaseMd5, const char *fixtureMd5) {
	const int rows = (int)(sizeof(g_rows) / sizeof(g_rows[0]));
	for (int i = 0; i < rows; ++i) {
		if (!g_rows[i].desc.gameid)
			continue;
		Common::DetectionFileEntry &file = g_rows[i].desc.files[0];
		// This has to precede the comparison below, which must see the row's own checksum and not
		// an earlier test's.
		if (g_originalMd5[i])
			file.md5 = g_originalMd5[i];
		g_originalMd5[i] = 0;
		if (releaseMd5 && fixtureMd5 && !strcmp(file.md5, releaseMd5)) {
			// Keeping the pointer is enough, because the table's checksums are string literals
			// that live as long as the program.
			g_originalMd5[i] = file.md5;
			g_testMd5 = fixtureMd5;
			file.md5 = g_testMd5.c_str();
		}
	}
}

} // End of namespace Kyra
