#include "test/engines/saga/program_game.h"

#include "common/util.h"
#include "engines/saga/detection.h"

#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"
#include "test/programs/fixture_release.h"
#include "test/support/room_pictures.h"
#include "test/support/temp_dir.h"

namespace SagaFixture {

namespace {

enum : size_t {
	kDescriptor = kFirstFreeResource,
	kResourceList,
	kBackground,
	kEntryList,
	// The protagonist's sprites and frames in the first game's actor table.
	kProtagonistSprites = 37,
	kProtagonistFrames = 135
};

// The first row: the floppy release of the first game.
const int kRow = 0;
const int kWidth = 320;
const int kSceneHeight = 137;
// The scene list's resource type of a background picture.
const uint16 kBackgroundType = 2;
const uint16 kEntryType = 12;

const RoomPictures::IndexedRoom &room() {
	static const RoomPictures::IndexedRoom picture =
		RoomPictures::indexedRoom(RoomPictures::kDetailedShapes, kWidth, kSceneHeight);
	return picture;
}

} // End of anonymous namespace

Bytes programRoomPixels() {
	return Bytes(room().pixels.begin(), room().pixels.end());
}

Bytes programRoomPalette() {
	return Bytes(room().palette.begin(), room().palette.end());
}

std::vector<GameFile> programGameFiles() {
	ScriptAssembler code;
	code.label("scene").enter(0).op(Op::kReturnV);
	GameSpec game;
	game.row = kRow;
	game.module = moduleSpec(code, { "scene" });
	// Scene 1, and the release's start scene, where a saved game given at
	// the start is loaded, are the room.
	const int startScene = Saga::description(kRow).startSceneNumber;
	std::vector<uint16> scenes((size_t)MAX(startScene, 1) + 1, 0);
	scenes[1] = scenes[startScene] = (uint16)kDescriptor;
	game.resources[sceneTableResource(kRow)] = sceneTableBytes(scenes, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kResourceList;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
	game.resources[kResourceList] =
		sceneResourceListBytes({ { (uint16)kBackground, kBackgroundType }, { (uint16)kEntryList, kEntryType } }, false);
	// The protagonist stands in the middle of the room: a 6 x 12 figure.
	game.resources[kEntryList] = entryListBytes({ { 160, 100, 0, 4 } }, false);
	Bytes figure(6 * 12, room().pixels[0] == 1 ? 2 : 1);
	game.resources[kProtagonistSprites] = spriteListBytes({ { -3, -12, 6, 12, figure } }, false, false);
	game.resources[kProtagonistFrames] = frameListBytes({ sameInEveryDirection(0, 1), sameInEveryDirection(0, 1) }, false, false);
	game.resources[kBackground] = imageBytes(kWidth, kSceneHeight, programRoomPalette(), programRoomPixels(), false);
	return gameFiles(game);
}

void writeProgramGame(const TempDir &dir) {
	for (const GameFile &file : programGameFiles())
		dir.writeFile(file.name, file.bytes);
	FixtureRelease::nameFixtureRelease(dir, "saga", kRow);
}

} // End of namespace SagaFixture
