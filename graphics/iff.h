#ifndef GRAPHICS_IFF_H
#define GRAPHICS_IFF_H

// Pictures in IFF containers: planar Amiga bitmaps (form type "ILBM") and
// chunky 8-bit pictures (form type "PBM "), read into an 8-bit surface and a
// palette of 3 bytes (red, green, blue) per colour.

#include "common/iff_container.h"
#include "common/stream.h"
#include "graphics/surface.h"

#include <string.h>

namespace Graphics {

// The four characters of a tag, most significant first, in a static buffer
// that every call overwrites.
const char *tagToText(uint32 tag);

// The contents of a "BMHD" chunk (big-endian on disk).
struct BMHD {
	uint16 width, height;
	uint16 x, y;
	byte depth;
	byte masking;
	byte pack;  // 0 none, 1 PackBits
	byte flags;
	uint16 transparentColor;
	byte xAspect, yAspect;
	uint16 pageWidth, pageHeight;

	BMHD() { memset(this, 0, sizeof(*this)); }
};

// Turns PackBits run-length data into plain bytes on demand. A run is never
// cut: what does not fit into one read waits for the next.
class PackBitsReadStream : public Common::ReadStream {
public:
	// available: how many bytes the input may be read ahead (0: unknown, the
	// input is then read byte by byte and never past what a run needs).
	explicit PackBitsReadStream(Common::ReadStream &input, uint32 available = 0);

	bool eos() const override;
	uint32 read(void *dataPtr, uint32 dataSize) override;

	// True once a run needed more bytes than the input had.
	bool runCut() const { return _runCut; }

private:
	// Next input byte; 0 past the end (the input's own reads say why).
	byte nextInput() {
		if (_inPos == _inEnd && !refill()) {
			_runCut = true;
			return 0;
		}
		return _inBuffer[_inPos++];
	}
	bool refill();
	void store(byte value);
	bool inputEnded() const;

	Common::ReadStream *_input;
	uint32 _available;
	bool _availableKnown;
	bool _runCut;

	byte _inBuffer[512];
	uint32 _inPos, _inEnd;

	byte _storage[257];
	uint32 _wStoragePos, _rStoragePos;

	byte *_out, *_outEnd;
	uint32 _fed, _unpacked;
};

// The walk both decoders share: decode() reads "BMHD", "CMAP" and "BODY"
// into the caller's surface and palette variable and skips other chunks. The
// palette is allocated with new[] when "BMHD" is read; the caller frees it
// with delete[], and frees the surface. Damaged input gives a warning, an
// empty surface, no palette and false.
class IFFPictureDecoder : public Common::IFFParser {
public:
	bool decode();

protected:
	IFFPictureDecoder(Common::ReadStream &input, Surface &surface, byte *&colors, uint32 formType);

	// False when the picture cannot be read; a warning says why.
	virtual bool readBODY() = 0;
	// False, with a warning, when a run reached past the picture data.
	static bool checkRuns(const PackBitsReadStream &stream);

	BMHD _bitmapHeader;
	// Colours the planes can make (0 for 32 planes or more) and the entries
	// the palette holds so far.
	uint32 _colorCount;
	uint32 _paletteEntries;
	Surface *_surface;
	byte **_colors;

private:
	bool readBMHD();
	bool readCMAP();
	bool fail();

	uint32 _formType;
};

class ILBMDecoder : public IFFPictureDecoder {
public:
	ILBMDecoder(Common::ReadStream &input, Surface &surface, byte *&colors);

private:
	bool readBODY() override;
};

class PBMDecoder : public IFFPictureDecoder {
public:
	PBMDecoder(Common::ReadStream &input, Surface &surface, byte *&colors);

private:
	bool readBODY() override;
};

// A PBM picture from the stream; false (surface empty, no palette) when the
// input is damaged or no PBM.
bool decodePBM(Common::ReadStream &input, Surface &surface, byte *&colors);

} // End of namespace Graphics

#endif
