#ifndef TEST_ENGINES_AGOS_CRUNCH_WRITER_H
#define TEST_ENGINES_AGOS_CRUNCH_WRITER_H

// Packed files of the Amiga and Atari ST releases, built from the end of
// the unpacked data backwards as the unpacker reads them:
//
//   CrunchWriter w;
//   w.literals({ 'c', 'b', 'a' });     // output bytes, last first
//   w.copy(2, 1);                      // two more, each from one above
//   std::vector<uint8_t> file = w.finish(5);
//
//   std::vector<uint8_t> packed = crunch(data);   // a greedy packer

#include <cstdint>
#include <string>
#include <vector>

namespace AGOSFixture {

class CrunchWriter {
public:
	// Literal bytes in the order the unpacker stores them (downwards).
	CrunchWriter &literals(const std::vector<uint8_t> &bytes);
	// count bytes from offset positions above each written byte; count and
	// offset must fit one of the packer's codes (2, 3, 4 or 1 to 256).
	CrunchWriter &copy(unsigned count, unsigned offset);
	// The file: the bit words, the first bit-buffer word, unpackedSize.
	std::vector<uint8_t> finish(uint32_t unpackedSize) const;

private:
	void bits(uint32_t value, int count);
	std::vector<bool> _bits;
};

std::vector<uint8_t> crunch(const std::vector<uint8_t> &data);

// MD5 of the first 5000 bytes, as the detection table holds it.
std::string detectionMd5(const std::vector<uint8_t> &data);

} // namespace AGOSFixture

#endif
