/*
 * Builds a track list in memory, little-endian: header, then blocks, then tracks.
 */
#include "test/engines/gob/lic_writer.h"

#include "test/support/byte_writer.h"

namespace GobFixture {

Bytes writeLic(const LicFile &lic) {
	ByteWriter w;
	// Even 0 overrides the real block count; only negative values keep it.
	w.le16(lic.version).le16(lic.blockCountField >= 0 ? (unsigned)lic.blockCountField : (unsigned)lic.blocks.size()).le16((unsigned)lic.tracks.size());
	w.fill(0, 44);
	for (const Bytes &b : lic.blocks)
		w.le16((unsigned)b.size()).raw(b);
	for (const LicTrack &t : lic.tracks) {
		Bytes name(12, 0);
		// Stopping at 11 characters keeps a zero at the name's end.
		for (size_t i = 0; i < t.name.size() && i < 11; i++)
			name[i] = (byte)t.name[i];
		w.raw(name).le32(t.start).le32(t.end).le16(0);
	}
	return w.bytes();
}

} // End of namespace GobFixture
