#ifndef TEST_SUPPORT_MD5_OF_H
#define TEST_SUPPORT_MD5_OF_H

// The checksum a detector takes of a file's first bytes, as the detection
// tables write it (32 lower-case hex digits), for tests that put a row of
// their own game's file in a table:
//
//   const std::string md5 = TestSupport::md5OfFirstBytes(partBytes, 5000);
//   Cine::setTestDetectionRow(md5.c_str(), ...);
//
// A file shorter than n bytes is hashed whole.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace TestSupport {

std::string md5OfFirstBytes(const std::vector<uint8_t> &data, size_t n);

} // End of namespace TestSupport

#endif
