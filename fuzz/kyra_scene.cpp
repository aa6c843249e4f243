// Kyra's room files over arbitrary data: the first byte picks what the rest
// of the input stands for (its value modulo 8):
//   0-5  a room's animation file (".DAT"): loaded, its sprites cut from the
//        room picture, its animations set up and run for a few seconds of
//        game time;
//   6    a palette file, loaded into a palette and shown;
//   7    the item heights "_ITEM_HT.DAT", loaded with the item shapes.
// The two short readers get a byte value each: the item shapes they are
// loaded with cost more than a whole room.
// A file the game cannot use rightly ends it with a fatal error, so the
// inputs play in a reused child (fuzz/fork_kit.h) of one engine; a crash,
// a sanitizer report or a hang is a finding.
//
//   ZZ_WRITE_SEEDS=<dir> fuzz_kyra_scene -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/kyra/screen.h"
#include "engines/kyra/sprites.h"
#include "fuzz/fork_kit.h"
#include "fuzz/kyra_fuzz_engine.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/room_dat_writer.h"

namespace {

enum Part { kRoomDat = 0, kPalette = 6, kItemHeights = 7 };

std::vector<byte> seedOf(Part part, const std::vector<byte> &bytes) {
	std::vector<byte> seed(1, (byte)part);
	seed.insert(seed.end(), bytes.begin(), bytes.end());
	return seed;
}

void writeSeeds(const char *dir) {
	RoomDatWriter dat;
	dat.sprites = { { 0, 2, 10, 3, 24 }, { 1, 10, 40, 2, 16 }, { 49, 20, 100, 2, 16 } };
	RoomDatWriter::Anim a;
	a.x = 100;
	a.y = 50;
	a.sortY = 40;
	a.commands = { 0xFF88, 0, 0, 100, 50,  // image 0 at (100, 50)
	               0xFF8A, 5,              // delay
	               0xFF8E, 3,              // a loop of three
	               0xFF91, 1,              // image 1 mirrored at the anim's place
	               0xFF92, 4,              // x += 4
	               0xFF8C,                 // wait
	               0xFF8F,                 // loop end
	               0xFF99, 0xFF90, 1,      // layer on, image 1 at the anim's place
	               0xFF96, 1 };            // stop
	dat.anims.push_back(a);
	RoomDatWriter::Anim b = a;
	b.layered = 1;
	b.commands = { 0xFF88, 49, 0, 20, 30, 0xFF8C, 0xFF8B };  // then restart
	dat.anims.push_back(b);
	dat.entries[1] = { 200, 120 };
	writeSeedFile(dir, "room_dat", seedOf(kRoomDat, dat.bytes()));
	std::vector<byte> palette(768);
	for (size_t i = 0; i < palette.size(); ++i)
		palette[i] = (byte)(i * 7 % 64);
	writeSeedFile(dir, "palette", seedOf(kPalette, palette));
	std::vector<byte> heights(107);
	for (size_t i = 0; i < heights.size(); ++i)
		heights[i] = (byte)(8 + i % 9);
	writeSeedFile(dir, "item_heights", seedOf(kItemHeights, heights));
}

void playRoomDat(Kyra::KyraEngine &engine) {
	Kyra::Sprites &sprites = *engine.sprites();
	static const std::vector<byte> room = roomPicture(55);
	engine.screen()->setAnimBlockPtr(3750);
	memcpy(engine.screen()->getPagePtr(3), room.data(), room.size());
	Kyra::RoomEntry entries[4];
	sprites.loadDat("FUZZ.DAT", entries);
	sprites.loadSceneShapes();
	sprites.setupSceneAnims();
	for (int frame = 0; frame < 40; ++frame) {
		fuzzSystem().advanceMillis(70);
		sprites.updateSceneAnims();
	}
	sprites.freeSceneShapes();
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("ZZ_WRITE_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	Kyra::KyraEngine &engine = kyraFuzzEngine();
	return ForkFuzz::runInReusedChild(1, [&] {
		fuzzSystem().setQuitHook(ForkFuzz::publishCounters);
		// The pages the readers draw on and cut shapes from start clear, as
		// an earlier input's pictures would make this one's work its own.
		engine.screen()->clearPage(2);
		engine.screen()->clearPage(3);
		const std::vector<byte> file(data + 1, data + size);
		switch (data[0] % 8) {
		default:
			kyraFuzzGameDir().writeFile("FUZZ.DAT", file);
			playRoomDat(engine);
			break;
		case kPalette: {
			kyraFuzzGameDir().writeFile("FUZZ.COL", file);
			uint8 *palette = engine.screen()->getPalette(1);
			engine.screen()->loadPalette("FUZZ.COL", palette);
			engine.screen()->setScreenPalette(palette);
			break;
		}
		case kItemHeights:
			kyraFuzzGameDir().writeFile("_ITEM_HT.DAT", file);
			engine.loadItems();
			break;
		}
	}, data, size);
}
