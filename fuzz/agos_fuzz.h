#ifndef FUZZ_AGOS_FUZZ_H
#define FUZZ_AGOS_FUZZ_H

// What the AGOS harnesses share: a player who quits once the game has
// polled its input long enough (scripts may rightly wait for ever), and
// the seeds written on request.
//
//   PatientPlayer &system = patientPlayer();   // in the reused child of ForkFuzz::runInReusedChild
//   system.startOver();                        // first thing of every input
//   writeSeedsOnRequest({ seedA, seedB });     // when AGOS_SEEDS names a folder

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <string>
#include <vector>

#include "common/events.h"
#include "fuzz/fuzz_kit.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace AGOSFuzz {

class PatientPlayer : public TestSystem {
public:
	bool pollEvent(Common::Event &event) override {
		if (++_polls == _budget) {
			event.type = Common::kEventQuit;
			return true;
		}
		return TestSystem::pollEvent(event);
	}
	// For the next input's game: its events, clock and patience afresh; a
	// harness whose game polls once a frame may quit sooner.
	void startOver(int pollBudget = kPollBudget) {
		TestSystem::startOver();
		_polls = 0;
		_budget = pollBudget;
	}

private:
	static const int kPollBudget = 20000;
	int _polls = 0;
	int _budget = kPollBudget;
};

// The VGA heap of an engine that loads one zone of an input: room for the
// zone's files of 64 KB each many times over, where the games' own heaps
// of one to seven megabytes cost a mapping and its shadow for every input.
const uint32 kVgaHeapSize = 512 * 1024;

// A file the input does not give but picks by its front byte (a release's
// scripts, a game's images): written when the pick changes, and again
// after an input's own file took its name.
class PickedFile {
public:
	template<typename MakeBytes>
	void put(const TempDir &dir, size_t pick, const std::string &name, MakeBytes makeBytes) {
		if (pick == _pick && name == _name)
			return;
		dir.writeFile(name, makeBytes());
		_pick = pick;
		_name = name;
	}
	// Before an input's own file is written.
	void overwriting(const std::string &name) {
		if (!strcasecmp(name.c_str(), _name.c_str()))
			_name.clear();
	}

private:
	size_t _pick = 0;
	std::string _name;
};

// The one player of the run: one child plays input after input on it.
inline PatientPlayer &patientPlayer() {
	static PatientPlayer *player = new PatientPlayer();
	return *player;
}

inline void writeSeedsOnRequest(const std::vector<std::vector<uint8_t>> &seeds) {
	const char *dir = getenv("AGOS_SEEDS");
	if (!dir)
		return;
	for (size_t i = 0; i < seeds.size(); i++)
		writeSeedFile(dir, ("seed_" + std::to_string(i)).c_str(), seeds[i]);
}

} // namespace AGOSFuzz

#endif
