#include "engines/gob/lzss.h"

#include "common/util.h"
#include "engines/gob/sprite_output.h"

#include <stddef.h>
#include <string.h>

namespace Gob {

namespace {

enum {
	kMinMatch = 3,
	kShortMaxLength = 18,
	// A group's flag byte, eight three-byte references and the word read
	// past a run of literals.
	kGroupInput = 1 + 8 * 3 + 8
};

// A reference byte by byte: each byte the one d bytes back, or, where that
// lies before the first byte produced, the window's first contents at the
// byte's window position.
inline void copyByBytes(byte *out, uint32 length, uint32 windowPos, uint32 distance, uint32 produced,
                        uint32 windowFill) {
	for (uint32 i = 0; i < length; i++) {
		if (produced + i >= distance)
			out[i] = out[(int32)i - (int32)distance];
		else
			out[i] = ((windowPos + i) & (LzssDecoder::kWindowSize - 1)) < windowFill ? ' ' : 0;
	}
}

} // End of anonymous namespace

LzssDecoder::LzssDecoder(const byte *in, const byte *end, uint32 windowFill, bool longForm, bool countsItems,
                         uint32 itemCount)
	: _in(in), _end(end), _windowFill(windowFill), _longForm(longForm), _countsItems(countsItems),
	  _items(itemCount), _control(0), _controlBits(0), _produced(0), _finished(false), _pendingLength(0),
	  _pendingWindowPos(0), _pendingDistance(0), _referenceLength(0) {
}

void LzssDecoder::countItem(uint32 length) {
	if (!_countsItems)
		return;
	// A literal ends the decoding when it finds the count at 1, a
	// reference when its length reaches the count.
	if (length ? length >= _items : _items == 1)
		_finished = true;
	else
		_items--;
}

uint32 LzssDecoder::continueReference(byte *buffer, uint32 pos, uint32 limit) {
	const uint32 n = MIN(_pendingLength, limit - pos);
	copyByBytes(buffer + pos, n, _pendingWindowPos, _pendingDistance, _produced, _windowFill);
	_produced += n;
	_pendingLength -= n;
	_pendingWindowPos = (_pendingWindowPos + n) & (kWindowSize - 1);
	if (!_pendingLength)
		countItem(_referenceLength);
	return pos + n;
}

template<bool longForm, bool countsItems>
uint32 LzssDecoder::decodeGroup(byte *buffer, uint32 pos) {
	const byte *in = _in;
	uint32 control = *in++;
	byte *out = buffer + pos;
	const byte *const start = out;
	if (control == 0xFF && (!countsItems || _items == 0 || _items > 8)) {
		// Eight literals: one word.
		memcpy(out, in, 8);
		_in = in + 8;
		_produced += 8;
		if (countsItems)
			_items -= 8;
		return pos + 8;
	}
	for (int item = 0; item < 8; item++, control >>= 1) {
		if (control & 1) {
			*out++ = *in++;
			if (countsItems) {
				countItem(0);
				if (_finished)
					break;
			}
			continue;
		}
		const uint32 windowPos = in[0] | ((in[1] & 0xF0) << 4);
		uint32 length = (in[1] & 0x0F) + kMinMatch;
		in += 2;
		if (longForm && length == kShortMaxLength)
			length = *in++ + kShortMaxLength;
		const uint32 produced = _produced + (uint32)(out - start);
		const uint32 distance = distanceOf(windowPos, produced);
		if (distance >= 8 && distance <= produced) {
			// Each word reads only bytes that are already final.
			memcpy(out, out - distance, 8);
			memcpy(out + 8, out + 8 - distance, 8);
			memcpy(out + 16, out + 16 - distance, 8);
			for (uint32 k = 24; longForm && k < length; k += 8)
				memcpy(out + k, out + k - distance, 8);
		} else {
			copyByBytes(out, length, windowPos, distance, produced, _windowFill);
		}
		out += length;
		if (countsItems) {
			countItem(length);
			if (_finished)
				break;
		}
	}
	_in = in;
	_produced += (uint32)(out - start);
	return pos + (uint32)(out - start);
}

uint32 LzssDecoder::decode(byte *buffer, uint32 pos, uint32 limit) {
	if (_pendingLength && pos < limit)
		pos = continueReference(buffer, pos, limit);
	// A group writes three words for every short reference.
	const uint32 groupOutput = (_longForm ? kMaxLongGroup : kMaxShortGroup) + kOverrun;
	while (!_finished && pos < limit) {
		if (_controlBits == 0) {
			if (limit - pos >= groupOutput && _end - _in >= kGroupInput) {
				if (_longForm)
					pos = _countsItems ? decodeGroup<true, true>(buffer, pos) : decodeGroup<true, false>(buffer, pos);
				else
					pos = _countsItems ? decodeGroup<false, true>(buffer, pos) : decodeGroup<false, false>(buffer, pos);
				continue;
			}
			if (_in >= _end) {
				_finished = true;
				break;
			}
			_control = *_in++;
			_controlBits = 8;
		}
		const bool literal = _control & 1;
		_control >>= 1;
		_controlBits--;
		if (literal) {
			if (_in >= _end) {
				_finished = true;
				break;
			}
			buffer[pos++] = *_in++;
			_produced++;
			countItem(0);
			continue;
		}
		if (_end - _in < 2) {
			_finished = true;
			break;
		}
		const uint32 windowPos = _in[0] | ((_in[1] & 0xF0) << 4);
		uint32 length = (_in[1] & 0x0F) + kMinMatch;
		_in += 2;
		if (_longForm && length == kShortMaxLength) {
			if (_in >= _end) {
				_finished = true;
				break;
			}
			length = *_in++ + kShortMaxLength;
		}
		_pendingLength = _referenceLength = length;
		_pendingWindowPos = windowPos;
		_pendingDistance = distanceOf(windowPos, _produced);
		pos = continueReference(buffer, pos, limit);
	}
	return pos;
}

bool takeLongFormMarker(const byte *&in, const byte *end) {
	// The words 0x1234 and 0x5678 choose the long-length form.
	static const byte kMarker[4] = { 0x34, 0x12, 0x78, 0x56 };
	if (end - in < (ptrdiff_t)sizeof(kMarker) || memcmp(in, kMarker, sizeof(kMarker)) != 0)
		return false;
	in += sizeof(kMarker);
	return true;
}

void drawLzssSprite(LzssDecoder &decoder, SpriteOutput &out, uint32 total) {
	enum { kPiece = 16384, kBufferSize = LzssDecoder::kWindowSize + kPiece };
	byte buffer[kBufferSize];
	uint32 pos = 0;
	while (decoder.produced() < total && !decoder.finished()) {
		const uint32 limit = MIN<uint32>(kBufferSize, pos + (total - decoder.produced()));
		const uint32 reached = decoder.decode(buffer, pos, limit);
		out.putRun(buffer + pos, reached - pos);
		pos = reached;
		// The window's worth of bytes stays in front of the next piece.
		if (pos == kBufferSize) {
			memmove(buffer, buffer + pos - LzssDecoder::kWindowSize, LzssDecoder::kWindowSize);
			pos = LzssDecoder::kWindowSize;
		}
	}
}

} // End of namespace Gob
