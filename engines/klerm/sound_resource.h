#ifndef KLERM_SOUND_RESOURCE_H
#define KLERM_SOUND_RESOURCE_H

#include "common/types.h"

namespace Klerm {

// The header of a converted MIDI resource: its tag and size, an empty
// "MDhd" block, a one-track "MThd" and the "MTrk" header.
enum { kMidiResourceHeaderSize = 46 };

// Writes the header; returns the position behind it.
byte *writeMidiResourceHeader(byte *out, uint32 tag, int ppqn, uint32 size);
// A MIDI variable-length number of up to three bytes; returns the position
// behind it.
byte *writeVarLength(byte *out, uint32 value);
// An AdLib effect's 5-byte envelope as the 18 nibble bytes of the AdLib
// instrument message; its length in ticks, -1 when the envelope is unused
// (nothing is written then).
int convertAdEnvelope(byte *out, const byte *in);

} // End of namespace Klerm

#endif
