#ifndef TEST_ENGINES_SAGA_ROOM_GAME_H
#define TEST_ENGINES_SAGA_ROOM_GAME_H

// The first game in a plain room, scene 1: a wall, an exit to scene 2 on
// the right, a door and a rock to point at, the protagonist standing at
// entry 0 (40, 100) as a 4 x 8 block; scene 2 has its entry at (200, 60).
//
//   GameSpec game = roomGame();          // or roomGame(&sceneScript)
//   rig.writeRelease(0, gameFiles(game));
//   Common::ConfigManager::instance().set("start_scene", 1);

#include "common/rect.h"
#include "test/engines/saga/game_writer.h"

namespace SagaFixture {

namespace Room {

enum : size_t {
	kDescriptor = kFirstFreeResource,
	kResourceList,
	kBackground,
	kMask,
	kActionMap,
	kEntryList,
	kSecondDescriptor,
	kSecondResourceList,
	kSecondEntryList,
	kObjectMap,
	kSceneStrings,
	// Where the first game's table keeps the protagonist's sprites and frames.
	kProtagonistSprites = 37,
	// The speakers' faces a scene may list.
	kSpeakerFaces = 70,
	kProtagonistFrames = 135
};

// The first game's resource types; its scene lists name their portraits
// with type 24.
enum : uint16 {
	kTypeBackground = 2,
	kTypeMask = 3,
	kTypeStrings = 5,
	kTypeObjectMap = 6,
	kTypeActionMap = 7,
	kTypeEntry = 12,
	kTypeFaces = 24
};

static const int kWidth = 320;
const int kSceneHeight = 137;
// A wall of mask type 1 (closed) with a gap above it.
static const Common::Rect kWall(150, 30, 170, kSceneHeight);
static const Common::Rect kExit(300, 60, 320, 130);
static const Common::Rect kDoor(60, 40, 90, 80);
static const Common::Rect kRock(100, 110, 120, 125);
const byte kSpriteColor = 250;

} // End of namespace Room

// With a scene script, its labels "none" and "scene" are entries 0 and 1,
// and "look" entry 2 when it has one.
GameSpec roomGame(const ScriptAssembler *sceneScript = nullptr);

} // End of namespace SagaFixture

#endif
