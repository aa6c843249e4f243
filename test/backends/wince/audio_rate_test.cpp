/*
 * Checks how the configured game decides the output sample rate, and what happens to the sound
 * when it is switched off or the output cannot be opened. setGame() writes the id and path,
 * computeSampleRate() turns them into a rate, and setWindowCaption() does the same and also opens
 * the output. The SDL driver is chosen through environment variables, which SDL reads when audio
 * is opened, so they must be set beforehand. The rate has to be known before setSoundCallback(),
 * or the output only warns.
 */
#include "wince_fixture.h"

#include "sound/mixer.h"

#include <atomic>
#include <fstream>

namespace {

// Atomic because SDL runs the callback on its own thread while the test thread reads the counter.
std::atomic<int> s_fills{0};

// Stands in for the mixer. The filler is not zero, so muted output can be told from sound.
void fillWith55(void *param, byte *buf, int len) {
	s_fills++;
	memset(buf, 0x55, len);
}

class AudioRateTest : public WinceTest {
protected:
	void SetUp() override {
		WinceTest::SetUp();
		// The disk driver writes the sound to a file, so no real audio device is needed.
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", (dir + "/audio.raw").c_str(), 1);
		setenv("SDL_DISKAUDIODELAY", "1", 1);
		startDevice(240, 320);
	}
	void TearDown() override {
		WinceTest::TearDown();
		// The environment outlives the test, so a driver name set here or in a test body has to be
		// replaced for the tests that follow.
		setenv("SDL_AUDIODRIVER", "dummy", 1);
	}

	// Whatever the fixture is called, the game directory receives it as Track1.ogg. A failing
	// ASSERT leaves only this helper; the calling test goes on.
	void copyTrack(const char *fixture, const std::string &gameDir) {
		std::string cmd = "mkdir -p '" + gameDir + "' && cp '" ZZ_SOURCE_DIR "/test/data/wince/" + fixture + "' '" +
		                  gameDir + "/Track1.ogg'";
		ASSERT_EQ(0, system(cmd.c_str()));
	}

	// The path is written even when it is empty, so one from an earlier game does not stay behind.
	void setGame(const char *gameid, const std::string &path = "") {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("gameid", gameid);
		conf.set("path", path.c_str());
	}
};

} // End of anonymous namespace

TEST_F(AudioRateTest, RatePerGame) {
	// A null highSampleRate or track means that the row does not use it. The ids sword2demo and
	// sword1mac still get 22050, while the shorter swor falls back to 11025. A 22050 track raises
	// the rate of simon2, but a 44100 one does not.
	const struct {
		const char *gameid;
		const char *highSampleRate;
		const char *track;
		int rate;
	} cases[] = {
	    {"sword1", nullptr, nullptr, 22050},      {"sword2demo", nullptr, nullptr, 22050},
	    {"sword1mac", nullptr, nullptr, 22050},   {"ft", nullptr, nullptr, 22050},
	    {"dig", nullptr, nullptr, 22050},         {"comi", nullptr, nullptr, 22050},
	    {"agi", nullptr, nullptr, 22050},         {"queen", nullptr, nullptr, 22050},
	    {"simon2", nullptr, nullptr, 11025},      {"simon2", "true", nullptr, 22050},
	    {"simon2", "false", nullptr, 11025},      {"simon2", nullptr, "track_22050.ogg", 22050},
	    {"simon2", nullptr, "track_44100.ogg", 11025}, {"swor", nullptr, nullptr, 11025},
	};
	int n = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.gameid << " " << (c.highSampleRate ? c.highSampleRate : "-") << " "
		                                << (c.track ? c.track : "-"));
		// Each row has its own directory, so a track copied for one row cannot decide the rate of
		// the next.
		const std::string gameDir = dir + "/game" + std::to_string(n++);
		if (c.track)
			copyTrack(c.track, gameDir);
		// Without the closing separator the track is found as well.
		setGame(c.gameid, gameDir);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		// Once a row has stored the key it stays in the configuration, so later rows without a
		// value put it back to false; until then it stays unset.
		if (c.highSampleRate)
			conf.set("high_sample_rate", c.highSampleRate);
		else if (conf.hasKey("high_sample_rate"))
			conf.set("high_sample_rate", "false");
		sys->computeSampleRate();
		EXPECT_EQ(c.rate, sys->getOutputSampleRate());
	}
}

TEST_F(AudioRateTest, QueenGetsMediumFMQualityOnce) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	setGame("queen");
	// The case with high quality comes first, because the check needs a configuration in which the
	// medium key has not been stored yet.
	conf.set("FM_high_quality", true);
	sys->computeSampleRate();
	EXPECT_FALSE(conf.hasKey("FM_medium_quality"));

	conf.set("FM_high_quality", false);
	sys->computeSampleRate();
	EXPECT_TRUE(conf.getBool("FM_medium_quality"));
	// Reading the file shows that the setting was written to disk and not just kept in memory.
	std::ifstream ini(dir + "/zivezez.ini");
	std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
	EXPECT_NE(std::string::npos, text.find("FM_medium_quality=true"));
}

TEST_F(AudioRateTest, CaptionOpensTheOutputAtTheGameRate) {
	setGame("simon2");
	sys->setWindowCaption("Simon");
	EXPECT_TRUE(sys->getMixer()->isReady());
	EXPECT_EQ(11025, sys->getOutputSampleRate());
	EXPECT_EQ(11025u, sys->getMixer()->getOutputRate());
	setGame("sword1");
	// The second caption must reopen the output, since the first game left it running at 11025.
	sys->setWindowCaption("Sword");
	EXPECT_EQ(22050, sys->getOutputSampleRate());
	EXPECT_TRUE(sys->getMixer()->isReady());
}

TEST_F(AudioRateTest, SoundSwitchSilencesTheOutput) {
	setGame("simon2");
	sys->computeSampleRate();
	ASSERT_TRUE(sys->setSoundCallback(fillWith55, nullptr));
	byte buf[64];
	// The callback is called directly on a local buffer, so its result can be checked without
	// waiting for the audio thread.
	OSystem_WINCE3::soundCallback(nullptr, buf, sizeof(buf));
	EXPECT_EQ(0x55, buf[0]);
	EXPECT_EQ(0x55, buf[63]);
	const int before = s_fills.load();
	sys->swapSound();
	OSystem_WINCE3::soundCallback(nullptr, buf, sizeof(buf));
	// The mixer still runs; what it made is not heard.
	EXPECT_GT(s_fills.load(), before);
	for (byte b : buf)
		ASSERT_EQ(0, b);
	sys->swapSound();
	OSystem_WINCE3::soundCallback(nullptr, buf, sizeof(buf));
	EXPECT_EQ(0x55, buf[10]);
	// Closing stops SDL's thread from calling the callback after the test.
	SDL_CloseAudio();
}

// An output the device refuses leaves the game silent: the mixer is told
// it is not ready, and the reason is in the log.
TEST_F(AudioRateTest, RefusedOutputLeavesTheMixerNotReady) {
	setGame("simon2");
	sys->setWindowCaption("Simon");
	// The mixer must be ready first, so that the later false result can only come from the refused
	// reopening.
	ASSERT_TRUE(sys->getMixer()->isReady());
	setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
	testing::internal::CaptureStderr();
	sys->setWindowCaption("Simon");
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(sys->getMixer()->isReady());
	EXPECT_NE(std::string::npos, log.find("Could not open audio device: ")) << log;
	EXPECT_EQ(std::string::npos, log.find("Sound opened OK")) << log;
}

// Opened before any game chose its rate, the output warns and goes on.
TEST_F(AudioRateTest, OutputBeforeARateWarns) {
	// No game has been set, so the rate is still 0, which is the condition for the warning.
	ASSERT_EQ(0, sys->getOutputSampleRate());
	testing::internal::CaptureStderr();
	sys->setSoundCallback(fillWith55, nullptr);
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, log.find("setSoundCallback called with 0 _sampleRate. Audio will not work.")) << log;
	SDL_CloseAudio();
}
