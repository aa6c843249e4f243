#ifndef TEST_SUPPORT_DXA_WRITER_H
#define TEST_SUPPORT_DXA_WRITER_H

// A DXA movie built record by record, for the decoder's and the engines'
// movie tests:
//
//   DxaMovie m(320, 200, 0, 12, 2);    // width, height, flags, rate, frames
//   m.soundTag("NULL");                // the tag some players expect first
//   m.wave(TestSupport::wavFile(samples, 22050));   // or a sound of its own
//   m.palette(5).frame(2, pixels);     // a palette record, a deflated frame
//   m.unchanged();                     // a frame that keeps the picture
//   dir.writeFile("intro.dxa", m.bytes());

#include "test/support/byte_writer.h"

#include <vector>

// zlib's whole-buffer compression of the bytes.
std::vector<byte> dxaDeflate(const std::vector<byte> &in);

class DxaMovie {
public:
	typedef std::vector<byte> Bytes;

	DxaMovie(int width, int height, int flags = 0, int32 rate = 15, int frames = 1);
	// Four bytes after the header that the decoder itself does not read.
	DxaMovie &soundTag(const char *tag);
	// The sound some players take from the movie itself: "WAVE", the
	// image's length (32-bit big-endian), the WAV image (wavFile of
	// test/support/wav_writer.h). length overrides the length written.
	DxaMovie &wave(const Bytes &wavImage);
	DxaMovie &wave(const Bytes &wavImage, uint32 length);
	DxaMovie &palette(byte seed);
	// A palette record with the given 768 bytes.
	DxaMovie &palette(const Bytes &rgb);
	DxaMovie &noPalette();
	// A frame record with its data as given (already deflated or damaged).
	DxaMovie &rawFrame(int type, const Bytes &data, bool withPalette = false);
	DxaMovie &frame(int type, const Bytes &plain) { return rawFrame(type, dxaDeflate(plain)); }
	DxaMovie &unchanged();
	const Bytes &bytes() const { return const_cast<ByteWriter &>(_w).bytes(); }
	Bytes &bytes() { return _w.bytes(); }

private:
	ByteWriter _w;
};

#endif
