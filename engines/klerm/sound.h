#ifndef KLERM_SOUND_H
#define KLERM_SOUND_H

#include "common/types.h"

namespace Audio {
class Mixer;
}

namespace Klerm {

class KlermEngine;
class Serializer;

// The sound object of the games. Until the sound machine exists every
// query answers "not playing" and every request is dropped, so scripts that
// wait for a sound go on at once.
class Sound {
public:
	Sound(KlermEngine *vm, Audio::Mixer *mixer)
		: _soundsPaused(false), _cdTrackSound(0), _musicSound(0), _voiceFlags(0), _vm(vm), _mixer(mixer) {}
	virtual ~Sound() {}

	// Virtual so that the engine's own requests and queries can be watched
	// until the sound machine answers them.
	virtual void addSoundToQueue(int sound) {}
	// A spoken line of the voice file: kind 2 for talk text, 1 for a
	// debug message's sample.
	virtual void queueTalkSound(uint32 offset, uint32 length, int kind) {}
	void processSound() {}
	void updateCDAudio() {}
	void stopAllSounds() {}
	void stopSound(int sound) {}
	void setupSound() {}
	void pauseSounds(bool pause) { _soundsPaused = pause; }
	bool isSoundInUse(int sound) const { return false; }
	virtual int isSoundRunning(int sound) const { return 0; }
	void stopCDAudio() {}

	// The sound that plays the CD track and the music sound: kept in saves
	// for the sound machine.
	void saveOrLoad(Serializer *s);

	// Ends the actor's spoken line.
	virtual void stopTalkSound() { _voiceFlags &= ~kSpeechPlaying; }

	bool _soundsPaused;
	int16 _cdTrackSound;
	int16 _musicSound;
	// Bit kSpeechPlaying while an actor's line is spoken.
	enum { kSpeechPlaying = 2 };
	byte _voiceFlags;

private:
	KlermEngine *_vm;
	Audio::Mixer *_mixer;
};

} // End of namespace Klerm

#endif
