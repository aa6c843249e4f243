// A Queen room's luminance files over arbitrary bytes: the input's first
// two bytes (big-endian) give the length of the mask ("ROOM1.MSK"), which
// follows; the rest is the luminance table ("ROOM1.LUM"). The room is
// loaded and the luminance looked up with Joe at points over the room and
// beyond its edges, then the palette is shown. Whatever the files hold,
// nothing is read outside them and only the colours the luminance changes
// (144 to 159) are marked for the screen.
//
//   QUEEN_DYNALUM_SEEDS=<dir> fuzz_queen_dynalum -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/queen/display.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "fuzz/queen_fuzz_world.h"
#include "test/support/byte_writer.h"

namespace {

// The resources and the display, all the luminance needs of the engine.
class DisplayRig : public Queen::QueenEngine {
public:
	explicit DisplayRig(OSystem *system) : Queen::QueenEngine(system) {
		_resource = new Queen::Resource();
		_display = new Queen::Display(this, system);
	}
};

void writeSeeds(const char *dir) {
	// The bottom row of the mask names luminance 1, the rest 0: one step
	// brighter in red, one darker in green.
	std::vector<byte> mask(160 * 38, 0);
	for (int x = 0; x < 160; ++x)
		mask[37 * 160 + x] = 1;
	ByteWriter w;
	w.be16((unsigned)mask.size()).raw(mask).raw(std::vector<byte>({ 0, 0, 0, 2, 0xFF, 0 }));
	writeSeedFile(dir, "bottom_row", w.bytes());
	// A mask of every luminance over a table of 256 entries.
	std::vector<byte> all(160 * 38);
	for (size_t i = 0; i < all.size(); ++i)
		all[i] = (byte)(i * 7);
	std::vector<byte> lum(256 * 3);
	for (size_t i = 0; i < lum.size(); ++i)
		lum[i] = (byte)(i % 9 - 4);
	ByteWriter v;
	v.be16((unsigned)all.size()).raw(all).raw(lum);
	writeSeedFile(dir, "every_level", v.bytes());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("QUEEN_DYNALUM_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	QueenFuzzSystem &system = queenFuzzSystem();
	FuzzInput input(data, size);
	const std::vector<byte> mask = input.front(input.frontBE16());
	const std::vector<byte> lum = input.rest();
	queenFuzzGame().writeDataFile({ { "ROOM1.MSK", mask }, { "ROOM1.LUM", lum } });
	DisplayRig rig(&system);
	Queen::Display *d = rig.display();
	d->loadRoomPicture("ROOM1", 1);
	d->dynalumInit("ROOM1", 1);
	d->update();
	for (int16 y = -8; y < 220; y += 13) {
		for (int16 x = -8; x < 700; x += 37) {
			d->dynalumUpdate(x, y);
			fuzzCheck(d->dirtyColourMin() >= 144 && d->dirtyColourMax() <= 159);
		}
	}
	d->update();
	return 0;
}
