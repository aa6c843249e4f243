// Named CD tracks from a LIC list, their ranges and their reckoned ends.

#include <gtest/gtest.h>

#include "engines/gob/cdrom.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "sound/audiocd.h"
#include "sound/mixer.h"
#include "test/engines/gob/lic_writer.h"
#include "test/engines/gob/rig.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>

using namespace GobFixture;

namespace {

class GobCdTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
	}

	Gob::CDROM &cd() { return *_rig.engine->_cdrom; }
	void readList(const LicFile &lic) {
		_rig.game->writeFile("tracks.lic", writeLic(lic));
		cd().readLIC("tracks.lic");
	}
	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	GobFixture::Rig _rig;
};

TEST_F(GobCdTest, TracksAreFoundByNameAfterTheBlocks) {
	LicFile lic;
	// A length of 0 ends the blocks: the entries follow it, where the third
	// block would have been.
	lic.blocks = { Bytes(5, 0xAA), Bytes() };
	lic.blockCountField = 3;
	lic.tracks = { { "ang1", 100, 850 }, { "nuit", 1000, 1150 } };
	readList(lic);
	ASSERT_EQ(2, cd()._numTracks);

	cd().startTrack("NUIT");
	EXPECT_STREQ("NUIT", cd().getCurTrack());
	const Audio::AudioCDManager::Status s = Audio::AudioCDManager::instance().getStatus();
	EXPECT_EQ(1, s.track);
	EXPECT_EQ(1000, s.start);
	EXPECT_EQ(151, s.duration);

	const std::string w = warningsOf([&] { cd().startTrack("statue"); });
	EXPECT_NE(std::string::npos, w.find("Track \"statue\" not found")) << w;
	EXPECT_STREQ("NUIT", cd().getCurTrack()); // the range plays on
	cd().stop();
}

TEST_F(GobCdTest, TheEndOfARangeIsReckonedOnTheScaledClock) {
	LicFile lic;
	lic.tracks = { { "mine", 0, 75 } };
	readList(lic);
	struct Case {
		byte speed;
		uint32 endMillis;
	} cases[] = { { 1, (75 * 40 + 6040) / 3 }, { 2, (75 * 40 + 6040) / 3 / 2 } };
	for (const Case &c : cases) {
		_rig.engine->_global->_speedFactor = c.speed;
		_rig.system->setMillis(1000);
		cd().startTrack("mine");
		EXPECT_EQ(0, cd().getTrackPos());
		_rig.system->setMillis(1000 + 400 / c.speed);
		EXPECT_EQ(30, cd().getTrackPos()); // 400 scaled ms are 30 frames
		_rig.system->setMillis(1000 + c.endMillis - 1);
		EXPECT_GE(cd().getTrackPos(), 0);
		_rig.system->setMillis(1000 + c.endMillis + 1);
		EXPECT_EQ(-1, cd().getTrackPos());
	}
	_rig.engine->_global->_speedFactor = 1;
}

TEST_F(GobCdTest, ScriptsStartTheirSpeechAndMusicByName) {
	LicFile lic;
	lic.tracks = { { "fra1", 0, 10 }, { "ang1", 20, 30 }, { "zombie", 40, 50 } };
	readList(lic);
	strcpy(_rig.engine->_game->_totName, "AVT005.TOT");
	struct Case {
		int16 language;
		const char *track;
	} cases[] = { { 0, "fra1" }, { 2, "ang1" }, { 5, "ang1" } };
	for (const Case &c : cases) {
		_rig.engine->_global->_language = c.language;
		cd().startTotTrack();
		EXPECT_STREQ(c.track, cd().getCurTrack()) << c.language;
	}
	cd().startSceneMusic();
	EXPECT_STREQ("zombie", cd().getCurTrack());
	EXPECT_STREQ("mine", Gob::CDROM::sceneMusicTrack("avt019.tot"));
	EXPECT_EQ(nullptr, Gob::CDROM::sceneMusicTrack("intro.tot"));
	cd().stop();
}

TEST_F(GobCdTest, BadListsLeaveNoTracks) {
	LicFile lic;
	lic.version = 4;
	lic.tracks = { { "mine", 0, 75 } };
	std::string w = warningsOf([&] { readList(lic); });
	EXPECT_NE(std::string::npos, w.find("tracks.lic: Unknown version 4")) << w;
	EXPECT_EQ(0, cd()._numTracks);
	cd().startTrack("mine"); // no list: nothing
	EXPECT_STREQ("", cd().getCurTrack());

	// A list promising more tracks than it holds keeps those it holds.
	lic.version = 3;
	Bytes cut = writeLic(lic);
	cut[4] = 9;
	_rig.game->writeFile("cut.lic", cut);
	w = warningsOf([&] { cd().readLIC("cut.lic"); });
	EXPECT_EQ(1, cd()._numTracks);
	EXPECT_DEATH(cd().resetDisc(false, "GOB"), "CDROM track substitution is not supported");
}

// The track list is read again after a reset that forgets the range still
// playing: the next start stops the disc before its own range.
TEST_F(GobCdTest, AResetListStillStopsTheDiscBeforeTheNextRange) {
	LicFile lic;
	lic.tracks = { { "mine", 0, 75 } };
	readList(lic);
	cd().startTrack("mine");
	ASSERT_TRUE(_rig.system->cd().playing);
	cd().resetDisc(true, "GOB");
	const int stops = _rig.system->cd().stopCount;
	cd().stopPlaying();
	EXPECT_FALSE(_rig.system->cd().playing);
	EXPECT_EQ(stops + 1, _rig.system->cd().stopCount);
	EXPECT_EQ(-1, cd().getTrackPos());
}

} // End of anonymous namespace
