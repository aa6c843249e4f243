#ifndef TEST_ENGINES_SAGA_MUSIC_WRITER_H
#define TEST_ENGINES_SAGA_MUSIC_WRITER_H

// Writers of the songs the Saga music resources hold: one track of events
// (delta times and messages as the format stores them) in, a file out.
//
//   Bytes x = xmidiSongBytes({ 0xC0, 0x05, 0x90, 0x3C, 0x64, 0x10, 0x20 });  // end of track added
//   Bytes s = smfSongBytes({ 0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00 }, 96);

#include "test/engines/saga/resource_writer.h"

namespace SagaFixture {

// FORM XDIR with one track in CAT XMID; XMIDI times run at 120 ticks a
// second. An end-of-track event follows the given ones.
Bytes xmidiSongBytes(const Bytes &events);

// A format 0 Standard MIDI File with one MTrk chunk holding the events as
// given (the end of track included).
Bytes smfSongBytes(const Bytes &events, int ticksPerQuarter);

// A note-on of an XMIDI track: channel, note, velocity and its length in
// ticks (below 128).
Bytes xmidiNote(int channel, int note, int velocity, int ticks);

} // End of namespace SagaFixture

#endif
