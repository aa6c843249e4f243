// Entering a Queen room, in milliseconds per entry: the room left (banks
// closed, palette faded out), its picture decoded, its frame bank loaded,
// its furniture and objects turned into bobs and stamps, Joe placed and
// turned, and the frames that entry shows drawn and faded in. The room is
// the small one of bench/queen_room_game.h (a 320 x 200 picture, a
// bank of twelve 32 x 48 frames, six objects, three pieces of furniture).
//   build/release/bench/bench_queen_room --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/queen_room_game.h"
#include "engines/queen/bankman.h"
#include "engines/queen/graphics.h"
#include "engines/queen/logic.h"

namespace {

// True when room 1 stands as built: its bank, its two static pieces of
// furniture, Joe at the door.
bool roomBuilt(QueenRoomGame::RoomGame &game) {
	Queen::QueenEngine *e = game.engine;
	return e->logic()->currentRoom() == 1 && e->bankMan()->isLoaded(15) && e->graphics()->numStaticFurniture() == 2 &&
	       e->graphics()->bob(0)->x == 100 && e->graphics()->bob(0)->y == 120;
}

// The way the main loop enters a room: Joe at the entry object, faded in.
void BM_QueenEnterRoom(benchmark::State &state) {
	QueenRoomGame::RoomGame game;
	Queen::Logic *logic = game.engine->logic();
	for (auto _ : state) {
		logic->entryObj(1);
		logic->currentRoom(1);
		logic->enterNewRoom();
		benchmark::DoNotOptimize(game.engine->graphics());
	}
	if (!roomBuilt(game))
		state.SkipWithError("room 1 was not built");
	state.SetLabel("room 1, Joe at the door");
}
BENCHMARK(BM_QueenEnterRoom)->Unit(benchmark::kMillisecond);

// A room shown without Joe, as cutaways do: one frame, then the fade.
void BM_QueenDisplayRoomWithoutJoe(benchmark::State &state) {
	QueenRoomGame::RoomGame game;
	Queen::Logic *logic = game.engine->logic();
	for (auto _ : state) {
		logic->displayRoom(1, Queen::RDM_FADE_NOJOE, 100, 1, false);
		benchmark::DoNotOptimize(game.engine->graphics());
	}
	if (logic->currentRoom() != 1 || !game.engine->bankMan()->isLoaded(15))
		state.SkipWithError("room 1 was not built");
	state.SetLabel("room 1");
}
BENCHMARK(BM_QueenDisplayRoomWithoutJoe)->Unit(benchmark::kMillisecond);

} // namespace
