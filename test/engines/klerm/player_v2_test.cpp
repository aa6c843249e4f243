// The PC speaker and PCjr player of the earliest games through the plugin
// and the real mixer: its pitches on each device, the speaker's one voice,
// the sequencer's clock, priorities and pending sounds, broken byte code,
// and the tables it plays from.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/player_v1.h"
#include "engines/klerm/player_v2.h"
#include "engines/klerm/vars.h"
#include "engines/klerm/sound.h"
#include "sound/mixer.h"
#include "test/engines/klerm/early_sound_game.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/small_header_writer.h"
#include "test/engines/klerm/speaker_sound_writer.h"
#include "test/support/tone_analysis.h"

#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

using KlermTest::SpeakerCode;
using KlermTest::SpeakerSound;
using Klerm::Player_V2;

namespace {

const int kRate = 22050;
// Note-length index 20 is 96 ticks; with tempo 10 a note holds 4 seconds.
const int kLong = 20, kLongTempo = 10;
// Envelope operand 26 rises to volume 63000 and stays there.
const int kLoudHull = 26;

double speakerHz(int note) {
	return 1193000.0 / (Player_V2::kSpeakerNoteFreqs[note % 12] >> (note / 12));
}
double pcjrHz(int note) {
	return (223720.0 / 2) / ((Player_V2::kPCjrNoteFreqs[note % 12] >> (note / 12)) >> 6);
}

SpeakerCode longNote(int channel, int note) {
	return SpeakerCode().hull(kLoudHull).tempo(kLongTempo).note(channel, kLong, note).end();
}

struct SpeakerGame : EarlySoundGame {
	explicit SpeakerGame(const char *driver) : EarlySoundGame("maniac", driver) {}
	bool start(const std::vector<SpeakerSound> &sounds) {
		KlermTest::V2Game game;
		game.rooms.push_back(KlermTest::V2Room{1});
		game.scripts.push_back({1, 1, KlermTest::V2Assembler().breakHere().code()});
		for (size_t i = 0; i < sounds.size(); i++)
			game.sounds.push_back({(int)i + 1, 1, KlermTest::speakerSoundBody(sounds[i])});
		return EarlySoundGame::start(game);
	}
};

TEST(KlermPlayerV2, TheSpeakerPlaysOnlyTheLowestAudibleChannelAtItsDivisor) {
	struct Case {
		const char *what;
		int notes[4];  // 0: the channel has no stream
		int heard;
	};
	const Case cases[] = {
		{"channel 0 over channel 1", {36, 31, 0, 0}, 36},
		{"channel 1 alone", {0, 31, 0, 0}, 31},
		{"channel 2 over channel 3", {0, 0, 40, 45}, 40},
		{"a high note", {60, 0, 0, 0}, 60},
	};
	for (const Case &c : cases) {
		SpeakerGame g("pcspk");
		SpeakerSound s;
		for (int i = 0; i < 4; i++) {
			if (c.notes[i])
				s.speaker[i] = longNote(i, c.notes[i]);
		}
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		ASSERT_TRUE(g.e->_musicEngine);
		g.play(1);
		const std::vector<int16> l = g.mixLeft(kRate / 2);
		const double heard = toneAmplitude(l, speakerHz(c.heard), kRate, 2000, 8000);
		EXPECT_GT(heard, 3000) << c.what;
		for (int i = 0; i < 4; i++) {
			if (c.notes[i] && c.notes[i] != c.heard) {
				EXPECT_LT(toneAmplitude(l, speakerHz(c.notes[i]), kRate, 2000, 8000), heard / 20) << c.what;
			}
		}
		EXPECT_EQ(1, g.e->_sound->isSoundRunning(1)) << c.what;
	}
}

TEST(KlermPlayerV2, ThePCjrPlaysThreeTonesAndTheNoiseChannelItsOwnEnvelope) {
	SpeakerGame g("pcjr");
	SpeakerSound s;
	const int notes[3] = {36, 40, 43};
	for (int i = 0; i < 3; i++)
		s.pcjr[i] = longNote(i, notes[i]);
	// The speaker's streams are not the PCjr's.
	s.speaker[0] = longNote(0, 20);
	ASSERT_TRUE(g.start({s})) << g.t.lastError();
	g.play(1);
	const std::vector<int16> l = g.mixLeft(kRate / 2);
	for (int n : notes)
		EXPECT_GT(toneAmplitude(l, pcjrHz(n), kRate, 2000, 8000), 1500) << "note " << n;
	EXPECT_LT(toneAmplitude(l, speakerHz(20), kRate, 2000, 8000), 300);

	// Noise: the stream's envelope does not count, the pitch class's does.
	SpeakerGame noise("pcjr");
	SpeakerSound n;
	n.pcjr[3] = SpeakerCode().hull(0).tempo(kLongTempo).note(3, kLong, 0).end();
	ASSERT_TRUE(noise.start({n})) << noise.t.lastError();
	noise.play(1);
	EXPECT_GT(peakLevel(noise.mixLeft(kRate / 4)), 1000);
}

// High notes on every channel (several flips of a generator within one
// output sample), sweeps, the noise and its long pitch class, on each
// device: the output is held to the samples the generators gave when they
// flipped one step at a time.
TEST(KlermPlayerV2, HighAndSweptTonesGiveTheSamplesTheyAlwaysGave) {
	struct Case {
		const char *driver;
		int rate;
		uint32 hash;
	};
	const Case cases[] = {
	    {"pcspk", 22050, 763655223u},
	    {"pcjr", 22050, 2731006712u},
	    {"pcspk", 44100, 1002144098u},
	    {"pcjr", 8000, 2458734950u},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.driver << " at " << c.rate << " Hz");
		SpeakerGame g(c.driver);
		g.t.system.setOutputSampleRate(c.rate);
		SpeakerSound s;
		for (int i = 0; i < 3; i++) {
			s.speaker[i] = SpeakerCode().hull(kLoudHull).freqmod(4 * i + 2).tempo(40).note(i, 6, 70 + 5 * i)
			                   .note(i, 4, 95 - i).note(i, 5, 60 + i, true).loop(38, -6);
			s.pcjr[i] = SpeakerCode().hull(kLoudHull).freqmod(4 * i + 1).tempo(40).note(i, 6, 80 + 4 * i)
			                .note(i, 4, 100 - i).note(i, 5, 50 + i, true).loop(38, -6);
		}
		s.pcjr[3] = SpeakerCode().hull(0).tempo(40).note(3, 8, 36).note(3, 8, 12).note(3, 8, 24).note(3, 8, 0).end();
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		g.play(1);
		const std::vector<int16> l = g.mixLeft(c.rate * 2);
		EXPECT_GT(peakLevel(l), 1000);
		EXPECT_EQ(c.hash, sampleHash(l));
	}
}

// The clock: a sound of an n-tick rest ends with tick n.
TEST(KlermPlayerV2, TicksFallAtTheirFramesAsTheFractionAccumulates) {
	std::vector<SpeakerSound> sounds(3);
	for (int n = 1; n <= 3; n++)
		sounds[n - 1].speaker[0] = SpeakerCode().rest(n).end();
	const int tickFrame[4] = {0, 93, 186, 280};
	for (int n = 1; n <= 3; n++) {
		SpeakerGame g("pcspk");
		ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
		// A player of our own, whose clock starts with this sound.
		Audio::Mixer quiet;
		Player_V2 p(g.e, &quiet, false);
		p.startSound(n);
		std::vector<int16> buf(2 * 400);
		p.readSamples(buf.data(), 2 * tickFrame[n]);
		EXPECT_EQ(1, p.getSoundStatus(n)) << "before tick " << n;
		p.readSamples(buf.data(), 2);
		EXPECT_EQ(0, p.getSoundStatus(n)) << "after tick " << n;
	}
}

TEST(KlermPlayerV2, PrioritiesAndTheOnePendingRestartableSound) {
	struct Case {
		const char *what;
		int prio1, prio2;
		bool restart1, restart2;
		int current, next;  // after starting 1 then 2
	};
	const Case cases[] = {
		{"higher displaces a restartable lower", 1, 2, true, false, 2, 1},
		{"higher displaces a plain lower", 1, 2, false, false, 2, 0},
		{"equal: the newer plays, the older waits", 3, 3, true, false, 2, 1},
		{"lower is refused", 5, 2, false, false, 1, 0},
		{"lower and restartable waits", 5, 2, false, true, 1, 2},
	};
	for (const Case &c : cases) {
		SpeakerGame g("pcspk");
		std::vector<SpeakerSound> sounds(2);
		sounds[0].priority = c.prio1;
		sounds[0].restarts = c.restart1;
		sounds[1].priority = c.prio2;
		sounds[1].restarts = c.restart2;
		for (SpeakerSound &s : sounds)
			s.speaker[0] = SpeakerCode().rest(20).end();
		ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
		Audio::Mixer quiet;
		Player_V2 p(g.e, &quiet, false);
		p.startSound(1);
		p.startSound(2);
		EXPECT_EQ(1, p.getSoundStatus(c.current)) << c.what;
		EXPECT_EQ(c.next != 0, p.getSoundStatus(c.current == 1 ? 2 : 1) == 1) << c.what;
		// The current one ends after its 20 ticks; a pending one starts anew.
		std::vector<int16> buf(2 * 2000);
		p.readSamples(buf.data(), 2 * 2000);
		EXPECT_EQ(c.next ? 1 : 0, p.getSoundStatus(c.next ? c.next : c.current)) << c.what;
		p.stopAllSounds();
		EXPECT_EQ(0, p.getSoundStatus(1) + p.getSoundStatus(2)) << c.what;
	}
}

// The status compares with the current and the pending number as they
// stand: with nothing current, number 0 is that of the current sound. (The
// front end answers 0 for sound 0 before it asks the player.)
TEST(KlermPlayerV2, SoundStatusMatchesTheCurrentAndPendingNumbersAsTheyStand) {
	SpeakerGame g("pcspk");
	std::vector<SpeakerSound> sounds(1);
	sounds[0].speaker[0] = SpeakerCode().rest(20).end();
	ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
	Audio::Mixer quiet;
	Player_V2 p(g.e, &quiet, false);
	EXPECT_EQ(1, p.getSoundStatus(0)) << "nothing current: the current number is 0";
	p.startSound(1);
	EXPECT_EQ(1, p.getSoundStatus(0)) << "nothing pending: the next number is 0";
	EXPECT_EQ(1, p.getSoundStatus(1));
	EXPECT_EQ(0, p.getSoundStatus(2));
}

TEST(KlermPlayerV2, AfterTheLastNoteTheFilterDecaysTheOutputInsteadOfCuttingIt) {
	// The decay of the output's filter by output rate: 0.625, squared for
	// each halving below 30000 Hz.
	struct Case {
		int rate;
		int32 decay;
	};
	for (const Case &c : {Case{44100, 40960}, Case{22050, 25600}, Case{11025, 10000}}) {
		SpeakerGame g("pcspk");
		SpeakerSound s;
		// 8 ticks of a loud note, then the sound ends.
		s.speaker[0] = SpeakerCode().hull(kLoudHull).tempo(1).note(0, 9, 36).end();
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		g.t.system.setOutputSampleRate(c.rate);
		Audio::Mixer quiet;
		Player_V2 p(g.e, &quiet, false);
		ASSERT_EQ(c.rate, (int)p.getRate());
		p.startSound(1);
		const int frames = c.rate / 5;
		std::vector<int16> buf(2 * frames);
		p.readSamples(buf.data(), (int)buf.size());
		EXPECT_EQ(0, p.getSoundStatus(1));
		// From the last frame the tone shaped on, every frame is the one
		// before times the decay, on both sides.
		int from = -1;
		for (int i = 0; i + 1 < frames; i++) {
			if (buf[2 * (i + 1)] != (int16)(((int64)c.decay * buf[2 * i]) >> 16))
				from = i + 1;
		}
		const int end = 8 * c.rate / 236;
		ASSERT_GT(from, end - 20) << c.rate << ": the note sounds for its 8 ticks";
		ASSERT_LT(from, end + 100) << c.rate;
		EXPECT_GT(std::abs((int)buf[2 * from]), 1000) << c.rate << ": the decay starts from where the tone stood";
		// A negative level rounds down: it settles a step or two below 0.
		EXPECT_LE(std::abs((int)buf[2 * (frames - 1)]), 2) << c.rate;
		for (int i = 0; i < frames; i++)
			ASSERT_EQ(buf[2 * i], buf[2 * i + 1]) << c.rate << " at " << i;
	}
}

TEST(KlermPlayerV2, LoopsRunTheirCountAndSubroutinesReturn) {
	// A counter of 3 in a spare field runs the body three times: 3 x 10 ticks.
	const SpeakerCode counted = SpeakerCode().setParam(38, 3).rest(10).loop(38, -6).end();
	// A subroutine of a 7-tick rest called twice.
	SpeakerCode sub;
	sub.raw({0xFC, 0, 0, 0xFC, 0, 0, 0x00, 0xFF}).rest(7).raw({0xFB});
	std::vector<byte> subCode = sub;
	const int at = 4 + 18 + 8;  // the subroutine's offset in the resource
	subCode[1] = subCode[4] = at;
	struct Case {
		const char *what;
		std::vector<byte> code;
		int ticks;
	};
	const Case cases[] = {{"loop of 3", counted, 30}, {"subroutine twice", subCode, 14}};
	for (const Case &c : cases) {
		SpeakerGame g("pcspk");
		SpeakerSound s;
		s.speaker[0] = c.code;
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		Audio::Mixer quiet;
		Player_V2 p(g.e, &quiet, false);
		p.startSound(1);
		// Tick t falls at frame ceil-ish(t * 93.43); stop one frame short.
		std::vector<int16> buf(2 * 4000);
		const int frameOfEnd = (int)((uint64)c.ticks * ((kRate * 65536ull) / 236) >> 16);
		p.readSamples(buf.data(), 2 * (frameOfEnd - 1));
		EXPECT_EQ(1, p.getSoundStatus(1)) << c.what;
		p.readSamples(buf.data(), 2 * 3);
		EXPECT_EQ(0, p.getSoundStatus(1)) << c.what;
	}
}

// One speaker stream on channel 0 of sound 1: whether the sound still runs
// after a quarter second, as expected, and that quarter second's samples.
struct StreamCase {
	const char *what;
	std::vector<byte> code;
	bool plays;  // after a quarter second
};

std::vector<int16> expectRunsAfterAQuarterSecond(const StreamCase &c) {
	SpeakerGame g("pcspk");
	SpeakerSound s;
	s.speaker[0] = c.code;
	EXPECT_TRUE(g.start({s})) << g.t.lastError();
	if (!g.e)
		return {};
	g.play(1);
	const std::vector<int16> l = g.mixLeft(kRate / 4);
	EXPECT_EQ(c.plays ? 1 : 0, g.e->_sound->isSoundRunning(1)) << c.what;
	return l;
}

TEST(KlermPlayerV2, ANoteOfLengthZeroEndsTheStreamOnlyWhenItEndsItsGroup) {
	// Length index 0 is a length of 0 ticks.
	const StreamCase cases[] = {
		{"the last note of its group",
		 SpeakerCode().hull(kLoudHull).tempo(kLongTempo).note(0, 0, 36, true).note(0, kLong, 40).end(), false},
		{"a note inside its group, the last one long",
		 SpeakerCode().hull(kLoudHull).tempo(kLongTempo).note(1, 0, 36, false).note(0, kLong, 40).end(), true},
	};
	for (const StreamCase &c : cases) {
		const std::vector<int16> l = expectRunsAfterAQuarterSecond(c);
		if (c.plays) {
			EXPECT_GT(toneAmplitude(l, speakerHz(40), kRate, 1000, 4000), 3000) << c.what;
		}
	}
}

TEST(KlermPlayerV2, BrokenByteCodeEndsTheChannelOrIsIgnored) {
	const StreamCase cases[] = {
		{"a loop of counter 0 without notes", SpeakerCode().loop(38, -4), false},
		{"a jump before the resource", SpeakerCode().loop(38, -2000), false},
		{"a subroutine past the resource", {0xFC, 0xF0, 0xFF}, false},
		{"an operand cut off by the end", {0xFF, 14}, false},
		{"a note past the end", {0x14}, false},
		{"a hull operand past the table", SpeakerCode().hull(200).tempo(kLongTempo).note(0, kLong, 36).end(), true},
		{"a freqmod operand past the table", SpeakerCode().freqmod(99).tempo(kLongTempo).note(0, kLong, 36).end(), true},
		{"a field past the record", SpeakerCode().setParam(200, 5).tempo(kLongTempo).note(0, kLong, 36).end(), true},
		{"a length index past the table", SpeakerCode().note(0, 31, 36).end(), false},
		{"an envelope index set past the data", SpeakerCode().setParam(22, 60000).tempo(kLongTempo).note(0, kLong, 36).end(), true},
		{"a modulation start past the data", SpeakerCode().setParam(28, 60000).tempo(kLongTempo).note(0, kLong, 36).end(), true},
		{"a transposition far up", SpeakerCode().setParam(18, 30000).tempo(kLongTempo).note(0, kLong, 36).end(), true},
	};
	for (const StreamCase &c : cases)
		expectRunsAfterAQuarterSecond(c);
}

TEST(KlermPlayerV2, TheMusicTimerOfTheSoundDataAndThePlayersOwn) {
	SpeakerGame g("pcspk");
	SpeakerSound s;
	// Channel 0 writes its music timer field, then holds.
	s.speaker[0] = SpeakerCode().setParam(46, 7).rest(200).end();
	ASSERT_TRUE(g.start({s})) << g.t.lastError();
	g.play(1);
	g.mixLeft(kRate / 10);
	// Versions 1 and 2 read the sound's own timer.
	EXPECT_EQ(7, g.e->_musicEngine->getMusicTimer());

	// From version 3 the player counts its own: once a sound has set a
	// tempo, one step every 126 ticks; without one it stands still. Every
	// sound chained starts it from 0 again.
	struct Case {
		bool tempo;
		int ticks, timer;
	};
	const Case cases[] = {{true, 125, 0}, {true, 127, 1}, {true, 253, 2}, {false, 400, 0}};
	for (const Case &c : cases) {
		SpeakerGame later("pcspk");
		SpeakerSound t;
		SpeakerCode code;
		if (c.tempo)
			code.tempo(1);
		t.speaker[0] = code.setParam(46, 7).rest(2000).end();
		ASSERT_TRUE(later.start({t})) << later.t.lastError();
		later.e->_game.version = 3;
		Audio::Mixer quiet;
		Player_V2 p(later.e, &quiet, false);
		p.startSound(1);
		// Tick n falls within the frame n x 93.43 ends.
		const int frames = (int)((c.ticks - 0.5) * kRate / Player_V2::kTicksPerSecond);
		std::vector<int16> buf(2 * frames);
		p.readSamples(buf.data(), (int)buf.size());
		EXPECT_EQ(c.timer, p.getMusicTimer()) << c.ticks << " ticks";
		p.startSound(1);
		EXPECT_EQ(0, p.getMusicTimer());
	}
}

// The whole-program game of version 2 starts its tune as the room is
// entered; on the speaker it is heard while the game plays.
TEST(KlermPlayerV2, TheProgramGamesTuneIsHeardOnTheSpeaker) {
	SpeakerGame g("pcspk");
	KlermTest::writeV2ProgramGame(g.t.dir);
	g.e = g.t.start();
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.t.driver.setQuitAction([&g] { g.e->quitGame(); });
	bool running = false;
	GameDriver::Result r = g.t.driver.play({
	    g.t.driver.after(2000, [&] { running = g.e->_sound->isSoundRunning(1) != 0; }),
	    g.t.driver.after(10, [&] { g.e->quitGame(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(running);
	EXPECT_GT(g.t.driver.peak(), 2000);
}

// The game thread starts and stops sounds while the audio thread mixes; the
// player's lock keeps every tick whole (the sanitizers see any race).
TEST(KlermPlayerV2, StopsOnTheGameThreadWhileTheAudioThreadMixes) {
	SpeakerGame g("pcjr");
	std::vector<SpeakerSound> sounds(2);
	for (int i = 0; i < 4; i++) {
		sounds[0].pcjr[i] = longNote(i, 30 + i);
		sounds[1].pcjr[i] = SpeakerCode().hull(kLoudHull).note(i, 3, 40 + i).note(i, 5, 45, true).loop(38, -8);
	}
	sounds[1].restarts = true;
	ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
	g.startAndStopWhileMixing();
	EXPECT_EQ(0, g.e->_musicEngine->getSoundStatus(1) + g.e->_musicEngine->getSoundStatus(2));
}

// Which player each early game gets for its driver: the speaker players for
// versions 1 and 2 whatever the driver (the PCjr unless the speaker itself
// was chosen), and for versions 3 and 4 on the speaker; the scripts read
// the speaker as sound card 1.
TEST(KlermPlayerV2, TheEarlyGamesGetTheirPlayerForTheDriver) {
	enum Player { kNone, kV1, kV2Speaker, kV2PCjr, kOther };
	struct Case {
		const char *gameid;
		int version;
		const char *driver;
		Player player;
		int soundCard;  // -1: not asked
	};
	const Case cases[] = {
		{"maniac", 2, "pcspk", kV2Speaker, -1}, {"maniac", 2, "pcjr", kV2PCjr, -1},
		{"maniac", 2, "adlib", kV2PCjr, -1},    {"maniac", 1, "pcspk", kV1, -1},
		{"zak", 1, "pcjr", kV2PCjr, -1},        {"monkey", 4, "pcspk", kV2Speaker, 1},
		{"monkey", 4, "pcjr", kV2PCjr, 1},      {"monkey", 4, "adlib", kOther, 3},
	};
	for (const Case &c : cases) {
		EarlySoundGame g(c.gameid, c.driver);
		Common::ConfigManager::instance().set("platform", "pc", Common::ConfigManager::kTransientDomain);
		bool started;
		if (c.version == 4) {
			KlermTest::SmallHeaderGame game;
			game.rooms.push_back(KlermTest::SmallHeaderRoom{1});
			KlermTest::Assembler boot;
			boot.breakHere();
			game.scripts.push_back({1, 1, boot.code()});
			KlermTest::writeSmallHeaderGame(g.t.dir, game);
			g.e = g.t.start();
			started = g.e != nullptr;
		} else {
			KlermTest::V2Game game;
			if (c.version == 1)
				game = KlermTest::classicV1Game(std::string(c.gameid) == "maniac");
			else
				game.rooms.push_back(KlermTest::V2Room{1});
			game.scripts.push_back({1, 1, KlermTest::V2Assembler().breakHere().code()});
			started = g.start(game);
		}
		ASSERT_TRUE(started) << c.gameid << ": " << g.t.lastError();
		ASSERT_EQ(c.version, g.e->_game.version) << c.gameid;
		Klerm::MusicEngine *m = g.e->_musicEngine;
		Player got = kOther;
		if (!m)
			got = kNone;
		else if (dynamic_cast<Klerm::Player_V1 *>(m))
			got = kV1;
		else if (Player_V2 *p = dynamic_cast<Player_V2 *>(m))
			got = p->isPCjr() ? kV2PCjr : kV2Speaker;
		EXPECT_EQ(c.player, got) << c.gameid << " v" << c.version << " on " << c.driver;
		if (c.soundCard >= 0) {
			EXPECT_EQ(c.soundCard, g.e->VAR(g.e->VAR_SOUNDCARD)) << c.gameid << " on " << c.driver;
		}
	}
}

TEST(KlermPlayerV2, TheTablesAsTheyArePlayed) {
	EXPECT_EQ(65472, Player_V2::kPCjrNoteFreqs[0]);
	EXPECT_EQ(46272, Player_V2::kPCjrNoteFreqs[6]);
	EXPECT_EQ(34624, Player_V2::kPCjrNoteFreqs[11]);
	EXPECT_EQ(36484, Player_V2::kSpeakerNoteFreqs[0]);
	EXPECT_EQ(25798, Player_V2::kSpeakerNoteFreqs[6]);
	EXPECT_EQ(19326, Player_V2::kSpeakerNoteFreqs[11]);
	const std::vector<int> lengths(Player_V2::kNoteLengths, Player_V2::kNoteLengths + 21);
	EXPECT_EQ((std::vector<int>{0, 0, 0, 2, 0, 3, 4, 5, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48, 64, 72, 96}), lengths);
	const std::vector<int> starts(Player_V2::kHullStarts, Player_V2::kHullStarts + 15);
	EXPECT_EQ((std::vector<int>{0, 12, 24, 36, 48, 60, 72, 88, 104, 120, 136, 256, 152, 164, 180}), starts);
	struct HullRow {
		int start;
		std::vector<int> words;
	};
	const HullRow rows[] = {
		{12, {3, -1, 0, 32, 0, -1, 0, 0, 0, -1, 0, 0}},
		{72, {-5536, -1, -1000, 20, 0, 0, 0, 0, -25536, -1, -5000, 5}},
		{144, {-25536, -1, -6000, 5, 0, -1, 0, 0, 0, -1, 150, 340}},
		{156, {-150, 340, 0, -1, 0, -1, 0, 0, 20000, -1, 4000, 7}},
		{228, {0, -1, 0, 0, -21536, -1, -1375, 32, 0, -1, 0, 0}},
		{324, {0, -1, 0, 0, -2536, -1, -700, 90, 0, -1, 0, 0}},
		{336, {0, -1, 0, 0}},
	};
	for (const HullRow &r : rows) {
		const std::vector<int> got(Player_V2::kHullData + r.start, Player_V2::kHullData + r.start + r.words.size());
		EXPECT_EQ(r.words, got) << "hull row " << r.start;
	}
	const int8 *m = Player_V2::freqmodData();
	struct ModEntry {
		int index, value;
	};
	const ModEntry entries[] = {
		{0, 0}, {1, 3}, {20, 59}, {64, 126}, {100, 80}, {127, 3}, {128, 0}, {129, -3}, {192, -126}, {255, -3},
		{256, 0}, {383, 127}, {384, -128}, {511, -1}, {512, -120}, {513, 120}, {514, -120}, {641, -120}, {642, 120},
		{769, 120},
		// Curve 3 is our own fixed noise.
		{770, 72}, {771, 43}, {772, 55}, {1280, -39}, {1281, 37},
	};
	for (const ModEntry &e : entries)
		EXPECT_EQ(e.value, m[e.index]) << "modulation entry " << e.index;
	int lowest = 127, highest = -128;
	for (int i = 770; i < 1282; i++) {
		lowest = std::min<int>(lowest, m[i]);
		highest = std::max<int>(highest, m[i]);
	}
	EXPECT_LT(lowest, -120);
	EXPECT_GT(highest, 120);
}

TEST(KlermPlayerV2, TheVolumeStepsAre2dBApart) {
	SpeakerGame g("pcspk");
	ASSERT_TRUE(g.start({SpeakerSound()})) << g.t.lastError();
	Audio::Mixer quiet;
	Player_V2 p(g.e, &quiet, true);
	struct Case {
		int volume, step;
		uint32 value;
	};
	const Case cases[] = {{255, 0, 10880}, {255, 1, 8642}, {255, 14, 433}, {255, 15, 0}, {999, 0, 10880}, {3, 0, 128}, {0, 0, 0}};
	for (const Case &c : cases) {
		p.setMusicVolume(c.volume);
		EXPECT_EQ(c.value, p.volumeStep(c.step)) << c.volume << " step " << c.step;
	}
}

} // namespace
