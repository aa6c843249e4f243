/*
 * Turns images given as plain pixels into the byte form of a sprite list. Each image first becomes
 * a body of its own, and the offset table is then worked out from the sizes of the bodies.
 */
#include "test/engines/saga/sprite_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

namespace {

void put16(ByteWriter &w, unsigned v, bool bigEndian) {
	if (bigEndian)
		w.be16(v);
	else
		w.le16(v);
}

void put32(ByteWriter &w, uint32 v, bool bigEndian) {
	if (bigEndian)
		w.be32(v);
	else
		w.le32(v);
}

} // End of anonymous namespace

// The pixels 0, 5, 0, 5, 5, 5 become 1, 1, 5, 1, 3, 5, 5, 5. A run stops at 255, the most a byte
// holds: 300 opaque pixels give an opaque run of 255, then a pair 0, 45. Every pass takes at least
// one pixel, so the loop ends.
Bytes spriteRunBytes(const Bytes &pixels) {
	Bytes out;
	size_t i = 0;
	while (i < pixels.size()) {
		size_t transparent = 0;
		while (i < pixels.size() && pixels[i] == 0 && transparent < 255) {
			++transparent;
			++i;
		}
		size_t start = i, opaque = 0;
		while (i < pixels.size() && pixels[i] != 0 && opaque < 255) {
			++opaque;
			++i;
		}
		out.push_back((byte)transparent);
		out.push_back((byte)opaque);
		out.insert(out.end(), pixels.begin() + start, pixels.begin() + start + opaque);
	}
	return out;
}

Bytes spriteListBytes(const std::vector<SpriteImageSpec> &images, bool bigEndian, bool bigHeaders, bool bottomRowFirst) {
	std::vector<Bytes> bodies;
	for (const SpriteImageSpec &image : images) {
		ByteWriter w;
		if (bigHeaders) {
			put16(w, (uint16)image.offsetX, bigEndian);
			put16(w, (uint16)image.offsetY, bigEndian);
			put16(w, image.width, bigEndian);
			put16(w, image.height, bigEndian);
		} else {
			w.u8((byte)image.offsetX).u8((byte)image.offsetY).u8(image.width).u8(image.height);
		}
		Bytes pixels = image.pixels;
		if (bottomRowFirst) {
			// Rows are read from the untouched image, since swapping within one copy would
			// overwrite rows still needed.
			for (int row = 0; row < image.height; ++row)
				for (int x = 0; x < image.width; ++x)
					pixels[row * image.width + x] = image.pixels[(image.height - 1 - row) * image.width + x];
		}
		w.raw(spriteRunBytes(pixels));
		bodies.push_back(w.bytes());
	}
	ByteWriter w;
	put16(w, (unsigned)images.size(), bigEndian);
	// Offsets count from the start of the list: with two images and small headers the first body
	// is at 2 + 2 * 2 = 6.
	uint32 offset = 2 + (uint32)images.size() * (bigHeaders ? 4 : 2);
	for (const Bytes &body : bodies) {
		if (bigHeaders)
			put32(w, offset, bigEndian);
		else
			put16(w, offset, bigEndian);
		offset += (uint32)body.size();
	}
	for (const Bytes &body : bodies)
		w.raw(body);
	return w.bytes();
}

} // End of namespace SagaFixture
