#include "sound/mods/infogrames.h"

#include "common/stream.h"
#include "test/support/byte_writer.h"
#include "test/support/infogrames_writer.h"
#include "test/support/paula_probe.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using Audio::Infogrames;
using TestSupport::BankSample;
using TestSupport::Score;
using TestSupport::bankFile;

namespace {

const int kRate = 22050;
const int kTick = 441;

class Probe : public TestSupport::PaulaProbe<Infogrames> {
public:
	explicit Probe(Instruments &ins) : TestSupport::PaulaProbe<Infogrames>(ins, false, kRate, kTick) {}
	void setRepeatCount(int32 n) { _repeatCount = n; }
};

struct Player {
	Infogrames::Instruments bank;
	ByteWriter file;
	std::unique_ptr<Probe> probe;
	bool loaded = false;
	std::string warnings;

	explicit Player(const Score &s) : file(s.build()) {
		ByteWriter b = bankFile({{std::vector<byte>(64, 50), 0, 32, 32}, {std::vector<byte>(32, 100), 16, 16, 8}});
		Common::MemoryReadStream bankIn(b.data(), (uint32)b.size());
		EXPECT_TRUE(bank.load(bankIn));
		probe.reset(new Probe(bank));
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		loaded = probe->load(in);
	}
	Probe *operator->() { return probe.get(); }

	// Voice v's period and volume after each of n ticks.
	std::vector<std::pair<int, int>> run(int n, int v = 0) { return probe->trace(n, v, warnings); }
};

// Volume envelope: first byte, then four phases of {steps, delta, ticks}.
std::vector<byte> envelope(byte first, std::vector<byte> phases) {
	std::vector<byte> e(13, 0);
	e[0] = first;
	std::copy_n(phases.begin(), std::min<size_t>(phases.size(), 12), e.begin() + 1);
	return e;
}

class InfogramesTest : public testing::Test {
protected:
	TestSystem _system;
};

TEST_F(InfogramesTest, BankSamplesAndTheirLimits) {
	struct Case {
		const char *name;
		ByteWriter file;
		bool ok;
		int count;
	};
	std::vector<Case> cases;
	cases.push_back({"two samples", bankFile({{std::vector<byte>(64, 1), 0, 32, 32}, {std::vector<byte>(32, 2), 16, 16, 8}}), true, 2});
	{
		// The first entry points into the entry table itself.
		ByteWriter w;
		w.be32(100).be32(0).be32(0).be32(0).be16(8).be16(0).fill(0, 100);
		cases.push_back({"entry inside the table", w, false, 0});
	}
	cases.push_back({"end past the file", bankFile({{std::vector<byte>(64, 1), 0, 1000, 1000}}, 100000), true, 1});
	cases.push_back({"empty", ByteWriter(), false, 0});
	for (Case &c : cases) {
		Infogrames::Instruments bank;
		Common::MemoryReadStream in(c.file.data(), (uint32)c.file.size());
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.ok, bank.load(in)) << c.name;
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.count, bank.getCount()) << c.name;
	}
}

TEST_F(InfogramesTest, ScoresWithDamagedHeadersAreRefused) {
	Score s;
	ByteWriter good = s.build();
	struct Case {
		const char *name;
		size_t at;
		uint16 value;
		size_t cut;
	} cases[] = {
		{"19 bytes", 0, 2, 19},
		{"header offset past the file", 0, 5000, 0},
		{"volume envelopes past the file", 4, 5000, 0},
		{"period envelopes past the file", 6, 5000, 0},
		{"block list past the file", 12, 5000, 0},
	};
	for (const Case &c : cases) {
		ByteWriter w = good;
		w.bytes()[c.at] = c.value >> 8;
		w.bytes()[c.at + 1] = c.value & 0xFF;
		if (c.cut)
			w.bytes().resize(c.cut);
		Infogrames::Instruments bank;
		Infogrames player(bank, false, kRate, kTick);
		Common::MemoryReadStream in(w.data(), (uint32)w.size());
		EXPECT_FALSE(player.load(in)) << c.name;
		std::vector<int16> out(1000);
		EXPECT_EQ(1000, player.readSamples(out.data(), 1000));
		EXPECT_EQ(std::vector<int16>(1000, 0), out) << c.name;
	}
}

// A table that starts where the file ends holds nothing, but lies inside
// the score, not beyond it: only offsets past the end refuse a score.
TEST_F(InfogramesTest, ScoresWhoseTablesStartRightAtTheEndLoad) {
	Score s;
	ByteWriter trimmed = s.build();
	// Without the builder's room at the end, both envelope tables start
	// exactly at the end of the file.
	trimmed.bytes().resize(trimmed.size() - 4);
	const uint16 end = (uint16)(trimmed.size() - 2);  // from the header
	ASSERT_GE(trimmed.size(), 20u);
	ASSERT_EQ(end, (trimmed.bytes()[4] << 8) | trimmed.bytes()[5]);
	ASSERT_EQ(end, (trimmed.bytes()[6] << 8) | trimmed.bytes()[7]);
	struct Case {
		const char *name;
		size_t at;  // header field pointed at the end; 0: none
	} cases[] = {
		{"envelope tables at the end", 0},
		{"block list of channel 3 at the end", 14},
	};
	for (const Case &c : cases) {
		ByteWriter w = trimmed;
		if (c.at) {
			w.bytes()[c.at] = end >> 8;
			w.bytes()[c.at + 1] = end & 0xFF;
		}
		Infogrames::Instruments bank;
		Infogrames player(bank, false, kRate, kTick);
		Common::MemoryReadStream in(w.data(), (uint32)w.size());
		testing::internal::CaptureStderr();
		EXPECT_TRUE(player.load(in)) << c.name;
		std::vector<int16> out(1000);
		EXPECT_EQ(1000, player.readSamples(out.data(), 1000));
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(player.endOfData()) << c.name;
	}
}

TEST_F(InfogramesTest, DurationsTranspositionAndSamples) {
	Score s;
	s.speed = 2;
	s.lists[0] = {1, 0xFF};
	// Duration 6 counts; sample 1; note 49; note 0x3C transposed by -12;
	// note 0x7F transposed by 127, past the table.
	s.blocks.push_back({0x83, 0xA1, 0x31, 0xE0, 0xF4, 0x3C, 0xE0, 0x7F, 0x7F, 0xFF});
	Player p(s);
	ASSERT_TRUE(p.loaded);
	EXPECT_FALSE(p->endOfData());
	std::vector<std::pair<int, int>> ticks = p.run(24);
	// The counter runs down on every second interrupt: 6 counts are 12
	// interrupts (the first note loses the one it starts on).
	for (int t = 0; t < 11; t++)
		EXPECT_EQ(1613, ticks[t].first) << t;
	for (int t = 11; t < 23; t++)
		EXPECT_EQ(1709, ticks[t].first) << t;
	EXPECT_EQ(0, ticks[23].first);
	EXPECT_EQ(0, ticks[0].second);  // no volume envelope
	// Sample 1 (32 bytes of 100, a loop of 16 from byte 16) has played
	// into its loop by now.
	ASSERT_NE(nullptr, p->voice(0).data);
	EXPECT_EQ(100, p->voice(0).data[0]);
	EXPECT_EQ(p->voice(0).dataRepeat, p->voice(0).data);
	EXPECT_EQ(16u, p->voice(0).length);
	EXPECT_EQ(16u, p->voice(0).lengthRepeat);
	EXPECT_EQ("", p.warnings);
}

TEST_F(InfogramesTest, EnvelopesShapeVolumeAndPeriod) {
	struct Case {
		const char *name;
		std::vector<byte> block;
		std::vector<byte> volumeEnvelope, periodEnvelope;
		std::vector<int> volumes, periods;
	} cases[] = {
		{"attack then hold", {0x8B, 0xC0, 0x31, 0xFF}, envelope(0, {4, 16, 1}), {}, {16, 32, 48, 64, 64, 64}, {}},
		{"two ticks a step, then down", {0x8B, 0xC0, 0x31, 0xFF}, envelope(0, {2, 20, 2, 1, 0xF6, 1}), {},
		 {20, 20, 40, 40, 30, 30, 30}, {}},
		// The loop bit: after the fourth phase the second starts again.
		{"looping", {0x8B, 0xC0, 0x31, 0xFF}, envelope(0x80, {1, 10, 1, 1, 5, 1, 1, 5, 1, 1, 5, 1}), {},
		 {10, 15, 20, 25, 30, 35, 40}, {}},
		{"period envelope", {0x8B, 0xE2, 0, 0x31, 0xFF}, {}, envelope(0, {3, 0xFE, 1}),
		 {}, {1611, 1609, 1607, 1607}},
	};
	for (const Case &c : cases) {
		Score s;
		s.speed = 100;
		s.lists[0] = {1, 0xFF};
		s.blocks.push_back(c.block);
		if (!c.volumeEnvelope.empty())
			s.volumeEnvelopes.push_back(c.volumeEnvelope);
		if (!c.periodEnvelope.empty()) {
			s.volumeEnvelopes.push_back(envelope(0, {}));
			s.periodEnvelopes.push_back(c.periodEnvelope);
		}
		Player p(s);
		ASSERT_TRUE(p.loaded) << c.name;
		std::vector<std::pair<int, int>> ticks = p.run(8);
		for (size_t t = 0; t < c.volumes.size(); t++)
			EXPECT_EQ(c.volumes[t], ticks[t].second) << c.name << " tick " << t;
		for (size_t t = 0; t < c.periods.size(); t++)
			EXPECT_EQ(c.periods[t], ticks[t].first) << c.name << " tick " << t;
	}
}

TEST_F(InfogramesTest, ScoreRestartsWhenAllChannelsFinish) {
	Score s;
	s.speed = 1;
	s.lists[0] = {1, 2, 0xFF};
	s.lists[2] = {2, 0xFF};
	s.blocks.push_back({0x80, 0x31, 0xFF});  // 2 ticks of note 49
	s.blocks.push_back({0x80, 0x30, 0xFF});  // 2 ticks of note 48
	Player p(s);
	std::vector<std::pair<int, int>> ticks = p.run(9);
	std::vector<int> periods;
	for (auto &t : ticks)
		periods.push_back(t.first);
	// The last note ends at tick 4, the score restarts at tick 6 after a
	// tick in which the finished channels give period 0.
	EXPECT_EQ((std::vector<int>{1613, 1613, 1709, 1709, 0, 1613, 1613, 1709, 1709}), periods);
	EXPECT_FALSE(p->endOfData());
}

TEST_F(InfogramesTest, RepeatCountEndsTheStream) {
	Score s;
	s.lists[0] = {1, 0xFF};
	s.blocks.push_back({0x80, 0x31, 0xFF});
	Player p(s);
	p->setRepeatCount(1);
	p.run(8);
	EXPECT_TRUE(p->endOfData());
	EXPECT_TRUE(p->endOfStream());
	EXPECT_FALSE(p->isPlaying());
}

TEST_F(InfogramesTest, PlayingSwitches) {
	Score s;
	s.lists[0] = {1, 0xFF};
	s.blocks.push_back({0x8B, 0xA0, 0xC0, 0x31, 0xFF});
	s.volumeEnvelopes.push_back(envelope(0, {1, 40, 1}));
	Player p(s);
	p.run(2);
	p->stopPlay();
	std::vector<int16> out(500);
	p->readSamples(out.data(), 500);
	EXPECT_EQ(std::vector<int16>(500, 0), out);
	p->startPlay();
	p->readSamples(out.data(), 500);
	EXPECT_NE(std::vector<int16>(500, 0), out);
	p->pausePlay(true);
	EXPECT_FALSE(p->isPlaying());
	p->pausePlay(false);
	EXPECT_TRUE(p->isPlaying());
	p->unload();
	EXPECT_TRUE(p->endOfData());
	EXPECT_EQ(nullptr, p->voice(0).data);
	p->startPlay();
	p->readSamples(out.data(), 500);
	EXPECT_EQ(std::vector<int16>(500, 0), out);
}

TEST_F(InfogramesTest, BadNumbersInsideTheScoreStayInside) {
	struct Case {
		const char *name;
		std::vector<byte> list;
		std::vector<byte> block;
		const char *warning;
	};
	std::vector<byte> longBlock(20000, 0xE3);
	longBlock.push_back(0xFF);
	std::vector<byte> longList(10, 1);
	longList.push_back(0xFF);
	std::vector<Case> cases = {
		{"unknown command", {1, 0xFF}, {0xE5, 0x31, 0xFF}, "Unknown Infogrames command: E5"},
		{"sample the bank lacks", {1, 0xFF}, {0xBF, 0x31, 0xFF}, nullptr},
		{"duration index 15", {1, 0xFF}, {0x8F, 0x31, 0xFF}, nullptr},
		{"block past the table", {200, 1, 0xFF}, {0x31, 0xFF}, nullptr},
		{"envelopes past the tables", {1, 0xFF}, {0xDF, 0xE1, 0xFE, 0x31, 0xFF}, "envelope"},
		{"block running off the score", {1, 0xFF}, {0x83}, nullptr},
		{"long blocks without notes", longList, longBlock, "reads blocks without notes"},
	};
	for (Case &c : cases) {
		Score s;
		s.lists[0] = c.list;
		s.blocks.push_back(c.block);
		Player p(s);
		ASSERT_TRUE(p.loaded) << c.name;
		p.run(20);
		if (c.warning)
			EXPECT_NE(std::string::npos, p.warnings.find(c.warning)) << c.name << ": " << p.warnings;
		else
			EXPECT_EQ("", p.warnings) << c.name;
		// None of these blocks names a sample the bank has.
		EXPECT_EQ(nullptr, p->voice(0).data) << c.name;
	}
}

} // End of anonymous namespace

namespace {

TEST_F(InfogramesTest, ReloadingDropsTheOldScoreAndTheOldBank) {
	// A score that plays sample 0 under a volume envelope.
	Score playing;
	playing.lists[0] = {1, 0xFF};
	playing.blocks.push_back({0x8B, 0xA0, 0xC0, 0x31, 0xFF});
	playing.volumeEnvelopes.push_back(envelope(0, {1, 40, 1}));
	const std::vector<int16> silence(500, 0);

	// A damaged score over a good one: nothing of either plays afterwards.
	struct Damage {
		const char *name;
		size_t at;
		uint16 value;
	} damages[] = {
		{"header offset past the file", 0, 5000},
		{"volume envelopes past the file", 4, 5000},
		{"block list past the file", 12, 5000},
	};
	for (const Damage &d : damages) {
		Player p(playing);
		ASSERT_TRUE(p.loaded) << d.name;
		p.run(2);
		ASSERT_NE(nullptr, p->voice(0).data) << d.name;

		ByteWriter broken = playing.build();
		broken.bytes()[d.at] = d.value >> 8;
		broken.bytes()[d.at + 1] = d.value & 0xFF;
		Common::MemoryReadStream in(broken.data(), (uint32)broken.size());
		EXPECT_FALSE(p->load(in)) << d.name;
		EXPECT_TRUE(p->endOfData()) << d.name;
		EXPECT_FALSE(p->isPlaying()) << d.name;
		EXPECT_EQ(nullptr, p->voice(0).data) << d.name;
		p->startPlay();
		std::vector<int16> out(500, 1);
		p->readSamples(out.data(), 500);
		EXPECT_EQ(silence, out) << d.name;
		EXPECT_EQ(0, p->voice(0).period) << d.name;
	}

	{
		// A good score over a good one starts from its own state: its note
		// selects no envelope and no sample, so the old ones must not carry
		// over.
		Player p(playing);
		p.run(3);
		Score next;
		next.lists[0] = {1, 0xFF};
		next.blocks.push_back({0x8B, 0x30, 0xFF});
		ByteWriter file = next.build();
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		ASSERT_TRUE(p->load(in));
		EXPECT_EQ(nullptr, p->voice(0).data);
		std::vector<std::pair<int, int>> ticks = p.run(3);
		for (const auto &t : ticks) {
			EXPECT_EQ(1709, t.first);
			EXPECT_EQ(0, t.second);
		}
		EXPECT_EQ(nullptr, p->voice(0).data);
	}

	{
		// A bank reloaded under a stopped player takes the samples the
		// voices were playing away; a damaged one leaves the bank empty.
		Player p(playing);
		p.run(2);
		p->stopPlay();
		ByteWriter bad;
		bad.be32(100).be32(0).be32(0).be32(0).be16(8).be16(0).fill(0, 100);
		Common::MemoryReadStream in(bad.data(), (uint32)bad.size());
		EXPECT_FALSE(p.bank.load(in));
		p->startPlay();
		std::vector<int16> out(500, 1);
		p->readSamples(out.data(), 500);
		EXPECT_EQ(silence, out);
		EXPECT_EQ(nullptr, p->voice(0).data);
	}
}

} // End of anonymous namespace
