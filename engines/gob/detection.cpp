/*
 * Tells which release of which game a directory holds and passes the answer to the engine. The
 * tables list known releases by archive checksum and size, with a second set of rows chosen by
 * file names alone. One parameter block joins them for the shared detector, which the plugin
 * functions call to list, find and verify games. The engine object is created first; detectGame
 * then queries the detector itself and copies the start script, features, language and platform
 * from the matching row. Each Gob row begins with the detector's own entry type, which is what
 * lets the two sides exchange row pointers.
 */
#include "engines/gob/detection.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "engines/gob/gob.h"

namespace Gob {

namespace {

// The ids used by the release rows, with their display names; the null pair ends the list.
const GameIdEntry kGameIds[] = {
	{ "gob", "Gob engine game" },
	{ "gob1", "Gobliiins" },
	{ "gob1cd", "Gobliiins CD" },
	{ "gob2", "Gobliins 2" },
	{ "gob2cd", "Gobliins 2 CD" },
	{ "gob3", "Goblins Quest 3" },
	{ "gob3cd", "Goblins Quest 3 CD" },
	{ "bargon", "Bargon Attack" },
	{ "ween", "Ween: The Prophecy" },
	{ "woodruff", "The Bizarre Adventures of Woodruff and the Schnibble" },
	{ 0, 0 }
};

// Maps old per-game ids to "gob". The unknown platform means that the old id implies none. The ids
// also remain in kGameIds, because release rows still use them.
const Common::ObsoleteGameIdEntry kObsoleteGameIds[] = {
	{ "gob1", "gob", Common::kPlatformUnknown },
	{ "gob2", "gob", Common::kPlatformUnknown },
	{ 0, 0, Common::kPlatformUnknown }
};

// Rows whose data checksum nobody has recorded yet: no MD5 digest is this
// text, so they never match by checksum (a null checksum would match any
// file of that name and shadow the file-name fallback).
const char *const kUnknownChecksum = "unknown checksum";

const int32 kNoLanguage = Common::UNK_LANG;

// Checksums cover only the first 5000 bytes of a file, so archives that differ later on share a
// digest and need another test, such as the size. A size of -1 leaves the size unchecked.
enum {
	kDemo = Common::kDetectionEntryDemo,
	kAnySize = -1,
	kMd5Bytes = 5000
};

const int32 kDos = Common::kPlatformPC;
const int32 kAmiga = Common::kPlatformAmiga;
const int32 kAtari = Common::kPlatformAtariST;
const int32 kMac = Common::kPlatformMacintosh;

// Builds one row: the detector's entry in the inner braces, then the engine's own features and
// start script. A file list has to be passed as a GOB_STK or GOB_FILES2 call, whose parentheses
// protect its commas; a bare braced list would be split into several macro arguments.
#define GOB_ROW_FILES(id, extra, files, language, platform, flags, features, start) \
	{ { id, extra, files, language, platform, flags }, features, start }
// The all-zero entry ends the file list, here and in GOB_FILES2.
#define GOB_STK(md5, size) { { "intro.stk", 0, md5, size }, { 0, 0, 0, 0 } }
// For releases that one archive cannot identify, so that a second file has to match as well.
#define GOB_FILES2(name1, md51, size1, name2, md52, size2) \
	{ { name1, 0, md51, size1 }, { name2, 0, md52, size2 }, { 0, 0, 0, 0 } }
#define GOB_ROW(id, extra, md5, size, language, platform, flags, features, start) \
	GOB_ROW_FILES(id, extra, GOB_STK(md5, size), language, platform, flags, features, start)
// Neither checksum nor size is known, so the row records that a release exists but cannot be
// matched by its data.
#define GOB_PLAIN(id, extra, language, platform, features) \
	GOB_ROW(id, extra, kUnknownChecksum, kAnySize, language, platform, 0, features, "intro")
// The size is known but the checksum is not. Both are compared, so a right size alone does not
// make the row match.
#define GOB_SIZED(id, extra, size, language, platform, features) \
	GOB_ROW(id, extra, kUnknownChecksum, size, language, platform, 0, features, "intro")
// Takes the start script as an argument, since some demos begin with "usa" or "show" and not
// "intro".
#define GOB_DEMO(id, extra, size, language, platform, features, start) \
	GOB_ROW(id, extra, kUnknownChecksum, size, language, platform, kDemo, features, start)

// Digests used by more than one row. The five v1.000 CD rows differ only in language, so the
// checksum cannot choose between them. The Bargon digest appears once with any size and once with
// size 3181825, and the row for any size comes first; a file that fits the second therefore fits
// both.
const char *const kGob1CD1000 = "2fbf4b5b82bbaee87eb45d4404c28998";
const char *const kGob1CD102 = "8bd873137b6831c896ee8ad217a6a398";
const char *const kBargonDos = "da3c54be18ab73fbdb32db24624a9c23";
const char *const kGob2Dos = "b45b984ee8017efd6ea965b9becd4d66";

// The releases in the order the detector prefers them.
const GOBGameDescription kGameDescriptions[] = {
	GOB_ROW("gob1", "EGA", "c65e9cc8ba23a38456242e1f2b1caad4", kAnySize, kNoLanguage, kDos, 0, 0x41, "intro"),
	GOB_PLAIN("gob1", "EGA", Common::RU_RUS, kDos, 0x41),
	GOB_PLAIN("gob1", "VGA", kNoLanguage, kDos, 0x01),
	GOB_ROW("gob1cd", "v1.000", kGob1CD1000, kAnySize, Common::EN_USA, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.000", kGob1CD1000, kAnySize, Common::DE_DEU, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.000", kGob1CD1000, kAnySize, Common::FR_FRA, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.000", kGob1CD1000, kAnySize, Common::IT_ITA, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.000", kGob1CD1000, kAnySize, Common::ES_ESP, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.02", kGob1CD102, kAnySize, Common::EN_USA, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.02", kGob1CD102, kAnySize, Common::DE_DEU, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.02", kGob1CD102, kAnySize, Common::FR_FRA, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.02", kGob1CD102, kAnySize, Common::IT_ITA, kDos, 0, 0x21, "intro"),
	GOB_ROW("gob1cd", "v1.02", kGob1CD102, kAnySize, Common::ES_ESP, kDos, 0, 0x21, "intro"),
	GOB_DEMO("gob1", "Demo", kAnySize, kNoLanguage, kAmiga, 0x01, "intro"),
	GOB_DEMO("gob1", "Interactive Demo", kAnySize, kNoLanguage, kDos, 0x01, "intro"),
	GOB_PLAIN("gob1", "", Common::EN_ANY, kMac, 0x01),
	GOB_PLAIN("gob1", "", Common::DE_DEU, kMac, 0x01),
	GOB_PLAIN("gob1", "", Common::FR_FRA, kMac, 0x01),
	GOB_PLAIN("gob1", "", Common::IT_ITA, kMac, 0x01),
	GOB_PLAIN("gob1", "", Common::ES_ESP, kMac, 0x01),
	// 20
	GOB_PLAIN("gob2", "", Common::FR_FRA, kDos, 0x02),
	GOB_SIZED("gob2", "", 829232, Common::ES_ESP, kDos, 0x02),
	GOB_ROW("gob2", "", kGob2Dos, kAnySize, Common::EN_GRB, kDos, 0, 0x02, "intro"),
	// The Macintosh release shares its archive's checksum with the British
	// one; only its music file tells them apart.
	GOB_ROW_FILES("gob2", "",
		GOB_FILES2("intro.stk", kGob2Dos, 828443,
			"musmac1.mid", "7f96f491448c7a001b32df89cf8d2af2", 1658),
		kNoLanguage, kMac, 0, 0x02, "intro"),
	GOB_PLAIN("gob2", "", Common::EN_USA, kDos, 0x02),
	GOB_PLAIN("gob2", "", Common::DE_DEU, kDos, 0x02),
	GOB_PLAIN("gob2", "", Common::RU_RUS, kDos, 0x02),
	GOB_PLAIN("gob2", "", Common::DE_DEU, kAmiga, 0x02),
	GOB_PLAIN("gob2", "", Common::DE_DEU, kDos, 0x02),
	GOB_SIZED("gob2", "", 554680, Common::FR_FRA, kAtari, 0x02),
	// 30
	GOB_PLAIN("gob2cd", "v1.000", Common::EN_USA, kDos, 0x22),
	GOB_PLAIN("gob2cd", "v1.02", Common::EN_ANY, kDos, 0x22),
	GOB_PLAIN("gob2cd", "v1.02", Common::DE_DEU, kDos, 0x22),
	GOB_PLAIN("gob2cd", "v1.02", Common::FR_FRA, kDos, 0x22),
	GOB_PLAIN("gob2cd", "v1.02", Common::IT_ITA, kDos, 0x22),
	GOB_PLAIN("gob2cd", "v1.02", Common::ES_ESP, kDos, 0x22),
	GOB_DEMO("gob2", "Non-Interactive Demo", kAnySize, kNoLanguage, kDos, 0x02, "usa"),
	GOB_DEMO("gob2", "Interactive Demo", kAnySize, kNoLanguage, kDos, 0x02, "intro"),
	GOB_DEMO("gob2", "Interactive Demo", kAnySize, kNoLanguage, kDos, 0x02, "intro"),
	GOB_PLAIN("ween", "", Common::EN_GRB, kDos, 0x02),
	// 40
	GOB_SIZED("ween", "", 7117568, Common::EN_USA, kDos, 0x02),
	GOB_SIZED("ween", "", 7014426, Common::ES_ESP, kDos, 0x02),
	GOB_SIZED("ween", "", 456570, Common::EN_GRB, kAmiga, 0x02),
	GOB_SIZED("ween", "", 458192, Common::DE_DEU, kAmiga, 0x02),
	GOB_SIZED("ween", "", 457719, Common::FR_FRA, kAmiga, 0x02),
	GOB_SIZED("ween", "", 459458, Common::FR_FRA, kAmiga, 0x02),
	GOB_PLAIN("ween", "", Common::FR_FRA, kAtari, 0x02),
	GOB_PLAIN("ween", "", Common::FR_FRA, kDos, 0x02),
	GOB_PLAIN("ween", "", Common::DE_DEU, kDos, 0x02),
	GOB_DEMO("ween", "Demo", kAnySize, kNoLanguage, kDos, 0x02, "show"),
	// 50
	GOB_DEMO("ween", "Demo", kAnySize, Common::EN_USA, kDos, 0x02, "show"),
	GOB_ROW("bargon", "", kBargonDos, kAnySize, kNoLanguage, kDos, 0, 0x10, "intro"),
	GOB_SIZED("bargon", "", 262109, Common::FR_FRA, kAtari, 0x10),
	GOB_SIZED("bargon", "", 3181890, Common::ES_ESP, kDos, 0x10),
	GOB_ROW("bargon", "", kBargonDos, 3181825, Common::DE_DEU, kDos, 0, 0x10, "intro"),
	GOB_PLAIN("gob3", "", kNoLanguage, kDos, 0x04),
	GOB_PLAIN("gob3", "", Common::EN_USA, kDos, 0x04),
	GOB_PLAIN("gob3", "", Common::DE_DEU, kDos, 0x04),
	GOB_PLAIN("gob3", "", Common::FR_FRA, kDos, 0x04),
	GOB_SIZED("gob3", "", 159402, Common::IT_ITA, kDos, 0x04),
	// 60
	GOB_PLAIN("gob3", "", Common::RU_RUS, kDos, 0x04),
	GOB_PLAIN("gob3", "", kNoLanguage, kDos, 0x04),
	GOB_ROW("gob3", "", kUnknownChecksum, kAnySize, Common::EN_GRB, kAmiga, 0, 0x04, "menu"),
	GOB_ROW("gob3", "", kUnknownChecksum, kAnySize, Common::DE_DEU, kAmiga, 0, 0x04, "menu"),
	GOB_PLAIN("gob3cd", "v1.000", Common::EN_USA, kDos, 0x24),
	GOB_PLAIN("gob3cd", "v1.02", Common::EN_ANY, kDos, 0x24),
	GOB_PLAIN("gob3cd", "v1.02", Common::DE_DEU, kDos, 0x24),
	GOB_PLAIN("gob3cd", "v1.02", Common::FR_FRA, kDos, 0x24),
	GOB_PLAIN("gob3cd", "v1.02", Common::IT_ITA, kDos, 0x24),
	GOB_PLAIN("gob3cd", "v1.02", Common::ES_ESP, kDos, 0x24),
	// 70
	GOB_DEMO("gob3", "Interactive Demo", kAnySize, Common::FR_FRA, kDos, 0x04, "intro"),
	GOB_DEMO("gob3", "Interactive Demo 2", kAnySize, Common::FR_FRA, kDos, 0x04, "intro"),
	GOB_DEMO("gob3", "Non-interactive Demo", kAnySize, kNoLanguage, kDos, 0x04, "intro"),
	GOB_DEMO("gob3", "Interactive Demo 3", 395561, Common::EN_ANY, kDos, 0x04, "intro"),
	// Woodruff is recognised, but no engine version plays it.
	GOB_SIZED("woodruff", "", 20296390, kNoLanguage, kDos, 0x08),
	GOB_SIZED("woodruff", "", 20298108, Common::EN_USA, kDos, 0x08),
	GOB_SIZED("woodruff", "", 20296422, Common::DE_DEU, kDos, 0x08),
	{ { 0, 0, { { 0, 0, 0, 0 } }, Common::UNK_LANG, Common::kPlatformUnknown, 0 }, 0, 0 }
};

// The file list is empty because these rows are reached through kFileNameFallbacks and not by
// checksum. Language stays unknown and the platform is set to DOS.
#define GOB_FALLBACK(id, extra, features) \
	{ { id, extra, { { 0, 0, 0, 0 } }, kNoLanguage, kDos, 0 }, features, "intro" }

// The entries of kFileNameFallbacks point here by index, so a row inserted in the middle would
// shift every later reference. The features repeat those of the release table, such as 0x24 for
// gob3cd.
const GOBGameDescription kFallbackRows[] = {
	GOB_FALLBACK("gob1", "unknown", 0x01),
	GOB_FALLBACK("gob1cd", "unknown", 0x21),
	GOB_FALLBACK("gob2", "unknown", 0x02),
	GOB_FALLBACK("gob2cd", "unknown", 0x22),
	GOB_FALLBACK("bargon", "", 0x10),
	GOB_FALLBACK("gob3", "unknown", 0x04),
	GOB_FALLBACK("gob3cd", "unknown", 0x24)
};

// File names that hint at a game when no checksum matches. Every list contains intro.stk, so only
// the other names tell games apart. A directory with intro.stk, disk2.stk and disk3.stk fits both
// gob2 lists, which share one row and so give the same answer. Each list ends with 0, and the
// table ends with a null row pointer.
const Common::FileNameFallbackEntry kFileNameFallbacks[] = {
	{ &kFallbackRows[0].desc, { "intro.stk", "disk1.stk", "disk2.stk", "disk3.stk", "disk4.stk", 0 } },
	{ &kFallbackRows[1].desc, { "intro.stk", "gob.lic", 0 } },
	{ &kFallbackRows[2].desc, { "intro.stk", 0 } },
	{ &kFallbackRows[2].desc, { "intro.stk", "disk2.stk", "disk3.stk", 0 } },
	{ &kFallbackRows[3].desc, { "intro.stk", "gobnew.lic", 0 } },
	{ &kFallbackRows[4].desc, { "intro.stk", "scaa.imd", "scba.imd", "scbf.imd", 0 } },
	{ &kFallbackRows[5].desc, { "intro.stk", "imd.itk", 0 } },
	{ &kFallbackRows[6].desc, { "intro.stk", "mus_gob3.lic", 0 } },
	{ 0, { 0 } }
};

// The values are positional and must follow the field order of DetectionParams. The release table
// goes in as bytes with the size of a Gob row as its stride, because Gob rows are longer than the
// detector's entries; a wrong stride would make the second row unreadable.
const Common::DetectionParams kDetectionParams = {
	(const byte *)&kGameDescriptions[0],
	sizeof(GOBGameDescription),
	kMd5Bytes,
	kGameIds,
	kObsoleteGameIds,
	"gob",
	kFileNameFallbacks,
	0,
	Common::kDetectionFlagAugmentPreferredTarget
};

GameList pluginGameList() {
	return Common::AdvancedDetector::listGameIds(kDetectionParams);
}

GameDescriptor pluginFindGame(const char *gameid) {
	return Common::AdvancedDetector::findGameDescriptor(gameid, kDetectionParams);
}

GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	return Common::AdvancedDetector::detectAllGames(fslist, kDetectionParams);
}

// On failure the detector's error code is returned and *engine is left untouched; on success the
// caller receives a newly allocated engine. The matched row is not passed on, so detectGame has to
// look it up again.
PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	assert(syst);
	assert(engine);
	// Runs before the check so that verification already sees the current id in place of an old
	// one.
	Common::AdvancedDetector::replaceObsoleteGameId(kDetectionParams);
	const int result = Common::AdvancedDetector::verifyTargetGameData(kDetectionParams);
	if (result != kPluginNoError)
		return (PluginError)result;
	*engine = new GobEngine(syst);
	return kPluginNoError;
}

} // End of anonymous namespace

// The table includes its all-zero end row; gameDescriptionCount gives the number of real rows.
const GOBGameDescription *gameDescriptions() {
	return kGameDescriptions;
}

int gameDescriptionCount() {
	// One is taken off for the end row, so valid indexes run from 0 to the count minus one.
	return (int)(sizeof(kGameDescriptions) / sizeof(kGameDescriptions[0])) - 1;
}

// Returns a new record on each call, owned by the caller. The function pointers are the way to
// reach the plugin functions from outside, as these have internal linkage.
EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "Gob Engine";
	record->_copyright = "The Gob games (C) their authors";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	record->_games = pluginGameList();
	return record;
}

// Returns false before any member is set when no row matches, so the members then keep their old
// values.
bool GobEngine::detectGame() {
	const Common::DetectionEntry *row = Common::AdvancedDetector::detectBestMatchingGame(kDetectionParams);
	if (!row)
		return false;
	// Every row the detector hands back starts a Gob row, in the table or in
	// the fallback rows.
	const GOBGameDescription *gob = (const GOBGameDescription *)row;
	// A row without a start script falls back to "intro"; a base of "show" gives "show.tot".
	Common::String start = gob->startTotBase ? gob->startTotBase : "intro";
	_startTot = start + ".tot";
	_features = gob->features;
	// Language and platform come from the row, so a row without a language leaves the engine with
	// UNK_LANG.
	_language = row->language;
	_platform = row->platform;
	return true;
}

} // End of namespace Gob
