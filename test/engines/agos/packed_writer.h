#ifndef TEST_ENGINES_AGOS_PACKED_WRITER_H
#define TEST_ENGINES_AGOS_PACKED_WRITER_H

// The index files of the zlib-packed releases and the data they name: the
// Amiga's 16-byte records (offset, unpacked size, packed size, file
// number) with the data in a file of its own, or the Macintosh's 12-byte
// records and data in one file.
//
//   PackedIndex gfx;
//   gfx.put(3 * zone + 1, scripts, 2);                  // deflated
//   gfx.put(3 * zone + 2, images, 2, true);             // stored
//   dir.writeFile("gfxindex.dat", gfx.index.bytes());
//   dir.writeFile("GFX2.VGA", gfx.data.bytes());
//   dir.writeFile("graphics.vga", gfx.macintoshFile());  // or the Mac's one file

#include "test/support/byte_writer.h"

#include <cstdint>
#include <vector>

namespace AGOSFixture {

struct PackedIndex {
	ByteWriter index, data;
	// Record n holds the bytes, deflated unless stored is set; the records
	// before it are removed (all -1).
	void put(unsigned n, const std::vector<uint8_t> &bytes, unsigned file, bool stored = false);
	// The records in the Macintosh's form, the data behind them.
	std::vector<uint8_t> macintoshFile() const;

private:
	struct Record {
		uint32_t offset, unpacked, packed;
	};
	std::vector<Record> _records;
};

} // namespace AGOSFixture

#endif
