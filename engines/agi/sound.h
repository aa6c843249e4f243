#ifndef AGI_SOUND_H
#define AGI_SOUND_H

// The synthesiser of the AGI sounds: an audio stream that the mixer pulls
// on its thread. Every block of 410 samples first advances the sequencer one
// step through the playing sound's notes, then mixes up to seven channels of
// looped 64-sample waveforms (four voices, three of them doubled as a chorus)
// into 16-bit mono at 22050 Hz.

#include "common/mutex.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

namespace Agi {

class AgiEngine;

enum SoundType {
	kSoundSample = 1,      // Apple IIGS digitised sample
	kSoundMidi = 2,        // Apple IIGS MIDI sequence
	kSoundFourVoice = 8    // PC tones: three voices and noise
};

class SoundMgr : public Audio::AudioStream {
public:
	enum {
		kChannels = 7,
		kVoices = 4,
		kBlockSamples = 410,
		kWaveSize = 64,
		kRate = 22050
	};

	SoundMgr(AgiEngine *vm, Audio::Mixer *mixer);
	~SoundMgr() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return false; }
	int getRate() const override { return kRate; }

	int initSound();
	void deinitSound();
	void startSound(int n, int doneFlag);
	void stopSound();
	// Sound n is about to be freed: stops it first when it plays.
	void releaseSound(int n);
	int playingSound() const { return _playingSound; }
	// On the game thread, once per cycle: sets the flag of a sound that
	// ended on the audio thread.
	void update();

	// Converts a loaded sample resource into 16-bit samples; returns the
	// new data and its length through the arguments.
	static void convertSample(uint8 *&data, uint32 &length);

private:
	enum ChannelFlags { kLoop = 0x01, kEnvelope = 0x02 };
	enum EnvelopeStage { kRelease = 0, kSustain = 1, kDecay = 2, kAttack = 3 };

	struct Channel {
		int type;
		const uint8 *notes;
		const uint8 *notesEnd;
		int timer;
		bool ended;
		const int16 *instrument;
		int size;
		uint32 phase;
		uint32 step;
		int flags;
		uint32 frequency;
		int volume;
		int32 envelope;
		int stage;
	};

	void stopSoundLocked();
	void stopNote(int i);
	void playNote(int i, uint32 frequency, int volume);
	void sequencerStep();
	void mixBlock();
	int nextNoise();

	AgiEngine *_vm;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _handle;
	Common::Mutex _mutex;
	Channel _channels[kChannels];
	bool _envelopes;
	bool _pcSpeaker;
	const int16 *_waveform;
	int _doneFlag;
	int _playingSound;
	int _playingType;
	// Done flags of sounds that ended on the audio thread, one bit per
	// flag, set on the game thread at its next update.
	uint8 _pendingDoneFlags[32];
	int16 *_buffer;
	int _bufferUsed;
	uint32 _noiseState;
	bool _registered;
};

} // End of namespace Agi

#endif
