#ifndef GOB_LZSS_H
#define GOB_LZSS_H

#include "common/types.h"

namespace Gob {

// The window compression of the archives' packed items and of packed
// sprites. A flag byte governs the next eight items, least significant bit
// first: a 1 is a literal byte, a 0 a reference of two bytes b0, b1 into a
// 4096-byte window (position b0 | (b1 & 0xF0) << 4, length (b1 & 0x0F) + 3);
// in the long-length form a length of 18 takes a third byte and becomes
// 18 + that byte. Every byte produced enters the window at the write
// position, which starts after the window's filled part.
//
// The decoder keeps no ring: the bytes come out into a straight buffer, and
// a reference reads them back at the distance its window position lies
// behind the write position (window positions not written yet hold their
// first contents: spaces in the filled part, zeros after it). A caller's
// buffer holds, before the position it decodes to, the last 4096 bytes
// produced (all of them while fewer were produced).
class SpriteOutput;

class LzssDecoder {
public:
	enum {
		kWindowSize = 4096,
		// The most a group of eight items writes past what it produces (its
		// words), and the most it produces.
		kOverrun = 24,
		kMaxShortGroup = 8 * 18,
		kMaxLongGroup = 8 * (18 + 255)
	};

	// The stream in [in, end). A decoder that counts items ends after the
	// literal that finds the count at 1 or the reference whose length is
	// at least the count; the count goes down by one per item.
	LzssDecoder(const byte *in, const byte *end, uint32 windowFill, bool longForm, bool countsItems = false,
	            uint32 itemCount = 0);

	// Decodes into buffer[pos] onwards until pos reaches limit or the
	// stream ends; a reference cut at limit goes on in the next call.
	// Returns the position reached; nothing is written at limit or past it.
	uint32 decode(byte *buffer, uint32 pos, uint32 limit);

	// No more bytes come: the stream or the item count ended.
	bool finished() const { return _finished; }

	// The bytes produced so far.
	uint32 produced() const { return _produced; }

private:
	template<bool longForm, bool countsItems>
	uint32 decodeGroup(byte *buffer, uint32 pos);
	uint32 continueReference(byte *buffer, uint32 pos, uint32 limit);
	void countItem(uint32 length);
	uint32 distanceOf(uint32 windowPos, uint32 produced) const {
		return ((produced + _windowFill - windowPos - 1) & (kWindowSize - 1)) + 1;
	}

	const byte *_in;
	const byte *const _end;
	const uint32 _windowFill;
	const bool _longForm;
	const bool _countsItems;
	uint32 _items;
	uint32 _control;     // the flag bits not taken yet, the next one lowest
	int _controlBits;
	uint32 _produced;
	bool _finished;
	// The reference that a limit cut: bytes left, the window position of
	// the next one, the distance and the whole length.
	uint32 _pendingLength;
	uint32 _pendingWindowPos;
	uint32 _pendingDistance;
	uint32 _referenceLength;
};

// Steps over the marker that starts a stream of the long-length form;
// whether there was one.
bool takeLongFormMarker(const byte *&in, const byte *end);

// Draws the first total bytes of a packed sprite's stream (fewer when it
// ends) through out, decoding a piece at a time into a buffer on the stack.
void drawLzssSprite(LzssDecoder &decoder, SpriteOutput &out, uint32 total);

} // End of namespace Gob

#endif
