#include "test/engines/gob/stk_writer.h"

#include "test/support/byte_writer.h"

#include <algorithm>

namespace GobFixture {

namespace {

enum {
	kWindowSize = 4096,
	kWindowFill = 4078,
	kMinMatch = 3,
	kMaxMatch = 18,
	kEntrySize = 22,
	kNameLength = 13
};

} // End of anonymous namespace

Bytes packLzss(const Bytes &data, bool literalsOnly) {
	ByteWriter out;
	out.le32((uint32)data.size());

	// The window as the unpacker will see it, so that every reference reads
	// what the unpacker holds at that moment.
	std::vector<byte> window(kWindowSize, ' ');
	uint32 r = kWindowFill;
	size_t i = 0;
	while (i < data.size()) {
		const size_t controlAt = out.size();
		out.u8(0);
		byte control = 0;
		for (int item = 0; item < 8 && i < data.size(); item++) {
			size_t bestLength = 0;
			uint32 bestPos = 0;
			if (!literalsOnly) {
				const size_t limit = std::min<size_t>(kMaxMatch, data.size() - i);
				for (uint32 p = 0; p < kWindowSize && bestLength < limit; p++) {
					// A match may run into the bytes it writes itself, as
					// the unpacker copies byte by byte.
					size_t n = 0;
					while (n < limit) {
						const uint32 q = (p + (uint32)n) % kWindowSize;
						const uint32 written = (q + kWindowSize - r) % kWindowSize;
						const byte b = written < n ? data[i + written] : window[q];
						if (b != data[i + n])
							break;
						n++;
					}
					if (n > bestLength) {
						bestLength = n;
						bestPos = p;
					}
				}
			}
			if (bestLength >= kMinMatch) {
				out.u8(bestPos & 0xFF).u8(((bestPos >> 4) & 0xF0) | (uint32)(bestLength - kMinMatch));
				for (size_t n = 0; n < bestLength; n++) {
					window[r] = data[i + n];
					r = (r + 1) % kWindowSize;
				}
				i += bestLength;
			} else {
				control |= 1 << item;
				out.u8(data[i]);
				window[r] = data[i];
				r = (r + 1) % kWindowSize;
				i++;
			}
		}
		out.bytes()[controlAt] = control;
	}
	return out.bytes();
}

Bytes writeStk(const StkArchive &archive) {
	std::vector<Bytes> stored;
	for (const StkEntry &e : archive.entries)
		stored.push_back(e.packed ? packLzss(e.data) : e.data);

	ByteWriter out;
	out.le16((unsigned)archive.entries.size());
	uint32 offset = 2 + kEntrySize * (uint32)archive.entries.size();
	for (size_t i = 0; i < archive.entries.size(); i++) {
		out.text(archive.entries[i].name.c_str(), kNameLength);
		out.le32((uint32)stored[i].size()).le32(offset).u8(archive.entries[i].packed ? 1 : 0);
		offset += (uint32)stored[i].size();
	}
	for (const Bytes &b : stored)
		out.raw(b);
	return out.bytes();
}

} // End of namespace GobFixture
