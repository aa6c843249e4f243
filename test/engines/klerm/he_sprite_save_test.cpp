// The sprite and group tables in saved games: the layout of the records,
// the older layout of version 63 and before, and loaded values that would
// index outside the tables or the images, which fail the load.

#include <gtest/gtest.h>

#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/saveload.h"
#include "test/engines/klerm/he_sprite_rig.h"
#include "test/support/byte_writer.h"

#include <vector>

using namespace Klerm;

namespace {

const int kSpriteValues = 38, kGroupValues = 14;
// Where values lie in a sprite record of the file.
enum { kImage = 3, kImageState = 4, kGroup = 5, kLeft = 8, kX = 16, kY = 17, kDrawnImage = 20, kShadow = 22,
       kStateCount = 23, kZoom = 25, kSourceImage = 32, kMaskImage = 33, kGeneral = 37 };
// And in a group record.
enum { kGroupX = 6, kGroupDst = 8, kGroupXMul = 10, kGroupYDiv = 13 };

int32 valueAt(const std::vector<byte> &file, size_t index) {
	const byte *p = &file[index * 4];
	return (int32)(p[0] | p[1] << 8 | p[2] << 16 | (uint32)p[3] << 24);
}

void setValue(std::vector<byte> &file, size_t index, int32 v) {
	for (int i = 0; i < 4; i++)
		file[index * 4 + i] = (byte)((uint32)v >> (8 * i));
}

struct SaveRig : HESpriteRig {
	Sprite &s;
	int img;
	SaveRig() : HESpriteRig(90, 16), s(*sprites) {
		KlermTest::Picture p(6, 6);
		img = addStates({p, p, p});
		// The last image number the rig has, there to be drawn.
		image.setImage(39, image.image(img));
	}
	// A scene worth saving: sprites in groups, moved, zoomed and drawn.
	void scene() {
		s.setSpriteImage(3, img);
		s.setSpriteImageState(3, 2);
		s.setSpriteFlagAutoAnimate(3, 0);
		s.setSpritePosition(3, -70000, 25);
		s.setSpriteGroup(3, 7);
		s.setSpriteZoom(3, 384);
		s.setSpriteGeneralProperty(3, 0x7D, -5);
		s.setSpriteMaskImage(3, img);
		s.setSpriteImage(15, img);
		s.setSpriteUserValue(15, 0, 1234567);
		s.setSpriteFlagAutoAnimate(15, 0);
		s.setSpriteSetClass(15, 32, 1);
		s.setGroupPosition(7, 11, -12);
		s.setGroupXMul(7, 3);
		s.setGroupBounds(7, 0, 0, 99, 79);
		frame();
	}
};

} // namespace

TEST(KlermHESpriteSaves, TablesRoundTripInTheirFileLayout) {
	SaveRig rig;
	rig.scene();
	const std::vector<byte> file = rig.save();
	// Sprites 0 to 16, then groups 0 to 64, each value an int32.
	ASSERT_EQ((17u * kSpriteValues + 65u * kGroupValues) * 4, file.size());
	const size_t sprite3 = 3 * kSpriteValues, group7 = 17 * kSpriteValues + 7 * kGroupValues;
	EXPECT_EQ(rig.img, valueAt(file, sprite3 + kImage));
	EXPECT_EQ(2, valueAt(file, sprite3 + kImageState));
	EXPECT_EQ(7, valueAt(file, sprite3 + kGroup));
	EXPECT_EQ(-70000, valueAt(file, sprite3 + kX));
	EXPECT_EQ(25, valueAt(file, sprite3 + kY));
	EXPECT_EQ(384, valueAt(file, sprite3 + kZoom));
	EXPECT_EQ(-5, valueAt(file, sprite3 + kGeneral));
	EXPECT_EQ(rig.s.sprite(3).bounds.left, valueAt(file, sprite3 + kLeft));
	EXPECT_EQ(11, valueAt(file, group7 + kGroupX));
	EXPECT_EQ(3, valueAt(file, group7 + kGroupXMul));
	EXPECT_EQ(1, valueAt(file, group7 + kGroupYDiv));
	EXPECT_EQ(100, valueAt(file, group7 + 2)) << "right, exclusive";

	// A fresh table loads it back; the list waits for the next frame.
	SaveRig other;
	other.frame();
	ASSERT_EQ(nullptr, other.load(file));
	Sprite &s = *other.sprites;
	EXPECT_EQ(0, s.activeCount());
	EXPECT_EQ(rig.img, s.getSpriteImage(3));
	EXPECT_EQ(2, s.getSpriteImageState(3));
	EXPECT_EQ(-70000 + 11, s.getSpriteDisplayX(3));
	EXPECT_EQ(384, s.getSpriteZoom(3));
	EXPECT_EQ(rig.img, s.getSpriteMaskImage(3));
	EXPECT_EQ(1234567, s.getSpriteUserValue(15));
	EXPECT_EQ((int)0x80000000, s.getSpriteClass(15, 0, nullptr));
	EXPECT_EQ(3, s.getGroupXMul(7));
	EXPECT_EQ(100, s.group(7).bounds.right);
	other.frame();
	EXPECT_EQ(2, s.activeCount());
	EXPECT_EQ(rig.s.sprite(3).bounds.left, s.sprite(3).bounds.left);
	const std::vector<byte> again = other.save();
	ASSERT_EQ(file.size(), again.size());
	for (size_t i = 0; i < file.size() / 4; i++)
		EXPECT_EQ(valueAt(file, i), valueAt(again, i)) << "value " << i;
}

TEST(KlermHESpriteSaves, Version63SavesLoadThroughTheOldLayout) {
	SaveRig rig;
	rig.scene();
	rig.s.setSpriteImage(16, rig.img);
	// A table the engine no longer keeps: 16 blocks of values that would
	// not load as sprites.
	ByteWriter w;
	for (int i = 0; i < 16 * kSpriteValues; i++)
		w.le32(0x7F7F7F7F);
	// Sprites 0 to 15 and groups 0 to 63.
	std::vector<byte> sprites(16 * kSpriteValues * 4, 0), groups(64 * kGroupValues * 4, 0);
	setValue(sprites, 2 * kSpriteValues + 2, kSFActive);
	setValue(sprites, 2 * kSpriteValues + kImage, rig.img);
	setValue(sprites, 2 * kSpriteValues + kStateCount, 3);
	setValue(sprites, 2 * kSpriteValues + kImageState, 1);
	setValue(sprites, 2 * kSpriteValues + kGroup, 5);
	setValue(sprites, 2 * kSpriteValues + kX, 40);
	setValue(sprites, 2 * kSpriteValues + kY, 30);
	setValue(sprites, 2 * kSpriteValues + kZoom, 256);
	for (int g = 0; g < 64; g++) {
		setValue(groups, g * kGroupValues + kGroupXMul, 1);
		setValue(groups, g * kGroupValues + kGroupXMul + 1, 1);
		setValue(groups, g * kGroupValues + kGroupXMul + 2, 1);
		setValue(groups, g * kGroupValues + kGroupYDiv, 1);
	}
	setValue(groups, 5 * kGroupValues + kGroupX, 7);
	w.raw(sprites).raw(groups);

	ASSERT_EQ(nullptr, rig.load(w.bytes(), 63));
	Sprite &s = rig.s;
	EXPECT_EQ(rig.img, s.getSpriteImage(2));
	EXPECT_EQ(1, s.getSpriteImageState(2));
	EXPECT_EQ(47, s.getSpriteDisplayX(2));
	EXPECT_EQ(0, s.getSpriteImage(3));
	EXPECT_EQ(0, s.getSpriteImage(16));
	EXPECT_EQ(0, s.getGroupXDiv(64));
	rig.frame();
	EXPECT_EQ(1, s.activeCount());
	EXPECT_EQ(47, s.sprite(2).bounds.left);

	// Written at that version, the tables take the same layout.
	const std::vector<byte> written = rig.save(63);
	ASSERT_EQ(w.bytes().size(), written.size());
	EXPECT_EQ(0, valueAt(written, 0)) << "the old table is zeros";
	EXPECT_EQ(40, valueAt(written, 16 * kSpriteValues + 2 * kSpriteValues + kX));
	EXPECT_EQ(7, valueAt(written, 32 * kSpriteValues + 5 * kGroupValues + kGroupX));

	// A file of that version cut short fails.
	std::vector<byte> cut = w.bytes();
	cut.resize(cut.size() - 4);
	EXPECT_NE(nullptr, rig.load(cut, 63));
	// Before version 48 the tables were not saved at all.
	EXPECT_EQ(nullptr, rig.load({}, 47));
}

TEST(KlermHESpriteSaves, LoadedValuesThatIndexOutsideFailTheLoad) {
	SaveRig rig;
	rig.scene();
	const std::vector<byte> good = rig.save();
	const size_t sprite3 = 3 * kSpriteValues, sprite15 = 15 * kSpriteValues,
	             group7 = 17 * kSpriteValues + 7 * kGroupValues;
	struct Case {
		size_t index;
		int32 value;
		bool loads;
	};
	const Case cases[] = {
	    {sprite3 + kGroup, 64, true},
	    {sprite3 + kGroup, 65, false},
	    {sprite3 + kGroup, -1, false},
	    {sprite3 + kImage, 39, true}, // the last image number of the rig
	    {sprite3 + kImage, 40, false},
	    {sprite3 + kImage, -2, false},
	    {sprite3 + kStateCount, -1, false},
	    {sprite3 + kImageState, 3, false}, // of three states
	    {sprite3 + kImageState, -1, false},
	    {sprite3 + kDrawnImage, 0x10000, false},
	    {sprite3 + kMaskImage, -3, false},
	    {sprite3 + kSourceImage, 41, true}, // never looked up as an image
	    {sprite3 + kShadow, 1000, false},
	    {0 * kSpriteValues + kStateCount, 2, false}, // states without an image
	    {sprite15 + kX, 30000, true},
	    {group7 + kGroupDst, 40, false},
	    {group7 + kGroupDst, 39, true},
	    {group7 + kGroupXMul + 1, 0, true}, // divides to nothing when drawn
	};
	for (const Case &c : cases) {
		std::vector<byte> file = good;
		setValue(file, c.index, c.value);
		SaveRig other;
		const char *why = other.load(file);
		EXPECT_EQ(c.loads, why == nullptr) << c.index << " = " << c.value << ": " << (why ? why : "");
		if (c.loads)
			other.frame();
	}
	SaveRig other;
	std::vector<byte> cut = good;
	cut.resize(cut.size() / 2);
	EXPECT_STREQ("the file ends early", other.load(cut));
}

// Values the scripts may give a sprite that nothing ever looks up as an
// image: a game that ran with them saves them, and that save must load.
TEST(KlermHESpriteSaves, ASaveOfValuesTheGameRanWithLoadsBack) {
	SaveRig rig;
	rig.scene();
	// The source image only stops the drawing; it names no image.
	rig.s.setSpriteSourceImage(15, 41);
	// A sprite without an image is never drawn nor tested for a hit, so
	// its shadow and mask are not looked up either.
	rig.s.setSpriteSourceImage(2, -1);
	rig.s.setSpriteShadow(2, 1000);
	rig.s.setSpriteMaskImage(2, 1000);
	// A group that no sprite draws into an image.
	rig.s.setGroupDstResNum(20, 1000);
	rig.frame();
	rig.frame();
	const std::vector<byte> file = rig.save();

	SaveRig other;
	const char *why = other.load(file);
	EXPECT_EQ(nullptr, why) << why;
	EXPECT_EQ(41, other.s.getSpriteSourceImage(15));
	EXPECT_EQ(-1, other.s.getSpriteSourceImage(2));
	EXPECT_EQ(1000, other.s.getSpriteShadow(2));
	EXPECT_EQ(1000, other.s.getSpriteMaskImage(2));
	EXPECT_EQ(1000, other.s.getGroupDstResNum(20));
	EXPECT_EQ(rig.img, other.s.getSpriteImage(3));
}
