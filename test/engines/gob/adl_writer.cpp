#include "test/engines/gob/adl_writer.h"

#include "test/support/byte_writer.h"

namespace GobFixture {

AdlInstrument audibleInstrument() {
	// Per operator: key scale level, multiplier, feedback, attack, sustain,
	// sustaining, decay, release, output level, tremolo, vibrato, key scale
	// rate, connection; then the two waveforms.
	const int16 modulator[13] = { 0, 1, 0, 15, 0, 1, 0, 5, 63, 0, 0, 0, 1 };
	const int16 carrier[13] = { 0, 1, 0, 15, 0, 1, 0, 5, 0, 0, 0, 0, 0 };
	AdlInstrument i{};
	for (int k = 0; k < 13; k++) {
		i[k] = modulator[k];
		i[13 + k] = carrier[k];
	}
	return i;
}

Bytes writeAdl(const AdlMusic &music) {
	ByteWriter w;
	const int count = music.countField >= 0 ? music.countField : (int)music.instruments.size() - 1;
	w.u8(0).u8((unsigned)count & 0xFF).u8(0);
	for (const AdlInstrument &i : music.instruments)
		for (int16 word : i)
			w.le16((uint16)word);
	w.raw(music.events);
	return w.bytes();
}

} // End of namespace GobFixture
