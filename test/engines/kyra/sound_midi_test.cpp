// MIDI music and effects: XMIDI tracks reach the device with MT-32
// programs mapped for General MIDI, volumes scaled, channels locked, and
// the fade-out silences every note; broken files leave what played.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/detection.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/support/game_driver.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/xmidi_writer.h"

#include <memory>
#include <vector>

namespace {

const char *const kFiles[] = { "INTRO" };

// Track 1: program 5, volume 100 and a note on channel 3; track 2 a note
// on channel 4 after the lock controller on channel 3.
std::vector<byte> music() {
	return xmidi({ withEnd({}), withEnd({ 0xC3, 0x05, 0xB3, 0x07, 100, 0x93, 0x3C, 0x64, 0x10 }),
	               withEnd({ 0xB3, 110, 0x7F, 0x93, 0x40, 0x64, 0x10 }) });
}

struct Kyra1SoundMidiTest : public ::testing::Test {
	Kyra::KyraEngine &start(const std::vector<byte> &file, const char *name = "INTRO.XMI") {
		rig.game.writeFile(name, file);
		Kyra::KyraEngine &e = rig.started();
		driver.provideChannels = true;
		return e;
	}
	// The music file loaded into a new object on the recording driver.
	Kyra::SoundMidiPC *loaded() {
		midi.reset(new Kyra::SoundMidiPC(&start(music()), 0, &driver));
		midi->setSoundFileList(kFiles, 1);
		midi->loadSoundFile(0);
		return midi.get();
	}
	void ticks(Kyra::SoundMidiPC &midi, int n) {
		for (int i = 0; i < n; ++i) {
			rig.system.advanceMillis(10);
			midi.onTimer();
		}
	}
	KyraRig rig;
	RecordingMidiDriver driver;
	std::unique_ptr<Kyra::SoundMidiPC> midi;
};

TEST(Kyra1SoundMidiProgramTest, ProgramsAreMappedUnlessTheDeviceOrTheFilesAreGeneralMidi) {
	struct Case {
		bool nativeMT32, c55;
		int program;
	};
	for (const Case &c : { Case{ false, false, MidiDriver::mt32ToGm[5] }, Case{ true, false, 5 }, Case{ false, true, 5 } }) {
		KyraRig fresh;
		fresh.game.writeFile(c.c55 ? "INTRO.C55" : "INTRO.XMI", music());
		RecordingMidiDriver device;
		device.provideChannels = true;
		Kyra::SoundMidiPC midi(&fresh.started(), 0, &device);
		midi.hasNativeMT32(c.nativeMT32);
		midi.useC55(c.c55);
		midi.setSoundFileList(kFiles, 1);
		midi.loadSoundFile(0);
		midi.playTrack(1);
		for (int i = 0; i < 5; ++i)
			midi.onTimer();
		EXPECT_EQ(std::vector<int>({ c.program }), device.programs()) << c.nativeMT32 << c.c55;
		EXPECT_EQ(1, device.noteOns());
	}
}

TEST_F(Kyra1SoundMidiTest, TrackZeroPlaysOnlyOnAnMT32AndVolumesAreScaled) {
	Kyra::SoundMidiPC &midi = *loaded();
	midi.playTrack(0);
	ticks(midi, 5);
	EXPECT_TRUE(driver._messages.empty());

	midi.playTrack(1);
	midi.setVolume(128);
	ticks(midi, 5);
	// 100 of the track at music volume 128.
	ASSERT_FALSE(driver.controllerValues(7).empty());
	EXPECT_EQ(50, driver.controllerValues(7).back());
	EXPECT_EQ(128, midi.getVolume());
}

// Before a track sets a channel's volume, channel 10 starts at 100 and
// every other one, the percussion channel 9 too, at 50: a channel gets its
// volume scaled by the music volume when it is first used.
TEST(Kyra1SoundMidiVolumeTest, ChannelTenStartsLouderThanTheOthers) {
	KyraRig rig;
	rig.game.writeFile("INTRO.XMI", xmidi({ withEnd({}), withEnd({ 0x99, 0x24, 0x64, 0x10, 0x9A, 0x3C, 0x64, 0x10, 0x93, 0x40, 0x64, 0x10 }) }));
	RecordingMidiDriver device;
	device.provideChannels = true;
	Kyra::SoundMidiPC midi(&rig.started(), 0, &device);
	midi.setSoundFileList(kFiles, 1);
	midi.loadSoundFile(0);
	midi.playTrack(1);
	midi.setVolume(128);
	for (int i = 0; i < 5; ++i)
		midi.onTimer();
	// The volume each sounding note's device channel was given before it.
	std::vector<int> volumes;
	const std::vector<RecordingMidiDriver::Message> messages = device.shortMessages();
	for (size_t i = 0; i < messages.size(); ++i) {
		if ((messages[i].status() & 0xF0) != 0x90 || !messages[i].data2())
			continue;
		int volume = -1;
		for (size_t j = 0; j < i; ++j)
			if (messages[j].status() == (0xB0 | (messages[i].status() & 0x0F)) && messages[j].data1() == 7)
				volume = messages[j].data2();
		volumes.push_back(volume);
	}
	EXPECT_EQ(std::vector<int>({ 50 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255 }), volumes) << "channels 9, 10 and 3";
}

TEST_F(Kyra1SoundMidiTest, AFadeTakesTwoSecondsAndSilencesEveryNote) {
	Kyra::SoundMidiPC &midi = *loaded();
	midi.playTrack(1);
	ticks(midi, 5);
	midi.beginFadeOut();
	ticks(midi, 100);
	EXPECT_EQ(127, midi.getVolume());
	driver._messages.clear();
	ticks(midi, 100);
	int allOff = 0;
	for (const RecordingMidiDriver::Message &m : driver.withCommand(0xB0))
		allOff += m.data1() == 123;
	EXPECT_EQ(16, allOff);
	EXPECT_EQ(16u * 128, driver.withCommand(0x80).size());

	// A new track during a fade plays at full volume.
	midi.playTrack(1);
	midi.beginFadeOut();
	ticks(midi, 50);
	midi.playTrack(1);
	EXPECT_EQ(255, midi.getVolume());
	driver._messages.clear();
	ticks(midi, 300);
	EXPECT_EQ(255, midi.getVolume());
	EXPECT_GT(16u * 128, driver.withCommand(0x80).size()) << "no fade ran out";
}

TEST_F(Kyra1SoundMidiTest, ALockedChannelKeepsItsOwnOutputUntilTheEndOfTrack) {
	Kyra::SoundMidiPC &midi = *loaded();
	midi.playTrack(1);
	ticks(midi, 5);
	const byte unlocked = driver.withCommand(0x90).at(0).status() & 0x0F;
	midi.playTrack(2);
	ticks(midi, 5);
	const std::vector<RecordingMidiDriver::Message> notes = driver.withCommand(0x90);
	ASSERT_EQ(2u, notes.size());
	EXPECT_NE(unlocked, notes[1].status() & 0x0F) << "channel 3 went to a channel of its own";
}

// Controller 116 makes the music loop and never reaches the device; a
// lock holds only until the music's end of track; on channel 9 the lock
// controllers are ordinary ones.
TEST_F(Kyra1SoundMidiTest, TheLoopAndLockControllersActOnThePlayerAndTheLockEndsWithTheTrack) {
	const std::vector<byte> file = xmidi({ withEnd({}), withEnd({ 0xB0, 116, 0x7F, 0x93, 0x3C, 0x64, 0x10 }),
	                                       withEnd({ 0xB3, 110, 0x7F, 0x93, 0x40, 0x64, 0x10 }),
	                                       withEnd({ 0x93, 0x41, 0x64, 0x10, 0xB9, 110, 0x7F, 0x99, 0x24, 0x64, 0x10 }) });
	midi.reset(new Kyra::SoundMidiPC(&start(file), 0, &driver));
	midi->setSoundFileList(kFiles, 1);
	midi->loadSoundFile(0);
	// The note-on channels of the messages recorded from index on.
	auto noteChannels = [&](size_t from) {
		std::vector<int> channels;
		const std::vector<RecordingMidiDriver::Message> notes = driver.withCommand(0x90);
		for (size_t i = from; i < notes.size(); ++i)
			channels.push_back(notes[i].status() & 0x0F);
		return channels;
	};

	midi->playTrack(1);
	ticks(*midi, 300);
	EXPECT_GT(driver.noteOns(), 1) << "the track starts again after its end";
	EXPECT_TRUE(driver.controllerValues(116).empty());
	const int unlocked = noteChannels(0).at(0);
	midi->haltTrack();

	size_t from = driver.withCommand(0x90).size();
	midi->playTrack(2);
	ticks(*midi, 100);
	ASSERT_EQ(1u, noteChannels(from).size());
	EXPECT_NE(unlocked, noteChannels(from)[0]) << "locked channel 3 plays on a channel of its own";
	EXPECT_TRUE(driver.controllerValues(110).empty()) << "the lock is not sent on";

	from = driver.withCommand(0x90).size();
	midi->playTrack(3);
	ticks(*midi, 100);
	EXPECT_EQ(std::vector<int>({ unlocked, 9 }), noteChannels(from)) << "the end of track 2 ended the lock";
	EXPECT_EQ(std::vector<int>({ 0x7F }), driver.controllerValues(110)) << "channel 9's controller 110 goes out";
}

TEST_F(Kyra1SoundMidiTest, MissingAndBrokenFilesWarnAndPlayNothing) {
	Kyra::KyraEngine &e = start({ 'F', 'O', 'R', 'M', 0, 0, 0, 2, 'X', 'Y' }, "INTRO.XMI");
	Kyra::SoundMidiPC midi(&e, 0, &driver);
	const char *const names[] = { "INTRO", "NONE" };
	midi.setSoundFileList(names, 2);
	expectWarning([&] { midi.loadSoundFile(1); }, "couldn't load 'NONE.XMI'");
	expectWarning([&] { midi.loadSoundFile(0); }, "Error reading track");
	midi.playTrack(1);
	midi.playSoundEffect(1);
	ticks(midi, 10);
	EXPECT_TRUE(driver._messages.empty());
}

// The driver the engine makes for the game, "native_mt32" and
// "multi_midi" on a MIDI device.
TEST(Kyra1SoundDriverTest, TheEngineChoosesItsDriverFromTheGameAndTheSettings) {
	struct Case {
		int game;
		bool nativeMT32, multiMidi;
		bool mixed, mt32, c55;
	};
	const Case cases[] = {
		{ Kyra::kGameKyra1, false, false, false, false, false },
		{ Kyra::kGameKyra1, true, false, false, true, false },
		{ Kyra::kGameKyra1, false, true, true, false, false },
		{ Kyra::kGameKyra2, false, false, false, false, true },
		{ Kyra::kGameKyra2, true, false, false, true, false },
	};
	for (const Case &c : cases) {
		KyraRig rig;
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("native_mt32", c.nativeMT32, Common::ConfigManager::kTransientDomain);
		conf.set("multi_midi", c.multiMidi, Common::ConfigManager::kTransientDomain);
		Kyra::Sound *sound = rig.started(KyraRig::flags(c.game)).sound();
		conf.set("native_mt32", false, Common::ConfigManager::kTransientDomain);
		conf.set("multi_midi", false, Common::ConfigManager::kTransientDomain);
		SCOPED_TRACE(testing::Message() << "game " << c.game << " mt32 " << c.nativeMT32 << " multi " << c.multiMidi);
		if (c.mixed) {
			EXPECT_NE(nullptr, dynamic_cast<Kyra::MixedSoundDriver *>(sound));
			continue;
		}
		Kyra::SoundMidiPC *midi = dynamic_cast<Kyra::SoundMidiPC *>(sound);
		ASSERT_NE(nullptr, midi);
		EXPECT_EQ(c.mt32, midi->isMT32());
		EXPECT_EQ(c.c55, midi->usesC55());
		EXPECT_EQ(255, midi->getVolume());
	}
}

// A device that keeps the channel mask it was given.
struct MaskedMidiDriver : public RecordingMidiDriver {
	uint32 property(int prop, uint32 param) override {
		if (prop == MidiDriver::PROP_CHANNEL_MASK)
			channelMask = (int)param;
		return 0;
	}
	int channelMask = -1;
};

MaskedMidiDriver *g_maskedDevice = nullptr;

MidiDriver *makeMaskedDevice() {
	g_maskedDevice = new MaskedMidiDriver();
	return g_maskedDevice;
}

MidiDriver *makeNoDevice() {
	return nullptr;
}

// A real MT-32 gets channels 1 to 9 only; a device that cannot be made
// stops the game.
TEST(Kyra1SoundDriverTest, ANativeMT32IsLimitedToChannelsOneToNineAndAMissingDeviceIsFatal) {
	for (bool nativeMT32 : { false, true }) {
		KyraRig rig;
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("native_mt32", nativeMT32, Common::ConfigManager::kTransientDomain);
		Kyra::setTestMidiDriverFactory(&makeMaskedDevice);
		rig.started();
		Kyra::setTestMidiDriverFactory(nullptr);
		conf.set("native_mt32", false, Common::ConfigManager::kTransientDomain);
		ASSERT_NE(nullptr, g_maskedDevice);
		EXPECT_EQ(nativeMT32 ? 0x03FE : -1, g_maskedDevice->channelMask) << nativeMT32;
		rig.current.reset();
		g_maskedDevice = nullptr;
	}
	EXPECT_DEATH(
	    {
		    KyraRig rig;
		    Kyra::setTestMidiDriverFactory(&makeNoDevice);
		    rig.started();
	    },
	    "Assertion failed driver \\(");
}

// The device the engine made through the plugin, on the system's timers.
TimedRecordingMidiDriver *g_device = nullptr;

MidiDriver *makeDevice() {
	g_device = new TimedRecordingMidiDriver();
	return g_device;
}

// Through the plugin: the intro's theme (file 0, track 2) reaches the
// device as the system's timers run, its program mapped for a General MIDI
// device and as it stands for a native MT-32; the game keeps playing it
// while its own volume changes come from the game thread.
TEST(Kyra1MidiGameTest, TheIntroThemeReachesTheDeviceMappedUnlessNativeMT32) {
	for (bool mt32 : { false, true }) {
		SCOPED_TRACE(mt32 ? "native MT-32" : "General MIDI");
		Kyra::setTestMidiDriverFactory(&makeDevice);
		Kyra1Game game;
		game.extraFiles["INTRO.XMI"] =
		    xmidi({ withEnd({}), withEnd({}), withEnd({ 0xC3, 0x05, 0xB3, 0x07, 100, 0x93, 0x3C, 0x64, 0x40, 0x83, 0x3C, 0x00, 0x10 }) });
		if (mt32)
			game.settings["native_mt32"] = "true";
		Kyra1Play g(game);
		Kyra::setTestMidiDriverFactory(nullptr);
		ASSERT_TRUE(g.run.engine) << g.driver.lastError();
		ASSERT_NE(nullptr, g_device);
		Kyra::SoundMidiPC *midi = dynamic_cast<Kyra::SoundMidiPC *>(g.run.engine->sound());
		ASSERT_NE(nullptr, midi);
		EXPECT_EQ(mt32, midi->isMT32());
		GameDriver::Result r = g.playInFirstRoom([&] {
			for (int v = 0; v < 256; v += 5)
				midi->setVolume(v);
		});
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(std::vector<int>({ mt32 ? 5 : MidiDriver::mt32ToGm[5] }), g_device->programs());
		EXPECT_EQ(1, g_device->noteOns());
		g_device = nullptr;
	}
}

} // namespace
