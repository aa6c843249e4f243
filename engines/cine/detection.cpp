/*
 * Tells the detector which releases the engine knows and connects the engine to the plugin system.
 * The table pairs a detection entry, with file names and MD5 sums, with the game type and features
 * that the engine asks for later. The plugin functions hand g_params to the shared
 * AdvancedDetector; once an engine exists, its init calls detectGameForTarget to find its row and
 * keep it as the game description. Tests can put a row of their own in front of the table.
 */
#include "engines/cine/detection.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/debug.h"
#include "common/str.h"
#include "engines/cine/cine.h"

namespace Cine {

namespace {

const char *const kEngineId = "cine";

// The first id stands for the engine as a whole, the others for its two games; the null row ends
// the list.
const GameIdEntry kGameIds[] = {
	{ "cine", "Cinematique evo.1 engine game" },
	{ "fw", "Future Wars" },
	{ "os", "Operation Stealth" },
	{ 0, 0 }
};

// Targets saved under the ids fw or os are moved to cine, on whatever platform.
const Common::ObsoleteGameIdEntry kObsoleteIds[] = {
	{ "fw", "cine", Common::kPlatformUnknown },
	{ "os", "cine", Common::kPlatformUnknown },
	{ 0, 0, Common::kPlatformUnknown }
};

const uint32 kDemo = Common::kDetectionEntryDemo;

// One file identifies the release. The -1 leaves the file size unchecked, and the zero entry ends
// the file list.
#define ROW1(id, extra, file, md5, language, platform, flags, type, features) \
	{ { id, extra, { { file, 0, md5, -1 }, { 0, 0, 0, 0 } }, language, platform, flags }, type, features }
// For releases that one file can't tell apart: the two Spanish Operation Stealth rows share the
// sum of procs1, and only sds1 marks the one with GFeature_CD.
#define ROW2(id, extra, file1, md51, file2, md52, language, platform, flags, type, features) \
	{ { id, extra, { { file1, 0, md51, -1 }, { file2, 0, md52, -1 }, { 0, 0, 0, 0 } }, language, platform, flags }, type, features }
// The null game id is what stops a walk through the table.
#define END_ROW { { 0, 0, { { 0, 0, 0, 0 } }, Common::UNK_LANG, Common::kPlatformUnknown, 0 }, 0, 0 }

// Row 0 is free for a test's own row and ends the table unless one is put
// there.
CineGameEntry g_rows[] = {
	END_ROW,
	ROW1("fw", "", "part01", "61d003202d301c29dd399acfb1354310", Common::EN_ANY, Common::kPlatformPC, 0, GType_FW, 0),
	ROW1("fw", "", "part01", "91d7271155520eae6915a9dd2dac120c", Common::EN_ANY, Common::kPlatformPC, 0, GType_FW, 0),
	ROW1("fw", "", "part01", "f5e98fcca3fb5e7afa284c81c39d8b14", Common::DE_DEU, Common::kPlatformPC, 0, GType_FW, GFeature_AltFont),
	ROW1("fw", "", "part01", "570109f965c7f53984b98c83d86eb206", Common::ES_ESP, Common::kPlatformPC, 0, GType_FW, GFeature_AltFont),
	ROW1("fw", "", "part01", "5d1acb97abe9591f9008e00d07add95a", Common::FR_FRA, Common::kPlatformPC, 0, GType_FW, 0),
	ROW1("fw", "", "part01", "57afd280b598b4180fda6689fbedc4b8", Common::EN_ANY, Common::kPlatformAmiga, 0, GType_FW, 0),
	ROW1("fw", "", "part01", "3a87a913e0e33963a48a7f822ca0eb0e", Common::DE_DEU, Common::kPlatformAmiga, 0, GType_FW, GFeature_AltFont),
	ROW1("fw", "", "part01", "5ad0007ccd5f7b3dd6b15ea7f281f9e1", Common::ES_ESP, Common::kPlatformAmiga, 0, GType_FW, 0),
	ROW1("fw", "", "part01", "460f2da8793bc581a2d4b6fc19ccb5ae", Common::FR_FRA, Common::kPlatformAmiga, 0, GType_FW, 0),
	ROW1("fw", "", "part01", "1c8e5207743172134409ac58860021af", Common::IT_ITA, Common::kPlatformAmiga, 0, GType_FW, 0),
	ROW2("fw", "Demo", "demo", "0f50767cd964e302d3af0ba2528df8c4", "demo.prc", "d2ac3a743d288359c63644ea7071edae",
	     Common::EN_ANY, Common::kPlatformAmiga, kDemo, GType_FW, 0),
	ROW1("fw", "", "part01", "36050db13af57e462ca1adc4df99de4e", Common::EN_ANY, Common::kPlatformAtariST, 0, GType_FW, 0),
	ROW1("fw", "", "part01", "ef245573b7dab0d4825ceb98e37cef4d", Common::FR_FRA, Common::kPlatformAtariST, 0, GType_FW, 0),
	ROW1("os", "256 colors", "procs00", "d6752e7d25924cb866b61eb7cb0c8b56", Common::EN_GRB, Common::kPlatformPC, 0, GType_OS, 0),
	ROW1("os", "", "procs1", "d8c3a9d05a63e4cfa801826a7063a126", Common::EN_USA, Common::kPlatformPC, 0, GType_OS, 0),
	ROW1("os", "256 colors", "procs00", "862a75d76fb7fffec30e52be9ad1c474", Common::EN_USA, Common::kPlatformPC, 0, GType_OS, GFeature_CD),
	ROW1("os", "", "procs1", "39b91ae35d1297ce0a76a1a803ca1593", Common::DE_DEU, Common::kPlatformPC, 0, GType_OS, 0),
	ROW1("os", "", "procs1", "74c2dabd9d212525fca8875a5f6d8994", Common::ES_ESP, Common::kPlatformPC, 0, GType_OS, 0),
	ROW2("os", "256 colors", "procs1", "74c2dabd9d212525fca8875a5f6d8994", "sds1", "75443ba39cdc95667e07d7118e5c151c",
	     Common::ES_ESP, Common::kPlatformPC, 0, GType_OS, GFeature_CD),
	ROW1("os", "256 colors", "procs00", "f143567f08cfd1a9b1c9a41c89eadfef", Common::FR_FRA, Common::kPlatformPC, 0, GType_OS, 0),
	ROW1("os", "", "procs1", "da066e6b8dd93f2502c2a3755f08dc12", Common::IT_ITA, Common::kPlatformPC, 0, GType_OS, 0),
	ROW1("os", "", "procs0", "a9da5531ead0ebf9ad387fa588c0cbb0", Common::EN_GRB, Common::kPlatformAmiga, 0, GType_OS, 0),
	ROW1("os", "alt", "procs0", "8a429ced2f4acff8a15ae125174042e8", Common::EN_GRB, Common::kPlatformAmiga, 0, GType_OS, 0),
	ROW1("os", "", "procs0", "d5f27e33fc29c879f36f15b86ccfa58c", Common::EN_USA, Common::kPlatformAmiga, 0, GType_OS, 0),
	ROW1("os", "", "procs0", "8b7dce249821d3a62b314399c4334347", Common::DE_DEU, Common::kPlatformAmiga, 0, GType_OS, 0),
	ROW1("os", "", "procs0", "35fc295ddd0af9da932d256ba799a4b0", Common::ES_ESP, Common::kPlatformAmiga, 0, GType_OS, 0),
	ROW1("os", "", "procs0", "d4ea4a97e01fa67ea066f9e785050ed2", Common::FR_FRA, Common::kPlatformAmiga, 0, GType_OS, 0),
	ROW1("os", "Demo", "demo", "8d3a750d1c840b1b1071e42f9e6f6aa2", Common::EN_GRB, Common::kPlatformAmiga, kDemo, GType_OS, GFeature_Demo),
	ROW1("os", "", "procs0", "1501d5ae364b2814a33ed19347c3fcae", Common::EN_GRB, Common::kPlatformAtariST, 0, GType_OS, 0),
	ROW1("os", "", "procs0", "2148d25de3219dd4a36580ca735d0afa", Common::FR_FRA, Common::kPlatformAtariST, 0, GType_OS, 0),
	END_ROW
};

#undef ROW1
#undef ROW2
#undef END_ROW

// The detector sees the rows as plain bytes and steps by sizeof(CineGameEntry), which works
// because the detection entry is the first member of each row. The list starts at row 1, as row 0
// would end it at once while unused.
Common::DetectionParams g_params = {
	(const byte *)&g_rows[1],
	sizeof(CineGameEntry),
	5000,
	kGameIds,
	kObsoleteIds,
	kEngineId,
	0,
	0,
	Common::kDetectionFlagAugmentPreferredTarget
};

// Owns the text of the test row's sum, since the row itself stores just a pointer.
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

// Old ids are replaced before the data is verified, so that the check runs with the current id. On
// an error the engine pointer isn't written; on success the caller receives a new engine that has
// no game description until its init runs.
PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	if (!syst)
		error("Assertion failed syst (%s, %d)", "engines/cine/detection", 520);
	if (!engine)
		error("Assertion failed CINE (%s, %d)", "engines/cine/detection", 521);
	Common::AdvancedDetector::replaceObsoleteGameId(g_params);
	const int result = Common::AdvancedDetector::verifyTargetGameData(g_params);
	if (result != kPluginNoError)
		return (PluginError)result;
	*engine = new CineEngine(syst);
	return kPluginNoError;
}

} // End of anonymous namespace

// The record comes from new and passes to the caller. Its game list is filled here, while finding,
// detecting and creating go through the stored functions when asked for.
EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "Cinematique evo 1 engine";
	record->_copyright = "Future Wars & Operation Stealth (C) Delphine Software";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	record->_games = pluginGameList();
	return record;
}

// Without a match the description becomes null and the result is false, on which CineEngine::init
// shows its error and gives up.
bool detectGameForTarget(CineEngine *engine) {
	const Common::DetectionEntry *row = Common::AdvancedDetector::detectBestMatchingGame(g_params);
	// Every row starts with its detection entry, so the row is the release.
	engine->setGameDescription((const CineGameEntry *)row);
	return row != 0;
}

const CineGameEntry *detectionTable() {
	// Skips the row kept for tests, so callers see the same table whether or not a test row is
	// set.
	return &g_rows[1];
}

// Puts a test release in front of the real ones, or takes it out again when md5 is null. With row
// 0 filled, the detector starts there and runs on into row 1, so the real releases can still
// match.
void setTestDetectionRow(const char *md5, int32 gameType, int32 language, int32 platform, uint32 features) {
	if (!md5) {
		// Row 0 may keep its old contents, because the list starts behind it again.
		g_params.descriptions = (const byte *)&g_rows[1];
		return;
	}
	// The sum is copied before its pointer goes into the row, so the caller's string may go away
	// afterwards.
	g_testRowMd5 = md5;
	CineGameEntry &row = g_rows[0];
	// Copies the first row of the wanted game as a pattern for id, file name and flags: row 1 is
	// Future Wars with part01, row 14 Operation Stealth with procs00. A row added or removed
	// before row 14 shifts that index. Both patterns name a single file, so replacing the sum of
	// file 0 is enough.
	row = g_rows[gameType == GType_FW ? 1 : 14];
	row.entry.files[0].md5 = g_testRowMd5.c_str();
	row.entry.language = language;
	row.entry.platform = platform;
	row.gameType = gameType;
	row.features = features;
	g_params.descriptions = (const byte *)&g_rows[0];
}

} // End of namespace Cine
