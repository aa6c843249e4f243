#ifndef TEST_ENGINES_AGOS_MUSIC_WRITER_H
#define TEST_ENGINES_AGOS_MUSIC_WRITER_H

// The later games' music files: standard MIDI songs, a count of them one
// after another, and the GMF variant with its own head.
//
//   std::vector<uint8_t> song = smfSong(0x40, 2);       // one note on channel 2
//   std::vector<uint8_t> file = multipleSmf({ song, smfSong(0x42, 3) });
//   std::vector<uint8_t> gmf = gmfSong(song, 2, true);  // tempo byte 2, looping

#include <cstdint>
#include <vector>

namespace AGOSFixture {

// Format 0, 96 ticks a beat: the note, 96 ticks later its end, the end.
std::vector<uint8_t> smfSong(unsigned note, unsigned channel);

// A byte of their number, then the songs.
std::vector<uint8_t> multipleSmf(const std::vector<std::vector<uint8_t>> &songs);

// "GMF" and 1, a tempo byte, a loop byte, then the song's track events.
std::vector<uint8_t> gmfSong(const std::vector<uint8_t> &smf, unsigned tempo, bool loop);

} // namespace AGOSFixture

#endif
