#ifndef AGI_DETECTION_H
#define AGI_DETECTION_H

#include "common/detector.h"
#include "common/types.h"

struct EnginePluginRecord;

namespace Agi {

enum GameType {
	kGameTypeV2 = 1,
	kGameTypeV3 = 2
};

// One known release: the detector's row, then the engine's own columns.
struct GameDescription {
	Common::DetectionEntry desc;
	int gameID;
	int gameType;
	uint32 features;
	uint16 version;
};

// Finds the running target's row and hands it to the engine; false when
// none matches.
class AgiEngine;
bool detectGameForTarget(AgiEngine *engine);

// The table the detector reads, ended by a row with a null game id. Null
// puts the engine's own table back. Tests use this to put a row with their
// fixture's checksum first, since the releases' checksums are not known yet.
void useDetectionTable(const GameDescription *table);
const GameDescription *detectionTable();

} // End of namespace Agi

#endif
