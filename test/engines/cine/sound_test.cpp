// The AdLib drivers, the soundfx music player, the DOS sound and the Amiga
// sound, on instruments and modules the test writes.

#include <gtest/gtest.h>

#include "engines/cine/part.h"
#include "engines/cine/sound.h"
#include "sound/mixer.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace CineFixture;

namespace {

// A driver of either rule set that remembers the last value of every
// register it wrote.
template<class Driver>
class RecordingDriver : public Driver {
public:
	explicit RecordingDriver(Audio::Mixer *mixer) : Driver(mixer) {}
	~RecordingDriver() override { this->_mixer->stopHandle(this->_soundHandle); }
	void writeRegister(int reg, int value) override {
		registers[reg] = value & 0xFF;
		Driver::writeRegister(reg, value);
	}
	std::map<int, int> registers;
};

// The loudest sample of n mixed stereo frames.
int mixPeak(Audio::Mixer *mixer, int frames) {
	std::vector<int16> buffer(frames * 2);
	Audio::Mixer::mixCallback(mixer, (byte *)buffer.data(), frames * 4);
	int peak = 0;
	for (int16 s : buffer)
		peak = std::max(peak, abs((int)s));
	return peak;
}

AdlibInstrumentData melodic() {
	AdlibInstrumentData ins;
	ins.carrier.totalLevel = 0;
	ins.modulator.totalLevel = 20;
	return ins;
}

class CineAdlibTest : public ::testing::Test {
protected:
	Audio::Mixer *mixer() { return _rig.system->getMixer(); }
	Rig _rig{ Cine::GType_FW, Common::kPlatformPC };
};

TEST_F(CineAdlibTest, NotesTakeTheirRegistersByEachGamesRules) {
	RecordingDriver<Cine::AdlibSoundDriverINS> ins(mixer());
	RecordingDriver<Cine::AdlibSoundDriverADL> adl(mixer());
	const Bytes insData = insBytes(melodic());
	const Bytes adlData = adlBytes(melodic());
	ins.setupChannel(1, insData.data(), 0, 80);
	adl.setupChannel(1, adlData.data(), 0, 80);
	struct Case {
		int frequency;
		int insA0, insB0, adlA0, adlB0;
	} cases[] = {
		// 400: note 40, F-number 433; block 3 (INS) and 76 / 12 = 6 (ADL).
		{ 400, 433 & 0xFF, 1 | (3 << 2) | 0x20, 433 & 0xFF, 1 | (6 << 2) | 0x20 },
		// Below 15: note 95, F-number 650 in block 7 (INS); ADL 95 + 84.
		{ 10, 650 & 0xFF, 2 | (7 << 2) | 0x20, 650 & 0xFF, (2 | (14 << 2) | 0x20) & 0xFF },
		{ 4000, 343 & 0xFF, 1 | 0x20, 343 & 0xFF, 1 | 0x20 },
	};
	for (const Case &c : cases) {
		ins.setChannelFrequency(1, c.frequency);
		adl.setChannelFrequency(1, c.frequency);
		EXPECT_EQ(c.insA0, ins.registers[0xA1]) << c.frequency;
		EXPECT_EQ(c.insB0, ins.registers[0xB1]) << c.frequency;
		EXPECT_EQ(c.adlA0, adl.registers[0xA1]) << c.frequency;
		EXPECT_EQ(c.adlB0, adl.registers[0xB1]) << c.frequency;
	}
	int note, oct;
	Cine::PCSoundDriver::findNote(400, &note, &oct);
	EXPECT_EQ(40, note);
	EXPECT_EQ(3, oct);

	// The bass drum plays in block 0 and sets its rhythm bit.
	AdlibInstrumentData drum = melodic();
	drum.mode = 1;
	drum.percussionVoice = 6;
	const Bytes drumData = insBytes(drum);
	ins.setupChannel(2, drumData.data(), 0, 80);
	ins.setChannelFrequency(2, 100);
	EXPECT_EQ(0, ins.registers[0xB6] & 0x1C) << "block 0";
	EXPECT_EQ(0x30, ins.registers[0xBD] & 0x30);
	ins.stopChannel(2);
	EXPECT_EQ(0x20, ins.registers[0xBD] & 0x30);
}

TEST_F(CineAdlibTest, ChannelVolumesAreClampedAndScaleTheCarrier) {
	RecordingDriver<Cine::AdlibSoundDriverINS> ins(mixer());
	const Bytes data = insBytes(melodic());
	struct Case {
		int volume;
		int carrierLevel; // register 0x43: the carrier of voice 0
	} cases[] = {
		{ 200, 63 - (63 * 100 * 2 + 127) / 254 }, // 80 -> 100
		{ -5, 63 },                               // 0
		{ 40, 63 - (63 * 50 * 2 + 127) / 254 },
	};
	for (const Case &c : cases) {
		ins.setupChannel(0, data.data(), 0, c.volume);
		EXPECT_EQ(c.carrierLevel, ins.registers[0x43]) << c.volume;
	}
	ins.setupChannel(0, nullptr, 0, 80);
}

TEST_F(CineAdlibTest, TheStreamTicksFiftyTimesASecondAndSounds) {
	Cine::AdlibSoundDriverINS driver(mixer());
	int ticks = 0;
	driver.setUpdateCallback([](void *ref) { ++*(int *)ref; }, &ticks);
	const Bytes data = insBytes(melodic());
	driver.setupChannel(0, data.data(), 0, 80);
	driver.setChannelFrequency(0, 400);
	const int rate = driver.getRate();
	std::vector<int16> out(rate);
	driver.readBuffer(out.data(), rate);
	EXPECT_GE(ticks, 50);
	EXPECT_LE(ticks, 51);
	int peak = 0;
	for (int16 s : out)
		peak = std::max(peak, abs((int)s));
	EXPECT_GT(peak, 500) << "the note sounds";
	driver.setUpdateCallback(nullptr, nullptr);
}

// The rhythm voices, fixed notes and effects of each rule set.
TEST_F(CineAdlibTest, RhythmFixedNotesAndEffectsFollowEachGamesRules) {
	RecordingDriver<Cine::AdlibSoundDriverADL> adl(mixer());
	struct RhythmCase {
		int percussionVoice;
		int a, b;  // registers of the voice that sounds
		int bit;   // the rhythm bit set in 0xBD
	} rhythm[] = {
		// Frequency 400: n = 76, F-number 433 in block 6, no key-on.
		{ 9, 0xA8, 0xB8, 0x04 },  // the cymbal plays on voice 8
		{ 10, 0xA7, 0xB7, 0x08 }, // the hi-hat on voice 7
		{ 8, 0xA8, 0xB8, 0x04 },
	};
	for (const RhythmCase &c : rhythm) {
		AdlibInstrumentData ins = melodic();
		ins.mode = 1;
		ins.percussionVoice = c.percussionVoice;
		const Bytes data = adlBytes(ins);
		adl.setupChannel(1, data.data(), 0, 80);
		adl.registers[0xBD] = 0;
		adl.setChannelFrequency(1, 400);
		EXPECT_EQ(433 & 0xFF, adl.registers[c.a]) << c.percussionVoice;
		EXPECT_EQ(1 | (6 << 2), adl.registers[c.b]) << c.percussionVoice;
		EXPECT_EQ(c.bit, adl.registers[0xBD] & c.bit) << c.percussionVoice;
		adl.stopChannel(1);
	}

	// A fixed note replaces every note of the instrument.
	AdlibInstrumentData fixed = melodic();
	fixed.fixedNote = 50;
	const Bytes fixedData = adlBytes(fixed);
	adl.setupChannel(2, fixedData.data(), 0, 80);
	adl.setChannelFrequency(2, 4000);
	EXPECT_EQ(385 & 0xFF, adl.registers[0xA2]);
	EXPECT_EQ(1 | (4 << 2) | 0x20, adl.registers[0xB2]);

	// Effects: Operation Stealth plays the fixed note, or F-number 343 in
	// block 4; Future Wars skips a 257-byte lead-in and plays 343 in block 1.
	struct EffectCase {
		int fixedNote, a, b;
	} effects[] = {
		{ 0, 343 & 0xFF, 1 | (4 << 2) | 0x20 },
		{ 26, 385 & 0xFF, 1 | (2 << 2) | 0x20 },
	};
	for (const EffectCase &c : effects) {
		AdlibInstrumentData ins = melodic();
		ins.fixedNote = c.fixedNote;
		const Bytes data = adlBytes(ins);
		adl.playSample(data.data(), (int)data.size(), 3, 0);
		EXPECT_EQ(c.a, adl.registers[0xA3]) << c.fixedNote;
		EXPECT_EQ(c.b, adl.registers[0xB3]) << c.fixedNote;
	}

	RecordingDriver<Cine::AdlibSoundDriverINS> ins(mixer());
	AdlibInstrumentData effect = melodic();
	effect.carrier.totalLevel = 10;
	Bytes sample(257, 0xEE);
	const Bytes effectData = insBytes(effect);
	sample.insert(sample.end(), effectData.begin(), effectData.end());
	ins.playSample(sample.data(), (int)sample.size(), 1, 0);
	EXPECT_EQ(0x57, ins.registers[0xA1]);
	EXPECT_EQ(0x25, ins.registers[0xB1]);
	EXPECT_EQ(10, ins.registers[0x44] & 63) << "full volume keeps the carrier's own level";
	AdlibInstrumentData drum = melodic();
	drum.mode = 1;
	drum.percussionVoice = 6;
	const Bytes drumData = insBytes(drum);
	Bytes drumSample(257, 0);
	drumSample.insert(drumSample.end(), drumData.begin(), drumData.end());
	ins.playSample(drumSample.data(), (int)drumSample.size(), 2, 0);
	EXPECT_EQ(0x57, ins.registers[0xA6]);
	EXPECT_EQ(0x05, ins.registers[0xB6]);
	EXPECT_EQ(0x10, ins.registers[0xBD] & 0x10);
}

// Volume 0 is silence: the chip's quietest level still sounds, so the
// driver mutes the channel. Rhythm instruments sharing a chip channel keep
// it open while either of them is heard.
TEST_F(CineAdlibTest, AChannelAtVolumeZeroIsSilent) {
	RecordingDriver<Cine::AdlibSoundDriverINS> driver(mixer());
	const int samples = driver.getRate() / 5;
	std::vector<int16> out(samples);
	auto peak = [&]() {
		driver.readBuffer(out.data(), samples);
		int p = 0;
		for (int16 s : out)
			p = std::max(p, abs((int)s));
		return p;
	};
	AdlibInstrumentData loud = melodic();
	loud.modulator.totalLevel = 0;
	loud.modulator.connection = 1;
	const Bytes data = insBytes(loud);
	driver.setupChannel(0, data.data(), 0, 0);
	driver.setChannelFrequency(0, 400);
	EXPECT_EQ(0, peak()) << "melodic note at volume 0";
	driver.setupChannel(0, data.data(), 0, 1);
	EXPECT_GT(peak(), 0) << "the lowest volume above 0 is heard";
	driver.setupChannel(0, data.data(), 0, 0);
	EXPECT_EQ(0, peak()) << "a fade that reaches 0 ends in silence";
	driver.stopChannel(0);

	AdlibInstrumentData snare = loud, hihat = loud;
	snare.mode = hihat.mode = 1;
	snare.percussionVoice = 7;
	hihat.percussionVoice = 10;
	const Bytes snareData = insBytes(snare), hihatData = insBytes(hihat);
	// The rhythm instruments take their pitch from chip channels 7 and 8,
	// which the game's music sets up once.
	for (int reg : { 0xA7, 0xA8 })
		driver.writeRegister(reg, 0x57);
	for (int reg : { 0xB7, 0xB8 })
		driver.writeRegister(reg, 0x09);
	driver.setupChannel(1, snareData.data(), 0, 0);
	driver.setChannelFrequency(1, 400);
	EXPECT_EQ(0, peak()) << "snare at volume 0";
	driver.setupChannel(2, hihatData.data(), 0, 80);
	driver.setChannelFrequency(2, 400);
	EXPECT_GT(peak(), 0) << "the hi-hat on the same chip channel is heard";
	driver.setupChannel(2, hihatData.data(), 0, 0);
	EXPECT_EQ(0, peak()) << "both instruments of the channel at volume 0";
	// An effect plays at full volume on a channel the music left at 0.
	driver.stopChannel(1);
	driver.stopChannel(2);
	driver.setupChannel(0, data.data(), 0, 0);
	Bytes sample(257, 0);
	sample.insert(sample.end(), data.begin(), data.end());
	driver.playSample(sample.data(), (int)sample.size(), 0, 0);
	EXPECT_GT(peak(), 0) << "an effect after a silent set-up";
}

// A rhythm instrument takes the voice it names from the voice table; on a
// voice below the bass drum it sets up only its second operator, as the
// rhythm voices above the bass drum do.
TEST_F(CineAdlibTest, ARhythmInstrumentOnAVoiceBelowTheBassDrumSetsUpItsCarrier) {
	RecordingDriver<Cine::AdlibSoundDriverINS> ins(mixer());
	RecordingDriver<Cine::AdlibSoundDriverADL> adl(mixer());
	struct Case {
		int voice;
		int modulatorOffset, carrierOffset; // register offsets of the voice's two operators
	} cases[] = {
		{ 0, 0, 3 }, { 1, 1, 4 }, { 2, 2, 5 }, { 3, 8, 11 }, { 4, 9, 12 }, { 5, 10, 13 },
	};
	for (const Case &c : cases) {
		AdlibInstrumentData rhythm = melodic();
		rhythm.mode = 1;
		rhythm.percussionVoice = c.voice;
		rhythm.modulator.attack = 7;  // attack/decay 0x74
		rhythm.carrier.attack = 10;   // attack/decay 0xA4
		rhythm.carrier.release = 9;   // sustain/release 0x29
		rhythm.waveCarrier = 2;
		const Bytes insData = insBytes(rhythm), adlData = adlBytes(rhythm);
		ins.registers.clear();
		adl.registers.clear();
		ins.setupChannel(1, insData.data(), 0, 80);
		adl.setupChannel(1, adlData.data(), 0, 80);
		for (auto *d : { (std::map<int, int> *)&ins.registers, (std::map<int, int> *)&adl.registers }) {
			std::map<int, int> &r = *d;
			EXPECT_EQ(0x21, r[0x20 + c.carrierOffset]) << "voice " << c.voice;
			// Volume 80 is stored as 100: the carrier's level 0 becomes 13.
			EXPECT_EQ(13, r[0x40 + c.carrierOffset]) << "voice " << c.voice;
			EXPECT_EQ(0xA4, r[0x60 + c.carrierOffset]) << "voice " << c.voice;
			EXPECT_EQ(0x29, r[0x80 + c.carrierOffset]) << "voice " << c.voice;
			EXPECT_EQ(2, r[0xE0 + c.carrierOffset]) << "voice " << c.voice;
			EXPECT_EQ(0u, r.count(0x60 + c.modulatorOffset)) << "voice " << c.voice << ": no modulator";
		}
	}
}

// A voice past the hi-hat has no operators in the chip: such an instrument
// warns, writes no register and plays as a melodic one afterwards.
TEST_F(CineAdlibTest, ARhythmInstrumentPastTheLastVoiceWritesNothing) {
	RecordingDriver<Cine::AdlibSoundDriverINS> ins(mixer());
	RecordingDriver<Cine::AdlibSoundDriverADL> adl(mixer());
	for (int voice : { 11, 255 }) {
		AdlibInstrumentData rhythm = melodic();
		rhythm.mode = 1;
		rhythm.percussionVoice = voice;
		const Bytes insData = insBytes(rhythm), adlData = adlBytes(rhythm);
		ins.registers.clear();
		adl.registers.clear();
		testing::internal::CaptureStderr();
		ins.setupChannel(1, insData.data(), 0, 80);
		adl.setupChannel(1, adlData.data(), 0, 80);
		const std::string warnings = testing::internal::GetCapturedStderr();
		const std::string text = "AdLib instrument names the rhythm voice " + std::to_string(voice);
		EXPECT_NE(std::string::npos, warnings.find(text)) << warnings;
		EXPECT_TRUE(ins.registers.empty()) << "voice " << voice;
		EXPECT_TRUE(adl.registers.empty()) << "voice " << voice;
		// The note then keys on the channel's own voice, and stopping it
		// clears that voice only.
		ins.setChannelFrequency(1, 400);
		EXPECT_EQ(433 & 0xFF, ins.registers[0xA1]) << "voice " << voice;
		EXPECT_EQ(0x20 | (3 << 2) | (433 >> 8), ins.registers[0xB1]) << "voice " << voice;
		ins.stopChannel(1);
		EXPECT_EQ(0, ins.registers[0xB1]) << "voice " << voice;
	}
}

TEST(CineAdlibDeathTest, AFifthChannelIsFatal) {
	EXPECT_EXIT({
		Rig rig(Cine::GType_FW, Common::kPlatformPC);
		Cine::AdlibSoundDriverINS driver(rig.system->getMixer());
		driver.setChannelFrequency(4, 100);
	}, ::testing::ExitedWithCode(1), "Assertion failed channel < 4 \\(engines/cine/sound, 443\\)");
}

// A driver that only records what the player asks of it.
class FakeDriver : public Cine::PCSoundDriver {
public:
	struct Call {
		char what;
		int channel, value;
		bool operator==(const Call &o) const { return what == o.what && channel == o.channel && value == o.value; }
	};
	void setupChannel(int channel, const byte *data, int instrument, int volume) override {
		calls.push_back({ 'i', channel, data ? volume : -1000 });
	}
	void setChannelFrequency(int channel, int frequency) override { calls.push_back({ 'f', channel, frequency }); }
	void stopChannel(int channel) override { calls.push_back({ 's', channel, 0 }); }
	void playSample(const byte *, int, int channel, int) override { calls.push_back({ 'p', channel, 0 }); }
	void stopAll() override { calls.push_back({ 'a', 0, 0 }); }
	const char *getInstrumentExtension() const override { return ".INS"; }
	void tick(int n) {
		for (int i = 0; i < n; ++i)
			_upCb(_upRef);
	}
	std::vector<Call> calls;
};

class CineMusicTest : public ::testing::Test {
protected:
	void SetUp() override {
		PcModule module;
		module.volumes = { 60, 30 };
		module.instruments = { "PIANO.SON", "MISSING.X" };
		module.speed = 252; // one row a tick
		module.orders = { 0, 1 };
		std::vector<PcModuleEvent> first(256), second(256);
		first[0] = { 400, 1 };
		first[4] = { 500, 1 };   // the same instrument: no new set-up
		first[8] = { -3, 2 };    // an instrument without a note
		second[0] = { 600, 0 };
		module.patterns = { first, second };
		Bundle sounds;
		sounds.entries = { plainEntry("SONG1", pcModuleBytes(module)), plainEntry("PIANO.INS", insBytes(melodic())) };
		_rig.game->writeFile("BASESON.SND", bundleBytes(sounds));
	}
	Rig _rig{ Cine::GType_FW, Common::kPlatformAmiga };
	FakeDriver _driver;
};

TEST_F(CineMusicTest, RowsPlayTheirNotesAndTheOrdersRepeat) {
	Cine::PCSoundFxPlayer player(&_driver);
	testing::internal::CaptureStderr();
	ASSERT_TRUE(player.load("SONG1"));
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("Unable to load soundfx instrument 'MISSING.INS'")) << warnings;
	player.play();
	_driver.calls.clear();
	_driver.tick(3);
	const std::vector<FakeDriver::Call> expected = {
		{ 'i', 0, 60 }, { 's', 0, 0 }, { 'f', 0, 400 },
		{ 's', 0, 0 }, { 'f', 0, 500 },
		{ 'i', 0, -1000 }, // the missing instrument: a null set-up
	};
	EXPECT_EQ(expected, _driver.calls);
	// 64 rows a pattern: the 65th tick plays order 1, the 129th order 0.
	_driver.calls.clear();
	_driver.tick(61);
	EXPECT_TRUE(_driver.calls.empty());
	_driver.tick(1);
	EXPECT_EQ((std::vector<FakeDriver::Call> { { 's', 0, 0 }, { 'f', 0, 600 } }), _driver.calls);
	_driver.calls.clear();
	_driver.tick(64);
	ASSERT_FALSE(_driver.calls.empty());
	EXPECT_EQ((FakeDriver::Call { 'i', 0, 60 }), _driver.calls[0]) << "back at order 0";
}

TEST_F(CineMusicTest, AFadeLowersEveryInstrumentUntilItEnds) {
	Cine::PCSoundFxPlayer player(&_driver);
	ASSERT_TRUE(player.load("SONG1"));
	player.fadeOut();
	EXPECT_EQ(0, player.fadeOutCounter()) << "nothing plays: no fade";
	player.play();
	_driver.tick(1);
	player.fadeOut();
	EXPECT_FALSE(player.playing());
	_driver.calls.clear();
	_driver.tick(63);
	_driver.tick(1); // order 0 again would need the whole song; order 1 row 0
	for (int i = 0; i < 200; ++i)
		_driver.tick(1);
	EXPECT_GE(player.fadeOutCounter(), 100);
	_driver.calls.clear();
	_driver.tick(50);
	EXPECT_TRUE(_driver.calls.empty()) << "a finished fade plays nothing";
	player.stop();
	EXPECT_EQ(0, player.fadeOutCounter());
	EXPECT_FALSE(player.load("NOSONG"));
}

// Only a playing module is stopped when its player goes: one that is fading
// or has faded leaves the channels to the driver.
TEST_F(CineMusicTest, APlayerThatGoesStopsTheChannelsOnlyWhilePlaying) {
	struct Case {
		const char *what;
		int ticksAfterFade; // -1: no fade
		bool stops;
	} cases[] = {
		{ "playing", -1, true },
		{ "fading", 1, false },
		{ "faded", 400, false },
	};
	for (const Case &c : cases) {
		_driver.calls.clear();
		{
			Cine::PCSoundFxPlayer player(&_driver);
			ASSERT_TRUE(player.load("SONG1")) << c.what;
			player.play();
			_driver.tick(1);
			if (c.ticksAfterFade >= 0) {
				player.fadeOut();
				_driver.tick(c.ticksAfterFade);
			}
			_driver.calls.clear();
		}
		const bool stopped = std::find(_driver.calls.begin(), _driver.calls.end(), FakeDriver::Call { 'a', 0, 0 }) !=
		                     _driver.calls.end();
		EXPECT_EQ(c.stops, stopped) << c.what;
	}
}

TEST_F(CineMusicTest, TheFadedSetUpsCarryTheLoweredVolume) {
	Cine::PCSoundFxPlayer player(&_driver);
	ASSERT_TRUE(player.load("SONG1"));
	player.play();
	_driver.tick(1);
	player.fadeOut();
	_driver.calls.clear();
	_driver.tick(1); // row 1: instrument 1 again, set up again while fading
	ASSERT_FALSE(_driver.calls.empty());
	EXPECT_EQ((FakeDriver::Call { 'i', 0, 60 - 1 }), _driver.calls[0]);
}

// A song started again after its fade has ended keeps the ended counter:
// no fade runs then, so an instrument named again on its channel is not set
// up again.
TEST_F(CineMusicTest, AfterAnEndedFadeTheSameInstrumentIsNotSetUpAgain) {
	Cine::PCSoundFxPlayer player(&_driver);
	ASSERT_TRUE(player.load("SONG1"));
	player.play();
	_driver.tick(1);
	player.fadeOut();
	_driver.tick(200);
	ASSERT_GE(player.fadeOutCounter(), 100);
	player.play();
	_driver.calls.clear();
	_driver.tick(2); // rows 0 and 1 of order 0: instrument 1 twice
	const long setUps = std::count_if(_driver.calls.begin(), _driver.calls.end(),
	                                  [](const FakeDriver::Call &c) { return c.what == 'i'; });
	EXPECT_EQ(1, setUps) << "only the first row sets the channel up";
}

// Through the chip: an instrument of volume 0 plays silence, the same song
// at another volume is heard.
TEST_F(CineMusicTest, AnInstrumentOfVolumeZeroIsSilentOnTheChip) {
	Bundle sounds;
	for (int volume : { 0, 60 }) {
		PcModule module;
		module.volumes = { volume };
		module.instruments = { "PIANO.SON" };
		module.orders = { 0 };
		std::vector<PcModuleEvent> rows(256);
		rows[0] = { 400, 1 };
		module.patterns = { rows };
		sounds.entries.push_back(plainEntry(volume ? "LOUD" : "QUIET", pcModuleBytes(module)));
	}
	AdlibInstrumentData loud = melodic();
	loud.modulator.totalLevel = 0;
	loud.modulator.connection = 1;
	sounds.entries.push_back(plainEntry("PIANO.INS", insBytes(loud)));
	_rig.game->writeFile("BASESON.SND", bundleBytes(sounds));

	Audio::Mixer *mixer = _rig.system->getMixer();
	Cine::AdlibSoundDriverINS driver(mixer);
	Cine::PCSoundFxPlayer player(&driver);
	const int frames = mixer->getOutputRate() / 4;
	ASSERT_TRUE(player.load("QUIET"));
	player.play();
	EXPECT_EQ(0, mixPeak(mixer, frames));
	ASSERT_TRUE(player.load("LOUD"));
	player.play();
	EXPECT_GT(mixPeak(mixer, frames), 0);
}

class CinePaulaTest : public ::testing::Test {
protected:
	Audio::Mixer *mixer() { return _rig.system->getMixer(); }
	Rig _rig{ Cine::GType_FW, Common::kPlatformAmiga };
};

TEST_F(CinePaulaTest, EffectsStartOnTheirStepAndRepeat) {
	Cine::PaulaSound sound(mixer(), _rig.engine.get());
	Bytes samples(2000);
	for (size_t i = 0; i < samples.size(); ++i)
		samples[i] = (byte)((i % 20) < 10 ? 100 : -100);
	const Bytes sample = amigaSampleBytes(samples);
	sound.playSound(1, 400, sample.data(), (int)sample.size(), 10, 3, 20, 1);
	for (int i = 0; i < 3; ++i) {
		sound.update();
		EXPECT_FALSE(mixer()->hasActiveChannelOfType(Audio::SFX)) << i;
	}
	sound.update();
	EXPECT_TRUE(mixer()->hasActiveChannelOfType(Audio::SFX)) << "the 4th update starts it";
	EXPECT_GT(mixPeak(mixer(), 200), 100);
	sound.stopSound(1);
	EXPECT_FALSE(mixer()->hasActiveChannelOfType(Audio::SFX));
	for (int i = 0; i < 4; ++i)
		sound.update();
	EXPECT_TRUE(mixer()->hasActiveChannelOfType(Audio::SFX)) << "a repeating sample starts again";
	sound.stopSound(1);

	// One-shot, and a header longer than the data: the data is played.
	const Bytes longHeader = amigaSampleBytes(Bytes(100, 50), 5000);
	sound.playSound(2, 400, longHeader.data(), (int)longHeader.size(), 0, 0, 63, 0);
	sound.update();
	EXPECT_TRUE(mixer()->hasActiveChannelOfType(Audio::SFX));
	sound.stopSound(2);
	sound.update();
	EXPECT_FALSE(mixer()->hasActiveChannelOfType(Audio::SFX)) << "a one-shot sample does not start again";
}

// Each start moves the volume by its step and keeps it within 0..63: the
// two halves of the scripts' cross-fades fall to silence and rise to full.
TEST_F(CinePaulaTest, EachStartStepsTheVolumeWithinItsRange) {
	Cine::PaulaSound sound(mixer(), _rig.engine.get());
	Bytes samples(4000);
	for (size_t i = 0; i < samples.size(); ++i)
		samples[i] = (byte)((i % 20) < 10 ? 100 : -100);
	const Bytes sample = amigaSampleBytes(samples);
	auto peakAfterUpdate = [&]() {
		sound.update();
		return mixPeak(mixer(), 200);
	};
	sound.playSound(0, 400, sample.data(), (int)sample.size(), -30, 0, 63, 1);
	const int at33 = peakAfterUpdate();
	const int at3 = peakAfterUpdate();
	const int at0 = peakAfterUpdate();
	EXPECT_GT(at33, at3);
	EXPECT_GT(at3, 0);
	EXPECT_EQ(0, at0) << "the volume stops at 0";
	sound.playSound(0, 400, sample.data(), (int)sample.size(), 40, 0, 0, 1);
	const int at40 = peakAfterUpdate();
	const int at63 = peakAfterUpdate();
	EXPECT_GT(at63, at40);
	EXPECT_EQ(at63, peakAfterUpdate()) << "the volume stops at 63";
	sound.stopSound(0);
}

TEST_F(CinePaulaTest, AmigaModulesPlayFromALooseFileOrTheBundle) {
	AmigaModule module;
	Bytes wave(400);
	for (size_t i = 0; i < wave.size(); ++i)
		wave[i] = (byte)((i % 16) < 8 ? 90 : -90);
	module.instruments = { { "BELL", wave, 64 } };
	module.orders = { 0 };
	module.patterns = { amigaNotePattern(428) };
	_rig.game->writeFile("MUSIC.SFX", amigaModuleBytes(module, true));
	{
		Cine::PaulaSound sound(mixer(), _rig.engine.get());
		sound.loadMusic("MUSIC.SFX");
		sound.playMusic();
		EXPECT_TRUE(mixer()->hasActiveChannelOfType(Audio::Music));
		EXPECT_GT(mixPeak(mixer(), 4000), 100);
		sound.fadeOutMusic();
		EXPECT_FALSE(mixer()->hasActiveChannelOfType(Audio::Music)) << "the fade stops at once";
		sound.playMusic();
		EXPECT_FALSE(mixer()->hasActiveChannelOfType(Audio::Music)) << "a played module is the mixer's";
		sound.loadMusic("NOFILE");
	}

	Rig os(Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo);
	Bundle part;
	part.entries = { plainEntry("TUNE", amigaModuleBytes(module, false)), plainEntry("BELL", wave) };
	os.game->writeFile("DEMO_OS", bundleBytes(part));
	Cine::loadPart("DEMO_OS");
	Cine::PaulaSound sound(mixer(), os.engine.get());
	sound.loadMusic("TUNE");
	sound.playMusic();
	EXPECT_GT(mixPeak(mixer(), 4000), 100) << "instruments come from the bundle";
	sound.stopMusic();
}

// A module file that is there but holds no module replaces the module that
// was loaded before: the next start plays nothing rather than the old tune.
// Only a file or entry that is missing leaves the old module in place.
TEST_F(CinePaulaTest, AModuleThatDoesNotReadReplacesTheOneLoadedBefore) {
	AmigaModule module;
	Bytes wave(400);
	for (size_t i = 0; i < wave.size(); ++i)
		wave[i] = (byte)((i % 16) < 8 ? 90 : -90);
	module.instruments = { { "BELL", wave, 64 } };
	module.orders = { 0 };
	module.patterns = { amigaNotePattern(428) };
	_rig.game->writeFile("MUSIC.SFX", amigaModuleBytes(module, true));
	_rig.game->writeFile("BROKEN.SFX", Bytes(40, 0x5A));
	struct Case {
		const char *second;
		bool plays;
	} cases[] = {
		{ "NOFILE.SFX", true },
		{ "BROKEN.SFX", false },
	};
	for (const Case &c : cases) {
		Cine::PaulaSound sound(mixer(), _rig.engine.get());
		sound.loadMusic("MUSIC.SFX");
		testing::internal::CaptureStderr();
		sound.loadMusic(c.second);
		testing::internal::GetCapturedStderr();
		sound.playMusic();
		EXPECT_EQ(c.plays, mixer()->hasActiveChannelOfType(Audio::Music)) << c.second;
		sound.stopMusic();
	}
}

TEST(CinePaulaDeathTest, ASampleWithoutAFrequencyIsFatal) {
	EXPECT_EXIT({
		Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
		Cine::PaulaSound sound(rig.system->getMixer(), rig.engine.get());
		const Bytes sample = amigaSampleBytes(Bytes(10, 1));
		sound.playSound(0, 0, sample.data(), (int)sample.size(), 0, 0, 63, 0);
		sound.update();
	}, ::testing::ExitedWithCode(1), "Assertion failed frequency > 0 \\(engines/cine/sound, 851\\)");
}

} // End of anonymous namespace
