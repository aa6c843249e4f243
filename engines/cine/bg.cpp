/*
 * Loads backgrounds and collision pages from part bundle entries into the engine's pages. A load
 * stores the name first, then a BackgroundData reads the entry, checks its size against its form
 * and unpacks the pixels; its buffer goes when the object leaves scope. A 256-colour entry starts
 * with the big-endian word 8, and any other entry is taken as 16-colour planes. An entry that is
 * absent or too short leaves the target page as it was.
 */
#include "engines/cine/bg.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/pal.h"
#include "engines/cine/part.h"

#include <string.h>

namespace Cine {

char backgroundNames[9][kBackgroundNameSize];
char *const currentCtName = backgroundNames[kCollisionSlot];

namespace {

// A background entry read whole, or nothing when the bundle lacks it or
// it is too short for its form.
struct BackgroundData {
	byte *data;
	uint32 size;

	explicit BackgroundData(const char *name) : data(0), size(0) {
		const int16 index = findBundleEntry(name);
		if (index < 0) {
			warning("Background %s is not in the part bundle", name);
			return;
		}
		data = readBundleEntry(index);
		size = data ? bundleEntryTable[index].unpackedSize : 0;
	}
	~BackgroundData() { delete[] data; }

	// The size test comes first, so that an empty or one-byte entry is never read as a word.
	bool is256() const { return size >= 2 && READ_BE_UINT16(data) == kBackgroundMode256; }
	// Whether the entry holds its image.
	bool whole(const char *name) const {
		if (!data)
			return false;
		// For the 16-colour form this is 34 + 32000 = 32034 bytes, so an entry of 32033 bytes is
		// refused.
		const uint32 needed = is256() ? kPixels256Offset + kPageSize : kPlanes16Offset + kPlanarPageBytes;
		if (size < needed) {
			warning("Background %s holds %u of its %u bytes", name, size, needed);
			return false;
		}
		return true;
	}
	// The pixels of either form into a page.
	void pixelsInto(byte *page) const {
		if (is256()) {
			memcpy(page, data + kPixels256Offset, kPageSize);
		} else {
			clearPage(page);
			convertPlanar4(page, data + kPlanes16Offset, 160, kScreenHeight);
		}
	}
};

void setName(int slot, const char *name) {
	// A restore loads the background under its own stored name.
	if (name == backgroundNames[slot])
		return;
	// Names longer than 14 characters are cut, and the last byte is set because strncpy adds no
	// terminator then.
	strncpy(backgroundNames[slot], name, kBackgroundNameSize - 1);
	backgroundNames[slot][kBackgroundNameSize - 1] = 0;
}

} // End of anonymous namespace

int loadBg(const char *name) {
	setName(0, name);
	BackgroundData bg(name);
	if (!bg.whole(name))
		return 0;
	// Palette and colour mode change only after the size check, so a failed load keeps the old
	// picture with its old colours.
	if (bg.is256()) {
		memcpy(palette256, bg.data + kPalette256Offset, sizeof(palette256));
		colorMode256 = 1;
	} else {
		colorMode256 = 0;
		for (int i = 0; i < 16; ++i)
			backgroundPalette[i] = READ_BE_UINT16(bg.data + kPalette16Offset + 2 * i);
		selectRelatedPalette(name);
	}
	bg.pixelsInto(backgroundPage);
	return 0;
}

void addBackground(const char *name, uint16 slot) {
	if (slot < 1 || slot >= kCollisionSlot) {
		warning("addBackground: slot %d is not an additional background", slot);
		return;
	}
	setName(slot, name);
	BackgroundData bg(name);
	if (!bg.whole(name))
		return;
	// The old page is released only once its successor has been read whole.
	delete[] backgroundSlots[slot];
	backgroundSlots[slot] = new byte[kPageSize];
	bg.pixelsInto(backgroundSlots[slot]);
}

int loadCt(const char *name) {
	setName(kCollisionSlot, name);
	// Operation Stealth keeps its collision page in the background forms; the other game needs a
	// .NEO entry with planes from byte 128.
	if (g_cine->getGameType() == GType_OS) {
		BackgroundData ct(name);
		if (ct.whole(name))
			ct.pixelsInto(collisionPage);
		return 0;
	}
	selectRelatedPalette(name);
	if (!strstr(name, ".NEO"))
		error("Assertion failed strstr(ctName, \".NEO\") (%s, %d)", "engines/cine/bg", 60);
	BackgroundData ct(name);
	if (!ct.data)
		return 0;
	if (ct.size < kNeoPlanesOffset + kPlanarPageBytes) {
		warning("Collision page %s holds %u bytes", name, ct.size);
		return 0;
	}
	convertPlanar4(collisionPage, ct.data + kNeoPlanesOffset, 160, kScreenHeight);
	return 0;
}

void releaseAdditionalBackgrounds() {
	for (int i = 1; i < kCollisionSlot; ++i) {
		// The null pointer makes a second call harmless and lets addBackground delete the slot
		// again.
		delete[] backgroundSlots[i];
		backgroundSlots[i] = 0;
		backgroundNames[i][0] = 0;
	}
}

} // End of namespace Cine
