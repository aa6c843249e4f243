#ifndef TEST_ENGINES_GOB_ADL_WRITER_H
#define TEST_ENGINES_GOB_ADL_WRITER_H

// ADL music: a 3-byte header (the instrument count minus 1 in byte 1), the
// instruments of 28 16-bit words, then the event stream (a wait, then
// command, arguments and wait, ...).
//
//   GobFixture::AdlMusic m;
//   m.instruments.push_back(GobFixture::audibleInstrument());
//   m.events = { 0x00, 0x90, 0x3C, 0x80, 0x10, 0xFF };
//   Bytes adl = GobFixture::writeAdl(m);

#include "test/engines/gob/stk_writer.h"

#include <array>
#include <vector>

namespace GobFixture {

typedef std::array<int16, 28> AdlInstrument;

struct AdlMusic {
	std::vector<AdlInstrument> instruments;
	// Written instead of instruments.size() - 1 when set.
	int countField = -1;
	Bytes events;
};

// A loud sustained tone: a quiet modulator and a carrier at full level.
AdlInstrument audibleInstrument();
Bytes writeAdl(const AdlMusic &music);

} // End of namespace GobFixture

#endif
