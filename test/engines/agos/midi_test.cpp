// The MIDI player between the songs and the driver: the driver's channels
// as the songs use them, volumes under the master volume, pause, the end
// of a song, and Elvira 1's tune opcode loading "MOD%d.MUS".

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "engines/agos/midi.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/mixer_locked_midi_driver.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// A "MOD%d.MUS" file: the song's size (16-bit little-endian), then S1D.
std::vector<byte> musFile(const std::vector<byte> &events) {
	std::vector<byte> song = { 0xFC, 0, 0, 0 };
	song.insert(song.end(), events.begin(), events.end());
	std::vector<byte> file = { (byte)(song.size() & 0xFF), (byte)(song.size() >> 8) };
	file.insert(file.end(), song.begin(), song.end());
	return file;
}

// A note on channel 2, 20 ticks later its note off, the end.
const std::vector<byte> kSong = { 0x00, 0x92, 0x40, 0x50, 0x14, 0x82, 0x40, 0x00, 0xFC };

class AgosMidiTest : public ::testing::Test {
protected:
	void SetUp() override {
		_driver.provideChannels = true;
		_player.setDriver(&_driver);
		ASSERT_EQ(0, _player.open());
		const std::vector<byte> file = musFile(kSong);
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		ASSERT_TRUE(_player.loadS1D(in));
	}

	void tick(int n) {
		for (int i = 0; i < n; i++) {
			_driver.now += _driver.getBaseTempo();
			AGOS::MidiPlayer::onTimer(&_player);
		}
	}

	TestSystem _system;  // the player's mutex comes from the system
	RecordingMidiDriver _driver;
	AGOS::MidiPlayer _player;
};

TEST(AgosMidiClose, ClosingWhileTheMixerRunsTheTimerFinishes) {
	// The mixer's thread is inside its lock and runs the player's timer as
	// the player closes the driver. The player waited for the mixer's lock
	// with its own held, the timer for the player's: the program hung.
	EXPECT_EXIT(
	    {
		    alarm(20);
		    TestSystem system;
		    MixerLockedMidiDriver driver;
		    std::unique_ptr<AGOS::MidiPlayer> player(new AGOS::MidiPlayer);
		    player->setDriver(&driver);
		    if (player->open())
			    exit(2);
		    endWhileMixing(driver, MixerLockedMidiDriver::kClosing, [&] { player->close(); });
		    exit(0);
	    },
	    testing::ExitedWithCode(0), "");
}

// A player whose driver went away (closed, or never given) plays on silently.
TEST_F(AgosMidiTest, ASongWithoutADriverPlaysSilently) {
	_player.close();
	const std::vector<byte> file = musFile(kSong);
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	ASSERT_TRUE(_player.loadS1D(in));
	_player.startTrack(0);
	const size_t before = _driver.withCommand(0x90).size();
	tick(400);
	EXPECT_EQ(before, _driver.withCommand(0x90).size());
}

TEST_F(AgosMidiTest, ASongPlaysOnTheDriversChannelsUnderTheMasterVolume) {
	_player.startTrack(0);
	tick(400);
	const std::vector<RecordingMidiDriver::Message> on = _driver.withCommand(0x90);
	ASSERT_EQ(1u, on.size());
	// The song's channel 2 got the driver's first channel.
	EXPECT_EQ(0x90, on[0].status());
	EXPECT_EQ(0x40, on[0].data1());
	EXPECT_EQ(0x50, on[0].data2());
	EXPECT_FALSE(_driver.withCommand(0x80).empty());
	// No loop: the song has ended and stopped.
	EXPECT_EQ(-1, _player.currentTrack());

	// The channel's volume (127) follows the master volume.
	struct Case {
		int master;
		byte volume;
	} cases[] = { { 128, 63 }, { 255, 127 }, { 0, 0 } };
	for (const Case &c : cases) {
		_driver._messages.clear();
		_player.setVolume(c.master);
		const std::vector<RecordingMidiDriver::Message> volume = _driver.withCommand(0xB0);
		ASSERT_EQ(1u, volume.size()) << c.master;
		EXPECT_EQ(7, volume[0].data1()) << c.master;
		EXPECT_EQ(c.volume, volume[0].data2()) << c.master;
	}
}

TEST_F(AgosMidiTest, APausedSongWaits) {
	_player.startTrack(0);
	_player.pause(true);
	tick(400);
	EXPECT_TRUE(_driver.withCommand(0x90).empty());
	_player.pause(false);
	tick(400);
	EXPECT_EQ(1u, _driver.withCommand(0x90).size());
}

TEST_F(AgosMidiTest, ASongWhoseSizeIsWrongIsRefused) {
	std::vector<byte> file = musFile(kSong);
	file[0]++;
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	EXPECT_FALSE(_player.loadS1D(in));
	EXPECT_FALSE(_player.hasMusic());
}

TEST(AgosTuneTest, ElviraOnesTuneOpcodeStartsTheSongOnce) {
	TempGameDir dir("agos-tune");
	dir.writeFile("MOD3.MUS", musFile(kSong));
	resetEngineEnvironment(dir.path());
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = AGOSFixture::makeEngine(&system, AGOSFixture::elvira1Row());
	AGOSFixture::Database db(AGOS::kGameTypeElvira1);
	db.strings = { "" };
	AGOSFixture::Script s(AGOS::kGameTypeElvira1);
	s.op(263).word(3).word(0).end();
	db.subroutines = { { 101, { AGOSFixture::Line(s) } } };
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(e->readGameDatabase(in));
	e->runSubroutine(e->getSubroutineByID(101));
	EXPECT_TRUE(e->midi().hasMusic());
	EXPECT_EQ(0, e->midi().currentTrack());
}

} // namespace

namespace {

// A format 0 standard MIDI file of one track with these events (each
// with delta 0) and the end of the track.
std::vector<byte> smfWith(const std::vector<byte> &events) {
	std::vector<byte> track;
	for (size_t i = 0; i < events.size();) {
		track.push_back(0);
		const size_t n = (events[i] & 0xF0) == 0xC0 ? 2 : 3;
		track.insert(track.end(), events.begin() + i, events.begin() + i + n);
		i += n;
	}
	track.insert(track.end(), { 0, 0xFF, 0x2F, 0 });
	std::vector<byte> file = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0,
		(byte)(track.size() >> 8), (byte)track.size() };
	file.insert(file.end(), track.begin(), track.end());
	return file;
}

// What reaches the driver's channel n.
std::vector<RecordingMidiDriver::Message> onChannel(const RecordingMidiDriver &driver, int n) {
	std::vector<RecordingMidiDriver::Message> out;
	for (const RecordingMidiDriver::Message &m : driver.shortMessages())
		if ((m.status() & 0x0F) == n)
			out.push_back(m);
	return out;
}

// A song's volume comes under the master volume; MT-32 programs are mapped
// on every channel, the percussion one too; resetting a channel's
// controllers gives it its full volume back.
TEST(AgosMidiSendTest, VolumesProgramsAndResetsPassUnderTheMasterVolume) {
	struct Case {
		int master;
		byte songVolume, fullVolume;
	} cases[] = { { 255, 100, 127 }, { 128, 50, 63 } };
	// Channel 2's volume to 100, program 5 on 9 and on 2, channel 3 reset.
	const std::vector<byte> file = smfWith({ 0xB2, 0x07, 100, 0xC9, 5, 0xC2, 5, 0xB3, 0x79, 0 });
	for (const Case &c : cases) {
		SCOPED_TRACE(c.master);
		TestSystem system;
		RecordingMidiDriver driver;
		driver.provideChannels = true;
		AGOS::MidiPlayer player;
		player.setDriver(&driver);
		ASSERT_EQ(0, player.open());
		player.mapMT32toGM(true);
		player.setVolume(c.master);
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		ASSERT_TRUE(player.loadSMF(in, 0));
		driver._messages.clear();
		player.startTrack(0);
		for (int i = 0; i < 20; i++)
			AGOS::MidiPlayer::onTimer(&player);
		// Song channel 2 got the driver's channel 0, channel 3 its channel 1.
		std::vector<int> volumes;
		std::vector<int> programs;
		for (const RecordingMidiDriver::Message &m : onChannel(driver, 0)) {
			if ((m.status() & 0xF0) == 0xB0 && m.data1() == 7)
				volumes.push_back(m.data2());
			if ((m.status() & 0xF0) == 0xC0)
				programs.push_back(m.data1());
		}
		EXPECT_EQ(std::vector<int>{ c.songVolume }, volumes);
		EXPECT_EQ(std::vector<int>{ MidiDriver::mt32ToGm[5] }, programs);
		std::vector<int> percussionPrograms;
		for (const RecordingMidiDriver::Message &m : onChannel(driver, 9))
			if ((m.status() & 0xF0) == 0xC0)
				percussionPrograms.push_back(m.data1());
		EXPECT_EQ(std::vector<int>{ MidiDriver::mt32ToGm[5] }, percussionPrograms);
		// The reset, then the channel's volume; the song's end may follow.
		const std::vector<RecordingMidiDriver::Message> reset = onChannel(driver, 1);
		ASSERT_GE(reset.size(), 2u);
		EXPECT_EQ(0x79, reset[0].data1());
		EXPECT_EQ(7, reset[1].data1());
		EXPECT_EQ(c.fullVolume, reset[1].data2());
		for (size_t i = 2; i < reset.size(); i++)
			EXPECT_NE(7, reset[i].data1()) << "status " << (int)reset[i].status() << " " << (int)reset[i].data1();
	}
}

} // namespace

namespace {

// A pause holds the music but not the effect, which plays to its end and
// goes.
TEST_F(AgosMidiTest, AnEffectPlaysThroughAPause) {
	const std::vector<byte> effect = musFile({ 0x00, 0x95, 0x30, 0x50, 0x14, 0x85, 0x30, 0x00, 0xFC });
	Common::MemoryReadStream in(effect.data(), (uint32)effect.size());
	ASSERT_TRUE(_player.loadS1D(in, true));
	_player.startTrack(0);
	_player.pause(true);
	tick(400);
	const std::vector<RecordingMidiDriver::Message> on = _driver.withCommand(0x90);
	ASSERT_EQ(1u, on.size());
	EXPECT_EQ(0x30, on[0].data1()) << "only the effect's note";
	EXPECT_FALSE(_player.hasEffects());
	_player.pause(false);
	tick(400);
	EXPECT_EQ(2u, _driver.withCommand(0x90).size());
}

} // namespace
