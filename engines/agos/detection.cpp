/*
 * Tells the launcher which AGOS games exist, recognises a game folder by its files and creates the
 * matching engine. registerPlugin hands out the entry points; the listing and searching ones pass
 * the shared g_params to the AdvancedDetector, with rows filtered from kReleases unless
 * useDetectionTable has set others. Starting a game takes two separate steps: pluginCreateInstance
 * picks the engine class from the configured game id alone, and detectGameForTarget finds the
 * exact release and stores its row in that engine. The tables of ids, classes and releases use the
 * same id strings and have to be kept in step.
 */
#include "engines/agos/detection.h"

#include "base/plugins.h"
#include "common/array.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "engines/agos/agos.h"

#define ConfMan Common::ConfigManager::instance()

namespace AGOS {

namespace {

// Each id here needs a row in kEngineClasses as well, or pluginCreateInstance stops with an error
// for a game the launcher offers. The row of zeros ends the list.
const GameIdEntry kGameIds[] = {
	{ "elvira1", "Elvira - Mistress of the Dark" },
	{ "elvira2", "Elvira II - The Jaws of Cerberus" },
	{ "waxworks", "Waxworks" },
	{ "simon1", "Simon the Sorcerer 1" },
	{ "simon2", "Simon the Sorcerer 2" },
	{ "feeble", "The Feeble Files" },
	{ "dimp", "Demon in my Pocket" },
	{ "jumble", "Jumble" },
	{ "puzzle", "NoPatience" },
	{ "swampy", "Swampy Adventures" },
	{ 0, 0 }
};

// Maps ids that carry a platform or an edition to a current id and a platform. simon1amiga and
// simon1cd32 both become simon1 on the Amiga, so the edition is lost from the id. kEngineClasses
// knows only the current ids, so an old one has to be translated before pluginCreateInstance
// compares it.
const Common::ObsoleteGameIdEntry kObsoleteGameIds[] = {
	{ "simon1acorn", "simon1", Common::kPlatformAcorn },
	{ "simon1amiga", "simon1", Common::kPlatformAmiga },
	{ "simon1cd32", "simon1", Common::kPlatformAmiga },
	{ "simon1demo", "simon1", Common::kPlatformPC },
	{ "simon1dos", "simon1", Common::kPlatformPC },
	{ "simon1talkie", "simon1", Common::kPlatformPC },
	{ "simon1win", "simon1", Common::kPlatformWindows },
	{ "simon2dos", "simon2", Common::kPlatformPC },
	{ "simon2talkie", "simon2", Common::kPlatformPC },
	{ "simon2mac", "simon2", Common::kPlatformMacintosh },
	{ "simon2win", "simon2", Common::kPlatformWindows },
	{ 0, 0, 0 }
};

// Which game each id creates.
struct EngineClassEntry {
	const char *gameid;
	AGOSEngine *(*create)(OSystem *syst);
};

// A table cannot hold the address of a constructor, so each engine class gets a plain function
// instead. All of them share one signature, and the result is a new object that the caller owns.
template<class T>
AGOSEngine *createEngine(OSystem *syst) {
	return new T(syst);
}

// The four puzzle games share one class; the game id in the release row, such as kGameIdDimp,
// tells them apart later. The search stops at the first match, so a repeated id would never be
// reached.
const EngineClassEntry kEngineClasses[] = {
	{ "elvira1", createEngine<AGOSEngine_Elvira1> },
	{ "elvira2", createEngine<AGOSEngine_Elvira2> },
	{ "waxworks", createEngine<AGOSEngine_Waxworks> },
	{ "simon1", createEngine<AGOSEngine_Simon1> },
	{ "simon2", createEngine<AGOSEngine_Simon2> },
	{ "feeble", createEngine<AGOSEngine_Feeble> },
	{ "dimp", createEngine<AGOSEngine_PuzzlePack> },
	{ "jumble", createEngine<AGOSEngine_PuzzlePack> },
	{ "puzzle", createEngine<AGOSEngine_PuzzlePack> },
	{ "swampy", createEngine<AGOSEngine_PuzzlePack> },
	{ 0, 0 }
};

// An entry holds a name, a file type, a checksum and a size, where -1 means that the size is not
// checked. F leaves the checksum null, and a single F among its files is enough to keep a row out
// of recognisableReleases.
#define F(name, type) { name, type, 0, -1 }
#define FM(name, type, md5) { name, type, md5, -1 }
// The flags come third here but last in the inner structure. The entry of zeros put after the
// files ends the list, and rowHasChecksums relies on it to stop.
#define ROW(gameid, extra, flags, language, platform, type, id, features, ...) \
	{ { gameid, extra, { __VA_ARGS__, { 0, 0, 0, 0 } }, language, platform, flags }, type, id, features }

const uint32 kDemo = Common::kDetectionEntryDemo;

// These file lists are expanded only where a row uses them, so F has to stay defined until the end
// of kReleases. The Atari ST and PC lists for Elvira 1 differ only in the name of the game
// database.
#define E1_ST_FILES F("gamest", kFileGameDatabase), F("icon.dat", kFileIcons), F("start", kFileStart), F("tbllist", kFileTableList)
#define E1_PC_FILES F("gamepc", kFileGameDatabase), F("icon.dat", kFileIcons), F("start", kFileStart), F("tbllist", kFileTableList)
// The database name is the one file that changes with the platform: gameamiga, gamest or gamepc.
#define E2_FILES(db) F(db, kFileGameDatabase), F("icon.dat", kFileIcons), F("menus.dat", kFileMenus), F("start", kFileStart), \
	F("stripped.txt", kFileStrip), F("tbllist", kFileTableList)
// Longer than the Elvira 2 list by roomslst and xtbllist. The Amiga row spells out its own files,
// as it has icon.pkd and no roomslst.
#define WW_PC_FILES F("gamepc", kFileGameDatabase), F("icon.dat", kFileIcons), F("menus.dat", kFileMenus), F("roomslst", kFileRoomsList), \
	F("start", kFileStart), F("stripped.txt", kFileStrip), F("tbllist", kFileTableList), F("xtbllist", kFileXTableList)
#define S1_ACORN_CD_FILES F("data", kFileBundle), F("gamebase", kFileGameDatabase), F("icondata", kFileIcons), \
	F("stripped", kFileStrip), F("tbllist", kFileTableList)
#define S1_AMIGA_FILES F("gameamiga", kFileGameDatabase), F("icon.pkd", kFileIcons), F("stripped.txt", kFileStrip), F("tbllist", kFileTableList)
// Eight PC floppy rows name these same four files, so names alone cannot tell an English release
// from a Russian or a French one; that takes checksums.
#define S1_PC_FILES F("gamepc", kFileGameDatabase), F("icon.dat", kFileIcons), F("stripped.txt", kFileStrip), F("tbllist", kFileTableList)
// The other four names are those of the floppy list, so simon.gme is what sets a CD release apart.
#define S1_CD_FILES F("gamepc", kFileGameDatabase), F("icon.dat", kFileIcons), F("simon.gme", kFileBundle), \
	F("stripped.txt", kFileStrip), F("tbllist", kFileTableList)
// Floppy releases pass game32 and CD releases gsptr30; both list the bundle.
#define S2_FILES(db) F(db, kFileGameDatabase), F("icon.dat", kFileIcons), F("simon2.gme", kFileBundle), \
	F("stripped.txt", kFileStrip), F("tbllist", kFileTableList)
// The start file is save.999 here, where the Amiga and Macintosh rows name setup and add a
// graphics file.
#define FF_WIN_FILES F("game22", kFileGameDatabase), F("save.999", kFileStart), F("tbllist", kFileTableList)

using namespace Common;

// Every known release. Only the rows whose files all carry checksums can be
// recognised; the others wait for theirs.
const AGOSGameDescription kReleases[] = {
	ROW("elvira1", "Demo", kDemo, EN_ANY, kPlatformAmiga, kGameTypeElvira1, kGameIdElvira1, 0xC6,
		F("agos.mdf", kFileMenus), F("englishdemo", kFileGameDatabase), F("icon.dat", kFileIcons)),
	ROW("elvira1", "Floppy", 0, EN_ANY, kPlatformAmiga, kGameTypeElvira1, kGameIdElvira1, 0x46,
		F("gameamiga", kFileGameDatabase), F("icon.dat", kFileIcons), F("start", kFileStart)),
	ROW("elvira1", "Demo", kDemo, EN_ANY, kPlatformAtariST, kGameTypeElvira1, kGameIdElvira1, 0xC2,
		F("991.out", 0), F("992.out", 0), F("993.out", 0)),
	ROW("elvira1", "Floppy", 0, EN_ANY, kPlatformAtariST, kGameTypeElvira1, kGameIdElvira1, 0x46, E1_ST_FILES),
	ROW("elvira1", "Floppy", 0, FR_FRA, kPlatformAtariST, kGameTypeElvira1, kGameIdElvira1, 0x46, E1_ST_FILES),
	ROW("elvira1", "Floppy", 0, EN_ANY, kPlatformPC, kGameTypeElvira1, kGameIdElvira1, 0x02,
		FM("gamepc", kFileGameDatabase, "a49e132a1f18306dd5d1ec2fe435e178"),
		FM("icon.dat", kFileIcons, "fda48c9da7f3e72d0313e2f5f760fc45"),
		FM("start", kFileStart, "69fb4f12108b39ae659f108cad4d3efe"),
		FM("tbllist", kFileTableList, "319f6b227c7822a551f57d24e70f8149")),
	ROW("elvira1", "Floppy", 0, DE_DEU, kPlatformPC, kGameTypeElvira1, kGameIdElvira1, 0x02, E1_PC_FILES),
	ROW("elvira1", "Floppy", 0, FR_FRA, kPlatformPC, kGameTypeElvira1, kGameIdElvira1, 0x02, E1_PC_FILES),

	ROW("elvira2", "Floppy", 0, EN_ANY, kPlatformAmiga, kGameTypeElvira2, kGameIdElvira2, 0x46, E2_FILES("gameamiga")),
	ROW("elvira2", "Floppy", 0, FR_FRA, kPlatformAmiga, kGameTypeElvira2, kGameIdElvira2, 0x46, E2_FILES("gameamiga")),
	ROW("elvira2", "Floppy", 0, EN_ANY, kPlatformAtariST, kGameTypeElvira2, kGameIdElvira2, 0x46, E2_FILES("gamest")),
	ROW("elvira2", "Floppy", 0, FR_FRA, kPlatformAtariST, kGameTypeElvira2, kGameIdElvira2, 0x46, E2_FILES("gamest")),
	ROW("elvira2", "Floppy", 0, EN_ANY, kPlatformPC, kGameTypeElvira2, kGameIdElvira2, 0x02, E2_FILES("gamepc")),
	ROW("elvira2", "Floppy", 0, EN_ANY, kPlatformPC, kGameTypeElvira2, kGameIdElvira2, 0x02, E2_FILES("gamepc")),
	ROW("elvira2", "Floppy", 0, DE_DEU, kPlatformPC, kGameTypeElvira2, kGameIdElvira2, 0x02, E2_FILES("gamepc")),
	ROW("elvira2", "Floppy", 0, FR_FRA, kPlatformPC, kGameTypeElvira2, kGameIdElvira2, 0x02, E2_FILES("gamepc")),
	ROW("elvira2", "Floppy", 0, ES_ESP, kPlatformPC, kGameTypeElvira2, kGameIdElvira2, 0x02, E2_FILES("gamepc")),

	ROW("waxworks", "Floppy", 0, EN_ANY, kPlatformAmiga, kGameTypeWaxworks, kGameIdWaxworks, 0x4E,
		F("gameamiga", kFileGameDatabase), F("icon.pkd", kFileIcons), F("menus.dat", kFileMenus), F("start", kFileStart),
		F("stripped.txt", kFileStrip), F("tbllist", kFileTableList), F("xtbllist", kFileXTableList)),
	ROW("waxworks", "Demo", kDemo, EN_ANY, kPlatformPC, kGameTypeWaxworks, kGameIdWaxworks, 0x82,
		F("demo", kFileGameDatabase), F("icon.dat", kFileIcons), F("menus.dat", kFileMenus)),
	ROW("waxworks", "Floppy", 0, EN_ANY, kPlatformPC, kGameTypeWaxworks, kGameIdWaxworks, 0x02, WW_PC_FILES),
	ROW("waxworks", "Floppy", 0, ES_ESP, kPlatformPC, kGameTypeWaxworks, kGameIdWaxworks, 0x02, WW_PC_FILES),

	ROW("simon1", "Floppy", 0, EN_ANY, kPlatformAcorn, kGameTypeSimon1, kGameIdSimon1Acorn, 0x02,
		F("gamebase.dat", kFileGameDatabase), F("icondata.dat", kFileIcons), F("stripped.dat", kFileStrip), F("tbllist.dat", kFileTableList)),
	ROW("simon1", "CD Demo", kDemo, EN_ANY, kPlatformAcorn, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_ACORN_CD_FILES),
	ROW("simon1", "CD", 0, EN_ANY, kPlatformAcorn, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_ACORN_CD_FILES),
	ROW("simon1", "ECS Floppy", 0, EN_ANY, kPlatformAmiga, kGameTypeSimon1, kGameIdSimon1Amiga, 0x66, S1_AMIGA_FILES),
	ROW("simon1", "ECS Demo", kDemo, EN_ANY, kPlatformAmiga, kGameTypeSimon1, kGameIdSimon1Amiga, 0x6E, S1_AMIGA_FILES),
	ROW("simon1", "AGA Floppy", 0, EN_ANY, kPlatformAmiga, kGameTypeSimon1, kGameIdSimon1Amiga, 0x46, S1_AMIGA_FILES),
	ROW("simon1", "AGA Floppy", 0, FR_FRA, kPlatformAmiga, kGameTypeSimon1, kGameIdSimon1Amiga, 0x46, S1_AMIGA_FILES),
	ROW("simon1", "AGA Floppy", 0, DE_DEU, kPlatformAmiga, kGameTypeSimon1, kGameIdSimon1Amiga, 0x46, S1_AMIGA_FILES),
	ROW("simon1", "CD32", 0, EN_ANY, kPlatformAmiga, kGameTypeSimon1, kGameIdSimon1CD32, 0x43, S1_AMIGA_FILES),
	ROW("simon1", "CD32", 0, EN_ANY, kPlatformAmiga, kGameTypeSimon1, kGameIdSimon1CD32, 0x43, S1_AMIGA_FILES),
	ROW("simon1", "Floppy Demo", kDemo, EN_ANY, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x82,
		F("gdemo", kFileGameDatabase), F("icon.dat", kFileIcons), F("stripped.txt", kFileStrip), F("tbllist", kFileTableList)),
	ROW("simon1", "Floppy", 0, EN_ANY, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x02, S1_PC_FILES),
	ROW("simon1", "Floppy", 0, RU_RUS, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x02, S1_PC_FILES),
	ROW("simon1", "Floppy", 0, EN_ANY, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x02, S1_PC_FILES),
	ROW("simon1", "Floppy", 0, RU_RUS, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x02, S1_PC_FILES),
	ROW("simon1", "Floppy", 0, FR_FRA, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x02, S1_PC_FILES),
	ROW("simon1", "Floppy", 0, DE_DEU, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x02, S1_PC_FILES),
	ROW("simon1", "Floppy", 0, IT_ITA, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x02, S1_PC_FILES),
	ROW("simon1", "Floppy", 0, ES_ESP, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Dos, 0x02, S1_PC_FILES),
	ROW("simon1", "CD Demo", kDemo, EN_ANY, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01,
		F("simon.gme", kFileBundle), F("gamepc", kFileGameDatabase), F("icon.dat", kFileIcons), F("stripped.txt", kFileStrip),
		F("tbllist", kFileTableList)),
	ROW("simon1", "CD", 0, EN_ANY, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, EN_ANY, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, RU_RUS, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, FR_FRA, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, DE_DEU, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, HB_ISR, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, IT_ITA, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, IT_ITA, kPlatformWindows, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, ES_ESP, kPlatformPC, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, EN_ANY, kPlatformWindows, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),
	ROW("simon1", "CD", 0, DE_DEU, kPlatformWindows, kGameTypeSimon1, kGameIdSimon1Talkie, 0x01, S1_CD_FILES),

	ROW("simon2", "Floppy", 0, EN_ANY, kPlatformPC, kGameTypeSimon2, kGameIdSimon2, 0x00, S2_FILES("game32")),
	ROW("simon2", "Floppy", 0, RU_RUS, kPlatformPC, kGameTypeSimon2, kGameIdSimon2, 0x00, S2_FILES("game32")),
	ROW("simon2", "Floppy", 0, DE_DEU, kPlatformPC, kGameTypeSimon2, kGameIdSimon2, 0x00, S2_FILES("game32")),
	ROW("simon2", "Floppy", 0, IT_ITA, kPlatformPC, kGameTypeSimon2, kGameIdSimon2, 0x00, S2_FILES("game32")),
	ROW("simon2", "CD Demo", kDemo, EN_ANY, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD Demo", kDemo, DE_DEU, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, EN_ANY, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, EN_ANY, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, FR_FRA, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, DE_DEU, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, DE_DEU, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, HB_ISR, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, IT_ITA, kPlatformWindows, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, ES_ESP, kPlatformPC, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, CZ_CZE, kPlatformWindows, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, EN_ANY, kPlatformWindows, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, FR_FRA, kPlatformWindows, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, DE_DEU, kPlatformWindows, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),
	ROW("simon2", "CD", 0, PL_POL, kPlatformWindows, kGameTypeSimon2, kGameIdSimon2Talkie, 0x01, S2_FILES("gsptr30")),

	ROW("feeble", "CD", 0, EN_ANY, kPlatformAmiga, kGameTypeFeeble, kGameIdFeeble, 0x13,
		F("game22", kFileGameDatabase), F("gfxindex.dat", kFileGraphics), F("setup", kFileStart), F("tbllist", kFileTableList)),
	ROW("feeble", "CD", 0, DE_DEU, kPlatformAmiga, kGameTypeFeeble, kGameIdFeeble, 0x13,
		F("game22", kFileGameDatabase), F("gfxindex.dat", kFileGraphics), F("setup", kFileStart), F("tbllist", kFileTableList)),
	ROW("feeble", "CD", 0, EN_ANY, kPlatformMacintosh, kGameTypeFeeble, kGameIdFeeble, 0x13,
		F("game22", kFileGameDatabase), F("graphics.vga", kFileGraphics), F("setup", kFileStart), F("tbllist", kFileTableList)),
	ROW("feeble", "CD", 0, FR_FRA, kPlatformMacintosh, kGameTypeFeeble, kGameIdFeeble, 0x13,
		F("game22", kFileGameDatabase), F("graphics.vga", kFileGraphics), F("setup", kFileStart), F("tbllist", kFileTableList)),
	ROW("feeble", "CD", 0, DE_DEU, kPlatformMacintosh, kGameTypeFeeble, kGameIdFeeble, 0x13,
		F("game22", kFileGameDatabase), F("graphics.vga", kFileGraphics), F("setup", kFileStart), F("tbllist", kFileTableList)),
	ROW("feeble", "CD", 0, ES_ESP, kPlatformMacintosh, kGameTypeFeeble, kGameIdFeeble, 0x13,
		F("game22", kFileGameDatabase), F("graphics.vga", kFileGraphics), F("setup", kFileStart), F("tbllist", kFileTableList)),
	ROW("feeble", "2CD", 0, EN_ANY, kPlatformWindows, kGameTypeFeeble, kGameIdFeeble, 0x03, FF_WIN_FILES),
	ROW("feeble", "4CD", 0, EN_ANY, kPlatformWindows, kGameTypeFeeble, kGameIdFeeble, 0x03, FF_WIN_FILES),
	ROW("feeble", "4CD", 0, FR_FRA, kPlatformWindows, kGameTypeFeeble, kGameIdFeeble, 0x03, FF_WIN_FILES),
	ROW("feeble", "4CD", 0, DE_DEU, kPlatformWindows, kGameTypeFeeble, kGameIdFeeble, 0x03, FF_WIN_FILES),
	ROW("feeble", "4CD", 0, IT_ITA, kPlatformWindows, kGameTypeFeeble, kGameIdFeeble, 0x03, FF_WIN_FILES),
	ROW("feeble", "4CD", 0, ES_ESP, kPlatformWindows, kGameTypeFeeble, kGameIdFeeble, 0x03, FF_WIN_FILES),

	ROW("dimp", "CD", 0, EN_ANY, kPlatformWindows, kGameTypePuzzlePack, kGameIdDimp, 0x03,
		FM("Gdimp", kFileGameDatabase, "0b1e89ae1dc2e012b7fa7a987b4ac42a")),
	ROW("jumble", "CD", 0, EN_ANY, kPlatformWindows, kGameTypePuzzlePack, kGameIdJumble, 0x03, F("Gjumble", kFileGameDatabase)),
	ROW("puzzle", "CD", 0, EN_ANY, kPlatformWindows, kGameTypePuzzlePack, kGameIdPuzzle, 0x03, F("Gpuzzle", kFileGameDatabase)),
	ROW("swampy", "CD", 0, EN_ANY, kPlatformWindows, kGameTypePuzzlePack, kGameIdSwampy, 0x03, F("Gswampy", kFileGameDatabase)),
	ROW("swampy", "CD", 0, DE_DEU, kPlatformWindows, kGameTypePuzzlePack, kGameIdSwampy, 0x03, F("Gswampy", kFileGameDatabase)),
	ROW("swampy", "CD", 0, ES_ESP, kPlatformWindows, kGameTypePuzzlePack, kGameIdSwampy, 0x03, F("Gswampy", kFileGameDatabase)),

	{ { 0, 0, { { 0, 0, 0, 0 } }, UNK_LANG, kPlatformUnknown, 0 }, 0, 0, 0 }
};

#undef F
#undef FM
#undef ROW

// One file with a null or empty checksum fails the whole row. A row that lists no files would
// pass, as the loop finds nothing to object to.
bool rowHasChecksums(const AGOSGameDescription &row) {
	for (int f = 0; row.desc.files[f].fileName; f++) {
		if (!row.desc.files[f].md5 || !row.desc.files[f].md5[0])
			return false;
	}
	return true;
}

// The releases the detector can tell apart, built once.
const Common::Array<AGOSGameDescription> &recognisableReleases() {
	// Filled on the first call and then left alone. g_params keeps a bare pointer to the first
	// element, so adding rows later could move the storage and leave that pointer dangling.
	static Common::Array<AGOSGameDescription> rows;
	if (rows.empty()) {
		const AGOSGameDescription *row = kReleases;
		for (; row->desc.gameid; row++) {
			// With kReleases as it stands two rows pass, the English PC floppy of Elvira 1 and
			// Demon in my Pocket, so the array ends up with three entries, the closing row
			// included.
			if (rowHasChecksums(*row))
				rows.push_back(*row);
		}
		// After the loop, row points at the closing row of zeros. It is copied too, because the
		// detector walks the rows until it meets a null game id. It also means that element 0
		// exists even if no release passes, and that the array is not built a second time.
		rows.push_back(*row);
	}
	return rows;
}

// The pointer to the rows starts as null and is set by detectionParams or useDetectionTable. The
// row size is passed because the detector knows only the common part of a row and has to step over
// the AGOS fields behind it. The flag at the end lets it extend the suggested target name with
// details such as platform and language.
Common::DetectionParams g_params = {
	0,
	sizeof(AGOSGameDescription),
	5000,
	kGameIds,
	kObsoleteGameIds,
	0,
	0,
	0,
	Common::kDetectionFlagAugmentPreferredTarget
};

const Common::DetectionParams &detectionParams() {
	// Only a null pointer is filled in, so a table set earlier by useDetectionTable is kept. The
	// detector calls here take their parameters from this function and not from g_params, so they
	// never see the null.
	if (!g_params.descriptions)
		g_params.descriptions = (const byte *)&recognisableReleases()[0];
	return g_params;
}

GameList pluginGameList() {
	return Common::AdvancedDetector::listGameIds(detectionParams());
}

GameDescriptor pluginFindGame(const char *gameid) {
	return Common::AdvancedDetector::findGameDescriptor(gameid, detectionParams());
}

GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	return Common::AdvancedDetector::detectAllGames(fslist, detectionParams());
}

// Looks at the configured game id, not at the files, and does not search for the release itself.
// *engine is written only when an id matches; case makes no difference.
PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	if (!engine)
		error("Assertion failed %s (%s, %d)", "engine", "engines/agos/detection", 1);
	const Common::String &gameid = ConfMan.get("gameid");
	for (const EngineClassEntry *entry = kEngineClasses; entry->gameid; entry++) {
		if (gameid.equalsIgnoreCase(entry->gameid)) {
			*engine = entry->create(syst);
			return kPluginNoError;
		}
	}
	// error() does not come back, so the return below only completes the function.
	error("AGOS engine created with invalid gameid");
	return kPluginNoError;
}

} // End of anonymous namespace

// The record is new on each call and passes to the caller. Its function pointers are the way for
// outside code to reach the entry points, which have no name beyond this source.
EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "AGOS";
	record->_copyright = "AGOS (C) its authors";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	// Listing the games goes through detectionParams, so the release rows are already built at
	// registration.
	record->_games = pluginGameList();
	return record;
}

// Gives the whole table, with the rows that lack checksums; the detector normally sees only the
// filtered copy.
const AGOSGameDescription *releaseTable() {
	return kReleases;
}

// The rows are neither copied nor filtered, so those without checksums take part too. They must
// end with a row whose game id is null and must outlive each engine whose _gameDescription points
// into them. Passing null brings back the filtered table.
void useDetectionTable(const AGOSGameDescription *rows) {
	g_params.descriptions = rows ? (const byte *)rows : (const byte *)&recognisableReleases()[0];
}

// Needs an engine that already exists. When nothing matches, its _gameDescription becomes null and
// the result is false, so the caller has to test the result before using the description.
bool detectGameForTarget(AGOSEngine *engine) {
	const Common::DetectionEntry *row = Common::AdvancedDetector::detectBestMatchingGame(detectionParams());
	// The cast from the common part back to the whole row holds because desc is the first member
	// of AGOSGameDescription. The engine gets a pointer into the detection table, not a copy.
	engine->_gameDescription = (const AGOSGameDescription *)row;
	return row != 0;
}

} // End of namespace AGOS
