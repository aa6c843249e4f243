#include "sound/audiostream.h"
#include "sound/mididrv.h"
#include "sound/midiparser.h"
#include "sound/mixer.h"
#include "sound/softsynth/adlib_instruments.h"

#include "test/support/recording_midi_driver.h"
#include "test/support/test_system.h"
#include "test/support/tone_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRate = 22050;

// A plain sine on the carrier: the modulator never leaves its attack start
// (attack rate 0), so it never sounds. Multiple 2 sounds at the note's
// pitch.
std::vector<byte> sineInstrument(byte duration = 0) {
	std::vector<byte> r(kAdlibInstrumentSize, 0);
	r[0] = 0x02;
	r[1] = 0x00;
	r[2] = 0xFF;  // stored inverted: attack 0, decay 0
	r[3] = 0xFF;
	r[5] = 0x22;  // sustained, multiple 2
	r[6] = 0x3F;  // loudest
	r[7] = 0x0F;  // attack 15, decay 0
	r[8] = 0xF0;  // sustain level 0, release 15
	r[29] = duration;
	return r;
}

// The driver's tuning: note n has the frequency of F-number F at its block,
// with the table's F-numbers a little below equal temperament.
double noteHz(int note) {
	const int s = note - 4;
	const int block = s / 12;
	static const int rowStart[12] = {107, 114, 121, 128, 135, 143, 152, 161, 171, 181, 192, 203};
	return rowStart[s % 12] * 49716.0 / (1 << (20 - block)) * 2;
}

uint32 packed(byte status, byte a, byte b = 0) {
	return status | (a << 8) | (b << 16);
}

class AdlibTest : public testing::Test {
protected:
	AdlibTest() {
		system.setOutputSampleRate(kRate);
		mixer.reset(new Audio::Mixer());
		system.setMixer(mixer.get());
		driver.reset(MidiDriver::createMidi(MD_ADLIB));
		stream = dynamic_cast<Audio::AudioStream *>(driver.get());
	}
	~AdlibTest() override {
		driver->close();
		driver.reset();
		system.setMixer(nullptr);
	}

	std::vector<int16> pull(int samples) {
		std::vector<int16> out(samples);
		EXPECT_EQ(samples, stream->readSamples(out.data(), samples));
		return out;
	}

	void loadSine(byte channel, byte duration = 0) {
		std::vector<byte> r = sineInstrument(duration);
		driver->setCustomInstrument(channel, MKTAG('A', 'D', 'L', ' '), r.data());
	}

	TestSystem system;
	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<MidiDriver> driver;
	Audio::AudioStream *stream = nullptr;
};

TEST_F(AdlibTest, OpensOnceOnTheMixer) {
	ASSERT_TRUE(stream != nullptr);
	EXPECT_FALSE(stream->isStereo());
	EXPECT_EQ(kRate, stream->getRate());
	EXPECT_EQ(0, driver->open());
	EXPECT_EQ(MERR_ALREADY_OPEN, driver->open());
	EXPECT_EQ(4000u, driver->getBaseTempo());
	// The mixer plays it as an endless stream.
	EXPECT_FALSE(stream->endOfStream());
	driver->close();
	driver->close();
	EXPECT_EQ(0, driver->open());
}

// A game started without a mixer asks a synthesizer for music all the same:
// the open is refused, and closing and deleting the driver stay safe.
TEST(EmulatedMidiDriverTest, WithoutAMixerTheSynthesizersRefuseToOpen) {
	const struct {
		const char *name;
		MidiDriver *(*create)(Audio::Mixer *);
	} cases[] = {{"AdLib", createAdlibMidiDriver}, {"YM2612", createYM2612MidiDriver}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<MidiDriver> driver(c.create(nullptr));
		ASSERT_NE(nullptr, driver.get());
		EXPECT_EQ(MERR_DEVICE_NOT_AVAILABLE, driver->open());
		driver->close();
	}
}

// Music sent to a driver that is not open (not yet opened, its open
// refused, or closed again) has no chip to play on: it changes nothing that
// could crash, and a driver opened afterwards plays normally.
TEST_F(AdlibTest, MessagesToADriverThatIsNotOpenAreSafe) {
	auto sendMusic = [](MidiDriver &d) {
		d.send(packed(0xB0, 7, 127));
		d.send(packed(0x90, 60, 100));
		d.send(packed(0x91, 64, 100));
		d.send(packed(0xE0, 0x00, 0x50));
		d.send(packed(0xB0, 17, 5));
		d.send(packed(0x99, 38, 120));
		// An envelope on operator 1's multiple starts from the register's
		// value.
		std::vector<byte> r = sineInstrument();
		r[11] = 0x89;
		const byte params[8] = {0, 10, 40, 10, 40, 10, 10, 40};
		memcpy(&r[12], params, sizeof(params));
		d.setCustomInstrument(2, MKTAG('A', 'D', 'L', ' '), r.data());
		d.send(packed(0x92, 67, 100));
		d.setPitchBendRange(0, 12);
		d.send(packed(0x80, 60, 0));
		d.send(packed(0xB1, 123, 0));
	};
	const struct {
		const char *name;
		bool openFirst;
		bool withMixer;
	} cases[] = {{"never opened", false, true}, {"closed again", true, true}, {"open refused", false, false}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EXIT(
			{
				std::unique_ptr<MidiDriver> d(createAdlibMidiDriver(c.withMixer ? mixer.get() : nullptr));
				if (c.openFirst) {
					if (d->open() != 0)
						exit(2);
					d->close();
				} else if (!c.withMixer && d->open() == 0) {
					exit(3);
				}
				sendMusic(*d);
				if (c.withMixer) {
					// Opened now, the driver plays a note as usual.
					if (d->open() != 0)
						exit(4);
					Audio::AudioStream *s = dynamic_cast<Audio::AudioStream *>(d.get());
					d->send(packed(0xB0, 7, 127));
					d->send(packed(0x90, 69, 100));
					std::vector<int16> out(4000);
					s->readSamples(out.data(), (int)out.size());
					if (peakLevel(out) == 0)
						exit(5);
					d->close();
				}
				exit(0);
			},
			testing::ExitedWithCode(0), "");
	}
}

// Notes sent before open never sounded: once the driver opens they hold no
// voice, so even legacy mode, which steals none, has all nine to give.
TEST_F(AdlibTest, NotesSentBeforeOpenHoldNoVoice) {
	EXPECT_EXIT(
		{
			ASSERT_EQ(1u, driver->property(MidiDriver::PROP_LEGACY_ADLIB, 1));
			loadSine(0);
			for (int n = 0; n < 9; ++n)
				driver->send(packed(0x90, (byte)(48 + n), 100));
			if (driver->open() != 0)
				exit(2);
			loadSine(1);
			driver->send(packed(0x91, 69, 100));
			if (peakLevel(pull(4000)) == 0)
				exit(3);
			exit(0);
		},
		testing::ExitedWithCode(0), "");
}

TEST_F(AdlibTest, NoteSoundsAtItsPitch) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	driver->send(packed(0xB0, 7, 127));
	struct Case {
		byte note;
	} cases[] = {{69}, {57}, {81}, {60}};
	for (const Case &c : cases) {
		driver->send(packed(0x90, c.note, 100));
		pull(1000);  // let the attack settle
		std::vector<int16> s = pull(kRate);
		EXPECT_NEAR(noteHz(c.note), countRisingCrossings(s), noteHz(c.note) * 0.01) << (int)c.note;
		EXPECT_GT(peakLevel(s), 4000);
		driver->send(packed(0x80, c.note, 0));
		pull(2000);
		EXPECT_EQ(0, peakLevel(pull(1000))) << "released";
	}
	// Note 69 is A at 433.9 Hz: the F-number table sits a little flat.
	EXPECT_NEAR(433.9, noteHz(69), 0.1);
}

TEST_F(AdlibTest, PartsAreNearlySilentUntilAVolumeArrives) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	driver->send(packed(0x90, 69, 127));
	EXPECT_LT(peakLevel(pull(4000), 1000), 300);
	driver->send(packed(0xB0, 7, 127));
	EXPECT_GT(peakLevel(pull(4000), 1000), 4000);
	driver->send(packed(0xB0, 7, 20));
	const int quiet = peakLevel(pull(4000), 1000);
	EXPECT_LT(quiet, 4000);
	EXPECT_GT(quiet, 300);
}

TEST_F(AdlibTest, EveryBuiltInInstrumentSounds) {
	ASSERT_EQ(0, driver->open());
	driver->send(packed(0xB0, 7, 127));
	for (int program = 0; program < 128; ++program) {
		driver->send(packed(0xC0, (byte)program));
		driver->send(packed(0x90, 60, 110));
		EXPECT_GT(peakLevel(pull(6000)), 500) << "program " << program;
		driver->send(packed(0x80, 60, 0));
		driver->send(packed(0xB0, 123, 0));
		pull(6000);
	}
	const std::vector<int> keys = {35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
	                               55, 56, 57, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 75, 76, 77, 80, 81, 85};
	ASSERT_EQ((size_t)kAdlibPercussionInstrumentCount, keys.size());
	for (int key : keys) {
		driver->send(packed(0x99, (byte)key, 120));
		EXPECT_GT(peakLevel(pull(3000)), 300) << "key " << key;
		// Percussion notes end by their durations or by all notes off.
		driver->getPercussionChannel()->allNotesOff();
		pull(8000);
	}
}

TEST_F(AdlibTest, GivenTableRowsAreKept) {
	struct Case {
		const byte *record;
		std::vector<byte> first11;
		byte duration;
	} cases[] = {
		{adlibGmInstruments[0], {0xC2, 0xC5, 0x2B, 0x99, 0x58, 0xC2, 0x1F, 0x1E, 0xC8, 0x7C, 0x0A}, 0x23},
		{adlibGmInstruments[1], {0x22, 0x53, 0x0E, 0x8A, 0x30, 0x14, 0x06, 0x1D, 0x7A, 0x5C, 0x06}, 0},
		{adlibGmInstruments[24], {0x02, 0xA3, 0x0D, 0xDA, 0x01, 0xC2, 0x35, 0x5D, 0x58, 0x00, 0x06}, 0x18},
		{adlibGmInstruments[127], {0x00, 0x3F, 0x4C, 0xFB, 0x00, 0x00, 0x3F, 0x0A, 0xE9, 0x7C, 0x0E}, 0x05},
		{adlibPercussionInstruments[0], {0x1A, 0x3F, 0x15, 0x05, 0x7C, 0x02, 0x21, 0x2B, 0xE4, 0x7C, 0x0E}, 0x06},
		{adlibPercussionInstruments[3], {0x00, 0x3F, 0x0F, 0x00, 0x7C, 0x10, 0x12, 0x07, 0x00, 0x7C, 0x0E}, 0x02},
		{adlibPercussionInstruments[38], {0x0A, 0x0E, 0x7F, 0x00, 0x7D, 0x13, 0x20, 0x28, 0x03, 0x7C, 0x06}, 0},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.first11, std::vector<byte>(c.record, c.record + 11));
		EXPECT_EQ(c.duration, c.record[29]);
	}
	// No built-in record is empty or uses the parameter envelopes.
	for (int p = 0; p < 128; ++p) {
		EXPECT_NE(0, adlibGmInstruments[p][5] | adlibGmInstruments[p][6]) << p;
		for (int i = 11; i < 29; ++i)
			EXPECT_EQ(0, adlibGmInstruments[p][i]) << p;
	}
}

TEST_F(AdlibTest, PitchBendAndItsRange) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0x90, 69, 100));
	pull(1000);
	// Full bend up with the default range of two semitones.
	driver->send(packed(0xE0, 0x7F, 0x7F));
	pull(500);
	EXPECT_NEAR(noteHz(71), countRisingCrossings(pull(kRate)), noteHz(71) * 0.015);
	// Controller 121 sets the range to 0: bends do nothing.
	driver->send(packed(0xB0, 121, 0));
	pull(500);
	EXPECT_NEAR(noteHz(69), countRisingCrossings(pull(kRate)), noteHz(69) * 0.015);
	driver->send(packed(0xE0, 0x00, 0x00));
	pull(500);
	EXPECT_NEAR(noteHz(69), countRisingCrossings(pull(kRate)), noteHz(69) * 0.015);
	// Range 12 through the driver: a full bend down is an octave.
	driver->setPitchBendRange(0, 12);
	pull(500);
	EXPECT_NEAR(noteHz(57), countRisingCrossings(pull(kRate)), noteHz(57) * 0.015);
}

TEST_F(AdlibTest, SustainPedalHoldsNotesUntilReleased) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0xB0, 64, 127));
	driver->send(packed(0x90, 69, 100));
	driver->send(packed(0x80, 69, 0));
	EXPECT_GT(peakLevel(pull(4000), 2000), 4000);
	driver->send(packed(0xB0, 64, 0));
	pull(2000);
	EXPECT_EQ(0, peakLevel(pull(1000)));
}

TEST_F(AdlibTest, PedalReleaseEndsOnlyTheWaitingNotes) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0xB0, 64, 127));
	driver->send(packed(0x90, 69, 100));
	// Velocity 0 starts a note like any other.
	driver->send(packed(0x90, 57, 0));
	driver->send(packed(0x80, 69, 0));
	std::vector<int16> s = pull(8192);
	EXPECT_GT(toneAmplitude(s, noteHz(69), kRate, 0, s.size()), 1000);
	EXPECT_GT(toneAmplitude(s, noteHz(57), kRate, 0, s.size()), 1000);
	// The pedal goes up: the note released under it ends, the held one stays.
	driver->send(packed(0xB0, 64, 0));
	pull(2000);
	s = pull(8192);
	EXPECT_LT(toneAmplitude(s, noteHz(69), kRate, 0, s.size()), 100);
	EXPECT_GT(toneAmplitude(s, noteHz(57), kRate, 0, s.size()), 1000);
	driver->send(packed(0x80, 57, 0));
	pull(2000);
	EXPECT_EQ(0, peakLevel(pull(1000)));
}

TEST_F(AdlibTest, DurationEndsTheNoteByItself) {
	ASSERT_EQ(0, driver->open());
	// 17 lasts ceil(63 * 17 / 17) = 63 driver ticks at about 51.5 a second.
	loadSine(0, 17);
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0x90, 69, 100));
	std::vector<int16> s = pull(kRate * 2);
	const size_t end = (size_t)(63 / 51.5 * kRate);
	EXPECT_GT(peakLevel(s, end - 2000, end - 1000), 4000);
	EXPECT_EQ(0, peakLevel(s, end + 2000, end + 4000));
}

TEST_F(AdlibTest, LegacyModeTicksAbout118TimesASecond) {
	// The same 63 driver ticks of a duration of 17 last 63 / 118.25 s with
	// the legacy tick of 473 / 1000 a timer call.
	ASSERT_EQ(1u, driver->property(MidiDriver::PROP_LEGACY_ADLIB, 1));
	ASSERT_EQ(0, driver->open());
	std::vector<byte> r = sineInstrument(17);
	r[6] = 0x00;  // legacy levels count down from 63
	driver->setCustomInstrument(0, MKTAG('A', 'D', 'L', ' '), r.data());
	driver->send(packed(0x90, 69, 100));
	std::vector<int16> s = pull(kRate);
	const size_t end = (size_t)(63 / 118.25 * kRate);
	EXPECT_GT(peakLevel(s, end - 2000, end - 1000), 4000);
	EXPECT_EQ(0, peakLevel(s, end + 2000, end + 4000));
	// Switched off again, the normal tick comes back.
	ASSERT_EQ(1u, driver->property(MidiDriver::PROP_LEGACY_ADLIB, 0));
	loadSine(0, 17);
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0x90, 69, 100));
	s = pull(kRate * 2);
	const size_t normalEnd = (size_t)(63 / 51.5 * kRate);
	EXPECT_GT(peakLevel(s, normalEnd - 2000, normalEnd - 1000), 4000);
	EXPECT_EQ(0, peakLevel(s, normalEnd + 2000, normalEnd + 4000));
}

// Bytes 11-19 of a record: modulator A's flags and parameters a..h.
void setModulatorA(std::vector<byte> &r, byte flags, std::vector<byte> params) {
	r[11] = flags;
	for (size_t i = 0; i < params.size(); ++i)
		r[12 + i] = params[i];
}

TEST_F(AdlibTest, ModulatorFadesTheCarrierLevel) {
	ASSERT_EQ(0, driver->open());
	// Present, target: operator 2 level. Segment 1 runs 14 driver ticks
	// (step code 10) to the lowest level (target code 0: -31 of 31 steps);
	// the later segments hold there.
	std::vector<byte> r = sineInstrument();
	setModulatorA(r, 0x83, {0, 10, 0, 10, 0, 10, 10, 0});
	driver->setCustomInstrument(0, MKTAG('A', 'D', 'L', ' '), r.data());
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0x90, 69, 100));
	std::vector<int16> s = pull(kRate);
	EXPECT_GT(peakLevel(s, 0, 1500), 8000);   // before the first driver ticks
	EXPECT_LT(peakLevel(s, 12000, 14000), 200);  // 14 ticks at 51.5 a second: 0.27 s
	EXPECT_LT(peakLevel(s, 20000, 22050), 200);  // and held
}

TEST_F(AdlibTest, ModulatorBendsTheCoarsePitch) {
	ASSERT_EQ(0, driver->open());
	// Target: coarse pitch (centre 383, at most 0x2FF). Target code 35 is
	// 4 of 31 steps of 768: +96, that is 96 * 16 code units, an octave.
	// Every segment lasts one tick.
	std::vector<byte> r = sineInstrument();
	setModulatorA(r, 0x80, {0, 0, 35, 0, 35, 0, 0, 35});
	driver->setCustomInstrument(0, MKTAG('A', 'D', 'L', ' '), r.data());
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0x90, 57, 100));
	pull(kRate / 4);
	EXPECT_NEAR(noteHz(69), countRisingCrossings(pull(kRate)), noteHz(69) * 0.015);
	// A plain note on the same part is back at its own pitch.
	driver->send(packed(0x80, 57, 0));
	std::vector<byte> plain = sineInstrument();
	driver->setCustomInstrument(0, MKTAG('A', 'D', 'L', ' '), plain.data());
	driver->send(packed(0x90, 57, 100));
	pull(1000);
	EXPECT_NEAR(noteHz(57), countRisingCrossings(pull(kRate)), noteHz(57) * 0.015);
}

TEST_F(AdlibTest, ModulatorLifeEndsIt) {
	ASSERT_EQ(0, driver->open());
	// A life of 1 (63 units, 17 a tick) ends the envelope after 4 ticks,
	// long before its 1600-tick first segment would reach the low level.
	std::vector<byte> r = sineInstrument();
	setModulatorA(r, 0x83, {1, 31, 0, 31, 0, 31, 31, 0});
	driver->setCustomInstrument(0, MKTAG('A', 'D', 'L', ' '), r.data());
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0x90, 69, 100));
	std::vector<int16> s = pull(kRate * 2);
	EXPECT_GT(peakLevel(s, 40000, 44100), 8000);
}

TEST_F(AdlibTest, LoopingModulatorRetriggersTheNote) {
	ASSERT_EQ(0, driver->open());
	// A carrier that dies away by itself: not sustained, fast decay to the
	// lowest sustain level. Modulator A on the fine pitch with every target
	// at the centre changes nothing, but its four segments of 6 ticks
	// (step code 4) loop every 24 ticks, about 0.47 s; with the retrigger
	// flag each loop keys the note again.
	struct Case {
		const char *name;
		byte flags;
		bool soundsAgain;
	} cases[] = {
		{"loop and retrigger", 0x80 | 0x20 | 0x10 | 0x01, true},
		{"loop only", 0x80 | 0x20 | 0x01, false},
		{"retrigger without loop", 0x80 | 0x10 | 0x01, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<byte> r = sineInstrument();
		r[5] = 0x02;  // multiple 2, not sustained
		r[7] = 0x03;  // stored inverted: attack 15, decay 12
		r[8] = 0x00;  // sustain level 15, release 15
		setModulatorA(r, c.flags, {0, 4, 31, 4, 31, 4, 4, 31});
		driver->setCustomInstrument(0, MKTAG('A', 'D', 'L', ' '), r.data());
		driver->send(packed(0xB0, 7, 127));
		driver->send(packed(0x90, 69, 100));
		std::vector<int16> s = pull(kRate * 2);
		EXPECT_GT(peakLevel(s, 0, 500), 4000);
		// Silent before the first loop ends, after 24 ticks (about 10300
		// samples).
		EXPECT_LT(peakLevel(s, 8000, 10000), 100);
		// After each loop the note starts again, and dies away again.
		const int afterLoop = peakLevel(s, 10100, 10800);
		const int afterSecondLoop = peakLevel(s, 20400, 21100);
		if (c.soundsAgain) {
			EXPECT_GT(afterLoop, 4000);
			EXPECT_GT(afterSecondLoop, 4000);
			EXPECT_LT(peakLevel(s, 12000, 20000), 100);
		} else {
			EXPECT_LT(afterLoop, 100);
			EXPECT_LT(afterSecondLoop, 100);
		}
		driver->send(packed(0xB0, 123, 0));
		pull(kRate);
	}
}

TEST_F(AdlibTest, TenthNoteStealsTheOldestOrIsDroppedInLegacyMode) {
	const byte notes[10] = {45, 50, 55, 60, 65, 70, 75, 80, 85, 90};
	for (int legacy = 0; legacy < 2; ++legacy) {
		SCOPED_TRACE(legacy ? "legacy" : "normal");
		driver->close();
		EXPECT_EQ(1u, driver->property(MidiDriver::PROP_LEGACY_ADLIB, legacy));
		ASSERT_EQ(0, driver->open());
		std::vector<byte> r = sineInstrument();
		if (legacy) {
			// Legacy levels are attenuations and ignore the volume.
			r[1] = 0x3F;
			r[6] = 14;
		}
		driver->setCustomInstrument(0, MKTAG('A', 'D', 'L', ' '), r.data());
		driver->send(packed(0xB0, 7, 64));
		for (int i = 0; i < 10; ++i)
			driver->send(packed(0x90, notes[i], 127));
		pull(2000);
		std::vector<int16> s = pull(8192);
		const double first = toneAmplitude(s, noteHz(notes[0]), kRate, 0, s.size());
		const double tenth = toneAmplitude(s, noteHz(notes[9]), kRate, 0, s.size());
		const double fifth = toneAmplitude(s, noteHz(notes[4]), kRate, 0, s.size());
		EXPECT_GT(fifth, 500);
		if (legacy) {
			EXPECT_GT(first, 500);
			EXPECT_LT(tenth, 100);
		} else {
			EXPECT_LT(first, 100);
			EXPECT_GT(tenth, 500);
		}
		driver->send(packed(0xB0, 123, 0));
	}
	EXPECT_EQ(0u, driver->property(MidiDriver::PROP_CHANNEL_MASK, 1));
}

TEST_F(AdlibTest, PercussionOnlyStealsFromPriorityZero) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	driver->send(packed(0xB0, 7, 127));
	for (int i = 0; i < 9; ++i)
		driver->send(packed(0x90, (byte)(50 + i), 100));
	pull(1000);
	const int before = peakLevel(pull(2000));
	// Every voice belongs to a part of priority 127: the drum is dropped.
	driver->send(packed(0x99, 35, 127));
	EXPECT_NEAR(before, peakLevel(pull(2000)), before * 0.2);
	// After all notes off the drum sounds; a key without an instrument
	// does not.
	driver->send(packed(0xB0, 123, 0));
	pull(3000);
	EXPECT_EQ(0, peakLevel(pull(1000)));
	driver->send(packed(0x99, 34, 127));
	EXPECT_EQ(0, peakLevel(pull(2000)));
	driver->send(packed(0x99, 38, 127));
	EXPECT_GT(peakLevel(pull(2000)), 1000);
}

TEST_F(AdlibTest, ChannelsAreHandedOutInOrder) {
	std::vector<int> numbers;
	while (MidiChannel *c = driver->allocateChannel())
		numbers.push_back(c->getNumber());
	ASSERT_EQ(32u, numbers.size());
	EXPECT_EQ(0, numbers[0]);
	EXPECT_EQ(8, numbers[8]);
	EXPECT_EQ(10, numbers[9]);
	EXPECT_EQ(32, numbers[31]);
	EXPECT_EQ(9, driver->getPercussionChannel()->getNumber());
	EXPECT_EQ(driver.get(), driver->getPercussionChannel()->getDriver());
}

TEST_F(AdlibTest, UnknownCommandsAndControllersWarn) {
	ASSERT_EQ(0, driver->open());
	struct Case {
		uint32 message;
		const char *warning;
	} cases[] = {
		{packed(0xF0, 0, 0), "MidiDriver_ADLIB: Receiving SysEx command on a send() call"},
		{packed(0x30, 0, 0), "MidiDriver_ADLIB: Unknown send() command 0x30"},
		{packed(0xB0, 2, 5), "Adlib: Unknown control change message 2 (5)"},
		{packed(0xC0, 200, 0), ""},  // programs past 127 are ignored
		{packed(0xA0, 60, 10), ""},
		{packed(0xB9, 2, 5), ""},  // the percussion channel ignores controllers
	};
	for (const Case &c : cases)
		expectWarning([&] { driver->send(c.message); }, c.warning);
}

// The tick loop of the software synthesizers, seen through the engine's
// timer callback.
TEST_F(AdlibTest, TimerCallbackRunsWithTheSamples) {
	int ticks = 0;
	driver->setTimerCallback(&ticks, [](void *p) { ++*(int *)p; });
	ASSERT_EQ(0, driver->open());
	pull(0);
	EXPECT_EQ(1, ticks);  // the first pull fires the tick that is due
	pull(kRate);
	EXPECT_EQ(251, ticks);
	// Odd pull sizes average out.
	for (int i = 0; i < 100; ++i)
		pull(kRate / 100 + (i % 3));
	EXPECT_NEAR(501, ticks, 2);
	driver->setTimerCallback(nullptr, nullptr);
	pull(kRate);
	EXPECT_NEAR(501, ticks, 2);
}

TEST_F(AdlibTest, PlaysThroughTheMixer) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	driver->send(packed(0xB0, 7, 127));
	driver->send(packed(0x90, 69, 100));
	std::vector<int16> out(4096 * 2);
	Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), (int)out.size() * 2);
	EXPECT_GT(peakLevel(out), 1000);
	// Permanent: stopAll leaves it playing.
	mixer->stopAll();
	std::fill(out.begin(), out.end(), 0);
	Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), (int)out.size() * 2);
	EXPECT_GT(peakLevel(out), 1000);
	driver->close();
	std::fill(out.begin(), out.end(), 0);
	Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), (int)out.size() * 2);
	EXPECT_EQ(0, peakLevel(out));
}

// What the mixer puts out (interleaved stereo) for frames frames.
std::vector<int16> mixOut(Audio::Mixer &mixer, int frames) {
	std::vector<int16> out(frames * 2);
	Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)out.size() * 2);
	return out;
}

// Music at volume 0 is silence, not the chip's quietest level (about
// -47 dB, an RMS near 70): every built-in program, a chord of three notes,
// in the mixer's output. Volume 1 keeps that quietest level.
TEST_F(AdlibTest, VolumeZeroIsSilenceForEveryProgram) {
	ASSERT_EQ(0, driver->open());
	for (int program = 0; program < 128; ++program) {
		SCOPED_TRACE(testing::Message() << "program " << program);
		driver->send(packed(0xC0, (byte)program));
		for (byte volume : {(byte)0, (byte)1}) {
			driver->send(packed(0xB0, 7, volume));
			for (byte note : {(byte)60, (byte)64, (byte)67})
				driver->send(packed(0x90, note, 100));
			const std::vector<int16> out = mixOut(*mixer, 4096);
			if (volume == 0) {
				EXPECT_EQ(0.0, rmsLevel(out));
				EXPECT_EQ(0, peakLevel(out));
			} else {
				EXPECT_GT(rmsLevel(out), 0.0);
			}
			driver->send(packed(0xB0, 123, 0));
			mixOut(*mixer, 8192);  // the releases die away
		}
	}
}

// Every way a part's volume reaches its voices: a note started at volume 0,
// a volume of 0 arriving while notes sound (and the notes coming back when
// a volume follows) or while released notes die away, the percussion
// channel's own volume, an envelope that
// rewrites the carrier level, and a two-operator instrument whose
// modulator is heard too.
TEST_F(AdlibTest, VolumeZeroSilencesEveryPathAndNotesComeBack) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	driver->send(packed(0x90, 69, 100));  // parts start at volume 0
	EXPECT_EQ(0, peakLevel(mixOut(*mixer, 4000)));
	driver->send(packed(0xB0, 7, 127));
	EXPECT_GT(peakLevel(mixOut(*mixer, 4000), 2000), 4000);
	driver->send(packed(0xB0, 7, 0));
	EXPECT_EQ(0, peakLevel(mixOut(*mixer, 4000)));
	driver->send(packed(0xB0, 7, 100));
	EXPECT_GT(peakLevel(mixOut(*mixer, 4000)), 4000) << "the held note sounds again";
	driver->send(packed(0xB0, 123, 0));
	mixOut(*mixer, 8000);

	// A released note dying away slowly falls silent with its part's volume;
	// another part's release goes on.
	std::vector<byte> slow = sineInstrument();
	slow[8] = 0xF8;  // release 7 once inverted: about a second
	driver->setCustomInstrument(3, MKTAG('A', 'D', 'L', ' '), slow.data());
	driver->setCustomInstrument(4, MKTAG('A', 'D', 'L', ' '), slow.data());
	driver->send(packed(0xB3, 7, 127));
	driver->send(packed(0x93, 69, 100));
	mixOut(*mixer, 2000);
	driver->send(packed(0x83, 69, 0));
	EXPECT_GT(peakLevel(mixOut(*mixer, 2000)), 4000) << "releasing";
	driver->send(packed(0xB3, 7, 0));
	EXPECT_EQ(0, peakLevel(mixOut(*mixer, 4000)));
	driver->send(packed(0xB4, 7, 127));
	driver->send(packed(0x94, 72, 100));
	mixOut(*mixer, 2000);
	driver->send(packed(0x84, 72, 0));
	driver->send(packed(0xB3, 7, 0));
	EXPECT_GT(peakLevel(mixOut(*mixer, 2000)), 4000) << "another part's release";
	mixOut(*mixer, 22050 * 3);

	// Percussion: controller 7 on channel 9 does nothing, setVolume does.
	MidiChannel *drums = driver->getPercussionChannel();
	drums->setVolume(0);
	driver->send(packed(0x99, 38, 127));
	EXPECT_EQ(0, peakLevel(mixOut(*mixer, 4000)));
	drums->setVolume(127);
	driver->send(packed(0x99, 38, 127));
	EXPECT_GT(peakLevel(mixOut(*mixer, 4000)), 1000);
	mixOut(*mixer, 8000);

	// An envelope on the carrier level rises from the quietest level.
	std::vector<byte> rising = sineInstrument();
	rising[6] = 0x00;
	setModulatorA(rising, 0x83, {0, 10, 62, 10, 62, 10, 10, 62});
	driver->setCustomInstrument(1, MKTAG('A', 'D', 'L', ' '), rising.data());
	driver->send(packed(0xB1, 7, 0));
	driver->send(packed(0x91, 69, 100));
	EXPECT_EQ(0, peakLevel(mixOut(*mixer, 22050)));
	driver->send(packed(0xB1, 7, 127));
	EXPECT_GT(peakLevel(mixOut(*mixer, 4000)), 4000);
	driver->send(packed(0xB1, 123, 0));
	mixOut(*mixer, 8000);

	// Both operators heard: the modulator as a second sine.
	std::vector<byte> both = sineInstrument();
	both[1] = 0x3F;
	both[2] = 0x0F;  // attack 15 once inverted
	both[10] = 0x01;
	driver->setCustomInstrument(2, MKTAG('A', 'D', 'L', ' '), both.data());
	driver->send(packed(0xB2, 7, 127));
	driver->send(packed(0x92, 69, 100));
	EXPECT_GT(peakLevel(mixOut(*mixer, 4000)), 4000);
	driver->send(packed(0xB2, 7, 0));
	EXPECT_EQ(0, peakLevel(mixOut(*mixer, 4000)));
}

// Legacy mode writes a note's levels without the part volume: a note keyed
// on at volume 0 sounds, until a volume of 0 is sent to it.
TEST_F(AdlibTest, LegacyNotesIgnoreThePartVolumeUntilOneArrives) {
	ASSERT_EQ(1u, driver->property(MidiDriver::PROP_LEGACY_ADLIB, 1));
	ASSERT_EQ(0, driver->open());
	std::vector<byte> r = sineInstrument();
	r[6] = 0x00;  // legacy levels count down from 63
	driver->setCustomInstrument(0, MKTAG('A', 'D', 'L', ' '), r.data());
	driver->send(packed(0x90, 69, 100));
	EXPECT_GT(peakLevel(mixOut(*mixer, 4000), 2000), 4000);
	driver->send(packed(0xB0, 7, 0));
	EXPECT_EQ(0, peakLevel(mixOut(*mixer, 4000)));
	driver->send(packed(0x90, 72, 100));
	EXPECT_GT(peakLevel(mixOut(*mixer, 4000), 2000), 4000);
}

// The driver, the mixer and its converter add no constant offset: a sine
// at the levels music at 192 of 256 gives has a mean near 0 against its
// RMS. (The offset some built-in programs show comes from the FM pair
// itself: a modulator with feedback, or one that started its phase later
// than the carrier, shifts the carrier's waveform off its axis.)
TEST_F(AdlibTest, MixedSineHasNoOffset) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	for (byte volume : {(byte)95, (byte)127}) {
		SCOPED_TRACE(testing::Message() << "volume " << (int)volume);
		driver->send(packed(0xB0, 7, volume));
		driver->send(packed(0x90, 69, 100));
		mixOut(*mixer, 2000);
		// 434 periods of note 69 in about one second.
		const std::vector<int16> out = mixOut(*mixer, 22050);
		const double rms = rmsLevel(out);
		EXPECT_GT(rms, 1000.0);
		EXPECT_LT(fabs(meanLevel(out)), rms * 0.005);
		driver->send(packed(0x80, 69, 0));
		mixOut(*mixer, 4000);
	}
}

// An engine's chain: a Standard MIDI File parser driven by the driver's own
// tick, the music clocked by the samples pulled.
TEST_F(AdlibTest, ParserPlaysThroughTheDriverOnTheAudioClock) {
	ASSERT_EQ(0, driver->open());
	loadSine(0);
	// ppqn 96 at 500000: the note starts at 0.5 s and lasts 0.5 s.
	std::vector<byte> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 20,
	                          0x00, 0xB0, 0x07, 0x7F,
	                          0x60, 0x90, 0x45, 0x64,
	                          0x60, 0x80, 0x45, 0x00,
	                          0x60, 0xFF, 0x2F, 0x00};
	file[21] = (byte)(file.size() - 22);
	std::unique_ptr<MidiParser> parser(MidiParser::createSMFParser());
	parser->setMidiDriver(driver.get());
	parser->setTimerRate(driver->getBaseTempo());
	ASSERT_TRUE(parser->loadMusic(file.data(), (uint32)file.size()));
	driver->setTimerCallback(parser.get(), [](void *p) { ((MidiParser *)p)->onTimer(); });

	std::vector<int16> s = pull(kRate * 2);
	EXPECT_EQ(0, peakLevel(s, 0, kRate / 2 - 200));
	EXPECT_GT(peakLevel(s, kRate / 2 + 500, kRate - 500), 4000);
	const int window = kRate / 2 - 1000;
	EXPECT_NEAR(noteHz(69), countRisingCrossings(s, kRate / 2 + 500, kRate - 500) * (double)kRate / window,
	            noteHz(69) * 0.02);
	EXPECT_EQ(0, peakLevel(s, kRate + 2000, 2 * kRate));
	driver->setTimerCallback(nullptr, nullptr);
	parser->unloadMusic();
}

} // namespace
