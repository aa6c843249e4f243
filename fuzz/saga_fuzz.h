#ifndef FUZZ_SAGA_FUZZ_H
#define FUZZ_SAGA_FUZZ_H

// The Saga harnesses' started game: the kit's first demo, started once, for
// harnesses that feed their input to a running engine.
//
//   static SagaFixture::SagaRig *rig = SagaFuzz::startedDemoRig();
//   rig->engine()->...

#include "fuzz/fuzz_kit.h"
#include "test/engines/saga/saga_rig.h"

namespace SagaFuzz {

// The kit's started demo, on the fuzz system, checked to have started.
inline SagaFixture::SagaRig *startedDemoRig() {
	fuzzSystem();
	SagaFixture::SagaRig &rig = SagaFixture::startedDemoRig();
	fuzzCheck(rig.driver().engine() != nullptr);
	return &rig;
}

} // End of namespace SagaFuzz

#endif
