#ifndef FUZZ_AGOS_FUZZ_H
#define FUZZ_AGOS_FUZZ_H

// What the AGOS harnesses share: a player who quits once the game has
// polled its input long enough (scripts may rightly wait for ever), and
// the seeds written on request.
//
//   PatientPlayer system;                      // in the child of ForkFuzz::runInChild
//   writeSeedsOnRequest({ seedA, seedB });     // when AGOS_SEEDS names a folder

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "common/events.h"
#include "fuzz/fuzz_kit.h"
#include "test/support/test_system.h"

namespace AGOSFuzz {

class PatientPlayer : public TestSystem {
public:
	bool pollEvent(Common::Event &event) override {
		if (++_polls == kPollBudget) {
			event.type = Common::kEventQuit;
			return true;
		}
		return TestSystem::pollEvent(event);
	}

private:
	static const int kPollBudget = 20000;
	int _polls = 0;
};

inline void writeSeedsOnRequest(const std::vector<std::vector<uint8_t>> &seeds) {
	const char *dir = getenv("AGOS_SEEDS");
	if (!dir)
		return;
	for (size_t i = 0; i < seeds.size(); i++)
		writeSeedFile(dir, ("seed_" + std::to_string(i)).c_str(), seeds[i]);
}

} // namespace AGOSFuzz

#endif
