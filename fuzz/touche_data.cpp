// The Touche loaders over arbitrary bytes: an image resource through the
// decoder, an episode program through the table decoder, and a whole data
// file whose offset tables and resources every loader reads (the input's
// parts: test/engines/touche/fuzz_seeds.h). Nothing may read or write out
// of bounds; every decoded walk names stored points.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/touche/resource.h"
#include "engines/touche/touche.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/touche_fuzz_rig.h"
#include "test/engines/touche/fuzz_seeds.h"
#include "test/engines/touche/rig.h"
#include "test/support/temp_dir.h"

namespace {

void decodeProgram(Touche::ToucheEngine *e, const std::vector<byte> &program) {
	const size_t n = program.size() < (size_t)Touche::kMaxProgramDataSize ? program.size() : (size_t)Touche::kMaxProgramDataSize;
	if (n)
		memcpy(e->_programData, program.data(), n);
	e->_programDataSize = n;
	e->res_decodeProgramData();
	// Every walk names stored points: a bad one is kept, locked onto point 0.
	for (uint i = 0; i < e->_programWalksTable.size(); ++i) {
		fuzzCheck((e->_programWalksTable[i].point1 & 0x0FFF) < e->_programPointsTable.size());
		fuzzCheck((e->_programWalksTable[i].point2 & 0x0FFF) < e->_programPointsTable.size());
	}
	for (int i = 0; i < 8; ++i)
		e->getTextPointer(i - 4);
}

void loadEverything(ToucheFixture::Rig &rig, const std::vector<byte> &dataFile) {
	Touche::ToucheEngine *e = rig.engine.get();
	e->res_closeArchive();
	rig.game->writeFile("touche.dat", dataFile);
	e->res_openArchive();
	for (int type = 0; type < Touche::kResourceTypeCount; ++type) {
		uint32 size;
		e->res_getDataOffset(type, 0, &size);
		e->res_getDataOffset(type, 1, &size);
	}
	e->res_loadRoom(1);
	e->res_loadSprite(0, 0);
	e->res_loadSequence(0, 0);
	e->res_loadImage(1, e->_objectData);
	e->res_loadProgram(90);
	fuzzCheck(e->_programDataSize <= (uint32)Touche::kMaxProgramDataSize);
	e->copyRoomToOffscreen();
	e->redrawBackgroundRegions();
	e->updateRoomRegions();
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ToucheFixture::Rig &rig = toucheFuzzRig(kFixtureGame);
	Touche::ToucheEngine *e = rig.engine.get();
	FuzzInput input(data, size);
	const std::vector<byte> image = input.front(input.frontBE16());
	const std::vector<byte> program = input.front(input.frontBE16());
	const std::vector<byte> dataFile = input.rest();

	std::vector<byte> out(4096);
	int w = 0, h = 0;
	if (Touche::decodeImage(image.data(), image.size(), out.data(), out.size(), w, h))
		fuzzCheck(w >= 0 && h >= 0 && (size_t)w * h <= out.size());

	decodeProgram(e, program);
	if (!dataFile.empty())
		loadEverything(rig, dataFile);
	return 0;
}
