/*
 * Puts a 6-byte header before the samples; a declaredSize of zero or more is written unchecked,
 * even when it differs from their count.
 */
#include "test/engines/gob/sound_writer.h"

#include "test/support/byte_writer.h"

namespace GobFixture {

Bytes writeSnd(const Bytes &samples, int16 rate, int32 declaredSize) {
	const uint32 size = declaredSize < 0 ? (uint32)samples.size() : (uint32)declaredSize;
	ByteWriter w;
	w.u8(0).u8((size >> 16) & 0xFF).u8((size >> 8) & 0xFF).u8(size & 0xFF);
	w.u8(((uint16)rate >> 8) & 0xFF).u8(rate & 0xFF);
	w.raw(samples);
	return w.bytes();
}

} // End of namespace GobFixture
