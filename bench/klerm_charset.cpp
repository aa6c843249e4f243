// Klerm text drawing: a talk line of 40 characters printed straight into
// the main screen by each charset renderer ("ns_per_char"): the classic
// 2-bit font, the version-3 and version-2 8 x 8 fonts, the NES tiles and a
// packed NUT font.

#include <benchmark/benchmark.h>

#include "engines/klerm/charset.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/charset_writer.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/text_room.h"

#include <string.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds synthetic fonts, starts a test room with them, and times one renderer, chosen by the
// benchmark argument, printing the same line over and over. Glyph data that the room does not
// supply is put into the engine in the switch, before the renderer that reads it is created. After
// that the renderers share one path through setColor and printChar.
const char kLine[] = "Look behind you, a three-headed monkey!";

enum Kind { kClassic, kV3, kV2, kNES, kNut };

// Glyphs with detail: 6 x 8 of 2-bit values in a pattern of their own.
KlermTest::Charset detailedFont(int bitsPerPixel) {
	KlermTest::Charset font;
	font.bitsPerPixel = bitsPerPixel;
	for (int ch = 32; ch < 127; ch++) {
		KlermTest::Glyph g;
		g.picture = KlermTest::Picture(6, 8);
		// The modulus keeps values within the depth: x = 1, y = 1, ch = 32 sums to 42, which gives
		// 2 at 2 bits and 0 at 1 bit.
		for (int y = 0; y < 8; y++)
			for (int x = 0; x < 6; x++)
				g.picture.at(x, y) = (byte)((x * 7 + y * 3 + ch) % (1 << bitsPerPixel));
		font.glyphs[ch] = g;
	}
	return font;
}

KlermTest::NutFont detailedNutFont() {
	KlermTest::NutFont font;
	font.glyphs.resize(128);
	for (int ch = 0; ch < 128; ch++) {
		KlermTest::Picture p(7, 10);
		for (int y = 0; y < 10; y++)
			for (int x = 0; x < 7; x++)
				p.at(x, y) = (byte)((x * 5 + y + ch) % 3);
		font.glyphs[ch] = {21, p};
	}
	return font;
}

void BM_PrintLine(benchmark::State &state) {
	const Kind kind = (Kind)state.range(0);
	// The count of 80 leaves room for costume 77, which the NES case creates.
	TextRoom room([](KlermTarget &t, KlermTest::Game &game) {
		game.charsets.push_back(detailedFont(2));
		game.numCostumes = 80;
		t.dir.writeFile("font0.nut", KlermTest::nutFont(detailedNutFont()));
	});
	if (!room.e) {
		state.SkipWithError(room.t.lastError().c_str());
		return;
	}
	Klerm::KlermEngine *e = room.e;
	// Declared after the room, so it is destroyed first, while the engine it was given still
	// exists.
	std::unique_ptr<Klerm::CharsetRenderer> r;
	switch (kind) {
	case kClassic:
		r.reset(new Klerm::CharsetRendererClassic(e));
		r->setCurID(1);
		break;
	// Charset 2 leaves the room's charset 1 alone, and must exist before setCurID selects it. The
	// braces keep later case labels from jumping over the initialised vector.
	case kV3: {
		std::vector<byte> v3 = KlermTest::v3CharsetResource(detailedFont(1));
		memcpy(e->_res->createResource(Klerm::rtCharset, 2, (uint32)v3.size()), v3.data(), v3.size());
		r.reset(new Klerm::CharsetRendererV3(e));
		r->setCurID(2);
		break;
	}
	case kV2:
		r.reset(new Klerm::CharsetRendererV2(e, Common::EN_ANY));
		break;
	case kNES: {
		// The first two bytes stay 0; the rest wrap at 256, so index 37 gives 259, stored as 3.
		std::vector<byte> map(2 + 96);
		for (size_t i = 2; i < map.size(); i++)
			map[i] = (byte)(i * 7);
		memcpy(e->_res->createResource(Klerm::rtCostume, 77, (uint32)map.size()), map.data(), map.size());
		for (size_t i = 0; i < sizeof(e->_nesTiles[1]); i++)
			e->_nesTiles[1][i] = (byte)(i * 37 + 11);
		r.reset(new Klerm::CharsetRendererNES(e));
		break;
	}
	case kNut:
		r.reset(new Klerm::CharsetRendererNut(e));
		r->setCurID(0);
		break;
	}
	r->setColor(7);
	const int length = (int)strlen(kLine);
	for (auto _ : state) {
		// Position and first-character flag are set again so that each pass starts from the same
		// state.
		r->_left = 8;
		r->_top = TextRoom::kMainTop + 40;
		r->_right = 319;
		r->_firstChar = true;
		for (int i = 0; i < length; i++)
			r->printChar((byte)kLine[i], true);
		benchmark::DoNotOptimize(room.vs->pixels);
	}
	state.counters["ns_per_char"] =
	    benchmark::Counter((double)length, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrintLine)
    ->Arg(kClassic)
    ->Arg(kV3)
    ->Arg(kV2)
    ->Arg(kNES)
    ->Arg(kNut)
    ->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
