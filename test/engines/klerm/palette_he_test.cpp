// The palette slots of the HE 99 games: the screen's palette is slot 1,
// slot 0 the base it darkens from; the scripts' slot operations and the
// nearest colours.

#include <gtest/gtest.h>

#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/wiz_writer.h"

#include <algorithm>
#include <functional>
#include <string.h>
#include <vector>

using namespace Klerm;

namespace {

struct PaletteRig : HEImageRig {
	PaletteRig() : HEImageRig(99) {}
	KlermEngine_v99he &e99() { return (KlermEngine_v99he &)*e; }
	const byte *slot(int n) { return e99().getHEPalette(n); }
};

} // namespace

TEST(KlermHEPalettes, LoadingAPaletteKeepsTheSystemsWhitesAndCopiesSlotZero) {
	PaletteRig rig;
	std::vector<byte> pal(768);
	for (int i = 0; i < 768; i++)
		pal[i] = (byte)(i % 200);
	pal[20 * 3] = 255, pal[20 * 3 + 1] = 253, pal[20 * 3 + 2] = 252;
	pal[15 * 3] = pal[15 * 3 + 1] = pal[15 * 3 + 2] = 255;
	rig.e99().setPalColor(20, 1, 2, 3);
	rig.e->setPaletteFromPtr(pal.data(), 256);
	EXPECT_EQ(1, rig.slot(1)[20 * 3]); // left as it was
	EXPECT_EQ(255, rig.slot(1)[15 * 3]);
	EXPECT_EQ(pal[100 * 3], rig.slot(1)[100 * 3]);
	EXPECT_EQ(0, memcmp(rig.e99()._hePalettes, rig.slot(1), 768));
	// The screen gets slot 1.
	rig.e->updatePalette();
	EXPECT_EQ(pal[100 * 3 + 1], rig.system.palette()[100 * 4 + 1]);
	// Darkening starts from slot 0: 255 keeps it, 510 doubles red up to
	// 255, 0 clears green; a range past the palette is kept to it.
	rig.e->darkenPalette(510, 0, 255, 0, 300);
	EXPECT_EQ(std::min(255, pal[100 * 3] * 2), rig.slot(1)[100 * 3]);
	EXPECT_EQ(0, rig.slot(1)[100 * 3 + 1]);
	EXPECT_EQ(pal[100 * 3 + 2], rig.slot(1)[100 * 3 + 2]);
	rig.e->darkenPalette(255, 255, 255, 0, 255);
	EXPECT_EQ(0, memcmp(rig.e99()._hePalettes, rig.slot(1), 768));
	rig.e->darkenPalette(255, 255, 255, -40, 5);
	rig.e->darkenPalette(255, 255, 255, 9, 3);
}

// Darkening a range that lies wholly outside the palette changes no colour:
// the edge colours 0 and 255 keep theirs and nothing is sent again.
TEST(KlermHEPalettes, DarkeningARangeOutsideThePaletteChangesNoColour) {
	PaletteRig rig;
	std::vector<byte> pal(768, 100);
	rig.e->setPaletteFromPtr(pal.data(), 256);
	rig.e->updatePalette();
	const struct {
		int start, end;
	} ranges[] = {{256, 300}, {300, 400}, {-40, -5}};
	for (const auto &r : ranges) {
		rig.e->darkenPalette(0, 0, 0, r.start, r.end);
		EXPECT_EQ(100, rig.slot(1)[0]) << r.start << ".." << r.end;
		EXPECT_EQ(100, rig.slot(1)[255 * 3]) << r.start << ".." << r.end;
		EXPECT_EQ(-1, rig.e->_paletteDirtyLast) << r.start << ".." << r.end;
	}
}

TEST(KlermHEPalettes, SlotOperations) {
	PaletteRig rig;
	KlermEngine_v99he &e = rig.e99();
	e.setHEPaletteColor(2, 3, 10, 10, 1);
	e.setHEPaletteColor(2, 7, 10, 10, 99);
	// The first exact match wins whatever its blue; blue is not compared.
	EXPECT_EQ(3, e.getHEPaletteSimilarColor(2, 10, 10, 0, 255));
	EXPECT_EQ(7, e.getHEPaletteSimilarColor(2, 10, 10, 4, 255));
	EXPECT_EQ(9, e.getHEPaletteSimilarColor(2, 10, 10, 9, 8));
	EXPECT_EQ(10, e.getHEPaletteColorComponent(2, 3, 0));
	EXPECT_EQ(1, e.getHEPaletteColorComponent(2, 3, 5));
	EXPECT_EQ(1, e.getHEPaletteColorComponent(2, 3, -1));
	std::vector<byte> before(rig.slot(2), rig.slot(2) + 1024);
	e.copyHEPalette(2, 2);
	EXPECT_EQ(0, memcmp(before.data(), rig.slot(2), 1024));
	e.copyHEPalette(3, 2);
	EXPECT_EQ(0, memcmp(before.data(), rig.slot(3), 1024));
	e.restoreHEPalette(3);
	EXPECT_EQ(0, memcmp(rig.slot(1), rig.slot(3), 1024));
	e.setPalColor(40, 5, 6, 7);
	e.copyHEPaletteColor(4, 50, 40);
	EXPECT_EQ(6, rig.slot(4)[50 * 3 + 1]);
	EXPECT_EQ(40, e.getHEPaletteColor(4, 50));
	// An image's palette into a slot; drawing goes through slot 1's table.
	KlermTest::WizImage img{KlermTest::Picture(1, 1)};
	img.palette.assign(768, 77);
	const int n = rig.addImage(img.bytes());
	e.setHEPaletteFromImage(5, n, 0);
	EXPECT_EQ(77, rig.slot(5)[300]);
	EXPECT_EQ(rig.slot(1) + 768, e.wizColorTable(0));
	EXPECT_EQ(rig.slot(5) + 768, e.wizColorTable(5));
}

TEST(KlermHEPalettesDeathTest, BadSlotsAndColoursStopTheGame) {
	PaletteRig rig;
	EXPECT_DEATH(rig.e99().copyPalColor(256, 0), "copyPalColor: invalid values, 256, 0");
	EXPECT_DEATH(rig.e99().setHEPaletteColor(9, 0, 0, 0, 0), "palette 9 is out of bounds");
	EXPECT_DEATH(rig.e99().copyHEPalette(0, 1), "dstPalSlot");
}

TEST(KlermHEPalettesDeathTest, EachRefusedValueOrMissingBlockIsNamed) {
	PaletteRig rig;
	KlermEngine_v99he &e = rig.e99();
	const int noPalette = rig.addImage(KlermTest::WizImage(KlermTest::Picture(2, 2)).bytes());
	const int last = e._numPalettes;
	const struct {
		std::function<void()> call;
		const char *message;
	} rows[] = {
	    {[&] { e.getHEPaletteColor(1, 256); }, "palette slot 256 is out of bounds \\(0,255\\)"},
	    {[&] { e.getHEPaletteColorComponent(1, -1, 0); }, "palette slot -1 is out of bounds"},
	    {[&] { e.getHEPaletteSimilarColor(1, 0, 0, -1, 5); }, "start palette slot -1 is out of bounds"},
	    {[&] { e.getHEPaletteSimilarColor(1, 0, 0, 0, 256); }, "pend alette slot 256 is out of bounds"},
	    {[&] { e.restoreHEPalette(last + 1); }, "palette [0-9]+ is out of bounds"},
	    {[&] { e.copyHEPalette(1, last + 1); }, "srcPalSlot >= 1 && srcPalSlot <= _numPalettes"},
	    {[&] { e.getHEPalette(last + 1); }, "palSlot >= 1 && palSlot <= _numPalettes"},
	    {[&] { e.setHEPaletteFromImage(1, e._res->num[rtImage], 0); }, "Assertion failed data"},
	    {[&] { e.setHEPaletteFromImage(1, noPalette, 0); }, "Assertion failed rgbs"},
	    {[&] { e.setHEPaletteFromCostume(1, 0); }, "Assertion failed data"},
	    {[&] { e.setHEPaletteFromRoom(1, 0, 0); }, "Assertion failed data"},
	};
	for (const auto &row : rows)
		EXPECT_DEATH(row.call(), row.message) << row.message;
}

// A missing source is a failed assertion: its condition, then the source
// file and line in parentheses, like every other one.
TEST(KlermHEPalettesDeathTest, MissingPaletteSourcesFailAssertionsWithFileAndLine) {
	PaletteRig rig;
	KlermEngine_v99he &e = rig.e99();
	const int noPalette = rig.addImage(KlermTest::WizImage(KlermTest::Picture(2, 2)).bytes());
	const struct {
		std::function<void()> call;
		const char *message;
	} rows[] = {
	    {[&] { e.setHEPaletteFromImage(1, e._res->num[rtImage], 0); }, "Assertion failed data \\([^,]+, [0-9]+\\)"},
	    {[&] { e.setHEPaletteFromImage(1, noPalette, 0); }, "Assertion failed rgbs \\([^,]+, [0-9]+\\)"},
	    {[&] { e.setHEPaletteFromCostume(1, 0); }, "Assertion failed data \\([^,]+, [0-9]+\\)"},
	    {[&] { e.setHEPaletteFromRoom(1, 0, 0); }, "Assertion failed data \\([^,]+, [0-9]+\\)"},
	};
	for (const auto &row : rows)
		EXPECT_DEATH(row.call(), row.message) << row.message;
}

// HE 70 sets and darkens the entry its colour map names for a colour
// number; the other HE versions the entry of that number.
TEST(KlermHEPalettes, HE70SetsAndDarkensTheEntriesItsColourMapNames) {
	for (int heversion : {70, 72}) {
		SCOPED_TRACE(heversion);
		HEImageRig rig(heversion);
		KlermEngine &e = *rig.e;
		// A room whose single palette block gives entry i the grey 2i.
		std::vector<byte> room = {'R', 'O', 'O', 'M', 0, 0, 0x03, 0x10, 'C', 'L', 'U', 'T', 0, 0, 0x03, 0x08};
		for (int i = 0; i < 256; i++)
			room.insert(room.end(), 3, (byte)(2 * (i % 128)));
		byte *res = e._res->createResource(rtRoom, 1, (uint32)room.size());
		memcpy(res, room.data(), room.size());
		e._roomResource = 1;
		e._clutOffset = 16;
		e._heActorColorMap[20] = 40;
		e._heActorColorMap[21] = 41;
		const bool mapped = heversion == 70;
		const int set = mapped ? 40 : 20, other = mapped ? 20 : 40;

		e.updatePalette();
		e.setPalColor(20, 1, 2, 3);
		EXPECT_EQ(1, e._currentPalette[set * 3]);
		EXPECT_EQ(3, e._currentPalette[set * 3 + 2]);
		EXPECT_NE(1, e._currentPalette[other * 3]);
		EXPECT_EQ(set, e._paletteDirtyFirst);
		EXPECT_EQ(set, e._paletteDirtyLast);

		// Half of the room's colours, for numbers 20 and 21.
		e.updatePalette();
		e.darkenPalette(128, 128, 128, 20, 21);
		EXPECT_EQ(2 * set * 128 / 255, e._currentPalette[set * 3]);
		EXPECT_EQ(2 * (set + 1) * 128 / 255, e._currentPalette[(set + 1) * 3 + 1]);
		EXPECT_EQ(set, e._paletteDirtyFirst);
		EXPECT_EQ(set + 1, e._paletteDirtyLast);
	}
}
