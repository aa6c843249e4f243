/*
 * Translates between the short codes, the readable descriptions and the numeric ids by linear
 * search through three constant tables. Each table is closed by a row with a null code, and every
 * search stops there. The templates in the anonymous namespace do the searching for whichever row
 * type they get, and the public functions choose the table and decide what a miss returns.
 * Platforms need loops of their own, since a row there has three names and a miss still yields a
 * description.
 */
#include "common/codes.h"

namespace Common {

const LanguageRow g_languageTable[] = {
	{"zh", "Chinese (Taiwan)", ZH_TWN},
	{"cz", "Czech", CZ_CZE},
	{"nl", "Dutch", NL_NLD},
	{"en", "English", EN_ANY},
	{"gb", "English (GB)", EN_GRB},
	{"us", "English (US)", EN_USA},
	{"fr", "French", FR_FRA},
	{"de", "German", DE_DEU},
	{"hb", "Hebrew", HB_ISR},
	{"it", "Italian", IT_ITA},
	{"jp", "Japanese", JA_JPN},
	{"kr", "Korean", KO_KOR},
	// The description is Latin-1: the a with ring is the single byte 0xE5.
	{"nb", "Norwegian Bokm\xE5l", NB_NOR},
	{"pl", "Polish", PL_POL},
	{"br", "Portuguese", PT_BRA},
	{"ru", "Russian", RU_RUS},
	{"es", "Spanish", ES_ESP},
	{"se", "Swedish", SE_SWE},
	{0, 0, UNK_LANG}
};

const PlatformRow g_platformTable[] = {
	{"2gs", "2gs", "2gs", "Apple IIgs", kPlatformApple2GS},
	{"3do", "3do", "3do", "3DO", kPlatform3DO},
	{"acorn", "acorn", "acorn", "Acorn", kPlatformAcorn},
	{"amiga", "ami", "amiga", "Amiga", kPlatformAmiga},
	{"atari", "atari-st", "st", "Atari ST", kPlatformAtariST},
	{"c64", "c64", "c64", "Commodore 64", kPlatformC64},
	{"pc", "dos", "ibm", "DOS", kPlatformPC},
	{"fmtowns", "towns", "fm", "FM-TOWNS", kPlatformFMTowns},
	{"linux", "linux", "linux", "Linux", kPlatformLinux},
	{"macintosh", "mac", "mac", "Macintosh", kPlatformMacintosh},
	{"pce", "pce", "pce", "PC-Engine", kPlatformPCEngine},
	{"nes", "nes", "nes", "NES", kPlatformNES},
	{"segacd", "segacd", "sega", "SegaCD", kPlatformSegaCD},
	{"windows", "win", "win", "Windows", kPlatformWindows},
	{0, 0, 0, "Default", kPlatformUnknown}
};

// The end row's id is kRenderDefault, but the searches test the code first and never match that
// row. Asking for the code of kRenderDefault therefore gives null.
const RenderModeRow g_renderModeTable[] = {
	{"hercGreen", "Hercules Green", kRenderHercG},
	{"hercAmber", "Hercules Amber", kRenderHercA},
	{"cga", "CGA", kRenderCGA},
	{"ega", "EGA", kRenderEGA},
	{"amiga", "Amiga", kRenderAmiga},
	{0, 0, kRenderDefault}
};

namespace {

// The loop condition reads the code before the id is compared, so an id such as -1 that stands
// only in an end row counts as not found.
template<typename Row>
const Row *findRow(const Row *table, int32 id) {
	for (const Row *row = table; row->code; ++row) {
		if (row->id == id)
			return row;
	}
	return 0;
}

bool sameCode(const char *code, const String &str) {
	return code && str.equalsIgnoreCase(code);
}

// The first row whose code equals str ignoring case; null for an empty str.
template<typename Row>
const Row *findRowByCode(const Row *table, const String &str) {
	if (str.empty())
		return 0;
	for (const Row *row = table; row->code; ++row) {
		if (sameCode(row->code, str))
			return row;
	}
	return 0;
}

// The result points at a string literal of the table, so it stays valid for the whole run and must
// not be freed.
template<typename Row>
const char *codeOf(const Row *table, int32 id) {
	const Row *row = findRow(table, id);
	return row ? row->code : 0;
}

template<typename Row>
const char *descriptionOf(const Row *table, int32 id) {
	const Row *row = findRow(table, id);
	return row ? row->description : 0;
}

} // End of anonymous namespace

const char *getLanguageCode(int32 id) {
	return codeOf(g_languageTable, id);
}

const char *getLanguageDescription(int32 id) {
	return descriptionOf(g_languageTable, id);
}

int32 parseLanguage(const String &str) {
	const LanguageRow *row = findRowByCode(g_languageTable, str);
	return row ? row->id : (int32)UNK_LANG;
}

const char *getPlatformCode(int32 id) {
	return codeOf(g_platformTable, id);
}

const char *getPlatformAbbrev(int32 id) {
	const PlatformRow *row = findRow(g_platformTable, id);
	return row ? row->abbrev : 0;
}

// Does not go through descriptionOf, which would return null on a miss.
const char *getPlatformDescription(int32 id) {
	const PlatformRow *row = g_platformTable;
	while (row->code && row->id != id)
		++row;
	// Unknown ids stop at the end row, whose description is "Default".
	return row->description;
}

int32 parsePlatform(const String &str) {
	if (str.empty())
		return kPlatformUnknown;

	// Old configuration files stored these platforms as numbers.
	if (str == "1")
		return kPlatformAmiga;
	// Whole strings are compared, so "2" is not mistaken for the start of "2gs". Other numbers,
	// such as "4", match nothing and end as kPlatformUnknown.
	if (str == "2")
		return kPlatformAtariST;
	if (str == "3")
		return kPlatformMacintosh;

	// "pc", "DOS" and "ibm" all give kPlatformPC, for which getPlatformCode returns "pc". The
	// first matching row wins, so a new row must not reuse a name of an earlier one.
	for (const PlatformRow *row = g_platformTable; row->code; ++row) {
		if (sameCode(row->code, str) || sameCode(row->altCode, str) || sameCode(row->abbrev, str))
			return row->id;
	}
	return kPlatformUnknown;
}

const char *getRenderModeCode(int32 id) {
	return codeOf(g_renderModeTable, id);
}

const char *getRenderModeDescription(int32 id) {
	return descriptionOf(g_renderModeTable, id);
}

int32 parseRenderMode(const String &str) {
	const RenderModeRow *row = findRowByCode(g_renderModeTable, str);
	return row ? row->id : (int32)kRenderDefault;
}

} // End of namespace Common
