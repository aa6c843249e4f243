#ifndef KLERM_PLAYER_V1_H
#define KLERM_PLAYER_V1_H

#include "engines/klerm/player_v2.h"

namespace Klerm {

// The sounds of the first release of game 6: chunks that each drive the
// speaker or the PCjr for a while (note lists with envelopes, sweeps, a
// flipping level, noise), timed by the PC's programmable timer.
class Player_V1 : public Player_V2 {
public:
	Player_V1(KlermEngine *engine, Audio::Mixer *mixer, bool pcjr);

	void startSound(int nr) override;
	int getMusicTimer() override { return 0; }

protected:
	void nextTick() override;
	void clearChannel(int index) override;
	// An unknown chunk code leaves every channel silent.
	void silenceChannels();
	void chainSound(int nr, byte *data, uint32 size) override;
	void endCurrentSound() override;
	void generateSpkSamples(int16 *buffer, unsigned frames) override;
	void generatePCjrSamples(int16 *buffer, unsigned frames) override;
	void alignEqualPitches() override;

private:
	struct Channel {
		uint32 freq, volume;
		uint32 notePtr;  // offset in the resource; 0: none
		int32 noteLength;
		uint32 envState, attack, decay, sustain, release, releasePeriod;
		int32 releaseCounter;
	};

	void setMplex(uint32 mplex);
	uint32 partOffset(const byte *data, uint32 size) const;
	// The word at pos, which moves past it; past the resource 0xFFFF, and
	// the sound is marked broken.
	uint16 fetchWord(uint32 &pos);
	// The end of the sound's chunks: the pending sound follows.
	void endSound();
	// The next chunk code after the repeat codes, or -1 when the sound
	// ended (its end code, a repeat without a chunk, its end of data).
	int nextChunkCode();
	void endIfBroken(int nr);
	void parseSpeakerChunk();
	void nextSpeakerCmd();
	void parsePCjrChunk();
	void nextPCjrCmd();
	uint32 *sweepTarget(uint16 word, bool firstIsNoise);
	void fillForcedLevel(int16 *buffer, unsigned frames);

	Channel _v1[4];
	uint32 _part;  // the current part's header
	uint32 _nextChunk, _repeatChunk;  // 0: none
	uint32 _chunkType;
	uint32 _mplexStep, _mplex;
	int32 _repeatCounter;
	int32 _forcedLevel;
	uint16 _randomRegister;
	bool _broken;
	uint32 *_valueTarget;
	int32 _timeLeft, _start, _end, _delta;
	uint32 *_secondTarget;
	int32 _secondTimeLeft, _secondStart, _secondDelta;
};

} // End of namespace Klerm

#endif
