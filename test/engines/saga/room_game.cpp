/*
 * Assembles a complete two-scene game out of generated resources. The scene table names a
 * descriptor for each scene, the descriptor names a resource list, and the list names pictures,
 * maps and entries by number, so each number must match the key its bytes are stored under. A
 * caller's script replaces the built-in one whole.
 */
#include "test/engines/saga/room_game.h"

#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"
#include "test/engines/saga/strings_writer.h"

#include <stdexcept>

namespace SagaFixture {

using namespace Room;

namespace {

bool hasLabel(const ScriptAssembler &code, const std::string &name) {
	try {
		code.at(name);
		return true;
	} catch (const std::out_of_range &) {
		return false;
	}
}

} // End of anonymous namespace

// The Rect constants exclude their right and bottom edges, while the hit zones store their last
// point, hence the - 1 below: the door runs from (60, 40) to (89, 79).
GameSpec roomGame(const ScriptAssembler *sceneScript) {
	GameSpec game;
	game.row = 0;
	using namespace Op;
	ScriptAssembler code;
	code.label("none").enter(0).op(kReturnV).label("scene").enter(0).op(kReturnV);
	if (sceneScript)
		code = *sceneScript;
	// The position in this list is the script number: the descriptor's 1 means "scene" and the
	// door's 2 means "look".
	std::vector<std::string> entries = { "none", "scene" };
	if (sceneScript && code.here() > 0 && hasLabel(code, "look"))
		entries.push_back("look");
	game.module = moduleSpec(code, entries);
	game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor, (uint16)kSecondDescriptor }, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kResourceList;
	descriptor.sceneScript = sceneScript ? 1 : 0;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
	game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kBackground, kTypeBackground },
		{ (uint16)kMask, kTypeMask }, { (uint16)kActionMap, kTypeActionMap }, { (uint16)kEntryList, kTypeEntry },
		{ (uint16)kObjectMap, kTypeObjectMap }, { (uint16)kSceneStrings, kTypeStrings } }, false);
	// A door (looked at by default, script 2) and a rock (picked up, no script).
	game.resources[kObjectMap] = objectMapBytes({
		{ 1, 2, 0, 2, { { { kDoor.left, kDoor.top }, { (int16)(kDoor.right - 1), (int16)(kDoor.bottom - 1) } } } },
		{ 1, 1, 1, 0, { { { kRock.left, kRock.top }, { (int16)(kRock.right - 1), (int16)(kRock.bottom - 1) } } } },
	}, false);
	game.resources[kSceneStrings] = stringsTableBytes({ "door", "rock" }, false);
	// Each colour's first byte is its own index and the rest stay 0, so no two colours are alike
	// and a palette entry can be traced back to its number.
	Bytes palette(768, 0);
	for (int i = 0; i < 256; ++i)
		palette[i * 3] = (byte)i;
	game.resources[kBackground] = imageBytes(kWidth, kSceneHeight, palette, Bytes((size_t)kWidth * kSceneHeight, 7), false);
	// The high four bits hold the mask type, 1 in the wall and 0 elsewhere. The wall fills x 150
	// to 169 from y 30 down to the last scene row, 136.
	Bytes mask((size_t)kWidth * kSceneHeight, 0x0F);
	for (int y = kWall.top; y < kWall.bottom; ++y)
		for (int x = kWall.left; x < kWall.right; ++x)
			mask[(size_t)y * kWidth + x] = 0x1F;
	game.resources[kMask] = imageBytes(kWidth, kSceneHeight, {}, mask, false);
	// An exit (enabled, exit) to scene 2, entrance 0.
	game.resources[kActionMap] = objectMapBytes({ { 0x03, 0, 2, 0,
		{ { { kExit.left, kExit.top }, { (int16)(kExit.right - 1), (int16)(kExit.bottom - 1) } } } } }, false);
	game.resources[kEntryList] = entryListBytes({ { 40, 100, 0, 2 } }, false);
	// Scene 2 shares the background of scene 1 and lists just that and its own entry, with no
	// mask, exits or objects.
	SceneDescriptorSpec second;
	second.resourceList = (int16)kSecondResourceList;
	game.resources[kSecondDescriptor] = sceneDescriptorBytes(second, false);
	game.resources[kSecondResourceList] = sceneResourceListBytes({ { (uint16)kBackground, kTypeBackground },
		{ (uint16)kSecondEntryList, kTypeEntry } }, false);
	game.resources[kSecondEntryList] = entryListBytes({ { 200, 60, 0, 4 } }, false);

	// The 32 bytes are the 4 x 8 pixels; the offset -2, -8 centres the block on its position and
	// puts it above.
	game.resources[kProtagonistSprites] = spriteListBytes({ { -2, -8, 4, 8, Bytes(32, kSpriteColor) } }, false, false);
	// Standing and walking both show sprite 0.
	game.resources[kProtagonistFrames] = frameListBytes({ sameInEveryDirection(0, 1), sameInEveryDirection(0, 1) },
		false, false);
	return game;
}

} // End of namespace SagaFixture
