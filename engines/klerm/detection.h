/*
 * Declares the data and calls that turn a list of files into the games they may belong to. A
 * gameid text links a settings record to its file name patterns and MD5 entries. detectGames
 * gathers its candidates as DetectorResult records, which pair the settings with a file name
 * pattern, a language and a checksum. The plugin functions give their answers in the common
 * GameList and GameDescriptor types instead.
 */
#ifndef KLERM_DETECTION_H
#define KLERM_DETECTION_H

#include "common/array.h"
#include "common/fs.h"
#include "common/game.h"
#include "common/str.h"
#include "common/types.h"

struct EnginePluginRecord;
class Engine;
class OSystem;

namespace Klerm {

// The values must stay within 0 to 255, since GameSettings keeps the id in one byte.
enum GameId {
	GID_CMI = 0,
	GID_DIG = 1,
	GID_FT = 2,
	GID_INDY3 = 3,
	GID_ATLANTIS = 4,
	GID_LOOM = 5,
	GID_MANIAC = 6,
	GID_MONKEY_EGA = 7,
	GID_MONKEY_VGA = 8,
	GID_MONKEY_CD = 9,
	GID_MONKEY2 = 10,
	GID_PASS = 11,
	GID_SAMNMAX = 12,
	GID_TENTACLE = 13,
	GID_ZAK = 14,
	GID_HEGAME = 15,
	GID_PUTTDEMO = 16,
	GID_FBEAR = 17,
	GID_FUNPACK = 18,
	GID_WATER = 19,
	GID_PUTTRACE = 20,
	GID_FUNSHOP = 21,
	GID_FOOTBALL = 22,
	GID_SOCCER = 23,
	GID_CUP = 24
};

// Single bits that are combined in GameSettings::features: a small header with 16 colours is 0x20
// | 0x80 = 0xA0. A new flag needs an unused bit.
enum GameFeatures {
	GF_NEW_COSTUMES = 0x4,
	GF_USE_KEY = 0x10,
	GF_SMALL_HEADER = 0x20,
	GF_OLD_BUNDLE = 0x40,
	GF_16COLOR = 0x80,
	GF_OLD256 = 0x100,
	GF_AUDIOTRACKS = 0x200,
	GF_FEW_LOCALS = 0x800,
	GF_DEMO = 0x20000
};

enum FilenameGenMethod {
	kGenDiskNumber = 0,
	kGenRoomNumber = 1,
	kGenHEMacParens = 2,
	kGenHEMacSpace = 3,
	kGenHEPCFile = 4,
	kGenUnchanged = 5
};

struct GameSettings {
	const char *gameid;
	const char *variant;
	const char *preferredTag;
	byte id;
	byte version;
	byte heversion;
	uint32 midi;
	uint32 features;
	int32 platform;
};

struct ObsoleteGameID {
	const char *from;
	const char *to;
	int32 platform;
};

struct GameFilenamePattern {
	const char *gameid;
	const char *pattern;
	int32 genMethod;
	int32 language;
	int32 platform;
	const char *variant;
};

struct MD5TableEntry {
	const char *md5;
	const char *gameid;
	const char *variant;
	const char *extra;
	int32 filesize;
	int32 language;
	int32 platform;
};

struct FilenamePattern {
	const char *pattern;
	int32 genMethod;
};

// The md5 string belongs to the record, but extra is a bare pointer, so its text must outlive the
// result.
struct DetectorResult {
	FilenamePattern fp;
	GameSettings game;
	int32 language;
	Common::String md5;
	const char *extra;
};

typedef Common::Array<DetectorResult> DetectorResultList;

extern const GameIdEntry gameDescriptions[];
extern const ObsoleteGameID obsoleteGameIDsTable[];
extern const GameFilenamePattern gameFilenamesTable[];
extern const GameSettings gameVariantsTable[];

const MD5TableEntry *findInMD5Table(const char *md5);
const char *findDescriptionFromGameID(const char *gameid);
Common::String generateFilenameForDetection(const char *pattern, int32 genMethod);
bool findNodeByName(const FilesystemNodeList &fslist, const Common::String &name, FilesystemNode &result);

// Appends the candidates of the listed files; a null gameid means all games.
void detectGames(const FilesystemNodeList &fslist, DetectorResultList &results, const char *gameid);

GameList pluginGameList();
GameDescriptor pluginFindGameID(const char *gameid);
GameList pluginDetectGames(const FilesystemNodeList &fslist);

EnginePluginRecord *registerEnginePlugin();

} // End of namespace Klerm

#endif
