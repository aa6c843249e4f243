// The Amiga players of versions 2 and 3 through the plugin on the real
// mixer: version 3's effects at their periods, its songs over the
// instrument set and its music timer; version 2's recognition of sounds by
// their CRC, its slots, every effect class's schedule and its music of note
// lists; broken sound data; and which player each console and the Amiga
// get.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/player_mod.h"
#include "engines/klerm/player_nes.h"
#include "engines/klerm/player_v2.h"
#include "engines/klerm/player_v2a.h"
#include "engines/klerm/player_v3a.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "test/engines/klerm/amiga_sound_writer.h"
#include "test/engines/klerm/early_sound_game.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/small_header_writer.h"
#include "test/engines/klerm/stack_assembler.h"
#include "test/support/test_system.h"
#include "test/support/tone_analysis.h"

#include <zlib.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Klerm::Player_V2A;
using Klerm::Player_V3A;
using Klerm::V2A_Sound;
using namespace KlermTest;

namespace {

const int kRate = 22050;
const int kTick = 367;  // output frames between two ticks of the sample mixer
const int kAmigaClock = 3579545;

double amigaHz(int period, int wavePeriod) {
	return (double)(kAmigaClock / period) / wavePeriod;
}

// The twelve instruments of indy3: instrument 0 (and every even one) with
// an attack and a loop square of 20 bytes a cycle, instrument 1 (and every
// odd one) with squares of 10; every range reads period row 1.
std::vector<AmigaV3Instrument> indyInstruments() {
	std::vector<AmigaV3Instrument> set(12);
	for (int i = 0; i < 12; i++) {
		for (AmigaV3Range &r : set[i].ranges) {
			r.attack = amigaSquare(400, (i & 1) ? 10 : 20);
			r.loop = amigaSquare(400, (i & 1) ? 10 : 20);
			r.row = 1;
		}
	}
	return set;
}

// An Amiga version-3 game ("indy3") whose sounds are given, its instrument
// set at 83 unless instruments is empty.
struct AmigaV3Game : EarlySoundGame {
	// The instrument set as "loom" keeps it: at 79, in instruments of 64
	// bytes (the files are still those of "indy3").
	const int instrumentResource, instrumentSize;
	explicit AmigaV3Game(bool loomSet = false)
	    : EarlySoundGame("indy3", "null"), instrumentResource(loomSet ? 79 : 83), instrumentSize(loomSet ? 64 : 62) {
		platform = Common::kPlatformAmiga;
	}
	bool start(const std::vector<std::pair<int, std::vector<byte>>> &sounds,
	           const std::vector<AmigaV3Instrument> &instruments = indyInstruments()) {
		SmallHeaderGame game;
		game.version = 3;
		game.oldBundle = true;
		game.numSounds = 100;
		game.rooms.push_back(SmallHeaderRoom{1});
		Assembler boot;
		boot.breakHere();
		game.scripts.push_back({1, 1, boot.code()});
		if (!instruments.empty())
			game.sounds.push_back({instrumentResource, 1, amigaV3Instruments(instruments, instrumentSize)});
		for (const auto &s : sounds)
			game.sounds.push_back({s.first, 1, s.second});
		// The file that tells this release from the others.
		t.dir.writeFile("84.LFL", std::vector<byte>{1, 2, 3});
		return EarlySoundGame::start(game);
	}
};

TEST(KlermPlayerV3A, AnEffectSoundsAtTheAmigaClockOverItsPeriodForItsLength) {
	struct Case {
		int period, wave;
		int plays;
		int loopStart, loopEnd;  // a loop end of 0: to the sample's end
	};
	const Case cases[] = {{400, 20, 1, 0, 0}, {300, 16, 1, 0, 0}, {500, 20, 3, 0, 2000}, {400, 20, 2, 1000, 0}};
	for (const Case &c : cases) {
		AmigaV3Game g;
		AmigaV3Effect e;
		e.period = c.period;
		e.plays = c.plays;
		e.sample = amigaSquare(2000, c.wave);
		e.loopStart = c.loopStart;
		e.loopEnd = c.loopEnd;
		ASSERT_TRUE(g.start({{2, amigaV3Effect(e)}})) << g.t.lastError();
		ASSERT_NE(nullptr, dynamic_cast<Player_V3A *>(g.e->_musicEngine));
		g.play(2);
		EXPECT_EQ(1, g.status(2));
		// plays x length x 60 / rate + 1 ticks, then it is stopped.
		const int rate = kAmigaClock / c.period;
		const int ticks = c.plays * 2000 * 60 / rate + 1;
		const std::vector<int16> s = g.mixLeft((ticks - 1) * kTick);
		const double hz = amigaHz(c.period, c.wave);
		EXPECT_GT(toneAmplitude(s, hz, kRate, 200, 1300), 5000) << c.period;
		EXPECT_LT(toneAmplitude(s, hz * 1.5, kRate, 200, 1300), 2000) << c.period;
		// A looped effect still sounds after its sample's first play.
		const int played = 2000 * kRate / rate;
		if (c.plays > 1)
			EXPECT_GT(toneAmplitude(s, hz, kRate, played + 300, 1300), 5000) << c.period;
		else
			EXPECT_EQ(0, peakLevel(s, played + 300)) << c.period;
		EXPECT_EQ(1, g.status(2)) << c.period;
		g.mixLeft(2 * kTick);
		EXPECT_EQ(0, g.status(2)) << c.period;
	}
}

TEST(KlermPlayerV3A, ASongPlaysAgainOnlyAfterItsLongestNote) {
	struct Case {
		byte end;
		bool again;
	};
	for (const Case &c : {Case{0xFB, true}, Case{0xFF, false}}) {
		AmigaV3Game g;
		// Instrument 0 for 10 ticks and instrument 1 for 30, together.
		ASSERT_TRUE(g.start({{3, amigaV3Song({{0, 48, 127, 10}, {1, 48, 127, 30}}, c.end)}})) << g.t.lastError();
		g.play(3);
		const std::vector<int16> s = g.mixLeft(42 * kTick);
		// Pitch 48 is range 2 on row 1, period 856.
		const double a = amigaHz(856, 20), b = amigaHz(856, 10);
		EXPECT_GT(toneAmplitude(s, a, kRate, kTick, 9 * kTick), 1500);
		EXPECT_GT(toneAmplitude(s, b, kRate, kTick, 9 * kTick), 1500);
		EXPECT_LT(toneAmplitude(s, a, kRate, 13 * kTick, 17 * kTick), 300);
		EXPECT_GT(toneAmplitude(s, b, kRate, 13 * kTick, 17 * kTick), 1500);
		if (c.again) {
			EXPECT_GT(toneAmplitude(s, a, kRate, 33 * kTick, 8 * kTick), 1500);
			EXPECT_EQ(1, g.status(3));
		} else {
			EXPECT_EQ(0, peakLevel(s, 33 * kTick));
			EXPECT_EQ(0, g.status(3));
		}
	}
}

TEST(KlermPlayerV3A, TheMusicTimerCountsHalfSecondsFromTheSongsStart) {
	AmigaV3Game g;
	ASSERT_TRUE(g.start({{3, amigaV3Song({{0, 48, 100, 20}, {0, 0, 0, 20}}, 0xFB)}})) << g.t.lastError();
	g.mixLeft(40 * kTick);
	g.play(3);
	struct Step {
		int ticks, timer;
	};
	for (const Step &s : {Step{29, 0}, Step{1, 1}, Step{29, 1}, Step{1, 2}, Step{90, 5}}) {
		g.mixLeft(s.ticks * kTick);
		EXPECT_EQ(s.timer, g.e->_musicEngine->getMusicTimer());
	}
}

TEST(KlermPlayerV3A, BendsRestartsAndUnloopedNotesKeepTheirOwnDurations) {
	// A looped bend of 2 periods a tick from 100 lasts the 40 ticks of its
	// header, not the 7 its sample would.
	{
		AmigaV3Game g;
		AmigaV3Effect e;
		e.period = 100;
		e.bend = true;
		e.bendStep = -2 * 0x10000;
		e.bendDuration = 40;
		e.plays = 2;
		e.loopEnd = 2000;
		e.sample = amigaSquare(2000, 20);
		ASSERT_TRUE(g.start({{2, amigaV3Effect(e)}})) << g.t.lastError();
		g.play(2);
		const std::vector<int16> s = g.mixLeft(39 * kTick);
		EXPECT_EQ(1, g.status(2));
		g.mixLeft(kTick);
		EXPECT_EQ(0, g.status(2));
		// From tick 23 on the period stays at 55, the lowest.
		const double held = toneAmplitude(s, amigaHz(55, 20), kRate, 30 * kTick, 8 * kTick);
		EXPECT_GT(held, 3000);
		EXPECT_LT(toneAmplitude(s, amigaHz(40, 20), kRate, 30 * kTick, 8 * kTick), held / 4);
	}
	// Periods past the largest a signed 16.16 number holds, from the start
	// or by the bend, wrap in 32 bits and are held at the lowest.
	for (const int period : {400, 60000}) {
		AmigaV3Game g;
		AmigaV3Effect e;
		e.period = period;
		e.bend = true;
		e.bendStep = 0x7FFFFFFF;
		e.bendDuration = 10;
		e.sample = amigaSquare(2000, 20);
		ASSERT_TRUE(g.start({{2, amigaV3Effect(e)}})) << g.t.lastError();
		g.play(2);
		g.mixLeft(9 * kTick);
		EXPECT_EQ(1, g.status(2)) << period;
		g.mixLeft(kTick);
		EXPECT_EQ(0, g.status(2)) << period;
	}
	// A bend's duration is 32 bits without a sign: one with the top bit set
	// (or 0, which counts down through the wrap) is a long sound, not an
	// overflow at the first tick.
	for (const uint32 duration : {0x80000000u, 0u}) {
		AmigaV3Game g;
		AmigaV3Effect e;
		e.bend = true;
		e.bendStep = -0x10000;
		e.bendDuration = (int32)duration;
		e.sample = amigaSquare(2000, 20);
		ASSERT_TRUE(g.start({{2, amigaV3Effect(e)}})) << g.t.lastError();
		g.play(2);
		g.mixLeft(60 * kTick);
		EXPECT_EQ(1, g.status(2)) << duration;
	}
	// Started again while it plays, an effect counts its 27 ticks anew.
	{
		AmigaV3Game g;
		AmigaV3Effect e;
		e.sample = amigaSquare(4000, 20);
		ASSERT_TRUE(g.start({{2, amigaV3Effect(e)}})) << g.t.lastError();
		g.play(2);
		g.mixLeft(20 * kTick);
		g.play(2);
		g.mixLeft(20 * kTick);
		EXPECT_EQ(1, g.status(2));
		g.mixLeft(8 * kTick);
		EXPECT_EQ(0, g.status(2));
	}
	// A range without a loop sample sounds as long as its attack plays,
	// 2000 bytes at 4181 Hz (28 ticks), whatever its record says.
	for (const bool looped : {true, false}) {
		std::vector<AmigaV3Instrument> set = indyInstruments();
		set[0].ranges[2].attack = amigaSquare(2000, 20);
		if (!looped)
			set[0].ranges[2].loop.clear();
		AmigaV3Game g;
		ASSERT_TRUE(g.start({{3, amigaV3Song({{0, 48, 127, 5}, {0, 0, 0, 60}})}}, set)) << g.t.lastError();
		g.play(3);
		const std::vector<int16> s = g.mixLeft(40 * kTick);
		const double hz = amigaHz(856, 20);
		EXPECT_GT(toneAmplitude(s, hz, kRate, kTick, 4 * kTick), 1500) << looped;
		if (looped)
			EXPECT_EQ(0, peakLevel(s, 7 * kTick, 25 * kTick));
		else
			EXPECT_GT(toneAmplitude(s, hz, kRate, 10 * kTick, 15 * kTick), 1500);
		EXPECT_EQ(0, peakLevel(s, 31 * kTick));
	}
}

TEST(KlermPlayerV3A, BrokenEffectsSongsAndInstrumentsAreSkippedWithAWarning) {
	AmigaV3Effect good;
	good.sample = amigaSquare(2000, 20);
	AmigaV3Effect noPeriod = good;
	noPeriod.period = 0;
	AmigaV3Effect loopPast = good;
	loopPast.plays = 2;
	loopPast.loopStart = 100;
	loopPast.loopEnd = 3000;
	std::vector<byte> samplePast = amigaV3Effect(good);
	samplePast[12] = 0x20;  // a length of 8000 and more
	std::vector<AmigaV3Instrument> badRow = indyInstruments();
	for (AmigaV3Range &r : badRow[0].ranges)
		r.row = 7;
	struct Case {
		const char *what;
		std::vector<byte> sound;
		std::vector<AmigaV3Instrument> instruments;
		const char *warning;
	};
	const Case cases[] = {
		{"period 0", amigaV3Effect(noPeriod), indyInstruments(), "effect 2 has period 0"},
		{"a loop past the sample", amigaV3Effect(loopPast), indyInstruments(), "loops from 100 to 3000"},
		{"a sample past the resource", samplePast, indyInstruments(), "lies past its"},
		{"an instrument the game lacks", amigaV3Song({{12, 48, 100, 10}}), indyInstruments(), "instrument 12, which"},
		{"period row 7", amigaV3Song({{0, 48, 100, 10}}), badRow, "from period row 7"},
		{"no instrument set", amigaV3Song({{0, 48, 100, 10}}), {}, "instrument resource 83 is missing"},
	};
	for (const Case &c : cases) {
		AmigaV3Game g;
		ASSERT_TRUE(g.start({{2, c.sound}}, c.instruments)) << c.what << ": " << g.t.lastError();
		testing::internal::CaptureStderr();
		g.play(2);
		const std::vector<int16> s = g.mixLeft(5 * kTick);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.warning)) << c.what << ": " << err;
		EXPECT_EQ(0, peakLevel(s)) << c.what;
	}
}

// An effect that does not bend reads nothing past its play count: its
// sample may follow at once, in a resource shorter than a bend's fields.
TEST(KlermPlayerV3A, AnEffectWithoutABendPlaysFromAResourceEndingBeforeTheBendFields) {
	const std::vector<byte> sample = amigaSquare(12, 4);
	std::vector<byte> sound(28, 0);
	sound[0] = (byte)(28 + sample.size());  // LE16 total size
	sound[9] = 28;                          // the sample at 28
	sound[11] = 28;                         // the loop from the sample's start
	sound[13] = (byte)sample.size();        // its length
	sound[15] = (byte)sample.size();        // the loop's end
	sound[20] = 1000 >> 8;                  // period 1000
	sound[21] = 1000 & 0xFF;
	sound[24] = 127;                        // volume
	sound[27] = 200;                        // plays: 200 x 12 x 60 / 3579 + 1 = 41 ticks
	sound.insert(sound.end(), sample.begin(), sample.end());
	ASSERT_LT(sound.size(), 44u);
	AmigaV3Game g;
	ASSERT_TRUE(g.start({{2, sound}})) << g.t.lastError();
	testing::internal::CaptureStderr();
	g.play(2);
	const std::vector<int16> s = g.mixLeft(5 * kTick);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(std::string::npos, err.find("player_v3a")) << err;
	EXPECT_EQ(1, g.status(2));
	EXPECT_GT(peakLevel(s), 0);
}

// Only the two version 3 games of the Amiga have this player's sounds.
TEST(KlermPlayerV3ADeathTest, AnotherGameIsFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	AmigaV3Effect e;
	e.sample = amigaSquare(200, 20);
	AmigaV3Game g;
	ASSERT_TRUE(g.start({{2, amigaV3Effect(e)}})) << g.t.lastError();
	g.e->_game.id = Klerm::GID_MANIAC;
	EXPECT_DEATH(g.e->_musicEngine->startSound(2), "player_v3a - unknown game!");
}

// The assertion names the player's own source, as every engine assertion
// of the family does.
TEST(KlermPlayerV3ADeathTest, APlayerWithoutItsEngineStopsAtItsFirstSound) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	TestSystem system;
	Audio::Mixer mixer;
	mixer.setReady(true);
	Player_V3A player(nullptr, &mixer);
	EXPECT_DEATH(player.startSound(2), "Assertion failed _vm \\(engines/klerm/player_v3a, [0-9]+\\)");
}

TEST(KlermPlayerV3A, LoomsInstrumentsComeFromTheirOwnResourceAndShiftTheirPitch) {
	// Range 1 plays from period row 0, range 2 from row 1 (an octave up).
	std::vector<AmigaV3Instrument> set(9);
	for (AmigaV3Instrument &inst : set) {
		for (int r = 0; r < 6; r++) {
			inst.ranges[r].attack = amigaSquare(400, 20);
			inst.ranges[r].loop = amigaSquare(400, 20);
			inst.ranges[r].row = r >= 2 ? 1 : 0;
		}
	}
	struct Case {
		int pitchAdjust;
		int period;  // pitch 36 + the adjustment
	};
	for (const Case &c : {Case{0, 1712}, Case{12, 856}}) {
		set[0].pitchAdjust = c.pitchAdjust;
		AmigaV3Game g(true);
		ASSERT_TRUE(g.start({{3, amigaV3Song({{0, 36, 127, 30}, {0, 0, 0, 60}})}}, set)) << g.t.lastError();
		// The player asks the game at its first sound.
		g.e->_game.id = Klerm::GID_LOOM;
		g.play(3);
		const std::vector<int16> s = g.mixLeft(20 * kTick);
		const int other = c.period == 856 ? 1712 : 856;
		const double heard = toneAmplitude(s, amigaHz(c.period, 20), kRate, 2 * kTick, 10 * kTick);
		EXPECT_GT(heard, 1500) << "adjustment " << c.pitchAdjust;
		EXPECT_LT(toneAmplitude(s, amigaHz(other, 20), kRate, 2 * kTick, 10 * kTick), heard / 4)
		    << "adjustment " << c.pitchAdjust;
	}
}

TEST(KlermPlayerV3A, ASeventeenthEffectFindsNoChannelAndSoundZeroStopsEverything) {
	AmigaV3Game g;
	std::vector<std::pair<int, std::vector<byte>>> sounds;
	AmigaV3Effect e;
	e.sample = amigaSquare(200, 20);
	for (int n = 2; n <= 18; n++)
		sounds.push_back({n, amigaV3Effect(e)});
	ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
	Klerm::MusicEngine *player = g.e->_musicEngine;
	for (int n = 2; n <= 17; n++)
		player->startSound(n);
	testing::internal::CaptureStderr();
	player->startSound(18);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("player_v3a - out of sfx channels")) << err;
	EXPECT_EQ(0, g.status(18));
	for (int n = 2; n <= 17; n++)
		EXPECT_EQ(1, g.status(n)) << n;
	player->stopSound(0);
	for (int n = 2; n <= 17; n++)
		EXPECT_EQ(0, g.status(n)) << n;
}


// Sound 0 is the number of no song and of every free effect channel: the
// status of 0 is asked of those numbers like any other (the sound front
// end never asks it of the player).
TEST(KlermPlayerV3A, SoundZeroIsPlayingWhereNoSongOrAFreeEffectChannelCarriesIt) {
	AmigaV3Game g;
	AmigaV3Effect e;
	e.sample = amigaSquare(2000, 20);
	ASSERT_TRUE(g.start({{2, amigaV3Effect(e)}})) << g.t.lastError();
	Klerm::MusicEngine *player = g.e->_musicEngine;
	EXPECT_EQ(1, player->getSoundStatus(0)) << "idle";
	player->startSound(2);
	EXPECT_EQ(1, player->getSoundStatus(0)) << "fifteen effect channels still free";
}
TEST(KlermPlayerV3A, TwentyFiveNotesAtOnceRunOutOfMusicChannelsAndTheSongGoesOn) {
	std::vector<AmigaV3Note> notes(25, AmigaV3Note{0, 48, 127, 30});
	notes.push_back({0, 0, 0, 60});
	AmigaV3Game g;
	ASSERT_TRUE(g.start({{3, amigaV3Song(notes)}})) << g.t.lastError();
	g.play(3);
	testing::internal::CaptureStderr();
	const std::vector<int16> s = g.mixLeft(4 * kTick);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("player_v3a - out of music channels")) << err;
	EXPECT_EQ(1, g.status(3));
	EXPECT_GT(peakLevel(s, kTick), 0);
}

TEST(KlermPlayerV3A, TheNotePeriodsAsTheyArePlayed) {
	EXPECT_EQ(1712, Player_V3A::kNotePeriods[0][0]);
	EXPECT_EQ(904, Player_V3A::kNotePeriods[0][11]);
	EXPECT_EQ(508, Player_V3A::kNotePeriods[1][9]);
	EXPECT_EQ(381, Player_V3A::kNotePeriods[2][2]);
	EXPECT_EQ(214, Player_V3A::kNotePeriods[3][0]);
	EXPECT_EQ(127, Player_V3A::kNotePeriods[3][9]);
	// The fourth row ends as the third.
	EXPECT_EQ(240, Player_V3A::kNotePeriods[3][10]);
	EXPECT_EQ(226, Player_V3A::kNotePeriods[3][11]);
}

// An Amiga version-2 game ("maniac") whose sounds are given.
struct AmigaV2Game : EarlySoundGame {
	AmigaV2Game() : EarlySoundGame("maniac", "null") { platform = Common::kPlatformAmiga; }
	bool start(const std::vector<std::vector<byte>> &sounds) {
		V2Game game;
		game.numSounds = 20;
		game.rooms.push_back(V2Room{1});
		game.scripts.push_back({1, 1, V2Assembler().breakHere().code()});
		for (size_t i = 0; i < sounds.size(); i++)
			game.sounds.push_back({(int)i + 1, 1, sounds[i]});
		return EarlySoundGame::start(game);
	}
};

TEST(KlermPlayerV2A, ARecognisedSamplePlaysItsClassesSchedule) {
	AmigaV2Game g;
	// 1848 bytes at period 508 from offset 118, volume 63.
	const std::vector<byte> single = amigaV2SoundBody(0x754D75EF, 118 + 1848 + 4, 20);
	ASSERT_FALSE(single.empty());
	ASSERT_TRUE(g.start({single})) << g.t.lastError();
	ASSERT_NE(nullptr, dynamic_cast<Player_V2A *>(g.e->_musicEngine));
	EXPECT_EQ(0, g.e->_musicEngine->getMusicTimer());
	g.play(1);
	EXPECT_EQ(1, g.status(1));
	const std::vector<int16> s = g.mixLeft(15 * kTick);
	EXPECT_GT(toneAmplitude(s, amigaHz(508, 20), kRate, 100, 3000), 5000);
	EXPECT_EQ(1, g.status(1));
	// 1 + 60 x 1848 x 508 / 3579545 = 16: it ends at the 16th tick.
	g.mixLeft(1);
	EXPECT_EQ(0, g.status(1));
	EXPECT_EQ(0, g.e->_musicEngine->getMusicTimer());
}

// A free slot holds the number 0: the status of 0 is asked of the slots
// like that of any other number (the sound front end never asks it of the
// player).
TEST(KlermPlayerV2A, SoundZeroIsPlayingWhileASlotIsFree) {
	AmigaV2Game g;
	ASSERT_TRUE(g.start({amigaV2SoundBody(0x754D75EF, 118 + 1848 + 4, 20)})) << g.t.lastError();
	Klerm::MusicEngine *player = g.e->_musicEngine;
	EXPECT_EQ(1, player->getSoundStatus(0)) << "idle";
	g.play(1);
	EXPECT_EQ(1, player->getSoundStatus(0)) << "seven slots still free";
}

TEST(KlermPlayerV2A, UnknownSoundsAndFullSlotsWarnAndChangeNothing) {
	// The CRC is zlib's, the standard one.
	const byte digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
	EXPECT_EQ(0xCBF43926u, Player_V2A::crc(digits, 9));
	std::vector<byte> unknown = amigaSquare(300, 30);
	unknown[8] = 0;
	unknown[9] = 200;
	const uint32 unknownCrc = (uint32)crc32(0, unknown.data() + 10, 200);
	std::vector<byte> empty = amigaSquare(40, 10);
	empty[8] = empty[9] = 0;
	// A looping sound of two channels, nine times over.
	std::vector<std::vector<byte>> sounds = {
		std::vector<byte>(unknown.begin() + 4, unknown.end()), std::vector<byte>(empty.begin() + 4, empty.end()),
		amigaV2SoundBody(0xB0F77006, 200, 10)};
	for (int i = 0; i < 9; i++)
		sounds.push_back(amigaV2SoundBody(0xFAD2C676, 118 + 16 + 20, 8));
	AmigaV2Game g;
	ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
	struct Case {
		int sound;
		std::string warning;
	};
	char unknownText[80];
	snprintf(unknownText, sizeof(unknownText), "sound 1 not recognized yet (crc %08X)", unknownCrc);
	const Case cases[] = {
		{1, unknownText},
		{2, "sound 2 not recognized yet (crc 00000000)"},
		{3, "sound 3 not supported yet"},
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		g.play(c.sound);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.warning)) << err;
	}
	// The unsupported sound holds a slot until the next tick.
	EXPECT_EQ(0, g.status(1));
	EXPECT_EQ(1, g.status(3));
	g.mixLeft(10);
	EXPECT_EQ(0, g.status(3));
	for (int i = 4; i < 12; i++)
		g.play(i);
	testing::internal::CaptureStderr();
	g.play(12);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("player_v2a - out of sound slots"));
	for (int i = 4; i < 12; i++)
		EXPECT_EQ(1, g.status(i)) << i;
	EXPECT_EQ(0, g.status(12));
	// An unknown start leaves a playing number alone; a known one restarts it.
	g.play(1);
	g.play(4);
	EXPECT_EQ(1, g.status(4));
	g.e->_musicEngine->stopSound(4);
	EXPECT_EQ(0, g.status(4));
	g.play(12);
	EXPECT_EQ(1, g.status(12));
	g.e->_musicEngine->stopAllSounds();
	for (int i = 1; i <= 12; i++)
		EXPECT_EQ(0, g.status(i)) << i;
}

// A resource big enough for every entry of the table, square in its
// samples, its size in its first word.
std::vector<byte> everyEntrysResource() {
	std::vector<byte> r = amigaSquare(20000, 16);
	r[0] = (byte)(20000 & 0xFF);
	r[1] = (byte)(20000 >> 8);
	return r;
}

TEST(KlermPlayerV2A, EveryEffectClassKeepsItsSchedule) {
	struct Case {
		const char *what;
		uint32 crc;
		int ticks;  // the update that returns false; 0: never within the run
	};
	const Case cases[] = {
		{"single, 1848 bytes at 508", 0x754D75EF, 16},
		{"single, 520 bytes at 120", 0x90440A65, 2},
		{"single looped", 0x8FAB08C4, 0},
		{"multi looped", 0x4DB1D0B2, 0},
		{"multi looped for 10", 0x288B16CF, 10},
		{"multi looped for 30", 0xE1B13982, 30},
		{"multi looped for 360", 0xC925FBEF, 360},
		{"pitch bend", 0x2D70BBE9, 0},
		// Its note lists read as waits far ahead in this resource.
		{"music", 0xB1AB065C, 0},
		{"unsupported", 0xA4F40F97, 1},
		{"zak37, volume 63", 0x642723AA, 252},
		{"zak54", 0xAE68ED91, 308},
		{"zak70", 0xC43B0245, 0},
		{"zak101", 0xCAB35257, 300},
		{"zak71", 0x788CC749, 120},
		{"tram", 0x2E2AB1FA, 579},
		{"airplane", 0x5AE9D6A7, 1356},
		{"airplane, the other way", 0xABE0D3B0, 1356},
		{"stereo ding, 8 up and 1 down", 0x0BF59774, 71},
		{"maniac44", 0x753EAFE3, 206},
		{"maniac61", 0xB641ACF6, 250},
		{"ding, 16 up and 2 down", 0x19D50D67, 36},
		{"ding, 8 up and 4 down", 0xED773699, 24},
		{"phone", 0xE1A91583, 60},
		{"siren", 0x15606D06, 0},
		{"wrench", 0x639D72C2, 120},
		{"nuclear", 0xFA4C1B1C, 511},
		{"electric", 0x28895106, 0},
		{"tentacle, step 1", 0x3E6FBE15, 305},
		{"tentacle, step 7", 0x5305753C, 45},
		{"typewriter, list A looped", 0xE8826D92, 0},
		{"typewriter, list B", 0x1304CF20, 37},
		{"typewriter, list C", 0xD473AB86, 192},
	};
	const std::vector<byte> data = everyEntrysResource();
	for (const Case &c : cases) {
		TestSystem system;
		Audio::Mixer mixer;
		Klerm::Player_MOD mod(&mixer);
		std::unique_ptr<V2A_Sound> sound(Player_V2A::findSound(c.crc));
		ASSERT_NE(nullptr, sound) << c.what;
		testing::internal::CaptureStderr();
		sound->start(&mod, 7, data.data(), data.size());
		int ended = 0;
		for (int tick = 1; tick <= 3000 && !ended; tick++) {
			if (!sound->update())
				ended = tick;
		}
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.ticks, ended) << c.what;
		sound->stop();
		EXPECT_EQ(0, mod.channelsInUse()) << c.what;
	}
}

TEST(KlermPlayerV2A, TheTableKnowsItsHundredAndFiveSounds) {
	std::set<uint32> crcs;
	for (int i = 0; i < Player_V2A::kNumRecognised; i++) {
		const uint32 crc = Player_V2A::recognisedCrc(i);
		crcs.insert(crc);
		std::unique_ptr<V2A_Sound> sound(Player_V2A::findSound(crc));
		EXPECT_NE(nullptr, sound) << std::hex << crc;
	}
	EXPECT_EQ(105u, crcs.size());
	for (uint32 crc : {0x754D75EFu, 0x6F1FC435u, 0x7AB82E39u, 0xFAD2C676u, 0xC925FBEFu, 0x870EFC29u, 0x5A16C037u,
	                   0xC8EEBD34u, 0xF9BE27B8u, 0x703E05C1u, 0x64816ED5u, 0xD473AB86u})
		EXPECT_EQ(1u, crcs.count(crc)) << std::hex << crc;
	EXPECT_EQ(nullptr, Player_V2A::findSound(0));
}

// The rate each update sets on channel 0 of a sound, from the mixer's
// table of channels.
struct RateProbe : Klerm::Player_MOD {
	std::vector<int> rates;
	explicit RateProbe(Audio::Mixer *m) : Klerm::Player_MOD(m) {}
	void setChannelFreq(int id, int freq) override {
		if (id == 7)
			rates.push_back(freq);
		Klerm::Player_MOD::setChannelFreq(id, freq);
	}
};

TEST(KlermPlayerV2A, SlidesAndSirensMoveTheirPeriodsAsTheyShould) {
	const std::vector<byte> data = everyEntrysResource();
	struct Case {
		const char *what;
		uint32 crc;
		int updates;
		std::vector<std::pair<int, int>> rateAt;  // (the n-th rate set, the period of that rate)
		int lastPeriod;  // the period of the last rate set
		size_t rateCount;  // how many rates were set
	};
	const Case cases[] = {
		// 1000 down to 400 by 5: 400 exactly at the 120th update, then no change.
		{"pitch bend", 0x2D70BBE9, 300, {{1, 995}, {120, 400}}, 400, 120},
		// 1000 down to 200 by 3: it stops at 202.
		{"pitch bend by 3", 0x870EFC29, 400, {{1, 997}}, 202, 266},
		// The siren's first channel: 250 twice, then 240, 230, ...
		{"siren", 0x15606D06, 12, {{1, 250}, {2, 250}, {3, 240}, {10, 170}, {11, 180}}, 190, 12},
		// Electric: up by 4 from 233 to 273, then back to 233 and still.
		{"electric", 0x28895106, 40, {{1, 237}, {10, 273}, {11, 273}, {12, 269}, {21, 233}, {22, 233}}, 233, 22},
		// The tram: step 8 for 100 updates, then 7, until below 128.
		{"tram", 0x2E2AB1FA, 560, {{1, 4067}, {2, 4059}, {100, 3275}, {101, 3267}, {102, 3260}, {549, 131}}, 131, 549},
		// The airplane: one period up every fourth update, 276 times.
		{"airplane", 0x5AE9D6A7, 1200, {{1, 276}, {2, 277}, {276, 551}}, 551, 276},
	};
	for (const Case &c : cases) {
		TestSystem system;
		Audio::Mixer mixer;
		RateProbe mod(&mixer);
		std::unique_ptr<V2A_Sound> sound(Player_V2A::findSound(c.crc));
		sound->start(&mod, 7, data.data(), data.size());
		for (int i = 0; i < c.updates; i++)
			EXPECT_TRUE(sound->update()) << c.what;
		for (const auto &at : c.rateAt) {
			ASSERT_LE((size_t)at.first, mod.rates.size()) << c.what;
			EXPECT_EQ(kAmigaClock / at.second, mod.rates[at.first - 1]) << c.what << " at update " << at.first;
		}
		ASSERT_FALSE(mod.rates.empty());
		EXPECT_EQ(kAmigaClock / c.lastPeriod, mod.rates.back()) << c.what;
		EXPECT_EQ(c.rateCount, mod.rates.size()) << c.what;
		sound->stop();
	}
}

TEST(KlermPlayerV2A, MusicPlaysItsTracksNotesByTheirStartTicks) {
	const std::vector<byte> envelope(256, 200);
	const std::vector<byte> attack = amigaSquare(100, 10), loop = amigaSquare(100, 10);
	struct Case {
		const char *what;
		AmigaV2MusicTrack tracks[4];
		bool looped;
		std::vector<std::pair<int, int>> channelsAt;  // (update, channels in use after it)
		int ends;  // the update that returns false; 0: none within 400
	};
	const Case cases[] = {
		{"start tick 0 sounds at the start",
		 {{{{0, 400, 50, 0}}, 100}, {{}, 100}, {{}, 100}, {{}, 100}}, false, {{0, 1}, {49, 1}, {50, 0}}, 100},
		{"start tick 5 sounds at the fifth update",
		 {{{{5, 400, 50, 1}}, 100}, {{}, 100}, {{}, 100}, {{}, 100}}, false, {{0, 0}, {4, 0}, {5, 1}}, 100},
		{"a second note of the same tick a tick later",
		 {{{{0, 400, 50, 0}, {0, 300, 50, 1}}, 100}, {{}, 100}, {{}, 100}, {{}, 100}}, false, {{0, 1}, {1, 2}}, 100},
		{"a long note ends with its envelope",
		 {{{{0, 400, 300, 2}}, 0}, {{}, 400}, {{}, 400}, {{}, 400}}, false, {{254, 1}, {255, 0}}, 400},
		{"looped: the first note again at the end marker",
		 {{{{0, 400, 5, 3}}, 10}, {{}, 1000}, {{}, 1000}, {{}, 1000}}, true, {{4, 1}, {5, 0}, {9, 0}, {10, 1}}, 0},
	};
	for (const Case &c : cases) {
		TestSystem system;
		Audio::Mixer mixer;
		Klerm::Player_MOD mod(&mixer);
		const AmigaV2Music m = amigaV2Music(c.tracks, envelope, attack, loop);
		Klerm::V2A_Sound_Music music(m.instruments, m.envelopes, m.tracks[0], m.tracks[1], m.tracks[2], m.tracks[3],
		                             m.samples, c.looped);
		music.start(&mod, 9, m.block.data(), m.block.size());
		int ended = 0;
		size_t next = 0;
		for (int update = 0; update <= 400 && !ended; update++) {
			if (update && !music.update())
				ended = update;
			if (next < c.channelsAt.size() && c.channelsAt[next].first == update) {
				EXPECT_EQ(c.channelsAt[next].second, mod.channelsInUse()) << c.what << " after update " << update;
				next++;
			}
		}
		EXPECT_EQ(c.channelsAt.size(), next) << c.what;
		EXPECT_EQ(c.ends, ended) << c.what;
		music.stop();
		EXPECT_EQ(0, mod.channelsInUse()) << c.what;
	}
}

TEST(KlermPlayerV2A, EffectsOnAResourceTooShortForThemPlayNothingAndReadNothing) {
	// The CRC is that of a table entry, the samples it names are not there.
	for (uint32 crc : {0x754D75EFu, 0xAE68ED91u, 0x753EAFE3u, 0x15606D06u, 0xE8826D92u, 0x639D72C2u}) {
		TestSystem system;
		Audio::Mixer mixer;
		Klerm::Player_MOD mod(&mixer);
		std::vector<byte> data = amigaSquare(60, 10);
		data[0] = 60;
		data[1] = 0;
		std::unique_ptr<V2A_Sound> sound(Player_V2A::findSound(crc));
		testing::internal::CaptureStderr();
		sound->start(&mod, 5, data.data(), data.size());
		for (int i = 0; i < 500 && sound->update(); i++)
			EXPECT_EQ(0, mod.channelsInUse()) << std::hex << crc;
		sound->stop();
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("lies past")) << std::hex << crc << ": " << err;
	}
}

// Which player the consoles and the Amiga get: none on the Commodore 64,
// the Apple IIgs and the PC-Engine; the NES player; the Amiga players of
// versions 2 and 3, none for the Amiga's versions 1 and 4.
TEST(KlermMusicSetup, TheConsolesAndTheAmigaGetTheirOwnPlayers) {
	enum Player { kNone, kNES, kV2A, kV3A, kOther };
	struct Case {
		int version;
		Common::Platform platform;
		Player player;
	};
	const Case cases[] = {
		{2, Common::kPlatformC64, kNone},     {5, Common::kPlatformApple2GS, kNone},
		{3, Common::kPlatformPCEngine, kNone}, {1, Common::kPlatformNES, kNES},
		{2, Common::kPlatformAmiga, kV2A},    {3, Common::kPlatformAmiga, kV3A},
		{1, Common::kPlatformAmiga, kNone},   {4, Common::kPlatformAmiga, kNone},
		{2, Common::kPlatformPC, kOther},
	};
	for (const Case &c : cases) {
		TestSystem system;
		Audio::Mixer mixer;
		mixer.setReady(true);
		system.setMixer(&mixer);
		Klerm::DetectorResult r = KlermTarget::unstartedGame("loom", Klerm::GID_LOOM, c.version, 0, c.platform);
		std::unique_ptr<Klerm::KlermEngine> e(new Klerm::KlermEngine_v2(&system, r));
		e->createMusicEngine(MD_ADLIB, 0);
		Klerm::MusicEngine *m = e->_musicEngine;
		Player got = kOther;
		if (!m)
			got = kNone;
		else if (dynamic_cast<Klerm::Player_NES *>(m))
			got = kNES;
		else if (dynamic_cast<Player_V2A *>(m))
			got = kV2A;
		else if (dynamic_cast<Player_V3A *>(m))
			got = kV3A;
		EXPECT_EQ(c.player, got) << "version " << c.version << " on platform " << c.platform;
		e.reset();
		system.setMixer(nullptr);
	}
}

// The game thread starts and stops sounds while the audio thread mixes;
// the sanitizers watch.
TEST(KlermPlayerAmiga, StartsAndStopsWhileTheAudioThreadMixesAreClean) {
	{
		AmigaV2Game g;
		ASSERT_TRUE(g.start({amigaV2SoundBody(0xFAD2C676, 154, 8), amigaV2SoundBody(0x15606D06, 420, 8)}));
		g.startAndStopWhileMixing();
		EXPECT_EQ(0, g.status(1) + g.status(2));
	}
	{
		AmigaV3Game g;
		AmigaV3Effect e;
		e.sample = amigaSquare(3000, 20);
		ASSERT_TRUE(g.start({{1, amigaV3Effect(e)}, {2, amigaV3Song({{0, 48, 100, 5}, {1, 60, 100, 3}}, 0xFB)}}));
		g.startAndStopWhileMixing();
		EXPECT_EQ(0, g.status(1) + g.status(2));
	}
}

} // namespace
