#ifndef TEST_ENGINES_KLERM_BOMP_WRITER_H
#define TEST_ENGINES_KLERM_BOMP_WRITER_H

// BOMP images as the Klerm engine reads them: per line a 16-bit LE byte
// count, then runs of one repeated byte or of literal bytes.
//
//   KlermTest::Picture pic = KlermTest::detailedPicture(40, 20, 8, 1);
//   std::vector<byte> lines = KlermTest::bompLines(pic);

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <vector>

namespace KlermTest {

// One line's runs (without its count).
std::vector<byte> bompLine(const std::vector<byte> &pixels);
// Every line of the picture, each with its count.
std::vector<byte> bompLines(const Picture &pic);
// A "BOMP" block as an object image holds it: the block header, a 10-byte
// image header (a word, width, height, two words), then the lines.
std::vector<byte> bompBlock(const Picture &pic);
// Version 8's: a 32-bit width and height, then the lines.
std::vector<byte> v8BompBlock(const Picture &pic);

} // End of namespace KlermTest

#endif
