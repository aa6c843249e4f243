/*
 * Works out which games a folder holds from its file names, the MD5 of a file's beginning and,
 * failing that, its first bytes and neighbouring files. detectGames indexes the files, then tries
 * each file name pattern: a known MD5 settles the game at once, an unknown one leads to a list of
 * plausible variants. The file index caches each MD5 across patterns, so their order matters.
 * pluginDetectGames turns the results into entries with a suggested target name.
 */
#include "engines/klerm/detection.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/md5.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// Sorted by MD5 text; only a few known releases, the rest is recognised by
// its file names.
const MD5TableEntry md5table[] = {
	{"008e76ec3ae58d0add637ea7aa299a2c", "freddi3", "", "", -1, Common::FR_FRA, Common::kPlatformMacintosh},
	{"7f45ddd6dbfbf8f80c0c0efea4c295bc", "maniac", "V1", "V1", 1972, Common::EN_ANY, Common::kPlatformPC},
	{"fe60d6b5ff51b0553ac59963123b5777", "comi", "", "", 76791, Common::UNK_LANG, Common::kPlatformWindows},
	{"ff05c07990061d97647f059c48c1d05a", "zak", "V2", "V2", -1, Common::DE_DEU, Common::kPlatformAtariST}
};

// Only this much of a file is hashed, which keeps large files quick. The rows of md5table hold for
// this length, so changing it would stop them matching.
const uint32 kMD5Bytes = 1024 * 1024;

// Game ids are compared ignoring letter case: the tables spell some apart.
bool sameId(const char *a, const char *b) {
	return Common::String(a).equalsIgnoreCase(b);
}

// One file of the folder. The MD5 and its table row stay empty until a pattern first names the
// file, so files that no pattern asks for are never hashed.
struct DetectorFile {
	FilesystemNode node;
	Common::String md5;
	const MD5TableEntry *md5Entry;
	DetectorFile() : md5Entry(0) {}
};

// Names are looked up ignoring case, so "00.lfl" on disk answers for "00.LFL". Two names that
// differ only in case share one entry, and the later one wins.
typedef Common::HashMap<Common::String, DetectorFile, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo> DetectorFileMap;

// The size of the language file tells the language of the two games that
// ship one file for every language.
struct LanguageFileSize {
	byte gameId;
	int32 size;
	int32 language;
};

const LanguageFileSize languageFileSizes[] = {
	{GID_CMI, 439080, Common::EN_ANY},
	{GID_CMI, 440586, Common::PT_BRA},
	{GID_CMI, 443439, Common::IT_ITA},
	{GID_CMI, 449787, Common::ES_ESP},
	{GID_CMI, 461746, Common::FR_FRA},
	{GID_CMI, 493252, Common::DE_DEU},
	{GID_DIG, 228772, Common::PT_BRA},
	{GID_DIG, 229884, Common::ES_ESP},
	{GID_DIG, 231402, Common::IT_ITA},
	{GID_DIG, 248627, Common::DE_DEU},
	{GID_DIG, 257460, Common::FR_FRA}
};

int32 detectLanguage(const FilesystemNodeList &fslist, byte id) {
	const char *fileName = (id == GID_CMI) ? "LANGUAGE.TAB" : "LANGUAGE.BND";
	FilesystemNode node;
	bool found = findNodeByName(fslist, fileName, node);
	// The folder itself is searched first, then a RESOURCE folder inside it.
	if (!found) {
		FilesystemNode resDir;
		FilesystemNodeList tmpList;
		if (findNodeByName(fslist, "RESOURCE", resDir) && resDir.isDirectory() &&
		    resDir.listDir(tmpList, FilesystemNode::kListFilesOnly))
			found = findNodeByName(tmpList, fileName, node);
	}
	if (!found)
		return Common::UNK_LANG;
	Common::File tmp;
	if (!tmp.open(node))
		return Common::UNK_LANG;
	int32 size = tmp.size();
	for (uint i = 0; i < ARRAYSIZE(languageFileSizes); i++) {
		// The size must match to the byte and belong to the same game; any other size leaves the
		// language unknown.
		if (languageFileSizes[i].gameId == id && languageFileSizes[i].size == size)
			return languageFileSizes[i].language;
	}
	return Common::UNK_LANG;
}

bool fileExists(const DetectorFileMap &fileMD5Map, const char *name) {
	return fileMD5Map.contains(name);
}

// The first bytes of "00.LFL" tell the early releases apart: which room
// files sit beside it decides between games that share the layout.
bool isPlausibleLFL00(const GameSettings &game, const byte *buf, const DetectorFileMap &map) {
	if (game.version > 3)
		return false;
	if (buf[0] == 0xBC && buf[1] == 0xB9)
		return true;
	// These signatures are accepted for version 1 only. The two games that can carry them are told
	// apart by 58.LFL, which must be absent for one and present for the other.
	if ((buf[0] == 0xCE && buf[1] == 0xF5) || (buf[0] == 0xCD && buf[1] == 0xFE)) {
		if (game.version > 1)
			return false;
		if (game.id == GID_MANIAC)
			return !fileExists(map, "58.LFL");
		if (game.id == GID_ZAK)
			return fileExists(map, "58.LFL");
		return false;
	}
	if (buf[0] == 0xFF && buf[1] == 0xFE) {
		if ((game.version != 2 && game.version != 3) || (game.features & GF_OLD256))
			return false;
		bool has58 = fileExists(map, "58.LFL"), has84 = fileExists(map, "84.LFL");
		bool has86 = fileExists(map, "86.LFL"), has98 = fileExists(map, "98.LFL");
		switch (game.id) {
		case GID_INDY3:
			return has98 && has84;
		case GID_ZAK:
			return has58 && !has84 && !has86 && !has98;
		case GID_MANIAC:
			return !has58 && !has84 && !has86 && !has98;
		case GID_LOOM:
			// Exactly one of 84.LFL and 86.LFL must be there; both or neither rules the game out.
			return !has98 && (has84 != has86);
		default:
			return false;
		}
	}
	// Without these two characters at offsets 4 and 5 the file rules nothing out, so any variant
	// up to version 3 stays a candidate.
	if (buf[4] != '0' || buf[5] != 'R')
		return true;
	if (game.version != 3 || !(game.features & GF_OLD256))
		return false;
	// From here on, a file that must not be present rejects the variant; what survives every test
	// is accepted.
	if (game.id == GID_INDY3) {
		if (fileExists(map, "05.LFL"))
			return false;
	} else if (fileExists(map, "93.LFL")) {
		return false;
	}
	if (game.id == GID_LOOM && (fileExists(map, "48.LFL") || fileExists(map, "98.LFL")))
		return false;
	if (game.id == GID_ZAK && fileExists(map, "60.LFL"))
		return false;
	return true;
}

bool isPlausibleVariant(const GameSettings &game, const DetectorFileMap &map, const Common::String &file) {
	// The map is constant here and the caller has already checked that it contains the file.
	const DetectorFile &d = map[file];
	Common::File tmp;
	if (!tmp.open(d.node)) {
		warning("KLERM detectGames: failed to open '%s' for read access", d.node.path().c_str());
		return false;
	}
	if (file.equalsIgnoreCase("maniac1.d64") || file.equalsIgnoreCase("maniac1.dsk") || file.equalsIgnoreCase("zak1.d64"))
		return true;
	if (file.equalsIgnoreCase("00.LFL")) {
		if (game.version > 3)
			return false;
		byte buf[6];
		// A file shorter than six bytes leaves zeros in the rest, so the signature tests never
		// read undefined bytes.
		memset(buf, 0, sizeof(buf));
		tmp.read(buf, sizeof(buf));
		return isPlausibleLFL00(game, buf, map);
	}
	if (file.equalsIgnoreCase("000.LFL")) {
		if (game.version != 4)
			return false;
		bool has903 = fileExists(map, "903.LFL"), hasDisk02 = fileExists(map, "DISK02.LEC");
		switch (game.id) {
		case GID_PASS:
			return !has903 && !hasDisk02;
		case GID_LOOM:
			return has903 && !hasDisk02;
		case GID_MONKEY_EGA:
		case GID_MONKEY_VGA:
			return true;
		default:
			return false;
		}
	}
	// A file with any other name says nothing about older layouts, so only variants above version
	// 4 are accepted.
	return game.version > 4;
}

void settingsFromMD5Row(DetectorResult &dr, const MD5TableEntry *row, const GameFilenamePattern &gfp,
                        const FilesystemNodeList &fslist) {
	dr.language = row->language;
	dr.extra = row->extra;
	// Null means that no variant has matched yet, which the assertion after the loop checks.
	dr.game.gameid = 0;
	for (const GameSettings *g = gameVariantsTable; g->gameid; ++g) {
		// The first match wins, so the order of the variants table matters. An empty game id there
		// fits any game and a null variant any variant.
		if ((g->gameid[0] == 0 || sameId(row->gameid, g->gameid)) &&
		    (!g->variant || sameId(row->variant, g->variant))) {
			dr.game = *g;
			// The id is taken from the MD5 row because the matching variant may carry an empty
			// one. For the platform the row comes first, then the file name pattern, then the
			// variant's own value.
			dr.game.gameid = row->gameid;
			if (row->platform != Common::kPlatformUnknown)
				dr.game.platform = row->platform;
			else if (gfp.platform != Common::kPlatformUnknown)
				dr.game.platform = gfp.platform;
			break;
		}
	}
	assert(dr.game.gameid != 0);
	if (dr.game.id == GID_MANIAC && !strcmp(gfp.pattern, "%02d.MAN"))
		dr.extra = "V1 Demo";
	if (dr.extra && strstr(dr.extra, "Demo"))
		dr.game.features |= GF_DEMO;
	// The language file is looked at only if the row leaves the language open.
	if (dr.language == Common::UNK_LANG && (dr.game.id == GID_CMI || dr.game.id == GID_DIG))
		dr.language = detectLanguage(fslist, dr.game.id);
}

void candidatesByName(DetectorResult dr, const GameFilenamePattern &gfp, const DetectorFileMap &map,
                      const Common::String &file, DetectorResultList &results) {
	// dr is a copy used as a template: the language and MD5 filled in by the caller stay, while
	// the game and variant are replaced for each candidate.
	for (const GameSettings *g = gameVariantsTable; g->gameid; ++g) {
		if (g->gameid[0] == 0 || !sameId(gfp.gameid, g->gameid))
			continue;
		dr.game = *g;
		dr.extra = g->variant;
		if (gfp.platform != Common::kPlatformUnknown)
			dr.game.platform = gfp.platform;
		// A pattern that names a variant yields at most one result. One that does not may yield
		// several, one for each variant the file's contents allow.
		if (gfp.variant) {
			if (g->variant && sameId(gfp.variant, g->variant)) {
				results.push_back(dr);
				return;
			}
		} else if (isPlausibleVariant(*g, map, file)) {
			results.push_back(dr);
		}
	}
}

} // End of anonymous namespace

const MD5TableEntry *findInMD5Table(const char *md5) {
	// Binary search for the first of equal rows.
	int lo = 0, hi = ARRAYSIZE(md5table);
	// hi is one past the last candidate. Looking for the third of four rows, mid 2 is not smaller,
	// so hi becomes 2; mid 1 is smaller, so lo becomes 2 and the loop ends there.
	while (lo < hi) {
		int mid = (lo + hi) / 2;
		if (strcmp(md5table[mid].md5, md5) < 0)
			lo = mid + 1;
		else
			hi = mid;
	}
	if (lo < (int)ARRAYSIZE(md5table) && !strcmp(md5table[lo].md5, md5))
		return &md5table[lo];
	return 0;
}

const char *findDescriptionFromGameID(const char *gameid) {
	for (const GameIdEntry *g = gameDescriptions; g->gameid; ++g) {
		if (sameId(g->gameid, gameid))
			return g->description;
	}
	// error does not return, so callers never get a null description.
	error("Unknown gameid '%s' encountered in findDescriptionFromGameID", gameid);
}

Common::String generateFilenameForDetection(const char *pattern, int32 genMethod) {
	char buf[128];
	switch (genMethod) {
	case kGenDiskNumber:
	case kGenRoomNumber:
		// The pattern itself is the format here and must hold one integer conversion: "%02d.MAN"
		// gives "00.MAN". The other methods insert the pattern as plain text.
		snprintf(buf, sizeof(buf), pattern, 0);
		break;
	case kGenHEMacParens:
		snprintf(buf, sizeof(buf), "%s (0)", pattern);
		break;
	case kGenHEMacSpace:
		snprintf(buf, sizeof(buf), "%s 0", pattern);
		break;
	case kGenHEPCFile:
		snprintf(buf, sizeof(buf), "%s.he0", pattern);
		break;
	case kGenUnchanged:
		snprintf(buf, sizeof(buf), "%s", pattern);
		break;
	default:
		error("generateFilenameForDetection: Unsupported genMethod");
	}
	// The text is copied into the returned string, so the local buffer may go.
	return buf;
}

bool findNodeByName(const FilesystemNodeList &fslist, const Common::String &name, FilesystemNode &result) {
	for (uint i = 0; i < fslist.size(); i++) {
		if (name.equalsIgnoreCase(fslist[i].name())) {
			// result is written only on a match; otherwise the caller's node keeps its value.
			result = fslist[i];
			return true;
		}
	}
	return false;
}

void detectGames(const FilesystemNodeList &fslist, DetectorResultList &results, const char *gameid) {
	DetectorFileMap fileMD5Map;
	for (uint i = 0; i < fslist.size(); i++) {
		if (fslist[i].isDirectory())
			continue;
		DetectorFile d;
		d.node = fslist[i];
		fileMD5Map[fslist[i].name()] = d;
	}

	for (const GameFilenamePattern *gfp = gameFilenamesTable; gfp->gameid; ++gfp) {
		// A null gameid tries the patterns of every game.
		if (gameid && !sameId(gameid, gfp->gameid))
			continue;
		Common::String file = generateFilenameForDetection(gfp->pattern, gfp->genMethod);
		if (!fileMD5Map.contains(file))
			continue;
		// A reference, so that the MD5 stored below is still there when a later pattern names the
		// same file.
		DetectorFile &d = fileMD5Map[file];

		DetectorResult dr;
		dr.fp.pattern = gfp->pattern;
		dr.fp.genMethod = gfp->genMethod;
		memset(&dr.game, 0, sizeof(dr.game));
		dr.language = gfp->language;
		dr.extra = 0;

		// An earlier pattern already identified this file by its MD5, so further guesses from its
		// name would only add duplicates.
		if (d.md5Entry)
			continue;
		// Hashed once per file. If hashing fails the text stays empty, and the name alone decides.
		if (d.md5.empty()) {
			char md5str[32 + 1];
			if (Common::md5_file_string(d.node, md5str, kMD5Bytes)) {
				d.md5 = md5str;
				d.md5Entry = findInMD5Table(md5str);
				dr.md5 = d.md5;
				if (d.md5Entry) {
					settingsFromMD5Row(dr, d.md5Entry, *gfp, fslist);
					results.push_back(dr);
					continue;
				}
			}
		}
		dr.md5 = d.md5;
		// The MD5 is unknown or could not be computed, so the variants are judged by name and
		// contents.
		candidatesByName(dr, *gfp, fileMD5Map, file, results);
	}
}

GameList pluginGameList() {
	return GameList(gameDescriptions);
}

GameDescriptor pluginFindGameID(const char *gameid) {
	for (const GameIdEntry *g = gameDescriptions; g->gameid; ++g) {
		if (sameId(g->gameid, gameid))
			return GameDescriptor(g->gameid, g->description);
	}
	// Searched only after the current ids. The descriptor keeps the id that was asked for, not its
	// replacement.
	for (const ObsoleteGameID *o = obsoleteGameIDsTable; o->from; ++o) {
		if (sameId(o->from, gameid))
			return GameDescriptor(gameid, "Obsolete game ID");
	}
	// An empty descriptor tells the caller that the id is unknown.
	return GameDescriptor();
}

GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	DetectorResultList results;
	detectGames(fslist, results, 0);
	GameList detectedGames;
	for (uint i = 0; i < results.size(); i++) {
		const DetectorResult &r = results[i];
		GameDescriptor dg(r.game.gameid, findDescriptionFromGameID(r.game.gameid), r.language, r.game.platform);
		dg.updateDescription(r.extra);

		// The parts are joined in a fixed order: id, preferred tag, demo, platform, language. A
		// French Macintosh release of "freddi3" without a tag becomes "freddi3-mac-fr".
		Common::String target = r.game.gameid;
		if (r.game.preferredTag) {
			target += "-";
			target += r.game.preferredTag;
		}
		if (r.game.features & GF_DEMO)
			target += "-demo";
		// PC and unknown platforms add nothing, and neither do English and unknown languages
		// below, so the common releases keep short names.
		if (r.game.platform != Common::kPlatformUnknown && r.game.platform != Common::kPlatformPC &&
		    r.game.id != GID_CMI) {
			target += "-";
			target += Common::getPlatformAbbrev(r.game.platform);
		}
		if (r.language != Common::UNK_LANG && r.language != Common::EN_ANY) {
			target += "-";
			target += Common::getLanguageCode(r.language);
		}
		dg["preferredtarget"] = target;
		detectedGames.push_back(dg);
	}
	return detectedGames;
}

} // End of namespace Klerm
