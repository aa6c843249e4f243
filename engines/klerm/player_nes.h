#ifndef KLERM_PLAYER_NES_H
#define KLERM_PLAYER_NES_H

#include "common/types.h"
#include "engines/klerm/music_engine.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

namespace Klerm {

class KlermEngine;
class NesSoundChip;

// The music and effects of the NES releases: small programs that write the
// console's sound chip 60 times a second. Effects write its registers
// directly; music names notes and voices, and built-in instrument programs
// turn each note into register writes and a volume envelope.
class Player_NES : public Audio::AudioStream, public MusicEngine {
public:
	enum {
		kNumSlots = 3,
		kMusicSlot = 2,
		kNumChannels = 4,
		kNumPrograms = 28,
		kNumNotes = 64,
		kNoProgram = 255
	};

	Player_NES(KlermEngine *engine, Audio::Mixer *mixer);
	~Player_NES() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return false; }
	int getRate() const override { return _sampleRate; }

	void setMusicVolume(int volume) override;
	void startSound(int nr) override;
	void stopSound(int nr) override;
	void stopAllSounds() override;
	int getSoundStatus(int nr) override;

	// The fixed tables, for the tests that pin them.
	static const byte kVoiceChannels[16], kVoicePrograms[16], kDirectPrograms[16];
	static const uint16 kNotePeriods[kNumNotes];
	static const byte kNextPrograms[kNumPrograms], kProgramDelays[kNumPrograms];
	int samplesPerFrame() const { return _samplesPerFrame; }

	struct Slot {
		int32 framesToWait;  // 0: idle
		int32 id;            // -1: none
		int32 priority;
		const byte *data;
		uint32 size;  // bytes readable from data on
		int32 position;
	};
	struct MusicChannel {
		int32 program, counter, note, volume, volumeStep, highBits, savedProgram;
	};

private:
	void silenceFrom(int slot);
	void frameStep();
	void effectStep(int slot);
	void musicStep();
	void runProgram(int channel);
	void startChannel(int channel, int sweep, bool zeroRegister0);
	void writeTone(int channel, int note);
	void writeNoise(int channel, int value);
	void enableChannel(int channel);
	void endSlot(Slot &slot);

	KlermEngine *_vm;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _soundHandle;
	NesSoundChip *_chip;
	int32 _sampleRate;
	int32 _samplesPerFrame;
	int32 _currentSample;
	int32 _masterVolume;
	Slot _slots[kNumSlots];
	MusicChannel _channels[kNumChannels];
	byte _effectFlag, _previousEffectFlag;
	int32 _entryCount;
	const byte *_voiceTable, *_noteTable;
};

} // End of namespace Klerm

#endif
