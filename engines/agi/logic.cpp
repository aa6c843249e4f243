// Logic resources: the message table behind the code, descrambled once when
// the logic is loaded; and the accessors of the flags and variables.

#include "common/debug.h"
#include "engines/agi/agi.h"

#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

// Fixed keys of the format: messages and scrambled object files are XORed
// with them, the second serving the AGDS games.
const char kScrambleKey[] = "Mira Tolven";
const char kScrambleKeyAgds[] = "Nels Pardow";
enum { kScrambleKeyLength = 11 };

const char kEmptyText[] = "";

} // End of anonymous namespace

void AgiEngine::descramble(uint8 *buffer, uint32 length) const {
	const char *key = (featureBits() & kFeatureAgds) ? kScrambleKeyAgds : kScrambleKey;
	for (uint32 i = 0; i < length; i++)
		buffer[i] ^= (uint8)key[i % kScrambleKeyLength];
}

int AgiEngine::prepareLogic(int n) {
	AgiLogic &logic = _game.logics[n];
	const uint8 *data = logic.data;
	const int length = logic.dataLength;

	// A code length past the data is cut to what is there; the message
	// area and every message must lie inside the data too.
	int codeLength = data[0] | (data[1] << 8);
	if (codeLength + 2 > length) {
		warning("AGI logic %d: code of %d bytes in a resource of %d", n, codeLength, length);
		codeLength = length > 2 ? length - 2 : 0;
	}
	const int messageBase = codeLength + 3;
	int numTexts = 0;
	int areaEnd = 0;
	if (codeLength + 5 <= length) {
		numTexts = data[codeLength + 2];
		areaEnd = data[codeLength + 3] | (data[codeLength + 4] << 8);
	}
	int tableEnd = codeLength + 5 + 2 * numTexts;
	if (tableEnd > length) {
		warning("AGI logic %d: %d messages do not fit in the resource", n, numTexts);
		numTexts = 0;
		tableEnd = codeLength + 5;
	}

	if (!(_game.dirLogic[n].flags & kResCompressed) && numTexts > 0) {
		int textStart = tableEnd;
		int textLength = areaEnd - 2 * numTexts;
		if (textStart + textLength > length)
			textLength = length - textStart;
		if (textLength > 0)
			descramble(logic.data + textStart, (uint32)textLength);
	}

	logic.numTexts = numTexts;
	logic.startIP = logic.currentIP = 2;
	logic.size = codeLength + 2;

	logic.texts = (const char **)calloc(numTexts + 1, sizeof(const char *));
	if (!logic.texts) {
		free(logic.data);
		logic.data = nullptr;
		return errNotEnoughMemory;
	}
	logic.texts[numTexts] = kEmptyText;
	for (int k = 0; k < numTexts; k++) {
		int offset = data[codeLength + 5 + 2 * k] | (data[codeLength + 6 + 2 * k] << 8);
		if (offset == 0) {
			logic.texts[k] = kEmptyText;
		} else if (messageBase + offset >= length) {
			warning("AGI logic %d: message %d lies outside the resource", n, k + 1);
			logic.texts[k] = kEmptyText;
		} else {
			// Every resource ends in zero padding, so the text ends in it.
			logic.texts[k] = (const char *)data + messageBase + offset;
		}
	}
	_game.dirLogic[n].flags |= kResLoaded;
	return errOK;
}

void AgiEngine::unloadLogic(int n) {
	if (n < 0 || n >= kMaxDirs)
		return;
	AgiLogic &logic = _game.logics[n];
	if (_game.dirLogic[n].flags & kResLoaded) {
		// The record itself stays: a logic that changed the room and so
		// unloaded itself ends at its next step, its size being 0.
		free(logic.data);
		free(logic.texts);
		logic.data = nullptr;
		logic.texts = nullptr;
		logic.numTexts = 0;
		logic.size = 0;
		_game.dirLogic[n].flags &= ~kResLoaded;
	}
	logic.startIP = 2;
	logic.currentIP = 2;
}

int AgiEngine::getFlag(int n) const {
	n &= 0xFF;
	return (_game.flags[n >> 3] >> (n & 7)) & 1;
}

void AgiEngine::setFlag(int n, int value) {
	n &= 0xFF;
	if (value)
		_game.flags[n >> 3] |= 1 << (n & 7);
	else
		_game.flags[n >> 3] &= ~(1 << (n & 7));
}

int AgiEngine::getVar(int n) const {
	return _game.vars[n & 0xFF];
}

void AgiEngine::setVar(int n, int value) {
	_game.vars[n & 0xFF] = (uint8)value;
}

} // End of namespace Agi
