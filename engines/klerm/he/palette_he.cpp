// The HE games' palettes: the nearest colours an image's remap table is
// built from.

#include "engines/klerm/klerm.h"

namespace Klerm {

namespace {

// The colours a remap looks at; the first and last ten are the system's.
const int kFirstRemapColor = 10;
const int kLastRemapColor = 245;

} // End of anonymous namespace

void KlermEngine_v70he::remapHEPalette(const byte *src, byte *dst) {
	const byte *reference = wizCapturePalette();
	for (int i = kFirstRemapColor; i <= kLastRemapColor; i++) {
		const int r = src[i * 3], g = src[i * 3 + 1], b = src[i * 3 + 2];
		int best = 0x7FFFFFFF, bestColor = kFirstRemapColor;
		for (int j = kFirstRemapColor; j <= kLastRemapColor; j++) {
			const int dr = r - reference[j * 3], dg = g - reference[j * 3 + 1], db = b - reference[j * 3 + 2];
			const int d = dr * dr + dg * dg + db * db;
			// On equal distances the later colour wins.
			if (d <= best) {
				best = d;
				bestColor = j;
			}
		}
		dst[i] = (byte)bestColor;
	}
}

} // End of namespace Klerm
