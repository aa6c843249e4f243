/*
 * Appends a movie's records to one ByteWriter in the order of the calls. Nothing checks that
 * order, or the number of frames written, against the header the constructor puts first.
 */
#include "test/support/dxa_writer.h"

#include <zlib.h>

std::vector<byte> dxaDeflate(const std::vector<byte> &in) {
	uLongf size = compressBound((uLong)in.size());
	std::vector<byte> out(size);
	// compress takes the buffer's capacity in size and leaves the packed length there, so the
	// resize below trims the slack, or empties the result on failure.
	if (compress(out.data(), &size, in.data(), (uLong)in.size()) != Z_OK)
		size = 0;
	out.resize(size);
	return out;
}

DxaMovie::DxaMovie(int width, int height, int flags, int32 rate, int frames) {
	_w.tag("DEXA").u8((byte)flags).be16((uint16)frames).be32((uint32)rate).be16((uint16)width).be16((uint16)height);
}

DxaMovie &DxaMovie::soundTag(const char *tag) {
	_w.tag(tag);
	return *this;
}

DxaMovie &DxaMovie::wave(const Bytes &wavImage) {
	return wave(wavImage, (uint32)wavImage.size());
}

DxaMovie &DxaMovie::wave(const Bytes &wavImage, uint32 length) {
	_w.tag("WAVE").be32(length).raw(wavImage);
	return *this;
}

DxaMovie &DxaMovie::palette(byte seed) {
	_w.tag("CMAP");
	// The cast wraps the ramp: with seed 5, byte 251 is 0 again.
	for (int i = 0; i < 768; i++)
		_w.u8((byte)(i + seed));
	return *this;
}

DxaMovie &DxaMovie::palette(const Bytes &rgb) {
	_w.tag("CMAP");
	for (size_t i = 0; i < 768; i++)
		_w.u8(i < rgb.size() ? rgb[i] : 0);
	return *this;
}

DxaMovie &DxaMovie::noPalette() {
	_w.tag("NULL");
	return *this;
}

DxaMovie &DxaMovie::rawFrame(int type, const Bytes &data, bool withPalette) {
	if (!withPalette)
		noPalette();
	_w.tag("FRAM").u8((byte)type).be32((uint32)data.size()).raw(data);
	return *this;
}

DxaMovie &DxaMovie::unchanged() {
	// The first NULL stands in the palette's place, the second in the frame's.
	_w.tag("NULL").tag("NULL");
	return *this;
}
