// A Sword1 room over arbitrary data: the first byte picks the resource the
// rest of the input stands for (0 the picture, 1 a layer, 2 its grid, 3 the
// room palette, 4 the sprite palette, 5 the parallax, 6 the sprite's frame
// set), the second the room's size; the other resources are a sound room.
// The screen opens the room, draws it with a sprite behind its layers at
// three scroll positions and copies it to the system. A room the game cannot
// use rightly ends it with a fatal error, so the inputs play in a reused
// child (fuzz/fork_kit.h); a crash, a sanitizer report or a hang is a
// finding.
//
//   ZZ_WRITE_SEEDS=<dir> fuzz_sword1_room -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "common/file.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/object.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/room_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace Sword1Fixture;

const uint16 kRoom = 2;
const int kSection = 2;
const uint32 kSprites = 0x04010000;
enum Part { kPicture, kLayer, kGrid, kPalette, kSpritePalette, kParallax, kFrames, kParts };

struct Size {
	int width, height;
};
// The first is smaller than the view, so that a whole picture fits an
// input; it has no parallax, which must cover the view.
const Size kSizes[] = { { 320, 192 }, { 640, 400 }, { 784, 400 }, { 672, 416 } };

Room roomOf(const Size &size) {
	Room room;
	room.row.layers = 2;
	room.row.width = size.width;
	room.row.height = size.height;
	room.row.gridWidth = size.width / 16 + 16;
	room.row.layerIds[0] = 0x06020000;
	room.row.layerIds[1] = 0x06020001;
	room.row.gridIds[0] = 0x06020010;
	room.row.paletteIds[0] = 0x06020020;
	room.row.paletteIds[1] = 0x06020021;
	room.row.parallaxIds[0] = 0x06020030;
	room.picture = detailedPicture(size.width, size.height);
	room.layerBlocks = { { Bytes(128, 0), Bytes(128, 7) } };
	room.grids.resize(1);
	room.grids[0][{ 2, 3 }] = 1;
	room.grids[0][{ 3, 3 }] = 2;
	room.grids[0][{ 2, 4 }] = 0x8002;
	// Runs past the widest room's line, the last one cut at its edge: a
	// line that ends short is drawn on from the next one's runs, a few
	// pixels a run.
	ParallaxLine line = { { 10, Bytes(20, 5) }, { 30, Bytes(4, 9) }, { 250, Bytes(200, 5) }, { 100, Bytes(255, 9) } };
	if (size.width >= 640 && size.height >= 400)
		room.parallax.push_back(parallaxBytes(size.width, size.height, std::vector<ParallaxLine>(size.height, line), false));
	else
		room.row.parallaxIds[0] = 0;
	return room;
}

Bytes framesOf() {
	Frame f;
	f.width = 48;
	f.height = 24;
	f.compression = "RLE7";
	Bytes pixels(48 * 24);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (byte)(i % 5 ? 0 : 0x80 + i % 7);
	f.pixels = rle7Bytes(pixels);
	return frameSetBytes({ f }, false);
}

uint32 partId(const Room &room, int part) {
	const RoomRow &row = room.row;
	switch (part) {
	case kPicture: return row.layerIds[0];
	case kLayer: return row.layerIds[1];
	case kGrid: return row.gridIds[0];
	case kPalette: return row.paletteIds[0];
	case kSpritePalette: return row.paletteIds[1];
	case kParallax: return 0x06020030;
	default: return kSprites;
	}
}

Bytes &partOf(ClusterSet &set, const Room &room, int part) {
	return set.resource(partId(room, part));
}

void writeSeeds(const char *dir) {
	static const char *const names[kParts] = { "picture", "layer", "grid", "palette", "sprite_palette", "parallax",
		                                       "frames" };
	for (int part = 0; part < kParts; part++) {
		const int size = part == kPicture ? 0 : 1 + part % 3;
		const Room room = roomOf(kSizes[size]);
		ClusterSet set;
		addRoom(set, room);
		set.resource(kSprites) = framesOf();
		std::vector<uint8_t> seed = { (uint8_t)part, (uint8_t)size };
		const Bytes &bytes = partOf(set, room, part);
		seed.insert(seed.end(), bytes.begin(), bytes.end());
		writeSeedFile(dir, names[part], seed);
	}
}

// Each size's room and its game, made once.
const std::vector<Room> &rooms() {
	static std::vector<Room> *made = nullptr;
	if (!made) {
		made = new std::vector<Room>;
		for (const Size &size : kSizes)
			made->push_back(roomOf(size));
	}
	return *made;
}

// Each size's game and its files, made once, each in a folder of its own;
// an input's part takes the place of its resource (the picture before the
// other parts of a room stays as it lies). Files are written over in place,
// never made again: a folder that changed lately is listed again at every
// opening, and a file cut to nothing is written out to the disk.
struct RoomGames {
	struct Game {
		TempGameDir dir{ "sword1-room-fuzz" };
		ClusterFolder folder;

		explicit Game(ClusterSet set) : folder(dir, std::move(set)) {}
	};
	std::vector<std::unique_ptr<Game>> sized;
	// The size whose folder the file layer searches.
	int searchedSize = -1;

	RoomGames() {
		for (const Room &room : rooms()) {
			ClusterSet set;
			addResidentSections(set);
			addRoom(set, room);
			set.resource(kSprites) = framesOf();
			CompactWords sprite;
			sprite.set(4, Sword1::ST_SORTED_LAYER).set(24, kRoom).set(28, 0).set(32, (int32)kSprites);
			sprite.set(100, 150).set(104, 40);
			set.resource(Sword1::compactListId(kSection)) = compactSectionBytes({ sprite.words }, false);
			sized.emplace_back(new Game(std::move(set)));
		}
	}

	void write(int sizeIndex, int part, const Bytes &bytes) {
		Game &game = *sized[sizeIndex];
		if (searchedSize != sizeIndex) {
			Common::File::resetDefaultDirectories();
			Common::File::addDefaultDirectory(Common::String(game.dir.path().c_str()));
			searchedSize = sizeIndex;
		}
		game.folder.writeWith(partId(rooms()[sizeIndex], part), bytes);
	}
};

RoomGames &games() {
	static RoomGames *made = nullptr;
	if (!made) {
		made = new RoomGames();
		resetEngineEnvironment("");
	}
	return *made;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("ZZ_WRITE_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2)
		return 0;
	TestSystem &system = sword1System();
	RoomGames &games = ::games();
	return ForkFuzz::runInReusedChild(1, [&] {
		system.setQuitHook(ForkFuzz::publishCounters);
		Sword1::Screen::restoreRoomTable();
		memset(Sword1::Logic::_scriptVars, 0, sizeof(Sword1::Logic::_scriptVars));
		Sword1::SwordEngine::_state.fadeRooms = false;

		const int part = data[0] % kParts;
		const int sizeIndex = part == kParallax && data[1] % 4 == 0 ? 1 : data[1] % 4;
		const Room &room = rooms()[sizeIndex];
		games.write(sizeIndex, part, Bytes(data + 2, data + size));

		Sword1::RoomDef &def = Sword1::Screen::roomDefinition(kRoom);
		def.totalLayers = room.row.layers;
		def.sizeX = room.row.width;
		def.sizeY = room.row.height;
		def.gridWidth = room.row.gridWidth;
		memcpy(def.layers, room.row.layerIds, sizeof(def.layers));
		memcpy(def.grids, room.row.gridIds, sizeof(def.grids));
		memcpy(def.palettes, room.row.paletteIds, sizeof(def.palettes));
		memcpy(def.parallax, room.row.parallaxIds, sizeof(def.parallax));

		std::unique_ptr<Sword1::ResMan> res(new Sword1::ResMan("swordres.rif", false));
		std::unique_ptr<Sword1::ObjectMan> objects(new Sword1::ObjectMan(res.get()));
		objects->initialize();
		objects->enterSection(kSection);
		std::unique_ptr<Sword1::Screen> screen(new Sword1::Screen(&system, res.get(), objects.get()));
		screen->openRoom(kRoom);
		// No scroll, one toward a target past the room's end, one back on one
		// axis and on on the other (a scroll steps at most 8 pixels a frame).
		const int16 scrolls[][2] = { { 0, 0 }, { 500, 500 }, { 0, 80 } };
		for (const int16 *at : scrolls) {
			screen->updateScroll(at[0], at[1]);
			screen->queueSprite(Sword1::LIST_SORT, kSection * 0x10000);
			screen->draw();
			screen->updateScreen();
		}
		screen->closeRoom();
		screen.reset();
		objects.reset();
		res.reset();
		Sword1::Screen::restoreRoomTable();
	}, data, size);
}
