// The music player between the parser and the output driver: channels taken
// on first use, channel volumes scaled by the game's volume, all-notes-off
// kept from channels never used, and the end of a song.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/touche/midi.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"

#include <string.h>
#include <vector>

using namespace ToucheFixture;

namespace {

// The player's lock needs the program's system.
void needSystem() { toucheTestSystem(); }

uint32 controller(int channel, int number, int value) {
	return 0xB0 | channel | (number << 8) | (value << 16);
}

TEST(ToucheMidiPlayer, ANullDriverIsFatalNamingTheFileAndLineOfTheCheck) {
	needSystem();
	// The line is the check's own, as in every other assertion message.
	EXPECT_DEATH({ Touche::MidiPlayer player(0); }, "Assertion failed _driver \\(engines/touche/midi, ([2-9]|[1-9][0-9]+)\\)");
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

TEST(ToucheMidiPlayer, TheVolumeStaysIn0To255) {
	needSystem();
	RecordingMidiDriver driver;
	Touche::MidiPlayer player(&driver);
	struct Case { int start, diff, result; } cases[] = {
		{ 250, 16, 255 }, { 10, -16, 0 }, { 128, 16, 144 }, { 255, 16, 255 }, { 0, -16, 0 },
	};
	for (const Case &c : cases) {
		player.setMusicVolume(c.start);
		player.changeMusicVolume(c.diff);
		EXPECT_EQ(c.result, player.getMusicVolume()) << c.start << " + " << c.diff;
	}
	player.setMusicVolume(1000);
	EXPECT_EQ(255, player.getMusicVolume());
	player.setMusicVolume(-3);
	EXPECT_EQ(0, player.getMusicVolume());
}

// A stream that notes whether the player was still playing when it was read.
class WatchedSongStream : public Common::ReadStream {
public:
	WatchedSongStream(const Bytes &song, const Touche::MidiPlayer &player) : _song(song), _player(player) {}
	uint32 read(void *dataPtr, uint32 dataSize) override {
		playingWhenRead = _player.isPlaying();
		const uint32 n = dataSize < _song.size() ? dataSize : (uint32)_song.size();
		memcpy(dataPtr, _song.data(), n);
		return n;
	}
	bool eos() const override { return false; }
	bool playingWhenRead = true;

private:
	const Bytes &_song;
	const Touche::MidiPlayer &_player;
};

TEST(ToucheMidiPlayer, ANewSongStopsTheOldOneBeforeItIsReadAndARefusedDriverPlaysNothing) {
	needSystem();
	const Bytes song = smfSong(20);
	{
		RecordingMidiDriver driver;
		driver.provideChannels = true;
		Touche::MidiPlayer player(&driver);
		Common::MemoryReadStream first(song.data(), song.size());
		player.startSong(&first, song.size(), true);
		ASSERT_TRUE(player.isPlaying());
		WatchedSongStream second(song, player);
		player.startSong(&second, song.size(), true);
		EXPECT_FALSE(second.playingWhenRead);
		EXPECT_TRUE(player.isPlaying());
	}
	struct RefusingDriver : RecordingMidiDriver {
		int open() override { return MERR_DEVICE_NOT_AVAILABLE; }
	} refusing;
	Touche::MidiPlayer player(&refusing);
	Common::MemoryReadStream stream(song.data(), song.size());
	player.startSong(&stream, song.size(), true);
	EXPECT_FALSE(player.isPlaying());
}

} // End of anonymous namespace
