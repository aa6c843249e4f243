/*
 * Checks how a music driver is chosen and created, and the defaults the driver and channel base
 * classes supply. The first tests go from a setting string and the engine's flags to a driver id,
 * then from an id to a driver object. The setting lives in the process-wide configuration, so a
 * fixture clears it after each test, while the other tests build what they need locally. Recording
 * doubles then catch what the base classes send. The last tests check the two instrument maps
 * against each other and against known instruments.
 */
#include "sound/mididrv.h"

#include "common/config-manager.h"
#include "common/str.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

#include "test/support/recording_midi_driver.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class MusicDriverSetting : public testing::Test {
protected:
	~MusicDriverSetting() override {
		Common::ConfigManager::instance().removeKey("music_driver", Common::ConfigManager::kTransientDomain);
	}
	// Null removes the key, whereas "" stores an empty setting, so both cases can be tested.
	// Either way the value left by the previous row is replaced.
	void set(const char *value) {
		if (value)
			Common::ConfigManager::instance().set("music_driver", value, Common::ConfigManager::kTransientDomain);
		else
			Common::ConfigManager::instance().removeKey("music_driver", Common::ConfigManager::kTransientDomain);
	}
};

// A named driver wins only if the flags allow it: with 0x01, "pcspk" gives MD_PCSPK although the
// automatic choice is MD_PCJR. With 0x0A the same name falls back to the automatic choice,
// MD_ADLIB.
TEST_F(MusicDriverSetting, DetectionFromSettingAndEngineFlags) {
	struct Case {
		const char *setting;  // null: absent
		int flags;
		int expected;
	} cases[] = {
		{nullptr, 0x1A, MD_ADLIB},
		{nullptr, 0x0A, MD_ADLIB},
		{nullptr, 0x01, MD_PCJR},
		{nullptr, 0x08, MD_NULL},
		{nullptr, MDT_TOWNS | MDT_ADLIB, MD_TOWNS},
		{nullptr, 0x00, MD_NULL},
		{"", 0x0A, MD_ADLIB},
		{"ADLIB", 0x0A, MD_ADLIB},
		{"AdLib:xyz", 0x0A, MD_ADLIB},
		{"ad", 0x0A, MD_ADLIB},
		{"a", 0x01, MD_PCJR},          // the "auto" row: automatic choice
		{"towns", 0x0A, MD_ADLIB},     // the engine cannot play it
		{"towns", 0x04, MD_TOWNS},
		{"null", 0x0A, MD_NULL},
		{"null", 0x01, MD_NULL},
		{"null", 0x08, MD_NULL},
		{"null", 0x10, MD_NULL},        // no kind bit: ignored, and nothing to choose
		{"pcspk", 0x01, MD_PCSPK},
		{"pcjr", 0x01, MD_PCJR},
		{"pcspk", 0x0A, MD_ADLIB},
		{"nonsense", 0x0A, MD_ADLIB},
		{":adlib", 0x0A, MD_ADLIB},     // empty name before the colon: the first row
	};
	for (const Case &c : cases) {
		set(c.setting);
		EXPECT_EQ(c.expected, MidiDriver::detectMusicDriver(c.flags))
			<< (c.setting ? c.setting : "(absent)") << " flags " << c.flags;
	}
}

TEST(MidiDriverTable, RowsAndNames) {
	const MidiDriverDescription *md = MidiDriver::getAvailableDrivers();
	std::vector<std::string> names;
	// The table has no count; a row with a null name ends it.
	for (; md->name; ++md)
		names.push_back(std::string(md->name) + "=" + md->description);
	// Row order matters because a setting may be a prefix: "a" fits both auto and adlib, "pc" both
	// pcspk and pcjr, and the earlier row wins.
	EXPECT_EQ((std::vector<std::string>{"auto=Default", "null=No music", "adlib=Adlib", "pcspk=PC Speaker",
	                                    "pcjr=IBM PCjr", "towns=FM Towns"}),
	          names);

	// Case and text after a colon are ignored. A name longer than the row's, such as "adlibx",
	// does not match and gives MD_AUTO.
	struct Case {
		const char *name;
		int id;
	} cases[] = {
		{"", MD_AUTO}, {"auto", MD_AUTO}, {"NULL", MD_NULL}, {"pc", MD_PCSPK}, {"pcj", MD_PCJR},
		{"Towns:fm", MD_TOWNS}, {"adlibx", MD_AUTO}, {"zzz", MD_AUTO},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.id, MidiDriver::driverIdFromName(c.name)) << c.name;
		// Even an unknown name such as "zzz" yields a row, not null.
		EXPECT_TRUE(MidiDriver::findDriverRow(c.name) != nullptr);
	}
	EXPECT_EQ(MD_NULL, MidiDriver::getNativeMidiDriver());
}

TEST(MidiDriverTable, ErrorNames) {
	struct Case {
		int code;
		const char *text;
	} cases[] = {
		{0, "No error"}, {1, "Cannot connect"}, {2, "Streaming not available"}, {3, "Device not available"},
		{4, "Driver already open"}, {5, "Unknown Error"}, {-1, "Unknown Error"},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(c.text, MidiDriver::getErrorName(c.code));
}

TEST(MidiDriverCreate, EachIdGivesItsDriver) {
	TestSystem system;
	system.setOutputSampleRate(22050);
	Audio::Mixer mixer;
	system.setMixer(&mixer);
	struct Case {
		int id;
		bool made;
		bool emulated;
	} cases[] = {
		{MD_NULL, true, false}, {MD_ADLIB, true, true}, {MD_TOWNS, true, true}, {MD_PCSPK, false, false},
		{MD_PCJR, false, false},
	};
	for (const Case &c : cases) {
		std::unique_ptr<MidiDriver> d(MidiDriver::createMidi(c.id));
		EXPECT_EQ(c.made, d != nullptr) << c.id;
		if (!d)
			continue;
		// Emulated drivers render their own sound, so they are audio streams as well.
		EXPECT_EQ(c.emulated, dynamic_cast<Audio::AudioStream *>(d.get()) != nullptr) << c.id;
		EXPECT_EQ(0, d->open());
		// Microseconds per tick: 4000 is 250 ticks a second, 10000 is 100.
		EXPECT_EQ(c.emulated ? 4000u : 10000u, d->getBaseTempo());
		d->close();
	}
	// The mixer is declared after the system and so destroyed first; this keeps the system from
	// holding a dangling pointer.
	system.setMixer(nullptr);
}

TEST(MidiDriverCreateDeathTest, IdsWithoutADriverAreFatal) {
	for (int id : {(int)MD_AUTO, 2, 12, 17}) {
		// The block runs in a child process, so the fatal exit does not end the test run.
		EXPECT_EXIT(
			{
				TestSystem system;
				MidiDriver::createMidi(id);
			},
			testing::ExitedWithCode(1), "Invalid midi driver selected")
			<< id;
	}
}

TEST(MidiDriverBase, PitchBendRangeIsSixControllers) {
	RecordingMidiDriver d;
	// The qualified name bypasses virtual dispatch, so the base class version is what runs.
	d.MidiDriver::setPitchBendRange(3, 12);
	std::vector<uint32> got;
	for (const RecordingMidiDriver::Message &m : d.shortMessages())
		got.push_back(m.packed);
	// The status is the low byte, then controller, then value: 0x0C06B3 is controller 6 with value
	// 12 on channel 3. Controllers 101 and 100 must select the parameter before 6 and 38 set it;
	// the closing 127s deselect it, so later data entry cannot alter the range.
	EXPECT_EQ((std::vector<uint32>{0x0065B3, 0x0064B3, 0x0C06B3, 0x0026B3, 0x7F65B3, 0x7F64B3}), got);
}

// Records the controller calls that the MidiChannel defaults make.
class ControllerChannel : public MidiChannel {
public:
	MidiDriver *getDriver() override { return nullptr; }
	byte getNumber() override { return 0; }
	void release() override {}
	void send(uint32) override {}
	void noteOff(byte) override {}
	void noteOn(byte, byte) override {}
	void programChange(byte) override {}
	void pitchBend(int16) override {}
	// The one override that records; a default that used another call would leave no pair in the
	// list.
	void controlChange(byte control, byte value) override { calls.push_back({control, value}); }
	void setPitchBendRange(byte) override {}
	void setCustomInstrument(uint32, const byte *) override {}

	std::vector<std::pair<int, int>> calls;
};

TEST(MidiChannelBase, DefaultsSendControllers) {
	ControllerChannel c;
	c.setModulation(1);
	c.setVolume(2);
	c.setPan(3);
	c.setDetune(4);
	c.setPriority(5);  // sends nothing
	c.setSustain(6);
	c.setEffectLevel(7);
	c.setChorusLevel(8);
	c.allNotesOff();
	EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {7, 2}, {10, 3}, {17, 4}, {64, 6}, {91, 7}, {93, 8}, {123, 0}}),
	          c.calls);
}

} // namespace

// Each map's values index the other map, so an entry of 128 or more would read past its end.
TEST(MidiProgramMaps, EveryEntryIsAProgram) {
	for (int p = 0; p < 128; ++p) {
		SCOPED_TRACE(p);
		EXPECT_LT(MidiDriver::mt32ToGm[p], 128);
		EXPECT_LT(MidiDriver::gmToMt32[p], 128);
	}
}

TEST(MidiProgramMaps, TheInverseComesBackWhereAnMt32SoundExists) {
	bool reached[128] = {};
	for (int p = 0; p < 128; ++p)
		reached[MidiDriver::mt32ToGm[p]] = true;
	int unreached = 0;
	for (int g = 0; g < 128; ++g) {
		SCOPED_TRACE(g);
		// From GM to MT-32 and back again.
		const int back = MidiDriver::mt32ToGm[MidiDriver::gmToMt32[g]];
		if (reached[g]) {
			EXPECT_EQ(g, back);
			// The lowest MT-32 program of those that map to g.
			for (int p = 0; p < MidiDriver::gmToMt32[g]; ++p)
				EXPECT_NE(g, MidiDriver::mt32ToGm[p]) << p;
		} else {
			++unreached;
			// An instrument of the same family of eight instead.
			EXPECT_EQ(g / 8, back / 8);
		}
	}
	// So 93 of the 128 GM programs are reached; editing a map entry can change this count.
	EXPECT_EQ(35, unreached);
}

// Two maps can be consistent inverses and still name the wrong instruments, so a few pairs are
// fixed here in both directions.
TEST(MidiProgramMaps, InstrumentsKeepTheirSound) {
	struct Case {
		byte mt32, gm;
	} const cases[] = {
		{ 0, 0 },    // acoustic piano
		{ 52, 40 },  // violin
		{ 88, 56 },  // trumpet
		{ 64, 32 },  // acoustic bass
	};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.mt32);
		EXPECT_EQ(c.gm, MidiDriver::mt32ToGm[c.mt32]);
		EXPECT_EQ(c.mt32, MidiDriver::gmToMt32[c.gm]);
	}
}
