// The later games' boxes under the pointer: Simon 2's scrolled room, the
// click position the scripts read, Waxworks' direction pointers, Simon 1's
// lit verb box, and the Feeble Files' verbs in the pointer's shape.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "graphics/cursorman.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "common/events.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>

using namespace AGOSFixture;

namespace {

enum { kInUse = 0x20, kHighlights = 0x08, kHighlighted = 0x02 };

class AgosPointerVerbTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	AGOS::AGOSEngine *start(int gameId, int platform = -1) {
		_engine = makeEngine(&_system, releaseRow(gameId, platform));
		return _engine.get();
	}

	// The Feeble Files with zone 7 loaded: image 1 the base (2 by 1 of
	// colour 5), image 2 the frame.
	AGOS::AGOSEngine *startFeebleWithPointerImages(TempGameDir &dir) {
		ByteWriter images;
		images.fill(0, 8);
		images.le32(24).le16(1).le16(2);
		images.le32(26).le16(1).le16(1);
		images.u8(5).u8(5).u8(9);
		dir.writeFile("0071.VGA", std::vector<uint8_t>(16, 0));
		dir.writeFile("0072.VGA", images.bytes());
		resetEngineEnvironment(dir.path());
		AGOS::AGOSGameDescription row = *releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
		_engine = makeEngine(&_system, &row);
		if (_engine)
			_engine->loadZone(7);
		return _engine.get();
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosPointerVerbTest, Simon2FindsRoomBoxesWhereTheRoomHasScrolled) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->setScroll(4, 20);  // 32 pixels
	e->addHitArea(10, 40, 50, 10, 10, 0, 0, nullptr);   // in the room
	e->addHitArea(11, 8, 150, 10, 10, 0, 0, nullptr);   // in the inventory strip
	struct Case {
		int x, y;
		int id;
	} cases[] = { { 10, 55, 10 }, { 40, 55, 0 }, { 10, 155, 11 }, { 42, 155, 0 } };
	for (const Case &c : cases) {
		e->checkHitAreas(c.x, c.y, 1);
		const AGOS::HitArea *ha = e->lastClickedHitArea();
		EXPECT_EQ(c.id, ha && c.id ? ha->id : 0) << c.x << "," << c.y;
		if (c.id) {
			// The scripts read where the click landed, in room pixels.
			EXPECT_EQ(c.y <= 133 ? c.x + 32 : c.x, e->readVariable(1));
			EXPECT_EQ(c.y, e->readVariable(2));
		}
		e->checkHitAreas(300, 190, 1);
	}
}

TEST_F(AgosPointerVerbTest, WaxworksShowsWhereADirectionVerbLeads) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdWaxworks, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->addHitArea(20, 0, 0, 10, 10, 0, 240, nullptr);
	e->checkHitAreas(5, 5, 0);
	EXPECT_EQ(5, e->pointerShape());
	// Off every box the arrow comes back.
	e->checkHitAreas(100, 100, 0);
	EXPECT_EQ(0, e->pointerShape());
}

TEST_F(AgosPointerVerbTest, Simon1LightsTheChosenVerbBox) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	AGOS::HitArea *walk = e->addHitArea(101, 0, 0, 4, 1, kHighlights, 200, nullptr);
	AGOS::HitArea *look = e->addHitArea(102, 8, 0, 4, 1, kHighlights, 201, nullptr);
	byte *front = e->getFrontBuf();
	memset(front, 220, 16);
	e->setVerb(walk);
	EXPECT_EQ(210, front[0]) << "220 lies above 218: lit down by 10";
	EXPECT_EQ(0, walk->flags & kHighlights);
	e->setVerb(look);
	EXPECT_EQ(220, front[0]) << "the old box back up by 10";
	EXPECT_EQ(kHighlights, walk->flags & kHighlights);
	EXPECT_EQ(210, front[8]);
}

TEST_F(AgosPointerVerbTest, TheFeebleFilesStepsThroughItsVerbs) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, e);
	struct Case {
		unsigned flag;
		int shapes[5];
	} cases[] = {
		{ 0, { 1, 2, 3, 4, 1 } },
		{ 72, { 1, 2, 3, 1, 2 } },   // no talking
		{ 99, { 1, 3, 4, 1, 3 } },
	};
	for (const Case &c : cases) {
		e->changeBitFlag(72, 0);
		e->changeBitFlag(99, 0);
		e->resetVerbs();
		EXPECT_EQ(300, e->sentenceVerb());
		EXPECT_EQ(0, e->pointerShape());
		if (c.flag)
			e->changeBitFlag(c.flag, 1);
		for (int shape : c.shapes) {
			e->setVerb(nullptr);
			EXPECT_EQ(shape, e->pointerShape()) << "flag " << c.flag;
			EXPECT_EQ(300 + shape, e->sentenceVerb());
		}
	}
}

} // namespace

namespace {

TEST_F(AgosPointerVerbTest, TheEarlyGamesScriptsChooseThePointer) {
	struct Case {
		int gameId;
		unsigned var;
		int value, shape;
	} cases[] = {
		{ AGOS::kGameIdElvira1, 438, 3, 3 },
		{ AGOS::kGameIdElvira1, 438, 0, 0 },
		{ AGOS::kGameIdElvira2, 72, 2, 2 },
		{ AGOS::kGameIdWaxworks, 51, 6, 6 },
		// Waxworks' 0 leaves the shape as it is.
		{ AGOS::kGameIdWaxworks, 51, 0, 6 },
	};
	std::unique_ptr<AGOS::AGOSEngine> e;
	int lastGame = -1;
	for (const Case &c : cases) {
		if (c.gameId != lastGame) {
			e = makeEngine(&_system, releaseRow(c.gameId, Common::kPlatformPC));
			ASSERT_NE(nullptr, e);
			// Off every box Waxworks would take its arrow back.
			e->addHitArea(30, 0, 0, 320, 200, 0, 0, nullptr);
		}
		lastGame = c.gameId;
		e->writeVariable(c.var, c.value);
		e->handleMouseMoved();
		EXPECT_EQ(c.shape, e->pointerShape()) << c.gameId << " var " << c.var;
	}
}

TEST_F(AgosPointerVerbTest, Simon2ScrollsWhenThePointerReachesAnEdge) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	e->changeBitFlag(79, 1);
	e->setScroll(0, 20);
	auto pointAt = [&](int x) {
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, 50));
		e->delay(0);
		e->handleMouseMoved();
	};
	pointAt(318);
	EXPECT_EQ(0, e->scrollLastStep()) << "not armed before the pointer was inside";
	pointAt(100);
	pointAt(318);
	EXPECT_EQ(1, e->scrollLastStep());
	e->setScrollStep(0);
	pointAt(2);
	EXPECT_EQ(0, e->scrollLastStep()) << "the room is at its left end";
}

// Holding the button on a drag source for 20 pointer passes drags its item;
// dropping it on another item makes the sentence with verb 500.
TEST_F(AgosPointerVerbTest, AnItemDraggedOntoAnotherMakesASentence) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	AGOS::Item carried, target;
	e->addHitArea(50, 0, 0, 20, 20, 0x10, 0, &carried);
	e->addHitArea(51, 100, 100, 20, 20, 0, 0, &target);
	int step = 0;
	uint32 pressedAt = 0;
	_system.setDelayHook([&](uint) {
		const uint32 now = _system.getMillis();
		if (step == 0) {
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 5, 5));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 5, 5));
			pressedAt = now;
			step = 1;
		} else if (step == 1 && e->dragActive()) {
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 105, 105));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 105, 105));
			step = 2;
		} else if (now - pressedAt > 20000) {
			_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		}
	});
	e->waitForInput();
	_system.setDelayHook(nullptr);
	EXPECT_EQ(2, step);
	EXPECT_EQ(500, e->sentenceVerb());
	EXPECT_EQ(&carried, e->clickedItem(1));
	EXPECT_EQ(&target, e->clickedItem(2));
}

TEST_F(AgosPointerVerbTest, TheFeebleFilesBuildsItsPointerFromTwoImages) {
	TempGameDir dir("agos-pointer");
	AGOS::AGOSEngine *e = startFeebleWithPointerImages(dir);
	ASSERT_NE(nullptr, e);
	e->setPointerAnimation(false);
	e->resetVerbs();  // shape 0; frame 0 then stays
	e->drawMousePointer();
	const TestSystem::CursorState &cursor = _system.cursor();
	ASSERT_EQ(40u * 40u, cursor.image.size());
	EXPECT_EQ(5, cursor.image[21 * 40 + 15]);
	EXPECT_EQ(5, cursor.image[21 * 40 + 16]);
	EXPECT_EQ(0, cursor.image[0]);
}

} // namespace

namespace {

// The Feeble Files' wait for a second object shows what kind is awaited,
// and its scripts may end the wait through variable 254.
TEST_F(AgosPointerVerbTest, TheFeebleFilesScriptsCanEndTheWaitForAnObject) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, e);
	e->changeBitFlag(201, 1);
	int shapeDuringWait = -1;
	_system.setDelayHook([&](uint) {
		if (shapeDuringWait < 0)
			shapeDuringWait = e->pointerShape();
		e->writeVariable(254, 'K');
	});
	EXPECT_EQ(nullptr, e->waitForObjectClick());
	_system.setDelayHook(nullptr);
	EXPECT_EQ(12, shapeDuringWait);
	EXPECT_EQ(9999, e->readVariable(60));
	EXPECT_EQ(0, e->pointerShape());
}

// While the Feeble Files waits for an object the right button steps no
// verb: the awaited object's pointer stays. Afterwards the verbs step again.
TEST_F(AgosPointerVerbTest, TheFeebleFilesStepsNoVerbWhileAnObjectIsAwaited) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, e);
	e->changeBitFlag(201, 1);
	int steps = 0, shapeAfterRightClick = -1;
	_system.setDelayHook([&](uint) {
		if (++steps == 1) {
			e->setVerb(nullptr);
			shapeAfterRightClick = e->pointerShape();
		} else {
			e->writeVariable(254, 'K');
		}
	});
	EXPECT_EQ(nullptr, e->waitForObjectClick());
	_system.setDelayHook(nullptr);
	EXPECT_EQ(12, shapeAfterRightClick);
	EXPECT_EQ(0, e->pointerShape());
	e->changeBitFlag(201, 0);
	e->setVerb(nullptr);
	EXPECT_EQ(1, e->pointerShape());
	EXPECT_EQ(301, e->sentenceVerb());
}

} // namespace

namespace {

TEST_F(AgosPointerVerbTest, EachHideNeedsItsOwnShowAndAShowAloneHidesNothing) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira1, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	// The first pass hands the pointer over; later passes show or hide it.
	e->handleMouseMoved();
	e->mouseOn();
	EXPECT_EQ(0u, e->mouseHideCount());
	e->mouseOff();
	e->mouseOff();
	e->mouseOn();
	EXPECT_EQ(1u, e->mouseHideCount());
	e->handleMouseMoved();
	EXPECT_FALSE(_system.cursor().visible);
	e->mouseOn();
	e->handleMouseMoved();
	EXPECT_TRUE(_system.cursor().visible);
}

// Elvira 1 draws its shape 3 where shape 2 is asked for; Elvira 2 draws 2.
// Shape 2's top row has outline pixels at 6 and 7, shape 3's is empty.
TEST_F(AgosPointerVerbTest, Elvira1ShowsShapeThreeForShapeTwo) {
	struct Case {
		int gameId;
		unsigned var;
		byte topRowPixel6;
	} cases[] = {
		{ AGOS::kGameIdElvira1, 438, 255 },
		{ AGOS::kGameIdElvira2, 72, 0 },
	};
	for (const Case &c : cases) {
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(c.gameId, Common::kPlatformPC));
		ASSERT_NE(nullptr, e);
		e->writeVariable(c.var, 2);
		e->handleMouseMoved();
		ASSERT_EQ(2, e->pointerShape());
		ASSERT_EQ(16u * 16u, _system.cursor().image.size());
		EXPECT_EQ(c.topRowPixel6, _system.cursor().image[6]) << c.gameId;
	}
}

// A pointer image that does not fit the 40 by 40 pointer where it goes is
// left out with a warning that names the bound it breaks.
TEST_F(AgosPointerVerbTest, AFeeblePointerPartTooLargeForThePointerIsLeftOut) {
	struct Case {
		uint16_t width, height;
		const char *warning;
	} cases[] = {
		{ 26, 1, "width + x <= _maxCursorWidth" },
		{ 1, 20, "height + y <= _maxCursorWidth" },
	};
	for (const Case &c : cases) {
		TempGameDir dir("agos-pointer-large");
		// Image 1, shape 0's base, lies at (15, 21).
		ByteWriter images;
		images.fill(0, 8);
		images.le32(16).le16(c.height).le16(c.width);
		images.fill(7, (size_t)c.width * c.height);
		dir.writeFile("0071.VGA", std::vector<uint8_t>(16, 0));
		dir.writeFile("0072.VGA", images.bytes());
		resetEngineEnvironment(dir.path());
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
		ASSERT_NE(nullptr, e);
		e->loadZone(7);
		e->setPointerAnimation(false);
		e->resetVerbs();
		testing::internal::CaptureStderr();
		e->drawMousePointer();
		const std::string warned = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warned.find(c.warning)) << warned;
		ASSERT_EQ(40u * 40u, _system.cursor().image.size());
		for (size_t i = 0; i < _system.cursor().image.size(); i++)
			ASSERT_EQ(0, _system.cursor().image[i]) << c.warning << " at " << i;
	}
}

// The part left out warns as every failed check does: "Assertion failed",
// the condition, then the source file and line.
TEST_F(AgosPointerVerbTest, AFeeblePointerPartTooLargeWarnsAsAFailedAssertion) {
	struct Case {
		uint16_t width, height;
		const char *condition;
	} cases[] = {
		{ 26, 1, "width + x <= _maxCursorWidth" },
		{ 1, 20, "height + y <= _maxCursorWidth" },
	};
	for (const Case &c : cases) {
		TempGameDir dir("agos-pointer-assert");
		ByteWriter images;
		images.fill(0, 8);
		images.le32(16).le16(c.height).le16(c.width);
		images.fill(7, (size_t)c.width * c.height);
		dir.writeFile("0071.VGA", std::vector<uint8_t>(16, 0));
		dir.writeFile("0072.VGA", images.bytes());
		resetEngineEnvironment(dir.path());
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
		ASSERT_NE(nullptr, e);
		e->loadZone(7);
		e->setPointerAnimation(false);
		e->resetVerbs();
		testing::internal::CaptureStderr();
		e->drawMousePointer();
		const std::string warned = testing::internal::GetCapturedStderr();
		const std::string expected = std::string("Assertion failed ") + c.condition + " (";
		EXPECT_NE(std::string::npos, warned.find(expected)) << warned;
	}
}

// The Feeble Files hands its pointer over again only when shape or frame
// changed: a cursor put in between stays until then.
TEST_F(AgosPointerVerbTest, TheFeebleFilesRebuildsItsPointerOnlyOnAChange) {
	TempGameDir dir("agos-pointer-change");
	AGOS::AGOSEngine *e = startFeebleWithPointerImages(dir);
	ASSERT_NE(nullptr, e);
	e->setPointerAnimation(false);
	e->resetVerbs();
	e->drawMousePointer();
	ASSERT_EQ(5, _system.cursor().image[21 * 40 + 15]);
	const byte other[4] = { 1, 2, 3, 4 };
	CursorMan.replaceCursor(other, 2, 2, 0, 0, 0);
	e->drawMousePointer();
	EXPECT_EQ(2u, _system.cursor().w) << "rebuilt with nothing changed";
	// Flag 72 moves to the shapes 7 on: a new shape, a new pointer.
	e->changeBitFlag(72, 1);
	e->drawMousePointer();
	ASSERT_EQ(40u, _system.cursor().w);
	EXPECT_EQ(0, _system.cursor().image[21 * 40 + 15]);
}

} // namespace

namespace {

// The verb line is centred on a line of 53 characters (Waxworks: 29); a
// longer text starts at the left. Where it starts is where the cursor ends
// less where the same text ends printed from the left edge.
TEST_F(AgosPointerVerbTest, TheVerbLineIsCentred) {
	const std::string sixty(60, 'A');
	struct Case {
		int gameId;
		const char *text;
		int startPixel;
	} cases[] = {
		{ AGOS::kGameIdSimon1Dos, "Walk to", (53 - 7) * 3 + 3 },
		{ AGOS::kGameIdWaxworks, "Walk to", (29 - 7) * 3 + 3 },
		{ AGOS::kGameIdSimon1Dos, sixty.c_str(), 0 },
	};
	for (const Case &c : cases) {
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(c.gameId, Common::kPlatformPC));
		ASSERT_NE(nullptr, e);
		auto endOf = [&](AGOS::WindowRecord *w) { return w->textRow * 1000 + w->textColumn * 8 + w->textColumnOffset; };
		AGOS::WindowRecord *fromLeft = e->openWindow(0, 100, 40, 3, 0, 0, 1);
		AGOS::WindowRecord *line = e->openWindow(0, 100, 40, 3, 0, 0, 1);
		ASSERT_TRUE(fromLeft && line);
		for (const char *p = c.text; *p; p++)
			e->windowPrintChar(fromLeft, (byte)*p);
		e->setWindowTableEntry(1, line);
		e->printVerbLine(c.text);
		EXPECT_EQ(c.startPixel, endOf(line) - endOf(fromLeft)) << c.gameId << " " << c.text;
	}
}

// The Feeble Files' link boxes outrank the room's boxes and hand the
// scripts the number of the hyperlink they belong to.
TEST_F(AgosPointerVerbTest, TheFeebleFilesLinkBoxesCarryTheirLinkNumber) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, e);
	e->setHyperLink(7);
	AGOS::HitArea *link = e->addHitArea(20, 0, 0, 50, 50, 0x10 | 0x01 | (3 << 8), 0, nullptr);
	AGOS::HitArea *room = e->addHitArea(40, 0, 0, 50, 50, 0x01 | (4 << 8), 0, nullptr);
	ASSERT_TRUE(link && room);
	EXPECT_EQ(50, link->priority);
	EXPECT_EQ(40, room->priority);
	EXPECT_EQ(7u, e->storeHitAreaNumber(link));
	EXPECT_EQ(7, e->readVariable(60));
	EXPECT_EQ(4u, e->storeHitAreaNumber(room));
	e->checkHitAreas(10, 10, 1);
	EXPECT_EQ(link, e->lastClickedHitArea());
}

} // namespace

namespace {

// A click on no area halfway through a sentence starts the wait over but
// keeps the object already chosen: the verb clicked next completes it.
// Once a click is registered, a pointer move recounts it from the area
// last clicked: a click on an area stays, a click on nothing is dropped.
TEST_F(AgosPointerVerbTest, AMoveAfterAClickKeepsOnlyAClickOnAnArea) {
	struct Case {
		int16 x, y;
		int registered, afterMove;
	} cases[] = { { 5, 5, 1, 1 }, { 200, 150, -1, 0 } };
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
		ASSERT_NE(nullptr, e);
		e->addHitArea(50, 0, 0, 20, 20, 0, 5, nullptr);
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, c.x, c.y));
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, c.x, c.y));
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, c.x, c.y));
		e->delay(0);
		e->handleMouseMoved();
		EXPECT_EQ(c.registered, e->clickRegistered()) << c.x;
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)(c.x + 2), c.y));
		e->delay(0);
		e->handleMouseMoved();
		EXPECT_EQ(c.afterMove, e->clickRegistered()) << c.x;
	}
}

// Each pass of the wait reads the keys before it looks at a click: a
// direction key and a click that came during the same pause complete the
// sentence with the key's verb, and the click chooses nothing.
TEST_F(AgosPointerVerbTest, AKeyIsReadBeforeAClickOfTheSamePause) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdJumble);
	ASSERT_NE(nullptr, e);
	AGOS::Item piece;
	e->addHitArea(50, 0, 0, 20, 20, 0x80, 0, &piece);
	const uint32 start = _system.getMillis();
	bool sent = false;
	_system.setDelayHook([&](uint) {
		if (!sent) {
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 5, 5));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 5, 5));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 5, 5));
			e->setKeyPressed(17);  // cursor up
			sent = true;
		} else if (_system.getMillis() - start > 20000) {
			_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		}
	});
	e->waitForInput();
	_system.setDelayHook(nullptr);
	ASSERT_TRUE(sent);
	EXPECT_EQ(302, e->sentenceVerb());
	EXPECT_EQ(nullptr, e->clickedItem(1));
}

TEST_F(AgosPointerVerbTest, AClickOnNothingKeepsTheChosenObject) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	AGOS::Item lamp;
	e->addHitArea(50, 0, 0, 20, 20, 0x80, 208, &lamp);
	e->addHitArea(51, 100, 0, 20, 20, 0, 5, nullptr);
	const struct {
		uint32 at;
		int16 x, y;
	} clicks[] = { { 200, 5, 5 }, { 600, 200, 150 }, { 1000, 105, 5 } };
	const uint32 start = _system.getMillis();
	uint next = 0;
	_system.setDelayHook([&](uint) {
		const uint32 now = _system.getMillis() - start;
		if (next < ARRAYSIZE(clicks) && now >= clicks[next].at) {
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, clicks[next].x, clicks[next].y));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, clicks[next].x, clicks[next].y));
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, clicks[next].x, clicks[next].y));
			next++;
		} else if (now > 20000) {
			_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		}
	});
	e->waitForInput();
	_system.setDelayHook(nullptr);
	EXPECT_EQ(3u, next);
	EXPECT_LT(_system.getMillis() - start, 20000u) << "the sentence never completed";
	EXPECT_EQ(5, e->sentenceVerb());
	EXPECT_EQ(&lamp, e->clickedItem(1));
}

} // namespace

namespace {

// Simon 1 draws its arrow once at start, in the pointer colour of the
// release's palette: the Amiga releases in their own rows. Row 1 of the
// arrow is an outline pixel, then a filled one.
TEST_F(AgosPointerVerbTest, Simon1DrawsItsArrowInTheReleasesPointerColour) {
	struct Case {
		int gameId, platform, features;
		byte fill;
	} cases[] = {
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, -1, 0xE1 },
		{ AGOS::kGameIdSimon1Talkie, Common::kPlatformWindows, -1, 0xE1 },
		{ AGOS::kGameIdSimon1Acorn, Common::kPlatformAcorn, -1, 0xE1 },
		{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, 0x66, 0x11 },  // ECS, 32 colours
		{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, 0x46, 0xF1 },  // AGA
	};
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = releaseRow(c.gameId, c.platform, c.features);
		ASSERT_NE(nullptr, row) << c.gameId;
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, row);
		ASSERT_NE(nullptr, e);
		e->handleMouseMoved();
		const TestSystem::CursorState &cursor = _system.cursor();
		ASSERT_EQ(16u * 16u, cursor.image.size());
		EXPECT_EQ(0, cursor.image[16 + 0]) << c.gameId << " outline";
		EXPECT_EQ(c.fill, cursor.image[16 + 1]) << c.gameId << "/" << c.platform;
		EXPECT_EQ(255, cursor.image[16 + 3]) << c.gameId << " outside the arrow";
	}
}

} // namespace

namespace {

// Moves the pointer and runs the pointer handler there.
void pointAt(TestSystem &system, AGOS::AGOSEngine *e, int x, int y) {
	system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
	e->delay(0);
	e->handleMouseMoved();
}

// With bit flag 79 Simon 2's room scrolls a step when the pointer reaches
// an edge, once the pointer has been inside the room's middle; there is
// nothing to scroll at an end of the room.
TEST_F(AgosPointerVerbTest, Simon2ScrollsAtTheScreensEdgesOnceThePointerWasInside) {
	struct Case {
		const char *what;
		std::vector<int> xs;
		int16 scrollX;
		bool flag;
		int step;
	} cases[] = {
		{ "never inside", { 316 }, 4, true, 0 },
		{ "right edge", { 100, 316 }, 4, true, 1 },
		{ "left edge", { 100, 5 }, 4, true, -1 },
		{ "at the right end", { 100, 316 }, 20, true, 0 },
		{ "at the left end", { 100, 5 }, 0, true, 0 },
		{ "without the flag", { 100, 316 }, 4, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_system.startOver();
		AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon2, Common::kPlatformPC);
		ASSERT_NE(nullptr, e);
		e->changeBitFlag(79, c.flag);
		e->setScroll(c.scrollX, 20);
		for (int x : c.xs)
			pointAt(_system, e, x, 50);
		EXPECT_EQ(c.step, e->scrollLastStep());
	}
}

// The Feeble Files watch the screen's edge while bit flag 88 (or 99) is
// set: inside, flag 87 (98) is raised; leaving after that sets variable
// 254 to 75 (63) for the scripts.
TEST_F(AgosPointerVerbTest, TheFeebleFilesTellTheScriptsWhenThePointerLeavesTheScreen) {
	struct Case {
		const char *what;
		unsigned flag;
		std::vector<int> xs;
		unsigned watched;
		int var254;
	} cases[] = {
		{ "inside", 88, { 300 }, 87, 0 },
		{ "inside, then out", 88, { 300, 5 }, 87, 75 },
		{ "out without having been in", 88, { 5 }, 87, 0 },
		{ "the wide view", 99, { 300, 639 }, 98, 63 },
		{ "not watched", 0, { 300, 5 }, 87, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_system.startOver();
		AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
		ASSERT_NE(nullptr, e);
		if (c.flag)
			e->changeBitFlag(c.flag, 1);
		for (int x : c.xs)
			pointAt(_system, e, x, 300);
		EXPECT_EQ(c.flag && c.xs[0] == 300 ? 1 : 0, e->testBitFlag(c.watched));
		EXPECT_EQ(c.var254, e->readVariable(254));
	}
}

} // namespace

namespace {

// A hit area lit or unlit on the screen is looked up again on the next
// pointer pass even when the pointer did not move; the pass after that,
// with nothing changed, looks up nothing. Waxworks shows the lookup: over a
// direction verb the pointer takes its direction, off every box the arrow.
TEST_F(AgosPointerVerbTest, ARecolouredHitAreaIsLookedUpOnceOnTheNextPointerPass) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdWaxworks, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	AGOS::HitArea *ha = e->addHitArea(20, 0, 0, 10, 10, 0, 240, nullptr);
	ASSERT_NE(nullptr, ha);
	pointAt(_system, e, 100, 100);
	ASSERT_EQ(0, e->pointerShape());
	ASSERT_EQ(0, e->clickRegistered());
	// The box now lies under the pointer, without a change being counted.
	ha->x = 95;
	ha->y = 95;
	e->invertHitArea(ha, 0, 0, 0, 0);
	e->handleMouseMoved();
	EXPECT_EQ(5, e->pointerShape()) << "the recoloured box was not looked up";
	// Away again, uncounted: no lookup forced any more, the shape stays.
	ha->x = 0;
	ha->y = 0;
	e->handleMouseMoved();
	EXPECT_EQ(5, e->pointerShape()) << "the forced lookup was not cleared";
}

} // namespace
