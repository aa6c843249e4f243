// The chunk player of the first release of game 6 through the plugin and
// the real mixer: note lists with their PCjr envelopes, speaker tones and
// the timer period, priorities, and chunks that run past their sound.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/player_v2.h"
#include "engines/klerm/sound.h"
#include "sound/mixer.h"
#include "test/engines/klerm/early_sound_game.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/speaker_sound_writer.h"
#include "test/support/tone_analysis.h"

#include <memory>
#include <string>
#include <vector>

using KlermTest::ChunkSound;

namespace {

const int kRate = 22050;
const uint16 kEnd = 0xFFFF, kNone = 0xFFFF;

struct ChunkGame : EarlySoundGame {
	explicit ChunkGame(const char *driver) : EarlySoundGame("maniac", driver) {
		// The PC release of version 1, not the older ones of other machines.
		Common::ConfigManager::instance().set("platform", "pc", Common::ConfigManager::kTransientDomain);
	}
	bool start(const std::vector<ChunkSound> &sounds) {
		KlermTest::V2Game game = KlermTest::classicV1Game(true);
		game.scripts.push_back({1, 1, KlermTest::V2Assembler().breakHere().code()});
		for (size_t i = 0; i < sounds.size(); i++)
			game.sounds.push_back({(int)i + 1, 1, KlermTest::chunkSoundBody(sounds[i])});
		return EarlySoundGame::start(game);
	}
};

// A PCjr chunk 0 with one note list on channel 0: the envelope's five
// words, then (length in 4 ticks, divisor) pairs, then the end.
std::vector<uint16> pcjrNoteChunk(uint16 mplex, std::vector<uint16> envelope, std::vector<uint16> notes) {
	// Words: code, mplex, four block offsets, the end code, then the block.
	const uint16 block = 2 + 2 * 7;
	std::vector<uint16> w = {0, mplex, block, kNone, kNone, kNone, kEnd};
	w.insert(w.end(), envelope.begin(), envelope.end());
	w.insert(w.end(), notes.begin(), notes.end());
	w.push_back(kEnd);
	return w;
}

ChunkSound pcjrTone(int priority, uint16 divisor, uint16 attack = 15) {
	ChunkSound s;
	s.priority = priority;
	s.speaker = {kEnd};
	// About a second at 397.7 ticks a second.
	s.pcjr = pcjrNoteChunk(3000, {attack, 0, 0, 1, 0}, {100, divisor});
	return s;
}

TEST(KlermPlayerV1, TheManiacPlaysItsNoteListWithThePCjrEnvelope) {
	ChunkGame g("pcjr");
	ASSERT_TRUE(g.start({pcjrTone(5, 127), pcjrTone(5, 127, 1)})) << g.t.lastError();
	ASSERT_EQ(1, g.e->_game.version);
	ASSERT_TRUE(g.e->_musicEngine);
	g.play(1);
	std::vector<int16> l = g.mixLeft(kRate / 2);
	const double hz = 111860.0 / 127;
	const double sudden = toneAmplitude(l, hz, kRate, 0, 400);
	const double held = toneAmplitude(l, hz, kRate, 4000, 4000);
	EXPECT_GT(held, 1500);
	// Attack step 15: full volume from the first tick.
	EXPECT_GT(sudden, held * 0.7);
	EXPECT_EQ(1, g.status(1));
	// Attack step 1: fifteen ticks, 830 frames, to full volume.
	g.play(2);
	l = g.mixLeft(kRate / 2);
	EXPECT_LT(toneAmplitude(l, hz, kRate, 0, 400), held * 0.5);
	EXPECT_GT(toneAmplitude(l, hz, kRate, 4000, 4000), held * 0.7);
	// The note's 400 ticks end the list, and with the end code the sound.
	g.mixLeft(kRate / 2 + 2000);
	EXPECT_EQ(0, g.status(2));
}

TEST(KlermPlayerV1, ALowerPrioritySoundIsIgnoredARestartableOneWaits) {
	struct Case {
		const char *what;
		int prio1, prio2;
		bool restart1;
		int status1, status2;
	};
	const Case cases[] = {
		{"lower ignored", 5, 2, true, 1, 0},
		{"higher displaces a plain one", 2, 5, false, 0, 1},
		{"higher displaces a restartable one, which waits", 2, 5, true, 1, 1},
		{"equal takes over", 3, 3, false, 0, 1},
	};
	for (const Case &c : cases) {
		ChunkGame g("pcjr");
		std::vector<ChunkSound> sounds = {pcjrTone(c.prio1, 127), pcjrTone(c.prio2, 101)};
		sounds[0].restarts = c.restart1;
		ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
		g.play(1);
		g.play(2);
		EXPECT_EQ(c.status1, g.status(1)) << c.what;
		EXPECT_EQ(c.status2, g.status(2)) << c.what;
	}
}

TEST(KlermPlayerV1, ANewSoundOverARestartableOneReplacesTheOnePending) {
	ChunkGame g("pcjr");
	std::vector<ChunkSound> sounds = {pcjrTone(2, 127), pcjrTone(3, 101), pcjrTone(5, 90)};
	sounds[0].restarts = true;
	sounds[1].restarts = true;
	ASSERT_TRUE(g.start(sounds)) << g.t.lastError();
	g.play(1);
	g.play(2);
	EXPECT_EQ(1, g.status(1)) << "the first waits";
	g.play(3);
	EXPECT_EQ(0, g.status(1)) << "the one waiting gives way to the restartable one displaced now";
	EXPECT_EQ(1, g.status(2));
	EXPECT_EQ(1, g.status(3));
}

TEST(KlermPlayerV1, ALongLengthMarkerAndAZeroSustainAreTakenAsTheyStand) {
	// 0xFFFB twice: the second is the length itself (65531 ticks), and the
	// tone after it plays.
	{
		ChunkGame g("pcspk");
		ChunkSound tone;
		tone.speaker = {0, 3000, 0xFFFB, 0xFFFB, 4560, 0, kEnd};
		ASSERT_TRUE(g.start({tone})) << g.t.lastError();
		g.play(1);
		g.mixLeft(kRate / 2);
		const std::vector<int16> l = g.mixLeft(kRate / 4);
		EXPECT_GT(toneAmplitude(l, 1193000.0 / 4560, kRate, 500, 4000), 3000);
		EXPECT_EQ(1, g.status(1));
	}
	// The decay stops at the sustain level: at 0 it stops at once, full
	// volume held; at 15 the tone decays to silence.
	struct Case {
		uint16 sustain;
		bool heard;
	};
	for (const Case &c : {Case{0, true}, Case{15, false}}) {
		ChunkGame g("pcjr");
		ChunkSound s;
		s.speaker = {kEnd};
		s.pcjr = pcjrNoteChunk(3000, {15, 5, c.sustain, 1, 0}, {100, 127});
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		g.play(1);
		g.mixLeft(kRate / 4);
		const double level = toneAmplitude(g.mixLeft(kRate / 4), 111860.0 / 127, kRate, 0, 4000);
		if (c.heard)
			EXPECT_GT(level, 1500) << "sustain " << c.sustain;
		else
			EXPECT_LT(level, 100) << "sustain " << c.sustain;
	}
}

TEST(KlermPlayerV1, SpeakerTonesAndTheTimerPeriod) {
	ChunkGame g("pcspk");
	ChunkSound tone;
	// mplex 3000; 0xFFFB: the length follows.
	tone.speaker = {0, 3000, 0xFFFB, 200, 4560, 0, kEnd};
	ChunkSound slow;
	// mplex 0 is 65536 counts: two ticks of 55 ms.
	slow.speaker = {0, 0, 2, 4560, 0, kEnd};
	ASSERT_TRUE(g.start({tone, slow})) << g.t.lastError();
	g.play(1);
	const std::vector<int16> l = g.mixLeft(kRate / 4);
	EXPECT_GT(toneAmplitude(l, 1193000.0 / 4560, kRate, 1000, 4000), 3000);
	EXPECT_EQ(1, g.status(1));
	// 201 ticks at 397.7 a second: 0.505 s.
	g.mixLeft(kRate * 240 / 1000);
	EXPECT_EQ(1, g.status(1));
	g.mixLeft(kRate * 20 / 1000);
	EXPECT_EQ(0, g.status(1));
	g.play(2);
	g.mixLeft(kRate * 100 / 1000);
	EXPECT_EQ(1, g.status(2));
	g.mixLeft(kRate * 30 / 1000);
	EXPECT_EQ(0, g.status(2));
}

// At debug level 6 each part's reader names itself and the offset of the
// chunk it reads: the speaker's without padding, the PCjr's in four places.
TEST(KlermPlayerV1, EachChunkReaderLogsTheChunksItReads) {
	struct Case {
		const char *driver;
		const char *line;
	};
	const Case cases[] = {
		{"pcspk", "parseSpeakerChunk: sound 1, offset a, chunk 0\n"},
		{"pcjr", "parsePCjrChunk: sound 1, offset "},
	};
	for (const Case &c : cases) {
		ChunkGame g(c.driver);
		ChunkSound tone = pcjrTone(10, 200);
		tone.speaker = {0, 3000, 20, 4560, 0, kEnd};
		ASSERT_TRUE(g.start({tone})) << g.t.lastError();
		const int level = gDebugLevel;
		gDebugLevel = 6;
		testing::internal::CaptureStdout();
		g.play(1);
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		EXPECT_NE(std::string::npos, out.find(c.line)) << c.driver << ": " << out;
	}
}

TEST(KlermPlayerV1, NoiseAndSweepsSoundBrokenChunksEndTheirSound) {
	struct Case {
		const char *what;
		std::vector<uint16> pcjr;
		bool plays;  // a tenth of a second on
	};
	const Case cases[] = {
		// Noise control 4 (white, the fastest rate) at volume 1, stepping
		// by 0: it stays between the ends and plays on.
		{"noise", {3, 3000, 0xE4, 1, 1, 0, kEnd}, true},
		// Stepping to the loudest ends the count of one step.
		{"noise to the end of its steps", {3, 3000, 0xE4, 1, 1, 0xFFFF, kEnd}, false},
		// Channel 1's divisor swept down from 200 by 1 a tick.
		{"tone sweep", {1, 3000, kNone, 0x20, 200, 0xFFFF, 150, kEnd}, true},
		// From 2 down by 1 a tick past 0: the divisor wraps to a huge one.
		{"tone sweep past divisor 0", {1, 3000, kNone, 0x20, 2, 0xFFFF, 150, kEnd}, true},
		{"flipping level", {2, 100, 3000, 10, kEnd}, true},
		{"repeat codes without a chunk between", {0xFFFE, 0xFFFD}, false},
		{"repeat codes with nothing between", {0xFFFE, 0xFFFC, 0xFFFD}, false},
		{"no end code", {0xFFFC}, false},
		{"a chunk cut off", {0, 3000, 16}, false},
		{"a note block past the sound", {0, 3000, 4000, kNone, kNone, kNone, kEnd}, false},
		{"a noise control without 0xE0", {3, 3000, 0x0005, 10, 1, 1}, false},
		{"a tone sweep target with bit 4", {1, 3000, kNone, 0x10, 100, 1, 10, kEnd}, false},
		{"a second sweep list past the sound", {1, 3000, 5000, 0xE4, 5, 1, 4, kEnd}, false},
	};
	for (const Case &c : cases) {
		ChunkGame g("pcjr");
		ChunkSound s;
		s.speaker = {kEnd};
		s.pcjr = c.pcjr;
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		g.play(1);
		const int peak = peakLevel(g.mixLeft(kRate / 10));
		EXPECT_EQ(c.plays ? 1 : 0, g.status(1)) << c.what;
		if (c.plays) {
			EXPECT_GT(peak, 1000) << c.what;
		}
	}
}

// A chunk code the player does not know stops the reading: the sound stays
// current, and silent, also where the chunk before it left a tone sounding.
TEST(KlermPlayerV1, AnUnknownChunkCodeLeavesTheSoundCurrentAndSilent) {
	const uint16 kUnknown = 7;
	struct Case {
		const char *what;
		const char *driver;
		std::vector<uint16> speaker, pcjr;
	};
	std::vector<uint16> heldNote = pcjrNoteChunk(3000, {15, 0, 0, 1, 0}, {10, 127});
	// The code after the chunk's four block words.
	heldNote[6] = kUnknown;
	const Case cases[] = {
	    {"a speaker tone list", "pcspk", {0, 3000, 20, 4560, 0, kUnknown}, {kEnd}},
	    {"a PCjr note held at the end of its list", "pcjr", {kEnd}, heldNote},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ChunkGame g(c.driver);
		ChunkSound s;
		s.speaker = c.speaker;
		s.pcjr = c.pcjr;
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		g.play(1);
		// The tone first sounds, as the chunk before the unknown code says.
		EXPECT_GT(peakLevel(g.mixLeft(kRate / 40)), 1000);
		// Its 20 or 40 ticks are over well within half a second.
		g.mixLeft(kRate / 2);
		EXPECT_EQ(1, g.status(1));
		EXPECT_LT(peakLevel(g.mixLeft(kRate / 10)), 100);
	}
}

// A sweep without an end (a time of 0 counts down past 0) at the shortest
// timer period steps its value past the 32 bits: it wraps and the sound
// plays on.
TEST(KlermPlayerV1, ASweepWithoutAnEndWrapsItsValue) {
	for (uint16 second : {kNone, (uint16)18}) {
		SCOPED_TRACE(second);
		ChunkGame g("pcjr");
		ChunkSound s;
		s.speaker = {kEnd};
		// The second list (at 18: past the part's header and eight words)
		// sweeps channel 2's divisor the same way.
		s.pcjr = {1, 1, second, 0x20, 0xFFFF, 0x7FFF, 0, kEnd, 0x40, 0xFFFF, 0x7FFF, 0, kEnd};
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		g.play(1);
		g.mixLeft(kRate / 2);
		EXPECT_EQ(1, g.status(1));
	}
}

// A PCjr chunk 0 with a note list on each of the first channels, every
// one at full volume from the first tick.
std::vector<uint16> pcjrChordChunk(uint16 mplex, const std::vector<std::vector<uint16>> &notes) {
	std::vector<uint16> w = {0, mplex, kNone, kNone, kNone, kNone, kEnd};
	uint16 block = 2 + 2 * 7;
	for (size_t i = 0; i < notes.size(); i++) {
		w[2 + i] = block;
		std::vector<uint16> b = {15, 0, 0, 1, 0};
		b.insert(b.end(), notes[i].begin(), notes[i].end());
		b.push_back(kEnd);
		w.insert(w.end(), b.begin(), b.end());
		block += 2 * b.size();
	}
	return w;
}

// Timer periods so short that many ticks end within one output frame, the
// tones of equal divisors that come into phase on the way, the noise and
// the flipping level: the output is held to the samples the player gave
// when it mixed every tick, those of no frames too.
TEST(KlermPlayerV1, FastTicksGiveTheSamplesTheyAlwaysGave) {
	struct Case {
		const char *what;
		const char *driver;
		int rate;
		std::vector<uint16> speaker, pcjr;
		uint32 hash;
	};
	const std::vector<uint16> chord =
	    pcjrChordChunk(2, {{30000, 127}, {9000, 101, 20000, 127}, {15000, 127, 15000, 90}});
	// Channel 1 meets channel 0's divisor for 4 ticks at a time, less than
	// an output frame.
	std::vector<uint16> brief;
	for (int i = 0; i < 300; i++)
		brief.insert(brief.end(), {1, 127, 20, 101});
	const std::vector<uint16> meetings = pcjrChordChunk(2, {{30000, 127}, brief});
	const Case cases[] = {
	    {"a chord at timer period 2", "pcjr", 22050, {kEnd}, chord, 4137683550u},
	    {"brief meetings of two divisors", "pcjr", 22050, {kEnd}, meetings, 4224219217u},
	    {"a chord at timer period 2, a low rate", "pcjr", 5512, {kEnd}, chord, 1461191354u},
	    {"a sweep at timer period 5", "pcjr", 22050, {kEnd}, {1, 5, kNone, 0x20, 200, 0xFFFF, 150, kEnd}, 454270502u},
	    {"noise at timer period 3", "pcjr", 11025, {kEnd}, {3, 3, 0xE4, 1, 1, 0, kEnd}, 1337792917u},
	    {"a flipping level at timer period 40", "pcjr", 22050, {kEnd}, {2, 40, 3000, 10, kEnd}, 3566983737u},
	    {"a speaker tone at timer period 5", "pcspk", 22050, {0, 5, 0xFFFB, 60000, 4560, 0, kEnd}, {kEnd}, 249937998u},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ChunkGame g(c.driver);
		g.t.system.setOutputSampleRate(c.rate);
		ChunkSound s;
		s.speaker = c.speaker;
		s.pcjr = c.pcjr;
		ASSERT_TRUE(g.start({s})) << g.t.lastError();
		g.play(1);
		const std::vector<int16> l = g.mixLeft(c.rate * 3 / 10);
		EXPECT_GT(peakLevel(l), 500);
		EXPECT_EQ(c.hash, sampleHash(l));
	}
}

} // namespace
