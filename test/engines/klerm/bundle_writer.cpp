#include "test/engines/klerm/bundle_writer.h"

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
	flag(0);
	flag(1);
	_bytes.push_back(0);
	_bytes.push_back(0);
	_bytes.push_back(0);
	return _bytes;
}

} // End of namespace KlermTest
