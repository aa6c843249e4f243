// NUT fonts over arbitrary bytes: the input is a font file, which the
// version-8 font loader reads; every glyph is then measured and drawn. A
// fatal error is a right answer to a bad font; a crash, a sanitizer report
// or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "engines/klerm/nut_renderer.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/nut_font_writer.h"

namespace {

void writeSeeds(const char *dir) {
	KlermTest::NutFont font;
	font.glyphs.resize(4);
	const int codecs[4] = {21, 44, 1, 21};
	for (int i = 0; i < 4; i++) {
		KlermTest::Picture p(3 + i, 4);
		for (int y = 0; y < p.height; y++)
			for (int x = 0; x < p.width; x++)
				p.at(x, y) = (byte)((x * 3 + y + i) % 4);
		font.glyphs[i] = {codecs[i], p};
	}
	KlermFuzz::writeSeed(dir, "four_glyphs", KlermTest::nutFont(font));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::runInReusedChild(data, size, [&] {
		Klerm::DetectorResult result =
		    KlermTarget::unstartedGame("comi", Klerm::GID_CMI, 8, 0, Common::kPlatformWindows);
		TestSystem system;
		TempGameDir dir;
		dir.writeFile("font0.nut", std::vector<byte>(data, data + size));
		std::unique_ptr<Klerm::KlermEngine> engine(new Klerm::KlermEngine_v8(&system, result));
		Klerm::NutRenderer font(engine.get(), "font0.nut");
		std::vector<byte> surface(64 * 48);
		for (int c = 0; c < font.getNumChars(); c++) {
			font.getCharWidth(c);
			font.getCharHeight(c);
			font.drawGlyph(surface.data(), 64, 64, 48, c, c % 70 - 10, c % 50 - 5, 7);
		}
	});
}
