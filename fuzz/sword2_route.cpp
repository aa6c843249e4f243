// The Sword2 router and walk layout over an arbitrary walk grid and walk
// data: the input's parts are the start and target (control block), the
// walk data record (916 bytes, cut or padded) and the walk grid's bytes
// after its header. A damaged grid may end the game with a fatal error
// (one child runs input after input); a crash, a sanitizer report, a hang or a
// walk record outside the 600 of the buffer is not. The game is made once
// and started again for each input.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/sword2/logic.h"
#include "engines/sword2/router.h"
#include "engines/sword2/sword2.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sword2_fuzz.h"
#include "test/engines/sword2/cluster_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/walk_writer.h"
#include "test/support/byte_writer.h"

namespace {

using namespace Sword2Fixture;

const uint32 kGrid = 3000;

void writeSeeds(const char *dir) {
	WalkGrid grid;
	grid.bars.push_back({ 200, 150, 200, 400 });
	grid.nodes.push_back({ 200, 120 });
	const Bytes gridBytes = walkGridResource(grid);
	ByteWriter w;
	w.le16(100).le16(300).u8(2).le16(300).le16(300).u8(8);
	w.raw(walkDataRecord(WalkDataSpec()));
	w.raw(gridBytes.data() + 44, gridBytes.size() - 44);
	Sword2Fuzz::writeSeed(dir, "wall_with_a_gap", w.bytes());
}

// The game of the run, started once; the walk grid is each input's, and
// the game starts again before it (a new router among the rest).
struct RouteGame {
	Rig rig;
	// Room for a grid as long as the fuzzer's longest input.
	Sword2Fuzz::InputResource grid{ kGrid, Sword2::RESOURCE_HEADER_SIZE + 65536 };

	RouteGame() {
		grid.reserve(rig.files, resourceOf(4, "walk grid", Bytes()));
		fuzzCheck(rig.start() != nullptr);
		grid.locate(rig);
	}
};

uint16 le16(FuzzInput &in) {
	const uint16 low = in.frontByte();
	return (uint16)(low | in.frontByte() << 8);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Sword2Fuzz::writeSeedsOnRequest(writeSeeds);
	Sword2Fuzz::makeGuiOnce();
	FuzzInput in(data, size);
	const int fromX = le16(in), fromY = le16(in), fromDir = in.frontByte() & 7;
	const int toX = le16(in), toY = le16(in), toDir = in.frontByte() % 10;
	Bytes walk = in.front(Sword2::WALK_DATA_SIZE);
	walk.resize(Sword2::WALK_DATA_SIZE, 0);
	const Bytes grid = in.rest();
	static RouteGame *game = new RouteGame();
	return ForkFuzz::runInReusedChild(1, [&] {
		sword2System().setQuitHook(ForkFuzz::publishCounters);
		Sword2::Sword2Engine *e = game->rig.engine.get();
		game->grid.put(e->_resman, resourceOf(4, "walk grid", grid));
		Sword2Fuzz::startAgain(e);
		Sword2::Router *router = e->_logic->_routeFinder;
		e->_logic->setVar(0, kPlayer);
		router->placeWalkGrid(kGrid);
		const Bytes mega = megaRecord(fromX, fromY, fromDir);
		const int result = router->routeFinder(mega.data(), walk.data(), toX, toY, toDir);
		fuzzCheck(result >= Sword2::ROUTE_NONE && result <= Sword2::ROUTE_TARGET_ON_BAR);
		if (const byte *memory = router->routeMemory()) {
			// The walker's early stop rewrites the walk from a step on.
			Bytes stopped = mega;
			stopped[20] = 3;
			router->stopWalkEarly(stopped.data(), walk.data());
			fuzzCheck(router->routeMemory() == memory);
		}
	}, data, size);
}
