// The Touche image decoder and program decoder over arbitrary bytes: the
// input is an image resource and, again, an episode program. Nothing may
// read or write out of bounds; every decoded walk names stored points.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/touche/resource.h"
#include "engines/touche/touche.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/touche/rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static ToucheFixture::Rig *rig = new ToucheFixture::Rig();
	Touche::ToucheEngine *e = rig->engine.get();

	std::vector<byte> out(4096);
	int w = 0, h = 0;
	if (Touche::decodeImage(data, size, out.data(), out.size(), w, h))
		fuzzCheck((size_t)w * h <= out.size());

	const size_t n = size < (size_t)Touche::kMaxProgramDataSize ? size : (size_t)Touche::kMaxProgramDataSize;
	memcpy(e->_programData, data, n);
	e->_programDataSize = n;
	e->res_decodeProgramData();
	for (uint i = 0; i < e->_programWalksTable.size(); ++i) {
		fuzzCheck(e->_programWalksTable[i].point1 < e->_programPointsTable.size());
		fuzzCheck(e->_programWalksTable[i].point2 < e->_programPointsTable.size());
	}
	for (int i = 0; i < 8; ++i)
		e->getTextPointer(i - 4);
	return 0;
}
