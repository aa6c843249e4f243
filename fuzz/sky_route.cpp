// Sky's walk grids and the auto-route over arbitrary bytes: the input gives
// the walker's place and target (four big-endian words of world x, y,
// target x, target y), its walk width (a byte) and the grid file of its
// screen (the rest). The grids are read through the data disk, the walker
// stands in the grid and leaves it again, and the route is made into its
// route buffer. The answer is one of the route's three; the legs fit the
// buffer, each a length of whole cells and a direction; nothing reads or writes
// outside the grid or the buffers.
//
//   SKY_ROUTE_SEEDS=<dir> fuzz_sky_route -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "engines/sky/autoroute.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/grid.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sky_fuzz.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

using namespace SkyFixture;

const uint16 kWalker = 5, kRouteBuffer = 6;

std::vector<uint8_t> seedOf(uint16 x, uint16 y, uint16 toX, uint16 toY, uint8_t width, const Bytes &grid) {
	ByteWriter w;
	w.be16(x).be16(y).be16(toX).be16(toY).u8(width).raw(grid);
	return w.bytes();
}

void writeSeeds(const char *dir) {
	// Round a wall in column 20, across an open room, and into a closed box.
	const Bytes wall = gridFile([](int c, int r) { return c == 20 && r >= 2 && r <= 20; });
	writeSeedFile(dir, "round_the_wall", seedOf(128 + 10 * 8, 136 + 10 * 8, 128 + 30 * 8, 136 + 10 * 8, 2, wall));
	writeSeedFile(dir, "open_room", seedOf(140, 150, 400, 300, 1, gridFile([](int, int) { return false; })));
	const Bytes box = gridFile([](int c, int r) { return (c == 10 || c == 14) && r >= 5 && r <= 9 ? true : (r == 5 || r == 9) && c >= 10 && c <= 14; });
	writeSeedFile(dir, "closed_box", seedOf(128 + 12 * 8, 136 + 7 * 8, 128 + 30 * 8, 136 + 20 * 8, 3, box));
}

// The compacts: the walker on screen 1 with its mega set, and its route
// buffer of the games' size.
struct World {
	TempGameDir dir{ "sky-route-fuzz" };
	CompactFile cpt = minimalCompactFile();
	std::unique_ptr<Sky::CompactDatabase> compacts;

	World() {
		resetEngineEnvironment(dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		cpt.lists[0].resize(7);
		cpt.lists[0][kWalker] = CompactSlot{ 1, objectRecord({ { 0, Sky::L_SCRIPT }, { 6, 1 }, { 106, kRouteBuffer }, { 110, 1 } }),
		                                     "walker" };
		cpt.lists[0][kRouteBuffer] = CompactSlot{ 6, std::vector<uint16>(Sky::AutoRoute::kRouteBufferWords, 0), "route buffer" };
		// The data disk of the first input is there before the compacts.
		writeGame(dir, DataDisk(), &cpt);
		compacts.reset(new Sky::CompactDatabase());
	}
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("SKY_ROUTE_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	static World *world = new World();
	FuzzInput input(data, size);
	const uint16 x = input.frontBE16(), y = input.frontBE16();
	const uint16 toX = input.frontBE16(), toY = input.frontBE16();
	const uint8_t width = input.frontByte();
	// The shortest dinner table of a release: every grid is looked up
	// through it, and the longest made that the input's whole cost.
	DataDisk d;
	d.entries = 243;
	d.add(Sky::Grid::kFirstGridFile + 1, input.rest());
	static SkyFuzz::OneFileDisk oneFileDisk;
	oneFileDisk.write(world->dir, d);

	memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
	Sky::Disk disk;
	Sky::Grid grid(&disk, world->compacts.get());
	grid.reloadAllGrids();
	Sky::Compact *walker = world->compacts->compactAt(kWalker);
	walker->screen = 1;
	walker->x = x;
	walker->y = y;
	walker->routeTargetX = toX;
	walker->routeTargetY = toY;
	world->compacts->megaSetOf(walker)->walkWidth = width;
	grid.setCells(x, y, width, walker);
	grid.clearCells(x, y, width, walker);
	Sky::AutoRoute route(&grid, world->compacts.get());
	const uint16 answer = route.routeFor(walker);
	fuzzCheck(answer <= Sky::AutoRoute::kAlreadyThere);
	const uint16 *legs = (const uint16 *)world->compacts->compactAt(kRouteBuffer);
	for (int i = 0; i + 1 < Sky::AutoRoute::kRouteBufferWords && legs[i]; i += 2)
		fuzzCheck(legs[i] % 8 == 0 && legs[i + 1] <= 3);
	return 0;
}
