#include "engines/agos/sound.h"

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "sound/audiostream.h"

#include <stdlib.h>
#include <string.h>

namespace AGOS {

namespace {

const uint kRawEffectRate = 8000;

} // End of anonymous namespace

Sound::Sound(AGOSEngine *vm, Audio::Mixer *mixer)
	: _vm(vm), _mixer(mixer), _effectsPaused(false), _ambientPaused(false), _soundLoopPaused(false) {}

Sound::~Sound() {
	stopAllSfx();
}

void Sound::playRawData(const byte *data, uint sound, uint32 size) {
	if (!_mixer || size == 0 || _effectsPaused)
		return;
	// The mixer's stream frees the copy when it has played it.
	byte *copy = (byte *)malloc(size);
	if (!copy)
		return;
	memcpy(copy, data, size);
	byte flags = Audio::AutoFree;
	if (_vm->getPlatform() == Common::kPlatformPC)
		flags |= Audio::Unsigned;
	_mixer->playRaw(Audio::SFX, &_effectsHandle, copy, size, kRawEffectRate, flags, (int)sound);
}

void Sound::effectsPause(bool paused) {
	_effectsPaused = _soundLoopPaused = paused;
}

void Sound::ambientPause(bool paused) {
	_ambientPaused = paused;
	if (paused && _mixer)
		_mixer->stopHandle(_ambientHandle);
}

void Sound::stopAllSfx() {
	if (!_mixer)
		return;
	_mixer->stopHandle(_ambientHandle);
	_mixer->stopHandle(_effectsHandle);
	_mixer->stopHandle(_soundLoopHandle);
}

void Sound::stopAll() {
	if (_mixer)
		_mixer->stopAll();
}

bool Sound::effectPlaying() {
	return _mixer && _mixer->isSoundHandleActive(_effectsHandle);
}

} // End of namespace AGOS
