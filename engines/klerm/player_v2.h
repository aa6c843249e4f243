#ifndef KLERM_PLAYER_V2_H
#define KLERM_PLAYER_V2_H

#include "common/mutex.h"
#include "common/types.h"
#include "engines/klerm/music_engine.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

namespace Klerm {

class KlermEngine;

// The music and effects of the oldest games on an emulated PC speaker or
// PCjr sound chip: a byte-code sequencer at 236 ticks a second over four
// channels, square-wave synthesis and a low-pass filter for the cone.
class Player_V2 : public Audio::AudioStream, public MusicEngine {
public:
	// A channel is 26 little words; the sound byte code addresses its fields
	// by byte offset (word index = offset / 2), so the order is the format's.
	enum ChannelField {
		kTicksLeft, kNextCommand, kBaseFreq, kFreqDelta, kFreq, kVolume, kVolumeDelta, kTempo,
		kNotePause, kTranspose, kNoteLength, kHullCurve, kHullOffset, kHullCounter, kFreqmodTable,
		kFreqmodOffset, kFreqmodIncr, kFreqmodMultiplier, kFreqmodModulo,
		kMusicTimer = 23, kMusicScriptNr = 24,
		kChannelWords = 26
	};
	struct ChannelInfo {
		uint16 w[kChannelWords];
	};
	enum {
		kTicksPerSecond = 236,
		kHullWords = 340,
		kFreqmodBytes = 1282
	};

	Player_V2(KlermEngine *engine, Audio::Mixer *mixer, bool pcjr) : Player_V2(engine, mixer, pcjr, true) {}
	~Player_V2() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return true; }
	bool endOfData() const override { return false; }
	int getRate() const override { return _sampleRate; }

	void setMusicVolume(int volume) override;
	void startSound(int nr) override;
	void stopSound(int nr) override;
	void stopAllSounds() override;
	int getMusicTimer() override;
	int getSoundStatus(int nr) override;

	// The fixed tables, for the tests that pin them.
	static const uint16 kPCjrNoteFreqs[12];
	static const uint16 kSpeakerNoteFreqs[12];
	static const byte kNoteLengths[21];
	static const int16 kHullData[kHullWords];
	static const uint16 kHullStarts[15];
	static const int8 *freqmodData();
	uint32 volumeStep(int step) const { return _volumeTable[step & 15]; }
	bool isPCjr() const { return _pcjr; }

protected:
	// A derived player registers the stream itself once it is whole, so
	// that the audio thread never mixes a half-built player.
	Player_V2(KlermEngine *engine, Audio::Mixer *mixer, bool pcjr, bool registerStream);
	void registerStream();

	virtual void nextTick();
	virtual void clearChannel(int index);
	virtual void chainSound(int nr, byte *data, uint32 size);
	virtual void chainNextSound();
	// Silences channels 0-3 and forgets the current sound.
	virtual void endCurrentSound();
	void clearNextSound();
	virtual void generateSpkSamples(int16 *buffer, unsigned frames);
	virtual void generatePCjrSamples(int16 *buffer, unsigned frames);
	// Tones of one pitch start in phase, as the chip's counters would: the
	// PCjr's generators take the count and level of the first channel of
	// their pitch.
	virtual void alignEqualPitches();
	// Generator takes the count and level of generator to.
	void alignGenerator(int generator, int to);

	void renderSamples(int16 *buffer, unsigned frames);
	void selectDevice(bool pcjr);
	void toneGenerator(int generator, int freq, int volumeStep, int noiseFeedback, int16 *buffer, unsigned frames);
	void smoothOutput(int16 *buffer, unsigned frames);
	// The byte at offset off of the current sound, or -1 past its end.
	int soundByte(uint32 off) const { return _currentData && off < _currentSize ? _currentData[off] : -1; }
	void soundResource(int nr, byte *&data, uint32 &size);

	bool _playerTimer;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _soundHandle;
	KlermEngine *_vm;
	bool _pcjr;
	int32 _headerLength;
	uint32 _sampleRate;
	uint32 _nextTick, _tickLength, _updateStep, _decay;
	int32 _level;
	uint32 _noiseRegister;
	uint32 _volumeTable[16];
	int32 _timerCount[4];
	uint32 _timerOutput;
	int32 _currentNr;
	byte *_currentData;
	uint32 _currentSize;
	int32 _nextNr;
	byte *_nextData;
	uint32 _nextSize;
	uint32 _returnAddress;
	int32 _musicTimer, _musicTimerCounter, _ticksPerMusicTimer;
	const uint16 *_noteFreqs;
	Common::Mutex _mutex;
	ChannelInfo _channels[5];

private:
	void stepChannel(int channel);
	void runChannelCommands(int channel);
	void stepHull(ChannelInfo &c);
	bool audible(int channel) const { return _channels[channel].w[kVolume] && _channels[channel].w[kTicksLeft]; }
};

} // End of namespace Klerm

#endif
