#ifndef TEST_ENGINES_SAGA_ISO_SCENE_GAME_H
#define TEST_ENGINES_SAGA_ISO_SCENE_GAME_H

// The first game with scene 1 isometric: the map's five resources from an
// IsoSpec, the protagonist's entry, its sprite (a solid 4 x 8 figure) and
// frames, and whatever more of the scene's resources a test adds:
//
//   IsoSceneSpec room;
//   room.iso = ...;                           // isomap_writer.h
//   room.entry = { 40, 56, 8, 2 };
//   room.more.push_back({ IsoScene::kTypeActionMap, objectMapBytes(...) });
//   Saga::SagaEngine *e = startGameIn(isoSceneGame(room), 1);

#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/isomap_writer.h"
#include "test/engines/saga/scene_writer.h"

#include <utility>
#include <vector>

namespace SagaFixture {

namespace IsoScene {

// The first game's resource types of an isometric scene.
enum : uint16 { kTypeActionMap = 7, kTypeIsoImages = 8, kTypeIsoMap = 9, kTypeIsoPlatforms = 10, kTypeIsoMetaTiles = 11,
	kTypeEntry = 12, kTypeIsoMulti = 22 };

// Where the scene's resources go; the added ones follow kMore.
enum : size_t {
	kDescriptor = kFirstFreeResource,
	kResourceList,
	kImages,
	kMap,
	kPlatforms,
	kMetaTiles,
	kMulti,
	kEntries,
	kMore
};

} // End of namespace IsoScene

struct IsoSceneSpec {
	IsoSpec iso;
	SceneEntrySpec entry = { 40, 56, 0, 2 };
	byte heroColour = 250;
	// More resources of the scene: type and bytes.
	std::vector<std::pair<uint16, Bytes>> more;
};

GameSpec isoSceneGame(const IsoSceneSpec &spec);

} // End of namespace SagaFixture

#endif
