/*
 * Recognises games by hashing the start of the files that a table of rows names and keeping the
 * rows whose files are all present and agree. detectGame does the work: it collects the names,
 * fills digest and size maps from a listing or by opening files by name, then compares rows, and
 * only when none match tries file names alone and finally the engine's callback. The functions
 * after it wrap that search for adding games, starting the configured one and checking its data.
 * File names are lower-cased before they enter or query a map, and each lookup relies on that.
 */
#include "common/detector.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/md5.h"
#include "common/stream.h"

namespace Common {

namespace AdvancedDetector {

namespace {

// These maps compare with exact letter case, so a name stored or looked up without lower-casing
// would count as missing. In NameSet only the presence of a key matters.
typedef HashMap<String, bool, CaseSensitiveString_Hash, CaseSensitiveString_EqualTo> NameSet;
typedef HashMap<String, String, CaseSensitiveString_Hash, CaseSensitiveString_EqualTo> DigestMap;
typedef HashMap<String, int32, CaseSensitiveString_Hash, CaseSensitiveString_EqualTo> SizeMap;

// An engine's rows may be larger than DetectionEntry, so the step is rowSize bytes, and each row
// has to begin with its DetectionEntry. With a rowSize of 48, row 3 starts at byte 144.
const DetectionEntry *rowAt(const DetectionParams &params, uint32 index) {
	return (const DetectionEntry *)(params.descriptions + index * params.rowSize);
}

// Null texts (a row without extra, an id without a row) print as nothing.
const char *printable(const char *s) {
	return s ? s : "";
}

String lowercased(const char *s) {
	String name(s);
	name.toLowercase();
	return name;
}

// Opens a file by name, or by the name with a "." appended, as some copying
// tools leave it; the name that opened is left in openedName.
bool openByName(File &file, const String &name, String &openedName) {
	if (file.open(name)) {
		openedName = name;
		return true;
	}
	String dotted = name + ".";
	if (file.open(dotted)) {
		openedName = dotted;
		return true;
	}
	return false;
}

void storeDigest(const String &name, const char *md5str, DigestMap &md5s) {
	md5s.setVal(name, md5str);
	debug(3, "> %s: %s", name.c_str(), md5str);
}

// The file's size and the digest of its head, from one opening.
void hashOpenFile(File &file, const String &name, uint32 md5Bytes, DigestMap &md5s, SizeMap &filesSize) {
	// Both maps are keyed by the name the caller passes, without a trailing dot, because that is
	// the spelling rowMatches looks up.
	filesSize.setVal(name, (int32)file.size());
	char md5str[32 + 1];
	md5_file_string(file, md5str, md5Bytes);
	storeDigest(name, md5str, md5s);
}

// allFiles receives every listed file that is not a directory, for the later match by names alone;
// only names the table mentions are opened and hashed, which spares reading the rest.
void hashListedFiles(const FilesystemNodeList &fslist, const NameSet &filesList, uint32 md5Bytes,
                     NameSet &allFiles, DigestMap &md5s, SizeMap &filesSize) {
	for (FilesystemNodeList::const_iterator node = fslist.begin(); node != fslist.end(); ++node) {
		if (node->isDirectory())
			continue;

		String name = node->name();
		name.toLowercase();
		// One trailing dot is dropped, so "DATA.DAT." is filed as "data.dat" and can match a row.
		if (name.lastChar() == '.')
			name.deleteLastChar();
		allFiles.setVal(name, true);
		debug(3, "+ %s", name.c_str());

		if (!filesList.contains(name))
			continue;
		File file;
		if (file.open(*node)) {
			hashOpenFile(file, name, md5Bytes, md5s, filesSize);
			continue;
		}
		// A listed file that will not open is left to the digest routine,
		// whose warning tells the user why the game was not recognised; it
		// stays absent unless the file has come back since.
		char md5str[32 + 1];
		// Only the digest is stored on this path. A row that demands a size for this file
		// therefore still fails, while one with size -1 can match.
		if (md5_file_string(*node, md5str, md5Bytes))
			storeDigest(name, md5str, md5s);
	}
}

// Used when there is no listing: each name of the table is tried, and one that does not open
// simply gets no digest.
void hashFilesByName(const NameSet &filesList, uint32 md5Bytes, DigestMap &md5s, SizeMap &filesSize) {
	for (NameSet::const_iterator entry = filesList.begin(); entry != filesList.end(); ++entry) {
		const String &name = entry->_key;
		debug(3, "+ %s", name.c_str());

		// The spelling that opened is the one hashed: a file found only with
		// its trailing dot would otherwise never match.
		File file;
		String openedName;
		if (openByName(file, name, openedName))
			hashOpenFile(file, name, md5Bytes, md5s, filesSize);
	}
}

// fileCount is meaningful only when the result is true; after a mismatch it holds the files
// matched up to there. A row that names no files matches with a count of 0.
bool rowMatches(const DetectionEntry &row, const DigestMap &md5s, const SizeMap &filesSize, int &fileCount) {
	fileCount = 0;
	for (int i = 0; i <= kDetectionMaxFiles && row.files[i].fileName; ++i) {
		const DetectionFileEntry &file = row.files[i];
		String name = lowercased(file.fileName);

		// A file that exists but could not be hashed counts as absent, so a
		// row never matches on sizes alone.
		if (!md5s.contains(name))
			return false;
		// A null md5 in the row accepts any content, as a fileSize of -1 accepts any size, but the
		// file must have been hashed in either case.
		if (file.md5 && md5s.getVal(name) != file.md5) {
			debug(3, "MD5 Mismatch. Skipping (%s) (%s)", file.md5, md5s.getVal(name).c_str());
			return false;
		}
		if (file.fileSize != -1 && (!filesSize.contains(name) || file.fileSize != filesSize.getVal(name))) {
			debug(3, "Size Mismatch. Skipping");
			return false;
		}
		debug(3, "Matched file: %s", file.fileName);
		++fileCount;
	}
	return true;
}

// Lists the hashed files, which are only those the table names, so a folder with none of them
// never leads here.
void reportUnknownVersion(const DigestMap &md5s, const SizeMap &filesSize) {
	printf("Your game version appears to be unknown. Please, report the following\n");
	printf("data to the Zivezez team along with name of the game you tried to add\n");
	printf("and its version/language/etc.:\n");
	for (DigestMap::const_iterator file = md5s.begin(); file != md5s.end(); ++file) {
		printf("  \"%s\", \"%s\", %d\n", file->_key.c_str(), file->_value.c_str(), (int)filesSize.getVal(file->_key));
	}
	printf("\n");
}

// The first pass adds to the caller's allFiles the names that open although they were not listed;
// the second picks the entry with the most names among those complete. Of complete entries with 2,
// 3 and 3 names the first with 3 wins, since a later one must have more. An entry without names
// cannot win.
const DetectionEntry *detectByFileNames(const DetectionParams &params, NameSet &allFiles) {
	const FileNameFallbackEntry *table = params.fileNameFallbacks;

	// Names the listing did not show may still be found by name.
	for (const FileNameFallbackEntry *entry = table; entry->description; ++entry) {
		// The names end at a null or at the array's limit, so a full array needs no terminator.
		for (int i = 0; i < kDetectionMaxFallbackNames && entry->fileNames[i]; ++i) {
			String name = lowercased(entry->fileNames[i]);
			if (allFiles.contains(name))
				continue;
			File file;
			String openedName;
			if (openByName(file, name, openedName)) {
				allFiles.setVal(name, true);
				file.close();
			}
		}
	}

	const DetectionEntry *winner = 0;
	int bestCount = 0;
	for (const FileNameFallbackEntry *entry = table; entry->description; ++entry) {
		int count = 0;
		bool complete = true;
		for (int i = 0; i < kDetectionMaxFallbackNames && entry->fileNames[i]; ++i) {
			debug(3, "++ %s", entry->fileNames[i]);
			if (!allFiles.contains(lowercased(entry->fileNames[i]))) {
				complete = false;
				break;
			}
			++count;
		}
		if (!complete)
			continue;
		debug(4, "Matched: %s", printable(entry->description->gameid));
		if (count > bestCount) {
			debug(4, "and overriden");
			bestCount = count;
			winner = entry->description;
		}
	}

	if (winner && (params.flags & kDetectionFlagWarnOnFileNameFallback)) {
		printf("Your game version has been detected using filename matching as a\n");
		printf("variant of %s.\n\n", printable(winner->gameid));
		printf("If this is an original and unmodified version, please report any\n");
		printf("information previously printed by Zivezez to the team.\n");
	}
	return winner;
}

// A null table is allowed and finds nothing.
const GameIdEntry *findGameIdEntry(const GameIdEntry *gameIds, const char *gameid) {
	for (const GameIdEntry *entry = gameIds; entry && entry->gameid; ++entry) {
		if (String(gameid).equalsIgnoreCase(entry->gameid))
			return entry;
	}
	return 0;
}

} // End of anonymous namespace

// A null fslist means that files are looked for by name instead of in a listing. UNK_LANG and
// kPlatformUnknown switch off their filters. Matches from the table are pointers into it, not
// copies, so the table must outlive the result.
DetectionMatchList detectGame(const FilesystemNodeList *fslist, const DetectionParams &params, int32 language, int32 platform) {
	NameSet filesList;
	DigestMap md5s;
	SizeMap filesSize;
	NameSet allFiles;
	// Every name of the table is tried, most of them missing.
	FolderListingsHeld heldListings;

	debug(3, "Starting detection");

	// Names are gathered from all rows before anything is read, so a file that many rows share is
	// hashed once. The table ends at the row with a null gameid.
	for (uint32 index = 0; rowAt(params, index)->gameid; ++index) {
		const DetectionEntry *row = rowAt(params, index);
		for (int i = 0; i <= kDetectionMaxFiles && row->files[i].fileName; ++i)
			filesList.setVal(lowercased(row->files[i].fileName), true);
	}

	if (fslist)
		hashListedFiles(*fslist, filesList, params.md5Bytes, allFiles, md5s, filesSize);
	else
		hashFilesByName(filesList, params.md5Bytes, md5s, filesSize);

	DetectionMatchList matched;
	int bestCount = 0;
	for (uint32 index = 0; rowAt(params, index)->gameid; ++index) {
		const DetectionEntry *row = rowAt(params, index);
		// The filters compare exactly: when a language is asked for, a row whose own language is
		// UNK_LANG is left out too.
		if ((language != UNK_LANG && row->language != language) ||
		    (platform != kPlatformUnknown && row->platform != platform))
			continue;

		int fileCount;
		if (!rowMatches(*row, md5s, filesSize, fileCount)) {
			debug(5, "Skipping game: %s (%s %s/%s) (%d)", row->gameid, printable(row->extra),
			      getPlatformDescription(row->platform), printable(getLanguageDescription(row->language)), (int)index);
			continue;
		}

		debug(2, "Found game: %s (%s %s/%s) (%d)", row->gameid, printable(row->extra),
		      getPlatformDescription(row->platform), printable(getLanguageDescription(row->language)), (int)index);
		// More matched files means a more specific row. Counts of 1, 2, 2 and 1 leave the two
		// middle rows: the second row clears the first, the third ties and joins, the fourth is
		// dropped.
		if (fileCount > bestCount) {
			debug(2, " ... new best match, removing all previous candidates");
			matched.clear();
			matched.push_back(row);
			bestCount = fileCount;
		} else if (fileCount == bestCount) {
			matched.push_back(row);
		} else {
			debug(2, " ... skipped");
		}
	}

	// The weaker methods run only when no row matched, each only if the previous one found
	// nothing. The report is printed first, even if a fallback then succeeds.
	if (matched.empty()) {
		if (!md5s.empty())
			reportUnknownVersion(md5s, filesSize);

		if (params.fileNameFallbacks && params.fileNameFallbacks->description) {
			const DetectionEntry *winner = detectByFileNames(params, allFiles);
			if (winner)
				matched.push_back(winner);
		}

		// The callback receives fslist as given, so it has to cope with null when the search went
		// by name.
		if (matched.empty() && params.fallbackDetect)
			matched = params.fallbackDetect(fslist);
	}

	return matched;
}

// A gameid that is not in gameIds gets an empty description before the row's extra text is added.
GameDescriptor toGameDescriptor(const DetectionEntry &row, const GameIdEntry *gameIds) {
	const GameIdEntry *entry = findGameIdEntry(gameIds, row.gameid);
	GameDescriptor gd(row.gameid, entry ? entry->description : "", row.language, row.platform);
	gd.updateDescription(row.extra);
	return gd;
}

GameList detectAllGames(const FilesystemNodeList &fslist, const DetectionParams &params) {
	DetectionMatchList matches = detectGame(&fslist, params, UNK_LANG, kPlatformUnknown);
	GameList detectedGames;
	for (uint i = 0; i < matches.size(); ++i) {
		const DetectionEntry &row = *matches[i];
		GameDescriptor gd = toGameDescriptor(row, params.gameIds);

		// The row's own id is saved as the preferred target before the shared singleid takes its
		// place; otherwise the variant would be lost.
		if (params.singleid) {
			gd.setVal("preferredtarget", gd.gameid());
			gd.setVal("gameid", params.singleid);
		}

		// Parts are appended in the order demo, platform, language. A demo of "foo" with
		// abbreviation "xx" and code "yy" becomes "foo-demo-xx-yy"; a PC row in EN_ANY that is no
		// demo stays "foo".
		if (params.flags & kDetectionFlagAugmentPreferredTarget) {
			if (!gd.contains("preferredtarget"))
				gd.setVal("preferredtarget", gd.gameid());
			String &target = gd.getOrCreateVal("preferredtarget");
			if (row.flags & kDetectionEntryDemo)
				target += "-demo";
			const char *abbrev = getPlatformAbbrev(row.platform);
			if (row.platform != kPlatformPC && abbrev) {
				target += "-";
				target += abbrev;
			}
			const char *code = getLanguageCode(row.language);
			if (row.language != EN_ANY && code) {
				target += "-";
				target += code;
			}
		}

		detectedGames.push_back(gd);
	}
	return detectedGames;
}

// Rewrites an outdated gameid in the settings and saves them at once, so the upgrade is not
// repeated at the next start. Only one step is taken: if the new id is itself listed as obsolete,
// it is not followed further in this call.
void replaceObsoleteGameId(const DetectionParams &params) {
	if (!params.obsoleteIds)
		return;

	ConfigManager &confMan = ConfigManager::instance();
	String gameid = confMan.get("gameid");
	for (const ObsoleteGameIdEntry *entry = params.obsoleteIds; entry->from; ++entry) {
		if (!gameid.equalsIgnoreCase(entry->from))
			continue;
		confMan.set("gameid", entry->to);
		if (entry->platform != kPlatformUnknown && getPlatformCode(entry->platform))
			confMan.set("platform", getPlatformCode(entry->platform));
		warning("Target upgraded from %s to %s", entry->from, entry->to);
		confMan.writeConfigFile();
		return;
	}
}

// hasKey ignores registered defaults, so only a language or platform that was really set narrows
// the search. Null means that no match fits the configured gameid.
const DetectionEntry *detectBestMatchingGame(const DetectionParams &params) {
	ConfigManager &confMan = ConfigManager::instance();
	int32 language = confMan.hasKey("language") ? parseLanguage(confMan.get("language")) : (int32)UNK_LANG;
	int32 platform = confMan.hasKey("platform") ? parsePlatform(confMan.get("platform")) : (int32)kPlatformUnknown;

	DetectionMatchList matches = detectGame(0, params, language, platform);
	const String &gameid = confMan.get("gameid");
	for (uint i = 0; i < matches.size(); ++i) {
		// With a singleid the configured gameid is the shared one and says nothing about the row,
		// so the first match is taken. Otherwise the ids must be equal.
		if (params.singleid || gameid.equals(matches[i]->gameid)) {
			debug(2, "Running %s", toGameDescriptor(*matches[i], params.gameIds).description().c_str());
			return matches[i];
		}
	}
	return 0;
}

// Returns 0 when the data matches, 1 when the directory cannot be listed and 2 when no suitable
// row is found. The configured language and platform are not used as filters here.
int verifyTargetGameData(const DetectionParams &params) {
	ConfigManager &confMan = ConfigManager::instance();
	FilesystemNode dir(confMan.get("path"));
	FilesystemNodeList files;
	if (!dir.listDir(files, FilesystemNode::kListFilesOnly))
		return 1;

	DetectionMatchList matches = detectGame(&files, params, UNK_LANG, kPlatformUnknown);
	if (params.singleid)
		return matches.empty() ? 2 : 0;

	const String &gameid = confMan.get("gameid");
	for (uint i = 0; i < matches.size(); ++i) {
		if (gameid.equals(matches[i]->gameid))
			return 0;
	}
	return 2;
}

// An engine with a singleid offers just that one id, and its absence from gameIds ends the
// program.
GameList listGameIds(const DetectionParams &params) {
	if (!params.singleid)
		return GameList(params.gameIds);

	const GameIdEntry *entry = findGameIdEntry(params.gameIds, params.singleid);
	if (!entry)
		error("Engine %s doesn't have its singleid specified in ids list", params.singleid);
	GameList list;
	list.push_back(GameDescriptor(entry->gameid, entry->description));
	return list;
}

// Current ids are tried before obsolete ones. A current id comes back in the table's spelling, an
// obsolete one as the caller wrote it and without its replacement; an unknown id gives a
// default-constructed descriptor.
GameDescriptor findGameDescriptor(const char *gameid, const DetectionParams &params) {
	const GameIdEntry *entry = findGameIdEntry(params.gameIds, gameid);
	if (entry)
		return GameDescriptor(entry->gameid, entry->description);

	for (const ObsoleteGameIdEntry *obsolete = params.obsoleteIds; obsolete && obsolete->from; ++obsolete) {
		if (String(gameid).equalsIgnoreCase(obsolete->from))
			return GameDescriptor(gameid, "Obsolete game ID");
	}
	return GameDescriptor();
}

} // End of namespace AdvancedDetector

} // End of namespace Common
