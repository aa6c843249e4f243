#ifndef TEST_SUPPORT_PAULA_PROBE_H
#define TEST_SUPPORT_PAULA_PROBE_H

// A player built on the Paula mixer, opened up for tests: its voices read
// back, and its music advanced one interrupt (one tick) at a time.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

template <class Player>
class PaulaProbe : public Player {
public:
	using Player::Player;
	typedef typename Player::Voice Voice;

	const Voice &voice(int i) const { return this->_voices[i]; }
	// Plays the samples up to the next interrupt.
	void tick() {
		std::vector<int16> out(this->_interruptPeriod - (this->_framesSinceInterrupt % this->_interruptPeriod));
		this->readSamples(out.data(), (int)out.size());
	}

	// Voice v's period and volume after each of n ticks; what the player
	// warns meanwhile is added to warnings.
	std::vector<std::pair<int, int>> trace(int n, int v, std::string &warnings) {
		std::vector<std::pair<int, int>> out;
		testing::internal::CaptureStderr();
		for (int i = 0; i < n; i++) {
			tick();
			out.push_back({voice(v).period, voice(v).volume});
		}
		warnings += testing::internal::GetCapturedStderr();
		return out;
	}
};

} // namespace TestSupport

#endif
