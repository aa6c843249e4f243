#include "test/engines/gob/program_fixture.h"

#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/stk_writer.h"
#include "test/engines/gob/tot_writer.h"

namespace GobFixture {

Bytes rampPalette() {
	Bytes p;
	for (int i = 0; i < 256; i++) {
		p.push_back((byte)(i / 4));
		p.push_back((byte)(63 - i / 4));
		p.push_back((byte)(i % 64));
	}
	return p;
}

namespace {

Bytes fillRect(int16 x, int16 y, int16 w, int16 h, int16 color) {
	return cmd(3, 3, { w16(101), val(x), val(y), val(w), val(h), val(color) });
}

} // End of anonymous namespace

void writeProgramGame(const TempDir &dir) {
	// Bands of colour with a finer pattern inside, not a flat screen.
	Bytes logo(320 * 200);
	for (size_t i = 0; i < logo.size(); i++)
		logo[i] = (byte)((i % 320) / 20 + (i / 320) / 25 * 16 + ((i % 320) * 7 + (i / 320) * 3) % 5);
	TotFile intro;
	intro.script = block({
		fillRect(40, 40, 80, 50, 200),
		fillRect(180, 100, 100, 60, 60),
		fillRect(140, 20, 30, 160, 120),
		cmd(1, 4, { w16(30000) }),
	});
	StkArchive stk;
	stk.entries.push_back({ "intro.tot", writeTot(intro), false });
	dir.writeFile("intro.stk", writeStk(stk));
	dir.writeFile("gob.lic", Bytes());
	dir.writeFile("coktel.clt", rampPalette());
	dir.writeFile("coktel.ims", lzssSpriteV1(logo));
}

} // End of namespace GobFixture
