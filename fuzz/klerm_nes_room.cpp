// The Klerm NES room renderer over arbitrary bytes: the input is a room of
// the NES release (its header's offsets to the tile set and palette, the
// name table streams, the attributes and the mask columns), decoded with
// the common tiles and the room's tile set, then every strip drawn and
// masked, and an object's name-table, attribute and mask changes taken from
// the input's tail. A crash, a sanitizer report or a hang is wrong; a
// warning is a right answer to a bad room.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/klerm/gfx.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/nes_writer.h"
#include "test/support/byte_writer.h"

namespace {

// Set once the boot script has loaded the game's own room.
const int kRoomLoadedVar = 100;

struct OpenGdiNES : Klerm::GdiNES {
	explicit OpenGdiNES(Klerm::KlermEngine *e) : Klerm::GdiNES(e) {}
	using Klerm::GdiNES::decodeMask;
	using Klerm::GdiNES::drawStrip;
	using Klerm::GdiNES::prepareDrawBitmap;
};

void writeSeeds(const char *dir) {
	ByteWriter gfx;
	gfx.u8(1);
	for (int i = 0; i < 16; i++)
		gfx.u8(i * 3);
	for (int row = 0; row < 16; row++) {
		gfx.u8(0x80 | 4);
		for (int col = 0; col < 4; col++)
			gfx.u8(2 + (row + col) % 16);
	}
	ByteWriter room;
	const uint32 attrAt = 16 + (uint32)gfx.size();
	room.le16(0).le16(0).le16(4).le16(0).le16(0).le16(16).le16(attrAt).le16(attrAt + 66).raw(gfx.bytes());
	room.u8(0x80 | 64);
	for (int i = 0; i < 64; i++)
		room.u8(i * 5);
	room.u8(0x01);
	room.u8(1).u8(1);
	for (int row = 0; row < 16; row++)
		room.u8(0x81).u8(row);
	// The object's changes: two rows of two tiles, attribute bits, a mask.
	room.u8(0x82).u8(3).u8(4).u8(0x82).u8(5).u8(6).u8(0x1B).u8(0).u8(2).u8(0x0F).u8(0xF0).u8(1).u8(2).u8(3).u8(4);
	KlermFuzz::writeSeed(dir, "room", room.bytes());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::vector<byte> input(data, data + size);
	static const KlermFuzz::GameFiles files = [] {
		// Room 1 is loaded once an input: the harness runs the boot script
		// before the NES room, the kit again after it.
		KlermTest::Assembler boot;
		const KlermTest::Assembler::Label loaded = boot.jumpUnlessZero(kRoomLoadedVar);
		boot.loadRoom(1);
		boot.bind(loaded);
		boot.breakHere().stopObjectCode();
		KlermTest::Game game = KlermTarget::bootGame(boot);
		// The game's own room, whose mask buffer the NES strips draw into,
		// 32 rows high: the frame after the NES room draws it anew for every
		// input, and drawing the 128 rows of the NES room's height took a
		// fifth of the time. The NES strips' rows past the buffer are left
		// out, as in any room lower than they are. In raw strips, which draw
		// fastest; the room harnesses fuzz the codecs.
		KlermTest::Picture picture(320, 32);
		picture.codes = {KlermTest::kRaw};
		game.rooms.back() = KlermTest::pictureRoom(1, picture);
		game.numCostumes = 40;
		return KlermFuzz::GameFiles(game);
	}();
	return KlermFuzz::playOnKeptEngine(data, size,
	    [&](KlermTarget &t) { files.write(t); },
	    1,
	    [&](Klerm::KlermEngine *e) {
		    e->runBootscript();
		    e->_klermVars[kRoomLoadedVar] = 1;
		    e->_game.platform = Common::kPlatformNES;
		    std::vector<byte> patterns(64 * 16);
		    for (size_t i = 0; i < patterns.size(); i++)
			    patterns[i] = (byte)(i * 13);
		    for (int costume : {37, 38}) {
			    const std::vector<byte> tiles = KlermTest::nesTileResource(patterns);
			    memcpy(e->_res->createResource(Klerm::rtCostume, costume, (uint32)tiles.size()), tiles.data(), tiles.size());
		    }
		    e->initNESSpriteTiles();
		    byte *room = e->_res->createResource(Klerm::rtRoom, 2, (uint32)input.size());
		    if (!input.empty())
			    memcpy(room, input.data(), input.size());
		    e->_roomResource = 2;
		    OpenGdiNES gdi(e);
		    gdi.init();
		    memcpy(gdi._maskPlaneOffsets, e->_gdi->_maskPlaneOffsets, sizeof(gdi._maskPlaneOffsets));
		    gdi.roomChanged(2);
		    Klerm::VirtScreen vs = e->_virtScreens[Klerm::kMainVirtScreen];
		    vs.pitch = 8;
		    std::vector<byte> strip(8 * 128);
		    for (int s = -1; s < 66; s++) {
			    gdi.drawStrip(strip.data(), &vs, s < 0 ? 0 : s, 0, 32, 128, s, 0, 0);
			    gdi.decodeMask(s < 0 ? 0 : s, 0, 128, s, 2, 0, 0, false, 0);
		    }
		    // The input's last quarter as an object's image.
		    const byte *object = e->getResourceAddress(Klerm::rtRoom, 2);
		    if (object && input.size() >= 4) {
			    gdi._objectMode = true;
			    gdi.prepareDrawBitmap(object + input.size() * 3 / 4, &vs, 3, 16, 16, 16, 1, 2);
			    for (int s = 0; s < 2; s++)
				    gdi.drawStrip(strip.data(), &vs, 3 + s, 16, 16, 16, 1 + s, 0, 0);
		    }
		    // The game goes on in its own room.
		    e->_game.platform = Common::kPlatformPC;
		    e->_roomResource = 1;
	    });
}
