/*
 * Turns in-memory descriptions of scripts, text tables, EXT and IM files into the bytes a test can
 * hand to the engine. Bodies are appended front to back, and table offsets are computed from sizes
 * before the data they point at is written. writeTot embeds the output of writeTextTable, whose
 * entries may come from writeTextItem, and fills in its header last; writeExt relies on packLzss
 * for packed items.
 */
#include "test/engines/gob/tot_writer.h"

#include "test/support/byte_writer.h"

namespace GobFixture {

namespace {

enum { kHeaderSize = 0x80, kItemSize = 10 };

} // End of anonymous namespace

uint32 totScriptOffset() {
	return kHeaderSize;
}

Bytes writeTextTable(const std::vector<Bytes> &texts) {
	ByteWriter w;
	w.le16((unsigned)texts.size());
	// Offsets count from the table's own start: two texts of 5 and 3 bytes get 2 + 4 * 2 = 10 and
	// then 15.
	uint32 offset = 2 + 4 * (uint32)texts.size();
	for (const Bytes &t : texts) {
		w.le16(offset).le16((unsigned)t.size());
		offset += (uint32)t.size();
	}
	for (const Bytes &t : texts)
		w.raw(t);
	return w.bytes();
}

Bytes writeTextItem(const TextItem &item) {
	ByteWriter w;
	w.le16((uint16)item.left).le16((uint16)item.top).le16((uint16)item.right).le16((uint16)item.bottom);
	w.u8(item.background);
	for (const TextShape &s : item.shapes)
		w.le16((uint16)s.x1).le16((uint16)s.y1).le16((uint16)s.x2).le16((uint16)s.y2).u8(s.command);
	w.le16(0xFFFF);
	w.raw(item.stream);
	w.u8(1);
	for (const TextVariable &v : item.variables) {
		w.fill(0, 17);
		w.u8(v.format).le16(v.variable);
		w.fill(0, 3);
	}
	return w.bytes();
}

Bytes textPosition(int16 x, int16 y) {
	ByteWriter w;
	w.u8(2).le16((uint16)x).le16((uint16)y);
	return w.bytes();
}

Bytes textFontColor(byte font, byte color) {
	return Bytes{ 3, (byte)((font << 4) | (color & 0x0F)) };
}

Bytes writeTot(const TotFile &tot) {
	ByteWriter w;
	w.fill(0, kHeaderSize);
	w.raw(tot.script);
	std::vector<uint32> functionsAt;
	for (const Bytes &f : tot.functions) {
		// An empty function keeps its place in the list with offset 0, so the numbers of those
		// after it do not shift.
		functionsAt.push_back(f.empty() ? 0 : (uint32)w.size());
		w.raw(f);
	}
	const uint32 textsAt = (uint32)w.size();
	if (tot.hasTexts && !tot.textsAtZero)
		w.raw(writeTextTable(tot.texts));
	const uint32 resourcesAt = (uint32)w.size();
	if (tot.hasResources) {
		w.le16((unsigned)tot.resources.size()).u8(0);
		uint32 offset = 0;
		for (const TotResource &r : tot.resources) {
			// An IM entry is stored negated and shifted by one, so entry 0 becomes -1 and stays
			// distinct from data offset 0. Other offsets count from the end of the table.
			const int32 at = r.imEntry >= 0 ? -(r.imEntry + 1) : (int32)offset;
			w.le32((uint32)at).le16((unsigned)r.data.size()).le16((unsigned)r.width).le16((unsigned)r.height);
			if (r.imEntry < 0)
				offset += (uint32)r.data.size();
		}
		for (const TotResource &r : tot.resources)
			if (r.imEntry < 0)
				w.raw(r.data);
	}
	// The header waits until here because the table positions are known only once the body is
	// written.
	std::vector<byte> &b = w.bytes();
	b[0x29] = (byte)tot.version;
	w.patchLE32(0x2C, tot.variables);
	w.patchLE32(0x30, !tot.hasTexts ? 0xFFFFFFFF : tot.textsAtZero ? 0 : textsAt);
	w.patchLE32(0x34, tot.hasResources ? resourcesAt : 0xFFFFFFFF);
	b[0x38] = tot.varRecordSize & 0xFF;
	b[0x39] = tot.varRecordSize >> 8;
	b[0x3B] = tot.imNumber;
	b[0x3C] = tot.extNumber;
	b[0x3D] = tot.imSwitch;
	if (tot.version < '2') {
		w.patchLE32(0x64, kHeaderSize);
	} else {
		b[0x64] = kHeaderSize;
		// The functions' 16-bit offsets end where the centring function's
		// begins.
		for (size_t n = 1; n <= functionsAt.size() && 0x66 + 2 * n < 0x7E; n++) {
			b[0x66 + 2 * n] = functionsAt[n - 1] & 0xFF;
			b[0x67 + 2 * n] = (functionsAt[n - 1] >> 8) & 0xFF;
		}
	}
	b[0x7E] = tot.centerFunction & 0xFF;
	b[0x7F] = tot.centerFunction >> 8;
	return b;
}

Bytes writeExt(const std::vector<ExtItem> &items) {
	std::vector<Bytes> stored;
	for (const ExtItem &item : items)
		stored.push_back(item.packed ? packLzss(item.data) : item.data);
	ByteWriter w;
	w.le16((unsigned)items.size()).u8(0);
	uint32 offset = 0;
	for (size_t i = 0; i < items.size(); i++) {
		const ExtItem &item = items[i];
		const int32 at = item.commonOffset >= 0 ? -(item.commonOffset + 1) : (int32)offset;
		// A faked size changes this field only; the offsets still advance by the bytes really
		// stored.
		const uint32 size = item.sizeField >= 0 ? (uint32)item.sizeField : (uint32)stored[i].size();
		// The top bit of the width field marks a packed item: width 16 becomes 0x8010.
		w.le32((uint32)at).le16(size & 0xFFFF).le16(item.width | (item.packed ? 0x8000 : 0)).le16((unsigned)item.height);
		if (item.commonOffset < 0)
			offset += (uint32)stored[i].size();
	}
	for (size_t i = 0; i < items.size(); i++)
		if (items[i].commonOffset < 0)
			w.raw(stored[i]);
	return w.bytes();
}

Bytes writeIm(const std::vector<Bytes> &entries) {
	ByteWriter w;
	// Offsets count from the start of the file, so with three entries the first one lies at 12.
	uint32 offset = 4 * (uint32)entries.size();
	for (const Bytes &e : entries) {
		w.le32(offset);
		offset += (uint32)e.size();
	}
	for (const Bytes &e : entries)
		w.raw(e);
	return w.bytes();
}

} // End of namespace GobFixture
