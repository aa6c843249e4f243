// Saga palette animations over arbitrary bytes: the input is loaded as a
// scene's colour cycles of a started fixture game, three cycling steps run
// over the palette and the cycles are freed. Nothing may be read past the
// resource, and a load must either succeed whole or leave nothing loaded.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engines/saga/events.h"
#include "engines/saga/palanim.h"
#include "engines/saga/saga.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "test/engines/saga/palanim_writer.h"
#include "test/engines/saga/saga_rig.h"

namespace {

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	PalAnimCycle water;
	water.indices = { 200, 201, 202, 203 };
	water.colors = { { 0, 0, 90 }, { 0, 30, 120 }, { 0, 60, 160 }, { 20, 90, 200 } };
	PalAnimCycle fire;
	fire.indices = { 240, 241, 240 };
	fire.colors = { { 255, 60, 0 }, { 255, 140, 0 } };
	writeSeedFile(dir, "two_cycles", palAnimBytes({ water, fire }, false));
	writeSeedFile(dir, "big_endian", palAnimBytes({ fire }, true));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Saga::SagaEngine *engine = static_cast<Saga::SagaEngine *>(SagaFuzz::startedDemoRig()->driver().engine());
	// A copy the size of the input: reading past it is caught.
	const std::vector<byte> resource(data, data + size);
	Saga::PalAnim &palanim = *engine->_palanim;
	const int result = palanim.loadPalAnim(resource.empty() ? nullptr : resource.data(), resource.size());
	fuzzCheck((result == 0) == palanim.isLoaded());
	for (int step = 0; step < 3; step++)
		palanim.cycleStep(0);
	palanim.freePalAnim();
	fuzzCheck(!palanim.isLoaded());
	engine->_events->freeEvents();
	return 0;
}
