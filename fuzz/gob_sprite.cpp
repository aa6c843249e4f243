// The Gob packed-sprite decoders and the font loader over arbitrary bytes:
// the first bytes choose a size and a position, the rest is drawn as a
// packed sprite by both video versions and read as a ".let" font whose
// every code is drawn. Nothing may be written outside the surface or read
// outside the input.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/gob/video.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/gob/rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static GobFixture::Rig *rig = new GobFixture::Rig();
	static Gob::Video_v2 *v2 = new Gob::Video_v2(rig->engine.get());
	Gob::Video &v1 = *rig->engine->_video;

	FuzzInput input(data, size);
	const int16 width = (int16)(input.frontByte() % 80) - 4;
	const int16 height = (int16)(input.frontByte() % 60) - 4;
	const int16 x = (int16)(input.frontByte() % 64) - 16;
	const int16 y = (int16)(input.frontByte() % 48) - 16;
	const int16 transp = input.frontByte() & 1;
	std::vector<byte> rest = input.rest();

	// A surface with a guard band around it: a write outside shows there.
	enum { kGuard = 64, kW = 48, kH = 32 };
	std::vector<byte> memory(kGuard + kW * kH + kGuard, 0xA5);
	Gob::SurfaceDesc surface(0x13, kW, kH, memory.data() + kGuard);
	v1.drawPackedSprite(rest.data(), (uint32)rest.size(), width, height, x, y, transp, &surface);
	v2->drawPackedSprite(rest.data(), (uint32)rest.size(), width, height, x, y, transp, &surface);
	for (int i = 0; i < kGuard; i++) {
		fuzzCheck(memory[i] == 0xA5);
		fuzzCheck(memory[kGuard + kW * kH + i] == 0xA5);
	}

	byte *fontData = new byte[rest.size() + 1];
	if (!rest.empty())
		memcpy(fontData, rest.data(), rest.size());
	Gob::Font *font = Gob::Font::fromLetFile(fontData, (uint32)rest.size());
	if (font) {
		for (int code = 0; code < 256; code++) {
			v1.drawLetter((int16)code, x, y, font, transp, 1, 2, &surface);
			font->charWidth((byte)code);
		}
		delete font;
	}
	for (int i = 0; i < kGuard; i++)
		fuzzCheck(memory[i] == 0xA5 && memory[kGuard + kW * kH + i] == 0xA5);
	return 0;
}
