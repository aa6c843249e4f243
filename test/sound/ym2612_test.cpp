#include "sound/audiostream.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "sound/softsynth/ym2612.h"

#include "test/support/recording_midi_driver.h"
#include "test/support/test_system.h"
#include "test/support/tone_analysis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int kRate = 22050;
const uint32 kEup = MKTAG('E', 'U', 'P', ' ');

// An "EUP " record with only operator 0 heard: algorithm 7 sums all four,
// and operators 1-3 sit at total level 127 (silent). Operator bytes are in
// slot order 0, 2, 1, 3.
std::vector<byte> sineInstrument(int multiple = 1, int releaseRate = 15) {
	std::vector<byte> r(33, 0);
	for (int slot = 0; slot < 4; ++slot) {
		r[8 + slot] = (byte)multiple;
		r[12 + slot] = slot == 0 ? 0 : 127;
		r[16 + slot] = 31;  // fastest attack, no key scaling
		r[28 + slot] = (byte)releaseRate;  // sustain level 0
	}
	r[32] = 7;
	return r;
}

uint32 packed(byte status, byte a, byte b = 0) {
	return status | (a << 8) | (b << 16);
}

class Ym2612Test : public testing::Test {
protected:
	Ym2612Test() {
		system.setOutputSampleRate(kRate);
		mixer.reset(new Audio::Mixer());
		system.setMixer(mixer.get());
		driver.reset(MidiDriver::createMidi(MD_TOWNS));
		stream = dynamic_cast<Audio::AudioStream *>(driver.get());
		EXPECT_EQ(0, driver->open());
	}
	~Ym2612Test() override {
		driver->close();
		driver.reset();
		system.setMixer(nullptr);
	}

	// Frames of the left channel.
	std::vector<int16> pullLeft(int frames) {
		std::vector<int16> both(frames * 2);
		EXPECT_EQ(frames * 2, stream->readSamples(both.data(), frames * 2));
		std::vector<int16> left(frames);
		for (int i = 0; i < frames; ++i) {
			left[i] = both[2 * i];
			EXPECT_EQ(both[2 * i], both[2 * i + 1]);
		}
		return left;
	}

	void addInstrument(byte channel, const std::vector<byte> &r) {
		driver->setCustomInstrument(channel, kEup, r.data());
	}

	TestSystem system;
	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<MidiDriver> driver;
	Audio::AudioStream *stream = nullptr;
};

// An "EUP " record of the given algorithm whose operators in the mask
// (bit k for operator k) play at full level and the others not at all.
std::vector<byte> algorithmInstrument(int algorithm, int operatorsOn) {
	static const int kSlot[4] = {0, 2, 1, 3};  // operator to its byte in each group
	std::vector<byte> r = sineInstrument();
	for (int op = 0; op < 4; ++op)
		r[12 + kSlot[op]] = (operatorsOn & (1 << op)) ? 0 : 127;
	r[32] = (byte)algorithm;
	return r;
}

TEST_F(Ym2612Test, NoteWithAnEupInstrumentSoundsAtItsPitch) {
	ASSERT_TRUE(stream != nullptr);
	EXPECT_TRUE(stream->isStereo());
	EXPECT_EQ(kRate, stream->getRate());
	EXPECT_EQ(MERR_ALREADY_OPEN, driver->open());
	addInstrument(0, sineInstrument());
	struct Case {
		byte note;
		double hz;
	} cases[] = {{69, 440.0}, {57, 220.0}, {81, 880.0}, {60, 261.6}};
	for (const Case &c : cases) {
		driver->send(packed(0x90, c.note, 127));
		pullLeft(500);
		std::vector<int16> s = pullLeft(kRate);
		EXPECT_NEAR(c.hz, countRisingCrossings(s), c.hz * 0.01) << (int)c.note;
		EXPECT_GT(peakLevel(s), 3000);
		driver->send(packed(0x80, c.note, 0));
		pullLeft(3000);
		EXPECT_EQ(0, peakLevel(pullLeft(500))) << "released";
	}
}

// The eight algorithms: which operators are heard on their own (the
// carriers), and which of the others change the sound of operator 3 by
// modulating it directly.
TEST_F(Ym2612Test, AlgorithmsRouteTheirOperators) {
	struct Case {
		int algorithm;
		int carriers;      // bit k: operator k is heard alone
		int modulatesOp3;  // bit k: operator k alone changes operator 3
	} cases[] = {
		{0, 0x8, 0x4}, {1, 0x8, 0x4}, {2, 0x8, 0x5}, {3, 0x8, 0x6},
		{4, 0xA, 0x4}, {5, 0xE, 0x1}, {6, 0xE, 0x0}, {7, 0xF, 0x0},
	};
	auto play = [&](int algorithm, int operatorsOn) {
		driver->send(packed(0xB0, 121, 0));
		addInstrument(0, algorithmInstrument(algorithm, operatorsOn));
		driver->send(packed(0x90, 69, 127));
		return pullLeft(2048);
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm);
		const std::vector<int16> carrierAlone = play(c.algorithm, 0x8);
		EXPECT_GT(peakLevel(carrierAlone), 3000);
		for (int op = 0; op < 3; ++op) {
			const bool carrier = (c.carriers >> op) & 1;
			EXPECT_EQ(carrier, peakLevel(play(c.algorithm, 1 << op)) > 3000) << "operator " << op << " alone";
			if (carrier)
				continue;
			const bool modulates = (c.modulatesOp3 >> op) & 1;
			EXPECT_EQ(modulates, play(c.algorithm, 0x8 | (1 << op)) != carrierAlone) << "operator " << op << " with 3";
		}
	}
}

// The attack time is 0x400000 / (rate * a), and a grows as the rate field
// falls: field 0 (and 1) leave a time of 0, an instant attack, while the
// fastest field 31 still walks the attack curve for five samples at 440 Hz.
TEST_F(Ym2612Test, SlowAttackFieldsComputeToAnInstantAttack) {
	auto firstFrames = [&](int attackRate) {
		driver->send(packed(0xB0, 121, 0));
		std::vector<byte> r = sineInstrument();
		r[16] = (byte)attackRate;  // operator 0, no key scaling
		addInstrument(0, r);
		driver->send(packed(0x90, 69, 127));
		return pullLeft(64);
	};
	const std::vector<int16> instant = firstFrames(0);
	EXPECT_EQ(instant, firstFrames(1));
	const std::vector<int16> fastest = firstFrames(31);
	// The phase runs the same in both: once the attack is over the frames agree.
	for (int i = 1; i < 5; ++i)
		EXPECT_LT(abs(fastest[i]), abs(instant[i])) << "frame " << i;
	EXPECT_GT(abs(instant[1]), 500);
	EXPECT_EQ(std::vector<int16>(instant.begin() + 6, instant.end()),
	          std::vector<int16>(fastest.begin() + 6, fastest.end()));
}

// Four full-level carriers of algorithm 7 reach a quarter of the 16-bit
// range each; two such voices in phase pass it, and the sum wraps.
TEST_F(Ym2612Test, LoudVoicesWrapInsteadOfClipping) {
	auto play = [&](int voices) {
		driver->send(packed(0xB0, 121, 0));
		for (int v = 0; v < voices; ++v)
			addInstrument(0, algorithmInstrument(7, 0xF));
		for (int v = 0; v < voices; ++v)
			driver->send(packed(0x90, 69, 127));
		return pullLeft(2048);
	};
	const std::vector<int16> one = play(1);
	const std::vector<int16> two = play(2);
	EXPECT_GT(peakLevel(one), 30000);
	bool wrapped = false;
	for (size_t i = 0; i < one.size(); ++i) {
		if (one[i] > 30000 && two[i] < 0)
			wrapped = true;
	}
	EXPECT_TRUE(wrapped);
	// Clipping would have held those frames at the top of the range.
	for (size_t i = 0; i < one.size(); ++i) {
		if (one[i] > 30000) {
			EXPECT_NE(32767, two[i]) << "frame " << i;
		}
	}
}

TEST_F(Ym2612Test, WithoutInstrumentsAChannelIsSilent) {
	driver->send(packed(0x91, 69, 127));
	EXPECT_EQ(0, peakLevel(pullLeft(2000)));
	// An instrument of another type adds no voice.
	std::vector<byte> r = sineInstrument();
	driver->setCustomInstrument(1, MKTAG('A', 'D', 'L', ' '), r.data());
	driver->send(packed(0x91, 69, 127));
	EXPECT_EQ(0, peakLevel(pullLeft(2000)));
	// Channels past 15 are ignored.
	driver->setCustomInstrument(16, kEup, r.data());
}

TEST_F(Ym2612Test, PitchBendSpansAnOctaveEachWay) {
	addInstrument(0, sineInstrument());
	driver->send(packed(0x90, 69, 127));
	struct Case {
		byte lsb, msb;
		double hz;
	} cases[] = {
		{0x00, 0x40, 440.0}, {0x00, 0x00, 220.0}, {0x7F, 0x7F, 880.0},
		// Linear in frequency: a quarter bend down takes a quarter of the
		// octave's base (261.6 Hz) off.
		{0x00, 0x30, 374.8},
	};
	for (const Case &c : cases) {
		driver->send(packed(0xE0, c.lsb, c.msb));
		pullLeft(200);
		EXPECT_NEAR(c.hz, countRisingCrossings(pullLeft(kRate)), c.hz * 0.01);
	}
}

TEST_F(Ym2612Test, InstrumentsSentDecidePolyphony) {
	for (int i = 0; i < 3; ++i)
		addInstrument(2, sineInstrument());
	const byte notes[4] = {57, 64, 69, 76};
	const double hz[4] = {220.0, 329.6, 440.0, 659.3};
	for (int i = 0; i < 3; ++i)
		driver->send(packed(0x92, notes[i], 127));
	pullLeft(500);
	std::vector<int16> s = pullLeft(8192);
	for (int i = 0; i < 3; ++i)
		EXPECT_GT(toneAmplitude(s, hz[i], kRate, 0, s.size()), 1000) << i;
	// A fourth note restarts the voice whose turn it is: the first one.
	driver->send(packed(0x92, notes[3], 127));
	pullLeft(500);
	s = pullLeft(8192);
	EXPECT_LT(toneAmplitude(s, hz[0], kRate, 0, s.size()), 200);
	for (int i = 1; i < 4; ++i)
		EXPECT_GT(toneAmplitude(s, hz[i], kRate, 0, s.size()), 1000) << i;
	// A note-off finds its voice wherever it is.
	driver->send(packed(0x82, notes[2], 0));
	pullLeft(3000);
	s = pullLeft(8192);
	EXPECT_LT(toneAmplitude(s, hz[2], kRate, 0, s.size()), 200);
	EXPECT_GT(toneAmplitude(s, hz[1], kRate, 0, s.size()), 1000);
}

TEST_F(Ym2612Test, ControllersReachEveryVoice) {
	addInstrument(0, sineInstrument());
	driver->send(packed(0x90, 69, 127));
	pullLeft(500);
	const int loud = peakLevel(pullLeft(2000));
	driver->send(packed(0xB0, 7, 100));
	pullLeft(100);
	const int quieter = peakLevel(pullLeft(2000));
	EXPECT_LT(quieter, loud / 2);
	EXPECT_GT(quieter, 0);
	// 123 releases the notes; 121 removes the instruments for good.
	driver->send(packed(0xB0, 123, 0));
	pullLeft(3000);
	EXPECT_EQ(0, peakLevel(pullLeft(500)));
	driver->send(packed(0xB0, 121, 0));
	driver->send(packed(0x90, 69, 127));
	EXPECT_EQ(0, peakLevel(pullLeft(2000)));
}

// A channel volume of 0 is silence in the mixer's output at any velocity,
// and the note comes back with the volume.
TEST_F(Ym2612Test, VolumeZeroIsSilence) {
	addInstrument(0, sineInstrument());
	struct Case {
		byte velocity;
	} cases[] = {{127}, {100}, {1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "velocity " << (int)c.velocity);
		driver->send(packed(0xB0, 7, 0));
		driver->send(packed(0x90, 69, c.velocity));
		std::vector<int16> out(4000 * 2);
		Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), (int)out.size() * 2);
		EXPECT_EQ(0, peakLevel(out));
		driver->send(packed(0xB0, 7, 127));
		std::fill(out.begin(), out.end(), 0);
		Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), (int)out.size() * 2);
		EXPECT_GT(peakLevel(out), 0);
		driver->send(packed(0xB0, 123, 0));
		pullLeft(3000);
	}
}

TEST_F(Ym2612Test, InstrumentBySysEx) {
	std::vector<byte> msg = {0x7C, 0x03};
	std::vector<byte> r = sineInstrument();
	msg.insert(msg.end(), r.begin(), r.end());
	driver->sysEx(msg.data(), (uint16)msg.size());
	driver->send(packed(0x93, 69, 127));
	pullLeft(500);
	EXPECT_NEAR(440, countRisingCrossings(pullLeft(kRate)), 5);
	driver->send(packed(0x83, 69, 0));
	pullLeft(3000);

	// Other manufacturers, channels past 15 and cut-short bodies add nothing.
	struct Case {
		std::vector<byte> msg;
		bool warns;
	} cases[] = {
		{{0x41, 0x04}, false},
		{{0x7C, 0x10}, false},
		{{0x7C, 0x04, 0x01, 0x02}, true},
		{{0x7C}, false},
	};
	for (const Case &c : cases) {
		std::vector<byte> m = c.msg;
		m.resize(std::max<size_t>(m.size(), 40), 0);  // readable bytes past the given length
		testing::internal::CaptureStderr();
		driver->sysEx(m.data(), (uint16)c.msg.size());
		EXPECT_EQ(c.warns, !testing::internal::GetCapturedStderr().empty());
	}
	driver->send(packed(0x94, 69, 127));
	EXPECT_EQ(0, peakLevel(pullLeft(2000)));
}

TEST_F(Ym2612Test, UnknownCommandsWarnAndNothingIsAllocated) {
	EXPECT_EQ(nullptr, driver->allocateChannel());
	EXPECT_EQ(nullptr, driver->getPercussionChannel());
	EXPECT_EQ(0u, driver->property(MidiDriver::PROP_CHANNEL_MASK, 0x3FE));
	struct Case {
		uint32 message;
		const char *warning;
	} cases[] = {
		{packed(0xF0, 0), "MidiDriver_YM2612: Receiving SysEx command on a send() call"},
		{packed(0x20, 0), "MidiDriver_YM2612: Unknown send() command 0x20"},
		{packed(0xC0, 5), ""},
		{packed(0xD0, 5), ""},
	};
	for (const Case &c : cases)
		expectWarning([&] { driver->send(c.message); }, c.warning);
}

TEST_F(Ym2612Test, StereoPullCountsBothChannels) {
	int ticks = 0;
	driver->setTimerCallback(&ticks, [](void *p) { ++*(int *)p; });
	std::vector<int16> buf(1000);
	EXPECT_EQ(1000, stream->readSamples(buf.data(), 1000));  // 500 frames
	// 500 frames at 88.2 frames a tick: the opening tick and five more.
	EXPECT_EQ(6, ticks);
	EXPECT_EQ(4000u, driver->getBaseTempo());
}

TEST_F(Ym2612Test, HighNotesAndWideBendsStayInRange) {
	addInstrument(0, sineInstrument());
	for (int note = 100; note < 128; note += 9) {
		driver->send(packed(0x90, (byte)note, 127));
		driver->send(packed(0xE0, 0x7F, 0x7F));
		pullLeft(500);
		driver->send(packed(0xE0, 0x00, 0x00));
		pullLeft(500);
	}
	driver->send(packed(0x90, 0, 127));
	pullLeft(500);
	// Out-of-range data bytes from a damaged file.
	driver->send(packed(0x90, 0xFF, 0xFF));
	driver->send(packed(0xB0, 7, 0xFF));
	pullLeft(500);
}

TEST(Ym2612Tables, TwoDriversShareTheTables) {
	TestSystem system;
	system.setOutputSampleRate(kRate);
	Audio::Mixer mixer;
	system.setMixer(&mixer);
	std::unique_ptr<MidiDriver> first(createYM2612MidiDriver(&mixer));
	{
		std::unique_ptr<MidiDriver> second(createYM2612MidiDriver(&mixer));
	}
	ASSERT_EQ(0, first->open());
	std::vector<byte> r = sineInstrument();
	first->setCustomInstrument(0, kEup, r.data());
	first->send(packed(0x90, 69, 127));
	std::vector<int16> s(8000);
	dynamic_cast<Audio::AudioStream *>(first.get())->readSamples(s.data(), (int)s.size());
	EXPECT_GT(peakLevel(s), 3000);
	first->close();
	system.setMixer(nullptr);
}

} // namespace
