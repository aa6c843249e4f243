/*
 * Packs bytes into a bit stream laid out from the end of the data backwards. crunch walks down
 * from the last byte, gathers unmatched bytes and passes them and the longest matches found to a
 * CrunchWriter. literals and copy append codes to the shared bit list, so call order is output
 * order, and finish turns that list into big-endian words.
 */
#include "test/engines/agos/crunch_writer.h"

#include "test/support/md5_of.h"

#include <algorithm>
#include <cstdio>

namespace AGOSFixture {

// Highest bit first; bits of value above count are dropped silently.
void CrunchWriter::bits(uint32_t value, int count) {
	for (int i = count - 1; i >= 0; i--)
		_bits.push_back((value >> i) & 1);
}

CrunchWriter &CrunchWriter::literals(const std::vector<uint8_t> &bytes) {
	size_t at = 0;
	while (at < bytes.size()) {
		const size_t left = bytes.size() - at;
		size_t run;
		// The long code stores run - 9, the short one run - 1: 270 bytes become runs of 264
		// (stored 255) and 6 (stored 5).
		if (left >= 9) {
			run = std::min<size_t>(left, 264);
			bits(1, 1);
			bits(3, 2);
			bits((uint32_t)(run - 9), 8);
		} else {
			run = left;
			bits(0, 1);
			bits(0, 1);
			bits((uint32_t)(run - 1), 3);
		}
		for (size_t i = 0; i < run; i++)
			bits(bytes[at + i], 8);
		at += run;
	}
	return *this;
}

CrunchWriter &CrunchWriter::copy(unsigned count, unsigned offset) {
	if (count == 2 && offset < 256) {
		bits(0, 1);
		bits(1, 1);
		bits(offset, 8);
	} else if (count == 3 && offset < 512) {
		bits(1, 1);
		bits(0, 2);
		bits(offset, 9);
	} else if (count == 4 && offset < 1024) {
		bits(1, 1);
		bits(1, 2);
		bits(offset, 10);
	} else {
		// Also takes short counts with far offsets, such as 2 bytes at offset 300.
		bits(1, 1);
		bits(2, 2);
		bits(count - 1, 8);
		bits(offset, 12);
	}
	return *this;
}

std::vector<uint8_t> CrunchWriter::finish(uint32_t unpackedSize) const {
	// The first word takes the bits that do not fill whole words, under its
	// marker bit; each word before it in the file takes 32 more.
	const size_t firstBits = _bits.size() % 32;
	std::vector<uint32_t> words;
	// With 40 bits, 8 go here under marker bit 8; with none left over, the word is 1.
	uint32_t first = 1u << firstBits;
	for (size_t i = 0; i < firstBits; i++)
		first |= (uint32_t)_bits[i] << i;
	words.push_back(first);
	for (size_t at = firstBits; at < _bits.size(); at += 32) {
		uint32_t w = 0;
		for (int i = 0; i < 32; i++)
			w |= (uint32_t)_bits[at + i] << i;
		words.push_back(w);
	}
	std::vector<uint8_t> out;
	auto be32 = [&out](uint32_t v) {
		for (int s = 24; s >= 0; s -= 8)
			out.push_back((uint8_t)(v >> s));
	};
	for (size_t i = words.size(); i-- > 0;)
		be32(words[i]);
	be32(unpackedSize);
	return out;
}

std::vector<uint8_t> crunch(const std::vector<uint8_t> &data) {
	CrunchWriter w;
	std::vector<uint8_t> pending;
	size_t pos = data.size();
	while (pos > 0) {
		unsigned bestLength = 0, bestOffset = 0;
		// The source must already be unpacked, but may overlap the copy: "aaaa" becomes one
		// literal and copy(3, 1).
		for (unsigned offset = 1; offset < 4096 && offset <= data.size() - pos; offset++) {
			unsigned length = 0;
			while (length < 256 && length < pos && data[pos - 1 - length] == data[pos - 1 - length + offset])
				length++;
			// On equal lengths the nearest offset stays, which may fit a shorter code.
			if (length >= 2 && length > bestLength) {
				bestLength = length;
				bestOffset = offset;
			}
		}
		if (bestLength == 0) {
			pending.push_back(data[--pos]);
			continue;
		}
		// Pending literals come before the match in output order.
		if (!pending.empty()) {
			w.literals(pending);
			pending.clear();
		}
		w.copy(bestLength, bestOffset);
		pos -= bestLength;
	}
	if (!pending.empty())
		w.literals(pending);
	return w.finish((uint32_t)data.size());
}

std::string detectionMd5(const std::vector<uint8_t> &data) {
	return TestSupport::md5OfFirstBytes(data, 5000);
}

} // namespace AGOSFixture
