/*
 * Builds small songs byte by byte in memory, plays them through Audio::Rjp1 and compares a voice's
 * period and volume, tick by tick, with expected lists. An RjpSong holds the parts of a song,
 * oneChannel fills one with a single playing channel, and a test may change its vectors before a
 * Player turns it into the two files, loads them and starts a subsong. Messages are checked in the
 * Player's warnings string, which has to be read after run when they come from playing. The last
 * two tests go through makeRjp1Stream instead, for refused files and for the pitch of the output.
 */
#include "sound/mods/rjp1.h"

#include "common/stream.h"
#include "test/support/byte_writer.h"
#include "test/support/paula_probe.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Audio::Rjp1;

namespace {

const int kRate = 22050;

// One 32-byte entry of the instrument section. The defaults fit the 64 sample bytes that
// oneChannel makes: 16 words are 32 bytes, so a plain Instrument() plays and loops over the first
// half.
struct Instrument {
	// Byte offsets into the samples. A periodMod of 0 brings no new table, and the voice goes on
	// with the one it had.
	uint32 sample = 0, periodMod = 0, volumeMod = 0;
	uint16 envelope = 0, volume = 64;
	uint16 start = 0, length = 16, loopStart = 0, loopLength = 16;  // words
	uint16 periodModLoop = 0, periodModLength = 0, volumeModLoop = 0, volumeModLength = 0;
};

// A song and its instruments file. Instrument 0 and sequence and pattern 0
// are placeholders, as numbers 0 are control values in the data.
struct RjpSong {
	std::vector<Instrument> instruments = {Instrument()};
	// One envelope: from 0 up to 64 in 4 ticks, down to 32 in 8 ticks, and after a release down to
	// 0 in 10 ticks.
	std::vector<byte> envelopes = {0, 64, 4, 32, 8, 10};
	// An entry must have exactly four bytes, one sequence number a channel, because song() writes
	// the section size as the count times 4.
	std::vector<std::vector<byte>> subsongs = {{0, 0, 0, 0}};
	std::vector<std::vector<byte>> sequences = {{0, 0}};
	std::vector<std::vector<byte>> patterns = {{0x87}};
	std::vector<byte> samples;

	// After the two tags come seven sections, each led by its size in bytes: instruments,
	// envelopes, subsongs, sequence offsets, pattern offsets, sequence data and pattern data.
	ByteWriter song() const {
		ByteWriter w;
		w.tag("RJP1").tag("SMOD");
		// Three 32-bit and ten 16-bit fields make 12 + 20 = 32 bytes, so a field added to the loop
		// below has to change this factor too.
		w.be32((uint32)instruments.size() * 32);
		for (const Instrument &i : instruments) {
			w.be32(i.sample).be32(i.periodMod).be32(i.volumeMod).be16(i.envelope).be16(i.volume);
			w.be16(i.start).be16(i.length).be16(i.loopStart).be16(i.loopLength);
			w.be16(i.periodModLoop).be16(i.periodModLength).be16(i.volumeModLoop).be16(i.volumeModLength);
		}
		w.be32((uint32)envelopes.size()).raw(envelopes);
		w.be32((uint32)subsongs.size() * 4);
		for (const std::vector<byte> &s : subsongs)
			w.raw(s);
		// Each offset table must be written from the same lists, in the same order, as its data
		// section further down, or the numbers point into the wrong list.
		offsets(w, sequences);
		offsets(w, patterns);
		body(w, sequences);
		body(w, patterns);
		return w;
	}
	ByteWriter instrumentsFile() const {
		ByteWriter w;
		w.tag("RJP1").raw(samples);
		return w;
	}

private:
	// Offsets count from the start of the data section, without its size field. Lists of 2 and 3
	// bytes give a section size of 8 and the offsets 0 and 2.
	static void offsets(ByteWriter &w, const std::vector<std::vector<byte>> &lists) {
		w.be32((uint32)lists.size() * 4);
		uint32 offset = 0;
		for (const std::vector<byte> &l : lists) {
			w.be32(offset);
			offset += (uint32)l.size();
		}
	}
	// Joins the lists with nothing between them, so only the offsets tell where one begins. The
	// size goes in front of the data, hence the second writer that collects the bytes first.
	static void body(ByteWriter &w, const std::vector<std::vector<byte>> &lists) {
		ByteWriter all;
		for (const std::vector<byte> &l : lists)
			all.raw(l);
		w.be32((uint32)all.size()).raw(all.bytes());
	}
};

class Probe : public TestSupport::PaulaProbe<Rjp1> {
public:
	Probe() : TestSupport::PaulaProbe<Rjp1>(kRate, false) {}
};

struct Player {
	ByteWriter songFile, instFile;
	std::unique_ptr<Probe> probe;
	bool loaded = false;
	std::string warnings;

	Player(const RjpSong &s, int subsong) : songFile(s.song()), instFile(s.instrumentsFile()) {
		// Both streams end with the constructor, while the probe is ticked later by run, so load
		// has to take all it needs from them here.
		Common::MemoryReadStream song(songFile.data(), (uint32)songFile.size());
		Common::MemoryReadStream inst(instFile.data(), (uint32)instFile.size());
		probe.reset(new Probe());
		// Googletest allows one stderr capture at a time, so this one must be closed before
		// another can be opened.
		testing::internal::CaptureStderr();
		loaded = probe->load(&song, &inst);
		if (loaded)
			probe->startSong(subsong);
		warnings = testing::internal::GetCapturedStderr();
	}
	Probe *operator->() { return probe.get(); }

	// Voice v's period and volume after each of n ticks.
	std::vector<std::pair<int, int>> run(int n, int v = 0) { return probe->trace(n, v, warnings); }
};

// One channel playing sequence 1 with pattern 1.
RjpSong oneChannel(const std::vector<byte> &pattern) {
	RjpSong s;
	s.instruments.push_back(Instrument());
	s.subsongs.push_back({1, 0, 0, 0});
	s.sequences.push_back({1, 0, 0});
	s.patterns.push_back(pattern);
	// A square wave of four bytes at 90 and four at -90, so one cycle takes 8 bytes and the 64
	// bytes hold 8 cycles.
	for (int i = 0; i < 64; i++)
		s.samples.push_back((byte)((i / 4) % 2 ? -90 : 90));
	return s;
}

class Rjp1Test : public testing::Test {
protected:
	// A new fixture is made for each test, so each gets its own TestSystem, which outlives the
	// players made in the test body.
	TestSystem _system;
};

TEST_F(Rjp1Test, StepsLastSpeedTimesNoteLengthTicks) {
	// Speed 6, note length 4: notes 11 (856), 12 (226), 37 (nothing), 0 (453).
	Player p(oneChannel({0x83, 4, 0x84, 1, 0x16, 0x18, 0x4A, 0x00, 0x87}), 1);
	ASSERT_TRUE(p.loaded) << p.warnings;
	// A note byte is twice the note number: 0x16 is 22, note 11. Each note lasts 6 * 4 = 24 ticks,
	// so four take 96 and the extra tick reads the closing 0x87.
	std::vector<std::pair<int, int>> ticks = p.run(4 * 24 + 1);
	for (int t = 0; t < 24; t++)
		EXPECT_EQ(856, ticks[t].first) << t;
	// Spans two notes, as note 37 has no period and leaves the 226 of note 12 standing for
	// ticks[48] to ticks[71].
	for (int t = 24; t < 72; t++)
		EXPECT_EQ(226, ticks[t].first) << t;
	EXPECT_EQ(453, ticks[72].first);
	EXPECT_TRUE(p->voice(0).data != nullptr);
	EXPECT_EQ(32u, p->voice(0).length);
	EXPECT_EQ(32u, p->voice(0).lengthRepeat);
}

TEST_F(Rjp1Test, EnvelopeAttackDecayHoldAndRelease) {
	// Steps of 30 ticks; the release comes with the second step.
	Player p(oneChannel({0x82, 30, 0x83, 1, 0x84, 1, 0x16, 0x81, 0x87}), 1);
	std::vector<std::pair<int, int>> ticks = p.run(42);
	// At tick k of a phase of n ticks the volume is start + (end - start) * k / n, cut to a whole
	// number: the release gives 32 * 9 / 10 = 28 at k = 1. The last value before a phase's end
	// shows twice, since the tick that changes the phase computes no new one.
	const int expected[42] = {
		0, 16, 32, 48, 48,                        // attack, then the phase change keeps the volume
		64, 60, 56, 52, 48, 44, 40, 36, 36,       // decay to the sustain level
		32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32,  // hold
		32, 28, 25, 22, 19, 16, 12, 9, 6, 3, 3, 0,  // release over 10 ticks
	};
	for (int t = 0; t < 42; t++)
		EXPECT_EQ(expected[t], ticks[t].second) << "tick " << t + 1;
}

TEST_F(Rjp1Test, BaseVolumeScalesTheEnvelope) {
	RjpSong s = oneChannel({0x82, 30, 0x83, 1, 0x84, 1, 0x85, 32, 0x16, 0x87});
	Player p(s, 1);
	std::vector<std::pair<int, int>> ticks = p.run(6);
	// The envelope gives 16 on the second tick and 64 on the sixth; a base volume of 32 out of 64
	// halves both.
	EXPECT_EQ(8, ticks[1].second);
	EXPECT_EQ(32, ticks[5].second);
}

TEST_F(Rjp1Test, SubsongNumbersOutOfRangePlaySubsongOne) {
	// The table has entries 0 and 1, and 0 is the placeholder, so 1 is the one valid number. The 2
	// lies just past the end and the negative numbers try the lower bound.
	for (int subsong : {0, 2, 99, -1, -64}) {
		Player p(oneChannel({0x84, 1, 0x16, 0x87}), subsong);
		EXPECT_NE(std::string::npos, p.warnings.find("defaulting to 1")) << subsong;
		std::vector<std::pair<int, int>> ticks = p.run(2);
		EXPECT_EQ(856, ticks[1].first) << subsong;
	}
}

TEST_F(Rjp1Test, ModulationTablesAndPortamento) {
	// Speed 4 and note length 1 make steps of 4 ticks, and 0x87 fills a step without a new note.
	// The four steps are note 11 on instrument 1, instrument 1 again, instrument 2, and 0x86 with
	// its 3 ticks and a 32-bit 10.
	RjpSong s = oneChannel({0x82, 4, 0x83, 1, 0x84, 1, 0x16, 0x84, 1, 0x87, 0x84, 2, 0x87, 0x86, 3, 0, 0, 0, 10, 0x87});
	// Period table at byte 64: 0, 64, -64, 32, looping from word 1.
	s.samples.insert(s.samples.end(), {0, 64, 0xC0, 32});
	// The table sits right behind the 64 wave bytes. Its length and loop are in words: 2 words are
	// 4 bytes, and loop 1 is byte 2.
	s.instruments[1].periodMod = 64;
	s.instruments[1].periodModLength = 2;
	s.instruments[1].periodModLoop = 1;
	// Instrument 2 keeps that table (offset 0) with its own length.
	s.instruments.push_back(s.instruments[1]);
	s.instruments[2].periodMod = 0;
	s.instruments[2].periodModLength = 1;
	s.instruments[2].periodModLoop = 0;
	Player p(s, 1);
	std::vector<std::pair<int, int>> ticks = p.run(20);
	const int base = 856;
	// A positive table value lowers the period by half the amount, a negative one raises it by the
	// full amount. With 856, 64 gives 856 - 214 = 642, -64 gives 856 + 428 = 1284 and 32 gives
	// 749.
	auto mod = [base](int v) {
		int m = -(base * v / 128);
		return base + (m < 0 ? m / 2 : m);
	};
	// Table positions 0, 1, 2, 3, then the loop at 2, 3, ...
	std::vector<int> expected = {mod(0), mod(64), mod(-64), mod(32), mod(-64), mod(32), mod(-64), mod(32)};
	// Ticks 5..8: instrument 1 again keeps the position going.
	for (int t = 0; t < 8; t++)
		EXPECT_EQ(expected[t], ticks[t].first) << t;
	// Ticks 9..12: instrument 2 restarts at 0 in the old table, 2 bytes long.
	EXPECT_EQ(mod(0), ticks[8].first);
	EXPECT_EQ(mod(64), ticks[9].first);
	EXPECT_EQ(mod(0), ticks[10].first);
	// Ticks 13..: portamento of +10 a tick for 3 ticks on the modulated period.
	// The table keeps alternating under it.
	EXPECT_EQ(mod(0) + 10, ticks[12].first);
	EXPECT_EQ(mod(64) + 20, ticks[13].first);
	EXPECT_EQ(mod(0) + 30, ticks[14].first);
	// Two ticks after the slide's last step its 30 are still added, so the end of a slide does not
	// take the period back.
	EXPECT_EQ(mod(0) + 30, ticks[16].first);
}

TEST_F(Rjp1Test, SequenceControlCodes) {
	// Pattern 1 plays note 11, pattern 2 note 12, pattern 3 note 0, then each ends.
	struct Case {
		const char *name;
		// In a sequence, 0 starts a control code. 0, 0 ends the channel; 0, 0x80, n jumps to
		// sequence n; 0, n goes back n bytes, counted from the byte that holds n. In {1, 2, 0, 2}
		// that is from byte 3 to byte 1, so pattern 2 repeats.
		std::vector<std::vector<byte>> sequences;
		std::vector<int> periods;  // one a step; -1: the channel has ended
	} cases[] = {
		{"plays on", {{0, 0}, {1, 2, 3, 0, 0}}, {856, 226, 453, -1, -1}},
		{"repeats two back", {{0, 0}, {1, 2, 0, 2}}, {856, 226, 226, 226}},
		{"jumps to a sequence", {{0, 0}, {1, 0, 0x80, 2}, {3, 2, 0, 0}}, {856, 453, 226, -1}},
	};
	for (const Case &c : cases) {
		// The instrument and note length set here carry over into patterns 2 and 3, which have
		// neither. No speed is set, so it stays at 6 and each note takes 6 ticks.
		RjpSong s = oneChannel({0x83, 1, 0x84, 1, 0x16, 0x80});
		s.sequences = c.sequences;
		s.patterns.push_back({0x18, 0x80});
		s.patterns.push_back({0x00, 0x80});
		Player p(s, 1);
		std::vector<std::pair<int, int>> ticks = p.run((int)c.periods.size() * 6);
		int last = 0;
		for (size_t step = 0; step < c.periods.size(); step++) {
			int period = ticks[step * 6].first;
			// An ended channel's voice keeps what it had.
			int expected = c.periods[step] == -1 ? last : c.periods[step];
			EXPECT_EQ(expected, period) << c.name << " step " << step;
			last = period;
		}
		EXPECT_EQ("", p.warnings) << c.name;
	}
}

// None of these songs reaches a note, and the player has to give up on the channel with a message.
// A player that went on searching would never return from run. In "patterns that only end", 0, 3
// goes back from byte 4 to byte 1, round and round through patterns that are just an end code.
TEST_F(Rjp1Test, LoopsWithoutNotesEndTheChannel) {
	struct Case {
		const char *name;
		std::vector<std::vector<byte>> sequences;
		std::vector<byte> pattern;
	} cases[] = {
		{"sequence points at its own control code", {{0, 0}, {1, 0, 1}}, {0x80}},
		{"sequence jumps to itself", {{0, 0}, {1, 0, 0x80, 2}, {0, 0x80, 2}}, {0x80}},
		{"patterns that only end", {{0, 0}, {1, 1, 1, 0, 3}}, {0x80}},
		{"back past the start", {{0, 0}, {1, 0, 100}}, {0x80}},
		{"jump to a missing sequence", {{0, 0}, {1, 0, 0x80, 9}}, {0x80}},
		{"missing pattern", {{0, 0}, {1, 7}}, {0x80}},
		{"pattern runs off its section", {{0, 0}, {1}}, {0x82}},
	};
	for (const Case &c : cases) {
		RjpSong s = oneChannel(c.pattern);
		s.sequences = c.sequences;
		Player p(s, 1);
		ASSERT_TRUE(p.loaded) << c.name;
		p.run(30);
		EXPECT_NE(std::string::npos, p.warnings.find("Rjp1:")) << c.name << ": " << p.warnings;
	}
}

TEST_F(Rjp1Test, InstrumentsPointingOutsideTheirDataAreCutOrRefused) {
	struct Case {
		const char *name;
		Instrument instrument;
		bool refused;
	};
	Instrument past;
	past.sample = 100000;
	Instrument envelope;
	envelope.envelope = 200;
	Instrument longer;
	// Leaves 4 of the 64 bytes, while 5000 words ask for 10000.
	longer.sample = 60;
	longer.length = 5000;
	longer.loopStart = 1;
	longer.loopLength = 5000;
	Instrument loopOutside;
	loopOutside.loopStart = 4000;
	// Bad modulation tables do not cost the instrument its sample: one starts 2 bytes before the
	// end, the other far past it, and the note must still play.
	Instrument tables;
	tables.periodMod = 62;
	tables.periodModLength = 1000;
	tables.periodModLoop = 900;
	tables.volumeMod = 1000000;
	tables.volumeModLength = 4;
	std::vector<Case> cases = {
		{"sample past the data", past, true},
		{"envelope past its section", envelope, true},
		{"lengths past the data", longer, false},
		{"loop outside the data", loopOutside, false},
		{"modulation tables past the data", tables, false},
	};
	for (const Case &c : cases) {
		// The missing instrument 9 is selected after instrument 1 and must leave it in place. The
		// note therefore shows whether instrument 1 was accepted.
		RjpSong s = oneChannel({0x83, 1, 0x84, 1, 0x84, 9, 0x16, 0x87});
		s.instruments[1] = c.instrument;
		Player p(s, 1);
		std::vector<std::pair<int, int>> ticks = p.run(40);
		if (c.refused) {
			EXPECT_NE(std::string::npos, p.warnings.find("points outside")) << c.name;
			EXPECT_EQ(nullptr, p->voice(0).data) << c.name;
		} else {
			ASSERT_NE(nullptr, p->voice(0).data) << c.name;
			EXPECT_LE(p->voice(0).length, 64u - c.instrument.sample) << c.name;
		}
		EXPECT_NE(std::string::npos, p.warnings.find("instrument 9 of 2 is missing")) << c.name;
	}
}

TEST_F(Rjp1Test, DamagedFilesAreRefused) {
	RjpSong s = oneChannel({0x84, 1, 0x16, 0x87});
	ByteWriter song = s.song(), inst = s.instrumentsFile();
	struct Case {
		const char *name;
		std::vector<byte> song, inst;
	};
	std::vector<Case> cases;
	ByteWriter badTag = song;
	// Byte 4 is the S of the second tag.
	badTag.bytes()[4] = 'X';
	cases.push_back({"song tag", badTag.bytes(), inst.bytes()});
	ByteWriter badInst = inst;
	badInst.bytes()[0] = 'X';
	cases.push_back({"instruments tag", song.bytes(), badInst.bytes()});
	ByteWriter huge = song;
	// The size of the instrument section follows the 8 tag bytes.
	huge.patchBE32(8, 0xFFFFFFF0);
	cases.push_back({"huge section", huge.bytes(), inst.bytes()});
	// Keeps the 12 bytes up to the instrument size and 28 of the 64 bytes it announces.
	std::vector<byte> cut(song.bytes().begin(), song.bytes().begin() + 40);
	cases.push_back({"cut song", cut, inst.bytes()});
	cases.push_back({"empty instruments", song.bytes(), {}});
	for (Case &c : cases) {
		Common::MemoryReadStream songIn(c.song.data(), (uint32)c.song.size());
		Common::MemoryReadStream instIn(c.inst.data(), (uint32)c.inst.size());
		testing::internal::CaptureStderr();
		Audio::AudioStream *stream = Audio::makeRjp1Stream(&songIn, &instIn, 1, kRate, true);
		std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(nullptr, stream) << c.name;
		EXPECT_NE(std::string::npos, warnings.find("Rjp1::load")) << c.name << ": " << warnings;
		// Null when the test passes, and delete does nothing then; it matters after a failed
		// expectation.
		delete stream;
	}
}

TEST_F(Rjp1Test, StreamPlaysTheSampleAtTheNotePitch) {
	// One note of 100 * 6 = 600 ticks, so no other note disturbs the count.
	RjpSong s = oneChannel({0x83, 100, 0x84, 1, 0x2E, 0x87});  // note 23: period 428
	ByteWriter song = s.song(), inst = s.instrumentsFile();
	Common::MemoryReadStream songIn(song.data(), (uint32)song.size());
	Common::MemoryReadStream instIn(inst.data(), (uint32)inst.size());
	std::unique_ptr<Audio::AudioStream> stream(Audio::makeRjp1Stream(&songIn, &instIn, 1, kRate, false));
	ASSERT_TRUE(stream);
	EXPECT_FALSE(stream->endOfStream());
	std::vector<int16> out(kRate);
	EXPECT_EQ(kRate, stream->readSamples(out.data(), kRate));
	int crossings = 0;
	// The first tenth of a second is left out because the envelope starts at volume 0. The signs
	// are compared between neighbours, so out has to hold a single channel.
	for (size_t i = kRate / 10 + 1; i < out.size(); i++)
		if ((out[i - 1] < 0) != (out[i] < 0))
			crossings++;
	// 8 samples a cycle in the loop.
	double freq = crossings / 2.0 * kRate / (out.size() - kRate / 10);
	// 3546894.6 / 428 is about 8287 sample bytes a second, and 8 bytes a cycle make that about
	// 1036 Hz. A cycle has two sign changes, hence the division by 2 above.
	EXPECT_NEAR(3546894.6 / 428 / 8, freq, 10.0);
}

} // End of anonymous namespace
