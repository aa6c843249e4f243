// The sound and movie side of the version 7 and 8 games: digital iMUSE as
// their music engine, its work once a frame, the speech of their messages,
// and the movie player with its sound tracks.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/insane/insane.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/smush_mixer.h"
#include "engines/klerm/smush/smush_player.h"
#include "engines/klerm/sound.h"

#include <stdio.h>

namespace Klerm {

namespace {

// Digital iMUSE's timer runs a second.
const int kDigitalMusicRate = 10;

} // End of anonymous namespace

void KlermEngine_v7::setupEngine() {
	// Without a mixer nothing can stream: the game runs without music.
	if (_mixer) {
		_imuseDigital = new IMuseDigital(this, _mixer, kDigitalMusicRate);
		_musicEngine = _imuseDigital;
	} else {
		warning("No sound mixer: the digital music is off");
	}
	KlermEngine_v6::setupEngine();
	if (_mixer)
		_smixer = new SmushMixer(_mixer);
	_smushPlayer = new SmushPlayer(this);
	if (_game.id == GID_FT) {
		_insane = new Insane(this);
		_insane->setPlayer(_smushPlayer);
	}
}

void KlermEngine_v7::releaseMoviePlayer() {
	delete _insane;
	_insane = 0;
	if (_smushPlayer)
		_smushPlayer->release();
	delete _smushPlayer;
	_smushPlayer = 0;
	if (_smixer)
		_smixer->stop();
	delete _smixer;
	_smixer = 0;
}

int KlermEngine_v7::runDialog(GUI::Dialog &dialog) {
	if (_smushPlayer)
		_smushPlayer->pause();
	const int result = KlermEngine_v6::runDialog(dialog);
	if (_smushPlayer)
		_smushPlayer->unpause();
	return result;
}

void KlermEngine_v7::updateSound() {
	KlermEngine_v6::updateSound();
	if (_imuseDigital) {
		_imuseDigital->flushTracks();
		if (_game.id == GID_CMI || (_game.id == GID_DIG && !(_game.features & GF_DEMO)))
			_imuseDigital->refreshScripts();
	}
	if (_smixer)
		_smixer->flush();
}

void KlermEngine_v7::playSpeech(const char *tag) {
	if ((_game.id != GID_CMI && _game.id != GID_DIG) || !tag || !tag[0])
		return;
	char name[20];
	if (_game.id == GID_CMI && !(_game.features & GF_DEMO))
		snprintf(name, sizeof(name), "%s.IMX", tag);
	else
		snprintf(name, sizeof(name), "%s", tag);
	_sound->stopTalkSound();
	if (_imuseDigital) {
		_imuseDigital->stopSound(IMuseDigital::kTalkSoundId);
		_imuseDigital->startVoiceBundle(IMuseDigital::kTalkSoundId, name);
	}
	_sound->queueTalkSound(0, 0, 2);
}

} // End of namespace Klerm
