#ifndef TEST_ENGINES_AGOS_MUSIC_WRITER_H
#define TEST_ENGINES_AGOS_MUSIC_WRITER_H

// The later games' music files: standard MIDI songs, a count of them one
// after another, and the GMF variant with its own head.
//
//   std::vector<uint8_t> song = smfSong(0x40, 2);       // one note on channel 2
//   std::vector<uint8_t> file = multipleSmf({ song, smfSong(0x42, 3) });
//   std::vector<uint8_t> gmf = gmfSong(song, 2, true);  // tempo byte 2, looping
//   std::vector<uint8_t> stings = stingFile({ gmf, gmf });  // 16-bit offsets first
//   std::vector<uint8_t> xmi = xmidiSong({ 0x91, 0x40, 0x50, 0x10 });  // note on, duration
//   std::vector<uint8_t> gme = bundleFile({ { 283, xmi } }, 284);     // resource 283

#include <cstdint>
#include <map>
#include <vector>

namespace AGOSFixture {

// Format 0, 96 ticks a beat: the note, 96 ticks later its end, the end.
std::vector<uint8_t> smfSong(unsigned note, unsigned channel);

// A byte of their number, then the songs.
std::vector<uint8_t> multipleSmf(const std::vector<std::vector<uint8_t>> &songs);

// "GMF" and 1, a tempo byte, a loop byte, then the song's track events.
std::vector<uint8_t> gmfSong(const std::vector<uint8_t> &smf, unsigned tempo, bool loop);

// A table of 16-bit little-endian offsets, one per sting, then the stings.
std::vector<uint8_t> stingFile(const std::vector<std::vector<uint8_t>> &stings);

// FORM XDIR with one track, then CAT XMID with its events (XMIDI note-ons
// carry their duration; the end of the track is added).
std::vector<uint8_t> xmidiSong(const std::vector<uint8_t> &events);

// An Amiga ProTracker ("M.K.") module of one silent pattern.
std::vector<uint8_t> silentModule();

// The bundle of the CD games: a table of 32-bit little-endian offsets
// whose entry 0 is its own size and entry n where resource n starts, then
// the resources; entries 1 to count, those not given empty.
std::vector<uint8_t> bundleFile(const std::map<unsigned, std::vector<uint8_t>> &resources, unsigned count);

} // namespace AGOSFixture

#endif
