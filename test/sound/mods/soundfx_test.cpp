/*
 * Writes SoundFx modules into memory, plays them through Audio::SoundFx and checks the voices
 * after a counted number of ticks. A test fills an FxModule with instruments, orders and cells;
 * build() turns it into file bytes, and a Player loads these, starts the song if loading worked
 * and gathers the messages. Instrument data comes either from the module itself or, with
 * sizesInFront off, from a loader callback. The last test builds damaged modules and reads them
 * through makeSoundFxStream.
 */
#include "sound/mods/soundfx.h"

#include "common/stream.h"
#include "test/support/byte_writer.h"
#include "test/support/paula_probe.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using Audio::SoundFx;

namespace {

const int kRate = 22050;

struct FxInstrument {
	std::string name = "";
	std::vector<byte> data;
	uint16 len = 0, repeatPos = 0, repeatLen = 0;  // words
	byte volume = 64;
};

struct FxCell {
	// note1 is a period or a special value such as 0xFFFE. The hex digits of note2 are instrument,
	// effect and a two-digit parameter: 0x150A is instrument 1, effect 5, parameter 10.
	uint16 note1, note2;
};

struct FxModule {
	uint16 delay = 14000;
	std::vector<FxInstrument> instruments;  // up to 15
	std::vector<byte> orders = {0};
	int numOrders = -1;  // -1: the size of orders
	std::map<std::pair<int, int>, FxCell> cells;  // (pattern, row * 4 + channel)
	bool sizesInFront = true;

	void set(int pattern, int row, int channel, FxCell c) { cells[{pattern, row * 4 + channel}] = c; }

	// Lays out 60 bytes of sample sizes, a header of 600 bytes, 1024 bytes a pattern and then the
	// sample data. The header is 20 bytes up to the instruments, 15 * 30 for these, 2 for the
	// order count and 128 for the orders.
	ByteWriter build() const {
		ByteWriter w;
		if (sizesInFront)
			for (int i = 0; i < 15; i++)
				w.be32(i < (int)instruments.size() ? (uint32)instruments[i].data.size() : 0);
		w.tag("SONG").be16(delay).fill(0, 14);
		for (int i = 0; i < 15; i++) {
			FxInstrument ins = i < (int)instruments.size() ? instruments[i] : FxInstrument();
			w.text(ins.name.c_str(), 22).be16(ins.len).u8(0).u8(ins.volume).be16(ins.repeatPos).be16(ins.repeatLen);
		}
		// Lets a test write a count that disagrees with the order list.
		int count = numOrders >= 0 ? numOrders : (int)orders.size();
		w.u8(count).u8(0);
		// Only orders within the count decide how many patterns are written. With orders 0, 2, 1,
		// 5 and a count of 3 the highest is 2, which gives three patterns.
		int maxPattern = 0;
		for (int i = 0; i < 128; i++) {
			byte o = i < (int)orders.size() ? orders[i] : 0;
			w.u8(o);
			if (i < count)
				maxPattern = std::max<int>(maxPattern, o);
		}
		// A pattern is 64 rows of 4 channels, and a cell that was not set is written as two zero
		// words.
		for (int p = 0; p <= maxPattern; p++) {
			for (int k = 0; k < 256; k++) {
				auto it = cells.find({p, k});
				FxCell c = it == cells.end() ? FxCell{0, 0} : it->second;
				w.be16(c.note1).be16(c.note2);
			}
		}
		if (sizesInFront)
			for (const FxInstrument &ins : instruments)
				w.raw(ins.data);
		return w;
	}
};

class Probe : public TestSupport::PaulaProbe<SoundFx> {
public:
	Probe() : TestSupport::PaulaProbe<SoundFx>(kRate, false) {}
	int interruptPeriod() const { return _interruptPeriod; }
};

struct Player {
	ByteWriter file;
	std::unique_ptr<Probe> probe;
	bool loaded = false;
	std::string warnings;

	Player(const FxModule &m, Audio::LoadSoundFxInstrumentCallback cb = nullptr) : file(m.build()) {
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		probe.reset(new Probe());
		testing::internal::CaptureStderr();
		loaded = probe->load(&in, cb);
		warnings = testing::internal::GetCapturedStderr();
		if (loaded)
			probe->play();
	}
	Probe *operator->() { return probe.get(); }
	// Adds to the messages from loading, so afterwards warnings covers both.
	void ticks(int n) {
		testing::internal::CaptureStderr();
		for (int i = 0; i < n; i++)
			probe->tick();
		warnings += testing::internal::GetCapturedStderr();
	}
};

// The header fits the data exactly: 64 bytes give a length and a repeat length of 32 words, with
// the repeat starting at 0.
FxInstrument square(const char *name, size_t bytes, byte volume = 64) {
	FxInstrument ins;
	ins.name = name;
	for (size_t i = 0; i < bytes; i++)
		ins.data.push_back((byte)((i / 4) % 2 ? -80 : 80));
	ins.len = (uint16)(bytes / 2);
	ins.repeatLen = (uint16)(bytes / 2);
	ins.volume = volume;
	return ins;
}

class SoundFxTest : public testing::Test {
protected:
	TestSystem _system;
};

TEST_F(SoundFxTest, DelaySetsTheTickAndRowsComeEverySixthTick) {
	FxModule m;
	m.instruments.push_back(square("one", 64));
	m.set(0, 0, 0, {428, 0x1000});
	m.set(0, 1, 0, {214, 0});
	Player p(m);
	ASSERT_TRUE(p.loaded) << p.warnings;
	// Both divisions drop the remainder: 715909 / 14000 is 51, and 22050 / 51 is 432 samples a
	// tick.
	EXPECT_EQ(kRate / (715909 / 14000), p->interruptPeriod());
	EXPECT_EQ(432, p->interruptPeriod());
	// The first row waits for the sixth tick as well, so row r, counted from 0, plays on tick 6 *
	// (r + 1).
	p.ticks(5);
	EXPECT_EQ(0, p->voice(0).period);
	p.ticks(1);
	EXPECT_EQ(428, p->voice(0).period);
	EXPECT_EQ(64, p->voice(0).volume);
	p.ticks(5);
	EXPECT_EQ(428, p->voice(0).period);
	p.ticks(1);
	EXPECT_EQ(214, p->voice(0).period);
}

TEST_F(SoundFxTest, OrdersPlayOnceAndSamplesFollowTheUsedPatterns) {
	FxModule m;
	m.orders = {0, 2, 1, 5};  // the fourth entry lies past the 3 orders
	m.numOrders = 3;
	FxInstrument marked;
	marked.name = "marked";
	marked.data = {11, 22, 33, 44};
	marked.len = 2;
	m.instruments.push_back(marked);
	m.set(2, 0, 3, {300, 0x1000});
	Player p(m);
	ASSERT_TRUE(p.loaded) << p.warnings;
	// Patterns 0..2 are read, so the sample data is found after 3072 bytes.
	EXPECT_EQ(60 + 600 + 3072 + 4, p.file.size());
	// 390 ticks are 65 rows: all 64 of pattern 0 and the first of pattern 2, where the cell is.
	p.ticks(64 * 6 + 6);
	ASSERT_NE(nullptr, p->voice(3).data);
	// The first data byte shows that the samples were looked for behind three patterns. Counting
	// order 5 as well would have moved that place.
	EXPECT_EQ(11, p->voice(3).data[0]);
	EXPECT_EQ(300, p->voice(3).period);
	// The three orders have 192 rows, or 1152 ticks. 390 are done and this stops at 1151, one
	// before the last row, which also ends the song.
	p.ticks(192 * 6 - 65 * 6 - 1);
	EXPECT_FALSE(p->endOfData());
	p.ticks(1);
	EXPECT_TRUE(p->endOfData());
	EXPECT_TRUE(p->endOfStream());
	// Filled with ones, so that the zeros below must have been written by readSamples.
	std::vector<int16> out(100, 1);
	p->readSamples(out.data(), 100);
	EXPECT_EQ(std::vector<int16>(100, 0), out);
}

TEST_F(SoundFxTest, CellsSetSampleVolumeAndPeriod) {
	struct Case {
		const char *name;
		// Effect 5 adds to the instrument's volume and effect 6 subtracts: 60 + 10 stops at 63,
		// and 60 - 70 stops at 0.
		FxCell cell;
		int instrument;  // expected voice sample (0: none)
		int volume, period;
	} cases[] = {
		{"volume up to at most 63", {428, 0x150A}, 1, 63, 428},
		{"volume down to at least 0", {428, 0x1646}, 1, 0, 428},
		{"silence with a sample", {0xFFFE, 0x3000}, 3, 40, 0},
		{"len 1 keeps the sample", {428, 0x2000}, 0, 30, 428},
		{"no data keeps the sample", {428, 0x4000}, 0, 64, 428},
		{"ignored cell", {0xFFFD, 0x1000}, 0, 0, 0},
		{"period only", {500, 0x0000}, 0, 0, 500},
	};
	// Each case has a new player whose voice 1 has no sample yet, so a cell that keeps the sample
	// shows up as null data. The instrument's volume and the period are set all the same.
	for (const Case &c : cases) {
		FxModule m;
		m.instruments.push_back(square("one", 64, 60));
		FxInstrument tiny = square("two", 2, 30);
		tiny.len = 1;
		m.instruments.push_back(tiny);
		m.instruments.push_back(square("three", 32, 40));
		// Has a length in its header but no bytes behind it.
		FxInstrument empty;
		empty.name = "four";
		empty.len = 8;
		m.instruments.push_back(empty);
		m.set(0, 0, 1, c.cell);
		Player p(m);
		ASSERT_TRUE(p.loaded) << c.name;
		p.ticks(6);
		// Instruments 1 and 3 loop over their whole 64 and 32 bytes.
		if (c.instrument == 0) {
			EXPECT_EQ(nullptr, p->voice(1).data) << c.name;
		} else {
			ASSERT_NE(nullptr, p->voice(1).data) << c.name;
			EXPECT_EQ(c.instrument == 1 ? 64u : 32u, p->voice(1).length) << c.name;
		}
		EXPECT_EQ(c.volume, p->voice(1).volume) << c.name;
		EXPECT_EQ(c.period, p->voice(1).period) << c.name;
	}
}

TEST_F(SoundFxTest, UnhandledEffectsWarnOnlyForWholeWords) {
	struct Case {
		uint16 note2;
		// The whole of note2 has to match: 0x0001 warns, but not with an instrument digit (0x1001)
		// or as an effect digit (0x0101).
		bool warns;
	} cases[] = {{0x0001, true}, {0x0008, true}, {0x0005, false}, {0x1001, false}, {0x0101, false}};
	for (const Case &c : cases) {
		FxModule m;
		m.instruments.push_back(square("one", 64));
		m.set(0, 0, 2, {428, c.note2});
		Player p(m);
		p.ticks(8);
		EXPECT_EQ(c.warns, p.warnings.find("Unhandled effect") != std::string::npos) << c.note2;
	}
}

// The callback takes no user pointer, so its calls are recorded in a global that the test clears
// first.
std::vector<std::string> g_requested;

// A buffer from malloc, as the player frees it.
int8 *filledBuffer(uint32 bytes, int8 value) {
	int8 *data = (int8 *)malloc(bytes);
	memset(data, value, bytes);
	return data;
}

int8 *loadByName(const char *name, uint32 *size) {
	g_requested.push_back(name);
	if (!strcmp(name, "missing"))
		return nullptr;
	// The caller may pass null for size, so it is checked before the write.
	if (size)
		*size = 16;
	return filledBuffer(16, 9);
}

TEST_F(SoundFxTest, LoaderCallbackFetchesInstrumentsByName) {
	FxModule m;
	m.sizesInFront = false;
	FxInstrument longName;
	longName.name = "longinstrumentname";
	longName.len = 500;  // more than the 16 bytes the loader has
	longName.repeatPos = 4;
	longName.repeatLen = 400;
	m.instruments.push_back(longName);
	m.instruments.push_back(FxInstrument());  // no name: not requested
	FxInstrument plain;
	plain.name = "drum";
	plain.len = 8;
	m.instruments.push_back(plain);
	m.set(0, 0, 0, {428, 0x1000});
	g_requested.clear();
	Player p(m, loadByName);
	ASSERT_TRUE(p.loaded) << p.warnings;
	// Names are cut to 8 characters, and requests follow the order of the slots.
	EXPECT_EQ((std::vector<std::string>{"longinst", "drum"}), g_requested);
	EXPECT_NE(std::string::npos, p.warnings.find("does not fit")) << p.warnings;
	p.ticks(60);
	ASSERT_NE(nullptr, p->voice(0).data);
	// The header asks for 1000 bytes, but the voice must stay within the 16 that were delivered.
	EXPECT_LE(p->voice(0).length, 16u);
	EXPECT_EQ(9, p->voice(0).data[0]);

	// One instrument that the loader cannot deliver makes the whole load fail.
	FxModule bad = m;
	bad.instruments[2].name = "missing";
	Player q(bad, loadByName);
	EXPECT_FALSE(q.loaded);
	EXPECT_NE(std::string::npos, q.warnings.find("instrument 'missing' is missing"));
}

// A loader that hands out data without telling its size.
int8 *loadWithoutSize(const char *, uint32 *) {
	// Leaves the size untouched. The buffer has to be as long as the header in the test below
	// claims, since the player has nothing else to go by.
	return filledBuffer(64, 5);
}

TEST_F(SoundFxTest, ALoaderThatTellsNoSizeKeepsTheHeader) {
	FxModule m;
	m.sizesInFront = false;
	FxInstrument ins;
	ins.name = "quiet";
	ins.len = 32;  // the 64 bytes the loader has
	ins.repeatLen = 32;
	m.instruments.push_back(ins);
	m.set(0, 0, 0, {428, 0x1000});
	Player p(m, loadWithoutSize);
	ASSERT_TRUE(p.loaded) << p.warnings;
	EXPECT_EQ("", p.warnings);
	p.ticks(6);
	ASSERT_NE(nullptr, p->voice(0).data);
	EXPECT_EQ(64u, p->voice(0).length);
	EXPECT_EQ(64u, p->voice(0).lengthRepeat);
	EXPECT_EQ(5, p->voice(0).data[63]);
}

TEST_F(SoundFxTest, DamagedModules) {
	struct Case {
		const char *name;
		FxModule module;
		size_t cut;  // bytes kept, 0: all
		bool loads;
		const char *warning;
	};
	std::vector<Case> cases;
	FxModule base;
	base.instruments.push_back(square("one", 64));
	base.set(0, 0, 0, {428, 0x1000});
	{
		FxModule m = base;
		// The tick length comes from a division by the delay, so 0 has to be refused.
		m.delay = 0;
		cases.push_back({"delay 0", m, 0, false, "delay 0"});
	}
	{
		FxModule m = base;
		m.numOrders = 0;
		cases.push_back({"no orders", m, 0, false, "0 orders"});
	}
	{
		FxModule m = base;
		// The count byte says 200, but the table has room for 128 entries. The module still loads,
		// with a warning.
		m.numOrders = 200;
		m.orders.assign(128, 0);
		cases.push_back({"200 orders", m, 0, true, "200 orders"});
	}
	{
		FxModule m = base;
		m.instruments[0].len = 1000;
		m.instruments[0].repeatPos = 10;
		m.instruments[0].repeatLen = 1000;
		cases.push_back({"header past its sample", m, 0, true, "does not fit"});
	}
	{
		FxModule m = base;
		// 22050 / 715909 is 0 in whole numbers, yet the module must load and deliver samples. No
		// message is asked for.
		m.delay = 1;
		cases.push_back({"delay 1", m, 0, true, nullptr});
	}
	// Leaves 24 of the 64 sample bytes.
	cases.push_back({"sample cut short", base, base.build().size() - 40, true, "left in the file"});
	// Keeps 100 of the 1024 pattern bytes and none of the sample. Missing music is tolerated; a
	// header cut short, as in the next case, is not.
	cases.push_back({"patterns cut short", base, 60 + 600 + 100, true, "left in the file"});
	cases.push_back({"header cut short", base, 60 + 300, false, "cut short"});
	cases.push_back({"wrong tag", base, 0, false, "no 'SONG' module"});
	cases.push_back({"no module", base, 10, false, "no 'SONG' module"});
	for (Case &c : cases) {
		ByteWriter file = c.module.build();
		if (c.cut)
			file.bytes().resize(c.cut);
		// The tag follows the 60 bytes of sizes. This case is picked out by its name, so the two
		// strings must stay the same.
		if (!strcmp(c.name, "wrong tag"))
			memcpy(&file.bytes()[60], "SNG!", 4);
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		testing::internal::CaptureStderr();
		std::unique_ptr<Audio::AudioStream> s(Audio::makeSoundFxStream(&in, nullptr, kRate, true));
		std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.loads, s != nullptr) << c.name;
		if (c.warning) {
			EXPECT_NE(std::string::npos, warnings.find(c.warning)) << c.name << ": " << warnings;
		}
		if (s) {
			// 400000 values in all. One pattern at delay 14000 is 384 ticks of 432 samples, 165888
			// in all, so even with two values a sample the reads go on past the end of the song
			// and must still be filled.
			std::vector<int16> out(20000);
			for (int i = 0; i < 20; i++)
				EXPECT_EQ(20000, s->readSamples(out.data(), 20000)) << c.name;
		}
	}
}

} // End of anonymous namespace
