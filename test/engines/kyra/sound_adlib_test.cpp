// The AdLib sequencer and its sound files: timing, note and level
// registers, the opcodes' edge cases, the OPL's output, effects softened
// below the music, triggers, and programs that break their data.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/sound_adlib.h"
#include "sound/mixer.h"
#include "test/engines/kyra/adl_writer.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/support/recording_midi_driver.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

namespace {

using Kyra::AdlibDriver;

// The frequency of the loudest partial, estimated from the zero crossings
// of a mono signal at rate Hz.
double crossingFrequency(const std::vector<int16> &mono, int rate) {
	int crossings = 0;
	for (size_t i = 1; i < mono.size(); ++i)
		if ((mono[i - 1] < 0) != (mono[i] < 0))
			++crossings;
	return crossings / 2.0 * rate / (double)mono.size();
}

// A sine on the carrier alone: the modulator is silent, the carrier holds
// at full level while the key is down.
const std::vector<byte> kSine = { 0x21, 0x21, 0x00, 0x00, 0x00, 0x3F, 0x00, 0xF0, 0xF0, 0x00, 0x00 };

struct AdlibDriverTest : public ::testing::Test {
	AdlibDriverTest() : mixer(new Audio::Mixer()) {
		rig.system.setMixer(mixer.get());
		driver.reset(new AdlibDriver(mixer.get(), false));
		driver->callback(AdlibDriver::kInitDriver);
	}
	~AdlibDriverTest() override {
		driver.reset();
		delete[] block;
		rig.system.setMixer(nullptr);
	}
	void load(const AdlWriter &adl) {
		const std::vector<byte> data = adl.soundData();
		block = new uint8[data.size()];  // the driver frees the one before
		memcpy(block, data.data(), data.size());
		driver->callback(AdlibDriver::kSetSoundData, block, (uint32)data.size());
	}
	// Loads a file of one program and starts it.
	int start(byte channel, const std::vector<byte> &body, byte priority = 100) {
		const int id = adl.program(channel, priority, body);
		load(adl);
		driver->callback(AdlibDriver::kStartSong, id);
		return id;
	}
	void ticks(int n) {
		for (int i = 0; i < n; ++i)
			driver->runCallback();
	}
	KyraRig rig;
	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<AdlibDriver> driver;
	uint8 *block = nullptr;
	AdlWriter adl;
};

TEST_F(AdlibDriverTest, CallbacksComeSeventyTwoTimesASecondAtTheOutputRate) {
	std::vector<int> periods;
	int16 sample;
	int last = -1;
	for (int i = 0; i < 306 * 9 && periods.size() < 8; ++i) {
		driver->readSamples(&sample, 1);
		const int left = driver->samplesTillCallback();
		if (left > last && last >= 0)
			periods.push_back(left + 1);
		last = left;
	}
	EXPECT_EQ((std::vector<int>{ 306, 306, 307, 306, 306, 306, 307, 306 }), periods);
}

TEST_F(AdlibDriverTest, NotesSetTheFrequencyAndOctaveRegisters) {
	struct Case {
		std::vector<byte> body;
		int a0, b0;
	};
	const Case cases[] = {
		{ { 0x3A, 20 }, 0x25, 0x2E },                         // note 10, octave 3
		{ { Adl::kSetBaseNote, 2, 0x2B, 20 }, 0x47, 0x2D },    // 11 + 2: note 1 of octave 3
		{ { Adl::kSetBaseNote, 0xFE, 0x30, 20 }, 0x25, 0x2A },  // 0 - 2: note 10 of octave 2
		{ { Adl::kSetBaseFreq, 0x10, 0x30, 20 }, 0x44, 0x2D },  // 0x134 + 0x10
		{ { Adl::kSetupNoteAndDuration, 0x3A, 20 }, 0x25, 0x0E },  // the key stays up
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "first byte 0x" << std::hex << (int)c.body[0]);
		adl = AdlWriter();
		start(0, c.body);
		ticks(1);
		EXPECT_EQ(c.a0, driver->reg(0xA0));
		EXPECT_EQ(c.b0, driver->reg(0xB0));
	}
}

TEST_F(AdlibDriverTest, OpcodesKeepTheirCountersAndLimits) {
	struct Row {
		const char *what;
		std::vector<byte> body;
		int (*read)(const AdlibDriver::Channel &);
		int expected;
	};
	auto level = [](const AdlibDriver::Channel &c) { return (int)c.opExtraLevel1; };
	auto tempo = [](const AdlibDriver::Channel &c) { return (int)c.tempo; };
	const Row rows[] = {
		{ "a repeat of 1 falls through", { Adl::kSetRepeat, 1, 0xB0, 1, Adl::kCheckRepeat, 0xFB, 0xFF, Adl::kPlayRest, 50 }, level, 1 },
		{ "a repeat of 3 jumps twice", { Adl::kSetRepeat, 3, 0xB0, 1, Adl::kCheckRepeat, 0xFB, 0xFF, Adl::kPlayRest, 50 }, level, 3 },
		{ "a jump by 0 goes on after it", { Adl::kJump, 0, 0, 0xB0, 7, Adl::kPlayRest, 50 }, level, 7 },
		{ "a tempo falls to 1 at the least", { Adl::kSetChannelTempo, 100, Adl::kChangeChannelTempo, 0x80, Adl::kPlayRest, 50 }, tempo, 1 },
		{ "a tempo rises to 255 at the most", { Adl::kSetChannelTempo, 200, Adl::kChangeChannelTempo, 0x7F, Adl::kPlayRest, 50 }, tempo, 255 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		adl = AdlWriter();
		start(0, r.body);
		ticks(1);
		ASSERT_NE(nullptr, driver->channel(0).dataptr);
		EXPECT_EQ(r.expected, r.read(driver->channel(0)));
	}
}

// The pitch slide and the vibrato move the frequency registers after the
// ticks their speeds give; the slide changes octave past its limits.
TEST_F(AdlibDriverTest, SlidesAndVibratoMoveTheFrequencyOnTheirTimers) {
	struct Case {
		const char *what;
		std::vector<byte> body;
		int ticks, a0, b0;
	};
	const Case cases[] = {
		// Note 10 of octave 3 is 0x225; a slide of 16 at speed 0x80 moves
		// on the first tick and every second one after.
		{ "a slide's first step", { Adl::kSetupPrimaryEffect1, 0x80, 0x00, 0x10, 0x3A, 50 }, 1, 0x35, 0x2E },
		{ "a slide's second step", { Adl::kSetupPrimaryEffect1, 0x80, 0x00, 0x10, 0x3A, 50 }, 3, 0x45, 0x2E },
		// 0x2D0 + 0x20 passes 733: halved, one octave up.
		{ "a slide up an octave", { Adl::kSetBaseFreq, 0xAB, Adl::kSetupPrimaryEffect1, 0x80, 0x00, 0x20, 0x3A, 50 }, 1, 0x78, 0x31 },
		// 0x134 - 0x20 falls below 388: doubled, one octave down.
		{ "a slide down an octave", { Adl::kSetupPrimaryEffect1, 0x80, 0xFF, 0xE0, 0x30, 50 }, 1, 0x28, 0x2A },
		// Shift 1: a step of 0x225 >> 8 = 2, turning after every second
		// move; the timer at speed 0xFF first wraps on the second tick.
		{ "vibrato before its timer wraps", { Adl::kSetupPrimaryEffect2, 0xFF, 1, 1, 0, 0x3A, 50 }, 1, 0x25, 0x2E },
		{ "vibrato's first move", { Adl::kSetupPrimaryEffect2, 0xFF, 1, 1, 0, 0x3A, 50 }, 2, 0x27, 0x2E },
		{ "vibrato turned", { Adl::kSetupPrimaryEffect2, 0xFF, 1, 1, 0, 0x3A, 50 }, 4, 0x23, 0x2E },
		{ "vibrato during its delay", { Adl::kSetupPrimaryEffect2, 0xFF, 1, 1, 2, 0x3A, 50 }, 3, 0x25, 0x2E },
		{ "vibrato after its delay", { Adl::kSetupPrimaryEffect2, 0xFF, 1, 1, 2, 0x3A, 50 }, 4, 0x27, 0x2E },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		adl = AdlWriter();
		start(0, c.body);
		ticks(c.ticks);
		EXPECT_EQ(c.a0, driver->reg(0xA0));
		EXPECT_EQ(c.b0, driver->reg(0xB0));
	}
}

// The waits: for the beat counter to turn odd, and for another program to
// end, which is looked at again only 256 tempo ticks later.
TEST_F(AdlibDriverTest, ProgramsWaitForTheBeatAndForOtherProgramsToEnd) {
	start(0, { Adl::kSetTempo, 0xFF, Adl::kSetBeatDivider, 2, Adl::kWaitForBeat, 1, 0xB0, 5, Adl::kPlayRest, 50 });
	ticks(1);
	EXPECT_EQ(0, driver->channel(0).opExtraLevel1) << "waiting for the beat";
	ticks(1);
	EXPECT_EQ(5, driver->channel(0).opExtraLevel1) << "the beat counter turned to 1";

	adl = AdlWriter();
	const int other = adl.program(1, 100, { Adl::kPlayRest, 3, Adl::kStopChannel, 0 });
	const int waiting = adl.program(0, 100, { Adl::kWaitForEndOfProgram, (byte)other, 0xB0, 7, Adl::kPlayRest, 50 });
	load(adl);
	driver->callback(AdlibDriver::kInitDriver);
	driver->callback(AdlibDriver::kStartSong, other);
	driver->callback(AdlibDriver::kStartSong, waiting);
	ticks(10);
	EXPECT_EQ(nullptr, driver->channel(1).dataptr) << "the other program ended";
	EXPECT_EQ(0, driver->channel(0).opExtraLevel1) << "not looked at again yet";
	ticks(250);
	EXPECT_EQ(7, driver->channel(0).opExtraLevel1);
}

// Channels of the sync-jump mask wait at their jumps for each other.
TEST_F(AdlibDriverTest, ChannelsOfTheSyncJumpMaskJumpTogether) {
	for (const uint16 mask : { 0x0000, 0x0003 }) {
		SCOPED_TRACE(mask);
		adl = AdlWriter();
		// Each turn adds 1 to extra level 1, rests, and jumps back 7 bytes.
		const int fast = adl.program(0, 100, { 0xB0, 1, Adl::kPlayRest, 1, Adl::kJump, 0xF9, 0xFF });
		const int slow = adl.program(1, 100, { 0xB0, 1, Adl::kPlayRest, 3, Adl::kJump, 0xF9, 0xFF });
		load(adl);
		driver->callback(AdlibDriver::kInitDriver);
		driver->_syncJumpMask = mask;
		driver->callback(AdlibDriver::kStartSong, fast);
		driver->callback(AdlibDriver::kStartSong, slow);
		ticks(40);
		const int fastTurns = driver->channel(0).opExtraLevel1, slowTurns = driver->channel(1).opExtraLevel1;
		ASSERT_GT(slowTurns, 5);
		if (mask)
			EXPECT_NEAR(slowTurns, fastTurns, 1) << "the fast one waits at its jump";
		else
			EXPECT_GE(fastTurns, slowTurns * 3 / 2);
	}
	driver->_syncJumpMask = 0;
}

// A channel's tempo is added to its position each callback; a wrap is one
// tempo tick: 0xFF ticks on (nearly) every callback, 0x80 on every second.
TEST_F(AdlibDriverTest, TheChannelTempoSetsHowOftenItsRestsCountDown) {
	struct Case {
		int tempo, callbacks;  // callbacks until the rest of 3 is over
	} cases[] = { { 0xFF, 4 }, { 0x80, 6 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tempo);
		adl = AdlWriter();
		start(0, { Adl::kSetChannelTempo, (byte)c.tempo, Adl::kPlayRest, 3, 0xB0, 1, Adl::kPlayRest, 50 });
		ticks(c.callbacks - 1);
		EXPECT_EQ(0, driver->channel(0).opExtraLevel1) << "still resting";
		ticks(1);
		EXPECT_EQ(1, driver->channel(0).opExtraLevel1);
	}
}

TEST_F(AdlibDriverTest, StopsReleaseTheKeyExceptOnTheControlChannel) {
	start(0, { 0x3A, 1, Adl::kStopChannel, 0 });
	ticks(1);
	EXPECT_EQ(0x2E, driver->reg(0xB0));
	ticks(1);
	EXPECT_EQ(nullptr, driver->channel(0).dataptr);
	EXPECT_EQ(0x0E, driver->reg(0xB0));

	// Channel 9 has no voice: its stop writes nothing to voice 0.
	const int id = adl.program(9, 100, { Adl::kStopChannel, 0 });
	load(adl);
	driver->callback(AdlibDriver::kStartSong, id);
	ticks(1);
	EXPECT_EQ(nullptr, driver->channel(9).dataptr);
	EXPECT_EQ(0x0E, driver->reg(0xB0));
}

TEST_F(AdlibDriverTest, RhythmAdjustmentsAddUpAndClampAtSixtyThree) {
	// Voice 7's instrument: modulator level 20 is the hi-hat's base.
	const int hat = adl.instrument({ 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0 });
	const int plain = adl.instrument({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
	start(9, { Adl::kSetupRhythmSection, (byte)plain, (byte)hat, (byte)plain, 0, 0, 0, 0, 0, 0,
	           Adl::kSetRhythmAdjust, 1, 10, Adl::kSetRhythmExtra, 1, 5,
	           Adl::kAddRhythmAdjust, 1, 0, Adl::kPlayRest, 1,
	           Adl::kAddRhythmAdjust, 1, 0, Adl::kPlayRest, 1,
	           Adl::kAddRhythmAdjust, 1, 0, Adl::kPlayRest, 50 });
	for (int expected : { 35, 60, 63 }) {
		ticks(1);
		EXPECT_EQ(expected, driver->reg(0x51));
	}
}

TEST_F(AdlibDriverTest, StartsFollowPriorityAndFlags) {
	const int low = adl.program(0, 50, { Adl::kPlayRest, 50 });
	const int high = adl.program(0, 100, { Adl::kSetExtraLevel1, 1, Adl::kPlayRest, 50 });
	const int same = adl.program(0, 100, { Adl::kSetExtraLevel1, 2, Adl::kPlayRest, 50 });
	const int music = adl.program(9, 10, { Adl::kPlayRest, 50 });
	load(adl);
	driver->callback(AdlibDriver::kStartSong, high);
	ticks(1);
	driver->callback(AdlibDriver::kStartSong, low);
	ticks(1);
	EXPECT_EQ(1, driver->channel(0).opExtraLevel1) << "a lower priority is dropped";
	driver->callback(AdlibDriver::kStartSong, same);
	ticks(1);
	EXPECT_EQ(2, driver->channel(0).opExtraLevel1) << "an equal priority replaces";

	// Bit 1 refuses the control channel, bit 0 the others; id 0 always starts.
	EXPECT_EQ(0, driver->callback(AdlibDriver::kSetFlag, 3) & 3);
	EXPECT_EQ(3, driver->callback(AdlibDriver::kSetFlag, 0) & 3);
	driver->callback(AdlibDriver::kStartSong, music);
	driver->callback(AdlibDriver::kStartSong, 0);
	ticks(1);
	EXPECT_EQ(nullptr, driver->channel(9).dataptr) << "id 0 started and stopped; the music was refused";
	EXPECT_EQ(0, driver->channel(9).priority);
	EXPECT_NE(0, driver->callback(AdlibDriver::kClearFlag, 3) & 8) << "a start stays pending for two callbacks";
	ticks(2);
	EXPECT_EQ(0, driver->callback(AdlibDriver::kSetFlag, 0) & 8);
}

TEST_F(AdlibDriverTest, AResetKeepsExtraLevelTwoAndRestartsTheRandomNumbers) {
	const int target = adl.program(3, 1, { Adl::kPlayRest, 50 });
	start(9, { Adl::kSetupProgram, (byte)target, Adl::kSetExtraLevel2, 3, 9, Adl::kPlayRest, 50 });
	ticks(1);
	EXPECT_EQ(9, driver->channel(3).opExtraLevel2);
	EXPECT_NE(nullptr, driver->channel(3).dataptr);
	driver->nextRandom();
	driver->callback(AdlibDriver::kInitDriver);
	EXPECT_EQ(9, driver->channel(3).opExtraLevel2);
	EXPECT_EQ(nullptr, driver->channel(3).dataptr);
	for (int expected : { 0x948F, 0xE4DA, 0x4EE4, 0x9C25 })
		EXPECT_EQ(expected, driver->nextRandom());
}

TEST_F(AdlibDriverTest, DriverCallsAnswerAndUnknownOnesWarn) {
	const int id = adl.program(2, 7, { Adl::kPlayRest, 50 });
	load(adl);
	EXPECT_EQ(0x100, driver->callback(AdlibDriver::kRet0x100));
	EXPECT_EQ(0x1983, driver->callback(AdlibDriver::kRet0x1983));
	EXPECT_EQ(2, driver->callback(AdlibDriver::kReadByte, id, 0));
	EXPECT_EQ(7, driver->callback(AdlibDriver::kWriteByte, id, 1, 9));
	EXPECT_EQ(9, driver->callback(AdlibDriver::kReadByte, id, 1));
	expectWarning([&] { EXPECT_EQ(0, driver->callback(18)); }, "AdlibDriver: calling unknown opcode '18'");
	expectWarning([&] { driver->callback(AdlibDriver::kUnkOpcode1); }, "unimplemented snd_unkOpcode1");
	expectWarning([&] { EXPECT_EQ(0, driver->callback(AdlibDriver::kReadByte, id, 100000)); }, "");
}

// Driver calls and opcodes name themselves on the "Sound" channel at level
// 9 with their numbers; the two do-nothing opcodes have names of their own.
TEST_F(AdlibDriverTest, CallsAndOpcodesTraceTheirNames) {
	const int level = gDebugLevel;
	const uint32 mask = gEngineDebugMask;
	gDebugLevel = 9;
	gEngineDebugMask = Kyra::kDebugSound;
	testing::internal::CaptureStdout();
	start(0, { 0xBB, 0xC0, 0xCF, 0x00 });
	ticks(2);
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	gEngineDebugMask = mask;
	for (const char *line : { "Calling opcode 'snd_setSoundData' (4)", "Calling opcode 'snd_startSong' (6)",
	                          "Calling opcode 'update_nop1' (59) (channel: 0)", "Calling opcode 'update_nop2' (64) (channel: 0)",
	                          "Calling opcode 'update_stopChannel'" })
		EXPECT_NE(std::string::npos, out.find(line)) << line;
	EXPECT_EQ(nullptr, driver->channel(0).dataptr) << "a code past the table stops the channel";
}

TEST_F(AdlibDriverTest, TheChipSoundsTheProgrammedPitch) {
	const int ins = adl.instrument(kSine);
	start(0, { Adl::kSetupInstrument, (byte)ins, 0x3A, 255 });
	std::vector<int16> out(22050);
	driver->readSamples(out.data(), (int)out.size());
	out.erase(out.begin(), out.begin() + 2205);  // past the attack
	int peak = 0;
	for (int16 v : out)
		peak = std::max(peak, abs(v));
	// Note 10 of octave 3: 0x225 * 49716 / 2^17 Hz.
	const double expected = 0x225 * 49716.0 / 131072.0;
	EXPECT_GT(peak, 1000);
	EXPECT_NEAR(expected, crossingFrequency(out, 22050), expected * 0.03);
}

// A program of channel 0 that warns within three callbacks; whether it is
// still running afterwards.
// The chip's quietest level is not silence: a voice turned all the way
// down, by its instrument or the extra levels, must not be heard, and a
// louder level brings it back.
TEST_F(AdlibDriverTest, AVoiceTurnedDownToLevelSixtyThreeIsSilent) {
	// The sine with its carrier at 63, and two operators both heard, the
	// modulator at full level and the carrier at 63.
	std::vector<byte> quiet = kSine;
	quiet[6] = 0x3F;
	std::vector<byte> twoHeard = kSine;
	twoHeard[2] = 0x01;
	twoHeard[5] = 0x00;
	twoHeard[6] = 0x3F;
	struct Case {
		const char *what;
		std::vector<byte> instrument;
		std::vector<byte> before;  // opcodes between the instrument and the note
		bool heard;
	} cases[] = {
		{ "full level", kSine, {}, true },
		{ "extra level 1 of 63", kSine, { Adl::kSetExtraLevel1, 63 }, false },
		{ "extra level 2 of 63 from a program", kSine, { Adl::kSetExtraLevel2, 0, 63 }, false },
		{ "extra levels 1 and 2 adding up past 63", kSine, { Adl::kSetExtraLevel1, 40, Adl::kSetExtraLevel2, 0, 40 }, false },
		{ "the instrument's own level 63", quiet, {}, false },
		{ "turned down, then up again", kSine, { Adl::kSetExtraLevel1, 63, Adl::kSetExtraLevel1, 20 }, true },
		{ "a carrier at 63 beside a heard modulator", twoHeard, {}, true },
		{ "both heard operators turned down", twoHeard, { Adl::kSetExtraLevel1, 63 }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		adl = AdlWriter();
		driver->callback(AdlibDriver::kInitDriver);
		const int ins = adl.instrument(c.instrument);
		// Extra level 2 outlives the reset: back to 0 first.
		std::vector<byte> body = { Adl::kSetExtraLevel2, 0, 0, Adl::kSetupInstrument, (byte)ins };
		body.insert(body.end(), c.before.begin(), c.before.end());
		body.insert(body.end(), { 0x3A, 255 });
		start(0, body);
		std::vector<int16> out(22050 / 4);
		driver->readSamples(out.data(), (int)out.size());
		int peak = 0;
		for (size_t i = 2205 / 4; i < out.size(); ++i)
			peak = std::max(peak, abs(out[i]));
		if (c.heard)
			EXPECT_GT(peak, 1000);
		else
			EXPECT_EQ(0, peak);
	}
}

struct BadCase {
	const char *what;
	std::vector<byte> body;
	const char *warning;
};

void expectBadCases(AdlibDriverTest &t, const std::vector<BadCase> &cases, bool stops) {
	for (const BadCase &c : cases) {
		SCOPED_TRACE(c.what);
		t.adl = AdlWriter();
		t.start(0, c.body);
		expectWarning([&] { t.ticks(3); }, c.warning);
		EXPECT_EQ(stops, t.driver->channel(0).dataptr == nullptr);
	}
}

TEST_F(AdlibDriverTest, BrokenProgramsStopWithAWarning) {
	expectBadCases(*this, {
		{ "a jump out of the data", { Adl::kJump, 0x00, 0x70 }, "a jump leaves the sound data" },
		{ "a jump back before the data", { Adl::kJump, 0x00, 0x90 }, "a jump leaves the sound data" },
		{ "a loop without a note", { Adl::kJump, 0xFD, 0xFF }, "loops without a note" },
		{ "a loop of notes without duration", { 0x30, 0, Adl::kJump, 0xFB, 0xFF }, "loops without a note" },
		{ "a return without a call", { Adl::kReturnFromSubroutine, 0 }, "returns from no subroutine" },
		{ "calls five deep", { Adl::kJumpToSubroutine, 0xFD, 0xFF }, "nest deeper than four" },
		{ "an operand past the end", { Adl::kWriteAdlib, 0x20 }, "runs out of the sound data" },
		{ "a program running off the end", { Adl::kSetTempo, 1 }, "runs out of the sound data" },
		{ "a repeat out of the data", { Adl::kSetRepeat, 2, Adl::kCheckRepeat, 0x00, 0x70 }, "a repeat jumps outside" },
	}, true);
}

TEST_F(AdlibDriverTest, BadNumbersInTheDataWarnAndPlayOn) {
	expectBadCases(*this, {
		{ "a channel above 9 stopped", { Adl::kStopOtherChannel, 20, Adl::kPlayRest, 50 }, "update_stopOtherChannel: no channel 20" },
		{ "a channel above 9 levelled", { Adl::kSetExtraLevel2, 12, 1, Adl::kPlayRest, 50 }, "no channel 12" },
		{ "a missing instrument", { Adl::kSetupInstrument, 40, Adl::kPlayRest, 50 }, "no instrument 40" },
		{ "a missing program", { Adl::kSetupProgram, 240, Adl::kPlayRest, 50 }, "no program for one of the ten channels" },
		{ "a pitch offset beyond the tables", { 0x30, 1, 0xB9, 0x80, Adl::kPlayRest, 50 }, "outside the pitch tables" },
		{ "a note far below its octave", { Adl::kSetBaseNote, 0xC0, 0x30, 50 }, "out of the octave" },
		{ "a modulation table outside the data", { Adl::kSetupSecondaryEffect1, 0xFF, 0, 0x40, 0xFF, 0xFF, Adl::kPlayRest, 50 },
		  "modulation table of channel 0 outside the sound data" },
	}, false);

	// Sound ids past the program table, and programs on channels that do
	// not exist, are refused when queued.
	const int wrong = adl.program(12, 1, { Adl::kPlayRest, 50 });
	load(adl);
	expectWarning([&] { driver->callback(AdlibDriver::kStartSong, 400); }, "no sound 400 in the sound data");
	expectWarning([&] { driver->callback(AdlibDriver::kStartSong, wrong); }, "no program for one of the ten channels");
	expectWarning([&] { ticks(2); }, "");
}

// The sound files and the track numbers of the engine.
struct SoundAdlibTest : public ::testing::Test {
	SoundAdlibTest() : mixer(new Audio::Mixer()) { rig.system.setMixer(mixer.get()); }
	~SoundAdlibTest() override {
		adlib.reset();
		rig.current.reset();
		rig.system.setMixer(nullptr);
	}
	Kyra::SoundAdlibPC &make(int game = Kyra::kGameKyra1) {
		Kyra::KyraEngine &e = rig.started(KyraRig::flags(game));
		adlib.reset(new Kyra::SoundAdlibPC(&e, mixer.get()));
		adlib->init();
		adlib->setSoundFileList(kFiles, 2);
		return *adlib;
	}
	AdlibDriver &driver() { return *adlib->driver(); }
	bool startPending() { return (driver().callback(AdlibDriver::kSetFlag, 0) & 8) != 0; }
	void ticks(int n) {
		for (int i = 0; i < n; ++i)
			driver().runCallback();
	}
	static constexpr const char *kFiles[2] = { "INTRO", "KYRA1B" };
	NullSoundScope nullSound;
	KyraRig rig;
	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<Kyra::SoundAdlibPC> adlib;
};

TEST_F(SoundAdlibTest, EffectsPlaySofterAndLowerUntilTheNextTrack) {
	AdlWriter adl;
	const int effect = adl.program(0, 200, { Adl::kPlayRest, 0x10, Adl::kPlayRest, 50 });
	const int music = adl.program(9, 100, { Adl::kPlayRest, 50 });
	adl.track(3, effect).track(5, music);
	rig.game.writeFile("INTRO.ADL", adl.bytes());
	Kyra::SoundAdlibPC &sound = make();
	sound.loadSoundFile(0);

	sound.playTrack(7);  // 0xFF: nothing
	EXPECT_FALSE(startPending());
	sound.playSoundEffect(3);
	EXPECT_EQ(0x11, driver().callback(AdlibDriver::kReadByte, effect, 3));
	EXPECT_EQ(199, driver().callback(AdlibDriver::kReadByte, effect, 1));
	sound.playTrack(7);
	EXPECT_EQ(199, driver().callback(AdlibDriver::kReadByte, effect, 1)) << "an empty track touches no record";
	ticks(2);
	sound.playTrack(5);
	EXPECT_EQ(0x10, driver().callback(AdlibDriver::kReadByte, effect, 3));
	EXPECT_EQ(200, driver().callback(AdlibDriver::kReadByte, effect, 1));
	EXPECT_EQ(100, driver().callback(AdlibDriver::kReadByte, music, 1)) << "music is started as it stands";
	ticks(2);
	EXPECT_NE(nullptr, driver().channel(9).dataptr);
}

// The fade-out is a program (track 1) that turns the music's channels down
// to level 63 through their extra level 2: the mixed music is then silent.
TEST_F(SoundAdlibTest, MusicFadedOutToTheLowestLevelIsSilent) {
	AdlWriter adl;
	const int ins = adl.instrument(kSine);
	const int music = adl.program(0, 100, { Adl::kSetExtraLevel2, 0, 0, Adl::kSetupInstrument, (byte)ins, 0x3A, 255 });
	const int fade = adl.program(9, 100, { Adl::kSetExtraLevel2, 0, 63, Adl::kPlayRest, 50 });
	adl.track(1, fade).track(2, music);
	rig.game.writeFile("INTRO.ADL", adl.bytes());
	Kyra::SoundAdlibPC &sound = make();
	sound.loadSoundFile(0);
	sound.playTrack(2);
	mixPeak(*mixer, 100);  // past the attack
	EXPECT_GT(mixPeak(*mixer, 200), 1000);
	sound.beginFadeOut();
	mixPeak(*mixer, 50);
	EXPECT_EQ(0, mixPeak(*mixer, 300));
}

TEST_F(SoundAdlibTest, SettingsTheSyncJumpAndReloadsDecideWhatPlays) {
	AdlWriter adl;
	const int music = adl.program(9, 100, { Adl::kPlayRest, 50 });
	adl.track(4, music);
	rig.game.writeFile("INTRO.ADL", adl.bytes());
	rig.game.writeFile("KYRA1B.ADL", adl.bytes());
	Kyra::SoundAdlibPC &sound = make();
	sound.loadSoundFile(1);
	sound.playTrack(4);
	EXPECT_EQ(0x000F, driver()._syncJumpMask);
	ticks(2);
	expectWarning([&] { sound.loadSoundFile(1); }, "");
	EXPECT_NE(nullptr, driver().channel(9).dataptr) << "a reload of the loaded file halts nothing";
	sound.loadSoundFile(0);
	EXPECT_EQ(nullptr, driver().channel(9).dataptr);
	ticks(2);
	sound.playTrack(4);
	EXPECT_EQ(0, driver()._syncJumpMask);
	ticks(2);

	expectWarning([&] { sound.loadSoundFile(5); }, "Couldn't find music file: '.ADL'");
	sound._musicEnabled = 0;
	sound.haltTrack();
	ticks(2);
	EXPECT_EQ(nullptr, driver().channel(9).dataptr) << "effects still halt with music off";
	sound.playTrack(4);
	EXPECT_FALSE(startPending());
	sound._sfxEnabled = false;
	sound.playSoundEffect(4);
	EXPECT_FALSE(startPending());
}

// The effect record names a program of the file it was played from: a new
// file gets none of its saved bytes; a file too short for its track table
// is refused and the loaded one stays.
TEST_F(SoundAdlibTest, ANewFileKeepsItsOwnBytesAndAShortOneIsRefused) {
	AdlWriter first, second;
	const int effect = first.program(0, 200, { Adl::kPlayRest, 0x10, Adl::kPlayRest, 50 });
	first.track(3, effect);
	const int music = second.program(9, 90, { 0x7F, 0x22, Adl::kPlayRest, 50 });
	second.track(3, music);
	rig.game.writeFile("INTRO.ADL", first.bytes());
	rig.game.writeFile("KYRA1B.ADL", second.bytes());
	Kyra::SoundAdlibPC &sound = make();
	sound.loadSoundFile(0);
	sound.playSoundEffect(3);
	ticks(2);
	sound.loadSoundFile(1);
	ticks(2);
	sound.playTrack(3);
	EXPECT_EQ(90, driver().callback(AdlibDriver::kReadByte, music, 1));
	EXPECT_EQ(0x22, driver().callback(AdlibDriver::kReadByte, music, 3));

	rig.game.writeFile("INTRO.ADL", std::vector<byte>(100, 0));
	ticks(2);
	expectWarning([&] { sound.loadSoundFile(0); }, "Music file 'INTRO.ADL' holds no sound data");
	ticks(2);
	sound.playTrack(3);
	ticks(2);
	EXPECT_NE(nullptr, driver().channel(9).dataptr) << "the loaded file stays";
}

// A file that holds its whole track table and nothing behind it is a file
// without sounds: it is loaded like any other, its table replaces the
// loaded one, and the loaded file number becomes its own.
TEST_F(SoundAdlibTest, AFileOfOnlyItsTrackTableIsLoadedWithAnEmptySoundBlock) {
	AdlWriter adl;
	const int music = adl.program(9, 100, { Adl::kPlayRest, 50 });
	adl.track(3, music);
	rig.game.writeFile("INTRO.ADL", adl.bytes());
	rig.game.writeFile("KYRA1B.ADL", std::vector<byte>(120, 0xFF));
	Kyra::SoundAdlibPC &sound = make();
	sound.loadSoundFile(0);
	ticks(2);
	expectWarning([&] { sound.loadSoundFile(1); }, "");
	ticks(2);
	sound.playTrack(3);
	EXPECT_FALSE(startPending()) << "track 3 of the new table names no sound";
	ticks(2);
	// File 0 is no longer the loaded one: asking for it reads it again.
	sound.loadSoundFile(0);
	ticks(2);
	sound.playTrack(3);
	EXPECT_TRUE(startPending());
	ticks(2);
	EXPECT_NE(nullptr, driver().channel(9).dataptr);
}

TEST_F(SoundAdlibTest, TriggersOfTheMusicStartTracks) {
	AdlWriter adl;
	const int theme = adl.program(9, 100, { Adl::kSetSoundTrigger, 1, Adl::kPlayRest, 50 });
	const int next = adl.program(9, 100, { Adl::kSetExtraLevel1, 4, Adl::kSetSoundTrigger, 7, Adl::kPlayRest, 50 });
	adl.track(2, theme).track(4, next);
	rig.game.writeFile("INTRO.ADL", adl.bytes());
	Kyra::SoundAdlibPC &sound = make();
	sound.loadSoundFile(0);
	sound.playTrack(2);
	ticks(2);
	sound.process();  // trigger 1: track 4
	ticks(2);
	EXPECT_EQ(4, driver().channel(9).opExtraLevel1);
	expectWarning([&] { sound.process(); }, "Unknown sound trigger 7");
}

TEST_F(SoundAdlibTest, PlayingWaitsForTheAudioThreadOnlyWhenOneRuns) {
	AdlWriter adl;
	const int music = adl.program(9, 100, { Adl::kPlayRest, 50 });
	adl.track(2, music);
	rig.game.writeFile("INTRO.ADL", adl.bytes());
	Kyra::SoundAdlibPC &sound = make();
	sound.loadSoundFile(0);
	mixer->setReady(false);
	sound.playTrack(2);
	sound.playTrack(2);  // a pending start and no audio thread: no wait
	EXPECT_TRUE(startPending());

	int waits = 0;
	mixer->setReady(true);
	rig.system.setDelayHook([&](uint) {
		++waits;
		std::vector<int16> out(2 * 512);
		Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), (int)out.size() * 2);
	});
	sound.playTrack(2);
	rig.system.setDelayHook(nullptr);
	EXPECT_GT(waits, 0);
}

TEST_F(SoundAdlibTest, TheSecondGamesFilesHaveWideTracksAndNoTriggers) {
	AdlWriter adl(true);
	const int music = adl.program(9, 100, { Adl::kPlayRest, 50 });
	adl.track(200, music);
	rig.game.writeFile("INTRO.ADL", adl.bytes());
	Kyra::SoundAdlibPC &sound = make(Kyra::kGameKyra2);
	sound.loadSoundFile(0);
	sound.playTrack(200);
	ticks(2);
	EXPECT_NE(nullptr, driver().channel(9).dataptr);
	expectWarning([&] { sound.process(); }, "Unknown sound trigger 0");
	// Track numbers past the table's 250 start nothing.
	ticks(2);
	for (int track : { 250, 252, 255 }) {
		expectWarning([&] { sound.playTrack((uint8)track); }, "");
		EXPECT_FALSE(startPending()) << track;
	}
}

// Through the plugin on "adlib": the start-up music file plays its theme
// on the emulated chip, mixed at the output rate, and the trigger the
// theme sets starts an effect over it.
TEST(Kyra1AdlibGameTest, AThemeSoundsItsNoteAndItsTriggerStartsAnEffect) {
	AdlWriter adl;
	const int ins = adl.instrument(kSine);
	const int voice = adl.program(0, 50, { Adl::kSetupInstrument, (byte)ins, 0x3A, 255, Adl::kJump, 0xFB, 0xFF });
	const int theme = adl.program(9, 100, { Adl::kSetupProgram, (byte)voice, Adl::kSetSoundTrigger, 1, Adl::kPlayRest, 255,
	                                        Adl::kJump, 0xFB, 0xFF });
	const int effect = adl.program(1, 50, { Adl::kSetSoundTrigger, 0, Adl::kSetupInstrument, (byte)ins, 0x45, 255,
	                                        Adl::kJump, 0xFB, 0xFF });
	adl.track(2, theme).track(4, effect);
	Kyra1Game game;
	game.musicDriver = "adlib";
	game.extraFiles["INTRO.ADL"] = adl.bytes();
	TempGameDir dir("kyra1");
	TestSystem sys;
	Audio::Mixer mixer;  // the backend's, mixed by the driver in every wait
	sys.setMixer(&mixer);
	GameDriver driver(sys);
	Kyra1Run run(driver, dir, game);
	ASSERT_TRUE(run.engine) << driver.lastError();
	Kyra::SoundAdlibPC *sound = dynamic_cast<Kyra::SoundAdlibPC *>(run.engine->sound());
	ASSERT_NE(nullptr, sound);

	double heard = 0;
	bool themeAlone = false, effectOver = false;
	const GameDriver::Result r = driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] {
			sound->playTrack(2);
			Audio::Mixer &mixer = *sys.getMixer();
			const int rate = sys.getOutputSampleRate();
			std::vector<int16> stereo(2 * rate);
			Audio::Mixer::mixCallback(&mixer, (byte *)stereo.data(), (int)stereo.size() * 2);
			std::vector<int16> left;
			for (size_t i = rate / 5 * 2; i < stereo.size(); i += 2)
				left.push_back(stereo[i]);
			heard = crossingFrequency(left, rate);
			themeAlone = sound->driver()->channel(0).dataptr && !sound->driver()->channel(1).dataptr;
		}).within(20000),
		driver.after(500, [&] {
			effectOver = sound->driver()->channel(0).dataptr && sound->driver()->channel(1).dataptr;
			driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	const double expected = 0x225 * 49716.0 / 131072.0;
	EXPECT_NEAR(expected, heard, expected * 0.03);
	EXPECT_TRUE(themeAlone);
	EXPECT_TRUE(effectOver);
}

TEST(Kyra1AdlibDriverChoiceTest, AdlibPlaysOnTheSequencerWhenThereIsAMixer) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	for (bool withMixer : { true, false }) {
		KyraRig rig;
		Audio::Mixer mixer;
		if (withMixer)
			rig.system.setMixer(&mixer);
		conf.set("music_driver", "adlib", Common::ConfigManager::kTransientDomain);
		Kyra::Sound *sound = rig.started().sound();
		conf.set("music_driver", "null", Common::ConfigManager::kTransientDomain);
		EXPECT_EQ(withMixer, dynamic_cast<Kyra::SoundAdlibPC *>(sound) != nullptr);
		EXPECT_EQ(!withMixer, dynamic_cast<Kyra::SoundNullDriver *>(sound) != nullptr);
		rig.current.reset();
		rig.system.setMixer(nullptr);
	}
}

} // namespace
