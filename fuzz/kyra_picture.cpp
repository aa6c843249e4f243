// The Kyra picture formats over arbitrary bytes. The first input byte
// picks the reader:
//   0: a CPS file through loadBitmap (its coding byte made one the game
//      knows, since others stop the game by design)
//   1: Format 80 into a page
//   2: Format 40 onto a page, contiguous and as a rectangle of a width
//   3: a shape file: every shape drawn in the mode, scale and mirroring
//      the next bytes give
//   4: a font (its format tag made valid) and a text in it
// Nothing may read or write out of bounds or allocate beyond the input.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "fuzz/kyra_fuzz_engine.h"

namespace {

void fuzzCps(Kyra::Screen &screen, std::vector<byte> file) {
	if (file.size() > 2)
		file[2] = (byte)("\x00\x03\x04"[file[2] % 3]);
	kyraFuzzGameDir().writeFile("FUZZ.CPS", file);
	uint8 palette[768];
	screen.loadBitmap("FUZZ.CPS", 2, 2, palette);
}

void fuzzFormat80(const std::vector<byte> &file) {
	static uint8 page[Kyra::SCREEN_PAGE_SIZE];
	fuzzCheck(Kyra::Screen::decodeFrame4(file.data(), (uint32)file.size(), page, 64000) <= 64000);
}

void fuzzFormat40(FuzzInput &input) {
	static uint8 page[Kyra::SCREEN_PAGE_SIZE];
	const int width = input.ConsumeIntegralInRange<int>(1, 320);
	const uint32 size = input.ConsumeIntegralInRange<uint32>(0, 64000);
	const std::vector<byte> delta = input.ConsumeRemainingBytes<byte>();
	Kyra::Screen::decodeFrameDelta(page, size, delta.data(), (uint32)delta.size(), false);
	Kyra::Screen::decodeFrameDelta(page, size, delta.data(), (uint32)delta.size(), true);
	Kyra::Screen::decodeFrameDeltaPage(page, size, delta.data(), (uint32)delta.size(), width, false);
}

void fuzzShapes(Kyra::Screen &screen, FuzzInput &input) {
	static uint8 tables[256 * 256];
	const int mode = input.ConsumeIntegralInRange<int>(0, 31);
	const int scale = input.ConsumeIntegralInRange<int>(1, 1024);
	const int mirror = input.ConsumeIntegralInRange<int>(0, 3);
	const int x = input.ConsumeIntegralInRange<int>(-400, 400);
	const int y = input.ConsumeIntegralInRange<int>(-300, 300);
	const std::vector<byte> file = input.ConsumeRemainingBytes<byte>();
	screen.setShapePages(6, 8);
	for (int i = 0; i < 64; ++i) {
		const uint8 *shape = Kyra::KyraEngine::getPtrToShape(file.data(), (uint32)file.size(), i);
		if (!shape)
			break;
		Kyra::ShapeDrawArgs args = {};
		args.remapTable = args.shadeTable = args.blendClassTable = tables;
		args.blendMixTable = tables;
		args.shadeCount = 2;
		args.drawLayer = 3;
		args.scaleX = args.scaleY = scale;
		screen.drawShapeWith(4, shape, x, y, 0, (mode << 8) | mirror | 0x4 | 0x20, args);
	}
}

void fuzzFont(Kyra::Screen &screen, std::vector<byte> file) {
	if (file.size() < 14)
		file.resize(14, 0);
	file[2] = 0x00;
	file[3] = 0x05;
	// The description must lie in the file: a font without one stops the
	// game by design.
	file[4] = 0;
	file[5] = 0;
	kyraFuzzGameDir().writeFile("FUZZ.FNT", file);
	screen.loadFont(2, "FUZZ.FNT");
	const int previous = screen.setFont(2);
	std::string text;
	for (size_t i = 14; i < file.size() && text.size() < 64; ++i)
		text += (char)(file[i] ? file[i] : 'A');
	screen.printText(text.c_str(), 300, 190, 15, 3);
	fuzzCheck(screen.getTextWidth(text.c_str()) >= 0);
	screen.setFont(previous);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Kyra::KyraEngine &engine = kyraFuzzEngine();
	Kyra::Screen &screen = *engine.screen();
	FuzzInput input(data, size);
	switch (input.frontByte() % 5) {
	case 0:
		fuzzCps(screen, input.rest());
		break;
	case 1:
		fuzzFormat80(input.rest());
		break;
	case 2:
		fuzzFormat40(input);
		break;
	case 3:
		fuzzShapes(screen, input);
		break;
	default:
		fuzzFont(screen, input.rest());
		break;
	}
	return 0;
}
