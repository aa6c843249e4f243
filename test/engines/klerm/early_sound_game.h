#ifndef TEST_ENGINES_KLERM_EARLY_SOUND_GAME_H
#define TEST_ENGINES_KLERM_EARLY_SOUND_GAME_H

// A game of versions 1 and 2 through the plugin with the real mixer, for
// the players of the earliest sound hardware: the music driver is set
// before the start, sounds are played as the scripts' queue plays them and
// the mixer is run by hand.
//
//   EarlySoundGame g("maniac", "pcjr");
//   ASSERT_TRUE(g.start(game)) << g.t.lastError();   // a KlermTest::V2Game
//   g.play(1);
//   std::vector<int16> left = g.mixLeft(22050);

#include "common/config-manager.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/sound.h"
#include "sound/mixer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/old_game_writer.h"

#include <memory>
#include <vector>

struct EarlySoundGame {
	KlermTarget t;
	std::unique_ptr<Audio::Mixer> mixer{new Audio::Mixer()};
	Klerm::KlermEngine *e = nullptr;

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
		e = t.start();
		return e != nullptr;
	}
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
