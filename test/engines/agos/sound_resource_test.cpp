// Where each game finds its music, sounds and speech: Simon 1's CD tracks
// and floppy songs, the stings, the later games' zone sounds, dimp's named
// sounds, and the Puzzle Pack's stop of the voice; Simon 2's bundle music
// at entry music - 1 against Simon 1's at music, Simon 1's silent music 35
// and padded GMF file, Amiga modules and the Elvira 1 demo's one module,
// and the sounds that have no file or no number.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"
#include "sound/audiocd.h"
#include "sound/mixer.h"
#include "test/engines/agos/crunch_writer.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/mixer_probe.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/sound_writer.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/sound_fixtures.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

std::vector<int16> tone(size_t samples) {
	std::vector<int16> out(samples);
	for (size_t i = 0; i < samples; i++)
		out[i] = (i / 10) % 2 ? 12000 : -12000;
	return out;
}

// A machine whose CD plays, or whose drive plays nothing.
class CdSystem : public TestSystem {
public:
	bool cdPlays = true;
	int cdUpdates = 0;
	void playCD(int track, int numLoops, int startFrame, int duration) override {
		if (cdPlays)
			TestSystem::playCD(track, numLoops, startFrame, duration);
	}
	void updateCD() override { cdUpdates++; }
};

class AgosSoundResourceTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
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
	TempGameDir _dir{ "agos-sound-res" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosSoundResourceTest, Simon1PlaysItsCdTrackInsteadOfMidi) {
	_system.setCDAvailable(true);
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->loadMusic(3);
	EXPECT_TRUE(_system.cd().playing);
	EXPECT_EQ(4, _system.cd().track);
	EXPECT_EQ(-1, _system.cd().numLoops);
	EXPECT_FALSE(e->midi().hasMusic());
}

// The engine's one wait keeps the CD going: the drive hears from it as the
// wait starts and at every 20 ms poll.
TEST_F(AgosSoundResourceTest, EveryWaitKeepsTheCdDriveGoing) {
	_system.setCDAvailable(true);
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->loadMusic(3);
	ASSERT_TRUE(_system.cd().playing);
	struct Case {
		unsigned ms;
		int updates;
	} cases[] = { { 0, 2 }, { 20, 2 }, { 50, 4 }, { 100, 6 } };
	for (const Case &c : cases) {
		const int before = _system.cdUpdates;
		e->delay(c.ms);
		EXPECT_EQ(c.updates, _system.cdUpdates - before) << "delay(" << c.ms << ")";
	}
}

// A CD track copied among the game's files plays through the mixer while
// the game waits, round and round as Simon's music does, and the drive is
// never asked to play.
TEST_F(AgosSoundResourceTest, ACdTrackFilePlaysThroughTheWaits) {
	// 3.2 s of a tone as track 4: Simon 1's music 3.
	_dir.writeFile("track4.mp3", readSoundFixture(SOUND_FIXTURE_MP3));
	_system.setOutputSampleRate(11025);
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	int peak = 0;
	_system.setDelayHook([&](uint ms) { peak = std::max(peak, mixPeak(_mixer, (int)(ms * 11025 / 1000))); });
	const int drivePlays = _system.cd().playCount;
	e->loadMusic(3);
	for (int second = 0; second < 5; second++) {
		peak = 0;
		e->delay(1000);
		EXPECT_GT(peak, 1000) << "heard in second " << second;
	}
	EXPECT_TRUE(Audio::AudioCDManager::instance().isPlaying());
	EXPECT_EQ(drivePlays, _system.cd().playCount);
	_system.setDelayHook(nullptr);
	Audio::AudioCDManager::instance().stop();
}

TEST_F(AgosSoundResourceTest, AStingPlaysOnlyWithTheEffectsSwitchOn) {
	// One sting: its offset in the table, then a GMF song to the end.
	ByteWriter stings;
	stings.le16(4).le16(0);
	stings.raw(gmfSong(smfSong(0x45, 1), 4, false));
	_dir.writeFile("STINGS2.MUS", stings.bytes());
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->setStingFileNumber(2);
	e->midi().setSfxEnabled(false);
	e->playSting(0);
	EXPECT_FALSE(e->midi().hasEffects());
	e->midi().setSfxEnabled(true);
	e->playSting(0);
	EXPECT_TRUE(e->midi().hasEffects());
}

TEST_F(AgosSoundResourceTest, TheLaterGamesPlayTheirZonesSounds) {
	// Zone 1's sounds: a table of two offsets, then two WAV images.
	const std::vector<uint8_t> first = wavSound(tone(200), 22050), second = wavSound(tone(200), 22050);
	ByteWriter sfx;
	sfx.le32(8).le32(8 + (uint32)first.size()).raw(first).raw(second);
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeFeeble;
	zone.animations = { { 10, 0, VgaScript(AGOS::kGameTypeFeeble).end().bytes() } };
	_dir.writeFile("0011.VGA", scriptsFile(zone));
	_dir.writeFile("0012.VGA", imagesFile(zone));
	_dir.writeFile("0013.VGA", sfx.bytes());
	AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, e);
	e->animate(0, 1, 10, 0, 0, 0);
	e->loadSound(1, 0, 0, 3);
	mixPeak(_mixer, 2000);
	EXPECT_TRUE(_mixer.isSoundIDActive(1)) << "the sound loop repeats";
	e->loadSound(0, 0, 0, 0);
	EXPECT_TRUE(_mixer.isSoundIDActive(0));
	// The channel goes in the pass after its last sample.
	mixPeak(_mixer, 2000);
	mixPeak(_mixer, 16);
	EXPECT_FALSE(_mixer.isSoundIDActive(0)) << "an effect plays once";
	// A number past the table plays nothing.
	e->loadSound(9, 0, 0, 0);
	EXPECT_FALSE(_mixer.isSoundIDActive(9));
}

TEST_F(AgosSoundResourceTest, DimpPlaysItsSoundsByName) {
	_dir.writeFile("Whistle.wav", wavSound(tone(4000), 22050));
	AGOS::AGOSEngine *e = start(AGOS::kGameIdDimp);
	ASSERT_NE(nullptr, e);
	e->loadSound(17, 0, 0, 0);
	EXPECT_TRUE(_mixer.isSoundIDActive(17));
	e->loadSound(33, 0, 0, 0);
	EXPECT_FALSE(_mixer.isSoundIDActive(33));
}

TEST_F(AgosSoundResourceTest, ThePuzzlePacksVoice99StopsTheLine) {
	std::vector<std::vector<uint8_t>> voices;
	for (int i = 0; i < 3; i++)
		voices.push_back(wavSound(tone(20000), 22050));
	_dir.writeFile("MUSIC", soundFile(voices));
	AGOS::AGOSEngine *e = start(AGOS::kGameIdDimp);
	ASSERT_NE(nullptr, e);
	e->loadVoice(1);
	EXPECT_TRUE(e->sound()->isVoiceActive());
	e->loadVoice(99);
	EXPECT_FALSE(e->sound()->isVoiceActive());
}

} // namespace

namespace {

TEST_F(AgosSoundResourceTest, Simon1ForWindowsReadsTheEffectsOfEachTableFile) {
	// Subroutine 250 in TABLES05, whose effects are SFXXXX05.
	Script s(AGOS::kGameTypeSimon1);
	_dir.writeFile("TABLES05", tableFile(AGOS::kGameTypeSimon1, { { 250, { Line(s.end()) } } }));
	_dir.writeFile("TBLLIST", tableNameList({ { "TABLES05", { { 200, 299 } } } }));
	_dir.writeFile("SFXXXX05", soundFile({ wavSound(tone(2000), 22050) }));
	AGOS::AGOSGameDescription row = *releaseRow(AGOS::kGameIdSimon1Talkie, Common::kPlatformWindows);
	row.features |= AGOS::kFeatureOldBundle;
	_engine = makeEngine(&_system, &row);
	ASSERT_NE(nullptr, _engine);
	const std::vector<uint8_t> list = tableNameList({ { "TABLES05", { { 200, 299 } } } });
	_engine->setTableList(list.data(), (uint32)list.size());
	_engine->sound()->playEffects(1);
	EXPECT_FALSE(_mixer.isSoundIDActive(1)) << "no effects before the table";
	ASSERT_NE(nullptr, _engine->getSubroutineByID(250));
	_engine->sound()->playEffects(1);
	EXPECT_TRUE(_mixer.isSoundIDActive(1));
}

TEST_F(AgosSoundResourceTest, SimonTwoAndOneCountTheirBundlesMusicDifferently) {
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
		_system.cdPlays = false;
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

// Simon 2's music n lies at the entry before the base's n-th: music 0 is
// the entry just before music 1's, and loads like any other.
TEST_F(AgosSoundResourceTest, Simon2sMusicZeroLoadsTheEntryBeforeMusicOne) {
	_dir.writeFile("simon2.gme", bundleFile({ { 281, xmidiSong({ 0x91, 0x40, 0x50, 0x10 }) } }, 283));
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->openGameFile();
	e->loadMusic(0);
	EXPECT_TRUE(e->midi().hasMusic());
	EXPECT_EQ(-1, e->nextMusic());
}

TEST_F(AgosSoundResourceTest, SimonOnesCdMusicSkipsNumber35AndTheCdTrackWins) {
	// A GMF song in a file padded to 64000 bytes plays only its own length.
	std::vector<uint8_t> gmf = gmfSong(smfSong(0x40, 1), 4, false);
	gmf.resize(64000, 0xEE);
	_dir.writeFile("simon.gme", bundleFile({ { 329 + 2, gmf } }, 329 + 3));
	_system.cdPlays = false;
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
	_system.stopCD();

	// The floppy reads "MOD%d.MUS", here a GMF song, and starts it.
	_dir.writeFile("MOD7.MUS", gmfSong(smfSong(0x40, 1), 4, false));
	e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 0x02);
	ASSERT_NE(nullptr, e);
	e->loadMusic(7);
	EXPECT_EQ(0, e->midi().currentTrack());
}

TEST_F(AgosSoundResourceTest, AmigaReleasesPlayModulesAndTheElviraDemoItsOne) {
	// Simon 1's Amiga modules are packed; the Elvira 1 demo's is not.
	_dir.writeFile("4tune", crunch(silentModule()));
	_system.cdPlays = false;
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
	// Its tune 4 is silence: the script's tune opcode stops the module.
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "" };
	db.subroutines = { { 101, { Line(Script(AGOS::kGameTypeElvira1).op(263).word(4).word(0).end()) } } };
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(e->readGameDatabase(in));
	e->runSubroutine(e->getSubroutineByID(101));
	EXPECT_FALSE(_mixer.hasActiveChannelOfType(Audio::Music));
}

// Elvira 1's tune opcode leaves the tune it last started alone, whatever
// the track; after the silence the same tune starts again.
TEST_F(AgosSoundResourceTest, Elvira1sTuneOpcodeLeavesTheLastTuneAlone) {
	enum { opPlayTune = 263 };
	_dir.writeFile("elvira2", silentModule());
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira1, Common::kPlatformAmiga, 0xC6);
	ASSERT_NE(nullptr, e);
	auto tune = [](unsigned music, unsigned track) {
		return std::vector<Line>{ Line(Script(AGOS::kGameTypeElvira1).op(opPlayTune).word(music).word(track).end()) };
	};
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "" };
	db.subroutines = { { 101, tune(9, 0) }, { 102, tune(9, 1) }, { 103, tune(4, 0) } };
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(e->readGameDatabase(in));
	e->runSubroutine(e->getSubroutineByID(101));
	EXPECT_TRUE(_mixer.hasActiveChannelOfType(Audio::Music));
	_mixer.stopAll();
	e->runSubroutine(e->getSubroutineByID(102));
	EXPECT_FALSE(_mixer.hasActiveChannelOfType(Audio::Music)) << "the same tune with another track";
	e->runSubroutine(e->getSubroutineByID(103));
	e->runSubroutine(e->getSubroutineByID(101));
	EXPECT_TRUE(_mixer.hasActiveChannelOfType(Audio::Music)) << "the tune after the silence";
}

TEST_F(AgosSoundResourceTest, SoundsWithoutAFileAreNoneOrFatal) {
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

// A dimp sound number outside 1 to 32 is the scripts' fault: it plays
// nothing and says which condition it broke.
TEST_F(AgosSoundResourceTest, ADimpSoundOutsideItsNamesSaysWhichConditionFailed) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdDimp);
	ASSERT_NE(nullptr, e);
	for (uint sound : { 0u, 33u }) {
		testing::internal::CaptureStderr();
		e->loadSound(sound, 0, 0, 1);
		const std::string warned = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warned.find("Assertion failed sound >= 1 && sound <= 32 (engines/agos/res_snd, ")) << warned;
	}
}

// Music, modules, stings and sounds that the game names and that are not
// there stop the game with the file's name.
TEST_F(AgosSoundResourceTest, AMissingMusicOrSoundFileIsFatal) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira2, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	EXPECT_DEATH(e->loadMusic(3), "loadMusic: Can't load music from 'MOD3.MUS'");
	EXPECT_DEATH(e->loadSound("BANG.WAV"), "loadSound: Can't load BANG.WAV");
	_engine.reset();

	e = start(AGOS::kGameIdElvira2, Common::kPlatformAmiga);
	ASSERT_NE(nullptr, e);
	EXPECT_DEATH(e->loadMusic(4), "loadModule: Can't load module from '4tune'");
	_engine.reset();

	e = start(AGOS::kGameIdSimon1Dos);
	ASSERT_NE(nullptr, e);
	e->setStingFileNumber(2);
	EXPECT_DEATH(e->playSting(1), "playSting: Can't load sound effect from 'STINGS2.MUS'");
	_dir.writeFile("STINGS2.MUS", std::vector<uint8_t>{ 4, 0 });
	EXPECT_DEATH(e->playSting(1), "playSting: Can't read sting 1 offset");
	_engine.reset();

	e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, e);
	EXPECT_DEATH(e->loadSound(1, 0, 0, 1), "loadSound: Can't load sound data file '.*3.VGA'");
}

} // namespace

namespace {

// The Elvira 1 demo's zone sounds are packed, under the demo's own names:
// they land unpacked in the VGA memory.
TEST_F(AgosSoundResourceTest, TheElvira1DemoUnpacksItsZoneSounds) {
	struct Case {
		int platform, features;
		unsigned zone;
		const char *file;
	} cases[] = {
		{ Common::kPlatformAmiga, 0xC6, 20, "D3.out" },
		{ Common::kPlatformAtariST, 0xC2, 26, "J3.out" },
		{ Common::kPlatformAmiga, 0xC6, 5, "53.out" },
	};
	std::vector<uint8_t> sounds(600);
	for (size_t i = 0; i < sounds.size(); i++)
		sounds[i] = (uint8_t)(i * 7 % 251);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		_dir.writeFile(c.file, crunch(sounds));
		AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira1, c.platform, c.features);
		ASSERT_NE(nullptr, e);
		ASSERT_TRUE(e->loadVGASoundFile(c.zone, 3));
		ASSERT_EQ(sounds.size(), (size_t)(e->newBlockEnd() - e->newBlockStart()));
		EXPECT_TRUE(std::equal(sounds.begin(), sounds.end(), e->newBlockStart()));
		_engine.reset();
	}
}

} // namespace

namespace {

// Zone 1 of Simon: its talk-end animation 130 signals sync 130 and stays a
// while.
void writeTalkZone(TempGameDir &dir, int gameType) {
	enum { vcDelay = 12, vcSync = 15 };
	VgaZoneFiles zone;
	zone.gameType = gameType;
	zone.animations.push_back({ 130, 0, VgaScript(gameType).op(vcSync).word(130).op(vcDelay).word(500).end().bytes() });
	// The CD release keeps its zones in the bundle: zone 1 is resources 2, 3.
	dir.writeFile("simon.gme", bundleFile({ { 2, scriptsFile(zone) }, { 3, imagesFile(zone) } }, 5));
}

bool spriteRuns(AGOS::AGOSEngine *e, uint16 id) {
	for (const AGOS::VgaSprite *s = e->vgaSprites(); s->id; s++)
		if (s->id == id)
			return true;
	return false;
}

// The end of a talk in Simon 1 plays the talk-end animation once the talk
// flags allow it; skipping a line does it too. Flag 28 keeps both from
// animating.
TEST_F(AgosSoundResourceTest, TheEndOfATalkAnimatesUnlessTheFlagsSayNo) {
	enum { kTalkFlag = 14, kNoTalkFlag = 28, kTalkVar = 100 };
	writeTalkZone(_dir, AGOS::kGameTypeSimon1);
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	ASSERT_FALSE(e->subtitles());
	e->openGameFile();
	e->loadZone(1);
	e->playSpeech(9999, 0);
	EXPECT_EQ(1, e->testBitFlag(kTalkFlag));
	EXPECT_EQ(15, e->readVariable(kTalkVar));
	EXPECT_TRUE(spriteRuns(e, 130));
	// Already talking: nothing is started again.
	e->stopAnimation(130);
	e->writeVariable(kTalkVar, 0);
	e->playSpeech(9999, 0);
	EXPECT_EQ(0, e->readVariable(kTalkVar));
	EXPECT_FALSE(spriteRuns(e, 130));

	e->changeBitFlag(kTalkFlag, 0);
	e->skipSpeech();
	EXPECT_EQ(1, e->testBitFlag(kTalkFlag));
	EXPECT_EQ(15, e->readVariable(kTalkVar));
	EXPECT_TRUE(spriteRuns(e, 130));

	e->stopAnimation(130);
	e->changeBitFlag(kTalkFlag, 0);
	e->changeBitFlag(kNoTalkFlag, 1);
	e->writeVariable(kTalkVar, 0);
	e->skipSpeech();
	e->playSpeech(9999, 0);
	EXPECT_EQ(0, e->testBitFlag(kTalkFlag));
	EXPECT_EQ(0, e->readVariable(kTalkVar));
	EXPECT_FALSE(spriteRuns(e, 130));
}

// Simon 2 and The Feeble Files end a talk and skip a line with their own
// variable, value, sprite and zone.
TEST_F(AgosSoundResourceTest, TheLaterGamesEndATalkWithTheirOwnAnimation) {
	enum { kTalkFlag = 14, vcDelay = 12, vcSync = 15 };
	struct Case {
		const char *what;
		int gameId, platform;
		bool skip;  // skipSpeech, else the end-of-talk speech 65535
		uint16 zone, sprite, sync, var, value;
	} cases[] = {
		{ "Simon 2 skips", AGOS::kGameIdSimon2Talkie, Common::kPlatformPC, true, 1, 30, 130, 100, 5 },
		{ "Simon 2 ends a talk", AGOS::kGameIdSimon2Talkie, Common::kPlatformPC, false, 1, 30, 130, 100, 5 },
		{ "Feeble skips", AGOS::kGameIdFeeble, Common::kPlatformWindows, true, 2, 13, 213, 103, 5 },
		{ "Feeble ends a talk", AGOS::kGameIdFeeble, Common::kPlatformWindows, false, 1, 30, 130, 100, 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TempGameDir dir("agos-later-talk");
		resetEngineEnvironment(dir.path());
		Common::ConfigManager::instance().set("subtitles", false);
		AGOS::AGOSGameDescription row = *releaseRow(c.gameId, c.platform);
		row.features |= AGOS::kFeatureOldBundle;
		VgaZoneFiles zone;
		zone.gameType = row.gameType;
		zone.animations.push_back({ c.sprite, 0,
			VgaScript(row.gameType).op(vcSync).word(c.sync).op(vcDelay).word(500).end().bytes() });
		const std::string number = std::string("00") + (char)('0' + c.zone);
		dir.writeFile(number + "1.VGA", scriptsFile(zone));
		dir.writeFile(number + "2.VGA", imagesFile(zone));
		_engine = makeEngine(&_system, &row);
		AGOS::AGOSEngine *e = _engine.get();
		ASSERT_NE(nullptr, e);
		ASSERT_FALSE(e->subtitles());
		e->loadZone(c.zone);
		if (c.skip)
			e->skipSpeech();
		else
			e->playSpeech(65535, 0);
		EXPECT_EQ(1, e->testBitFlag(kTalkFlag));
		EXPECT_EQ(c.value, e->readVariable(c.var));
		EXPECT_TRUE(spriteRuns(e, c.sprite));
		_engine.reset();
	}
}

} // namespace

namespace {

// PLAY_SOUND finds its sound in the zone's effects: Elvira 2 by its number
// in a table of 12-byte entries (size, number, an offset from the entry),
// Waxworks by its place in a chain of sized records. A number the zone
// does not hold plays nothing.
TEST_F(AgosSoundResourceTest, PlaySoundFindsTheZonesEffectByItsNumber) {
	enum { vcPlaySound = 28 };
	ByteWriter table;
	// Sound 5 first, then sound 3; each entry's offset counts from itself.
	table.be16(0).be16(40).be16(0).be16(5).be32(24);
	table.be16(0).be16(60).be16(0).be16(3).be32(12 + 40);
	table.fill(0xF0, 40).fill(0x10, 60);
	ByteWriter chain;
	chain.le16(30).fill(0, 2).fill(0xF0, 30);
	chain.le16(50).fill(0, 2).fill(0x10, 50);
	struct Case {
		int gameId;
		std::vector<uint8_t> effects;
		unsigned sound;
		bool plays;
	} cases[] = {
		{ AGOS::kGameIdElvira2, table.bytes(), 3, true },
		{ AGOS::kGameIdElvira2, table.bytes(), 5, true },
		{ AGOS::kGameIdElvira2, table.bytes(), 4, false },
		{ AGOS::kGameIdWaxworks, chain.bytes(), 1, true },
		{ AGOS::kGameIdWaxworks, chain.bytes(), 0, true },
		{ AGOS::kGameIdWaxworks, chain.bytes(), 2, false },
	};
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = releaseRow(c.gameId, Common::kPlatformPC);
		ASSERT_NE(nullptr, row);
		VgaZoneFiles zone;
		zone.gameType = row->gameType;
		VgaScript s(row->gameType);
		s.op(vcPlaySound).word(c.sound).word(0).word(0).word(0);
		zone.images = { { 101, 0, s.end().bytes() } };
		_dir.writeFile("011.VGA", scriptsFile(zone));
		_dir.writeFile("012.VGA", imagesFile(zone));
		_dir.writeFile("013.VGA", c.effects);
		AGOS::AGOSEngine *e = start(c.gameId, Common::kPlatformPC);
		ASSERT_NE(nullptr, e);
		e->setImage(101);
		for (unsigned id = 0; id < 6; id++)
			EXPECT_EQ(c.plays && id == c.sound, _mixer.isSoundIDActive((int)id)) << c.gameId << " sound " << c.sound << " id " << id;
		_engine.reset();
		_mixer.stopAll();
	}
}

// An image script called from another zone leaves the caller's effects in
// place: the caller's PLAY_SOUND after the call still finds its own sound.
TEST_F(AgosSoundResourceTest, ACalledImageScriptKeepsTheCallersEffects) {
	enum { vcCall = 2, vcPlaySound = 28 };
	const int type = AGOS::kGameTypeElvira2;
	VgaZoneFiles called;
	called.gameType = type;
	called.images = { { 201, 0, VgaScript(type).end().bytes() } };
	_dir.writeFile("021.VGA", scriptsFile(called));
	_dir.writeFile("022.VGA", imagesFile(called));
	VgaZoneFiles caller;
	caller.gameType = type;
	VgaScript s(type);
	s.op(vcCall).word(201).op(vcPlaySound).word(3).word(0).word(0).word(0);
	caller.images = { { 101, 0, s.end().bytes() } };
	_dir.writeFile("011.VGA", scriptsFile(caller));
	_dir.writeFile("012.VGA", imagesFile(caller));
	ByteWriter table;
	table.be16(0).be16(40).be16(0).be16(3).be32(12);
	table.fill(0xF0, 40);
	_dir.writeFile("013.VGA", table.bytes());
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira2, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->setImage(101);
	EXPECT_TRUE(_mixer.isSoundIDActive(3));
}

} // namespace
