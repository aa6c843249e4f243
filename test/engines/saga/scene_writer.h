#ifndef TEST_ENGINES_SAGA_SCENE_WRITER_H
#define TEST_ENGINES_SAGA_SCENE_WRITER_H

// Writers of the Saga scene resources: the scene table, a scene's
// descriptor, its resource list and entry list, and the object and action
// maps.
//
//   Bytes table = sceneTableBytes({ 0, 30 }, false);        // scene 1: descriptor 30
//   SceneDescriptorSpec d; d.resourceList = 31; d.sceneScript = 1;
//   Bytes descriptor = sceneDescriptorBytes(d, false);
//   Bytes list = sceneResourceListBytes({ { 32, 2 } }, false);   // resource 32: background
//   Bytes map = objectMapBytes({ { 1, 0, 3, 9, { { { 0, 0 }, { 10, 10 } } } } }, false);

#include "test/engines/saga/resource_writer.h"

#include <vector>

namespace SagaFixture {

Bytes sceneTableBytes(const std::vector<uint16> &descriptors, bool bigEndian);

struct SceneDescriptorSpec {
	int16 flags = 0;
	int16 resourceList = 0;
	int16 endSlope = 0;
	int16 beginSlope = 0;
	uint16 scriptModule = 0;
	uint16 sceneScript = 0;
	uint16 startScript = 0;
	int16 music = -1;
};

// Exactly 16 bytes.
Bytes sceneDescriptorBytes(const SceneDescriptorSpec &descriptor, bool bigEndian);

struct SceneResourceSpec {
	uint16 resourceId;
	uint16 type;  // the game's type number
};

Bytes sceneResourceListBytes(const std::vector<SceneResourceSpec> &resources, bool bigEndian);

struct SceneEntrySpec {
	int16 x, y, z;
	uint16 facing;
};

Bytes entryListBytes(const std::vector<SceneEntrySpec> &entries, bool bigEndian);

struct MapPoint {
	int16 x, y;
};

struct HitZoneSpec {
	byte flags;
	byte rightButtonVerb;
	uint16 nameIndex;
	uint16 scriptNumber;
	std::vector<std::vector<MapPoint>> clickAreas;
};

// The zone count and each zone; the points counts are little-endian in
// both byte orders, as the games store them.
Bytes objectMapBytes(const std::vector<HitZoneSpec> &zones, bool bigEndian);

} // End of namespace SagaFixture

#endif
