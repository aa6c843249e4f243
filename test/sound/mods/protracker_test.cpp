/*
 * Builds small four-channel modules in memory, plays them through the Protracker player and
 * compares the period and volume of its voices after each tick. A builder turns sparse cells into
 * the bytes of a module, a wrapper loads them and keeps the warnings from loading, and a probe
 * reads just enough frames to move playback on by a tick. Song flow is followed by giving each row
 * its own period, so that a voice's period tells which row is playing. Standard error can have one
 * capture at a time, so the wrapper ends its own before a test starts another for playback.
 */
#include "sound/mods/protracker.h"

#include "common/stream.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Modules;

namespace {

const int kRate = 22050;
// 441 frames, the length of a tick at the default tempo of 125, which gives 50 ticks a second.
const int kTickFrames = kRate / 50;

// The header stores lengths and loop points in words of two bytes. An odd data size would be
// rounded down there while all its bytes were still written, and every later sample would be read
// from the wrong place.
struct ModSample {
	std::vector<byte> data;  // even length
	byte finetune = 0, volume = 64;
	uint16 repeatStart = 0, repeatLength = 0;  // bytes
};

// Period and effect have 12 bits each in the file. The top digit of the effect is the command and
// the other two its parameter: 0xF07 is command F with 07.
struct Cell {
	byte sample;
	uint16 period;
	uint16 effect;
};

// A module of the given samples, positions and cells (pattern, row, channel).
struct ModBuilder {
	std::vector<ModSample> samples;
	std::vector<byte> positions = {0};
	// To get a 0 into the file, positions must be empty as well, since a 0 here is replaced by
	// their number.
	byte songlen = 0;  // 0: the number of positions
	const char *tag = "M.K.";
	std::map<std::tuple<int, int, int>, Cell> cells;

	// A second call for the same cell replaces it whole, so a test marks all rows first and then
	// sets its special cells.
	void set(int pattern, int row, int channel, Cell c) { cells[std::make_tuple(pattern, row, channel)] = c; }

	// Writes the title, 31 sample headers, song length, 128 positions, tag, patterns and sample
	// data in that order. The patterns start at byte 1084 and take 1024 bytes each.
	ByteWriter build() const {
		ByteWriter w;
		w.text("test song", 20);
		for (int i = 0; i < 31; i++) {
			ModSample s = i < (int)samples.size() ? samples[i] : ModSample();
			if (i >= (int)samples.size())
				s.volume = 0;
			w.text("sample", 22).be16((uint16)(s.data.size() / 2)).u8(s.finetune).u8(s.volume);
			w.be16(s.repeatStart / 2).be16(s.repeatLength / 2);
		}
		w.u8(songlen ? songlen : (byte)positions.size()).u8(127);
		// The number of patterns written follows from the highest one in the position table. Cells
		// set in a pattern above that are silently left out.
		int maxPattern = 0;
		for (int i = 0; i < 128; i++) {
			byte p = i < (int)positions.size() ? positions[i] : 0;
			w.u8(p);
			maxPattern = std::max<int>(maxPattern, p);
		}
		w.tag(tag);
		for (int p = 0; p <= maxPattern; p++) {
			for (int r = 0; r < 64; r++) {
				for (int ch = 0; ch < 4; ch++) {
					auto it = cells.find(std::make_tuple(p, r, ch));
					Cell c = it == cells.end() ? Cell{0, 0, 0} : it->second;
					// The sample number is split over the first and third byte. Sample 0x3F with
					// period 428 (0x1AC) and no effect becomes 31 AC F0 00.
					w.u8((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)).u8(c.period & 0xFF);
					w.u8(((c.sample & 0x0F) << 4) | ((c.effect >> 8) & 0x0F)).u8(c.effect & 0xFF);
				}
			}
		}
		for (const ModSample &s : samples)
			w.raw(s.data);
		return w;
	}
};

// The player with its voices in view, stepped one tick at a time.
class Probe : public ProtrackerStream {
public:
	Probe(Common::ReadStream &in, bool stereo = false) : ProtrackerStream(in, kRate, stereo) {}

	const Voice &voice(int i) const { return _voices[i]; }
	int interruptPeriod() const { return _interruptPeriod; }

	// Produces the frames up to and including the next interrupt's pass.
	std::vector<int16> tick() {
		// A remainder of 0 asks for a whole period. The size is fixed before reading, so a tempo
		// command met in this tick changes the size of the next buffer, not of this one. It counts
		// frames, which equals samples in mono only, the mode the tests here use.
		std::vector<int16> out(_interruptPeriod - (_framesSinceInterrupt % _interruptPeriod));
		readSamples(out.data(), (int)out.size());
		return out;
	}
};

// The members stand in order of dependence: the stream is built on the bytes of the file and the
// probe on the stream. They are destroyed the other way round, so nothing outlives what it was
// built on.
struct Player {
	ByteWriter file;
	std::unique_ptr<Common::MemoryReadStream> in;
	std::unique_ptr<Probe> probe;
	std::string warnings;

	explicit Player(const ModBuilder &b) : file(b.build()) {
		in.reset(new Common::MemoryReadStream(file.data(), (uint32)file.size()));
		// The module is parsed in the probe's constructor, so this capture holds the warnings from
		// loading and none from playback.
		testing::internal::CaptureStderr();
		probe.reset(new Probe(*in));
		warnings = testing::internal::GetCapturedStderr();
	}
	Probe &operator*() { return *probe; }
	Probe *operator->() { return probe.get(); }

	// Voice 0's period after each of the next n ticks.
	std::vector<int> periods(int n, int voice = 0) {
		std::vector<int> out;
		for (int i = 0; i < n; i++) {
			probe->tick();
			out.push_back(probe->voice(voice).period);
		}
		return out;
	}
};

// Eight bytes of 100 and eight of -100 make a cycle of 16. A length that is a multiple of 16 loops
// without a break in the wave.
std::vector<byte> squareWave(size_t n) {
	std::vector<byte> v(n);
	for (size_t i = 0; i < n; i++)
		v[i] = (byte)((i / 8) % 2 ? -100 : 100);
	return v;
}

// The period that marks pattern p, row r in the flow tests.
uint16 marker(int pattern, int row) {
	// The 64 rows of a pattern keep the ranges of two patterns apart: pattern 1, row 12 gives 276.
	// The highest marker used, for pattern 3, row 63, is 455 and fits the 12 bits of a cell.
	return (uint16)(200 + pattern * 64 + row);
}

// Every row of channel 0 carries its marker period.
void markRows(ModBuilder &b, int patterns) {
	for (int p = 0; p < patterns; p++)
		for (int r = 0; r < 64; r++)
			b.set(p, r, 0, Cell{0, marker(p, r), 0});
}

// Voice 0's period and volume after each tick, as far as each list goes.
void expectVoiceZero(Player &p, const char *name, const std::vector<int> &periods, const std::vector<int> &volumes) {
	// An empty list checks nothing, and the longer list sets the number of ticks.
	for (size_t t = 0; t < std::max(periods.size(), volumes.size()); t++) {
		p->tick();
		if (t < periods.size()) {
			EXPECT_EQ(periods[t], p->voice(0).period) << name << " tick " << t;
		}
		if (t < volumes.size()) {
			EXPECT_EQ(volumes[t], p->voice(0).volume) << name << " tick " << t;
		}
	}
}

class ProtrackerTest : public testing::Test {
protected:
	TestSystem _system;
};

TEST_F(ProtrackerTest, PeriodTablesAndNotes) {
	// Twelve notes up halve the period: 1712, 856, 428. Finetunes 8 to 15 are the negative ones,
	// and 8 lies a whole semitone down, so its note 1 has the period of note 0 without finetune.
	// Values past the table are held at its edge: note 200 gives the 56 of note 59, and finetune
	// 99 counts as 15.
	struct Case {
		byte note, finetune;
		int period;
	} cases[] = {
		{0, 0, 1712}, {12, 0, 856}, {24, 0, 428}, {47, 0, 113}, {48, 0, 107}, {59, 0, 56},
		{0, 8, 1814}, {1, 8, 1712}, {0, 15, 1724}, {1, 15, 1628}, {200, 0, 56}, {12, 99, 862},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.period, Module::noteToPeriod(c.note, c.finetune)) << (int)c.note << " " << (int)c.finetune;

	// The way back accepts periods that are not in the table: 430 still gives note 24, while 415
	// gives 25. Periods beyond either end give the last note there, so 10 becomes 59 and 5000
	// becomes 0.
	struct Back {
		int period;
		byte finetune, note;
	} backs[] = {
		{1712, 0, 0}, {428, 0, 24}, {430, 0, 24}, {415, 0, 25}, {113, 0, 47}, {10, 0, 59}, {5000, 0, 0}, {907, 8, 12},
	};
	for (const Back &b : backs)
		EXPECT_EQ(b.note, Module::periodToNote(b.period, b.finetune)) << b.period;
}

TEST_F(ProtrackerTest, RowsAdvanceEverySpeedTicksAtFiftyTicksASecond) {
	ModBuilder b;
	b.samples.push_back({squareWave(64), 0, 40, 0, 64});
	markRows(b, 1);
	// Replaces the marked cell of row 0 by one with the same period and a sample, so the voice
	// also gets the sample's volume and loop.
	b.set(0, 0, 0, Cell{1, marker(0, 0), 0});
	Player p(b);
	ASSERT_TRUE(p->loaded()) << p.warnings;
	EXPECT_EQ("", p.warnings);
	EXPECT_EQ(kTickFrames, p->interruptPeriod());
	EXPECT_FALSE(p->endOfData());
	EXPECT_TRUE(p->isStereo() == false);
	// At the default speed of 6, ticks 0 to 5 play row 0, 6 to 11 row 1, and tick 12 opens row 2.
	std::vector<int> periods = p.periods(13);
	for (int t = 0; t < 13; t++)
		EXPECT_EQ(marker(0, t / 6), periods[t]) << t;
	EXPECT_EQ(40, p->voice(0).volume);
	EXPECT_EQ(64u, p->voice(0).lengthRepeat);
}

// The break parameter is read as two decimal digits: D12 goes to row 12 of the next position. D70
// would be row 70, past the 64 rows, and playback goes on at row 0 of the position after the next.
// Jump BC8 asks for position 200 and lands on position 0. E62 repeats the rows since E60 twice
// more, which makes three passes.
TEST_F(ProtrackerTest, SongFlowCommands) {
	struct Case {
		const char *name;
		int patterns;
		std::vector<byte> positions;
		// The effects sit on channel 1 so that the markers on channel 0 stay whole. Parameters of
		// F below 0x20 set the speed and others the tempo: F07 is speed 7, F7D is tempo 125.
		std::vector<std::tuple<int, int, uint16>> effects;  // pattern, row, effect on channel 1
		std::vector<std::pair<int, int>> visits;             // (pattern, row) of each row played
		int ticksPerRow;
	} cases[] = {
		{"speed 7", 1, {0}, {std::make_tuple(0, 0, 0xF07)}, {{0, 0}, {0, 1}, {0, 2}}, 7},
		{"tempo 125 keeps 50 ticks", 1, {0}, {std::make_tuple(0, 0, 0xF7D)}, {{0, 0}, {0, 1}}, 6},
		{"speed 0 is ignored", 1, {0}, {std::make_tuple(0, 0, 0xF00)}, {{0, 0}, {0, 1}}, 6},
		{"break to row 12", 2, {0, 1}, {std::make_tuple(0, 1, 0xD12)}, {{0, 0}, {0, 1}, {1, 12}, {1, 13}}, 6},
		{"break past the pattern", 3, {0, 1, 2}, {std::make_tuple(0, 0, 0xD70)}, {{0, 0}, {2, 0}, {2, 1}}, 6},
		{"jump to position 3", 4, {0, 1, 2, 3}, {std::make_tuple(0, 1, 0xB03)}, {{0, 0}, {0, 1}, {3, 0}, {3, 1}}, 6},
		{"jump past the table", 2, {0, 1}, {std::make_tuple(0, 1, 0xBC8)}, {{0, 0}, {0, 1}, {0, 0}, {0, 1}}, 6},
		{"jump to itself", 1, {0}, {std::make_tuple(0, 1, 0xB00)}, {{0, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}}, 6},
		{"pattern loop three times", 1, {0},
		 {std::make_tuple(0, 1, 0xE60), std::make_tuple(0, 2, 0xE62)},
		 {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}}, 6},
		{"song wraps", 2, {1, 0}, {std::make_tuple(1, 0, 0xD00), std::make_tuple(0, 0, 0xD00)},
		 {{1, 0}, {0, 0}, {1, 0}}, 6},
	};
	for (const Case &c : cases) {
		ModBuilder b;
		b.positions = c.positions;
		markRows(b, c.patterns);
		for (auto &e : c.effects)
			b.set(std::get<0>(e), std::get<1>(e), 1, Cell{0, 0, std::get<2>(e)});
		Player p(b);
		ASSERT_TRUE(p->loaded()) << c.name;
		std::vector<int> periods = p.periods((int)c.visits.size() * c.ticksPerRow);
		for (size_t v = 0; v < c.visits.size(); v++)
			for (int t = 0; t < c.ticksPerRow; t++)
				ASSERT_EQ(marker(c.visits[v].first, c.visits[v].second), periods[v * c.ticksPerRow + t])
					<< c.name << ": row " << v << " tick " << t;
		// None of the commands in the table may change the tick length. Tempo 125 works out at
		// 22050 / (125 * 0.4) = 441 frames, the default.
		EXPECT_EQ(kTickFrames, p->interruptPeriod()) << c.name;
	}
}

TEST_F(ProtrackerTest, TempoAndRowDelay) {
	ModBuilder b;
	markRows(b, 1);
	b.set(0, 0, 1, Cell{0, 0, 0xF96});
	b.set(0, 1, 1, Cell{0, 0, 0xEE2});
	Player p(b);
	p->tick();
	// 0xF96 sets tempo 150, or 60 ticks a second: 22050 / 60 is 367.5, cut down to 367 frames.
	EXPECT_EQ((int)(kRate / (150 * 0.4)), p->interruptPeriod());
	// Row 0 has 5 ticks left after the one above. EE2 plays row 1 for its own time and two more, 3
	// * 6 = 18 ticks, and the last tick shows that row 2 follows.
	std::vector<int> periods = p.periods(5 + 18 + 1);
	for (int t = 0; t < 5; t++)
		EXPECT_EQ(marker(0, 0), periods[t]);
	for (int t = 5; t < 23; t++)
		EXPECT_EQ(marker(0, 1), periods[t]) << t;
	EXPECT_EQ(marker(0, 2), periods[23]);
}

// Entries 0 to 5 of each list belong to row 0 and entry 6 is the first tick of row 1. Slides leave
// the first tick alone: 105 takes 5 off in each of the five others, 428 down to 403. The fine
// slides act on the first tick and no other, so E13 gives 425 at once and keeps it. Tone
// portamento stops at its target: 408 less 10 would be 398, but the voice stays at 400.
TEST_F(ProtrackerTest, EffectsOverTheTicksOfARow) {
	const int c3 = 428;  // note 24
	struct Case {
		const char *name;
		Cell first;             // row 0, channel 0
		Cell second;            // row 1, channel 0
		std::vector<int> periods;  // voice 0 after ticks 1..
		// Volume is held between 0 and 64: A20 goes from 60 to 62 to 64 and stays, and EB5 takes 2
		// to 0. With ED3 the volume remains 0 for three ticks, until the delayed note starts.
		std::vector<int> volumes;
	} cases[] = {
		{"arpeggio 047", {1, (uint16)c3, 0x047}, {0, 0, 0},
		 {428, 428, 285, 428, 339, 285, 428}, {}},
		{"slide up", {1, (uint16)c3, 0x105}, {0, 0, 0}, {428, 423, 418, 413, 408, 403, 403}, {}},
		{"slide down", {1, (uint16)c3, 0x210}, {0, 0, 0}, {428, 444, 460, 476, 492, 508}, {}},
		{"tone portamento", {1, (uint16)c3, 0}, {0, 400, 0x30A},
		 {428, 428, 428, 428, 428, 428, 428, 418, 408, 400, 400}, {}},
		{"vibrato", {1, (uint16)c3, 0x448}, {0, 0, 0},
		 // depth 8: 0, then table[4], table[8], ... times 8 / 128
		 {428, 428 + 0, 428 + 97 * 8 / 128, 428 + 180 * 8 / 128, 428 + 235 * 8 / 128, 428 + 255 * 8 / 128, 428}, {}},
		{"fine slides", {1, (uint16)c3, 0xE13}, {0, 0, 0xE27}, {425, 425, 425, 425, 425, 425, 432}, {}},
		{"volume slide down", {1, (uint16)c3, 0xA04}, {0, 0, 0}, {}, {64, 60, 56, 52, 48, 44, 44}},
		{"volume slide up is capped", {1, (uint16)c3, 0xC3C}, {0, 0, 0xA20}, {}, {60, 60, 60, 60, 60, 60, 60, 62, 64, 64}},
		{"set volume and fine volume", {1, (uint16)c3, 0xC20}, {0, 0, 0xEA5}, {}, {32, 32, 32, 32, 32, 32, 37}},
		{"fine volume down stops at 0", {1, (uint16)c3, 0xC02}, {0, 0, 0xEB5}, {}, {2, 2, 2, 2, 2, 2, 0}},
		{"note delay", {1, (uint16)c3, 0xED3}, {0, 0, 0}, {}, {0, 0, 0, 64, 64, 64}},
	};
	for (const Case &c : cases) {
		ModBuilder b;
		b.samples.push_back({squareWave(64), 0, 64, 0, 64});
		b.set(0, 0, 0, c.first);
		b.set(0, 1, 0, c.second);
		Player p(b);
		expectVoiceZero(p, c.name, c.periods, c.volumes);
	}
}

// Cells hold periods without finetune. 428 stands for note 24, and the voice then gets that note's
// period under the finetune in force: 425 for finetune 1 and 453 for finetune 8.
TEST_F(ProtrackerTest, FinetunesAndSlidesCombinedWithVolume) {
	struct Case {
		const char *name;
		byte finetune;            // of sample 1
		std::vector<Cell> rows;   // rows 0.. of channel 0
		// In the vibrato case, five ticks at speed 4 bring row 0 to position 20. Entry 6, the
		// first tick of row 1, is therefore 428 + 235 * 8 / 128 = 442 and not the plain 428.
		std::vector<int> periods; // voice 0 after ticks 1..
		std::vector<int> volumes;
	} cases[] = {
		// Finetune 1 plays note 24 from its own row of the table.
		{"sample finetune", 1, {{1, 428, 0}}, {425, 425}, {}},
		// E51 sets the track's finetune and the sample's: the next note of
		// that sample keeps it.
		{"E5 sets the finetune", 0, {{1, 428, 0xE51}, {1, 428, 0}}, {425, 425, 425, 425, 425, 425, 425}, {}},
		{"E58 is finetune -8", 0, {{1, 428, 0xE58}}, {453}, {}},
		// The portamento of row 1 goes on in row 2, at its first tick too,
		// with the volume sliding down by 2.
		{"tone portamento and volume slide", 0, {{1, 428, 0}, {0, 300, 0x302}, {0, 0, 0x502}},
		 {428, 428, 428, 428, 428, 428, 428, 426, 424, 422, 420, 418, 416, 414},
		 {64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 62, 60}},
		// Depth 8, speed 4: the vibrato of row 0 goes on in row 1 from
		// position 20, at its first tick too.
		{"vibrato and volume slide", 0, {{1, 428, 0x448}, {0, 0, 0x601}},
		 {428, 428, 428 + 97 * 8 / 128, 428 + 180 * 8 / 128, 428 + 235 * 8 / 128, 428 + 255 * 8 / 128,
		  428 + 235 * 8 / 128, 428 + 180 * 8 / 128},
		 {64, 64, 64, 64, 64, 64, 63, 62}},
	};
	for (const Case &c : cases) {
		ModBuilder b;
		b.samples.push_back({squareWave(64), c.finetune, 64, 0, 64});
		for (size_t r = 0; r < c.rows.size(); r++)
			b.set(0, (int)r, 0, c.rows[r]);
		Player p(b);
		expectVoiceZero(p, c.name, c.periods, c.volumes);
	}
}

TEST_F(ProtrackerTest, UnimplementedEffectsWarnOncePerRow) {
	ModBuilder b;
	b.samples.push_back({squareWave(64), 0, 64, 0, 64});
	b.set(0, 0, 0, Cell{1, 428, 0x712});
	b.set(0, 0, 1, Cell{0, 0, 0xE31});
	b.set(0, 1, 2, Cell{0, 0, 0x8FF});
	Player p(b);
	// Six ticks are one row, so each capture holds the warnings of exactly one row. A warning
	// given on every tick would show up as six.
	testing::internal::CaptureStderr();
	p.periods(6);
	const std::string firstRow = testing::internal::GetCapturedStderr();
	testing::internal::CaptureStderr();
	p.periods(6);
	const std::string secondRow = testing::internal::GetCapturedStderr();

	auto count = [](const std::string &text, const std::string &what) {
		int n = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			n++;
		return n;
	};
	// The total is checked along with each effect by name: 2 in all, with one for 712 and one for
	// E31, leaves no room for a third or a repeat.
	EXPECT_EQ(2, count(firstRow, "Unimplemented effect")) << firstRow;
	EXPECT_EQ(1, count(firstRow, "Unimplemented effect 712"));
	EXPECT_EQ(1, count(firstRow, "Unimplemented effect E31"));
	EXPECT_EQ(1, count(secondRow, "Unimplemented effect")) << secondRow;
	EXPECT_EQ(1, count(secondRow, "Unimplemented effect 8FF"));
	// Playback goes on: the note of row 0 still sounds.
	EXPECT_EQ(428, p->voice(0).period);
}

TEST_F(ProtrackerTest, SampleAndNoteStartTheVoice) {
	ModBuilder b;
	// The sample must last until row 3, as it has no loop. A tick moves about 166 bytes at period
	// 428 and 331 at 214, so 12 ticks of the one and 6 of the other use 3978 of the 4000 bytes.
	b.samples.push_back({squareWave(4000), 0, 50, 0, 0});
	b.samples.push_back({{}, 0, 64, 0, 0});
	b.set(0, 0, 0, Cell{1, 428, 0});
	// Row 1: the sample number alone restarts the sample where the voice is.
	b.set(0, 1, 0, Cell{1, 0, 0});
	// Row 2: a note alone changes the pitch of the playing sample.
	b.set(0, 2, 0, Cell{0, 214, 0});
	// Row 3: sample offset 0x08 * 256.
	b.set(0, 3, 0, Cell{1, 428, 0x908});
	// Channel 1: a zero-length sample stays silent.
	b.set(0, 0, 1, Cell{2, 428, 0});
	Player p(b);
	p.periods(6);
	double before = p->voice(0).offset;
	EXPECT_GT(before, 0);
	EXPECT_EQ(nullptr, p->voice(1).data);
	p->tick();
	// After six ticks the voice is near byte 994 and one more tick takes it to about 1160. Had the
	// sample number sent it back to the start, it would be near 166.
	EXPECT_NEAR(before + kTickFrames * 3546894.6 / 428 / kRate, p->voice(0).offset, 1.0);
	p.periods(5);
	before = p->voice(0).offset;
	p->tick();
	EXPECT_EQ(214, p->voice(0).period);
	// The offset must keep growing from where it was; a note that started the sample anew would
	// put it below the earlier value.
	EXPECT_GT(p->voice(0).offset, before);
	p.periods(5);
	p->tick();
	// Parameter 08 starts the sample at byte 2048, and this tick has already played about 166
	// bytes from there.
	EXPECT_NEAR(0x800 + kTickFrames * 3546894.6 / 428 / kRate, p->voice(0).offset, 1.0);
}

TEST_F(ProtrackerTest, PlaysASquareWaveAtItsPitch) {
	ModBuilder b;
	// 16 samples a cycle, looped: at period 428 that is 8287.6 / 16 Hz.
	b.samples.push_back({squareWave(32), 0, 64, 0, 32});
	b.set(0, 0, 0, Cell{1, 428, 0});
	Player p(b);
	std::vector<int16> out;
	for (int t = 0; t < 50; t++) {
		std::vector<int16> more = p->tick();
		out.insert(out.end(), more.begin(), more.end());
	}
	int crossings = 0;
	for (size_t i = 1; i < out.size(); i++)
		if ((out[i - 1] < 0) != (out[i] < 0))
			crossings++;
	// A cycle crosses zero twice, and 50 ticks of 441 frames are one second, so half the crossings
	// are the pitch: about 518 Hz. The margin of 5 Hz allows for cycles cut off at the ends.
	double freq = crossings / 2.0 * kRate / out.size();
	EXPECT_NEAR(3546894.6 / 428 / 16, freq, 5.0);
	EXPECT_EQ(64 * 100, *std::max_element(out.begin(), out.end()));
}

TEST_F(ProtrackerTest, DamagedModulesStayInsideTheirData) {
	struct Case {
		const char *name;
		ModBuilder builder;
		const char *warning;
	};
	std::vector<Case> cases;
	{
		ModBuilder b;
		b.samples.push_back({squareWave(64), 0, 64, 0, 0});
		// The two nibbles of a cell can hold numbers up to 255, but a module has just 31 samples.
		// 0x3F is 63.
		b.set(0, 0, 0, Cell{0x3F, 428, 0});
		b.set(0, 1, 0, Cell{1, 428, 0x800});
		cases.push_back({"sample number 63 and effect 8", b, "sample numbers above 31"});
	}
	{
		ModBuilder b;
		// The loop would run from byte 40 to 240 in a sample of 64 bytes, and the finetune is
		// above the highest valid value, 15.
		b.samples.push_back({squareWave(64), 0x1F, 64, 40, 200});
		b.set(0, 0, 0, Cell{1, 428, 0});
		cases.push_back({"loop past the sample, finetune 31", b, "loop of sample 1 lies outside"});
	}
	{
		ModBuilder b;
		b.songlen = 0;
		// With no positions the length byte comes out as 0, while the table is still written with
		// 128 zeros, so pattern 0 exists. The break in row 0 then makes the player look for a next
		// position straight away.
		b.positions = {};
		b.set(0, 0, 1, Cell{0, 0, 0xD00});
		cases.push_back({"song length 0", b, "song length 0"});
	}
	{
		ModBuilder b;
		// More positions than the 128 the table has room for.
		b.songlen = 200;
		cases.push_back({"song length 200", b, "song length 200"});
	}
	for (Case &c : cases) {
		Player p(c.builder);
		EXPECT_TRUE(p->loaded()) << c.name;
		EXPECT_NE(std::string::npos, p.warnings.find(c.warning)) << c.name << ": " << p.warnings;
		// The 200 ticks have to run to their end, which covers about 33 rows at speed 6. Warnings
		// given on the way, such as the one for effect 8, are caught and dropped.
		testing::internal::CaptureStderr();
		for (int t = 0; t < 200; t++)
			p->tick();
		testing::internal::GetCapturedStderr();
	}
}

TEST_F(ProtrackerTest, WrongTagOrShortFileGivesNull) {
	ModBuilder b;
	b.tag = "FLT4";
	ByteWriter file = b.build();
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	testing::internal::CaptureStderr();
	Audio::AudioStream *s = makeProtrackerStream(&in, kRate, true);
	std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_EQ(nullptr, s);
	EXPECT_NE(std::string::npos, warnings.find("Expected 'M.K.' in protracker module")) << warnings;

	// 100 bytes end inside the third sample header, well before the tag.
	Common::MemoryReadStream empty(file.data(), 100);
	testing::internal::CaptureStderr();
	s = makeProtrackerStream(&empty, kRate, true);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(nullptr, s);
}

TEST_F(ProtrackerTest, TruncatedSamplesAndTrailingBytes) {
	ModBuilder b;
	b.samples.push_back({squareWave(1000), 0, 64, 0, 1000});
	b.set(0, 0, 0, Cell{1, 428, 0});
	ByteWriter file = b.build();
	struct Case {
		size_t size;
		bool trailing;
		const char *warning;
	} cases[] = {{file.size() - 900, false, nullptr}, {file.size(), true, "Expected EOS on module stream"}};
	for (const Case &c : cases) {
		ByteWriter f = file;
		f.bytes().resize(c.size);
		if (c.trailing)
			f.u8(0);
		Common::MemoryReadStream in(f.data(), (uint32)f.size());
		testing::internal::CaptureStderr();
		// The caller owns the stream that is returned, so it is deleted at the end of each round.
		std::unique_ptr<Audio::AudioStream> s(makeProtrackerStream(&in, kRate, false));
		std::string warnings = testing::internal::GetCapturedStderr();
		ASSERT_TRUE(s);
		if (c.warning) {
			EXPECT_NE(std::string::npos, warnings.find(c.warning));
		}
		std::vector<int16> out(kRate);
		EXPECT_EQ(kRate, s->readSamples(out.data(), kRate));
		// A module starts over at its end, so the stream does not end after a second of sound.
		EXPECT_FALSE(s->endOfStream());
	}
}

// The four per-channel records of the player are its _tracks.
class TrackNameProbe : public ProtrackerStream {
public:
	// This overload takes part only if the expression on _tracks compiles; otherwise it drops out
	// and the one below is chosen. The class has to derive from the player to be allowed to name
	// its inner members, and T has to be a template parameter for a missing name to be a failed
	// substitution instead of a compile error.
	template <class T>
	static auto check(int) -> decltype((void)std::declval<T &>()._tracks[3].slideTarget, std::true_type());
	// The ellipsis is the weakest match, so for the argument 0 the int overload wins whenever it
	// exists. No body is needed, as the call is never evaluated.
	template <class T>
	static std::false_type check(...);
	// The answer is fixed at compile time but handed out as a value, so a missing name fails one
	// test and the rest of the file still builds.
	static bool hasTracks() { return decltype(check<TrackNameProbe>(0))::value; }
};

TEST_F(ProtrackerTest, TheChannelRecordsGoByTheirOwnName) {
	EXPECT_TRUE(TrackNameProbe::hasTracks()) << "the player declares no _tracks";
}

} // End of anonymous namespace
