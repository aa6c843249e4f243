/*
 * Checks the mixing core of the Amiga sound player frame by frame. A subclass opens up the voices,
 * the play flags and the interrupt period, and counts the interrupts; the tests fill in voices by
 * hand, start playback and compare the mixed output with worked-out values. Sample values and
 * volumes are kept small so that a mono frame is simply sample times volume, which lets a frame
 * reveal the byte or the pass it came from. Voices are set up before playback starts, because the
 * first interrupt and the first frame come with the first read after that.
 */
#include "sound/mods/paula.h"

#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <vector>

using Audio::Paula;

namespace {

// A player whose interrupt counts itself and can run a test's action.
class TestPaula : public Paula {
public:
	TestPaula(bool stereo, int rate, int interruptFreq) : Paula(stereo, rate, interruptFreq) {}

	Voice &voice(int i) { return _voices[i]; }
	// A new player counts as ended and not playing. Reads give zeros and run no interrupts until
	// these flags are turned round, so a test calls this before it expects sound.
	void play() {
		_playing = true;
		_ended = false;
	}
	// The period is in frames. It takes zero and negative values unchecked, so that a test can
	// feed them to the mixing loop.
	void setInterruptPeriod(int period) { _interruptPeriod = period; }
	void clear(byte voice) { clearVoice(voice); }

	int interrupts = 0;
	// Called from interrupt with the interrupt's number (from 1).
	void (*onInterrupt)(TestPaula &, int) = nullptr;

protected:
	// The count goes up before the action runs, so the action sees 1 on its first call.
	void interrupt() override {
		interrupts++;
		if (onInterrupt)
			onInterrupt(*this, interrupts);
	}
};

// The buffer starts out as 0x5555, a value no test expects, so a sample that the mixer counts but
// does not write shows up. The size is in samples: in stereo, 8 of them are 4 frames.
std::vector<int16> read(Paula &p, int samples) {
	std::vector<int16> out(samples, 0x5555);
	EXPECT_EQ(samples, p.readSamples(out.data(), samples));
	return out;
}

class PaulaTest : public testing::Test {
protected:
	TestSystem _system;  // the mutex comes from the platform
};

// A period whose step at 22050 Hz is close to 1 source sample per frame.
const int16 kUnitPeriod = 161;

// A frequency of 0 falls back to one period of 22050 frames. The first interrupt comes before
// frame 0; reading 1 + 22049 frames uses up that period, and frame 22050 brings the second one.
TEST_F(PaulaTest, InterruptOncePerSecondWithoutAFrequency) {
	TestPaula p(false, 22050, 0);
	EXPECT_TRUE(p.endOfData());
	EXPECT_EQ(22050, p.getRate());
	p.play();
	read(p, 1);
	EXPECT_EQ(1, p.interrupts);
	read(p, 22049);
	EXPECT_EQ(1, p.interrupts);
	read(p, 1);
	EXPECT_EQ(2, p.interrupts);
}

TEST_F(PaulaTest, InterruptsSplitTheMixIntoPasses) {
	static const int8 ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
	// The last argument acts as a distance in frames: 441 puts interrupts at frames 0, 441 and
	// 882, three within 1000 frames.
	TestPaula p(false, 22050, 441);
	p.voice(0).data = ones;
	p.voice(0).dataRepeat = ones;
	p.voice(0).length = 8;
	p.voice(0).lengthRepeat = 8;
	p.voice(0).period = 300;
	// Each interrupt sets the volume to its number, so the output shows
	// which pass made each frame.
	p.onInterrupt = [](TestPaula &self, int n) { self.voice(0).volume = (byte)n; };
	p.play();
	std::vector<int16> out = read(p, 1000);
	EXPECT_EQ(3, p.interrupts);
	for (int i = 0; i < 1000; i++)
		ASSERT_EQ(i < 441 ? 1 : (i < 882 ? 2 : 3), out[i]) << i;
}

// With volume 1 and a ramp as sample, the output is the index that was read. Period 428 gives a
// step of about 0.3758, so frame 100 reads index 37 and frame 263 index 98. Frame 299 would be at
// 112, past the 100 bytes, and is silent.
TEST_F(PaulaTest, PeriodSetsTheStepThroughTheSample) {
	static int8 ramp[100];
	for (int i = 0; i < 100; i++)
		ramp[i] = (int8)i;
	TestPaula p(false, 22050, 0);
	p.voice(2).data = ramp;
	p.voice(2).length = 100;
	p.voice(2).period = 428;
	p.voice(2).volume = 1;
	p.play();
	std::vector<int16> out = read(p, 300);
	const double step = 3546894.6 / 428 / 22050;
	EXPECT_NEAR(0.3758, step, 0.0001);
	for (int i : {0, 1, 3, 100, 263})
		EXPECT_EQ((int)(i * step), out[i]) << i;
	EXPECT_EQ(0, out[299]);
}

// Interrupts every 64 frames cut the sample into passes of 64 and 36 frames, so the position has
// to carry over between passes. A hundred steps of 0.9991 add up to 99.91, yet the offset must end
// at exactly 100, where later passes find nothing left to play.
TEST_F(PaulaTest, SampleWithoutLoopPlaysOnceAndStaysAtItsEnd) {
	static int8 ones[100];
	for (int8 &b : ones)
		b = 1;
	TestPaula p(false, 22050, 64);
	p.voice(1).data = ones;
	p.voice(1).length = 100;
	p.voice(1).period = kUnitPeriod;
	p.voice(1).volume = 10;
	p.play();
	std::vector<int16> out = read(p, 400);
	for (int i = 0; i < 400; i++)
		ASSERT_EQ(i < 100 ? 10 : 0, out[i]) << i;
	EXPECT_EQ(100.0, p.voice(1).offset);
	EXPECT_EQ(ones, p.voice(1).data);
}

TEST_F(PaulaTest, LoopsRepeatAfterTheSampleAndShortLoopsAreNotSkipped) {
	static const int8 head[6] = {5, 5, 5, 5, 5, 5};
	static const int8 loop[4] = {10, 20, 30, 40};
	struct Case {
		const char *name;
		int16 period;
		// Frames before this one come from the head. At a step of 6.4 the six head bytes don't
		// fill a single frame, so the loop is heard from frame 0.
		int firstLoopFrame;
	} cases[] = {
		{"slow", kUnitPeriod, 6},
		// A step of about 6.4 source samples for a loop of 4.
		{"loop shorter than a step", 25, 0},
	};
	for (const Case &c : cases) {
		TestPaula p(false, 22050, 100);
		p.voice(3).data = head;
		p.voice(3).length = 6;
		p.voice(3).dataRepeat = loop;
		p.voice(3).lengthRepeat = 4;
		p.voice(3).period = c.period;
		p.voice(3).volume = 1;
		p.play();
		std::vector<int16> out = read(p, 2000);
		for (int i = 0; i < c.firstLoopFrame; i++)
			EXPECT_EQ(5, out[i]) << c.name << " " << i;
		for (int i = c.firstLoopFrame; i < 2000; i++)
			ASSERT_TRUE(out[i] == 10 || out[i] == 20 || out[i] == 30 || out[i] == 40) << c.name << " " << i;
		// A step just below 1: each pass over the loop starts again at 0 and
		// makes (int)(4 / step) = 4 frames from indexes 0, 0.999, 1.998, 2.997.
		if (c.period == kUnitPeriod) {
			EXPECT_EQ((std::vector<int16>{10, 10, 20, 30, 10}), std::vector<int16>(out.begin() + 6, out.begin() + 11));
		}
		EXPECT_EQ(loop, p.voice(3).data) << c.name;
		EXPECT_LT(p.voice(3).offset, 4.0) << c.name;
	}
}

// The offset of 1000 is far beyond the 4 head bytes. A voice with a loop must move on to it before
// reading, so even the first frame is 7.
TEST_F(PaulaTest, LoopingVoicePastItsSampleGoesToTheLoop) {
	static const int8 head[4] = {1, 1, 1, 1};
	static const int8 loop[8] = {7, 7, 7, 7, 7, 7, 7, 7};
	TestPaula p(false, 22050, 0);
	p.voice(0).data = head;
	p.voice(0).length = 4;
	p.voice(0).offset = 1000;
	p.voice(0).dataRepeat = loop;
	p.voice(0).lengthRepeat = 8;
	p.voice(0).period = kUnitPeriod;
	p.voice(0).volume = 1;
	p.play();
	std::vector<int16> out = read(p, 50);
	for (int16 v : out)
		ASSERT_EQ(7, v);
}

// The limit must show in the voice as well as in the output, because code that reads the volume
// back later sees the stored field.
TEST_F(PaulaTest, VolumeAbove64IsClampedAndStored) {
	static const int8 ones[4] = {1, 1, 1, 1};
	TestPaula p(false, 22050, 0);
	p.voice(0).data = ones;
	p.voice(0).length = 4;
	p.voice(0).period = kUnitPeriod;
	p.voice(0).volume = 80;
	p.play();
	std::vector<int16> out = read(p, 2);
	EXPECT_EQ(64, out[0]);
	EXPECT_EQ(64, p.voice(0).volume);
}

// The two weights of a voice add up to 255, and voices 0 and 3 lean left while 1 and 2 lean right.
// For voice 0, 192 * 64 * 100 >> 7 is 9600 on the left and 63 * 64 * 100 >> 7 is 3150 on the
// right. Samples are interleaved, so out[6] is the left side of frame 3.
TEST_F(PaulaTest, StereoPansTheDefaultVoices) {
	static const int8 full[64] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
	struct Case {
		int voice;
		int left, right;
	} cases[] = {
		{0, (192 * 64 * 100) >> 7, (63 * 64 * 100) >> 7},
		{1, (64 * 64 * 100) >> 7, (191 * 64 * 100) >> 7},
		{2, (64 * 64 * 100) >> 7, (191 * 64 * 100) >> 7},
		{3, (192 * 64 * 100) >> 7, (63 * 64 * 100) >> 7},
	};
	for (const Case &c : cases) {
		TestPaula p(true, 22050, 0);
		EXPECT_TRUE(p.isStereo());
		p.voice(c.voice).data = full;
		p.voice(c.voice).length = 10;
		p.voice(c.voice).period = kUnitPeriod;
		p.voice(c.voice).volume = 64;
		p.play();
		std::vector<int16> out = read(p, 8);
		EXPECT_EQ(c.left, out[0]) << c.voice;
		EXPECT_EQ(c.right, out[1]) << c.voice;
		EXPECT_EQ(c.left, out[6]) << c.voice;
	}
}

// Before playback starts, even a complete voice gives zeros and the interrupt does not run.
// Afterwards the first frame is 64, from voice 0 alone, and the voice with the negative period
// must not move.
TEST_F(PaulaTest, SilentWhenNotPlayingOrWithoutDataOrPeriod) {
	static const int8 ones[4] = {1, 1, 1, 1};
	TestPaula p(false, 22050, 10);
	p.voice(0).data = ones;
	p.voice(0).length = 4;
	p.voice(0).period = kUnitPeriod;
	p.voice(0).volume = 64;
	p.voice(1).period = kUnitPeriod;  // no data
	p.voice(1).volume = 64;
	p.voice(2).data = ones;           // no period
	p.voice(2).length = 4;
	p.voice(2).period = -5;
	p.voice(2).volume = 64;
	std::vector<int16> out = read(p, 100);
	EXPECT_EQ(std::vector<int16>(100, 0), out);
	EXPECT_EQ(0, p.interrupts);
	p.play();
	out = read(p, 4);
	EXPECT_EQ(64, out[0]);
	EXPECT_EQ(0.0, p.voice(2).offset);
}

TEST_F(PaulaTest, PeriodsThePlayerShortensOrClearsDoNotStallTheStream) {
	TestPaula p(false, 22050, 400);
	// Odd interrupts set a period of 0 and even ones 3. Were all of them 3 frames apart, 100
	// frames would still hold about 33, hence the lower bound of 30. What matters is that every
	// read comes back full.
	p.onInterrupt = [](TestPaula &self, int n) { self.setInterruptPeriod(n % 2 ? 0 : 3); };
	p.play();
	read(p, 100);
	EXPECT_GE(p.interrupts, 30);
	p.onInterrupt = nullptr;
	p.setInterruptPeriod(1);
	read(p, 5);
	p.setInterruptPeriod(-7);
	read(p, 5);
	EXPECT_GT(p.interrupts, 40);
}

TEST_F(PaulaTest, ClearVoiceKeepsThePanning) {
	static const int8 ones[4] = {1, 1, 1, 1};
	TestPaula p(true, 22050, 0);
	p.voice(1).data = ones;
	p.voice(1).period = 100;
	// 17 differs from the default weights of voice 1, so a clear that put the default back would
	// be noticed.
	p.voice(1).panning = 17;
	p.clear(1);
	EXPECT_EQ(nullptr, p.voice(1).data);
	EXPECT_EQ(0, p.voice(1).period);
	EXPECT_EQ(17, p.voice(1).panning);
	// Voice numbers end at 3. The exit check runs the call in a child process, so the failed
	// assertion does not end the test program.
	EXPECT_EXIT(p.clear(4), testing::ExitedWithCode(1), "voice < NUM_VOICES");
}

} // End of anonymous namespace
