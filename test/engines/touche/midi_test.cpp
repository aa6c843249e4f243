// The music player between the parser and the output driver: channels taken
// on first use, channel volumes scaled by the game's volume, all-notes-off
// kept from channels never used, and the end of a song.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/touche/midi.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"

#include <vector>

using namespace ToucheFixture;

namespace {

// The player's lock needs the program's system.
void needSystem() { toucheTestSystem(); }

uint32 controller(int channel, int number, int value) {
	return 0xB0 | channel | (number << 8) | (value << 16);
}

TEST(ToucheMidiPlayer, ChannelsAreTakenOnFirstUseAndVolumesFollowTheGamesVolume) {
	needSystem();
	RecordingMidiDriver driver;
	driver.provideChannels = true;
	Touche::MidiPlayer player(&driver);
	player.setMusicVolume(128);
	driver._messages.clear();

	// All notes off on a channel the song never used: not sent.
	player.send(controller(2, 123, 0));
	EXPECT_TRUE(driver._messages.empty());
	// A channel volume of 100 at 128 / 255 goes out as 50.
	player.send(controller(3, 7, 100));
	// Channel 9 is the driver's percussion channel.
	player.send(0x99 | (36 << 8) | (90 << 16));
	const std::vector<RecordingMidiDriver::Message> sent = driver.shortMessages();
	ASSERT_EQ(2u, sent.size());
	// The song's channel 3 plays on the first channel the driver hands out.
	EXPECT_EQ(controller(0, 7, 50), sent[0].packed);
	EXPECT_EQ(0x99u, sent[1].status());
	// Now that channel 3 is taken, its all-notes-off goes through.
	player.send(controller(3, 123, 0));
	EXPECT_EQ(3u, driver.shortMessages().size());

	// A new volume is sent again on the used channels only, from the level
	// the song last set.
	driver._messages.clear();
	player.setMusicVolume(255);
	std::vector<int> channels;
	for (const RecordingMidiDriver::Message &m : driver.withCommand(0xB0)) {
		if (m.data1() == 7)
			channels.push_back(m.status() & 0x0F);
	}
	EXPECT_EQ(std::vector<int>({ 0, 9 }), channels);
	EXPECT_EQ(std::vector<int>({ 100, 0 }), driver.controllerValues(7));
	player.setMusicVolume(0);
	driver._messages.clear();
	player.send(controller(3, 7, 120));
	EXPECT_EQ(std::vector<int>({ 0 }), driver.controllerValues(7));
}

TEST(ToucheMidiPlayer, MessagesForWhichTheDriverHasNoChannelAreDropped) {
	needSystem();
	RecordingMidiDriver driver;
	Touche::MidiPlayer player(&driver);
	player.setMusicVolume(255);
	driver._messages.clear();
	player.send(0x90 | (60 << 8) | (100 << 16));
	player.send(controller(0, 7, 100));
	EXPECT_TRUE(driver._messages.empty());
}

TEST(ToucheMidiPlayer, TheEndOfASongLoopsItOrStopsIt) {
	needSystem();
	RecordingMidiDriver driver;
	driver.provideChannels = true;
	Touche::MidiPlayer player(&driver);
	const Bytes song = smfSong(20);
	for (bool loop : { true, false }) {
		Common::MemoryReadStream stream(song.data(), song.size());
		player.startSong(&stream, song.size(), loop);
		ASSERT_TRUE(player.isPlaying()) << loop;
		player.metaEvent(0x2F, nullptr, 0);
		EXPECT_EQ(loop, player.isPlaying()) << loop;
		// Other meta events change nothing.
		player.metaEvent(0x51, nullptr, 0);
		EXPECT_EQ(loop, player.isPlaying()) << loop;
	}
	// Stopping a song that already ended does nothing.
	player.stopSong();
	EXPECT_FALSE(player.isPlaying());
	// Data that is not a song plays nothing.
	const Bytes junk(64, 0x55);
	Common::MemoryReadStream stream(junk.data(), junk.size());
	expectWarning([&] { player.startSong(&stream, junk.size(), true); }, "not a standard MIDI file");
	EXPECT_FALSE(player.isPlaying());
}

} // End of anonymous namespace
