// The AGOS script machine: Elvira 1 subroutines of the shape a game's
// command table has (conditions over the item tree, arithmetic on
// variables, items moved between rooms and the player), run line by line.
//   build/release/bench/bench_agos_script --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <memory>

namespace {

using namespace AGOSFixture;

enum { opCarried = 6, opZero = 12, opEq = 14, opGt = 16, opState = 34, opPlace = 51, opLet = 64, opAdd = 65,
	opMul = 69, opMod = 73, opSetState = 87, opInc = 85, opIsClass = 243, opGetParent = 206 };

const int kItems = 60;
const int kLines = 8;
// Opcodes each line runs (the loop below writes them): every condition holds.
const int kOpcodesPerLine = 1 + 15 * 12 + 1;

Database benchDatabase() {
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "room", "thing" };
	for (int i = 2; i < 2 + kItems; i++) {
		// Items 2 to 9 are the rooms and stay unplaced; the others are spread over them, so item
		// 10 starts in room 2 + 10 % 8 = 4.
		if (i >= 10)
			db.place(i, 2 + i % 8);
		ItemRecord &item = db.item(i);
		item.classBits = (uint16_t)(1 << (i % 16));
		item.properties = { i < 10 ? db.roomE1(i, 0, 0) : db.objectE1(1, 1, i % 7, 0) };
	}
	std::vector<Line> lines;
	for (int l = 0; l < kLines; l++) {
		Script s(AGOS::kGameTypeElvira1);
		// Starting again from 7 makes each run of a line alike. Tripling modulo 1000 gives 21, 63,
		// 189, 567, 701 and so on, never the 0 that would fail the negated opZero test.
		s.op(opLet).word(20).word(7);
		for (int k = 0; k < 12; k++) {
			const unsigned item = 10 + (l * 12 + k) % (kItems - 8);
			const unsigned room = 2 + (k + l) % 8;
			s.op(opLet).word(1 + k).word(100 + k * l);
			// The largest sum, 100 + 77 + 30011 = 30188, still fits a signed 16-bit number, so the
			// opGt test holds.
			s.op(opAdd).word(1 + k).word(30000 + k);
			s.op(opMul).word(20).word(3);
			s.op(opMod).word(20).word(1000);
			s.op(opGt).word(1 + k).word(0);
			s.negate().op(opZero).word(20);
			s.op(opPlace).item(item).item(room);
			s.negate().op(opCarried).item(item).negate().op(opEq).word(1).word(1);
			// Setting the state afresh keeps the k + 1 test true however often the subroutine has
			// run.
			s.op(opSetState).item(item).word(k);
			s.op(opInc).item(item);
			s.op(opState).item(item).word(k + 1);
			s.op(opIsClass).item(item).word(item % 16);
			s.op(opGetParent).item(item).word(1);
			s.op(opPlace).item(item).itemValue(1);
		}
		// Counts the lines that ran to their end.
		s.op(opAdd).word(30).word(1);
		s.end();
		lines.push_back(Line(s));
	}
	db.subroutines = { { 101, lines } };
	return db;
}

void BM_AgosRunLine(benchmark::State &state) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, elvira1Row());
	const std::vector<uint8_t> bytes = benchDatabase().bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	if (!e->readGameDatabase(in)) {
		state.SkipWithError(e->dataFault().c_str());
		return;
	}
	AGOS::Subroutine *sub = e->getSubroutineByID(101);
	e->runSubroutine(sub);
	// Checked after exactly one run, because variable 30 is never reset and grows by 8 each time.
	// A failed condition ends its line before that add, and the rate would then count opcodes that
	// never ran.
	if (e->readVariable(30) != kLines) {
		state.SkipWithError("a line stopped early");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(e->runSubroutine(sub));
	state.SetItemsProcessed(state.iterations() * kLines * kOpcodesPerLine);
	state.SetLabel("opcodes: Elvira 1 command lines over 60 items");
}
BENCHMARK(BM_AgosRunLine)->Unit(benchmark::kMicrosecond);

} // namespace
