// Saga pictures over arbitrary bytes; the first byte chooses the kind.
// - A sprite: the input gives an image's size and alignment, a scale and a
//   drawing point, then its run-length coded pixels; the image is loaded as
//   a one-image sprite list, then drawn, scaled, centred, behind a depth
//   mask and hit-tested on a 320 x 200 screen.
// - A full-screen picture: the rest is the picture's code after a header of
//   the size the input gives; it is decoded, de-interleaved and flipped.
// Nothing may be read or written outside the data, the image or the screen.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "common/util.h"
#include "engines/saga/saga.h"
#include "engines/saga/sprite.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "graphics/surface.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/sprite_writer.h"

namespace {

// The image header the input asks for, then its runs as they come.
std::vector<byte> listOf(FuzzInput &input) {
	const int offsetX = (int8)input.frontByte();
	const int offsetY = (int8)input.frontByte();
	const int width = input.frontByte();
	// Larger images are refused as fatal by design; stay below the limit.
	const int height = width ? MIN<int>(input.frontByte(), Saga::kSpriteDecodeBufferLength / width) : input.frontByte();
	std::vector<byte> list = { 1, 0, 4, 0, (byte)offsetX, (byte)offsetY, (byte)width, (byte)height };
	const std::vector<byte> runs = input.rest();
	list.insert(list.end(), runs.begin(), runs.end());
	return list;
}

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	SpriteImageSpec square = { -3, 2, 6, 5, {} };
	for (int i = 0; i < 30; i++)
		square.pixels.push_back((byte)(i % 4 ? i : 0));
	Bytes seed = { 0, 128, 0, 10, 20 };
	seed.push_back((byte)square.offsetX);
	seed.push_back((byte)square.offsetY);
	seed.push_back((byte)square.width);
	seed.push_back((byte)square.height);
	const Bytes runs = spriteRunBytes(square.pixels);
	seed.insert(seed.end(), runs.begin(), runs.end());
	writeSeedFile(dir, "square", seed);

	Bytes pixels;
	for (int i = 0; i < 24 * 10; i++)
		pixels.push_back((byte)(i % 7 < 3 ? 5 : i));
	Bytes picture = { 1, 24, 10 };
	const Bytes stream = imageStreamBytes(interleavedRows(pixels, 24, 10));
	picture.insert(picture.end(), stream.begin(), stream.end());
	writeSeedFile(dir, "picture", picture);

}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static SagaFixture::SagaRig *rig = SagaFuzz::startedDemoRig();
	static Graphics::Surface *screen = nullptr;
	static std::vector<byte> mask(320 * 200, 0x07);
	if (!screen) {
		screen = new Graphics::Surface();
		screen->create(320, 200, 1);
	}
	Saga::SagaEngine *engine = static_cast<Saga::SagaEngine *>(rig->driver().engine());
	FuzzInput input(data, size);
	const int kind = input.frontByte() % 2;
	if (kind == 1) {
		const int width = input.frontByte() + 1;
		const int height = input.frontByte() + 1;
		const std::vector<byte> stream = input.rest();
		SagaFixture::Bytes image = SagaFixture::imageBytes(width, height, {}, SagaFixture::Bytes((size_t)width * height, 0), false);
		image.resize(776);
		image.insert(image.end(), stream.begin(), stream.end());
		image.push_back(0);
		byte *picture = nullptr;
		size_t length = 0;
		int w = 0, h = 0;
		if (engine->decodeBGImage(image.data(), image.size(), &picture, &length, &w, &h) == 0) {
			fuzzCheck(length == (size_t)width * height);
			free(picture);
		}
		return 0;
	}
	const int scale = input.frontByte() + 1;
	const int depth = input.frontByte() & 0x0F;
	const Common::Point point((int16)(input.frontByte() * 2 - 100), (int16)(input.frontByte() - 50));
	const std::vector<byte> list = listOf(input);

	Saga::SpriteSet set;
	engine->_sprite->loadListData(list.data(), list.size(), 0, set);
	fuzzCheck(set.count == 1);
	const Common::Rect whole(320, 200);
	const Saga::DepthMask depthMask = { mask.data(), 320, 200 };
	engine->_sprite->drawAt(*screen, whole, set, 0, point, scale);
	engine->_sprite->drawCentred(*screen, Common::Rect(50, 50, 60, 70), set, 0, Common::Rect(40, 40, 80, 80), scale);
	engine->_sprite->drawBehindMask(*screen, whole, set, 0, point, scale, depth, &depthMask);
	engine->_sprite->isOpaqueAt(set, 0, point, scale, Common::Point(point.x + 1, point.y + 1));
	set.freeMem();
	return 0;
}
