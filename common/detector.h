#ifndef COMMON_DETECTOR_H
#define COMMON_DETECTOR_H

// Recognises the games of an engine from a static table of game versions:
// the files each version ships with, optionally the MD5 of their first bytes
// and their sizes. The plugin functions of the table-driven engines are thin
// wrappers around the operations below.

#include "common/array.h"
#include "common/fs.h"
#include "common/game.h"
#include "common/types.h"

namespace Common {

// A row's flags bit for demo versions; the other bits are the engines'.
enum {
	kDetectionEntryDemo = 0x40000000
};

enum DetectionFlags {
	// Proposed target names get "-demo", the platform and the language.
	kDetectionFlagAugmentPreferredTarget = 0x01,
	// Tell the user when only the file names recognised the game.
	kDetectionFlagWarnOnFileNameFallback = 0x02
};

enum {
	kDetectionMaxFiles = 13,
	kDetectionMaxFallbackNames = 9
};

struct DetectionFileEntry {
	// In any letter case; a null name ends the row's files.
	const char *fileName;
	// The engine's own file type bits.
	uint16 fileType;
	// 32 lowercase hex digits of the MD5 of the first md5Bytes bytes; null
	// matches any contents.
	const char *md5;
	// The whole file's size, -1 for any.
	int32 fileSize;
};

// One game version. Engines keep rows of their own record type that starts
// with this one; the detector hands back pointers into their table.
struct DetectionEntry {
	// Null ends the table.
	const char *gameid;
	// "Demo", "Floppy", ...; may be null.
	const char *extra;
	DetectionFileEntry files[kDetectionMaxFiles + 1];
	int32 language;
	int32 platform;
	uint32 flags;
};

struct ObsoleteGameIdEntry {
	// Null ends the table.
	const char *from;
	const char *to;
	// Stored with the new id unless -1.
	int32 platform;
};

// Recognition by file names alone, tried when no row matched.
struct FileNameFallbackEntry {
	// The row to report; null ends the table.
	const DetectionEntry *description;
	// The names, then a null.
	const char *fileNames[kDetectionMaxFallbackNames + 1];
};

typedef Array<const DetectionEntry *> DetectionMatchList;

// Last resort of an engine: gets the directory listing, or null when files
// are looked up by name.
typedef DetectionMatchList (*FallbackDetectFunction)(const FilesystemNodeList *fslist);

struct DetectionParams {
	// The first row of the engine's table and the distance between rows.
	const byte *descriptions;
	uint32 rowSize;
	// Leading bytes hashed from each file; 0 hashes whole files.
	uint32 md5Bytes;
	const GameIdEntry *gameIds;
	const ObsoleteGameIdEntry *obsoleteIds;
	// When set, every game of the engine is registered under this one id and
	// the real id becomes the proposed target name.
	const char *singleid;
	const FileNameFallbackEntry *fileNameFallbacks;
	FallbackDetectFunction fallbackDetect;
	uint32 flags;
};

namespace AdvancedDetector {

// The rows whose files all match, those naming the most files only, in table
// order. Without a listing (fslist null) files are opened by name through
// the default directories. language and platform filter rows by exact id;
// -1 lets every row through.
DetectionMatchList detectGame(const FilesystemNodeList *fslist, const DetectionParams &params, int32 language, int32 platform);

GameDescriptor toGameDescriptor(const DetectionEntry &row, const GameIdEntry *gameIds);

// The games found in one directory listing, for the launcher.
GameList detectAllGames(const FilesystemNodeList &fslist, const DetectionParams &params);

// Rewrites a configured "gameid" that an earlier release used, and saves the
// configuration at once.
void replaceObsoleteGameId(const DetectionParams &params);

// The row of the running target, found by name in the game's directory and
// filtered by the configured language and platform; null when none fits.
const DetectionEntry *detectBestMatchingGame(const DetectionParams &params);

// Whether the configured "path" still holds the configured game: 0 it does,
// 1 the path cannot be listed, 2 no matching game (the plugin error codes).
int verifyTargetGameData(const DetectionParams &params);

GameList listGameIds(const DetectionParams &params);

// The entry of that id (ignoring case), an obsolete id with the description
// "Obsolete game ID", or a descriptor with empty id and description.
GameDescriptor findGameDescriptor(const char *gameid, const DetectionParams &params);

} // End of namespace AdvancedDetector

} // End of namespace Common

#endif
