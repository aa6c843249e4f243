// The General MIDI and MT-32 players over made-up MIDI music files, on the
// recording MIDI driver: the messages a piece, a volume and a section's
// upload send.

#include <gtest/gtest.h>

#include "engines/sky/disk.h"
#include "engines/sky/music/gmchannel.h"
#include "engines/sky/music/midimusic.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>

using namespace SkyFixture;

namespace {

// Program 5 on MIDI channel 2, then a note of velocity 1, then the end.
Bytes aNote() {
	// Each event comes after its delta, which is zero here except before the end command. A byte
	// such as 0x82 or 0x92 after a delta is a command, while a plain 60 is a note number with its
	// velocity behind it.
	return { 0, 0x82, 0, 0x92, 5, 0, 60, 1, 0x81, 0x00, 0x91, 0 };
}

class SkyMidiMusicTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
	}
	void TearDown() override {
		// The player was given a plain pointer to the disk, so it goes first.
		_music.reset();
		_disk.reset();
	}

	// Writes a game with one piece, opens it and switches to section 1, so whatever the section's
	// upload sends is already recorded on return. The default upload has no timbres and ends its
	// patch list at once.
	template<class Player> Player *open(const Bytes &upload = { 0, 0x80 }, uint16 directoryWord = 0x7DC) {
		MusicPiece piece;
		piece.channels = { aNote() };
		DataDisk d;
		d.add(60200 + 4, midiMusicFile({ piece }, upload, directoryWord));
		writeGame(_dir, d, nullptr);
		// Keeps what the disk prints while opening out of the test's output.
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_driver = new RecordingMidiDriver();
		Player *player = new Player(_driver, _disk.get());
		_music.reset(player);
		_music->switchSection(1);
		return player;
	}
	// The timer: the driver's base tempo a call.
	void tick(int calls) {
		for (int i = 0; i < calls; i++)
			Sky::MidiMusic::timerCall(_music.get());
	}
	// Matches the whole status byte, so the MIDI channel counts too: 0x92 finds note messages on
	// channel 2 and no other.
	std::vector<RecordingMidiDriver::Message> shortMessages(byte status) const {
		std::vector<RecordingMidiDriver::Message> out;
		for (const auto &m : _driver->_messages)
			if (m.kind == RecordingMidiDriver::Message::kShort && m.status() == status)
				out.push_back(m);
		return out;
	}

	TempGameDir _dir{ "sky-midi" };
	TestSystem _system{ 320, 200 };
	std::unique_ptr<Sky::Disk> _disk;
	RecordingMidiDriver *_driver = nullptr;
	std::unique_ptr<Sky::MusicBase> _music;
};

TEST_F(SkyMidiMusicTest, GeneralMidiMapsProgramsVelocitiesAndVolume) {
	open<Sky::GmMusic>();
	ASSERT_FALSE(_driver->_messages.empty());
	EXPECT_EQ(RecordingMidiDriver::Message::kSysEx, _driver->_messages[0].kind);
	EXPECT_EQ((std::vector<byte>{ 0x7E, 0x7F, 0x09, 0x01 }), _driver->_messages[0].data) << "General MIDI on";
	_music->setVolume(63);
	// This only places the request. The piece starts at the next poll, which falls on the third of
	// the four timer calls below.
	_music->startMusic(1);
	tick(2);
	tick(2);
	const auto programs = shortMessages(0xC2);
	ASSERT_EQ(1u, programs.size());
	EXPECT_EQ(MidiDriver::mt32ToGm[5], programs[0].data1()) << "mapped to General MIDI";
	const auto notes = shortMessages(0x92);
	ASSERT_EQ(1u, notes.size());
	EXPECT_EQ(60, notes[0].data1());
	EXPECT_EQ(64, notes[0].data2()) << "velocity 1 reshaped";
	// Controller 7 is the channel volume. Status 0xB0 is MIDI channel 0, not the channel 2 of the
	// note.
	const auto volumes = shortMessages(0xB0);
	ASSERT_FALSE(volumes.empty());
	EXPECT_EQ(7, volumes[0].data1());
	EXPECT_EQ(84, volumes[0].data2()) << "(85 x 127) >> 7";
	// No tick follows: a volume change is sent at once, not at the next poll.
	_music->setVolume(0);
	EXPECT_EQ(0, _driver->_messages.back().data2());
}

TEST_F(SkyMidiMusicTest, TheGeneralMidiFileOfTheFirstDemoNamesItsDirectoryElsewhere) {
	struct Case {
		uint32 version;
		uint16 directoryWord;
	};
	for (const Case &c : { Case{ 109, 0x79B }, Case{ 267, 0x7DC }, Case{ 372, 0x7DC } }) {
		// The old player must go before open() replaces the disk it points to. The version is set
		// before the new player reads the file, since it decides where the directory word is
		// looked for.
		_music.reset();
		Sky::SkyEngine::_state.dataVersion = c.version;
		open<Sky::GmMusic>({ 0, 0x80 }, c.directoryWord);
		_music->startMusic(1);
		tick(3);
		EXPECT_EQ(1, _music->currentPiece()) << c.version;
		EXPECT_EQ(1u, shortMessages(0x92).size()) << c.version << ": the note";
	}
	// The MT-32 player reads the usual place in every release.
	_music.reset();
	Sky::SkyEngine::_state.dataVersion = 109;
	open<Sky::MT32Music>({ 0, 0x80 }, 0x7DC);
	_music->startMusic(1);
	tick(3);
	EXPECT_EQ(1u, shortMessages(0x92).size());
	// The version is static and outlives this test.
	Sky::SkyEngine::_state.dataVersion = 368;
}

TEST_F(SkyMidiMusicTest, TheTimerPollsEveryTwentyMilliseconds) {
	open<Sky::GmMusic>();
	_music->startMusic(1);
	tick(1);
	EXPECT_EQ(0, _music->currentPiece()) << "10 ms: not yet";
	tick(1);
	EXPECT_EQ(0, _music->currentPiece()) << "20 ms: the poll comes when more than 20000 have passed";
	tick(1);
	EXPECT_EQ(1, _music->currentPiece());
}

TEST_F(SkyMidiMusicTest, TheMt32GetsItsTimbresPatchesAndMasterVolume) {
	// One timbre at address 0x41: 0x12, then 0x85 three times, then a run of
	// count 0; one patch; the end.
	const Bytes upload = { 1, 0x41, 5, 0x12, 0x85, 3, 0x86, 0, 0x23, 0x45, 0x67, 0x89, 0x7F, 0x80 };
	// The upload starts with the timbre count, the address and the packed length: the 5 counts
	// 0x12, 0x85, 3, 0x86, 0 as stored. A byte with its top bit set is a value and the next byte
	// its run length, so these unpack to four bytes, 0x12, 5, 5, 5.
	open<Sky::MT32Music>(upload);
	const auto &m = _driver->_messages;
	ASSERT_EQ(2u, m.size());
	const std::vector<byte> timbre = { 0x41, 0x10, 0x16, 0x12, 0x09, 0x02, 0x0A, 0x12, 0x05, 0x05, 0x05 };
	std::vector<byte> expected = timbre;
	// The checksum leaves out the four header bytes and brings address, data and itself to a
	// multiple of 128. Here the sum is 0x36, so the checksum is 0x4A.
	uint8 sum = 0;
	for (size_t i = 4; i < timbre.size(); i++)
		sum = (uint8)(sum + timbre[i]);
	expected.push_back((uint8)((0 - sum) & 0x7F));
	EXPECT_EQ(expected, m[0].data);
	EXPECT_EQ(15u, m[1].data.size()) << "a patch message";
	EXPECT_EQ(0x05, m[1].data[4]);
	EXPECT_EQ(0x02, m[1].data[5]) << "0x23 >> 4";
	EXPECT_EQ(0x18, m[1].data[6]) << "(0x23 & 0x0F) x 8";

	_music->setVolume(127);
	// Full volume 127 goes out as level 0x64 at address 10 00 16, closed by the same kind of
	// checksum.
	EXPECT_EQ((std::vector<byte>{ 0x41, 0x10, 0x16, 0x12, 0x10, 0x00, 0x16, 0x64, 0x76 }), _driver->_messages.back().data);
	_music->startMusic(1);
	tick(3);
	tick(2);
	const auto notes = shortMessages(0x92);
	ASSERT_EQ(1u, notes.size());
	EXPECT_EQ(1, notes[0].data2()) << "the MT-32 takes the velocity as it is";
	EXPECT_TRUE(shortMessages(0xC2).size() == 1 && shortMessages(0xC2)[0].data1() == 5) << "the game's own program";
}

TEST_F(SkyMidiMusicTest, AnEmptyPatchListAndAnOversizedTimbreSendNothing) {
	// The 4 is again the packed length: two runs of 255 bytes each. The last 0x80 ends the patch
	// list before its first patch.
	Bytes upload = { 1, 0x00, 4, 0xC1, 0xFF, 0xC1, 0xFF, 0x80 };  // 510 bytes of data
	open<Sky::MT32Music>(upload);
	EXPECT_TRUE(_driver->_messages.empty());
}

// Each command of a channel on MIDI channel 3, and the messages it sends
// before the channel waits; the channel's end silences it.
TEST_F(SkyMidiMusicTest, ChannelCommandsSendTheirMessages) {
	// Entry 5 is 42 and the entries not listed are zero, so a mapped program 5 shows as 0x2A.
	static const byte kMap[128] = { 0, 0, 0, 0, 0, 42 };
	struct Case {
		Bytes command;
		const byte *programMap;
		// Packed with the status in the low byte, then the two data bytes: 0x643C93 is note 60 at
		// velocity 100 on channel 3. The same note with velocity 0 switches it off.
		std::vector<uint32> sent;
		// What process() returns: the new tempo value after 0x93, otherwise 0.
		uint8 result;
	};
	const std::vector<Case> cases = {
		{ { 0x90, 64 }, nullptr, { 0x004093 }, 0 },
		{ { 60, 100, 0, 0x99 }, nullptr, { 0x643C93, 0x003C93 }, 0 },
		{ { 0x92, 5 }, nullptr, { 0x05C3 }, 0 },
		{ { 0x92, 5 }, kMap, { 0x2AC3 }, 0 },
		{ { 0x93, 200 }, nullptr, {}, 200 },
		{ { 0x95, 0x30 }, nullptr, { 0x3000E3 }, 0 },
		{ { 0x96, 100 }, nullptr, { 0x6307B3 }, 0 },  // (127 x 100) >> 7
		{ { 0x9B, 40 }, nullptr, { 0x280AB3 }, 0 },
		{ { 0x9D, 91, 20 }, nullptr, { 0x145BB3 }, 0 },
		{ { 0x91 }, nullptr, { 0x007BB3, 0x4000E3 }, 0 },
	};
	for (const Case &c : cases) {
		// Delta 0, MIDI channel 3, then the delta of the command under test. The wait added behind
		// it keeps the end command out of the first tick.
		Bytes stream = { 0, 0x83, 0 };
		stream.insert(stream.end(), c.command.begin(), c.command.end());
		stream.insert(stream.end(), { 0x81, 0x00, 0x91, 0 });
		RecordingMidiDriver driver;
		{
			// The inner block destroys the channel while the driver still exists, so the messages
			// of its destruction can be read afterwards.
			Sky::GmChannel channel(stream.data(), (uint32)stream.size(), 0, &driver, c.programMap, nullptr);
			EXPECT_EQ(c.result, channel.process(1));
			std::vector<uint32> sent;
			for (const auto &m : driver._messages)
				sent.push_back(m.packed);
			EXPECT_EQ(c.sent, sent) << std::hex << (int)c.command[0];
			EXPECT_EQ(c.command[0] != 0x91, channel.isActive());
			// Leaves only what the destructor sends. It sends both messages even when 0x91 has
			// already ended the channel.
			driver._messages.clear();
		}
		ASSERT_EQ(2u, driver._messages.size()) << "the end of the channel";
		EXPECT_EQ(0x007BB3u, driver._messages[0].packed) << "all notes off";
		EXPECT_EQ(0x4000E3u, driver._messages[1].packed) << "pitch bend centred";
	}
	for (byte unknown : { 0x94, 0x97, 0x9A, 0x9E, 0x9F }) {
		const Bytes stream = { 0, unknown, 0 };
		RecordingMidiDriver driver;
		Sky::GmChannel channel(stream.data(), (uint32)stream.size(), 0, &driver, nullptr, nullptr);
		char expected[64];
		snprintf(expected, sizeof(expected), "GmChannel: Unknown music opcode 0x%02X", unknown);
		// An unknown command ends the program, so the call runs in a child process and its exit
		// code and message are checked.
		EXPECT_EXIT(channel.process(1), ::testing::ExitedWithCode(1), expected);
	}
}

// General MIDI velocities: 0 stays 0, the others are lifted into the upper
// half, the loudest keeping its velocity.
TEST_F(SkyMidiMusicTest, GeneralMidiVelocitiesRiseIntoTheUpperHalf) {
	const struct {
		byte velocity, sent;
	} cases[] = { { 0, 0 }, { 1, 64 }, { 2, 65 }, { 3, 65 }, { 100, 114 }, { 126, 127 }, { 127, 127 } };
	for (const auto &c : cases) {
		const Bytes stream = { 0, 0x83, 0, 60, c.velocity, 0x81, 0x00, 0x91, 0 };
		RecordingMidiDriver driver;
		Sky::GmChannel channel(stream.data(), (uint32)stream.size(), 0, &driver, nullptr, Sky::GmMusic::velocityTable);
		channel.process(1);
		ASSERT_FALSE(driver._messages.empty());
		EXPECT_EQ((uint32)(0x3C93 | c.sent << 16), driver._messages[0].packed) << "velocity " << (int)c.velocity;
	}
}

} // End of anonymous namespace
