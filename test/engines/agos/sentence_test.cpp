// The verb line and the sentence: the verb names of each language, the
// question of "Use" and "Give" while a second object is awaited, box 200
// that switches the Simon verb line on, the runner that hands the sentence
// to subroutine 0, the Feeble Files' highlight through the pointer, and the
// faults of a bad slot or verb box.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <cstring>
#include <memory>
#include <string>

using namespace AGOSFixture;

namespace {

enum { kDisabled = 0x40, kHighlighted = 0x02, kHighlights = 0x08, kUseBox = 108, kGiveBox = 112, kLineSwitchBox = 200 };

class AgosSentenceTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	AGOS::AGOSEngine *start(int gameId, int platform, const char *language = "en") {
		Common::ConfigManager::instance().set("language", language);
		_engine = makeEngine(&_system, releaseRow(gameId, platform));
		return _engine.get();
	}

	// Window 1 of the column games as the verb line: a text colour, so it
	// takes the verb's name.
	AGOS::WindowRecord *verbLine(AGOS::AGOSEngine *e) {
		AGOS::WindowRecord *w = e->openWindow(0, 136, 40, 1, 0, 0, 1);
		e->setWindowTableEntry(1, w);
		return w;
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosSentenceTest, EachLanguageNamesTheVerbsInItsOwnFont) {
	struct Case {
		const char *language;
		unsigned box;
		const char *verb, *question;
	} cases[] = {
		{ "en", 101, "Walk to", "" },
		{ "en", kUseBox, "Use", "with what ?" },
		{ "en", kGiveBox, "Give", "to whom ?" },
		{ "de", 103, ";ffne", "" },
		{ "de", kUseBox, "Benutze", "mit was ?" },
		{ "fr", 104, "D/placer", "" },
		{ "fr", kGiveBox, "Donner", "; qui ?" },
		{ "it", kGiveBox, "Dai", "a chi ?" },
		{ "es", kUseBox, "Usar", "^con qu/?" },
		{ "ru", 102, "Qnotrft< pa", "" },
		{ "ru", kUseBox, "Isqom<^ocat<", "s yfn?" },
		{ "hb", kGiveBox, "ZO", "LNI ?" },
		// Polish has no verb table of its own.
		{ "pl", 109, "Talk to", "" },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC, c.language);
		ASSERT_NE(nullptr, e);
		EXPECT_STREQ(c.verb, e->verbName(c.box, false)) << c.language << " " << c.box;
		EXPECT_STREQ(c.question, e->verbName(c.box, true)) << c.language << " " << c.box;
	}
}

// While box 200 is enabled the Simon verb line stays empty; once it is
// disabled the chosen verb is printed, and while a second object is
// awaited its question instead.
TEST_F(AgosSentenceTest, BoxTwoHundredSwitchesTheVerbLineOn) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	AGOS::WindowRecord *line = verbLine(e);
	ASSERT_NE(nullptr, line);
	e->addHitArea(kLineSwitchBox, 0, 0, 1, 1, 0, 0, nullptr);
	AGOS::HitArea *use = e->addHitArea(kUseBox, 0, 170, 30, 10, 0, 208, nullptr);
	ASSERT_NE(nullptr, use);
	e->setVerb(use);
	e->refreshVerbLine();
	EXPECT_EQ(0, line->textLength) << "box 200 enabled";

	e->disableHitArea(kLineSwitchBox);
	e->clearNameWindow();
	e->refreshVerbLine();
	EXPECT_EQ(3, line->textLength) << "\"Use\"";

	// The wait for an object asks its question once the pointer has left
	// a name it showed; a quit ends the wait.
	int asked = -1;
	_system.setDelayHook([&](uint) {
		if (asked >= 0)
			return;
		e->clearNameWindow();
		e->refreshVerbLine();
		asked = line->textLength;
		_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	});
	e->waitForObjectClick();
	_system.setDelayHook(nullptr);
	EXPECT_EQ((int)strlen("with what ?"), asked);
	e->clearNameWindow();
	e->refreshVerbLine();
	EXPECT_EQ(3, line->textLength) << "the verb again once the object came";

	// A disabled verb box prints nothing.
	e->disableHitArea(kUseBox);
	e->clearNameWindow();
	e->refreshVerbLine();
	EXPECT_EQ(0, line->textLength);
}

// Two areas over the same point with the same priority: the later slot
// wins. A disabled area is never found and loses its highlight.
TEST_F(AgosSentenceTest, TheLaterOfEqualAreasWinsAndADisabledOneGoesDark) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	AGOS::HitArea *first = e->addHitArea(30, 0, 0, 20, 20, kHighlights, 0, nullptr);
	AGOS::HitArea *second = e->addHitArea(31, 10, 10, 20, 20, kHighlights, 0, nullptr);
	ASSERT_TRUE(first && second);
	second->priority = first->priority;
	e->checkHitAreas(15, 15, 1);
	EXPECT_EQ(second, e->lastClickedHitArea());
	EXPECT_EQ(kHighlighted, second->flags & kHighlighted);

	e->disableHitArea(31);
	EXPECT_EQ(0, second->flags & kHighlighted);
	e->checkHitAreas(15, 15, 1);
	EXPECT_EQ(first, e->lastClickedHitArea());
	e->enableHitArea(31);
	e->checkHitAreas(15, 15, 0);
	second->flags |= kHighlighted;
	second->flags |= kDisabled;
	e->checkHitAreas(15, 15, 0);
	EXPECT_EQ(0, second->flags & kHighlighted) << "the check takes the light off a disabled area";
}

// The Feeble Files highlights an area through the pointer or the area's
// sprite, by the bit flags the scripts set.
TEST_F(AgosSentenceTest, TheFeebleFilesHighlightsThroughThePointer) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, e);
	AGOS::HitArea *ha = e->addHitArea(10, 0, 0, 20, 20, 0, 0, nullptr);
	ASSERT_NE(nullptr, ha);

	// Flag 205: the hover pointer 18 while over, the old pointer after.
	e->changeBitFlag(205, 1);
	e->setVerb(nullptr);
	e->setVerb(nullptr);
	ASSERT_EQ(2, e->pointerShape());
	e->highlightHitArea(ha, false);
	EXPECT_EQ(18, e->pointerShape());
	e->highlightHitArea(ha, false);
	e->highlightHitArea(ha, true);
	EXPECT_EQ(2, e->pointerShape()) << "a second hover keeps the shape saved first";
	// Hovering on while the pointer is already the hover pointer leaves the
	// name box as it is.
	e->highlightHitArea(ha, false);
	e->changeBitFlag(73, 1);
	e->displayHitAreaName(ha);
	ASSERT_EQ(1, e->nameBoxStyle());
	e->highlightHitArea(ha, false);
	EXPECT_EQ(1, e->nameBoxStyle());
	EXPECT_EQ(18, e->pointerShape());
	e->highlightHitArea(ha, true);
	EXPECT_EQ(2, e->pointerShape());
	e->changeBitFlag(73, 0);
	e->changeBitFlag(205, 0);

	// Flag 207: the inventory pointer id + 9, at most 22 (else 21); the
	// verbs come back when it goes.
	struct Case {
		unsigned id;
		int shape;
	} cases[] = { { 10, 19 }, { 13, 22 }, { 14, 21 } };
	e->changeBitFlag(207, 1);
	for (const Case &c : cases) {
		ha->id = (uint16)c.id;
		e->highlightHitArea(ha, false);
		EXPECT_EQ(c.shape, e->pointerShape()) << c.id;
	}
	e->setVerb(nullptr);
	EXPECT_EQ(21, e->pointerShape()) << "no verb step while the inventory pointer shows";
	e->highlightHitArea(ha, true);
	EXPECT_EQ(26, e->pointerShape()) << "the verbs reset under flag 207";
	EXPECT_EQ(300, e->sentenceVerb());
}

// The sentence goes to subroutine 0 with the placeholders resolved; no
// line of it for the sentence prints "I don't understand", and subroutine
// 100 runs after either way.
TEST_F(AgosSentenceTest, TheSentenceRunsSubroutineZeroOrIsNotUnderstood) {
	enum { opLet = 64, opMsg = 92, opDefWindow = 229, opWindow = 230, kVerb = 5, kLampNoun = 7 };
	auto let = [](unsigned var, unsigned value) {
		Script s(AGOS::kGameTypeElvira1);
		return s.op(opLet).word(var).word(value).end();
	};
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "room", "lamp", "" };
	db.item(2).child = 3;
	db.item(2).properties = { db.roomE1(0, 0, 0) };
	db.item(3).parent = 2;
	db.item(3).noun = kLampNoun;
	db.item(3).properties = { db.objectE1(1, 0, 1, 0) };
	// The game's first message makes its window window 0, which drops
	// text: an empty one goes to window 2 first.
	Script open(AGOS::kGameTypeElvira1);
	open.op(opDefWindow).word(2).word(1).word(100).word(30).word(3).word(0).word(1500);
	open.op(opWindow).word(2).op(opMsg).text(2);
	open.op(opDefWindow).word(1).word(1).word(16).word(30).word(3).word(0).word(1500);
	open.op(opWindow).word(1).end();
	db.subroutines = {
		{ 101, { Line(open) } },
		{ 0, { Line(let(1, 1), kVerb, kLampNoun, -2) } },
		{ 100, { Line(let(2, 1)) } },
	};
	const std::vector<uint8_t> bytes = db.bytes();

	struct Case {
		const char *name;
		int firstObject;  // 0 none, 3 the lamp, -2 and -3 the placeholders
		int verb;
		int lineRan;
		int printed;
	} cases[] = {
		{ "the lamp", 3, kVerb, 1, 0 },
		{ "another verb", 3, kVerb + 1, 0, 18 },
		{ "no object", 0, kVerb, 0, 18 },
		// The player's parent stands in for the room: the room is no lamp.
		{ "the player's parent", -3, kVerb, 0, 18 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira1, Common::kPlatformPC);
		ASSERT_NE(nullptr, e);
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		ASSERT_TRUE(e->readGameDatabase(in)) << e->dataFault().c_str();
		e->setItemParent(e->playerItem(), e->derefItem(2));
		e->runSubroutine(e->getSubroutineByID(101));
		AGOS::Item *object = c.firstObject > 0 ? e->derefItem(c.firstObject) : c.firstObject < 0 ? e->placeholderItem(-c.firstObject) : nullptr;
		e->setClickedItems(object, nullptr);
		e->setSentenceVerb((uint16)c.verb);
		AGOS::WindowRecord *w = e->windowTable(1);
		ASSERT_NE(nullptr, w);
		e->runSentence();
		EXPECT_EQ(c.lineRan, e->readVariable(1));
		EXPECT_EQ(1, e->readVariable(2)) << "subroutine 100";
		EXPECT_EQ(c.printed, w->textLength) << "\"I don't understand\" is 18 characters";
		if (c.firstObject == -3) {
			EXPECT_EQ(e->derefItem(2), e->commandItem(1));
		}
		_engine.reset();
	}

	// The player placeholder becomes the player item itself.
	AGOS::AGOSEngine *e = start(AGOS::kGameIdElvira1, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(e->readGameDatabase(in));
	e->setClickedItems(e->derefItem(3), e->placeholderItem(2));
	e->runSentence();
	EXPECT_EQ(e->derefItem(3), e->commandItem(1));
	EXPECT_EQ(e->playerItem(), e->commandItem(2));
}

// Disabling Simon's lower default verb (box 102) resets the verbs: with
// the pointer over the lower screen the default box is 102, now disabled,
// so no verb box stays chosen; the upper one (101) chooses its verb.
TEST_F(AgosSentenceTest, DisablingTheLowerDefaultVerbLeavesNoVerbChosen) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	AGOS::HitArea *upper = e->addHitArea(101, 0, 0, 4, 4, 0, 200, nullptr);
	AGOS::HitArea *lower = e->addHitArea(102, 8, 0, 4, 4, 0, 201, nullptr);
	ASSERT_TRUE(upper && lower);
	// The pointer shows, so that the engine follows it: two VGA ticks
	// read a move, then follow it.
	while (e->mouseHideCount())
		e->mouseOn();
	auto passTicks = [&](AGOS::AGOSEngine *engine) {
		for (int i = 0; i < 2; i++) {
			_system.advanceMillis(100);
			engine->delay(0);
		}
	};
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 100, 150));
	passTicks(e);
	e->resetVerbs();
	EXPECT_EQ(lower, e->selectedVerbBox());
	EXPECT_EQ(201, e->sentenceVerb());
	e->disableHitArea(102);
	EXPECT_EQ(nullptr, e->selectedVerbBox());
	// The upper screen's default is still there.
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 100, 50));
	passTicks(e);
	e->resetVerbs();
	EXPECT_EQ(upper, e->selectedVerbBox());
	EXPECT_EQ(200, e->sentenceVerb());
	// Other boxes switch nothing.
	e->disableHitArea(101);
	EXPECT_EQ(upper, e->selectedVerbBox());
}

// A full table takes no more areas; an area of an id already there is
// replaced in place, so it still fits.
TEST_F(AgosSentenceTest, AFullTableRefusesANewAreaButReplacesAnOldOne) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	for (unsigned id = 1; id <= 250; id++)
		ASSERT_NE(nullptr, e->addHitArea(id, 0, 0, 1, 1, 0, 0, nullptr)) << id;
	EXPECT_EQ(nullptr, e->addHitArea(251, 0, 0, 1, 1, 0, 0, nullptr));
	AGOS::HitArea *moved = e->addHitArea(7, 100, 100, 10, 10, 0, 0, nullptr);
	ASSERT_NE(nullptr, moved);
	e->checkHitAreas(105, 105, 1);
	EXPECT_EQ(moved, e->lastClickedHitArea());
	EXPECT_EQ(7, e->lastClickedHitArea()->id);
}

// An area without a number of its own still tells the scripts so: they
// read "no number" where a numbered area leaves its number.
TEST_F(AgosSentenceTest, AnAreaWithoutANumberStoresNoNumberForTheScripts) {
	struct Case {
		int gameId, platform;
		unsigned variable;
	} cases[] = {
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 60 },
		{ AGOS::kGameIdWaxworks, Common::kPlatformPC, 10 },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start(c.gameId, c.platform);
		ASSERT_NE(nullptr, e);
		AGOS::HitArea *numbered = e->addHitArea(30, 0, 0, 4, 4, 0x01 | (9 << 8), 0, nullptr);
		AGOS::HitArea *plain = e->addHitArea(31, 8, 0, 4, 4, 0, 0, nullptr);
		ASSERT_TRUE(numbered && plain);
		EXPECT_EQ(9u, e->storeHitAreaNumber(numbered));
		EXPECT_EQ(9, e->readVariable(c.variable)) << c.gameId;
		EXPECT_EQ(0xFFFFu, e->storeHitAreaNumber(plain));
		EXPECT_EQ(0xFFFF, e->readVariable(c.variable) & 0xFFFF) << c.gameId;
	}
}

using AgosSentenceDeathTest = AgosSentenceTest;

TEST_F(AgosSentenceDeathTest, ABadSlotOrVerbBoxEndsTheGame) {
	AGOS::AGOSEngine *e = start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC);
	ASSERT_NE(nullptr, e);
	EXPECT_DEATH(e->freeHitAreaSlot(250), "Assertion failed \\(uint\\)\\(index\\) < ARRAYSIZE\\(_hitAreas\\) \\(engines/agos/verb, [0-9]+\\)");
	EXPECT_DEATH(e->verbName(113, false), "Assertion failed \\(uint\\)\\(hitarea_id\\) < ARRAYSIZE\\(english_verb_names\\)");
	EXPECT_DEATH(e->verbName(100, true), "Assertion failed \\(uint\\)\\(hitarea_id\\) < ARRAYSIZE\\(english_verb_prep_names\\)");
	// A verb box of the table is no fault.
	e->freeHitAreaSlot(249);
	EXPECT_STREQ("Give", e->verbName(112, false));
}

} // namespace
