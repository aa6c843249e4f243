/*
 * Builds LZ streams and whole bundle files in memory, byte by byte, for tests of known content. An
 * LzStream code must set its flags before adding its data, since filling a flag word places the
 * next one at that point. The bundle functions collect entry data and directory side by side, then
 * join them behind a 12-byte header, the directory last.
 */
#include "test/engines/klerm/bundle_writer.h"

#include "test/support/byte_writer.h"

namespace KlermTest {

// The decoder reads the next flag word as soon as it has taken a word's
// 16th flag, before that code's data: so the word goes right there.
void LzStream::flag(int bit) {
	if (bit)
		_bytes[_flagWord + _flagBits / 8] |= (byte)(1 << (_flagBits % 8));
	if (++_flagBits == 16) {
		_flagWord = _bytes.size();
		_bytes.push_back(0);
		_bytes.push_back(0);
		_flagBits = 0;
	}
}

LzStream &LzStream::literal(byte b) {
	flag(1);
	_bytes.push_back(b);
	return *this;
}

LzStream &LzStream::shortCopy(int distance, int length) {
	flag(0);
	flag(0);
	flag((length - 3) >> 1);
	flag((length - 3) & 1);
	_bytes.push_back((byte)(256 - distance));
	return *this;
}

LzStream &LzStream::longCopy(int distance, int length) {
	flag(0);
	flag(1);
	// longCopy(2, 4) has the field 4094 = 0xFFE: the bytes are 0xFE and 0xF1, with length - 3 in
	// the low four bits.
	const int field = 4096 - distance;
	_bytes.push_back((byte)(field & 0xFF));
	// A length of 3 is written with an extra non-zero byte: a zero there
	// would end the stream.
	_bytes.push_back((byte)(((field >> 8) << 4) | (length - 3)));
	if (length == 3)
		_bytes.push_back(1);
	return *this;
}

std::vector<byte> LzStream::end() {
	// The marker is a long copy of 3 whose extra byte is 0. It is appended to the stream itself,
	// so call this once.
	flag(0);
	flag(1);
	_bytes.push_back(0);
	_bytes.push_back(0);
	_bytes.push_back(0);
	return _bytes;
}

std::vector<byte> blockBundle(const std::vector<BundleEntry> &entries) {
	ByteWriter data, directory;
	const uint32 header = 12;
	for (const BundleEntry &e : entries) {
		ByteWriter entry;
		entry.tag("COMP").be32((uint32)e.blocks.size()).be32(0).be32(0);
		// Block offsets count from the entry's start, past its 16-byte header and 16 bytes per
		// block: two blocks of 3 bytes lie at 48 and 51.
		uint32 at = 16 + 16 * (uint32)e.blocks.size();
		for (const BundleBlock &b : e.blocks) {
			entry.be32(at).be32((uint32)b.data.size()).be32((uint32)b.codec).be32(0);
			at += (uint32)b.data.size();
		}
		for (const BundleBlock &b : e.blocks)
			entry.raw(b.data);
		const size_t dot = e.name.find('.');
		std::string name = e.name.substr(0, dot), ext = dot == std::string::npos ? "" : e.name.substr(dot + 1);
		name.resize(8, '\0');
		ext.resize(4, '\0');
		directory.raw(std::vector<byte>(name.begin(), name.end())).raw(std::vector<byte>(ext.begin(), ext.end()));
		// Must come before this entry's data is added, while the size of data is still where the
		// entry starts.
		directory.be32(header + (uint32)data.size()).be32((uint32)entry.size());
		data.raw(entry.bytes());
	}
	ByteWriter file;
	file.tag("LB83").be32(header + (uint32)data.size()).be32((uint32)entries.size()).raw(data.bytes());
	file.raw(directory.bytes());
	return file.bytes();
}

std::vector<byte> compressedBundle(const std::vector<BundleFile> &files) {
	ByteWriter data, directory;
	const uint32 header = 12;
	for (const BundleFile &f : files) {
		std::string name = f.name;
		// A longer name is cut to 24 bytes; up to 23 characters leave a closing zero.
		name.resize(24, '\0');
		directory.raw(std::vector<byte>(name.begin(), name.end()));
		directory.be32(header + (uint32)data.size()).be32((uint32)f.data.size());
		data.raw(f.data);
	}
	ByteWriter file;
	file.tag("LB23").be32(header + (uint32)data.size()).be32((uint32)files.size()).raw(data.bytes());
	file.raw(directory.bytes());
	return file.bytes();
}

} // End of namespace KlermTest
