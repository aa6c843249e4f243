#ifndef KLERM_PLAYER_V3A_H
#define KLERM_PLAYER_V3A_H

#include "common/types.h"
#include "engines/klerm/music_engine.h"

namespace Audio {
class Mixer;
}

namespace Klerm {

class KlermEngine;
class Player_MOD;

// The sound effects and music of the two version-3 games on the Amiga:
// effects are single samples at an Amiga period, optionally looped and bent
// in pitch; music is a list of note records over a built-in instrument set
// that one fixed sound resource holds. Everything plays on a Player_MOD,
// whose clock runs the sequencer 60 times a second.
class Player_V3A : public MusicEngine {
public:
	enum {
		kMusicChannels = 24,
		kEffectChannels = 16,
		kOctaveRanges = 6,
		kPeriodRows = 4,
		kMaxInstruments = 16,
		kEffectChannelBit = 0x100
	};

	Player_V3A(KlermEngine *engine, Audio::Mixer *mixer);
	~Player_V3A() override;

	void setMusicVolume(int volume) override;
	void startSound(int nr) override;
	void stopSound(int nr) override;
	void stopAllSounds() override;
	int getSoundStatus(int nr) override;
	int getMusicTimer() override;

	static const uint16 kNotePeriods[kPeriodRows][12];

	struct Instrument {
		byte *attack[kOctaveRanges];
		uint16 attackLength[kOctaveRanges];
		byte *loop[kOctaveRanges];
		uint16 loopLength[kOctaveRanges];
		uint16 row[kOctaveRanges];
		int16 pitchAdjust;
	};

private:
	struct MusicChannel {
		int32 id, duration;
	};
	struct EffectChannel {
		// The ticks left: a bend's header gives all 32 bits of it, counted
		// down as the machine did (0 plays until the sound is stopped).
		int32 id;
		uint32 duration;
		int32 period, periodStep;
	};

	static void updateProc(void *param);
	void update();
	// False when no music channel is free: reading stops for this tick.
	bool playNote(const byte *record);
	void loadInstruments();
	void freeInstruments();
	void stopMusic();
	int findMusicChannel(int id) const;
	int findEffectChannel(int id) const;

	KlermEngine *_vm;
	Audio::Mixer *_mixer;
	Player_MOD *_mod;
	MusicChannel _music[kMusicChannels];
	EffectChannel _effects[kEffectChannels];
	int32 _curSong;
	// Our copy of the playing song's resource: the resource manager may
	// drop or move its own while the audio thread reads the notes.
	byte *_songData;
	uint32 _songSize;
	uint16 _songPtr, _songDelay;
	int32 _musicTimer;
	bool _isInit;
	Instrument *_instruments[kMaxInstruments];
	int _numInstruments;
};

} // End of namespace Klerm

#endif
