// The music base and the AdLib player over made-up music files: tempo,
// pieces, what the chip sounds, and the streams that must not hang or read
// past their file.

#include <gtest/gtest.h>

#include "engines/sky/disk.h"
#include "engines/sky/music/adlibchannel.h"
#include "engines/sky/music/adlibmusic.h"
#include "engines/sky/sky.h"
#include "sound/fmopl.h"
#include "sound/mixer.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdlib.h>

#include <memory>

using namespace SkyFixture;

namespace {

// A loud organ: both operators audible, full levels, fast attack and release.
Bytes organ() {
	return { 0xF1, 0xF1, 0x0F, 0x0F, 0x21, 0x21, 0, 0, 24, 0x01, 127, 127, 0 };
}

// Channel 0: instrument 0, then a note held for a long time, then end.
Bytes notePlaying(bool withInstrument) {
	Bytes b = { 0 };  // first delta
	b.reserve(16);
	b.insert(b.end(), { 0x80, 0 });
	if (withInstrument)
		b.insert(b.end(), { 0x92, 0, 0 });
	b.insert(b.end(), { 60, 127, 0x81, 0x00 });  // note 60 at volume 127, then 256 ticks
	b.insert(b.end(), { 0x91, 0 });
	return b;
}

class SkyMusicTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		_system.setMixer(&_mixer);
	}
	void TearDown() override {
		_music.reset();
		_disk.reset();
		_system.setMixer(nullptr);
	}

	void open(const std::vector<MusicPiece> &pieces, uint32 layoutVersion = 368,
	          const std::function<void(Bytes &)> &change = nullptr) {
		DataDisk d;
		Bytes file = adlibMusicFile(pieces, { organ() }, layoutVersion);
		if (change)
			change(file);
		d.add(60202 + 4, file);
		writeGame(_dir, d, nullptr);
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_music.reset(new Sky::AdlibMusic(&_mixer, _disk.get()));
		_music->switchSection(1);
	}
	int peak(int ms) {
		std::vector<int16> buf(2 * 22050 * ms / 1000);
		Audio::Mixer::mixCallback(&_mixer, (byte *)buf.data(), (int)(buf.size() * 2));
		int p = 0;
		for (int16 v : buf)
			p = std::max(p, abs(v));
		return p;
	}

	TempGameDir _dir{ "sky-music" };
	TestSystem _system{ 320, 200 };
	Audio::Mixer _mixer;
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::AdlibMusic> _music;
};

TEST_F(SkyMusicTest, TempoFactorsGiveTicksPerPoll) {
	EXPECT_EQ(0x0007AEBCu, Sky::MusicBase::tempoOf(120, 192));
	EXPECT_EQ(0x0015AEA6u, Sky::MusicBase::tempoOf(255, 255));
}

TEST_F(SkyMusicTest, APieceWithAnInstrumentSoundsAndOneWithoutIsSilent) {
	MusicPiece sounding, silent;
	sounding.channels = { notePlaying(true) };
	silent.channels = { notePlaying(false) };
	open({ sounding, silent });
	EXPECT_EQ(0, peak(100)) << "nothing before a piece is asked for";
	_music->startMusic(17);  // modulo 16: piece 1
	peak(10);  // the next poll takes the request up
	EXPECT_GT(peak(200), 1000) << "the note sounds";
	EXPECT_EQ(1, _music->currentPiece());
	EXPECT_TRUE(_music->isPlayingMusic());
	_music->startMusic(2);
	peak(10);
	peak(300);
	EXPECT_EQ(2, _music->currentPiece());
	EXPECT_LT(peak(200), 50) << "no instrument: the note is skipped";

	_music->setVolume(63);
	EXPECT_EQ(126, _mixer.getVolumeForSoundType(Audio::Music));
	_music->switchSection(1);
	EXPECT_EQ(0, _music->currentPiece()) << "a new section asks for music again";
	_music->startMusic(3);
	EXPECT_EXIT(_music->pollChannels(), ::testing::ExitedWithCode(1), "Music 3 requested but doesn't exist in file.");
}

TEST_F(SkyMusicTest, EachReleaseFindsItsTablesInItsOwnPlaces) {
	MusicPiece sounding;
	sounding.channels = { notePlaying(true) };
	struct Case {
		uint32 version, layout;
		bool sounds;
	};
	// A file laid out for another release gives the player no piece.
	const Case cases[] = { { 109, 109, true }, { 267, 267, true }, { 331, 331, true }, { 372, 372, true },
	                       { 109, 368, false }, { 368, 267, false } };
	for (const Case &c : cases) {
		_music.reset();
		Sky::SkyEngine::_state.dataVersion = c.version;
		open({ sounding }, c.layout);
		_music->startMusic(1);
		if (c.sounds) {
			peak(10);
			EXPECT_GT(peak(200), 1000) << c.version;
		} else {
			EXPECT_EXIT(peak(10), ::testing::ExitedWithCode(1), "Music 1 requested but doesn't exist in file.")
			    << c.version << " over the layout of " << c.layout;
		}
	}
	Sky::SkyEngine::_state.dataVersion = 368;
}

// The driver addresses its tables with 16-bit offsets: a piece table
// offset that passes 0xFFFF comes round to a table before the directory.
TEST_F(SkyMusicTest, ThePieceTableOffsetComesRoundAtSixteenBits) {
	MusicPiece sounding;
	sounding.channels = { notePlaying(true) };
	const uint32 directory = 0x1300, tableCopy = 0x1000;
	open({ sounding }, 368, [&](Bytes &file) {
		const uint16 table = (uint16)(directory + (file[directory + 1] | file[directory + 2] << 8));
		file[tableCopy] = file[table];
		file[tableCopy + 1] = file[table + 1];
		file[table] = file[table + 1] = 0xEE;  // the table where it was no longer holds the piece
		const uint16 wrapped = (uint16)(tableCopy - directory);  // 0xFD00
		file[directory + 1] = wrapped & 0xFF;
		file[directory + 2] = wrapped >> 8;
	});
	_music->startMusic(1);
	peak(10);
	EXPECT_EQ(1, _music->channelCount());
	EXPECT_GT(peak(200), 1000) << "the piece of the table at 0x1000 plays";
}

TEST_F(SkyMusicTest, BadStreamsEndWithoutHangingOrReadingPastTheFile) {
	MusicPiece loop, runsOff, tooMany, unknown;
	// A loop of zero deltas: time never passes.
	loop.channels = { { 0, 0x9C, 0, 0xFF, 0, 0x98, 0 } };
	runsOff.channels = { { 0, 0x80, 0 } };
	for (int i = 0; i < 12; i++)
		tooMany.channels.push_back({ 0x81, 0 });
	unknown.channels = { { 0, 0x94, 0 } };
	open({ loop, runsOff, tooMany, unknown });
	_music->startMusic(1);
	peak(100);
	EXPECT_FALSE(_music->isPlayingMusic()) << "the endless loop is stopped";
	_music->startMusic(2);
	peak(10);
	peak(300);
	EXPECT_EQ(2, _music->currentPiece());
	_music->startMusic(3);
	peak(20);
	EXPECT_EQ(10, _music->channelCount()) << "at most ten channels";
	_music->startMusic(4);
	EXPECT_EXIT(peak(100), ::testing::ExitedWithCode(1), "AdlibChannel: Unknown music opcode 0x94");
}

TEST_F(SkyMusicTest, PitchOffsetsMoveTheFrequencyInSteps) {
	MusicPiece p;
	p.channels = { { 0, 0x91, 0 } };
	open({ p });
	const Bytes file = adlibMusicFile({ p }, { organ() });
	Bytes data = file;
	Sky::AdlibTables tables = { 0x1480, 0x7FE, 0x1400, 0xDFE, 0xE10, 0xF5F };
	struct Case {
		uint8 offset;
		uint16 expected;  // note 4: step 256 + 2 x offset, its F-number halved below step 448
	};
	for (const Case &c : { Case{ 0x40, 320 }, Case{ 0x7E, 351 }, Case{ 0x7F, 352 }, Case{ 0x00, 288 } }) {
		const Bytes stream = { 0, 0x95, c.offset, 0, 0x91, 0 };
		Bytes withStream = data;
		const uint16 at = (uint16)withStream.size();
		withStream.insert(withStream.end(), stream.begin(), stream.end());
		Sky::AdlibChannel channel(nullptr, withStream.data(), (uint32)withStream.size(), tables, at);
		EXPECT_EQ(288, channel.nextEvent(4)) << "the offset starts at 0: 128 steps down";
		channel.process(1);
		EXPECT_EQ(c.expected, channel.nextEvent(4)) << "offset " << (int)c.offset;
	}
}

// The operator levels a note leaves in the register mirror of the file: the
// modulator goes through the volume curve (63 down to 0 here) whether or not
// the volume scales it.
TEST_F(SkyMusicTest, NoteVolumesSetBothOperatorsThroughTheCurve) {
	const Sky::AdlibTables tables = { 0x1480, 0x7FE, 0x1400, 0xDFE, 0xE10, 0xF5F };
	struct Case {
		uint8 feedback, modLevel, keyScale;
		int modRegister;  // -1: the level check stops the program
	};
	const Case cases[] = {
		{ 0x01, 127, 0x00, 0 },            // scaled: level 128, the curve's end
		{ 0x00, 10, 0x00, 63 - 10 * 63 / 128 },
		{ 0x00, 10, 0x30, 0xC0 | (63 - 10 * 63 / 128) },
		{ 0x00, 0x90, 0x00, -1 },          // beyond the curve
	};
	OplChip *opl = createAdlibOPL(22050);
	for (const Case &c : cases) {
		Bytes instrument = organ();
		instrument[9] = c.feedback;
		instrument[10] = c.modLevel;
		instrument[12] = c.keyScale;
		Bytes file = adlibMusicFile({}, { instrument });
		const uint16 at = (uint16)file.size();
		const Bytes stream = { 0, 0x80, 0, 0x92, 0, 0, 60, 127, 0x81, 0x00, 0x91, 0 };
		file.insert(file.end(), stream.begin(), stream.end());
		Sky::AdlibChannel channel(opl, file.data(), (uint32)file.size(), tables, at);
		if (c.modRegister < 0) {
			EXPECT_EXIT(channel.process(1), ::testing::ExitedWithCode(1), "Assertion failed resVol < 0x81");
			continue;
		}
		channel.process(1);
		EXPECT_EQ(c.modRegister, file[tables.registerCache + 0x40 + 0]) << "modulator level " << (int)c.modLevel;
		EXPECT_EQ(0, file[tables.registerCache + 0x40 + 3]) << "carrier at full level";
	}
	oplDestroy(opl);
}

TEST_F(SkyMusicTest, ANoteOffCommandStopsOnlyTheLastNote) {
	const Sky::AdlibTables tables = { 0x1480, 0x7FE, 0x1400, 0xDFE, 0xE10, 0xF5F };
	OplChip *opl = createAdlibOPL(22050);
	Bytes file = adlibMusicFile({}, { organ() });
	const uint16 at = (uint16)file.size();
	const Bytes stream = { 0, 0x80, 0, 0x92, 0, 0, 60, 127, 0, 0x90, 61, 10, 0x90, 60, 10, 0x91, 0 };
	file.insert(file.end(), stream.begin(), stream.end());
	{
		Sky::AdlibChannel channel(opl, file.data(), (uint32)file.size(), tables, at);
		channel.process(1);
		EXPECT_TRUE(file[tables.registerCache + 0xB0] & 0x20) << "another note: still keyed on";
		channel.process(10);
		EXPECT_FALSE(file[tables.registerCache + 0xB0] & 0x20) << "the last note: off";
	}
	oplDestroy(opl);
}

// Ticks per poll at 120 and 192 from the start of a piece: 8, 8, 8, 7. A
// channel that waits D ticks after its first event ends on the poll that
// takes the count past D.
TEST_F(SkyMusicTest, TheOutputPollsEvery441SamplesAt22050Hz) {
	MusicPiece p;
	p.channels = { { 0, 0xFF, 20, 0x91, 0 }, { 0, 0xFF, 26, 0x91, 0 } };
	open({ p });
	int16 buf[1000];
	_music->startMusic(1);
	_music->readSamples(buf, 1);  // no piece yet: one poll starts it
	ASSERT_EQ(1, _music->currentPiece());
	_music->readSamples(buf, 1000);  // 441, poll, 441, poll, 118
	EXPECT_FALSE(_music->channel(0)->isActive()) << "24 ticks after three polls";
	EXPECT_TRUE(_music->channel(1)->isActive()) << "not a fourth poll";
	_music->readSamples(buf, 322);
	EXPECT_TRUE(_music->channel(1)->isActive()) << "one sample short of the next poll";
	_music->readSamples(buf, 1);
	EXPECT_FALSE(_music->channel(1)->isActive()) << "31 ticks";
}

// A new tempo from channel 0 leaves the ticks of the poll as they were for
// channel 1 (8, not 11) and adds its own from the next poll on (10, not 8).
TEST_F(SkyMusicTest, ANewTempoCountsFromTheNextPoll) {
	MusicPiece p;
	p.channels = { { 0, 0x93, 255, 0x81, 0x00, 0x91, 0 }, { 0, 0xFF, 9, 0x91, 0 }, { 0, 0xFF, 17, 0x91, 0 } };
	open({ p });
	_music->startMusic(1);
	_music->pollChannels();
	EXPECT_EQ(Sky::MusicBase::tempoOf(120, 255), _music->tempo());
	EXPECT_TRUE(_music->channel(1)->isActive()) << "8 ticks in the poll that changed the tempo";
	_music->pollChannels();
	EXPECT_FALSE(_music->channel(1)->isActive());
	EXPECT_FALSE(_music->channel(2)->isActive()) << "the second poll adds the new tempo";
}

} // End of anonymous namespace
