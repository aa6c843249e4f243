#ifndef SAGA_SOUND_H
#define SAGA_SOUND_H

#include "common/types.h"
#include "sound/mixer.h"

namespace Saga {

class SagaEngine;
struct SoundBuffer;

enum SoundHandleType {
	kFreeHandle = 0,
	kEffectHandle = 1,
	kVoiceHandle = 2
};

struct SndHandle {
	Audio::SoundHandle handle;
	SoundHandleType type;

	SndHandle() : type(kFreeHandle) {}
};

// The effects and voices of both games, in ten slots of the mixer.
class Sound {
public:
	enum {
		kSoundHandles = 10,
		// The option panel's volume steps; the top one plays at full volume.
		kVolumeSteps = 10,
		kVolumePerStep = 25
	};

	Sound(SagaEngine *vm, Audio::Mixer *mixer, int volume);
	~Sound();

	// Both take the buffer's samples: the mixer frees them once played,
	// and they are freed at once when the sound cannot play.
	void playSound(SoundBuffer &buffer, int volume, bool loop);
	void playVoice(SoundBuffer &buffer);

	void pauseSound() { pauseHandles(kEffectHandle, true); }
	void resumeSound() { pauseHandles(kEffectHandle, false); }
	void stopSound() { stopHandles(kEffectHandle); }

	void pauseSpeech() { pauseHandles(kVoiceHandle, true); }
	void resumeSpeech() { pauseHandles(kVoiceHandle, false); }
	void stopSpeech() { stopHandles(kVoiceHandle); }

	void stopAll();

	// 0..255, for effects and speech alike.
	void setVolume(int volume);

	// The raw-sound flags that describe the buffer's samples.
	static byte rawFlags(const SoundBuffer &buffer, bool loop);

private:
	// A free slot, or null when ten sounds still play.
	SndHandle *getHandle();
	void playInSlot(SoundHandleType type, SoundBuffer &buffer, int volume, bool loop);
	void pauseHandles(SoundHandleType type, bool paused);
	void stopHandles(SoundHandleType type);

	Audio::Mixer *_mixer;
	SndHandle _handles[kSoundHandles];
};

} // End of namespace Saga

#endif
