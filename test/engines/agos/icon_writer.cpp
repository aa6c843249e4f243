/*
 * Encodes test icons, given as one colour per pixel in rows, either as four bit planes that can
 * then be run-length packed, or as columns of nibble pairs.
 */
#include "test/engines/agos/icon_writer.h"

namespace AGOSFixture {

std::vector<uint8_t> iconPlanes(const std::vector<uint8_t> &pixels) {
	std::vector<uint8_t> planes(288, 0);
	for (int row = 0; row < 24; row++) {
		for (int x = 0; x < 24; x++) {
			const uint8_t colour = pixels[row * 24 + x];
			for (int plane = 0; plane < 4; plane++) {
				// Colour 5 at x 9 of row 0 sets 0x40 in bytes 1 and 145, in planes 0 and 2.
				if (colour & (1 << plane))
					planes[plane * 72 + 3 * row + x / 8] |= 0x80 >> (x % 8);
			}
		}
	}
	return planes;
}

std::vector<uint8_t> packIconPlanes(const std::vector<uint8_t> &planes) {
	std::vector<uint8_t> out;
	const size_t groups = planes.size() / 3;
	auto same = [&planes](size_t a, size_t b) {
		return planes[3 * a] == planes[3 * b] && planes[3 * a + 1] == planes[3 * b + 1] && planes[3 * a + 2] == planes[3 * b + 2];
	};
	size_t g = 0;
	while (g < groups) {
		size_t run = 1;
		while (g + run < groups && run < 127 && same(g, g + run))
			run++;
		if (run >= 2) {
			// Runs of 2 to 127 groups become 255 down to 130, clear of the literal counts 0 to
			// 127.
			out.push_back((uint8_t)(257 - run));
			out.insert(out.end(), planes.begin() + 3 * g, planes.begin() + 3 * g + 3);
			g += run;
			continue;
		}
		size_t literal = 1;
		// Stops before a group that equals its successor, leaving that pair to start a run.
		while (g + literal < groups && literal < 128 && !(g + literal + 1 < groups && same(g + literal, g + literal + 1)))
			literal++;
		out.push_back((uint8_t)(literal - 1));
		out.insert(out.end(), planes.begin() + 3 * g, planes.begin() + 3 * (g + literal));
		g += literal;
	}
	return out;
}

std::vector<uint8_t> nibbleIcon(const std::vector<uint8_t> &pixels, int width, int height) {
	std::vector<uint8_t> out;
	for (int x = 0; x < width; x++) {
		// height counts pixel pairs: a column of pixels 1 and 2 has height 1 and gives 0, 0x12.
		out.push_back((uint8_t)(height - 1));
		for (int use = 0; use < height; use++) {
			const uint8_t top = pixels[(2 * use) * width + x] & 15;
			const uint8_t bottom = pixels[(2 * use + 1) * width + x] & 15;
			out.push_back((uint8_t)(top << 4 | bottom));
		}
	}
	return out;
}

} // namespace AGOSFixture
