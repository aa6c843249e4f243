#ifndef KLERM_PLAYER_V2A_H
#define KLERM_PLAYER_V2A_H

#include "common/types.h"
#include "engines/klerm/music_engine.h"

namespace Audio {
class Mixer;
}

namespace Klerm {

class KlermEngine;
class Player_MOD;

// One sound of the version-2 Amiga games as it plays: it starts sample
// channels on the player's mixer, changes their rate or volume once a tick
// and says when it has ended. Channel k of an effect is the mixer channel
// id | (k << 8).
class V2A_Sound {
public:
	virtual ~V2A_Sound() {}
	// Copies what it needs of the size bytes of data; starts its channels.
	virtual void start(Player_MOD *mod, int id, const byte *data, uint32 size) = 0;
	// One tick; false: the effect has ended.
	virtual bool update() = 0;
	virtual void stop() = 0;
};

// The effects of N channels at one sample offset and size; some keep a
// copy of the whole resource to start samples from later.
template<int N> class V2A_Sound_Base : public V2A_Sound {
public:
	V2A_Sound_Base(uint16 offset, uint16 size) : _id(0), _mod(0), _offset(offset), _size(size), _data(0), _dataSize(0) {}
	void stop() override;

protected:
	// Keeps the whole resource (its size from its first word, at most what
	// there is).
	void keepResource(const byte *data, uint32 size);
	// Channel k plays a fresh copy of size bytes at offset of data; a
	// sample past the end of data is not started.
	void startSample(int k, const byte *data, uint32 dataSize, uint32 offset, uint32 size, int rate, uint8 vol,
	                 bool looped, int8 pan);
	int channelId(int k) const { return _id | (k << 8); }

	int32 _id;
	Player_MOD *_mod;
	uint16 _offset, _size;
	byte *_data;
	uint32 _dataSize;
};

class V2A_Sound_Unsupported : public V2A_Sound {
public:
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override { return false; }
	void stop() override {}
};

class V2A_Sound_Single : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Single(uint16 offset, uint16 size, uint16 period, byte volume)
	    : V2A_Sound_Base<1>(offset, size), _period(period), _volume(volume), _ticks(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _period;
	byte _volume;
	int32 _ticks;
};

class V2A_Sound_SingleLooped : public V2A_Sound_Base<1> {
public:
	V2A_Sound_SingleLooped(uint16 offset, uint16 size, uint16 loopOffset, uint16 loopSize, uint16 period, byte volume)
	    : V2A_Sound_Base<1>(offset, size), _loopOffset(loopOffset), _loopSize(loopSize), _period(period),
	      _volume(volume) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _loopOffset, _loopSize, _period;
	byte _volume;
};

class V2A_Sound_MultiLooped : public V2A_Sound_Base<2> {
public:
	V2A_Sound_MultiLooped(uint16 offset, uint16 size, uint16 freq1, byte vol1, uint16 freq2, byte vol2)
	    : V2A_Sound_Base<2>(offset, size), _freq1(freq1), _vol1(vol1), _freq2(freq2), _vol2(vol2) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

protected:
	uint16 _freq1;
	byte _vol1;
	uint16 _freq2;
	byte _vol2;
};

class V2A_Sound_MultiLoopedDuration : public V2A_Sound_MultiLooped {
public:
	V2A_Sound_MultiLoopedDuration(uint16 offset, uint16 size, uint16 freq1, byte vol1, uint16 freq2, byte vol2,
	                              uint16 duration)
	    : V2A_Sound_MultiLooped(offset, size, freq1, vol1, freq2, vol2), _duration(duration), _ticks(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _duration;
	int32 _ticks;
};

class V2A_Sound_SingleLoopedPitchbend : public V2A_Sound_Base<1> {
public:
	V2A_Sound_SingleLoopedPitchbend(uint16 offset, uint16 size, uint16 freq1, uint16 freq2, byte vol, uint16 step)
	    : V2A_Sound_Base<1>(offset, size), _freq1(freq1), _freq2(freq2), _vol(vol), _step(step), _curfreq(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq1, _freq2;
	byte _vol;
	uint16 _step, _curfreq;
};

// Four tracks of 16-byte notes over instruments of an attack and a loop
// part, each note's volume following a 256-entry envelope.
class V2A_Sound_Music : public V2A_Sound {
public:
	V2A_Sound_Music(uint16 instoff, uint16 voloff, uint16 chan1off, uint16 chan2off, uint16 chan3off, uint16 chan4off,
	                uint16 sampoff, bool looped);
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;
	void stop() override;

private:
	struct Track {
		uint16 dataptr_i, dataptr;
		uint32 volbase;
		byte volptr;
		uint16 chan, dur, ticks;
	};
	bool playNote(Track &t, uint32 note);

	int32 _id;
	Player_MOD *_mod;
	uint16 _instoff, _voloff, _chan1off, _chan2off, _chan3off, _chan4off, _sampoff;
	bool _looped;
	byte *_data;
	uint32 _dataSize;
	Track _chan[4];
};

class V2A_Sound_Special_Zak37 : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_Zak37(uint16 offset, uint16 size, uint16 freq, byte vol)
	    : V2A_Sound_Base<1>(offset, size), _freq(freq), _vol(vol), _level(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq;
	byte _vol;
	int32 _level;
};

class V2A_Sound_Special_Zak54 : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_Zak54(uint16 offset1, uint16 offset2, uint16 size1, uint16 size2, uint16 freq)
	    : V2A_Sound_Base<1>(0, 0), _offset1(offset1), _offset2(offset2), _size1(size1), _size2(size2), _freq(freq),
	      _level(0), _phase(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _offset1, _offset2, _size1, _size2, _freq;
	int32 _level, _phase;
};

class V2A_Sound_Special_Zak70 : public V2A_Sound_Base<4> {
public:
	V2A_Sound_Special_Zak70(uint16 offset, uint16 size, uint16 freq1, uint16 freq2, uint16 freq3, uint16 freq4,
	                        byte vol)
	    : V2A_Sound_Base<4>(offset, size), _vol(vol) {
		_freq[0] = freq1;
		_freq[1] = freq2;
		_freq[2] = freq3;
		_freq[3] = freq4;
	}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

protected:
	uint16 _freq[4];
	byte _vol;
};

class V2A_Sound_Special_Zak101 : public V2A_Sound_Special_Zak70 {
public:
	V2A_Sound_Special_Zak101(uint16 offset, uint16 size, uint16 freq1, uint16 freq2, uint16 freq3, uint16 freq4,
	                         byte vol, uint16 duration)
	    : V2A_Sound_Special_Zak70(offset, size, freq1, freq2, freq3, freq4, vol), _duration(duration), _ticks(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _duration;
	int32 _ticks;
};

class V2A_Sound_Special_Zak71 : public V2A_Sound_Base<4> {
public:
	V2A_Sound_Special_Zak71(uint16 offset, uint16 size) : V2A_Sound_Base<4>(offset, size), _level(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq[4];
	byte _level;
};

class V2A_Sound_Special_ZakTram : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_ZakTram(uint16 offset, uint16 size, uint16 freq1, uint16 freq2, uint16 vol)
	    : V2A_Sound_Base<1>(offset, size), _freq1(freq1), _freq2(freq2), _vol(vol), _curfreq(0), _step(0),
	      _stepCount(0), _tail(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq1, _freq2, _vol;
	uint16 _curfreq, _step, _stepCount, _tail;
};

class V2A_Sound_Special_ZakAirplane : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_ZakAirplane(uint16 offset, uint16 size, uint16 freq1, uint16 freq2)
	    : V2A_Sound_Base<1>(offset, size), _freq1(freq1), _freq2(freq2), _curfreq(0), _level(0), _ticks(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq1, _freq2, _curfreq;
	int32 _level, _ticks;
};

class V2A_Sound_Special_ZakStereoDing : public V2A_Sound_Base<2> {
public:
	V2A_Sound_Special_ZakStereoDing(uint16 offset, uint16 size, uint16 freq1, uint16 freq2, uint16 fadeIn,
	                                uint16 fadeOut)
	    : V2A_Sound_Base<2>(offset, size), _freq1(freq1), _freq2(freq2), _fadeIn(fadeIn), _fadeOut(fadeOut),
	      _level(0), _rising(true) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq1, _freq2, _fadeIn, _fadeOut;
	int32 _level;
	bool _rising;
};

class V2A_Sound_Special_Maniac44 : public V2A_Sound_Base<2> {
public:
	V2A_Sound_Special_Maniac44(uint16 offset1, uint16 size1, uint16 offset2, uint16 size2, uint16 freq1,
	                           uint16 freq2, byte vol)
	    : V2A_Sound_Base<2>(0, 0), _offset1(offset1), _size1(size1), _offset2(offset2), _size2(size2),
	      _freq1(freq1), _freq2(freq2), _vol(vol), _curfreq(0), _phase(0), _step(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

	static const uint16 kSweepSteps[8];

private:
	void startBoth(uint16 offset, uint16 size);

	uint16 _offset1, _size1, _offset2, _size2, _freq1, _freq2;
	byte _vol;
	int32 _curfreq;
	uint16 _phase, _step;
};

class V2A_Sound_Special_Maniac61 : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_Maniac61(uint16 offset, uint16 size, uint16 freq1, uint16 freq2)
	    : V2A_Sound_Base<1>(offset, size), _freq1(freq1), _freq2(freq2), _curfreq(0), _level(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq1, _freq2, _curfreq;
	byte _level;
};

class V2A_Sound_Special_ManiacDing : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_ManiacDing(uint16 offset, uint16 size, uint16 freq, uint16 fadeIn, uint16 fadeOut)
	    : V2A_Sound_Base<1>(offset, size), _freq(freq), _fadeIn(fadeIn), _fadeOut(fadeOut), _level(0),
	      _rising(true) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq, _fadeIn, _fadeOut;
	int32 _level;
	bool _rising;
};

class V2A_Sound_Special_ManiacPhone : public V2A_Sound_Base<2> {
public:
	V2A_Sound_Special_ManiacPhone(uint16 offset, uint16 size, uint16 freq1, byte vol1, uint16 freq2, byte vol2,
	                              uint16 numframes, byte offTick, byte restartTick)
	    : V2A_Sound_Base<2>(offset, size), _freq1(freq1), _vol1(vol1), _freq2(freq2), _vol2(vol2),
	      _numframes(numframes), _offTick(offTick), _restartTick(restartTick), _rhythm(0), _ticks(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	void ring();

	uint16 _freq1;
	byte _vol1;
	uint16 _freq2;
	byte _vol2;
	uint16 _numframes;
	byte _offTick, _restartTick;
	int32 _rhythm, _ticks;
};

class V2A_Sound_Special_ManiacSiren : public V2A_Sound_Base<4> {
public:
	V2A_Sound_Special_ManiacSiren(uint16 offset1, uint16 size1, uint16 offset2, uint16 size2, byte vol)
	    : V2A_Sound_Base<4>(0, 0), _offset1(offset1), _size1(size1), _offset2(offset2), _size2(size2), _vol(vol) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _offset1, _size1, _offset2, _size2;
	byte _vol;
	int16 _freq[4], _step[4];
};

class V2A_Sound_Special_ManiacWrench : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_ManiacWrench(uint16 offset, uint16 size, uint16 freq, byte vol, byte interval, byte repeats)
	    : V2A_Sound_Base<1>(offset, size), _freq(freq), _vol(vol), _interval(interval), _repeats(repeats), _ticks(0),
	      _played(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	void strike();

	uint16 _freq;
	byte _vol, _interval, _repeats;
	int32 _ticks, _played;
};

class V2A_Sound_Special_ManiacNuclear : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_ManiacNuclear(uint16 offset, uint16 size, uint16 freq, byte vol)
	    : V2A_Sound_Base<1>(offset, size), _freq(freq), _vol(vol), _curfreq(0), _level(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq;
	byte _vol;
	uint16 _curfreq, _level;
};

class V2A_Sound_Special_ManiacElectric : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_ManiacElectric(uint16 offset, uint16 size, uint16 freq1, uint16 freq2, uint16 step, byte vol)
	    : V2A_Sound_Base<1>(offset, size), _freq1(freq1), _freq2(freq2), _step(step), _vol(vol), _curfreq(0),
	      _direction(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq1, _freq2, _step;
	byte _vol;
	uint16 _curfreq;
	int32 _direction;
};

class V2A_Sound_Special_ManiacTentacle : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_ManiacTentacle(uint16 offset, uint16 size, uint16 freq1, uint16 freq2, uint16 step)
	    : V2A_Sound_Base<1>(offset, size), _freq1(freq1), _freq2(freq2), _step(step), _curfreq(0), _level(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

private:
	uint16 _freq1, _freq2, _step, _curfreq;
	int32 _level;
};

class V2A_Sound_Special_ManiacTypewriter : public V2A_Sound_Base<1> {
public:
	V2A_Sound_Special_ManiacTypewriter(uint16 offset, uint16 size, uint16 freq, byte vol, byte numDurs,
	                                   const byte *durations, bool looped)
	    : V2A_Sound_Base<1>(offset, size), _freq(freq), _vol(vol), _numDurs(numDurs), _durations(durations),
	      _looped(looped), _ticks(0), _index(0) {}
	void start(Player_MOD *mod, int id, const byte *data, uint32 size) override;
	bool update() override;

	// The three lists of waits the table's entries use.
	static const byte kDurationsA[8], kDurationsB[2], kDurationsC[7];

private:
	void strike();

	uint16 _freq;
	byte _vol, _numDurs;
	const byte *_durations;
	bool _looped;
	int32 _ticks, _index;
};

// The music engine of the version-2 Amiga games: each sound resource is
// known by the CRC-32 of its data and played by the effect the table gives
// it, on one 24-channel Player_MOD whose clock ticks the effects 60 times a
// second.
class Player_V2A : public MusicEngine {
public:
	enum { kNumSlots = 8, kNumRecognised = 105 };

	Player_V2A(KlermEngine *engine, Audio::Mixer *mixer);
	~Player_V2A() override;

	void setMusicVolume(int volume) override;
	void startSound(int nr) override;
	void stopSound(int nr) override;
	void stopAllSounds() override;
	int getSoundStatus(int nr) override;
	int getMusicTimer() override { return 0; }

	// The standard CRC-32 of size bytes.
	static uint32 crc(const byte *data, uint32 size);
	// The effect the table gives a CRC, made anew; null: not known.
	static V2A_Sound *findSound(uint32 crc);
	// The CRC of every entry of the table, for the tests.
	static uint32 recognisedCrc(int index);

private:
	struct Slot {
		int32 id;
		V2A_Sound *sound;
	};

	static void tickProc(void *param);
	void tick();
	void stopSlot(Slot &slot);

	KlermEngine *_vm;
	Audio::Mixer *_mixer;
	Player_MOD *_mod;
	Slot _slot[kNumSlots];
};

} // End of namespace Klerm

#endif
