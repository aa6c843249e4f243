#ifndef AGOS_DETECTION_H
#define AGOS_DETECTION_H

#include "common/detector.h"
#include "common/types.h"

struct EnginePluginRecord;

namespace AGOS {

class AGOSEngine;

enum AGOSGameType {
	kGameTypeElvira1 = 0,
	kGameTypeElvira2 = 1,
	kGameTypeWaxworks = 2,
	kGameTypeSimon1 = 3,
	kGameTypeSimon2 = 4,
	kGameTypeFeeble = 6,
	kGameTypePuzzlePack = 7
};

enum AGOSGameId {
	kGameIdElvira1 = 0,
	kGameIdElvira2 = 1,
	kGameIdWaxworks = 2,
	kGameIdSimon1Dos = 3,
	kGameIdSimon1Acorn = 4,
	kGameIdSimon1Amiga = 5,
	kGameIdSimon1CD32 = 6,
	kGameIdSimon1Talkie = 7,
	kGameIdSimon2 = 8,
	kGameIdSimon2Talkie = 9,
	kGameIdFeeble = 10,
	kGameIdDimp = 11,
	kGameIdJumble = 12,
	kGameIdPuzzle = 13,
	kGameIdSwampy = 14
};

enum AGOSGameFeatures {
	kFeatureTalkie = 0x01,
	kFeatureOldBundle = 0x02,
	kFeatureCrunched = 0x04,
	kFeatureCrunchedGamePc = 0x08,
	kFeatureZlibCompressed = 0x10,
	kFeature32Colours = 0x20,
	kFeaturePlanar = 0x40,
	kFeatureDemo = 0x80
};

// The role of a file in a release; a row's file entries carry one each.
enum GameFileType {
	kFileGameDatabase = 1,
	kFileIcons = 2,
	kFileBundle = 4,
	kFileMenus = 8,
	kFileStrip = 16,
	kFileRoomsList = 32,
	kFileTableList = 64,
	kFileXTableList = 128,
	kFileStart = 256,
	kFileGraphics = 512
};

// One release. The common row comes first: the detector reads it at the
// start of each record.
struct AGOSGameDescription {
	Common::DetectionEntry desc;
	int32 gameType;
	int32 gameId;
	uint32 features;
};

EnginePluginRecord *registerPlugin();

// Every release the engine knows, ended by a row with a null gameid. Rows
// whose files lack a checksum are listed here but never handed to the
// detector: without a checksum they would match any file of that name.
const AGOSGameDescription *releaseTable();

// The rows the detector sees: the releases with checksums, or, for tests,
// the given table (ended by a null gameid); null restores the releases.
void useDetectionTable(const AGOSGameDescription *rows);

// Finds the release of the running target and stores it in the engine.
bool detectGameForTarget(AGOSEngine *engine);

} // End of namespace AGOS

#endif
