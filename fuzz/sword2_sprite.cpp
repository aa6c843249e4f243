// Sword2 sprites and layers over arbitrary data: the input's parts are a
// control block (position, size, scale, flags, detail level, a parallax
// image's length) and the rest, split into the parallax image and the
// sprite's data. The light map, the image and the sprite are decoded and
// drawn with the view at a position of the input; every write stays in
// the picture and every read in the data.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sword2_fuzz.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"

namespace {

using namespace Sword2Fixture;

void writeSeeds(const char *dir) {
	Picture layer(130, 70);
	layer.fill(10, 5, 90, 40, 33);
	const Bytes image = parallaxImage(layer);
	Picture sprite(20, 12, 7);
	sprite.fill(0, 0, 5, 5, 0);
	const Bytes code = rle256(sprite.pixels);
	ByteWriter w;
	// x, y, width, height, scale, scaled width and height, flags, detail,
	// view x and y, image length.
	w.le16(30).le16(40).le16(20).le16(12).le16(300).le16(23).le16(14).le16(0x0111).u8(3).le16(4).le16(2);
	w.le16((unsigned)image.size()).raw(image).raw(code);
	Sword2Fuzz::writeSeed(dir, "layer_and_sprite", w.bytes());
}

uint16 le16(FuzzInput &in) {
	const uint16 low = in.frontByte();
	return (uint16)(low | in.frontByte() << 8);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Sword2Fuzz::writeSeedsOnRequest(writeSeeds);
	TestSystem &sys = fuzzSystem();
	static Sword2::Sword2Engine *engine = nullptr;
	if (!engine) {
		resetEngineEnvironment();
		engine = new Sword2::Sword2Engine(&sys);
	}
	FuzzInput in(data, size);
	Sword2::SpriteDesc s;
	s.x = (int16)le16(in);
	s.y = (int16)le16(in);
	s.width = le16(in) % 700;
	s.height = le16(in) % 700;
	s.scale = le16(in);
	s.scaledWidth = le16(in);
	s.scaledHeight = le16(in);
	s.drawFlags = le16(in);
	const int detail = in.frontByte() & 3;
	const int16 viewX = (int16)(le16(in) % 2000), viewY = (int16)(le16(in) % 1000);
	const std::vector<byte> image = in.front(le16(in));
	const std::vector<byte> sprite = in.rest();
	const byte colours[16] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };

	Sword2::Screen screen(engine, 640, 480);
	screen.setDetailLevel(detail);
	screen.setLocationSize((uint16)(640 + viewX), (uint16)(400 + viewY));
	Sword2::SpriteDesc mask = s;
	mask.width = (uint16)(640 + viewX);
	mask.height = (uint16)(400 + viewY);
	mask.data = sprite.data();
	mask.dataSize = (uint32)sprite.size();
	screen.openLightMap(&mask);
	for (int i = 0; i < Sword2::MAXLAYERS; i++)
		screen.initialiseBackgroundLayer(image.empty() ? nullptr : image.data(), (uint32)image.size());
	screen.setScrollGoal(viewX, viewY);
	screen.beginFrame();
	for (int i = 0; i < Sword2::MAXLAYERS; i++)
		if (!image.empty())
			screen.drawParallaxLayer(image.data(), (uint32)image.size(), i);
	s.blend = 0x0300;
	s.data = sprite.data();
	s.dataSize = (uint32)sprite.size();
	s.colourTable = colours;
	screen.renderSprite(&s);
	Sword2::Surface surface;
	if (screen.makeSurface(&s, surface) == Sword2::DRAW_OK) {
		screen.drawSurface(&s, surface, nullptr);
		screen.freeSurface(surface);
	}
	screen.closeLightMap();
	return 0;
}
