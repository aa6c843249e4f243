#ifndef TEST_ENGINES_AGI_FUZZ_SEEDS_H
#define TEST_ENGINES_AGI_FUZZ_SEEDS_H

// The seed inputs of the Agi fuzz harnesses, made by the format writers:
// harness name -> (seed name, bytes). The saved-game seed comes from the
// engine's own save of a fixture game (see the seed test).

#include "common/types.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace AgiFixture {

std::map<std::string, std::vector<std::pair<std::string, std::vector<byte>>>> fuzzSeeds();

} // namespace AgiFixture

#endif
