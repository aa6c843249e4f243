// Views, the screen objects, their blitting against priorities and their
// motion.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/agi/agi.h"
#include "engines/agi/sprite.h"
#include "test/engines/agi/agi_rig.h"

#include <regex>
#include <string.h>

using namespace AgiFixture;

namespace {

ViewSpec fourLoopView() {
	ViewSpec view;
	for (int l = 0; l < 4; l++) {
		LoopSpec loop;
		for (int c = 0; c < 4; c++)
			loop.cels.push_back(solidCel(4 + c, 6, 1 + l));
		view.loops.push_back(loop);
	}
	view.description = "four loops";
	return view;
}

// Views of these numbers change how a few games draw them.
enum { kSq1SwapView = 118, kKq4StillView = 172, kLargeView = 4, kWideView = 5 };

struct ViewRig {
	explicit ViewRig(uint16 version = 0x2917, int gameId = -1) {
		GameSpec game;
		game.logics[0].code = { 0x00 };
		game.views[1] = fourLoopView();
		ViewSpec mirror;
		CelSpec cel(solidCel(10, 2, 5, 0));
		for (int y = 0; y < 2; y++)
			cel.pixels[y * 10] = 9;  // the first column differs
		cel.mirrorLoop = 1;
		cel.mirrored = true;
		mirror.loops = { { { cel } }, { { cel } } };
		game.views[2] = mirror;
		game.views[3] = ViewSpec();  // no loops
		// Three cels as large as the picture: two of them fill most of
		// the sprite pool.
		ViewSpec large;
		for (int l = 0; l < 3; l++)
			large.loops.push_back({ { solidCel(160, 168, 1 + l) } });
		game.views[kLargeView] = large;
		game.views[kWideView].loops = { { { solidCel(160, 60, 2) } } };
		game.views[kSq1SwapView] = fourLoopView();
		game.views[kKq4StillView] = fourLoopView();
		rig.write(game, version, 0, gameId);
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm) {
			vm->initGameState();
			vm->loadGameResource(Agi::kResourceView, 1);
			vm->loadGameResource(Agi::kResourceView, 2);
			vm->loadGameResource(Agi::kResourceView, kLargeView);
			vm->loadGameResource(Agi::kResourceView, kWideView);
			vm->loadGameResource(Agi::kResourceView, kSq1SwapView);
			vm->loadGameResource(Agi::kResourceView, kKq4StillView);
			memset(vm->_game.sbuf, 0x4F, 160 * 168);
		}
		testing::internal::GetCapturedStdout();
	}
	Agi::ViewTableEntry *object(int n, int view = 1) {
		Agi::ViewTableEntry *v = &vm->_game.viewTable[n];
		v->entry = (uint8)n;
		v->stepInterval = v->stepCountdown = v->cycleInterval = v->cycleCountdown = v->stepSize = 1;
		vm->setView(v, view);
		return v;
	}
	byte pixel(int x, int y) const { return vm->_game.sbuf[y * 160 + x]; }
	// The picture holds nothing but the cleared background.
	bool pictureIsClear() const {
		for (int i = 0; i < 160 * 168; i++)
			if (vm->_game.sbuf[i] != 0x4F)
				return false;
		return true;
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
};

TEST(AgiViewTest, DecodingKeepsLoopsCelsAndTheMirrorRule) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	const Agi::AgiView &view = r.vm->_game.views[1];
	EXPECT_EQ(4, view.numLoops);
	EXPECT_STREQ("four loops", view.description);
	EXPECT_EQ(7, view.loops[2].cels[3].width);
	const Agi::AgiView &mirror = r.vm->_game.views[2];
	// Mirror loop 1: drawn mirrored in loop 0 only.
	EXPECT_EQ(1, mirror.loops[0].cels[0].mirrored);
	EXPECT_EQ(0, mirror.loops[1].cels[0].mirrored);
	testing::internal::CaptureStdout();
	EXPECT_EQ(Agi::errNoLoopsInView, r.vm->loadGameResource(Agi::kResourceView, 3));
	testing::internal::GetCapturedStdout();
}

TEST(AgiViewDeathTest, DecodingAViewWithoutItsDataStopsNamingTheViewSource) {
	// The fatal text names the source as the engine's other fatal checks
	// do ("engines/agi/agi_v2"): the engine's folder and the file's stem.
	ViewRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiView &view = r.vm->_game.views[7];
	ASSERT_EQ(nullptr, view.data);
	EXPECT_DEATH(r.vm->decodeView(7), "Assertion failed v != NULL \\(engines/agi/view, [0-9]+\\)");
}

TEST(AgiViewTest, LoopAndCelNumbersAreCheckedAndKeptOnThePicture) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	Agi::ViewTableEntry *v = r.object(1);
	v->xPos = 10;
	v->yPos = 100;
	r.vm->setLoop(v, 2);
	r.vm->setCel(v, 3);
	EXPECT_EQ(2, v->currentLoop);
	EXPECT_EQ(3, v->currentCel);
	// A loop equal to the count is loop 0; beyond it, refused.
	r.vm->setLoop(v, 4);
	EXPECT_EQ(0, v->currentLoop);
	r.vm->setLoop(v, 3);
	r.vm->setLoop(v, 9);
	EXPECT_EQ(3, v->currentLoop);
	// The cel count itself names no cel.
	r.vm->setCel(v, 1);
	r.vm->setCel(v, 4);
	EXPECT_EQ(1, v->currentCel);
	EXPECT_EQ(5, v->xSize);
	// A cel past the right edge moves left; one above the horizon moves down.
	v->xPos = 158;
	r.vm->_game.horizon = 36;
	v->yPos = 20;
	r.vm->setCel(v, 0);
	EXPECT_EQ(156, v->xPos);
	EXPECT_EQ(37, v->yPos);
	EXPECT_TRUE(v->flags & Agi::fPositionSet);
	// An object without a view is refused.
	Agi::ViewTableEntry *none = &r.vm->_game.viewTable[5];
	r.vm->setLoop(none, 0);
	r.vm->setCel(none, 0);
	EXPECT_EQ(nullptr, none->celData);
}

TEST(AgiViewTest, RefusedLoopsAndCelsReportTheirAssertion) {
	struct Case {
		const char *name;
		bool withView;
		bool loop;  // else a cel
		int number;
		const char *message;
	};
	const Case cases[] = {
		{ "a loop past the view's loops", true, true, 9, "Assertion failed v->numLoops >= n \\(.*view\\.cpp, [0-9]+\\)" },
		{ "a cel past the loop's cels", true, false, 9, "Assertion failed v->numCels >= n \\(.*view\\.cpp, [0-9]+\\)" },
		{ "a loop on an object without a view", false, true, 0,
		  "Assertion failed v->viewData != NULL \\(.*view\\.cpp, [0-9]+\\)" },
		{ "a cel on an object without a view", false, false, 0,
		  "Assertion failed v->viewData != NULL \\(.*view\\.cpp, [0-9]+\\)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry *v = c.withView ? r.object(1) : &r.vm->_game.viewTable[5];
		v->xPos = 10;
		v->yPos = 100;
		testing::internal::CaptureStderr();
		if (c.loop)
			r.vm->setLoop(v, c.number);
		else
			r.vm->setCel(v, c.number);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(std::regex_search(warnings, std::regex(c.message))) << warnings;
	}
}

TEST(AgiViewDeathTest, AViewWithoutLoopsGivesTheObjectNoLoopToRead) {
	// A view resource of no loops is refused by its decoder but its record
	// stays, and a script may still set it on an object: the object gets no
	// loop and no cel, and the game goes on. Run apart, so that a read of
	// the missing loop array ends only this case.
	EXPECT_EXIT(
		{
			ViewRig r;
			if (!r.vm)
				exit(2);
			testing::internal::CaptureStdout();
			r.vm->loadGameResource(Agi::kResourceView, 3);
			testing::internal::GetCapturedStdout();
			Agi::ViewTableEntry *v = &r.vm->_game.viewTable[1];
			v->entry = 1;
			v->xPos = 10;
			v->yPos = 100;
			r.vm->setView(v, 3);
			exit(v->loopData == nullptr && v->celData == nullptr ? 0 : 3);
		},
		::testing::ExitedWithCode(0), "");
}

TEST(AgiViewTest, ACelPastALoopWithoutCelsReportsItsAssertion) {
	GameRig rig;
	GameSpec game;
	game.logics[0].code = { 0x00 };
	ViewSpec view;
	view.loops = { LoopSpec(), { { solidCel(4, 6, 1) } } };
	game.views[1] = view;
	rig.write(game);
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	if (vm) {
		vm->initGameState();
		vm->loadGameResource(Agi::kResourceView, 1);
	}
	testing::internal::GetCapturedStdout();
	ASSERT_TRUE(vm);
	Agi::ViewTableEntry *v = &vm->_game.viewTable[1];
	v->entry = 1;
	v->xPos = 10;
	v->yPos = 100;
	vm->setView(v, 1);
	ASSERT_EQ(0, v->currentLoop);
	ASSERT_EQ(0, v->numCels);

	// Cel 0 is the only number an empty loop takes without complaint.
	testing::internal::CaptureStderr();
	vm->setCel(v, 0);
	EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStderr().find("Assertion failed"));
	EXPECT_EQ(0, v->currentCel);

	testing::internal::CaptureStderr();
	vm->setCel(v, 1);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(std::regex_search(warnings, std::regex("Assertion failed v->numCels >= n \\(.*view\\.cpp, [0-9]+\\)")))
	    << warnings;
	EXPECT_EQ(0, v->currentCel);
}

TEST(AgiViewTest, AnObjectOnAViewWithoutLoopsTakesCelZeroQuietlyAndReportsTheCelCount) {
	// The object has a view, so no complaint may say it has none: its loop
	// counts no cels, cel 0 is taken without a word, a higher cel is the cel
	// count's assertion, and cycling through its one cel stays quiet.
	ViewRig r;
	ASSERT_TRUE(r.vm);
	testing::internal::CaptureStdout();
	r.vm->loadGameResource(Agi::kResourceView, 3);
	testing::internal::GetCapturedStdout();
	Agi::ViewTableEntry *v = &r.vm->_game.viewTable[1];
	v->entry = 1;
	v->xPos = 10;
	v->yPos = 100;
	testing::internal::CaptureStderr();
	r.vm->setView(v, 3);
	testing::internal::GetCapturedStderr();
	ASSERT_NE(nullptr, v->viewData);
	ASSERT_EQ(0, v->numCels);

	struct Case {
		const char *name;
		int cel;       // -1: one cycling step
		const char *wanted;  // null: no assertion at all
	};
	const Case cases[] = {
		{ "cel 0", 0, nullptr },
		{ "a cycling step", -1, nullptr },
		{ "cel 1", 1, "Assertion failed v->numCels >= n \\(.*view\\.cpp, [0-9]+\\)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		if (c.cel < 0) {
			v->cycle = Agi::kCycleNormal;
			r.vm->updateCel(v);
		} else {
			r.vm->setCel(v, c.cel);
		}
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::string::npos, warnings.find("v->viewData != NULL")) << warnings;
		if (c.wanted)
			EXPECT_TRUE(std::regex_search(warnings, std::regex(c.wanted))) << warnings;
		else
			EXPECT_EQ(std::string::npos, warnings.find("Assertion failed")) << warnings;
		EXPECT_EQ(0, v->currentCel);
	}
}

TEST(AgiViewTest, SettingAViewThatIsNotLoadedTakesItsNumberAndShowsNothing) {
	// The record of a view that is not loaded holds no loops: the object
	// takes the view's number and count, and has no loop or cel left of
	// the view it showed before, so nothing of that view is drawn for it.
	ViewRig r;
	ASSERT_TRUE(r.vm);
	Agi::ViewTableEntry *v = r.object(1);
	v->xPos = 10;
	v->yPos = 100;
	ASSERT_NE(nullptr, v->celData);
	ASSERT_FALSE(r.vm->_game.dirView[7].flags & Agi::kResLoaded);
	testing::internal::CaptureStderr();
	r.vm->setView(v, 7);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(7, v->currentView);
	EXPECT_EQ(&r.vm->_game.views[7], v->viewData);
	EXPECT_EQ(0, v->numLoops);
	EXPECT_EQ(0, v->currentLoop);
	EXPECT_EQ(nullptr, v->loopData);
	EXPECT_EQ(nullptr, v->celData);
}

TEST(AgiViewTest, EndOfLoopAndReverseLoopSetTheirFlag) {
	struct Case {
		int cycle;
		int from;
		std::vector<int> cels;
	};
	const Case cases[] = { { Agi::kCycleEndOfLoop, 1, { 2, 3 } }, { Agi::kCycleRevLoop, 2, { 1, 0 } } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.cycle);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry *v = r.object(1);
		v->yPos = 100;
		r.vm->setCel(v, c.from);
		v->cycle = (uint8)c.cycle;
		v->motionArg1 = 200;
		v->flags |= Agi::fCycling;
		r.vm->updateCel(v);
		EXPECT_EQ(c.cels[0], v->currentCel);
		EXPECT_EQ(0, r.vm->getFlag(200));
		r.vm->updateCel(v);
		EXPECT_EQ(c.cels[1], v->currentCel);
		EXPECT_EQ(1, r.vm->getFlag(200));
		EXPECT_FALSE(v->flags & Agi::fCycling);
	}
}

TEST(AgiSpriteTest, CelsPassBehindHigherPriorities) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	uint8 *sbuf = r.vm->_game.sbuf;
	const Agi::AgiCel *cel = &r.vm->_game.views[1].loops[0].cels[0];  // 4 x 6, colour 1
	// Column 51 has priority 9, column 52 a control line over priority 11,
	// column 53 a control line down to the bottom, which counts as 4.
	for (int y = 0; y < 168; y++) {
		sbuf[y * 160 + 51] = 0x9F;
		sbuf[y * 160 + 52] = y < 60 ? 0x1F : 0xBF;
		sbuf[y * 160 + 53] = 0x2F;
	}
	struct Case {
		int priority;
		byte col50, col51, col52, col53;
	};
	const Case cases[] = {
		{ 8, 0x81, 0x9F, 0x1F, 0x21 },
		{ 9, 0x91, 0x91, 0x1F, 0x21 },
		{ 11, 0xB1, 0xB1, 0x11, 0x21 },
		{ 15, 0xF1, 0xF1, 0x11, 0x21 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.priority);
		uint8 saved[160 * 168];
		memcpy(saved, sbuf, sizeof(saved));
		EXPECT_EQ(0, r.vm->_sprites->blitCel(50, 20, c.priority, cel));
		EXPECT_EQ(c.col50, sbuf[22 * 160 + 50]);
		EXPECT_EQ(c.col51, sbuf[22 * 160 + 51]);
		EXPECT_EQ(c.col52, sbuf[22 * 160 + 52]);
		EXPECT_EQ(c.col53, sbuf[22 * 160 + 53]);
		memcpy(sbuf, saved, sizeof(saved));
	}
	// Hidden entirely: the result says so.
	for (int y = 0; y < 168; y++)
		for (int x = 100; x < 110; x++)
			sbuf[y * 160 + x] = 0xEF;
	EXPECT_EQ(1, r.vm->_sprites->blitCel(100, 20, 5, cel));
}

TEST(AgiSpriteTest, MirroredCelsRunLeftwardsAndWideRunsStayInTheCel) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	const Agi::AgiCel *cel = &r.vm->_game.views[2].loops[0].cels[0];
	ASSERT_EQ(1, cel->mirrored);
	r.vm->_sprites->blitCel(20, 10, 15, cel);
	EXPECT_EQ(9, r.pixel(29, 10) & 0x0F);
	EXPECT_EQ(5, r.pixel(20, 10) & 0x0F);
	EXPECT_EQ(0x4F, r.pixel(30, 10));
	// A run of 15 in a cel of width 3 paints 3 pixels.
	Agi::AgiCel narrow = *cel;
	const uint8 rows[] = { 0x7F, 0x00, 0x00 };
	narrow.width = 3;
	narrow.height = 1;
	narrow.mirrored = 0;
	narrow.data = rows;
	narrow.dataEnd = rows + sizeof(rows);
	r.vm->_sprites->blitCel(60, 60, 15, &narrow);
	EXPECT_EQ(7, r.pixel(62, 60) & 0x0F);
	EXPECT_EQ(0x4F, r.pixel(63, 60));
}

TEST(AgiSpriteTest, ObjectsAreDrawnBackToFrontAndErasedAway) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	r.vm->_game.pictureShown = 1;
	Agi::ViewTableEntry *a = r.object(1);
	Agi::ViewTableEntry *b = r.object(2);
	r.vm->setLoop(a, 0);  // colour 1
	r.vm->setLoop(b, 1);  // colour 2
	a->xPos = b->xPos = 30;
	a->yPos = 100;
	b->yPos = 98;
	a->flags = b->flags = Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
	a->priority = b->priority = 15;
	r.vm->_sprites->blitUpdating();
	// b (baseline 98) first, a (100) over it.
	EXPECT_EQ(1, r.pixel(31, 97) & 0x0F);
	b->yPos = 102;
	r.vm->_sprites->eraseUpdating();
	EXPECT_EQ(0x4F, r.pixel(31, 97));
	r.vm->_sprites->blitUpdating();
	EXPECT_EQ(2, r.pixel(31, 97) & 0x0F);
	r.vm->_sprites->eraseUpdating();
	for (int i = 0; i < 160 * 168; i++)
		ASSERT_EQ(0x4F, r.vm->_game.sbuf[i]);
}

TEST(AgiSpriteTest, TheDrawingOrderFollowsBaselinesFixedPrioritiesAndLists) {
	struct Case {
		const char *name;
		int baselineA, baselineB;
		bool fixedA;        // a's priority 15 is fixed: it sorts by row 167
		bool nonUpdatingA;  // a is in the list drawn first
		int top;            // colour on top where both cels overlap
	};
	const Case cases[] = {
		{ "lower baseline in front", 100, 102, false, false, 2 },
		{ "equal baselines keep table order", 100, 100, false, false, 2 },
		{ "fixed priority sorts by its row", 100, 102, true, false, 1 },
		{ "non-updating objects go first", 102, 100, false, true, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry *a = r.object(1);
		Agi::ViewTableEntry *b = r.object(2);
		r.vm->setLoop(a, 0);  // colour 1
		r.vm->setLoop(b, 1);  // colour 2
		a->xPos = b->xPos = 30;
		a->yPos = (int16)c.baselineA;
		b->yPos = (int16)c.baselineB;
		a->flags = b->flags = Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
		if (c.fixedA)
			a->flags |= Agi::fFixedPriority;
		if (c.nonUpdatingA)
			a->flags &= ~Agi::fUpdating;
		a->priority = b->priority = 15;
		r.vm->_sprites->blitBoth();
		EXPECT_EQ(c.top, r.pixel(31, 99) & 0x0F);
		r.vm->_sprites->eraseBoth();
		EXPECT_EQ(0x4F, r.pixel(31, 99));
	}
}

TEST(AgiSpriteTest, TheEgoReportsWhenItIsHidden) {
	for (int behind : { 0, 1 }) {
		SCOPED_TRACE(behind);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		if (behind) {
			for (int y = 90; y <= 100; y++)
				for (int x = 55; x < 70; x++)
					r.vm->_game.sbuf[y * 160 + x] = 0xEF;
		}
		Agi::ViewTableEntry *ego = r.object(0);
		r.vm->setLoop(ego, 0);
		ego->xPos = 60;
		ego->yPos = 100;
		ego->priority = 8;
		ego->flags = Agi::fAnimated | Agi::fDrawn | Agi::fUpdating | Agi::fFixedPriority;
		r.vm->setFlag(Agi::fEgoInvisible, !behind);
		r.vm->_sprites->blitUpdating();
		EXPECT_EQ(behind, r.vm->getFlag(Agi::fEgoInvisible));
		r.vm->_sprites->eraseUpdating();
	}
}

TEST(AgiSpriteTest, CelsOfAnyByteCountShareThePool) {
	// Cels of 6x6 and 7x6 bytes: the saved backgrounds of odd sizes lie
	// between the sprites in the pool, which must stay aligned for them.
	ViewRig r;
	ASSERT_TRUE(r.vm);
	r.vm->_game.pictureShown = 1;
	for (int i = 0; i < 4; i++) {
		Agi::ViewTableEntry *v = r.object(1 + i);
		r.vm->setLoop(v, i);  // colours 1 to 4
		r.vm->setCel(v, 2 + (i & 1));
		v->xPos = (int16)(10 + 20 * i);
		v->yPos = 100;
		v->priority = 15;
		v->flags = Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
	}
	r.vm->_sprites->blitUpdating();
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(1 + i, r.pixel(12 + 20 * i, 97) & 0x0F) << i;
	r.vm->_sprites->eraseUpdating();
	for (int i = 0; i < 160 * 168; i++)
		ASSERT_EQ(0x4F, r.vm->_game.sbuf[i]);
}

TEST(AgiSpriteTest, AnObjectThePoolHasNoRoomForIsLeftOut) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	Agi::ViewTableEntry *objects[3];
	for (int i = 0; i < 3; i++) {
		objects[i] = r.object(1 + i, kLargeView);
		r.vm->setLoop(objects[i], i);  // colours 1, 2, 3
		objects[i]->xPos = 0;
		objects[i]->yPos = 167;
		objects[i]->priority = 15;
		objects[i]->flags = Agi::fAnimated | Agi::fDrawn | Agi::fUpdating | Agi::fFixedPriority;
	}
	testing::internal::CaptureStdout();
	r.vm->_sprites->blitUpdating();
	testing::internal::GetCapturedStdout();
	// Equal keys draw in table order; the third finds the pool full.
	EXPECT_EQ(0xF2, r.pixel(80, 80));
	EXPECT_TRUE(objects[0]->sprite);
	EXPECT_TRUE(objects[1]->sprite);
	EXPECT_FALSE(objects[2]->sprite);
	r.vm->_sprites->eraseUpdating();
	for (int i = 0; i < 160 * 168; i++)
		ASSERT_EQ(0x4F, r.vm->_game.sbuf[i]);
	// With the pool free again, one large object fits.
	objects[0]->flags = objects[1]->flags = 0;
	r.vm->_sprites->blitUpdating();
	EXPECT_EQ(0xF3, r.pixel(80, 80));
	r.vm->_sprites->eraseUpdating();
}

TEST(AgiSpriteTest, AnObjectViewKeepsItsBackgroundOutsideTheSpritePool) {
	// Five objects of 160 x 60 over the top rows fill most of the pool; the
	// view shown for an inventory object is as large as the picture, and
	// its background survives the message box, which erases and draws the
	// objects anew.
	ViewRig r;
	ASSERT_TRUE(r.vm);
	r.vm->_game.pictureShown = 1;
	for (int i = 1; i <= 5; i++) {
		Agi::ViewTableEntry *v = r.object(i, kWideView);
		v->xPos = 0;
		v->yPos = 59;
		v->priority = 15;
		v->flags = Agi::fAnimated | Agi::fDrawn | Agi::fUpdating | Agi::fFixedPriority;
	}
	r.vm->_sprites->blitUpdating();
	ASSERT_EQ(0xF2, r.pixel(80, 20));
	int shown = -1;
	r.rig.at(200, [&] {
		shown = r.pixel(80, 140);
		r.rig.key(Common::KEYCODE_RETURN, 13);
	});
	r.rig.startScript(5000);
	r.vm->_sprites->showObjectView(kLargeView);
	EXPECT_EQ(0xF1, shown);  // loop 0, cel 0 from row 112 down
	EXPECT_EQ(0x4F, r.pixel(80, 140));
	EXPECT_EQ(0xF2, r.pixel(80, 20));
	r.vm->_sprites->eraseUpdating();
	EXPECT_TRUE(r.pictureIsClear());
}

// An object whose view was unloaded has no view until a script sets one
// again. When the cycle still turns it to another loop or steps its cels,
// that reports the missing view's assertion instead of passing over it.
TEST(AgiViewTest, AnObjectWhoseViewWasUnloadedReportsItsAssertionWhenItTurnsOrCycles) {
	struct Case {
		const char *name;
		bool turns;
	};
	const Case cases[] = { { "a move up turns it to loop 3", true }, { "its cels cycle", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry *v = r.object(1);
		v->xPos = v->prevX = 30;
		v->yPos = v->prevY = 100;
		ASSERT_EQ(4, v->numLoops);
		ASSERT_EQ(0, v->currentLoop);
		r.vm->unloadView(1);
		ASSERT_EQ(nullptr, v->viewData);
		v->flags = Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
		if (c.turns) {
			v->direction = 1;
		} else {
			v->flags |= Agi::fFixedLoop | Agi::fCycling;
			v->cycleInterval = v->cycleCountdown = 1;
		}
		testing::internal::CaptureStderr();
		r.vm->updateScreenObjects();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(std::regex_search(warnings, std::regex("Assertion failed v->viewData != NULL \\(.*view\\.cpp, [0-9]+\\)")))
		    << warnings;
		EXPECT_EQ(0, v->currentLoop);
		EXPECT_EQ(0, v->currentCel);
	}
}

TEST(AgiViewTest, AnUnloadedViewIsRedrawnOnceThenLeftOut) {
	// Unloading redraws every object before the view's data goes: an object
	// still showing it stays on the picture until its list is next erased,
	// and is not drawn again after that.
	ViewRig r;
	ASSERT_TRUE(r.vm);
	r.vm->_game.pictureShown = 1;
	Agi::ViewTableEntry *still = r.object(1);
	Agi::ViewTableEntry *moving = r.object(2, kSq1SwapView);
	r.vm->setLoop(still, 0);   // colour 1
	r.vm->setLoop(moving, 1);  // colour 2
	still->xPos = 30;
	moving->xPos = 60;
	still->yPos = moving->yPos = 100;
	still->priority = moving->priority = 15;
	still->flags = Agi::fAnimated | Agi::fDrawn | Agi::fFixedPriority;
	moving->flags = still->flags | Agi::fUpdating;
	r.vm->_sprites->blitBoth();
	ASSERT_EQ(0xF1, r.pixel(31, 98));
	ASSERT_EQ(0xF2, r.pixel(61, 98));

	r.vm->unloadView(1);
	EXPECT_FALSE(r.vm->_game.dirView[1].flags & Agi::kResLoaded);
	EXPECT_EQ(0xF1, r.pixel(31, 98));
	r.vm->_sprites->commitBoth();
	r.vm->updateScreenObjects();  // erases and draws only the updating list
	EXPECT_EQ(0xF1, r.pixel(31, 98));
	EXPECT_EQ(0xF2, r.pixel(61, 98));
	r.vm->_sprites->eraseBoth();
	r.vm->_sprites->blitBoth();
	EXPECT_EQ(0x4F, r.pixel(31, 98));
	EXPECT_EQ(0xF2, r.pixel(61, 98));

	// An updating object whose view went still takes part in the cycle,
	// which erases it.
	r.vm->unloadView(kSq1SwapView);
	EXPECT_EQ(0xF2, r.pixel(61, 98));
	r.vm->updateScreenObjects();
	EXPECT_TRUE(r.pictureIsClear());
}

TEST(AgiSpriteTest, AddedViewsStayAndDrawTheirPriorityBox) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	r.vm->_game.pictureShown = 1;
	r.vm->_sprites->addToPicture(1, 0, 0, 40, 50, 0, 2);
	// Priority from the table at row 50 (band 5), margin box in priority 2.
	EXPECT_EQ(0x51, r.pixel(41, 46));
	EXPECT_EQ(0x21, r.pixel(40, 50));
	EXPECT_EQ(0x21, r.pixel(43, 48));
	EXPECT_EQ(Agi::kDrawingAddToPicture, r.vm->drawingLogEntry(r.vm->drawingLogCount() - 1).type);
	// Loops and cels the view lacks are refused.
	r.vm->_sprites->addToPicture(1, 7, 0, 80, 50, 0, 4);
	r.vm->_sprites->addToPicture(1, 0, 9, 80, 50, 0, 4);
	EXPECT_EQ(0x4F, r.pixel(81, 48));
}

TEST(AgiSpriteTest, TheFirstSpaceQuestStartsThePriorityBoxARowLower) {
	for (int gameId : { (int)Agi::kGameKq1, (int)Agi::kGameSq1 }) {
		SCOPED_TRACE(gameId);
		ViewRig r(0x2917, gameId);
		ASSERT_TRUE(r.vm);
		// The cel covers rows 45-50; the box starts at row 48, or 49.
		r.vm->_sprites->addToPicture(1, 0, 0, 40, 50, 5, 2);
		const bool sq1 = gameId == Agi::kGameSq1;
		EXPECT_EQ(sq1 ? 0x51 : 0x21, r.pixel(41, 48));
		EXPECT_EQ(sq1 ? 0x21 : 0x51, r.pixel(41, 49));
		EXPECT_EQ(0x21, r.pixel(41, 50));
		EXPECT_EQ(0x51, r.pixel(41, 47));
	}
}

TEST(AgiViewTest, GameQuirksOfSetViewAndSetCel) {
	for (int gameId : { (int)Agi::kGameKq1, (int)Agi::kGameSq1, (int)Agi::kGameKq4 }) {
		SCOPED_TRACE(gameId);
		ViewRig r(0x2917, gameId);
		ASSERT_TRUE(r.vm);
		// The first Space Quest takes an object off the screen when it
		// leaves view 118; elsewhere its cel stays until the next erase.
		Agi::ViewTableEntry *v = r.object(1, kSq1SwapView);
		r.vm->setLoop(v, 0);
		v->xPos = 60;
		v->yPos = 100;
		v->priority = 8;
		v->flags |= Agi::fAnimated | Agi::fDrawn | Agi::fUpdating | Agi::fFixedPriority;
		r.vm->_sprites->blitUpdating();
		ASSERT_EQ(0x81, r.pixel(61, 98));
		r.vm->setView(v, 1);
		EXPECT_EQ(gameId == Agi::kGameSq1 ? 0x4F : 0x81, r.pixel(61, 98));
		EXPECT_TRUE(v->flags & Agi::fDrawn);
		EXPECT_EQ(1, v->currentView);
		r.vm->_sprites->eraseBoth();

		// King's Quest IV keeps a still object of view 172 on its cel.
		r.vm->_game.viewTable[2].flags |= Agi::fUpdating;
		Agi::ViewTableEntry *still = r.object(2, kKq4StillView);
		r.vm->setLoop(still, 0);
		EXPECT_EQ(4, still->xSize);
		still->flags &= ~Agi::fUpdating;
		r.vm->setCel(still, 2);
		EXPECT_EQ(2, still->currentCel);
		EXPECT_EQ(gameId == Agi::kGameKq4 ? 4 : 6, still->xSize);
		still->flags |= Agi::fUpdating;
		r.vm->setCel(still, 3);
		EXPECT_EQ(7, still->xSize);
	}
}

TEST(AgiSpriteTest, AnAddedViewBelowThePictureKeepsItsRows) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	// Loop 0's cel 0 is 4 wide and 6 high: a baseline of 170 puts its top
	// at row 165, and rows 165-167 show its upper half.
	r.vm->_sprites->addToPicture(1, 0, 0, 40, 170, 15, 4);
	for (int y = 160; y < 168; y++) {
		SCOPED_TRACE(y);
		EXPECT_EQ(y >= 165 ? 0xF1 : 0x4F, r.pixel(41, y));
	}
}

TEST(AgiMotionTest, DirectionsTowardAPoint) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	EXPECT_EQ(3, r.vm->directionToward(10, 10, 20, 10, 1));
	EXPECT_EQ(0, r.vm->directionToward(10, 10, 10, 10, 1));
	EXPECT_EQ(0, r.vm->directionToward(10, 10, 10, 9, 2));
	EXPECT_EQ(1, r.vm->directionToward(10, 10, 10, 0, 2));
	EXPECT_EQ(6, r.vm->directionToward(10, 10, 0, 20, 1));
}

TEST(AgiMotionTest, StepsStopAtBordersBlocksAndBarriers) {
	struct Case {
		const char *name;
		int x, y, direction;
		int wantX, wantY;
		int border;
	};
	const Case cases[] = {
		{ "free step right", 50, 100, 3, 51, 100, 0 },
		{ "left border", 0, 100, 7, 0, 100, 4 },
		{ "right border", 156, 100, 3, 156, 100, 2 },
		{ "bottom border", 50, 167, 5, 50, 167, 3 },
		{ "horizon", 50, 37, 1, 50, 37, 1 },
		{ "barrier line", 70, 120, 3, 70, 120, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		for (int y = 110; y < 130; y++)
			r.vm->_game.sbuf[y * 160 + 74] = 0x0F;  // a barrier at column 74
		r.vm->_game.horizon = 36;
		Agi::ViewTableEntry *ego = r.object(0);
		r.vm->setLoop(ego, 0);
		ego->xPos = (int16)c.x;
		ego->yPos = ego->prevY = (int16)c.y;
		ego->direction = (uint8)c.direction;
		ego->flags |= Agi::fAnimated | Agi::fDrawn | Agi::fUpdating | Agi::fFixedLoop;
		ego->flags &= ~Agi::fPositionSet;
		r.vm->advancePositions();
		EXPECT_EQ(c.wantX, ego->xPos);
		EXPECT_EQ(c.wantY, ego->yPos);
		EXPECT_EQ(c.border, r.vm->getVar(Agi::vBorderTouchEgo));
	}
}

TEST(AgiMotionTest, TheBlockRectangleStopsAMoveIntoIt) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	Agi::ViewTableEntry *ego = r.object(0);
	ego->xPos = 60;
	ego->yPos = 100;
	ego->direction = 3;
	ego->flags |= Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
	r.vm->_game.block = { 1, 60, 90, 80, 110 };
	r.vm->updateAllMotions();
	EXPECT_EQ(0, ego->direction);
	EXPECT_TRUE(ego->flags & Agi::fBlockedMove);
}

TEST(AgiMotionTest, ObjectsOnOneBaselineCollideWhenTheyTouch) {
	for (int gap : { 0, 1 }) {
		SCOPED_TRACE(gap);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry *a = r.object(1);
		Agi::ViewTableEntry *b = r.object(2);
		r.vm->setLoop(a, 0);  // width 4
		a->xPos = 20;
		b->xPos = (int16)(20 + 4 + gap);
		a->yPos = b->yPos = a->prevY = b->prevY = 100;
		a->flags = b->flags = Agi::fAnimated | Agi::fDrawn;
		EXPECT_EQ(gap == 0, r.vm->testObjectCollision(a));
	}
}

TEST(AgiMotionTest, FreePositionSearchGivesUpOnAFullPicture) {
	ViewRig r;
	ASSERT_TRUE(r.vm);
	memset(r.vm->_game.sbuf, 0x0F, 160 * 168);  // barriers everywhere
	Agi::ViewTableEntry *v = r.object(1);
	v->xPos = 70;
	v->yPos = 100;
	r.vm->findFreePosition(v);
	EXPECT_EQ(70, v->xPos);
	EXPECT_EQ(100, v->yPos);
	// On an open picture the spiral finds the nearest place below a barrier.
	memset(r.vm->_game.sbuf, 0x4F, 160 * 168);
	for (int x = 60; x < 90; x++)
		r.vm->_game.sbuf[100 * 160 + x] = 0x0F;
	r.vm->findFreePosition(v);
	EXPECT_EQ(69, v->xPos);
	EXPECT_EQ(101, v->yPos);
}

// One moving object of view 1 (four loops of cels 4-7 wide, 6 high), taking
// part in the motion of this cycle.
Agi::ViewTableEntry *mover(ViewRig &r, int n, int x, int y) {
	Agi::ViewTableEntry *v = r.object(n);
	r.vm->setLoop(v, 0);
	v->xPos = v->prevX = (int16)x;
	v->yPos = v->prevY = (int16)y;
	v->flags |= Agi::fAnimated | Agi::fDrawn | Agi::fUpdating | Agi::fFixedLoop;
	v->flags &= ~Agi::fPositionSet;
	return v;
}

TEST(AgiMotionTest, WanderersKeepTheirDirectionUntilTheirCountRunsOut) {
	struct Case {
		const char *name;
		int entry;
		uint8 count;
		bool stuck;
		bool newDirection;
		bool anyCount;  // the ego draws a count of its own
		uint8 countAfter;
	};
	const Case cases[] = {
		{ "counting down", 1, 5, false, false, false, 4 },
		{ "count ran out", 1, 0, false, true, false, 255 },
		{ "stuck draws at once", 1, 5, true, true, false, 4 },
		{ "a stuck ego draws a count of its own", 0, 3, true, true, true, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry *v = mover(r, c.entry, 60, 100);
		v->motion = Agi::kMotionWander;
		v->motionArg1 = c.count;
		v->direction = 42;  // no direction: any draw replaces it
		if (c.stuck)
			v->flags |= Agi::fDidNotMove;
		r.vm->setVar(Agi::vEgoDir, 99);
		r.vm->updateAllMotions();
		if (!c.newDirection) {
			EXPECT_EQ(42, v->direction);
			continue;
		}
		EXPECT_LE(v->direction, 8);
		if (c.anyCount) {
			EXPECT_GE(v->motionArg1, 6);
			EXPECT_LE(v->motionArg1, 50);
			EXPECT_EQ(v->direction, r.vm->getVar(Agi::vEgoDir));
		} else {
			EXPECT_EQ(c.countAfter, v->motionArg1);
			EXPECT_EQ(99, r.vm->getVar(Agi::vEgoDir));
		}
	}
}

TEST(AgiMotionTest, FollowersWalkToTheEgoAndDetourWhenStuck) {
	struct Case {
		const char *name;
		int x, y;
		uint8 detour;
		bool stuck;
		int wantDirection;  // -1: a random one of 1-8
		int wantDetour;     // -1: at least the step size
		bool arrived;
	};
	// The ego stands at columns 60-63 (its middle at 62) on row 100.
	const Case cases[] = {
		{ "within reach", 60, 104, 0, false, 0, 0, true },
		{ "just started", 20, 100, 0xFF, false, 3, 0, false },
		{ "on its way", 20, 100, 0, false, 3, 0, false },
		{ "toward the upper left", 100, 140, 0, false, 8, 0, false },
		{ "detour goes on", 20, 100, 7, false, 5, 4, false },
		{ "detour runs out", 20, 100, 2, false, 5, 0, false },
		{ "stuck", 20, 100, 0, true, -1, -1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		mover(r, 0, 60, 100);
		Agi::ViewTableEntry *v = mover(r, 1, c.x, c.y);
		v->motion = Agi::kMotionFollowEgo;
		v->stepSize = 3;
		v->direction = 5;
		v->motionArg1 = 5;   // reach
		v->motionArg2 = 77;  // flag on arrival
		v->motionArg3 = c.detour;
		if (c.stuck)
			v->flags |= Agi::fDidNotMove;
		r.vm->updateAllMotions();
		EXPECT_EQ(c.arrived, r.vm->getFlag(77) == 1);
		EXPECT_EQ(c.arrived ? Agi::kMotionNormal : Agi::kMotionFollowEgo, v->motion);
		if (c.wantDirection < 0) {
			EXPECT_GE(v->direction, 1);
			EXPECT_LE(v->direction, 8);
		} else {
			EXPECT_EQ(c.wantDirection, v->direction);
		}
		if (c.wantDetour < 0)
			EXPECT_GE(v->motionArg3, 3);
		else
			EXPECT_EQ(c.wantDetour, v->motionArg3);
	}
}

TEST(AgiMotionTest, AMoveToAPointEndsAtItOrAtABorder) {
	struct Case {
		const char *name;
		int entry;
		int x, y, targetX, targetY;
		int cycles;
		int wantX, wantY;
	};
	const Case cases[] = {
		{ "reaches the point", 1, 60, 100, 66, 100, 4, 66, 100 },
		{ "stops at the horizon", 1, 60, 41, 60, 10, 4, 60, 37 },
		{ "ego stops at the right border", 0, 150, 100, 159, 100, 4, 156, 100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		r.vm->_game.horizon = 36;
		r.vm->_game.playerControl = 0;
		Agi::ViewTableEntry *v = mover(r, c.entry, c.x, c.y);
		v->stepSize = 3;
		v->motion = Agi::kMotionMoveObj;
		v->motionArg1 = (uint8)c.targetX;
		v->motionArg2 = (uint8)c.targetY;
		v->motionArg3 = 1;  // the step size to come back
		v->motionArg4 = 88;
		r.vm->moveToPoint(v);
		for (int i = 0; i < c.cycles && v->motion == Agi::kMotionMoveObj; i++) {
			r.vm->advancePositions();
			if (v->motion == Agi::kMotionMoveObj)
				r.vm->updateAllMotions();
		}
		EXPECT_EQ(Agi::kMotionNormal, v->motion);
		EXPECT_EQ(1, r.vm->getFlag(88));
		EXPECT_EQ(1, v->stepSize);
		EXPECT_EQ(c.wantX, v->xPos);
		EXPECT_EQ(c.wantY, v->yPos);
		EXPECT_EQ(c.entry == 0 ? 1 : 0, r.vm->_game.playerControl);
	}
	// A border touched by another object names it and the border.
	ViewRig r;
	ASSERT_TRUE(r.vm);
	Agi::ViewTableEntry *v = mover(r, 5, 157, 100);
	v->direction = 3;
	r.vm->advancePositions();
	EXPECT_EQ(5, r.vm->getVar(Agi::vBorderCode));
	EXPECT_EQ(2, r.vm->getVar(Agi::vBorderTouchObj));
	EXPECT_EQ(0, r.vm->getVar(Agi::vBorderTouchEgo));
}

TEST(AgiMotionTest, StandingAtTheLeftEdgeCountsOnlyForOneVersion) {
	for (int version : { 0x2917, 0x3086 }) {
		SCOPED_TRACE(version);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		r.vm->setEmulatedVersion(version);
		Agi::ViewTableEntry *ego = mover(r, 0, 0, 100);
		ego->direction = 0;
		r.vm->advancePositions();
		EXPECT_EQ(version == 0x3086 ? 4 : 0, r.vm->getVar(Agi::vBorderTouchEgo));
	}
}

TEST(AgiMotionTest, WaterLandAndTriggerPixelsUnderTheBaseline) {
	struct Case {
		const char *name;
		uint8 under;  // priority nibble of the row the ego steps onto
		uint16 flags;
		bool moves;
		int water, trigger;
	};
	const Case cases[] = {
		{ "water", 3, 0, true, 1, 0 },
		{ "water but onLand", 3, Agi::fOnLand, false, 0, 0 },
		{ "land", 4, 0, true, 0, 0 },
		{ "land but onWater", 4, Agi::fOnWater, false, 0, 0 },
		{ "trigger line", 2, 0, true, 0, 1 },
		{ "block line", 1, 0, false, 0, 0 },
		{ "block line ignored", 1, Agi::fIgnoreBlocks, true, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry *ego = mover(r, 0, 60, 100);
		ego->flags |= c.flags;
		ego->direction = 5;
		// Rows 101-119 below the ego hold the case's value; the ego stands
		// on plain land at row 100.
		for (int y = 101; y < 120; y++)
			for (int x = 50; x < 80; x++)
				r.vm->_game.sbuf[y * 160 + x] = (uint8)((c.under << 4) | 0x0F);
		r.vm->setFlag(Agi::fEgoWater, 0);
		r.vm->advancePositions();
		EXPECT_EQ(c.moves ? 101 : 100, ego->yPos);
		EXPECT_EQ(60, ego->xPos);
		if (c.moves) {
			EXPECT_EQ(c.water, r.vm->getFlag(Agi::fEgoWater));
			EXPECT_EQ(c.trigger, r.vm->getFlag(Agi::fEgoTouchedP2));
		}
	}
}

TEST(AgiViewTest, TheLoopFollowsTheDirectionAsTheVersionAllows) {
	struct Case {
		const char *name;
		int version;
		int view;  // 1: four loops, 2: two loops
		int direction;
		int stepCountdown;
		int wantLoop;
	};
	const Case cases[] = {
		{ "four loops, up", 0x2917, 1, 1, 1, 3 },
		{ "four loops, down", 0x2917, 1, 5, 1, 2 },
		{ "four loops, left", 0x2917, 1, 7, 1, 1 },
		{ "two loops, up keeps", 0x2917, 2, 1, 1, 0 },
		{ "two loops, left", 0x2917, 2, 7, 1, 1 },
		{ "early version, any cycle", 0x2272, 1, 1, 3, 3 },
		{ "later version, not this cycle", 0x2440, 1, 1, 3, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ViewRig r;
		ASSERT_TRUE(r.vm);
		r.vm->setEmulatedVersion(c.version);
		Agi::ViewTableEntry *v = r.object(1, c.view);
		r.vm->setLoop(v, 0);
		v->xPos = 60;
		v->yPos = 100;
		v->flags |= Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
		v->direction = (uint8)c.direction;
		v->stepInterval = 5;
		v->stepCountdown = (uint8)c.stepCountdown;
		r.vm->updateScreenObjects();
		EXPECT_EQ(c.wantLoop, v->currentLoop);
	}
}

// A 0x3086 game whose view 6 has one loop, on object 1 (all counters 1).
Agi::ViewTableEntry *oneLoopObject(GameRig &rig, Agi::AgiEngine *&vm) {
	GameSpec game;
	game.logics[0].code = { 0x00 };
	ViewSpec single;
	single.loops = { { { solidCel(4, 6, 2) } } };
	game.views[6] = single;
	rig.write(game);
	testing::internal::CaptureStdout();
	vm = rig.create();
	if (vm) {
		vm->initGameState();
		vm->setEmulatedVersion(0x3086);
		vm->loadGameResource(Agi::kResourceView, 6);
		memset(vm->_game.sbuf, 0x4F, 160 * 168);
	}
	testing::internal::GetCapturedStdout();
	if (!vm)
		return nullptr;
	Agi::ViewTableEntry *v = &vm->_game.viewTable[1];
	v->entry = 1;
	v->stepInterval = v->stepCountdown = v->cycleInterval = v->cycleCountdown = v->stepSize = 1;
	vm->setView(v, 6);
	return v;
}

// The version that reads every loop count from the four-loop table names
// loop 1 for a leftward move of a one-loop view: that is the loop count,
// taken as loop 0, and setting it keeps the cel on the picture again.
TEST(AgiViewTest, ALoopEqualToTheCountIsSetAsLoopZeroWhenTheDirectionNamesIt) {
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
	Agi::ViewTableEntry *v = oneLoopObject(rig, vm);
	ASSERT_TRUE(v);
	ASSERT_EQ(1, v->numLoops);
	vm->_game.horizon = 36;
	v->xPos = v->prevX = 60;
	v->yPos = v->prevY = 30;  // above the horizon since the last cel was set
	v->flags |= Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
	v->flags &= ~Agi::fPositionSet;
	v->direction = 7;
	vm->updateScreenObjects();
	// The loop set again put the object below the horizon and marked its
	// position as set: it does not step this cycle and touches no border.
	EXPECT_EQ(0, v->currentLoop);
	EXPECT_EQ(60, v->xPos);
	EXPECT_EQ(37, v->yPos);
	EXPECT_EQ(0, vm->getVar(Agi::vBorderTouchObj));
}

// The same version names loops 3 and 2 for moves up and down: a one-loop
// view has neither, and the refused turn reports its assertion instead of
// passing over it in silence.
TEST(AgiViewTest, ATurnToALoopPastTheViewsLoopsReportsItsAssertion) {
	struct Case {
		const char *name;
		int direction;
	};
	const Case cases[] = { { "up names loop 3", 1 }, { "down names loop 2", 5 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		Agi::AgiEngine *vm = nullptr;
		Agi::ViewTableEntry *v = oneLoopObject(rig, vm);
		ASSERT_TRUE(v);
		ASSERT_EQ(1, v->numLoops);
		v->xPos = v->prevX = 60;
		v->yPos = v->prevY = 100;
		v->flags |= Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
		v->direction = (uint8)c.direction;
		testing::internal::CaptureStderr();
		vm->updateScreenObjects();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(std::regex_search(warnings, std::regex("Assertion failed v->numLoops >= n \\(.*view\\.cpp, [0-9]+\\)")))
		    << warnings;
		EXPECT_EQ(0, v->currentLoop);
	}
}

// An object may stand on a view without loops (one that is not loaded, or
// whose resource holds none). The version that reads every loop count from
// the four-loop table still names a loop for its moves up, down and left,
// and setting that loop on such an object reports its assertion instead of
// passing over the turn in silence.
TEST(AgiViewTest, ATurnOnAViewWithoutLoopsReportsItsAssertion) {
	struct Case {
		const char *name;
		int direction;
	};
	const Case cases[] = { { "up names loop 3", 1 }, { "down names loop 2", 5 }, { "left names loop 1", 7 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		Agi::AgiEngine *vm = nullptr;
		Agi::ViewTableEntry *v = oneLoopObject(rig, vm);
		ASSERT_TRUE(v);
		ASSERT_FALSE(vm->_game.dirView[7].flags & Agi::kResLoaded);
		testing::internal::CaptureStderr();
		vm->setView(v, 7);
		testing::internal::GetCapturedStderr();
		ASSERT_EQ(0, v->numLoops);
		v->xPos = v->prevX = 60;
		v->yPos = v->prevY = 100;
		v->flags |= Agi::fAnimated | Agi::fDrawn | Agi::fUpdating;
		v->direction = (uint8)c.direction;
		testing::internal::CaptureStderr();
		vm->updateScreenObjects();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(std::regex_search(warnings, std::regex("Assertion failed v->numLoops >= n \\(.*view\\.cpp, [0-9]+\\)")))
		    << warnings;
		EXPECT_EQ(0, v->currentLoop);
		EXPECT_EQ(nullptr, v->celData);
	}
}

} // namespace
