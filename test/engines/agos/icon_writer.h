#ifndef TEST_ENGINES_AGOS_ICON_WRITER_H
#define TEST_ENGINES_AGOS_ICON_WRITER_H

// Icon images in the two encodings of the icon files:
//
//   std::vector<uint8_t> pixels(24 * 24);   // colours 0 to 15, 0 transparent
//   std::vector<uint8_t> planes = iconPlanes(pixels);        // 288 bytes
//   std::vector<uint8_t> packed = packIconPlanes(planes);    // runs of 3-byte groups
//   std::vector<uint8_t> nibbles = nibbleIcon(columns, width, height);

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AGOSFixture {

// Four bit planes of 72 bytes, plane 0 holding colour bit 0.
std::vector<uint8_t> iconPlanes(const std::vector<uint8_t> &pixels24x24);

// Repeated groups as one repeat, the rest as literal groups.
std::vector<uint8_t> packIconPlanes(const std::vector<uint8_t> &planes);

// pixels: width columns of 2 * height rows (row-major, width wide); each
// column becomes one literal run per column.
std::vector<uint8_t> nibbleIcon(const std::vector<uint8_t> &pixels, int width, int height);

} // namespace AGOSFixture

#endif
