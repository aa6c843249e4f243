#ifndef TEST_ENGINES_KLERM_AMIGA_SOUND_WRITER_H
#define TEST_ENGINES_KLERM_AMIGA_SOUND_WRITER_H

// Sounds of the Amiga releases of versions 2 and 3, each as its whole block
// (offsets count from the block's start, where its LE16 size lies).
//
// Version 2: the player knows a sound by the CRC-32 of its covered bytes
// (offset 10 on, their count a BE16 at 8); the writer computes the last four
// so that the CRC is one of the player's table:
//   game.sounds.push_back({1, 1, KlermTest::amigaV2SoundBody(0x754D75EF, 2000, 20)});
//
// Version 3: an effect, a song of note records, or the instrument set.
//   KlermTest::AmigaV3Effect e;  e.period = 400;  e.sample = KlermTest::amigaSquare(4000, 40);
//   game.sounds.push_back({2, 1, KlermTest::amigaV3Effect(e)});

#include "common/types.h"

#include <vector>

namespace KlermTest {

// Signed 8-bit square wave of size bytes, period bytes a cycle.
std::vector<byte> amigaSquare(size_t size, int period);

// Version 2: the body after the game writer's 4-byte block header of a
// sound of total bytes, a square of wavePeriod bytes from offset 10, its
// CRC forced to crc.
std::vector<byte> amigaV2SoundBody(uint32 crc, size_t total, int wavePeriod);
// The same over a block image of our own (its bytes 0-1 and 8-9 are set
// here, its last four computed).
std::vector<byte> amigaV2SoundBody(uint32 crc, std::vector<byte> block);

// Version 2 music: four tracks of notes over one instrument (an attack and
// a loop part) and one envelope of 256 volumes. Each track ends with its
// end marker at endTick.
struct AmigaV2MusicNote {
	int start, period, duration, channel;
};
struct AmigaV2MusicTrack {
	std::vector<AmigaV2MusicNote> notes;
	int endTick = 0;
};
struct AmigaV2Music {
	std::vector<byte> block;
	// The arguments of the player's music class.
	int instruments, envelopes, tracks[4], samples;
};
AmigaV2Music amigaV2Music(const AmigaV2MusicTrack (&tracks)[4], const std::vector<byte> &envelope,
                          const std::vector<byte> &attack, const std::vector<byte> &loop);

struct AmigaV3Effect {
	int period = 400;
	int volume = 127;
	// 2 or more: the loop from loopStart to loopEnd repeats.
	int plays = 1;
	int loopStart = 0, loopEnd = 0;
	// A bend of the period by step (16.16) each tick, for duration ticks.
	bool bend = false;
	int32 bendStep = 0, bendDuration = 0;
	std::vector<byte> sample;
};
std::vector<byte> amigaV3Effect(const AmigaV3Effect &effect);

// A note record; pitch 0 is a rest of duration ticks.
struct AmigaV3Note {
	int instrument, pitch, volume, duration;
};
// endByte: 0xFB plays the song again, anything without 8 in its top four
// bits ends it.
std::vector<byte> amigaV3Song(const std::vector<AmigaV3Note> &notes, byte endByte = 0xFF);

struct AmigaV3Range {
	std::vector<byte> attack, loop;
	int row = 0;
};
struct AmigaV3Instrument {
	AmigaV3Range ranges[6];
	int pitchAdjust = 0;
};
// The instrument set: instruments of 62 bytes (game id 3) or 64 (game id
// 5, with the pitch adjustment), the samples behind them.
std::vector<byte> amigaV3Instruments(const std::vector<AmigaV3Instrument> &instruments, int instrumentSize);

} // End of namespace KlermTest

#endif
