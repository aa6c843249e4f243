#ifndef TEST_ENGINES_KLERM_EARLY_SOUND_GAME_H
#define TEST_ENGINES_KLERM_EARLY_SOUND_GAME_H

// A game of versions 1 to 3 through the plugin with the real mixer, for
// the players of the earliest sound hardware: the music driver is set
// before the start, sounds are played as the scripts' queue plays them and
// the mixer is run by hand.
//
//   EarlySoundGame g("maniac", "pcjr");
//   ASSERT_TRUE(g.start(game)) << g.t.lastError();   // a KlermTest::V2Game
//   g.play(1);
//   std::vector<int16> left = g.mixLeft(22050);

#include "common/config-manager.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/sound.h"
#include "sound/mixer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/small_header_writer.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The game thread starts sounds 1 and 2 in turn, stops them and changes the
// volume while an audio thread mixes; the sanitizers see any race.
inline void startAndStopWhileMixing(Audio::Mixer *mixer, Klerm::MusicEngine *music, int rounds) {
	std::atomic<bool> done(false);
	std::thread audio([&] {
		std::vector<int16> out(2 * 256);
		while (!done)
			Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)out.size() * 2);
	});
	for (int i = 0; i < rounds; i++) {
		music->startSound(1 + i % 2);
		if (i % 3 == 0)
			music->stopSound(1);
		if (i % 7 == 0)
			music->stopAllSounds();
		music->setMusicVolume(i % 256);
		std::this_thread::yield();
	}
	music->stopAllSounds();
	done = true;
	audio.join();
}

// FNV-1a over samples, low byte first: a test holds a player's output to
// the figure it gave before a change that must not alter it.
inline uint32 sampleHash(const std::vector<int16> &samples) {
	uint32 hash = 2166136261u;
	for (int16 sample : samples) {
		hash = (hash ^ ((uint16)sample & 0xFF)) * 16777619u;
		hash = (hash ^ ((uint16)sample >> 8)) * 16777619u;
	}
	return hash;
}

struct EarlySoundGame {
	KlermTarget t;
	std::unique_ptr<Audio::Mixer> mixer{new Audio::Mixer()};
	Klerm::KlermEngine *e = nullptr;
	// The platform the files of a known release would give (the test's
	// files are in no table): set between the engine's creation and its
	// init. Unknown: the plugin's own.
	Common::Platform platform = Common::kPlatformUnknown;

	EarlySoundGame(const char *gameid, const char *driver) : t(gameid) {
		Common::ConfigManager::instance().set("music_driver", driver, Common::ConfigManager::kTransientDomain);
		mixer->setReady(true);
		t.system.setMixer(mixer.get());
	}
	~EarlySoundGame() {
		if (e)
			t.driver.endEngine();
		t.system.setMixer(nullptr);
	}
	bool start(const KlermTest::V2Game &game) {
		KlermTest::writeV2Game(t.dir, game);
		return launch();
	}
	bool start(const KlermTest::SmallHeaderGame &game) {
		KlermTest::writeSmallHeaderGame(t.dir, game);
		return launch();
	}
	bool launch() {
		if (platform == Common::kPlatformUnknown) {
			e = t.start();
			return e != nullptr;
		}
		Engine *made = t.driver.create(Klerm::registerEnginePlugin, t.dir.path());
		if (!made)
			return false;
		static_cast<Klerm::KlermEngine *>(made)->_game.platform = platform;
		e = t.driver.init() ? static_cast<Klerm::KlermEngine *>(t.driver.engine()) : nullptr;
		return e != nullptr;
	}
	void startAndStopWhileMixing(int rounds = 300) { ::startAndStopWhileMixing(mixer.get(), e->_musicEngine, rounds); }
	void play(int sound) {
		e->_sound->addSoundToQueue(sound);
		e->_sound->processSound();
	}
	int status(int sound) const { return e->_musicEngine ? e->_musicEngine->getSoundStatus(sound) : 0; }
	std::vector<int16> mixLeft(int frames) {
		std::vector<int16> out(frames * 2), left;
		Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), frames * 4);
		for (size_t i = 0; i < out.size(); i += 2)
			left.push_back(out[i]);
		return left;
	}
};

#endif
