#ifndef TEST_ENGINES_GOB_STK_WRITER_H
#define TEST_ENGINES_GOB_STK_WRITER_H

// STK archives and the packed streams of their entries:
//
//   GobFixture::StkArchive stk;
//   stk.entries.push_back({ "intro.tot", totBytes, true });   // packed
//   game.writeFile("intro.stk", GobFixture::writeStk(stk));
//
// A packed stream is the unpacked size (4 bytes), then LZSS items: a control
// byte for every eight, a set bit a literal, a clear bit a two-byte window
// reference (12-bit position, length 3 to 18; the window starts as spaces
// with the first write at 4078).

#include "common/types.h"

#include <string>
#include <vector>

namespace GobFixture {

typedef std::vector<byte> Bytes;

struct StkEntry {
	std::string name;
	Bytes data;
	bool packed = false;
};

struct StkArchive {
	std::vector<StkEntry> entries;
};

Bytes writeStk(const StkArchive &archive);

// The packed stream of data. literalsOnly writes no references (every item
// a literal), for streams whose layout a test wants to know.
Bytes packLzss(const Bytes &data, bool literalsOnly = false);

} // End of namespace GobFixture

#endif
