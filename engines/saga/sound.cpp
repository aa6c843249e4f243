/*
 * Plays decoded buffers through a small fixed set of mixer slots. Each slot is tagged as effect or
 * voice, so that pausing and stopping can pick out one kind. A slot is reclaimed when a new sound
 * needs one and finds its old sound finished. Without a mixer the calls do nothing beyond freeing
 * the samples they are given.
 */
#include "engines/saga/sound.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/sndres.h"
#include "sound/audiostream.h"

#include <stdlib.h>

namespace Saga {

namespace {

// Effect volumes run 0..127 in the data; the mixer's run 0..255.
const int kMaxChannelVolume = Audio::Mixer::kMaxChannelVolume;

} // End of anonymous namespace

Sound::Sound(SagaEngine *vm, Audio::Mixer *mixer, int volume) : _mixer(mixer) {
	// Step 9 gives 225, but step 10 would give just 250, so the top step is mapped to the mixer's
	// maximum.
	setVolume(volume == kVolumeSteps ? kMaxChannelVolume : volume * kVolumePerStep);
}

Sound::~Sound() {
}

SndHandle *Sound::getHandle() {
	for (SndHandle &slot : _handles) {
		if (slot.type == kFreeHandle)
			return &slot;
		if (!_mixer->isSoundHandleActive(slot.handle)) {
			slot.type = kFreeHandle;
			return &slot;
		}
	}
	// A scene that starts one sound too many loses that sound, not the game.
	warning("Sound::getHandle(): Too many sound handles");
	return 0;
}

byte Sound::rawFlags(const SoundBuffer &buffer, bool loop) {
	byte flags = Audio::AutoFree;
	if (loop)
		flags |= Audio::Loop;
	if (buffer.sampleBits == 16) {
		flags |= Audio::Bits16;
		// Byte order matters for 16-bit samples alone, so 8-bit data leaves the flag unset.
		if (!buffer.isBigEndian)
			flags |= Audio::LittleEndian;
	}
	if (buffer.stereo)
		flags |= Audio::Stereo;
	if (!buffer.isSigned)
		flags |= Audio::Unsigned;
	return flags;
}

void Sound::playInSlot(SoundHandleType type, SoundBuffer &buffer, int volume, bool loop) {
	byte *samples = buffer.buffer;
	// Ownership moves here on all paths, so the caller's later free sees a null pointer.
	buffer.buffer = 0;
	SndHandle *slot = _mixer && samples ? getHandle() : 0;
	if (!slot) {
		free(samples);
		return;
	}
	slot->type = type;
	// Voices go out as effects too: the games have one volume for both.
	_mixer->playRaw(Audio::SFX, &slot->handle, samples, buffer.size, buffer.frequency, rawFlags(buffer, loop), -1,
		(byte)CLIP(volume, 0, kMaxChannelVolume));
}

void Sound::playSound(SoundBuffer &buffer, int volume, bool loop) {
	// Doubling brings the data's range to the mixer's: 127 becomes 254, and larger values are
	// clipped in playInSlot.
	playInSlot(kEffectHandle, buffer, volume * 2, loop);
}

void Sound::playVoice(SoundBuffer &buffer) {
	playInSlot(kVoiceHandle, buffer, kMaxChannelVolume, false);
}

void Sound::pauseHandles(SoundHandleType type, bool paused) {
	if (!_mixer)
		return;
	for (SndHandle &slot : _handles) {
		if (slot.type == type)
			_mixer->pauseHandle(slot.handle, paused);
	}
}

void Sound::stopHandles(SoundHandleType type) {
	if (!_mixer)
		return;
	for (SndHandle &slot : _handles) {
		if (slot.type == type) {
			_mixer->stopHandle(slot.handle);
			// Frees the slot at once instead of leaving it for getHandle to find inactive.
			slot.type = kFreeHandle;
		}
	}
}

void Sound::stopAll() {
	stopSpeech();
	stopSound();
}

void Sound::setVolume(int volume) {
	if (!_mixer)
		return;
	_mixer->setVolumeForSoundType(Audio::SFX, volume);
	_mixer->setVolumeForSoundType(Audio::Speech, volume);
}

} // End of namespace Saga
