// The BDF font reader and the font cache reader over arbitrary bytes. A
// font that loads is drawn, measured and wrapped, written to a cache in
// memory and read back, and the copy must measure the same.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/stream.h"
#include "fuzz/fuzz_kit.h"
#include "graphics/font.h"
#include "graphics/surface.h"

namespace {

struct VectorWriteStream : public Common::WriteStream {
	std::vector<byte> bytes;
	uint32 write(const void *p, uint32 n) override {
		bytes.insert(bytes.end(), static_cast<const byte *>(p), static_cast<const byte *>(p) + n);
		return n;
	}
};

void exercise(const Graphics::NewFont &font) {
	Graphics::Surface surface;
	surface.create(40, 24, 2);
	for (int c = 0; c < 256; c += 7)
		font.drawChar(&surface, (byte)c, (c % 50) - 5, (c % 30) - 4, 0xFFFF);
	font.drawString(&surface, "The quick brown fox", -3, 2, 60, 1, Graphics::kTextAlignCenter, -2, true);
	Common::StringList lines;
	font.wrapText("wrap this text into a few short lines", 20, lines);
	surface.free();
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// First byte: 0 reads a cache file, anything else BDF text.
	if (size < 1)
		return 0;
	FuzzInput input(data, size);
	const bool fromCache = input.frontByte() == 0;
	const std::vector<byte> file = input.rest();
	Common::MemoryReadStream stream(file.data(), (uint32)file.size());
	Graphics::NewFont *font = fromCache ? Graphics::NewFont::createFromCache(stream) : Graphics::NewFont::createFromBdf(stream);
	if (!font)
		return 0;
	exercise(*font);

	VectorWriteStream cache;
	fuzzCheck(Graphics::NewFont::writeCache(*font, cache));
	Common::MemoryReadStream in(cache.bytes.data(), cache.bytes.size());
	Graphics::NewFont *copy = Graphics::NewFont::createFromCache(in);
	fuzzCheck(copy != 0);
	for (int c = 0; c < 256; ++c)
		fuzzCheck(copy->getCharWidth((byte)c) == font->getCharWidth((byte)c));
	fuzzCheck(copy->getFontHeight() == font->getFontHeight());
	delete copy;
	delete font;
	return 0;
}
