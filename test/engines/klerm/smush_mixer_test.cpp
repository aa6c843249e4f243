// The movie sound mixer on its own, with tracks made here: a slot is given
// again only once the stream of its ended track has played out, a track
// too many is fatal, and the samples of each frame reach the slot's stream.

#include <gtest/gtest.h>

#include "engines/klerm/smush/channel.h"
#include "engines/klerm/smush/smush_mixer.h"
#include "sound/mixer.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A track that hands out the samples set on it and ends when told.
class FakeChannel : public Klerm::SmushChannel {
public:
	explicit FakeChannel(int32 track) : SmushChannel(track) {}
	bool appendData(Klerm::Chunk &, int32) override { return true; }
	bool setParameters(int32, int32, int32, int32, int32) override { return true; }
	bool checkParameters(int32, int32, int32, int32, int32) override { return true; }
	bool isTerminated() const override { return terminated; }
	int32 getRate() override { return 22050; }
	bool getParameters(bool &stereo, bool &is16bit, int32 &vol, int32 &pan) override {
		stereo = false;
		is16bit = false;
		vol = 200;
		pan = 0;
		return true;
	}
	// size unsigned 8-bit samples of value for the next frame.
	void give(int size, byte value) {
		delete[] _sbuffer;
		_sbuffer = new byte[size];
		memset(_sbuffer, value, size);
		_sbufferSize = size;
	}
	bool terminated = false;

protected:
	bool handleSubTags(int32 &) override { return false; }
};

struct Rig {
	TestSystem system;
	Audio::Mixer mixer;
	Klerm::SmushMixer smush{&mixer};
	Rig() { mixer.setReady(true); }
	// Mixes frames of output and gives the peak of the left channel.
	int mix(int frames) {
		std::vector<int16> out(frames * 2, 0);
		Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)(out.size() * 2));
		int peak = 0;
		for (size_t i = 0; i < out.size(); i += 2)
			peak = std::max(peak, std::abs((int)out[i]));
		return peak;
	}
};

TEST(KlermSmushMixerDeathTest, AFreedSlotIsGivenAgainOnlyAfterItsStreamPlayedOut) {
	Rig r;
	std::vector<FakeChannel *> tracks;
	for (int t = 0; t < Klerm::SmushMixer::kChannels; t++) {
		tracks.push_back(new FakeChannel(t + 1));
		r.smush.addChannel(tracks.back());
	}
	EXPECT_EQ(tracks[4], r.smush.findChannel(5));
	EXPECT_EQ(nullptr, r.smush.findChannel(17));

	// Track 1 plays a frame of loud samples, then ends: its slot is freed
	// but its stream still holds the samples.
	tracks[0]->give(2000, 250);
	r.smush.handleFrame();
	tracks[0]->terminated = true;
	r.smush.handleFrame();
	EXPECT_EQ(nullptr, r.smush.findChannel(1));
	EXPECT_DEATH(r.smush.addChannel(new FakeChannel(17)), "SmushMixer::addChannel\\(17\\): no channel available");

	// Played out, the stream ends and the slot takes the next track.
	EXPECT_GT(r.mix(512), 10000) << "the samples queued reach the output";
	r.mix((int)r.mixer.getOutputRate());
	r.mix(16);
	FakeChannel *late = new FakeChannel(17);
	r.smush.addChannel(late);
	EXPECT_EQ(late, r.smush.findChannel(17));
}

TEST(KlermSmushMixer, FlushFreesTheSlotsOfEndedStreamsAndStopLetsQueuedSamplesPlay) {
	Rig r;
	FakeChannel *a = new FakeChannel(1);
	FakeChannel *b = new FakeChannel(2);
	r.smush.addChannel(a);
	r.smush.addChannel(b);
	a->give(100, 250);
	b->give(100, 250);
	r.smush.handleFrame();
	r.smush.flush();
	EXPECT_EQ(a, r.smush.findChannel(1)) << "a stream with samples left has not ended";

	// Stopped, the tracks are gone at once but their samples still play.
	r.smush.stop();
	EXPECT_EQ(nullptr, r.smush.findChannel(1));
	EXPECT_EQ(nullptr, r.smush.findChannel(2));
	EXPECT_GT(r.mix(64), 10000);
}

TEST(KlermSmushMixer, SamplesBeforeTheOutputStartedAreDropped) {
	Rig r;
	r.mixer.setReady(false);
	FakeChannel *a = new FakeChannel(1);
	r.smush.addChannel(a);
	a->give(2000, 250);
	r.smush.handleFrame();
	r.mixer.setReady(true);
	EXPECT_EQ(0, r.mix(256));
	a->give(2000, 250);
	r.smush.handleFrame();
	EXPECT_GT(r.mix(256), 10000);
}

TEST(KlermSmushMixer, ATrackWithoutSamplesYetStartsItsStreamAtTheFrame) {
	// A track whose first frames bring no samples still gets its stream in
	// the mixer at once, at the track's volume.
	Rig r;
	FakeChannel *a = new FakeChannel(1);
	r.smush.addChannel(a);
	r.smush.handleFrame();
	EXPECT_TRUE(r.mixer.hasActiveChannelOfType(Audio::SFX));
}

} // End of anonymous namespace
