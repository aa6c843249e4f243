#ifndef FUZZ_SAGA_FUZZ_H
#define FUZZ_SAGA_FUZZ_H

// The Saga harnesses' started game: the kit's first demo, started once, for
// harnesses that feed their input to a running engine; or a rig for those
// that start a game of their own for every input.
//
//   static SagaFixture::SagaRig *rig = SagaFuzz::startedDemoRig();
//   rig->engine()->...
//   static SagaFixture::SagaRig *rig = SagaFuzz::madeRig();   // rig->startOver() each input

#include "engines/saga/saga.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/saga/saga_rig.h"
#include "test/support/game_driver.h"

namespace SagaFuzz {

// The kit's started demo, on the fuzz system, checked to have started.
inline SagaFixture::SagaRig *startedDemoRig() {
	fuzzSystem();
	SagaFixture::SagaRig &rig = SagaFixture::startedDemoRig();
	fuzzCheck(rig.driver().engine() != nullptr);
	return &rig;
}

// A rig for harnesses that start a game of their own for every input (in
// the reused child of fuzz/fork_kit.h), with the engine registered before
// the first child.
inline SagaFixture::SagaRig *madeRig() {
	GameDriver::registerEngine(Saga::registerPlugin);
	return new SagaFixture::SagaRig();
}

} // End of namespace SagaFuzz

#endif
