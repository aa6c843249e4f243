#ifndef CINE_SOUND_H
#define CINE_SOUND_H

// The one interface through which the scripts and the event loop play
// music modules and sound effects.

#include "common/types.h"

namespace Audio {
class Mixer;
}

namespace Cine {

class CineEngine;

class Sound {
public:
	Sound(Audio::Mixer *mixer, CineEngine *vm) : _mixer(mixer), _vm(vm) {}
	virtual ~Sound() {}

	virtual void loadMusic(const char *name) = 0;
	virtual void playMusic() = 0;
	virtual void stopMusic() = 0;
	virtual void fadeOutMusic() = 0;
	virtual void playSound(int channel, int frequency, const byte *data, int size, int volumeStep, int stepCount, int volume, int repeat) = 0;
	virtual void stopSound(int channel) = 0;
	virtual void update() {}

protected:
	Audio::Mixer *_mixer;
	CineEngine *_vm;
};

} // End of namespace Cine

#endif
