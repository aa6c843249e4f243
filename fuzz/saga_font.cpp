// A Saga font over arbitrary bytes: the input is font 0 of the kit's demo
// (its header, glyph tables and bitmap), started once, read into a font set
// of its own as the game reads its fonts at its start. Text of every byte is
// then measured, wrapped and drawn in every style, at the edges of the
// screen and past them. A font the game cannot use rightly ends it with a
// fatal error, so the inputs play in a reused child (fuzz/fork_kit.h); a
// crash, a sanitizer report or a hang is a finding, and so is a glyph drawn
// outside the surface.
//
//   ZZ_WRITE_SEEDS=<dir> fuzz_saga_font -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "engines/saga/font.h"
#include "engines/saga/saga.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "graphics/surface.h"
#include "test/engines/saga/font_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/resource_writer.h"
#include "test/engines/saga/saga_rig.h"

namespace {

using namespace SagaFixture;

// Every byte but 0, in order, and a line of words to wrap.
std::string everyCharacter() {
	std::string s;
	for (int c = 1; c < 256; ++c)
		s += (char)c;
	return s;
}

void writeSeeds(const char *dir) {
	writeSeedFile(dir, "small", fontBytes(smallFont(), false));
	FontSpec wide;
	wide.glyphHeight = 9;
	wide.glyphWidth = 16;
	wide.glyphs['!'] = { { "#", "#", "#", "#", "#", "#", ".", "#", "." }, 2 };
	wide.glyphs['W'] = { std::vector<std::string>(9, "#..#..#..#..#.#"), 16 };
	wide.glyphs[' '] = { {}, 4 };
	writeSeedFile(dir, "wide_from_byte_0", fontBytes(wide, false));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("ZZ_WRITE_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// The demo runs once; each input becomes its first font, read afresh
	// into a font set of its own, as the game does at its start.
	static SagaFixture::SagaRig *rig = SagaFuzz::startedDemoRig();
	static Saga::SagaEngine *engine = static_cast<Saga::SagaEngine *>(rig->driver().engine());
	static SagaFuzz::ResourceSwap *firstFont = new SagaFuzz::ResourceSwap(*rig,
		engine->_resource->findContext(Saga::kFileTypeResources, 0), (uint32)engine->getFontDescription(0));
	return ForkFuzz::runInReusedChild(1, [&] {
		SagaFixture::sagaSystem().setQuitHook(ForkFuzz::publishCounters);
		firstFont->put(data, size);
		Saga::Font font(engine);
		Graphics::Surface screen;
		screen.create(320, 200, 1);
		const std::string text = everyCharacter();
		const std::string words = "WAW !A B? AB  BA A\nB";
		const int styles[] = { Saga::kFontNormal, Saga::kFontOutline, Saga::kFontShadow, Saga::kFontBold,
			                   Saga::kFontCentered | Saga::kFontOutline, Saga::kFontDontmap | Saga::kFontShadow };
		for (int flags : styles) {
			font.textWidth(0, text.c_str(), text.size(), flags);
			font.wrappedHeight(0, words.c_str(), 60, flags);
			for (const Common::Point &at : { Common::Point(0, 0), Common::Point(300, 190), Common::Point(-20, -5),
				                              Common::Point(319, 199), Common::Point(400, 300) })
				font.drawText(0, screen, text.c_str(), at, 5, 9, flags);
			font.drawTextInRect(0, screen, words.c_str(), Common::Rect(10, 10, 70, 60), 3, 4, flags);
			font.drawTextInRect(0, screen, words.c_str(), Common::Rect(300, 180, 330, 220), 3, 4, flags);
		}
		screen.free();
	}, data, size);
}
