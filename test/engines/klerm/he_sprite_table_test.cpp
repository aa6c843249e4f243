// The sprite and group properties of the HE 90+ games: which changes ask
// for a redraw, the clamps, classes, the fatal checks of script values, and
// the group operations and how a group places its members.

#include <gtest/gtest.h>

#include "engines/klerm/he/sprite_he.h"
#include "test/engines/klerm/he_sprite_rig.h"

#include <functional>
#include <vector>

using namespace Klerm;

namespace {

// The whole mask is compared, so a sprite with just some of the kSFMarked bits does not count as
// marked.
bool marked(const Sprite &s, int n) {
	return (s.sprite(n).flags & kSFMarked) == kSFMarked;
}

// Two frames: the marks of listed sprites are cleared by drawing them.
void drawAndSettle(HESpriteRig &rig) {
	rig.frame();
	rig.frame();
}

} // namespace

// Each row runs one setter on a settled sprite and compares the mark afterwards. Two rows, "same
// group" and "same shadow", expect a mark although the value stays the same: those setters do not
// compare old and new, while palette, position, zoom and angle do.
TEST(KlermHESprites, ChangesMarkTheSpriteOnlyWhenTheyShow) {
	HESpriteRig rig;
	Sprite &s = *rig.sprites;
	const int img = rig.addBox(8, 8, 40);
	struct Case {
		const char *what;
		std::function<void()> change;
		bool marks;
	};
	// The lambdas capture by reference and run later, inside the loop, so the "same" rows depend
	// on the state the loop sets up: image img, position (10, 10) and the values a reset leaves.
	const Case cases[] = {
	    {"same palette", [&] { s.setSpritePalette(1, 0); }, false},
	    {"new palette", [&] { s.setSpritePalette(1, 3); }, true},
	    {"same position", [&] { s.setSpritePosition(1, 10, 10); }, false},
	    {"new position", [&] { s.setSpritePosition(1, 10, 11); }, true},
	    {"move by nothing", [&] { s.moveSprite(1, 0, 0); }, false},
	    {"move", [&] { s.moveSprite(1, -1, 0); }, true},
	    {"same group", [&] { s.setSpriteGroup(1, 0); }, true},
	    {"step", [&] { s.setSpriteStep(1, 1, 1); }, false},
	    {"same shadow", [&] { s.setSpriteShadow(1, 0); }, true},
	    {"mask image", [&] { s.setSpriteMaskImage(1, img); }, false},
	    {"user value", [&] { s.setSpriteUserValue(1, 99, 7); }, false},
	    {"priority", [&] { s.setSpritePriority(1, 4); }, false},
	    {"same zoom", [&] { s.setSpriteZoom(1, 0); }, false},
	    {"new zoom", [&] { s.setSpriteZoom(1, 512); }, true},
	    {"same angle", [&] { s.setSpriteAngle(1, 0); }, false},
	    {"new angle", [&] { s.setSpriteAngle(1, 90); }, true},
	    {"flip on", [&] { s.setSpriteFlagXFlipped(1, 1); }, true},
	    {"flip off when off", [&] { s.setSpriteFlagYFlipped(1, 0); }, false},
	    {"remap on", [&] { s.setSpriteFlagRemapPalette(1, 5); }, true},
	    {"to background", [&] { s.setSpriteFlagDrawToBackground(1, 1); }, true},
	    {"active", [&] { s.setSpriteFlagActive(1, 1); }, false},
	    {"auto-animate", [&] { s.setSpriteFlagAutoAnimate(1, 0); }, false},
	    {"source image", [&] { s.setSpriteSourceImage(1, img); }, true},
	    {"draw extra", [&] { s.setSpriteDrawExtra(1, 1); }, false},
	    {"extra draw flags", [&] { s.setSpriteGeneralProperty(1, 0x7B, 0); }, true},
	    {"general value", [&] { s.setSpriteGeneralProperty(1, 0x7D, 0); }, true},
	    {"countdown", [&] { s.setSpriteGeneralProperty(1, 0x7E, 0); }, false},
	    {"same image", [&] { s.setSpriteImage(1, img); }, false},
	};
	for (const Case &c : cases) {
		// Every row leaves its change behind, so the sprite is reset and set up again before the
		// next one.
		s.resetSprite(1);
		s.setSpriteImage(1, img);
		s.setSpritePosition(1, 10, 10);
		s.setSpriteFlagUpdateType(1, 2); // listing alone does not mark it
		drawAndSettle(rig);
		// A mark left over from the setup would let a row that expects one pass without its setter
		// doing anything, so this stops the test.
		ASSERT_FALSE(marked(s, 1)) << c.what;
		c.change();
		EXPECT_EQ(c.marks, marked(s, 1)) << c.what;
	}

	// Without an image, the changes that only matter for a drawn image
	// leave the sprite alone.
	const Case imageless[] = {
	    {"shadow", [&] { s.setSpriteShadow(2, 4); }, false},
	    {"zoom", [&] { s.setSpriteZoom(3, 512); }, false},
	    {"flip", [&] { s.setSpriteFlagXFlipped(4, 1); }, false},
	    {"state", [&] { s.setSpriteImageState(5, 3); }, false},
	    {"position", [&] { s.setSpritePosition(6, 3, 3); }, true},
	};
	// Row i works on sprite 2 + i, which nothing has touched before. The sprite numbers inside the
	// lambdas must therefore keep the order of the rows.
	int fresh = 2;
	for (const Case &c : imageless) {
		c.change();
		EXPECT_EQ(c.marks, marked(s, fresh)) << c.what;
		fresh++;
	}
}

TEST(KlermHESprites, ImagesStatesAndCountdownsAreClamped) {
	HESpriteRig rig;
	Sprite &s = *rig.sprites;
	KlermTest::Picture p(4, 4);
	// Five states make 0 to 4 the valid range for the clamps below.
	const int five = rig.addStates({p, p, p, p, p});

	s.setSpriteImageState(1, 3);
	EXPECT_EQ(0, s.getSpriteImageState(1)) << "no image, no state";

	s.setSpriteImage(1, five);
	EXPECT_EQ(5, s.getSpriteImageStateCount(1));
	// These are the flags that giving a sprite an image turns on: it becomes active, animates by
	// itself and gets the default update type.
	const int32 shown = kSFActive | kSFAutoAnimate | kSFUpdateWhereDirty | kSFRestoreAlone;
	EXPECT_EQ(shown, s.sprite(1).flags & shown);
	struct Case {
		int asked, got;
	};
	// With five states, -3 is raised to 0, 9 is lowered to 4, and 2 passes unchanged.
	for (const Case &c : {Case{-3, 0}, Case{9, 4}, Case{2, 2}}) {
		s.setSpriteImageState(1, c.asked);
		EXPECT_EQ(c.got, s.getSpriteImageState(1)) << c.asked;
	}

	// The same image again starts over at state 0 without a redraw.
	s.setSpriteFlagAutoAnimate(1, 0);
	// A state other than 0 is needed here, or the return to state 0 below would prove nothing.
	s.setSpriteImageState(1, 3);
	drawAndSettle(rig);
	// The flags are cleared by hand so that finding them set again can only come from the second
	// setSpriteImage call.
	s.setSpriteFlagActive(1, 0);
	s.setSpriteFlagAutoAnimate(1, 0);
	s.setSpriteFlagUpdateType(1, 0);
	ASSERT_EQ(0, s.sprite(1).flags & shown);
	s.setSpriteImage(1, five);
	EXPECT_EQ(0, s.getSpriteImageState(1));
	EXPECT_EQ(shown, s.sprite(1).flags & shown);
	EXPECT_FALSE(marked(s, 1));

	// The animation speed is the upper limit of the countdown: with speed 6, a countdown of 10
	// becomes 6 and -2 becomes 0. The speed has to be set before the countdowns.
	s.setSpriteAnimSpeed(1, 6);
	for (const Case &c : {Case{10, 6}, Case{-2, 0}, Case{4, 4}}) {
		s.setSpriteGeneralProperty(1, 0x7E, c.asked);
		EXPECT_EQ(c.got, s.getSpriteGeneralProperty(1, 0x7E)) << c.asked;
	}

	// Removing the image leaves a last restore under it, unless erase is off.
	s.setSpriteImage(1, 0);
	// The complete flag word is compared, so the active, auto-animate and marked bits must be gone
	// too.
	EXPECT_EQ(kSFRestorePending | kSFRestoreAlone, s.sprite(1).flags);
	EXPECT_EQ(0, s.getSpriteImageStateCount(1));
	s.setSpriteImage(2, five);
	s.setSpriteFlagEraseType(2, 0);
	// The getter reads back the opposite of what was set: erase type 0 comes back as 1.
	EXPECT_EQ(1, s.getSpriteFlagEraseType(2));
	s.setSpriteImage(2, 0);
	EXPECT_EQ(0, s.sprite(2).flags);
}

TEST(KlermHESprites, UpdateTypesClassesAndReset) {
	HESpriteRig rig;
	Sprite &s = *rig.sprites;
	struct UpdateCase {
		int type;
		int32 bits;
	};
	// Type 1 sets both bits, type 2 only kSFRestoreAlone, and type 0 neither. The rows share
	// sprite 3 without a reset, so each call must also clear what the previous type had set.
	const UpdateCase updates[] = {{1, kSFUpdateWhereDirty | kSFRestoreAlone}, {2, kSFRestoreAlone}, {0, 0}};
	for (const UpdateCase &c : updates) {
		s.setSpriteFlagUpdateType(3, c.type);
		EXPECT_EQ(c.bits, s.sprite(3).flags & (kSFUpdateWhereDirty | kSFRestoreAlone)) << c.type;
		// The getter tells only type 1 from the rest; type 2 reads back as 0.
		EXPECT_EQ(c.type == 1 ? 1 : 0, s.getSpriteFlagUpdateType(3));
	}

	s.setSpriteSetClass(3, 3, 1);
	s.setSpriteSetClass(3, 32, 1);
	// A query with no classes returns the whole class word. Class n is bit n - 1, so class 3 gives
	// 4 and class 32 gives the sign bit, hence the cast to int.
	EXPECT_EQ((int)0x80000004, s.getSpriteClass(3, 0, nullptr));
	struct ClassCase {
		std::vector<int> classes;
		int result;
	};
	// A number with 0x80 added asks that the class be set, a plain number that it be clear, and
	// all of them must hold. With classes 3 and 32 set, {0x83, 5} gives 1, {3} gives 0, and 0xA0
	// asks for class 32.
	const ClassCase classes[] = {
	    {{0x83, 5}, 1}, {{0x83, 0x85}, 0}, {{3}, 0}, {{0xA0}, 1}, {{0x85, 0x83}, 0},
	};
	for (const ClassCase &c : classes)
		EXPECT_EQ(c.result, s.getSpriteClass(3, (int)c.classes.size(), c.classes.data())) << c.classes[0];
	s.setSpriteSetClass(3, 3, 0);
	EXPECT_EQ((int)0x80000000, s.getSpriteClass(3, 0, nullptr));

	const int img = rig.addBox(4, 4, 9);
	s.setSpriteImage(3, img);
	s.setSpritePosition(3, 5, 6);
	s.setSpriteGroup(3, 2);
	s.setSpriteFlagXFlipped(3, 1);
	s.setSpriteZoom(3, 300);
	s.setSpriteUserValue(3, 0, 12);
	s.resetSprite(3);
	EXPECT_EQ(0, s.getSpriteImage(3));
	EXPECT_EQ(0, s.getSpriteGroup(3));
	EXPECT_EQ(0, s.getSpriteUserValue(3));
	EXPECT_EQ(0, s.getSpriteZoom(3));
	EXPECT_EQ(0, s.getSpriteFlagXFlipped(3));
	EXPECT_EQ(0, s.getSpriteClass(3, 0, nullptr));
	// The reset itself marks the sprite, so that its old picture goes at the next frame.
	EXPECT_TRUE(marked(s, 3));
}

TEST(KlermHESprites, ScriptValuesOutOfRangeEndTheGame) {
	HESpriteRig rig; // 16 sprites, 64 groups
	Sprite &s = *rig.sprites;
	// Without the 0x80 bit this is class 0, one below the lowest class.
	const int badClass[] = {0x80};
	struct Case {
		std::function<void()> call;
		const char *message;
	};
	// The messages are regular expressions, so their parentheses are escaped. Group 0 is accepted
	// where a sprite is put into a group, since it means no group, but operations on a group start
	// at 1.
	const Case cases[] = {
	    {[&] { s.getSpriteImage(0); }, "sprite 0 is out of bounds \\(1,16\\)"},
	    {[&] { s.setSpritePosition(17, 0, 0); }, "sprite 17 is out of bounds \\(1,16\\)"},
	    {[&] { s.setSpriteGroup(1, 65); }, "sprite group 65 is out of bounds \\(0,64\\)"},
	    {[&] { s.setGroupPriority(0, 1); }, "sprite group 0 is out of bounds \\(1,64\\)"},
	    {[&] { s.setGroupMembersGroup(1, -1); }, "sprite group -1 is out of bounds \\(0,64\\)"},
	    {[&] { s.setSpriteSetClass(1, 33, 1); }, "class 33 is out of bounds \\(1,32\\)"},
	    {[&] { s.getSpriteClass(1, 1, badClass); }, "class 0 is out of bounds \\(1,32\\)"},
	    {[&] { s.getSpriteGeneralProperty(1, 0x7C); }, "getSpriteGeneralProperty: Invalid type 124"},
	    {[&] { s.setSpriteGeneralProperty(1, 1, 0); }, "setSpriteGeneralProperty: Invalid value 1"},
	    {[&] { s.setSpriteFlagUpdateType(1, 3); }, "setSpriteFlagUpdateType: Invalid value 3"},
	    {[&] { s.setGroupXDiv(1, 0); }, "setGroupXDiv: Divisor must not be 0"},
	    {[&] { s.setGroupYDiv(1, 0); }, "setGroupYDiv: Divisor must not be 0"},
	};
	// EXPECT_DEATH runs the call in a child process, so the sprites of this process stay as they
	// were for the next row.
	for (const Case &c : cases)
		EXPECT_DEATH(c.call(), c.message);

	// The last sprite is a sprite of the scripts, but no pass visits it.
	const int img = rig.addBox(4, 4, 9);
	s.setSpriteImage(16, img);
	s.setSpriteGroup(16, 64);
	rig.frame();
	EXPECT_EQ(0, s.activeCount());
	EXPECT_EQ(64, s.getSpriteGroup(16));
}

TEST(KlermHESpriteGroups, BoundsScaleAndPositionsOfMembers) {
	HESpriteRig rig;
	Sprite &s = *rig.sprites;
	// The right and bottom edges are given inclusive and stored exclusive: 30 becomes 31 and 40
	// becomes 41.
	s.setGroupBounds(3, 10, 20, 30, 40);
	const SpriteGroup &g = s.group(3);
	EXPECT_EQ(10, g.bounds.left);
	EXPECT_EQ(20, g.bounds.top);
	EXPECT_EQ(31, g.bounds.right);
	EXPECT_EQ(41, g.bounds.bottom);
	EXPECT_EQ(1, g.flags & 1);
	// An edge of -1 is stored as it is; adding one would turn it into 0.
	s.setGroupBounds(3, 10, 20, -1, -1);
	EXPECT_EQ(-1, g.bounds.right);
	EXPECT_EQ(-1, g.bounds.bottom);
	s.resetGroupBounds(3);
	EXPECT_EQ(0, g.flags & 1);

	s.setGroupXMul(3, 3);
	// A group counts as scaled while a multiplier differs from its divisor: 3/1 is scaled, 3/3 no
	// longer is.
	EXPECT_EQ(1, g.isScaled);
	s.setGroupXDiv(3, 3);
	EXPECT_EQ(0, g.isScaled);

	// Only the position scales, truncated toward zero, and the group's
	// offset is added after.
	const int img = rig.addBox(4, 4, 9);
	s.setGroupXMul(4, 3);
	s.setGroupXDiv(4, 2);
	s.setGroupPosition(4, 100, 7);
	struct Case {
		int x, drawnX;
	};
	// 10 * 3 / 2 is 15, plus 100 gives 115. -3 * 3 / 2 is -4.5, cut to -4, which gives 96;
	// rounding down would give 95.
	for (const Case &c : {Case{10, 115}, Case{-3, 96}}) {
		s.setSpriteImage(1, img);
		s.setSpriteGroup(1, 4);
		s.setSpritePosition(1, c.x, 1);
		Common::Rect r;
		s.getSpriteBounds(1, true, r);
		EXPECT_EQ(c.drawnX, r.left) << c.x;
		// The right edge stays four pixels from the left one, so the image keeps its width under
		// the scale.
		EXPECT_EQ(c.drawnX + 4, r.right) << c.x;
		EXPECT_EQ(8, r.top);
		// With false, the bounds leave out the group's scale and offset.
		s.getSpriteBounds(1, false, r);
		EXPECT_EQ(c.x, r.left);
		// The display position adds the offset without the scale.
		EXPECT_EQ(c.x + 100, s.getSpriteDisplayX(1));
		EXPECT_EQ(8, s.getSpriteDisplayY(1));
	}

	// The last group is never reset and divides by zero to nothing.
	EXPECT_EQ(0, s.getGroupXDiv(64));
	EXPECT_EQ(1, s.getGroupXDiv(63));
	s.setGroupXMul(64, 5);
	// 50 * 5 with divisor 0 has to come out as 0 instead of faulting in an integer division.
	s.setSpriteGroup(1, 64);
	s.setSpritePosition(1, 50, 50);
	Common::Rect r;
	s.getSpriteBounds(1, true, r);
	EXPECT_EQ(0, r.left);
	EXPECT_EQ(0, r.top);
}

TEST(KlermHESpriteGroups, ChangesRedrawOnlyListedMembers) {
	HESpriteRig rig;
	Sprite &s = *rig.sprites;
	const int img = rig.addBox(4, 4, 9);
	for (int n : {2, 3, 4}) {
		s.setSpriteImage(n, img);
		s.setSpriteFlagUpdateType(n, 2);
		s.setSpriteGroup(n, 5);
	}
	// Sprite 4 keeps its group number but has no image, so a change of the group must pass it by.
	s.setSpriteImage(4, 0);   // a member that is no longer listed
	s.setSpriteImage(6, img); // listed, in no group
	s.setSpriteFlagUpdateType(6, 2);
	drawAndSettle(rig);

	// The group's priority is already 0, so setting it again must not redraw anything.
	s.setGroupPriority(5, 0);
	for (int n : {2, 3, 4, 6})
		EXPECT_FALSE(marked(s, n)) << "unchanged priority, sprite " << n;
	s.setGroupPriority(5, 8);
	EXPECT_TRUE(marked(s, 2));
	EXPECT_TRUE(marked(s, 3));
	EXPECT_FALSE(marked(s, 4));
	EXPECT_FALSE(marked(s, 6));
	EXPECT_EQ(8, s.getGroupPriority(5));

	drawAndSettle(rig);
	// The combined priority is worked out while a frame is drawn, so it is read after the frames.
	// The sprite's own priority is 0, which leaves the group's 8.
	EXPECT_EQ(8, s.sprite(2).combinedPriority);
	struct Case {
		const char *what;
		std::function<void()> change;
		bool redraws;
	};
	// These rows build on each other: the zero position must still hold for the first one, and the
	// reset comes last because the checks after the loop look at what it undid.
	const Case cases[] = {
	    {"same position", [&] { s.setGroupPosition(5, 0, 0); }, false},
	    {"position", [&] { s.setGroupPosition(5, 1, 0); }, true},
	    {"move by nothing", [&] { s.moveGroup(5, 0, 0); }, false},
	    {"move", [&] { s.moveGroup(5, 0, 2); }, true},
	    {"same destination", [&] { s.setGroupDstResNum(5, 0); }, false},
	    {"same x scale", [&] { s.setGroupXMul(5, 1); }, false},
	    {"y divisor", [&] { s.setGroupYDiv(5, 2); }, true},
	    {"bounds", [&] { s.setGroupBounds(5, 0, 0, 9, 9); }, true},
	    {"no bounds", [&] { s.resetGroupBounds(5); }, true},
	    {"reset", [&] { s.resetGroup(5); }, true},
	};
	for (const Case &c : cases) {
		drawAndSettle(rig);
		c.change();
		EXPECT_EQ(c.redraws, marked(s, 2)) << c.what;
		EXPECT_FALSE(marked(s, 6)) << c.what;
	}
	// The rows had moved the group to (1, 2) and set its y divisor to 2; the reset brings back (0,
	// 0) and 1.
	int32 x, y;
	s.getGroupPosition(5, x, y);
	EXPECT_EQ(0, x);
	EXPECT_EQ(0, y);
	EXPECT_EQ(1, s.getGroupYDiv(5));
}

TEST(KlermHESpriteGroups, OperationsOnEveryMember) {
	HESpriteRig rig;
	Sprite &s = *rig.sprites;
	const int img = rig.addBox(4, 4, 9);
	// The members are scattered, and sprite 5 between them stays outside the group, so an
	// operation that walks a range of numbers would be noticed.
	for (int n : {3, 7, 12}) {
		s.setSpriteImage(n, img);
		s.setSpriteGroup(n, 9);
		s.setSpritePosition(n, n, n);
	}
	s.setSpriteImage(5, img);
	s.setSpritePosition(5, 5, 5);

	s.moveGroupMembers(9, 10, -1);
	s.setGroupMembersPriority(9, 4);
	s.setGroupMembersAnimSpeed(9, 3);
	s.setGroupMembersAutoAnimFlag(9, 0);
	s.setGroupMembersShadow(9, 2);
	s.setGroupMembersUpdateType(9, 0);
	for (int n : {3, 7, 12}) {
		int32 x, y;
		s.getSpritePosition(n, x, y);
		EXPECT_EQ(n + 10, x);
		EXPECT_EQ(n - 1, y);
		EXPECT_EQ(4, s.getSpritePriority(n));
		EXPECT_EQ(3, s.getSpriteAnimSpeed(n));
		EXPECT_EQ(0, s.getSpriteFlagAutoAnimate(n));
		EXPECT_EQ(2, s.getSpriteShadow(n));
		EXPECT_EQ(0, s.getSpriteFlagUpdateType(n));
	}
	int32 x, y;
	s.getSpritePosition(5, x, y);
	EXPECT_EQ(5, x);
	EXPECT_EQ(0, s.getSpriteShadow(5));
	// Setting the image turned auto-animation on for sprite 5, and clearing it for group 9 must
	// leave that alone.
	EXPECT_EQ(1, s.getSpriteFlagAutoAnimate(5));

	// The message names the sprite's setter because the group operation passes the value on to
	// each member. The group needs members for that, so this comes before they move to group 11.
	EXPECT_DEATH(s.setGroupMembersUpdateType(9, 7), "setSpriteFlagUpdateType: Invalid value 7");
	s.setGroupMembersGroup(9, 11);
	EXPECT_EQ(11, s.getSpriteGroup(7));
	// Resetting through group 11 reaches all three sprites only if all three were moved.
	s.resetGroupMembers(11);
	for (int n : {3, 7, 12}) {
		EXPECT_EQ(0, s.getSpriteImage(n));
		EXPECT_EQ(0, s.getSpriteGroup(n));
	}
	EXPECT_EQ(img, s.getSpriteImage(5));
}

// The scripts' list of a group: its count, then its members from the
// highest number down; the last sprite is never listed.
TEST(KlermHESpriteGroups, TheMemberArrayListsTheGroupFromItsHighestSprite) {
	HESpriteRig rig; // 16 sprites, 64 groups
	Sprite &s = *rig.sprites;
	// Sprite 16 joins the group as well, yet the count below is 3.
	for (int n : {3, 7, 12, 16})
		s.setSpriteGroup(n, 9);
	const int array = rig.e->getGroupSpriteArray(9);
	ASSERT_NE(0, array);
	// The array's number is also left in variable 0, and readArray below goes through that
	// variable.
	EXPECT_EQ(array, rig.e->readVar(0));
	std::vector<int> listed;
	for (int i = 0; i <= 3; i++)
		listed.push_back(rig.e->readArray(0, 0, i));
	EXPECT_EQ(std::vector<int>({3, 12, 7, 3}), listed);

	// A group without members makes no array.
	rig.e->writeVar(0, 77);
	// Variable 0 holds 77 beforehand, so a variable left alone can be told from one that was
	// written with 0.
	EXPECT_EQ(0, rig.e->getGroupSpriteArray(10));
	EXPECT_EQ(77, rig.e->readVar(0));

	// Group numbers beyond the table end the game as every group
	// operation does.
	EXPECT_DEATH(rig.e->getGroupSpriteArray(65), "sprite group 65 is out of bounds \\(1,64\\)");
	EXPECT_DEATH(rig.e->getGroupSpriteArray(-2), "sprite group -2 is out of bounds \\(1,64\\)");
}
