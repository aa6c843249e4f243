#ifndef TEST_SUPPORT_INFOGRAMES_WRITER_H
#define TEST_SUPPORT_INFOGRAMES_WRITER_H

// Infogrames music files: the instrument bank (".ins") and the score
// (".dum"), the one writer of each.
//
//   Score s;
//   s.lists[0] = {1, 0xFF};
//   s.blocks.push_back({0x80, 0x31, 0xFF});   // 2 ticks of note 49
//   ByteWriter dum = s.build();
//   ByteWriter ins = bankFile({{std::vector<byte>(64, 50), 0, 32, 32}});

#include "test/support/byte_writer.h"

#include <vector>

namespace TestSupport {

struct BankSample {
	std::vector<byte> data;
	uint16 repeatOffset;  // bytes into data
	uint16 lengthWords, repeatWords;
};

// An instruments file: the entries, 8 zero bytes that end the table, then
// the samples one after the other.
inline ByteWriter bankFile(const std::vector<BankSample> &samples, int32 extraEnd = 0) {
	const uint32 first = 12 * (uint32)samples.size() + 8;
	uint32 total = 0;
	for (const BankSample &s : samples)
		total += (uint32)s.data.size();
	ByteWriter w;
	w.be32(first + total + extraEnd);
	uint32 at = first;
	for (const BankSample &s : samples) {
		w.be32(at).be32(at + s.repeatOffset).be32(0).be16(s.lengthWords).be16(s.repeatWords);
		at += (uint32)s.data.size();
	}
	w.fill(0, 8);
	for (const BankSample &s : samples)
		w.raw(s.data);
	return w;
}

// A score with header offset 2: the block lists of the four channels, the
// blocks, and the two envelope tables.
struct Score {
	byte speed = 1;
	std::vector<std::vector<byte>> lists = {{0xFF}, {0xFF}, {0xFF}, {0xFF}};
	std::vector<std::vector<byte>> blocks = {{0xFF}};
	std::vector<std::vector<byte>> volumeEnvelopes;  // 13 bytes each
	std::vector<std::vector<byte>> periodEnvelopes;

	ByteWriter build() const {
		const uint32 h = 2;
		uint32 at = 16 + 2 * (uint32)blocks.size();  // from the header
		std::vector<uint32> listAt, blockAt;
		for (const auto &l : lists) {
			listAt.push_back(at);
			at += (uint32)l.size();
		}
		for (const auto &b : blocks) {
			blockAt.push_back(at);
			at += (uint32)b.size();
		}
		uint32 volumeAt = at;
		at += 13 * (uint32)volumeEnvelopes.size();
		uint32 periodAt = at;
		ByteWriter w;
		w.be16(h).u8(0).u8(speed).be16(volumeAt).be16(periodAt);
		for (uint32 l : listAt)
			w.be16(l);
		w.be16(0);
		for (uint32 b : blockAt)
			w.be16(b);
		for (const auto &l : lists)
			w.raw(l);
		for (const auto &b : blocks)
			w.raw(b);
		for (const auto &e : volumeEnvelopes)
			w.raw(e);
		for (const auto &e : periodEnvelopes)
			w.raw(e);
		// Room so that short scores still pass the size check.
		w.fill(0xFF, 4);
		return w;
	}
};

} // namespace TestSupport

#endif
