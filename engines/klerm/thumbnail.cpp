// The picture of the game screen stored with a saved game ("THMB"): a header
// of tag, size, version, width, height and bytes a pixel, then the pixels as
// big-endian RGB565 values, row by row.

#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/saveload.h"
#include "graphics/thumbnail.h"

#include <stdio.h>

namespace Klerm {

namespace {

// The black picture of a screen that cannot be grabbed.
const int kBlankThumbnailWidth = 160, kBlankThumbnailHeight = 120;
// A surface's pitch is 16 bits, so a side must stay below 32768; a header
// asking for more than 64 MB of pixels is not trusted with the memory.
const int kMaxThumbnailSide = 32767;
const uint32 kMaxThumbnailBytes = 64 * 1024 * 1024;

// A byte past the end of the file reads as 0.
byte readByteOrZero(Common::SeekableReadStream *in) {
	byte b = 0;
	in->read(&b, 1);
	return b;
}

uint16 readUint16OrZero(Common::SeekableReadStream *in) {
	const byte high = readByteOrZero(in);
	return (uint16)((high << 8) | readByteOrZero(in));
}

uint32 readUint32OrZero(Common::SeekableReadStream *in) {
	const uint32 high = readUint16OrZero(in);
	return (high << 16) | readUint16OrZero(in);
}

// Skips what is left of a block of `size` bytes of which `done` are read;
// the size is the file's word, so the skip stops at the file's end.
void skipBlockRest(Common::SeekableReadStream *in, uint32 size, uint32 done) {
	if (size <= done)
		return;
	const int64 left = (int64)in->size() - in->pos();
	const int64 skip = MIN<int64>((int64)size - done, left);
	if (skip > 0)
		in->seek((int32)skip, SEEK_CUR);
}

} // End of anonymous namespace

void KlermEngine::saveThumbnail(Common::WriteStream *out) {
	Graphics::Surface thumb;
	if (!createScreenThumbnail(thumb))
		thumb.create(kBlankThumbnailWidth, kBlankThumbnailHeight, 2);
	out->writeUint32BE(kThumbnailTag);
	out->writeUint32BE(thumb.w * thumb.h * thumb.bytesPerPixel + kThumbnailHeadSize);
	out->writeByte(kThumbnailVersion);
	out->writeUint16BE(thumb.w);
	out->writeUint16BE(thumb.h);
	out->writeByte(thumb.bytesPerPixel);
	for (int y = 0; y < thumb.h; y++) {
		const uint16 *row = (const uint16 *)thumb.getBasePtr(0, y);
		for (int x = 0; x < thumb.w; x++)
			out->writeUint16BE(row[x]);
	}
	thumb.free();
}

Graphics::Surface *KlermEngine::loadThumbnail(Common::SeekableReadStream *in) {
	const uint32 tag = readUint32OrZero(in);
	if (tag != kThumbnailTag && tag != kThumbnailTagReversed)
		return 0;
	const uint32 size = readUint32OrZero(in);
	const byte version = readByteOrZero(in);
	if (version > kThumbnailVersion) {
		skipBlockRest(in, size, 9);
		warning("Loading a newer thumbnail version");
		return 0;
	}
	const uint16 width = readUint16OrZero(in);
	const uint16 height = readUint16OrZero(in);
	const byte bytesPerPixel = readByteOrZero(in);
	if (bytesPerPixel != 2) {
		skipBlockRest(in, size, kThumbnailHeadSize);
		return 0;
	}
	if (width > kMaxThumbnailSide || height > kMaxThumbnailSide || (uint32)width * height * 2 > kMaxThumbnailBytes) {
		warning("Thumbnail of %d x %d pixels is not loaded", width, height);
		return 0;
	}

	Graphics::Surface *thumb = new Graphics::Surface();
	thumb->create(width, height, 2);
	// Past the file's end every pixel reads as 0, black: a cut block of a
	// large picture is not read pixel by pixel from nothing.
	const uint16 black = (uint16)_system->RGBToColor(0, 0, 0);
	int64 stored = ((int64)in->size() - in->pos() + 1) / 2;
	for (int y = 0; y < height; y++) {
		uint16 *row = (uint16 *)thumb->getBasePtr(0, y);
		for (int x = 0; x < width; x++) {
			if (stored-- <= 0) {
				row[x] = black;
				continue;
			}
			const uint16 v = readUint16OrZero(in);
			// Each 5-6-5 field moved to the top of its byte.
			row[x] = _system->RGBToColor((v >> 8) & 0xF8, (v >> 3) & 0xFC, (v << 3) & 0xF8);
		}
	}
	return thumb;
}

} // End of namespace Klerm
