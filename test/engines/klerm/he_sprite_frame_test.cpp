// The frame passes of the HE 90+ sprites on a small screen: drawing in
// priority order around the actors through a group that offsets, scales
// and clips, the background restored under sprites that moved, redraws
// where the screen became dirty, animation, and the hit test of the
// pointer.

#include <gtest/gtest.h>

#include "engines/klerm/gfx.h"
#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/he_sprite_rig.h"

#include <vector>

using namespace Klerm;

namespace {

const byte kBack = 2; // the background buffer and the screen at the start

struct FrameRig : HESpriteRig {
	Sprite &s;
	explicit FrameRig(int heversion = 90) : HESpriteRig(heversion), s(*sprites) {
		image.fillScreen(kBack, kBack);
		showScreen();
	}
	byte at(int x, int y) const { return image.screen(x, y); }
	void paint(int x, int y, int w, int h, byte c) {
		for (int j = y; j < y + h; j++) {
			for (int i = x; i < x + w; i++)
				*e->_virtScreens[kMainVirtScreen].getPixels(i, j) = c;
		}
	}
	// A sprite showing img at (x, y) with a priority.
	void show(int n, int img, int x, int y, int priority = 0, int group = 0) {
		s.setSpriteImage(n, img);
		s.setSpritePosition(n, x, y);
		s.setSpritePriority(n, priority);
		s.setSpriteGroup(n, group);
	}
};

KlermTest::Picture solid(int w, int h, byte c) {
	KlermTest::Picture p(w, h);
	for (byte &b : p.pixels)
		b = c;
	return p;
}

} // namespace

TEST(KlermHESpriteFrames, GroupMembersDrawAroundTheActorsInPriorityOrder) {
	FrameRig rig;
	Sprite &s = rig.s;
	const int a = rig.addBox(10, 10, 40), b = rig.addBox(10, 10, 41), c = rig.addBox(10, 10, 42);
	rig.show(1, a, 10, 10, 5, 1);
	rig.show(2, b, 14, 14, -1, 1);
	rig.show(3, c, 18, 10, 2, 1);
	// Offset (50, 30), x doubled, members clipped at x 90.
	s.setGroupPosition(1, 50, 30);
	s.setGroupXMul(1, 2);
	s.setGroupBounds(1, 0, 0, 90, 199);

	rig.drawBackground();
	s.setRedrawFlags(false);
	s.renderSprites(true);
	EXPECT_EQ(41, rig.at(80, 46)) << "the sprite behind the actors comes first";
	EXPECT_EQ(kBack, rig.at(72, 42)) << "the others wait for the actors";
	rig.paint(79, 46, 1, 1, 7); // an actor over sprites 1 and 2
	rig.paint(83, 46, 1, 1, 7);
	s.setRedrawFlags(true);
	s.renderSprites(false);
	rig.showScreen();
	s.updateAnimations();

	struct Pixel {
		int x, y;
		byte color;
		const char *why;
	};
	const Pixel scene[] = {
	    {70, 40, 40, "sprite 1 at 10 * 2 + 50, 10 + 30"},
	    {69, 40, kBack, "left of sprite 1"},
	    {78, 44, 40, "sprite 1 over sprite 2"},
	    {79, 46, 40, "sprite 1 over the actor"},
	    {83, 46, 7, "the actor over sprite 2"},
	    {84, 53, 41, "sprite 2 alone"},
	    {86, 44, 42, "sprite 3 over sprite 2"},
	    {90, 40, 42, "the last column inside the group"},
	    {91, 40, kBack, "clipped by the group"},
	    {95, 49, kBack, "clipped by the group"},
	};
	for (const Pixel &p : scene)
		EXPECT_EQ(p.color, rig.at(p.x, p.y)) << p.why << " (" << p.x << ", " << p.y << ")";
	EXPECT_EQ(91, s.sprite(3).bounds.right) << "bounds clipped too";

	// Moving sprite 1 restores the background under it; sprite 2 under it
	// shows again.
	s.setSpritePosition(1, 10, 100);
	rig.frame();
	EXPECT_EQ(kBack, rig.at(70, 40));
	EXPECT_EQ(41, rig.at(78, 44));
	EXPECT_EQ(40, rig.at(70, 130));
	EXPECT_EQ(42, rig.at(86, 44)) << "sprite 3 still over sprite 2";

	// Without bounds the group draws the whole of sprite 3.
	s.resetGroupBounds(1);
	rig.frame();
	EXPECT_EQ(42, rig.at(95, 49));
}

TEST(KlermHESpriteFrames, RestoresAreMergedUnlessASpriteStandsAlone) {
	struct Case {
		int updateType;
		byte gap; // between the two sprites after they move
	};
	for (const Case &c : {Case{0, kBack}, Case{2, 9}}) {
		FrameRig rig;
		Sprite &s = rig.s;
		const int img = rig.addBox(8, 8, 40);
		rig.show(1, img, 10, 10);
		rig.show(2, img, 60, 10);
		for (int n : {1, 2})
			s.setSpriteFlagUpdateType(n, c.updateType);
		rig.frame();
		rig.paint(30, 12, 4, 4, 9); // something drawn between them
		rig.frame();
		EXPECT_EQ(c.gap, rig.at(31, 13)) << c.updateType;
		EXPECT_EQ(40, rig.at(10, 10)) << c.updateType;
	}
}

TEST(KlermHESpriteFrames, SpritesOfUpdateTypeOneRedrawOnlyWhereTheScreenIsDirty) {
	FrameRig rig;
	Sprite &s = rig.s;
	const int img = rig.addBox(8, 8, 40);
	rig.show(1, img, 20, 20); // strips 2 and 3
	rig.show(2, img, 316, 20); // past the right edge: strips clamp to the screen's
	rig.show(3, img, -4, 20);
	rig.frame();
	rig.frame();
	EXPECT_EQ(40, rig.at(20, 20));
	EXPECT_EQ(0, s.sprite(1).flags & kSFRedrawPending);

	struct Case {
		int left, right, top, bottom;
		bool redrawn;
	};
	const Case cases[] = {
	    {100, 120, 0, 200, false}, // other strips
	    {20, 27, 0, 19, false},    // its strips, above it
	    {20, 27, 0, 20, true},     // down to its first row
	    {20, 27, 29, 40, false},   // below it
	    {20, 27, 28, 40, true},    // from its bottom edge
	    {31, 31, 0, 200, true},    // its second strip only
	};
	for (const Case &c : cases) {
		rig.paint(20, 20, 8, 8, 9); // an actor over the sprite
		rig.drawBackground();
		rig.e->markRectAsDirty(kMainVirtScreen, c.left, c.right, c.top, c.bottom);
		rig.drawSprites();
		rig.showScreen();
		EXPECT_EQ(c.redrawn ? 40 : 9, rig.at(20, 20)) << c.left << " " << c.top;
	}
	rig.drawBackground();
	rig.e->markRectAsDirty(kMainVirtScreen, 0, 319, 0, 199);
	rig.drawSprites();
	EXPECT_EQ(40, rig.at(319, 27));
	EXPECT_EQ(40, rig.at(0, 20));
}

TEST(KlermHESpriteFrames, AutoAnimationAdvancesEveryAnimSpeedFrames) {
	FrameRig rig;
	Sprite &s = rig.s;
	const int three = rig.addStates({solid(4, 4, 50), solid(4, 4, 51), solid(4, 4, 52)});
	const int one = rig.addStates({solid(4, 4, 60)});
	struct Case {
		int image, animSpeed;
		std::vector<byte> shown;
	};
	const Case cases[] = {
	    {three, 3, {50, 50, 50, 51, 51, 51, 52, 52, 52, 50}},
	    {three, 0, {50, 51, 52, 50, 51}},
	};
	for (const Case &c : cases) {
		rig.show(1, c.image, 100, 100);
		s.setSpriteAnimSpeed(1, c.animSpeed);
		for (size_t f = 0; f < c.shown.size(); f++) {
			rig.frame();
			EXPECT_EQ(c.shown[f], rig.at(101, 101)) << "speed " << c.animSpeed << " frame " << f;
		}
	}

	// A single state wraps to itself every frame and asks for no redraw.
	rig.show(2, one, 10, 10);
	s.setSpriteFlagUpdateType(2, 1);
	rig.frame();
	rig.frame();
	for (int f = 0; f < 3; f++) {
		rig.frame();
		EXPECT_EQ(0, s.getSpriteImageState(2));
		EXPECT_EQ(0, s.sprite(2).flags & kSFMarked) << f;
	}

	// Steps move the sprite every frame.
	s.setSpriteFlagAutoAnimate(1, 0);
	s.setSpriteStep(1, 3, -2);
	rig.frame();
	rig.frame();
	EXPECT_EQ(106, s.getSpriteDisplayX(1));
	EXPECT_EQ(96, s.getSpriteDisplayY(1));
}

TEST(KlermHESpriteFrames, AGroupClipThatMissesLeavesNothingToRestore) {
	FrameRig rig;
	Sprite &s = rig.s;
	const int img = rig.addBox(8, 8, 40);
	rig.show(1, img, 10, 10, 0, 2);
	rig.frame();
	EXPECT_EQ(40, rig.at(10, 10));
	s.setGroupBounds(2, 200, 150, 250, 180);
	rig.frame();
	EXPECT_FALSE(s.sprite(1).bounds.isValidRect());
	EXPECT_EQ(kBack, rig.at(10, 10)) << "restored once";
	rig.paint(10, 10, 2, 2, 9);
	s.moveSprite(1, 1, 0);
	rig.frame();
	EXPECT_EQ(9, rig.at(10, 10)) << "nothing more to restore";
	EXPECT_EQ(0, s.findSprite(12, 12, 0, 1, 0, nullptr));

	// A rectangle of right left of its left hides every member.
	s.setGroupBounds(2, 50, 0, 20, 100);
	rig.frame();
	EXPECT_FALSE(s.sprite(1).bounds.isValidRect());
}

TEST(KlermHESpriteHits, FindSpriteTestsPixelsOrRectangles) {
	FrameRig rig;
	Sprite &s = rig.s;
	// 10 x 10 with a transparent 4 x 4 hole at 3..6.
	const int holed = rig.addBox(10, 10, 40, 4, 4);
	const int under = rig.addBox(30, 30, 41);
	rig.show(1, holed, 100, 100, 3);
	rig.show(2, under, 90, 90, 1, 4);
	rig.show(3, holed, 200, 50, 0);
	s.setSpriteSetClass(1, 6, 1);
	s.setSpriteZoom(3, 512);
	rig.frame();

	const int class6[] = {6 | 0x80};
	const int notClass6[] = {6};
	struct Case {
		int x, y, group, type;
		const int *classes;
		int num;
		int found;
		const char *why;
	};
	const Case cases[] = {
	    {100, 100, 0, 0, nullptr, 0, 1, "top-left pixel"},
	    {104, 104, 0, 0, nullptr, 0, 2, "through the hole"},
	    {104, 104, 0, 1, nullptr, 0, 1, "the rectangle has no hole"},
	    {110, 105, 0, 0, nullptr, 0, 2, "the right edge is outside the image"},
	    {110, 110, 0, 1, nullptr, 0, 1, "but inside the rectangle test"},
	    {111, 105, 0, 1, nullptr, 0, 2, "past the right edge"},
	    {100, 100, 4, 0, nullptr, 0, 2, "only group 4"},
	    {100, 100, 0, 0, class6, 1, 1, "has class 6"},
	    {100, 100, 0, 0, notClass6, 1, 2, "lacks class 6"},
	    {89, 89, 0, 1, nullptr, 0, 0, "nothing"},
	    // Sprite 3 is drawn at twice its size around (200, 50): the point
	    // is halved around the image's centre before the pixel test.
	    {206, 55, 0, 0, nullptr, 0, 3, "zoomed: right of the hole"},
	    {202, 50, 0, 0, nullptr, 0, 0, "zoomed: the hole"},
	    {190, 41, 0, 0, nullptr, 0, 3, "zoomed: the top-left pixel"},
	    {189, 41, 0, 0, nullptr, 0, 0, "zoomed: left of it"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.found, s.findSprite(c.x, c.y, c.group, c.type, c.num, c.classes)) << c.why;

	// Every class value is checked, even after the first that fails.
	const int badAfterFailure[] = {6, 40};
	EXPECT_DEATH(s.findSprite(100, 100, 0, 0, 2, badAfterFailure), "class 40 is out of bounds \\(1,32\\)");
}

TEST(KlermHESpriteHits, AMaskImageIsTestedInsteadOfTheDrawnOne) {
	FrameRig rig;
	Sprite &s = rig.s;
	// The drawn image is hollow; the mask is solid, with its hot spot 2 to
	// the right, so it covers 2 more pixels to the left.
	const int hollow = rig.addBox(10, 10, 40, 8, 8);
	const int mask = rig.addBox(10, 10, 1, 0, 0, 2, 0);
	rig.show(1, hollow, 50, 50);
	rig.frame();
	EXPECT_EQ(0, s.findSprite(54, 54, 0, 0, 0, nullptr));
	s.setSpriteMaskImage(1, mask);
	struct Case {
		int x, found;
	};
	for (const Case &c : {Case{54, 1}, Case{48, 1}, Case{47, 0}, Case{57, 1}, Case{58, 0}})
		EXPECT_EQ(c.found, s.findSprite(c.x, 54, 0, 0, 0, nullptr)) << c.x;
}

TEST(KlermHESpriteHits, ASpriteWithoutImageIsListedButNeverDrawnOrFound) {
	FrameRig rig;
	Sprite &s = rig.s;
	s.setSpriteFlagActive(1, 1);
	s.setSpritePosition(1, 10, 10);
	rig.frame();
	EXPECT_EQ(1, s.activeCount());
	EXPECT_FALSE(s.sprite(1).bounds.isValidRect());
	EXPECT_EQ(0, s.findSprite(10, 10, 0, 1, 0, nullptr));
	Common::Rect r;
	s.getSpriteBounds(1, true, r);
	EXPECT_FALSE(r.isValidRect());
}

TEST(KlermHESpriteHits, ARotatedSpriteIsHitWhereItWasDrawn) {
	FrameRig rig(99);
	Sprite &s = rig.s;
	// A bar of 20 x 6 turned upright around (100, 100).
	const int bar = rig.addBox(20, 6, 40);
	rig.show(1, bar, 100, 100);
	s.setSpriteAngle(1, 90);
	rig.frame();
	EXPECT_GE(s.sprite(1).bounds.height(), 19);
	struct Case {
		int x, y, found;
	};
	for (const Case &c : {Case{100, 108, 1}, Case{100, 92, 1}, Case{108, 100, 0}, Case{92, 100, 0}})
		EXPECT_EQ(c.found, s.findSprite(c.x, c.y, 0, 0, 0, nullptr)) << c.x << ", " << c.y;
	s.setSpriteAngle(1, 0);
	rig.frame();
	for (const Case &c : {Case{100, 108, 0}, Case{108, 100, 1}})
		EXPECT_EQ(c.found, s.findSprite(c.x, c.y, 0, 0, 0, nullptr)) << c.x << ", " << c.y;
}

TEST(KlermHESpriteFrames, ResettingTheTablesClearsThemAndMayRestoreTheScreen) {
	FrameRig rig;
	Sprite &s = rig.s;
	const int img = rig.addBox(8, 8, 40);
	rig.show(1, img, 10, 10, 0, 3);
	s.setGroupXDiv(3, 5);
	s.setGroupXMul(64, 2);
	rig.frame();
	s.resetTables(false);
	EXPECT_EQ(0, s.activeCount());
	EXPECT_EQ(0, s.getSpriteImage(1));
	EXPECT_EQ(0, s.getSpriteGroup(1));
	EXPECT_EQ(1, s.getGroupXDiv(3));
	EXPECT_EQ(0, s.getGroupXMul(64)) << "the last group stays all zero";
	EXPECT_EQ(40, rig.at(2, 10)) << "the screen as it was: x 10 / 5";
	s.resetTables(true);
	EXPECT_EQ(kBack, rig.at(2, 10));
}

TEST(KlermHESpriteFrames, TheHotSpotLandsOnThePosition) {
	FrameRig rig;
	Sprite &s = rig.s;
	const int spotted = rig.addBox(6, 6, 40, 0, 0, 3, 2);
	rig.show(1, spotted, 50, 40);
	rig.frame();
	EXPECT_EQ(40, rig.at(47, 38));
	EXPECT_EQ(kBack, rig.at(46, 38));
	EXPECT_EQ(1, s.findSprite(47, 38, 0, 0, 0, nullptr));
	EXPECT_EQ(47, s.sprite(1).drawX);

	// A hot spot of the lowest number, from a damaged image, wraps.
	const int far = rig.addBox(6, 6, 41, 0, 0, (int)0x80000000, 0);
	rig.show(2, far, 0, 0);
	Common::Rect r;
	s.getSpriteBounds(2, true, r);
	EXPECT_EQ(0, r.left) << "0 - the lowest number, cut to 16 bits";
	rig.frame();
	EXPECT_EQ(40, rig.at(47, 38));
}
