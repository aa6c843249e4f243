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
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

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
