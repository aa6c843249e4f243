// The two packed forms of version 3 resources: a variable-width LZW code for
// any resource, and pictures whose colour arguments are stored as one nibble.

#include "common/debug.h"
#include "engines/agi/loader.h"

#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

enum {
	kLzwTableSize = 18041,
	kLzwStackSize = 8192,
	kLzwRestart = 0x100,
	kLzwEnd = 0x101,
	kLzwMaxWidth = 11,
	// Longer chains than this only come from a broken stream.
	kLzwMaxChain = 4000
};

class LzwExpander {
public:
	LzwExpander(const uint8 *input, uint32 inputLength)
	    : _input(input), _inputLength(inputLength), _inputPos(0), _bitBuffer(0), _bitCount(0) {
		_prefix = (uint32 *)calloc(kLzwTableSize, sizeof(uint32));
		_append = (uint8 *)calloc(kLzwTableSize, 1);
		_stack = (uint8 *)calloc(kLzwStackSize, 1);
		setWidth(9);
	}
	~LzwExpander() {
		free(_prefix);
		free(_append);
		free(_stack);
	}

	bool valid() const { return _prefix && _append && _stack; }

	bool expand(uint8 *output, uint32 length);

private:
	void setWidth(int width) {
		if (width > kLzwMaxWidth)
			return;
		_width = width;
		_maxValue = (1 << width) - 1;
		_maxCode = (1 << width) - 2;
	}

	// Past the end of the input the stream reads as zero bits; the loops
	// end on the output length, so this cannot run away.
	uint32 readCode() {
		while (_bitCount <= 24) {
			uint32 b = _inputPos < _inputLength ? _input[_inputPos] : 0;
			_inputPos++;
			_bitBuffer |= b << _bitCount;
			_bitCount += 8;
		}
		uint32 code = (_bitBuffer & 0x7FFF) % (1u << _width);
		_bitBuffer >>= _width;
		_bitCount -= _width;
		return code;
	}

	// Builds the string of code backwards from stack position start; the
	// position of its last (first in order) byte, or -1 for a broken chain.
	int decodeString(int start, uint32 code) {
		int pos = start;
		int steps = 0;
		while (code > 255) {
			if (code >= kLzwTableSize || ++steps > kLzwMaxChain || pos >= kLzwStackSize - 1)
				return -1;
			_stack[pos++] = _append[code];
			code = _prefix[code];
		}
		_stack[pos] = (uint8)code;
		return pos;
	}

	const uint8 *_input;
	uint32 _inputLength;
	uint32 _inputPos;
	uint32 _bitBuffer;
	int _bitCount;
	int _width;
	uint32 _maxValue;
	uint32 _maxCode;
	uint32 *_prefix;
	uint8 *_append;
	uint8 *_stack;
};

bool LzwExpander::expand(uint8 *output, uint32 length) {
	uint32 written = 0;
	uint32 nextCode = 257;
	uint32 oldCode = readCode();
	uint8 c = (uint8)oldCode;
	uint32 newCode = readCode();

	while (written < length && newCode != kLzwEnd) {
		if (newCode == kLzwRestart) {
			nextCode = 258;
			setWidth(9);
			oldCode = readCode();
			c = (uint8)oldCode;
			output[written++] = c;
			newCode = readCode();
			continue;
		}
		int last;
		if (newCode >= nextCode) {
			_stack[0] = c;
			last = decodeString(1, oldCode);
		} else {
			last = decodeString(0, newCode);
		}
		if (last < 0)
			return false;
		c = _stack[last];
		for (int i = last; i >= 0 && written < length; i--)
			output[written++] = _stack[i];
		if (nextCode > _maxCode)
			setWidth(_width + 1);
		if (nextCode < kLzwTableSize) {
			_prefix[nextCode] = oldCode;
			_append[nextCode] = c;
		}
		nextCode++;
		oldCode = newCode;
		newCode = readCode();
	}
	return true;
}

} // End of anonymous namespace

bool expandLzw(const uint8 *input, uint32 inputLength, uint8 *output, uint32 length) {
	LzwExpander expander(input, inputLength);
	if (!expander.valid())
		return false;
	return expander.expand(output, length);
}

uint8 *unpackV3Picture(uint8 *data, uint32 length, uint32 *outLength) {
	enum { kSetVisualColour = 0xF0, kSetPriorityColour = 0xF2, kPictureEnd = 0xFF };

	// A consumed byte gives at most two output bytes.
	uint8 *out = (uint8 *)calloc(length * 2 + kResourcePadding, 1);
	if (!out) {
		free(data);
		return nullptr;
	}
	uint32 written = 0;
	bool aligned = true;
	uint8 previous = 0;
	uint32 in = 0;
	while (in < length) {
		uint8 d = data[in++];
		uint8 x = aligned ? d : (uint8)(((previous & 0x0F) << 4) | (d >> 4));
		out[written++] = x;
		if (x == kPictureEnd)
			break;
		if (x == kSetVisualColour || x == kSetPriorityColour) {
			if (!aligned) {
				out[written++] = d & 0x0F;
			} else {
				d = in < length ? data[in] : 0;
				in++;
				out[written++] = d >> 4;
			}
			aligned = !aligned;
		}
		previous = d;
	}
	free(data);
	*outLength = written;
	return out;
}

} // End of namespace Agi
