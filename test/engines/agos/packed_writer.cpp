/*
 * Builds an index record by record as data is added, keeping a copy of each record so that the
 * Macintosh form can be written later with shifted offsets.
 */
#include "test/engines/agos/packed_writer.h"

#include "test/support/dxa_writer.h"

namespace AGOSFixture {

void PackedIndex::put(unsigned n, const std::vector<uint8_t> &bytes, unsigned file, bool stored) {
	const Record removed = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
	// Records are only appended, so calls need rising numbers. A first put at 4 writes removed
	// records 0 to 3.
	while (_records.size() < n) {
		_records.push_back(removed);
		index.le32(0xFFFFFFFF).le32(0xFFFFFFFF).le32(0xFFFFFFFF).le32(0);
	}
	const std::vector<uint8_t> packed = stored ? bytes : dxaDeflate(bytes);
	const Record r = { (uint32_t)data.size(), (uint32_t)bytes.size(), (uint32_t)packed.size() };
	_records.push_back(r);
	index.le32(r.offset).le32(r.unpacked).le32(r.packed).le32(file);
	data.raw(packed);
}

std::vector<uint8_t> PackedIndex::macintoshFile() const {
	// The data follows the table, so offsets grow by its size: 24 for two records. Removed ones
	// stay all -1.
	const uint32_t base = (uint32_t)(12 * _records.size());
	ByteWriter w;
	for (const Record &r : _records) {
		if (r.offset == 0xFFFFFFFF)
			w.le32(r.offset).le32(r.unpacked).le32(r.packed);
		else
			w.le32(base + r.offset).le32(r.unpacked).le32(r.packed);
	}
	w.raw(const_cast<ByteWriter &>(data).bytes());
	return w.bytes();
}

} // namespace AGOSFixture
