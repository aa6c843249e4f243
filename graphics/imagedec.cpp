#include "graphics/imagedec.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/system.h"

#include <string.h>

namespace Graphics {

namespace {

const uint32 kBMPHeaderSize = 54;
// No picture of the GUI comes near this; a damaged file that claims more is
// refused.
const uint64 kMaxTruncatedPictureBytes = 4 * 1024 * 1024;

// How 8-bit components become overlay colours: the platform converts every
// pixel, so that a picture matches what it draws itself.
class ColorPacker {
public:
	// One row of blue, green, red triplets into overlay colours.
	void packRow(const byte *bgr, uint16 *out, int width) const {
		for (int x = 0; x < width; x++, bgr += 3)
			out[x] = (uint16)g_system->RGBToColor(bgr[2], bgr[1], bgr[0]);
	}
};

uint32 readLE32(const byte *p) {
	return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32)p[3] << 24);
}

uint16 readLE16(const byte *p) {
	return (uint16)(p[0] | (p[1] << 8));
}

} // End of anonymous namespace

static ImageDecoder **decoderTable() {
	static BMPDecoder bmp;
	static ImageDecoder *table[] = {&bmp, 0};
	return table;
}

Surface *ImageDecoder::loadFile(const Common::String &name) {
	Common::File file;
	if (!file.open(name))
		return 0;
	Surface *surf = loadFile(file);
	file.close();
	return surf;
}

Surface *ImageDecoder::loadFile(Common::SeekableReadStream &stream) {
	for (ImageDecoder **decoder = decoderTable(); *decoder; decoder++) {
		if ((*decoder)->isValid(stream))
			return (*decoder)->decodeImage(stream);
	}
	return 0;
}

bool BMPDecoder::isValid(Common::SeekableReadStream &stream) {
	stream.seek(0);
	byte head[6] = {0, 0, 0, 0, 0, 0};
	stream.read(head, 6);
	return head[0] == 'B' && head[1] == 'M' && readLE32(head + 2) != 0;
}

Surface *BMPDecoder::decodeImage(Common::SeekableReadStream &stream) {
	if (!isValid(stream))
		return 0;

	// Bytes the stream does not hold read as 0, which no valid header has.
	byte header[kBMPHeaderSize];
	memset(header, 0, sizeof(header));
	stream.seek(0);
	stream.read(header, sizeof(header));

	const uint32 dataOffset = readLE32(header + 10);
	const uint16 width = readLE16(header + 18);
	const uint16 height = readLE16(header + 22);
	const bool topDown = (readLE32(header + 22) & 0x80000000) != 0;
	const uint16 bitsPerPixel = readLE16(header + 28);

	if (bitsPerPixel != 24) {
		stream.seek(0);
		return 0;
	}

	const uint32 padding = width % 4;
	const uint32 rowBytes = width * 3 + padding;
	const uint32 streamSize = stream.size();
	// The surface's pitch is 16 bits wide; rows stored top-down would come
	// out upside down.
	if (width == 0 || height == 0 || width > 0x7FFF || topDown) {
		warning("BMPDecoder: %dx%d picture is not one this decoder draws", width, height);
		stream.seek(0);
		return 0;
	}
	// A file cut short is read anyway, the missing bytes as 0, even when it
	// ends before its pixels start; only a header that claims far more than
	// the file holds is refused, so that a lying size cannot make a huge
	// surface.
	const uint32 pixelBytesHeld = dataOffset < streamSize ? streamSize - dataOffset : 0;
	const uint64 pictureBytes = (uint64)rowBytes * height;
	if (pictureBytes > pixelBytesHeld && (uint64)width * height * 2 > kMaxTruncatedPictureBytes) {
		warning("BMPDecoder: %dx%d picture does not fit in its %d byte file", width, height, streamSize);
		stream.seek(0);
		return 0;
	}
	if (pixelBytesHeld)
		stream.seek(dataOffset);

	Surface *newSurf = new Surface;
	newSurf->create(width, height, 2);
	assert(newSurf->pixels);

	byte *row = new byte[rowBytes];
	ColorPacker packer;
	for (int r = 0; r < height; r++) {
		memset(row, 0, rowBytes);
		if (pixelBytesHeld)
			stream.read(row, rowBytes);
		packer.packRow(row, static_cast<uint16 *>(newSurf->getBasePtr(0, height - 1 - r)), width);
	}
	delete[] row;

	stream.seek(0);
	return newSurf;
}

} // End of namespace Graphics
