/*
 * Builds a small complete game around room 1 and a player who runs a script given by the caller,
 * and can write it to a folder ready to start. The room, the player's frames and the script become
 * cluster resources in a GameFiles, which reaches the disk only through writeGameFiles, so
 * resources have to be added before that call. The player, the mask and the parallax line each
 * have a colour of their own, so that a pixel tells what drew it.
 */
#include "test/engines/sword1/start_game.h"

#include "engines/sword1/logic.h"
#include "engines/sword1/object.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/panel_writer.h"
#include "test/support/temp_dir.h"

namespace Sword1Fixture {

Room startRoom() {
	Room room = room1();
	room.picture = detailedPicture(784, 400);
	room.layerBlocks[0].push_back(Bytes(128, kMaskColour));
	room.grids[0][{ 21, 34 }] = 1;
	room.grids[0][{ 21, 35 }] = 1;
	std::vector<ParallaxLine> lines(400);
	// The runs add up to 200 + 8 + 3 * 255 = 973 pixels, past the room's width of 784.
	lines[100] = { { 200, Bytes(8, kParallaxColour) }, { 255, {} }, { 255, {} }, { 255, {} } };
	room.parallax[0] = parallaxBytes(784, 400, lines, false);
	return room;
}

Bytes standingPlayerFrames(bool packed) {
	std::vector<Frame> frames(101);
	for (Frame &f : frames) {
		f.width = f.height = 1;
		f.pixels = { 0 };
	}
	Frame &stand = frames[100];
	stand.width = kStandWidth;
	stand.height = kStandHeight;
	// The position is the middle of the feet: the frame starts half its width to the left and its
	// whole height above.
	stand.offsetX = -8;
	stand.offsetY = -kStandHeight;
	const Bytes pixels(kStandWidth * kStandHeight, kPlayerColour);
	stand.compression = packed ? "RLE7" : "NONE";
	stand.pixels = packed ? rle7Bytes(pixels) : pixels;
	return frameSetBytes(frames, false);
}

void addScriptedPlayer(GameFiles &files, const std::vector<int32> &script, const Room &room) {
	addRoom(files.clusters, room);
	files.clusters.resource(0x02030000) = startRoomCompacts(false);
	CompactWords player;
	player.set(0, 5).set(4, Sword1::ST_RUNS_LOGIC).set(8, Sword1::LT_RUN_SCRIPT);
	player.set(112, Sword1::PLAYER_OBJECT).set(132, Sword1::PLAYER_OBJECT).set(336, (int32)kPlayerSprites);
	files.clusters.resource(0x02010000) = compactSectionBytes({ player.words }, false);
	files.clusters.resource(Sword1::scriptListId(128)) = scriptModuleBytes({ script }, false);
	files.clusters.resource(kPlayerSprites) = standingPlayerFrames(false);
	files.extra = { "speech1.clu", "speech2.clu" };
}

void writeProgramGame(const TempDir &dir) {
	GameFiles files;
	files.clusters.resource(0x04000005) = { 1, 2, 3, 4 };
	// Colours a player tells apart, where the tests' rooms are all white.
	Room room = startRoom();
	// Components stay within 0 to 63: entry 70 becomes (6, 57, 30).
	for (size_t i = 0; i < room.palette.size(); i++)
		room.palette[i] = Colour{ { (byte)(i % 64), (byte)(63 - i % 64), (byte)((i * 5) % 64) } };
	// The player is handed control, so the pointer, F5's control panel and
	// Escape answer.
	addScriptedPlayer(files, { IT_CALL, FN_ADD_HUMAN, 0, IT_CALL, FN_IDLE, 0, IT_SCRIPTEND }, room);
	addPanelResources(files.clusters);
	writeGameFiles(dir, files);
}

} // End of namespace Sword1Fixture
