// The Sword1 router over an arbitrary walk grid and walk set: two bytes
// give the grid's length, the grid follows, the rest is the walk set; a
// mega at a fixed spot walks to three targets. A damaged grid or walk set
// is no route; any route ends in its three end steps within the compact.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/router.h"
#include "engines/sword1/sections.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/sword1/room_writer.h"
#include "test/support/temp_dir.h"

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

const uint32 kGrid = 0x0A000000, kWalkSet = 0x0A000001, kMega = 0x20001;
const int kWalkSteps = 400;

TempGameDir &fuzzGameDir() {
	static TempGameDir *dir = new TempGameDir("sword1-router-fuzz");
	return *dir;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	TempGameDir &dir = fuzzGameDir();
	FuzzInput input(data, size);
	const uint16 gridSize = input.frontBE16();
	const Bytes grid = input.front(gridSize);
	const Bytes walkSet = input.rest();

	ClusterSet set;
	addResidentSections(set);
	CompactWords floor;
	floor.set(32, (int32)kGrid);
	CompactWords mega;
	mega.set(0, 5).set(12, 0x20000).set(44, 300).set(48, 300).set(96, 65536).set(332, (int32)kWalkSet);
	std::vector<int32> megaWords = mega.words;
	megaWords.resize(85 + 5 * kWalkSteps, 0);
	set.resource(compactListId(2)) = compactSectionBytes({ floor.words, megaWords }, false);
	set.resource(kGrid) = grid;
	set.resource(kWalkSet) = walkSet;
	dir.clear();
	writeClusters(dir, set);

	std::unique_ptr<ResMan> res(new ResMan("swordres.rif", false));
	std::unique_ptr<ObjectMan> objects(new ObjectMan(res.get()));
	objects->initialize();
	objects->enterSection(2);
	{
		Router router(objects.get(), res.get());
		Compact *c = objects->fetchObject(kMega);
		const int32 targets[][3] = { { 500, 320, 2 }, { 300, 300, 5 }, { 120, 600, ANY_DIRECTION } };
		for (const auto &t : targets) {
			const int32 result = router.routeFinder((int32)kMega, c, t[0], t[1], t[2]);
			fuzzCheck(result >= ROUTE_NONE && result <= ROUTE_ON_BARRIER);
			if (result == ROUTE_WALK || result == ROUTE_TURN) {
				const int32 *steps = (const int32 *)((const byte *)c + COMPACT_FIELDS_SIZE);
				int i = 0;
				while (i < kWalkSteps && steps[5 * i] != ROUTE_END_FRAME)
					i++;
				fuzzCheck(i < kWalkSteps);
			}
		}
	}
	objects.reset();
	res.reset();
	return 0;
}
