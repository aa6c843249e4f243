#ifndef AGOS_SOUND_H
#define AGOS_SOUND_H

#include "common/types.h"
#include "sound/mixer.h"

namespace AGOS {

class AGOSEngine;

// The digitised sounds of a game on the mixer; every one plays as an effect.
class Sound {
public:
	Sound(AGOSEngine *vm, Audio::Mixer *mixer);
	~Sound();

	// A zone's raw 8000 Hz effect: unsigned bytes on the PC, signed elsewhere.
	void playRawData(const byte *data, uint sound, uint32 size);
	void stopAllSfx();
	void stopAll();
	bool effectPlaying();
	// Paused effects start no new sound; what plays goes on.
	void effectsPause(bool paused);
	// A paused ambience is stopped.
	void ambientPause(bool paused);
	bool effectsPaused() const { return _effectsPaused; }
	bool ambientPaused() const { return _ambientPaused; }

private:
	AGOSEngine *_vm;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _effectsHandle, _ambientHandle, _soundLoopHandle;
	bool _effectsPaused, _ambientPaused, _soundLoopPaused;
};

} // End of namespace AGOS

#endif
