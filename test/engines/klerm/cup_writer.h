#ifndef TEST_ENGINES_KLERM_CUP_WRITER_H
#define TEST_ENGINES_KLERM_CUP_WRITER_H

// The HE cutscene files (".cup"): header chunks, then frames of blocks.
//
//   KlermTest::CupFile cup;
//   cup.header.push_back(KlermTest::cupHead(50, 320, 200));
//   cup.frames.push_back({KlermTest::cupFram(0, 0, 3, 1, rows), KlermTest::cupRate(30)});
//   std::vector<byte> bytes = cup.bytes();
//
// Tests, benchmarks and fuzz harnesses share it; it holds no GoogleTest.

#include "common/types.h"

#include <vector>

namespace KlermTest {

typedef std::vector<byte> CupBytes;

struct CupFile {
	std::vector<CupBytes> header; // HEAD, SFXB, RGBS chunks
	std::vector<std::vector<CupBytes>> frames; // each frame's blocks
	// BEAN, the header chunks, DATA with a BLOK per frame.
	CupBytes bytes() const;
};

CupBytes cupChunk(const char *tag, const CupBytes &data);
CupBytes cupHead(int frameTime, int width, int height);
CupBytes cupPalette(const CupBytes &rgb768);
// A bank of effects of 8-bit unsigned samples, numbered from 1.
CupBytes cupEffects(const std::vector<CupBytes> &effects);
// Run-length rows of FRAM: skip codes (n << 1 | 1), literal (n - 1) << 2
// and repeat ((n - 1) << 2 | 2) runs, as given for each row.
CupBytes cupFram(int left, int top, int right, int bottom, const std::vector<CupBytes> &rows);
CupBytes cupSrle(int left, int top, int right, int bottom, const CupBytes &colorMap32, uint32 pixelCount,
                 const CupBytes &codes);
// An LZSS block whose decoded data is the inner block, all literals.
CupBytes cupLzss(const CupBytes &inner);
CupBytes cupRate(int frameTime);
CupBytes cupSound(uint32 flags, int16 sound);
// TOIL control codes, each with a size byte.
CupBytes cupControl(const std::vector<uint16> &codes, uint32 channelOf7 = 0);

} // namespace KlermTest

#endif
