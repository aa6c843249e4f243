// Movie text files over arbitrary bytes: the input is parsed as a ".trs"
// file, plain and in its encoded form, and every text it defines is looked
// up and drawn with a movie font into a frame, wrapped and centred. A
// fatal error is a right answer to a bad file; a crash, a sanitizer report
// or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/klerm/smush/smush_font.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/stack_game.h"

namespace {

void writeSeeds(const char *dir) {
	const std::string plain = "#title 12\r\nfirst line\r\n//goes on\r\n\r\n#13\r\nnext\r\n#14\r\nlast\r\n";
	KlermFuzz::writeSeed(dir, "plain", std::vector<uint8_t>(plain.begin(), plain.end()));
	std::vector<uint8_t> encoded = {'E', 'T', 'R', 'S'};
	encoded.resize(16, 0);
	for (char c : plain)
		encoded.push_back((uint8_t)c ^ 0xCC);
	KlermFuzz::writeSeed(dir, "encoded", encoded);
}

std::vector<byte> smallFont() {
	KlermTest::NutFont font;
	font.glyphs.resize(256);
	for (int c = 0; c < 256; c++) {
		KlermTest::Picture p(3 + c % 5, 6);
		for (size_t i = 0; i < p.pixels.size(); i++)
			p.pixels[i] = (byte)(i % 3 ? 1 : 0);
		font.glyphs[c] = {1, p};
	}
	return KlermTest::nutFont(font);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::vector<byte> file(data, data + size);
	static const std::vector<byte> fontFile = smallFont();
	return KlermFuzz::playOnKeptEngine(
	    data, size,
	    [&](KlermTarget &t) {
		    // The game and the font, made once.
		    static KlermFuzz::FolderFiles game;
		    game.write(t, [&] {
			    writeStackGame(t.dir, "ft", stackGame(KlermTest::StackAssembler().stopObjectCode(), 7));
			    t.dir.writeFile("klermfnt.nut", fontFile);
		    });
		    t.dir.writeFile("intro.trs", file);
	    },
	    1,
	    [&](Klerm::KlermEngine *e) {
		    // The font is the same for every input: read once for each
		    // engine, it cost a fifth of an input when read for each.
		    static std::unique_ptr<Klerm::SmushFont> font;
		    static Klerm::KlermEngine *fontEngine = nullptr;
		    if (!font || fontEngine != e) {
			    font.reset();
			    font.reset(new Klerm::SmushFont(e, "klermfnt.nut", false, false));
			    fontEngine = e;
		    }
		    Klerm::SmushFont &sf = *font;
		    std::vector<byte> frame(320 * 200);
		    for (bool encoded : {false, true}) {
			    std::unique_ptr<Klerm::StringResource> sr(Klerm::loadTextResource(e, "intro.trs", encoded));
			    if (!sr)
				    continue;
			    // The text of an id the file lacks, drawn once: most ids of an
			    // input are missing, and drawing their stand-in four times
			    // each was most of an input's time.
			    const char *missing = sr->get(-0x7FFFFFF0);
			    bool missingDrawn = false;
			    for (int id = 0; id < 64; id++) {
				    const char *text = sr->get(id);
				    if (text == missing) {
					    if (missingDrawn)
						    continue;
					    missingDrawn = true;
				    }
				    sf.drawString(text, frame.data(), 320, 200, id * 7 - 40, id * 3, id & 1);
				    sf.drawStringWrap(text, frame.data(), 320, 200, 300, 190, id, 320 - id, id & 2);
			    }
		    }
	    },
	    "ft");
}
