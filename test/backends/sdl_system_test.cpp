#include "sdl_fixture.h"

#include "backends/events/default/default_events.h"
#include "backends/saves/default/default-saves.h"
#include "backends/timer/default/default-timer.h"
#include "common/timer.h"
#include "sound/mixer.h"
#include "test/support/audio_test_stream.h"
#include "test/support/temp_dir.h"

#include <chrono>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Waits for something another thread does; bounded, so a fault fails the
// test instead of hanging it.
class Signal {
public:
	void notify() {
		std::lock_guard<std::mutex> lock(_mutex);
		_count++;
		_cond.notify_all();
	}
	bool waitFor(int count) {
		std::unique_lock<std::mutex> lock(_mutex);
		return _cond.wait_for(lock, std::chrono::seconds(10), [&] { return _count >= count; });
	}

private:
	std::mutex _mutex;
	std::condition_variable _cond;
	int _count = 0;
};

struct AudioProbe {
	Signal called;
	std::atomic<int> len{0};
};

void probeCallback(void *param, byte *buf, int len) {
	AudioProbe *probe = static_cast<AudioProbe *>(param);
	memset(buf, 0, len);
	probe->len = len;
	probe->called.notify();
}

void timerProc(void *refCon) {
	static_cast<Signal *>(refCon)->notify();
}

void failingTimerProc(void *) {
	error("timer thread gives up");
}

void failingAudioCallback(void *, byte *buf, int len) {
	memset(buf, 0, len);
	error("audio thread gives up");
}

// Gives another thread up to ten seconds to end the process.
void waitForTheProcessToEnd() {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (std::chrono::steady_clock::now() < deadline)
		std::this_thread::yield();
	exit(3);
}

} // End of anonymous namespace

TEST_F(SdlSystemTest, FeaturesItHasAndTheirSwitches) {
	struct Case {
		OSystem::Feature f;
		bool has;
	};
	const Case cases[] = {
		{OSystem::kFeatureFullScreen, true},     {OSystem::kFeatureAspectCorrection, true},
		{OSystem::kFeatureVirtualKeyboard, false}, {OSystem::kFeatureAutoDirtyRects, true},
		{OSystem::kFeatureCursorPalette, true},  {OSystem::kFeatureIconify, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.has, sys->hasFeature(c.f)) << c.f;
	EXPECT_FALSE(sys->hasFeature((OSystem::Feature)5));

	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureAutoDirtyRects));
	sys->setFeatureState(OSystem::kFeatureAutoDirtyRects, true);
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureAutoDirtyRects));
	sys->setFeatureState(OSystem::kFeatureAutoDirtyRects, false);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureAutoDirtyRects));

	// Full screen is the start state; switching it before the first mode
	// only records it for the mode load.
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureFullScreen));
	sys->setFeatureState(OSystem::kFeatureFullScreen, false);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureFullScreen));
	sys->initSize(64, 40);
	EXPECT_FALSE(SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);

	sys->setFeatureState(OSystem::kFeatureIconify, false);
	sys->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureVirtualKeyboard));
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureIconify));
}

TEST_F(SdlSystemTest, AudioBufferStaysBelow100msAtTheConfiguredRate) {
	struct Case {
		const char *rate;
		int expectedRate;
		int frames;
	};
	const Case cases[] = {
		{nullptr, 22050, 2048}, {"0", 22050, 2048}, {"-5", 22050, 2048},
		{"8000", 8000, 512},    {"11025", 11025, 1024}, {"44100", 44100, 4096},
		// A rate above what the rate converters take is still the rate the
		// user chose: SDL is asked for it, and the mixer refuses, stream by
		// stream and in the converters' words, only what it cannot convert.
		{"65536", 65536, 4096}, {"96000", 96000, 8192},
	};
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.rate ? c.rate : "absent");
		if (c.rate)
			conf.set("output_rate", c.rate, Common::ConfigManager::kApplicationDomain);
		else
			conf.removeKey("output_rate", Common::ConfigManager::kApplicationDomain);

		// The output the start opened for the mixer makes way for the probe.
		SDL_CloseAudio();
		AudioProbe probe;
		testing::internal::CaptureStderr();
		const bool opened = sys->setSoundCallback(probeCallback, &probe);
		const std::string err = testing::internal::GetCapturedStderr();
		ASSERT_TRUE(opened) << err;
		EXPECT_EQ(c.expectedRate, sys->getOutputSampleRate());
		if (c.expectedRate != 22050) {
			EXPECT_EQ(std::string::npos, err.find("Output rate")) << err;
		}
		ASSERT_TRUE(probe.called.waitFor(1));
		SDL_CloseAudio();
		EXPECT_EQ(c.frames * 4, probe.len.load());
	}
	conf.removeKey("output_rate", Common::ConfigManager::kApplicationDomain);
}

TEST_F(SdlSystemTest, EmptyAndNegativeOutputRatesTakeTheDefault) {
	struct Case {
		const char *rate;
		int expectedRate;
		bool warns;
	};
	const Case cases[] = {
		{"0", 22050, false}, {"", 22050, false}, {"-5", 22050, true}, {"65535", 65535, false},
	};
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.rate);
		conf.set("output_rate", c.rate, Common::ConfigManager::kApplicationDomain);
		SDL_CloseAudio();
		AudioProbe probe;
		testing::internal::CaptureStderr();
		const bool opened = sys->setSoundCallback(probeCallback, &probe);
		const std::string err = testing::internal::GetCapturedStderr();
		SDL_CloseAudio();
		EXPECT_TRUE(opened) << err;
		EXPECT_EQ(c.expectedRate, sys->getOutputSampleRate());
		if (c.warns) {
			EXPECT_NE(std::string::npos, err.find(std::string("Output rate ") + c.rate + " Hz is out of range; using 22050 Hz"))
			    << err;
		} else {
			EXPECT_EQ(std::string::npos, err.find("Output rate")) << err;
		}
	}
	conf.removeKey("output_rate", Common::ConfigManager::kApplicationDomain);
}

TEST_F(SdlSystemTest, AudioOutputThatCannotOpenIsAWarningAndFalse) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("output_rate", "11025", Common::ConfigManager::kApplicationDomain);

	// The mixer's output is open since the start: SDL opens one at a time.
	AudioProbe probe;
	testing::internal::CaptureStderr();
	EXPECT_FALSE(sys->setSoundCallback(probeCallback, &probe));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("Could not open audio device: ")) << err;
	// The rate asked for stays; the probe is never called.
	EXPECT_EQ(11025, sys->getOutputSampleRate());
	EXPECT_EQ(0, probe.len.load());

	conf.removeKey("output_rate", Common::ConfigManager::kApplicationDomain);
}

TEST_F(SdlSystemTest, AudioThreadPullsTheMixersChannels) {
	Audio::Mixer *mixer = sys->getMixer();
	ASSERT_NE(nullptr, mixer);
	EXPECT_TRUE(mixer->isReady());

	// The mixer's time stamps come from the system clock; 0 would mean none.
	sys->now = 1000;
	std::vector<int16> samples(sys->getOutputSampleRate() * 4, 1000);
	TestAudioStream *stream = new TestAudioStream(samples, sys->getOutputSampleRate(), true);
	Audio::SoundHandle handle;
	mixer->playInputStream(Audio::Plain, &handle, stream);

	// The callback runs on SDL's audio thread; wait until it has taken a
	// block from the stream.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	bool pulled = false;
	while (!pulled && std::chrono::steady_clock::now() < deadline) {
		pulled = mixer->getSoundElapsedTime(handle) > 0;
		std::this_thread::yield();
	}
	EXPECT_TRUE(pulled);
	mixer->stopAll();
}

TEST_F(SdlSystemTest, MixedSamplesReachTheAudioDevice) {
	// SDL's disk driver writes every buffer the callback fills to a file.
	TempDir dir("sdl-audio");
	const std::string file = dir.file("mix.raw");
	SDL_CloseAudio();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
	setenv("SDL_DISKAUDIODELAY", "1", 1);
	ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_AUDIO));

	sys->now = 1000;
	Audio::Mixer *mixer = sys->getMixer();
	std::vector<int16> samples(22050 * 2);
	for (size_t i = 0; i < samples.size(); i += 2) {
		samples[i] = 1000;
		samples[i + 1] = -2000;
	}
	mixer->playInputStream(Audio::Plain, nullptr, new TestAudioStream(samples, 22050, true));
	ASSERT_TRUE(sys->setSoundCallback(Audio::Mixer::mixCallback, mixer));
	ASSERT_EQ(22050, sys->getOutputSampleRate());

	// Buffers of 2048 frames on the disk; SDL writes silence for those it
	// asks for while the output is still paused after opening.
	const size_t bufferBytes = 2048 * 4;
	// On a loaded machine the first buffers may all be silence: read the
	// file until a whole mixed buffer follows the silence, or time runs out.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	std::vector<byte> raw;
	size_t first = 0;
	for (;;) {
		struct stat st;
		const bool timeUp = std::chrono::steady_clock::now() >= deadline;
		if (stat(file.c_str(), &st) == 0 && (size_t)st.st_size >= 4 * bufferBytes) {
			raw.assign(st.st_size - st.st_size % bufferBytes, 0);
			FILE *f = fopen(file.c_str(), "rb");
			ASSERT_NE(nullptr, f);
			raw.resize(fread(raw.data(), 1, raw.size(), f));
			fclose(f);
			first = 0;
			while (first < raw.size() && raw[first] == 0)
				first++;
			first -= first % bufferBytes;
			if (first + bufferBytes <= raw.size() || timeUp)
				break;
		} else if (timeUp) {
			break;
		}
		std::this_thread::yield();
	}
	SDL_CloseAudio();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	// Only whole buffers the mixer filled are checked.
	raw.resize(std::min(raw.size(), first + 2 * bufferBytes));
	raw.resize(raw.size() - raw.size() % bufferBytes);

	ASSERT_LE(first + bufferBytes, raw.size()) << "no sound reached the device";

	// Signed 16-bit little-endian, left then right, at unity volume, with
	// nothing lost or added between the buffers.
	int wrong = 0;
	for (size_t i = first; i < raw.size(); i += 4) {
		const int16 left = (int16)(raw[i] | (raw[i + 1] << 8));
		const int16 right = (int16)(raw[i + 2] | (raw[i + 3] << 8));
		wrong += left != 1000 || right != -2000;
	}
	EXPECT_EQ(0, wrong);
}

TEST_F(SdlSystemTest, TimerManagerIsTickedFromSdlsTimerThread) {
	Common::TimerManager *timer = sys->getTimerManager();
	ASSERT_NE(nullptr, timer);
	Signal called;
	sys->now = 0;
	ASSERT_TRUE(timer->installTimerProc(timerProc, 10000, &called));
	// Due at 10 ms of the system clock; the ticks keep coming every 10 ms of
	// real time and call it once the clock has passed that.
	sys->now = 11;
	EXPECT_TRUE(called.waitFor(1));
	timer->removeTimerProc(timerProc);
}

TEST_F(SdlSystemTest, MutexesAreRecursiveAndExclusive) {
	OSystem::MutexRef m = sys->createMutex();
	ASSERT_NE(nullptr, m);
	sys->lockMutex(m);
	sys->lockMutex(m);
	sys->unlockMutex(m);

	std::atomic<bool> taken{false};
	std::thread other([&] {
		sys->lockMutex(m);
		taken = true;
		sys->unlockMutex(m);
	});
	// Still held once: the other thread waits.
	for (int i = 0; i < 1000; i++)
		std::this_thread::yield();
	EXPECT_FALSE(taken.load());
	sys->unlockMutex(m);
	other.join();
	EXPECT_TRUE(taken.load());
	sys->deleteMutex(m);
}

TEST_F(SdlSystemTest, CdCallsWithoutADriveDoNothing) {
	EXPECT_FALSE(sys->openCD(97));
	EXPECT_FALSE(sys->isCDPlaying());
	sys->playCD(1, -1, 0, 0);
	EXPECT_FALSE(sys->isCDPlaying());
	sys->updateCD();
	sys->stopCD();
	sys->updateCD();
	EXPECT_FALSE(sys->isCDPlaying());
}

TEST_F(SdlSystemTest, WindowCaptionNamesWindowAndIcon) {
	sys->setWindowCaption("Zivezez test");
	char *title = nullptr;
	char *icon = nullptr;
	SDL_WM_GetCaption(&title, &icon);
	ASSERT_NE(nullptr, title);
	EXPECT_STREQ("Zivezez test", title);
	ASSERT_NE(nullptr, icon);
	EXPECT_STREQ("Zivezez test", icon);
}

TEST_F(SdlSystemTest, ServicesAreTheDefaultOnes) {
	Common::EventManager *mgr = sys->getEventManager();
	EXPECT_NE(nullptr, dynamic_cast<DefaultEventManager *>(mgr));
	EXPECT_EQ(mgr, sys->getEventManager());
	EXPECT_NE(nullptr, dynamic_cast<DefaultSaveFileManager *>(sys->getSavefileManager()));
	EXPECT_NE(nullptr, dynamic_cast<DefaultTimerManager *>(sys->getTimerManager()));
}

namespace {

// A port's system class that makes its own managers before the start.
class PortSystem : public TestSdlSystem {
public:
	Common::TimerManager *ownTimer;
	Common::SaveFileManager *ownSaves;

	PortSystem() {
		g_system = this;
		_timer = ownTimer = new DefaultTimerManager();
		_savefile = ownSaves = new DefaultSaveFileManager();
	}
};

} // End of anonymous namespace

TEST(SdlSystemStartTest, ManagersMadeBeforeTheStartAreKept) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	Common::ConfigManager::instance().registerDefault("joystick_num", -1);
	PortSystem *sys = new PortSystem();
	sys->initBackend();
	EXPECT_EQ(sys->ownTimer, sys->getTimerManager());
	EXPECT_EQ(sys->ownSaves, sys->getSavefileManager());
	ASSERT_NE(nullptr, sys->getMixer());
	EXPECT_TRUE(sys->getMixer()->isReady());
	delete sys;
	g_system = nullptr;
}

using SdlSystemDeathTest = SdlSystemTest;

TEST_F(SdlSystemDeathTest, StartTwiceOrStateInATransactionIsFatalAndQuitExits) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(sys->initBackend(), "!_inited");
	sys->beginGFXTransaction();
	EXPECT_DEATH(sys->getFeatureState(OSystem::kFeatureFullScreen), "_transactionMode == kTransactionNone");
	sys->endGFXTransaction();
	EXPECT_EXIT(sys->quit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SdlSystemDeathTest, FatalErrorOnTheTimerOrAudioThreadEndsWithCode1) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    sys->getTimerManager()->installTimerProc(failingTimerProc, 10000, nullptr);
		    sys->now = 100;
		    waitForTheProcessToEnd();
	    },
	    ::testing::ExitedWithCode(1), "timer thread gives up!");
	EXPECT_EXIT(
	    {
		    SDL_CloseAudio();
		    sys->setSoundCallback(failingAudioCallback, nullptr);
		    waitForTheProcessToEnd();
	    },
	    ::testing::ExitedWithCode(1), "audio thread gives up!");
}
