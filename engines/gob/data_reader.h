#ifndef GOB_DATA_READER_H
#define GOB_DATA_READER_H

#include "common/types.h"

namespace Gob {

// A bounded little-endian reader of a game data buffer: reads past its end
// give 0 and mark the data short, which the loader reports once.
class DataReader {
public:
	DataReader(const byte *data, uint32 size) : _data(data), _size(data ? size : 0), _pos(0), _short(false) {}

	byte u8() {
		if (_pos >= _size) {
			_short = true;
			return 0;
		}
		return _data[_pos++];
	}
	uint16 u16() {
		const byte lo = u8();
		return (uint16)(lo | (u8() << 8));
	}
	int16 s16() { return (int16)u16(); }
	uint32 u32() {
		const uint16 lo = u16();
		return lo | ((uint32)u16() << 16);
	}
	void skip(uint32 n) {
		if (n > left()) {
			_short = true;
			_pos = _size;
		} else {
			_pos += n;
		}
	}
	void bytes(char *dest, uint32 n) {
		for (uint32 i = 0; i < n; i++)
			dest[i] = (char)u8();
	}
	uint32 left() const { return _pos < _size ? _size - _pos : 0; }
	uint32 pos() const { return _pos; }
	void seek(uint32 pos) { _pos = pos; }
	bool isShort() const { return _short; }

private:
	const byte *_data;
	uint32 _size;
	uint32 _pos;
	bool _short;
};

} // End of namespace Gob

#endif
