#ifndef GOB_DETECTION_H
#define GOB_DETECTION_H

#include "common/detector.h"
#include "common/types.h"

struct EnginePluginRecord;

namespace Gob {

// Feature bits of a release row; they choose the engine version.
enum Features {
	kFeaturesNone = 0,
	kFeatures_v1 = 1 << 0,
	kFeatures_v2 = 1 << 1,
	kFeatures_v3 = 1 << 2,
	kFeaturesWoodruff = 1 << 3,
	kFeaturesBargon = 1 << 4,
	kFeaturesCD = 1 << 5,
	kFeaturesEGA = 1 << 6
};

// A release: the common row, the engine's feature bits and the base name of
// the first script file.
struct GOBGameDescription {
	Common::DetectionEntry desc;
	uint32 features;
	const char *startTotBase;
};

class GobEngine;

EnginePluginRecord *registerPlugin();

// The release table as the detector walks it (for tests: its rows by index).
const GOBGameDescription *gameDescriptions();
int gameDescriptionCount();

} // End of namespace Gob

#endif
