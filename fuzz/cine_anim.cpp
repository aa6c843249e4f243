// The Cine animation and background loaders over arbitrary bytes: the
// input is one part bundle entry read as every kind of animation (.ANI,
// .MSK, .SEQ, .SPL and, with its tag, .SET) and as a background and a
// collision page; the frames are then drawn through objects, rebuilt as a
// restore does, and played as movement data. Nothing may read or write
// out of bounds.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "engines/cine/anim.h"
#include "engines/cine/bg.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

namespace {

const char *const kNames[] = { "F.ANI", "F.MSK", "F.SEQ", "F.SPL", "F.SET" };

// The slots the loaders would take: a game whose table overflows ends,
// as the unit tests show; such inputs are not loaded here.
uint32 slotsNeeded(const std::vector<byte> &b) {
	uint32 frames = 0;
	if (b.size() >= 22) {
		const uint32 frameBytes = (uint32)((b[4] << 8) | b[5]) * (uint32)((b[6] << 8) | b[7]);
		const uint32 count = (b[14] << 8) | b[15];
		// Frames without pixels take their slots all the same.
		frames = frameBytes ? std::min<uint32>(count, (uint32)(b.size() - 22) / frameBytes) : count;
	}
	const uint32 setEntries = b.size() >= 6 ? ((b[4] << 8) | b[5]) : 0;
	return 2 * frames + 2 + setEntries;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static CineFixture::Rig *rig = new CineFixture::Rig(Cine::GType_FW, Common::kPlatformAmiga, Common::EN_ANY, 0, &fuzzSystem());
	if (size > 4096)
		return 0;
	const std::vector<byte> bytes(data, data + size);
	std::vector<byte> set = bytes;
	if (set.size() < 6)
		set.resize(6, 0);
	memcpy(set.data(), "SET", 3);
	CineFixture::Bundle part;
	for (const char *name : kNames)
		part.entries.push_back(CineFixture::plainEntry(name, strcmp(name, "F.SET") ? bytes : set));
	part.entries.push_back(CineFixture::plainEntry("F.PI1", bytes));
	part.entries.push_back(CineFixture::plainEntry("F.NEO", bytes));
	rig->game->writeFile("FUZZPART", CineFixture::bundleBytes(part));
	Cine::loadPart("FUZZPART");

	Cine::resetAnimDataTable();
	if (slotsNeeded(bytes) > 200)
		return 0;
	for (const char *name : kNames)
		Cine::loadResource(name);
	Cine::loadAbs("F.SET", 200);
	Cine::loadAbs("F.SEQ", 254);
	Cine::loadBg("F.PI1");
	Cine::loadCt("F.NEO");

	// Every filled slot drawn through an object, as sprite, shape and cut.
	Cine::freeOverlayList();
	for (int i = 0; i < 8; ++i) {
		Cine::ObjectEntry &o = Cine::objectTable[i];
		o.frame = (int16)(i * 2);
		o.x = (int16)(i * 37 - 20);
		o.y = (int16)(i * 23 - 10);
		o.order = (uint16)i;
		strcpy(o.name, "x");
		Cine::addOverlay(i, i % 3 == 0 ? Cine::kOverlayMask : (i % 3 == 1 ? Cine::kOverlaySprite : Cine::kOverlayFilled));
	}
	Cine::composeFrame();
	fuzzCheck(Cine::objectUnderCursor(100, 100) < Cine::NUM_MAX_OBJECT);
	Cine::addToBGList(1, false);
	Cine::addFilledIncrust(2, false);

	// The movement of a sequence over each slot's bytes.
	Cine::resetSeqList();
	for (int slot = 0; slot < 4; ++slot)
		Cine::addSeqListElement(3, 0, 0, (int16)slot, 255, 0, 0, 0, 0);
	Cine::globalVars[Cine::kTargetXVar] = 300;
	Cine::globalVars[Cine::kTargetYVar] = 190;
	bool movable = true;
	for (int slot = 0; slot < 4; ++slot) {
		// An empty direction sequence ends the game; such data is not run.
		const Cine::AnimDataEntry &a = Cine::animDataTable[slot];
		for (int d = 0; a.ptr1 && a.dataSize >= 24 && d < 8; ++d) {
			const uint32 seq = (a.ptr1[8 + 2 * d] << 8) | a.ptr1[9 + 2 * d];
			if (seq < a.dataSize && a.ptr1[seq] == 0)
				movable = false;
		}
	}
	if (movable)
		Cine::processSeqList();
	Cine::resetSeqList();

	// A restore's rebuild of every recorded slot.
	for (int i = 0; i < Cine::NUM_MAX_ANIMDATA; ++i) {
		Cine::AnimDataEntry &a = Cine::animDataTable[i];
		if (a.bundleIndex == -1)
			continue;
		delete[] a.ptr1;
		delete[] a.maskData;
		a.ptr1 = a.maskData = nullptr;
		a.dataSize = 0;
		a.reloadFlag = true;
	}
	Cine::loadResourcesFromSave();
	Cine::freeOverlayList();
	Cine::resetAnimDataTable();
	Cine::exitRequested = 0;
	return 0;
}
