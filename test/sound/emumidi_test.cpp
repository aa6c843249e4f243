#include "sound/softsynth/emumidi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A synthesizer that writes the running frame number into every sample it
// renders and notes the frame at which each tick happened.
class CountingSynth : public MidiDriver_Emulated {
public:
	CountingSynth(int rate, bool stereo, int baseFreq = 250)
		: MidiDriver_Emulated(nullptr), _rate(rate), _stereo(stereo) {
		_baseFreq = baseFreq;
	}

	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }
	void close() override {}
	void send(uint32) override {}
	MidiChannel *allocateChannel() override { return nullptr; }
	MidiChannel *getPercussionChannel() override { return nullptr; }

	int framesRendered = 0;
	std::vector<int> onTimerFrames;  // the frame at which each onTimer ran
	std::vector<int> callbackFrames;  // the same for the timer callback

	static void callback(void *param) {
		CountingSynth *s = (CountingSynth *)param;
		s->callbackFrames.push_back(s->framesRendered);
	}

protected:
	void generateSamples(int16 *buf, int numFrames) override {
		for (int i = 0; i < numFrames; i++, framesRendered++) {
			*buf++ = (int16)framesRendered;
			if (_stereo)
				*buf++ = (int16)framesRendered;
		}
	}
	void onTimer() override { onTimerFrames.push_back(framesRendered); }

private:
	const int _rate;
	const bool _stereo;
};

// Pulls total samples in requests of chunk samples.
void pull(CountingSynth &s, int total, int chunk) {
	std::vector<int16> buf(chunk);
	while (total > 0) {
		const int n = total < chunk ? total : chunk;
		EXPECT_EQ(n, s.readSamples(buf.data(), n));
		total -= n;
	}
}

TEST(EmulatedMidiDriver, TicksFallOnTheFramesOfTheTickRate) {
	struct Case {
		int rate, baseFreq;
		int64 samplesPerTick;  // 16.16 output frames between two ticks
		uint32 baseTempo;
	} cases[] = {
		{22050, 250, (88 << 16) + 13107, 4000},
		{11025, 250, (44 << 16) + 6553, 4000},
		{44100, 250, (176 << 16) + 26214, 4000},
		{11025, 100, (110 << 16) + 16384, 10000},
	};
	for (const Case &c : cases) {
		CountingSynth s(c.rate, false, c.baseFreq);
		s.setTimerCallback(&s, CountingSynth::callback);
		EXPECT_EQ(c.baseTempo, s.getBaseTempo());
		EXPECT_EQ(0, s.open());
		// One second, in requests that do not line up with the ticks.
		pull(s, c.rate, 500);

		EXPECT_EQ(c.rate, s.framesRendered);
		// The tick at the very start, then one for every tick period.
		ASSERT_EQ((size_t)c.baseFreq + 1, s.callbackFrames.size()) << c.rate << " Hz";
		EXPECT_EQ(s.callbackFrames, s.onTimerFrames);
		// Tick k falls on the first frame less than one frame before k
		// tick periods have passed.
		for (size_t k = 0; k < s.callbackFrames.size(); k++)
			EXPECT_EQ((int)(k * c.samplesPerTick >> 16), s.callbackFrames[k]) << c.rate << " Hz, tick " << k;
	}
}

TEST(EmulatedMidiDriver, OutputSlowerThanTheTickRateStillTicksAtTheTickRate) {
	// 200 frames a second against 250 ticks a second: 0.8 frames a tick,
	// so some frames carry two ticks and a second of output still holds
	// every one of the 250 ticks (and the one at the very start).
	struct Case {
		int rate, baseFreq;
	} cases[] = {
		{200, 250},
		{100, 250},
		{1, 250},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.rate);
		CountingSynth s(c.rate, false, c.baseFreq);
		s.setTimerCallback(&s, CountingSynth::callback);
		EXPECT_EQ(0, s.open());
		const int64 samplesPerTick = ((int64)(c.rate / c.baseFreq) << 16) + (((c.rate % c.baseFreq) << 16) / c.baseFreq);
		pull(s, c.rate, 7);

		EXPECT_EQ(c.rate, s.framesRendered);
		ASSERT_GE(s.callbackFrames.size(), (size_t)c.baseFreq + 1);
		EXPECT_EQ(s.callbackFrames, s.onTimerFrames);
		for (size_t k = 0; k < s.callbackFrames.size(); k++)
			ASSERT_EQ((int)(k * samplesPerTick >> 16), s.callbackFrames[k]) << "tick " << k;
	}
}

TEST(EmulatedMidiDriver, RequestsAreCutAtTicksAndFilledWhole) {
	// An empty request right after opening runs the tick that is due and
	// renders nothing; the next empty one runs none.
	CountingSynth empty(22050, false);
	empty.open();
	int16 unused = 0x5555;
	EXPECT_EQ(0, empty.readSamples(&unused, 0));
	EXPECT_EQ(std::vector<int>{0}, empty.onTimerFrames);
	EXPECT_EQ(0, empty.framesRendered);
	EXPECT_EQ(0, empty.readSamples(&unused, 0));
	EXPECT_EQ(1u, empty.onTimerFrames.size());
	EXPECT_EQ(0x5555, unused);

	// A stereo request of 1000 samples is 500 frames, written in order
	// across the tick boundaries inside it.
	CountingSynth stereo(22050, true);
	stereo.open();
	std::vector<int16> buf(1002, -1);
	EXPECT_EQ(1000, stereo.readSamples(buf.data(), 1000));
	EXPECT_EQ(500, stereo.framesRendered);
	EXPECT_EQ((std::vector<int>{0, 88, 176, 264, 352, 440}), stereo.onTimerFrames);
	for (int i = 0; i < 1000; i++)
		ASSERT_EQ(i / 2, buf[i]) << i;
	EXPECT_EQ(-1, buf[1000]);
	EXPECT_FALSE(stereo.endOfData());
	EXPECT_FALSE(stereo.endOfStream());
}

TEST(EmulatedMidiDriver, TimerCallbackCanChangeOrStopWhileTicksGoOn) {
	CountingSynth s(22050, false);
	s.open();
	// No callback yet: the synthesizer's own tick work still runs.
	pull(s, 100, 100);
	EXPECT_EQ((std::vector<int>{0, 88}), s.onTimerFrames);
	EXPECT_TRUE(s.callbackFrames.empty());

	s.setTimerCallback(&s, CountingSynth::callback);
	pull(s, 100, 100);
	EXPECT_EQ(std::vector<int>{176}, s.callbackFrames);

	// Another callback replaces the first at the next tick.
	int otherCalls = 0;
	s.setTimerCallback(&otherCalls, [](void *p) { ++*(int *)p; });
	pull(s, 100, 100);
	EXPECT_EQ(1, otherCalls);
	EXPECT_EQ(1u, s.callbackFrames.size());

	// A null callback stops only the callback.
	s.setTimerCallback(nullptr, nullptr);
	pull(s, 200, 100);
	EXPECT_EQ(1, otherCalls);
	EXPECT_EQ(500, s.framesRendered);
	EXPECT_EQ((std::vector<int>{0, 88, 176, 264, 352, 440}), s.onTimerFrames);
}

} // namespace
