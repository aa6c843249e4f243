#ifndef COMMON_CODES_H
#define COMMON_CODES_H

// The languages, platforms and render modes that game versions come in.
// The short codes are what the configuration, the command line and the
// detection tables store; the ids are what the code compares.

#include "common/types.h"
#include "common/str.h"

namespace Common {

enum Language {
	ZH_TWN = 0,
	CZ_CZE = 1,
	NL_NLD = 2,
	EN_ANY = 3,
	EN_GRB = 4,
	EN_USA = 5,
	FR_FRA = 6,
	DE_DEU = 7,
	HB_ISR = 8,
	IT_ITA = 9,
	JA_JPN = 10,
	KO_KOR = 11,
	NB_NOR = 12,
	PL_POL = 13,
	PT_BRA = 14,
	RU_RUS = 15,
	ES_ESP = 16,
	SE_SWE = 17,

	UNK_LANG = -1
};

enum Platform {
	kPlatformPC = 0,
	kPlatformAmiga = 1,
	kPlatformAtariST = 2,
	kPlatformMacintosh = 3,
	kPlatformFMTowns = 4,
	kPlatformWindows = 5,
	kPlatformNES = 6,
	kPlatformC64 = 7,
	kPlatformLinux = 8,
	kPlatformAcorn = 9,
	kPlatformSegaCD = 10,
	kPlatform3DO = 11,
	kPlatformPCEngine = 12,
	kPlatformApple2GS = 13,

	kPlatformUnknown = -1
};

enum RenderMode {
	kRenderDefault = 0,
	kRenderEGA = 1,
	kRenderCGA = 2,
	kRenderHercG = 3,
	kRenderHercA = 4,
	kRenderAmiga = 5
};

struct LanguageRow {
	const char *code;
	const char *description;
	int32 id;
};

struct PlatformRow {
	const char *code;
	const char *altCode;
	const char *abbrev;
	const char *description;
	int32 id;
};

struct RenderModeRow {
	const char *code;
	const char *description;
	int32 id;
};

// Each table ends with a row whose code is null; the option dialogs walk
// them up to that row.
extern const LanguageRow g_languageTable[];
extern const PlatformRow g_platformTable[];
extern const RenderModeRow g_renderModeTable[];

// Null for an id without a row.
const char *getLanguageCode(int32 id);
const char *getLanguageDescription(int32 id);
// Case-insensitive; UNK_LANG for an empty or unknown code.
int32 parseLanguage(const String &str);

// Null for an id without a row.
const char *getPlatformCode(int32 id);
const char *getPlatformAbbrev(int32 id);
// "Default" for an id without a row.
const char *getPlatformDescription(int32 id);
// Accepts the code, the alternative code or the abbreviation ignoring case,
// and the old numeric settings "1", "2" and "3"; kPlatformUnknown otherwise.
int32 parsePlatform(const String &str);

// Null for an id without a row, the default mode included.
const char *getRenderModeCode(int32 id);
const char *getRenderModeDescription(int32 id);
// Case-insensitive; kRenderDefault for an empty or unknown code.
int32 parseRenderMode(const String &str);

} // End of namespace Common

#endif
