#ifndef TEST_ENGINES_KLERM_BUNDLE_WRITER_H
#define TEST_ENGINES_KLERM_BUNDLE_WRITER_H

// The blocks of bundle files, coded by hand.
//
//   KlermTest::LzStream lz;
//   lz.literal('a').literal('b').longCopy(2, 4);   // "ababab"
//   std::vector<byte> block = lz.end();            // codec 1

#include "common/types.h"

#include <string>
#include <vector>

namespace KlermTest {

// Bundle files: the 12-byte header, the entries' data, then the directory.
//
//   KlermTest::BundleEntry e{"ASTERO~1.IMU", {{0, raw}, {1, lz.end()}}};
//   dir.writeFile("digmusic.bun", KlermTest::blockBundle({e}));
struct BundleBlock {
	int codec;
	std::vector<byte> data;
};

struct BundleEntry {
	std::string name;  // up to 8 characters, ".", up to 3
	std::vector<BundleBlock> blocks;
};

std::vector<byte> blockBundle(const std::vector<BundleEntry> &entries);

struct BundleFile {
	std::string name;  // up to 23 characters
	std::vector<byte> data;
};

// An "LB23" bundle of whole files.
std::vector<byte> compressedBundle(const std::vector<BundleFile> &files);

class LzStream {
public:
	LzStream() : _bytes(2, 0) {}

	LzStream &literal(byte b);
	// From distance 1..256 bytes back, 3..6 bytes.
	LzStream &shortCopy(int distance, int length);
	// From distance 1..4096 bytes back, 3..18 bytes.
	LzStream &longCopy(int distance, int length);
	// The end marker; the stream's bytes.
	std::vector<byte> end();

private:
	void flag(int bit);

	std::vector<byte> _bytes;
	// Where the flag word being filled lies, and its next bit.
	size_t _flagWord = 0;
	int _flagBits = 0;
};

} // End of namespace KlermTest

#endif
