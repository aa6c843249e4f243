#ifndef TEST_SUPPORT_BYTE_WRITER_H
#define TEST_SUPPORT_BYTE_WRITER_H

// Builds little- and big-endian binary fixtures in memory:
//
//   ByteWriter w;
//   w.tag("RIFF").le32(36).tag("WAVE");
//   size_t at = w.size(); w.le32(0); ... w.patchLE32(at, w.size() - at - 4);
//   Common::MemoryReadStream in(w.data(), w.size());

#include "common/types.h"

#include <string.h>

#include <vector>

class ByteWriter {
public:
	ByteWriter &u8(unsigned v) { _bytes.push_back((byte)v); return *this; }
	ByteWriter &le16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
	ByteWriter &le24(unsigned v) { return le16(v & 0xFFFF).u8((v >> 16) & 0xFF); }
	ByteWriter &le32(uint32 v) { return le16(v & 0xFFFF).le16(v >> 16); }
	ByteWriter &be16(unsigned v) { return u8((v >> 8) & 0xFF).u8(v & 0xFF); }
	ByteWriter &be32(uint32 v) { return be16(v >> 16).be16(v & 0xFFFF); }
	// The characters of s without a terminating zero.
	ByteWriter &tag(const char *s) { return raw(s, strlen(s)); }
	// s in a field of exactly n bytes, padded with zeros.
	ByteWriter &text(const char *s, size_t n) {
		for (size_t i = 0; i < n; i++)
			u8(i < strlen(s) ? (byte)s[i] : 0);
		return *this;
	}
	ByteWriter &raw(const void *p, size_t n) {
		const byte *b = (const byte *)p;
		_bytes.insert(_bytes.end(), b, b + n);
		return *this;
	}
	ByteWriter &raw(const std::vector<byte> &v) { return raw(v.data(), v.size()); }
	ByteWriter &fill(byte v, size_t n) { _bytes.insert(_bytes.end(), n, v); return *this; }

	void patchLE32(size_t at, uint32 v) {
		for (int i = 0; i < 4; i++)
			_bytes[at + i] = (byte)(v >> (8 * i));
	}
	void patchBE32(size_t at, uint32 v) {
		for (int i = 0; i < 4; i++)
			_bytes[at + i] = (byte)(v >> (24 - 8 * i));
	}

	size_t size() const { return _bytes.size(); }
	const byte *data() const { return _bytes.data(); }
	std::vector<byte> &bytes() { return _bytes; }

private:
	std::vector<byte> _bytes;
};

#endif
