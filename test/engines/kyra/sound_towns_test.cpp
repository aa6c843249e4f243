// The FM-Towns sound: the Euphony parser's events, times and tempo, the
// synthesizer's voices and fade, and the engine's music (CD or Euphony
// tracks from "twmusic.pak") and sampled effects.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/sound_towns.h"
#include "sound/audiocd.h"
#include "sound/mixer.h"
#include "test/engines/kyra/euphony_writer.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/sound_fixtures.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kyra::FMT_EuphonyDriver;
using Kyra::MidiParser_EuD;

TEST(EuphonyTempoTest, TempoValuesBecomeMicrosecondsPerQuarterNote) {
	const struct {
		int value;
		uint32 tempo;
	} cases[] = { { 90, 666624 }, { 0, 2666496 }, { 500, 301568 }, { 9000, 301568 }, { -5, 2666496 } };
	for (const auto &c : cases)
		EXPECT_EQ(c.tempo, FMT_EuphonyDriver::tempoOf(c.value)) << c.value;
}

struct EuphonyParserTest : public ::testing::Test {
	// The track parsed for ticks 4 ms timer calls.
	void play(const EuphonyTrack &t, int ticks) {
		data = t.bytes();
		parser.setMidiDriver(&driver);
		parser.setTimerRate(4000);
		ASSERT_TRUE(parser.loadMusic(data.data(), (uint32)data.size()));
		runParser(parser, driver, ticks, 4000);
	}
	std::vector<byte> data;
	RecordingMidiDriver driver;
	MidiParser_EuD parser;
};

TEST_F(EuphonyParserTest, EventsGoToTheirTracksChannelsAtTheirTimes) {
	EuphonyTrack t;
	t.enable(0, 3, 0x10).enable(1, 4).disable(1).enable(2, 5, 0, 0x0F);
	t.program(0, 0, 7).controller(1, 0, 10, 64).note(0, 10, 60, 0x7F, 20).note(2, 20, 0x3C, 0, 5);
	t.bar(0x33).controller(0, 0, 7, 90).end();
	play(t, 1000);
	// Past the all-notes-off of the loading.
	std::vector<RecordingMidiDriver::Message> m;
	for (const RecordingMidiDriver::Message &msg : driver.shortMessages())
		if (!((msg.status() & 0xF0) == 0xB0 && msg.data1() == 123))
			m.push_back(msg);
	ASSERT_GE(m.size(), 4u);
	EXPECT_EQ(0x07C3u, m[0].packed) << "program 7 on track 0's channel 3";
	EXPECT_EQ(0x7F3C93u, m[1].packed) << "velocity 0x7F plus 0x10 stays 0x7F";
	EXPECT_EQ(0x010C95u, m[2].packed) << "note masked with 0x0F, velocity 0 becomes 1";
	// A tick of tempo 90 (666624 us a quarter of 120 ticks) is 5555 us.
	const uint32 tick = 666624 / 120;
	EXPECT_NEAR(10.0 * tick, (double)m[1].time, 4000 + tick);
	RecordingMidiDriver::Message volume = m[0];
	for (const RecordingMidiDriver::Message &msg : m)
		if ((msg.status() & 0xF0) == 0xB0)
			volume = msg;
	EXPECT_EQ(0x5A07B3u, volume.packed);
	EXPECT_NEAR(384.0 * tick, (double)volume.time, 4000 + tick) << "the bar of step 0x33 is 4 x 96 ticks";
	EXPECT_EQ(2u, driver.withCommand(0x80).size()) << "both notes end after their durations";
	for (const RecordingMidiDriver::Message &msg : m)
		EXPECT_NE(0xB4, msg.status()) << "the disabled track sends nothing";
}

TEST_F(EuphonyParserTest, BadTracksEndWithAWarning) {
	EuphonyTrack unknown;
	unknown.program(0, 0, 1).event({ 0x77, 0, 0, 0, 0, 0 }).program(0, 5, 2).end();
	testing::internal::CaptureStderr();
	play(unknown, 100);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Unknown Euphony music event 0x77"));
	EXPECT_EQ(std::vector<int>({ 1 }), driver.programs());

	EuphonyTrack cut;
	cut.program(0, 0, 3).event({ 0x90, 0, 5, 0, 60, 100, 0 });
	RecordingMidiDriver other;
	MidiParser_EuD p;
	std::vector<byte> bytes = cut.bytes();
	p.setMidiDriver(&other);
	p.setTimerRate(4000);
	ASSERT_TRUE(p.loadMusic(bytes.data(), (uint32)bytes.size()));
	testing::internal::CaptureStderr();
	runParser(p, other, 100, 4000);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("ends inside an event"));
	EXPECT_EQ(0, other.noteOns());

	std::vector<byte> tiny(0x806, 0);
	MidiParser_EuD q;
	testing::internal::CaptureStderr();
	EXPECT_FALSE(q.loadMusic(tiny.data(), (uint32)tiny.size()));
	testing::internal::GetCapturedStderr();
}

// A tempo event's value is its first parameter plus the second times 128:
// a first parameter with its top bit set still counts in full.
TEST_F(EuphonyParserTest, ATempoEventAddsItsTwoParameters) {
	EuphonyTrack t;
	// 0xFF + (1 << 7) = 383: 312500 / 413 = 756, doubled to 1512 us a tick of 256.
	t.event({ 0xF8, 0, 0, 0, 0xFF, 0x01 }).program(0, 100, 4).end(200);
	play(t, 1000);
	const std::vector<RecordingMidiDriver::Message> programs = driver.withCommand(0xC0);
	ASSERT_EQ(1u, programs.size());
	const double tick = 387072.0 / 120;
	EXPECT_NEAR(100.0 * tick, (double)programs[0].time, 4000 + tick) << "tempo 383, not 0xFF | 0x80 = 255";
}

// An event's track byte is an index into the tables of the track's header
// whatever its value: one past 31 reads the tables' later bytes, which the
// header always holds, and not those of the track 32 below it.
TEST(EuphonyParserTrackTest, AnEventTrackPastThirtyOneReadsTheTablesAtItsOwnIndex) {
	const struct {
		const char *what;
		int enableOwn, enableLow;    // the enable bytes of track 0x21 and of track 1
		int channelOwn, channelLow;  // their output channels
		std::vector<uint32> programs;
	} cases[] = {
		{ "track 0x21 enabled, track 1 not", 1, 0, 6, 2, { 0x09C6 } },
		{ "track 0x21 disabled, track 1 enabled", 0, 1, 6, 2, {} },
	};
	for (const auto &c : cases) {
		EuphonyTrack t;
		t.program(0x21, 0, 9).end(10);
		std::vector<byte> data = t.bytes();
		data[0x354 + 0x21] = (byte)c.enableOwn;
		data[0x354 + 1] = (byte)c.enableLow;
		data[0x394 + 0x21] = (byte)c.channelOwn;
		data[0x394 + 1] = (byte)c.channelLow;
		RecordingMidiDriver driver;
		MidiParser_EuD parser;
		parser.setMidiDriver(&driver);
		parser.setTimerRate(4000);
		ASSERT_TRUE(parser.loadMusic(data.data(), (uint32)data.size()));
		runParser(parser, driver, 200, 4000);
		std::vector<uint32> programs;
		for (const RecordingMidiDriver::Message &msg : driver.shortMessages())
			if ((msg.status() & 0xF0) == 0xC0)
				programs.push_back(msg.packed);
		EXPECT_EQ(c.programs, programs) << c.what;
	}
}

struct EuphonySynthTest : public ::testing::Test {
	EuphonySynthTest() : mixer(new Audio::Mixer()), driver(new FMT_EuphonyDriver(mixer.get())) {
		rig.system.setMixer(mixer.get());
		EXPECT_EQ(0, driver->open());
		TownsMusicWriter pak;
		const std::vector<byte> fm(6144, 0);
		std::vector<byte> fmData = fm;
		const std::vector<byte> sine = townsSineInstrument();
		std::copy(sine.begin(), sine.end(), fmData.begin());
		driver->loadFmInstruments(fmData.data(), (uint32)fmData.size());
	}
	~EuphonySynthTest() override {
		driver->close();
		driver.reset();
		rig.system.setMixer(nullptr);
	}
	void send(byte status, byte a, byte b = 0) { driver->send(status | (a << 8) | (b << 16)); }
	// The loudest sample of frames pulled in pulls of 64 frames.
	int pull(int frames) {
		std::vector<int16> buf(128);
		int peak = 0;
		for (int done = 0; done < frames; done += 64) {
			driver->readSamples(buf.data(), 128);
			for (int16 s : buf)
				peak = std::max(peak, std::abs((int)s));
		}
		return peak;
	}
	// Wave instrument 0 (splits 0 to 6 up to note 40, all on wave id 1, an
	// envelope at once at full level) and wave sound 1 of count samples.
	void loadWave(int count, uint32 loopLength) {
		std::vector<byte> block = townsWaveInstrument({ 40, 40, 40, 40, 40, 40, 40, 127 }, { 1, 1, 1, 1, 1, 1, 1, 1 },
		                                              { 127, 0, 0, 127, 255, 0, 0 });
		block.resize(4096, 0);
		std::vector<int8> samples(count);
		for (int i = 0; i < count; ++i)
			samples[i] = (int8)((i / 4) % 2 ? 100 : -100);
		const std::vector<byte> sound = townsWaveSound(1, samples, 0, loopLength, (uint16)(mixer->getOutputRate() / 10), 60);
		block.insert(block.end(), sound.begin(), sound.end());
		driver->loadWaveInstruments(block.data(), (uint32)block.size());
	}
	KyraRig rig;
	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<FMT_EuphonyDriver> driver;
};

TEST_F(EuphonySynthTest, AFadeSilencesTheMusicUntilTheResetController) {
	send(0xC0, 0);
	send(0x90, 60, 127);
	EXPECT_GT(pull(512), 1000) << "the FM voice sounds";
	driver->fading(true);
	for (int i = 0; i < 400 && driver->fadeCounter() > 0; ++i)
		pull(1);
	EXPECT_EQ(0, driver->fadeCounter());
	EXPECT_EQ(0, pull(512));
	send(0xB0, 0x79, 0);
	EXPECT_EQ(300, driver->fadeCounter());
	send(0xC0, 0);
	send(0x90, 60, 127);
	EXPECT_GT(pull(512), 1000) << "after the reset the voices play again";
	testing::internal::CaptureStderr();
	send(0xF0, 0);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Unknown send() command 0xF0"));
}

TEST_F(EuphonySynthTest, WaveVoicesSplitLoopAndEndAndChannel15KeepsItsVoiceOnReset) {
	loadWave(100, 0);
	Kyra::MidiChannel_EuD_WAVE &voice = *driver->waveVoice(0);
	send(0xC6, 0);
	send(0x96, 60, 127);
	EXPECT_EQ(7, voice.split()) << "every split's top note lies below the note";
	EXPECT_GT(pull(64), 100);
	pull(128);
	EXPECT_FALSE(voice.sounding()) << "a sound without a loop ends with its samples";

	loadWave(100, 50);
	send(0xC6, 0);
	send(0x96, 60, 127);
	pull(1024);
	EXPECT_TRUE(voice.sounding()) << "a loop goes on";
	EXPECT_GT(pull(64), 100);

	// Channel 15 on the wave voice, channel 6 off it: the reset passes it by.
	driver->removeChannel(6);
	driver->assignWaveChannel(15, 0);
	send(0xCF, 0);
	send(0x9F, 60, 127);
	send(0xB0, 0x79, 0);
	EXPECT_TRUE(voice.sounding());
	driver->assignWaveChannel(14, 0);
	send(0xB0, 0x79, 0);
	EXPECT_FALSE(voice.sounding()) << "through channel 14 it is reset";
}

// A wave voice blends each sample with the next; at the end of a loop the
// next sample is the loop's, and its weight stays the distance to it in
// the sound, not a jump back across the whole loop. A steady wave gives a
// steady voice through every loop, however long the loop is.
TEST(EuphonyWaveVoiceTest, ALoopingWaveStaysSteadyAcrossItsLoopPoint) {
	const uint16 outputRate = 22050;
	for (uint32 loopLength : { 50u, 400u, 900u }) {
		std::vector<byte> record = townsWaveInstrument({ 40, 40, 40, 40, 40, 40, 40, 127 }, { 1, 1, 1, 1, 1, 1, 1, 1 },
		                                               { 127, 0, 0, 127, 255, 0, 0 });
		Common::Array<Kyra::EuphonyWave> waves;
		Kyra::EuphonyWave wave;
		wave.id = 1;
		wave.loopStart = 997 - loopLength;
		wave.loopLength = loopLength;
		wave.rate = outputRate / 7;
		wave.baseNote = 60;
		for (int i = 0; i < 997; ++i)
			wave.samples.push_back(100);
		waves.push_back(wave);
		Kyra::MidiChannel_EuD_WAVE voice;
		voice.rate(outputRate);
		voice.setCustomInstrument(0, record.data());
		voice.setWaves(waves);
		voice.noteOn(61, 127);
		// About 1.5 samples a frame: the loop point passes many times.
		std::vector<int32> sum(20000, 0);
		voice.nextTick(sum.data(), (int)sum.size());
		const auto range = std::minmax_element(sum.begin(), sum.end());
		EXPECT_GE(*range.first, 17000) << "loop of " << loopLength;
		EXPECT_LE(*range.second, 19000) << "loop of " << loopLength;
	}
}

// The synthesizer with its sample generation open to the test.
struct OpenEuphonyDriver : public FMT_EuphonyDriver {
	explicit OpenEuphonyDriver(Audio::Mixer *mixer) : FMT_EuphonyDriver(mixer) {}
	using FMT_EuphonyDriver::generateSamples;
};

// Each output sample is the voices' sum scaled by the volume and the fade
// level in double precision: (int)(v * volume * (counter / 300.0)) >> 9.
TEST(EuphonyMixTest, TheFadeScalesTheVoicesSumInDoublePrecision) {
	KyraRig rig;
	Audio::Mixer mixer;
	rig.system.setMixer(&mixer);
	OpenEuphonyDriver driver(&mixer);
	for (int c = 0; c < 6; ++c)
		driver.removeChannel(c);
	std::vector<byte> block = townsWaveInstrument({ 40, 40, 40, 40, 40, 40, 40, 127 }, { 1, 1, 1, 1, 1, 1, 1, 1 },
	                                              { 127, 0, 0, 127, 255, 0, 0 });
	block.resize(4096, 0);
	// Long enough for the whole fade without reaching its end.
	std::vector<int8> samples(24000);
	for (size_t i = 0; i < samples.size(); ++i)
		samples[i] = (int8)(((i * 37) % 255) - 127);
	const std::vector<byte> sound = townsWaveSound(1, samples, 0, 0, (uint16)(mixer.getOutputRate() / 10), 60);
	block.insert(block.end(), sound.begin(), sound.end());
	driver.loadWaveInstruments(block.data(), (uint32)block.size());
	// All eight wave voices at once, each on its own note: a loud sum.
	for (int c = 6; c < 14; ++c) {
		driver.send(0xC0 | c);
		driver.send((0x90 | c) | ((55 + c) << 8) | (127 << 16));
	}
	driver.fading(true);

	int compared = 0, differing = 0;
	std::vector<int16> out(2 * 64);
	while (driver.fadeCounter() > 0) {
		const int counter = driver.fadeCounter();
		// The same voices, rendered apart, give the sum the driver scales.
		std::vector<int32> sum(64, 0);
		for (int v = 0; v < 8; ++v) {
			Kyra::MidiChannel_EuD_WAVE voice = *driver.waveVoice(v);
			voice.nextTick(sum.data(), 64);
		}
		driver.generateSamples(out.data(), 64);
		for (int f = 0; f < 64; ++f) {
			const int16 expected = (int16)((int)(sum[f] * 255 * (counter / 300.0)) >> 9);
			++compared;
			if (out[2 * f] != expected || out[2 * f + 1] != expected)
				++differing;
		}
	}
	EXPECT_GT(compared, 10000);
	EXPECT_EQ(0, differing) << "samples scaled otherwise than in double precision";
	rig.system.setMixer(nullptr);
}

// The FM-Towns release's engine with a mixer and its music file.
struct SoundTownsTest : public ::testing::Test {
	SoundTownsTest() : mixer(new Audio::Mixer()) { rig.system.setMixer(mixer.get()); }
	~SoundTownsTest() override {
		rig.current.reset();
		rig.system.setMixer(nullptr);
		Audio::AudioCDManager::instance().stop();
	}
	// The music file's tracks at 0x4000 and 0x72C0 hold one note of
	// noteTicks and end at endTicks.
	Kyra::KyraEngine &start(int noteTicks = 2000, int endTicks = 2000) {
		EuphonyTrack track;
		track.enable(0, 0).voices({ 0, 1, 2, 3, 4, 5 }, { 6, 7, 8, 9, 10, 11, 12, 13 });
		track.program(0, 0, 0).note(0, 0, 60, 127, noteTicks).end(endTicks);
		TownsMusicWriter pak;
		pak.track(0x4000, track.bytes()).track(0x72C0, track.bytes());
		rig.game.writeFile("twmusic.pak", pak.bytes());
		TownsSfxWriter intro;
		intro.raw(20, std::vector<byte>(1000, 0xC0), 1102, 60).raw(16, std::vector<byte>(100, 0xC0), 1102, 60);
		intro.raw(30, std::vector<byte>(20, 0xC0), 1102, 60);
		rig.game.writeFile("TW_INTRO.SFX", intro.bytes());
		TownsSfxWriter scene5;
		scene5.raw(15, std::vector<byte>(500, 0xC0), 1102, 60);
		rig.game.writeFile("TW_SCEN5.SFX", scene5.bytes());
		Kyra::GameVariantFlags towns = KyraRig::flags();
		towns.platform = Common::kPlatformFMTowns;
		Kyra::KyraEngine &e = rig.started(towns);
		sound = dynamic_cast<Kyra::SoundTowns *>(e.sound());
		return e;
	}
	int mix(int ms) { return mixPeak(*mixer, ms); }
	KyraRig rig;
	std::unique_ptr<Audio::Mixer> mixer;
	Kyra::SoundTowns *sound = nullptr;
};

TEST_F(SoundTownsTest, TracksPlayFromTheCdOrAsEuphonyMusic) {
	Kyra::KyraEngine &e = start();
	ASSERT_NE(nullptr, sound) << "the FM-Towns release plays through its own driver";
	EXPECT_EQ(0, mix(50)) << "no music before a track";
	sound->_musicEnabled = 1;
	e.snd_playWanderScoreViaMap(2, 0);
	EXPECT_GT(mix(200), 500) << "track 2 as Euphony music at 0x4000";
	EXPECT_FALSE(Audio::AudioCDManager::instance().getStatus().playing);

	sound->_musicEnabled = 2;
	e.snd_playWanderScoreViaMap(3, 0);
	e.snd_playWanderScoreViaMap(2, 0);
	Audio::AudioCDManager::Status cd = Audio::AudioCDManager::instance().getStatus();
	EXPECT_EQ(1, cd.track) << "track 2 is CD track 1";
	EXPECT_EQ(-1, cd.numLoops) << "looping";
	sound->playTrack(6);
	EXPECT_GT(mix(200), 500) << "track 6 has no CD track: Euphony music at 0x72C0";

	// The same track again changes nothing; after a fade it starts again.
	sound->driver()->fading(true);
	sound->playTrack(6);
	mix(100);
	EXPECT_LT(sound->driver()->fadeCounter(), 300);
	sound->beginFadeOut();
	sound->playTrack(6);
	EXPECT_EQ(300, sound->driver()->fadeCounter());
	sound->haltTrack();
	mix(50);
	EXPECT_EQ(0, mix(50));
}

// Entry 0 (music track 2) loops, entry 4 (track 6) plays once: a short
// note is heard again after its track's end only in the first.
TEST_F(SoundTownsTest, LoopingTracksStartAgainAndOthersEnd) {
	start(10, 30);
	ASSERT_NE(nullptr, sound);
	sound->_musicEnabled = 1;
	for (const int track : { 2, 6 }) {
		SCOPED_TRACE(track);
		sound->playTrack((uint8)track);
		EXPECT_GT(mix(40), 500) << "the note";
		mix(1500);
		if (track == 2)
			EXPECT_GT(mix(400), 500) << "again after the end";
		else
			EXPECT_EQ(0, mix(400)) << "ended";
		sound->haltTrack();
		mix(200);
	}
}

TEST_F(SoundTownsTest, EffectsPlayAtTheirNotesPitchAndBadOnesNot) {
	start();
	ASSERT_NE(nullptr, sound);
	sound->playSoundEffect(20);
	EXPECT_EQ(968u, sound->lastEffectLength()) << "a raw effect of 1000 samples, less 32";
	// Note 60 at its root 60, 1102 tens of Hz: the sampling step is single
	// precision, and its product with 11025.0 truncates to 11019 Hz.
	EXPECT_EQ(11019u, sound->lastEffectRate());
	EXPECT_GT(mix(20), 1000);
	sound->playSoundEffect(10);
	EXPECT_EQ(0, mix(20)) << "effect 10 stops it";

	sound->playSoundEffect(16);
	EXPECT_EQ(68u, sound->lastEffectLength()) << "file 0 has effect 16 of its own";
	sound->loadSoundFile(5);
	sound->playSoundEffect(16);
	EXPECT_EQ(468u, sound->lastEffectLength()) << "file 5 plays effect 15 for 16";
	EXPECT_EQ((uint32)(74.25f / 66.0f * 11020), sound->lastEffectRate()) << "at note 62";

	sound->loadSoundFile(0);
	testing::internal::CaptureStderr();
	const uint32 before = sound->lastEffectLength();
	sound->playSoundEffect(30);
	sound->playSoundEffect(99);  // no such effect: nothing
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("effect 30 decodes to 20 bytes"));
	EXPECT_EQ(before, sound->lastEffectLength());
}

// The left channel of the next frames the mixer gives, scaled so that
// full is the value of a sample byte 0xFF (127).
std::vector<int> heardSamples(Audio::Mixer &mixer, size_t frames, double full) {
	std::vector<int16> out(frames * 2);
	Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), (int)out.size() * 2);
	std::vector<int> left;
	for (size_t i = 0; i < frames; ++i)
		left.push_back((int)lround(out[i * 2] * 127.0 / full));
	return left;
}

// The three codings of the effect files, each heard sample by sample at
// the output rate: the bytes are sign and magnitude (bit 7 set is
// positive), and the table-coded form steps through the decoding table's
// rows, two samples a coded byte.
TEST_F(SoundTownsTest, EffectsDecodeFromEachCodingToTheirSignedSamples) {
	// Seven rows of the decoding table; row 5 is the first one used.
	std::vector<byte> table(7 * 256 * 6, 0);
	auto entry = [&](int row, int c, uint16 next, int16 first, int16 second) {
		byte *e = &table[(row * 256 + c) * 6];
		const uint16 v[3] = { next, (uint16)first, (uint16)second };
		for (int i = 0; i < 3; ++i) {
			e[i * 2] = (byte)(v[i] & 0xFF);
			e[i * 2 + 1] = (byte)(v[i] >> 8);
		}
	};
	entry(5, 1, 6, 400, 100);    // accumulator 400, 500: map entries 100, 125
	entry(6, 2, 5, 8, -1000);    // 508, -492: entries 127 (0xFE) and 133
	entry(5, 2, 5, 492, 4);      // 0, 4: entries 0 and 1
	Kyra::GameVariantFlags towns = KyraRig::flags();
	towns.platform = Common::kPlatformFMTowns;
	KyraDatWriter dat;
	dat.index(17, towns.gameNumber, KyraRig::datFeatures(towns), ".TNS").raw("SFXTABLE.TNS", table);
	rig.game.writeFile("KYRA.DAT", dat.bytes());

	const std::vector<byte> tail(32, 0x80);  // the last 32 bytes are not played
	std::vector<byte> signMagnitude = { 0xFF, 0x90, 0x80, 0x00, 0x10, 0x7F };
	signMagnitude.insert(signMagnitude.end(), tail.begin(), tail.end());
	TownsSfxWriter effects;
	effects.raw(12, std::vector<byte>(64, 0xFF), 1102, 60);
	effects.raw(13, signMagnitude, 1102, 60).packed(14, signMagnitude, 1102, 60);
	effects.tableCoded(19, { 1, 2, 2 }, 6 + 32, 1102, 60);
	rig.game.writeFile("TW_SCEN1.SFX", effects.bytes());
	rig.system.setOutputSampleRate(11019);  // the effects' rate: no resampling
	start();
	ASSERT_NE(nullptr, sound);
	sound->loadSoundFile(1);

	sound->playSoundEffect(12);
	std::vector<int16> reference(8);
	Audio::Mixer::mixCallback(mixer.get(), (byte *)reference.data(), (int)reference.size() * 2);
	const double full = reference[0];
	ASSERT_GT(full, 1000.0);
	sound->playSoundEffect(10);
	mix(10);

	const struct {
		int effect;
		const char *coding;
		std::vector<int> samples;
	} cases[] = {
		{ 13, "raw", { 127, 16, 0, 0, -16, -127 } },
		{ 14, "Format 80", { 127, 16, 0, 0, -16, -127 } },
		{ 19, "table-coded", { 100, 125, 126, -123, 0, 1 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.coding);
		sound->playSoundEffect((uint8)c.effect);
		EXPECT_EQ(6u, sound->lastEffectLength());
		const std::vector<int> heard = heardSamples(*mixer, 8, full);
		for (size_t i = 0; i < c.samples.size(); ++i)
			EXPECT_NEAR(c.samples[i], heard[i], 1) << "sample " << i;
		EXPECT_EQ(0, heard[6]) << "the effect has ended";
		mix(10);
	}
}

// A CD track from a compressed file of the folder, and a voice from its
// Vorbis file.
TEST_F(SoundTownsTest, ACdTrackAndAVoicePlayFromTheirVorbisFiles) {
	const std::vector<unsigned char> ogg = readSoundFixture(SOUND_FIXTURE_OGG);
	ASSERT_FALSE(ogg.empty());
	rig.game.writeFile("track2.ogg", std::vector<byte>(ogg.begin(), ogg.end()));
	rig.game.writeFile("007.VOG", std::vector<byte>(ogg.begin(), ogg.end()));
	Kyra::KyraEngine &e = start();
	ASSERT_NE(nullptr, sound);
	sound->_musicEnabled = 2;
	sound->playTrack(4);
	EXPECT_EQ(2, Audio::AudioCDManager::instance().getStatus().track) << "entry 2's CD track 1, as track2";
	EXPECT_GT(mix(100), 1000) << "track2.ogg is heard";
	sound->haltTrack();
	mix(20);
	e.snd_playVoiceFile(7);
	EXPECT_TRUE(e.snd_voiceIsPlaying()) << "007.VOG";
	EXPECT_GT(mix(100), 1000);
	e.snd_stopVoice();
}

TEST(SoundTownsStartTest, WithoutItsMusicFileTheGameStops) {
	KyraRig rig;
	Audio::Mixer mixer;
	rig.system.setMixer(&mixer);
	Kyra::GameVariantFlags towns = KyraRig::flags();
	towns.platform = Common::kPlatformFMTowns;
	EXPECT_DEATH(rig.started(towns), "Couldn't init sound");
	rig.current.reset();
	rig.system.setMixer(nullptr);
}

// A voice of the track's table that names a MIDI channel past 15 takes no
// channel: it does not steal the channel of the same low four bits, which
// keeps the voice it had.
TEST_F(SoundTownsTest, AVoiceNamingAChannelPastFifteenLeavesChannelsAsTheyWere) {
	EuphonyTrack track;
	// Event track 0 plays on MIDI channel 3, which keeps FM voice 3; wave
	// voice 0 names channel 0x13, whose used flag is clear.
	track.enable(0, 3).voices({ 0, 1, 2, 3, 4, 5 }, { 0x13, 7, 8, 9, 10, 11, 12, 13 });
	track.program(0, 0, 0).note(0, 0, 60, 127, 2000).end(2000);
	TownsMusicWriter pak;  // FM instrument 0 is a sine; no wave instrument sounds
	pak.track(0x4000, track.bytes());
	rig.game.writeFile("twmusic.pak", pak.bytes());
	Kyra::GameVariantFlags towns = KyraRig::flags();
	towns.platform = Common::kPlatformFMTowns;
	Kyra::KyraEngine &e = rig.started(towns);
	sound = dynamic_cast<Kyra::SoundTowns *>(e.sound());
	ASSERT_NE(nullptr, sound);
	sound->_musicEnabled = 1;
	sound->playTrack(2);
	EXPECT_GT(mix(200), 500) << "channel 3 still plays its FM voice";
	EXPECT_FALSE(sound->driver()->waveVoice(0)->sounding()) << "wave voice 0 took channel 3";
	sound->haltTrack();
}

} // namespace
