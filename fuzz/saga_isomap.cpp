// The Saga isometric map over arbitrary bytes: the five resources of an
// isometric scene come from the input (each a big-endian 16-bit length and
// its bytes), the rest are positions (three bytes each) looked up on the
// map: tiles at every level, tile records through the doors, the nearest
// hole, door states, the screen conversions, the view scroll, a tile path
// walked there, and the world drawn with a sprite standing there (at most
// 24 positions). Each input runs in a child process: a fatal error on bad
// data is an answer, not a finding.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>

#include "engines/saga/actor.h"
#include "engines/saga/gfx.h"
#include "engines/saga/isomap.h"
#include "engines/saga/sprite.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "test/engines/saga/isomap_writer.h"

namespace {

// Each probe runs a whole tile-path search, most of an input's time; a
// longer list of positions only repeats the same paths over the same map.
const int kMaxProbes = 24;

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	IsoSpec iso;
	iso.tiles.resize(4);
	iso.platforms.resize(2);
	iso.metaTiles.resize(2);
	iso.metaTiles[1].stack[0] = 1;
	iso.metaTiles[1].stack[6] = 0;
	for (auto &column : iso.platforms[0].tiles)
		column.fill(2);
	iso.platforms[1].tiles[2][3] = (int16)0x8000;
	iso.platforms[1].tiles[3][3] = (int16)(0x8000 | (1 << 13));
	iso.platforms[0].tiles[4][2] = 0;
	iso.map[1][1] = 1;
	iso.edgeType = 3;
	iso.doors.push_back({ 10, 11, 0, 2, 1, 2, 0, { 3, 2, 1, 3 } });
	SagaFuzz::writeChunkSeed(dir, "door", { isoImagesBytes(iso, false), isoPlatformsBytes(iso, false),
		isoMetaTilesBytes(iso, false), isoMapBytes(iso, false), isoMultiBytes(iso, false) },
		{ 10, 11, 0, 4, 4, 6, 200, 3, 0, 30, 30, 1 });
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static SagaFixture::SagaRig *rig = SagaFuzz::startedDemoRig();
	if (size == 0)
		return 0;
	return ForkFuzz::runInReusedChild(1, [&] {
		Saga::SagaEngine *engine = rig->driver().engine() ? static_cast<Saga::SagaEngine *>(rig->driver().engine()) : nullptr;
		fuzzCheck(engine != nullptr);
		FuzzInput input(data, size);
		Saga::IsoMap map(engine);
		SagaFixture::Bytes images = input.front(input.frontBE16());
		SagaFixture::Bytes platforms = input.front(input.frontBE16());
		SagaFixture::Bytes metaTiles = input.front(input.frontBE16());
		SagaFixture::Bytes mapBytes = input.front(input.frontBE16());
		SagaFixture::Bytes multi = input.front(input.frontBE16());
		// The lengths the loaders refuse outright are tested on their own;
		// here the contents are what varies.
		images.resize(std::max<size_t>(images.size(), 1));
		platforms.resize(std::max<size_t>(platforms.size(), Saga::kIsoPlatformRecordLength));
		metaTiles.resize(std::max<size_t>(metaTiles.size(), Saga::kIsoMetaTileRecordLength));
		mapBytes.resize(Saga::kIsoMapResourceLength);
		multi.resize(std::max<size_t>(multi.size(), 2));
		map.loadImages(images.data(), images.size());
		map.loadPlatforms(platforms.data(), platforms.size());
		map.loadMetaTiles(metaTiles.data(), metaTiles.size());
		map.loadMap(mapBytes.data(), mapBytes.size());
		map.loadMulti(multi.data(), multi.size());
		Saga::Actor &actors = *engine->_actor;
		if (!actors.protagonist())
			actors.setProtagonist(actors.actorAt(0));
		actors.setCameraActor(actors.protagonist());
		for (int probe = 0; probe < kMaxProbes && input.remaining_bytes() >= 3; ++probe) {
			const int16 u = (int16)((int8)input.frontByte());
			const int16 v = (int16)((int8)input.frontByte());
			const byte action = input.frontByte();
			const int16 z = (int16)(action & 0x1F) - 8;
			for (int16 level = 0; level < 16; ++level)
				map.getTileRecord(u, v, level);
			map.getTile(u, v, z);
			int16 hu = u, hv = v;
			int facing = 0;
			map.findNearestHole(hu, hv, facing);
			if (map.multiCount() > 0)
				map.setTileDoorState((action >> 5) % map.multiCount(), action & 3);
			const Saga::WorldPos location(u * 16, v * 16, z);
			map.screenPointToTileCoords(map.tileCoordsToScreenPoint(location));
			Saga::ActorEntry *hero = actors.protagonist();
			map.findTilePath(hero, hero->_place, location);
			hero->_walkStepIndex = 0;
			while (map.nextTileTarget(hero))
				hero->_place = Saga::WorldPos(hero->_stepGoal.x, hero->_stepGoal.y, hero->_place.z);
			hero->_place = location;
			// The dragon's walk back to the start, and a place beside it.
			map.findDragonTilePath(hero, location, Saga::WorldPos(u * 16 - 64, v * 16 + 48, z), action & 7);
			Saga::WorldPos beside = location;
			map.placeOnTileMap(location, beside, (int16)(action & 7), (uint16)((action >> 3) & 7));
			map.adjustScroll((action & 0x80) != 0);
			Saga::Surface &backBuffer = engine->_gfx->getBackBuffer();
			map.draw(backBuffer);
			if (engine->_sprite->_mainSet.count > 0)
				map.drawSprite(backBuffer, engine->_sprite->_mainSet, 0, location, map.tileCoordsToScreenPoint(location), 256);
		}
	}, data, size);
}
