/*
 * Assembles a first-game release whose scene 1 is isometric. The scene table leads to a
 * descriptor, the descriptor to a resource list, and the list to the map's parts, the entry and
 * the caller's additions, so the ids have to agree at every link.
 */
#include "test/engines/saga/iso_scene_game.h"

#include "engines/saga/scene.h"
#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/sprite_writer.h"

namespace SagaFixture {

namespace {

// Where the first game's table keeps the protagonist's sprites and frames.
const size_t kProtagonistSprites = 37, kProtagonistFrames = 135;

} // End of anonymous namespace

GameSpec isoSceneGame(const IsoSceneSpec &spec) {
	using namespace IsoScene;
	GameSpec game;
	ScriptAssembler code;
	code.label("none").enter(0).op(Op::kReturnV);
	game.module = moduleSpec(code, { "none" });
	// Indexed by scene number: entry 1 is the isometric scene.
	game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
	SceneDescriptorSpec descriptor;
	descriptor.flags = Saga::kSceneFlagISO;
	descriptor.resourceList = (int16)kResourceList;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
	std::vector<SceneResourceSpec> list = { { (uint16)kImages, kTypeIsoImages }, { (uint16)kMap, kTypeIsoMap },
		{ (uint16)kPlatforms, kTypeIsoPlatforms }, { (uint16)kMetaTiles, kTypeIsoMetaTiles },
		{ (uint16)kMulti, kTypeIsoMulti }, { (uint16)kEntries, kTypeEntry } };
	// Addition i gets the id kMore + i both in the list and in the store. This must come before
	// the list is turned into bytes below.
	for (size_t i = 0; i < spec.more.size(); ++i) {
		list.push_back({ (uint16)(kMore + i), spec.more[i].first });
		game.resources[kMore + i] = spec.more[i].second;
	}
	game.resources[kResourceList] = sceneResourceListBytes(list, false);
	game.resources[kImages] = isoImagesBytes(spec.iso, false);
	game.resources[kMap] = isoMapBytes(spec.iso, false);
	game.resources[kPlatforms] = isoPlatformsBytes(spec.iso, false);
	game.resources[kMetaTiles] = isoMetaTilesBytes(spec.iso, false);
	game.resources[kMulti] = isoMultiBytes(spec.iso, false);
	game.resources[kEntries] = entryListBytes({ spec.entry }, false);
	// 4 x 8 = 32 pixels of one colour. The offsets -2 and -8 centre the figure on its position and
	// stand it on top.
	game.resources[kProtagonistSprites] = spriteListBytes({ { -2, -8, 4, 8, Bytes(32, spec.heroColour) } }, false, false);
	game.resources[kProtagonistFrames] = frameListBytes({ sameInEveryDirection(0, 1), sameInEveryDirection(0, 1) },
		false, false);
	return game;
}

} // End of namespace SagaFixture
