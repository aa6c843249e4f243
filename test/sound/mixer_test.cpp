/*
 * Drives the Mixer through its backend callback and checks the mixed samples, the sound handles,
 * the lifetime of streams and the locking. Each test queues streams of known values with play or
 * playInputStream, pulls frames with mixFrames and reads single samples from the interleaved left
 * and right output. Nothing advances between calls to mixFrames: streams are read, ended channels
 * removed and clock positions taken inside a pass. A stream played with auto-free belongs to the
 * mixer, which deletes it even when it refuses to play it, so the tests watch deletion through a
 * flag. The last test runs the callback on a second thread while the first one controls sounds.
 */
#include "sound/mixer.h"

#include "common/mutex.h"
#include "sound/audiostream.h"
#include "test/support/audio_test_stream.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Audio;

namespace {

class MixerTest : public testing::Test {
protected:
	MixerTest() {
		_system.setOutputSampleRate(22050);
		_mixer.reset(new Mixer());
		_system.setMixer(_mixer.get());
	}
	// Runs before the members are destroyed, so the system drops its pointer while the mixer still
	// exists.
	~MixerTest() override { _system.setMixer(nullptr); }

	// One pass of the backend's callback over frames stereo frames.
	std::vector<int16> mixFrames(uint frames) {
		// The buffer starts out as 0x7777, so a sample that the mixer fails to write shows up
		// instead of passing as silence.
		std::vector<int16> out(frames * 2, 0x7777);
		// The callback takes its length in bytes: two 16-bit samples, so 4 bytes for each frame.
		Mixer::mixCallback(_mixer.get(), (byte *)out.data(), (int)frames * 4);
		return out;
	}

	// A constant mono stream at the output rate that never runs out.
	TestAudioStream *constantStream(int16 value, size_t frames = 100000, int rate = 22050) {
		return new TestAudioStream(std::vector<int16>(frames, value), rate);
	}

	SoundHandle play(TestAudioStream *s, SoundType type = SFX, int id = -1, byte volume = 255, int8 balance = 0,
	                 bool autoFree = true, bool permanent = false) {
		// If the mixer refuses the stream, h keeps its starting value of 0xFFFFFFFF, which matches
		// no channel.
		SoundHandle h;
		_mixer->playInputStream(type, &h, s, id, volume, balance, autoFree, permanent);
		return h;
	}

	// Members are destroyed in reverse order, so the mixer goes first and the system outlives it.
	// Keep _system declared above _mixer.
	TestSystem _system;
	std::unique_ptr<Mixer> _mixer;
};

TEST_F(MixerTest, ReadyFlagAndOutputRate) {
	EXPECT_FALSE(_mixer->isReady());
	_mixer->setReady(true);
	EXPECT_TRUE(_mixer->isReady());
	_mixer->setReady(false);
	// A pass of the callback sets the ready flag by itself.
	mixFrames(4);
	EXPECT_TRUE(_mixer->isReady());
	EXPECT_EQ(22050u, _mixer->getOutputRate());
	// The mixer has to ask the system for the rate on each call; a rate stored at construction
	// would still read 22050.
	_system.setOutputSampleRate(44100);
	EXPECT_EQ(44100u, _mixer->getOutputRate());
}

TEST_F(MixerTest, SilenceWithoutChannelsAndPartialCallbackLength) {
	std::vector<int16> out = mixFrames(8);
	EXPECT_EQ(std::vector<int16>(16, 0), out);

	// 4 frames and 3 spare bytes: only the whole frames are written.
	std::vector<byte> raw(19, 0xAB);
	Mixer::mixCallback(_mixer.get(), raw.data(), 19);
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(0, raw[i]) << i;
	EXPECT_EQ((std::vector<byte>{0xAB, 0xAB, 0xAB}), std::vector<byte>(raw.begin() + 16, raw.end()));

	// Fewer than 4 bytes, or a negative length, write nothing.
	for (int len : {3, 0, -8}) {
		std::vector<byte> small(4, 0xCD);
		Mixer::mixCallback(_mixer.get(), small.data(), len);
		EXPECT_EQ(std::vector<byte>(4, 0xCD), small) << len;
	}
}

TEST_F(MixerTest, EmptyPassStillRemovesEndedChannels) {
	bool deleted = false;
	TestAudioStream *s = new TestAudioStream({}, 22050);
	s->watchDeletion(&deleted);
	play(s);
	byte none[4];
	// A pass of length 0 mixes no frames but must still look for ended channels. The stream has no
	// samples, so it has ended before its first pass.
	Mixer::mixCallback(_mixer.get(), none, 0);
	EXPECT_TRUE(deleted);
}

TEST_F(MixerTest, HandlesCarrySlotAndSeed) {
	SoundHandle never;
	EXPECT_EQ(0xFFFFFFFFu, never.value());
	EXPECT_FALSE(_mixer->isSoundHandleActive(never));

	SoundHandle a = play(constantStream(1));
	SoundHandle b = play(constantStream(1));
	EXPECT_EQ(0u, a.value());
	// A handle is the slot plus 16 times a seed that goes up with each sound played. The second
	// sound has slot 1 and seed 1, so 17; the third reuses slot 0 with seed 2, so 32.
	EXPECT_EQ(1u + 16u, b.value());

	// Slot 0 freed and taken again: the old handle no longer matches.
	_mixer->stopHandle(a);
	EXPECT_FALSE(_mixer->isSoundHandleActive(a));
	SoundHandle c = play(constantStream(1));
	EXPECT_EQ(0u + 2u * 16u, c.value());
	EXPECT_FALSE(_mixer->isSoundHandleActive(a));
	// Calls with the stale handle must not reach the new sound in slot 0: it is neither stopped,
	// paused nor silenced, and the getters return 0.
	_mixer->stopHandle(a);
	EXPECT_TRUE(_mixer->isSoundHandleActive(c));
	_mixer->pauseHandle(a, true);
	_mixer->setChannelVolume(a, 0);
	EXPECT_EQ(2, mixFrames(1)[0]) << "b and c still play at full volume";
	EXPECT_EQ(0u, _mixer->getSoundElapsedTime(a));
	EXPECT_EQ(0, _mixer->getSoundID(a));
}

TEST_F(MixerTest, SeventeenthSoundIsRefusedAndFreed) {
	for (int i = 0; i < Mixer::kNumChannels; i++)
		play(constantStream(1));
	bool deleted = false;
	TestAudioStream *extra = constantStream(1);
	extra->watchDeletion(&deleted);
	SoundHandle h(1234);
	_mixer->playInputStream(SFX, &h, extra);
	EXPECT_TRUE(deleted);
	// A refused sound leaves the caller's handle as it was.
	EXPECT_EQ(1234u, h.value());
	// Sixteen channels of value 1 add up to 16, so the refused stream took no channel's place.
	EXPECT_EQ(16, mixFrames(1)[0]);
}

TEST_F(MixerTest, NullStreamChangesNothing) {
	SoundHandle h(77);
	_mixer->playInputStream(Music, &h, nullptr);
	EXPECT_EQ(77u, h.value());
	EXPECT_FALSE(_mixer->hasActiveChannelOfType(Music));
}

TEST_F(MixerTest, IdsPlayOnceAndMinusOneAlways) {
	SoundHandle first = play(constantStream(100), SFX, 5);
	bool deleted = false;
	TestAudioStream *second = constantStream(200);
	second->watchDeletion(&deleted);
	SoundHandle h(99);
	_mixer->playInputStream(SFX, &h, second, 5);
	EXPECT_TRUE(deleted);
	EXPECT_EQ(99u, h.value());
	EXPECT_TRUE(_mixer->isSoundHandleActive(first));
	EXPECT_EQ(5, _mixer->getSoundID(first));
	EXPECT_TRUE(_mixer->isSoundIDActive(5));
	EXPECT_FALSE(_mixer->isSoundIDActive(6));

	// Without auto-free the refused stream stays the caller's.
	TestAudioStream kept(std::vector<int16>(10, 1), 22050);
	_mixer->playInputStream(SFX, nullptr, &kept, 5, 255, 0, false);
	EXPECT_EQ(100, mixFrames(1)[0]);

	for (int i = 0; i < 3; i++)
		play(constantStream(1));
	// Sounds with id -1 are never treated as duplicates: the three of them add 3 to the 100 of the
	// first sound.
	EXPECT_EQ(103, mixFrames(1)[0]);
}

TEST_F(MixerTest, StopAllSparesPermanentAndStopIdDoesNot) {
	play(constantStream(1), Plain, 7, 255, 0, true, true);
	SoundHandle normal = play(constantStream(10), SFX, 8);
	_mixer->stopAll();
	EXPECT_FALSE(_mixer->isSoundHandleActive(normal));
	EXPECT_TRUE(_mixer->isSoundIDActive(7));
	EXPECT_EQ(1, mixFrames(1)[0]);
	// The permanent flag protects a sound from stopAll but not from being stopped by its id.
	_mixer->stopID(7);
	EXPECT_FALSE(_mixer->isSoundIDActive(7));
	EXPECT_EQ(0, mixFrames(1)[0]);
}

TEST_F(MixerTest, PauseByIdHandleAndAll) {
	// The values 1, 10 and 100 make the sum tell which channels sound: 110 means that a is silent,
	// 101 that b is.
	SoundHandle a = play(constantStream(1), SFX, 3);
	SoundHandle b = play(constantStream(10), SFX, 4);
	SoundHandle c = play(constantStream(100), SFX);
	_mixer->pauseID(3, true);
	EXPECT_EQ(110, mixFrames(1)[0]);
	EXPECT_TRUE(_mixer->isSoundHandleActive(a)) << "paused channels stay active";
	_mixer->pauseID(3, false);
	_mixer->pauseHandle(b, true);
	EXPECT_EQ(101, mixFrames(1)[0]);
	_mixer->pauseAll(true);
	EXPECT_EQ(0, mixFrames(1)[0]);
	// This also resumes b, which was paused by its handle before pauseAll(true). Pausing is thus
	// one state per channel, not a count of pauses.
	_mixer->pauseAll(false);
	EXPECT_EQ(111, mixFrames(1)[0]);
	EXPECT_TRUE(_mixer->isSoundHandleActive(c));
}

TEST_F(MixerTest, TypeVolumesAreClamped) {
	struct Case {
		int set, stored;
	} cases[] = {{300, 256}, {-5, 0}, {0, 0}, {256, 256}, {128, 128}};
	for (const Case &c : cases) {
		for (SoundType t : {Plain, Music, SFX, Speech}) {
			_mixer->setVolumeForSoundType(t, c.set);
			EXPECT_EQ(c.stored, _mixer->getVolumeForSoundType(t)) << c.set;
		}
	}
}

// Type volume times channel volume is divided by 255 to give a factor of 0 to 256, and each sample
// is multiplied by it and divided by 256. A positive balance lowers the left side and a negative
// one the right. For balance 64 the left keeps 127 - 64 = 63 of 127 parts: 63 * 65280 / 32385 is
// 126, and 10000 * 126 / 256 is 4921. Every division cuts off the fraction.
TEST_F(MixerTest, VolumeAndBalanceScaleEachSide) {
	struct Case {
		int typeVolume;
		byte volume;
		int8 balance;
		int16 left, right;
	} cases[] = {
		{256, 255, 0, 10000, 10000},    // unity: 256 on both sides
		{256, 255, 127, 0, 10000},
		{256, 255, -127, 10000, 0},
		{256, 0, 0, 0, 0},
		{128, 255, 0, 5000, 5000},      // 128 * 255 / 255 = 128
		{256, 128, 0, 5000, 5000},      // 256 * 128 / 255 = 128
		{256, 255, 64, 4921, 10000},    // (63 * 65280) / 32385 = 126
		{256, 255, -64, 10000, 4921},
		{0, 255, 0, 0, 0},
	};
	for (const Case &c : cases) {
		// Removes the channel of the previous case, which would otherwise add to the sum, and
		// deletes its stream.
		_mixer->stopAll();
		_mixer->setVolumeForSoundType(Speech, c.typeVolume);
		TestAudioStream *s = constantStream(10000);
		play(s, Speech, -1, c.volume, c.balance);
		std::vector<int16> out = mixFrames(10);
		EXPECT_EQ(c.left, out[18]) << c.typeVolume << "/" << (int)c.volume << "/" << (int)c.balance;
		EXPECT_EQ(c.right, out[19]) << c.typeVolume << "/" << (int)c.volume << "/" << (int)c.balance;
		EXPECT_EQ(10u, s->position()) << "the stream advances whatever the volume";
	}
}

TEST_F(MixerTest, EachSoundTypeUsesItsOwnVolume) {
	const int volumes[] = {256, 128, 64, 32};
	const SoundType types[] = {Plain, Music, SFX, Speech};
	for (int i = 0; i < 4; i++) {
		_mixer->setVolumeForSoundType(types[i], volumes[i]);
		play(constantStream(1024), types[i]);
		EXPECT_TRUE(_mixer->hasActiveChannelOfType(types[i]));
	}
	// 1024 * (256 + 128 + 64 + 32) / 256
	EXPECT_EQ(1920, mixFrames(2)[2]);

	// The handles are built by hand as slot plus 16 times seed, so this relies on the sounds
	// having been played in this order on a new mixer.
	_mixer->setChannelVolume(SoundHandle(0), 0);  // the Plain one in slot 0
	EXPECT_EQ(1920 - 1024, mixFrames(2)[2]);
	_mixer->setChannelBalance(SoundHandle(1 + 16), 127);  // Music, to the right
	std::vector<int16> out = mixFrames(2);
	// Music gave 1024 * 128 / 256 = 512 to each side. Moved fully to the right, it is missing from
	// the left and unchanged on the right.
	EXPECT_EQ(1920 - 1024 - 512, out[2]);
	EXPECT_EQ(1920 - 1024, out[3]);
}

TEST_F(MixerTest, ChannelsAddUpAndClamp) {
	play(constantStream(20000));
	play(constantStream(20000));
	EXPECT_EQ(32767, mixFrames(1)[0]);
	// Each channel's addition clamps: the third one starts from 32767.
	play(constantStream(-5000));
	// Clamping once after adding everything would give 32767 here, since 20000 + 20000 - 5000 is
	// 35000. Clamping at each step gives 32767 - 5000.
	EXPECT_EQ(27767, mixFrames(1)[0]);
	_mixer->stopAll();
	play(constantStream(-20000));
	play(constantStream(-20000));
	EXPECT_EQ(-32768, mixFrames(1)[1]);
}

TEST_F(MixerTest, ConvertsStreamRateToOutputRate) {
	struct Case {
		int streamRate, outputRate;
		size_t consumedPer1000;
	} cases[] = {
		{22050, 22050, 1000}, {11025, 44100, 250}, {44100, 22050, 2000}, {8000, 22050, 362}, {48000, 44100, 1088},
	};
	for (const Case &c : cases) {
		_system.setOutputSampleRate(c.outputRate);
		// With a constant value, interpolation between samples cannot change the output, so 300 is
		// expected at any pair of rates. The 100000 samples outlast the hungriest case, which uses
		// about 22000.
		TestAudioStream *s = constantStream(300, 100000, c.streamRate);
		SoundHandle h = play(s);
		std::vector<int16> out = mixFrames(1000);
		EXPECT_EQ(300, out[1998]) << c.streamRate << " -> " << c.outputRate;
		// Resampling converters read ahead in blocks of 512 samples.
		EXPECT_GE(s->position() + 1, c.consumedPer1000) << c.streamRate << " -> " << c.outputRate;
		EXPECT_LE(s->position(), c.consumedPer1000 + 512) << c.streamRate << " -> " << c.outputRate;
		std::vector<int16> more = mixFrames(10000);
		// 1000 and then 10000 frames were mixed. At 8000 to 22050 that makes about 3991 samples
		// read, give or take one block of read-ahead.
		const double expected = 11000.0 * c.streamRate / c.outputRate;
		EXPECT_NEAR(expected, (double)s->position(), 513.0) << c.streamRate << " -> " << c.outputRate;
		// Deletes s, so its position must be read before this.
		_mixer->stopHandle(h);
	}
}

TEST_F(MixerTest, StereoStreamsAndReversal) {
	TestAudioStream *s = new TestAudioStream({100, -100, 100, -100}, 22050, true);
	_mixer->playInputStream(SFX, nullptr, s, -1, 255, 0, true, false, true);
	std::vector<int16> out = mixFrames(2);
	EXPECT_EQ((std::vector<int16>{-100, 100, -100, 100}), out);

	// playRaw passes the ReverseStereo bit on.
	byte raw[] = {0x10, 0x00, 0x20, 0x00};
	// The first stream held two frames and was used up above, so the next pass removes it and the
	// raw sound is heard alone. Its 16-bit samples are read high byte first as 0x1000 and 0x2000,
	// then swapped.
	_mixer->playRaw(SFX, nullptr, raw, sizeof(raw), 22050, Stereo | Bits16 | ReverseStereo);
	out = mixFrames(1);
	EXPECT_EQ(0x2000, out[0]);
	EXPECT_EQ(0x1000, out[1]);
}

TEST_F(MixerTest, EndedStreamIsRemovedAtNextPassEvenWhilePaused) {
	bool deleted = false;
	TestAudioStream *s = new TestAudioStream(std::vector<int16>(10, 50), 22050);
	s->watchDeletion(&deleted);
	SoundHandle h = play(s);
	// Ten frames use up the stream exactly. The channel and its stream remain until the next pass,
	// which is why s may still be asked for its end here.
	std::vector<int16> out = mixFrames(10);
	EXPECT_EQ(50, out[18]);
	EXPECT_TRUE(s->endOfStream());
	EXPECT_TRUE(_mixer->isSoundHandleActive(h)) << "removed only by the next pass";
	_mixer->pauseHandle(h, true);
	EXPECT_FALSE(deleted);
	// The check for ended streams must come before the pause is looked at, or a paused channel
	// would hold its finished stream until resumed.
	mixFrames(1);
	EXPECT_TRUE(deleted);
	EXPECT_FALSE(_mixer->isSoundHandleActive(h));
}

TEST_F(MixerTest, OwnershipOfStreamsAndRawBuffers) {
	// Auto-free streams die with their channel: stopped, ended, or with the mixer.
	bool stopped = false, ended = false, atExit = false, notOwned = false;
	TestAudioStream *a = constantStream(1);
	a->watchDeletion(&stopped);
	_mixer->stopHandle(play(a));
	EXPECT_TRUE(stopped);

	TestAudioStream *b = new TestAudioStream({1}, 22050);
	b->watchDeletion(&ended);
	play(b);
	// The first pass uses up the single sample and the second removes the channel.
	mixFrames(4);
	mixFrames(4);
	EXPECT_TRUE(ended);

	TestAudioStream *c = constantStream(1);
	c->watchDeletion(&atExit);
	play(c);

	// Without auto-free the stream outlives its channel.
	std::unique_ptr<TestAudioStream> d(new TestAudioStream({1, 2}, 22050));
	d->watchDeletion(&notOwned);
	SoundHandle dh = play(d.get(), SFX, -1, 255, 0, false);
	mixFrames(4);
	mixFrames(4);
	EXPECT_FALSE(_mixer->isSoundHandleActive(dh));
	EXPECT_FALSE(notOwned);

	// A raw buffer with AutoFree is free()d with its stream (leak check).
	byte *raw = (byte *)malloc(100);
	memset(raw, 0x80, 100);
	// Loop keeps this sound going, so its buffer is still in use when the mixer is deleted. It
	// comes from malloc because AutoFree releases it with free().
	_mixer->playRaw(SFX, nullptr, raw, 100, 22050, Unsigned | AutoFree | Loop);

	// Deleting the mixer ends the channels still playing, which frees c and the raw buffer. The
	// stream d stays with its unique_ptr.
	_mixer.reset();
	_system.setMixer(nullptr);
	EXPECT_TRUE(atExit);
	EXPECT_FALSE(notOwned);
}

TEST_F(MixerTest, RawLoopPlaysUntilStopped) {
	std::vector<byte> raw = {0x10, 0x20, 0x30, 0x40};
	SoundHandle h;
	// The last two arguments are the loop's start and end in the data: after one full run, samples
	// 2 and 3 repeat. An 8-bit sample becomes the high byte of a 16-bit one, so 0x10 gives 0x1000.
	_mixer->playRaw(Music, &h, raw.data(), (uint32)raw.size(), 22050, Loop, -1, 255, 0, 2, 4);
	std::vector<int16> out = mixFrames(8);
	std::vector<int16> left;
	for (size_t i = 0; i < out.size(); i += 2)
		left.push_back(out[i]);
	EXPECT_EQ((std::vector<int16>{0x1000, 0x2000, 0x3000, 0x4000, 0x3000, 0x4000, 0x3000, 0x4000}), left);
	for (int i = 0; i < 20; i++)
		mixFrames(1000);
	EXPECT_TRUE(_mixer->isSoundHandleActive(h));
	_mixer->stopHandle(h);
	EXPECT_FALSE(_mixer->isSoundHandleActive(h));
}

TEST_F(MixerTest, ElapsedTime) {
	_system.setMillis(1000);
	SoundHandle h = play(constantStream(1, 200000));
	EXPECT_EQ(0u, _mixer->getSoundElapsedTime(h)) << "before the first pass";
	mixFrames(22050);
	mixFrames(22050);
	_system.advanceMillis(500);
	mixFrames(100);  // starts after 44100 frames were mixed
	_system.advanceMillis(10);
	// 44100 frames at 22050 are 2000 ms, plus the 10 ms since the last pass began. The earlier 500
	// ms drop out because each pass takes the clock anew, and the 100 frames of the last pass are
	// not counted yet.
	EXPECT_EQ(2010u, _mixer->getSoundElapsedTime(h));

	// Paused, the position stands but the wall clock goes on.
	_mixer->pauseHandle(h, true);
	mixFrames(22050);
	_system.advanceMillis(1000);
	// The pass mixed while paused updates neither position nor clock mark, so the result is 2000 +
	// 10 + 1000.
	EXPECT_EQ(3010u, _mixer->getSoundElapsedTime(h));
}

TEST_F(MixerTest, RefusesRatesTheConvertersCannotTake) {
	struct Case {
		int streamRate, outputRate;
	} cases[] = {{-8000, 22050}, {70000, 22050}, {22050, 0}, {44100, 88200}};
	for (const Case &c : cases) {
		_system.setOutputSampleRate(c.outputRate);
		bool deleted = false;
		TestAudioStream *s = constantStream(1, 10, c.streamRate);
		s->watchDeletion(&deleted);
		SoundHandle h(5);
		_mixer->playInputStream(SFX, &h, s);
		EXPECT_TRUE(deleted) << c.streamRate << " at " << c.outputRate;
		EXPECT_EQ(5u, h.value());
	}
	// Equal rates need no converter limits.
	_system.setOutputSampleRate(96000);
	SoundHandle h = play(constantStream(3, 10, 96000));
	EXPECT_EQ(3, mixFrames(1)[0]);
	EXPECT_TRUE(_mixer->isSoundHandleActive(h));
}

// A rate the converters cannot take is refused with the converters' own
// words, which name the limit.
TEST_F(MixerTest, RefusedRateWarnsWithTheConverterLimit) {
	struct Case {
		int streamRate, outputRate;
		const char *warning;
	} cases[] = {
		{70000, 22050, "rate effect can only handle rates < 65536"},
		{22050, 70000, "rate effect can only handle rates < 65536"},
		{65536, 22050, "rate effect can only handle rates < 65536"},
		{22050, 0, "rate effect needs an output rate above 0"},
		{0, 0, "rate effect needs an output rate above 0"},
	};
	for (const Case &c : cases) {
		_system.setOutputSampleRate(c.outputRate);
		testing::internal::CaptureStderr();
		SoundHandle h;
		_mixer->playInputStream(SFX, &h, constantStream(1, 10, c.streamRate));
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(c.warning))
			<< c.streamRate << " at " << c.outputRate << ": " << warnings;
		EXPECT_FALSE(_mixer->isSoundHandleActive(h));
	}
}

// A negative rate read from a file is, as the converters take it, far above
// their limit: it is refused in their words, like any other rate too high.
TEST_F(MixerTest, NegativeStreamRateIsRefusedWithTheConverterLimit) {
	// Read as unsigned, -1 is 4294967295 and the lowest int is 2147483648, so both fail the same
	// upper limit.
	const int rates[] = {-8000, -1, (int)0x80000000};
	for (int rate : rates) {
		testing::internal::CaptureStderr();
		bool deleted = false;
		TestAudioStream *s = constantStream(1, 10, rate);
		s->watchDeletion(&deleted);
		SoundHandle h;
		_mixer->playInputStream(SFX, &h, s);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find("rate effect can only handle rates < 65536"))
			<< rate << ": " << warnings;
		EXPECT_TRUE(deleted) << rate;
		EXPECT_FALSE(_mixer->isSoundHandleActive(h)) << rate;
	}
}

// A stream whose rate reads 0 is a whole multiple of any output rate: the
// decimating converter takes it, one input frame for every output frame from
// frame 1 on, and the sound plays like any other.
TEST_F(MixerTest, StreamAtZeroHzPlaysThroughTheDecimatingConverter) {
	for (int outputRate : {22050, 11025}) {
		_system.setOutputSampleRate(outputRate);
		std::vector<int16> samples;
		// Sample i holds 10 + i, so output that begins with 11 shows that input frame 0 is passed
		// over and frame 1 comes first.
		for (int i = 0; i < 100; i++)
			samples.push_back((int16)(10 + i));
		bool deleted = false;
		TestAudioStream *s = new TestAudioStream(samples, 0);
		s->watchDeletion(&deleted);
		testing::internal::CaptureStderr();
		SoundHandle h = play(s);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ("", warnings) << outputRate;
		EXPECT_FALSE(deleted) << outputRate;
		ASSERT_TRUE(_mixer->isSoundHandleActive(h)) << outputRate;
		EXPECT_EQ((std::vector<int16>{11, 11, 12, 12, 13, 13}), mixFrames(3)) << outputRate;
		_mixer->stopHandle(h);
		EXPECT_TRUE(deleted) << outputRate;
	}
}

// A stream that checks, while the mixer reads it, that the mixer's mutex is
// held (the test system counts held locks) and that it may take its own.
class LockCheckingStream : public TestAudioStream {
public:
	LockCheckingStream(TestSystem &sys) : TestAudioStream(std::vector<int16>(100000, 1), 22050), _sys(sys) {}
	int readSamples(int16 *buffer, const int numSamples) override {
		Common::StackLock lock(_mutex);
		// Taken with the stream's own lock already held, so a read under the mixer's lock counts 2
		// and one without it counts 1.
		_minHeld = std::min(_minHeld, _sys.heldLockCount());
		return TestAudioStream::readSamples(buffer, numSamples);
	}
	int minHeld() const { return _minHeld; }

private:
	TestSystem &_sys;
	Common::Mutex _mutex;
	// Starts above any real count, so the first read replaces it. It would stay 1000 if the stream
	// were never read, and the test would fail.
	int _minHeld = 1000;
};

TEST_F(MixerTest, StreamsAreReadUnderTheMixerLock) {
	LockCheckingStream s(_system);
	SoundHandle h = play(&s, SFX, -1, 255, 0, false);
	mixFrames(100);
	EXPECT_EQ(2, s.minHeld()) << "mixer mutex, then the stream's own";
	// The stream is a local that the mixer does not own. It has to be stopped before it goes out
	// of scope, or the channel would keep a pointer to a dead object.
	_mixer->stopHandle(h);
	EXPECT_EQ(0, _system.heldLockCount());
}

TEST_F(MixerTest, AppendableStreamFedWhileTheAudioThreadMixes) {
	// The game thread queues and controls sounds while the audio thread
	// mixes; with the lock order kept this finishes and plays every byte.
	AppendableAudioStream *stream = makeAppendableAudioStream(22050, Unsigned);
	SoundHandle h;
	_mixer->playInputStream(Music, &h, stream);
	std::atomic<bool> done(false);
	std::atomic<long> passes(0);
	// Started after h and the stream are set up. The lambda uses locals by reference, so the
	// thread must be joined before the test returns.
	std::thread audio([&] {
		std::vector<int16> buf(256 * 2);
		while (!done) {
			Mixer::mixCallback(_mixer.get(), (byte *)buf.data(), 256 * 4);
			passes++;
		}
	});
	static const byte effect[8] = {0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
	const int buffers = 300, firstId = 1000;
	for (int i = 0; i < buffers; i++) {
		byte *b = new byte[64];
		memset(b, 0x90, 64);
		// The stream takes the buffer over here, and the test does not touch or delete it
		// afterwards.
		stream->queueBuffer(b, 64);
		SoundHandle extra;
		// Each effect has an id of its own, so none is refused as a duplicate. The previous one is
		// stopped in the same round, which keeps the channels in use far below the limit of 16.
		_mixer->playInputStream(SFX, &extra, makeLinearInputStream(effect, 8, 11025, Unsigned), firstId + i);
		_mixer->setChannelVolume(extra, 100);
		// The result is dropped here and in the elapsed time call below; the calls are there to
		// compete with the audio thread for the mixer's lock.
		_mixer->isSoundHandleActive(h);
		if (i > 0)
			_mixer->stopID(firstId + i - 1);
		_mixer->getSoundElapsedTime(h);
	}
	_mixer->stopID(firstId + buffers - 1);
	// This must be the last use of stream: once finalized and drained, it can be deleted by the
	// audio thread during any pass. The 300 buffers hold 19200 samples, or 75 passes of 256
	// frames.
	stream->finalize();
	// The audio thread drains the queue and removes the channel.
	for (long wait = 0; _mixer->isSoundHandleActive(h) && wait < 50000000; wait++)
		std::this_thread::yield();
	// Set even if the wait above ran out, so that join returns and a failure is reported instead
	// of a hang. The checks after join no longer race with the audio thread.
	done = true;
	audio.join();
	EXPECT_FALSE(_mixer->isSoundHandleActive(h));
	EXPECT_GT(passes.load(), 0);
	EXPECT_EQ(0, _system.heldLockCount());
}

} // End of anonymous namespace
