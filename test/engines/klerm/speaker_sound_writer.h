#ifndef TEST_ENGINES_KLERM_SPEAKER_SOUND_WRITER_H
#define TEST_ENGINES_KLERM_SPEAKER_SOUND_WRITER_H

// Sounds of the PC speaker and PCjr player: a priority, a restart flag and
// up to four command streams for each device. The resource's offsets count
// from the resource start, whose header (4 bytes in versions 1 and 2, 6
// from version 3) the game's own writer puts before the body.
//
//   KlermTest::SpeakerSound s;
//   s.speaker[0] = KlermTest::SpeakerCode().tempo(1).note(0, 20, 36, true).end();
//   game.sounds.push_back({1, 1, KlermTest::speakerSoundBody(s)});

#include "common/types.h"

#include <vector>

namespace KlermTest {

struct SpeakerSound {
	int priority = 0;
	bool restarts = false;
	int headerLength = 4;
	std::vector<byte> speaker[4], pcjr[4];
};

// The body after the header: priority, flag, the two rows of start offsets
// (0 for an empty stream), then the streams in order.
std::vector<byte> speakerSoundBody(const SpeakerSound &sound);

// One channel's command stream.
class SpeakerCode {
public:
	// A note of tabled length (index into the note lengths) on channel
	// target; last ends the note group.
	SpeakerCode &note(int target, int lengthIndex, int note, bool last = true);
	// A rest of explicit length in ticks; it ends the group.
	SpeakerCode &rest(int ticks);
	// The end of the stream: a rest of length 0.
	SpeakerCode &end();
	SpeakerCode &hull(int operand);
	SpeakerCode &freqmod(int operand);
	SpeakerCode &setParam(int fieldOffset, int value);
	SpeakerCode &tempo(int value) { return setParam(14, value); }
	SpeakerCode &loop(int fieldOffset, int jump);
	SpeakerCode &raw(const std::vector<byte> &bytes);
	size_t size() const { return _code.size(); }
	operator const std::vector<byte> &() const { return _code; }

private:
	std::vector<byte> _code;
};

// The chunk sounds of the first release of game 6: a speaker part and a
// PCjr part, each a priority byte (bit 7: restartable) and its chunks as
// 16-bit words. Offsets inside PCjr chunks count from the PCjr part's
// start: pcjrPartStart gives it for a sound's speaker chunks.
struct ChunkSound {
	int priority = 0;
	bool restarts = false;
	std::vector<uint16> speaker, pcjr;
};
// Where the PCjr part lies in the resource (header included).
uint32 pcjrPartStart(const ChunkSound &sound);
// The body after the 4-byte block header.
std::vector<byte> chunkSoundBody(const ChunkSound &sound);

} // End of namespace KlermTest

#endif
