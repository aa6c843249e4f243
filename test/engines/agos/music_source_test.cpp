// Where the games keep their music and how much of a file a song takes:
// Simon 2's bundle entry music - 1 against Simon 1's entry music, Simon 1's
// silent music 35 and its padded GMF file, the floppy's "MOD%d.MUS",
// Amiga modules and the Elvira 1 demo's one module, stings of one file
// each ending where the next begins, XMIDI sized by its CAT chunk, and
// the sounds that have no file or no number.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/endian.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "engines/agos/midi.h"
#include "sound/audiocd.h"
#include "sound/mixer.h"
#include "test/engines/agos/crunch_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

// A machine whose CD drive plays nothing, or one whose CD plays.
class CdSystem : public TestSystem {
public:
	bool cdPlays = false;
	void playCD(int track, int numLoops, int startFrame, int duration) override {
		if (cdPlays)
			TestSystem::playCD(track, numLoops, startFrame, duration);
	}
};

class AgosMusicSourceTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		_system.setOutputSampleRate(22050);
		// The audio-CD manager keeps the mixer it first saw for good: give
		// it one that outlives every test.
		static Audio::Mixer *lasting = nullptr;
		if (!lasting) {
			lasting = new Audio::Mixer();
			_system.setMixer(lasting);
			Audio::AudioCDManager::instance();
		}
		_system.setMixer(&_mixer);
	}
	void TearDown() override {
		_engine.reset();
		_mixer.stopAll();
		_system.setMixer(nullptr);
	}

	AGOS::AGOSEngine *start(int gameId, int platform = -1, int features = -1) {
		const AGOS::AGOSGameDescription *row = releaseRow(gameId, platform, features);
		_engine = row ? makeEngine(&_system, row) : nullptr;
		return _engine.get();
	}

	CdSystem _system;
	Audio::Mixer _mixer;
	TempGameDir _dir{ "agos-music-source" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosMusicSourceTest, SimonTwoAndOneCountTheirBundlesMusicDifferently) {
	struct Case {
		const char *name;
		int gameId;
		const char *bundle;
		unsigned entry;  // where music 3 lies
		bool started;  // Simon 1 starts track 0, Simon 2's scripts choose
	} cases[] = {
		{ "Simon 2", AGOS::kGameIdSimon2Talkie, "simon2.gme", 282 + 3 - 1, false },
		{ "Simon 1 CD", AGOS::kGameIdSimon1Talkie, "simon.gme", 329 + 3, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The neighbouring entries hold what is no music.
		_dir.writeFile(c.bundle, bundleFile({ { c.entry - 1, { 'J', 'U', 'N', 'K' } },
			{ c.entry, multipleSmf({ smfSong(0x40, 1), smfSong(0x42, 1) }) }, { c.entry + 1, { 'J', 'U', 'N', 'K' } } },
			c.entry + 2));
		AGOS::AGOSEngine *e = start(c.gameId, Common::kPlatformPC);
		ASSERT_NE(nullptr, e);
		e->openGameFile();
		e->loadMusic(3);
		EXPECT_TRUE(e->midi().hasMusic());
		EXPECT_EQ(c.started ? 0 : -1, e->midi().currentTrack());
		e->midi().startTrack(1);
		EXPECT_EQ(1, e->midi().currentTrack()) << "both songs of the series are there";
		_engine.reset();
	}

	// Simon 2's XMIDI music.
	_dir.writeFile("simon2.gme", bundleFile({ { 282, xmidiSong({ 0x91, 0x40, 0x50, 0x10 }) } }, 283));
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->openGameFile();
	e->loadMusic(1);
	EXPECT_TRUE(e->midi().hasMusic());
	EXPECT_EQ(-1, e->nextMusic());
}

TEST_F(AgosMusicSourceTest, SimonOnesCdMusicSkipsNumber35AndTheCdTrackWins) {
	// A GMF song in a file padded to 64000 bytes plays only its own length.
	std::vector<uint8_t> gmf = gmfSong(smfSong(0x40, 1), 4, false);
	gmf.resize(64000, 0xEE);
	_dir.writeFile("simon.gme", bundleFile({ { 329 + 2, gmf } }, 329 + 3));
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->openGameFile();
	e->loadMusic(2);
	EXPECT_EQ(0, e->midi().currentTrack());
	// Music 35 is silent.
	e->midi().stop();
	e->loadMusic(35);
	EXPECT_EQ(-1, e->midi().currentTrack());
	// With the CD's audio playing no MIDI music is loaded: track n + 1.
	_system.cdPlays = true;
	e->loadMusic(2);
	EXPECT_EQ(-1, e->midi().currentTrack());
	EXPECT_EQ(3, _system.cd().track);
	_system.cdPlays = false;
	_engine.reset();

	// The floppy reads "MOD%d.MUS", here a GMF song, and starts it.
	_dir.writeFile("MOD7.MUS", gmfSong(smfSong(0x40, 1), 4, false));
	e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 0x02);
	ASSERT_NE(nullptr, e);
	e->loadMusic(7);
	EXPECT_EQ(0, e->midi().currentTrack());
}

TEST_F(AgosMusicSourceTest, AmigaReleasesPlayModulesAndTheElviraDemoItsOne) {
	// Simon 1's Amiga modules are packed; the Elvira 1 demo's is not.
	_dir.writeFile("4tune", crunch(silentModule()));
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Amiga);
	ASSERT_NE(nullptr, e);
	e->loadMusic(4);
	EXPECT_TRUE(_mixer.hasActiveChannelOfType(Audio::Music));
	EXPECT_FALSE(e->midi().hasMusic());
	_engine.reset();
	_mixer.stopAll();

	_dir.writeFile("elvira2", silentModule());
	e = start(AGOS::kGameIdElvira1, Common::kPlatformAmiga, 0xC6);
	ASSERT_NE(nullptr, e);
	e->loadMusic(9);
	EXPECT_TRUE(_mixer.hasActiveChannelOfType(Audio::Music)) << "\"elvira2\" whatever the number";
}

TEST_F(AgosMusicSourceTest, SoundsWithoutAFileAreNoneOrFatal) {
	_dir.writeFile("02.SND", std::vector<uint8_t>(16, 0x80));
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira1, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	EXPECT_TRUE(e->loadVGASoundFile(1, 3)) << "zone 1 plays 02.SND";
	EXPECT_FALSE(e->loadVGASoundFile(2, 3));
	EXPECT_FALSE(e->loadVGASoundFile(150, 3));
	_engine.reset();

	e = start(AGOS::kGameIdDimp);
	ASSERT_NE(nullptr, e);
	// dimp names sounds 1 to 32 only: the others are nothing.
	for (uint sound : { 0u, 33u }) {
		e->loadSound(sound, 0, 0, 1);
		EXPECT_FALSE(_mixer.isSoundIDActive((int)sound)) << sound;
	}
}

class AgosSongExtentTest : public ::testing::Test {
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
	std::vector<int> notes() const {
		std::vector<int> out;
		for (const RecordingMidiDriver::Message &m : _driver.withCommand(0x90))
			if (m.data2())
				out.push_back(m.data1());
		return out;
	}

	TestSystem _system;
	RecordingMidiDriver _driver;
	AGOS::MidiPlayer _player;
};

TEST_F(AgosSongExtentTest, EachStingEndsWhereTheNextBegins) {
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
		EXPECT_EQ(std::vector<int>({ c.note }), notes()) << c.sting;
		EXPECT_FALSE(_player.hasEffects()) << c.sting << ": the sting ended";
	}
}

TEST_F(AgosSongExtentTest, AnXmidiResourceTakesWhatItsCatChunkSays) {
	std::vector<uint8_t> file = xmidiSong({ 0x91, 0x45, 0x50, 0x10 });
	const size_t resource = file.size();
	file.insert(file.end(), 40, 0xEE);  // what follows in a bundle
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	ASSERT_TRUE(_player.loadXMIDI(in));
	EXPECT_EQ((int32)resource, in.pos());
	_player.startTrack(0);
	tick(20);
	EXPECT_EQ(std::vector<int>({ 0x45 }), notes());
}

} // namespace
