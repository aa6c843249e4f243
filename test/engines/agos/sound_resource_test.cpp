// Where each game finds its music, sounds and speech: Simon 1's CD tracks
// and floppy songs, the stings, the later games' zone sounds, dimp's named
// sounds, and the Puzzle Pack's stop of the voice.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"
#include "sound/audiocd.h"
#include "sound/mixer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/mixer_probe.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/sound_writer.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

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

class AgosSoundResourceTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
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

	AGOS::AGOSEngine *start(int gameId, int platform = -1) {
		_engine = makeEngine(&_system, releaseRow(gameId, platform));
		return _engine.get();
	}

	TestSystem _system;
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
