// The later games' song files on the MIDI player: songs one after another
// with a track each, GMF songs with their tempo and loop bytes, XMIDI heads,
// a queued track that replaces the one ending inside its timer step,
// stings that end where the next begins, and XMIDI sized by its CAT chunk.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/stream.h"
#include "engines/agos/midi.h"
#include "test/engines/agos/music_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <vector>

using namespace AGOSFixture;

namespace {

class AgosMusicTest : public ::testing::Test {
protected:
	void SetUp() override {
		_driver.provideChannels = true;
		_player.setDriver(&_driver);
		ASSERT_EQ(0, _player.open());
	}

	void tick(int n) {
		for (int i = 0; i < n; i++) {
			_driver.now += _driver.getBaseTempo();
			AGOS::MidiPlayer::onTimer(&_player);
		}
	}

	// The notes the driver was asked to start, in order.
	std::vector<int> notesOn() {
		std::vector<int> out;
		for (const RecordingMidiDriver::Message &m : _driver.withCommand(0x90))
			if ((m.packed >> 16) & 0x7F)
				out.push_back(m.data1() & 0x7F);
		return out;
	}

	TestSystem _system;
	RecordingMidiDriver _driver;
	AGOS::MidiPlayer _player;
	std::vector<uint8_t> _file;
};

TEST_F(AgosMusicTest, EachSongOfAMultipleFileIsATrack) {
	_file = multipleSmf({ smfSong(0x40, 2), smfSong(0x42, 3), smfSong(0x44, 4) });
	Common::MemoryReadStream in(_file.data(), (uint32)_file.size());
	ASSERT_TRUE(_player.loadMultipleSMF(in));
	EXPECT_EQ(3u, _player.songCount());
	EXPECT_EQ(-1, _player.currentTrack());
	_player.startTrack(1);
	// A number past the songs changes nothing.
	_player.startTrack(7);
	EXPECT_EQ(1, _player.currentTrack());
	tick(200);
	EXPECT_EQ(std::vector<int>{ 0x42 }, notesOn());
	EXPECT_EQ(-1, _player.currentTrack()) << "ended, without loop or queue";
}

TEST_F(AgosMusicTest, SeventeenSongsAreTooMany) {
	// The music that played before is gone with its track number.
	std::vector<uint8_t> before = multipleSmf({ smfSong(0x40, 2), smfSong(0x42, 3) });
	Common::MemoryReadStream first(before.data(), (uint32)before.size());
	ASSERT_TRUE(_player.loadMultipleSMF(first));
	_player.startTrack(1);
	ASSERT_EQ(1, _player.currentTrack());

	std::vector<std::vector<uint8_t>> songs(17, smfSong(0x40, 2));
	_file = multipleSmf(songs);
	Common::MemoryReadStream in(_file.data(), (uint32)_file.size());
	testing::internal::CaptureStdout();
	EXPECT_FALSE(_player.loadMultipleSMF(in));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("17 is too many songs"));
	EXPECT_EQ(0u, _player.songCount());
	EXPECT_EQ(-1, _player.currentTrack());
}

TEST_F(AgosMusicTest, AQueuedTrackFollowsTheOneThatEnds) {
	_file = multipleSmf({ smfSong(0x40, 2), smfSong(0x42, 3) });
	Common::MemoryReadStream in(_file.data(), (uint32)_file.size());
	ASSERT_TRUE(_player.loadMultipleSMF(in));
	_player.startTrack(0);
	_player.queueTrack(1, false);
	// Track 0 ends inside its parser's timer step, which then gives way.
	for (int i = 0; i < 400 && notesOn().size() < 2; i++)
		tick(1);
	EXPECT_EQ(1, _player.currentTrack());
	EXPECT_EQ((std::vector<int>{ 0x40, 0x42 }), notesOn());
}

TEST_F(AgosMusicTest, AGmfSongSaysItsTempoAndWhetherItLoops) {
	struct Case {
		unsigned tempo;
		bool loop;
	} cases[] = { { 4, false }, { 2, true } };
	int onsAt[2] = { 0, 0 };
	for (int c = 0; c < 2; c++) {
		_driver._messages.clear();
		_file = gmfSong(smfSong(0x40, 2), cases[c].tempo, cases[c].loop);
		Common::MemoryReadStream in(_file.data(), (uint32)_file.size());
		ASSERT_TRUE(_player.loadSMF(in, 0));
		EXPECT_EQ(cases[c].loop, _player.loopsCurrentTrack());
		_player.startTrack(0);
		int ticks = 0;
		while (ticks < 2000 && _driver.withCommand(0x80).empty()) {
			tick(1);
			ticks++;
		}
		onsAt[c] = ticks;
		_player.stop();
	}
	// Tempo byte 2 plays twice as fast as 4.
	EXPECT_NEAR(onsAt[0], 2 * onsAt[1], 2);
}

// Simon 1's sizes table holds for a music file of 64000 bytes or more,
// wherever in the file the song starts: song 35 (16 bytes in the table)
// ends before its second note. A shorter file's song runs to its end.
TEST_F(AgosMusicTest, ALongGmfFileSizesItsSongByTheTableWhereverItStarts) {
	const std::vector<uint8_t> song = { 'G', 'M', 'F', 1, 0, 4, 0,  // the head
		0x00, 0x90, 0x40, 0x60, 0x10, 0x80, 0x40, 0x00,                // the song's note
		0x00, 0x90, 0x41, 0x60, 0x10, 0x80, 0x41, 0x00, 0x00, 0xFF, 0x2F, 0x00 };
	const struct {
		uint32 fileSize;
		std::vector<int> notes;
	} cases[] = {
		{ 70000, { 0x40 } },
		{ 64000, { 0x40 } },
		{ 63999, { 0x40, 0x41 } },
	};
	for (const auto &c : cases) {
		_file.assign(c.fileSize, 0);
		const uint32 at = 10000;  // less than 64000 bytes before the end
		std::copy(song.begin(), song.end(), _file.begin() + at);
		Common::MemoryReadStream in(_file.data(), (uint32)_file.size());
		in.seek(at);
		_driver._messages.clear();
		ASSERT_TRUE(_player.loadSMF(in, 35)) << c.fileSize;
		_player.startTrack(0);
		tick(400);
		EXPECT_EQ(c.notes, notesOn()) << c.fileSize;
	}
}

TEST_F(AgosMusicTest, XmidiWithoutItsTagsLoadsNothing) {
	struct Case {
		const char *what;
		std::vector<uint8_t> bytes;
		const char *warning;
	} cases[] = {
		{ "no FORM", { 'R', 'I', 'F', 'F', 0, 0, 0, 0 }, "Expected 'FORM' tag" },
		{ "no CAT", std::vector<uint8_t>(64, 'F'), "" },
	};
	cases[1].bytes[1] = 'O';
	cases[1].bytes[2] = 'R';
	cases[1].bytes[3] = 'M';
	cases[1].warning = "Could not find 'CAT ' tag";
	for (const Case &c : cases) {
		Common::MemoryReadStream in(c.bytes.data(), (uint32)c.bytes.size());
		expectWarning([&] { EXPECT_FALSE(_player.loadXMIDI(in)) << c.what; }, c.warning);
	}
}

TEST_F(AgosMusicTest, EachStingEndsWhereTheNextBegins) {
	const std::vector<uint8_t> file = stingFile({ gmfSong(smfSong(0x50, 3), 4, false),
		gmfSong(smfSong(0x52, 3), 4, false), gmfSong(smfSong(0x54, 3), 4, false) });
	struct Case {
		int sting, note;
	} cases[] = { { 0, 0x50 }, { 1, 0x52 }, { 2, 0x54 } };
	for (const Case &c : cases) {
		_driver._messages.clear();
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		in.seek(READ_LE_UINT16(file.data() + 2 * c.sting));
		ASSERT_TRUE(_player.loadSMF(in, c.sting, true)) << c.sting;
		tick(100);
		EXPECT_EQ(std::vector<int>({ c.note }), notesOn()) << c.sting;
		EXPECT_FALSE(_player.hasEffects()) << c.sting << ": the sting ended";
	}
}

TEST_F(AgosMusicTest, AnXmidiResourceTakesWhatItsCatChunkSays) {
	std::vector<uint8_t> file = xmidiSong({ 0x91, 0x45, 0x50, 0x10 });
	const size_t resource = file.size();
	file.insert(file.end(), 40, 0xEE);  // what follows in a bundle
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	ASSERT_TRUE(_player.loadXMIDI(in));
	EXPECT_EQ((int32)resource, in.pos());
	_player.startTrack(0);
	tick(20);
	EXPECT_EQ(std::vector<int>({ 0x45 }), notesOn());
}

} // namespace
