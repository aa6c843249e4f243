#ifndef GRAPHICS_IMAGEDEC_H
#define GRAPHICS_IMAGEDEC_H

// Picture files turned into new 16-bit surfaces in the overlay's pixel
// format, for the GUI's pixmaps.

#include "common/str.h"
#include "common/stream.h"
#include "graphics/surface.h"

namespace Graphics {

class ImageDecoder {
public:
	virtual ~ImageDecoder() {}

	// The first decoder that accepts the picture decodes it. The caller owns
	// the surface: free() it, then delete it. Null when nothing accepts or
	// decodes it.
	static Surface *loadFile(const Common::String &name);
	static Surface *loadFile(Common::SeekableReadStream &stream);

	virtual bool isValid(Common::SeekableReadStream &stream) = 0;
	virtual Surface *decodeImage(Common::SeekableReadStream &stream) = 0;
};

// Windows bitmaps with 24 bits per pixel, rows stored bottom-up.
class BMPDecoder : public ImageDecoder {
public:
	// Looks at the signature and the file size field only; leaves the stream
	// just after the file size.
	bool isValid(Common::SeekableReadStream &stream) override;
	// Leaves the stream at its start. Files whose pixel data the stream does
	// not hold are refused with a warning.
	Surface *decodeImage(Common::SeekableReadStream &stream) override;
};

} // End of namespace Graphics

#endif
